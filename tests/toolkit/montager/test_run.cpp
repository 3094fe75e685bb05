// The montager program in an episode folder: its stops, its report block, the chunk planner's path and a
// real film.

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/proc.h"
#include "toolkit/montager/episode.h"
#include "support/wait.h"

#include <signal.h>

#include <sstream>
#include <thread>

namespace {

using namespace montager_test;

// The program as built, which each test copies into its episode folder.
const std::string PROGRAM = std::string(KV_BINARY_DIR) + "/src/toolkit/montager/main/montager";

// The name of the first built-in theme doubles as the name of a zone folder under clips, which
// holds footage not tied to one card.
std::string zone_for_first_chunk() { return montager::builtin_themes().front().name; }

// Runs the real program as a separate process, so these tests judge its exit code, its printed
// text and the files it leaves, not the state of the module in this process.
class Run : public Episode {
  protected:
    Run() {
        fs::copy_file(PROGRAM, ep / "montager");
        // The copy has to be executable by its owner, or it could not be started.
        fs::permissions(ep / "montager", fs::perms::owner_all);
    }
    // Output and errors are captured apart, so tests can compare the printed text exactly.
    kv::proc::Captured montage() const {
        kv::proc::Options o;
        // An empty optional removes the variable, so that a gate, an ffmpeg, a strict setting or a
        // configuration from the caller's environment cannot change the result.
        o.cwd = dir.path;
        o.env_changes = {{"EPISODE_GPU_GATE", std::nullopt}, {"EPISODE_FFMPEG", std::nullopt},
                         {"EPISODE_STRICT_FIT", std::nullopt}, {"EPISODE_CONFIG", std::nullopt}};
        return kv::proc::capture({(ep / "montager").string()}, o);
    }
    // A missing output folder counts as an empty one. The names are sorted because a directory is
    // listed in no fixed order.
    std::vector<std::string> outputs() const {
        std::vector<std::string> out;
        if (fs::exists(ep / "output"))
            for (const auto& e : fs::directory_iterator(ep / "output")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Each part supplies what the stop before it missed, so the program gets one step further every
// time: first no narration, then no clips, then no cards.
TEST_F(Run, TheStopsBeforeThePlan) {
    auto r = montage();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Run run_full.sh first (missing " + (ep / "output" / "episode_final.wav").string() + " )\n");
    // Stopping this early must leave no file behind.
    EXPECT_TRUE(outputs().empty());

    // The narration now exists, which moves the stop on to the missing clips.
    write_wav(ep / "output" / "episode_final.wav", 3.0);
    r = montage();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "No clips found in " + (ep / "clips").string() + " - run stockreel first.\n");

    // Cues but no card rows: the plan is broken.
    write_map(Json::array());
    // A clip in a zone folder is enough to pass the check for clips, though no card owns it.
    make_clip(ep / "clips" / zone_for_first_chunk() / "z.mp4", 3.0, 480, 270);
    write("script.txt", "CHUNK 1\nThe river runs wide and slow.\n");
    // The cue repeats the sentence of the script, so there is narration to cut to and the empty
    // card list is the one thing wrong.
    write("output/episode_final.srt", "1\n00:00:00,000 --> 00:00:02,500\nThe river runs wide and slow.\n\n");
    r = montage();
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("No cards in visual_map.json - run the build step first.\n"), std::string::npos) << r.out;
    // The stop comes before any shot list is written.
    EXPECT_FALSE(fs::exists(ep / "output" / "episode_shots.json"));

    // Options are refused.
    kv::proc::Options o;
    // A refused option ends with 2, which sets it apart from the stops above, which end with 1.
    EXPECT_EQ(kv::proc::capture({(ep / "montager").string(), "--fast"}, o).code, 2);
}

TEST_F(Run, ARealFilmFromTheChunkPlanner) {
    // One card per chunk, and each has a clip in its folder below. That is the "2/2 creatures" of
    // the report.
    write_map(Json::array({card(1, "Nile crocodile", 1), card(2, "Hippo", 2)}));
    // Two takes of 2 s match the 4 s of the full narration, which the report gives as 0m4s. There
    // are no subtitles, so the program has to fall back to the chunk planner.
    write_wav(ep / "output" / "01.wav", 2.0);
    write_wav(ep / "output" / "02.wav", 2.0);
    write_wav(ep / "output" / "episode_final.wav", 4.0);
    const std::vector<std::string> grain = {"-vf", "noise=alls=80:allf=t"};
    make_clip(ep / "clips" / "c01_card" / "a.mp4", 3.0, 480, 270, grain);
    make_clip(ep / "clips" / "c02_card" / "b.mp4", 3.0, 480, 270, grain);
    // A run stopped before left segments behind: the encode starts from an empty folder.
    write("output/_segments/seg_0099.mkv", "old");
    const auto r = montage();
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string rule(60, '=');
    // EPISODE_FFMPEG is removed for the run, so the program should settle on the same ffmpeg that
    // a PATH search finds here.
    const std::string ff = kv::proc::which("ffmpeg")->string();
    // The block is searched for as one piece, which fixes the order of its lines and that nothing
    // comes between them. It ends before the number of shots, which is left open.
    EXPECT_NE(r.out.find(rule + "\n  ENCODER: libx264  (CPU)  <-- WARNING: no NVENC-capable ffmpeg found.\n"
                                "  The GPU will NOT be used. ffmpeg tried: " + ff + "\n  ffmpeg : " + ff + "\n"
                                "  clips  : 2 total | 2/2 creatures have their own footage\n  audio  : 0m4s\n" +
                             rule + "\n  NOTE: output/_srt/ is empty - falling back to the old chunk planner.\n"
                                    "  montage shots: "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  shot list : "), std::string::npos);
    EXPECT_NE(r.out.find("Muxing narration + montage ...\n\nDONE -> " + (ep / "output" / "episode_video.mkv").string()),
              std::string::npos);
    // A finished film clears its segments away, the old one planted above included.
    EXPECT_FALSE(fs::exists(ep / "output" / "_segments"));
    const Json list = Json::parse(kv::fs::read_text(ep / "output" / "episode_shots.json").value());
    EXPECT_FALSE(list["shots"].empty());
    const auto streams = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height",
                                        "-of", "csv=p=0", (ep / "output" / "episode_video.mkv").string()});
    // Clips of 480x270 come out as a 3840x2160 picture. The sound is FLAC and has no size to
    // print.
    EXPECT_EQ(streams.output, "h264,3840,2160\nflac\n") << streams.output;
    const auto dur = kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    (ep / "output" / "episode_video.mkv").string()});
    // Half a second of slack, since the film need not match the 4 s narration exactly.
    EXPECT_NEAR(std::stod(dur.output), 4.0, 0.5);
}

}  // namespace

namespace {

using namespace montager_test;

// A fake ffmpeg that can play a graphics card's encoders; a JSON plan tells it how to behave.
const std::string CARD_FFMPEG = std::string(KV_BINARY_DIR) + "/standins/card-ffmpeg/bin/ffmpeg";

// Adds an episode with subtitles and the fake ffmpeg to the base class, so the card's route can be
// tested without a card. The tests change the plan, the variables or the files and then start the
// program.
class RunOnTheCard : public Run {
  protected:
    RunOnTheCard() {
        // All three cards share chunk 1. The third gets no clip folder, which gives the "2/3
        // creatures" in the report.
        write_map(Json::array({card(1, "Heron", 1), card(2, "Otter", 1),
                               card(3, "A very long card name that goes past the cut", 1)}));
        write_wav(ep / "output" / "01.wav", 4.0);
        write_wav(ep / "output" / "episode_final.wav", 4.0);
        make_clip(ep / "clips" / "c01_card" / "a.mp4", 3.0, 480, 270);
        make_clip(ep / "clips" / "c02_card" / "b.mp4", 3.0, 480, 270);
        // Both sentences name the heron and neither names the otter, so the report has a card
        // found by name and cards that never are.
        write("script.txt", "CHUNK 1\nA heron waits in the reeds. The heron strikes.\n");
        write("output/episode_final.srt", "1\n00:00:00,000 --> 00:00:02,000\nA heron waits in the reeds.\n\n"
                                          "2\n00:00:02,000 --> 00:00:04,000\nThe heron strikes.\n\n");
    }
    // Writes the plan anew for every run, so two runs in one test can use different plans. An
    // entry in env replaces the default of the same name, and an empty optional removes it.
    kv::proc::Captured montage_with(const Json& plan, std::map<std::string, std::optional<std::string>> env = {}) {
        kv_test::spit(dir.path / "card-plan.json", plan.dump());
        kv::proc::Options o;
        o.cwd = dir.path;
        o.env_changes = {{"EPISODE_GPU_GATE", std::nullopt}, {"EPISODE_FFMPEG", CARD_FFMPEG},
                         {"EPISODE_STRICT_FIT", std::nullopt}, {"EPISODE_CONFIG", std::nullopt},
                         {"KV_CARD_FFMPEG_PLAN", (dir.path / "card-plan.json").string()},
                         {"KV_CARD_FFMPEG_LOG", (dir.path / "card-calls.jsonl").string()}};
        // Applied after the defaults, so that the caller's value wins.
        for (auto& [k, v] : env) o.env_changes[k] = v;
        return kv::proc::capture({(ep / "montager").string()}, o);
    }
};

TEST_F(RunOnTheCard, ACutThatMakesNoFilmLeavesTheLastFilmsShotList) {
    // The join of the fake segments fails, after the shot list of the new cut was written.
    write("output/episode_shots.json", "{\"the last film's\": \"shot list\"}");
    // Recognisable texts, so that the checks can tell the old files from newly written ones.
    write("output/footage_report.txt", "the last film's report\n");
    auto r = montage_with({{"cpu", "fake"}});
    ASSERT_EQ(r.code, 1) << r.out;
    ASSERT_NE(r.out.find("ERROR: joining the shots failed: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  shot list : "), std::string::npos) << r.out;  // the new list was written
    // The new list had been announced, yet the old text is back: a shot list must describe the
    // film that lies beside it, and the last film is still the one there.
    EXPECT_EQ(kv::fs::read_text(ep / "output" / "episode_shots.json"), "{\"the last film's\": \"shot list\"}");
    EXPECT_EQ(kv::fs::read_text(ep / "output" / "footage_report.txt"), "the last film's report\n");
    // With no film before it, nothing is left that a film could be taken for.
    for (const char* f : {"output/episode_shots.json", "output/footage_report.txt"}) fs::remove(ep / f);
    // The same failure with nothing to put back: the new files must vanish instead of staying.
    r = montage_with({{"cpu", "fake"}});
    ASSERT_EQ(r.code, 1) << r.out;
    EXPECT_FALSE(fs::exists(ep / "output" / "episode_shots.json"));
    EXPECT_FALSE(fs::exists(ep / "output" / "footage_report.txt"));
}

TEST_F(RunOnTheCard, TheCardsEncodersInTheReportAndTheSubtitlePlan) {
    const std::string rule(60, '=');
    // The card's route with fake segments: the join of such segments fails, after the whole encode.
    auto r = montage_with({{"cpu", "fake"}});
    EXPECT_EQ(r.code, 1);
    // The plan says nothing about encoders, so the fake offers av1_nvenc, the first choice.
    EXPECT_NE(r.out.find(rule + "\n  ENCODER: av1_nvenc 10-bit  (GPU / NVENC, p010le, cq26 -> MKV)\n  ffmpeg : " +
                         CARD_FFMPEG + "\n  clips  : 2 total | 2/3 creatures have their own footage\n  audio  : 0m4s\n" +
                         rule + "\n"),
              std::string::npos)
        << r.out;
    // Two cues name a creature, but both name the heron, hence 1/3 creatures found.
    EXPECT_NE(r.out.find("  SUBTITLE-SYNCED montage\n    cues       : 2 narration cues drive the cut list\n"
                         "    named      : 2 cues name a creature outright (1/3 creatures found)\n    shots      : "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("    NOTE: 2 creature(s) never named in the narration - shown on the visual_map order:\n"
                         "            c02 Otter                            terms="),
              std::string::npos)
        << r.out;
    // A long name is cut to fit its column: the words after "goes" are dropped.
    EXPECT_NE(r.out.find("            c03 A very long card name that goes  terms="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" - decoded and scaled on the card where the source is 16:9 ...\n"), std::string::npos);
    EXPECT_NE(r.out.find("  shots on the card's route: "), std::string::npos);
    EXPECT_NE(r.out.find("ERROR: joining the shots failed: "), std::string::npos);
    // When the join fails the segments stay, unlike after a finished film.
    EXPECT_TRUE(fs::exists(ep / "output" / "_segments"));

    // With av1_nvenc refused, the next choice is H.264 on the card, not the processor.
    r = montage_with({{"cpu", "fake"}, {"encoders", {{"av1_nvenc", false}}}});
    EXPECT_NE(r.out.find("  ENCODER: h264_nvenc 8-bit  (GPU / NVENC)  <-- av1_nvenc not found, using H.264\n"),
              std::string::npos)
        << r.out;
    // The card's scaling route goes with av1_nvenc only.
    EXPECT_EQ(r.out.find(" - decoded and scaled"), std::string::npos);
}

TEST_F(RunOnTheCard, AStopDuringTheEncodeEndsEveryFfmpeg) {
    // Each ffmpeg call for a shot lasts 3 s, which keeps the encode running when the signal
    // arrives.
    kv_test::spit(dir.path / "card-plan.json", Json{{"cpu", "fake"}, {"sleep_s", 3.0}}.dump());
    kv::proc::Options o;
    o.cwd = dir.path;
    o.env_changes = {{"EPISODE_GPU_GATE", std::nullopt}, {"EPISODE_FFMPEG", CARD_FFMPEG},
                     {"KV_CARD_FFMPEG_PLAN", (dir.path / "card-plan.json").string()},
                     {"KV_CARD_FFMPEG_LOG", (dir.path / "card-calls.jsonl").string()}};
    // Started as a child instead of captured whole, because the test must read the output while
    // the program runs and needs its process number.
    auto child = kv::proc::Child::start({(ep / "montager").string()}, o);
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reads a line at a time, waiting up to a second for each, until the encode is announced or a
    // minute has passed. A wait that brings no line just goes round again.
    while (out.find("  encoding ") == std::string::npos && std::chrono::steady_clock::now() < until)
        if (auto line = child.read_line(kv::proc::after(1.0)); line.status == kv::proc::ReadStatus::Line)
            out += line.text + "\n";
    ASSERT_NE(out.find("  encoding "), std::string::npos) << out;
    // The message comes before the work, so this leaves time for the first ffmpeg calls to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child.pid(), SIGTERM);
    // 143 is 128 + 15, the usual code for an end by SIGTERM. A program that does not end in time
    // gives -1 and fails here.
    EXPECT_EQ(child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).value_or(-1), 143);
    const auto calls = kv::fs::read_text(dir.path / "card-calls.jsonl").value_or("");
    // Longer than the 3 s a shot takes, so an ffmpeg that outlived the stop would have finished by
    // now and changed the log.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    // Every shot's ffmpeg was ended: none of them finishes later.
    EXPECT_EQ(kv::fs::read_text(dir.path / "card-calls.jsonl").value_or(""), calls);
    // A stop leaves the segments in place, and no half-made film under the final name.
    EXPECT_TRUE(fs::exists(ep / "output" / "_segments"));
    EXPECT_FALSE(fs::exists(ep / "output" / "episode_video.mkv"));
}

}  // namespace

namespace {

using namespace montager_test;

TEST_F(RunOnTheCard, TheFilmLengthAndTheCardsNeverNamed) {
    Json cards = Json::array({card(1, "Heron", 1)});
    // Fifteen cards that share the footage of c02_card, and no cue names them.
    for (int i = 2; i <= 16; ++i) cards.push_back(card(i, "Card " + std::to_string(i), 1, "c02_card"));
    write_map(cards);
    write_wav(ep / "output" / "01.wav", 599.7);
    write_wav(ep / "output" / "episode_final.wav", 599.7);
    const auto r = montage_with({{"cpu", "fake"}});
    // 599.7 s is rounded to 600 before it is split into minutes and seconds, giving 10m0s and not
    // 9m60s.
    EXPECT_NE(r.out.find("  audio  : 10m0s\n"), std::string::npos) << r.out;
    const auto note = r.out.find("    NOTE: 15 creature(s) never named in the narration - shown on the visual_map order:\n");
    ASSERT_NE(note, std::string::npos) << r.out;
    // Reads on from the note itself; the first line taken is the note, so the list starts with the
    // next.
    std::istringstream rest(r.out.substr(note));
    std::string line;
    std::getline(rest, line);
    std::vector<std::string> listed;
    while (std::getline(rest, line) && line.rfind("            c", 0) == 0) listed.push_back(line);
    // The note counts all 15, but the list stops after 12: cards 2 to 13.
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed.front().rfind("            c02 Card 2                           terms=", 0), 0u) << listed.front();
    EXPECT_EQ(listed.back().rfind("            c13 Card 13 ", 0), 0u) << listed.back();
}

}  // namespace

namespace {

using namespace montager_test;

TEST_F(RunOnTheCard, AStrictVerdictStopsTheFilmBeforeAnySegment) {
    // The otter has no clip of its own: its zone stands in, and the card needs review.
    fs::remove_all(ep / "clips" / "c02_card");
    write_map(Json::array({card(1, "Heron", 1), card(2, "Otter", 1)}));
    // The zone clip gives the otter's cue something to show, so the film could be made and the
    // strict setting is what stops it.
    make_clip(ep / "clips" / montager::builtin_themes().front().name / "z.mp4", 3.0, 480, 270);
    write("script.txt", "CHUNK 1\nA heron waits in the reeds. An otter swims by.\n");
    write("output/episode_final.srt", "1\n00:00:00,000 --> 00:00:02,000\nA heron waits in the reeds.\n\n"
                                      "2\n00:00:02,000 --> 00:00:04,000\nAn otter swims by.\n\n");
    // The blanks around the 1 must not keep the setting from being switched on.
    auto r = montage_with({{"cpu", "fake"}}, {{"EPISODE_STRICT_FIT", " 1 "}});
    // A verdict ends with 2, so a caller can tell it from the failures that end with 1.
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_NE(r.out.find("STOPPED"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("  encoding "), std::string::npos);
    EXPECT_FALSE(fs::exists(ep / "output" / "_segments"));
    // Unlike after a failed join, the shot list stays when the verdict stops the film.
    EXPECT_TRUE(fs::exists(ep / "output" / "episode_shots.json"));
    // Without the strict setting the same film is encoded.
    r = montage_with({{"cpu", "fake"}});
    EXPECT_NE(r.out.find("  encoding "), std::string::npos) << r.out;
}

}  // namespace

namespace {

using namespace montager_test;

TEST_F(RunOnTheCard, WithoutAnyFfmpegEveryPoolIsEmpty) {
    // Takes away the configured programs and points PATH at a folder that was never made. The
    // clips are still on disk, but without ffmpeg they cannot be measured.
    const auto r = montage_with({}, {{"EPISODE_FFMPEG", std::nullopt}, {"EPISODE_FFPROBE", std::nullopt},
                                     {"PATH", (dir.path / "no-tools").string()}});
    EXPECT_EQ(r.code, 1) << r.err;
    // Clips that cannot be measured do not count, so the message is the one for an episode without
    // clips.
    EXPECT_EQ(r.out, "No clips found in " + (ep / "clips").string() + " - run stockreel first.\n");
}

#ifdef KV_TEST_GATE_SO
TEST_F(RunOnTheCard, WithTheCPUEncoderTheCardIsGivenUpBeforeTheFirstShot) {
    // The card gate's calls and the shots' ffmpeg calls land in one log, in the order they happened.
    const fs::path log = dir.path / "calls.jsonl", gate_plan = dir.path / "gate.json";
    kv_test::spit(gate_plan, R"({"config": {"look_s": 0, "poll_s": 0.05}})");
    // Both card encoders are refused, which leaves libx264. The gate and the fake ffmpeg get the
    // same log path, so the position of a line tells when it happened.
    const auto r = montage_with({{"cpu", "fake"},
                                 {"encoders", {{"av1_nvenc", false}, {"h264_nvenc", false}}},
                                 {"join_bytes", 10},
                                 {"mux_bytes", 1000000}},
                                {{"EPISODE_GPU_GATE", KV_TEST_GATE_SO},
                                 {"KV_TEST_GATE_PLAN", gate_plan.string()},
                                 {"KV_TEST_GATE_LOG", log.string()},
                                 {"KV_CARD_FFMPEG_LOG", log.string()}});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  ENCODER: libx264  (CPU)"), std::string::npos) << r.out;
    // Line numbers in the shared log; -1 means not seen yet. The loop keeps the first match of
    // each, as later ones say nothing about the order.
    long release = -1, first_shot = -1, n = 0;
    std::istringstream in(kv::fs::read_text(log).value_or(""));
    for (std::string line; std::getline(in, line); ++n) {
        if (release < 0 && line.find("\"release\"") != std::string::npos) release = n;
        if (first_shot < 0 && line.find("seg_0000.mkv") != std::string::npos) first_shot = n;
    }
    // Checked first: with no shot in the log, comparing the two positions would prove nothing.
    ASSERT_GE(first_shot, 0) << kv::fs::read_text(log).value_or("");
    EXPECT_GE(release, 0) << kv::fs::read_text(log).value_or("");
    // The processor does the encoding, so the card has to be free for others before the first shot
    // starts, not after the film.
    EXPECT_LT(release, first_shot) << kv::fs::read_text(log).value_or("");
}
#endif

}  // namespace
