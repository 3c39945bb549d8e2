// Reading untrusted JSON: a nesting-depth cap so that deep input is a refusal, not a crash, and
// member lookup that never throws on a value of the wrong kind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace brindlecote {

inline constexpr std::size_t max_json_depth = 256;

// Returns the deepest nesting of arrays and objects in `text` (strings skipped), stopping
// early once `limit` is passed. Linear, no recursion.
[[nodiscard]] std::size_t json_depth(std::string_view text, std::size_t limit);

// What every reader here checks before parsing: no nesting deeper than `limit` ("too-deep")
// and no NUL byte ("invalid"). JSON has no place for a raw NUL, and the parser takes one for
// the end of its input, so a value followed by NUL and any bytes would otherwise be accepted.
[[nodiscard]] Result<void> check_json_text(std::string_view text, std::size_t limit);

// Parses `text` as one JSON value. Fails with "too-deep" when arrays/objects nest deeper than
// `limit`, and with "invalid" (detail: the parser's message) for anything that is not JSON,
// a value followed by anything but white space included.
[[nodiscard]] Result<nlohmann::json> parse_json(std::string_view text,
                                                std::size_t limit = max_json_depth);

// The member `key` of `value`, or null when `value` is not an object or has no such member.
template <class Json>
[[nodiscard]] const Json *json_member(const Json &value, std::string_view key) {
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// The member `key` of `value` when it is a string; null otherwise.
template <class Json>
[[nodiscard]] const std::string *json_string_member(const Json &value, std::string_view key) {
    const Json *m = json_member(value, key);
    return m != nullptr && m->is_string() ? &m->template get_ref<const std::string &>() : nullptr;
}

} // namespace brindlecote
