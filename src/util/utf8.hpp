// UTF-8 text helpers: cutting by Unicode characters, counting them, checking and trimming.
// Inputs are UTF-8; functions that take unchecked bytes say so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlecote {

// Appends to `out` at most `n` Unicode characters (code points, not bytes) of `entry`.
// `entry` must be valid UTF-8; a cut never splits a character.
void primeiros_caracteres(std::string &out, std::string_view entry, std::size_t n);

// Number of Unicode characters of valid UTF-8 text.
[[nodiscard]] std::size_t count_chars(std::string_view text);

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
[[nodiscard]] bool utf8_valid(std::string_view bytes);

// `text` without the Unicode white space (the White_Space property) at both ends.
[[nodiscard]] std::string_view trim_spaces(std::string_view text);

// `bytes` with every ill-formed sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart (the rule of the Unicode standard and of the WHATWG decoder).
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// The longest prefix of valid UTF-8 `text` that is at most `limit` bytes long and ends on a
// character boundary.
[[nodiscard]] std::string_view utf8_prefix(std::string_view text, std::size_t limit);

} // namespace brindlecote
