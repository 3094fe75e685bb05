// The script world readers: from a script's own words, whether it is set in the deep earth, the deep sea,
// the cosmos or the human world, which named place anchors the human world, what hour and era its title
// sets, which moods, under-world names and apart signs its footage rules get, and which stock categories
// its footage is asked under. Every reader is a pure function of its arguments and the vocabulary.
#include <algorithm>
#include <deque>
#include <iterator>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words/text.h"
#include "kvbase/visual_words/walk.h"

namespace kvbase::visual_words {

namespace {

using namespace detail;

// Turns text into tokens in three ways: body walks with table facts, name tokens that keep
// capitals and punctuation, and plain a-z words for titles, topics and places. The body readers
// take their walks from `walks_for`, which shares them and their token cache between calls on one
// thread, then count mentions and hold the counts against floors. The human world decision chains
// marks, creature mentions and a share of the whole. The place anchor works on name tokens alone:
// it gathers evidence for each capitalised run, settles it once the whole text is read, and ranks
// what is left.
constexpr std::string_view CURLY_APOSTROPHE = "\u2019", LEFT_QUOTE = "\u201C", RIGHT_QUOTE = "\u201D";

bool ascii_letter(char c) {
    return ascii_lower(c) || ascii_upper(c);
}

// A raw or name token's stem: the token is lower-case ASCII already, so only its outer apostrophes go.
std::string_view stem_tok(const Vocabulary& v, std::string_view tok) {
    return v.stem_of(without_apostrophes(tok));
}

// The tables that hold a lower-case token or its stem.
std::uint64_t tables_or_stem(const Vocabulary& v, std::string_view tok) {
    std::string_view s = stem_tok(v, tok);
    // The two bit sets are joined, so a caller's `&` test passes when either the token or its stem
    // is in a table. A token that is its own stem is looked up once.
    return v.index().tables(tok) | (s == tok ? 0 : v.index().tables(s));
}

bool either_in(const WordSet& set, std::string_view w, std::string_view s) {
    return set.contains(w) || set.contains(s);
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_lower(c);
    return out;
}

// Python's isupper() on an ASCII token: a cased letter, and no lower-case one.
bool all_upper(std::string_view s) {
    return std::any_of(s.begin(), s.end(), ascii_upper) && std::none_of(s.begin(), s.end(), ascii_lower);
}

}  // namespace

// ---- Tokens -----------------------------------------------------------------------------------------------

std::shared_ptr<BodyWalks> detail::walks_for(const std::vector<std::string>& bodies) {
    // A few lists, as the readers ask of a script's bodies and of a single body or word list in turn.
    thread_local std::array<std::shared_ptr<BodyWalks>, 4> kept;
    // The slots are filled in turn, and a match does not move `next`: after lists A, B, C and D, a
    // fifth list replaces A even if A was asked for a moment ago. List and counter are both per
    // thread, so no lock is taken.
    thread_local std::size_t next = 0;
    for (const auto& held : kept)
        if (held != nullptr && held->bodies.size() == bodies.size() && held->bodies == bodies) return held;
    auto& slot = kept[next];
    next = (next + 1) % kept.size();
    // The entry holds its own copy of the bodies, so a later change to the caller's list cannot
    // alter what the entry matches. The caller gets a shared pointer and may go on reading its
    // walks after the slot has been given to another list.
    slot = std::make_shared<BodyWalks>(bodies);
    return slot;
}

namespace {

// The name pattern's tokens of `s`, each given to `f`: a view of `s` where the token is written as it is
// read, else built in one buffer (a curly apostrophe read as the straight one), so a view lives for its call.
template <class F>
void for_name_tokens(std::string_view s, F&& f) {
    std::string tok;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (ascii_letter(c)) {
            // A capital takes letters of either case after it; a lower-case letter only lower-case ones.
            const bool capital = ascii_upper(c);
            const std::size_t b = i++;
            bool curly = false;
            // "McKay" stays one token, while "iPhone" is cut into "i" and "Phone". An apostrophe
            // is taken wherever it follows the token's first letter, even at the end, so "dogs'"
            // keeps its own.
            while (i < n) {
                if (capital ? ascii_letter(s[i]) : ascii_lower(s[i])) {
                    ++i;
                } else if (s[i] == '\'') {
                    ++i;
                } else if (s.compare(i, CURLY_APOSTROPHE.size(), CURLY_APOSTROPHE) == 0) {
                    curly = true;
                    i += CURLY_APOSTROPHE.size();
                } else {
                    break;
                }
            }
            const std::string_view raw = s.substr(b, i - b);
            if (!curly) {
                f(raw);
                continue;
            }
            tok.clear();
            for (std::size_t j = 0; j < raw.size();) {
                if (static_cast<unsigned char>(raw[j]) >= 0x80) {  // inside a token only the curly apostrophe
                    tok += '\'';
                    j += CURLY_APOSTROPHE.size();
                } else {
                    tok += raw[j++];
                }
            }
            f(std::string_view(tok));
            continue;
        }
        // Punctuation marks are tokens of their own because `place_anchor` needs them: they end a
        // run of capitals, open a sentence and show that no noun follows a name.
        if (std::string_view(".!?;:,\"()").find(c) != std::string_view::npos) {
            f(s.substr(i, 1));
            ++i;
            continue;
        }
        // A curly quote is three bytes in UTF-8, hence the 3 here and in the step below. Both
        // curly quotes are given as the straight one, so a reader tests for a single character.
        if (s.compare(i, 3, LEFT_QUOTE) == 0 || s.compare(i, 3, RIGHT_QUOTE) == 0) {
            f(std::string_view("\""));
            i += 3;
            continue;
        }
        // Any other byte ends a token and is dropped: spaces, digits, hyphens and the bytes of
        // accented letters. "Mid-Atlantic" gives "Mid" and "Atlantic", with no sign that they were
        // joined.
        ++i;
    }
}

}  // namespace

// The view handed to `f` lasts for that call only, since a token with a curly apostrophe sits in a
// buffer that the next such token overwrites. A callback that keeps tokens must copy them.
void each_name_token(std::string_view s, const std::function<void(std::string_view)>& f) {
    for_name_tokens(s, f);
}

// Lower-cases first and then cuts at everything outside a-z, so "Earth's 2 cores" gives "earth",
// "s" and "cores". A table word holding a digit, a hyphen or an apostrophe can therefore not equal
// one of these words.
std::vector<std::string> az_words(std::string_view text) {
    const std::string low = lowered(text);
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < low.size()) {
        if (!ascii_lower(low[i])) {
            ++i;
            continue;
        }
        std::size_t b = i;
        while (i < low.size() && ascii_lower(low[i])) ++i;
        out.emplace_back(low.substr(b, i - b));
    }
    return out;
}

// ---- The deep earth and the deep sea ----------------------------------------------------------------------

namespace {

// The script's words counted by stem, only those whose stem is in `wanted` (the others are never read).
Counts stem_counts(const std::vector<std::string>& bodies, const WordSet& wanted) {
    // `held` must stay in scope for the whole loop: the walks store pointers to facts that live in
    // its cache.
    const auto held = walks_for(bodies);
    Counts counts;
    each_token_fact(bodies, held->walks, held->cache, [&](const TokenFacts& f) {
        if (wanted.contains(f.stem_text)) counts.add(f.stem_text);
    });
    return counts;
}

}  // namespace

// Two tests must both pass: enough different structure words that each reach the floor, and enough
// mentions over the whole table. Text words are counted by stem and looked up in the table as it
// is written, so entries have to be stems, and a structure word has to be in DEEP_EARTH_WORDS too
// or its count stays zero.
bool deep_earth_topic(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    const Counts counts = stem_counts(bodies.list(), v.DEEP_EARTH_WORDS);
    // A floor of zero or less would let words nobody said pass as layers, since their count of 0
    // would reach it. At least one mention is asked whatever the caller gives.
    const long floor = std::max(1L, min_mentions);
    long layers = 0, total = 0;
    for (const auto& w : v.DEEP_EARTH_STRUCTURE)
        if (counts[w] >= floor) ++layers;
    // A word said fewer times than the floor still adds its mentions.
    for (const auto& w : v.DEEP_EARTH_WORDS) total += counts[w];
    return layers >= DEEP_EARTH_DISTINCT && total >= DEEP_EARTH_MENTIONS;
}

bool deep_sea_topic(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    // The sea tables hold full forms, unlike the deep earth's, so their words are stemmed before
    // the script's stems are matched against them.
    WordSet stems;
    for (const WordSet* table : {&v.DEEP_SEA_STRONG, &v.DEEP_SEA_WEAK})
        for (const auto& w : *table) stems.insert(v.stem(w));
    const Counts counts = stem_counts(bodies.list(), stems);
    const long floor = std::max(1L, min_mentions);
    // Both sets hold stems, so two table forms with one stem count once towards breadth, though
    // each of them adds to the total further down.
    WordSet strong, distinct;
    for (const auto& w : v.DEEP_SEA_STRONG) {
        std::string s = v.stem(w);
        if (counts[s] >= floor) strong.insert(s);
    }
    distinct = strong;
    for (const auto& w : v.DEEP_SEA_WEAK) {
        std::string s = v.stem(w);
        if (counts[s] >= floor) distinct.insert(s);
    }
    // Every table word adds its stem's count: "trench" and "trenches" both stand, so a trench counts twice.
    WordSet words = v.DEEP_SEA_STRONG;
    words.merge(v.DEEP_SEA_WEAK);
    long total = 0;
    for (const auto& w : words) total += counts[v.stem(w)];
    // Weak words help to reach the breadth and the total, but without one strong word at the floor
    // they decide nothing, however often they are said.
    return !strong.empty() && static_cast<long>(distinct.size()) >= DEEP_SEA_DISTINCT &&
           total >= DEEP_SEA_MENTIONS;
}

std::string deep_earth_kind(std::string_view word) {
    const Vocabulary& v = vocabulary();
    const std::string w = lowered(word);
    // The word as given is tried before its stem, so an entry for a full form wins over the entry
    // for its stem. When neither is in the table the answer is the empty string.
    if (const std::string* kind = v.DEEP_EARTH_KINDS.find(w)) return *kind;
    const std::string* kind = v.DEEP_EARTH_KINDS.find(v.stem(w));
    return kind == nullptr ? std::string() : *kind;
}

std::string deep_earth_second(std::string_view kind) {
    const std::string* second = vocabulary().DEEP_EARTH_SECOND.find(stripped(kind));
    return second == nullptr ? std::string() : *second;
}

bool underwater_place(std::string_view place, const std::vector<std::string>& things) {
    std::string text(place);
    // The space keeps the last word of one text from running into the first of the next, which
    // would make a word neither of them says. The words are then matched unstemmed, so a plural
    // counts only if the sign table lists it.
    for (const auto& t : things) text += " " + t;
    const Vocabulary& v = vocabulary();
    for (const auto& w : az_words(text))
        if (v.UNDERWATER_SIGNS.contains(w)) return true;
    return false;
}

// ---- Under-world names, general-scene moods and apart signs ----------------------------------------------

WordSet under_free(const std::vector<std::string>& said_words) {
    WordSet said;
    for (const auto& w : said_words) said.insert(lowered(w));
    WordSet names;
    // One said sign is enough to free all the names of its family, and the families add up. The
    // said words were lower-cased above, the signs are compared as they stand, so the table must
    // be in lower case.
    for (const auto& [family, kin] : vocabulary().UNDER_KIN) {
        const auto& [signs, freed] = kin;
        if (std::any_of(signs.begin(), signs.end(), [&](const std::string& s) { return said.contains(s); }))
            names.merge(freed);
    }
    return names;
}

// Indoors there are no moods at all. Outdoors the moods come back in table order, not in the order
// the script says their signs.
std::vector<std::string> general_scene(const std::function<bool(std::string_view)>& said, bool outdoors) {
    std::vector<std::string> moods;
    if (!outdoors) return moods;
    for (const auto& mood : vocabulary().GENERAL_MOODS)
        for (const auto& w : *mood.signs)
            if (said(w)) {
                // The break leaves the sign loop only: a mood with several said signs is listed
                // once, and the next mood is still tried.
                moods.push_back(mood.mood);
                break;
            }
    return moods;
}

// A family the table does not know gets no entry rather than an empty list, so a caller cannot
// count on a key for every family it asked about.
std::map<std::string, WordList> apart_signs(const std::vector<std::string>& families) {
    const std::set<std::string> names(families.begin(), families.end());  // distinct, in character order
    std::map<std::string, WordList> out;
    for (const auto& name : names)
        if (const WordList* signs = vocabulary().APART_SIGNS.find(name)) out.emplace(name, *signs);
    return out;
}

// ---- The cosmos -------------------------------------------------------------------------------------------

bool space_topic(const std::vector<std::string>& words) {
    const Vocabulary& v = vocabulary();
    // The input is a word list, not bodies to walk, so the call keeps a cache of its own and
    // leaves the thread's kept walks alone.
    TokenCache cache(v);
    WordSet stems;
    long cosmos = 0, settings = 0;
    for (const auto& item : words) {
        Norm n(item, Trim::SPACE);
        std::string_view w = n.view();
        if (w.empty()) continue;
        const TokenFacts& f = cache.of(w);
        if (v.SPACE_WORDS.contains(w) || v.SPACE_WORDS.contains(f.stem_text)) {
            // `stems` measures breadth and `cosmos` measures weight: one cosmos word said ten
            // times adds a single stem but ten mentions.
            stems.insert(f.stem_text);
            ++cosmos;
        }
        // A cosmos word the lexicon classes as a setting counts on both sides.
        if (f.cls == "setting") ++settings;
    }
    // With no setting words the second test asks for 0 or more and passes, so breadth decides
    // alone. Otherwise the cosmos mentions must reach the given share of the setting mentions.
    return static_cast<long>(stems.size()) >= SPACE_TOPIC_WORDS &&
           static_cast<double>(cosmos) >= SPACE_TOPIC_SHARE * static_cast<double>(settings);
}

std::string topic_phenomenon(std::string_view topic) {
    const Vocabulary& v = vocabulary();
    const std::vector<std::string> words = az_words(topic);
    // The space at each end lets the search below find whole words at the edges too: " northern
    // lights " holds " lights " but not " light ". Punctuation is gone by now, so a phrase also
    // matches across a comma or a hyphen in the topic.
    const std::string padded = " " + kv::text::join(" ", words) + " ";
    // The first phrase in table order wins, matched as whole words.
    for (const auto& [phrase, event] : v.TOPIC_SYNONYMS)
        if (padded.find(" " + phrase + " ") != std::string::npos) return event;
    // Only reached when no phrase matched. The words are tried in the topic's order, each by its
    // stem first, and the form returned is the one found in the table. A topic that matches
    // nothing gives the empty string.
    for (const auto& w : words) {
        std::string s = v.stem(w);
        if (v.TOPIC_PHENOMENA.contains(s)) return s;
        if (v.TOPIC_PHENOMENA.contains(w)) return w;
    }
    return {};
}

bool _proper_moon(std::string_view text) {
    static const kv::re::Pattern MOON{R"(\bMoon\b)"};
    for (const auto& m : MOON.finditer(text)) {
        // A capital at the very start, or right after ".", "!" or "?", may be there only because a
        // sentence opens, so it proves nothing and the search goes on to the next match.
        std::string_view before = _text_before(text, static_cast<std::size_t>(m.start()));
        if (!before.empty() && std::string_view(".!?").find(before.back()) == std::string_view::npos)
            return true;
    }
    return false;
}

namespace {

// The order of the tests is the rule. "lunar" or a proper "Moon" says yes before anything can say
// no, so a script with both "over the Moon" and "the moons of Jupiter" is about Earth's. Next the
// plural "moons" or a moon named in SPACE_MOONS says no. Only then does a plain "moon" say yes,
// and a script without one gives false.
template <class Said>
bool moon_is_earths_of(const std::vector<std::string>& bodies, const Said& counts) {
    static const kv::re::Pattern MOONS{R"(\bmoons\b)", kv::re::IGNORECASE};
    static const kv::re::Pattern MOON{R"(\bmoon\b)", kv::re::IGNORECASE};
    if (_mentions(counts, _forms_of("lunar"), 1) >= 1) return true;
    if (std::any_of(bodies.begin(), bodies.end(), [](const std::string& b) { return _proper_moon(b); }))
        return true;
    if (std::any_of(bodies.begin(), bodies.end(),
                    [](const std::string& b) { return MOONS.search(b).has_value(); }))
        return false;
    for (const auto& moon : vocabulary().SPACE_MOONS)
        if (_mentions(counts, _forms_of(moon), 1) >= 1) return false;
    return std::any_of(bodies.begin(), bodies.end(),
                       [](const std::string& b) { return MOON.search(b).has_value(); });
}

}  // namespace

// The mention floor is the caller's; one mention of any sign decides here.
bool moon_is_earths(const Bodies& bodies, const SaidCounter& counts, long /*min_mentions*/) {
    return moon_is_earths_of(bodies.list(), counts);
}

bool moon_is_earths(const Bodies& bodies, const SaidSet& counts, long /*min_mentions*/) {
    return moon_is_earths_of(bodies.list(), counts);
}

bool cosmos_place(std::string_view place) {
    const Vocabulary& v = vocabulary();
    std::vector<std::string> words = az_words(place);
    static const WordSet LEADING{"the", "a", "an", "our", "this"};
    auto first =
        std::find_if(words.begin(), words.end(), [](const std::string& w) { return !LEADING.contains(w); });
    // Drops the opening run of articles and the like, but not those further in. A place made of
    // nothing else, such as "the", is left empty and is no cosmos place.
    words.erase(words.begin(), first);
    if (words.empty()) return false;
    // Were "asteroid belt" an entry, "the main asteroid belt" would match: the phrase is now 18
    // characters, the entry 13, and the character at 18 - 13 - 1 = 4 is a space. Equal sizes are
    // tested first, since there is then no character before the entry to read.
    const std::string phrase = kv::text::join(" ", words);
    // An entry, or a phrase that ends with one as whole words.
    for (const auto& entry : v.COSMOS_PLACES)
        if (ends_with(phrase, entry) &&
            (phrase.size() == entry.size() || phrase[phrase.size() - entry.size() - 1] == ' '))
            return true;
    // Failing a listed phrase, the last word alone can decide, and it is matched without stemming.
    return v.SPACE_BODIES.contains(words.back());
}

// ---- The title's hour and era -----------------------------------------------------------------------------

std::string title_hour(std::string_view title) {
    // The table's order settles a title with signs of two hours: the hour listed first is
    // returned, wherever its sign stands in the title. No sign gives the empty string.
    const std::vector<std::string> words = az_words(title);
    for (const auto& [hour, signs] : vocabulary().TITLE_HOURS)
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return signs.contains(w); }))
            return hour;
    return {};
}

bool title_past(std::string_view title) {
    const Vocabulary& v = vocabulary();
    const std::vector<std::string> words = az_words(title);
    for (const auto& w : words)
        if (v.PAST_TITLE_WORDS.contains(w)) return true;
    // A word of PAST_TITLE_AGES says nothing alone and counts only right before "age" or "ages".
    // Writing the bound as `i + 1 < size` keeps an empty title out of the loop, where `size - 1`
    // would wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (v.PAST_TITLE_AGES.contains(words[i]) && (words[i + 1] == "age" || words[i + 1] == "ages"))
            return true;
    return false;
}

// ---- Stock categories -------------------------------------------------------------------------------------

namespace {

// What one normalised word hits: the categories (by their place in the table), its stem and its class.
struct WordHits {
    // Positions in the category table in rising order, without repeats. The merge in
    // `HitCache::of` relies on that order.
    std::vector<std::size_t> categories;
    std::string stem;
    bool visual = false;
};

// The hits of every distinct word, asked once however often the word is said.
// Each sign word of the stock categories with the categories it signs, in table order: made once.
const std::unordered_map<std::string_view, std::vector<std::size_t>>& category_signs() {
    // The keys are views of the table's own strings, so the vocabulary must outlive this map.
    // Positions are pushed as `c` rises, which leaves each word's list sorted as the merge of word
    // and stem needs.
    static const auto signs = [] {
        std::unordered_map<std::string_view, std::vector<std::size_t>> out;
        const auto& table = vocabulary().PIXABAY_CATEGORY_WORDS;
        for (std::size_t c = 0; c < table.size(); ++c)
            for (const auto& w : table[c].second) out[w].push_back(c);
        return out;
    }();
    return signs;
}

// The position `places_` gives for a word is also its index in `hits_`, so a new word must be
// added to both in the same step. The hits sit in a deque, so a pointer handed out stays good
// while more words are added, for as long as the cache lives.
class HitCache {
  public:
    // The word's hits, and whether this is the first time the word is met.
    std::pair<const WordHits*, bool> of(std::string_view w) {
        const std::uint64_t hash = WordPlaces::hash(w);
        if (const std::size_t at = places_.find(w, hash); at != WordPlaces::NONE) return {&hits_[at], false};
        const Vocabulary& v = vocabulary();
        const std::string& key = keys_.emplace_back(w);
        places_.add(key, hash);
        WordHits& h = hits_.emplace_back();
        h.stem = v.stem(key);
        h.visual = !v.visual_class(key).empty();
        // The categories either the word or its stem signs, in table order.
        const auto& signs = category_signs();
        const auto own = signs.find(key);
        if (own != signs.end()) h.categories = own->second;
        if (h.stem != key)
            if (const auto by_stem = signs.find(h.stem); by_stem != signs.end()) {
                // `set_union` needs both lists sorted and gives a shared category once: {0, 3} for
                // the word and {3, 5} for its stem make {0, 3, 5}. Simply appending would count
                // one mention twice for category 3.
                std::vector<std::size_t> both;
                std::set_union(h.categories.begin(), h.categories.end(), by_stem->second.begin(),
                               by_stem->second.end(), std::back_inserter(both));
                h.categories = std::move(both);
            }
        return {&h, true};
    }

  private:
    std::deque<std::string> keys_;
    std::deque<WordHits> hits_;
    WordPlaces places_;
};

// The hits of the words, each lower-cased and stripped (an empty word counts for nothing), and how many of
// them have a lexicon class.
CategoryHits hits_of(const std::vector<std::string>& words, long& visual) {
    const Vocabulary& v = vocabulary();
    HitCache cache;
    std::vector<long> occurrences(v.PIXABAY_CATEGORY_WORDS.size(), 0);
    // The categories in the order the words first hit them. The counts are kept by table position
    // during the loop and put under their names afterwards in this order.
    std::vector<std::size_t> first_hit;
    CategoryHits hits;
    visual = 0;
    for (const auto& entry : words) {
        Norm n(entry, Trim::SPACE);
        if (n.view().empty()) continue;
        const auto [h, fresh] = cache.of(n.view());
        // Repeated words count each time, as they do in the category counts, so the share taken of
        // this number compares mentions with mentions.
        if (h->visual) ++visual;
        for (std::size_t c : h->categories) {
            // One mention counts in full for each category its word signs, so the category counts
            // may add up to more than the number of words.
            if (occurrences[c]++ == 0) first_hit.push_back(c);
            // A word met again adds no stem its first meeting did not.
            if (fresh) hits.stems[v.PIXABAY_CATEGORY_WORDS[c].first].insert(h->stem);
        }
    }
    for (std::size_t c : first_hit) hits.occurrences.add(v.PIXABAY_CATEGORY_WORDS[c].first, occurrences[c]);
    return hits;
}

// The categories by occurrences, most first, equal occurrences by name.
void rank(std::vector<Counts::Entry>& candidates) {
    // `std::sort` does not keep equal entries in their order, so the tie on names is what makes
    // the ranking the same from run to run.
    std::sort(candidates.begin(), candidates.end(), [](const Counts::Entry& a, const Counts::Entry& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
}

bool listed(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

CategoryHits _category_hits(const std::vector<std::string>& words) {
    long visual = 0;
    return hits_of(words, visual);
}

// Builds the list by rank of claim: the caller's `first`, then nature unless the world is built,
// animals if a creature is named, the ranked categories while there is room, nature for a built
// world, and last `extra`. `limit` bounds only the ranked part. With a limit of 3, no `first`, an
// unbuilt world and a creature, the list is nature, animals, one ranked category and then the
// extras.
std::vector<std::string> pixabay_categories(const std::vector<std::string>& words,
                                            const std::vector<std::string>& creatures, int limit,
                                            int min_words, const std::vector<std::string>& extra,
                                            double min_share, std::string_view world,
                                            const std::vector<std::string>& first) {
    long visual = 0;
    const CategoryHits hits = hits_of(words, visual);
    // With no classed word the share test below would compare with 0 and let everything through.
    // Counting one instead makes it ask for `min_share` mentions.
    if (visual == 0) visual = 1;
    const bool built = stripped(lowered(world)) == "built";

    std::vector<std::string> list;
    for (const auto& f : first)
        if (!f.empty()) list.push_back(f);
    if (!built && !listed(list, "nature")) list.emplace_back("nature");
    std::string spill;
    // A creature entry that is blank once stripped does not bring in animals.
    const bool any_creature = std::any_of(creatures.begin(), creatures.end(),
                                          [&](const std::string& c) { return !stripped_view(c, spill).empty(); });
    if (any_creature && !listed(list, "animals")) list.emplace_back("animals");

    std::vector<Counts::Entry> candidates;
    for (const auto& [name, n] : hits.occurrences) {
        const auto stems = hits.stems.find(name);
        const long distinct = stems == hits.stems.end() ? 0 : static_cast<long>(stems->second.size());
        // Breadth is counted in different stems, weight in all mentions. With `min_words` 2,
        // `min_share` 0.25 and 40 classed mentions, a category needs two stems and 10 mentions:
        // one word said 30 times is not enough.
        if (distinct >= min_words && static_cast<double>(n) >= min_share * static_cast<double>(visual))
            candidates.emplace_back(name, n);
    }
    rank(candidates);
    // A built world keeps the last place for nature.
    const std::size_t bound = static_cast<std::size_t>(std::max(0, built ? limit - 1 : limit));
    for (const auto& [name, n] : candidates) {
        if (list.size() >= bound) break;
        if (!listed(list, name)) list.push_back(name);
    }
    if (built && !listed(list, "nature")) list.emplace_back("nature");
    for (const auto& e : extra)
        if (!e.empty() && !listed(list, e)) list.push_back(e);
    return list;
}

// The plain ranking: no floor on stems or share, and no nature or animals added. A limit of zero
// or less gives an empty list, because the size is compared as a signed number.
std::vector<std::string> card_categories(const std::vector<std::string>& words, int limit) {
    const CategoryHits hits = _category_hits(words);
    std::vector<Counts::Entry> candidates(hits.occurrences.begin(), hits.occurrences.end());
    rank(candidates);
    std::vector<std::string> out;
    for (const auto& [name, n] : candidates) {
        if (static_cast<long>(out.size()) >= limit) break;
        out.push_back(name);
    }
    return out;
}

// ---- Position tests ---------------------------------------------------------------------------------------

bool _determined(std::span<const std::string> toks, std::size_t i) {
    if (i == 0 || i >= toks.size()) return false;
    const Vocabulary& v = vocabulary();
    if (v.index().holds(toks[i - 1], in::DETERMINERS)) return true;
    // One place article may stand between the determiner and the thing, so the determiner is then
    // looked for two tokens back. `i > 1` keeps that position inside the text.
    return v.PLACE_ARTICLES.contains(toks[i - 1]) && i > 1 && v.index().holds(toks[i - 2], in::DETERMINERS);
}

bool _named_thing(std::span<const std::string> toks, const std::vector<bool>& caps, std::size_t i) {
    // Capitals that do not cover all the tokens give false here, before `caps[i]` could be read
    // past its end.
    if (i >= toks.size() || caps.size() < toks.size() || !caps[i]) return false;
    return _determined(toks, i);
}

bool _a_thing(std::span<const std::string> toks, std::size_t i) {
    if (!_determined(toks, i)) return false;
    // A measure word right after the token takes the thing away again. A token that ends the text
    // has nothing after it and passes.
    return i + 1 >= toks.size() || !vocabulary().MEASURE_WORDS.contains(toks[i + 1]);
}

bool _trace_is_a_place(std::span<const std::string> toks, std::size_t i) {
    if (i == 0 || i >= toks.size()) return false;
    return (toks[i] == "station" || toks[i] == "stations") &&
           vocabulary().STATION_KINDS.contains(toks[i - 1]);
}

// ---- Marks and traces of the human world ------------------------------------------------------------------

namespace {

// The skips both marks walks make: a word that names the creature after it, a figure, a titled name.
bool skipped(const Walk& walk, std::size_t i) {
    return _next_is_creature(walk.toks, i) || _figure(walk.toks, i, walk.caps) ||
           _titled_name(walk.toks, i, walk.caps);
}

// The walks must have been made with a cache: `facts` is read at each token's position and is
// empty otherwise. Words are tallied as bare tokens, not stems, so a caller that wants singular
// and plural as one, as `human_topic` does, must stem them itself.
HumanMarks marks_of(const std::vector<Walk>& walks, const Vocabulary& v) {
    HumanMarks out;
    for (const Walk& walk : walks) {
        const auto& toks = walk.toks;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const std::string& w = toks[i];
            const std::uint64_t t = walk.facts[i]->either();
            const bool mark = (t & in::HUMAN_MARKS) != 0;
            // The table bits are already at hand, so this test comes first and the looks at
            // neighbouring words run only for tokens that may count.
            if (!mark && !(t & in::HUMAN_TRACES)) continue;
            if (skipped(walk, i)) continue;
            // A word that is a mark only as a thing is dropped here altogether when it is not one.
            // It does not fall back to being a trace.
            if (mark && v.DETERMINED_MARKS.contains(w) && !_a_thing(toks, i)) continue;
            // A trace written as a name after a determiner, or a station people built, is a mark.
            const bool as_mark = mark || _named_thing(toks, walk.caps, i) || _trace_is_a_place(toks, i);
            (as_mark ? out.marks : out.traces).add(w);
        }
    }
    return out;
}

// The creature mentions of the bodies, from their walks when there are any.
Counts creatures_of(const std::vector<std::string>& bodies, const std::vector<Walk>& walks,
                    const WordSet& skip, TokenCache& cache) {
    const Vocabulary& v = cache.vocabulary();
    Counts counts;
    // Homonyms and `skip` are matched by stem, and the mentions are tallied by stem too, so all
    // forms of a creature's name share one count. Without walks the bodies are cut afresh through
    // the cache.
    each_token_fact(bodies, walks, cache, [&](const TokenFacts& f) {
        if (f.cls != "creature") return;
        if (v.CREATURE_HOMONYMS.contains(f.stem_text) || skip.contains(f.stem_text)) return;
        counts.add(f.stem_text);
    });
    return counts;
}

Counts placed_of(const std::vector<Walk>& walks) {
    Counts placed;
    for (const Walk& walk : walks) {
        const auto& toks = walk.toks;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const std::uint64_t t = walk.facts[i]->either();
            // A colony's domes, station and crew are the cosmos's own.
            if ((t & in::HUMAN_MARKS) || walk.facts[i]->settled) continue;
            if (!(t & in::HUMAN_TRACES)) continue;
            if (skipped(walk, i)) continue;
            // Tallied by the token as said, so in `share_of` each form has to reach ERA_MENTIONS
            // by itself: singular and plural do not help each other.
            if (_determined(toks, i)) placed.add(toks[i]);
        }
    }
    return placed;
}

double share_of(const std::vector<std::string>& bodies, const std::vector<Walk>& walks, long marks,
                bool placed, TokenCache& cache) {
    // Words of these tables do not say where a scene is, so they stay out of the nature side even
    // when the lexicon gives them a class.
    constexpr std::uint64_t NOT_WHERE = in::GENERIC_WORDS | in::MATERIAL_WORDS;
    long nature = 0;
    each_token_fact(bodies, walks, cache, [&](const TokenFacts& f) {
        if (!f.cls.empty() && !(f.either() & NOT_WHERE)) ++nature;
    });
    if (placed)
        for (const auto& [trace, n] : placed_of(walks))
            if (n >= ERA_MENTIONS) marks += n;
    // With 20 marks and 60 nature words the share is 20 / 80 = 0.25. A placed trace said 20 times,
    // if that reaches the floor, makes it 40 / 100 = 0.4, since it raises both the marks and the
    // total.
    const long total = marks + nature;
    return total == 0 ? 0.0 : static_cast<double>(marks) / static_cast<double>(total);
}

}  // namespace

HumanMarks human_marks(const Bodies& bodies, long /*min_mentions*/) {
    const auto held = walks_for(bodies.list());
    return marks_of(held->walks, held->cache.vocabulary());
}

Counts unsaid_human(const Bodies& bodies) {
    const Vocabulary& v = vocabulary();
    const auto held = walks_for(bodies.list());
    // Holds, by stem, the mentions of human words that do not mean the human thing: a homonym with
    // no determiner near, a determined mark that is no thing, or a figure. The first two leave the
    // loop body at once, so a mention is tallied at most once.
    Counts unsaid;
    for (const Walk& walk : held->walks) {
        const auto& toks = walk.toks;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const std::string& w = toks[i];
            const TokenFacts& f = *walk.facts[i];
            const std::uint64_t t = f.either();
            if (!(t & (in::HUMANS_ALL | in::HUMAN_HOMONYMS | in::FAMILY))) continue;
            const std::string_view s = f.stem_text;
            if (t & in::HUMAN_HOMONYMS) {
                // Two tokens back, and only a determiner says the thing: "the old mine", never "the deep old
                // mine".
                auto determiner = [&](std::ptrdiff_t j) {
                    return v.index().holds(tok_at(toks, j), in::DETERMINERS);
                };
                // Signed, because the first token asks for positions -1 and -2, which `tok_at`
                // answers with the empty word.
                const auto pos = static_cast<std::ptrdiff_t>(i);
                if (!determiner(pos - 1) && !determiner(pos - 2)) {
                    unsaid.add(s);
                    continue;
                }
            }
            if (v.DETERMINED_MARKS.contains(w) && !_a_thing(toks, i)) {
                unsaid.add(s);
                continue;
            }
            if (_figure(toks, i, walk.caps)) unsaid.add(s);
        }
    }
    return unsaid;
}

// ---- The human world decision -----------------------------------------------------------------------------

Counts _creature_mentions(const std::vector<std::string>& bodies, const WordSet& skip) {
    // Uses a cache of its own and no walks, so this call neither reads nor replaces a kept entry
    // of `walks_for`.
    TokenCache cache(vocabulary());
    return creatures_of(bodies, {}, skip, cache);
}

Counts placed_traces(const Bodies& bodies) {
    return placed_of(walks_for(bodies.list())->walks);
}

double human_share(const Bodies& bodies_or_words, long /*min_mentions*/, bool placed) {
    const auto& bodies = bodies_or_words.list();
    const auto held = walks_for(bodies);
    TokenCache& cache = held->cache;
    const std::vector<Walk>& walks = held->walks;
    // All mark mentions go into the share, with no floor for the single word. Traces join only
    // when the caller asks for `placed`.
    return share_of(bodies, walks, marks_of(walks, cache.vocabulary()).marks.total(), placed, cache);
}

// Two ways lead on: breadth, many different marks that outweigh the creatures, or depth, one
// person word said at least as often as the most said creature. Either one must then also pass the
// share test, so neither is enough by itself.
bool human_topic(const Bodies& bodies_or_words, long min_mentions) {
    const Vocabulary& v = vocabulary();
    const auto& bodies = bodies_or_words.list();
    const auto held = walks_for(bodies);
    TokenCache& cache = held->cache;
    const std::vector<Walk>& walks = held->walks;
    const Counts marks = marks_of(walks, cache.vocabulary()).marks;
    std::vector<Counts::Entry> said;
    for (const auto& e : marks)
        if (e.second >= min_mentions) said.push_back(e);
    // Counted by stem, so the singular and the plural of a mark are one towards breadth.
    WordSet distinct;
    for (const auto& [w, n] : said) distinct.insert(cache.of(w).stem_text);
    Counts creatures =
        creatures_of(bodies, walks, emblem_creatures_of(bodies, walks, min_mentions, cache), cache);
    // The totals include the words said too seldom to enter `said`: the floor limits which marks
    // can stand for breadth, farm or depth, not the weight of all mentions together.
    long mark_mentions = marks.total(), creature_total = creatures.total();

    const bool farm = std::any_of(said.begin(), said.end(), [&](const Counts::Entry& e) {
        return either_in(v.FARM_MARKS, e.first, cache.of(e.first).stem_text);
    });
    long livestock = 0;
    if (farm)
        for (const auto& [s, n] : creatures)
            if (v.LIVESTOCK.contains(s)) livestock += n;
    // The farm's animals are the farm's when they are at least as many as the wild ones.
    if (livestock > 0 && livestock >= creature_total - livestock) {
        // With 8 mark mentions, 12 of livestock and 5 of wild creatures, 12 >= 5 moves the
        // livestock over: marks weigh 20 against 5 instead of 8 against 17. `creatures` is
        // replaced as well, so `top` below sees wild creatures only.
        Counts wild;
        for (const auto& [s, n] : creatures)
            if (!v.LIVESTOCK.contains(s)) wild.add(s, n);
        creatures = std::move(wild);
        // This weight serves the breadth test alone. The share at the end is taken from
        // `marks.total()`, without the livestock.
        mark_mentions += livestock;
        creature_total -= livestock;
    }
    const bool breadth =
        static_cast<long>(distinct.size()) >= HUMAN_TOPIC_MARKS && mark_mentions >= creature_total;
    // Stays 0 when no creature is left, and then a person word has only the ERA_MENTIONS floor to
    // reach.
    long top = 0;
    for (const auto& [s, n] : creatures) top = std::max(top, n);
    const bool depth = std::any_of(said.begin(), said.end(), [&](const Counts::Entry& e) {
        return (cache.of(e.first).either() & in::HUMAN_PERSONS) && e.second >= ERA_MENTIONS &&
               e.second >= top;
    });
    if (!breadth && !depth) return false;
    // A script that reaches only the depth floor is measured without its placed traces.
    return share_of(bodies, walks, marks.total(), breadth, cache) >= HUMAN_TOPIC_SHARE;
}

// ---- Words said as things ---------------------------------------------------------------------------------

long said_as_thing(const Bodies& bodies, std::string_view word) {
    const Vocabulary& v = vocabulary();
    const std::string target = lowered(word);
    // An empty word names nothing, so it is answered with 0 before any body is read.
    if (target.empty()) return 0;
    long count = 0;
    std::string low;
    for (const auto& body : bodies.list()) {
        // Each token is read as the one after the token before it: only a token after the word is asked.
        bool after_target = false;
        for_name_tokens(body, [&](std::string_view t) {
            low.assign(t);
            for (char& c : low) c = to_lower(c);
            const std::string_view tok = _bare(low);
            // Counts the word when the next token is a human word, a trace or a word with a
            // lexicon class. Punctuation is a token too and fails the letter test, so "crown,
            // jewel" does not count for "crown", while "crown-jewel" is read like "crown jewel"
            // because the hyphen is dropped.
            if (after_target && ascii_letter(tok.front()) &&
                ((tables_or_stem(v, tok) & in::HUMANS_ALL) || v.index().holds(tok, in::HUMAN_TRACES) ||
                 !v.class_of(without_apostrophes(tok)).empty()))
                ++count;
            // Set after the test, which must still see what the token before was. Set earlier, it
            // would test the word against itself.
            after_target = tok == target;
        });
    }
    return count;
}

// ---- The place anchor -------------------------------------------------------------------------------------

namespace {

// A capitalised token: an upper-case first letter, and not upper case throughout ("CHUNK", "I" are not).
bool capitalised(std::string_view t) {
    return ascii_upper(t.front()) && std::any_of(t.begin(), t.end(), ascii_lower);
}

bool one_of(const WordList& list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// The word, or the word without a final "s", is in the table.
bool with_or_without_s(const Vocabulary& v, std::string_view w, std::uint64_t table) {
    if (v.index().holds(w, table)) return true;
    // Cuts one letter and does not stem: "ages" is looked up as "age", "glass" as "glas".
    return !w.empty() && w.back() == 's' && v.index().holds(w.substr(0, w.size() - 1), table);
}

// A word test asked once per distinct word in one call.
class Memo {
  public:
    // An answer is kept for the life of the object, so the test must depend on the word alone.
    explicit Memo(std::function<bool(std::string_view)> test) : test_(std::move(test)) {}
    bool operator()(std::string_view w) {
        auto it = seen_.find(w);
        if (it == seen_.end()) it = seen_.emplace(std::string(w), test_(w)).first;
        return it->second;
    }

  private:
    // The transparent hash, together with `std::equal_to<>`, lets `find` take a view, so a string
    // is built only when a word is met for the first time.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::function<bool(std::string_view)> test_;
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> seen_;
};

// The evidence of one text, keyed by a run's lower-case words joined with spaces. `counts` holds
// all accepted mentions, the other tallies hold what their surroundings say. They are gathered
// separately and weighed after the loop, because a rule such as the one for dedications needs the
// counts of the whole text.
struct AnchorCounts {
    Counts counts, signals, declared, owned, dedicated, noun_use;
    std::unordered_set<std::string> shaped, demonyms;
};

}  // namespace

// Works in three stages. Each run of capitalised words is trimmed, dropped if it names no place,
// and tallied with what its neighbours say about it. Then the topic, dedications and ownership
// turn into further signals. Last, the names with a signal and enough mentions are ranked. The
// result is in lower case, and its name stays unset when nothing qualifies.
PlaceAnchor place_anchor(std::string_view text, long min_count, std::string_view topic,
                         const std::vector<std::string>& stop) {
    const Vocabulary& v = vocabulary();
    const WordIndex& index = v.index();
    std::vector<std::string> toks, low_toks;
    toks.reserve(text.size() / 5 + 1);
    for_name_tokens(text, [&](std::string_view t) { toks.emplace_back(t); });
    low_toks.reserve(toks.size());
    // One lower-case token for each token as written, so a single position reads both lists. The
    // capitals decide what a run is, the lower-case forms are looked up in the tables.
    for (const auto& t : toks) {
        std::string& low = low_toks.emplace_back(t);
        for (char& c : low) c = to_lower(c);
    }
    // Signed, because the loop looks before the start of a run: position -1 reads as the empty
    // word through `tok_at`.
    const auto n = static_cast<std::ptrdiff_t>(toks.size());
    auto tok = [&](std::ptrdiff_t i) -> std::string_view { return tok_at(toks, i); };
    auto low = [&](std::ptrdiff_t i) -> std::string_view { return tok_at(low_toks, i); };

    // The topic's words that may vouch for a name. Skipped words and ages are left out, or any
    // name containing one would be vouched for by a word that points nowhere.
    std::unordered_set<std::string> topic_words;
    for (const auto& w : az_words(topic))
        if (!v.PLACE_SKIP_TOPIC.contains(w) && !_names_an_age(w)) topic_words.insert(w);
    const std::unordered_set<std::string> stops(stop.begin(), stop.end());
    static const WordSet LEADING{"the", "a", "an"};

    // The word tests a run asks, once per distinct word.
    Memo not_a_head([&](std::string_view h) {
        return v.visual_class(h) == "creature" || v.is_extinct(h) ||
               index.holds(h, in::GENERIC_WORDS | in::MATERIAL_WORDS);
    });
    Memo land_demonym([](std::string_view w) { return _land_demonym(w); });
    Memo creature_or_people(
        [&](std::string_view a) { return v.visual_class(lower_ascii(a)) == "creature" || _a_people(a); });
    Memo demonym_noun([](std::string_view a) { return _is_demonym_noun(a); });
    Memo known_noun([](std::string_view a) { return _known_noun(a); });
    Memo adjective_shape([&](std::string_view t) { return v.ADJECTIVE_SHAPE.match(t).has_value(); });

    AnchorCounts c;
    std::ptrdiff_t pos = 0;
    while (pos < n) {
        if (!capitalised(toks[static_cast<std::size_t>(pos)])) {
            ++pos;
            continue;
        }
        // Takes the longest run. Punctuation and words in full capitals end it, so "Peru, Chile"
        // is two runs, while "Mid-Atlantic Ridge" is one run of three words.
        std::ptrdiff_t end = pos;
        while (end < n && capitalised(toks[static_cast<std::size_t>(end)])) ++end;
        std::ptrdiff_t start = pos;
        pos = end;  // the walk goes on after the run, whatever becomes of it
        // Leading articles, prepositions, ages and compass words go; the last word always stays.
        while (end - start >= 2 &&
               (LEADING.contains(low(start)) || v.PLACE_PREPS.contains(low(start)) ||
                index.holds(low(start), in::ERA_TAILS) || v.COMPASS_WORDS.contains(low(start))))
            ++start;
        // Neighbours of the trimmed run: in "The Amazon" the word before is the "The" just trimmed
        // off, not what stood ahead of it.
        const std::string_view before = tok(start - 1), after = tok(end), after2 = tok(end + 1);
        const std::string before_low = lower_ascii(before), after_low = lower_ascii(after);
        std::vector<std::string> words;
        for (std::ptrdiff_t i = start; i < end; ++i) words.emplace_back(_bare(low(i)));
        const bool one = words.size() == 1;
        const std::string& head = words.back();
        // Read from the token, not from `words`, which holds bare forms. The tokeniser has already
        // made a curly apostrophe straight, so one spelling is enough.
        const bool possessive = ends_with(low(end - 1), "'s");
        // Steps back over articles and age words to the word that governs the name. At the start
        // of the text `p` ends at -1 and the preposition is empty.
        std::ptrdiff_t p = start - 1;
        while (p >= 0 && (v.PLACE_ARTICLES.contains(low(p)) || index.holds(low(p), in::ERA_TAILS))) --p;
        const std::string_view prep = low(p);
        // Serves the saint exception below: a saint's title followed by a name is kept when a
        // preposition of place leads it, as a town's would be, and is dropped as a person
        // otherwise.
        const bool locative = v.PLACE_PREPS.contains(prep) && !v.ORIGIN_PREPS.contains(prep) && prep != "of";
        const bool titled =
            index.holds(before_low, in::PERSON_TITLES) || index.holds(words[0], in::PERSON_TITLES);

        // The runs that name no place.
        if (titled && !(v.SAINT_TITLES.contains(words[0]) && !one && locative)) continue;
        if (std::any_of(words.begin(), words.end(),
                        [&](const std::string& w) { return tables_or_stem(v, w) & in::HUMAN_PERSONS; }))
            continue;
        // A single word must have at least four letters and be no age: "Rio" alone is dropped
        // here, "Rio Grande" goes on to the other tests.
        if (one && (letters(words[0]) < 4 || with_or_without_s(v, words[0], in::ERA_TAILS))) continue;
        if (one) {
            const std::string_view word = tok(start);
            const bool shaped_like = ends_with(word, "an") || ends_with(word, "ese") ||
                                     ends_with(word, "ish") || ends_with(word, "ic");
            if (shaped_like && v.DEMONYM.match(std::string(word) + " " + std::string(after)) &&
                demonym_noun(after)) {
                // Remembered as well as skipped: after the loop the word is taken out of the
                // topic's words, so a topic that uses it as an adjective cannot vouch for a place.
                c.demonyms.insert(words[0]);
                continue;
            }
        }
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) {
                return with_or_without_s(v, w, in::NEVER_A_PLACE) || index.holds(w, in::SPACE_WORDS);
            }))
            continue;
        // The head is in lower case here, so the entries of `stop` must be too if they are to
        // match.
        if (stops.count(head) != 0) continue;
        // The last word says what the run is: a run that ends in a creature, a material or a
        // generic word is that thing, whatever name stands before it.
        if (not_a_head(head)) continue;
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) {
                return v.SKY_NAMES.contains(w) || one_of(v.DEEP_TIME, w);
            }))
            continue;
        if (one && land_demonym(words[0])) continue;
        if (!after.empty() && creature_or_people(after)) continue;

        const std::string name = kv::text::join(" ", words);
        // Counted before the sentence-start test, so a mention that opens a sentence adds to the
        // mentions even though it usually gives no signal.
        c.counts.add(name);
        // A single word of this shape may be an adjective. `noun_use` records the mentions with no
        // noun after it to describe, such as at a comma or at the end of the text. A shaped name
        // without one such mention is dropped when the candidates are chosen.
        const bool adjective = one && (adjective_shape(tok(start)) || ends_with(words[0], "que"));
        if (adjective) {
            c.shaped.insert(name);
            const bool noun = possessive || after.empty() || !ascii_letter(after.front()) ||
                              all_upper(after) || v.NOUN_USE.contains(after_low) ||
                              (!v.OF_ARTICLES.contains(before_low) && !known_noun(after));
            if (noun) c.noun_use.add(name);
        }
        // A capital that opens a sentence is weak evidence, so the mention gives no signal unless
        // it is possessive. `start` is the trimmed start: in a text that opens with "The Amazon"
        // the name stands at position 1 after "The" and is not initial.
        const bool initial = start == 0 || v.SENTENCE_END.contains(before) || before == "CHUNK";
        if (initial && !possessive) continue;
        const std::string_view two_before = low(start - 2);
        // The text presents the place outright: "This is Iceland", "Here is Iceland", "Iceland
        // itself", or the name followed by "at" and a word of AT_TIMES.
        const bool declares =
            (before_low == "is" && start >= 2 && (two_before == "this" || two_before == "here")) ||
            after_low == "itself" || (after_low == "at" && v.AT_TIMES.contains(lower_ascii(after2)));
        // In "the coast of Peru" `p` stands on "of" and the step back finds "coast". What the name
        // belongs to decides whether it is an owner, a dedication or a place.
        std::string of_head;
        if (prep == "of") {
            std::ptrdiff_t h = p - 1;
            while (h >= 0 && v.OF_ARTICLES.contains(low(h))) --h;
            if (h >= 0) of_head = std::string(_bare(low(h)));
        }
        const bool owner =
            !of_head.empty() && ((tables_or_stem(v, of_head) & in::HUMAN_PERSONS) ||
                                 index.holds(of_head, in::PERSON_TITLES) || v.OWNER_HEADS.contains(of_head));
        // A preposition right after a cue of destination or origin tells of a journey, not of
        // where the scene is, so it gives no signal.
        const bool going = p >= 1 && v.PLACE_PREPS.contains(prep) &&
                           (v.DESTINATION_CUES.contains(low(p - 1)) || v.ORIGIN_CUES.contains(low(p - 1)));
        // A mention lands in at most one of the three tallies, and the order decides which. A
        // declaration overrides an owner or a sacred head, but not a possessive.
        if (possessive || (owner && !declares))
            c.owned.add(name);
        else if (v.SACRED_HEADS.contains(of_head) && !declares)
            c.dedicated.add(name);
        else if (declares || (v.PLACE_PREPS.contains(prep) && !v.ORIGIN_PREPS.contains(prep) && !going))
            c.signals.add(name);
        if (declares) c.declared.add(name);
    }

    // Done after the loop, since the use as an adjective may come later in the text than the name
    // it affects.
    for (const auto& d : c.demonyms) topic_words.erase(d);
    auto vouched = [&](const std::string& name) {
        for (const auto& w : kv::text::split(name, " "))
            if (topic_words.count(w) != 0) return true;
        return false;
    };
    // A topic word lifts a name above the signal test even if its mentions all open sentences:
    // with `min_count` 3 it gains 3 signals. It must still be said `min_count` times. This pass
    // and the next come before the one for owned names, which adds only to names that already have
    // a signal.
    for (const auto& [name, mentions] : c.counts)
        if (vouched(name)) c.signals.add(name, min_count);
    // A dedication places the name only when the script also says it in another shape.
    for (const auto& [name, d] : c.dedicated)
        if (c.counts[name] > d) c.signals.add(name, d);
    // A name that is only ever owned never becomes the place.
    for (const auto& [name, o] : c.owned)
        if (c.signals[name] > 0) c.signals.add(name, o);

    // For both flags false is the better value, as the sort shows.
    struct Candidate {
        std::string name;
        bool unvouched, kind;
        long signals, mentions, declared;
    };
    std::vector<Candidate> candidates;
    for (const auto& [name, mentions] : c.counts) {
        const long signals = c.signals[name];
        if (signals <= 0 || mentions < min_count) continue;
        // An adjective-shaped name that was not once used as a noun is taken for an adjective,
        // whatever signals it has.
        if (c.shaped.count(name) != 0 && c.noun_use[name] <= 0) continue;
        candidates.push_back({name, !vouched(name), kind_name(name), signals, mentions, c.declared[name]});
    }
    // Vouched names come first, then names that `kind_name` does not accept, then signals,
    // mentions and declarations, most first. The names differ, so the last comparison leaves no
    // ties and the order does not depend on how the tallies are walked.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.unvouched != b.unvouched) return !a.unvouched;
        if (a.kind != b.kind) return !a.kind;
        if (a.signals != b.signals) return a.signals > b.signals;
        if (a.mentions != b.mentions) return a.mentions > b.mentions;
        if (a.declared != b.declared) return a.declared > b.declared;
        return a.name < b.name;
    });
    PlaceAnchor out;
    for (const auto& cand : candidates) {
        // At most six names are reported, and the first of them is the anchor.
        if (out.ranked.size() >= 6) break;
        out.ranked.push_back({cand.name, cand.signals, cand.mentions});
    }
    if (!out.ranked.empty()) out.name = out.ranked.front().name;
    return out;
}

}  // namespace kvbase::visual_words
