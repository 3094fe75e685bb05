// The words a sentence says, a sentence's search in three words, and a card's sentence searches.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "kvbase/planner_text.h"
#include "kvbase/searches.h"

namespace kvbase::searches {

namespace vw = visual_words;
using namespace planner_text;

namespace {

// Word -> the SAID_KIN families (one bit each) that hold it, and the sketch of all their words.
struct KinIndex {
    std::unordered_map<std::string_view, unsigned> families;
    WordSketch sketch;
    // The families that hold the word.
    unsigned of(std::string_view w) const { return of(w, WordSketch::bit(w)); }
    // The same with the word's WordSketch bit at hand.
    unsigned of(std::string_view w, unsigned bit) const {
        if (!sketch.has_bit(bit)) return 0;
        auto it = families.find(w);
        return it == families.end() ? 0 : it->second;
    }
};

const KinIndex& kin_index() {
    static const KinIndex index = [] {
        KinIndex x;
        const auto& kin_sets = search_words().SAID_KIN;
        for (std::size_t f = 0; f < kin_sets.size(); ++f)
            for (const std::string& w : kin_sets[f]) {
                x.families[w] |= 1u << f;
                x.sketch.add(w);
            }
        return x;
    }();
    return index;
}

// Calls add(head, tail) with each of a word's forms as a piece of the word and an ending: the word, its stem,
// its regular plurals and singulars (a form may come twice).
template <class Add>
void each_word_form(std::string_view word, std::string_view stem, Add add) {
    add(word, "");
    add(stem, "");
    add(word, "s");
    add(word, "es");
    if (ends_with(word, "ies")) add(word.substr(0, word.size() - 3), "y");
    if (ends_with(word, "es")) add(word.substr(0, word.size() - 2), "");
    if (ends_with(word, "s")) add(word.substr(0, word.size() - 1), "");
    if (ends_with(word, "y")) add(word.substr(0, word.size() - 1), "ies");
}

// The stem as vw::stem gives it, without a copy for a word of [a-z] only.
std::string_view stem_view(std::string_view w, std::string& own) {
    if (plain_word(w)) return vw::vocabulary().stem_of(w);
    own = vw::stem(w);
    return own;
}

// What the sentence passes ask of one word: how it stands to the card's place, and, read when first asked,
// its forms (each with its WordSketch bit), the sketch of them all and the SAID_KIN families that hold one of
// them. The forms lie in the memo's text, the first being the word itself.
struct KnownForms {
    static constexpr std::size_t MOST = 8;
    std::array<std::uint32_t, MOST> at{};  // each form's place in the memo's text
    std::array<std::uint32_t, MOST> size{};
    std::array<std::uint8_t, MOST> bits{};  // a WordSketch bit is below 256
    std::uint8_t count = 1;
    bool forms_read = false;
    bool anchor = false;     // one of the place's words (never with no place)
    bool qualifier = false;  // in QUALIFIERS
    bool long_word = false;  // three letters or more
    unsigned kin = 0;
    WordSketch sketch;
    std::uint64_t hash = 0;
};

// Each word's KnownForms, worked out once per word for one card's sentence searches; words are told by
// number.
class FormsMemo {
  public:
    // A card asks about a few dozen words, a few of them new.
    explicit FormsMemo(const Words& place) : place_(place) {
        text_.reserve(512);
        known_.reserve(8);
        slots_.assign(32, 0);
    }
    std::uint32_t of(std::string_view w) {
        const std::uint64_t h = vw::word_hash(w);
        std::size_t i = slot_of(w, h);
        if (slots_[i] != 0) return slots_[i] - 1;
        KnownForms& k = known_.emplace_back();
        k.hash = h;
        k.at[0] = static_cast<std::uint32_t>(text_.size());
        k.size[0] = static_cast<std::uint32_t>(w.size());
        text_.append(w);
        k.anchor = !place_.empty() && _of_anchor(w, place_);
        k.qualifier = search_words().QUALIFIERS.contains(w);
        k.long_word = letters(w) >= 3;
        const auto id = static_cast<std::uint32_t>(known_.size() - 1);
        slots_[i] = id + 1;
        if (known_.size() * 2 > slots_.size()) {  // kept at most half full
            slots_.assign(slots_.size() * 2, 0);
            for (std::uint32_t n = 0; n < known_.size(); ++n) slots_[slot_of(word(n), known_[n].hash)] = n + 1;
        }
        return id;
    }
    // The word's place facts; its forms may not be read yet.
    const KnownForms& operator[](std::uint32_t id) const { return known_[id]; }
    // The word with its forms read.
    const KnownForms& forms(std::uint32_t id) {
        KnownForms& k = known_[id];
        if (!k.forms_read) read_forms(k);
        return k;
    }
    std::string_view form(const KnownForms& k, std::size_t f) const {
        return std::string_view(text_.data() + k.at[f], k.size[f]);
    }
    std::string_view word(std::uint32_t id) const { return form(known_[id], 0); }

  private:
    void read_forms(KnownForms& k) {
        k.forms_read = true;
        std::string own;
        std::string_view stem = stem_view(form(k, 0), own);
        // Room for every form first, so that the word and the pieces of it that make them stay put; a stem
        // that may look into the text is copied out before it moves.
        const std::size_t need = text_.size() + KnownForms::MOST * (k.size[0] + 3) + stem.size();
        if (need > text_.capacity()) {
            if (stem.data() != own.data()) stem = own.assign(stem);
            text_.reserve(need);
        }
        const std::string_view w = form(k, 0);
        const KinIndex& kin = kin_index();
        auto add = [&](std::string_view x, std::size_t at) {
            const unsigned bit = WordSketch::bit(x);
            k.at[k.count] = static_cast<std::uint32_t>(at);
            k.size[k.count] = static_cast<std::uint32_t>(x.size());
            k.bits[k.count] = static_cast<std::uint8_t>(bit);
            k.sketch.add_bit(bit);
            k.kin |= kin.of(x, bit);
            ++k.count;
        };
        k.count = 0;
        add(w, k.at[0]);
        each_word_form(w, stem, [&](std::string_view head, std::string_view tail) {
            const std::size_t n = head.size() + tail.size();
            for (std::size_t f = 0; f < k.count; ++f) {  // a form that came before: the tests need it once
                const std::string_view x = form(k, f);
                if (x.size() == n && x.starts_with(head) && x.ends_with(tail)) return;
            }
            const std::size_t at = text_.size();
            text_.append(head).append(tail);
            add(std::string_view(text_.data() + at, n), at);
        });
    }
    std::size_t slot_of(std::string_view w, std::uint64_t h) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(h) & mask;
        while (slots_[i] != 0 && (known_[slots_[i] - 1].hash != h || word(slots_[i] - 1) != w)) i = (i + 1) & mask;
        return i;
    }
    const Words& place_;
    std::string text_;
    std::vector<KnownForms> known_;
    std::vector<std::uint32_t> slots_;  // open addressing: 1 + the word's number, 0 for none
};

// One of the word's forms is among the sentence's words or their stems.
bool says_a_form(const FormsMemo& memo, const KnownForms& k, const ScriptSentence& said) {
    for (std::size_t f = 0; f < k.count; ++f)
        if (said.says(memo.form(k, f), k.bits[f])) return true;
    return false;
}

// The sentence says the word whose forms are read: one of its forms, or a word of its SAID_KIN family.
inline bool said_forms(const FormsMemo& memo, const KnownForms& k, const ScriptSentence& said) {
    if (k.kin != 0 && said.says_kin(k.kin)) return true;
    return said.sketch().meets(k.sketch) && says_a_form(memo, k, said);  // the sketch rules most words out
}

// The sentence says the word; with `place`, a word of the place counts as said by every sentence.
inline bool said_one(FormsMemo& memo, std::uint32_t id, const ScriptSentence& said, bool place) {
    return (place && memo[id].anchor) || said_forms(memo, memo.forms(id), said);
}

using Ids = std::vector<std::uint32_t>;

// The words with their forms read, for asking many sentences about them (valid until the memo takes a new
// word).
using Asked = std::vector<const KnownForms*>;
void ask(FormsMemo& memo, const Ids& words, Asked& out) {
    out.clear();
    for (const std::uint32_t id : words) out.push_back(&memo.forms(id));
}

std::size_t count_said(const FormsMemo& memo, const Asked& words, const ScriptSentence& said) {
    std::size_t n = 0;
    for (const KnownForms* k : words) n += said_forms(memo, *k, said) ? 1 : 0;
    return n;
}

// The words the sentence says, a word of the place always, in order.
void said_by(FormsMemo& memo, const Ids& words, const ScriptSentence& said, Ids& out) {
    out.clear();
    for (const std::uint32_t id : words)
        if (said_one(memo, id, said, true)) out.push_back(id);
}

// place_alone of the words joined: each of them the place's or a qualifier.
bool alone_in_place(const FormsMemo& memo, const Ids& words, const Words& place) {
    if (place.empty() || words.empty()) return false;
    return std::all_of(words.begin(), words.end(), [&](std::uint32_t id) { return memo[id].anchor || memo[id].qualifier; });
}

// The index of the sentence that says most of the things (the earliest of equals), or -1. `things` is
// scratch.
long says_most_at(FormsMemo& memo, const Ids& words, std::span<const ScriptSentence> sents, Ids& things,
                  Asked& asked) {
    things.clear();
    for (const std::uint32_t id : words)
        if (memo[id].long_word && !memo[id].anchor) things.push_back(id);
    long best = -1;
    std::size_t score = 0;
    if (things.empty()) return best;
    ask(memo, things, asked);
    for (std::size_t i = 0; i < sents.size(); ++i) {
        const std::size_t n = count_said(memo, asked, sents[i]);
        if (n > score) {
            score = n;
            best = static_cast<long>(i);
        }
    }
    return best;
}

Words words_of(const FormsMemo& memo, const Ids& ids) {
    Words out;
    out.reserve(ids.size());
    for (const std::uint32_t id : ids) out.emplace_back(memo.word(id));
    return out;
}

}  // namespace

// ---- the script's sentences, read once ----

namespace {

WordStems::Word word_of(std::string_view w) {
    const KinIndex& kin = kin_index();
    const std::string_view stem = vw::vocabulary().stem_of(w);
    const unsigned word_bit = WordSketch::bit(w);
    if (stem == w) return {w, stem, kin.of(w, word_bit), word_bit, word_bit};
    const unsigned stem_bit = WordSketch::bit(stem);
    return {w, stem, kin.of(w, word_bit) | kin.of(stem, stem_bit), word_bit, stem_bit};
}

}  // namespace

std::uint64_t WordStems::head_of(std::string_view word) {
    return vw::word_head(word);
}

void WordStems::reserve(std::size_t n) {
    std::size_t size = 64;
    while (size < n * 2) size *= 2;
    if (size <= slots_.size()) return;
    words_.reserve(n);
    slots_.assign(size, Slot{});
    for (std::size_t k = 0; k < words_.size(); ++k) {
        const std::string_view w = words_[k].word;
        const std::uint64_t head = head_of(w);
        slots_[slot_of(w, head, vw::word_hash(w, head))] = {head, static_cast<std::uint32_t>(w.size()),
                                                        static_cast<std::uint32_t>(k + 1)};
    }
}

const WordStems::Word& WordStems::add(std::string_view word, std::uint64_t head) {
    if ((words_.size() + 1) * 2 > slots_.size()) reserve(std::max<std::size_t>(512, words_.size() * 2));
    const std::size_t i = slot_of(word, head, vw::word_hash(word, head));
    words_.push_back(word_of(word));
    slots_[i] = {head, static_cast<std::uint32_t>(word.size()), static_cast<std::uint32_t>(words_.size())};
    return words_.back();
}

std::size_t WordStems::find(std::string_view word) const {
    if (slots_.empty()) return npos;
    const std::uint64_t head = head_of(word);
    const Slot& s = slots_[slot_of(word, head, vw::word_hash(word, head))];
    return s.place == 0 ? npos : s.place - 1;
}

WordSet said_set(const ScriptSentences& sentences) {
    // Only a word's first saying can put it in, so the distinct words in the order first said are enough.
    // The words are distinct already, but one may have come in first as an earlier word's stem; its own
    // stem then stays out.
    const WordStems& stems = sentences.words();
    const std::vector<WordStems::Word>& distinct = stems.words();
    std::vector<bool> stem_out(distinct.size());
    // Each word keyed by its first eight bytes in character order: most comparisons of the sort are then
    // one of numbers.
    std::vector<std::pair<std::uint64_t, std::string_view>> keyed;
    keyed.reserve(distinct.size() * 2);
    auto key = [](std::string_view w) {
        const std::uint64_t head = WordStems::head_of(w);  // in memory order: the first byte the lowest
        if constexpr (std::endian::native == std::endian::little)
            return __builtin_bswap64(head);
        else
            return head;
    };
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        const WordStems::Word& d = distinct[k];
        keyed.emplace_back(key(d.word), d.word);
        if (stem_out[k]) continue;
        if (d.stem != d.word) keyed.emplace_back(key(d.stem), d.stem);
        // A later word that is this stem came in first as the stem: its own stem stays out.
        if (const std::size_t at = stems.find(d.stem); at != WordStems::npos && at > k) stem_out[at] = true;
    }
    // Put in in character order: each insert is then one comparison.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string_view> words;
    words.reserve(keyed.size());
    for (const auto& [k, w] : keyed)
        if (words.empty() || words.back() != w) words.push_back(w);
    WordSet out;
    out.reserve(words.size());
    out.insert_all(words);
    return out;
}

ScriptSentence::ScriptSentence(std::string text, long chunk, WordStems* stems)
    : text_(std::move(text)), chunk_(chunk), low_(scan_lowered(text_)) {
    own_runs_.reserve(low_.size() / 5 + 2);
    read(low_, stems, own_runs_);
    own_longs_.reserve(long_count_);
    put_longs(own_runs_, own_longs_);
    runs_ = own_runs_;
    long_words_ = own_longs_;
}

ScriptSentence::ScriptSentence(std::string text, std::string_view low, long chunk, WordStems* stems, Shared shared)
    : text_(std::move(text)), chunk_(chunk) {
    read(low, stems, shared.runs);
}

void ScriptSentence::put_longs(std::span<const Run> runs, std::vector<std::string_view>& longs) {
    // Apart from the reading: in a loop this small the list's end is kept in line.
    for (const Run& r : runs)
        if (r.first.size() >= 3) longs.push_back(r.first);
}

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;

// The high bit of each byte of `x` that lies in [lo, hi] (ASCII bounds).
inline std::uint64_t bytes_in(std::uint64_t x, unsigned char lo, unsigned char hi) {
    const std::uint64_t low7 = x & ~HIGH;
    const std::uint64_t from_lo = low7 + (0x80 - lo) * ONES, past_hi = low7 + (0x80 - hi - 1) * ONES;
    return from_lo & ~past_hi & ~x & HIGH;
}

// 2 a letter, 1 a digit, 0 anything else.
constexpr std::array<unsigned char, 256> KIND = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = 2;
    for (int c = '0'; c <= '9'; ++c) t[c] = 1;
    return t;
}();

}  // namespace

void ScriptSentence::read(std::string_view low, WordStems* stems, std::vector<Run>& runs) {
    const std::size_t runs_before = runs.size();
    std::size_t long_count = 0;
    const char* const p = low.data();
    const std::size_t n = low.size();
    auto kind_at = [&](std::size_t i) { return KIND[static_cast<unsigned char>(p[i])]; };
    // The sketch and families gather here and are stored once.
    WordSketch sketch;
    unsigned kin = 0;
    auto take = [&](std::string_view w, const WordStems::Word& x) __attribute__((always_inline)) {
        runs.push_back(Run(w, x.stem));
        long_count += w.size() >= 3 ? 1 : 0;
        sketch.add_bit(x.word_bit);
        sketch.add_bit(x.stem_bit);  // the same bit when the word is its own stem
        kin |= x.kin;
    };
    // `head` is the word's head_of.
    auto word = [&](std::size_t at, std::size_t size, std::uint64_t head) __attribute__((always_inline)) {
        const std::string_view w(p + at, size);
        if (stems == nullptr) [[unlikely]]
            take(w, word_of(w));
        else
            take(w, stems->of(w, head));
    };
    // Eight bytes at a time where the bytes are there and their order in a number is their order in memory.
    constexpr bool wide = std::endian::native == std::endian::little;
    // The key is the runs of [a-z0-9] of the lowered text joined by spaces and cut (sentence_key reads the
    // same runs off the text itself); its words are the runs of [a-z] inside them.
    char key[SENTENCE_KEY_CHARS + 24];  // room for a copy of a whole sixteen bytes at its end
    std::size_t key_size = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < n && kind_at(i) == 0) ++i;
        if (i >= n) break;
        // The run [i, end), its first eight bytes, and whether a digit is among them.
        std::size_t end = i;
        std::uint64_t first = 0;
        bool digits = false;
        if (wide && i + 8 <= n) {
            std::memcpy(&first, p + i, 8);
            for (std::uint64_t x = first;;) {
                const std::uint64_t d = bytes_in(x, '0', '9');
                const std::uint64_t out = ~(bytes_in(x, 'a', 'z') | d) & HIGH;  // the bytes outside the run
                if (out != 0) {
                    const unsigned k = static_cast<unsigned>(std::countr_zero(out)) / 8;
                    digits = digits || (d & ((1ULL << (8 * k)) - 1)) != 0;
                    end += k;
                    break;
                }
                digits = digits || d != 0;
                end += 8;
                if (end + 8 > n) {
                    for (; end < n && kind_at(end) != 0; ++end) digits = digits || kind_at(end) == 1;
                    break;
                }
                std::memcpy(&x, p + end, 8);
            }
        } else {
            for (; end < n && kind_at(end) != 0; ++end) digits = digits || kind_at(end) == 1;
        }
        const std::size_t size = end - i;
        if (key_size < SENTENCE_KEY_CHARS) {
            key[key_size] = ' ';
            key_size += key_size != 0 ? 1 : 0;
            const std::size_t part = std::min(size, SENTENCE_KEY_CHARS - key_size);
            if (part <= 16 && i + 16 <= n)
                std::memcpy(key + key_size, p + i, 16);  // the bytes past the part are overwritten or cut
            else
                std::memcpy(key + key_size, p + i, part);
            key_size += part;
        }
        if (!digits) {  // letters only: the run is one word
            std::uint64_t head;
            if (wide && i + 8 <= n)
                head = size < 8 ? first & ((1ULL << (8 * size)) - 1) : first;
            else
                head = WordStems::head_of(std::string_view(p + i, size));
            word(i, size, head);
            i = end + 1;  // the byte at the end is no part of a run
            continue;
        }
        for (; i < end;) {
            if (kind_at(i) != 2) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < end && kind_at(j) == 2) ++j;
            word(i, j - i, WordStems::head_of(std::string_view(p + i, j - i)));
            i = j;
        }
    }
    key_.assign(key, key_size);
    sketch_ = sketch;
    kin_ = kin;
    run_count_ = runs.size() - runs_before;
    long_count_ = long_count;
}

ScriptSentence::ScriptSentence(ScriptSentence&& other) noexcept
    : text_(std::move(other.text_)), key_(std::move(other.key_)), chunk_(other.chunk_),
      own_runs_(std::move(other.own_runs_)), own_longs_(std::move(other.own_longs_)), runs_(other.runs_),
      long_words_(other.long_words_), run_count_(other.run_count_), long_count_(other.long_count_),
      sketch_(other.sketch_), kin_(other.kin_) {
    // A moved vector keeps its buffer, so the lists still point at the right words.
    const char* const old = other.low_.data();
    const std::size_t size = other.low_.size();
    low_ = std::move(other.low_);
    if (low_.data() == old || size == 0) return;  // the text's own buffer moved with it, or there is none
    const std::less<const char*> before;
    auto follow = [&](std::string_view& v) {
        if (!before(v.data(), old) && before(v.data(), old + size))
            v = std::string_view(low_.data() + (v.data() - old), v.size());
    };
    for (auto& [word, stem] : own_runs_) {
        follow(word);
        follow(stem);
    }
    for (std::string_view& w : own_longs_) follow(w);
}


namespace {

std::vector<long> every_chunk(std::size_t n) {
    std::vector<long> chunks(n);
    for (std::size_t c = 0; c < n; ++c) chunks[c] = static_cast<long>(c + 1);
    return chunks;
}

}  // namespace

ScriptSentences::ScriptSentences(const std::vector<std::string>& bodies)
    : ScriptSentences(bodies, every_chunk(bodies.size())) {}

ScriptSentences::ScriptSentences(const std::vector<std::string>& bodies, const std::vector<long>& chunks)
    : chunks_(bodies.size()) {
    // Every chunk is split first, so that each sentence is placed once and never moved; the pieces of all
    // of them lie in one list, each chunk's up to its end in `ends`.
    std::vector<long> read;
    std::vector<bool> taken(bodies.size());
    std::size_t bytes = 0;
    for (long c : chunks) {
        if (c < 1 || static_cast<std::size_t>(c) > bodies.size() || taken[c - 1]) continue;
        taken[c - 1] = true;
        read.push_back(c);
        bytes += bodies[c - 1].size();
    }
    std::vector<std::string_view> pieces;
    std::vector<std::size_t> ends;
    pieces.reserve(bytes / 64 + 4);  // most sentences of prose are longer
    ends.reserve(read.size());
    for (long c : read) {
        split_sentence_views(bodies[c - 1], pieces);
        ends.push_back(pieces.size());
    }
    sentences_.reserve(pieces.size());
    runs_.reserve(bytes / 4 + 16);  // a word and the space after it take five bytes or more in most prose
    stems_.reserve(bytes / 64 + 16);  // prose says a new word every few sentences
    std::size_t at = 0;
    for (std::size_t k = 0; k < read.size(); ++k) {
        const long c = read[k];
        const std::string& body = bodies[c - 1];
        // Without the two mapped characters the body lowers byte for byte, so each sentence's lowered text
        // lies at the same place in the lowered body.
        const bool in_place = !has_mapped(body);
        std::string_view low_body;
        if (in_place) low_body = lows_.emplace_back(scan_lowered(body));
        const std::size_t begin = sentences_.size();
        for (; at < ends[k]; ++at) {
            const std::string_view piece = pieces[at];
            const std::string_view low = in_place ? low_body.substr(static_cast<std::size_t>(piece.data() - body.data()), piece.size())
                                                  : std::string_view(lows_.emplace_back(scan_lowered(piece)));
            sentences_.emplace_back(std::string(piece), low, c, &stems_, ScriptSentence::Shared(runs_));
        }
        chunks_[c - 1] = {begin, sentences_.size()};
    }
    // Every word is in: the lists stay put from here on.
    std::size_t long_count = 0;
    for (const ScriptSentence& s : sentences_) long_count += s.long_count_;
    longs_.reserve(long_count);
    ScriptSentence::put_longs(runs_, longs_);
    std::size_t run_at = 0, long_at = 0;
    for (ScriptSentence& s : sentences_) {
        s.runs_ = std::span<const ScriptSentence::Run>(runs_.data() + run_at, s.run_count_);
        s.long_words_ = std::span<const std::string_view>(longs_.data() + long_at, s.long_count_);
        run_at += s.run_count_;
        long_at += s.long_count_;
    }
}

std::span<const ScriptSentence> ScriptSentences::of_chunk(long chunk) const {
    if (chunk < 1 || static_cast<std::size_t>(chunk) > chunks_.size()) return {};
    const auto [begin, end] = chunks_[chunk - 1];
    return std::span<const ScriptSentence>(sentences_.data() + begin, end - begin);
}

WordSet _stems(std::string_view text) {
    WordSet out;
    each_run(scan_lowered(text), az, az, 3, [&](std::string_view w) { out.insert(vw::stem(w)); });
    return out;
}

std::string _sentence_for(const Words& words, const Words& sents, std::string_view anchor) {
    const WordSet place = _stems(anchor);
    WordSet wanted;
    for (const std::string& w : words)
        if (letters(w) >= 3) {
            std::string s = vw::stem(w);
            if (!place.contains(s)) wanted.insert(s);
        }
    std::string best;
    std::size_t score = 0;
    for (const std::string& sent : sents) {
        const WordSet own = _stems(sent);
        std::size_t n = 0;
        for (const std::string& s : wanted) n += own.contains(s) ? 1 : 0;
        if (n > score) {
            score = n;
            best = sent;
        }
    }
    return best;
}

Forms _word_forms(std::string_view w) {
    Forms forms;
    forms.reserve(8);
    each_word_form(w, vw::stem(w), [&](std::string_view head, std::string_view tail) {
        std::string f(head);
        f += tail;
        forms.insert(f);
    });
    return forms;
}

Words said_words(const Words& words, std::string_view sentence, std::string_view anchor) {
    const Words place = split_ws(anchor);
    FormsMemo memo(place);
    Ids ids, own;
    for (const std::string& w : words) ids.push_back(memo.of(w));
    said_by(memo, ids, ScriptSentence(std::string(sentence), 0), own);
    return words_of(memo, own);
}

std::string _says_most(const Words& words, const Words& sents, std::string_view anchor) {
    std::vector<ScriptSentence> said;
    said.reserve(sents.size());
    for (const std::string& s : sents) said.emplace_back(s, 0);
    const Words place = split_ws(anchor);
    FormsMemo memo(place);
    Ids ids, things;
    for (const std::string& w : words) ids.push_back(memo.of(w));
    Asked asked;
    const long best = says_most_at(memo, ids, said, things, asked);
    return best < 0 ? std::string() : sents[best];
}

std::string short_search(std::string_view q, std::string_view anchor) {
    const Words words = split_ws(q);
    const Words place_words = split_ws(anchor);
    if (words.size() <= MAX_WORDS || place_words.empty()) return std::string(q);
    Words thing, place;
    for (const std::string& w : words) (_of_anchor(w, place_words) ? place : thing).push_back(w);
    if (place.size() >= 2 && !search_words().WEAK_PLACE_HEADS.contains(place.back())) place = {place.back()};
    while (thing.size() + place.size() > MAX_WORDS && thing.size() > 1) thing.erase(thing.begin());
    while (thing.size() + place.size() > MAX_WORDS && place.size() > 1) place.erase(place.begin());
    thing.insert(thing.end(), place.begin(), place.end());
    return join(thing);
}

std::string _head(std::string_view anchor) {
    const Words words = split_ws(anchor);
    return words.size() >= 3 ? words.back() : std::string(anchor);
}

Words _head_words(const Words& words, std::string_view anchor) {
    const Words place = split_ws(anchor);
    const Words head = split_ws(_head(anchor));
    Words out;
    for (const std::string& w : words)
        if (!_of_anchor(w, place) || _of_anchor(w, head)) out.push_back(w);
    return out;
}

// ---- a card's sentence searches ----

namespace {

struct Candidate {
    long rank;
    const char* text;        // the search, a text of the reading; null for one made here
    std::uint32_t at;        // the sentence's place among the card's sentences
    std::uint32_t off, size;  // the search's place in the searches made here, and its length
};

// collapsed(s), as s itself when it is already so (most shot searches are).
std::string_view collapsed_view(std::string_view s, std::string& own) {
    if (is_collapsed(s)) return s;
    own = collapsed(s);
    return own;
}

// The card's place: the anchor, its words and its head.
struct CardPlace {
    std::string_view anchor;
    Words place;
    std::string head;
};

std::string_view scene_at(const SentenceOptions& o, long c) {
    const std::string* s = o.scenes != nullptr ? o.scenes->find(c) : nullptr;
    return s != nullptr ? std::string_view(*s) : std::string_view();
}

std::string_view lookup(const SentenceTexts* map, const std::string& key) {
    if (map == nullptr) return {};
    auto it = map->find(key);
    return it == map->end() ? std::string_view() : std::string_view(it->second);
}

// The sentences of each chunk of the card (read here unless the plan read them once), and of the whole
// card, with the words of the chunks' scenes. It stays where it is made: the lists point into it.
struct CardSentences {
    std::optional<ScriptSentences> own;
    std::vector<std::span<const ScriptSentence>> chunk_sents;
    std::vector<const ScriptSentence*> card_sents;
    Words scene_words;
    std::vector<std::uint32_t> text_id;  // by sentence: its text, told by the place of its first saying

    CardSentences(const std::vector<long>& chunks, const std::vector<std::string>& bodies,
                  const SentenceOptions& o) {
        if (o.sentences == nullptr) own.emplace(bodies, chunks);
        const ScriptSentences& script = o.sentences != nullptr ? *o.sentences : *own;
        chunk_sents.reserve(chunks.size());
        std::size_t sentence_count = 0;
        for (long c : chunks) sentence_count += chunk_sents.emplace_back(script.of_chunk(c)).size();
        card_sents.reserve(sentence_count);
        // A card has a few scene words, served sentences and shot searches: short lists beat hash sets.
        std::vector<std::string_view> split;  // scratch: a text's words
        split.reserve(8);
        Words split_store;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            const long c = chunks[k];
            for (const ScriptSentence& s : chunk_sents[k]) card_sents.push_back(&s);
            split_word_views(scene_at(o, c), split, split_store);
            for (const std::string_view w : split)
                if (!has(scene_words, w)) scene_words.emplace_back(w);
        }

        // The card's sentences by text: a sentence said twice is one text.
        text_id.resize(card_sents.size());
        for (std::size_t i = 0; i < card_sents.size(); ++i) {
            std::size_t j = 0;
            while (card_sents[j]->text() != card_sents[i]->text()) ++j;
            text_id[i] = static_cast<std::uint32_t>(j);
        }
    }
    CardSentences(const CardSentences&) = delete;
    CardSentences& operator=(const CardSentences&) = delete;
};

// Every search of the card by number: the card's own first, then the candidates'. Each number's sentence
// list (by text) in the order the lists were first made.
class SearchLists {
  public:
    SearchLists(const Words& taken, std::size_t most_names, std::size_t texts)
        : row((texts + 63) / 64), in_list(most_names * row) {
        names.reserve(most_names);
        for (const std::string& q : taken) name_id(q);
        taken_names = names.size();
        list_order.reserve(8);
        listed.reserve(most_names);
        has_list.reserve(most_names);
    }
    std::size_t taken_names;  // the numbers below it are the card's own

    std::size_t size() const { return names.size(); }
    std::size_t name_id(std::string_view q) {
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == q) return k;
        names.push_back(q);
        return names.size() - 1;
    }
    void list_only(std::size_t id, std::uint32_t t) {  // the search's list made {t}
        const auto n = static_cast<std::uint32_t>(id);
        if (!list_for(id)) {
            std::erase_if(listed, [&](std::uint64_t e) { return e >> 32 == n; });
            std::fill_n(in_list.begin() + static_cast<std::ptrdiff_t>(id * row), row, 0);
        }
        listed.push_back(std::uint64_t{n} << 32 | t);
        bit_of(id, t) |= 1ULL << (t % 64);
    }
    void list_add(std::size_t id, std::uint32_t t) {  // t put on the search's list unless there
        const auto n = static_cast<std::uint32_t>(id);
        list_for(id);
        std::uint64_t& bits = bit_of(id, t);
        if ((bits & (1ULL << (t % 64))) != 0) return;
        bits |= 1ULL << (t % 64);
        listed.push_back(std::uint64_t{n} << 32 | t);
    }
    SentenceMap sentence_map(const std::vector<const ScriptSentence*>& card_sents) const {
        SentenceMap smap;
        for (const std::uint32_t id : list_order) {
            Words texts;
            texts.reserve(static_cast<std::size_t>(
                std::count_if(listed.begin(), listed.end(), [&](std::uint64_t e) { return e >> 32 == id; })));
            for (const std::uint64_t e : listed)
                if (e >> 32 == id) texts.push_back(card_sents[e & 0xffffffffu]->text());
            smap.set(std::string(names[id]), std::move(texts));
        }
        return smap;
    }

  private:
    std::uint64_t& bit_of(std::size_t id, std::uint32_t t) { return in_list[id * row + t / 64]; }
    bool list_for(std::size_t id) {  // the search's list, made empty at the end when new
        if (has_list.size() <= id) has_list.resize(id + 1);
        if (has_list[id]) return false;
        has_list[id] = 1;
        list_order.push_back(static_cast<std::uint32_t>(id));
        return true;
    }
    std::vector<std::string_view> names;
    // The lists are short and few: one list of (search number, text) in the order listed holds them all.
    std::vector<std::uint32_t> list_order;  // search numbers, by their list's making
    std::vector<std::uint64_t> listed;      // the search number in the high half, the text in the low
    std::vector<char> has_list;             // by search number
    // Each search's texts listed, one bit a text.
    const std::size_t row;
    std::vector<std::uint64_t> in_list;
};

// The card's words by number and the scratch lists of them, shared by the steps.
struct WordWork {
    explicit WordWork(const Words& place) : memo(place) {
        for (Ids* v : {&all, &thing, &said_ids, &things}) v->reserve(8);
        asked.reserve(8);
        asked_all.reserve(8);
        split.reserve(8);
    }
    FormsMemo memo;
    Ids all, thing, said_ids, things;
    Asked asked, asked_all;
    std::vector<std::string_view> split;  // scratch: a text's words
    Words split_store;
    void ids_of(std::string_view text, Ids& out) {
        split_word_views(text, split, split_store);
        out.clear();
        for (const std::string_view w : split) out.push_back(memo.of(w));
    }
};

// Each of the card's own searches lists the card sentence that says all its things and most of its words.
void serve_taken(const SentenceOptions& o, const CardSentences& cs, WordWork& w, SearchLists& lists,
                 std::vector<char>& served) {
    FormsMemo& memo = w.memo;
    for (const std::string& q : o.taken) {
        w.ids_of(q, w.all);
        w.thing.clear();
        for (const std::uint32_t id : w.all)
            if (!memo[id].anchor && !has(cs.scene_words, memo.word(id)) && !memo[id].qualifier)
                w.thing.push_back(id);
        if (w.thing.empty()) continue;
        long best = -1;
        std::size_t score = 0;
        ask(memo, w.thing, w.asked);
        w.asked_all.clear();
        for (std::size_t i = 0; i < cs.card_sents.size(); ++i) {
            const ScriptSentence& sent = *cs.card_sents[i];
            bool every = true;
            for (const KnownForms* k : w.asked)
                if (!said_forms(memo, *k, sent)) {
                    every = false;
                    break;
                }
            if (!every) continue;
            if (w.asked_all.empty()) ask(memo, w.all, w.asked_all);
            const std::size_t n = count_said(memo, w.asked_all, sent);
            if (best < 0 || n > score) {
                best = static_cast<long>(i);
                score = n;
            }
        }
        if (best >= 0) {
            const std::uint32_t t = cs.text_id[static_cast<std::size_t>(best)];
            lists.list_only(lists.name_id(q), t);
            served[t] = true;
        }
    }
}

// The candidate searches, each for a sentence of the card. They never move, so the searches' views stay
// put once every search is made.
class Candidates {
  public:
    explicit Candidates(std::size_t most) {
        cands.reserve(most);
        made.reserve(256);
    }
    std::vector<Candidate> cands;

    void propose(long rank, const std::string& search, std::size_t at) {
        cands.push_back({rank, nullptr, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(made.size()),
                         static_cast<std::uint32_t>(search.size())});
        made += search;
    }
    // A search that is a text of the reading, kept as a view of it.
    void propose_text(long rank, std::string_view search, std::size_t at) {
        cands.push_back({rank, search.data(), static_cast<std::uint32_t>(at), 0,
                         static_cast<std::uint32_t>(search.size())});
    }
    std::string_view search_of(const Candidate& c) const {
        return std::string_view(c.text != nullptr ? c.text : made.data() + c.off, c.size);
    }

  private:
    std::string made;  // the searches made here, end to end
};

// The search a sentence's words make, once they pass the place-alone test.
std::string search_of(const FormsMemo& memo, const Ids& words, std::string_view scene, bool cut,
                      const CardPlace& at, const SentenceOptions& o) {
    Words hw = _head_words(words_of(memo, words), at.anchor);
    if (cut && hw.size() > MAX_WORDS) hw.resize(MAX_WORDS);
    return short_search(anchored(hw, at.head, o.named, o.apart, scene), at.head);
}

// Each card sentence's shot search, in the order of card_sents, looked up once; each one a candidate.
std::vector<std::string_view> shot_candidates(const SentenceOptions& o, const CardSentences& cs,
                                              Candidates& cands) {
    std::vector<std::string_view> shot_of;
    shot_of.reserve(cs.card_sents.size());
    for (std::size_t i = 0; i < cs.card_sents.size(); ++i) {
        shot_of.push_back(lookup(o.shots, cs.card_sents[i]->key()));
        if (shot_of.back().empty()) continue;
        std::string own_shot;
        const std::string_view shot = collapsed_view(shot_of.back(), own_shot);
        if (shot.empty()) continue;
        if (shot.data() == own_shot.data())
            cands.propose(-2, own_shot, i);
        else
            cands.propose_text(-2, shot, i);
    }
    return shot_of;
}

// The candidate of each sentence without a shot search: the words of its thing that it says.
void thing_candidates(const std::vector<long>& chunks, const SentenceOptions& o, const CardSentences& cs,
                      const std::vector<std::string_view>& shot_of, const CardPlace& place, WordWork& work,
                      Candidates& cands) {
    FormsMemo& memo = work.memo;
    const vw::Vocabulary& vocab = vw::vocabulary();
    static const WordSet no_words;
    std::size_t at_sentence = 0;  // the place in card_sents of the sentence below
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const std::string_view scene = scene_at(o, chunks[k]);
        for (const ScriptSentence& sent : cs.chunk_sents[k]) {
            const std::size_t at = at_sentence++;
            if (!shot_of[at].empty()) continue;
            const std::string_view thing_text = lookup(o.things, sent.key());
            if (thing_text.empty()) continue;
            // The sentence's words matter to the thing test only for a word it says (or whose stem it says)
            // that passes every other test: the set of them is made only then.
            std::optional<WordSet> said;
            auto says_word = [&](std::string_view w) {
                for (const auto& run : sent.runs())
                    if (run.first == w) return true;
                return false;
            };
            auto thing_word = [&](std::string_view w) {
                if (is_thing(w, no_words)) return true;
                if (!says_word(w) && !says_word(vocab.stem_of(w))) return false;
                if (!said) {
                    said.emplace();
                    each_run(scan_lowered(sent.text()), az, az, 1, [&](std::string_view x) { said->insert(x); });
                }
                return is_thing(w, *said);
            };
            const std::string low = scan_lowered(thing_text);
            work.thing.clear();
            each_run(low, az, az, 1, [&](std::string_view w) {
                if (thing_word(w)) work.thing.push_back(memo.of(w));
            });
            said_by(memo, work.thing, sent, work.said_ids);
            if (work.said_ids.empty() || alone_in_place(memo, work.said_ids, place.place)) continue;
            std::string q = search_of(memo, work.said_ids, scene, true, place, o);
            if (!q.empty()) cands.propose(-1, q, at);
        }
    }
}

// The candidate of each reading phrase of the card's chunks: its words said by the chunk's sentence that
// says most of them, ranked by the phrase's place.
void phrase_candidates(const std::vector<long>& chunks, const PhraseMap& phrases, const SentenceOptions& o,
                       const CardSentences& cs, const CardPlace& place, WordWork& work, Candidates& cands) {
    FormsMemo& memo = work.memo;
    std::size_t chunk_start = 0;  // the place in card_sents of the chunk's first sentence
    for (std::size_t k = 0; k < chunks.size(); chunk_start += cs.chunk_sents[k].size(), ++k) {
        const Words* list = phrases.find(chunks[k]);
        if (list == nullptr) continue;
        const std::string_view scene = scene_at(o, chunks[k]);
        for (std::size_t pos = 0; pos < list->size(); ++pos) {
            const std::string& p = (*list)[pos];
            if (p.empty()) continue;
            work.ids_of(p, work.all);
            if (alone_in_place(memo, work.all, place.place)) continue;
            const long at = says_most_at(memo, work.all, cs.chunk_sents[k], work.things, work.asked);
            if (at < 0) continue;
            const ScriptSentence& sent = cs.chunk_sents[k][at];
            said_by(memo, work.all, sent, work.said_ids);
            if (work.said_ids.empty() || alone_in_place(memo, work.said_ids, place.place)) continue;
            std::string q = search_of(memo, work.said_ids, scene, false, place, o);
            if (!q.empty())
                cands.propose(static_cast<long>(pos), q, chunk_start + static_cast<std::size_t>(at));
        }
    }
}

// The card's extra searches, by rank: a candidate of the card's own or of one taken already only lists its
// sentence; a new one is taken up to the limit (a shot search past it), first for sentences not served yet.
Words extra_searches(const Candidates& cands, const CardSentences& cs, const SentenceOptions& o,
                     SearchLists& lists, std::vector<char>& served) {
    const std::vector<Candidate>& all = cands.cands;
    // The candidates by rank, the earlier made first among equals.
    std::vector<std::uint32_t> ranked(all.size());
    for (std::size_t c = 0; c < all.size(); ++c) ranked[c] = static_cast<std::uint32_t>(c);
    std::sort(ranked.begin(), ranked.end(), [&](std::uint32_t a, std::uint32_t b) {
        return all[a].rank != all[b].rank ? all[a].rank < all[b].rank : a < b;
    });

    // The candidates' searches by number; the shot searches marked.
    std::vector<std::size_t> cand_name(all.size());
    for (const std::uint32_t c : ranked) cand_name[c] = lists.name_id(cands.search_of(all[c]));
    std::vector<char> shot_name(lists.size()), extra_name(lists.size());
    for (std::size_t c = 0; c < all.size(); ++c)
        if (all[c].rank == -2) shot_name[cand_name[c]] = true;

    Words extra;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::uint32_t c : ranked) {
            const std::size_t id = cand_name[c];
            const std::uint32_t t = cs.text_id[all[c].at];
            if (id < lists.taken_names || extra_name[id]) {
                lists.list_add(id, t);
                continue;
            }
            if (extra.size() >= o.limit && !shot_name[id]) continue;
            if (pass == 0 && served[t]) continue;
            extra.emplace_back(cands.search_of(all[c]));
            extra_name[id] = true;
            lists.list_only(id, t);
            served[t] = true;
        }
    return extra;
}

}  // namespace

std::pair<Words, SentenceMap> sentence_searches(const std::vector<long>& chunks, const PhraseMap& phrases,
                                                const std::vector<std::string>& bodies, std::string_view anchor,
                                                const SentenceOptions& o) {
    const CardPlace place{anchor, split_ws(anchor), _head(anchor)};
    const CardSentences cs(chunks, bodies, o);
    std::vector<char> served(cs.card_sents.size());  // by text

    // Room for every candidate: one a sentence from its shot or its thing, one a phrase.
    std::size_t most = cs.card_sents.size();
    for (long c : chunks)
        if (const Words* list = phrases.find(c)) most += list->size();
    SearchLists lists(o.taken, o.taken.size() + most, cs.card_sents.size());

    WordWork work(place.place);
    serve_taken(o, cs, work, lists, served);
    Candidates cands(most);
    const std::vector<std::string_view> shot_of = shot_candidates(o, cs, cands);
    thing_candidates(chunks, o, cs, shot_of, place, work, cands);
    phrase_candidates(chunks, phrases, o, cs, place, work, cands);
    Words extra = extra_searches(cands, cs, o, lists, served);
    return {std::move(extra), lists.sentence_map(cs.card_sents)};
}

}  // namespace kvbase::searches
