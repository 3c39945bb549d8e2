// Many clients at once against one server: join races and a publish storm while the members
// and their invitations change.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "company/store/database.hpp"
#include "http_client.hpp"
#include "presentation/presentation.hpp"
#include "test_server.hpp"

using namespace brindlecote::test;
using brindlecote::company::Papel;
using json = nlohmann::json;

namespace {

// Runs `n` calls of `f(i)` at once, released together.
template <class F> void all_at_once(int n, F f) {
    // The threads wait on this flag so that the time spent creating them doesn't stagger the
    // calls.
    std::atomic<bool> go = false;
    std::vector<std::thread> ts;
    // Each thread takes its own copy of i, because the loop goes on changing it. The flag and f
    // are captured by reference, which holds since every thread is joined before the function
    // returns.
    for (int i = 0; i < n; ++i)
        ts.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            f(i);
        });
    go = true;
    for (auto &t : ts)
        t.join();
}

// The loopback address of the `i`-th of many members' computers, each with its own share of
// the server's places (127.0.0.2 onwards).
std::uint32_t host_of(int i) {
    return 0x7F000002 + static_cast<std::uint32_t>(i);
}

// Gives an empty code for any status under 400, so a success is counted under "200 " with a
// trailing space. An error body without "erro" also gives an empty code, but one that isn't JSON
// throws.
std::string error_code_of(const HttpResponse &r) {
    if (r.status < 400)
        return "";
    return json::parse(r.body).value("erro", "");
}

} // namespace

// The callers come from a hundred different addresses and still share one window of thirty
// failures.
TEST(Concurrency, WrongCodesAtOnceHitTheWindow) {
    TestServer s;
    std::mutex m;
    std::map<std::string, int> counts;
    all_at_once(100, [&](int i) {
        char codigo[16];
        // Each code is different, from ZZZZ-0000 to ZZZZ-0099. With the closing NUL that is 10
        // bytes, well within the buffer.
        std::snprintf(codigo, sizeof codigo, "ZZZZ-%04d", i);
        auto r = send_request(s.port, "POST", "/v1/entrar",
                              json{{"codigo", codigo}, {"nome", "X"}}.dump(), std::nullopt, {},
                              host_of(i));
        // The lock is taken only after the answer has arrived. Holding it during the request would
        // send them one by one and end the race.
        std::lock_guard l(m);
        ++counts[std::to_string(r.status) + " " + error_code_of(r)];
    });
    // The numbers must be exact. If the server checked the limit and counted the failure in
    // separate unprotected steps, more than thirty could slip through together.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"400 invalido", 30}, {"429 tentativas", 70}}));
}

TEST(Concurrency, OneCodeRacedTenTimesMakesOneMember) {
    TestServer s;
    const std::string codigo = s.invitation({Papel::dev});
    std::mutex m;
    std::map<std::string, int> counts;
    all_at_once(10, [&](int i) {
        auto r = send_request(s.port, "POST", "/v1/entrar",
                              json{{"codigo", codigo}, {"nome", "N" + std::to_string(i)}}.dump(),
                              std::nullopt, {}, host_of(i));
        std::lock_guard l(m);
        ++counts[std::to_string(r.status) + " " + error_code_of(r)];
    });
    // One caller wins, and the other nine learn that the code is used, not that it is unknown.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"200 ", 1}, {"400 usado", 9}}));
    // The administrator and the one winner. A loser that left a half-made member behind would
    // raise this number.
    EXPECT_EQ(brindlecote::company::contar_membros_ativos(s.host).value(), 2u);
}

TEST(Concurrency, PublishStorm) {
    TestServer s;
    // 8 clients with 25 publications each make 200 that must be accepted, besides the ones meant
    // to be refused.
    constexpr int clients = 8, per_client = 25;
    const char *projects[] = {"alfa", "beta", "gama"};
    std::vector<brindlecote::company::MemberAndSession> publishers;
    // The list is complete before any thread starts and isn't changed afterwards, so the threads
    // read it without a lock.
    for (int c = 0; c < clients; ++c)
        publishers.push_back(s.member("Pub" + std::to_string(c), {Papel::dev}));
    const auto gerente = s.member("Gil", {Papel::gerente});

    struct Published {
        std::string project;
        unsigned numero;
        std::string expected; // the rebuilt file's compact text
    };
    // Guards answered, which all publishers append to. The two values after it are atomic and need
    // no lock.
    std::mutex m;
    std::vector<Published> answered;
    std::atomic<int> refused = 0;
    std::atomic<bool> stop = false;

    // Meanwhile an administrator invites people, they join, their roles change, some leave.
    std::thread changes([&] {
        // Runs until the publishers are done. A refused invitation or join just starts the next
        // round, because this thread only supplies changes and its answers aren't checked.
        for (int i = 0; !stop; ++i) {
            auto c = send_request(s.port, "POST", "/v1/convites", R"({"papeis":["vendedor"]})",
                                  s.admin.token);
            if (c.status != 200)
                continue;
            const std::string codigo = json::parse(c.body)["codigo"];
            auto e = send_request(
                s.port, "POST", "/v1/entrar",
                json{{"codigo", codigo}, {"nome", "Entrou" + std::to_string(i)}}.dump());
            if (e.status != 200)
                continue;
            const std::string id = json::parse(e.body)["membro"]["id"];
            send_request(s.port, "PATCH", "/v1/membros/" + id, R"({"papeis":["dev","gerente"]})",
                         s.admin.token);
            // Every second newcomer is removed again, so the member table both grows and shrinks
            // during the storm.
            if (i % 2)
                send_request(s.port, "DELETE", "/v1/membros/" + id, std::nullopt, s.admin.token);
            // Publishers' roles change too, without taking away the right to publish.
            send_request(s.port, "PATCH", "/v1/membros/" + publishers[i % clients].member.id,
                         i % 2 ? R"({"papeis":["dev","vendedor"]})" : R"({"papeis":["dev"]})",
                         s.admin.token);
        }
    });

    all_at_once(clients, [&](int c) {
        for (int k = 0; k < per_client; ++k) {
            // Clients start on different projects and rotate: client 0 goes alfa, beta, gama,
            // while client 1 starts at beta. With eight clients on three projects, several compete
            // for the next number of the same one.
            const std::string project = projects[(c + k) % 3];
            // The text names the client and the round, so no two files are alike and a mixed-up
            // row would show in the final comparison.
            json file = test_file("cliente " + std::to_string(c) + " envio " + std::to_string(k));
            // Every fifth sender also tries a refused publication: a file with a patch, or a
            // member who may not publish.
            if (k % 5 == 4) {
                json wrong = file;
                wrong["commits"][0]["files"][0]["patch"] = "diff";
                auto r1 = send_request(s.port, "POST", "/v1/projetos/" + project,
                                       json{{"nome", project}, {"arquivo", wrong}}.dump(),
                                       publishers[c].token, {}, host_of(c));
                auto r2 = send_request(s.port, "POST", "/v1/projetos/" + project,
                                       json{{"nome", project}, {"arquivo", file}}.dump(),
                                       gerente.token, {}, host_of(c));
                // Each comparison adds 1 if the refusal had the expected status, so a wrong one
                // lowers the total checked at the end.
                refused += (r1.status == 400) + (r2.status == 403);
            }
            auto r = send_request(s.port, "POST", "/v1/projetos/" + project,
                                  json{{"nome", project}, {"arquivo", file}}.dump(),
                                  publishers[c].token, {}, host_of(c));
            // A failed assertion here leaves only this thread's function. The missing entries then
            // show up in the size check after the storm.
            ASSERT_EQ(r.status, 200) << r.body;
            std::lock_guard l(m);
            answered.push_back({project, json::parse(r.body)["numero"].get<unsigned>(),
                                brindlecote::verificar_arquivo(file)->dump()});
        }
    });
    // Set only after every publisher has finished, so the changes overlap with the publications to
    // the end.
    stop = true;
    changes.join();

    // k is 4, 9, 14, 19 and 24, five rounds per client with two refusals each: 8 * 5 * 2 = 80.
    EXPECT_EQ(refused, clients * (per_client / 5) * 2);
    ASSERT_EQ(answered.size(), static_cast<std::size_t>(clients * per_client));
    // Collects the numbers per project. An insert that finds its number already there means two
    // publications were given the same one.
    std::map<std::string, std::set<unsigned>> numbers;
    for (const auto &p : answered)
        EXPECT_TRUE(numbers[p.project].insert(p.numero).second) << p.project << " " << p.numero;
    for (const auto &[project, ns] : numbers) {
        SCOPED_TRACE(project);
        // The numbers are distinct, the smallest is 1 and the largest equals how many there are,
        // so they run from 1 without a gap. A refused publication therefore didn't use one up.
        EXPECT_EQ(*ns.begin(), 1u);
        EXPECT_EQ(*ns.rbegin(), ns.size());
    }
    // Every stored file is the rebuilt file its sender sent, and nothing else was stored.
    auto count_query =
        brindlecote::company::Statement::prepare(s.host, "SELECT count(*) FROM versoes");
    ASSERT_TRUE(count_query);
    // Equal totals rule out extra rows, and the loop below then checks each answered one by its
    // text.
    EXPECT_EQ(brindlecote::company::primeira_coluna_numero(*count_query).value(), answered.size());
    for (const auto &p : answered) {
        auto q = brindlecote::company::Statement::prepare(
            s.host, "SELECT arquivo FROM versoes WHERE projeto_id = ?1 AND numero = ?2");
        ASSERT_TRUE(q);
        q->text(1, p.project).integer(2, p.numero);
        EXPECT_EQ(brindlecote::company::primeira_coluna_texto(*q).value(), p.expected);
    }
}
