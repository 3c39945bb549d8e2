#include "git/runner.hpp"

#include "util/process.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

std::string classify_git_failure(std::string_view stderr_text) {
    if (stderr_text.find("not a git repository") != std::string_view::npos)
        return "not-repo";
    if (stderr_text.find("does not have any commits") != std::string_view::npos ||
        stderr_text.find("unknown revision") != std::string_view::npos ||
        stderr_text.find("bad revision") != std::string_view::npos)
        return "empty";
    return "failed";
}

GitCommandLine git_command_line(const std::filesystem::path &folder,
                                const std::vector<std::string> &arguments) {
    GitCommandLine l;
    l.argv = {"git", "-C", folder.native(), "-c", "core.quotepath=off"};
    // Settings given here win over the repository's own .git/config. No signature is verified
    // (that runs gpg.program, gpg.ssh.program or gpg.x509.program, and its text would break the
    // record formats); no transport may be used, so a partial clone's missing object is an error
    // instead of a fetch through core.sshCommand or a remote that never answers; no file-system
    // monitor, hook, pager or colour. Patches keep git's own "a/" and "b/" prefixes and paths
    // from the repository's root, which is how their paths are read.
    for (const char *setting :
         {"log.showSignature=false", "protocol.allow=never", "core.fsmonitor=false",
          "core.hooksPath=/dev/null", "core.pager=cat", "color.ui=false",
          "i18n.logOutputEncoding=UTF-8", "diff.noprefix=false", "diff.mnemonicPrefix=false",
          "diff.srcPrefix=a/", "diff.dstPrefix=b/", "diff.relative=false"}) {
        l.argv.emplace_back("-c");
        l.argv.emplace_back(setting);
    }
    l.argv.emplace_back("--no-pager");
    l.argv.insert(l.argv.end(), arguments.begin(), arguments.end());
    l.options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "LANGUAGE"};
    // Newer git reads this and does not even try a lazy fetch; older git stops at protocol.allow.
    l.options.set_env = {{"LC_ALL", "C.UTF-8"}, {"GIT_NO_LAZY_FETCH", "1"}};
    return l;
}

Result<std::string> executar_git(const std::filesystem::path &folder,
                                 const std::vector<std::string> &arguments,
                                 std::chrono::milliseconds time_limit) {
    auto line = git_command_line(folder, arguments);
    line.options.time_limit = time_limit;
    auto r = run_process(line.argv, line.options);
    if (!r && r.error().code == "timeout")
        return fail("failed", "git ran longer than its time limit and was killed");
    if (!r)
        return fail("no-git", r.error().detail);
    if (r->status != 0)
        return fail(classify_git_failure(utf8_lossy(r->error)), r->error);
    if (utf8_valid(r->out))
        return std::move(r->out);
    return utf8_lossy(r->out);
}

void respond_json(Reply &reply, const Result<nlohmann::ordered_json> &value) {
    if (!value) {
        reply.reject(value.error().code);
        return;
    }
    reply.resolve_text(value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void respond_error(Reply &reply, const nlohmann::json &value) {
    reply.reject(value);
}

} // namespace brindlecote
