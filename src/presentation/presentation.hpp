// The back end's check and rebuild of a presentation file: what the company server accepts
// for publication and what the member's side checks before sending and after fetching. The
// rebuilt file carries only the known parts, with texts cut and counts normalised.
// Pure functions on parsed values; callable from any thread.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace brindlecote {

// True when `file` is an acceptable presentation file: no secret-looking key with a text
// value anywhere, only the known top-level and model keys, kind and version exact (version an
// integer 1), a sound model, and commits without patches. The walk over the whole value uses
// an explicit stack, so depth costs memory, not the call stack.
[[nodiscard]] bool apresentacao_valida(const nlohmann::json &file);

// The rebuilt file, or nothing when `apresentacao_valida` refuses `file`.
[[nodiscard]] std::optional<nlohmann::json> verificar_arquivo(const nlohmann::json &file);
// The same, taking the model over from `file` instead of copying it (a large file is mostly
// model). `file` is left in an unspecified state.
[[nodiscard]] std::optional<nlohmann::json> verificar_arquivo(nlohmann::json &&file);

} // namespace brindlecote
