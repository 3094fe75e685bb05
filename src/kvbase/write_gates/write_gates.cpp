// The gate verdicts, the script text gates, the montage table gates, the kit and footage-rules gates, the
// package, the runner and the rule prose.
#include "kvbase/write_gates.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/write_gates/values.h"

namespace kvbase::write_gates {

namespace {

namespace re = kv::re;
namespace text = kv::text;
namespace values = write_gates::values;

// Words per minute for gate_word_band when the shape's own rate is zero.
constexpr double DEFAULT_RATE = 171.0;
constexpr std::size_t SENTENCE_FLOOR = 25;  // a sentence must be longer than this to count as a repeat
// Shortens only the sentence shown in a hit; gate_repeated_sentence compares the uncut texts.
constexpr std::size_t REPEAT_HIT_CHARS = 70;
constexpr std::size_t EXAMPLE_LINE_CHARS = 90;
constexpr std::size_t DETAIL_NAME_CHARS = 28;
// The refusal text in gate_montage_data spells this number as "two", so change both together.
constexpr long long ZONE_MIN_QUERIES = 2;
// Caps the problems in the kit gate's message; its detail still lists all of them.
constexpr std::size_t KIT_PROBLEMS_SHOWN = 6;

// Candidates for the stopword line of describe_rules, which shows those that the shape really has
// as stopwords. No gate reads this list.
const std::string_view STOPWORD_DISPLAY[] = {"night",  "dawn",  "dusk",  "first", "great",
                                             "little", "small", "young", "old"};

// Items past `limit` are dropped without a mark, so callers that cap a message keep the full list
// elsewhere, in the result's chunks or detail.
std::string join(const std::vector<std::string>& items, std::string_view sep, std::size_t limit = SIZE_MAX) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Shortens a chunk list for a message; the gates store the uncut list in the result. The min keeps
// the end iterator in range for lists shorter than n.
std::vector<long long> first_n(const std::vector<long long>& v, std::size_t n) {
    return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size()))};
}

// One finding of a script gate: the chunk's position counted from 1, and the text to show for it.
struct Hit {
    long long chunk;
    std::string text;
    std::string line() const { return fmt::format("chunk {}: {}", chunk, text); }
};

std::string hit_lines(const std::vector<Hit>& hits, std::size_t n) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < hits.size() && i < n; ++i) lines.push_back(hits[i].line());
    return join(lines, " | ");
}

// Unlike hit_lines this leaves out the chunk, so it suits a message that has already named the
// chunks. Equal texts are not merged.
std::string hit_texts(const std::vector<Hit>& hits, std::size_t n) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < hits.size() && i < n; ++i) texts.push_back(hits[i].text);
    return join(texts, ", ");
}

// Distinct chunks of the hits, ascending.
std::vector<long long> hit_chunks(const std::vector<Hit>& hits) {
    std::vector<long long> out;
    for (const auto& h : hits) out.push_back(h.chunk);
    // The sort has to come first, because unique drops only neighbouring copies: 5, 3, 5 becomes
    // 3, 5, 5 and then 3, 5.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

using values::integer;
using values::literal;
using values::truthy;

// Gives nullptr for an absent key and also when `record` is not an object, so the gates can ask
// any JSON value for a field before knowing its kind.
const Json* field(const Json& record, std::string_view key) {
    return values::member(record, std::string(key));
}
std::string py_str(const Json& v) {
    return values::text_of(v);
}
// Makes an absent field and an unreadable one look alike: both give nothing.
std::optional<long long> whole_value(const Json* v) {
    return v ? values::whole(*v) : std::nullopt;
}
std::optional<long long> integer_value(const Json* v) {
    return integer(v);
}

// In UTF-8 each byte of a character above ASCII has its top bit set, so the bytes can be tested
// without decoding.
bool has_non_ascii(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The distinct characters of `s` that `pick` picks, by code point, in Python's list form: ['é', '\xa0'].
template <typename Pick>
std::string char_list(std::string_view s, Pick pick) {
    // The set removes repeats and puts the characters in code point order, so the same text gives
    // the same message.
    std::set<char32_t> found;
    for (char32_t cp : text::to_code_points(s))
        if (pick(cp)) found.insert(cp);
    std::vector<std::string> items;
    for (char32_t cp : found) items.push_back(text::repr(text::from_code_point(cp)));
    return "[" + join(items, ", ") + "]";
}

// The distinct characters above ASCII.
std::string non_ascii_list(std::string_view s) {
    return char_list(s, [](char32_t cp) { return cp > 127; });
}

// A control character is no text a voice can say: every C0 character but tab and the line ends, DEL and
// the C1 block.
bool is_control_cp(char32_t cp) {
    return kv::text::is_control(cp, true);
}

// Read in place: a whole paste decoded to code points first would take four times its bytes.
bool has_control(std::string_view s) {
    return !kv::text::control_character(s, true).empty();
}

// Python's \w: alphanumeric (letters, every kind of number) or underscore.
bool is_word_cp(char32_t cp) {
    // ASCII is settled by plain comparisons, so the Unicode property lookups run only for
    // characters above it.
    if (cp == U'_') return true;
    if (cp < 128)
        return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
    if (text::is_alpha_char(cp)) return true;
    // Catches numbers that are not letters, such as a superscript two or a one-half sign, which
    // Python's \w also accepts.
    return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The code point that ends just before byte `pos`, or nothing at the start.
std::optional<char32_t> cp_before(std::string_view s, std::size_t pos) {
    if (pos == 0) return std::nullopt;
    // Steps back over continuation bytes (binary 10xxxxxx) to the lead byte, at most four bytes in
    // all, the longest UTF-8 sequence. For an e-acute stored as C3 A9 that ends at pos 2, it moves
    // from A9 to C3 and decodes both.
    std::size_t i = pos - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && pos - i < 4) --i;
    const auto cps = text::to_code_points(s.substr(i, pos - i));
    return cps.empty() ? std::nullopt : std::optional<char32_t>(cps.back());
}

std::optional<char32_t> cp_at(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return std::nullopt;
    // Four bytes hold the longest UTF-8 sequence. They may cut into a following character, but
    // only the first decoded one is used.
    const auto cps = text::to_code_points(s.substr(pos, std::min<std::size_t>(4, s.size() - pos)));
    return cps.empty() ? std::nullopt : std::optional<char32_t>(cps.front());
}

// No character, at either end of the text, counts as a non-word character, which is how \b treats
// the ends.
bool word_at(const std::optional<char32_t>& cp) {
    return cp && is_word_cp(*cp);
}

// Searches `word` taken literally in `hay`, with a word boundary before it and, when `boundary_after`, after
// it: the pattern \b<escaped word>\b (or \b<escaped word>) without compiling one per word.
bool find_literal_word(std::string_view hay, std::string_view word, bool boundary_after) {
    if (word.empty()) {
        // \b alone: any place where a word character meets a non-word one, which a word character makes.
        for (char32_t cp : text::to_code_points(hay))
            if (is_word_cp(cp)) return true;
        return false;
    }
    // A boundary lies where word and non-word characters meet, so what must stand next to the
    // match depends on the word's own first and last characters. A word that starts with a hyphen
    // needs a word character before it.
    const bool first_w = word_at(cp_at(word, 0));
    const bool last_w = word_at(cp_before(word, word.size()));
    // After a rejected place the search goes on one byte further, so a later occurrence that does
    // have its boundaries is still found.
    for (std::size_t pos = hay.find(word); pos != std::string_view::npos; pos = hay.find(word, pos + 1)) {
        // The same kind on both sides means no boundary. Looking for "fish" in "starfish", the "r"
        // before it is a word character like the "f", so the place is rejected; in "a fish" the
        // space makes the boundary.
        if (word_at(cp_before(hay, pos)) == first_w) continue;
        if (boundary_after && word_at(cp_at(hay, pos + word.size())) == last_w) continue;
        return true;
    }
    return false;
}

// Python's "%-Ns": padded with spaces on the right to N code points.
std::string pad_right(const std::string& s, std::size_t width) {
    // Counted in code points rather than bytes, or names with accented letters would get too few
    // spaces and the columns would not line up. A longer text is returned uncut.
    const std::size_t n = text::len(s);
    return n >= width ? s : s + std::string(width - n, ' ');
}

GateResult verdict(std::string name, bool ok) {
    GateResult r;
    r.name = std::move(name);
    r.ok = ok;
    return r;
}

// `target` names the part of the package that has to be repaired. The default "parts" suits the
// gates that read the script; the table and kit gates pass their own.
GateResult fail(std::string name, std::string message, std::string target = "parts") {
    GateResult r = verdict(std::move(name), false);
    r.message = std::move(message);
    r.target = std::move(target);
    return r;
}

// A skipped gate keeps ok true, so failures() leaves it out and run_all counts it as passed when
// it decides whether to go on.
GateResult skip(std::string name, std::string message) {
    GateResult r = verdict(std::move(name), true);
    r.skipped = true;
    r.message = std::move(message);
    return r;
}

}  // namespace

// ---- verdicts
// -----------------------------------------------------------------------------------------------

std::string GateResult::str() const {
    // Skipped and warning are asked before ok, because the gates here set both on results whose ok
    // is true; asked later, they would show as "pass".
    const char* state = skipped ? "skip" : warning ? "warn" : ok ? "pass" : "FAIL";
    return fmt::format("<gate {} {}>", name, state);
}

std::string bracket_list(const std::vector<long long>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(numbers[i]);
    }
    return out + "]";
}

// Warnings and skips have ok true, so neither is returned.
std::vector<GateResult> failures(const std::vector<GateResult>& results) {
    std::vector<GateResult> out;
    for (const auto& r : results)
        if (!r.ok) out.push_back(r);
    return out;
}

// ---- script text gates
// --------------------------------------------------------------------------------------

GateResult gate_chunk_structure(const std::vector<long long>& numbers, const std::vector<std::string>& bodies,
                                const Shape&) {
    // The checks run from the outside in: numbering, then the number of chunks, then empty bodies.
    // The first one that fails returns, so a result names one kind of fault.
    const std::string name = "chunk_structure";
    std::vector<long long> positions, read;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Compares each header with its place and keeps the first five that differ. Numbers 1, 2,
        // 4, 5 give positions 3 and 4, which read 4 and 5: one skipped number puts every later
        // header out of step.
        if (numbers[i] != static_cast<long long>(i + 1) && positions.size() < 5) {
            positions.push_back(static_cast<long long>(i + 1));
            read.push_back(numbers[i]);
        }
    }
    if (!positions.empty()) {
        GateResult r =
            fail(name, fmt::format("CHUNK numbering is not contiguous from 1. The first wrong header is at "
                                   "position {} (it reads CHUNK {}). Renumber the headers so they run 1, "
                                   "2, 3 ... with nothing skipped and nothing repeated.",
                                   bracket_list(positions), bracket_list(read)));
        // Holds the places counted from 1, not the numbers the headers read, as those may be
        // repeated or unreadable.
        r.chunks = positions;
        return r;
    }
    if (bodies.size() < static_cast<std::size_t>(MIN_CHUNKS))
        return fail(
            name, fmt::format("there are {} chunks; at least {} are needed for a piece with a montage. Split "
                              "the narration into more CHUNK blocks of a few sentences each.",
                              bodies.size(), MIN_CHUNKS));
    // All empty chunks are collected and stored in the result, while the message shows the first
    // ten.
    std::vector<long long> empty;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (values::strip(bodies[i]).empty()) empty.push_back(static_cast<long long>(i + 1));
    if (!empty.empty()) {
        GateResult r = fail(name, fmt::format("chunk(s) {} have a header and no narration under it.",
                                              bracket_list(first_n(empty, 10))));
        r.chunks = empty;
        return r;
    }
    return verdict(name, true);
}

GateResult gate_charset(std::string_view whole, const std::vector<std::string>& bodies, const Shape& shape) {
    const std::string name = "charset";
    // Whatever the profile allows, a control character pasted in would reach the speech engine.
    if (has_control(whole)) {
        // The test ran over the whole script, the list is built from the bodies. A character
        // outside every body, say before the first header, still fails the gate but leaves this
        // list empty.
        std::vector<long long> offending;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (has_control(bodies[i])) offending.push_back(static_cast<long long>(i + 1));
        GateResult r = fail(
            name, fmt::format("the script holds control characters, which are not text and cannot be spoken: "
                              "{}. Delete every one (they come in with text copied from some programs). "
                              "Chunk(s): {}",
                              char_list(whole, is_control_cp), bracket_list(first_n(offending, 10))));
        r.chunks = offending;
        return r;
    }
    // Reached only when no control character was found, so a profile that allows characters above
    // ASCII still gets the check above.
    if (!shape.ascii_only) return skip(name, "the profile allows characters above ASCII");
    if (!has_non_ascii(whole)) return verdict(name, true);
    std::vector<long long> offending;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        if (has_non_ascii(bodies[i])) offending.push_back(static_cast<long long>(i + 1));
    std::vector<std::string> examples;
    // Collects up to three offending lines, each cut to EXAMPLE_LINE_CHARS, so that the detail
    // shows where the characters stand.
    for (const auto& line : text::splitlines(whole)) {
        if (examples.size() >= 3) break;
        if (has_non_ascii(line)) examples.push_back(text::slice(text::strip(line), 0, EXAMPLE_LINE_CHARS));
    }
    GateResult r = fail(
        name, fmt::format(
                  "the script contains characters that are not plain ASCII: {}. Speech engines mispronounce "
                  "them and the build refuses them. Replace every one - em dash to a comma or a full stop, "
                  "curly quotes to straight quotes, accented names anglicised (Sao Paulo, Parana, Tromso). "
                  "Chunk(s): {}",
                  non_ascii_list(whole), bracket_list(first_n(offending, 10))));
    r.chunks = offending;
    r.detail = join(examples, " | ");
    return r;
}

GateResult gate_numbers_as_words(const std::vector<std::string>& bodies, const Shape& shape) {
    const std::string name = "numbers_as_words";
    if (shape.digits_allowed) return skip(name, "the profile allows digits in narration");
    // Compiled on the first call that gets this far and kept for later ones.
    static const re::Pattern digit_token{DIGIT_TOKEN_RE};
    std::vector<Hit> hits;
    std::vector<long long> recorded;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const auto& body = bodies[i];
        // A cheap test that spares most bodies the pattern. Any byte above ASCII also lets the
        // body through, so a digit from another script is left for the pattern to judge.
        const bool maybe = has_non_ascii(body) ||
                           std::any_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!maybe) continue;
        const auto tokens = digit_token.findall(body);
        if (tokens.empty()) continue;
        recorded.push_back(static_cast<long long>(i + 1));
        // At most four tokens of a chunk go into its hit, which keeps one number-heavy chunk from
        // filling the message.
        hits.push_back({static_cast<long long>(i + 1), join(tokens, ", ", 4)});
    }
    if (recorded.empty()) return verdict(name, true);
    GateResult r = verdict(name, true);
    // ok stays true: digits are reported but do not stop the build, and run_all still goes on to
    // the factory gate.
    r.warning = true;
    r.message = fmt::format(
        "chunk(s) {} still hold digits ({}) - spoken as the engine reads them; a number written as "
        "words reads more surely: two hundred, nineteen sixty seven, four and a half metres",
        bracket_list(first_n(recorded, 10)), hit_texts(hits, 4));
    r.chunks = recorded;
    r.detail = hit_lines(hits, 5);
    return r;
}

GateResult gate_banned_words(const std::vector<std::string>& bodies, const Shape& shape) {
    const std::string name = "banned_words";
    if (shape.banned_words.empty()) return skip(name, "the profile bans no words");
    std::vector<Hit> hits;
    std::set<std::string> found;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Only the body is lower-cased, so the profile's words must be in lower case to match.
        const std::string low = values::lower(bodies[i]);
        for (const auto& word : shape.banned_words) {
            // Asks for a boundary on both sides, so a banned "ice" is not found in "nice" or
            // "iced". A word gives one hit per chunk, however often it occurs there.
            if (!find_literal_word(low, word, true)) continue;
            hits.push_back({static_cast<long long>(i + 1), word});
            found.insert(word);
        }
    }
    if (hits.empty()) return verdict(name, true);
    const auto chunks = hit_chunks(hits);
    GateResult r = verdict(name, true);
    // Like the digits, banned words give a warning and leave ok true.
    r.warning = true;
    r.message = fmt::format(
        "chunk(s) {} use words this genre's style list avoids: {} - spoken as written; a plain "
        "synonym reads better.",
        bracket_list(first_n(chunks, 10)), join({found.begin(), found.end()}, ", "));
    r.chunks = chunks;
    r.detail = hit_lines(hits, 6);
    return r;
}

GateResult gate_doubled_words(const std::vector<std::string>& bodies, const Shape& shape) {
    const std::string name = "doubled_words";
    static const re::Pattern doubled{DOUBLED_WORD_RE};
    // A copy, because the profile's own exceptions are added to it and the shared number words
    // must stay as they are.
    WordSet allowed = NUMBER_WORDS();
    allowed.insert(shape.allowed_doubled.begin(), shape.allowed_doubled.end());
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        for (const auto& m : doubled.finditer(bodies[i])) {
            // The word is lower-cased before the lookup, so "Twenty twenty" passes as well, and
            // entries of allowed_doubled must be lower case.
            if (allowed.contains(values::lower(m.group(1)))) continue;
            hits.push_back({static_cast<long long>(i + 1), m.group(0)});
        }
    }
    if (hits.empty()) return verdict(name, true);
    const auto chunks = hit_chunks(hits);
    GateResult r =
        fail(name, fmt::format("chunk(s) {} repeat a word with nothing between the two copies ({}). Separate "
                               "them with a comma or a hyphen, or rewrite the phrase.",
                               bracket_list(first_n(chunks, 10)), hit_texts(hits, 4)));
    r.chunks = chunks;
    r.detail = hit_lines(hits, 6);
    return r;
}

GateResult gate_repeated_sentence(const std::vector<std::string>& bodies, const Shape& shape) {
    const std::string name = "repeated_sentence";
    if (!shape.repeated_sentence_gate) return skip(name, "the profile turns this gate off");
    // The prefix length as the profile gives it: off when unset or zero; a value that is not a whole number
    // is the profile's fault, reported rather than raised.
    std::optional<long long> k;
    // An unset or zero length leaves k empty, and then only whole sentences are compared.
    if (truthy(&shape.prefix_chars)) {
        // Read with the strict integer reading: 40 is accepted, while 40.0 and the text "40" make
        // the gate fail with the message below.
        k = integer_value(&shape.prefix_chars);
        if (!k)
            return fail(
                name,
                fmt::format("the genre profile's gates.consecutive_prefix_chars must be a whole number of "
                            "characters, not {}. Fix the profile, or set it to 0 to turn the prefix "
                            "comparison off.",
                            literal(shape.prefix_chars)));
    }
    static const re::Pattern split{SENTENCE_SPLIT_RE};
    // Refrains are looked up against lower-cased, stripped sentences, so they must be stored in
    // that form.
    std::set<std::string, std::less<>> refrains(shape.allowed_refrains.begin(), shape.allowed_refrains.end());
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        struct Sentence {
            std::string low;
            long long len;
        };
        // Begun anew for every chunk, so the last sentence of one chunk is not compared with the
        // first of the next.
        std::vector<Sentence> kept;
        for (const auto& piece : split.split(bodies[i])) {
            std::string s = values::strip(piece);
            const auto n = static_cast<long long>(values::length(s));
            // Short sentences are dropped before the pairs are formed. Two long sentences with a
            // short one between them therefore count as consecutive, and a short line may be
            // repeated freely.
            if (n > static_cast<long long>(SENTENCE_FLOOR)) kept.push_back({values::lower(s), n});
        }
        for (std::size_t j = 1; j < kept.size(); ++j) {
            const auto& a = kept[j - 1];
            const auto& b = kept[j];
            // If either sentence of the pair is a refrain, the prefix comparison is dropped along
            // with the whole one.
            if (refrains.contains(a.low) || refrains.contains(b.low)) continue;
            bool repeats = a.low == b.low;
            // Both sentences must reach k characters, so that a full prefix is compared. With k at
            // 40, lengths 60 and 55 that share their first 40 characters are a hit; with lengths
            // 30 and 55 only full equality could count.
            if (!repeats && k && a.len >= *k && b.len >= *k)
                repeats = values::head(a.low, *k) == values::head(b.low, *k);
            if (repeats)
                hits.push_back({static_cast<long long>(i + 1), values::head(b.low, REPEAT_HIT_CHARS)});
        }
    }
    if (hits.empty()) return verdict(name, true);
    const auto chunks = hit_chunks(hits);
    // The message speaks of the prefix rule only when it was in force, so the writer is not told
    // of a limit the profile does not set.
    const std::string what = k ? fmt::format(
                                     "the same sentence twice in a row, or two consecutive sentences sharing "
                                     "their first {} characters",
                                     *k)
                               : std::string("the same sentence twice in a row");
    GateResult r =
        fail(name, fmt::format("chunk(s) {} contain {}. Rewrite the second sentence so it says the same fact "
                               "in different words and opens on a different word.",
                               bracket_list(first_n(chunks, 8)), what));
    r.chunks = chunks;
    r.detail = hit_lines(hits, 5);
    return r;
}

// Reports and does not judge: the result is ok for any word count, and the total with the
// estimated minutes goes into the message.
GateResult gate_word_band(const std::vector<std::string>& bodies, const Shape& shape) {
    long long words = 0;
    for (const auto& b : bodies) words += count_words(b);
    // A rate of zero would divide by zero, so the default steps in. At 171 words a minute, 1000
    // words come to 5.8 and show as 5, since the fraction is cut off.
    const double rate = shape.wpm != 0.0 ? shape.wpm : DEFAULT_RATE;
    GateResult r = verdict("word_band", true);
    r.message = fmt::format("{} words, about {} minutes", words,
                            static_cast<long long>(std::trunc(static_cast<double>(words) / rate)));
    return r;
}

// ---- montage tables
// -----------------------------------------------------------------------------------------

namespace {

// The span at `i` (from 0) as the montage gates need it, or why it cannot be read.
std::string span_record_problem(const Json& span, std::size_t i) {
    // An empty text means the span can be read. The callers rely on that: once it is empty they
    // take the start value without another check. The index counts from 0, the message from 1.
    if (!span.is_object()) return fmt::format("span {} is not a record: {}", i + 1, literal(span));
    const Json* start = field(span, "start");
    if (!whole_value(start))
        return fmt::format("span {} has no start chunk that reads as a whole number (start: {})", i + 1,
                           start ? literal(*start) : std::string("missing"));
    return "";
}

// Queries as a list: absent, null or empty is none; another kind cannot be read.
std::optional<std::vector<Json>> list_of(const Json* v) {
    // Two kinds of "nothing" are kept apart: an empty list means that none were given, nullopt
    // that something other than a list stands there, such as the text "wolf". Gates refuse the
    // second.
    if (!truthy(v)) return std::vector<Json>{};
    if (!v->is_array()) return std::nullopt;
    return std::vector<Json>(v->begin(), v->end());
}

}  // namespace

// Turns the span records into the positional form that gate_anchor_gap hands to expand_spans. The
// order of the eleven places is the contract, so a new value cannot be put in the middle without
// changing the reader too.
Json spans_to_tuples(const Json& spans) {
    Json out = Json::array();
    if (!spans.is_array()) return out;
    for (const auto& s : spans) {
        // The form has two fixed places for queries, so a shorter list is filled up: one query
        // "wolf" fills both places, and no query gives two empty texts. Queries that are not a
        // list are read as none here, which is why gate_anchor_gap refuses them beforehand.
        std::vector<Json> queries = list_of(field(s, "queries")).value_or(std::vector<Json>{});
        while (queries.size() < 2) queries.push_back(queries.empty() ? Json("") : queries.front());
        Json categories = Json::array();
        for (const auto& c : list_of(field(s, "categories")).value_or(std::vector<Json>{}))
            categories.push_back(py_str(c));
        Json further = Json::array();
        // From the third query on they go into the last place of the tuple, as texts.
        for (std::size_t i = 2; i < queries.size(); ++i) further.push_back(py_str(queries[i]));
        const Json* footage = field(s, "footage");
        const Json* apart = field(s, "apart");
        const Json* name = field(s, "name");
        out.push_back(
            Json::array({whole_value(field(s, "start")).value_or(0), name ? *name : Json(nullptr),
                         footage ? *footage : Json(""), queries[0], queries[1], truthy(field(s, "ambient")),
                         truthy(field(s, "people")), categories, truthy(field(s, "pictured")),
                         truthy(apart) ? py_str(*apart) : std::string(), further}));
    }
    return out;
}

// A span has no end of its own: it runs to the chunk before the next start, and the last one to
// chunk_count. Starts 1, 5 and 9 with 12 chunks give 1-4, 5-8 and 9-12. The starts are taken in
// the order given, so the ranges make sense only when they ascend.
std::vector<Coverage> span_coverage(const Json& spans, long long chunk_count) {
    std::vector<Coverage> out;
    if (!spans.is_array()) return out;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const long long first = whole_value(field(spans[i], "start")).value_or(0);
        const long long last =
            i + 1 < spans.size() ? whole_value(field(spans[i + 1], "start")).value_or(0) - 1 : chunk_count;
        out.push_back({static_cast<long long>(i), first, last});
    }
    return out;
}

// Checks the spans here first and asks the factory last, since expand_spans needs spans that can
// be read. Each check returns on its first failure and relies on the ones before it.
GateResult gate_anchor_gap(const Json& spans, const Shape& shape, const Factory* epb) {
    const std::string name = "anchor_gap";
    if (!shape.zero_anchor_gap) return skip(name, "the profile turns the anchor gate off");
    // Null is let through on purpose: it counts as empty and gets the clearer "no spans at all"
    // message next.
    if (!spans.is_null() && !spans.is_array())
        return fail(name, fmt::format("the spans must be a list of span records, not {}.", literal(spans)),
                    "spans");
    if (spans.empty())
        return fail(name, "there are no spans at all, so no chunk has footage mapped to it.", "spans");
    std::vector<long long> starts;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (auto p = span_record_problem(spans[i], i); !p.empty()) return fail(name, p + ".", "spans");
        starts.push_back(*whole_value(field(spans[i], "start")));
    }
    // Together with ascending starts this is the whole gap check: each span reaches to the next
    // start, so only chunks before the first one could be left bare.
    if (starts.front() != 1)
        return fail(
            name,
            fmt::format("the first span starts at chunk {}. It must start at chunk 1, or the opening has "
                        "nothing on screen.",
                        starts.front()),
            "spans");
    // Counting in a map gives the repeated starts in ascending order. They need a test of their
    // own, because is_sorted accepts equal neighbours.
    std::map<long long, int> seen;
    for (long long s : starts) ++seen[s];
    std::vector<long long> repeated;
    for (const auto& [s, n] : seen)
        if (n > 1) repeated.push_back(s);
    if (!repeated.empty() || !std::is_sorted(starts.begin(), starts.end()))
        return fail(
            name,
            fmt::format("span start chunks must ascend and each must be unique. {}",
                        repeated.empty() ? std::string("They are out of order.")
                                         : fmt::format("Repeated starts: {}.", bracket_list(repeated))),
            "spans");
    // The starts are known to ascend here, so the last one is the largest and looking at it covers
    // them all.
    if (starts.back() > shape.chunk_count)
        return fail(name,
                    fmt::format("a span starts at chunk {} but the episode ends at chunk {}.", starts.back(),
                                shape.chunk_count),
                    "spans");
    // The factory is asked only when one was passed in and it reports no reason for being
    // unusable. Without it the gate rests on the checks above, and the result does not carry
    // "epbuild" as its source.
    const bool ask = epb && epb->unusable.empty();
    if (ask) {
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (!field(spans[i], "name"))
                return fail(name, fmt::format("span {} has no name.", i + 1), "spans");
            // Has to come before spans_to_tuples, which would read such a value as an empty list
            // and hide the mistake from the factory.
            if (!list_of(field(spans[i], "queries")) || !list_of(field(spans[i], "categories")))
                return fail(name,
                            fmt::format("span {} has queries or categories that are not a list.", i + 1),
                            "spans");
        }
        const FactoryOutcome outcome = expand_spans(*epb, spans_to_tuples(spans), shape.chunk_count);
        if (outcome.kind != FactoryOutcome::Kind::Accepted) {
            GateResult r = fail(
                name,
                outcome.kind == FactoryOutcome::Kind::Refused
                    ? outcome.text
                    : fmt::format("the factory's builder raised {}: {}", outcome.error_kind, outcome.text),
                "spans");
            r.source = "epbuild";
            return r;
        }
    }
    GateResult r = verdict(name, true);
    if (ask) r.source = "epbuild";
    return r;
}

// Asks whether each subject is named in the narration it covers and has enough queries. It gathers
// the findings over all spans and then reports one kind: missing queries before unnamed subjects.
// run_all calls it after the two table gates have passed, but it checks the record shapes itself.
GateResult gate_montage_preflight(const std::vector<std::string>& bodies, const Json& spans,
                                  const Shape& shape) {
    const std::string gate = "montage_preflight";
    if (!spans.is_null() && !spans.is_array())
        return fail(gate, fmt::format("the spans must be a list of span records, not {}.", literal(spans)),
                    "spans");
    if (spans.empty()) return fail(gate, "there are no spans, so there is nothing to check.", "spans");
    // A full pass over the records before any is used, so that the loop below can take the name
    // and the query list without further checks.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (auto p = span_record_problem(spans[i], i); !p.empty()) return fail(gate, p + ".", "spans");
        const Json* nm = field(spans[i], "name");
        if (nm && !nm->is_null() && !nm->is_string())
            return fail(gate, fmt::format("span {} has a name that is not a text: {}.", i + 1, literal(*nm)),
                        "spans");
        if (!list_of(field(spans[i], "queries")))
            return fail(gate, fmt::format("span {} has queries that are not a list.", i + 1), "spans");
    }
    // A subject whose chunks do not mention it: its range, and the words that were looked for, for
    // the detail table.
    struct OffTopic {
        std::string name;
        long long first, last;
        std::vector<std::string> want;
    };
    std::vector<OffTopic> off_topic;
    std::vector<std::string> short_of_queries;
    std::vector<std::string> wide;
    for (const auto& cov : span_coverage(spans, shape.chunk_count)) {
        const Json& s = spans[static_cast<std::size_t>(cov.index)];
        const Json* nm = field(s, "name");
        const std::string name = nm && nm->is_string() ? nm->get<std::string>() : std::string();
        const auto want = content_words(name, shape.stopwords);
        // A span named "scene", in any case, names no subject and is let off the naming check, but
        // not the query count.
        if (text::lower(text::strip(name)) != "scene") {
            bool named = false;
            if (!want.empty()) {
                std::vector<std::string> pieces;
                // Keeps the chunk number within 1 and the number of bodies, since an unreadable
                // start counts as 0 and chunk_count may differ from the bodies passed in. Chunk c
                // is bodies[c - 1].
                for (long long c = std::max(1LL, cov.first);
                     c <= cov.last && c <= static_cast<long long>(bodies.size()); ++c)
                    pieces.push_back(bodies[static_cast<std::size_t>(c - 1)]);
                // The space between the pieces keeps the last word of one chunk from running into
                // the first of the next.
                const std::string covered = values::lower(join(pieces, " "));
                for (const auto& w : want) {
                    // Drops a plural "s" from words longer than five letters, and the search below
                    // asks for no boundary after the word. "glaciers" is looked up as "glacier"
                    // and finds both forms, while "moss" keeps its "s".
                    const std::string stem = w.size() > 5 && w.back() == 's' ? w.substr(0, w.size() - 1) : w;
                    // One content word is enough: "Yellowstone wolves" passes if its chunks
                    // mention Yellowstone alone.
                    if (find_literal_word(covered, stem, false)) {
                        named = true;
                        break;
                    }
                }
            }
            // A name made only of stopwords gives no words to look for, so it ends up here as
            // well.
            if (!named) off_topic.push_back({name, cov.first, cov.last, want});
        }
        const Json* sentences = field(s, "sentences");
        // A span with a non-empty "sentences" map needs just one query instead of the profile's
        // number.
        const long long need =
            sentences && sentences->is_object() && !sentences->empty() ? 1 : shape.queries_per_subject;
        const auto queries = list_of(field(s, "queries"));
        // The pointer-like access relies on the first loop, which has already refused queries that
        // are not a list.
        if (static_cast<long long>(queries->size()) < need) short_of_queries.push_back(name);
        // Unset or zero means no limit. Both ends count: a span over chunks 3 to 12 is 10 chunks
        // long and is noted when the limit is 8. Wide spans do not fail the gate; they appear in
        // the detail of a pass.
        if (shape.max_span_chunks && *shape.max_span_chunks != 0 &&
            cov.last - cov.first + 1 > *shape.max_span_chunks)
            wide.push_back(fmt::format("{} {}-{}", name, cov.first, cov.last));
    }
    if (!short_of_queries.empty()) {
        std::vector<std::string> quoted;
        for (std::size_t i = 0; i < short_of_queries.size() && i < 8; ++i)
            quoted.push_back(text::repr(short_of_queries[i]));
        return fail(
            gate,
            fmt::format(
                "subject(s) {} have fewer than {} stock-footage queries. Every subject needs somewhere "
                "to get clips from.",
                "[" + join(quoted, ", ") + "]", shape.queries_per_subject),
            "spans");
    }
    if (!off_topic.empty()) {
        GateResult r =
            fail(gate,
                 fmt::format("{} subject(s) are never mentioned anywhere in the chunks they cover, so the "
                             "picture would not match the narration there. Either rename the span to the "
                             "words the script actually uses, or move its start to the chunk where the "
                             "script first names it.",
                             off_topic.size()),
                 "spans");
        // A table of up to ten subjects, the names cut and padded to the same width, so the writer
        // sees which words were looked for in which chunks.
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < off_topic.size() && i < 10; ++i) {
            const auto& o = off_topic[i];
            lines.push_back(fmt::format(
                "      {} chunks {}-{}  looked for: {}",
                pad_right(text::slice(o.name, 0, DETAIL_NAME_CHARS), DETAIL_NAME_CHARS), o.first, o.last,
                o.want.empty() ? std::string("(the name is all stopwords)") : join(o.want, ", ")));
        }
        r.detail = join(lines, "\n");
        return r;
    }
    GateResult r = verdict(gate, true);
    r.message = fmt::format("{} subjects, every one named in its own chunks", spans.size());
    // `wide` can hold something only when max_span_chunks is set, so reading the limit here cannot
    // meet an empty value.
    if (!wide.empty())
        r.detail = fmt::format("{} span(s) run longer than {} chunks: {}", wide.size(),
                               *shape.max_span_chunks, join(wide, ", ", 5));
    return r;
}

GateResult gate_montage_data(const Json& spans_in, const Json& zones_in, const Json& chapters_in,
                             const Shape& shape) {
    // A table that is absent counts as an empty list.
    const Json none = Json::array();
    // These are references, to the caller's tables or to `none`, so nothing is copied; `none` has
    // to stay alive as long as they are used.
    const Json& spans = spans_in.is_null() ? none : spans_in;
    const Json& zones = zones_in.is_null() ? none : zones_in;
    const Json& chapters = chapters_in.is_null() ? none : chapters_in;
    // Each problem remembers the table it is about, so the repair target follows the problem, not a word in
    // it.
    std::vector<std::pair<std::string, std::string>> problems;
    auto add = [&](std::string table, std::string text) {
        problems.emplace_back(std::move(table), std::move(text));
    };
    // Sorting a copy and comparing it shows whether the values ascend; adjacent_find then rules
    // out equal neighbours. 1, 4, 9 passes, 1, 4, 4 and 4, 1 do not, and an empty list passes.
    auto ordered_unique = [](const std::vector<long long>& v) {
        std::vector<long long> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted == v && std::adjacent_find(v.begin(), v.end()) == v.end();
    };

    if (spans.is_array()) {
        const auto n = static_cast<long long>(spans.size());
        if (n < shape.spans_min || n > shape.spans_max)
            add("spans", fmt::format("there are {} spans; this genre wants {} to {}", n, shape.spans_min,
                                     shape.spans_max));
    } else {
        add("spans", fmt::format("the spans must be a list of span records, not {}", literal(spans)));
    }

    if (zones.is_array()) {
        const auto n = static_cast<long long>(zones.size());
        if (n < shape.zones_min || n > shape.zones_max)
            add("zones", fmt::format("there are {} zones; this genre wants {} to {}", n, shape.zones_min,
                                     shape.zones_max));
        std::vector<long long> starts;
        for (std::size_t i = 0; i < zones.size(); ++i) {
            // Only readable starts are kept for the order and range tests. An unreadable one gets
            // its own problem and does not also upset the order.
            if (auto s = whole_value(field(zones[i], "start"))) {
                starts.push_back(*s);
            } else {
                add("zones",
                    zones[i].is_object()
                        ? fmt::format("zone {} has no start chunk that reads as a whole number", i + 1)
                        : fmt::format("zone {} is not a record: {}", i + 1, literal(zones[i])));
            }
        }
        // The table is tested for emptiness before its first record is touched. An unreadable
        // first start is passed over here, as the loop above has already reported it.
        if (auto first = zones.empty() ? std::nullopt : whole_value(field(zones[0], "start"));
            first && *first != 1)
            add("zones", fmt::format("the first zone starts at chunk {}; it must start at 1", *first));
        if (!ordered_unique(starts)) add("zones", "zone starts must ascend and be unique");
        if (std::any_of(starts.begin(), starts.end(), [&](long long s) { return s > shape.chunk_count; }))
            add("zones", "a zone starts past the end of the episode");
        for (const auto& z : zones) {
            const Json* q = field(z, "queries");
            const Json* nm = field(z, "name");
            const Json name = nm ? *nm : Json(nullptr);
            // The kind is tested before the size, because size() counts queries only on a list. An
            // absent or empty value goes on to the next test and counts as too few.
            if (truthy(q) && !q->is_array()) {
                add("zones", fmt::format("zone {} has scenery queries that are not a list", literal(name)));
                break;
            }
            if (!truthy(q) || static_cast<long long>(q->size()) < ZONE_MIN_QUERIES) {
                add("zones", fmt::format("zone {} has fewer than two scenery queries", literal(name)));
                // Stops at the first zone with a query problem, so one repeated mistake does not
                // fill the message.
                break;
            }
        }
        for (std::size_t i = 0; i < zones.size(); ++i) {
            const Json* nm = field(zones[i], "name");
            // A zone without a name, or with null, is accepted here. A name that is given must be
            // a text that folder_name_problem finds nothing against.
            if (!nm || nm->is_null()) continue;
            if (!nm->is_string())
                add("zones", fmt::format("zone {} has a name {} that is not a text", i + 1, literal(*nm)));
            else if (auto why = folder_name_problem(nm->get<std::string>()); !why.empty())
                add("zones", fmt::format("zone {} cannot be a folder name: {}", literal(*nm), why));
        }
    } else {
        add("zones", fmt::format("the zones must be a list of zone records, not {}", literal(zones)));
    }

    if (chapters.is_array()) {
        const auto n = static_cast<long long>(chapters.size());
        // Spans and zones have a range, chapters an exact number.
        if (n != shape.chapters_count)
            add("chapters",
                fmt::format("there are {} chapters; this genre wants exactly {}", n, shape.chapters_count));
        std::vector<long long> marks;
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            if (auto c = whole_value(field(chapters[i], "chunk"))) {
                marks.push_back(*c);
            } else {
                add("chapters",
                    chapters[i].is_object()
                        ? fmt::format("chapter {} has no chunk that reads as a whole number", i + 1)
                        : fmt::format("chapter {} is not a record: {}", i + 1, literal(chapters[i])));
            }
        }
        if (auto first = chapters.empty() ? std::nullopt : whole_value(field(chapters[0], "chunk"));
            first && *first != shape.chapters_first)
            add("chapters",
                fmt::format("the first chapter is at chunk {}; it must be at chunk {} so the player has a "
                            "mark at zero",
                            *first, shape.chapters_first));
        if (!ordered_unique(marks)) add("chapters", "chapter chunks must ascend and be unique");
        // Checked at both ends, because the ordering test says nothing about marks below 1 or past
        // the last chunk.
        if (std::any_of(marks.begin(), marks.end(),
                        [&](long long c) { return c < 1 || c > shape.chunk_count; }))
            add("chapters", fmt::format("a chapter points at a chunk outside 1..{}", shape.chunk_count));
    } else {
        add("chapters",
            fmt::format("the chapters must be a list of chapter records, not {}", literal(chapters)));
    }

    if (problems.empty()) {
        GateResult r = verdict("montage_data", true);
        r.message =
            fmt::format("{} spans, {} zones, {} chapters", spans.size(), zones.size(), chapters.size());
        return r;
    }
    std::vector<std::string> texts;
    for (const auto& p : problems) texts.push_back(p.second);
    // The target is the table of the first problem. Problems are added in the order spans, zones,
    // chapters, so with faults in zones and chapters the repair is sent to "zones", while the
    // message names both.
    GateResult r = fail("montage_data", "the montage tables do not fit the format: " + join(texts, "; "),
                        problems.front().first);
    r.detail = join(texts, " | ");
    return r;
}

// ---- footage rules
// ------------------------------------------------------------------------------------------

namespace {

// The array length is deduced from the argument, so a key list can grow without a count to keep in
// step.
template <std::size_t N>
bool among(const std::string_view (&list)[N], std::string_view key) {
    return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

std::string all_footage_keys() {
    std::vector<std::string> keys(std::begin(FOOTAGE_RULE_KEYS), std::end(FOOTAGE_RULE_KEYS));
    return join(keys, ", ");
}

bool blank(const std::string& s) {
    return text::strip(s).empty();
}
// Compares the text with its own lower-cased form, so a text without letters passes too.
bool lowercase(const std::string& s) {
    return text::lower(s) == s;
}

}  // namespace

// Derived once from the full key list less the optional ones: a key added to FOOTAGE_RULE_KEYS
// becomes required by gate_footage_rules unless it is listed as optional as well.
const std::vector<std::string>& FOOTAGE_RULE_ASKED() {
    static const std::vector<std::string> asked = [] {
        std::vector<std::string> out;
        for (auto k : FOOTAGE_RULE_KEYS)
            if (!among(FOOTAGE_RULE_OPTIONAL, k)) out.emplace_back(k);
        return out;
    }();
    return asked;
}

bool footage_rules_present(const Json& rules) {
    if (!rules.is_object()) return false;
    for (auto key : FOOTAGE_RULE_KEYS) {
        // The single-word keys are passed over, so a rules object that holds nothing but such a
        // word does not count as having rules. Empty lists and maps do not count either.
        if (among(FOOTAGE_RULE_TEXTS, key)) continue;
        if (truthy(field(rules, key))) return true;
    }
    return false;
}

GateResult gate_footage_rules(const Json& rules, const Shape&) {
    const std::string name = "footage_rules";
    // Null, {} and [] mean that no rules were given and are skipped; any other value that is not
    // an object fails just below.
    if (rules.is_null() || ((rules.is_object() || rules.is_array()) && rules.empty()))
        return skip(name, "no footage rules given; the factory derives the habitat words from the zones");
    if (!rules.is_object())
        return fail(
            name, fmt::format("the footage rules must be a JSON object with the keys {}", all_footage_keys()),
            "kit");
    std::vector<std::string> problems;
    std::vector<std::string> unknown;
    for (const auto& [key, value] : rules.items())
        if (!among(FOOTAGE_RULE_KEYS, key)) unknown.push_back(key);
    std::sort(unknown.begin(), unknown.end());
    if (!unknown.empty())
        problems.push_back(
            fmt::format("unknown key(s) {}; the keys are {}", join(unknown, ", "), all_footage_keys()));
    std::vector<std::string> missing;
    // Asks only whether the key is there. A key set to null is not missing, and the loop below
    // passes over it.
    for (const auto& key : FOOTAGE_RULE_ASKED())
        if (!rules.contains(key)) missing.push_back(key);
    if (!missing.empty())
        problems.push_back(fmt::format("missing key(s) {} - give an empty list for one that has no words",
                                       join(missing, ", ")));
    long long total = 0;
    // Walks the known keys, not those of the input, so the problems come in a fixed order and
    // unknown keys, reported above, are not examined again.
    for (auto key : FOOTAGE_RULE_KEYS) {
        const Json* v = field(rules, key);
        if (!v || v->is_null()) continue;
        if (among(FOOTAGE_RULE_DICTS, key)) {
            // One flag for the whole map: however many families or words are wrong, the key gives
            // one problem.
            bool good = v->is_object();
            if (good)
                for (const auto& [family, words] : v->items()) {
                    if (!words.is_array()) {
                        good = false;
                        break;
                    }
                    for (const auto& w : words)
                        if (!w.is_string() || blank(w.get<std::string>()) || !lowercase(w.get<std::string>()))
                            good = false;
                }
            if (!good)
                problems.push_back(
                    fmt::format("{} must be an object of family -> list of lowercase words", key));
            else
                total += static_cast<long long>(v->size());
            continue;
        }
        if (among(FOOTAGE_RULE_TEXTS, key)) {
            if (!v->is_string() || blank(v->get<std::string>()) || !lowercase(v->get<std::string>()))
                problems.push_back(fmt::format("{} must be one lowercase word", key));
            continue;
        }
        // The kind of every entry is settled first, since reading a non-text entry as a string
        // below would throw.
        if (!v->is_array() ||
            std::any_of(v->begin(), v->end(), [](const Json& e) { return !e.is_string(); })) {
            problems.push_back(fmt::format("{} must be a list of strings", key));
            continue;
        }
        total += static_cast<long long>(v->size());
        // Blank, upper-case and non-ASCII entries are collected apart, so each fault is named once
        // per key with up to three samples. An entry such as "Élan" lands in two of the lists.
        std::vector<std::string> upper, non_ascii;
        bool has_blank = false;
        for (const auto& e : *v) {
            const std::string s = e.get<std::string>();
            if (blank(s)) has_blank = true;
            if (!lowercase(s)) upper.push_back(s);
            if (has_non_ascii(s)) non_ascii.push_back(s);
        }
        if (has_blank) problems.push_back(fmt::format("{} holds an empty entry", key));
        if (!upper.empty())
            problems.push_back(fmt::format("{} must be lowercase ({})", key, join(upper, ", ", 3)));
        if (!non_ascii.empty())
            problems.push_back(fmt::format("{} must be plain ASCII ({})", key, join(non_ascii, ", ", 3)));
    }
    if (!problems.empty()) {
        GateResult r = fail(name, "the footage rules do not fit: " + join(problems, "; "), "kit");
        r.detail = join(problems, " | ");
        return r;
    }
    GateResult r = verdict(name, true);
    r.message = fmt::format("{} footage rule word(s) across the lists", total);
    return r;
}

// ---- kit
// ----------------------------------------------------------------------------------------------------

GateResult gate_kit(const Json& kit, const Shape& shape) {
    const std::string name = "kit";
    const Json& fields = shape.kit_fields;
    // A fault of the profile, not of the kit. It is reported as a failure rather than skipped, or
    // a broken profile would quietly switch the kit check off.
    if (!fields.is_object() && truthy(&fields))
        return fail(
            name,
            fmt::format("the publishing kit cannot be checked: the genre profile's kit.fields must be a "
                        "map of field rules, not {}",
                        literal(fields)),
            "kit");
    // By now the fields are a map or an empty value, and both an empty map and null end here.
    if (!truthy(&fields)) return skip(name, "the profile declares no kit fields");
    if (!kit.is_object()) {
        std::vector<std::string> names;
        for (const auto& [n, rule] : fields.items()) names.push_back(n);
        return fail(
            name,
            fmt::format("the publishing kit is not usable: the kit must be a JSON object with the fields {}",
                        join(names, ", ")),
            "kit");
    }
    std::vector<std::string> problems;
    // The profile's fields drive the loop, so fields that only the kit has are not looked at. A
    // `continue` after a problem keeps a value of the wrong kind out of the later checks.
    for (const auto& [fname, rule] : fields.items()) {
        if (!rule.is_object()) {
            problems.push_back(fmt::format("{} has a rule in the genre profile that is not a record", fname));
            continue;
        }
        const Json* value = field(kit, fname);
        // Absent, null, an empty text and an empty list all count as missing. A 0 or false does
        // not; it goes on and fails the kind check.
        const bool missing = !value || value->is_null() || values::empty_text_or_list(value);
        if (missing) {
            // A field is required unless its rule says otherwise: no "required" key means yes, and
            // a false value means that it may be left out.
            const Json* required = field(rule, "required");
            if (!required || truthy(required)) problems.push_back(fmt::format("{} is missing", fname));
            continue;
        }
        const Json* type = field(rule, "type");
        // Only the type "string" asks for a single text. A rule with another type, or with none,
        // expects a list of strings.
        const bool one_string = type && type->is_string() && type->get<std::string>() == "string";
        std::string joined;
        if (one_string) {
            if (!value->is_string()) {
                problems.push_back(fmt::format("{} should be one string", fname));
                continue;
            }
            joined = value->get<std::string>();
        } else {
            if (!value->is_array() ||
                std::any_of(value->begin(), value->end(), [](const Json& e) { return !e.is_string(); })) {
                problems.push_back(fmt::format("{} should be a list of strings", fname));
                continue;
            }
            std::vector<std::string> entries;
            for (const auto& e : *value) entries.push_back(e.get<std::string>());
            // The length and ending checks below work on one text, so list entries are joined by a
            // space and the spaces count: "elk" and "wolf" make 8 characters against max_chars.
            joined = join(entries, " ");
            if (auto count = integer_value(field(rule, "count"));
                count && static_cast<long long>(value->size()) != *count)
                problems.push_back(
                    fmt::format("{} has {} entries, it needs {}", fname, value->size(), *count));
        }
        // Length is measured in code points, not bytes.
        if (auto max_chars = integer_value(field(rule, "max_chars"))) {
            const auto n = static_cast<long long>(text::len(joined));
            if (n > *max_chars)
                problems.push_back(fmt::format("{} is {} characters, the limit is {}", fname, n, *max_chars));
        }
        if (const Json* end = field(rule, "must_end_with"); end && end->is_string() && truthy(end)) {
            // White space at the end of the value is ignored, so a trailing line break does not
            // hide the required ending.
            if (!text::endswith(text::rstrip(joined), end->get<std::string>()))
                problems.push_back(
                    fmt::format("{} must end with {}", fname, text::repr(end->get<std::string>())));
        }
        if (shape.ascii_only && has_non_ascii(joined))
            problems.push_back(
                fmt::format("{} contains non-ASCII characters {}", fname, non_ascii_list(joined)));
    }
    if (!problems.empty()) {
        // The message stops after KIT_PROBLEMS_SHOWN problems; the detail below carries the full
        // list.
        GateResult r = fail(
            name, "the publishing kit is not usable: " + join(problems, "; ", KIT_PROBLEMS_SHOWN), "kit");
        r.detail = join(problems, " | ");
        return r;
    }
    GateResult r = verdict(name, true);
    r.message = fmt::format("{} fields", fields.size());
    return r;
}

// ---- package and runner
// -------------------------------------------------------------------------------------

long long Package::word_count() const {
    if (parts_text.empty()) return 0;
    // Assembles the parts anew on each call and keeps no result, so the count follows any change
    // to parts_text.
    return script_word_count(assemble(parts_text));
}

std::vector<std::string> Package::chunk_bodies() const {
    return parse_chunks(assemble(parts_text)).bodies;
}

// Runs the gates from the script to the tables and the kit, and returns the results in that order.
// It may change `shape`, which the caller then sees. Gates whose input an earlier failure makes
// unreliable are left out, so the number of results varies.
std::vector<GateResult> run_all(const Package& package, Shape& shape, const Factory* epb, long long number) {
    const std::string whole = assemble(package.parts_text);
    const Chunks chunks = parse_chunks(whole);
    const auto n = static_cast<long long>(chunks.bodies.size());
    // Has to come before the first gate, because the table gates read chunk_count from the shape.
    // With fewer than MIN_CHUNKS the shape stays as it is, and gate_chunk_structure refuses the
    // script.
    if (n >= MIN_CHUNKS && n != shape.chunk_count) shape.rescale(n);
    std::vector<GateResult> results;
    results.push_back(gate_chunk_structure(chunks.numbers, chunks.bodies, shape));
    // The other gates name chunks by their place in the list, which would mislead the writer while
    // the numbering is wrong, so nothing more is run.
    if (!results.back().ok) return results;
    results.push_back(gate_charset(whole, chunks.bodies, shape));
    results.push_back(gate_numbers_as_words(chunks.bodies, shape));
    results.push_back(gate_banned_words(chunks.bodies, shape));
    results.push_back(gate_doubled_words(chunks.bodies, shape));
    results.push_back(gate_repeated_sentence(chunks.bodies, shape));
    results.push_back(gate_word_band(chunks.bodies, shape));
    // The factory comparison runs only on a script that the gates above accept. Skips and warnings
    // have ok true and do not hold it back.
    if (std::all_of(results.begin(), results.end(), [](const GateResult& r) { return r.ok; }))
        results.push_back(gate_factory_parity(package.parts_text, number, shape, epb));
    results.push_back(gate_anchor_gap(package.spans, shape, epb));
    // Read now, because results.back() will be another gate's result after the next push_back.
    const bool anchor_ok = results.back().ok;
    results.push_back(gate_montage_data(package.spans, package.zones, package.chapters, shape));
    // span_coverage takes each span's end from the next start, so the naming check needs starts
    // that the anchor gate has found in order and tables that fit the format.
    if (anchor_ok && results.back().ok)
        results.push_back(gate_montage_preflight(chunks.bodies, package.spans, shape));
    // The kit and the footage rules do not depend on the script or the spans, so they are checked
    // even when gates above have failed.
    results.push_back(gate_kit(package.kit, shape));
    results.push_back(gate_footage_rules(package.footage_rules, shape));
    return results;
}

// ---- rules as prose
// -----------------------------------------------------------------------------------------

std::vector<std::string> describe_rules(const Shape& shape) {
    // Puts the shape into sentences for the writer, using the same settings as the gates: a rule
    // whose gate the profile turns off is left out, so a change to a gate's condition belongs here
    // too.
    std::vector<std::string> lines;
    lines.push_back(
        fmt::format("- Exactly {} chunks, numbered CHUNK 1 to CHUNK {}, contiguous, one paragraph each.",
                    shape.chunk_count, shape.chunk_count));
    if (shape.ascii_only)
        lines.push_back(
            "- Plain ASCII only. No em dashes, no curly quotes, no accents. Anglicise every name.");
    if (!shape.digits_allowed)
        lines.push_back(
            "- Every number in narration is written as words. Digits appear only in the CHUNK headers.");
    lines.push_back(
        fmt::format("- Total words between {} and {}. Aim for {} to {} so the first build clears the floor.",
                    shape.word_min, shape.word_max, shape.aim_min, shape.aim_max));
    if (shape.repeated_sentence_gate) {
        std::string line = "- No sentence repeated back to back";
        // The clause states the number the gate compares; a value the gate cannot read states none.
        if (truthy(&shape.prefix_chars)) {
            if (auto k = integer_value(&shape.prefix_chars))
                line +=
                    fmt::format(", and no two consecutive sentences sharing their first {} characters", *k);
        }
        lines.push_back(line + ". Vary the opening words of consecutive sentences.");
    }
    if (!shape.banned_words.empty())
        lines.push_back(fmt::format("- Never use these words: {}.", join(shape.banned_words, ", ")));
    lines.push_back(
        "- Never write a word twice in a row with only a space between the two copies. Onomatopoeia is "
        "punctuated (\"chug, chug, chug\") and reduplicated names are hyphenated (\"tuco-tuco\").");
    if (shape.zero_anchor_gap)
        lines.push_back(
            fmt::format("- Every chunk carries a montage anchor: the spans start at chunk 1, ascend, and "
                        "between them cover all {} chunks with no gap.",
                        shape.chunk_count));
    std::vector<std::string> shown;
    // Shows only stopwords that really are in this shape's set, so the line stays true for a
    // profile that removes some of them.
    for (auto w : STOPWORD_DISPLAY)
        if (shape.stopwords.contains(w)) shown.emplace_back(w);
    std::sort(shown.begin(), shown.end());
    // States the naming rule of gate_montage_preflight. The three letters match the length test in
    // content_words, so the two have to change together.
    lines.push_back(
        fmt::format("- At least one content word of a subject's name must appear in the chunks that subject "
                    "covers. A content word is three letters or more and not a stopword; these are "
                    "stopwords and never count: {}.",
                    shown.empty() ? std::string("(none)") : join(shown, ", ")));
    return lines;
}

}  // namespace kvbase::write_gates
