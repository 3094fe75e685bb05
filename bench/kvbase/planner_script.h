/*
 * Builds a fixed body of narration in memory, once per process, and hands out references to it.
 * One seeded generator makes every choice: it picks a sentence pattern, fills the pattern from the
 * vocabulary's tables, and decides whether a clause is added. Sentences are cut into white-space
 * words and gathered until a chunk has its quota, and the quotas add up to the fixed total.
 * Because all draws come from one stream, a change to a table, a pattern or the order of draws
 * alters the text from that point on, and timings taken before and after no longer measure the
 * same work.
 */
#pragma once
// The footage planner's benchmark script: 220 chunk bodies, 21,500 words in about 1,800 sentences, made by a
// fixed-seed generator from the vocabulary's own tables (creatures, settings, human marks, traces and places,
// persons, age words and demonyms, climate and landform words, capitalised and titled place names, figures of
// speech, compounds, possessives and years), so that every reader of the planner does real work on it. The
// same bodies on every machine.

#include <cstdint>
#include <string>
#include <vector>

#include "kvbase/visual_words.h"

namespace kvbench {

// These two sizes are a contract with the benchmarks: the word classing benchmark counts chunks
// and white-space words again and stops with an error if either differs.
inline constexpr int PLANNER_SCRIPT_CHUNKS = 220;
inline constexpr int PLANNER_SCRIPT_WORDS = 21500;

namespace planner_script_detail {

// A small generator of our own, so the script does not depend on a library's distributions.
struct Rng {
    // The whole state. It must not start at zero, since shifts and exclusive-ors of zero give zero
    // for ever.
    std::uint64_t s;
    // One xorshift step over 64 bits. The lowest 11 bits are dropped and the next 32 returned;
    // unsigned arithmetic makes the sequence the same on every platform.
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 11);
    }
    // Returns a reference into the table itself, so the table must outlive its use, and it must
    // not be empty because the remainder is taken by its size. Every call uses up one draw, even
    // on a table of one entry.
    template <class V>
    const typename V::value_type& pick(const V& v) {
        return v[next() % v.size()];
    }
};

// Picks go by index, so the set is turned into a list with a settled order; the order of a hash
// table could differ between machines and change the script.
inline std::vector<std::string> words_of(const kvbase::visual_words::WordSet& s) {
    return s.sorted();
}

// Raises an ASCII first letter only, whatever the locale. An empty word, a capital or a non-ASCII
// first byte comes back unchanged, and later words of a name keep their case.
inline std::string capital(std::string w) {
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

// Spelling rules only, with no irregular forms: "fox" gives "foxes", "finch" gives "finches",
// "city" gives "cities", while "monkey" has a vowel before its y and gives "monkeys".
inline std::string plural(const std::string& w) {
    if (w.empty()) return w;
    char last = w.back();
    if (last == 's' || last == 'x' ||
        (last == 'h' && w.size() > 1 && (w[w.size() - 2] == 'c' || w[w.size() - 2] == 's')))
        return w + "es";
    // The length test keeps the look at the letter before the y inside the word; a lone "y" falls
    // through to the plain s.
    if (last == 'y' && w.size() > 1 && std::string("aeiou").find(w[w.size() - 2]) == std::string::npos)
        return w.substr(0, w.size() - 1) + "ies";
    return w + "s";
}

}  // namespace planner_script_detail

// The chunk bodies of the benchmark script, built once.
inline const std::vector<std::string>& planner_script() {
    // A function-local static: the first caller pays for the building, and concurrent first
    // callers wait for it. A benchmark should therefore call this before its timed loop.
    static const std::vector<std::string> chunks = [] {
        namespace d = planner_script_detail;
        const auto& v = kvbase::visual_words::vocabulary();
        const std::vector<std::string> creatures = d::words_of(v.CREATURES),
                                       settings = d::words_of(v.SETTING), details = d::words_of(v.DETAIL),
                                       marks = d::words_of(v.HUMAN_MARKS),
                                       traces = d::words_of(v.HUMAN_TRACES),
                                       persons = d::words_of(v.HUMAN_PERSONS),
                                       extinct = d::words_of(v.EXTINCT), climate = v.POLAR_LOOK,
                                       landforms = v.LANDFORMS, ages = v.ERA_TAILS,
                                       built = d::words_of(v.HUMAN_PLACES);
        std::vector<std::string> demonyms;
        // The same table is read twice: its second members become the peoples' names here, its
        // first members join the places below. A land that is also in NAMED_LANDS is listed twice
        // and so is drawn more often.
        for (const auto& [place, demonym] : v.DEMONYMS) demonyms.push_back(d::capital(demonym));
        std::vector<std::string> places;
        for (const auto& w : v.NAMED_LANDS) places.push_back(d::capital(w));
        for (const auto& [w, demonym] : v.DEMONYMS) places.push_back(d::capital(w));
        // Fixed names of one to four words, which make sure that the splitting further down has
        // names with spaces to work on.
        for (auto w :
             {"Lindisfarne", "Saint Kilda", "the Silk Road", "Prince William Sound", "Great Barrier Reef"})
            places.emplace_back(w);
        const std::vector<std::string> verbs = {"gather", "drift",  "climb", "wait",   "hunt",
                                                "rest",   "wander", "call",  "settle", "return"},
                                       adjectives = {"old",  "quiet", "great",   "cold",  "silver",
                                                     "dark", "last",  "distant", "young", "woolly"};
        // The seed fixes everything that follows, and any value but zero would run. The sentence
        // builder captures this generator by reference, so patterns and clauses share one stream.
        d::Rng rng{0x6b76706c616e6e72ULL};
        // One sentence, as its words (the last one carries the full stop).
        auto sentence = [&]() -> std::vector<std::string> {
            // Twelve remainders for twelve patterns: 9 has no case of its own and takes the
            // default, so each pattern has one share. Within a pattern the draws happen in the
            // order written, because a braced list is evaluated left to right; ordinary function
            // arguments would not promise that. Every pattern must end its last word with a full
            // stop, which the code adding a clause relies on.
            switch (rng.next() % 12) {
                case 0:
                    return {"The",
                            rng.pick(adjectives),
                            d::plural(rng.pick(creatures)),
                            rng.pick(verbs),
                            "across",
                            "the",
                            rng.pick(settings) + "."};
                case 1:
                    return {"Near",
                            rng.pick(places) + ",",
                            "the",
                            d::plural(rng.pick(creatures)),
                            rng.pick(verbs),
                            "beside",
                            "the",
                            rng.pick(landforms),
                            "at",
                            "dusk."};
                case 2:
                    return {"Like",
                            "a",
                            rng.pick(marks) + ",",
                            "the",
                            rng.pick(settings),
                            "rises",
                            "above",
                            "the",
                            d::plural(rng.pick(traces)) + "."};
                case 3:
                    return {"A",
                            rng.pick(settings),
                            "of",
                            d::plural(rng.pick(settings)),
                            "stretches",
                            "toward",
                            "the",
                            rng.pick(landforms),
                            "and",
                            "the",
                            rng.pick(climate) + "."};
                case 4:
                    // The remainder runs from 0 to 1019, so the years run from 1000 to 2019.
                    return {"In",
                            std::to_string(1000 + rng.next() % 1020),
                            "the",
                            d::capital(rng.pick(ages)),
                            d::plural(rng.pick(persons)),
                            "built",
                            "a",
                            rng.pick(marks),
                            "beside",
                            "the",
                            rng.pick(traces) + "."};
                case 5:
                    return {"The", rng.pick(creatures) + "'s", rng.pick(details),        "lies", "in",
                            "the", rng.pick(climate),          rng.pick(landforms) + "."};
                case 6:
                    // Mostly fixed words, to place two-word creature names such as "Sea stars" and
                    // "moon jellies" in the text; the setting is its only draw.
                    return {"Sea",   "stars",   "and",
                            "moon",  "jellies", "drift",
                            "past",  "the",     rng.pick(settings),
                            "where", "sea",     "lions",
                            "rest."};
                case 7:
                    return {
                        "The",  d::plural(rng.pick(extinct)), "of", "the", "deep", "past", "once", "walked",
                        "this", rng.pick(landforms) + "."};
                case 8:
                    return {
                        "No",  rng.pick(marks),    "stands", "here,", "only",
                        "the", rng.pick(settings), "and",    "its",   d::plural(rng.pick(creatures)) + "."};
                case 10:
                    // Plural possessives come from adding a bare apostrophe after the plural, as
                    // in "herons'", beside the singular "'s" of the pattern numbered 5.
                    return {"Larger",
                            "than",
                            "a",
                            rng.pick(built),
                            "and",
                            "without",
                            "a",
                            rng.pick(marks) + ",",
                            "the",
                            d::plural(rng.pick(creatures)) + "'",
                            d::plural(rng.pick(details)),
                            "lie",
                            "in",
                            "the",
                            "winter",
                            "of",
                            std::to_string(1000 + rng.next() % 1020) + "."};
                case 11:
                    // Here the years run from 100 to 1499, so some have three digits, and the era
                    // mark follows as a separate word.
                    return {rng.pick(demonyms),
                            d::plural(rng.pick(persons)),
                            "and",
                            "Prince",
                            "William",
                            "hunted",
                            d::plural(rng.pick(creatures)),
                            "near",
                            "the",
                            rng.pick(built),
                            "in",
                            std::to_string(100 + rng.next() % 1400),
                            "AD."};
                default:
                    // Curly quotation marks put characters beyond ASCII into the script, so
                    // readers meet multi-byte text as well.
                    return {"\u201cListen,\u201d",
                            "says",
                            "the",
                            rng.pick(persons) + ",",
                            "as",
                            "the",
                            d::plural(rng.pick(creatures)),
                            rng.pick(verbs),
                            "in",
                            "the",
                            "mist."};
            }
        };
        std::vector<std::string> out;
        int left = PLANNER_SCRIPT_WORDS;
        for (int c = 0; c < PLANNER_SCRIPT_CHUNKS; ++c) {
            // Dividing what is left by the chunks still to come spreads the remainder without
            // losing a word. 21,500 over 220 gives 97 with 160 over, so the first 60 chunks get 97
            // words and the other 160 get 98; the last division is by one and takes all that is
            // left.
            int quota = left / (PLANNER_SCRIPT_CHUNKS - c);
            left -= quota;
            std::vector<std::string> words;
            while (static_cast<int>(words.size()) < quota) {
                auto s = sentence();
                // Every other sentence runs on with a clause of its own.
                if (rng.next() % 2 == 0) {
                    // Takes off the full stop to put a comma in its place, so "dusk." becomes
                    // "dusk," and the sentence ends at "slowly." instead.
                    s.back().pop_back();
                    s.back() += ",";
                    for (auto w : {std::string("and"), std::string("the"), rng.pick(settings),
                                   rng.pick(verbs), std::string("slowly.")})
                        s.push_back(w);
                }
                // A place name of two words counts as two: the quota is in white-space words.
                std::vector<std::string> split;
                for (auto& w : s) {
                    std::size_t start = 0, sp;
                    // Cuts at each space and leaves punctuation on the last piece: "Great Barrier
                    // Reef," becomes "Great", "Barrier" and "Reef,". A word without a space goes
                    // through whole.
                    while ((sp = w.find(' ', start)) != std::string::npos) {
                        split.push_back(w.substr(start, sp - start));
                        start = sp + 1;
                    }
                    split.push_back(w.substr(start));
                }
                // Words beyond the quota are dropped, not carried over, so a chunk can end in the
                // middle of a sentence and the next one starts with a new sentence.
                for (auto& w : split)
                    if (static_cast<int>(words.size()) < quota) words.push_back(w);
            }
            // Closes a sentence that was cut short. The stop joins the last word, so the count
            // stays at the quota, and the quota of at least 97 means there is a last word.
            if (words.back().back() != '.') words.back() += ".";
            std::string body;
            // Single spaces and none at the ends, so splitting the body on white space gives back
            // exactly the words counted here.
            for (const auto& w : words) body += (body.empty() ? "" : " ") + w;
            out.push_back(std::move(body));
        }
        return out;
    }();
    return chunks;
}

// The narration's text as a paste holds it: each body under its CHUNK line.
inline std::string planner_script_text() {
    // Chunk numbers start at 1, and a blank line follows every body, the last one included.
    std::string text;
    int n = 0;
    for (const auto& body : planner_script()) text += "CHUNK " + std::to_string(++n) + "\n" + body + "\n\n";
    return text;
}

}  // namespace kvbench
