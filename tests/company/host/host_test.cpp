// The host side on one simulated computer (and a second one as a member): servidor.json,
// turning the server on and off, its status, the host's own sign-in, and the guard of the
// administration commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "company/host/host.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "http_client.hpp"
#include "support.hpp"
#include "util/fd.hpp"
#include "util/small_file.hpp"

namespace brindlecote::test {
namespace {

using namespace company;
namespace fs = std::filesystem;

std::string read_text(const fs::path &p) {
    return read_small_file(-1, p.c_str(), 1 << 20).value_or("");
}

void write_text(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

Answer turn_on(Computer &pc, const std::string &company, const std::string &admin,
               nlohmann::json port = 0) {
    return pc.call("empresa_servidor_ligar",
                   {{"nomeEmpresa", company}, {"nomeAdmin", admin}, {"porta", port}});
}

// A listening socket on 0.0.0.0 holding a port, so that a start there fails.
UniqueFd hold_port(std::uint16_t &port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd.get(), 4), 0);
    socklen_t n = sizeof a;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

TEST(HostConfig, ReadTable) {
    const std::pair<const char *, std::optional<Config>> cases[] = {
        {R"({"ligado":true,"porta":4787,"nome_empresa":"Firma","admin_id":"ab"})",
         Config{true, 4787, "Firma", "ab"}},
        {R"({"ligado":false,"porta":0,"nome_empresa":"","extra":[1]})",
         Config{false, 0, "", std::nullopt}},
        {R"({"ligado":true,"porta":1,"nome_empresa":"x","admin_id":null}  )",
         Config{true, 1, "x", std::nullopt}},
        {R"({"ligado":true,"porta":70000,"nome_empresa":"x"})", std::nullopt},
        {R"({"ligado":true,"porta":"4787","nome_empresa":"x"})", std::nullopt},
        {R"({"ligado":true,"porta":-1,"nome_empresa":"x"})", std::nullopt},
        {R"({"ligado":true,"porta":1.5,"nome_empresa":"x"})", std::nullopt},
        {R"({"porta":4787,"nome_empresa":"x"})", std::nullopt},
        {R"({"ligado":true,"ligado":false,"porta":4787,"nome_empresa":"x"})", std::nullopt},
        {R"({"ligado":true,"porta":4787,"nome_empresa":"x"} x)", std::nullopt},
        {R"({"ligado":true,"porta":4787,"nome_empresa":"x","admin_id":5})", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        TempDir d;
        write_text(d / "servidor.json", text);
        EXPECT_EQ(ler_config(d.path), expected);
    }
    TempDir empty;
    EXPECT_EQ(ler_config(empty.path), std::nullopt);
}

TEST(HostConfig, WrittenFormAndNoTemporaryLeft) {
    TempDir d;
    ASSERT_TRUE(gravar_config(d / "empresa", Config{true, 4787, "Fi\"rma", std::nullopt}));
    EXPECT_EQ(read_text(d / "empresa" / "servidor.json"),
              "{\n  \"ligado\": true,\n  \"porta\": 4787,\n  \"nome_empresa\": \"Fi\\\"rma\",\n"
              "  \"admin_id\": null\n}");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(d / "empresa"))
        ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(ler_config(d / "empresa"), (Config{true, 4787, "Fi\"rma", std::nullopt}));
}

TEST(HostServer, FirstStartStatusSignInAndStop) {
    Computer host;
    // The first start needs a name for the administrator; the company name is checked first.
    EXPECT_EQ(turn_on(host, "   ", "Ana").value, "Informe o nome da empresa (até 100 letras).");
    EXPECT_EQ(turn_on(host, std::string(101, 'x'), "Ana").value,
              "Informe o nome da empresa (até 100 letras).");
    EXPECT_EQ(turn_on(host, "Firma", " ").value, "Informe seu nome.");
    EXPECT_EQ(host.call("empresa_servidor_status").value["erro"], "Informe seu nome.");

    const auto on = turn_on(host, "  Firma  ", "Ana");
    ASSERT_TRUE(on.ok) << on.text;
    const auto port = on.value["porta"].get<int>();
    EXPECT_GT(port, 0); // port 0 asked: the port bound is reported and saved
    EXPECT_EQ(on.value["ligado"], true);
    EXPECT_EQ(on.value["nome_empresa"], "Firma");
    EXPECT_EQ(on.value["local"], "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(on.value["pessoas"], 1);
    EXPECT_EQ(on.value["erro"], nullptr);
    EXPECT_EQ(on.value["inicio_automatico"], true);
    EXPECT_EQ(on.value["inicio_automatico_erro"], nullptr);
    std::vector<std::string> keys;
    for (const auto &[k, v] : on.value.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ligado", "porta", "nome_empresa", "enderecos",
                                              "enderecos_erro", "local", "pasta", "pessoas", "erro",
                                              "inicio_automatico", "inicio_automatico_erro"}));
    const auto config = ler_config(host.host.company_folder());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->porta, port);
    EXPECT_TRUE(config->ligado);
    EXPECT_EQ(config->nome_empresa, "Firma");
    ASSERT_TRUE(config->admin_id);

    // The host is a member of its own company through the loopback address.
    const auto me = host.session();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->endereco, "http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(me->membro.id, *config->admin_id);
    EXPECT_EQ(host.call("empresa_eu").value["empresa"]["nome"], "Firma");

    // Off: the file says so, start at login goes, the status shows the file's port.
    EXPECT_EQ(host.call("empresa_servidor_desligar").text, "null");
    EXPECT_FALSE(ler_config(host.host.company_folder())->ligado);
    EXPECT_FALSE(host.login.on);
    const auto off = host.call("empresa_servidor_status");
    EXPECT_EQ(off.value["ligado"], false);
    EXPECT_EQ(off.value["porta"], port);
    EXPECT_EQ(off.value["pessoas"], 0);
    EXPECT_EQ(off.value["enderecos"], ojson::array());
    EXPECT_EQ(send_request(static_cast<std::uint16_t>(port), "GET", "/v1/eu").status, 0);

    // A later start ignores the administrator's name and reuses the stored session.
    const auto token = host.host.host_tokens().ler();
    ASSERT_TRUE(turn_on(host, "Firma", "", port).ok);
    EXPECT_EQ(host.host.host_tokens().ler(), token);
}

TEST(HostServer, SamePortRestartsNothingAndATakenPortLeavesBothOff) {
    Computer host;
    const auto on = turn_on(host, "Firma", "Ana");
    ASSERT_TRUE(on.ok);
    const auto port = on.value["porta"].get<std::uint16_t>();
    const auto thread_id =
        host.host.locked([](EmpresaHost::Slot &s) { return s.servidor.value().thread.get_id(); })
            .value();
    const auto again = turn_on(host, "Outra", "", port);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.value["nome_empresa"], "Firma"); // names unused, file unchanged
    EXPECT_EQ(
        host.host.locked([](EmpresaHost::Slot &s) { return s.servidor.value().thread.get_id(); }),
        thread_id);

    std::uint16_t taken = 0;
    const auto holder = hold_port(taken);
    const auto moved = turn_on(host, "Firma", "", taken);
    ASSERT_FALSE(moved.ok);
    const std::string message = moved.value.get<std::string>();
    EXPECT_EQ(message.rfind("Não foi possível abrir a porta " + std::to_string(taken) +
                                "; confira se outro programa a está usando. ",
                            0),
              0u)
        << message;
    const auto status = host.call("empresa_servidor_status");
    EXPECT_EQ(status.value["ligado"], false);
    EXPECT_EQ(status.value["erro"], message);
    EXPECT_EQ(send_request(port, "GET", "/v1/eu").status, 0);    // the old server is gone too
    EXPECT_TRUE(ler_config(host.host.company_folder())->ligado); // the file is untouched
}

TEST(HostServer, OffAndOnRightAfterTrafficOnTheSamePort) {
    Computer host;
    const auto on = turn_on(host, "Firma", "Ana");
    ASSERT_TRUE(on.ok);
    const auto port = on.value["porta"].get<std::uint16_t>();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Connections closed by the server wait in TIME_WAIT on its side.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(send_request(port, "GET", "/v1/eu").status, 401);
        ASSERT_TRUE(host.call("empresa_servidor_desligar").ok);
        const auto again = turn_on(host, "Firma", "", port);
        ASSERT_TRUE(again.ok) << again.text;
    }
}

// The host's own administrator loses the role from the host's administration view while
// another administrator exists; the host then no longer administers, and the next start, by
// hand or at the next start of the program, acts as the other administrator instead of
// staying off for good.
TEST(HostServer, RestartAfterItsAdministratorWasRemovedOrDemoted) {
    struct Loss {
        const char *name;
        const char *command;
        nlohmann::json extra;
    };
    const Loss losses[] = {{"removed", "empresa_membro_remover", nlohmann::json::object()},
                           {"demoted", "empresa_membro_papeis", {{"papeis", {"dev"}}}}};
    const std::pair<const char *, std::function<void(Computer &)>> restarts[] = {
        {"off and on",
         [](Computer &host) {
             ASSERT_TRUE(host.call("empresa_servidor_desligar").ok);
             const auto again = turn_on(host, "Firma", "");
             ASSERT_TRUE(again.ok) << again.text;
         }},
        {"next start of the program",
         [](Computer &host) {
             stop_on_exit(host.host);
             resume_at_startup(host.host, &host.member);
             ASSERT_TRUE(servidor_rodando(host.host));
         }},
    };
    for (const auto &loss : losses)
        for (const auto &[restart_name, restart] : restarts) {
            SCOPED_TRACE(std::string(loss.name) + ", " + restart_name);
            Computer host;
            ASSERT_TRUE(turn_on(host, "Firma", "Ana").ok);
            const auto ana = ler_config(host.host.company_folder()).value().admin_id.value();
            std::string bruno;
            {
                auto k = abrir_banco(host.host.company_folder()).value();
                bruno = criar_membro_e_sessao(k, "Bruno", {Papel::dev}, 5)->member.id;
            }
            ASSERT_TRUE(
                host.call("empresa_membro_papeis", {{"id", bruno}, {"papeis", {"admin"}}}).ok);
            nlohmann::json args = loss.extra;
            args["id"] = ana;
            ASSERT_TRUE(host.call(loss.command, args).ok);
            EXPECT_EQ(host.call("empresa_membros").value,
                      "Este computador não administra mais a empresa.");

            restart(host);
            EXPECT_EQ(ler_config(host.host.company_folder())->admin_id, bruno);
            const auto members = host.call("empresa_membros");
            EXPECT_TRUE(members.ok) << members.text;
            EXPECT_EQ(host.call("empresa_servidor_status").value["erro"], nullptr);
        }
}

// Starts and stops that overlap leave servidor.json saying what the server really is, so the
// next start of the program neither starts a server that was off nor skips one that was on.
TEST(HostServer, OverlappingOnAndOffKeepTheFileInStepWithTheServer) {
    Computer host;
    const auto first = turn_on(host, "Firma", "Ana");
    ASSERT_TRUE(first.ok);
    const auto port = first.value["porta"].get<std::uint16_t>();
    // A command from a thread of its own, as the page's calls reach the blocking pool.
    const auto in_thread = [&host](const char *command, nlohmann::json args) {
        return std::thread([&host, command, args = std::move(args)] {
            boost::asio::io_context own;
            (void)host.call_on(own, command, args);
        });
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::thread on = in_thread("empresa_servidor_ligar",
                                   {{"nomeEmpresa", "Firma"}, {"nomeAdmin", ""}, {"porta", port}});
        std::thread off = in_thread("empresa_servidor_desligar", nlohmann::json::object());
        on.join();
        off.join();
        const auto config = ler_config(host.host.company_folder());
        ASSERT_TRUE(config);
        ASSERT_EQ(config->ligado, servidor_rodando(host.host));
    }
}

TEST(HostAdmin, GuardAndStoreRefusals) {
    Computer host;
    const char *commands[] = {"empresa_membros", "empresa_convites"};
    for (const char *command : commands)
        EXPECT_EQ(host.call(command).value, "Ligue o servidor da empresa primeiro.");
    EXPECT_EQ(host.call("empresa_convite_criar", {{"papeis", {"dev"}}}).value,
              "Ligue o servidor da empresa primeiro.");
    ASSERT_TRUE(turn_on(host, "Firma", "Ana").ok);
    const auto port = ler_config(host.host.company_folder())->porta;

    // Invitations: duplicated roles once each; a member joins with one.
    const auto made = host.call("empresa_convite_criar", {{"papeis", {"dev", "dev", "gerente"}}});
    ASSERT_TRUE(made.ok);
    EXPECT_EQ(made.text.rfind("{\"codigo\":", 0), 0u);
    const auto invites = host.call("empresa_convites");
    ASSERT_EQ(invites.value.size(), 1u);
    EXPECT_EQ(invites.value[0]["papeis"], ojson({"dev", "gerente"}));
    Computer bia;
    ASSERT_TRUE(bia.call("empresa_entrar", {{"endereco", "127.0.0.1:" + std::to_string(port)},
                                            {"codigo", made.value["codigo"]},
                                            {"nome", "Bia"}})
                    .ok);
    auto members = host.call("empresa_membros").value;
    ASSERT_EQ(members.size(), 2u);
    // Same second: the store orders them by id.
    const bool ana_first = members[0]["nome"] == "Ana";
    const std::string ana = members[ana_first ? 0 : 1]["id"];
    const std::string bia_id = members[ana_first ? 1 : 0]["id"];

    // The store's refusals reach the page unchanged; bad arguments never reach the store.
    EXPECT_EQ(host.call("empresa_membro_papeis", {{"id", ana}, {"papeis", ojson::array()}}).value,
              "Escolha pelo menos um papel.");
    EXPECT_EQ(host.call("empresa_membro_papeis", {{"id", ana}, {"papeis", {"dev"}}}).value,
              "Mantenha pelo menos um administrador na empresa.");
    EXPECT_EQ(host.call("empresa_membro_remover", {{"id", ana}}).value,
              "Mantenha pelo menos um administrador na empresa.");
    EXPECT_EQ(host.call("empresa_membro_remover", {{"id", "nobody"}}).value,
              "Membro não encontrado.");
    EXPECT_FALSE(host.call("empresa_membro_papeis", {{"id", ana}, {"papeis", {"chefe"}}}).ok);
    EXPECT_EQ(host.call("empresa_convite_revogar", {{"id", "nothing"}}).value,
              "Convite não encontrado.");

    // Bia becomes an administrator; Ana, the host's administrator, removes herself: the next
    // command says this computer no longer administers.
    ASSERT_TRUE(host.call("empresa_membro_papeis", {{"id", bia_id}, {"papeis", {"admin"}}}).ok);
    ASSERT_TRUE(host.call("empresa_membro_remover", {{"id", ana}}).ok);
    EXPECT_EQ(host.call("empresa_membros").value, "Este computador não administra mais a empresa.");
}

// Every administration command stops at each guard, and one that stopped changed nothing: the
// member it names keeps its roles and the invitation it names stays unrevoked.
TEST(HostAdmin, EveryCommandStopsAtEachGuard) {
    struct Targets {
        std::string member = "nobody", invitation = "none";
    };
    // Another administrator, a member and an invitation for the commands to aim at.
    auto populated = [](Computer &host) {
        Targets t;
        EXPECT_TRUE(turn_on(host, "Firma", "Ana").ok);
        auto k = abrir_banco(host.host.company_folder()).value();
        EXPECT_TRUE(criar_membro_e_sessao(k, "Bia", {Papel::admin}, 1));
        t.member = criar_membro_e_sessao(k, "Caio", {Papel::dev}, 1).value().member.id;
        EXPECT_TRUE(criar_convite(k, {Papel::dev}, 1));
        t.invitation = listar_convites(k).value().back().id;
        return t;
    };
    auto own_admin = [](Computer &host) {
        return ler_config(host.host.company_folder()).value().admin_id.value();
    };
    // Populated, then changed behind the host's back on a store connection of the test's own.
    auto changed_behind = [&](std::function<void(Connection &, const std::string &)> change) {
        return [&, change](Computer &host) {
            auto t = populated(host);
            auto k = abrir_banco(host.host.company_folder());
            change(k.value(), own_admin(host));
            return t;
        };
    };
    const std::string off = "Ligue o servidor da empresa primeiro.",
                      not_admin = "Este computador não administra mais a empresa.";
    struct Situation {
        const char *name;
        std::function<Targets(Computer &)> make;
        std::string text;
    };
    const Situation situations[] = {
        {"never turned on", [](Computer &) { return Targets{}; }, off},
        {"turned off",
         [&](Computer &host) {
             auto t = populated(host);
             EXPECT_TRUE(host.call("empresa_servidor_desligar").ok);
             return t;
         },
         off},
        {"its administrator demoted by another",
         changed_behind([](Connection &k, const std::string &admin) {
             EXPECT_TRUE(definir_papeis(k, admin, {Papel::dev}));
         }),
         not_admin},
        {"its administrator removed by another",
         changed_behind([](Connection &k, const std::string &admin) {
             EXPECT_TRUE(remover_membro(k, admin));
         }),
         not_admin},
        {"its administrator's sessions gone",
         changed_behind([](Connection &k, const std::string &admin) {
             auto q = Statement::prepare(k, "DELETE FROM sessoes WHERE membro_id = ?1");
             EXPECT_TRUE(q->text(1, admin).execute());
         }),
         not_admin},
        {"lock broken",
         [&](Computer &host) {
             auto t = populated(host);
             try {
                 (void)host.host.locked(
                     [](EmpresaHost::Slot &) -> int { throw std::runtime_error("broken"); });
             } catch (const std::runtime_error &) {
             }
             return t;
         },
         "interno"},
    };
    for (const auto &situation : situations) {
        SCOPED_TRACE(situation.name);
        Computer host;
        const Targets t = situation.make(host);
        const std::pair<const char *, nlohmann::json> commands[] = {
            {"empresa_membros", nlohmann::json::object()},
            {"empresa_membro_papeis", {{"id", t.member}, {"papeis", {"vendedor"}}}},
            {"empresa_membro_remover", {{"id", t.member}}},
            {"empresa_convites", nlohmann::json::object()},
            {"empresa_convite_criar", {{"papeis", {"dev"}}}},
            {"empresa_convite_revogar", {{"id", t.invitation}}},
        };
        for (const auto &[command, args] : commands) {
            const auto answer = host.call(command, args);
            EXPECT_FALSE(answer.ok) << command;
            EXPECT_EQ(answer.value, situation.text) << command;
        }
        if (t.member == "nobody")
            continue;
        auto k = abrir_banco(host.host.company_folder());
        ASSERT_TRUE(k);
        const auto member = membro_ativo_por_id(*k, t.member);
        ASSERT_TRUE(member && *member);
        EXPECT_EQ((*member)->papeis, std::vector<Papel>{Papel::dev});
        const auto invitations = listar_convites(*k);
        ASSERT_EQ(invitations->size(), 1u);
        EXPECT_FALSE(invitations->front().revogado_em);
    }
}

TEST(HostServer, TurnOnAgainAtStartUp) {
    Computer host;
    const auto folder = host.host.company_folder();
    // No file, or a file that says off: nothing starts.
    resume_at_startup(host.host, &host.member);
    EXPECT_FALSE(servidor_rodando(host.host));
    ASSERT_TRUE(gravar_config(folder, Config{true, 0, "Firma", std::nullopt}));
    // An empty store after a reboot: the start fails, the form shows why, the file stays.
    resume_at_startup(host.host, &host.member);
    EXPECT_FALSE(servidor_rodando(host.host));
    EXPECT_EQ(host.call("empresa_servidor_status").value["erro"], "Informe seu nome.");
    EXPECT_EQ(ler_config(folder), (Config{true, 0, "Firma", std::nullopt}));

    ASSERT_TRUE(turn_on(host, "Firma", "Ana").ok);
    stop_on_exit(host.host); // the tray's quit leaves the file saying on
    EXPECT_TRUE(ler_config(folder)->ligado);
    resume_at_startup(host.host, &host.member);
    EXPECT_TRUE(servidor_rodando(host.host));
    EXPECT_TRUE(host.session());
}

// A keyring locked when the server starts (from the page, or again when the program starts)
// refuses the host's own session; once the keyring answers, the host is a member of its own
// company without the server being started again.
TEST(HostServer, OwnSessionOnceALockedKeyringAnswers) {
    const std::pair<const char *, std::function<void(Computer &)>> starts[] = {
        {"from the page", [](Computer &host) { ASSERT_TRUE(turn_on(host, "Firma", "Ana").ok); }},
        {"at start-up",
         [](Computer &host) {
             host.credentials.fail_read.reset();
             host.credentials.fail_write.reset();
             ASSERT_TRUE(turn_on(host, "Firma", "Ana").ok);
             ASSERT_TRUE(host.call("empresa_sair").ok);
             stop_on_exit(host.host);
             host.credentials.fail_read = host.credentials.fail_write = "The collection is locked";
             resume_at_startup(host.host, &host.member);
             ASSERT_TRUE(servidor_rodando(host.host));
         }},
    };
    for (const auto &[name, start] : starts) {
        SCOPED_TRACE(name);
        Computer host;
        host.credentials.fail_read = host.credentials.fail_write = "The collection is locked";
        start(host);
        EXPECT_EQ(host.call("empresa_eu").code(), "keyring");
        EXPECT_FALSE(host.credentials.entries.contains("empresa"));
        host.credentials.fail_read.reset();
        host.credentials.fail_write.reset();
        const auto me = host.call("empresa_eu");
        ASSERT_TRUE(me.ok) << me.text;
        EXPECT_EQ(me.value["membro"]["nome"], "Ana");
        EXPECT_EQ(me.value["conectado"], true);
        EXPECT_TRUE(host.credentials.entries.contains("empresa"));
    }
}

// After a start at login the file names the administrator the server really runs as: it is
// written when it named none or another one, and left alone when it already names that one.
TEST(HostServer, StartAtLoginRewritesTheFileOnlyForAnotherAdministrator) {
    const auto file_id = [](const fs::path &p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_ino;
    };
    const std::pair<const char *, std::function<std::optional<std::string>(const Config &)>>
        stored[] = {
            {"none", [](const Config &) { return std::nullopt; }},
            {"another", [](const Config &) { return std::string(32, 'a'); }},
            {"the same", [](const Config &c) { return c.admin_id; }},
        };
    for (const auto &[name, admin_of] : stored) {
        SCOPED_TRACE(name);
        Computer host;
        const auto folder = host.host.company_folder();
        ASSERT_TRUE(turn_on(host, "Firma", "Ana").ok);
        const Config on = ler_config(folder).value();
        stop_on_exit(host.host);
        Config before = on;
        before.admin_id = admin_of(on);
        ASSERT_TRUE(gravar_config(folder, before));
        const auto inode = file_id(folder / "servidor.json");

        resume_at_startup(host.host, &host.member);
        ASSERT_TRUE(servidor_rodando(host.host));
        EXPECT_EQ(ler_config(folder), on);
        EXPECT_EQ(file_id(folder / "servidor.json") == inode, before.admin_id == on.admin_id);
    }
}

} // namespace
} // namespace brindlecote::test
