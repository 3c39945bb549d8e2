/*
 * Keeps a short list of folder paths as one JSON array of strings in a single file. The functions
 * that load or change the list take one mutex and then work through the two unlocked helpers: a
 * change reads the whole list, edits it in memory and writes it all back. The mutex is not
 * recursive, so code already holding it must call the helpers, not the locking functions. Paths
 * are compared component by component, so two spellings of one folder share an entry.
 */
#include "folder/recent.hpp"

#include <mutex>
#include <system_error>

#include "util/atomic_write.hpp"
#include "util/json_read.hpp"
#include "util/json_string.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

// Serialises the read-modify-write sequences: folder_pick runs on the task runtime while the
// other folder commands run on the command thread.
std::mutex recent_mutex;

// The caller holds recent_mutex. Failures and a truly empty list look the same to the caller.
std::vector<std::string> read_unlocked(const std::filesystem::path &data_dir) {
    const auto file = recent_file_path(data_dir);
    if (!file)
        return {};
    const auto loaded = read_small_file(-1, file->c_str(), std::size_t{64} << 20);
    if (!loaded)
        return {};
    const std::string &text = *loaded;
    // The JSON reader would skip a byte-order mark; the file format does not allow one.
    if (!utf8_valid(text) || text.starts_with("\xEF\xBB\xBF"))
        return {};
    auto value = parse_json(text);
    if (!value || !value->is_array())
        return {};
    std::vector<std::string> paths;
    paths.reserve(value->size());
    for (const auto &item : *value) {
        // One item of another type discards the paths already gathered too: ["/a", 1] gives an
        // empty list, not "/a".
        if (!item.is_string())
            return {};
        paths.push_back(item.get<std::string>());
    }
    return paths;
}

void write_unlocked(const std::filesystem::path &data_dir, const std::vector<std::string> &paths) {
    const auto file = recent_file_path(data_dir);
    if (!file)
        return;
    std::string text = "[";
    for (const auto &c : paths) {
        // The whole text is built before the disk is touched, so returning here leaves the old
        // file as it was.
        if (!utf8_valid(c))
            return;
        // Only the opening bracket precedes the first entry, so a length above 1 means a comma is
        // due.
        if (text.size() > 1)
            text += ',';
        append_json_string(text, c);
    }
    text += ']';
    std::error_code ec;
    // The error code keeps a file-system failure from throwing; the write is tried regardless.
    std::filesystem::create_directories(data_dir, ec);
    (void)write_atomic(*file, text);
}

// The next component of `s` from `i`, skipping separators and "." components.
std::string_view next_component(std::string_view s, std::size_t &i) {
    while (i < s.size()) {
        while (i < s.size() && s[i] == '/')
            ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != '/')
            ++i;
        const auto c = s.substr(start, i - start);
        if (!c.empty() && c != ".")
            return c;
    }
    // A found component is never empty, so an empty view can mark the end.
    return {};
}

} // namespace

bool same_path(std::string_view a, std::string_view b) {
    // Absolute and relative paths never compare equal.
    if (a.starts_with('/') != b.starts_with('/'))
        return false;
    // A leading "." of a relative path is a component of its own.
    if (!a.starts_with('/') &&
        (a == "." || a.starts_with("./")) != (b == "." || b.starts_with("./")))
        return false;
    // "/a//b/" and "/a/./b" both yield "a", "b" and then the empty end mark, so they are equal;
    // "/a" against "/a/b" differs at the second step.
    std::size_t i = 0, j = 0;
    while (true) {
        const auto x = next_component(a, i);
        const auto y = next_component(b, j);
        if (x != y)
            return false;
        if (x.empty())
            return true;
    }
}

std::optional<std::filesystem::path> recent_file_path(const std::filesystem::path &data_dir) {
    if (data_dir.empty())
        return std::nullopt;
    return data_dir / "recent.json";
}

std::vector<std::string> load_recent(const std::filesystem::path &data_dir) {
    std::lock_guard lock(recent_mutex);
    return read_unlocked(data_dir);
}

void save_recent(const std::filesystem::path &data_dir, const std::vector<std::string> &paths) {
    std::lock_guard lock(recent_mutex);
    write_unlocked(data_dir, paths);
}

void remember_recent(const std::filesystem::path &data_dir, const std::filesystem::path &path) {
    std::lock_guard lock(recent_mutex);
    auto list = read_unlocked(data_dir);
    // Equal entries go before the insertion, so a known folder moves to the front in its new
    // spelling: "/b/" remembered over ["/a", "/b"] gives ["/b/", "/a"].
    std::erase_if(list, [&](const std::string &c) { return same_path(c, path.native()); });
    list.insert(list.begin(), path.native());
    if (list.size() > max_recent)
        list.resize(max_recent);
    write_unlocked(data_dir, list);
}

bool forget_recent(const std::filesystem::path &data_dir, std::uint64_t index) {
    std::lock_guard lock(recent_mutex);
    auto list = read_unlocked(data_dir);
    // The index counts in the list as stored now. Out of range, nothing is written.
    if (index >= list.size())
        return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    write_unlocked(data_dir, list);
    return true;
}

} // namespace brindlecote
