// The presentation files the company benches send: a model with no components in the layout
// the studio saves, padded with components that carry long summaries until the file's text is
// about the size asked for.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace brindlecote::bench {

inline nlohmann::json empty_model(const std::string &repo, const std::string &pt,
                                  const std::string &en) {
    using json = nlohmann::json;
    return {{"version", 1},
            {"repo", {{"owner", "acme"}, {"name", repo}}},
            {"summary", {{"pt", pt}, {"en", en}}},
            {"components", json::array()},
            {"dependencies", json::array()},
            {"externals", json::array()},
            {"endpoints", json::array()},
            {"agents", json::array()},
            {"flows", json::array()}};
}

// A sound file of `model` and `commits`, grown to about `bytes` bytes by components whose
// summaries are `summary_chars` characters in each language.
inline nlohmann::json padded_presentation(nlohmann::json model, nlohmann::json commits,
                                          std::size_t bytes, std::size_t summary_chars) {
    using json = nlohmann::json;
    json file{{"kind", "brindlecote-presentation"},
              {"version", 1},
              {"model", std::move(model)},
              {"edits",
               {{"actors", json::object()},
                {"steps", json::object()},
                {"titles", json::object()},
                {"hidden", json::array()}}},
              {"commits", std::move(commits)}};
    std::size_t size = file.dump().size();
    for (int i = 0; size < bytes; ++i) {
        json c{
            {"id", "c" + std::to_string(i)},
            {"name", "Componente " + std::to_string(i)},
            {"summary",
             {{"pt", std::string(summary_chars, 'p')}, {"en", std::string(summary_chars, 'e')}}}};
        size += c.dump().size() + 1;
        file["model"]["components"].push_back(std::move(c));
    }
    return file;
}

} // namespace brindlecote::bench
