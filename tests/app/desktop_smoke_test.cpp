// The real executable under a display (Xvfb), with its own home, data and runtime folders: the
// page boots, calls a command through the real bridge and sees the answer; later launches hand
// over to the running copy. What the program does is read from its test record file
// (BRINDLECOTE_TEST_LOG), which the page cannot reach.
#include <gtest/gtest.h>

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

extern char **environ;

namespace brindlecote {
namespace {

using namespace std::chrono_literals;

struct Program {
    Program() {
        std::string model = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
        root = mkdtemp(model.data());
        for (const char *p : {"home", "run", "data", "config", "cache"})
            std::filesystem::create_directories(root / p);
        chmod((root / "run").c_str(), 0700);
        log = root / "registro";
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
        std::vector<std::string> environment = {
            "HOME=" + (root / "home").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(),
            "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_CACHE_HOME=" + (root / "cache").string(),
            "BRINDLECOTE_TEST_LOG=" + log.string(),
        };
        for (const char *inherited : {"DISPLAY", "XAUTHORITY", "PATH", "DBUS_SESSION_BUS_ADDRESS"})
            if (const char *v = std::getenv(inherited))
                environment.push_back(std::string(inherited) + "=" + v);
        std::vector<char *> argv, envp;
        for (auto &a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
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

    std::filesystem::path root;
    std::filesystem::path log;
    std::vector<pid_t> alive;
};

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

} // namespace
} // namespace brindlecote
