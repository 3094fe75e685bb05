#pragma once
// The fault plan: what the stand-in library does wrong, and when. Read again at every request, so a test may
// change it while the library runs. {"rules": [...], "limits": {...}}
//
// A rule, the first that applies wins:
//   "route"   which requests: "pexels" (video search), "pexels-photo", "pixabay" (video search),
//             "pixabay-photo", "commons", "search" (any of those), "file" (GET of a file), "head" (HEAD of
//             a file), "thumb" (thumbnails and previews), "any"
//   "query"   only searches whose text contains this
//   "id"      only files and thumbnails of this entry (a blob's id is its length)
//   "skip"    let this many matching requests through first
//   "times"   then apply this often (default always)
//   "fault"   "status"        answer "status" with "headers" (a value "+N" becomes now + N as a Unix time)
//                             and "body" (a text, or JSON)
//             "slow"          the answer starts "seconds" late
//             "stall"         send "after" bytes (default half), then nothing for "seconds" (default 30, or
//                             until shutdown), then the rest
//                             (both with "until": a path, the hold ends once that file exists, at most
//                             "seconds", default 600: a test lets a held answer go when it has seen enough)
//             "cut"           announce the whole length, send "after" bytes (default half), close
//             "hang"          never answer (until shutdown)
//             "ignore_range"  200 and the whole file whatever the Range
//             "head_size"     a HEAD answers "bytes" as its length
//             "redirect"      302 to "location"
//             "not_json"      a search answers a page that is not JSON
//             "bad_utf8"      a search answers JSON with a byte that is not UTF-8
//             "drop_link"     the widest Pexels file of each video has no "link"
//             "endless"       a file answers 200 with no length and bytes until the client stops reading
//             "serve_file"    a file answers the bytes of the file at "path" in its place
//             "pad"           a file answers 200 with no length: its first "keep" bytes (default 65536)
//                             over and over, "bytes" in all (default until the client stops reading)
//
// "limits": {"pexels": {"calls": n, "window": s}, "pixabay": {...}}: a family's searches beyond n in the
// trailing s seconds are refused with 429, Pexels with X-Ratelimit-Reset (the Unix time the oldest call
// leaves the window), Pixabay with Retry-After (the seconds until then).
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.h"

namespace stock {

using kv::json::Json;

// What a rule is matched against.
struct Asked {
    std::string route;   // as in the rules
    std::string search;  // the search text (searches)
    std::string id;      // the entry id (files, thumbnails)
};

struct Refusal {
    std::string header;  // "X-Ratelimit-Reset" or "Retry-After"
    long long value = 0;
};

class Faults {
  public:
    explicit Faults(std::optional<std::filesystem::path> plan) : plan_(std::move(plan)) {}

    Json plan() const;
    // The rule that applies to this request, counting it against every rule it matches.
    std::optional<Json> pick(const Json& plan, const Asked& asked);
    // A refusal when the family is over its limit; otherwise the call is counted.
    std::optional<Refusal> over_limit(const Json& plan, const std::string& family, double now);

  private:
    std::optional<std::filesystem::path> plan_;
    std::mutex lock_;
    std::map<std::string, long> seen_;  // per rule (by its text): the matching requests so far
    std::map<std::string, std::deque<double>> calls_;
};

// "+N" as now + N (a Unix time), any other value as it stands.
std::string header_value(const Json& value, double now);

}  // namespace stock
