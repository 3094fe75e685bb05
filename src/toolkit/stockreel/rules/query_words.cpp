/*
 * Search phrases are cut into words here, and those words are weighed against the fixed tables and
 * the episode's plan. Two cutters serve different needs: _content keeps a to z runs without stop
 * words and feeds subject_words, while _letter_words keeps letters of any alphabet and feeds the
 * ban test. That test runs against a PlainBans list, which plain_bans reads from the run state
 * once and a caller may reuse over many searches. A reused list does not follow later changes to
 * the reject list.
 */
#include "toolkit/stockreel/rules/query_words.h"

#include <algorithm>
#include <unordered_set>

#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

namespace {

bool ends(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The episode's creature words as this layer compares them: every entry that is not empty, lower-cased,
// whole.

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t first_code_point(std::string_view s) {
    if (!s.empty() && static_cast<unsigned char>(s[0]) < 0x80) return static_cast<unsigned char>(s[0]);
    // Four bytes hold the longest UTF-8 character, so the cut takes in the whole first one without
    // decoding the rest of the text.
    const std::u32string cps = kv::text::to_code_points(s.substr(0, std::min<std::size_t>(4, s.size())));
    return cps.empty() ? 0 : cps.front();
}

Words creature_set() {
    Words out;
    for (const auto& c : state().CREATURE_WORDS)
        if (!c.empty()) out.insert(kv::text::lower(c));
    return out;
}

// Python's white space within ASCII.
bool ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

// The entry, trimmed of white space at its ends, holds no blank.
bool one_word(std::string_view entry) {
    if (!is_ascii(entry)) return kv::text::strip(entry).find(' ') == std::string::npos;
    std::size_t a = 0, b = entry.size();
    while (a < b && ascii_space(entry[a])) ++a;
    while (b > a && ascii_space(entry[b - 1])) --b;
    return entry.substr(a, b - a).find(' ') == std::string_view::npos;
}

// Whether `t` is a form of the ban word. Every form of a word keeps all but at most its last three bytes, so
// a word that does not is no form and its forms need not be made.
bool form_of(const std::string& t, const std::string& ban) {
    // For a ban of six letters such as "ponies" the word must begin with "pon" before any form is
    // built. A ban of three letters or fewer gives 0, and the forms alone decide.
    const std::size_t keep = ban.size() > 3 ? ban.size() - 3 : 0;
    if (t.size() < keep || t.compare(0, keep, ban, 0, keep) != 0) return false;
    return _forms(ban).contains(t);
}

}  // namespace

PlainBans plain_bans() {
    PlainBans out;
    for (const auto& entry : state().BAN_WORDS) {
        if (entry.empty() || !one_word(entry)) continue;
        std::string ban = kv::text::lower(entry);
        // std::move is only a cast here, so the ban is still whole when its first character is
        // read, whichever argument is evaluated first.
        out.bans.emplace_back(first_code_point(ban), std::move(ban));
    }
    return out;
}

std::vector<std::string> _content(std::string_view q) {
    // The runs of a to z of the lowered text are those of this cheaper lowering.
    const std::string low = kvbase::searches::scan_lower(q);
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < low.size()) {
        if (low[i] < 'a' || low[i] > 'z') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < low.size() && low[j] >= 'a' && low[j] <= 'z') ++j;
        std::string_view run(low.data() + i, j - i);
        if (!STOPWORDS.contains(run)) out.emplace_back(run);
        i = j;
    }
    return out;
}

bool _kind_at(const std::vector<std::string>& words, std::size_t i) {
    // An index past the end and a qualifier in last place both give false, so callers may pass any
    // position.
    if (KIND_QUALIFIERS.empty() || i >= words.size() || !KIND_QUALIFIERS.contains(words[i])) return false;
    if (i + 1 >= words.size()) return false;
    return creature_set().contains(words[i + 1]);
}

std::vector<std::string> subject_words(const std::vector<std::string>& queries) {
    std::vector<std::string> out;
    for (const auto& q : queries) {
        const std::vector<std::string> words = _content(q);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& w = words[i];
            // The length test keeps short words that merely end in "ly": "fly" and "ugly" stay as
            // subjects, while "slowly" is taken for mood.
            const bool mood = MODIFIERS.contains(w) || (w.size() > 4 && ends(w, "ly"));
            // A mood word is rescued when it is part of a creature's name, which is why the
            // position in the uncut word list is needed. The search through the result keeps
            // first-seen order, which a set would not promise.
            if (w.size() > 2 && (!mood || _kind_at(words, i)) &&
                std::find(out.begin(), out.end(), w) == out.end())
                out.push_back(w);
        }
    }
    return out;
}

bool _act_alone(std::string_view word) {
    const std::string w = kv::text::lower(word);
    const std::size_t n = kv::text::len(w);
    // Quality endings are settled before the "-ing" tests. "Tropical" has eight letters and counts
    // as a quality unless the setting table lists it.
    if ((ends(w, "ical") || ends(w, "ological") || ends(w, "ous")) && n > 5 && !SETTING_WORDS.contains(w))
        return true;
    // Short words such as "king" or "being" are under six letters and are not taken for acts.
    // Longer ones such as "flying" are, unless a table below knows them as a thing, a creature or
    // a setting.
    if (!ends(w, "ing") || n < 6) return false;
    if (ING_THINGS.contains(w)) return false;
    if (creature_set().contains(w)) return false;
    return !SETTING_WORDS.contains(w);
}

std::vector<std::string> _letter_words(std::string_view text) {
    std::vector<std::string> out;
    // ASCII text can be cut byte by byte; anything else must be decoded, since a letter may then
    // span several bytes.
    if (is_ascii(text)) {
        // The only letters of ASCII are A to Z and a to z.
        const std::string low = kv::text::lower(text);
        std::size_t i = 0;
        while (i < low.size()) {
            std::size_t j = i;
            while (j < low.size() && low[j] >= 'a' && low[j] <= 'z') ++j;
            if (j > i) out.emplace_back(low, i, j - i);
            // When no letter stood at i, j has not moved, and the step of one is what keeps the
            // loop from standing still.
            i = j == i ? i + 1 : j;
        }
        return out;
    }
    std::string word;
    for (char32_t cp : kv::text::to_code_points(kv::text::lower(text))) {
        if (kv::text::is_alpha_char(cp)) {
            kv::text::append_utf8(word, cp);
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            // A moved-from string has no promised content, so it is cleared before the next word
            // is gathered.
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

std::string _query_refused(std::string_view q) {
    return _query_refused(q, plain_bans());
}

std::string _query_refused(std::string_view q, const PlainBans& plain) {
    if (plain.bans.empty()) return "";
    for (const auto& t : _letter_words(q)) {
        const char32_t first = first_code_point(t);
        // Comparing first characters is cheap and spares form_of for entries that begin
        // differently.
        for (const auto& [initial, ban] : plain.bans)
            if (initial == first && form_of(t, ban)) return t;
    }
    return "";
}

std::string _bare_place() {
    const auto& must = state().SCENERY_MUST;
    if (must.empty()) return "";
    const std::vector<std::string> words = kv::text::split(kv::text::lower(must.front()));
    if (words.empty()) return "";
    const std::string& head = words.back();
    if (words.size() == 1) return head;
    // The word is returned with its "s" even when only the shorter form is listed: with "dune" in
    // the table, "sand dunes" gives "dunes". If neither form is listed, the whole entry comes back
    // in lower case with single blanks.
    if (SETTING_WORDS.contains(head) || SETTING_WORDS.contains(kv::text::rstrip(head, "s"))) return head;
    return kv::text::join(" ", words);
}

}  // namespace stockreel
