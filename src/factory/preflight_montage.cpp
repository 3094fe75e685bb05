/*
 * Decides whether an installed episode is ready for the montage. `run` loads the script and the
 * card rows from the folder and hands them to `check`, which folds the rows into one record per
 * card and then looks for the card's name words in the chunks it spans. Each fault becomes a line
 * in `problems`, and the result is ok when that list stays empty.
 */
#include "factory/preflight_montage.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "common/fs.h"
#include "factory/script_text.h"

namespace factory::preflight_montage {
namespace st = factory::script_text;

namespace {
// One card folded together from its rows; `first` and `last` are the lowest and highest chunk
// among them.
struct Card {
    std::string name;
    long first = 0;
    long last = 0;
    bool has_query = false;
};
}  // namespace

Result check(const std::vector<std::string>& bodies, const Json& rows) {
    Result r;
    r.chunks = static_cast<int>(bodies.size());
    std::vector<Card> cards;
    std::map<int, std::size_t> by_idx;
    std::set<long> anchored;
    if (rows.is_array()) {
        for (const auto& row : rows) {
            if (!row.is_object() || !row.contains("chunk") || !row["chunk"].is_number()) continue;
            long chunk = row["chunk"].get<long>();
            // A chunk number outside the script anchors nothing, but it still widens the card's
            // span below, so the span is clamped again where the bodies are read.
            if (chunk >= 1 && chunk <= r.chunks) anchored.insert(chunk);
            int idx = row.value("idx", 0);
            auto it = by_idx.find(idx);
            if (it == by_idx.end()) {
                Card c;
                c.name =
                    row.contains("name") && row["name"].is_string() ? row["name"].get<std::string>() : "";
                c.first = c.last = chunk;
                // Name and searches come from the card's first row; later rows with the same idx
                // just widen the span, so rows in chunks 2 and 5 make the card cover 2 to 5.
                if (row.contains("queries") && row["queries"].is_array())
                    for (const auto& q : row["queries"])
                        if (q.is_string() && !st::strip(q.get<std::string>()).empty()) c.has_query = true;
                by_idx[idx] = cards.size();
                cards.push_back(c);
            } else {
                Card& c = cards[it->second];
                c.first = std::min(c.first, chunk);
                c.last = std::max(c.last, chunk);
            }
        }
    }
    r.anchored = static_cast<int>(anchored.size());
    r.cards = static_cast<int>(cards.size());
    for (const auto& c : cards) {
        if (!c.has_query) r.problems.push_back(fmt::format("{} has no stock-footage search", c.name));
        if (st::ascii_lower(st::strip(c.name)) == "scene") {
            ++r.named;
            continue;
        }
        std::string covered;
        for (long k = c.first; k <= c.last; ++k)
            if (k >= 1 && k <= r.chunks) covered += bodies[static_cast<std::size_t>(k - 1)] + " ";
        covered = st::ascii_lower(covered);
        auto want = st::content_words(c.name, st::base_stopwords());
        bool named = false;
        for (const auto& w : want) {
            // A plural is cut to its stem when it has more than five letters: "whales" is looked
            // for as "whale", while "seals" stays whole and a lone "seal" does not match it.
            std::string stem = w.size() > 5 && w.back() == 's' ? w.substr(0, w.size() - 1) : w;
            if (st::names_at_word_start(covered, stem)) {
                named = true;
                break;
            }
        }
        if (named) {
            ++r.named;
        } else {
            std::string looked;
            for (const auto& w : want) looked += (looked.empty() ? "" : ", ") + w;
            r.problems.push_back(fmt::format("{} is never named in chunks {}-{} (looked for: {})", c.name,
                                             c.first, c.last,
                                             looked.empty() ? "(the name is all stopwords)" : looked));
        }
    }
    // Both lines go to the front, so with neither chunks nor cards the line about cards comes
    // first.
    if (r.chunks == 0) r.problems.insert(r.problems.begin(), "the script has no chunks");
    if (r.cards == 0) r.problems.insert(r.problems.begin(), "the episode has no cards");
    if (r.anchored < r.chunks)
        r.problems.push_back(fmt::format("{} chunk(s) carry no card", r.chunks - r.anchored));
    r.ok = r.problems.empty();
    r.line = fmt::format(
        "montage preflight {}: coverage {}/{} subjects named in their own chunks, anchors {}/{} chunks",
        r.ok ? "passed" : "FAILED", r.named, r.cards, r.anchored, r.chunks);
    return r;
}

Result run(const std::filesystem::path& ep_dir) {
    auto script = kv::fs::read_text(ep_dir / "script.txt", {true, true, true});
    auto spec = kv::json::try_load(ep_dir / "spec.json", {kv::json::Bom::allow});
    if (!script || !spec) {
        Result r;
        r.problems.push_back(
            fmt::format("{} has no readable {}", ep_dir.string(), !script ? "script.txt" : "spec.json"));
        r.line = "montage preflight FAILED: coverage 0/0 subjects, anchors 0/0 chunks";
        return r;
    }
    // Rows that are not an array count as no cards, which `check` reports as a problem.
    return check(st::parse_chunks(*script).bodies, spec.value);
}

}  // namespace factory::preflight_montage
