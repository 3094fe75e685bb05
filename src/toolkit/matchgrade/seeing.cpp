// The picked route's footage report: when the picture judge picked every shot beside its sentence, every
// picked clip is graded fit and a readers' number would say nothing, so the report states what was counted -
// sentences with a pick of their own, and how much of the screen is still photographs.

#include <unordered_map>

#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

namespace stdfs = std::filesystem;
using detail::get;
using detail::text_member;
using detail::text_of;

namespace {

// A whole number of the progress record: absent or false-like reads 0, an unreadable one nothing.
std::optional<long long> progress_count(const Json& progress, std::string_view key) {
    const Json* v = get(progress, key);
    // Nothing recorded yet is a true count of 0; a value that cannot be read must stay apart from
    // it, as seeing_facts then drops the pair.
    if (!kv::json::truthy(v)) return 0;
    return detail::whole_of(*v);
}

// A shot without a usable length counts as 0.0 s: it adds no time to the totals, yet still counts
// as a shot of its card.
double shot_length(const Json& s) {
    const Json* v = get(s, "length");
    if (!kv::json::truthy(v)) return 0.0;
    return detail::real_of(*v).value_or(0.0);
}

// Whole, halves to even.
long long whole_even(double x) {
    return static_cast<long long>(kv::text::round_half_even(x, 0));
}

long long still_share(const SeeingFacts& f) {
    // A film with no seconds has no share to divide out. Otherwise 30 s of stills in 240 s is
    // 12.5, which whole_even makes 12.
    if (f.seconds == 0.0) return 0;
    return whole_even(100.0 * f.still / f.seconds);
}

}  // namespace

// Returns nothing unless the picks record is an object with a non-empty "sentences" member, and
// that nothing sends report_text to the readers' report. Past this test a missing progress record
// or registry does not stop the report; the figures just lack what those would add.
std::optional<SeeingFacts> seeing_facts(const stdfs::path& ep_dir, const Json& shots) {
    // An empty episode path stands for the current folder.
    const stdfs::path clips = (ep_dir.empty() ? stdfs::path(".") : ep_dir) / "clips";
    const Json picks = _load_json(clips / "_picks.json");
    if (!picks.is_object() || !detail::truthy_member(picks, "sentences")) return std::nullopt;

    SeeingFacts f;
    const Json progress = _load_json(clips / kv::episode_files::PROGRESS);
    if (progress.is_object()) {
        const auto shot = progress_count(progress, "sentences_shot");
        const auto total = progress_count(progress, "sentences");
        // Both counts or neither: with one unreadable, the line would set a real number against a
        // made-up one.
        if (shot && total) {
            f.shot = *shot;
            f.total = *total;
        }
    }
    const Json files = read_registry(clips / kv::episode_files::REGISTRY);
    if (shots.is_array()) {
        for (const Json& s : shots) {
            const double L = shot_length(s);
            // Every shot's length goes into the total, with or without a registry row, so still is
            // a part of seconds and the share is of the whole screen time.
            f.seconds += L;
            const Json* row = get(files, text_member(s, "clip"));
            // The size is tested before the eighth field is read, as a row may be shorter. A shot
            // whose row is missing, short or of another kind is simply not counted as a still.
            if (row && row->is_array() && row->size() > 7 && (*row)[7].is_string() &&
                (*row)[7].get_ref<const std::string&>() == "photo")
                f.still += L;
        }
    }
    return f;
}

// Must stay a single line without a break, since current_first_line cuts the report at the first
// one.
std::string seeing_first_line(const Json& h, const SeeingFacts& f) {
    // The review count is the header's: a line that said 0 whatever the cards held would pass them unseen.
    return fmt::sprintf(
        "Shots: %d   Needs review: %d   footage fit: not measured   (sentences with their own pick %d of %d; "
        "still "
        "photos %d%% of %s s; the vision model picked every shot beside its sentence)",
        detail::count_of(h, "shots"), detail::count_of(h, "needs_review"), f.shot, f.total, still_share(f),
        whole_seconds(f.seconds));
}

std::string _seeing_report_text(const Json& h, const Json& shots, const SeeingFacts& f) {
    std::vector<std::string> lines;
    lines.push_back(seeing_first_line(h, f));
    lines.push_back(
        fmt::sprintf("(What was counted: %d of %d sentences have a clip the vision model picked by looking "
                     "at it beside that "
                     "sentence; the rest show the clip picked for the nearest sentence. Still photos are "
                     "%.0f s of the %s s on "
                     "screen (%d%%). No footage-fit percentage is given: a picked shot can still be wrong, "
                     "and only watching the "
                     "film says how many are - EVERY SHOT below names what plays under every line.)",
                     f.shot, f.total, f.still, whole_seconds(f.seconds), still_share(f)));
    lines.push_back("");
    lines.push_back("BY CARD (seconds on screen, shots)");

    struct Card {
        std::string name;
        double seconds = 0.0;
        long long shots = 0;
    };
    std::vector<Card> cards;
    // Maps a card's name to its place in cards, which keeps the order of first appearance that the
    // map itself would lose. Places stay valid when the vector grows, where pointers would not.
    std::unordered_map<std::string, std::size_t> index;
    const Json none = Json::array();
    // Binds to an empty array when the shots are no list, so both loops below run over nothing and
    // the headings still print.
    const Json& rows = shots.is_array() ? shots : none;
    for (const Json& s : rows) {
        std::string name = text_member(s, "card");
        // Shots without a card are summed together under one hyphen row.
        if (name.empty()) name = "-";
        // The place is taken as the size before the push, so the push must follow at once for a
        // new name. Cards A, B, A give places 0 and 1, and the third shot adds to A.
        auto [it, fresh] = index.try_emplace(name, cards.size());
        if (fresh) cards.push_back(Card{name});
        cards[it->second].seconds += shot_length(s);
        cards[it->second].shots += 1;
    }
    for (const Card& c : cards)
        lines.push_back(fmt::sprintf("%s %7.1f s  %3d shot(s)", pad_right(c.name, 28), c.seconds, c.shots));
    lines.push_back("");
    lines.push_back("EVERY SHOT");
    long long i = 0;
    for (const Json& s : rows) {
        const Json* start = get(s, "start");
        std::string belongs = text_member(s, "belongs");
        if (belongs.empty()) belongs = "-";
        // Shots are numbered from 0000 in list order, as in the readers' report, so a number means
        // the same shot in either.
        lines.push_back(fmt::sprintf("%04d  %s  %5.1f s  %s belongs: %s   said: \"%s\"", i++,
                                     _hms(start ? detail::real_of(*start) : std::nullopt), shot_length(s),
                                     pad_right(text_member(s, "clip"), 34), pad_right(belongs, 5),
                                     cut(text_member(s, "said"), 110)));
    }
    std::string text = kv::text::join("\n", lines);
    // The join puts breaks only between lines, so the last one is closed here.
    text += "\n";
    return text;
}

}  // namespace matchgrade
