/*
 * Gives each test a private folder tree under the system's temporary directory and removes it
 * afterwards. SetUp makes the episode folder and points the settings at its parent; a test then
 * changes cfg or writes files and calls ctx(), which builds a new step context from the settings.
 * write_file leaves a file with the current time, so a date given by set_mtime has to come after
 * the write.
 */
#pragma once
// A temporary workspace with one episode folder, settings pointing at it, and small file helpers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "kvbase/config.h"
#include "kvbase/steps.h"

namespace steps_test {

namespace fsys = std::filesystem;
using kvbase::steps::Json;

inline void write_file(const fsys::path& path, const std::string& bytes) {
    fsys::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Sets a file's or folder's modification time (seconds since the epoch).
inline void set_mtime(const fsys::path& path, double seconds) {
    struct timespec times[2];
    const double whole = std::floor(seconds);
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(whole);
    // For 1.7e9 + 2.5 the whole part is 1700000002 and the rest becomes 500000000 nanoseconds.
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A script of `chunks` chunks with `words` words each.
inline std::string script_text(int chunks, int words = 5) {
    std::string s;
    for (int c = 1; c <= chunks; ++c) {
        s += "CHUNK " + std::to_string(c) + "\n";
        for (int w = 0; w < words; ++w) s += (w ? " " : "") + std::string("word");
        s += ".\n\n";
    }
    return s;
}

class Workspace : public ::testing::Test {
  protected:
    fsys::path root;
    fsys::path ws;
    fsys::path ep;  // Episode3
    kvbase::config::Config cfg{Json::object(), ""};

    void SetUp() override {
        std::random_device rd;
        root =
            fsys::temp_directory_path() / ("kv-steps-" + std::to_string(rd()) + std::to_string(::getpid()));
        ws = root / "ws";
        ep = ws / "Episode3";
        fsys::create_directories(ep);
        cfg = kvbase::config::Config(kvbase::config::DEFAULTS(), "");
        cfg.set("workspace", ws.string());
    }
    void TearDown() override {
        // The program folder is global to the process, so it is cleared here even for tests that
        // never set it.
        kvbase::config::set_program_dir_for_tests("");
        std::error_code ec;
        fsys::remove_all(root, ec);
    }

    kvbase::steps::Context ctx(int number = 3) {
        return kvbase::steps::Context(cfg, number, Json::object(), "");
    }
};

}  // namespace steps_test
