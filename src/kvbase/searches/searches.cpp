// The card searches: the word tests, the cleaning of the reading's phrases, the anchoring of a search, a
// card's searches and the words a sentence says.
#include "kvbase/searches.h"

#include <algorithm>
#include <unordered_set>

#include "common/re.h"
#include "common/text.h"
#include "common/text_fast.h"
#include "common/json.h"
#include "kvbase/planner_text.h"
#include "kvbase/write_prompts.h"

namespace kvbase::searches {

namespace vw = visual_words;
using namespace planner_text;
using write_prompts::text_of;

namespace {

constexpr std::string_view STOP_LIST[] = {
    "a", "above", "across", "again", "against", "all", "along", "also", "among", "an", "and", "another", "any",
    "are", "around", "as", "at", "away", "back", "be", "been", "behind", "being", "below", "beneath", "beside",
    "between", "billion", "both", "by", "down", "each", "eight", "either", "every", "far", "few", "first", "five",
    "for", "four", "from", "had", "half", "has", "have", "her", "here", "his", "hundred", "in", "into", "is", "it",
    "its", "just", "last", "like", "many", "million", "more", "most", "much", "my", "near", "neither", "next",
    "nine", "no", "not", "of", "off", "on", "one", "only", "onto", "or", "other", "our", "out", "over", "own",
    "same", "seven", "six", "some", "still", "such", "ten", "than", "that", "the", "their", "them", "then", "there",
    "these", "they", "this", "those", "thousand", "three", "through", "to", "two", "under", "up", "very", "was",
    "were", "when", "where", "while", "with", "within", "without", "yet", "your",
};
constexpr std::string_view NOT_THINGS_LIST[] = {
    "absence", "age", "ages", "air", "amber", "ancient", "animal", "animals", "anyone", "appearance", "appearances",
    "area", "areas", "ask", "asks", "attention", "band", "bands", "bare", "beast", "beasts", "begin", "begins",
    "big", "birdsong", "black", "blue", "bottom", "breath", "breathing", "breaths", "breeze", "bright", "brightly",
    "brown", "call", "calling", "calls", "calm", "catch", "catches", "center", "centre", "centuries", "century",
    "chest", "chests", "chill", "clear", "cold", "come", "comes", "constant", "cool", "creature", "creatures",
    "curve", "curves", "dark", "darkening", "darkness", "day", "days", "deep", "deeper", "degree", "degrees",
    "detail", "details", "dim", "dimly", "distance", "distances", "dream", "dreams", "dry", "edge", "edges", "empty",
    "end", "ends", "everyone", "faint", "fall", "falls", "families", "family", "fear", "feature", "features", "feel",
    "feels", "feet", "figure", "figures", "fill", "fills", "find", "finds", "fine", "flat", "foot", "footstep",
    "footsteps", "full", "gentle", "give", "gives", "go", "goes", "golden", "grace", "gram", "grams", "gravity",
    "gray", "great", "green", "grey", "grow", "grows", "hear", "hears", "heart", "hearts", "heat", "heavy", "high",
    "hold", "holds", "hollow", "hollows", "hope", "hot", "hour", "hours", "hurry", "hush", "idea", "ideas", "inch",
    "inches", "keep", "keeps", "kilo", "kilometer", "kilometers", "kilometre", "kilometres", "kilos", "kind",
    "kinds", "know", "knows", "lack", "large", "larger", "layer", "layers", "let", "lets", "lie", "lies", "light",
    "lighter", "line", "lines", "liter", "liters", "litre", "litres", "little", "long", "look", "looks", "loss",
    "love", "low", "make", "makes", "man", "memories", "memory", "men", "meter", "meters", "metre", "metres",
    "middle", "mile", "miles", "mind", "minds", "minute", "minutes", "modern", "moment", "moments", "month",
    "months", "mount", "mounts", "move", "moves", "name", "names", "narrow", "new", "nobody", "nod", "nods", "noise",
    "noises", "object", "objects", "ochre", "old", "older", "orange", "pace", "pale", "part", "particle",
    "particles", "parts", "pass", "passes", "patience", "patient", "pattern", "patterns", "peace", "peaceful",
    "people", "percent", "person", "persons", "piece", "pieces", "pink", "place", "places", "plain", "presence",
    "press", "presses", "pressure", "pull", "pulls", "purple", "push", "pushes", "quick", "quickly", "quiet",
    "quietly", "reach", "reaches", "red", "region", "regions", "rest", "restful", "rhythm", "rhythmically", "rise",
    "rises", "rough", "routine", "say", "says", "scene", "scenes", "scent", "scents", "season", "seasons", "second",
    "seconds", "see", "seem", "seems", "sees", "settle", "settles", "shallow", "shape", "shapes", "sharp", "short",
    "side", "sides", "sight", "sights", "silence", "silent", "silver", "simple", "sit", "sits", "size", "sizes",
    "sleep", "sleeping", "slow", "slowly", "small", "smaller", "smell", "smells", "smooth", "soft", "softly",
    "solitude", "someone", "song", "songs", "sort", "sorts", "sound", "sounds", "source", "sources", "speed",
    "spread", "spreads", "stand", "stands", "start", "starts", "stay", "stays", "steady", "stillness", "stop",
    "stops", "stories", "story", "surface", "surfaces", "take", "takes", "tall", "taste", "tell", "tells",
    "temperature", "texture", "textures", "thick", "thin", "thing", "things", "thought", "thoughts", "time", "times",
    "tiny", "ton", "tonne", "tonnes", "tons", "top", "turn", "turns", "unison", "view", "views", "voice", "voices",
    "wait", "waits", "warm", "warmth", "watch", "watches", "way", "ways", "week", "weeks", "weight", "wet", "white",
    "wide", "wildlife", "wind", "winds", "woman", "women", "word", "words", "world", "worlds", "year", "years",
    "yellow", "young", "zero",
};
constexpr std::string_view NOUN_ING_LIST[] = {
    "awning", "awnings", "bedding", "building", "buildings", "carving", "carvings", "ceiling", "ceilings",
    "clearing", "clearings", "clothing", "crossing", "crossings", "duckling", "ducklings", "dwelling", "dwellings",
    "engraving", "engravings", "etching", "etchings", "evening", "fishing", "fledgling", "fledglings", "gosling",
    "goslings", "hanging", "hangings", "herring", "herrings", "icing", "king", "kings", "landing", "landings",
    "lightening", "lighting", "lightning", "lining", "molding", "mooring", "moorings", "morning", "moulding",
    "netting", "opening", "openings", "painting", "paintings", "paving", "plumbing", "pudding", "railing",
    "railings", "rigging", "ring", "rings", "roofing", "sailing", "sapling", "saplings", "scaffolding", "seedling",
    "seedlings", "shilling", "shillings", "sibling", "siblings", "spring", "springs", "standing", "stocking",
    "stockings", "string", "strings", "trading", "wedding", "whiting", "wing", "wings",
};
constexpr std::string_view NOUN_ED_LIST[] = {
    "bed", "beds", "breed", "breeds", "creed", "flowerbed", "lakebed", "reed", "reeds", "riverbed", "seabed", "seed",
    "seeds", "shed", "sheds", "sled", "sleds", "steed", "steeds", "streambed", "thatched", "weed", "weeds",
};
constexpr std::string_view QUALIFIERS_LIST[] = {
    "aerial", "autumn", "close", "cloudy", "dawn", "detail", "dry", "dusk", "evening", "exterior", "foggy", "frozen",
    "icy", "interior", "midnight", "misty", "moonlit", "morning", "night", "overhead", "rainy", "snowy", "spring",
    "starry", "summer", "sunlit", "sunny", "surface", "surfaces", "texture", "textures", "twilight", "up", "wet",
    "wide", "winter",
};
constexpr std::string_view ROOM_HEADS_LIST[] = {
    "alcove", "alcoves", "attic", "attics", "ceiling", "ceilings", "cellar", "cellars", "chamber", "chambers",
    "corner", "corners", "corridor", "corridors", "door", "doors", "doorway", "doorways", "floor", "floors", "hall",
    "halls", "interior", "interiors", "landing", "passage", "passages", "pool", "pools", "room", "rooms", "stair",
    "staircase", "staircases", "stairs", "stairway", "stairways", "wall", "walls", "window", "windows",
};
constexpr std::string_view WEAK_PLACE_HEADS_LIST[] = {
    "area", "bed", "edge", "field", "floor", "forest", "ground", "land", "place", "plain", "region", "room", "side",
    "station", "system", "valley", "zone",
};
constexpr std::string_view FIRE_KIN_LIST[] = {
    "blaze", "bonfire", "bonfires", "campfire", "campfires", "ember", "embers", "fire", "firelight", "fireplace",
    "fireplaces", "fires", "firewood", "flame", "flames", "hearth", "hearths",
};
constexpr std::string_view LAMP_KIN_LIST[] = {
    "lamp", "lamplight", "lamps", "lantern", "lanterns",
};
constexpr std::string_view CANDLE_KIN_LIST[] = {
    "candle", "candlelight", "candles", "candlestick", "candlesticks",
};

// Keys made only of ASCII digits, as numbers; any other key (or a number too large) is no chunk.
bool chunk_number(const std::string& key, long& out) {
    if (key.empty() || key.size() > 18) return false;
    long n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

}  // namespace

const SearchWords& search_words() {
    static const SearchWords words = [] {
        SearchWords w;
        w.STOP = set_of(STOP_LIST);
        w.NOT_THINGS = set_of(NOT_THINGS_LIST);
        w.NOUN_ING = set_of(NOUN_ING_LIST);
        w.NOUN_ED = set_of(NOUN_ED_LIST);
        w.QUALIFIERS = set_of(QUALIFIERS_LIST);
        w.ROOM_HEADS = set_of(ROOM_HEADS_LIST);
        w.WEAK_PLACE_HEADS = set_of(WEAK_PLACE_HEADS_LIST);
        w.SAID_KIN = {set_of(FIRE_KIN_LIST), set_of(LAMP_KIN_LIST), set_of(CANDLE_KIN_LIST)};
        return w;
    }();
    return words;
}

// ---- chunk maps ----

namespace {

// The chunk-number keys of a JSON object with their values read by `value_of`.
template <class V, class F>
ChunkMap<V> chunk_map(const Json& object, F value_of) {
    ChunkMap<V> out;
    if (!object.is_object()) return out;
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) {
        long n = 0;
        if (chunk_number(key, n)) out.set(n, value_of(value));
    }
    return out;
}

}  // namespace

PhraseMap phrase_map(const Json& object) {
    return chunk_map<Words>(object, [](const Json& value) {
        Words list;
        if (value.is_array()) {
            list.reserve(value.size());
            for (const Json& item : value) list.push_back(text_of(item));
        }
        return list;
    });
}

SceneMap scene_map(const Json& object) {
    return chunk_map<std::string>(object, [](const Json& value) { return text_of(value); });
}

Json to_json(const PhraseMap& phrases) {
    Json out = Json::object();
    for (const auto& [chunk, list] : phrases) out[std::to_string(chunk)] = list;
    return out;
}

SentenceTexts sentence_things(const Json& sentences) {
    SentenceTexts out;
    if (!sentences.is_object()) return out;
    out.reserve(sentences.size());
    for (const auto& [key, value] : sentences.get_ref<const Json::object_t&>())
        out.insert_or_assign(key, text_of(value));
    return out;
}

SentenceTexts shot_searches(const Json& shots) {
    SentenceTexts out;
    if (!shots.is_object()) return out;
    out.reserve(shots.size());
    for (const auto& [key, value] : shots.get_ref<const Json::object_t&>()) {
        const Json* search = kv::json::member(&value, "search");
        out.insert_or_assign(key, search == nullptr ? std::string() : text_of(*search));
    }
    return out;
}

// ---- the said set and the word tests ----

namespace {

// The said set gathered in script order: each word not yet in it goes in with its stem.
class SaidGatherer {
  public:
    bool has(std::string_view w) const { return seen_.count(w) != 0; }
    void add(std::string_view w, std::string_view stem) {
        if (seen_.insert(w).second) words_.push_back(w);
        if (seen_.insert(stem).second) words_.push_back(stem);
    }
    // The set, its words put in in character order.
    WordSet set() {
        std::sort(words_.begin(), words_.end());
        return WordSet(words_);
    }

  private:
    std::unordered_set<std::string_view> seen_;
    std::vector<std::string_view> words_;
};

}  // namespace

WordSet said_set(const std::vector<std::string>& bodies) {
    const vw::Vocabulary& v = vw::vocabulary();
    std::vector<std::string> lows;  // the gathered words look into them (or into the vocabulary's words)
    lows.reserve(bodies.size());
    SaidGatherer said;
    for (const std::string& body : bodies) {
        lows.push_back(scan_lowered(body));
        each_run(lows.back(), az, az, 1, [&](std::string_view w) {
            if (!said.has(w)) said.add(w, v.stem_of(w));  // a run of [a-z] is already as the stem reads a word
        });
    }
    return said.set();
}

bool is_act(std::string_view word) {
    const std::string w = lowered(word);
    if (letters(w) < 6 || !ends_with(w, "ing") || search_words().NOUN_ING.contains(w)) return false;
    return vw::visual_class(w).empty();
}

namespace {

// ---- the word tests on plain words ----
// Most words the tests below see are runs of the letters a to z: lower-cased and trimmed already, so the
// vocabulary's lookups read them as they are, and one lookup of the word's tables answers several tests.

// The word ends with the letters: a check made on every word of a phrase, so it is kept inline.
template <std::size_t N>
bool ends_in(std::string_view w, const char (&tail)[N]) {
    constexpr std::size_t n = N - 1;
    if (w.size() < n) return false;
    for (std::size_t i = n; i-- > 0;)
        if (w[w.size() - n + i] != tail[i]) return false;
    return true;
}


// The search lists, one bit each, in one index: a word's lists are found by one lookup.
enum : std::uint64_t {
    IN_STOP = 1,
    IN_NOT_THINGS = 2,
    IN_QUALIFIERS = 4,
    IN_NOUN_ING = 8,
    IN_NOUN_ED = 16,
    IN_ROOM_HEADS = 32,
    IN_VEHICLES = 64,  // the stock library's transportation words
};

struct ListIndex {
    vw::WordIndex index;
    ListIndex() {
        const SearchWords& sw = search_words();
        index.mark(sw.STOP, IN_STOP);
        index.mark(sw.NOT_THINGS, IN_NOT_THINGS);
        index.mark(sw.QUALIFIERS, IN_QUALIFIERS);
        index.mark(sw.NOUN_ING, IN_NOUN_ING);
        index.mark(sw.NOUN_ED, IN_NOUN_ED);
        index.mark(sw.ROOM_HEADS, IN_ROOM_HEADS);
        if (const WordSet* v = vw::vocabulary().PIXABAY_CATEGORY_WORDS.find("transportation"))
            index.mark(*v, IN_VEHICLES);
    }
};

// The search lists that hold the word exactly as given.
std::uint64_t lists_of(std::string_view w) {
    static const ListIndex lists;
    return lists.index.tables(w);
}

constexpr std::uint64_t CLASSED =
    vw::in::CREATURES | vw::in::COMPOUND_CREATURES | vw::in::SETTING | vw::in::DETAIL;
constexpr std::uint64_t NATURE = vw::in::CREATURES | vw::in::COMPOUND_CREATURES | vw::in::SETTING;
constexpr std::uint64_t FAR = vw::in::COSMOS_FAR | vw::in::COSMOS_SKY | vw::in::GLOBAL_WORDS;

// A plain word's stem and the vocabulary's tables that hold it or its stem.
struct Plain {
    std::string_view stem;
    std::uint64_t tables = 0;       // of the word or its stem
    std::uint64_t stem_tables = 0;  // of its stem: the word's class

    Plain() = default;
    explicit Plain(std::string_view w) : Plain(w, vw::vocabulary().stem_of(w)) {}
    Plain(std::string_view w, std::string_view its_stem) : stem(its_stem) {
        const vw::Vocabulary& v = vw::vocabulary();
        const std::uint64_t own = v.index().tables(w);
        stem_tables = stem == w ? own : v.index().tables(stem);
        tables = own | stem_tables;
    }
    bool classed() const { return (stem_tables & CLASSED) != 0; }
    bool cosmos_far(bool space) const { return !space && (tables & FAR) != 0; }
    bool generic(bool space) const { return (tables & vw::in::GENERIC_WORDS) != 0 || cosmos_far(space); }
};

// is_thing of a plain word whose search lists and tables are known.
bool thing_of(std::string_view w, std::uint64_t lists, const Plain& p, const WordSet& said, bool space) {
    const std::size_t n = w.size();
    if (n < 3 || (lists & (IN_STOP | IN_NOT_THINGS | IN_QUALIFIERS)) != 0) return false;
    if (p.cosmos_far(space)) return false;
    if (p.classed()) return true;
    if (ends_in(w, "ly") && n > 4) return false;
    if (ends_in(w, "ing") && !(lists & IN_NOUN_ING)) return false;
    if (ends_in(w, "ed") && n > 4 && !(lists & IN_NOUN_ED)) return false;
    return said.contains(w) || said.contains(p.stem);
}

// is_thing of a plain word whose search lists are known.
bool thing_plain(std::string_view w, std::uint64_t lists, const WordSet& said, bool space) {
    if (w.size() < 3 || (lists & (IN_STOP | IN_NOT_THINGS | IN_QUALIFIERS)) != 0) return false;
    return thing_of(w, lists, Plain(w), said, space);
}

// ---- words as views ----

// A short list, its first few items kept in place: the phrases, places and scenes read here are of a few
// words, so most lists of their words allocate nothing.
template <class T, std::size_t INLINE = 8>
class Small {
  public:
    void push_back(const T& x) {
        if (n_ < INLINE) {
            inline_[n_++] = x;
            return;
        }
        if (n_ == INLINE) spill_.assign(inline_.begin(), inline_.end());
        spill_.push_back(x);
        ++n_;
    }
    // The first `n` items of the other list after these.
    void append(const Small& other, std::size_t n = std::string::npos) {
        for (std::size_t i = 0; i < other.size() && i < n; ++i) push_back(other[i]);
    }
    const T* begin() const { return n_ > INLINE ? spill_.data() : inline_.data(); }
    const T* end() const { return begin() + n_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const T& operator[](std::size_t i) const { return begin()[i]; }
    const T& front() const { return *begin(); }
    const T& back() const { return end()[-1]; }
    bool has(const T& x) const {
        for (const T& y : *this)
            if (y == x) return true;
        return false;
    }
    void clear() {
        n_ = 0;
        spill_.clear();
    }

  private:
    std::array<T, INLINE> inline_{};
    std::vector<T> spill_;
    std::size_t n_ = 0;
};
using Views = Small<std::string_view, 4>;

// The words joined by single spaces into `out`, whose storage is reused.
void join_into(const Views& words, std::string& out) {
    std::size_t n = words.empty() ? 0 : words.size() - 1;
    for (std::string_view w : words) n += w.size();
    out.assign(n, ' ');
    std::size_t at = 0;
    for (std::string_view w : words) {
        w.copy(out.data() + at, w.size());
        at += w.size() + 1;
    }
}

std::string join_views(const Views& words) {
    std::string out;
    join_into(words, out);
    return out;
}

// A text split as Python splits it, kept as views. The views may point into the object itself, so it never
// moves.
class Split {
  public:
    Split() = default;
    explicit Split(std::string_view s) { read(s); }
    Split(const Split&) = delete;
    Split& operator=(const Split&) = delete;

    void read(std::string_view s) { split_word_views(s, words_, store_); }
    const Views& words() const { return words_; }

  private:
    Views words_;
    Words store_;
};

}  // namespace

bool is_thing(std::string_view word, const WordSet& said, bool space) {
    if (plain_word(word)) return thing_plain(word, lists_of(word), said, space);
    const SearchWords& sw = search_words();
    const std::string w = lowered(word);
    const std::size_t n = letters(w);
    if (n < 3 || sw.STOP.contains(w) || sw.NOT_THINGS.contains(w) || sw.QUALIFIERS.contains(w)) return false;
    if (vw::cosmos_far(w, space)) return false;
    if (!vw::visual_class(w).empty()) return true;
    if (ends_with(w, "ly") && n > 4) return false;
    if (ends_with(w, "ing") && !sw.NOUN_ING.contains(w)) return false;
    if (ends_with(w, "ed") && n > 4 && !sw.NOUN_ED.contains(w)) return false;
    return said.contains(w) || said.contains(vw::stem(w));
}

// ---- cleaning the reading's phrases ----

namespace {

// The phrase lower-cased for the word scan, its lone letters s made spaces.
void lower_for_cleaning(std::string_view phrase, std::string& low) {
    static const kv::re::Pattern lone_s{ART_S};
    if (kv::text::fast::is_ascii(phrase)) {
        // An ASCII text is lowered byte by byte, into the storage `low` already has.
        low.assign(phrase);
        for (char& c : low)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
        low = scan_lowered(phrase);
    }
    if (kv::text::fast::is_ascii(low)) {
        // The ASCII word characters are [A-Za-z0-9_], so the lone letters are found by hand.
        auto word_char = [&](std::size_t i) {
            const char c = low[i];
            return az09(c) || (c >= 'A' && c <= 'Z') || c == '_';
        };
        for (std::size_t i = 0; i < low.size(); ++i)
            if (low[i] == 's' && (i == 0 || !word_char(i - 1)) && (i + 1 == low.size() || !word_char(i + 1)))
                low[i] = ' ';
    } else if (low.find('s') != std::string::npos) {
        low = lone_s.sub(" ", low);
    }
}

// A phrase cleaned: its words, views of its lower-cased text, with what the word tests read of each.
struct Cleaned {
    std::string low;
    Views words;  // none when the phrase names no thing
    std::array<std::uint64_t, MAX_WORDS> lists{};
    std::array<Plain, MAX_WORDS> plain;

    // concrete() of the words.
    bool concrete(bool space) const {
        for (std::size_t i = 0; i < words.size(); ++i)
            if (!plain[i].generic(space) && (plain[i].classed() || !(lists[i] & IN_QUALIFIERS))) return true;
        return false;
    }
};

void clean_into(std::string_view phrase, const WordSet& said, bool space, Cleaned& c) {
    const vw::Vocabulary& v = vw::vocabulary();
    lower_for_cleaning(phrase, c.low);
    Views& kept = c.words;
    kept.clear();
    // Only the first MAX_WORDS distinct words kept count: the scan stops looking once it has them.
    each_run(c.low, az, az, 1, [&](std::string_view w) {
        if (kept.size() >= MAX_WORDS) return;
        const std::uint64_t l = lists_of(w);
        const std::size_t n = w.size();
        auto unclassed = [&] { return v.class_of(w).empty(); };
        bool keep = true;
        if (l & IN_QUALIFIERS)
            keep = true;
        else if ((l & (IN_STOP | IN_NOT_THINGS)) != 0 || n < 3)
            keep = false;
        else if (ends_in(w, "ly") && n > 4 && unclassed())
            keep = false;
        else if ((ends_in(w, "ical") || ends_in(w, "ological") || ends_in(w, "ous")) && n > 5 && unclassed())
            keep = false;
        else if (ends_in(w, "ing") && !(l & IN_NOUN_ING) && unclassed())
            keep = false;
        else if (ends_in(w, "ed") && n > 4 && !(l & IN_NOUN_ED) && unclassed())
            keep = false;
        if (keep && !kept.has(w)) {
            c.lists[kept.size()] = l;
            kept.push_back(w);
        }
    });
    bool thing = false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        c.plain[i] = Plain(kept[i]);
        thing = thing || thing_of(kept[i], c.lists[i], c.plain[i], said, space);
    }
    if (!thing) kept.clear();
}

template <class Range>
bool concrete_words(const Range& words, bool space) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) {
        if (plain_word(w)) {
            const Plain p(w);
            return !p.generic(space) && (p.classed() || !(lists_of(w) & IN_QUALIFIERS));
        }
        return !vw::generic_for(w, space) &&
               (!vw::visual_class(w).empty() || !search_words().QUALIFIERS.contains(w));
    });
}

}  // namespace

Words clean(std::string_view phrase, const WordSet& said, bool space) {
    Cleaned c;
    clean_into(phrase, said, space, c);
    return Words(c.words.begin(), c.words.end());
}

bool concrete(const Words& words, bool space) {
    return concrete_words(words, space);
}

PhraseMap clean_phrases(const PhraseMap& phrases, const WordSet& said, bool space) {
    PhraseMap out;
    Cleaned c;
    std::string search;
    std::vector<std::pair<std::string, bool>> kept;  // (search, concrete)
    for (const auto& [chunk, list] : phrases) {
        kept.clear();
        for (const std::string& p : list) {
            clean_into(p, said, space, c);
            if (c.words.empty()) continue;
            join_into(c.words, search);
            if (std::none_of(kept.begin(), kept.end(), [&](const auto& k) { return k.first == search; }))
                kept.emplace_back(search, c.concrete(space));
        }
        // Concrete ones first, each group in its order.
        Words sorted;
        sorted.reserve(kept.size());
        for (auto& [search, is_concrete] : kept)
            if (is_concrete) sorted.push_back(std::move(search));
        for (auto& [search, is_concrete] : kept)
            if (!is_concrete) sorted.push_back(std::move(search));
        out.set(chunk, std::move(sorted));
    }
    return out;
}

// ---- a search anchored in its place ----

namespace {

std::string_view bare(std::string_view s) {
    while (!s.empty() && s.back() == 's') s.remove_suffix(1);
    return s;
}

template <class Range>
bool of_anchor_words(std::string_view w, const Range& aw) {
    // The word itself among them needs no test of its own: its bare form is then theirs too.
    const std::string_view b = bare(w);
    for (const auto& a : aw)
        if (bare(a) == b) return true;
    if (aw.empty()) return false;
    auto holds = [&](std::string_view x) { return std::find(aw.begin(), aw.end(), x) != aw.end(); };
    // A word of [a-z] only is as the stem reads it: its stem is looked up without a copy.
    return all_az(w) ? holds(vw::vocabulary().stem_of(w)) : holds(vw::stem(w));
}

// The place split once, with its words' trailing s letters removed: what _of_anchor compares a word with.
class Anchor {
  public:
    explicit Anchor(std::string_view anchor) : split_(anchor) {
        for (std::string_view a : split_.words()) bare_.push_back(bare(a));
    }
    const Views& words() const { return split_.words(); }
    // _of_anchor of a plain word whose stem is known.
    bool holds(std::string_view w, std::string_view stem) const {
        // The word itself among them needs no test of its own: its bare form is then theirs too.
        return bare_.has(bare(w)) || (!words().empty() && words().has(stem));
    }
    // _of_anchor of any word.
    bool holds(std::string_view w) const {
        if (words().empty()) return false;
        if (all_az(w)) return holds(w, vw::vocabulary().stem_of(w));
        return bare_.has(bare(w)) || words().has(vw::stem(w));
    }

  private:
    Split split_;
    Views bare_;
};

// A search's words, each with its stem (for a plain word) and whether it is one of the place's, read once
// for the place-alone test and the anchoring.
class Phrase {
  public:
    struct Word {
        std::string_view stem;  // for a plain word
        bool plain = false, anchor = false;
    };
    Phrase() = default;
    Phrase(const Phrase&) = delete;
    Phrase& operator=(const Phrase&) = delete;

    void read(std::string_view phrase, const Anchor& A) {
        split_word_views(phrase, words_, store_);
        read_facts(A);
        alone_ = place_alone(A);
    }
    // The words as given, which must outlive the object.
    void assign(const Words& words, const Anchor& A) {
        words_.clear();
        for (const std::string& w : words) words_.push_back(w);
        read_facts(A);
    }
    const Views& words() const { return words_; }
    const Word& operator[](std::size_t i) const { return facts_[i]; }
    // Nothing but the place (as read): its words are the place's, or qualifiers.
    bool alone() const { return alone_; }

  private:
    bool place_alone(const Anchor& A) const {
        if (A.words().empty() || words().empty()) return false;
        for (std::size_t i = 0; i < words().size(); ++i)
            if (!facts_[i].anchor && !(lists_of(words()[i]) & IN_QUALIFIERS)) return false;
        return true;
    }
    void read_facts(const Anchor& A) {
        facts_.clear();
        const vw::Vocabulary& v = vw::vocabulary();
        for (std::string_view w : words_) {
            Word f;
            f.plain = plain_word(w);
            if (f.plain) f.stem = v.stem_of(w);
            f.anchor = f.plain ? A.holds(w, f.stem) : A.holds(w);
            facts_.push_back(f);
        }
    }
    Views words_;
    Words store_;
    Small<Word, 4> facts_;
    bool alone_ = false;
};

// One passage's scene as the anchoring reads it: its words that are not the place's, and what is asked of
// them alone, read once for all the passage's searches.
class Scene {
  public:
    void read(std::string_view scene, const Anchor& A) {
        split_.read(scene);
        words_.clear();
        unclassed_ = true;
        vehicle_ = false;
        const vw::Vocabulary& v = vw::vocabulary();
        for (std::string_view s : split_.words()) {
            if (plain_word(s)) {
                const std::string_view stem = v.stem_of(s);
                if (A.holds(s, stem)) continue;
                words_.push_back(s);
                unclassed_ = unclassed_ && !(v.index().tables(stem) & CLASSED);
                vehicle_ = vehicle_ || ((lists_of(s) | lists_of(stem)) & IN_VEHICLES) != 0;
            } else {
                if (A.holds(s)) continue;
                words_.push_back(s);
                unclassed_ = unclassed_ && vw::visual_class(s).empty();
                vehicle_ = vehicle_ || ((lists_of(s) | lists_of(vw::stem(s))) & IN_VEHICLES) != 0;
            }
        }
        room_ = !words_.empty() && (lists_of(words_.back()) & IN_ROOM_HEADS) != 0;
    }
    const Views& words() const { return words_; }
    bool unclassed() const { return unclassed_; }  // no word of it the vocabulary classes
    bool vehicle() const { return vehicle_; }      // a word of it names a vehicle
    bool room() const { return room_; }            // its last word heads a room

  private:
    Split split_;
    Views words_;
    bool unclassed_ = true, vehicle_ = false, room_ = false;
};

// anchored() for a place that is given and nothing apart, into `out`.
void anchored_in(const Phrase& phrase, const Anchor& anchor, bool named, const Scene& scene,
                 std::string& out) {
    const Views& W = phrase.words();
    const Views& A = anchor.words();
    const Views& S = scene.words();
    bool any_anchor = false;
    for (std::size_t i = 0; i < W.size(); ++i) any_anchor = any_anchor || phrase[i].anchor;
    bool with_scene = !S.empty();
    if (with_scene && scene.unclassed()) {
        bool nature = false;
        for (std::size_t i = 0; i < W.size() && !nature; ++i) {
            if (!phrase[i].plain) {
                const std::string_view c = vw::visual_class(W[i]);
                nature = (c == "setting" || c == "creature") && !vw::generic_for(W[i], false);
            } else {
                const Plain p(W[i], phrase[i].stem);
                nature = (p.stem_tables & NATURE) != 0 && !p.generic(false);
            }
        }
        if (nature) with_scene = false;
    }
    if (with_scene) {
        bool names_scene = false;
        for (std::size_t i = 0; i < W.size() && !names_scene; ++i)
            names_scene = S.has(W[i]) || (phrase[i].plain ? S.has(phrase[i].stem) : S.has(vw::stem(W[i])));
        if (names_scene) {
            if (W.size() < MAX_WORDS && !scene.vehicle() && !A.empty() && !any_anchor) {
                Views Q = W;
                Q.push_back(A.back());
                return join_into(Q, out);
            }
            return join_into(W, out);
        }
        Views R;
        for (std::size_t i = 0; i < W.size(); ++i)
            if (!phrase[i].anchor) R.push_back(W[i]);
        if (R.empty()) return join_into(W, out);
        Views Q;
        Q.append(R, 2);
        Q.append(S, 2);
        if (Q.size() > MAX_WORDS) {
            Q.clear();
            Q.append(R, 2);
            Q.push_back(S.back());
        }
        if (scene.room()) {
            Q.clear();
            Q.push_back(R.front());
            Q.push_back(S.back());
            if (!A.empty()) Q.push_back(A.back());
        }
        if (named && Q.size() <= 2) Q.append(A);
        return join_into(Q, out);
    }
    const std::size_t keep = A.size() < 3 ? MAX_WORDS - 1 : 1;
    Views Q;
    if (any_anchor) {
        const bool whole = std::all_of(A.begin(), A.end(), [&](std::string_view a) { return W.has(a); });
        if (A.size() > 1 && !whole) {
            for (std::size_t i = 0; i < W.size() && Q.size() < keep; ++i)
                if (!phrase[i].anchor) Q.push_back(W[i]);
            Q.append(A);
            return join_into(Q, out);
        }
        return join_into(W, out);
    }
    if (W.size() >= MAX_WORDS && !named) return join_into(W, out);
    Q.append(W, W.size() >= MAX_WORDS || A.size() >= 3 ? keep : std::string::npos);
    Q.append(A);
    return join_into(Q, out);
}

}  // namespace

bool _of_anchor(std::string_view w, const Words& aw) {
    return of_anchor_words(w, aw);
}

std::string anchored(const Words& words, std::string_view anchor, bool named, std::string_view apart,
                     std::string_view scene) {
    if (!apart.empty() || anchor.empty()) return join(words);
    const Anchor A(anchor);
    Phrase W;
    W.assign(words, A);
    Scene S;
    S.read(scene, A);
    std::string out;
    anchored_in(W, A, named, S, out);
    return out;
}

std::string scene_of(std::string_view scene, std::string_view anchor, const WordSet& said, bool space) {
    const std::string low = scan_lowered(scene);
    Views kept;
    std::array<std::uint64_t, 3> lists{};
    each_run(low, az, az, 1, [&](std::string_view w) {
        if (kept.size() >= 3) return;
        const std::uint64_t l = lists_of(w);
        if (l & IN_STOP) return;
        lists[kept.size()] = l;
        kept.push_back(w);
    });
    if (kept.empty()) return {};
    const Anchor A(anchor);
    if (std::all_of(kept.begin(), kept.end(), [&](std::string_view w) { return A.holds(w); })) return {};
    // The head is a run of [a-z]: the far-cosmos and generic tests read its tables.
    if (Plain(kept.back()).generic(space) || (lists[kept.size() - 1] & (IN_NOT_THINGS | IN_QUALIFIERS)) != 0)
        return {};
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (thing_plain(kept[i], lists[i], said, space)) return join_views(kept);
    return {};
}

bool place_alone(std::string_view phrase, std::string_view anchor) {
    const Anchor A(anchor);
    Phrase P;
    P.read(phrase, A);
    return P.alone();
}

bool place_alone(std::string_view phrase, const Words& A) {
    if (A.empty()) return false;
    const Split P(phrase);
    if (P.words().empty()) return false;
    return std::all_of(P.words().begin(), P.words().end(), [&](std::string_view p) {
        return of_anchor_words(p, A) || (lists_of(p) & IN_QUALIFIERS) != 0;
    });
}

// ---- card searches ----

std::pair<Words, PassageMap> searches_for(const std::vector<long>& chunks, const PhraseMap& phrases,
                                          std::string_view anchor, const CardOptions& o) {
    Words out;
    PassageMap passages;
    for (const std::string& q : o.lead)
        if (!q.empty() && !has(out, q)) out.push_back(q);
    const Anchor place(anchor);
    // Without a place, or apart from it, a search is its phrase's own words.
    const bool own_words = !o.apart.empty() || anchor.empty();
    // Each passage's phrases read once, its place-alone phrases last; and its scene, read once.
    struct Passage {
        const Words* list = nullptr;
        std::size_t begin = 0, end = 0;  // its phrases in `order`
        Scene scene;
    };
    std::vector<Passage> at(chunks.size());
    std::size_t total = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const long c = chunks[k];
        const Words* list = phrases.find(c);
        if ((list == nullptr || list->empty()) && o.creatures != nullptr) {
            const Words* named_creatures = o.creatures->find(c);
            if (named_creatures != nullptr && !named_creatures->empty()) list = named_creatures;
        }
        at[k].list = list;
        if (list != nullptr) total += list->size();
    }
    // A card's phrases are usually few: they are read into place, and only many go on the heap.
    std::array<Phrase, 16> few;
    std::vector<Phrase> many(total > few.size() ? total : 0);
    Phrase* const read = total > few.size() ? many.data() : few.data();
    std::vector<std::size_t> order;  // places in `read`, passage by passage
    order.reserve(total);
    for (std::size_t k = 0, next = 0; k < chunks.size(); ++k) {
        Passage& passage = at[k];
        passage.begin = order.size();
        if (passage.list != nullptr) {
            const std::size_t first = next;
            for (const std::string& p : *passage.list) {
                read[next].read(p, place);
                if (!read[next].alone()) order.push_back(next);
                ++next;
            }
            for (std::size_t i = first; i < next; ++i)
                if (read[i].alone()) order.push_back(i);
        }
        passage.end = order.size();
        if (!own_words) {
            const std::string* scene = o.scenes != nullptr ? o.scenes->find(chunks[k]) : nullptr;
            passage.scene.read(scene != nullptr ? std::string_view(*scene) : std::string_view(), place);
        }
    }
    out.reserve(out.size() + std::min(o.limit, total));
    std::string q;
    for (std::size_t depth = 0; out.size() < o.limit; ++depth) {
        bool found = false;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            const Passage& passage = at[k];
            if (passage.end - passage.begin <= depth) continue;
            found = true;
            const long c = chunks[k];
            const Phrase& phrase = read[order[passage.begin + depth]];
            if (own_words)
                join_into(phrase.words(), q);
            else
                anchored_in(phrase, place, o.named, passage.scene, q);
            if (q.empty()) continue;
            if (!has(out, q)) {
                if (out.size() < o.limit) {
                    passages[q] = {c};
                    out.push_back(q);
                }
            } else {
                std::vector<long>& served = passages[q];
                if (std::find(served.begin(), served.end(), c) == served.end()) served.push_back(c);
            }
        }
        if (!found) break;
    }
    for (const std::string& q : o.fallback) {
        if (out.size() >= 2) break;
        if (!q.empty() && !has(out, q)) out.push_back(q);
    }
    if (out.size() > o.limit) out.resize(o.limit);
    return {std::move(out), std::move(passages)};
}

}  // namespace kvbase::searches
