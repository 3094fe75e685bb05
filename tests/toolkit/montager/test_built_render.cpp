// The render step on an episode the build factory installed: built, voiced on the stand-in speech engine and
// verified by the stand-in transcriber through `episode`, its footage folders holding small clips as the stock
// stand-in makes them with some graded in the registry. `episode render 1` then runs the real loudtune,
// visual_map, montager and chaptermark; the QA gate stays a small program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/hash.h"
#include "common/proc.h"
#include "kvbase/demo_fixture.h"
#include "support/verdict.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

const fs::path BUILD = KV_BINARY_DIR;

void make_clip(const fs::path& p, const std::string& source) {
    fs::create_directories(p.parent_path());
    const auto r = kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source + "=size=480x270:rate=30",
                                  "-t", "12", "-pix_fmt", "yuv420p", p.string()});
    ASSERT_EQ(r.code, 0) << r.output;
}

std::string probe(const fs::path& film, const std::string& entries) {
    return kv::proc::run({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", film.string()}).output;
}

struct BuiltFilm : Demo {
    int base = free_ports(3);
    std::map<std::string, std::optional<std::string>> env;
    fs::path out = ep / "output";
    std::map<std::string, long long> grades;  // clip (under clips/) -> its tier in the registry
    fs::path second;                          // the second footage folder

    BuiltFilm() {
        short_script();
        for (const char* name :
             {"voicetake", "submend", "splitvoice", "recheck", "vram", "loudtune", "montager", "chaptermark"}) {
            fs::remove(templates / name);
            fs::copy_file(BUILD / "toolkit" / name, templates / name);
        }
        // The QA gate stays a small program that passes the film.
        write_script(templates / "releasecheck", kv_test::verdict_script());
        Json settings = kv::json::load(config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(base) + "/";
        settings["voice"]["engine_launcher"] = (BUILD / "standins" / "speech-engine" / "launch_tts.sh").string();
        settings["transcribe"]["exe"] = (BUILD / "standins" / "transcriber" / "transcriber").string();
        write_file(config, settings.dump(2));
        env = {{"EPISODE_CREDENTIALS", (tmp.path / "none.json").string()},
               {"KV_STANDIN_REGISTRY", (tmp.path / "registry").string()},
               // A machine with memory for one 4K encoder, whatever this one has free.
               {"KV_MEM_AVAILABLE_MB", "5000"}};
        for (const char* n : {"PEXELS_API_KEY", "PIXABAY_API_KEY", "KV_EPISODE_HOLD", "KV_SPEECH_FAULTS",
                              "KV_TRANSCRIBER_FAULTS", "EPISODE_LANG", "KV_TOOLKIT_WITHOUT", "EPISODE_GPU_GATE",
                              "EPISODE_STEP_ASIDE", "EPISODE_MAX_ROUNDS", "KV_SPEECH_LOG", "EPISODE_STRICT_FIT",
                              "EPISODE_FFMPEG", "EPISODE_VISION_SERVER", "EPISODE_VISION_LAUNCHER"})
            env[n] = std::nullopt;
    }
    kv::proc::Completed run(const std::vector<std::string>& args, double seconds = 120) const {
        return episode(args, env, seconds);
    }

    // The demo's plan with one short sentence a chunk, naming each card's subject at its chunk, so the film
    // lasts seconds, not minutes.
    void short_script() const {
        const char* lines[] = {"The salt marsh lies quiet at dusk.", "Soft mud shines between the grass.",
                               "A grey heron waits in the creek.",   "The heron strikes at a fish.",
                               "The rising tide fills the mud.",     "Water slides into every channel.",
                               "A redshank calls along the shore.",  "The redshank runs on thin legs.",
                               "Red samphire grows in the salt.",    "The samphire glows in the dusk.",
                               "Stars rise in the night sky.",       "The night sky covers the marsh."};
        for (int part = 0; part < 2; ++part) {
            std::string text;
            for (int k = part * 6; k < part * 6 + 6; ++k)
                text += "CHUNK " + std::to_string(k + 1) + "\n" + lines[k] + "\n\n";
            write_file(plan / ("ep1_p" + std::to_string(part + 1) + ".txt"), text);
        }
        const factory::kv_write::Package pkg = factory::kv_write::read_package(plan, 1, std::size_t{2});
        factory::kv_write::write_package(
            plan, pkg, Json::object(),
            Json::parse(R"({"topic": "The Salt Marsh at Dusk", "episode_number": 1, "writer": "paste"})"),
            (BUILD_FACTORY / "builder").string());
        write_file(ep / "NARRATION SCRIPT.txt", *kv::fs::read_text(plan / "script.txt"));
    }

    // One clip in every footage folder the plan names, a second in the first; the first two graded.
    void footage() {
        const Json spec = kv::json::load(ep / "spec.json");
        std::vector<std::string> dirs;
        for (const Json& card : spec)
            if (card.contains("dir") && std::find(dirs.begin(), dirs.end(), card["dir"]) == dirs.end())
                dirs.push_back(card["dir"].get<std::string>());
        ASSERT_GE(dirs.size(), 2u);
        second = ep / "clips" / dirs[1];
        const char* sources[] = {"testsrc", "testsrc2", "smptebars", "rgbtestsrc"};
        for (std::size_t i = 0; i < dirs.size(); ++i)
            make_clip(ep / "clips" / dirs[i] / "01.mp4", sources[i % 4]);
        make_clip(ep / "clips" / dirs[0] / "02.mp4", "mandelbrot");
        write_file(ep / "clips" / "_used_sources.json", Json{{"version", 2}, {"files", Json::object()}}.dump());
        grade(dirs[0] + "/01.mp4", 2, "ss");
        grade(dirs[1] + "/01.mp4", 1, "ps");
    }
    // The registry's row of a clip, with its tier, as the downloader records a graded clip.
    void grade(const std::string& rel, int tier, const std::string& why) {
        Json reg = kv::json::load(ep / "clips" / "_used_sources.json");
        const std::string sha = kv::hash::sha1_file_hex(ep / "clips" / rel);
        reg["files"][rel] = Json::array({15, 1700000000.0, sha, "pexels", "", "", "", "", "a", tier, why, "yes",
                                         "search", rel.substr(0, rel.find('/'))});
        write_file(ep / "clips" / "_used_sources.json", reg.dump());
        grades[rel] = tier;
    }
};

TEST(BuiltEpisodeRender, AssemblesTheFilmThenSkipsIt) {
    BuiltFilm f;
    for (const char* step : {"build", "voice", "verify"}) {
        const auto r = f.run({step, "1"});
        ASSERT_EQ(r.code, 0) << step << "\n" << r.output;
    }
    f.footage();
    if (HasFatalFailure()) return;
    // The downloader stays the small program: the key only opens the step, nothing is fetched.
    auto with_key = f.env;
    with_key["PEXELS_API_KEY"] = "stand-in key";
    auto r = f.episode({"clips", "1"}, with_key);
    ASSERT_EQ(r.code, 0) << r.output;

    r = f.run({"render", "1"}, 600);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("    assemble the video ...\n"));
    EXPECT_THAT(r.output, HasSubstr(" shots, 1 at a time (memory for 1) ...\n"));
    EXPECT_THAT(r.output, HasSubstr(" encoded - "));
    const fs::path film = f.out / "episode_video.mkv";
    EXPECT_EQ(probe(film, "stream=codec_name,width,height,r_frame_rate"), "h264,3840,2160,30/1\nflac,0/0\n")
        << r.output;
    const std::string master = probe(f.out / "episode_final_master.wav", "format=duration");
    ASSERT_FALSE(master.empty()) << r.output;
    EXPECT_NEAR(std::stod(probe(film, "format=duration")), std::stod(master), 0.5);
    EXPECT_FALSE(fs::exists(f.out / "_segments"));
    // The cut is graded from the registry: a shot on a graded clip carries its tier, any other none.
    const Json shots = kv::json::load(f.out / "episode_shots.json");
    int graded = 0;
    for (const Json& s : shots["shots"]) {
        const auto it = f.grades.find(s["clip"].get<std::string>());
        if (it == f.grades.end()) {
            EXPECT_TRUE(s["fit"].is_null()) << s.dump();
        } else {
            EXPECT_EQ(s["fit"], it->second) << s.dump();
            ++graded;
        }
    }
    EXPECT_GT(graded, 0) << shots.dump(1);
    EXPECT_TRUE(fs::exists(f.out / "footage_report.txt"));
    EXPECT_TRUE(fs::exists(f.ep / "chapters_timestamps.txt"));

    r = f.run({"render", "1"}, 600);
    EXPECT_THAT(r.output, HasSubstr("    assemble the video               up to date, skipped\n")) << r.output;

    // A clip more in the registry changes the pool: the film is cut again.
    make_clip(f.second / "02.mp4", "mandelbrot");
    f.grade(fs::relative(f.second / "02.mp4", f.ep / "clips").string(), 2, "ss");
    r = f.run({"render", "1"}, 600);
    EXPECT_THAT(r.output, HasSubstr("    assemble the video ...\n")) << r.output;
    EXPECT_THAT(r.output, HasSubstr("DONE -> " + film.string())) << r.output;
}

}  // namespace
