#include "new_episode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/fs.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_paste.h"

namespace episode_new {

namespace fs = std::filesystem;
using kvbase::errors::KVError;

int next_number(const kvbase::config::Config& cfg) {
    int highest = 0;
    const std::string workspace = cfg.workspace();
    for (const std::string& name : kv::fs::list_dir(workspace)) {
        if (!kv::fs::is_dir(fs::path(workspace) / name)) continue;
        if (auto n = cfg.episode_number_from_dir(name)) highest = std::max(highest, *n);
    }
    return highest + 1;
}

Made make_episode(const kvbase::config::Config& cfg, const std::string& topic_in, const std::string& genre_in,
                  std::optional<int> number) {
    // A topic is shown on pages and terminals and stored as JSON text: what none of them can carry as it
    // is, is refused before a folder is made.
    if (!kv::text::is_valid_utf8(topic_in))
        throw KVError("that topic cannot be used", "it is not UTF-8 text", "type the topic as plain words");
    const std::string topic = kv::text::strip(topic_in);
    if (topic.empty())
        throw KVError("the episode needs a topic", "the topic given is empty",
                      "episode new \"<topic>\"   - for example: episode new \"A Beech Wood at Dusk\"");
    // Checked as typed: a character that changes how the topic reads is refused, never stripped away.
    if (const std::string bad = kv::text::name_character(topic_in); !bad.empty())
        throw KVError("that topic cannot be used", "it holds " + bad, "type the topic as plain words");
    if (number && *number < 1)
        throw KVError("episode numbers start at 1", "the number given is " + std::to_string(*number),
                      "episode new \"" + topic + "\" --number 1");
    std::string genre = kv::text::strip(genre_in);
    if (genre.empty()) genre = kvbase::config::effective_genre(&cfg, nullptr);
    // Refuses an unknown or broken profile before anything is made.
    kvbase::genre_profile::load(genre, cfg.genre_search_dirs());

    Made made;
    bool fresh = false;
    if (number) {
        made.number = *number;
        made.ep_dir = cfg.episode_dir(made.number);
        if (fs::exists(fs::path(made.ep_dir) / "brief.json"))
            throw KVError("episode " + std::to_string(made.number) + " already exists",
                          "its folder " + made.ep_dir + " already holds a brief",
                          "episode write " + std::to_string(made.number) +
                              "   - or leave out --number to make the next one");
        fresh = !fs::exists(made.ep_dir);
        fs::create_directories(made.ep_dir);
    } else {
        // The next number is taken by making its folder, which only one maker can do: several makers on one
        // workspace at once (other interfaces, other terminals) each get a folder of their own.
        made.number = next_number(cfg);
        for (;;) {
            made.ep_dir = cfg.episode_dir(made.number);
            fs::create_directories(fs::path(made.ep_dir).parent_path());
            if (::mkdir(made.ep_dir.c_str(), 0777) == 0) break;
            if (errno != EEXIST)
                throw fs::filesystem_error("cannot make the episode folder", made.ep_dir,
                                           std::error_code(errno, std::generic_category()));
            made.number = std::max(next_number(cfg), made.number + 1);
        }
        fresh = true;
    }
    const fs::path brief = fs::path(made.ep_dir) / "brief.json";
    // A folder this call made goes again when anything after it fails: a half-made episode would be listed.
    try {
        kv::json::Json b = kv::json::Json::object();
        b["topic"] = topic;
        b["genre"] = genre;
        kv::json::DumpOptions o;
        o.indent = 1;
        kv::fs::atomic_write(brief, kv::json::dumps(b, o) + "\n");
        kvbase::write_paste::write_narration_placeholder(made.ep_dir, made.number, topic);
    } catch (...) {
        std::error_code ec;
        if (fresh) fs::remove_all(made.ep_dir, ec);
        throw;
    }
    return made;
}

}  // namespace episode_new
