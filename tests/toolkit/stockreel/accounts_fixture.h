#pragma once
// A run state for the run's accounts (grades, progress, ladder report, credits): cards, zones and registry
// rows set by hand, the folder filler's answers put in as the filler gives them, and an episode folder on
// disk for the files.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/clock.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "toolkit/stockreel/core/services.h"
#include "toolkit/stockreel/core/state.h"

namespace accounts_test {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using Texts = std::vector<std::string>;

// A registry row of `fields` fields with its tier in field 9 when it has one; "" reads as unmeasured.
inline Json row(std::size_t fields, const Json& tier = "", const std::string& src = "", const std::string& page = "") {
    Json r = Json::array();
    for (std::size_t i = 0; i < fields; ++i) r.push_back(i == 0 ? Json(20000) : i == 1 ? Json(1.0) : Json(""));
    if (fields > 4) r[4] = src;
    if (fields > 5) r[5] = page;
    if (fields > 9) r[9] = tier;
    return r;
}
inline Json graded(std::int64_t tier) { return row(11, tier); }

class Accounts : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"stockreel-accounts"};
    fs::path ep = tmp.path / "Episode7";
    fs::path clips = ep / "clips";
    std::map<std::string, std::string> ended;  // folder -> stored queries key
    std::map<std::string, Texts> walked;

    void SetUp() override {
        ::unsetenv("KV_TOOLKIT_WITHOUT");
        toolkit::_reread_without();
        stockreel::reset_state();
        fs::create_directories(clips);
        auto& s = stockreel::state();
        s.EP_DIR = ep;
        s.CLIPS_DIR = clips;
        s.REGISTRY = clips / "_used_sources.json";
        s.PROGRESS = clips / "_progress.json";
        s.LADDER_REPORT = clips / "_ladder_report.json";
        s.CREDITS = clips / "_credits.json";
        s.CREDITS_TXT = clips / "_CREDITS.txt";
        s.MAIN_THREAD = std::this_thread::get_id();
        s.THEMES.clear();
        filler();
    }
    void TearDown() override {
        ::unsetenv("KV_TOOLKIT_WITHOUT");
        toolkit::_reread_without();
        stockreel::services() = {};
        stockreel::reset_state();
        kv::clock::restore();
    }
    // The folder filler's answers as it gives them: a key of the searches, the ambient cards and the extra
    // scenery as scenery, a folder without own words or in the scenery a scene, and the floor of its class.
    void filler() {
        auto& sv = stockreel::services();
        sv.queries_key = [](const Texts& q) {
            std::string k;
            for (const auto& p : q) k += (k.empty() ? "" : "|") + p;
            return k + "#L9";
        };
        sv.scenery_dirs = [] {
            std::set<std::string> out(stockreel::state().EXTRA_SCENERY.begin(),
                                      stockreel::state().EXTRA_SCENERY.end());
            for (const auto& c : stockreel::state().CREATURES)
                if (c.ambient) out.insert(c.dir);
            return out;
        };
        sv.card_class = [](const std::string& folder, const Texts& own, const std::set<std::string>& scenery) {
            return own.empty() || scenery.count(folder) ? std::string("scene") : std::string("creature");
        };
        sv.floor_strong = [](const std::string& folder, const Texts& own, std::int64_t target,
                             const std::set<std::string>& scenery) -> std::int64_t {
            if (target == 0 || own.empty() || scenery.count(folder)) return 0;
            return std::max<std::int64_t>(2, (target + 1) / 2);
        };
        sv.ladder_ended = [this](const std::string& f) -> std::optional<std::string> {
            const auto it = ended.find(f);
            return it == ended.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        sv.walked = [this](const std::string& f) {
            const auto it = walked.find(f);
            return it == walked.end() ? Texts{} : it->second;
        };
    }
    static stockreel::Card card(const std::string& dir, const Texts& queries, bool ambient = false) {
        stockreel::Card c;
        c.dir = dir;
        c.queries = queries;
        c.ambient = ambient;
        return c;
    }
    static void zone(const std::string& name, const Texts& queries = {}) {
        stockreel::state().THEMES.push_back({name, queries.empty() ? Texts{name + " scenery"} : queries});
    }
    // `n` rows under `folder` ("01.mp4" ...), each made by `make(i)`.
    template <class Make>
    static void rows(const std::string& folder, int n, Make make, int from = 1) {
        for (int i = from; i < from + n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.mp4", i);
            stockreel::state().FILEINFO.set(folder + "/" + name, make(i));
        }
    }
};

}  // namespace accounts_test

// What `f` prints on standard output.
template <class F>
std::string printed_by(F&& f) {
    kv_test::CapturedStdout captured;
    f();
    return captured.take();
}
