#include "kvbase/finished.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/finished_internal.h"

namespace kvbase::finished {

namespace stdfs = std::filesystem;

namespace {

constexpr std::size_t NAME_CHARS = 80;
constexpr std::string_view FILM = kv::episode_files::VIDEO;
constexpr std::string_view SUBTITLES = kv::episode_files::FINAL_SRT;
const std::string BANNER(78, '=');

std::atomic<LinkCall> g_link{nullptr};

int do_link(const stdfs::path& from, const stdfs::path& to) {
    const LinkCall call = g_link.load();
    return call != nullptr ? call(from.c_str(), to.c_str()) : ::link(from.c_str(), to.c_str());
}

std::system_error os_error(int err, const std::string& what) {
    return std::system_error(err, std::generic_category(), what);
}

// shutil.copy2's copy: the bytes, then the source's modification (and access) time and permission bits.
void copy_keeping_times(const stdfs::path& src, const stdfs::path& dst) {
    struct stat st {};
    if (::stat(src.c_str(), &st) != 0) throw os_error(errno, "cannot examine " + src.string());
    std::error_code ec;
    stdfs::copy_file(src, dst, stdfs::copy_options::overwrite_existing, ec);
    if (ec) throw std::system_error(ec, "cannot copy " + src.string() + " to " + dst.string());
    if (::chmod(dst.c_str(), st.st_mode & 07777) != 0)
        throw os_error(errno, "cannot set the mode of " + dst.string());
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, dst.c_str(), times, 0) != 0)
        throw os_error(errno, "cannot set the times of " + dst.string());
}

}  // namespace

void set_link_call(LinkCall call) {
    g_link.store(call);
}

bool _same(const stdfs::path& a, const stdfs::path& b) {
    std::error_code ec;
    const bool same = stdfs::equivalent(a, b, ec);
    return !ec && same;
}

std::string _place_film(const stdfs::path& src, const stdfs::path& dst) {
    std::error_code ec;
    if (stdfs::exists(dst, ec) && _same(src, dst)) return "link";
    // The new film goes in under a temporary name and replaces the old one only once it is whole, so a
    // failure leaves the folder with the film it had.
    const stdfs::path tmp = kv::fs::temp_name(dst);
    std::string how = "link";
    if (do_link(src, tmp) != 0) {
        how = "copy";
        try {
            copy_keeping_times(src, tmp);
        } catch (...) {
            stdfs::remove(tmp, ec);
            throw;
        }
    }
    if (::rename(tmp.c_str(), dst.c_str()) != 0) {
        const int err = errno;
        stdfs::remove(tmp, ec);
        throw os_error(err, "cannot rename " + tmp.string() + " to " + dst.string());
    }
    return how;
}

std::string _read(const stdfs::path& path) {
    return kv::fs::read_text(path).value_or("");
}

bool _write_if_changed(const stdfs::path& path, const std::string& text) {
    kv::fs::ReadTextOptions as_is;
    as_is.replace_invalid = false;
    const std::optional<std::string> old = kv::fs::read_text(path, as_is);
    // A file that is not valid UTF-8 (one saved by hand in another encoding) counts as changed.
    if (old && *old == text && kv::text::is_valid_utf8(*old)) return false;
    kv::fs::atomic_write(path, text);
    return true;
}

std::string _clean_subtitles(std::string_view text) {
    // Players show a stray control character (a NUL from a bad transcript) as a box or stop reading the
    // cue there; only the line ends belong in a subtitle file. A tab is a gap between words.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += '\n';
        } else if (c == '\t') {
            out += ' ';
        } else if (c < 0x80 && kv::text::is_control(c, false)) {
            continue;
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   kv::text::is_control(static_cast<unsigned char>(text[i + 1]), false)) {
            ++i;  // U+0080 to U+009F (C2 80 to C2 9F), the second set of control characters
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string safe_name(std::string_view text, std::string_view fallback) {
    std::string name = kv::text::join(" ", kv::text::split(text));
    name = kv::re::sub(_BAD, "", name);
    name = kv::text::slice(name, 0, static_cast<std::int64_t>(NAME_CHARS));
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return name.empty() ? std::string(fallback) : name;
}

stdfs::path folder_for(const stdfs::path& workspace, int number, std::string_view topic) {
    const std::string plain = fmt::format("Episode {}", number);
    const std::string name = safe_name(topic, "").empty()
                                 ? plain
                                 : safe_name(fmt::format("Episode {} - {}", number, topic), plain);
    return workspace / FOLDER / name;
}

std::optional<Finished> make(const stdfs::path& ep_dir, const stdfs::path& workspace, int number,
                             std::string_view topic, const stdfs::path& kit_file, bool again) {
    const stdfs::path out = ep_dir / "output";
    const stdfs::path film = out / FILM;
    if (workspace.empty() || !kv::fs::is_file(film)) return std::nullopt;
    Finished r;
    r.dir = folder_for(workspace, number, topic);
    stdfs::create_directories(r.dir);
    const std::string title = safe_name(topic, fmt::format("Episode {}", number));

    r.film = r.dir / (title + ".mkv");
    r.how = _place_film(film, r.film);
    r.files.push_back(r.film);
    // Made again, every text goes in anew beside the new film, so that nothing in the folder is older than
    // the film it comes with.
    const auto place = [again](const stdfs::path& path, const std::string& text) {
        if (again)
            kv::fs::atomic_write(path, text);
        else
            _write_if_changed(path, text);
    };

    if (const stdfs::path srt = out / SUBTITLES; kv::fs::is_file(srt)) {
        const stdfs::path placed = r.dir / (title + ".srt");
        place(placed, _clean_subtitles(_read(srt)));
        r.files.push_back(placed);
    }

    std::string report;
    for (const ReportSource& source : REPORT_SOURCES) {
        const std::string text = kv::text::strip(_read(out / source.file));
        if (text.empty()) continue;
        if (!report.empty()) report += "\n";
        report += BANNER + "\n  " + std::string(source.heading) + "\n" + BANNER + "\n\n" + text + "\n";
    }
    if (!report.empty()) {
        const stdfs::path placed = r.dir / REPORT;
        place(placed, report);
        r.files.push_back(placed);
    }

    if (!kit_file.empty() && kv::fs::is_file(kit_file)) {
        const stdfs::path placed = r.dir / kit_file.filename();
        place(placed, _read(kit_file));
        r.files.push_back(placed);
    }
    return r;
}

}  // namespace kvbase::finished
