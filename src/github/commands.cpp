/*
 * Answers the page's GitHub commands from the application's settings, its credential store and the
 * command-line tool. Short answers are given on the calling thread, while network posts and tool
 * runs go through run_blocking, which moves the call and its reply into the job. The strings a job
 * needs are put into its closure first. Nothing of a sign-in is remembered here between calls: the
 * page brings the device code with each poll and saves a token with a separate command.
 */
#include "github/commands.hpp"

#include <optional>
#include <utility>

#include "github/gh_token.hpp"
#include "github/post_form.hpp"
#include "github/settings.hpp"
#include "github/token_form.hpp"
#include "ipc/blocking.hpp"
#include "secrets/secret_vault.hpp"
#include "util/json_read.hpp"

namespace brindlecote {

namespace {

// The credential entry of the GitHub token.
constexpr const char *github_user = "github";

// Sent with resolve, not reject, so the page reads it like the error objects that post_form hands
// back.
const nlohmann::json login_disabled = {{"error", "login-disabled"}};

// Save, load and clear all reach the store through here, so they share one entry. Without a store
// the result is nullopt, and each caller turns that into its own answer.
std::optional<CofreSistema> github_entry(const App &app) {
    if (app.credentials == nullptr)
        return std::nullopt;
    return CofreSistema(*app.credentials, github_user);
}

} // namespace

bool device_code_form(std::string_view code) {
    return word_chars(code, 8, 128);
}

void github_config_command(Call &c) {
    const bool enabled = !trimmed_client_id(github_settings(*c.app)).empty();
    c.reply.resolve_text(enabled ? R"({"enabled":true})" : R"({"enabled":false})");
}

void github_device_start_command(Call &c) {
    const auto &settings = github_settings(*c.app);
    std::string client_id = trimmed_client_id(settings);
    if (client_id.empty()) {
        c.reply.resolve(login_disabled);
        return;
    }
    run_blocking(
        c, [url = settings.web_url + "/login/device/code", id = std::move(client_id)](Call &call) {
            call.reply.resolve(post_form(url, {{"client_id", id}, {"scope", "repo"}}));
        });
}

void github_device_poll_command(Call &c) {
    BRINDLECOTE_ARG(device_code, Args(c.request).text("deviceCode"), c);
    const auto &settings = github_settings(*c.app);
    std::string client_id = trimmed_client_id(settings);
    if (client_id.empty()) {
        c.reply.resolve(login_disabled);
        return;
    }
    // A blank client id is answered first, so a malformed code is reported only when sign-in is
    // on. A code of 7 characters stops here and is never posted.
    if (!device_code_form(device_code)) {
        c.reply.resolve(nlohmann::json{{"error", "incorrect_device_code"}});
        return;
    }
    run_blocking(c, [url = settings.web_url + "/login/oauth/access_token",
                     id = std::move(client_id), code = std::move(device_code)](Call &call) {
        call.reply.resolve(
            post_form(url, {{"client_id", id},
                            {"device_code", code},
                            {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}}));
    });
}

void token_save_command(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(token, args.text("token"), c);
    BRINDLECOTE_ARG(own, args.boolean("own"), c);
    // The form is checked before the store is touched, so a text of 19 characters gets this
    // refusal even when there is no store.
    if (!token_form(token)) {
        c.reply.reject("not a GitHub token");
        return;
    }
    auto entry = github_entry(*c.app);
    if (!entry) {
        c.reply.reject("no credential store");
        return;
    }
    // Compact, members in ascending order: {"own":…,"token":…}.
    const std::string secret = nlohmann::json{{"own", own}, {"token", token}}.dump();
    if (auto stored = entry->gravar(secret); !stored) {
        c.reply.reject(stored.error().code);
        return;
    }
    c.reply.resolve(nullptr);
}

void token_load_command(Call &c) {
    auto entry = github_entry(*c.app);
    // No store and no stored entry both end as null, so the page cannot tell them apart.
    const auto secret = entry ? entry->ler() : std::nullopt;
    if (!secret) {
        c.reply.resolve(nullptr);
        return;
    }
    // A secret that is not JSON reads as no entry; its shape is the page's business.
    auto value = parse_json(*secret);
    c.reply.resolve(value ? *value : nlohmann::json(nullptr));
}

void token_clear_command(Call &c) {
    // Only the write depends on a store. Its result is dropped, and the page gets null either way.
    if (auto entry = github_entry(*c.app)) [[maybe_unused]]
        auto forgotten = entry->gravar("");
    c.reply.resolve(nullptr);
}

void github_cli_status_command(Call &c) {
    run_blocking(c, [host = github_host(github_settings(*c.app))](Call &call) {
        // With up to four candidates at ten seconds each, this can hold a pool thread for about
        // forty seconds.
        const auto got = gh_token(host);
        const char *status = std::holds_alternative<std::string>(got)
                                 ? "ready"
                                 : cli_status_text(std::get<CliStatus>(got));
        call.reply.resolve(nlohmann::json{{"status", status}});
    });
}

void github_cli_token_command(Call &c) {
    run_blocking(c, [host = github_host(github_settings(*c.app))](Call &call) {
        const auto got = gh_token(host);
        // The variant holds either a token or a CliStatus, so the std::get below cannot throw once
        // get_if has given null.
        if (const auto *token = std::get_if<std::string>(&got)) {
            call.reply.resolve(*token);
            return;
        }
        call.reply.reject(cli_status_text(std::get<CliStatus>(got)));
    });
}

} // namespace brindlecote
