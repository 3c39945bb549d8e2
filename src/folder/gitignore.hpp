// Our gitignore matcher: the pattern syntax and matching rules of Git's ignore files (wildmatch
// with Git's "**" rules, negation, anchoring, directory-only patterns, escapes, character
// classes), applied to paths relative to the folder that holds the file. Case-sensitive.
// A pattern is compiled once and matched in time proportional to its length times the text's,
// whatever its stars; a caller that reads and matches many can give the work a total budget.
// Pure; any thread.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecote {

enum class Verdict : std::uint8_t { none, ignored, included };

// A total of matching work, counted in steps: one per pattern tried and one per state of a
// pattern carried over one character of a text. Shared by threads, each drawing on it through
// its own MatchSteps.
class MatchBudget {
  public:
    explicit MatchBudget(std::uint64_t steps) : m_left(steps) {}
    // Takes up to `want` steps; answers how many it gave (fewer only once it is spent).
    [[nodiscard]] std::uint64_t draw(std::uint64_t want);
    [[nodiscard]] bool spent() const { return m_spent.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> m_left;
    std::atomic<bool> m_spent{false};
};

// One thread's count against a MatchBudget (none: no limit), drawn in batches.
class MatchSteps {
  public:
    explicit MatchSteps(MatchBudget *budget = nullptr) : m_budget(budget) {}
    // Counts `n` steps; false once the budget cannot give them, and from then on.
    [[nodiscard]] bool take(std::uint64_t n) {
        if (n <= m_local) {
            m_local -= n;
            return true;
        }
        return refill(n);
    }
    [[nodiscard]] bool spent() const { return m_spent; }

  private:
    bool refill(std::uint64_t n);
    MatchBudget *m_budget;
    std::uint64_t m_local = 0;
    bool m_spent = false;
};

// One pattern in Git's wildmatch syntax, compiled. With `pathname` set, "*", "?" and classes
// never match "/" and "**" between slashes spans folders; without it, "*" matches "/" too.
class Glob {
  public:
    Glob() = default;
    // With `steps`, counts the work of compiling there (a character class costs its length for
    // every byte value); once they run out the pattern matches nothing and steps->spent() says
    // so.
    Glob(std::string_view pattern, bool pathname, MatchSteps *steps = nullptr);
    // Whether the pattern matches all of `text`. With `steps`, counts its work there and
    // answers false once they run out (the caller tells that apart by steps->spent()).
    [[nodiscard]] bool matches(std::string_view text, MatchSteps *steps = nullptr) const;

  private:
    enum class Kind : std::uint8_t { literal, any, set, star };
    struct Token {
        Kind kind = Kind::literal;
        unsigned char ch = 0;        // literal: the byte
        bool crosses_slash = false;  // star: may match "/"
        bool may_skip_slash = false; // star: "**/", which also matches nothing with its "/"
        std::uint32_t set = 0;       // set: index into m_sets
    };
    std::vector<Token> m_tokens;
    std::vector<std::bitset<256>> m_sets;
    bool m_pathname = false;
    bool m_never = false; // a malformed class or a trailing backslash: Git matches nothing
};

// Git's wildmatch: `pattern` against `text`, as Glob(pattern, pathname).matches(text).
[[nodiscard]] bool wildmatch(std::string_view pattern, std::string_view text, bool pathname);

// The patterns of one ignore file.
class IgnoreList {
  public:
    // Reads a file's text: one pattern a line (LF or CRLF), a UTF-8 byte-order mark skipped,
    // blank lines and lines starting with "#" skipped, unescaped trailing spaces dropped. With
    // `steps`, counts the work of reading and compiling there (one step a byte, and each
    // pattern's compiling); once they run out the list keeps the patterns read before and
    // steps->spent() says so.
    [[nodiscard]] static IgnoreList parse(std::string_view content, MatchSteps *steps = nullptr);

    // The verdict of the last pattern that matches `path` (relative to the file's folder,
    // "/"-separated, no leading or trailing "/"); `folder` says whether it names a folder.
    // With `steps`, counts the work there; once they run out the answer is none and
    // steps->spent() says so.
    [[nodiscard]] Verdict verdict(std::string_view path, bool folder,
                                  MatchSteps *steps = nullptr) const;
    [[nodiscard]] bool empty() const { return m_patterns.empty(); }

  private:
    struct Pattern {
        std::string text;         // without "!" and the trailing "/"
        std::uint32_t prefix = 0; // length of the leading part without wildcards
        bool negated = false;
        bool dir_only = false;    // ended in "/"
        bool no_slash = false;    // no "/" inside: matches the name at any depth
        bool suffix_only = false; // "*literal": a suffix test
        Glob glob;                // the name pattern, or for one with a "/" the part after `prefix`
    };
    std::vector<Pattern> m_patterns;
};

} // namespace brindlecote
