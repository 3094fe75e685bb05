/*
 * Reads zip archives through libzip without ever changing them: it lists the members, takes one or
 * all of them into memory under a byte cap, or streams one to a callback. Each public call opens
 * the archive afresh and closes it on return, so no state passes from one call to the next.
 * Failures come back as an empty optional or false, with the reason put in the caller's string
 * when there is one. The two calls that load into memory share read_index, which keeps the cap.
 */
#include "common/zip.h"

#include <zip.h>

#include <sys/stat.h>

#include <memory>

namespace kv::zip {
namespace {

// The most one zip_fread call may return, 65536 bytes; a piece handed to stream_member's callback
// is never longer.
constexpr std::size_t READ_CHUNK = 1 << 16;

// unique_ptr skips its deleter on null, so the empty Archive of a failed open never reaches
// zip_discard.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }  // read-only: nothing to write back
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

Archive open(const std::filesystem::path& archive, std::string* why) {
    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        // With no handle to ask, the bare code is wrapped in a zip_error_t to get its text. The
        // error owns that text, so the message is built before zip_error_fini.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        say(why, "cannot open " + archive.string() + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
    }
    return Archive(z);
}

// One member's bytes, the cap holding even when the archive understates the size.
std::optional<std::string> read_index(zip_t* z, zip_uint64_t at, const std::string& name,
                                      std::uint64_t max_bytes, std::string* why) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Refuses on the stated size before anything is decompressed. When no size is stated, the loop
    // below decides alone. A member of exactly max_bytes passes.
    if (zip_stat_index(z, at, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > max_bytes) {
        say(why, "member " + name + " holds " + std::to_string(st.size) + " bytes, more than the allowed " +
                     std::to_string(max_bytes));
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(z, at, 0));
    if (!file) {
        say(why, "cannot read member " + name + ": " + zip_strerror(z));
        return std::nullopt;
    }
    std::string data;
    std::string buffer(READ_CHUNK, '\0');
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        // Damage can show as late as the end of the data, where the checksum is compared, so only
        // reading on until 0 proves the member whole.
        if (got < 0) {
            say(why, "cannot read member " + name + ": " + zip_file_strerror(file.get()));
            return std::nullopt;
        }
        if (got == 0) break;
        // The stated size may lie; the cap holds on what actually comes out.
        if (data.size() + static_cast<std::uint64_t>(got) > max_bytes) {
            say(why,
                "member " + name + " holds more than the allowed " + std::to_string(max_bytes) + " bytes");
            return std::nullopt;
        }
        // Reached only after the check, so data never outgrows the cap: with 100000 allowed, a
        // first piece of 65536 is kept and a second as large is refused at 131072.
        data.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return data;
}

}  // namespace

std::optional<std::vector<Member>> list(const std::filesystem::path& archive, std::string* why) {
    Archive z = open(archive, why);
    if (!z) return std::nullopt;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    std::vector<Member> members;
    // The count is signed; a negative one cast to size_t would ask for an enormous reservation.
    members.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        Member m;
        if (st.valid & ZIP_STAT_NAME) m.name = st.name;
        if (st.valid & ZIP_STAT_SIZE) m.size = st.size;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Unix archivers keep st_mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, octal 120777,
        // a symbolic link. An upper half of 0 leaves the mode unset.
        if (zip_file_get_external_attributes(z.get(), static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) ==
                0 &&
            opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0)
            m.mode = attributes >> 16;
        // The name is tested as well because an entry without a Unix mode can show that it is a
        // folder only by its final slash.
        m.is_dir = (!m.name.empty() && m.name.back() == '/') || (m.mode && S_ISDIR(*m.mode));
        m.is_symlink = m.mode && S_ISLNK(*m.mode);
        members.push_back(std::move(m));
    }
    return members;
}

std::optional<std::string> read_member(const std::filesystem::path& archive, const std::string& name,
                                       std::uint64_t max_bytes, std::string* why) {
    Archive z = open(archive, why);
    if (!z) return std::nullopt;
    const zip_int64_t index = zip_name_locate(z.get(), name.c_str(), 0);
    if (index < 0) {
        say(why, "no member " + name + " in " + archive.string());
        return std::nullopt;
    }
    return read_index(z.get(), static_cast<zip_uint64_t>(index), name, max_bytes, why);
}

// The cap applies to each member by itself, not to the sum: three members of 900 bytes pass a cap
// of 1000. One failure drops the entries already read.
std::optional<std::vector<Entry>> read_all(const std::filesystem::path& archive, std::uint64_t max_bytes,
                                           std::string* why) {
    Archive z = open(archive, why);
    if (!z) return std::nullopt;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name) {
            say(why, "cannot read member " + std::to_string(i) + ": " + zip_strerror(z.get()));
            return std::nullopt;
        }
        auto data = read_index(z.get(), static_cast<zip_uint64_t>(i), name, max_bytes, why);
        if (!data) return std::nullopt;
        entries.push_back({name, std::move(*data)});
    }
    return entries;
}

// No size cap applies here, and pieces reach `write` before the member is known to be sound, so
// after a false answer the caller must discard what it was given.
bool stream_member(const std::filesystem::path& archive, std::size_t index,
                   const std::function<bool(std::string_view)>& write, std::string* why) {
    Archive z = open(archive, why);
    if (!z) return false;
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(z.get(), index, 0));
    if (!file) {
        say(why, zip_strerror(z.get()));
        return false;
    }
    std::string buffer(READ_CHUNK, '\0');
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            say(why, zip_file_strerror(file.get()));
            return false;
        }
        if (got == 0) break;
        // The view points into the buffer that the next read overwrites, so `write` must use or
        // copy the bytes before it returns.
        if (!write(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            say(why, "the member could not be written");
            return false;
        }
    }
    return true;
}

}  // namespace kv::zip
