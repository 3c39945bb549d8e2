// The one way to replace a file that must never be left half-written: a uniquely named
// temporary file in the same folder, fsync, rename over the target, fsync of the folder.
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

#include "util/result.hpp"

namespace brindlecote {

// Writes `dados` to `destino` atomically with permission bits `modo`. On failure the target
// keeps its old contents and no temporary file is left behind. Safe to call from any thread.
// With `sincronizar` false both fsyncs are skipped: readers and other writers still see the old
// or the new file whole, but a power cut may bring the old contents back. For files rewritten
// many times a second whose last moments may be lost (a log), not for records.
[[nodiscard]] Result<void> write_atomic(const std::filesystem::path &destino,
                                               std::string_view dados, mode_t modo = 0644,
                                               bool sincronizar = true);

} // namespace brindlecote
