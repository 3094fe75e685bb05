#include "kvbase/ownership.h"

#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/state.h"

namespace kvbase::ownership {

namespace fs = std::filesystem;

EpisodeRun::EpisodeRun(const std::string& ep_dir, int number, const std::string& command, bool quiet)
    : ep_dir_(ep_dir) {
    kv::fs::set_write_guard(ep_dir);
    if (!kv::fs::is_dir(ep_dir)) return;
    const fs::path korvane = state::state_dir(ep_dir);
    made_state_dir_ = !kv::fs::exists(korvane);
    // The lock is never taken through a link that leads out of the episode.
    if (const auto out = kv::fs::link_outside(korvane / LOCK_FILENAME, ep_dir))
        throw kv::fs::LinkOutside(korvane / LOCK_FILENAME, *out);
    kv::lock::Holder holder;
    lock_ = kv::lock::try_acquire(korvane / LOCK_FILENAME, command, &holder);
    if (!lock_) {
        const kv::lock::Busy busy = kv::lock::busy(number, holder);
        throw errors::KVError(busy.what, busy.why, busy.next);
    }
    // The programs this run starts work under its hold.
    kv::lock::hand_to_children();
    const std::vector<std::string> ended = kv::owned::take_over(korvane / kv::episode_files::OWNED_DIR);
    if (!ended.empty() && !quiet) {
        std::cout << fmt::format("  ended what an earlier run of episode {} left running: {}\n", number,
                                 kv::text::join(", ", ended))
                  << std::flush;
    }
    // Only this run works here now: what an earlier one left half-written goes.
    kv::fs::remove_stale_temporaries(ep_dir);
    kv::fs::set_scratch_root(korvane / SCRATCH_DIRNAME);
    kv::fs::empty_scratch_root();
}

EpisodeRun::~EpisodeRun() {
    kv::HoldInterrupts hold;
    try {
        kv::owned::close_all();
        kv::fs::empty_scratch_root();
        // Nothing of the run is left to write: what a stopped child left half-written goes now.
        if (lock_) kv::fs::remove_stale_temporaries(ep_dir_);
    } catch (...) {
    }
    const fs::path korvane = state::state_dir(ep_dir_);
    kv::fs::set_scratch_root({});
    kv::owned::set_folder({});
    kv::fs::set_write_guard({});
    if (!lock_) return;
    kv::lock::take_back();
    // A command refused before it wrote anything leaves the episode as it found it.
    if (made_state_dir_) {
        std::error_code ec;
        for (const char* sub : {kv::episode_files::OWNED_DIR, SCRATCH_DIRNAME}) fs::remove(korvane / sub, ec);
        const std::vector<std::string> left = kv::fs::list_dir(korvane);
        if (left.size() == 1 && left.front() == LOCK_FILENAME) {
            lock_->remove_and_release();
            fs::remove(korvane, ec);
        }
    }
    lock_.reset();
}

}  // namespace kvbase::ownership
