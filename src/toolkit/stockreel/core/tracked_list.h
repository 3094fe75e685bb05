// A list of texts that is stamped anew on every change, so a reading made from it can tell in one compare
// that the list is still the one it was read from. The reject list and the creature words are asked after
// for every clip a pool grades, and comparing them entry by entry cost more than most of the judgement.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace stockreel {

// A stamp unique across the process for the life of the run, never 0.
std::uint64_t fresh_stamp();

class TrackedList {
  public:
    using List = std::vector<std::string>;
    using value_type = std::string;
    using size_type = List::size_type;
    using const_iterator = List::const_iterator;
    using iterator = const_iterator;  // entries change only through the members below, which restamp

    TrackedList() = default;
    TrackedList(List v) : v_(std::move(v)) {}
    TrackedList(std::initializer_list<std::string> v) : v_(v) {}
    TrackedList(const TrackedList& o) : v_(o.v_) {}
    TrackedList(TrackedList&& o) noexcept : v_(std::move(o.v_)) { o.touch(); }
    TrackedList& operator=(const TrackedList& o) {
        if (this != &o) assign_list(o.v_);
        return *this;
    }
    TrackedList& operator=(TrackedList&& o) noexcept {
        if (this != &o) {
            v_ = std::move(o.v_);
            touch();
            o.touch();
        }
        return *this;
    }
    TrackedList& operator=(List v) {
        v_ = std::move(v);
        touch();
        return *this;
    }
    TrackedList& operator=(std::initializer_list<std::string> v) {
        v_ = v;
        touch();
        return *this;
    }

    const List& list() const { return v_; }
    operator const List&() const { return v_; }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }
    size_type size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    const std::string& operator[](size_type i) const { return v_[i]; }
    const std::string& front() const { return v_.front(); }
    const std::string& back() const { return v_.back(); }

    void push_back(std::string s) {
        v_.push_back(std::move(s));
        touch();
    }
    template <class... Args>
    void assign(Args&&... args) {
        v_.assign(std::forward<Args>(args)...);
        touch();
    }
    void clear() {
        v_.clear();
        touch();
    }

    // Unique across the process for the life of the run: equal stamps mean the same list, unchanged.
    std::uint64_t stamp() const { return stamp_; }

    friend bool operator==(const TrackedList& a, const TrackedList& b) { return a.v_ == b.v_; }
    friend bool operator==(const TrackedList& a, const List& b) { return a.v_ == b; }

  private:
    static std::uint64_t next_stamp() { return fresh_stamp(); }
    void assign_list(const List& v) {
        v_ = v;
        touch();
    }
    void touch() { stamp_ = next_stamp(); }

    List v_;
    std::uint64_t stamp_ = next_stamp();
};

}  // namespace stockreel
