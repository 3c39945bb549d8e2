// The page lists the assistant's requests every second, and finished requests stay in the
// folder for good. This measures one listing over 10,000 finished requests and 5 pending ones
// against two references in the same run: the same listing over the 5 pending ones alone, and
// a listing that reads every file (as a listing without memory must).
//
//   build/bench/mcp/bench_mcp_pedidos [finished-count]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "mcp/app.hpp"

using namespace brindlecote::mcp;

namespace {

// The temporary stream closes at the end of the statement, so the file is complete on disk before
// the caller goes on.
void escrever(const fs::path &p, const json &v) { std::ofstream(p) << v.dump(); }

// Fills `base`/mcp with `encerrados` finished requests and five pending ones, and returns that
// folder, the one `listar_pedidos` takes, not its pedidos subfolder.
fs::path preparar(const fs::path &base, int encerrados, std::uint64_t agora) {
    const fs::path troca = base / "mcp";
    fs::create_directories(troca / "pedidos");
    escrever(troca / "ligado.json", {{"ate", "2999-01-01T00:00:00Z"}});
    // Room for 32 hex digits and the terminating null; 1'000'000 becomes f4240 padded with zeros
    // on the left. The lambda rewrites this one buffer on each call.
    char id[33];
    auto pedido = [&](int n, const char *situacao, std::uint64_t criado) {
        std::snprintf(id, sizeof id, "%032x", n);
        json p{{"acao", "estado_app"}, {"args", json::object()}, {"criadoEm", criado},
               {"expiraEm", criado + 55'000}, {"id", id}, {"situacao", situacao}};
        if (std::string_view(situacao) != "pendente") {
            p["sessao"] = 1;
            p["resultado"] = {{"projeto", "octo/loja"}, {"aba", "present"}, {"idioma", "pt"}};
            p["mensagem"] = nullptr;
        }
        escrever(troca / "pedidos" / (std::string(id) + ".json"), p);
    };
    // Numbering from 1'000'000 keeps these ids apart from the pending 0 to 4. They are an hour
    // old, far behind the ten-second cutoff used in main.
    for (int i = 0; i < encerrados; ++i)
        pedido(1'000'000 + i, i % 3 == 0 ? "erro" : "feito", agora - 3'600'000);
    for (int i = 0; i < 5; ++i)
        pedido(i, "pendente", agora);
    return troca;
}

// Times 31 listings of `troca`; a null `memoria` gives the reference that keeps nothing between
// calls. The count is checked outside the timed span, and a wrong one ends the program, since its
// time would mean nothing.
double mediana_ms(const fs::path &troca, MemoriaPedidos *memoria, std::uint64_t desde) {
    std::vector<double> tempos;
    for (int i = 0; i < 31; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto lista = listar_pedidos(troca, desde, memoria);
        const auto t1 = std::chrono::steady_clock::now();
        if (lista.size() != 5) {
            std::fprintf(stderr, "expected 5 pending requests, got %zu\n", lista.size());
            std::exit(1);
        }
        tempos.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // Of 31 times, index 15 has 15 on either side, so a partial sort is enough for the exact
    // median.
    std::nth_element(tempos.begin(), tempos.begin() + 15, tempos.end());
    return tempos[15];
}

} // namespace

int main(int argc, char **argv) {
    const int encerrados = argc > 1 ? std::atoi(argv[1]) : 10'000;
    std::string modelo = (fs::temp_directory_path() / "brindlecote-bench-XXXXXX").string();
    const fs::path base = ::mkdtemp(modelo.data());
    // One clock reading serves both folders and the cutoff, so the pending requests stay 10 s
    // inside it however long the writing takes.
    const std::uint64_t agora = agora_ms();
    const fs::path cheia = preparar(base / "cheia", encerrados, agora);
    const fs::path vazia = preparar(base / "vazia", 0, agora);
    const std::uint64_t desde = agora - 10'000;

    // One memory per folder, each filled by an untimed or separately timed listing before its
    // median is taken.
    MemoriaPedidos memoria, memoria_vazia;
    const auto t0 = std::chrono::steady_clock::now();
    (void)listar_pedidos(cheia, desde, &memoria); // the first listing after the app starts
    const double primeira = std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - t0).count();
    (void)listar_pedidos(vazia, desde, &memoria_vazia);

    const double nossa = mediana_ms(cheia, &memoria, desde);
    const double so_pendentes = mediana_ms(vazia, &memoria_vazia, desde);
    const double lendo_tudo = mediana_ms(cheia, nullptr, desde);
    fs::remove_all(base);

    std::printf("mcp_requests, %d finished + 5 pending requests, median of 31 listings\n",
                encerrados);
    std::printf("  with %d finished      %8.3f ms (first listing after start %.1f ms)\n",
                encerrados, nossa, primeira);
    // Near 1 means the finished requests add almost nothing; 3 ms against 2 ms prints 1.50.
    std::printf("  5 pending only        %8.3f ms   ratio %.2f\n", so_pendentes,
                nossa / so_pendentes);
    std::printf("  reading every file    %8.3f ms   ratio %.3f\n", lendo_tudo,
                nossa / lendo_tudo);
    return 0;
}
