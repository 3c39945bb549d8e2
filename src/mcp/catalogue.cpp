// The tool catalogue that tools/list answers: what the assistant's model sees of the server,
// so the Portuguese descriptions are part of the product.
#include "mcp/server.hpp"

namespace brindlecote::mcp {

namespace {

// The description names listar_projetos as the source of valid names, so the model is told to
// fetch a name before it uses one; the schema itself takes any string, even an empty one.
json project_schema() {
    return {{"type", "object"},
            {"properties",
             {{"projeto",
               {{"type", "string"}, {"description", "Nome do projeto, como em listar_projetos"}}}}},
            {"required", {"projeto"}}};
}

// minProperties and additionalProperties work together: the first rules out an object with no
// language, the second any language but pt and en. So {"pt": "Mapa", "en": "Map"} and {"en":
// "Map"} fit, while {"en": "Map", "es": "Mapa"} does not.
json bilingual_text() {
    return {
        {"oneOf",
         json::array({{{"type", "string"}},
                      {{"type", "object"},
                       {"properties", {{"pt", {{"type", "string"}}}, {"en", {{"type", "string"}}}}},
                       {"additionalProperties", false},
                       {"minProperties", 1}}})}};
}

// Here additionalProperties carries a schema instead of false: any key is accepted, and its value
// must pass bilingual_text. This lets one helper serve names, titles and steps, whose keys have
// different forms that only the tool's description explains.
json text_map() {
    return {{"type", "object"}, {"additionalProperties", bilingual_text()}};
}

// Only the type of each element is stated; whether an id exists cannot be told from the schema.
json id_list() {
    return {{"type", "array"}, {"items", {{"type", "string"}}}};
}

// Returns an object with a single "enum" member, whose value is the array ["plain", "code"]; the
// match is case-sensitive, so "Code" does not fit.
json naming_choice() {
    return {{"enum", {"plain", "code"}}};
}

// Unlike project_schema, this one refuses unknown arguments, so a misspelt optional name does not
// fit instead of passing unnoticed. A new argument must be added to `properties` before a call may
// carry it. `required` has to be an array, empty when everything is optional.
json app_schema(json properties, json required) {
    return {{"type", "object"},
            {"properties", std::move(properties)},
            {"required", std::move(required)},
            {"additionalProperties", false}};
}

// `schema` is moved into the entry, so it must not be read after that line; the name and
// description are copied into JSON strings, so the views need not outlive the call.
json tool(std::string_view name, std::string_view description, json schema, bool read_only) {
    json f{{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
    // Added after construction because the key exists only for read-only tools; assigning to a
    // missing key of an object creates it.
    if (read_only)
        f["annotations"] = {{"readOnlyHint", true}};
    return f;
}

} // namespace

// Each entry pairs a description the model reads with a schema for its arguments, and the two must
// be changed together: several limits appear in both, and some rules appear only in the prose. The
// function keeps no state, so each caller gets a list of its own.
json listar_ferramentas() {
    const json text = {{"type", "string"}};
    json list = json::array();
    // With no additionalProperties and no "required", this schema accepts {} and also objects with
    // stray members.
    list.push_back(tool(
        "listar_projetos",
        "Lista os projetos lidos no Brindlecote (pastas e repositórios), com a data da leitura.",
        {{"type", "object"}, {"properties", json::object()}}, true));
    list.push_back(
        tool("resumo_projeto",
             "O resumo do sistema: o que faz, as funcionalidades (para que serve e como usar), as "
             "partes, os serviços de fora, as rotas e os agentes de IA.",
             project_schema(), true));
    list.push_back(tool("mapa",
                        "As partes do sistema e as ligações entre elas (quem usa quem), "
                        "para explicar a arquitetura.",
                        project_schema(), true));
    list.push_back(tool("listar_cenas",
                        "As cenas da apresentação (fluxos do sistema), com título e "
                        "resumo.",
                        project_schema(), true));
    // Written out instead of using project_schema because a second argument is required. Scene ids
    // come from listar_cenas, so that tool is meant to be called first.
    list.push_back(tool(
        "descrever_cena", "Uma cena passo a passo: quem participa e o que acontece em cada passo.",
        {{"type", "object"},
         {"properties",
          {{"projeto", text},
           {"cena", {{"type", "string"}, {"description", "O id da cena, como em listar_cenas"}}}}},
         {"required", {"projeto", "cena"}}},
        true));
    list.push_back(tool(
        "instrucoes_roteiro",
        "Como escrever o roteiro da apresentação (o arquivo brindlecote.json) deste projeto: o "
        "formato, as regras e o rascunho atual do estúdio. Leia o código do projeto com o seu "
        "próprio acesso para escrever cenas fiéis a ele.",
        project_schema(), true));
    // The description sets out a loop for the model: send, read the problems, correct, send again.
    // It also says that success may still wait for the person to apply it, which is what
    // situacao_roteiro, further down, reports on.
    list.push_back(tool(
        "propor_roteiro",
        "Envia um roteiro (o conteúdo completo do brindlecote.json) para o app do Brindlecote "
        "conferir. Devolve os problemas encontrados, para você corrigir e enviar de novo. Quando "
        "não houver erros, o roteiro entra na apresentação sozinho (se a pessoa ligou \"Aplicar "
        "sozinho\") ou espera ela aplicar no app.",
        {{"type", "object"},
         {"properties",
          {{"projeto", text},
           {"roteiro",
            {{"type", "string"},
             {"description", "O conteúdo completo do brindlecote.json, em JSON"}}}}},
         {"required", {"projeto", "roteiro"}}},
        false));
    list.push_back(tool("situacao_roteiro",
                        "Se o último roteiro proposto para o projeto foi conferido, "
                        "aplicado ou descartado pela pessoa.",
                        project_schema(), true));
    // Supplies the ids that ir_para and exportar refer to, so their descriptions point back here.
    // With an empty `properties` in a closed schema, only {} fits.
    list.push_back(tool("estado_app",
                        "Estado do app aberto: projeto, idioma, aba, leitura, cenas e "
                        "funcionalidades (ids numéricos). Exige Deixar a IA usar o app.",
                        app_schema(json::object(), json::array()), false));
    list.push_back(tool("listar_pastas_recentes",
                        "Nomes das pastas que a pessoa já abriu no app, sem os caminhos. "
                        "Exige Deixar a IA usar o app.",
                        app_schema(json::object(), json::array()), false));
    list.push_back(tool(
        "abrir_projeto",
        "Abre dono/repo do GitHub ou o nome exato de uma pasta recente. "
        "ler=true lê depois de abrir. A IA não faz login.",
        app_schema({{"projeto", text}, {"ler", {{"type", "boolean"}}}}, json::array({"projeto"})),
        false));
    // The 55 seconds are words for the model; nothing in the entry sets the wait, so the text must
    // be kept in step with it by hand.
    list.push_back(tool("ler_projeto",
                        "Lê de novo o projeto aberto e espera até 55 segundos. Se ainda "
                        "estiver lendo, consulte estado_app.",
                        app_schema(json::object(), json::array()), false));
    // `aba` takes one of the four listed names exactly as spelt, and `cena` stays optional because
    // it means something for one of them only.
    list.push_back(tool(
        "ir_para", "Abre uma aba; cena é o id de estado_app e só vale para present.",
        app_schema(
            {{"aba", {{"type", "string"}, {"enum", {"present", "features", "commits", "map"}}}},
             {"cena", text}},
            json::array({"aba"})),
        false));
    // The limits of 80 and 120 stand both in the description and in maxLength, so change them in
    // pairs. The schema checks only the length of `link`; the http(s) rule is in the text alone.
    // `nomenclatura` is closed separately, since the outer additionalProperties does not reach
    // into nested objects.
    list.push_back(tool(
        "editar_apresentacao",
        "Edita nomes por id de parte/serviço, títulos por cenaId, passos por cenaId#índice (a "
        "partir de 0), esconde/mostra cenas. Texto simples vale para o idioma atual; objeto pt/en "
        "traduz. nomenclatura usa parts/tools/services: plain ou code. Chamada até 80 caracteres "
        "e link http(s) até 120.",
        app_schema({{"nomes", text_map()},
                    {"titulos", text_map()},
                    {"passos", text_map()},
                    {"esconder", id_list()},
                    {"mostrar", id_list()},
                    {"nomenclatura",
                     {{"type", "object"},
                      {"properties",
                       {{"parts", naming_choice()},
                        {"tools", naming_choice()},
                        {"services", naming_choice()}}},
                      {"additionalProperties", false}}},
                    {"chamada", {{"type", "string"}, {"maxLength", 80}}},
                    {"link", {{"type", "string"}, {"maxLength", 120}}}},
                   json::array()),
        false));
    // An integer type with minimum 0 keeps out -1 and 1.5 but cannot tell whether the feature
    // exists. The description also warns the model that the call only starts the export, as the
    // person still has to choose where to save.
    list.push_back(tool(
        "exportar",
        "Inicia uma exportação; Salvar como continua com a pessoa. Funcionalidade é o id numérico "
        "de estado_app, obrigatório para video_curto, carrossel e legenda (copiada para a área de "
        "transferência).",
        app_schema(
            {{"formato",
              {{"type", "string"},
               {"enum",
                {"slides", "video", "apresentacao", "video_curto", "carrossel", "legenda"}}}},
             {"funcionalidade", {{"type", "integer"}, {"minimum", 0}}}},
            json::array({"formato"})),
        false));
    // `idioma` is required and limited to two codes, so a form such as "pt-BR" does not fit.
    list.push_back(tool("mudar_idioma", "Muda o idioma do app para pt ou en.",
                        app_schema({{"idioma", {{"type", "string"}, {"enum", {"pt", "en"}}}}},
                                   json::array({"idioma"})),
                        false));
    return list;
}

} // namespace brindlecote::mcp
