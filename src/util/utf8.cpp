/*
 * Counts, validates, trims, repairs and cuts UTF-8 held in byte strings. Counting and cutting only
 * tell continuation bytes from the rest, trimming decodes whole characters, and validation and
 * repair each apply the full rules for well-formed sequences. Trimming and cutting return views
 * into the caller's text, which must outlive them.
 */
#include "util/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace brindlecote {

namespace {

// True for bytes of the form 10xxxxxx, which never start a character.
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes the character at `i` of valid UTF-8 and moves `i` past it.
char32_t decode(std::string_view t, std::size_t &i) {
    // The lead byte gives the length and the top bits, and each further byte adds six: E2 82 AC
    // gives 2, then 0x82, then U+20AC.
    const auto c = static_cast<unsigned char>(t[i]);
    std::size_t byte_count = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = byte_count == 1   ? c
                  : byte_count == 2 ? (c & 0x1F)
                  : byte_count == 3 ? (c & 0x0F)
                                    : (c & 0x07);
    for (std::size_t k = 1; k < byte_count && i + k < t.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    i += byte_count;
    return cp;
}

// The Unicode White_Space characters; the zero width space U+200B is not one of them.
bool space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length of the well-formed sequence starting at `i`, or 0 with `part` set to the length of
// the maximal ill-formed subpart to replace.
std::size_t sequence(const unsigned char *s, std::size_t n, std::size_t i, std::size_t &part) {
    const unsigned char c = s[i];
    part = 1;
    if (c < 0x80)
        return 1;
    std::size_t length;
    // Only the second byte has narrower bounds after some leads: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 values above U+10FFFF.
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            min2 = 0xA0;
        else if (c == 0xED)
            max2 = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            min2 = 0x90;
        else if (c == 0xF4)
            max2 = 0x8F;
    } else {
        // A stray continuation byte, or a byte that can start no sequence (C0, C1, F5 and up), is
        // replaced alone.
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= n)
            return 0;
        const unsigned char d = s[i + k];
        const unsigned char lo = k == 1 ? min2 : 0x80;
        const unsigned char hi = k == 1 ? max2 : 0xBF;
        if (d < lo || d > hi)
            return 0;
        // The bytes accepted so far form one subpart: E2 82 41 fails at 41 with `part` 2, so one
        // replacement covers E2 82 and the 41 is read again as a character.
        part = k + 1;
    }
    return length;
}

} // namespace

// Appends at most the first `n` characters of `entry`, taking each lead byte together with its
// continuation bytes so that none is split. A shorter entry is appended whole.
void primeiros_caracteres(std::string &out, std::string_view entry, std::size_t n) {
    std::size_t end = 0;
    for (std::size_t counted = 0; end < entry.size() && counted < n; ++counted) {
        ++end;
        while (end < entry.size() && continuation(static_cast<unsigned char>(entry[end])))
            ++end;
    }
    out.append(entry.substr(0, end));
}

// Counts the bytes that start a character, so valid text gives its number of code points: "é" is
// two bytes and counts as one.
std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if (!continuation(static_cast<unsigned char>(c)))
            ++n;
    return n;
}

bool utf8_valid(std::string_view b) {
    std::size_t i = 0;
    while (i < b.size()) {
        // ASCII runs, eight bytes at a time: file texts are mostly ASCII.
        while (i + 8 <= b.size()) {
            std::uint64_t w;
            std::memcpy(&w, b.data() + i, 8);
            // A set top bit in any of the eight bytes means non-ASCII; the code below then steps
            // byte by byte up to it and past that character, after which this loop tries again.
            if ((w & 0x8080808080808080ULL) != 0)
                break;
            i += 8;
        }
        if (i >= b.size())
            break;
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t byte_count;
        char32_t minimum;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            byte_count = 2, minimum = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            byte_count = 3, minimum = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            byte_count = 4, minimum = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + byte_count > b.size())
            return false;
        for (std::size_t k = 1; k < byte_count; ++k) {
            const auto d = static_cast<unsigned char>(b[i + k]);
            if (!continuation(d))
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The minimum refuses overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three
        // bytes must reach. Surrogates and values past U+10FFFF are refused as well.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += byte_count;
    }
    return true;
}

// Expects valid UTF-8, as decode() does. Text made only of spaces gives an empty view.
std::string_view trim_spaces(std::string_view text) {
    std::size_t start_at = 0;
    while (start_at < text.size()) {
        std::size_t i = start_at;
        if (!space(decode(text, i)))
            break;
        start_at = i;
    }
    std::size_t end = text.size();
    while (end > start_at) {
        // Walks back from the last byte to the lead byte of the final character, never before
        // `start_at`, since decoding only works forwards.
        std::size_t start = end - 1;
        while (start > start_at && continuation(static_cast<unsigned char>(text[start])))
            --start;
        std::size_t i = start;
        if (!space(decode(text, i)))
            break;
        end = start;
    }
    return text.substr(start_at, end - start_at);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a first guess: a replacement takes three bytes and may stand for a single one, so the
    // result can be longer than the input.
    out.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t part;
        const std::size_t len = sequence(s, n, i, part);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            i += part;
            continue;
        }
        out.append(bytes.data() + i, len);
        i += len;
    }
    return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // `text[end]` is the first byte left out; while it is a continuation byte the cut would split
    // a character. For 61 E2 82 AC and limit 3, `end` goes back to 1 and only the 61 is kept.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace brindlecote
