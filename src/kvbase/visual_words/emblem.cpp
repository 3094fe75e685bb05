// Creature words said as no animal: a person's title (the emperor of Rome), an emblem (the legion's eagle,
// the winged lion of Saint Mark), and the unreal creatures carved on prows and banners.
#include <algorithm>
#include <set>

#include "kvbase/visual_words.h"
#include "kvbase/visual_words/text.h"
#include "kvbase/visual_words/walk.h"

namespace kvbase::visual_words {

using namespace detail;

// Title words and creature words are counted apart, by stem, over all chunks together. A stem is
// answered when its emblem mentions reach `min_mentions` and outnumber its animal mentions, so a
// tie leaves it an animal. A walk's toks, facts, cased and caps are read at the same index and
// must stay in step.
WordSet detail::emblem_creatures_of(const std::vector<std::string>& bodies, const std::vector<Walk>& walks,
                                    long min_mentions, TokenCache& cache) {
    const Vocabulary& v = cache.vocabulary();
    WordSet art_signs = v.EMBLEM_QUALIFIERS;
    if (const WordSet* art = v.FAMILY_SIGNS.find("art")) art_signs.merge(*art);
    long art_mentions = 0;
    each_token_fact(bodies, walks, cache,
                    [&](const TokenFacts& f) { art_mentions += art_signs.contains(f.text) ? 1 : 0; });
    // Only a script that says enough art words lets a capitalised word after "of" mark an emblem
    // below.
    const bool sculpted = art_mentions >= min_mentions;

    Counts titled, companioned, qualified, plain;
    // Kept until all chunks are read, because whether a plain mention counts depends on the final
    // totals in `qualified`.
    std::vector<std::pair<Counts, Counts>> per_chunk;
    for (const Walk& words : walks) {
        const auto& toks = words.toks;
        Counts q_here, p_here;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const std::string& w = toks[i];
            const TokenFacts& f = *words.facts[i];
            const std::string_view s = f.stem_text;
            // Signed, so that `pos - 1` at the first token is -1 and not a huge wrapped index.
            const auto pos = static_cast<std::ptrdiff_t>(i);
            if (f.title) {
                // The emperor penguin is the bird; the emperor of Rome is a man.
                const std::string_view nxt = tok_at(toks, pos + 1);
                // The emptiness test must come first: it keeps `facts[i + 1]` from being read past
                // the last token.
                if (v.TITLE_COMPANIONS.contains(nxt) ||
                    (!nxt.empty() && words.facts[i + 1]->cls == "creature"))
                    companioned.add(s);
                else
                    titled.add(s);
                continue;
            }
            if (f.cls != "creature") continue;
            const std::string_view prev = tok_at(toks, pos - 1);
            const std::string prev_raw = i > 0 ? lowered(words.cased[i - 1]) : std::string();
            const bool owned = ends_with(prev_raw, "'s") && v.EMBLEM_OWNERS.contains(prev);
            const std::string* same = v.IRREGULAR.find(w);
            // A word that IRREGULAR maps to itself looks the same for one and for many, so it is
            // not taken as singular.
            const bool singular = s == w && !(same != nullptr && *same == w);
            const std::string_view after = tok_at(toks, pos + 2), after2 = tok_at(toks, pos + 3);
            const bool named =
                singular && tok_at(toks, pos + 1) == "of" && !after.empty() &&
                (v.index().holds(after, in::PERSON_TITLES) || (words.caps[i + 2] && sculpted) ||
                 (v.index().holds(after, in::DETERMINERS) && v.EMBLEM_OWNERS.contains(after2)));
            if (v.EMBLEM_QUALIFIERS.contains(prev) || owned || named)
                q_here.add(s);
            else
                p_here.add(s);
        }
        for (const auto& [s, n] : q_here) qualified.add(s, n);
        per_chunk.emplace_back(std::move(q_here), std::move(p_here));
    }
    // Bare mentions in a chunk that qualified the creature carry on its qualified sense.
    for (const auto& [q_here, p_here] : per_chunk)
        for (const auto& [s, n] : p_here)
            if (!(qualified[s] >= min_mentions && q_here[s] != 0)) plain.add(s, n);

    WordSet answer;
    for (const auto& [s, n] : titled)
        if (n >= min_mentions && n > companioned[s]) answer.insert(s);
    // With `min_mentions` 2, a chunk with 2 qualified and 3 bare mentions and another with 1 bare
    // give 2 against 1, so the stem is answered. Counting all 4 bare mentions would drop it.
    for (const auto& [s, n] : qualified)
        if (n >= min_mentions && n > plain[s]) answer.insert(s);
    return answer;
}

WordSet emblem_creatures(const Bodies& bodies, long min_mentions) {
    const auto held = walks_for(bodies.list());
    return emblem_creatures_of(bodies.list(), held->walks, min_mentions, held->cache);
}

// Each mention counts once, as `beside` when a cue stands near it in the same body and as `plain`
// otherwise. A creature kept is answered with the cues found near it in any body plus
// EMBLEM_ALWAYS, sorted and without duplicates.
OrderedMap<WordList> emblem_unreal(const Bodies& bodies, long min_mentions) {
    const Vocabulary& v = vocabulary();
    WordSet unreal;
    if (const WordList* family = v.FAMILY_TABLES.find("unreal")) unreal.insert_all(*family);
    Counts beside, plain;
    std::map<std::string, std::set<std::string>, std::less<>> cues;
    for (const auto& body : bodies.list()) {
        std::vector<std::string> toks;
        each_bare_token({body}, [&](std::string_view t) { toks.emplace_back(t); });
        for (std::size_t i = 0; i < toks.size(); ++i) {
            std::string_view w = toks[i];
            std::string_view base = w;
            // A plural is counted under its singular when the table lists that singular; a word
            // listed only with its "s" stays its own base.
            if (ends_with(w, "s") && unreal.contains(w.substr(0, w.size() - 1)))
                base = w.substr(0, w.size() - 1);
            if (!unreal.contains(base)) continue;
            std::set<std::string> found;
            // Clamped at 0 because the index is unsigned. With a window of 3 and 10 tokens, i = 1
            // scans 0 to 4 and i = 5 scans 2 to 8.
            const std::size_t from = i > static_cast<std::size_t>(EMBLEM_WINDOW) ? i - EMBLEM_WINDOW : 0;
            const std::size_t to = std::min(toks.size(), i + 1 + EMBLEM_WINDOW);
            for (std::size_t j = from; j < to; ++j)
                if (j != i && v.EMBLEM_CUES.contains(toks[j])) found.insert(toks[j]);
            if (found.empty()) {
                plain.add(base);
                continue;
            }
            beside.add(base);
            auto& mine = cues[std::string(base)];
            mine.insert(found.begin(), found.end());
        }
    }
    OrderedMap<WordList> answer;
    for (const auto& [base, n] : beside) {
        // Here a tie keeps the creature, unlike the strict test in `emblem_creatures_of`.
        if (n < min_mentions || n < plain[base]) continue;
        std::set<std::string> tail = cues[base];
        tail.insert(v.EMBLEM_ALWAYS.begin(), v.EMBLEM_ALWAYS.end());
        const WordList sorted(tail.begin(), tail.end());
        // Mentions were merged under the base, so both forms get the same cues, but only a form
        // the table itself lists becomes a key.
        for (const std::string& key : {base, base + "s"})
            if (unreal.contains(key)) answer.add(key, sorted);
    }
    return answer;
}

}  // namespace kvbase::visual_words
