#pragma once
// The stand-in stock library for the downloader's tests: started once per test program over HTTPS, its
// authority trusted through EPISODE_CA_FILE, its fault plan and request log in a folder of its own.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fs.h"
#include "standins/standin_helpers.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stock_test {

using namespace standin_test;

class Library {
  public:
    // `catalogue`: the text of a catalogue of the test's own; empty: the stand-in's own.
    explicit Library(const std::string& catalogue = "") : dir_("stockreel_library") {
        write_file(dir_.path / "plan.json", "{}");
        const int port = free_port();
        std::vector<std::string> argv{program("stock-library/stock-library"), "--port", std::to_string(port),
                                      "--cache", (dir_.path / "cache").string()};
        if (!catalogue.empty()) {
            write_file(dir_.path / "catalogue.json", catalogue);
            argv.insert(argv.end(), {"--catalogue", (dir_.path / "catalogue.json").string()});
        }
        server_ = std::make_unique<Server>(
            std::move(argv), port,
            std::map<std::string, std::optional<std::string>>{
                {"KV_STOCK_REQUESTS", (dir_.path / "requests.jsonl").string()},
                {"KV_STOCK_FAULTS", (dir_.path / "plan.json").string()}});
        server_->use_tls(dir_.path / "cache" / "tls" / "ca.pem");
        server_->wait_up();
    }
    std::string url(const std::string& path = "") const { return server_->url(path); }
    int port() const { return server_->port(); }
    std::string ca_file() const { return server_->ca_file().string(); }
    void plan(const std::string& text) const { write_file(dir_.path / "plan.json", text); }
    // Trusts the library's authority, as a buyer behind a re-signing proxy names it.
    void trusted(bool yes) const {
        if (yes)
            ::setenv("EPISODE_CA_FILE", ca_file().c_str(), 1);
        else
            ::unsetenv("EPISODE_CA_FILE");
        stockreel::cafile_reread();
    }
    std::vector<Json> requests() const {
        std::vector<Json> out;
        std::istringstream lines(kv::fs::read_text(dir_.path / "requests.jsonl").value_or(""));
        for (std::string line; std::getline(lines, line);)
            if (auto j = kv::json::try_parse(line); j.ok()) out.push_back(j.value);
        return out;
    }
    // Where it keeps what it made and the entries it echoed.
    std::filesystem::path cache() const { return dir_.path / "cache"; }
    void forget_requests() const { write_file(dir_.path / "requests.jsonl", ""); }

  private:
    TempDir dir_;
    std::unique_ptr<Server> server_;
};

}  // namespace stock_test
