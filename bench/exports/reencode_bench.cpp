// Re-encodes a recorded video the way the desktop's save does, `rounds` times, and prints the
// median time in milliseconds and the output's size as one JSON line:
//   reencode_bench <input.mp4|input.webm> <output> [rounds]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/gstreamer_reencoder.hpp"

// Reads the whole input into memory before any timing starts, then has one re-encoder work through
// the same bytes each round, writing to the same output path. The first failed round ends the run
// with status 1 and no JSON line.
int main(int argc, char **argv) {
    using namespace brindlecote;
    if (argc < 3) {
        std::fprintf(stderr, "usage: reencode_bench <input> <output> [rounds]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    // The container is judged from the bytes, so the input's file extension plays no part.
    const auto container = video_container(bytes);
    if (!container) {
        std::fprintf(stderr, "reencode_bench: %s is no MP4 or WebM\n", argv[1]);
        return 2;
    }
    // At least one round, even for 0 or a negative count, so that the median below has an element
    // to read.
    const int rounds = argc > 3 ? std::max(1, std::stoi(argv[3])) : 3;
    GstreamerReencoder reencoder;
    std::atomic<bool> cancel{false};
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        auto done = reencoder.reencode(
            bytes, *container, argv[2], VideoTarget{}, [](double) {}, cancel);
        if (!done) {
            std::fprintf(stderr, "reencode_bench: %s %s\n", done.error().code.c_str(),
                         done.error().detail.c_str());
            return 1;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    // With 3 rounds this takes index 1, the middle; with 4, index 2, the slower of the middle two.
    std::printf("{\"ms\": %.1f, \"bytes\": %ju}\n", ms[ms.size() / 2],
                static_cast<std::uintmax_t>(std::filesystem::file_size(argv[2])));
    return 0;
}
