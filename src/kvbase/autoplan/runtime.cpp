// The kit's runtime kept true to the narration: the narration's measured length, and the kit file's
// estimate rewritten to it wherever the kit repeats it.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/text.h"
#include "common/wav.h"
#include "kvbase/autoplan.h"

namespace kvbase::autoplan {

namespace stdfs = std::filesystem;

namespace {

constexpr double MIN_MEASURED = 60.0;  // less narration than a minute measures nothing

// A WAV file's length by its header (integer PCM, plain or extensible; a rate of 0 counts as 1); nothing
// for any other file.
std::optional<double> wav_seconds(const stdfs::path& p) {
    const auto info = kv::wav::probe_header(p);
    if (!info) return std::nullopt;
    return static_cast<double>(info->frames) / (info->rate == 0 ? 1.0 : static_cast<double>(info->rate));
}

double at_least_a_minute(double s) {
    return s >= MIN_MEASURED ? s : 0.0;
}

// A recorded chunk take: ASCII digits and ".wav", as the recorder names them (its temporaries hold more).
bool take_name(std::string_view name) {
    if (!name.ends_with(".wav") || name.size() == 4) return false;
    for (const char c : name.substr(0, name.size() - 4))
        if (c < '0' || c > '9') return false;
    return true;
}

std::string first_upper(std::string_view s) {
    return kv::text::upper(kv::text::slice(s, 0, 1)) + kv::text::slice(s, 1);
}

}  // namespace

double measured_seconds(const std::string& ep_dir) {
    const stdfs::path out = stdfs::path(ep_dir) / "output";
    // The first of the master and the joined narration that exists decides, readable or not.
    for (const char* name : {kv::episode_files::MASTER_WAV, kv::episode_files::FINAL_WAV}) {
        std::error_code ec;
        const stdfs::path p = out / name;
        if (stdfs::exists(p, ec)) return at_least_a_minute(wav_seconds(p).value_or(0.0));
    }
    std::string why;
    const std::vector<std::string> names = kv::fs::list_dir(out, &why);
    if (!why.empty()) return 0.0;
    double sum = 0.0;
    for (const std::string& name : names) {
        if (!take_name(name) || !kv::fs::is_file(out / name)) continue;
        const auto s = wav_seconds(out / name);
        if (!s) return 0.0;
        sum += *s;
    }
    return at_least_a_minute(sum);
}

std::optional<std::pair<std::string, std::string>> restamp_kit(const std::string& ep_dir) {
    const double seconds = measured_seconds(ep_dir);
    if (seconds == 0.0) return std::nullopt;
    const stdfs::path ep(ep_dir);
    stdfs::path file;
    Json kit;
    for (const stdfs::path& p : {ep / "plan" / "kit.json", ep / "kit.json"}) {
        kv::json::ParseResult r = kv::json::try_load(p, {kv::json::Bom::allow});
        if (r && r.value.is_object()) {
            kit = std::move(r.value);
            file = p;
            break;
        }
    }
    if (file.empty()) return std::nullopt;
    // A runtime that is not text is no runtime: the kit check admits only texts.
    const Json* runtime = kv::json::member(&kit, "runtime");
    const std::string old =
        runtime != nullptr && runtime->is_string()
            ? kv::text::strip(kv::text::replace(runtime->get<std::string>(), "about ", ""))
            : std::string();
    const std::string now = runtime_in_words(seconds);
    if (old.empty() || old == now) return std::nullopt;
    const std::pair<std::string, std::string> pairs[] = {
        {old, now}, {kv::text::title(old), kv::text::title(now)}, {first_upper(old), first_upper(now)}};
    auto rewritten = [&](std::string s) {
        for (const auto& [from, to] : pairs) s = kv::text::replace(s, from, to);
        return s;
    };
    for (auto it = kit.begin(); it != kit.end(); ++it) {
        Json& value = it.value();
        if (value.is_string()) {
            value = rewritten(value.get<std::string>());
        } else if (value.is_array()) {
            for (Json& item : value)
                if (item.is_string()) item = rewritten(item.get<std::string>());
        }
    }
    kit["runtime"] = "about " + now;

    struct stat before {};
    if (::stat(file.c_str(), &before) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot examine " + file.string());
    kv::json::DumpOptions as_written;
    as_written.indent = 2;
    as_written.ensure_ascii = false;
    kv::fs::atomic_write(file, kv::json::dumps(kit, as_written) + "\n");
    // The kit keeps its times: a measured length is no new plan, so nothing judged fresh against the kit
    // should count as stale.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    (void)::utimensat(AT_FDCWD, file.c_str(), times, 0);
    return std::make_pair(old, now);
}

}  // namespace kvbase::autoplan
