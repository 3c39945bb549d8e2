// A fresh company database for store tests, with helpers that make members directly.
#pragma once

#include <gtest/gtest.h>

#include "empresa/store/banco.hpp"
#include "empresa/store/operacoes.hpp"
#include "common/temp_dir.hpp"

namespace brindlecote::test {

class LojaTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        auto c = empresa::abrir_banco(pasta.path);
        ASSERT_TRUE(c) << c.error();
        conexao = std::move(*c);
    }

    // A member made as the server start or a redemption makes one.
    empresa::MembroESessao membro(const std::string &nome, std::vector<empresa::Papel> papeis,
                                  std::int64_t agora = 100) {
        auto t = empresa::Transacao::iniciar(conexao);
        EXPECT_TRUE(t);
        auto m = empresa::criar_membro_e_sessao(conexao, nome, papeis, agora);
        EXPECT_TRUE(m) << m.error();
        EXPECT_TRUE(t->confirmar());
        return *m;
    }

    TempDir pasta;
    empresa::Conexao conexao;
};

} // namespace brindlecote::test
