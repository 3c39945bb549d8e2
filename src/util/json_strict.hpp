// Strict JSON reading for records whose readers must refuse a key given twice: the ordinary
// parser keeps one of the two values silently, so repetition is detected while parsing.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"
#include "util/result.hpp"

namespace brindlecote {

// Parses `text` as one JSON value like `ler_json`, and also fails with "duplicate-key" when
// any object, at any depth, names a key twice. Builds the value without recursion.
[[nodiscard]] Result<nlohmann::json> parse_json_unique_keys(std::string_view text,
                                                            std::size_t limit = max_json_depth);

} // namespace brindlecote
