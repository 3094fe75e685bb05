#pragma once
// Shared bits of the genre profile tests: a scratch folder, writing a file, and the three texts of a refusal.

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kvbase/errors.h"

namespace genre_test {

struct Refusal {
    std::string what, why, fix;
};

// Runs `fn`, which must throw KVError, and gives its texts; a test failure when it returns normally.
inline Refusal refusal(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const kvbase::errors::KVError& e) {
        return {e.what(), e.why(), e.fix()};
    }
    ADD_FAILURE() << "expected a KVError";
    return {};
}

// A scratch folder removed with everything in it when the test ends.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kv-genre-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        auto p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

  private:
    std::filesystem::path path_;
};

// Switches the working folder for one test and back afterwards.
class InDir {
  public:
    explicit InDir(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~InDir() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

}  // namespace genre_test
