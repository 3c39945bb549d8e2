// The company's records as they travel: roles, members, the company, invitations, published
// projects and versions. Server answers are JSON values (keys come out in byte order); files
// and page results are compact text in field order. Readers accept the object form (any key
// order, unknown keys ignored, a repeated key refused) and the array form (every field, in
// field order); integers must be written as integers within their range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "company/store/sqlite.hpp"

namespace brindlecote::company {

using json = nlohmann::json;

enum class Papel { admin, dev, gerente, vendedor };

[[nodiscard]] std::string_view role_name(Papel p);
[[nodiscard]] bool has_role(const std::vector<Papel> &papeis, Papel p);

// The same roles without repetitions, in the order of their first occurrence; an empty list
// fails with "Escolha pelo menos um papel.".
[[nodiscard]] Result<std::vector<Papel>> normalizar_papeis(const std::vector<Papel> &papeis);

// The stored form: ["admin","dev"], compact.
[[nodiscard]] std::string roles_to_text(const std::vector<Papel> &papeis);
[[nodiscard]] json roles_to_json(const std::vector<Papel> &papeis);
// A role is its name as a string, or an object {"name": null}; one bad element fails all.
[[nodiscard]] Result<std::vector<Papel>> roles_from_json(const json &value);
[[nodiscard]] Result<std::vector<Papel>> roles_from_text(std::string_view text);

struct Membro {
    std::string id;
    std::string nome;
    std::vector<Papel> papeis;
    std::int64_t criado_em = 0;
    std::optional<std::int64_t> removido_em;
    bool operator==(const Membro &) const = default;
};

struct Empresa {
    std::string id;
    std::string nome;
    bool operator==(const Empresa &) const = default;
};

struct Convite {
    std::string id;
    std::vector<Papel> papeis;
    std::int64_t criado_em = 0;
    std::int64_t expira_em = 0;
    std::optional<std::int64_t> usado_em;
    std::optional<std::int64_t> revogado_em;
    bool operator==(const Convite &) const = default;
};

struct VersaoInfo {
    std::uint32_t numero = 0;
    std::int64_t publicada_em = 0;
    std::string publicada_por;
    bool operator==(const VersaoInfo &) const = default;
};

struct ProjetoInfo {
    std::string id;
    std::string nome;
    VersaoInfo ultima;
    bool operator==(const ProjetoInfo &) const = default;
};

// Writing as JSON values (server answers) and as compact text in field order (files).
[[nodiscard]] json as_json(const Membro &m);
[[nodiscard]] json as_json(const Empresa &e);
[[nodiscard]] json as_json(const Convite &c);
[[nodiscard]] json as_json(const VersaoInfo &v);
[[nodiscard]] json as_json(const ProjetoInfo &p);
[[nodiscard]] std::string as_text(const Membro &m);
[[nodiscard]] std::string as_text(const Empresa &e);
[[nodiscard]] std::string as_text(const ProjetoInfo &p);
[[nodiscard]] std::string as_text(const VersaoInfo &v);

// Reading from a JSON value (its keys are already unique) or from text (a repeated key in any
// object is refused). The failure text is for logs only.
[[nodiscard]] Result<Membro> member_from_json(const json &v);
[[nodiscard]] Result<Empresa> company_from_json(const json &v);
[[nodiscard]] Result<VersaoInfo> version_from_json(const json &v);
[[nodiscard]] Result<ProjetoInfo> project_from_json(const json &v);
[[nodiscard]] Result<Membro> member_from_text(std::string_view text);
[[nodiscard]] Result<Empresa> company_from_text(std::string_view text);
[[nodiscard]] Result<VersaoInfo> version_from_text(std::string_view text);
[[nodiscard]] Result<ProjetoInfo> project_from_text(std::string_view text);

// Parses text with the repeated-key refusal, for callers that read a record inside a larger
// answer (a list of projects, a join answer).
[[nodiscard]] Result<json> json_from_text(std::string_view text);

} // namespace brindlecote::company
