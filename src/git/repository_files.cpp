#include "git/repository_files.hpp"

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "util/dir_listing.hpp"
#include "util/fd.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace fs = std::filesystem;

namespace {

// git's own bound on chained alternates.
constexpr int max_alternate_depth = 5;
constexpr std::size_t max_pointer_file_bytes = 65536; // a ".git" file, commondir
constexpr std::size_t max_alternates_bytes = 1u << 20;

// What one look at a path found, links followed (stat: the kind only, nothing is opened).
enum class Kind { missing, regular, folder, other };

Kind kind_of(const char *path, int dir_fd = AT_FDCWD) {
    struct stat st;
    if (::fstatat(dir_fd, path, &st, 0) != 0)
        return Kind::missing; // a dangling link too: git's open fails at once
    if (S_ISREG(st.st_mode))
        return Kind::regular;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

bool is_folder(const fs::path &path) {
    return kind_of(path.c_str()) == Kind::folder;
}

Result<void> refuse(const fs::path &path) {
    return fail("failed", "the repository's " + path.string() +
                              " is not a regular file, and git would wait on it");
}

// The walk of one check: files named one by one, folders listed whole, all under one deadline.
class FileCheck {
  public:
    explicit FileCheck(std::chrono::steady_clock::time_point deadline) : m_deadline(deadline) {}

    // `path` may be missing; when it exists it must be a regular file.
    [[nodiscard]] Result<void> file(const fs::path &path) const {
        const Kind k = kind_of(path.c_str());
        return k == Kind::missing || k == Kind::regular ? Result<void>{} : refuse(path);
    }

    // Every entry below `top` (missing: nothing to check) must be a folder or, links followed, a
    // regular file; with `deep` unset only `top`'s own entries are looked at. Folders are
    // entered only when they are folders themselves, never through a link, so a link loop
    // costs nothing.
    [[nodiscard]] Result<void> folder(const fs::path &top, bool deep) {
        std::vector<std::pair<std::string, int>> pending = {{top.native(), 0}};
        while (!pending.empty()) {
            auto [dir, depth] = std::move(pending.back());
            pending.pop_back();
            if (auto late = over_time(); !late)
                return late;
            const UniqueFd fd(
                ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!fd)
                continue; // missing, or not a folder: git finds no refs or packs there either
            read_listing(fd.get(), m_listing);
            for (std::size_t i = 0; const dirent64 *e = next_entry(m_listing, i);) {
                const std::string_view name(e->d_name);
                if (name == "." || name == "..")
                    continue;
                struct stat st;
                if (::fstatat(fd.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                if (S_ISDIR(st.st_mode)) {
                    if (deep)
                        pending.emplace_back(dir + "/" + std::string(name), depth + 1);
                    continue;
                }
                if (S_ISREG(st.st_mode))
                    continue;
                // A link is read through, as git reads it; it may name a folder (no ref there).
                const Kind k = S_ISLNK(st.st_mode) ? kind_of(e->d_name, fd.get()) : Kind::other;
                if (k == Kind::other)
                    return refuse(fs::path(dir) / name);
            }
        }
        return {};
    }

    [[nodiscard]] Result<void> over_time() const {
        if (std::chrono::steady_clock::now() >= m_deadline)
            return fail("failed", "checking the repository's files used up the time limit");
        return {};
    }

  private:
    std::chrono::steady_clock::time_point m_deadline;
    std::vector<char> m_listing;
};

// The object folders that `objects`/info/alternates names, as git reads that file: one path a
// line, "#" lines skipped, a quoted line unquoted, a relative path from `objects`.
std::vector<fs::path> alternates_of(const fs::path &objects) {
    std::vector<fs::path> found;
    const auto text =
        read_small_file(-1, (objects / "info" / "alternates").c_str(), max_alternates_bytes);
    if (!text)
        return found;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::string path;
        if (line.front() == '"' && line.size() >= 2 && line.back() == '"') {
            line = line.substr(1, line.size() - 2);
            for (std::size_t i = 0; i < line.size(); ++i)
                path += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
        } else {
            path = line;
        }
        const fs::path p{path};
        found.push_back(p.is_absolute() ? p : objects / p);
    }
    return found;
}

} // namespace

std::optional<RepositoryDirs> find_repository(const std::filesystem::path &folder) {
    for (fs::path d = folder;; d = d.parent_path()) {
        std::optional<RepositoryDirs> found;
        const fs::path dot_git = d / ".git";
        if (is_folder(dot_git)) {
            found = RepositoryDirs{dot_git, dot_git, d};
        } else if (auto text = read_small_file(-1, dot_git.c_str(), max_pointer_file_bytes)) {
            std::string_view line = trim_spaces(*text);
            if (line.starts_with("gitdir:")) {
                const fs::path git_dir = d / fs::path(std::string(trim_spaces(line.substr(7))));
                found = RepositoryDirs{git_dir, git_dir, d};
            }
        } else if (kind_of((d / "HEAD").c_str()) == Kind::regular && is_folder(d / "objects") &&
                   is_folder(d / "refs")) {
            found = RepositoryDirs{d, d, std::nullopt};
        }
        if (found) {
            if (auto text = read_small_file(-1, (found->git_dir / "commondir").c_str(),
                                            max_pointer_file_bytes))
                found->common_dir = found->git_dir / fs::path(std::string(trim_spaces(*text)));
            return found;
        }
        if (d == d.parent_path() || d.empty())
            return std::nullopt;
    }
}

Result<void> check_repository_files(const RepositoryDirs &dirs,
                                    std::chrono::steady_clock::time_point deadline) {
    FileCheck check(deadline);
    const fs::path &git = dirs.git_dir;
    const fs::path &common = dirs.common_dir;
    std::vector<fs::path> files = {git / "HEAD",
                                   git / "commondir",
                                   common / "HEAD",
                                   common / "packed-refs",
                                   common / "shallow",
                                   common / "info" / "grafts",
                                   common / "info" / "attributes"};
    if (dirs.work_tree)
        files.push_back(*dirs.work_tree / ".gitattributes");
    for (const auto &f : files)
        if (auto r = check.file(f); !r)
            return r;
    // The refs: the common ones, and a linked work tree's own (bisect, worktree, rewritten).
    if (auto r = check.folder(common / "refs", true); !r)
        return r;
    if (git != common)
        if (auto r = check.folder(git / "refs", true); !r)
            return r;
    // The object folders: the repository's own, then those its alternates name, in turn.
    std::vector<std::pair<fs::path, int>> objects = {{common / "objects", 0}};
    while (!objects.empty()) {
        auto [dir, depth] = std::move(objects.back());
        objects.pop_back();
        for (const char *sub : {"pack", "info"})
            if (auto r = check.folder(dir / sub, false); !r)
                return r;
        if (auto r = check.folder(dir / "info" / "commit-graphs", false); !r)
            return r;
        if (depth < max_alternate_depth)
            for (auto &alternate : alternates_of(dir))
                objects.emplace_back(std::move(alternate), depth + 1);
    }
    return check.over_time();
}

} // namespace brindlecote
