// The folder tree of one folder on standard output, exactly as the desktop's folder tree command
// answers it for that folder once registered: the same walk, ignore rules, order, cap and JSON.
// The measuring tool (web/cli) lists folders through it, so that its listing and the
// command's never follow two copies of the rules.
//   brindlecote-tree <folder>
// Exits 0 with one line of JSON; 1, with one line on standard error, when the folder cannot be
// resolved; 2 on wrong usage.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "folder/tree_walk.hpp"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: brindlecote-tree <folder>\n", stderr);
        return 2;
    }
    // The registry keeps a folder by its canonical path, and the walk starts there: a root
    // reached through a link would otherwise not be opened at all, and the folders above it,
    // whose ignore files count, would be the wrong ones.
    std::error_code ec;
    const auto root = std::filesystem::canonical(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "brindlecote-tree: %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    std::string answer = brindlecote::walk_tree_json(root);
    answer += '\n';
    if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() ||
        std::fflush(stdout) != 0) {
        std::perror("brindlecote-tree: standard output");
        return 1;
    }
    return 0;
}
