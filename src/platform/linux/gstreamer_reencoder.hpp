// The desktop's video re-encoder on GStreamer: the recorded file is decoded from memory and
// encoded again with x264 (MP4, index in front) or libvpx's VP8 (WebM) at the export's bit rate,
// with key frames exactly the target's spacing apart. No GStreamer type appears here.
#pragma once

#include "platform/video_reencode.hpp"

namespace brindlecote {

class GstreamerReencoder final : public VideoReencoder {
  public:
    Result<void> reencode(std::string_view input, VideoContainer container,
                          const std::filesystem::path &output, const VideoTarget &target,
                          const std::function<void(double)> &progress,
                          const std::atomic<bool> &cancel) override;
};

} // namespace brindlecote
