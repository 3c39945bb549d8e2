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

// The exchange directory of an app whose data folder is `dados`.
inline fs::path troca(const TempDir &dados) { return dados.path / "mcp"; }

inline void escrever(const fs::path &p, const std::string &texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

inline std::string ler(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline json ler_json(const fs::path &p) { return json::parse(ler(p)); }

// Turns the integration on for a day (or off, with a past date).
inline void ligar(const fs::path &troca, bool on = true) {
    escrever(troca / "ligado.json",
             on ? R"({"ate":"2999-01-01T00:00:00.000Z"})" : R"({"ate":"2000-01-01T00:00:00Z"})");
}

inline fs::path fixtura(const std::string &nome) {
    return fs::path(BRINDLECOTE_FIXTURES) / "mcp" / nome;
}

} // namespace brindlecote::test
