// A real company server on 127.0.0.1 over a real database file, as the host runs it: one
// connection for the server and a second one for the host's own work (here: the test's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "empresa/server/parada.hpp"
#include "empresa/store/operacoes.hpp"
#include "common/temp_dir.hpp"

namespace brindlecote::test {

// A listening, non-blocking socket on 127.0.0.1 with a free port.
int ouvinte_local(std::uint16_t &porta);

// The sound presentation file of the fixtures, marked so that files of a test differ.
nlohmann::json arquivo_de_teste(const std::string &marca);

class ServidorDeTeste {
  public:
    ServidorDeTeste();
    ~ServidorDeTeste();
    ServidorDeTeste(const ServidorDeTeste &) = delete;
    ServidorDeTeste &operator=(const ServidorDeTeste &) = delete;

    // A member made directly in the store, as a redemption would make it.
    empresa::MembroESessao membro(const std::string &nome, std::vector<empresa::Papel> papeis);
    // A fresh invitation code, made directly in the store.
    std::string convite(std::vector<empresa::Papel> papeis);
    void parar();

    TempDir pasta;
    empresa::Conexao host;
    empresa::MembroESessao admin;
    empresa::Empresa empresa;
    std::uint16_t porta = 0;

  private:
    std::optional<empresa::CanalParada::Emissor> m_parada;
    std::thread m_thread;
};

} // namespace brindlecote::test
