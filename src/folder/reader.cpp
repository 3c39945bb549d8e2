#include "folder/reader.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

#include "folder/sensitive_file.hpp"
#include "util/fd.hpp"
#include "util/json_string.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

// Every component a plain name: no root, no leading "." component, no ".." anywhere, no
// backslash, no NUL (the system would read the path as ending there, so "a.txt\0.env" would
// answer a.txt's text under another name). Later "." components are harmless.
bool is_plain_relative_path(std::string_view text) {
    if (text.empty() || text.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos ||
        text.front() == '/')
        return false;
    std::size_t i = 0;
    bool first = true;
    while (i <= text.size()) {
        const auto end = std::min(text.find('/', i), text.size());
        const auto c = text.substr(i, end - i);
        if (c == ".." || (first && c == "."))
            return false;
        if (!c.empty())
            first = false;
        i = end + 1;
    }
    return true;
}

// Opens `relative` (a path without links) below the folder `root_fd` with no link followed
// on the way, so that a component swapped for a link after the check cannot lead outside.
int open_beneath(int root_fd, const std::string &relative) {
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root_fd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::openat(root_fd, relative.c_str(), how.flags);
}

} // namespace

std::string read_files_json(const std::filesystem::path &root,
                            const std::vector<std::string> &paths) {
    std::string s = "{";
    const UniqueFd root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root_fd)
        return "{}";
    const std::string &base = root.native();
    std::unordered_set<std::string_view> answered;
    const std::size_t n = std::min(paths.size(), max_read_paths);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string &asked = paths[i];
        if (is_sensitive_file(asked) || !is_plain_relative_path(asked))
            continue;
        if (answered.contains(asked))
            continue;
        // Resolve links; the result must still lie inside the folder.
        const std::string joined = base + "/" + asked;
        char real[PATH_MAX];
        if (::realpath(joined.c_str(), real) == nullptr)
            continue;
        const std::string_view resolved(real);
        if (!resolved.starts_with(base) ||
            (resolved.size() > base.size() && resolved[base.size()] != '/' && base != "/"))
            continue;
        std::string relative(resolved.substr(std::min(resolved.size(), base.size())));
        while (relative.starts_with('/'))
            relative.erase(0, 1);
        if (relative.empty() || is_sensitive_file(relative))
            continue;
        // Size and kind from the metadata first: large files and special files are never
        // opened.
        struct stat st;
        if (::fstatat(root_fd.get(), relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > max_read_bytes)
            continue;
        const UniqueFd fd(open_beneath(root_fd.get(), relative));
        if (!fd)
            continue;
        auto content = read_small_fd(fd.get(), max_read_bytes);
        if (!content || !utf8_valid(*content) || content->find('\0') != std::string::npos)
            continue;
        if (s.size() > 1)
            s += ',';
        append_json_string(s, asked);
        s += ':';
        append_json_string(s, *content);
        answered.insert(asked);
    }
    s += '}';
    return s;
}

} // namespace brindlecote
