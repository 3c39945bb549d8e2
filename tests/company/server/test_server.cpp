/*
 * Runs a real company server on a thread of the test process, listening on a loopback port. The
 * constructor first uses the test's own database connection to create an admin member and read the
 * company id, then opens another connection on the same folder and hands it to the server with the
 * listener. Members and invitations are written straight to the store, while requests travel over
 * the socket. Stopping signals the thread before joining it.
 */
#include "test_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "company/server/server.hpp"
#include "company/store/database.hpp"

namespace brindlecote::test {

using namespace company;

int local_listener(std::uint16_t &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(fd, SOMAXCONN) != 0)
        return -1;
    // The bind left the port at zero, so the kernel chose one; reading the address back is how the
    // caller learns it.
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

nlohmann::json test_file(const std::string &mark) {
    std::ifstream in(std::string(BRINDLECOTE_FIXTURES) + "/presentation/minimal.json");
    std::stringstream s;
    s << in.rdbuf();
    auto v = nlohmann::json::parse(s.str());
    v["model"]["summary"]["pt"] = mark;
    return v;
}

TestServer::TestServer(std::optional<ConnectionLimits> limits, ReadDeadlines deadlines) {
    auto c = abrir_banco(folder.path);
    EXPECT_TRUE(c) << c.error().code;
    host = std::move(c.value());
    admin = member("Administradora", {Papel::admin});
    auto q = Statement::prepare(host, "SELECT id FROM empresa");
    company_record = Empresa{primeira_coluna_texto(q.value()).value(), "Firma de Teste"};

    auto http_connection = abrir_banco(folder.path);
    EXPECT_TRUE(http_connection);
    const int fd = local_listener(port);
    EXPECT_GE(fd, 0);
    auto [sender, receiver] = StopChannel::create();
    auto t = start_server(fd, std::move(http_connection.value()), company_record,
                          std::move(receiver), limits, deadlines);
    EXPECT_TRUE(t) << t.error().code;
    m_thread = std::move(t.value());
    // The sender is kept for stop(), which signals through it.
    m_stop.emplace(std::move(sender));
}

TestServer::~TestServer() {
    stop();
}

void TestServer::stop() {
    // Emptying the optional lets the destructor run after a test's own stop() without signalling
    // twice.
    if (m_stop) {
        m_stop->send();
        m_stop.reset();
    }
    // Destroying a thread that is still joinable would terminate the process.
    if (m_thread.joinable())
        m_thread.join();
}

MemberAndSession TestServer::member(const std::string &nome, std::vector<Papel> papeis) {
    auto t = Transaction::begin(host);
    EXPECT_TRUE(t);
    auto m = criar_membro_e_sessao(host, nome, papeis, 1000);
    EXPECT_TRUE(m);
    EXPECT_TRUE(t.value().commit());
    return m.value();
}

std::string TestServer::invitation(std::vector<Papel> papeis) {
    auto c = criar_convite(host, papeis, agora_s().value());
    EXPECT_TRUE(c);
    return c.value().codigo;
}

} // namespace brindlecote::test
