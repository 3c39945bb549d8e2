#include "app/app_commands.hpp"

#include <mutex>

#include "app/language.hpp"
#include "app/lifecycle.hpp"
#include "company/host/host.hpp"
#include "company/store/operations.hpp"
#include "platform/platform.hpp"

namespace brindlecote {

void command_app_idioma(Call &call) {
    BRINDLECOTE_ARG(lang, Args(call.request).text("lang"), call);
    if (call.app->language != nullptr)
        call.app->language->set(lang);
    montar_bandeja(*call.app);
    call.reply.resolve(nullptr);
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
