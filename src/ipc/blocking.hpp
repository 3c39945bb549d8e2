// A command's blocking work (network, disk, a dialog that waits for the user) moved off the
// thread that dispatched it, onto the application's blocking pool (git runs onto a pool of
// their own), with the same guard the dispatcher puts around a command's body.
#pragma once

#include <functional>
#include <string_view>

#include "ipc/call.hpp"

namespace brindlecote {

using CommandWork = std::move_only_function<void(Call &)>;

// Runs `work(call)` so that nothing it throws leaves: when it throws, the reason goes to
// standard error with the command's `name`, and the call, unless `work` answered it already,
// is refused with `refusal`. Any thread.
void run_guarded(std::string_view name, CommandWork &work, Call &call,
                 const json &refusal) noexcept;

// Runs `work(call)` on the application's blocking pool, the call moved along with it, or at
// once on the calling thread when there is no application or no pool (tests). Guarded as
// run_guarded is: whatever `work` throws is logged and the call refused with `refusal`
// ("failed", or a command family's own refusal such as the company's "interno"), and the
// pool's thread goes on serving. Any thread.
void run_blocking(Call &call, CommandWork work, json refusal = "failed");

// The same on the git runs' own pool (`call.app->git`), guarded the same way; at once on the
// calling thread when there is no application or no such pool (tests). Any thread.
void run_git_blocking(Call &call, CommandWork work);

} // namespace brindlecote
