// Helper of bench/company/measure.sh. Modes:
//   serve <folder>                    serve a prepared company, print "port token", run until stdin
//   closes reference <folder> eu|projetos <s> the same store work as a request, in a tight loop:
//   ops/s publication <times>               an 8 MB publication through the dispatcher against
//   parsing
//                                     and dumping the same JSON alone: medians in ms and ratio
//   body <file>                       write an 8 MB publication body to a file, for curl
//   floor <file>                      the HTTP floor: on the same two worker threads, answer
//                                     every request with the bytes of <file> (no parsing
//                                     beyond finding the header's end, no store); print "port"
//   flood <rounds>                    a sixth host's GET /v1/projetos alone and during a join
//                                     flood from five hosts: medians in ms and ratio
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "company/server/api.hpp"
#include "company/server/server.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "padded_presentation.hpp"
#include "presentation/presentation.hpp"
#include "util/fd.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brindlecote;
using namespace brindlecote::company;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

std::string prepare_company(const std::filesystem::path &folder) {
    Connection c = std::move(abrir_banco(folder).value());
    auto t = Transaction::begin(c);
    auto admin = criar_membro_e_sessao(c, "Admin", {Papel::admin}, 1).value();
    (void)t->commit();
    for (int i = 0; i < 20; ++i)
        (void)publicar_versao(c, "p" + std::to_string(i), "Projeto " + std::to_string(i),
                              admin.member.id, R"({"kind":"brindlecote-presentation"})", 2);
    return admin.token;
}

// A sound presentation file of about `bytes` bytes: many components, commits with files.
json large_file(std::size_t bytes) {
    json commits = json::array();
    for (int i = 0; i < 60; ++i) {
        json files = json::array();
        for (int f = 0; f < 300; ++f)
            files.push_back({{"path", "src/modulo/" + std::to_string(f) + ".ts"},
                             {"status", "modified"},
                             {"additions", f},
                             {"deletions", 1},
                             {"patch", nullptr}});
        commits.push_back({{"sha", std::string(40, 'a')},
                           {"headline", "Mudança " + std::to_string(i)},
                           {"body", std::string(500, 'b')},
                           {"author", {{"name", "Ana"}, {"login", "ana"}}},
                           {"date", "2026-01-01T00:00:00Z"},
                           {"parents", 1},
                           {"url", "https://github.com/acme/grande/commit/" + std::to_string(i)},
                           {"stats", {{"additions", 1}, {"deletions", 1}, {"total", 2}}},
                           {"files", files},
                           {"filesTruncated", false}});
    }
    return bench::padded_presentation(bench::empty_model("grande", "Grande", "Large"),
                                      std::move(commits), bytes, 2000);
}

std::string publication_body() {
    return json{{"nome", "Grande"}, {"arquivo", large_file(7'800'000)}}.dump();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int serve_company(const std::filesystem::path &folder) {
    const std::string token = prepare_company(folder);
    auto c = abrir_banco(folder);
    std::string id;
    {
        // Reset before the connection goes to the server: a statement left stepped would keep
        // its read open, and the server's requests would skip starting their own.
        auto q = Statement::prepare(*c, "SELECT id FROM empresa");
        id = primeira_coluna_texto(*q).value();
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, SOMAXCONN);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    auto [sender, receiver] = StopChannel::create();
    // wrk's connections all come from 127.0.0.1: the figures are of throughput, so that one
    // address may take every place.
    auto limits = default_connection_limits();
    limits.per_address = limits.total;
    auto t = start_server(fd, std::move(*c), Empresa{id, "Firma"}, std::move(receiver), limits);
    std::cout << ntohs(a.sin_port) << " " << token << std::endl;
    std::string junk;
    while (std::getline(std::cin, junk)) {
    }
    sender.send();
    t->join();
    return 0;
}

int reference_loop(const std::filesystem::path &folder, const std::string &route, double secs) {
    const std::string token = prepare_company(folder);
    EstadoServidor state;
    state.conexao = std::move(abrir_banco(folder).value());
    const Empresa company{"e", "Firma"};
    const RequisicaoApi req{"GET", "/v1/" + route, token, ""};
    std::size_t done = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(secs);
    while (Clock::now() < end) {
        for (int i = 0; i < 100; ++i) {
            // Only the work done under the server lock: the answer's text is written outside it.
            auto s = despachar_requisicao(state, company, req);
            if (!s)
                return 1;
        }
        done += 100;
    }
    std::printf("%.0f\n", done / std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

int publication_mode(int times) {
    const std::string body = publication_body();
    const auto folder = std::filesystem::temp_directory_path() /
                        ("brindlecote-bench-" + std::to_string(::getpid()));
    const std::string token = prepare_company(folder);
    EstadoServidor state;
    state.conexao = std::move(abrir_banco(folder).value());
    const std::string member = sessao_por_token(state.conexao, token).value()->id;
    const Empresa company{"e", "Firma"};
    auto ms = [](auto a, auto b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::vector<double> pub, ref, ref_ours, parse, check, dump, store, disk;
    // Interleaved, so that the machine's load falls on every measure alike.
    for (int i = 0; i < times; ++i) {
        auto t0 = Clock::now();
        auto s = despachar_requisicao(state, company,
                                      RequisicaoApi{"POST", "/v1/projetos/grande", token, body});
        auto t1 = Clock::now();
        if (!s) {
            std::fprintf(stderr, "publication refused: %s\n", s.error().code.c_str());
            return 1;
        }
        {
            auto v = parse_json(body);
            volatile auto size = v->dump().size();
            (void)size;
        }
        auto t2 = Clock::now();
        {
            auto v = parse_json(body);
            volatile auto size = compact_json(*v, body.size()).size();
            (void)size;
        }
        auto t3 = Clock::now();
        pub.push_back(ms(t0, t1));
        ref.push_back(ms(t1, t2));
        ref_ours.push_back(ms(t2, t3));

        // Where a publication's time goes.
        auto e0 = Clock::now();
        auto v = parse_json(body);
        auto e1 = Clock::now();
        auto f = brindlecote::verificar_arquivo(std::move((*v)["arquivo"]));
        auto e2 = Clock::now();
        const std::string text = compact_json(*f, body.size() + body.size() / 4 + 4096);
        auto e3 = Clock::now();
        (void)publicar_versao(state.conexao, "partes", "Partes", member, text, 3);
        auto e4 = Clock::now();
        parse.push_back(ms(e0, e1));
        check.push_back(ms(e1, e2));
        dump.push_back(ms(e2, e3));
        store.push_back(ms(e3, e4));

        // The disk's floor for a durable WAL commit and its checkpoint: the same bytes written
        // and synced twice, into the company folder.
        auto d0 = Clock::now();
        for (const char *name : {"floor-wal", "floor-db"}) {
            const UniqueFd fd(::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
            (void)write_all(fd.get(), text);
            ::fsync(fd.get());
        }
        disk.push_back(ms(d0, Clock::now()));
    }
    std::filesystem::remove_all(folder);
    std::printf("stages_ms parse %.1f check_rebuild %.1f dump %.1f store %.1f (disk floor %.1f)\n",
                median(parse), median(check), median(dump), median(store), median(disk));
    const double p = median(pub), r = median(ref);
    std::printf("bytes %zu publication_ms %.1f parse_dump_ms %.1f ratio %.2f\n", body.size(), p, r,
                p / r);
    // The same reference with our own writer in place of nlohmann's dump, for the record.
    const double rn = median(ref_ours);
    std::printf("against parse + our writer: %.1f ms, ratio %.2f\n", rn, p / rn);
    return 0;
}

// The least an HTTP/1.1 server on two asio threads can do per request: one read, find the
// end of each request's header, one write of a fixed answer. Requests without a body only.
int http_floor(const std::string &file) {
    namespace asio = boost::asio;
    using asio::ip::tcp;
    std::ifstream f(file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    asio::io_context io{2};
    tcp::acceptor listener(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    auto serve_client = [&response](tcp::socket s) -> asio::awaitable<void> {
        std::string input;
        std::string out;
        char chunk[16384];
        for (;;) {
            auto [ec, n] = co_await s.async_read_some(asio::buffer(chunk),
                                                      asio::as_tuple(asio::use_awaitable));
            if (ec)
                co_return;
            input.append(chunk, n);
            out.clear();
            for (auto end = input.find("\r\n\r\n"); end != std::string::npos;
                 end = input.find("\r\n\r\n")) {
                out += response;
                input.erase(0, end + 4);
            }
            if (!out.empty()) {
                auto [ew, m] = co_await asio::async_write(s, asio::buffer(out),
                                                          asio::as_tuple(asio::use_awaitable));
                (void)m;
                if (ew)
                    co_return;
            }
        }
    };
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            for (;;) {
                auto s = co_await listener.async_accept(asio::use_awaitable);
                asio::co_spawn(io, serve_client(std::move(s)), asio::detached);
            }
        },
        asio::detached);
    std::cout << listener.local_endpoint().port() << std::endl;
    std::thread other([&] { io.run(); });
    std::thread end([&] {
        std::string junk;
        while (std::getline(std::cin, junk)) {
        }
        io.stop();
    });
    io.run();
    other.join();
    end.join();
    return 0;
}

// A connection to 127.0.0.1:port from the loopback address `source` (host order); -1 on
// failure.
int connect_from(std::uint16_t port, std::uint32_t source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// One GET on a fresh connection that the server closes after its answer; true on a 200.
bool get_once(std::uint16_t port, std::uint32_t source, const std::string &path,
              const std::string &token) {
    const int fd = connect_from(port, source);
    if (fd < 0)
        return false;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
                                "Authorization: Bearer " + token + "\r\n\r\n";
    std::string answer;
    if (write_all(fd, request)) {
        char chunk[16384];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
            answer.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer.starts_with("HTTP/1.1 200");
}

// The flood of five hosts on the join route: each keeps 40 connections open, one in four
// declaring nearly the whole body cap, the others stopping after the body's first byte, and
// opens a new one for each the server closes, up to `attempts` connections in all (none: no
// end, as fast as the server closes them).
class JoinFlood {
  public:
    JoinFlood(std::uint16_t port, std::size_t attempts) {
        for (std::uint32_t a = 0; a < 5; ++a)
            m_threads.emplace_back(
                [this, port, a, attempts] { flood(port, 0x7F000001 + 10 + a, attempts); });
    }
    ~JoinFlood() {
        m_stop = true;
        for (auto &t : m_threads)
            t.join();
    }
    JoinFlood(const JoinFlood &) = delete;
    JoinFlood &operator=(const JoinFlood &) = delete;

  private:
    void flood(std::uint16_t port, std::uint32_t source, std::size_t attempts) {
        const std::string head = "POST /v1/entrar HTTP/1.1\r\nHost: x\r\nContent-Length: ";
        std::vector<pollfd> open;
        for (std::size_t k = 0; !m_stop;) {
            while (open.size() < 40 && (attempts == 0 || k < attempts)) {
                const int fd = connect_from(port, source);
                if (fd < 0)
                    break;
                (void)write_all(fd, head + (k++ % 4 == 0 ? "7999999" : "8000") + "\r\n\r\n{");
                open.push_back({fd, POLLIN, 0});
            }
            (void)::poll(open.data(), open.size(), 50);
            std::erase_if(open, [](const pollfd &p) {
                if (p.revents != 0)
                    ::close(p.fd);
                return p.revents != 0;
            });
        }
        for (const auto &p : open)
            ::close(p.fd);
    }
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// A member on a sixth host lists the projects, one connection after another, alone and then
// during the join flood, in alternating rounds: the median time of a request in each, and
// their ratio, for a flood of 1,000 joins from the five hosts (200 each, as a probe sent them)
// and for one that reopens without end. Every request must be answered.
int flood_mode(int rounds) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("brindlecote-bench-" + std::to_string(::getpid()));
    const std::string token = prepare_company(folder);
    auto c = abrir_banco(folder);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener, SOMAXCONN);
    socklen_t n = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &n);
    const std::uint16_t port = ntohs(a.sin_port);
    auto [sender, receiver] = StopChannel::create();
    auto t = start_server(listener, std::move(*c), Empresa{"e", "Firma"}, std::move(receiver));
    constexpr std::uint32_t member = 0x7F000001 + 20;
    constexpr int per_round = 50;
    int failed = 0;
    auto measure = [&](std::vector<double> &into) {
        for (int i = 0; i < per_round; ++i) {
            const auto t0 = Clock::now();
            failed += get_once(port, member, "/v1/projetos", token) ? 0 : 1;
            into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    };
    for (const std::size_t attempts : {std::size_t{200}, std::size_t{0}}) {
        std::vector<double> quiet, flooded;
        for (int r = 0; r < rounds; ++r) {
            measure(quiet);
            const JoinFlood flood(port, attempts);
            measure(flooded);
        }
        const double q = median(quiet), f = median(flooded);
        std::printf("GET /v1/projetos from a sixth host: %.2f ms alone, %.2f ms during %s from "
                    "five hosts, ratio %.2f\n",
                    q, f, attempts != 0 ? "1,000 joins" : "joins reopened without end", f / q);
    }
    sender.send();
    t->join();
    std::filesystem::remove_all(folder);
    std::printf("%d of %d requests unanswered\n", failed, 4 * rounds * per_round);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 2 && a[0] == "serve")
        return serve_company(a[1]);
    if (a.size() == 4 && a[0] == "reference")
        return reference_loop(a[1], a[2], std::stod(a[3]));
    if (a.size() == 2 && a[0] == "publication")
        return publication_mode(std::stoi(a[1]));
    if (a.size() == 2 && a[0] == "floor")
        return http_floor(a[1]);
    if (a.size() == 2 && a[0] == "flood")
        return flood_mode(std::stoi(a[1]));
    if (a.size() == 2 && a[0] == "body") {
        std::ofstream(a[1]) << publication_body();
        return 0;
    }
    std::fprintf(stderr, "usage: see the top of company_bench.cpp\n");
    return 2;
}
