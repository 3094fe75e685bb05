// The seeing route of the larger picture judge (the one served through llama.cpp): candidates shown to it side
// by side beside their sentence, the shot numbers it names kept, place questions on each pick, the links it saw
// and picked for no sentence spent for good, and the script's sentences in the order they are spoken. Every
// exchange runs on the main thread, one at a time; only thumbnail fetches run on workers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// The route's run memory: the judge has no /look; the links seen and picked for no sentence (link -> clip, in
// the order loaded, then spent); the candidates picked or passed over beside a sentence (key, sentence).
struct SeeingMemory {
    bool LOOK_OFF = false;
    kv::json::Json SEEN_NO = kv::json::Json::object();
    std::set<std::pair<std::string, std::string>> PICKED;
    std::set<std::pair<std::string, std::string>> NOT_FOR;
};
SeeingMemory& seeing_memory();
void reset_seeing();

// The waits of the look exchanges (connect and stall limits, no total limit). Tests lower them.
struct SeeingWaits {
    double look = 900.0;
    double place = 600.0;
};
SeeingWaits& seeing_waits();

// One question of a look: its id, its prompt and its pictures (base64 JPEG), numbered from 1 in order.
struct LookItem {
    std::string id;
    std::string prompt;
    std::vector<std::string> images;
};

// True while a judge answers, it is the llama.cpp one and it has a /look.
bool _seeing();
// One POST /look with PICK_GRAMMAR: the answers by id; an empty object when the judge did not answer.
kv::json::Json _look(const std::vector<LookItem>& items);
// The shot numbers the answer names, in its order, each once, each from 1 to `n`; an answer that is not text
// is read as its JSON text.
std::vector<std::int64_t> _picked(const kv::json::Json* answer, std::int64_t n);
std::vector<std::int64_t> _picked(std::string_view answer, std::int64_t n);
// Reads clips/_seen_no.json into SEEN_NO and spends every link it holds.
void _load_seen_no();
// Writes SEEN_NO whole to clips/_seen_no.json; an operating-system error is ignored.
void _save_seen_no();
// Writes one of the route's files in clips/ whole: indent 1, ASCII escapes, no final line end, through a
// temporary file; an operating-system error is ignored.
void write_route_file(std::string_view name, const kv::json::Json& doc);

// The shots (index, picture) both place questions refuse; `answered` receives the indexes the first one
// answered.
std::set<std::int64_t> _place_refused(const std::string& title,
                                      const std::vector<std::pair<std::int64_t, std::string>>& shots,
                                      std::vector<std::int64_t>* answered = nullptr);

// The candidates of a batch the judge picks by sight, at most `want` (0: no limit).
Candidates _seeing_batch(const Candidates& batch, int want, const std::string& passage);

// The last picks file clips/_picks.json as an object; an empty object when it is missing, unreadable (a
// byte-order mark included), not JSON or no object. Never fails; caches nothing.
kv::json::Json _read_picks();

// A pool clip as the picks see it: its relative path, the indexes of the script sentences it was fetched for,
// and the chunks of the passages it was fetched for.
struct PoolClip {
    std::string rel;
    std::vector<std::int64_t> own;
    std::vector<std::int64_t> chunks;
};
// The clip's frame file in clips/_seen: named by its registry row's SHA-1 when that is 40 hexadecimal digits,
// else by its path with every "/" as "__".
std::filesystem::path frame_file(const std::string& rel);
// The clip's frame as base64 JPEG, cut once with _frame_of and kept; "" when there is none. Touches only its
// own frame file, so it may run on worker threads.
std::string frame(const std::string& rel);
// How far the clip stands from sentence `i` of chunk `chunk`: the nearest own sentence, else 1.5 for one of
// its passage chunks or 20 plus the gap to the nearest, else 99.
double distance(const PoolClip& c, std::int64_t i, std::int64_t chunk);
// True when the clip's registry row marks it as made from a still photograph (field 7 "photo").
bool _still(const std::string& rel);

// The script's sentences in script order, each key once, read afresh from EP_DIR/script.txt.
std::vector<SentenceInChunk> _script_sentences_in_order();

// The title in every prompt when the film has none.
inline constexpr std::string_view UNTITLED_FILM = "a calm documentary";

// For each sentence, at its position in `sents`, the paths of the PICK_NEAR clips of `clips` nearest to it,
// nearest first: by distance, then by path.
std::vector<std::vector<std::string>> nearest_clips(const std::vector<PoolClip>& clips,
                                                    const std::vector<SentenceInChunk>& sents);
// The pool pick: every sentence shown beside the frames of its nearest pool clips, the judge's picks written
// to clips/_picks.json; with `drop`, the clips picked for no sentence they were shown beside, and those the
// place check refused, leave the pool for good. Answers the clips that left.
std::int64_t _pick_pool(bool drop);
// Every sentence the last picks left without a shot searched once more, with a search the judge writes;
// answers the clips that came.
std::int64_t _search_again();

// The frame gate of one gathered batch (frame_gate.cpp), the seeing route when it is on: the candidates kept,
// in batch order (at most `want` when it is not 0).
Candidates _judge_batch(const Candidates& batch, const TextList& own, const TextList& subj,
                        const TextList& must, bool people, Pictured pictured, bool place_enough, bool night,
                        int want, const std::string& apart, const std::string& passage, bool general);

}  // namespace stockreel
