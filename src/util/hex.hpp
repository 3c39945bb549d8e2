// One hexadecimal digit's value, for the percent-decoders of addresses and command names.
#pragma once

namespace brindlecote {

// 0-15 for 0-9, a-f, A-F; -1 for anything else.
[[nodiscard]] constexpr int valor_hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace brindlecote
