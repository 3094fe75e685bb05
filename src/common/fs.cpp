#include "common/fs.h"
#include "common/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace kv::fs {
namespace {


std::system_error os_error(int err, const std::string& what, const std::filesystem::path& path) {
    return std::system_error(err, std::generic_category(), what + " " + path.string());
}

void set_why(std::string* why, int err, const std::string& what, const std::filesystem::path& path) {
    if (why) *why = what + " " + path.string() + ": " + std::strerror(err);
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw os_error(errno, "cannot write", path);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void atomic_write(const std::filesystem::path& target, std::string_view bytes,
                  const AtomicWriteOptions& options) {
    std::filesystem::path temp = options.temp_path;
    if (temp.empty()) temp = std::filesystem::path(target.string() + options.temp_suffix);
    if (temp == target)
        throw std::system_error(EINVAL, std::generic_category(),
                                "temporary name equals target " + target.string());
    if (options.make_parents && target.has_parent_path()) ensure_dir(target.parent_path());

    ::unlink(temp.c_str());  // a leftover from an earlier crash would keep its own permissions
    int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(options.mode));
    if (fd < 0) throw os_error(errno, "cannot create", temp);
    try {
        write_all(fd, bytes, temp);
        if (options.fsync && ::fsync(fd) != 0) throw os_error(errno, "cannot flush", temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw os_error(err, "cannot close", temp);
    }

    const int attempts = options.attempts < 1 ? 1 : options.attempts;
    int err = 0;
    for (int i = 0; i < attempts; ++i) {
        if (i > 0 && options.retry_delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(options.retry_delay));
        if (::rename(temp.c_str(), target.c_str()) == 0) {
            if (options.fsync) sync_folder(target.parent_path());
            return;
        }
        err = errno;
    }
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category(),
                            "cannot rename " + temp.string() + " to " + target.string());
}

double mtime(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1.0;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

std::optional<std::string> read_bytes(const std::filesystem::path& path, std::string* why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        set_why(why, errno, "cannot open", path);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        set_why(why, EISDIR, "cannot read", path);
        return std::nullopt;
    }
    // Read straight into the result: sized from the stat (one byte more, so the end is seen in the same
    // read), grown when the file turns out longer.
    std::string out;
    out.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            set_why(why, errno, "cannot read", path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(have);
    return out;
}

std::optional<std::string> read_text(const std::filesystem::path& path, const ReadTextOptions& options,
                                     std::string* why) {
    auto bytes = read_bytes(path, why);
    if (!bytes) return std::nullopt;
    std::string_view view(*bytes);
    const bool bom = options.strip_bom && view.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) view.remove_prefix(3);
    std::string text;
    if (!options.replace_invalid || kv::text::is_valid_utf8(view)) {
        // The bytes are the text: no copy.
        if (bom) bytes->erase(0, 3);
        text = std::move(*bytes);
    } else {
        text = decode_utf8(view);
    }
    if (options.universal_newlines && text.find('\r') != std::string::npos) text = universal_newlines(text);
    return text;
}

std::vector<std::string> list_dir(const std::filesystem::path& path, std::string* why) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        set_why(why, errno, "cannot list", path);
        return names;
    }
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool exists(const std::filesystem::path& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool is_dir(const std::filesystem::path& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::filesystem::path& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t file_size(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string join(std::string_view a, std::string_view b) {
    if (!b.empty() && b.front() == '/') return std::string(b);
    std::string out;
    out.reserve(a.size() + 1 + b.size());
    out.append(a);
    if (!a.empty() && a.back() != '/') out += '/';
    out.append(b);
    return out;
}

void ensure_dir(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) throw std::system_error(ec, "cannot create folder " + path.string());
    if (!is_dir(path)) throw os_error(ENOTDIR, "cannot create folder", path);
}

std::string decode_utf8(std::string_view bytes) {
    return kv::text::decode_utf8(bytes);
}

std::string universal_newlines(std::string_view text) {
    if (text.find('\r') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace kv::fs
