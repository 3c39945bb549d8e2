#include "ipc/http.hpp"

#include "util/json_read.hpp"
#include "util/hex.hpp"

namespace brindlecote {

namespace {

std::string decodificar_percentual(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int a = hex_value(s[i + 1]);
            const int b = hex_value(s[i + 2]);
            if (a >= 0 && b >= 0) {
                out.push_back(static_cast<char>(a * 16 + b));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

} // namespace

bool is_ipc_path(std::string_view path) { return path.starts_with(ipc_prefix); }

std::expected<Request, std::string> request_from_http(HttpRequest http) {
    if (http.method != "POST")
        return std::unexpected("commands are sent with POST");
    Request request;
    request.command = decodificar_percentual(std::string_view(http.path).substr(ipc_prefix.size()));
    const auto kind = http.headers.find("content-type");
    const bool bruto =
        kind != http.headers.end() && kind->second.starts_with("application/octet-stream");
    if (bruto) {
        request.payload = Bytes{std::move(http.body)};
    } else if (http.body.empty()) {
        request.payload = json::object();
    } else {
        auto read_text = parse_json(http.body);
        if (!read_text)
            return std::unexpected("the IPC call's body is not valid JSON");
        request.payload = std::move(*read_text);
    }
    request.headers = std::move(http.headers);
    return request;
}

} // namespace brindlecote
