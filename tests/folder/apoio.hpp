// Test support shared by the folder and git suites: temporary folders outside the checkout, a
// fake desktop, and a way to call a page command and read its answer with key order kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "folder/folders.hpp"
#include "app/dispatcher.hpp"
#include "platform/platform.hpp"
#include "common/temp_dir.hpp"
#include "util/process.hpp"

namespace brindlecote::test {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

inline void escrever(const fs::path &arquivo, std::string_view conteudo) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
}

inline std::string ler(const fs::path &arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The desktop with a folder dialog that answers what the test put in it.
class PlataformaFalsa : public Platform {
  public:
    std::optional<fs::path> escolha;
    int dialogos = 0;
    void mostrar_janela() override {}
    void quit(int) override {}
    std::optional<fs::path> pick_folder() override {
        ++dialogos;
        return escolha;
    }
    std::optional<fs::path> pick_save_path(std::string_view) override { return std::nullopt; }
    Result<void> open_address(std::string_view) override { return {}; }
};

struct Retorno {
    bool respondida = false;
    bool ok = false;
    std::string texto; // the JSON text as delivered
    ojson valor;
};

// The application as the commands see it, with its own data folder and registry.
struct AppTeste {
    TempDir dados;
    Folders folders;
    PlataformaFalsa plataforma;
    boost::asio::io_context runtime;
    App app;
    AppTeste() {
        app.data_dir = dados.path / "dados";
        app.folders = &folders;
        app.platform = &plataforma;
        app.runtime = &runtime;
    }

    // Sends one command through the dispatcher and waits for its answer (task commands run
    // on the test's runtime, their blocking part inline).
    Retorno chamar(std::string nome, nlohmann::json carga = nlohmann::json::object()) {
        Retorno r;
        serve_request(Call{Request{std::move(nome), std::move(carga), {}},
                               brindlecote::Reply([&r](bool ok, std::string corpo) {
                                   EXPECT_FALSE(r.respondida) << "answered twice";
                                   r.respondida = true;
                                   r.ok = ok;
                                   r.texto = corpo;
                                   r.valor = ojson::parse(corpo);
                               }),
                               &app});
        runtime.restart();
        runtime.run();
        EXPECT_TRUE(r.respondida) << "no answer";
        return r;
    }

    // Registers `pasta` as the dialog's choice and answers its id.
    std::uint64_t abrir(const fs::path &pasta) {
        plataforma.escolha = pasta;
        auto r = chamar("folder_pick");
        EXPECT_TRUE(r.ok) << r.texto;
        return r.valor.value("id", std::uint64_t{0});
    }
};

// Runs a program for a fixture and fails the test when it does not exit 0.
inline std::string rodar(const std::vector<std::string> &argv) {
    auto r = run_process(argv);
    EXPECT_TRUE(r.has_value()) << argv[0];
    if (!r)
        return {};
    EXPECT_EQ(r->status, 0) << argv.back() << ": " << r->erro;
    return r->saida;
}

// HOME and XDG_CONFIG_HOME pointed at an empty temporary folder for the whole test, so that
// neither our walker nor git reads the user's own configuration.
struct ConfiguracaoIsolada {
    TempDir casa;
    std::string antigo_home, antigo_xdg;
    bool tinha_home, tinha_xdg;
    ConfiguracaoIsolada() {
        const char *h = std::getenv("HOME");
        const char *x = std::getenv("XDG_CONFIG_HOME");
        tinha_home = h != nullptr;
        tinha_xdg = x != nullptr;
        antigo_home = h ? h : "";
        antigo_xdg = x ? x : "";
        fs::create_directories(casa / "config");
        ::setenv("HOME", casa.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (casa / "config").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    }
    ~ConfiguracaoIsolada() {
        tinha_home ? ::setenv("HOME", antigo_home.c_str(), 1) : ::unsetenv("HOME");
        tinha_xdg ? ::setenv("XDG_CONFIG_HOME", antigo_xdg.c_str(), 1)
                  : ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("GIT_CONFIG_NOSYSTEM");
    }
};

} // namespace brindlecote::test
