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
    l.argv = {"git", "-C", folder.native(), "-c", "core.quotepath=off", "--no-pager"};
    l.argv.insert(l.argv.end(), arguments.begin(), arguments.end());
    l.options.unset_env = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "LANGUAGE"};
    l.options.set_env = {{"LC_ALL", "C.UTF-8"}};
    return l;
}

Result<std::string> executar_git(const std::filesystem::path &folder,
                                 const std::vector<std::string> &arguments) {
    const auto line = git_command_line(folder, arguments);
    auto r = run_process(line.argv, line.options);
    if (!r)
        return fail("no-git", r.error().detail);
    if (r->status != 0)
        return fail(classify_git_failure(utf8_lossy(r->erro)), r->erro);
    if (utf8_valid(r->saida))
        return std::move(r->saida);
    return utf8_lossy(r->saida);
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
