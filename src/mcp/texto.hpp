// Byte-level text checks the MCP side needs on untrusted input.
#pragma once

#include <string_view>

namespace brindlecote::mcp {

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, ≤ U+10FFFF).
[[nodiscard]] bool utf8_valido(std::string_view bytes);

// True when valid UTF-8 `texto` is empty or holds only Unicode white space.
[[nodiscard]] bool so_espacos(std::string_view texto);

} // namespace brindlecote::mcp
