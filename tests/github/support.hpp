// Test support of the GitHub and secrets suites: the application with the GitHub rows over a
// credential store in memory, and the fake code-hosting service as a child process.
#pragma once

#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#include <boost/asio/io_context.hpp>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/command_call.hpp"
#include "common/memory_store.hpp"
#include "github/commands.hpp"
#include "github/settings.hpp"
#include "ipc/dispatch.hpp"

namespace brindlecote::test {

using ojson = nlohmann::ordered_json;

// The application as the GitHub commands see it: a store, settings, a runtime for tasks (and no
// blocking pool, so blocking work runs inline on the runtime).
struct GitHubApp {
    CredentialStore *store;
    GitHubSettings settings;
    boost::asio::io_context runtime;
    App app;
    explicit GitHubApp(CredentialStore *s, GitHubSettings gs = {"http://127.0.0.1:9", ""})
        : store(s), settings(std::move(gs)) {
        app.credentials = store;
        app.github = &settings;
        app.runtime = &runtime;
    }

    Answer call(std::string name, nlohmann::json payload = nlohmann::json::object()) {
        return call_command(github_commands, app, runtime, std::move(name), std::move(payload));
    }
};

#ifdef BRINDLECOTE_FAKE_GITHUB
// The fake code-hosting service (tests/github/fake-github.mjs) on a free port for the life of
// the object, with its test controls.
class FakeGitHub {
  public:
    FakeGitHub() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const char *argv[] = {"node", BRINDLECOTE_FAKE_GITHUB, nullptr};
        if (::posix_spawnp(&m_pid, "node", &actions, nullptr, const_cast<char **>(argv), environ) !=
            0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line is the origin.
        std::string line;
        char ch = 0;
        while (m_pid > 0 && ::read(out[0], &ch, 1) == 1 && ch != '\n')
            line += ch;
        ::close(out[0]);
        m_url = line;
    }
    ~FakeGitHub() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    FakeGitHub(const FakeGitHub &) = delete;
    FakeGitHub &operator=(const FakeGitHub &) = delete;

    // "http://127.0.0.1:<port>", empty when the fake did not start.
    [[nodiscard]] const std::string &url() const { return m_url; }

    // POSTs `value` as JSON to control `path` ("/__fake/switch", ...).
    void control(const std::string &path, const nlohmann::json &value) const {
        exchange(path, value.dump());
    }
    // Every request the fake received: [{method, path, query, headers, body}].
    [[nodiscard]] nlohmann::json requests() const {
        return nlohmann::json::parse(exchange("/__fake/requests", std::nullopt));
    }

  private:
    static std::size_t collect(char *data, std::size_t size, std::size_t n, void *out) {
        static_cast<std::string *>(out)->append(data, size * n);
        return size * n;
    }
    std::string exchange(const std::string &path, const std::optional<std::string> &body) const {
        std::string answer;
        CURL *c = curl_easy_init();
        const std::string url = m_url + path;
        curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        if (body)
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->c_str());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
        EXPECT_EQ(curl_easy_perform(c), CURLE_OK) << url;
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        return answer;
    }
    pid_t m_pid = -1;
    std::string m_url;
};
#endif

} // namespace brindlecote::test
