#include "common/owned.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"

namespace kv::owned {
namespace {

namespace stdfs = std::filesystem;
using Json = kv::json::Json;

constexpr double POLL_S = 0.02;
// After SIGKILL: how long the processes are given to be gone.
constexpr double KILL_WAIT_S = 1.0;

std::mutex g_mutex;
stdfs::path g_folder;
std::vector<Entry> g_entries;
int g_next_id = 0;
bool g_written = false;

// "pid (comm) state ppid pgrp ... starttime": the fields after the last ')'.
bool read_stat(pid_t pid, char& state, long& pgrp, long long& start) noexcept {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    long ppid = 0;
    // Fields 3..22: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime cutime
    // cstime priority nice threads itrealvalue starttime.
    unsigned long long skip = 0;
    long long begin = 0;
    int got = std::sscanf(p + 1,
                          " %c %ld %ld %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu "
                          "%llu %llu %lld",
                          &state, &ppid, &pgrp, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip,
                          &skip, &skip, &skip, &skip, &skip, &skip, &skip, &begin);
    if (got != 20) return false;
    start = begin;
    return true;
}

stdfs::path record_path_locked() {
    if (g_folder.empty()) return {};
    return g_folder / (token() + ".json");
}

Json entry_json(const Entry& e) {
    Json j = Json::object();
    j["pid"] = e.pid;
    j["start"] = e.start;
    j["pgid"] = e.pgid;
    j["port"] = e.port;
    j["kind"] = e.kind;
    j["label"] = e.label;
    return j;
}

// Rewrites the run's record; a record that cannot be written must not stop the run (the mark still finds
// its processes).
void write_locked() {
    const stdfs::path path = record_path_locked();
    if (path.empty()) return;
    Json doc = Json::object();
    Json owner = Json::object();
    owner["pid"] = static_cast<long long>(::getpid());
    owner["start"] = start_time(::getpid());
    owner["token"] = token();
    doc["owner"] = owner;
    Json list = Json::array();
    for (const Entry& e : g_entries) list.push_back(entry_json(e));
    doc["processes"] = list;
    try {
        kv::fs::AtomicWriteOptions opts;
        opts.make_parents = true;
        kv::json::DumpOptions dump;
        dump.indent = 1;
        kv::fs::atomic_write(path, kv::json::dumps(doc, dump) + "\n", opts);
        g_written = true;
    } catch (const std::exception&) {
    }
}

bool environ_has(pid_t pid, const std::string& needle) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return false;
    std::size_t at = 0;
    while ((at = bytes->find(needle, at)) != std::string::npos) {
        if ((at == 0 || (*bytes)[at - 1] == '\0') &&
            (at + needle.size() == bytes->size() || (*bytes)[at + needle.size()] == '\0'))
            return true;
        at += needle.size();
    }
    return false;
}

struct Target {
    pid_t pid;
    long long start;
    pid_t pgid;  // a group of its own to signal too, 0: none
};

bool target_alive(const Target& t) {
    return alive(t.pid, t.start);
}

void signal_targets(const std::vector<Target>& targets, int sig) {
    for (const Target& t : targets) {
        if (!target_alive(t)) continue;
        // The group only while its leader is still the process recorded: the number is not reused then.
        if (t.pgid > 0 && group_of(t.pid) == t.pgid) ::kill(-t.pgid, sig);
        ::kill(t.pid, sig);
    }
}

bool wait_gone(const std::vector<Target>& targets, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        bool any = false;
        for (const Target& t : targets) any = any || target_alive(t);
        if (!any) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(POLL_S));
    }
}

// Ends every target: SIGTERM, the grace period, SIGKILL. Answers how many were alive.
int end_targets(const std::vector<Target>& targets, double settle, double grace) {
    int live = 0;
    for (const Target& t : targets) live += target_alive(t) ? 1 : 0;
    if (live == 0) return 0;
    if (settle > 0 && wait_gone(targets, settle)) return 0;
    signal_targets(targets, SIGTERM);
    if (wait_gone(targets, grace)) return live;
    signal_targets(targets, SIGKILL);
    wait_gone(targets, KILL_WAIT_S);
    return live;
}

std::vector<Target> targets_of(const std::vector<Entry>& list, const std::string& mark_token) {
    std::vector<Target> out;
    std::set<pid_t> seen;
    for (const Entry& e : list) {
        if (e.pid <= 0 || !alive(e.pid, e.start)) continue;
        out.push_back({e.pid, e.start, e.pgid});
        seen.insert(e.pid);
    }
    for (pid_t pid : marked(mark_token)) {
        if (seen.count(pid)) continue;
        const long long s = start_time(pid);
        if (s >= 0) out.push_back({pid, s, 0});
    }
    return out;
}

std::string describe(const Entry& e) {
    std::string what = e.label.empty() ? e.kind : e.label;
    if (what.empty()) what = "a process";
    if (e.port > 0) what += " on port " + std::to_string(e.port);
    return what + " (pid " + std::to_string(e.pid) + ")";
}

}  // namespace

long long start_time(pid_t pid) noexcept {
    if (pid <= 0) return -1;
    char state = 0;
    long pgrp = 0;
    long long start = -1;
    if (!read_stat(pid, state, pgrp, start)) return -1;
    if (state == 'Z' || state == 'X') return -1;
    return start;
}

pid_t group_of(pid_t pid) noexcept {
    char state = 0;
    long pgrp = 0;
    long long start = -1;
    if (!read_stat(pid, state, pgrp, start)) return -1;
    return static_cast<pid_t>(pgrp);
}

bool alive(pid_t pid, long long start) noexcept {
    return pid > 0 && start >= 0 && start_time(pid) == start;
}

const std::string& token() {
    // Made again in a forked copy of the process, which is a process of its own.
    static std::mutex m;
    static pid_t for_pid = 0;
    static std::string t;
    std::lock_guard<std::mutex> lock(m);
    if (for_pid != ::getpid()) {
        for_pid = ::getpid();
        t = std::to_string(static_cast<long long>(for_pid)) + "." + std::to_string(start_time(for_pid));
    }
    return t;
}

void set_folder(const stdfs::path& f) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = f;
    g_written = false;
}

stdfs::path folder() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_folder;
}

void prepare() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_written) write_locked();
}

int add(pid_t pid, const std::string& kind, int port, const std::string& label, pid_t pgid) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Entry e;
    e.id = ++g_next_id;
    e.pid = pid;
    e.start = start_time(pid);
    e.pgid = pgid;
    e.port = port;
    e.kind = kind;
    e.label = label;
    g_entries.push_back(e);
    write_locked();
    return e.id;
}

void forget(int id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto before = g_entries.size();
    std::erase_if(g_entries, [id](const Entry& e) { return e.id == id; });
    if (g_entries.size() != before) write_locked();
}

std::vector<Entry> entries() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_entries;
}

void mark(kv::proc::Options& options) {
    options.env_changes[OWNER_ENV] = token();
}

std::pair<kv::proc::Child, int> start(const std::vector<std::string>& argv, kv::proc::Options options,
                                      const std::string& kind, int port, const std::string& label) {
    // Nothing new starts once a stop was asked for.
    kv::check_interrupt();
    prepare();
    mark(options);
    const bool group = !options.detached;
    if (group) options.new_process_group = true;
    // The stopping signals wait on this thread until the new group is on the forwarding list, so none that
    // comes meanwhile misses the child.
    sigset_t stop, old;
    sigemptyset(&stop);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &old);
    const int before = kv::interrupt_count();
    kv::proc::Child child;
    try {
        child = kv::proc::Child::start(argv, options);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    const pid_t pid = child.pid();
    if (group) kv::forward_to_group(pid);
    // One that another thread's handler took before the group was on the list.
    const bool missed = group && kv::interrupt_count() > before && kv::stop_signal() > 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (missed) ::kill(-pid, kv::stop_signal());
    const int id = add(pid, kind, port, label, group || options.detached ? pid : 0);
    return {std::move(child), id};
}

void done(int id) {
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Entry& e : g_entries)
            if (e.id == id) pid = e.pid;
    }
    if (pid > 0) kv::stop_forwarding(pid);
    forget(id);
}

std::vector<pid_t> marked(const std::string& mark_token) {
    std::vector<pid_t> out;
    if (mark_token.empty()) return out;
    const std::string needle = std::string(OWNER_ENV) + "=" + mark_token;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (struct dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (name[0] < '0' || name[0] > '9') continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name));
        if (pid == self || start_time(pid) < 0) continue;
        if (environ_has(pid, needle)) out.push_back(pid);
    }
    ::closedir(proc);
    return out;
}

int close_all(double grace) {
    kv::HoldInterrupts hold;
    std::vector<Entry> list = entries();
    const int ended = end_targets(targets_of(list, token()), SETTLE_GRACE, grace);
    for (const Entry& e : list)
        if (e.pgid > 0) kv::stop_forwarding(e.pgid);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
    const stdfs::path path = record_path_locked();
    if (!path.empty()) {
        std::error_code ec;
        stdfs::remove(path, ec);
    }
    g_written = false;
    return ended;
}

std::vector<std::string> end_orphans(const stdfs::path& dir, double grace) {
    kv::HoldInterrupts hold;
    std::vector<std::string> said;
    for (const std::string& name : kv::fs::list_dir(dir)) {
        if (name.size() < 6 || name.substr(name.size() - 5) != ".json") continue;
        const std::string mark_token = name.substr(0, name.size() - 5);
        if (mark_token == token()) continue;
        const stdfs::path path = dir / name;
        auto parsed = kv::json::try_load(path);
        Json doc = parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
        const Json owner = doc.value("owner", Json::object());
        const long long owner_pid = owner.is_object() ? owner.value("pid", 0LL) : 0;
        const long long owner_start = owner.is_object() ? owner.value("start", -1LL) : -1;
        // A run that is still alive keeps its own.
        if (owner_pid > 0 && alive(static_cast<pid_t>(owner_pid), owner_start)) continue;
        std::vector<Entry> list;
        const Json procs = doc.value("processes", Json::array());
        if (procs.is_array()) {
            for (const Json& p : procs) {
                if (!p.is_object()) continue;
                Entry e;
                e.pid = static_cast<pid_t>(p.value("pid", 0LL));
                e.start = p.value("start", -1LL);
                e.pgid = static_cast<pid_t>(p.value("pgid", 0LL));
                e.port = static_cast<int>(p.value("port", 0LL));
                e.kind = p.value("kind", std::string());
                e.label = p.value("label", std::string());
                list.push_back(e);
            }
        }
        const std::vector<Target> targets = targets_of(list, mark_token);
        for (const Target& t : targets) {
            Entry known;
            known.pid = t.pid;
            known.kind = "a process";
            for (const Entry& e : list)
                if (e.pid == t.pid) known = e;
            said.push_back(describe(known));
        }
        end_targets(targets, 0.0, grace);
        std::error_code ec;
        stdfs::remove(path, ec);
    }
    return said;
}

std::vector<std::string> take_over(const stdfs::path& dir, double grace) {
    set_folder(dir);
    return end_orphans(dir, grace);
}

}  // namespace kv::owned
