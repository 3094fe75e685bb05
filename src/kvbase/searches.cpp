// The card searches: the word tests, the cleaning of the reading's phrases, the anchoring of a search, a
// card's searches and the words a sentence says.
#include "kvbase/searches.h"

#include <algorithm>
#include <unordered_set>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/planner_text.h"
#include "kvbase/write_prompts.h"

namespace kvbase::searches {

namespace vw = visual_words;
using namespace planner_text;
using write_prompts::text_of;

namespace {

// In scene_of these words do not use up one of the three places, so "on the deck" leaves just
// "deck". "up" also stands in QUALIFIERS, which clean asks first.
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
// is_thing turns these words down before it asks the vocabulary for a class, so adding a word here
// bars it even when the vocabulary knows it.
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
// Exceptions to the rule that an "ing" ending marks an act. Without its entry, a noun such as
// "railing" would be lost unless the vocabulary classes it.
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
// Exceptions to the "ed" rule in is_thing and clean. That rule starts at five letters, so "seed"
// would pass by length alone, while "breed" and "thatched" depend on the list.
constexpr std::string_view NOUN_ED_LIST[] = {
    "bed", "beds", "breed", "breeds", "creed", "flowerbed", "lakebed", "reed", "reeds", "riverbed", "seabed", "seed",
    "seeds", "shed", "sheds", "sled", "sleds", "steed", "steeds", "streambed", "thatched", "weed", "weeds",
};
// clean keeps these words whatever other list holds them, yet is_thing refuses them, so "misty
// dawn" is cleaned to nothing while "misty harbor" can stay.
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
    // Eighteen digits reach at most 999999999999999999, which fits a 64-bit long, so the sum below
    // needs no overflow check. Leading zeros are accepted: "07" and "7" both give 7.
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
    for (const auto& [key, value] : object.items()) {
        long n = 0;
        // Keys of the same number, such as "7" and "07", share one entry: the first sets its place
        // in the order, the last its value.
        if (chunk_number(key, n)) out.set(n, value_of(value));
    }
    return out;
}

}  // namespace

PhraseMap phrase_map(const Json& object) {
    return chunk_map<Words>(object, [](const Json& value) {
        Words list;
        if (value.is_array())
            for (const Json& item : value) list.push_back(text_of(item));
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
    for (const auto& [key, value] : sentences.items()) out[key] = text_of(value);
    return out;
}

SentenceTexts shot_searches(const Json& shots) {
    SentenceTexts out;
    if (!shots.is_object()) return out;
    out.reserve(shots.size());
    for (const auto& [key, value] : shots.items()) {
        const Json* search = kv::json::member(&value, "search");
        // An entry without a "search" still gets its key, with an empty text.
        out[key] = search == nullptr ? std::string() : text_of(*search);
    }
    return out;
}

// ---- the said set and the word tests ----

namespace {

// The said set gathered in script order: each word not yet in it goes in with its stem.
class SaidGatherer {
  public:
    bool has(std::string_view w) const { return seen_.count(w) != 0; }
    // Both containers hold views, so the text behind w and stem must outlive the gatherer. The
    // inserts are separate because the stem may be the word itself or may have come in before, and
    // words_ must stay free of duplicates.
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
    // The gatherer holds views into these strings, so the vector must not grow by moving them: a
    // short string keeps its characters inside the object, and its views would point at freed
    // memory.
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

// Six letters is the floor, so "going" with five is no act. A word the vocabulary classes is no
// act either, whatever its ending.
bool is_act(std::string_view word) {
    const std::string w = lowered(word);
    if (letters(w) < 6 || !ends_with(w, "ing") || search_words().NOUN_ING.contains(w)) return false;
    return vw::visual_class(w).empty();
}

// The order of the tests decides. The lists and cosmos_far refuse a word first; then a vocabulary
// class accepts it whatever its ending, said or not. An unclassed word must pass the ending tests
// and be in the said set, itself or by its stem.
bool is_thing(std::string_view word, const WordSet& said, bool space) {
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

Words clean(std::string_view phrase, const WordSet& said, bool space) {
    static const kv::re::Pattern lone_s{ART_S};
    const SearchWords& sw = search_words();
    std::string low = scan_lowered(phrase);
    if (vw::detail::is_ascii(low)) {
        // The ASCII word characters are [A-Za-z0-9_], so the lone letters are found by hand.
        auto word_char = [&](std::size_t i) {
            const char c = low[i];
            return az09(c) || (c >= 'A' && c <= 'Z') || c == '_';
        };
        for (std::size_t i = 0; i < low.size(); ++i)
            if (low[i] == 's' && (i == 0 || !word_char(i - 1)) && (i + 1 == low.size() || !word_char(i + 1)))
                low[i] = ' ';
    } else if (low.find('s') != std::string::npos) {
        // Outside ASCII a neighbour such as é is a letter of several bytes, which the byte test
        // above would take for a boundary; the Unicode-aware pattern leaves such an s in place.
        low = lone_s.sub(" ", low);
    }
    Words kept;
    each_run(low, az, az, 1, [&](std::string_view w) {
        const std::size_t n = w.size();
        // A lambda, so the vocabulary is asked only once an ending has put the word in doubt; a
        // classed word is kept despite that ending.
        auto unclassed = [&] { return vw::visual_class(w).empty(); };
        bool keep = true;
        // Qualifiers go first because they overlap the lists below: "up" is in STOP and has two
        // letters, "wide" is in NOT_THINGS, and both must survive beside a thing.
        if (sw.QUALIFIERS.contains(w))
            keep = true;
        else if (sw.STOP.contains(w) || sw.NOT_THINGS.contains(w) || n < 3)
            keep = false;
        else if (ends_with(w, "ly") && n > 4 && unclassed())
            keep = false;
        else if ((ends_with(w, "ical") || ends_with(w, "ological") || ends_with(w, "ous")) && n > 5 && unclassed())
            keep = false;
        else if (ends_with(w, "ing") && !sw.NOUN_ING.contains(w) && unclassed())
            keep = false;
        else if (ends_with(w, "ed") && n > 4 && !sw.NOUN_ED.contains(w) && unclassed())
            keep = false;
        if (keep && !has(kept, w)) kept.emplace_back(w);
    });
    // The cut comes before the test for a thing. "wide dry misty harbor" is cut to "wide dry
    // misty", three qualifiers, and so ends up empty even if the script says "harbor".
    if (kept.size() > MAX_WORDS) kept.resize(MAX_WORDS);
    if (std::none_of(kept.begin(), kept.end(), [&](const std::string& w) { return is_thing(w, said, space); }))
        kept.clear();
    return kept;
}

// A vocabulary class counts even for a qualifier, while an unclassed qualifier does not. An empty
// list is not concrete.
bool concrete(const Words& words, bool space) {
    const WordSet& q = search_words().QUALIFIERS;
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        return !vw::generic_for(w, space) && (!vw::visual_class(w).empty() || !q.contains(w));
    });
}

PhraseMap clean_phrases(const PhraseMap& phrases, const WordSet& said, bool space) {
    PhraseMap out;
    for (const auto& [chunk, list] : phrases) {
        Words kept;
        for (const std::string& p : list) {
            std::string search = join(clean(p, said, space));
            if (!search.empty() && !has(kept, search)) kept.push_back(std::move(search));
        }
        // Stable, so the reading's order holds within the concrete phrases and within the rest;
        // searches_for draws from the front first.
        std::stable_partition(kept.begin(), kept.end(),
                              [&](const std::string& s) { return concrete(split_ws(s), space); });
        // An empty list is stored too; searches_for treats it like a missing one and may use the
        // chunk's creatures instead.
        out.set(chunk, std::move(kept));
    }
    return out;
}

// ---- a search anchored in its place ----

bool _of_anchor(std::string_view w, const Words& aw) {
    if (aw.empty()) return false;
    if (has(aw, w)) return true;
    // A word of [a-z] only is as the stem reads it: its stem is looked up without a copy.
    const bool plain = std::all_of(w.begin(), w.end(), az);
    if (plain ? has(aw, vw::vocabulary().stem_of(w)) : has(aw, vw::stem(w))) return true;
    // Of the two sides only w was stemmed above, so a plural in the anchor is met here: "dock"
    // matches the anchor word "docks" because both are compared without their trailing s.
    auto bare = [](std::string_view s) {
        while (!s.empty() && s.back() == 's') s.remove_suffix(1);
        return s;
    };
    const std::string_view b = bare(w);
    return std::any_of(aw.begin(), aw.end(), [&](const std::string& a) { return bare(a) == b; });
}

namespace {

bool is_vehicle(std::string_view w) {
    static const WordSet* vehicles = vw::vocabulary().PIXABAY_CATEGORY_WORDS.find("transportation");
    return vehicles != nullptr && (vehicles->contains(w) || vehicles->contains(vw::stem(w)));
}

Words first(const Words& words, std::size_t n) {
    return Words(words.begin(), words.begin() + static_cast<long>(std::min(n, words.size())));
}

Words joined(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// With no anchor, or with apart set, the words go out as they are. If scene words remain after the
// filters below, the search is built around the scene; otherwise the place is put on the words.
// MAX_WORDS bounds a cleaned phrase, not this result, which can run to four words or more.
std::string anchored(const Words& words, std::string_view anchor, bool named, std::string_view apart,
                     std::string_view scene) {
    const Words& W = words;
    if (!apart.empty() || anchor.empty()) return join(W);
    const Words A = split_ws(anchor);
    Words S;
    // Scene words that belong to the place are dropped, so a scene that merely repeats the place
    // leaves S empty and the place rules at the end apply.
    for (std::string& s : split_ws(scene))
        if (!_of_anchor(s, A)) S.push_back(std::move(s));
    auto is_anchor = [&](const std::string& w) { return _of_anchor(w, A); };
    if (!S.empty()) {
        const bool nature = std::any_of(W.begin(), W.end(), [](const std::string& w) {
            const std::string_view c = vw::visual_class(w);
            return (c == "setting" || c == "creature") && !vw::generic_for(w, false);
        });
        const bool unclassed_scene =
            std::all_of(S.begin(), S.end(), [](const std::string& s) { return vw::visual_class(s).empty(); });
        // A specific setting or creature in the words outweighs a scene in which no word has a
        // class. One classed scene word is enough to keep the scene.
        if (nature && unclassed_scene) S.clear();
    }
    if (!S.empty()) {
        const bool names_scene = std::any_of(W.begin(), W.end(), [&](const std::string& w) {
            return has(S, w) || has(S, vw::stem(w));
        });
        if (names_scene) {
            const bool vehicle = std::any_of(S.begin(), S.end(), [](const std::string& s) { return is_vehicle(s); });
            // The words already name the scene, so the place's last word is added just when there
            // is room, no place word is there yet and the scene holds no vehicle. With scene
            // "kitchen" and place "stone castle", "kitchen table" can become "kitchen table
            // castle".
            if (W.size() < MAX_WORDS && !vehicle && !A.empty() && std::none_of(W.begin(), W.end(), is_anchor))
                return join(joined(W, {A.back()}));
            return join(W);
        }
        // Here the scene stands in for the place, so place words leave the search; if it held
        // nothing else, it goes out unchanged.
        Words R;
        for (const std::string& w : W)
            if (!is_anchor(w)) R.push_back(w);
        if (R.empty()) return join(W);
        Words Q = joined(first(R, 2), first(S, 2));
        // Two subject words and two scene words make four, so the scene gives way to its last
        // word: "rope barrel" with "lower deck" becomes "rope barrel deck".
        if (Q.size() > MAX_WORDS) Q = joined(first(R, 2), {S.back()});
        // A room replaces the mix above with one word from each source: "iron lamp" in "spiral
        // staircase" at "old lighthouse" becomes "iron staircase lighthouse".
        if (search_words().ROOM_HEADS.contains(S.back())) {
            Q = {R.front(), S.back()};
            if (!A.empty()) Q.push_back(A.back());
        }
        // Two words are left when subject and scene give one each; a named place is then added
        // whole, so a two-word place makes four.
        if (named && Q.size() <= 2) Q = joined(Q, A);
        return join(Q);
    }
    const std::size_t keep = A.size() < 3 ? MAX_WORDS - 1 : 1;
    if (std::any_of(W.begin(), W.end(), is_anchor)) {
        const bool whole = std::all_of(A.begin(), A.end(), [&](const std::string& a) { return has(W, a); });
        // Only part of a longer place is there, so its words are taken out and the whole place
        // goes at the end: "castle gate" at "stone castle" becomes "gate stone castle". The whole
        // test wants exact words, so a plural does not count as the place's word.
        if (A.size() > 1 && !whole) {
            Words own;
            for (const std::string& w : W)
                if (!is_anchor(w)) own.push_back(w);
            return join(joined(first(own, keep), A));
        }
        return join(W);
    }
    // A full phrase gives up words for a named place only: "iron gate tower" at "stone castle"
    // becomes "iron gate stone castle" when named and stays as it is otherwise.
    if (W.size() >= MAX_WORDS) return named ? join(joined(first(W, keep), A)) : join(W);
    return A.size() >= 3 ? join(joined(first(W, keep), A)) : join(joined(W, A));
}

std::string scene_of(std::string_view scene, std::string_view anchor, const WordSet& said, bool space) {
    const SearchWords& sw = search_words();
    Words kept;
    each_run(scan_lowered(scene), az, az, 1, [&](std::string_view w) {
        // The limit counts kept words, so what follows the third is ignored and the third becomes
        // the head tested below.
        if (kept.size() < 3 && !sw.STOP.contains(w)) kept.emplace_back(w);
    });
    if (kept.empty()) return {};
    const Words A = split_ws(anchor);
    if (std::all_of(kept.begin(), kept.end(), [&](const std::string& w) { return _of_anchor(w, A); })) return {};
    const std::string& head = kept.back();
    // The last kept word can sink the whole scene: "castle at night" is refused because "night" is
    // a qualifier.
    if (vw::cosmos_far(head, space) || vw::generic_for(head, space) || sw.NOT_THINGS.contains(head) ||
        sw.QUALIFIERS.contains(head))
        return {};
    if (std::none_of(kept.begin(), kept.end(), [&](const std::string& w) { return is_thing(w, said, space); }))
        return {};
    return join(kept);
}

bool place_alone(std::string_view phrase, std::string_view anchor) {
    return place_alone(phrase, split_ws(anchor));
}

bool place_alone(std::string_view phrase, const Words& A) {
    // The empty cases are answered first, since all_of over no words is true and an empty phrase
    // would pass for the place. With place "old harbor", "misty harbor" is the place alone, and so
    // is "misty dawn", which holds nothing but qualifiers.
    if (A.empty()) return false;
    const Words P = split_ws(phrase);
    if (P.empty()) return false;
    const WordSet& q = search_words().QUALIFIERS;
    return std::all_of(P.begin(), P.end(), [&](const std::string& p) { return _of_anchor(p, A) || q.contains(p); });
}

// ---- card searches ----

std::pair<Words, PassageMap> searches_for(const std::vector<long>& chunks, const PhraseMap& phrases,
                                          std::string_view anchor, const CardOptions& o) {
    Words out;
    PassageMap passages;
    // Lead searches go in without a look at the limit. If they fill it, the rounds below do not
    // run and the passage map stays empty.
    for (const std::string& q : o.lead)
        if (!q.empty() && !has(out, q)) out.push_back(q);
    // Each passage's phrases, its place-alone phrases last.
    const Words place = split_ws(anchor);
    // Runs parallel to chunks: lists[k] belongs to chunks[k], so an entry is pushed even for a
    // chunk with no phrases.
    std::vector<Words> lists;
    for (long c : chunks) {
        const Words* list = phrases.find(c);
        if ((list == nullptr || list->empty()) && o.creatures != nullptr) {
            const Words* named_creatures = o.creatures->find(c);
            if (named_creatures != nullptr && !named_creatures->empty()) list = named_creatures;
        }
        Words sorted = list == nullptr ? Words{} : *list;
        // Works on a copy, so the caller's phrases keep their order. Phrases that name more than
        // the place move to the front and are drawn in earlier rounds.
        std::stable_partition(sorted.begin(), sorted.end(),
                              [&](const std::string& p) { return !place_alone(p, place); });
        lists.push_back(std::move(sorted));
    }
    // Each round takes the phrase at one depth from every passage, so no passage gets a second
    // search before the others had their first. Lists [a1, a2] and [b1] give a1, b1, a2. A round
    // in which no list is deep enough ends the loop.
    for (std::size_t depth = 0; out.size() < o.limit; ++depth) {
        bool found = false;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            if (lists[k].size() <= depth) continue;
            found = true;
            const long c = chunks[k];
            const std::string* scene = o.scenes != nullptr ? o.scenes->find(c) : nullptr;
            const std::string q = anchored(split_ws(lists[k][depth]), anchor, o.named, o.apart,
                                           scene != nullptr ? std::string_view(*scene) : std::string_view());
            // Once the limit is reached, the rest of the round still runs: new searches are
            // dropped, but a passage that leads to a search already taken is recorded for it.
            if (!q.empty() && !has(out, q) && out.size() < o.limit) {
                out.push_back(q);
                passages[q] = {c};
            } else if (!q.empty() && has(out, q)) {
                // A lead search has no entry until a passage arrives at the same text; the lookup
                // makes one then. The check keeps a chunk from being listed twice when two of its
                // phrases come out alike.
                std::vector<long>& served = passages[q];
                if (std::find(served.begin(), served.end(), c) == served.end()) served.push_back(c);
            }
        }
        if (!found) break;
    }
    for (const std::string& q : o.fallback) {
        // Two is the target whatever the limit, so a card that already has two searches takes no
        // fallback.
        if (out.size() >= 2) break;
        if (!q.empty() && !has(out, q)) out.push_back(q);
    }
    // Needed when the leads exceed the limit, or when the limit is below two and a fallback went
    // in. The passage map stays in step: the rounds never take the list past the limit, so the
    // searches they recorded lie before the cut.
    if (out.size() > o.limit) out.resize(o.limit);
    return {std::move(out), std::move(passages)};
}

}  // namespace kvbase::searches
