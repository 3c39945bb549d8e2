// The shapes of the texts the GitHub commands take: a run of ASCII letters, digits, "-" and "_"
// of a bounded length. A token is 20 to 255 such characters, a device code 8 to 128.
#pragma once

#include <cstddef>
#include <string_view>

namespace brindlecote {

[[nodiscard]] constexpr bool word_chars(std::string_view text, std::size_t min, std::size_t max) {
    if (text.size() < min || text.size() > max)
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

[[nodiscard]] constexpr bool token_form(std::string_view text) {
    return word_chars(text, 20, 255);
}

} // namespace brindlecote
