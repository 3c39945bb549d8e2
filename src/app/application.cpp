#include "app/application.hpp"

#include <algorithm>
#include <pthread.h>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "folder/folders.hpp"
#include "app/dispatcher.hpp"
#include "app/language.hpp"
#include "mcp/app.hpp"
#include "platform/data_dir.hpp"
#include "secrets/credential_store.hpp"

namespace brindlecote {

namespace asio = boost::asio;

struct Application::Estado {
    asio::io_context runtime;
    asio::executor_work_guard<asio::io_context::executor_type> guarda_runtime{
        runtime.get_executor()};
    asio::io_context fila_ipc;
    asio::executor_work_guard<asio::io_context::executor_type> guarda_ipc{fila_ipc.get_executor()};
    asio::thread_pool bloqueante{8};
    std::vector<std::thread> trabalhadores;
    std::thread ipc;
    Idioma idioma;
    mcp::RequestMemory memoria_mcp;
    Folders folders;
    std::unique_ptr<CredentialStore> credentials = make_system_credential_store();
    App app;
};

Application::Application(Platform *plataforma) : m_estado(std::make_unique<Estado>()) {
    auto &e = *m_estado;
    e.app.data_dir = app_data_dir().value_or(std::filesystem::path{});
    e.app.language = &e.idioma;
    e.app.mcp = &e.memoria_mcp;
    e.app.folders = &e.folders;
    e.app.credentials = e.credentials.get();
    e.app.platform = plataforma;
    e.app.runtime = &e.runtime;
    e.app.blocking = &e.bloqueante;
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
        e.trabalhadores.emplace_back([&e] { e.runtime.run(); });
    e.ipc = std::thread([&e] {
        pthread_setname_np(pthread_self(), "ipc");
        e.fila_ipc.run();
    });
}

Application::~Application() {
    auto &e = *m_estado;
    e.guarda_ipc.reset();
    e.fila_ipc.stop();
    if (e.ipc.joinable())
        e.ipc.join();
    e.guarda_runtime.reset();
    e.runtime.stop();
    for (auto &t : e.trabalhadores)
        t.join();
    e.bloqueante.stop();
    e.bloqueante.join();
}

App &Application::app() { return m_estado->app; }

void Application::atender(Request pedido, Reply::Delivery entrega) {
    auto &e = *m_estado;
    asio::post(e.fila_ipc, [&e, p = std::move(pedido), en = std::move(entrega)]() mutable {
        serve_request(Call{std::move(p), Reply(std::move(en)), &e.app});
    });
}

} // namespace brindlecote
