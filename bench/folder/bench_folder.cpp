// Runs one folder or git command through the dispatcher and writes its answer to standard
// output, so that bench/folder/folder.sh can time it next to the tools it is compared with.
//   bench_folder tree <folder>
//   bench_folder read <folder> <file with one path a line>
//   bench_folder log <folder> <first page> <last page>
//   bench_folder churn <folder> <limit>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "folder/folders.hpp"
#include "lib/despachar_comando.hpp"

using namespace brindlecote;

namespace {

int responder(App &app, const std::string &comando, json carga) {
    int codigo = 1;
    atender_pedido(Chamada{Pedido{comando, std::move(carga), {}},
                           Resposta([&](bool ok, std::string corpo) {
                               std::fwrite(corpo.data(), 1, corpo.size(), stdout);
                               codigo = ok ? 0 : 1;
                           }),
                           &app});
    return codigo;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::cerr << "usage: bench_folder tree|read|log|churn <folder> ...\n";
        return 2;
    }
    const std::string modo = argv[1];
    Folders folders;
    App app;
    app.folders = &folders;
    auto info = open_folder(std::filesystem::canonical(argv[2]), folders);
    if (!info)
        return 1;
    const auto id = info->id;
    if (modo == "tree")
        return responder(app, "folder_tree", {{"id", id}});
    if (modo == "read" && argc == 4) {
        std::ifstream lista(argv[3]);
        std::vector<std::string> caminhos;
        for (std::string linha; std::getline(lista, linha);)
            caminhos.push_back(linha);
        return responder(app, "folder_read", {{"id", id}, {"paths", caminhos}});
    }
    if (modo == "log" && argc == 5) {
        int codigo = 0;
        for (int p = std::stoi(argv[3]); p <= std::stoi(argv[4]); ++p)
            codigo |= responder(app, "git_log", {{"id", id}, {"page", p}});
        return codigo;
    }
    if (modo == "churn" && argc == 4)
        return responder(app, "git_churn", {{"id", id}, {"limit", std::stoi(argv[3])}});
    std::cerr << "bad arguments\n";
    return 2;
}
