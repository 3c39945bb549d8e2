// Starting the program again in place of the running process, after an update replaced its
// files. Headless; any thread.
#pragma once

#include <filesystem>

#include "util/result.hpp"

namespace brindlecote {

// Replaces this process with `program`, given this process's own arguments after its name and
// the same environment. The single-instance guard's descriptors are closed on exec, so the new
// image takes the guard anew instead of handing over to itself and exiting. Returns only when
// the exec failed, with the system's text.
[[nodiscard]] Result<void> exec_program(const std::filesystem::path &program);

} // namespace brindlecote
