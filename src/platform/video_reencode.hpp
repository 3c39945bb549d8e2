// Re-encoding a recorded video to the export's own bit rate and key-frame spacing. The desktop
// window's web engine encodes the page's recordings far above the bit rate the recorder asks
// for (and with key frames much closer together), so the desktop writes the saved video again
// with its own encoder. Implemented with GStreamer in platform/linux; elsewhere there is none
// and the page's bytes are saved as they are.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace brindlecote {

enum class VideoContainer { mp4, webm };

// What a re-encoded video is held to: the export's 3,000,000 bit/s, 30 frames a second and a
// key frame every 2 s.
struct VideoTarget {
    int bits_per_second = 3'000'000;
    int frames_per_second = 30;
    int key_frame_seconds = 2;
};

// The container of a whole recorded file: MP4 (an "ftyp" box first) or WebM (an EBML header
// whose document type is "webm"); none for anything else.
[[nodiscard]] std::optional<VideoContainer> video_container(std::string_view bytes);

class VideoReencoder {
  public:
    virtual ~VideoReencoder() = default;
    // Decodes `input` (the whole file, of `container`) and writes it to `output` in the same
    // container at `target`: H.264 for MP4 (index in front), VP8 for WebM, every frame kept with
    // its time. `progress` gets the share done (0 to 1) now and then, on the calling thread. Fails
    // with "cancelled" soon after `cancel` turns true, or with the reason the input could not be
    // read or the output written; after a failure `output` may hold part of a file, which the
    // caller removes. Blocks: call it off the window's main thread.
    [[nodiscard]] virtual Result<void> reencode(std::string_view input, VideoContainer container,
                                                const std::filesystem::path &output,
                                                const VideoTarget &target,
                                                const std::function<void(double)> &progress,
                                                const std::atomic<bool> &cancel) = 0;
};

} // namespace brindlecote
