// The running application behind the dispatcher: the task runtime and its blocking pool, the
// serial "ipc" thread that runs at-once commands in arrival order, and the managed states.
// Used by the desktop window and by the test host alike.
#pragma once

#include <memory>

#include "lib/chamada.hpp"

namespace brindlecote {

class Aplicacao {
  public:
    // Starts the runtime's worker threads, the blocking pool and the "ipc" thread.
    explicit Aplicacao(Plataforma *plataforma);
    ~Aplicacao(); // stops and joins every thread; pending tasks are dropped
    Aplicacao(const Aplicacao &) = delete;
    Aplicacao &operator=(const Aplicacao &) = delete;

    [[nodiscard]] App &app();

    // Queues one page request on the "ipc" thread, which dispatches it; `entrega` is called
    // exactly once, from whichever thread answers. Callable from any thread.
    void atender(Pedido pedido, Resposta::Entrega entrega);

  private:
    struct Estado;
    std::unique_ptr<Estado> m_estado;
};

} // namespace brindlecote
