// A company server in a process of its own, for the crash test: serves the company folder
// given as the only argument on a free port of 127.0.0.1, writes the port to the file "porta"
// in that folder, and runs until it is killed.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "empresa/server/servidor.hpp"
#include "empresa/store/banco.hpp"
#include "servidor_teste.hpp"
#include "util/atomic_write.hpp"

using namespace brindlecote;
using namespace brindlecote::empresa;

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path pasta = argv[1];
    auto c = abrir_banco(pasta);
    if (!c) {
        std::fprintf(stderr, "%s\n", c.error().c_str());
        return 1;
    }
    // Closed before the connection goes to the server: a statement left stepped would keep its
    // read open, and the server's requests would skip starting their own, unlike a real server.
    std::optional<std::string> id;
    {
        auto q = Consulta::preparar(*c, "SELECT id FROM empresa");
        if (auto v = primeira_coluna_texto(*q))
            id = std::move(*v);
    }
    std::uint16_t porta = 0;
    const int fd = test::ouvinte_local(porta);
    if (!id || fd < 0)
        return 1;
    auto [emissor, receptor] = CanalParada::criar();
    auto t = iniciar_servidor(fd, std::move(*c), Empresa{*id, "Firma"}, std::move(receptor));
    if (!t)
        return 1;
    if (!write_atomic(pasta / "porta", std::to_string(porta)))
        return 1;
    for (;;)
        ::pause();
}
