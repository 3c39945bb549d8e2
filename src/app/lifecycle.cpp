/*
 * Decides from plain flags how the window starts and closes, and picks the matching Portuguese or
 * English texts. The functions work from their arguments alone, with no shared state or order of
 * calls.
 */
#include "app/lifecycle.hpp"

namespace brindlecote {

bool server_runs_after(CompanyStart start) {
    return start == CompanyStart::started;
}

WindowAtStart window_at_start(bool background, bool server_running) {
    // An ordinary start ignores `server_running`, so set-up can pass false before the server's
    // state is known.
    if (!background)
        return WindowAtStart::by_setup;
    return server_running ? WindowAtStart::hidden : WindowAtStart::by_startup_task;
}

CloseAction on_close_request(bool server_running, bool tray_present) {
    // Without a server the tray does not matter: (false, true) still closes, while (true, false)
    // asks.
    if (!server_running)
        return CloseAction::close;
    return tray_present ? CloseAction::hide : CloseAction::ask;
}

CloseTexts close_texts(bool portuguese) {
    if (portuguese)
        return {"O servidor da empresa está ligado. Se o Brindlecote fechar, o servidor desliga "
                "e os colegas ficam sem acesso até o app abrir de novo.",
                "_Manter aberto", "_Desligar e fechar"};
    return {"The company server is on. If Brindlecote closes, the server stops and colleagues "
            "lose access until the app opens again.",
            "_Keep it open", "_Stop and close"};
}

FolderDialogLabels folder_dialog_labels(bool portuguese) {
    if (portuguese)
        return {"Abrir uma pasta deste computador", "Abrir", "Cancelar"};
    return {"Open a folder on this computer", "Open", "Cancel"};
}

TrayLabels tray_labels(bool portuguese, std::int64_t active_members) {
    // Only exactly 1 takes the singular: 0 gives "(0 people)" and 3 gives "(3 people)".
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
