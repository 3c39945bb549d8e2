// Serving from the page's own table; lives beside the generated table it reads.
#include "lib/arquivos_embutidos.hpp"

namespace brindlecote {

ArquivoServido servir_arquivo(std::string_view caminho) {
    return servir_de(tabela_pagina(), caminho);
}

} // namespace brindlecote
