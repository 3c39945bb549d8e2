#include "util/json_strict.hpp"

#include <string>
#include <vector>

namespace brindlecote {

namespace {

using json = nlohmann::json;

// Builds the value on an explicit stack; refuses a key already present in its object.
class Construtor {
  public:
    bool repetida = false;
    std::string erro;

    json resultado;

    bool null() { return valor(nullptr); }
    bool boolean(bool v) { return valor(v); }
    bool number_integer(json::number_integer_t v) { return valor(v); }
    bool number_unsigned(json::number_unsigned_t v) { return valor(v); }
    bool number_float(json::number_float_t v, const std::string &) { return valor(v); }
    bool string(std::string &v) { return valor(std::move(v)); }
    bool binary(json::binary_t &v) { return valor(json::binary(std::move(v))); }

    bool start_object(std::size_t) { return abrir(json::object()); }
    bool key(std::string &k) {
        json &objeto = *m_pilha.back();
        if (objeto.contains(k)) {
            repetida = true;
            return false;
        }
        m_chave = &objeto[k];
        return true;
    }
    bool end_object() {
        m_pilha.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return abrir(json::array()); }
    bool end_array() {
        m_pilha.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) {
        erro = e.what();
        return false;
    }

  private:
    // Places a value where the parser stands: the root, the pending key, or the open array.
    json *colocar(json &&v) {
        if (m_pilha.empty()) {
            resultado = std::move(v);
            return &resultado;
        }
        json &topo = *m_pilha.back();
        if (topo.is_array()) {
            topo.push_back(std::move(v));
            return &topo.back();
        }
        *m_chave = std::move(v);
        return m_chave;
    }
    bool valor(json &&v) {
        colocar(std::move(v));
        return true;
    }
    bool abrir(json &&v) {
        m_pilha.push_back(colocar(std::move(v)));
        return true;
    }

    std::vector<json *> m_pilha;
    json *m_chave = nullptr;
};

} // namespace

Result<nlohmann::json> parse_json_unique_keys(std::string_view texto, std::size_t limite) {
    if (auto verificado = check_json_text(texto, limite); !verificado)
        return std::unexpected(verificado.error());
    Construtor construtor;
    bool ok = false;
    try {
        ok = json::sax_parse(texto.begin(), texto.end(), &construtor);
    } catch (const json::exception &e) {
        return fail("invalid", e.what());
    }
    if (construtor.repetida)
        return fail("duplicate-key", "a key appears twice in one object");
    if (!ok)
        return fail("invalid", construtor.erro);
    return std::move(construtor.resultado);
}

} // namespace brindlecote
