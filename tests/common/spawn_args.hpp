// Starting the real program from a test or a benchmark: an environment of fresh folders of its
// own, and the NUL-ended pointer arrays posix_spawn takes for argv and envp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace brindlecote::test {

// Makes home, run (0700), data, config and cache under `root` and returns the environment that
// points the program at them, with the variables `inherited` copied from this process.
inline std::vector<std::string> fresh_environment(const std::filesystem::path &root,
                                                  std::initializer_list<const char *> inherited) {
    for (const char *p : {"home", "run", "data", "config", "cache"})
        std::filesystem::create_directories(root / p);
    ::chmod((root / "run").c_str(), 0700);
    std::vector<std::string> environment = {"HOME=" + (root / "home").string(),
                                            "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                            "XDG_DATA_HOME=" + (root / "data").string(),
                                            "XDG_CONFIG_HOME=" + (root / "config").string(),
                                            "XDG_CACHE_HOME=" + (root / "cache").string()};
    for (const char *name : inherited)
        if (const char *v = std::getenv(name))
            environment.push_back(std::string(name) + "=" + v);
    return environment;
}

inline std::vector<char *> c_strings(std::vector<std::string> &words) {
    std::vector<char *> out;
    out.reserve(words.size() + 1);
    for (auto &w : words)
        out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

} // namespace brindlecote::test
