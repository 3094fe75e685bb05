// A stand-in front end for the job tests: what the real `episode` cannot do quickly here (thousands of lines,
// a lone CR, bad bytes, a child that ignores SIGTERM, a grandchild in its own group, a detached server). It
// follows the JSON plan named by KV_FAKE_EPISODE_PLAN, item by item:
//   {"print": "text"}        one line
//   {"raw": "bytes"}         bytes as they are (a JSON text; "\r" and "\u00ff" give one byte each)
//   {"lines": N}             N numbered lines "line 1" ...
//   {"sleep": S}             seconds
//   {"wait_for": "FILE"}     until FILE exists (at most ten minutes)
//   {"ignore_term": true}    SIGTERM ignored from now on
//   {"grandchild": "FILE"}   a child in its own process group that ignores SIGTERM, its pid written to FILE
//   {"server": "FILE"}       a detached server on a free loopback port, "PORT PID" written to FILE
//   {"on_interrupt": "FILE"} from now on SIGINT writes "closed" to FILE and ends with status 130, as a step
//                            that closes what it started
//   {"exit": N}              ends with status N
// Its exit status goes to the file KV_JOB_STATUS_FILE names, as the real front end's does.
// With {"record": "FILE"} first in the plan's object, the argv and environment are written to FILE as JSON.
// With KV_FAKE_EPISODE_REAL naming the real front end, the steps it does quickly here (new, write, build,
// status) are handed to it with the same arguments; only the others follow the plan.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/proc.h"

extern char** environ;

namespace {

using Json = nlohmann::ordered_json;

void say(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The test that owns this run, read before any fork: the forked helpers below look at it themselves, as a
// child of a process with threads must start none of its own.
pid_t owner_pid = 0;
bool owner_gone() { return owner_pid > 0 && ::kill(owner_pid, 0) != 0 && errno == ESRCH; }

[[noreturn]] void serve(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) == 0) {
            if (owner_gone()) ::_exit(0);
            continue;
        }
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) continue;
        char buf[1024];
        (void)::read(c, buf, sizeof buf);
        const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
        (void)::write(c, reply, sizeof reply - 1);
        ::close(c);
    }
}

const char* interrupt_file = nullptr;
const char* status_file = nullptr;

void put(const char* file, const char* text, std::size_t n) {
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)::write(fd, text, n);
        ::close(fd);
    }
}

void on_interrupt(int) {
    put(interrupt_file, "closed", 6);
    // Its status too, as the real front end's closing writes it.
    if (status_file && *status_file) put(status_file, "130", 3);
    ::_exit(130);
}

int follow_plan(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    status_file = std::getenv("KV_JOB_STATUS_FILE");
    const int code = follow_plan(argc, argv);
    if (const char* file = std::getenv("KV_JOB_STATUS_FILE"); file && *file)
        write_text(file, std::to_string(code));
    return code;
}

namespace {

int follow_plan(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    if (const char* owner = std::getenv("KV_STANDIN_OWNER")) owner_pid = static_cast<pid_t>(std::atol(owner));
    if (const char* real = std::getenv("KV_FAKE_EPISODE_REAL"); real && *real) {
        int i = 1;
        if (i < argc && std::string(argv[i]) == "--config") i += 2;
        const std::string step = i < argc ? argv[i] : "";
        if (step == "new" || step == "write" || step == "build" || step == "status") {
            argv[0] = const_cast<char*>(real);
            ::execv(real, argv);
            say("the real front end could not be run\n");
            return 127;
        }
    }
    const char* plan_path = std::getenv("KV_FAKE_EPISODE_PLAN");
    if (!plan_path) {
        say("no plan\n");
        return 9;
    }
    std::ifstream in(plan_path);
    std::stringstream ss;
    ss << in.rdbuf();
    const Json plan = Json::parse(ss.str());
    if (plan.contains("record")) {
        Json rec{{"argv", Json::array()}, {"env", Json::object()}};
        for (int i = 0; i < argc; ++i) rec["argv"].push_back(argv[i]);
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            const auto eq = kv.find('=');
            rec["env"][kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
        }
        write_text(plan["record"].get<std::string>(), rec.dump());
    }
    for (const Json& step : plan.value("steps", Json::array())) {
        if (step.contains("print")) say(step["print"].get<std::string>() + "\n");
        if (step.contains("raw")) {
            std::string bytes;
            for (char32_t c : [&] {
                     std::u32string u;
                     const std::string s = step["raw"].get<std::string>();
                     for (std::size_t i = 0; i < s.size();) {
                         const unsigned char b = static_cast<unsigned char>(s[i]);
                         if (b < 0x80) {
                             u.push_back(b);
                             ++i;
                         } else {  // two-byte forms stand for one raw byte (U+0080..U+00FF)
                             u.push_back(((b & 0x1f) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3f));
                             i += 2;
                         }
                     }
                     return u;
                 }())
                bytes.push_back(static_cast<char>(c));
            say(bytes);
        }
        if (step.contains("lines")) {
            std::string out;
            for (int i = 1; i <= step["lines"].get<int>(); ++i) out += "line " + std::to_string(i) + "\n";
            say(out);
        }
        if (step.contains("sleep"))
            std::this_thread::sleep_for(std::chrono::duration<double>(step["sleep"].get<double>()));
        if (step.contains("wait_for")) {
            const std::string file = step["wait_for"].get<std::string>();
            for (int i = 0; i < 60000 && ::access(file.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (step.contains("ignore_term")) ::signal(SIGTERM, SIG_IGN);
        if (step.contains("on_interrupt")) {
            static std::string file;
            file = step["on_interrupt"].get<std::string>();
            interrupt_file = file.c_str();
            ::signal(SIGINT, on_interrupt);
        }
        if (step.contains("grandchild")) {
            const pid_t p = ::fork();
            if (p == 0) {
                ::setpgid(0, 0);
                ::signal(SIGTERM, SIG_IGN);
                for (int i = 0; i < 600 && !owner_gone(); ++i) ::sleep(1);
                ::_exit(0);
            }
            // Set from this side too, so the group is its own before anyone who reads the file can signal it.
            ::setpgid(p, p);
            write_text(step["grandchild"].get<std::string>(), std::to_string(p));
        }
        if (step.contains("server")) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            ::listen(fd, 8);
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            const pid_t p = ::fork();
            if (p == 0) {
                ::setsid();
                const int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, 1);
                ::dup2(null, 2);
                serve(fd);
            }
            ::close(fd);
            write_text(step["server"].get<std::string>(),
                       std::to_string(ntohs(a.sin_port)) + " " + std::to_string(p));
        }
        if (step.contains("exit")) return step["exit"].get<int>();
    }
    return plan.value("exit", 0);
}

}  // namespace
