/*
 * Turns a judge's entry into the texts the reject rules read. _caption_clauses drops denied and
 * hinted clauses first; from its result _caption_text cuts the guesses away, while
 * _caption_guesses collects them for refusing only. A tile sentence is wrapped as an entry and
 * takes the same path, after which its candidate words go to _banned one at a time. The readers
 * consult the run state at call time, and _film_place also stores its answer there, under its own
 * lock.
 */
#include "toolkit/stockreel/rules/judge_words.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/rules/folders.h"
#include "toolkit/stockreel/rules/made_rules.h"
#include "toolkit/stockreel/rules/vocab_judge.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

using kv::json::Json;
using kv::re::Pattern;

const Pattern& BACKDROP() {
    static const Pattern p{R"(\bbackdrops?\b)"};
    return p;
}
const Pattern& CLAUSE_SPLIT() {
    // The capturing group makes split() hand back the separators as pieces of their own, which
    // _caption_clauses needs to tell a comma from a full stop.
    static const Pattern p{R"(([,.;]))"};
    return p;
}
const Pattern& LIST_GOES_ON() {
    // No anchor is written because the pattern is used with match(), which tests only the start of
    // the clause; GUESS_OPENS works the same way.
    static const Pattern p{R"((or|nor)\b)"};
    return p;
}
const Pattern& CLAUSE_VERB() {
    static const Pattern p{R"(\b(is|are|was|were|with|and|but|has|have)\b)"};
    return p;
}
const Pattern& GUESS_OPENS() {
    static const Pattern p{R"((possibly|perhaps|likely|probably|maybe)\b)"};
    return p;
}
const Pattern& MADE_NOUN() {
    static const Pattern p{
        R"(\bmade (object|objects|structure|structures|element|elements|item|items|thing|things)\b)"};
    return p;
}
const Pattern& FIRST_SENTENCE_END() {
    // The lookbehind leaves the closing mark with its sentence and asks for white space after it,
    // so "2.5 m" is not split.
    static const Pattern p{R"((?<=[.!?])\s+)"};
    return p;
}
const Pattern& FRAME_VERB() {
    static const Pattern p{R"(\b(?:shows|depicts|captures|features)\b)"};
    return p;
}
const Pattern& GUESS_CUT() {
    // A cut runs up to the next comma, full stop or semicolon: "a bird, possibly a gull or tern,
    // on a rock" becomes "a bird , on a rock".
    static const Pattern p{R"(,?\s*\b(possibly|perhaps|likely|probably|maybe|or)\b[^,.;]*)"};
    return p;
}
const Pattern& SECOND_NAME_CUT() {
    static const Pattern p{R"(,?\s*\balso known as\b[^,.;]*)"};
    return p;
}
const Pattern& GUESS_FIND() {
    // Only the words after the opening word are captured. "possibly a gull or tern" is one match
    // holding " a gull or tern", since the first match has already consumed the later "or".
    static const Pattern p{R"(\b(?:possibly|perhaps|likely|probably|maybe|or)\b([^,.;]*))"};
    return p;
}
const Pattern& ALTERNATIVE() {
    static const Pattern p{R"(\bor\b)"};
    return p;
}

constexpr std::string_view SIGN_NOUNS[] = {"sign",    "signs",  "signpost",  "signboard",
                                           "placard", "plaque", "billboard", "signage"};
constexpr std::size_t SIGN_WORDS_READ = 8;
constexpr std::size_t TILE_WORDS_MAX = 3;

// Python's strip(), quick for a clause that begins and ends in a plain ASCII character.
std::string stripped(std::string_view s) {
    auto plain = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f;
    };
    if (!s.empty() && plain(s.front()) && plain(s.back())) return std::string(s);
    return kv::text::strip(s);
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep = " ") {
    return kv::text::join(sep, parts);
}

// The text as a-to-z words joined by single blanks.
std::string letters_only(std::string_view text) {
    return joined(az_runs(text));
}

std::string member_text(const Json& cap, std::string_view key) {
    return json_text(kv::json::member(&cap, key));
}

// Wrapping the sentence as "desc" gives it the same cuts as a caption, so a thing the tile denies
// or only guesses at does not become a candidate.
std::string tile_sentence_text(std::string_view sentence) {
    if (sentence.empty()) return "";
    Json cap = Json::object();
    cap["desc"] = std::string(sentence);
    return _caption_text(cap);
}

}  // namespace

std::string json_text(const Json* value) {
    // False values leave here, so a boolean that gets further can only be true.
    if (!kv::json::truthy(value)) return "";
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return "True";
    if (value->is_number_float()) return kv::text::float_str(value->get<double>());
    // Unsigned is tested before integer because is_number_integer() accepts unsigned numbers too,
    // and a very large one would not fit the signed type.
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    return "";
}

std::string _caption_clauses(const Json& cap) {
    if (!cap.is_object()) return "";
    std::string text = _made_as_made(member_text(cap, "desc"));
    // Each rewrite is tried only on a sentence holding the word every match of it holds.
    if (text.find("backdrop") != std::string::npos) text = BACKDROP().sub(" ", text);
    if (text.find("grass") != std::string::npos) text = GRASSY_FIELD().sub("grassland", text);
    text = read_compounds(text);

    std::vector<std::string> kept;
    // These flags carry one clause's meaning to the next ones. after_denial ends at a full stop or
    // semicolon; after_hint and after_made outlast both, until another clause is kept, denied or
    // hinted.
    bool after_hint = false, after_made = false, after_denial = false;
    for (const std::string& piece : CLAUSE_SPLIT().split(text)) {
        if (piece == "." || piece == ";") {
            after_denial = false;
            continue;
        }
        // A comma leaves all three flags alone, which is how a denial reaches the rest of its
        // list.
        if (piece == ",") continue;
        std::string c = stripped(piece);
        if (c.empty()) continue;
        const bool hints = HINT().search(c).has_value();
        const bool denies = DENIAL().search(c).has_value();
        if (hints || denies) {
            after_hint = hints;
            after_made = false;
            after_denial = denies;
            continue;
        }
        // After a denying clause, ", cars, a whale is swimming" loses "cars" (one word, no verb)
        // and keeps "a whale is swimming" (four words, with a verb).
        if (after_denial) {
            // A short verbless clause, or one that opens with "or"/"nor", still lists what is not there.
            if (LIST_GOES_ON().match(c) || (kv::text::split(c).size() <= 3 && !CLAUSE_VERB().search(c)))
                continue;
            // The first full clause ends the denial even without a full stop, so short clauses
            // after it are kept again.
            after_denial = false;
        }
        if ((after_hint || after_made) && GUESS_OPENS().match(c)) {
            // The flag stays set, so a run of guesses after one hint is dropped as a whole.
            if (after_hint) continue;
            // A made thing guessed to be part of a captive place stays, for the reject list to read.
            const auto words = az_runs(c);
            const bool captive = std::any_of(words.begin(), words.end(), [](const std::string& w) {
                return CAPTIVE_GUESS_WORDS.contains(w);
            });
            if (!captive) continue;
        }
        after_hint = false;
        // Set only after the guess test above, so it speaks for the clauses that follow; it must
        // also be read before c is moved into the list.
        after_made = MADE_NOUN().search(c).has_value();
        kept.push_back(std::move(c));
    }
    return joined(kept, ", ");
}

bool _sign_is_frame(std::string_view desc) {
    const std::string text = kv::text::lower(kv::text::strip(desc));
    const std::vector<std::string> parts = FIRST_SENTENCE_END().split(text, 1);
    const std::string& first = parts.front();
    std::size_t from = 0;
    // Counting starts behind the verb: in "the image shows a wooden sign by a road" the words read
    // begin at "a", and "sign" is the third.
    if (const auto verb = FRAME_VERB().search(first)) from = static_cast<std::size_t>(verb->end());
    const std::vector<std::string> words = az_runs(std::string_view(first).substr(from));
    const std::size_t n = std::min(words.size(), SIGN_WORDS_READ);
    for (std::size_t i = 0; i < n; ++i)
        if (std::find(std::begin(SIGN_NOUNS), std::end(SIGN_NOUNS), words[i]) != std::end(SIGN_NOUNS))
            return true;
    return false;
}

std::string _caption_text(const Json& cap) {
    std::string text = _caption_clauses(cap);
    // The commas between clauses are still present and bound each cut, so letters_only, which
    // removes them, has to come last.
    text = GUESS_CUT().sub(" ", text);
    if (text.find("also known as") != std::string::npos) text = SECOND_NAME_CUT().sub(" ", text);
    text = _ridden_car(text);
    // The sign check reads the sentence whole, before any clause was cut.
    const std::string desc = cap.is_object() ? member_text(cap, "desc") : json_text(&cap);
    if (_sign_is_frame(desc)) text += " text";
    return letters_only(text);
}

Words _place_signs() {
    std::vector<std::string> bases;
    for (const auto& w : _place_vocab())
        if (!w.empty()) bases.push_back(kv::text::lower(w));
    for (const auto& w : state().CREATURE_WORDS)
        if (!w.empty()) bases.push_back(kv::text::lower(w));
    Words signs;
    for (const auto& w : bases) signs.merge(_forms(w, true));
    return signs;
}

std::string _caption_guesses(const Json& cap) {
    const std::string clauses = _caption_clauses(cap);
    const std::vector<kv::re::Match> found = GUESS_FIND().finditer(clauses);
    if (found.empty()) return "";
    const Words signs = _place_signs();
    std::vector<std::string> standing;
    for (const auto& m : found) {
        std::string guess = m.group(1);
        bool names_place = false;
        // Without a single place sign no guess can be dropped, and all of them stand to refuse.
        if (!signs.empty())
            for (const auto& alternative : ALTERNATIVE().split(guess)) {
                // Each alternative is judged alone. If "reef" is a sign and "tank" a captive word,
                // "a reef or a cave" is dropped whole because of its first half, while "a reef
                // tank" stands.
                bool sign = false, captive = false;
                for (const auto& w : az_runs(alternative)) {
                    sign = sign || signs.contains(w);
                    captive = captive || CAPTIVE_GUESS_WORDS.contains(w);
                }
                if (sign && !captive) {
                    names_place = true;
                    break;
                }
            }
        if (!names_place) standing.push_back(std::move(guess));
    }
    return letters_only(joined(standing));
}

std::string _caption_things(const Json& cap) {
    if (!cap.is_object()) return "";
    const std::string things = kv::text::lower(member_text(cap, "things"));
    if (stripped(things).empty()) return "";
    std::vector<std::string> kept;
    // Compounds are read before the text is cut into words; afterwards a two-word spelling could
    // no longer be matched to one listed noun.
    for (auto& w : az_runs(read_compounds(things)))
        if (LISTED_MACHINES.contains(w) && std::find(kept.begin(), kept.end(), w) == kept.end())
            kept.push_back(std::move(w));
    return joined(kept);
}

bool _moon_phase(std::string_view text) {
    return MOON_PHASE().search(kv::text::lower(text)).has_value();
}

bool _proper_moon(std::string_view text) {
    static const Pattern MOON{R"(\bMoon\b)"};
    for (const auto& m : MOON.finditer(text)) {
        // The text before the match decides: "Tonight the Moon rises" ends in "the" and counts,
        // while "Moon over a bay" has nothing before it and "A bay. Moon above" has a full stop,
        // so neither does.
        const std::string before = kv::text::rstrip(text.substr(0, static_cast<std::size_t>(m.start())));
        if (!before.empty() && std::string_view(".!?").find(before.back()) == std::string_view::npos)
            return true;
    }
    return false;
}

bool _judge_is_llama() {
    // An unset flag reads as false, so guesses, listed things and tiles are then used.
    return state().JUDGE.llama.value_or(false);
}

std::string _film_place() {
    // The seeing route asks from its workers: the first fill happens once, under the lock.
    static std::mutex mu;
    std::lock_guard lock(mu);
    State& st = state();
    // The stored value is optional: an empty place is an answer too, so a missing or unreadable
    // record is not tried again on the next call.
    if (!st.FILM_PLACE) {
        const kv::json::ParseResult read = kv::json::try_load(st.EP_DIR / "plan" / "reading.json");
        std::string place;
        if (read && read.value.is_object()) place = joined(kv::text::split(member_text(read.value, "place")));
        st.FILM_PLACE = std::move(place);
    }
    return *st.FILM_PLACE;
}

std::string _caption_refusals(const Json& cap) {
    std::vector<std::string> parts;
    if (!_judge_is_llama())
        for (auto part : {_caption_guesses(cap), _caption_things(cap)})
            if (!part.empty()) parts.push_back(std::move(part));
    // The Moon tests need the sentence as the judge wrote it, because _proper_moon depends on the
    // capital letter that the caption clauses have lost. They apply to either judge.
    const std::string desc = cap.is_object() ? member_text(cap, "desc") : "";
    if (state().WORLD == "cosmos" && (_proper_moon(desc) || _moon_phase(desc))) parts.emplace_back("lunar");
    return joined(parts);
}

TextList _tile_scope() {
    const auto rules = _ban_rules();
    // The set sorts the words and folds repeats, so a word banned both plainly and as a
    // conditional head appears once.
    std::set<std::string> scope;
    auto take = [&](const std::string& w) {
        if (TILE_WORDS.contains(w)) scope.insert(w);
    };
    for (const auto& w : rules->plain) take(w);
    for (const auto& r : rules->unless) take(r.head);
    for (const auto& r : rules->except) take(r.head);
    return {scope.begin(), scope.end()};
}

TextList _tile_words_refusing(std::string_view sentence, std::string_view words, const TextList& own,
                              bool people, Pictured pictured) {
    const std::vector<std::string> reading = kv::text::split(tile_sentence_text(sentence));
    TextList refusing;
    if (reading.empty()) return refusing;

    const Words& family = _tile_family();
    TextList candidates;
    for (const auto& w : reading)
        if (family.contains(w) && std::find(candidates.begin(), candidates.end(), w) == candidates.end())
            candidates.push_back(w);
    if (candidates.empty()) return refusing;

    Words place;
    // Place phrases are broken into words, so from "coral reef" either word alone counts as a
    // place word of the tile.
    for (const auto& entry : _place_vocab())
        for (auto& part : kv::text::split(kv::text::lower(entry))) place.insert(std::move(part));
    std::vector<std::string> placed;
    for (const auto& w : reading)
        if (place.contains(w)) placed.push_back(w);
    const std::string place_words = joined(placed);

    for (const auto& candidate : candidates) {
        // With page words "ocean", place word "reef" and candidate "car" the text is "ocean reef
        // car", so a conditional entry sees the tile's place but none of the other candidates. The
        // strip removes the blanks left when the first parts are empty.
        const std::string text = kv::text::strip(std::string(words) + " " + place_words + " " + candidate);
        if (_banned(text, own, people, pictured)) refusing.push_back(candidate);
        // Stopping at the cap also spares the _banned calls for the remaining candidates.
        if (refusing.size() == TILE_WORDS_MAX) break;
    }
    return refusing;
}

std::string _tiles_refuse(const Json& cap, std::string_view words, const TextList& own, bool people,
                          Pictured pictured) {
    if (!TILES_ARMED || !cap.is_object() || _judge_is_llama()) return "";
    const Json* tiles = kv::json::member(&cap, "tiles");
    if (tiles == nullptr || !tiles->is_array()) return "";
    // Entries that are not text, or are blank, are skipped rather than ending the search; the
    // first refusing sentence ends it.
    for (const auto& tile : *tiles) {
        if (!tile.is_string()) continue;
        const std::string& sentence = tile.get_ref<const std::string&>();
        if (kv::text::strip(sentence).empty()) continue;
        if (!_tile_words_refusing(sentence, words, own, people, pictured).empty()) return sentence;
    }
    return "";
}

std::string _tile_refusing_word(std::string_view sentence, std::string_view words, const TextList& own,
                                bool people, Pictured pictured) {
    // The refusal is worked out again here, so the caller has to pass the same page words, own
    // words and flags it gave _tiles_refuse to learn the word that refused.
    const TextList refusing = _tile_words_refusing(sentence, words, own, people, pictured);
    return refusing.empty() ? "its words together" : joined(refusing, ", ");
}

}  // namespace stockreel
