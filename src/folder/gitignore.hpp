// Our gitignore matcher: the pattern syntax and matching rules of Git's ignore files (wildmatch
// with Git's "**" rules, negation, anchoring, directory-only patterns, escapes, character
// classes), applied to paths relative to the folder that holds the file. Case-sensitive.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecote {

enum class Verdict : std::uint8_t { none, ignored, included };

// Git's wildmatch: `pattern` against `text`. With `pathname` set, "*", "?" and classes never
// match "/" and "**" between slashes spans folders; without it, "*" matches "/" too.
[[nodiscard]] bool wildmatch(std::string_view pattern, std::string_view text, bool pathname);

// The patterns of one ignore file.
class IgnoreList {
  public:
    // Reads a file's text: one pattern a line (LF or CRLF), a UTF-8 byte-order mark skipped,
    // blank lines and lines starting with "#" skipped, unescaped trailing spaces dropped.
    [[nodiscard]] static IgnoreList parse(std::string_view content);

    // The verdict of the last pattern that matches `path` (relative to the file's folder,
    // "/"-separated, no leading or trailing "/"); `folder` says whether it names a folder.
    [[nodiscard]] Verdict verdict(std::string_view path, bool folder) const;
    [[nodiscard]] bool empty() const { return m_patterns.empty(); }

  private:
    struct Pattern {
        std::string text;         // without "!" and the trailing "/"
        std::uint32_t prefix = 0; // length of the leading part without wildcards
        bool negated = false;
        bool dir_only = false;    // ended in "/"
        bool no_slash = false;    // no "/" inside: matches the name at any depth
        bool suffix_only = false; // "*literal": a suffix test
    };
    std::vector<Pattern> m_patterns;
};

} // namespace brindlecote
