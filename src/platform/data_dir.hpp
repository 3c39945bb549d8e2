// Where the program keeps its files: the per-user application-data folder
// ($XDG_DATA_HOME/dev.tarvokine.brindlecote, default ~/.local/share/...). The same rule in the
// desktop and the --mcp role, so both find one exchange directory. Headless; any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace brindlecote {

// The application-data folder, or none when neither XDG_DATA_HOME nor HOME is set to an
// absolute path. Does not create it.
[[nodiscard]] std::optional<std::filesystem::path> app_data_dir();

} // namespace brindlecote
