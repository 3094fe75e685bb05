#include "reading.h"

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
    static const kv::re::Pattern p{
        R"(^List (\d+) things a camera could FILM for this passage - .* One per line, nothing else\.$)"};
    return p;
}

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
            close_word(c != ' ');
        }
    }
    close_word(true);
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& run : runs) {
        for (std::size_t i = 0; i + 1 < run.size(); i += 2) {
            std::string thing = run[i] + " " + run[i + 1];
            if (i + 3 == run.size()) thing += " " + run[i + 2];
            if (seen.insert(thing).second) out.push_back(thing);
        }
    }
    return out;
}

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

// Every kind of question the judge knows; a new kind is one more row.
const std::vector<ReadKind>& kinds() {
    static const std::vector<ReadKind> table = [] {
        std::vector<ReadKind> rows = {
            {"meaning", [](const std::string& line) { return meaning_last_line().match(line).has_value(); },
             answer_meaning},
        };
        for (const auto& k : script_kinds()) rows.push_back(k);
        return rows;
    }();
    return table;
}

}  // namespace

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
    for (const auto& k : kinds())
        if (kind == k.name) return k.answer(prompt, max_new, grammar);
    return std::nullopt;
}

}  // namespace judge
