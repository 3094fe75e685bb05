#pragma once
// The seeing route's tests: the stand-in picture judge as the larger judge, the route's memory fresh for each
// run, and pictures the judge reads.
#include <string>
#include <utility>
#include <vector>

#include "judging_fixture.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/seeing.h"

namespace judging_test {

// The larger judge for a run, the route's memory fresh.
struct SeeingRun : JudgedRun {
    explicit SeeingRun(Json faults = Json::object()) : JudgedRun(llama(std::move(faults))) {
        reset_seeing();
        seeing_waits() = SeeingWaits{};
    }
    ~SeeingRun() {
        reset_seeing();
        seeing_waits() = SeeingWaits{};
    }
    static Json llama(Json faults) {
        faults["llama"] = true;
        return faults;
    }
    void plan(Json faults) const { JudgedRun::plan(llama(std::move(faults))); }
    std::vector<Json> looks(std::size_t n) const { return judge.requests("/look", n); }
};

// A picture the stand-in judge reads: a JPEG whose comment names its words, in base64.
inline std::string picture(const std::string& words) { return base64(marked_jpeg("words: " + words)); }

}  // namespace judging_test
