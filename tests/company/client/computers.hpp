// Several computers as processes of their own (computer_process.cpp), each over its own XDG data
// folder and credential store, driven one command at a time through its standard input.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"

namespace brindlecote::test {

struct Outcome {
    bool ok = false;
    nlohmann::json value;
    [[nodiscard]] std::string code() const;
};

// How a computer process is started: variables added to (or replacing) the test's environment,
// and a command it is started under (`unshare -n`, say), which must end by running it in the same
// process.
struct Launch {
    std::vector<std::string> env;
    std::vector<std::string> wrapper;
};

// One computer process over a data folder that outlives it, so it can be killed and started
// again on the same data.
class ComputerProcess {
  public:
    ComputerProcess(std::filesystem::path home, Launch launch = {});
    ~ComputerProcess();
    ComputerProcess(const ComputerProcess &) = delete;
    ComputerProcess &operator=(const ComputerProcess &) = delete;

    // Starts it (again); false when it could not be spawned.
    bool start();
    // Kills the process at once, as a power cut would. Other threads may still be talking to
    // it: they get no answer, and the pipes stay open until the next start.
    void kill();
    // Ends it by closing its input, as the program's own end would, and waits for it.
    void stop();

    // Sends one command and waits for its answer; a process that died answers nothing.
    Outcome call(const std::string &name, const nlohmann::json &args = nlohmann::json::object());
    Outcome line(const std::string &text);

    [[nodiscard]] pid_t pid() const { return m_pid; }

  private:
    void reap();
    void close_pipes();

    std::filesystem::path m_home;
    Launch m_launch;
    pid_t m_pid = -1;
    int m_in = -1;
    FILE *m_out = nullptr;
};

// A computer with a home of its own.
struct Machine {
    explicit Machine(Launch launch = {}) : process(home.path, std::move(launch)) {}
    TempDir home;
    ComputerProcess process;
    [[nodiscard]] std::filesystem::path data_folder() const {
        return home.path / "dev.tarvokine.brindlecote";
    }
    [[nodiscard]] std::filesystem::path company_folder() const { return data_folder() / "empresa"; }
};

// Turns the host's server on at a free port; the port, or 0 after a failed expectation.
std::uint16_t turn_on(Machine &host);

// Joins `member` to the host at `address` ("127.0.0.2:port", say) under the name `name`, with a
// fresh invitation for `roles`.
Outcome join_at(Machine &host, Machine &member, const std::string &address, const std::string &name,
                const nlohmann::json &roles = {"dev"});
// Joins `member` to the host at 127.0.0.2 or 127.0.0.3, by the member's number, as "M<number>".
Outcome join(Machine &host, Machine &member, std::uint16_t port, int number,
             const nlohmann::json &roles = {"dev"});

// Publishes `file` as a new version of `project` whatever the newest version is.
Outcome publish(Machine &member, const std::string &project, const nlohmann::json &file);

} // namespace brindlecote::test
