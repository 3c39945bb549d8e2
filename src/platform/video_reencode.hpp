// Re-encoding a recorded video to the export's own bit rate and key-frame spacing. The desktop
// window's web engine encodes the page's recordings far above the bit rate the recorder asks
// for (and with key frames much closer together), so the desktop writes the saved video again
// with its own encoder. Implemented with GStreamer in platform/linux; elsewhere there is none
// and the page's bytes are saved as they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace brindlecote {

enum class VideoContainer { mp4, webm };

// The most frames a recording may hold when the page does not say how many it recorded: an hour
// at 30 frames a second, longer than any export of a presentation's scenes.
inline constexpr std::uint64_t max_recording_frames = 60 * 60 * 30;

// What a re-encoded video is held to: the export's 3,000,000 bit/s, 30 frames a second and a
// key frame every 2 s. What the input may be: a picture no larger than the export's frame,
// landscape (1920 × 1080) or portrait (1080 × 1920), and at most `max_frames` frames.
struct VideoTarget {
    int bits_per_second = 3'000'000;
    int frames_per_second = 30;
    int key_frame_seconds = 2;
    int max_long_side = 1920;
    int max_short_side = 1080;
    std::uint64_t max_frames = max_recording_frames;
};

// The container of a whole recorded file: MP4 (an "ftyp" box first) or WebM (an EBML header
// whose document type is "webm"); none for anything else.
[[nodiscard]] std::optional<VideoContainer> video_container(std::string_view bytes);

// The frames a recording may hold when the page says it recorded `announced` (the header
// `x-video-frames`, digits only): the recorder's own margin over that count (a quarter more and
// two seconds), never more than `max_recording_frames`; that maximum when the page said nothing
// readable.
[[nodiscard]] std::uint64_t recording_frame_limit(std::optional<std::string_view> announced);

class VideoReencoder {
  public:
    virtual ~VideoReencoder() = default;
    // Decodes `input` (the whole file, of `container`) and writes it to `output` in the same
    // container at `target`: H.264 for MP4 (index in front), VP8 for WebM, every frame kept with
    // its time. Only what the page's recorder makes is decoded: before any decoding the file is
    // read through once to check that it holds one video stream, H.264 in MP4 or VP8 or VP9 in
    // WebM, of at most the target's picture size and frame count. `progress` gets the share done
    // (0 to 1) now and then, on the calling thread. Blocks: call it off the window's main thread.
    // Fails with:
    // - "cancelled" soon after `cancel` turns true;
    // - a refusal of the input, nothing decoded past the fault: "video-codec" (another codec or
    //   container, or more than one stream), "video-size" (a larger picture), "video-length"
    //   (more frames), "video-empty" (no frame, or none that decodes), "video-unreadable" (the
    //   file is damaged or cut short);
    // - "missing" when an element the work needs is not installed; its detail then names the
    //   element and the package that has it (shown to the user, unlike other details);
    // - "failed" when the re-encoding itself went wrong (detail for logs only).
    // After a failure `output` may hold part of a file, which the caller removes.
    [[nodiscard]] virtual Result<void> reencode(std::string_view input, VideoContainer container,
                                                const std::filesystem::path &output,
                                                const VideoTarget &target,
                                                const std::function<void(double)> &progress,
                                                const std::atomic<bool> &cancel) = 0;
};

} // namespace brindlecote
