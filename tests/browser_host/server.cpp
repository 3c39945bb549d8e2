// Test-only host: serves the embedded page and the command channel over HTTP on 127.0.0.1, so the
// browser suite drives the real dispatcher in an ordinary browser. It injects the same bridge
// script as the desktop window, so the page boots as it does there. Never part of the program.
//
// Prints one line, the address of the first navigation (it carries the run's token), then serves
// until its standard input closes or it gets SIGTERM. Opened addresses are recorded instead of
// opened; GET /__test/opened lists them, GET /__test/commands lists the command names that reached
// the application, so a test can show that a refused request ran nothing; GET
// /__test/saved-names lists the names the save dialog proposed. With `--mcp` it is the MCP server
// instead, as the program is.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/rand.h>
#include <unistd.h>

#include "access.hpp"
#include "app/application.hpp"
#include "common/memory_store.hpp"
#include "embedded/bridge.hpp"
#include "embedded/embedded_files.hpp"
#include "github/settings.hpp"
#include "ipc/http.hpp"
#include "mcp/server.hpp"
#include "platform/platform.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace brindlecote::test {

namespace {

// The desktop's operations, recorded: nothing leaves the machine, no dialog opens. The folder
// and save dialogs answer what the test wrote in $HOME/test-dialogs.json ({"folder": path,
// "save": path}; a missing file or key cancels), and the save dialog remembers the names it
// was asked to propose.
class TestPlatform : public Platform {
  public:
    void mostrar_janela() override {}
    void quit(int code) override { _exit(code); }
    Result<std::optional<std::filesystem::path>> pick_folder() override {
        return test_answer("folder");
    }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view name) override {
        std::lock_guard l(m_mutex);
        m_proposed.emplace_back(name);
        return test_answer("save");
    }
    json proposed_names() const {
        std::lock_guard l(m_mutex);
        return m_proposed;
    }
    Result<void> open_address(std::string_view address) override {
        std::lock_guard l(m_mutex);
        m_open.emplace_back(address);
        return {};
    }
    json open_ones() const {
        std::lock_guard l(m_mutex);
        return m_open;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_open;
    std::vector<std::string> m_proposed;

    static std::optional<std::filesystem::path> test_answer(const char *key) {
        const char *home = std::getenv("HOME");
        if (home == nullptr)
            return std::nullopt;
        std::ifstream in(std::filesystem::path(home) / "test-dialogs.json");
        const json answers = json::parse(in, nullptr, false);
        if (!answers.is_object() || !answers.contains(key) || !answers[key].is_string())
            return std::nullopt;
        return std::filesystem::path(answers[key].get<std::string>());
    }
};

class TestLog {
  public:
    void note(std::string name) {
        std::lock_guard l(m_mutex);
        m_names.push_back(std::move(name));
    }
    json names() const {
        std::lock_guard l(m_mutex);
        return m_names;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_names;
};

// The GitHub addresses of the build, or the fake's that a browser test names in
// BRINDLECOTE_TEST_GITHUB_WEB (and the client id in BRINDLECOTE_TEST_GITHUB_CLIENT_ID).
GitHubSettings test_github_settings() {
    GitHubSettings s = built_github_settings();
    if (const char *web = std::getenv("BRINDLECOTE_TEST_GITHUB_WEB"))
        s.web_url = web;
    if (const char *id = std::getenv("BRINDLECOTE_TEST_GITHUB_CLIENT_ID"))
        s.client_id = id;
    return s;
}

struct Host {
    explicit Host(Access a) : access(std::move(a)) {
        application.app().credentials = &credentials;
        application.app().github = &github;
    }
    Access access;
    TestPlatform platform;
    // In memory, so the browser suite never reaches the keyring of whoever runs it.
    MemoryStore credentials;
    GitHubSettings github = test_github_settings();
    Application application{&platform};
    TestLog log;
};

using HttpResponse = http::response<http::string_body>;

HttpResponse resp(unsigned version_text, http::status status, std::string_view kind,
                  std::string body_text) {
    HttpResponse r{status, version_text};
    r.set(http::field::content_type, kind);
    r.set(http::field::cache_control, "no-store");
    r.set("x-content-type-options", "nosniff");
    r.body() = std::move(body_text);
    r.prepare_payload();
    return r;
}

HttpResponse refused(unsigned version_text) {
    return resp(version_text, http::status::forbidden, "text/plain; charset=utf-8", "forbidden\n");
}

// The entry document with the bridge script as the first thing the parser runs.
std::string with_bridge(std::string document) {
    const std::string script = "<script>" + std::string(bridge_script()) + "</script>";
    auto head_text = document.find("<head");
    if (head_text != std::string::npos)
        head_text = document.find('>', head_text);
    if (head_text == std::string::npos)
        return script + document;
    document.insert(head_text + 1, script);
    return document;
}

HttpResponse file(unsigned version_text, std::string_view file_path, bool header_only) {
    ServedFile s = serve_file(file_path);
    if (s.path.empty())
        return resp(version_text, http::status::internal_server_error, "text/plain", "broken\n");
    if (s.document)
        s.bytes = with_bridge(std::move(s.bytes));
    HttpResponse r = resp(version_text, http::status::ok, s.mime, std::move(s.bytes));
    if (s.document)
        r.set("content-security-policy", document_policy());
    if (header_only) {
        r.body().clear();
        r.prepare_payload();
    }
    return r;
}

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, Host &host) : m_stream(std::move(socket)), m_host(host) {}

    void start() {
        asio::dispatch(m_stream.get_executor(),
                       beast::bind_front_handler(&Session::read, shared_from_this()));
    }

  private:
    // Reads one request: a kept-alive connection may wait idle for its next request's head up to
    // the expiry, and the body (up to a limit large enough for saved files) then gets a time of
    // its own, so a long video's save that comes on a connection idle for most of that time is
    // not cut off halfway. No expiry runs while the application answers.
    void read() {
        m_parser.emplace();
        m_parser->body_limit(1u << 30);
        m_stream.expires_after(std::chrono::seconds(120));
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                beast::bind_front_handler(&Session::on_header, shared_from_this()));
    }

    void on_header(beast::error_code ec, std::size_t) {
        if (ec) {
            close();
            return;
        }
        m_stream.expires_after(std::chrono::seconds(600));
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&Session::on_read, shared_from_this()));
    }

    void on_read(beast::error_code ec, std::size_t) {
        if (ec) {
            close();
            return;
        }
        m_stream.expires_never();
        m_request = m_parser->release();
        handle();
    }

    // Decides access, then answers a file, a test listing or a command.
    void handle() {
        const auto &p = m_request;
        const unsigned v = p.version();
        AccessRequest access{
            std::string_view(p.method_string()),      std::string_view(p.target()),
            std::string_view(p[http::field::host]),   std::string_view(p[http::field::origin]),
            std::string_view(p[http::field::cookie]), std::string_view(p["sec-fetch-site"])};
        const Decision d = m_host.access.decide(access);
        if (d.kind == Decision::refuse) {
            write(refused(v));
            return;
        }
        if (d.kind == Decision::redirect) {
            HttpResponse r = resp(v, http::status::see_other, "text/plain", "");
            r.set(http::field::location, d.local);
            r.set(http::field::set_cookie, d.set_cookie);
            write(std::move(r));
            return;
        }
        const std::string_view file_path = path_of(access.target);
        if (file_path == "/__test/opened") {
            write(
                resp(v, http::status::ok, "application/json", m_host.platform.open_ones().dump()));
            return;
        }
        if (file_path == "/__test/saved-names") {
            write(resp(v, http::status::ok, "application/json",
                       m_host.platform.proposed_names().dump()));
            return;
        }
        if (file_path == "/__test/commands") {
            write(resp(v, http::status::ok, "application/json", m_host.log.names().dump()));
            return;
        }
        if (!is_ipc_path(file_path)) {
            write(file(v, file_path, p.method() == http::verb::head));
            return;
        }
        command_name(std::string(file_path));
    }

    // Hands the command to the application; the answer comes back on this connection's strand.
    void command_name(std::string file_path) {
        const unsigned v = m_request.version();
        HttpRequest h;
        h.method = std::string(m_request.method_string());
        h.path = std::move(file_path);
        for (const auto &field_name : m_request) {
            std::string name(field_name.name_string());
            for (auto &c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            h.headers[name] = std::string(field_name.value());
        }
        h.body = std::move(m_request.body());
        auto req = request_from_http(std::move(h));
        if (!req) {
            write(resp(v, http::status::bad_request, "application/json",
                       json(req.error().code).dump()));
            return;
        }
        m_host.log.note(req->command);
        auto me = shared_from_this();
        m_host.application.serve(std::move(*req), [me, v](bool ok, std::string body_text) {
            asio::post(me->m_stream.get_executor(), [me, v, ok,
                                                     body_text = std::move(body_text)]() mutable {
                me->write(resp(v,
                               ok ? http::status(status_resolved) : http::status(status_rejected),
                               "application/json", std::move(body_text)));
            });
        });
    }

    // Writes one answer, then reads the next request on a kept-alive connection.
    void write(HttpResponse r) {
        r.keep_alive(m_request.keep_alive());
        m_reply = std::make_shared<HttpResponse>(std::move(r));
        m_stream.expires_after(std::chrono::seconds(120));
        http::async_write(m_stream, *m_reply,
                          beast::bind_front_handler(&Session::on_write, shared_from_this()));
    }

    void on_write(beast::error_code ec, std::size_t) {
        const bool keep = m_reply->keep_alive();
        m_reply.reset();
        if (ec || !keep) {
            close();
            return;
        }
        read();
    }

    void close() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::request<http::string_body> m_request;
    std::shared_ptr<HttpResponse> m_reply;
    Host &m_host;
};

void accept(tcp::acceptor &listener, asio::io_context &io, Host &host) {
    listener.async_accept(asio::make_strand(io), [&](beast::error_code ec, tcp::socket s) {
        if (!ec)
            std::make_shared<Session>(std::move(s), host)->start();
        accept(listener, io, host);
    });
}

std::string random_token() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("brindlecote-test-host: no random source\n", stderr);
        std::exit(1);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string t;
    for (unsigned char b : bytes) {
        t += hex[b >> 4];
        t += hex[b & 15];
    }
    return t;
}

} // namespace

int main_part() {
    asio::io_context io;
    tcp::acceptor listener(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const unsigned port_number = listener.local_endpoint().port();
    Host host(Access(random_token(), port_number));
    accept(listener, io, host);

    asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([](beast::error_code, int) { _exit(0); });
    // The runner holds our standard input; when it goes away, so do we.
    std::thread([] {
        char c;
        while (std::cin.get(c)) {
        }
        _exit(0);
    }).detach();

    std::cout << host.access.origin() << "/studio?token=" << host.access.token() << std::endl;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&io] { io.run(); });
    for (auto &t : threads)
        t.join();
    return 0;
}

} // namespace brindlecote::test

int main(int argc, char **argv) {
    // The AI panel's snippet names this program as the MCP server to start: with `--mcp` it is
    // that server, as the real executable is, so a test can start it from the snippet as is.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--mcp") == 0)
            return brindlecote::servir_mcp();
    return brindlecote::test::main_part();
}
