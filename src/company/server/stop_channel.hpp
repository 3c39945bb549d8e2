// The stop channel of a running company server: a one-value watch whose sending end stays
// with whoever started the server. Sending, or dropping the sending end, stops the server.
// Both ends are safe to use from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace brindlecote::company {

class StopChannel {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        std::uint64_t version = 0;
        bool closed = false;
    };

  public:
    class Sender {
      public:
        explicit Sender(std::shared_ptr<State> e) : m_state(std::move(e)) {}
        Sender(Sender &&) noexcept = default;
        Sender &operator=(Sender &&o) noexcept {
            close();
            m_state = std::move(o.m_state);
            return *this;
        }
        ~Sender() { close(); }
        void send() {
            if (!m_state)
                return;
            std::lock_guard l(m_state->m);
            ++m_state->version;
            m_state->cv.notify_all();
        }

      private:
        void close() {
            if (!m_state)
                return;
            std::lock_guard l(m_state->m);
            m_state->closed = true;
            m_state->cv.notify_all();
        }
        std::shared_ptr<State> m_state;
    };

    class Receiver {
      public:
        explicit Receiver(std::shared_ptr<State> e)
            : m_state(std::move(e)), m_seen(m_state->version) {}
        // Blocks until a value is sent after this receiver was made, or the sender is gone.
        void wait() {
            std::unique_lock l(m_state->m);
            m_state->cv.wait(l, [&] { return m_state->closed || m_state->version != m_seen; });
        }

      private:
        std::shared_ptr<State> m_state;
        std::uint64_t m_seen;
    };

    static std::pair<Sender, Receiver> create() {
        auto e = std::make_shared<State>();
        return {Sender(e), Receiver(e)};
    }
};

} // namespace brindlecote::company
