// Checks 10 to 12: a stock key somewhere the downloader looks (never shown), room on the workspace's volume
// for one more finished episode, and a workspace that takes a file.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/footage_keys.h"

namespace kvbase::doctor {

namespace fs = std::filesystem;
using Json = kv::json::Json;

namespace {

// The workspace as the raw setting, trimmed; "" when not set.
std::string workspace_of(const config::Config& cfg) {
    // After trimming, a setting made only of blanks counts as not set in the three checks below.
    return kv::text::strip(cfg.get_text("workspace"));
}

// Follows links, so a link to a folder is a folder. An empty path or one that cannot be examined
// is false, not an error.
bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// f_bavail counts the blocks open to ordinary users, leaving out those reserved for root, in units
// of f_frsize. Both are widened before multiplying so that the product fits: 26,214,400 blocks of
// 4,096 bytes are 107,374,182,400 bytes. A failure throws, and check_disk turns that into its
// finding.
unsigned long long statvfs_free(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category());
    return static_cast<unsigned long long>(st.f_bavail) * static_cast<unsigned long long>(st.f_frsize);
}

// The bytes one finished episode needs: a number's whole part, a text of digits, 0 when absent or empty.
long long bytes_per_episode(const config::Config& cfg) {
    const Json v = cfg.get("disk.bytes_per_episode");
    if (v.is_null()) return 0;
    // Goes through a double, so 1500.9 becomes 1500; whole numbers stay exact up to 2^53.
    if (v.is_number()) return static_cast<long long>(std::trunc(v.get<double>()));
    if (v.is_string()) {
        const std::string text = kv::text::strip(v.get_ref<const std::string&>());
        if (text.empty()) return 0;
        // Receives how many characters stoll read. It must equal the whole length, so "5000" is
        // accepted, while "5000 MB" stops after 4 of 7 characters and is refused.
        std::size_t used = 0;
        long long n = 0;
        try {
            n = std::stoll(text, &used);
        } catch (const std::exception&) {
            // Text with no leading number and a number too large for long long both land here, and
            // the 0 sends them on to the shared error below, which names the setting.
            used = 0;
        }
        if (used == text.size() && used > 0) return n;
    }
    // Reached by unusable text and by values of another type, such as a list or true. check_disk
    // does not catch it, so run() reports the check itself as failed.
    throw std::invalid_argument(
        fmt::format("disk.bytes_per_episode is {}, not a whole number of bytes", kv::json::dumps(v)));
}

}  // namespace

// Returns a reference to one function shared by the whole process, so another way of measuring can
// be assigned in its place. check_disk calls whichever is there at that moment.
FreeSpaceFn& _free_space() {
    static FreeSpaceFn fn = statvfs_free;
    return fn;
}

// One key from either vendor is enough to pass. The finding names the vendor and the place where
// the key was found; the key's value is only tested for being empty.
void check_stock_key(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "stock footage key";
    const std::string ws = workspace_of(cfg);
    const std::string cred = cfg.get_text("credentials_file");
    std::error_code ec;
    // With no workspace set, the current folder is searched instead. The error code keeps a
    // current folder that no longer exists from throwing; the folder is then "".
    const std::string folder = !ws.empty() ? ws : fs::current_path(ec).string();
    std::vector<std::string> found, where_lines;
    for (const char* vendor : {"pexels", "pixabay"}) {
        const auto [key, where] = footage_keys::find_key(vendor, folder, cred);
        if (!key.empty()) {
            found.emplace_back(vendor);
            where_lines.push_back(fmt::sprintf("%s: %s", vendor, where));
        }
    }
    auto has = [&found](const char* v) { return std::find(found.begin(), found.end(), v) != found.end(); };
    if (!found.empty()) {
        std::vector<std::string> details = where_lines;
        details.push_back("one key serves every episode; the tools receive it through the");
        details.push_back("environment and it is never written into an episode folder");
        // At least one vendor was found by this point, so at most one of these two optional notes
        // is added.
        if (!has("pixabay")) details.push_back("pixabay: none - optional, a second free pool of clips");
        if (!has("pexels"))
            details.push_back("pexels: none - optional while you have Pixabay (Pexels has paused new keys)");
        out.emplace_back(10, title, PASS, std::move(details));
        return;
    }
    // Resolved once, so the reason, the test for problems and the advice all name the same file.
    const std::string cred_path = footage_keys::credentials_path(cred);
    std::vector<std::string> details{
        fmt::sprintf("no Pexels or Pixabay key in the environment, in %s, or in a key file in %s", cred_path,
                     ws.empty() ? std::string("<workspace not set>") : ws)};
    // Sets a credentials file that has something wrong with it apart from the plain case of no key
    // being there.
    if (const std::string problem = footage_keys::credentials_problem(cred_path); !problem.empty())
        details.push_back(fmt::sprintf("the credentials file: %s", problem));
    details.push_back("only the footage step needs it - the narration half runs without it");
    out.emplace_back(
        10, title, MISSING, std::move(details),
        std::vector<std::string>{
            "Paste a free Pexels or Pixabay key in the Footage keys box on the Setup page - one of the two "
            "is enough.",
            fmt::sprintf("Get a Pexels key at %s (Pexels has paused new keys; one you already have works)",
                         footage_keys::PEXELS_KEY_URL),
            "or a Pixabay key at https://pixabay.com/api/docs/ - a free account, the key is at the top of "
            "the page.",
            "From a terminal instead:  kv_install --set-key pexels  (or pixabay), which asks for the key",
            fmt::sprintf("(either way it is kept in %s, outside the product folder)", cred_path)},
        "add a free Pexels or Pixabay key (Setup page, or kv_install --set-key pexels)");
}

// Measures the free space where the workspace is or would be and compares it with the need of one
// episode. A failed measurement is a finding of this check, while an unusable setting throws out
// of it.
void check_disk(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "free disk space";
    const std::string ws = workspace_of(cfg);
    // Read before anything is measured, so a setting that makes no sense ends the check here.
    const long long need = bytes_per_episode(cfg);
    // A workspace not made yet lies on the volume of its nearest existing folder above it.
    std::string probe = ws;
    if (!is_folder(ws)) {
        std::error_code ec;
        // Made absolute so that a relative workspace also has parents to climb through. If only
        // /data exists, /data/kv/new is tried first, then /data/kv, and the climb stops at /data.
        fs::path p = fs::absolute(ws.empty() ? fs::path(".") : fs::path(ws), ec).lexically_normal();
        // The root is its own parent, so the last comparison is what ends the climb there.
        while (!p.empty() && !is_folder(p.string()) && p.has_parent_path() && p.parent_path() != p)
            p = p.parent_path();
        // A path ending in a slash has no file name, and its parent is the same folder without the
        // slash: "/home/u/" becomes "/home/u". The root is left as it is.
        if (!p.has_filename() && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
        probe = p.string();
    }
    unsigned long long free = 0;
    try {
        free = _free_space()(probe);
    } catch (const std::exception& e) {
        out.emplace_back(11, title, MISSING,
                         std::vector<std::string>{
                             fmt::sprintf("could not read the free space on %s: %s", probe, e.what())},
                         std::vector<std::string>{"Check it by hand."}, "check free disk space");
        return;
    }
    std::vector<std::string> details{
        fmt::sprintf("free on %s: %s", probe, human(static_cast<double>(free))),
        fmt::sprintf("one finished episode needs about %s", human(static_cast<double>(need))),
        "nearly all of it is the finished video and the footage pool;",
        "delete an episode's clips folder once its video is uploaded"};
    // The free space is unsigned and the need is signed. As doubles they can be compared and
    // subtracted without wrapping when the need is the larger.
    const double free_d = static_cast<double>(free), need_d = static_cast<double>(need);
    // Exactly enough is a pass, and a need of 0, from a setting that is absent or empty, passes on
    // any volume.
    if (free_d >= need_d) {
        // Rounds down: 250 GB free with 60 GB needed gives room for 4. The lower bound of 1 avoids
        // a division by zero when no need is set.
        const unsigned long long room = free / static_cast<unsigned long long>(std::max<long long>(1, need));
        // Put at the second place, straight under the line with the free space, because the rest
        // of the details were built before the outcome was known.
        details.insert(details.begin() + 1, fmt::sprintf("room for %d more episode(s)", room));
        out.emplace_back(11, title, PASS, std::move(details));
        return;
    }
    details.insert(details.begin() + 1,
                   fmt::sprintf("that is %s short of one episode", human(need_d - free_d)));
    out.emplace_back(
        11, title, MISSING, std::move(details),
        std::vector<std::string>{
            fmt::sprintf("Free at least %s on this drive before starting a render,", human(need_d)),
            fmt::sprintf(
                "or move the workspace to a bigger drive: set \"%s\" in config.json to a folder there.",
                config::key_name(cfg, "workspace")),
            "A render that fills the disk leaves a truncated video and the whole",
            "video step has to be repeated."},
        fmt::sprintf("free %.0f GB of disk", need_d / static_cast<double>(GB)));
}

// Each test relies on the one before it: a workspace is set, its name is accepted, the folder
// exists, and a file can be written there. The first to fail gives the only finding, and the disk
// is changed only in the last step.
void check_write(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "write permission";
    const std::string ws = workspace_of(cfg);
    if (ws.empty()) {
        out.emplace_back(
            12, title, MISSING, std::vector<std::string>{"no workspace configured"},
            std::vector<std::string>{fmt::sprintf("set \"%s\" in config.json to the folder for your episodes",
                                                  config::key_name(cfg, "workspace"))},
            "set a workspace");
        return;
    }
    // A name the steps refuse is no folder to write in, whatever the disk holds under it.
    if (!kv::text::name_character(cfg.get_text("workspace")).empty()) {
        // Called only to see whether it refuses the name; the result is thrown away. A refusal
        // supplies both the reason and the fix, and if there is none the check carries on.
        try {
            (void)cfg.workspace();
        } catch (const errors::KVError& e) {
            out.emplace_back(12, title, MISSING, std::vector<std::string>{e.why()},
                             std::vector<std::string>{e.fix()}, "set a workspace");
            return;
        }
    }
    // The folder is reported as absent and not created, so running this check leaves no new
    // workspace behind.
    if (!is_folder(ws)) {
        out.emplace_back(
            12, title, MISSING,
            std::vector<std::string>{fmt::sprintf("the workspace folder does not exist: %s", ws)},
            std::vector<std::string>{fmt::sprintf(
                "Create it, or point episode elsewhere: set \"%s\" in config.json to another folder",
                config::key_name(cfg, "workspace"))},
            fmt::sprintf("create %s", ws));
        return;
    }
    // A fixed name directly inside the workspace; whatever file already bears that name is removed
    // by the steps below.
    const fs::path probe = fs::path(ws) / WRITE_PROBE;
    // Stays empty as long as every step succeeds. ENOENT from the first unlink is the usual case
    // of nothing left over and is not a failure; any other error is kept here and the write is
    // skipped.
    std::string failure;
    // A link left at the probe's name is removed itself; the probe is then made afresh, never through a link.
    if (::unlink(probe.c_str()) != 0 && errno != ENOENT) failure = std::strerror(errno);
    if (failure.empty()) failure = kv::fs::write_probe(probe, 0644);
    if (failure.empty()) {
        out.emplace_back(12, title, PASS,
                         std::vector<std::string>{fmt::sprintf("writable: %s", ws),
                                                  "(one small file was written and deleted again)"});
        return;
    }
    ::unlink(probe.c_str());
    // The unlink just before this clears away what a failed probe may have left, and its own
    // result is ignored. The message is not affected, since the error text was copied into failure
    // earlier.
    out.emplace_back(
        12, title, MISSING, std::vector<std::string>{fmt::sprintf("NOT writable: %s (%s)", ws, failure)},
        std::vector<std::string>{"Give your account write permission on that folder, or move the",
                                 "workspace somewhere you own. Do not run from a read-only location",
                                 "or a synced cloud folder."},
        fmt::sprintf("get write permission on %s", ws));
}

}  // namespace kvbase::doctor
