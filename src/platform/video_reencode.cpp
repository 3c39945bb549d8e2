#include "platform/video_reencode.hpp"

namespace brindlecote {

std::optional<VideoContainer> video_container(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp")
        return VideoContainer::mp4;
    // The EBML header is a few dozen bytes and names its document type near its start.
    constexpr std::string_view ebml = "\x1A\x45\xDF\xA3";
    if (bytes.starts_with(ebml) && bytes.substr(0, 64).find("webm") != std::string_view::npos)
        return VideoContainer::webm;
    return std::nullopt;
}

} // namespace brindlecote
