// The bridge script the shell injects into the page at document start. Its presence is what the
// page's `isDesktop` looks for; it names the command channel's path. Callable from any thread.
#pragma once

#include <string_view>

namespace brindlecote {

// The script's source text, to be injected before any script of the page runs.
[[nodiscard]] std::string_view bridge_script();

// The script's CSP source, "'sha256-<base64 of the SHA-256 of the text>'".
[[nodiscard]] std::string_view bridge_hash();

} // namespace brindlecote
