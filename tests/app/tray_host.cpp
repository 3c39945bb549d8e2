/*
 * Starts a private D-Bus daemon for a test and, when asked, plays both the StatusNotifier watcher
 * and the panel on it. The constructor brings the bus up, connects, claims the watcher's name and
 * then gives the main loop a thread of its own. Registrations arrive on that thread, which stores
 * the last item's owner and path under a lock; click copies the pair on the caller's thread and
 * walks that item's menu with blocking calls. The destructor ends the thread before it closes the
 * connection and takes the bus down.
 */
#include "tray_host.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gio/gio.h>

namespace brindlecote::test {

namespace {

// GDBus checks incoming calls against this description, so on_call is reached only for the two
// declared methods with a single string argument, which is why it can unpack "(&s)" without
// checking the type.
constexpr const char *watcher_xml = R"(<node>
  <interface name='org.kde.StatusNotifierWatcher'>
    <method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>
    <method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>
    <property name='RegisteredStatusNotifierItems' type='as' access='read'/>
    <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>
    <property name='ProtocolVersion' type='i' access='read'/>
    <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>
    <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>
    <signal name='StatusNotifierHostRegistered'/>
  </interface>
</node>)";

// Starting and stopping the test bus clears DISPLAY, which the programs the test starts need.
class KeepDisplay {
  public:
    KeepDisplay() {
        if (const char *d = std::getenv("DISPLAY"))
            m_display = d;
    }
    ~KeepDisplay() {
        // If DISPLAY was unset at construction nothing is put back, so a run without a display
        // stays without one.
        if (m_display)
            setenv("DISPLAY", m_display->c_str(), 1);
    }

  private:
    std::optional<std::string> m_display;
};

} // namespace

// Held through m_state so that its address never moves: GDBus keeps it as callback data and the
// loop thread captures a reference to it.
struct SessionBus::State {
    GTestDBus *bus = nullptr;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GDBusConnection *connection = nullptr;
    std::thread thread;
    // Raised on the loop thread and read by registered_items on the test's thread without the
    // lock, hence atomic.
    std::atomic<int> items{0};
    bool ok = false;
    // Guards item_owner and item_path together, so a reader never pairs one indicator's owner with
    // another's path.
    std::mutex lock;
    std::string item_owner, item_path; // the last indicator that registered

    static void on_call(GDBusConnection *, const gchar *sender, const gchar *, const gchar *,
                        const gchar *method, GVariant *parameters,
                        GDBusMethodInvocation *invocation, gpointer data) {
        auto &e = *static_cast<State *>(data);
        if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            // The argument is the item's object path (or a bus name, then at the usual path).
            const gchar *item = nullptr;
            g_variant_get(parameters, "(&s)", &item);
            {
                std::lock_guard guard(e.lock);
                // An object path means something only together with its caller, so "/a/b" sent by
                // ":1.5" is stored as ":1.5" and "/a/b", while "org.example.Item" is stored as
                // that name and "/StatusNotifierItem".
                e.item_owner = item != nullptr && item[0] != '/' ? item : sender;
                e.item_path = item != nullptr && item[0] == '/' ? item : "/StatusNotifierItem";
            }
            // Counted after the pair is stored, so a test that sees the count rise can call click
            // at once and find the owner set.
            ++e.items;
        }
        // Both methods get an empty reply; a host's registration is accepted and otherwise
        // ignored.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant *on_property(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                                 const gchar *name, GError **, gpointer) {
        if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0)
            return g_variant_new_boolean(TRUE);
        if (g_strcmp0(name, "ProtocolVersion") == 0)
            return g_variant_new_int32(0);
        // What is left is the item list, answered as an empty string array whatever has
        // registered.
        return g_variant_new_strv(nullptr, 0);
    }

    bool own_watcher() {
        GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
        if (info == nullptr)
            return false;
        static const GDBusInterfaceVTable table{&State::on_call, &State::on_property, nullptr, {}};
        // The object is exported before the name is requested, so a client that sees the name
        // appear already finds the watcher at its path.
        const guint id =
            g_dbus_connection_register_object(connection, "/StatusNotifierWatcher",
                                              info->interfaces[0], &table, this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // node can go whether or not it succeeded.
        g_dbus_node_info_unref(info);
        if (id == 0)
            return false;
        GVariant *reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply == nullptr)
            return false;
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        // With flags 0, a name somebody else holds only queues this connection and answers 2,
        // which counts as failure here.
        return answer == 1; // the primary owner
    }
};

SessionBus::SessionBus(bool with_watcher) : m_state(std::make_unique<State>()) {
    auto &e = *m_state;
    e.bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    {
        KeepDisplay keep;
        g_test_dbus_up(e.bus);
    }
    const gchar *address = g_test_dbus_get_bus_address(e.bus);
    if (address == nullptr)
        return;
    // Without a watcher there is no connection, loop or thread: registered_items stays 0 and click
    // returns false.
    if (!with_watcher) {
        e.ok = true;
        return;
    }
    // The watcher answers on a loop of its own, as the test's thread is busy waiting.
    e.context = g_main_context_new();
    e.loop = g_main_loop_new(e.context, FALSE);
    // GDBus delivers calls on an exported object to the context that is the thread's default when
    // the object is registered, so this must come before own_watcher.
    g_main_context_push_thread_default(e.context);
    e.connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    e.ok = e.connection != nullptr && e.own_watcher();
    // Popping releases the context, which the new thread must be able to acquire before it can run
    // the loop.
    g_main_context_pop_thread_default(e.context);
    e.thread = std::thread([&e] {
        g_main_context_push_thread_default(e.context);
        g_main_loop_run(e.loop);
        g_main_context_pop_thread_default(e.context);
    });
}

SessionBus::~SessionBus() {
    auto &e = *m_state;
    if (e.loop != nullptr) {
        g_main_loop_quit(e.loop);
        g_main_context_wakeup(e.context);
    }
    // The thread uses the loop and the context, so it has to end before either is released below.
    if (e.thread.joinable())
        e.thread.join();
    if (e.connection != nullptr) {
        g_dbus_connection_close_sync(e.connection, nullptr, nullptr);
        g_object_unref(e.connection);
    }
    if (e.loop != nullptr)
        g_main_loop_unref(e.loop);
    if (e.context != nullptr)
        g_main_context_unref(e.context);
    KeepDisplay keep;
    g_test_dbus_down(e.bus);
    g_object_unref(e.bus);
}

bool SessionBus::up() const {
    return m_state->ok;
}

int SessionBus::registered_items() const {
    return m_state->items.load();
}

namespace {

// The label of a menu entry as a panel shows it: without its access-key underscores.
std::string shown_label(GVariant *properties) {
    const gchar *label = nullptr;
    // "&s" borrows the text from `properties`, so the label is built as a copy: "_Quit" becomes
    // "Quit". An entry with no label, such as a separator, gives "".
    if (!g_variant_lookup(properties, "label", "&s", &label) || label == nullptr)
        return {};
    std::string out;
    for (const char *c = label; *c != 0; ++c)
        if (*c != '_')
            out += *c;
    return out;
}

} // namespace

bool SessionBus::click(const std::vector<std::string> &labels) {
    auto &e = *m_state;
    std::string owner, path;
    {
        // The lock is held only for the copy; the calls below may each wait up to 5 s and would
        // otherwise block on_call.
        std::lock_guard guard(e.lock);
        owner = e.item_owner;
        path = e.item_path;
    }
    if (e.connection == nullptr || owner.empty())
        return false;
    // The item's menu object, then its entries, as a panel reads them.
    GVariant *menu = g_dbus_connection_call_sync(
        e.connection, owner.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (menu == nullptr)
        return false;
    GVariant *menu_value = nullptr;
    g_variant_get(menu, "(v)", &menu_value);
    // Copied into a string because the text belongs to menu_value, released on the next line.
    const std::string menu_path = g_variant_get_string(menu_value, nullptr);
    g_variant_unref(menu_value);
    g_variant_unref(menu);
    const gchar *wanted[] = {"label", nullptr};
    // Parent 0 is the menu's root and depth -1 asks for the whole tree; `wanted` limits the
    // properties sent back to the label.
    GVariant *layout = g_dbus_connection_call_sync(
        e.connection, owner.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii^as)", 0, -1, wanted), G_VARIANT_TYPE("(u(ia{sv}av))"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (layout == nullptr)
        return false;
    guint32 revision = 0;
    GVariant *root = nullptr;
    g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
    GVariant *children = g_variant_get_child_value(root, 2);
    std::optional<gint32> found;
    // Only the root's direct entries are compared, and the first match in menu order wins,
    // whatever the order of `labels`.
    for (gsize i = 0; i < g_variant_n_children(children) && !found; ++i) {
        // Children arrive as an array of variants, so each one is unboxed before its id and
        // properties can be read.
        GVariant *boxed = g_variant_get_child_value(children, i);
        GVariant *entry = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant *properties = nullptr;
        g_variant_get(entry, "(i@a{sv}av)", &id, &properties, nullptr);
        const std::string label = shown_label(properties);
        for (const auto &l : labels)
            if (label == l)
                found = id;
        g_variant_unref(properties);
        g_variant_unref(entry);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(layout);
    if (!found)
        return false;
    // A reply shows that the indicator took the event, not that the action behind the entry has
    // finished.
    GVariant *done = g_dbus_connection_call_sync(
        e.connection, owner.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", *found, "clicked", g_variant_new_int32(0), 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (done == nullptr)
        return false;
    g_variant_unref(done);
    return true;
}

} // namespace brindlecote::test
