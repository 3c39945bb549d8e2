// The desktop program's side of the exchange directory: the integration's switch and status,
// publishing snapshots, taking and answering the assistant's requests and proposals. The page
// calls these through the mcp_* commands; a test "app" calls them directly. Headless.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "mcp/exchange.hpp"

namespace brindlecote::mcp {

// What the app remembers between listings of the request folder, and the sweep that keeps the
// folder small. A request file seen claimed, answered or unreadable is remembered by name and
// inode: only the server writes "pendente", once, when it makes the file, and every rewrite
// replaces the file by a new one, so the once-a-second listing reads again only new or
// rewritten files (and unreadable ones whose size or time changed), never the others.
//
// Answered requests are removed by the server once it has read the answer. Those whose server
// went away stay until the sweep removes them, on the blocking pool: an answered one once its
// window ended and `keep_answered` passed both after that end and after the app first saw it
// answered (the server stops reading at the end of the window, so no answer is removed before
// a waiting server read it); a claimed one the same way after `keep_claimed`, as the page may
// still answer it late. Unreadable files and requests in a state of no one's are left alone.
//
// The tunables are read by the listing and the sweep; set them before the first listing.
// Everything else is thread-safe.
class RequestMemory {
  public:
    std::chrono::milliseconds keep_answered{60'000};
    std::chrono::milliseconds keep_claimed{600'000};
    // What one listing reads of files it has not seen before, newest first (at least one file);
    // the rest is left to the sweep, so a folder full of old requests never holds the listing.
    std::size_t reads_per_listing = 32;
    std::size_t bytes_per_listing = 4 * 1024 * 1024;

    // The right to run the sweep, held by one job at a time; released when destroyed, even if
    // the memory itself is gone by then (a job dropped from a stopped pool).
    class SweepTurn {
      public:
        explicit SweepTurn(std::shared_ptr<std::atomic<bool>> running)
            : m_running(std::move(running)) {}
        SweepTurn(SweepTurn &&) noexcept = default;
        SweepTurn &operator=(SweepTurn &&) = delete;
        ~SweepTurn() {
            if (m_running)
                m_running->store(false);
        }

      private:
        std::shared_ptr<std::atomic<bool>> m_running;
    };

    // A turn when the latest listing left files unread or found answered requests due for
    // removal, and no sweep runs; none otherwise.
    [[nodiscard]] std::optional<SweepTurn> take_sweep();

    // How many request files are remembered.
    [[nodiscard]] std::size_t known();

    enum class Kind { answered, claimed, unreadable };
    struct Entry {
        ino_t inode = 0;
        Kind kind = Kind::unreadable;
        std::uint64_t window_end = 0; // the request's expiraEm; 0 when it has none
        std::chrono::steady_clock::time_point first_seen;
        std::uint64_t pass = 0;
        // Unreadable files only: what fstatat said, so that one written in place (a copy being
        // made, a hand-made file) is read again once it changes.
        std::int64_t modified_ns = 0;
        std::int64_t size = -1;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };

  private:
    friend json list_requests(const std::optional<fs::path> &, std::uint64_t, RequestMemory *);
    friend void sweep_requests(const fs::path &, RequestMemory &);

    std::mutex m_lock;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_known;
    std::uint64_t m_pass = 0;
    std::uint64_t m_since = 0; // the session of the latest listing, for the sweep
    bool m_sweep_due = false;
    std::shared_ptr<std::atomic<bool>> m_sweeping = std::make_shared<std::atomic<bool>>(false);
};

// McpStatus: {ambiente, comando, ligado, registro}. `comando` is the running executable;
// `ambiente` holds the environment a server started from it needs to find this same exchange
// directory (assistants start servers with a stripped environment).
[[nodiscard]] json status(const std::optional<fs::path> &exchange, const fs::path &data_dir);

// Turns the integration on until `ate` (an ISO date-time) or off (removing every snapshot).
// Fails with "no data dir", "invalid" or the system's error text.
[[nodiscard]] Result<void> set_switch(const std::optional<fs::path> &exchange, bool on,
                                      const std::optional<std::string> &until);

// Writes a project's snapshot; false while the integration is off. Fails with "no data dir",
// "too-big" (over 2,000,000 bytes compact) or the system's error text.
[[nodiscard]] Result<bool> publish(const std::optional<fs::path> &exchange, std::string_view name,
                                   const json &snapshot);

// The pending requests inside their window, oldest first; pending ones outside it are turned
// into "erro" on the way. With `memory`, files remembered are passed over and at most its
// budget of new files is read (take_sweep then tells that the rest waits for the sweep);
// without it every file is read.
[[nodiscard]] json list_requests(const std::optional<fs::path> &exchange, std::uint64_t since,
                                 RequestMemory *memory);

// Reads the request files that the listings left unread and removes the answered and claimed
// requests whose keep is over (see RequestMemory), each under its lock. Pending requests
// outside their window for the latest listing's session become "erro" as in the listing.
// Blocks on the file system for as long as the folder takes: blocking pool only.
void sweep_requests(const fs::path &exchange, RequestMemory &memory);

// Turns pending request `id` into "erro" with the expired-request message when it is outside
// its window for session `since`; never claims it. True when it was rewritten. Fails with
// "invalid request id" or the system's error text (lock, write).
[[nodiscard]] Result<bool> expire_pedido(const fs::path &exchange, std::string_view id,
                                         std::uint64_t since);

// Moves request `id` to "fazendo" (claim), "feito" or "erro" for the session `since`. True when
// it moved. Fails with "invalid request status", "invalid request id" or the system's error text
// (lock, write). The caller checks the exchange directory exists.
[[nodiscard]] Result<bool> atualizar_pedido(const fs::path &exchange, std::string_view id,
                                            std::uint64_t since, std::string_view status,
                                            const std::optional<json> &result,
                                            const std::optional<std::string> &message);

// The proposals waiting for a verdict or for the person ("pendente", "valido"), in listing order.
[[nodiscard]] json open_proposals(const std::optional<fs::path> &exchange);

// Writes a verdict into the project's proposal; does nothing when `id` is no longer the stored
// one. Fails with "invalid", "no data dir", "gone" or the system's error text.
[[nodiscard]] Result<void> atualizar_proposta(const std::optional<fs::path> &exchange,
                                              std::string_view project, std::string_view id,
                                              std::string_view status,
                                              const std::optional<json> &problems,
                                              const std::optional<std::string> &message);

inline constexpr std::string_view expired_request_message =
    "Pedido vencido, com data inválida, de antes da abertura do app ou integração desligada. "
    "Envie outro pedido com o app aberto.";

} // namespace brindlecote::mcp
