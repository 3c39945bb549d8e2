#include "ipc/http.hpp"

#include "util/json_read.hpp"
#include "util/hex.hpp"

namespace brindlecote {

namespace {

std::string decodificar_percentual(std::string_view s) {
    std::string saida;
    saida.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int a = hex_value(s[i + 1]);
            const int b = hex_value(s[i + 2]);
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

bool is_ipc_path(std::string_view caminho) { return caminho.starts_with(ipc_prefix); }

std::expected<Request, std::string> request_from_http(HttpRequest http) {
    if (http.metodo != "POST")
        return std::unexpected("commands are sent with POST");
    Request pedido;
    pedido.command = decodificar_percentual(std::string_view(http.caminho).substr(ipc_prefix.size()));
    const auto tipo = http.cabecalhos.find("content-type");
    const bool bruto =
        tipo != http.cabecalhos.end() && tipo->second.starts_with("application/octet-stream");
    if (bruto) {
        pedido.payload = Bytes{std::move(http.corpo)};
    } else if (http.corpo.empty()) {
        pedido.payload = json::object();
    } else {
        auto lido = parse_json(http.corpo);
        if (!lido)
            return std::unexpected("the IPC call's body is not valid JSON");
        pedido.payload = std::move(*lido);
    }
    pedido.headers = std::move(http.cabecalhos);
    return pedido;
}

} // namespace brindlecote
