#include "git/commit.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

#include "folder/sensitive_file.hpp"
#include "git/history.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

// Longer than any header line git prints (paths are at most a few thousand bytes, quoted).
constexpr std::size_t max_header_bytes = 1u << 20;

struct LineCounts {
    std::uint64_t added = 0;
    std::uint64_t removed = 0;
};

// The next NUL-terminated field of `text`, which is left after it; the rest when no NUL ends it.
std::string_view next_field(std::string_view &text) {
    const auto end = text.find('\0');
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return field;
}

// One entry of `--numstat -z` output taken from the front of `text`: "added\tremoved\tpath\0",
// or for a rename or copy "added\tremoved\t\0old\0new\0". False when `text` holds none.
bool next_numstat(std::string_view &text, std::string_view &added, std::string_view &removed,
                  std::string_view &path) {
    const auto t1 = text.find('\t');
    const auto t2 = t1 == std::string_view::npos ? t1 : text.find('\t', t1 + 1);
    if (t2 == std::string_view::npos)
        return false;
    added = text.substr(0, t1);
    removed = text.substr(t1 + 1, t2 - t1 - 1);
    text.remove_prefix(t2 + 1);
    if (text.starts_with('\0')) {
        text.remove_prefix(1);
        (void)next_field(text); // the old path
    }
    path = next_field(text);
    return true;
}

// A path as git's own output is valid UTF-8 after the runner; one unquoted from escapes may
// not be.
std::string as_utf8(std::string bytes) {
    return utf8_valid(bytes) ? bytes : utf8_lossy(bytes);
}

// The path of a "--- " or "+++ " patch line's rest, or none for /dev/null or another prefix
// than `side` ("a/" or "b/"). Git writes a name that needs it in double quotes with C escapes,
// and ends a name holding a space with a tab.
std::optional<std::string> patch_line_path(std::string_view rest, std::string_view side) {
    std::string name;
    if (rest.starts_with('"')) {
        auto unquoted = unquote_git_name(rest);
        if (!unquoted)
            return std::nullopt;
        name = std::move(*unquoted);
    } else {
        if (rest.ends_with('\t'))
            rest.remove_suffix(1);
        name = rest;
    }
    if (!name.starts_with(side))
        return std::nullopt;
    return as_utf8(name.substr(side.size()));
}

// One entry of `--name-status -z` output: "status\0path\0", with the old path first for a
// rename or a copy.
struct NameEntry {
    std::string_view status;
    std::optional<std::string_view> previous;
    std::string path;
};

// The next entry taken from the front of `names`; false when only NULs or nothing is left.
bool next_name(std::string_view &names, NameEntry &entry) {
    while (!names.empty()) {
        entry.status = next_field(names);
        entry.previous.reset();
        if (entry.status.starts_with('R') || entry.status.starts_with('C'))
            entry.previous = next_field(names);
        entry.path = std::string(next_field(names));
        if (!entry.status.empty() || !entry.path.empty())
            return true;
    }
    return false;
}

// A credential file keeps its listing but never its content, under either name.
bool patch_hidden(const NameEntry &entry) {
    return is_sensitive_file(entry.path) || (entry.previous && is_sensitive_file(*entry.previous));
}

const char *status_name(std::string_view field) {
    switch (field.empty() ? '\0' : field[0]) {
    case 'A':
        return "added";
    case 'C':
        return "copied";
    case 'D':
        return "removed";
    case 'M':
        return "modified";
    case 'R':
        return "renamed";
    default:
        return "changed";
    }
}

} // namespace

std::optional<std::string> unquote_git_name(std::string_view text) {
    if (!text.starts_with('"'))
        return std::nullopt;
    std::string name;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::string_view after = text.substr(i + 1);
            if (!after.empty() && after != "\t")
                return std::nullopt;
            return name;
        }
        if (c != '\\') {
            name += c;
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        const char e = text[i];
        if (e >= '0' && e <= '3') {
            // Three octal digits: one byte.
            if (i + 2 >= text.size() || text[i + 1] < '0' || text[i + 1] > '7' ||
                text[i + 2] < '0' || text[i + 2] > '7')
                return std::nullopt;
            name += static_cast<char>(((e - '0') << 6) | ((text[i + 1] - '0') << 3) |
                                      (text[i + 2] - '0'));
            i += 2;
            continue;
        }
        const std::string_view from = "abtnvfr\"\\", to = "\a\b\t\n\v\f\r\"\\";
        const auto k = from.find(e);
        if (k == std::string_view::npos)
            return std::nullopt;
        name += to[k];
    }
    return std::nullopt;
}

PatchReader::PatchReader(std::function<bool(std::string_view)> wanted, std::size_t keep)
    : m_wanted(std::move(wanted)), m_keep(keep) {}

void PatchReader::feed(std::string_view data) {
    while (!data.empty()) {
        const auto end = data.find('\n');
        const std::size_t size = end == std::string_view::npos ? data.size() : end + 1;
        if (m_rest_of_line) {
            content(data.substr(0, size));
            m_rest_of_line = end == std::string_view::npos;
            data.remove_prefix(size);
            continue;
        }
        if (m_line.empty() && end != std::string_view::npos) {
            line(data.substr(0, size), true);
            data.remove_prefix(size);
            continue;
        }
        // A line is held whole up to a bound; past it only its start is looked at and the rest
        // goes by as hunk text (a header line is never that long).
        const std::size_t room = max_header_bytes - m_line.size();
        m_line.append(data.substr(0, std::min(size, room)));
        data.remove_prefix(std::min(size, room));
        const bool whole = m_line.ends_with('\n');
        if (!whole && m_line.size() < max_header_bytes)
            continue;
        line(m_line, whole);
        m_line.clear();
        m_rest_of_line = !whole;
    }
}

void PatchReader::line(std::string_view text, bool whole) {
    constexpr std::string_view header = "diff --git ";
    if (text.starts_with(header)) {
        // A file's header: the section before it ends at the line end before it.
        end_section(true);
        m_in_header = true;
        m_broken = !whole;
        m_header.clear();
        while (text.starts_with(header))
            text.remove_prefix(header.size());
        m_header = text;
        return;
    }
    if (!m_in_header) {
        content(text);
        return;
    }
    if (!text.starts_with("@@") || m_header.empty()) {
        m_broken = m_broken || !whole || m_header.size() + text.size() > max_header_bytes;
        if (!m_broken)
            m_header += text;
        return;
    }
    // The first hunk: the path line is the first "+++ b/" line before it, else "--- a/".
    m_in_header = false;
    m_hunks.clear();
    m_hunks_size = 0;
    m_path.reset();
    if (m_broken)
        return;
    std::optional<std::string> path;
    for (const auto &[marker, side] : {std::pair{"+++ ", "b/"}, std::pair{"--- ", "a/"}}) {
        for (const auto header_line : split_lines(m_header)) {
            if (header_line.starts_with(marker)) {
                path = patch_line_path(header_line.substr(4), side);
                break;
            }
        }
        if (path)
            break;
    }
    if (path && m_wanted(*path))
        m_path = std::move(path);
    content(text);
}

void PatchReader::content(std::string_view text) {
    m_hunks_size += text.size();
    if (m_path && m_hunks.size() < m_keep)
        m_hunks.append(text.substr(0, m_keep - m_hunks.size()));
}

void PatchReader::end_section(bool before_header) {
    if (m_path) {
        // The line end before the next header is not part of the patch.
        const std::size_t size = m_hunks_size - (before_header && m_hunks_size > 0 ? 1 : 0);
        if (size < m_hunks.size())
            m_hunks.resize(size);
        m_patches.insert_or_assign(std::move(*m_path), std::move(m_hunks));
    }
    m_path.reset();
    m_hunks.clear();
    m_hunks_size = 0;
}

PatchMap PatchReader::finish() {
    if (!m_line.empty() || m_rest_of_line) {
        if (!m_rest_of_line)
            line(m_line, true);
        m_line.clear();
        m_rest_of_line = false;
    }
    end_section(false);
    return std::move(m_patches);
}

PatchMap separar_patches(std::string_view output) {
    PatchReader reader([](std::string_view) { return true; }, std::string::npos);
    reader.feed(output);
    return reader.finish();
}

bool cut_patch(std::string &patch) {
    if (patch.size() <= max_patch_bytes)
        return false;
    const std::string_view start(patch.data(), max_patch_bytes);
    const auto line_end = start.rfind('\n');
    if (line_end == std::string_view::npos)
        patch.resize(utf8_prefix(patch, max_patch_bytes).size());
    else
        patch.resize(line_end);
    return true;
}

std::function<bool(std::string_view)> shown_patches(std::string_view names) {
    std::set<std::string, std::less<>> shown;
    NameEntry entry;
    for (std::size_t listed = 0; listed < max_commit_files && next_name(names, entry); ++listed)
        if (!patch_hidden(entry))
            shown.insert(std::move(entry.path));
    return [shown = std::move(shown)](std::string_view path) { return shown.contains(path); };
}

nlohmann::ordered_json build_commit_detail(nlohmann::ordered_json record, std::string_view names,
                                           std::string_view counts, const PatchMap &patches) {
    std::unordered_map<std::string, LineCounts> counts_by_path;
    std::string_view added, removed, counted_path;
    while (next_numstat(counts, added, removed, counted_path))
        counts_by_path.insert_or_assign(as_utf8(std::string(counted_path)),
                                        LineCounts{read_count(added), read_count(removed)});

    std::uint64_t additions = 0, deletions = 0;
    auto files = nlohmann::ordered_json::array();
    std::size_t listed = 0;
    NameEntry entry;
    while (next_name(names, entry)) {
        ++listed;
        const auto it = counts_by_path.find(entry.path);
        const LineCounts count = it == counts_by_path.end() ? LineCounts{} : it->second;
        additions += count.added;
        deletions += count.removed;
        if (files.size() >= max_commit_files)
            continue;
        nlohmann::ordered_json file;
        file["path"] = entry.path;
        if (entry.previous)
            file["previousPath"] = std::string(*entry.previous);
        else
            file["previousPath"] = nullptr;
        file["status"] = status_name(entry.status);
        file["additions"] = count.added;
        file["deletions"] = count.removed;
        const auto patch = patches.find(entry.path);
        if (patch == patches.end() || patch_hidden(entry)) {
            file["patch"] = nullptr;
            file["truncated"] = false;
        } else {
            std::string text = patch->second;
            const bool cut = cut_patch(text);
            file["patch"] = std::move(text);
            file["truncated"] = cut;
        }
        files.push_back(std::move(file));
    }
    nlohmann::ordered_json stats;
    stats["additions"] = additions;
    stats["deletions"] = deletions;
    stats["total"] = additions + deletions;
    record["stats"] = std::move(stats);
    record["files"] = std::move(files);
    record["filesTruncated"] = listed > max_commit_files;
    return record;
}

nlohmann::ordered_json build_churn(std::string_view output) {
    struct PathChurn {
        std::uint64_t commits = 0, added = 0, removed = 0;
    };
    std::unordered_map<std::string, PathChurn> by_path;
    std::uint64_t commits = 0;
    // Each commit is its mark U+001E and a NUL, then a line end and its line-count entries when
    // it has any. Paths are raw here and may hold any byte but NUL, so the marks are found
    // between entries, never by searching.
    std::string_view added, removed, path;
    while (!output.empty()) {
        if (output.front() == '\x1e') {
            ++commits;
            output.remove_prefix(1);
            for (const char c : {'\0', '\n'})
                if (output.starts_with(c))
                    output.remove_prefix(1);
            continue;
        }
        if (commits == 0 || !next_numstat(output, added, removed, path))
            break;
        auto &e = by_path[as_utf8(std::string(path))];
        ++e.commits;
        e.added += read_count(added);
        e.removed += read_count(removed);
    }
    std::vector<std::pair<std::string, PathChurn>> list(by_path.begin(), by_path.end());
    // Ties end on the path, so that equal entries keep one order from run to run.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        if (a.second.commits != b.second.commits)
            return a.second.commits > b.second.commits;
        const auto la = a.second.added + a.second.removed, lb = b.second.added + b.second.removed;
        if (la != lb)
            return la > lb;
        return a.first < b.first;
    });
    auto files = nlohmann::ordered_json::array();
    for (auto &[path, e] : list) {
        nlohmann::ordered_json j;
        j["path"] = path;
        j["commits"] = e.commits;
        j["additions"] = e.added;
        j["deletions"] = e.removed;
        files.push_back(std::move(j));
    }
    nlohmann::ordered_json churn;
    churn["files"] = std::move(files);
    churn["commits"] = commits;
    churn["filters"] = nlohmann::ordered_json::object();
    return churn;
}

} // namespace brindlecote
