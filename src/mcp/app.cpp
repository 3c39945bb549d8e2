#include "mcp/app.hpp"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <unistd.h>

#include "util/utf8.hpp"

namespace brindlecote::mcp {

namespace {

// The running executable's path, with bytes that are not UTF-8 replaced by U+FFFD.
std::string executavel() {
    std::string caminho(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", caminho.data(), caminho.size());
    if (n <= 0)
        return "";
    caminho.resize(static_cast<std::size_t>(n));
    if (utf8_valid(caminho))
        return caminho;
    // The JSON writer's replacing mode does the U+FFFD substitution.
    return json::parse(json(caminho).dump(-1, ' ', false, json::error_handler_t::replace))
        .get<std::string>();
}

std::string_view nome_de(const fs::path &p) {
    std::string_view s = p.native();
    const auto barra = s.rfind('/');
    return barra == std::string_view::npos ? s : s.substr(barra + 1);
}

bool extensao_json(std::string_view nome) {
    // The part after the last dot; a name that only begins with a dot has none.
    const auto ponto = nome.rfind('.');
    return ponto != std::string_view::npos && ponto != 0 && nome.substr(ponto) == ".json";
}

std::optional<std::string> texto_de(const json &obj, std::string_view chave) {
    if (!obj.is_object())
        return std::nullopt;
    const auto it = obj.find(chave);
    if (it == obj.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

json membro_ou_nulo(const json &obj, std::string_view chave) {
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(chave);
    return it == obj.end() ? json(nullptr) : *it;
}

} // namespace

json status(const std::optional<fs::path> &troca, const fs::path &pasta_dados) {
    json s = json::object();
    s["ligado"] = troca && integracao_ligada(*troca);
    s["comando"] = executavel();
    // app_data_dir() is $XDG_DATA_HOME/<id> (or ~/.local/share/<id>): handing the server the
    // parent as XDG_DATA_HOME makes it find this exact folder whatever else it inherits.
    s["ambiente"] = json::object();
    if (!pasta_dados.empty())
        s["ambiente"]["XDG_DATA_HOME"] = pasta_dados.parent_path().string();
    json registro = json::array();
    if (troca) {
        const std::string texto = ler_registro(*troca);
        std::string_view resto = texto;
        if (!resto.empty() && resto.back() == '\n')
            resto.remove_suffix(1);
        // Newest first, at most 20 lines looked at; unparsable ones still count.
        for (int vistos = 0; vistos < 20 && !texto.empty(); ++vistos) {
            const auto p = resto.rfind('\n');
            auto linha = p == std::string_view::npos ? resto : resto.substr(p + 1);
            if (!linha.empty() && linha.back() == '\r')
                linha.remove_suffix(1);
            if (auto v = ler_json_texto(linha))
                registro.push_back(std::move(*v));
            if (p == std::string_view::npos)
                break;
            resto = resto.substr(0, p);
        }
    }
    s["registro"] = std::move(registro);
    return s;
}

Result<void> ligar(const std::optional<fs::path> &troca, bool on,
                      const std::optional<std::string> &ate) {
    if (!troca)
        return fail("no data dir");
    if (!on) {
        std::error_code ec;
        fs::remove(*troca / "ligado.json", ec);
        fs::remove_all(*troca / "projetos", ec);
        return {};
    }
    if (!ate || !data_iso_para_ms(*ate))
        return fail("invalid");
    if (auto r = criar_pastas(*troca / "projetos"); !r)
        return r;
    return gravar_arquivo(*troca / "ligado.json", compacto(json{{"ate", *ate}}));
}

Result<bool> publicar(const std::optional<fs::path> &troca, std::string_view nome,
                         const json &snapshot) {
    if (!troca)
        return fail("no data dir");
    if (!integracao_ligada(*troca))
        return false;
    const std::string texto = compacto(snapshot);
    if (texto.size() > 2'000'000)
        return fail("too-big");
    if (auto r = criar_pastas(*troca / "projetos"); !r)
        return std::unexpected(r.error());
    if (auto r = gravar_arquivo(*troca / "projetos" / (arquivo_projeto(nome) + ".json"), texto);
        !r)
        return std::unexpected(r.error());
    return true;
}

json listar_pedidos(const std::optional<fs::path> &troca, std::uint64_t desde,
                    MemoriaPedidos *memoria) {
    json validos = json::array();
    if (!troca)
        return validos;
    const fs::path pasta = *troca / "pedidos";
    // readdir directly: the names are looked up without building a path for each of them.
    DIR *dir = ::opendir(pasta.c_str());
    if (dir == nullptr)
        return validos;

    std::unique_lock<std::mutex> trava;
    std::uint64_t passagem = 0;
    std::size_t acertos = 0;
    if (memoria != nullptr) {
        trava = std::unique_lock(memoria->trava);
        passagem = ++memoria->passagem;
    }
    auto lembrar = [&](std::string_view nome) {
        if (memoria != nullptr) {
            memoria->encerrados[std::string(nome)].passagem = passagem;
            ++acertos;
        }
    };

    while (const dirent *e = ::readdir(dir)) {
        const std::string_view nome = e->d_name;
        if (!extensao_json(nome))
            continue;
        if (memoria != nullptr) {
            const auto visto = memoria->encerrados.find(nome);
            if (visto != memoria->encerrados.end()) {
                visto->second.passagem = passagem;
                ++acertos;
                continue;
            }
        }
        const fs::path caminho = pasta / nome;
        auto pedido = ler_json_arquivo(caminho);
        if (!pedido || !pedido->is_object())
            continue;
        const auto situacao = texto_de(*pedido, "situacao");
        if (!situacao)
            continue;
        if (*situacao != "pendente") {
            lembrar(nome);
            continue;
        }
        if (pedido_valido(*pedido, desde, agora_ms())) {
            validos.push_back(std::move(*pedido));
            continue;
        }
        if (const auto id = texto_de(*pedido, "id")) {
            // Outside its window: the claim turns it into "erro" so the server answers at once.
            const auto r = atualizar_pedido(*troca, *id, desde, "fazendo", std::nullopt,
                                            std::nullopt);
            if (r && !*r) {
                const auto depois = ler_json_arquivo(caminho);
                if (depois && texto_de(*depois, "situacao").value_or("pendente") != "pendente")
                    lembrar(nome);
            }
        }
    }
    ::closedir(dir);
    // Forget files that are gone (rare: only someone clearing the folder removes them).
    if (memoria != nullptr && acertos < memoria->encerrados.size()) {
        std::erase_if(memoria->encerrados,
                      [&](const auto &par) { return par.second.passagem != passagem; });
    }

    auto criado = [](const json &p) {
        const auto it = p.find("criadoEm");
        return it == p.end() ? 0 : inteiro_nao_negativo(*it).value_or(0);
    };
    std::stable_sort(validos.begin(), validos.end(),
                     [&](const json &a, const json &b) { return criado(a) < criado(b); });
    return validos;
}

Result<bool> atualizar_pedido(const fs::path &troca, std::string_view id, std::uint64_t desde,
                                 std::string_view situacao, const std::optional<json> &resultado,
                                 const std::optional<std::string> &mensagem) {
    if (situacao != "fazendo" && situacao != "feito" && situacao != "erro")
        return fail("invalid request status");
    auto caminho = caminho_pedido(troca, id);
    if (!caminho)
        return std::unexpected(caminho.error());
    auto trava = TravaPedido::travar(*caminho);
    if (!trava)
        return std::unexpected(trava.error());

    auto pedido = ler_json_arquivo(*caminho);
    if (!pedido || !pedido->is_object())
        return false;
    if (texto_de(*pedido, "id") != std::optional<std::string>(std::string(id)))
        return false;
    const auto atual = texto_de(*pedido, "situacao");
    if (situacao == "fazendo") {
        if (atual != "pendente")
            return false;
        if (!integracao_ligada(troca) || !pedido_valido(*pedido, desde, agora_ms())) {
            (*pedido)["situacao"] = "erro";
            (*pedido)["mensagem"] = mensagem_pedido_vencido;
            if (auto r = gravar_arquivo(*caminho, compacto(*pedido)); !r)
                return std::unexpected(r.error());
            return false;
        }
        (*pedido)["sessao"] = desde;
    } else {
        const auto sessao = pedido->find("sessao");
        if (atual != "fazendo" || sessao == pedido->end() ||
            inteiro_nao_negativo(*sessao) != std::optional<std::uint64_t>(desde))
            return false;
    }
    (*pedido)["situacao"] = situacao;
    (*pedido)["resultado"] = resultado.value_or(json(nullptr));
    (*pedido)["mensagem"] = mensagem ? json(*mensagem) : json(nullptr);
    if (auto r = gravar_arquivo(*caminho, compacto(*pedido)); !r)
        return std::unexpected(r.error());
    if (situacao != "fazendo") {
        registrar(troca, json{{"em", agora_ms() / 1000},
                              {"ferramenta", membro_ou_nulo(*pedido, "acao")},
                              {"situacao", situacao},
                              {"mensagem", (*pedido)["mensagem"]},
                              {"projeto", membro_ou_nulo(membro_ou_nulo(*pedido, "args"),
                                                         "projeto")}});
    }
    return true;
}

json propostas_abertas(const std::optional<fs::path> &troca) {
    json abertas = json::array();
    if (!troca)
        return abertas;
    std::error_code ec;
    fs::directory_iterator it(*troca / "propostas", ec);
    if (ec)
        return abertas;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // Dot files are the atomic writer's temporary copies: the proposal itself is listed
        // under its own name, never twice.
        if (nome_de(it->path()).starts_with('.'))
            continue;
        auto proposta = ler_json_arquivo(it->path());
        if (!proposta)
            continue;
        const auto situacao = texto_de(*proposta, "situacao");
        if (situacao == "pendente" || situacao == "valido")
            abertas.push_back(std::move(*proposta));
    }
    return abertas;
}

Result<void> atualizar_proposta(const std::optional<fs::path> &troca, std::string_view projeto,
                                   std::string_view id, std::string_view situacao,
                                   const std::optional<json> &problemas,
                                   const std::optional<std::string> &mensagem) {
    if (situacao != "valido" && situacao != "problemas" && situacao != "aplicado" &&
        situacao != "descartado")
        return fail("invalid");
    if (!troca)
        return fail("no data dir");
    auto proposta = ler_proposta(*troca, projeto);
    if (!proposta)
        return fail("gone");
    if (texto_de(*proposta, "id") != std::optional<std::string>(std::string(id)))
        return {}; // replaced by a newer proposal: the late verdict lands nowhere
    (*proposta)["situacao"] = situacao;
    (*proposta)["problemas"] = problemas.value_or(json(nullptr));
    (*proposta)["mensagem"] = mensagem ? json(*mensagem) : json(nullptr);
    return gravar_arquivo(caminho_proposta(*troca, projeto), compacto(*proposta));
}

} // namespace brindlecote::mcp
