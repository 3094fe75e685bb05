// Regular expressions with Python `re` semantics over UTF-8 text (PCRE2, UTF + UCP, JIT when available).
//
// A Pattern is compiled once and is safe to share between threads; the usual form is
//   static const kv::re::Pattern P{R"(\b(?P<word>\w+)\b)"};
// Offsets (pos, endpos, start, end, span) are byte offsets into the UTF-8 text; Match also gives
// code-point offsets. Invalid patterns throw kv::re::Error; invalid UTF-8 in a subject never matches
// inside the bad bytes but is not an error. A Match holds its own copy of the subject (the matches of one
// finditer/sub/split share one copy).
// Known difference from Python: under IGNORECASE, Python also pairs U+0130 with "i" and U+0131 with "I"
// (through lower/upper); PCRE2 uses Unicode case folding, which does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::re {

enum Flag : unsigned {
    NOFLAG = 0,
    IGNORECASE = 1u << 0,
    MULTILINE = 1u << 1,
    DOTALL = 1u << 2,
    VERBOSE = 1u << 3,
    ASCII = 1u << 4,  // \w \d \s \b limited to ASCII (case-insensitive matching stays Unicode)
};
constexpr unsigned I = IGNORECASE, M = MULTILINE, S = DOTALL, X = VERBOSE, A = ASCII;

// A bad pattern, a bad replacement template, or a matching failure (such as a hit resource limit).
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

constexpr std::size_t npos = static_cast<std::size_t>(-1);

class Pattern;

class Match {
  public:
    // Group text; empty when the group did not take part (use participated() or get() to tell).
    std::string group(int n = 0) const;
    std::string group(std::string_view name) const;
    // The group text, or nullopt when the group did not take part (Python's None).
    std::optional<std::string> get(int n) const;
    std::optional<std::string> get(std::string_view name) const;
    bool participated(int n) const;
    bool participated(std::string_view name) const;
    // Groups 1..n; nullopt for those that did not take part.
    std::vector<std::optional<std::string>> groups() const;
    // Named groups in group order, with their texts (nullopt when they did not take part).
    std::vector<std::pair<std::string, std::optional<std::string>>> groupdict() const;
    int group_count() const;
    // Byte offsets into the subject; -1 for a group that did not take part.
    std::ptrdiff_t start(int n = 0) const;
    std::ptrdiff_t end(int n = 0) const;
    std::pair<std::ptrdiff_t, std::ptrdiff_t> span(int n = 0) const;
    std::ptrdiff_t start(std::string_view name) const;
    std::ptrdiff_t end(std::string_view name) const;
    // Code-point offsets into the subject; -1 for a group that did not take part.
    std::ptrdiff_t cp_start(int n = 0) const;
    std::ptrdiff_t cp_end(int n = 0) const;
    // A replacement template (\1, \g<1>, \g<name>, \n ...) filled with this match's groups.
    std::string expand(std::string_view templ) const;
    // The subject the match was made on.
    const std::string& string() const { return *subject_; }
    std::size_t pos() const { return pos_; }
    std::size_t endpos() const { return endpos_; }

  private:
    friend class Pattern;
    int index_of(std::string_view name) const;
    std::shared_ptr<const std::string> subject_;
    std::shared_ptr<const void> pattern_;  // keeps the compiled pattern alive for group names
    std::vector<std::ptrdiff_t> offsets_;  // start/end pairs, -1 when not set
    std::size_t pos_ = 0, endpos_ = 0;
};

class Pattern {
  public:
    explicit Pattern(std::string_view pattern, unsigned flags = NOFLAG);

    const std::string& pattern() const;
    unsigned flags() const;
    int group_count() const;
    // Index of a named group, or -1.
    int group_index(std::string_view name) const;

    // Python's pattern.search / match / fullmatch (pos and endpos in bytes; endpos ends the text there).
    std::optional<Match> search(std::string_view s, std::size_t pos = 0, std::size_t endpos = npos) const;
    std::optional<Match> match(std::string_view s, std::size_t pos = 0, std::size_t endpos = npos) const;
    std::optional<Match> fullmatch(std::string_view s, std::size_t pos = 0, std::size_t endpos = npos) const;

    std::vector<Match> finditer(std::string_view s, std::size_t pos = 0, std::size_t endpos = npos) const;
    // Python's findall for a pattern with no group (whole matches) or one group (that group);
    // a pattern with several groups throws Error: use findall_tuples.
    std::vector<std::string> findall(std::string_view s, std::size_t pos = 0,
                                     std::size_t endpos = npos) const;
    // Python's findall for several groups: one tuple per match, "" for groups that did not take part.
    std::vector<std::vector<std::string>> findall_tuples(std::string_view s, std::size_t pos = 0,
                                                         std::size_t endpos = npos) const;

    using Replacer = std::function<std::string(const Match&)>;
    // count 0 replaces every match.
    std::string sub(std::string_view templ, std::string_view s, std::size_t count = 0) const;
    std::string sub(const Replacer& repl, std::string_view s, std::size_t count = 0) const;
    std::pair<std::string, std::size_t> subn(std::string_view templ, std::string_view s,
                                             std::size_t count = 0) const;
    std::pair<std::string, std::size_t> subn(const Replacer& repl, std::string_view s,
                                             std::size_t count = 0) const;

    // Python's split: the groups' texts are included between the pieces ("" for a group that did not take
    // part, where Python gives None). maxsplit 0 splits everywhere.
    std::vector<std::string> split(std::string_view s, std::size_t maxsplit = 0) const;

  private:
    std::optional<Match> once(int mode, std::string_view s, std::size_t pos, std::size_t endpos) const;
    // Calls each() for every match from pos, with Python's rule for empty matches; limit 0 is no limit.
    void scan(std::string_view s, std::size_t pos, std::size_t endpos, std::size_t limit,
              const std::function<void(const Match&)>& each) const;
    // The match that the engine's offsets describe: start/end pairs for groups 0..groups.
    Match made(std::shared_ptr<const std::string> subject, std::size_t pos, std::size_t endpos,
               const std::size_t* offsets, int groups) const;
    std::shared_ptr<const void> impl_;
};

// Python's re.escape: a backslash before each of ()[]{}?*+-|^$\.&~# and white space.
std::string escape(std::string_view literal);

// One-off forms that compile the pattern each call; prefer a static Pattern in code that runs often.
std::optional<Match> search(std::string_view pattern, std::string_view s, unsigned flags = NOFLAG);
std::optional<Match> match(std::string_view pattern, std::string_view s, unsigned flags = NOFLAG);
std::optional<Match> fullmatch(std::string_view pattern, std::string_view s, unsigned flags = NOFLAG);
std::string sub(std::string_view pattern, std::string_view templ, std::string_view s, std::size_t count = 0,
                unsigned flags = NOFLAG);
std::vector<std::string> split(std::string_view pattern, std::string_view s, std::size_t maxsplit = 0,
                               unsigned flags = NOFLAG);
std::vector<std::string> findall(std::string_view pattern, std::string_view s, unsigned flags = NOFLAG);

}  // namespace kv::re
