// Runs one folder or git command through the dispatcher and writes its answer to standard
// output, so that bench/folder/folder.sh can time it next to the tools it is compared with.
// Every form takes a leading "-n <times>" to repeat its work in one process, so that the
// driver's own start weighs little.
//   bench_folder tree <folder>
//   bench_folder read <folder> <file with one path a line>
//   bench_folder log <folder> <first page> <last page>
//   bench_folder churn <folder> <limit>
//   bench_folder git <folder> <git arguments> [:: <git arguments>]...
// The last runs bare git commands as our git runner starts them (same command line and
// environment, same process start) and writes their output unparsed: the reference that shows
// what the log and churn commands add to the git work itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "folder/folders.hpp"
#include "git/executar_git.hpp"
#include "app/dispatcher.hpp"

using namespace brindlecote;

namespace {

int responder(App &app, const std::string &comando, json carga) {
    int codigo = 1;
    serve_request(Call{Request{comando, std::move(carga), {}},
                           Reply([&](bool ok, std::string corpo) {
                               std::fwrite(corpo.data(), 1, corpo.size(), stdout);
                               codigo = ok ? 0 : 1;
                           }),
                           &app});
    return codigo;
}

// One run of the mode named by argv[0], its arguments after it (the folder left out); 2 for
// bad arguments.
int rodar(App &app, std::uint64_t id, int argc, char **argv) {
    const std::string modo = argv[0];
    if (modo == "tree" && argc == 1)
        return responder(app, "folder_tree", {{"id", id}});
    if (modo == "read" && argc == 2) {
        std::ifstream lista(argv[1]);
        std::vector<std::string> caminhos;
        for (std::string linha; std::getline(lista, linha);)
            caminhos.push_back(linha);
        return responder(app, "folder_read", {{"id", id}, {"paths", caminhos}});
    }
    if (modo == "log" && argc == 3) {
        int codigo = 0;
        for (int p = std::stoi(argv[1]); p <= std::stoi(argv[2]); ++p)
            codigo |= responder(app, "git_log", {{"id", id}, {"page", p}});
        return codigo;
    }
    if (modo == "churn" && argc == 2)
        return responder(app, "git_churn", {{"id", id}, {"limit", std::stoi(argv[1])}});
    if (modo == "git" && argc >= 2) {
        std::vector<std::vector<std::string>> corridas(1);
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) == "::")
                corridas.emplace_back();
            else
                corridas.back().emplace_back(argv[i]);
        }
        int codigo = 0;
        for (const auto &args : corridas) {
            const auto linha = linha_git(*folder_by_id(*app.folders, id), args);
            const auto r = run_process(linha.argv, linha.opcoes);
            if (!r || r->status != 0) {
                codigo = 1;
                continue;
            }
            std::fwrite(r->saida.data(), 1, r->saida.size(), stdout);
        }
        return codigo;
    }
    std::cerr << "bad arguments\n";
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    int vezes = 1;
    if (argc > 2 && std::string_view(argv[1]) == "-n") {
        vezes = std::max(1, std::atoi(argv[2]));
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::cerr << "usage: bench_folder [-n times] tree|read|log|churn|git <folder> ...\n";
        return 2;
    }
    Folders folders;
    App app;
    app.folders = &folders;
    auto info = open_folder(std::filesystem::canonical(argv[2]), folders);
    if (!info)
        return 1;
    // argv from the mode on, without the folder.
    std::vector<char *> resto = {argv[1]};
    resto.insert(resto.end(), argv + 3, argv + argc);
    int codigo = 0;
    for (int i = 0; i < vezes && codigo != 2; ++i)
        codigo |= rodar(app, info->id, static_cast<int>(resto.size()), resto.data());
    return codigo;
}
