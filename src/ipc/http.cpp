/*
 * Turns a POST on the command channel into a request for the dispatcher. The size limit and the
 * request builder percent-decode the command name the same way, so they agree on which command is
 * meant. The content type then decides whether the body stays raw bytes or is parsed as JSON.
 */
#include "ipc/http.hpp"

#include <algorithm>

#include "util/hex.hpp"
#include "util/json_read.hpp"

namespace brindlecote {

namespace {

std::string decode_percent(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs two hex digits; anything else passes through unchanged: "%5F" gives "_",
        // while "%5" and "%zz" stay as written.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int a = hex_value(s[i + 1]);
            const int b = hex_value(s[i + 2]);
            if (a >= 0 && b >= 0) {
                out.push_back(static_cast<char>(a * 16 + b));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

} // namespace

std::size_t max_body_bytes(std::string_view path) {
    const std::string command =
        decode_percent(path.substr(std::min(path.size(), ipc_prefix.size())));
    return command == "file_save" ? max_file_body_bytes : max_arguments_body_bytes;
}

bool is_ipc_path(std::string_view path) {
    return path.starts_with(ipc_prefix);
}

Result<Request> request_from_http(HttpRequest http) {
    if (http.method != "POST")
        return fail("commands are sent with POST");
    Request request;
    // The path must already be on the channel: substr throws if it is shorter than the prefix.
    request.command = decode_percent(std::string_view(http.path).substr(ipc_prefix.size()));
    const auto kind = http.headers.find("content-type");
    const bool raw_body =
        kind != http.headers.end() && kind->second.starts_with("application/octet-stream");
    // Tested before emptiness, so an empty octet-stream body stays empty bytes instead of becoming
    // {}.
    if (raw_body) {
        request.payload = Bytes{std::move(http.body)};
    } else if (http.body.empty()) {
        request.payload = json::object();
    } else {
        auto parsed = parse_json(http.body);
        if (!parsed)
            return fail("the IPC call's body is not valid JSON", parsed.error().detail);
        request.payload = std::move(*parsed);
    }
    request.headers = std::move(http.headers);
    return request;
}

} // namespace brindlecote
