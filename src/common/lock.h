#pragma once
// A lock held by the kernel on a file (flock): whatever way its holder ends, killed included, the lock is
// free again. The file names its holder (pid and command) for whoever is refused; it is written in place,
// never replaced, because the lock belongs to the file itself.
//
//     kv::lock::Holder who;
//     auto held = kv::lock::try_acquire(dir / "lock", "episode build 3", &who);
//     if (!held) ... refuse, naming who.pid and who.command ...
//
// On release a holder takes its name out again, so a free lock names nobody.
//
// try_acquire never waits (the file's own holder may be writing its name: that is waited for, briefly). The
// descriptor is closed on exec, so no child keeps the lock after its parent.
//
// Holders that work side by side, each on a stretch of its own (the shard recorders of one episode, each on
// its own chunks), hold the file together instead (try_acquire_shared): while any of them runs, a taker of
// the whole is refused, and they are refused while one holds the whole. The file then lists them, one line
// each after a first line "shared": "<pid> <start time> <first> <last> <command>". A holder that ended
// without taking its line out (killed) is known by its pid and start time and dropped by the next taker.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kv::lock {

struct Holder {
    long pid = 0;         // 0 when the file does not say
    std::string command;  // "" when the file does not say
};

class Lock {
  public:
    Lock() = default;
    Lock(int fd, std::filesystem::path file, std::string shared_line = {})
        : fd_(fd), file_(std::move(file)), shared_line_(std::move(shared_line)) {}
    Lock(Lock&& other) noexcept
        : fd_(other.fd_), file_(std::move(other.file_)), shared_line_(std::move(other.shared_line_)) {
        other.fd_ = -1;
    }
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { release(); }

    bool held() const noexcept { return fd_ >= 0; }
    void release() noexcept;
    // Removes the lock's file, then releases it (for a folder that is to be left as it was found). A
    // command that opened the old file meanwhile sees that it is gone and takes the lock anew.
    void remove_and_release() noexcept;

  private:
    int fd_ = -1;
    std::filesystem::path file_;
    std::string shared_line_;  // a shared holder's line in the file, taken out again on release
};

// The lock when it was free (its file made when missing, the folder too), else nothing with `holder` filled
// from the file (the holder met, not an earlier one). The file is never opened through a symbolic link.
// Throws std::system_error when the file cannot be opened at all.
std::optional<Lock> try_acquire(const std::filesystem::path& file, const std::string& command,
                                Holder* holder = nullptr);

// A share of the lock for a holder working on the stretch [first, last] (an empty stretch, first > last,
// meets none): nothing, with `holder` filled, when the whole is held or when a running holder's stretch meets
// this one (`holder` names that one then). Throws as try_acquire does.
std::optional<Lock> try_acquire_shared(const std::filesystem::path& file, const std::string& command,
                                       long long first, long long last, Holder* holder = nullptr);

// Who the file says holds it (only looks; does not lock). Of holders that share it, the first still running.
Holder holder_of(const std::filesystem::path& file);

// Every holder the file lists as sharing it, running or not, by pid with its start time (only looks).
std::map<long, long long> shared_starts(const std::filesystem::path& file);

// True when the lock is held now and its file names `pid` as the holder, or as one of those sharing it
// (only looks).
bool held_by(const std::filesystem::path& file, long pid);

// A whole holder takes its name out of the file when it lets go; one that was killed could not. This takes
// out the name of `pid` when the lock is free and the file still names it (nothing else is touched).
void clear_gone(const std::filesystem::path& file, long pid);

// The refusal of a second command, in one wording for every program that takes an episode's lock: what,
// why (naming the holder the file names) and next. `number` 0: the episode's number is not known.
struct Busy {
    std::string what, why, next;
};
Busy busy(int number, const Holder& holder);

// A holder hands the programs it starts its token ("<pid>.<start time>", kv::owned::token()) in the
// environment: a program that finds the token of the live holder of the lock it wants works under that hold
// and takes no lock of its own.
inline constexpr const char* HOLD_ENV = "KV_EPISODE_HOLD";
// Puts this process's token in its environment (its children inherit it) / takes it out again.
void hand_to_children();
void take_back();
// True when the environment carries the token of the process that holds `file` now, as a whole (a shared
// holder hands on no hold).
bool inherited(const std::filesystem::path& file);

}  // namespace kv::lock
