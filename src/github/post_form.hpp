// The one HTTP call of the device flow: a form POST whose JSON answer is handed back as it
// stands. libcurl, blocking: run it on the blocking pool. Only http and https, no redirects,
// a connect time-out and a total time-out; nothing of the request or answer is logged.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlecote {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// `fields` as an application/x-www-form-urlencoded body, in their order.
[[nodiscard]] std::string form_body(const FormFields &fields);

// POSTs `fields` to `url` with Accept "application/json" and User-Agent "brindlecote-desktop" and
// returns the answer's JSON body whatever the status. Never fails: a bad address, no connection,
// a time-out, a redirect, a body that is too large or not JSON all give {"error":"unavailable"}.
[[nodiscard]] nlohmann::json post_form(const std::string &url, const FormFields &fields);

} // namespace brindlecote
