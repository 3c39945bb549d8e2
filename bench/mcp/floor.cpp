// The floor of the protocol bench: a stdio server that does no work at all. It answers each
// request line with bytes recorded beforehand from the real server (same answer, same size), so
// what the client measures against it is its own cost plus the pipes and the process switches.
//
//   bench_mcp_floor <method> <file> [<method> <file> ...]
//
// Each file holds the answer of that method without its leading {"id":<id> part. Requests are
// expected as the official client writes them: a numeric id, "method":"<name>" in the line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    std::map<std::string, std::string> answers;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::ifstream f(argv[i + 1], std::ios::binary);
        answers[std::string("\"method\":\"") + argv[i] + "\""] =
            std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string buffer, output;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(0, block, sizeof block);
        if (n <= 0)
            return 0;
        buffer.append(block, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            const auto id = line.find("\"id\":");
            if (id == std::string::npos)
                continue; // a notification
            const auto id_end = line.find_first_not_of("0123456789", id + 5);
            for (const auto &[method, rest] : answers) {
                if (line.find(method) == std::string::npos)
                    continue;
                output = "{\"id\":" + line.substr(id + 5, id_end - id - 5) + rest;
                if (::write(1, output.data(), output.size()) < 0)
                    return 0;
                break;
            }
        }
    }
}
