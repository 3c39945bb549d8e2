// The desktop's video re-encoder on GStreamer: the recorded file is read from memory, checked to
// be what the page's recorder makes, decoded and encoded again with x264 (MP4, index in front) or
// libvpx's VP8 (WebM) at the export's bit rate, with key frames exactly the target's spacing
// apart. The pipeline is built element by element (never "whatever decodebin finds"), so every
// element it needs is known by name and a missing one is reported as such. No GStreamer type
// appears here.
#pragma once

#include <functional>
#include <string_view>

#include "platform/video_reencode.hpp"

namespace brindlecote {

class GstreamerReencoder final : public VideoReencoder {
  public:
    // Whether the re-encoder may use the GStreamer element of a factory name; one it may not use
    // counts as not installed. Tests leave elements out this way; the window allows all.
    using ElementFilter = std::function<bool(std::string_view factory)>;

    GstreamerReencoder() = default;
    explicit GstreamerReencoder(ElementFilter usable) : m_usable(std::move(usable)) {}

    Result<void> reencode(std::string_view input, VideoContainer container,
                          const std::filesystem::path &output, const VideoTarget &target,
                          const std::function<void(double)> &progress,
                          const std::atomic<bool> &cancel) override;

  private:
    ElementFilter m_usable;
};

} // namespace brindlecote
