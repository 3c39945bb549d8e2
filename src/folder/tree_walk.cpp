#include "folder/tree_walk.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "folder/gitignore.hpp"
#include "util/dir_listing.hpp"
#include "util/fd.hpp"
#include "util/json_string.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t max_walk_threads = 8; // listing threads, the caller's included

// The ignore files of one folder, on the way from the file-system root to the entry.
struct IgnoreLevel {
    IgnoreList ignore, gitignore, exclude;
    bool has_git = false;
    bool any_list = false;  // any list not empty
    bool above = false;     // a folder above the walk's root
    std::size_t offset = 0; // inside the walk: where this folder's part of a path starts
    std::string prefix;     // above the root: the root's path from this folder, with a final "/"
};

// The patterns of ignore file `name` (relative to `dir_fd` unless -1), read and compiled on
// `steps`; none when it is missing or not a regular file. A file past max_ignore_file_bytes is
// skipped with a warning on standard error, `where` naming its folder there.
IgnoreList read_ignore_file(int dir_fd, const char *name, std::string_view where,
                            MatchSteps &steps) {
    if (auto t = read_small_file(dir_fd, name, max_ignore_file_bytes))
        return IgnoreList::parse(*t, &steps);
    struct stat st;
    if (::fstatat(dir_fd == -1 ? AT_FDCWD : dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) <= max_ignore_file_bytes)
        return {};
    std::string shown(where);
    if (!shown.empty() && shown.back() != '/')
        shown += '/';
    shown += name;
    std::fprintf(stderr, "brindlecote: the ignore file %s is larger than %zu MiB and is skipped\n",
                 shown.c_str(), max_ignore_file_bytes >> 20);
    return {};
}

void read_ignore_files(IgnoreLevel &n, int fd, std::string_view where, bool has_ignore,
                       bool has_gitignore, bool git_is_folder, MatchSteps &steps) {
    if (has_ignore)
        n.ignore = read_ignore_file(fd, ".ignore", where, steps);
    if (has_gitignore)
        n.gitignore = read_ignore_file(fd, ".gitignore", where, steps);
    if (git_is_folder)
        n.exclude = read_ignore_file(fd, ".git/info/exclude", where, steps);
    n.any_list = !n.ignore.empty() || !n.gitignore.empty() || !n.exclude.empty();
}

struct Node;

struct Item {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    Node *child = nullptr;      // a folder's own listing
    std::uint32_t json_end = 0; // where its answer text ends in its folder's `json`
};

// One folder of the walk: its ignore files and the entries it keeps, in listing order.
struct Node {
    const Node *parent = nullptr; // the folder that holds it; none for the root
    std::string rel;              // its path from the root; empty for the root
    IgnoreLevel level;
    std::vector<Item> items;
    std::string json; // the answer's text for each entry kept, one after the other
    bool listed = false;
    bool cut = false; // the match budget ran out before its last entry was decided
};

// A name of a folder listing, pointing into Scratch::listing (NUL-terminated there).
struct RawName {
    std::string_view name;
    unsigned char type;
};

// Scratch space of one thread, kept between folders so that entries allocate nothing.
struct Scratch {
    std::string absolute, rel, tmp;
    std::vector<char> listing; // a folder's raw listing
    std::vector<RawName> names;
    MatchSteps steps;
};

// Folders are listed by a small pool of threads, each taking the next folder from a shared
// stack (children pushed in reverse, so the pool moves roughly in walk order), and the answer
// is then laid out by one depth-first pass over the listings: the order of the entries and
// where the cap cuts them are exactly those of a one-thread walk. Once the listings hold more
// entries than the cap, the pool stops, and the pass lists any folder it still needs itself.
// For the command's answer, each listing thread also writes its entries' JSON, so that the
// pass only joins texts.
class Walk {
  public:
    Walk(const std::filesystem::path &root, std::size_t max_entries, std::uint64_t match_steps,
         bool json)
        : m_root(root.native()), m_max(max_entries), m_json(json), m_budget(match_steps) {}
    FolderTree entries();
    std::string json();

  private:
    void run();
    // Calls visit(folder, index of the entry) for each entry in walk order, up to the cap;
    // answers whether the cap cut the walk.
    template <class Visit> bool visit_in_walk_order(Visit &&visit);
    void read_ancestors(MatchSteps &steps);
    void work();
    void list_folder(Node &node, Scratch &r);
    void adopt_children(Node &node);
    Verdict verdict_for(const Node &owner, std::string_view rel, bool folder, Scratch &r) const;

    std::string m_root;
    std::size_t m_max;
    bool m_json;
    std::vector<IgnoreLevel> m_above; // the folders above the root, from the file-system root down
    IgnoreList m_global;
    MatchBudget m_budget;

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Node> m_nodes;     // every folder met; the deque keeps their addresses
    std::vector<Node *> m_queue;  // folders waiting to be listed
    std::size_t m_pending = 0;    // folders taken or waiting
    std::size_t m_found = 0;      // entries kept by the listings so far
    std::size_t m_json_bytes = 0; // length of their texts
    bool m_stop = false;
    std::exception_ptr m_error;
};

// Git's config syntax, as far as one key needs it: "[core]" sections, "key = value" lines,
// comments after "#" or ";", double quotes and backslash escapes in values.
std::optional<std::string> excludes_file_in(const std::filesystem::path &config) {
    auto text = read_small_file(-1, config.c_str(), std::size_t{16} << 20);
    if (!text)
        return std::nullopt;
    std::optional<std::string> value;
    bool in_core = false;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const auto close_pos = line.find(']');
            std::string section(
                line.substr(1, close_pos == std::string_view::npos ? 0 : close_pos - 1));
            for (char &c : section)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            in_core = section == "core";
            line.remove_prefix(close_pos == std::string_view::npos ? line.size() : close_pos + 1);
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
                line.remove_prefix(1);
            if (line.empty())
                continue;
        }
        if (!in_core)
            continue;
        const auto equals_pos = line.find('=');
        std::string key(line.substr(0, equals_pos));
        while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back())))
            key.pop_back();
        for (char &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key != "excludesfile" || equals_pos == std::string_view::npos)
            continue;
        std::string v;
        bool in_quotes = false;
        std::size_t trailing_spaces = 0; // trailing unquoted white space to drop
        std::string_view raw = line.substr(equals_pos + 1);
        while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t'))
            raw.remove_prefix(1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r' && i + 1 == raw.size())
                break;
            if (!in_quotes && (c == '#' || c == ';'))
                break;
            if (c == '"') {
                in_quotes = !in_quotes;
                trailing_spaces = 0;
                continue;
            }
            if (c == '\\' && i + 1 < raw.size()) {
                const char e = raw[++i];
                v += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
                trailing_spaces = 0;
                continue;
            }
            v += c;
            trailing_spaces = (!in_quotes && (c == ' ' || c == '\t')) ? trailing_spaces + 1 : 0;
        }
        v.resize(v.size() - trailing_spaces);
        value = v;
    }
    return value;
}

} // namespace

std::optional<std::filesystem::path> global_excludes_file() {
    const char *home = std::getenv("HOME");
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    std::optional<std::filesystem::path> config_dir;
    if (xdg != nullptr && xdg[0] != '\0')
        config_dir = std::filesystem::path(xdg);
    else if (home != nullptr && home[0] != '\0')
        config_dir = std::filesystem::path(home) / ".config";
    std::optional<std::string> value;
    if (config_dir)
        value = excludes_file_in(*config_dir / "git" / "config");
    if (home != nullptr && home[0] != '\0')
        if (auto v = excludes_file_in(std::filesystem::path(home) / ".gitconfig"))
            value = v;
    if (value && !value->empty()) {
        if (value->starts_with("~/") && home != nullptr)
            return std::filesystem::path(home) / value->substr(2);
        return std::filesystem::path(*value);
    }
    if (!config_dir)
        return std::nullopt;
    return *config_dir / "git" / "ignore";
}

void Walk::read_ancestors(MatchSteps &steps) {
    // From the file-system root down to the root's parent.
    for (std::size_t b = 0; b < m_root.size(); ++b) {
        if (m_root[b] != '/')
            continue;
        const std::string folder = b == 0 ? "/" : m_root.substr(0, b);
        if (folder.size() >= m_root.size())
            break;
        IgnoreLevel &n = m_above.emplace_back();
        n.above = true;
        n.prefix = m_root.substr(b + 1) + "/";
        const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir)
            continue;
        const int fd = dir.get();
        struct stat st;
        n.has_git = ::fstatat(fd, ".git", &st, 0) == 0;
        read_ignore_files(n, fd, folder, true, true, n.has_git && S_ISDIR(st.st_mode), steps);
    }
}

Verdict Walk::verdict_for(const Node &owner, std::string_view rel, bool folder, Scratch &r) const {
    std::string &tmp = r.tmp;
    MatchSteps *steps = &r.steps;
    Verdict ignore = Verdict::none, gitignore = Verdict::none, exclude = Verdict::none;
    bool passed_git = false;
    const IgnoreLevel *repo_top = nullptr; // the deepest folder with a .git entry
    // From the entry's own folder up to the file-system root, the deeper file winning.
    auto look_at = [&](const IgnoreLevel &n) {
        if (n.has_git && repo_top == nullptr)
            repo_top = &n;
        if (n.any_list) {
            std::string_view path;
            if (n.above) {
                tmp.assign(n.prefix).append(rel);
                path = tmp;
            } else {
                path = rel.substr(n.offset);
            }
            if (ignore == Verdict::none)
                ignore = n.ignore.verdict(path, folder, steps);
            if (!passed_git) {
                if (gitignore == Verdict::none)
                    gitignore = n.gitignore.verdict(path, folder, steps);
                if (exclude == Verdict::none)
                    exclude = n.exclude.verdict(path, folder, steps);
            }
        }
        passed_git = passed_git || n.has_git;
    };
    for (const Node *node = &owner; node != nullptr; node = node->parent)
        look_at(node->level);
    for (auto it = m_above.rbegin(); it != m_above.rend(); ++it)
        look_at(*it);
    if (ignore != Verdict::none)
        return ignore;
    if (gitignore != Verdict::none)
        return gitignore;
    if (exclude != Verdict::none)
        return exclude;
    if (m_global.empty())
        return Verdict::none;
    // The global file's patterns are relative to the repository's top, else to the root.
    if (repo_top != nullptr && repo_top->above) {
        tmp.assign(repo_top->prefix).append(rel);
        return m_global.verdict(tmp, folder, steps);
    }
    return m_global.verdict(rel.substr(repo_top != nullptr ? repo_top->offset : 0), folder, steps);
}

// Reads one folder: its ignore files, then the entries they keep, with the sizes of blobs.
// A folder that cannot be opened keeps nothing. Once the match budget is spent, keeps the
// entries decided before and marks the folder cut. Touches only `node` and the scratch.
void Walk::list_folder(Node &node, Scratch &r) {
    node.listed = true;
    if (m_budget.spent() || r.steps.spent()) {
        node.cut = true;
        return;
    }
    r.absolute.assign(m_root);
    if (!node.rel.empty())
        r.absolute.append("/").append(node.rel);
    // Owned, so that an allocation failing below still closes it.
    const UniqueFd dir(::open(r.absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!dir)
        return;
    const int fd = dir.get();
    read_listing(fd, r.listing);
    auto &names = r.names;
    names.clear();
    bool has_ignore = false, has_gitignore = false, has_git = false;
    unsigned char git_type = DT_UNKNOWN;
    for (std::size_t i = 0; const dirent64 *e = next_entry(r.listing, i);) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        if (name == ".git") {
            has_git = true;
            git_type = e->d_type;
            continue;
        }
        has_ignore = has_ignore || name == ".ignore";
        has_gitignore = has_gitignore || name == ".gitignore";
        names.push_back({name, e->d_type});
    }

    IgnoreLevel &n = node.level;
    n.has_git = has_git;
    n.offset = node.rel.empty() ? 0 : node.rel.size() + 1;
    bool git_is_folder = git_type == DT_DIR;
    if (has_git && git_type == DT_UNKNOWN) {
        struct stat st;
        git_is_folder = ::fstatat(fd, ".git", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    read_ignore_files(n, fd, r.absolute, has_ignore, has_gitignore, git_is_folder, r.steps);
    if (r.steps.spent()) {
        node.cut = true;
        return;
    }

    node.items.reserve(names.size());
    for (const auto &b : names) {
        bool folder = b.type == DT_DIR;
        struct stat st;
        bool has_stat = false;
        if (b.type == DT_UNKNOWN) {
            has_stat = ::fstatat(fd, b.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            folder = has_stat && S_ISDIR(st.st_mode);
        }
        r.rel.assign(node.rel);
        if (!node.rel.empty())
            r.rel += '/';
        r.rel += b.name;
        const Verdict verdict = verdict_for(node, r.rel, folder, r);
        if (r.steps.spent()) {
            node.cut = true;
            return;
        }
        if (verdict == Verdict::ignored)
            continue;
        std::uint64_t size = 0;
        if (!folder) {
            // Sizes as the listing reports them: the link itself, never its target.
            if (!has_stat)
                has_stat = ::fstatat(fd, b.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            size = has_stat ? static_cast<std::uint64_t>(st.st_size) : 0;
        }
        node.items.push_back({std::string(b.name), folder, size, nullptr, 0});
        if (m_json) {
            node.json += "{\"path\":";
            append_json_string_lossy(node.json, r.rel);
            node.json += folder ? ",\"type\":\"tree\",\"size\":" : ",\"type\":\"blob\",\"size\":";
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
            node.json.append(digits, end);
            node.json += '}';
            node.items.back().json_end = static_cast<std::uint32_t>(node.json.size());
        }
    }
}

// Gives each folder entry of a listed folder a node of its own and queues it (the last entry
// deepest in the stack, so that the first is taken next). The caller holds m_mutex.
void Walk::adopt_children(Node &node) {
    m_found += node.items.size();
    m_json_bytes += node.json.size();
    for (auto it = node.items.rbegin(); it != node.items.rend(); ++it) {
        if (!it->folder)
            continue;
        Node &child = m_nodes.emplace_back();
        child.parent = &node;
        child.rel.reserve(node.rel.size() + 1 + it->name.size());
        child.rel.assign(node.rel);
        if (!node.rel.empty())
            child.rel += '/';
        child.rel += it->name;
        it->child = &child;
        m_queue.push_back(&child);
        ++m_pending;
    }
    if (m_found > m_max || node.cut)
        m_stop = true;
}

void Walk::work() {
    Scratch r;
    r.steps = MatchSteps(&m_budget);
    std::unique_lock lock(m_mutex);
    try {
        while (true) {
            m_cv.wait(lock, [&] { return m_stop || !m_queue.empty() || m_pending == 0; });
            if (m_stop || m_queue.empty())
                break;
            Node &node = *m_queue.back();
            m_queue.pop_back();
            lock.unlock();
            list_folder(node, r);
            lock.lock();
            const std::size_t before = m_queue.size();
            adopt_children(node);
            --m_pending;
            // This thread takes one of the new folders itself; others wake for the rest.
            if (m_stop || m_pending == 0 || m_queue.size() > before + 1)
                m_cv.notify_all();
        }
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        if (!m_error)
            m_error = std::current_exception();
        m_stop = true;
        m_cv.notify_all();
    }
}

void Walk::run() {
    // The ignore files outside the walk count in its budget too: spending it there cuts the
    // root's listing.
    MatchSteps steps(&m_budget);
    if (auto global = global_excludes_file())
        m_global = read_ignore_file(-1, global->c_str(), {}, steps);
    read_ancestors(steps);

    // List the root here, then let the pool take the folders below it.
    Node &root = m_nodes.emplace_back();
    {
        Scratch r;
        r.steps = MatchSteps(&m_budget);
        list_folder(root, r);
        std::lock_guard lock(m_mutex);
        adopt_children(root);
    }
    {
        std::vector<std::jthread> helpers;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t helper_count = std::min<std::size_t>(cores, max_walk_threads) - 1;
        const bool has_folders = !m_queue.empty(); // read before any helper runs
        for (std::size_t i = 0; has_folders && i < helper_count; ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break; // fewer threads, same result
            }
        }
        work();
    } // joins the pool
    if (m_error)
        std::rethrow_exception(m_error);
}

template <class Visit> bool Walk::visit_in_walk_order(Visit &&visit) {
    Scratch r;
    r.steps = MatchSteps(&m_budget);
    std::size_t counted = 0;
    std::vector<std::pair<Node *, std::size_t>> stack = {{&m_nodes.front(), 0}};
    while (!stack.empty()) {
        Node &node = *stack.back().first;
        const std::size_t i = stack.back().second++;
        if (i == node.items.size()) {
            if (node.cut)
                return true;
            stack.pop_back();
            continue;
        }
        if (counted++ == m_max)
            return true;
        visit(node, i);
        Node *child = node.items[i].child;
        if (child == nullptr)
            continue;
        if (!child->listed) { // left by the pool once the cap was in reach
            list_folder(*child, r);
            std::lock_guard lock(m_mutex);
            adopt_children(*child);
        }
        stack.emplace_back(child, 0); // `no` may move from here on
    }
    return false;
}

FolderTree Walk::entries() {
    run();
    FolderTree tree;
    tree.entries.reserve(std::min(m_found, m_max));
    std::string rel;
    tree.truncated = visit_in_walk_order([&](const Node &node, std::size_t i) {
        const Item &item = node.items[i];
        rel.assign(node.rel);
        if (!node.rel.empty())
            rel += '/';
        rel += item.name;
        tree.entries.push_back({utf8_valid(rel) ? rel : utf8_lossy(rel), item.folder, item.size});
    });
    return tree;
}

std::string Walk::json() {
    run();
    std::string s;
    s.reserve(m_json_bytes + std::min(m_found, m_max) + 16);
    s += "[[";
    const bool capped = visit_in_walk_order([&](const Node &node, std::size_t i) {
        if (s.size() > 2)
            s += ',';
        const std::size_t start = i == 0 ? 0 : node.items[i - 1].json_end;
        s.append(node.json, start, node.items[i].json_end - start);
    });
    s += capped ? "],true]" : "],false]";
    return s;
}

FolderTree walk_tree(const std::filesystem::path &root, std::size_t max_entries,
                     std::uint64_t match_steps) {
    return Walk(root, max_entries, match_steps, false).entries();
}

std::string walk_tree_json(const std::filesystem::path &root, std::size_t max_entries,
                           std::uint64_t match_steps) {
    return Walk(root, max_entries, match_steps, true).json();
}

} // namespace brindlecote
