#pragma once
// Shared by the stand-in tests: free ports, temporary folders, and stand-in servers that always stop.
#include "support/ports.h"
#include "support/wait.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/http.h"
#include "common/json.h"
#include "common/proc.h"

namespace standin_test {

namespace fs = std::filesystem;
using kv::json::Json;

inline std::string program(const std::string& rel) {
    return std::string(KV_BINARY_DIR) + "/standins/" + rel;
}

// A port nothing listens on right now.
inline int free_port() { return kv_test::claim_ports(1); }

// True while something accepts connections on the port.
inline bool listening(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path = fs::temp_directory_path() /
               ("kv_" + tag + "_" + std::to_string(::getpid()) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A request's ceiling: a short one where a test wants the time-out, else the common one.
inline kv::http::Options quick(double seconds = kv_test::WAIT_CEILING) {
    kv::http::Options o;
    o.connect_timeout = std::chrono::milliseconds(static_cast<long>(std::min(seconds, 60.0) * 1000));
    o.total_timeout = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    return o;
}

inline Json body_of(const kv::http::Response& r) {
    auto parsed = kv::json::try_parse(r.body);
    return parsed.ok() ? parsed.value : Json();
}

// A stand-in server run as a child for one test; stopped (shutdown, then a signal) when it goes away.
class Server {
  public:
    Server(std::vector<std::string> argv, int port,
           std::map<std::string, std::optional<std::string>> env = {})
        : port_(port) {
        kv::proc::Options options;
        options.output = kv::proc::Output::Null;
        options.env_changes = std::move(env);
        options.new_process_group = true;
        options.interruptible = false;
        child_ = kv::proc::Child::start(argv, options);
    }
    ~Server() { stop(); }
    // The stand-in `rel` (below the build tree's standins folder) started on a free port, as
    // `rel --port PORT args...`.
    static std::unique_ptr<Server> on_free_port(const std::string& rel,
                                                const std::vector<std::string>& args) {
        const int port = free_port();
        std::vector<std::string> argv = {program(rel), "--port", std::to_string(port)};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Server>(std::move(argv), port);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The server speaks HTTPS, trusting the authority in `ca_file` (which it may make as it starts).
    void use_tls(fs::path ca_file) { ca_file_ = std::move(ca_file); }
    const fs::path& ca_file() const { return ca_file_; }
    std::string url(const std::string& path = "") const {
        return (ca_file_.empty() ? "http" : "https") + std::string("://127.0.0.1:") + std::to_string(port_) +
               path;
    }
    int port() const { return port_; }
    // Waits until the server answers at all (any status), up to `seconds`.
    bool wait_up(double seconds = kv_test::WAIT_CEILING) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (listening(port_)) return true;
            if (child_.poll()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    kv::proc::Child& child() { return child_; }
    void stop() {
        if (!child_.valid() || child_.returncode()) return;
        auto options = quick(2);
        options.ca_file = ca_file_;
        kv::http::post_json(url("/shutdown"), "{}", options);
        if (!child_.wait_for(kv::proc::after(3))) child_.terminate(1.0, true);
    }

  private:
    int port_;
    fs::path ca_file_;
    kv::proc::Child child_;
};

// Seconds since boot, on the clock the system counts process start times in.
inline double boot_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// When the process began (fork), in boot_seconds(); nothing once it is gone.
inline std::optional<double> process_started(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    // After the name: state is field 3, the start time field 22, counted in clock ticks.
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) return std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return std::nullopt;
}

// Live processes running `program --port PORT ...`: the servers a launcher started on that port.
inline std::vector<pid_t> serving(const std::string& program, int port) {
    std::vector<pid_t> out;
    const std::string wanted = std::to_string(port);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "cmdline");
        std::vector<std::string> argv;
        for (std::string a; std::getline(in, a, '\0');) argv.push_back(a);
        if (argv.empty() || argv[0] != program) continue;
        for (std::size_t i = 1; i + 1 < argv.size(); ++i)
            if (argv[i] == "--port" && argv[i + 1] == wanted) {
                out.push_back(static_cast<pid_t>(std::stoi(name)));
                break;
            }
    }
    return out;
}

// Waits up to `seconds` for a condition.
template <class F>
bool eventually(F f, double seconds = kv_test::WAIT_CEILING) {
    return kv_test::eventually(f, seconds);
}

// A server a launcher started detached on `port`: whatever way the test ends, it is asked to shut down and,
// should it stay, killed (found by its command line, as it is no child of this test).
class Detached {
  public:
    Detached(std::string program, int port) : program_(std::move(program)), port_(port) {}
    ~Detached() { stop(); }
    Detached(const Detached&) = delete;
    Detached& operator=(const Detached&) = delete;

    void stop() {
        if (serving(program_, port_).empty()) return;
        if (listening(port_))
            kv::http::post_json("http://127.0.0.1:" + std::to_string(port_) + "/shutdown", "{}", quick(2));
        if (eventually([&] { return serving(program_, port_).empty(); }, 30.0)) return;
        for (pid_t pid : serving(program_, port_)) ::kill(pid, SIGKILL);
        eventually([&] { return serving(program_, port_).empty(); });
    }

  private:
    std::string program_;
    int port_;
};

}  // namespace standin_test
