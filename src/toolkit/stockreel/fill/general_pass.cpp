/*
 * Gives folders that are still short of clips another fill from wider scenes. The short folders
 * are listed once at the start, then cards and after them zones are filled in turn, with a small
 * shared object supplying place terms first and mood searches second. The reject list in the state
 * is swapped between a lifted and a full version around these steps, and scope guards put it back.
 * A raised rate-limit flag makes the remaining folders pass untouched.
 */
#include "toolkit/stockreel/fill/general_pass.h"

#include <filesystem>
#include <set>
#include <system_error>

#include <cstdio>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/stockreel/judging/captions.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/plan/targets.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/world_rules.h"

namespace stockreel {

namespace fs = std::filesystem;

namespace {

int clips_in(const fs::path& folder) {
    int n = 0;
    // Two error codes are kept apart: a file whose size cannot be read is left out alone, while a
    // failed directory step ends the count with what it has reached.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!kv::text::lower(p.filename().string()).ends_with(".mp4")) continue;
        std::error_code size_ec;
        const auto size = fs::file_size(p, size_ec);
        if (!size_ec && static_cast<std::int64_t>(size) > TINY_CLIP_BYTES) ++n;
    }
    return n;
}

// The clips of a folder as the folder filler counts them: every ".mp4" file.
std::int64_t mp4_files(const fs::path& folder) {
    // Size is not looked at, so a folder of 5 files with 2 tiny ones counts 5 here and 3 in
    // clips_in.
    std::int64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += kv::text::lower(it->path().filename().string()).ends_with(".mp4");
    return n;
}

// With no filler set, nothing is fetched and the present count comes back, so the pass sees no
// gain and does not report the folder.
std::int64_t fill(const FillRequest& r) {
    return services().fill_folder ? services().fill_folder(r) : mp4_files(r.d);
}

// "%-26s" by code points, as Python pads.
std::string padded(const std::string& name) {
    // A name of 20 code points gets 6 spaces and one of 30 gets none. The comparison comes before
    // the subtraction because the length is unsigned and would wrap round.
    const std::size_t n = kv::text::len(name);
    return name + std::string(n < 26 ? 26 - n : 0, ' ');
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Puts a list back in force when it goes out of scope, however the scope ends.
struct BanWordsBack {
    // Held by reference, so the list must outlive the guard and must not change while the guard
    // waits.
    const TextList& list;
    ~BanWordsBack() { state().BAN_WORDS = list; }
};

// The pass's state shared by its steps.
struct GeneralPass {
    TextList saved;   // the plan's full reject list
    TextList lifted;  // the rules outside the mood step
    // The moods that the full reject list lets through; empty switches the mood step off.
    TextList scene;
    // Counts the mood fills made so far, over cards and zones together.
    std::size_t turn = 0;

    // Phrases of several words go first, up to four, then whichever of the first four habitat
    // entries are not yet in. Habitat {"reef", "coral reef", "kelp forest", "sand"} gives "coral
    // reef", "kelp forest", "reef", "sand".
    TextList general_for() const {
        const TextList& habitat = state().HABITAT;
        TextList out;
        for (const auto& t : habitat)
            if (t.find(' ') != std::string::npos && out.size() < 4) out.push_back(t);
        for (std::size_t i = 0; i < habitat.size() && i < 4; ++i)
            if (std::find(out.begin(), out.end(), habitat[i]) == out.end()) out.push_back(habitat[i]);
        return out;
    }

    // Each call starts one mood later, so folders do not all lead with the same search: scene {A,
    // B, C} gives A B C, then B C A. The empty case is tested first because a remainder by zero is
    // undefined.
    TextList moods_for() {
        const std::size_t k = scene.empty() ? 0 : turn % scene.size();
        ++turn;
        TextList out(scene.begin() + static_cast<long>(k), scene.end());
        out.insert(out.end(), scene.begin(), scene.begin() + static_cast<long>(k));
        return out;
    }

    std::int64_t fill_general(const fs::path& d, std::int64_t want, bool people = false, const TextList& categories = {}) {
        FillRequest r{d, {}, want, _world_must(), people, categories, true, ""};
        for (const auto& q : general_for())
            if (!q.empty()) r.queries.push_back(q);
        std::int64_t g = fill(r);
        // The count is held against the floor and not against the wanted number, so a folder that
        // wants less than the floor still goes on to the moods.
        if (g >= MIN_PER_FOLDER || scene.empty() || state().RATE_LIMITED.load()) return g;
        // The guard stands before the swap, so the lifted list returns even when the fill throws.
        // The next folder's place terms depend on that.
        BanWordsBack back{lifted};
        state().BAN_WORDS = saved;
        r.queries = moods_for();
        r.must = _world_must();
        return fill(r);
    }
};

}  // namespace

std::vector<std::string> _under_floor() {
    const State& s = state();
    std::vector<std::string> names;
    for (const Card& c : s.CREATURES) names.push_back(creature_dir(c));
    for (const Theme& t : s.THEMES) names.push_back(t.name);
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& name : names) {
        // A card and a zone of the same name share one folder, which is listed once at the card's
        // position.
        if (name.empty() || !seen.insert(name).second) continue;
        if (clips_in(s.CLIPS_DIR / name) < MIN_PER_FOLDER) out.push_back(name);
    }
    return out;
}

std::vector<std::string> _general_pass() {
    const std::vector<std::string> empt = _under_floor();
    if (empt.empty()) return {};
    const std::string rule(60, '=');
    say(rule);
    say(fmt::sprintf("  [3/3] THE GENERAL SENTENCE - %d folder(s) found little or nothing by their exact words (under "
                     "the floor of %d); they take the general scene of their sentence, judged by the plan's full list",
                     empt.size(), MIN_PER_FOLDER));
    say(rule);
    State& s = state();
    GeneralPass pass;
    // Copied before anything is lifted; both the mood filter and the final restoring rely on this
    // being the full list.
    pass.saved = s.BAN_WORDS.list();
    BanWordsBack back{pass.saved};
    // Asks the list made at the start; folders are not counted again as the pass goes on.
    auto under = [&](const std::string& name) { return std::find(empt.begin(), empt.end(), name) != empt.end(); };
    std::vector<std::string> filled;
    const bool earthly = _earthly_world();
    if (kv::text::lower(kv::text::strip(s.WORLD)) == "deep sea") {
        TextList kept;
        for (const auto& e : pass.saved) {
            // An entry is lifted only when it carries "@creatures" and its first word is deep sea
            // life. One that meets a single condition stays in force.
            const auto words = kv::text::split(e, 1);
            const bool life = !words.empty() && DEEP_SEA_LIFE.contains(kv::text::lower(words[0]));
            if (!(e.find("@creatures") != std::string::npos && life)) kept.push_back(e);
        }
        s.BAN_WORDS = kept;
    }
    TextList moods;
    // An unset scene is worked out from the sentence, while one that is set but empty means no
    // moods at all.
    if (!s.GENERAL_SCENE)
        moods = general_sentence();
    else
        for (const auto& m : *s.GENERAL_SCENE)
            if (!m.empty()) moods.push_back(m);
    // Tested against the full list although a lifted one may be in force, because the mood
    // searches are later filled under the full list.
    if (earthly)
        for (const auto& m : moods)
            if (!_phrase_banned(m, pass.saved)) pass.scene.push_back(m);
    // Read after the possible lifting above; in any other world it equals the saved list.
    pass.lifted = s.BAN_WORDS.list();
    for (const Card& card : s.CREATURES) {
        const std::string& d = creature_dir(card);
        if (!under(d) || s.RATE_LIMITED.load()) continue;
        // The floor is the ceiling here: a card whose target is lower asks for its target, and a
        // higher one asks only for the floor.
        const std::int64_t want = std::min<std::int64_t>(clips_for(card), MIN_PER_FOLDER);
        const fs::path path = s.CLIPS_DIR / d;
        // Named as stood in for only when this pass brought it clips: a folder already at its own target
        // (one under the floor) took nothing from the general scene.
        const std::int64_t before = mp4_files(path);
        std::int64_t g = 0;
        const char* stands = " - the general scene stands in for the subject";
        if (card.apart) {
            // At most the first eight signs are searched. An unknown family or an empty sign list
            // leaves the card unfilled and without a printed line.
            TextList signs;
            for (const auto& [family, list] : s.APART_SIGNS)
                if (family == *card.apart) {
                    signs.assign(list.begin(), list.begin() + static_cast<long>(std::min<std::size_t>(8, list.size())));
                    break;
                }
            if (signs.empty()) continue;
            // An apart card is filled without the world's demanded words, which the general fill
            // does pass on.
            g = fill({path, signs, want, std::nullopt, card.people, card.categories, false, *card.apart});
            stands = " - the family's film stands in for the subject";
        } else {
            g = pass.fill_general(path, want, card.people, card.categories);
        }
        _flush_captions();
        say(fmt::sprintf("  [%s] %d%s", padded(d), g, stands));
        if (g != 0 && g > before) filled.push_back(d);
    }
    for (const Theme& zone : s.THEMES) {
        if (!under(zone.name) || s.RATE_LIMITED.load()) continue;
        const std::int64_t before = mp4_files(s.CLIPS_DIR / zone.name);
        // Zones have no family branch and go on with the mood rotation where the cards left it.
        const std::int64_t g = pass.fill_general(s.CLIPS_DIR / zone.name, zone_target(zone.name, MIN_PER_FOLDER));
        _flush_captions();
        say(fmt::sprintf("  [%s] %d - the general scene stands in for the zone", padded(zone.name), g));
        if (g != 0 && g > before) filled.push_back(zone.name);
    }
    return filled;
}

}  // namespace stockreel
