/*
 * Builds git command lines, runs them and sorts the outcome into output text or a short error
 * code. executar_git takes its arguments and environment from linha_git, and on a nonzero exit
 * status classificar_falha_git picks the code from git's error text. respond_json and
 * respond_error hand a finished value or an error to a Reply.
 */
#include "git/executar_git.hpp"

#include "util/process.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

// Matches git's English messages, so it depends on the locale that linha_git sets.
std::string classificar_falha_git(std::string_view erro) {
    if (erro.find("not a git repository") != std::string_view::npos)
        return "not-repo";
    if (erro.find("does not have any commits") != std::string_view::npos ||
        erro.find("unknown revision") != std::string_view::npos ||
        erro.find("bad revision") != std::string_view::npos)
        return "empty";
    return "failed";
}

LinhaGit linha_git(const std::filesystem::path &pasta, const std::vector<std::string> &argumentos) {
    LinhaGit l;
    l.argv = {"git", "-C", pasta.native(), "-c", "core.quotepath=off", "--no-pager"};
    l.argv.insert(l.argv.end(), argumentos.begin(), argumentos.end());
    // An inherited GIT_DIR, GIT_WORK_TREE or GIT_INDEX_FILE would make git work on something other
    // than what it finds from `pasta`.
    l.opcoes.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "LANGUAGE"};
    l.opcoes.set_env = {{"LC_ALL", "C.UTF-8"}};
    return l;
}

Result<std::string> executar_git(const std::filesystem::path &pasta,
                                    const std::vector<std::string> &argumentos) {
    const auto linha = linha_git(pasta, argumentos);
    auto r = run_process(linha.argv, linha.opcoes);
    if (!r)
        return fail("no-git", r.error().detail);
    if (r->status != 0)
        return fail(classificar_falha_git(utf8_lossy(r->erro)), r->erro);
    if (utf8_valid(r->saida))
        return std::move(r->saida);
    return utf8_lossy(r->saida);
}

void respond_json(Reply &resposta, const Result<nlohmann::ordered_json> &valor) {
    if (!valor) {
        resposta.reject(valor.error().code);
        return;
    }
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw.
    resposta.resolve_text(valor->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void respond_error(Reply &resposta, const nlohmann::json &valor) {
    resposta.reject(valor);
}

} // namespace brindlecote
