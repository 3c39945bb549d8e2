#include "app/lifecycle.hpp"

namespace brindlecote {

bool server_runs_after(CompanyStart start) {
    return start == CompanyStart::started;
}

WindowAtStart window_at_start(bool background, bool server_running) {
    if (!background)
        return WindowAtStart::by_setup;
    return server_running ? WindowAtStart::hidden : WindowAtStart::by_startup_task;
}

CloseAction on_close_request(bool server_running, bool tray_present) {
    return server_running && tray_present ? CloseAction::hide : CloseAction::close;
}

bool needs_config_rewrite(std::optional<std::int64_t> stored_admin, std::int64_t running_admin) {
    return !stored_admin || *stored_admin != running_admin;
}

TrayLabels tray_labels(bool portuguese, std::int64_t active_members) {
    const std::string n = std::to_string(active_members);
    if (portuguese)
        return {"Abrir Brindlecote",
                active_members == 1 ? "Servidor: ligado (1 pessoa)"
                                    : "Servidor: ligado (" + n + " pessoas)",
                "Sair"};
    return {"Open Brindlecote",
            active_members == 1 ? "Server: on (1 person)" : "Server: on (" + n + " people)",
            "Quit"};
}

} // namespace brindlecote
