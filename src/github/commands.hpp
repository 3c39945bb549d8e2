// The page's GitHub commands: device-flow sign-in, the token kept in the credential store, and
// the command-line tool's token. The device flow's posts and the command-line tool run on the
// blocking pool, so neither a slow service nor a hung `gh` holds the command thread.
#pragma once

#include "ipc/dispatch.hpp"

namespace brindlecote {

// github_config: {"enabled": bool}, true when the client id is not blank.
void github_config_command(Call &c);
// github_device_start: the device-code endpoint's JSON, or {"error": ...}. Never rejects.
void github_device_start_command(Call &c);
// github_device_poll {deviceCode}: the token endpoint's JSON, or {"error": ...}.
void github_device_poll_command(Call &c);
// token_save {token, own}: null; rejects "not a GitHub token" or the store's error text.
void token_save_command(Call &c);
// token_load: the stored JSON value, or null. Never rejects.
void token_load_command(Call &c);
// token_clear: null. Never rejects.
void token_clear_command(Call &c);
// github_cli_status: {"status": "ready" | "missing" | "logged-out"}.
void github_cli_status_command(Call &c);
// github_cli_token: the command-line tool's token; rejects "missing" or "logged-out".
void github_cli_token_command(Call &c);

// True when `code` is 8 to 128 ASCII letters, digits, "-" or "_".
[[nodiscard]] bool device_code_form(std::string_view code);

// The GitHub rows of the command table, taken by the application's table and dispatched by the
// GitHub tests.
inline constexpr Command github_commands[] = {
    {"github_config", Mode::now, &github_config_command},
    {"github_device_start", Mode::task, &github_device_start_command},
    {"github_device_poll", Mode::task, &github_device_poll_command},
    {"token_save", Mode::now, &token_save_command},
    {"token_load", Mode::now, &token_load_command},
    {"token_clear", Mode::now, &token_clear_command},
    {"github_cli_status", Mode::now, &github_cli_status_command},
    {"github_cli_token", Mode::now, &github_cli_token_command},
};

} // namespace brindlecote
