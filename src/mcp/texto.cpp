/*
 * Tells well-formed UTF-8 from other bytes, and text that is blank from text that is not. The
 * blank test decodes with no check of bounds or continuation bytes, so its input must already have
 * passed the UTF-8 check.
 */
#include "mcp/texto.hpp"

#include <cstdint>

namespace brindlecote::mcp {

namespace {

// Decodes one character at `i` of valid UTF-8 and moves `i` past it.
char32_t proximo(std::string_view t, std::size_t &i) {
    const auto b = static_cast<unsigned char>(t[i]);
    // The lead byte gives the number of continuation bytes: C3 A9 has one, and becomes (0x03 << 6)
    // | 0x29 = 0xE9.
    int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    for (; n > 0; --n, ++i)
        c = (c << 6) | (static_cast<unsigned char>(t[i]) & 0x3F);
    return c;
}

// The White_Space property of Unicode.
bool espaco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool utf8_valido(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The bound is tested first, so a sequence cut short by the end of the text is refused
        // without reading past it.
        auto cont = [&](std::size_t k) {
            return k < n && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80;
        };
        // C0 and C1 could only begin overlong forms of ASCII; they drop to the final refusal, as
        // do stray continuation bytes and F5 upwards.
        if (b >= 0xC2 && b <= 0xDF) {
            if (!cont(i + 1))
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!cont(i + 1) || !cont(i + 2))
                return false;
            const auto b1 = static_cast<unsigned char>(t[i + 1]);
            // Three-byte forms start at U+0800, written E0 A0 80; ED A0 80 would be U+D800.
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))
                return false; // overlong or surrogate
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
                return false;
            const auto b1 = static_cast<unsigned char>(t[i + 1]);
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
                return false; // overlong or past U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool so_espacos(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size();) {
        if (!espaco(proximo(texto, i)))
            return false;
    }
    return true;
}

} // namespace brindlecote::mcp
