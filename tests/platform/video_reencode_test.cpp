// The desktop's video re-encoder on real GStreamer: a clip made the way the window's web engine
// makes them (far above the asked bit rate, a key frame every 15 frames) comes out at the
// export's 3 Mbit/s with a key frame every 2 s, every frame kept, decodable to the end.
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

TEST(VideoReencoder, RefusesWhatIsNoVideo) {
    test::TempDir folder;
    std::atomic<bool> cancel{false};
    GstreamerReencoder reencoder;
    const std::string broken = std::string("\0\0\0\x18", 4) + "ftypisom" + std::string(64, 'x');
    auto done = reencoder.reencode(
        broken, VideoContainer::mp4, folder.path / "out.mp4", VideoTarget{}, [](double) {}, cancel);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, "failed");
    EXPECT_FALSE(done.error().detail.empty());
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
