/*
 * Records which film file was judged and later decides whether a file on disk is still that film.
 * mark_of builds the mark, mark_line prints it and read_mark parses it back, so the printed format
 * and the pattern must change together. mark_of and is_marked both hash through digest_of, which
 * keeps digests in a process-wide map behind one mutex.
 */
#include "kvbase/film_mark.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <tuple>

#include <fmt/format.h>

#include "common/hash.h"
#include "common/re.h"

namespace kvbase::film_mark {

namespace {

using Identity = std::tuple<dev_t, ino_t, off_t, long long, long long, long long, long long>;

// Replacing a file normally changes its inode, and editing it in place moves its times, so either
// one makes a cached digest stale.
Identity identity_of(const struct stat& st) {
    return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::mutex& digests_lock() {
    static std::mutex m;
    return m;
}

// Digests by path of the files hashed here, with the identity each was hashed at.
std::map<std::string, std::pair<Identity, std::string>>& digests() {
    static std::map<std::string, std::pair<Identity, std::string>> d;
    return d;
}

// The nanoseconds are padded to nine digits because read_mark's pattern demands exactly nine: 5 ns
// becomes ".000000005".
std::string file_text(const struct stat& st) {
    return fmt::format("{}:{}:{}.{:09d}", static_cast<unsigned long long>(st.st_dev),
                       static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_ctim.tv_sec),
                       static_cast<long>(st.st_ctim.tv_nsec));
}

// UTC keeps the text the same in whatever time zone it is made, which matters because is_marked
// compares it as a string. strftime has no fractions of a second, so they are appended.
std::string utc_text(const struct timespec& t) {
    struct tm parts {};
    const time_t secs = t.tv_sec;
    gmtime_r(&secs, &parts);
    char day[32];
    std::strftime(day, sizeof day, "%Y-%m-%d %H:%M:%S", &parts);
    return fmt::format("{}.{:09d} UTC", day, t.tv_nsec);
}

// The digest of the file, from the cache while its identity holds; empty when it cannot be read.
std::string digest_of(const std::filesystem::path& film, const struct stat& before, std::string* why) {
    const std::string key = film.string();
    {
        // The lock is released before hashing, so a long read does not hold up other threads. Two
        // threads may then hash the same film at once, each storing its own result.
        std::lock_guard hold(digests_lock());
        const auto it = digests().find(key);
        if (it != digests().end() && it->second.first == identity_of(before)) return it->second.second;
    }
    std::string error;
    const std::string digest = kv::hash::sha256_file_hex(film, &error);
    if (digest.empty()) {
        if (why) *why = error.empty() ? "it cannot be read" : error;
        return "";
    }
    // Kept only when the file stood still while it was read.
    struct stat after {};
    if (::stat(film.c_str(), &after) == 0 && identity_of(after) == identity_of(before)) {
        std::lock_guard hold(digests_lock());
        digests()[key] = {identity_of(before), digest};
    }
    // A digest read while the file was changing is still returned but not remembered, so the next
    // call hashes again.
    return digest;
}

}  // namespace

std::optional<FilmMark> mark_of(const std::filesystem::path& film, std::string* why) {
    try {
        struct stat st {};
        if (::stat(film.c_str(), &st) != 0) {
            if (why) *why = std::strerror(errno);
            return std::nullopt;
        }
        // stat follows symbolic links, so a link to a regular file passes while a folder or a pipe
        // does not.
        if (!S_ISREG(st.st_mode)) {
            if (why) *why = "it is not a file";
            return std::nullopt;
        }
        const std::string digest = digest_of(film, st, why);
        if (digest.empty()) return std::nullopt;
        return FilmMark{static_cast<long long>(st.st_size), utc_text(st.st_mtim), digest, file_text(st)};
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

std::string mark_line(std::string_view name, const FilmMark& mark) {
    std::string line =
        fmt::format("film: {}  {} bytes  modified {}  sha256 {}", name, mark.size, mark.modified, mark.sha256);
    if (!mark.file.empty()) line += "  file " + mark.file;
    return line;
}

std::optional<FilmMark> read_mark(std::string_view verdict_text) {
    // Eighteen digits at most keep std::stoll below within range, as a long long holds any
    // 18-digit number. The file part is optional, matching mark_line, which leaves it out when
    // empty.
    static const kv::re::Pattern LINE(
        R"((?m)^film: .*?  (\d{1,18}) bytes  modified (.+?)  sha256 ([0-9a-f]{64})(?:  file (\d+:\d+:\d+\.\d{9}))?\s*$)");
    const auto m = LINE.search(std::string(verdict_text));
    if (!m) return std::nullopt;
    return FilmMark{std::stoll(m->group(1)), m->group(2), m->group(3), m->group(4)};
}

bool is_marked(const FilmMark& mark, const std::filesystem::path& film) {
    try {
        struct stat st {};
        if (::stat(film.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        // A different size settles the answer without reading the film.
        if (static_cast<long long>(st.st_size) != mark.size) return false;
        if (!mark.file.empty() && mark.file == file_text(st) && mark.modified == utc_text(st.st_mtim)) return true;
        // A copy elsewhere has another inode but still passes here if its bytes are the same. An
        // unreadable film gives an empty digest, which cannot equal the 64 hex digits read_mark
        // requires.
        return digest_of(film, st, nullptr) == mark.sha256;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kvbase::film_mark
