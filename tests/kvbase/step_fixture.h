#pragma once
// A workspace in a temporary folder, an episode context over it, and small file helpers for the step tests.
#include "support/env_var.h"
#include "support/ports.h"
#include "support/wait.h"
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <optional>

#include "common/fs.h"
#include "kvbase/config.h"
#include "kvbase/steps.h"

namespace kvtest {

namespace fs = std::filesystem;
using Json = kvbase::config::Json;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "kvstep-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    // KV_KEEP_TEMP set: the folder stays, to read a failing run's output.
    ~TempDir() {
        if (std::getenv("KV_KEEP_TEMP")) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

inline void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline void write_script(const fs::path& p, const std::string& body) {
    write_file(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
}

inline void set_mtime(const fs::path& p, double seconds_from_now) {
    fs::last_write_time(
        p, fs::file_time_type::clock::now() + std::chrono::duration_cast<fs::file_time_type::duration>(
                                                  std::chrono::duration<double>(seconds_from_now)));
}

// Settings over the defaults: the workspace in `ws` and the given dotted keys.
inline kvbase::config::Config settings(const fs::path& ws, const Json& dotted = Json::object()) {
    kvbase::config::Config cfg(kvbase::config::DEFAULTS(), "");
    cfg.set("workspace", ws.string());
    for (auto it = dotted.begin(); it != dotted.end(); ++it) cfg.set(it.key(), it.value());
    return cfg;
}

inline kvbase::steps::Context context(const fs::path& ws, const Json& dotted = Json::object(), int n = 7,
                                      bool quiet = true) {
    return kvbase::steps::Context(settings(ws, dotted), n, Json::object(), "", false, quiet);
}

// An environment variable set for one scope.
using EnvVar = kv_test::EnvVar;

// Waits up to `seconds` for a condition.
template <class F>
bool eventually(F f, double seconds = kv_test::WAIT_CEILING) {
    return kv_test::eventually(f, seconds, std::chrono::milliseconds(20));
}

}  // namespace kvtest

#include <netinet/in.h>
#include <sys/socket.h>

namespace kvtest {

// The first of `count` consecutive ports claimed for this test program.
inline int free_ports(int count) { return kv_test::claim_ports(count); }

}  // namespace kvtest

namespace kvtest {

// True while a process runs whose command line holds both texts.
inline bool process_running(const std::string& program, const std::string& arg) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        if (!in) continue;
        std::string cmd;
        try {
            cmd.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;  // it ended while it was read
        }
        std::string state;
        std::ifstream st(entry.path() / "stat");
        std::getline(st, state);
        if (state.find(") Z") != std::string::npos) continue;  // ended, not yet collected
        if (cmd.find(program) != std::string::npos &&
            cmd.find(std::string(1, '\0') + arg) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace kvtest
