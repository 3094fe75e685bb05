// The era readers: the age of a human script and whether that past was filmed, its age word and the demonym
// of its place, the deep past and its creatures, and the creature words a script says as a ship's part, a
// fastening or a verb.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/visual_words/readers.h"
#include "kvbase/visual_words/text.h"
#include "kvbase/visual_words/walk.h"

namespace kvbase::visual_words {

using namespace detail;

// ---- Shared walks -----------------------------------------------------------------------------------------

std::string detail::plain_quotes(std::string_view body) {
    // The curly quotes as they stand in UTF-8, with the straight character each is read as.
    static const std::vector<std::pair<std::string, char>> quotes = [] {
        std::vector<std::pair<std::string, char>> out;
        for (const auto& [from, to] : vocabulary().PLAIN_QUOTES)
            out.emplace_back(kv::text::from_code_point(from), static_cast<char>(to));
        return out;
    }();
    std::string out;
    out.reserve(body.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (static_cast<unsigned char>(body[i]) < 0x80) continue;
        const auto q = std::find_if(quotes.begin(), quotes.end(),
                                    [&](const auto& p) { return body.compare(i, p.first.size(), p.first) == 0; });
        if (q == quotes.end()) continue;
        out.append(body.substr(from, i - from));
        out += q->second;
        i += q->first.size() - 1;
        from = i + 1;
    }
    out.append(body.substr(from));
    return out;
}

std::vector<std::string> detail::bare_tokens(std::string_view body) {
    std::vector<std::string> out;
    each_bare_token(std::vector<std::string>{std::string(body)}, [&](std::string_view t) { out.emplace_back(t); });
    return out;
}

// A year needs four digits in a row: a text without them holds no date.
bool detail::may_hold_year(std::string_view text) {
    int run = 0;
    for (char c : text) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run == 4) return true;
    }
    return false;
}

namespace {

// The keys said at least `floor` times, and the sum of their mentions.
std::pair<long, long> tally(const Counts& counts, long floor) {
    long distinct = 0, mentions = 0;
    for (const auto& [key, n] : counts)
        if (n >= floor) {
            ++distinct;
            mentions += n;
        }
    return {distinct, mentions};
}

// The raw count of a script: every bare token of every body, each form apart; or only the tokens of `only`.
Counts raw_count(const std::vector<std::string>& bodies, const WordSet* only = nullptr) {
    Counts raw;
    const auto held = walks_for(bodies);
    each_token_fact(bodies, held->walks, held->cache, [&](const TokenFacts& f) {
        if (only == nullptr || only->contains(f.text)) raw.add(f.text);
    });
    return raw;
}

// Calls `f(toks, facts)` for every body: its bare tokens and their facts, from the shared walks of the bodies
// where the two cut alike, else the body's own bare tokens with their facts asked of the walks' cache.
template <class F>
void each_body_tokens(const std::vector<std::string>& bodies, F f) {
    const auto held = walks_for(bodies);
    std::vector<const TokenFacts*> facts;
    for (std::size_t b = 0; b < held->walks.size(); ++b) {
        const Walk& walk = held->walks[b];
        if (lowers_alike(held->bodies[b])) {
            f(walk.toks, walk.facts);
            continue;
        }
        const std::vector<std::string> toks = bare_tokens(held->bodies[b]);
        facts.clear();
        for (const auto& t : toks) facts.push_back(&held->cache.of(t));
        f(toks, facts);
    }
}

// The stem of a creature token from its facts, or "" for any other token.
std::string_view creature_stem(const TokenFacts& f) {
    return f.cls == "creature" ? f.stem_text : std::string_view{};
}

// The year of a dated-year match: the digits after a date word, else those before AD or CE.
std::string year_of(const kv::re::Match& m) {
    return m.participated(1) ? m.group(1) : m.group(2);
}

}  // namespace

// ---- The era of a human script ----------------------------------------------------------------------------

bool _age_before_a_noun(std::span<const std::string> toks, std::size_t i) {
    if (i + 1 >= toks.size()) return false;
    const Vocabulary& v = vocabulary();
    const std::string& next = toks[i + 1];
    if (next.empty() || v.visual_class(next) == "creature") return false;
    constexpr std::uint64_t NOUNS = in::PAST_SIGNS | in::HUMAN_MARKS | in::HUMAN_PLACES | in::HUMAN_TRACES;
    Norm n(next, Trim::SPACE_AND_APOSTROPHES);
    return v.index().holds(next, NOUNS) || v.index().holds(v.stem_of(n.view()), NOUNS);
}

namespace {

// What a token is to the era reader, the same wherever it stands.
struct EraSense {
    bool past = false, modern = false;  // a sign of either age
    bool age_word = false;              // an age word, or one in its plural
    bool age_itself = false;            // the age word as it is (not its plural)
    bool classed = false;               // a word the lexicon knows
    std::string_view age;               // the age word it counts under
};

EraSense era_sense(const Vocabulary& v, std::string_view w) {
    const WordIndex& index = v.index();
    EraSense e;
    const std::uint64_t own = index.tables(w);
    const std::string_view s = stem_view(v, w);
    const std::uint64_t stem_tables = s == w ? own : index.tables(s);
    const std::uint64_t tables = own | stem_tables;
    e.past = (tables & in::PAST_SIGNS) != 0;
    if (!e.past) {
        // An age word, or one in its plural (the Victorians), is never a sign itself.
        e.age_itself = (own & in::AGE_SIGNS) != 0;
        const std::string_view singular = w.substr(0, w.size() - 1);
        if (e.age_itself || (!w.empty() && w.back() == 's' && index.holds(singular, in::AGE_SIGNS))) {
            e.age_word = true;
            e.age = e.age_itself ? w : singular;
            return e;
        }
    }
    e.modern = !e.past && (tables & in::MODERN_SIGNS) != 0;
    e.classed = (stem_tables & (in::CREATURES | in::COMPOUND_CREATURES | in::SETTING | in::DETAIL)) != 0;
    return e;
}

}  // namespace

std::string era_of(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    WordMemo<EraSense> senses;
    Counts past, modern, named;
    const auto held = walks_for(bodies.list());
    for (std::size_t b = 0; b < held->walks.size(); ++b) {
        const Walk& m = held->walks[b];
        const std::string& body = held->bodies[b];
        for (std::size_t i = 0; i < m.toks.size(); ++i) {
            const EraSense sense = senses.of(m.toks[i], [&](std::string_view w) { return era_sense(v, w); });
            if (sense.age_word) {
                if (sense.age_itself && !_age_before_a_noun(m.toks, i)) continue;
                named.add(sense.age);
                continue;
            }
            if (!sense.past && !sense.modern) continue;
            // A word the lexicon knows, the name of the creature after it, a figure of speech and a title
            // inside a name are no signs.
            if (sense.classed || _next_is_creature(m.toks, i) || _figure(m.toks, i, m.caps) ||
                _titled_name(m.toks, i, m.caps))
                continue;
            (sense.past ? past : modern).add(m.toks[i]);
        }
        if (may_hold_year(body))
            for (const auto& match : v.DATED_YEAR.finditer(body)) named.add(year_of(match));
    }
    if (tally(named, min_mentions).second > 0) {
        for (const auto& [key, n] : named)
            if (n >= min_mentions) past.add(key, n);
        // The nineteenth century had these machines already.
        Counts kept;
        for (const auto& [key, n] : modern)
            if (!v.STEAM_AGE.contains(key) && !v.STEAM_AGE.contains(stem_view(v, key))) kept.add(key, n);
        modern = std::move(kept);
    }
    const auto [pd, pn] = tally(past, min_mentions);
    const auto [md, mn] = tally(modern, min_mentions);
    if ((pd >= ERA_DISTINCT || pn >= ERA_MENTIONS) && pn >= ERA_DOMINANCE * mn) return "past";
    if ((md >= ERA_DISTINCT || mn >= ERA_MENTIONS) && mn >= ERA_DOMINANCE * pn) return "modern";
    return "";
}

bool modern_past(const Bodies& bodies, long min_mentions, std::optional<std::string_view> age) {
    const Vocabulary& v = vocabulary();
    long years = 0, words = 0;
    for (const auto& body : bodies.list())
        if (may_hold_year(body)) years += static_cast<long>(v.MODERN_YEAR.finditer(body).size());
    const auto held = walks_for(bodies.list());
    each_token_fact(bodies.list(), held->walks, held->cache, [&](const TokenFacts& f) {
        if (v.MODERN_PAST_WORDS.contains(f.text)) ++words;
    });
    // A dated year is filmed only in the Victorian age or in a past that names no age.
    if (age && !v.FILMED_AGES.contains(*age)) years = 0;
    return years >= min_mentions || words >= min_mentions;
}

// ---- Age word and place demonym ---------------------------------------------------------------------------

namespace {

// The anchor's words, lower-cased, cut at white space.
std::vector<std::string> anchor_words(std::string_view anchor) {
    return kv::text::split(lowered(anchor));
}

// The demonym of the anchor's first word, or "".
std::string anchor_demonym(const std::vector<std::string>& first) {
    if (first.empty()) return "";
    const std::string* d = vocabulary().DEMONYMS.find(first.front());
    return d == nullptr ? "" : *d;
}

// The last run of letters and apostrophes of a text, whatever follows it.
std::string_view last_word(std::string_view text) {
    auto word_char = [](char c) { return ascii_upper(c) || ascii_lower(c) || c == '\''; };
    std::size_t end = text.size();
    while (end > 0 && !word_char(text[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && word_char(text[start - 1])) --start;
    return text.substr(start, end - start);
}

}  // namespace

std::string _grammar_demonym(const std::vector<std::string>& bodies, const std::vector<std::string>& first) {
    const Vocabulary& v = vocabulary();
    Counts said;
    for (const auto& raw_body : bodies) {
        const std::string body = plain_quotes(raw_body);
        for (const auto& m : v.DEMONYM.finditer(body)) {
            // A capital at the start of a body, a sentence or a quotation says nothing.
            std::string_view before = _text_before(body, static_cast<std::size_t>(m.start()));
            if (before.empty() || v.SENTENCE_END.contains(before.substr(before.size() - 1)) ||
                ends_with(before, "CHUNK"))
                continue;
            const std::string w = lowered(m.group(1));
            if (!v.visual_class(w).empty() || v.HUMANS_ALL.contains(w) || v.GENERIC_WORDS.contains(w) ||
                v.NEVER_A_PLACE.contains(w))
                continue;
            // A place is never its own demonym, and a name after a title is a person's.
            if (std::find(first.begin(), first.end(), w) != first.end()) continue;
            if (v.PERSON_TITLES.contains(lowered(last_word(before)))) continue;
            if (!_is_demonym_noun(m.group(2))) continue;
            said.add(w);
        }
    }
    std::string best;
    long top = 0;
    for (const auto& [w, n] : said)
        if (n >= 2 && (n > top || (n == top && w < best))) {
            top = n;
            best = w;
        }
    return best;
}

std::string era_tail(const Bodies& bodies, std::string_view anchor) {
    const Vocabulary& v = vocabulary();
    const std::vector<std::string>& chunks = bodies.list();
    const std::vector<std::string> first = anchor_words(anchor);
    if (std::string d = anchor_demonym(first); !d.empty()) return d;
    if (std::string d = _grammar_demonym(chunks, first); !d.empty()) return d;
    const Counts raw = raw_count(chunks);
    Counts tails;
    WordSet peoples;
    auto is_tail = [&](std::string_view w) { return v.index().holds(w, in::ERA_TAILS); };
    for (const auto& [w, c] : raw) {
        if (is_tail(w)) {
            tails.add(w, c);
        } else if (!w.empty() && w.back() == 's') {
            const std::string_view singular = std::string_view(w).substr(0, w.size() - 1);
            if (!is_tail(singular)) continue;
            tails.add(singular, c);
            if (v.PAST_PERSONS.contains(w)) peoples.insert(singular);
        }
    }
    // A people's adjective said once names no age, unless the script names the people.
    std::string best;
    long top = 0;
    for (const auto& t : v.ERA_TAILS) {
        const long n = tails.get(t);
        if (n == 0 || (n < 2 && !peoples.contains(t) && v.AGE_SIGNS.contains(t))) continue;
        if (n > top) {
            top = n;
            best = t;
        }
    }
    if (!best.empty()) return best;
    long medieval = 0, other = 0;
    for (const auto& [w, c] : raw) {
        if (v.OLD_MEDIEVAL.contains(w))
            medieval += c;
        else if (v.PAST_SIGNS.contains(w) && v.visual_class(w).empty())
            other += c;
    }
    return medieval > 0 && medieval >= other ? "medieval" : "";
}

std::string place_demonym(const Bodies& bodies, std::string_view anchor) {
    const std::vector<std::string> first = anchor_words(anchor);
    if (std::string d = anchor_demonym(first); !d.empty()) return d;
    return _grammar_demonym(bodies.list(), first);
}

// ---- The deep past ----------------------------------------------------------------------------------------

bool _extinct_name(std::span<const std::string> raw, std::size_t i) {
    if (i >= raw.size() || raw[i].empty() || !ascii_upper(raw[i].front())) return false;
    const Vocabulary& v = vocabulary();
    const std::string_view next = i + 1 < raw.size() ? std::string_view(raw[i + 1]) : std::string_view{};
    // The first word of a sentence is capitalised for that alone.
    const std::string_view before = i > 1 ? std::string_view(raw[i - 1]) : std::string_view{};
    if (!next.empty() && ascii_upper(next.front()) && !v.NAME_BREAK_AFTER.contains(lowered(next))) return true;
    if (before.empty() || !ascii_upper(before.front())) return false;
    // A word wholly in capitals (I, A, an abbreviation) makes no name.
    if (std::none_of(before.begin(), before.end(), ascii_lower)) return false;
    return !v.NAME_BREAK_BEFORE.contains(lowered(before));
}

std::pair<Counts, Counts> _extinct_mentions(const Bodies& bodies) {
    const Vocabulary& v = vocabulary();
    // What a word is to the reader: a creature of the deep past, another creature, or neither; and its stem.
    struct Sense {
        bool extinct = false, creature = false;
        std::string_view stem;
    };
    WordMemo<Sense> senses;
    auto sense_of = [&](std::string_view w) {
        Sense s;
        s.stem = stem_view(v, w);
        s.extinct = v.extinct_of(without_apostrophes(w));
        s.creature = !s.extinct && v.index().holds(s.stem, in::CREATURES | in::COMPOUND_CREATURES) &&
                     !v.CREATURE_HOMONYMS.contains(s.stem);
        return s;
    };
    const auto held = walks_for(bodies.list());
    if (held->extinct_mentions) return *held->extinct_mentions;
    Counts extinct, creatures;
    std::string low;
    std::vector<std::string> raw;  // one sentence's raw words, reused from sentence to sentence
    for (const auto& body : held->bodies) {
        for (const auto& sentence : v.SENTENCE_SPLIT.split(plain_quotes(body))) {
            std::size_t n = 0;
            for_raw_tokens(sentence, true, [&](std::string_view w) {
                if (n < raw.size())
                    raw[n].assign(w);
                else
                    raw.emplace_back(w);
                ++n;
            });
            const std::span<const std::string> words(raw.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                low.assign(words[i]);
                for (char& c : low) c = to_lower(c);  // raw words hold ASCII letters only
                const Sense s = senses.of(_bare(low), sense_of);
                if (s.extinct) {
                    if (!_extinct_name(words, i)) extinct.add(s.stem);
                } else if (s.creature) {
                    creatures.add(s.stem);
                }
            }
        }
    }
    held->extinct_mentions.emplace(std::move(extinct), std::move(creatures));
    return *held->extinct_mentions;
}

bool extinct_topic(const Bodies& bodies, long min_mentions) {
    const auto [extinct, creatures] = _extinct_mentions(bodies);
    const long n = extinct.total();
    const long total = n + creatures.total();
    if (n < EXTINCT_TOPIC_MENTIONS || total <= 0) return false;
    if (static_cast<double>(n) / static_cast<double>(total) < EXTINCT_TOPIC_SHARE) return false;
    auto distinct = static_cast<long>(extinct.size());
    // A qualified compound (the cave lion) counts as a name of its own.
    if (distinct < EXTINCT_DISTINCT) distinct += static_cast<long>(qualified_creatures(bodies, min_mentions).size());
    return distinct >= EXTINCT_DISTINCT;
}

std::string past_tail(const Bodies& bodies) {
    const WordSet ages(vocabulary().DEEP_TIME);
    const Counts raw = raw_count(bodies.list(), &ages);
    std::string best;
    long top = 0;
    for (const auto& w : vocabulary().DEEP_TIME)
        if (const long n = raw.get(w); n > top) {
            top = n;
            best = w;
        }
    return best.empty() ? "prehistoric" : best;
}

std::string extinct_kind(std::string_view word) {
    const Vocabulary& v = vocabulary();
    const std::string w = v.stem(word);
    if (v.DINOSAUR_NAMES.contains(w)) return "dinosaur";
    for (const auto& suffix : v.DINOSAUR_SUFFIXES)
        if (ends_with(w, suffix)) return "dinosaur";
    return "prehistoric";
}

// ---- Qualified and dead creatures -------------------------------------------------------------------------

namespace {

// The qualifiers counted for each creature stem, in the order each stem was first counted qualified, and
// the stems' plain mentions.
struct Qualified {
    std::vector<std::string> order;
    std::unordered_map<std::string, std::map<std::string, long>> by_stem;
    Counts plain;

    void qualify(std::string_view stem, const std::string& qualifier) {
        auto it = by_stem.find(std::string(stem));
        if (it == by_stem.end()) {
            order.emplace_back(stem);
            it = by_stem.emplace(std::string(stem), std::map<std::string, long>{}).first;
        }
        ++it->second[qualifier];
    }
};

// The most used qualifier; among equal counts the first in alphabetical order.
std::string most_used(const std::map<std::string, long>& counts) {
    std::string best;
    long top = 0;
    for (const auto& [q, n] : counts)
        if (n > top) {
            top = n;
            best = q;
        }
    return best;
}

// Walks the creature words of every body with the word before each: `visit(stem, before, dead chunk)`.
template <class Visit>
void each_creature(const Bodies& bodies, Visit visit) {
    const Vocabulary& v = vocabulary();
    each_body_tokens(bodies.list(), [&](const std::vector<std::string>& toks,
                                        const std::vector<const TokenFacts*>& facts) {
        const bool dead = std::any_of(toks.begin(), toks.end(),
                                      [&](const std::string& t) { return v.DEATH_SIGNS.contains(t); });
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const std::string_view s = creature_stem(*facts[i]);
            if (s.empty()) continue;
            static const std::string none;
            visit(s, i > 0 ? toks[i - 1] : none, dead);
        }
    });
}

// Walks the creatures with the word before each: `qualifies(before, dead chunk)` tells a qualified mention
// from a plain one, and `keep(qualifier counts, plain count)` keeps a creature with its most used qualifier.
template <class Qualifies, class Keep>
OrderedMap<std::string> qualified_by(const Bodies& bodies, Qualifies qualifies, Keep keep) {
    Qualified q;
    each_creature(bodies, [&](std::string_view s, const std::string& before, bool dead) {
        if (qualifies(before, dead))
            q.qualify(s, before);
        else
            q.plain.add(s);
    });
    OrderedMap<std::string> out;
    for (const auto& s : q.order) {
        const auto& counts = q.by_stem.at(s);
        if (keep(counts, q.plain.get(s))) out.add(s, most_used(counts));
    }
    return out;
}

}  // namespace

OrderedMap<std::string> qualified_creatures(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    return qualified_by(
        bodies,
        [&](const std::string& before, bool) {
            return v.EXTINCT_QUALIFIERS.contains(before) || v.EXTINCT_QUALIFIERS_WEAK.contains(before);
        },
        [&](const std::map<std::string, long>& counts, long plain) {
            long strong = 0, weak = 0;
            for (const auto& [qualifier, n] : counts) {
                if (v.EXTINCT_QUALIFIERS.contains(qualifier)) strong += n;
                if (v.EXTINCT_QUALIFIERS_WEAK.contains(qualifier)) weak += n;
            }
            // "giant" alone must be said at least as often as the plain word.
            return strong >= min_mentions || (weak >= min_mentions && weak >= plain);
        });
}

OrderedMap<std::string> dead_creatures(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    return qualified_by(
        bodies, [&](const std::string& before, bool dead) { return dead && v.EXTINCT_QUALIFIERS.contains(before); },
        [&](const std::map<std::string, long>& counts, long plain) {
            long n = 0;
            for (const auto& [qualifier, c] : counts) n += c;
            return n >= std::max(2L, min_mentions) && n > plain;
        });
}

// ---- Vessel words and fastenings --------------------------------------------------------------------------

WordSet vessel_words(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    WordSet counted = v.VESSEL_WORDS;
    counted.merge(v.RIVER_WORDS);
    counted.insert_all(std::initializer_list<std::string_view>{"bridge", "bridges"});
    const Counts raw = raw_count(bodies.list(), &counted);
    long vessels = 0, rivers = 0;
    for (const auto& w : v.VESSEL_WORDS) vessels += raw.get(w);
    for (const auto& w : v.RIVER_WORDS) rivers += raw.get(w);
    if (vessels < std::max<long>(ERA_MENTIONS, min_mentions) || vessels <= rivers) return {};
    // The ship's bridge is said in the singular.
    const long bridge = raw.get("bridge"), bridges = raw.get("bridges");
    if (bridges >= bridge && (bridge > 0 || bridges > 0)) return {};
    return v.VESSEL_PARTS;
}

WordSet gasket_creatures(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    Counts gasket, plain;
    each_body_tokens(bodies.list(), [&](const std::vector<std::string>& toks,
                                        const std::vector<const TokenFacts*>& facts) {
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const std::string_view s = creature_stem(*facts[i]);
            if (s.empty()) continue;
            const auto at = static_cast<std::ptrdiff_t>(i);
            const std::string_view before = tok_at(toks, at - 1), after = tok_at(toks, at + 1),
                                   then = tok_at(toks, at + 2);
            const bool fastening = v.DETERMINERS.contains(after) ||
                                   (v.GASKET_PREPS.contains(after) && v.DETERMINERS.contains(then)) ||
                                   v.VERB_CUES.contains(before);
            (fastening ? gasket : plain).add(s);
        }
    });
    WordSet out;
    for (const auto& [s, n] : gasket)
        if (n >= min_mentions && n >= plain.get(s)) out.insert(s);
    return out;
}

}  // namespace kvbase::visual_words
