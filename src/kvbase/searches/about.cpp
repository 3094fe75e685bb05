// What a sentence is about, read one way for every stage that asks.

#include <algorithm>
#include <map>
#include <optional>

#include "kvbase/searches.h"
#include "kvbase/visual_words.h"

namespace kvbase::searches {

namespace {

using Strings = std::vector<std::string>;
using Set = std::set<std::string, std::less<>>;

const Set PRONOUNS = {"it", "its", "they", "their", "them", "he", "his", "she", "her"};
const Set MANY_PRONOUNS = {"they", "their", "them"};
// Words that go before a noun inside its own phrase.
const Set DETERMINERS = {"the", "a",    "an",    "this",  "that", "these",   "those", "its",  "their", "his",
                         "her", "some", "two",   "three", "four", "several", "many",  "few",  "every", "each",
                         "no",  "one",  "other", "our",   "your", "both",    "all",   "more", "most"};
// Words that make what follows them a place or a thing acted on, not what does the sentence's deed.
const Set PREPOSITIONS = {
    "in",    "on",      "under",   "over",       "at",      "by",      "from",    "into",    "onto",
    "to",    "toward",  "towards", "with",       "without", "among",   "amongst", "beneath", "below",
    "above", "behind",  "beside",  "near",       "across",  "through", "along",   "past",    "around",
    "round", "upon",    "inside",  "within",     "between", "for",     "of",      "about",   "after",
    "off",   "against", "beyond",  "underneath", "out",     "down",    "up",      "than",    "like"};
// "a pair of egrets": the egrets do the deed.
const Set QUANTITIES = {"pair",   "flock",   "herd",  "group",  "couple", "family", "school", "swarm",
                        "cloud",  "number",  "lot",   "few",    "one",    "two",    "three",  "some",
                        "many",   "most",    "all",   "none",   "each",   "both",   "band",   "pack",
                        "colony", "troop",   "brood", "gaggle", "skein",  "string", "line",   "row",
                        "crowd",  "handful", "dozen", "score"};
// Words after a noun-shaped word that show it is the verb of the word before it.
const Set VERB_AFTER_NOUN = {"its",  "their", "his", "her",  "under",   "down",  "up",     "off",
                             "away", "into",  "out", "back", "beneath", "below", "behind", "low"};
// Words before a word that make it a verb when one of these follows it.
const Set VERB_LEAD = {"it",     "they", "he",    "she",   "that",    "which",  "who",       "to",
                       "will",   "can",  "may",   "might", "must",    "would",  "could",     "should",
                       "does",   "did",  "do",    "often", "then",    "also",   "sometimes", "never",
                       "always", "just", "first", "now",   "quickly", "slowly", "only"};
const Set VERB_AFTER_LEAD = {"its",    "their", "his",  "her", "under", "down",    "up",
                             "off",    "away",  "into", "out", "back",  "beneath", "below",
                             "behind", "a",     "an",   "the", "it",    "them",    "low"};
// "as a horse does", "as herons do".
const Set DOES = {"does", "do",    "did", "would", "might", "can",
                  "will", "could", "may", "must",  "has",   "have"};
// Phrases that name nothing to film: the idiom's head words, its optional middles and the words it names.
struct Idiom {
    Set heads, middles, ends;
};
const std::vector<Idiom>& idioms() {
    static const std::vector<Idiom> table = {
        {{"take", "takes", "took", "taken", "taking"},
         {"no", "little", "any", "much", "some"},
         {"notice", "heed"}},
        {{"pay", "pays", "paid", "paying"},
         {"no", "little", "any", "much", "some", "close"},
         {"attention", "heed"}},
        {{"keep", "keeps", "kept", "keeping"}, {"an", "a", "close", "watchful"}, {"eye"}},
        {{"blink"}, {"of", "an"}, {"eye"}},
        {{"catch", "catches", "caught"}, {"its", "their", "his", "her", "the"}, {"breath", "eye"}},
    };
    return table;
}
// The seasons and hours a sentence can speak of as still to come.
const Set TIMES = {"spring", "summer", "autumn", "fall", "winter",   "morning",  "evening",
                   "night",  "dawn",   "dusk",   "noon", "midnight", "daybreak", "nightfall"};
const Set FUTURE = {"will", "shall", "ll", "until", "till", "soon", "next", "tomorrow", "later", "someday"};
// Words said alike for one and for more than one, and plurals no ending makes.
const Set EITHER_NUMBER = {"fish",  "deer",  "sheep", "trout", "moose", "salmon",
                           "bison", "elk",   "cod",   "squid", "swine", "grouse",
                           "carp",  "perch", "bream", "roach", "tench", "aircraft"};
const Set IRREGULAR_MANY = {"geese", "mice", "oxen",   "children", "women",  "men",       "people", "teeth",
                            "feet",  "lice", "cattle", "calves",   "wolves", "fishermen", "folk"};
// A pronoun that says what it stands for: "It is a long green fish", "They are small birds".
const Set BE = {"is", "are", "was", "were"};
// The kinds a creature is of, as far as this table knows them.
const std::map<std::string, Strings, std::less<>>& kind_table() {
    static const std::map<std::string, Strings, std::less<>> table = {
        {"bird", {"egret",      "heron",    "duck",     "goose",    "swan",          "owl",        "rook",
                  "crow",       "raven",    "jackdaw",  "magpie",   "starling",      "sparrow",    "swallow",
                  "swift",      "martin",   "wren",     "robin",    "thrush",        "blackbird",  "finch",
                  "tit",        "gull",     "seagull",  "tern",     "cormorant",     "kingfisher", "grebe",
                  "coot",       "moorhen",  "hawk",     "kestrel",  "falcon",        "buzzard",    "eagle",
                  "kite",       "harrier",  "osprey",   "pheasant", "partridge",     "pigeon",     "dove",
                  "woodpecker", "curlew",   "lapwing",  "plover",   "sandpiper",     "stork",      "crane",
                  "bittern",    "cuckoo",   "nightjar", "lark",     "skylark",       "pipit",      "wagtail",
                  "warbler",    "puffin",   "penguin",  "pelican",  "flamingo",      "ibis",       "loon",
                  "merganser",  "mallard",  "teal",     "wigeon",   "oystercatcher", "hen",        "chicken",
                  "rooster",    "cockerel", "turkey",   "oxpecker", "vulture",       "albatross",  "gannet",
                  "petrel",     "shag",     "dipper",   "nuthatch", "jay",           "redstart",   "bunting",
                  "goldfinch",  "chaffinch"}},
        {"fish",
         {"pike",   "trout",   "minnow",  "perch",    "carp",    "roach",       "bream",    "salmon",
          "eel",    "tench",   "chub",    "dace",     "gudgeon", "stickleback", "char",     "grayling",
          "barbel", "cod",     "herring", "mackerel", "sole",    "plaice",      "flounder", "shark",
          "ray",    "catfish", "loach",   "sturgeon", "bass",    "tuna"}},
        {"insect", {"firefly", "moth",     "butterfly", "bee",       "bumblebee",   "wasp",
                    "hornet",  "beetle",   "dragonfly", "damselfly", "mayfly",      "gnat",
                    "fly",     "midge",    "ant",       "cricket",   "grasshopper", "ladybird",
                    "ladybug", "mosquito", "cicada",    "glowworm",  "caterpillar", "larva"}},
        {"snake", {"adder", "viper", "grass snake", "python", "cobra", "rattlesnake"}},
        {"snail", {"slug"}},
        {"frog", {"toad"}},
    };
    return table;
}

// "beast", "animal", "creature": a kind every creature is of.
const Set ANY_KIND = {"animal", "beast", "creature", "thing", "one"};

bool letter(char c) {
    return c >= 'a' && c <= 'z';
}

// The crude singular of a word: "owls" "owl", "ponies" "pony", "foxes" "fox"; a word of three letters or
// fewer, or one ending in "ss" or "us", as it is.
std::string singular(std::string_view w) {
    std::string s(w);
    if (w.size() <= 3) return s;
    if (w.ends_with("ies")) return s.substr(0, s.size() - 3) + "y";
    if (w.ends_with("es") && w.size() > 4 &&
        std::string_view("shxz").find(w[w.size() - 3]) != std::string_view::npos)
        return s.substr(0, s.size() - 2);
    if (w.ends_with("s") && !w.ends_with("ss") && !w.ends_with("us")) return s.substr(0, s.size() - 1);
    return s;
}

// A thing the sentence speaks of: what it names or a pronoun stands for, where it stands in the sentence.
struct Said {
    std::string key;  // "" for a pronoun that stands for nothing known
    int number = 1;
    std::size_t at = 0, end = 0;  // its words [at, end)
    bool owner = false;           // "the cow's back"
    bool governed = false;        // "on the back", "for a fish"
    bool pronoun = false;
};

// The word at `i` is inside a phrase led by a word of PREPOSITIONS: a walk back over the words of its own
// phrase (its determiner and at most two words before it) meets one.
bool governed_at(const Strings& words, std::size_t i) {
    std::size_t others = 0;
    bool det = false;
    for (std::size_t j = i; j-- > 0;) {
        const std::string& w = words[j];
        if (w == ",") return false;
        if (PREPOSITIONS.count(w)) {
            // "a pair of egrets", "one of the owls": the egrets, the owl do the deed.
            if (w == "of" && j > 0 && QUANTITIES.count(words[j - 1])) return false;
            return true;
        }
        if (DETERMINERS.count(w)) {
            det = true;
            continue;
        }
        // Past its determiner the phrase has begun: "Under the bank a pike".
        if (det || ++others > 2) return false;
    }
    return false;
}

// The number a word's determiner says, or `number` as the word said it.
int number_by_determiner(const Strings& words, std::size_t i, int number) {
    if (number != 0) return number;
    for (std::size_t j = i, back = 0; j-- > 0 && back < 3; ++back) {
        const std::string& w = words[j];
        if (w == "a" || w == "an" || w == "one" || w == "each" || w == "every" || w == "this" || w == "that")
            return 1;
        if (w == "two" || w == "three" || w == "four" || w == "several" || w == "many" || w == "these" ||
            w == "those" || w == "few" || w == "of")
            return 2;
        if (w == "," || PREPOSITIONS.count(w) || w == "the") break;
    }
    return 0;
}

bool number_fits(int want, int have) {
    return want == 0 || have == 0 || want == have;
}

// The kind a pronoun's sentence names for it ("It is a long green fish": "fish"), where the word is a
// kind the table knows or a thing the caller names; "" when the sentence names none.
std::string named_kind(const Strings& words, const Namer& name, std::size_t& kind_at) {
    if (words.size() < 3 || !PRONOUNS.count(words[0]) || !BE.count(words[1])) return "";
    for (std::size_t j = 2; j < words.size() && j < 8; ++j) {
        const std::string& w = words[j];
        if (w == "," || w == "and" || w == "that" || w == "which" || w == "with" || PREPOSITIONS.count(w))
            break;
        const std::string one = singular(w);
        if (kind_table().count(one) || ANY_KIND.count(one)) {
            kind_at = j;
            return one;
        }
        if (const Naming n = name(words, j); !n.key.empty()) {
            kind_at = j;
            return n.key;
        }
    }
    return "";
}

// The kinds a creature's key is of, as the reader's table knows them ("heron": "bird"); empty when unknown.
std::set<std::string> kinds_of(const std::string& key) {
    std::set<std::string> out;
    for (const auto& [kind, members] : kind_table())
        if (std::find(members.begin(), members.end(), key) != members.end()) out.insert(kind);
    return out;
}

bool of_kind(const std::string& key, const std::string& kind,
             const std::function<std::set<std::string>(const std::string&)>& kind_of) {
    if (key == kind || ANY_KIND.count(kind)) return true;
    const std::set<std::string> kinds = kind_of ? kind_of(key) : kinds_of(key);
    return kinds.count(kind) != 0;
}

}  // namespace

std::vector<SaidWord> sentence_words(std::string_view sentence) {
    const std::string low = scan_lower(sentence);
    std::vector<SaidWord> out;
    auto mark = [&] {
        if (!out.empty() && out.back().word != ",") out.push_back({",", false});
    };
    std::size_t i = 0;
    while (i < low.size()) {
        const char c = low[i];
        if (!letter(c)) {
            if (c == ',' || c == ';' || c == ':' || c == '(' || c == ')') mark();
            // An em or en dash ends a clause too.
            if (low.compare(i, 3, "\xE2\x80\x94") == 0 || low.compare(i, 3, "\xE2\x80\x93") == 0) mark();
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < low.size() && letter(low[j])) ++j;
        std::string word = low.substr(i, j - i);
        // An apostrophe (straight or curly) after the word: "cow's", "owls'", "it's", "don't".
        std::size_t k = j, mark_len = 0;
        if (k < low.size() && low[k] == '\'')
            mark_len = 1;
        else if (low.compare(k, 3, "\xE2\x80\x99") == 0)
            mark_len = 3;
        bool owner = false;
        if (mark_len != 0) {
            k += mark_len;
            std::size_t e = k;
            while (e < low.size() && letter(low[e])) ++e;
            const std::string tail = low.substr(k, e - k);
            if (tail == "s" && PRONOUNS.count(word)) {
                out.push_back({word, false});  // "it's": it is
                word = "is";
            } else if (tail == "s" || tail.empty()) {
                owner = word != "s";
            } else if (tail == "ll") {
                out.push_back({word, false});
                word = "will";
            } else {
                word += tail;  // "don't"
            }
            j = e;
        }
        out.push_back({word, owner});
        i = j;
    }
    if (!out.empty() && out.back().word == ",") out.pop_back();
    return out;
}

std::vector<bool> idle_words(const std::vector<std::string>& words) {
    const std::size_t n = words.size();
    std::vector<bool> idle(n, false);
    const bool future =
        std::any_of(words.begin(), words.end(), [](const std::string& w) { return FUTURE.count(w); });
    auto at = [&](std::size_t j) -> const std::string& {
        static const std::string none;
        return j < n ? words[j] : none;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& w = words[i];
        if (w == ",") continue;
        // Over the determiners only, then up to two words (adjectives) before the phrase's lead.
        std::size_t lead = i;
        for (std::size_t others = 0; lead > 0;) {
            const std::string& b = words[lead - 1];
            if (DETERMINERS.count(b)) {
                --lead;
                continue;
            }
            if (b == "," || PREPOSITIONS.count(b) || b == "as" || b == "way" || others == 2) break;
            ++others;
            --lead;
        }
        const std::string& before = lead > 0 ? words[lead - 1] : at(n);
        // A likeness: "like a hare", "faster than a hare", "the way a heron does", "as a horse does".
        // Not a count: "more than a hundred geese".
        const bool count =
            before == "than" && lead >= 2 &&
            (words[lead - 2] == "more" || words[lead - 2] == "fewer" || words[lead - 2] == "less");
        if (before == "like" || (before == "than" && !count)) idle[i] = true;
        if (before == "way" && lead >= 2 && words[lead - 2] == "the") idle[i] = true;
        if (before == "as" && DOES.count(at(i + 1))) idle[i] = true;
        // A verb: "the otter ducks under the bank", "a bird that swallows its catch".
        const bool word = !DETERMINERS.count(w) && !PRONOUNS.count(w) && !PREPOSITIONS.count(w);
        if (word && i >= 1 && VERB_LEAD.count(words[i - 1]) && VERB_AFTER_LEAD.count(at(i + 1)))
            idle[i] = true;
        // After a noun only a word said as a verb of one ("ducks", "swallows") is read so: "the old heron
        // under the bank" stays a heron.
        if (word && w.ends_with("s") && i >= 2 && DETERMINERS.count(words[i - 2]) &&
            !DETERMINERS.count(words[i - 1]) && !PREPOSITIONS.count(words[i - 1]) && words[i - 1] != "," &&
            VERB_AFTER_NOUN.count(at(i + 1)))
            idle[i] = true;
        // A season or an hour still to come: "in the spring", "by morning" of what will be.
        if (future && TIMES.count(w)) idle[i] = true;
    }
    // Idioms: a head word, its middles, then the word it names nothing by.
    for (std::size_t i = 0; i < n; ++i)
        for (const Idiom& d : idioms()) {
            if (!d.heads.count(words[i])) continue;
            std::size_t k = i + 1;
            while (k < n && k <= i + 3 && d.middles.count(words[k])) ++k;
            if (k < n && d.ends.count(words[k])) idle[k] = true;
        }
    return idle;
}

std::vector<bool> idle_words(const std::vector<SaidWord>& words) {
    Strings plain;
    plain.reserve(words.size());
    for (const SaidWord& w : words) plain.push_back(w.word);
    return idle_words(plain);
}

int word_number(std::string_view word, std::string_view key) {
    if (IRREGULAR_MANY.count(word)) return 2;
    if (EITHER_NUMBER.count(word)) return 0;
    if (word != key && word.ends_with("s")) return 2;
    return 1;
}

std::vector<Topic> sentences_topics(const std::vector<std::string>& sentences, const Namer& name,
                                    const std::vector<bool>& starts,
                                    const std::function<std::set<std::string>(const std::string&)>& kind_of) {
    std::vector<Topic> out;
    out.reserve(sentences.size());
    // The passage so far: each sentence's things and what it was about, latest last.
    struct Heard {
        std::vector<Said> said;
        std::vector<std::string> first;
    };
    std::vector<Heard> passage;
    for (std::size_t s = 0; s < sentences.size(); ++s) {
        if (s < starts.size() && starts[s]) passage.clear();
        const std::vector<SaidWord> sw = sentence_words(sentences[s]);
        Strings words;
        for (const SaidWord& w : sw) words.push_back(w.word);
        const std::vector<bool> idle = idle_words(words);
        std::size_t kind_at = words.size();
        const std::string kind = named_kind(words, name, kind_at);

        // The things said, a pronoun counted where it leads the sentence or a clause, or comes before any
        // thing of the sentence's own.
        std::vector<Said> said;
        bool named_yet = false;
        for (std::size_t i = 0; i < words.size();) {
            const std::string& w = words[i];
            if (w == "," || idle[i] || i == kind_at) {
                ++i;
                continue;
            }
            const bool one = i == 0 && w == "one" && (words.size() == 1 || name(words, 1).key.empty());
            if (PRONOUNS.count(w) || one) {
                const std::string& prev = i > 0 ? words[i - 1] : words[i];
                // A clause led by "it" or "they" goes on about a thing; "and its sound" after the water
                // speaks of the water.
                const bool clause =
                    i == 0 || ((w == "it" || w == "they" || w == "he" || w == "she") &&
                               (prev == "," || prev == "and" || prev == "then" || prev == "as" ||
                                prev == "when" || prev == "while" || prev == "until" || prev == "but"));
                if (!named_yet || clause)
                    // "One lands on a post": one of what the sentence before was about, whatever its number.
                    said.push_back({"",
                                    one                      ? 0
                                    : MANY_PRONOUNS.count(w) ? 2
                                                             : 1,
                                    i, i + 1, false, governed_at(words, i), true});
                ++i;
                continue;
            }
            Naming got = name(words, i);
            if (got.key.empty()) {
                // A pronoun after a word of the place speaks of the place: "the stones beneath it".
                named_yet = named_yet || got.place;
                ++i;
                continue;
            }
            const std::size_t end = std::min(words.size(), i + std::max<std::size_t>(got.span, 1));
            said.push_back({got.key, number_by_determiner(words, i, got.number), i, end, sw[end - 1].owner,
                            governed_at(words, i), false});
            named_yet = true;
            i = end;
        }

        // Each pronoun's thing: one of its number, the kind the sentence names where it names one; the
        // sentence's own things before it when it leads a clause after them, then the sentence before
        // (what it was about first, then the nearest), then further back in the passage.
        for (std::size_t k = 0; k < said.size(); ++k) {
            Said& p = said[k];
            if (!p.pronoun) continue;
            const bool one = words[p.at] == "one";
            auto fits = [&](const Said& t) {
                return !t.key.empty() && number_fits(p.number, t.number) &&
                       (kind.empty() || of_kind(t.key, kind, kind_of));
            };
            std::optional<Said> found;
            for (std::size_t b = k; b-- > 0 && !found;)
                if (!said[b].pronoun && fits(said[b])) found = said[b];
            auto from = [&](const Heard& h) {
                for (const std::string& f : h.first)
                    for (const Said& t : h.said)
                        if (t.key == f && fits(t)) return std::optional<Said>(t);
                for (std::size_t b = h.said.size(); b-- > 0;)
                    if (fits(h.said[b])) return std::optional<Said>(h.said[b]);
                return std::optional<Said>();
            };
            for (std::size_t h = passage.size(); h-- > 0 && !found;) found = from(passage[h]);
            if (!found) continue;
            p.key = found->key;
            p.number = one ? 1 : p.number != 0 ? p.number : found->number;
        }
        std::erase_if(said, [](const Said& t) { return t.key.empty(); });

        Topic topic;
        for (const Said& t : said)
            if (std::find(topic.subjects.begin(), topic.subjects.end(), t.key) == topic.subjects.end())
                topic.subjects.push_back(t.key);
        // What does the deed: the first thing said that is no owner and no thing after "on" or "for", with
        // those joined to it by "and".
        const auto lead =
            std::find_if(said.begin(), said.end(), [](const Said& t) { return !t.owner && !t.governed; });
        if (lead != said.end()) {
            topic.first.push_back(lead->key);
            std::size_t end = lead->end;
            for (auto it = lead + 1; it != said.end(); ++it) {
                bool joined = it->at > end && words[end] == "and";
                for (std::size_t j = end + 1; joined && j < it->at; ++j)
                    joined = DETERMINERS.count(words[j]) != 0;
                if (!joined || it->owner) break;
                if (std::find(topic.first.begin(), topic.first.end(), it->key) == topic.first.end())
                    topic.first.push_back(it->key);
                end = it->end;
            }
        }
        passage.push_back({said, topic.first});
        out.push_back(std::move(topic));
    }
    return out;
}

std::set<std::string> thing_words(const std::set<std::string>& place, const std::set<std::string>& creatures,
                                  const std::set<std::string>& fabric_words) {
    const visual_words::Vocabulary& v = visual_words::vocabulary();
    std::set<std::string> people, out;
    auto take = [](std::set<std::string>& into, const auto& table) {
        for (const auto& w : table) into.emplace(w);
    };
    take(people, v.HUMAN_PERSONS);
    for (const char* family : {"persons", "built_places", "vessels"})
        if (const auto* words = v.FAMILY_TABLES.find(family)) take(family[0] == 'p' ? people : out, *words);
    std::erase_if(people, [](const std::string& w) { return w.ends_with("ing"); });
    take(out, v.VESSEL_WORDS);
    take(out, v.VESSELS_MORE);
    take(out, v.BUILT_MORE);
    take(out, v.MADE_SUBJECTS);
    take(out, v.HUMAN_PLACES);
    take(out, v.MADE_THINGS);
    // The fabric of a settlement and the things of a home are the place a scenery clip shows, not a subject
    // of their own.
    std::set<std::string> fabric = fabric_words;
    if (const auto* words = v.FAMILY_TABLES.find("built_generic")) take(fabric, *words);
    take(fabric, v.SETTLEMENT_WORDS);
    std::erase_if(out, [&](const std::string& w) { return fabric.count(w) != 0; });
    out.merge(people);
    std::erase_if(out, [&](const std::string& w) {
        return w.find(' ') != std::string::npos || place.count(w) || creatures.count(w);
    });
    return out;
}

}  // namespace kvbase::searches
