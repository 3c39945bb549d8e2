// A deliberately plain HTTP/1.1 client over blocking sockets, for driving the company server
// the way misbehaving clients do: partial headers, stalled bodies, raw chunking.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brindlecote::test {

struct RespostaHttp {
    int status = 0; // 0: no answer (connection closed or reset first)
    std::map<std::string, std::string> cabecalhos; // names in lower case
    std::string corpo;
};

// Connects to 127.0.0.1:porta; -1 on failure.
int conectar(std::uint16_t porta);
// Sends all bytes; false when the peer is gone.
bool enviar(int fd, std::string_view bytes);
// Reads one response from `fd` (headers, then Content-Length bytes or up to EOF).
// `espera_ms` bounds the wait for each read; a time-out gives status 0.
// Bytes that arrived after the response are dropped.
RespostaHttp ler_resposta(int fd, int espera_ms = 30'000);
// The same for answers that arrive back to back on one connection (pipelined requests): bytes
// past the response are kept in `sobra` and read first by the next call.
RespostaHttp ler_resposta(int fd, std::string &sobra, int espera_ms = 30'000);
// True when the peer closed the connection (EOF or reset) within `espera_ms`.
bool fechada_pelo_outro_lado(int fd, int espera_ms);

// One request on a fresh connection with "Connection: close".
RespostaHttp pedir(std::uint16_t porta, std::string_view metodo, std::string_view caminho,
                   std::optional<std::string_view> corpo = std::nullopt,
                   std::optional<std::string_view> token = std::nullopt,
                   std::string_view cabecalhos_extra = {});

} // namespace brindlecote::test
