// The one door from the page to the back end: finds a command by name, takes its arguments,
// runs it at once (on the calling "ipc" thread) or as a task on the runtime, answers once.
#pragma once

#include <span>
#include <string_view>

#include "lib/chamada.hpp"

namespace brindlecote {

enum class Modo { agora, tarefa };

struct Comando {
    std::string_view nome;
    Modo modo;
    void (*corpo)(Chamada &);
};

// Finds `nome` in the command table (length first, then bytes; exact, no folding).
[[nodiscard]] const Comando *achar_comando(std::string_view nome);

// Returns true when the name is in the table: an at-once command has answered on return, a task
// command has been moved onto `app.runtime` and answers when it ends. Returns false for any
// other name and leaves `chamada` untouched (unanswered). Must not run on the GTK main thread.
[[nodiscard]] bool despachar_comando(Chamada &chamada);

// The same rules over another table; `despachar_comando` is this over the real one. Lets tests
// run the real dispatch (at-once versus task, answering once) against commands of their own.
[[nodiscard]] bool despachar_com_tabela(std::span<const Comando> tabela, Chamada &chamada);

// The shell's side of a request: its own "plugin:" commands first, then the dispatcher, and
// "Command <name> not found" for names neither knows.
void atender_pedido(Chamada chamada);

} // namespace brindlecote
