// The host process dies by SIGKILL in the middle of publications and joins, again and again:
// the database stays sound and every answered publication is there, byte for byte.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "cliente_http.hpp"
#include "empresa/store/banco.hpp"
#include "presentation/presentation.hpp"
#include "servidor_teste.hpp"

// POSIX leaves this declaration to the program; it hands the test's environment on to the server
// process.
extern char **environ;

using namespace brindlecote::test;
using namespace brindlecote::empresa;
using json = nlohmann::json;

namespace {

// Starts the server program on `pasta` and returns its process id, or -1 when it could not be
// spawned. The caller must reap the process.
pid_t iniciar_processo(const std::filesystem::path &pasta) {
    // The previous round left its port file behind; without this, `esperar_porta` could return the
    // port of the killed process.
    std::filesystem::remove(pasta / "porta");
    const std::string programa = BRINDLECOTE_PROCESSO_SERVIDOR;
    const std::string arg = pasta.string();
    // The strings must outlive the spawn call, which takes non-const pointers but does not write
    // through them. The null pointer ends the list.
    char *argv[] = {const_cast<char *>(programa.c_str()), const_cast<char *>(arg.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, programa.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

// Polls for the port file up to 1000 times, 10 ms apart, so about ten seconds; 0 means that the
// server never reported a port.
std::uint16_t esperar_porta(const std::filesystem::path &pasta) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(pasta / "porta");
        int p = 0;
        // A file that is missing or has no number yet fails the extraction and is tried again.
        if (in >> p && p > 0)
            return static_cast<std::uint16_t>(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

} // namespace

TEST(Queda, SigkillDuringPublishAndJoin) {
    TempDir pasta;
    std::string token;
    {
        // The scope closes this connection before the first server process opens the database; the
        // administrator is committed by then, and the token serves all rounds.
        auto c = abrir_banco(pasta.path);
        ASSERT_TRUE(c);
        auto t = Transacao::iniciar(*c);
        token = criar_membro_e_sessao(*c, "Admin", {Papel::admin}, 1).value().token;
        ASSERT_TRUE(t->confirmar());
    }
    struct Publicada {
        std::string projeto;
        unsigned numero;
        std::string esperado;
    };
    // Kept across rounds, so each round checks its own publications and those of all earlier ones
    // again.
    std::vector<Publicada> respondidas;
    std::mutex m;
    // A fixed seed repeats the same sequence of waiting times in every run.
    std::mt19937 sorte(12345);
    int entradas = 0;

    for (int rodada = 0; rodada < 20; ++rodada) {
        SCOPED_TRACE("round " + std::to_string(rodada));
        const pid_t pid = iniciar_processo(pasta.path);
        ASSERT_GT(pid, 0);
        const std::uint16_t porta = esperar_porta(pasta.path);
        ASSERT_NE(porta, 0);
        std::atomic<bool> parar = false;
        // One client's loop: every third step (k = 2, 5, 8) invites and joins, the others publish.
        // The project follows the parity of k, so k = 0, 1, 3, 4 go to p0, p1, p1, p0.
        auto cliente = [&](int quem) {
            for (int k = 0; !parar; ++k) {
                if (k % 3 == 2) {
                    auto c = pedir(porta, "POST", "/v1/convites", R"({"papeis":["dev"]})", token);
                    if (c.status == 200) {
                        auto e = pedir(porta, "POST", "/v1/entrar",
                                       json{{"codigo", json::parse(c.corpo)["codigo"]}, {"nome", "N"}}.dump());
                        std::lock_guard l(m);
                        entradas += e.status == 200;
                    }
                    continue;
                }
                const std::string projeto = "p" + std::to_string(k % 2);
                // Round, client and step make each file distinct, as in "3/1/4", so a mixed-up row
                // cannot pass as the right one.
                const json arquivo = arquivo_de_teste(std::to_string(rodada) + "/" + std::to_string(quem) +
                                                      "/" + std::to_string(k));
                auto r = pedir(porta, "POST", "/v1/projetos/" + projeto,
                               json{{"nome", projeto}, {"arquivo", arquivo}}.dump(), token);
                // A request cut off by the kill may or may not have been stored. Nothing was
                // promised to its sender, so it is not recorded.
                if (r.status != 200)
                    continue;
                std::lock_guard l(m);
                respondidas.push_back({projeto, json::parse(r.corpo)["numero"].get<unsigned>(),
                                       brindlecote::verificar_arquivo(arquivo)->dump()});
            }
        };
        std::thread a(cliente, 0), b(cliente, 1);
        // Between 50 and 299 ms, so the kill lands at a different point of the work from round to
        // round.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + sorte() % 250));
        ::kill(pid, SIGKILL);
        int estado = 0;
        ::waitpid(pid, &estado, 0);
        // Set only after the process is dead, so both clients are still sending when the kill
        // comes. Their later requests fail to connect and the loops end.
        parar = true;
        a.join();
        b.join();
        // Shows that the server was ended by a signal and had not already exited by itself.
        ASSERT_TRUE(WIFSIGNALED(estado));

        // The killed process is reaped by now, so this opens the database just as it left it.
        auto c = abrir_banco(pasta.path);
        ASSERT_TRUE(c) << c.error();
        // SQLite answers with the single row "ok" when it finds no damage.
        auto ic = Consulta::preparar(*c, "PRAGMA integrity_check");
        EXPECT_EQ(primeira_coluna_texto(*ic).value(), "ok");
        for (const auto &p : respondidas) {
            auto q = Consulta::preparar(*c, "SELECT arquivo FROM versoes WHERE projeto_id = ?1 AND numero = ?2");
            q->texto(1, p.projeto).inteiro(2, p.numero);
            auto t = primeira_coluna_texto(*q);
            ASSERT_TRUE(t) << p.projeto << " " << p.numero << " was answered and is gone";
            EXPECT_EQ(*t, p.esperado);
        }
    }
    // Guards against a run that passes because hardly anything was answered before the kills.
    EXPECT_GT(respondidas.size(), 20u);
    EXPECT_GT(entradas, 0);
}
