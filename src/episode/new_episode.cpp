#include "new_episode.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_paste.h"

namespace episode_new {

namespace fs = std::filesystem;
using kvbase::errors::KVError;

namespace {

// The hidden folder an episode is made in before it moves to its number: "<prefix><pid>-<start>-<n>". No
// listing reads a name that starts with a dot.
constexpr const char* MAKING_PREFIX = ".making-episode-";

std::atomic<int> g_making{0};

// Folders of makers that no longer run go (a maker killed halfway leaves one).
void drop_dead_makings(const std::string& workspace) {
    for (const std::string& name : kv::fs::list_dir(workspace)) {
        if (name.rfind(MAKING_PREFIX, 0) != 0) continue;
        const std::vector<std::string> parts = kv::text::split(name.substr(std::strlen(MAKING_PREFIX)), "-");
        if (parts.size() == 3) {
            const auto pid = kv::text::parse_int(parts[0]);
            const auto start = kv::text::parse_int(parts[1]);
            if (pid && start && *pid > 0 && *pid <= INT32_MAX &&
                kv::proc::runs(static_cast<pid_t>(*pid), *start))
                continue;
        }
        std::error_code ec;
        fs::remove_all(fs::path(workspace) / name, ec);
    }
}

// A numbered folder that holds no brief, nothing but what an earlier maker's killed write left, and has not
// changed for the grace period: its number is free again, and the folder goes.
void take_back_empty_numbers(const kvbase::config::Config& cfg, const std::string& workspace) {
    const double now = kv::clock::now_seconds();
    for (const std::string& name : kv::fs::list_dir(workspace)) {
        const fs::path dir = fs::path(workspace) / name;
        if (!cfg.episode_number_from_dir(name) || !kv::fs::is_dir(dir) || fs::is_symlink(dir)) continue;
        if (kv::fs::exists(dir / kvbase::config::BRIEF_FILE)) continue;
        const double changed = kv::fs::mtime(dir);
        if (changed < 0 || now - changed < NUMBER_GRACE_S) continue;
        const std::vector<std::string> inside = kv::fs::list_dir(dir);
        if (!std::all_of(inside.begin(), inside.end(),
                         [](const std::string& n) { return kv::fs::is_temp_name(n); }))
            continue;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// Moves `from` to `to` unless something is there already; false when it is (EEXIST), throws on other errors.
bool move_to_number(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST || errno == ENOTEMPTY) return false;
    throw fs::filesystem_error("cannot move the new episode to its number", from, to,
                               std::error_code(errno, std::generic_category()));
}

void write_brief(const fs::path& dir, const std::string& topic, const std::string& genre) {
    kv::json::Json b = kv::json::Json::object();
    b["topic"] = topic;
    b["genre"] = genre;
    kv::json::DumpOptions o;
    o.indent = 1;
    kv::fs::atomic_write(dir / kvbase::config::BRIEF_FILE, kv::json::dumps(b, o) + "\n");
}

}  // namespace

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
    const std::string workspace = cfg.workspace();
    fs::create_directories(workspace);
    drop_dead_makings(workspace);
    take_back_empty_numbers(cfg, workspace);
    if (number) {
        made.number = *number;
        made.ep_dir = cfg.episode_dir(made.number);
        if (kvbase::config::is_episode_folder(made.ep_dir))
            throw KVError("episode " + std::to_string(made.number) + " already exists",
                          "its folder " + made.ep_dir + " already holds a brief",
                          "episode write " + std::to_string(made.number) +
                              "   - or leave out --number to make the next one");
    } else {
        made.number = next_number(cfg);
        made.ep_dir = cfg.episode_dir(made.number);
    }
    // The episode is made whole in a folder no listing shows, then moved to its number in one step: a maker
    // ended at any moment leaves no half of one. Several makers at once each get a number of their own, as
    // the move never replaces what is there.
    const fs::path making =
        fs::path(workspace) / fmt::format("{}{}-{}-{}", MAKING_PREFIX, ::getpid(),
                                          kv::proc::start_time(::getpid()), g_making.fetch_add(1) + 1);
    struct Gone {
        fs::path dir;
        ~Gone() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } gone{making};
    fs::create_directory(making);
    write_brief(making, topic, genre);
    for (;;) {
        // The narration file's first line names the number.
        std::error_code ec;
        fs::remove(kvbase::write_paste::narration_path(making), ec);
        kvbase::write_paste::write_narration_placeholder(making, made.number, topic);
        if (move_to_number(making, made.ep_dir)) break;
        if (number) {
            // A folder there without a brief (made by hand): the episode is written into it, its brief last,
            // so it is listed only once it is whole.
            if (kvbase::config::is_episode_folder(made.ep_dir))
                throw KVError("episode " + std::to_string(made.number) + " already exists",
                              "its folder " + made.ep_dir + " already holds a brief",
                              "episode write " + std::to_string(made.number) +
                                  "   - or leave out --number to make the next one");
            kvbase::write_paste::write_narration_placeholder(made.ep_dir, made.number, topic);
            write_brief(made.ep_dir, topic, genre);
            break;
        }
        made.number = std::max(next_number(cfg), made.number + 1);
        made.ep_dir = cfg.episode_dir(made.number);
    }
    return made;
}

}  // namespace episode_new
