/*
 * Owns the long-lived objects behind the window's commands and the threads that run them. Each
 * request is posted to a queue served by a single ipc thread, which passes it to serve_request
 * together with its reply and a pointer to the shared App, so requests are taken up one at a time
 * in the order they were posted. App mostly points at members of State, which stays at one heap
 * address for the application's life. The ipc and runtime threads start after App is filled and
 * are joined before State is destroyed.
 */
#include "app/application.hpp"

#include <algorithm>
#include <pthread.h>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/app_commands.hpp"
#include "app/dispatcher.hpp"
#include "app/language.hpp"
#include "company/client/member.hpp"
#include "company/host/host.hpp"
#include "folder/folders.hpp"
#include "mcp/app.hpp"
#include "platform/data_dir.hpp"
#include "secrets/credential_store.hpp"
#include "secrets/secret_vault.hpp"

namespace brindlecote {

namespace asio = boost::asio;

// The credential store the application holds at the moment of each call (tests put one of
// their own in place after construction).
class CurrentCredentials final : public CredentialStore {
  public:
    // Keeps a reference to the App, not the store: each call below looks at app.credentials anew,
    // and fails when it is null.
    explicit CurrentCredentials(const App &app) : m_app(app) {}
    Result<std::optional<std::string>> read(std::string_view user) override {
        if (m_app.credentials == nullptr)
            return fail("no credential store");
        return m_app.credentials->read(user);
    }
    Result<void> write(std::string_view user, std::string_view secret) override {
        if (m_app.credentials == nullptr)
            return fail("no credential store");
        return m_app.credentials->write(user, secret);
    }
    Result<void> erase(std::string_view user) override {
        if (m_app.credentials == nullptr)
            return fail("no credential store");
        return m_app.credentials->erase(user);
    }

  private:
    const App &m_app;
};

// Members are destroyed in reverse order, so the company objects go before the App, the credential
// store and the pools declared ahead of them.
struct Application::State {
    asio::io_context runtime;
    // The guard keeps run() from returning while nothing is queued; the destructor releases it.
    asio::executor_work_guard<asio::io_context::executor_type> runtime_guard{
        runtime.get_executor()};
    asio::io_context ipc_queue;
    asio::executor_work_guard<asio::io_context::executor_type> ipc_guard{ipc_queue.get_executor()};
    asio::thread_pool blocking_pool{8};
    // Few threads: git commands of the page come one or two at a time, and a repository that
    // holds git until its time limit must hold none of the other pool's jobs.
    asio::thread_pool git_pool{4};
    std::vector<std::thread> workers;
    std::thread ipc;
    Idioma language_state;
    mcp::RequestMemory mcp_memory;
    Folders folders;
    std::unique_ptr<CredentialStore> credentials = make_system_credential_store();
    App app;
    // The company's two secret stores and managed states (none without a data folder).
    CurrentCredentials current_credentials{app};
    std::unique_ptr<EmpresaMembro> company_member;
    std::unique_ptr<EmpresaHost> company_host;
};

Application::Application(Platform *platform_ptr) : m_state(std::make_unique<State>()) {
    auto &e = *m_state;
    // No data folder gives an empty path, which skips the company objects below.
    e.app.data_dir = app_data_dir().value_or(std::filesystem::path{});
    e.app.language = &e.language_state;
    e.app.mcp = &e.mcp_memory;
    e.app.folders = &e.folders;
    e.app.credentials = e.credentials.get();
    e.app.platform = platform_ptr;
    e.app.runtime = &e.runtime;
    e.app.blocking = &e.blocking_pool;
    e.app.git = &e.git_pool;
    if (!e.app.data_dir.empty()) {
        const auto &dir = e.app.data_dir;
        // Every company command reads its session first: the vaults remember it.
        e.company_member = std::make_unique<EmpresaMembro>(
            dir / "empresa-cache",
            std::make_shared<RememberingVault>(std::make_shared<CofreSistema>(
                e.current_credentials, "empresa", dir / "empresa-membro.json")));
        e.company_host = std::make_unique<EmpresaHost>(
            dir / "empresa",
            std::make_shared<RememberingVault>(std::make_shared<CofreSistema>(
                e.current_credentials, "empresa-host", dir / "empresa-host.token")));
        e.company_host->set_change_hook([&e] { montar_bandeja(e.app); });
        e.app.company_member = e.company_member.get();
        e.app.company_host = e.company_host.get();
    }
    // hardware_concurrency may return 0 when the count is unknown; max turns that into 2, while 8
    // stays 8.
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
        e.workers.emplace_back([&e] { e.runtime.run(); });
    e.ipc = std::thread([&e] {
        pthread_setname_np(pthread_self(), "ipc");
        e.ipc_queue.run();
    });
}

// Stops the ipc thread first, so no further request is taken up while the runtime and pools shut
// down. stop() abandons queued work and join waits for what is already running; the threads must
// end before State, which they use, is destroyed.
Application::~Application() {
    auto &e = *m_state;
    e.ipc_guard.reset();
    e.ipc_queue.stop();
    if (e.ipc.joinable())
        e.ipc.join();
    e.runtime_guard.reset();
    e.runtime.stop();
    for (auto &t : e.workers)
        t.join();
    e.blocking_pool.stop();
    e.blocking_pool.join();
    e.git_pool.stop();
    e.git_pool.join();
}

App &Application::app() {
    return m_state->app;
}

void Application::serve(Request request, Reply::Delivery delivery) {
    auto &e = *m_state;
    // The caller does not wait for the command. The lambda is mutable so that it can move the
    // request and the delivery on into the Call.
    asio::post(e.ipc_queue, [&e, p = std::move(request), en = std::move(delivery)]() mutable {
        serve_request(Call{std::move(p), Reply(std::move(en)), &e.app});
    });
}

} // namespace brindlecote
