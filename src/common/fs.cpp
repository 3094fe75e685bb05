/*
 * Replaces files by writing a temporary and renaming it over the target, so a reader finds the old
 * contents or the new, not half of them. atomic_write and install_copy share that route:
 * guarded_target settles the destination first, temp_name supplies a name beside it unless the
 * caller gave one, and a failure unlinks the temporary before throwing. What a killed process
 * leaves is found again by the pid in its name. The guarded root and the scratch root are
 * process-wide, each behind its own mutex, so set them before the work that relies on them.
 */
#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace kv::fs {
namespace {


std::system_error os_error(int err, const std::string& what, const std::filesystem::path& path) {
    return std::system_error(err, std::generic_category(), what + " " + path.string());
}

// Takes the error number as an argument, so callers can pass errno before a later close() changes
// it. A null `why` means the caller does not want the reason.
void set_why(std::string* why, int err, const std::string& what, const std::filesystem::path& path) {
    if (why) *why = what + " " + path.string() + ": " + std::strerror(err);
}

// write() may take fewer bytes than asked, so the pointer and the count move on by what went: 10
// bytes may go as 6 and then 4. A signal before any byte went (EINTR) is simply tried again.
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

// Guards both spellings of the root below, which must change together. It is not recursive: code
// holding it must not call write_guard() or build a LinkOutside, which calls write_guard().
std::mutex g_guard_mutex;
std::filesystem::path g_guard_lexical;    // absolute, normalised
std::filesystem::path g_guard_canonical;  // links resolved

// Works on the text of the path alone, so links are not resolved: "/a/./b/../c" becomes "/a/c"
// even if b is a link. When the current folder cannot be found, the path is normalised as given.
std::filesystem::path absolute_normal(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    return (ec ? p : a).lexically_normal();
}

// Compares whole path elements, not characters, so "/a/bc" is not within "/a/b", while "/a/b" is
// within itself. An empty root contains nothing. Both paths must be in the same form, absolute and
// normalised, for the answer to mean anything.
bool is_within(const std::filesystem::path& p, const std::filesystem::path& root) {
    if (root.empty()) return false;
    auto r = root.begin();
    auto i = p.begin();
    for (; r != root.end(); ++r, ++i) {
        if (r->empty()) continue;  // the empty last element of a path that ends in "/"
        if (i == p.end() || *i != *r) return false;
    }
    return true;
}

// Empty text is refused, and so are signs and spaces, so what passes can go to std::stol without a
// parse error.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The writer's pid of a temporary name "...tmp-<pid>-<n>", or 0 for none.
long temp_owner(std::string_view name) {
    // Reads from the right, because the target's own name may contain dashes. For
    // ".a-b.kvtmp-4711-3" the last dash precedes "3", the one before it precedes "4711", and the
    // three characters ahead of that are "tmp", so the answer is 4711.
    const auto last = name.rfind('-');
    if (last == std::string_view::npos || !all_digits(name.substr(last + 1))) return 0;
    const auto before = name.rfind('-', last - 1);
    if (before == std::string_view::npos || last == 0) return 0;
    const std::string_view pid = name.substr(before + 1, last - before - 1);
    // Nine digits at most keep std::stol and the later cast to pid_t in range.
    if (!all_digits(pid) || pid.size() > 9) return 0;
    // The tag given to temp_name must therefore end in "tmp", or the sweep will not recognise the
    // file.
    if (before < 3 || name.substr(before - 3, 3) != "tmp") return 0;
    return std::stol(std::string(pid));
}

// Atomic, so threads of one process draw different numbers; the pid in the name separates
// processes.
std::atomic<unsigned long> g_temp_counter{0};

// Tries three ways, cheapest first: a clone, a copy inside the kernel, then read and write. Both
// descriptors must stand at offset 0, and `out` must be open for writing.
void copy_bytes(int in, int out, const std::filesystem::path& source, const std::filesystem::path& temp) {
    // A clone shares the blocks until either side changes; the file is still a file of its own.
    if (::ioctl(out, FICLONE, in) == 0) return;
    for (;;) {
        // Null offsets make the call use and advance the descriptors' own positions, so each round
        // continues where the last stopped. One call asks for at most 1 GiB (1 << 30), and 0 means
        // the source has ended.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) return;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        break;  // not offered here: the plain way
    }
    // The kernel copy may have moved some bytes before it failed. Both files go back to the start
    // and the output is emptied, or the plain copy would begin in the middle.
    if (::lseek(in, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) < 0)
        throw os_error(errno, "cannot copy", source);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw os_error(errno, "cannot read", source);
        if (n == 0) return;
        write_all(out, std::string_view(buf, static_cast<std::size_t>(n)), temp);
    }
}

// Loads both files whole into memory, so compare sizes first, as install_copy does. A file that
// cannot be read counts as different, which leads install_copy to write a new copy.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto x = read_bytes(a);
    auto y = x ? read_bytes(b) : std::nullopt;
    return x && y && *x == *y;
}

// Best effort: by now the rename has happened, so a failure here is not reported. An empty folder,
// the parent of a bare file name, stands for the current one.
void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// The base class is initialised before the members, so the message is built while both paths still
// hold their values; only then are they moved. Calling write_guard() takes the guard's mutex,
// which the thrower must have released.
LinkOutside::LinkOutside(std::filesystem::path path, std::filesystem::path leads_to)
    : std::runtime_error(path.string() + " is a symbolic link that leads out of " + write_guard().string() +
                         " (to " + leads_to.string() + ")"),
      path_(std::move(path)),
      leads_to_(std::move(leads_to)) {}

void set_write_guard(const std::filesystem::path& root) {
    std::lock_guard<std::mutex> lock(g_guard_mutex);
    if (root.empty()) {
        g_guard_lexical.clear();
        g_guard_canonical.clear();
        return;
    }
    // Two spellings are kept because a target may be named through a link to the root or by its
    // real path. Should resolving fail, the lexical form serves as both.
    g_guard_lexical = absolute_normal(root);
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(g_guard_lexical, ec);
    g_guard_canonical = ec ? g_guard_lexical : real;
}

std::filesystem::path write_guard() {
    std::lock_guard<std::mutex> lock(g_guard_mutex);
    return g_guard_lexical;
}

std::filesystem::path guarded_target(const std::filesystem::path& target) {
    std::filesystem::path lexical, canonical;
    {
        // Both paths are copied under one lock so they belong to the same root. The block ends
        // before any throw, since LinkOutside locks the mutex again.
        std::lock_guard<std::mutex> lock(g_guard_mutex);
        lexical = g_guard_lexical;
        canonical = g_guard_canonical;
    }
    if (lexical.empty()) return target;
    const std::filesystem::path abs = absolute_normal(target);
    // The guard concerns only targets that are named inside the root; a path plainly elsewhere
    // passes unchanged.
    if (!is_within(abs, lexical) && !is_within(abs, canonical)) return target;
    std::error_code ec;
    struct stat st {};
    // lstat looks at the target itself. If it is a link, the whole path is resolved; otherwise
    // only its parent is, and the file name is put back, so a target that does not exist yet can
    // be judged too.
    const bool own_link = ::lstat(abs.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::filesystem::path real =
        own_link ? std::filesystem::weakly_canonical(abs, ec)
                 : std::filesystem::weakly_canonical(abs.parent_path(), ec) / abs.filename();
    if (ec) return target;  // nothing to resolve yet: the folders are made inside
    if (!is_within(real, canonical)) throw LinkOutside(target, real);
    // The rename would replace a link with a plain file, so a link's destination is returned
    // instead. With root /r, a link /r/a to /r/b gives /r/b, while a link /r/a to /x/b throws
    // above.
    return own_link ? real : target;
}

std::filesystem::path link_leads_to(const std::filesystem::path& target) {
    std::filesystem::path at = target;
    // The limit of 40 hops ends a loop of links, which then falls out to `target`. A missing file
    // stops the walk earlier, as symlink_status finds no link there.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)) || ec) return at;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        // A relative link counts from the folder that holds it: "/a/b/link" holding "../c" leads
        // to "/a/c".
        at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
    }
    return target;
}

std::string not_a_plain_file(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows links, so a loop shows up as ELOOP. Other errors answer "", leaving the later
    // open or write to report them.
    if (::stat(path.c_str(), &st) != 0) return errno == ELOOP ? "a loop of symbolic links" : "";
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}

std::string no_file_there(const std::filesystem::path& path) {
    const std::string kind = not_a_plain_file(path);
    if (kind.empty()) return "";
    const std::filesystem::path end = link_leads_to(path);
    // The two paths are equal for something that is no link, and also for a loop, where
    // link_leads_to hands back its argument. A loop thus reads "<path> is a loop of symbolic
    // links".
    return end == path ? path.string() + " is " + kind
                       : path.string() + " is a symbolic link to " + end.string() + ", which is " + kind;
}

std::optional<std::filesystem::path> link_outside(const std::filesystem::path& path,
                                                  const std::filesystem::path& root) {
    std::error_code ec;
    // The root is resolved as well, so a link on the way to the root itself does not count as
    // leading out of it.
    const std::filesystem::path real_root = std::filesystem::weakly_canonical(absolute_normal(root), ec);
    if (ec) return std::nullopt;
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute_normal(path), ec);
    if (ec || is_within(real, real_root)) return std::nullopt;
    return real;
}

// The name stays in the target's folder because rename() cannot cross file systems. For
// /d/state.json, the default tag, pid 4711 and the first call, it is /d/.state.json.kvtmp-4711-1.
std::filesystem::path temp_name(const std::filesystem::path& target, std::string_view tag) {
    const unsigned long n = g_temp_counter.fetch_add(1) + 1;
    std::string name = "." + target.filename().string() + std::string(tag) + "-" +
                       std::to_string(::getpid()) + "-" + std::to_string(n);
    return target.parent_path() / name;
}

bool is_temp_name(std::string_view name) {
    if (name.size() < 2) return false;
    // A pid in the name is not enough: it must also start with a dot or with "state.json.tmp-". So
    // ".a.kvtmp-12-3" and "state.json.tmp-12-3" pass, but "notes.tmp-12-3" is left alone as
    // somebody's file.
    if (temp_owner(name) > 0) return name[0] == '.' || name.rfind("state.json.tmp-", 0) == 0;
    // The fixed names earlier builds used for installing and for the factory's own writes.
    auto ends = [&](std::string_view end) {
        // Something must stand before the ending, so a file called just ".kvtmp" does not match.
        return name.size() > end.size() && name.substr(name.size() - end.size()) == end;
    };
    return (name[0] == '.' && ends(".kvinstall")) || ends(".kvtmp");
}

std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& root,
                                                            bool only_ended) {
    std::vector<std::filesystem::path> removed;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        root, std::filesystem::directory_options::skip_permission_denied, ec);
    const long self = static_cast<long>(::getpid());
    // An error while walking ends the sweep quietly; the files removed so far are still answered.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // This process's own temporaries stay, since another thread may be writing one now.
        if (!is_temp_name(name) || temp_owner(name) == self) continue;
        // Fixed names carry no pid, so temp_owner gives 0 and they are removed even with
        // `only_ended`.
        if (only_ended && temp_owner(name) > 0 && kv::proc::runs(static_cast<pid_t>(temp_owner(name))))
            continue;
        std::error_code kind_ec;
        // is_regular_file follows links, so the second test is what keeps a link to a plain file
        // from being removed.
        if (!it->is_regular_file(kind_ec) || it->is_symlink(kind_ec)) continue;
        std::error_code rm_ec;
        if (std::filesystem::remove(it->path(), rm_ec)) removed.push_back(it->path());
    }
    return removed;
}

bool install_copy(const std::filesystem::path& source, const std::filesystem::path& target) {
    const std::filesystem::path where = guarded_target(target);
    struct stat ss {
    }, ts{};
    if (::stat(source.c_str(), &ss) != 0) throw os_error(errno, "cannot read", source);
    // The copy carries the source's date, as a link did: what is judged by dates sees it as current.
    const struct timespec dates[2] = {ss.st_atim, ss.st_mtim};
    // The target is kept only if it is a plain file with a single name (one hard link), is not the
    // source itself, and has the same size, permissions and contents. The cheap tests come first,
    // so the bytes are read only when all the others agree.
    if (::lstat(where.c_str(), &ts) == 0 && S_ISREG(ts.st_mode) && ts.st_nlink == 1 &&
        !(ts.st_dev == ss.st_dev && ts.st_ino == ss.st_ino) && ts.st_size == ss.st_size &&
        (ts.st_mode & 07777) == (ss.st_mode & 07777) && same_bytes(source, where)) {
        // Same contents but another date: only the dates are set, and the answer is still false.
        if (ts.st_mtim.tv_sec != ss.st_mtim.tv_sec || ts.st_mtim.tv_nsec != ss.st_mtim.tv_nsec)
            ::utimensat(AT_FDCWD, where.c_str(), dates, 0);
        return false;
    }
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw os_error(errno, "cannot open", source);
    const std::filesystem::path temp = temp_name(where);
    // Created as 0600, so a half-written copy is not open to other users; the final permissions
    // follow once the bytes are in. O_EXCL refuses a file or link already standing at that name.
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        int err = errno;
        ::close(in);
        throw os_error(err, "cannot create", temp);
    }
    try {
        copy_bytes(in, out, source, temp);
        // fchmod is not cut down by the umask, unlike the mode given to open(). The dates are set
        // last because writing the bytes would change them again.
        if (::fchmod(out, ss.st_mode & 07777) != 0)
            throw os_error(errno, "cannot set the permissions of", temp);
        ::futimens(out, dates);
    } catch (...) {
        ::close(in);
        ::close(out);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(in);
    // If close() fails, the rename is not tried, so the old target stays. The error number is
    // saved before unlink() can overwrite it.
    if (::close(out) != 0 || ::rename(temp.c_str(), where.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw os_error(err, "cannot install", where);
    }
    return true;
}

namespace {
std::mutex g_scratch_mutex;
std::filesystem::path g_scratch_root;
}  // namespace

void set_scratch_root(const std::filesystem::path& root) {
    std::lock_guard<std::mutex> lock(g_scratch_mutex);
    g_scratch_root = root;
}

std::filesystem::path scratch_root() {
    std::lock_guard<std::mutex> lock(g_scratch_mutex);
    return g_scratch_root;
}

// The scratch root is created on demand; without one, the system's folder must already exist.
std::filesystem::path make_scratch_folder(std::string_view prefix) {
    std::filesystem::path base = scratch_root();
    if (base.empty()) {
        base = std::filesystem::temp_directory_path();
    } else {
        ensure_dir(base);
    }
    std::string templ = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in the string itself, so `templ` holds the finished name
    // afterwards and must be writable.
    if (!::mkdtemp(templ.data()))
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a scratch folder in " + base.string());
    return templ;
}

int empty_scratch_root() {
    const std::filesystem::path root = scratch_root();
    if (root.empty()) return 0;
    int n = 0;
    for (const std::string& name : list_dir(root)) {
        std::error_code ec;
        // remove_all answers a huge unsigned number on error, so the count alone would look like
        // success. A folder with ten files in it counts as one entry.
        if (std::filesystem::remove_all(root / name, ec) > 0 && !ec) ++n;
    }
    return n;
}

void atomic_write(const std::filesystem::path& target_given, std::string_view bytes,
                  const AtomicWriteOptions& options) {
    if (options.make_parents && target_given.has_parent_path()) ensure_dir(target_given.parent_path());
    // From here on the work is on the resolved target, so the default temporary lies beside the
    // real file, not beside a link to it.
    const std::filesystem::path target = guarded_target(target_given);
    std::filesystem::path temp = options.temp_path;
    const bool unique = temp.empty();
    if (unique) temp = temp_name(target, options.temp_suffix);
    // Equal names would destroy the old contents before the new ones are complete, so this must be
    // checked before the unlink and open below.
    if (temp == target)
        throw std::system_error(EINVAL, std::generic_category(),
                                "temporary name equals target " + target.string());

    if (!unique) ::unlink(temp.c_str());  // a leftover from an earlier crash would keep its own permissions
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | (unique ? O_EXCL : O_TRUNC) | O_CLOEXEC,
                    static_cast<mode_t>(options.mode));
    if (fd < 0) throw os_error(errno, "cannot create", temp);
    try {
        write_all(fd, bytes, temp);
        // The data is flushed before the rename, so that after a power cut the new name does not
        // stand for contents that were never stored.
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

    // At least one try is made, so 0 or a negative count behaves as 1. Only the rename is
    // repeated: 3 attempts with a delay of 0.1 pause twice, 0.2 seconds in all, and the last error
    // is the one thrown.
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

// A double near 1.7e9 seconds has steps of about 0.24 microseconds, so two times closer than that
// may compare equal. stamp() keeps whole numbers and has no such loss.
double mtime(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1.0;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

// The values follow the order of FileStamp's fields. The change time catches an edit whose
// modification time was set back, and device and inode catch a file replaced by rename.
std::optional<FileStamp> stamp(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                     static_cast<long long>(st.st_size),   static_cast<long long>(st.st_mtim.tv_sec),
                     static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_sec),
                     static_cast<long long>(st.st_ctim.tv_nsec)};
}

std::optional<std::string> read_bytes(const std::filesystem::path& path, std::string* why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        set_why(why, errno, "cannot open", path);
        return std::nullopt;
    }
    struct stat st {};
    // A folder can be opened for reading but not read, so it is refused here with a clear reason.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        set_why(why, EISDIR, "cannot read", path);
        return std::nullopt;
    }
    // Read straight into the result: sized from the stat (one byte more, so the end is seen in the same
    // read), grown when the file turns out longer.
    std::string out;
    // Size 0 starts with 4096 bytes because some files, such as those in /proc, report 0 and still
    // have contents.
    out.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    std::size_t have = 0;
    for (;;) {
        // Room must be left before each read: a read of 0 bytes answers 0 and would pass for the
        // end. A file of 100 bytes gets 101; if it has grown to 150, the buffer fills, doubles to
        // 202 and takes the other 49.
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
    // The mark is taken off the view first, so checking and decoding see only the text after it.
    // The view points into `bytes` and must not be used once that string is erased from or moved.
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

// stat follows links, here and in the two tests below, so a link that leads nowhere counts as
// missing.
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

std::string write_probe(const std::filesystem::path& file, unsigned mode) {
    // O_EXCL makes an existing file a failure, returned before the unlink below, so a file that
    // was already there is not touched.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return std::strerror(errno);
    constexpr std::string_view LINE = "episode write test\n";
    const ssize_t wrote = ::write(fd, LINE.data(), LINE.size());
    // errno is saved at once, as close() may change it. The first failure is the one reported, and
    // the file is removed even when the write or close failed.
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    const int close_errno = errno;
    std::string failure;
    if (wrote != static_cast<ssize_t>(LINE.size()))
        failure = wrote < 0 ? std::strerror(write_errno) : "the file was cut short";
    else if (!closed)
        failure = std::strerror(close_errno);
    if (::unlink(file.c_str()) != 0 && failure.empty()) failure = std::strerror(errno);
    return failure;
}

std::int64_t file_size(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// "a" and "b" give "a/b", "a/" and "b" give the same, "a" and "/b" give "/b", and "a" with an
// empty `b` gives "a/". Nothing is normalised.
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
    // Confirms that a folder really stands there now; a link to a folder is accepted, as is_dir
    // follows links.
    if (!is_dir(path)) throw os_error(ENOTDIR, "cannot create folder", path);
}

std::string decode_utf8(std::string_view bytes) {
    return kv::text::decode_utf8(bytes);
}

// The output cannot be longer than the input, so one reservation is enough. "a\r\nb\rc" becomes
// "a\nb\nc": the "\n" after a "\r" is skipped so that the pair gives one line end, not two.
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
