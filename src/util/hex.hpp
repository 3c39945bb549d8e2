// Hexadecimal digits: one digit's value for the percent-decoders of addresses and command
// names, and the lower-case hex text of bytes for identifiers and digests.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace brindlecote {

// 0-15 for 0-9, a-f, A-F; -1 for anything else.
[[nodiscard]] constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two lower-case hex digits per byte, in order.
[[nodiscard]] inline std::string to_hex(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

[[nodiscard]] inline std::string to_hex(std::string_view bytes) {
    return to_hex(std::span(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
}

} // namespace brindlecote
