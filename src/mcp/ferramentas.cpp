// The sixteen tools: six that read the published snapshots, two that hand a script to the
// studio and wait for its verdict, eight that leave a request for the open app and wait for it.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include <thread>

#include <fmt/format.h>

#include "mcp/servidor.hpp"

namespace brindlecote::mcp {

namespace {

using relogio = std::chrono::steady_clock;

constexpr std::size_t limite_200kb = 204'800;

constexpr std::array<std::string_view, 8> ferramentas_app = {
    "estado_app", "listar_pastas_recentes", "abrir_projeto", "ler_projeto",
    "ir_para",    "editar_apresentacao",    "exportar",      "mudar_idioma"};

const json *membro(const json &obj, std::string_view chave) {
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(chave);
    return it == obj.end() ? nullptr : &*it;
}

json copia(const json &obj, std::string_view chave) {
    const json *m = membro(obj, chave);
    return m ? *m : json(nullptr);
}

const std::string *texto(const json &obj, std::string_view chave) {
    const json *m = membro(obj, chave);
    return m && m->is_string() ? &m->get_ref<const std::string &>() : nullptr;
}

std::string aspas(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Every readable snapshot, newest reading first; equal or missing times keep listing order.
std::vector<json> listar_snapshots(const fs::path &troca) {
    std::vector<json> lista;
    std::error_code ec;
    fs::directory_iterator it(troca / "projetos", ec);
    if (ec)
        return lista;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string nome = it->path().filename().string();
        const auto ponto = nome.rfind('.');
        if (ponto == std::string::npos || ponto == 0 || nome.substr(ponto) != ".json")
            continue;
        if (auto v = ler_json_arquivo(it->path()))
            lista.push_back(std::move(*v));
    }
    std::stable_sort(lista.begin(), lista.end(), [](const json &a, const json &b) {
        const std::string *ta = texto(a, "lidoEm");
        const std::string *tb = texto(b, "lidoEm");
        if (ta == nullptr || tb == nullptr)
            return ta != nullptr && tb == nullptr;
        return *ta > *tb;
    });
    return lista;
}

const json *achar_snapshot(const std::vector<json> &lista, std::string_view nome) {
    for (const auto &s : lista) {
        const std::string *p = texto(s, "projeto");
        if (p != nullptr && mesmo_projeto(*p, nome))
            return &s;
    }
    return nullptr;
}

json resumir(const json &lista, std::initializer_list<std::string_view> chaves) {
    json saida = json::array();
    for (const auto &item : lista) {
        json r = json::object();
        for (const auto c : chaves)
            r[std::string(c)] = copia(item, c);
        saida.push_back(std::move(r));
    }
    return saida;
}

SaidaFerramenta listar_projetos(const fs::path &troca) {
    const auto lista = listar_snapshots(troca);
    if (lista.empty()) {
        return json{
            {"comoAdicionar",
             "Nenhum projeto foi lido no Brindlecote com a integração ligada. Peça à pessoa para, "
             "no app do Brindlecote: (1) conferir que \"Integrar com IA\" está ligado, (2) abrir o "
             "projeto (um repositório do GitHub ou uma pasta do computador) e (3) clicar em \"Ler "
             "o repositório\" ou \"Ler a pasta\" (ou \"Ler de novo\"). Depois chame "
             "listar_projetos outra vez."},
            {"projetos", json::array()}};
    }
    json saida = json::array();
    for (const auto &s : lista) {
        const json *partes = membro(s, "partes");
        const json *cenas = membro(s, "cenas");
        saida.push_back({{"projeto", copia(s, "projeto")},
                         {"lidoEm", copia(s, "lidoEm")},
                         {"partes", partes && partes->is_array() ? partes->size() : 0},
                         {"cenas", cenas && cenas->is_array() ? cenas->size() : 0}});
    }
    return saida;
}

// propor_roteiro: writes the proposal and waits a little for the studio's verdict.
SaidaFerramenta propor_roteiro(const fs::path &troca, const json &s, const json &argumentos,
                               const Esperas &esperas) {
    const std::string *roteiro = texto(argumentos, "roteiro");
    if (roteiro == nullptr)
        return std::unexpected("Falta o roteiro (o conteúdo do brindlecote.json).");
    if (roteiro->size() > limite_200kb)
        return std::unexpected("O roteiro passa de 200 KB: encurte os textos.");
    if (!analisar_json(*roteiro))
        return std::unexpected("O roteiro não é um JSON válido. Envie só o conteúdo do "
                               "brindlecote.json, sem texto em volta.");
    const std::string &projeto = *texto(s, "projeto");
    const std::string id = fmt::format("{:x}", agora_ms());
    if (auto r = criar_pastas(troca / "propostas"); !r)
        return std::unexpected(r.error().codigo);
    const json proposta{{"criadoEm", agora_ms() / 1000},
                        {"id", id},
                        {"projeto", projeto},
                        {"roteiro", *roteiro},
                        {"situacao", "pendente"}};
    if (auto r = gravar_arquivo(caminho_proposta(troca, projeto), compacto(proposta)); !r)
        return std::unexpected(r.error().codigo);

    const auto prazo = relogio::now() + esperas.proposta;
    for (;;) {
        if (const auto p = ler_proposta(troca, projeto)) {
            const std::string *pid = texto(*p, "id");
            const std::string *situacao = texto(*p, "situacao");
            if (pid != nullptr && *pid == id && situacao != nullptr) {
                if (*situacao == "aplicado")
                    return json{{"avisos", copia(*p, "problemas")},
                                {"proximoPasso", "O roteiro passou na conferência e já está na "
                                                 "apresentação: a pessoa deixou o app aplicar "
                                                 "sozinho."},
                                {"situacao", "aplicado"}};
                if (*situacao == "valido")
                    return json{{"avisos", copia(*p, "problemas")},
                                {"proximoPasso",
                                 "O roteiro passou na conferência. A pessoa vê no app do "
                                 "Brindlecote e decide se aplica; consulte situacao_roteiro "
                                 "depois."},
                                {"situacao", "valido"}};
                if (*situacao == "problemas")
                    return json{{"problemas", copia(*p, "problemas")},
                                {"proximoPasso", copia(*p, "mensagem")},
                                {"situacao", "problemas"}};
            }
        }
        if (relogio::now() >= prazo)
            return json{{"proximoPasso",
                         "O app do Brindlecote precisa estar aberto para conferir o roteiro. Ele "
                         "fica guardado e é conferido quando o app abrir; consulte "
                         "situacao_roteiro depois."},
                        {"situacao", "pendente"}};
        std::this_thread::sleep_for(std::min<relogio::duration>(
            std::chrono::milliseconds(400), prazo - relogio::now() + std::chrono::milliseconds(1)));
    }
}

SaidaFerramenta ferramenta_de_projeto(const fs::path &troca, std::string_view nome,
                                      const json &argumentos, const Esperas &esperas) {
    const std::string *projeto = texto(argumentos, "projeto");
    if (projeto == nullptr)
        return std::unexpected("Falta o nome do projeto (veja listar_projetos).");
    const auto lista = listar_snapshots(troca);
    const json *s = achar_snapshot(lista, *projeto);
    if (s == nullptr)
        return std::unexpected("Projeto " + aspas(*projeto) +
                               " não encontrado. Abra-o no app do Brindlecote e leia de novo, ou "
                               "veja listar_projetos.");
    if (nome == "resumo_projeto") {
        json r = json::object();
        for (const char *c : {"projeto", "lidoEm", "resumo", "linguagens", "partes", "servicos",
                              "rotas", "agentes", "paginas", "funcionalidades"})
            r[c] = copia(*s, c);
        return r;
    }
    if (nome == "mapa") {
        const json *partes = membro(*s, "partes");
        return json{{"partes", partes && partes->is_array()
                                   ? resumir(*partes, {"id", "nome", "camada"})
                                   : json(nullptr)},
                    {"ligacoes", copia(*s, "ligacoes")},
                    {"servicos", copia(*s, "servicos")}};
    }
    if (nome == "listar_cenas") {
        const json *cenas = membro(*s, "cenas");
        if (cenas && cenas->is_array())
            return resumir(*cenas, {"id", "titulo", "resumo"});
        return json(nullptr);
    }
    if (nome == "descrever_cena") {
        const std::string *cena = texto(argumentos, "cena");
        if (cena == nullptr)
            return std::unexpected("Falta o id da cena (veja listar_cenas).");
        const json *cenas = membro(*s, "cenas");
        if (cenas && cenas->is_array()) {
            for (const auto &c : *cenas) {
                const std::string *id = texto(c, "id");
                if (id != nullptr && *id == *cena)
                    return c;
            }
        }
        return std::unexpected("Cena " + aspas(*cena) + " não encontrada.");
    }
    if (nome == "instrucoes_roteiro") {
        if (const std::string *t = texto(*s, "instrucoesRoteiro"))
            return json(*t);
        return std::unexpected(
            "Este projeto foi lido por uma versão antiga do app: leia de novo no Brindlecote.");
    }
    if (nome == "propor_roteiro")
        return propor_roteiro(troca, *s, argumentos, esperas);
    if (nome == "situacao_roteiro") {
        const auto p = ler_proposta(troca, *texto(*s, "projeto"));
        if (!p)
            return std::unexpected("Nenhum roteiro foi proposto para este projeto ainda.");
        return json{{"mensagem", copia(*p, "mensagem")},
                    {"problemas", copia(*p, "problemas")},
                    {"situacao", copia(*p, "situacao")}};
    }
    return std::unexpected("Ferramenta desconhecida: " + std::string(nome));
}

// Writes a pending request for the app; answers its id.
std::expected<std::string, std::string> criar_pedido(const fs::path &troca, std::string_view nome,
                                                     const json &argumentos,
                                                     std::uint64_t espera_ms) {
    if (auto r = criar_pastas(troca / "pedidos"); !r)
        return std::unexpected(r.error().codigo);
    unsigned char bytes[16];
    std::size_t lidos = 0;
    while (lidos < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + lidos, sizeof bytes - lidos, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(std::string(std::strerror(errno)));
        lidos += static_cast<std::size_t>(n);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 0xF];
    }
    const std::uint64_t criado = agora_ms();
    const json pedido{{"acao", nome},          {"args", argumentos},
                      {"criadoEm", criado},    {"expiraEm", criado + espera_ms},
                      {"id", id},              {"situacao", "pendente"}};
    const auto caminho = *caminho_pedido(troca, id);
    auto trava = TravaPedido::travar(caminho);
    if (!trava)
        return std::unexpected(trava.error().codigo);
    if (auto r = gravar_arquivo(caminho, compacto(pedido)); !r)
        return std::unexpected(r.error().codigo);
    return id;
}

// Polls the request every 40 ms until the app answers or the wait ends.
SaidaFerramenta aguardar_pedido(const fs::path &troca, const std::string &id,
                                std::uint64_t espera_ms) {
    const auto caminho = *caminho_pedido(troca, id);
    const auto prazo = relogio::now() + std::chrono::milliseconds(espera_ms);
    const auto tolerancia = prazo + std::chrono::seconds(1);
    for (;;) {
        const bool atrasado = relogio::now() >= prazo;
        bool bloqueado = false;
        {
            auto trava = TravaPedido::travar(caminho);
            if (!trava) {
                bloqueado = true;
            } else {
                const auto pedido = ler_json_arquivo(caminho);
                if (!pedido)
                    return std::unexpected("Pedido cancelado. Envie de novo com o app aberto.");
                const std::string *situacao = texto(*pedido, "situacao");
                const std::string estado = situacao ? *situacao : std::string();
                if (estado == "feito")
                    return copia(*pedido, "resultado");
                if (estado == "erro") {
                    if (const std::string *m = texto(*pedido, "mensagem"))
                        return std::unexpected(*m);
                    return std::unexpected("A ação falhou no app.");
                }
                if (atrasado && estado == "fazendo")
                    return json{{"id", id},
                                {"mensagem", "Ainda fazendo; veja estado_app. Não envie a mesma "
                                             "ação de novo."},
                                {"situacao", "fazendo"}};
                if (atrasado && estado != "fazendo") {
                    std::error_code ec;
                    if (fs::remove(caminho, ec) && !ec)
                        return std::unexpected(
                            "O app não respondeu a tempo. O pedido foi apagado e não será "
                            "executado depois. Abra o app e envie de novo.");
                    bloqueado = true;
                }
            }
        }
        if (bloqueado && atrasado && relogio::now() > tolerancia)
            return std::unexpected("Pedido indisponível; não será executado depois. Abra o app e "
                                   "envie outro pedido.");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

SaidaFerramenta ferramenta_de_app(const fs::path &troca, std::string_view nome,
                                  const json &argumentos, const Esperas &esperas) {
    if (!argumentos.is_object() || compacto(argumentos).size() > limite_200kb)
        return std::unexpected("Argumentos inválidos ou maiores que 200 KB.");
    const json *ler = membro(argumentos, "ler");
    const bool longa =
        nome == "ler_projeto" || (nome == "abrir_projeto" && ler && ler->is_boolean() && ler->get<bool>());
    const std::uint64_t espera = longa ? esperas.longa_ms : esperas.curta_ms;
    auto id = criar_pedido(troca, nome, argumentos, espera);
    if (!id)
        return std::unexpected(id.error());
    return aguardar_pedido(troca, *id, espera);
}

} // namespace

SaidaFerramenta chamar_ferramenta(const fs::path &troca, std::string_view nome,
                                  const json &argumentos, const Esperas &esperas) {
    if (std::find(ferramentas_app.begin(), ferramentas_app.end(), nome) != ferramentas_app.end())
        return ferramenta_de_app(troca, nome, argumentos, esperas);
    if (nome == "listar_projetos")
        return listar_projetos(troca);
    return ferramenta_de_projeto(troca, nome, argumentos, esperas);
}

} // namespace brindlecote::mcp
