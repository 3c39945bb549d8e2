// Saving a file the page made (a presentation, a deck, a video, a prompt text) where the user
// chooses in the native save dialog. The request body is the file's raw bytes; the suggested
// name travels percent-encoded in the header `x-file-name`. The file is written through the
// atomic-write helper, so a failed or interrupted save leaves the old file whole.
#pragma once

#include <atomic>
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

// One save that may re-encode a video, as the page follows it: the share of the re-encoding done
// (0 to 1) and whether the page cancelled the save.
struct SaveWatch {
    std::atomic<double> done{0};
    std::atomic<bool> cancelled{false};
};

// What a save did: whether the file was written (false: the dialog was cancelled, or the save
// was cancelled through its watch) and, for a recorded video written as the page recorded it
// because it could not be re-encoded, why: "missing" (then `missing` names the element that is
// not installed and its package) or "failed".
struct Saved {
    bool written = false;
    std::string unreduced;
    std::string missing;
    friend bool operator==(const Saved &, const Saved &) = default;
};

// Shows the save dialog for `body` and writes it where the user chose, always through the
// atomic-write helper. A recorded video (MP4 or WebM) is written through the platform's video
// re-encoder when it has one, so the file holds the export's bit rate and key-frame spacing;
// `frames_header` (the header `x-video-frames`) is how many frames the page recorded, which
// bounds what the re-encoder takes. When the re-encoding cannot run or fails, the page's own
// bytes are written instead and the answer says why. A save cancelled through `watch` before or
// while the re-encoding runs is not written and leaves no file. Fails with "expected the file's
// bytes" for a JSON body (no dialog shown); with the re-encoder's refusal ("video-codec",
// "video-size", "video-length", "video-empty", "video-unreadable") for a video that is not one
// the page records, written nowhere; or with the system's error text when the file cannot be
// written. On every failure an existing file at that place keeps its old contents. Blocks until
// the dialog closes: call it off the GTK main thread.
[[nodiscard]] Result<Saved> save_file(Platform &platform, const std::variant<json, Bytes> &body,
                                      std::optional<std::string_view> file_name_header,
                                      SaveWatch *watch = nullptr,
                                      std::optional<std::string_view> frames_header = {});

// The answer `file_save` gives the page for a save: true (written), false (not written), or,
// for a video written as recorded, {"reencoded": false, "reason": "missing" | "failed"} with
// "missing" naming the element and its package for the first reason.
[[nodiscard]] json saved_answer(const Saved &saved);

// The page command `file_save`: runs `save_file` on the blocking pool and answers with
// `saved_answer` or the error text. A save whose request carries the header `x-save-id` can be
// followed and cancelled under that name while it runs.
void file_save_command(Call &call);
// `file_save_progress` {save}: the share of the named save's re-encoding done, or null when no
// save of that name runs.
void file_save_progress_command(Call &call);
// `file_save_cancel` {save}: cancels the named save; true when one of that name was running.
void file_save_cancel_command(Call &call);

// The saving commands' rows of the command table.
inline constexpr Command save_commands[] = {
    {"file_save", Mode::task, &file_save_command},
    {"file_save_progress", Mode::now, &file_save_progress_command},
    {"file_save_cancel", Mode::now, &file_save_cancel_command},
};

} // namespace brindlecote
