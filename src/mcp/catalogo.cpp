// The tool catalogue that tools/list answers: what the assistant's model sees of the server,
// so the Portuguese descriptions are part of the product.
#include "mcp/servidor.hpp"

namespace brindlecote::mcp {

namespace {

// Input schema for the tools whose one argument is a project name. In these brace lists a list
// made up of pairs led by a string becomes a JSON object and any other list an array, so
// {"projeto"} after "required" comes out as ["projeto"]. Since additionalProperties is not set, a
// call with extra arguments still fits.
json esquema_projeto() {
    return {{"type", "object"},
            {"properties",
             {{"projeto",
               {{"type", "string"}, {"description", "Nome do projeto, como em listar_projetos"}}}}},
            {"required", {"projeto"}}};
}

// A text is given either plainly or per language. No value is both a string and an object, so
// oneOf, which wants exactly one match, cannot fail by overlap. "Entrar" and {"pt": "Entrar"} fit;
// {} fails minProperties, and {"fr": "Entrer"} fails additionalProperties.
json texto_bilingue() {
    return {{"oneOf",
             json::array({{{"type", "string"}},
                          {{"type", "object"},
                           {"properties", {{"pt", {{"type", "string"}}}, {"en", {{"type", "string"}}}}},
                           {"additionalProperties", false},
                           {"minProperties", 1}}})}};
}

// The keys are ids, which a fixed schema cannot list, so they stay open and only the values are
// held to texto_bilingue: {"a": "Login"} fits, {"a": 3} does not.
json mapa_textos() { return {{"type", "object"}, {"additionalProperties", texto_bilingue()}}; }

// Sets no minimum and no uniqueness, so an empty list and a repeated id both fit.
json lista_ids() { return {{"type", "array"}, {"items", {{"type", "string"}}}}; }

// The enum alone is enough without a type, as both permitted values are strings.
json escolha_nomes() { return {{"enum", {"plain", "code"}}}; }

// Closed schema for the tools that drive the open app: an argument not named in `propriedades`
// does not fit. Each name in `obrigatorios` must therefore also be in `propriedades`, or no call
// could satisfy the schema. Both are taken by value and moved in, so a caller can pass temporaries
// without a deep copy.
json de_app(json propriedades, json obrigatorios) {
    return {{"type", "object"},
            {"properties", std::move(propriedades)},
            {"required", std::move(obrigatorios)},
            {"additionalProperties", false}};
}

// Makes one catalogue entry. The schema goes in as built, with no check here that it agrees with
// the description.
json ferramenta(std::string_view nome, std::string_view descricao, json esquema,
                bool so_leitura) {
    json f{{"name", nome}, {"description", descricao}, {"inputSchema", std::move(esquema)}};
    // For the other tools the annotations key is left out altogether, not written as false.
    if (so_leitura)
        f["annotations"] = {{"readOnlyHint", true}};
    return f;
}

} // namespace

// Builds the whole list anew at each call, in the order of the pushes below. Some descriptions
// send the model to another tool by name (listar_projetos, listar_cenas, estado_app), so renaming
// a tool means changing those texts as well.
json listar_ferramentas() {
    // Copied into each schema whose argument needs a type but no description of its own.
    const json texto = {{"type", "string"}};
    json lista = json::array();
    // Takes no arguments, but "properties" must still be an object: json::object() gives {}, where
    // empty braces would give null.
    lista.push_back(ferramenta(
        "listar_projetos",
        "Lista os projetos lidos no Brindlecote (pastas e repositórios), com a data da leitura.",
        {{"type", "object"}, {"properties", json::object()}}, true));
    lista.push_back(ferramenta(
        "resumo_projeto",
        "O resumo do sistema: o que faz, as funcionalidades (para que serve e como usar), as "
        "partes, os serviços de fora, as rotas e os agentes de IA.",
        esquema_projeto(), true));
    lista.push_back(ferramenta("mapa",
                               "As partes do sistema e as ligações entre elas (quem usa quem), "
                               "para explicar a arquitetura.",
                               esquema_projeto(), true));
    lista.push_back(ferramenta("listar_cenas",
                               "As cenas da apresentação (fluxos do sistema), com título e "
                               "resumo.",
                               esquema_projeto(), true));
    // Two plain strings after "required" make an array, not a pair, because the object rule looks
    // for inner lists: the result is ["projeto", "cena"].
    lista.push_back(ferramenta(
        "descrever_cena", "Uma cena passo a passo: quem participa e o que acontece em cada passo.",
        {{"type", "object"},
         {"properties",
          {{"projeto", texto},
           {"cena", {{"type", "string"}, {"description", "O id da cena, como em listar_cenas"}}}}},
         {"required", {"projeto", "cena"}}},
        true));
    lista.push_back(ferramenta(
        "instrucoes_roteiro",
        "Como escrever o roteiro da apresentação (o arquivo brindlecote.json) deste projeto: o "
        "formato, as regras e o rascunho atual do estúdio. Leia o código do projeto com o seu "
        "próprio acesso para escrever cenas fiéis a ele.",
        esquema_projeto(), true));
    // `roteiro` is a string holding the file's JSON text, not a nested object, so the schema
    // checks nothing inside it; problems in the content come back in the answer. The tool hands
    // something to the app, hence no read-only hint.
    lista.push_back(ferramenta(
        "propor_roteiro",
        "Envia um roteiro (o conteúdo completo do brindlecote.json) para o app do Brindlecote "
        "conferir. Devolve os problemas encontrados, para você corrigir e enviar de novo. Quando "
        "não houver erros, o roteiro entra na apresentação sozinho (se a pessoa ligou \"Aplicar "
        "sozinho\") ou espera ela aplicar no app.",
        {{"type", "object"},
         {"properties",
          {{"projeto", texto},
           {"roteiro",
            {{"type", "string"}, {"description", "O conteúdo completo do brindlecote.json, em JSON"}}}}},
         {"required", {"projeto", "roteiro"}}},
        false));
    lista.push_back(ferramenta("situacao_roteiro",
                               "Se o último roteiro proposto para o projeto foi conferido, "
                               "aplicado ou descartado pela pessoa.",
                               esquema_projeto(), true));
    // From here down the tools use the closed schema of de_app and pass false, so none carries the
    // read-only hint.
    lista.push_back(ferramenta("estado_app",
                               "Estado do app aberto: projeto, idioma, aba, leitura, cenas e "
                               "funcionalidades (ids numéricos). Exige Deixar a IA usar o app.",
                               de_app(json::object(), json::array()), false));
    lista.push_back(ferramenta("listar_pastas_recentes",
                               "Nomes das pastas que a pessoa já abriu no app, sem os caminhos. "
                               "Exige Deixar a IA usar o app.",
                               de_app(json::object(), json::array()), false));
    // Only `projeto` is required; `ler` may be left out, and then the call says nothing about
    // reading.
    lista.push_back(ferramenta("abrir_projeto",
                               "Abre dono/repo do GitHub ou o nome exato de uma pasta recente. "
                               "ler=true lê depois de abrir. A IA não faz login.",
                               de_app({{"projeto", texto}, {"ler", {{"type", "boolean"}}}},
                                      json::array({"projeto"})),
                               false));
    lista.push_back(ferramenta("ler_projeto",
                               "Lê de novo o projeto aberto e espera até 55 segundos. Se ainda "
                               "estiver lendo, consulte estado_app.",
                               de_app(json::object(), json::array()), false));
    // The schema limits `aba` to four names but does not tie `cena` to one of them: {"aba": "map",
    // "cena": "x"} fits it, and only the description says that `cena` goes with present.
    lista.push_back(ferramenta(
        "ir_para", "Abre uma aba; cena é o id de estado_app e só vale para present.",
        de_app({{"aba", {{"type", "string"}, {"enum", {"present", "features", "commits", "map"}}}},
                {"cena", texto}},
               json::array({"aba"})),
        false));
    // Nothing is required, so a call names just the parts it changes, and even {} fits. Step keys
    // count from 0: "abc#0" is the first step of scene abc. maxLength counts characters, not
    // bytes, so "ação" uses 4 of the 80 though it takes 6 bytes in UTF-8.
    lista.push_back(ferramenta(
        "editar_apresentacao",
        "Edita nomes por id de parte/serviço, títulos por cenaId, passos por cenaId#índice (a "
        "partir de 0), esconde/mostra cenas. Texto simples vale para o idioma atual; objeto pt/en "
        "traduz. nomenclatura usa parts/tools/services: plain ou code. Chamada até 80 caracteres "
        "e link http(s) até 120.",
        de_app({{"nomes", mapa_textos()},
                {"titulos", mapa_textos()},
                {"passos", mapa_textos()},
                {"esconder", lista_ids()},
                {"mostrar", lista_ids()},
                {"nomenclatura",
                 {{"type", "object"},
                  {"properties",
                   {{"parts", escolha_nomes()},
                    {"tools", escolha_nomes()},
                    {"services", escolha_nomes()}}},
                  {"additionalProperties", false}}},
                {"chamada", {{"type", "string"}, {"maxLength", 80}}},
                {"link", {{"type", "string"}, {"maxLength", 120}}}},
               json::array()),
        false));
    // `funcionalidade` is needed for three of the six formats, which only the description states:
    // {"formato": "legenda"} alone fits the schema. The minimum of 0 makes 0 a usable id.
    lista.push_back(ferramenta(
        "exportar",
        "Inicia uma exportação; Salvar como continua com a pessoa. Funcionalidade é o id numérico "
        "de estado_app, obrigatório para video_curto, carrossel e legenda (copiada para a área de "
        "transferência).",
        de_app({{"formato",
                 {{"type", "string"},
                  {"enum",
                   {"slides", "video", "apresentacao", "video_curto", "carrossel", "legenda"}}}},
                {"funcionalidade", {{"type", "integer"}, {"minimum", 0}}}},
               json::array({"formato"})),
        false));
    lista.push_back(ferramenta("mudar_idioma", "Muda o idioma do app para pt ou en.",
                               de_app({{"idioma", {{"type", "string"}, {"enum", {"pt", "en"}}}}},
                                      json::array({"idioma"})),
                               false));
    return lista;
}

} // namespace brindlecote::mcp
