// A fresh company database for store tests, with helpers that make members directly.
#pragma once

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"

namespace brindlecote::test {

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto c = company::abrir_banco(folder.path);
        ASSERT_TRUE(c) << c.error().code;
        connection = std::move(*c);
    }

    // A member made as the server start or a redemption makes one.
    company::MemberAndSession member(const std::string &nome, std::vector<company::Papel> papeis,
                                     std::int64_t now = 100) {
        auto t = company::Transaction::begin(connection);
        EXPECT_TRUE(t);
        auto m = company::criar_membro_e_sessao(connection, nome, papeis, now);
        EXPECT_TRUE(m) << m.error().code;
        EXPECT_TRUE(t->commit());
        return *m;
    }

    TempDir folder;
    company::Connection connection;
};

} // namespace brindlecote::test
