/*
 * Holds what the steps ask about one episode: its folder, state, topic, chunk count and recorded
 * takes. Most answers come from files in the episode folder, read when asked. The state, the spec,
 * the chunk counts and the paste writer are kept on the object after first use, some of them
 * filled in by const methods. The topic feeds the loading of the state, and the chunk count bounds
 * the list of recorded takes.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "common/zip.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <iterator>
#include "kvbase/write_paste.h"

namespace kvbase::steps {

namespace fsys = std::filesystem;

namespace {

using kv::fs::join;

// The text of a file the context reads: UTF-8 with or without a byte-order mark, universal line ends.
std::optional<std::string> read_episode_text(const std::string& path) {
    kv::fs::ReadTextOptions opts;
    opts.strip_bom = true;
    return kv::fs::read_text(path, opts);
}

// A load that fails for whatever reason gives the fallback, so callers cannot tell why. Valid JSON
// of another type comes back as it is, which is why callers that need an object check for one.
Json read_json_or(const std::string& path, Json fallback) {
    auto parsed = kv::json::try_load(path);
    if (!parsed) return fallback;
    return std::move(parsed.value);
}

// The header must fill its line: "CHUNK 12" or "chunk 12" matches, "CHUNK 12: intro" does not.
const kv::re::Pattern& chunk_header() {
    static const kv::re::Pattern p{R"(^\s*CHUNK\s+\d+\s*$)", kv::re::I | kv::re::M};
    return p;
}

// The whole number of a setting that should hold one; nothing for any other value.
std::optional<long long> whole(const Json& v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        // 1.5 chunks is no count: only a float that is a whole number reads as one.
        const double d = v.get<double>();
        // The limit lies just under 2^63, about 9.223e18, so the cast below cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18 || d != std::floor(d)) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (v.is_string()) {
        auto parsed = kv::text::parse_int(v.get<std::string>());
        if (parsed) return *parsed;
    }
    return std::nullopt;
}

// The chunk number whose take is named `name` ("%02d.wav"), or 0 when no chunk's take has that name.
int chunk_of_wav_name(std::string_view name) {
    // Six characters is the shortest fit: two digits and ".wav".
    if (name.size() < 6 || name.substr(name.size() - 4) != ".wav") return 0;
    const std::string_view digits = name.substr(0, name.size() - 4);
    // Nine digits at most keep the sum below within an int. Padding stops at two digits, so a
    // longer name with a leading zero is refused: "07.wav" is 7, "007.wav" is 0.
    if (digits.size() > 9 || (digits.size() > 2 && digits[0] == '0')) return 0;
    int i = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        i = i * 10 + (c - '0');
    }
    return i;
}

}  // namespace

// Counts header lines, not distinct numbers: a repeated "CHUNK 3" adds two, and gaps in the
// numbering go unnoticed.
int count_chunk_headers(std::string_view text) {
    return static_cast<int>(chunk_header().finditer(text).size());
}

Context::Context(config::Config cfg_, int number_, Json profile_, std::string profile_source_, bool force_,
                 bool quiet_)
    : cfg(std::move(cfg_)),
      number(number_),
      profile(profile_.is_object() && !profile_.empty() ? std::move(profile_) : Json::object()),
      profile_source(std::move(profile_source_)),
      force(force_),
      quiet(quiet_) {
    // Uses the member cfg, because the parameter cfg_ has already been moved from.
    ep_dir = cfg.episode_dir(number);
    // A "format" setting that is not an object becomes an empty one, so lookups in fmt need no
    // type check.
    const Json block = cfg.get("format", Json::object());
    fmt = block.is_object() ? block : Json::object();
    runner::set_credentials_file(cfg.get_text("credentials_file"));
}

Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

// Loads on the first call and hands out the same object afterwards. A failed load leaves _state
// empty, so the next call tries again.
state::State& Context::state() {
    if (!_state) {
        try {
            _state.emplace(state::load(ep_dir, number, topic()));
        } catch (const state::Unreadable& e) {
            throw errors::KVError(fmt::format("the state file of episode {} cannot be read", number),
                                  e.what(),
                                  fmt::format("make {} readable again (check its permissions), then run the "
                                              "command again - it is not replaced, so its history is kept",
                                              e.path));
        }
    }
    return *_state;
}

// A non-empty text topic in the brief wins; otherwise the kit is searched. The files are read
// again on each call.
std::string Context::topic() const {
    const Json b = brief();
    if (b.is_object()) {
        auto it = b.find("topic");
        if (it != b.end() && it->is_string() && !it->get<std::string>().empty())
            return it->get<std::string>();
    }
    return _topic_from_kit();
}

// Takes epLabel from kit.json, else a title found in the kit document, and cuts the "Episode N -"
// lead off either. A document reading 'Episode 4 - "Salt Roads" Publishing' gives "Salt Roads".
// With neither source the result is empty.
std::string Context::_topic_from_kit() const {
    std::string label;
    const Json kit = read_json_or(join(ep_dir, "kit.json"), Json::object());
    if (kit.is_object()) {
        auto it = kit.find("epLabel");
        if (it != kit.end() && it->is_string()) label = it->get<std::string>();
    }
    if (label.empty()) {
        // The kit document: names holding "kit" first, then by lower-cased name.
        std::vector<std::string> docs;
        for (const std::string& name : kv::fs::list_dir(ep_dir)) {
            if (kv::text::endswith(kv::text::lower(name), ".docx")) docs.push_back(name);
        }
        if (!docs.empty()) {
            std::stable_sort(docs.begin(), docs.end(), [](const std::string& a, const std::string& b) {
                const std::string la = kv::text::lower(a), lb = kv::text::lower(b);
                const bool ka = la.find("kit") != std::string::npos, kb = lb.find("kit") != std::string::npos;
                if (ka != kb) return ka;
                return la < lb;
            });
            // Only the first document in the order is opened; if it holds no title, the others are
            // not tried.
            auto xml =
                kv::zip::read_member(join(ep_dir, docs.front()), "word/document.xml", KIT_DOCUMENT_MAX_BYTES);
            if (xml) {
                static const kv::re::Pattern tag{R"(<[^>]+>)"};
                static const kv::re::Pattern space{R"(\s+)"};
                static const kv::re::Pattern title{
                    R"(Episode\s+\d+\s*[-\x{2013}:]\s*["\x{201c}]?([^"\x{201d}]{3,80}?)["\x{201d}]?\s*(?:YouTube|Publishing|Upload|\||$))"};
                // Undecodable bytes are dropped, not kept as replacement marks.
                std::string text = kv::text::drop_invalid_utf8(*xml);
                // Tags turn into spaces so that words of neighbouring elements do not run
                // together, then runs of white space shrink to one space.
                text = space.sub(" ", tag.sub(" ", text));
                if (auto m = title.search(text)) {
                    // The lead is put on here only to come off again below, so both sources share
                    // one path.
                    label = fmt::format("Episode {} - {}", number, kv::text::strip(m->group(1)));
                }
            }
        }
    }
    static const kv::re::Pattern lead{R"(^\s*Episode\s+\d+\s*[-\x{2013}:]\s*)"};
    return kv::text::strip(lead.sub("", label, 1));
}

Json Context::brief() const {
    return read_json_or(join(ep_dir, "brief.json"), Json::object());
}

std::string Context::plan_dir() const {
    return state::plan_dir(ep_dir);
}
std::string Context::out_dir() const {
    return join(ep_dir, "output");
}
std::string Context::clips_dir() const {
    return join(ep_dir, "clips");
}

// The stamp runs from year down to second, so logs of one name sort by time.
std::string Context::log_path(const std::string& name) const {
    return join(state::log_dir(ep_dir), fmt::format("{}-{}.log", name, kv::clock::stamp("%Y%m%d-%H%M%S")));
}

// The first source that gives a count above 0 wins: the planned script, the narration file, the
// brief's genre, the format.chunks setting, then 220. A script with 180 headers gives 180 even
// when the settings say 200.
int Context::chunk_count() const {
    for (const std::string& path :
         {join(plan_dir(), "script.txt"), join(ep_dir, write_paste::NARRATION_FILE)}) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        const std::int64_t mtime_ns =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // A kept count holds while the file's size and its modification time in nanoseconds stay
        // the same; otherwise the text is read again.
        auto kept = std::find_if(_header_counts.begin(), _header_counts.end(),
                                 [&](const _HeaderCount& h) { return h.path == path; });
        int n = 0;
        if (kept != _header_counts.end() && kept->size == st.st_size && kept->mtime_ns == mtime_ns) {
            n = kept->count;
        } else if (auto text = read_episode_text(path)) {
            n = count_chunk_headers(*text);
            // The iterator is taken from insert because adding an element may invalidate the old
            // one. A file that could not be read is not kept, so it is tried again.
            if (kept == _header_counts.end()) kept = _header_counts.insert(_header_counts.end(), {path});
            *kept = {path, static_cast<std::int64_t>(st.st_size), mtime_ns, n};
        }
        if (n > 0) return n;
    }
    // Before it has a script, an episode has the shape of its own genre, whatever genre the settings name.
    const Json b = brief();
    const Json* named = b.is_object() ? kv::json::member(&b, "genre") : nullptr;
    const std::string genre = named && named->is_string() ? kv::text::strip(named->get<std::string>()) : "";
    if (!genre.empty() && genre != "default") {
        // One genre is kept at a time. A failed load is kept as 0 and not repeated until the brief
        // names another genre.
        if (!_genre_count || _genre_count->first != genre) {
            int n = 0;
            try {
                const long long count = genre_profile::load(genre, cfg.genre_search_dirs()).chunk_count();
                // The range is checked before the cast, since a long long may not fit an int.
                if (count > 0 && count <= std::numeric_limits<int>::max()) n = static_cast<int>(count);
            } catch (const errors::KVError&) {
                n = 0;  // a profile that does not load leaves the settings' count
            }
            _genre_count = std::make_pair(genre, n);
        }
        if (_genre_count->second > 0) return _genre_count->second;
    }
    auto it = fmt.find("chunks");
    if (it != fmt.end() && !it->is_null()) {
        // Missing or 0 keeps the default; any other value must be a count the steps can work with.
        auto n = whole(*it);
        // 12 and 12.0 pass as 12; 1.5 and -3 stop with an error that names the setting.
        if (!n || *n < 0 || *n > std::numeric_limits<int>::max())
            throw config::unusable_setting(cfg, "format.chunks", *it, "a whole number of chunks, 1 or more");
        if (*n != 0) return static_cast<int>(*n);
    }
    return 220;
}

// Read once and kept, so unlike the brief, a later change to the file is not seen by this object.
const Json& Context::spec() {
    if (!_spec) _spec = read_json_or(join(ep_dir, "spec.json"), Json::array());
    return *_spec;
}

// Pads to two digits: 7 gives "07.wav", 120 gives "120.wav". chunk_of_wav_name and recorded_chunks
// rely on the same pattern and must change with it.
std::string Context::chunk_wav(int i) const {
    return join(out_dir(), fmt::format("{:02d}.wav", i));
}

// Returns the recorded chunk numbers in rising order, with the chunk count. Takes numbered above
// the count are left out: with 5 chunks, "06.wav" is ignored.
std::pair<std::vector<int>, int> Context::recorded_chunks() const {
    const int n = chunk_count();
    std::vector<int> done;
    const std::string dir = out_dir();
    // The output folder is listed once and only the chunk files it holds are looked at: status asks this
    // of every episode, most of which have recorded nothing (or have no output folder at all). A folder
    // that cannot be listed is asked about each chunk instead.
    std::vector<int> candidates;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const struct dirent* e = ::readdir(d)) {
            const int i = chunk_of_wav_name(e->d_name);
            if (i >= 1 && i <= n) candidates.push_back(i);
        }
        ::closedir(d);
        // readdir promises no order, so the numbers are sorted here.
        std::sort(candidates.begin(), candidates.end());
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return {done, n};
    } else {
        // A folder can refuse listing and still allow stat on a known name, so each number is
        // tried.
        for (int i = 1; i <= n; ++i) candidates.push_back(i);
    }
    // One stat per candidate on a reused path buffer.
    std::string path = dir + "/";
    const std::size_t base = path.size();
    struct stat st {};
    for (int i : candidates) {
        // Cuts the previous file name off and leaves the folder part in place.
        path.resize(base);
        fmt::format_to(std::back_inserter(path), "{:02d}.wav", i);
        // Only a regular file of at least MIN_WAV_BYTES counts, so an empty or barely started take
        // is still to be recorded.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= MIN_WAV_BYTES) {
            done.push_back(i);
        }
    }
    return {done, n};
}

std::string Context::toolkit_python() const {
    return cfg.python_exe();
}

std::string Context::script(const std::string& key, const std::string& dflt) const {
    std::string name = cfg.get_text(key);
    if (name.empty()) name = dflt;
    return join(ep_dir, name);
}

namespace {

// The brief is copied now, while the topic is looked up when asked for. The result refers to ctx
// and its cfg, so it is valid only while ctx stays in place.
write_paste::Episode paste_episode_of(Context& ctx) {
    write_paste::Episode e;
    e.ep_dir = ctx.ep_dir;
    e.plan_dir = ctx.plan_dir();
    e.number = ctx.number;
    e.topic = [&ctx] { return ctx.topic(); };
    e.brief = ctx.brief();
    e.cfg = &ctx.cfg;
    return e;
}

}  // namespace

// Made on the first call and reused, so the writer keeps the brief as it was then.
write_paste::PasteWriter& paste_writer(Context& ctx) {
    if (!ctx._kv_paste_writer)
        ctx._kv_paste_writer = std::make_unique<write_paste::PasteWriter>(paste_episode_of(ctx));
    return *ctx._kv_paste_writer;
}

}  // namespace kvbase::steps
