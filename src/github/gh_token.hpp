// The GitHub command-line tool's token: finds `gh` and asks it for the token of the configured
// host. Each candidate is started with argv only (no shell), no standard input, and about ten
// seconds to answer before it is killed. Blocking: run it on the blocking pool. Any thread.
#pragma once

#include <chrono>
#include <string>
#include <variant>
#include <vector>

namespace brindlecote {

// "missing": no candidate could be started; "logged-out": one ran but gave no usable token.
enum class CliStatus { missing, logged_out };

using CliToken = std::variant<std::string, CliStatus>;

[[nodiscard]] const char *cli_status_text(CliStatus status);

// The programs tried in order: "gh" through PATH, then the usual per-user and add-on places
// ($HOME/.local/bin/gh, /home/linuxbrew/.linuxbrew/bin/gh, /snap/bin/gh).
[[nodiscard]] std::vector<std::string> gh_candidates();

// Runs each candidate with "auth token --hostname <host>"; the first that exits 0 with a text
// of the token form on standard output gives the token. A candidate that hangs is killed after
// `limit` and counts as having run.
[[nodiscard]] CliToken gh_token(const std::string &host,
                                std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace brindlecote
