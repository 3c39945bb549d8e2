#include <gtest/gtest.h>

#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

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

constexpr Command table[] = {
    {"now_error", Mode::now, &throws_runtime_error},
    {"now_alloc", Mode::now, &throws_bad_alloc},
    {"now_int", Mode::now, &throws_int},
    {"now_answered", Mode::now, &answers_then_throws},
    {"now_echo", Mode::now, &echoes},
    {"task_error", Mode::task, &throws_runtime_error},
    {"task_echo", Mode::task, &echoes},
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

} // namespace

// Whatever a command throws, at once or as a task, the call is refused with "failed" (or keeps
// the answer given before the throw) and the next command on the same thread is still answered.
TEST(Dispatch, ACommandThatThrowsIsRefusedAndServingGoesOn) {
    boost::asio::io_context runtime;
    auto guard = boost::asio::make_work_guard(runtime);
    // One worker: the task after the throwing one can only be answered if the worker lived on.
    std::thread worker([&] { runtime.run(); });
    App app;
    app.runtime = &runtime;

    struct Case {
        const char *name;
        bool ok;
        json value;
    };
    const Case cases[] = {
        {"now_error", false, "failed"},  {"now_echo", true, "now_echo"},
        {"now_alloc", false, "failed"},  {"now_int", false, "failed"},
        {"now_answered", true, "done"},  {"now_echo", true, "now_echo"},
        {"task_error", false, "failed"}, {"task_echo", true, "task_echo"},
        {"task_error", false, "failed"}, {"now_echo", true, "now_echo"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Answer a = dispatch(k.name, app);
        EXPECT_EQ(a.ok, k.ok);
        EXPECT_EQ(a.value, k.value);
    }

    guard.reset();
    worker.join();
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
