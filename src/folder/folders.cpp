#include "folder/folders.hpp"

#include "folder/arquivo.hpp"
#include "util/json_string.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

std::string folder_info_json(const FolderInfo &info) {
    std::string s = "{\"id\":" + std::to_string(info.id) + ",\"name\":";
    append_json_string(s, info.name);
    s += ",\"branch\":";
    if (info.branch)
        append_json_string(s, *info.branch);
    else
        s += "null";
    s += '}';
    return s;
}

Result<std::uint64_t> Folders::registrar(const std::filesystem::path &canonica) {
    std::lock_guard trava(m_mutex);
    if (m_quebrado)
        return fail("busy");
    for (std::size_t i = 0; i < m_pastas.size(); ++i)
        if (m_pastas[i] == canonica)
            return i;
    try {
        m_pastas.push_back(canonica);
    } catch (...) {
        m_quebrado = true;
        return fail("busy", "out of memory while registering a folder");
    }
    return m_pastas.size() - 1;
}

Result<std::filesystem::path> Folders::caminho(std::uint64_t id) const {
    std::lock_guard trava(m_mutex);
    if (m_quebrado)
        return fail("busy");
    if (id >= m_pastas.size())
        return fail("unknown folder");
    return m_pastas[id];
}

std::string folder_name(const std::filesystem::path &pasta) {
    std::string_view s = pasta.native();
    // Trailing separators and "." components do not name anything.
    while (true) {
        while (s.size() > 1 && s.back() == '/')
            s.remove_suffix(1);
        if (s.ends_with("/.") )
            s.remove_suffix(2);
        else if (s == ".")
            s = {};
        else
            break;
    }
    const auto barra = s.rfind('/');
    const std::string_view nome = barra == std::string_view::npos ? s : s.substr(barra + 1);
    if (nome.empty() || nome == "..")
        return "project";
    return utf8_lossy(nome);
}

std::optional<std::string> ler_branch(const std::filesystem::path &pasta) {
    // A regular file only: a FIFO planted as HEAD must not block the command thread.
    const auto conteudo = ler_arquivo_regular(-1, (pasta / ".git" / "HEAD").c_str(), 1 << 20);
    if (!conteudo || !utf8_valid(*conteudo))
        return std::nullopt;
    const std::string_view texto = trim_spaces(*conteudo);
    constexpr std::string_view prefixo = "ref: refs/heads/";
    if (!texto.starts_with(prefixo))
        return std::nullopt;
    return std::string(texto.substr(prefixo.size()));
}

Result<FolderInfo> open_folder(const std::filesystem::path &canonica, Folders &folders) {
    FolderInfo info{0, folder_name(canonica), ler_branch(canonica)};
    auto id = folders.registrar(canonica);
    if (!id)
        return std::unexpected(id.error());
    info.id = *id;
    return info;
}

Result<std::filesystem::path> folder_by_id(const Folders &folders, std::uint64_t id) {
    return folders.caminho(id);
}

} // namespace brindlecote
