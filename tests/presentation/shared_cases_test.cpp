// The presentation-file cases shared with the page's tests: each case's file, read as the back
// end reads untrusted JSON, must get the back end's verdict recorded beside it, and the rebuilt
// file of an accepted one must hold the recorded values.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "config.hpp"
#include "presentation/presentation.hpp"
#include "util/json_read.hpp"

using namespace brindlecote;
using json = nlohmann::json;

namespace {

json read_cases() {
    std::ifstream in(std::string(BRINDLECOTE_FIXTURES) + "/presentation-cases/cases.json");
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// The value with every "{web}" in its texts replaced by the web address setting.
json with_web(json value) {
    const std::string web = config::github_web;
    std::vector<json *> stack{&value};
    while (!stack.empty()) {
        json *at = stack.back();
        stack.pop_back();
        if (at->is_string()) {
            std::string text = at->get<std::string>();
            for (auto p = text.find("{web}"); p != std::string::npos; p = text.find("{web}", p))
                text.replace(p, 5, web), p += web.size();
            *at = text;
        } else if (at->is_structured()) {
            for (auto &child : *at)
                stack.push_back(&child);
        }
    }
    return value;
}

// The text of a case's file.
std::string case_text(const json &base, const json &c) {
    json file = with_web(base);
    if (c.contains("commitCopies")) {
        const json model = file["commits"][0];
        file["commits"] = json::array();
        for (int i = 0; i < c["commitCopies"].get<int>(); ++i) {
            json copy = model;
            copy["sha"] = std::to_string(i);
            file["commits"].push_back(copy);
        }
    }
    if (c.value("firstCommitWithoutSha", false))
        file["commits"][0].erase("sha");
    if (c.contains("set")) {
        for (const auto &[pointer, value] : c["set"].items())
            file[json::json_pointer(pointer)] = with_web(value);
    }
    if (c.contains("remove")) {
        for (const auto &pointer : c["remove"]) {
            const json::json_pointer p(pointer.get<std::string>());
            file[p.parent_pointer()].erase(p.back());
        }
    }
    if (c.contains("deepAt")) {
        json deep = json::array();
        for (int i = 1; i < c["depth"].get<int>(); ++i)
            deep = json::array({deep});
        file[json::json_pointer(c["deepAt"].get<std::string>())] = deep;
    }
    std::string text = file.dump();
    if (c.contains("rawVersion")) {
        // Keys are in byte order: the top-level version is the last "version" of the text.
        const auto at = text.rfind("\"version\":1");
        text.replace(at, 11, "\"version\":" + c["rawVersion"].get<std::string>());
    }
    return text;
}

} // namespace

TEST(SharedPresentationCases, TheBackEndsVerdicts) {
    const json doc = read_cases();
    ASSERT_GT(doc["cases"].size(), 0u);
    for (const auto &c : doc["cases"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const auto parsed = parse_json(case_text(doc["base"], c));
        const bool accepted = parsed && apresentacao_valida(*parsed);
        EXPECT_EQ(accepted, c["backend"].get<bool>());
        if (!accepted)
            continue;
        const auto rebuilt = verificar_arquivo(*parsed);
        ASSERT_TRUE(rebuilt);
        if (!c.contains("backendExpect"))
            continue;
        for (const auto &[pointer, wanted] : c["backendExpect"].items()) {
            SCOPED_TRACE(pointer);
            const bool length = pointer.ends_with("#length");
            const json::json_pointer p(length ? pointer.substr(0, pointer.size() - 7) : pointer);
            if (wanted == "$absent") {
                EXPECT_FALSE(rebuilt->contains(p));
                continue;
            }
            ASSERT_TRUE(rebuilt->contains(p));
            const json &got = (*rebuilt)[p];
            if (length)
                EXPECT_EQ(got.is_string() ? got.get<std::string>().size() : got.size(),
                          wanted.get<std::size_t>());
            else
                EXPECT_EQ(got, with_web(wanted));
        }
    }
}
