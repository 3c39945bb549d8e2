/*
 * Answers the folder commands by joining the recent list, the registry of open folders, the tree
 * walk and the file reader. Picking and the tree walk go through run_blocking, while the other
 * commands do their work directly in the handler. A picked or reopened folder is made canonical
 * before it is recorded and opened; tree and read requests find their folder by id. Failures reach
 * the page as short codes, results as JSON text or null.
 */
#include "folder/commands.hpp"

#include <cstdio>
#include <system_error>

#include "folder/folders.hpp"
#include "folder/reader.hpp"
#include "folder/recent.hpp"
#include "folder/tree_walk.hpp"
#include "ipc/blocking.hpp"
#include "platform/platform.hpp"
#include "util/json_string.hpp"

namespace brindlecote {

namespace {

// Opens a canonical folder: first in the recent list, then registered.
void open_and_answer(Call &c, const std::filesystem::path &real_path) {
    remember_recent(c.app->data_dir, real_path);
    auto info = open_folder(real_path, *c.app->folders);
    // A failure here rejects the call but leaves the earlier remember_recent in place.
    if (!info) {
        c.reply.reject(info.error().code);
        return;
    }
    c.reply.resolve_text(folder_info_json(*info));
}

// Why a chosen folder could not be opened: "gone", "denied" or "unreadable".
std::string_view pick_failure_code(const std::error_code &ec) {
    // Comparing with std::errc matches portable conditions rather than raw system numbers. Errors
    // outside both groups, such as a loop of symbolic links, fall through to "unreadable".
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return "gone";
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return "denied";
    return "unreadable";
}

void pick_and_answer(Call &c) {
    if (c.app->platform == nullptr) {
        c.reply.reject("no folder dialog");
        return;
    }
    const auto chosen = c.app->platform->pick_folder();
    // The result has two layers: the outer one is empty when the dialog itself failed, the inner
    // one when it gave no folder. Only the first is an error, so the order of the two checks
    // matters, and the path needs two dereferences below.
    if (!chosen) {
        c.reply.reject(chosen.error().code);
        return;
    }
    if (!*chosen) {
        c.reply.resolve(nullptr);
        return;
    }
    std::error_code ec;
    const auto real_path = std::filesystem::canonical(**chosen, ec);
    if (ec) {
        // A code the page words in its own language; the system's English text is for the log.
        std::fprintf(stderr, "brindlecote: folder_pick: %s\n", ec.message().c_str());
        c.reply.reject(pick_failure_code(ec));
        return;
    }
    open_and_answer(c, real_path);
}

} // namespace

void folder_pick_command(Call &c) {
    run_blocking(c, pick_and_answer);
}

void folder_recent_command(Call &c) {
    std::string s = "[";
    for (const auto &path : load_recent(c.app->data_dir)) {
        // The text starts with "[", so a length above 1 means an entry is already written and a
        // comma is due.
        if (s.size() > 1)
            s += ',';
        std::error_code ec;
        // The error_code overload keeps an unreadable path from throwing and ending the whole
        // list; such an entry is reported with "exists" false and keeps its position.
        const bool exists = std::filesystem::is_directory(path, ec) && !ec;
        s += "{\"name\":";
        append_json_string(s, folder_name(path));
        s += ",\"path\":";
        append_json_string(s, path);
        s += exists ? ",\"exists\":true}" : ",\"exists\":false}";
    }
    s += ']';
    c.reply.resolve_text(std::move(s));
}

void folder_reopen_command(Call &c) {
    BRINDLECOTE_ARG(index, Args(c.request).index("index"), c);
    const auto list = load_recent(c.app->data_dir);
    // The index is a position in the list as stored now, not as it was when the page last fetched
    // it. An empty list rejects every index.
    if (index >= list.size()) {
        c.reply.reject("unknown folder");
        return;
    }
    std::error_code ec;
    const auto real_path = std::filesystem::canonical(list[index], ec);
    // Unlike picking, every failure to resolve the path is answered as "gone", whatever its cause.
    if (ec) {
        c.reply.reject("gone");
        return;
    }
    open_and_answer(c, real_path);
}

void folder_forget_command(Call &c) {
    BRINDLECOTE_ARG(index, Args(c.request).index("index"), c);
    (void)forget_recent(c.app->data_dir, index);
    c.reply.resolve(nullptr);
}

void folder_tree_command(Call &c) {
    // The lambda captures nothing and uses only the Call it is given, so it does not depend on `c`
    // outliving this function. The arguments are parsed inside it too, so their errors are
    // answered through that same Call.
    run_blocking(c, [](Call &call) {
        BRINDLECOTE_ARG(id, Args(call.request).index("id"), call);
        auto root = folder_by_id(*call.app->folders, id);
        if (!root) {
            call.reply.reject(root.error().code);
            return;
        }
        call.reply.resolve_text(walk_tree_json(*root));
    });
}

void folder_read_command(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).index("id"), c);
    BRINDLECOTE_ARG(paths, Args(c.request).text_list("paths"), c);
    // The id must resolve to a folder before any path is read; the paths are then passed on with
    // that root.
    auto root = folder_by_id(*c.app->folders, id);
    if (!root) {
        c.reply.reject(root.error().code);
        return;
    }
    c.reply.resolve_text(read_files_json(*root, paths));
}

} // namespace brindlecote
