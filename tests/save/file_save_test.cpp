#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "common/temp_dir.hpp"
#include "save/file_save.hpp"

using namespace brindlecote;

namespace {

// A save dialog that answers a fixed place (or cancels, or fails as a place with no local path
// does) and remembers the name it proposed.
class FakeDialog : public Platform {
  public:
    Result<std::optional<std::filesystem::path>> answer = std::nullopt;
    std::string proposed;
    int shown = 0;

    void mostrar_janela() override {}
    void quit(int) override {}
    Result<std::optional<std::filesystem::path>> pick_folder() override { return std::nullopt; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view nome) override {
        ++shown;
        proposed = nome;
        return answer;
    }
    Result<void> open_address(std::string_view) override { return {}; }
};

// A re-encoder that writes a fixed text, fails with a given failure after writing part of a
// file, or reports half its work and waits until the save is cancelled; it remembers what it was
// given.
class FakeReencoder : public VideoReencoder {
  public:
    enum class Act { write, fail, wait_for_cancel } act = Act::write;
    Failure failure;
    std::optional<VideoContainer> container;
    std::uint64_t max_frames = 0;
    std::filesystem::path output;
    std::promise<void> started;

    Result<void> reencode(std::string_view, VideoContainer given, const std::filesystem::path &out,
                          const VideoTarget &target, const std::function<void(double)> &progress,
                          const std::atomic<bool> &cancel) override {
        container = given;
        max_frames = target.max_frames;
        output = out;
        if (cancel.load())
            return fail("cancelled");
        if (act == Act::fail) {
            std::ofstream(out) << "partial";
            return std::unexpected(failure);
        }
        if (act == Act::wait_for_cancel) {
            progress(0.5);
            started.set_value();
            while (!cancel.load())
                std::this_thread::yield();
            std::ofstream(out) << "partial";
            return fail("cancelled");
        }
        std::ofstream(out) << "re-encoded";
        progress(1.0);
        return {};
    }
};

class FakeDesktop : public FakeDialog {
  public:
    FakeReencoder reencoder;
    VideoReencoder *video_reencoder() override { return &reencoder; }
};

const std::string mp4_bytes = std::string("\0\0\0\x18", 4) + "ftypisom" + std::string(40, 'v');
const std::string webm_bytes = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm....";

std::vector<std::string> names_in(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(SuggestedFileName, DecodesAndCleansTheHeader) {
    struct Case {
        std::optional<std::string_view> header;
        std::string_view expected;
    };
    const std::string two_hundred(200, 'a');
    const std::string percent_two_hundred = two_hundred;
    const Case cases[] = {
        {"relat%C3%B3rio%20final.pptx", "relatório final.pptx"},
        {"..%2F..%2Fsegredo.txt", "segredo.txt"},
        {"100%", "100%"},
        {"50%zz", "50%zz"},
        {"a%2", "a%2"},
        {"%+F", "brindlecote"}, // the byte 0x0F is a control character, dropped
        {"a%+Fb", "ab"},
        {"%-F", "%-F"},
        {"%00", "brindlecote"},
        {"%FF", "\xEF\xBF\xBD"},
        {"r\xC3\xA9sum\xC3\xA9.txt", "brindlecote"}, // raw non-ASCII bytes: header ignored
        {"   ", "brindlecote"},
        {"...", "brindlecote"},
        {"", "brindlecote"},
        {std::nullopt, "brindlecote"},
        {"a\tb", "ab"},
        {"%22x%2A%3A%3C%3E%3F%5C%7Cy%C2%85", "xy"},
        {"%20%20.hidden%20", "hidden"},
        {"%E2%80%83nome.json", "nome.json"}, // Unicode white space trimmed
        {"Loja-apresentacao.json", "Loja-apresentacao.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header ? std::string(*c.header) : "<missing>");
        EXPECT_EQ(suggested_file_name(c.header), c.expected);
    }
    EXPECT_EQ(suggested_file_name(percent_two_hundred), std::string(120, 'a'));
    // The cut counts characters, not bytes: 130 two-byte letters keep 120 letters.
    std::string accents;
    for (int i = 0; i < 130; ++i)
        accents += "%C3%A9";
    std::string expected;
    for (int i = 0; i < 120; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(suggested_file_name(accents), expected);
}

TEST(FileSave, WritesCancelsAndRefuses) {
    test::TempDir folder;
    FakeDialog dialog;
    const auto target = folder.path / "apresentacao.json";

    // Cancelled: answers false and writes nothing.
    auto cancelled = save_file(dialog, Bytes{"abc"}, "x.json");
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(*cancelled, Saved{});
    EXPECT_EQ(dialog.proposed, "x.json");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));

    // A chosen place with no local path: the dialog's failure text, nothing written.
    dialog.answer = fail("The chosen place is not on this computer");
    auto elsewhere = save_file(dialog, Bytes{"abc"}, "x.json");
    ASSERT_FALSE(elsewhere.has_value());
    EXPECT_EQ(elsewhere.error().code, "The chosen place is not on this computer");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));

    // Written, then an existing file replaced whole, keeping its permission bits.
    dialog.answer = target;
    auto written = save_file(dialog, Bytes{std::string("one\0two", 7)}, "a%20b.json");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, (Saved{true, {}, {}}));
    EXPECT_EQ(dialog.proposed, "a b.json");
    EXPECT_EQ(read_file(target), std::string("one\0two", 7));
    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(save_file(dialog, Bytes{"new"}, std::nullopt).value_or(Saved{}).written);
    EXPECT_EQ(read_file(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the target is left: no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path),
                            std::filesystem::directory_iterator()),
              1);

    // A JSON body is refused before any dialog shows.
    const int shown = dialog.shown;
    auto refused = save_file(dialog, json::object({{"a", 1}}), "x.json");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "expected the file's bytes");
    EXPECT_EQ(dialog.shown, shown);
}

TEST(FileSave, AFailingWriteKeepsTheOldFile) {
    test::TempDir folder;
    const auto target = folder.path / "deck.pptx";
    { std::ofstream(target) << "old contents"; }
    FakeDialog dialog;
    dialog.answer = target;
    // A file-size limit makes the write itself fail part-way, as a full disk would, even for
    // root; the signal the limit sends is ignored so the write returns its error instead.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto failed = save_file(dialog, Bytes{std::string(1 << 20, 'x')}, "deck.pptx");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_FALSE(failed.error().code.empty());
    EXPECT_EQ(read_file(target), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FileSave, AMissingFolderFailsWithTheSystemText) {
    test::TempDir folder;
    FakeDialog dialog;
    dialog.answer = folder.path / "gone" / "file.json";
    auto failed = save_file(dialog, Bytes{"x"}, "file.json");
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().code.find("No such file"), std::string::npos) << failed.error().code;
}

TEST(FileSave, RecordedVideosAreWrittenByTheReencoder) {
    using Act = FakeReencoder::Act;
    struct Case {
        const char *name;
        std::string bytes;
        Act act;
        Failure failure;
        bool cancelled_before;
        std::optional<VideoContainer> handed; // what the re-encoder got; none: not called
        std::string answer;                   // the command's JSON answer, or the error text
        std::string left;                     // the target's contents afterwards
    };
    const Case cases[] = {
        {"mp4", mp4_bytes, Act::write, {}, false, VideoContainer::mp4, "true", "re-encoded"},
        {"webm", webm_bytes, Act::write, {}, false, VideoContainer::webm, "true", "re-encoded"},
        {"not a video",
         "{\"versao\": 1}",
         Act::write,
         {},
         false,
         std::nullopt,
         "true",
         "{\"versao\": 1}"},
        // The recording is the user's export: kept as recorded when it cannot be re-encoded, with
        // the reason for the page (never GStreamer's own text).
        {"element missing",
         mp4_bytes,
         Act::fail,
         {"missing", "x264enc (gstreamer1.0-plugins-ugly)"},
         false,
         VideoContainer::mp4,
         R"json({"missing":"x264enc (gstreamer1.0-plugins-ugly)","reason":"missing","reencoded":false})json",
         mp4_bytes},
        {"re-encoding fails",
         webm_bytes,
         Act::fail,
         {"failed", "Internal data stream error. (../libs/gst/base/gstbasesrc.c(3132))"},
         false,
         VideoContainer::webm,
         R"({"reason":"failed","reencoded":false})",
         webm_bytes},
        // A file that is no recording of the page is refused, and nothing is replaced.
        {"foreign video",
         mp4_bytes,
         Act::fail,
         {"video-size", {}},
         false,
         VideoContainer::mp4,
         "video-size",
         "old"},
        {"no frame",
         mp4_bytes,
         Act::fail,
         {"video-empty", {}},
         false,
         VideoContainer::mp4,
         "video-empty",
         "old"},
        {"cancelled first", mp4_bytes, Act::write, {}, true, VideoContainer::mp4, "false", "old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const auto target = folder.path / "video";
        { std::ofstream(target) << "old"; }
        FakeDesktop desktop;
        desktop.answer = target;
        desktop.reencoder.act = c.act;
        desktop.reencoder.failure = c.failure;
        SaveWatch watch;
        watch.cancelled = c.cancelled_before;
        auto saved = save_file(desktop, Bytes{c.bytes}, "video", &watch);
        const std::string answer = saved ? saved_answer(*saved).dump() : saved.error().code;
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(desktop.reencoder.container, c.handed);
        if (c.handed) {
            // Written beside the target, never over it in place.
            EXPECT_EQ(desktop.reencoder.output.parent_path(), folder.path);
            EXPECT_NE(desktop.reencoder.output, target);
        }
        EXPECT_EQ(read_file(target), c.left);
        EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"video"});
    }
    // Without a re-encoder (a browser's host) the recorded bytes are saved as they are.
    test::TempDir folder;
    FakeDialog plain;
    plain.answer = folder.path / "video.mp4";
    ASSERT_TRUE(save_file(plain, Bytes{mp4_bytes}, "video.mp4").value_or(Saved{}).written);
    EXPECT_EQ(read_file(folder.path / "video.mp4"), mp4_bytes);
}

TEST(FileSave, TheRecordedFrameCountBoundsTheReencoder) {
    struct Case {
        std::optional<std::string_view> header;
        std::uint64_t limit;
    };
    // The recorder's own margin: a quarter more and two seconds at 30 frames a second.
    const Case cases[] = {
        {"300", 300 + 75 + 60},
        {"1", 1 + 1 + 60},
        {"0", 60},
        {std::nullopt, max_recording_frames},
        {"", max_recording_frames},
        {"-5", max_recording_frames},
        {"12x", max_recording_frames},
        {"99999999999999999999", max_recording_frames},
        {"1000000", max_recording_frames},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header ? std::string(*c.header) : "<missing>");
        test::TempDir folder;
        FakeDesktop desktop;
        desktop.answer = folder.path / "video.mp4";
        auto saved = save_file(desktop, Bytes{mp4_bytes}, "video.mp4", nullptr, c.header);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(desktop.reencoder.max_frames, c.limit);
    }
}

TEST(FileSave, APageFollowsAndCancelsItsSave) {
    test::TempDir folder;
    FakeDesktop desktop;
    desktop.answer = folder.path / "video.mp4";
    desktop.reencoder.act = FakeReencoder::Act::wait_for_cancel;
    App app;
    app.platform = &desktop;
    auto now = [&](std::string command, json args) {
        std::string answer;
        Call call{Request{std::move(command), std::move(args), {}},
                  Reply([&](bool, std::string body) { answer = std::move(body); }), &app};
        EXPECT_TRUE(dispatch_with_table(save_commands, call));
        return answer;
    };

    std::string saved;
    std::thread save([&] {
        Call call{Request{"file_save",
                          Bytes{mp4_bytes},
                          {{"x-file-name", "video.mp4"}, {"x-save-id", "export-1"}}},
                  Reply([&](bool, std::string body) { saved = std::move(body); }), &app};
        // Without a pool the blocking part runs here, on this thread.
        file_save_command(call);
    });
    desktop.reencoder.started.get_future().wait();
    EXPECT_EQ(now("file_save_progress", {{"save", "export-1"}}), "0.5");
    EXPECT_EQ(now("file_save_progress", {{"save", "other"}}), "null");
    EXPECT_EQ(now("file_save_cancel", {{"save", "export-1"}}), "true");
    save.join();
    EXPECT_EQ(saved, "false");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
    // Once answered, the save is no longer followed.
    EXPECT_EQ(now("file_save_progress", {{"save", "export-1"}}), "null");
    EXPECT_EQ(now("file_save_cancel", {{"save", "export-1"}}), "false");
}
