#pragma once
// An episode folder for the montager's tests: the card list, stamped values, script and recordings written
// into a scratch folder, the montager started in it, and the process state (environment, left-out
// libraries, module state) put back afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "common/proc.h"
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
// A pool registry row graded 2 that was fetched with `search` (fields 9 and 12; the rest empty).
inline Json searched_row(const char* search) {
    Json r = Json::array();
    for (int i = 0; i < 13; ++i) r.push_back("");
    r[9] = 2;
    r[12] = search;
    return r;
}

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

// A stand-in ffmpeg or ffprobe: it appends its arguments to `log`, answers "-version", ends the encoder and
// scaling probes with the given statuses, prints `report` on its error stream for "-i" and `out` on its
// output otherwise.
struct FakeTool {
    int av1 = 1, h264 = 1, scale = 1;
    std::string report, out;
};
inline fs::path fake_tool(const fs::path& dir, const std::string& name, const FakeTool& f, const fs::path& log) {
    fs::create_directories(dir);
    kv_test::spit(dir / (name + ".report"), f.report);
    kv_test::spit(dir / (name + ".out"), f.out);
    const std::string d = dir.string() + "/" + name;
    const std::string script = "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\n"
                               "case \"$*\" in\n"
                               "  -version) exit 0;;\n"
                               "  *hwupload_cuda*) exit " + std::to_string(f.scale) + ";;\n"
                               "  *\"-c:v av1_nvenc\"*) exit " + std::to_string(f.av1) + ";;\n"
                               "  *\"-c:v h264_nvenc\"*) exit " + std::to_string(f.h264) + ";;\n"
                               "  -i\\ *) /bin/cat '" + d + ".report' >&2; exit 1;;\n"
                               "esac\n"
                               "/bin/cat '" + d + ".out'\n";
    kv_test::spit(dir / name, script);
    fs::permissions(dir / name, fs::perms::owner_all);
    return dir / name;
}

// A real clip from ffmpeg's test source: `seconds` long, `w` by `h`, with extra output arguments.
inline void make_clip(const fs::path& p, double seconds, int w = 160, int h = 90,
                      const std::vector<std::string>& extra = {}) {
    fs::create_directories(p.parent_path());
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) + ":rate=10",
                                     "-t", std::to_string(seconds), "-pix_fmt", "yuv420p"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(p.string());
    const auto r = kv::proc::run(argv);
    ASSERT_EQ(r.code, 0) << r.output;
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
