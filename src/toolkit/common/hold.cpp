#include "toolkit/common/hold.h"

#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "common/fs.h"
#include "common/json.h"
#include "common/lock.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/takes.h"

namespace toolkit::hold {
namespace fs = std::filesystem;

namespace {

// What the toolkit writes into: the takes' folder and its repair and subtitle folders, the state folder.
const std::vector<fs::path>& written() {
    static const std::vector<fs::path> w{"output", fs::path("output") / "_pre_submend",
                                         fs::path("output") / "_srt", STATE_DIRNAME,
                                         fs::path(STATE_DIRNAME) / LOCK_FILENAME};
    return w;
}

void refuse_link(const fs::path& ep_dir, const fs::path& path, const std::string& program) {
    const auto out = kv::fs::link_outside(path, ep_dir);
    if (!out) return;
    throw cleanup::Stop(program + " will not write " + path.string(),
                        "it is a symbolic link that leads out of the episode folder, to " + out->string(),
                        "put the file itself in its place in the episode folder, then run the command again");
}

}  // namespace

void refuse_links(const fs::path& ep_dir, const std::string& program, const std::vector<fs::path>& also) {
    for (const fs::path& rel : written()) refuse_link(ep_dir, ep_dir / rel, program);
    for (const fs::path& rel : also) refuse_link(ep_dir, ep_dir / rel, program);
    static const kv::re::Pattern take{R"(\d+\.wav(\.txt)?)"};
    for (const std::string& name : kv::fs::list_dir(ep_dir / "output"))
        if (take.fullmatch(name)) refuse_link(ep_dir, ep_dir / "output" / name, program);
}

int episode_number(const fs::path& ep_dir) {
    const auto state = kv::json::try_load(ep_dir / STATE_DIRNAME / "state.json");
    if (state.ok() && state.value.is_object()) {
        const auto it = state.value.find("number");
        if (it != state.value.end() && it->is_number_integer() && it->get<long long>() > 0 &&
            it->get<long long>() < 1000000000)
            return static_cast<int>(it->get<long long>());
    }
    static const kv::re::Pattern digits{R"((\d{1,9})$)"};
    if (const auto m = digits.search(fs::absolute(ep_dir).lexically_normal().filename().string()))
        if (const auto n = kv::text::parse_int(m->group(1)); n && *n > 0) return static_cast<int>(*n);
    return 0;
}

namespace {

// The lock of the episode, taken by `acquire`, refused with the busy lines naming the holder met.
template <class Acquire>
std::optional<kv::lock::Lock> lock_episode(const fs::path& ep_dir, const std::string& program,
                                           const fs::path& file, Acquire acquire) {
    kv::lock::Holder who;
    std::optional<kv::lock::Lock> got;
    try {
        got = acquire(&who);
    } catch (const std::system_error& e) {
        throw cleanup::Stop(program + " could not take the episode's lock", e.what(),
                            "make " + file.parent_path().string() +
                                " a folder this user can write, then run " + program + " again");
    }
    if (!got) {
        const kv::lock::Busy busy = kv::lock::busy(episode_number(ep_dir), who);
        throw cleanup::Stop(busy.what, busy.why, busy.next);
    }
    return got;
}

// Held to the end of the process: the kernel frees it however the program ends.
std::optional<kv::lock::Lock>& held() {
    static std::optional<kv::lock::Lock> lock;
    return lock;
}

}  // namespace

void take(const fs::path& ep_dir, const std::string& program, const std::string& command,
          const std::vector<fs::path>& also) {
    refuse_links(ep_dir, program, also);
    kv::fs::set_write_guard(ep_dir);
    const fs::path file = ep_dir / STATE_DIRNAME / LOCK_FILENAME;
    // The shards the lock still lists, read before this taker's name replaces them.
    const std::map<long, long long> shards = kv::lock::shared_starts(file);
    if (kv::lock::inherited(file)) {
        // The holder's own shards may still be recording: only the takes of gone processes go.
        takes::remove_stale_attempts(ep_dir / STATE_DIRNAME / "scratch", shards);
        return;
    }
    held() = lock_episode(ep_dir, program, file,
                          [&](kv::lock::Holder* who) { return kv::lock::try_acquire(file, command, who); });
    kv::lock::hand_to_children();
    // Only this program works here now: what an earlier, stopped run left half-written goes.
    kv::fs::remove_stale_temporaries(ep_dir);
    takes::remove_stale_attempts(ep_dir / STATE_DIRNAME / "scratch", shards);
}

void take_shard(const fs::path& ep_dir, const std::string& program, const std::string& command,
                long long first, long long last) {
    refuse_links(ep_dir, program);
    kv::fs::set_write_guard(ep_dir);
    const fs::path file = ep_dir / STATE_DIRNAME / LOCK_FILENAME;
    const std::map<long, long long> shards = kv::lock::shared_starts(file);
    const fs::path scratch = ep_dir / STATE_DIRNAME / "scratch";
    // Started by the voice step: under its hold, which its shards share.
    if (kv::lock::inherited(file)) {
        takes::remove_stale_attempts(scratch, shards);
        return;
    }
    held() = lock_episode(ep_dir, program, file, [&](kv::lock::Holder* who) {
        return kv::lock::try_acquire_shared(file, command, first, last, who);
    });
    // The program ends through the clean-up, past the destructors: the shard's line goes out there, so a
    // shard that ended leaves its stretch free and the file as it found it.
    cleanup::at_exit("let go of chunks " + std::to_string(first) + ".." + std::to_string(last),
                     [] { held().reset(); });
    // A share hands on nothing: what this shard starts works under no hold of its own.
    kv::fs::remove_stale_temporaries(ep_dir, true);
    // The takes of shards that are gone (killed, so their lines were still listed) go; live shards keep
    // theirs.
    takes::remove_stale_attempts(scratch, shards);
}

}  // namespace toolkit::hold
