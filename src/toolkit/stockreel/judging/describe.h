// The picture judge's describe route as the downloader asks it (POST /describe), the thumbnails it sends
// inline, and the key under which the ledger files a candidate's answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/rules/vocab_judge.h"

namespace stockreel {

// JUDGE_FAILS, JUDGE_BATCH and THUMB_WORKERS: vocab_judge.h.
inline constexpr std::size_t THUMB_MAX_BYTES = 3145728;
inline constexpr double THUMB_TIMEOUT = 20.0;

// One picture under its key: "image" with a thumbnail's base64 text, or "path" with a JPEG file's full path.
struct PictureItem {
    std::string key;
    std::string kind;  // "image" or "path"
    std::string value;
};

// Standard base64 of the bytes, as pictures travel to the judge.
std::string base64(std::string_view bytes);
// The wait for a describe answer of `items` pictures: 120 s and 30 s for each.
double _describe_timeout(std::size_t items);
// The judge's answers by id and question name; none when it did not answer, answered another question or
// is left alone. Main thread only.
std::optional<kv::json::Json> _ask_judge(const std::vector<PictureItem>& items,
                                         const std::vector<std::string>& questions = {});
// Asks the default questions and files every sentence in the ledger; answers how many were filed.
int _describe(const std::vector<PictureItem>& items);
// The base64 text of the picture at `url`, or "" when it cannot be fetched or is over THUMB_MAX_BYTES (the
// candidate is then judged by its page words). Safe on any thread.
std::string _thumb_b64(const std::string& url);

}  // namespace stockreel
