// The no-duplicate registry's rows in memory (registry.h): the rows by relative path, the byte-size index
// download workers read, and the spent links, ids and contents.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/json.h"
#include "toolkit/stockreel/core/tracked_list.h"

namespace stockreel {

using Row = kv::json::Json;

// The rows by relative path, in the order they were found or first registered: a row registered again keeps
// its place, and removing one leaves the others in order.
class FileInfo {
  public:
    using Entry = std::pair<std::string, Row>;
    using List = std::list<Entry>;

    FileInfo() = default;
    FileInfo(const FileInfo& other) { *this = other; }
    FileInfo& operator=(const FileInfo& other);
    FileInfo(FileInfo&& other) noexcept;
    FileInfo& operator=(FileInfo&& other) noexcept;

    // A row reached through this may be changed, so it restamps the registry.
    Row* find(std::string_view rel);
    const Row* find(std::string_view rel) const;
    bool contains(std::string_view rel) const { return find(rel) != nullptr; }
    // Stores the row under `rel`: in its old place when there is one, else at the end.
    void set(const std::string& rel, Row row);
    // False when there was no such row.
    bool erase(std::string_view rel);
    void clear();
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    List::const_iterator begin() const { return items_.begin(); }
    List::const_iterator end() const { return items_.end(); }

    // Stamped anew on every change (and on every row handed out for changing), so a reading worked out from
    // the rows can tell in one compare that they are still the ones it read.
    std::uint64_t stamp() const { return stamp_; }

  private:
    void touch();

    List items_;
    std::unordered_map<std::string, List::iterator> at_;
    std::uint64_t stamp_ = fresh_stamp();
};

// Byte size -> the relative path last loaded or registered with it, safe to read while the main thread
// writes.
class SizeIndex {
  public:
    SizeIndex() = default;
    SizeIndex(const SizeIndex& other);
    SizeIndex& operator=(const SizeIndex& other);

    void set(std::int64_t size, const std::string& rel);
    bool contains(std::int64_t size) const;
    std::optional<std::string> get(std::int64_t size) const;
    // Drops the entry only while it names `rel`.
    void erase_if_names(std::int64_t size, std::string_view rel);
    void clear();
    std::size_t size() const;

  private:
    mutable std::mutex mu_;
    std::unordered_map<std::int64_t, std::string> map_;
};

using TextSet = std::unordered_set<std::string>;
using HashIndex = std::unordered_map<std::string, std::string>;  // content hash -> the pool path holding it

}  // namespace stockreel
