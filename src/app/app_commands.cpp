#include "app/app_commands.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/language.hpp"
#include "app/lifecycle.hpp"
#include "company/host/host.hpp"
#include "company/store/operations.hpp"
#include "config.hpp"
#include "platform/platform.hpp"
#include "platform/restart.hpp"
#include "update/install.hpp"

namespace brindlecote {

void command_app_idioma(Call &call) {
    BRINDLECOTE_ARG(lang, Args(call.request).text("lang"), call);
    if (call.app->language != nullptr)
        call.app->language->set(lang);
    montar_bandeja(*call.app);
    call.reply.resolve(nullptr);
}

void command_update_available(Call &call) {
    call.reply.resolve(true);
}

namespace {

void update_now(Call &call) {
    // The running program's folder, read before anything in it is replaced.
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        call.reply.reject("cannot find the program's folder: " + ec.message());
        return;
    }
    const UpdateSettings settings{update_endpoint(config::update_host), config::update_pubkey,
                                  config::version};
    const auto folder = executable.parent_path();
    App &app = *call.app;
    auto done = update_and_restart(settings, folder, [&app, &folder]() -> Result<void> {
        // The server's thread and store are closed properly; servidor.json is left as it is,
        // so the new program turns the server on again.
        if (app.company_host != nullptr)
            company::parar_ao_sair(*app.company_host);
        return exec_program(folder / program_file);
    });
    if (!done) {
        call.reply.reject(done.error().code);
        return;
    }
    call.reply.resolve(*done);
}

} // namespace

void command_update_install(Call &call) {
    if (call.app->blocking == nullptr) {
        update_now(call);
        return;
    }
    auto &pool = *call.app->blocking;
    boost::asio::post(pool, [c = std::move(call)]() mutable { update_now(c); });
}

void montar_bandeja(App &app) {
    if (app.platform == nullptr)
        return;
    // Rebuilds come from the start-up thread, the page's commands and the company commands at
    // once: one at a time, so the main thread receives them in the order the server changed and
    // an older "on" can never overtake a newer "off". The tray work itself is only queued, so no
    // lock is held while waiting for the main thread.
    static std::mutex rebuilding;
    std::lock_guard one_at_a_time(rebuilding);
    EmpresaHost *host = app.company_host;
    const bool running = host != nullptr && company::servidor_rodando(*host);
    TrayLabels labels;
    if (running) {
        std::int64_t count = 0; // a failed count, or a server gone meanwhile, shows 0
        (void)host->locked([&count](EmpresaHost::Slot &slot) {
            if (!slot.servidor)
                return;
            if (auto n = company::contar_membros_ativos(slot.servidor->kept))
                count = *n;
        });
        labels = tray_labels(app.language == nullptr || app.language->portuguese(), count);
    }
    app.platform->update_tray(tray_wanted(running), std::move(labels));
}

} // namespace brindlecote
