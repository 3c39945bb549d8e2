/*
 * Carries an update from the release description to the replaced files and the restart.
 * Preparation works in memory only: it fetches the description, compares versions, downloads the
 * package, verifies it and unpacks it. Installation then writes temporary files beside the targets
 * and renames them into place, and the restart callback runs last. Each step returns early on
 * failure, so a later one never sees the result of a failed one.
 */
#include "update/install.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "update/signature.hpp"
#include "update/version.hpp"
#include "util/fd.hpp"

namespace brindlecote {

namespace {

// A file being written beside its target; removed unless it was renamed into place.
struct Staged {
    std::filesystem::path target;
    std::filesystem::path temporary;
    bool placed = false;
    Staged() = default;
    Staged(Staged &&o) noexcept
        : target(std::move(o.target)), temporary(std::move(o.temporary)), placed(o.placed) {
        // The moved-from object counts as placed, otherwise its destructor could unlink the file
        // that the new owner still has to rename.
        o.placed = true;
    }
    Staged &operator=(Staged &&) = delete;
    ~Staged() {
        if (!placed && !temporary.empty())
            ::unlink(temporary.c_str());
    }
};

// Reads errno, so it must be called straight after the system call that failed, before any
// clean-up can change the value.
std::string system_text(const std::string &what, const std::filesystem::path &p) {
    return "cannot install the update: " + what + " " + p.string() + ": " + std::strerror(errno);
}

Result<Staged> stage(const std::filesystem::path &target, std::string_view data) {
    Staged s;
    s.target = target;
    // The temporary name lies in the target's own folder, hence on the same file system, which
    // rename needs. mkstemp replaces the six X characters in this buffer, so the buffer holds the
    // real name afterwards.
    std::string model = target.string() + ".update-XXXXXX";
    const int raw = ::mkstemp(model.data());
    if (raw < 0)
        return fail(system_text("cannot write beside", target));
    UniqueFd fd(raw);
    // From here on the destructor removes the file on each early return.
    s.temporary = model;
    if (!write_all(fd.get(), data))
        return fail(system_text("cannot write", s.temporary));
    // mkstemp creates the file readable and writable by its owner alone, so the execute bits are
    // added here. The sync comes before the later rename, so that a crash cannot leave the final
    // name on unwritten data.
    if (::fchmod(fd.get(), 0755) != 0 || ::fsync(fd.get()) != 0)
        return fail(system_text("cannot write", s.temporary));
    return s;
}

} // namespace

std::string update_endpoint(std::string_view host) {
    std::string address(host);
    while (address.ends_with('/'))
        address.pop_back();
    return address + "/downloads/latest.json";
}

Result<std::optional<PackageFiles>> prepare_update(const UpdateSettings &settings) {
    if (settings.public_key.empty())
        return fail("the updater has no public key to check releases with");
    // The release description; whatever keeps it from coming is told the one way.
    if (!update_address_allowed(settings.endpoint))
        return fail("the update address is not https: " + settings.endpoint);
    // The page gets one fixed text for a failed fetch, with the specific cause kept as the detail.
    // The address is checked above because its own message would otherwise be hidden in that
    // detail.
    auto description = fetch(settings.endpoint, "application/json", settings.description);
    if (!description)
        return fail("Could not fetch a valid release JSON from the remote",
                    description.error().code);
    auto release = parse_release(*description, settings.platform);
    if (!release)
        return std::unexpected(release.error());
    // An empty optional means success with nothing to install, and the package is not downloaded.
    if (!is_update(release->version, settings.running_version))
        return std::optional<PackageFiles>();
    // The package, whole, in memory.
    auto package = fetch(release->url, "application/octet-stream", settings.package);
    if (!package)
        return std::unexpected(package.error());
    // Its signature, which must name the version offered.
    if (auto checked = verify_release(*package, release->signature, settings.public_key,
                                      release->version, settings.running_version);
        !checked)
        return fail(checked.error().detail.empty() ? checked.error().code : checked.error().detail);
    // Unpacking follows verification, so the archive parser only runs on bytes whose signature was
    // accepted.
    auto files = unpack_package(*package);
    if (!files)
        return std::unexpected(files.error());
    return std::optional<PackageFiles>(std::move(*files));
}

Result<void> install_files(const std::filesystem::path &folder, const PackageFiles &files) {
    if (::access(folder.c_str(), W_OK) != 0)
        return fail(system_text("the program's folder is not writable:", folder));
    auto module = stage(folder / desktop_module_file, files.desktop_module);
    if (!module)
        return std::unexpected(module.error());
    auto program = stage(folder / program_file, files.program);
    if (!program)
        return std::unexpected(program.error());
    // Both are whole on disk; the two renames leave no moment with a half-written file.
    for (Staged *s : {&*module, &*program}) {
        // Rename swaps the directory entry and leaves the old file's content alone, so the running
        // process keeps the program it has mapped.
        if (::rename(s->temporary.c_str(), s->target.c_str()) != 0)
            return fail(system_text("cannot replace", s->target));
        s->placed = true;
    }
    // Syncing the folder makes the new names last through a power loss. Its result is ignored
    // because the renames have already taken effect.
    if (UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.get() >= 0)
        (void)::fsync(dir.get());
    return {};
}

Result<bool> update_and_restart(const UpdateSettings &settings, const std::filesystem::path &folder,
                                const std::function<Result<void>()> &restart) {
    auto files = prepare_update(settings);
    if (!files)
        return std::unexpected(files.error());
    if (!*files)
        return false;
    if (auto placed = install_files(folder, **files); !placed)
        return std::unexpected(placed.error());
    // The new files are already in place here, so a failed restart reports an error without
    // undoing the installation.
    if (auto restarted = restart(); !restarted)
        return std::unexpected(restarted.error());
    return true; // a restart that returned: only a test's
}

} // namespace brindlecote
