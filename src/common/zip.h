#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::zip {

struct Member {
    std::string name;
    std::uint64_t size = 0;        // uncompressed, as the archive states it
    std::optional<unsigned> mode;  // the Unix mode, when the archive was made on a Unix-like system
    bool is_dir = false;           // a name ending in "/", or a folder's mode
    bool is_symlink = false;       // a symbolic link's mode
};

// The members in archive order; nothing when the archive cannot be opened (`why` says why).
std::optional<std::vector<Member>> list(const std::filesystem::path& archive, std::string* why = nullptr);

// One member's bytes by exact name. Nothing when the archive cannot be opened, the member is missing, or it
// holds more than `max_bytes` (the cap holds even when the archive understates the size).
std::optional<std::string> read_member(const std::filesystem::path& archive, const std::string& name,
                                       std::uint64_t max_bytes, std::string* why = nullptr);

// Member `index` (archive order) handed to `write` in pieces as it is decompressed. False, with `why`, when
// the archive cannot be opened, the member is damaged (a bad checksum included) or `write` answers false.
bool stream_member(const std::filesystem::path& archive, std::size_t index,
                   const std::function<bool(std::string_view)>& write, std::string* why = nullptr);

// Every member's name and bytes, in the order of the central directory. Nothing when the archive cannot be
// opened or any member cannot be read whole or holds more than `max_bytes` (`why` says which).
struct Entry {
    std::string name;
    std::string data;
};
std::optional<std::vector<Entry>> read_all(const std::filesystem::path& archive, std::uint64_t max_bytes,
                                           std::string* why = nullptr);

}  // namespace kv::zip
