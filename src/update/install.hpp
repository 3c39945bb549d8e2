// The update command's work: check the release description, download the package, check its
// signature and the version it binds, then put its files in place of the running program's.
// Blocking (network and disk): run it on the blocking pool. Nothing is replaced unless every
// check passed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "update/fetch.hpp"
#include "update/release.hpp"
#include "util/result.hpp"

namespace brindlecote {

struct UpdateSettings {
    std::string endpoint;   // address of the release description
    std::string public_key; // the build's minisign public key (its file in base64)
    std::string running_version;
    std::string platform = update_platform();
    FetchLimits description{1u << 20};
    FetchLimits package{256u << 20};
};

// The release description's address under the build's update host.
[[nodiscard]] std::string update_endpoint(std::string_view host);

// None when the release offered is not newer than the running version. Otherwise the package's
// files, downloaded whole, signed by the build's key for exactly the version offered. Fails with
// the text the page is given.
[[nodiscard]] Result<std::optional<PackageFiles>> prepare_update(const UpdateSettings &settings);

// Replaces the program and its desktop module in `folder`: both are first written whole beside
// their targets (executable, synced), then renamed over them, module first. Fails, replacing
// nothing, when the folder is not writable or a file cannot be written.
[[nodiscard]] Result<void> install_files(const std::filesystem::path &folder,
                                         const PackageFiles &files);

// The whole command: prepare, install into `folder`, then `restart`, which does not return when
// it succeeds. Answers false when there is nothing newer; fails with a text otherwise.
[[nodiscard]] Result<bool> update_and_restart(const UpdateSettings &settings,
                                              const std::filesystem::path &folder,
                                              const std::function<Result<void>()> &restart);

} // namespace brindlecote
