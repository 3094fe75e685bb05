#include "common/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/fs.h"
#include "common/owned.h"
#include "common/text.h"

namespace kv::lock {
namespace {

// A holder that has just taken the lock may not have written its name yet.
constexpr int NAME_TRIES = 10;
constexpr auto NAME_PAUSE = std::chrono::milliseconds(5);

constexpr const char* SHARED_MARK = "shared";

// One line of a shared file: a holder and its stretch.
struct Share {
    long pid = 0;
    long long start = -1;
    long long first = 0, last = -1;
    std::string command;
    std::string line;
};

bool is_shared(const std::string& text) {
    return kv::text::strip(text.substr(0, text.find('\n'))) == SHARED_MARK;
}

// The holders a shared file lists (none for a file of one holder); lines that do not read are passed over.
std::vector<Share> shares(const std::string& text) {
    std::vector<Share> out;
    if (!is_shared(text)) return out;
    std::size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line =
            text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        const std::vector<std::string> parts = kv::text::split(line, " ", 4);
        if (parts.size() < 5) continue;
        const auto pid = kv::text::parse_int(parts[0]);
        const auto start = kv::text::parse_int(parts[1]);
        const auto first = kv::text::parse_int(parts[2]);
        const auto last = kv::text::parse_int(parts[3]);
        if (!pid || !start || !first || !last || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max())
            continue;
        out.push_back(Share{static_cast<long>(*pid), *start, *first, *last, kv::text::strip(parts[4]), line});
    }
    return out;
}

bool running(const Share& s) {
    return kv::proc::runs(static_cast<pid_t>(s.pid), s.start);
}

bool meet(long long a1, long long b1, long long a2, long long b2) {
    return a1 <= b1 && a2 <= b2 && std::max(a1, a2) <= std::min(b1, b2);
}

Holder parse(const std::string& text) {
    Holder h;
    if (is_shared(text)) {
        const std::vector<Share> all = shares(text);
        for (const Share& s : all)
            if (running(s)) return Holder{s.pid, s.command};
        if (!all.empty()) h = Holder{all.front().pid, all.front().command};
        return h;
    }
    const auto nl = text.find('\n');
    const std::string first = kv::text::strip(text.substr(0, nl));
    if (auto n = kv::text::parse_int(first)) h.pid = static_cast<long>(*n);
    if (nl != std::string::npos) h.command = kv::text::strip(text.substr(nl + 1));
    return h;
}

}  // namespace

Holder holder_of(const std::filesystem::path& file) {
    Holder h;
    for (int i = 0; i < NAME_TRIES; ++i) {
        auto text = kv::fs::read_text(file);
        if (text) h = parse(*text);
        if (h.pid > 0) return h;
        std::this_thread::sleep_for(NAME_PAUSE);
    }
    return h;
}

std::map<long, long long> shared_starts(const std::filesystem::path& file) {
    std::map<long, long long> out;
    if (const auto text = kv::fs::read_text(file))
        for (const Share& s : shares(*text)) out[s.pid] = s.start;
    return out;
}

namespace {

// The name and the kernel's lock change together under a second, brief lock on the same file (an open file
// description lock, apart from flock's): a taker writes its name under it, and a refused one tries the lock
// and reads the name under it, so the name it reads is that of the holder it met, never the one before.
struct NameGuard {
    int fd;
    NameGuard(int f, short type) : fd(f) { set(type); }
    ~NameGuard() { set(F_UNLCK); }
    void set(short type) const noexcept {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        int rc;
        do {
            rc = ::fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &fl);
        } while (rc != 0 && errno == EINTR);
    }
};

std::string read_fd(int fd) {
    std::string text;
    char buf[512];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
        if (text.size() > 65536) break;
    }
    return text;
}

void write_fd(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) == 0) {
        ssize_t ignored = ::pwrite(fd, text.data(), text.size(), 0);
        (void)ignored;
    }
}

// The file at the path is still the one open on `fd` (its last holder may have removed it meanwhile).
bool still_there(int fd, const std::filesystem::path& file) {
    struct stat mine {
    }, there{};
    return ::fstat(fd, &mine) == 0 && ::lstat(file.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
           mine.st_ino == there.st_ino;
}

int open_lock(const std::filesystem::path& file) {
    // Never through a link: the lock file is the episode's own.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open the lock " + file.string());
    return fd;
}

}  // namespace

Lock& Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        file_ = std::move(other.file_);
        shared_line_ = std::move(other.shared_line_);
        other.fd_ = -1;
    }
    return *this;
}

void Lock::remove_and_release() noexcept {
    if (fd_ < 0) return;
    ::unlink(file_.c_str());
    release();
}

void Lock::release() noexcept {
    if (fd_ < 0) return;
    if (!shared_line_.empty()) {
        // A shared holder takes its line out before it lets go, so that its stretch is free at once.
        try {
            const NameGuard guard(fd_, F_WRLCK);
            std::string kept;
            const std::string text = read_fd(fd_);
            std::size_t at = 0;
            while (at < text.size()) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(at, end - at);
                if (line != shared_line_) kept += line + "\n";
                at = end + 1;
            }
            write_fd(fd_, kept);
        } catch (...) {
        }
        shared_line_.clear();
    } else {
        // The whole holder's name goes out too, under the name guard and before the lock itself, so the
        // file never names a holder that has gone and a refused taker never reads an empty name.
        try {
            const NameGuard guard(fd_, F_WRLCK);
            write_fd(fd_, "");
            ::flock(fd_, LOCK_UN);
        } catch (...) {
        }
    }
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

namespace {

// The kernel's lock on the opened lock file (LOCK_EX or LOCK_SH), taken under its name guard. Held by
// another: the guard let go, the file closed, the holder read, false.
bool lock_or_read_holder(int fd, int op, std::optional<NameGuard>& guard, const std::filesystem::path& file,
                         Holder* holder) {
    int rc;
    do {
        rc = ::flock(fd, op | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    const int err = errno;
    if (err == EWOULDBLOCK && holder) *holder = parse(read_fd(fd));
    guard.reset();
    ::close(fd);
    if (err != EWOULDBLOCK)
        throw std::system_error(err, std::generic_category(), "cannot lock " + file.string());
    // A holder of an older build writes its name after its lock: it is waited for, briefly.
    if (holder && holder->pid <= 0) *holder = holder_of(file);
    return false;
}

}  // namespace

std::optional<Lock> try_acquire(const std::filesystem::path& file, const std::string& command,
                                Holder* holder) {
    if (file.has_parent_path()) kv::fs::ensure_dir(file.parent_path());
    for (int attempt = 0;; ++attempt) {
        const int fd = open_lock(file);
        std::optional<NameGuard> guard(std::in_place, fd, F_WRLCK);
        if (!lock_or_read_holder(fd, LOCK_EX, guard, file, holder)) return std::nullopt;
        // The file may have been removed by its last holder between our open and our lock: then this lock
        // guards nothing, and the file at the path is tried again.
        if (still_there(fd, file)) {
            write_fd(fd, std::to_string(static_cast<long>(::getpid())) + "\n" + command + "\n");
            guard.reset();
            return Lock(fd, file);
        }
        guard.reset();
        ::close(fd);
        if (attempt > 100)
            throw std::system_error(EAGAIN, std::generic_category(), "cannot lock " + file.string());
    }
}

std::optional<Lock> try_acquire_shared(const std::filesystem::path& file, const std::string& command,
                                       long long first, long long last, Holder* holder) {
    if (file.has_parent_path()) kv::fs::ensure_dir(file.parent_path());
    for (int attempt = 0;; ++attempt) {
        const int fd = open_lock(file);
        // The guard keeps the list and the kernel's lock in step: sharers come in and go out one at a time.
        std::optional<NameGuard> guard(std::in_place, fd, F_WRLCK);
        if (!lock_or_read_holder(fd, LOCK_SH, guard, file, holder)) return std::nullopt;
        if (still_there(fd, file)) {
            std::string text = std::string(SHARED_MARK) + "\n";
            for (const Share& s : shares(read_fd(fd))) {
                if (!running(s)) continue;
                if (meet(s.first, s.last, first, last)) {
                    if (holder) *holder = Holder{s.pid, s.command};
                    ::flock(fd, LOCK_UN);
                    guard.reset();
                    ::close(fd);
                    return std::nullopt;
                }
                text += s.line + "\n";
            }
            const std::string line = std::to_string(static_cast<long>(::getpid())) + " " +
                                     std::to_string(kv::proc::start_time(::getpid())) + " " +
                                     std::to_string(first) + " " + std::to_string(last) + " " + command;
            write_fd(fd, text + line + "\n");
            guard.reset();
            return Lock(fd, file, line);
        }
        ::flock(fd, LOCK_UN);
        guard.reset();
        ::close(fd);
        if (attempt > 100)
            throw std::system_error(EAGAIN, std::generic_category(), "cannot lock " + file.string());
    }
}

namespace {

bool held_by(const std::filesystem::path& file, long pid, bool shared_too) {
    if (pid <= 0) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = false;
    {
        // Only reading: the guard's shared side. flock on a read-only descriptor tries the lock all the same.
        const NameGuard guard(fd, F_RDLCK);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::flock(fd, LOCK_UN);
        } else if (errno == EWOULDBLOCK) {
            const std::string text = read_fd(fd);
            if (!is_shared(text)) {
                held = parse(text).pid == pid;
            } else if (shared_too) {
                for (const Share& s : shares(text)) held = held || (s.pid == pid && running(s));
            }
        }
    }
    ::close(fd);
    return held;
}

}  // namespace

bool held_by(const std::filesystem::path& file, long pid) {
    return held_by(file, pid, true);
}

void clear_gone(const std::filesystem::path& file, long pid) {
    if (pid <= 0) return;
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    {
        const NameGuard guard(fd, F_WRLCK);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const std::string text = read_fd(fd);
            if (!is_shared(text) && parse(text).pid == pid) write_fd(fd, "");
            ::flock(fd, LOCK_UN);
        }
    }
    ::close(fd);
}

Busy busy(int number, const Holder& holder) {
    const std::string n = number > 0 ? " " + std::to_string(number) : std::string();
    Busy b;
    b.what = number > 0 ? "episode" + n + " is busy" : "this episode is busy";
    b.why = holder.pid > 0 ? (holder.command.empty() ? std::string("another command") : holder.command) +
                                 " (pid " + std::to_string(holder.pid) + ") is working on it now"
                           : "another command is working on it now";
    b.next = "wait for that command to finish (episode status" + n +
             " shows where it is), then run this one again";
    return b;
}

void hand_to_children() {
    ::setenv(HOLD_ENV, kv::owned::token().c_str(), 1);
}

void take_back() {
    const char* v = std::getenv(HOLD_ENV);
    if (v && kv::owned::token() == v) ::unsetenv(HOLD_ENV);
}

bool inherited(const std::filesystem::path& file) {
    const char* v = std::getenv(HOLD_ENV);
    if (!v) return false;
    const std::string token(v);
    const auto dot = token.find('.');
    if (dot == std::string::npos) return false;
    const auto pid = kv::text::parse_int(token.substr(0, dot));
    const auto start = kv::text::parse_int(token.substr(dot + 1));
    if (!pid || !start || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max()) return false;
    return kv::proc::runs(static_cast<pid_t>(*pid), static_cast<long long>(*start)) &&
           held_by(file, static_cast<long>(*pid), false);
}

}  // namespace kv::lock
