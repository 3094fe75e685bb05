/*
 * Warns when the narration stays with a subject that has no usable footage in its own folders.
 * read_script cuts the script into chunks, _EFF finds the card in force for each, and
 * _subject_vocab builds search terms with the folders that could show them. check_dwell drops
 * terms with footage, counts the mentions that _incidental does not explain away, and reports a
 * term when one chunk or a short run of chunks holds enough. It reads c._blank, so check_folders
 * must have run before it; it changes nothing but g.warns.
 */
#include "toolkit/releasecheck/dwell.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "toolkit/common/visual_map.h"

namespace releasecheck {

namespace {

using kv::re::Pattern;

std::vector<std::string> tokens_of(std::string_view s) {
    static const Pattern TOKEN{R"([\w']+)"};
    std::vector<std::string> out;
    for (const auto& m : TOKEN.finditer(s)) out.push_back(m.group(0));
    return out;
}

// The last `n` (or, from the front, the first `n`) tokens joined by single blanks.
std::string last_joined(const std::vector<std::string>& t, std::size_t n) {
    // With n or fewer tokens the whole list is used; the test also keeps the unsigned subtraction
    // from wrapping.
    const std::size_t from = t.size() > n ? t.size() - n : 0;
    return kv::text::join(" ", std::vector<std::string>(t.begin() + static_cast<std::ptrdiff_t>(from), t.end()));
}

bool one_of(const std::string& word, std::initializer_list<const char*> set) {
    for (const char* w : set)
        if (word == w) return true;
    return false;
}

std::size_t commas(std::string_view s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), ','));
}

// A card's text member: "" when missing or falsy; throws when it is something else than a text.
std::string text_member(const Json& card, const char* key, const std::string& where) {
    const Json* v = kv::json::member(&card, key);
    if (!kv::json::truthy(v)) return "";
    if (!v->is_string()) throw std::runtime_error(fmt::format("{}: \"{}\" is not a text", where, key));
    return v->get<std::string>();
}

// spec.json's cards strictly as UTF-8 JSON without a mark; nothing on any failure.
std::optional<Json> spec_cards(const fs::path& file) {
    const auto bytes = kv::fs::read_bytes(file);
    if (!bytes || kv::text::startswith(*bytes, "\xEF\xBB\xBF") || !kv::text::is_valid_utf8(*bytes))
        return std::nullopt;
    auto doc = kv::json::try_parse(*bytes);
    if (!doc || !doc.value.is_array()) return std::nullopt;
    return std::move(doc.value);
}

}  // namespace

// Words too general to point to one subject. They are refused both as a lone last-word term in
// _subject_vocab and as proof of a match in _anchored, so an added word affects both. Entries must
// be lower-case, as both look up lower-cased words.
const std::set<std::string, std::less<>>& _CARDSTOP() {
    static const std::set<std::string, std::less<>> words{
        "above", "adult", "african", "autumn", "baby", "beach", "below", "bird", "black", "blue", "brown",
        "cave", "cliff", "close", "coast", "colony", "dark", "dawn", "days", "deep", "desert", "evening",
        "feeding", "fish", "flying", "forest", "giant", "grass", "great", "green", "grey", "ground", "group",
        "hunting", "island", "lake", "light", "long", "macro", "mist", "moon", "morning", "moss", "mountain",
        "night", "over", "pair", "perched", "pond", "rain", "reef", "resting", "river", "rock", "rocks",
        "sand", "sea", "shallow", "shore", "sky", "small", "snow", "spring", "star", "stars", "storm",
        "summer", "sun", "sunrise", "sunset", "surface", "swimming", "tailed", "tree", "trees", "under",
        "underwater", "walking", "water", "white", "wide", "wild", "wind", "winter", "young"};
    return words;
}

std::optional<Script> read_script(const fs::path& script) {
    if (!kv::fs::exists(script)) return std::nullopt;
    std::string why;
    const auto bytes = kv::fs::read_bytes(script, &why);
    if (!bytes) throw std::runtime_error("script.txt cannot be read (" + why + ")");
    Script s;
    s.text = kv::text::drop_invalid_utf8(*bytes);
    static const Pattern HEADER{R"((?im)^\s*CHUNK\s+(\d+)\s*$)"};
    const std::vector<std::string> parts = HEADER.split(s.text);
    if (parts.size() == 1) {
        s.chunks.emplace_back(0, s.text);
        return s;
    }
    // split keeps the captured numbers, so a script of "intro", CHUNK 1, "A", CHUNK 2, "B" gives
    // {intro, 1, A, 2, B} and the loop takes pairs at 1 and 3. Text before the first header
    // belongs to no chunk, though it stays in s.text.
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
        const auto n = kv::text::parse_int(parts[i]);
        if (!n) throw std::runtime_error("script.txt has a CHUNK header whose number does not read: " + parts[i]);
        s.chunks.emplace_back(*n.value, kv::text::strip(parts[i + 1]));
    }
    return s;
}

std::map<long long, const Json*> _EFF(const Chunks& chunks, const Json& creatures) {
    std::map<long long, const Json*> filed;
    for (std::size_t i = 0; i < creatures.size(); ++i) {
        const Json* ch = kv::json::member(&creatures[i], "chunk");
        const auto whole = ch ? toolkit::visual_map::whole_number(*ch) : std::nullopt;
        if (!whole) throw std::runtime_error(fmt::format("card row {} has no \"chunk\"", i + 1));
        // With two rows for one chunk the later one wins. The pointers lead into `creatures`,
        // which must outlive the returned map.
        filed[*whole] = &creatures[i];
    }
    std::map<long long, const Json*> eff;
    const Json* cur = nullptr;
    // A card stays in force until a later chunk has its own. With cards at 1 and 4, chunks 1 to 3
    // get the first, 4 and 5 the second. Chunks before the first card get null, and a card whose
    // chunk is not in the script takes no effect.
    for (const auto& [n, body] : chunks) {
        if (const auto it = filed.find(n); it != filed.end()) cur = it->second;
        eff[n] = cur;
    }
    return eff;
}

Vocab _subject_vocab(const fs::path& ep_dir, const Json& creatures) {
    const std::optional<Json> spec = spec_cards(ep_dir / "spec.json");
    const Json& cards = spec ? *spec : creatures;
    const char* source = spec ? "spec.json card" : "card row";

    std::map<std::string, std::set<std::string>> by_name;
    for (std::size_t i = 0; i < creatures.size(); ++i) {
        const std::string key =
            kv::text::lower(kv::text::strip(text_member(creatures[i], "name", fmt::format("card row {}", i + 1))));
        by_name[key].insert(toolkit::visual_map::creature_dir(creatures[i]));
    }
    static const Pattern CUT{R"(\(| - )"}, WORD{R"([a-z][a-z'-]*)"};
    Vocab v;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Json& card = cards[i];
        const std::string where = fmt::format("{} {}", source, i + 1);
        if (!card.is_object()) throw std::runtime_error(where + " is not an object");
        if (kv::json::truthy(kv::json::member(&card, "ambient"))) continue;  // scenery is never a subject
        const std::string raw = kv::text::lower(kv::text::strip(text_member(card, "name", where)));
        // The name is cut at "(" or " - " before its words are taken: "river otter (female)" gives
        // the term "river otter". The folder lookup below uses the uncut name, since by_name is
        // keyed that way.
        const std::vector<std::string> words = WORD.findall(CUT.split(raw, 1).front());
        std::set<std::string> folders;
        if (const auto it = by_name.find(raw); it != by_name.end()) folders = it->second;
        if (const Json* d = kv::json::member(&card, "dir"); d && d->is_string() && !d->get<std::string>().empty())
            folders.insert(d->get<std::string>());
        if (words.empty() || folders.empty()) continue;
        v._VOCAB_DIRS[kv::text::join(" ", words)].insert(folders.begin(), folders.end());
        const std::string& head = words.back();
        // The last word also becomes a term, so "river otter" is found as plain "otter" too, with
        // folders gathered from the cards ending in it. Short or general words are held back: "sea
        // star" adds no "star".
        if (head.size() >= 4 && !_CARDSTOP().count(head)) v._VOCAB_DIRS[head].insert(folders.begin(), folders.end());
    }
    std::vector<std::string> terms;
    for (const auto& [t, dirs] : v._VOCAB_DIRS) terms.push_back(t);  // a map keeps byte (code-point) order
    v.SUBJECT_VOCAB = kv::text::join("\n", terms);
    return v;
}

std::vector<std::string> vocab_terms(const std::string& subject_vocab) {
    std::vector<std::string> terms;
    for (const std::string& line : kv::text::splitlines(subject_vocab))
        for (const std::string& item : kv::text::split(line, "|"))
            if (std::string t = kv::text::strip(item); !t.empty()) terms.push_back(std::move(t));
    return terms;
}

// "sea star" becomes \bsea\s+star(?:s)?\b, so it matches across a line break too; "finch" also
// takes "finches". The ending is chosen by a lower-case test, which fits the lower-cased
// vocabulary.
kv::re::Pattern _plural(std::string_view term) {
    std::vector<std::string> words;
    for (const std::string& w : kv::text::split(term)) words.push_back(kv::re::escape(w));
    static const Pattern HISSING{"(s|x|z|ch|sh)$"};
    const std::string tail = HISSING.search(term) ? "(?:es|s)?" : "(?:s)?";
    return Pattern(R"(\b)" + kv::text::join(R"(\s+)", words) + tail + R"(\b)", kv::re::IGNORECASE);
}

std::vector<std::string> _sents(std::string_view text) {
    // The look-behind leaves the end mark with its sentence, while a three-dot pause is consumed
    // by the split: "Wait... then go." gives "Wait" and "then go.".
    static const Pattern SPLIT{R"((?<=[.!?…])\s+|\.\.\.\s+)"};
    std::vector<std::string> out;
    for (std::string& piece : SPLIT.split(text))
        if (!kv::text::strip(piece).empty()) out.push_back(std::move(piece));
    return out;
}

// Tells why a mention is not about the subject itself, or returns nothing when it counts. `start`
// and `end` are byte offsets of the match within `sentence`. The tests run from top to bottom and
// the first hit names the reason; check_dwell looks only at whether there is one.
std::optional<std::string> _incidental(std::string_view sentence, std::size_t start, std::size_t end) {
    const std::string_view before = sentence.substr(0, start), after = sentence.substr(end);
    const std::string surface = kv::text::lower(sentence.substr(start, end - start));
    const std::vector<std::string> tokens = tokens_of(before);
    // Lower-cased because LIKE, FEEDING and LIST_LEAD are case-sensitive. Joining tokens also
    // removes the punctuation between words.
    const std::string last5 = kv::text::lower(last_joined(tokens, 5)), last8 = kv::text::lower(last_joined(tokens, 8));
    static const Pattern CLAUSE{R"(;|,\s+(?:and|but|then|so)\s+)"};
    // Keeps a likeness in an earlier clause from excusing this mention: in "the size of a dog, but
    // the otter", only "the" is left for RESEMBLE to search.
    const std::string clause = CLAUSE.split(before).back();
    const std::string clause8 = kv::text::lower(last_joined(tokens_of(clause), 8));

    static const Pattern LIKE{R"(\b(?:like|than|as\s+\w+\s+as|sort\s+of|kind\s+of|almost|half)\b)"};
    static const Pattern RESEMBLE{
        R"(\b(?:size\s+of|shape\s+of|shaped|colour\s+of|color\s+of|length\s+of|weight\s+of|resembl\w*|reminiscent|nearer\s+to|closer\s+to|close\s+to|related\s+to|relative\s+of|cousin\s+of|compared|the\s+way\s+an?|version\s+of|answer\s+to|equivalent\s+of|named\s+for|named\s+after|called|mistaken\s+for|not\s+an?)\b)"};
    static const Pattern SUFFIX{R"(\s*[- ]?(like|shaped|ish)\b)", kv::re::IGNORECASE};
    static const Pattern STAGE{R"(\s*(larva|larvae|grub|grubs|nymph|nymphs|egg|eggs|case|cases)\b)",
                               kv::re::IGNORECASE};
    static const Pattern SELF{R"(\s*(itself|themselves|himself|herself)\b)", kv::re::IGNORECASE};
    static const Pattern DETERMINER{R"(\s+(the|its|their|his|her|each|every|them)\b)", kv::re::IGNORECASE};
    static const Pattern FEEDING{
        R"(\b(?:eat|eats|eating|ate|feed|feeds|feeding|fed|hunt|hunts|hunting|hunted|prey|preys|preyed|catch|catches|catching|caught|take|takes|taking|took|find|finds|found|forage|forages|foraging|probe|probes|probing|poke|pokes|poking|nose|noses|nosing|pick|picks|picking|sift|sifts|sifting|dig|digs|digging|search|searches|searching|look|looks|looking|diet|swallow|swallows|swallowed|snap|snaps|graze|grazing|strip|strips|stripping|scoop|scoops|scooping|filter|filters|filtering|hoover|hoovers|gulp|gulps|full\s+of|lives?\s+on|feeds?\s+on|stomach|stomachs|meal|meals|mouthful)\b)"};
    static const Pattern JOINER{R"(\b(and|or|nor)\b)"};
    static const Pattern LIST_NEXT{R"(\s*(,|and|or)\s)"};
    static const Pattern LIST_LEAD{R"(\b(for|of|with|including|such as)\b)"};
    static const Pattern PLACE{
        R"(\b(?:in|into|inside|on|onto|under|underneath|beneath|below|among|amongst|through|behind|between|around|across|along|over|above|near|beside|out\s+of|off|within)\s+(?:\w+\s+){0,3}$)",
        kv::re::IGNORECASE};

    if (LIKE.search(last5)) return "comparison";
    if (RESEMBLE.search(clause8)) return "comparison";
    if (SUFFIX.match(after)) return "comparison";
    if (STAGE.match(after)) return "comparison";
    if (SELF.match(after)) return "verb";
    const std::string last = tokens.empty() ? "" : kv::text::lower(tokens.back());
    if (!tokens.empty() && one_of(last, {"to", "which", "who", "that"})) return "verb";
    if (!tokens.empty() && one_of(last, {"it", "they", "he", "she", "we", "you"}) && kv::text::endswith(surface, "s"))
        return "verb";
    // "The birds duck the spray": a determiner right after marks the word as a verb. At the start
    // of a sentence the test is skipped, as no doer stands before the word.
    if (!kv::text::strip(before).empty() && DETERMINER.match(after)) return "verb";
    if (FEEDING.search(last8)) return "prey";
    std::vector<std::string> window = tokens.size() > 6 ? std::vector<std::string>(tokens.end() - 6, tokens.end()) : tokens;
    const std::vector<std::string> ahead = tokens_of(after);
    window.insert(window.end(), ahead.begin(), ahead.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, ahead.size())));
    // Joiners are counted over six tokens on each side, commas over forty characters. "otters,
    // herons and voles" seen from "otters" has one comma and one "and", which makes 2 and so a
    // list.
    const std::size_t joins = JOINER.finditer(kv::text::join(" ", window)).size();
    // Commas are counted over characters, not bytes.
    if (joins + commas(kv::text::slice(before, -40, std::nullopt)) + commas(kv::text::slice(after, 0, 40)) >= 2)
        return "list";
    // Catches a two-part list that scores only 1 above: "a home for otters and voles".
    if (LIST_NEXT.match(after) && LIST_LEAD.search(last5)) return "list";
    // Searched in the raw text, as the place word must stand at most three words before the term
    // with no punctuation between: "under the old oak" is a setting, "under it, the oak" is not.
    if (PLACE.search(before)) return "setting";
    return std::nullopt;
}

// Says whether the chunk mentions what its card shows, judged by words from the card's name and
// queries. Scenery cards and a missing card anchor nothing. `body_lower` must already be
// lower-cased.
bool _anchored(const Json* card, std::string_view body_lower) {
    if (!card || kv::json::truthy(kv::json::member(card, "ambient"))) return false;
    const Json* name = kv::json::member(card, "name");
    if (!name) throw std::runtime_error("the card in force has no \"name\"");
    std::string text = name->is_string() ? name->get<std::string>() : kv::json::dumps(*name);
    text += " ";
    if (const Json* q = kv::json::member(card, "queries"); q && q->is_array()) {
        std::vector<std::string> qs;
        for (const Json& e : *q) qs.push_back(e.is_string() ? e.get<std::string>() : kv::json::dumps(e));
        text += kv::text::join(" ", qs);
    }
    static const Pattern LETTERS{"[a-z]+"};
    for (const std::string& w : LETTERS.findall(kv::text::lower(text))) {
        if (w.size() < 4 || _CARDSTOP().count(w)) continue;
        // There is no closing \b, so a card word matches as a beginning: "heron" is found in
        // "herons".
        if (Pattern(R"(\b)" + kv::re::escape(w)).search(body_lower)) return true;
    }
    return false;
}

bool _has_footage(const std::set<std::string>& folders, const std::vector<std::string>& blank) {
    for (const std::string& f : folders)
        if (std::find(blank.begin(), blank.end(), f) == blank.end()) return true;
    return false;
}

void check_dwell(Gate& g, const Clips& c) {
    const std::optional<Script> script = read_script(c.SCRIPT);
    if (!script) return;
    const auto eff = _EFF(script->chunks, c.CREATURES);
    const Vocab vocab = _subject_vocab(g.EP_DIR, c.CREATURES);
    const std::string whole = kv::text::lower(script->text);

    // What every term looks at again: each chunk's sentences and lower-cased body, and whether it is anchored.
    struct Chunk {
        long long n;
        const std::string* body;
        std::vector<std::string> sents;
        std::string lower;
        // Filled at the first term that needs it and reused, since the answer depends on the chunk
        // and its card, not on the term.
        std::optional<bool> anchored;
    };
    std::vector<Chunk> chunks;
    for (const auto& [n, body] : script->chunks) chunks.push_back({n, &body, _sents(body), kv::text::lower(body), {}});

    using Evidence = std::vector<std::pair<long long, std::vector<std::string>>>;
    std::vector<std::pair<std::string, Evidence>> dwelt;
    for (const std::string& term : vocab_terms(vocab.SUBJECT_VOCAB)) {
        if (std::any_of(c.FIGURATIVE.begin(), c.FIGURATIVE.end(),
                        [&](const Json& f) { return f.is_string() && f.get<std::string>() == term; }))
            continue;
        const Pattern pat = _plural(term);
        if (!pat.search(whole)) continue;
        const auto dirs = vocab._VOCAB_DIRS.find(term);
        if (dirs != vocab._VOCAB_DIRS.end() && _has_footage(dirs->second, c._blank)) continue;

        Evidence evidence;
        for (Chunk& ch : chunks) {
            if (!pat.search(*ch.body)) continue;
            // A sentence goes in once per mention that counts, so two mentions in one sentence
            // weigh as two.
            std::vector<std::string> counted;
            for (const std::string& s : ch.sents)
                for (const auto& m : pat.finditer(s))
                    if (!_incidental(s, static_cast<std::size_t>(m.start()), static_cast<std::size_t>(m.end())))
                        counted.push_back(s);
            if (counted.empty()) continue;
            // A few mentions are let pass when the chunk also names what its card shows; from
            // ANCHORED_BAR on they count regardless. eff.at finds its key, as _EFF made an entry
            // for each script chunk.
            if (counted.size() < ANCHORED_BAR) {
                if (!ch.anchored) ch.anchored = _anchored(eff.at(ch.n), ch.lower);
                if (*ch.anchored) continue;
            }
            evidence.emplace_back(ch.n, std::move(counted));
        }
        // Chunks with evidence are tried in script order as the start of a run, and the first hit
        // ends the search, so a term gives one finding. One chunk reaching SINGLE_MIN is enough by
        // itself.
        for (const auto& entry : evidence) {
            if (entry.second.size() >= SINGLE_MIN) {
                dwelt.emplace_back(term, Evidence{entry});
                break;
            }
            Evidence run;
            std::size_t mentions = 0;
            // The run is bounded by chunk numbers, not by entries: from chunk 4 it reaches up to 4
            // + WINDOW - 1, and chunks without evidence in between use up the span.
            for (const auto& e : evidence)
                if (e.first >= entry.first && e.first < entry.first + WINDOW) {
                    run.push_back(e);
                    mentions += e.second.size();
                }
            if (mentions >= RUN_MIN) {
                dwelt.emplace_back(term, std::move(run));
                break;
            }
        }
    }
    if (dwelt.empty()) return;

    std::vector<std::string> names;
    for (const auto& [term, finding] : dwelt) names.push_back(term);
    std::sort(names.begin(), names.end());
    g.warns.push_back(fmt::format("NARRATION DWELLS ON {} subject(s) with NO footage of their own: {}", dwelt.size(),
                                  kv::text::join(", ", names)));
    static const Pattern BLANKS{R"(\s+)"};
    // The heading has named the whole list; from here on terms, sentences and sentence length are
    // capped. Runs of blanks and line breaks are folded so that a quoted sentence stays on one
    // line.
    for (std::size_t t = 0; t < dwelt.size() && t < DETAIL_TERMS; ++t)
        for (const auto& [n, sents] : dwelt[t].second) {
            const Json* card = eff.at(n);
            const Json* name = card ? kv::json::member(card, "name") : nullptr;
            // "?" stands for a chunk before the first card, or a card without a name.
            const std::string shown = !name ? "?" : name->is_string() ? name->get<std::string>() : kv::json::dumps(*name);
            for (std::size_t k = 0; k < sents.size() && k < DETAIL_SENTENCES; ++k)
                g.warns.push_back(fmt::format("   \"{}\" chunk {} [on screen: {}]: {}", dwelt[t].first, n, shown,
                                              kv::text::slice(BLANKS.sub(" ", sents[k]), 0, DETAIL_CUT)));
        }
}

}  // namespace releasecheck
