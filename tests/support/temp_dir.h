#pragma once
// What many tests need around the files they work on: a scratch folder removed with everything in it when the
// test ends, and reading or writing a whole file in one call.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kv_test {

// A fresh folder under the system's temporary folder, named PREFIX-XXXXXX; `path` is its canonical form.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "kv-test") : path(make(prefix)) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path path;

  private:
    static std::filesystem::path make(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + tmpl);
        return std::filesystem::canonical(tmpl);
    }
};

// The whole file's bytes; "" when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes `bytes` as the whole file, making its folder first.
inline void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace kv_test
