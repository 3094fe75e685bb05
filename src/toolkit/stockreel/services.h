// The services a layer of the downloader calls before the unit that provides them is part of the program:
// one member per service, named as its function without the leading underscore. An empty member means the
// service is not there, and its caller takes the fallback it states. The start-up sets a member once the
// unit that provides the service is built.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/banned.h"
#include "toolkit/stockreel/candidate.h"

namespace stockreel {

// One sentence of the script: its sentence key, its text and the chunk whose heading stands above it (0
// before the first heading).
struct SentenceInChunk {
    std::string key;
    std::string text;
    std::int64_t chunk = 0;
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
    // The seeing route's answer for a batch (batch, want, passage); absent: the judged route is taken.
    std::function<Candidates(const Candidates&, int, const std::string&)> seeing_batch;
    // The ffmpeg program to run, "" when none answers; absent: none.
    std::function<std::string()> ffmpeg;
    // The progress record (label, index, count, folder, target total); absent: nothing is written.
    std::function<void(const std::string&, std::int64_t, std::int64_t, const std::string&, std::int64_t)>
        write_progress;
    // Stamps the fit grade on every record of a batch (batch, own, subj, must, people, pictured, enough,
    // night, apart); absent: nothing is stamped.
    std::function<void(const Candidates&, const std::vector<std::string>&, const std::vector<std::string>&,
                       const std::vector<std::string>&, bool, Pictured, bool, bool, const std::string&)>
        grade_batch;
    // True when the judge's sentence of the candidate's frame names every word of its sentence's own thing;
    // absent: false.
    std::function<bool(const Candidate&)> frame_names_thing;
};

// The one set of services of the run.
Services& services();

}  // namespace stockreel
