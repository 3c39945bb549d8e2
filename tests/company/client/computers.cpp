/*
 * Runs a computer as a child process and talks to it over two pipes, one line for each command and
 * one for its answer. A command is a name, a space and JSON arguments; an answer begins with '1'
 * for success and carries JSON from its third character on. The constructor already calls start(),
 * which can be called again after kill() or stop() to reuse the same data folder. The free
 * functions at the end build the server, invitation, joining and publishing steps of the tests on
 * call().
 */
#include "computers.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

#include <gtest/gtest.h>

extern char **environ;

namespace brindlecote::test {

using json = nlohmann::json;

// Empty unless the value is an object with "codigo", so the plain string "died" from line() also
// gives an empty code.
std::string Outcome::code() const {
    return value.is_object() && value.contains("codigo") ? value["codigo"].get<std::string>()
                                                         : std::string();
}

ComputerProcess::ComputerProcess(std::filesystem::path home, Launch launch)
    : m_home(std::move(home)), m_launch(std::move(launch)) {
    start();
}

ComputerProcess::~ComputerProcess() {
    stop();
}

bool ComputerProcess::start() {
    // A command sent to a computer that was just killed must fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    close_pipes();
    int in[2], out[2];
    // Close-on-exec leaves the child only the copies made on 0 and 1. A computer started later
    // would otherwise inherit this one's input, and closing m_in in stop() would not end it.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);

    std::vector<std::string> env_text{"XDG_DATA_HOME=" + m_home.string()};
    env_text.insert(env_text.end(), m_launch.env.begin(), m_launch.env.end());
    const auto replaced = [&](std::string_view entry) {
        // The '=' stays in the name, so "PATH=/bin" is replaced by an own "PATH=" entry but not by
        // "PATHS=". The test's own entries come first and win.
        const auto name = entry.substr(0, entry.find('=') + 1);
        for (const auto &own : env_text)
            if (own.starts_with(name))
                return true;
        return false;
    };
    for (char **e = environ; *e != nullptr; ++e)
        if (!replaced(*e))
            env_text.emplace_back(*e);
    // Pointers are taken only once env_text is complete, since growing it would move the strings.
    std::vector<char *> env;
    for (auto &e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);

    std::vector<std::string> argv_text = m_launch.wrapper;
    argv_text.emplace_back(BRINDLECOTE_COMPUTER_PROCESS);
    std::vector<char *> argv;
    for (auto &a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), env.data());
    // The parent must drop its copy of out[1], or getline() in line() would never see end of file
    // after the child dies.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = ::fdopen(out[0], "r");
    if (spawned != 0) {
        m_pid = -1;
        ADD_FAILURE() << "cannot start " << argv_text.front();
        return false;
    }
    return true;
}

void ComputerProcess::kill() {
    // The guard matters because a pid of 0 or -1 would signal a whole group of processes.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
    reap();
}

Outcome ComputerProcess::call(const std::string &name, const json &args) {
    return line(name + " " + args.dump());
}

Outcome ComputerProcess::line(const std::string &text) {
    const std::string sent = text + "\n";
    if (m_in < 0 || ::write(m_in, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        return {false, "died"};
    char *buffer = nullptr;
    std::size_t size = 0;
    const auto n = ::getline(&buffer, &size, m_out);
    std::string answer = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
    std::free(buffer);
    // Also keeps substr(2) from throwing on an answer that is too short.
    if (answer.size() < 2)
        return {false, "died"};
    // `1 {"porta":5000}` gives ok and that object; malformed JSON gives a discarded value instead
    // of an exception.
    return {answer[0] == '1', json::parse(answer.substr(2), nullptr, false)};
}

void ComputerProcess::stop() {
    if (m_in >= 0)
        ::close(m_in);
    // Input is closed before the wait, which could otherwise last forever, and marked so that
    // close_pipes() doesn't close the number twice.
    m_in = -1;
    reap();
    close_pipes();
}

void ComputerProcess::reap() {
    if (m_pid <= 0)
        return;
    int state = 0;
    ::waitpid(m_pid, &state, 0);
    m_pid = -1;
}

void ComputerProcess::close_pipes() {
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    if (m_out != nullptr)
        ::fclose(m_out);
    m_out = nullptr;
}

namespace {

// A free port below the range the kernel hands out for port 0 and for outgoing connections, so
// that while a host is killed and started again on its port no other test's socket can take it.
std::uint16_t port_below_ephemeral_range() {
    unsigned low = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range)
        range >> low;
    std::mt19937 rng(std::random_device{}());
    // Candidates run from low - 10000 to low - 1, so 22768 to 32767 for 32768; the bound on low
    // keeps them above 1024.
    for (int attempt = 0; attempt < 200 && low > 11024; ++attempt) {
        const auto port = static_cast<std::uint16_t>(low - 1 - rng() % 10000);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0; // the kernel's choice, then
}

} // namespace

std::uint16_t turn_on(Machine &host) {
    const auto on = host.process.call(
        "empresa_servidor_ligar",
        {{"nomeEmpresa", "Firma"}, {"nomeAdmin", "Host"}, {"porta", port_below_ephemeral_range()}});
    EXPECT_TRUE(on.ok) << on.value.dump();
    // The port is taken from the answer because the one requested may be 0.
    return on.ok ? on.value["porta"].get<std::uint16_t>() : 0;
}

// A failure may come from either computer: a refused invitation is returned before the member is
// asked anything.
Outcome join_at(Machine &host, Machine &member, const std::string &address, const std::string &name,
                const json &roles) {
    const auto invite = host.process.call("empresa_convite_criar", {{"papeis", roles}});
    if (!invite.ok)
        return invite;
    return member.process.call(
        "empresa_entrar",
        {{"endereco", address}, {"codigo", invite.value["codigo"]}, {"nome", name}});
}

Outcome join(Machine &host, Machine &member, std::uint16_t port, int number, const json &roles) {
    return join_at(host, member,
                   "127.0.0." + std::to_string(2 + number % 2) + ":" + std::to_string(port),
                   "M" + std::to_string(number), roles);
}

Outcome publish(Machine &member, const std::string &project, const json &file) {
    return member.process.call("empresa_publicar", {{"projeto", project},
                                                    {"nome", project},
                                                    {"arquivo", file.dump()},
                                                    {"base", nullptr},
                                                    {"forcar", true}});
}

} // namespace brindlecote::test
