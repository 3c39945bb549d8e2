// One simulated computer in a process of its own, for the tests with several computers: its data
// folder is $XDG_DATA_HOME/dev.tarvokine.brindlecote as the program's is, its credential store
// lives in memory (and dies with the process) or, with BRINDLECOTE_CREDENTIALS=system, is the
// system's own as the program's is, and it runs the company rows of the command table
// as the program does. It reads one command a line from standard input, "<name> <JSON args>",
// and writes one line per command, "<1 or 0> <the answer's JSON text>"; the line "religar" runs
// the start-up thread's turn-on-again instead. It ends at the end of its input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "common/memory_store.hpp"
#include "company/client/commands.hpp"
#include "company/client/member.hpp"
#include "company/host/commands.hpp"
#include "company/host/host.hpp"
#include "ipc/dispatch.hpp"
#include "secrets/credential_store.hpp"

using namespace brindlecote;

int main() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg == nullptr || *xdg == '\0')
        return 2;
    const std::filesystem::path data = std::filesystem::path(xdg) / "dev.tarvokine.brindlecote";
    std::filesystem::create_directories(data);

    const char *which = std::getenv("BRINDLECOTE_CREDENTIALS");
    const std::unique_ptr<CredentialStore> credentials =
        which != nullptr && std::string_view(which) == "system"
            ? make_system_credential_store()
            : std::make_unique<test::MemoryStore>();
    auto member_vault =
        std::make_shared<CofreSistema>(*credentials, "empresa", data / "empresa-membro.json");
    auto host_vault =
        std::make_shared<CofreSistema>(*credentials, "empresa-host", data / "empresa-host.token");
    EmpresaMembro member{data / "empresa-cache", member_vault};
    EmpresaHost host{data / "empresa", host_vault};
    boost::asio::io_context runtime;
    App app;
    app.data_dir = data;
    app.company_member = &member;
    app.company_host = &host;
    app.runtime = &runtime;

    std::vector<Command> table(std::begin(company_member_commands),
                               std::end(company_member_commands));
    table.insert(table.end(), std::begin(company_host_commands), std::end(company_host_commands));

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "religar") {
            company::resume_at_startup(host, &member);
            std::cout << "1 null" << std::endl;
            continue;
        }
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        auto args = nlohmann::json::parse(space == std::string::npos ? std::string("{}")
                                                                     : line.substr(space + 1),
                                          nullptr, false);
        bool answered = false;
        std::string out;
        Call c{Request{name, std::move(args), {}}, Reply([&](bool ok, std::string body) {
                   answered = true;
                   out = (ok ? "1 " : "0 ") + body;
               }),
               &app};
        if (!dispatch_with_table(table, c)) {
            std::cout << "0 \"no such command\"" << std::endl;
            continue;
        }
        runtime.restart();
        runtime.run();
        std::cout << (answered ? out : std::string("0 \"no answer\"")) << std::endl;
    }
    return 0;
}
