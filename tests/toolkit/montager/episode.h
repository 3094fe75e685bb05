#pragma once
// An episode folder for the montager's tests: the card list, stamped values, script and recordings written
// into a scratch folder, the montager started in it, and the process state (environment, left-out
// libraries, module state) put back afterwards.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/wav.h"
#include "support/temp_dir.h"
#include "toolkit/common/language.h"
#include "toolkit/montager/montager.h"

namespace montager_test {

namespace fs = std::filesystem;
using kv::json::Json;

// Sets (or with nullopt unsets) an environment variable for the life of the object.
class Env {
  public:
    Env(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) ::setenv(name_.c_str(), value->c_str(), 1);
        else ::unsetenv(name_.c_str());
        toolkit::_reread_without();
    }
    ~Env() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
        toolkit::_reread_without();
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// One card row as the build writes it.
inline Json card(int idx, const std::string& name, int chunk, const std::string& dir = "") {
    Json row = {{"idx", idx}, {"name", name}, {"chunk", chunk}, {"footage", ""}, {"queries", Json::array()}};
    row["dir"] = dir.empty() ? "c" + std::string(idx < 10 ? "0" : "") + std::to_string(idx) + "_card" : dir;
    return row;
}

// A WAV of `seconds` of silence at 1000 frames a second.
inline void write_wav(const fs::path& p, double seconds) {
    kv::wav::Audio a;
    a.rate = 1000;
    a.channels = 1;
    a.samples.assign(static_cast<std::size_t>(seconds * 1000 + 0.5), 0);
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(kv::wav::write(p, a));
}

class Episode : public ::testing::Test {
  protected:
    Episode() {
        montager::_reset();
        fs::create_directories(ep);
        write_map(Json::array({card(1, "Nile crocodile", 1), card(2, "Hippo", 2)}));
    }
    ~Episode() override { montager::_reset(); }

    void write_map(const Json& rows, int episode = 7) {
        kv_test::spit(ep / "visual_map.json",
                      kv::json::dumps(Json{{"version", 1}, {"episode", episode}, {"CREATURES", rows}}));
    }
    void write(const std::string& rel, const std::string& bytes) { kv_test::spit(ep / rel, bytes); }
    void start() { montager::start_up(ep); }

    kv_test::TempDir dir{"kv-montage"};
    // Named as the build names episode folders: a stop that cannot read the map's number takes this one.
    const fs::path ep = dir.path / "Episode12";
    Env no_without{"KV_TOOLKIT_WITHOUT", std::nullopt};
};

}  // namespace montager_test
