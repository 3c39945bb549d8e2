// The back end's one error shape: errors cross function boundaries as values, a short code for
// the caller and a detail for logs.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace brindlecote {

struct Failure {
    std::string code;   // the short text the caller sees ("not-repo", "busy", ...)
    std::string detail; // free text for standard error; never shown to the page
};

template <class T> using Result = std::expected<T, Failure>;

[[nodiscard]] inline std::unexpected<Failure> fail(std::string code, std::string detail = {}) {
    return std::unexpected(Failure{std::move(code), std::move(detail)});
}

} // namespace brindlecote
