// The dispatcher's rules over a table of commands: find a command by name, run it at once (on the
// calling "ipc" thread) or as a task on the runtime, answer once. The application's own table
// lives in app/dispatcher; tests run these rules over tables of their own.
#pragma once

#include <span>
#include <string_view>

#include "ipc/call.hpp"

namespace brindlecote {

// At once: runs inside the dispatch, on the calling thread. Task: moved onto the runtime.
enum class Mode { now, task };

struct Command {
    std::string_view name;
    Mode mode;
    void (*body)(Call &);
};

// Finds `name` in `table` (length first, then bytes; exact, no folding); null when absent.
[[nodiscard]] const Command *find_in(std::span<const Command> table, std::string_view name);

// Returns true when the name is in `table`: an at-once command has answered on return, a task
// command has been moved onto `call.app->runtime` and answers when it ends. Returns false for
// any other name and leaves `call` untouched (unanswered). A body that throws is answered with
// the "failed" refusal (unless it had answered already) and the reason is written to standard
// error; nothing it throws leaves this call or the task.
// Must not run on the GTK main thread.
[[nodiscard]] bool dispatch_with_table(std::span<const Command> table, Call &call);

} // namespace brindlecote
