// The table builder's first phases: what it takes from the reading, the script's words and counts, and the
// script's character (its world, era, creature senses, pets and ranked word lists).
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/re.h"
#include "kvbase/autoplan/planner.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"
#include "kvbase/write_prompts.h"

namespace kvbase::autoplan::detail {

namespace vw = visual_words;
using planner_text::az_runs;
using planner_text::ends_with;
using planner_text::join;
using planner_text::lowered;
using planner_text::split_ws;
using write_prompts::text_of;

namespace {

// A reading counts only if it is an object with a non-empty place; otherwise it becomes null and
// the whole plan rests on the script alone.
const Json* counting_reading(const Json* reading) {
    if (reading == nullptr || !reading->is_object()) return nullptr;
    auto it = reading->find("place");
    if (it == reading->end() || !write_prompts::truthy(*it)) return nullptr;
    return reading;
}

}  // namespace

// The reading's value under `key`, or null when absent.
const Json& field(const Json* reading, std::string_view key) {
    // Static, so that the reference returned for a missing key stays valid after the call.
    static const Json none;
    if (reading == nullptr) return none;
    auto it = reading->find(std::string(key));
    return it == reading->end() ? none : *it;
}

// A value read as text; absent and empty values are "".
std::string field_text(const Json* reading, std::string_view key) {
    const Json& v = field(reading, key);
    return write_prompts::truthy(v) ? text_of(v) : std::string();
}

namespace {

// The first twelve white-space tokens of chunk 1.
Words opening(const std::vector<std::string>& bodies) {
    // Without chunks this gives an empty list rather than reading bodies[0].
    Words toks = split_ws(bodies.empty() ? std::string_view() : std::string_view(bodies[0]));
    if (toks.size() > 12) toks.resize(12);
    return toks;
}

// Takes off every final "s", not just one, so "glass" becomes "gla". That is harmless where both
// sides of a comparison go through it.
std::string without_trailing_s(std::string s) {
    while (!s.empty() && s.back() == 's') s.pop_back();
    return s;
}

// Keeps a capitalised season or hour in the opening from being taken for the place's name.
bool is_season_or_hour(std::string_view w) {
    static const WordSet words{"night", "dusk", "winter", "summer", "autumn", "spring", "morning", "evening"};
    return words.contains(w);
}

}  // namespace

// Keeps a pointer to the caller's reading, which must therefore outlive the planner. Besides
// storing its inputs it prepares two lookups from the parsed English: the sentence range of each
// chunk and a class for the things sentences are about.
Planner::Planner(const std::vector<std::string>& bodies_, const write_gates::Shape& shape_,
                 std::string_view topic_, long number_, double wpm_, const Json* reading_,
                 const english::Reading* english_)
    : bodies(bodies_),
      shape(shape_),
      topic(topic_),
      number(number_),
      wpm(wpm_),
      reading(counting_reading(reading_)),
      n(static_cast<long>(bodies_.size())),
      english_given_(english_) {
    // Without a ready parse the planner makes its own, with chunks numbered from 1.
    if (english_given_ == nullptr) {
        std::vector<long> numbers;
        for (long c = 1; c <= n; ++c) numbers.push_back(c);
        english_own_ = english::read_chunks(numbers, bodies);
    }
    const std::vector<english::Sentence>& all = english().sentences;
    // Each chunk gets a half-open range of sentence indexes. Sentences of chunks 1, 1, 3 give
    // {0,2}, {0,0}, {2,3}, so an empty range means the chunk has no sentences. This relies on the
    // sentences of one chunk standing together.
    english_chunks_.assign(bodies.size(), {0, 0});
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j].chunk == all[i].chunk) ++j;
        if (all[i].chunk >= 1 && all[i].chunk <= n) english_chunks_[static_cast<std::size_t>(all[i].chunk - 1)] = {i, j};
        i = j;
    }
    // The things sentences are about take a class of their own for the cards: a person or a made thing is
    // the human world's, any other living thing or a thing of no known kind a creature.
    for (const english::Sentence& s : all)
        for (const english::Thing& t : s.things) {
            if (std::find(s.about.begin(), s.about.end(), t.name) == s.about.end()) continue;
            // A thing of unknown kind counts as living and so becomes a creature; a known thing
            // that is not an organism ends up as human.
            const bool living = !t.known || std::find(t.kinds.begin(), t.kinds.end(), "organism") != t.kinds.end();
            const bool person = std::find(t.kinds.begin(), t.kinds.end(), "person") != t.kinds.end();
            about_classes_.emplace(t.name, living && !person ? "creature" : "human");
        }
}

// Built on first use and kept, as several phases ask for the same sentences.
const searches::ScriptSentences& Planner::script_sentences() {
    if (!script_sentences_) script_sentences_.emplace(bodies);
    return *script_sentences_;
}

// Read once and kept. Without a reading a null value is passed, leaving the script text as the
// source.
const WordSet& Planner::pets() {
    if (!pets_) pets_ = read_pets(reading != nullptr ? *reading : Json(), join(bodies));
    return *pets_;
}

// ---- the reading's values ----

void Planner::read_values() {
    // Without a reading the members set here keep their initial values, and later phases must cope
    // with them empty.
    if (reading == nullptr) return;
    // The place head: its a-z runs less the generic things; a two-word head ending weak stays whole.
    Words head;
    for (auto& w : az_runs(lowered(field_text(reading, "place"))))
        if (!reading::GENERIC_THINGS().count(w)) head.push_back(std::move(w));
    // The last word that is not generic is taken as the place; the two-word case just below
    // overrides it when that last word is weak.
    if (!head.empty()) read_place = head.back();
    if (head.size() == 2 && reading::WEAK_HEADS().count(head[1])) read_place = head[0] + " " + head[1];

    Words things;
    const Json& raw_things = field(reading, "things");
    if (raw_things.is_array())
        for (const Json& t : raw_things) things.push_back(lowered(text_of(t)));
    // A thing from the reading is kept only if the script says the word or its stem, so the
    // reading cannot bring in subjects the script lacks.
    const WordSet said_all = searches::said_set(script_sentences());
    for (auto& w : reading::thing_words(things))
        if (said_all.contains(w) || said_all.contains(vw::stem(w))) read_things.push_back(std::move(w));

    const Words open = opening(bodies);
    // The pattern wants a capital followed by small letters, so a lone "A" or a word all in
    // capitals is not collected.
    for (const std::string& m : kv::re::findall("\\b[A-Z][a-z]+\\b", join(open)))
        title_words.insert(lowered(m));
    // The order of read_things decides: the first one that is capitalised in the opening and is
    // neither generic nor a season or hour wins.
    for (const std::string& w : read_things) {
        if (title_words.contains(w) && !reading::GENERIC_THINGS().count(w) && !is_season_or_hour(w)) {
            named_place = w;
            break;
        }
    }
    if (!named_place.empty() && named_place != read_place) {
        // The named place moves to the front and the others keep their order.
        Words moved{named_place};
        for (const std::string& w : read_things)
            if (w != named_place) moved.push_back(w);
        read_things = std::move(moved);
        // place_words is empty for an empty place, so the condition below has to test
        // read_place.empty() before it calls back().
        const Words place_words = split_ws(read_place);
        // An empty place is weaker than a weak head: the named place stands for it.
        if (read_place.empty() || reading::WEAK_HEADS().count(place_words.back()) ||
            reading::GENERIC_PLACES().count(read_place))
            read_place = named_place;
    }

    // The opening's own name for a one-word place ("the Great Rift Valley").
    if (!read_place.empty() && read_place.find(' ') == std::string::npos) {
        // Tokens are cut down to their letters but none is dropped, so positions still match the
        // opening and a bare number or dash ends a run of names.
        Words toks;
        for (const std::string& t : open) {
            std::string letters;
            for (char c : t)
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
            toks.push_back(std::move(letters));
        }
        const std::string place_bare = without_trailing_s(read_place);
        const std::string place_stem = vw::stem(read_place);
        // Starts at 2 because the run of names is taken from before i and never reaches token 0,
        // which is often capitalised merely for opening the sentence.
        for (std::size_t i = 2; i < toks.size(); ++i) {
            const std::string low = lowered(toks[i]);
            if (toks[i].empty()) continue;
            const bool same =
                low == read_place || without_trailing_s(low) == place_bare || vw::stem(low) == place_stem;
            // A generic match is passed over and the search goes on; the first match that is not
            // generic ends it, with or without names before it.
            if (!same || vw::generic_for(low, false)) continue;
            Words run;
            // Walks back over at most two capitalised words and stops at an article. In "In the
            // Great Rift Valley" with the place "valley", i is 4, the run becomes "great rift" and
            // the phrase "great rift valley". The test j >= 1 also keeps the unsigned index from
            // wrapping.
            for (std::size_t j = i - 1; j >= 1 && run.size() < 2; --j) {
                const std::string& t = toks[j];
                const std::string tl = lowered(t);
                if (t.empty() || !(t[0] >= 'A' && t[0] <= 'Z') || tl == "the" || tl == "a" || tl == "an")
                    break;
                run.insert(run.begin(), tl);
            }
            if (!run.empty()) {
                run.push_back(low);
                title_phrase = join(run);
            }
            break;
        }
    }
    if (!title_phrase.empty()) read_place = title_phrase;

    // Phrases: empty items dropped; scenes: empty values dropped.
    for (const auto& [chunk, list] : searches::phrase_map(field(reading, "phrases"))) {
        Words kept;
        for (const std::string& p : list)
            if (!p.empty()) kept.push_back(p);
        read_phrases.set(chunk, std::move(kept));
    }
    const Json& scenes = field(reading, "scenes");
    if (scenes.is_object()) {
        // Empty values are removed before scene_map sees them, so it is given only scenes with
        // something in them.
        Json set = Json::object();
        for (const auto& [key, value] : scenes.items())
            if (write_prompts::truthy(value)) set[key] = value;
        read_scenes_raw = searches::scene_map(set);
    }
    read_world = field_text(reading, "world");
}

// ---- the script's words ----

void Planner::script_words() {
    // Fills the counts that the later phases and the said tests read. per_chunk holds literal
    // content words, literal_words every literal word in order, stem_total the mentions by stem.
    stop = shape.stopwords.empty() ? write_gates::BASE_STOPWORDS() : shape.stopwords;
    compound_form = vw::creature_compounds(bodies);
    // The size of per_chunk serves as the chunk counter in the loop, so it must start empty and
    // grow by exactly one for each body.
    per_chunk.clear();
    per_chunk.reserve(bodies.size());
    for (const std::string& b : bodies) {
        // A word said as a verb, in a likeness or an idiom is counted as a figure of speech is.
        Counts fig;
        {
            // The two counts can cover the same mention, so the larger is taken and not the sum: 2
            // figures and 3 idle uses give 3.
            const Counts figures = figurative_counts(b),
                         idle = idle_counts(english_of(static_cast<long>(per_chunk.size()) + 1));
            for (const auto& [w, k] : figures) fig.add(w, std::max(k, idle.get(w)));
            for (const auto& [w, k] : idle)
                if (!figures.contains(w)) fig.add(w, k);
        }
        Words raw = planner_word_matches(lowered(b));
        // Drops apostrophes left at the end of a word by a closing quote or a plural possessive,
        // so that it counts together with the plain word.
        for (std::string& w : raw)
            while (!w.empty() && w.back() == '\'') w.pop_back();
        raw = vw::fold_compounds(raw);
        Counts c;
        for (const std::string& w : content_terms(b, &stop, &raw)) c.add(w);
        Counts kept;
        for (const auto& [w, k] : c) {
            // A word said 5 times, 2 of them figurative, counts 3; with nothing left it is absent
            // from the chunk altogether.
            const long left = k - fig.get(w);
            if (left > 0) kept.add(w, left);
        }
        per_chunk.push_back(std::move(kept));
        // Holds how many mentions of each word are still to be skipped. The counts do not say
        // which mention was the figure, so the earliest ones are left out; the number kept is what
        // matters.
        std::vector<std::pair<std::string, long>> left(fig.begin(), fig.end());
        for (const std::string& w : raw) {
            auto it = std::find_if(left.begin(), left.end(), [&](const auto& e) { return e.first == w; });
            if (it != left.end() && it->second > 0) {
                --it->second;
                continue;
            }
            literal_words.push_back(w);
        }
    }
    // df counts the chunks a word occurs in, stem_total all its literal mentions with the forms of
    // a stem added together.
    for (const Counts& c : per_chunk)
        for (const auto& [w, k] : c) {
            df.add(w);
            stem_total.add(vw::stem(w), k);
        }
    total_words = 0;
    for (const std::string& b : bodies) total_words += write_gates::count_words(b);
    // In a short script a single mention makes a word count; a long one asks for more, so that a
    // passing word does not become a subject.
    min_mentions = total_words >= LONG_SCRIPT_WORDS ? MIN_SUBJECT_MENTIONS : 1;
    extinct_said = vw::_extinct_mentions(bodies).first;
}

// ---- the script's character ----

Words Planner::ranked(const std::function<bool(const std::string&)>& keep) const {
    std::vector<std::pair<std::string, long>> kept;
    for (const auto& [w, k] : whole)
        if (keep(w)) kept.emplace_back(w, k);
    // Most mentions first, equal counts in alphabetical order, so the result is the same on every
    // run: a 3, b 5, c 3 gives b, a, c.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    Words out;
    for (auto& e : kept) out.push_back(std::move(e.first));
    return out;
}

// Sets the flags in order of dependence: human first, then the worlds it rules out, then creatures
// and pets, and last the ranked lists that read them all. It needs the counts of script_words and
// the values of read_values.
void Planner::script_character() {
    std::string joined = join(bodies);
    for (std::string& w : vw::proper_nouns(joined))
        if (!stop.count(w)) propers.push_back(std::move(w));
    proper_set = WordSet(propers);
    for (const Counts& c : per_chunk)
        for (const auto& [w, k] : c) whole.add(w, k);

    const vw::Vocabulary& v = vw::vocabulary();
    human = vw::human_topic(bodies, min_mentions);
    // Keeps the verdict of the script's own words apart, since the tests below can still make the
    // film human on the reading's word.
    human_by_lists = human;
    if (!human && read_world == "built") human = true;
    if (!human && !read_things.empty()) {
        const auto made = vw::made_things_among(read_things);
        // Asks for at least two made things that are at least half of all: of 5 things, 2 are too
        // few (4 < 5) and 3 are enough (6 >= 5).
        if (made.size() >= 2 && 2 * made.size() >= read_things.size()) human = true;
    }
    if (!human && !read_phrases.empty()) {
        // A set of stems, so a thing repeated or said in two forms that share a stem counts once
        // towards the three.
        WordSet made_words;
        for (const auto& [chunk, list] : read_phrases)
            for (const std::string& p : list)
                for (const std::string& w : az_runs(lowered(p))) {
                    const std::string s = vw::stem(w);
                    if (v.MADE_THINGS.contains(w) || v.MADE_THINGS.contains(s)) made_words.insert(s);
                }
        if (made_words.size() >= 3) human = true;
    }
    cosmos_here =
        vw::cosmos_place(read_place) || (!named_place.empty() && v.COSMOS_FAR.contains(named_place));
    // A cosmic place overrules a human verdict drawn from the reading, but not one drawn from the
    // script's words.
    if (cosmos_here && human && !human_by_lists) human = false;

    if (!human) {
        // space_topic takes a plain word list, so each word is repeated as often as it was said to
        // keep its weight.
        Words every;
        for (const auto& [w, k] : whole)
            for (long i = 0; i < k; ++i) every.push_back(w);
        space = vw::space_topic(every) || cosmos_here;
    }
    if (!read_phrases.empty())
        read_phrases = searches::clean_phrases(read_phrases, searches::said_set(script_sentences()), space);

    // The worlds exclude each other by order: deep earth needs a film that is not human, deep sea
    // one that is none of human, space and deep earth. deep_past is tested on its own and can go
    // with a human film.
    era = human ? vw::era_of(bodies, min_mentions) : std::string();
    deep_past = vw::extinct_topic(bodies, min_mentions);
    deep_earth = !human && vw::deep_earth_topic(bodies, min_mentions);
    deep_sea = !(human || space || deep_earth) && vw::deep_sea_topic(bodies, min_mentions);

    qualified =
        deep_past ? vw::qualified_creatures(bodies, min_mentions) : vw::dead_creatures(bodies, min_mentions);
    compounds = deep_past || !qualified.empty();
    if (human) emblems = vw::emblem_creatures(bodies, min_mentions);
    if (human || space) gaskets = vw::gasket_creatures(bodies, min_mentions);
    if (human)
        for (std::string_view w : {"train", "trains", "railway", "railways"})
            if (said_enough(w)) {
                // With trains in the script, "rail" joins the words that vclass_of refuses to read
                // as a creature.
                gaskets.insert("rail");
                break;
            }
    if (deep_past)
        for (const std::string& w : v.HUNT_SIGNS)
            if (said_enough(w)) {
                hunt = true;
                break;
            }

    if (human) {
        for (const auto& [s, k] : vw::unsaid_human(bodies)) unsaid.add(s, k);
        for (const std::string& w : vw::vessel_words(bodies, min_mentions)) {
            const std::string s = vw::stem(w);
            // All mentions of a vessel word go to the unsaid side, so said_literally finds none
            // left: 6 said less 6 unsaid is 0.
            unsaid.add(s, stem_total.get(s));
        }
        // Adds the counts under the singular and the "s" form, so the test holds whichever of them
        // the stemmer kept.
        for (std::string base : {"cat", "dog"})
            if (stem_total.get(base) + stem_total.get(base + "s") >= vw::PET_MENTIONS)
                pet_creatures.insert(base);
    }
    pet_creatures.merge(pets());

    settings_all = ranked([&](const std::string& w) {
        return vw::visual_class(w) == "setting" && said_enough(w) && !cosmos_far(w);
    });
    // An emblem in a human film and a gasket word are no creatures here, unless the word comes
    // back as a pet or, in deep time, as an extinct animal.
    creatures_all = ranked([&](const std::string& w) {
        if (!said_enough(w)) return false;
        if (vw::visual_class(w) == "creature") {
            const std::string s = vw::stem(w);
            if (!(human && emblems.contains(s)) && !gaskets.contains(s)) return true;
        }
        return (deep_past && vw::is_extinct(w)) || pet_creature(w);
    });
    if (human)
        human_places = ranked([&](const std::string& w) {
            return (vw::is_human_place(w) || v.HUMAN_ZONE_ONLY.contains(w)) && said_enough(w);
        });
    // Every value the word class reads is final from here on.
    memo_classes_ = true;
}

// ---- inner rules: the said tests and the word class ----

bool Planner::said_enough(std::string_view w) const {
    return stem_total.get(vw::stem(w)) >= min_mentions;
}

// Stricter than said_enough: with min_mentions 2, a stem said 4 times of which 3 are unsaid fails,
// as only 1 is left.
bool Planner::said_literally(std::string_view w) const {
    const std::string s = vw::stem(w);
    return stem_total.get(s) - unsaid.get(s) >= min_mentions;
}

bool Planner::cosmos_far(std::string_view w) const {
    return vw::cosmos_far(w, space);
}

bool Planner::pet_creature(std::string_view w) const {
    return pet_creatures.contains(w) ||
           (ends_with(w, "s") && pet_creatures.contains(w.substr(0, w.size() - 1)));
}

// A pet's plural loses just its "s" instead of going through the stemmer, so that it meets the
// name held in pet_creatures.
std::string Planner::stem_of(std::string_view w) const {
    if (pet_creature(w) && ends_with(w, "s")) return std::string(w.substr(0, w.size() - 1));
    return vw::stem(w);
}

bool Planner::made_subject(std::string_view w) const {
    if (human || space || deep_past) return false;
    const std::string s = vw::stem(w);
    const auto& made = vw::vocabulary().MADE_SUBJECTS;
    if (!made.contains(w) && !made.contains(s)) return false;
    // Both thresholds must be met, so the higher one decides.
    return said_enough(w) && stem_total.get(s) >= vw::MADE_MENTIONS;
}

// Nothing is remembered until script_character has finished, because a class worked out from
// half-filled sets would stick. Any later change to the values vclass_of reads would leave stale
// answers in the memo.
std::string Planner::vclass(std::string_view w) const {
    if (!memo_classes_) return vclass_of(w);
    const std::string key(w);
    auto it = class_memo_.find(key);
    if (it == class_memo_.end()) it = class_memo_.emplace(key, vclass_of(w)).first;
    return it->second;
}

// The first matching test decides, so their order is part of the rule. An empty result means the
// word has no class for the cards.
std::string Planner::vclass_of(std::string_view w) const {
    const vw::Vocabulary& v = vw::vocabulary();
    const std::string s = vw::stem(w);
    if (deep_past && said_enough(w)) {
        const bool person = vw::is_deep_past_person(w, hunt);
        if (person || (vw::is_extinct(w) && extinct_said.get(s) >= min_mentions))
            return person ? "human" : "creature";
    }
    if (cosmos_far(w)) return "";
    if (deep_earth && said_enough(w) && vw::is_deep_earth(w)) return "interior";
    // Stands before the human and creature tests, so a name that is also a common word stays a
    // name.
    if (proper_set.contains(w)) return "proper";
    if (human && (vw::is_human_word(w) || emblems.contains(s)) && said_literally(w))
        return vw::is_furniture(w) ? "furniture" : "human";
    if (space && said_enough(w) && (v.COSMOS_SETTLED.contains(w) || v.COSMOS_SETTLED.contains(s)))
        return "human";
    if (made_subject(w)) return "human";
    if (pet_creature(w) && said_enough(w)) return "creature";
    const std::string cls(vw::visual_class(w));
    // A thing a sentence is about that the vocabulary lacks ("myna", "scarecrow") is still a subject.
    if (cls.empty()) return about_class(w);
    if (cls == "creature" && gaskets.contains(s)) return "";
    // Reached by an emblem that is not said literally often enough, since the earlier human test
    // takes the others. It returns without a count of mentions.
    if (human && cls == "creature" && emblems.contains(s)) return "human";
    return !cls.empty() && said_enough(w) ? cls : std::string();
}

}  // namespace kvbase::autoplan::detail

namespace kvbase::autoplan {

using detail::Words;
using planner_text::az_runs;
using planner_text::lowered;
using write_prompts::text_of;

// Runs the phases in the order their data needs, each leaving its results in the planner for the
// next. An empty script is refused with invalid_argument before a planner is built.
Json build_tables(const std::vector<std::string>& bodies, const write_gates::Shape& shape,
                  std::string_view topic, long number, double wpm, const Json* reading,
                  const english::Reading* english) {
    if (bodies.empty()) throw std::invalid_argument("no chunks");
    detail::Planner p(bodies, shape, topic, number, wpm, reading, english);
    p.read_values();
    p.script_words();
    p.script_character();
    p.places();
    p.cards();
    p.zones_table();
    // When the rules do not apply, the whole group of ban steps is passed over together, as each
    // of them builds on the one before.
    if (p.rules_apply()) {
        p.habitat_rules();
        p.ban_lists();
        p.merge_bans();
        p.frees_and_hour();
        p.rules_record();
    }
    p.chapters_table();
    p.kit_table();

    // Every sentence of the script gets one search; the model's own search of each sentence is the
    // planner's index of the reading's "shots" (empty without a reading).
    std::string off_text;
    if (p.reading != nullptr) {
        off_text = detail::field_text(p.reading, "place");
        const Json& lib = detail::field(p.reading, "library");
        // The space keeps the last word of one entry from running into the first word of the next.
        if (lib.is_array())
            for (const Json& item : lib) off_text += " " + text_of(item);
    }
    const WordSet off(az_runs(lowered(off_text)));
    // Must come before the spans are moved into the result, which leaves p.spans without its
    // content.
    one_search_a_sentence(p.spans, p.sentence_shots, p.script_sentences(), off);

    Json out = Json::object();
    out["spans"] = std::move(p.spans);
    out["zones"] = std::move(p.zones);
    out["chapters"] = std::move(p.chapters);
    out["kit"] = std::move(p.kit);
    // The key is present only when there are rules, so a reader has to treat it as optional.
    if (!p.footage_rules.empty()) out["footage_rules"] = std::move(p.footage_rules);
    return out;
}

}  // namespace kvbase::autoplan
