// Writing JSON text directly, for answers too large to build as a JSON tree first (a folder's
// tree of 60,000 entries, a thousand file texts). Escaping is standard JSON: quote, backslash
// and control characters; everything else, non-ASCII included, is copied as it stands.
#pragma once

#include <string>
#include <string_view>

namespace brindlecote {

// Appends `texto` (valid UTF-8) to `saida` as a JSON string, quotes included.
void append_json_string(std::string &saida, std::string_view texto);

} // namespace brindlecote
