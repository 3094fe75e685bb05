// The plan maps of the run: how long each card folder is on screen and how many distinct narration sentences
// each card serves, from the card list, the episode's script.txt and plan/spans.json. Two are worked out at
// start; three are built on their first question and kept, an empty map included, so a plan edited while the
// downloader runs counts from its next run. They are built and read on the run's main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/plan_values.h"
#include "toolkit/stockreel/plan/map_tool.h"

namespace stockreel {

inline constexpr double WORDS_PER_MINUTE = 171.0;  // the narrator's speaking rate
inline constexpr double SECONDS_PER_CHUNK_FLOOR = 5.0;

// A plan record's chunk number: a number cut to its whole part, or a text of digits; anything else, or
// nothing, counts as 0.
std::int64_t start_of(const Json* v);

// The chunks each folder is on screen: every card runs from its chunk to the next card's in (chunk, idx)
// order (a card without a chunk sorts at 1 and, as the next card, ends the one before at n_chunks + 1), at
// least 1; the last runs through the last chunk; the runs of one folder add up.
FolderChunks span_chunks_by_dir(const std::vector<Card>& creatures, std::int64_t n_chunks);

// Spoken seconds of the average chunk: the script's words (runs of ASCII letters, digits and apostrophes,
// chunk header lines left out) per chunk over the words a second, at least SECONDS_PER_CHUNK_FLOOR;
// SECONDS_PER_CHUNK_DEFAULT when the script cannot be read, has no words, or n_chunks is 0.
double seconds_per_chunk(const std::filesystem::path& script_path, std::int64_t n_chunks,
                         double wpm = WORDS_PER_MINUTE);

// The three maps built on first use (cells of the run state); each reads plan/spans.json or the card list
// once. A missing or broken plan file gives empty maps, without a word.
const SpanAt& _span_sentences_at();
const DirChunks& _dir_chunks();
const SpanSentences& _span_sentences();

// How many distinct sentences the card's own plan entry serves: in a group of several entries, those of the
// entries starting at a chunk of the card folder's cards; else (or when none does) the whole group's. 0 when
// the plan maps no sentences for its footage.
std::int64_t _sentences_served(const Card& card);

}  // namespace stockreel
