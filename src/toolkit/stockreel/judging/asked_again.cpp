/*
 * Turns the judge's free reply into a search of at most three words, or refuses it, and keeps the
 * results in a map that is read from and written to one JSON file. The caller loads the map, runs
 * kept and new replies alike through _again_parse, then saves. A save writes the map as it stands
 * in memory, so the load has to come first or the entries of earlier runs would be lost. Parsing
 * itself changes no state: it weighs the reply against the failed search, the narrator's sentence,
 * the place words and the script's words.
 */
#include "toolkit/stockreel/judging/asked_again.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/fs.h"
#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {
namespace {

constexpr std::size_t AGAIN_WORDS = 3;

// A search's words less the small words and single letters, repeats kept.
std::vector<std::string> search_words(std::string_view text) {
    std::vector<std::string> out;
    for (auto& w : token_run(text))
        if (w.size() > 1 && !AGAIN_STOP.contains(w)) out.push_back(std::move(w));
    return out;
}

bool contains(const std::vector<std::string>& words, std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

// Lets singular and plural meet: "boats" and "boat" both come out as "boat".
std::string without_trailing_s(std::string_view w) {
    return kv::text::rstrip(w, "s");
}

bool ends_with(std::string_view w, std::string_view tail) {
    return w.size() >= tail.size() && w.substr(w.size() - tail.size()) == tail;
}

// True when one of `words` is the head in one of its plain number forms.
bool names_head(const std::vector<std::string>& words, const std::string& head) {
    // For the head "boat" the forms are "boat", "boats" and "boates"; for "churches" the cuts
    // below add "churche" and "church". Odd forms do no harm, as they merely match nothing.
    std::vector<std::string> forms = {head, head + "s", head + "es"};
    if (ends_with(head, "s")) forms.push_back(head.substr(0, head.size() - 1));
    if (ends_with(head, "es")) forms.push_back(head.substr(0, head.size() - 2));
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return contains(forms, w); });
}

}  // namespace

std::filesystem::path _again_path() {
    return state().CLIPS_DIR / AGAIN_FILE;
}

void _again_load() {
    State& st = state();
    if (st.AGAIN_LOADED) return;
    // Set before the read, so a missing or torn file is tried once and a second call cannot
    // overwrite answers gathered since.
    st.AGAIN_LOADED = true;
    const kv::json::ParseResult read = kv::json::try_load(_again_path());
    if (!read || !read.value.is_object()) return;
    for (const auto& [key, value] : read.value.items())
        if (!key.empty() && value.is_string() && !value.get_ref<const std::string&>().empty())
            st.AGAIN[key] = value.get<std::string>();
}

void _again_save() {
    kv::json::Json cache = kv::json::Json::object();
    for (const auto& [search, plainer] : state().AGAIN) cache[search] = plainer;
    try {
        kv::json::DumpOptions form;
        form.indent = 1;
        form.sort_keys = true;
        kv::fs::atomic_write(_again_path(), kv::json::dumps(cache, form));
    } catch (const std::exception&) {
        // The map in memory stays; the next save tries again.
    }
}

std::string _again_head(std::string_view q) {
    const TextList things = _search_things(q);
    return things.empty() ? "" : things.front();
}

std::string _again_parse(std::string_view answer, std::string_view original, std::string_view said) {
    std::string line;
    for (const auto& l : kv::text::splitlines(answer))
        if (!kv::text::strip(l).empty()) {
            line = kv::text::strip(l);
            break;
        }
    std::vector<std::string> words;
    // Repeats are dropped before the cap counts, so in "boat boat harbor crane" the second "boat"
    // takes no place and "crane" still gets in. A longer reply is cut, not refused.
    for (auto& w : search_words(line))
        if (!contains(words, w) && words.size() < AGAIN_WORDS) words.push_back(std::move(w));
    if (words.empty()) return "";
    const std::string plainer = kv::text::join(" ", words);

    const std::vector<std::string> before = search_words(original);
    // Compared as sets: the same words in another order or with repeats would only run the failed
    // search again.
    if (std::set<std::string>(words.begin(), words.end()) ==
        std::set<std::string>(before.begin(), before.end()))
        return "";

    const Words place = _place_words();
    auto is_thing = [&](const std::string& w) { return !place.contains(w) && !AGAIN_HOURS.contains(w); };
    std::vector<std::string> things, fresh;
    std::copy_if(before.begin(), before.end(), std::back_inserter(things), is_thing);
    std::copy_if(words.begin(), words.end(), std::back_inserter(fresh), is_thing);
    // A search made of places and hours alone gives nothing to hold the reply against, so the
    // reply stands.
    if (things.empty()) return plainer;
    if (fresh.empty()) return "";

    // The same words rearranged or cut must still name what the search was for.
    const bool all_known =
        std::all_of(words.begin(), words.end(), [&](const auto& w) { return contains(before, w); });
    // If the search's things are "lantern" and "street", a reply of "street" is refused here,
    // while "lantern" or "lanterns" names the head and goes on.
    if (all_known && !names_head(words, things.front())) return "";

    std::vector<std::string> said_words = token_run(said);
    if (!said.empty()) {
        Words known;
        for (const std::vector<std::string>* list : {&things, &said_words})
            for (const auto& w : *list) {
                known.insert(w);
                known.insert(without_trailing_s(w));
            }
        // One familiar thing word is enough here, from the search or from the sentence; the script
        // check below is the stricter one and tests each of them. Without a sentence this step is
        // skipped.
        const bool one_known = std::any_of(fresh.begin(), fresh.end(), [&](const std::string& t) {
            return known.contains(t) || known.contains(without_trailing_s(t));
        });
        if (!one_known) return "";
    }

    const Words& script = _script_words();
    if (!script.empty())
        for (const auto& t : fresh) {
            const std::string bare = without_trailing_s(t);
            const bool heard = contains(before, t) || contains(before, bare) || contains(said_words, t) ||
                               contains(said_words, bare);
            // The added "s" covers a reply in the singular when the script has just the plural:
            // "boat" passes on "boats".
            const bool scripted = script.contains(t) || script.contains(bare) || script.contains(t + "s");
            if (!heard && !scripted) return "";
        }
    return plainer;
}

}  // namespace stockreel
