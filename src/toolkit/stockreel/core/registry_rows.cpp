/*
 * Keeps the rows in a list for their order and a hash map of list iterators for lookup by path,
 * with a separate mutex-guarded map from byte size to path. Changing the rows renews their stamp,
 * which tells a cached reading that it is stale. FileInfo takes no lock of its own, unlike
 * SizeIndex.
 */
#include "toolkit/stockreel/core/registry_rows.h"

#include <iterator>

namespace stockreel {

// The map holds iterators into its own list, so a copied map would point into the other's rows;
// each row is set again instead.
FileInfo& FileInfo::operator=(const FileInfo& other) {
    if (this == &other) return *this;
    clear();
    for (const auto& [rel, row] : other.items_) set(rel, row);
    return *this;
}

// Moving a list keeps its iterators valid, so the moved map still fits it.
FileInfo::FileInfo(FileInfo&& other) noexcept : items_(std::move(other.items_)), at_(std::move(other.at_)) {
    other.touch();
}

FileInfo& FileInfo::operator=(FileInfo&& other) noexcept {
    if (this == &other) return *this;
    items_ = std::move(other.items_);
    at_ = std::move(other.at_);
    touch();
    other.touch();
    return *this;
}

void FileInfo::touch() {
    stamp_ = fresh_stamp();
}

Row* FileInfo::find(std::string_view rel) {
    touch();
    auto it = at_.find(std::string(rel));
    return it == at_.end() ? nullptr : &it->second->second;
}

const Row* FileInfo::find(std::string_view rel) const {
    auto it = at_.find(std::string(rel));
    return it == at_.end() ? nullptr : &it->second->second;
}

void FileInfo::set(const std::string& rel, Row row) {
    touch();
    if (auto it = at_.find(rel); it != at_.end()) {
        it->second->second = std::move(row);
        return;
    }
    items_.emplace_back(rel, std::move(row));
    at_.emplace(rel, std::prev(items_.end()));
}

bool FileInfo::erase(std::string_view rel) {
    auto it = at_.find(std::string(rel));
    // A miss returns before the restamp, so cached readings stay good.
    if (it == at_.end()) return false;
    touch();
    // The list goes first, because its iterator is read from the map entry erased next.
    items_.erase(it->second);
    at_.erase(it);
    return true;
}

void FileInfo::clear() {
    touch();
    items_.clear();
    at_.clear();
}

SizeIndex::SizeIndex(const SizeIndex& other) {
    std::lock_guard hold(other.mu_);
    map_ = other.map_;
}

// Never holds both locks, so two indexes assigned to each other at once cannot deadlock.
SizeIndex& SizeIndex::operator=(const SizeIndex& other) {
    if (this == &other) return *this;
    std::unordered_map<std::int64_t, std::string> copy;
    {
        std::lock_guard hold(other.mu_);
        copy = other.map_;
    }
    std::lock_guard hold(mu_);
    map_ = std::move(copy);
    return *this;
}

void SizeIndex::set(std::int64_t size, const std::string& rel) {
    std::lock_guard hold(mu_);
    map_[size] = rel;
}

bool SizeIndex::contains(std::int64_t size) const {
    std::lock_guard hold(mu_);
    return map_.count(size) != 0;
}

std::optional<std::string> SizeIndex::get(std::int64_t size) const {
    std::lock_guard hold(mu_);
    auto it = map_.find(size);
    return it == map_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// After set(500, "a") and set(500, "b"), dropping "a" leaves the entry, which now names "b".
void SizeIndex::erase_if_names(std::int64_t size, std::string_view rel) {
    std::lock_guard hold(mu_);
    auto it = map_.find(size);
    if (it != map_.end() && it->second == rel) map_.erase(it);
}

void SizeIndex::clear() {
    std::lock_guard hold(mu_);
    map_.clear();
}

std::size_t SizeIndex::size() const {
    std::lock_guard hold(mu_);
    return map_.size();
}

}  // namespace stockreel
