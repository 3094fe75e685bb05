/*
 * Cuts text into lower-case words and decides whether two sets of words name the same thing, with
 * pairs of creature words handled apart. Text enters through _norm_words; the pair functions then
 * put each word through _sing and look it up in that form. _names_any takes ready word sets, folds
 * their spelling with _us, widens them with _kin_words and falls back on _inside when no word is
 * shared. While _creature_words is empty the pair functions find nothing.
 */
#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/montager/montager.h"

namespace montager {

namespace {

bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || c == '\'';
}

// A word's characters: words are ASCII, but callers may pass anything.
std::size_t chars(std::string_view w) {
    return kv::text::len(w);
}

// The words of `text` as singulars, in order.
std::vector<std::string> singulars(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    for (const std::string& w : _norm_words(text ? *text : "")) out.push_back(_sing(w));
    return out;
}

}  // namespace

// Leading apostrophes go, later ones stay, and a single character is no word: "'tis a dog's" gives
// "tis" and "dog's".
std::vector<std::string> _norm_words(std::string_view txt) {
    // The runs of a-z and apostrophes are the same in the cheap lower-casing as in the full one.
    const std::string low = kvbase::searches::scan_lower(txt);
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < low.size()) {
        if (!word_char(low[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < low.size() && word_char(low[j])) ++j;
        // A word starts with a letter and has two characters or more.
        std::size_t from = i;
        while (from < j && low[from] == '\'') ++from;
        if (j - from >= 2) out.emplace_back(low.substr(from, j - from));
        i = j;
    }
    return out;
}

// The endings are tried from the most specific down to the plain s. "ponies" gives "pony", "foxes"
// gives "fox" because an x stands before the es, "snakes" falls through and loses only its s, and
// "glass" keeps its double s.
std::string _sing(std::string_view w) {
    std::string s(w);
    if (chars(w) <= 4) return s;
    if (w.ends_with("ies")) return s.substr(0, s.size() - 3) + "y";
    if (w.ends_with("es") && std::string_view("shxzo").find(w[w.size() - 3]) != std::string_view::npos)
        return s.substr(0, s.size() - 2);
    if (w.ends_with("s") && !w.ends_with("ss")) return s.substr(0, s.size() - 1);
    return s;
}

bool _word_ok(std::string_view w) {
    const std::size_t n = chars(w);
    return n >= 4 || (n == 3 && !SHORT_STOP.count(w));
}

// The length test keeps "four" and "flour" whole, while "colour" gives "color" and "colours" gives
// "colors".
std::string _us(std::string_view w) {
    std::string s(w);
    if (chars(w) <= 5) return s;
    if (w.ends_with("ours")) return s.substr(0, s.size() - 4) + "ors";
    if (w.ends_with("our")) return s.substr(0, s.size() - 3) + "or";
    return s;
}

// Not symmetric: a is the longer word. For "wolfhound" and "wolf" the lengths 9 and 4 pass, and
// the answer is true unless ENDINGS lists the rest, "hound".
bool _inside(std::string_view a, std::string_view b) {
    const std::size_t na = chars(a), nb = chars(b);
    return nb >= 4 && na >= nb + 3 && a.starts_with(b) && !ENDINGS.count(a.substr(b.size()));
}

Words _kin_words(const Words& words) {
    Words out = words;
    // Families are tested against the growing set, so one added early can bring in a later one
    // that shares a word; the order of SAY_KIN matters.
    for (const WordSet& family : SAY_KIN) {
        bool meets = false;
        for (std::string_view w : family) meets = meets || out.count(std::string(w));
        if (meets)
            for (std::string_view w : family) out.emplace(w);
    }
    return out;
}

bool _names_any(const Words& frame_words, const Words& heard) {
    auto folded = [](const Words& ws) {
        Words out;
        for (const std::string& w : ws) out.insert(_us(w));
        return _kin_words(out);
    };
    const Words frame = folded(frame_words), said = folded(heard);
    for (const std::string& w : frame)
        if (said.count(w)) return true;
    for (const std::string& f : frame)
        for (const std::string& h : said)
            if (_inside(f, h) || _inside(h, f)) return true;
    return false;
}

Words _name_heads(const std::optional<std::string>& text) {
    const Words& creatures = _creature_words();
    Words out;
    if (creatures.empty()) return out;
    const auto ws = singulars(text);
    // Punctuation is gone by now, so neighbours across a full stop pair up too. Writing i + 1 <
    // size keeps an empty list from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < ws.size(); ++i)
        if (ws[i] != ws[i + 1] && creatures.count(ws[i]) && creatures.count(ws[i + 1])) out.insert(ws[i]);
    return out;
}

int _names_heads(const std::optional<std::string>& text, const Words& frame_words) {
    const Words& creatures = _creature_words();
    if (creatures.empty()) return 0;
    const auto ws = singulars(text);
    // A set, so a pair the text repeats, in singular or plural, counts once.
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < ws.size(); ++i)
        if (ws[i] != ws[i + 1] && creatures.count(ws[i]) && creatures.count(ws[i + 1]))
            pairs.emplace(ws[i], ws[i + 1]);
    int n = 0;
    for (const auto& [a, b] : pairs) n += frame_words.count(a) && frame_words.count(b);
    return n;
}

std::string creature_key(const std::string& w, const Words& creatures) {
    // The creature words hold both forms: the one without the plural ending names the creature. A word
    // with no shorter form listed ("mice") stays as it is.
    for (const auto& [ending, stem] :
         {std::pair<const char*, const char*>{"ies", "y"}, {"es", ""}, {"s", ""}})
        if (w.size() > std::string_view(ending).size() + 1 && w.ends_with(ending)) {
            // The base must be a listed word: "horses" first tries "hors" and, not finding it,
            // goes on to "horse".
            const std::string base = w.substr(0, w.size() - std::string_view(ending).size()) + stem;
            if (creatures.count(base)) return base;
        }
    return w;
}

}  // namespace montager
