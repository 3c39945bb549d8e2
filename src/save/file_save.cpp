/*
 * Saves the bytes of a request where the user picks, sending a recognised video through the
 * platform's re-encoder when there is one. The suggested name is cleaned before the dialog opens,
 * and the target and its permission bits are settled before writing starts. A save with an
 * identifier registers a SaveWatch in a map shared by the process; the progress and cancel
 * commands find it there and use its atomics while the save runs on the blocking pool. The entry
 * is removed once the save returns.
 */
#include "save/file_save.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

#include "ipc/blocking.hpp"
#include "util/atomic_write.hpp"
#include "util/hex.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t max_name_characters = 120;
constexpr std::string_view fallback_name = "brindlecote";

// The two characters after a "%" as a byte: two hex digits, or "+" and one hex digit (as an
// unsigned hexadecimal reader takes them). Negative when they are neither.
int escaped_byte(char first, char second) {
    // The second character must be a hex digit in both forms, so it is tested first. %41 gives 4 *
    // 16 + 1 = 65, and %+9 gives 9.
    const int low = hex_value(second);
    if (low < 0)
        return -1;
    if (first == '+')
        return low;
    const int high = hex_value(first);
    return high < 0 ? -1 : high * 16 + low;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two more characters must follow, so a % at the end or before a single character is
        // copied as it stands, as is one with no valid pair.
        if (text[i] == '%' && text.size() - i > 2) {
            const int byte = escaped_byte(text[i + 1], text[i + 2]);
            if (byte >= 0) {
                out.push_back(static_cast<char>(byte));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The code point starting at `at` of valid UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {cp, length};
}

bool refused_character(char32_t cp) {
    switch (cp) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
        return true;
    default:
        return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    }
}

// The saves the page follows, by the name it gave them.
class RunningSaves {
  public:
    std::shared_ptr<SaveWatch> start(const std::string &name) {
        auto watch = std::make_shared<SaveWatch>();
        std::lock_guard lock(m_mutex);
        // A second save under a running name takes over the entry; the first keeps its own watch
        // through its pointer.
        m_saves[name] = watch;
        return watch;
    }
    void end(const std::string &name, const std::shared_ptr<SaveWatch> &watch) {
        std::lock_guard lock(m_mutex);
        // The watch is compared too, so that an earlier save which ends does not remove a later
        // one that reused the name.
        if (auto it = m_saves.find(name); it != m_saves.end() && it->second == watch)
            m_saves.erase(it);
    }
    std::shared_ptr<SaveWatch> find(const std::string &name) {
        std::lock_guard lock(m_mutex);
        auto it = m_saves.find(name);
        return it == m_saves.end() ? nullptr : it->second;
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<SaveWatch>> m_saves;
};

RunningSaves &running_saves() {
    static RunningSaves saves;
    return saves;
}

std::string failure_text(const Failure &failure) {
    return failure.detail.empty() ? failure.code : failure.detail;
}

} // namespace

std::string suggested_file_name(std::optional<std::string_view> header) {
    std::string decoded;
    if (header && !header->empty()) {
        bool printable = true;
        for (const char c : *header) {
            const auto b = static_cast<unsigned char>(c);
            printable = printable && (b == '\t' || (b >= 32 && b <= 126));
        }
        // utf8_lossy runs after the decoding, since escapes can form invalid UTF-8 and
        // code_point_at below relies on valid text.
        if (printable)
            decoded = utf8_lossy(percent_decode(*header));
    }
    std::string kept;
    for (std::size_t at = 0; at < decoded.size();) {
        const auto [cp, length] = code_point_at(decoded, at);
        if (!refused_character(cp))
            kept.append(decoded, at, length);
        at += length;
    }
    std::string_view trimmed = trim_spaces(kept);
    while (!trimmed.empty() && trimmed.front() == '.')
        trimmed.remove_prefix(1);
    if (trimmed.empty())
        return std::string(fallback_name);
    std::string name;
    primeiros_caracteres(name, trimmed, max_name_characters);
    return name;
}

Result<Saved> save_file(Platform &platform, const std::variant<json, Bytes> &body,
                        std::optional<std::string_view> file_name_header, SaveWatch *watch,
                        std::optional<std::string_view> frames_header) {
    const auto *bytes = std::get_if<Bytes>(&body);
    if (bytes == nullptr)
        return fail("expected the file's bytes");
    const auto picked = platform.pick_save_path(suggested_file_name(file_name_header));
    if (!picked)
        return std::unexpected(picked.error());
    const auto &chosen = *picked;
    if (!chosen)
        return Saved{};
    // Where the chosen name is a link, the file it points at is the one replaced.
    std::error_code ec;
    // weakly_canonical also takes a path whose last part does not exist yet, as for a new file.
    std::filesystem::path target = std::filesystem::weakly_canonical(*chosen, ec);
    if (ec)
        target = *chosen;
    // A replaced file keeps its permission bits; a new one is readable by others as usual.
    mode_t mode = 0644;
    struct stat old {};
    // The mask 07777 keeps the set-id and sticky bits along with the permissions; a target that is
    // no regular file leaves the default 0644.
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    const auto write_as_is = [&](Saved saved) -> Result<Saved> {
        if (auto written = write_atomic(target, bytes->data, mode); !written)
            return fail(failure_text(written.error()));
        saved.written = true;
        return saved;
    };
    VideoReencoder *reencoder = platform.video_reencoder();
    const auto container = video_container(bytes->data);
    if (reencoder == nullptr || !container)
        return write_as_is({});
    // Gives the callback and the cancel flag a place when no watch was passed; it has to outlive
    // the replace_atomic call below.
    SaveWatch unwatched;
    SaveWatch &followed = watch != nullptr ? *watch : unwatched;
    VideoTarget video;
    video.max_frames = recording_frame_limit(frames_header);
    // The re-encoder's own failures are kept apart from the write's, which pass on as they are.
    std::optional<Failure> reencoding;
    // A re-encoder failure is noted in reencoding as well as returned, so a failure that leaves
    // reencoding empty came from the writing itself.
    auto written = replace_atomic(target, mode, [&](const std::filesystem::path &temporary) {
        auto done = reencoder->reencode(
            bytes->data, *container, temporary, video,
            [&](double share) { followed.done.store(share); }, followed.cancelled);
        if (!done)
            reencoding = done.error();
        return done;
    });
    if (written)
        return Saved{true, {}, {}};
    if (!reencoding)
        return fail(failure_text(written.error()));
    // Cancelled ends as a success with written false, missing and failed write the recorded bytes
    // instead, and other codes are passed on as the failure.
    const std::string &code = reencoding->code;
    if (code == "cancelled")
        return Saved{};
    // A recording the re-encoder cannot handle here is still the user's export: saved as it was
    // recorded, with the reason. A file that is no recording of the page is refused.
    if (code == "missing")
        return write_as_is({false, "missing", reencoding->detail});
    if (code == "failed")
        return write_as_is({false, "failed", {}});
    return fail(code, reencoding->detail);
}

json saved_answer(const Saved &saved) {
    // The answer is a plain true or false unless a written video carries a reason: {true,
    // "failed", ""} gives {"reencoded": false, "reason": "failed"}.
    if (!saved.written || saved.unreduced.empty())
        return saved.written;
    json answer = {{"reencoded", false}, {"reason", saved.unreduced}};
    if (!saved.missing.empty())
        answer["missing"] = saved.missing;
    return answer;
}

void file_save_command(Call &call) {
    run_blocking(call, [](Call &c) {
        if (c.app == nullptr || c.app->platform == nullptr) {
            c.reply.reject("no save dialog");
            return;
        }
        // The views taken here point into the request's headers, which must stay unchanged until
        // save_file returns.
        std::optional<std::string_view> header;
        if (auto it = c.request.headers.find("x-file-name"); it != c.request.headers.end())
            header = it->second;
        std::string name;
        std::shared_ptr<SaveWatch> watch;
        if (auto it = c.request.headers.find("x-save-id"); it != c.request.headers.end()) {
            name = it->second;
            // Registered before the dialog opens, so the progress and cancel commands can already
            // find it.
            watch = running_saves().start(name);
        }
        std::optional<std::string_view> frames;
        if (auto it = c.request.headers.find("x-video-frames"); it != c.request.headers.end())
            frames = it->second;
        auto saved = save_file(*c.app->platform, c.request.payload, header, watch.get(), frames);
        if (watch)
            running_saves().end(name, watch);
        if (saved)
            c.reply.resolve(saved_answer(*saved));
        else
            c.reply.reject(saved.error().code);
    });
}

void file_save_progress_command(Call &call) {
    BRINDLECOTE_ARG(name, Args(call.request).text("save"), call);
    // The shared pointer keeps the watch alive even if the save ends right after the lookup.
    const auto watch = running_saves().find(name);
    if (watch)
        call.reply.resolve(watch->done.load());
    else
        call.reply.resolve(nullptr);
}

void file_save_cancel_command(Call &call) {
    BRINDLECOTE_ARG(name, Args(call.request).text("save"), call);
    const auto watch = running_saves().find(name);
    // Sets the flag that save_file hands to the re-encoder; the answer tells that the save was
    // found, not that it has stopped.
    if (watch)
        watch->cancelled.store(true);
    call.reply.resolve(watch != nullptr);
}

} // namespace brindlecote
