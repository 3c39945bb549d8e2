// The page's mcp_* commands, through the dispatcher's rules as the page reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "helpers.hpp"
#include "ipc/dispatch.hpp"
#include "mcp/app.hpp"
#include "mcp/commands.hpp"

namespace brindlecote {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

struct Outcome {
    bool ok = false;
    json value;
};

Outcome call(App &app, std::string name, json args = json::object()) {
    Outcome s;
    bool answered = false;
    Call c{Request{std::move(name), std::move(args), {}}, Reply([&](bool ok, std::string body) {
               answered = true;
               s = {ok, json::parse(body)};
           }),
           &app};
    EXPECT_TRUE(dispatch_with_table(mcp_commands, c));
    EXPECT_TRUE(answered);
    return s;
}

Outcome ok(json v) {
    return {true, std::move(v)};
}
Outcome refusal(json v) {
    return {false, std::move(v)};
}

void expect_outcome(const Outcome &got, const Outcome &expected) {
    EXPECT_EQ(got.ok, expected.ok) << got.value.dump();
    EXPECT_EQ(got.value, expected.value);
}

class McpCommands : public ::testing::Test {
  protected:
    McpCommands() {
        app.data_dir = data_dir.path / "dev.tarvokine.brindlecote";
        app.mcp = &memory;
        exchange = app.data_dir / "mcp";
    }
    // A request file as the server writes it.
    std::string request(std::string id, std::uint64_t created, std::uint64_t window = 15'000,
                        std::string status = "pendente", json args = json::object()) {
        if (id.size() < 32)
            id = std::string(32 - id.size(), '0') + id;
        test::write_text(exchange / "pedidos" / (id + ".json"), json{{"acao", "ir_para"},
                                                                     {"args", std::move(args)},
                                                                     {"criadoEm", created},
                                                                     {"expiraEm", created + window},
                                                                     {"id", id},
                                                                     {"situacao", status}}
                                                                    .dump());
        return id;
    }
    json read_request(const std::string &id) {
        return test::read_json(exchange / "pedidos" / (id + ".json"));
    }
    TempDir data_dir;
    mcp::RequestMemory memory;
    App app;
    fs::path exchange;
};

TEST_F(McpCommands, TurnOnAndOff) {
    const std::pair<json, Outcome> cases[] = {
        {json{{"on", true}, {"until", nullptr}}, refusal("invalid")},
        {json{{"on", true}}, refusal("invalid")},
        {json{{"on", true}, {"until", "2025-03-01"}}, refusal("invalid")},
        {json{{"on", false}}, ok(nullptr)}, // nothing to delete is no error
        {json{{"on", "sim"}},
         refusal("invalid args `on` for command `mcp_set`: invalid type: string \"sim\", "
                 "expected a boolean")},
    };
    for (const auto &[args, expected] : cases) {
        SCOPED_TRACE(args.dump());
        expect_outcome(call(app, "mcp_set", args), expected);
        EXPECT_FALSE(fs::exists(exchange / "ligado.json"));
    }

    // On: the date is stored exactly as sent, in private folders and files.
    expect_outcome(call(app, "mcp_set", {{"on", true}, {"until", "2999-01-01T00:00Z"}}),
                   ok(nullptr));
    EXPECT_EQ(test::read_text(exchange / "ligado.json"), R"({"ate":"2999-01-01T00:00Z"})");
    EXPECT_EQ(fs::status(exchange).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(exchange / "projetos").permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(fs::status(exchange / "ligado.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(call(app, "mcp_status").value["ligado"], true);

    // Off: snapshots and the switch go, the log, requests and proposals stay.
    expect_outcome(call(app, "mcp_publish", {{"name", "a"}, {"snapshot", {{"projeto", "a"}}}}),
                   ok(true));
    test::write_text(exchange / "registro.jsonl", "{}\n");
    test::write_text(exchange / "pedidos" / "x.json", "{}");
    test::write_text(exchange / "propostas" / "x.json", "{}");
    expect_outcome(call(app, "mcp_set", {{"on", false}, {"until", nullptr}}), ok(nullptr));
    EXPECT_FALSE(fs::exists(exchange / "projetos"));
    EXPECT_FALSE(fs::exists(exchange / "ligado.json"));
    EXPECT_TRUE(fs::exists(exchange / "registro.jsonl"));
    EXPECT_TRUE(fs::exists(exchange / "pedidos" / "x.json"));
    EXPECT_TRUE(fs::exists(exchange / "propostas" / "x.json"));
    EXPECT_EQ(call(app, "mcp_status").value["ligado"], false);

    // A date in the past is accepted: the integration is simply off at once.
    expect_outcome(call(app, "mcp_set", {{"on", true}, {"until", "2001-01-01T00:00:00Z"}}),
                   ok(nullptr));
    EXPECT_EQ(call(app, "mcp_status").value["ligado"], false);
}

TEST_F(McpCommands, WithoutDataFolder) {
    app.data_dir.clear();
    expect_outcome(call(app, "mcp_set", {{"on", false}}), refusal("no data dir"));
    expect_outcome(call(app, "mcp_publish", {{"name", "a"}, {"snapshot", 1}}),
                   refusal("no data dir"));
    expect_outcome(call(app, "mcp_requests", {{"desde", 0}}), ok(json::array()));
    expect_outcome(call(app, "mcp_proposals"), ok(json::array()));
    expect_outcome(call(app, "mcp_request_set", {{"id", "x"}, {"desde", 0}, {"situacao", "feito"}}),
                   refusal("no data dir"));
    expect_outcome(
        call(app, "mcp_proposal_set", {{"projeto", "a"}, {"id", "1"}, {"situacao", "valido"}}),
        refusal("no data dir"));
    const auto s = call(app, "mcp_status").value;
    EXPECT_EQ(s["ligado"], false);
    EXPECT_EQ(s["registro"], json::array());
    EXPECT_EQ(s["ambiente"], json::object());
}

// An exchange folder that someone else may write in, or a link to one, is not used at all:
// the request planted in it is not listed, the integration reads as off, and neither the
// switch nor the log is written there. The same folder made private is listed as usual.
TEST_F(McpCommands, ExchangeFolderOthersCouldWriteIsNotUsed) {
    const std::uint64_t now = wall_clock_ms();
    const fs::path elsewhere = data_dir.path / "elsewhere";
    const struct {
        const char *name;
        bool used;
        std::function<void()> make; // turns the planted folder `elsewhere` into the exchange
    } cases[] = {
        {"private", true, [&] { fs::rename(elsewhere, exchange); }},
        {"writable by others", false,
         [&] {
             fs::rename(elsewhere, exchange);
             fs::permissions(exchange, fs::perms::all);
         }},
        {"writable by the group", false,
         [&] {
             fs::rename(elsewhere, exchange);
             fs::permissions(exchange, fs::perms::owner_all | fs::perms::group_all);
         }},
        {"a link to a private folder", false,
         [&] { fs::create_directory_symlink(elsewhere, exchange); }},
        {"another user's", false,
         [&] {
             fs::rename(elsewhere, exchange);
             ASSERT_EQ(::chown(exchange.c_str(), ::geteuid() == 0 ? 65534 : ::geteuid(), -1), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "another user's" && ::geteuid() != 0)
            continue; // only the superuser can give a folder away
        fs::remove_all(exchange);
        fs::remove_all(elsewhere);
        ASSERT_TRUE(mcp::create_folders(elsewhere / "pedidos"));
        fs::create_directories(exchange.parent_path());
        const fs::path planted = exchange;
        exchange = elsewhere;
        test::set_switch(exchange);
        const auto id = request("1", now - 100);
        exchange = planted;
        c.make();
        const auto listed = call(app, "mcp_requests", {{"desde", now - 5'000}});
        ASSERT_TRUE(listed.ok);
        EXPECT_EQ(listed.value.size(), c.used ? 1u : 0u);
        EXPECT_EQ(call(app, "mcp_status").value["ligado"], c.used);
        EXPECT_EQ(mcp::integracao_ligada(exchange), c.used);
        mcp::registrar(exchange, json{{"ferramenta", "x"}});
        EXPECT_EQ(fs::exists(exchange / "registro.jsonl"), c.used);
        if (!c.used) {
            expect_outcome(call(app, "mcp_set", {{"on", true}, {"until", "2999-01-01T00:00Z"}}),
                           refusal("no data dir"));
            EXPECT_EQ(test::read_text(exchange / "ligado.json"),
                      R"({"ate":"2999-01-01T00:00:00.000Z"})");
        }
        fs::remove_all(exchange);
        fs::remove_all(elsewhere);
    }
}

// Each subfolder is held to the same rule as the exchange folder: a `pedidos` that others may
// write in, or a link to one, would take requests they planted.
TEST_F(McpCommands, SubfolderOthersCouldWriteIsNotUsed) {
    const std::uint64_t now = wall_clock_ms();
    const fs::path elsewhere = data_dir.path / "elsewhere";
    const struct {
        const char *name;
        std::function<void(const fs::path &)> make; // spoils the subfolder
    } spoilers[] = {
        {"writable by others", [](const fs::path &f) { fs::permissions(f, fs::perms::all); }},
        {"writable by the group",
         [](const fs::path &f) {
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_all);
         }},
        {"a link to a private folder",
         [&](const fs::path &f) {
             fs::rename(f, elsewhere);
             fs::create_directory_symlink(elsewhere, f);
         }},
    };
    for (const char *sub : {"pedidos", "propostas", "projetos"}) {
        for (const auto &spoiler : spoilers) {
            SCOPED_TRACE(std::string(sub) + ", " + spoiler.name);
            fs::remove_all(exchange);
            fs::remove_all(elsewhere);
            for (const char *folder : {"pedidos", "propostas", "projetos"})
                ASSERT_TRUE(mcp::create_folders(exchange / folder));
            test::set_switch(exchange);
            request("1", now - 100);
            ASSERT_EQ(call(app, "mcp_requests", {{"desde", now - 5'000}}).value.size(), 1u);
            spoiler.make(exchange / sub);
            EXPECT_EQ(call(app, "mcp_requests", {{"desde", now - 5'000}}).value, json::array());
            EXPECT_EQ(call(app, "mcp_status").value["ligado"], false);
            EXPECT_FALSE(mcp::integracao_ligada(exchange));
        }
    }
    fs::remove_all(exchange);
    fs::remove_all(elsewhere);
}

TEST_F(McpCommands, PublishKeepsTheLimitAndTheNames) {
    expect_outcome(call(app, "mcp_publish", {{"name", "a"}, {"snapshot", {{"x", 1}}}}), ok(false));
    EXPECT_FALSE(fs::exists(exchange / "projetos"));
    test::set_switch(exchange);

    // {"p":"…"} of exactly 2,000,000 bytes compact is accepted; one byte more is not.
    const std::size_t envelope = json{{"p", ""}}.dump().size();
    const json exact{{"p", std::string(2'000'000 - envelope, 'x')}};
    const json too_big{{"p", std::string(2'000'001 - envelope, 'x')}};
    expect_outcome(call(app, "mcp_publish", {{"name", "grande"}, {"snapshot", exact}}), ok(true));
    expect_outcome(call(app, "mcp_publish", {{"name", "grande2"}, {"snapshot", too_big}}),
                   refusal("too-big"));

    // Written compact with sorted keys; projects whose readable names clash keep their own file.
    expect_outcome(
        call(app, "mcp_publish",
             {{"name", "a/b"}, {"snapshot", json::parse(R"({"z": 1, "projeto": "a/b"})")}}),
        ok(true));
    expect_outcome(call(app, "mcp_publish", {{"name", "a-b"}, {"snapshot", {{"projeto", "a-b"}}}}),
                   ok(true));
    std::set<std::string> contents;
    for (const auto &e : fs::directory_iterator(exchange / "projetos")) {
        if (e.path().filename().string().starts_with("a-b-"))
            contents.insert(test::read_text(e.path()));
    }
    EXPECT_EQ(contents,
              (std::set<std::string>{R"({"projeto":"a/b","z":1})", R"({"projeto":"a-b"})"}));
    // A later publish of the same project replaces its file.
    expect_outcome(call(app, "mcp_publish", {{"name", "A/B"}, {"snapshot", {{"projeto", "A/B"}}}}),
                   ok(true));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(exchange / "projetos"))
        ++files;
    EXPECT_EQ(files, 3u); // big, a/b (now A/B), a-b
}

TEST_F(McpCommands, StatusReadsTheNewest20LogLines) {
    test::set_switch(exchange);
    std::string text;
    for (int i = 0; i < 30; ++i) {
        if (i == 15 || i == 25)
            text += "{quebrada\r\n";
        else
            text += json{{"em", i}}.dump() + "\r\n";
    }
    test::write_text(exchange / "registro.jsonl", text);
    const auto s = call(app, "mcp_status");
    ASSERT_TRUE(s.ok);
    const auto &log_entries = s.value["registro"];
    ASSERT_EQ(log_entries.size(), 18u);
    EXPECT_EQ(log_entries.front(), json({{"em", 29}}));
    EXPECT_EQ(log_entries.back(), json({{"em", 10}}));
    EXPECT_EQ(s.value["ligado"], true);
    EXPECT_EQ(s.value["comando"], fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(s.value["ambiente"], json({{"XDG_DATA_HOME", data_dir.path.string()}}));
}

// A log written before lines were capped: the status shows its long lines cut as new ones are.
TEST_F(McpCommands, StatusCapsLongOldLines) {
    test::set_switch(exchange);
    const json old_line{{"em", 1}, {"ferramenta", std::string(2'000'000, 'f')}, {"projeto", "p"}};
    test::write_text(exchange / "registro.jsonl", old_line.dump() + "\n");
    const auto s = call(app, "mcp_status");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.value["registro"].size(), 1u);
    EXPECT_EQ(s.value["registro"][0], mcp::capped_log_entry(old_line));
    EXPECT_LT(s.value.dump().size(), 5'000u);
}

TEST_F(McpCommands, ListRequests) {
    expect_outcome(call(app, "mcp_requests", {{"desde", 0}}), ok(json::array()));
    test::set_switch(exchange);
    const std::uint64_t now = wall_clock_ms();
    const std::uint64_t since = now - 5'000;
    const auto old = request("1", since - 1); // from before the session
    const auto newer = request("2", now - 100);
    const auto older = request("3", now - 2'000);
    request("4", now - 50, 15'000, "feito");
    test::write_text(exchange / "pedidos" / "junk.json", "{");
    fs::create_directories(exchange / "pedidos" / (newer + ".lock"));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto r = call(app, "mcp_requests", {{"desde", since}});
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.value.size(), 2u);
        EXPECT_EQ(r.value[0]["id"], older); // oldest first
        EXPECT_EQ(r.value[1]["id"], newer);
        fs::remove(exchange / "pedidos" / (newer + ".lock"));
    }
    const auto v = read_request(old);
    EXPECT_EQ(v["situacao"], "erro");
    EXPECT_EQ(v["mensagem"], mcp::expired_request_message);

    // Claimed requests drop out; new ones show up; finished files are remembered, not reread.
    expect_outcome(
        call(app, "mcp_request_set", {{"id", older}, {"desde", since}, {"situacao", "fazendo"}}),
        ok(true));
    const auto another = request("5", now);
    const auto r = call(app, "mcp_requests", {{"desde", since}});
    ASSERT_EQ(r.value.size(), 2u);
    EXPECT_EQ(r.value[0]["id"], newer);
    EXPECT_EQ(r.value[1]["id"], another);
    // old (now "erro"), the "feito" one, older ("fazendo") and the unparsable junk
    EXPECT_EQ(memory.known(), 4u);
    // Files that are gone are forgotten.
    fs::remove(exchange / "pedidos" / (old + ".json"));
    (void)call(app, "mcp_requests", {{"desde", since}});
    EXPECT_EQ(memory.known(), 3u);
}

// Requests left in the folder by servers that went away, each in a folder of its own with a
// fresh memory, listed three times (a pending request past its window becomes "erro" in the
// first listing, is read again in the second and is due in the third). An answered or claimed
// request goes once its window has ended and its keep is over; while its window is open it stays
// whatever the keep, as its server may still be waiting to read it. Pending requests inside
// their window, files that do not parse and states of no one's stay.
TEST_F(McpCommands, LeftRequestsAreSweptOnceTheirKeepIsOver) {
    test::set_switch(exchange);
    const std::uint64_t now = wall_clock_ms();
    const struct {
        const char *name;
        std::string status; // empty: a file that does not parse
        std::int64_t window_ends_in_ms;
        bool zero_keep;
        bool removed;
    } cases[] = {
        {"answered, window over", "feito", -1'000, true, true},
        {"failed, window over", "erro", -1'000, true, true},
        {"claimed, window over", "fazendo", -1'000, true, true},
        {"answered, window open", "feito", 10'000, true, false},
        {"claimed, window open", "fazendo", 10'000, true, false},
        {"answered, keep not over", "feito", -1'000, false, false},
        {"claimed, keep not over", "fazendo", -120'000, false, false},
        {"pending inside its window", "pendente", 10'000, true, false},
        {"pending past its window", "pendente", -1'000, true, true},
        {"a state of no one's", "outra", -1'000, true, false},
        {"a file that does not parse", "", -1'000, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(exchange / "pedidos");
        mcp::RequestMemory fresh;
        if (c.zero_keep)
            fresh.keep_answered = fresh.keep_claimed = std::chrono::milliseconds(0);
        app.mcp = &fresh;
        const std::uint64_t ends = now + c.window_ends_in_ms;
        const auto id = request("1", ends - 15'000, 15'000, c.status.empty() ? "x" : c.status);
        const fs::path file = exchange / "pedidos" / (id + ".json");
        if (c.status.empty())
            test::write_text(file, "{\"situacao\":");
        for (int listing = 0; listing < 3; ++listing) {
            const auto r = call(app, "mcp_requests", {{"desde", now - 60'000}});
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.value.size(), c.status == "pendente" && !c.removed ? 1u : 0u);
        }
        EXPECT_EQ(fs::exists(file), !c.removed);
        EXPECT_FALSE(fs::exists(exchange / "pedidos" / (id + ".lock")));
        app.mcp = &memory;
    }
}

// A folder full of old answered requests, from a day before the app started, and one new
// request: the listing reads new files newest first within its budget, so it finds the new
// request at once, and leaves the rest to the sweep (one at a time); after the sweep the
// listings pass over all of them.
TEST_F(McpCommands, ListingReadsNewFilesFirstAndLeavesThePileToTheSweep) {
    test::set_switch(exchange);
    const std::uint64_t now = wall_clock_ms();
    const auto day_before = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int i = 0; i < 20; ++i) {
        const auto id = request("a" + std::to_string(i), now - 86'400'000, 15'000, "feito",
                                {{"x", std::string(10'000, 'x')}});
        fs::last_write_time(exchange / "pedidos" / (id + ".json"), day_before);
    }
    const auto fresh = request("f", now - 100);
    const struct {
        std::size_t reads, bytes;
        std::size_t known; // old files read by the first listing
    } budgets[] = {
        {3, 16 << 20, 2}, // the new request and two old ones
        {64, 25'000, 2},  // the new request (small) and two of 10 KB
        {64, 0, 0},       // at least one file: the newest
        {1, 16 << 20, 0},
    };
    for (const auto &b : budgets) {
        SCOPED_TRACE(testing::Message() << b.reads << " files, " << b.bytes << " bytes");
        mcp::RequestMemory m;
        m.reads_per_listing = b.reads;
        m.bytes_per_listing = b.bytes;
        auto listed = mcp::list_requests(exchange, now - 5'000, &m);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]["id"], fresh);
        EXPECT_EQ(m.known(), b.known);
        auto turn = m.take_sweep();
        ASSERT_TRUE(turn);
        EXPECT_FALSE(m.take_sweep()) << "one sweep at a time";
        mcp::sweep_requests(exchange, m);
        turn.reset();
        EXPECT_EQ(m.known(), 20u);
        listed = mcp::list_requests(exchange, now - 5'000, &m);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_FALSE(m.take_sweep()) << "nothing left unread, nothing due";
    }
}

TEST_F(McpCommands, RequestsCreatedTogetherKeepListingOrder) {
    test::set_switch(exchange);
    const std::uint64_t now = wall_clock_ms();
    for (const char *id : {"a1", "b2", "c3", "d4", "e5", "f6"})
        request(id, now);
    std::vector<json> listing;
    for (const auto &e : fs::directory_iterator(exchange / "pedidos"))
        listing.push_back(test::read_json(e.path())["id"]);
    const auto r = call(app, "mcp_requests", {{"desde", 0}});
    ASSERT_EQ(r.value.size(), listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(r.value[i]["id"], listing[i]);
}

TEST_F(McpCommands, MoveRequest) {
    test::set_switch(exchange);
    const std::uint64_t now = wall_clock_ms();
    const std::uint64_t since = now - 1'000;
    const auto id =
        request("abc", now, 15'000, "pendente", {{"projeto", "octo/x"}, {"aba", "map"}});
    const auto original = test::read_text(exchange / "pedidos" / (id + ".json"));
    auto move_request = [&](json extra) {
        json a{{"id", id}, {"desde", since}};
        a.update(extra);
        return call(app, "mcp_request_set", a);
    };

    // Refusals that leave the file as it was.
    expect_outcome(
        call(app, "mcp_request_set", {{"id", "mau"}, {"desde", 0}, {"situacao", "pendente"}}),
        refusal("invalid request status"));
    expect_outcome(
        call(app, "mcp_request_set", {{"id", "mau"}, {"desde", 0}, {"situacao", "feito"}}),
        refusal("invalid request id"));
    expect_outcome(move_request({{"situacao", "feito"}}), ok(false));
    expect_outcome(move_request({{"id", std::string(32, 'f')}, {"situacao", "fazendo"}}),
                   ok(false)); // no file
    EXPECT_EQ(test::read_text(exchange / "pedidos" / (id + ".json")), original);

    // A lock held by someone else: the system's text, nothing changed.
    fs::create_directories(exchange / "pedidos" / (id + ".lock"));
    expect_outcome(move_request({{"situacao", "fazendo"}}), refusal(std::strerror(EEXIST)));
    fs::remove(exchange / "pedidos" / (id + ".lock"));
    EXPECT_EQ(test::read_text(exchange / "pedidos" / (id + ".json")), original);

    // Claim, then a second claim and another session's finish are refused.
    expect_outcome(move_request({{"situacao", "fazendo"}}), ok(true));
    auto p = read_request(id);
    EXPECT_EQ(p["situacao"], "fazendo");
    EXPECT_EQ(p["sessao"], since);
    EXPECT_EQ(p["resultado"], nullptr);
    EXPECT_EQ(p["mensagem"], nullptr);
    expect_outcome(move_request({{"situacao", "fazendo"}}), ok(false));
    expect_outcome(move_request({{"situacao", "feito"}, {"desde", since + 1}}), ok(false));

    // Finishing writes the answer and one audit line with all five keys.
    expect_outcome(move_request({{"situacao", "feito"}, {"resultado", {{"editado", true}}}}),
                   ok(true));
    p = read_request(id);
    EXPECT_EQ(p["situacao"], "feito");
    EXPECT_EQ(p["resultado"], json({{"editado", true}}));
    const auto line = json::parse(test::read_text(exchange / "registro.jsonl"));
    EXPECT_EQ(line["ferramenta"], "ir_para");
    EXPECT_EQ(line["projeto"], "octo/x");
    EXPECT_EQ(line["situacao"], "feito");
    EXPECT_EQ(line["mensagem"], nullptr);
    EXPECT_EQ(line.size(), 5u);
    expect_outcome(move_request({{"situacao", "erro"}}), ok(false)); // final
    // No lock directory is left behind by any of it.
    for (const auto &e : fs::directory_iterator(exchange / "pedidos"))
        EXPECT_NE(e.path().extension(), ".lock");
}

TEST_F(McpCommands, ClaimWhileOffBecomesAnError) {
    test::set_switch(exchange, false);
    const std::uint64_t now = wall_clock_ms();
    const auto id = request("abc", now);
    expect_outcome(
        call(app, "mcp_request_set", {{"id", id}, {"desde", 0}, {"situacao", "fazendo"}}),
        ok(false));
    const auto p = read_request(id);
    EXPECT_EQ(p["situacao"], "erro");
    EXPECT_EQ(p["mensagem"], mcp::expired_request_message);
    EXPECT_FALSE(p.contains("sessao"));
    EXPECT_FALSE(p.contains("resultado"));
}

TEST_F(McpCommands, ProposalsAndVerdicts) {
    expect_outcome(call(app, "mcp_proposals"), ok(json::array()));
    auto proposal = [&](std::string project, std::string id, std::string status) {
        const json p{{"criadoEm", 1},
                     {"id", id},
                     {"projeto", project},
                     {"roteiro", "{}"},
                     {"situacao", status}};
        test::write_text(mcp::caminho_proposta(exchange, project), p.dump());
        return p;
    };
    const auto held = proposal("octo/a", "10", "pendente");
    const auto valid = proposal("octo/b", "11", "valido");
    for (const char *s : {"aplicado", "problemas", "descartado"})
        proposal(std::string("octo/") + s, "12", s);
    test::write_text(exchange / "propostas" / "broken.json", "{\"situacao\":\"pendente\"");
    fs::create_directories(exchange / "propostas" / "folder");
    auto list = call(app, "mcp_proposals").value;
    std::sort(list.begin(), list.end(), [](auto &a, auto &b) { return a["id"] < b["id"]; });
    EXPECT_EQ(list, json::array({held, valid}));

    auto verdict = [&](json a) { return call(app, "mcp_proposal_set", a); };
    expect_outcome(verdict({{"projeto", "octo/a"}, {"id", "10"}, {"situacao", "pendente"}}),
                   refusal("invalid"));
    expect_outcome(verdict({{"projeto", "octo/nada"}, {"id", "10"}, {"situacao", "valido"}}),
                   refusal("gone"));
    // A project whose readable name clashes with octo/a does not reach octo/a's proposal.
    expect_outcome(verdict({{"projeto", "octo-a"}, {"id", "10"}, {"situacao", "valido"}}),
                   refusal("gone"));
    // The verdict on a replaced proposal lands nowhere.
    const auto before = test::read_text(mcp::caminho_proposta(exchange, "octo/a"));
    expect_outcome(verdict({{"projeto", "octo/a"}, {"id", "9"}, {"situacao", "aplicado"}}),
                   ok(nullptr));
    EXPECT_EQ(test::read_text(mcp::caminho_proposta(exchange, "octo/a")), before);

    expect_outcome(verdict({{"projeto", "OCTO/A"},
                            {"id", "10"},
                            {"situacao", "problemas"},
                            {"problemas", {"cenas: faltam passos"}},
                            {"mensagem", "Corrija"}}),
                   ok(nullptr));
    auto p = test::read_json(mcp::caminho_proposta(exchange, "octo/a"));
    EXPECT_EQ(p["situacao"], "problemas");
    EXPECT_EQ(p["problemas"], json::array({"cenas: faltam passos"}));
    EXPECT_EQ(p["mensagem"], "Corrija");
    EXPECT_EQ(p["roteiro"], "{}");
    // Any verdict may follow any state; absent values become null.
    expect_outcome(verdict({{"projeto", "octo/a"}, {"id", "10"}, {"situacao", "valido"}}),
                   ok(nullptr));
    p = test::read_json(mcp::caminho_proposta(exchange, "octo/a"));
    EXPECT_EQ(p["problemas"], nullptr);
    EXPECT_EQ(p["mensagem"], nullptr);
}

} // namespace
} // namespace brindlecote
