// Projects and their numbered versions: publication, the list with each project's latest
// version, and the latest file. The file text is kept exactly as handed over.
#include <limits>

#include "empresa/store/banco.hpp"
#include "empresa/store/operacoes.hpp"
#include "util/utf8.hpp"

namespace brindlecote::empresa {

// The role check, the number and both writes share one transaction, so no other connection can
// write between them. An early return after the start leaves `t` unconfirmed, and its destructor
// rolls back.
Ou<std::uint32_t> publicar_versao(Conexao &c, std::string_view projeto_id, std::string_view nome,
                                  std::string_view membro_id, std::string_view arquivo,
                                  std::int64_t agora) {
    // The trimmed name is what gets stored. The id is trimmed only for the emptiness test and is
    // bound as given.
    const std::string_view nome_aparado = trim_spaces(nome);
    if (trim_spaces(projeto_id).empty() || nome_aparado.empty())
        return erro("Informe o projeto e seu nome.");
    // Taking the write lock before the reads keeps two publishers from computing the same number.
    // The statements are declared after `t`, so they end, and are reset, before its rollback runs.
    auto t = Transacao::iniciar(c);
    if (!t)
        return erro(t.error());
    auto membro = membro_ativo_por_id(c, membro_id);
    if (!membro)
        return erro(membro.error());
    if (!*membro)
        return erro("Membro não encontrado.");
    if (!tem_papel((*membro)->papeis, Papel::admin) && !tem_papel((*membro)->papeis, Papel::dev))
        return erro("Só quem é dev publica.");

    // `max` over no rows is NULL, and `coalesce` makes it 0, so a first publication becomes
    // version 1; with versions 1 to 3 stored, the next is 4.
    auto maior = Consulta::preparar(
        c, "SELECT coalesce(max(numero), 0) FROM versoes WHERE projeto_id = ?1");
    if (!maior)
        return erro(maior.error());
    maior->texto(1, projeto_id);
    auto atual = primeira_coluna_numero(*maior);
    if (!atual)
        return erro(atual.error());
    // At 4294967295 the sum below would wrap to 0.
    if (*atual == std::numeric_limits<std::uint32_t>::max())
        return erro("Limite de versões atingido.");
    const std::uint32_t numero = *atual + 1;

    // On a conflict only `nome` changes, so `criado_em` keeps the time of the first publication.
    auto projeto = Consulta::preparar(c, "INSERT INTO projetos (id, nome, criado_em)"
                                         " VALUES (?1, ?2, ?3)"
                                         " ON CONFLICT (id) DO UPDATE SET nome = excluded.nome");
    if (!projeto)
        return erro(projeto.error());
    if (auto r = projeto->texto(1, projeto_id).texto(2, nome_aparado).inteiro(3, agora).executar();
        !r)
        return erro(r.error());
    auto versao = Consulta::preparar(c, "INSERT INTO versoes (projeto_id, numero, membro_id,"
                                        " publicada_em, arquivo) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!versao)
        return erro(versao.error());
    // The file is bound without a copy, so the caller's `arquivo` must stay alive until `versao`
    // ends on return. A bind that fails in the chain surfaces in `executar`.
    if (auto r = versao->texto(1, projeto_id)
                     .inteiro(2, numero)
                     .texto(3, membro_id)
                     .inteiro(4, agora)
                     .texto_sem_copia(5, arquivo)
                     .executar();
        !r)
        return erro(r.error());
    // The number is returned only once the commit succeeds.
    if (auto r = t->confirmar(); !r)
        return erro(r.error());
    return numero;
}

// Inner joins leave out a project without versions. The publisher's name is the one in `membros`
// now, and removed members are not filtered out.
Ou<std::vector<ProjetoInfo>> listar_projetos_publicados(Conexao &c) {
    auto q = Consulta::preparar(
        c, "SELECT p.id, p.nome, v.numero, v.publicada_em, m.nome"
           " FROM projetos p"
           " JOIN versoes v ON v.projeto_id = p.id"
           "  AND v.numero = (SELECT max(numero) FROM versoes WHERE projeto_id = p.id)"
           " JOIN membros m ON m.id = v.membro_id"
           " ORDER BY p.nome COLLATE NOCASE, p.id");
    if (!q)
        return erro(q.error());
    return q->coletar([](Consulta &l) -> Ou<ProjetoInfo> {
        const std::int64_t numero = l.col_inteiro(2);
        // The column is read as 64 bits, so the range is tested before narrowing: 4294967296 would
        // otherwise become 0. One bad row fails the whole list, because `coletar` stops at the
        // first error.
        if (numero < 0 || numero > std::numeric_limits<std::uint32_t>::max())
            return erro("out of range integral type conversion attempted");
        return ProjetoInfo{
            l.col_texto(0), l.col_texto(1),
            VersaoInfo{static_cast<std::uint32_t>(numero), l.col_inteiro(3), l.col_texto(4)}};
    });
}

Ou<std::optional<std::string>> ultima_versao(Conexao &c, std::string_view projeto_id) {
    auto q = Consulta::preparar(
        c, "SELECT arquivo FROM versoes WHERE projeto_id = ?1 ORDER BY numero DESC LIMIT 1");
    if (!q)
        return erro(q.error());
    q->texto(1, projeto_id);
    auto r = q->passo();
    if (!r)
        return erro(r.error());
    // No row gives an empty optional, which differs from a stored file with empty text.
    if (!*r)
        return std::optional<std::string>();
    return std::optional<std::string>(q->col_texto(0));
}

} // namespace brindlecote::empresa
