#pragma once
// The real front end's `episode ui` in a throwaway home: starting it, the page's own POSTs to it, and the
// processes it leaves (found in /proc by their words), every one of them ended when the test ends.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace ui_test {

namespace fs = std::filesystem;

// The words of a process; empty when it is gone or cannot be read.
inline std::vector<std::string> cmdline(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> words;
    std::string word;
    while (std::getline(in, word, '\0')) words.push_back(word);
    return words;
}

// The state letter and process group from /proc/<pid>/stat; none when it is gone.
inline std::optional<std::pair<char, pid_t>> proc_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(in, all)) return std::nullopt;
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    const auto fields = kv::text::split(all.substr(close + 1));  // state ppid pgrp ...
    if (fields.size() < 3) return std::nullopt;
    return std::make_pair(fields[0].empty() ? '?' : fields[0][0], static_cast<pid_t>(std::stol(fields[2])));
}

inline bool gone(pid_t pid) {
    const auto st = proc_stat(pid);
    return !st || st->first == 'Z';
}

// Live processes other than this one whose words pass `keep`.
template <class F>
std::vector<pid_t> processes(F keep) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == ::getpid() || gone(pid)) continue;
        const auto words = cmdline(pid);
        if (!words.empty() && keep(pid, words)) out.push_back(pid);
    }
    return out;
}

// Interface processes ("<program> ui ... --port P ...") serving or meant to serve on `port`.
inline std::vector<pid_t> fronts_on(int port) {
    return processes([port](pid_t, const std::vector<std::string>& w) {
        if (w.size() < 2 || w[1] != "ui") return false;
        for (std::size_t i = 2; i + 1 < w.size(); ++i)
            if (w[i] == "--port" && w[i + 1] == std::to_string(port)) return true;
        return false;
    });
}

struct Posted {
    int status = 0;
    kv::json::Json body;
};

struct Front {
    kv_test::TempDir d{"kv-ui-front"};
    fs::path local = d.path / "local";
    fs::path settings = d.path / "settings.json";
    Front() { kv_test::spit(settings, "{\"workspace\": \"" + (d.path / "ws").string() + "\"}"); }
    // Whatever is left of the run: every process that names this folder, with its process group.
    ~Front() {
        const std::string here = d.path.string();
        for (pid_t pid : processes([&](pid_t, const std::vector<std::string>& w) {
                 for (const auto& word : w)
                     if (word.find(here) != std::string::npos) return true;
                 return false;
             })) {
            const auto st = proc_stat(pid);
            if (st && st->second != ::getpgrp() && st->second > 1) ::kill(-st->second, SIGKILL);
            ::kill(pid, SIGKILL);
        }
    }
    std::string log_file() const { return (local / "Korvane" / "ui.log").string(); }
    std::string log() const { return kv_test::slurp(log_file()); }
    kv::proc::Options options() const {
        kv::proc::Options o;
        o.env_changes["LOCALAPPDATA"] = local.string();
        o.env_changes["BROWSER"] = "/bin/true";
        o.interruptible = false;
        return o;
    }
    kv::proc::Child start(const fs::path& program, std::vector<std::string> words,
                          std::optional<kv::proc::Options> o = std::nullopt) const {
        words.insert(words.begin(), {program.string(), "ui"});
        words.insert(words.end(), {"--config", settings.string()});
        return kv::proc::Child::start(words, o.value_or(options()));
    }
};

// A POST as the page sends it: its header and its own origin.
inline Posted post_as_page(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(60, 0);
    client.set_read_timeout(static_cast<time_t>(kv_test::WAIT_CEILING), 0);
    const httplib::Headers headers{{"X-KV-Page", "1"}, {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
    Posted out;
    if (auto answer = client.Post(path, headers, "{}", "application/json")) {
        out.status = answer->status;
        out.body = kv::json::Json::parse(answer->body, nullptr, false);
    }
    return out;
}

// The state route answers with a page of this product.
inline bool serves(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 300000);
    client.set_read_timeout(5, 0);
    auto answer = client.Get("/api/state");
    return answer && answer->status == 200 && answer->body.find("\"version\"") != std::string::npos;
}

}  // namespace ui_test
