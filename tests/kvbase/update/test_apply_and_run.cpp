// The copy into place and the whole update run, in a throwaway install root against the stand-in feed with a
// throwaway key: its endings, its refusals, the hostile packages, and the progress lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/fs.h"
#include "common/hash.h"
#include "common/proc.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"
#include "support/temp_dir.h"
#include "update_key.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::update;
using Json = kv::json::Json;
using Lines = std::vector<std::string>;

// Every file under `root` with its digest, the downloads and the staging left out.
std::map<std::string, std::string> hashes(const fs::path& root) {
    // Ordered by path, so two of these maps are equal when the same files hold the same bytes.
    // Empty folders do not show in the comparison.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Forward slashes and a path relative to the root, so the keys do not depend on where the
        // throwaway folder lies.
        const std::string rel = fs::relative(e.path(), root).generic_string();
        // rfind with position 0 asks whether the path starts with the word. It goes by the
        // beginning of the name, not by a whole folder name.
        if (rel.rfind("downloads", 0) == 0 || rel.rfind("tools", 0) == 0) continue;
        if (e.is_regular_file()) out[rel] = kv::hash::sha256_file_hex(e.path());
    }
    return out;
}

// Builds a small installed copy and the tree of a newer version for each test. The tests publish
// that tree through a Feed, call run() and compare the lines, the refusal and the files on disk.
class UpdateRun : public ::testing::Test {
  protected:
    // The order matters: the folders come before the files in them, and config.json must be on
    // disk before it is loaded. The program folder and the public key are process-wide settings,
    // so TearDown clears them again.
    void SetUp() override {
        root = tmp.path / "root";
        for (const char* d : {"program", "genres", "install"}) fs::create_directories(root / d);
        // The real front end, so a test can compare it byte for byte and also run it to see that
        // it still works.
        fs::copy_file(KV_EPISODE, root / "program" / "episode");
        std::ofstream(root / "INSTALL.sh") << "#!/bin/sh\n";
        std::ofstream(root / "genres" / "old.json") << "{}";
        std::ofstream(root / "install" / "install")
            << "#!/bin/sh\necho \"checking $1 $2 $3\"\necho '@@KV {\"event\": \"bar\"}'\nexit $(cat "
               "\"$2/install/status\")\n";
        // A newly written file has no execute permission, and the installer has to be started as a
        // program.
        fs::permissions(root / "install" / "install", fs::perms(0755));
        std::ofstream(root / "install" / "status") << "0";
        std::ofstream(root / "config.json") << Json{{"install_root", root.string()}}.dump();
        cfg.emplace(kvbase::config::load((root / "config.json").string()));
        kvbase::config::set_program_dir_for_tests((root / "program").string());
        // The public half of the test key, whose private half signs the records in resign().
        // Without it their signatures could not be verified.
        kvbase::update_sign::set_public_key_for_tests(update_test::key().n, 65537);
        ::setenv("EPISODE_UPDATE_STAMP", (tmp.path / "update_check.json").string().c_str(), 1);
        ::unsetenv("KV_PROGRESS_JSON");
        // The new version's tree: a new front end and genre, the old genre deleted.
        tree = tmp.path / "tree";
        fs::create_directories(tree / "program");
        fs::create_directories(tree / "genres");
        // Differs from the installed front end and carries the version 9.9.9, so a finished copy
        // can be told from an untouched one.
        std::ofstream(tree / "program" / "episode") << "#!/bin/sh\nVERSION = \"9.9.9\"\n";
        fs::permissions(tree / "program" / "episode", fs::perms(0755));
        std::ofstream(tree / "genres" / "new.json") << "{\"new\": true}";
    }
    // These settings belong to the process, not to the fixture. Left in place, they would reach
    // the next test that runs in the same process.
    void TearDown() override {
        kvbase::config::set_program_dir_for_tests("");
        kvbase::update_sign::set_public_key_for_tests("", 65537);
        ::unsetenv("EPISODE_UPDATE_STAMP");
        ::unsetenv("EPISODE_UPDATE_URL");
        ::unsetenv("KV_PROGRESS_JSON");
    }
    // Runs the update with `yes`; its lines, and the UpdateError's what when it refused.
    std::pair<Lines, std::string> run(const update_test::Feed& feed, bool yes = true, const Ask& ask = {}) {
        ::setenv("EPISODE_UPDATE_URL", feed.url().c_str(), 1);
        Lines lines;
        // Collects through a reference, so the lines said before a refusal are still there when
        // the catch below returns them.
        const Say say = [&lines](const std::string& l) { lines.push_back(l); };
        try {
            EXPECT_EQ(run_update(&*cfg, say, yes, ask), 0);
            return {lines, ""};
        } catch (const UpdateError& e) {
            // Joins the two texts with " / ", the form the expected refusals are written in.
            // Another kind of exception is not caught here and fails the test.
            return {lines, e.what_text() + " / " + e.why()};
        }
    }
    // The feed's record rewritten and signed again with the test key.
    void resign(const update_test::Feed& feed, const std::function<void(Json&)>& change) {
        Json v = Json::parse(kv::fs::read_bytes(feed.root() / "version.json").value_or("{}"));
        // The change comes before the signing, so the new signature covers the changed version,
        // digest, size and file name. That way a case is refused for the field it changes, not for
        // a stale signature.
        change(v);
        v["signature"] =
            kvbase::update_sign::sign(kvbase::update_sign::update_message(
                                          v["version"], v["sha256"], v["size"], v.value("file", Json(""))),
                                      update_test::key().n, update_test::key().d);
        feed.publish(v);
    }
    kv_test::TempDir tmp;
    fs::path root, tree;
    // Optional because the config can be loaded only after SetUp has written its file.
    std::optional<kvbase::config::Config> cfg;
};

TEST_F(UpdateRun, ItsEndingsAndTheFinishedUpdate) {
    const update_test::Feed feed(tmp.path / "feed");
    // One entry of the list is a real file to remove. The others are a path out of the root, a
    // Windows path, an empty name and a folder, and must remove nothing, which is why the count
    // below is 1 old file.
    feed.release_tree(tree, "9.9.9",
                      {"--deleted", "genres/old.json,../outside.txt,C:\\x,,genres", "--notes", "new"});
    const auto before = hashes(root);
    // Looks for ".zip" in the feed's own log of requests, so it shows whether the package was
    // fetched and not merely whether a file was kept. A missing log counts as no request.
    auto package_asked = [&feed] {
        return kv::fs::read_bytes(feed.requests_log()).value_or("").find(".zip") != std::string::npos;
    };
    const std::string announce =
        "  Newest version: 9.9.9   (you have " + std::string(KV_PROJECT_VERSION) + ")";
    // Not confirmed: announced, nothing downloaded.
    for (const bool asked : {false, true}) {
        // Two ways of not confirming: no question can be asked at all, or it is asked and answered
        // no. Both must end the same way.
        const auto [lines, refused] =
            run(feed, false, asked ? Ask([](const std::string&) { return false; }) : Ask());
        EXPECT_EQ(refused, "");
        ASSERT_GE(lines.size(), 4U);
        EXPECT_EQ(lines[0], announce);
        EXPECT_EQ(lines[1], "  What changed: new");
        EXPECT_EQ(lines.back(), "  Nothing changed. Run  episode update  whenever you like.");
    }
    EXPECT_FALSE(package_asked());
    EXPECT_EQ(hashes(root), before);

    // The whole update, the page listening.
    ::setenv("KV_PROGRESS_JSON", "1", 1);
    const auto [lines, refused] = run(feed);
    ASSERT_EQ(refused, "");
    EXPECT_EQ(lines[1],
              "@@KV {\"event\": \"rule\", \"title\": \"UPDATE TO 9.9.9  (downloading and checking)\"}");
    // The capture needs its own name and initializer, since C++17 does not let a lambda capture a
    // structured binding directly.
    const auto has = [&lines = lines](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    EXPECT_TRUE(has(
        "@@KV {\"event\": \"rule\", \"title\": \"UPDATE TO 9.9.9  (copying the new files into place)\"}"));
    EXPECT_TRUE(has("  2 file(s) copied into place, 1 old file(s) removed"));
    EXPECT_TRUE(has("checking --root " + root.string() + " --non-interactive"));
    EXPECT_TRUE(has("@@KV {\"event\": \"bar\"}"));
    // Guards the indexes counted back from the end, which would wrap round on a shorter list.
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2],
              "  Update to 9.9.9 finished. Korvane opens again by itself at the new version.");
    EXPECT_EQ(lines.back(), "@@KV {\"event\": \"update_done\", \"version\": \"9.9.9\"}");
    EXPECT_EQ(kv_test::slurp(root / "program" / "episode"), kv_test::slurp(tree / "program" / "episode"));
    EXPECT_TRUE(fs::exists(root / "genres" / "new.json"));
    EXPECT_FALSE(fs::exists(root / "genres" / "old.json"));
    EXPECT_TRUE(fs::exists(root / "downloads" / "Korvane_9.9.9.zip"));
    // Now the newest: nothing to do.
    const auto [again, none] = run(feed);
    // The second run finds 9.9.9 installed, though the test itself was built with
    // KV_PROJECT_VERSION. The version compared therefore follows the files copied into place.
    EXPECT_EQ(again, (Lines{"  You have the newest version (9.9.9). Nothing to do."}));
}

TEST_F(UpdateRun, RefusalsAndTheDownloadsName) {
    const update_test::Feed feed(tmp.path / "feed");
    feed.release_tree(tree, "9.9.9");
    struct Case {
        const char* name;
        // Runs after a fresh release, so it changes a good record or install and nothing is left
        // from the case before.
        std::function<void()> arrange;
        std::string refused;  // "" when it ends normally
        std::string last_line;
    };
    const std::string newest =
        "  You have the newest version (" + std::string(KV_PROJECT_VERSION) + "). Nothing to do.";
    const std::vector<Case> cases = {
        {"no download address", [&] { resign(feed, [](Json& v) { v["url"] = ""; }); },
         "the version file names no download address / " + feed.url(), ""},
        // A newer version this copy refuses is a refusal of one line, never "the newest".
        {"unsigned newer", [&] { resign(feed, [](Json& v) { v["sha256"] = ""; }); },
         "Korvane 9.9.9 was not installed / the package's signature does not match the maker's key", ""},
        {"a signature that does not verify",
         [&] {
             // Replaces the signature and publishes directly. Going through resign() would sign
             // the record again and undo the fault.
             Json v = Json::parse(kv::fs::read_bytes(feed.root() / "version.json").value_or("{}"));
             v["signature"] = "1234abcd";
             feed.publish(v);
         },
         "Korvane 9.9.9 was not installed / the package's signature does not match the maker's key", ""},
        {"made for another platform", [&] { resign(feed, [](Json& v) { v["python"] = Json::array({"win-amd64"}); }); },
         "Korvane 9.9.9 was not installed / Korvane 9.9.9 is made for win-amd64, and this copy runs on " +
             kvbase::update::PLATFORM() + " - run INSTALL.sh again (it sets up the right one), then update",
         ""},
        {"older", [&] { resign(feed, [](Json& v) { v["version"] = "0.0.1"; }); }, "", newest},
        {"this copy's own version", [&] { resign(feed, [](Json& v) { v["version"] = KV_PROJECT_VERSION; }); }, "",
         newest},
        {"the installer's checks fail", [&] { std::ofstream(root / "install" / "status") << "3"; },
         "the new files are in place, but the checks after them did not end READY / the installer exited 3 - "
         "its "
         "lines above say what it found",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new release and an empty downloads folder come before arrange(). In the other order
        // the release would overwrite the case's change, and an older download would look like a
        // new one.
        feed.release_tree(tree, "9.9.9");
        fs::remove_all(root / "downloads");
        c.arrange();
        const auto [lines, refused] = run(feed);
        EXPECT_EQ(refused, c.refused);
        // These refusals come before the download, so no folder appears and the front end is still
        // the old one. The failing installer is left out, because by then the new files are
        // already in place.
        if (!c.refused.empty() && c.refused.find("did not end READY") == std::string::npos) {
            EXPECT_FALSE(fs::exists(root / "downloads")) << "nothing was fetched";
            EXPECT_EQ(kv_test::slurp(root / "program" / "episode"), kv_test::slurp(KV_EPISODE));
        }
        if (!c.last_line.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.last_line);
            EXPECT_FALSE(fs::exists(root / "downloads"));
        }
        // Puts back what a case may have changed. The installer case copies 9.9.9 into place, and
        // with that front end left there a later run would find nothing to update.
        std::ofstream(root / "install" / "status") << "0";
        kvbase::config::set_program_dir_for_tests((root / "program").string());
        fs::copy_file(KV_EPISODE, root / "program" / "episode", fs::copy_options::overwrite_existing);
    }
    // The package's name: the file's last part, else the second name, else one made of the version.
    for (const auto& [file, zip, want] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"folder/sub\\Named.zip", "", "Named.zip"},
             {"", "Second.zip", "Second.zip"},
             {"", "", "Korvane_9.9.9.zip"}}) {
        feed.release_tree(tree, "9.9.9");
        // Changes only the names in the record, not the address, so the same package is fetched
        // and just the name it is saved under differs. Both kinds of slash end a folder:
        // "folder/sub\\Named.zip" is saved as Named.zip.
        resign(feed, [&](Json& v) {
            v["file"] = file;
            v["zip"] = zip;
        });
        fs::remove_all(root / "downloads");
        // The round before left version 9.9.9 installed. Without the old front end back, the next
        // run would stop at "newest version" and download nothing.
        fs::copy_file(KV_EPISODE, root / "program" / "episode", fs::copy_options::overwrite_existing);
        const auto [lines, refused] = run(feed);
        EXPECT_EQ(refused, "") << want;
        EXPECT_TRUE(fs::exists(root / "downloads" / want)) << want;
    }
}

TEST_F(UpdateRun, ARefusalsNextStepNamesAReadmeSectionThatExists) {
    // The section named is one the README holds, under that very heading.
    const std::string named = kvbase::update::BY_HAND_SECTION;
    // Takes what stands between the first and the last double quote. In see "A B" the quotes are
    // at 4 and 8, so the length is 8 - 4 - 1 = 3.
    const std::string heading = named.substr(named.find('"') + 1, named.rfind('"') - named.find('"') - 1);
    const std::string readme = kv_test::slurp(fs::path(KV_SOURCE_DIR) / "README.md");
    // The newlines on both sides make it match a whole heading line, not the start of a longer
    // heading or a mention in the text.
    EXPECT_NE(readme.find("\n## " + heading + "\n"), std::string::npos) << heading;

    const update_test::Feed feed(tmp.path / "feed");
    feed.release_tree(tree, "9.9.9");
    resign(feed, [](Json& v) { v["url"] = ""; });
    ::setenv("EPISODE_UPDATE_URL", feed.url().c_str(), 1);
    try {
        // Called directly because run() returns what and why but not next(), which is what this
        // test is about.
        run_update(&*cfg, [](const std::string&) {}, true, {});
        // Reached only when nothing was thrown. Without it, an update that went through would pass
        // the test.
        ADD_FAILURE() << "a version file with no download address was taken";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.next(),
                  "download the zip from your receipt link and copy it over the folder (" + named + ")");
    }
    // The record still has no download address, yet the advice expected now is the one for a
    // missing key. The key is therefore checked before the address.
    kvbase::update_sign::set_public_key_for_tests("", 65537);
    try {
        run_update(&*cfg, [](const std::string&) {}, true, {});
        ADD_FAILURE() << "a copy without the maker's key went on";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.next(), "download the newest zip from your receipt link and copy it over the folder (" +
                                named + ")");
    }
}

TEST_F(UpdateRun, HostilePackagesChangeNothing) {
    const update_test::Feed feed(tmp.path / "feed");
    const auto before = hashes(root);
    struct Case {
        const char* name;
        std::string kind;  // a hostile package, or "" for the good one
        Json faults;
        // An optional last step after the release; an empty function means there is none.
        std::function<void()> after;
    };
    const fs::path good = tmp.path / "good.zip";
    const std::vector<Case> cases = {
        {"dot dot", "dotdot", nullptr, {}},
        {"absolute", "absolute", nullptr, {}},
        {"backslash", "backslash", nullptr, {}},
        {"a link", "symlink", nullptr, {}},
        {"another version inside", "wrong_version", nullptr, {}},
        {"a bad signature", "", nullptr,
         [&] {
             Json v = Json::parse(kv::fs::read_bytes(feed.root() / "version.json").value_or("{}"));
             v["signature"] = "abc123";
             feed.publish(v);
         }},
        {"a cut download",
         "",
         {{"rules", {{{"path", "/Korvane_9.9.9.zip"}, {"fault", "cut"}, {"after", 100}}}}},
         {}},
        {"an endless download",
         "",
         {{"rules", {{{"path", "/Korvane_9.9.9.zip"}, {"fault", "endless"}}}}},
         {}},
        {"another package swapped in", "", nullptr,
         [&] { std::ofstream(feed.root() / "Korvane_9.9.9.zip", std::ios::app) << "x"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, also when the case has no faults, so the cut or endless download of
        // one case does not carry over into the next.
        feed.faults(c.faults.is_null() ? Json::object() : c.faults);
        if (c.kind.empty()) {
            feed.release_tree(tree, "9.9.9");
        } else {
            const fs::path zip = tmp.path / (c.kind + ".zip");
            // Must succeed before going on. Without the hostile package on disk, the case would
            // prove nothing about refusing it.
            ASSERT_EQ(
                kv::proc::run({update_test::FEED, "hostile", "--kind", c.kind, "--out", zip.string()}, {})
                    .code,
                0);
            feed.release_zip(zip, "9.9.9");
        }
        // Has to follow the release, which writes the record and the package anew. Appending one
        // byte to the zip, for example, leaves a record whose size and digest no longer fit it.
        if (c.after) c.after();
        const auto [lines, refused] = run(feed);
        // The installed files must be exactly as before, whatever the reason given. The reason is
        // only printed on failure, and the downloads and tools folders are not part of the
        // comparison.
        EXPECT_EQ(hashes(root), before) << refused;
        EXPECT_EQ(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("finished.") != std::string::npos; }),
                  lines.end());
        // An entry that got out of the install root could land here, where hashes() does not look.
        EXPECT_FALSE(fs::exists("/kv-update-escape"));
    }
}

TEST_F(UpdateRun, AHalfWayFailureLeavesWhatIsInstalled) {
    const fs::path top = tmp.path / "staged" / "Korvane";
    fs::create_directories(top / "program" / "new");
    fs::create_directories(top / "deep");
    std::ofstream(top / "program" / "episode") << "new program";
    std::ofstream(top / "program" / "new" / "x") << "x";
    std::ofstream(top / "UPDATE.json") << "{}";
    std::ofstream(top / "deep" / "UPDATE.json") << "{}";
    // A plain file under the name the update needs as a folder, so program/new/x cannot be written
    // while the other staged files could be.
    std::ofstream(root / "program" / "new") << "a file where the update wants a folder";
    const auto before = hashes(root);
    try {
        apply_staged(top.string(), root.string());
        ADD_FAILURE() << "copied";
    } catch (const UpdateError& e) {
        EXPECT_EQ(e.what_text(), "the new files could not be copied into place");
        // Compares only the start, the path that failed and a colon, since the rest may be the
        // system's own wording.
        EXPECT_EQ(e.why().rfind((root / "program" / "new" / "x").string() + ": ", 0), 0U) << e.why();
    }
    // The staged program/episode could have been copied without trouble, yet the old one must
    // still be there: one failure leaves the whole install as it was.
    EXPECT_EQ(hashes(root), before);
    for (const auto& e : fs::recursive_directory_iterator(root))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    EXPECT_EQ(kv::proc::run({(root / "program" / "episode").string(), "--version"}, {}).code, 0);
    // Without the obstacle: the top manifest stays behind, the deep one is copied.
    fs::remove(root / "program" / "new");
    Lines lines;
    // The three files are program/episode, program/new/x and deep/UPDATE.json. UPDATE.json at the
    // top is not counted, and with nothing listed for deletion the second number is 0.
    EXPECT_EQ(
        apply_staged(top.string(), root.string(), [&lines](const std::string& l) { lines.push_back(l); }),
        std::make_pair(3, 0));
    EXPECT_FALSE(fs::exists(root / "UPDATE.json"));
    EXPECT_TRUE(fs::exists(root / "deep" / "UPDATE.json"));
    EXPECT_EQ(lines, (Lines{"  3 file(s) copied into place, 0 old file(s) removed"}));
}

TEST(UpdateEvent, OnlyWhileThePageListensAndAlwaysAscii) {
    Lines lines;
    const Say say = [&lines](const std::string& l) { lines.push_back(l); };
    ::unsetenv("KV_PROGRESS_JSON");
    _event(say, Json{{"event", "rule"}, {"title", "x"}});
    ::setenv("KV_PROGRESS_JSON", "", 1);
    _event(say, Json{{"event", "rule"}, {"title", "x"}});
    // Unset and set to an empty string both mean that nobody is listening, so neither call above
    // says a line.
    EXPECT_TRUE(lines.empty());
    ::setenv("KV_PROGRESS_JSON", "0", 1);
    _event(say, Json{{"event", "rule"}, {"title", "Mis à jour"}});
    EXPECT_EQ(lines, (Lines{"@@KV {\"event\": \"rule\", \"title\": \"Mis \\u00e0 jour\"}"}));
    ::unsetenv("KV_PROGRESS_JSON");
}

}  // namespace
