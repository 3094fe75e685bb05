/*
 * Ties searches to the narration: which sentences a search was made for, which thing it names, and
 * which passage a folder or a candidate belongs to. The plan's sentence map, the script and the
 * kept reading are each read on the first question and then held in the run state, so later edits
 * of those files are not seen. script_mutex guards what is drawn from the script and the reading,
 * and the sentence map and the plainer searches have locks of their own. script_mutex is not
 * recursive, so a function that needs the chunks calls _script_chunks before it takes the lock.
 */
#include "toolkit/stockreel/plan/sentences.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "common/fs.h"
#include "common/json.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/english.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/rules/vocab_judge.h"
#include "toolkit/stockreel/plan/map_tool.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

// A search that appears in several spans gathers all its texts under one key, in order of first
// appearance. A file that cannot be used gives an empty map.
SentenceMap read_map(const std::filesystem::path& spans) {
    SentenceMap map;
    const kv::json::ParseResult read = kv::json::try_load(spans);
    if (!read || !read.value.is_array()) return map;
    for (const auto& span : read.value) {
        const kv::json::Json* sentences = kv::json::member(&span, "sentences");
        if (sentences == nullptr || !sentences->is_object()) continue;
        for (const auto& [search, list] : sentences->items()) {
            if (!list.is_array()) continue;
            for (const auto& entry : list) {
                if (!kv::json::truthy(&entry)) continue;
                const std::string text =
                    entry.is_string() ? entry.get<std::string>() : kv::json::dumps(entry);
                // The key is made only once there is a text for it, so no search in this map has
                // an empty list.
                TextList& said = map[search];
                if (std::find(said.begin(), said.end(), text) == said.end()) said.push_back(text);
            }
        }
    }
    return map;
}

// The script's chunks of a text: each header's number keys the text up to the next header.
ScriptChunks read_chunks(std::string_view text) {
    static const kv::re::Pattern HEADER{R"((?m)^\s*CHUNK\s+(\d+).*$)"};
    ScriptChunks chunks;
    // Text before the first header belongs to no chunk and is left out.
    const std::vector<kv::re::Match> headers = HEADER.finditer(text);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const auto number = kv::text::parse_int(headers[i].group(1));
        if (!number) continue;
        const auto from = static_cast<std::size_t>(headers[i].end());
        const std::size_t to =
            i + 1 < headers.size() ? static_cast<std::size_t>(headers[i + 1].start()) : text.size();
        // Splitting and joining again turns line breaks and runs of spaces into single spaces.
        // When a number comes twice, the later chunk replaces the earlier one.
        chunks[*number] = kv::text::join(" ", kv::text::split(text.substr(from, to - from)));
    }
    return chunks;
}

// A chunk that is the film's title: some words and no sentence break.
bool title_line(const std::string& chunk) {
    // Needs more text after the mark, so "Why Cats Purr?" can be a title while "It rains. We
    // wait." cannot.
    static const kv::re::Pattern BREAK{R"([.!?]\s+\S)"};
    constexpr std::size_t TITLE_WORDS = 10;
    return !chunk.empty() && kv::text::split(chunk).size() <= TITLE_WORDS && !BREAK.search(chunk);
}

std::string reading_title(const std::filesystem::path& reading) {
    const kv::json::ParseResult read = kv::json::try_load(reading);
    if (!read || !read.value.is_object()) return "";
    return json_text(kv::json::member(&read.value, "title"));
}

void add_words(Words& words, std::string_view text) {
    for (auto& w : token_run(text)) words.insert(std::move(w));
}

// The lantern's four spellings read as one word, so a jack-o'-lantern is one holiday word.
std::string lanterns_joined(std::string text) {
    // Joined before the text is split, since a splitter would break the word at its hyphens and
    // spaces. The spellings are in small letters, so callers lower the text first.
    for (const char* spelling : {"jack-o-lantern", "jack-o'-lantern", "jack o lantern", "jack o' lantern"})
        text = kv::text::replace(text, spelling, "jackolantern");
    return text;
}

// True only for a search that the plan ties to at least one sentence.
bool is_sentence_search(std::string_view q) {
    const SentenceMap& map = _search_sentences();
    const auto it = map.find(q);
    return it != map.end() && !it->second.empty();
}

// Guards PLAINER_FOR, which _note_plainer writes and _sentence_subject reads.
std::mutex& plainer_mutex() {
    static std::mutex mu;
    return mu;
}

std::string first_chars(std::string_view text) {
    return kv::text::slice(text, 0, PASSAGE_CHARS);
}

// The one-slot holders of the script readers are filled under one lock: the batch judging and the seeing
// route reach them from worker threads.
std::mutex& script_mutex() {
    static std::mutex mu;
    return mu;
}

}  // namespace

const ScriptChunks& _script_chunks() {
    std::lock_guard lock(script_mutex());
    State& st = state();
    if (!st.SCRIPT_CHUNKS) {
        const auto text = kv::fs::read_text(st.EP_DIR / "script.txt", {.strip_bom = true});
        // A script that cannot be read is kept as an empty map, so it is not tried again. The
        // returned reference stays good after the lock is gone because a filled holder is not
        // replaced here.
        st.SCRIPT_CHUNKS = std::make_shared<const ScriptChunks>(text ? read_chunks(*text) : ScriptChunks{});
    }
    return *st.SCRIPT_CHUNKS;
}

std::string _film_title() {
    // Must come before the lock below: _script_chunks takes the same mutex, and a second lock on
    // one thread would hang.
    const ScriptChunks& chunks = _script_chunks();
    std::lock_guard lock(script_mutex());
    State& st = state();
    if (!st.TITLE) {
        // Chunk 1 serves when it looks like a title; otherwise the title comes from the kept
        // reading, and is empty if that has none.
        const auto one = chunks.find(1);
        std::string title = one != chunks.end() && title_line(one->second)
                                ? one->second
                                : reading_title(st.EP_DIR / "plan" / "reading.json");
        // The last strip removes the space that stood before the end marks: "Why Cats Purr ?!"
        // becomes "Why Cats Purr".
        st.TITLE = kv::text::strip(kv::text::rstrip(kv::text::strip(title), ".!?"));
    }
    return *st.TITLE;
}

FilmKeyed _fits_film_many(const FilmKeyed&) {
    // FILM_ASKED is false: the judge is never asked, and silence refuses nothing.
    return {};
}

// Built anew on each call, so it follows the three lists as they stand at that moment.
Words _place_words() {
    const State& st = state();
    Words words;
    for (const TextList* list : {&st.SCENERY_MUST, &st.HABITAT_VOCAB, &st.LIBRARY})
        for (const auto& entry : *list) add_words(words, entry);
    return words;
}

const Words& _script_words() {
    std::lock_guard lock(script_mutex());
    State& st = state();
    if (!st.SCRIPT_VOCAB) {
        Words words;
        // The first file that can be read is the only one used, even if it holds no words.
        for (const char* name : {"script.txt", "NARRATION SCRIPT.txt"})
            if (const auto text = kv::fs::read_text(st.EP_DIR / name)) {
                add_words(words, *text);
                break;
            }
        st.SCRIPT_VOCAB = std::make_shared<const Words>(std::move(words));
    }
    return *st.SCRIPT_VOCAB;
}

const SentenceMap& _search_sentences() {
    // A lock of its own, so this can be asked under script_mutex without hanging.
    static std::mutex mu;
    std::lock_guard lock(mu);
    State& st = state();
    if (!st.SEARCH_SENTENCES)
        st.SEARCH_SENTENCES =
            std::make_shared<const SentenceMap>(read_map(st.EP_DIR / "plan" / "spans.json"));
    return *st.SEARCH_SENTENCES;
}

// What is left of a search without its short words, place words, stop words and hours. Order and
// repeats are kept, and a search made only of such words gives an empty list.
TextList _search_things(std::string_view q) {
    const Words place = _place_words();
    TextList things;
    for (auto& w : token_run(q))
        if (w.size() >= 3 && !place.contains(w) && !AGAIN_STOP.contains(w) && !AGAIN_HOURS.contains(w))
            things.push_back(std::move(w));
    return things;
}

// Forms are made by spelling alone, in both directions: "berries" gives berry, berri and berrie
// beside itself and its two longer forms. Some are no real words; they matter only if a text holds
// them.
Words _word_forms_of(std::string_view w) {
    const std::string word(w);
    Words forms = {word, word + "s", word + "es"};
    auto ends = [&](std::string_view tail) { return w.size() >= tail.size() && w.ends_with(tail); };
    if (ends("ies")) forms.insert(word.substr(0, word.size() - 3) + "y");
    if (ends("es")) forms.insert(word.substr(0, word.size() - 2));
    if (ends("s")) forms.insert(word.substr(0, word.size() - 1));
    return forms;
}

// Finds the script sentence that names every thing of the search. Gives "" when the search names
// no thing, when no sentence names them all, or when more than two do.
std::string _sentence_naming(std::string_view q) {
    // A shared hold on the list, so the walk over the sentences below can run after the lock is
    // released.
    std::shared_ptr<const std::vector<ScriptSentence>> sentences;
    {
        const ScriptChunks& chunks = _script_chunks();
        std::lock_guard lock(script_mutex());
        State& st = state();
        if (!st.SCRIPT_SENTENCES) {
            // Each sentence's words are read once with it: the question is asked for many searches a run.
            // The sentences are the kept reading's (made the same way for an episode that has none), each
            // saying the base form of every thing it names too ("geese": "goose").
            auto made = std::make_shared<std::vector<ScriptSentence>>();
            const kvbase::english::Reading reading = kvbase::english::load_or_make(st.EP_DIR / "plan");
            for (const kvbase::english::Sentence& sentence : reading.sentences) {
                Words said;
                for (auto& w : token_run(sentence.text)) said.insert(std::move(w));
                for (const kvbase::english::Thing& t : sentence.things)
                    for (auto& w : token_run(t.name)) said.insert(std::move(w));
                made->push_back({sentence.text, std::move(said)});
            }
            // A downloader run beside a script without a plan reads the script's own sentences.
            if (made->empty())
                for (const auto& [number, text] : chunks)
                    for (auto& sentence : kvbase::searches::split_sentences(text)) {
                        Words said;
                        for (auto& w : token_run(sentence)) said.insert(std::move(w));
                        made->push_back({std::move(sentence), std::move(said)});
                    }
            st.SCRIPT_SENTENCES = std::move(made);
        }
        sentences = st.SCRIPT_SENTENCES;
    }
    const TextList things = _search_things(q);
    if (things.empty()) return "";
    std::vector<Words> forms;
    for (const auto& t : things) {
        forms.push_back(_word_forms_of(t));
        // The spelling rules miss plurals such as "geese", so the base form joins the set and can
        // meet the one stored with the sentence.
        forms.back().insert(kvbase::english::base_form(t));
    }
    const std::string* first = nullptr;
    int naming = 0;
    for (const auto& sentence : *sentences) {
        const bool names =
            std::all_of(forms.begin(), forms.end(), [&](const Words& f) { return meets(f, sentence.said); });
        if (!names) continue;
        // The third match ends the walk, since words that common do not point to one sentence.
        // With two matches the first is taken.
        if (++naming > 2) return "";
        if (first == nullptr) first = &sentence.text;
    }
    return first != nullptr ? *first : "";
}

// Tries the nearest source first: the sentences tied to the candidate's own search, then those of
// the search in its "for", then a script sentence that names the things. The caller's passage
// comes last and is returned at its full length.
std::string _passage_for(const Candidate& res, std::string_view passage) {
    const kv::json::Json* record = res ? res.get() : nullptr;
    const std::string q = json_text(kv::json::member(record, "q"));
    const SentenceMap& map = _search_sentences();
    auto tied = map.find(q);
    if (tied == map.end() || tied->second.empty())
        tied = map.find(json_text(kv::json::member(record, "for")));
    if (tied != map.end() && !tied->second.empty()) return first_chars(kv::text::join(" ", tied->second));
    const std::string named = _sentence_naming(q);
    if (!named.empty()) return first_chars(named);
    return std::string(passage);
}

void _note_plainer(std::string_view plainer, std::string_view sentence_search) {
    std::lock_guard lock(plainer_mutex());
    // A later note for the same plainer search replaces the earlier one.
    state().PLAINER_FOR.insert_or_assign(std::string(plainer), std::string(sentence_search));
}

// The things of a search that is tied to a sentence, either itself or through the search it was
// noted as a plainer form of. The things are always read from `q`, not from the search it stands
// for.
TextList _sentence_subject(std::string_view q) {
    std::string stands_for(q);
    {
        // Held for the look-up alone; the text is copied out, so nothing points into the map once
        // the lock is gone.
        std::lock_guard lock(plainer_mutex());
        const auto& map = state().PLAINER_FOR;
        if (const auto it = map.find(q); it != map.end()) stands_for = it->second;
    }
    if (!is_sentence_search(stands_for) && !is_sentence_search(q)) return {};
    return _search_things(q);
}

// One word of the thing is enough here, in any of its forms, whereas _frame_names_thing asks for
// all of them. An empty thing proves nothing.
bool _thing_proves(std::string_view text, const TextList& thing) {
    if (thing.empty()) return false;
    const Words words = _slug_words(text);
    for (const auto& w : thing)
        if (w.size() >= 3 && meets(_word_forms_of(w), words)) return true;
    return false;
}

// True when the text carries a holiday word that the script does not say. One such word is enough,
// even if the script says the others.
bool _holiday_unsaid(std::string_view text) {
    const std::string joined = lanterns_joined(kv::text::lower(text));
    Words words = _slug_words(joined);
    // Both ways of splitting are pooled, so a holiday word that only one of them brings out still
    // counts.
    for (auto& w : az_runs(joined)) words.insert(std::move(w));
    TextList hits;
    for (const auto& w : words)
        if (HOLIDAY_WORDS.contains(w)) hits.push_back(w);
    // A text without a holiday word is answered before the script is needed.
    if (hits.empty()) return false;

    std::shared_ptr<const Words> said;
    {
        const ScriptChunks& chunks = _script_chunks();
        std::lock_guard lock(script_mutex());
        State& st = state();
        if (!st.SCRIPT_WORDS) {
            std::vector<std::string> texts;
            for (const auto& [number, chunk] : chunks) texts.push_back(chunk);
            Words script;
            // The script goes through the same lowering and joining as the text, otherwise a
            // lantern spelled in another way would not be found.
            for (auto& w : az_runs(lanterns_joined(kv::text::lower(kv::text::join(" ", texts)))))
                script.insert(std::move(w));
            st.SCRIPT_WORDS = std::make_shared<const Words>(std::move(script));
        }
        said = st.SCRIPT_WORDS;
    }
    return std::any_of(hits.begin(), hits.end(), [&](const std::string& h) {
        // A plural in the text is covered by the singular in the script: "jackolanterns" passes
        // when the script says "jackolantern".
        return !said->contains(h) && !said->contains(kv::text::rstrip(h, "s"));
    });
}

// Goes further than _sentence_subject: a search with no tie of its own still yields its things
// when `q_for`, the search it served, is tied to a sentence.
TextList _sentence_clip_thing(std::string_view q, std::string_view q_for) {
    TextList thing = _sentence_subject(q);
    if (!thing.empty()) return thing;
    if (q_for.empty() || !is_sentence_search(q_for)) return {};
    return _search_things(q);
}

// True when every word of `a` outside the stop words is also in `b` and none is an hour word. "red
// fox" is plain of "red fox snow", but not the other way round, since snow is missing from the
// first. Word order plays no part.
bool _plain_of(std::string_view a, std::string_view b) {
    auto words_of = [](std::string_view s) {
        Words out;
        for (auto& w : token_run(s))
            if (!AGAIN_STOP.contains(w)) out.insert(std::move(w));
        return out;
    };
    if (a.empty() || b.empty() || a == b) return false;
    const Words mine = words_of(a), theirs = words_of(b);
    // all_of is true for an empty set, so a search of stop words alone has to be turned away here.
    if (mine.empty()) return false;
    return std::all_of(mine.begin(), mine.end(),
                       [&](const std::string& w) { return theirs.contains(w) && !AGAIN_HOURS.contains(w); });
}

// _sentence_film_searches looks these keys up among those of the reading's "sentence_searches", so
// both sides must be made by the same rule.
std::string _sentence_key_of(std::string_view text) {
    return kvbase::searches::sentence_key(text);
}

const ModelSearches& _model_sentence_searches() {
    constexpr std::size_t MODEL_WORDS = 4;
    std::lock_guard lock(script_mutex());
    State& st = state();
    if (!st.MODEL_SEARCHES) {
        ModelSearches searches;
        const kv::json::ParseResult read = kv::json::try_load(st.EP_DIR / "plan" / "reading.json");
        const kv::json::Json* member =
            read && read.value.is_object() ? kv::json::member(&read.value, "sentence_searches") : nullptr;
        if (member != nullptr && member->is_object())
            for (const auto& [key, value] : member->items()) {
                const std::vector<std::string> words = token_run(json_text(&value));
                // A search of more than four words is left out whole, not shortened.
                if (words.empty() || words.size() > MODEL_WORDS) continue;
                searches.emplace_back(key, kv::text::join(" ", words));
            }
        st.MODEL_SEARCHES = std::make_shared<const ModelSearches>(std::move(searches));
    }
    return *st.MODEL_SEARCHES;
}

// The folder's queries that are tied to a sentence and that no file of the folder answers yet, in
// their given order and without repeats.
TextList _sentence_photo_searches(std::string_view folder, const TextList& queries) {
    constexpr std::size_t FOUND_BY = 12, ASKED_FOR = 13;
    const SentenceMap& tied = _search_sentences();
    TextList kept;
    if (tied.empty()) return kept;
    // The slash keeps a folder "fox" from taking in the files of "foxes".
    const std::string under = std::string(folder) + "/";
    std::set<std::string, std::less<>> served;
    for (const auto& [rel, row] : state().FILEINFO) {
        if (!rel.starts_with(under) || !row.is_array()) continue;
        // A query found in either of the two fields counts as served. Shorter rows lack these
        // fields, hence the size test.
        for (const std::size_t field : {FOUND_BY, ASKED_FOR})
            if (row.size() > field)
                if (std::string q = json_text(&row[field]); !q.empty()) served.insert(std::move(q));
    }
    for (const auto& q : queries) {
        if (q.empty() || !tied.contains(q) || served.contains(q)) continue;
        if (std::find(kept.begin(), kept.end(), q) == kept.end()) kept.push_back(q);
    }
    return kept;
}

// Pairs a film search with the sentence query it stands for. Each query still unserved can give
// two: its own thing words, and the model's search for its sentence if that is about the same
// thing.
FilmSearches _sentence_film_searches(std::string_view folder, const TextList& queries) {
    constexpr std::size_t THING_WORDS = 3;
    const ModelSearches& model = _model_sentence_searches();
    const SentenceMap& tied = _search_sentences();
    FilmSearches out;
    auto entered = [&](std::string_view key) {
        // A film search is entered once, and the first query that led to it keeps it.
        return std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
    };
    for (const auto& q : _sentence_photo_searches(folder, queries)) {
        TextList thing_words;
        // Takes the first three thing words that are no room parts. A query left with none gives
        // no film search at all.
        for (auto& w : _sentence_subject(q))
            if (!ROOM_PARTS.contains(w) && thing_words.size() < THING_WORDS)
                thing_words.push_back(std::move(w));
        if (thing_words.empty()) continue;
        const std::string thing = kv::text::join(" ", thing_words);
        if (!entered(thing)) out.emplace_back(thing, q);
        const auto said = tied.find(q);
        if (said == tied.end() || said->second.empty()) continue;
        // Only the first tied sentence is looked up, even when the query has several.
        const std::string key = _sentence_key_of(said->second.front());
        const auto m =
            std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
        if (m == model.end() || m->second.empty() || m->second == q || entered(m->second)) continue;
        const std::vector<std::string> words = kv::text::split(m->second);
        // The model's search must share a whole word with the thing: for "owl", "barn owl" is
        // taken and "barn door" is not.
        const bool shares = std::any_of(thing_words.begin(), thing_words.end(), [&](const std::string& w) {
            return std::find(words.begin(), words.end(), w) != words.end();
        });
        if (shares) out.emplace_back(m->second, q);
    }
    return out;
}

// True only when the candidate's caption names every thing word of its search in some form. A
// search tied to no sentence, a missing caption or an empty description all give false.
bool _frame_names_thing(const Candidate& res) {
    const TextList thing = _sentence_subject(text_of(res, "q"));
    if (thing.empty()) return false;
    const kv::json::Json& captions = state().CAPTIONS;
    if (!captions.is_object()) return false;
    const auto entry = captions.find(_candidate_key(res));
    if (entry == captions.end() || !entry->is_object()) return false;
    Words said;
    for (auto& w : token_run(json_text(kv::json::member(&*entry, "desc")))) said.insert(std::move(w));
    if (said.empty()) return false;
    return std::all_of(thing.begin(), thing.end(),
                       [&](const std::string& w) { return meets(_word_forms_of(w), said); });
}

// The script text of the folder's two lowest card chunks, cut to PASSAGE_CHARS. It is worked out
// once per folder and kept, so later changes to the cards do not alter it.
std::string _passage_of(std::string_view folder) {
    const ScriptChunks& chunks = _script_chunks();
    std::lock_guard lock(script_mutex());
    State& st = state();
    if (const auto it = st.PASSAGES.find(folder); it != st.PASSAGES.end()) return it->second;
    std::vector<std::int64_t> numbers;
    for (const auto& card : st.CREATURES)
        if (creature_dir(card) == folder) numbers.push_back(card.chunk.value_or(0));
    // The cards need not come in chunk order: numbers 7, 2 and 5 give the text of chunks 2 and 5.
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < numbers.size() && i < 2; ++i) {
        const auto it = chunks.find(numbers[i]);
        // A number without a chunk in the script still takes one of the two places, with an empty
        // text.
        texts.push_back(it != chunks.end() ? it->second : "");
    }
    std::string passage = first_chars(kv::text::strip(kv::text::join(" ", texts)));
    st.PASSAGES.emplace(std::string(folder), passage);
    return passage;
}

}  // namespace stockreel
