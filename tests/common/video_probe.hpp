// What ffprobe and ffmpeg read in a video file: its codec, its frames, the times of its key
// frames, its bit rate over the whole clip, whether its index comes before its data, and whether
// it decodes to the end without an error. For tests of the exported videos.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/process.hpp"

namespace brindlecote::test {

struct VideoFacts {
    std::string codec;
    int frames = 0;
    double seconds = 0; // frames over the frame rate given
    double bits_per_second = 0;
    std::vector<double> key_frame_times;
    bool index_first = false;  // MP4: the "moov" box before the "mdat" box
    std::string decode_errors; // what `ffmpeg -v error -f null -` printed
    std::string probe_failure; // why ffprobe could not read the file, else empty
};

inline VideoFacts probe_video(const std::filesystem::path &file, int fps = 30) {
    VideoFacts facts;
    const auto stream =
        run_process({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_name", "-of", "default=nw=1:nk=1", file.string()});
    const auto packets =
        run_process({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=pts_time,size,flags", "-of", "csv=p=0", file.string()});
    if (!stream || !packets || stream->status != 0 || packets->status != 0) {
        facts.probe_failure = stream ? stream->error : stream.error().detail;
        return facts;
    }
    facts.codec = stream->out.substr(0, stream->out.find('\n'));
    std::istringstream lines(packets->out);
    std::string line;
    double bytes = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string time, size, flags;
        if (!std::getline(fields, time, ',') || !std::getline(fields, size, ',') ||
            !std::getline(fields, flags, ','))
            continue;
        ++facts.frames;
        bytes += std::stod(size);
        if (flags.starts_with('K'))
            facts.key_frame_times.push_back(std::stod(time));
    }
    facts.seconds = static_cast<double>(facts.frames) / fps;
    if (facts.seconds > 0)
        facts.bits_per_second = bytes * 8 / facts.seconds;

    std::ifstream in(file, std::ios::binary);
    std::string head(1 << 16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const auto moov = head.find("moov");
    facts.index_first = moov != std::string::npos && moov < head.find("mdat");

    const auto decoded =
        run_process({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"});
    if (!decoded)
        facts.decode_errors = decoded.error().detail;
    else if (decoded->status != 0 || !decoded->out.empty() || !decoded->error.empty())
        facts.decode_errors =
            decoded->out + decoded->error + " (status " + std::to_string(decoded->status) + ")";
    return facts;
}

} // namespace brindlecote::test
