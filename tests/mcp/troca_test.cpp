/*
 * Checks the helpers behind an exchange folder on disk: date parsing, the on/off switch, the time
 * window of a request, request and project file names, JSON reading, the request lock, the log and
 * folder creation. Many tests run a table of inputs and expected results, with SCOPED_TRACE naming
 * the row that failed. Those that touch the disk work in a TempDir of their own and put files
 * where the code under test looks for them, so no state passes from one test to another. The log
 * tests go furthest: they append, rewrite, fork writers and kill a lock holder, then read the file
 * back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "auxiliar.hpp"
#include "mcp/troca.hpp"

namespace brindlecote::mcp {
namespace {

using test::TempDir;

// The result is in milliseconds since 1970 but holds whole seconds only: 07.999 gives
// 1'740'830'407'000. Fields are summed without range checks, so month 13 of 2025 lands on
// 2026-01-01 and 30 February on 2 March. A seconds piece that does not parse counts as zero, while
// a bad minutes piece refuses the whole text: `12:00:30+02:00` gives 12:00:00 with the offset
// ignored, and `12:00+02:00` gives nothing.
TEST(DataIso, FormasAceitasERecusadas) {
    const std::pair<const char *, std::optional<std::uint64_t>> casos[] = {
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
    for (const auto &[texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        const auto r = data_iso_para_ms(texto);
        // Stops on a mismatch, so the dereference of `*esperado` below is reached only when both
        // sides hold a value.
        ASSERT_EQ(r.has_value(), esperado.has_value());
        if (r) {
            EXPECT_EQ(static_cast<std::uint64_t>(*r), *esperado);
        }
    }
    // Extreme fields go through the arithmetic without overflowing.
    EXPECT_TRUE(data_iso_para_ms("9223372036854775807-9223372036854775807-9223372036854775807T"
                                 "9223372036854775807:9223372036854775807Z"));
}

// The switch is on only when ligado.json parses as an object whose `ate` is a full date text later
// than the real clock. A date without a time, a number of milliseconds, an array and an unclosed
// object all count as off, as does a missing file. The years 2999 and 2001 keep the outcome
// independent of the day the test runs.
TEST(Integracao, LigadaSoComAteNoFuturo) {
    TempDir d;
    const auto t = test::troca(d);
    EXPECT_FALSE(integracao_ligada(t)); // no file
    const std::pair<const char *, bool> casos[] = {
        {R"({"ate":"2999-01-01T00:00:00Z"})", true},
        {R"({"ate":"2001-01-01T00:00:00Z"})", false},
        {R"({"ate":"2999-01-01"})", false},
        {R"({"ate":32503680000000})", false},
        {R"(["2999-01-01T00:00:00Z"])", false},
        {R"({"ate":"2999-01-01T00:00:00Z")", false},
    };
    for (const auto &[conteudo, ligada] : casos) {
        SCOPED_TRACE(conteudo);
        test::escrever(t / "ligado.json", conteudo);
        EXPECT_EQ(integracao_ligada(t), ligada);
    }
}

// With `agora` at 2'000'000, a request may be created up to 2'000 ms ahead of the clock, must
// expire after `agora`, and may live at most 60'000 ms. Both upper limits are inclusive: 2'002'000
// to 2'062'000 passes, while one more millisecond on either fails. An expiry equal to `agora` is
// already too late.
TEST(PedidoValido, JanelaDoPedido) {
    const std::uint64_t desde = 1'000'000, agora = 2'000'000;
    // Takes json values rather than integers so that the table can also pass text, negative
    // numbers and floats. 1.99e6 and 1990000.0 equal a valid time but are refused, because they
    // parse as floating point.
    auto pedido = [](json c, json e) { return json{{"criadoEm", c}, {"expiraEm", e}}; };
    const std::pair<json, bool> casos[] = {
        {pedido(1'990'000, 2'005'000), true},
        {pedido(desde - 1, 2'005'000), false},          // before the session
        {pedido(desde, desde + 60'000 + 0), false},     // already expired at `agora`
        {pedido(1'990'000, 1'990'000 + 60'001), false}, // window over 60 s
        {pedido(agora + 2'001, agora + 3'000), false},  // too far in the future
        {pedido(agora + 2'000, agora + 2'000 + 60'000), true},
        {pedido(1'990'000, agora), false},              // expires exactly now
        {pedido(1'990'000, 1'990'000), false},          // empty window
        {pedido(json::parse("1.99e6"), 2'005'000), false},
        {pedido(json::parse("1990000.0"), 2'005'000), false},
        {pedido(-5, 2'005'000), false},
        {pedido("1990000", 2'005'000), false},
        {json{{"criadoEm", 1'990'000}}, false},
        {json::array(), false},
    };
    for (const auto &[p, valido] : casos) {
        SCOPED_TRACE(p.dump());
        EXPECT_EQ(pedido_valido(p, desde, agora), valido);
    }
}

// The id becomes a file name under `pedidos`, so its form is checked before a path is built.
// Hexadecimal letters are accepted in either case and kept as given in the path.
TEST(CaminhoPedido, SoIdsDe32Hexadecimais) {
    const fs::path t = "/x/mcp";
    const std::string bom = "0123456789abcdef0123456789ABCDEF";
    ASSERT_TRUE(caminho_pedido(t, bom));
    EXPECT_EQ(*caminho_pedido(t, bom), t / "pedidos" / (bom + ".json"));
    // One character short, one too many, the right length with a letter outside the hexadecimal
    // digits, a path with separators, and nothing.
    for (const std::string &id : {bom.substr(1), bom + "0", "g" + bom.substr(1),
                                 std::string("../../../../etc/passwd0123456789a"), std::string()}) {
        SCOPED_TRACE(id);
        const auto r = caminho_pedido(t, id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, "invalid request id");
    }
}

// The readable stem is lower-cased, and each character other than an ASCII letter or digit becomes
// a dash: `é` and the space after it give two dashes, not one per byte. Dashes at the ends are
// trimmed, and a name with nothing left becomes `projeto`. The cut to 80 characters comes after
// the trimming, which is why 79 letters followed by `-b` still end in a dash.
TEST(NomeArquivo, LegivelEDistinto) {
    const std::pair<std::string, std::string> casos[] = {
        {"octo/Hello-World", "octo-hello-world"},
        {"Café com Leite/2", "caf--com-leite-2"},
        {"---", "projeto"},
        {"", "projeto"},
        {"_x_", "x"},
        {"日本", "projeto"},
        {std::string(100, 'A'), std::string(80, 'a')},
        {std::string(79, 'a') + "-b", std::string(79, 'a') + "-"},
    };
    for (const auto &[nome, stem] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(nome_arquivo_projeto(nome), stem);
        // The file name is the stem, a dash and a further part that tells apart names sharing a
        // stem: `a/b` and `a-b` both have the stem `a-b`.
        EXPECT_TRUE(arquivo_projeto(nome).starts_with(stem + "-"));
    }
    // Same readable stem, different projects: different files. Same project in other case: one.
    EXPECT_NE(arquivo_projeto("a/b"), arquivo_projeto("a-b"));
    EXPECT_NE(arquivo_projeto("Café"), arquivo_projeto("Cafe"));
    // Case must not matter in the part after the stem either, or one project would end up with two
    // files.
    EXPECT_EQ(arquivo_projeto("Octo/Repo"), arquivo_projeto("octo/repo"));
    EXPECT_TRUE(mesmo_projeto("Octo/Repo", "octo/REPO"));
    // Only ASCII letters are compared without case, so these two count as different projects.
    EXPECT_FALSE(mesmo_projeto("Ç", "ç"));
    EXPECT_FALSE(mesmo_projeto("a/b", "a-b"));
}

// A missing file and one that cannot be parsed give the same empty result, so callers have one
// case to handle. Any JSON value is accepted at the top level, not just objects. Nesting of 256 is
// read and 100'000 is refused, and bytes that are not UTF-8 or text after the value also refuse
// the file.
TEST(LerJsonArquivo, ArquivoRuimContaComoAusente) {
    TempDir d;
    const auto p = d.path / "x.json";
    EXPECT_FALSE(ler_json_arquivo(p));
    const std::pair<std::string, bool> casos[] = {
        {R"({"a":[1,2]})", true},
        {"42", true},
        {std::string(100'000, '[') + std::string(100'000, ']'), false}, // deep: refused, no crash
        {std::string(256, '[') + std::string(256, ']'), true},
        {"\"\xff\"", false},
        {R"({"a":1} x)", false},
        {"", false},
    };
    for (const auto &[conteudo, le] : casos) {
        SCOPED_TRACE(conteudo.substr(0, 40));
        test::escrever(p, conteudo);
        EXPECT_EQ(ler_json_arquivo(p).has_value(), le);
    }
    // A FIFO planted under a .json name must not block the reader.
    const auto fifo = d.path / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // There is no time limit here: a reader that waited for a writer on the FIFO would hang the
    // test rather than fail it.
    EXPECT_FALSE(ler_json_arquivo(fifo));
}

TEST(LerJsonArquivo, LeInteiroDeQualquerTamanhoENuncaUmDispositivo) {
    TempDir d;
    const auto p = d.path / "x.json";
    // Sizes around the reader's first read, and one far past it.
    for (const std::size_t tamanho : {2u, 16'383u, 16'384u, 16'385u, 32'768u, 300'001u}) {
        SCOPED_TRACE(tamanho);
        // The two quotes count towards the file size, so the string read back is two characters
        // shorter. A size of 16'385 leaves one byte beyond 16'384, which a reader that stops after
        // one full block would lose.
        const std::string texto = "\"" + std::string(tamanho - 2, 'x') + "\"";
        test::escrever(p, texto);
        const auto lido = ler_json_arquivo(p);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->get_ref<const std::string &>().size(), tamanho - 2);
    }
    // A device under a .json name is not a file: one that never ends must not be read on.
    for (const char *dispositivo : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(dispositivo);
        const auto link = d.path / "dispositivo.json";
        // The second round needs the name free, because create_symlink throws when the link
        // already exists.
        fs::remove(link);
        fs::create_symlink(dispositivo, link);
        EXPECT_FALSE(ler_json_arquivo(link));
    }
}

// The lock is a directory beside the request, with `.lock` in place of `.json`. It exists as long
// as the TravaPedido object does and is removed by its destructor, so a second taker fails with
// EEXIST while `t` is in scope.
TEST(TravaPedido, VinteTentativasEDepoisFalha) {
    TempDir d;
    const auto pedido = d.path / "pedidos" / "0123456789abcdef0123456789abcdef.json";
    fs::create_directories(pedido.parent_path());
    auto trava_dir = pedido;
    trava_dir.replace_extension(".lock");
    {
        auto t = TravaPedido::travar(pedido);
        ASSERT_TRUE(t);
        EXPECT_TRUE(fs::is_directory(trava_dir));
        auto outra = TravaPedido::travar(pedido);
        ASSERT_FALSE(outra);
        EXPECT_EQ(outra.error().code, std::strerror(EEXIST));
        EXPECT_TRUE(fs::is_directory(trava_dir)) << "a failed taker must not remove the lock";
    }
    EXPECT_FALSE(fs::exists(trava_dir));
    // The temporary takes the lock and gives it back at the end of this statement, which shows
    // that the earlier release left it free.
    EXPECT_TRUE(TravaPedido::travar(pedido));
    // A folder that does not exist is a system error, reported at once.
    const auto r = TravaPedido::travar(d.path / "nada" / "x.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, std::strerror(ENOENT));
}

TEST(Registrar, GuardaAsUltimas500Linhas) {
    TempDir d;
    const auto t = test::troca(d);
    fs::create_directories(t);
    registrar(t, json{{"em", 1}});
    EXPECT_EQ(test::ler(t / "registro.jsonl"), "{\"em\":1}\n");

    std::string velho;
    // Odd lines end in CR LF and even ones in LF, so the rewrite has to strip both kinds of
    // ending.
    for (int i = 0; i < 600; ++i)
        velho += json{{"n", i}}.dump() + (i % 2 ? "\r\n" : "\n");
    test::escrever(t / "registro.jsonl", velho);
    registrar(t, json{{"n", "novo"}});
    const auto texto = test::ler(t / "registro.jsonl");
    std::vector<std::string> linhas;
    std::stringstream s(texto);
    for (std::string l; std::getline(s, l);)
        linhas.push_back(l);
    ASSERT_EQ(linhas.size(), 500u);
    // 600 old lines and one new make 601. Keeping 500 leaves room for 499 old ones, numbers 101 to
    // 599, with the new line last.
    EXPECT_EQ(linhas.front(), R"({"n":101})");
    EXPECT_EQ(linhas[498], R"({"n":599})");
    EXPECT_EQ(linhas.back(), R"({"n":"novo"})");
    EXPECT_EQ(texto.find('\r'), std::string::npos);
    EXPECT_EQ(fs::status(t / "registro.jsonl").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A line goes on the end only while the log already has the form a rewrite would give it, so
// either way the file comes out the same: the old lines without their ends, the new one last,
// the newest 500 kept, each ended by "\n", mode 0600.
TEST(Registrar, AcrescentarOuReescreverDaOMesmoArquivo) {
    // Builds the lines from `de` up to but not including `ate`, in the form that `registrar`
    // writes.
    auto numeradas = [](int de, int ate) {
        std::string t;
        for (int i = de; i < ate; ++i)
            t += json{{"n", i}}.dump() + "\n";
        return t;
    };
    const std::string nova = R"({"n":"novo"})" "\n";
    // `antes` without a value means that no log exists yet, which is a different case from an
    // empty one.
    struct Caso {
        const char *nome;
        std::optional<std::string> antes;
        mode_t modo;
        std::string depois;
    };
    const Caso casos[] = {
        {"missing", std::nullopt, 0600, nova},
        {"empty", "", 0600, nova},
        {"whole lines", "a\nb\n", 0600, "a\nb\n" + nova},
        {"no final line end", "a\nb", 0600, "a\nb\n" + nova},
        {"CR LF ends", "a\r\nb\n", 0600, "a\nb\n" + nova},
        {"empty line inside", "a\n\nb\n", 0600, "a\n\nb\n" + nova},
        {"lone CR inside a line", "a\rb\n", 0600, "a\rb\n" + nova},
        {"readable by others", "a\n", 0644, "a\n" + nova},
        {"499 lines", numeradas(0, 499), 0600, numeradas(0, 499) + nova},
        {"500 lines", numeradas(0, 500), 0600, numeradas(1, 500) + nova},
        {"600 lines", numeradas(0, 600), 0600, numeradas(101, 600) + nova},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TempDir d;
        const auto t = test::troca(d);
        fs::create_directories(t);
        // The mode is set after writing because the one a new file gets depends on the umask of
        // the process.
        if (c.antes) {
            test::escrever(t / "registro.jsonl", *c.antes);
            ::chmod((t / "registro.jsonl").c_str(), c.modo);
        }
        registrar(t, json{{"n", "novo"}});
        EXPECT_EQ(test::ler(t / "registro.jsonl"), c.depois);
        EXPECT_EQ(fs::status(t / "registro.jsonl").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ler_registro(t), c.depois);
    }

    // Once full, every line replaces the oldest one, call after call.
    TempDir d;
    const auto t = test::troca(d);
    fs::create_directories(t);
    for (int i = 0; i < 503; ++i)
        registrar(t, json{{"n", i}});
    // 503 calls write 0 to 502, so the oldest three are gone and 3 to 502 remain.
    EXPECT_EQ(test::ler(t / "registro.jsonl"), numeradas(3, 503));
}

// Two processes appending at once: every line is whole and none is lost, so each writer's lines
// left in the file are an unbroken run of its newest ones.
TEST(Registrar, DoisProcessosNaoPerdemLinhas) {
    TempDir d;
    const auto t = test::troca(d);
    fs::create_directories(t);
    std::vector<pid_t> filhos;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it runs no destructors: TempDir's would delete the
        // folder while the other processes still use it.
        if (pid == 0) {
            for (int i = 0; i < 300; ++i)
                registrar(t, json{{"w", w}, {"i", i}, {"enchimento", std::string(200, 'x')}});
            ::_exit(0);
        }
        filhos.push_back(pid);
    }
    for (const pid_t pid : filhos) {
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::stringstream s(test::ler(t / "registro.jsonl"));
    std::vector<std::vector<int>> vistos(2);
    int total = 0;
    for (std::string l; std::getline(s, l); ++total) {
        const auto v = json::parse(l); // a torn line would throw here
        vistos.at(v.at("w").get<int>()).push_back(v.at("i").get<int>());
    }
    EXPECT_EQ(total, 500);
    for (const auto &seq : vistos) {
        ASSERT_FALSE(seq.empty());
        EXPECT_EQ(seq.back(), 299);
        for (std::size_t k = 1; k < seq.size(); ++k)
            ASSERT_EQ(seq[k], seq[k - 1] + 1) << "a line was lost";
    }
    EXPECT_EQ(vistos[0].size() + vistos[1].size(), 500u);
}

// The lock dies with its holder: a writer killed while holding it does not silence the log.
TEST(Registrar, TravaDeQuemMorreuNaoCalaORegistro) {
    TempDir d;
    const auto t = test::troca(d);
    fs::create_directories(t);
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open((t / "registro.trava").c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        (void)::write(canal[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Waits for the child's byte, so that the kill comes only once the lock is really held.
    ASSERT_EQ(::read(canal[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    int st = 0;
    // Reaping the child first makes sure it has ended and its descriptors are closed before the
    // log is written.
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ::close(canal[0]);
    ::close(canal[1]);
    registrar(t, json{{"em", 1}});
    EXPECT_EQ(test::ler(t / "registro.jsonl"), "{\"em\":1}\n");
}

// Missing parents are created too, and an existing folder counts as success.
TEST(CriarPastas, CriaCom0700) {
    TempDir d;
    const auto p = d.path / "a" / "b";
    ASSERT_TRUE(criar_pastas(p));
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(criar_pastas(p)); // again: no error
    test::escrever(d.path / "arquivo", "x");
    const auto r = criar_pastas(d.path / "arquivo" / "c");
    ASSERT_FALSE(r);
    // The code is that of making a folder where a plain file stands. Trying to create `c` beneath
    // that file would give ENOTDIR instead.
    EXPECT_EQ(r.error().code, std::strerror(EEXIST));
}

} // namespace
} // namespace brindlecote::mcp
