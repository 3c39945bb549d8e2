// Fuzz target over the company API's request handling and the presentation-file check.
// Input: a first line "METHOD PATH" (a leading "-" sends no token), then the body. The body is
// also checked as a presentation file on its own: whatever is accepted must rebuild into a
// file that is accepted again and rebuilds to itself.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "company/server/api.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "presentation/presentation.hpp"
#include "util/json_read.hpp"

using namespace brindlecote;
using namespace brindlecote::company;

namespace {

struct FuzzEnvironment {
    std::filesystem::path folder;
    EstadoServidor state;
    Empresa company{"e", "Firma"};
    std::string token;

    FuzzEnvironment() {
        folder = std::filesystem::temp_directory_path() /
                 ("brindlecote-fuzz-" + std::to_string(::getpid()));
        state.conexao = std::move(abrir_banco(folder).value());
        // Durability is not under test here; syncing every publication would slow the runs.
        (void)execute(state.conexao, "PRAGMA synchronous=OFF");
        state.inicio_janela = std::chrono::steady_clock::now();
        auto t = Transaction::begin(state.conexao);
        token = criar_membro_e_sessao(state.conexao, "Admin", {Papel::admin}, 1).value().token;
        (void)t->commit();
    }
    ~FuzzEnvironment() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

FuzzEnvironment &fuzz_environment() {
    static FuzzEnvironment a;
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const auto line_end = input.find('\n');
    std::string_view line = input.substr(0, line_end);
    const std::string_view body =
        line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
    const bool with_token = !(line.size() > 0 && line.front() == '-');
    if (!with_token)
        line.remove_prefix(1);
    const auto space = line.find(' ');
    FuzzEnvironment &a = fuzz_environment();
    RequisicaoApi req{std::string(line.substr(0, space)),
                      space == std::string_view::npos ? std::string("/")
                                                      : std::string(line.substr(space + 1)),
                      with_token ? std::optional(a.token) : std::nullopt, std::string(body)};
    auto out = despachar_requisicao(a.state, a.company, req);
    if (out && out->status != 204)
        (void)out->value.dump();
    // Keep the join window open for the next inputs.
    a.state.falhas_entrada = 0;

    auto value = parse_json(body);
    if (!value)
        return 0;
    if (auto rebuilt = verificar_arquivo(*value)) {
        auto again = verificar_arquivo(*rebuilt);
        if (!again || *again != *rebuilt)
            std::abort();
        (void)rebuilt->dump();
    }
    return 0;
}
