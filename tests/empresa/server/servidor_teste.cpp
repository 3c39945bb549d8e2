/*
 * Runs a company server inside the test process, on its own thread and over a temporary folder.
 * The constructor opens the database twice: `host` stays with the test, which creates members and
 * invitations through it, and the other connection moves into the server. Both see the same file,
 * so what the test commits is visible to the next request. Stopping sends on the channel first and
 * then joins the thread.
 */
#include "servidor_teste.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "empresa/server/servidor.hpp"
#include "empresa/store/banco.hpp"

namespace brindlecote::test {

using namespace empresa;

// Port 0 in the zeroed address lets the system pick a free one. On failure the result is -1 and
// `porta` is left unchanged.
int ouvinte_local(std::uint16_t &porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(fd, SOMAXCONN) != 0)
        return -1;
    // Only after the bind does the socket know its real port, which is read back here in network
    // byte order.
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    porta = ntohs(a.sin_port);
    return fd;
}

nlohmann::json arquivo_de_teste(const std::string &marca) {
    std::ifstream in(std::string(BRINDLECOTE_FIXTURES) + "/apresentacao/minima.json");
    std::stringstream s;
    s << in.rdbuf();
    auto v = nlohmann::json::parse(s.str());
    // Only this text differs between files with different marks.
    v["model"]["summary"]["pt"] = marca;
    return v;
}

// The order matters: `membro` works through `host`, so the connection must be in place before the
// administrator is made.
ServidorDeTeste::ServidorDeTeste() {
    auto c = abrir_banco(pasta.path);
    EXPECT_TRUE(c) << c.error();
    host = std::move(*c);
    admin = membro("Administradora", {Papel::admin});
    auto q = Consulta::preparar(host, "SELECT id FROM empresa");
    empresa = Empresa{primeira_coluna_texto(*q).value(), "Firma de Teste"};

    auto conexao_http = abrir_banco(pasta.path);
    EXPECT_TRUE(conexao_http);
    const int fd = ouvinte_local(porta);
    EXPECT_GE(fd, 0);
    auto [emissor, receptor] = CanalParada::criar();
    auto t = iniciar_servidor(fd, std::move(*conexao_http), empresa, std::move(receptor));
    EXPECT_TRUE(t) << t.error();
    m_thread = std::move(*t);
    m_parada.emplace(std::move(emissor));
}

ServidorDeTeste::~ServidorDeTeste() { parar(); }

// May be called more than once: the sender is dropped after its first use and a joined thread is
// not joined again. A test can stop the server early and the destructor still runs this.
void ServidorDeTeste::parar() {
    if (m_parada) {
        m_parada->enviar();
        m_parada.reset();
    }
    if (m_thread.joinable())
        m_thread.join();
}

// Commits before returning, so the new token already works in a request to the server.
MembroESessao ServidorDeTeste::membro(const std::string &nome, std::vector<Papel> papeis) {
    auto t = Transacao::iniciar(host);
    EXPECT_TRUE(t);
    auto m = criar_membro_e_sessao(host, nome, papeis, 1000);
    EXPECT_TRUE(m);
    EXPECT_TRUE(t->confirmar());
    return *m;
}

std::string ServidorDeTeste::convite(std::vector<Papel> papeis) {
    auto c = criar_convite(host, papeis, *agora_s());
    EXPECT_TRUE(c);
    return c->codigo;
}

} // namespace brindlecote::test
