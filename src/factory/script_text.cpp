/*
 * Cuts a script into numbered chunks and gives the byte-level helpers for reading words and
 * sentences out of it. Header lines decide where a chunk starts, and the lines up to the next
 * header form its body. Matching a subject takes three steps: lower-case the text, take the
 * content words of the name, then look for each at the start of a word.
 */
#include "factory/script_text.h"

#include <cctype>

#include "kvbase/write_gates.h"

namespace factory::script_text {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The number of a header line, or -1 when the line is not a header.
long header_number(std::string_view line) {
    std::string s = strip(line);
    // "chunk" and at least one more character are needed, which also makes the read of s[5] below
    // valid.
    if (s.size() < 6) return -1;
    if (ascii_lower(std::string_view(s).substr(0, 5)) != "chunk") return -1;
    std::size_t i = 5;
    if (!is_blank(s[i])) return -1;
    while (i < s.size() && is_blank(s[i])) ++i;
    std::size_t d = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == d || i != s.size()) return -1;
    std::string digits = s.substr(d, i - d);
    // Ten or more digits could overflow, so they give a fixed number that still fits the int
    // `parse_chunks` stores.
    if (digits.size() > 9) return 999999999;
    return std::stol(digits);
}

// Bytes from 0x80 up count as letters, so a stem right after an accented UTF-8 letter is not at a
// word start.
bool word_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

}  // namespace

std::string strip(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Chunks parse_chunks(std::string_view text) {
    Chunks out;
    std::string current;
    bool in_chunk = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\n\r", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        long n = header_number(line);
        if (n >= 0) {
            // A new header closes the chunk before it. Text ahead of the first header belongs to
            // no chunk and is dropped.
            if (in_chunk) out.bodies.push_back(strip(current));
            out.numbers.push_back(static_cast<int>(n));
            current.clear();
            in_chunk = true;
        } else if (in_chunk) {
            current.append(line);
            current.push_back('\n');
        }
        if (end >= text.size()) break;
        pos = end + 1;
        // "\r\n" is one line end; without this step each such line would be followed by an empty
        // one.
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    if (in_chunk) out.bodies.push_back(strip(current));
    return out;
}

std::string assemble(const std::vector<std::string>& parts_text) {
    std::string out;
    for (std::size_t i = 0; i < parts_text.size(); ++i) {
        if (i) out.push_back('\n');
        out += strip(parts_text[i]);
    }
    out.push_back('\n');
    return out;
}

int count_words(std::string_view s) {
    return static_cast<int>(kvbase::write_gates::count_words(s));
}

int script_word_count(std::string_view text) {
    int n = 0;
    for (const auto& body : parse_chunks(text).bodies) n += count_words(body);
    return n;
}

std::vector<std::string> split_sentences(std::string_view text) {
    std::vector<std::string> out;
    std::string t = strip(text);
    std::string current;
    auto ends = [](char c) { return c == '.' || c == '!' || c == '?'; };
    auto closes = [](char c) { return c == '"' || c == ')' || c == ']'; };
    std::size_t i = 0;
    while (i < t.size()) {
        if (is_blank(t[i])) {
            std::size_t n = current.size();
            // A run of blanks cuts when the text before it ends a sentence, also behind one
            // closing mark: `He said "Go." Then` gives `He said "Go."` and `Then`. Otherwise the
            // run shrinks to one space. "3.5" is not cut, as no blank follows its dot.
            bool cut = n >= 1 &&
                       (ends(current[n - 1]) || (n >= 2 && closes(current[n - 1]) && ends(current[n - 2])));
            while (i < t.size() && is_blank(t[i])) ++i;
            if (cut) {
                std::string s = strip(current);
                if (!s.empty()) out.push_back(s);
                current.clear();
            } else {
                current.push_back(' ');
            }
            continue;
        }
        current.push_back(t[i]);
        ++i;
    }
    std::string s = strip(current);
    if (!s.empty()) out.push_back(s);
    return out;
}

std::vector<std::string> content_words(std::string_view name, const kvbase::write_gates::WordSet& stopwords) {
    std::vector<std::string> out;
    std::string low = ascii_lower(name);
    std::size_t i = 0;
    while (i < low.size()) {
        if (low[i] >= 'a' && low[i] <= 'z') {
            std::size_t j = i + 1;
            while (j < low.size() && ((low[j] >= 'a' && low[j] <= 'z') || low[j] == '\'')) ++j;
            std::string w = low.substr(i, j - i);
            if (w.size() >= 3 && !stopwords.count(w)) out.push_back(w);
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool names_at_word_start(std::string_view lowered_text, std::string_view stem) {
    // An empty stem would be found at position 0 of every text, so it is refused first.
    if (stem.empty()) return false;
    std::size_t pos = lowered_text.find(stem);
    while (pos != std::string_view::npos) {
        if (pos == 0 || !word_char(lowered_text[pos - 1])) return true;
        // A hit inside a word does not end the search: in "unseal the seal" the first "seal" is
        // passed over and the second counts.
        pos = lowered_text.find(stem, pos + 1);
    }
    return false;
}

const kvbase::write_gates::WordSet& base_stopwords() {
    return kvbase::write_gates::BASE_STOPWORDS();
}

}  // namespace factory::script_text
