// The real executable under a display (Xvfb), with its own home, data and runtime folders: the
// page boots, calls a command through the real bridge and sees the answer; later launches hand
// over to the running copy. What the program does is read from its test record file
// (BRINDLECOTE_TEST_LOG), which the page cannot reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "common/memory_store.hpp"
#include "common/spawn_args.hpp"
#include "company/host/host.hpp"
#include "secrets/secret_vault.hpp"
#include "tray_host.hpp"

extern char **environ;

namespace brindlecote {
namespace {

using namespace std::chrono_literals;

struct Program {
    Program() {
        std::string model = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
        root = mkdtemp(model.data());
        environment = test::fresh_environment(
            root, {"DISPLAY", "XAUTHORITY", "PATH", "DBUS_SESSION_BUS_ADDRESS"});
        log = root / "registro";
        environment.push_back("BRINDLECOTE_TEST_LOG=" + log.string());
    }
    ~Program() {
        for (pid_t p : alive) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        std::filesystem::remove_all(root);
    }

    pid_t start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), BRINDLECOTE_EXECUTABLE);
        auto copy = environment;
        auto argv = test::c_strings(arguments);
        auto envp = test::c_strings(copy);
        // Standard input from /dev/null, so the MCP role sees its input end at once.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (r != 0)
            return -1;
        alive.push_back(pid);
        return pid;
    }

    // The exit code, or -1 when it has not ended within `deadline`.
    int wait_end(pid_t pid, std::chrono::milliseconds deadline = 15s) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            int state = 0;
            if (waitpid(pid, &state, WNOHANG) == pid) {
                std::erase(alive, pid);
                return WIFEXITED(state) ? WEXITSTATUS(state) : 128 + WTERMSIG(state);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    [[nodiscard]] std::string read_test_log() const {
        std::ifstream f(log);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    [[nodiscard]] std::size_t count_of(const std::string &line) const {
        const std::string text = read_test_log();
        std::size_t n = 0;
        for (auto p = text.find(line + "\n"); p != std::string::npos;
             p = text.find(line + "\n", p + 1))
            if (p == 0 || text[p - 1] == '\n')
                ++n;
        return n;
    }

    // Waits until `line` appears `n` times in the record.
    bool wait_for_it(const std::string &line, std::size_t n = 1,
                     std::chrono::seconds deadline = 60s) {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            if (count_of(line) >= n)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // A company of one administrator whose server was on at the last exit, on a port the
    // system picks. The store is made by starting a server once, as the page's first start does.
    void company_was_on() const {
        const auto folder = root / "data" / "dev.tarvokine.brindlecote" / "empresa";
        test::MemoryStore credentials;
        EmpresaHost host(folder, std::make_shared<CofreSistema>(credentials, "empresa-host"));
        const auto made = host.locked([&host](EmpresaHost::Slot &) {
            auto s = company::ligar_servidor(host, "Casa", "Ana", 0, std::nullopt);
            ASSERT_TRUE(s) << s.error().code;
            company::parar_servidor(*s);
        });
        ASSERT_TRUE(made);
        std::ofstream(folder / "servidor.json")
            << R"({"ligado": true, "porta": 0, "nome_empresa": "Casa", "admin_id": null})";
    }

    std::filesystem::path root;
    std::filesystem::path log;
    std::vector<std::string> environment;
    std::vector<pid_t> alive;
};

// The mapped top-level window of process `pid`: its dialog (a window transient for another)
// when `dialog`, else its main window; 0 when there is none.
Window window_of(Display *display, pid_t pid, bool dialog) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, found = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        Window owner_window = 0;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable ||
            (XGetTransientForHint(display, children[i], &owner_window) != 0) != dialog)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *value = nullptr;
        if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &value) != Success ||
            value == nullptr)
            continue;
        if (static_cast<pid_t>(*reinterpret_cast<unsigned long *>(value)) == pid)
            found = children[i];
        XFree(value);
    }
    XFree(children);
    return found;
}

// Asks `window` to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool send_close(Display *display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

// Asks the main window of process `pid` to close. False when no such window is found.
bool request_close(pid_t pid) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window window = window_of(display, pid, false);
    const bool sent = window != 0 && send_close(display, window);
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

// Answers the close question of process `pid` as a person would: `close` presses the access
// key of "close" (Alt and S in English, Alt and D in Portuguese; the other does nothing), else
// the dialog's own close button dismisses it. False when no question shows within 30 s.
bool answer_close_question(pid_t pid, bool close) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window dialog = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while ((dialog = window_of(display, pid, true)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    if (dialog != 0 && close) {
        XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(200ms); // the focus reaches the dialog before the keys
        const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
        for (const KeySym key : {XK_s, XK_d}) {
            const KeyCode code = XKeysymToKeycode(display, key);
            XTestFakeKeyEvent(display, alt, True, CurrentTime);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            XTestFakeKeyEvent(display, alt, False, CurrentTime);
            XSync(display, False);
        }
    } else if (dialog != 0) {
        send_close(display, dialog);
    }
    XFlush(display);
    XCloseDisplay(display);
    return dialog != 0;
}

// The first line of `text` that starts with `start`, without its line end; empty when none does.
std::string first_line_starting(const std::string &text, const std::string &start) {
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t end = std::min(text.find('\n', p), text.size());
        if (text.compare(p, start.size(), start) == 0)
            return text.substr(p, end - p);
        p = end + 1;
    }
    return {};
}

// Retries until the window exists on the display: it is mapped just after "window shown".
bool close_window_of(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        if (request_close(pid))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(DesktopProgram, PageCallsThroughTheBridgeAndASecondInstanceRaisesTheFirst) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Program program;
    const pid_t first = program.start({});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(program.wait_for_it("command app_idioma 200 null")) << program.read_test_log();
    ASSERT_TRUE(program.wait_for_it("page ok")) << "the page saw the answer\n"
                                                << program.read_test_log();
    EXPECT_EQ(program.count_of("window shown"), 1u);
    EXPECT_EQ(program.count_of("window icon 3"), 1u) << "the icon's three pictures";

    // A second launch hands over, exits 0 and the first raises its window.
    EXPECT_EQ(program.wait_end(program.start({})), 0);
    ASSERT_TRUE(program.wait_for_it("second instance", 1));
    // The raise is queued on the main loop, so it may be logged just after the hand-over.
    EXPECT_TRUE(program.wait_for_it("window shown", 2)) << program.read_test_log();
    EXPECT_EQ(program.count_of("window shown"), 2u) << program.read_test_log();

    // A start at login while it runs changes nothing visible; the next plain launch raises.
    EXPECT_EQ(program.wait_end(program.start({"--background"})), 0);
    EXPECT_EQ(program.wait_end(program.start({"/some/file", "x"})), 0);
    ASSERT_TRUE(program.wait_for_it("second instance", 3));
    EXPECT_TRUE(program.wait_for_it("window shown", 3)) << program.read_test_log();
    EXPECT_EQ(program.count_of("window shown"), 3u) << program.read_test_log();

    // The MCP role never contacts the running copy.
    const pid_t mcp = program.start({"--mcp"});
    EXPECT_NE(program.wait_end(mcp, 30s), -1);
    EXPECT_EQ(program.count_of("second instance"), 3u);

    EXPECT_EQ(program.wait_end(first, 100ms), -1) << "the first copy still runs";
}

// A copy that holds the single-instance lock but never takes the hand-over: the new launch
// gives up after its wait and ends abnormally, with its one line, before any window exists.
TEST(DesktopProgram, ARunningCopyThatNeverAnswersEndsTheLaunchAbnormally) {
    Program program;
    const auto lock_path = program.root / "run" / "dev.tarvokine.brindlecote.lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const pid_t pid = program.start({});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(program.wait_end(pid, 30s), 128 + SIGABRT);
    EXPECT_EQ(program.count_of("window shown"), 0u);
    ::close(lock);
}

// A start at login with no company server to keep in the tray shows the window, once, from the
// start-up thread (which may finish before the main loop runs).
TEST(DesktopProgram, StartWithBackgroundAndNoServerShowsTheWindow) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char *name;
        const char *servidor_json; // none: no company file
    };
    const Case cases[] = {
        {"no company file", nullptr},
        {"server off",
         R"({"ligado": false, "porta": 4787, "nome_empresa": "Casa", "admin_id": null})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        if (c.servidor_json != nullptr) {
            const auto folder = program.root / "data" / "dev.tarvokine.brindlecote" / "empresa";
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "servidor.json") << c.servidor_json;
        }
        const pid_t pid = program.start({"--background"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(program.wait_for_it("command app_idioma 200 null")) << program.read_test_log();
        ASSERT_TRUE(program.wait_for_it("window shown")) << program.read_test_log();
        EXPECT_EQ(program.count_of("window shown"), 1u) << program.read_test_log();
    }
}

// With a desktop that shows indicators, a start at login with the server on keeps only the tray:
// no window until a second launch, and closing it then only hides it; the tray's entries work. The
// page waits for the window, unless the AI integration is on: the assistant's requests need it even
// while hidden.
TEST(DesktopProgram, ServerRunningWithATrayHostStartsHiddenAndCloseHides) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    for (const bool integration_on : {false, true}) {
        SCOPED_TRACE(integration_on ? "AI integration on" : "AI integration off");
        test::SessionBus bus(true);
        ASSERT_TRUE(bus.up());
        Program program;
        program.company_was_on();
        if (integration_on) {
            const auto exchange = program.root / "data" / "dev.tarvokine.brindlecote" / "mcp";
            std::filesystem::create_directories(exchange);
            std::ofstream(exchange / "ligado.json") << R"({"ate": "2999-01-01T00:00:00.000Z"})";
        }
        const pid_t pid = program.start({"--background"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(program.wait_for_it("startup done")) << program.read_test_log();
        // The one member is the administrator the start made; the tray's language is the
        // page's once the page has told it, Portuguese until then. With the integration on the
        // page starts beside the tray and may tell its language before the tray is made.
        ASSERT_TRUE(program.wait_for_it("tray created")) << program.read_test_log();
        std::string log = program.read_test_log();
        const std::string first_menu = first_line_starting(log, "tray menu ");
        const std::string portuguese =
            "tray menu Abrir Brindlecote | Servidor: ligado (1 pessoa) | Sair";
        const std::string english = "tray menu Open Brindlecote | Server: on (1 person) | Quit";
        if (integration_on)
            EXPECT_TRUE(first_menu == portuguese || first_menu == english) << log;
        else
            EXPECT_EQ(first_menu, portuguese) << log;
        EXPECT_EQ(program.count_of("tray created"), 1u) << log;
        EXPECT_EQ(program.count_of("page started"), integration_on ? 1u : 0u) << log;
        if (integration_on) {
            ASSERT_TRUE(program.wait_for_it("page ok")) << program.read_test_log();
            EXPECT_TRUE(program.wait_for_it("command app_idioma 200 null"));
        }
        EXPECT_EQ(program.count_of("window shown"), 0u) << program.read_test_log();
        // The indicator registers with the watcher on its own time, after it was made.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (bus.registered_items() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        EXPECT_GE(bus.registered_items(), 1) << "the indicator registered with the watcher";

        // A second launch shows the window with its page working, which reports its language.
        EXPECT_EQ(program.wait_end(program.start({})), 0);
        ASSERT_TRUE(program.wait_for_it("window shown")) << program.read_test_log();
        ASSERT_TRUE(program.wait_for_it("page ok")) << program.read_test_log();
        ASSERT_TRUE(program.wait_for_it("command app_idioma 200 null")) << program.read_test_log();
        EXPECT_EQ(program.count_of("page started"), 1u) << "one page for the process's life";
        ASSERT_TRUE(close_window_of(pid));
        ASSERT_TRUE(program.wait_for_it("window hidden")) << program.read_test_log();
        EXPECT_EQ(program.wait_end(pid, 500ms), -1) << "still running in the tray";
        EXPECT_EQ(program.count_of("window closed"), 0u);

        // The tray's "open" brings the window back; its "quit" stops the server and ends the
        // program, leaving servidor.json saying on for the next start.
        ASSERT_TRUE(bus.click({"Abrir Brindlecote", "Open Brindlecote"}));
        ASSERT_TRUE(program.wait_for_it("window shown", 2)) << program.read_test_log();
        ASSERT_TRUE(bus.click({"Sair", "Quit"}));
        EXPECT_EQ(program.wait_end(pid, 30s), 0) << program.read_test_log();
        const auto config =
            company::ler_config(program.root / "data" / "dev.tarvokine.brindlecote" / "empresa");
        ASSERT_TRUE(config);
        EXPECT_TRUE(config->ligado);
    }
}

// On a desktop with no indicator host the tray cannot show: a start at login with the server on
// shows the window after all. Closing it would stop the server, so the program asks first:
// keeping the window changes nothing; closing stops the server and ends the program, with
// servidor.json still saying on, so the next start turns the server on again.
TEST(DesktopProgram, ServerRunningWithoutATrayHostAsksBeforeClosing) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    test::SessionBus bus(false);
    ASSERT_TRUE(bus.up());
    Program program;
    program.company_was_on();
    const pid_t pid = program.start({"--background"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(program.wait_for_it("tray absent")) << program.read_test_log();
    ASSERT_TRUE(program.wait_for_it("window shown")) << program.read_test_log();

    ASSERT_TRUE(close_window_of(pid));
    ASSERT_TRUE(program.wait_for_it("close asked")) << program.read_test_log();
    ASSERT_TRUE(answer_close_question(pid, false));
    ASSERT_TRUE(program.wait_for_it("close kept")) << program.read_test_log();
    EXPECT_EQ(program.wait_end(pid, 500ms), -1) << "still running with its window";

    ASSERT_TRUE(close_window_of(pid));
    ASSERT_TRUE(program.wait_for_it("close asked", 2)) << program.read_test_log();
    ASSERT_TRUE(answer_close_question(pid, true));
    EXPECT_EQ(program.wait_end(pid, 30s), 0) << program.read_test_log();
    EXPECT_EQ(program.count_of("window closed"), 1u) << program.read_test_log();
    EXPECT_EQ(program.count_of("window hidden"), 0u);
    const auto config =
        company::ler_config(program.root / "data" / "dev.tarvokine.brindlecote" / "empresa");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->ligado);
}

} // namespace
} // namespace brindlecote
