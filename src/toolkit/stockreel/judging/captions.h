// The captions ledger clips/_captions.json: every answer of the picture judge about a picture, kept across
// runs, {"version": 2, "judge": question, "tiles": tile version, "captions": {key: entry}} on one compact line.
// A key is a pool clip's registry key ("folder/NN.mp4") or a candidate's key (describe.h); an entry holds, in
// this order, "desc", "things", "sha" (the SHA-1 of the clip file its sentence describes), "tiles" and "frame".
// The ledger in memory is state().CAPTIONS, on the main thread only; the grader and the montager read the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/stockreel/core/candidate.h"

namespace stockreel {

// Reads the file into the ledger; a damaged file prints one line and the run starts with an empty ledger.
void _load_captions();
// Forgets every sentence written for another question of the judge, once a judge answers (`judge_on` is
// asked only when there is something to forget); answers how many went. The run passes _judge_on.
std::int64_t _forget_old_captions(const std::function<bool()>& judge_on);
// Saves when the ledger changed since the last save.
void _flush_captions();
// Saves now; never throws. The ledger counts as saved only once the file was replaced.
void _save_captions();
// The ledger's file text.
std::string captions_text();
// A candidate that became the pool clip `rel`: its entry, when the ledger holds one, copied under `rel` with
// "sha" set to the clip file's SHA-1; the candidate's own entry stays.
void copy_caption(const Candidate& candidate, const std::string& rel, const std::string& sha);

}  // namespace stockreel
