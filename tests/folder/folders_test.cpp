#include <gtest/gtest.h>

#include <sys/stat.h>

#include "folder/folders.hpp"
#include "apoio.hpp"

namespace brindlecote::test {
namespace {

TEST(Registro, MesmaPastaMesmoIdTambemPorLink) {
    AppTeste t;
    TempDir pastas;
    fs::create_directories(pastas / "um");
    fs::create_directories(pastas / "dois");
    fs::create_directory_symlink(pastas / "um", pastas / "atalho");

    EXPECT_EQ(t.abrir(pastas / "um"), 0u);
    EXPECT_EQ(t.abrir(pastas / "dois"), 1u);
    EXPECT_EQ(t.abrir(pastas / "um"), 0u);
    EXPECT_EQ(t.abrir(pastas / "atalho"), 0u);
    EXPECT_EQ(t.abrir(pastas / "dois/../um/."), 0u);
    EXPECT_FALSE(folder_by_id(t.folders, 2).has_value());
    EXPECT_EQ(folder_by_id(t.folders, 2).error().code, "unknown folder");
    EXPECT_EQ(*folder_by_id(t.folders, 0), pastas / "um");
}

TEST(Registro, FolderInfoNaOrdemDosCampos) {
    AppTeste t;
    TempDir pastas;
    escrever(pastas / "meu \"projeto\"/.git/HEAD", "ref: refs/heads/main\n");
    t.plataforma.escolha = pastas / "meu \"projeto\"";
    auto r = t.chamar("folder_pick");
    ASSERT_TRUE(r.ok) << r.texto;
    EXPECT_EQ(r.texto, R"({"id":0,"name":"meu \"projeto\"","branch":"main"})");
}

TEST(Registro, BranchDoHead) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> casos[] = {
        {"ref: refs/heads/main\n", "main"},
        {"ref: refs/heads/main\r\n", "main"},
        {"  ref: refs/heads/feature/x\n\n", "feature/x"},
        {"ref: refs/heads/", ""},
        {"ref: refs/heads/\n", ""},
        {"ref: refs/remotes/origin/main\n", std::nullopt},
        {"3b18e512dba79e4c8300dd08aeb37f8e728b8dad\n", std::nullopt},
        {"ref: refs/heads/caf\xe9\n", std::nullopt}, // not UTF-8
        {"ref: refs/heads/ação\n", "ação"},
        {std::nullopt, std::nullopt}, // no .git at all
    };
    for (const auto &[head, esperado] : casos) {
        SCOPED_TRACE(head.value_or("<none>"));
        TempDir p;
        if (head)
            escrever(p / ".git/HEAD", *head);
        EXPECT_EQ(ler_branch(p.path), esperado);
    }
    // A linked work tree: .git is a file.
    TempDir p;
    escrever(p / ".git", "gitdir: /elsewhere\n");
    EXPECT_EQ(ler_branch(p.path), std::nullopt);
    // A FIFO in place of HEAD is not waited on.
    TempDir f;
    fs::create_directories(f / ".git");
    ASSERT_EQ(::mkfifo((f / ".git/HEAD").c_str(), 0600), 0);
    EXPECT_EQ(ler_branch(f.path), std::nullopt);
}

TEST(Registro, NomeDaPasta) {
    const std::pair<std::string, std::string> casos[] = {
        {"/", "project"},
        {"/home/ana/loja", "loja"},
        {"/home/ana/loja/", "loja"},
        {"/home/ana/loja/.", "loja"},
        {"/home/ana/..", "project"},
        {"/srv/caf\xe9", "caf\xEF\xBF\xBD"},
        {"/srv/ação", "ação"},
    };
    for (const auto &[caminho, nome] : casos) {
        SCOPED_TRACE(caminho);
        EXPECT_EQ(folder_name(caminho), nome);
    }
}

TEST(Registro, PickCanceladoOuSemDialogo) {
    AppTeste t;
    t.plataforma.escolha.reset();
    auto r = t.chamar("folder_pick");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.valor.is_null());
    EXPECT_FALSE(fs::exists(t.app.data_dir / "recent.json"));

    // The chosen folder vanished before it could be resolved: the system's message.
    t.plataforma.escolha = t.dados / "nao-existe";
    r = t.chamar("folder_pick");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.valor, "No such file or directory");
    EXPECT_FALSE(fs::exists(t.app.data_dir / "recent.json"));
}

} // namespace
} // namespace brindlecote::test
