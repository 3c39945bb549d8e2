/*
 * Answers the page's four Git queries by running git in the registered folder and turning its
 * output into JSON. The public commands at the end only hand their body to run_git_blocking; the
 * body reads the arguments, resolves the folder, checks the rest and then runs git through a
 * GitRuns built with the application's time limit. Output is parsed by the functions of the commit
 * and history units. A commit's patches are streamed through a PatchReader instead of being
 * collected first, which is why the list of names has to be fetched before them.
 */
#include "git/commands.hpp"

#include <algorithm>

#include "folder/folders.hpp"
#include "git/commit.hpp"
#include "git/history.hpp"
#include "git/runner.hpp"
#include "ipc/blocking.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

using ojson = nlohmann::ordered_json;

// Runs that print diffs never start programs the repository configures (text conversion,
// external diff, a diff inside a submodule); merges are shown against their first parent so
// that one file section follows another.
const std::vector<std::string> diff_options = {"--no-textconv", "--no-ext-diff",
                                               "--submodule=short"};

// Works on its own copy of `args`; `at` must not exceed its size. The callers pass 2, which puts
// the shared options after "show" and "--format=" and before the revision and the "--" that ends
// the options.
std::vector<std::string> with_options(std::vector<std::string> args,
                                      const std::vector<std::string> &more, std::size_t at) {
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
    return args;
}

Result<ojson> branches(GitRuns &git) {
    // May fail without failing the command: with no commits yet, HEAD has nothing to resolve to,
    // and read_branches gets an empty current name.
    const auto current = git.run({"rev-parse", "--abbrev-ref", "HEAD"});
    const std::string current_name = current ? std::string(trim_spaces(*current)) : std::string();
    auto list =
        git.run({"for-each-ref", "--format=%(refname:short)%09%(objectname)", "refs/heads"});
    if (!list)
        return std::unexpected(list.error());
    auto j = ojson::array();
    for (const auto &b : read_branches(*list, current_name)) {
        ojson e;
        e["name"] = b.name;
        e["sha"] = b.sha;
        e["protected"] = false;
        j.push_back(std::move(e));
    }
    return j;
}

Result<ojson> commit_detail(GitRuns &git, const std::string &sha) {
    // The message (%B) is the last field, since it is free text that may span lines; 0x1f
    // separates the fields before it.
    auto record = git.run({"show", "-s", "--format=%H%x1f%an%x1f%aI%x1f%P%x1f%B", sha, "--"});
    if (!record)
        return std::unexpected(record.error());
    std::string_view text = *record;
    // `text` is a view into `record`, so trimming copies nothing. Only white space goes; a 0x1f at
    // the end, left by an empty message, stays as a field boundary.
    while (!text.empty() &&
           std::string_view(" \t\n\r\v\f").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    auto commit = ler_commit(text);
    if (!commit)
        return fail("failed", "unreadable commit record");
    std::vector<std::string> common = diff_options;
    common.push_back("--diff-merges=first-parent");
    // With -z the paths come raw and end in NUL, so a name holding a tab, quote or line end needs
    // no unquoting. The parsers of names and counts rely on this form.
    auto names = git.run(
        with_options({"show", "--format=", "--name-status", "-z", "-M", sha, "--"}, common, 2));
    if (!names)
        return std::unexpected(names.error());
    auto counts =
        git.run(with_options({"show", "--format=", "--numstat", "-z", "-M", sha, "--"}, common, 2));
    if (!counts)
        return std::unexpected(counts.error());
    // The patches are read as they arrive and only what the answer shows is kept: the listed
    // files' hunks up to the cut, never a whole patch of a huge file.
    PatchReader patches(shown_patches(*names), patch_bytes_kept);
    // The patch run has no -z, so its paths may be quoted; PatchReader unquotes them before asking
    // the filter. Pieces may end anywhere, even inside a line, as feed keeps the unfinished part
    // for the next call.
    auto read = git.stream(
        with_options({"show", "--format=", "--patch", "-M", "--no-color", sha, "--"}, common, 2),
        [&patches](std::string_view data) {
            patches.feed(data);
            return true;
        });
    if (!read)
        return std::unexpected(read.error());
    // finish() closes the last file's section, which no later header ends, so it has to come after
    // the whole stream. Names, counts and patches are then matched by path.
    return build_commit_detail(commit_json(*commit), *names, *counts, patches.finish());
}

// The folder of argument `id`, or the command answered with the lookup's failure.
std::optional<std::filesystem::path> folder_of(Call &c, std::uint64_t id) {
    auto folder = folder_by_id(*c.app->folders, id);
    // The failure is answered here, so on nullopt the caller returns without touching the reply.
    if (!folder) {
        respond_error(c.reply, folder.error().code);
        return std::nullopt;
    }
    return std::move(*folder);
}

void branches_body(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).index("id"), c);
    const auto folder = folder_of(c, id);
    if (!folder)
        return;
    GitRuns git(*folder, c.app->git_time_limit);
    respond_json(c.reply, branches(git));
}

void log_body(Call &c) {
    const Args a(c.request);
    BRINDLECOTE_ARG(id, a.index("id"), c);
    BRINDLECOTE_ARG(branch, a.text_or_null("branch"), c);
    BRINDLECOTE_ARG(author, a.text_or_null("author"), c);
    BRINDLECOTE_ARG(since, a.text_or_null("since"), c);
    BRINDLECOTE_ARG(until, a.text_or_null("until"), c);
    BRINDLECOTE_ARG(page, a.index("page"), c);
    const auto folder = folder_of(c, id);
    if (!folder)
        return;
    const auto args = log_arguments(branch, author, since, until, page);
    if (!args) {
        respond_error(c.reply, "invalid");
        return;
    }
    auto output = GitRuns(*folder, c.app->git_time_limit).run(*args);
    if (!output) {
        respond_error(c.reply, output.error().code);
        return;
    }
    auto commits = pagina_de_commits(*output);
    const std::uint64_t p = std::clamp<std::uint64_t>(page, 1, max_log_page);
    // One commit more than a page holds means a next page; the extra one is dropped and never
    // shown.
    const bool more = commits.size() > commits_per_page;
    if (more)
        commits.resize(commits_per_page);
    std::string answer = "{\"commits\":[";
    // The answer is written straight as text, without a JSON tree. The reserve is only an estimate
    // that saves regrowth: 1000 bytes of output with 2 commits reserve 1000 + 192 + 32 = 1224.
    answer.reserve(output->size() + commits.size() * 96 + 32);
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (i > 0)
            answer += ',';
        append_commit_json(answer, commits[i]);
    }
    answer += "],\"next\":";
    answer += more ? std::to_string(p + 1) : std::string("null");
    answer += '}';
    c.reply.resolve_text(std::move(answer));
}

void commit_body(Call &c) {
    const Args a(c.request);
    BRINDLECOTE_ARG(id, a.index("id"), c);
    BRINDLECOTE_ARG(sha, a.text("sha"), c);
    const auto folder = folder_of(c, id);
    if (!folder)
        return;
    // Comes before the first run, because `sha` stands ahead of "--" in the arguments.
    if (!sha_valido(sha)) {
        respond_error(c.reply, "invalid");
        return;
    }
    GitRuns git(*folder, c.app->git_time_limit);
    respond_json(c.reply, commit_detail(git, sha));
}

void churn_body(Call &c) {
    const Args a(c.request);
    BRINDLECOTE_ARG(id, a.index("id"), c);
    BRINDLECOTE_ARG(limit, a.index("limit"), c);
    const auto folder = folder_of(c, id);
    if (!folder)
        return;
    const std::uint64_t n = std::clamp<std::uint64_t>(limit, 1, max_churn_commits);
    // build_churn counts a commit at each 0x1e mark and steps through the NUL-ended entries
    // between them, so --format and -z must change together with it. Without a revision, git
    // starts from HEAD.
    auto output =
        GitRuns(*folder, c.app->git_time_limit)
            .run({"log", "-n", std::to_string(n), "--numstat", "--format=%x1e", "-z", "--no-merges",
                  "-M", "--no-textconv", "--no-ext-diff", "--submodule=short", "--"});
    if (!output) {
        respond_error(c.reply, output.error().code);
        return;
    }
    respond_json(c.reply, build_churn(*output));
}

} // namespace

// The bodies run through run_git_blocking, so their work must not count on being on the command
// thread.
void git_branches_command(Call &c) {
    run_git_blocking(c, branches_body);
}

void git_log_command(Call &c) {
    run_git_blocking(c, log_body);
}

void git_commit_command(Call &c) {
    run_git_blocking(c, commit_body);
}

void git_churn_command(Call &c) {
    run_git_blocking(c, churn_body);
}

} // namespace brindlecote
