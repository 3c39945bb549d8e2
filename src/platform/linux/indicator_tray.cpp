// The one translation unit that includes the indicator library.
#include "platform/linux/indicator_tray.hpp"

#include <cstdlib>
#include <filesystem>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/linux/test_log.hpp"

namespace brindlecote {

namespace {

constexpr const char *watcher_name = "org.kde.StatusNotifierWatcher";
constexpr int bus_timeout_ms = 2000;

// The session bus, or none, held for the life of the process. Never starts a bus of its own:
// without an address or the runtime folder's socket there is no session for a host to run in.
// Held because the shared connection is finalised when its last reference goes, and a thread
// fetching it at that moment (the secret store's lookups on the start-up thread, beside the
// indicator's own fetch here) can be handed the dying one: the indicator then never registered.
GDBusConnection *session_bus() {
    static GDBusConnection *const bus = []() -> GDBusConnection * {
        const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address == nullptr || *address == '\0') {
            const char *runtime = std::getenv("XDG_RUNTIME_DIR");
            std::error_code ec;
            if (runtime == nullptr ||
                !std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec))
                return nullptr;
        }
        return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }();
    return bus;
}

} // namespace

bool tray_host_running() {
    GDBusConnection *bus = session_bus();
    if (bus == nullptr)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", watcher_name), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, bus_timeout_ms, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

struct IndicatorTray::State {
    std::string id, title, icon;
    std::function<void()> open, quit;
    AppIndicator *indicator = nullptr;
    bool connected = false;

    static void on_item(GtkMenuItem *item, gpointer data) {
        auto &e = *static_cast<State *>(data);
        const auto *which = static_cast<const char *>(g_object_get_data(G_OBJECT(item), "id"));
        const std::string id = which != nullptr ? which : "";
        test_log("tray item " + id);
        if (id == "abrir" && e.open)
            e.open();
        else if (id == "sair" && e.quit)
            e.quit();
    }

    static void on_connection(AppIndicator *, gboolean connected, gpointer data) {
        static_cast<State *>(data)->connected = connected != FALSE;
        test_log(connected ? "tray host connected" : "tray host lost");
    }

    GtkWidget *item(const char *item_id, const std::string &label, bool enabled) {
        GtkWidget *w = gtk_menu_item_new_with_label(label.c_str());
        g_object_set_data(G_OBJECT(w), "id", const_cast<char *>(item_id));
        gtk_widget_set_sensitive(w, enabled ? TRUE : FALSE);
        if (enabled)
            g_signal_connect(w, "activate", G_CALLBACK(&State::on_item), this);
        gtk_widget_show(w);
        return w;
    }

    // A new menu of the three items, handed to the indicator, which keeps its own reference.
    void set_menu(const TrayLabels &labels) {
        GtkWidget *menu = gtk_menu_new();
        GtkWidget *open_item = item("abrir", labels.open, true);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), open_item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item("status", labels.status, false));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item("sair", labels.quit, true));
        app_indicator_set_menu(indicator, GTK_MENU(menu));
        app_indicator_set_secondary_activate_target(indicator, open_item);
        test_log("tray menu " + labels.open + " | " + labels.status + " | " + labels.quit);
    }

    void drop() {
        if (indicator == nullptr)
            return;
        g_signal_handlers_disconnect_by_data(indicator, this);
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator);
        indicator = nullptr;
        connected = false;
    }
};

IndicatorTray::IndicatorTray(std::string id, std::string title, std::string icon,
                             std::function<void()> open, std::function<void()> quit)
    : m_state(std::make_unique<State>()) {
    (void)session_bus(); // taken here, on the main thread, before any other thread needs it
    m_state->id = std::move(id);
    m_state->title = std::move(title);
    m_state->icon = std::move(icon);
    m_state->open = std::move(open);
    m_state->quit = std::move(quit);
}

IndicatorTray::~IndicatorTray() {
    m_state->drop();
}

bool IndicatorTray::present() const {
    return m_state->indicator != nullptr && m_state->connected;
}

bool IndicatorTray::create(const TrayLabels &labels, std::string &error) {
    auto &e = *m_state;
    // An indicator whose host went away is made anew, once a host is back.
    e.drop();
    if (!tray_host_running()) {
        error = "no StatusNotifier host on the session bus";
        test_log("tray absent");
        return false;
    }
    e.indicator =
        app_indicator_new(e.id.c_str(), e.icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (e.indicator == nullptr) {
        error = "the indicator could not be made";
        return false;
    }
    g_signal_connect(e.indicator, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                     G_CALLBACK(&State::on_connection), &e);
    app_indicator_set_title(e.indicator, e.title.c_str());
    e.set_menu(labels);
    app_indicator_set_status(e.indicator, APP_INDICATOR_STATUS_ACTIVE);
    // The host was there a moment ago; should it go, the connection signal says so.
    e.connected = true;
    test_log("tray created");
    return true;
}

void IndicatorTray::replace_menu(const TrayLabels &labels) {
    if (m_state->indicator != nullptr)
        m_state->set_menu(labels);
}

void IndicatorTray::remove() {
    m_state->drop();
    test_log("tray removed");
}

} // namespace brindlecote
