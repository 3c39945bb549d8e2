#include "git/commit.hpp"

#include <algorithm>
#include <unordered_map>

#include "folder/sensivel.hpp"
#include "git/historico.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

struct Contagem {
    std::uint64_t mais = 0;
    std::uint64_t menos = 0;
};

// Splits a line-count line "added\tremoved\tpath" (the path keeping further tabs).
bool campos_numstat(std::string_view linha, std::string_view &mais, std::string_view &menos,
                    std::string_view &caminho) {
    const auto t1 = linha.find('\t');
    if (t1 == std::string_view::npos)
        return false;
    const auto t2 = linha.find('\t', t1 + 1);
    if (t2 == std::string_view::npos)
        return false;
    mais = linha.substr(0, t1);
    menos = linha.substr(t1 + 1, t2 - t1 - 1);
    caminho = linha.substr(t2 + 1);
    return true;
}

const char *status_de(std::string_view campo) {
    switch (campo.empty() ? '\0' : campo[0]) {
    case 'A':
        return "added";
    case 'C':
        return "copied";
    case 'D':
        return "removed";
    case 'M':
        return "modified";
    case 'R':
        return "renamed";
    default:
        return "changed";
    }
}

} // namespace

std::map<std::string, std::string, std::less<>> separar_patches(std::string_view saida) {
    std::map<std::string, std::string, std::less<>> mapa;
    constexpr std::string_view cabecalho = "\ndiff --git ";
    while (true) {
        const auto corte = saida.find(cabecalho);
        std::string_view peca = saida.substr(0, corte);
        while (peca.starts_with(cabecalho.substr(1)))
            peca.remove_prefix(cabecalho.size() - 1);
        // The path line: "+++ b/…", else "--- a/…".
        std::string_view linha_caminho;
        bool achou = false;
        for (const std::string_view marca : {"+++ b/", "--- a/"}) {
            for (const auto linha : dividir_linhas(peca)) {
                if (linha.starts_with(marca)) {
                    linha_caminho = linha;
                    achou = true;
                    break;
                }
            }
            if (achou)
                break;
        }
        const auto hunk = peca.find("\n@@");
        if (achou && hunk != std::string_view::npos) {
            const auto caminho = trim_spaces(linha_caminho.substr(6));
            mapa.insert_or_assign(std::string(caminho), std::string(peca.substr(hunk + 1)));
        }
        if (corte == std::string_view::npos)
            break;
        saida.remove_prefix(corte + cabecalho.size());
        // The next piece starts with the header's remainder, as the first one does after
        // its prefix is dropped.
    }
    return mapa;
}

bool cortar_patch(std::string &patch) {
    if (patch.size() <= maximo_bytes_patch)
        return false;
    const std::string_view inicio(patch.data(), maximo_bytes_patch);
    const auto quebra = inicio.rfind('\n');
    if (quebra == std::string_view::npos)
        patch.resize(utf8_prefix(patch, maximo_bytes_patch).size());
    else
        patch.resize(quebra);
    return true;
}

nlohmann::ordered_json montar_detalhe(nlohmann::ordered_json registro, std::string_view nomes,
                                      std::string_view contagens, std::string_view patches) {
    std::unordered_map<std::string, Contagem> por_caminho;
    for (const auto linha : dividir_linhas(contagens)) {
        std::string_view mais, menos, caminho;
        if (!campos_numstat(linha, mais, menos, caminho))
            continue;
        por_caminho.insert_or_assign(caminho_novo(caminho),
                                     Contagem{ler_contagem(mais), ler_contagem(menos)});
    }
    const auto mapa_patches = separar_patches(patches);

    std::uint64_t adicoes = 0, remocoes = 0;
    auto arquivos = nlohmann::ordered_json::array();
    const auto linhas = dividir_linhas(nomes);
    for (const auto linha : linhas) {
        std::vector<std::string_view> campos;
        std::size_t i = 0;
        while (true) {
            const auto tab = linha.find('\t', i);
            campos.push_back(linha.substr(i, tab == std::string_view::npos ? tab : tab - i));
            if (tab == std::string_view::npos)
                break;
            i = tab + 1;
        }
        const std::string caminho(campos.back());
        const auto it = por_caminho.find(caminho);
        const Contagem conta = it == por_caminho.end() ? Contagem{} : it->second;
        adicoes += conta.mais;
        remocoes += conta.menos;
        if (arquivos.size() >= maximo_arquivos_commit)
            continue;
        nlohmann::ordered_json arquivo;
        arquivo["path"] = caminho;
        const bool tem_anterior = campos.size() == 3;
        if (tem_anterior)
            arquivo["previousPath"] = std::string(campos[1]);
        else
            arquivo["previousPath"] = nullptr;
        arquivo["status"] = status_de(campos[0]);
        arquivo["additions"] = conta.mais;
        arquivo["deletions"] = conta.menos;
        // A credential file keeps its listing but never its content, under either name.
        const bool sensivel =
            is_sensitive_file(caminho) || (tem_anterior && is_sensitive_file(campos[1]));
        const auto patch = mapa_patches.find(caminho);
        if (patch == mapa_patches.end() || sensivel) {
            arquivo["patch"] = nullptr;
            arquivo["truncated"] = false;
        } else {
            std::string texto = patch->second;
            const bool cortado = cortar_patch(texto);
            arquivo["patch"] = std::move(texto);
            arquivo["truncated"] = cortado;
        }
        arquivos.push_back(std::move(arquivo));
    }
    nlohmann::ordered_json stats;
    stats["additions"] = adicoes;
    stats["deletions"] = remocoes;
    stats["total"] = adicoes + remocoes;
    registro["stats"] = std::move(stats);
    registro["files"] = std::move(arquivos);
    registro["filesTruncated"] = linhas.size() > maximo_arquivos_commit;
    return registro;
}

nlohmann::ordered_json montar_churn(std::string_view saida) {
    struct Entrada {
        std::uint64_t commits = 0, mais = 0, menos = 0;
    };
    std::unordered_map<std::string, Entrada> mapa;
    std::uint64_t commits = 0;
    auto sep = saida.find('\x1e');
    while (sep != std::string_view::npos) {
        saida.remove_prefix(sep + 1);
        sep = saida.find('\x1e');
        const std::string_view peca = saida.substr(0, sep);
        ++commits;
        for (const auto linha : dividir_linhas(peca)) {
            std::string_view mais, menos, caminho;
            if (!campos_numstat(linha, mais, menos, caminho))
                continue;
            auto &e = mapa[caminho_novo(caminho)];
            ++e.commits;
            e.mais += ler_contagem(mais);
            e.menos += ler_contagem(menos);
        }
    }
    std::vector<std::pair<std::string, Entrada>> lista(mapa.begin(), mapa.end());
    // Ties end on the path, so that equal entries keep one order from run to run.
    std::sort(lista.begin(), lista.end(), [](const auto &a, const auto &b) {
        if (a.second.commits != b.second.commits)
            return a.second.commits > b.second.commits;
        const auto la = a.second.mais + a.second.menos, lb = b.second.mais + b.second.menos;
        if (la != lb)
            return la > lb;
        return a.first < b.first;
    });
    auto arquivos = nlohmann::ordered_json::array();
    for (auto &[caminho, e] : lista) {
        nlohmann::ordered_json j;
        j["path"] = caminho;
        j["commits"] = e.commits;
        j["additions"] = e.mais;
        j["deletions"] = e.menos;
        arquivos.push_back(std::move(j));
    }
    nlohmann::ordered_json churn;
    churn["files"] = std::move(arquivos);
    churn["commits"] = commits;
    churn["filters"] = nlohmann::ordered_json::object();
    return churn;
}

} // namespace brindlecote
