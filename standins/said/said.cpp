#include "said/said.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "common/fs.h"

namespace standin::said {
namespace {

namespace fs = std::filesystem;

// Two sounds compare only when their lengths are this close (absolute or relative, whichever is larger).
constexpr double LENGTH_SLACK_S = 0.012;
constexpr double LENGTH_SLACK_SHARE = 0.03;
// Mean difference of the envelopes above which two sounds are different words.
constexpr double ENVELOPE_LIMIT = 0.06;
// Stricter for pieces joined again: there are many ways to join them, and only the right one should match.
constexpr double SPLIT_ENVELOPE_LIMIT = 0.04;
// How many heard words on either side of a word are compared with a take's to tell how it was written.
constexpr std::size_t CONTEXT_WORDS = 16;

int first_channel(const kv::wav::Audio& audio, std::size_t frame) {
    return audio.samples[frame * static_cast<std::size_t>(audio.channels)];
}

Json print_json(const Print& print) {
    Json env = Json::array();
    for (double v : print.envelope) env.push_back(std::round(v * 10000.0) / 10000.0);
    return {{"duration", std::round(print.duration * 1e6) / 1e6}, {"envelope", env}};
}

std::optional<Print> print_from(const Json& j) {
    if (!j.is_object() || !j.contains("duration") || !j["duration"].is_number() || !j.contains("envelope") ||
        !j["envelope"].is_array() || j["envelope"].size() != ENVELOPE_BINS)
        return std::nullopt;
    Print p;
    p.duration = j["duration"].get<double>();
    for (int i = 0; i < ENVELOPE_BINS; ++i) {
        if (!j["envelope"][i].is_number()) return std::nullopt;
        p.envelope[i] = j["envelope"][i].get<double>();
    }
    return p;
}

void write_json(const fs::path& path, const Json& value) {
    static std::atomic<long> serial{0};
    kv::fs::AtomicWriteOptions options;
    // A temporary name of its own for every write: engines and their threads may file the same word at once.
    options.temp_suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    options.make_parents = true;
    kv::json::DumpOptions dump;
    dump.indent = 1;
    kv::fs::atomic_write(path, kv::json::dumps(value, dump), options);
}

bool ends_with_any(const std::string& s, std::initializer_list<const char*> ends) {
    for (const char* e : ends)
        if (s.ends_with(e)) return true;
    return false;
}

}  // namespace

Mark mark_after(const std::string& word) {
    std::string s = word;
    // Closing quotes and brackets do not hide the mark before them.
    static const std::vector<std::string> CLOSERS = {"\"",           "'",       ")", "]", "\xE2\x80\x9D",
                                                     "\xE2\x80\x99", "\xC2\xBB"};
    for (bool again = true; again;) {
        again = false;
        for (const auto& c : CLOSERS)
            if (s.ends_with(c)) {
                s.erase(s.size() - c.size());
                again = true;
                break;
            }
    }
    if (ends_with_any(s, {".", "!", "?", "\xE2\x80\xA6", "\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9F"}))
        return Mark::Sentence;
    if (ends_with_any(s, {",", ";", ":", "\xE3\x80\x81", "\xEF\xBC\x8C", "\xE2\x80\x94"}))
        return Mark::Clause;
    return Mark::None;
}

std::vector<Island> islands(const kv::wav::Audio& audio, const Island& within, std::size_t min_gap) {
    std::vector<Island> out;
    const auto min_island = static_cast<std::size_t>(MIN_ISLAND_S * audio.rate);
    std::optional<Island> open;
    std::size_t last_loud = 0;
    for (std::size_t f = within.start; f < within.end; ++f) {
        if (std::abs(first_channel(audio, f)) <= QUIET) continue;
        if (open && f - last_loud > min_gap) {
            open->end = last_loud + 1;
            if (open->end - open->start >= min_island) out.push_back(*open);
            open.reset();
        }
        if (!open) open = Island{f, f + 1};
        last_loud = f;
    }
    if (open) {
        open->end = last_loud + 1;
        if (open->end - open->start >= min_island) out.push_back(*open);
    }
    return out;
}

std::vector<Island> islands(const kv::wav::Audio& audio, std::optional<std::size_t> min_gap_frames) {
    if (audio.rate <= 0 || audio.channels <= 0) return {};
    return islands(audio, Island{0, audio.frames()},
                   min_gap_frames ? *min_gap_frames : static_cast<std::size_t>(MIN_GAP_S * audio.rate));
}

Print print_of(const kv::wav::Audio& audio, const Island& island) {
    Print p;
    p.duration = static_cast<double>(island.end - island.start) / audio.rate;
    const std::size_t n = island.end - island.start;
    double top = 0.0;
    for (int b = 0; b < ENVELOPE_BINS; ++b) {
        std::size_t from = island.start + n * b / ENVELOPE_BINS;
        std::size_t to = island.start + n * (b + 1) / ENVELOPE_BINS;
        double sum = 0.0;
        for (std::size_t f = from; f < to; ++f) {
            double s = first_channel(audio, f);
            sum += s * s;
        }
        p.envelope[b] = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
        top = std::max(top, p.envelope[b]);
    }
    if (top > 0)
        for (double& v : p.envelope) v /= top;
    return p;
}

std::optional<double> distance(const Print& a, const Print& b) {
    double slack = std::max(LENGTH_SLACK_S, LENGTH_SLACK_SHARE * std::max(a.duration, b.duration));
    if (std::abs(a.duration - b.duration) > slack) return std::nullopt;
    double sum = 0.0;
    for (int i = 0; i < ENVELOPE_BINS; ++i) sum += std::abs(a.envelope[i] - b.envelope[i]);
    return sum / ENVELOPE_BINS;
}

fs::path registry_dir() {
    const char* set = std::getenv("KV_STANDIN_REGISTRY");
    if (set && *set) return set;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".cache" / "korvane-standins";
}

void file_word(const fs::path& registry, const std::string& id, const std::string& text, const Print& print) {
    fs::path path = registry / "words" / (id + ".json");
    Json texts = Json::array();
    if (auto old = kv::json::try_load(path);
        old.ok() && old.value.is_object() && old.value["texts"].is_array())
        texts = old.value["texts"];
    for (const auto& t : texts)
        if (t == text) return;  // already known, print and all
    texts.push_back(text);
    Json entry = {{"id", id}, {"texts", texts}};
    entry.update(print_json(print));
    write_json(path, entry);
}

fs::path file_take(const fs::path& registry, const Json& record) {
    static std::atomic<int> counter{0};
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string name = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
                       "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json";
    fs::path path = registry / "takes" / name;
    write_json(path, record);
    return path;
}

Library::Library(const fs::path& registry) {
    for (const auto& name : kv::fs::list_dir(registry / "words")) {
        if (!name.ends_with(".json")) continue;
        auto loaded = kv::json::try_load(registry / "words" / name);
        if (!loaded.ok() || !loaded.value.is_object()) continue;
        auto print = print_from(loaded.value);
        const Json& texts = loaded.value["texts"];
        if (!print || !texts.is_array() || texts.empty() || !loaded.value["id"].is_string()) continue;
        WordEntry e{loaded.value["id"].get<std::string>(), {}, *print};
        for (const auto& t : texts)
            if (t.is_string()) e.texts.push_back(t.get<std::string>());
        if (e.texts.empty()) continue;
        entries_.push_back(std::move(e));
    }
    std::sort(entries_.begin(), entries_.end(), [](const WordEntry& a, const WordEntry& b) {
        return std::tie(a.print.duration, a.id) < std::tie(b.print.duration, b.id);
    });
    // Take records are named by the time they were filed: in name order, the newest last.
    std::vector<std::string> names = kv::fs::list_dir(registry / "takes");
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (!name.ends_with(".json")) continue;
        auto loaded = kv::json::try_load(registry / "takes" / name);
        if (!loaded.ok() || !loaded.value.is_object() || !loaded.value["words"].is_array()) continue;
        std::vector<std::pair<std::string, std::string>> words;
        for (const auto& w : loaded.value["words"])
            if (w.is_object() && w.contains("id") && w["id"].is_string() && w.contains("text") &&
                w["text"].is_string())
                words.emplace_back(w["id"], w["text"]);
        for (std::size_t i = 0; i < words.size(); ++i)
            said_at_[words[i].first].emplace_back(takes_.size(), i);
        takes_.push_back(std::move(words));
    }
}

const WordEntry* Library::match(const Print& print, double limit) const {
    // Entries are sorted by length: only those within the slack can compare.
    double slack = std::max(LENGTH_SLACK_S, LENGTH_SLACK_SHARE * print.duration) * 1.5;
    auto from = std::lower_bound(entries_.begin(), entries_.end(), print.duration - slack,
                                 [](const WordEntry& e, double d) { return e.print.duration < d; });
    const WordEntry* best = nullptr;
    double best_distance = limit;
    for (auto it = from; it != entries_.end() && it->print.duration <= print.duration + slack; ++it) {
        auto d = distance(print, it->print);
        if (d && *d <= best_distance) {
            best_distance = *d;
            best = &*it;
        }
    }
    return best;
}

std::string Library::text_for(const std::vector<const WordEntry*>& seq, std::size_t i) const {
    // The same sound is written differently in different takes ("below." ending one sentence, "below the
    // forest" in another): it is written as in the take whose words around it match the heard ones furthest,
    // a take's start or end met on the way counting as one more (a heard file is takes joined whole), and
    // the newest of equals, so the answer never hangs on the order the takes were read in.
    const WordEntry* e = seq[i];
    const auto at = said_at_.find(e->id);
    if (at == said_at_.end()) return *std::min_element(e->texts.begin(), e->texts.end());
    const std::string* best = nullptr;
    std::size_t best_reach = 0;
    for (const auto& [take, pos] : at->second) {
        const auto& words = takes_[take];
        // In half words: a matched word is two, a take's edge one.
        std::size_t reach = 0, k = 1;
        for (; k <= CONTEXT_WORDS && k <= i && k <= pos && seq[i - k]->id == words[pos - k].first; ++k)
            reach += 2;
        if (k <= CONTEXT_WORDS && k > pos) ++reach;
        for (k = 1; k <= CONTEXT_WORDS && i + k < seq.size() && pos + k < words.size() &&
                    seq[i + k]->id == words[pos + k].first;
             ++k)
            reach += 2;
        if (k <= CONTEXT_WORDS && pos + k >= words.size()) ++reach;
        if (!best || reach >= best_reach) {
            best = &words[pos].second;
            best_reach = reach;
        }
    }
    return *best;
}

void Library::split_match(const kv::wav::Audio& audio, const Island& island, std::vector<Island>& found,
                          std::vector<const WordEntry*>& seq) const {
    constexpr std::size_t MAX_PIECES = 256;
    if (entries_.empty()) return;
    std::vector<Island> pieces = islands(audio, island, static_cast<std::size_t>(SPLIT_GAP_S * audio.rate));
    if (pieces.size() < 2 || pieces.size() > MAX_PIECES) return;
    const double longest = entries_.back().print.duration * (1.0 + 2 * LENGTH_SLACK_SHARE) + LENGTH_SLACK_S;
    std::size_t i = 0;
    while (i < pieces.size()) {
        // The longest run of pieces from i that is a known word (no word is longer than the longest print).
        std::size_t k = i + 1;
        while (k < pieces.size() &&
               static_cast<double>(pieces[k].end - pieces[i].start) / audio.rate <= longest)
            ++k;
        bool matched = false;
        for (; k > i && !matched; --k) {
            Island joined{pieces[i].start, pieces[k - 1].end};
            if (const WordEntry* e = match(print_of(audio, joined), SPLIT_ENVELOPE_LIMIT)) {
                found.push_back(joined);
                seq.push_back(e);
                i = k;
                matched = true;
            }
        }
        if (!matched) ++i;
    }
}

std::vector<Heard> Library::hear(const kv::wav::Audio& audio) const {
    std::vector<Island> found;
    std::vector<const WordEntry*> seq;
    for (const auto& island : islands(audio)) {
        if (const WordEntry* e = match(print_of(audio, island), ENVELOPE_LIMIT)) {
            found.push_back(island);
            seq.push_back(e);
        } else {
            split_match(audio, island, found, seq);
        }
    }
    std::vector<Heard> out;
    for (std::size_t i = 0; i < found.size(); ++i)
        out.push_back({text_for(seq, i), static_cast<double>(found[i].start) / audio.rate,
                       static_cast<double>(found[i].end) / audio.rate});
    return out;
}

}  // namespace standin::said
