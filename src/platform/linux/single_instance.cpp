#include "platform/linux/single_instance.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brindlecote {

namespace {

constexpr std::string_view prefixo_mensagem{"brindlecote-1\0", 14};
constexpr std::size_t limite_mensagem = 1u << 20;
constexpr auto espera_entrega = std::chrono::seconds(5);
constexpr int espera_leitura_ms = 2000;

bool preencher_endereco(const std::filesystem::path &caminho, sockaddr_un &endereco) {
    const std::string &texto = caminho.native();
    if (texto.size() >= sizeof(endereco.sun_path))
        return false;
    std::memset(&endereco, 0, sizeof(endereco));
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, texto.c_str(), texto.size() + 1);
    return true;
}

bool mesmo_usuario(int fd) {
    ucred cred{};
    socklen_t tamanho = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &tamanho) == 0 && cred.uid == getuid();
}

// Waits until `fd` is readable; false on time-out or error.
bool esperar_leitura(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

bool enviar_tudo(int fd, std::string_view dados) {
    while (!dados.empty()) {
        const ssize_t n = send(fd, dados.data(), dados.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        dados.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Connects to the running copy, sends the message and waits for its one-byte answer.
bool entregar(const sockaddr_un &endereco, std::string_view mensagem) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&endereco), sizeof(endereco)) == 0 &&
              mesmo_usuario(fd) && enviar_tudo(fd, mensagem) && shutdown(fd, SHUT_WR) == 0 &&
              esperar_leitura(fd, espera_leitura_ms * 2);
    if (ok) {
        char resposta = 0;
        ok = read(fd, &resposta, 1) == 1 && resposta == '1';
    }
    close(fd);
    return ok;
}

// Binds and listens on the socket; the caller holds the lock, so an old socket file is stale.
int abrir_escuta(const std::filesystem::path &caminho, const sockaddr_un &endereco) {
    unlink(caminho.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr *>(&endereco), sizeof(endereco)) != 0 ||
        chmod(caminho.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string escrever_mensagem_instancia(std::span<const std::string> argumentos,
                                        const std::string &pasta_trabalho) {
    std::string m(prefixo_mensagem);
    m += pasta_trabalho;
    m.push_back('\0');
    for (const auto &a : argumentos) {
        m += a;
        m.push_back('\0');
    }
    return m;
}

std::optional<SegundaInstancia> ler_mensagem_instancia(std::string_view mensagem) {
    if (!mensagem.starts_with(prefixo_mensagem))
        return std::nullopt;
    mensagem.remove_prefix(prefixo_mensagem.size());
    std::vector<std::string> partes;
    while (!mensagem.empty()) {
        const auto fim = mensagem.find('\0');
        if (fim == std::string_view::npos)
            return std::nullopt; // cut short: the last part lacks its terminator
        partes.emplace_back(mensagem.substr(0, fim));
        mensagem.remove_prefix(fim + 1);
    }
    if (partes.empty())
        return std::nullopt;
    SegundaInstancia s;
    s.pasta_trabalho = std::move(partes.front());
    s.argumentos.assign(std::make_move_iterator(partes.begin() + 1),
                        std::make_move_iterator(partes.end()));
    return s;
}

std::optional<std::filesystem::path> GuardaInstancia::pasta_padrao() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::filesystem::path(runtime);
    const char *cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::filesystem::path(cache);
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".cache";
    return std::nullopt;
}

Result<std::unique_ptr<GuardaInstancia>>
GuardaInstancia::tomar(const std::filesystem::path &pasta, std::string_view nome,
                       std::span<const std::string> argumentos,
                       const std::string &pasta_trabalho) {
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec)
        return fail("failed", "cannot create " + pasta.string() + ": " + ec.message());
    const auto caminho_trava = pasta / (std::string(nome) + ".lock");
    const auto caminho_socket = pasta / (std::string(nome) + ".sock");
    sockaddr_un endereco{};
    if (!preencher_endereco(caminho_socket, endereco))
        return fail("failed", "socket path too long: " + caminho_socket.string());

    const int trava = open(caminho_trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (trava < 0)
        return fail("failed", "cannot open " + caminho_trava.string() + ": " +
                                   std::strerror(errno));
    const std::string mensagem = escrever_mensagem_instancia(argumentos, pasta_trabalho);
    const auto limite = std::chrono::steady_clock::now() + espera_entrega;
    // Either the lock is free (this is the first copy) or a running copy must take the message.
    // Between its lock and its listen the running copy is briefly unreachable: retry.
    for (;;) {
        if (flock(trava, LOCK_EX | LOCK_NB) == 0) {
            const int escuta = abrir_escuta(caminho_socket, endereco);
            if (escuta < 0) {
                const std::string erro = std::strerror(errno);
                close(trava);
                return fail("failed", "cannot listen on " + caminho_socket.string() + ": " + erro);
            }
            return std::unique_ptr<GuardaInstancia>(
                new GuardaInstancia(trava, escuta, caminho_socket));
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const std::string erro = std::strerror(errno);
            close(trava);
            return fail("failed", "cannot lock " + caminho_trava.string() + ": " + erro);
        }
        if (entregar(endereco, mensagem)) {
            close(trava);
            return std::unique_ptr<GuardaInstancia>{};
        }
        if (std::chrono::steady_clock::now() > limite) {
            close(trava);
            return fail("no-answer", "another copy is running but does not answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

GuardaInstancia::GuardaInstancia(int trava, int escuta, std::filesystem::path socket)
    : m_trava(trava), m_escuta(escuta), m_socket(std::move(socket)) {
    if (pipe2(m_parar, O_CLOEXEC) != 0)
        m_parar[0] = m_parar[1] = -1;
}

void GuardaInstancia::escutar(std::function<void(SegundaInstancia)> ao_receber) {
    m_thread = std::thread([this, f = std::move(ao_receber)] { servir(f); });
}

void GuardaInstancia::servir(const std::function<void(SegundaInstancia)> &ao_receber) {
    for (;;) {
        pollfd p[2] = {{m_escuta, POLLIN, 0}, {m_parar[0], POLLIN, 0}};
        if (poll(p, m_parar[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents != 0)
            return;
        const int cliente = accept4(m_escuta, nullptr, nullptr, SOCK_CLOEXEC);
        if (cliente < 0)
            continue;
        // Read the whole message (the sender shuts its side down), with an expiry per read.
        std::string mensagem;
        bool completa = mesmo_usuario(cliente);
        while (completa) {
            if (!esperar_leitura(cliente, espera_leitura_ms)) {
                completa = false;
                break;
            }
            char bloco[4096];
            const ssize_t n = read(cliente, bloco, sizeof(bloco));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                completa = false;
            if (n <= 0)
                break;
            mensagem.append(bloco, static_cast<std::size_t>(n));
            if (mensagem.size() > limite_mensagem)
                completa = false;
        }
        auto lida = completa ? ler_mensagem_instancia(mensagem) : std::nullopt;
        if (lida)
            enviar_tudo(cliente, "1");
        close(cliente);
        if (lida)
            ao_receber(std::move(*lida));
    }
}

GuardaInstancia::~GuardaInstancia() {
    if (m_thread.joinable()) {
        if (m_parar[1] >= 0) {
            [[maybe_unused]] const auto n = write(m_parar[1], "x", 1);
        } else {
            shutdown(m_escuta, SHUT_RDWR); // wakes the poll on Linux
        }
        m_thread.join();
    }
    for (int fd : m_parar)
        if (fd >= 0)
            close(fd);
    close(m_escuta);
    unlink(m_socket.c_str());
    close(m_trava);
}

} // namespace brindlecote
