/*
 * Tests how the recent folders list is ordered, capped, saved and repaired by use, with
 * recent.json as the state shared between calls. Opening a folder puts it on top and saves the
 * list, folder_recent reports it, and folder_reopen and folder_forget act on a position in it.
 * Several tests read the file back afterwards, because a call that fails or finds nothing must
 * leave its bytes alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "folder/recentes.hpp"
#include "apoio.hpp"

namespace brindlecote::test {
namespace {

// Copies the path of the entries in answer order; the value must be an array of objects whose
// "path" is a string.
std::vector<std::string> caminhos(const Retorno &r) {
    std::vector<std::string> v;
    for (const auto &e : r.valor)
        v.push_back(e["path"]);
    return v;
}

// The inode number identifies the file itself rather than its name, so a change under the same
// name reveals a replacement.
ino_t inode(const fs::path &p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

TEST(Recentes, OitoMaisNovosPrimeiroEReabrirMoveParaOTopo) {
    AppTeste t;
    TempDir pastas;
    std::vector<std::string> abertas;
    // Nine folders, one more than the list keeps, so that the oldest, p0, has to fall out.
    for (int i = 0; i < 9; ++i) {
        const auto p = pastas / ("p" + std::to_string(i));
        fs::create_directories(p);
        t.abrir(p);
        abertas.insert(abertas.begin(), p.string());
    }
    auto r = t.chamar("folder_recent");
    ASSERT_TRUE(r.ok);
    abertas.resize(8); // the first one opened is gone
    EXPECT_EQ(caminhos(r), abertas);
    // The comparison is on text, so a change in key order fails it too.
    EXPECT_EQ(r.valor[0].dump(), ojson({{"name", "p8"}, {"path", abertas[0]}, {"exists", true}}).dump());
    EXPECT_EQ(ler(t.app.data_dir / "recent.json"), nlohmann::json(abertas).dump());

    // Taken before the reopen, which saves the list again; the comparison further down needs the
    // earlier number.
    const auto antes = inode(t.app.data_dir / "recent.json");
    r = t.chamar("folder_reopen", {{"index", 3}});
    ASSERT_TRUE(r.ok) << r.texto;
    // Ids count from 0 in order of opening, so p0 to p8 hold 0 to 8. Getting 5 rather than 9 shows
    // that reopening reuses the registration.
    EXPECT_EQ(r.valor["id"], 5); // p5 was registered sixth
    // Index 3 goes to the top, the three entries above it move down by one, and those below it
    // stay where they are.
    std::vector<std::string> esperado = {abertas[3], abertas[0], abertas[1], abertas[2],
                                         abertas[4], abertas[5], abertas[6], abertas[7]};
    EXPECT_EQ(caminhos(t.chamar("folder_recent")), esperado);
    // Replaced by a new file (temporary file and rename), never rewritten in place.
    EXPECT_NE(inode(t.app.data_dir / "recent.json"), antes);
    // Counts what is in the data folder: recent.json alone, with no leftover from the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.app.data_dir), fs::directory_iterator{}),
              1);
}

TEST(Recentes, ListaEscritaAMaoELidaInteira) {
    AppTeste t;
    std::vector<std::string> dez;
    for (int i = 0; i < 10; ++i)
        dez.push_back("/nao/existe/" + std::to_string(i));
    // The indented dump differs from the compact form the program saves, so the reader must accept
    // other layouts.
    escrever(t.app.data_dir / "recent.json", nlohmann::json(dez).dump(2));
    auto r = t.chamar("folder_recent");
    EXPECT_EQ(caminhos(r), dez);
    // A missing folder is still listed, just marked as not existing.
    EXPECT_FALSE(r.valor[0]["exists"]);

    TempDir nova;
    t.abrir(nova.path);
    auto depois = caminhos(t.chamar("folder_recent"));
    ASSERT_EQ(depois.size(), 8u);
    EXPECT_EQ(depois[0], nova.path.string());
    // One new entry plus dez[0] to dez[6] make eight; dez[7] to dez[9] are dropped at this save,
    // not at the earlier read.
    EXPECT_EQ(depois[7], dez[6]);
}

TEST(Recentes, ConteudoEstragadoLidoComoVazioSemMudarOArquivo) {
    // The cases cover wrong types, trailing text, a byte order mark, invalid UTF-8, a cut-off
    // array, an empty file and deep nesting. The last one has balanced brackets, but its element
    // is an array, not a string.
    const std::string casos[] = {
        R"(["/a", 5])",
        R"("/a")",
        "\xEF\xBB\xBF[\"/a\"]",
        R"(["/a"] x)",
        R"(["/a"],)",
        R"({"a": "/a"})",
        "[\"/caf\xe9\"]",
        "[\"/a\"",
        "",
        std::string(300, '[') + std::string(300, ']'),
    };
    for (const auto &conteudo : casos) {
        // Shortens the 600-character nesting case in failure messages.
        SCOPED_TRACE(conteudo.substr(0, 20));
        // A new application per case keeps one case's file from reaching the next.
        AppTeste t;
        escrever(t.app.data_dir / "recent.json", conteudo);
        auto r = t.chamar("folder_recent");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.texto, "[]");
        EXPECT_EQ(t.chamar("folder_reopen", {{"index", 0}}).valor, "unknown folder");
        // An index with no entry is no error for folder_forget, which answers null, while
        // folder_reopen fails on it.
        EXPECT_TRUE(t.chamar("folder_forget", {{"index", 0}}).valor.is_null());
        EXPECT_EQ(ler(t.app.data_dir / "recent.json"), conteudo);
    }
    // JSON white space around the array is allowed.
    AppTeste t;
    escrever(t.app.data_dir / "recent.json", " \t\r\n[\"/a\"]\n");
    EXPECT_EQ(caminhos(t.chamar("folder_recent")), std::vector<std::string>{"/a"});
}

TEST(Recentes, IndiceForaDaListaEPastaMovida) {
    AppTeste t;
    TempDir pastas;
    fs::create_directories(pastas / "a");
    fs::create_directories(pastas / "b");
    t.abrir(pastas / "a");
    const auto id_b = t.abrir(pastas / "b");
    const auto arquivo = t.app.data_dir / "recent.json";
    // Saved now as the reference for both later checks: after the out-of-range calls and after the
    // "gone" answer.
    const auto conteudo = ler(arquivo);

    EXPECT_EQ(t.chamar("folder_reopen", {{"index", 2}}).valor, "unknown folder");
    EXPECT_TRUE(t.chamar("folder_forget", {{"index", 2}}).valor.is_null());
    EXPECT_EQ(ler(arquivo), conteudo);

    fs::rename(pastas / "b", pastas / "b-movida");
    auto r = t.chamar("folder_recent");
    // Whether a folder exists is looked up when the list is asked for; the saved file has not
    // changed since the rename.
    EXPECT_FALSE(r.valor[0]["exists"]);
    EXPECT_TRUE(r.valor[1]["exists"]);
    EXPECT_EQ(t.chamar("folder_reopen", {{"index", 0}}).valor, "gone");
    EXPECT_EQ(ler(arquivo), conteudo);

    // Forgetting does not touch the registry: the id keeps working.
    fs::rename(pastas / "b-movida", pastas / "b");
    // Index 0 is still b, since the failed reopen did not reorder anything.
    EXPECT_TRUE(t.chamar("folder_forget", {{"index", 0}}).ok);
    EXPECT_EQ(caminhos(t.chamar("folder_recent")), std::vector<std::string>{(pastas / "a").string()});
    EXPECT_TRUE(t.chamar("folder_tree", {{"id", id_b}}).ok);
}

TEST(Recentes, CaminhosIguaisPorComponentes) {
    AppTeste t;
    TempDir pasta;
    // A trailing slash, a doubled slash and a "." component do not make a path different. The two
    // variants and the opened folder become one entry, and "/outra" moves up to second place.
    escrever(t.app.data_dir / "recent.json",
             nlohmann::json({pasta.path.string() + "/", pasta.path.string() + "//./",
                             "/outra"})
                 .dump());
    t.abrir(pasta.path);
    EXPECT_EQ(caminhos(t.chamar("folder_recent")),
              (std::vector<std::string>{pasta.path.string(), "/outra"}));
}

TEST(Recentes, ArgumentoRuim) {
    AppTeste t;
    // Covers a negative number, a missing key and a number given as a string; the last is not
    // converted, even though "0" would read as a valid index.
    const std::pair<const char *, nlohmann::json> casos[] = {
        {"invalid args `index` for command `folder_reopen`: invalid value: integer `-1`, expected "
         "usize",
         {{"index", -1}}},
        {"invalid args `index` for command `folder_reopen`: command folder_reopen missing "
         "required key index",
         nlohmann::json::object()},
        {"invalid args `index` for command `folder_reopen`: invalid type: string \"0\", expected "
         "usize",
         {{"index", "0"}}},
    };
    for (const auto &[texto, carga] : casos) {
        SCOPED_TRACE(texto);
        auto r = t.chamar("folder_reopen", carga);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valor, texto);
    }
}

} // namespace
} // namespace brindlecote::test
