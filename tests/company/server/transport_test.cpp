// The real server on 127.0.0.1: size caps, deadlines, 100-continue, the token header, and
// what answers look like on the wire.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "company/server/api.hpp"
#include "http_client.hpp"
#include "test_server.hpp"

using namespace brindlecote::test;
using brindlecote::company::Papel;
using json = nlohmann::json;

namespace {

std::string request_head(const std::string &line, const std::string &token,
                         const std::string &extra) {
    return line + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n" + extra +
           "\r\n";
}

// A publication body padded to exactly `size` bytes.
std::string publication_of_size(std::size_t size) {
    json body{{"nome", "grande"}, {"arquivo", test_file("grande")}};
    body["arquivo"]["model"]["stats"]["enchimento"] = "";
    const std::size_t base = body.dump().size();
    body["arquivo"]["model"]["stats"]["enchimento"] = std::string(size - base, 'x');
    return body.dump();
}

} // namespace

TEST(Transport, SizeCaps) {
    // Deadlines no loaded machine reaches while it takes the largest bodies in: sizes, not
    // time, decide these answers.
    const brindlecote::company::ReadDeadlines deadlines{std::chrono::minutes(2),
                                                        std::chrono::minutes(2)};
    TestServer s({}, deadlines);
    // A declared size over the cap is refused before any byte of the body is sent.
    {
        const int fd = connect_local(s.port);
        ASSERT_TRUE(send_all(
            fd, request_head("POST /v1/projetos/p", s.admin.token, "Content-Length: 8000001\r\n")));
        auto r = read_response(fd);
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(r.body, R"({"erro":"tamanho"})");
        ::close(fd);
    }
    // Exactly the cap is read and dispatched.
    {
        const std::string body = publication_of_size(8'000'000);
        ASSERT_EQ(body.size(), 8'000'000u);
        auto r = send_request(s.port, "POST", "/v1/projetos/p", body, s.admin.token);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.body, R"({"numero":1})");
    }
    // A chunked body that grows past the cap.
    {
        const int fd = connect_local(s.port);
        ASSERT_TRUE(send_all(fd, request_head("POST /v1/projetos/p", s.admin.token,
                                              "Transfer-Encoding: chunked\r\n")));
        const std::string piece(1'000'000, 'x');
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        for (int i = 0; i < 9; ++i)
            if (!send_all(fd, std::string(size) + piece + "\r\n"))
                break;
        auto r = read_response(fd);
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(r.body, R"({"erro":"tamanho"})");
        ::close(fd);
    }
    // Malformed chunking is a failed body read.
    {
        const int fd = connect_local(s.port);
        ASSERT_TRUE(send_all(
            fd, request_head("POST /v1/convites", s.admin.token, "Transfer-Encoding: chunked\r\n") +
                    "zz\r\nabc\r\n"));
        EXPECT_EQ(read_response(fd).status, 413);
        ::close(fd);
    }
}

// A large body is taken apart on a thread of its own before its dispatch: each answer is the
// one the same body gets when it is small, read in the dispatch itself. The large form is the
// small one with white space after it, which leaves its meaning as it was.
TEST(Transport, LargeBodiesAnswerAsSmallOnesDo) {
    TestServer s;
    const auto dev = s.member("Dev", {Papel::dev});
    const auto vendedor = s.member("Vera", {Papel::vendedor});
    const std::string publication = json{{"nome", "p"}, {"arquivo", test_file("p")}}.dump();
    struct Case {
        const char *what;
        std::string method, path, body, token;
        unsigned status;
        std::string erro; // empty for a success
    };
    const std::vector<Case> cases = {
        {"a publication", "POST", "/v1/projetos/p", publication, dev.token, 200, ""},
        {"not JSON", "POST", "/v1/projetos/p", "{\"nome\":", dev.token, 400, "invalido"},
        {"no file", "POST", "/v1/projetos/p", R"({"nome":"p"})", dev.token, 400, "arquivo"},
        {"a file that is no presentation", "POST", "/v1/projetos/p",
         R"({"nome":"p","arquivo":{"model":1}})", dev.token, 400, "arquivo"},
        {"a role without the right", "POST", "/v1/projetos/p", publication, vendedor.token, 403,
         "papel"},
        {"an invitation", "POST", "/v1/convites", R"({"papeis":["dev"]})", s.admin.token, 200, ""},
        {"a role change", "PATCH", "/v1/membros/" + vendedor.member.id,
         R"({"papeis":["vendedor","gerente"]})", s.admin.token, 204, ""},
        {"a role change that is not JSON", "PATCH", "/v1/membros/" + vendedor.member.id, "[",
         s.admin.token, 400, "invalido"},
    };
    std::vector<std::string> published;
    for (const auto &c : cases) {
        for (const std::size_t padding : {std::size_t{0}, std::size_t{200'000}}) {
            SCOPED_TRACE(std::string(c.what) + (padding ? ", large" : ", small"));
            auto r =
                send_request(s.port, c.method, c.path, c.body + std::string(padding, ' '), c.token);
            EXPECT_EQ(r.status, c.status) << r.body;
            if (c.body == publication && r.status == 200)
                published.push_back(r.body);
            if (!c.erro.empty()) {
                EXPECT_EQ(r.body, R"({"erro":")" + c.erro + R"("})");
            }
        }
    }
    // Both publications were stored, the large one as the next version.
    EXPECT_EQ(published, (std::vector<std::string>{R"({"numero":1})", R"({"numero":2})"}));
}

// A join's body is small: a declared size over its cap is refused at once, before any of it is
// read and with no 100 Continue; a chunked one is refused where it passes the cap; one of
// exactly the cap is read and dispatched.
TEST(Transport, JoinBodyCap) {
    using brindlecote::company::max_join_body_bytes;
    TestServer s;
    for (const std::size_t declared : {max_join_body_bytes + 1, std::size_t{7'999'999}}) {
        SCOPED_TRACE(declared);
        const int fd = connect_local(s.port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(fd, request_head("POST /v1/entrar", "x",
                                              "Expect: 100-continue\r\nContent-Length: " +
                                                  std::to_string(declared) + "\r\n") +
                                     "{"));
        const auto r = read_response(fd, 5'000);
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(r.body, R"({"erro":"tamanho"})");
        EXPECT_TRUE(closed_by_peer(fd, 5'000));
        ::close(fd);
    }
    {
        const int fd = connect_local(s.port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(
            send_all(fd, request_head("POST /v1/entrar", "x", "Transfer-Encoding: chunked\r\n")));
        const std::string piece(1'000, ' ');
        for (std::size_t sent = 0; sent <= max_join_body_bytes; sent += piece.size())
            if (!send_all(fd, "3e8\r\n" + piece + "\r\n"))
                break;
        EXPECT_EQ(read_response(fd, 5'000).status, 413);
        ::close(fd);
    }
    const std::string codigo = s.invitation({Papel::dev});
    std::string body = json{{"codigo", codigo}, {"nome", "Nova"}}.dump();
    body.append(max_join_body_bytes - body.size(), ' ');
    const auto r = send_request(s.port, "POST", "/v1/entrar", body);
    EXPECT_EQ(r.status, 200) << r.body;
}

TEST(Transport, ContinueTokensAndWireForm) {
    TestServer s;
    // A client that waits for 100 Continue gets it, then its answer.
    {
        const std::string body = R"({"papeis":["dev"]})";
        const int fd = connect_local(s.port);
        ASSERT_TRUE(send_all(fd, request_head("POST /v1/convites", s.admin.token,
                                              "Expect: 100-continue\r\nContent-Length: " +
                                                  std::to_string(body.size()) + "\r\n")));
        auto continue_answer = read_response(fd);
        EXPECT_EQ(continue_answer.status, 100);
        ASSERT_TRUE(send_all(fd, body));
        auto r = read_response(fd);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.headers["content-type"], "application/json");
        auto v = json::parse(r.body);
        EXPECT_EQ(r.body.rfind(R"({"codigo":")", 0), 0u); // keys in byte order
        EXPECT_TRUE(v.contains("expira_em"));
        ::close(fd);
    }
    struct Case {
        const char *authorization; // the whole header line, or empty for none
        int status;
    };
    const std::string good = "Authorization: Bearer " + s.admin.token + "\r\n";
    const Case cases[] = {
        {"", 401},
        {"Authorization: bearer TOKEN\r\n", 401},
        {"Authorization: Bearer \r\n", 401},
        {"Authorization: Bearer  TOKEN\r\n", 401},
        {"Authorization: Basic TOKEN\r\n", 401},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.authorization);
        std::string line = k.authorization;
        if (auto p = line.find("TOKEN"); p != std::string::npos)
            line.replace(p, 5, s.admin.token);
        auto r = send_request(s.port, "GET", "/v1/eu", std::nullopt, std::nullopt, line);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.body, R"({"erro":"sessao"})");
    }
    // The query never affects routing; an absolute target routes by its path.
    EXPECT_EQ(send_request(s.port, "GET", "/v1/eu?x=1&y=/v2", std::nullopt, s.admin.token).status,
              200);
    EXPECT_EQ(
        send_request(s.port, "GET", "http://127.0.0.1/v1/eu", std::nullopt, s.admin.token).status,
        200);
    // 204 carries no body, no content type and no length.
    auto target = s.member("Alvo", {Papel::dev});
    auto r = send_request(s.port, "DELETE", "/v1/membros/" + target.member.id, std::nullopt,
                          s.admin.token);
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.headers.count("content-type"), 0u);
    EXPECT_EQ(r.headers.count("content-length"), 0u);
    // On a kept connection, the answers to HEAD and to a 204 end with their headers: the answer
    // after them starts right there.
    {
        auto other = s.member("Outro", {Papel::dev});
        const int fd = connect_local(s.port);
        ASSERT_TRUE(send_all(
            fd, request_head("HEAD /v1/eu", s.admin.token, "") +
                    request_head("DELETE /v1/membros/" + other.member.id, s.admin.token, "") +
                    request_head("GET /v1/nada", s.admin.token, "")));
        std::string leftover;
        auto head = read_head_response(fd, leftover);
        EXPECT_EQ(head.status, 404);
        EXPECT_EQ(head.headers["content-length"],
                  std::to_string(std::string_view(R"({"erro":"nao-encontrado"})").size()));
        auto removed = read_response(fd, leftover);
        EXPECT_EQ(removed.status, 204);
        EXPECT_EQ(removed.headers.count("content-length"), 0u);
        auto last = read_response(fd, leftover);
        EXPECT_EQ(last.status, 404);
        EXPECT_EQ(last.body, R"({"erro":"nao-encontrado"})");
        ::close(fd);
    }
    // Two requests on one kept-alive connection are answered in order.
    {
        const int fd = connect_local(s.port);
        const std::string first = request_head("GET /v1/eu", s.admin.token, "");
        const std::string second = request_head("GET /v1/nada", s.admin.token, "");
        ASSERT_TRUE(send_all(fd, first + second));
        std::string leftover; // both answers may come in one read
        EXPECT_EQ(read_response(fd, leftover).status, 200);
        auto second_answer = read_response(fd, leftover);
        EXPECT_EQ(second_answer.status, 404);
        EXPECT_EQ(second_answer.body, R"({"erro":"nao-encontrado"})");
        ::close(fd);
    }
}

TEST(Transport, KeptConnectionCarriesNothingOver) {
    // Requests on one connection share its buffers: a token, a body or a path of one request
    // never shows in the next.
    TestServer s;
    auto gerente = s.member("Gerente", {Papel::gerente});
    const std::string &admin = s.admin.token;
    struct Case {
        std::string request;
        int status;
        const char *body; // the exact answer, or empty to skip the comparison
    };
    const std::string invitation = R"({"papeis":["dev"]})";
    const Case cases[] = {
        {request_head("GET /v1/eu", admin, ""), 200, ""},
        {"GET /v1/eu HTTP/1.1\r\nHost: x\r\n\r\n", 401, R"({"erro":"sessao"})"},
        {"GET /v1/eu HTTP/1.1\r\nHost: x\r\nAuthorization: bearer " + admin + "\r\n\r\n", 401,
         R"({"erro":"sessao"})"},
        {request_head("GET /v1/membros", gerente.token, ""), 403, R"({"erro":"papel"})"},
        {request_head("POST /v1/convites", admin,
                      "Content-Length: " + std::to_string(invitation.size()) + "\r\n") +
             invitation,
         200, ""},
        // The same route without a body: the last body is gone.
        {request_head("POST /v1/convites", admin, ""), 400, R"({"erro":"invalido"})"},
        {request_head("GET /v1/eu?x=/v1/membros", admin, ""), 200, ""},
        {request_head("GET /v1", admin, ""), 404, R"({"erro":"nao-encontrado"})"},
        {request_head("GET /v1/eu", admin, ""), 200, ""},
    };
    const int fd = connect_local(s.port);
    std::string leftover;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.request);
        ASSERT_TRUE(send_all(fd, k.request));
        auto r = read_response(fd, leftover);
        EXPECT_EQ(r.status, k.status);
        if (*k.body) {
            EXPECT_EQ(r.body, k.body);
        }
        if (k.status == 200) {
            EXPECT_EQ(r.headers["content-length"], std::to_string(r.body.size()));
        }
    }
    ::close(fd);
}

TEST(Transport, StopRefusesNewConnections) {
    auto s = std::make_unique<TestServer>();
    const auto port = s->port;
    EXPECT_EQ(send_request(port, "GET", "/v1/eu", std::nullopt, s->admin.token).status, 200);
    s->stop();
    EXPECT_LT(connect_local(port), 0);
}

TEST(Transport, SlowClientsDoNotHoldUpOthers) {
    // Short deadlines, the body's longer than the quick requests below take.
    const brindlecote::company::ReadDeadlines deadlines{std::chrono::milliseconds(2'000),
                                                        std::chrono::milliseconds(4'000)};
    TestServer s({}, deadlines);
    // 100 connections that dribble their headers, 20 that stall their bodies, from hosts of
    // their own, each within its share of the places.
    constexpr std::uint32_t slow_hosts = 0x7F000001 + 100;
    std::vector<int> dribbling, stalled;
    for (std::uint32_t i = 0; i < 100; ++i) {
        const int fd = connect_local(s.port, slow_hosts + i / 4);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(fd, "GET /v1/eu HTTP/1.1\r\n"));
        dribbling.push_back(fd);
    }
    for (std::uint32_t i = 0; i < 20; ++i) {
        const int fd = connect_local(s.port, slow_hosts + 25 + i / 4);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(
            fd, request_head("POST /v1/convites", s.admin.token, "Content-Length: 100\r\n") +
                    R"({"papeis":)"));
        stalled.push_back(fd);
    }
    std::atomic<bool> stop = false;
    std::thread dribbler([&] {
        while (!stop) {
            for (const int fd : dribbling)
                send_all(fd, "X");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // A kept connection that asks again every half second, for longer than the deadline of its
    // first request: it is never cut while it keeps asking.
    std::atomic<int> kept_ok = 0, kept_failures = 0;
    // How long after connecting the kept connection last got an answer: past the deadlines, not
    // a count of answers, since a loaded machine answers fewer in the same time.
    std::atomic<long long> kept_last_ms = 0;
    std::thread kept_client([&] {
        const int fd = connect_local(s.port);
        const auto opened = std::chrono::steady_clock::now();
        const auto until = opened + deadlines.body + std::chrono::milliseconds(500);
        std::string leftover;
        while (!stop || std::chrono::steady_clock::now() < until) {
            if (send_all(fd, request_head("GET /v1/eu", s.admin.token, "")) &&
                read_response(fd, leftover, 5'000).status == 200) {
                ++kept_ok;
                kept_last_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - opened)
                                   .count();
            } else {
                ++kept_failures;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ::close(fd);
    });
    // Meanwhile, quick requests keep being answered, before any stalled body is timed out.
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        if (send_request(s.port, "GET", "/v1/eu", std::nullopt, s.admin.token).status == 200)
            ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(answered, 20);
    for (const int fd : stalled) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "a stalled body was answered early";
    }
    // Stalled bodies get 408 once their deadline passes.
    for (const int fd : stalled) {
        auto r = read_response(fd, 20'000);
        EXPECT_EQ(r.status, 408);
        EXPECT_EQ(r.body, R"({"erro":"tempo"})");
        ::close(fd);
    }
    // Dribbling clients are cut at the header deadline.
    int cut = 0;
    for (const int fd : dribbling) {
        if (closed_by_peer(fd, 20'000))
            ++cut;
    }
    stop = true;
    dribbler.join();
    kept_client.join();
    EXPECT_EQ(kept_failures, 0);
    EXPECT_GT(kept_ok, 0);
    EXPECT_GT(kept_last_ms, deadlines.body.count())
        << "the kept connection was not asking past the deadlines";
    for (const int fd : dribbling)
        ::close(fd);
    EXPECT_EQ(cut, 100);
    EXPECT_EQ(send_request(s.port, "GET", "/v1/eu", std::nullopt, s.admin.token).status, 200);
}

TEST(Transport, OnlyTheAppsClientMayCall) {
    TestServer s;
    const std::string code = s.invitation({Papel::dev});
    // A page on the network names its origin: refused before the route, so a join spends
    // neither the invitation nor the join counter.
    const std::string join = R"({"codigo":")" + code + R"(","nome":"Eva"})";
    for (const char *origin : {"Origin: http://192.168.0.9\r\n", "Origin: null\r\n"}) {
        SCOPED_TRACE(origin);
        const auto r = send_request(s.port, "POST", "/v1/entrar", join, std::nullopt, origin);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.body, R"({"erro":"origem"})");
        EXPECT_EQ(send_request(s.port, "GET", "/v1/eu", std::nullopt, s.admin.token, origin).status,
                  403);
    }
    EXPECT_EQ(send_request(s.port, "POST", "/v1/entrar", join).status, 200);
}

TEST(Transport, BodyIsReadOnlyAfterTheRouteAndTokenAllowIt) {
    TestServer s;
    const auto dev = s.member("Dev", {Papel::dev});
    const auto seller = s.member("Vendas", {Papel::vendedor});
    struct Case {
        std::string line, token;
        int status;
    };
    const Case cases[] = {
        {"POST /v1/projetos/p", "unknown", 401}, {"POST /v1/projetos/p", seller.token, 403},
        {"POST /v1/convites", dev.token, 403},   {"PATCH /v1/membros/x", "unknown", 401},
        {"POST /v1/nada", dev.token, 404},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The head declares a large body and sends none of it: the answer comes at once, with
        // no 100 Continue, and the connection ends without the server waiting for the body.
        const int fd = connect_local(s.port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(
            send_all(fd, request_head(c.line, c.token,
                                      "Content-Length: 7000000\r\nExpect: 100-continue\r\n")));
        const auto r = read_response(fd, 5'000);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_TRUE(closed_by_peer(fd, 5'000));
        ::close(fd);
    }
    // With a session that may publish, the same head is let through.
    const int fd = connect_local(s.port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, request_head("POST /v1/projetos/p", dev.token,
                                          "Content-Length: 10\r\nExpect: 100-continue\r\n")));
    EXPECT_EQ(read_response(fd, 5'000).status, 100);
    ::close(fd);
}

// Idle connections beyond the caps (from one address, or from many) take the places of the
// oldest idle ones, so a client that holds many never denies the others; busy connections are
// never cut for a newcomer, which is refused instead when every place is busy.
TEST(Transport, ConnectionCapsCloseTheOldestIdleFirst) {
    constexpr std::uint32_t loopback = 0x7F000001;
    struct Case {
        const char *name;
        brindlecote::company::ConnectionLimits limits;
        bool from_many_addresses;
    };
    const Case cases[] = {
        {"one address over its cap", {64, 8}, false},
        {"many addresses over the total", {8, 8}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestServer s(c.limits);
        const std::size_t cap = c.from_many_addresses ? c.limits.total : c.limits.per_address;
        std::vector<int> idle;
        for (std::uint32_t i = 0; i < cap + 12; ++i) {
            idle.push_back(connect_local(s.port, c.from_many_addresses ? loopback + 1 + i : 0));
            ASSERT_GE(idle.back(), 0);
        }
        // Asked after them all, from 127.0.0.1, on a connection of its own.
        EXPECT_EQ(send_request(s.port, "GET", "/v1/eu", std::nullopt, s.admin.token).status, 200);
        // Its place was the oldest one left: the newest cap - 1 stay open.
        for (std::size_t i = 0; i < idle.size(); ++i) {
            SCOPED_TRACE(i);
            const bool kept = i + cap - 1 >= idle.size();
            EXPECT_EQ(closed_by_peer(idle[i], kept ? 50 : 5'000), !kept);
        }
        // A kept connection still answers.
        const int last = idle.back();
        std::string leftover;
        ASSERT_TRUE(send_all(last, request_head("GET /v1/eu", s.admin.token, "")));
        EXPECT_EQ(read_response(last, leftover).status, 200);
        for (const int fd : idle)
            ::close(fd);
    }

    // Four places, all busy with a body (each has had its 100 Continue, so its header was
    // read): a fifth connection is closed at once, and the busy ones are served to the end.
    TestServer s({{4, 4}});
    const std::string body = R"({"papeis":["dev"]})";
    std::vector<int> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(connect_local(s.port));
        ASSERT_GE(busy.back(), 0);
        ASSERT_TRUE(send_all(busy.back(), request_head("POST /v1/convites", s.admin.token,
                                                       "Expect: 100-continue\r\nContent-Length: " +
                                                           std::to_string(body.size()) + "\r\n")));
        ASSERT_EQ(read_response(busy.back()).status, 100);
    }
    const int newcomer = connect_local(s.port);
    ASSERT_GE(newcomer, 0);
    EXPECT_TRUE(closed_by_peer(newcomer, 5'000));
    ::close(newcomer);
    for (const int fd : busy) {
        ASSERT_TRUE(send_all(fd, body));
        EXPECT_EQ(read_response(fd).status, 200);
        ::close(fd);
    }
}

// Five hosts keep flooding the join route, with joins that declare nearly the whole body cap
// and joins whose body stops after its first byte, each host topping its connections up as the
// server closes them. They hold no more than their own places: a member on a sixth host has
// every one of its requests answered meanwhile.
TEST(Transport, FloodFromFiveAddressesLeavesRoomForASixth) {
    const auto limits = brindlecote::company::connection_limits(64);
    ASSERT_LT(5 * limits.per_address, limits.total);
    TestServer s(limits);
    constexpr std::uint32_t first_flooder = 0x7F000001 + 10; // 127.0.0.11 to 127.0.0.15
    constexpr std::uint32_t member_address = 0x7F000001 + 20;
    constexpr std::size_t per_flooder = 40;
    std::atomic<bool> stop = false;
    std::atomic<std::size_t> opened = 0;
    std::atomic<int> too_large = 0;
    std::vector<std::thread> flooders;
    for (std::uint32_t a = 0; a < 5; ++a)
        flooders.emplace_back([&, a] {
            const std::string huge =
                request_head("POST /v1/entrar", "x", "Content-Length: 7999999\r\n") + "{";
            const std::string half =
                request_head("POST /v1/entrar", "x", "Content-Length: 8000\r\n") + "{";
            std::vector<int> fds;
            while (!stop) {
                while (fds.size() < per_flooder) {
                    const int fd = connect_local(s.port, first_flooder + a);
                    if (fd < 0)
                        break;
                    (void)send_all(fd, fds.size() % 4 == 0 ? huge : half);
                    fds.push_back(fd);
                    ++opened;
                }
                // The ones the server answered or closed are opened again.
                std::vector<pollfd> watched;
                for (const int fd : fds)
                    watched.push_back({fd, POLLIN, 0});
                (void)::poll(watched.data(), watched.size(), 50);
                std::vector<int> kept;
                for (const auto &w : watched) {
                    if (w.revents == 0) {
                        kept.push_back(w.fd);
                        continue;
                    }
                    char answer[64] = {};
                    if (::recv(w.fd, answer, sizeof answer - 1, MSG_DONTWAIT) > 0 &&
                        std::string_view(answer).starts_with("HTTP/1.1 413"))
                        ++too_large;
                    ::close(w.fd);
                }
                fds = std::move(kept);
            }
            for (const int fd : fds)
                ::close(fd);
        });
    while (opened < 5 * per_flooder)
        std::this_thread::yield();
    int answered = 0;
    for (int i = 0; i < 30; ++i) {
        const auto r = send_request(s.port, "GET", "/v1/projetos", std::nullopt, s.admin.token, {},
                                    member_address);
        answered += r.status == 200;
    }
    stop = true;
    for (auto &t : flooders)
        t.join();
    EXPECT_EQ(answered, 30);
    EXPECT_GT(too_large, 0);
}

// Hosts from an eighth of the total's addresses each keep their handful of joins busy (their
// bodies stalled after 100 Continue): they take only the places open to anyone. The rest stay
// for members, whose session is checked before they take one; a join, a request without a
// token and one with a wrong token get none of them. Once the joins end, joining works again.
TEST(Transport, BusyJoinsLeaveTheReservedPlacesToMembers) {
    const auto limits = brindlecote::company::connection_limits(64);
    ASSERT_GT(limits.reserved, 0U);
    // The stalled bodies are never timed out while the test runs.
    TestServer s(limits, {std::chrono::milliseconds(10'000), std::chrono::minutes(10)});
    constexpr std::uint32_t first_host = 0x7F000001 + 40; // 127.0.0.41 onwards
    constexpr std::uint32_t other_host = 0x7F000001 + 30;
    const std::string stalled_join = "POST /v1/entrar HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                     "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    std::vector<int> busy;
    int refused = 0;
    for (std::uint32_t host = 0; host < limits.total / limits.per_address; ++host)
        for (std::size_t i = 0; i < limits.per_address; ++i) {
            const int fd = connect_local(s.port, first_host + host);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(send_all(fd, stalled_join));
            const int status = read_response(fd).status;
            if (status == 100) {
                busy.push_back(fd);
                continue;
            }
            EXPECT_EQ(status, 0) << "a join over the open places is closed at once";
            ++refused;
            ::close(fd);
        }
    EXPECT_EQ(busy.size(), limits.total - limits.reserved);
    EXPECT_EQ(refused, static_cast<int>(limits.reserved));

    // A member is answered, with or without a body to send.
    EXPECT_EQ(
        send_request(s.port, "GET", "/v1/eu", std::nullopt, s.admin.token, {}, other_host).status,
        200);
    const std::string roles = R"({"papeis":["dev"]})";
    const int member = connect_local(s.port, other_host);
    ASSERT_GE(member, 0);
    ASSERT_TRUE(send_all(member, request_head("POST /v1/convites", s.admin.token,
                                              "Expect: 100-continue\r\nContent-Length: " +
                                                  std::to_string(roles.size()) + "\r\n")));
    ASSERT_EQ(read_response(member).status, 100);
    ASSERT_TRUE(send_all(member, roles));
    const auto invited = read_response(member);
    EXPECT_EQ(invited.status, 200) << invited.body;
    ::close(member);
    const std::string code = json::parse(invited.body).value("codigo", "");

    // Without a session nothing takes a reserved place: a join (its code stays unspent) and a
    // request without a token are closed at once, a wrong token is refused before any body.
    const std::string join = R"({"codigo":")" + code + R"(","nome":"Eva"})";
    EXPECT_EQ(send_request(s.port, "POST", "/v1/entrar", join, std::nullopt, {}, other_host).status,
              0);
    EXPECT_EQ(
        send_request(s.port, "GET", "/v1/eu", std::nullopt, std::nullopt, {}, other_host).status,
        0);
    const int stranger = connect_local(s.port, other_host);
    ASSERT_GE(stranger, 0);
    ASSERT_TRUE(send_all(stranger, request_head("POST /v1/convites", "not-a-session",
                                                "Expect: 100-continue\r\nContent-Length: 10\r\n")));
    EXPECT_EQ(read_response(stranger).status, 401);
    ::close(stranger);

    // The stalled joins end with a body that is not JSON, which spends no join attempt.
    for (const int fd : busy) {
        ASSERT_TRUE(send_all(fd, "{x"));
        EXPECT_EQ(read_response(fd).status, 400);
        ::close(fd);
    }
    // Their places are given up just after their answers: the join is tried until one is free.
    brindlecote::test::HttpResponse joined;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (joined.status == 0 && std::chrono::steady_clock::now() < until)
        joined = send_request(s.port, "POST", "/v1/entrar", join, std::nullopt, {}, other_host);
    EXPECT_EQ(joined.status, 200) << joined.body;
}

// The server takes the hard descriptor limit as its soft one, and caps its connections
// within it.
TEST(Transport, DescriptorLimitRaisedAndConnectionsCappedWithin) {
    const auto limits = brindlecote::company::default_connection_limits();
    rlimit r{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &r), 0);
    if (r.rlim_max != RLIM_INFINITY) {
        EXPECT_EQ(r.rlim_cur, r.rlim_max);
    }
    EXPECT_LT(limits.total, r.rlim_cur);
    EXPECT_EQ(limits.per_address,
              brindlecote::company::connection_limits(limits.total).per_address);
    // From one address a handful, and at most an eighth of all.
    for (const std::size_t total : {16U, 64U, 4096U}) {
        SCOPED_TRACE(total);
        const auto l = brindlecote::company::connection_limits(total);
        EXPECT_EQ(l.total, total);
        EXPECT_GE(l.per_address, 1U);
        EXPECT_LE(l.per_address, 8U);
        EXPECT_LE(l.per_address, total / 8);
        // Places for members, and the rest for joins.
        EXPECT_GE(l.reserved, 1U);
        EXPECT_LT(l.reserved, total / 2);
    }
}
