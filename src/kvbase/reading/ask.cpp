// The reading's questions: the shaped ask, the passage, sentence and shot passes, the library and shelves,
// the driver and its record, completeness and gap filling, and the upload kit.
#include <atomic>
#include <chrono>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/hash.h"
#include "common/interrupt.h"
#include "kvbase/reading.h"
#include "kvbase/reading/text.h"
#include "kvbase/searches/sentences.h"
#include "kvbase/write_prompts.h"

namespace kvbase::reading {

namespace {

using namespace detail;

// Seconds that _ask_shaped waits between its two tries when the caller passes no wait. It is
// atomic because set_shaped_wait may run on one thread while another is asking.
std::atomic<double> g_shaped_wait{3.0};

// The asker's answers as an object: no value, or anything that is not an object, is no answer.
Json answers_of(const std::optional<Json>& got) {
    return got && got->is_object() ? *got : Json::object();
}

// One try with no grammar. A failed call looks the same as a reply without the wanted ids, so the
// parsers downstream have to cope with missing answers.
Json ask_plain(const Asker& ask, const std::string& url, const Json& prompts, int max_new) {
    AskOptions options;
    options.max_new = max_new;
    return answers_of(ask(url, prompts, options));
}

Json one_prompt(const std::string& id, std::string prompt) {
    Json prompts = Json::object();
    prompts[id] = std::move(prompt);
    return prompts;
}

// A sentence (or the one before it) as it goes into a question: one line, at most SENTENCE_CHARS characters.
std::string prepared(std::string_view sentence) {
    // The text is collapsed before it is cut, so the limit counts characters of the collapsed
    // line.
    return kv::text::slice(collapse(sentence), 0, static_cast<std::int64_t>(SENTENCE_CHARS));
}

// One sentence pass: every distinct sentence asked BATCH at a time, once, under its position in the list.
Json sentence_pass(const Asker& ask, const std::string& url, const std::string& title,
                   const std::string& place, const Strings& bodies, const Say& say, std::string_view templ,
                   int max_new, std::string (*parse)(std::string_view), std::string_view what) {
    // Positions in this list serve as prompt ids, while the result is keyed by the sentence key.
    // The positions mean nothing outside this call.
    const auto sentences = distinct_sentences(bodies);
    Json out = Json::object();
    // The last batch may be short: with 20 sentences and a BATCH of 8 the ranges would be 0-7,
    // 8-15 and 16-19.
    for (std::size_t start = 0; start < sentences.size(); start += BATCH) {
        const std::size_t end = std::min(start + BATCH, sentences.size());
        Json prompts = Json::object();
        for (std::size_t p = start; p < end; ++p)
            prompts[std::to_string(p)] = fill(
                templ, {{"topic", title}, {"place", place}, {"sentence", prepared(sentences[p].second)}});
        // If this call brings nothing back, the loop below still writes an entry for each sentence
        // of the batch. The map therefore keeps one entry per distinct sentence, and fill_gaps can
        // tell an asked but unanswered pass from one with no entries.
        const Json answers = ask_plain(ask, url, prompts, max_new);
        for (std::size_t p = start; p < end; ++p)
            out[sentences[p].first] = parse(answer_of(answers, std::to_string(p)));
        _say_sentences(say, what, end, sentences.size());
    }
    return out;
}

// The shot entries of a record as their searches, for the share of shots that have one.
Json shot_values(const Json& reading) {
    // One element per shot, with null where the search is missing or not a string. The nulls must
    // stay, because _share divides by the size of this array: 3 searches in 4 shots has to give
    // 0.75, not 1.0.
    Json out = Json::array();
    const Json* shots = kv::json::member(&reading, "shots");
    if (!shots || !(shots->is_object() || shots->is_array())) return out;
    for (const Json& entry : *shots) {
        const Json* search = kv::json::member(&entry, "search");
        out.push_back(search && search->is_string() ? *search : Json());
    }
    return out;
}

// A missing key scores 0.0, the same as a map with nothing filled, so complete and fill_gaps treat
// both as unread.
double share_of(const Json& reading, const char* key) {
    const Json* v = kv::json::member(&reading, key);
    return v ? _share(*v) : 0.0;
}

// Share alone cannot separate "no entries" from "entries, all blank", since both give 0.0.
// fill_gaps uses this test to tell them apart.
bool has_entries(const Json& reading, const char* key) {
    const Json* v = kv::json::member(&reading, key);
    return v && (v->is_object() || v->is_array()) && !v->empty();
}

}  // namespace

// ---- asking ---------------------------------------------------------------------------------------------

double shaped_wait() {
    return g_shaped_wait.load();
}

// Takes effect at the next pause of any _ask_shaped call without its own wait. Zero or less
// removes the pause but not the second try.
void set_shaped_wait(double seconds) {
    g_shaped_wait.store(seconds);
}

// Asks at most twice under a grammar. The second try comes only when the first brought no answers
// at all; a reply holding some of the ids is accepted as it is, and the gaps are left to the
// caller. A given wait takes the place of the shared setting for this call.
Json _ask_shaped(const Asker& ask, const std::string& url, const Json& prompts, int max_new,
                 std::string_view grammar, std::optional<double> wait) {
    AskOptions options;
    options.max_new = max_new;
    options.grammar = std::string(grammar);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Json answers = answers_of(ask(url, prompts, options));
        // Empty prompts return at once, since an empty reply to them is no sign of failure and
        // would otherwise cost a pause and a second call.
        if (!answers.empty() || prompts.empty()) return answers;
        const double pause = wait.value_or(shaped_wait());
        // Pauses only after the first try, as nothing follows the second.
        if (attempt == 0 && pause > 0) kv::interruptible_sleep(pause);
    }
    return Json::object();
}

// Puts two questions to each passage and returns the phrases and the scenes as two maps. Both are
// keyed by the passage's number counted from 1, so bodies[0] is under "1". Passages are not
// deduplicated here, so each body has an entry in both maps even when a call fails.
std::pair<Json, Json> ask_passages(const Asker& ask, const std::string& url, const std::string& title,
                                   const std::string& place, const Strings& bodies, const Say& say) {
    Json phrases = Json::object();
    Json scenes = Json::object();
    const std::size_t n = bodies.size();
    const std::string ask_for = std::to_string(meaning::ASK_FOR);
    for (std::size_t start = 0; start < n; start += BATCH) {
        const std::size_t end = std::min(start + BATCH, n);
        Json phrase_batch = Json::object();
        Json scene_batch = Json::object();
        for (std::size_t k = start; k < end; ++k) {
            const std::string passage =
                kv::text::slice(collapse(bodies[k]), 0, static_cast<std::int64_t>(meaning::PASSAGE_CHARS));
            const std::string id = std::to_string(k + 1);
            phrase_batch[id] = fill(
                PASSAGE_PROMPT, {{"topic", title}, {"place", place}, {"passage", passage}, {"n", ask_for}});
            scene_batch[id] = fill(SCENE_PROMPT, {{"topic", title}, {"place", place}, {"passage", passage}});
        }
        // Phrases and scenes go out in separate calls because one call carries a single grammar
        // and a single length limit. The ids are the same in both batches, so the two replies must
        // not be merged.
        const Json phrase_answers = _ask_shaped(ask, url, phrase_batch, PASSAGE_MAX_NEW, PASSAGE_GRAMMAR);
        for (std::size_t k = start; k < end; ++k) {
            const std::string id = std::to_string(k + 1);
            phrases[id] = as_list(passage_phrases(answer_of(phrase_answers, id)));
        }
        const Json scene_answers = _ask_shaped(ask, url, scene_batch, SCENE_MAX_NEW, SCENE_GRAMMAR);
        for (std::size_t k = start; k < end; ++k) {
            const std::string id = std::to_string(k + 1);
            scenes[id] = place_of(answer_of(scene_answers, id));
        }
        // fmt's sprintf formats by the argument's real type, so %d is right for a size_t here; the
        // C printf would need %zu.
        if (say) say(fmt::sprintf("  reading the passages: %d of %d", end, n));
    }
    return {phrases, scenes};
}

// Keeps the first wording of each sentence key, in script order across all bodies. The order
// matters: the sentence passes use positions as prompt ids, and ask_shots takes the entry before
// as the preceding sentence.
std::vector<std::pair<std::string, std::string>> distinct_sentences(const Strings& bodies) {
    std::vector<std::pair<std::string, std::string>> out;
    std::set<std::string> keys;
    for (const auto& body : bodies)
        for (auto& sentence : searches::split_sentences(body)) {
            std::string key = searches::sentence_key(sentence);
            // insert copies the key, so it is still whole when it is moved into the result.
            if (keys.insert(key).second) out.emplace_back(std::move(key), std::move(sentence));
        }
    return out;
}

void _say_sentences(const Say& say, std::string_view what, std::size_t done, std::size_t total) {
    if (say)
        say(fmt::sprintf("  reading the sentences - %s: %d of %d", std::string(what), std::min(done, total),
                         total));
}

// Uses sentence_pass, so there is one try per batch and no grammar. Given the same bodies, the
// keys match those of ask_sentence_searches and ask_shots.
Json ask_sentences(const Asker& ask, const std::string& url, const std::string& title,
                   const std::string& place, const Strings& bodies, const Say& say) {
    return sentence_pass(ask, url, title, place, bodies, say, SENTENCE_PROMPT, SENTENCE_MAX_NEW,
                         sentence_thing, "what each shows");
}

Json ask_sentence_searches(const Asker& ask, const std::string& url, const std::string& title,
                           const std::string& place, const Strings& bodies, const Say& say) {
    return sentence_pass(ask, url, title, place, bodies, say, SENTENCE_SEARCH_PROMPT, SENTENCE_SEARCH_MAX_NEW,
                         sentence_search, "the search for each");
}

// Differs from sentence_pass in two ways: each prompt also carries the sentence before, and the
// batch goes through _ask_shaped, with a grammar and a second try.
Json ask_shots(const Asker& ask, const std::string& url, const std::string& title, const std::string& place,
               const Strings& bodies, const Say& say) {
    const auto sentences = distinct_sentences(bodies);
    Json out = Json::object();
    for (std::size_t start = 0; start < sentences.size(); start += BATCH) {
        const std::size_t end = std::min(start + BATCH, sentences.size());
        Json prompts = Json::object();
        for (std::size_t p = start; p < end; ++p) {
            // The sentence before comes from the distinct list, not from the running script, and
            // may lie in an earlier batch or passage. For a script A, B, A, C the list is A, B, C:
            // A gets SHOT_BEGINS, B gets A, and C gets B.
            const std::string before = p == 0 ? std::string(SHOT_BEGINS) : prepared(sentences[p - 1].second);
            prompts[std::to_string(p)] = fill(SHOT_PROMPT, {{"title", title},
                                                            {"place", place},
                                                            {"before", before},
                                                            {"sentence", prepared(sentences[p].second)}});
        }
        const Json answers = _ask_shaped(ask, url, prompts, SHOT_MAX_NEW, SHOT_GRAMMAR);
        for (std::size_t p = start; p < end; ++p)
            out[sentences[p].first] = shot_of(answer_of(answers, std::to_string(p)));
        _say_sentences(say, "the shot for each", end, sentences.size());
    }
    return out;
}

// Built once, on first use, from the shelf list, so a shelf added there is allowed here without
// further change. The root rule takes one to three names separated by ", ".
const std::string& SHELVES_GRAMMAR() {
    static const std::string grammar = [] {
        std::string g = "root ::= c (\", \" c)? (\", \" c)?\nc ::= ";
        // Two shelves x and y would end the grammar with c ::= "x" | "y". Names go between the
        // quotes unescaped, so a shelf name must not hold a double quote or a backslash.
        for (std::size_t i = 0; i < PIXABAY_SHELVES.size(); ++i)
            g += (i ? " | \"" : "\"") + std::string(PIXABAY_SHELVES[i]) + "\"";
        return g;
    }();
    return grammar;
}

// Without a place no question is asked and the list is empty.
Strings ask_shelves(const Asker& ask, const std::string& url, const std::string& title,
                    const std::string& place) {
    if (place.empty()) return {};
    Strings names(PIXABAY_SHELVES.begin(), PIXABAY_SHELVES.end());
    const Json answers = _ask_shaped(
        ask, url,
        one_prompt("shelves",
                   fill(SHELVES_PROMPT,
                        {{"title", title}, {"place", place}, {"shelves", kv::text::join(", ", names)}})),
        SHELVES_MAX_NEW, SHELVES_GRAMMAR());
    return shelves_of(answer_of(answers, "shelves"));
}

Strings ask_library(const Asker& ask, const std::string& url, const std::string& title,
                    const std::string& place) {
    // A title without proper words costs no call. current applies the same title test when the
    // library key is absent, so the two have to change together.
    if (place.empty() || title_proper_words(title).empty()) return {};
    const Json answers =
        ask_plain(ask, url, one_prompt("library", fill(LIBRARY_PROMPT, {{"title", title}, {"place", place}})),
                  LIBRARY_MAX_NEW);
    // The answer is narrowed twice: library_of reads it against the place, then library_for checks
    // the names against the title.
    return library_for(as_list(library_of(answer_of(answers, "library"), place)), title);
}

// ---- the reading ----------------------------------------------------------------------------------------

std::mutex& READ_LOCK() {
    // The mutex is made on first use, so it is ready even for code that runs during static
    // initialisation. read_script and fill_gaps do not take it themselves.
    static std::mutex lock;
    return lock;
}

// Identifies a script by its topic and its bodies in order. The topic's case and outer spaces do
// not count, so " The Sea " and "the sea" agree, but case in the bodies does. Each collapsed body
// starts on its own line, so one body "a b" and two bodies "a" and "b" hash differently. The
// result is the first 16 hex digits of the SHA-1, which is 64 bits.
std::string fingerprint(std::string_view topic, const Strings& bodies) {
    std::string data = kv::text::lower(kv::text::strip(topic));
    for (const auto& body : bodies) {
        data += '\n';
        data += collapse(body);
    }
    return kv::hash::sha1_hex(data).substr(0, 16);
}

// Runs every question in turn and builds the record. The place comes first because all later
// prompts quote it, and its absence is the only outcome that gives no record. Any later question
// that fails leaves a blank in the record, which complete measures and fill_gaps can ask again.
std::optional<Json> read_script(const std::string& topic, const Strings& bodies, const Asker& ask,
                                const std::string& url, const Say& say) {
    const std::string title = title_of(bodies, topic);
    const std::string opening = opening_of(bodies, title);
    const std::string sample = film_sample(bodies, title);

    const Json placed =
        ask_plain(ask, url, one_prompt("place", fill(PLACE_PROMPT, {{"title", title}, {"opening", sample}})),
                  PLACE_MAX_NEW);
    const std::string place = place_of(answer_of(placed, "place"));
    // Stops after one call, before the passes that grow with the length of the script.
    if (place.empty()) return std::nullopt;

    const Json seen = ask_plain(
        ask, url,
        one_prompt("things", fill(THINGS_PROMPT, {{"title", title}, {"place", place}, {"sample", sample}})),
        THINGS_MAX_NEW);
    const Strings things = things_of(answer_of(seen, "things"));

    // These two questions do not depend on each other's answers, so they share one call under
    // separate ids, and WORLD_MAX_NEW limits both.
    Json world_when = Json::object();
    world_when["world"] = fill(WORLD_PROMPT, {{"title", title}, {"place", place}});
    world_when["when"] = fill(WHEN_PROMPT, {{"title", title}, {"place", place}, {"opening", opening}});
    const Json ww = ask_plain(ask, url, world_when, WORLD_MAX_NEW);
    const std::string world = world_of(answer_of(ww, "world"));
    const std::string when = when_of(answer_of(ww, "when"));

    const Strings library = ask_library(ask, url, title, place);
    const Strings shelves = ask_shelves(ask, url, title, place);

    // A steady clock, so a change of the system time cannot distort the figure. The seconds cover
    // the passage, sentence and shot passes, not the questions before them.
    const auto started = std::chrono::steady_clock::now();
    auto [phrases, scenes] = ask_passages(ask, url, title, place, bodies, say);
    Json sentences = ask_sentences(ask, url, title, place, bodies, say);
    Json searches = ask_sentence_searches(ask, url, title, place, bodies, say);
    Json shots = ask_shots(ask, url, title, place, bodies, say);
    if (say) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        say(fmt::sprintf(
            "  the judge read the script: the place is %s, %d things seen there, %d passages in %.0f s",
            kv::text::repr(place), things.size(), bodies.size(), seconds));
    }

    // The record has no kit yet, so current turns it down until a kit is stored under "kit".
    Json record = Json::object();
    record["version"] = READING_VERSION;
    record["fingerprint"] = fingerprint(topic, bodies);
    record["title"] = title;
    record["place"] = place;
    record["things"] = as_list(things);
    record["phrases"] = std::move(phrases);
    record["scenes"] = std::move(scenes);
    // Stored even when the list is empty: current asks whether the key is there, not whether it
    // holds anything.
    record["shelves"] = as_list(shelves);
    record["world"] = world;
    record["when"] = when;
    record["library"] = as_list(library);
    record["sentences"] = std::move(sentences);
    record["sentences_v"] = SENTENCES_VERSION;
    record["sentence_searches"] = std::move(searches);
    record["sentence_searches_v"] = SENTENCE_SEARCHES_VERSION;
    record["shots"] = std::move(shots);
    record["shots_v"] = SHOTS_VERSION;
    return record;
}

// The part of the values that hold something, from 0.0 to 1.0. Only non-empty strings, arrays and
// objects count as filled; null, numbers and booleans do not. For {"1": ["sea"], "2": [], "3":
// null, "4": "fog"} it is 2 of 4, so 0.5. An empty container gives 0.0, which also avoids dividing
// by zero.
double _share(const Json& values) {
    if (!(values.is_object() || values.is_array()) || values.empty()) return 0.0;
    std::size_t filled = 0;
    for (const Json& v : values)
        if ((v.is_string() && !v.get_ref<const std::string&>().empty()) ||
            ((v.is_array() || v.is_object()) && !v.empty()))
            ++filled;
    return static_cast<double>(filled) / static_cast<double>(values.size());
}

// Only the place, the shots' searches and the phrases decide. Blank scenes, sentences, sentence
// searches, world or when do not make a reading incomplete.
bool complete(const Json& reading) {
    if (!reading.is_object() || !kv::json::truthy(kv::json::member(&reading, "place"))) return false;
    return _share(shot_values(reading)) >= COMPLETE_SHARE && share_of(reading, "phrases") >= COMPLETE_SHARE;
}

// Changes the reading in place and returns the names of the passes it ran, so an empty list means
// nothing was asked. It works from the stored title and place and does not ask for either again. A
// pass that runs replaces its whole map, including entries that were already filled.
Strings fill_gaps(Json& reading, const Asker& ask, const std::string& url, const std::string& topic,
                  const Strings& bodies, const Say& say) {
    const std::string title = text_or(reading, "title", topic);
    const std::string place = text_or(reading, "place", "");
    Strings asked;
    // Uses the same limit as complete, so phrases that fail there are asked again here. The scenes
    // come from the same pass and are replaced with them, though their own share is not looked at.
    if (share_of(reading, "phrases") < COMPLETE_SHARE) {
        auto [phrases, scenes] = ask_passages(ask, url, title, place, bodies, say);
        reading["phrases"] = std::move(phrases);
        reading["scenes"] = std::move(scenes);
        asked.emplace_back("passages");
    }
    // A stricter test than for phrases: the pass runs again only if there are entries and not one
    // is filled. With 1 of 200 filled the map is kept, and a missing or empty map is not asked for
    // here.
    if (has_entries(reading, "sentences") && share_of(reading, "sentences") == 0.0) {
        reading["sentences"] = ask_sentences(ask, url, title, place, bodies, say);
        asked.emplace_back("sentences");
    }
    if (has_entries(reading, "sentence_searches") && share_of(reading, "sentence_searches") == 0.0) {
        reading["sentence_searches"] = ask_sentence_searches(ask, url, title, place, bodies, say);
        asked.emplace_back("searches");
    }
    // A reading without shots also lands here, as its share is 0.0.
    if (_share(shot_values(reading)) < COMPLETE_SHARE) {
        reading["shots"] = ask_shots(ask, url, title, place, bodies, say);
        asked.emplace_back("shots");
    }
    return asked;
}

// Tells whether a kept record can be used without asking anything more. All the tests must pass,
// and the kit is one of them, so a reading that complete accepts may still be turned down here.
bool current(const Json& kept, std::string_view topic) {
    if (!kept.is_object()) return false;
    // A missing library is excused when the title has no proper words, since ask_library would ask
    // nothing for it. A record without a title is judged by the topic.
    const bool need_library =
        !kept.contains("library") && !title_proper_words(text_or(kept, "title", std::string(topic))).empty();
    if (need_library || !kept.contains("shelves")) return false;
    // Each pass has its own version number. fill_gaps does not write these numbers, so filling the
    // gaps of a record with an older number does not make it current.
    if (!is_number(kv::json::member(&kept, "sentences_v"), SENTENCES_VERSION) ||
        !is_number(kv::json::member(&kept, "sentence_searches_v"), SENTENCE_SEARCHES_VERSION) ||
        !is_number(kv::json::member(&kept, "shots_v"), SHOTS_VERSION))
        return false;
    if (!complete(kept)) return false;
    // Only the kit's version is checked, not its fields.
    const Json* kit = kv::json::member(&kept, "kit");
    return kit && kit->is_object() && is_number(kv::json::member(kit, "v"), KIT_VERSION);
}

// ---- the upload kit -------------------------------------------------------------------------------------

const std::vector<KitQuestion>& KIT_QUESTIONS() {
    // Each entry holds a key, a limit for the answer's length and the text put after the film's
    // context. The key also picks the grammar in kit_grammar and the parser in ask_kit. A key
    // neither of them names is stored as prose under that key, so a new prose question needs only
    // an entry here, plus a new KIT_VERSION if older kits are to be turned down.
    static const std::vector<KitQuestion> questions = {
        {"titles", 140,
         "Write five YouTube titles for this film that a person looking for a calm film to fall asleep to "
         "would "
         "click. Each is about the whole film and names its place, never two small things side by side. Each "
         "40 "
         "to 65 characters: what the film is about first, then a short phrase after a | such as Narrated "
         "Sleep "
         "Documentary. Title Case Like A Book Title, with apostrophes where English needs them; never a "
         "whole "
         "word in capitals, no quotes, no emojis. One per line, nothing else."},
        {"hook", 90,
         "Write the first two sentences of its YouTube description: invite the viewer to settle in for the "
         "night "
         "and say what the film will show. Calm, plain words, no questions, no hype, no quotes."},
        {"journey", 90,
         "In two sentences, say what this film is: where it takes the viewer and what they will see there. "
         "Only "
         "what the film shows. Plain words, no quotes."},
        {"arc", 90,
         "In two sentences, say how the film moves from its first scenes to its last. Only what the film "
         "shows. "
         "Plain words, no quotes."},
        {"descent", 150,
         "Write one long calm sentence that names ten of the real things this film shows, in the order it "
         "shows "
         "them, and ends with the words: all of them real."},
        {"tags", 120,
         "Write twelve search phrases that real people type into YouTube or Google about this film's subject "
         "itself - the place, the science, the history - as a curious viewer would search it. Never about "
         "sleep "
         "or relaxing. Two to four words each, lower case, separated by commas. One line."},
        {"thumb", 60,
         "Describe the one image for its thumbnail: a single subject a viewer would recognise at a glance on "
         "a "
         "small screen, glowing against the dark, and the two colours of its light.\n"
         "Answer in two lines:\n"
         "SUBJECT: the subject in six to fifteen words\n"
         "COLOURS: two colours"},
    };
    return questions;
}

std::string_view kit_grammar(std::string_view key) {
    // Allows two or more phrases of words in plain a-z, so digits, hyphens and accents cannot
    // appear. The counts, twelve phrases of two to four words, stand only in the question's text.
    if (key == "tags") return "root ::= p (\", \" p)+\np ::= w (\" \" w)*\nw ::= [a-z]+";
    // The two labels match the answer lines that the thumb question sets out, so a change to one
    // needs the same change to the other.
    if (key == "thumb") return "root ::= \"SUBJECT: \" [^\\n]+ \"\\nCOLOURS: \" [^\\n]+";
    return "";
}

// Asks each kit question in a call of its own, since grammar and length limit differ from one to
// the next. With seven questions and at most two tries each, that is 14 calls at worst, plus up to
// seven pauses. It reads the record and returns the kit without storing it.
Json ask_kit(const Asker& ask, const std::string& url, const Json& reading, const std::string& topic,
             const Strings& bodies) {
    const std::string title = text_or(reading, "title", topic);
    // Falls back to the topic, unlike fill_gaps, so the prompts still have a subject when the
    // reading has no place.
    const std::string place = text_or(reading, "place", topic);
    const std::string opening = opening_of(bodies, title);
    const Strings seen_list = kit_seen(reading);
    // With nothing listed as seen, the place stands in, so the context does not have a gap there.
    const std::string seen = seen_list.empty() ? place : kv::text::join(", ", seen_list);
    const std::string context =
        fill(KIT_CONTEXT, {{"title", title}, {"place", place}, {"seen", seen}, {"opening", opening}});
    // Context for the tags question alone: it gives the title and the place but leaves out the
    // things seen and the opening.
    const std::string short_context =
        fmt::format("A calm documentary film is called \"{}\". It is about {}.\n", title, place);

    Json kit = Json::object();
    kit["v"] = KIT_VERSION;
    for (const auto& q : KIT_QUESTIONS()) {
        const std::string prompt = (q.key == "tags" ? short_context : context) + std::string(q.text);
        const Json answers = _ask_shaped(ask, url, one_prompt("1", prompt), q.max_new, kit_grammar(q.key));
        const std::string answer = answer_of(answers, "1");
        if (q.key == "titles") {
            kit["titles"] = as_list(titles_of(answer));
        } else if (q.key == "tags") {
            kit["tags"] = as_list(tags_of(answer));
        } else if (q.key == "thumb") {
            // One answer fills two fields of the kit, so there is no "thumb" key in the result.
            auto [subject, colours] = thumb_of(answer);
            kit["thumb_subject"] = subject;
            kit["thumb_colours"] = colours;
        } else if (q.key == "descent") {
            const std::string one = _prose(answer, 1);
            // The question asks for ten things by name, so a sentence of fewer than ten words
            // cannot hold them and is dropped.
            kit["descent"] = kv::text::split(one).size() >= 10 ? one : "";
        } else {
            // The hook, journey and arc answers end up here, each under its own key.
            kit[std::string(q.key)] = _prose(answer, 2);
        }
    }
    return kit;
}

}  // namespace kvbase::reading
