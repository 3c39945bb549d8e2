#include "git/commit.hpp"

#include <algorithm>
#include <unordered_map>

#include "folder/sensitive_file.hpp"
#include "git/history.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

struct LineCounts {
    std::uint64_t added = 0;
    std::uint64_t removed = 0;
};

// Splits a line-count line "added\tremoved\tpath" (the path keeping further tabs).
bool numstat_fields(std::string_view line, std::string_view &added, std::string_view &removed,
                    std::string_view &path) {
    const auto t1 = line.find('\t');
    if (t1 == std::string_view::npos)
        return false;
    const auto t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos)
        return false;
    added = line.substr(0, t1);
    removed = line.substr(t1 + 1, t2 - t1 - 1);
    path = line.substr(t2 + 1);
    return true;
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

std::map<std::string, std::string, std::less<>> separar_patches(std::string_view output) {
    std::map<std::string, std::string, std::less<>> by_path;
    constexpr std::string_view header = "\ndiff --git ";
    while (true) {
        const auto cut_at = output.find(header);
        std::string_view piece = output.substr(0, cut_at);
        while (piece.starts_with(header.substr(1)))
            piece.remove_prefix(header.size() - 1);
        // The path line: "+++ b/…", else "--- a/…".
        std::string_view path_line;
        bool found = false;
        for (const std::string_view marker : {"+++ b/", "--- a/"}) {
            for (const auto line : split_lines(piece)) {
                if (line.starts_with(marker)) {
                    path_line = line;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        const auto hunk = piece.find("\n@@");
        if (found && hunk != std::string_view::npos) {
            const auto path = trim_spaces(path_line.substr(6));
            by_path.insert_or_assign(std::string(path), std::string(piece.substr(hunk + 1)));
        }
        if (cut_at == std::string_view::npos)
            break;
        output.remove_prefix(cut_at + header.size());
        // The next piece starts with the header's remainder, as the first one does after
        // its prefix is dropped.
    }
    return by_path;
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

nlohmann::ordered_json build_commit_detail(nlohmann::ordered_json record, std::string_view names,
                                           std::string_view counts, std::string_view patches) {
    std::unordered_map<std::string, LineCounts> counts_by_path;
    for (const auto line : split_lines(counts)) {
        std::string_view added, removed, path;
        if (!numstat_fields(line, added, removed, path))
            continue;
        counts_by_path.insert_or_assign(caminho_novo(path),
                                        LineCounts{read_count(added), read_count(removed)});
    }
    const auto patches_by_path = separar_patches(patches);

    std::uint64_t additions = 0, deletions = 0;
    auto files = nlohmann::ordered_json::array();
    const auto lines = split_lines(names);
    for (const auto line : lines) {
        std::vector<std::string_view> fields;
        std::size_t i = 0;
        while (true) {
            const auto tab = line.find('\t', i);
            fields.push_back(line.substr(i, tab == std::string_view::npos ? tab : tab - i));
            if (tab == std::string_view::npos)
                break;
            i = tab + 1;
        }
        const std::string path(fields.back());
        const auto it = counts_by_path.find(path);
        const LineCounts count = it == counts_by_path.end() ? LineCounts{} : it->second;
        additions += count.added;
        deletions += count.removed;
        if (files.size() >= max_commit_files)
            continue;
        nlohmann::ordered_json file;
        file["path"] = path;
        const bool has_previous = fields.size() == 3;
        if (has_previous)
            file["previousPath"] = std::string(fields[1]);
        else
            file["previousPath"] = nullptr;
        file["status"] = status_name(fields[0]);
        file["additions"] = count.added;
        file["deletions"] = count.removed;
        // A credential file keeps its listing but never its content, under either name.
        const bool sensitive =
            is_sensitive_file(path) || (has_previous && is_sensitive_file(fields[1]));
        const auto patch = patches_by_path.find(path);
        if (patch == patches_by_path.end() || sensitive) {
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
    record["filesTruncated"] = lines.size() > max_commit_files;
    return record;
}

nlohmann::ordered_json build_churn(std::string_view output) {
    struct PathChurn {
        std::uint64_t commits = 0, added = 0, removed = 0;
    };
    std::unordered_map<std::string, PathChurn> by_path;
    std::uint64_t commits = 0;
    auto sep = output.find('\x1e');
    while (sep != std::string_view::npos) {
        output.remove_prefix(sep + 1);
        sep = output.find('\x1e');
        const std::string_view piece = output.substr(0, sep);
        ++commits;
        for (const auto line : split_lines(piece)) {
            std::string_view added, removed, path;
            if (!numstat_fields(line, added, removed, path))
                continue;
            auto &e = by_path[caminho_novo(path)];
            ++e.commits;
            e.added += read_count(added);
            e.removed += read_count(removed);
        }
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
