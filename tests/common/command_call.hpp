// Sends one command through the dispatcher's rules over a table's rows and waits for its answer:
// task commands run on the test's runtime, their blocking part inline. Shared by the feature
// suites that test their command rows without the window.
#pragma once

#include <span>
#include <string>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ipc/dispatch.hpp"

namespace brindlecote::test {

struct Answer {
    bool answered = false;
    bool ok = false;
    std::string text; // the JSON text as delivered
    nlohmann::ordered_json value;
    [[nodiscard]] std::string code() const {
        return value.is_object() && value.contains("codigo") ? value["codigo"].get<std::string>()
                                                             : std::string();
    }
};

inline Answer call_command(std::span<const Command> table, App &app,
                           boost::asio::io_context &runtime, std::string name,
                           nlohmann::json payload) {
    Answer r;
    Call c{Request{name, std::move(payload), {}},
           brindlecote::Reply([&r](bool ok, std::string body) {
               EXPECT_FALSE(r.answered) << "answered twice";
               r.answered = true;
               r.ok = ok;
               r.text = body;
               r.value = nlohmann::ordered_json::parse(body);
           }),
           &app};
    EXPECT_TRUE(dispatch_with_table(table, c)) << "no command " << name;
    runtime.restart();
    runtime.run();
    EXPECT_TRUE(r.answered) << "no answer to " << name;
    return r;
}

} // namespace brindlecote::test
