// Helpers for the MCP tests: a throw-away data folder and small file shortcuts.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"

namespace brindlecote::test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The exchange directory of an app whose data folder is `data_dir`.
inline fs::path exchange(const TempDir &data_dir) {
    return data_dir.path / "mcp";
}

inline void write_text(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_text(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline json read_json(const fs::path &p) {
    return json::parse(read_text(p));
}

// Turns the integration on for a day (or off, with a past date).
inline void set_switch(const fs::path &exchange, bool on = true) {
    write_text(exchange / "ligado.json",
               on ? R"({"ate":"2999-01-01T00:00:00.000Z"})" : R"({"ate":"2000-01-01T00:00:00Z"})");
}

inline fs::path fixture(const std::string &name) {
    return fs::path(BRINDLECOTE_FIXTURES) / "mcp" / name;
}

} // namespace brindlecote::test
