/*
 * Measures how closely a heard text matches its reference once both have the same written form.
 * similarity() normalises both sides, forgives near-identical spellings and then compares words
 * and letters. English goes through english_norm(), which lowercases, rewrites number forms,
 * filters characters and hands the words to numbers_to_digits(); that calls _number_run() wherever
 * a number may begin. Another language is normalised by the linguist instead. The aim for numbers
 * is one spelling, so that "two and a half" and "2.5" both end as "2point5".
 */
#include "toolkit/common/compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/common/matcher.h"
#include "toolkit/linguist/linguist.h"

namespace toolkit::compare {
namespace {

struct Entry {
    std::string_view word;
    std::uint32_t value;
};

// The value also separates the digits, which can follow a tens word or "point", from ten to
// nineteen, which cannot.
constexpr std::array<Entry, 20> _ONES{{{"zero", 0},      {"one", 1},       {"two", 2},       {"three", 3},
                                       {"four", 4},      {"five", 5},      {"six", 6},       {"seven", 7},
                                       {"eight", 8},     {"nine", 9},      {"ten", 10},      {"eleven", 11},
                                       {"twelve", 12},   {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15},
                                       {"sixteen", 16},  {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19}}};
constexpr std::array<Entry, 8> _TENS{{{"twenty", 20},
                                      {"thirty", 30},
                                      {"forty", 40},
                                      {"fifty", 50},
                                      {"sixty", 60},
                                      {"seventy", 70},
                                      {"eighty", 80},
                                      {"ninety", 90}}};
// _number_run() treats 100 apart from the rest: "hundred" leaves its group open, the larger ones
// close it.
constexpr std::array<Entry, 4> _MULT{
    {{"hundred", 100}, {"thousand", 1000}, {"million", 1000000}, {"billion", 1000000000}}};

struct Fraction {
    std::array<std::string_view, 3> words;
    std::string_view digits;
};
constexpr std::array<Fraction, 3> _FRACTIONS{{{{"and", "a", "half"}, "5"},
                                              {{"and", "a", "quarter"}, "25"},
                                              {{"and", "three", "quarters"}, "75"}}};
// A bare multiplier after one of these is no number of its own ("half million", "two thirds thousand").
constexpr std::array<std::string_view, 5> FRACTION_WORDS{"half", "quarter", "quarters", "third", "thirds"};

template <std::size_t N>
std::optional<std::uint32_t> look(const std::array<Entry, N>& table, std::string_view w) {
    for (const auto& e : table)
        if (e.word == w) return e.value;
    return std::nullopt;
}

// A whole number of any size (phrases like "a billion billion billion" outgrow every machine word), in
// base-10^9 limbs, least significant first. Only what the phrases need: add, multiply by a multiplier,
// print.
class Whole {
  public:
    // Two limbs hold any 32-bit value: 4294967295 becomes 294967295 and 4. trim() then drops
    // leading zero limbs but leaves at least one, so zero is a single 0 and back() is always
    // valid.
    Whole(std::uint32_t v = 0) : limbs_{static_cast<std::uint32_t>(v % BASE), static_cast<std::uint32_t>(v / BASE)} {
        trim();
    }
    Whole& operator+=(const Whole& o) {
        std::uint64_t carry = 0;
        // Goes on past both numbers while a carry is left: 999999999 + 1 gives the limbs 0 and 1.
        for (std::size_t k = 0; k < std::max(limbs_.size(), o.limbs_.size()) || carry; ++k) {
            if (k == limbs_.size()) limbs_.push_back(0);
            const std::uint64_t sum = carry + limbs_[k] + (k < o.limbs_.size() ? o.limbs_[k] : 0);
            limbs_[k] = static_cast<std::uint32_t>(sum % BASE);
            carry = sum / BASE;
        }
        return *this;
    }
    // m up to 10^9.
    Whole& operator*=(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            // Fits in 64 bits: a limb below 10^9 times m up to 10^9, plus a carry below 10^9, is
            // at most 10^18.
            const std::uint64_t p = static_cast<std::uint64_t>(limb) * m + carry;
            limb = static_cast<std::uint32_t>(p % BASE);
            carry = p / BASE;
        }
        while (carry) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % BASE));
            carry /= BASE;
        }
        trim();
        return *this;
    }
    // The value when it is below 10^9.
    std::optional<std::uint32_t> small() const {
        return limbs_.size() == 1 ? std::optional<std::uint32_t>(limbs_[0]) : std::nullopt;
    }
    std::string str() const {
        std::string s = std::to_string(limbs_.back());
        // Every limb but the highest is padded to nine digits, or inner zeros would be lost: the
        // limbs 5 and 1 print as 1000000005.
        for (std::size_t k = limbs_.size() - 1; k-- > 0;) s += fmt::format("{:09d}", limbs_[k]);
        return s;
    }

  private:
    static constexpr std::uint64_t BASE = 1000000000;
    void trim() {
        while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// Says what a group ended with, and so what may still join it: only Tens takes a following digit,
// and Mult marks a group closed by thousand or more, at which a later multiplier stops collecting.
enum class Kind { Ones, Teen, Tens, Hundred, Mult };

struct Group {
    Whole value;
    Kind kind;
};

bool is_mult(std::string_view w) { return look(_MULT, w).has_value(); }

std::optional<std::string_view> fraction_at(const std::vector<std::string>& words, std::size_t j) {
    if (j + 3 > words.size()) return std::nullopt;
    for (const auto& f : _FRACTIONS)
        if (words[j] == f.words[0] && words[j + 1] == f.words[1] && words[j + 2] == f.words[2]) return f.digits;
    return std::nullopt;
}

bool starts_with_digit(std::string_view w) {
    if (w.empty()) return false;
    return kv::text::isdigit(kv::text::slice(w, 0, 1));
}

// A value of 10^9 or more has no small() and so is never in range.
bool in_range(const Whole& v, std::uint32_t lo, std::uint32_t hi) {
    const auto s = v.small();
    return s && *s >= lo && *s <= hi;
}

}  // namespace

// A separator goes only between a digit and exactly three more digits: "1,000,000" becomes
// "1000000", "1,0000" stays. The point in "3.5" becomes the word "point", giving "3point5",
// because the character filter in english_norm() would otherwise split the number in two.
std::string _number_forms(std::string_view t) {
    static const kv::re::Pattern SEPARATOR{"(?<=\\d)[,\\x{a0}\\x{202f}\\x{2009} ](?=\\d{3}(?!\\d))"};
    static const kv::re::Pattern POINT{"(?<=\\d)\\.(?=\\d)"};
    std::string s = SEPARATOR.sub("", t);
    s = POINT.sub("point", s);
    return kv::text::replace(s, "%", " percent ");
}

bool _is_number_word(std::string_view w) {
    return look(_ONES, w).has_value() || look(_TENS, w).has_value() || is_mult(w);
}

// Reads the number phrase that starts at words[i] and returns its tokens with the index of the
// first word after it. `groups` holds the finished parts and `pending` the one that can still
// grow; at the end the parts are summed, paired like a year or listed one by one. When no word was
// taken, the tokens are empty and the end is i.
NumberRun _number_run(const std::vector<std::string>& words, std::size_t i) {
    const std::size_t n = words.size();
    std::vector<Group> groups;
    std::optional<Group> pending;
    bool started = false;
    std::size_t j = i;
    while (j < n) {
        const std::string& w = words[j];
        if (w == "a" && j + 1 < n && is_mult(words[j + 1])) {
            if (pending) break;  // this "a" begins the next number
            pending = Group{1, Kind::Ones};
            ++j;
            started = true;
            continue;
        }
        // Must come before the "and" step: that would swallow the "and" of "two and a half", and
        // the fraction would no longer be recognised after the loop.
        if (started && fraction_at(words, j)) break;
        if ((w == "and" || w == "oh" || w == "o") && started && j + 1 < n &&
            (_is_number_word(words[j + 1]) || words[j + 1] == "a")) {
            // A spoken zero opens an empty tens group for the next digit: "nineteen oh five" gives
            // the groups 19 and 5.
            if (w != "and") {
                if (pending) groups.push_back(std::move(*pending));
                pending = Group{0, Kind::Tens};
            }
            ++j;
            continue;
        }
        if (const auto v = look(_ONES, w)) {
            if (!pending) {
                pending = Group{*v, *v >= 10 ? Kind::Teen : Kind::Ones};
            } else if (pending->kind == Kind::Tens && *v < 10) {
                // A digit joins an open tens group, so "twenty one" is 21; after anything else it
                // starts a new group, so "one two" stays two groups.
                pending->value += Whole(*v);
                pending->kind = Kind::Ones;
            } else {
                groups.push_back(std::move(*pending));
                pending = Group{*v, *v >= 10 ? Kind::Teen : Kind::Ones};
            }
            ++j;
            started = true;
            continue;
        }
        if (const auto v = look(_TENS, w)) {
            if (pending) groups.push_back(std::move(*pending));
            pending = Group{*v, Kind::Tens};
            ++j;
            started = true;
            continue;
        }
        if (const auto m = look(_MULT, w)) {
            if (!pending) {
                // A multiplier right after a closed group multiplies that group again: "two
                // thousand million" takes back 2000 and makes 2000000000.
                if (!groups.empty()) {
                    pending = std::move(groups.back());
                    groups.pop_back();
                } else {
                    // With nothing before it in the run, a bare "hundred" means 100. After a
                    // fraction word, a digit or a number word it belongs to that quantity, so
                    // "half million" and "5 million" keep the word "million".
                    const std::string_view prev = i > 0 ? std::string_view(words[i - 1]) : std::string_view();
                    if (std::find(FRACTION_WORDS.begin(), FRACTION_WORDS.end(), prev) != FRACTION_WORDS.end() ||
                        starts_with_digit(prev) || _is_number_word(prev))
                        break;
                    pending = Group{1, Kind::Ones};
                }
            }
            // Multiplies only the open group and leaves it pending, so "two hundred five" ends as
            // the groups 200 and 5, which are summed later.
            if (*m == 100) {
                pending->value *= 100;
                pending->kind = Kind::Hundred;
            } else {
                // Collects everything since the last closed group before multiplying. In "one
                // million two hundred five thousand", 5 and 200 make 205, then 205000, while the
                // million stays untouched and is added at the end.
                Whole total = pending->value;
                while (!groups.empty() && groups.back().kind != Kind::Mult) {
                    total += groups.back().value;
                    groups.pop_back();
                }
                total *= *m;
                groups.push_back(Group{std::move(total), Kind::Mult});
                pending.reset();
            }
            ++j;
            started = true;
            continue;
        }
        break;
    }
    if (!started) return {{}, i};
    if (pending) groups.push_back(std::move(*pending));
    std::string fraction, decimals;
    if (const auto f = fraction_at(words, j)) {
        fraction = *f;
        // value_or(10) makes a word outside the table fail the test just as ten to nineteen do, so
        // only single digits follow the point: "three point one four" gives "3point14".
        j += 3;
    } else if (j + 1 < n && words[j] == "point" && look(_ONES, words[j + 1]).value_or(10) < 10) {
        ++j;
        while (j < n && look(_ONES, words[j]).value_or(10) < 10) decimals += std::to_string(*look(_ONES, words[j++]));
    }
    std::vector<std::string> tokens;
    // A hundred or a larger multiplier anywhere makes the phrase one quantity, so its groups are
    // added up.
    const bool summed = std::any_of(groups.begin(), groups.end(),
                                    [](const Group& g) { return g.kind == Kind::Mult || g.kind == Kind::Hundred; });
    if (summed) {
        Whole sum;
        for (const auto& g : groups) sum += g.value;
        tokens.push_back(sum.str());
    } else if (groups.size() == 2 && in_range(groups[0].value, 10, 99) && in_range(groups[1].value, 0, 99)) {
        tokens.push_back(fmt::format("{}{:02d}", *groups[0].value.small(), *groups[1].value.small()));
    } else {
        for (const auto& g : groups) tokens.push_back(g.value.str());
    }
    if (!fraction.empty())
        tokens.back() += "point" + fraction;
    else if (!decimals.empty())
        tokens.back() += "point" + decimals;
    return {std::move(tokens), j};
}

std::vector<std::string> numbers_to_digits(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string& w = words[i];
        if (_is_number_word(w) || (w == "a" && i + 1 < words.size() && is_mult(words[i + 1]))) {
            NumberRun run = _number_run(words, i);
            // A run that took no word leaves i where it was; the word is then copied as it stands,
            // so the loop always moves on.
            if (!run.tokens.empty() && run.end > i) {
                for (auto& t : run.tokens) out.push_back(std::move(t));
                i = run.end;
                continue;
            }
        }
        out.push_back(w);
        ++i;
    }
    return out;
}

std::vector<std::string> english_norm(std::string_view t) {
    std::string s = kv::text::replace(kv::text::lower(t), "...", " ");
    s = _number_forms(s);
    std::string kept;
    kept.reserve(s.size());
    for (char32_t cp : kv::text::to_code_points(s)) {
        // The apostrophe stays so that "don't" remains one word. A dropped character becomes a
        // space and does not vanish, so "well-known" gives two words and not one run together.
        const bool keep = (cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9') || cp == U'\'' ||
                          kv::text::is_space_char(cp);
        if (keep)
            kv::text::append_utf8(kept, cp);
        else
            kept.push_back(' ');
    }
    return numbers_to_digits(kv::text::split(kept));
}

std::vector<std::string> norm(std::string_view t) {
    const Language& l = language();
    return l.other ? linguist::norm(t, l.lang) : english_norm(t);
}

void _judging(std::string_view ref_text, std::string_view hyp_text) {
    if (language().other) linguist::judging(ref_text, hyp_text);
}

// Rewrites the heard words with the reference's spelling where a replaced stretch is at least
// `floor` alike letter by letter. Each stretch is joined without spaces first, so "some one"
// against "someone" is a full match. Words left out stay missing and added words stay in, so both
// still count against the result.
std::vector<std::string> spelling_forgiven(const std::vector<std::string>& ref, const std::vector<std::string>& hyp,
                                           double floor) {
    std::vector<std::string> out;
    const matcher::SequenceMatcher sm(ref, hyp);
    for (const auto& op : sm.opcodes()) {
        const auto heard = [&] { out.insert(out.end(), hyp.begin() + op.j1, hyp.begin() + op.j2); };
        switch (op.tag) {
            case matcher::Tag::Equal:
            case matcher::Tag::Insert: heard(); break;
            case matcher::Tag::Delete: break;
            case matcher::Tag::Replace: {
                std::string a, b;
                for (auto k = op.i1; k < op.i2; ++k) a += ref[k];
                for (auto k = op.j1; k < op.j2; ++k) b += hyp[k];
                if (!a.empty() && !b.empty() && matcher::text_ratio(a, b) >= floor)
                    out.insert(out.end(), ref.begin() + op.i1, ref.begin() + op.i2);
                else
                    heard();
                break;
            }
        }
    }
    return out;
}

// Returns the better of the word and letter ratios, then the heard word count over the
// reference's. The letter ratio ignores word borders, so a word split differently costs little.
// The count uses the words before any forgiving: 12 heard for 10 expected gives 1.2. A reference
// with no words left after normalising gives {1.0, 1.0}, whatever was heard.
Similarity similarity(std::string_view ref_text, std::string_view hyp_text) {
    _judging(ref_text, hyp_text);
    const auto ref = norm(ref_text);
    const auto hyp = norm(hyp_text);
    if (ref.empty()) return {1.0, 1.0};
    const auto heard = spelling_forgiven(ref, hyp);
    const double words = matcher::ratio(ref, heard);
    const double letters = matcher::text_ratio(kv::text::join("", ref), kv::text::join("", heard));
    const double divisor = static_cast<double>(std::max<std::size_t>(1, ref.size()));
    return {std::max(words, letters), static_cast<double>(hyp.size()) / divisor};
}

}  // namespace toolkit::compare
