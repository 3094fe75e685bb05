#include "toolkit/stockreel/run/start_up.h"

#include "toolkit/stockreel/transport/download.h"

#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/seeing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "kvbase/names.h"
#include "toolkit/common/card.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/language.h"
#include "toolkit/stampvars/stampvars.h"
#include "toolkit/stockreel/fill/broad.h"
#include "toolkit/stockreel/fill/fill.h"
#include "toolkit/stockreel/fill/folder_questions.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/plan/plan_maps.h"
#include "toolkit/stockreel/search/keys.h"
#include "toolkit/stockreel/search/pacing.h"
#include "toolkit/stockreel/search/search_cache.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {
namespace fs = std::filesystem;
using kv::json::member;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A stamped value of a kind the run cannot use, with why.
struct Unusable {
    std::string why;
};

std::string kind_of(const Json& v) {
    if (v.is_string()) return "a text";
    if (v.is_number()) return "a number";
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    if (v.is_boolean()) return "a true/false value";
    return "null";
}

std::string shown(const Json& v) {
    kv::json::DumpOptions o;
    o.ensure_ascii = false;
    return kv::json::dumps(v, o);
}

[[noreturn]] void unusable(const std::string& what, const Json& v, std::string_view expected) {
    throw Unusable{fmt::format("{} is {} where {} is expected", what, kind_of(v), expected)};
}

// A list of texts; a text is never split into characters, and an element that is not a text stops.
TextList texts(const std::string& what, const Json& v) {
    if (!v.is_array()) unusable(what, v, "a list of texts");
    TextList out;
    out.reserve(v.size());
    for (const Json& e : v) {
        if (!e.is_string())
            throw Unusable{
                fmt::format("{} is a list holding {} where a list of texts is expected", what, kind_of(e))};
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::string text(const std::string& what, const Json& v) {
    if (!v.is_string()) unusable(what, v, "a text");
    return v.get<std::string>();
}

// The zones: each an object with a "name" that is one plain folder name, and its "queries" (none when
// absent).
std::vector<Theme> zones(const Json& v) {
    const std::string what = "\"THEMES\"";
    if (!v.is_array()) unusable(what, v, "a list of zones");
    std::vector<Theme> out;
    for (const Json& z : v) {
        if (!z.is_object())
            throw Unusable{
                fmt::format("{} is a list holding {} where a list of zones is expected", what, kind_of(z))};
        const Json* name = member(&z, "name");
        if (!name || name->is_null()) throw Unusable{what + " holds a zone without a \"name\""};
        if (!name->is_string())
            throw Unusable{fmt::format("{} holds a zone whose \"name\" is {} where a text is expected", what,
                                       kind_of(*name))};
        Theme t{name->get<std::string>(), {}};
        if (auto problem = kvbase::names::folder_name_problem(t.name); !problem.empty())
            throw Unusable{fmt::format("{} holds the zone name {}, which is not one plain folder name: {}",
                                       what, shown(*name), problem)};
        if (const Json* q = member(&z, "queries"); q && !q->is_null())
            t.queries = texts(fmt::format("the \"queries\" of the zone {} in {}", shown(*name), what), *q);
        out.push_back(std::move(t));
    }
    return out;
}

// The stamped values over their defaults, in the fixed order of their keys; a null keeps the default.
void read_stamps(State& s, const Json& ev) {
    auto at = [&](const char* key) -> const Json* {
        const Json* v = member(&ev, key);
        return v && !v->is_null() ? v : nullptr;
    };
    auto q = [](const char* key) { return fmt::format("\"{}\"", key); };
    if (auto v = at("THEMES")) s.THEMES = zones(*v);
    if (auto v = at("HABITAT_TERMS")) s.HABITAT_TERMS = texts(q("HABITAT_TERMS"), *v);
    if (auto v = at("BAN_WORDS")) s.BAN_WORDS = texts(q("BAN_WORDS"), *v);
    if (auto v = at("SCENERY_MUST")) s.SCENERY_MUST = texts(q("SCENERY_MUST"), *v);
    if (auto v = at("EXTRA_SCENERY")) {
        const TextList list = texts(q("EXTRA_SCENERY"), *v);
        s.EXTRA_SCENERY = {list.begin(), list.end()};
    }
    if (auto v = at("PEOPLE_WORDS")) s.PEOPLE_WORDS = texts(q("PEOPLE_WORDS"), *v);
    if (auto v = at("CREATURE_WORDS")) s.CREATURE_WORDS = texts(q("CREATURE_WORDS"), *v);
    if (auto v = at("APART_SIGNS")) {
        if (!v->is_object()) unusable(q("APART_SIGNS"), *v, "an object of lists of texts");
        s.APART_SIGNS.clear();
        for (const auto& [family, signs] : v->items()) {
            s.APART_SIGNS.emplace_back(
                family, texts(fmt::format("the family \"{}\" of \"APART_SIGNS\"", family), signs));
        }
    }
    if (auto v = at("BUILT_WORDS")) s.BUILT_WORDS = texts(q("BUILT_WORDS"), *v);
    if (auto v = at("WORLD")) s.WORLD = text(q("WORLD"), *v);
    if (auto v = at("LIBRARY")) s.LIBRARY = texts(q("LIBRARY"), *v);
    if (auto v = at("HOUR")) s.HOUR = text(q("HOUR"), *v);
    if (auto v = at("RIDDEN")) s.RIDDEN = texts(q("RIDDEN"), *v);
    if (auto v = at("GENERAL_SCENE")) s.GENERAL_SCENE = texts(q("GENERAL_SCENE"), *v);
    if (auto v = at("PIXABAY_CATEGORIES")) s.PIXABAY_CATEGORIES = texts(q("PIXABAY_CATEGORIES"), *v);
}

}  // namespace

std::vector<std::string> _judge_launcher() {
    const std::string raw = env("EPISODE_VISION_LAUNCHER");
    if (kv::text::strip(raw).empty()) return {};
    auto parsed = kv::json::try_parse(raw);
    if (!parsed || !parsed.value.is_array() || parsed.value.empty()) return {};
    if (!kv::fs::is_file(text_form(parsed.value.front()))) return {};
    std::vector<std::string> words;
    for (const Json& w : parsed.value) words.push_back(text_form(w));
    return words;
}

int _download_workers() {
    int workers = DOWNLOAD_WORKERS;
    if (const char* raw = std::getenv("EPISODE_DOWNLOAD_WORKERS"))
        if (auto n = kv::text::parse_int(raw)) workers = static_cast<int>(std::clamp<std::int64_t>(*n, 1, 8));
    return workers;
}

State& start_up(const fs::path& folder) {
    State s;
    const fs::path ep_dir = fs::absolute(folder);
    // 1. The card list, before anything else is read.
    CardList cards = load_card_list(ep_dir);
    s.N_CHUNKS = n_chunks_of(cards);
    s.CREATURES = std::move(cards.CREATURES);
    // 2-3. The fixed clip settings are constants; the episode folder.
    s.EP_DIR = ep_dir;
    // 4. The stamped values' reader; the toolkit's switch can leave it out, and then the run says so.
    const bool stamps = !toolkit::left_out("stampvars");
    if (!stamps)
        say("  stampvars is not in this episode folder - the plan's footage rules are not read; the built-in "
            "zones are searched");
    // 5-6. The file names (the settings lookup is asked later, by what needs it).
    s.CLIPS_DIR = ep_dir / "clips";
    s.REGISTRY = s.CLIPS_DIR / kv::episode_files::REGISTRY;
    s.RULES_APPLIED = s.CLIPS_DIR / kv::episode_files::RULES_APPLIED;
    s.RULES_FILE = s.CLIPS_DIR.parent_path() / "plan" / "footage_rules.json";
    s.CREDITS = s.CLIPS_DIR / "_credits.json";
    s.CREDITS_TXT = s.CLIPS_DIR / "_CREDITS.txt";
    s.LADDER_REPORT = s.CLIPS_DIR / kv::episode_files::LADDER_REPORT;
    s.PROGRESS = s.CLIPS_DIR / kv::episode_files::PROGRESS;
    // 8. The captions ledger.
    s.CAPTIONS_FILE = s.CLIPS_DIR / kv::episode_files::CAPTIONS;
    // 9. The card gate.
    s.GPU_GATE = toolkit::card::gate_file();
    s.GPU_NAME = toolkit::card::gate_name();
    // 10. The judge's launcher.
    s.JUDGE_LAUNCHER = _judge_launcher();
    // 11. The plan maps of the start; the other three are built when first asked.
    s.SPAN_CHUNKS = span_chunks_by_dir(s.CREATURES, s.N_CHUNKS);
    s.SECONDS_PER_CHUNK = seconds_per_chunk(ep_dir / "script.txt", s.N_CHUNKS);
    // 12. The stock keys, Pexels first; never shown.
    load_keys(s);
    // 13. Certificate checks stay on whatever the environment says; the way through a re-signing proxy is
    // its authority file.
    CAFILE();  // read once, here, for the run
    if (kv::text::strip(env("EPISODE_INSECURE_TLS")) == "1")
        say("  EPISODE_INSECURE_TLS=1 is ignored: certificate checks stay on; name the authority file in "
            "EPISODE_CA_FILE instead");
    // 15. The stamped values, over the defaults the record starts with (the built-in zones among them).
    if (stamps) {
        s.EV = stampvars::episode_vars(ep_dir);
        try {
            read_stamps(s, *s.EV);
        } catch (const Unusable& u) {
            throw toolkit::cleanup::Stop(
                fmt::format("the plan values stamped into episode {} cannot be read", cards.episode),
                fmt::format("{}: {}", stampvars::VARS_FILE, u.why),
                fmt::format("episode build {}   - the build stamps them again", cards.episode));
        }
    }
    // 16. The search cache's unwritten answers are written on every way out of the run.
    toolkit::cleanup::at_exit("search cache", [] { _disk_search_save(); });
    _offer_folder_services();
    _offer_fill_services();
    // 17-18. The zone vocabulary and the habitat phrases, from the stamped zones, terms and must words.
    derive_habitat(s);
    // 19. The download workers.
    s.DOWNLOAD_WORKERS = _download_workers();
    CLIP_MAX_BYTES = _clip_max_bytes();
    s.MAIN_THREAD = std::this_thread::get_id();
    state() = std::move(s);
    // 20. The services of the judged and the seeing routes.
    Services& sv = services();
    sv.judge_batch = _judge_batch;
    sv.without_hour = [](const std::string& q, const TextList& anchor) { return _without_hour(q, anchor); };
    sv.asked_again = _asked_again;
    sv.caption_clips = [](const TextList& rels) { _caption_clips(rels); };
    sv.tile_clips = [](const TextList& rels) { _tile_clips(rels); };
    sv.seeing = _seeing;
    sv.script_sentences_in_order = _script_sentences_in_order;
    sv.read_picks = _read_picks;
    sv.pick_pool = _pick_pool;
    sv.search_again = _search_again;
    sv.judge_wait = [](double seconds, const std::string& stage) { judge_wait(seconds, stage); };
    return state();
}

}  // namespace stockreel
