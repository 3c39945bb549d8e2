// The desktop's video re-encoder on real GStreamer: a clip made the way the window's web engine
// makes them (far above the asked bit rate, a key frame every 15 frames) comes out at the
// export's 3 Mbit/s with a key frame every 2 s, every frame kept, decodable to the end. Videos
// the page's recorder does not make (other codecs, larger pictures, more frames, cut files) are
// refused before anything is decoded, and a save of a recording whose re-encoding cannot run
// keeps the page's own bytes. Every clip is made by the test with ffmpeg, small.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.hpp"
#include "common/video_probe.hpp"
#include "platform/linux/gstreamer_reencoder.hpp"
#include "save/file_save.hpp"
#include "util/atomic_write.hpp"
#include "util/process.hpp"

// Under the address sanitizer: GStreamer and GLib keep their registry, types and caches for the
// whole process, and some plugins never free what they cache; none of it is this program's.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libgst\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:libav\nleak:libx264\nleak:libvpx\nleak:liborc\n";
}

namespace brindlecote {
namespace {

std::string read_all(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ClipCase {
    const char *name;
    VideoContainer container;
    int frames;
    std::vector<std::string> encoder; // ffmpeg's arguments for the input's encoding
    const char *extension;
    const char *codec;
};

// Colours that turn across the whole picture, so every frame changes everywhere.
std::filesystem::path make_clip(const std::filesystem::path &folder, const ClipCase &c) {
    const auto file = folder / (std::string("input.") + c.extension);
    std::vector<std::string> argv = {"ffmpeg",    "-nostdin",
                                     "-v",        "error",
                                     "-f",        "lavfi",
                                     "-i",        "testsrc2=size=1920x1080:rate=30",
                                     "-frames:v", std::to_string(c.frames)};
    for (const char *more : {"-vf", "hue=H=2*PI*t/3", "-pix_fmt", "yuv420p"})
        argv.emplace_back(more);
    argv.insert(argv.end(), c.encoder.begin(), c.encoder.end());
    argv.push_back(file.string());
    const auto made = run_process(argv);
    if (!made || made->status != 0)
        return {};
    return file;
}

class ReencodedClip : public testing::TestWithParam<ClipCase> {};

TEST_P(ReencodedClip, KeepsTheExportBitRateKeyFramesAndEveryFrame) {
    const ClipCase &c = GetParam();
    test::TempDir folder;
    const auto input = make_clip(folder.path, c);
    ASSERT_FALSE(input.empty()) << "ffmpeg could not make the input clip";
    const auto before = test::probe_video(input);
    ASSERT_GT(before.bits_per_second, 6e6) << "the input should stand for the web engine's output";

    const std::string bytes = read_all(input);
    ASSERT_EQ(video_container(bytes), c.container);
    const auto output = folder.path / (std::string("output.") + c.extension);
    std::vector<double> reported;
    std::atomic<bool> cancel{false};
    GstreamerReencoder reencoder;
    auto done = reencoder.reencode(
        bytes, c.container, output, VideoTarget{}, [&](double share) { reported.push_back(share); },
        cancel);
    ASSERT_TRUE(done) << done.error().detail;

    const auto after = test::probe_video(output);
    ASSERT_TRUE(after.probe_failure.empty()) << after.probe_failure;
    EXPECT_EQ(after.codec, c.codec);
    EXPECT_EQ(after.frames, c.frames);
    EXPECT_NEAR(after.bits_per_second, 3e6, 0.25 * 3e6);
    std::vector<double> every_two_seconds;
    for (int k = 0; k < c.frames; k += 60)
        every_two_seconds.push_back(k / 30.0);
    ASSERT_EQ(after.key_frame_times.size(), every_two_seconds.size());
    for (std::size_t k = 0; k < every_two_seconds.size(); ++k)
        EXPECT_NEAR(after.key_frame_times[k], every_two_seconds[k], 0.01) << "key frame " << k;
    EXPECT_EQ(after.decode_errors, "");
    if (c.container == VideoContainer::mp4) {
        EXPECT_TRUE(after.index_first);
    }
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ReencodedClip,
    // Ten seconds of H.264 as the window's export makes; a short VP8 clip
    // (libvpx is slow at this size) still spans two key frames.
    testing::Values(ClipCase{"mp4",
                             VideoContainer::mp4,
                             300,
                             {"-c:v", "libx264", "-preset", "ultrafast", "-g", "15", "-b:v", "38M",
                              "-movflags", "+faststart"},
                             "mp4",
                             "h264"},
                    ClipCase{"webm",
                             VideoContainer::webm,
                             66,
                             {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "16",
                              "-threads", "4", "-g", "15", "-b:v", "8M"},
                             "webm",
                             "vp8"}),
    [](const testing::TestParamInfo<ClipCase> &info) { return std::string(info.param.name); });

TEST(VideoReencoder, ACancelledSaveLeavesNoFile) {
    test::TempDir folder;
    const ClipCase clip{
        "mp4", VideoContainer::mp4,
        120,   {"-c:v", "libx264", "-preset", "ultrafast", "-movflags", "+faststart"},
        "mp4", "h264"};
    const auto input = make_clip(folder.path, clip);
    ASSERT_FALSE(input.empty());
    const std::string bytes = read_all(input);
    const auto target = folder.path / "saved.mp4";
    std::atomic<bool> cancel{false};
    GstreamerReencoder reencoder;
    // The page cancels as soon as the re-encoding reports its start.
    auto saved = replace_atomic(target, 0644, [&](const std::filesystem::path &temporary) {
        return reencoder.reencode(
            bytes, VideoContainer::mp4, temporary, VideoTarget{},
            [&](double) { cancel.store(true); }, cancel);
    });
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, "cancelled");
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"input.mp4"});
}

// A clip of `frames` frames that ffmpeg makes from `source` (a lavfi graph) with `encoder`
// (its output options); empty when ffmpeg fails.
std::string ffmpeg_clip(const std::filesystem::path &file, const std::string &source, int frames,
                        const std::vector<std::string> &encoder) {
    std::vector<std::string> argv = {
        "ffmpeg", "-nostdin", "-v",   "error",     "-f",
        "lavfi",  "-i",       source, "-frames:v", std::to_string(frames)};
    argv.insert(argv.end(), encoder.begin(), encoder.end());
    argv.push_back(file.string());
    const auto made = run_process(argv);
    if (!made || made->status != 0)
        return {};
    return read_all(file);
}

const std::vector<std::string> x264 = {"-c:v",     "libx264", "-preset",   "ultrafast",
                                       "-pix_fmt", "yuv420p", "-movflags", "+faststart"};
const std::vector<std::string> vp8 = {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "16"};
const std::vector<std::string> vp9 = {"-c:v",     "libvpx-vp9", "-deadline",
                                      "realtime", "-cpu-used",  "8"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct InputCase {
    const char *name;
    const char *extension;
    std::string source; // lavfi graph
    int frames;
    std::vector<std::string> encoder;
    std::uint64_t max_frames;
    std::size_t cut_to;   // keep only this many bytes of the file; 0 keeps all
    std::string expected; // the failure code, or "" when re-encoded
    // Bytes of the file to replace before the re-encoder sees it (a header that lies).
    std::vector<std::pair<std::string, std::string>> patch = {};
};

void PrintTo(const InputCase &c, std::ostream *out) {
    *out << c.name;
}

class ReencoderInput : public testing::TestWithParam<InputCase> {};

// Hostile and foreign files are told apart from the recorder's own before decoding; the refused
// ones leave no output to speak of (the save's atomic write drops it).
TEST_P(ReencoderInput, TakesOnlyWhatTheRecorderMakes) {
    const InputCase &c = GetParam();
    test::TempDir folder;
    const std::string bytes = ffmpeg_clip(folder.path / (std::string("input.") + c.extension),
                                          c.source, c.frames, c.encoder);
    ASSERT_FALSE(bytes.empty()) << "ffmpeg could not make the input clip";
    std::string input = c.cut_to == 0 ? bytes : bytes.substr(0, c.cut_to);
    for (const auto &[from, to] : c.patch) {
        const auto at = input.find(from);
        ASSERT_NE(at, std::string::npos) << "nothing to patch";
        input.replace(at, from.size(), to);
    }
    const auto container = video_container(input);
    ASSERT_TRUE(container);
    VideoTarget target;
    target.max_frames = c.max_frames;
    std::atomic<bool> cancel{false};
    GstreamerReencoder reencoder;
    const auto output = folder.path / (std::string("output.") + c.extension);
    auto done = reencoder.reencode(
        input, *container, output, target, [](double) {}, cancel);
    if (c.expected.empty()) {
        ASSERT_TRUE(done) << done.error().code << " " << done.error().detail;
        const auto after = test::probe_video(output);
        EXPECT_EQ(after.codec, *container == VideoContainer::mp4 ? "h264" : "vp8");
        EXPECT_EQ(after.frames, c.frames);
        return;
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, c.expected) << done.error().detail;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReencoderInput,
    testing::Values(
        // Ten 8192 x 8192 JPEG pictures in an MP4: a few hundred kilobytes that would decode to
        // gigabytes. Refused by its codec before any decoder exists.
        InputCase{"mjpeg_8k",
                  "mp4",
                  "color=c=gray:size=8192x8192:rate=30",
                  3,
                  {"-c:v", "mjpeg", "-q:v", "31", "-pix_fmt", "yuvj420p"},
                  max_recording_frames,
                  0,
                  "video-codec"},
        InputCase{"h264_4k", "mp4", "color=c=teal:size=3840x2160:rate=30", 2, x264,
                  max_recording_frames, 0, "video-size"},
        // The WebM's header says 320 x 240; the key frame itself is 2560 x 1440.
        InputCase{"vp8_key_frame_larger_than_its_header",
                  "webm",
                  "color=c=teal:size=2560x1440:rate=30",
                  1,
                  vp8,
                  max_recording_frames,
                  0,
                  "video-size",
                  {{std::string("\xB0\x82\x0A\x00", 4), std::string("\xB0\x82\x01\x40", 4)},
                   {std::string("\xBA\x82\x05\xA0", 4), std::string("\xBA\x82\x00\xF0", 4)}}},
        InputCase{"vp9_wide", "webm", "color=c=teal:size=2048x200:rate=30", 2, vp9,
                  max_recording_frames, 0, "video-size"},
        InputCase{"more_frames_than_recorded", "mp4", "testsrc2=size=320x240:rate=30", 100, x264,
                  50, 0, "video-length"},
        InputCase{"with_a_sound_track", "mp4", "testsrc2=size=320x240:rate=30 [out0]; sine [out1]",
                  10, with(x264, {"-c:a", "aac", "-t", "0.3"}), max_recording_frames, 0,
                  "video-codec"},
        // The index in front and almost nothing of the pictures: nothing decodes.
        InputCase{"cut_short", "mp4", "testsrc2=size=320x240:rate=30", 60, x264,
                  max_recording_frames, 2048, "video-empty"},
        // The recorder's own shapes pass: the portrait short video, VP9 where the web engine has
        // no H.264 encoder, and exactly the frames announced with the recorder's margin.
        InputCase{"portrait", "mp4", "testsrc2=size=1080x1920:rate=30", 3, x264, 3, 0, ""},
        InputCase{"vp9", "webm", "testsrc2=size=640x360:rate=30", 4, vp9, max_recording_frames, 0,
                  ""},
        InputCase{"vp8", "webm", "testsrc2=size=640x360:rate=30", 4, vp8, 4, 0, ""}),
    [](const testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

TEST(VideoReencoder, RefusesWhatIsNoVideo) {
    test::TempDir folder;
    std::atomic<bool> cancel{false};
    GstreamerReencoder reencoder;
    const std::string broken = std::string("\0\0\0\x18", 4) + "ftypisom" + std::string(64, 'x');
    auto done = reencoder.reencode(
        broken, VideoContainer::mp4, folder.path / "out.mp4", VideoTarget{}, [](double) {}, cancel);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, "video-unreadable");
}

// The save dialog of a desktop whose GStreamer lacks some elements: it answers one place.
class SaveWithout final : public Platform {
  public:
    SaveWithout(std::filesystem::path place, std::vector<std::string> missing)
        : m_place(std::move(place)), m_reencoder([missing](std::string_view factory) {
              return std::find(missing.begin(), missing.end(), factory) == missing.end();
          }) {}
    void mostrar_janela() override {}
    void quit(int) override {}
    Result<std::optional<std::filesystem::path>> pick_folder() override { return std::nullopt; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view) override {
        return m_place;
    }
    Result<void> open_address(std::string_view) override { return {}; }
    VideoReencoder *video_reencoder() override { return &m_reencoder; }

  private:
    std::filesystem::path m_place;
    GstreamerReencoder m_reencoder;
};

// A recording whose re-encoding cannot run here is saved as recorded, over the old file, with
// the element and package the user can install; a hostile or cut file is refused first and the
// old file stays.
TEST(VideoReencoder, ASaveWithoutAnElementKeepsTheRecordingButNeverAForeignFile) {
    struct Case {
        const char *name;
        const char *extension;
        std::string source;
        std::vector<std::string> encoder;
        std::vector<std::string> missing;
        std::string answer; // the save's answer, or its error
        bool kept;          // the file holds the input's own bytes (else the old file's)
        std::size_t cut_to = 0;
    };
    const Case cases[] = {
        {"no x264enc",
         "mp4",
         "testsrc2=size=320x240:rate=30",
         x264,
         {"x264enc"},
         R"json({"missing":"x264enc (gstreamer1.0-plugins-ugly)","reason":"missing","reencoded":false})json",
         true},
        {"no H.264 decoder",
         "mp4",
         "testsrc2=size=320x240:rate=30",
         x264,
         {"avdec_h264", "openh264dec"},
         R"json({"missing":"avdec_h264 (gstreamer1.0-libav)","reason":"missing","reencoded":false})json",
         true},
        {"no h264parse",
         "mp4",
         "testsrc2=size=320x240:rate=30",
         x264,
         {"h264parse"},
         R"json({"missing":"h264parse (gstreamer1.0-plugins-bad)","reason":"missing","reencoded":false})json",
         true},
        {"no vp8enc",
         "webm",
         "testsrc2=size=320x240:rate=30",
         vp8,
         {"vp8enc"},
         R"json({"missing":"vp8enc (gstreamer1.0-plugins-good)","reason":"missing","reencoded":false})json",
         true},
        {"foreign, and no x264enc",
         "mp4",
         "color=c=gray:size=8192x8192:rate=30",
         {"-c:v", "mjpeg", "-q:v", "31", "-pix_fmt", "yuvj420p"},
         {"x264enc"},
         "video-codec",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        std::string bytes = ffmpeg_clip(folder.path / (std::string("input.") + c.extension),
                                        c.source, 4, c.encoder);
        ASSERT_GT(bytes.size(), c.cut_to);
        if (c.cut_to != 0)
            bytes.resize(c.cut_to);
        const auto target = folder.path / (std::string("saved.") + c.extension);
        { std::ofstream(target) << "old video"; }
        SaveWithout desktop(target, c.missing);
        auto saved = save_file(desktop, Bytes{bytes}, "saved", nullptr, "4");
        EXPECT_EQ(saved ? saved_answer(*saved).dump() : saved.error().code, c.answer);
        EXPECT_EQ(read_all(target) == bytes, c.kept);
        if (!c.kept) {
            EXPECT_EQ(read_all(target), "old video");
        }
    }
}

TEST(VideoContainer, TellsTheRecordedContainers) {
    struct Case {
        std::string bytes;
        std::optional<VideoContainer> expected;
    };
    const Case cases[] = {
        {std::string("\0\0\0\x20", 4) + "ftypisom", VideoContainer::mp4},
        {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm", VideoContainer::webm},
        {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x88matroska", std::nullopt},
        {"{\"versao\": 1}", std::nullopt},
        {"PK\x03\x04", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(video_container(c.bytes), c.expected);
    }
}

} // namespace
} // namespace brindlecote
