// The page lists the assistant's requests every second, and finished requests stay in the
// folder for good. This measures one listing over 10,000 finished requests and 5 pending ones
// against two references in the same run: the same listing over the 5 pending ones alone, and
// a listing that reads every file (as a listing without memory must).
//
//   cmake --preset default -DBRINDLECOTE_BENCH=ON
//   cmake --build --preset default --target bench_mcp_requests
//   build/bench/mcp/bench_mcp_requests [finished-count]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "mcp/app.hpp"

using namespace brindlecote::mcp;

namespace {

void write_text(const fs::path &p, const json &v) {
    std::ofstream(p) << v.dump();
}

fs::path prepare(const fs::path &base, int finished, std::uint64_t now) {
    const fs::path exchange = base / "mcp";
    fs::create_directories(exchange / "pedidos");
    write_text(exchange / "ligado.json", {{"ate", "2999-01-01T00:00:00Z"}});
    char id[33];
    auto request = [&](int n, const char *status, std::uint64_t created) {
        std::snprintf(id, sizeof id, "%032x", n);
        json p{{"acao", "estado_app"},
               {"args", json::object()},
               {"criadoEm", created},
               {"expiraEm", created + 55'000},
               {"id", id},
               {"situacao", status}};
        if (std::string_view(status) != "pendente") {
            p["sessao"] = 1;
            p["resultado"] = {{"projeto", "octo/loja"}, {"aba", "present"}, {"idioma", "pt"}};
            p["mensagem"] = nullptr;
        }
        write_text(exchange / "pedidos" / (std::string(id) + ".json"), p);
    };
    for (int i = 0; i < finished; ++i)
        request(1'000'000 + i, i % 3 == 0 ? "erro" : "feito", now - 3'600'000);
    for (int i = 0; i < 5; ++i)
        request(i, "pendente", now);
    return exchange;
}

double median_ms(const fs::path &exchange, RequestMemory *memory, std::uint64_t since) {
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto list = list_requests(exchange, since, memory);
        const auto t1 = std::chrono::steady_clock::now();
        if (list.size() != 5) {
            std::fprintf(stderr, "expected 5 pending requests, got %zu\n", list.size());
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + 15, times.end());
    return times[15];
}

} // namespace

int main(int argc, char **argv) {
    const int finished = argc > 1 ? std::atoi(argv[1]) : 10'000;
    std::string name_template = (fs::temp_directory_path() / "brindlecote-bench-XXXXXX").string();
    const fs::path base = ::mkdtemp(name_template.data());
    const std::uint64_t now = brindlecote::wall_clock_ms();
    const fs::path full = prepare(base / "full", finished, now);
    const fs::path empty_dir = prepare(base / "empty", 0, now);
    const std::uint64_t since = now - 10'000;

    RequestMemory memory, empty_memory;
    const auto t0 = std::chrono::steady_clock::now();
    (void)list_requests(full, since, &memory); // the first listing after the app starts
    const double first_listing =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    (void)list_requests(empty_dir, since, &empty_memory);

    const double ours = median_ms(full, &memory, since);
    const double pending_only = median_ms(empty_dir, &empty_memory, since);
    const double reading_all = median_ms(full, nullptr, since);
    fs::remove_all(base);

    std::printf("mcp_requests, %d finished + 5 pending requests, median of 31 listings\n",
                finished);
    std::printf("  with %d finished      %8.3f ms (first listing after start %.1f ms)\n", finished,
                ours, first_listing);
    std::printf("  5 pending only        %8.3f ms   ratio %.2f\n", pending_only,
                ours / pending_only);
    std::printf("  reading every file    %8.3f ms   ratio %.3f\n", reading_all, ours / reading_all);
    return 0;
}
