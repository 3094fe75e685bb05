// The planner's constants and its word tools: figures of speech, content terms, plain ASCII, chunk windows,
// folder slugs, chapter titles, library terms, ridden vehicles, the script's pets and the tables as text.
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "common/json.h"
#include "common/re.h"
#include "common/text.h"
#include "common/text_fast.h"
#include "kvbase/autoplan.h"
#include "kvbase/planner_text.h"
#include "kvbase/searches.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_prompts.h"

namespace kvbase::autoplan {

namespace vw = visual_words;
using namespace planner_text;
using write_prompts::text_of;

namespace {

// One of these among the FIGURE_REACH words before a visual word makes figurative_counts take that
// word as a comparison, whatever stands between them.
constexpr std::string_view FIGURATIVE_LIST[] = {
    "like", "resemble", "resembles", "resembling", "than", "unlike",
};
// These work only as the governing word: figurative_counts steps back over bridge words and tests
// the one word it lands on, so a "not" farther back in the clause has no effect.
constexpr std::string_view NEGATION_LIST[] = {
    "neither", "never", "no", "nor", "not", "without",
};
// Articles and plain adjectives that may stand between a governing word and its visual word. A
// word missing here stops the walk back, so "without a stormy sea" lands on "stormy" and not on
// "without".
constexpr std::string_view BRIDGE_LIST[] = {
    "a", "an", "any", "black", "blue", "cold", "dark", "deep", "distant", "dry", "endless", "entire", "far",
    "frozen", "giant", "gold", "golden", "gray", "great", "green", "grey", "hot", "huge", "its", "little", "living",
    "miniature", "old", "one", "own", "pale", "quiet", "red", "silver", "single", "sleeping", "slow", "small",
    "some", "still", "the", "their", "tiny", "vast", "warm", "wet", "white", "whole", "wild", "young",
};
// Words that keep an "of" literal. With "forest" as the visual word, "forest of the north" is left
// alone and "forest of masts" counts as a figure.
constexpr std::string_view LITERAL_OF_LIST[] = {
    "a", "all", "an", "each", "every", "her", "his", "its", "many", "my", "one", "our", "some", "that", "the",
    "their", "these", "this", "those", "three", "two", "your",
};
// content_terms drops these on top of whichever stopword set it was given, so a caller's own set
// does not bring them back.
constexpr std::string_view EXTRA_STOP_LIST[] = {
    "about", "above", "across", "after", "afternoon", "again", "against", "ahead", "almost", "along", "already",
    "also", "although", "always", "among", "another", "anybody", "anyone", "anything", "anywhere", "around", "away",
    "back", "bad", "barely", "became", "because", "become", "becomes", "before", "began", "begin", "begins",
    "behind", "below", "beneath", "beside", "best", "better", "between", "beyond", "billion", "billions", "both",
    "bring", "brings", "brought", "call", "called", "calls", "came", "carried", "carries", "carry", "come", "comes",
    "coming", "could", "dark", "darkness", "day", "days", "deep", "deeper", "deepest", "deeply", "different", "does",
    "doing", "done", "dozen", "dozens", "during", "each", "earlier", "early", "eight", "eighteen", "eighty",
    "either", "eleven", "else", "end", "ended", "ends", "even", "evening", "ever", "every", "everybody", "everyone",
    "everywhere", "fall", "falls", "faster", "fastest", "feel", "feels", "fell", "felt", "few", "fifteen", "fifty",
    "find", "finds", "first", "five", "forty", "found", "four", "fourteen", "gave", "gently", "give", "given",
    "gives", "goes", "going", "gone", "good", "great", "greater", "grew", "grow", "grows", "half", "hardly", "hear",
    "heard", "hears", "held", "here", "herself", "high", "higher", "himself", "hold", "holds", "hour", "hours",
    "however", "hundred", "hundreds", "inside", "into", "itself", "just", "keep", "keeps", "kept", "kind", "kinds",
    "know", "known", "knows", "large", "larger", "last", "late", "later", "least", "leave", "leaves", "left", "less",
    "let", "lets", "lie", "lies", "light", "like", "likes", "little", "long", "look", "looked", "looks", "low",
    "lower", "lying", "made", "make", "makes", "making", "many", "maybe", "mean", "means", "meant", "midnight",
    "might", "million", "millions", "minute", "minutes", "month", "months", "more", "morning", "most", "mostly",
    "move", "moved", "moves", "moving", "much", "must", "nearly", "neither", "never", "new", "newer", "next",
    "night", "nine", "nineteen", "ninety", "nobody", "none", "noon", "nothing", "nowhere", "often", "old", "older",
    "once", "only", "onto", "other", "ourselves", "outside", "over", "own", "part", "parts", "perhaps", "place",
    "places", "quarter", "quietly", "quite", "rather", "really", "remain", "remained", "remains", "rest", "rested",
    "rests", "rise", "rises", "rose", "same", "sat", "second", "seconds", "seem", "seemed", "seems", "seldom",
    "seven", "seventeen", "seventy", "several", "shall", "show", "showed", "shows", "side", "sides", "simply", "sit",
    "sits", "six", "sixteen", "sixty", "slow", "slower", "slowest", "slowly", "small", "smaller", "softly",
    "somebody", "somehow", "someone", "something", "sometimes", "somewhere", "soon", "sort", "sorts", "sound",
    "sounds", "stand", "stands", "stay", "stayed", "stays", "still", "stood", "take", "taken", "takes", "taking",
    "tell", "tells", "ten", "than", "that", "themselves", "then", "there", "these", "thing", "things", "think",
    "thinks", "thirteen", "thirty", "this", "those", "though", "thought", "thousand", "thousands", "through",
    "throughout", "time", "today", "told", "tomorrow", "tonight", "took", "toward", "towards", "trillion", "turn",
    "turned", "turns", "twelve", "twenty", "twice", "under", "unless", "until", "upon", "usually", "very", "watch",
    "watched", "watches", "water", "way", "week", "weeks", "went", "what", "whatever", "when", "whenever", "where",
    "wherever", "whether", "which", "while", "who", "whoever", "whole", "whose", "wide", "wider", "widest", "will",
    "within", "without", "worse", "would", "year", "years", "yesterday", "yet", "young", "younger", "yourself",
};
constexpr std::string_view SAID_OFF_LIST[] = {
    "calm", "close", "closeup", "coast", "coastal", "dark", "dawn", "dusk", "evening", "footage", "land",
    "landscape", "light", "morning", "nature", "night", "nights", "ocean", "scene", "sea", "shore", "shot", "sky",
    "slow", "summer", "view", "water", "waters", "winter",
};
constexpr std::string_view OFFICE_WORDS_LIST[] = {
    "boardroom", "business", "collaborating", "collaboration", "communicating", "communication", "conference",
    "cooperation", "coordination", "decision", "decisions", "discussing", "discussion", "management", "meeting",
    "meetings", "office", "performance", "planning", "presentation", "procedure", "procedures", "strategy", "team",
    "teams", "teamwork", "workload",
};
// chapter_title leaves these in lowercase except as the first word of a title.
constexpr std::string_view SMALL_TITLE_WORDS_LIST[] = {
    "a", "an", "and", "at", "by", "for", "from", "in", "of", "on", "or", "the", "to", "with",
};
// Copied into a list and not a set, so the order written here is kept.
constexpr std::string_view SLEEP_TAGS_LIST[] = {
    "fall asleep fast", "bedtime documentary", "calm narration for sleep", "relaxing documentary",
    "documentary to fall asleep to", "insomnia relief", "sleep aid", "slow tv", "no music",
};

bool ascii_space(char c) {
    return kv::text::fast::ascii_space(c);
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid and callers may hold on to it. The language makes the first call thread-safe.
const PlannerWords& planner_words() {
    static const PlannerWords words = [] {
        PlannerWords w;
        w.FIGURATIVE = set_of(FIGURATIVE_LIST);
        w.NEGATION = set_of(NEGATION_LIST);
        w.BRIDGE = set_of(BRIDGE_LIST);
        w.LITERAL_OF = set_of(LITERAL_OF_LIST);
        w.EXTRA_STOP = set_of(EXTRA_STOP_LIST);
        w.SAID_OFF = set_of(SAID_OFF_LIST);
        w.OFFICE_WORDS = set_of(OFFICE_WORDS_LIST);
        w.SMALL_TITLE_WORDS = set_of(SMALL_TITLE_WORDS_LIST);
        w.SLEEP_TAGS.assign(std::begin(SLEEP_TAGS_LIST), std::end(SLEEP_TAGS_LIST));
        return w;
    }();
    return words;
}

// Takes runs of two or more characters that open with a letter and go on with letters or
// apostrophes. The callers lowercase the text first. Order and repeats are kept.
std::vector<std::string> planner_word_matches(std::string_view low) {
    std::vector<std::string> out;
    each_run(low, az, az_apos, 2, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

// The lookbehind leaves the end mark on its sentence: "It sank. Why?" gives "It sank." and "Why?".
// A mark with no white space after it, as in "3.5", does not split.
std::vector<std::string> sentence_re_split(std::string_view text) {
    static const kv::re::Pattern gap{"(?<=[.!?])[\\s\\x1c-\\x1f]+"};
    return gap.split(text);
}

// ---- figures of speech and content terms ----

Counts figurative_counts(std::string_view text) {
    // Splitting into clauses first keeps a "like" or "without" from reaching a visual word in the
    // next clause.
    static const kv::re::Pattern clause{CLAUSE_RE};
    const PlannerWords& pw = planner_words();
    Counts counts;
    for (const std::string& part : clause.split(scan_lowered(text))) {
        std::vector<std::string> toks;
        each_run(part, az, az_apos, 1, [&](std::string_view t) {
            // The possessive ending goes, so "ocean's" is tested and counted as "ocean".
            if (ends_with(t, "'s"))
                t.remove_suffix(2);
            else if (ends_with(t, "'"))
                t.remove_suffix(1);
            toks.emplace_back(t);
        });
        // Signed, because the walk back below takes j down to -1 when it passes the start of the
        // clause.
        const long n = static_cast<long>(toks.size());
        for (long i = 0; i < n; ++i) {
            const std::string& w = toks[i];
            if (!vw::is_visual(w)) continue;
            bool figure = false;
            long j = i - 1;
            int passed = 0;
            // Passes at most three bridge words. In "without the cold dark sea" the walk from
            // "sea" passes "dark", "cold" and "the" and stops on "without". A fourth bridge word
            // would itself become the governing word, which is no negation, so nothing is marked
            // here.
            while (j >= 0 && pw.BRIDGE.contains(toks[j]) && passed < 3) {
                ++passed;
                --j;
            }
            if (j >= 0) {
                const std::string& gov = toks[j];
                // The "as" case needs an article right after it: in "as quiet as a forest" the
                // walk passes "a", lands on "as" and counts the forest, while "as the forest" does
                // not count.
                figure = pw.NEGATION.contains(gov) ||
                         (gov == "as" && passed >= 1 && (toks[j + 1] == "a" || toks[j + 1] == "an"));
            }
            // Looks through the FIGURE_REACH tokens before the word, bounded by the clause start.
            // It ends at the first hit and does not start if the walk above already found a
            // figure.
            for (long k = std::max(0L, i - FIGURE_REACH); !figure && k < i; ++k)
                figure = pw.FIGURATIVE.contains(toks[k]);
            // The word after counts too: in "a sea without water" the sea is a figure.
            if (!figure && i + 1 < n && toks[i + 1] == "without") figure = true;
            // Needs a word after the "of", so an "of" that ends the clause leaves the visual word
            // literal.
            if (!figure && i + 2 < n && toks[i + 1] == "of" && !pw.LITERAL_OF.contains(toks[i + 2]))
                figure = true;
            // Added once per occurrence, however many of the tests match; the same word in two
            // places counts twice.
            if (figure) counts.add(w);
        }
    }
    return counts;
}

// Judges by shape alone: "gliding" gives 1, "king" is too short and gives 0, and a noun such as
// "morning" also gives 1.
int _plainness(std::string_view word) {
    const bool shape = ends_with(word, "ing") || ends_with(word, "ly");
    return shape && kv::text::fast::letters(word) > 5 ? 1 : 0;
}

// Decomposing first saves the base letter of an accented one: "é" becomes "e" plus a mark, and the
// mark is dropped. A letter with no such decomposition, such as "ø", disappears, so text in
// another script can come back empty.
std::string ascii_only(std::string_view text) {
    std::string out;
    for (char c : kv::text::nfkd(text))
        if (static_cast<unsigned char>(c) < 0x80) out += c;
    return out;
}

// Filters the caller's words if given, and then ignores the text; otherwise it scans the text. A
// null stopword set means BASE_STOPWORDS. Order and repeats survive, so the result can be counted.
std::vector<std::string> content_terms(std::string_view text, const std::set<std::string, std::less<>>* stopwords,
                                       const std::vector<std::string>* words) {
    const auto& stops = stopwords != nullptr ? *stopwords : write_gates::BASE_STOPWORDS();
    const WordSet& extra = planner_words().EXTRA_STOP;
    std::vector<std::string> found;
    // found is declared outside this branch because candidates may refer to it until the loop is
    // done.
    if (words == nullptr) found = planner_word_matches(scan_lowered(text));
    const std::vector<std::string>& candidates = words != nullptr ? *words : found;
    std::vector<std::string> out;
    for (const std::string& c : candidates) {
        // A view into the candidate, so trimming "sailors'" to "sailors" copies nothing until the
        // word is accepted.
        std::string_view w = c;
        while (!w.empty() && w.back() == '\'') w.remove_suffix(1);
        const std::size_t n = kv::text::fast::letters(w);
        // A three-letter word gets in only if it is visual; shorter ones are dropped.
        if (!(n >= 4 || (n == 3 && vw::is_visual(w)))) continue;
        // A word still ending in "'s" is dropped whole, not cut back to its noun as in
        // figurative_counts.
        if (stops.count(w) != 0 || extra.contains(w) || ends_with(w, "'s")) continue;
        out.emplace_back(w);
    }
    return out;
}

// ---- windows, folder slugs, chapter titles ----

std::vector<Window> _windows(long n, long count) {
    // Cuts chunks 1 to n into consecutive windows with inclusive ends. Asking for more windows
    // than chunks gives one chunk per window, and a count below 1 gives a single window.
    const long c = std::max(1L, std::min(count, n));
    auto begin = [&](long i) {
        // Halves go to the even number in the default rounding mode. For n = 10 and four windows
        // the offsets 0, 2.5, 5 and 7.5 become 0, 2, 5 and 8, which gives 1-2, 3-5, 6-8 and 9-10.
        return 1 + static_cast<long>(std::nearbyint(static_cast<double>(i * n) / static_cast<double>(c)));
    };
    std::vector<Window> out;
    for (long i = 0; i < c; ++i) {
        const long b = begin(i);
        // Ending one before the next start leaves no gap or overlap, and the last window is pinned
        // to n.
        long e = i + 1 < c ? begin(i + 1) - 1 : n;
        // With n of 1 or more the starts strictly increase, so this acts only for a smaller n,
        // where the result is the single window 1 to 1.
        if (e < b) e = b;
        out.emplace_back(b, e);
    }
    return out;
}

// Other characters only set a flag, and one underscore is written when the next letter or digit
// arrives: "Deep -- Sea!" gives "deep_sea". The bytes of an accented letter count as a gap too.
// Text with no plain letter or digit gives "subject".
std::string _slug(std::string_view text) {
    const std::string low = kv::text::lower(text);
    std::string out;
    bool gap = false;
    for (char c : low) {
        if (az09(c)) {
            if (gap) out += '_';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    // A run at the start or the end would only be stripped again.
    if (out.empty()) return "subject";
    // The cut at 24 may fall inside a word but not inside a character, since out holds plain
    // ASCII.
    if (out.size() > 24) out.resize(24);
    return out;
}

namespace {

bool title_first(char c) {
    return (c >= 'A' && c <= 'Z') || az09(c) || c == '\'';
}
// A comma or hyphen may continue a word but not open one, so a dash between spaces uses up none of
// the title's word limit.
bool title_rest(char c) {
    return title_first(c) || c == ',' || c == '-';
}

// Leaves anything but a to z unchanged, so it can be called on a digit or apostrophe that opens a
// title.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Builds the fallback title from at most limit words of the first sentence, in plain ASCII. Text
// that leaves no words gives "Chapter".
std::string _first_words(std::string_view text, std::size_t limit) {
    const std::string plain = stripped(ascii_only(text));
    std::string_view sentence = plain;
    // A sentence ends at a mark followed by white space, so "3.5" does not cut it. The loop looks
    // at pairs, hence the start at 1; text without such a pair is used whole.
    for (std::size_t i = 1; i < plain.size(); ++i) {
        const char m = plain[i - 1];
        if ((m == '.' || m == '!' || m == '?') && ascii_space(plain[i])) {
            sentence = sentence.substr(0, i);
            break;
        }
    }
    Words words;
    each_run(sentence, title_first, title_rest, 1, [&](std::string_view w) {
        if (words.size() < limit) words.emplace_back(w);
    });
    std::string title = join(words);
    // Stopping at the word limit can leave a loose mark at the end: "Under the ice," loses its
    // comma.
    while (!title.empty() && std::string_view(",;:-").find(title.back()) != std::string_view::npos)
        title.pop_back();
    if (title.empty()) return "Chapter";
    title[0] = upper(title[0]);
    return title;
}

namespace {

// The reading's chunk-map entry under the decimal digits of the chunk number.
const Json* chunk_entry(const Json& reading, std::string_view map, long chunk) {
    const Json* m = kv::json::member(&reading, map);
    // A missing map and one of the wrong type both read as no entry, so callers have a single null
    // to test.
    if (m == nullptr || !m->is_object()) return nullptr;
    return kv::json::member(m, std::to_string(chunk));
}

bool leading_small_word(std::string_view low) {
    // White space must follow the preposition, so "inland" and "atoll" do not match. The text has
    // to be lowercase already.
    static const kv::re::Pattern lead{"^(inside|under|from|on|in|at|near)[\\s\\x1c-\\x1f]"};
    return lead.search(low).has_value();
}

}  // namespace

// Tries the scene of the start chunk, then its phrases in order, and returns the first that has
// one to five words and is not taken. Failing that, it returns the body's first words.
std::string chapter_title(const Json& reading, long start, std::string_view body,
                          const std::vector<std::string>& taken) {
    const std::string fallback = _first_words(body);
    if (!reading.is_object()) return fallback;
    if (start == 1) {
        const Json* t = kv::json::member(&reading, "title");
        const std::string title = t == nullptr ? std::string() : collapsed(text_of(*t));
        // The reading's title stands for the first chapter only if the narration opens with it,
        // compared without regard to case or spacing. The title is returned with its own capitals.
        if (!title.empty() && kv::text::lower(collapsed(body)).starts_with(kv::text::lower(title))) return title;
        return fallback;
    }
    // Held in lowercase, so "Deep Water" also blocks "deep water".
    std::set<std::string, std::less<>> used;
    for (const std::string& t : taken) used.insert(kv::text::lower(t));
    std::vector<std::string> candidates;
    const Json* s = chunk_entry(reading, "scenes", start);
    std::string scene = s == nullptr ? std::string() : text_of(*s);
    const std::string scene_low = scan_lowered(scene);
    // A scene of one word, or one that opens with a preposition, is emptied and not removed: it
    // still goes in as a candidate and falls out below for having no words.
    if (leading_small_word(scene_low) || split_ws(scene).size() < 2) scene.clear();
    candidates.push_back(scene);
    if (const Json* p = chunk_entry(reading, "phrases", start); p != nullptr && p->is_array())
        for (const Json& item : *p) candidates.push_back(text_of(item));
    const WordSet& small = planner_words().SMALL_TITLE_WORDS;
    for (const std::string& c : candidates) {
        Words words;
        // Hyphens stay inside words, while digits and other marks fall away: "7 deep-sea vents"
        // becomes "deep-sea" and "vents".
        each_run(scan_lowered(c), az, [](char ch) { return az_apos(ch) || ch == '-'; }, 1,
                 [&](std::string_view w) { words.emplace_back(w); });
        if (words.empty() || words.size() > 5) continue;
        // "the edge of night" becomes "The Edge of Night": the first word gets its capital even
        // when it is a small one.
        for (std::size_t i = 0; i < words.size(); ++i)
            if (i == 0 || !small.contains(words[i])) words[i][0] = upper(words[i][0]);
        std::string title = join(words);
        // A taken title sends the loop on to the next candidate. The fallback below is returned
        // without this test.
        if (used.count(kv::text::lower(title)) == 0) return title;
    }
    return fallback;
}

// ---- library terms, ridden vehicles, pets ----

std::vector<std::string> library_terms(const Json& library, std::string_view anchor) {
    const Words aw = split_ws(anchor);
    // The last word of the anchor is the one a term must contain. It is compared with lowercase
    // words, so the anchor has to be lowercase to match.
    const std::string head = aw.empty() ? std::string() : aw.back();
    std::vector<std::string> out;
    if (!library.is_array()) return out;
    for (const Json& name : library) {
        const Words words = az_runs(scan_lowered(text_of(name)));
        if (words.empty()) continue;
        std::string term = join(words);
        // With the anchor "pacific ocean", "Coral Reef" becomes "coral reef ocean", while "Ocean
        // Floor" already holds the word and stays "ocean floor".
        if (!head.empty() && std::find(words.begin(), words.end(), head) == words.end()) term += " " + head;
        if (std::find(out.begin(), out.end(), term) == out.end()) out.push_back(std::move(term));
    }
    return out;
}

// Finds vehicles that come up in at least RIDDEN_PASSAGES counts over the scenes and that the
// script also says. Without a transportation list or any scenes the result is empty.
std::vector<std::string> ridden_of(const Json& scenes, const std::vector<std::string>& bodies) {
    std::vector<std::string> out;
    const WordSet* vehicles = vw::vocabulary().PIXABAY_CATEGORY_WORDS.find("transportation");
    if (vehicles == nullptr || !scenes.is_object() || scenes.empty()) return out;
    const WordSet said = searches::said_set(bodies);
    std::map<std::string, long> count;  // by stem, walked in character order
    for (const auto& [key, value] : scenes.items()) {
        (void)key;
        Words words = az_runs(scan_lowered(text_of(value)));
        std::vector<std::string> seen;
        for (const std::string& w : words) {
            // A word repeated within one scene counts once.
            if (std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
            seen.push_back(w);
            const std::string s = vw::stem(w);
            // Word and stem are both tried on both sides, so "boats" in a scene still counts when
            // the script says "boat".
            if ((vehicles->contains(w) || vehicles->contains(s)) && (said.contains(w) || said.contains(s)))
                ++count[s];
        }
    }
    for (const auto& [stem, n] : count) {
        if (n < RIDDEN_PASSAGES) continue;
        // Gives the stem and its plain plural, "boat" and "boats". The search of out is needed
        // because one stem's plural may equal another stem.
        for (const std::string& form : {stem, stem + "s"})
            if (std::find(out.begin(), out.end(), form) == out.end()) out.push_back(form);
    }
    return out;
}

WordSet read_pets(const Json& reading, std::string_view script) {
    // Each pet word's base with its whole-word pattern, made once.
    static const std::vector<std::pair<std::string, kv::re::Pattern>> pets = [] {
        std::vector<std::pair<std::string, kv::re::Pattern>> out;
        for (const std::string& word : vw::vocabulary().PET_WORDS) {
            // "dog" and "dogs" share the base "dog", and the check below keeps the first of them,
            // so a base gets one pattern.
            std::string base = ends_with(word, "s") ? word.substr(0, word.size() - 1) : word;
            if (std::any_of(out.begin(), out.end(), [&](const auto& p) { return p.first == base; })) continue;
            // Must be built before base is moved into the list. The word boundaries let "dog"
            // match "dogs" but not "dogma".
            kv::re::Pattern p{"\\b" + kv::re::escape(base) + "s?\\b"};
            out.emplace_back(std::move(base), std::move(p));
        }
        return out;
    }();
    WordSet found;
    if (!reading.is_object()) return found;
    std::string seen_text;
    // The space between pieces keeps the last word of one from fusing with the first word of the
    // next.
    auto add = [&](const std::string& t) {
        if (t.empty()) return;
        if (!seen_text.empty()) seen_text += ' ';
        seen_text += t;
    };
    if (const Json* s = kv::json::member(&reading, "sentences"); s != nullptr && s->is_object())
        for (const auto& [k, v] : s->items()) {
            (void)k;
            add(text_of(v));
        }
    if (const Json* p = kv::json::member(&reading, "phrases"); p != nullptr && p->is_object())
        for (const auto& [k, v] : p->items()) {
            (void)k;
            if (!v.is_array()) continue;
            Words items;
            for (const Json& item : v)
                if (std::string t = text_of(item); !t.empty()) items.push_back(std::move(t));
            seen_text += ' ';
            seen_text += join(items);
        }
    WordSet seen;
    for (const std::string& w : az_runs(scan_lowered(seen_text))) seen.insert(w);
    const std::string low = kv::text::lower(script);
    // A pet needs both sources: the reading must name it and the script must say it. The result
    // holds the base form, whichever form was found.
    for (const auto& [base, pattern] : pets)
        if ((seen.contains(base) || seen.contains(base + "s")) && pattern.search(low)) found.insert(base);
    return found;
}

// ---- the tables as text ----

std::string tables_text(const Json& tables) {
    // This array fixes the order of the text, whatever the order of the keys in the tables.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> BLOCKS = {{
        {"spans", "=== SPANS ==="},
        {"zones", "=== ZONES ==="},
        {"chapters", "=== CHAPTERS ==="},
        {"kit", "=== KIT ==="},
    }};
    std::string out;
    auto block = [&](std::string_view header, const Json& value) {
        out += header;
        out += '\n';
        kv::json::dump_to(out, value);
        out += "\n\n";
    };
    for (const auto& [key, header] : BLOCKS) {
        const Json* table = tables.is_object() ? kv::json::member(&tables, key) : nullptr;
        // The four tables are required. Tables that are not an object fail here too, on the first
        // block, so the code below can count on an object.
        if (table == nullptr) throw std::invalid_argument("the plan tables hold no \"" + std::string(key) + "\" table");
        block(header, *table);
    }
    // These rules are optional: absent or empty ones leave out the block, header included.
    if (const Json* rules = kv::json::member(&tables, "footage_rules"); kv::json::truthy(rules))
        block("=== FOOTAGE RULES ===", *rules);
    out.pop_back();  // one line break after the last table
    return out;
}

}  // namespace kvbase::autoplan
