/*
 * Finds clip folders that give the montage nothing to show and narration sections with less
 * fitting footage than they last, and adds notes on both to the gate. load_clips comes first and
 * reads cards and zones into the shared Clips block. check_folders leaves the empty folders in
 * c._blank, which the dwell check reads later. check_coverage loads the length cache, adds up
 * seconds through fitting_seconds and clip_secs, and writes the cache back. It needs g._REG and
 * g.starts filled beforehand.
 */
#include "toolkit/releasecheck/coverage.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/stampvars/stampvars.h"
#include "toolkit/common/ffmpeg.h"
#include "toolkit/common/literal.h"
#include "toolkit/common/visual_map.h"
#include "toolkit/matchgrade/matchgrade.h"

namespace releasecheck {

namespace {

// The length test guards substr: for a name under four characters, size() - 4 would wrap round and
// substr would throw. Case is ignored, so "A.MP4" counts.
bool ends_mp4(const std::string& name) {
    return name.size() >= 4 && kv::text::lower(name.substr(name.size() - 4)) == ".mp4";
}

// A folder's entry names in ascending byte order; nothing for a path that is not a folder.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) throw std::system_error(ec, "cannot list " + folder.string());
    for (const auto& e : it) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Registry keys are "folder/name" with a forward slash. A clip with no row gets no tier from
// row_tier, and usable_clip accepts that, so unregistered footage counts as usable.
bool usable_in(const Gate& g, const std::string& folder, const std::string& name) {
    return usable_clip(row_tier(kv::json::member(&g._REG, folder + "/" + name)));
}

std::vector<ZoneEntry> zones_of(const Json& list, const std::string& where) {
    if (!list.is_array()) throw std::runtime_error(where + " is not a list");
    std::vector<ZoneEntry> zones;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& z = list[i];
        const std::string at = fmt::format("{} zone {}", where, i + 1);
        const Json* name = kv::json::member(&z, "name");
        const Json* start = kv::json::member(&z, "start");
        if (!z.is_object()) throw std::runtime_error(at + " is not a map");
        if (!name || !name->is_string()) throw std::runtime_error(at + " has no \"name\" text");
        const auto whole = start ? toolkit::visual_map::whole_number(*start) : std::nullopt;
        if (!whole) throw std::runtime_error(at + " has no whole \"start\"");
        zones.push_back({name->get<std::string>(), *whole});
    }
    return zones;
}

std::vector<ZoneEntry> zone_list(const Gate& g) {
    if (g.stampvars) {
        const Json& vars = stampvars::episode_vars(g.EP_DIR);
        const Json* stamped = kv::json::member(&vars, "ASSEMBLE_THEMES");
        // A missing or falsy stamped list falls through to the program file. A stamped value that
        // is there but malformed throws from zones_of instead of falling back.
        if (kv::json::truthy(stamped)) return zones_of(*stamped, "the stamped ASSEMBLE_THEMES");
    }
    return zones_in_program(g.EP_DIR / MONTAGER_FILE);
}

// The cache as the last run left it; empty when it is missing, not a JSON object, or begins with a mark.
Json load_durations(const fs::path& file) {
    if (!kv::fs::exists(file)) return Json::object();
    const auto bytes = kv::fs::read_bytes(file);
    if (!bytes || kv::text::startswith(*bytes, "\xEF\xBB\xBF")) return Json::object();
    auto doc = kv::json::try_parse(*bytes);
    return doc && doc.value.is_object() ? std::move(doc.value) : Json::object();
}

// Asks ffprobe for the bare duration: csv=p=0 drops the section name, so the output is one number
// such as "12.480000" and a line end. A time-out, a program that cannot start and output that is
// no finite number give 0.0, which adds nothing to a folder's seconds.
double probe_length(const Gate& g, const fs::path& clip) {
    try {
        const kv::proc::Captured run =
            toolkit::ffmpeg::run({g.FFPROBE, "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                  clip.string()},
                                 kv::proc::after(PROBE_LIMIT));
        if (run.timed_out) return 0.0;
        const auto v = kv::text::parse_float(kv::text::strip(kv::text::drop_invalid_utf8(run.out)));
        return v && std::isfinite(*v.value) ? *v.value : 0.0;
    } catch (const kv::proc::StartError&) {
        return 0.0;
    }
}

std::string records(const std::vector<std::tuple<std::string, double, double>>& list) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < list.size() && i < SECTIONS_NAMED; ++i) {
        const auto& [folder, have, window] = list[i];
        parts.push_back(fmt::sprintf("%s %.0f s for a %.0f s section", folder, have, window));
    }
    return kv::text::join("; ", parts);
}

}  // namespace

std::optional<long long> row_tier(const Json* row) {
    // The grader's own reading of a row, kept by the gate so the checks run whether the grader is there.
    return row ? matchgrade::row_fit(*row).tier : std::nullopt;
}

bool usable_clip(std::optional<long long> tier) {
    return !tier || *tier >= 1;
}

// Expects zones in ascending order of start, because the scan stops at the first start above the
// chunk. With starts 1, 5 and 9, chunk 7 passes 1 and 5, stops at 9 and gets the second zone;
// chunk 0 stops at once and keeps the first.
std::string _zone_for(const std::vector<ZoneEntry>& zones, long long chunk) {
    if (zones.empty()) throw std::runtime_error("the zone list is empty");
    std::string answer = zones.front().name;
    for (const ZoneEntry& z : zones) {
        if (z.start > chunk) break;
        answer = z.name;
    }
    return answer;
}

std::vector<ZoneEntry> zones_in_program(const fs::path& program) {
    std::string why;
    const auto bytes = kv::fs::read_bytes(program, &why);
    if (!bytes) throw std::runtime_error("the montager file cannot be read (" + why + ")");
    // DOTALL lets the list run over several lines, and the lazy .*? ends it at the first "]"
    // directly followed by a line feed. The closing bracket must therefore be the last character
    // on its line, and no earlier line of the list may end in "]".
    static const kv::re::Pattern THEMES{R"(THEMES\s*=\s*(\[.*?\])\n)", kv::re::DOTALL};
    const auto m = THEMES.search(kv::text::drop_invalid_utf8(*bytes));
    if (!m) throw std::runtime_error("the montager file holds no THEMES list");
    Json list;
    try {
        list = toolkit::literal::parse(m->group(1));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("the montager file's THEMES list cannot be read: ") + e.what());
    }
    return zones_of(list, "the montager file's THEMES");
}

Clips load_clips(const Gate& g) {
    Clips c;
    const fs::path map = g.EP_DIR / toolkit::visual_map::MAP_FILE;
    try {
        c.CREATURES = toolkit::visual_map::read_cards(map, nullptr, nullptr, &c.FIGURATIVE);
    } catch (const toolkit::visual_map::CardListError& e) {
        throw std::runtime_error(std::string(toolkit::visual_map::MAP_FILE) + " " + e.what());
    }
    c.CLIPS = g.EP_DIR / "clips";
    c.SCRIPT = g.EP_DIR / "script.txt";
    c._TH = zone_list(g);
    return c;
}

void check_folders(Gate& g, Clips& c) {
    std::vector<std::string> need;
    for (const Json& row : c.CREATURES) need.push_back(toolkit::visual_map::creature_dir(row));
    for (const ZoneEntry& z : c._TH) need.push_back(z.name);
    std::vector<std::string> seen;
    for (const std::string& name : need) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        // `refused` counts clips above the size floor that the rules turned down. It tells a
        // folder holding only refused clips from one that is missing or holds nothing big enough;
        // a file of exactly CLIP_FLOOR bytes counts towards neither.
        int usable = 0, refused = 0;
        const fs::path folder = c.CLIPS / name;
        if (kv::fs::is_dir(folder)) {
            for (const std::string& entry : listing(folder)) {
                if (!ends_mp4(entry)) continue;
                std::error_code ec;
                const std::uintmax_t size = fs::file_size(folder / entry, ec);
                // An entry whose size cannot be read is passed over alone.
                if (ec || size <= CLIP_FLOOR) continue;
                (usable_in(g, name, entry) ? usable : refused) += 1;
            }
        }
        if (usable == 0) {
            // check_dwell takes a folder's absence from _blank as footage, so this list must be
            // filled before that check runs.
            c._blank.push_back(name);
            if (refused > 0) c._refused_only.push_back(name);
        }
    }
    if (c._blank.empty()) return;
    std::vector<std::string> named(c._blank.begin(), c._blank.begin() + std::min(c._blank.size(), BLANK_NAMED));
    g.warns.push_back(fmt::sprintf(
        "%d card/zone folder(s) the montage references have NO usable clip: %s%s", c._blank.size(),
        kv::text::join(", ", named) + (c._blank.size() > BLANK_NAMED ? " ..." : ""),
        c._refused_only.empty()
            ? std::string()
            : fmt::sprintf(" (%d of them hold only clips the rules refuse)", c._refused_only.size())));
    g.warns.push_back(
        "   -> the scenery of the zone shows there, or the previous shot goes on. The next Run fetches them again "
        "(its ladder ends with the general scene of the sentence)");
}

double clip_secs(const Gate& g, Clips& c, const fs::path& clip) {
    const std::uintmax_t size = fs::file_size(clip);  // an error of the block when it cannot be read
    // The key joins file name and size, as in "a.mp4|20480", so a clip replaced by one of another
    // size is measured afresh.
    const std::string key = fmt::format("{}|{}", clip.filename().string(), size);
    if (const Json* v = kv::json::member(&c._d, key); v && v->is_number()) return v->get<double>();
    // An entry that is no number is measured afresh: kept, it would stop the block on every run.
    const double secs = probe_length(g, clip);
    c._d[key] = secs;
    return secs;
}

// A length is asked for only after the name and tier tests pass, so refused clips cost no ffprobe
// run. The size floor of check_folders is not applied here.
double fitting_seconds(const Gate& g, Clips& c, const std::string& folder) {
    const fs::path dir = c.CLIPS / folder;
    if (!kv::fs::is_dir(dir)) return 0.0;
    double total = 0.0;
    for (const std::string& entry : listing(dir))
        if (ends_mp4(entry) && usable_in(g, folder, entry)) total += clip_secs(g, c, dir / entry);
    return total;
}

void check_coverage(Gate& g, Clips& c) {
    const fs::path cache = c.CLIPS / DURATIONS_FILE;
    // Has to come before the first fitting_seconds call, which looks lengths up in c._d.
    c._d = load_durations(cache);
    if (!kv::fs::exists(g.MASTER) || g.starts.empty()) return;
    const double total = wav_dur(g.MASTER);

    struct Card {
        const Json* row;
        long long chunk;
    };
    std::vector<Card> cards;
    for (std::size_t i = 0; i < c.CREATURES.size(); ++i) {
        const Json& row = c.CREATURES[i];
        const Json* ch = kv::json::member(&row, "chunk");
        const auto whole = ch ? toolkit::visual_map::whole_number(*ch) : std::nullopt;
        if (!whole) throw std::runtime_error(fmt::format("card row {} has no \"chunk\"", i + 1));
        cards.push_back({&row, *whole});
    }
    // A section ends where the next card starts, so the cards must be in chunk order. Stable
    // sorting keeps the file order of cards sharing a chunk: the earlier ones get a window of 0
    // and are not judged, and the last one carries the section.
    std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.chunk < b.chunk; });
    // g.starts is keyed by int, so a chunk outside that range is treated as not found before the
    // cast could change its value. A chunk without a start counts as 0. g.scale is applied to the
    // starts but not to `total`, so the scaled starts must lie on the master's time line.
    auto start_of = [&](long long chunk) {
        const auto it = chunk >= INT32_MIN && chunk <= INT32_MAX ? g.starts.find(static_cast<int>(chunk))
                                                                   : g.starts.end();
        return (it == g.starts.end() ? 0.0 : it->second) * g.scale;
    };

    using Thin = std::tuple<std::string, double, double>;
    std::vector<Thin> thin;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const double t0 = start_of(cards[i].chunk);
        // The last card runs to the end of the master. With starts 0, 12 and 30 and a total of 50,
        // the windows are 12, 18 and 20 seconds.
        const double t1 = i + 1 == cards.size() ? total : start_of(cards[i + 1].chunk);
        const double window = std::max(0.0, t1 - t0);
        const std::string folder = toolkit::visual_map::creature_dir(*cards[i].row);
        const double have =
            fitting_seconds(g, c, folder) + fitting_seconds(g, c, _zone_for(c._TH, cards[i].chunk));
        if (window > SECTION_MIN && have < window) thin.emplace_back(folder, have, window);
    }
    try {
        kv::fs::atomic_write(cache, kv::json::dumps(c._d));
    } catch (const std::exception&) {
        // The cache only saves time; the notes stand without it.
    }

    std::vector<Thin> holes, repeats;
    // For a 20 s section the line is 20 / 4 = 5: 4.9 s of footage is a hole, 5 s a repeat.
    // Sections with enough footage did not get into `thin`.
    for (const Thin& t : thin) (std::get<1>(t) < std::get<2>(t) / HOLE_SHARE ? holes : repeats).push_back(t);
    auto shortfall_first = [](std::vector<Thin>& v) {
        // The difference is negative here, so ascending order puts the largest shortfall first: 3
        // s for 20 (-17) comes before 10 s for 18 (-8). records names entries from the front.
        std::stable_sort(v.begin(), v.end(), [](const Thin& a, const Thin& b) {
            return std::get<1>(a) - std::get<2>(a) < std::get<1>(b) - std::get<2>(b);
        });
    };
    shortfall_first(holes);
    shortfall_first(repeats);
    if (!repeats.empty())
        g.warns.push_back(fmt::sprintf("%d section(s) repeat fitting footage: %s", repeats.size(), records(repeats)));
    if (!holes.empty()) {
        g.warns.push_back(fmt::sprintf(
            "%d section(s) have under a QUARTER of their length in fitting footage -> a hole, not a repeat. Worst: %s",
            holes.size(), records(holes)));
        g.warns.push_back(
            "   -> more footage comes by FETCHING: edit those cards' search phrases in spec.json and press Run");
    }
}

}  // namespace releasecheck
