#include "folder/gitignore.hpp"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace brindlecote {

namespace {

enum { WM_MATCH = 0, WM_NOMATCH = 1, WM_ABORT_ALL = -1, WM_ABORT_TO_STARSTAR = -2 };

bool is_glob_special(char c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

// Git's matcher, walking both texts by index; reading past the end gives NUL, exactly as the
// NUL-terminated original sees it. Git's own backtracks through every way the stars can split
// the text, which is exponential in the stars ("*a*a*a*a*a*a*a*a*b" against a long name of
// "a"s runs for minutes). The answer for a pattern position and a text position never changes
// within one match, so each one is remembered: the time is then bounded by the number of
// position pairs times the text's length, and the answers are still Git's.
class Matcher {
  public:
    Matcher(std::string_view p, std::string_view t, bool pathname)
        : m_p(p), m_t(t), m_pathname(pathname) {}
    int match(std::size_t p, std::size_t t);

  private:
    // match() for the recursive steps, through the table of answers already known.
    int remembered(std::size_t p, std::size_t t) {
        const std::uint64_t key = static_cast<std::uint64_t>(p) * (m_t.size() + 1) + t;
        if (const auto it = m_known.find(key); it != m_known.end())
            return it->second;
        const int r = match(p, t);
        m_known.emplace(key, static_cast<std::int8_t>(r));
        return r;
    }

    [[nodiscard]] unsigned char pc(std::size_t i) const {
        return i < m_p.size() ? static_cast<unsigned char>(m_p[i]) : 0;
    }
    [[nodiscard]] unsigned char tc(std::size_t i) const {
        return i < m_t.size() ? static_cast<unsigned char>(m_t[i]) : 0;
    }
    [[nodiscard]] std::size_t next_slash(std::size_t t) const {
        const auto k = m_t.find('/', t);
        return k == std::string_view::npos ? m_t.size() : k;
    }
    bool bracket(std::size_t &p, unsigned char t_ch, int &error) const;

    std::string_view m_p, m_t;
    bool m_pathname;
    std::unordered_map<std::uint64_t, std::int8_t> m_known; // (pattern, text) position → answer
};

bool named_class(std::string_view name, unsigned char c, bool &valid) {
    valid = true;
    if (name == "alnum")
        return std::isalnum(c) != 0;
    if (name == "alpha")
        return std::isalpha(c) != 0;
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return std::iscntrl(c) != 0;
    if (name == "digit")
        return std::isdigit(c) != 0;
    if (name == "graph")
        return std::isgraph(c) != 0;
    if (name == "lower")
        return std::islower(c) != 0;
    if (name == "print")
        return std::isprint(c) != 0;
    if (name == "punct")
        return std::ispunct(c) != 0;
    if (name == "space")
        return std::isspace(c) != 0;
    if (name == "upper")
        return std::isupper(c) != 0;
    if (name == "xdigit")
        return std::isxdigit(c) != 0;
    valid = false;
    return false;
}

// A bracket expression starting just after "["; leaves `p` on its closing "]". Sets `error` to
// WM_ABORT_ALL for a malformed one.
bool Matcher::bracket(std::size_t &p, unsigned char t_ch, int &error) const {
    unsigned char p_ch = pc(++p);
    if (p_ch == '^')
        p_ch = '!';
    const bool negated = p_ch == '!';
    if (negated)
        p_ch = pc(++p);
    unsigned char previous = 0;
    bool matched = false;
    do {
        if (p_ch == 0) {
            error = WM_ABORT_ALL;
            return false;
        }
        if (p_ch == '\\') {
            p_ch = pc(++p);
            if (p_ch == 0) {
                error = WM_ABORT_ALL;
                return false;
            }
            if (t_ch == p_ch)
                matched = true;
        } else if (p_ch == '-' && previous != 0 && pc(p + 1) != 0 && pc(p + 1) != ']') {
            p_ch = pc(++p);
            if (p_ch == '\\') {
                p_ch = pc(++p);
                if (p_ch == 0) {
                    error = WM_ABORT_ALL;
                    return false;
                }
            }
            if (t_ch <= p_ch && t_ch >= previous)
                matched = true;
            p_ch = 0; // the next character cannot start a range from this one
        } else if (p_ch == '[' && pc(p + 1) == ':') {
            const std::size_t s = p + 2;
            p = s;
            while (pc(p) != 0 && pc(p) != ']')
                ++p;
            if (pc(p) == 0) {
                error = WM_ABORT_ALL;
                return false;
            }
            const auto i = static_cast<long>(p - s) - 1;
            if (i < 0 || pc(p - 1) != ':') {
                // No ":]": a plain "[" in the set.
                p = s - 2;
                p_ch = '[';
                if (t_ch == p_ch)
                    matched = true;
                previous = p_ch;
                p_ch = pc(++p);
                continue;
            }
            bool valid;
            if (named_class(m_p.substr(s, static_cast<std::size_t>(i)), t_ch, valid))
                matched = true;
            if (!valid) {
                error = WM_ABORT_ALL;
                return false;
            }
            p_ch = 0;
        } else if (t_ch == p_ch) {
            matched = true;
        }
        previous = p_ch;
        p_ch = pc(++p);
    } while (p_ch != ']');
    error = 0;
    return matched != negated;
}

int Matcher::match(std::size_t p, std::size_t t) {
    const std::size_t start = p;
    for (; pc(p) != 0; ++t, ++p) {
        unsigned char p_ch = pc(p);
        unsigned char t_ch = tc(t);
        if (t_ch == 0 && p_ch != '*')
            return WM_ABORT_ALL;
        switch (p_ch) {
        case '\\':
            p_ch = pc(++p);
            [[fallthrough]];
        default:
            if (t_ch != p_ch)
                return WM_NOMATCH;
            continue;
        case '?':
            if (m_pathname && t_ch == '/')
                return WM_NOMATCH;
            continue;
        case '*': {
            bool crosses_slash;
            if (pc(++p) == '*') {
                const bool at_segment_start = p < start + 2 || pc(p - 2) == '/';
                while (pc(++p) == '*') {
                }
                if (at_segment_start &&
                    (pc(p) == 0 || pc(p) == '/' || (pc(p) == '\\' && pc(p + 1) == '/'))) {
                    if (pc(p) == '/' && remembered(p + 1, t) == WM_MATCH)
                        return WM_MATCH;
                    crosses_slash = true;
                } else {
                    crosses_slash = !m_pathname;
                }
            } else {
                crosses_slash = !m_pathname;
            }
            if (pc(p) == 0) {
                // A trailing "**" matches everything; a trailing "*" only up to the next "/".
                if (!crosses_slash && next_slash(t) < m_t.size())
                    return WM_NOMATCH;
                return WM_MATCH;
            }
            if (!crosses_slash && pc(p) == '/') {
                // One "*" before a "/" matches the rest of this folder name.
                const std::size_t slash = next_slash(t);
                if (slash >= m_t.size())
                    return WM_NOMATCH;
                t = slash;
                break;
            }
            while (true) {
                if (t_ch == 0)
                    break;
                if (!is_glob_special(static_cast<char>(pc(p)))) {
                    const unsigned char target = pc(p);
                    while ((t_ch = tc(t)) != 0 && (crosses_slash || t_ch != '/')) {
                        if (t_ch == target)
                            break;
                        ++t;
                    }
                    if (t_ch != target)
                        return WM_NOMATCH;
                }
                const int r = remembered(p, t);
                if (r != WM_NOMATCH) {
                    if (!crosses_slash || r != WM_ABORT_TO_STARSTAR)
                        return r;
                } else if (!crosses_slash && t_ch == '/') {
                    return WM_ABORT_TO_STARSTAR;
                }
                t_ch = tc(++t);
            }
            return WM_ABORT_ALL;
        }
        case '[': {
            int error = 0;
            const bool matched = bracket(p, t_ch, error);
            if (error != 0)
                return error;
            if (!matched || (m_pathname && t_ch == '/'))
                return WM_NOMATCH;
            continue;
        }
        }
    }
    return t < m_t.size() ? WM_NOMATCH : WM_MATCH;
}

// Drops trailing spaces that are not escaped by a backslash.
std::string_view without_trailing_spaces(std::string_view line) {
    std::size_t first_trailing_space = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            if (first_trailing_space == std::string_view::npos)
                first_trailing_space = i;
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i >= line.size())
                return line;
        }
        first_trailing_space = std::string_view::npos;
    }
    return first_trailing_space == std::string_view::npos ? line
                                                          : line.substr(0, first_trailing_space);
}

bool has_no_wildcard(std::string_view s) {
    for (char c : s)
        if (is_glob_special(c))
            return false;
    return true;
}

} // namespace

bool wildmatch(std::string_view pattern, std::string_view text, bool pathname) {
    return Matcher(pattern, text, pathname).match(0, 0) == WM_MATCH;
}

IgnoreList IgnoreList::parse(std::string_view content) {
    IgnoreList list;
    if (content.starts_with("\xEF\xBB\xBF"))
        content.remove_prefix(3);
    while (!content.empty()) {
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.back() == '\r')
            line.remove_suffix(1);
        // A NUL ends the pattern, as it does for Git's C strings.
        line = line.substr(0, line.find('\0'));
        line = without_trailing_spaces(line);

        Pattern p;
        if (!line.empty() && line[0] == '!') {
            p.negated = true;
            line.remove_prefix(1);
        }
        const std::size_t raw_len = line.size(); // the prefix may not pass the real end
        if (!line.empty() && line.back() == '/') {
            p.dir_only = true;
            line.remove_suffix(1);
        }
        p.no_slash = line.find('/') == std::string_view::npos;
        std::size_t prefix = 0;
        while (prefix < raw_len && !is_glob_special(prefix < line.size() ? line[prefix] : '/'))
            ++prefix;
        p.prefix = static_cast<std::uint32_t>(std::min(prefix, line.size()));
        p.suffix_only = !line.empty() && line[0] == '*' && has_no_wildcard(line.substr(1));
        p.text = std::string(line);
        list.m_patterns.push_back(std::move(p));
    }
    return list;
}

Verdict IgnoreList::verdict(std::string_view path, bool folder) const {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (auto it = m_patterns.rbegin(); it != m_patterns.rend(); ++it) {
        const Pattern &p = *it;
        if (p.dir_only && !folder)
            continue;
        std::string_view pattern = p.text;
        bool matched;
        if (p.no_slash) {
            if (p.prefix == pattern.size())
                matched = pattern == name;
            else if (p.suffix_only)
                matched = pattern.size() - 1 <= name.size() && name.ends_with(pattern.substr(1));
            else
                matched = wildmatch(pattern, name, false);
        } else {
            std::size_t prefix = p.prefix;
            if (pattern[0] == '/') {
                pattern.remove_prefix(1);
                --prefix;
            }
            std::string_view rest = path;
            matched = true;
            if (prefix > 0) {
                if (prefix > rest.size() || rest.substr(0, prefix) != pattern.substr(0, prefix))
                    matched = false;
                pattern.remove_prefix(std::min(prefix, pattern.size()));
                rest.remove_prefix(std::min(prefix, rest.size()));
            }
            if (matched && !(prefix > 0 && pattern.empty() && rest.empty()))
                matched = wildmatch(pattern, rest, true);
        }
        if (matched)
            return p.negated ? Verdict::included : Verdict::ignored;
    }
    return Verdict::none;
}

} // namespace brindlecote
