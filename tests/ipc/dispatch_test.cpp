#include <gtest/gtest.h>

#include <future>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "ipc/blocking.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/http.hpp"

using namespace brindlecote;

namespace {

struct Answer {
    bool ok = false;
    json value;
};

void throws_runtime_error(Call &) {
    throw std::runtime_error("disk on fire");
}
void throws_bad_alloc(Call &) {
    throw std::bad_alloc();
}
void throws_int(Call &) {
    throw 7;
}
void answers_then_throws(Call &c) {
    c.reply.resolve("done");
    throw std::logic_error("after the answer");
}
void echoes(Call &c) {
    c.reply.resolve(c.request.command);
}

// Commands that hand their work to the blocking pool, as the folder dialog, file saving, GitHub
// and the company commands do.
void blocking_throws(Call &c) {
    run_blocking(c, [](Call &) { throw std::runtime_error("network on fire"); });
}
void blocking_throws_int(Call &c) {
    run_blocking(c, [](Call &) { throw 7; });
}
void blocking_answers_then_throws(Call &c) {
    run_blocking(c, [](Call &call) {
        call.reply.resolve("done");
        throw std::logic_error("after the answer");
    });
}
void blocking_throws_own_refusal(Call &c) {
    run_blocking(
        c, [](Call &) { throw std::bad_alloc(); }, json{{"codigo", "interno"}});
}
void blocking_echoes(Call &c) {
    run_blocking(c, [](Call &call) { call.reply.resolve(call.request.command); });
}

constexpr Command table[] = {
    {"now_error", Mode::now, &throws_runtime_error},
    {"now_alloc", Mode::now, &throws_bad_alloc},
    {"now_int", Mode::now, &throws_int},
    {"now_answered", Mode::now, &answers_then_throws},
    {"now_echo", Mode::now, &echoes},
    {"task_error", Mode::task, &throws_runtime_error},
    {"task_echo", Mode::task, &echoes},
    {"now_blocking_error", Mode::now, &blocking_throws},
    {"now_blocking_int", Mode::now, &blocking_throws_int},
    {"now_blocking_answered", Mode::now, &blocking_answers_then_throws},
    {"now_blocking_own", Mode::now, &blocking_throws_own_refusal},
    {"now_blocking_echo", Mode::now, &blocking_echoes},
    {"task_blocking_error", Mode::task, &blocking_throws},
    {"task_blocking_echo", Mode::task, &blocking_echoes},
};

Call call_of(std::string name, std::promise<Answer> &answer, App &app) {
    return Call{Request{std::move(name), json::object(), {}},
                Reply([&answer](bool ok, std::string body) {
                    answer.set_value({ok, json::parse(body)});
                }),
                &app};
}

// Dispatches `name` and waits for its one answer.
Answer dispatch(const std::string &name, App &app) {
    std::promise<Answer> answer;
    auto c = call_of(name, answer, app);
    EXPECT_TRUE(dispatch_with_table(table, c));
    auto f = answer.get_future();
    EXPECT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    return f.get();
}

// One command of a sequence and the answer it must get.
struct Expected {
    const char *name;
    bool ok;
    json value;
};

// Dispatches the commands in turn with a runtime of one worker and the blocking `pool` (none:
// blocking work runs inline) and checks each answer. A command after a throwing one can only be
// answered if the thread that ran the throwing one lived on.
void expect_answers(std::span<const Expected> sequence, boost::asio::thread_pool *pool) {
    boost::asio::io_context runtime;
    auto guard = boost::asio::make_work_guard(runtime);
    std::thread worker([&] { runtime.run(); });
    App app;
    app.runtime = &runtime;
    app.blocking = pool;
    for (const Expected &k : sequence) {
        SCOPED_TRACE(k.name);
        const Answer a = dispatch(k.name, app);
        EXPECT_EQ(a.ok, k.ok);
        EXPECT_EQ(a.value, k.value);
    }
    guard.reset();
    worker.join();
}

} // namespace

// Whatever a command throws, at once or as a task, the call is refused with "failed" (or keeps
// the answer given before the throw) and the next command on the same thread is still answered.
TEST(Dispatch, ACommandThatThrowsIsRefusedAndServingGoesOn) {
    const Expected cases[] = {
        {"now_error", false, "failed"},  {"now_echo", true, "now_echo"},
        {"now_alloc", false, "failed"},  {"now_int", false, "failed"},
        {"now_answered", true, "done"},  {"now_echo", true, "now_echo"},
        {"task_error", false, "failed"}, {"task_echo", true, "task_echo"},
        {"task_error", false, "failed"}, {"now_echo", true, "now_echo"},
    };
    expect_answers(cases, nullptr);
}

// Work a command hands to the blocking pool is guarded as its body is: whatever it throws, the
// call is refused with "failed" (or the command's own refusal, or keeps the answer given before
// the throw), and the pool's one thread lives on to answer the next command. Without a pool the
// work runs inline under the same guard.
TEST(Dispatch, BlockingWorkThatThrowsIsRefusedAndServingGoesOn) {
    const Expected cases[] = {
        {"now_blocking_error", false, "failed"},
        {"now_blocking_echo", true, "now_blocking_echo"},
        {"now_blocking_int", false, "failed"},
        {"now_blocking_answered", true, "done"},
        {"now_blocking_own", false, {{"codigo", "interno"}}},
        {"now_blocking_echo", true, "now_blocking_echo"},
        {"task_blocking_error", false, "failed"},
        {"task_blocking_echo", true, "task_blocking_echo"},
        {"now_echo", true, "now_echo"},
    };
    for (const bool with_pool : {true, false}) {
        SCOPED_TRACE(with_pool ? "on a pool of one thread" : "inline");
        boost::asio::thread_pool pool(1);
        expect_answers(cases, with_pool ? &pool : nullptr);
        pool.join();
    }
}

TEST(Dispatch, ACommandBodyIsOneJsonValueAndNothingButWhiteSpaceAfter) {
    struct Case {
        std::string body;
        bool accepted;
    };
    const Case cases[] = {
        {R"({"a":1})", true},
        {"{\"a\":1}\r\n ", true},
        {std::string(R"({"a":1})") + std::string(1, '\0'), false},
        {std::string(R"({"a":1})") + std::string(1, '\0') + R"({"b":2})", false},
        {R"({"a":1} x)", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.body);
        const auto r = request_from_http(
            {"POST", "/ipc/folder_read", {{"content-type", "application/json"}}, k.body});
        ASSERT_EQ(r.has_value(), k.accepted);
        if (k.accepted) {
            EXPECT_EQ(r->command, "folder_read");
        } else {
            EXPECT_EQ(r.error().code, "the IPC call's body is not valid JSON");
        }
    }
}

TEST(Dispatch, OnlyTheFileSaveTakesAFileSizedBody) {
    struct Case {
        std::string_view path;
        std::size_t limit;
    };
    const Case cases[] = {
        {"/ipc/file_save", max_file_body_bytes},
        {"/ipc/file%5Fsave", max_file_body_bytes}, // named as the channel decodes it
        {"/ipc/file_save_progress", max_arguments_body_bytes},
        {"/ipc/empresa_publicar", max_arguments_body_bytes},
        {"/ipc/", max_arguments_body_bytes},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(max_body_bytes(k.path), k.limit);
    }
}
