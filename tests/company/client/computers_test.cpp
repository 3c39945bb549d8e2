// Several computers, each a process of its own (tests/company/client/computer_process.cpp) with
// its own XDG data folder and credential store: a host that turns its server on and members
// that reach it at the loopback addresses 127.0.0.2 and 127.0.0.3, or over a network interface
// of their own where the machine lets the test make network namespaces. A storm of
// publications while the host invites and changes roles, a host killed by SIGKILL again and
// again, started again from its state file, and a member removed while it publishes.
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "company/store/database.hpp"
#include "computers.hpp"
#include "presentation/presentation.hpp"
#include "test_server.hpp"

namespace brindlecote::test {
namespace {

using json = nlohmann::json;

struct Stored {
    std::string member_id;
    std::string file;
};

// Every stored version, by project and number, read on a connection of the test's own.
std::map<std::pair<std::string, unsigned>, Stored> stored_versions(const std::filesystem::path &f) {
    std::map<std::pair<std::string, unsigned>, Stored> out;
    auto c = company::abrir_banco(f);
    EXPECT_TRUE(c) << c.error().code;
    if (!c)
        return out;
    auto q = company::Statement::prepare(
        *c, "SELECT projeto_id, numero, membro_id, arquivo FROM versoes");
    EXPECT_TRUE(q) << q.error().code;
    if (!q)
        return out;
    for (;;) {
        auto row = q->step();
        if (!row || !*row)
            break;
        out[{q->column_text(0), static_cast<unsigned>(q->column_integer(1))}] = {q->column_text(2),
                                                                                 q->column_text(3)};
    }
    return out;
}

std::int64_t count(const std::filesystem::path &f, const char *sql) {
    auto c = company::abrir_banco(f);
    if (!c)
        return -1;
    auto q = company::Statement::prepare(*c, sql);
    return q && q->step().value_or(false) ? q->column_integer(0) : -1;
}

struct Acknowledged {
    std::string project;
    unsigned numero;
    std::string member_name;
    std::string file;
};

TEST(SeveralComputers, PublishStormWhileTheHostInvitesAndChangesRoles) {
    // Every computer here sends from 127.0.0.1, where the server keeps at most 8 connections
    // from one address: six members' publications and the host's own calls stay under it, as
    // computers of their own would (a ninth busy connection is refused, "sem-conexao").
    constexpr int members = 6, publications = 25;
    Machine host;
    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<Machine>> pcs;
    for (int i = 0; i < members; ++i) {
        pcs.push_back(std::make_unique<Machine>());
        ASSERT_TRUE(join(host, *pcs.back(), port, i).ok);
    }
    // The last member's roles swing between dev and sales during the storm: its publications
    // made as sales are refused and must leave nothing behind.
    std::string swinging;
    std::map<std::string, std::string> id_of;
    for (const auto &m : host.process.call("empresa_membros").value) {
        id_of[m["nome"].get<std::string>()] = m["id"].get<std::string>();
    }
    swinging = id_of["M" + std::to_string(members - 1)];
    ASSERT_FALSE(swinging.empty());

    std::mutex lock;
    std::vector<Acknowledged> acknowledged;
    std::vector<std::string> unexpected;
    // The swinging member goes on past its share until the host has changed its roles a few
    // times, so the storm always overlaps the changes however the threads are scheduled.
    constexpr int least_changes = 4;
    std::atomic<int> running = members, refused = 0, attempts = 0, changes = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < members; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < publications || (i == members - 1 && changes < least_changes);
                 ++k) {
                ++attempts;
                const std::string project = "p" + std::to_string(k % 2);
                const json file = test_file("M" + std::to_string(i) + "/" + std::to_string(k));
                const auto r = publish(*pcs[i], project, file);
                const std::lock_guard hold(lock);
                if (r.ok)
                    acknowledged.push_back({project, r.value.get<unsigned>(),
                                            "M" + std::to_string(i),
                                            verificar_arquivo(file)->dump()});
                else if (i == members - 1 && r.code() == "sem-permissao")
                    ++refused;
                else
                    unexpected.push_back("M" + std::to_string(i) + ": " + r.value.dump());
            }
            --running;
        });
    // Meanwhile the host makes invitations and changes the swinging member's roles.
    while (running > 0) {
        EXPECT_TRUE(host.process.call("empresa_convite_criar", {{"papeis", {"gerente"}}}).ok);
        const json roles = changes++ % 2 == 0 ? json{"vendedor"} : json{"dev"};
        EXPECT_TRUE(
            host.process.call("empresa_membro_papeis", {{"id", swinging}, {"papeis", roles}}).ok);
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    EXPECT_GE(changes, least_changes);

    // Per project the numbers answered are exactly 1..n, and the stored versions are exactly
    // the answered ones, each holding its sender's file under its sender's id.
    const auto stored = stored_versions(host.company_folder());
    std::map<std::string, std::set<unsigned>> numbers;
    for (const auto &a : acknowledged) {
        EXPECT_TRUE(numbers[a.project].insert(a.numero).second) << a.project << " " << a.numero;
        const auto it = stored.find({a.project, a.numero});
        ASSERT_NE(it, stored.end()) << a.project << " " << a.numero;
        EXPECT_EQ(it->second.file, a.file);
        EXPECT_EQ(it->second.member_id, id_of[a.member_name]);
    }
    for (const auto &[project, got] : numbers) {
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(*got.begin(), 1u) << project;
        EXPECT_EQ(*got.rbegin(), got.size()) << project;
    }
    EXPECT_EQ(stored.size(), acknowledged.size());
    EXPECT_EQ(acknowledged.size() + static_cast<std::size_t>(refused.load()),
              static_cast<std::size_t>(attempts.load()));
}

TEST(SeveralComputers, HostKilledAgainAndAgainComesBackWhole) {
    Machine host;
    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    Machine ana, bia, newcomer;
    ASSERT_TRUE(join(host, ana, port, 0).ok);
    ASSERT_TRUE(join(host, bia, port, 1).ok);

    std::mutex lock;
    std::condition_variable answered;
    std::vector<Acknowledged> acknowledged;
    std::mt19937 rng(2026);
    int joins = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<bool> stop = false;
        auto publisher = [&](Machine &pc, const std::string &name) {
            for (int k = 0; !stop; ++k) {
                const json file =
                    test_file(name + "/" + std::to_string(round) + "/" + std::to_string(k));
                const auto r = publish(pc, "p", file);
                if (!r.ok)
                    continue;
                const std::lock_guard hold(lock);
                acknowledged.push_back(
                    {"p", r.value.get<unsigned>(), name, verificar_arquivo(file).value().dump()});
                answered.notify_all();
            }
        };
        std::unique_lock first(lock);
        const std::size_t before = acknowledged.size();
        first.unlock();
        std::thread a(publisher, std::ref(ana), "M0"), b(publisher, std::ref(bia), "M1");
        // The newcomer leaves and joins again with a fresh invitation, over and over.
        std::thread c([&] {
            while (!stop) {
                (void)newcomer.process.call("empresa_sair");
                if (join(host, newcomer, port, 2).ok)
                    ++joins;
            }
        });
        // The kill lands among publications however slow the machine: after this round's first
        // answer, at a random moment.
        first.lock();
        EXPECT_TRUE(answered.wait_for(first, std::chrono::minutes(2), [&] {
            return acknowledged.size() > before;
        })) << "no publication was answered";
        first.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 300));
        host.process.kill();
        stop = true;
        a.join();
        b.join();
        c.join();

        // Started again, it turns its server on from servidor.json, on the same port.
        host.process.start();
        ASSERT_TRUE(host.process.line("religar").ok);
        const auto status = host.process.call("empresa_servidor_status");
        ASSERT_EQ(status.value["ligado"], true) << status.value.dump();
        ASSERT_EQ(status.value["porta"], port);
    }

    auto c = company::abrir_banco(host.company_folder());
    ASSERT_TRUE(c);
    auto integrity = company::Statement::prepare(*c, "PRAGMA integrity_check");
    ASSERT_TRUE(integrity);
    EXPECT_EQ(company::primeira_coluna_texto(*integrity).value(), "ok");
    const auto stored = stored_versions(host.company_folder());
    for (const auto &a : acknowledged) {
        const auto it = stored.find({a.project, a.numero});
        ASSERT_NE(it, stored.end()) << a.numero << " was answered and is gone";
        EXPECT_EQ(it->second.file, a.file);
    }
    const auto all_members = count(host.company_folder(), "SELECT count(*) FROM membros");
    const auto used =
        count(host.company_folder(), "SELECT count(*) FROM convites WHERE usado_em IS NOT NULL");
    EXPECT_EQ(used, all_members - 1);
    EXPECT_GE(acknowledged.size(), 20u);
    EXPECT_GT(joins, 0);
}

TEST(SeveralComputers, MemberRemovedWhilePublishingKeepsNothing) {
    Machine host, member;
    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(join(host, member, port, 0).ok);
    std::string id;
    for (const auto &m : host.process.call("empresa_membros").value)
        if (m["nome"] == "M0")
            id = m["id"];
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(publish(member, "p", test_file("before")).ok);
    ASSERT_TRUE(member.process.call("empresa_projetos").ok);
    ASSERT_TRUE(member.process.call("empresa_abrir", {{"projeto", "p"}}).ok);
    const auto cache = member.data_folder() / "empresa-cache";
    ASSERT_FALSE(std::filesystem::is_empty(cache));

    // Publications queue up one after another while the host removes the member: each is either
    // answered with a version that is then stored, or refused and stores nothing.
    std::vector<unsigned> answered{1};
    std::vector<std::string> refusals;
    std::atomic<int> answers_so_far = 0;
    std::thread publisher([&] {
        for (int k = 0; k < 1000 && refusals.size() < 3; ++k) {
            const auto r = publish(member, "p", test_file("queued/" + std::to_string(k)));
            if (r.ok) {
                answered.push_back(r.value.get<unsigned>());
                ++answers_so_far;
            } else {
                refusals.push_back(r.code());
            }
        }
    });
    // Removed once the queue is flowing, with publications before and after.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answers_so_far < 3 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool removed = host.process.call("empresa_membro_remover", {{"id", id}}).ok;
    publisher.join();
    ASSERT_TRUE(removed);

    ASSERT_FALSE(refusals.empty());
    // The first refusal forgets the session: the ones after it find no company at all.
    EXPECT_EQ(refusals.front(), "removido");
    for (std::size_t i = 1; i < refusals.size(); ++i)
        EXPECT_EQ(refusals[i], "sem-empresa") << i;
    const auto stored = stored_versions(host.company_folder());
    EXPECT_EQ(stored.size(), answered.size());
    for (const auto n : answered)
        EXPECT_TRUE(stored.contains({"p", n})) << n;

    // Their side is in no company, with session and caches gone.
    EXPECT_EQ(member.process.call("empresa_eu").value, nullptr);
    EXPECT_TRUE(!std::filesystem::exists(cache) || std::filesystem::is_empty(cache));
    EXPECT_EQ(member.process.call("empresa_projetos").code(), "sem-empresa");
}

// What a shell script printed and how it ended.
struct Ran {
    int status = -1;
    std::string output;
};

Ran run_shell(const std::string &script) {
    Ran out;
    FILE *p = ::popen(("(" + script + ") 2>&1").c_str(), "r");
    if (p == nullptr)
        return out;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), p) != nullptr)
        out.output += chunk.data();
    out.status = ::pclose(p);
    return out;
}

// Why this machine cannot give each computer a network namespace of its own, or none.
std::optional<std::string> why_no_network_namespaces() {
    if (::geteuid() != 0)
        return "not root, and network namespaces with a virtual Ethernet pair need root";
    if (run_shell("command -v unshare && command -v nsenter && command -v ip").status != 0)
        return "unshare, nsenter (util-linux) or ip (iproute2) is not installed";
    if (const auto probe = run_shell("unshare --net true"); probe.status != 0)
        return "unshare --net was refused: " + probe.output;
    return std::nullopt;
}

TEST(SeveralComputers, MemberInAnotherNetworkNamespaceReachesTheHostOverAnInterface) {
    if (const auto why = why_no_network_namespaces())
        GTEST_SKIP() << "no network namespaces here: " << *why;
    const Launch isolated{{}, {"unshare", "--net", "--"}};
    Machine host{isolated}, member{isolated};
    // An answer means each runs in its own namespace: unshare made it before starting them.
    ASSERT_TRUE(host.process.call("empresa_eu").ok);
    ASSERT_TRUE(member.process.call("empresa_eu").ok);

    // A cable between the two: a virtual Ethernet pair made inside the host's namespace with its
    // other end in the member's, so nothing of it ever exists in the machine's own namespace,
    // and both ends go when the processes end. The host's default route makes that interface
    // the one it shows as its address.
    const auto linked = run_shell("set -- " + std::to_string(host.process.pid()) + " " +
                                  std::to_string(member.process.pid()) + R"(
        set -e; host=$1; member=$2
        in_host() { nsenter -t "$host" -n "$@"; }
        in_member() { nsenter -t "$member" -n "$@"; }
        in_host ip link add bc-host type veth peer name bc-member netns "$member"
        in_host ip addr add 10.77.0.1/24 dev bc-host
        in_host ip link set bc-host up
        in_host ip link set lo up
        in_host ip route add default dev bc-host
        in_member ip addr add 10.77.0.2/24 dev bc-member
        in_member ip link set bc-member up
        in_member ip link set lo up
        for i in $(seq 200); do
            in_member ip link show bc-member | grep -q LOWER_UP && break
            sleep 0.05
        done
        in_member ip link show bc-member | grep -q LOWER_UP)");
    if (linked.status != 0)
        GTEST_SKIP() << "no virtual Ethernet pair between the namespaces: " << linked.output;

    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    const auto status = host.process.call("empresa_servidor_status");
    const std::string shown = "http://10.77.0.1:" + std::to_string(port);
    ASSERT_EQ(status.value["enderecos"], json::array({shown})) << status.value.dump();

    // The member's own loopback has no server behind it; the address shown leads to the host.
    EXPECT_EQ(join_at(host, member, "127.0.0.1:" + std::to_string(port), "Ana").code(),
              "sem-conexao");
    const auto joined = join_at(host, member, shown, "Ana");
    ASSERT_TRUE(joined.ok) << joined.value.dump();
    EXPECT_EQ(joined.value["endereco"], shown);

    const json file = test_file("across");
    const auto published = publish(member, "p", file);
    ASSERT_TRUE(published.ok) << published.value.dump();
    EXPECT_EQ(published.value, 1);
    const auto listed = member.process.call("empresa_projetos");
    ASSERT_TRUE(listed.ok) << listed.value.dump();
    EXPECT_EQ(listed.value["conectado"], true);
    ASSERT_EQ(listed.value["projetos"].size(), 1u);
    EXPECT_EQ(listed.value["projetos"][0]["id"], "p");

    const auto stored = stored_versions(host.company_folder());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second.file, verificar_arquivo(file)->dump());
}

} // namespace
} // namespace brindlecote::test
