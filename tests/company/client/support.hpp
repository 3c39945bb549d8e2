// Test support of the company client and host suites: one simulated computer (its own data
// folder, a credential store in memory, the member and host states, the company rows of the
// command table) and a scripted HTTP server for answers a real company server never gives.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/command_call.hpp"
#include "common/memory_store.hpp"
#include "common/temp_dir.hpp"
#include "company/client/member.hpp"
#include "company/host/host.hpp"
#include "ipc/dispatch.hpp"
#include "platform/login_start.hpp"

namespace brindlecote::test {

using ojson = nlohmann::ordered_json;

// Start at login in memory, failing on request.
struct MemoryLoginStart final : LoginStart {
    bool on = false;
    bool refuse = false;
    Result<void> enable() override {
        if (refuse)
            return fail("failed", "refused");
        on = true;
        return {};
    }
    Result<void> disable() override {
        on = false;
        return {};
    }
    [[nodiscard]] bool enabled() const override { return on; }
};

// One computer: its data folder, credential store, member and host states.
struct Computer {
    TempDir data;
    MemoryStore credentials;
    MemoryLoginStart login;
    std::shared_ptr<Cofre> member_vault =
        std::make_shared<CofreSistema>(credentials, "empresa", data / "empresa-membro.json");
    std::shared_ptr<Cofre> host_vault =
        std::make_shared<CofreSistema>(credentials, "empresa-host", data / "empresa-host.token");
    company::EmpresaMembro member{data / "empresa-cache", member_vault};
    company::EmpresaHost host{data / "empresa", host_vault};
    boost::asio::io_context runtime;
    App app;

    Computer() {
        app.data_dir = data.path;
        app.company_member = &member;
        app.company_host = &host;
        app.login_start = &login;
        app.runtime = &runtime;
    }

    Answer call(std::string name, nlohmann::json payload = nlohmann::json::object());
    // The same from a thread of the caller's own, with that thread's runtime.
    Answer call_on(boost::asio::io_context &own_runtime, std::string name,
                   nlohmann::json payload = nlohmann::json::object());

    [[nodiscard]] std::optional<company::Sessao> session() const {
        return company::carregar_sessao(member);
    }
};

// A server that answers each request with the raw HTTP text `answer` gives for its method and
// path, on a free port of 127.0.0.1; it counts the requests.
class ScriptedServer {
  public:
    using Script = std::function<std::string(const std::string &method, const std::string &path)>;
    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::uint16_t port = 0;
    std::atomic<int> requests{0};

  private:
    Script m_script;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A relay on 127.0.0.1 in front of the server on `target_port`: requests go through and their
// answers come back, except the answers that `lose` picks, which the relay reads to the end from
// the server (so the server has done the work) and then drops, closing the member's connection:
// a publication stored on the server whose answer never reached the member.
class LossyRelay {
  public:
    using Pick = std::function<bool(const std::string &method, const std::string &path)>;
    LossyRelay(std::uint16_t target_port, Pick lose);
    ~LossyRelay();
    LossyRelay(const LossyRelay &) = delete;
    LossyRelay &operator=(const LossyRelay &) = delete;

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::uint16_t port = 0;
    std::atomic<int> lost{0};

  private:
    void relay(int client);
    std::uint16_t m_target;
    Pick m_lose;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<int> m_clients;
    std::vector<std::thread> m_relays;
};

// A JSON answer with `status`.
std::string http_answer(int status, const std::string &body, const std::string &extra = {});

// A port that nothing listens on (bound once, then closed).
std::uint16_t closed_port();

} // namespace brindlecote::test
