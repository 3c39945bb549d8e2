#include "github/gh_token.hpp"

#include <cstdlib>

#include "github/token_form.hpp"
#include "util/process.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

const char *cli_status_text(CliStatus status) {
    return status == CliStatus::missing ? "missing" : "logged-out";
}

std::vector<std::string> gh_candidates() {
    std::vector<std::string> list = {"gh"};
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0')
        list.push_back(std::string(home) + "/.local/bin/gh");
    list.emplace_back("/home/linuxbrew/.linuxbrew/bin/gh");
    list.emplace_back("/snap/bin/gh");
    return list;
}

CliToken gh_token(const std::string &host, std::chrono::milliseconds limit) {
    ProcessOptions options;
    options.time_limit = limit;
    // A token is a few dozen characters; a tool that prints more is not answering with one.
    options.max_output = 4096;
    // Never a prompt or an update check: the tool runs without a terminal.
    options.set_env = {{"GH_PROMPT_DISABLED", "1"}, {"GH_NO_UPDATE_NOTIFIER", "1"}};
    bool ran = false;
    for (const auto &program : gh_candidates()) {
        auto out = run_process({program, "auth", "token", "--hostname", host}, options);
        if (!out) {
            if (out.error().code == "timeout")
                ran = true;
            continue;
        }
        ran = true;
        const std::string text(trim_spaces(utf8_lossy(out->out)));
        if (out->status == 0 && !out->cut && token_form(text))
            return text;
    }
    return ran ? CliStatus::logged_out : CliStatus::missing;
}

} // namespace brindlecote
