// Saving a file the page made (a presentation, a deck, a video, a prompt text) where the user
// chooses in the native save dialog. The request body is the file's raw bytes; the suggested
// name travels percent-encoded in the header `x-file-name`. The file is written through the
// atomic-write helper, so a failed or interrupted save leaves the old file whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ipc/call.hpp"
#include "ipc/dispatch.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brindlecote {

// The name to suggest for a header value (none when the header is missing): percent-decoded,
// read as UTF-8 (U+FFFD for invalid bytes), without the characters file systems refuse or
// that change the folder, trimmed, without leading dots, at most 120 characters, and
// "brindlecote" when nothing is left. A header with a byte outside tab and printable ASCII is
// ignored whole. Never fails.
[[nodiscard]] std::string suggested_file_name(std::optional<std::string_view> header);

// Shows the save dialog for `body` and writes it where the user chose. True when written, false
// when the dialog was cancelled; fails with "expected the file's bytes" for a JSON body (no
// dialog shown) or with the system's error text when the file cannot be written, in which
// case an existing file at that place keeps its old contents. Blocks until the dialog closes:
// call it off the GTK main thread.
[[nodiscard]] Result<bool> save_file(Platform &platform, const std::variant<json, Bytes> &body,
                                     std::optional<std::string_view> file_name_header);

// The page command `file_save`: runs `save_file` on the blocking pool and answers true, false
// or the error text.
void file_save_command(Call &call);

// The saving command's row of the command table.
inline constexpr Command save_commands[] = {
    {"file_save", Mode::task, &file_save_command},
};

} // namespace brindlecote
