// A real company server on 127.0.0.1 over a real database file, as the host runs it: one
// connection for the server and a second one for the host's own work (here: the test's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"
#include "company/server/server.hpp"
#include "company/server/stop_channel.hpp"
#include "company/store/operations.hpp"

namespace brindlecote::test {

// A listening, non-blocking socket on 127.0.0.1 with a free port.
int local_listener(std::uint16_t &port);

// The sound presentation file of the fixtures, marked so that files of a test differ.
nlohmann::json test_file(const std::string &mark);

class TestServer {
  public:
    // `limits`: the server's connection caps, its defaults when absent; `deadlines`: how long
    // a request may take to arrive.
    explicit TestServer(std::optional<company::ConnectionLimits> limits = {},
                        company::ReadDeadlines deadlines = {});
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // A member made directly in the store, as a redemption would make it.
    company::MemberAndSession member(const std::string &nome, std::vector<company::Papel> papeis);
    // A fresh invitation code, made directly in the store.
    std::string invitation(std::vector<company::Papel> papeis);
    void stop();

    TempDir folder;
    company::Connection host;
    company::MemberAndSession admin;
    company::Empresa company_record;
    std::uint16_t port = 0;

  private:
    std::optional<company::StopChannel::Sender> m_stop;
    std::thread m_thread;
};

} // namespace brindlecote::test
