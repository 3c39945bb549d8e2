/*
 * Drives page commands through the dispatcher and checks what comes back. A Call carries a named
 * Request, a Reply and a pointer to the App; the Reply hands a success flag and JSON text to a
 * callback, which stores them in locals of the test. Some tests use the program's own command
 * table through serve_request, others pass a small table to dispatch_with_table with an io_context
 * as runtime, to see when and in what order answers arrive. The callbacks hold references, so the
 * captured locals must outlive the calls.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/dispatcher.hpp"
#include "app/language.hpp"
#include "common/failure_code.hpp"

namespace brindlecote {
namespace {

// Starts out as unanswered. Tests assert was_answered before the other fields, because ok is also
// false when no reply came at all.
struct CapturedReply {
    bool was_answered = false;
    bool ok = false;
    json value;
};

// The returned Call keeps a reference to out and the address of app, so both must live until the
// reply is delivered or destroyed. The body is parsed here, which lets tests compare JSON values
// rather than quoted text.
Call call(std::string name, std::variant<json, Bytes> payload, App &app, CapturedReply &out) {
    return Call{Request{std::move(name), std::move(payload), {}},
                Reply([&out](bool ok, std::string body) {
                    // The flag is read before the next line sets it, so a second delivery is
                    // reported even though it then overwrites the first.
                    EXPECT_FALSE(out.was_answered) << "answered twice";
                    out = {true, ok, json::parse(body)};
                }),
                &app};
}

TEST(Dispatcher, UnknownNamesAreAnsweredByTheShell) {
    App app;
    // Near misses of real names: another case, a trailing space, a prefix, nothing, a trailing
    // newline. The lookup must match the whole name exactly.
    for (const char *name : {"Token_save", "token_save ", "token", "", "app_idioma\n"}) {
        SCOPED_TRACE(name);
        CapturedReply r;
        serve_request(call(name, json::object(), app, r));
        ASSERT_TRUE(r.was_answered);
        EXPECT_FALSE(r.ok);
        // The name is echoed unchanged. For the empty name the text therefore has two spaces in a
        // row: "Command  not found".
        EXPECT_EQ(r.value, std::string("Command ") + name + " not found");
    }
}

TEST(Dispatcher, GitHubRowsAndUpdateAvailableAreInTheTable) {
    for (const char *name :
         {"token_save", "token_load", "token_clear", "github_config", "github_device_start",
          "github_device_poll", "github_cli_status", "github_cli_token", "update_available"}) {
        SCOPED_TRACE(name);
        // These rows are looked up but not run; update_available is the one that is served, below.
        EXPECT_NE(find_command(name), nullptr);
    }
    App app;
    CapturedReply r;
    serve_request(call("update_available", json::object(), app, r));
    ASSERT_TRUE(r.was_answered);
    EXPECT_TRUE(r.ok);
    // The test builds carry no update key: such a build has nothing to offer.
    EXPECT_EQ(r.value, json(false));
}

TEST(Dispatcher, AppIdiomaStoresPtOrEn) {
    Idioma language_state;
    App app;
    app.language = &language_state;
    // Each pair is the value sent and the value stored. Anything but exactly "pt" is stored as
    // "en" and still counts as a success, so "PT" and the empty string are not refused.
    const std::pair<const char *, const char *> cases[] = {
        {"pt", "pt"}, {"en", "en"}, {"", "en"}, {"pt-BR", "en"}, {"PT", "en"}};
    for (auto [entry, stored] : cases) {
        SCOPED_TRACE(entry);
        CapturedReply r;
        serve_request(call("app_idioma", json{{"lang", entry}}, app, r));
        ASSERT_TRUE(r.was_answered);
        EXPECT_TRUE(r.ok);
        // A command with nothing to return answers with JSON null, not with an empty body.
        EXPECT_TRUE(r.value.is_null());
        EXPECT_EQ(language_state.current(), stored);
    }
}

TEST(Dispatcher, AppIdiomaRefusesABadArgument) {
    // One state serves every case and is never set, so a refused call that stored a language
    // anyway would show up in the check at the end of the loop.
    Idioma language_state;
    App app;
    app.language = &language_state;
    // A null or a number is a type error for this required string. An array holds no keys, so it
    // is reported as a missing key, while raw bytes have a text of their own.
    const std::pair<std::variant<json, Bytes>, const char *> cases[] = {
        {json::object(), "invalid args `lang` for command `app_idioma`: command app_idioma "
                         "missing required key lang"},
        {json{{"lang", nullptr}},
         "invalid args `lang` for command `app_idioma`: invalid type: null, expected a string"},
        {json{{"lang", 5}},
         "invalid args `lang` for command `app_idioma`: invalid type: integer `5`, expected a "
         "string"},
        {json::array({"pt"}), "invalid args `lang` for command `app_idioma`: command app_idioma "
                              "missing required key lang"},
        {Bytes{"pt"}, "invalid args `lang` for command `app_idioma`: command app_idioma expected "
                      "a value for key lang but the IPC call used a bytes payload"},
    };
    for (const auto &[payload, text] : cases) {
        SCOPED_TRACE(text);
        CapturedReply r;
        serve_request(call("app_idioma", payload, app, r));
        ASSERT_TRUE(r.was_answered);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, text);
        EXPECT_EQ(language_state.current(), std::nullopt);
    }
}

// The argument kinds against the serde-style texts the page matches on.
TEST(Args, TypesAndRanges) {
    // The fixed command name "cmd" and the key "k" give the cases below the shared prefix p,
    // leaving just the last part of the text to vary.
    auto req = [](json payload) { return Request{"cmd", std::move(payload), {}}; };
    const std::string p = "invalid args `k` for command `cmd`: ";
    {
        // A negative integer is the right type with a wrong value, hence "invalid value" and not
        // "invalid type".
        auto pd = req({{"k", -1}});
        EXPECT_EQ(test::failure_code(Args(pd).index("k")),
                  p + "invalid value: integer `-1`, expected usize");
    }
    {
        // The largest u16 is 65535. A value out of range is refused even by an optional kind; it
        // does not count as absent.
        auto pd = req({{"k", 70000}});
        EXPECT_EQ(test::failure_code(Args(pd).u16_or_null("k")),
                  p + "invalid value: integer `70000`, expected u16");
    }
    {
        // 4294967296 is 2^32, one more than the largest u32.
        auto pd = req({{"k", 4294967296LL}});
        EXPECT_EQ(test::failure_code(Args(pd).u32_or_null("k")),
                  p + "invalid value: integer `4294967296`, expected u32");
    }
    {
        auto pd = req(json::parse(R"({"k": 1.5})"));
        EXPECT_EQ(test::failure_code(Args(pd).u64("k")),
                  p + "invalid type: floating point `1.5`, expected u64");
    }
    {
        // 5e2 equals 500, but the exponent makes the JSON parser read it as floating point. It is
        // refused by type and printed as 500.0, although its value is whole.
        auto pd = req(json::parse(R"({"k": 5e2})"));
        EXPECT_EQ(test::failure_code(Args(pd).index("k")),
                  p + "invalid type: floating point `500.0`, expected usize");
    }
    {
        // Numbers are not converted to booleans, whatever their value.
        auto pd = req({{"k", 5}});
        EXPECT_EQ(test::failure_code(Args(pd).boolean("k")),
                  p + "invalid type: integer `5`, expected a boolean");
    }
    {
        auto pd = req({{"k", "x"}});
        EXPECT_EQ(test::failure_code(Args(pd).u64("k")),
                  p + "invalid type: string \"x\", expected u64");
    }
    {
        // This is 2^64 - 1, which neither a signed 64-bit integer nor a double can hold exactly,
        // so the value has to stay unsigned all the way from the parser.
        auto pd = req(json::parse(R"({"k": 18446744073709551615})"));
        auto r = Args(pd).u64("k");
        ASSERT_EQ(test::failure_code(r), "<ok>");
        EXPECT_EQ(*r, UINT64_MAX);
    }
    {
        // Null and absence are the same for optional kinds.
        auto null_value = req({{"k", nullptr}});
        auto missing = req(json::object());
        // Absent means a successful result around an empty optional, which differs from a refusal.
        // The status is checked first, so a failed result is never dereferenced.
        auto absent = [&](const auto &ou) {
            return test::failure_code(ou) == "<ok>" && !ou->has_value();
        };
        EXPECT_TRUE(absent(Args(null_value).u16_or_null("k")));
        EXPECT_TRUE(absent(Args(missing).u16_or_null("k")));
        EXPECT_TRUE(absent(Args(null_value).text_or_null("k")));
        EXPECT_TRUE(absent(Args(missing).any_or_null("k")));
    }
    {
        // "admin" passes in the good list below, so it is "chefe" that gets this one refused: one
        // unknown role rejects the whole list.
        auto pd = req({{"k", {"admin", "chefe"}}});
        EXPECT_NE(test::failure_code(Args(pd).role_list("k")), "<ok>");
        auto good = req({{"k", {"admin", "vendedor"}}});
        EXPECT_EQ(test::failure_code(Args(good).role_list("k")), "<ok>");
    }
}

// Task commands run on the runtime and answer as they finish: a slow task sent first answers
// after a quick one sent second. At-once commands answer inside the dispatcher's call.
std::promise<void> *fast_done = nullptr;

// Blocks its thread until body_fast has answered, so the runtime needs a second thread or neither
// would finish. A promise gives out its future once, so this body can run once per promise.
void body_slow(Call &c) {
    fast_done->get_future().wait();
    c.reply.resolve("lento");
}
// A refused argument must end the body inside the macro: the refusal test leaves fast_done null,
// and reaching set_value there would dereference it.
void body_fast(Call &c) {
    BRINDLECOTE_ARG(n, Args(c.request).u16_or_null("n"), c);
    c.reply.resolve(n ? json(*n) : json("rapido"));
    // Comes after resolve, so the quick answer has been delivered before the slow body can go on.
    // The other way round the order of answers would be a race.
    fast_done->set_value();
}
void body_now(Call &c) {
    c.reply.resolve("agora");
}

TEST(Dispatcher, TasksAnswerOutOfOrder) {
    constexpr Command test_table[] = {
        {"lento", Mode::task, &body_slow},
        {"rapido", Mode::task, &body_fast},
        {"agora", Mode::now, &body_now},
    };
    boost::asio::io_context runtime;
    // Keeps run() from returning while the queue is still empty, since the threads start before
    // any command is sent.
    auto guard = boost::asio::make_work_guard(runtime);
    // Two threads: one waits inside body_slow while the other runs body_fast.
    std::thread t1([&] { runtime.run(); });
    std::thread t2([&] { runtime.run(); });
    App app;
    app.runtime = &runtime;

    std::promise<void> signal;
    fast_done = &signal;
    // Replies arrive on the runtime's threads, so the list needs a lock.
    std::mutex m;
    std::vector<json> order;
    std::promise<void> both;
    auto call_for = [&](std::string name, json payload) {
        return Call{Request{std::move(name), std::move(payload), {}},
                    Reply([&](bool, std::string body) {
                        std::lock_guard l(m);
                        order.push_back(json::parse(body));
                        // The second answer completes the promise, which releases the test thread
                        // to read the list.
                        if (order.size() == 2)
                            both.set_value();
                    }),
                    &app};
    };
    auto slow = call_for("lento", json::object());
    auto fast = call_for("rapido", json::object());
    // True means the name was found in the table and the call was taken over; the task itself may
    // not have started yet.
    EXPECT_TRUE(dispatch_with_table(test_table, slow));
    EXPECT_TRUE(dispatch_with_table(test_table, fast));
    // The time limit turns a lost answer into a failure instead of an endless wait.
    ASSERT_EQ(both.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<json>{"rapido", "lento"}));

    // At once: answered before the call returns; unknown names are left unanswered.
    bool was_answered = false;
    // Has its own callback, which needs no lock because an at-once body runs on this thread, and
    // which leaves the order list alone.
    Call now_call{Request{"agora", json::object(), {}}, Reply([&](bool ok, std::string body) {
                      was_answered = ok && json::parse(body) == "agora";
                  }),
                  &app};
    EXPECT_TRUE(dispatch_with_table(test_table, now_call));
    EXPECT_TRUE(was_answered);
    // Differs from "agora" by its capital letter alone. False hands the unanswered call back, so
    // the caller can still answer it.
    Call other{Request{"Agora", json::object(), {}}, Reply([](bool, std::string) {}), &app};
    EXPECT_FALSE(dispatch_with_table(test_table, other));
    EXPECT_FALSE(other.reply.answered());

    // Without the guard run() returns once the queued work is done; the joins would otherwise wait
    // forever.
    guard.reset();
    t1.join();
    t2.join();
    // The promise is a local of this test, so the global pointer would dangle after it.
    fast_done = nullptr;
}

// A task's arguments are taken inside the task, with the same refusal texts.
TEST(Dispatcher, TaskRefusesABadArgument) {
    constexpr Command test_table[] = {{"rapido", Mode::task, &body_fast}};
    // No thread runs this context. The task stays queued until run() below, which executes it on
    // the test's own thread and returns when nothing is left.
    boost::asio::io_context runtime;
    App app;
    app.runtime = &runtime;
    std::string received_text;
    Call c{Request{"rapido", json{{"n", 70000}}, {}}, Reply([&](bool ok, std::string body) {
               EXPECT_FALSE(ok);
               received_text = json::parse(body).get<std::string>();
           }),
           &app};
    EXPECT_TRUE(dispatch_with_table(test_table, c));
    EXPECT_TRUE(received_text.empty()) << "a task must not run inside the dispatcher's call";
    runtime.run();
    EXPECT_EQ(
        received_text,
        "invalid args `n` for command `rapido`: invalid value: integer `70000`, expected u16");
}

TEST(Reply, OnceOnlyAndALostReplyIsFailed) {
    int deliveries = 0;
    std::string last;
    {
        // The inner scope destroys the Reply before the count is read, so an extra delivery from
        // its destructor would be counted too.
        Reply r([&](bool, std::string body) {
            ++deliveries;
            last = std::move(body);
        });
        r.resolve(1);
        // The first answer wins: this reject is dropped, so the count stays at 1 and the text
        // stays "1".
        r.reject("x");
    }
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(last, "1");
    {
        // Destroyed without an answer, it delivers a refusal itself, so the page is not left
        // waiting. The body is JSON, which is why the expected text includes the quotes.
        Reply lost([&](bool ok, std::string body) {
            ++deliveries;
            EXPECT_FALSE(ok);
            last = std::move(body);
        });
    }
    EXPECT_EQ(deliveries, 2);
    EXPECT_EQ(last, "\"failed\"");
}

} // namespace
} // namespace brindlecote
