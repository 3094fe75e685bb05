// The episode shape: resolved from the genre profile, the settings and built-in defaults, and fitted to the
// chunk count of the script actually written.
#include <cmath>

#include <fmt/format.h>

#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_gates/values.h"

namespace kvbase::write_gates {

namespace {

namespace text = kv::text;
namespace values = write_gates::values;

// Built-in answers for a shape value that neither the profile nor the settings supply. A change
// here reaches derived values too: the default parts are cut from the chunk count, and their word
// targets from the lower word target.
constexpr long long DEFAULT_CHUNKS = 220;
constexpr long long DEFAULT_WORD_MIN = 19000;
constexpr long long DEFAULT_WORD_MAX = 21500;
constexpr double DEFAULT_WPM = 171.0;
constexpr long long DEFAULT_PARTS = 4;
constexpr long long DEFAULT_PREFIX_CHARS = 40;
constexpr long long DEFAULT_CHAPTERS = 16;
constexpr long long DEFAULT_QUERIES_PER_SUBJECT = 2;
// The ending starts this many chunks before the last one when the profile gives no starting point:
// chunk 195 of 220.
constexpr long long ENDING_FROM_END = 25;

// A value that is present and not null answers.
bool answers(const Json* v) {
    // Weaker test than given(): a false or a zero still answers here, so a profile can switch
    // something off and the settings are not asked.
    return v && !v->is_null();
}

// Being noreturn, it lets the callers dereference their optional or use the value right after the
// check without an else branch.
[[noreturn]] void cannot_read(std::string_view what, const Json& v, std::string_view as) {
    throw errors::KVError("the episode's shape cannot be worked out",
                          fmt::format("{}: {} cannot be read as {}", what, values::literal(v), as),
                          "correct that value in the genre profile or in the settings");
}

bool given(const Json* v) {
    return values::truthy(v);
}

long long whole(std::string_view what, const Json& v) {
    const auto n = values::whole(v);
    if (!n) cannot_read(what, v, "a whole number");
    return *n;
}

double real(std::string_view what, const Json& v) {
    const auto d = values::real(v);
    if (!d) cannot_read(what, v, "a number");
    return *d;
}

// Python's round(): the nearest integer, halves to the even one.
long long round_even(double x) {
    // nearbyint follows the current rounding mode, so this relies on the default one: 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<long long>(std::nearbyint(x));
}
long long trunc_ll(double x) {
    // Drops the fraction towards zero, so 3.9 gives 3 and -3.9 gives -3.
    return static_cast<long long>(std::trunc(x));
}

// A list that is not given yields no words, while a wrong type stops with an error naming the key.
// Words are lowercased, with order and duplicates kept; strip_first also removes surrounding white
// space.
std::vector<std::string> word_list(std::string_view what, const Json* v, bool strip_first) {
    std::vector<std::string> out;
    if (!given(v)) return out;
    if (!v->is_array()) cannot_read(what, *v, "a list of words");
    for (const auto& entry : *v) {
        if (!entry.is_string()) cannot_read(what, entry, "a word");
        const std::string w = entry.get<std::string>();
        out.push_back(text::lower(strip_first ? text::strip(w) : w));
    }
    return out;
}

// Looks values up in the profile (P) and the settings (C) and notes in shape.sources where an
// answer came from. It writes into the caller's Shape through a reference, so that Shape must
// outlive it. Without a profile, P finds nothing and the settings or defaults answer.
struct Resolver {
    const genre_profile::GenreProfile* profile;
    const Json* settings;
    Shape& shape;

    const Json* P(std::string_view dotted) const { return profile ? profile->find(dotted) : nullptr; }
    const Json* C(std::string_view dotted) const { return values::walk(settings, std::string(dotted)); }

    // A block that is not given counts as an empty map; one given that is not a map cannot be read.
    const Json* block(std::string_view dotted) const {
        const Json* b = P(dotted);
        if (!given(b)) return nullptr;
        if (!b->is_object()) cannot_read(dotted, *b, "a map");
        return b;
    }
    static const Json* in(const Json* b, std::string_view key) {
        return b ? values::member(*b, std::string(key)) : nullptr;
    }

    // The answer rule: the profile's value when it answers, else the settings', else the default.
    Json take(const std::string& key, const Json* pv, const Json* cv, const Json& dflt) const {
        if (answers(pv)) {
            shape.sources[key] = "profile";
            return *pv;
        }
        if (answers(cv)) {
            shape.sources[key] = "config";
            return *cv;
        }
        shape.sources[key] = "default";
        return dflt;
    }

    // Unlike take, this skips values that are present but not truthy, and it records no source.
    // Use it where such a value means "not set", with the fallback passed as last.
    static Json first_given(std::initializer_list<const Json*> candidates, const Json& last) {
        for (const Json* v : candidates)
            if (given(v)) return *v;
        return last;
    }
};

// Declared ahead because the public overloads below call it before its definition; both unnamed
// namespace blocks are the same namespace within this source file.
Shape resolve_document(const genre_profile::GenreProfile* profile, const Json* settings);

}  // namespace

Shape resolve_shape(const genre_profile::GenreProfile* profile, const Json* settings) {
    return resolve_document(profile, settings);
}

Shape resolve_shape(const genre_profile::GenreProfile* profile, const config::Config* config) {
    return resolve_document(profile, config ? &config->data : nullptr);
}

Shape resolve_shape_flat(const Json& flat_profile, const Json* settings) {
    // The nested document a projected profile carries answers; a profile written flat holds none of the
    // dotted keys the shape asks for, so it answers nothing.
    const Json* nested = values::member(flat_profile, "profile");
    const genre_profile::GenreProfile view(nested && nested->is_object() ? *nested : Json::object(), "");
    return resolve_document(&view, settings);
}

namespace {

// The order matters: the chunk count comes first because the parts, the span and zone ceilings and
// the ending derive from it, and the word band comes before the aims that fall back on it.
Shape resolve_document(const genre_profile::GenreProfile* profile, const Json* settings) {
    Shape s;
    Resolver r{profile, settings, s};
    const long long n = whole("chunk_count", r.take("chunk_count", r.P("structure.chunk_count"),
                                                    r.C("format.chunks"), DEFAULT_CHUNKS));
    s.chunk_count = n;
    const Json* band = r.block("structure.word_band");
    s.word_min = whole(
        "word_min", r.take("word_min", Resolver::in(band, "min"), r.C("format.words_min"), DEFAULT_WORD_MIN));
    s.word_max = whole(
        "word_max", r.take("word_max", Resolver::in(band, "max"), r.C("format.words_max"), DEFAULT_WORD_MAX));
    // The lower aim falls back from the profile's band to the settings' word target and then to
    // word_min; the upper aim has no setting and goes straight to word_max.
    s.aim_min =
        whole("aim_min",
              Resolver::first_given({Resolver::in(band, "aim_min"), r.C("format.words_target")}, s.word_min));
    s.aim_max = whole("aim_max", Resolver::first_given({Resolver::in(band, "aim_max")}, s.word_max));
    s.wpm = real("wpm", Resolver::first_given({r.C("format.wpm")}, DEFAULT_WPM));

    // Parts: the profile's list as it stands, else cut from the settings' part count and targets.
    std::vector<genre_profile::Part> listed;
    if (profile) listed = profile->parts();
    if (!listed.empty()) {
        for (const auto& p : listed) s.parts.push_back({p.name, p.from_chunk, p.to_chunk, p.target_words});
        s.sources["parts"] = "profile";
    } else {
        const long long count =
            whole("script_parts", Resolver::first_given({r.C("format.script_parts")}, DEFAULT_PARTS));
        const Json* tv = r.C("format.part_targets");
        Json targets = Json::array();
        if (given(tv)) {
            if (!tv->is_array()) cannot_read("part_targets", *tv, "a list");
            targets = *tv;
        }
        s.sources["parts"] = targets.empty() ? "default" : "config";
        // A negative part count passes the reading above and leaves the parts list empty.
        if (count > 0) {
            // Division rounded down for a negative chunk count as well, where C++ would round
            // towards zero: -5 chunks in 4 parts give -2, not -1.
            const long long step = n >= 0 ? n / count : -((-n + count - 1) / count);
            long long start = 1;
            for (long long i = 0; i < count; ++i) {
                // The last part takes the remainder. 222 chunks in 4 parts have a step of 55,
                // giving 1-55, 56-110, 111-165 and 166-222.
                const long long end = i == count - 1 ? n : start + step - 1;
                // Targets pair with parts by position. A part beyond the end of the list gets an
                // equal share of the lower aim, 19000 / 4 = 4750 with the defaults, and surplus
                // targets are ignored.
                const long long target =
                    i < static_cast<long long>(targets.size())
                        ? whole("part_targets", targets[static_cast<std::size_t>(i)])
                        : trunc_ll(static_cast<double>(s.aim_min) / static_cast<double>(count));
                s.parts.push_back({fmt::format("part {}", i + 1), start, end, target});
                start = end + 1;
            }
        }
    }

    const Json* cfg_ascii = r.C("format.ascii_only");
    const Json ascii_answer = Json("ascii");
    const Json charset =
        r.take("charset", r.P("gates.charset"), given(cfg_ascii) ? &ascii_answer : nullptr, "ascii");
    // Only the exact text "ascii" turns this on; another text or a value of another type turns it
    // off without an error.
    s.ascii_only = charset.is_string() && charset.get<std::string>() == "ascii";
    const Json* cfg_digits = r.C("format.digits_in_narration");
    // The setting is a switch but the profile's value is a word, so a switch that is on is
    // translated to "digits" before both go through take. A switch that is off offers nothing, and
    // the default "words" stands.
    const Json digits_answer = Json("digits");
    const Json numbers =
        r.take("numbers", r.P("voice.numbers"), given(cfg_digits) ? &digits_answer : nullptr, "words");
    s.digits_allowed = numbers.is_string() && numbers.get<std::string>() == "digits";

    s.banned_words = word_list("banned_words", r.P("voice.banned_words"), false);
    s.allowed_doubled = word_list("allowed_doubled_words", r.P("voice.allowed_doubled_words"), false);
    // Taken with take rather than first_given so that an explicit false in the profile wins over
    // the default true. No setting is consulted.
    const Json rs = r.take("repeated_sentence", r.P("gates.repeated_sentence"), nullptr, true);
    s.repeated_sentence_gate = given(&rs);
    // Stored as found, with no conversion or range check at this point.
    if (const Json* pc = r.P("gates.consecutive_prefix_chars"))
        s.prefix_chars = *pc;
    else
        s.prefix_chars = DEFAULT_PREFIX_CHARS;
    s.allowed_refrains = word_list("allowed_refrains", r.P("gates.allowed_refrains"), true);
    const Json zag = r.take("zero_anchor_gap", r.P("gates.zero_anchor_gap"), nullptr, true);
    s.zero_anchor_gap = given(&zag);

    const Json* subject_count = r.block("subject.count");
    s.spans_min = whole("spans_min",
                        r.take("spans_min", Resolver::in(subject_count, "min"), r.C("format.spans_min"), 1));
    // With no ceiling given, the chunk count is the ceiling; the zones below follow the same rule.
    s.spans_max = whole("spans_max",
                        r.take("spans_max", Resolver::in(subject_count, "max"), r.C("format.spans_max"), n));
    const Json* zones = r.block("footage.zones");
    s.zones_min =
        whole("zones_min", r.take("zones_min", Resolver::in(zones, "count_min"), r.C("format.zones_min"), 1));
    s.zones_max =
        whole("zones_max", r.take("zones_max", Resolver::in(zones, "count_max"), r.C("format.zones_max"), n));
    const Json* chapters = r.block("structure.chapters");
    s.chapters_count = whole("chapters", r.take("chapters", Resolver::in(chapters, "count"),
                                                r.C("format.chapters"), DEFAULT_CHAPTERS));
    s.chapters_first =
        whole("chapters_first", Resolver::first_given({Resolver::in(chapters, "first_chunk")}, 1));
    s.queries_per_subject =
        whole("queries_per_subject",
              Resolver::first_given({r.P("footage.queries_per_subject")}, DEFAULT_QUERIES_PER_SUBJECT));
    // The limit stays unset when the setting is not given or reads as 0, so 0 means no limit from
    // here.
    if (const Json* msc = r.C("format.max_span_chunks"); given(msc)) {
        const long long v = whole("max_span_chunks", *msc);
        if (v != 0) s.max_span_chunks = v;
    }
    s.extra_stopwords = word_list("extra_stopwords", r.P("subject.extra_stopwords"), false);
    s.stopwords = BASE_STOPWORDS();
    s.stopwords.insert(s.extra_stopwords.begin(), s.extra_stopwords.end());
    if (const Json* kf = r.P("kit.fields"); given(kf)) s.kit_fields = *kf;
    // When the profile lacks the key, the value the Shape was constructed with stays.
    if (const Json* one = r.P("subject.one_new_subject_per_chunk")) s.one_new_subject_per_chunk = given(one);

    // Opening, ending and the paddable range.
    long long opening_end = 0;
    if (const Json* phases = r.P("arc.phases"); given(phases)) {
        if (!phases->is_array()) cannot_read("arc.phases", *phases, "a list");
        // Only the first phase counts here. Its to_pct is multiplied as a fraction, not a
        // percentage: 0.1 of 220 chunks ends the opening at chunk 22, so padding may start at 23.
        // A value that is no finite number leaves the opening at 0 instead of raising an error.
        const Json& first = (*phases)[0];
        if (!first.is_object()) cannot_read("arc.phases", first, "a map");
        const Json to = Resolver::first_given({Resolver::in(&first, "to_pct")}, 0);
        if (const auto d = values::real(to); d && std::isfinite(*d * static_cast<double>(n)))
            opening_end = round_even(*d * static_cast<double>(n));
    }
    long long ending = n - ENDING_FROM_END;
    if (const Json* sp = r.P("ending.starts_at_pct"); given(sp)) {
        // Also a fraction, but truncated rather than rounded: 0.875 of 220 is 192.5 and gives
        // chunk 192.
        if (const auto d = values::real(*sp); d && std::isfinite(*d * static_cast<double>(n)))
            ending = trunc_ll(*d * static_cast<double>(n));
    }
    // Chunk 1 is never the ending, even in a short script: 20 chunks give 20 - 25 = -5, which is
    // raised to 2.
    s.ending_start = std::max(2LL, std::min(n, ending));
    // Both ends are inclusive. The range can be empty, with first greater than last: an ending at
    // chunk 2 gives 2 to 1.
    s.paddable = {std::max(2LL, opening_end + 1), s.ending_start - 1};
    return s;
}

}  // namespace

// Refits the shape in place by the ratio of new to old length and returns itself. Values not
// touched here, such as wpm, max_span_chunks and queries_per_subject, do not depend on the length.
// Each call scales the already rounded numbers, so repeated calls can drift from a single one.
Shape& Shape::rescale(long long n) {
    // A zero chunk count is treated as already fitting, which also keeps the ratio below from
    // dividing by zero.
    const long long old = chunk_count != 0 ? chunk_count : n;
    if (n < 1 || n == old) return *this;
    const double f = static_cast<double>(n) / static_cast<double>(old);
    auto scaled = [f](long long v) { return round_even(static_cast<double>(v) * f); };
    chunk_count = n;
    word_min = scaled(word_min);
    word_max = scaled(word_max);
    aim_min = scaled(aim_min);
    aim_max = scaled(aim_max);

    std::vector<Part> fitted;
    long long cursor = 1;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Going from 220 to 110 chunks, the ends 55, 110 and 165 become 28, 55 and 82 (halves to
        // even) and the last part ends at 110. Each part starts where the previous one stopped, so
        // no gap or overlap arises.
        long long end = i + 1 == parts.size() ? n : std::max(cursor, scaled(parts[i].last));
        end = std::min(end, n);
        fitted.push_back({parts[i].name, cursor, end, scaled(parts[i].target)});
        cursor = end + 1;
    }
    // Once the chunks run out, the cursor stands at n + 1 and the remaining parts come out empty.
    // Four equal parts of 220 cut to 1 chunk leave just the first.
    std::erase_if(fitted, [](const Part& p) { return p.first > p.last; });
    // Reached when there were no parts to begin with, since a first part always keeps at least
    // chunk 1. The aim used has already been scaled.
    if (fitted.empty()) fitted.push_back({"part 1", 1, n, aim_min});
    parts = std::move(fitted);

    // Replaces only a zero, such as a ceiling that rounded away; other values pass unchanged, even
    // those below n.
    auto at_least_n = [n](long long v) { return v == 0 ? n : v; };
    // Floors are truncated and ceilings rounded, so shrinking does not demand more than its share:
    // a minimum of 3 at half length becomes 1. The ceiling is then held at or above the floor.
    spans_min = std::max(1LL, trunc_ll(static_cast<double>(spans_min) * f));
    spans_max = std::max(spans_min, at_least_n(scaled(spans_max)));
    zones_min = std::max(1LL, trunc_ll(static_cast<double>(zones_min) * f));
    zones_max = std::max(zones_min, at_least_n(scaled(zones_max)));
    // The ending and the padding start at chunk 2 at the earliest, except in a script of one
    // chunk.
    const long long lo = std::min(2LL, n);
    // At least three chapters remain unless the script has fewer chunks, and never more chapters
    // than chunks.
    chapters_count = std::max(std::min(3LL, n), std::min(n, scaled(chapters_count)));
    chapters_first = std::max(1LL, std::min(chapters_first, n));
    // Must come before the paddable range, whose last chunk is taken from it: 195 at half length
    // becomes 98, so padding stops at 97.
    ending_start = std::max(lo, std::min(n, scaled(ending_start)));
    const long long first = std::max(lo, std::min(n, scaled(paddable.first)));
    // Unlike the range first resolved, this one always keeps at least one chunk.
    paddable = {first, std::max(first, ending_start - 1)};
    sources["length"] = fmt::format("script ({} chunks)", n);
    return *this;
}

}  // namespace kvbase::write_gates
