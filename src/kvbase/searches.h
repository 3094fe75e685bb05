#pragma once
// The card searches: the picture model's reading of a script turned into every montage card's stock-footage
// searches. The said set and the word tests, the cleaning of the reading's phrases, a search anchored in its
// place or scene, a card's searches one per passage first, the words a sentence says, and a card's sentence
// searches. The word lists only take words out; the reading is the source of every search.
//
// Every function is pure: tables are built once at first use and only read afterwards.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kvbase/searches/sentences.h"
#include "kvbase/visual_words.h"

namespace kvbase::searches {

using Json = nlohmann::ordered_json;
using visual_words::Forms;
using visual_words::WordSet;
using Words = std::vector<std::string>;

// ---- constants ----
// A word: a run of the letters a to z of the lower-cased text.
inline constexpr std::string_view WORD = "[a-z]+";
// A lone letter s (a possessive once its apostrophe has split it off), with Unicode word boundaries.
inline constexpr std::string_view ART_S = "\\bs\\b";
inline constexpr std::size_t LIMIT = 4;               // the most searches a card takes from its passages
inline constexpr std::size_t MAX_WORDS = 3;           // the most words of a cleaned phrase
inline constexpr std::size_t SENTENCES_PER_CARD = 6;  // the new sentence searches one card may take

struct SearchWords {
    WordSet STOP;              // small words: never a thing
    WordSet NOT_THINGS;        // words a camera cannot film
    WordSet NOUN_ING;          // nouns ending in "ing"
    WordSet NOUN_ED;           // nouns ending in "ed"
    WordSet QUALIFIERS;        // words that qualify a shot; never a thing by themselves
    WordSet ROOM_HEADS;        // the heads of a room or part of a building
    WordSet WEAK_PLACE_HEADS;  // last words too plain to stand for a place
    std::array<WordSet, 3> SAID_KIN;  // the fire, lamp and candle families
};
const SearchWords& search_words();

// ---- maps that keep the order their keys were first added ----
template <class K, class V>
class KeyedMap {
  public:
    using Entry = std::pair<K, V>;
    // Sets the key's value; a key already present keeps its place.
    void set(const K& key, V value) { (*this)[key] = std::move(value); }
    // The key's value, made empty at the end when the key is new.
    V& operator[](const K& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return entries_[it->second].second;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool contains(const K& key) const { return find(key) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<K, std::size_t> index_;
};

// Chunk number -> value; a number set again keeps its place and takes the later value.
template <class V>
using ChunkMap = KeyedMap<long, V>;
// Search -> value.
template <class V>
using SearchMap = KeyedMap<std::string, V>;
using PhraseMap = ChunkMap<Words>;        // chunk -> the passage's phrases
using SceneMap = ChunkMap<std::string>;   // chunk -> where the camera is
using CreatureMap = ChunkMap<Words>;      // chunk -> creature words the passage names

// A JSON chunk map converted where it comes in: keys of ASCII digits only, read as numbers (a later key of
// the same number wins); any other key dropped. Phrases: each list's items taken as text (a value that is no
// list gives an empty list); scenes: each value taken as text.
PhraseMap phrase_map(const Json& object);
SceneMap scene_map(const Json& object);
Json to_json(const PhraseMap& phrases);

using PassageMap = SearchMap<std::vector<long>>;  // search -> the chunks whose passages it serves
using SentenceMap = SearchMap<Words>;             // search -> the sentence texts it serves

// Sentence key -> a text of the reading (the thing it saw, or its shot's search).
using SentenceTexts = std::unordered_map<std::string, std::string>;
// The reading's "sentences" (key -> thing), every value taken as text.
SentenceTexts sentence_things(const Json& sentences);
// The reading's "shots" (key -> shot entry) reduced to each entry's "search", taken as text.
SentenceTexts shot_searches(const Json& shots);

// ---- the said set and the word tests ----
// Every [a-z] word of the lower-cased bodies, with its singular.
WordSet said_set(const std::vector<std::string>& bodies);
class ScriptSentences;
// The same set from the bodies' sentences read once.
WordSet said_set(const ScriptSentences& sentences);
// A word ending in "ing" that names an act and never a card.
bool is_act(std::string_view word);
// A word a camera films: one the vocabulary classes, or a noun-shaped word the script says.
bool is_thing(std::string_view word, const WordSet& said, bool space = false);

// ---- cleaning the reading's phrases ----
// The phrase as at most MAX_WORDS words a camera films; empty when it names no thing.
Words clean(std::string_view phrase, const WordSet& said, bool space = false);
// The words name a thing beyond the sky, the water and the light.
bool concrete(const Words& words, bool space = false);
// Every passage's phrases cleaned, distinct, concrete ones first; every key kept.
PhraseMap clean_phrases(const PhraseMap& phrases, const WordSet& said, bool space = false);

// ---- a search anchored in its place ----
// The word is one of the anchor words: itself, its stem, or with its trailing s letters removed.
bool _of_anchor(std::string_view w, const Words& aw);
// The search with the place, or the passage's scene, on it.
std::string anchored(const Words& words, std::string_view anchor, bool named = false, std::string_view apart = {},
                     std::string_view scene = {});
// The usable scene of one passage (one to three lower-case words), or "".
std::string scene_of(std::string_view scene, std::string_view anchor, const WordSet& said, bool space = false);
// The phrase names nothing but the place (its words, or qualifiers).
bool place_alone(std::string_view phrase, std::string_view anchor);
// The same with the place already split into its words.
bool place_alone(std::string_view phrase, const Words& anchor_words);

// ---- card searches ----
struct CardOptions {
    Words lead;       // the lists' own searches for a known subject
    Words fallback;   // the lists' searches that only top a card up to two
    bool named = false;
    std::string apart;
    std::size_t limit = LIMIT;
    const SceneMap* scenes = nullptr;
    const CreatureMap* creatures = nullptr;
};
// The card's searches, one per passage first, and the passage map.
std::pair<Words, PassageMap> searches_for(const std::vector<long>& chunks, const PhraseMap& phrases,
                                          std::string_view anchor, const CardOptions& options = {});

// ---- the words a sentence says ----
// The stems of the text's words of three letters or more.
WordSet _stems(std::string_view text);
// The sentence sharing most stems with the words (the earliest of equals), or "".
std::string _sentence_for(const Words& words, const Words& sents, std::string_view anchor = {});
// A word, its stem and its regular singulars and plurals.
Forms _word_forms(std::string_view w);
// The words of the list the sentence says (the place's words always), in list order.
Words said_words(const Words& words, std::string_view sentence, std::string_view anchor = {});
// The sentence that says most of the words (the earliest of equals), or "".
std::string _says_most(const Words& words, const Words& sents, std::string_view anchor = {});
// The search in at most three words: the thing's last words, then the place's head; `q` itself when short.
std::string short_search(std::string_view q, std::string_view anchor = {});
// The place a sentence's search carries: the last word of a place of three words or more.
std::string _head(std::string_view anchor);
// The words without the place's words other than its head.
Words _head_words(const Words& words, std::string_view anchor);

// ---- the script's sentences, read once ----
// A sketch of a few words: one bit of 256 for each (by a hash of the word), so that most words outside them
// are told at once.
class WordSketch {
  public:
    void add(std::string_view w) { add_bit(bit(w)); }
    void add_bit(unsigned b) { bits_[b >> 6] |= 1ULL << (b & 63); }
    bool may_hold(std::string_view w) const { return has_bit(bit(w)); }
    bool has_bit(unsigned b) const { return (bits_[b >> 6] & (1ULL << (b & 63))) != 0; }
    // The two sketches share a bit: a word of one may be a word of the other.
    bool meets(const WordSketch& o) const {
        return ((bits_[0] & o.bits_[0]) | (bits_[1] & o.bits_[1]) | (bits_[2] & o.bits_[2]) |
                (bits_[3] & o.bits_[3])) != 0;
    }
    // The word's bit.
    static unsigned bit(std::string_view w) {
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (const char c : w) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return (h ^ (h >> 16)) & 255u;
    }

  private:
    std::uint64_t bits_[4] = {0, 0, 0, 0};
};

// Each distinct word of a script with its stem, in the order the words are first said: what the sentence
// passes need of a word is worked out once for the whole script.
class WordStems {
  public:
    struct Word {
        std::string_view word, stem;
        unsigned kin = 0;                     // the SAID_KIN families (one bit each) that hold the word or its stem
        unsigned word_bit = 0, stem_bit = 0;  // their WordSketch bits
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // The word's entry (valid until the next call); the word is kept as a view, so it must outlive the table.
    const Word& of(std::string_view word) { return of(word, head_of(word)); }
    // The same with the word's head (head_of) already at hand. A word seen before is found here, in line.
    const Word& of(std::string_view word, std::uint64_t head) {
        if (!slots_.empty()) {
            const Slot& s = slots_[slot_of(word, head, visual_words::word_hash(word, head))];
            if (s.place != 0) [[likely]]
                return words_[s.place - 1];
        }
        return add(word, head);
    }
    // The word's place in words(), or npos.
    std::size_t find(std::string_view word) const;
    const std::vector<Word>& words() const { return words_; }
    // The word's first eight bytes, zero-padded, as one number (read in memory order).
    static std::uint64_t head_of(std::string_view word);

  private:
    friend class ScriptSentences;
    // A slot of the open-addressing table: a word's head and length beside its place, so that a word of up
    // to eight bytes is told without a look at the word itself.
    struct Slot {
        std::uint64_t head = 0;
        std::uint32_t size = 0;
        std::uint32_t place = 0;  // 1 + the word's place in words_, 0 for an empty slot
    };
    static std::uint64_t load8(const char* p) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        return x;
    }
    // Two words of the same length over eight bytes and the same head are the same past it.
    static bool same_past_head(const char* a, const char* b, std::size_t size) {
        for (std::size_t k = 8; k + 8 < size; k += 8)
            if (load8(a + k) != load8(b + k)) return false;
        return load8(a + size - 8) == load8(b + size - 8);
    }
    // In line in of(): it runs for every word of the script.
    __attribute__((always_inline)) std::size_t slot_of(std::string_view word, std::uint64_t head,
                                                       std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        for (; slots_[i].place != 0; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.head == head && s.size == word.size() &&
                (word.size() <= 8 ||
                 same_past_head(words_[s.place - 1].word.data(), word.data(), word.size())))
                break;
        }
        return i;
    }
    // Room for about `n` words before the table grows.
    void reserve(std::size_t n);
    // Puts in a word not seen before.
    const Word& add(std::string_view word, std::uint64_t head);
    std::vector<Word> words_;
    std::vector<Slot> slots_;  // at most half full
};

// One sentence of the script with what the sentence passes read in it.
class ScriptSentence {
  public:
    // `stems` (null: none) remembers the stems of the script's words.
    ScriptSentence(std::string text, long chunk, WordStems* stems = nullptr);
    using Run = std::pair<std::string_view, std::string_view>;  // a word and its stem
    // A script's lists of words, which its sentences' lists are pieces of; only a ScriptSentences makes one.
    class Shared {
        friend class ScriptSentences;
        friend class ScriptSentence;
        explicit Shared(std::vector<Run>& r) : runs(r) {}
        std::vector<Run>& runs;
    };
    // A sentence of a script with its text already lower-cased (scan_lower) in `low`, which must outlive the
    // sentence, and its words read onto the script's lists.
    ScriptSentence(std::string text, std::string_view low, long chunk, WordStems* stems, Shared shared);
    // A moved sentence's views follow its lower-cased text (a short text lives inside the object).
    ScriptSentence(ScriptSentence&& other) noexcept;
    ScriptSentence(const ScriptSentence&) = delete;
    ScriptSentence& operator=(const ScriptSentence&) = delete;
    ScriptSentence& operator=(ScriptSentence&&) = delete;

    const std::string& text() const { return text_; }  // as split_sentences cuts it
    const std::string& key() const { return key_; }    // its sentence_key
    long chunk() const { return chunk_; }               // the chunk (1-based) that says it
    // Its [a-z] words (lower-cased) in order, each with its stem.
    std::span<const Run> runs() const { return runs_; }
    // Its [a-z] words of three letters or more (lower-cased), in order.
    std::span<const std::string_view> long_words() const { return long_words_; }
    // The word is one of its [a-z] words or the stem of one.
    bool says(std::string_view word) const { return says(word, WordSketch::bit(word)); }
    // The same with the word's WordSketch bit at hand.
    bool says(std::string_view word, unsigned bit) const {
        // A sentence says a few dozen words, and the sketch leaves few to compare: a plain walk beats keeping
        // them sorted.
        if (!sketch_.has_bit(bit)) return false;
        for (const auto& [w, stem] : runs_)
            if (w == word || stem == word) return true;
        return false;
    }
    // The sketch of its words and their stems.
    const WordSketch& sketch() const { return sketch_; }
    // One of its words (or their stems) is in a SAID_KIN family of `families` (one bit each).
    bool says_kin(unsigned families) const { return (kin_ & families) != 0; }

  private:
    friend class ScriptSentences;
    // Reads the words onto the end of `runs` and counts them and the long ones; they are the sentence's own
    // list, or the script's, which the script points the sentence at once it has read every sentence.
    void read(std::string_view low, WordStems* stems, std::vector<Run>& runs);
    // Puts the words of three letters or more of `runs` onto the end of `longs`.
    static void put_longs(std::span<const Run> runs, std::vector<std::string_view>& longs);
    std::string text_, key_;
    long chunk_;
    std::string low_;  // the text lower-cased when no outside copy is given: the views may look into it
    std::vector<Run> own_runs_;  // the lists of a sentence read alone
    std::vector<std::string_view> own_longs_;
    std::span<const Run> runs_;  // its words in order, each with its stem
    std::span<const std::string_view> long_words_;
    std::size_t run_count_ = 0, long_count_ = 0;
    WordSketch sketch_;
    unsigned kin_ = 0;
};

// Every sentence of the script in order, each read once: what a plan's card sentence searches and its
// one-search-a-sentence pass share.
class ScriptSentences {
  public:
    explicit ScriptSentences(const std::vector<std::string>& bodies);
    // Only the listed chunks read (the others have no sentences).
    ScriptSentences(const std::vector<std::string>& bodies, const std::vector<long>& chunks);
    ScriptSentences(ScriptSentences&&) = default;
    ScriptSentences& operator=(ScriptSentences&&) = default;
    ScriptSentences(const ScriptSentences&) = delete;  // the sentences look into its lower-cased bodies
    ScriptSentences& operator=(const ScriptSentences&) = delete;

    const std::vector<ScriptSentence>& all() const { return sentences_; }
    // Each distinct word of the sentences with its stem, in the order first said.
    const WordStems& words() const { return stems_; }
    // The sentences of one chunk (1-based); none for a chunk out of range.
    std::span<const ScriptSentence> of_chunk(long chunk) const;

  private:
    // The lower-cased bodies the sentences' words look into; a deque, so that they never move.
    std::deque<std::string> lows_;
    // Every sentence's words, one after another: the sentences' lists are pieces of these.
    std::vector<ScriptSentence::Run> runs_;
    std::vector<std::string_view> longs_;
    std::vector<ScriptSentence> sentences_;
    std::vector<std::pair<std::size_t, std::size_t>> chunks_;  // chunk - 1 -> [begin, end) in sentences_
    WordStems stems_;
};

// ---- a card's sentence searches ----
struct SentenceOptions {
    Words taken;  // the card's own searches
    bool named = false;
    std::string apart;
    const SceneMap* scenes = nullptr;
    std::size_t limit = SENTENCES_PER_CARD;
    const SentenceTexts* things = nullptr;  // sentence key -> the thing the reading saw
    const SentenceTexts* shots = nullptr;   // sentence key -> the reading's shot search
    const ScriptSentences* sentences = nullptr;  // the bodies' sentences read once (null: read here)
};
// The card's further searches and the sentence map of its own and further searches.
std::pair<Words, SentenceMap> sentence_searches(const std::vector<long>& chunks, const PhraseMap& phrases,
                                                const std::vector<std::string>& bodies, std::string_view anchor,
                                                const SentenceOptions& options = {});

}  // namespace kvbase::searches
