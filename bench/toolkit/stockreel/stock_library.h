#pragma once
// The stand-in stock library for a benchmark: started on a free port in a folder of its own, its authority
// trusted for the run, stopped and its folder removed at the end.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/fs.h"
#include "common/proc.h"
#include "toolkit/stockreel/transport/transport.h"

namespace bench_stock {

struct Library {
    std::filesystem::path dir;
    kv::proc::Child child;
    std::string url;  // its base address

    explicit Library(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        kv::proc::Options options;
        options.output = kv::proc::Output::Null;
        options.interruptible = false;
        child = kv::proc::Child::start(
            {std::string(KV_BINARY_DIR) + "/standins/stock-library/stock-library", "--port", "0", "--cache",
             (dir / "cache").string(), "--ready", (dir / "ready").string()},
            options);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!kv::fs::is_file(dir / "ready") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        url = kv::fs::read_text(dir / "ready").value_or("");
        ::setenv("EPISODE_CA_FILE", (dir / "cache" / "tls" / "ca.pem").c_str(), 1);
        stockreel::cafile_reread();
    }
    ~Library() {
        child.terminate(2.0);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace bench_stock
