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

// Passing a failure on. `BRINDLECOTE_TRY(x, expr);` takes the value of `expr`, a Result, into
// a new variable `x`, or returns that Result's failure from the calling function, whose result
// is a Result of any type. `BRINDLECOTE_CHECK(expr);` does the same for a Result whose value is
// not needed (a Result<void>).
#define BRINDLECOTE_TRY(var, expr)                                                                 \
    auto var##_or = (expr);                                                                        \
    if (!var##_or)                                                                                 \
        return std::unexpected(std::move(var##_or).error());                                       \
    auto var = std::move(*var##_or)

#define BRINDLECOTE_CHECK(expr)                                                                    \
    if (auto checked_or = (expr); !checked_or)                                                     \
    return std::unexpected(std::move(checked_or).error())

} // namespace brindlecote
