// The company database `empresa.db`: opening and preparing it, the small row readers that the
// server start uses, and the clock, random keys and digests that every store operation uses.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "company/store/sqlite.hpp"

namespace brindlecote::company {

// Opens (creating when missing) `folder`/empresa.db in WAL mode with synchronous=FULL, foreign
// keys on and a 5,000 ms busy time-out, creates the six tables and, on the very first open,
// the company id, all in one IMMEDIATE transaction. Fails with the operating system's or the
// database's text; a failed open commits nothing. The folder is created 0700.
[[nodiscard]] Result<Connection> abrir_banco(const std::filesystem::path &folder);

// The first column of the first row; "no row" is an error.
[[nodiscard]] Result<std::string> primeira_coluna_texto(Statement &statement);
// The same as an unsigned 32-bit number; a negative value or one of 2^32 or more fails.
[[nodiscard]] Result<std::uint32_t> primeira_coluna_numero(Statement &statement);

// Whole seconds since the Unix epoch; fails before 1970.
[[nodiscard]] Result<std::int64_t> agora_s();

// 2·n lowercase hexadecimal characters from n bytes of the system's cryptographic source
// (`random_hex`); fails with "Não foi possível gerar uma chave segura: " and the source's text.
[[nodiscard]] Result<std::string> chave_aleatoria(std::size_t n);

using Digest = std::array<unsigned char, 32>;
[[nodiscard]] Digest resumo_sha256(std::string_view bytes);

} // namespace brindlecote::company
