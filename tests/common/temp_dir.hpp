// A fresh folder under the system's temporary folder (outside the checkout), removed with
// everything in it at the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brindlecote::test {

struct TempDir {
    std::filesystem::path path;

    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brindlecote-test-XXXXXX").string();
        const char *made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        // Resolved, so that paths the code under test canonicalises compare equal.
        path = std::filesystem::canonical(made);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path &p) const {
        return path / p;
    }
};

} // namespace brindlecote::test
