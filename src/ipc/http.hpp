// The page's command channel over HTTP-shaped requests: POST /ipc/<command> on the page's own
// origin, the JSON arguments (or raw bytes) as body. Shared by the web view's scheme handler
// and the test host, so both speak exactly the same channel.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/call.hpp"

namespace brindlecote {

inline constexpr std::string_view ipc_prefix = "/ipc/";

// Answer statuses: resolve is 200, reject is 400; both carry JSON.
inline constexpr int status_resolved = 200;
inline constexpr int status_rejected = 400;

struct HttpRequest {
    std::string method;
    std::string path;                                        // path only, no query
    std::map<std::string, std::string, std::less<>> headers; // names in lower case
    std::string body;
};

// The largest request body the channel reads: a file to save for `file_save` (the raw bytes of
// a long export's video at the web engine's own bit rate fit), the JSON arguments for any other
// command (a presentation file published to the company, escaped inside its arguments, fits).
inline constexpr std::size_t max_file_body_bytes = std::size_t{2} << 30;
inline constexpr std::size_t max_arguments_body_bytes = std::size_t{32} << 20;

// The largest body the channel takes for a command request to `path` (on the channel).
[[nodiscard]] std::size_t max_body_bytes(std::string_view path);

// True when `path` is on the command channel.
[[nodiscard]] bool is_ipc_path(std::string_view path);

// Builds the command request: the name is the percent-decoded rest of the path; a body sent as
// application/octet-stream stays raw bytes, any other body is JSON (empty body = {}). Fails
// with the rejection text as the code for a method other than POST or a body that is not JSON.
[[nodiscard]] Result<Request> request_from_http(HttpRequest http);

} // namespace brindlecote
