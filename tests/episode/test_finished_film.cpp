// The end of a finished run: the upload page's text file beside the episode and the finished folder under
// the workspace; an episode whose film is not finished gets neither.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "episode/finished_film.h"
#include "kvbase/finished.h"
#include "kvbase/kit_text.h"
#include "kvbase/step_fixture.h"
#include "support/temp_dir.h"
#include "support/verdict.h"

namespace {

namespace fs = std::filesystem;
using kvtest::write_file;

// A rendered episode 7: film, master, the QA verdict, a kit and the chapter times.
struct Finished {
    // The order of these members matters, because each is initialised from the one before: the
    // context needs the workspace path, the episode folder comes from the context, and the output
    // folder from the episode. The workspace comes first and is therefore also destroyed last.
    kvtest::TempDir ws;
    kvbase::steps::Context ctx = kvtest::context(ws.path);
    fs::path ep = ctx.ep_dir;
    fs::path out = ep / "output";
    Finished() {
        write_file(ep / "brief.json", R"({"topic": "Reeds at Dusk"})");
        write_file(
            ep / "plan" / "kit.json",
            R"({"titleRecommended": "Reeds at Dusk | A Sleep Documentary", "runtime": "about two hours",
                       "tags": "reeds, herons", "thumbSubject": "a heron"})");
        write_file(ep / "chapters_timestamps.txt", "00:00:00 The reeds\n\n00:40:00 The heron\n");
        write_file(out / "episode_final_master.wav", "master");
        // The master is set back by a minute so that the film written next is clearly the newer of
        // the two, even where file times are coarse.
        kvtest::set_mtime(out / "episode_final_master.wav", -60);
        write_file(out / "episode_video.mkv", "film");
        // The verdict is worked out from the film file, so the film must be written first.
        // Changing the film later leaves a verdict that no longer fits it.
        write_file(out / "qa_verdict.txt", kv_test::verdict_for(out / "episode_video.mkv"));
        write_file(out / "episode_final.srt", "1\n00:00:00,000 --> 00:00:01,000\nReeds.\n");
    }
    // The folder is named after the episode number and the topic in the brief, not after the
    // longer title in the kit.
    fs::path dir() const { return ws.path / "FINISHED FILMS" / "Episode 7 - Reeds at Dusk"; }
};

}  // namespace

TEST(FinishedFilm, AFinishedRunGetsItsUploadTextAndFinishedFolder) {
    Finished f;
    const std::string line = episode_finished::after_steps(f.ctx);
    EXPECT_EQ(line, "  finished folder: " + f.dir().string() + " (film: link)\n");

    const std::string upload = kv_test::slurp(f.ep / episode_finished::UPLOAD_FILE);
    // The added 1 keeps the line break before the heading as the end of the description. If the
    // heading is missing, npos + 1 wraps to 0, the description is empty and the checks below fail.
    const std::string description = upload.substr(0, upload.find("\nTHUMBNAIL PROMPT\n") + 1);
    EXPECT_TRUE(description.starts_with("Reeds at Dusk | A Sleep Documentary\n\n"));
    EXPECT_NE(description.find("Reeds at Dusk is a narrated sleep documentary, about two hours long:"),
              std::string::npos);
    // The chapter file has an empty line between its two entries, and the upload text must not.
    EXPECT_NE(description.find("CHAPTERS\n00:00:00 The reeds\n00:40:00 The heron\n\n"), std::string::npos);
    // The expected prompt is built by the same functions from the same kit, so this checks where
    // the prompt stands and that it comes last, not how it is worded.
    EXPECT_TRUE(upload.ends_with(
        "\nTHUMBNAIL PROMPT\n" +
        kvbase::kit_text::thumbnail_prompt(
            f.ep / "plan", "Reeds at Dusk",
            kvbase::kit_text::fields_from_kit(*kvbase::kit_text::read_json({f.ep / "plan" / "kit.json"}))) +
        "\n"));
    EXPECT_EQ(kv_test::slurp(f.dir() / episode_finished::UPLOAD_FILE), upload);
    EXPECT_EQ(kv_test::slurp(f.dir() / "Reeds at Dusk.mkv"), "film");
    EXPECT_TRUE(fs::exists(f.dir() / "Reeds at Dusk.srt"));
}

TEST(FinishedFilm, AnEpisodeThatIsNotFinishedGetsNeither) {
    // Each change breaks one condition of a finished film. Setting the film back by an hour puts
    // it behind the master, which is only a minute old. The swapped film, "fake", is as long as
    // "film", so its size alone cannot give it away.
    const std::vector<std::pair<std::string, std::function<void(Finished&)>>> cases = {
        {"the QA gate failed", [](Finished& f) { write_file(f.out / "qa_verdict.txt", "FAIL\n"); }},
        {"no verdict", [](Finished& f) { fs::remove(f.out / "qa_verdict.txt"); }},
        {"no film", [](Finished& f) { fs::remove(f.out / "episode_video.mkv"); }},
        {"a film older than its master",
         [](Finished& f) { kvtest::set_mtime(f.out / "episode_video.mkv", -3600); }},
        {"another film put in place of the one the gate passed",
         [](Finished& f) { write_file(f.out / "episode_video.mkv", "fake"); }},
        {"a verdict that names no film", [](Finished& f) { write_file(f.out / "qa_verdict.txt", "PASS\n"); }},
    };
    for (const auto& [label, change] : cases) {
        // A new episode for each case, so one change cannot hide the effect of the next.
        Finished f;
        change(f);
        // An unfinished episode is not an error: the call returns an empty line and throws
        // nothing.
        EXPECT_EQ(episode_finished::after_steps(f.ctx), "") << label;
        EXPECT_FALSE(fs::exists(f.ep / episode_finished::UPLOAD_FILE)) << label;
        EXPECT_FALSE(fs::exists(f.ws.path / "FINISHED FILMS")) << label;
    }
}

TEST(FinishedFilm, WithoutAKitTheFolderHasNoUploadText) {
    Finished f;
    // The kit is still valid JSON but has no fields, so the upload text is left out while the film
    // is still placed.
    write_file(f.ep / "plan" / "kit.json", "{}");
    EXPECT_NE(episode_finished::after_steps(f.ctx), "");
    EXPECT_FALSE(fs::exists(f.ep / episode_finished::UPLOAD_FILE));
    EXPECT_TRUE(fs::exists(f.dir() / "Reeds at Dusk.mkv"));
    EXPECT_FALSE(fs::exists(f.dir() / episode_finished::UPLOAD_FILE));
}

TEST(FinishedFilm, AFolderThatCannotBeMadeIsAnError) {
    Finished f;
    // A plain file under the folder's name stops the folder from being made for any user, root
    // included, which a change of permissions would not.
    write_file(f.ws.path / "FINISHED FILMS", "a file where the folder goes");
    try {
        episode_finished::after_steps(f.ctx);
        // Reached only when nothing was thrown, so a call that quietly succeeds fails the test.
        FAIL() << "no error";
    } catch (const kvbase::errors::KVError& e) {
        EXPECT_STREQ(e.what(), "the finished folder could not be brought up to date");
        EXPECT_EQ(e.fix(), "free room or fix the permissions of " + (f.ws.path / "FINISHED FILMS").string() +
                               ", then run: episode render 7");
        EXPECT_EQ(e.exit_code(), 1);
    }
}

TEST(FinishedFilm, AForcedRenderPlacesItsTextsAnewBesideTheNewFilm) {
    Finished f;
    ASSERT_FALSE(episode_finished::after_steps(f.ctx).empty());
    const fs::path srt = f.dir() / "Reeds at Dusk.srt", upload = f.dir() / episode_finished::UPLOAD_FILE;
    // Both files are set back by an hour, so a rewrite shows as a clear jump in time and cannot be
    // lost in the file system's time resolution.
    for (const fs::path& p : {srt, upload}) fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
    // The times are read back from the files and not calculated, so any rounding by the file
    // system is already in them.
    const auto old_srt = fs::last_write_time(srt), old_upload = fs::last_write_time(upload);
    // The same texts: a plain run leaves them, a forced render writes them again.
    ASSERT_FALSE(episode_finished::after_steps(f.ctx).empty());
    EXPECT_EQ(fs::last_write_time(srt), old_srt);
    EXPECT_EQ(fs::last_write_time(upload), old_upload);
    // Only this flag differs between the second run and the third, so the newer times below are
    // due to it.
    f.ctx.force = true;
    ASSERT_FALSE(episode_finished::after_steps(f.ctx).empty());
    EXPECT_GT(fs::last_write_time(srt), old_srt);
    EXPECT_GT(fs::last_write_time(upload), old_upload);
}
