#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers.hpp"
#include "mcp/exchange.hpp"

namespace brindlecote::mcp {
namespace {

using test::TempDir;

TEST(IsoDate, AcceptedAndRefusedForms) {
    const std::pair<const char *, std::optional<std::uint64_t>> cases[] = {
        {"2025-03-01T12:00:00.000Z", 1'740'830'400'000},
        {"2025-03-01T12:00Z", 1'740'830'400'000},
        {"2025-03-01T12:00:07.999Z", 1'740'830'407'000},
        {"2025-03-01T12:00:30+02:00", 1'740'830'400'000}, // seconds piece does not parse
        {"2025-13-01T00:00:00Z", 1'767'225'600'000},      // no range checks
        {"2025-02-30T00:00:00Z", 1'740'873'600'000},
        {"+2025-03-01T12:00Z", 1'740'830'400'000},
        {"2025-03-01-junk-T12:00Z", 1'740'830'400'000}, // pieces after the third are ignored
        {"1970-01-01T00:00:00Z", 0},
        {"2025-03-01", std::nullopt},
        {"1969-12-31T23:59:59Z", std::nullopt},
        {"2025-03-01T12:00+02:00", std::nullopt},
        {"2025-03-01T12", std::nullopt},
        {"2025-03T12:00Z", std::nullopt},
        {"+-2025-03-01T12:00Z", std::nullopt},
        {"2025-03-01T12: 00Z", std::nullopt},
        {"99999999999999999999-03-01T12:00Z", std::nullopt}, // beyond 64 bits
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto r = data_iso_para_ms(text);
        ASSERT_EQ(r.has_value(), expected.has_value());
        if (r) {
            EXPECT_EQ(static_cast<std::uint64_t>(*r), *expected);
        }
    }
    // Extreme fields go through the arithmetic without overflowing.
    EXPECT_TRUE(data_iso_para_ms("9223372036854775807-9223372036854775807-9223372036854775807T"
                                 "9223372036854775807:9223372036854775807Z"));
}

TEST(Integration, OnOnlyWhileAteIsAhead) {
    TempDir d;
    const auto t = test::exchange(d);
    EXPECT_FALSE(integracao_ligada(t)); // no file
    const std::pair<const char *, bool> cases[] = {
        {R"({"ate":"2999-01-01T00:00:00Z"})", true}, {R"({"ate":"2001-01-01T00:00:00Z"})", false},
        {R"({"ate":"2999-01-01"})", false},          {R"({"ate":32503680000000})", false},
        {R"(["2999-01-01T00:00:00Z"])", false},      {R"({"ate":"2999-01-01T00:00:00Z")", false},
    };
    for (const auto &[content, on] : cases) {
        SCOPED_TRACE(content);
        test::write_text(t / "ligado.json", content);
        EXPECT_EQ(integracao_ligada(t), on);
    }
}

TEST(ValidRequest, RequestWindow) {
    const std::uint64_t since = 1'000'000, now = 2'000'000;
    auto request = [](json c, json e) { return json{{"criadoEm", c}, {"expiraEm", e}}; };
    const std::pair<json, bool> cases[] = {
        {request(1'990'000, 2'005'000), true},
        {request(since - 1, 2'005'000), false},          // before the session
        {request(since, since + 60'000 + 0), false},     // already expired at `now`
        {request(1'990'000, 1'990'000 + 60'001), false}, // window over 60 s
        {request(now + 2'001, now + 3'000), false},      // too far in the future
        {request(now + 2'000, now + 2'000 + 60'000), true},
        {request(1'990'000, now), false},       // expires exactly now
        {request(1'990'000, 1'990'000), false}, // empty window
        {request(json::parse("1.99e6"), 2'005'000), false},
        {request(json::parse("1990000.0"), 2'005'000), false},
        {request(-5, 2'005'000), false},
        {request("1990000", 2'005'000), false},
        {json{{"criadoEm", 1'990'000}}, false},
        {json::array(), false},
    };
    for (const auto &[p, valid] : cases) {
        SCOPED_TRACE(p.dump());
        EXPECT_EQ(pedido_valido(p, since, now), valid);
    }
}

TEST(RequestPath, OnlyIdsOf32HexDigits) {
    const fs::path t = "/x/mcp";
    const std::string good = "0123456789abcdef0123456789ABCDEF";
    ASSERT_TRUE(caminho_pedido(t, good));
    EXPECT_EQ(*caminho_pedido(t, good), t / "pedidos" / (good + ".json"));
    for (const std::string &id :
         {good.substr(1), good + "0", "g" + good.substr(1),
          std::string("../../../../etc/passwd0123456789a"), std::string()}) {
        SCOPED_TRACE(id);
        const auto r = caminho_pedido(t, id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, "invalid request id");
    }
}

TEST(FileStem, ReadableAndDistinct) {
    const std::pair<std::string, std::string> cases[] = {
        {"octo/Hello-World", "octo-hello-world"},
        {"Café com Leite/2", "caf--com-leite-2"},
        {"---", "projeto"},
        {"", "projeto"},
        {"_x_", "x"},
        {"日本", "projeto"},
        {std::string(100, 'A'), std::string(80, 'a')},
        {std::string(79, 'a') + "-b", std::string(79, 'a') + "-"},
    };
    for (const auto &[name, stem] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nome_arquivo_projeto(name), stem);
        EXPECT_TRUE(project_file_stem(name).starts_with(stem + "-"));
    }
    // Same readable stem, different projects: different files. Same project in other case: one.
    EXPECT_NE(project_file_stem("a/b"), project_file_stem("a-b"));
    EXPECT_NE(project_file_stem("Café"), project_file_stem("Cafe"));
    EXPECT_EQ(project_file_stem("Octo/Repo"), project_file_stem("octo/repo"));
    EXPECT_TRUE(same_project("Octo/Repo", "octo/REPO"));
    EXPECT_FALSE(same_project("Ç", "ç"));
    EXPECT_FALSE(same_project("a/b", "a-b"));
}

TEST(ReadJsonFile, BadFileCountsAsMissing) {
    TempDir d;
    const auto p = d.path / "x.json";
    EXPECT_FALSE(ler_json(p));
    const std::pair<std::string, bool> cases[] = {
        {R"({"a":[1,2]})", true},
        {"42", true},
        {std::string(100'000, '[') + std::string(100'000, ']'), false}, // deep: refused, no crash
        {std::string(256, '[') + std::string(256, ']'), true},
        {"\"\xff\"", false},
        {R"({"a":1} x)", false},
        {"", false},
    };
    for (const auto &[content, reads] : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        test::write_text(p, content);
        EXPECT_EQ(ler_json(p).has_value(), reads);
    }
    // A FIFO planted under a .json name must not block the reader.
    const auto fifo = d.path / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ler_json(fifo));
}

TEST(ReadJsonFile, ReadsWholeAtAnySizeAndNeverADevice) {
    TempDir d;
    const auto p = d.path / "x.json";
    // Sizes around 16 KiB, and one far past it.
    for (const std::size_t length : {2u, 16'383u, 16'384u, 16'385u, 32'768u, 300'001u}) {
        SCOPED_TRACE(length);
        const std::string text = "\"" + std::string(length - 2, 'x') + "\"";
        test::write_text(p, text);
        const auto got = ler_json(p);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->get_ref<const std::string &>().size(), length - 2);
    }
    // A device under a .json name is not a file: one that never ends must not be read on.
    for (const char *device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        const auto link = d.path / "device.json";
        fs::remove(link);
        fs::create_symlink(device, link);
        EXPECT_FALSE(ler_json(link));
    }
}

TEST(RequestLock, TwentyAttemptsThenFailure) {
    TempDir d;
    const auto request = d.path / "pedidos" / "0123456789abcdef0123456789abcdef.json";
    fs::create_directories(request.parent_path());
    auto lock_dir = request;
    lock_dir.replace_extension(".lock");
    {
        auto t = RequestLock::take(request);
        ASSERT_TRUE(t);
        EXPECT_TRUE(fs::is_directory(lock_dir));
        auto other = RequestLock::take(request);
        ASSERT_FALSE(other);
        EXPECT_EQ(other.error().code, std::strerror(EEXIST));
        EXPECT_TRUE(fs::is_directory(lock_dir)) << "a failed taker must not remove the lock";
    }
    EXPECT_FALSE(fs::exists(lock_dir));
    EXPECT_TRUE(RequestLock::take(request));
    // A folder that does not exist is a system error, reported at once.
    const auto r = RequestLock::take(d.path / "missing" / "x.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, std::strerror(ENOENT));
}

TEST(AuditLog, KeepsTheNewest500Lines) {
    TempDir d;
    const auto t = test::exchange(d);
    fs::create_directories(t);
    registrar(t, json{{"em", 1}});
    EXPECT_EQ(test::read_text(t / "registro.jsonl"), "{\"em\":1}\n");

    std::string old;
    for (int i = 0; i < 600; ++i)
        old += json{{"n", i}}.dump() + (i % 2 ? "\r\n" : "\n");
    test::write_text(t / "registro.jsonl", old);
    registrar(t, json{{"n", "novo"}});
    const auto text = test::read_text(t / "registro.jsonl");
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), R"({"n":101})");
    EXPECT_EQ(lines[498], R"({"n":599})");
    EXPECT_EQ(lines.back(), R"({"n":"novo"})");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(fs::status(t / "registro.jsonl").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// An assistant names the tool and the project as it likes: the line keeps the first characters
// of each text and marks the cut, so twenty calls with a megabyte each cannot make the log (read
// whole by every status) hold megabytes. Texts within the cap and scalars stay as given.
TEST(AuditLog, LinesAreCapped) {
    TempDir d;
    const auto t = test::exchange(d);
    fs::create_directories(t);
    const std::string name(1'000'000, 'n');
    std::string accented; // two bytes a character: the cut counts characters, never splits one
    for (int i = 0; i < 600; ++i)
        accented += "é";
    const json huge_list = json::array({std::string(600, 'x')});
    registrar(t, json{{"em", 7},
                      {"ferramenta", name},
                      {"projeto", accented},
                      {"mensagem", std::string(max_log_text, 'm')},
                      {"situacao", huge_list}});
    const auto text = test::read_text(t / "registro.jsonl");
    EXPECT_LT(text.size(), 3'000u);
    const auto line = json::parse(text);
    EXPECT_EQ(line["em"], 7);
    EXPECT_EQ(line["ferramenta"], std::string(max_log_text - 1, 'n') + "…");
    std::string cut_accented;
    for (std::size_t i = 0; i + 1 < max_log_text; ++i)
        cut_accented += "é";
    EXPECT_EQ(line["projeto"], cut_accented + "…");
    EXPECT_EQ(line["mensagem"], std::string(max_log_text, 'm')) << "at the cap: kept whole";
    EXPECT_EQ(line["situacao"], nullptr) << "a long value that is not a text";
    EXPECT_EQ(capped_log_entry(json{{"ferramenta", "estado_app"}, {"projeto", nullptr}}),
              json({{"ferramenta", "estado_app"}, {"projeto", nullptr}}));
}

// A line goes on the end only while the log already has the form a rewrite would give it, so
// either way the file comes out the same: the old lines without their ends, the new one last,
// the newest 500 kept, each ended by "\n", mode 0600.
TEST(AuditLog, AppendingOrRewritingGiveTheSameFile) {
    auto numbered = [](int from, int until) {
        std::string t;
        for (int i = from; i < until; ++i)
            t += json{{"n", i}}.dump() + "\n";
        return t;
    };
    const std::string new_line = R"({"n":"novo"})"
                                 "\n";
    struct Case {
        const char *name;
        std::optional<std::string> before;
        mode_t mode;
        std::string after;
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0600, new_line},
        {"empty", "", 0600, new_line},
        {"whole lines", "a\nb\n", 0600, "a\nb\n" + new_line},
        {"no final line end", "a\nb", 0600, "a\nb\n" + new_line},
        {"CR LF ends", "a\r\nb\n", 0600, "a\nb\n" + new_line},
        {"empty line inside", "a\n\nb\n", 0600, "a\n\nb\n" + new_line},
        {"lone CR inside a line", "a\rb\n", 0600, "a\rb\n" + new_line},
        {"readable by others", "a\n", 0644, "a\n" + new_line},
        {"499 lines", numbered(0, 499), 0600, numbered(0, 499) + new_line},
        {"500 lines", numbered(0, 500), 0600, numbered(1, 500) + new_line},
        {"600 lines", numbered(0, 600), 0600, numbered(101, 600) + new_line},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const auto t = test::exchange(d);
        fs::create_directories(t);
        if (c.before) {
            test::write_text(t / "registro.jsonl", *c.before);
            ::chmod((t / "registro.jsonl").c_str(), c.mode);
        }
        registrar(t, json{{"n", "novo"}});
        EXPECT_EQ(test::read_text(t / "registro.jsonl"), c.after);
        EXPECT_EQ(fs::status(t / "registro.jsonl").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_log(t), c.after);
    }

    // Once full, every line replaces the oldest one, call after call.
    TempDir d;
    const auto t = test::exchange(d);
    fs::create_directories(t);
    for (int i = 0; i < 503; ++i)
        registrar(t, json{{"n", i}});
    EXPECT_EQ(test::read_text(t / "registro.jsonl"), numbered(3, 503));
}

// A reader that opened the log before a rewrite goes on reading that log unchanged, however
// many rewrites follow.
TEST(AuditLog, AReaderOfTheOldLogSeesItWhole) {
    TempDir d;
    const auto t = test::exchange(d);
    fs::create_directories(t);
    for (int i = 0; i < 501; ++i)
        registrar(t, json{{"n", i}});
    const std::string before = test::read_text(t / "registro.jsonl");
    std::ifstream reader(t / "registro.jsonl", std::ios::binary);
    ASSERT_TRUE(reader);
    for (int i = 0; i < 3; ++i)
        registrar(t, json{{"n", "x" + std::to_string(i)}});
    const std::string held{std::istreambuf_iterator<char>(reader),
                           std::istreambuf_iterator<char>()};
    EXPECT_EQ(held, before);
}

// Two processes appending at once: every line is whole and none is lost, so each writer's lines
// left in the file are an unbroken run of its newest ones.
TEST(AuditLog, TwoProcessesLoseNoLine) {
    TempDir d;
    const auto t = test::exchange(d);
    fs::create_directories(t);
    std::vector<pid_t> children;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 300; ++i)
                registrar(t, json{{"w", w}, {"i", i}, {"enchimento", std::string(200, 'x')}});
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::stringstream s(test::read_text(t / "registro.jsonl"));
    std::vector<std::vector<int>> seen_by_writer(2);
    int total = 0;
    for (std::string l; std::getline(s, l); ++total) {
        const auto v = json::parse(l); // a torn line would throw here
        seen_by_writer.at(v.at("w").get<int>()).push_back(v.at("i").get<int>());
    }
    EXPECT_EQ(total, 500);
    for (const auto &seq : seen_by_writer) {
        ASSERT_FALSE(seq.empty());
        EXPECT_EQ(seq.back(), 299);
        for (std::size_t k = 1; k < seq.size(); ++k)
            ASSERT_EQ(seq[k], seq[k - 1] + 1) << "a line was lost";
    }
    EXPECT_EQ(seen_by_writer[0].size() + seen_by_writer[1].size(), 500u);
}

// The lock dies with its holder: a writer killed while holding it does not silence the log.
TEST(AuditLog, DeadWritersLockDoesNotSilenceTheLog) {
    TempDir d;
    const auto t = test::exchange(d);
    fs::create_directories(t);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open((t / "registro.trava").c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        (void)::write(channel[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(channel[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ::close(channel[0]);
    ::close(channel[1]);
    registrar(t, json{{"em", 1}});
    EXPECT_EQ(test::read_text(t / "registro.jsonl"), "{\"em\":1}\n");
}

TEST(CreateFolders, CreatesWithMode0700) {
    TempDir d;
    const auto p = d.path / "a" / "b";
    ASSERT_TRUE(create_folders(p));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(create_folders(p)); // again: no error
    test::write_text(d.path / "file", "x");
    const auto r = create_folders(d.path / "file" / "c");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, std::strerror(EEXIST));
}

} // namespace
} // namespace brindlecote::mcp
