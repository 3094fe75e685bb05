// The reading's answer parsers, their word sets, the narration samples and the kit's cleaners: pure
// functions over read-only tables.
#include <algorithm>
#include <cmath>

#include "kvbase/reading.h"
#include "kvbase/reading/text.h"
#include "kvbase/write_prompts.h"

namespace kvbase::reading {

namespace detail {

// Text after the last line end counts as a line, but a closing line end adds no empty one:
// "a\r\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
std::vector<std::string> lines_of(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    bool open = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\x1c' || c == '\x1d' || c == '\x1e') {
            // A carriage return and the newline after it are one line end. Without the skip,
            // "a\r\nb" would gain an empty line in the middle.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out.push_back(std::move(cur));
            // The string has just been moved from, so its content is unspecified until it is
            // cleared for the next line.
            cur.clear();
            open = false;
            continue;
        }
        cur.push_back(c);
        open = true;
    }
    if (open) out.push_back(std::move(cur));
    return out;
}

// Any byte outside a to z ends a word, so "don't" gives "don" and "t", and "Stone" gives "tone".
// That is why callers lowercase their text first.
std::vector<std::string> words_of(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] < 'a' || s[i] > 'z') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && s[j] >= 'a' && s[j] <= 'z') ++j;
        // The byte at i is a letter, so the run holds at least one: no empty word is added, and
        // setting i to j moves the loop on.
        out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The position i walks the template and not the output, so a filled-in value is not scanned again:
// "{a} {b}" with a as "{b}" and b as "x" gives "{b} x". If a name is listed twice, its first value
// is used.
std::string fill(std::string_view templ,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(templ.size() + 256);
    std::size_t i = 0;
    while (i < templ.size()) {
        const std::size_t open = templ.find('{', i);
        if (open == std::string_view::npos) {
            out.append(templ.substr(i));
            break;
        }
        out.append(templ.substr(i, open - i));
        const std::size_t close = templ.find('}', open);
        bool done = false;
        if (close != std::string_view::npos) {
            const std::string_view name = templ.substr(open + 1, close - open - 1);
            for (const auto& [key, value] : values)
                if (key == name) {
                    out.append(value);
                    i = close + 1;
                    done = true;
                    break;
                }
        }
        // Just the brace is copied, and the search goes on right behind it instead of after the
        // closing brace. In "{ {name}" the first brace pairs with the closing one and matches
        // nothing, yet the inner {name} is still filled.
        if (!done) {
            out.push_back('{');
            i = open + 1;
        }
    }
    return out;
}

// Answers that are no JSON object count as having none, so a caller gets "" here and needs no
// check of its own.
std::string answer_of(const Json& answers, const std::string& id) {
    if (!answers.is_object()) return "";
    const auto it = answers.find(id);
    return it == answers.end() ? "" : write_prompts::text_of(*it);
}

// The value is dereferenced only after truthy has accepted it, so the order of test and use
// matters when the key is missing.
std::string text_or(const Json& record, std::string_view key, const std::string& fallback) {
    const Json* v = kv::json::member(&record, key);
    return kv::json::truthy(v) ? write_prompts::text_of(*v) : fallback;
}

Json as_list(const std::vector<std::string>& texts) {
    Json out = Json::array();
    for (const auto& t : texts) out.push_back(t);
    return out;
}

// The comparison is by value and not by JSON type: 3 and 3.0 both equal 3, while 3.5 does not. A
// null pointer gives false, so load() can pass on the result of a member lookup without checking
// it.
bool is_number(const Json* v, int value) {
    if (!v) return false;
    if (v->is_number_integer()) return v->get<long long>() == value;
    if (v->is_number_unsigned())
        return v->get<unsigned long long>() == static_cast<unsigned long long>(value);
    if (v->is_number_float()) return v->get<double>() == static_cast<double>(value);
    return false;
}

// The pattern is built on the first call and shared by later ones, so parsers can call this inside
// their loops without compiling it again.
const kv::re::Pattern& lead_re() {
    static const kv::re::Pattern p{_LEAD};
    return p;
}
const kv::re::Pattern& category_re() {
    static const kv::re::Pattern p{_CATEGORY, kv::re::IGNORECASE};
    return p;
}

}  // namespace detail

namespace {

using namespace detail;

// A linear search, used to drop repeats while a list keeps the order in which its entries were
// first seen.
bool contains(const Strings& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The words may come from different sets, as long as one of the sets holds each of them. An empty
// list gives true, so the parsers drop empty lists before or together with this test.
bool all_in(const Strings& words, std::initializer_list<const WordSet*> sets) {
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
        return std::any_of(sets.begin(), sets.end(), [&](const WordSet* s) { return s->count(w) > 0; });
    });
}

// The list is taken by value, so the caller's own copy is left as it was. The order of the
// remaining words is kept.
Strings without(Strings words, const WordSet& drop) {
    words.erase(
        std::remove_if(words.begin(), words.end(), [&](const std::string& w) { return drop.count(w) > 0; }),
        words.end());
    return words;
}

// The pieces of a list answer: folded, line breaks as commas, cut at commas, semicolons, slashes and the
// word "and" (case as written).
std::vector<std::string> list_pieces(std::string_view answer) {
    // The word boundaries keep "sand" whole. A piece may be blank: "salt, and rope" is cut at the
    // comma and at "and", which leaves a lone space between them. Callers skip such pieces because
    // they hold no words.
    static const kv::re::Pattern cut{"[,;/]|\\band\\b"};
    // Stripping comes before line breaks turn into commas, so blank lines around the answer make
    // no extra pieces.
    const std::string text = kv::text::replace(kv::text::strip(fold(answer)), "\n", ",");
    return cut.split(text);
}

// Quote characters and spaces (and `more`) stripped from both ends.
std::string strip_quotes(std::string_view s, std::string_view more = "") {
    static const std::string quotes = "\"'`\u201c\u201d\u2018\u2019 ";
    return kv::text::strip(s, quotes + std::string(more));
}

// Words here are parts between white space, so "storm-lit" counts as one, where words_of would
// give two.
std::size_t word_count(std::string_view s) {
    return kv::text::split(s).size();
}

}  // namespace

// ---- word sets ------------------------------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& _FOLD() {
    // Letters that Unicode decomposition leaves whole. fold() removes what is not ASCII, so
    // without this table "Þingvellir" would lose its first letter; with it the result is
    // "thingvellir". Capitals map to small letters too.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"\u00fe", "th"}, {"\u00de", "th"}, {"\u00f0", "d"}, {"\u00d0", "d"},
        {"\u00e6", "ae"}, {"\u00c6", "ae"}, {"\u00f8", "o"}, {"\u00d8", "o"},
        {"\u00df", "ss"}, {"\u0153", "oe"}, {"\u0152", "oe"}};
    return table;
}

// Words that title_proper_words refuses even with a capital, since titles capitalise common words
// as well. They must be stored in lower case, because the title's word is lowered before the
// lookup.
const WordSet& _NOT_PROPER() {
    static const WordSet words = {
        "a",    "age",     "ages",  "an",      "and",   "at",   "autumn", "bronze", "by",    "dawn",
        "day",  "dusk",    "earth", "evening", "first", "from", "in",     "into",   "iron",  "last",
        "moon", "morning", "night", "of",      "on",    "one",  "over",   "spring", "stone", "summer",
        "sun",  "the",     "three", "through", "to",    "two",  "under",  "winter", "with",  "world"};
    return words;
}

// Four parsers share this set, so a new word changes all of them. library_of, things_of and
// passage_phrases reject an entry when its words are all generic: "marine life" goes, while one
// specific word can save a phrase. thing_words is stricter and drops the generic word itself.
const WordSet& GENERIC_THINGS() {
    static const WordSet words = {"activities",  "activity",    "adventure",    "alien",
                                  "ancient",     "animal",      "animals",      "architecture",
                                  "area",        "areas",       "art",          "arts",
                                  "atmosphere",  "beauty",      "biodiversity", "bleaching",
                                  "calm",        "community",   "construction", "cuisine",
                                  "culture",     "cultures",    "current",      "currents",
                                  "dark",        "darkness",    "dawn",         "day",
                                  "debris",      "documentary", "dusk",         "ecosystem",
                                  "environment", "equipment",   "exercise",     "exploration",
                                  "faith",       "fauna",       "festival",     "festivals",
                                  "flora",       "food",        "geology",      "history",
                                  "hope",        "human",       "infra",        "infrastructure",
                                  "journey",     "journeys",    "landscape",    "landscapes",
                                  "life",        "light",       "lighting",     "marine",
                                  "material",    "materials",   "modern",       "moment",
                                  "moments",     "nature",      "night",        "nighttime",
                                  "object",      "objects",     "peace",        "people",
                                  "person",      "place",       "places",       "plant",
                                  "plants",      "pollution",   "quiet",        "region",
                                  "regions",     "relaxation",  "religion",     "religious",
                                  "scenery",     "science",     "silence",      "sound",
                                  "sounds",      "souvenirs",   "spirituality", "stillness",
                                  "sunlight",    "sunrise",     "sunset",       "technology",
                                  "thing",       "things",      "time",         "tourists",
                                  "tradition",   "traditions",  "tranquility",  "transportation",
                                  "view",        "views",       "visitors",     "weather",
                                  "wilderness",  "wildlife",    "world",        "worship"};
    return words;
}

// library_of treats these as generic together with GENERIC_THINGS. Matching is exact, so a plural
// counts only if it is listed itself, as "marshes" is beside "marsh".
const WordSet& GENERIC_PLACES() {
    static const WordSet words = {"coast",  "desert", "field",   "forest",   "grassland", "ground", "lake",
                                  "land",   "marsh",  "marshes", "mountain", "mountains", "ocean",  "plain",
                                  "plains", "sea",    "shore",   "sky",      "space",     "valley", "water"};
    return words;
}

const WordSet& WEAK_HEADS() {
    static const WordSet words = {"area",   "bed",     "edge",   "field",  "floor",  "forest",
                                  "ground", "land",    "place",  "plain",  "region", "room",
                                  "side",   "station", "system", "valley", "zone"};
    return words;
}

const WordSet& FILLER() {
    static const WordSet words = {
        "air",        "bare",     "beginning", "bottom",  "breath",   "call",   "catches", "clear",
        "color",      "colors",   "colour",    "colours", "distance", "edge",   "edges",   "end",
        "ends",       "features", "final",     "glow",    "kind",     "kinds",  "layer",   "layers",
        "light",      "lights",   "line",      "lines",   "little",   "middle", "moment",  "moments",
        "occasional", "other",    "overlap",   "own",     "pale",     "part",   "parts",   "patch",
        "patches",    "pattern",  "patterns",  "piece",   "pieces",   "rest",   "restful", "same",
        "shadow",     "shadows",  "shape",     "shapes",  "side",     "sides",  "small",   "sort",
        "sound",      "sounds",   "source",    "surface", "surfaces", "thing",  "things",  "top",
        "way",        "ways",     "whole",     "words"};
    return words;
}

// search_terms leaves these out so that they do not use up its limit. They are compared with whole
// terms, hyphens included.
const WordSet& FUNCTION_WORDS() {
    static const WordSet words = {"a",    "an",  "and",   "at",   "by",     "for",     "from",
                                  "her",  "his", "in",    "into", "its",    "of",      "on",
                                  "onto", "the", "their", "to",   "toward", "towards", "with"};
    return words;
}

// ---- the answer parsers ---------------------------------------------------------------------------------

std::string fold(std::string_view text) {
    std::string s(text);
    // This must run before the decomposition and the ASCII filter below, which would otherwise
    // lose these letters.
    for (const auto& [letter, plain] : _FOLD()) s = kv::text::replace(s, letter, plain);
    // Decomposition splits an accented letter into its base letter and a separate mark. The loop
    // below then drops the mark, so "é" ends as "e".
    s = kv::text::nfkd(s);
    std::string out;
    out.reserve(s.size());
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // would pass the comparison. Text in a script without ASCII letters loses its letters
    // altogether.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
    return out;
}

// Reads the first line that is not blank and peels it from the outside in: label, full stops,
// article, then loose small words. "The place is: a Stone Harbour." ends as "stone harbour". An
// answer with no usable word gives "".
std::string place_of(std::string_view answer) {
    static const kv::re::Pattern label{
        "^(the (place|kind of place|film|camera) is|answer|place|kind of place)\\s*:?\\s*",
        kv::re::IGNORECASE};
    static const kv::re::Pattern article{_ARTICLE, kv::re::IGNORECASE};
    // These words go wherever they stand, so "port of the north" becomes "port north". It also
    // catches what the label and article patterns leave behind.
    static const WordSet dropped = {"kind", "of", "place", "is", "the", "a", "an"};
    std::string line;
    for (const auto& l : lines_of(kv::text::strip(fold(answer)))) {
        if (!kv::text::strip(l).empty()) {
            line = kv::text::strip(l);
            break;
        }
    }
    line = label.sub("", line, 1);
    // The second strip is for a space before the full stop: "harbour ." first becomes "harbour "
    // and then "harbour".
    line = kv::text::strip(kv::text::strip(kv::text::strip(line), "."));
    line = article.sub("", line, 1);
    Strings words = without(words_of(kv::text::lower(line)), dropped);
    // The cut comes after the small words are gone, so they do not take up any of the three
    // places.
    if (words.size() > 3) words.resize(3);
    return kv::text::join(" ", words);
}

namespace {

// The earliest match in the answer decides, not the order of the sets: "natural, not built" gives
// the second name when "natural" is in the second set. The result is "" when neither set matches,
// so callers can tell an unclear answer.
std::string first_of_two(std::string_view answer, const WordSet& first, const char* first_name,
                         const WordSet& second, const char* second_name) {
    Strings words = words_of(kv::text::lower(answer));
    // Words from the fifth on are ignored, so a long explanation after the answer cannot decide
    // it.
    if (words.size() > 4) words.resize(4);
    for (const auto& w : words) {
        if (first.count(w)) return first_name;
        if (second.count(w)) return second_name;
    }
    return "";
}

}  // namespace

std::string world_of(std::string_view answer) {
    // "man" stands here by itself because words_of cuts "man-made" into "man" and "made".
    static const WordSet built = {"built", "building", "man", "manmade", "city", "urban"};
    static const WordSet nature = {"nature", "natural", "wild", "wilderness"};
    return first_of_two(answer, built, "built", nature, "nature");
}

// As the first match wins, "modern, with historical scenes" gives "present".
std::string when_of(std::string_view answer) {
    static const WordSet past = {"past", "historical", "history", "ancient", "medieval"};
    static const WordSet present = {"present", "today", "modern", "now", "contemporary"};
    return first_of_two(answer, past, "past", present, "present");
}

// Capitalised words of the title, lowered and without repeats: "The Harbour at Dawn: Harbour
// Lights" gives "harbour" and "lights". "at" fails the capital test, and "The" and "Dawn" are in
// _NOT_PROPER. A title in lower case gives an empty list, which library_for copes with by keeping
// its names.
Strings title_proper_words(std::string_view title) {
    static const kv::re::Pattern letters{"[A-Za-z]+"};
    Strings out;
    for (const auto& w : letters.findall(title)) {
        // Reading the first character is fine because the pattern matches at least one letter.
        if (w[0] < 'A' || w[0] > 'Z') continue;
        std::string low = kv::text::lower(w);
        if (_NOT_PROPER().count(low) || contains(out, low)) continue;
        out.push_back(std::move(low));
    }
    return out;
}

// Names are returned in the order of the answer, lowered and without repeats. Rejected pieces do
// not count towards the limit, so later ones can still fill it.
Strings library_of(std::string_view answer, std::string_view place, std::size_t limit) {
    static const WordSet small = {"the", "a", "an", "of"};
    const Strings place_list = words_of(kv::text::lower(place));
    // The film's own place joins the generic words below. With the place "stone harbour", the
    // piece "harbour area" says nothing new and is dropped, while "harbour crane" stays.
    const WordSet place_words(place_list.begin(), place_list.end());
    Strings out;
    for (const auto& piece : list_pieces(answer)) {
        if (out.size() >= limit) break;
        const std::string bare = lead_re().sub("", piece, 1);
        const Strings words = without(words_of(kv::text::lower(bare)), small);
        // A piece that is too long is dropped and not shortened, since its first three words could
        // name something else.
        if (words.empty() || words.size() > 3) continue;
        if (all_in(words, {&place_words, &GENERIC_PLACES(), &GENERIC_THINGS()})) continue;
        std::string name = kv::text::join(" ", words);
        if (!contains(out, name)) out.push_back(std::move(name));
    }
    return out;
}

// Stricter than library_of: at most two words remain in a thing, and words from the DROP and
// ABSTRACT sets are taken out.
Strings things_of(std::string_view answer, std::size_t limit) {
    static const WordSet articles = {"a", "an", "the", "some"};
    Strings out;
    for (const auto& piece : list_pieces(answer)) {
        if (out.size() >= limit) break;
        Strings words = without(words_of(kv::text::lower(piece)), articles);
        // Removal comes before the length test, so a longer piece can still pass once its empty
        // words are gone.
        words = without(without(words, meaning::DROP()), meaning::ABSTRACT());
        if (words.empty() || words.size() > 2) continue;
        if (all_in(words, {&GENERIC_THINGS()})) continue;
        std::string thing = kv::text::join(" ", words);
        if (!contains(out, thing)) out.push_back(std::move(thing));
    }
    return out;
}

// Breaks things into single words for matching: "rope ladder" and "old rope" give "rope", "ladder"
// and "old". Words shorter than three are left out along with the generic ones.
Strings thing_words(const Strings& things) {
    Strings out;
    for (const auto& thing : things)
        for (const auto& w : kv::text::split(kv::text::lower(thing)))
            if (!GENERIC_THINGS().count(w) && kv::text::len(w) >= 3 && !contains(out, w)) out.push_back(w);
    return out;
}

// Takes at most one phrase from a line. A line such as "harbour: rusty anchor - on deck" is cut
// down to "rusty anchor": the text after the dash and the label before the colon both go.
Strings passage_phrases(std::string_view answer, std::size_t limit) {
    static const WordSet articles = {"a", "an", "the", "some", "its", "their"};
    Strings out;
    for (const auto& raw : lines_of(answer)) {
        if (out.size() >= limit) break;
        std::string line = lead_re().sub("", kv::text::strip(raw), 1);
        line = category_re().sub("", line, 1);
        // The spaces around the dash are part of the search, so a hyphenated word is not cut.
        const std::size_t dash = line.find(" - ");
        const std::string head = dash == std::string::npos ? line : line.substr(0, dash);
        // A line that starts with "http" is left uncut at its colon, which belongs to the address
        // and is no label.
        if (line.find(':') != std::string::npos && !kv::text::startswith(kv::text::lower(line), "http")) {
            // The colon is looked for in front of the dash, and the last one there wins. In
            // "anchor - note: old" the colon comes after the dash, so the whole head "anchor" is
            // kept.
            const std::size_t colon = head.rfind(':');
            line = colon == std::string::npos ? head : head.substr(colon + 1);
        } else {
            line = head;
        }
        Strings words = words_of(kv::text::lower(line));
        words.erase(std::remove_if(
                        words.begin(), words.end(),
                        [](const std::string& w) { return meaning::DROP().count(w) || articles.count(w); }),
                    words.end());
        // The abstract words go before the count, so the limit of four applies to the words that
        // would be kept.
        words = without(words, meaning::ABSTRACT());
        if (words.empty() || words.size() > 4) continue;
        if (all_in(words, {&GENERIC_THINGS()})) continue;
        std::string phrase = kv::text::join(" ", words);
        if (!contains(out, phrase)) out.push_back(std::move(phrase));
    }
    return out;
}

// ---- the narration samples ------------------------------------------------------------------------------

std::string title_of(const Strings& bodies, std::string_view topic) {
    // Finds a sentence end with more text behind it, which shows that the first body holds several
    // sentences and is no title.
    static const kv::re::Pattern inner_end{"[.!?][\\s\\x1c-\\x1f]+\\S"};
    const std::string first = bodies.empty() ? "" : collapse(bodies.front());
    // A first body of at most eight words in one sentence is taken as the title: "Harbour Lights."
    // gives "Harbour Lights". "Wake up. It is late." is short too, but its inner full stop sends
    // it to the fallback.
    if (!first.empty() && kv::text::split(first).size() <= 8 && !inner_end.search(first))
        return kv::text::rstrip(first, ".!?");
    // Without a topic the first body is used whole, however long it is. The result is empty when
    // both are.
    return topic.empty() ? first : std::string(topic);
}

// Returns the first words of the narration as a whole, running from one body into the next, with a
// leading title taken off.
std::string opening_of(const Strings& bodies, std::string_view title, std::size_t words) {
    Strings collapsed;
    collapsed.reserve(bodies.size());
    for (const auto& b : bodies) collapsed.push_back(collapse(b));
    std::string text = kv::text::join(" ", collapsed);
    // Case is ignored because a title may be written differently in the narration.
    if (!title.empty() && kv::text::startswith(kv::text::lower(text), kv::text::lower(title))) {
        text = kv::text::slice(text, static_cast<std::int64_t>(kv::text::len(title)));
        // Clears what joined the title to the text: from "Harbour Lights. The tide turns" the cut
        // leaves ". The tide turns", and this gives "The tide turns".
        text = kv::text::lstrip(text, " .:-");
    }
    Strings all = kv::text::split(text);
    if (all.size() > words) all.resize(words);
    return kv::text::join(" ", all);
}

// Samples a long narration at its opening and at several later points, so that the reader of the
// sample sees more than the beginning. The large word limit is there to take in the whole text.
std::string film_sample(const Strings& bodies, std::string_view title) {
    const Strings words = kv::text::split(opening_of(bodies, title, 1000000));
    const std::size_t c = words.size();
    // The bound on c means that a piece near the end comes out shorter instead of reading past the
    // list.
    auto piece = [&](std::size_t from, std::size_t n) {
        Strings part;
        for (std::size_t i = from; i < c && i < from + n; ++i) part.push_back(words[i]);
        return kv::text::join(" ", part);
    };
    // At or below this length the opening and the later pieces together would be as long as the
    // text itself, so a plain opening is returned.
    if (c <= SAMPLE_OPENING + SAMPLE_PIECE * SAMPLE_AT.size()) return piece(0, OPENING_WORDS);
    Strings pieces = {piece(0, SAMPLE_OPENING)};
    // The entries are fractions of the word count: in a text of 1000 words, 0.5 would start a
    // piece at word index 500. The cast rounds down.
    for (double f : SAMPLE_AT)
        pieces.push_back(piece(static_cast<std::size_t>(static_cast<double>(c) * f), SAMPLE_PIECE));
    return kv::text::join(" ... ", pieces);
}

// ---- sentences, searches and shots ----------------------------------------------------------------------

namespace {

// The first line with a usable word settles the result. If it is too long or says there is
// nothing, the answer is "" and later lines are not tried. "The rusty anchor - on deck" gives
// "rusty anchor".
std::string sentence_answer(std::string_view answer, std::size_t limit, bool search) {
    static const WordSet articles = {"a", "an", "the", "some", "its", "their"};
    for (const auto& raw : lines_of(answer)) {
        std::string line = lead_re().sub("", kv::text::strip(raw), 1);
        // words_of would drop quotes anyway. The strip matters for the category pattern, which
        // then sees the line without its opening quote.
        if (search) line = kv::text::strip(line, "\"'`");
        line = category_re().sub("", line, 1);
        const std::size_t dash = line.find(" - ");
        if (dash != std::string::npos) line.resize(dash);
        const Strings words = without(words_of(kv::text::lower(line)), articles);
        // Passes over blank lines and lines with nothing but articles, digits or signs.
        if (words.empty()) continue;
        // This test comes before the length test and looks at the first word alone, so "No clear
        // object" is read as no answer.
        if (words[0] == "none" || words[0] == "nothing" || words[0] == "no") return "";
        if (words.size() > limit) return "";
        return kv::text::join(" ", words);
    }
    return "";
}

}  // namespace

std::string sentence_thing(std::string_view answer) {
    return sentence_answer(answer, 3, false);
}

// Allows one word more than sentence_thing and takes surrounding quotes off first.
std::string sentence_search(std::string_view answer) {
    return sentence_answer(answer, 4, true);
}

Strings search_terms(std::string_view text, std::size_t limit) {
    // A hyphenated compound is matched as one term, so it counts once towards the limit even
    // though it becomes several words below.
    static const kv::re::Pattern term{"[a-z]+(?:-[a-z]+)*"};
    // Zero means the default number of terms and not an empty result.
    if (limit == 0) limit = SHOT_SEARCH_WORDS;
    Strings out;
    for (const auto& t : term.findall(kv::text::lower(text))) {
        // The whole term is compared, so "out-of-town" passes and keeps its "of" as "out of town".
        if (FUNCTION_WORDS().count(t)) continue;
        if (out.size() >= limit) break;
        out.push_back(kv::text::replace(t, "-", " "));
    }
    return out;
}

// Both keys are set in any case, with "" for a part that is missing or unusable. The labels must
// be in capitals, and the captured text stops at the end of the line.
Json shot_of(std::string_view answer) {
    static const kv::re::Pattern shot_line{"SHOT:\\s*(.+)"};
    static const kv::re::Pattern search_line{"SEARCH:\\s*(.+)"};
    const auto shot = shot_line.search(answer);
    const auto search = search_line.search(answer);
    const Strings terms = search_terms(search ? search->group(1) : "");
    // Terms are split again because a compound term now holds spaces: "storm-lit harbour" is two
    // terms but three words. The test below needs both counts.
    const Strings words = kv::text::split(kv::text::join(" ", terms));
    Json entry = Json::object();
    entry["shot"] = shot ? collapse(shot->group(1)) : "";
    // "storm-lit" by itself is refused although it has two words, because it is a single term. The
    // upper bound of six is on words, since compounds can push the count above the number of
    // terms.
    entry["search"] =
        terms.size() >= 2 && words.size() >= 2 && words.size() <= 6 ? kv::text::join(" ", words) : "";
    return entry;
}

// Gives a map from shot key to search text. Shots without a filled search are left out, and a
// reading without a shots object gives an empty map.
Json shot_searches(const Json& reading) {
    Json out = Json::object();
    const Json* shots = kv::json::member(&reading, "shots");
    if (!shots || !shots->is_object()) return out;
    for (auto it = shots->begin(); it != shots->end(); ++it) {
        const Json* search = kv::json::member(&it.value(), "search");
        if (kv::json::truthy(search)) out[it.key()] = write_prompts::text_of(*search);
    }
    return out;
}

// ---- library names and shelves --------------------------------------------------------------------------

Strings library_for(const Json& library, std::string_view title) {
    Strings names;
    if (library.is_array())
        for (const Json& entry : library) {
            // Names are brought to the same lowercase words that title_proper_words returns;
            // otherwise the comparison below would miss them.
            std::string name = kv::text::join(" ", words_of(kv::text::lower(write_prompts::text_of(entry))));
            if (!name.empty()) names.push_back(std::move(name));
        }
    // With the title "Harbour Lights", the names "stone harbour" and "river mill" are narrowed to
    // "stone harbour", which shares a word with it.
    const Strings proper = title_proper_words(title);
    Strings kept;
    for (const auto& name : names) {
        const Strings words = kv::text::split(name);
        if (std::any_of(words.begin(), words.end(),
                        [&](const std::string& w) { return contains(proper, w); }))
            kept.push_back(name);
    }
    // The title narrows the list but cannot empty it: when no name shares a word with it, all
    // names are returned.
    return kept.empty() ? names : kept;
}

// Keeps words that are exact shelf names, in the order of the answer and at most three. Anything
// else in the answer is ignored, so it may be a full sentence.
Strings shelves_of(std::string_view answer) {
    Strings out;
    for (const auto& w : words_of(kv::text::lower(answer))) {
        if (out.size() >= 3) break;
        if (std::find(PIXABAY_SHELVES.begin(), PIXABAY_SHELVES.end(), w) != PIXABAY_SHELVES.end() &&
            !contains(out, w))
            out.push_back(w);
    }
    return out;
}

// ---- the kit's cleaners ---------------------------------------------------------------------------------

std::string _prose(std::string_view answer, std::size_t sentences) {
    // The look-behind leaves the closing mark with its sentence, and just the white space is
    // removed.
    static const kv::re::Pattern end{"(?<=[.!?])[\\s\\x1c-\\x1f]+"};
    const std::string text = strip_quotes(collapse(answer));
    Strings pieces;
    for (const auto& p : end.split(text)) {
        if (kv::text::strip(p).empty()) continue;
        // Quotes are stripped again here because one may stand around a single sentence and not
        // the whole answer.
        pieces.push_back(strip_quotes(p));
    }
    if (pieces.size() > sentences) pieces.resize(sentences);
    std::string out = kv::text::strip(kv::text::join(" ", pieces));
    // An answer that lacks a closing mark gets a full stop. The emptiness test must come first, as
    // back() needs a character.
    if (!out.empty() && out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    // Fewer than four words do not count as prose. With one sentence allowed, "The tide turns.
    // Boats leave!" is cut to "The tide turns." and so gives "".
    return word_count(out) >= 4 ? out : "";
}

Strings titles_of(std::string_view answer) {
    Strings out, seen;
    for (const auto& raw : lines_of(answer)) {
        const std::string line = lead_re().sub("", kv::text::strip(raw), 1);
        std::string title = collapse(strip_quotes(line));
        const std::size_t n = kv::text::len(title);
        // Quotes around the title are already gone at this point, so a double quote found here is
        // inside it, and such a line is refused.
        if (n < 20 || n > 100 || title.find('"') != std::string::npos) continue;
        std::string low = kv::text::lower(title);
        // Repeats are found without regard to case, and the spelling that came first is the one
        // returned.
        if (contains(seen, low)) continue;
        seen.push_back(std::move(low));
        out.push_back(std::move(title));
    }
    return out;
}

// Unlike list_pieces, this cuts at commas and line breaks alone, so "sea; shore" stays one tag and
// becomes "sea shore". Tags of more than five words are dropped, not shortened.
Strings tags_of(std::string_view answer, std::size_t limit) {
    Strings out;
    const std::string text =
        kv::text::replace(kv::text::replace(std::string(answer), "\r\n", ","), "\n", ",");
    for (const auto& piece : kv::text::split(text, ",")) {
        const Strings words = words_of(kv::text::lower(piece));
        if (words.empty() || words.size() > 5) continue;
        std::string tag = kv::text::join(" ", words);
        if (!contains(out, tag)) out.push_back(std::move(tag));
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

// The two fields are judged separately, so one may come back empty while the other is filled.
std::pair<std::string, std::string> thumb_of(std::string_view answer) {
    static const kv::re::Pattern subject_line{"SUBJECT:\\s*(.+)"};
    // Accepts both spellings of the label.
    static const kv::re::Pattern colours_line{"COLOU?RS:\\s*(.+)"};
    auto field = [&](const kv::re::Pattern& p) {
        const auto m = p.search(answer);
        return m ? strip_quotes(collapse(m->group(1)), ".") : std::string();
    };
    std::string subject = field(subject_line);
    std::string colours = field(colours_line);
    // One or two words are taken as too little for a subject, and the field is cleared.
    if (word_count(subject) < 3) subject.clear();
    const std::size_t c = word_count(colours);
    // Words are counted, not colours: "deep blue, orange" counts as three.
    if (c < 1 || c > 8) colours.clear();
    return {subject, colours};
}

// Picks items at even distances, including the first and the last when the limit is above one. Ten
// items with a limit of 4 give a step of 3 and the indexes 0, 3, 6 and 9. A limit of 1 gives the
// first item.
Strings spread(const Strings& items, long long limit) {
    const std::size_t n = items.size();
    // The sign is tested before the cast, since a negative limit would turn into a huge unsigned
    // number and return the whole list. Such a limit gives an empty list below.
    if (limit >= 0 && n <= static_cast<std::size_t>(limit)) return items;
    Strings out;
    if (limit <= 0) return out;
    // A limit of 1 would divide by zero, hence the special case. Here n is greater than the limit,
    // so otherwise the step is above 1 and no item is picked twice.
    const double step = limit > 1 ? static_cast<double>(n - 1) / static_cast<double>(limit - 1) : 0.0;
    for (long long i = 0; i < limit; ++i) {
        const auto at = static_cast<std::size_t>(kv::text::round_half_even(static_cast<double>(i) * step));
        // The minimum keeps a rounding error in the last product from reaching past the end.
        out.push_back(items[std::min(at, n - 1)]);
    }
    return out;
}

Strings kit_seen(const Json& reading, std::size_t limit) {
    // A missing field, or one that is no object, is read as an empty object, so the loops below
    // need no further check.
    auto field = [&](const char* key) {
        const Json* v = kv::json::member(&reading, key);
        return v && v->is_object() ? *v : Json::object();
    };
    const Json phrases = field("phrases");
    const Json scenes = field("scenes");
    // Passages in film order: by number, keys that are no number first, the record's order kept on ties.
    auto order = [](const Json& passages) {
        std::vector<std::pair<long long, std::string>> keys;
        for (auto it = passages.begin(); it != passages.end(); ++it) {
            long long n = 0;
            // A number that cannot be parsed keeps the 0 and sorts with the keys that are no
            // number. Sorting by number matters because as text "10" would come before "2".
            if (kv::text::isdecimal(it.key()))
                if (auto parsed = kv::text::parse_int(it.key())) n = *parsed;
            keys.emplace_back(n, it.key());
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return keys;
    };
    // Repeats are dropped before the spread, so a phrase that returns throughout the film cannot
    // take several of the places.
    Strings seen;
    for (const auto& [n, key] : order(phrases)) {
        const Json& list = phrases[key];
        if (!list.is_array()) continue;
        for (const Json& phrase : list)
            if (phrase.is_string() && !phrase.get_ref<const std::string&>().empty() &&
                !contains(seen, phrase.get<std::string>()))
                seen.push_back(phrase.get<std::string>());
    }
    // Scenes are a fallback for a reading whose phrases gave nothing; the two are not mixed.
    if (seen.empty())
        for (const auto& [n, key] : order(scenes)) {
            const Json& scene = scenes[key];
            if (scene.is_string() && !scene.get_ref<const std::string&>().empty() &&
                !contains(seen, scene.get<std::string>()))
                seen.push_back(scene.get<std::string>());
        }
    // Taking the first entries would show the film's beginning alone. Spread over 100 entries, a
    // limit of 3 picks the indexes 0, 50 and 99, where 49.5 is rounded to the even 50.
    return spread(seen, static_cast<long long>(limit));
}

}  // namespace kvbase::reading
