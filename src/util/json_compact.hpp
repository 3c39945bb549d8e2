// Compact JSON text of a parsed value, written straight into one string: the same text as
// nlohmann's dump(), without its byte-by-byte escaping and repeated growth of the output, and
// without recursion (a deep value costs memory, not call stack). For files of megabytes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace brindlecote {

// Appends `value` to `out` as compact JSON (object keys in the value's order, which for
// nlohmann objects is ascending byte order). Texts must be valid UTF-8, as parsed ones are.
void append_compact_json(std::string &out, const nlohmann::json &value);

// The compact text, with room for `reserve` bytes made before writing (a size estimate, such
// as that of the text the value was parsed from).
[[nodiscard]] std::string compact_json(const nlohmann::json &value, std::size_t reserve = 0);

} // namespace brindlecote
