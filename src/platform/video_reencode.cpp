/*
 * Recognises a recording's container from its first bytes and turns the page's announced frame
 * count into an upper limit.
 */
#include "platform/video_reencode.hpp"

#include <algorithm>
#include <charconv>

namespace brindlecote {

std::optional<VideoContainer> video_container(std::string_view bytes) {
    // An MP4 box starts with a four-byte size, so its type is at offset 4.
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp")
        return VideoContainer::mp4;
    // The EBML header is a few dozen bytes and names its document type near its start.
    constexpr std::string_view ebml = "\x1A\x45\xDF\xA3";
    if (bytes.starts_with(ebml) && bytes.substr(0, 64).find("webm") != std::string_view::npos)
        return VideoContainer::webm;
    return std::nullopt;
}

std::uint64_t recording_frame_limit(std::optional<std::string_view> announced) {
    // Twelve digits at most keep the sum below far from overflowing 64 bits.
    if (!announced || announced->empty() || announced->size() > 12)
        return max_recording_frames;
    std::uint64_t frames = 0;
    const auto *end = announced->data() + announced->size();
    const auto [at, error] = std::from_chars(announced->data(), end, frames);
    if (error != std::errc{} || at != end)
        return max_recording_frames;
    // The quarter is rounded up: 300 announced frames give 75 + 60 = 135 extra, a limit of 435; 0
    // gives 60.
    const std::uint64_t margin = (frames + 3) / 4 + 2 * 30;
    return std::min(max_recording_frames, frames + margin);
}

} // namespace brindlecote
