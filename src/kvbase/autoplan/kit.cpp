// The upload kit: the runtime in words, the kit the table builder proposes from the script, the picture
// model's own kit written over it, and the kit fitted to the fields the genre profile declares.
#include <algorithm>
#include <cmath>

#include "common/re.h"
#include "kvbase/autoplan/planner.h"
#include "kvbase/numbers_words.h"
#include "kvbase/planner_text.h"
#include "kvbase/reading.h"
#include "kvbase/write_prompts.h"

namespace kvbase::autoplan {

using planner_text::collapsed;
using planner_text::join;
using planner_text::split_ws;
using planner_text::stripped;
using write_prompts::text_of;
using write_prompts::truthy;
using Words = std::vector<std::string>;

namespace {

// Characters (code points) of a UTF-8 text, and its first `k` characters.
std::size_t chars(std::string_view s) {
    // Bytes of the form 10xxxxxx only continue a character, so counting the other bytes counts
    // code points: a two-byte letter adds one.
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
std::string first_chars(std::string_view s, std::size_t k) {
    std::size_t seen = 0;
    // The cut falls just before the lead byte of character k + 1, so a multi-byte character is
    // never split. A text of k characters or fewer runs through the loop and comes back whole.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == k)
            return std::string(s.substr(0, i));
    return std::string(s);
}

// `set` is a set of single bytes and not a suffix: any mix of them at the end is removed, in any
// order.
std::string rstrip_of(std::string s, std::string_view set) {
    while (!s.empty() && set.find(s.back()) != std::string_view::npos) s.pop_back();
    return s;
}

std::string capitalised_first(std::string s) {
    // Only an ASCII small letter is changed; a digit, a sign or the lead byte of a longer
    // character stays as it is.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Every run of letters begins with a capital and goes on in small letters.
std::string title_case(std::string s) {
    // Anything that is not an ASCII letter ends a run, so "forty-five minutes" becomes "Forty-Five
    // Minutes".
    bool in_run = false;
    for (char& c : s) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) c = in_run ? static_cast<char>(std::tolower(c)) : static_cast<char>(std::toupper(c));
        in_run = letter;
    }
    return s;
}

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for the negative values that
    // non-ASCII bytes have where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Takes minutes, and zero or less counts as one minute. 135 gives h = 2 and r = 15, so both parts
// are written; 120 leaves r = 0 and only the hours are written.
std::string length_phrase(long long m) {
    m = std::max<long long>(1, m);
    if (m < 60) return number_word(m) + (m == 1 ? " minute" : " minutes");
    const long long h = m / 60, r = m % 60;
    std::string out = number_word(h) + (h == 1 ? " hour" : " hours");
    if (r != 0) out += " " + number_word(r) + (r == 1 ? " minute" : " minutes");
    return out;
}

// Keeps ASCII small letters and digits and nothing else, so "deep-sea" becomes "deepsea", a form
// that holds together as one hashtag. A text with none of them gives an empty string.
std::string alnum_only(std::string_view s) {
    std::string out;
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

// A whole number of a declaration, or none.
std::optional<long long> whole(const Json& decl, std::string_view key) {
    // The JSON type must be integer: 5 is taken, while 5.0 and "5" count as not declared.
    auto it = decl.find(std::string(key));
    if (it == decl.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

// Turns text and list entries to ASCII. Entries of a list all come out as text, even those that
// were not; a value that is neither text nor list passes unchanged.
Json folded(const Json& v) {
    if (v.is_string()) return ascii_only(v.get<std::string>());
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json& item : v) out.push_back(ascii_only(text_of(item)));
        return out;
    }
    return v;
}

// A value that is not a string counts as blank too, so callers may call get<std::string>() on
// whatever passes this test.
bool blank(const Json& v) {
    return !v.is_string() || stripped(v.get<std::string>()).empty();
}

}  // namespace

std::string number_word(long long n) {
    // Numbers outside 0 to 999 are written in digits. The test also keeps a negative number from
    // reaching the unsigned cast below.
    if (n < 0 || n >= 1000) return std::to_string(n);
    return numbers_words::cardinal(static_cast<std::uint64_t>(n));
}

std::string runtime_words(long long words, double wpm) {
    // A rate of exactly zero means none was set; swapping in the default also avoids dividing by
    // zero. Minutes are rounded down: 1000 words at 130 a minute is 7.69, so seven.
    const double rate = wpm == 0.0 ? DEFAULT_WPM : wpm;
    const auto minutes = static_cast<long long>(std::floor(static_cast<double>(words) / rate));
    return "about " + length_phrase(std::max<long long>(1, minutes));
}

std::string runtime_in_words(double seconds) {
    // Part minutes are dropped, so 119 seconds is one minute. Below 60 seconds the floor is zero,
    // which length_phrase raises to one.
    return length_phrase(static_cast<long long>(std::floor(seconds / 60.0)));
}

std::string _tags(const Json& words, std::size_t limit) {
    // `low` runs parallel to `kept` and holds the lowered spellings, so doubles are found whatever
    // their case and the first spelling wins.
    Words kept, low;
    if (words.is_array())
        for (const Json& item : words) {
            const std::string t = collapsed(truthy(item) ? text_of(item) : std::string());
            const std::string l = planner_text::lowered(t);
            if (t.empty() || std::find(low.begin(), low.end(), l) != low.end()) continue;
            kept.push_back(t);
            low.push_back(l);
        }
    std::string out = join(kept, ", ");
    // Whole tags are dropped from the end until the joined text fits, separators counted. The
    // order of the input is therefore its order of importance, and callers put the tags they most
    // want kept first.
    while (chars(out) > limit && !kept.empty()) {
        kept.pop_back();
        out = join(kept, ", ");
    }
    return out;
}

std::string _cap(std::string_view text_in, long cap, std::string_view tail_in) {
    // A negative cap means no limit. The ending is added only when the text does not already close
    // with it, so fitting a text twice does not double it.
    std::string text = collapsed(text_in);
    const std::string tail = stripped(tail_in);
    if (!tail.empty() && !planner_text::ends_with(text, tail))
        text = text.empty() ? tail : rstrip_of(text, ",") + ", " + tail;
    // From here on the text is too long. When there is an ending, the text is known to close with
    // it, which is what makes the subtraction of sizes below sound.
    if (cap < 0 || chars(text) <= static_cast<std::size_t>(cap)) return text;
    if (!tail.empty()) {
        // The 2 is the ", " between head and ending. With cap 20 and the ending "Sleep well." (11
        // characters) the room is 7: "Deep ocean night" is cut to "Deep oc", then back to "Deep",
        // giving "Deep, Sleep well." at 17 characters.
        const long room = cap - static_cast<long>(chars(tail)) - 2;
        std::string head = stripped(rstrip_of(text.substr(0, text.size() - tail.size()), " \t\n\r\f\v,"));
        // An ending is kept whole or not at all: a cut one ("Sleep well" for "Sleep well.") reads as a
        // mistake. When it cannot fit, the text is cut as if it had none.
        if (room <= 0) {
            if (chars(tail) <= static_cast<std::size_t>(cap)) return tail;
            // The recursive call passes no ending, so it goes straight to the plain cut at the
            // bottom and recurses no further.
            return _cap(head, cap);
        }
        if (chars(head) > static_cast<std::size_t>(room)) {
            head = first_chars(head, static_cast<std::size_t>(room));
            // Going back to the last blank avoids half a word. A head without a blank is one long
            // word and stays cut inside it.
            const auto sp = head.rfind(' ');
            if (sp != std::string::npos) head.resize(sp);
            head = rstrip_of(head, ",;:- ");
        }
        return head.empty() ? tail : head + ", " + tail;
    }
    // The plain cut for a text without an ending. It also drops trailing punctuation, full stop
    // included, so that the shortened text does not end on a loose sign. A cap of zero gives an
    // empty text.
    std::string cut = first_chars(text, static_cast<std::size_t>(cap));
    const auto sp = cut.rfind(' ');
    if (sp != std::string::npos) cut.resize(sp);
    return rstrip_of(cut, ",;:- .");
}

std::vector<std::string> _spread(std::string_view text, long parts_in) {
    const Words words = split_ws(text);
    // A text without words still gives one entry, so the result is never empty.
    if (words.empty()) return {std::string(text)};
    // Between one and the number of words, so that each part can hold at least one word.
    const std::size_t parts = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(std::max(1L, parts_in)), words.size()));
    // Rounded up, which can leave too few groups: 7 words in 5 parts gives size 2 and groups of 2,
    // 2, 2 and 1. The loop below then moves the last word of the third group into a new group
    // after it, giving 2, 2, 1, 1, 1 with the word order kept.
    const std::size_t size = (words.size() + parts - 1) / parts;
    std::vector<Words> groups;
    for (std::size_t i = 0; i < words.size(); i += size)
        groups.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(i),
                            words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), i + size)));
    while (groups.size() < parts) {
        // The word comes from the latest entry that holds two; the entries after it shift.
        std::size_t i = groups.size();
        while (i > 0 && groups[i - 1].size() < 2) --i;
        // Reached when no group holds two words; without it the lines below would index before the
        // first group.
        if (i == 0) break;
        std::string moved = groups[i - 1].back();
        groups[i - 1].pop_back();
        groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(i), Words{std::move(moved)});
    }
    Words out;
    for (std::size_t i = 0; i < groups.size() && i < parts; ++i) out.push_back(join(groups[i]));
    return out;
}

Json apply_ai_kit(const Json& proposed, const Json& ai, std::string_view topic, const Json* reading) {
    Json out = proposed;
    // Without a kit from the model the proposal is returned untouched, and the reading is not
    // looked at either.
    if (!ai.is_object() || ai.empty()) return out;
    // A missing key and an empty value are treated alike, so a blank answer from the model never
    // wipes a proposed field. The pointer refers into `ai` and is valid only while that lives.
    auto given = [&](std::string_view key) -> const Json* {
        auto it = ai.find(std::string(key));
        return it != ai.end() && truthy(*it) ? &*it : nullptr;
    };
    if (const Json* titles = given("titles"); titles != nullptr && titles->is_array()) {
        Words t;
        for (const Json& item : *titles)
            if (!blank(item)) t.push_back(item.get<std::string>());
        if (!t.empty()) {
            // The model's first usable title becomes the main one and the next four at most the
            // alternatives. The proposed alternatives fill up what is left of four places: three
            // titles from the model leave two to fill.
            out["titleRecommended"] = first_chars(t.front(), 95);
            Words alts(t.begin() + 1,
                       t.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, t.size())));
            // Proposed titles are compared only with those of the model, which are the first
            // `from_model` entries, and not with each other.
            const std::size_t from_model = alts.size();
            if (proposed.contains("titleAlts") && proposed["titleAlts"].is_array())
                for (const Json& a : proposed["titleAlts"]) {
                    if (alts.size() >= 4) break;
                    const std::string s = text_of(a);
                    if (std::find(alts.begin(), alts.begin() + static_cast<std::ptrdiff_t>(from_model), s) ==
                        alts.begin() + static_cast<std::ptrdiff_t>(from_model))
                        alts.push_back(s);
                }
            out["titleAlts"] = alts;
        }
    }
    if (const Json* hook = given("hook")) out["hook"] = text_of(*hook);
    // The model's paragraphs replace the proposed body, journey before arc whatever their order in
    // the JSON. Only the closing paragraph of the proposal is carried over, recognised by its
    // opening words.
    Words body;
    for (const char* key : {"journey", "arc"})
        if (const Json* p = given(key)) body.push_back(text_of(*p));
    if (!body.empty()) {
        if (proposed.contains("body") && proposed["body"].is_array())
            for (const Json& p : proposed["body"])
                if (text_of(p).starts_with("Made to help you rest")) body.push_back(text_of(p));
        out["body"] = body;
    }
    if (const Json* d = given("descent")) out["descentLine"] = text_of(*d);
    if (const Json* tags = given("tags"); tags != nullptr && tags->is_array()) {
        Words model;
        for (const Json& t : *tags)
            if (truthy(t)) model.push_back(text_of(t));
        if (!model.empty()) {
            // The order decides what survives the limit: fixed tags and topic, then the model's
            // tags, then the general sleep tags, which _tags drops first.
            Json all = Json::array({"sleep documentary", "narrated sleep video", std::string(topic)});
            for (const std::string& t : model) all.push_back(t);
            for (const std::string& t : planner_words().SLEEP_TAGS) all.push_back(t);
            out["tags"] = _tags(all, TAGS_LIMIT);
            Words tagsh{"#deepsleep", "#sleepdocumentary"};
            std::size_t shorts = 0;
            for (const std::string& t : model) {
                if (shorts >= 3) break;
                // Tags of three or more words make unreadable hashtags, and those with "sleep"
                // would repeat the two fixed ones. At most three of the others are used: "coral
                // reef" becomes "#coralreef".
                if (split_ws(t).size() > 2 || t.find("sleep") != std::string::npos) continue;
                tagsh.push_back("#" + alnum_only(t));
                ++shorts;
            }
            out["hashtags"] = join(tagsh);
        }
    }
    if (const Json* s = given("thumb_subject")) out["thumbSubject"] = text_of(*s);
    if (const Json* c = given("thumb_colours")) {
        // The palette starts with a small letter, in line with the default that kit_table
        // proposes.
        std::string p = stripped(text_of(*c));
        if (!p.empty() && p[0] >= 'A' && p[0] <= 'Z') p[0] = static_cast<char>(p[0] - 'A' + 'a');
        out["thumbPalette"] = p;
    }
    // Subjects found in the reading replace the counted claim of the proposal. At most three are
    // listed, and when there are none the proposed line stays.
    if (reading != nullptr && truthy(*reading)) {
        const Words seen = reading::kit_seen(*reading, 4);
        if (!seen.empty()) {
            const Words three(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min<std::size_t>(3, seen.size())));
            out["creatures"] = "real footage of " + join(three, ", ");
        }
    }
    return out;
}

namespace {

// A list under one cap on its entries joined by blanks: each entry stays its own text (a title never takes
// another's words). The ending goes on the last entry; when the whole is too long, the room is shared so
// that an entry shorter than its share keeps all of it and the longer ones are cut, each on its own.
Words capped_each(Words want, long cap, const std::string& ending) {
    // Needs at least one entry, since want.back() and n - 1 below rely on it; fit_kit sends only
    // lists of two or more. The ending goes on before measuring, so that it counts towards the
    // total.
    if (!stripped(ending).empty()) want.back() = _cap(want.back(), -1, ending);
    for (std::string& w : want) w = collapsed(w);
    const std::size_t n = want.size();
    // Starts with the n - 1 blanks that would stand between the entries.
    std::size_t total = n - 1;
    for (const std::string& w : want) total += chars(w);
    if (total <= static_cast<std::size_t>(cap)) return want;
    // With cap 30 and entries of 5, 10 and 20 characters, the room is 28. The shares are 28 / 3 =
    // 9, then 23 / 2 = 11, then 13: the first two entries stay whole and only the third is cut, to
    // 13 at most.
    long room = cap - static_cast<long>(n - 1);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Shortest first, so that what a short entry leaves unused passes to the longer ones. Only
    // indexes are sorted; the entries keep their places, and entries of equal length are handled
    // in list order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return chars(want[a]) < chars(want[b]); });
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const long share = std::max(0L, room / static_cast<long>(n - k));
        const bool last = i + 1 == n;
        if (chars(want[i]) > static_cast<std::size_t>(share)) {
            // The last entry is cut with its ending so that _cap can keep it whole. The strip
            // below skips that entry for the same reason: an ending may itself close with one of
            // the stripped signs.
            want[i] = _cap(want[i], share, last ? ending : "");
            // A title cut at its separator loses the separator too.
            if (!last || stripped(ending).empty()) want[i] = rstrip_of(want[i], "| ");
        }
        // The length after cutting is subtracted, not the share, because a cut at a word's end
        // usually leaves some room over for the entries still to come.
        room -= static_cast<long>(chars(want[i]));
    }
    return want;
}

}  // namespace

Json fit_kit(const Json& proposed, const Json& fields, std::string_view topic,
             const std::vector<std::string>& names) {
    // Proposed keys that the profile does not declare stay in the result, folded to ASCII but
    // neither capped nor filled up.
    Json kit = Json::object();
    if (proposed.is_object())
        for (const auto& [k, v] : proposed.items()) kit[k] = folded(v);
    const std::string Topic = capitalised_first(std::string(topic));
    // Entries for lists that come up short: first one title for each name, then numbered parts.
    // The numbered ones are added even without names, so fillers.front() further down is always
    // valid.
    Words fillers;
    for (const std::string& nm : names) fillers.push_back(Topic + " | " + nm);
    for (int i = 1; i <= 59; ++i) fillers.push_back(std::string(topic) + ", part " + number_word(i));
    if (!fields.is_object()) return kit;
    for (const auto& [name, decl_in] : fields.items()) {
        static const Json empty_decl = Json::object();
        const Json& decl = decl_in.is_object() ? decl_in : empty_decl;
        const auto type_it = decl.find("type");
        // A missing or empty type means a single text; any other type than "string" is handled as
        // a list.
        const bool single = type_it == decl.end() || !truthy(*type_it) || *type_it == "string";
        const auto req_it = decl.find("required");
        // Fields are required unless the declaration says exactly false; a "false" given as text
        // does not count.
        const bool required = !(req_it != decl.end() && req_it->is_boolean() && !req_it->get<bool>());
        // No entries asked is no count.
        const long long count = std::max(0LL, whole(decl, "count").value_or(0));
        const std::optional<long long> cap_d = whole(decl, "max_chars");
        const bool cap = cap_d.has_value();
        const auto end_it = decl.find("must_end_with");
        const std::string ending =
            end_it != decl.end() && end_it->is_string() ? end_it->get<std::string>() : "";
        // A declared negative limit becomes 0, because _cap reads a negative number as no limit at
        // all.
        const long cap_v = cap ? static_cast<long>(std::max(0LL, *cap_d)) : -1;
        const auto it = kit.find(name);
        Json value = it != kit.end() ? *it : Json();
        // A value that is neither text nor list (a hand-edited reading) is taken as text.
        if (!value.is_null() && !value.is_string() && !value.is_array()) value = text_of(value);
        const bool missing = value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
                             (value.is_array() && value.empty());
        // An optional field without a value is not filled in; if the proposal held an empty value
        // for it, that stays in the kit.
        if (missing && !required) continue;
        Json fitted;
        if (single) {
            // A required text must not be blank, so it falls back on the topic and the field's own
            // name, such as "Deep sea - hook".
            const std::string s = blank(value) ? Topic + " - " + name : value.get<std::string>();
            fitted = _cap(s, cap_v, ending);
        } else {
            Words want;
            if (value.is_array()) {
                for (const Json& item : value)
                    if (!blank(item)) want.push_back(item.get<std::string>());
            } else if (!blank(value)) {
                want.push_back(value.get<std::string>());
            }
            if (count > 0) {
                // Fillers already in the list are left out to avoid doubles. Once they run out,
                // the topic is numbered by position, so the entry in place 70 ends in "70".
                Words extra;
                for (const std::string& f : fillers)
                    if (std::find(want.begin(), want.end(), f) == want.end()) extra.push_back(f);
                std::size_t next = 0;
                while (static_cast<long long>(want.size()) < count)
                    want.push_back(next < extra.size()
                                       ? extra[next++]
                                       : std::string(topic) + " " + std::to_string(want.size() + 1));
                // The loop above only lengthens the list; this shortens one that has more than
                // `count` entries, keeping the first ones.
                want.resize(static_cast<std::size_t>(count));
            } else if (want.empty()) {
                want.push_back(fillers.front());
            }
            if (!cap && ending.empty()) {
                // With neither limit nor ending the entries are taken as they are, without even
                // collapsing their blanks.
                fitted = want;
            } else if (want.size() == 1) {
                fitted = Json::array({_cap(want.front(), cap_v, ending)});
            } else if (cap) {
                fitted = capped_each(want, cap_v, ending);
            } else {
                // The ending is looked for in the joined entries, so one that runs across the last
                // two entries is recognised and not added again.
                std::string joined = join(want);
                while (!joined.empty() && std::isspace(static_cast<unsigned char>(joined.back())))
                    joined.pop_back();
                if (!planner_text::ends_with(joined, stripped(ending)))
                    want.back() = _cap(want.back(), -1, ending);
                fitted = want;
            }
        }
        // Folded once more, because the names, the field name and the declared ending have not
        // been through the folding at the top.
        kit[name] = folded(fitted);
    }
    return kit;
}

}  // namespace kvbase::autoplan

namespace kvbase::autoplan::detail {

namespace vw = visual_words;

bool Planner::keyword(std::string_view w) const {
    // kit_table keeps the same list for its looser choice of words; a unit added here belongs
    // there as well.
    static const WordSet units{
        "billion",     "centimeter", "centimeters", "centimetre", "centimetres", "feet",      "foot",
        "hour",        "hours",      "hundred",     "kilometer",  "kilometers",  "kilometre", "kilometres",
        "meter",       "meters",     "metre",       "metres",     "mile",        "miles",     "millimeter",
        "millimeters", "millimetre", "millimetres", "million",    "minute",      "minutes",   "percent",
        "second",      "seconds",    "thousand",    "year",       "years"};
    static const WordSet abstract{"liquid", "liquids", "reason", "reasons", "size",   "sizes",
                                  "solid",  "thing",   "things", "weight",  "weights"};
    // Refusals come before the classes, so a word on one of these lists is turned down even if
    // vclass would accept it.
    if (units.contains(w) || planner_words().EXTRA_STOP.contains(w) || stop.count(w) || abstract.contains(w))
        return false;
    if (w.size() < 4 || cosmos_far(w) || vw::generic_for(w, space)) return false;
    const std::string cls = vclass(w);
    if (cls == "creature" || cls == "setting" || cls == "interior" || cls == "human" || cls == "proper")
        return true;
    // A word outside the accepted classes must pass on its shape: six letters or more, and no
    // ending typical of plurals, verb forms or adverbs. "lagoon" would pass here; "slowly" and
    // "drifting" would not.
    return w.size() >= 6 && !planner_text::ends_with(w, "s") && !planner_text::ends_with(w, "ed") &&
           !planner_text::ends_with(w, "ing") && !planner_text::ends_with(w, "ly");
}

void Planner::kit_table() {
    // Needs at least one body, because the first and last are read without a test. The topic
    // settled in this first part goes into nearly every text below, so it must be final before
    // they are built.
    std::string topic_t = stripped(ascii_only(topic));
    if (topic_t.empty()) topic_t = "the episode";
    const std::string first_line = join(split_ws(ascii_only(bodies.front())));
    // A first body of one to eight words that does not end in "?" or "!" is taken for a spoken
    // title. It then replaces the given topic, without its full stop.
    std::string title_line;
    const Words first_words = split_ws(first_line);
    if (!first_words.empty() && first_words.size() <= 8 && !planner_text::ends_with(first_line, "?") &&
        !planner_text::ends_with(first_line, "!"))
        title_line = rstrip_of(first_line, ".");
    if (!title_line.empty()) {
        // The first word loses its capital so that the title can stand inside a sentence: "The
        // reef" becomes "the reef". A first word in capitals only, such as "DNA", is left alone.
        const std::string w0 = split_ws(title_line).front();
        const bool acronym =
            std::none_of(w0.begin(), w0.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
            std::any_of(w0.begin(), w0.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        topic_t = title_line;
        if (title_line[0] >= 'A' && title_line[0] <= 'Z' && !acronym)
            topic_t[0] = static_cast<char>(topic_t[0] - 'A' + 'a');
    }
    const std::string Topic = capitalised_first(topic_t);
    std::string place = topic_t;
    {
        // `place` has to fit after "Sleep in": "into the reef at night" loses "at night" first and
        // then "into", leaving "the reef". A cut that would leave nothing is ignored.
        std::string cut = kv::re::sub("\\s+(at|by|after|before)\\s+(night|dusk|dark|midnight|nightfall)\\s*$",
                                      "", place, 0, kv::re::IGNORECASE);
        if (!cut.empty()) place = cut;
        cut = kv::re::sub("^(to|into|inside|under|beneath|through|towards|toward|across|down|up)\\s+", "",
                          place, 0, kv::re::IGNORECASE);
        if (!cut.empty()) place = cut;
    }
    const std::string Place = capitalised_first(place);
    const std::string runtime = runtime_words(total_words, wpm);
    // Titles and the body's closing line need the length without "about ", while the runtime field
    // keeps it.
    const std::string plain_runtime = kv::re::sub("about ", "", runtime);
    const long cards = static_cast<long>(spans.size());
    // One less than the number of spans, so that "more than" holds: 12 spans give "more than
    // eleven". With no spans or a single one it says one.
    const std::string subjects_word = number_word(std::max(1L, cards - 1));
    auto first_sentence_of = [](std::string_view body) {
        const Words s = sentence_re_split(stripped(ascii_only(body)));
        return s.empty() ? std::string() : s.front();
    };
    // When the first body served as title, the hook takes its sentence from the second one, so
    // that the title is not repeated.
    const std::string first_sentence =
        first_sentence_of(!title_line.empty() && n > 1 ? bodies[1] : bodies.front());
    const std::string mid = first_sentence_of(bodies[static_cast<std::size_t>(n / 2)]);
    const std::string last = stripped(ascii_only(bodies.back()));

    const Words top14 = top_terms(1, n, 14);
    auto compound = [&](const std::string& w) {
        const std::string* f = compound_form.find(w);
        return f != nullptr ? *f : w;
    };
    // The test is made on the plain word, but its compound form is what gets stored where there is
    // one. The order of top_terms is kept and eight is the most taken.
    Words top_all;
    for (const std::string& w : top14)
        if (keyword(w) && top_all.size() < 8) top_all.push_back(compound(w));
    static const WordSet units{
        "billion",     "centimeter", "centimeters", "centimetre", "centimetres", "feet",      "foot",
        "hour",        "hours",      "hundred",     "kilometer",  "kilometers",  "kilometre", "kilometres",
        "meter",       "meters",     "metre",       "metres",     "mile",        "miles",     "millimeter",
        "millimeters", "millimetre", "millimetres", "million",    "minute",      "minutes",   "percent",
        "second",      "seconds",    "thousand",    "year",       "years"};
    // Too few words passed the strict test, so other top terms fill the list up to four, barring
    // only units and those already in it.
    if (top_all.size() < 4)
        for (const std::string& w : top14) {
            if (top_all.size() >= 4) break;
            const std::string f = compound(w);
            if (!units.contains(w) && std::find(top_all.begin(), top_all.end(), f) == top_all.end())
                top_all.push_back(f);
        }

    Words names;
    for (const Json& s : spans) names.push_back(s["name"].get<std::string>());
    std::string thumb_subject;
    // The first span with a word of a class other than setting decides, and the search stops there
    // even if that span has no queries. The fallbacks are the first query of the first span, then
    // the topic.
    for (const Json& s : spans) {
        bool telling = false;
        for (const std::string& w : split_ws(s["name"].get<std::string>())) {
            const std::string cls = vclass(w);
            if (!cls.empty() && cls != "setting") telling = true;
        }
        if (telling) {
            if (!s["queries"].empty()) thumb_subject = s["queries"][0].get<std::string>();
            break;
        }
    }
    if (thumb_subject.empty() && !spans.empty() && !spans[0]["queries"].empty())
        thumb_subject = spans[0]["queries"][0].get<std::string>();
    if (thumb_subject.empty()) thumb_subject = topic_t;

    auto first_n = [](const Words& w, std::size_t k) {
        return Words(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(std::min(k, w.size())));
    };
    const std::string two_names = names.empty() ? "quiet" : join(first_n(names, 2), ", ");
    Json proposed = Json::object();
    proposed["epLabel"] = "Episode " + std::to_string(number) + " - " + Topic;
    proposed["runtime"] = runtime;
    proposed["creatures"] = "more than " + subjects_word + " real subjects of " + topic_t;
    // The same limit of 95 characters that apply_ai_kit puts on the model's title; runtime and
    // suffix come last, so they are what a long topic cuts off.
    proposed["titleRecommended"] =
        first_chars(Topic + " | " + title_case(plain_runtime) + " Narrated Sleep Documentary", 95);
    // Order matters: apply_ai_kit fills its free places from the front, so the later ones are used
    // less often.
    proposed["titleAlts"] = Json::array(
        {"Sleep in " + place + " | Calm Narrated Night", Place + " at Night | A Slow Documentary for Sleep",
         "Fall Asleep in " + place + " | Real Footage, One Voice",
         "A Night in " + place + " | " + plain_runtime + " of Quiet Narration",
         Place + " | A Night of " + two_names, "Rest in " + place + " | " + title_case(plain_runtime)});
    proposed["hook"] = "Settle in for the night. " + first_sentence;
    const std::string named_words =
        top_all.empty() ? "the places named in the script" : join(first_n(top_all, 4), ", ");
    // The last paragraph must go on starting with "Made to help you rest": apply_ai_kit finds it
    // by those words when it replaces the rest of the body.
    proposed["body"] = Json::array(
        {"A slow night in " + topic_t + ", told in one calm voice over real footage: " + named_words + ".",
         mid,
         "Made to help you rest: no music, no sudden sounds, " + plain_runtime +
             " of narration that slows as the night deepens."});
    std::string descent = topic_t;
    if (!last.empty()) {
        Words last_sentences;
        for (const std::string& s : sentence_re_split(last))
            if (!stripped(s).empty()) last_sentences.push_back(s);
        if (!last_sentences.empty()) {
            // The very last sentence is the default. The search from the end then prefers the
            // nearest one of at most 200 characters, so a long closing sentence gives way to a
            // shorter one before it.
            descent = stripped(last_sentences.back());
            for (auto it = last_sentences.rbegin(); it != last_sentences.rend(); ++it)
                if (chars(stripped(*it)) <= 200) {
                    descent = stripped(*it);
                    break;
                }
        }
    }
    proposed["descentLine"] = "Tonight's descent: " + descent;
    Words hashtags;
    Words hash_words{"deepsleep", "sleepdocumentary"};
    for (const std::string& w : first_n(top_all, 3)) hash_words.push_back(w);
    for (const std::string& w : hash_words) {
        const std::string a = alnum_only(w);
        // A word that has no usable characters left is skipped, as it would leave a bare "#".
        if (!a.empty()) hashtags.push_back("#" + a);
    }
    proposed["hashtags"] = join(hashtags);
    Json tags = Json::array({"sleep documentary", "narrated sleep video", topic_t});
    for (const std::string& w : first_n(top_all, 8)) tags.push_back(w);
    for (const std::string& t : planner_words().SLEEP_TAGS) tags.push_back(t);
    proposed["tags"] = _tags(tags, TAGS_LIMIT);
    const std::string thumb_text = !title_line.empty() ? Topic : "SLEEP IN " + place;
    std::string thumb = upper(thumb_text);
    // Longer texts are cut to 32 characters and then back to the last blank, so the thumbnail
    // shows whole words. A single long word stays cut at 32.
    if (chars(thumb_text) > 32) {
        thumb = first_chars(thumb, 32);
        const auto sp = thumb.rfind(' ');
        if (sp != std::string::npos) thumb.resize(sp);
    }
    proposed["thumbTitle"] = thumb;
    proposed["thumbSubject"] = thumb_subject;
    proposed["thumbPalette"] = "deep blue and warm amber";

    // `none` is a named local because `ai` may point at it until apply_ai_kit has run. With no
    // reading, or one without a kit, this empty object makes that call return the proposal as it
    // is.
    const Json none = Json::object();
    const Json* ai = &none;
    if (reading != nullptr) {
        auto it = reading->find("kit");
        if (it != reading->end() && truthy(*it)) ai = &*it;
    }
    proposed = apply_ai_kit(proposed, *ai, topic_t, reading);
    const Json fields = shape.kit_fields.is_object() ? shape.kit_fields : Json::object();
    // Fitting comes last, so the declared counts, limits and endings apply to the model's wording
    // as much as to the proposed one. The span names serve as fillers for short lists.
    kit = fit_kit(proposed, fields, topic_t, names);
}

}  // namespace kvbase::autoplan::detail
