// The services a layer of the downloader calls before the unit that provides them is part of the program:
// one member per service, named as its function without the leading underscore. An empty member means the
// service is not there, and its caller takes the fallback it states. The start-up sets a member once the
// unit that provides the service is built.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/core/plan_values.h"

namespace stockreel {

// One sentence of the script: its sentence key, its text and the chunk whose heading stands above it (0
// before the first heading).
struct SentenceInChunk {
    std::string key;
    std::string text;
    std::int64_t chunk = 0;
};

// One folder fill: the folder, its searches, its target, its demanded words, the card's people flag and
// categories, whether it is the general pass's one rung, the card's family apart from the place and its
// picture mark.
struct FillRequest {
    std::filesystem::path d;
    std::vector<std::string> queries;
    std::int64_t target = 0;
    std::optional<std::vector<std::string>> must;
    bool people = false;
    std::vector<std::string> categories;
    bool general = false;
    std::string apart;
    bool pictured = false;  // a card whose subject no camera has filmed
    bool operator==(const FillRequest&) const = default;
};

struct Services {
    // Whether the seeing route is on for this run; absent: off.
    std::function<bool()> seeing;
    // The script's sentences in script order, each key once, read afresh on every call: empty when the
    // script cannot be read; a script that cannot be decoded throws. Absent: no sentences.
    std::function<std::vector<SentenceInChunk>()> script_sentences_in_order;
    // The picks file as a map, read afresh on every call; an empty map when there is none. Absent: no picks.
    std::function<kv::json::Json()> read_picks;

    // The frame gate of one gathered batch (batch, own, subj, must, people, pictured, place_enough, night,
    // want, apart, passage, general); absent: the batch as gathered.
    std::function<Candidates(const Candidates&, const std::vector<std::string>&, const std::vector<std::string>&,
                             const std::vector<std::string>&, bool, Pictured, bool, bool, int, const std::string&,
                             const std::string&, bool)>
        judge_batch;
    // A search without its hour phrase, given the place's name words; absent: "".
    std::function<std::string(const std::string&, const std::vector<std::string>&)> without_hour;
    // Plainer searches for a folder's searches that found nothing (folder, searches, passage); absent: none.
    std::function<std::vector<std::pair<std::string, std::string>>(const std::string&, const std::vector<std::string>&,
                                                                   const std::string&)>
        asked_again;

    // The folder filler's questions and its ladder memory of the run, read by the run's accounts.
    // A folder's searches' queries key; absent: no folder has a present key (so no ladder counts as ended).
    std::function<std::string(const std::vector<std::string>&)> queries_key;
    // The folders whose card is scenery by the plan's word; absent: none.
    std::function<std::set<std::string>()> scenery_dirs;
    // A folder's class from its own words and the scenery set; absent: "scene".
    std::function<std::string(const std::string&, const std::vector<std::string>&,
                              const std::set<std::string>&)>
        card_class;
    // The clips of its own subject a folder must hold (folder, own words, target, scenery set); absent: 0.
    std::function<std::int64_t(const std::string&, const std::vector<std::string>&, std::int64_t,
                               const std::set<std::string>&)>
        floor_strong;
    // The queries key under which a folder's ladder was last recorded as ended; absent: none.
    std::function<std::optional<std::string>(const std::string&)> ladder_ended;
    // The rung tags walked for a folder in this run, in the order first walked; absent: none.
    std::function<std::vector<std::string>(const std::string&)> walked;
    // The clips each rung took in each folder in this run, {folder: {tag: n}} in first-taken order; absent:
    // {}.
    std::function<kv::json::Json()> runglog;

    // The judge's passes over the pool before the purge judges it, each given every registry key in
    // ascending order: the describing pass writes a caption of its own file for every clip the judge can
    // describe, the tile pass the tile sentences of the clips owed them. Absent: they do nothing, as without
    // a judge.
    std::function<void(const std::vector<std::string>&)> caption_clips;
    std::function<void(const std::vector<std::string>&)> tile_clips;

    // The run's neighbours (folder filling, the general pass, the search's state, the seeing route).
    // Fills one folder toward its target and answers the clips it holds; absent: the folder is made and its
    // ".mp4" entries counted, nothing is fetched.
    std::function<std::int64_t(const FillRequest&)> fill_folder;
    // The seeing route: the picks (answering the clips dropped); the sentences searched again (answering the
    // clips that came). Absent: 0, 0.
    std::function<std::int64_t(bool)> pick_pool;
    std::function<std::int64_t()> search_again;
    // A wait of `seconds` that hands the card to another program at the gate's pause points (the stage names
    // the pause), as the picture judge's control waits; absent: the network layer's sleep.
    std::function<void(double, const std::string&)> judge_wait;
};

// The one set of services of the run.
Services& services();

}  // namespace stockreel
