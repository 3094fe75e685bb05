// The footage rules record, and the build's refresh of an episode's rules by the planner it is built with:
// a planner that refuses other footage reaches an episode planned before it on its next build.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "kvbase/autoplan/planner.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/planner_text.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_prompts.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::join;
using planner_text::split_ws;

// Gathers the planner's finished word lists into one footage rules record, and brings an episode's
// saved rules up to date. The record is made from values the earlier phases filled, so it has to
// run after the bans, the required words, the habitat terms and the hour are final. The refresh
// reads the saved script and brief, fits the shape to the script, builds the tables again and
// compares their rules with the file. It writes only when the values differ. Interruptions pass
// through to the caller, while other standard exceptions come back as false with a message.
void Planner::rules_record() {
    const vw::Vocabulary& v = vw::vocabulary();
    Words scenes;
    for (const auto& [c, s] : read_scenes) scenes.push_back(s);
    // At most four required words help to describe the place; the minimum keeps the end iterator
    // inside a shorter list.
    Words first_must(must.begin(),
                     must.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, must.size())));
    // Everything is split into single words, so an under word inside a longer phrase is still
    // found by the outdoors test below.
    const Words place_text =
        split_ws(anchor + " " + read_place + " " + join(scenes) + " " + join(first_must));
    // The hour is kept only for a night or dusk film with an anchor under an open sky. Space, deep
    // earth, deep sea and any underwater or under place leave it out.
    const bool night_film = (hour == "night" || hour == "dusk") && !anchor.empty() && !space && !deep_earth &&
                            !deep_sea && !under && !vw::underwater_place(read_place, read_things);

    // The general scene: the open air's moods the script says at least once, its figures of speech not
    // counted.
    Counts literal_stems;
    for (const std::string& w : literal_words) literal_stems.add(vw::stem(w));
    // One under word among the place's words is enough to make the scene not outdoors.
    const bool outdoors = !human && !space && !deep_earth && !deep_sea &&
                          std::none_of(place_text.begin(), place_text.end(),
                                       [&](const std::string& w) { return v.UNDER_WORDS.contains(w); });
    const Words general = vw::general_scene(
        [&](std::string_view w) { return vw::_mentions(literal_stems, vw::_forms_of(w), 1) >= 1; }, outdoors);

    // The creature words: every page form of the creature signs and of the film's pets.
    Words creatures = creature_signs;
    // Pets come from a set built on first use; one that is already a creature sign is not added
    // twice.
    for (const std::string& pet : pets())
        if (!has(creature_signs, pet)) creatures.push_back(pet);
    Words creature_words = vw::creature_forms(creatures);
    // A compound creature also brings the page forms found for it in the bodies. Only the signs
    // are tried here, not the added pets.
    for (const std::string& c : creature_signs)
        if (compound_form.contains(c))
            for (std::string& f : vw::compound_page_forms(c, bodies)) creature_words.push_back(std::move(f));

    Words cat_words;
    // Each word is repeated as often as it is counted, so that the category choice sees its
    // weight: a word counted 3 times enters 3 times. Words far off in the cosmos are left out.
    for (const auto& [w, k] : whole)
        if (!cosmos_far(w))
            for (long i = 0; i < k; ++i) cat_words.push_back(w);
    Words shelves;
    const Json& shelf = field(reading, "shelves");
    // Without a reading, or with shelves that are not a list, no shelves are passed on.
    if (shelf.is_array())
        // Lowercased as every word the plan is checked by: a shelf the judge wrote "Travel" is travel.
        for (const Json& s : shelf) shelves.push_back(planner_text::lowered(write_prompts::text_of(s)));
    const Words extra = space ? Words{"science", "backgrounds"} : Words{};
    const Words categories = vw::pixabay_categories(cat_words, creatures_all, vw::PIXABAY_CATEGORY_LIMIT,
                                                    vw::PIXABAY_CATEGORY_MIN_WORDS, extra,
                                                    vw::PIXABAY_CATEGORY_SHARE, read_world, shelves);

    Json r = Json::object();
    r["ban_words"] = bans;
    r["scenery_must"] = must;
    r["extra_scenery"] = Json::array();
    r["habitat_terms"] = habitat;
    r["people_words"] = people_words;
    // From here some keys are written only when they have something to say, so a reader of the
    // record must take a missing key as none.
    if (!apart_signs.empty()) {
        Json signs = Json::object();
        for (const auto& [family, words] : apart_signs) signs[family] = words;
        r["apart_signs"] = std::move(signs);
    }
    if (!built_words.empty()) r["built_words"] = built_words;
    if (!ridden.empty()) r["ridden"] = ridden;
    if (!lib_names.empty()) r["library"] = lib_names;
    if (night_film) r["hour"] = hour;
    // The first true flag decides, so a film that is both in space and under is recorded as
    // cosmos. With none of the four, the record has no world key.
    const char* world = space        ? "cosmos"
                        : deep_earth ? "deep earth"
                        : deep_sea   ? "deep sea"
                        : under      ? "under"
                                     : nullptr;
    if (world != nullptr) r["world"] = world;
    r["general_scene"] = general;
    r["creature_words"] = creature_words;
    r["pixabay_categories"] = categories;
    // The record is assigned whole at the end, so the member never holds a half-filled one.
    footage_rules = std::move(r);
}

}  // namespace kvbase::autoplan::detail

namespace kvbase::autoplan {

namespace {

// The brief's episode number as Python's int() reads it: whole numbers, floats cut toward zero, true and
// false, and a text of digits (single underscores between them) with a sign and white space around it.
long brief_number(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) return v.get<long>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<long>::max()))
            throw std::invalid_argument("cannot convert float " + kv::json::dumps(v) + " to integer");
        // The fraction is dropped, not rounded: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<long>(std::trunc(d));
    }
    if (v.is_string()) {
        const std::string raw = v.get<std::string>();
        const std::string t = planner_text::stripped(raw);
        std::size_t i = 0;
        bool negative = false;
        // The sign is read and stepped over in one go. A text that ends right after it has no
        // digits and is refused.
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
        std::string digits;
        bool ok = i < t.size();
        for (; i < t.size() && ok; ++i) {
            const char c = t[i];
            if (c >= '0' && c <= '9') {
                // Digits are gathered without their underscores: "1_000" becomes 1000, while "_1",
                // "1_" and "1__0" are refused because an underscore needs a digit on both sides.
                digits += c;
            } else if (c == '_' && !digits.empty() && i + 1 < t.size() && t[i + 1] >= '0' &&
                       t[i + 1] <= '9') {
                continue;
            } else {
                ok = false;
            }
        }
        // Eighteen digits always fit a 64-bit long, so the conversion below cannot overflow there.
        // Leading zeros count toward the limit.
        if (!ok || digits.empty() || digits.size() > 18)
            throw std::invalid_argument("invalid literal for int() with base 10: " +
                                        kv::json::dumps(Json(raw)));
        const long n = std::stol(digits);
        return negative ? -n : n;
    }
    throw std::invalid_argument("int() argument must be a string or a real number, not " +
                                std::string(v.is_null() ? "None" : v.type_name()));
}

// Sets both of the file's times to now.
void touch(const std::string& path) {
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot touch " + path);
}

// Equal as JSON values: objects by their keys whatever their order, arrays element by element.
bool same_value(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of one object in the other is enough; no second pass
        // the other way is needed.
        if (a.size() != b.size()) return false;
        for (const auto& [k, v] : a.items()) {
            const auto it = b.find(k);
            if (it == b.end() || !same_value(v, *it)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return false;
        return true;
    }
    // Reached by plain values and by values of different kinds, such as a list against an object.
    return a == b;
}

}  // namespace

// True also covers the cases where nothing is rewritten, so the caller learns from the message
// what happened. False means that the rules could not be remade.
std::pair<bool, std::string> refresh_footage_rules(const std::string& ep_dir, const config::Config& cfg,
                                                   int number, const Say&) {
    const std::string plan = kv::fs::join(ep_dir, "plan");
    const std::string script = kv::fs::join(plan, "script.txt");
    const std::string target = kv::fs::join(plan, "footage_rules.json");
    if (!kv::fs::is_file(script)) return {false, "no plan script to read"};
    try {
        kv::fs::ReadTextOptions text_opts;
        text_opts.strip_bom = true;
        std::string why;
        const std::optional<std::string> text = kv::fs::read_text(script, text_opts, &why);
        // Thrown rather than returned, so that a script that cannot be read ends in the same
        // message as the other failures below.
        if (!text) throw std::system_error(std::make_error_code(std::errc::io_error), why);
        const write_gates::Chunks chunks = write_gates::parse_chunks(*text);
        if (chunks.bodies.empty()) return {false, "the plan script holds no chunks"};

        Json brief = Json::object();
        const std::string brief_path = kv::fs::join(ep_dir, "brief.json");
        if (kv::fs::is_file(brief_path)) {
            const kv::json::ParseResult r = kv::json::try_load(brief_path);
            if (r.value.is_object()) brief = r.value;  // unreadable, unparsable, empty or no record: no brief
        }
        const std::string genre = config::effective_genre(&cfg, &brief);
        const genre_profile::GenreProfile profile = genre_profile::load(genre, cfg.genre_search_dirs());
        write_gates::Shape shape = write_gates::resolve_shape(&profile, &cfg);
        const auto count = static_cast<long long>(chunks.bodies.size());
        // The script's own chunk count overrides the one in the shape, which is rescaled only when
        // the two differ.
        if (count != shape.chunk_count) shape.rescale(count);
        const double wpm = shape.wpm != 0.0 ? shape.wpm : DEFAULT_WPM;
        const Json* topic_v = kv::json::member(&brief, "topic");
        const std::string topic =
            kv::json::truthy(topic_v) ? write_prompts::text_of(*topic_v) : std::string();
        const Json* number_v = kv::json::member(&brief, "number");
        // The brief's number comes first, then the caller's, then 1. A brief number of 0 is not
        // truthy, so it gives way to the caller's. One that cannot be read as a number throws, and
        // the refresh returns false.
        const long episode = kv::json::truthy(number_v) ? brief_number(*number_v) : number != 0 ? number : 1;

        kv::check_interrupt();
        // The episode's kept reading of its script, made the same way when the episode has none yet.
        const english::Reading english = english::load_or_make(plan);
        // The tables are built without a judge's reading, so the rules rest on the script alone. A
        // reading of the English that holds no sentences is passed as null, which lets the planner
        // read the bodies itself.
        const Json tables = build_tables(chunks.bodies, shape, topic, episode, wpm, nullptr,
                                         english.sentences.empty() ? nullptr : &english);
        // The key is checked first because indexing a constant JSON object by a missing key is
        // undefined.
        const Json rules = tables.contains("footage_rules") ? tables["footage_rules"] : Json::object();
        // Empty rules never replace saved ones: an existing file keeps its content and only gets a
        // new time, and no file is created. This still counts as success.
        if (rules.empty()) {
            if (kv::fs::exists(target)) touch(target);
            return {true,
                    "the planner found no place words in this script; the footage rules stay as they are"};
        }
        if (kv::fs::is_file(target)) {
            kv::json::ParseOptions strict;
            // A saved file that starts with a byte order mark is refused by this parse, and like
            // any other that fails to parse it is written anew.
            strict.bom = kv::json::Bom::refuse;
            const kv::json::ParseResult old = kv::json::try_load(target, strict);
            // The comparison ignores the order of keys, so a mere reordering does not rewrite the
            // file.
            if (old.error.empty() && same_value(old.value, rules)) {
                touch(target);
                return {true, "the footage rules are unchanged by the newer planner"};
            }
        }
        // The last point where an interruption leaves the saved rules untouched, as the write
        // follows directly.
        kv::check_interrupt();
        kv::fs::ensure_dir(plan);
        kv::json::DumpOptions dump;
        dump.indent = 2;
        kv::fs::atomic_write(target, kv::json::dumps(rules, dump));
        const Json* bans = kv::json::member(&rules, "ban_words");
        // Counted for the message only; a missing or plain value counts as 0.
        const std::size_t entries =
            bans != nullptr && (bans->is_array() || bans->is_object()) ? bans->size() : 0;
        return {true, "the footage rules were remade by the newer planner (" + std::to_string(entries) +
                          " entries)"};
    } catch (const kv::Interrupted&) {
        // The interruption handlers stand before the general one, which would otherwise turn any
        // interruption derived from the standard exception into an ordinary failure and let the
        // build go on.
        throw;
    } catch (const errors::KVInterrupted&) {
        throw;
    } catch (const std::exception& e) {
        return {false, "the footage rules could not be remade: " + errors::error_kind(e) + ": " + e.what()};
    }
}

}  // namespace kvbase::autoplan
