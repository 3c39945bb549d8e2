/*
 * Checks the rules that tie the window, the tray and the company server together. Small decision
 * functions are tested as tables of inputs and results, and sync_tray is run against a fake tray
 * that keeps its state in memory. The last test joins the parts: montar_bandeja reads the server
 * and the language through the App and sends the platform one tray update per call, which is
 * recorded and compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_commands.hpp"
#include "app/dispatcher.hpp"
#include "app/language.hpp"
#include "app/lifecycle.hpp"
#include "common/memory_store.hpp"
#include "common/temp_dir.hpp"
#include "company/host/host.hpp"
#include "platform/platform.hpp"
#include "secrets/secret_vault.hpp"

namespace brindlecote {
namespace {

TEST(Lifecycle, WindowAtStartFollowsBackgroundAndCompanyState) {
    struct Case {
        bool background;
        CompanyStart start;
        WindowAtStart expected;
        bool tray;
    };
    // A background start keeps the window hidden only when the server really started. After a
    // failure, or with no server to run, there is no tray to reach the program by, so the window
    // is left to the startup task.
    const std::vector<Case> cases{
        {false, CompanyStart::no_record, WindowAtStart::by_setup, false},
        {false, CompanyStart::server_off, WindowAtStart::by_setup, false},
        {false, CompanyStart::started, WindowAtStart::by_setup, true},
        {false, CompanyStart::failed, WindowAtStart::by_setup, false},
        {true, CompanyStart::no_record, WindowAtStart::by_startup_task, false},
        {true, CompanyStart::server_off, WindowAtStart::by_startup_task, false},
        {true, CompanyStart::started, WindowAtStart::hidden, true},
        {true, CompanyStart::failed, WindowAtStart::by_startup_task, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "background " << c.background << " start " << static_cast<int>(c.start));
        EXPECT_EQ(window_at_start(c.background, c.start), c.expected);
        // The start result is first reduced to whether a server now runs, and the tray depends on
        // that alone: started is the one state that wants it.
        EXPECT_EQ(tray_wanted(server_runs_after(c.start)), c.tray);
    }
}

TEST(Lifecycle, CloseHidesOnlyWhileServerRunsAndTrayExists) {
    // The arguments are whether the server runs and whether a tray exists.
    EXPECT_EQ(on_close_request(true, true), CloseAction::hide);
    // No indicator host: hiding would leave a process nobody can reach, and closing stops the
    // server, so the user is asked.
    EXPECT_EQ(on_close_request(true, false), CloseAction::ask);
    // With no server running, closing interrupts nothing, so the tray makes no difference.
    EXPECT_EQ(on_close_request(false, true), CloseAction::close);
    EXPECT_EQ(on_close_request(false, false), CloseAction::close);
}

TEST(Lifecycle, TrayLabelsByLanguageAndCount) {
    struct Case {
        bool portuguese;
        std::int64_t count;
        TrayLabels expected;
    };
    // The singular is used for exactly 1; zero takes the plural in both languages.
    const std::vector<Case> cases{
        {true, 0, {"Abrir Brindlecote", "Servidor: ligado (0 pessoas)", "Sair"}},
        {true, 1, {"Abrir Brindlecote", "Servidor: ligado (1 pessoa)", "Sair"}},
        {true, 2, {"Abrir Brindlecote", "Servidor: ligado (2 pessoas)", "Sair"}},
        {false, 0, {"Open Brindlecote", "Server: on (0 people)", "Quit"}},
        {false, 1, {"Open Brindlecote", "Server: on (1 person)", "Quit"}},
        {false, 2, {"Open Brindlecote", "Server: on (2 people)", "Quit"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "pt " << c.portuguese << " count " << c.count);
        const TrayLabels got = tray_labels(c.portuguese, c.count);
        EXPECT_EQ(got.open, c.expected.open);
        EXPECT_EQ(got.status, c.expected.status);
        EXPECT_EQ(got.quit, c.expected.quit);
    }
}

TEST(Lifecycle, LanguageIsPortugueseOnlyForExactlyPt) {
    Idioma none;
    // Before any report the labels are Portuguese, yet current() stays empty, so "not reported"
    // can be told apart from a stored "pt".
    EXPECT_TRUE(none.portuguese());
    EXPECT_EQ(none.current(), std::nullopt);
    struct Case {
        std::string lang;
        std::string stored;
    };
    for (const Case &c :
         std::vector<Case>{{"pt", "pt"}, {"PT", "en"}, {"pt-BR", "en"}, {"", "en"}, {"en", "en"}}) {
        SCOPED_TRACE(c.lang);
        Idioma language;
        language.set(c.lang);
        EXPECT_EQ(language.current(), c.stored);
        EXPECT_EQ(language.portuguese(), c.stored == "pt");
    }
}

// Holds the tray as plain fields. creations counts successful creates, which exposes a second tray
// made where a menu change was due.
struct FakeTray : TrayBackend {
    bool is_present = false;
    bool refuse = false;
    int creations = 0;
    std::string status;
    bool present() const override { return is_present; }
    bool create(const TrayLabels &labels, std::string &error) override {
        // A refusal leaves is_present false and passes the reason out through error.
        if (refuse) {
            error = "no indicator host";
            return false;
        }
        ++creations;
        is_present = true;
        status = labels.status;
        return true;
    }
    // Changes the status text without touching creations, which lets the test tell a menu change
    // from a new tray.
    void replace_menu(const TrayLabels &labels) override { status = labels.status; }
    void remove() override { is_present = false; }
};

TEST(Lifecycle, TrayFollowsServerThroughItsTransitions) {
    FakeTray tray;
    // sync_tray returns an error text, empty when all went well. Not wanted and not there is such
    // a case.
    EXPECT_EQ(sync_tray(tray, false, tray_labels(true, 0)), "");
    EXPECT_FALSE(tray.is_present);

    sync_tray(tray, true, tray_labels(true, 1));
    EXPECT_TRUE(tray.is_present);
    EXPECT_EQ(tray.status, "Servidor: ligado (1 pessoa)");

    // A rebuild while present replaces the menu and never makes a second tray.
    sync_tray(tray, true, tray_labels(false, 2));
    EXPECT_EQ(tray.creations, 1);
    EXPECT_EQ(tray.status, "Server: on (2 people)");

    sync_tray(tray, false, tray_labels(false, 2));
    EXPECT_FALSE(tray.is_present);

    FakeTray refusing;
    // Stands for a desktop without an indicator host: the tray is wanted, but creating it fails.
    refusing.refuse = true;
    EXPECT_EQ(sync_tray(refusing, true, tray_labels(true, 0)), "no indicator host");
    EXPECT_FALSE(refusing.is_present);
    // With no tray the close request asks instead of hiding the window.
    EXPECT_EQ(on_close_request(true, refusing.present()), CloseAction::ask);
}

// Records what the rebuild asks of the tray; the tray work itself is the fake's above.
struct TrayPlatform : Platform {
    // One entry per update_tray call, in order, so the tests can check how many rebuilds happened
    // as well as what they asked for.
    std::vector<std::pair<bool, TrayLabels>> updates;
    void mostrar_janela() override {}
    void quit(int) override {}
    Result<std::optional<std::filesystem::path>> pick_folder() override { return std::nullopt; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view) override {
        return std::nullopt;
    }
    Result<void> open_address(std::string_view) override { return {}; }
    void update_tray(bool wanted, TrayLabels labels) override {
        updates.emplace_back(wanted, std::move(labels));
    }
};

// The rebuild against a real company host: the member count comes from the running server's
// store, the language from the page's last report, and a stopped server takes the tray away.
TEST(Lifecycle, RebuildFollowsServerCountAndLanguage) {
    // Locals are destroyed in reverse order, so the host goes away before the folder and the
    // credentials it was built on.
    test::TempDir dir;
    test::MemoryStore credentials;
    EmpresaHost host(dir.path / "empresa",
                     std::make_shared<CofreSistema>(credentials, "empresa-host"));
    Idioma language;
    TrayPlatform platform;
    App app;
    app.company_host = &host;
    app.language = &language;
    app.platform = &platform;

    // No server has been started yet, but the platform is still told: a rebuild always sends an
    // update here, with wanted set to false.
    montar_bandeja(app);
    ASSERT_EQ(platform.updates.size(), 1u);
    EXPECT_FALSE(platform.updates[0].first) << "no server, no tray";

    // The server is started and stored in the slot inside locked, and the next rebuild finds it
    // there. An ASSERT inside the lambda leaves the lambda, not the whole test.
    ASSERT_TRUE(host.locked([&host](EmpresaHost::Slot &slot) {
        auto started = company::ligar_servidor(host, "Casa", "Ana", 0, std::nullopt);
        ASSERT_TRUE(started) << started.error().code;
        slot.servidor = std::move(*started);
    }));
    montar_bandeja(app);
    ASSERT_EQ(platform.updates.size(), 2u);
    EXPECT_TRUE(platform.updates[1].first);
    // The count is 1 right after the start, and the text is Portuguese because no language has
    // been reported so far.
    EXPECT_EQ(platform.updates[1].second.status, "Servidor: ligado (1 pessoa)");

    // app_idioma stores the language and rebuilds at once.
    std::string answer;
    // "pt-BR" is not exactly "pt", so it is stored as "en" and the labels turn English. The third
    // update comes from the command itself, with no call to montar_bandeja here.
    serve_request(Call{
        Request{"app_idioma", json{{"lang", "pt-BR"}}, {}},
        Reply([&answer](bool ok, std::string body) { answer = ok ? std::move(body) : "refused"; }),
        &app});
    EXPECT_EQ(answer, "null");
    ASSERT_EQ(platform.updates.size(), 3u);
    EXPECT_EQ(platform.updates[2].second.open, "Open Brindlecote");
    EXPECT_EQ(platform.updates[2].second.status, "Server: on (1 person)");

    // Stopping sends no tray update of its own: the fourth entry comes from the explicit rebuild
    // after it.
    company::stop_on_exit(host);
    montar_bandeja(app);
    ASSERT_EQ(platform.updates.size(), 4u);
    EXPECT_FALSE(platform.updates[3].first);
}

} // namespace
} // namespace brindlecote
