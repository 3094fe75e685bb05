#pragma once
// The reading of the planner's benchmark script as the picture judge would leave it in plan/reading.json:
// every question of the reading answered by a fixed in-process judge, so the record has the shape, the keys
// and the size of a real one (every chunk's phrases and scene, every distinct sentence's thing, search and
// shot, the kit) and is current and complete: a place and things, four phrases and a scene for every chunk,
// a thing, a search and a shot search for every sentence.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "planner_script.h"
#include "kvbase/reading.h"

namespace kvbench {

inline constexpr const char* READING_TOPIC = "A year in the wild north";

// The fixed judge: answers each question by the words its last line asks for.
inline std::optional<kvbase::reading::Json> reading_judge(const std::string&,
                                                          const kvbase::reading::Json& prompts,
                                                          const kvbase::reading::AskOptions&) {
    using kvbase::reading::Json;
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"What kind of place is on screen", "river valley"},
        {"Name eight things", "grey heron, frozen reeds, beech bark, otter, salmon, mist, pines, boulders"},
        {"built or nature", "nature"},
        {"past or present", "present"},
        {"Stock video libraries", "Patagonia, Svalbard, Lapland"},
        {"Which two or three of these categories", "nature, animals, travel"},
        {"things a camera could FILM", "grey heron\nfrozen reeds\nold beech bark\nriver otter"},
        {"Where is the camera", "river bank"},
        {"Name the one thing in this sentence", "heron"},
        {"Write the search of two", "grey heron river"},
        {"SEARCH: the two or three", "SHOT: A grey heron waits in the reeds\nSEARCH: grey heron river"},
        {"YouTube titles", "A Year In The Wild North | Narrated Sleep Documentary"},
        {"YouTube description", "Settle in for a long night by the river. The herons wait in the reeds."},
        {"what this film is",
         "The film follows a river through a northern year. It shows herons and otters."},
        {"how the film moves", "It opens in the spring thaw by the river. It ends in the frozen reeds."},
        {"one long calm sentence",
         "Herons, reeds, beech bark, otters, salmon, mist, pines, boulders, frost and "
         "ice, all of them real."},
        {"twelve search phrases", "grey heron, river otter, salmon run, beech forest"},
        {"COLOURS: two colours",
         "SUBJECT: a grey heron standing in frozen reeds at night\nCOLOURS: silver and blue"},
    };
    Json out = Json::object();
    for (auto it = prompts.begin(); it != prompts.end(); ++it)
        for (const auto& [cue, answer] : answers)
            if (it.value().get<std::string>().find(cue) != std::string::npos) out[it.key()] = answer;
    return out;
}

// The reading record of the benchmark script, kit included.
inline kvbase::reading::Json planner_reading(const std::vector<std::string>& bodies) {
    namespace R = kvbase::reading;
    auto record = R::read_script(READING_TOPIC, bodies, reading_judge, "http://127.0.0.1:1");
    if (!record) throw std::runtime_error("the benchmark script was not read");
    (*record)["kit"] = R::ask_kit(reading_judge, "http://127.0.0.1:1", *record, READING_TOPIC, bodies);
    if (!R::current(*record, READING_TOPIC)) throw std::runtime_error("the benchmark reading is not current");
    return *record;
}

}  // namespace kvbench
