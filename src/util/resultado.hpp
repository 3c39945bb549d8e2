// Errors cross function boundaries as values: a short code for the caller, a detail for logs.
#pragma once

#include <expected>
#include <string>

namespace brindlecote {

struct Falha {
    std::string codigo;  // the short text the caller sees ("not-repo", "busy", ...)
    std::string detalhe; // free text for standard error; never shown to the page
};

template <class T> using Resultado = std::expected<T, Falha>;

inline std::unexpected<Falha> falha(std::string codigo, std::string detalhe = {}) {
    return std::unexpected(Falha{std::move(codigo), std::move(detalhe)});
}

} // namespace brindlecote
