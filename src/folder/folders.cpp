/*
 * Turns a folder path into a registry id, a display name and a Git branch, and writes these as
 * JSON. open_folder gathers name and branch, then has the registry find or assign the id;
 * folder_by_id leads from that id back to the path. The registry stores paths only, so opening a
 * folder again keeps its id but reads its branch anew.
 */
#include "folder/folders.hpp"

#include "util/json_string.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

std::string folder_info_json(const FolderInfo &info) {
    std::string s = "{\"id\":" + std::to_string(info.id) + ",\"name\":";
    append_json_string(s, info.name);
    s += ",\"branch\":";
    if (info.branch)
        append_json_string(s, *info.branch);
    else
        s += "null";
    s += '}';
    return s;
}

Result<std::uint64_t> Folders::add(const std::filesystem::path &real_path) {
    std::lock_guard lock(m_mutex);
    if (m_broken)
        return fail("busy");
    // Search and append share one lock, so two threads adding the same path get one id. With /a
    // and /b stored, /b answers 1 and a new /c answers 2.
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        if (m_paths[i] == real_path)
            return i;
    try {
        m_paths.push_back(real_path);
    } catch (...) {
        // Nothing clears this flag: from here on add and path both answer "busy", even for ids
        // given out earlier.
        m_broken = true;
        return fail("busy", "out of memory while registering a folder");
    }
    return m_paths.size() - 1;
}

Result<std::filesystem::path> Folders::path(std::uint64_t id) const {
    std::lock_guard lock(m_mutex);
    if (m_broken)
        return fail("busy");
    if (id >= m_paths.size())
        return fail("unknown folder");
    return m_paths[id];
}

std::string folder_name(const std::filesystem::path &folder) {
    std::string_view s = folder.native();
    // Trailing separators and "." components do not name anything.
    while (true) {
        // Looped because each removal can expose the other form: "/src/app/./" becomes
        // "/src/app/.", then "/src/app", which gives "app".
        while (s.size() > 1 && s.back() == '/')
            s.remove_suffix(1);
        if (s.ends_with("/."))
            s.remove_suffix(2);
        else if (s == ".")
            s = {};
        else
            break;
    }
    const auto slash = s.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? s : s.substr(slash + 1);
    if (name.empty() || name == "..")
        return "project";
    return utf8_lossy(name);
}

std::optional<std::string> read_branch(const std::filesystem::path &folder) {
    // A regular file only: a FIFO planted as HEAD must not block the command thread.
    const auto content = read_small_file(-1, (folder / ".git" / "HEAD").c_str(), 1 << 20);
    if (!content || !utf8_valid(*content))
        return std::nullopt;
    const std::string_view text = trim_spaces(*content);
    constexpr std::string_view prefix = "ref: refs/heads/";
    if (!text.starts_with(prefix))
        return std::nullopt;
    // Only the fixed prefix goes, so a branch with slashes stays whole: "ref: refs/heads/fix/io"
    // gives "fix/io".
    return std::string(text.substr(prefix.size()));
}

Result<FolderInfo> open_folder(const std::filesystem::path &real_path, Folders &folders) {
    FolderInfo info{0, folder_name(real_path), read_branch(real_path)};
    auto id = folders.add(real_path);
    if (!id)
        return std::unexpected(id.error());
    info.id = *id;
    return info;
}

Result<std::filesystem::path> folder_by_id(const Folders &folders, std::uint64_t id) {
    return folders.path(id);
}

} // namespace brindlecote
