// Parsing of untrusted JSON: a nesting-depth cap so that deep input is a refusal, not a crash.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/resultado.hpp"

namespace brindlecote {

inline constexpr std::size_t profundidade_maxima_json = 256;

// Returns the deepest nesting of arrays and objects in `texto` (strings skipped), stopping
// early once `limite` is passed. Linear, no recursion.
[[nodiscard]] std::size_t profundidade_json(std::string_view texto, std::size_t limite);

// Parses `texto` as one JSON value. Fails with "too-deep" when arrays/objects nest deeper than
// `limite`, and with "invalid" (detail: the parser's message) for anything that is not JSON.
[[nodiscard]] Resultado<nlohmann::json> ler_json(std::string_view texto,
                                                 std::size_t limite = profundidade_maxima_json);

} // namespace brindlecote
