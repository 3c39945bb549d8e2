/*
 * Rebuilds the running process's argument list from /proc and executes the given program with it,
 * in the same process.
 */
#include "platform/restart.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace brindlecote {

Result<void> exec_program(const std::filesystem::path &program) {
    // This process's arguments, as the kernel kept them: NUL-separated, the name first.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments{program.string()};
    // The first word is the old program name, already replaced by `program`; an unreadable file
    // leaves just that name.
    bool name = true;
    for (std::size_t at = 0; at < all.size();) {
        const auto end = all.find('\0', at);
        // Two NULs in a row yield an empty word, so empty arguments keep their position.
        const std::string word = all.substr(at, end == std::string::npos ? end : end - at);
        if (!name)
            arguments.push_back(word);
        name = false;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    std::vector<char *> argv;
    // These pointers refer into `arguments`, which must not grow or change before the exec.
    for (auto &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return fail("the program could not be started again: " + std::string(std::strerror(errno)));
}

} // namespace brindlecote
