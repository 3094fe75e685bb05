/*
 * Lays out an episode folder on disk in which the render step finds its inputs, with small shell
 * scripts in place of the programs it runs. The constructor writes the files first, sets their
 * times so that the final sound is newer than its chunks, and then writes the scripts. Tests steer
 * the scripts through KV_ environment variables, which are read when a script runs and not when it
 * is written. A test takes a context from the fixture, runs the step and then reads back from the
 * shared log which programs ran, in which order and with which arguments.
 */
#pragma once
// A verified episode 7 with its footage fetched, ready to render, for the render step's tests and the front
// end's.
#include "kvbase/steps.h"
#include "kvbase/steps_clips.h"
#include "kvbase/voice_fixture.h"
#include "support/verdict.h"
#include "support/wav_bytes.h"

namespace kvtest {

// The values fit 3, judge 8 and question 8 are the ones the montager and matchgrade scripts write
// into episode_shots.json.
inline const std::string FIRST =
    "Shots: 852   Fit: 800   Needs review: 0   footage fit: 91%   (subject shown 96%  place 2%  weak 2%  not "
    "measured 0%  of 9,871 s; fit 3  judge 8  question 8  tiles 4  gate review)\n";

// A verified episode with its footage fetched, and test programs for the five sub-steps and the re-score.
// Each program notes its run in KV_RENDER_LOG; KV_<KEY>_CODE makes it end with that status.
struct Film : VoiceEpisode {
    fs::path clips = ep / "clips";
    // Must stay above the log member, whose initialiser reads this path.
    fs::path calls = ws.path / "render.log";
    EnvVar log{"KV_RENDER_LOG", calls.string()};
    EnvVar no_strict{"EPISODE_STRICT_FIT", std::nullopt};
    EnvVar key{"PEXELS_API_KEY", "abcdefghij0123456789ABCDEFGHIJ-key"};

    Film() {
        // The two folder names are repeated in the clip files below and in the keys that
        // registry() writes, so a change here has to be made there as well.
        Json spec = Json::array({Json{{"dir", "c01"}}, Json{{"dir", "c02"}}});
        write_file(ep / "spec.json", spec.dump());
        write_file(clips / "c01" / "01.mp4", std::string(20000, 'v'));
        write_file(clips / "c02" / "01.mp4", std::string(20000, 'v'));
        registry(1);
        write_file(out / "verify_report.txt",
                   "Chunks: 6   Passed: 6   Needs review: 0   Accepted on their best take: 0\n");
        write_file(out / "episode_final.wav", kv_test::wav_bytes::short_pcm());
        // The names have two digits only while CHUNKS is below 10: chunk 3 becomes 03.wav, but
        // chunk 10 would become 010.wav.
        for (int i = 1; i <= CHUNKS; ++i) {
            write_file(out / (std::string("0") + std::to_string(i) + ".wav"), std::string(20000, 'x'));
            set_mtime(out / (std::string("0") + std::to_string(i) + ".wav"), -20);
        }
        set_mtime(out / "episode_final.wav", -10);
        write_file(ep / "chapters.json", "[]");
        set_mtime(ep / "chapters.json", -10);
        set_mtime(ep / "spec.json", -10);
        const std::string note = "echo \"$(basename \"$0\") $*\" >> \"$KV_RENDER_LOG\"\n";
        program("loudtune", "cp output/episode_final.wav output/episode_final_master.wav\n", "MASTER");
        // With KV_MAP_STALE set to any text the map is not written, yet the script still ends with
        // status 0 by default: a run that reports success and leaves the old map.
        program("visual_map",
                "[ -n \"$KV_MAP_STALE\" ] || echo map > Episode7_VISUAL_SOURCE_MAP_SYNCED.txt\n", "MAP");
        // The registry's SHA-1 is taken when the script runs, so the shots file matches the
        // registry of that moment; calling registry() afterwards with another tier or sha makes
        // the two differ. KV_FILM names a film to copy, otherwise the video is just the word
        // "film".
        program(
            "montager",
            "if [ -n \"$KV_FILM\" ]; then cp \"$KV_FILM\" output/episode_video.mkv; else echo film > "
            "output/episode_video.mkv; fi\n"
            "printf '%s' \"$KV_REPORT\" > output/footage_report.txt\n"
            "sha=$(sha1sum clips/_used_sources.json | cut -d' ' -f1)\n"
            "printf '{\"version\": 2, \"matchgrade\": {\"fit_version\": 3, \"judge\": 8, \"question\": 8, "
            "\"needs_review\": 0, \"review\": [], \"registry_sha\": \"%s\"}, \"shots\": []}' \"$sha\" > "
            "output/episode_shots.json\n"
            "echo \"judge=${EPISODE_VISION_SERVER:-none}\" >> \"$KV_RENDER_LOG\"\n",
            "ASSEMBLE");
        // Leaves the video alone and lists c01 under review where the montager leaves that list
        // empty, which shows which of the two wrote the shots file last.
        program(
            "matchgrade",
            "sha=$(sha1sum clips/_used_sources.json | cut -d' ' -f1)\n"
            "printf '{\"version\": 2, \"matchgrade\": {\"fit_version\": 3, \"judge\": 8, \"question\": 8, "
            "\"needs_review\": 0, \"review\": [\"c01\"], \"registry_sha\": \"%s\"}, \"shots\": []}' \"$sha\" "
            "> "
            "output/episode_shots.json\nprintf '%s' \"$KV_REPORT\" > output/footage_report.txt\n",
            "RESCORE");
        program("chaptermark", "echo times > chapters_timestamps.txt\n", "TIMESTAMPS");
        // The verdict names the film it judged, as the gate's does.
        program("releasecheck", kv_test::verdict_script("${KV_VERDICT:-PASS}"), "QA");
        (void)note;
    }
    // The status comes last, so a failing program has still logged its run and done its work: with
    // KV_MASTER_CODE=3, loudtune notes its arguments, copies the sound and then exits with 3.
    void program(const std::string& name, const std::string& body, const std::string& key) {
        write_script(ep / name, "echo \"" + name + " $*\" >> \"$KV_RENDER_LOG\"\n" + body + "exit ${KV_" +
                                    key + "_CODE:-0}\n");
    }
    // Only the c01 entry varies, with sha in third place and tier in tenth; c02 keeps "s2" and 1.
    void registry(const Json& tier, const std::string& sha = "s1") {
        write_file(clips / "_used_sources.json",
                   Json{{"version", 2},
                        {"files",
                         {{"c01/01.mp4", Json::array({"p", 1, sha, 0, 0, 0, 0, "video", "q", tier, "why"})},
                          {"c02/01.mp4", Json::array({"p", 1, "s2", 0, 0, 0, 0, "video", "q", 1, "why"})}}}}
                       .dump());
    }
    // Entries in more are applied last, so they replace the empty server address.
    Json rsettings(const Json& more = Json::object()) {
        Json s{{"vision.server_url", ""}};
        for (auto it = more.begin(); it != more.end(); ++it) s[it.key()] = it.value();
        return s;
    }
    kvbase::steps::Context rctx(const Json& more = Json::object(), bool force = false) {
        auto c = kvbase::steps::Context(kvtest::settings(ws.path, Json(settings(rsettings(more)))), 7,
                                        Json::object(), "", force, true);
        // A reference into the state of c, so the two values set below travel with the returned
        // context. The fingerprint is the one at the time of this call.
        Json& rec = c.state().step("clips");
        rec["spec_fingerprint"] = kvbase::steps::ClipsStep::_spec_fingerprint(c);
        rec["coverage"] = 2;
        return c;
    }
    // Removes the log after reading it, so each call gives only the runs since the one before, and
    // an empty string when nothing ran.
    std::string ran() {
        auto t = kv::fs::read_text(calls);
        fs::remove(calls);
        return t ? *t : "";
    }
    // Uses a new context with the default settings, not those a test passed to rctx().
    fs::path p(const std::string& key) {
        auto c = rctx();
        return kvbase::steps::RenderStep::_paths(c).at(key);
    }
};

}  // namespace kvtest
