// The page lists the assistant's requests every second. Answered requests are removed once the
// server read them, but a folder can still hold many: those of servers that went away, waiting
// for the sweep, or a pile from before the removal. This measures the listing over such a folder
// against references in the same run: the same listing over the 5 pending requests alone, and
// a listing that reads every file (as a listing without memory must).
//
//   cmake --preset default -DBRINDLECOTE_BENCH=ON
//   cmake --build --preset default --target bench_mcp_requests
//   build/bench/mcp/bench_mcp_requests [answered-count] [large-count]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "mcp/app.hpp"

using namespace brindlecote::mcp;

namespace {

using clock_type = std::chrono::steady_clock;

void write_text(const fs::path &p, const json &v) {
    std::ofstream(p) << v.dump();
}

// A folder of `answered` requests answered an hour ago, each with `argument_bytes` of
// arguments, and 5 pending ones without arguments.
fs::path prepare(const fs::path &base, int answered, std::size_t argument_bytes,
                 std::uint64_t now) {
    const fs::path exchange = base / "mcp";
    fs::create_directories(exchange / "pedidos");
    write_text(exchange / "ligado.json", {{"ate", "2999-01-01T00:00:00Z"}});
    const json args = argument_bytes == 0
                          ? json::object()
                          : json{{"titulos", {{"a", std::string(argument_bytes, 'x')}}}};
    char id[33];
    auto request = [&](int n, const char *status, std::uint64_t created) {
        std::snprintf(id, sizeof id, "%032x", n);
        const bool pending = std::string_view(status) == "pendente";
        json p{{"acao", "editar_apresentacao"},
               {"args", pending ? json::object() : args},
               {"criadoEm", created},
               {"expiraEm", created + 55'000},
               {"id", id},
               {"situacao", status}};
        if (!pending) {
            p["sessao"] = 1;
            p["resultado"] = nullptr;
            p["mensagem"] = "Ligue \"Deixar a IA usar o app\".";
        }
        const fs::path file = exchange / "pedidos" / (std::string(id) + ".json");
        write_text(file, p);
        if (created < now) // an old file says so in its time too
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    for (int i = 0; i < answered; ++i)
        request(1'000'000 + i, i % 3 == 0 ? "erro" : "feito", now - 3'600'000);
    for (int i = 0; i < 5; ++i)
        request(i, "pendente", now);
    return exchange;
}

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

void expect_five(const json &list) {
    if (list.size() != 5) {
        std::fprintf(stderr, "expected 5 pending requests, got %zu\n", list.size());
        std::exit(1);
    }
}

double median_ms(const fs::path &exchange, RequestMemory *memory, std::uint64_t since,
                 int runs = 31) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock_type::now();
        const auto list = list_requests(exchange, since, memory);
        times.push_back(ms_since(t0));
        expect_five(list);
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

// The first listing after the app starts, then the sweep the app runs on its pool after it.
std::pair<double, double> first_listing_and_sweep(const fs::path &exchange, RequestMemory &memory,
                                                  std::uint64_t since) {
    auto t0 = clock_type::now();
    const auto list = list_requests(exchange, since, &memory);
    const double first = ms_since(t0);
    expect_five(list);
    t0 = clock_type::now();
    if (memory.take_sweep())
        sweep_requests(exchange, memory);
    return {first, ms_since(t0)};
}

} // namespace

int main(int argc, char **argv) {
    const int answered = argc > 1 ? std::atoi(argv[1]) : 10'000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 1'000;
    std::string name_template = (fs::temp_directory_path() / "brindlecote-bench-XXXXXX").string();
    const fs::path base = ::mkdtemp(name_template.data());
    const std::uint64_t now = brindlecote::wall_clock_ms();
    const std::uint64_t since = now - 10'000;

    // Small answered requests.
    const fs::path full = prepare(base / "full", answered, 0, now);
    const fs::path pending_only = prepare(base / "empty", 0, 0, now);
    RequestMemory memory, empty_memory;
    const auto [first, sweep] = first_listing_and_sweep(full, memory, since);
    (void)list_requests(pending_only, since, &empty_memory);
    const double ours = median_ms(full, &memory, since);
    const double alone = median_ms(pending_only, &empty_memory, since);
    const double reading_all = median_ms(full, nullptr, since);

    std::printf("mcp_requests, %d answered + 5 pending requests, median of 31 listings\n",
                answered);
    std::printf("  with %d answered       %8.3f ms\n", answered, ours);
    std::printf("  5 pending only           %8.3f ms   ratio %.2f\n", alone, ours / alone);
    std::printf("  reading every file       %8.3f ms   ratio %.3f\n", reading_all,
                ours / reading_all);
    std::printf("  first listing after start %7.3f ms   ratio to 5 pending only %.1f, to reading "
                "every file %.3f (then the sweep on the pool: %.1f ms)\n",
                first, first / alone, first / reading_all, sweep);

    // Answered requests that each kept 200 KB of arguments, as refused calls leave them.
    const fs::path heavy = prepare(base / "heavy", large, 200 * 1024, now);
    RequestMemory heavy_memory;
    const auto [heavy_first, heavy_sweep] = first_listing_and_sweep(heavy, heavy_memory, since);
    const double heavy_all = median_ms(heavy, nullptr, since, 3);
    const double heavy_after = median_ms(heavy, &heavy_memory, since);
    std::printf("mcp_requests, %d answered requests of 200 KB arguments + 5 pending\n", large);
    std::printf("  first listing after start %7.3f ms   ratio to reading every file %.4f, to 5 "
                "pending only %.1f\n",
                heavy_first, heavy_first / heavy_all, heavy_first / alone);
    std::printf("  later listings            %7.3f ms   ratio to 5 pending only %.2f\n",
                heavy_after, heavy_after / alone);
    std::printf("  reading every file        %7.1f ms (median of 3); the sweep on the pool "
                "%.1f ms\n",
                heavy_all, heavy_sweep);
    fs::remove_all(base);
    return 0;
}
