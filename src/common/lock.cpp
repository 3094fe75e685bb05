#include "common/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "common/fs.h"
#include "common/text.h"

namespace kv::lock {
namespace {

// A holder that has just taken the lock may not have written its name yet.
constexpr int NAME_TRIES = 10;
constexpr auto NAME_PAUSE = std::chrono::milliseconds(5);

Holder parse(const std::string& text) {
    Holder h;
    const auto nl = text.find('\n');
    const std::string first = kv::text::strip(text.substr(0, nl));
    if (auto n = kv::text::parse_int(first)) h.pid = static_cast<long>(*n);
    if (nl != std::string::npos) h.command = kv::text::strip(text.substr(nl + 1));
    return h;
}

}  // namespace

Lock& Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        file_ = std::move(other.file_);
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
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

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

std::optional<Lock> try_acquire(const std::filesystem::path& file, const std::string& command,
                                Holder* holder) {
    if (file.has_parent_path()) kv::fs::ensure_dir(file.parent_path());
    for (int attempt = 0;; ++attempt) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot open the lock " + file.string());
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            if (err != EWOULDBLOCK)
                throw std::system_error(err, std::generic_category(), "cannot lock " + file.string());
            if (holder) *holder = holder_of(file);
            return std::nullopt;
        }
        // The file may have been removed by its last holder between our open and our lock: then this lock
        // guards nothing, and the file at the path is tried again.
        struct stat mine {
        }, there{};
        if (::fstat(fd, &mine) == 0 && ::stat(file.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
            mine.st_ino == there.st_ino) {
            const std::string text = std::to_string(static_cast<long>(::getpid())) + "\n" + command + "\n";
            if (::ftruncate(fd, 0) == 0) {
                ssize_t ignored = ::pwrite(fd, text.data(), text.size(), 0);
                (void)ignored;
            }
            return Lock(fd, file);
        }
        ::close(fd);
        if (attempt > 100)
            throw std::system_error(EAGAIN, std::generic_category(), "cannot lock " + file.string());
    }
}

}  // namespace kv::lock
