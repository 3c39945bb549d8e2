#include "git/runner.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "git/repository_files.hpp"
#include "util/fd.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace fs = std::filesystem;

namespace {

// git's own bound on nested config includes.
constexpr int max_include_depth = 10;
// Far beyond any hand-written configuration; a larger file is not read for includes.
constexpr std::size_t max_config_bytes = 16u << 20;

// The user's own attributes file where git looks for it unless told otherwise, or the empty
// text when there is none: the run names it so that the repository's core.attributesFile is
// overridden while the user's binary and diff rules still apply.
std::string user_attributes_file() {
    fs::path file;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0')
        file = fs::path(xdg) / "git" / "attributes";
    else if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0')
        file = fs::path(home) / ".config" / "git" / "attributes";
    struct stat st;
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return file.native();
}

// Whether `path` exists as something other than a regular file (links followed).
bool exists_but_not_regular(const fs::path &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// A config include path as git reads it: "~/" from the home folder, a relative path from the
// folder of the file that includes it. None for forms that name no file here.
std::optional<fs::path> include_target(std::string_view value, const fs::path &config_file) {
    if (value.empty())
        return std::nullopt;
    if (value.starts_with("~/")) {
        const char *home = std::getenv("HOME");
        if (home == nullptr || *home == '\0')
            return std::nullopt;
        return fs::path(home) / fs::path(std::string(value.substr(2)));
    }
    if (value.starts_with('~') || value.starts_with("%(prefix)/"))
        return std::nullopt;
    const fs::path p{std::string(value)};
    return p.is_absolute() ? p : config_file.parent_path() / p;
}

// Whether `text` holds "include" in any case: a config without it includes nothing.
bool mentions_include(std::string_view text) {
    constexpr std::string_view word = "include";
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != text.end();
}

} // namespace

std::string classify_git_failure(std::string_view stderr_text) {
    if (stderr_text.find("not a git repository") != std::string_view::npos)
        return "not-repo";
    if (stderr_text.find("does not have any commits") != std::string_view::npos ||
        stderr_text.find("unknown revision") != std::string_view::npos ||
        stderr_text.find("bad revision") != std::string_view::npos)
        return "empty";
    return "failed";
}

GitCommandLine git_command_line(const std::filesystem::path &folder,
                                const std::vector<std::string> &arguments) {
    GitCommandLine l;
    l.argv = {"git", "-C", folder.native(), "-c", "core.quotepath=off"};
    // Settings given here win over the repository's own .git/config. No signature is verified
    // (that runs gpg.program, gpg.ssh.program or gpg.x509.program, and its text would break the
    // record formats); no transport may be used, so a partial clone's missing object is an error
    // instead of a fetch through core.sshCommand or a remote that never answers; no file-system
    // monitor, hook, pager or colour; a submodule is never entered (a diff inside it would run
    // its own configured programs, out of reach of --no-ext-diff and --no-textconv). Files the
    // repository may name in place of ours and that git opens whatever they are (an order file,
    // an attributes file, a mailmap) are replaced, so a FIFO there cannot hold the run; the
    // mailmap only changes names our formats never print. Patches keep git's own "a/" and "b/"
    // prefixes and paths from the repository's root, which is how their paths are read.
    for (const char *setting :
         {"log.showSignature=false", "protocol.allow=never", "core.fsmonitor=false",
          "core.hooksPath=/dev/null", "core.pager=cat", "color.ui=false",
          "i18n.logOutputEncoding=UTF-8", "diff.noprefix=false", "diff.mnemonicPrefix=false",
          "diff.srcPrefix=a/", "diff.dstPrefix=b/", "diff.relative=false", "diff.submodule=short",
          "status.submoduleSummary=false", "submodule.recurse=false",
          "fetch.recurseSubmodules=false", "diff.orderFile=/dev/null", "log.mailmap=false"}) {
        l.argv.emplace_back("-c");
        l.argv.emplace_back(setting);
    }
    l.argv.emplace_back("-c");
    l.argv.push_back("core.attributesFile=" + user_attributes_file());
    l.argv.emplace_back("--no-pager");
    l.argv.insert(l.argv.end(), arguments.begin(), arguments.end());
    l.options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "LANGUAGE"};
    // Newer git reads this and does not even try a lazy fetch; older git stops at protocol.allow.
    l.options.set_env = {{"LC_ALL", "C.UTF-8"}, {"GIT_NO_LAZY_FETCH", "1"}};
    return l;
}

namespace {

// Checks the repository's config and config.worktree, and every file they include, to git's
// depth of ten, without following them into anything that could block: fails with "failed"
// when one of them, or a path one of them includes, exists and is not a regular file, and when
// `deadline` passes first.
Result<void> check_repository_config(const RepositoryDirs &dirs,
                                     std::chrono::steady_clock::time_point deadline) {
    std::vector<std::pair<fs::path, int>> pending = {{dirs.common_dir / "config", 0},
                                                     {dirs.git_dir / "config.worktree", 0}};
    while (!pending.empty()) {
        const auto [file, depth] = std::move(pending.back());
        pending.pop_back();
        // Opened without blocking, so that a FIFO in its place is seen, not waited on.
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            continue; // missing or unreadable: git skips it or fails on its own
        struct stat st;
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail("failed", "the repository's configuration names " + file.string() +
                                      ", which is not a regular file");
        const auto text = read_small_fd(fd.get(), max_config_bytes);
        if (!text)
            return fail("failed", "the repository's configuration " + file.string() +
                                      " is too large to check");
        if (!mentions_include(*text))
            continue;
        // git itself reads the file's include entries, without following them, so that
        // quoting, escapes and continued lines are read as git reads them.
        auto line = git_command_line("/", {"config", "--file", file.native(), "--no-includes",
                                           "--null", "--get-regexp", "^include(if\\..*)?\\.path$"});
        line.options.deadline = deadline;
        line.options.max_output = max_config_bytes;
        const auto listed = run_process(line.argv, line.options);
        if (!listed || listed->cut)
            return fail("failed", "cannot read the includes of " + file.string());
        std::string_view entries = listed->out;
        while (!entries.empty()) {
            const auto end = entries.find('\0');
            const std::string_view entry = entries.substr(0, end);
            entries.remove_prefix(end == std::string_view::npos ? entries.size() : end + 1);
            const auto key_end = entry.find('\n');
            if (key_end == std::string_view::npos)
                continue;
            const auto target = include_target(entry.substr(key_end + 1), file);
            if (!target)
                continue;
            if (exists_but_not_regular(*target))
                return fail("failed", "the repository's configuration includes " +
                                          target->string() + ", which is not a regular file");
            struct stat st;
            if (depth + 1 < max_include_depth && ::stat(target->c_str(), &st) == 0)
                pending.emplace_back(*target, depth + 1);
        }
    }
    return {};
}

} // namespace

Result<void> check_repository(const std::filesystem::path &folder,
                              std::chrono::steady_clock::time_point deadline) {
    const auto dirs = find_repository(folder);
    if (!dirs)
        return {};
    if (auto files = check_repository_files(*dirs, deadline); !files)
        return files;
    return check_repository_config(*dirs, deadline);
}

GitRuns::GitRuns(std::filesystem::path folder, std::chrono::milliseconds time_limit,
                 std::size_t max_output)
    : m_folder(std::move(folder)), m_deadline(std::chrono::steady_clock::now() + time_limit),
      m_max_output(max_output) {}

Result<ProcessOutput> GitRuns::start(const std::vector<std::string> &arguments,
                                     std::function<bool(std::string_view)> sink) {
    if (!m_repository_checked)
        m_repository_checked = check_repository(m_folder, m_deadline);
    if (!*m_repository_checked)
        return std::unexpected(m_repository_checked->error());
    // A run that could only be killed at once is not started.
    if (std::chrono::steady_clock::now() >= m_deadline)
        return fail("failed", "the command's git runs used up their time limit");
    auto line = git_command_line(m_folder, arguments);
    line.options.deadline = m_deadline;
    line.options.max_output = m_max_output;
    line.options.on_output = std::move(sink);
    auto r = run_process(line.argv, line.options);
    if (!r && r.error().code == "timeout")
        return fail("failed", "git ran longer than its time limit and was killed");
    if (!r)
        return fail("no-git", r.error().detail);
    if (r->cut)
        return fail("failed", "git printed more than the command reads and was killed");
    if (r->status != 0)
        return fail(classify_git_failure(utf8_lossy(r->error)), r->error);
    return r;
}

Result<std::string> GitRuns::run(const std::vector<std::string> &arguments) {
    auto r = start(arguments, nullptr);
    if (!r)
        return std::unexpected(r.error());
    if (utf8_valid(r->out))
        return std::move(r->out);
    return utf8_lossy(r->out);
}

Result<void> GitRuns::stream(const std::vector<std::string> &arguments,
                             const std::function<bool(std::string_view)> &sink) {
    auto r = start(arguments, sink);
    if (!r)
        return std::unexpected(r.error());
    return {};
}

Result<std::string> executar_git(const std::filesystem::path &folder,
                                 const std::vector<std::string> &arguments,
                                 std::chrono::milliseconds time_limit) {
    return GitRuns(folder, time_limit).run(arguments);
}

void respond_json(Reply &reply, const Result<nlohmann::ordered_json> &value) {
    if (!value) {
        reply.reject(value.error().code);
        return;
    }
    reply.resolve_text(value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void respond_error(Reply &reply, const nlohmann::json &value) {
    reply.reject(value);
}

} // namespace brindlecote
