#pragma once
// One changing command's hold on an episode, from its start to its end: the episode's lock (a second
// changing command refuses at once, naming the command and pid that hold it), the write guard (nothing is
// written through a link that leads out of the episode), the record of what the run starts, and the
// clean-up of what an earlier run left: its processes ended (said in one line), its temporary files and
// scratch folders removed. When the hold ends, whatever the run still has running is ended.
//
// Commands that only look (status, --dry-run) take no hold and never wait for one.
#include <optional>
#include <string>

#include "common/lock.h"

namespace kvbase::ownership {

inline constexpr const char* LOCK_FILENAME = "lock";
inline constexpr const char* SCRATCH_DIRNAME = "scratch";

class EpisodeRun {
  public:
    // `command` names this command for a refused one ("episode build 3"). Throws KVError when another
    // command holds the episode. An episode folder that does not exist yet is not made here: nothing is
    // locked then, and the step's own refusal speaks.
    EpisodeRun(const std::string& ep_dir, int number, const std::string& command, bool quiet = false);
    ~EpisodeRun();
    EpisodeRun(const EpisodeRun&) = delete;
    EpisodeRun& operator=(const EpisodeRun&) = delete;

  private:
    std::string ep_dir_;
    bool made_state_dir_ = false;  // the hold made the episode's .korvane folder: it leaves none behind
    std::optional<kv::lock::Lock> lock_;
};

}  // namespace kvbase::ownership
