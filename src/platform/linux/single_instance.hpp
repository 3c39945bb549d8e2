// Single-instance guard. The first copy of the program takes an exclusive lock on a file in the
// user's runtime folder and listens on a Unix socket beside it for as long as it runs. A later
// launch finds the lock taken, connects, sends its arguments and working directory, waits for
// the acknowledgement and exits. The lock, not the socket file, says who runs: a socket left by
// a crashed copy is simply replaced. Only connections from the same user are served.
//
// Message (second launch → running copy): "brindlecote-1\0", the working directory and "\0",
// then every argument followed by "\0"; the sender then shuts its side down. The running copy
// answers one byte, "1". Arguments are bytes: they need not be valid UTF-8. Headless.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "util/result.hpp"

namespace brindlecote {

struct SecondInstance {
    std::vector<std::string> arguments; // program path first
    std::string work_dir;
};

// How long the guard waits. A launch that finds the guard taken keeps trying to hand over for
// `hand_over` in all (the running copy is briefly unreachable between its lock and its listen)
// and waits `answer` for the acknowledgement of each try; the running copy waits `read` for
// each part of a message.
struct InstanceWaits {
    std::chrono::milliseconds hand_over{5000};
    std::chrono::milliseconds answer{4000};
    std::chrono::milliseconds read{2000};
};

class InstanceGuard {
  public:
    // Takes the guard named `name` in `dir` (created 0700 when missing), or hands `arguments`
    // and `work_dir` to the copy that holds it. Returns the guard when this is the first
    // copy, null when the running copy acknowledged the hand-over. Fails ("failed") when the
    // folder or lock cannot be used, or ("no-answer") when a copy holds the lock but does not
    // acknowledge within `waits.hand_over`.
    [[nodiscard]] static Result<std::unique_ptr<InstanceGuard>>
    take(const std::filesystem::path &dir, std::string_view name,
         std::span<const std::string> arguments, const std::string &work_dir,
         InstanceWaits waits = {});

    // The user's runtime folder: $XDG_RUNTIME_DIR, else the cache folder ($XDG_CACHE_HOME or
    // ~/.cache). None when neither can be determined.
    [[nodiscard]] static std::optional<std::filesystem::path> default_dir();

    // Starts serving hand-overs on a thread of its own; `on_receive` runs on that thread, once per
    // second launch, after the acknowledgement was sent. Call at most once.
    void listen_for(std::function<void(SecondInstance)> on_receive);

    ~InstanceGuard(); // stops serving, releases the lock
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

  private:
    InstanceGuard(int lock, int listener, std::filesystem::path socket, InstanceWaits waits);
    void serve(const std::function<void(SecondInstance)> &on_receive);

    InstanceWaits m_waits;
    int m_lock;
    int m_listener;
    int m_stop[2] = {-1, -1}; // a pipe that wakes the serving thread when the guard goes away
    std::filesystem::path m_socket;
    std::thread m_thread;
};

// Reads a hand-over message; none when it is not one (wrong prefix, no working directory).
[[nodiscard]] std::optional<SecondInstance> read_instance_message(std::string_view message);
[[nodiscard]] std::string write_instance_message(std::span<const std::string> arguments,
                                                 const std::string &work_dir);

} // namespace brindlecote
