#pragma once
// The encode and finish stages against the card's ffmpeg stand-in: an episode started, its plan and log,
// small real clips, and a Render set up as the run sets it up.

#include <sstream>
#include <string>
#include <vector>

#include "common/fs.h"
#include "support/capture.h"
#include "toolkit/montager/encode.h"
#include "toolkit/montager/episode.h"

namespace montager_test {

inline const std::string CARD_FFMPEG = std::string(KV_BINARY_DIR) + "/standins/card-ffmpeg/bin/ffmpeg";

class Render : public Episode {
  protected:
    Render() {
        start();
        fs::create_directories(mod_tmp());
        r.ffmpeg = CARD_FFMPEG;
        r.enc = "av1_nvenc";
        r.vf = "scale=64:36:force_original_aspect_ratio=increase:flags=lanczos,crop=64:36,setsar=1,format=yuv420p,"
               "fps=30";
        r.tmp = mod_tmp();
        // The machine of the worker count: 15 cores and memory enough for six encoders.
        r.cores = 15;
        plan(Json::object());
    }
    static std::string mod_tmp() { return montager::mod().TMP; }
    void plan(const Json& p) const { kv_test::spit(plan_file, p.dump()); }
    // The stand-in's log: one record per call.
    std::vector<Json> calls() const {
        std::vector<Json> out;
        std::istringstream in(kv::fs::read_text(log_file).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (auto j = kv::json::try_parse(line); j.ok()) out.push_back(j.value);
        return out;
    }
    montager::Segment shot(const std::string& clip, double off = 0.0, double length = 1.0,
                           const std::string& tag = "creature:1") const {
        montager::Segment s;
        s.clip = clip;
        s.offset = off;
        s.length = length;
        s.tag = tag;
        s.cls = "creature";
        return s;
    }
    std::string printed(const std::function<void()>& f) const {
        kv_test::CapturedStdout captured;
        f();
        return captured.take();
    }

    const fs::path plan_file = dir.path / "card-plan.json", log_file = dir.path / "card-calls.jsonl";
    Env plan_env{"KV_CARD_FFMPEG_PLAN", plan_file.string()};
    Env log_env{"KV_CARD_FFMPEG_LOG", log_file.string()};
    Env gate_off{"EPISODE_GPU_GATE", std::nullopt};
    Env memory{"KV_MEM_AVAILABLE_MB", "60000"};
    montager::Render r;
};

}  // namespace montager_test
