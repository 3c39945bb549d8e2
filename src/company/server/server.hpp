// The company HTTP server's transport: its thread "empresa-http", a runtime of two worker
// threads and a blocking pool, the accept loop, and the one request handler with the body cap,
// the deadlines and the bearer token. Each request's store work runs on the blocking pool
// under the server lock (see api.hpp), never on the two workers.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>

#include "company/server/stop_channel.hpp"
#include "company/store/records.hpp"
#include "company/store/sqlite.hpp"

namespace brindlecote::company {

// How many connections the server holds at once, in all and from one address. A connection
// over either cap takes the place of the oldest idle one (waiting for a request) that the cap
// counts; when every one of those is busy, the new connection is closed at once.
// Of the total, `reserved` places are kept for members: requests without a session (joins,
// anything without a token) are busy in at most total - reserved places at once, and a request
// over that share goes on only once its token's session and the route's role are checked;
// otherwise it is closed at once (refused with the check's code when the check fails).
struct ConnectionLimits {
    std::size_t total = 0;
    std::size_t per_address = 0;
    std::size_t reserved = 0;
};

// How long a request may take to arrive: a client whose header has not come whole within
// `header` is cut; a body not read whole within `body` of its header is answered 408
// {"erro":"tempo"}. A kept connection's wait for its next request counts as a header's.
struct ReadDeadlines {
    std::chrono::milliseconds header{10'000};
    std::chrono::milliseconds body{10'000};
};

// The caps for `total` connections in all: that total, and from one address a handful, never
// more than an eighth of the total, so that a few hosts holding all theirs busy still leave
// room for every other; a quarter of the total reserved for members, so that busy joins from
// many hosts still leave room for them. Pure.
[[nodiscard]] ConnectionLimits connection_limits(std::size_t total);

// Raises this process's soft descriptor limit to its hard limit (once; later calls only read
// it), then gives the caps that fit in it with room to spare for the store and the rest of
// the program. Any thread.
[[nodiscard]] ConnectionLimits default_connection_limits();

// Starts serving on `listener`, a bound and listening IPv4 TCP socket (the server owns it from
// here on), with the store connection `conexao` and the company record `company`. Returns the
// running thread, which ends after `stop` fires; the caller joins it. Fails with a text when
// the socket cannot be registered (it is then closed) or the thread cannot start.
// `limits` defaults to default_connection_limits().
[[nodiscard]] Result<std::thread> start_server(int listener, Connection conexao, Empresa company,
                                               StopChannel::Receiver stop,
                                               std::optional<ConnectionLimits> limits = {},
                                               ReadDeadlines deadlines = {});

} // namespace brindlecote::company
