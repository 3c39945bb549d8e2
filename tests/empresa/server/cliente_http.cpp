/*
 * A small blocking HTTP/1.1 client for tests, speaking to a server on the IPv4 loopback address.
 * pedir does a whole exchange on its own connection, while conectar, enviar and ler_resposta can
 * be combined to send several requests over one socket. Waiting is limited by a time-out on each
 * read. A failed or cut-off exchange comes back as a response whose status was not filled in.
 */
#include "cliente_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace brindlecote::test {

// Returns -1 on failure. On success the caller owns the descriptor and must close it.
int conectar(std::uint16_t porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Turns off the delay that gathers small writes, so a request sent in pieces leaves piece by
    // piece.
    const int um = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    return fd;
}

bool enviar(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer an
        // ordinary error; otherwise SIGPIPE could end the test process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Reads more bytes into `buf`; false on EOF, error or time-out.
bool ler_mais(int fd, std::string &buf, int espera_ms) {
    // The time limit covers this one wait. A response arriving in many pieces may take longer in
    // total.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, espera_ms) <= 0)
        return false;
    char tmp[65536];
    const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0)
        return false;
    buf.append(tmp, static_cast<std::size_t>(n));
    return true;
}

} // namespace

// Discards bytes read past the response, so it suits the last response on a connection; pipelined
// ones need the overload with sobra.
RespostaHttp ler_resposta(int fd, int espera_ms) {
    std::string sobra;
    return ler_resposta(fd, sobra, espera_ms);
}

// sobra goes both ways: it brings bytes left from the previous response and takes away those that
// belong to the next. The same string must be passed for each response on a connection.
RespostaHttp ler_resposta(int fd, std::string &sobra, int espera_ms) {
    RespostaHttp r;
    std::string buf = std::move(sobra);
    sobra.clear();
    std::size_t fim;
    while ((fim = buf.find("\r\n\r\n")) == std::string::npos)
        if (!ler_mais(fd, buf, espera_ms))
            return r;
    const std::string cab = buf.substr(0, fim);
    std::string resto = buf.substr(fim + 4);
    const auto primeira = cab.find("\r\n");
    const std::string linha = cab.substr(0, primeira);
    if (linha.size() < 12)
        return r;
    // In "HTTP/1.1 200" the version takes 8 characters and the space one, so the status is at
    // positions 9 to 11 and the line needs at least 12.
    const int status = std::stoi(linha.substr(9, 3));
    std::size_t pos = primeira == std::string::npos ? cab.size() : primeira + 2;
    while (pos < cab.size()) {
        auto eol = cab.find("\r\n", pos);
        if (eol == std::string::npos)
            eol = cab.size();
        const std::string l = cab.substr(pos, eol - pos);
        const auto dois = l.find(':');
        if (dois != std::string::npos) {
            // Header names ignore case, so they are stored in lower case and must be looked up
            // that way. A repeated header keeps its last value.
            std::string nome = l.substr(0, dois);
            for (char &c : nome)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string valor = l.substr(dois + 1);
            while (!valor.empty() && valor.front() == ' ')
                valor.erase(0, 1);
            r.cabecalhos[nome] = valor;
        }
        pos = eol + 2;
    }
    if (auto it = r.cabecalhos.find("content-length"); it != r.cabecalhos.end()) {
        const std::size_t n = std::stoul(it->second);
        while (resto.size() < n)
            if (!ler_mais(fd, resto, espera_ms))
                return r;
        // With a length of 30 and 50 bytes in hand, 30 are the body and 20 start the next
        // response.
        sobra = resto.substr(n);
        resto.resize(n);
    } else if (status == 204 || status == 100 || status == 304) {
        sobra = std::move(resto); // no body: what follows is the next response
        resto.clear();
    } else {
        // Without a length the body runs until the peer closes, or until nothing arrives within
        // espera_ms.
        while (ler_mais(fd, resto, espera_ms)) {
        }
    }
    // Set last, so a response cut short above never shows a status.
    r.status = status;
    r.corpo = std::move(resto);
    return r;
}

// Pending bytes are read and dropped, and each read starts the wait afresh. A reset counts as
// closed; silence until the time-out does not.
bool fechada_pelo_outro_lado(int fd, int espera_ms) {
    std::string lixo;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, espera_ms) <= 0)
            return false;
        char tmp[4096];
        const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0)
            return true;
    }
}

RespostaHttp pedir(std::uint16_t porta, std::string_view metodo, std::string_view caminho,
                   std::optional<std::string_view> corpo, std::optional<std::string_view> token,
                   std::string_view cabecalhos_extra) {
    const int fd = conectar(porta);
    if (fd < 0)
        return {};
    std::string req = std::string(metodo) + " " + std::string(caminho) +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (token)
        req += "Authorization: Bearer " + std::string(*token) + "\r\n";
    // A body that is present but empty still sends Content-Length: 0; nullopt sends neither
    // header.
    if (corpo)
        req += "Content-Type: application/json\r\nContent-Length: " +
               std::to_string(corpo->size()) + "\r\n";
    // Added as given, so each extra header must end with its own CRLF. The blank line after it
    // closes the header block.
    req += cabecalhos_extra;
    req += "\r\n";
    if (corpo)
        req += *corpo;
    RespostaHttp r;
    if (enviar(fd, req))
        r = ler_resposta(fd);
    ::close(fd);
    return r;
}

} // namespace brindlecote::test
