// The package saved from the script box, read back, and the box's drafts.
#include "ui/paste/save.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/text.h"
#include "kvbase/write_prompts.h"
#include "support/wait.h"
#include "toolkit/stockreel/kvbase/demo_plan.h"
#include "ui/paste/check.h"
#include "ui/paste_fixture.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace fs = std::filesystem;
using ui_test::set_mtime;

// The demo's script with the planner's own tables for it, in the pasted-answer form.
std::string demo_answer() {
    const Json t = demo_plan::demo_tables();
    std::string text =
        "=== SCRIPT ===\n" + kv_test::slurp(fs::path(KV_SOURCE_DIR) / "samples/demo/script.txt");
    const std::pair<const char*, const char*> blocks[] = {{"=== SPANS ===", "spans"},
                                                          {"=== ZONES ===", "zones"},
                                                          {"=== CHAPTERS ===", "chapters"},
                                                          {"=== KIT ===", "kit"},
                                                          {"=== FOOTAGE RULES ===", "footage_rules"}};
    for (const auto& [marker, field] : blocks)
        text += std::string("\n") + marker + "\n" +
                kvbase::write_prompts::json_text(t.value(field, Json::object())) + "\n";
    return text;
}

class Saved : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the genre is set here; the episode folder is made too, but not its plan folder, so
        // a test can tell from plan() whether save() wrote anything.
        m.write_settings(Json{{"format", {{"genre", "demo_short"}}}});
        fs::create_directories(m.ep(2));
    }
    // Drops the draft of episode 2, so that neither its file nor a text still held for the timer
    // outlasts the test.
    void TearDown() override { drop_draft(m.world(), 2); }
    fs::path plan() const { return m.ep(2) / "plan"; }
    ui_test::Machine m;
};

TEST_F(Saved, NothingIsWrittenUnlessEveryGatePasses) {
    const ui::core::World world = m.world();
    // The fourth argument forces the write past the spacing, so a draft is surely on disk before
    // save() runs and the last check has something to find.
    ASSERT_FALSE(save_draft(world, 2, "typed", true).empty());
    // The script goes in without its table blocks, which is enough to fail the gates. A refused
    // save answers an empty folder name, makes no plan folder and leaves the draft as typed, so
    // the user loses nothing.
    const auto [report, folder] = save(world, 2, "The Salt Marsh at Dusk",
                                       kv_test::slurp(fs::path(KV_SOURCE_DIR) / "samples/demo/script.txt"));
    EXPECT_FALSE(report["ok"]);
    EXPECT_EQ(folder, "");
    EXPECT_FALSE(fs::exists(plan()));
    EXPECT_EQ(kv_test::slurp(draft_path(world, 2)), "typed");
}

TEST_F(Saved, APassingBoxIsWrittenAndReadBack) {
    const ui::core::World world = m.world();
    ASSERT_FALSE(save_draft(world, 2, "typed", true).empty());
    const std::string box = demo_answer();
    const auto [report, folder] = save(world, 2, "The Salt Marsh at Dusk", box);
    ASSERT_TRUE(report["ok"]) << report.dump(1);
    // On success the second half of the pair is the plan folder's path; an empty string there is
    // how the other tests recognise a refusal.
    EXPECT_EQ(folder, plan().string());
    for (const char* file : {"ep2_p1.txt", "spans.json", "zones.json", "chapters.json", "kit.json",
                             "footage_rules.json", "script.txt", "build", "manifest.json"})
        EXPECT_TRUE(fs::exists(plan() / file)) << file;
    // The package has replaced the draft, so the draft must be gone: a leftover with a newer time
    // would win over the package in load_saved().
    EXPECT_FALSE(fs::exists(draft_path(world, 2)));
    const Json manifest = kv::json::load(plan() / "manifest.json");
    std::vector<std::string> keys;
    // The keys are collected in the order they are iterated and compared as a vector, so their
    // order in the manifest is checked along with their names. Adding, removing or moving a field
    // breaks this test.
    for (auto it = manifest.begin(); it != manifest.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"topic", "episode_number", "genre", "genre_profile", "source",
                                              "written", "words", "chunks", "spans", "zones", "chapters",
                                              "gates"}));
    EXPECT_EQ(manifest["source"], "pasted into the interface");
    EXPECT_EQ(manifest["episode_number"], 2);
    EXPECT_EQ(manifest["gates"].size(), 13u);

    // Read back: the same package checks the same.
    const auto [text, where] = load_saved(world, 2);
    EXPECT_EQ(where, "package");
    EXPECT_TRUE(text.starts_with("=== SCRIPT ===\nCHUNK 1\n"));
    EXPECT_TRUE(check(world, 2, "The Salt Marsh at Dusk", text)["ok"]);
}

TEST_F(Saved, TheConsoleWritersPairGoesUnlessSomethingWasPastedIntoIt) {
    // The console writer's pair as it lays it: a prompt, and a reply file holding only its header block.
    const std::string header =
        "==================================================\n  PASTE THE REPLY BELOW THIS BLOCK\n"
        "==================================================\n\n";
    const fs::path prompt = m.ep(2) / "NEXT STEP - COPY THIS PROMPT.txt";
    const fs::path reply = m.ep(2) / "NEXT STEP - PASTE THE REPLY HERE.txt";
    // Both rounds save to the same episode, so the second one also runs over the package that the
    // first one wrote.
    for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "a reply pasted into the file" : "the file as it was laid");
        kv_test::spit(prompt, "the prompt");
        // In the first round the reply file is the header alone and may go; in the second it has
        // text after the header, which is the user's own work and must survive the save.
        kv_test::spit(reply, header + (pasted ? "CHUNK 1\nwords the buyer pasted\n" : ""));
        const auto [report, folder] = save(m.world(), 2, "The Salt Marsh at Dusk", demo_answer());
        ASSERT_FALSE(folder.empty()) << report.dump(1);
        EXPECT_FALSE(fs::exists(prompt));
        // The file's existence is compared with the flag itself: pasted false expects it removed,
        // pasted true expects it kept. The prompt goes in both rounds.
        EXPECT_EQ(fs::exists(reply), pasted);
    }
}

TEST_F(Saved, TheRowsOkInTheManifest) {
    // A digit in one chunk: its gate passes with a warning, so the row reads "warn", counts as passed and is
    // ok in the manifest like the pass and skipped rows.
    const ui::core::World world = m.world();
    // Works only while the demo script contains "for many minutes"; without that phrase the text
    // would stay unchanged and the warning count below would be 0 instead of 1.
    const std::string digit = kv::text::replace(demo_answer(), "for many minutes", "for 12 minutes");
    // The fifth argument becomes the manifest's "source". When it is left out, as in the test
    // above, the manifest says "pasted into the interface".
    const auto [report, folder] = save(world, 2, "The Salt Marsh at Dusk", digit, "made by the plan maker");
    ASSERT_FALSE(folder.empty()) << report.dump(1);
    const Json manifest = kv::json::load(plan() / "manifest.json");
    EXPECT_EQ(manifest["source"], "made by the plan maker");
    // An ASSERT, because the loop reads both lists by the same index and relies on one manifest
    // row for each report row.
    ASSERT_EQ(manifest["gates"].size(), report["gates"].size());
    int warned = 0;
    for (std::size_t i = 0; i < manifest["gates"].size(); ++i) {
        const std::string state = report["gates"][i]["state"];
        EXPECT_TRUE(state == "pass" || state == "skipped" || state == "warn") << state;
        // The comparison adds 1 for a warning and 0 otherwise, so the total of 1 checked after the
        // loop means that the digit upset exactly one gate.
        warned += state == "warn";
        EXPECT_EQ(manifest["gates"][i]["ok"], true) << state;
    }
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(report["passed"], report["total"]);
}

TEST_F(Saved, PackageTextAndTheNewerOfTwo) {
    const ui::core::World world = m.world();
    EXPECT_EQ(package_text(world, 2), "");
    fs::create_directories(plan());
    // A table without script.txt makes no package: the text is empty, and load_saved() answers an
    // empty text with an empty source.
    kv_test::spit(plan() / "spans.json", "[1]");
    EXPECT_EQ(package_text(world, 2), "");  // no script.txt
    EXPECT_EQ(load_saved(world, 2), (std::pair<std::string, std::string>{"", ""}));
    // The script starts with a UTF-8 byte order mark and a blank line and ends with spare blank
    // lines. All of these are missing from the expected text, where the script begins right after
    // its marker.
    kv_test::spit(plan() / "script.txt", "\xEF\xBB\xBF\nCHUNK 1\nOne.\n\n");
    // A table file of white space only gets no block, not even its marker.
    kv_test::spit(plan() / "kit.json", "  \n");
    // The byte FF can't occur in UTF-8, so this table is left out like the blank one, without
    // spoiling the rest of the package.
    kv_test::spit(plan() / "zones.json", "\xFF");
    EXPECT_EQ(package_text(world, 2), "=== SCRIPT ===\nCHUNK 1\nOne.\n\n=== SPANS ===\n[1]\n");
    fs::remove(plan() / "spans.json");
    const std::string package = "=== SCRIPT ===\nCHUNK 1\nOne.\n";
    EXPECT_EQ(package_text(world, 2), package);
    EXPECT_EQ(load_saved(world, 2), (std::pair<std::string, std::string>{package, "package"}));

    // The draft is written straight to its path, not through save_draft(), so that its text and
    // time are set exactly and no spacing or timer takes part. Its folder therefore has to be made
    // by hand.
    const fs::path draft = draft_path(world, 2);
    fs::create_directories(draft.parent_path());
    struct Case {
        const char* name;
        std::string draft;
        // Both times are whole seconds since the epoch, handed to set_mtime(); only their order
        // matters.
        double draft_time, package_time;
        std::pair<std::string, std::string> got;
    };
    // The draft wins only if it is strictly newer and has something in it. At 2000 against 1000 it
    // comes back unchanged, leading space and CRLF included; at 1000 against 1000 the package
    // wins; a draft of blank lines loses even at 2000.
    const Case cases[] = {
        {"the draft newer", " typed\r\n", 2000, 1000, {" typed\r\n", "draft"}},
        {"the package newer", "typed", 1000, 2000, {package, "package"}},
        {"the same time", "typed", 1000, 1000, {package, "package"}},
        {"blank lines only", "\n\n  \n", 2000, 1000, {package, "package"}},
    };
    for (const auto& c : cases) {
        kv_test::spit(draft, c.draft);
        set_mtime(draft, c.draft_time);
        // The package's age is set through script.txt alone; the other files in the folder keep
        // the times they were written with.
        set_mtime(plan() / "script.txt", c.package_time);
        EXPECT_EQ(load_saved(world, 2), c.got) << c.name;
    }
    kv_test::spit(draft, "typed");
    // The two other table files stay in the folder, but without script.txt there is no package to
    // compare with, so the draft is taken whatever its age.
    fs::remove(plan() / "script.txt");
    EXPECT_EQ(load_saved(world, 2), (std::pair<std::string, std::string>{"typed", "draft"}));
}

// The drafts' own interval and a least delay of 0.01 s: a write held for the interval stays held on a
// stalled machine, and what the timer writes is waited for.
class Drafts : public ::testing::Test {
  protected:
    void SetUp() override {
        m.write_settings();
        set_draft_timing(DRAFT_INTERVAL, 0.01);
    }
    // Drops come first, so that no held text is written later; then the hook and the timing go
    // back to their defaults, because they are set by free functions and would otherwise carry
    // over to the next test.
    void TearDown() override {
        drop_draft(m.world(), 4);
        drop_draft(m.world(), 5);
        set_draft_write_hook(nullptr);
        set_draft_timing(DRAFT_INTERVAL, DRAFT_LEAST_DELAY);
    }
    std::string on_disk(int n) {
        const fs::path p = draft_path(m.world(), n);
        return fs::exists(p) ? kv_test::slurp(p) : "<none>";
    }
    static void wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    bool written(int n, const std::string& text) {
        // Polls instead of sleeping for a fixed time, as the moment when the timer's write lands
        // isn't exact.
        return kv_test::eventually([&] { return on_disk(n) == text; });
    }
    ui_test::Machine m;
};

TEST_F(Drafts, WritesAreSpacedAndTheLatestTextWins) {
    const ui::core::World w = m.world();
    // The answer tells what happened: the path when the text was written by this call, an empty
    // string when it was held or the write failed.
    EXPECT_EQ(save_draft(w, 4, "one\r\ntwo"), draft_path(w, 4));  // first call: due; the folder is made
    EXPECT_EQ(on_disk(4), "one\r\ntwo");
    wait(0.1);
    EXPECT_EQ(save_draft(w, 4, "second"), "");  // held; the timer is due when the interval is up
    wait(0.05);
    EXPECT_EQ(save_draft(w, 4, "third"), "");  // replaces the held text, no second timer
    EXPECT_EQ(on_disk(4), "one\r\ntwo");
    EXPECT_TRUE(written(4, "third")) << on_disk(4);

    // Two episodes keep their own spacing.
    EXPECT_EQ(save_draft(w, 5, "other"), draft_path(w, 5));
    // Held, because episode 5 was written a moment ago; episode 4's timer has no part in it.
    EXPECT_EQ(save_draft(w, 5, "other again"), "");
    EXPECT_EQ(save_draft(w, 4, "forced", true), draft_path(w, 4));
    // Taken after the forced write has returned, so a full interval counted from here can't end
    // before the spacing does.
    const auto forced = std::chrono::steady_clock::now();
    EXPECT_EQ(on_disk(4), "forced");
    EXPECT_TRUE(written(5, "other again")) << on_disk(5);
    // Checked again after episode 5's timer has fired: its write must not touch episode 4's file.
    EXPECT_EQ(on_disk(4), "forced");

    // Due again once the interval is up; an empty text gives an empty file.
    std::this_thread::sleep_until(forced + std::chrono::duration<double>(DRAFT_INTERVAL));
    EXPECT_EQ(save_draft(w, 4, ""), draft_path(w, 4));
    EXPECT_EQ(on_disk(4), "");
}

TEST_F(Drafts, ADropStopsWhatIsHeld) {
    const ui::core::World w = m.world();
    drop_draft(w, 4);  // never had a draft
    EXPECT_EQ(save_draft(w, 4, "one"), draft_path(w, 4));
    EXPECT_EQ(save_draft(w, 4, "held"), "");
    drop_draft(w, 4);
    EXPECT_EQ(on_disk(4), "<none>");
    // Sleeps past the interval, so a timer that had survived the drop would have written "held" by
    // now.
    wait(DRAFT_INTERVAL + 0.1);
    EXPECT_EQ(on_disk(4), "<none>");                         // the timer wrote nothing
    EXPECT_EQ(save_draft(w, 4, "after"), draft_path(w, 4));  // due at once after a drop
}

TEST_F(Drafts, AFailedWriteAnswersNothingAndTheNextCallIsDue) {
    const ui::core::World w = m.world();
    const fs::path path = draft_path(w, 4);
    fs::create_directories(path);  // a folder where the file should be: the rename fails
    EXPECT_EQ(save_draft(w, 4, "lost"), "");
    fs::remove_all(path);
    // This call comes well within the interval, so getting the path back shows that a failed write
    // doesn't start the spacing; otherwise the text would be held and the answer empty.
    EXPECT_EQ(save_draft(w, 4, "kept"), path.string());
}

TEST_F(Drafts, AnOlderWriteNeverOverwritesANewerOne) {
    const ui::core::World w = m.world();
    std::mutex mu;
    std::condition_variable cv;
    bool release = false, held = false;
    // Parks a write of "older" inside the hook until the test releases it, and lets other texts
    // through at once. The lambda refers to this test's locals, so both threads are joined before
    // the body ends, and TearDown takes the hook off.
    set_draft_write_hook([&](int, const std::string& text) {
        if (text != "older") return;
        std::unique_lock lock(mu);
        held = true;
        cv.notify_all();
        // Waiting gives up the mutex, which lets the main thread see held and later set release.
        cv.wait(lock, [&] { return release; });
    });
    std::thread older([&] { save_draft(w, 4, "older", true); });
    {
        std::unique_lock lock(mu);
        // Without this wait "newer" might be written before "older" had even started, and the test
        // would no longer show a late write losing.
        cv.wait(lock, [&] { return held; });
    }
    // Must return while the older write is still parked; if it had to wait for that one, the test
    // would hang, since release is set only afterwards.
    EXPECT_EQ(save_draft(w, 4, "newer", true), draft_path(w, 4));
    {
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    older.join();
    EXPECT_EQ(on_disk(4), "newer");

    // A drop while a write waits: no file afterwards.
    release = held = false;
    // The hook is still in place and sees both flags by reference, so they had to be cleared
    // first; with release left true this write would run straight through.
    std::thread late([&] { save_draft(w, 4, "older", true); });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return held; });
    }
    // The drop happens while the write is already under way, so cancelling a timer isn't enough:
    // the write must notice the drop when it resumes.
    drop_draft(w, 4);
    {
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    late.join();
    EXPECT_EQ(on_disk(4), "<none>");
}

}  // namespace
