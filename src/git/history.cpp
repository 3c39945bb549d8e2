/*
 * Prepares a paged `git log` call, parses what git prints and writes commits as JSON.
 * log_arguments asks for records closed by 0x1E with fields parted by 0x1F; pagina_de_commits cuts
 * the records and ler_commit the fields, so the order of the format's placeholders must match the
 * field indexes there. append_commit_json is the one place that lays out a commit's JSON, and
 * commit_json parses its text. No state is kept between calls.
 */
#include "git/history.hpp"

#include <algorithm>
#include <charconv>

#include "util/json_string.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

// Goes through the text form so that both forms have the same keys in the same order; ordered_json
// keeps them as parsed. Malformed text from append_commit_json would make parse throw.
nlohmann::ordered_json commit_json(const Commit &c) {
    std::string text;
    append_commit_json(text, c);
    return nlohmann::ordered_json::parse(text);
}

// Appends without clearing `out`, so several commits can be written into one string, with the
// caller adding whatever stands between them.
void append_commit_json(std::string &out, const Commit &c) {
    // Each key literal brings its own opening brace or comma and ends at the colon, so the order
    // of these calls is the layout of the object. The value's quotes and escapes have to come from
    // append_json_string_lossy.
    const auto text = [&out](std::string_view key, std::string_view value) {
        out += key;
        append_json_string_lossy(out, value);
    };
    text("{\"sha\":", c.sha);
    text(",\"headline\":", c.headline);
    text(",\"body\":", c.body);
    text(",\"author\":{\"name\":", c.author);
    // The last brace closes the author object opened by the name key above; the date that follows
    // belongs to the commit again.
    out += ",\"login\":null,\"avatarUrl\":null}";
    text(",\"date\":", c.date);
    out += ",\"parents\":";
    out += std::to_string(c.parents);
    out += ",\"url\":\"\"}";
}

// Returns views into the caller's buffer, so nothing is copied and the buffer must stay alive
// while they are used. Empty lines in the middle are kept, and empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

bool filtro_valido(std::string_view text) {
    if (text.size() > 200 || text.starts_with('-'))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes of 0x80 and above from comparing as negative numbers, which the
        // control-character test would refuse.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

// Abbreviated hashes from seven digits on pass, in either letter case.
bool sha_valido(std::string_view text) {
    return text.size() >= 7 && text.size() <= 40 &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Gives nullopt for a piece with fewer than three separators or with a first field that is no
// hash. The strings are copied into the Commit, so it does not depend on `record` afterwards.
std::optional<Commit> ler_commit(std::string_view record) {
    std::string_view fields[5];
    std::size_t n = 0;
    while (n < 4) {
        const auto sep = record.find('\x1f');
        if (sep == std::string_view::npos)
            break;
        fields[n++] = record.substr(0, sep);
        record.remove_prefix(sep + 1);
    }
    // What is left after the splits is the last field, including any further 0x1F. With four
    // separators n ends at 5 and this is the message.
    fields[n++] = record;
    if (n < 4 || !sha_valido(fields[0]))
        return std::nullopt;
    Commit c;
    c.sha = fields[0];
    c.author = fields[1];
    c.date = fields[2];
    // Parents: white-space-separated words.
    bool in_word = false;
    // A parent is counted at its first character only; `in_word` holds that state until the next
    // blank. A merge of two branches, "<hash> <hash>", therefore counts two.
    for (char ch : fields[3]) {
        const bool blank =
            ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
        if (!blank && !in_word)
            ++c.parents;
        in_word = !blank;
    }
    const std::string_view message = n == 5 ? trim_spaces(fields[4]) : std::string_view{};
    const auto line_end = message.find('\n');
    c.headline = trim_spaces(message.substr(0, line_end));
    if (line_end != std::string_view::npos)
        c.body = trim_spaces(message.substr(line_end + 1));
    return c;
}

// Pieces that ler_commit refuses are skipped without an error, so the result can be shorter than
// the number of separators. With log_arguments it can also hold one commit more than a page.
std::vector<Commit> pagina_de_commits(std::string_view output) {
    std::vector<Commit> commits;
    while (true) {
        const auto sep = output.find('\x1e');
        std::string_view piece = output.substr(0, sep);
        // Removes the newline git log prints after each record's 0x1E, which would otherwise
        // become part of the next hash.
        while (piece.starts_with('\n'))
            piece.remove_prefix(1);
        if (auto c = ler_commit(piece))
            commits.push_back(std::move(*c));
        if (sep == std::string_view::npos)
            break;
        output.remove_prefix(sep + 1);
    }
    return commits;
}

// Each line is a name, a tab and a second value; only the first tab splits, and lines without one
// are ignored.
std::vector<Branch> read_branches(std::string_view output, std::string_view current) {
    std::vector<Branch> branches;
    for (const auto line : split_lines(output)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        branches.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    // True only when `a` is the current branch and `b` is not, so all other pairs count as equal
    // and the stable sort keeps their order.
    std::stable_sort(branches.begin(), branches.end(), [&](const Branch &a, const Branch &b) {
        return (a.name == current) && (b.name != current);
    });
    return branches;
}

std::optional<std::vector<std::string>> log_arguments(const std::optional<std::string> &branch,
                                                      const std::optional<std::string> &author,
                                                      const std::optional<std::string> &since,
                                                      const std::optional<std::string> &until,
                                                      std::uint64_t page) {
    // Keeps p at 1 or more, as p - 1 is unsigned and would wrap at 0. Page 1 skips nothing and
    // page 3 skips two pages.
    const std::uint64_t p = std::clamp<std::uint64_t>(page, 1, max_log_page);
    std::vector<std::string> args = {"log",    "--format=%H%x1f%an%x1f%aI%x1f%P%x1f%B%x1e",
                                     "-n",     std::to_string(commits_per_page + 1),
                                     "--skip", std::to_string(commits_per_page * (p - 1))};
    const std::pair<const std::optional<std::string> *, const char *> filters[] = {
        {&author, "--author="}, {&since, "--since="}, {&until, "--until="}};
    // `value` points to the optional: *value tests whether it is set and **value is its text.
    // Joined to the option in a single argument, the text cannot become an option of its own.
    for (const auto &[value, option] : filters) {
        if (!*value || (*value)->empty())
            continue;
        if (!filtro_valido(**value))
            return std::nullopt;
        args.push_back(option + **value);
    }
    // The check runs on the name without its leading dashes, so "-x" is tested as "x" and the
    // 200-byte limit counts from there. For a name of dashes alone find_first_not_of gives npos;
    // min turns that into the size, as substr would throw on npos.
    if (branch && !branch->empty()) {
        // Branch names may begin with "-" (git lists them); after --end-of-options such a name
        // is read as a revision, never as an option.
        if (!filtro_valido(std::string_view(*branch).substr(
                std::min(branch->find_first_not_of('-'), branch->size()))))
            return std::nullopt;
        // Must come after every option above, since git no longer reads options behind it.
        args.push_back("--end-of-options");
        args.push_back(*branch);
    }
    args.push_back("--");
    return args;
}

// Anything but a complete decimal number counts as 0, including "-" for a binary file in numstat
// output and values that overflow. One leading "+" is dropped first because from_chars does not
// accept it.
std::uint64_t read_count(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return 0;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size())
        return 0;
    return n;
}

// Resolves a rename to its new path. In the braced form only the part inside changes: "lib/{x =>
// y}/f.h" gives "lib/y/f.h". Without a braced arrow, everything after the first " => " is the
// answer.
std::string caminho_novo(std::string_view text) {
    const auto open_pos = text.find('{');
    const auto close_pos = text.find('}');
    if (open_pos != std::string_view::npos && close_pos != std::string_view::npos &&
        close_pos > open_pos) {
        const std::string_view inside = text.substr(open_pos + 1, close_pos - open_pos - 1);
        const auto arrow = inside.find(" => ");
        if (arrow != std::string_view::npos) {
            std::string r(text.substr(0, open_pos));
            r += inside.substr(arrow + 4);
            r += text.substr(close_pos + 1);
            std::string cleaned;
            // When the new side is empty, as in "lib/{x => }/f.h", joining leaves "lib//f.h"; each
            // pair of slashes is written as one, giving "lib/f.h".
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i] == '/' && i + 1 < r.size() && r[i + 1] == '/') {
                    cleaned += '/';
                    ++i;
                    continue;
                }
                cleaned += r[i];
            }
            return cleaned;
        }
    }
    const auto arrow = text.find(" => ");
    if (arrow != std::string_view::npos)
        return std::string(text.substr(arrow + 4));
    return std::string(text);
}

} // namespace brindlecote
