#include <gtest/gtest.h>

#include <vector>

#include "config.hpp"
#include "app/dispatcher.hpp"
#include "platform/platform.hpp"

namespace brindlecote {
namespace {

struct PlataformaFalsa : Platform {
    std::vector<std::string> abertos;
    bool falhar = false;
    void mostrar_janela() override {}
    void quit(int) override {}
    std::optional<std::filesystem::path> pick_folder() override { return std::nullopt; }
    std::optional<std::filesystem::path> pick_save_path(std::string_view) override {
        return std::nullopt;
    }
    Result<void> open_address(std::string_view e) override {
        if (falhar)
            return fail("failed");
        abertos.emplace_back(e);
        return {};
    }
};

struct Saida {
    bool respondida = false;
    bool ok = false;
    json valor;
};

void atender(App &app, std::string nome, json carga, Saida &saida) {
    serve_request(Call{Request{std::move(nome), std::move(carga), {}},
                           Reply([&saida](bool ok, std::string corpo) {
                               saida = {true, ok, json::parse(corpo)};
                           }),
                           &app});
}

TEST(ComandosShell, OpenerSoHttpsEMailto) {
    struct Caso {
        json carga;
        bool ok;
        json valor;
    };
    const Caso casos[] = {
        {{{"url", "https://example.org/a?b=1"}}, true, nullptr},
        {{{"url", "mailto:eu@example.org"}}, true, nullptr},
        {{{"url", "http://example.org/"}}, false, "not allowed to open http://example.org/"},
        {{{"url", "file:///etc/passwd"}}, false, "not allowed to open file:///etc/passwd"},
        {{{"url", "javascript:alert(1)"}}, false, "not allowed to open javascript:alert(1)"},
        {{{"url", "https://"}}, false, "not allowed to open https://"},
        {json::object(), false,
         "invalid args `url` for command `plugin:opener|open_url`: command "
         "plugin:opener|open_url missing required key url"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.carga.dump());
        PlataformaFalsa plataforma;
        App app;
        app.platform = &plataforma;
        Saida s;
        atender(app, "plugin:opener|open_url", c.carga, s);
        ASSERT_TRUE(s.respondida);
        EXPECT_EQ(s.ok, c.ok);
        EXPECT_EQ(s.valor, c.valor);
        EXPECT_EQ(plataforma.abertos.size(), c.ok ? 1u : 0u);
    }
}

TEST(ComandosShell, FalhaDoSistemaChegaAPagina) {
    PlataformaFalsa plataforma;
    plataforma.falhar = true;
    App app;
    app.platform = &plataforma;
    Saida s;
    atender(app, "plugin:opener|open_url", {{"url", "https://example.org"}}, s);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.valor, "failed");
}

TEST(ComandosShell, VersaoEDesconhecidos) {
    App app;
    Saida s;
    atender(app, "plugin:app|version", json::object(), s);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.valor, config::version);
    for (const char *nome : {"plugin:opener|open_path", "plugin:", "plugin:app|Version"}) {
        SCOPED_TRACE(nome);
        Saida d;
        atender(app, nome, json::object(), d);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.valor, std::string("Command ") + nome + " not found");
    }
    // Shell commands never reach the dispatcher's table.
    EXPECT_EQ(find_command("plugin:opener|open_url"), nullptr);
}

} // namespace
} // namespace brindlecote
