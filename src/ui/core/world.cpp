// The World: settings, genre profile and shape loaded once per piece of work, and the workspace listing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/genres.h"
#include "ui/core.h"

namespace ui::core {

namespace config = kvbase::config;
namespace steps = kvbase::steps;
using kvbase::errors::KVError;

// Loads the settings, genre profile and episode shape into one World and answers questions about
// the workspace from it. The World constructor turns loading failures into sentences in its
// problem list, so a page can still be drawn from what did load. KeptWorld hands out the same
// World while the stamps of the files behind it stay equal, and builds a new one otherwise. Beside
// these stand the factory for pipeline steps, which tests can override, and two helpers that read
// counts from JSON and word byte sizes.
const std::array<StageTitle, 6> STAGE_TITLES = {{
    {"write", "Write", "The narration and the montage plan."},
    {"build", "Build", "Six gates, then the episode folder is installed."},
    {"voice", "Voice", "Every chunk recorded by the local speech engine."},
    {"verify", "Verify", "Every chunk transcribed, compared, and repaired."},
    {"clips", "Clips", "Stock footage for every subject in the plan."},
    {"render", "Render", "Master, montage, timestamps, final gate."},
}};

std::string PRODUCT_DIR() {
    return config::PROGRAM_DIR();
}

namespace {

// Guards step_maker, which a test may replace while another thread is making a step.
std::mutex step_maker_lock;
StepMaker step_maker;

// Names must match exactly, as the ids in STAGE_TITLES do. An unknown name throws instead of
// giving null, so callers of make_step need no null check.
std::unique_ptr<steps::Step> real_step(const std::string& name) {
    if (name == "write") return std::make_unique<steps::WriteStep>();
    if (name == "build") return std::make_unique<steps::BuildStep>();
    if (name == "voice") return std::make_unique<steps::VoiceStep>();
    if (name == "verify") return std::make_unique<steps::VerifyStep>();
    if (name == "clips") return std::make_unique<steps::ClipsStep>();
    if (name == "render") return std::make_unique<steps::RenderStep>();
    throw std::invalid_argument(fmt::format("there is no step called {}", kv::text::repr(name)));
}

}  // namespace

std::unique_ptr<steps::Step> make_step(const std::string& name) {
    StepMaker maker;
    {
        // Only the copy is made under the lock. The maker runs after it is released, so one that
        // itself calls make_step does not deadlock on this non-recursive mutex.
        const std::lock_guard<std::mutex> hold(step_maker_lock);
        maker = step_maker;
    }
    if (maker) {
        // A maker may replace some steps only: for a name it answers with null, the real step is
        // made.
        if (auto step = maker(name)) return step;
    }
    return real_step(name);
}

// An empty maker brings the real steps back.
void set_step_maker_for_tests(StepMaker maker) {
    const std::lock_guard<std::mutex> hold(step_maker_lock);
    step_maker = std::move(maker);
}

// cfg starts as an empty placeholder so that the real load can run inside the try block, where its
// failure can be caught.
World::World(std::string config_path_) : config_path_arg(std::move(config_path_)), cfg(Json::object(), "") {
    try {
        cfg = config::load(config_path_arg, false);
    } catch (const KVError& e) {
        problems.push_back(std::string(e.what()) + " - " + e.why());
        config_failure = {e.what(), e.why(), e.fix()};
        // The rest of the constructor reads cfg, so a failed load still has to leave usable
        // settings here.
        cfg = config::fresh();
    }
    config_path = cfg.path;
    config_exists = kv::fs::is_file(config_path);
    // A workspace no folder can be named by is reported here and used nowhere (workspace() gives "").
    if (const Json* ws = cfg.find("workspace");
        ws && ws->is_string() && !kv::text::name_character(ws->get<std::string>()).empty()) {
        // Called only for the error it may throw; the folder itself is not needed here.
        try {
            (void)cfg.workspace();
        } catch (const KVError& e) {
            problems.push_back(std::string(e.what()) + " - " + e.why());
        }
    }
    genre_name = config::effective_genre(&cfg);
    if (!genre_name.empty() && genre_name != "default") {
        try {
            profile = kvbase::genre_profile::load(genre_name, cfg.genre_search_dirs());
        } catch (const std::exception& e) {
            problems.push_back(fmt::format("the genre profile {} could not be read ({})",
                                           kv::text::repr(genre_name), e.what()));
        }
        // This second load is independent of the profile above: either can fail while the other
        // succeeds. A failure here adds no problem and leaves an empty dictionary with the genre's
        // name as its source.
        try {
            kvbase::genres::Loaded flat = kvbase::genres::load(genre_name);
            genre_dict = std::move(flat.profile);
            genre_source = std::move(flat.source);
        } catch (const std::exception&) {
            genre_dict = Json::object();
            genre_source = genre_name;
        }
    }
    try {
        // Without a profile the shape is resolved from the settings alone, with a null pointer in
        // the profile's place.
        shape = kvbase::write_gates::resolve_shape(profile ? &*profile : nullptr, &cfg);
    } catch (const std::exception& e) {
        problems.push_back(fmt::format("the episode shape could not be worked out ({})", e.what()));
    }
}

// Gives the stripped setting, or "" when it is missing, not a string or unusable as a folder name.
// The folder need not exist: has_workspace() checks that.
std::string World::workspace() const {
    const Json* value = cfg.find("workspace");
    if (!value || !value->is_string()) return "";
    if (!kv::text::name_character(value->get<std::string>()).empty()) return "";
    std::string ws = kv::text::strip(value->get<std::string>());
    return ws;
}

bool World::has_workspace() const {
    const std::string ws = workspace();
    return !ws.empty() && kv::fs::is_dir(ws);
}

std::string World::ui_dir() const {
    // A workspace the settings name but that is not there gets nothing made in it: making the interface's
    // folder there would make it count as there.
    const std::string ws = workspace();
    if (has_workspace()) return (std::filesystem::path(ws) / ".korvane-ui").string();
    return (std::filesystem::path(config::home_dir()) / ".korvane" / "ui").string();
}

std::string World::episode_dir(int number) const {
    return cfg.episode_dir(number);
}

steps::Context World::context(int number) const {
    return steps::Context(cfg, number, genre_dict, genre_source);
}

std::vector<int> World::episode_numbers() const {
    std::vector<int> numbers;
    const std::string ws = workspace();
    if (ws.empty()) return numbers;
    std::string why;
    for (const std::string& name : kv::fs::list_dir(ws, &why)) {
        if (!kv::text::is_valid_utf8(name)) continue;
        if (!kv::fs::is_dir(std::filesystem::path(ws) / name)) continue;
        // The name must yield a number and the folder must also pass as an episode. Two folders
        // that yield the same number are both listed.
        const auto n = cfg.episode_number_from_dir(name);
        if (n && config::is_episode_folder(kv::fs::join(ws, name))) numbers.push_back(*n);
    }
    // next_free_number() takes the last element as the highest, so the order matters.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Gaps are not filled: episodes 1, 2 and 5 give 6, and an empty workspace gives 1.
int World::next_free_number() const {
    const std::vector<int> numbers = episode_numbers();
    return numbers.empty() ? 1 : numbers.back() + 1;
}

// The order of the list is part of its meaning: get() compares both the paths and their stamps
// position by position.
std::vector<std::string> KeptWorld::made_from(const World& world) {
    std::vector<std::string> paths = {world.config_path, config::overlay_path_for(world.config_path)};
    if (world.genre_name.empty() || world.genre_name == "default") return paths;
    // A profile named by its path; else each folder searched (a profile put in an earlier one is found
    // instead) and the profile's file in it.
    if (kv::text::endswith(kv::text::lower(world.genre_name), ".json") ||
        world.genre_name.find('/') != std::string::npos)
        paths.push_back(config::abspath(world.genre_name));
    std::vector<std::string> dirs = world.cfg.genre_search_dirs();
    dirs.push_back(kvbase::genres::GENRE_DIR().string());
    for (const std::string& dir : dirs) {
        paths.push_back(dir);
        paths.push_back((std::filesystem::path(dir) / (world.genre_name + ".json")).string());
    }
    return paths;
}

KeptWorld::Stamps KeptWorld::stamps_of(const std::vector<std::string>& paths) {
    Stamps out;
    out.reserve(paths.size());
    for (const std::string& p : paths) out.push_back(kv::fs::stamp(p));
    return out;
}

// The lock covers only the copying of the kept fields and the final store, not the file reading.
// Two callers may therefore build a World at the same time; each gets its own, and the last to
// store is kept.
std::shared_ptr<const World> KeptWorld::get() {
    const std::string found = config::find_config_path(config_path_);
    std::vector<std::string> paths;
    std::optional<Stamps> kept;
    std::shared_ptr<const World> last;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        paths = paths_;
        kept = stamps_;
        last = world_;
    }
    // The stamps are taken before the files are read: one that changes while they are read shows at once.
    const Stamps before = stamps_of(paths);
    if (last && kept && last->config_path == found && *kept == before) return last;
    auto made = std::make_shared<const World>(config_path_);
    std::vector<std::string> now = made_from(*made);
    // Stamps are kept only if the new World depends on the very paths stamped beforehand and none
    // has changed since. With unchanged files, the first call has no paths yet and keeps no
    // stamps, the second builds again and settles, and the third returns the kept World.
    const bool settled = now == paths && stamps_of(now) == before;
    const std::lock_guard<std::mutex> hold(lock_);
    world_ = made;
    paths_ = std::move(now);
    if (settled)
        stamps_ = before;
    else
        stamps_.reset();
    return made;
}

// Null, false, "" and empty containers count as 0, and true as 1. What cannot be read as a count
// throws std::invalid_argument, so callers must be ready for it.
long long as_int(const Json* value) {
    if (!value || value->is_null()) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            // A larger unsigned value would not fit the signed result.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
                throw std::invalid_argument("a count too large to read");
            return static_cast<long long>(u);
        }
        return value->get<long long>();
    }
    if (value->is_number_float()) {
        const double d = std::trunc(value->get<double>());
        // Just under 2^63 (about 9.223e18), since casting a double outside the range of long long
        // is undefined.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            throw std::invalid_argument("cannot convert float to integer");
        return static_cast<long long>(d);
    }
    if (value->is_string()) {
        const std::string raw = value->get<std::string>();
        // Only a truly empty string is 0; one of blanks alone is empty after stripping and is
        // refused below.
        if (raw.empty()) return 0;
        const std::string s = kv::text::strip(raw);
        std::size_t i = 0;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        // At most 18 digits, leading zeros included, always fit a long long, so stoll cannot
        // overflow. For " -42 " the sign is consumed, "42" is parsed and the result is -42; a lone
        // "+" is refused.
        if (i == s.size() || s.size() - i > 18 ||
            !std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            throw std::invalid_argument(
                fmt::format("invalid literal for int() with base 10: {}", kv::text::repr(raw)));
        const long long n = std::stoll(s.substr(i));
        return negative ? -n : n;
    }
    if ((value->is_array() || value->is_object()) && value->empty()) return 0;
    throw std::invalid_argument("a count that is not a number");
}

// Divides by 1024 until the value is below it: 1536 gives "1.50 KB". Anything that is not a number
// reads as "0 bytes".
std::string human_bytes(const Json& n) {
    double value = 0.0;
    if (n.is_number()) value = n.get<double>();
    static const char* const UNITS[] = {"bytes", "KB", "MB", "GB", "TB"};
    for (int i = 0; i < 5; ++i) {
        // TB is the last unit and takes whatever is left, however large, so the loop always
        // returns.
        if (value < 1024 || i == 4) {
            return i == 0 ? fmt::sprintf("%.0f %s", value, UNITS[i])
                          : fmt::sprintf("%.2f %s", value, UNITS[i]);
        }
        value /= 1024;
    }
    return "";
}

}  // namespace ui::core
