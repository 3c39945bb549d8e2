/*
 * Turns an HTTP POST under the IPC prefix into a Pedido: the rest of the path, percent-decoded,
 * names the command, and the body becomes raw bytes or JSON.
 */
#include "lib/ipc_http.hpp"

#include "util/json_seguro.hpp"
#include "util/hex.hpp"

namespace brindlecote {

namespace {

std::string decodificar_percentual(std::string_view s) {
    std::string saida;
    saida.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the string; a cut-off or non-hex escape is kept as written,
        // so "%41" gives "A" but "%4" stays "%4".
        if (s[i] == '%' && i + 2 < s.size()) {
            const int a = valor_hex(s[i + 1]);
            const int b = valor_hex(s[i + 2]);
            if (a >= 0 && b >= 0) {
                saida.push_back(static_cast<char>(a * 16 + b));
                i += 2;
                continue;
            }
        }
        saida.push_back(s[i]);
    }
    return saida;
}

} // namespace

bool e_caminho_ipc(std::string_view caminho) { return caminho.starts_with(prefixo_ipc); }

std::expected<Pedido, std::string> pedido_de_http(PedidoHttp http) {
    if (http.metodo != "POST")
        return std::unexpected("commands are sent with POST");
    Pedido pedido;
    // The path must already have passed e_caminho_ipc: substr throws when it is shorter than the
    // prefix.
    pedido.comando = decodificar_percentual(std::string_view(http.caminho).substr(prefixo_ipc.size()));
    const auto tipo = http.cabecalhos.find("content-type");
    const bool bruto =
        tipo != http.cabecalhos.end() && tipo->second.starts_with("application/octet-stream");
    if (bruto) {
        pedido.carga = Bytes{std::move(http.corpo)};
    } else if (http.corpo.empty()) {
        // Empty text is not valid JSON, so a call without a body gets an empty object here instead
        // of an error.
        pedido.carga = json::object();
    } else {
        auto lido = ler_json(http.corpo);
        if (!lido)
            return std::unexpected("the IPC call's body is not valid JSON");
        pedido.carga = std::move(*lido);
    }
    pedido.cabecalhos = std::move(http.cabecalhos);
    return pedido;
}

} // namespace brindlecote
