// Script text: chunks, the one word counter, content words, sentences and re-chunking.
#include <climits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/re.h"
#include "common/text.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_gates/values.h"

namespace kvbase::write_gates {

namespace {

namespace re = kv::re;
namespace text = kv::text;
namespace values = write_gates::values;

// Compiled once, on the first call, and shared by parse_chunks and script_word_count, so both cut
// the script at the same header lines. Group 1 has to stay the chunk number, because parse_chunks
// reads it.
const re::Pattern& header_pattern() {
    static const re::Pattern p{CHUNK_HEADER_RE};
    return p;
}

const re::Pattern& sentence_end_pattern() {
    static const re::Pattern p{SENTENCE_END_RE};
    return p;
}

// The byte rule of count_words; the SSE2 loop there spells out the same set, so the two must
// change together. The apostrophe keeps "don't" one word. Bytes of 0x80 and above are no word
// bytes, so an accented letter inside a word splits it in two.
bool is_word_byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'';
}

bool is_lower_ascii(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

// Whitespace tokens of a text (Python's str.split()).
std::size_t token_count(std::string_view s) {
    return text::split(s).size();
}

}  // namespace

// The entries must be lower case, because content_words looks up words it has already lower-cased.
const WordSet& BASE_STOPWORDS() {
    static const WordSet words{
        "a",       "about", "above", "across",    "after", "again",  "against", "all",     "also",
        "an",      "and",   "any",   "are",       "as",    "at",     "be",      "because", "been",
        "before",  "being", "below", "between",   "both",  "but",    "by",      "dawn",    "down",
        "during",  "dusk",  "each",  "few",       "first", "for",    "from",    "further", "great",
        "had",     "has",   "have",  "having",    "he",    "her",    "here",    "his",     "if",
        "in",      "into",  "is",    "it",        "its",   "itself", "just",    "little",  "many",
        "me",      "more",  "most",  "much",      "my",    "night",  "no",      "nor",     "not",
        "now",     "of",    "off",   "old",       "on",    "once",   "one",     "only",    "or",
        "other",   "ought", "our",   "ourselves", "out",   "over",   "own",     "same",    "she",
        "should",  "small", "so",    "some",      "such",  "than",   "that",    "the",     "their",
        "them",    "then",  "there", "they",      "this",  "three",  "through", "too",     "toward",
        "towards", "two",   "under", "until",     "up",    "very",   "was",     "were",    "what",
        "when",    "where", "which", "while",     "who",   "whom",   "why",     "will",    "with",
        "would",   "you",   "young", "your"};
    return words;
}

// gate_doubled_words starts its allow list from these, so "twenty twenty" passes there. Lower case
// is required for the same lookup reason.
const WordSet& NUMBER_WORDS() {
    static const WordSet words{
        "one",       "two",      "three",    "four",    "five",     "six",      "seven",   "eight",
        "nine",      "ten",      "eleven",   "twelve",  "thirteen", "fourteen", "fifteen", "sixteen",
        "seventeen", "eighteen", "nineteen", "twenty",  "thirty",   "forty",    "fifty",   "sixty",
        "seventy",   "eighty",   "ninety",   "hundred", "thousand", "million",  "billion"};
    return words;
}

// The two lists run parallel: numbers[i] belongs to bodies[i]. Text before the first header is
// dropped, and a script without headers gives two empty lists. Gaps and repeats in the numbers are
// kept as read, for gate_chunk_structure to judge.
Chunks parse_chunks(std::string_view script) {
    // One pass over the header lines: the split pattern matches exactly the same lines, so the bodies are
    // the stretches between consecutive header matches.
    Chunks out;
    const auto matches = header_pattern().finditer(script);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const auto& m = matches[i];
        const auto number = text::parse_int(m.group(1));
        // A number that cannot be read becomes LLONG_MAX, which equals no position, so the
        // numbering check reports that header instead of the chunk being lost here.
        out.numbers.push_back(number ? static_cast<long long>(*number) : LLONG_MAX);
        const std::size_t from = static_cast<std::size_t>(m.end());
        const std::size_t to =
            i + 1 < matches.size() ? static_cast<std::size_t>(matches[i + 1].start()) : script.size();
        // A body of white space alone becomes an empty string but is still stored; dropping it
        // would shift every later body against its number.
        out.bodies.push_back(values::strip(script.substr(from, to - from)));
    }
    return out;
}

// Strips each part and puts one line break between parts and one at the end: "a\n" and " b" give
// "a\nb\n".
std::string assemble(const std::vector<std::string>& parts_text) {
    std::string out;
    // An upper bound, since stripping can only shorten a part: the two parts above reserve 7 bytes
    // and use 4.
    std::size_t size = 1;
    for (const auto& part : parts_text) size += part.size() + 1;
    out.reserve(size);
    for (std::size_t i = 0; i < parts_text.size(); ++i) {
        if (i) out += '\n';
        out += text::strip(parts_text[i]);
    }
    out += '\n';
    return out;
}

long long count_words(std::string_view s) {
    // A word starts at each word byte that does not follow one.
    long long n = 0;
    // Tells whether the byte before the current position was a word byte. It is carried from block
    // to block and into the tail loop; without it a word lying across a 16-byte border would count
    // twice.
    unsigned prev = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: a mask of the word bytes, and the starts among them counted by bits. Bytes
    // of 0x80 and above are negative as signed bytes and fail every lower bound.
    const __m128i case_bit = _mm_set1_epi8(0x20), a_below = _mm_set1_epi8('a' - 1),
                  z_above = _mm_set1_epi8('z' + 1), d_below = _mm_set1_epi8('0' - 1),
                  d_above = _mm_set1_epi8('9' + 1), apostrophe = _mm_set1_epi8('\'');
    // The bound keeps the load inside the text. The last 0 to 15 bytes are left to the plain loop
    // below.
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        // Setting bit 0x20 folds capitals onto small letters, so one range test serves both.
        // Digits are tested on the untouched bytes, because the same bit would turn the control
        // bytes 0x10 to 0x19 into digits.
        const __m128i low = _mm_or_si128(v, case_bit);
        const __m128i alpha = _mm_and_si128(_mm_cmpgt_epi8(low, a_below), _mm_cmpgt_epi8(z_above, low));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, d_below), _mm_cmpgt_epi8(d_above, v));
        const __m128i word = _mm_or_si128(_mm_or_si128(alpha, digit), _mm_cmpeq_epi8(v, apostrophe));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(word));
        // Bit k stands for byte k, so a start is a set bit whose lower neighbour is clear. "it is"
        // gives mask 11011; shifted it is 110110, which leaves 01001: two words.
        const unsigned starts = mask & ~((mask << 1) | prev);
        n += __builtin_popcount(starts);
        prev = (mask >> 15) & 1u;
    }
#endif
    for (; i < s.size(); ++i) {
        const unsigned w = is_word_byte(static_cast<unsigned char>(s[i])) ? 1u : 0u;
        n += w & ~prev;
        prev = w;
    }
    return n;
}

// Header lines lie outside the counted stretches, so their own word and number add nothing. A
// script without headers counts 0, whatever it holds.
long long script_word_count(std::string_view script) {
    // The bodies' words without making the bodies: the text between two headers, unstripped, holds the
    // same words (what a body's strip removes is white space, never a word byte).
    const auto matches = header_pattern().finditer(script);
    long long total = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const std::size_t from = static_cast<std::size_t>(matches[i].end());
        const std::size_t to =
            i + 1 < matches.size() ? static_cast<std::size_t>(matches[i + 1].start()) : script.size();
        total += count_words(script.substr(from, to - from));
    }
    return total;
}

// Order and duplicates are kept. With the base stopwords, "The Wolves of Yellowstone" gives
// "wolves" and "yellowstone".
std::vector<std::string> content_words(std::string_view name, const WordSet& stopwords) {
    // Matches of [a-z][a-z']+ in the lower-cased name, left to right.
    const std::string low = values::lower(name);
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < low.size()) {
        const auto c = static_cast<unsigned char>(low[i]);
        const bool starts = is_lower_ascii(c) && i + 1 < low.size() &&
                            (is_lower_ascii(static_cast<unsigned char>(low[i + 1])) || low[i + 1] == '\'');
        if (!starts) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < low.size() && (is_lower_ascii(static_cast<unsigned char>(low[j])) || low[j] == '\'')) ++j;
        std::string word = low.substr(i, j - i);
        // The length test counts apostrophes too. "ox" is dropped for its length, "the" as a
        // stopword, and "elk" stays.
        if (word.size() >= 3 && !stopwords.contains(word)) out.push_back(std::move(word));
        // Going on after the whole run keeps the tail of a rejected word from being read as a word
        // of its own.
        i = j;
    }
    return out;
}

std::vector<std::string> split_sentences(std::string_view s) {
    std::vector<std::string> out;
    const std::string stripped = text::strip(s);
    if (stripped.empty()) return out;
    for (auto& piece : sentence_end_pattern().split(stripped)) {
        std::string p = text::strip(piece);
        if (!p.empty()) out.push_back(std::move(p));
    }
    return out;
}

// Words here are white space tokens, so "well-known" is one, where count_words finds two. A
// max_words of 0 or less turns off both phases; a min_words of 1 or less turns off the joining
// alone.
Rechunked rechunk(const std::vector<std::string>& bodies, int max_words, int min_words) {
    Rechunked r;
    // Phase 1: cut long chunks at sentence ends, packing whole sentences greedily.
    std::vector<std::string> cut;
    // Parallel to `cut`: the token count of each piece, kept so that phase 2 need not split the
    // texts again.
    std::vector<std::size_t> cut_tokens;
    for (const auto& body : bodies) {
        const auto tokens = text::split(body);
        // Testing for 0 or less first keeps a negative limit from being cast to a huge unsigned
        // number. A body within the limit goes through untouched, line breaks included.
        if (max_words <= 0 || tokens.size() <= static_cast<std::size_t>(max_words)) {
            cut.push_back(body);
            cut_tokens.push_back(tokens.size());
            continue;
        }
        ++r.split_count;
        std::vector<std::string> group;
        std::size_t group_count = 0;
        for (const auto& sentence : split_sentences(text::join(" ", tokens))) {
            const std::size_t n = token_count(sentence);
            // The check for an empty group lets a sentence longer than the limit stand as a piece
            // of its own, since sentences are not cut inside. With a limit of 10, sentences of 5,
            // 4 and 3 words give pieces of 9 and 3.
            if (!group.empty() && group_count + n > static_cast<std::size_t>(max_words)) {
                cut.push_back(text::join(" ", group));
                cut_tokens.push_back(group_count);
                group.clear();
                group_count = 0;
            }
            group.push_back(sentence);
            group_count += n;
        }
        if (!group.empty()) {
            cut.push_back(text::join(" ", group));
            cut_tokens.push_back(group_count);
        }
    }
    if (max_words <= 0 || min_words <= 1) {
        r.bodies = std::move(cut);
        return r;
    }
    // Phase 2: join short chunks to a neighbour when the pair fits.
    const auto max_n = static_cast<std::size_t>(max_words);
    const auto min_n = static_cast<std::size_t>(min_words);
    std::vector<std::size_t> kept_tokens;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const std::size_t n = cut_tokens[i];
        // The pair must fit and one side must be short. With a limit of 60 and a minimum of 20, 50
        // and 8 join to 58; 50 and 12 stay apart at 62; 30 and 25 would fit, but neither is short.
        const bool joins =
            !r.bodies.empty() && kept_tokens.back() + n <= max_n && (n < min_n || kept_tokens.back() < min_n);
        if (joins) {
            r.bodies.back() = text::rstrip(r.bodies.back()) + " " + text::strip(cut[i]);
            // The count grows with the joined body, so a run of short pieces stops joining once
            // the limit is reached.
            kept_tokens.back() += n;
            ++r.merged_count;
        } else {
            r.bodies.push_back(cut[i]);
            kept_tokens.push_back(n);
        }
    }
    return r;
}

}  // namespace kvbase::write_gates
