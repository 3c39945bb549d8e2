#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/temp_dir.hpp"
#include "platform/linux/single_instance.hpp"

namespace brindlecote {
namespace {

using test::TempDir;

// What the running copy received, for the test thread to wait on.
struct Recebidas {
    void anotar(SegundaInstancia s) {
        std::lock_guard l(mutex);
        lista.push_back(std::move(s));
        cv.notify_all();
    }
    bool esperar(std::size_t n) {
        std::unique_lock l(mutex);
        return cv.wait_for(l, std::chrono::seconds(5), [&] { return lista.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SegundaInstancia> lista;
};

sockaddr_un endereco_socket(const std::filesystem::path &caminho) {
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, caminho.c_str(), caminho.native().size() + 1);
    return endereco;
}

TEST(InstanciaUnica, MensagemIdaEVoltaComBytesQuaisquer) {
    const std::vector<std::vector<std::string>> casos = {
        {},
        {"/usr/bin/brindlecote"},
        {"/usr/bin/brindlecote", "--background", ""},
        {"prog", "\xff\xfe not utf-8", "ç"},
    };
    for (const auto &argumentos : casos) {
        SCOPED_TRACE(argumentos.size());
        auto lida = ler_mensagem_instancia(escrever_mensagem_instancia(argumentos, "/home/u a"));
        ASSERT_TRUE(lida);
        EXPECT_EQ(lida->argumentos, argumentos);
        EXPECT_EQ(lida->pasta_trabalho, "/home/u a");
    }
}

TEST(InstanciaUnica, MensagensQueNaoSaoDoProgramaSaoRecusadas) {
    const std::string boa = escrever_mensagem_instancia(std::vector<std::string>{"p", "x"}, "/w");
    const std::string casos[] = {
        "",
        "hello\n",
        boa.substr(0, boa.size() - 1),        // last argument cut short
        std::string("brindlecote-1\0", 14),   // no working directory
        std::string("brindlecote-2\0/w\0", 17), // another protocol version
    };
    for (const auto &m : casos) {
        SCOPED_TRACE(m.size());
        EXPECT_FALSE(ler_mensagem_instancia(m));
    }
}

TEST(InstanciaUnica, SegundaCopiaEntregaArgumentosEPastaEAPrimeiraRecebe) {
    TempDir pasta;
    const std::vector<std::string> primeiros = {"/bin/prog"};
    auto primeira = GuardaInstancia::tomar(pasta.path, "app", primeiros, "/");
    ASSERT_TRUE(primeira);
    ASSERT_TRUE(*primeira) << "the first copy holds the guard";
    Recebidas recebidas;
    (*primeira)->escutar([&](SegundaInstancia s) { recebidas.anotar(std::move(s)); });

    const std::vector<std::string> segundos = {"/bin/prog", "--background", "\xff"};
    auto segunda = GuardaInstancia::tomar(pasta.path, "app", segundos, "/home/w");
    ASSERT_TRUE(segunda) << segunda.error().detail;
    EXPECT_FALSE(*segunda) << "the second copy handed over";
    ASSERT_TRUE(recebidas.esperar(1));
    EXPECT_EQ(recebidas.lista[0].argumentos, segundos);
    EXPECT_EQ(recebidas.lista[0].pasta_trabalho, "/home/w");

    // A connection that sends garbage gets no acknowledgement and reaches no one.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un endereco = endereco_socket(pasta.path / "app.sock");
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr *>(&endereco), sizeof(endereco)), 0);
    ASSERT_EQ(write(fd, "garbage", 7), 7);
    shutdown(fd, SHUT_WR);
    char resposta = 0;
    EXPECT_EQ(read(fd, &resposta, 1), 0) << "closed without an answer";
    close(fd);

    auto terceira = GuardaInstancia::tomar(pasta.path, "app", primeiros, "/");
    ASSERT_TRUE(terceira);
    EXPECT_FALSE(*terceira);
    ASSERT_TRUE(recebidas.esperar(2));
    EXPECT_EQ(recebidas.lista.size(), 2u);
}

TEST(InstanciaUnica, GuardaLiberadaOuSocketAbandonadoNaoImpedemNovaPrimeira) {
    TempDir pasta;
    const std::vector<std::string> args = {"/bin/prog"};
    {
        auto primeira = GuardaInstancia::tomar(pasta.path, "app", args, "/");
        ASSERT_TRUE(primeira && *primeira);
    }
    auto depois = GuardaInstancia::tomar(pasta.path, "app", args, "/");
    ASSERT_TRUE(depois && *depois) << "the lock went with the copy that held it";
    depois->reset();

    // A copy that crashed leaves its socket file: the lock is free, so it is replaced.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un endereco = endereco_socket(pasta.path / "app.sock");
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&endereco), sizeof(endereco)), 0);
    close(fd);
    ASSERT_TRUE(std::filesystem::exists(pasta.path / "app.sock"));
    auto nova = GuardaInstancia::tomar(pasta.path, "app", args, "/");
    ASSERT_TRUE(nova) << nova.error().detail;
    EXPECT_TRUE(*nova);
}

TEST(InstanciaUnica, LancamentosSimultaneosTemUmaSoPrimeira) {
    TempDir pasta;
    const std::vector<std::string> args = {"/bin/prog"};
    constexpr int n = 6;
    Recebidas recebidas;
    std::mutex mutex;
    std::vector<std::unique_ptr<GuardaInstancia>> primeiras;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&] {
            auto r = GuardaInstancia::tomar(pasta.path, "app", args, "/");
            ASSERT_TRUE(r) << r.error().detail;
            if (*r) {
                (*r)->escutar([&](SegundaInstancia s) { recebidas.anotar(std::move(s)); });
                std::lock_guard l(mutex);
                primeiras.push_back(std::move(*r));
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(primeiras.size(), 1u);
    EXPECT_TRUE(recebidas.esperar(n - 1));
}

TEST(InstanciaUnica, CopiaQueTemATravaMasNaoRespondeEhUmaFalha) {
    TempDir pasta;
    const std::vector<std::string> args = {"/bin/prog"};
    // Holds the guard but never serves: the lock is taken, nobody acknowledges.
    auto muda = GuardaInstancia::tomar(pasta.path, "app", args, "/");
    ASSERT_TRUE(muda && *muda);
    auto r = GuardaInstancia::tomar(pasta.path, "app", args, "/");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "no-answer");
}

} // namespace
} // namespace brindlecote
