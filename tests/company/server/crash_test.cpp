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

#include "company/store/database.hpp"
#include "http_client.hpp"
#include "presentation/presentation.hpp"
#include "test_server.hpp"

extern char **environ;

using namespace brindlecote::test;
using namespace brindlecote::company;
using json = nlohmann::json;

namespace {

// Starts the server program with the folder as its only argument and returns its pid, or -1 if it
// can't be started. The old port file goes first, or wait_for_port could read the port of the
// process killed in the round before.
pid_t start_process(const std::filesystem::path &folder) {
    std::filesystem::remove(folder / "port");
    const std::string program = BRINDLECOTE_SERVER_PROCESS;
    const std::string arg = folder.string();
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(arg.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

// Polls up to 1000 times, 10 ms apart, so it gives up after roughly ten seconds and returns 0. A
// file that is absent or still empty fails to parse and is simply read again.
std::uint16_t wait_for_port(const std::filesystem::path &folder) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(folder / "port");
        int p = 0;
        if (in >> p && p > 0)
            return static_cast<std::uint16_t>(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

} // namespace

TEST(Crash, SigkillDuringPublishAndJoin) {
    TempDir folder;
    std::string token;
    {
        // The inner block ends the transaction and closes this connection before the first server
        // process opens the same database.
        auto c = abrir_banco(folder.path);
        ASSERT_TRUE(c);
        auto t = Transaction::begin(*c);
        token = criar_membro_e_sessao(*c, "Admin", {Papel::admin}, 1).value().token;
        ASSERT_TRUE(t->commit());
    }
    struct Published {
        std::string project;
        unsigned numero;
        std::string expected;
    };
    // Kept across all rounds, so each check also covers publications that have already survived
    // earlier kills.
    std::vector<Published> answered;
    std::mutex m;
    // The fixed seed gives the same series of delays on each run, though the traffic they cut into
    // still varies.
    std::mt19937 rng(12345);
    int joins = 0;

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = start_process(folder.path);
        ASSERT_GT(pid, 0);
        const std::uint16_t port = wait_for_port(folder.path);
        ASSERT_NE(port, 0);
        std::atomic<bool> stop = false;
        // Each client's finished requests this round: the kill waits for some traffic, since a
        // loaded machine may not have answered anything a fixed few milliseconds after start.
        std::atomic<int> done[2] = {0, 0};
        auto client = [&](int caller) {
            // The count is raised in the loop header, so a round that ends in continue counts as
            // well, and so does a failed request. After the kill the requests fail and the loop
            // goes on until stop is set.
            for (int k = 0; !stop; ++k, ++done[caller]) {
                // Rounds 2, 5, 8 and so on invite and join, and the others publish.
                if (k % 3 == 2) {
                    auto c =
                        send_request(port, "POST", "/v1/convites", R"({"papeis":["dev"]})", token);
                    if (c.status == 200) {
                        auto e = send_request(
                            port, "POST", "/v1/entrar",
                            json{{"codigo", json::parse(c.body)["codigo"]}, {"nome", "N"}}.dump());
                        std::lock_guard l(m);
                        joins += e.status == 200;
                    }
                    continue;
                }
                const std::string project = "p" + std::to_string(k % 2);
                const json file = test_file(std::to_string(round) + "/" + std::to_string(caller) +
                                            "/" + std::to_string(k));
                auto r = send_request(port, "POST", "/v1/projetos/" + project,
                                      json{{"nome", project}, {"arquivo", file}}.dump(), token);
                // Without a 200 the publication may or may not have been stored. Only answered
                // ones are a promise, so only they are recorded.
                if (r.status != 200)
                    continue;
                std::lock_guard l(m);
                answered.push_back({project, json::parse(r.body)["numero"].get<unsigned>(),
                                    brindlecote::verificar_arquivo(file)->dump()});
            }
        };
        // Both threads use this round's variables by reference and must be joined before the round
        // ends.
        std::thread a(client, 0), b(client, 1);
        // Three requests each (so each has tried a join), then a random moment mid-traffic.
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The 20 seconds only keep a stuck server from hanging the test. When they run out, the
        // round goes on to the kill anyway.
        while ((done[0] < 3 || done[1] < 3) && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A further 0 to 249 ms, so the kill lands at a different point of the work in each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 250));
        ::kill(pid, SIGKILL);
        // Waiting for the process makes sure it is gone, with its hold on the database, before the
        // folder is opened again.
        int state = 0;
        ::waitpid(pid, &state, 0);
        // Stopping the clients only now keeps requests under way at the moment of the kill.
        stop = true;
        a.join();
        b.join();
        // Fails if the server had already exited by itself, since the round would then not have
        // tested a kill.
        ASSERT_TRUE(WIFSIGNALED(state));

        // Opening the database here is also the recovery step: it must succeed on whatever the
        // killed process left on disk.
        auto c = abrir_banco(folder.path);
        ASSERT_TRUE(c) << c.error().code;
        auto integrity = Statement::prepare(*c, "PRAGMA integrity_check");
        ASSERT_TRUE(integrity);
        EXPECT_EQ(primeira_coluna_texto(*integrity).value(), "ok");
        for (const auto &p : answered) {
            auto q = Statement::prepare(
                *c, "SELECT arquivo FROM versoes WHERE projeto_id = ?1 AND numero = ?2");
            ASSERT_TRUE(q);
            q->text(1, p.project).integer(2, p.numero);
            auto t = primeira_coluna_texto(*q);
            ASSERT_TRUE(t) << p.project << " " << p.numero << " was answered and is gone";
            EXPECT_EQ(*t, p.expected);
        }
    }
    // Guards against a run that passes because hardly anything was published: the loop above
    // checks nothing when the list is empty.
    EXPECT_GT(answered.size(), 20u);
    EXPECT_GT(joins, 0);
}
