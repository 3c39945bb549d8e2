/*
 * Copies text into a JSON string run by run: a table finds the bytes that need an escape, and the
 * stretch before each one is appended in one piece. The lossy form repairs ill-formed UTF-8 first,
 * then takes the same path.
 */
#include "util/json_string.hpp"

#include <array>

#include "util/utf8.hpp"

namespace brindlecote {

namespace {

constexpr std::array<bool, 256> special = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

} // namespace

void append_json_string(std::string &out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t start_at = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, because a byte of 0x80 or more could be a negative index as plain char.
        const auto c = static_cast<unsigned char>(text[i]);
        if (!special[c])
            continue;
        out.append(text.data() + start_at, i - start_at);
        start_at = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(u, sizeof u);
        }
        }
    }
    // What follows the last escape, or the whole text when there was none.
    out.append(text.data() + start_at, n - start_at);
    out += '"';
}

void append_json_string_lossy(std::string &out, std::string_view bytes) {
    if (utf8_valid(bytes))
        append_json_string(out, bytes);
    else
        append_json_string(out, utf8_lossy(bytes));
}

} // namespace brindlecote
