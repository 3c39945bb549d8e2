/*
 * Tests the folder_read command from request to answer. A folder is opened through AppTeste, which
 * gives an id, and a list of relative paths is sent with it; the answer is an object keyed by
 * path. A refused or unreadable path is simply absent from that object, while an unknown id or
 * malformed arguments fail the whole call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "apoio.hpp"
#include "folder/leitor.hpp"

namespace brindlecote::test {
namespace {

// A folder with one file of every kind the reader must answer or refuse, and a file outside.
struct PastaDeLeitura {
    // Must stay declared before pasta, whose initializer uses it; members are initialized in
    // declaration order.
    TempDir raiz;
    fs::path pasta = raiz / "projeto";
    PastaDeLeitura() {
        escrever(pasta / "a.txt", "alfa\n");
        // Quotes, a newline, a tab and a backslash must survive the trip through JSON unchanged.
        escrever(pasta / "sub/b.txt", "beta \"citada\"\n\t\\");
        escrever(pasta / ".env", "SEGREDO=1\n");
        escrever(pasta / ".env.example", "SEGREDO=\n");
        escrever(pasta / "sub/.env.local", "SEGREDO=2\n");
        escrever(pasta / "cert.pem", "-----BEGIN-----\n");
        escrever(pasta / "id_rsa.pub", "ssh-rsa AAA\n");
        // The limit is inclusive: this file is answered, and the next, one byte longer, is
        // refused.
        escrever(pasta / "exato.txt", std::string(maximo_bytes_leitura, 'x'));
        escrever(pasta / "grande.txt", std::string(maximo_bytes_leitura + 1, 'x'));
        // The length is given because the text holds NUL bytes; without it the string would end at
        // the first one.
        escrever(pasta / "utf16.txt", std::string("\xFF\xFEo\0i\0", 6));
        escrever(pasta / "nul.txt", std::string("a\0b", 3));
        escrever(pasta / "latin1.txt", "caf\xe9");
        // The mark is part of the answer, not stripped. The literal is split because the "c" would
        // otherwise be read as another hex digit.
        escrever(pasta / "bom.txt", "\xEF\xBB\xBF" "com marca");
        escrever(raiz / "fora.txt", "fora\n");
        // The sibling's name begins with "projeto", so a check comparing only the leading text of
        // the two paths would take it for a file inside.
        escrever(raiz / "projeto-irmao/x.txt", "irmao\n");
        fs::create_symlink(pasta / "a.txt", pasta / "link-dentro.txt");
        fs::create_symlink("sub/b.txt", pasta / "link-relativo.txt");
        fs::create_symlink(raiz / "fora.txt", pasta / "link-fora.txt");
        fs::create_symlink("../projeto-irmao/x.txt", pasta / "link-irmao.txt");
        // The link's own name is harmless; the refusal has to come from the name of its target.
        fs::create_symlink(".env", pasta / "notas.txt");
        // Gives a path without ".." that still leads out of the folder, pasta-fora/fora.txt.
        fs::create_directory_symlink(raiz.path, pasta / "pasta-fora");
        ::mkfifo((pasta / "fila.txt").c_str(), 0600);
    }
};

TEST(Leitura, ArquivosPermitidosERecusados) {
    AppTeste t;
    PastaDeLeitura f;
    const auto id = t.abrir(f.pasta);
    // No value means the key must be missing. An absolute path is refused even when it points
    // inside the folder, and a leading "./" is refused although "sub/./b.txt" is answered.
    const std::pair<std::string, std::optional<std::string>> casos[] = {
        {"a.txt", "alfa\n"},
        {"sub/b.txt", "beta \"citada\"\n\t\\"},
        {"sub/./b.txt", "beta \"citada\"\n\t\\"},
        {"sub//b.txt", "beta \"citada\"\n\t\\"},
        {".env.example", "SEGREDO=\n"},
        {"exato.txt", std::string(maximo_bytes_leitura, 'x')},
        {"bom.txt", "\xEF\xBB\xBF" "com marca"},
        {"link-dentro.txt", "alfa\n"},
        {"link-relativo.txt", "beta \"citada\"\n\t\\"},
        {"../fora.txt", std::nullopt},
        {"sub/../a.txt", std::nullopt},
        {"./a.txt", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {(f.pasta / "a.txt").string(), std::nullopt},
        {"sub\\b.txt", std::nullopt},
        {"", std::nullopt},
        {"sub", std::nullopt},
        {"sub/", std::nullopt},
        {"link-fora.txt", std::nullopt},
        {"link-irmao.txt", std::nullopt},
        {"pasta-fora/fora.txt", std::nullopt},
        {"notas.txt", std::nullopt}, // a link whose target is a sensitive file
        {".env", std::nullopt},
        {"sub/.env.local", std::nullopt},
        {"cert.pem", std::nullopt},
        {"id_rsa.pub", std::nullopt},
        {"grande.txt", std::nullopt},
        {"utf16.txt", std::nullopt},
        {"nul.txt", std::nullopt},
        {"latin1.txt", std::nullopt},
        {"fila.txt", std::nullopt},
        {"nao-existe.txt", std::nullopt},
    };
    std::vector<std::string> pedidos;
    for (const auto &[caminho, texto] : casos)
        pedidos.push_back(caminho);
    // All paths go in one request, so a refusal must not spoil the others, and the FIFO must not
    // hold up the answer.
    auto r = t.chamar("folder_read", {{"id", id}, {"paths", pedidos}});
    ASSERT_TRUE(r.ok) << r.texto;
    for (const auto &[caminho, texto] : casos) {
        SCOPED_TRACE(caminho);
        if (texto) {
            // Asserted before the lookup, since [] on a non-const JSON object would add the
            // missing key. The key is the path exactly as asked, "sub//b.txt" included.
            ASSERT_TRUE(r.valor.contains(caminho));
            EXPECT_EQ(r.valor[caminho], *texto);
        } else {
            EXPECT_FALSE(r.valor.contains(caminho));
        }
    }
}

TEST(Leitura, MilCaminhosNoMaximoERepetidoUmaChave) {
    AppTeste t;
    PastaDeLeitura f;
    const auto id = t.abrir(f.pasta);
    // Empty paths use up the whole allowance, so a.txt comes one too late. The excess is dropped
    // without an error.
    std::vector<std::string> vazios(maximo_caminhos_leitura, "");
    vazios.push_back("a.txt");
    EXPECT_EQ(t.chamar("folder_read", {{"id", id}, {"paths", vazios}}).texto, "{}");

    // Repeats count toward the limit but share one key: 999 times a.txt and then sub/b.txt fill
    // the thousand, leaving two keys.
    std::vector<std::string> repetidos(maximo_caminhos_leitura - 1, "a.txt");
    repetidos.push_back("sub/b.txt");
    repetidos.push_back("exato.txt"); // the 1,001st
    auto r = t.chamar("folder_read", {{"id", id}, {"paths", repetidos}});
    EXPECT_EQ(r.valor.size(), 2u);
    EXPECT_TRUE(r.valor.contains("sub/b.txt"));
    EXPECT_FALSE(r.valor.contains("exato.txt"));
}

TEST(Leitura, PastaDesconhecidaEArgumentos) {
    AppTeste t;
    // No folder is open, so id 0 is unknown in the first row. The second uses the same id but
    // reports the bad path, so arguments are checked before the folder is looked up.
    const std::pair<nlohmann::json, const char *> casos[] = {
        {{{"id", 0}, {"paths", {"a.txt"}}}, "unknown folder"},
        {{{"id", 0}, {"paths", {"a.txt", 3}}},
         "invalid args `paths` for command `folder_read`: invalid type: integer `3`, expected a "
         "string"},
        {{{"paths", {"a.txt"}}},
         "invalid args `id` for command `folder_read`: command folder_read missing required key "
         "id"},
    };
    for (const auto &[carga, texto] : casos) {
        SCOPED_TRACE(texto);
        auto r = t.chamar("folder_read", carga);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valor, texto);
    }
}

TEST(Leitura, PastaApagadaDepoisDeAberta) {
    AppTeste t;
    TempDir raiz;
    escrever(raiz / "p/a.txt", "a");
    const auto id = t.abrir(raiz / "p");
    // The id stays known after the folder is gone: both commands succeed with an empty answer
    // instead of "unknown folder", and the tree does not count as truncated.
    fs::remove_all(raiz / "p");
    EXPECT_EQ(t.chamar("folder_read", {{"id", id}, {"paths", {"a.txt"}}}).texto, "{}");
    EXPECT_EQ(t.chamar("folder_tree", {{"id", id}}).texto, "[[],false]");
}

} // namespace
} // namespace brindlecote::test
