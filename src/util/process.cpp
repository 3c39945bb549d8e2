#include "util/process.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace brindlecote {

namespace {

// Closes a descriptor once, whatever path leaves the function.
struct Descritor {
    int fd = -1;
    Descritor() = default;
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    ~Descritor() { fechar(); }
    void fechar() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool nome_de(const char *entrada, std::string_view nome) {
    return std::strncmp(entrada, nome.data(), nome.size()) == 0 && entrada[nome.size()] == '=';
}

std::vector<std::string> ambiente_filho(const ProcessOptions &opcoes) {
    std::vector<std::string> saida;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
        bool fora = false;
        for (const auto &nome : opcoes.unset_env)
            fora = fora || nome_de(*e, nome);
        for (const auto &[nome, valor] : opcoes.set_env)
            fora = fora || nome_de(*e, nome);
        if (!fora)
            saida.emplace_back(*e);
    }
    for (const auto &[nome, valor] : opcoes.set_env)
        saida.push_back(nome + "=" + valor);
    return saida;
}

} // namespace

Result<ProcessOutput> run_process(const std::vector<std::string> &argv,
                                           const ProcessOptions &opcoes) {
    if (argv.empty())
        return fail("no-start", "empty argument list");
    // Pipes are close-on-exec: only the dup2'd ends reach the child.
    std::array<Descritor, 2> saida, erro;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return fail("no-start", std::strerror(errno));
    saida[0].fd = p[0];
    saida[1].fd = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return fail("no-start", std::strerror(errno));
    erro[0].fd = p[0];
    erro[1].fd = p[1];

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1].fd, 1);
    posix_spawn_file_actions_adddup2(&acoes, erro[1].fd, 2);
    // Descriptors another thread opened without O_CLOEXEC must not reach the child either.
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);

    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    sigset_t vazio, padrao;
    sigemptyset(&vazio);
    sigemptyset(&padrao);
    sigaddset(&padrao, SIGPIPE);
    posix_spawnattr_setsigmask(&atributos, &vazio);
    posix_spawnattr_setsigdefault(&atributos, &padrao);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A child that may be killed gets a process group of its own, so that whatever it started
    // (a shell's children) goes with it and no grandchild keeps our pipes open.
    if (opcoes.time_limit) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&atributos, 0);
    }
    posix_spawnattr_setflags(&atributos, flags);

    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    auto ambiente = ambiente_filho(opcoes);
    std::vector<char *> env;
    for (auto &e : ambiente)
        env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, args[0], &acoes, &atributos, args.data(), env.data());
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (r != 0)
        return fail("no-start", std::strerror(r));
    saida[1].fechar();
    erro[1].fechar();

    // Read both pipes as data arrives until both reach end of file.
    ProcessOutput resultado;
    std::array<char, 65536> buf;
    struct pollfd fds[2] = {{saida[0].fd, POLLIN, 0}, {erro[0].fd, POLLIN, 0}};
    std::string *destino[2] = {&resultado.saida, &resultado.erro};
    int abertos = 2;
    const auto prazo = std::chrono::steady_clock::now() +
                       opcoes.time_limit.value_or(std::chrono::milliseconds::zero());
    bool esgotado = false;
    while (abertos > 0) {
        int espera = -1;
        if (opcoes.time_limit) {
            const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
                prazo - std::chrono::steady_clock::now());
            if (falta.count() <= 0) {
                esgotado = true;
                break;
            }
            espera = static_cast<int>(falta.count()) + 1;
        }
        const int prontos = ::poll(fds, 2, espera);
        if (prontos < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (prontos == 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
            if (n > 0) {
                destino[i]->append(buf.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --abertos;
            }
        }
    }
    saida[0].fechar();
    erro[0].fechar();

    // Reap the child; one that outlived its time limit is killed with its group first. An
    // early end of both pipes does not mean the child ended, so the wait also keeps the limit.
    int status = 0;
    while (true) {
        if (esgotado)
            ::kill(-pid, SIGKILL);
        const pid_t r = ::waitpid(pid, &status, esgotado || !opcoes.time_limit ? 0 : WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return fail("no-start", std::strerror(errno));
        if (r == 0) {
            if (std::chrono::steady_clock::now() >= prazo)
                esgotado = true;
            else
                ::usleep(10000);
        }
    }
    if (esgotado)
        return fail("timeout", "the program outlived its time limit");
    resultado.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return resultado;
}

} // namespace brindlecote
