// The floor of the protocol bench: a stdio server that does no work at all. It answers each
// request line with bytes recorded beforehand from the real server (same answer, same size), so
// what the client measures against it is its own cost plus the pipes and the process switches.
//
//   bench_mcp_piso <method> <file> [<method> <file> ...]
//
// Each file holds the answer of that method without its leading {"id":<id> part. Requests are
// expected as the official client writes them: a numeric id, "method":"<name>" in the line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    std::map<std::string, std::string> respostas;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::ifstream f(argv[i + 1], std::ios::binary);
        respostas[std::string("\"method\":\"") + argv[i] + "\""] =
            std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::string buffer, saida;
    char bloco[65536];
    for (;;) {
        const ssize_t n = ::read(0, bloco, sizeof bloco);
        if (n <= 0)
            return 0;
        buffer.append(bloco, static_cast<std::size_t>(n));
        std::size_t fim;
        while ((fim = buffer.find('\n')) != std::string::npos) {
            const std::string linha = buffer.substr(0, fim);
            buffer.erase(0, fim + 1);
            const auto id = linha.find("\"id\":");
            if (id == std::string::npos)
                continue; // a notification
            const auto id_fim = linha.find_first_not_of("0123456789", id + 5);
            for (const auto &[metodo, resto] : respostas) {
                if (linha.find(metodo) == std::string::npos)
                    continue;
                saida = "{\"id\":" + linha.substr(id + 5, id_fim - id - 5) + resto;
                if (::write(1, saida.data(), saida.size()) < 0)
                    return 0;
                break;
            }
        }
    }
}
