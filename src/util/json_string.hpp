// Writing JSON text directly, for answers too large to build as a JSON tree first (a folder's
// tree of 60,000 entries, a thousand file texts). Escaping is standard JSON: quote, backslash
// and control characters; everything else, non-ASCII included, is copied as it stands.
#pragma once

#include <string>
#include <string_view>

namespace brindlecote {

// Appends `text` (valid UTF-8) to `out` as a JSON string, quotes included.
void append_json_string(std::string &out, std::string_view text);

// Appends `bytes` (not necessarily UTF-8) to `out` as a JSON string, each ill-formed sequence
// written as U+FFFD.
void append_json_string_lossy(std::string &out, std::string_view bytes);

} // namespace brindlecote
