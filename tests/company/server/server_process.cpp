// A company server in a process of its own, for the crash test: serves the company folder
// given as the only argument on a free port of 127.0.0.1, writes the port to the file "port"
// in that folder, and runs until it is killed.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "company/server/server.hpp"
#include "company/store/database.hpp"
#include "test_server.hpp"
#include "util/atomic_write.hpp"

using namespace brindlecote;
using namespace brindlecote::company;

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    auto c = abrir_banco(folder);
    if (!c) {
        std::fprintf(stderr, "%s\n", c.error().code.c_str());
        return 1;
    }
    // Closed before the connection goes to the server: a statement left stepped would keep its
    // read open, and the server's requests would skip starting their own, unlike a real server.
    std::optional<std::string> id;
    {
        auto q = Statement::prepare(*c, "SELECT id FROM empresa");
        if (!q) {
            std::fprintf(stderr, "%s\n", q.error().code.c_str());
            return 1;
        }
        if (auto v = primeira_coluna_texto(*q))
            id = std::move(*v);
    }
    std::uint16_t port = 0;
    const int fd = test::local_listener(port);
    if (!id || fd < 0)
        return 1;
    auto [sender, receiver] = StopChannel::create();
    auto t = start_server(fd, std::move(*c), Empresa{*id, "Firma"}, std::move(receiver));
    if (!t)
        return 1;
    if (!write_atomic(folder / "port", std::to_string(port)))
        return 1;
    for (;;)
        ::pause();
}
