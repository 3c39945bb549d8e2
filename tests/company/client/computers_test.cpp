// Several computers, each a process of its own (tests/company/client/computer_process.cpp) with
// its own XDG data folder and credential store: a host that turns its server on and members
// that reach it at the loopback addresses 127.0.0.2 and 127.0.0.3. A storm of publications
// while the host invites and changes roles, and a host killed by SIGKILL again and again,
// started again from its state file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"
#include "company/store/database.hpp"
#include "presentation/presentation.hpp"
#include "test_server.hpp"

extern char **environ;

namespace brindlecote::test {
namespace {

using json = nlohmann::json;

struct Outcome {
    bool ok = false;
    json value;
    [[nodiscard]] std::string code() const {
        return value.is_object() && value.contains("codigo") ? value["codigo"].get<std::string>()
                                                             : std::string();
    }
};

// One computer process over a data folder that outlives it, so it can be killed and started
// again on the same data.
class ComputerProcess {
  public:
    explicit ComputerProcess(std::filesystem::path home) : m_home(std::move(home)) { start(); }
    ~ComputerProcess() { stop(); }
    ComputerProcess(const ComputerProcess &) = delete;
    ComputerProcess &operator=(const ComputerProcess &) = delete;

    void start() {
        // A command sent to a computer that was just killed must fail, not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        close_pipes();
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            FAIL() << "pipe";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env_text{"XDG_DATA_HOME=" + m_home.string()};
        for (char **e = environ; *e != nullptr; ++e)
            if (std::string_view(*e).rfind("XDG_DATA_HOME=", 0) != 0)
                env_text.emplace_back(*e);
        std::vector<char *> env;
        for (auto &e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        std::string program = BRINDLECOTE_COMPUTER_PROCESS;
        char *argv[] = {program.data(), nullptr};
        const int spawned =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = ::fdopen(out[0], "r");
        if (spawned != 0)
            FAIL() << "cannot start " << program;
    }

    // Kills the process at once, as a power cut would. Other threads may still be talking to
    // it: they get no answer, and the pipes stay open until the next start.
    void kill() {
        ::kill(m_pid, SIGKILL);
        reap();
    }

    // Sends one command and waits for its answer; a process that died answers nothing.
    Outcome call(const std::string &name, const json &args = json::object()) {
        return line(name + " " + args.dump());
    }
    Outcome line(const std::string &text) {
        const std::string sent = text + "\n";
        if (::write(m_in, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
            return {false, "died"};
        char *buffer = nullptr;
        std::size_t size = 0;
        const auto n = ::getline(&buffer, &size, m_out);
        std::string answer = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
        std::free(buffer);
        if (answer.size() < 2)
            return {false, "died"};
        return {answer[0] == '1', json::parse(answer.substr(2), nullptr, false)};
    }

  private:
    // The end of its input ends the process.
    void stop() {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        reap();
        close_pipes();
    }
    void reap() {
        if (m_pid <= 0)
            return;
        int state = 0;
        ::waitpid(m_pid, &state, 0);
        m_pid = -1;
    }
    void close_pipes() {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        if (m_out != nullptr)
            ::fclose(m_out);
        m_out = nullptr;
    }

    std::filesystem::path m_home;
    pid_t m_pid = -1;
    int m_in = -1;
    FILE *m_out = nullptr;
};

// A computer with a home of its own.
struct Machine {
    TempDir home;
    ComputerProcess process{home.path};
    [[nodiscard]] std::filesystem::path company_folder() const {
        return home.path / "dev.tarvokine.brindlecote" / "empresa";
    }
};

std::uint16_t turn_on(Machine &host) {
    const auto on = host.process.call(
        "empresa_servidor_ligar", {{"nomeEmpresa", "Firma"}, {"nomeAdmin", "Host"}, {"porta", 0}});
    EXPECT_TRUE(on.ok) << on.value.dump();
    return on.ok ? on.value["porta"].get<std::uint16_t>() : 0;
}

// Joins `member` to the host at 127.0.0.2 or 127.0.0.3, by the member's number.
Outcome join(Machine &host, Machine &member, std::uint16_t port, int number,
             const json &roles = {"dev"}) {
    const auto invite = host.process.call("empresa_convite_criar", {{"papeis", roles}});
    if (!invite.ok)
        return invite;
    const std::string address =
        "127.0.0." + std::to_string(2 + number % 2) + ":" + std::to_string(port);
    return member.process.call("empresa_entrar", {{"endereco", address},
                                                  {"codigo", invite.value["codigo"]},
                                                  {"nome", "M" + std::to_string(number)}});
}

Outcome publish(Machine &member, const std::string &project, const json &file) {
    return member.process.call("empresa_publicar", {{"projeto", project},
                                                    {"nome", project},
                                                    {"arquivo", file.dump()},
                                                    {"base", nullptr},
                                                    {"forcar", true}});
}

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
    auto q = company::Statement::prepare(*c, sql);
    return q->step().value_or(false) ? q->column_integer(0) : -1;
}

struct Acknowledged {
    std::string project;
    unsigned numero;
    std::string member_name;
    std::string file;
};

TEST(SeveralComputers, PublishStormWhileTheHostInvitesAndChangesRoles) {
    constexpr int members = 8, publications = 25;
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
    std::atomic<int> running = members, refused = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < members; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < publications; ++k) {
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
    int changes = 0;
    while (running > 0) {
        EXPECT_TRUE(host.process.call("empresa_convite_criar", {{"papeis", {"gerente"}}}).ok);
        const json roles = changes++ % 2 == 0 ? json{"vendedor"} : json{"dev"};
        EXPECT_TRUE(
            host.process.call("empresa_membro_papeis", {{"id", swinging}, {"papeis", roles}}).ok);
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(unexpected, std::vector<std::string>{});
    EXPECT_GT(changes, 1);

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
              static_cast<std::size_t>(members * publications));
}

TEST(SeveralComputers, HostKilledAgainAndAgainComesBackWhole) {
    Machine host;
    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    Machine ana, bia, newcomer;
    ASSERT_TRUE(join(host, ana, port, 0).ok);
    ASSERT_TRUE(join(host, bia, port, 1).ok);

    std::mutex lock;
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
                    {"p", r.value.get<unsigned>(), name, verificar_arquivo(file)->dump()});
            }
        };
        std::thread a(publisher, std::ref(ana), "M0"), b(publisher, std::ref(bia), "M1");
        // The newcomer leaves and joins again with a fresh invitation, over and over.
        std::thread c([&] {
            while (!stop) {
                (void)newcomer.process.call("empresa_sair");
                if (join(host, newcomer, port, 2).ok)
                    ++joins;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 300));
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
    EXPECT_GT(acknowledged.size(), 20u);
    EXPECT_GT(joins, 0);
}

} // namespace
} // namespace brindlecote::test
