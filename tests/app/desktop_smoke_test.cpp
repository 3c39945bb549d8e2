// The real executable under a display (Xvfb), with its own home, data and runtime folders: the
// page boots, calls a command through the real bridge and sees the answer; later launches hand
// over to the running copy. What the program does is read from its test record file
// (BRINDLECOTE_TESTE_REGISTRO), which the page cannot reach.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace brindlecote {
namespace {

using namespace std::chrono_literals;

struct Programa {
    Programa() {
        std::string modelo = (std::filesystem::temp_directory_path() / "desktop-XXXXXX").string();
        raiz = mkdtemp(modelo.data());
        for (const char *p : {"home", "run", "data", "config", "cache"})
            std::filesystem::create_directories(raiz / p);
        chmod((raiz / "run").c_str(), 0700);
        registro = raiz / "registro";
    }
    ~Programa() {
        for (pid_t p : vivos) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        std::filesystem::remove_all(raiz);
    }

    pid_t iniciar(std::vector<std::string> argumentos) {
        argumentos.insert(argumentos.begin(), BRINDLECOTE_EXECUTAVEL);
        std::vector<std::string> ambiente = {
            "HOME=" + (raiz / "home").string(),
            "XDG_RUNTIME_DIR=" + (raiz / "run").string(),
            "XDG_DATA_HOME=" + (raiz / "data").string(),
            "XDG_CONFIG_HOME=" + (raiz / "config").string(),
            "XDG_CACHE_HOME=" + (raiz / "cache").string(),
            "BRINDLECOTE_TESTE_REGISTRO=" + registro.string(),
        };
        for (const char *herdada : {"DISPLAY", "XAUTHORITY", "PATH", "DBUS_SESSION_BUS_ADDRESS"})
            if (const char *v = std::getenv(herdada))
                ambiente.push_back(std::string(herdada) + "=" + v);
        std::vector<char *> argv, envp;
        for (auto &a : argumentos)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto &e : ambiente)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // Standard input from /dev/null, so the MCP role sees its input end at once.
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acoes);
        if (r != 0)
            return -1;
        vivos.push_back(pid);
        return pid;
    }

    // The exit code, or -1 when it has not ended within `prazo`.
    int esperar_fim(pid_t pid, std::chrono::milliseconds prazo = 15s) {
        const auto fim = std::chrono::steady_clock::now() + prazo;
        while (std::chrono::steady_clock::now() < fim) {
            int estado = 0;
            if (waitpid(pid, &estado, WNOHANG) == pid) {
                std::erase(vivos, pid);
                return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    [[nodiscard]] std::string ler_registro() const {
        std::ifstream f(registro);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    [[nodiscard]] std::size_t contar(const std::string &linha) const {
        const std::string texto = ler_registro();
        std::size_t n = 0;
        for (auto p = texto.find(linha + "\n"); p != std::string::npos;
             p = texto.find(linha + "\n", p + 1))
            if (p == 0 || texto[p - 1] == '\n')
                ++n;
        return n;
    }

    // Waits until `linha` appears `n` times in the record.
    bool esperar(const std::string &linha, std::size_t n = 1, std::chrono::seconds prazo = 60s) {
        const auto fim = std::chrono::steady_clock::now() + prazo;
        while (std::chrono::steady_clock::now() < fim) {
            if (contar(linha) >= n)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::filesystem::path raiz;
    std::filesystem::path registro;
    std::vector<pid_t> vivos;
};

TEST(ProgramaDesktop, PaginaChamaPelaPonteESegundaInstanciaLevantaAPrimeira) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Programa programa;
    const pid_t primeira = programa.iniciar({});
    ASSERT_GT(primeira, 0);
    ASSERT_TRUE(programa.esperar("comando app_idioma 200 null")) << programa.ler_registro();
    ASSERT_TRUE(programa.esperar("pagina ok")) << "the page saw the answer\n"
                                               << programa.ler_registro();
    EXPECT_EQ(programa.contar("janela mostrada"), 1u);

    // A second launch hands over, exits 0 and the first raises its window.
    EXPECT_EQ(programa.esperar_fim(programa.iniciar({})), 0);
    ASSERT_TRUE(programa.esperar("segunda instancia", 1));
    EXPECT_EQ(programa.contar("janela mostrada"), 2u) << programa.ler_registro();

    // A start at login while it runs changes nothing visible; the next plain launch raises.
    EXPECT_EQ(programa.esperar_fim(programa.iniciar({"--background"})), 0);
    EXPECT_EQ(programa.esperar_fim(programa.iniciar({"/some/file", "x"})), 0);
    ASSERT_TRUE(programa.esperar("segunda instancia", 3));
    EXPECT_EQ(programa.contar("janela mostrada"), 3u) << programa.ler_registro();

    // The MCP role never contacts the running copy.
    const pid_t mcp = programa.iniciar({"--mcp"});
    EXPECT_NE(programa.esperar_fim(mcp, 30s), -1);
    EXPECT_EQ(programa.contar("segunda instancia"), 3u);

    EXPECT_EQ(programa.esperar_fim(primeira, 100ms), -1) << "the first copy still runs";
}

TEST(ProgramaDesktop, InicioComBackgroundDeixaAJanelaEscondida) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    Programa programa;
    const pid_t pid = programa.iniciar({"--background"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(programa.esperar("comando app_idioma 200 null")) << programa.ler_registro();
    EXPECT_EQ(programa.contar("janela mostrada"), 0u) << programa.ler_registro();
}

} // namespace
} // namespace brindlecote
