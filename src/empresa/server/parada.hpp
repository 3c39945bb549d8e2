// The stop channel of a running company server: a one-value watch whose sending end stays
// with whoever started the server. Sending, or dropping the sending end, stops the server.
// Both ends are safe to use from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace brindlecote::empresa {

class CanalParada {
    struct Estado {
        std::mutex m;
        std::condition_variable cv;
        std::uint64_t versao = 0;
        bool fechado = false;
    };

  public:
    class Emissor {
      public:
        explicit Emissor(std::shared_ptr<Estado> e) : m_e(std::move(e)) {}
        Emissor(Emissor &&) noexcept = default;
        Emissor &operator=(Emissor &&o) noexcept {
            fechar();
            m_e = std::move(o.m_e);
            return *this;
        }
        ~Emissor() { fechar(); }
        void enviar() {
            if (!m_e)
                return;
            std::lock_guard l(m_e->m);
            ++m_e->versao;
            m_e->cv.notify_all();
        }

      private:
        void fechar() {
            if (!m_e)
                return;
            std::lock_guard l(m_e->m);
            m_e->fechado = true;
            m_e->cv.notify_all();
        }
        std::shared_ptr<Estado> m_e;
    };

    class Receptor {
      public:
        explicit Receptor(std::shared_ptr<Estado> e) : m_e(std::move(e)), m_vista(m_e->versao) {}
        // Blocks until a value is sent after this receptor was made, or the sender is gone.
        void esperar() {
            std::unique_lock l(m_e->m);
            m_e->cv.wait(l, [&] { return m_e->fechado || m_e->versao != m_vista; });
        }

      private:
        std::shared_ptr<Estado> m_e;
        std::uint64_t m_vista;
    };

    static std::pair<Emissor, Receptor> criar() {
        auto e = std::make_shared<Estado>();
        return {Emissor(e), Receptor(e)};
    }
};

} // namespace brindlecote::empresa
