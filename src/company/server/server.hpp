// The company HTTP server's transport: its thread "empresa-http", a runtime of two worker
// threads and a blocking pool, the accept loop, and the one request handler with the body cap,
// the deadlines and the bearer token. Each request's store work runs on the blocking pool
// under the server lock (see api.hpp), never on the two workers.
#pragma once

#include <thread>

#include "company/server/stop_channel.hpp"
#include "company/store/records.hpp"
#include "company/store/sqlite.hpp"

namespace brindlecote::company {

// Starts serving on `listener`, a bound and listening IPv4 TCP socket (the server owns it from
// here on), with the store connection `conexao` and the company record `company`. Returns the
// running thread, which ends after `stop` fires; the caller joins it. Fails with a text when
// the socket cannot be registered (it is then closed) or the thread cannot start.
[[nodiscard]] Result<std::thread> start_server(int listener, Connection conexao, Empresa company,
                                               StopChannel::Receiver stop);

} // namespace brindlecote::company
