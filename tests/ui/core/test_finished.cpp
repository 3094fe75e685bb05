// The finished package of a film: the edge cases over a small episode folder, and the whole package of a
// rendered episode against the record worked out by hand.
#include "common/text.h"
#include "kvbase/kit_text.h"
#include "support/wav_bytes.h"
#include "ui/film_world.h"

namespace {

using namespace ui_test;
namespace core = ui::core;

// Each test lays out the files of episode 4 and reads the whole finished package back as JSON. The
// topic in brief.json matters beyond the titles: the finished film's folder and file are looked up
// under that name. Calling pkg() again after a file has changed gives the new state.
struct Finished : ::testing::Test {
    Machine m;
    fs::path ep = m.ep(4);
    fs::path out = ep / "output";
    void SetUp() override {
        m.write_settings();
        spit(ep / "brief.json", R"({"topic": "Harbour Seals"})");
    }
    Json pkg() { return core::finished_package(m.world(), 4); }
};

// An episode without a film still gives a full record, with zeros, empty strings and null where
// there is nothing to report.
TEST_F(Finished, EmptyEpisode) {
    // Both odd shapes are deliberate input: titleAlts is a bare string that must become a list of
    // one, and the number among the tags must come out as text in "a, 2".
    spit(ep / "plan" / "kit.json",
         R"({"titleRecommended": "Seals", "titleAlts": "Grey Seals", "tags": ["a", 2]})");
    const Json p = pkg();
    std::string keys;
    // The keys are joined in the order they are stored, so the check covers their order as well as
    // their presence. The two finished_ keys are absent because no copy of the film exists.
    for (auto it = p.begin(); it != p.end(); ++it) keys += it.key() + " ";
    EXPECT_EQ(keys,
              "has_video video seconds length spoken_length bytes spotcheck spotcheck_files matchgrade kit ");
    EXPECT_FALSE(p["has_video"].get<bool>());
    // The path tells where the film would be; has_video tells whether it is there.
    EXPECT_EQ(p["video"], (out / "episode_video.mkv").string());
    EXPECT_EQ(p["seconds"], 0.0);
    EXPECT_EQ(p["length"], "");
    EXPECT_EQ(p["spoken_length"], "0 minutes");
    EXPECT_EQ(p["bytes"], 0);
    EXPECT_EQ(p["spotcheck_files"], 0);
    EXPECT_TRUE(p["matchgrade"].is_null());
    const Json& kit = p["kit"];
    keys.clear();
    for (auto it = kit.begin(); it != kit.end(); ++it) keys += it.key() + " ";
    EXPECT_EQ(
        keys,
        "label title title_alts description chapters chapters_text chapters_pending tags thumbnail_prompt "
        "runtime_claim present ");
    EXPECT_EQ(kit["title"], "Seals");
    EXPECT_EQ(kit["title_alts"], Json::parse(R"(["Grey Seals"])"));
    EXPECT_EQ(kit["tags"], "a, 2");
    EXPECT_TRUE(kit["present"].get<bool>());
    EXPECT_FALSE(kit["description"].get<std::string>().empty());
}

TEST_F(Finished, FilmLengthCopyAndSpotChecks) {
    // One second of this sound is 8000 samples of 2 bytes, or 16000 bytes, so the file lasts 3725
    // seconds. That is 3600 + 120 + 5, hence 1:02:05, while the spoken form drops the 5 seconds.
    spit(out / "episode_final.wav",
         kv_test::wav_bytes::pcm_file(1, 8000, 16, std::string(16000 * 3725, '\0')));
    // This is plain text and no real film, so the length has to come from the sound file. Only its
    // size of 10 bytes is used.
    spit(out / "episode_video.mkv", "film bytes");
    for (const char* f : {"chunk_001.MP3", "chunk_002.mp3", "notes.txt", "chunk_003.Wav"})
        spit(out / "_spotcheck" / f, "x");
    Json p = pkg();
    EXPECT_TRUE(p["has_video"].get<bool>());
    EXPECT_EQ(p["seconds"], 3725.0);
    EXPECT_EQ(p["length"], "1:02:05");
    EXPECT_EQ(p["spoken_length"], "1 hour 2 minutes");
    EXPECT_EQ(p["bytes"], 10);
    // The ending is matched without regard to case, so .MP3 and .Wav count and notes.txt does not.
    EXPECT_EQ(p["spotcheck_files"], 3);
    EXPECT_FALSE(p.contains("finished_dir"));
    const fs::path dir = m.ws / "FINISHED FILMS" / "Episode 4 - Harbour Seals";
    spit(dir / "Harbour Seals.mkv", "copy");
    p = pkg();
    EXPECT_EQ(p["finished_dir"], dir.string());
    EXPECT_EQ(p["finished_film"], (dir / "Harbour Seals.mkv").string());
    std::string keys;
    for (auto it = p.begin(); it != p.end(); ++it) keys += it.key() + " ";
    // The two added keys stand between spotcheck_files and matchgrade, not at the end.
    EXPECT_EQ(keys,
              "has_video video seconds length spoken_length bytes spotcheck spotcheck_files finished_dir "
              "finished_film matchgrade kit ");
}

TEST_F(Finished, ChaptersTimedAndPending) {
    // The lines differ in the gap after the time (two spaces, one space, a tab) and in outer
    // blanks, which are all trimmed. Intro has no time and is dropped, and the rest keep the
    // file's order even though 7:35 follows 1:02:03.
    spit(ep / "chapters_timestamps.txt",
         "0:00  Opening\n1:02:03 Deep water\n   7:35\tThe reeds at dusk   \n\nIntro\n");
    const Json chapters = core::read_chapters(ep.string());
    EXPECT_EQ(chapters,
              Json::parse(R"([{"at": "0:00", "title": "Opening"}, {"at": "1:02:03", "title": "Deep water"},
        {"at": "7:35", "title": "The reeds at dusk"}])"));
    EXPECT_EQ(core::chapters_block(chapters), "0:00  Opening\n1:02:03  Deep water\n7:35  The reeds at dusk");
    EXPECT_EQ(core::chapters_block(Json::array()), "");
    spit(ep / "plan" / "chapters.json", R"([{"title": "Opening", "chunk": 1}])");
    spit(ep / "plan" / "kit.json", R"({"titleRecommended": "Seals"})");
    Json kit = pkg()["kit"];
    // Once timed chapters exist nothing is pending, although plan/chapters.json still lists one.
    EXPECT_EQ(kit["chapters_pending"], Json::array());
    EXPECT_EQ(kit["chapters"].size(), 3u);
    EXPECT_NE(kit["description"].get<std::string>().find("1:02:03 Deep water"), std::string::npos)
        << "one space in the description's chapter lines";

    fs::remove(ep / "chapters_timestamps.txt");
    // The broken file in the plan folder is passed over for the one in the episode folder. There
    // the bare string is skipped, and the title 7 becomes text with a null chunk.
    spit(ep / "plan" / "chapters.json", "[broken");
    spit(ep / "chapters.json", R"([{"title": "Opening", "chunk": 1}, "a text", {"title": 7}])");
    EXPECT_EQ(core::pending_chapters(ep.string()),
              Json::parse(R"([{"title": "Opening", "chunk": 1}, {"title": "7", "chunk": null}])"));
    kit = pkg()["kit"];
    EXPECT_EQ(kit["chapters"], Json::array());
    EXPECT_EQ(kit["chapters_text"], "");
    EXPECT_EQ(kit["chapters_pending"].size(), 2u);
}

TEST_F(Finished, KitPlaces) {
    // A list is not a kit, so the search goes on to kit.json in the episode folder.
    spit(ep / "plan" / "kit.json", "[1, 2]");
    spit(ep / "kit.json", R"({"epLabel": "EP 4", "runtime": ["two", "hours"]})");
    EXPECT_EQ(core::read_kit(ep.string()),
              Json::parse(R"({"epLabel": "EP 4", "runtime": ["two", "hours"]})"));
    const Json kit = pkg()["kit"];
    EXPECT_EQ(kit["label"], "EP 4");
    EXPECT_EQ(kit["runtime_claim"], "two, hours");
    fs::remove(ep / "kit.json");
    const Json empty = pkg()["kit"];
    // Only the list is left now, so no kit is present. The description stays empty then, even
    // though brief.json still gives a topic.
    EXPECT_FALSE(empty["present"].get<bool>());
    EXPECT_EQ(empty["description"], "");
    EXPECT_EQ(empty["thumbnail_prompt"], "");
    EXPECT_EQ(empty["title_alts"], Json::array());
}

TEST_F(Finished, SentenceRoute) {
    const std::string report = (out / "footage_report.txt").string();
    spit(ep / "clips" / "_progress.json", R"({"sentences": 40, "sentences_shot": 31})");
    // The sentence count alone is enough for a matchgrade record. The report's path is given
    // although that file is not written yet.
    EXPECT_EQ(pkg()["matchgrade"],
              Json({{"review", 0}, {"report", report}, {"sentences", {{"shot", 31}, {"total", 40}}}}));
    spit(report,
         "Shots: 40   Needs review: 2   footage fit: not measured   (sentences with their own pick 30 of 40; "
         "still "
         "photos 12% of 1,200 s; the vision model picked every shot beside its sentence)");
    Json mg = pkg()["matchgrade"];
    EXPECT_EQ(mg["stills_pct"], 12);
    // The report says 2, but on the sentence route the review count is given as 0.
    EXPECT_EQ(mg["review"], 0);
    EXPECT_EQ(mg["sentences"]["total"], 40);
    EXPECT_EQ(mg.size(), 12u);
    // The 600 spaces push the photo figure far from the start of the report, where it is no longer
    // picked up. Without the wording about picks, the review count of 2 stands.
    spit(report, "Shots: 40   Needs review: 2" + std::string(600, ' ') + "still photos 12% of 1,200 s");
    mg = pkg()["matchgrade"];
    EXPECT_FALSE(mg.contains("stills_pct"));
    EXPECT_EQ(mg["review"], 2);
    fs::remove(ep / "clips" / "_progress.json");
    spit(report, "Shots: 40   Needs review: 2   still photos 12% of 1,200 s");
    mg = pkg()["matchgrade"];
    // The photo figure is near the start again, but with the progress record gone it is still left
    // out. The record has 10 keys, the earlier 12 less stills_pct and sentences.
    EXPECT_FALSE(mg.contains("stills_pct"));
    EXPECT_FALSE(mg.contains("sentences"));
    EXPECT_EQ(mg.size(), 10u);
}

// The rendered test episode against the record worked out by hand (paths and the kit writers' two texts
// filled in).
TEST(FinishedPackage, RenderedEpisodeAsWorkedOut) {
    FilmWorld f;
    f.render();
    const Json got = core::finished_package(f.world(), 7);
    std::string want_text = kv_test::slurp(fs::path(KV_TEST_DIR) / "fixtures" / "finished_package.json");
    // The workspace path differs from run to run, so the fixture holds a marker that is filled in
    // before the text is parsed.
    want_text = kv::text::replace(want_text, "{ws}", f.ws.path.string());
    Json want = Json::parse(want_text);
    const auto fields = kvbase::kit_text::fields_from_kit(core::read_kit(f.ep.string()));
    // The two long texts come straight from the kit writers, so a change in their wording does not
    // break this test. What it checks is that the package calls them with the same folders, title
    // and fields.
    want["kit"]["description"] =
        kvbase::kit_text::full_description(f.ep, f.ep / "plan", "Moths of the Rock", fields, {});
    want["kit"]["thumbnail_prompt"] =
        kvbase::kit_text::thumbnail_prompt(f.ep / "plan", "Moths of the Rock", fields);
    // Comparing the dumps makes key order count too, and a failure shows both records as readable
    // text.
    EXPECT_EQ(got.dump(1), want.dump(1));
}

}  // namespace
