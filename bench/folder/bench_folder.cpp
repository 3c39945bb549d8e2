// Runs one folder or git command through the dispatcher and writes its answer to standard
// output, so that bench/folder/folder.sh can time it next to the tools it is compared with.
// Every form takes a leading "-n <times>" to repeat its work in one process, so that the
// driver's own start weighs little.
//   bench_folder tree <folder>
//   bench_folder listing-ms <folder>   (the median time of folder_tree's listings in this
//                                       process, in ms, instead of the answer)
//   bench_folder read <folder> <file with one path a line>
//   bench_folder log <folder> <first page> <last page>
//   bench_folder churn <folder> <limit>
//   bench_folder commit <folder> <sha>
//   bench_folder git <folder> <git arguments> [:: <git arguments>]...
// The last runs bare git commands as our git runner starts them (same command line and
// environment, same process start, the runs sharing one time limit as a command's runs do) and
// writes their output unparsed: the reference that shows what the log, churn and commit
// commands add to the git work itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <boost/asio/io_context.hpp>

#include "app/dispatcher.hpp"
#include "folder/folders.hpp"
#include "git/runner.hpp"

using namespace brindlecote;

namespace {

// Serves `call` and waits for its answer: a task command runs on the driver's runtime, its
// blocking part inline.
void serve_and_wait(App &app, Call call) {
    serve_request(std::move(call));
    app.runtime->restart();
    app.runtime->run();
}

int answer(App &app, const std::string &command, json payload) {
    int exit_code = 1;
    serve_and_wait(app, Call{Request{command, std::move(payload), {}},
                             Reply([&](bool ok, std::string body) {
                                 std::fwrite(body.data(), 1, body.size(), stdout);
                                 exit_code = ok ? 0 : 1;
                             }),
                             &app});
    return exit_code;
}

// One run of the mode named by argv[0], its arguments after it (the folder left out); 2 for
// bad arguments.
int run_mode(App &app, std::uint64_t id, int argc, char **argv) {
    const std::string mode = argv[0];
    if (mode == "tree" && argc == 1)
        return answer(app, "folder_tree", {{"id", id}});
    if (mode == "read" && argc == 2) {
        std::ifstream list_file(argv[1]);
        std::vector<std::string> paths;
        for (std::string line; std::getline(list_file, line);)
            paths.push_back(line);
        return answer(app, "folder_read", {{"id", id}, {"paths", paths}});
    }
    if (mode == "log" && argc == 3) {
        int exit_code = 0;
        for (int p = std::stoi(argv[1]); p <= std::stoi(argv[2]); ++p)
            exit_code |= answer(app, "git_log", {{"id", id}, {"page", p}});
        return exit_code;
    }
    if (mode == "churn" && argc == 2)
        return answer(app, "git_churn", {{"id", id}, {"limit", std::stoi(argv[1])}});
    if (mode == "commit" && argc == 2)
        return answer(app, "git_commit", {{"id", id}, {"sha", argv[1]}});
    if (mode == "git" && argc >= 2) {
        std::vector<std::vector<std::string>> runs(1);
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) == "::")
                runs.emplace_back();
            else
                runs.back().emplace_back(argv[i]);
        }
        int exit_code = 0;
        const auto deadline = std::chrono::steady_clock::now() + app.git_time_limit;
        for (const auto &args : runs) {
            auto line = git_command_line(*folder_by_id(*app.folders, id), args);
            line.options.deadline = deadline;
            const auto r = run_process(line.argv, line.options);
            if (!r || r->status != 0) {
                exit_code = 1;
                continue;
            }
            std::fwrite(r->out.data(), 1, r->out.size(), stdout);
        }
        return exit_code;
    }
    std::cerr << "bad arguments\n";
    return 2;
}

} // namespace

// Lists `id`'s folder through folder_tree `times` times in this process, as the running
// application does, and prints the median time of a listing in milliseconds.
int listing_ms(App &app, std::uint64_t id, int times) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        serve_and_wait(
            app, Call{Request{"folder_tree", json{{"id", id}}, {}},
                      Reply([&ok](bool answered, const std::string &) { ok = answered; }), &app});
        if (!ok)
            return 1;
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    std::printf("%.3f\n", ms[ms.size() / 2]);
    return 0;
}

int main(int argc, char **argv) {
    int times = 1;
    if (argc > 2 && std::string_view(argv[1]) == "-n") {
        times = std::max(1, std::atoi(argv[2]));
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::cerr << "usage: bench_folder [-n times] tree|listing-ms|read|log|churn|commit|git "
                     "<folder> ...\n";
        return 2;
    }
    Folders folders;
    boost::asio::io_context runtime;
    App app;
    app.folders = &folders;
    app.runtime = &runtime;
    auto info = open_folder(std::filesystem::canonical(argv[2]), folders);
    if (!info)
        return 1;
    if (std::string_view(argv[1]) == "listing-ms" && argc == 3)
        return listing_ms(app, info->id, times);
    // argv from the mode on, without the folder.
    std::vector<char *> rest = {argv[1]};
    rest.insert(rest.end(), argv + 3, argv + argc);
    int exit_code = 0;
    for (int i = 0; i < times && exit_code != 2; ++i)
        exit_code |= run_mode(app, info->id, static_cast<int>(rest.size()), rest.data());
    return exit_code;
}
