/*
 * Recognises a question by the last line of its prompt and builds the answer by picking words from
 * the text inside the prompt. A table pairs each kind's name with a test of the last line and an
 * answer function: read_kind() walks it with the test, and the name it gives selects the answer in
 * read_answer(). The rows for the script questions are appended from script_kinds(). The answer
 * functions defined here keep no state between calls; small helpers cut prompts into lines, quotes
 * and lower-case words for them.
 */
#include "reading.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <vector>

#include "common/re.h"
#include "reading_script.h"

namespace judge {
namespace {

// Words that never start or end a thing the judge names.
const std::set<std::string, std::less<>> FUNCTION_WORDS = {
    "a",      "about",   "above",   "across",  "after", "again",  "against", "all",   "along", "also",
    "among",  "an",      "and",     "any",     "are",   "around", "as",      "at",    "be",    "been",
    "before", "below",   "beneath", "between", "but",   "by",     "can",     "could", "did",   "do",
    "does",   "down",    "each",    "even",    "every", "for",    "from",    "had",   "has",   "have",
    "he",     "her",     "here",    "his",     "how",   "if",     "in",      "into",  "is",    "it",
    "its",    "just",    "may",     "more",    "most",  "much",   "must",    "near",  "no",    "nor",
    "not",    "now",     "of",      "off",     "on",    "once",   "one",     "only",  "onto",  "or",
    "other",  "our",     "out",     "over",    "she",   "so",     "some",    "such",  "than",  "that",
    "the",    "their",   "them",    "then",    "there", "these",  "they",    "this",  "those", "through",
    "to",     "too",     "under",   "until",   "up",    "upon",   "very",    "was",   "we",    "were",
    "what",   "when",    "where",   "which",   "while", "who",    "whose",   "why",   "will",  "with",
    "within", "without", "would",   "yet",     "you",   "your"};

// The card pass's passage question: "List N things a camera could FILM for this passage - ... nothing else."
const kv::re::Pattern& meaning_last_line() {
    // The " - " after "passage" keeps this apart from the script kind "passage", whose line goes
    // on with a comma. The group is the number asked for.
    static const kv::re::Pattern p{
        R"(^List (\d+) things a camera could FILM for this passage - .* One per line, nothing else\.$)"};
    return p;
}

// A prompt that ends in a newline has an empty last line, which fits none of the kinds.
std::string last_line(const std::string& prompt) {
    const auto at = prompt.rfind('\n');
    return at == std::string::npos ? prompt : prompt.substr(at + 1);
}

// The text between the quotes of the prompt's line `label: "..."`; empty when there is none.
std::string quoted(const std::string& prompt, std::string_view label) {
    std::size_t from = 0;
    while (from <= prompt.size()) {
        std::size_t end = prompt.find('\n', from);
        if (end == std::string::npos) end = prompt.size();
        std::string_view line(prompt.data() + from, end - from);
        const std::string head = std::string(label) + ": \"";
        // The size test keeps the opening quote from also counting as the closing one. Quotes
        // inside the text are kept, since only the line's last character is checked.
        if (line.substr(0, head.size()) == head && line.size() > head.size() && line.back() == '"')
            return std::string(line.substr(head.size(), line.size() - head.size() - 1));
        from = end + 1;
    }
    return "";
}

// Runs of neighbouring content words (no function word and no punctuation between them), cut into things
// of two words, a run's odd last word joining its last thing.
std::vector<std::string> things_in(const std::string& text) {
    std::vector<std::vector<std::string>> runs(1);
    std::string word;
    // Ends the current word. A content word joins the open run; a function word or one under three
    // characters closes it, and so does `breaks`. A new run is opened only when the last one has
    // words, so empty runs do not pile up.
    auto close_word = [&](bool breaks) {
        while (!word.empty() && (word.back() == '-' || word.back() == '\'')) word.pop_back();
        if (!word.empty()) {
            if (word.size() > 2 && !FUNCTION_WORDS.count(word))
                runs.back().push_back(word);
            else if (!runs.back().empty())
                runs.emplace_back();
        }
        word.clear();
        if (breaks && !runs.back().empty()) runs.emplace_back();
    };
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u) || ((c == '-' || c == '\'') && !word.empty())) {
            word += static_cast<char>(std::tolower(u));
        } else {
            // Any character but a space, such as a comma, a digit or a newline, ends the run as
            // well as the word.
            close_word(c != ' ');
        }
    }
    close_word(true);
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& run : runs) {
        // Steps in pairs, and an odd last word joins the pair before it: five words give things of
        // two and three, three words give one thing, and a single word gives none.
        for (std::size_t i = 0; i + 1 < run.size(); i += 2) {
            std::string thing = run[i] + " " + run[i + 1];
            if (i + 3 == run.size()) thing += " " + run[i + 2];
            if (seen.insert(thing).second) out.push_back(thing);
        }
    }
    return out;
}

// Gives things in passage order, up to the number asked for, or up to six when the last line does
// not match. With no neighbouring content words, or a count of 0, a fixed sentence stands in, so
// the answer is not empty. The unnamed parameters only fit the type shared by the table's rows.
std::string answer_meaning(const std::string& prompt, long, const std::string&) {
    long n = 6;
    if (auto m = meaning_last_line().match(last_line(prompt))) n = std::stol(m->group(1));
    auto things = things_in(quoted(prompt, "Passage"));
    if (things.size() > static_cast<std::size_t>(std::max(0L, n))) things.resize(static_cast<std::size_t>(n));
    if (things.empty()) return "A quiet scene.";
    std::string out;
    for (const auto& t : things) out += (out.empty() ? "" : "\n") + t;
    return out;
}

// The quote of the line that holds `narrator says: "`; empty when there is none.
std::string narrator_quote(const std::string& prompt) {
    std::size_t from = 0;
    while (from <= prompt.size()) {
        std::size_t end = prompt.find('\n', from);
        if (end == std::string::npos) end = prompt.size();
        const std::string line = prompt.substr(from, end - from);
        const std::string mark = "narrator says: \"";
        // Unlike in quoted(), the mark may stand anywhere in the line. The quote runs to the
        // line's final character, so inner quotes stay in.
        if (const auto at = line.find(mark); at != std::string::npos && line.size() > at + mark.size() &&
                                              line.back() == '"')
            return line.substr(at + mark.size(), line.size() - at - mark.size() - 1);
        from = end + 1;
    }
    return "";
}

// The lower-case letter words of a text.
std::vector<std::string> letter_words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    // The added space flushes the last word. Digits and apostrophes split too, so "fox's den"
    // gives fox, s and den.
    for (char c : text + " ") {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            w += static_cast<char>(std::tolower(u));
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    return out;
}

// Both sides of a comparison go through this, so the result need not be a real word: "boats" meets
// "boat", and "grass" becomes "gras" on both sides. Words of up to three letters, such as "gas",
// are left alone.
std::string singular(std::string w) {
    if (w.size() > 3 && w.back() == 's') w.pop_back();
    return w;
}

bool content_word(const std::string& w) { return w.size() >= 3 && !FUNCTION_WORDS.count(w); }

constexpr std::string_view BELONGS_LAST = "Does this picture belong with what the narrator is saying? Answer yes or no.";
constexpr std::string_view BELONGS_LAST_LARGER = "It need not match every detail. Answer yes or no.";

// One wording must be the whole line, the other only its end, so other text may come before it.
// The size test keeps the subtraction from wrapping on a short line.
bool knows_belongs(const std::string& line) {
    return line == BELONGS_LAST ||
           (line.size() >= BELONGS_LAST_LARGER.size() &&
            line.compare(line.size() - BELONGS_LAST_LARGER.size(), BELONGS_LAST_LARGER.size(), BELONGS_LAST_LARGER) == 0);
}

// "yes" when the picture shows a content word the narrator says.
std::string answer_belongs(const std::string& prompt, long, const std::string&) {
    std::set<std::string> said;
    for (const auto& w : letter_words(narrator_quote(prompt)))
        if (content_word(w)) said.insert(singular(w));
    std::string shows;
    const std::string mark = "shows: ";
    // Takes the rest of the line after the first "shows: ". When no newline follows, the count is
    // huge and substr stops at the end of the prompt.
    if (const auto at = prompt.find(mark); at != std::string::npos)
        shows = prompt.substr(at + mark.size(), prompt.find('\n', at) - at - mark.size());
    // One shared word is enough: the narrator's "Boats drift past the harbour" with "shows: boat,
    // water" gives yes. Without a quote or shown words the answer is no.
    for (const auto& w : letter_words(shows))
        if (content_word(w) && said.count(singular(w))) return "yes";
    return "no";
}

constexpr std::string_view AGAIN_LAST =
    "Write one different search of two or three plain words that such a library would answer with a clip of what "
    "the narrator describes. Only the search, nothing else.";
const kv::re::Pattern& again_thing_line() {
    static const kv::re::Pattern p{R"(^Write one different search of two or three plain words that names the (.*), )"
                                   R"(which such a library would answer with a clip of it\. Only the search, nothing else\.$)"};
    return p;
}

bool knows_again(const std::string& line) { return line == AGAIN_LAST || again_thing_line().match(line).has_value(); }

// The thing and the quote's first other content word, or the quote's first two content words.
std::string answer_again(const std::string& prompt, long, const std::string&) {
    std::vector<std::string> out;
    if (auto m = again_thing_line().match(last_line(prompt))) out.push_back(m->group(1));
    for (const auto& w : letter_words(narrator_quote(prompt))) {
        if (out.size() >= 2) break;
        // A one-word thing is not repeated: "lighthouse" with "The lighthouse keeper sleeps" gives
        // "lighthouse keeper". The thing counts as one entry however many words it has, so at most
        // one word is added after it.
        if (content_word(w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    }
    std::string text;
    for (const auto& w : out) text += (text.empty() ? "" : " ") + w;
    return text;
}

// The seeing route's search again: "Write a different, simpler search ... in this film."
constexpr std::string_view AGAIN_SHOT_LAST =
    "Write a different, simpler search of two or three plain words for a real shot that would fit this moment in "
    "this film.";
constexpr std::string_view LOOKED_FOR = "You looked for this shot: ";
constexpr std::string_view LOOKED_FOR_END = " - and the stock library had nothing that fits.";

// The words of the shot looked for (the narrator's when it has fewer than two), at most three, as the
// grammar writes them: lower-case letters, one space apart.
std::string answer_again_shot(const std::string& prompt, long, const std::string&) {
    std::string looked;
    if (const auto at = prompt.find(LOOKED_FOR); at != std::string::npos) {
        const auto from = at + LOOKED_FOR.size();
        const auto end = prompt.find(LOOKED_FOR_END, from);
        looked = prompt.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    // Keeps the first three different content words in order: "A red fox crosses the snow" gives
    // red, fox and crosses.
    const auto pick = [](const std::string& text) {
        std::vector<std::string> out;
        for (const auto& w : letter_words(text))
            if (content_word(w) && out.size() < 3 && std::find(out.begin(), out.end(), w) == out.end())
                out.push_back(w);
        return out;
    };
    auto words = pick(looked);
    // The narrator's words replace a lone word; they do not join it.
    if (words.size() < 2) words = pick(narrator_quote(prompt));
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// Every kind of question the judge knows; a new kind is one more row.
const std::vector<ReadKind>& kinds() {
    // Built once, on first use. The first row that fits wins in both lookups, so a new kind needs
    // a name of its own and a last line that no earlier row accepts.
    static const std::vector<ReadKind> table = [] {
        std::vector<ReadKind> rows = {
            {"meaning", [](const std::string& line) { return meaning_last_line().match(line).has_value(); },
             answer_meaning},
            {"belongs", knows_belongs, answer_belongs},
            {"again", knows_again, answer_again},
            {"again_shot", [](const std::string& line) { return line == AGAIN_SHOT_LAST; }, answer_again_shot},
        };
        for (const auto& k : script_kinds()) rows.push_back(k);
        return rows;
    }();
    return table;
}

}  // namespace

// The list is lower case, so the word must be too; a capitalised "The" is not found.
bool function_word(const std::string& word) {
    return FUNCTION_WORDS.count(word) > 0;
}

std::string read_kind(const std::string& prompt) {
    const std::string line = last_line(prompt);
    for (const auto& k : kinds())
        if (k.knows(line)) return k.name;
    return "other";
}

std::optional<std::string> read_answer(const std::string& kind, const std::string& prompt, long max_new,
                                       const std::string& grammar) {
    // The prompt's last line is not tested again here; a name without a row, such as "other",
    // gives nothing.
    for (const auto& k : kinds())
        if (kind == k.name) return k.answer(prompt, max_new, grammar);
    return std::nullopt;
}

}  // namespace judge
