/*
 * Holds the table of the script questions and answers each from the quotes and labelled phrases in
 * its prompt. Prompts are read by fixed line positions, counted from 0, while a row's test looks
 * at the last line alone. Two things outlive a call, each under its own lock. One is the last
 * narration sample, set by the place and things questions and used by the world question. The
 * other is the last subject per question kind and film, so the sentence and shot questions depend
 * on being asked in script order.
 */
#include "reading_script.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "common/re.h"
#include "subject.h"

namespace judge {
namespace {

using Words = std::vector<std::string>;

// ---- reading a prompt ---------------------------------------------------------------------------------

Words lines_of(const std::string& prompt) {
    // Holds at least one line on return, since an empty prompt gives one empty line;
    // answer_passage() relies on that when it calls back().
    Words out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = prompt.find('\n', from);
        out.push_back(prompt.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) return out;
        from = end + 1;
    }
}

// A line past the end reads as empty, so a short prompt leads to empty fields, not an error.
std::string line(const std::string& prompt, std::size_t n) {
    const Words lines = lines_of(prompt);
    return n < lines.size() ? lines[n] : "";
}

// What stands between the first and the last double quote of a line.
std::string quoted_in(const std::string& text) {
    const std::size_t open = text.find('"');
    const std::size_t close = text.rfind('"');
    // A lone quote mark is both the first and the last one, so close equals open and the text is
    // empty.
    if (open == std::string::npos || close <= open) return "";
    return text.substr(open + 1, close - open - 1);
}

// What follows `marker` in a line, without the line's final full stop.
std::string after(const std::string& text, std::string_view marker) {
    // The last occurrence counts, so the same words earlier in the line are passed over.
    const std::size_t at = text.rfind(marker);
    if (at == std::string::npos) return "";
    std::string rest = text.substr(at + marker.size());
    if (!rest.empty() && rest.back() == '.') rest.pop_back();
    return rest;
}

// Order and repeats are kept; answer_things() counts the repeats. Words under three bytes are
// dropped.
Words content_words(const std::string& text) {
    Words out;
    for (auto& w : words_in(text))
        if (w.size() > 2 && !function_word(w)) out.push_back(std::move(w));
    return out;
}

Words first(Words words, std::size_t n) {
    if (words.size() > n) words.resize(n);
    return words;
}

// The separator goes in only once there is text before it, so empty words at the front leave none
// behind.
std::string joined(const Words& words, const char* sep = " ") {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : sep) + w;
    return out;
}

// The sample of the narration the judge was last shown, for the built-or-nature question that comes after
// it and carries none of its own.
std::mutex g_sample_lock;
// One value for the whole process: it comes from the place or things question answered last,
// whatever film that was about.
std::string g_sample;

void remember(const std::string& sample) {
    std::lock_guard<std::mutex> hold(g_sample_lock);
    g_sample = sample;
}

// Returns a copy, so the caller can use the text after the lock is released.
std::string remembered() {
    std::lock_guard<std::mutex> hold(g_sample_lock);
    return g_sample;
}

// Read in two ways: one of these words is enough for built_place(), while answer_world() needs
// three.
const std::set<std::string> BUILT = {"city",   "street",  "house",  "church", "temple", "harbour",
                                     "market", "station", "castle", "bridge", "canal",  "square"};
const std::set<std::string> AGES = {"ancient", "medieval", "roman", "viking", "victorian"};
const std::set<std::string> HOURS = {"dawn", "dusk",     "night", "nights",   "morning", "evening",
                                     "day",  "midnight", "noon",  "twilight", "sunrise", "sunset"};

bool built_place(const std::string& place) {
    const Words words = words_in(place);
    return std::any_of(words.begin(), words.end(), [](const std::string& w) { return BUILT.count(w) > 0; });
}

// ---- the questions about the whole film ---------------------------------------------------------------

std::string answer_place(const std::string& prompt, long, const std::string&) {
    // This answer does not use the sample itself; it is kept for answer_world().
    remember(quoted_in(line(prompt, 1)));
    Words kept;
    for (auto& w : words_in(quoted_in(line(prompt, 0))))
        if (w.size() > 1 && !HOURS.count(w) && !function_word(w)) kept.push_back(std::move(w));
    // Once hours, function words and single letters are gone, the last two words stay, as the noun
    // tends to come last: "a quiet fishing harbour at night" gives "fishing harbour".
    if (kept.size() > 2) kept.erase(kept.begin(), kept.end() - 2);
    return joined(kept);
}

std::string answer_things(const std::string& prompt, long, const std::string&) {
    const std::string sample = quoted_in(line(prompt, 1));
    remember(sample);
    std::map<std::string, int> counts;
    Words order;
    // Each word is listed at its first sight and counted at every one. The stable sort then puts
    // frequent words first and leaves ties in order of appearance: "fox snow owl snow" gives
    // "snow, fox, owl".
    for (const auto& w : content_words(sample))
        if (counts[w]++ == 0) order.push_back(w);
    std::stable_sort(order.begin(), order.end(),
                     [&](const std::string& a, const std::string& b) { return counts[a] > counts[b]; });
    return joined(first(order, 8), ", ");
}

std::string answer_world(const std::string& prompt, long, const std::string&) {
    int said = 0;
    // Counts built words in the remembered sample and in this prompt's first line together,
    // repeats included. With no sample kept yet, the first line alone has to reach the three
    // needed for "built".
    for (const auto& w : words_in(remembered() + " " + quoted_in(line(prompt, 0))))
        said += BUILT.count(w) ? 1 : 0;
    return said >= 3 ? "built" : "nature";
}

std::string answer_when(const std::string& prompt, long, const std::string&) {
    // Matches a year from 1000 to 1899 that stands as a word of its own; 1900 and later do not
    // count as past.
    static const kv::re::Pattern year{"\\b(1[0-8]\\d\\d)\\b"};
    const std::string opening = quoted_in(line(prompt, 1));
    if (year.search(opening)) return "past";
    for (const auto& w : words_in(opening))
        if (AGES.count(w)) return "past";
    return "present";
}

std::string answer_library(const std::string& prompt, long, const std::string&) {
    Words names;
    bool later = false;
    for (const auto& raw : kv::re::Pattern("\\s+").split(quoted_in(line(prompt, 0)))) {
        // Keeps letters and all bytes from 0x80 up, so accented UTF-8 letters stay in a name while
        // ASCII punctuation and digits fall away.
        std::string w;
        for (char c : raw)
            if (std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) w += c;
        if (w.empty()) continue;
        // The first word is skipped, since its capital may only mark the start of the sentence:
        // "Boats leave Bergen for Oslo." gives "Bergen, Oslo".
        if (later && std::isupper(static_cast<unsigned char>(w[0]))) names.push_back(w);
        later = true;
    }
    return names.empty() ? "none" : joined(names, ", ");
}

std::string answer_shelves(const std::string& prompt, long, const std::string&) {
    const Words offered = kv::re::Pattern(", ").split(after(line(prompt, 1), "categories: "));
    const bool nature = !built_place(after(line(prompt, 0), "its subject is "));
    // The subject decides which three categories to look for, and only those on offer are named.
    // When none of them is, the first one offered stands in, so the answer stays within the
    // question's own list.
    const Words wanted =
        nature ? Words{"nature", "animals", "travel"} : Words{"places", "buildings", "travel"};
    Words out;
    for (const auto& w : wanted)
        if (std::find(offered.begin(), offered.end(), w) != offered.end()) out.push_back(w);
    if (out.empty() && !offered.empty()) out.push_back(offered.front());
    return joined(out, ", ");
}

// ---- passages and sentences ---------------------------------------------------------------------------

std::string answer_passage(const std::string& prompt, long, const std::string&) {
    static const kv::re::Pattern ask_for{"^List (\\d+) things"};
    std::size_t n = 6;
    if (auto m = ask_for.match(lines_of(prompt).back())) n = std::stoul(m->group(1));
    const Words words = content_words(quoted_in(line(prompt, 1)));
    Words lines;
    // Two words go on a line and an odd last one gets its own, so five words give three lines. The
    // number asked for is held between 2 and 6: a request for 1 allows two lines, one for 12 at
    // most six.
    for (std::size_t i = 0; i < words.size() && lines.size() < std::clamp<std::size_t>(n, 2, 6); i += 2)
        lines.push_back(joined(first(Words(words.begin() + static_cast<long>(i), words.end()), 2)));
    return joined(lines, "\n");
}

std::string answer_scene(const std::string& prompt, long, const std::string&) {
    Words place = words_in(after(line(prompt, 0), " is filmed in "));
    // A place of two or three words is the answer as it stands. Otherwise the passage's first two
    // content words lead and the place only fills up to two: a passage with just "fog" and the
    // place "harbour" give "fog harbour".
    if (place.size() >= 2 && place.size() <= 3) return joined(place);
    Words words = first(content_words(quoted_in(line(prompt, 1))), 2);
    for (const auto& w : place)
        if (words.size() < 2) words.push_back(w);
    return joined(words);
}

// The subject the last sentence of each question kind was about, under the film's first prompt line: the
// sentences of a script come in order, so a sentence that says only "it" reads as about that subject.
std::mutex g_subject_lock;
// Keyed by question kind and the prompt's first line, and guarded by g_subject_lock. Entries are
// not removed, so a film asked about again under the same first line finds its old subject.
std::map<std::string, std::string> g_subjects;

// The words a sentence's answer starts with: its subject and what it does, at most `limit`; and the subject
// kept for the next sentence. `before` is the sentence before it when the prompt holds one.
Words subject_answer(const std::string& kind, const std::string& prompt, const std::string& sentence,
                     std::size_t limit, const std::string& before = "") {
    // The kind in the key keeps one question's progress through the script from changing
    // another's.
    const std::string key = kind + "\n" + line(prompt, 0);
    // Held to the end of the function, because `last` refers into the shared map.
    std::lock_guard<std::mutex> hold(g_subject_lock);
    std::string& last = g_subjects[key];
    // This text in place of a sentence marks a new start, so a subject left by an earlier pass
    // under the same key is dropped.
    if (before == "(the film begins)") last.clear();
    // The sentence before is read first, so that its subject is in place when this one says only
    // "it". If it names none, the older subject stays.
    if (!before.empty()) {
        const std::string named = subject_of(before, last);
        if (!named.empty()) last = named;
    }
    const Words words = subject_words(sentence, last, limit);
    // Replaced only after the words were chosen with the old subject, and only when there were any
    // words.
    if (!words.empty()) last = subject_of(sentence, last);
    return words;
}

std::string answer_sentence(const std::string& prompt, long, const std::string&) {
    const std::string sentence = quoted_in(line(prompt, 1));
    Words words = subject_answer("sentence", prompt, sentence, 3);
    // Without a subject the first two content words stand in. With none of those either, the
    // answer is "none", the reply the question asks for when nothing is visible.
    if (words.empty()) words = first(content_words(sentence), 2);
    return words.empty() ? "none" : joined(words);
}

std::string answer_sentence_search(const std::string& prompt, long, const std::string&) {
    const std::string sentence = quoted_in(line(prompt, 1));
    Words words = subject_answer("sentence_search", prompt, sentence, 3);
    if (words.empty()) words = first(content_words(sentence), 2);
    if (words.empty()) return "none";
    const Words place = words_in(after(line(prompt, 0), ", filmed in "));
    // Only the place's last word is added, and not when the sentence already gave it: "fishing
    // harbour" adds "harbour". Three words thus become four at most, the question's upper limit.
    if (!place.empty() && std::find(words.begin(), words.end(), place.back()) == words.end())
        words.push_back(place.back());
    return joined(words);
}

std::string answer_shot(const std::string& prompt, long, const std::string&) {
    const std::string sentence = quoted_in(line(prompt, 2));
    Words said = kv::re::Pattern("\\s+").split(sentence);
    // Empty pieces from blanks at the ends would count among the eight words and, for an empty
    // sentence, keep the fixed shot below from being used.
    said.erase(std::remove(said.begin(), said.end(), ""), said.end());
    Words search = subject_answer("shot", prompt, sentence, 3, quoted_in(line(prompt, 1)));
    if (search.empty()) search = first(content_words(sentence), 2);
    // The place fills in only while there are fewer than two words, so a sentence that gives two
    // leaves it out.
    for (const auto& w : words_in(after(line(prompt, 0), ", filmed in ")))
        if (search.size() < 2 && std::find(search.begin(), search.end(), w) == search.end())
            search.push_back(w);
    const std::string shot = said.empty() ? "The place at rest" : joined(first(said, 8));
    return "SHOT: " + shot + "\nSEARCH: " + joined(search);
}

// ---- the upload kit -----------------------------------------------------------------------------------

struct KitContext {
    std::string title, place;
    Words seen;
};

KitContext kit_context(const std::string& prompt) {
    KitContext k;
    k.title = quoted_in(line(prompt, 0));
    k.place = after(line(prompt, 0), "It is filmed in ");
    // The second phrasing is tried only when the first gives nothing.
    if (k.place.empty()) k.place = after(line(prompt, 0), "It is about ");
    for (const auto& item : kv::re::Pattern(", ").split(after(line(prompt, 1), "What it shows, in order: ")))
        if (!item.empty()) k.seen.push_back(joined(first(words_in(item), 3)));
    // Guarantees one entry, which seen_at(), front() and back() need; the entry's text can still
    // be empty.
    if (k.seen.empty()) k.seen.push_back(joined(first(words_in(k.place), 3)));
    return k;
}

// Past the end the last item repeats, so a film with one item still fills all three places in the
// hook. An empty `seen` would make size() - 1 wrap.
std::string seen_at(const KitContext& k, std::size_t i) {
    return k.seen[std::min(i, k.seen.size() - 1)];
}

std::string title_case(const std::string& text) {
    std::string out = text;
    bool start = true;
    for (char& c : out) {
        if (start && std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(std::toupper(c));
        // Only a space starts a new word, so a letter after a hyphen or apostrophe keeps its case.
        start = c == ' ';
    }
    return out;
}

std::string answer_titles(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    const std::string place = title_case(joined(first(words_in(k.place), 3)));
    const Words heads = {k.title, "Quiet Hours in " + place, "A Night Beside " + place,
                         k.title + " Through the Night", "The Calm of " + place};
    static const std::string tail = " | Narrated Sleep Documentary";
    Words out;
    // Brings each title into the question's range of 40 to 65, counted in bytes. The tail takes
    // 29, so a head under 11 is padded ("Fjords" becomes "Fjords at Rest") and one over 36 loses
    // words from its end.
    for (std::string head : heads) {
        while (head.size() + tail.size() < 40) head += " at Rest";
        while (head.size() + tail.size() > 65 && head.find(' ') != std::string::npos)
            head.resize(head.rfind(' '));
        // A single word that is still too long has no space to cut at, so it is cut inside the
        // word.
        if (head.size() + tail.size() > 65) head.resize(65 - tail.size());
        out.push_back(head + tail);
    }
    return joined(out, "\n");
}

std::string answer_hook(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    return "Settle in for a slow night with " + seen_at(k, 0) + ". The film drifts on past " + seen_at(k, 1) +
           " and " + seen_at(k, 2) + ".";
}

std::string answer_journey(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    return "This film takes the viewer to " + joined(first(words_in(k.place), 3)) + ". There they will see " +
           seen_at(k, 0) + " and " + seen_at(k, 1) + ".";
}

std::string answer_arc(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    // With only one item the film opens and ends on the same thing.
    return "The film opens slowly on " + k.seen.front() + ". It ends with " + k.seen.back() +
           " in the quiet.";
}

std::string answer_descent(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    return "The film moves slowly past " + joined(k.seen, ", ") + ", all of them real.";
}

std::string answer_tags(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    const std::string place = joined(first(words_in(k.place), 3));
    Words tags;
    // Without a place the last two tags would begin with a space, which the front() test catches;
    // repeated tags are dropped as well.
    for (std::string tag :
         {joined(first(words_in(k.title), 4)), place, place + " history", place + " wildlife"})
        if (!tag.empty() && tag.front() != ' ' && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    // When there is no place, at most the title's tag is left, and this fixed one joins it.
    if (tags.size() < 2) tags.push_back("quiet places");
    return joined(tags, ", ");
}

std::string answer_thumb(const std::string& prompt, long, const std::string&) {
    const KitContext k = kit_context(prompt);
    return "SUBJECT: a " + joined(first(words_in(k.place), 3)) +
           " glowing softly against the dark night\n"
           "COLOURS: deep blue and amber";
}

// ---- the kinds and their last lines -------------------------------------------------------------------

template <const char* Line>
bool is(const std::string& last) {
    // Compares the text, not the pointers. The question lines below are named arrays because a
    // string literal cannot be a template argument.
    return last == Line;
}

// This and the other texts matched through is<> must equal the prompt's last line to the byte;
// after a change of wording on one side only, the row no longer knows its question.
constexpr char PLACE[] =
    "What kind of place is on screen for most of this film? Answer with the kind of place in one or two "
    "words "
    "- not a country, not a city name - nothing else.";
constexpr char THINGS[] =
    "Name eight things this film shows, only things its narration names, each in one or two words, separated "
    "by commas. One line, nothing else.";
constexpr char WORLD[] =
    "Is that a place built by people - a city, a building, a vehicle, a room - or a place of nature? Answer "
    "with one word: built or nature.";
constexpr char WHEN[] =
    "Is this film set in the past - before living memory - or in the present day? Answer with one word: past "
    "or present.";
constexpr char SHELVES[] =
    "Which two or three of these categories hold the real footage this film needs most - its subject, its "
    "place and its people? Answer with the category names only, most needed first, separated by commas.";
constexpr char SCENE[] =
    "Where is the camera during this passage? Answer with the kind of place in two or three words - not a "
    "name - nothing else.";
constexpr char SENTENCE_SEARCH[] =
    "Write the search of two to four plain words you would type into a stock video library to find a clip of "
    "what this sentence shows. If it shows nothing, answer: none. Only the search.";
constexpr char SHOT[] =
    "SEARCH: the two or three plain words you would type into a stock video library to find it - the main "
    "subject and the place, nothing else";
constexpr char TITLES[] =
    "Write five YouTube titles for this film that a person looking for a calm film to fall asleep to would "
    "click. Each is about the whole film and names its place, never two small things side by side. Each 40 "
    "to "
    "65 characters: what the film is about first, then a short phrase after a | such as Narrated Sleep "
    "Documentary. Title Case Like A Book Title, with apostrophes where English needs them; never a whole "
    "word "
    "in capitals, no quotes, no emojis. One per line, nothing else.";
constexpr char HOOK[] =
    "Write the first two sentences of its YouTube description: invite the viewer to settle in for the night "
    "and say what the film will show. Calm, plain words, no questions, no hype, no quotes.";
constexpr char JOURNEY[] =
    "In two sentences, say what this film is: where it takes the viewer and what they will see there. Only "
    "what the film shows. Plain words, no quotes.";
constexpr char ARC[] =
    "In two sentences, say how the film moves from its first scenes to its last. Only what the film shows. "
    "Plain words, no quotes.";
constexpr char DESCENT[] =
    "Write one long calm sentence that names ten of the real things this film shows, in the order it shows "
    "them, and ends with the words: all of them real.";
constexpr char TAGS[] =
    "Write twelve search phrases that real people type into YouTube or Google about this film's subject "
    "itself - the place, the science, the history - as a curious viewer would search it. Never about sleep "
    "or "
    "relaxing. Two to four words each, lower case, separated by commas. One line.";
// Here the last line belongs to the answer's format, as it does for the shot question, and it is
// still compared as a whole line.
constexpr char THUMB[] = "COLOURS: two colours";

bool library_line(const std::string& last) {
    // The `.*` takes in whatever kind of place the question names, which a plain comparison could
    // not.
    static const kv::re::Pattern p{
        "^Stock video libraries file footage of such places under the names of real cities, regions or "
        "landmarks\\. Name up to three real places whose stock footage shows a .* like this one\\. Names "
        "only, "
        "separated by commas, nothing else\\.$"};
    return p.match(last).has_value();
}

bool passage_line(const std::string& last) {
    // The number is only checked for here; answer_passage() reads it again from the same line.
    static const kv::re::Pattern p{
        "^List \\d+ things a camera could FILM for this passage, each named in one to four words - the thing "
        "and how or where it looks\\. Only visible things, never feelings, ideas or motion words\\. One per "
        "line, nothing else\\.$"};
    return p.match(last).has_value();
}

bool sentence_line(const std::string& last) {
    static const kv::re::Pattern p{
        "^Name the one thing in this sentence that a camera could film, other than .* itself, in one to "
        "three "
        "words taken from the sentence\\. If it names nothing visible, answer: none\\.$"};
    return p.match(last).has_value();
}

}  // namespace

const std::vector<ReadKind>& script_kinds() {
    // Built on first use. kinds() puts copies of these rows after its own, so a last line known
    // there wins over one here, and a name used there must not be used again in this table.
    static const std::vector<ReadKind> kinds = {
        {"place", is<PLACE>, answer_place},
        {"things", is<THINGS>, answer_things},
        {"world", is<WORLD>, answer_world},
        {"when", is<WHEN>, answer_when},
        {"library", library_line, answer_library},
        {"shelves", is<SHELVES>, answer_shelves},
        {"passage", passage_line, answer_passage},
        {"scene", is<SCENE>, answer_scene},
        {"sentence", sentence_line, answer_sentence},
        {"sentence_search", is<SENTENCE_SEARCH>, answer_sentence_search},
        {"shot", is<SHOT>, answer_shot},
        {"kit_titles", is<TITLES>, answer_titles},
        {"kit_hook", is<HOOK>, answer_hook},
        {"kit_journey", is<JOURNEY>, answer_journey},
        {"kit_arc", is<ARC>, answer_arc},
        {"kit_descent", is<DESCENT>, answer_descent},
        {"kit_tags", is<TAGS>, answer_tags},
        {"kit_thumb", is<THUMB>, answer_thumb},
    };
    return kinds;
}

}  // namespace judge
