// A deliberately plain HTTP/1.1 client over blocking sockets, for driving the company server
// the way misbehaving clients do: partial headers, stalled bodies, raw chunking.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brindlecote::test {

struct HttpResponse {
    int status = 0;                             // 0: no answer (connection closed or reset first)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// Connects to 127.0.0.1:port, from the loopback address `source` (host order) when it is not
// 0; -1 on failure.
int connect_local(std::uint16_t port, std::uint32_t source = 0);
// Sends all bytes; false when the peer is gone.
bool send_all(int fd, std::string_view bytes);
// How long a read waits for an answer that should come: a bound for a server that never
// answers, far past what a loaded machine takes (the sanitizer build can spend tens of seconds
// on a publication of the largest size). A passing test never sits it out.
inline constexpr int answer_wait_ms = 120'000;
// Reads one response from `fd` (headers, then Content-Length bytes or up to EOF).
// `wait_ms` bounds the wait for each read; a time-out gives status 0.
// Bytes that arrived after the response are dropped.
HttpResponse read_response(int fd, int wait_ms = answer_wait_ms);
// The same for answers that arrive back to back on one connection (pipelined requests): bytes
// past the response are kept in `leftover` and read first by the next call.
HttpResponse read_response(int fd, std::string &leftover, int wait_ms = answer_wait_ms);
// The answer to a HEAD request: its header only, whatever length it declares; every byte
// after the header is kept in `leftover` for the next answer.
HttpResponse read_head_response(int fd, std::string &leftover, int wait_ms = answer_wait_ms);
// True when the peer closed the connection (EOF or reset) within `wait_ms`.
bool closed_by_peer(int fd, int wait_ms);

// One request on a fresh connection with "Connection: close", from the loopback address
// `source` when it is not 0.
HttpResponse send_request(std::uint16_t port, std::string_view method, std::string_view path,
                          std::optional<std::string_view> body = std::nullopt,
                          std::optional<std::string_view> token = std::nullopt,
                          std::string_view extra_headers = {}, std::uint32_t source = 0);

} // namespace brindlecote::test
