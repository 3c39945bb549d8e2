/*
 * Screens JSON text for nesting depth and NUL bytes before handing it to the parser, and turns
 * parser exceptions into error results.
 */
#include "util/json_read.hpp"

namespace brindlecote {

// Brackets inside strings do not count. The scan stops once the limit is passed, so "[[[[" with
// limit 2 returns 3, not 4. Mismatched brackets are left to the parser.
std::size_t json_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Result<void> check_json_text(std::string_view text, std::size_t limit) {
    if (json_depth(text, limit) > limit)
        return fail("too-deep", "JSON nested deeper than the limit");
    if (text.find('\0') != std::string_view::npos)
        return fail("invalid", "a NUL byte in the JSON text");
    return {};
}

Result<nlohmann::json> parse_json(std::string_view text, std::size_t limit) {
    if (auto checked = check_json_text(text, limit); !checked)
        return std::unexpected(checked.error());
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception &e) {
        return fail("invalid", e.what());
    }
}

} // namespace brindlecote
