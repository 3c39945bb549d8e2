// The member side against a real company server on 127.0.0.1 (and a scripted one for answers a
// real server never gives): joining, refreshing, leaving, listing, opening and publishing,
// with the stored session and the cache as they end up on disk and in the credential store.
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "company/client/member.hpp"
#include "company/server/test_server.hpp"
#include "support.hpp"
#include "util/json_read.hpp"
#include "util/small_file.hpp"

namespace brindlecote::test {
namespace {

using namespace company;
namespace fs = std::filesystem;

std::string base_of(const TestServer &s) {
    return "http://127.0.0.1:" + std::to_string(s.port);
}

// Joins `pc` to `server` with a fresh invitation of `roles`.
Answer join(Computer &pc, TestServer &server, std::vector<Papel> roles = {Papel::dev},
            const std::string &name = "Bia") {
    const auto code = server.invitation(std::move(roles));
    return pc.call("empresa_entrar",
                   {{"endereco", base_of(server)}, {"codigo", code}, {"nome", name}});
}

Answer publish(Computer &pc, const std::string &project, const nlohmann::json &file,
               nlohmann::json base = nullptr, bool force = false) {
    return pc.call("empresa_publicar", {{"projeto", project},
                                        {"nome", "Projeto " + project},
                                        {"arquivo", file.dump()},
                                        {"base", base},
                                        {"forcar", force}});
}

bool has_tmp_files(const fs::path &folder) {
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(folder, ec))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            return true;
    return false;
}

TEST(CompanyAddress, Normalisation) {
    const std::pair<const char *, const char *> cases[] = {
        {"192.168.0.5", "http://192.168.0.5:4787"},
        {"192.168.0.5:4787/", "http://192.168.0.5:4787"},
        {"  http://192.168.0.5:4787//  ", "http://192.168.0.5:4787"},
        {"https://10.0.0.2", "https://10.0.0.2"},
        {"https://10.0.0.2/", "https://10.0.0.2"},
        {"http://10.0.0.2/base/", "http://10.0.0.2/base"},
        {"[::1]", "http://[::1]:4787"},
        {"[::1]:5000", "http://[::1]:5000"},
        {"servidor.local", "http://servidor.local:4787"},
        {"", nullptr},
        {"   ", nullptr},
        {"ftp://10.0.0.2", nullptr},
        {"HTTP://10.0.0.2", nullptr},
        {"http://", nullptr},
        {"http:///x", nullptr},
        {"10.0.0.2 :4787", nullptr},
        {"10.0.0.2\xc2\xa0x", nullptr}, // a no-break space inside
        {"10.0.0.2?a", nullptr},
        {"user@10.0.0.2", nullptr},
        {"10.0.0.2#x", nullptr},
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed);
        const auto got = normalizar_endereco(typed);
        if (expected == nullptr) {
            ASSERT_FALSE(got) << *got;
            EXPECT_EQ(got.error().code, "endereco");
        } else {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, expected);
        }
    }
    EXPECT_EQ(codificar_segmento("a b/\xc3\xa9-._~"), "a%20b%2F%C3%A9-._~");
}

TEST(CompanyCache, FoldersAndAtomicWrites) {
    TempDir root;
    // The folder depends on the company id only, never on the server's address.
    EXPECT_NE(pasta_da_empresa(root.path, "a"), pasta_da_empresa(root.path, "b"));
    EXPECT_EQ(pasta_da_empresa(root.path, "a").filename().string().size(), 32u);
    EXPECT_EQ(caminho_copia_local(root.path, "a", "p").filename().string().size(), 64u + 5);

    // Two refreshes writing the same list at once: each write lands whole, none fails, and no
    // temporary file is left (a fixed ".tmp" name would make one rename the other's half file).
    const fs::path target = pasta_da_empresa(root.path, "a") / "lista.json";
    std::atomic<int> failures{0};
    auto writer = [&](char fill) {
        for (int i = 0; i < 200; ++i)
            if (!escrever_arquivo(target, std::string(4096, fill)))
                ++failures;
    };
    std::thread t1(writer, 'x'), t2(writer, 'y');
    t1.join();
    t2.join();
    EXPECT_EQ(failures, 0);
    const auto text = read_small_file(-1, target.c_str(), 1 << 20).value_or("");
    EXPECT_TRUE(text == std::string(4096, 'x') || text == std::string(4096, 'y'));
    EXPECT_FALSE(has_tmp_files(root.path));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(CompanySession, StoredTextReadsBackAndHostileTextsReadAsNone) {
    const Sessao s{"http://10.0.0.2:4787", "tok",
                   Membro{"m1", "Bia", {Papel::dev}, 5, std::nullopt}, Empresa{"e1", "Firma"}};
    const std::string text = session_text(s);
    EXPECT_EQ(text.substr(0, 49), R"({"endereco":"http://10.0.0.2:4787","token":"tok",)");
    EXPECT_EQ(session_from_text(text), s);
    for (const char *bad :
         {"", "{}", "[]", R"({"endereco":"x","token":"t","membro":{}})",
          R"({"endereco":"x","endereco":"y","token":"t","membro":{},"empresa":{}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(session_from_text(bad));
    }
    // The page never sees the token.
    EXPECT_EQ(info_da_sessao(s, true).find("tok"), std::string::npos);
}

TEST(CompanyJoin, JoinsAndAnswersEachRefusal) {
    TestServer server;
    Computer pc;
    const auto joined = join(pc, server, {Papel::dev, Papel::gerente});
    ASSERT_TRUE(joined.ok) << joined.text;
    EXPECT_EQ(joined.value["membro"]["nome"], "Bia");
    EXPECT_EQ(joined.value["empresa"],
              ojson({{"id", server.company_record.id}, {"nome", "Firma de Teste"}}));
    EXPECT_EQ(joined.value["endereco"], base_of(server));
    EXPECT_EQ(joined.value["conectado"], true);
    EXPECT_EQ(joined.text.find("token"), std::string::npos);
    ASSERT_TRUE(pc.session());
    EXPECT_EQ(pc.session()->endereco, base_of(server));

    // Refusals: the invitation's state, and addresses that send nothing.
    const auto used = server.invitation({Papel::dev});
    ASSERT_TRUE(Computer()
                    .call("empresa_entrar",
                          {{"endereco", base_of(server)}, {"codigo", used}, {"nome", "X"}})
                    .ok);
    auto revoked_code = server.invitation({Papel::dev});
    const auto invitations = listar_convites(server.host).value();
    for (const auto &inv : invitations)
        if (!inv.usado_em) {
            ASSERT_TRUE(revogar_convite(server.host, inv.id));
        }
    struct Case {
        std::string endereco, codigo;
        const char *code;
    };
    const Case cases[] = {
        {base_of(server), used, "convite-usado"},
        {base_of(server), revoked_code, "convite-revogado"},
        {base_of(server), "ZZZZ-ZZZZ", "convite-invalido"},
        {"ftp://127.0.0.1", "ZZZZ-ZZZZ", "endereco"},
        {"http://127.0.0.1:" + std::to_string(closed_port()), "ZZZZ-ZZZZ", "sem-conexao"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Computer other;
        const auto r = other.call(
            "empresa_entrar", {{"endereco", c.endereco}, {"codigo", c.codigo}, {"nome", "Caio"}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.code(), c.code);
        EXPECT_FALSE(other.session());
    }
}

TEST(CompanyJoin, ScriptedRefusalsAndIncompleteAnswers) {
    struct Case {
        std::string answer;
        const char *code;
    };
    const Case cases[] = {
        {http_answer(400, R"({"erro":"invalido"})"), "convite-invalido"},
        {http_answer(400, R"({"erro":"vencido"})"), "convite-vencido"},
        {http_answer(400, "not json"), "convite-invalido"},
        {http_answer(429, R"({"erro":"tentativas"})"), "tentativas"},
        {http_answer(500, R"({"erro":"interno"})"), "resposta"},
        {http_answer(401, R"({"erro":"sessao"})"), "resposta"},
        {http_answer(200, R"({"token":"t","membro":{"id":"x"}})"), "resposta"},
        {http_answer(204, ""), "resposta"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedServer fake([&](const std::string &, const std::string &) { return c.answer; });
        Computer pc;
        const Sessao before{"http://10.9.9.9:4787", "old",
                            Membro{"m", "Ana", {Papel::dev}, 1, std::nullopt}, Empresa{"e", "E"}};
        ASSERT_TRUE(substituir_sessao(pc.member, before));
        const auto r = pc.call("empresa_entrar",
                               {{"endereco", fake.base()}, {"codigo", "AAAA-AAAA"}, {"nome", "N"}});
        EXPECT_EQ(r.code(), c.code);
        EXPECT_EQ(pc.session(), before); // a refusal never touches the stored session
    }
}

TEST(CompanyJoin, StoreThatRefusesSessionsSpendsNoInvitation) {
    TestServer server;
    Computer pc;
    pc.credentials.fail_write = "locked";
    const auto code = server.invitation({Papel::dev});
    const auto r =
        pc.call("empresa_entrar", {{"endereco", base_of(server)}, {"codigo", code}, {"nome", "B"}});
    EXPECT_EQ(r.code(), "keyring");
    EXPECT_FALSE(fs::exists(pc.data / "empresa-membro.json")); // never written in clear
    // The invitation is still good once the store works again.
    pc.credentials.fail_write.reset();
    EXPECT_TRUE(
        pc.call("empresa_entrar", {{"endereco", base_of(server)}, {"codigo", code}, {"nome", "B"}})
            .ok);
}

// A keyring that cannot be read at the join keeps the session it holds: the join is refused
// before the invitation is spent, and nothing is written over the stored session.
TEST(CompanyJoin, AnUnreadableStoreKeepsItsSessionAndSpendsNoInvitation) {
    TestServer first, second;
    Computer pc;
    ASSERT_TRUE(join(pc, first).ok);
    const auto stored = pc.credentials.entries.at("empresa");
    pc.credentials.fail_read = "The collection is locked";
    const auto code = second.invitation({Papel::dev});
    for (const std::string &codigo : {std::string("ZZZZ-0000"), code}) {
        SCOPED_TRACE(codigo);
        const auto r = pc.call("empresa_entrar",
                               {{"endereco", base_of(second)}, {"codigo", codigo}, {"nome", "B"}});
        EXPECT_EQ(r.code(), "keyring");
        EXPECT_EQ(pc.credentials.entries.at("empresa"), stored);
    }
    pc.credentials.fail_read.reset();
    EXPECT_TRUE(
        pc.call("empresa_entrar", {{"endereco", base_of(second)}, {"codigo", code}, {"nome", "B"}})
            .ok);
}

TEST(CompanyRefresh, OnlineOfflineRemovedAndLeft) {
    TestServer server;
    Computer pc;
    EXPECT_EQ(pc.call("empresa_eu").text, "null");
    ASSERT_TRUE(join(pc, server).ok);
    const auto me = pc.session()->membro;

    // The server's new record of this member is stored.
    ASSERT_TRUE(definir_papeis(server.host, me.id, {Papel::gerente}));
    auto online = pc.call("empresa_eu");
    ASSERT_TRUE(online.ok);
    EXPECT_EQ(online.value["conectado"], true);
    EXPECT_EQ(online.value["membro"]["papeis"], ojson({"gerente"}));
    EXPECT_EQ(pc.session()->membro.papeis, std::vector<Papel>{Papel::gerente});

    // A list in the cache, then the member is removed: 401 forgets session and cache.
    ASSERT_TRUE(pc.call("empresa_projetos").ok);
    const auto folder = pasta_da_empresa(pc.member.cache_root(), server.company_record.id);
    EXPECT_TRUE(fs::exists(folder / "lista.json"));
    ASSERT_TRUE(remover_membro(server.host, me.id));
    for (const char *command : {"empresa_eu", "empresa_projetos"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(
            substituir_sessao(pc.member, Sessao{base_of(server), "x", me, server.company_record}));
        ASSERT_TRUE(escrever_arquivo(folder / "lista.json", "[]"));
        EXPECT_EQ(pc.call(command).code(), "removido");
        EXPECT_FALSE(pc.session());
        EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_EQ(pc.call("empresa_eu").text, "null");
    EXPECT_EQ(pc.call("empresa_sair").text, "null"); // leaving without a company

    // Offline: the stored record, conectado false, nothing written.
    Computer away;
    ASSERT_TRUE(join(away, server).ok);
    server.stop();
    const auto offline = away.call("empresa_eu");
    ASSERT_TRUE(offline.ok);
    EXPECT_EQ(offline.value["conectado"], false);
    EXPECT_TRUE(away.session());
}

// A keyring that cannot be read (locked, or too slow to answer) is not "in no company": the
// page is told so and asks again, and the session is there once the keyring answers.
TEST(CompanyRefresh, AnUnreadableKeyringIsNotNoCompany) {
    TestServer server;
    Computer pc;
    pc.credentials.fail_read = "The collection is locked";
    EXPECT_EQ(pc.call("empresa_eu").code(), "keyring");
    pc.credentials.fail_read.reset();
    EXPECT_EQ(pc.call("empresa_eu").text, "null");

    ASSERT_TRUE(join(pc, server).ok);
    pc.credentials.fail_read = "The collection is locked";
    EXPECT_EQ(pc.call("empresa_eu").code(), "keyring");
    EXPECT_TRUE(pc.credentials.entries.contains("empresa")); // nothing forgotten meanwhile
    pc.credentials.fail_read.reset();
    const auto me = pc.call("empresa_eu");
    ASSERT_TRUE(me.ok);
    EXPECT_EQ(me.value["empresa"]["id"], server.company_record.id);
    EXPECT_EQ(me.value["conectado"], true);
}

// Every command that needs the stored session tells an unreadable keyring apart from no
// company, and a leave the keyring refuses keeps the session and its cache for a later try.
TEST(CompanyKeyring, CommandsThatNeedTheSessionSayTheKeyringIsUnavailable) {
    TestServer server;
    Computer pc;
    const std::pair<const char *, nlohmann::json> commands[] = {
        {"empresa_projetos", nlohmann::json::object()},
        {"empresa_abrir", {{"projeto", "p"}}},
        {"empresa_publicar",
         {{"projeto", "p"},
          {"nome", "P"},
          {"arquivo", test_file("x").dump()},
          {"base", nullptr},
          {"forcar", false}}},
    };
    for (const auto &[command, args] : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(pc.call(command, args).code(), "sem-empresa");
        pc.credentials.fail_read = "The collection is locked";
        EXPECT_EQ(pc.call(command, args).code(), "keyring");
        pc.credentials.fail_read.reset();
    }

    ASSERT_TRUE(join(pc, server).ok);
    ASSERT_TRUE(pc.call("empresa_projetos").ok);
    const auto folder = pasta_da_empresa(pc.member.cache_root(), server.company_record.id);
    ASSERT_TRUE(fs::exists(folder / "lista.json"));
    pc.credentials.fail_erase = "The collection is locked";
    pc.credentials.fail_write = "The collection is locked";
    EXPECT_EQ(pc.call("empresa_sair").code(), "keyring");
    EXPECT_TRUE(pc.credentials.entries.contains("empresa"));
    EXPECT_TRUE(fs::exists(folder / "lista.json"));
    pc.credentials.fail_erase.reset();
    pc.credentials.fail_write.reset();
    EXPECT_EQ(pc.call("empresa_sair").text, "null");
    EXPECT_FALSE(pc.session());
    EXPECT_FALSE(fs::exists(folder));
}

TEST(CompanyRefresh, ARefreshEndingAfterALeaveStoresNothing) {
    TestServer server;
    Computer pc;
    ASSERT_TRUE(join(pc, server).ok);
    const auto used = pc.session().value();
    // The refresh read the session, then the person left while the server answered.
    ASSERT_TRUE(esquecer_sessao(pc.member));
    EXPECT_FALSE(update_member(pc.member, used, used.membro));
    EXPECT_FALSE(pc.session());
    // A 401 of an old session after a new join keeps the new one.
    ASSERT_TRUE(join(pc, server).ok);
    const auto fresh = pc.session().value();
    forget_if_current(pc.member, used);
    EXPECT_EQ(pc.session(), fresh);
}

TEST(CompanyProjects, PublishOpenConflictsAndRetries) {
    TestServer server;
    Computer ana, bia;
    ASSERT_TRUE(join(ana, server, {Papel::dev}, "Ana").ok);
    ASSERT_TRUE(join(bia, server, {Papel::dev}, "Bia").ok);
    const auto v1 = test_file("one"), v2 = test_file("two"), v3 = test_file("three");
    const std::string project = "a b/\xc3\xa9";

    EXPECT_EQ(publish(ana, project, v1).text, "1");
    // Bia opened nothing: base none conflicts with version 1, forcing publishes 2.
    const auto conflict = publish(bia, project, v2);
    EXPECT_EQ(conflict.value,
              ojson({{"codigo", "conflito"}, {"numero", 1}, {"publicada_por", "Ana"}}));
    EXPECT_EQ(publish(bia, project, v2, nullptr, true).text, "2");
    // Base equal to the latest publishes; a base behind it conflicts.
    EXPECT_EQ(publish(ana, project, v3, 2).text, "3");
    EXPECT_EQ(publish(bia, project, v1, 2).value["numero"], 3);

    // A retried publication whose first answer was lost is recognised, not published twice;
    // another file from the same base still conflicts.
    EXPECT_EQ(publish(ana, project, v3, 2).text, "3");
    EXPECT_EQ(publish(ana, project, v1, 2).code(), "conflito");
    EXPECT_EQ(listar_projetos_publicados(server.host).value().front().ultima.numero, 3u);

    // Opening: the latest version and its file; cached for when the server is away.
    const auto opened = bia.call("empresa_abrir", {{"projeto", project}});
    ASSERT_TRUE(opened.ok) << opened.text;
    EXPECT_EQ(opened.value["versao"]["numero"], 3);
    EXPECT_EQ(opened.value["versao"]["publicada_por"], "Ana");
    EXPECT_EQ(opened.value["conectado"], true);
    EXPECT_EQ(
        parse_json(opened.value["arquivo"].get<std::string>()).value()["model"]["summary"]["pt"],
        "three");
    EXPECT_EQ(bia.call("empresa_abrir", {{"projeto", "other"}}).code(), "nao-encontrado");

    const auto listed = bia.call("empresa_projetos");
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(listed.value["projetos"].size(), 1u);
    EXPECT_EQ(listed.value["projetos"][0]["id"], project);
    EXPECT_EQ(listed.value["conectado"], true);

    // Not a presentation: refused before any request.
    EXPECT_EQ(bia.call("empresa_publicar", {{"projeto", "p"},
                                            {"nome", "n"},
                                            {"arquivo", "{"},
                                            {"base", nullptr},
                                            {"forcar", false}})
                  .code(),
              "arquivo");
    // A member without dev: the server's 403.
    Computer carla;
    ASSERT_TRUE(join(carla, server, {Papel::vendedor}, "Carla").ok);
    EXPECT_EQ(publish(carla, "q", v1).code(), "sem-permissao");

    server.stop();
    const auto cached = bia.call("empresa_projetos");
    EXPECT_EQ(cached.value["conectado"], false);
    EXPECT_EQ(cached.value["projetos"], listed.value["projetos"]);
    const auto offline = bia.call("empresa_abrir", {{"projeto", project}});
    EXPECT_EQ(offline.value["conectado"], false);
    EXPECT_EQ(offline.value["versao"]["numero"], 3);
    EXPECT_EQ(bia.call("empresa_abrir", {{"projeto", "never-opened"}}).code(), "sem-cache");
    EXPECT_EQ(publish(bia, project, v1, 3).code(), "sem-conexao");
    EXPECT_EQ(carla.call("empresa_projetos").value["projetos"], ojson::array()); // no list yet
    EXPECT_FALSE(has_tmp_files(bia.member.cache_root()));
}

// The cached list is the last one the server gave, after every change: a new project, a new
// version of the same length of text (only a digit differs), and no change at all.
TEST(CompanyProjects, TheCachedListFollowsEveryListing) {
    TestServer server;
    Computer bia;
    ASSERT_TRUE(join(bia, server, {Papel::dev}, "Bia").ok);
    const auto file =
        pasta_da_empresa(bia.member.cache_root(), bia.session()->empresa.id) / "lista.json";
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"no project yet", [] {}},
        {"a first project", [&] { ASSERT_EQ(publish(bia, "p", test_file("1")).text, "1"); }},
        {"its next version", [&] { ASSERT_EQ(publish(bia, "p", test_file("2"), 1).text, "2"); }},
        {"nothing changed", [] {}},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const auto listed = bia.call("empresa_projetos");
        ASSERT_TRUE(listed.ok) << listed.text;
        const auto cached = read_small_file(-1, file.c_str(), 1 << 20);
        ASSERT_TRUE(cached);
        EXPECT_EQ(ojson::parse(*cached), listed.value["projetos"]);
    }
    EXPECT_EQ(bia.call("empresa_projetos").value["projetos"][0]["ultima"]["numero"], 2);
}

TEST(CompanyProjects, ARetryAfterALostAnswerGetsTheStoredVersionBack) {
    TestServer server;
    std::atomic<bool> lose_next{false};
    LossyRelay relay(server.port, [&](const std::string &method, const std::string &path) {
        return method == "POST" && path.starts_with("/v1/projetos/") && lose_next.exchange(false);
    });
    Computer ana, bia;
    ASSERT_TRUE(ana.call("empresa_entrar", {{"endereco", relay.base()},
                                            {"codigo", server.invitation({Papel::dev})},
                                            {"nome", "Ana"}})
                    .ok);
    ASSERT_TRUE(join(bia, server, {Papel::dev}, "Bia").ok);
    const auto latest = [&] {
        return listar_projetos_publicados(server.host).value().front().ultima;
    };
    const auto v1 = test_file("one"), v2 = test_file("two"), v3 = test_file("three");

    // The server stores version 1, its answer never reaches Ana: the retry answers 1.
    lose_next = true;
    EXPECT_EQ(publish(ana, "p", v1).code(), "sem-conexao");
    EXPECT_EQ(relay.lost, 1);
    EXPECT_EQ(latest().numero, 1u);
    EXPECT_EQ(publish(ana, "p", v1).text, "1");
    EXPECT_EQ(latest().numero, 1u);

    // The same over a colleague's version: Bia's 2 is the base, Ana's 3 is lost and retried.
    EXPECT_EQ(publish(bia, "p", v2, 1).text, "2");
    lose_next = true;
    EXPECT_EQ(publish(ana, "p", v3, 2).code(), "sem-conexao");
    EXPECT_EQ(publish(ana, "p", v3, 2).text, "3");
    EXPECT_EQ(latest().numero, 3u);
    EXPECT_EQ(latest().publicada_por, "Ana");

    // What is not the very same publication still conflicts: another file from that base, and
    // the same file sent by someone else.
    EXPECT_EQ(publish(ana, "p", v2, 2).value,
              ojson({{"codigo", "conflito"}, {"numero", 3}, {"publicada_por", "Ana"}}));
    EXPECT_EQ(publish(bia, "p", v3, 2).code(), "conflito");
    EXPECT_EQ(latest().numero, 3u);
    EXPECT_EQ(relay.lost, 2);
}

TEST(CompanyProjects, OpeningTakesTheVersionTheFileAnswerNames) {
    // The list said version 1, but a publication landed before the file was read: the file
    // answer names version 2, and that is the label.
    const auto file = test_file("newer").dump();
    ScriptedServer fake([&](const std::string &, const std::string &path) {
        if (path == "/v1/projetos")
            return http_answer(200, R"([{"id":"p","nome":"P","ultima":{"numero":1,)"
                                    R"("publicada_em":10,"publicada_por":"Ana"}}])");
        return http_answer(200, file,
                           "Versao: {\"numero\":2,\"publicada_em\":20,\"publicada_por\":"
                           "\"Bia \\u00e9\"}\r\n");
    });
    Computer pc;
    ASSERT_TRUE(substituir_sessao(
        pc.member, Sessao{fake.base(), "t", Membro{"m", "Ana", {Papel::dev}, 1, std::nullopt},
                          Empresa{"e", "E"}}));
    const auto opened = pc.call("empresa_abrir", {{"projeto", "p"}});
    ASSERT_TRUE(opened.ok) << opened.text;
    EXPECT_EQ(opened.value["versao"],
              ojson({{"numero", 2}, {"publicada_em", 20}, {"publicada_por", "Bia \xc3\xa9"}}));
}

TEST(CompanyProjects, ScriptedAnswers) {
    const Sessao s{"", "t", Membro{"m", "Ana", {Papel::dev}, 1, std::nullopt}, Empresa{"e", "E"}};
    struct Case {
        const char *command;
        std::string list, file;
        const char *code; // empty: resolves
    };
    const std::string sound = test_file("x").dump();
    const std::string entry = R"([{"id":"p","nome":"P","ultima":{"numero":1,"publicada_em":1,)"
                              R"("publicada_por":"A"}}])";
    const Case cases[] = {
        {"empresa_projetos", http_answer(200, "{}"), "", "resposta"},
        {"empresa_projetos", http_answer(500, R"({"erro":"interno"})"), "", "resposta"},
        {"empresa_projetos", http_answer(413, ""), "", "arquivo"},
        {"empresa_abrir", http_answer(200, entry), http_answer(200, R"({"kind":"x"})"), "resposta"},
        {"empresa_abrir", http_answer(200, entry), http_answer(404, ""), "nao-encontrado"},
        {"empresa_abrir", http_answer(200, entry), http_answer(200, sound), ""},
        {"empresa_publicar", http_answer(200, "[]"), http_answer(200, R"({"numero":-1})"),
         "resposta"},
        {"empresa_publicar", http_answer(200, "[]"), http_answer(200, R"({"numero":4294967296})"),
         "resposta"},
        {"empresa_publicar", http_answer(200, "[]"), http_answer(413, ""), "arquivo"},
        {"empresa_publicar", http_answer(200, "[]"), http_answer(200, R"({"numero":7})"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.list + " " + c.file);
        ScriptedServer fake([&](const std::string &, const std::string &path) {
            return path == "/v1/projetos" ? c.list : c.file;
        });
        Computer pc;
        Sessao here = s;
        here.endereco = fake.base();
        ASSERT_TRUE(substituir_sessao(pc.member, here));
        const auto r = pc.call(c.command, {{"projeto", "p"},
                                           {"nome", "P"},
                                           {"arquivo", sound},
                                           {"base", nullptr},
                                           {"forcar", true}});
        EXPECT_EQ(r.ok, std::string(c.code).empty()) << r.text;
        if (!r.ok) {
            EXPECT_EQ(r.code(), c.code);
        }
    }
    // Without a session no command sends anything.
    Computer none;
    for (const char *command : {"empresa_projetos", "empresa_abrir", "empresa_publicar"})
        EXPECT_EQ(none.call(command, {{"projeto", "p"},
                                      {"nome", "P"},
                                      {"arquivo", sound},
                                      {"base", nullptr},
                                      {"forcar", false}})
                      .code(),
                  "sem-empresa");
}

} // namespace
} // namespace brindlecote::test
