/*
 * Stores a list of folder paths as a JSON array in recent.json under the data folder. Loading and
 * saving go straight through a pair of helpers that do no locking themselves; remembering and
 * forgetting run read, edit and write as one step under the same mutex, so that no change made in
 * between is lost. A new function that touches the file must take that mutex once and then use the
 * helpers, since locking it twice on one thread is undefined.
 */
#include "folder/recentes.hpp"

#include <mutex>
#include <system_error>

#include "folder/arquivo.hpp"
#include "util/atomic_write.hpp"
#include "util/json_read.hpp"
#include "util/json_string.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

// Serialises the read-modify-write sequences: folder_pick runs on the task runtime while the
// other folder commands run on the command thread.
std::mutex trava_recentes;

// The caller holds trava_recentes. The result is either the complete list or an empty one, never a
// part of it.
std::vector<std::string> ler_sem_trava(const std::filesystem::path &pasta_dados) {
    const auto arquivo = recent_file_path(pasta_dados);
    if (!arquivo)
        return {};
    // The limit passed is 64 MiB: 64 shifted left by 20 bits is 67,108,864 bytes.
    const auto lido = ler_arquivo_regular(-1, arquivo->c_str(), std::size_t{64} << 20);
    if (!lido)
        return {};
    const std::string &texto = *lido;
    // The JSON reader would skip a byte-order mark; the file format does not allow one.
    if (!utf8_valid(texto) || texto.starts_with("\xEF\xBB\xBF"))
        return {};
    auto valor = parse_json(texto);
    if (!valor || !valor->is_array())
        return {};
    std::vector<std::string> caminhos;
    caminhos.reserve(valor->size());
    for (const auto &item : *valor) {
        // Checked for each item because get<std::string>() needs a string.
        if (!item.is_string())
            return {};
        caminhos.push_back(item.get<std::string>());
    }
    return caminhos;
}

void gravar_sem_trava(const std::filesystem::path &pasta_dados,
                      const std::vector<std::string> &caminhos) {
    const auto arquivo = recent_file_path(pasta_dados);
    if (!arquivo)
        return;
    std::string texto = "[";
    for (const auto &c : caminhos) {
        // One path that is not valid UTF-8 gives up the whole save, before the folder or the file
        // is touched.
        if (!utf8_valid(c))
            return;
        if (texto.size() > 1)
            texto += ',';
        append_json_string(texto, c);
    }
    texto += ']';
    std::error_code ec;
    std::filesystem::create_directories(pasta_dados, ec);
    (void)write_atomic(*arquivo, texto);
}

} // namespace

std::optional<std::filesystem::path> recent_file_path(const std::filesystem::path &pasta_dados) {
    if (pasta_dados.empty())
        return std::nullopt;
    return pasta_dados / "recent.json";
}

std::vector<std::string> load_recent(const std::filesystem::path &pasta_dados) {
    std::lock_guard trava(trava_recentes);
    return ler_sem_trava(pasta_dados);
}

void save_recent(const std::filesystem::path &pasta_dados,
                 const std::vector<std::string> &caminhos) {
    std::lock_guard trava(trava_recentes);
    gravar_sem_trava(pasta_dados, caminhos);
}

void remember_recent(const std::filesystem::path &pasta_dados,
                     const std::filesystem::path &caminho) {
    std::lock_guard trava(trava_recentes);
    auto lista = ler_sem_trava(pasta_dados);
    // This must come before the insertion, or the new first entry would be compared with itself
    // and erased.
    std::erase_if(lista, [&](const std::string &c) { return mesmo_caminho(c, caminho.native()); });
    lista.insert(lista.begin(), caminho.native());
    // The new entry is at the front, so the cut falls on the oldest ones at the end.
    if (lista.size() > maximo_recentes)
        lista.resize(maximo_recentes);
    gravar_sem_trava(pasta_dados, lista);
}

bool forget_recent(const std::filesystem::path &pasta_dados, std::uint64_t indice) {
    std::lock_guard trava(trava_recentes);
    auto lista = ler_sem_trava(pasta_dados);
    // Checked before the iterator is formed, since erasing at or past the end is undefined. An
    // empty list refuses every index.
    if (indice >= lista.size())
        return false;
    lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(indice));
    gravar_sem_trava(pasta_dados, lista);
    return true;
}

} // namespace brindlecote
