// The desktop role's request handler: page files from the generated configuration's table (documents
// with the content policy) and /ipc/ commands through the HTTP-shaped channel to the
// application's dispatcher. Used by the entry and by the window benchmark.
#pragma once

#include "lib/aplicacao.hpp"
#include "lib/configuracao_app.hpp"
#include "platform/linux/janela_web.hpp"

namespace brindlecote {

// `config` and `aplicacao` must outlive the window that uses the handler.
[[nodiscard]] TratadorEsquema tratador_desktop(const ContextoGerado &config, Aplicacao &aplicacao);

} // namespace brindlecote
