#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/temp_dir.hpp"
#include "platform/linux/autostart.hpp"

namespace brindlecote {
namespace {

using test::TempDir;

std::string ler(const std::filesystem::path &p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Autostart, ArgumentosDoExecSaoCitadosComoOFormatoPede) {
    const std::pair<const char *, const char *> casos[] = {
        {"/usr/bin/brindlecote", "/usr/bin/brindlecote"},
        {"--background", "--background"},
        {"/home/a b/brindlecote", "\"/home/a b/brindlecote\""},
        {"/opt/x\"y", "\"/opt/x\\\\\"y\""},
        {"/opt/$HOME", "\"/opt/\\\\$HOME\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%", "/opt/100%%"},
        {"", "\"\""},
    };
    for (auto [argumento, esperado] : casos) {
        SCOPED_TRACE(argumento);
        EXPECT_EQ(citar_exec(argumento), esperado);
    }
}

TEST(Autostart, LigaConsultaEDesliga) {
    TempDir pasta;
    const auto entrada = pasta.path / "autostart" / "dev.tarvokine.brindlecote.desktop";
    AutostartXdg autostart(entrada, "/opt/Brindle Cote/brindlecote", {"--background"});
    EXPECT_FALSE(autostart.ligado());
    EXPECT_TRUE(autostart.desligar()) << "switching off what is off is not an error";

    ASSERT_TRUE(autostart.ligar());
    EXPECT_TRUE(autostart.ligado());
    const std::string texto = ler(entrada);
    EXPECT_TRUE(texto.starts_with("[Desktop Entry]\n")) << texto;
    EXPECT_NE(texto.find("\nType=Application\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\nExec=\"/opt/Brindle Cote/brindlecote\" --background\n"),
              std::string::npos)
        << texto;

    ASSERT_TRUE(autostart.ligar()) << "switching on twice rewrites the entry";
    EXPECT_EQ(ler(entrada), texto);

    ASSERT_TRUE(autostart.desligar());
    EXPECT_FALSE(autostart.ligado());
    EXPECT_FALSE(std::filesystem::exists(entrada));
}

TEST(Autostart, FalhaQuandoAPastaNaoPodeSerCriada) {
    TempDir pasta;
    std::ofstream(pasta.path / "arquivo") << "x"; // a file where the folder should be
    AutostartXdg autostart(pasta.path / "arquivo" / "x.desktop", "/usr/bin/brindlecote",
                           {"--background"});
    auto r = autostart.ligar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "failed");
    EXPECT_FALSE(autostart.ligado());
}

TEST(Autostart, EntradaPadraoSegueXdgConfigHome) {
    const char *antes = std::getenv("XDG_CONFIG_HOME");
    const std::string guardado = antes != nullptr ? antes : "";
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(AutostartXdg::entrada_padrao(),
              std::filesystem::path("/tmp/cfg/autostart/dev.tarvokine.brindlecote.desktop"));
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(AutostartXdg::entrada_padrao(),
              std::filesystem::path("/home/u/.config/autostart/dev.tarvokine.brindlecote.desktop"));
    setenv("HOME", home.c_str(), 1);
    if (antes != nullptr)
        setenv("XDG_CONFIG_HOME", guardado.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace brindlecote
