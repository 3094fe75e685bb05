// Candidates side by side: a batch's thumbnails shown to the judge a slice at a time beside the sentence each
// candidate's search was asked for, the shots it names kept as fitting by sight.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;

namespace {

constexpr double WAIT_STEP = 0.2;  // seconds between looks at Ctrl+C while thumbnails come in

// One thumbnail on its way. The worker owns a share of it, so a worker still running after the call ended
// (its slice was never waited for) writes only into its own slot.
struct Slot {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::string picture;
};
using Slots = std::vector<std::shared_ptr<Slot>>;

// Starts the fetch of every thumbnail of a slice, one worker each (a slice holds at most PICK_SLICE), named
// "thumb" and a number. A fetch not begun before the call ends is not made.
Slots fetch(const Candidates& slice, const std::shared_ptr<std::atomic<bool>>& over) {
    Slots slots;
    int n = 0;
    for (const Candidate& c : slice) {
        auto slot = std::make_shared<Slot>();
        slots.push_back(slot);
        std::thread([slot, over, url = text_of(c, "thumb"), name = "thumb" + std::to_string(n++)] {
            pthread_setname_np(pthread_self(), name.c_str());
            std::string picture;
            if (!over->load()) {
                try {
                    picture = _thumb_b64(url);
                } catch (...) {
                }
            }
            std::lock_guard hold(slot->mu);
            slot->picture = std::move(picture);
            slot->done = true;
            slot->cv.notify_all();
        }).detach();
    }
    return slots;
}

std::string await(Slot& slot) {
    std::unique_lock hold(slot.mu);
    while (!slot.cv.wait_for(hold, std::chrono::duration<double>(WAIT_STEP), [&] { return slot.done; })) {
        hold.unlock();
        kv::check_interrupt();
        hold.lock();
    }
    return slot.picture;
}

void mark_seen(const Candidate& c) {
    (*c)["belongs"] = "yes";
    (*c)["fit"] = Json::array({2, "seen"});
}

}  // namespace

Candidates _seeing_batch(const Candidates& batch, int want, const std::string& passage) {
    State& s = state();
    SeeingMemory& memory = seeing_memory();
    std::string title = _film_title();
    if (title.empty()) title = UNTITLED_FILM;
    const auto said_of = [&](const Candidate& c) {
        std::string p = _passage_for(c, passage);
        if (p.empty()) p = passage;
        if (p.empty()) p = title;
        return kv::text::slice(p, 0, PASSAGE_CHARS);
    };
    const auto full = [&](const Candidates& keep) { return want > 0 && keep.size() >= std::size_t(want); };

    // 3. Remembered picks join at once; a candidate passed over beside its sentence is never shown again.
    Candidates keep, fresh;
    for (const Candidate& c : batch) {
        const std::string key = _candidate_key(c);
        const std::pair<std::string, std::string> pair{key, said_of(c)};
        if (!key.empty() && memory.NOT_FOR.count(pair)) continue;
        if (!key.empty() && memory.PICKED.count(pair)) {
            if (full(keep)) continue;
            mark_seen(c);
            keep.push_back(c);
            continue;
        }
        fresh.push_back(c);
    }

    // 4. Slices of PICK_SLICE by position, less what has no thumbnail or key.
    const std::size_t step = std::max(1, PICK_SLICE);
    std::vector<Candidates> slices;
    for (std::size_t at = 0; at < fresh.size(); at += step) {
        Candidates slice;
        for (std::size_t i = at; i < std::min(fresh.size(), at + step); ++i)
            if (!text_of(fresh[i], "thumb").empty() && !_candidate_key(fresh[i]).empty()) slice.push_back(fresh[i]);
        if (!slice.empty()) slices.push_back(std::move(slice));
    }

    // 5-6. The next slice's thumbnails come in while the judge looks at this one.
    auto over = std::make_shared<std::atomic<bool>>(false);
    struct Over {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Over() { *flag = true; }
    } ends{over};
    Slots next = slices.empty() ? Slots{} : fetch(slices[0], over);
    for (std::size_t si = 0; si < slices.size(); ++si) {
        if (full(keep)) break;
        const Candidates& slice = slices[si];
        const double waited_from = kv::clock::monotonic();
        std::vector<std::string> pictures;
        for (const auto& slot : next) pictures.push_back(await(*slot));
        s.JUDGE.t_thumbs = s.JUDGE.t_thumbs.value_or(0.0) + (kv::clock::monotonic() - waited_from);
        next = si + 1 < slices.size() ? fetch(slices[si + 1], over) : Slots{};

        // Groups by the sentence each candidate stands beside, in order of first appearance.
        struct Group {
            std::string said;
            Candidates shots;
            std::vector<std::string> pictures;
        };
        std::vector<Group> groups;
        for (std::size_t i = 0; i < slice.size(); ++i) {
            if (pictures[i].empty()) continue;
            const std::string said = said_of(slice[i]);
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& e) { return e.said == said; });
            if (g == groups.end()) g = groups.insert(groups.end(), Group{said, {}, {}});
            g->shots.push_back(slice[i]);
            g->pictures.push_back(pictures[i]);
        }
        std::vector<LookItem> items;
        std::int64_t shown = 0;
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            const Group& g = groups[gi];
            items.push_back({fmt::format("g{}", gi),
                             fmt::sprintf(std::string(PICK_PROMPT), title, g.said, g.pictures.size()), g.pictures});
            shown += static_cast<std::int64_t>(g.pictures.size());
        }
        const double looked_from = kv::clock::monotonic();
        const Json answers = _look(items);
        s.JUDGE.t_looks = s.JUDGE.t_looks.value_or(0.0) + (kv::clock::monotonic() - looked_from);
        if (answers.empty()) continue;
        s.JUDGE.asked += shown;
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            const Group& g = groups[gi];
            const Json* answer = kv::json::member(&answers, fmt::format("g{}", gi));
            if (!answer) continue;
            const auto n = static_cast<std::int64_t>(g.shots.size());
            std::vector<std::int64_t> chosen = _picked(answer, n);
            std::set<std::int64_t> refused;
            if (!chosen.empty()) {
                std::vector<std::pair<std::int64_t, std::string>> shots;
                for (std::int64_t k : chosen) shots.emplace_back(k, g.pictures[static_cast<std::size_t>(k - 1)]);
                refused = _place_refused(title, shots);
            }
            if (!refused.empty()) {
                s.JUDGE.place_refused += static_cast<std::int64_t>(refused.size());
                std::erase_if(chosen, [&](std::int64_t k) { return refused.count(k) > 0; });
            }
            for (std::int64_t k : chosen) {
                const Candidate& c = g.shots[static_cast<std::size_t>(k - 1)];
                mark_seen(c);
                memory.PICKED.insert({_candidate_key(c), g.said});
                keep.push_back(c);
            }
            for (std::int64_t k = 1; k <= n; ++k) {
                if (std::find(chosen.begin(), chosen.end(), k) != chosen.end()) continue;
                const Candidate& c = g.shots[static_cast<std::size_t>(k - 1)];
                ++s.JUDGE.refused;
                ++s.DISCARD.picture;
                if (refused.count(k))
                    _note_spent(text_of(c, "url"), text_of(c, "vid"));
                else
                    memory.NOT_FOR.insert({_candidate_key(c), g.said});
            }
        }
    }
    if (want > 0 && keep.size() > std::size_t(want)) keep.resize(static_cast<std::size_t>(want));
    return keep;
}

}  // namespace stockreel
