/*
 * Answers the page's four Git queries on a registered folder: its branches, a page of the log, one
 * commit in detail and the churn of recent commits. A command reads its arguments, turns the id
 * into a path through pasta_de, checks what is left to check, runs git through executar_git and
 * hands the output to a parser whose result becomes the JSON reply. The git runs of one command
 * follow one another, and the first one whose failure matters ends the command with its error. No
 * state is kept between calls.
 */
#include "git/comandos.hpp"

#include <algorithm>

#include "folder/folders.hpp"
#include "git/commit.hpp"
#include "git/executar_git.hpp"
#include "git/historico.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

using ojson = nlohmann::ordered_json;

// Runs that print diffs never start programs the repository configures (text conversion,
// external diff); merges are shown against their first parent so that one file section
// follows another.
const std::vector<std::string> opcoes_diff = {"--no-textconv", "--no-ext-diff"};

// Takes `args` by value, so the caller's list stays as it was. `posicao` must not exceed
// args.size(). With {"show", "--format=", "--numstat", ...} and position 2, the extra options land
// right after "--format=", ahead of the revision and the closing "--".
std::vector<std::string> com(std::vector<std::string> args, const std::vector<std::string> &mais,
                             std::size_t posicao) {
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(posicao), mais.begin(), mais.end());
    return args;
}

Result<ojson> branches(const std::filesystem::path &pasta) {
    // A failure here is tolerated: HEAD resolves to nothing in a repository without commits, and
    // the list is then read with an empty current name. Only a failure of for-each-ref below fails
    // the command.
    const auto atual = executar_git(pasta, {"rev-parse", "--abbrev-ref", "HEAD"});
    const std::string nome_atual = atual ? std::string(trim_spaces(*atual)) : std::string();
    auto lista = executar_git(
        pasta, {"for-each-ref", "--format=%(refname:short)%09%(objectname)", "refs/heads"});
    if (!lista)
        return std::unexpected(lista.error());
    auto j = ojson::array();
    for (const auto &b : ler_branches(*lista, nome_atual)) {
        ojson e;
        e["name"] = b.name;
        e["sha"] = b.sha;
        e["protected"] = false;
        j.push_back(std::move(e));
    }
    return j;
}

Result<ojson> detalhe(const std::filesystem::path &pasta, const std::string &sha) {
    // The fields are split by the byte 0x1f, and the message (%B) comes last because it is free
    // text of many lines. The closing "--" makes git take `sha` as a revision, never as a path.
    auto registro =
        executar_git(pasta, {"show", "-s", "--format=%H%x1f%an%x1f%aI%x1f%P%x1f%B", sha, "--"});
    if (!registro)
        return std::unexpected(registro.error());
    std::string_view texto = *registro;
    // Drops the line ends git puts after the message. The separator 0x1f is not in the set, so a
    // commit with an empty message keeps its last field boundary.
    while (!texto.empty() && std::string_view(" \t\n\r\v\f").find(texto.back()) != std::string_view::npos)
        texto.remove_suffix(1);
    auto commit = ler_commit(texto);
    if (!commit)
        return fail("failed", "unreadable commit record");
    std::vector<std::string> comuns = opcoes_diff;
    comuns.push_back("--diff-merges=first-parent");
    // Three runs over the same diff, with the same rename detection (-M) and the same merge rule,
    // so that the file names, line counts and patches describe the same set of files when
    // montar_detalhe joins them.
    auto nomes = executar_git(pasta, com({"show", "--format=", "--name-status", "-M", sha, "--"},
                                         comuns, 2));
    if (!nomes)
        return std::unexpected(nomes.error());
    auto contagens = executar_git(
        pasta, com({"show", "--format=", "--numstat", "-M", sha, "--"}, comuns, 2));
    if (!contagens)
        return std::unexpected(contagens.error());
    auto patches = executar_git(
        pasta, com({"show", "--format=", "--patch", "-M", "--no-color", sha, "--"}, comuns, 2));
    if (!patches)
        return std::unexpected(patches.error());
    return montar_detalhe(commit_json(*commit), *nomes, *contagens, *patches);
}

// The folder of argument `id`, or the command answered with the lookup's failure.
std::optional<std::filesystem::path> pasta_de(Call &c, std::uint64_t id) {
    auto pasta = folder_by_id(*c.app->folders, id);
    // On failure the reply is already sent here, so a caller that gets nullopt must return without
    // answering again.
    if (!pasta) {
        respond_error(c.reply, pasta.error().code);
        return std::nullopt;
    }
    return std::move(*pasta);
}

} // namespace

void comando_git_branches(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).index("id"), c);
    const auto pasta = pasta_de(c, id);
    if (!pasta)
        return;
    respond_json(c.reply, branches(*pasta));
}

void comando_git_log(Call &c) {
    const Args a(c.request);
    BRINDLECOTE_ARG(id, a.index("id"), c);
    BRINDLECOTE_ARG(branch, a.text_or_null("branch"), c);
    BRINDLECOTE_ARG(author, a.text_or_null("author"), c);
    BRINDLECOTE_ARG(since, a.text_or_null("since"), c);
    BRINDLECOTE_ARG(until, a.text_or_null("until"), c);
    BRINDLECOTE_ARG(page, a.index("page"), c);
    const auto pasta = pasta_de(c, id);
    if (!pasta)
        return;
    const auto args = argumentos_log(branch, author, since, until, page);
    if (!args) {
        respond_error(c.reply, "invalid");
        return;
    }
    auto saida = executar_git(*pasta, *args);
    if (!saida) {
        respond_error(c.reply, saida.error().code);
        return;
    }
    auto commits = pagina_de_commits(*saida);
    const std::uint64_t p = std::clamp<std::uint64_t>(page, 1, pagina_maxima);
    ojson pagina;
    // A commit beyond the page size only proves that another page exists; it is cut off before the
    // list is built. Page 0 counts as page 1, so its `next` is 2.
    const bool mais = commits.size() > commits_por_pagina;
    if (mais)
        commits.resize(commits_por_pagina);
    auto lista = ojson::array();
    for (const auto &commit : commits)
        lista.push_back(commit_json(commit));
    pagina["commits"] = std::move(lista);
    pagina["next"] = mais ? ojson(p + 1) : ojson(nullptr);
    respond_json(c.reply, pagina);
}

void comando_git_commit(Call &c) {
    const Args a(c.request);
    BRINDLECOTE_ARG(id, a.index("id"), c);
    BRINDLECOTE_ARG(sha, a.text("sha"), c);
    const auto pasta = pasta_de(c, id);
    if (!pasta)
        return;
    // Checked before any git run, because the text is placed on git's command line ahead of the
    // "--".
    if (!sha_valido(sha)) {
        respond_error(c.reply, "invalid");
        return;
    }
    respond_json(c.reply, detalhe(*pasta, sha));
}

void comando_git_churn(Call &c) {
    const Args a(c.request);
    BRINDLECOTE_ARG(id, a.index("id"), c);
    BRINDLECOTE_ARG(limite, a.index("limit"), c);
    const auto pasta = pasta_de(c, id);
    if (!pasta)
        return;
    const std::uint64_t n = std::clamp<std::uint64_t>(limite, 1, maximo_commits_churn);
    // The byte 0x1e printed for each commit marks where its line counts begin. Merges are left out
    // of both the output and the count given to -n. A limit of 0 becomes 1.
    auto saida = executar_git(*pasta, {"log", "-n", std::to_string(n), "--numstat",
                                       "--format=%x1e", "--no-merges", "-M", "--no-textconv",
                                       "--no-ext-diff", "--"});
    if (!saida) {
        respond_error(c.reply, saida.error().code);
        return;
    }
    respond_json(c.reply, montar_churn(*saida));
}

} // namespace brindlecote
