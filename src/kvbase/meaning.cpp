/*
 * Asks the picture judge, a service reached over HTTP, what a camera could film for each passage
 * of the narration, and works its answers into the footage searches of spec.json. refine_spec
 * drives it all: it groups the spec's entries into cards, keys each card's passage with
 * fingerprint, sends the cards not read before through ask_read in batches, cleans the answers
 * with phrases_from and mixes them in with merged_queries. The readings are stored in the plan
 * folder under their keys, so a later run asks again only where the topic or passage changed or no
 * usable answer was stored. An entry's searches from before the mixing stay in "lexicon_queries",
 * and later runs start from those.
 */
#include "kvbase/meaning.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/hash.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/json_read.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/visual_words.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_prompts.h"

namespace kvbase::meaning {
namespace {

namespace fs = std::filesystem;
namespace vw = visual_words;
using write_prompts::text_of;

// Compiled at the first use and kept for the process, as are the patterns below.
const kv::re::Pattern& lead_re() {
    static const kv::re::Pattern p{_LEAD};
    return p;
}
const kv::re::Pattern& tail_re() {
    static const kv::re::Pattern p{_TAIL};
    return p;
}
const kv::re::Pattern& word_re() {
    static const kv::re::Pattern p{_WORD};
    return p;
}
const kv::re::Pattern& piece_split_re() {
    static const kv::re::Pattern p{"[,;]"};
    return p;
}

bool blank(std::string_view s) {
    return kv::text::strip(s).empty();
}

// Drops the bytes without a substitute, so "café" becomes "caf".
std::string ascii_only(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
    return out;
}

// The text with every run of white space made one blank and none at either end (Python's " ".join of its
// split); plain ASCII text is walked byte by byte, as every passage of a long script is keyed on each run.
std::string collapsed(std::string_view s) {
    const bool ascii =
        std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return kv::text::join(" ", kv::text::split(s));
    std::string out;
    out.reserve(s.size());
    bool gap = false;
    for (char c : s) {
        // The ASCII characters that Python's split takes as white space, the separators 0x1c to
        // 0x1f among them, so both branches cut at the same places.
        const bool space = c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
        if (space) {
            // A blank is only owed here and is written when the next character comes. That drops
            // blanks at both ends: "  a \n b " becomes "a b".
            gap = !out.empty();
            continue;
        }
        if (gap) out.push_back(' ');
        gap = false;
        out.push_back(c);
    }
    return out;
}

// The first `n` code points of valid UTF-8 text.
std::string first_chars(const std::string& s, std::size_t n) {
    // Text of at most `n` bytes cannot hold more than `n` code points.
    if (s.size() <= n) return s;
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point and are not counted, so the cut falls
        // between two characters. For "éa" and n = 1 the cut comes at byte 2 and keeps the whole
        // "é".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (count == n) return s.substr(0, i);
        ++count;
    }
    return s;
}

std::string plural_s(std::size_t n) {
    return n == 1 ? "" : "s";
}

// Python's `version == 1` for a stored value: 1, 1.0 and true all count.
bool is_version(const Json& v, int version) {
    if (v.is_boolean()) return (v.get<bool>() ? 1 : 0) == version;
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<long long>() == version;
    if (v.is_number_float()) return v.get<double>() == static_cast<double>(version);
    return false;
}

std::vector<std::string> texts_of(const Json& list) {
    std::vector<std::string> out;
    if (!list.is_array()) return out;
    for (const Json& item : list) out.push_back(text_of(item));
    return out;
}

Json json_list(const std::vector<std::string>& texts) {
    Json out = Json::array();
    for (const auto& t : texts) out.push_back(t);
    return out;
}

void write_json(const fs::path& path, const Json& value, int indent) {
    kv::json::DumpOptions o;
    o.indent = indent;
    o.ensure_ascii = true;
    kv::fs::atomic_write(path, kv::json::dumps(value, o));
}

}  // namespace

// Words taken out of a phrase before its length is judged. ABSTRACT below works differently: its
// words stay in, and only a phrase with nothing more concrete is refused.
const WordSet& DROP() {
    static const WordSet words = {"a",      "an",    "and",   "at",      "b-roll",  "broll",    "clip",
                                  "clips",  "film",  "films", "footage", "image",   "images",   "in",
                                  "of",     "on",    "photo", "photos",  "picture", "pictures", "scene",
                                  "scenes", "shot",  "shots", "stock",   "the",     "video",    "videos",
                                  "view",   "views", "with"};
    return words;
}

const WordSet& ABSTRACT() {
    static const WordSet words = {
        "activity",  "atmosphere", "bright",    "calm",     "calmness",    "chill",       "cold",
        "cool",      "dark",       "deep",      "dense",    "environment", "exploration", "feeling",
        "feelings",  "flowing",    "formation", "forming",  "freezing",    "glowing",     "guide",
        "heartbeat", "heat",       "hot",       "idea",     "ideas",       "journey",     "journeys",
        "liquid",    "melting",    "memories",  "memory",   "mind",        "minds",       "motion",
        "movement",  "patience",   "peace",     "pointing", "powerful",    "pressing",    "process",
        "quiet",     "rising",     "rotating",  "rotation", "sense",       "settling",    "shift",
        "shifting",  "silence",    "size",      "sized",    "slow",        "solid",       "sound",
        "sounds",    "stable",     "stillness", "swirling", "thought",     "thoughts",    "time",
        "times",     "warm",       "warmth",    "weight",   "weightless"};
    return words;
}

// ---- the read client ----------------------------------------------------------------------------------

namespace {

// A reply whose text nests deeper than the reader takes is read again with each answer that runs away left
// out and its id noted, so one unreadable answer costs its own prompt, not the batch. Anything else amiss
// (no JSON, bad UTF-8) stays no reply at all. Levels count as the reader's do: the reply itself is level 1.
std::optional<Json> answers_past_deep(std::string_view body, std::vector<std::string>& unreadable) {
    std::string top_key;     // the member of the reply being read
    std::string answer_key;  // the answer being read, inside "answers"
    std::vector<std::string> lost;
    const auto keep = [&](int depth, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        if (event == E::key && parsed.is_string()) {
            // A key is reported with the number of containers open around it: 1 for a member of
            // the reply, 2 for an id inside "answers". Keys at depth 2 under other members land in
            // answer_key too, which is why top_key is checked along with it.
            if (depth == 1) top_key = parsed.get<std::string>();
            if (depth == 2) answer_key = parsed.get<std::string>();
            return true;
        }
        // The parser counts a value's depth from 0 at the top.
        if ((event == E::object_start || event == E::array_start) && depth + 1 > kv::json::MAX_DEPTH) {
            // An answer starts at depth 2, so only something nested inside one can mark it as
            // lost. One answer may run too deep in several places; its id is noted once.
            if (top_key == "answers" && depth > 2 &&
                std::find(lost.begin(), lost.end(), answer_key) == lost.end())
                lost.push_back(answer_key);
            // Returning false makes the parser drop this value and read on behind it.
            return false;
        }
        return true;
    };
    Json value = Json::parse(body.begin(), body.end(), keep, /*allow_exceptions=*/false);
    // With exceptions off, broken JSON comes back as a discarded value.
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    auto found = value.find("answers");
    if (found == value.end() || !found->is_object()) return std::nullopt;
    // What is left of a runaway answer is no answer either: it goes whole, and the parser's placeholders
    // for the parts it skipped with it.
    Json answers = Json::object();
    for (auto it = found->begin(); it != found->end(); ++it)
        if (!it.value().is_discarded() && std::find(lost.begin(), lost.end(), it.key()) == lost.end())
            answers[it.key()] = std::move(it.value());
    for (auto& id : lost)
        if (std::find(unreadable.begin(), unreadable.end(), id) == unreadable.end())
            unreadable.push_back(std::move(id));
    // May be empty when every answer was lost; the ids in `unreadable` then tell this from a reply
    // that said nothing.
    return answers;
}

}  // namespace

// Gives the "answers" object of the reply, or nothing when the request or the reply fails in any
// way. Only prompts that are not a mapping throw, as that is the caller's mistake, and an
// interrupt passes through.
std::optional<Json> ask_read(const std::string& url, const Json& prompts, const AskOptions& options) {
    if (!prompts.is_object())
        throw std::invalid_argument("the questions for the picture judge must map each id to its prompt");
    Json items = Json::array();
    for (auto it = prompts.begin(); it != prompts.end(); ++it) {
        Json item = Json::object();
        item["id"] = it.key();
        item["prompt"] = it.value();
        items.push_back(std::move(item));
    }
    Json request = Json::object();
    request["items"] = std::move(items);
    request["max_new"] = options.max_new;
    if (!options.grammar.empty()) request["grammar"] = options.grammar;
    const std::string body = kv::json::dumps(request);
    // Slashes at the end of the url go, so that adding "/read" does not double them.
    std::string base = url;
    while (!base.empty() && base.back() == '/') base.pop_back();

    kv::http::Options http;
    // Seconds become whole milliseconds, never less than 1: 0.0004 s would round to 0 and is
    // raised to 1, and a negative timeout ends up at 1 as well.
    const auto wait = std::chrono::milliseconds(std::max<long long>(
        1, static_cast<long long>(std::llround(std::max(0.0, options.timeout) * 1000.0))));
    http.connect_timeout = wait;
    http.stall_timeout = wait;
    http.total_timeout = std::chrono::milliseconds(0);
    http.max_redirects = 0;
    try {
        const kv::http::Response res = kv::http::post_json(base + "/read", body, http);
        if (!res.ok()) return std::nullopt;
        const auto parsed = kv::json::try_parse(res.body);
        // The second, tolerant reading is for text that is too deep; other broken text falls to
        // the check below and is no answer.
        if (!parsed.ok() && kv::json::too_deep(res.body)) {
            std::vector<std::string> lost;
            auto answers = answers_past_deep(res.body, lost);
            // Ids are handed on only together with answers. When the second reading fails too, the
            // whole batch counts as unanswered.
            if (answers && options.unreadable)
                options.unreadable->insert(options.unreadable->end(), lost.begin(), lost.end());
            return answers;
        }
        if (!parsed.ok() || !parsed.value.is_object()) return std::nullopt;
        auto found = parsed.value.find("answers");
        if (found == parsed.value.end() || !found->is_object()) return std::nullopt;
        return *found;
    } catch (const kv::Interrupted&) {
        // Stands before the general handler so that Ctrl+C ends the run and is not taken for a
        // judge that did not answer.
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- the question and its answers ---------------------------------------------------------------------

std::string prompt_for(std::string_view topic, std::string_view passage, int n) {
    std::string about = kv::text::strip(topic);
    if (about.empty()) about = "the film";
    const std::string text = collapsed(passage);
    // Filled in one pass, so braces inside the topic or the passage stay as they are.
    std::string out;
    std::string_view rest = PROMPT;
    while (!rest.empty()) {
        const auto open = rest.find('{');
        if (open == std::string_view::npos) {
            out += rest;
            break;
        }
        out += rest.substr(0, open);
        rest.remove_prefix(open);
        // substr clips at the end of the text, so a brace near the end of PROMPT is compared
        // without a length check.
        if (rest.substr(0, 7) == "{topic}") {
            out += about;
            rest.remove_prefix(7);
        } else if (rest.substr(0, 9) == "{passage}") {
            out += text;
            rest.remove_prefix(9);
        } else if (rest.substr(0, 3) == "{n}") {
            out += std::to_string(n);
            rest.remove_prefix(3);
        } else {
            // A brace that opens none of the three names is copied alone and the search goes on
            // right behind it, so each round uses up text and the loop ends.
            out += '{';
            rest.remove_prefix(1);
        }
    }
    return out;
}

// Turns one line of an answer into the words of a search phrase, or nothing when the line is no
// use as a search. The steps build on each other: quotes go first so that the lead pattern meets
// the real start of the line, and the tail pattern sees lower case.
std::vector<std::string> phrase_words(std::string_view line) {
    std::string s = kv::text::strip(kv::text::strip(line), _QUOTES);
    s = lead_re().sub("", s, 1);
    s = kv::text::lower(s);
    s = tail_re().sub("", s, 1);
    s = ascii_only(s);
    // The possessive goes with its apostrophe, so "saturn's rings" becomes "saturn rings"; the
    // next step takes those not followed by a blank.
    s = kv::text::replace(s, "'s ", " ");
    s = kv::text::replace(s, "'s", "");
    s = kv::text::replace(s, "-", " ");
    std::vector<std::string> words;
    for (const std::string& w : word_re().findall(s))
        if (w.size() > 1 && !DROP().count(w)) words.push_back(w);
    // The count comes after the filler words are gone: "a view of the frozen lake" is down to
    // "frozen" and "lake" and passes, while "the lake" has one word left and is refused.
    if (words.size() < 2 || words.size() > 4) return {};
    // One such word refuses the whole phrase; it is not cut out of it.
    for (const auto& w : words)
        if (vw::cosmos_far(w) && !vw::holds(w, vw::in::GLOBAL_WORDS)) return {};
    const auto& stops = write_gates::BASE_STOPWORDS();
    // A single concrete word is enough to keep the phrase. "deep silence" has none, as both words
    // are in ABSTRACT, and gives nothing.
    const bool all_ideas = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
        return ABSTRACT().count(w) || vw::generic_for(w) || stops.count(w);
    });
    if (all_ideas) return {};
    return words;
}

std::vector<std::string> phrases_from(std::string_view answer, std::size_t limit, bool people) {
    // With carriage returns turned into line ends, a CR LF pair leaves just an empty line, which
    // is passed over.
    const std::string text = kv::text::replace(answer, "\r", "\n");
    std::vector<std::string> pieces;
    for (const auto& line : kv::text::split(text, "\n"))
        if (!blank(line)) pieces.push_back(line);
    // An answer on one line is taken as a list inside a sentence and cut at commas and semicolons.
    // With two or more lines each line is one piece, commas and all.
    if (pieces.size() <= 1) {
        pieces.clear();
        for (const auto& part : piece_split_re().split(text))
            if (!blank(part)) pieces.push_back(part);
    }
    std::vector<std::string> out;
    for (const auto& piece : pieces) {
        // The limit counts phrases kept, so refused pieces do not use it up.
        if (out.size() >= limit) break;
        const auto words = phrase_words(piece);
        if (words.empty()) continue;
        if (!people) {
            const bool names_people = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
                // Looks up the word's other forms too, so a form of a listed word also rules the
                // phrase out.
                for (const auto& form : vw::_forms_of(w))
                    if (vw::holds(form, vw::in::PEOPLE_WORDS)) return true;
                return false;
            });
            if (names_people) continue;
        }
        const std::string phrase = kv::text::join(" ", words);
        // Compared after cleaning, so "The frozen lake" and "frozen lake" count as one phrase.
        if (std::find(out.begin(), out.end(), phrase) == out.end()) out.push_back(phrase);
    }
    return out;
}

Passages passages(std::string_view narration) {
    Passages out;
    if (narration.empty()) return out;
    const auto chunks = write_gates::parse_chunks(narration);
    // Stops at the shorter of the two lists. When a chunk number comes twice, the later body
    // stands.
    for (std::size_t i = 0; i < chunks.numbers.size() && i < chunks.bodies.size(); ++i)
        out[chunks.numbers[i]] = chunks.bodies[i];
    return out;
}

// ---- the card pass ------------------------------------------------------------------------------------

std::string fingerprint(std::string_view topic, std::string_view passage) {
    std::string data(topic);
    data += '\n';
    data += collapsed(passage);
    return kv::hash::sha1_hex(data).substr(0, 16);
}

// Groups the entries by folder, cards in order of first appearance, each with the indexes of its
// entries in the spec. Folders a, b, a give a with 0 and 2, then b with 1. Indexes are used so
// that refine_spec can change the entries in place.
std::vector<std::pair<std::string, std::vector<std::size_t>>> cards_of(const Json& spec) {
    std::vector<std::pair<std::string, std::vector<std::size_t>>> cards;
    std::map<std::string, std::size_t> at;
    if (!spec.is_array()) return cards;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const Json& entry = spec[i];
        if (!entry.is_object()) throw std::invalid_argument(fmt::format("entry {} is not an object", i + 1));
        auto dir = entry.find("dir");
        if (dir == entry.end() || !write_prompts::truthy(*dir)) continue;
        if (dir->is_array() || dir->is_object())
            throw std::invalid_argument(fmt::format("entry {} has a dir that is not a folder name", i + 1));
        const std::string name = text_of(*dir);
        // cards.size() is the place the new card is about to take; for a name seen before emplace
        // leaves the stored place alone.
        auto [it, fresh] = at.emplace(name, cards.size());
        if (fresh) cards.emplace_back(name, std::vector<std::size_t>{});
        cards[it->second].second.push_back(i);
    }
    return cards;
}

std::optional<Json> _load(const fs::path& path) {
    auto loaded = kv::json::try_load(path);
    if (!loaded.ok()) return std::nullopt;
    return loaded.value;
}

WordSet place_words(const fs::path& ep_dir) {
    fs::path where = ep_dir / "footage_rules.json";
    auto rules = _load(where);
    // The plan folder's rules are read when the episode folder's are missing, unreadable or empty.
    // `where` follows along, so the error below names the right file.
    if (!rules || !write_prompts::truthy(*rules)) {
        where = ep_dir / "plan" / "footage_rules.json";
        rules = _load(where);
    }
    WordSet out;
    if (!rules || !write_prompts::truthy(*rules)) return out;
    if (!rules->is_object())
        throw std::invalid_argument(
            fmt::format("{}: the footage rules are neither an object nor empty", where.string()));
    for (const char* key : {"scenery_must", "habitat_terms"}) {
        auto list = rules->find(key);
        if (list == rules->end() || !list->is_array()) continue;
        for (const Json& entry : *list) {
            // Rules of several words are split, as merged_queries looks up single words; each goes
            // in with its stem, which is tried there as well.
            for (const auto& w : kv::text::split(kv::text::lower(text_of(entry)))) {
                out.insert(w);
                out.insert(vw::stem(w));
            }
        }
    }
    return out;
}

// Sets the order of a card's searches, which matters because the list is cut at QUERIES_PER_CARD.
// With own searches a, b, c and phrases p, q: `apart` gives a, b, p, q, c; a first search with a
// subject of its own gives a, p, q, b, c; otherwise the phrases lead with p, q, a, b, c.
std::vector<std::string> merged_queries(const std::vector<std::string>& own_in,
                                        const std::vector<std::string>& phrases, const WordSet& place_words,
                                        bool apart) {
    std::vector<std::string> own;
    for (const auto& q : own_in)
        if (!q.empty()) own.push_back(q);
    bool subject = false;
    if (!own.empty()) {
        for (const auto& w : kv::text::split(own.front())) {
            // Place, generic and material words do not make a subject; the first word that is none
            // of these does.
            if (place_words.count(w) || place_words.count(vw::stem(w))) continue;
            if (vw::generic_for(w) || vw::holds(w, vw::in::MATERIAL_WORDS)) continue;
            subject = true;
            break;
        }
    }
    std::vector<std::string> candidates;
    auto add = [&](auto from, auto to) { candidates.insert(candidates.end(), from, to); };
    if (apart) {
        // With fewer than two own searches, `head` stops at the end of the list.
        const auto head = own.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, own.size()));
        add(own.begin(), head);
        add(phrases.begin(), phrases.end());
        add(head, own.end());
    } else if (!own.empty() && subject) {
        add(own.begin(), own.begin() + 1);
        add(phrases.begin(), phrases.end());
        add(own.begin() + 1, own.end());
    } else {
        add(phrases.begin(), phrases.end());
        add(own.begin(), own.end());
    }
    std::vector<std::string> kept;
    for (const auto& c : candidates) {
        if (kept.size() >= QUERIES_PER_CARD) break;
        if (c.empty() || std::find(kept.begin(), kept.end(), c) != kept.end()) continue;
        kept.push_back(c);
    }
    return kept;
}

// Gives a summary of the run, or nothing when there is no work: no readable spec list, an empty
// one or no narration. Files that can be read but have the wrong shape throw invalid_argument
// naming the file, and this happens before the judge is asked and before anything is written.
std::optional<Json> refine_spec(const fs::path& ep_dir, const Passages& chunks, const std::string& topic,
                                const std::string& url, const Say& say_in, const Asker& ask_in) {
    const Say say = say_in ? say_in : Say([](const std::string&) {});
    const Asker ask = ask_in ? ask_in : Asker([](const std::string& u, const Json& p, const AskOptions& o) {
        return ask_read(u, p, o);
    });

    const fs::path spec_path = ep_dir / "spec.json";
    auto loaded = _load(spec_path);
    if (!loaded || !loaded->is_array() || loaded->empty()) return std::nullopt;
    Json spec = std::move(*loaded);
    if (chunks.empty()) return std::nullopt;

    const fs::path plan_dir = ep_dir / "plan";
    const fs::path record_path = plan_dir / std::string(MEANING_FILE);
    Json record = Json::object();
    if (auto stored = _load(record_path); stored && write_prompts::truthy(*stored)) {
        if (!stored->is_object())
            throw std::invalid_argument(
                fmt::format("{}: the meaning record is neither an object nor empty", record_path.string()));
        record = std::move(*stored);
    }
    // A record of another version or without cards is dropped whole, so its cards are asked again.
    const auto version = record.find("version");
    const auto stored_cards = record.find("cards");
    if (version == record.end() || !is_version(*version, MEANING_VERSION) || stored_cards == record.end() ||
        !stored_cards->is_object()) {
        record = Json::object();
        record["version"] = MEANING_VERSION;
        record["cards"] = Json::object();
    }
    // A reference into `record`: readings put in here are what gets written at the end.
    Json& readings = record["cards"];

    std::vector<std::pair<std::string, std::vector<std::size_t>>> cards;
    try {
        cards = cards_of(spec);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(fmt::format("{}: {}", spec_path.string(), e.what()));
    }

    // The cards' keys in this run (none for an empty passage) and the questions of those not read before.
    std::map<std::string, std::string> keys;
    std::vector<std::pair<std::string, std::string>> questions;
    std::size_t kept = 0;
    for (const auto& [name, entries] : cards) {
        std::vector<std::string> pieces;
        for (std::size_t i : entries) {
            const Json& entry = spec[i];
            const auto chunk = entry.find("chunk");
            // An entry without a chunk counts as chunk 0, while a chunk that is present must be a
            // whole number.
            const auto number =
                chunk == entry.end() ? std::optional<long long>(0) : kv::jsonread::int_of(*chunk);
            if (!number)
                throw std::invalid_argument(
                    fmt::format("{}: entry {} has a chunk that is not a whole number ({})",
                                spec_path.string(), i + 1, chunk->dump()));
            auto text = chunks.find(*number);
            // A chunk the narration does not have adds no text. A card whose chunks are all like
            // that has an empty passage, gets no key and is not asked.
            pieces.push_back(text == chunks.end() ? "" : text->second);
        }
        std::string passage = kv::text::strip(kv::text::join(" ", pieces));
        if (passage.empty()) continue;
        // Cut before the key is made, so changes to the narration beyond this length do not cause
        // a new question.
        passage = first_chars(passage, PASSAGE_CHARS);
        const std::string key = fingerprint(topic, passage);
        keys[name] = key;
        const auto reading = readings.find(name);
        if (reading != readings.end() && reading->is_object()) {
            const auto k = reading->find("key");
            const auto p = reading->find("phrases");
            // An empty list of phrases counts as read too; otherwise a card with nothing to film
            // would be asked in every run.
            if (k != reading->end() && *k == key && p != reading->end() && p->is_array()) {
                ++kept;
                continue;
            }
        }
        questions.emplace_back(name, prompt_for(topic, passage));
    }

    // Read before the judge is asked, so a broken rules file costs no question.
    const WordSet places = place_words(ep_dir);

    if (!questions.empty())
        say(fmt::format("  reading the meaning of {} passage{} through the picture judge{} ...",
                        questions.size(), plural_s(questions.size()),
                        kept > 0 ? fmt::format(" ({} read before)", kept) : ""));

    std::vector<std::pair<std::string, std::vector<std::string>>> answered;
    std::vector<std::string> unreadable;  // answered with something that could not be read
    std::vector<std::string> lines_for;   // the cards whose line is said, answered or not readable
    for (std::size_t from = 0; from < questions.size(); from += BATCH) {
        const std::size_t to = std::min(questions.size(), from + BATCH);
        Json batch = Json::object();
        for (std::size_t i = from; i < to; ++i) batch[questions[i].first] = questions[i].second;
        std::vector<std::string> lost;
        AskOptions options;
        options.unreadable = &lost;
        const auto got = ask(url, batch, options);
        // An empty reply is no answer, unless ids were lost: then the judge did answer, just not
        // readably. A failed batch is passed over and the next one is still asked.
        if (!got || !got->is_object() || (got->empty() && lost.empty())) {
            say(fmt::format(
                "  the picture judge did not answer for {} passage{} - their plan's own searches stand",
                to - from, plural_s(to - from)));
            continue;
        }
        for (std::size_t i = from; i < to; ++i) {
            const std::string& name = questions[i].first;
            if (std::find(lost.begin(), lost.end(), name) != lost.end()) {
                unreadable.push_back(name);
                lines_for.push_back(name);
                continue;
            }
            const auto answer = got->find(name);
            // A card missing from the reply keeps whatever reading it had. The old key no longer
            // matches, so the next run asks again.
            if (answer == got->end() || answer->is_null()) continue;
            bool people = false;
            for (const auto& [card, entries] : cards) {
                if (card != name) continue;
                for (std::size_t e : entries) {
                    const auto flag = spec[e].find("people");
                    // One flagged entry is enough to allow people in the phrases of the whole
                    // card, as its entries share one reading.
                    if (flag != spec[e].end() && write_prompts::truthy(*flag)) people = true;
                }
            }
            const std::string text = text_of(*answer);
            auto phrases = phrases_from(text, PHRASES_PER_CARD, people);
            Json reading = Json::object();
            reading["key"] = keys[name];
            reading["phrases"] = json_list(phrases);
            // Only the stored copy is shortened; the phrases were taken from the full text.
            reading["answer"] = first_chars(text, ANSWER_CHARS);
            readings[name] = std::move(reading);
            answered.emplace_back(name, std::move(phrases));
            lines_for.push_back(name);
        }
    }

    Json summary_phrases = Json::object();
    std::size_t changed = 0;
    // Goes over all cards, not just those answered now, so that a spec written anew gets its
    // stored phrases back without a question.
    for (const auto& [name, entries] : cards) {
        const auto stored = readings.find(name);
        const Json reading = stored != readings.end() && stored->is_object() ? *stored : Json::object();
        const auto rk = reading.find("key");
        const auto mine = keys.find(name);
        const bool has_key = rk != reading.end() && !rk->is_null();
        // Passes over a card whose reading does not belong to this run's passage, so old phrases
        // never go with new text. A card with no passage goes on only when no key is stored for
        // it, and then without phrases.
        if (mine == keys.end() ? has_key : (!has_key || *rk != mine->second)) continue;
        std::vector<std::string> phrases;
        if (const auto p = reading.find("phrases"); p != reading.end() && p->is_array())
            for (const Json& item : *p)
                if (item.is_string()) phrases.push_back(item.get<std::string>());
        summary_phrases[name] = json_list(phrases);
        for (std::size_t i : entries) {
            Json& entry = spec[i];
            const auto lex = entry.find("lexicon_queries");
            const auto cur = entry.find("queries");
            std::vector<std::string> own;
            // Starting from the searches before mixing keeps repeated runs steady. With own a, b
            // and phrase p the first run may write a, p, b; the next starts from a, b again, gets
            // the same list and changes nothing.
            if (lex != entry.end() && write_prompts::truthy(*lex))
                own = texts_of(*lex);
            else if (cur != entry.end() && write_prompts::truthy(*cur))
                own = texts_of(*cur);
            const auto apart = entry.find("apart");
            const auto merged =
                merged_queries(own, phrases, places, apart != entry.end() && write_prompts::truthy(*apart));
            // Copied before the entry is written to, as adding members to it may leave `cur`
            // pointing nowhere.
            const Json now = cur == entry.end() ? Json::array() : *cur;
            // Without phrases, or with the same list as before, the searches stay as they are and
            // the entry does not count as changed.
            if (phrases.empty() || json_list(merged) == now) {
                entry["meaning"] = json_list(phrases);
                if (!entry.contains("lexicon_queries")) entry["lexicon_queries"] = json_list(own);
                continue;
            }
            entry["lexicon_queries"] = json_list(own);
            entry["meaning"] = json_list(phrases);
            entry["queries"] = json_list(merged);
            ++changed;
        }
    }

    // Entries that gained only "meaning" or "lexicon_queries" above do not cause a write by
    // themselves.
    if (!answered.empty() || changed > 0) {
        kv::fs::ensure_dir(plan_dir);
        // The record goes first: if the run ends between the two writes, the answers are kept and
        // the next run can mix them into the spec without asking again.
        write_json(record_path, record, 1);
        write_json(spec_path, spec, 2);
    }
    // In the order the cards were asked; an unreadable answer keeps the card's searches and its older
    // reading, so the next run asks it again.
    for (const std::string& name : lines_for) {
        // A name in lines_for that is not found among the answered can only be an unreadable one.
        const auto it =
            std::find_if(answered.begin(), answered.end(), [&](const auto& a) { return a.first == name; });
        const std::string said =
            it == answered.end() ? std::string("(its answer could not be read - its own searches stand)")
            : it->second.empty() ? std::string("(nothing a camera can film - its own searches stand)")
                                 : kv::text::join(" | ", it->second);
        say(fmt::format("    {} {}", write_prompts::ljust(name, 26), said));
    }

    Json summary = Json::object();
    summary["cards"] = cards.size();
    // Counts the cards the judge answered, readably or not, not the questions sent: of 10 sent, 6
    // read and 1 unreadable give 7.
    summary["asked"] = answered.size() + unreadable.size();
    summary["kept"] = kept;
    // Counts spec entries, not cards, so one card with three entries can add 3.
    summary["changed"] = changed;
    summary["phrases"] = std::move(summary_phrases);
    return summary;
}

}  // namespace kvbase::meaning
