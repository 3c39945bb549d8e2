#include "folder/gitignore.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace brindlecote {

namespace {

bool is_glob_special(char c) {
    return c == '*' || c == '?' || c == '[' || c == '\\';
}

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

// Git's reading of a bracket expression whose "[" is at `p`, for one text byte `t_ch`: reading
// past the end gives NUL, as the NUL-terminated original sees it. Leaves `p` on the closing
// "]"; false with `malformed` set for one Git gives up on.
bool bracket(std::string_view pattern, std::size_t &p, unsigned char t_ch, bool &malformed) {
    auto pc = [&](std::size_t i) -> unsigned char {
        return i < pattern.size() ? static_cast<unsigned char>(pattern[i]) : 0;
    };
    malformed = true;
    unsigned char p_ch = pc(++p);
    if (p_ch == '^')
        p_ch = '!';
    const bool negated = p_ch == '!';
    if (negated)
        p_ch = pc(++p);
    unsigned char previous = 0;
    bool matched = false;
    do {
        if (p_ch == 0)
            return false;
        if (p_ch == '\\') {
            p_ch = pc(++p);
            if (p_ch == 0)
                return false;
            if (t_ch == p_ch)
                matched = true;
        } else if (p_ch == '-' && previous != 0 && pc(p + 1) != 0 && pc(p + 1) != ']') {
            p_ch = pc(++p);
            if (p_ch == '\\') {
                p_ch = pc(++p);
                if (p_ch == 0)
                    return false;
            }
            if (t_ch <= p_ch && t_ch >= previous)
                matched = true;
            p_ch = 0; // the next character cannot start a range from this one
        } else if (p_ch == '[' && pc(p + 1) == ':') {
            const std::size_t s = p + 2;
            p = s;
            while (pc(p) != 0 && pc(p) != ']')
                ++p;
            if (pc(p) == 0)
                return false;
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
            if (named_class(pattern.substr(s, static_cast<std::size_t>(i)), t_ch, valid))
                matched = true;
            if (!valid)
                return false;
            p_ch = 0;
        } else if (t_ch == p_ch) {
            matched = true;
        }
        previous = p_ch;
        p_ch = pc(++p);
    } while (p_ch != ']');
    malformed = false;
    return matched != negated;
}

// Scratch space of one thread's matches: the states before and after a character, a mark per
// state saying which list holds it, and the stack that follows a state's empty moves.
struct MatchScratch {
    std::vector<std::uint32_t> current, next, pending;
    std::vector<std::uint32_t> mark;
    std::uint32_t generation = 0;
};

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

std::uint64_t MatchBudget::draw(std::uint64_t want) {
    std::uint64_t left = m_left.load(std::memory_order_relaxed);
    while (true) {
        const std::uint64_t given = std::min(left, want);
        if (m_left.compare_exchange_weak(left, left - given, std::memory_order_relaxed)) {
            if (given < want)
                m_spent.store(true, std::memory_order_relaxed);
            return given;
        }
    }
}

bool MatchSteps::refill(std::uint64_t n) {
    if (m_budget == nullptr)
        return true;
    if (m_spent)
        return false;
    // Batches keep threads off the shared count; what is left of one goes back unused only
    // when the walk ends.
    constexpr std::uint64_t batch = 1 << 16;
    m_local += m_budget->draw(std::max(n - m_local, batch));
    if (n > m_local) {
        m_spent = true;
        m_local = 0;
        return false;
    }
    m_local -= n;
    return true;
}

// The tokens follow Git's matcher step by step: a run of two or more stars spans folders when
// it fills a whole path segment ("**" at the start or after "/", then the end or "/"), and
// "**/" may also match nothing; otherwise a star stops at "/" in pathname mode. Matching then
// runs the pattern as a set of positions over the text, one character at a time, which gives
// the answers of Git's backtracking (whose early give-ups only prune splits that cannot
// match) without trying the splits one by one.
Glob::Glob(std::string_view pattern, bool pathname, MatchSteps *steps) : m_pathname(pathname) {
    pattern = pattern.substr(0, pattern.find('\0')); // where Git's C string ends
    for (std::size_t i = 0; i < pattern.size() && !m_never;) {
        const char c = pattern[i];
        Token token;
        if (c == '\\') {
            if (i + 1 == pattern.size()) {
                m_never = true; // compared with the text's end: never equal
                break;
            }
            token.ch = static_cast<unsigned char>(pattern[i + 1]);
            i += 2;
        } else if (c == '?') {
            token.kind = Kind::any;
            ++i;
        } else if (c == '[') {
            std::bitset<256> set;
            std::size_t end = i;
            bool malformed = false;
            set[1] = bracket(pattern, end, 1, malformed);
            // Every byte value reads the whole class again.
            if (!malformed && steps != nullptr && !steps->take(255 * (end - i + 1))) {
                m_never = true;
                break;
            }
            for (unsigned t = 2; t < 256 && !malformed; ++t) {
                end = i;
                set[t] = bracket(pattern, end, static_cast<unsigned char>(t), malformed);
            }
            if (malformed) {
                m_never = true;
                break;
            }
            if (pathname)
                set['/'] = false;
            token.kind = Kind::set;
            token.set = static_cast<std::uint32_t>(m_sets.size());
            m_sets.push_back(set);
            i = end + 1;
        } else if (c == '*') {
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == '*')
                ++j;
            token.kind = Kind::star;
            token.crosses_slash = !pathname;
            const bool at_segment_start = i == 0 || pattern[i - 1] == '/';
            const bool segment_ends =
                j == pattern.size() || pattern[j] == '/' ||
                (pattern[j] == '\\' && j + 1 < pattern.size() && pattern[j + 1] == '/');
            if (j - i >= 2 && at_segment_start && segment_ends) {
                token.crosses_slash = true;
                token.may_skip_slash = j < pattern.size() && pattern[j] == '/';
            }
            i = j;
        } else {
            token.ch = static_cast<unsigned char>(c);
            ++i;
        }
        m_tokens.push_back(token);
    }
}

bool Glob::matches(std::string_view text, MatchSteps *steps) const {
    if (m_never)
        return false;
    thread_local MatchScratch scratch;
    MatchScratch &s = scratch;
    const auto end_state = static_cast<std::uint32_t>(m_tokens.size());
    if (s.mark.size() <= end_state)
        s.mark.resize(end_state + 1, 0);
    auto next_generation = [&] {
        if (++s.generation == 0) {
            std::fill(s.mark.begin(), s.mark.end(), 0);
            s.generation = 1;
        }
    };
    // Puts a state in `list` with every state it reaches without reading: past a star (which
    // may match nothing), and past "**/" when the star is entered afresh (once it has matched
    // something, its "/" must follow).
    auto enter = [&](std::vector<std::uint32_t> &list, std::uint32_t q, bool fresh) {
        for (;;) {
            const bool star = q < end_state && m_tokens[q].kind == Kind::star;
            if (star && fresh && m_tokens[q].may_skip_slash)
                s.pending.push_back(q + 2);
            if (s.mark[q] == s.generation)
                return;
            s.mark[q] = s.generation;
            list.push_back(q);
            if (!star)
                return;
            ++q;
            fresh = true;
        }
    };
    auto add = [&](std::vector<std::uint32_t> &list, std::uint32_t q, bool fresh) {
        enter(list, q, fresh);
        while (!s.pending.empty()) {
            const std::uint32_t skipped_to = s.pending.back();
            s.pending.pop_back();
            enter(list, skipped_to, true);
        }
    };
    next_generation();
    s.current.clear();
    add(s.current, 0, true);
    for (const char c : text) {
        if (steps != nullptr && !steps->take(s.current.size()))
            return false;
        const auto ch = static_cast<unsigned char>(c);
        next_generation();
        s.next.clear();
        for (const std::uint32_t q : s.current) {
            if (q == end_state)
                continue;
            const Token &t = m_tokens[q];
            switch (t.kind) {
            case Kind::literal:
                if (ch == t.ch)
                    add(s.next, q + 1, true);
                break;
            case Kind::any:
                if (!m_pathname || ch != '/')
                    add(s.next, q + 1, true);
                break;
            case Kind::set:
                if (m_sets[t.set][ch])
                    add(s.next, q + 1, true);
                break;
            case Kind::star:
                if (t.crosses_slash || ch != '/')
                    add(s.next, q, false);
                break;
            }
        }
        s.current.swap(s.next);
        if (s.current.empty())
            return false;
    }
    return s.mark[end_state] == s.generation;
}

bool wildmatch(std::string_view pattern, std::string_view text, bool pathname) {
    return Glob(pattern, pathname).matches(text);
}

IgnoreList IgnoreList::parse(std::string_view content, MatchSteps *steps) {
    IgnoreList list;
    if (content.starts_with("\xEF\xBB\xBF"))
        content.remove_prefix(3);
    while (!content.empty()) {
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (steps != nullptr && !steps->take(line.size() + 1))
            return list;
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
        if (p.no_slash) {
            if (p.prefix != line.size() && !p.suffix_only)
                p.glob = Glob(line, false, steps);
        } else {
            std::string_view rest = line;
            std::size_t literal = p.prefix;
            if (rest[0] == '/') {
                rest.remove_prefix(1);
                --literal;
            }
            p.glob = Glob(rest.substr(std::min(literal, rest.size())), true, steps);
        }
        if (steps != nullptr && steps->spent())
            return list;
        list.m_patterns.push_back(std::move(p));
    }
    return list;
}

Verdict IgnoreList::verdict(std::string_view path, bool folder, MatchSteps *steps) const {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (auto it = m_patterns.rbegin(); it != m_patterns.rend(); ++it) {
        const Pattern &p = *it;
        if (p.dir_only && !folder)
            continue;
        if (steps != nullptr && !steps->take(1))
            return Verdict::none;
        std::string_view pattern = p.text;
        bool matched;
        if (p.no_slash) {
            if (p.prefix == pattern.size())
                matched = pattern == name;
            else if (p.suffix_only)
                matched = pattern.size() - 1 <= name.size() && name.ends_with(pattern.substr(1));
            else
                matched = p.glob.matches(name, steps);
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
                matched = p.glob.matches(rest, steps);
        }
        if (steps != nullptr && steps->spent())
            return Verdict::none;
        if (matched)
            return p.negated ? Verdict::included : Verdict::ignored;
    }
    return Verdict::none;
}

} // namespace brindlecote
