#pragma once
// The hand-made tables of what each sentence of a script is about (fixtures/scripts/<name>.about.tsv,
// laid out in that folder's README.md), and what a plan made from the script is checked against them with:
// the sentences its searches serve, and the things its cards are of.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "kvbase/english.h"

namespace kv_test {

struct AboutRow {
    long chunk = 0;
    std::string sentence;
    std::vector<std::string> things;  // empty: the place, the light, the weather or nothing one can film
};

inline std::filesystem::path scripts_dir() {
    return std::filesystem::path(KV_FIXTURES_DIR) / "scripts";
}

// The rows of <scripts_dir>/<name>.about.tsv.
inline std::vector<AboutRow> about_rows(const std::string& name) {
    std::ifstream in(scripts_dir() / (name + ".about.tsv"), std::ios::binary);
    std::vector<AboutRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find('\t'), last = line.rfind('\t');
        if (first == std::string::npos || first == last) continue;
        AboutRow row{std::stol(line.substr(0, first)), line.substr(first + 1, last - first - 1), {}};
        std::stringstream about(line.substr(last + 1));
        for (std::string t; std::getline(about, t, '+');)
            if (t != "-" && !t.empty()) row.things.push_back(t);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The words of a text, lower case, each in its base form.
inline std::vector<std::string> base_words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(kvbase::english::base_form(word));
            word.clear();
        }
    }
    return out;
}

// How the plan's sentence searches serve the sentences the table says are about a thing.
struct Searched {
    std::size_t about = 0, naming = 0;  // sentences about a thing, and those whose search names it
    std::vector<std::string> misses;    // "sentence -> search" for each one whose search does not
    double share() const { return about == 0 ? 0.0 : static_cast<double>(naming) / static_cast<double>(about); }
};

inline Searched searched(const kv::json::Json& spans, const std::vector<AboutRow>& rows) {
    Searched out;
    for (const AboutRow& row : rows) {
        if (row.things.empty()) continue;
        ++out.about;
        std::string search;
        for (const auto& span : spans) {
            const kv::json::Json tied = span.value("sentences", kv::json::Json::object());
            for (const auto& [q, sentences] : tied.items())
                for (const auto& s : sentences)
                    if (s.is_string() && s.get<std::string>() == row.sentence) search = q;
        }
        const std::vector<std::string> words = base_words(search);
        const bool names = std::any_of(row.things.begin(), row.things.end(), [&](const std::string& t) {
            return std::find(words.begin(), words.end(), t) != words.end();
        });
        if (names)
            ++out.naming;
        else
            out.misses.push_back(row.sentence + " -> \"" + search + "\"");
    }
    return out;
}

// The same for a plan without sentence searches: each sentence is served by the card whose chunks hold it
// (its chunk as `reading`, read from the plan's own script, has it), by any of the card's searches.
inline Searched carded(const kv::json::Json& spans, const std::vector<AboutRow>& rows,
                       const kvbase::english::Reading& reading) {
    Searched out;
    for (const AboutRow& row : rows) {
        if (row.things.empty()) continue;
        ++out.about;
        long chunk = 0;
        for (const kvbase::english::Sentence& s : reading.sentences)
            if (s.text == row.sentence) chunk = s.chunk;
        const kv::json::Json* card = nullptr;
        for (const auto& span : spans)
            if (span.value("start", 0L) <= chunk) card = &span;
        std::string searches;
        if (card != nullptr)
            for (const auto& q : card->value("queries", kv::json::Json::array())) searches += q.get<std::string>() + " ";
        const std::vector<std::string> words = base_words(searches);
        if (std::any_of(row.things.begin(), row.things.end(), [&](const std::string& t) {
                return std::find(words.begin(), words.end(), t) != words.end();
            }))
            ++out.naming;
        else
            out.misses.push_back(row.sentence + " -> \"" + searches + "\"");
    }
    return out;
}

// The cards whose name is not of a thing some sentence is about, by the table or by `reading`: a name word
// that is neither such a thing nor the word before one ("water buffalo"), each as "<name>: <word>".
inline std::vector<std::string> cards_of_no_subject(const kv::json::Json& spans, const std::vector<AboutRow>& rows,
                                                    const kvbase::english::Reading& reading) {
    std::set<std::string> subjects;
    for (const AboutRow& row : rows) subjects.insert(row.things.begin(), row.things.end());
    for (const kvbase::english::Sentence& s : reading.sentences) subjects.insert(s.about.begin(), s.about.end());
    std::vector<std::string> out;
    for (const auto& span : spans) {
        const std::string name = span.value("name", std::string());
        const std::vector<std::string> words = base_words(name);
        for (std::size_t i = 0; i < words.size(); ++i)
            if (!subjects.count(words[i]) && !(i + 1 < words.size() && subjects.count(words[i + 1])))
                out.push_back(name + ": " + words[i]);
    }
    return out;
}

}  // namespace kv_test
