#pragma once
// The judged route's tests: the stand-in picture judge named for the run, a loopback thumbnail server whose
// JPEGs carry the words in the link ("/t/barn-owl.jpg" shows "barn owl"), candidate records, ffmpeg for the run
// and tiny real clips carrying their words in their comment tag.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/http_server.h"
#include "common/proc.h"
#include "judge_standin.h"
#include "pool_fixture.h"
#include "stock_standin.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/core/services.h"

namespace judging_test {

using namespace stockreel;
using judge_test::Env;
using judge_test::StandinJudge;
using kv::json::Json;
namespace fs = std::filesystem;

// A JPEG holding nothing but a comment, which the stand-in judge reads as the picture's words.
inline std::string marked_jpeg(const std::string& comment) {
    std::string s = "\xFF\xD8\xFF\xFE";
    const std::size_t len = comment.size() + 2;
    s += static_cast<char>(len >> 8);
    s += static_cast<char>(len & 0xFF);
    return s + comment + "\xFF\xD9";
}

// Thumbnails from the stand-in stock library, each showing the words it was asked for: every distinct set of
// words is an entry of its own that the library echoes, its thumbnail a JPEG whose comment names them.
struct Thumbs {
    stock_test::Library library;
    std::map<std::string, int> ids;
    Thumbs() { library.trusted(true); }
    ~Thumbs() { library.trusted(false); }
    std::string url(const std::string& words) {
        auto [it, fresh] = ids.emplace(words, 900000 + static_cast<int>(ids.size()));
        if (fresh) {
            Json record = {{"kind", "film"}, {"words", Json::array()}, {"category", "nature"}};
            std::string w;
            for (char c : words + " ") {
                if (c != ' ') {
                    w += c;
                } else if (!w.empty()) {
                    record["words"].push_back(w);
                    w.clear();
                }
            }
            kv::fs::AtomicWriteOptions o;
            o.make_parents = true;
            kv::fs::atomic_write(library.cache() / "echo" / ("pexels-" + std::to_string(it->second) + ".json"),
                                 kv::json::dumps(record), o);
        }
        return library.url("/thumbs/pexels-" + std::to_string(it->second) + ".jpg");
    }
    std::string missing() const { return library.url("/no/such/thumbnail.jpg"); }
};

// A candidate found by `q` whose thumbnail shows `words` ("" for none).
inline Candidate candidate(int id, const std::string& words, Thumbs* thumbs, const std::string& q = "owl") {
    auto c = std::make_shared<Json>(Json::object());
    (*c)["url"] = "https://videos.pexels.com/video-files/" + std::to_string(id) + "/clip.mp4";
    (*c)["page"] = "https://www.pexels.com/video/clip-" + std::to_string(id) + "/";
    (*c)["tags"] = Json::array({"wild"});
    (*c)["vid"] = "pexels:" + std::to_string(id);
    (*c)["thumb"] = thumbs && !words.empty() ? thumbs->url(words) : "";
    (*c)["q"] = q;
    return c;
}

inline std::string ffmpeg_path() {
    const auto p = kv::proc::which("ffmpeg");
    return p ? p->string() : "";
}

// The run with a judge: a pool folder, the stand-in named, the memories fresh.
struct JudgedRun {
    pool_test::Pool pool;
    fs::path read_log = pool.tmp.path / "reads.jsonl";
    StandinJudge judge;
    Env server;
    explicit JudgedRun(const Json& faults = Json::object())
        : judge(with_log(faults)), server("EPISODE_VISION_SERVER", judge.url()) {
        reset_judging();
        services() = Services{};
        tile_settings() = TileSettings{};
        read_waits() = ReadWaits{};
        // The judge's one status line of the run, said here so a test reads only its own lines.
        pool_test::said([] { _judge_on(); });
    }
    Json with_log(Json faults) const {
        faults["read_log"] = read_log.string();
        return faults;
    }
    // A new fault plan, the logs kept.
    void plan(const Json& faults) const { judge.plan(with_log(faults)); }
    // The /read requests so far, one record each (kinds, ids, max_new, grammar, prompts).
    std::vector<Json> reads() const {
        std::vector<Json> out;
        std::istringstream lines(kv::fs::read_text(read_log).value_or(""));
        for (std::string line; std::getline(lines, line);)
            if (auto j = kv::json::try_parse(line); j.ok()) out.push_back(j.value);
        return out;
    }
    ~JudgedRun() {
        reset_judging();
        services() = Services{};
        tile_settings() = TileSettings{};
        read_waits() = ReadWaits{};
    }
};

// A real H.264 clip of `seconds` under clips/`rel` whose comment tag names its words.
inline fs::path make_clip(const fs::path& clips, const std::string& rel, const std::string& words,
                          double seconds = 3.0, const std::string& size = "320x180",
                          const std::string& extra_comment = "") {
    const fs::path out = clips / rel;
    fs::create_directories(out.parent_path());
    const std::string src = "testsrc2=size=" + size + ":rate=10:duration=" + std::to_string(seconds);
    const auto r = kv::proc::capture({ffmpeg_path(), "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                      src, "-metadata", "comment=" + extra_comment + "words: " + words, "-c:v",
                                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return out;
}

inline std::vector<std::string> ids_of(const Candidates& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs) out.push_back(text_of(c, "vid"));
    return out;
}

}  // namespace judging_test
