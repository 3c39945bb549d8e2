// The one way to replace a file that must never be left half-written: a uniquely named
// temporary file in the same folder, fsync, rename over the target, fsync of the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/types.h>

#include "util/result.hpp"

namespace brindlecote {

// Writes `data` to `target` atomically with permission bits `mode`. On failure the target
// keeps its old contents and no temporary file is left behind. Safe to call from any thread.
// With `sync` false both fsyncs are skipped: readers and other writers still see the old
// or the new file whole, but a power cut may bring the old contents back. For files rewritten
// many times a second whose last moments may be lost (a log), not for records.
[[nodiscard]] Result<void> write_atomic(const std::filesystem::path &target, std::string_view data,
                                        mode_t mode = 0644, bool sync = true);

// The same for contents another writer makes: `fill` writes the whole file at the path it is
// given (a new, empty file with permission bits `mode` in the target's folder, which it may
// replace or truncate). Its failure is passed on; then, as on any failure, the temporary file is
// removed and the target keeps its old contents. Always synced.
[[nodiscard]] Result<void>
replace_atomic(const std::filesystem::path &target, mode_t mode,
               const std::function<Result<void>(const std::filesystem::path &)> &fill);

} // namespace brindlecote
