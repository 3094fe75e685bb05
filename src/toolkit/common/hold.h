#pragma once
// A toolkit program's hold on the episode it works in, as `episode` holds one: the episode's lock
// (.korvane/lock) for the rest of the run, so a second changing program on the same episode - by hand or
// from `episode` - is refused at once, naming the holder. A program that `episode` (or another holder)
// started finds its holder's token in the environment and works under that hold instead. Before the lock,
// the folders and takes it writes are checked: none may be a symbolic link that leads out of the episode.
//
// Shard recorders hold the episode together instead, each naming its stretch of chunks: any number of them
// on disjoint stretches, while every other changing program is refused, and the other way round.
//
// Programs that only look (submend without --apply, vram) take no hold.
#include <filesystem>
#include <string>
#include <vector>

namespace toolkit::hold {

inline constexpr const char* STATE_DIRNAME = ".korvane";
inline constexpr const char* LOCK_FILENAME = "lock";

// The hold of `program` (run as `command`, the name a refused program is told) on `ep_dir`. Throws
// cleanup::Stop when a link leads out of the episode or another command holds it. What an earlier run left
// half-written goes once the lock is this program's. `also`: folders of the episode the program writes
// beyond the toolkit's own (the downloader's clips/), checked as those are.
void take(const std::filesystem::path& ep_dir, const std::string& program, const std::string& command,
          const std::vector<std::filesystem::path>& also = {});

// The hold of a shard recorder on chunks first..last of `ep_dir`, shared with the shards of other stretches.
// Refused, as take() is, while another program holds the episode or a running shard's stretch meets this one
// (naming that shard). What others left half-written goes only when they have ended: the other shards write
// beside this one.
void take_shard(const std::filesystem::path& ep_dir, const std::string& program, const std::string& command,
                long long first, long long last);

// The refusal of take() for links alone, for a program that writes without changing the episode (a report).
void refuse_links(const std::filesystem::path& ep_dir, const std::string& program,
                  const std::vector<std::filesystem::path>& also = {});

// The episode's number as its state file says, else the digits its folder's name ends in; 0 when neither.
int episode_number(const std::filesystem::path& ep_dir);

}  // namespace toolkit::hold
