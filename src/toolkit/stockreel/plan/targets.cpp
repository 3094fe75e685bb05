#include "toolkit/stockreel/plan/targets.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/json.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/plan/plan_maps.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {
namespace fs = std::filesystem;
using kv::json::member;
using kv::json::truthy;

namespace {

bool seeing() {
    const Services& s = services();
    return s.seeing && s.seeing();
}

std::vector<SentenceInChunk> script_sentences() {
    const Services& s = services();
    return s.script_sentences_in_order ? s.script_sentences_in_order() : std::vector<SentenceInChunk>{};
}

// The script's sentences, a script that cannot be decoded counting as one without any.
std::vector<SentenceInChunk> script_sentences_or_none() {
    try {
        return script_sentences();
    } catch (const std::exception&) {
        return {};
    }
}

// The distinct sentence texts of the map that the registry's rows serve: each row's search (position 12)
// and the sentence search it was asked again for (13), a missing position reading as "", each looked up
// exactly. A row that is no list serves nothing.
std::unordered_set<std::string_view> served_by(const FileInfo& rows, const SentenceMap& map) {
    std::unordered_set<std::string_view> served;
    for (const auto& [rel, row] : rows) {
        if (!row.is_array()) continue;
        for (const std::size_t pos : {std::size_t{12}, std::size_t{13}}) {
            const auto it = pos >= row.size()       ? map.find(std::string_view())
                            : row[pos].is_string() ? map.find(row[pos].get_ref<const std::string&>())
                                                   : map.find(text_form(row[pos]));
            if (it != map.end()) served.insert(it->second.begin(), it->second.end());
        }
    }
    return served;
}

// The served texts and the map's distinct texts, kept with the map they point into (held, so it cannot be
// freed and its address reused) and the registry stamp they were counted at: every progress record asks.
struct ServedTexts {
    std::shared_ptr<const SentenceMap> map;
    std::uint64_t registry = 0;
    std::unordered_set<std::string_view> served;
    std::size_t distinct = 0;
};

std::shared_ptr<const ServedTexts> served_texts() {
    static std::mutex mu;
    static std::shared_ptr<const ServedTexts> kept;
    _search_sentences();
    std::lock_guard hold(mu);
    const State& s = state();
    const std::shared_ptr<const SentenceMap>& map = s.SEARCH_SENTENCES;
    if (kept && kept->map == map && kept->registry == s.FILEINFO.stamp()) return kept;
    auto fresh = std::make_shared<ServedTexts>();
    fresh->map = map;
    fresh->registry = s.FILEINFO.stamp();
    if (kept && kept->map == map) {
        fresh->distinct = kept->distinct;
    } else {
        std::unordered_set<std::string_view> every;
        for (const auto& [search, texts] : *map) every.insert(texts.begin(), texts.end());
        fresh->distinct = every.size();
    }
    fresh->served = served_by(s.FILEINFO, *map);
    kept = std::move(fresh);
    return kept;
}

// The zone table's named zones as (start chunk, name), by start and then name. A start that is no whole
// number, or 0, begins at chunk 1; a table that cannot be read or is no list has no zones.
std::vector<std::pair<std::int64_t, std::string>> zone_starts() {
    std::vector<std::pair<std::int64_t, std::string>> starts;
    const kv::json::ParseResult read = kv::json::try_load(state().EP_DIR / "zones.json");
    if (!read || !read.value.is_array()) return starts;
    for (const Json& zone : read.value) {
        const Json* name = member(&zone, "name");
        if (!truthy(name)) continue;
        const std::int64_t start = start_of(member(&zone, "start"));
        starts.emplace_back(start == 0 ? 1 : start, text_form(*name));
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::int64_t zone_target_of(const std::string& name, std::int64_t floor,
                            const std::optional<ZoneGaps>& gaps) {
    std::int64_t n = CLIPS_PER_THEME;
    if (gaps) {
        const auto it =
            std::find_if(gaps->begin(), gaps->end(), [&](const auto& g) { return g.first == name; });
        n = it == gaps->end() ? 0 : it->second;
    }
    return floor != 0 ? std::min(n, floor) : n;
}

// The target map with the zone gaps worked out once for all its zones: nothing changes between them.
TargetMap targets_with(std::int64_t floor, const std::optional<ZoneGaps>& gaps) {
    const State& s = state();
    TargetMap out;
    std::unordered_set<std::string> seen;
    for (const Card& card : s.CREATURES) {
        const std::string& dir = creature_dir(card);
        if (!seen.insert(dir).second) continue;
        const std::int64_t n = clips_for(card);
        out.emplace_back(dir, floor != 0 ? std::min(n, floor) : n);
    }
    for (const Theme& zone : s.THEMES)
        if (seen.insert(zone.name).second)
            out.emplace_back(zone.name, zone_target_of(zone.name, floor, gaps));
    return out;
}

// The picks count, or none when the script has no sentences, the picks hold no sentence picks, or the count
// fails on what they hold.
std::optional<std::pair<std::int64_t, std::int64_t>> picks_count() {
    try {
        // The picks first: without sentence picks the script (a copy of every sentence) is not needed.
        if (!services().read_picks) return std::nullopt;
        const Json picks = services().read_picks();
        const Json* picked = member(&picks, "sentences");
        if (!truthy(picked) || !picked->is_object()) return std::nullopt;
        const std::vector<SentenceInChunk> script = script_sentences();
        if (script.empty()) return std::nullopt;
        std::set<std::string_view> keys;
        for (const SentenceInChunk& s : script) keys.insert(s.key);
        // A sentence has its shot while one of its picked clips is still in the pool: a pick of clips the
        // seeing route dropped since shows nothing.
        const auto on_disk = [](const Json* pick) {
            if (!truthy(pick)) return false;
            if (!pick->is_array()) return true;  // an answer of another shape: taken as it says
            for (const Json& rel : *pick) {
                std::error_code ec;
                if (rel.is_string() && std::filesystem::is_regular_file(state().CLIPS_DIR / rel.get<std::string>(), ec))
                    return true;
            }
            return false;
        };
        std::int64_t shot = 0;
        for (const std::string_view key : keys) shot += on_disk(member(picked, key)) ? 1 : 0;
        return std::pair<std::int64_t, std::int64_t>(shot, static_cast<std::int64_t>(keys.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool is_clip_name(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".mp4";
}

}  // namespace

std::int64_t clip_target(double span_chunks, double secs_per_chunk, std::int64_t cap, std::int64_t floor,
                         double shot) {
    double chunks = std::trunc(span_chunks);
    if (!(chunks >= 1)) chunks = 1;
    // Held between the cap and the floor while still a double, so no quotient is too large to count.
    double target = std::min(std::ceil(chunks * secs_per_chunk / shot) + 1, static_cast<double>(cap));
    if (!(target >= static_cast<double>(floor))) target = static_cast<double>(floor);
    return static_cast<std::int64_t>(target);
}

std::int64_t clips_for(const Card& card) {
    if (const std::int64_t served = _sentences_served(card); served != 0) return served;
    const State& s = state();
    const std::string& dir = creature_dir(card);
    const auto it = std::find_if(s.SPAN_CHUNKS.begin(), s.SPAN_CHUNKS.end(),
                                 [&](const auto& entry) { return entry.first == dir; });
    const std::int64_t chunks = it == s.SPAN_CHUNKS.end() ? 1 : it->second;
    return clip_target(static_cast<double>(chunks), s.SECONDS_PER_CHUNK);
}

std::int64_t zone_target(const std::string& name, std::int64_t floor) {
    return zone_target_of(name, floor, _zone_gaps());
}

namespace {

// What a kept answer was worked out from.
struct TargetsFrom {
    const State* run = nullptr;
    std::uint64_t registry = 0;
    const Card* cards = nullptr;
    std::size_t n_cards = 0;
    const Theme* zones = nullptr;
    std::size_t n_zones = 0;
    const SentenceMap* map = nullptr;
    double secs_per_chunk = 0;
    bool operator==(const TargetsFrom&) const = default;
};

TargetsFrom targets_from() {
    const State& s = state();
    return {&s, s.FILEINFO.stamp(), s.CREATURES.data(), s.CREATURES.size(), s.THEMES.data(), s.THEMES.size(),
            s.SEARCH_SENTENCES.get(), s.SECONDS_PER_CHUNK};
}

struct KeptTargets {
    std::int64_t floor = 0;
    TargetsFrom from;
    TargetMap targets;
};

int keepers = 0;                // the TargetsKept alive; main thread only, like the registry
std::vector<KeptTargets> kept;  // one answer a floor asked

TargetMap work_out_targets(std::int64_t floor) {
    std::optional<ZoneGaps> gaps;
    if (!state().THEMES.empty()) gaps = _zone_gaps();
    return targets_with(floor, gaps);
}

}  // namespace

TargetsKept::TargetsKept() {
    ++keepers;
}

TargetsKept::~TargetsKept() {
    if (--keepers == 0) kept.clear();
}

TargetMap _folder_targets(std::int64_t floor) {
    if (keepers == 0) return work_out_targets(floor);
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.floor == floor; });
    if (it != kept.end() && it->from == targets_from()) return it->targets;
    TargetMap targets = work_out_targets(floor);
    // Stamped after the work, which reads the sentence map in on its first use.
    KeptTargets fresh{floor, targets_from(), targets};
    if (it != kept.end())
        *it = std::move(fresh);
    else
        kept.push_back(std::move(fresh));
    return targets;
}

std::int64_t _target_total(std::int64_t floor) {
    std::int64_t total = 0;
    for (const auto& [name, n] : _folder_targets(floor)) total += n;
    return total;
}

std::int64_t _shown_target() {
    const State& s = state();
    const std::optional<ZoneGaps> gaps = _zone_gaps();
    std::unordered_map<std::string, std::unordered_set<std::string>> searches;
    for (const Card& card : s.CREATURES) {
        auto& mine = searches[creature_dir(card)];
        for (const std::string& q : card.queries)
            if (!q.empty()) mine.insert(q);
    }
    // Where the plan maps sentences a sentence's clip is counted with its card, not again for its zone.
    std::unordered_set<std::string> left_out;
    if (gaps)
        for (const Theme& zone : s.THEMES) left_out.insert(zone.name);
    const std::int64_t per_search = seeing() ? 1 : 2;
    std::int64_t total = 0;
    for (const auto& [name, n] : targets_with(0, gaps)) {
        if (left_out.contains(name)) continue;
        const auto it = searches.find(name);
        const std::int64_t owed =
            it == searches.end() ? 0 : per_search * static_cast<std::int64_t>(it->second.size());
        total += std::max(n, owed);
    }
    return total;
}

namespace {

// A folder as last listed: who it was, when it last changed, and what the listing found.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec changed{};
    bool settled = false;  // it had not changed for SETTLED seconds when it was listed
    std::vector<std::string> folders;  // clips/ itself: its entries that are folders or links, in order
    std::int64_t clips = 0;            // a folder under clips/: its ".mp4" entries
};

// A folder's time of change moves with every entry made, removed or renamed in it, but only to the file
// system's resolution (two seconds on some), so a listing is used again only when the folder had not changed
// for longer than that when it was listed: any later change then gives it a newer time.
constexpr time_t SETTLED = 3;

bool same_folder(const Listing& l, const struct stat& st) {
    return l.settled && l.dev == st.st_dev && l.ino == st.st_ino && l.changed.tv_sec == st.st_mtim.tv_sec &&
           l.changed.tv_nsec == st.st_mtim.tv_nsec;
}

Listing listed_as(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Listing l;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.changed = st.st_mtim;
    l.settled = st.st_mtim.tv_sec + SETTLED < now.tv_sec;
    return l;
}

// The names in a folder, as far as it could be read; `whole` tells whether it was opened and read to its
// end.
struct Names {
    std::vector<std::pair<std::string, unsigned char>> names;  // with their entry types
    bool whole = false;
};

Names names_in(int at, const char* dir) {
    Names out;
    const int fd = ::openat(at, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return out;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") out.names.emplace_back(name, e->d_type);
    }
    out.whole = errno == 0;
    ::closedir(d);
    return out;
}

// clips/ held open while its folders are looked at, each by its name within it.
struct OpenFolder {
    int fd;
    explicit OpenFolder(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (fd >= 0) ::close(fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
};

std::mutex listings_mu;
std::unordered_map<std::string, Listing> listings;

}  // namespace

std::int64_t _clips_on_disk() {
    const std::string top = state().CLIPS_DIR.string();
    std::lock_guard hold(listings_mu);
    const OpenFolder clips_dir(top);
    struct stat st {};
    if (clips_dir.fd < 0 || ::fstat(clips_dir.fd, &st) != 0) return 0;
    auto at = listings.find(top);
    Listing read_now;
    const Listing* clips = at == listings.end() ? nullptr : &at->second;
    if (!clips || !same_folder(*clips, st)) {
        read_now = listed_as(st);
        const Names found = names_in(clips_dir.fd, ".");
        // The entry's own type where the listing gives it (clips/ changes with every record written there, so
        // it is listed often); a link, or an entry of no given type, is looked at each time it is counted.
        for (const auto& [name, type] : found.names)
            if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) read_now.folders.push_back(name);
        if (found.whole) {
            at = listings.insert_or_assign(top, std::move(read_now)).first;
            clips = &at->second;
        } else {
            if (at != listings.end()) listings.erase(at);
            clips = &read_now;  // what could be read is counted, and read again next time
        }
    }
    std::int64_t n = 0;
    for (const std::string& folder : clips->folders) {
        const std::string dir = top + "/" + folder;
        struct stat in {};
        if (::fstatat(clips_dir.fd, folder.c_str(), &in, 0) != 0 || !S_ISDIR(in.st_mode)) continue;
        const auto kept = listings.find(dir);
        if (kept != listings.end() && same_folder(kept->second, in)) {
            n += kept->second.clips;
            continue;
        }
        Listing l = listed_as(in);
        const Names found = names_in(clips_dir.fd, folder.c_str());
        for (const auto& [name, type] : found.names)
            if (is_clip_name(name)) ++l.clips;
        n += l.clips;
        // A folder that cannot be listed ends the count with what was counted.
        if (!found.whole) return n;
        listings.insert_or_assign(dir, std::move(l));
    }
    return n;
}

std::pair<std::int64_t, std::int64_t> _sentence_shots() {
    if (auto picked = picks_count()) return *picked;
    const auto texts = served_texts();
    // Every served text is one of the map's own, so the served are also among those counted.
    return {static_cast<std::int64_t>(texts->served.size()), static_cast<std::int64_t>(texts->distinct)};
}

std::optional<ZoneGaps> _zone_gaps() {
    if (_search_sentences().empty()) return std::nullopt;
    std::unordered_set<std::string> shot_keys;
    const auto served = served_texts();
    for (const std::string_view text : served->served)
        shot_keys.insert(kvbase::searches::sentence_key(text));

    const State& s = state();
    ZoneGaps gaps;
    std::unordered_map<std::string, std::size_t> at;
    for (const Theme& zone : s.THEMES)
        if (at.emplace(zone.name, gaps.size()).second) gaps.emplace_back(zone.name, 0);

    const auto starts = zone_starts();
    for (const SentenceInChunk& sentence : script_sentences_or_none()) {
        if (shot_keys.contains(sentence.key)) continue;
        const std::int64_t chunk = sentence.chunk == 0 ? 1 : sentence.chunk;
        // The last zone starting at or before the chunk; of zones starting together, the name that sorts
        // last.
        const auto after = std::upper_bound(starts.begin(), starts.end(), chunk,
                                            [](std::int64_t c, const auto& z) { return c < z.first; });
        const std::string* stretch = nullptr;
        if (after != starts.begin())
            stretch = &std::prev(after)->second;
        else if (!s.THEMES.empty())
            stretch = &s.THEMES.front().name;
        auto it = stretch ? at.find(*stretch) : at.end();
        // A zone of the table that is no zone folder passes its gaps to the first.
        if (it == at.end() && !s.THEMES.empty()) it = at.find(s.THEMES.front().name);
        if (it != at.end()) ++gaps[it->second].second;
    }
    return gaps;
}

}  // namespace stockreel
