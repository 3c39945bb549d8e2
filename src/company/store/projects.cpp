// Projects and their numbered versions: publication, the list with each project's latest
// version, and the latest file. The file text is kept exactly as handed over.
#include <limits>

#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "util/utf8.hpp"

namespace brindlecote::company {

// Writes the project row and its next version in one transaction and returns the new number. A
// failure between `begin` and `commit` returns early, and the destructor of `t` then rolls back,
// so a renamed project never stays without its new version.
Result<std::uint32_t> publicar_versao(Connection &c, std::string_view project_id,
                                      std::string_view nome, std::string_view member_id,
                                      std::string_view file, std::int64_t now) {
    const std::string_view trimmed_name = trim_spaces(nome);
    // The id is trimmed only for this test and bound below as received; the name is stored
    // trimmed.
    if (trim_spaces(project_id).empty() || trimmed_name.empty())
        return fail("Informe o projeto e seu nome.");
    // BEGIN IMMEDIATE takes the write lock before the role check and the read of the highest
    // number. Otherwise two connections could both read 7 and both try to insert version 8.
    BRINDLECOTE_TRY(t, Transaction::begin(c));
    BRINDLECOTE_TRY(member, membro_ativo_por_id(c, member_id));
    if (!member)
        return fail(std::string(publish_member_gone));
    // Either role is enough; a member with neither is refused before anything is written.
    if (!has_role(member->papeis, Papel::admin) && !has_role(member->papeis, Papel::dev))
        return fail(std::string(publish_role_missing));

    // With no versions `max` is NULL and `coalesce` turns it into 0, so a new project starts at
    // version 1.
    BRINDLECOTE_TRY(highest,
                    Statement::prepare(
                        c, "SELECT coalesce(max(numero), 0) FROM versoes WHERE projeto_id = ?1"));
    highest.text(1, project_id);
    BRINDLECOTE_TRY(current, primeira_coluna_numero(highest));
    // Tested before the addition because the next number must fit 32 bits: 4294967294 still yields
    // 4294967295, which is the last one possible.
    if (current == std::numeric_limits<std::uint32_t>::max())
        return fail("Limite de versões atingido.");
    const std::uint32_t numero = current + 1;

    // On a known id only `nome` changes, so `criado_em` keeps the time of the first publication.
    BRINDLECOTE_TRY(project,
                    Statement::prepare(c, "INSERT INTO projetos (id, nome, criado_em)"
                                          " VALUES (?1, ?2, ?3)"
                                          " ON CONFLICT (id) DO UPDATE SET nome = excluded.nome"));
    BRINDLECOTE_CHECK(project.text(1, project_id).text(2, trimmed_name).integer(3, now).execute());
    BRINDLECOTE_TRY(version,
                    Statement::prepare(c, "INSERT INTO versoes (projeto_id, numero, membro_id,"
                                          " publicada_em, arquivo) VALUES (?1, ?2, ?3, ?4, ?5)"));
    // `file` is bound without a copy, so the caller's text must stay unchanged until `version`
    // ends with this function.
    BRINDLECOTE_CHECK(version.text(1, project_id)
                          .integer(2, numero)
                          .text(3, member_id)
                          .integer(4, now)
                          .text_no_copy(5, file)
                          .execute());
    BRINDLECOTE_CHECK(t.commit());
    return numero;
}

// The inner join on the highest number keeps one version per project: of versions 1, 2 and 5 only
// 5 matches. A project without versions is left out.
Result<std::vector<ProjetoInfo>> listar_projetos_publicados(Connection &c) {
    // NOCASE ignores case for ASCII letters only; the id settles the order of equal names.
    BRINDLECOTE_TRY(
        q, Statement::prepare(
               c, "SELECT p.id, p.nome, v.numero, v.publicada_em, m.nome"
                  " FROM projetos p"
                  " JOIN versoes v ON v.projeto_id = p.id"
                  "  AND v.numero = (SELECT max(numero) FROM versoes WHERE projeto_id = p.id)"
                  " JOIN membros m ON m.id = v.membro_id"
                  " ORDER BY p.nome COLLATE NOCASE, p.id"));
    // One row that fails makes the whole list fail; no partial list is returned.
    return q.collect([](Statement &l) -> Result<ProjetoInfo> {
        const std::int64_t numero = l.column_integer(2);
        // Checked before the cast, which would otherwise wrap: 4294967296 would become version 0.
        if (numero < 0 || numero > std::numeric_limits<std::uint32_t>::max())
            return fail("out of range integral type conversion attempted");
        return ProjetoInfo{
            l.column_text(0), l.column_text(1),
            VersaoInfo{static_cast<std::uint32_t>(numero), l.column_integer(3), l.column_text(4)}};
    });
}

// An empty optional means the project has no version; a database error comes back as a failure
// instead.
Result<std::optional<std::string>> ultima_versao(Connection &c, std::string_view project_id) {
    BRINDLECOTE_TRY(
        q,
        Statement::prepare(
            c, "SELECT arquivo FROM versoes WHERE projeto_id = ?1 ORDER BY numero DESC LIMIT 1"));
    q.text(1, project_id);
    BRINDLECOTE_TRY(r, q.step());
    if (!r)
        return std::optional<std::string>();
    // `column_text` copies the bytes, so the text outlives `q`.
    return std::optional<std::string>(q.column_text(0));
}

// Number, time, author and file come from one row of one query, so they belong together even if
// another version is published meanwhile.
Result<std::optional<LatestVersion>> latest_version_with_info(Connection &c,
                                                              std::string_view project_id) {
    BRINDLECOTE_TRY(
        q, Statement::prepare(c, "SELECT v.numero, v.publicada_em, m.nome, v.arquivo"
                                 " FROM versoes v JOIN membros m ON m.id = v.membro_id"
                                 " WHERE v.projeto_id = ?1 ORDER BY v.numero DESC LIMIT 1"));
    q.text(1, project_id);
    BRINDLECOTE_TRY(r, q.step());
    if (!r)
        return std::optional<LatestVersion>();
    const std::int64_t numero = q.column_integer(0);
    if (numero < 0 || numero > std::numeric_limits<std::uint32_t>::max())
        return fail("out of range integral type conversion attempted");
    return std::optional<LatestVersion>(LatestVersion{
        VersaoInfo{static_cast<std::uint32_t>(numero), q.column_integer(1), q.column_text(2)},
        q.column_text(3)});
}

} // namespace brindlecote::company
