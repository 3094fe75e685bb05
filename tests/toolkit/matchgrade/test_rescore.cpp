/*
 * Checks the re-score: grades are read again from the clip registry, laid on the shots of an
 * existing shot list, and turned into a header, a report, console lines and an exit code.
 * HeronFilm copies a worked film and runs the grader program inside it, which covers arguments,
 * streams and exit codes. Built writes small folders by hand and calls mg::rescore directly. Each
 * object owns a temporary folder, so tests share no files. Clips must be on disk before their
 * registry rows are made, because a row is computed from the file itself.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/hash.h"
#include "common/json.h"
#include "common/text.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "toolkit/matchgrade/matchgrade.h"

using matchgrade::Json;
namespace mg = matchgrade;
namespace stdfs = std::filesystem;

namespace {

// Tests read this folder but write to copies of it, so one run leaves the input of the next
// unchanged. KV_TEST_DIR has to be a string macro supplied by the build.
const stdfs::path FIXTURE = stdfs::path(KV_TEST_DIR) / "fixtures" / "heron_film";

// The registry row the downloader writes for a clip on disk: its size, time and SHA-1, then its grade.
Json registry_row(const stdfs::path& file, const Json& tier, const Json& why) {
    const std::string bytes = kv_test::slurp(file);
    struct stat st {};
    ::stat(file.c_str(), &st);
    // Seconds and nanoseconds are joined in one double. For present-day times its step is about
    // 2.4e-7 s, so the last nanosecond digits are rounded.
    const double when =
        static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
    // Position carries the meaning here: 0 size, 1 time, 2 SHA-1, 9 tier, 10 why, 14 fields in
    // all. The tests below overwrite fields 0 and 2 or cut the row short by these indexes, so
    // inserting a field in the middle would shift what they exercise.
    return Json::array({static_cast<long long>(bytes.size()), when, kv::hash::sha1_hex(bytes), "pexels", "",
                        "", "", "", "a", tier, why, "yes", "heron", "heron"});
}

// The same form is used to write inputs and to check the re-scored list byte for byte, so a
// different indent here makes WorkedFilmThroughTheProgram fail.
kv::json::DumpOptions indent_one() {
    kv::json::DumpOptions o;
    o.indent = 1;
    return o;
}

// The variable gets an entry on each call, nullopt included, so the strictness of a run is stated
// by the test and does not depend on the key being left out.
kv::proc::Options in_folder(const stdfs::path& cwd, std::optional<std::string> strict = std::nullopt) {
    kv::proc::Options o;
    o.cwd = cwd;
    o.env_changes["EPISODE_STRICT_FIT"] = strict;
    return o;
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const stdfs::path& root) {
    // Keys are paths relative to the root, so two snapshots of one folder compare by name and
    // content. Folders and file times are not recorded: rewriting a file with the same bytes gives
    // an equal snapshot.
    std::map<std::string, std::string> files;
    for (const auto& e : stdfs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[stdfs::relative(e.path(), root).string()] = kv_test::slurp(e.path());
    return files;
}

// The worked film's episode folder, with the grader installed in it and its registry written.
class HeronFilm {
  public:
    HeronFilm() {
        stdfs::copy(FIXTURE, ep, stdfs::copy_options::recursive);
        // The expected report is the answer, not part of an episode. It stays in the fixture,
        // where the test reads it for the comparison.
        stdfs::remove(ep / "footage_report.expected.txt");
        // The program works on the folder it lies in, so it is copied into the episode instead of
        // being run from the build folder.
        stdfs::copy_file(KV_MATCHGRADE, ep / "matchgrade");
        const stdfs::path clips = ep / "clips";
        Json files = Json::object();
        // The rows are made from the copied clips, not from the fixture, because a copy has its
        // own modification time. The three tiers 2, 1 and 0 are meant to come out as the classes
        // subject, place and weak.
        files["c01_heron/01.mp4"] = registry_row(clips / "c01_heron" / "01.mp4", 2, "ss");
        files["c01_heron/02.mp4"] = registry_row(clips / "c01_heron" / "02.mp4", 1, "ps");
        files["c02_marsh/01.mp4"] = registry_row(clips / "c02_marsh" / "01.mp4", 0, "rf:banned");
        kv_test::spit(clips / "_used_sources.json",
                      kv::json::dumps(Json::object({{"version", 2}, {"files", files}}), indent_one()));
    }
    // The program is named by its full path inside the episode, which leaves options.cwd free to
    // point somewhere else; CommandLine depends on that.
    kv_test::Ran run(const std::vector<std::string>& args, kv::proc::Options options) const {
        std::vector<std::string> argv{(ep / "matchgrade").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return kv_test::run_program(argv, options);
    }
    Json shot_list() const { return Json::parse(kv_test::slurp(ep / "output" / "episode_shots.json")); }

  private:
    // Must stay declared above ep: members are initialised in declaration order, and ep is built
    // from dir_.path. The constructor body runs after both, so it can already fill the folder.
    kv_test::TempDir dir_{"kv-mg-film"};

  public:
    const stdfs::path ep = dir_.path / "Episode1";
};

const char* const CONSOLE_AND_NOTE =
    "    footage fit: 68% expected by readers (+-8)   subject shown 50%, the place 25%, weak 25%, not "
    "measured 0% of "
    "20 s\n"
    "    report     : output/footage_report.txt  (every shot: what plays, what is said, what the judge saw)\n"
    "    footage fit 68% is under the 90% every film needs - REVIEW MODE: this build prints the number and "
    "names the "
    "cards; the refusal arms in a later build. Lowest: -\n"
    "    NOTE - 1 card(s) show the place, not their subject (nothing of it on any shelf):\n"
    "    -     c02_marsh            1 shot(s) on a clip the rules refuse\n"
    "    -     the montage goes on with the place's film for them; to replace it, edit those cards' search "
    "phrases "
    "in spec.json and press Run (the footage stage fetches them again). Details -> "
    "output/footage_report.txt\n";

// The whole output when strictness is on and a card needs review. The fit and report lines of the
// passing run are absent: the stop replaces them and is not appended to them.
const char* const STOPPED =
    "    *** STOPPED - 1 card(s) need review before the video is encoded:\n"
    "    ***   c02_marsh            1 shot(s) on a clip the rules refuse\n"
    "    *** No video is built until they pass. Details -> output/footage_report.txt\n"
    "    *** Fix by FETCHING, not by editing the map: edit those cards' search phrases in spec.json and "
    "press Run - "
    "the footage stage fetches them again (its last rung takes pictures of a subject no camera has filmed)\n";

}  // namespace

// Three runs on one folder, and their order matters. The first re-scores and is checked against
// the fixture, the second repeats it under strictness, and the last has no arguments and prints
// the first line of the report that the earlier runs left behind.
TEST(Rescore, WorkedFilmThroughTheProgram) {
    HeronFilm film;
    const kv_test::Ran r = film.run({"--rescore"}, in_folder(film.ep));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, CONSOLE_AND_NOTE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kv_test::slurp(film.ep / "output" / "footage_report.txt"),
              kv_test::slurp(FIXTURE / "footage_report.expected.txt"));

    const std::string list = kv_test::slurp(film.ep / "output" / "episode_shots.json");
    const Json doc = Json::parse(list);
    // Parsing and dumping again must give the same bytes, which pins the indent, the number format
    // and the key order of the file, not just its values. The next check adds that the file has no
    // newline at its end.
    EXPECT_EQ(list, kv::json::dumps(doc, indent_one()));
    EXPECT_NE(list.back(), '\n');
    std::vector<std::string> keys;
    for (const auto& [key, value] : doc["matchgrade"].items()) keys.push_back(key);
    // Compared as a sequence, so the order of the header keys is part of the contract. The list is
    // not alphabetical, which means Json has to keep members in insertion order.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"fit_version",    "judge",  "question",  "tiles",      "armed",
                                        "gate",           "shots",  "fit_shots", "seconds",    "measured",
                                        "subject",        "place",  "weak",      "unmeasured", "matchgrade",
                                        "needs_review",   "review", "low",       "band",       "registry_sha",
                                        "registry_mtime", "ladder", "rescored",  "cards"}));
    const Json& h = doc["matchgrade"];
    // An exact comparison of doubles, down to the rounding left by the sum. Adding the same terms
    // in another order could change the last digit and fail here, although the printed 68% would
    // stay the same.
    EXPECT_EQ(h["matchgrade"], 0.6787500000000001);
    // The hash covers the registry file as it lies on disk, not a parsed and re-dumped copy, so it
    // can be compared with the file later.
    EXPECT_EQ(h["registry_sha"],
              kv::hash::sha1_hex(kv_test::slurp(film.ep / "clips" / "_used_sources.json")));
    EXPECT_GT(h["registry_mtime"].get<double>(), 0.0);
    EXPECT_EQ(h["rescored"], true);
    // Compared as dumped text, so the order of the ladder's keys counts as well as their values.
    EXPECT_EQ(h["ladder"].dump(),
              R"({"c01_heron":{"strong":1,"floor":2,"ended":true,"rungs":"a p","target":4}})");
    EXPECT_EQ(h["cards"][1]["review"], "1 shot(s) on a clip the rules refuse");
    const char* const classes[] = {"subject", "place", "weak"};
    const Json tiers = Json::array({2, 1, 0});
    const Json whys = Json::array({"ss", "ps", "rf:banned"});
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& s = doc["shots"][i];
        EXPECT_EQ(s["fit"], tiers[i]);
        EXPECT_EQ(s["fit_why"], whys[i]);
        EXPECT_EQ(s["fit_class"], classes[i]);
        // Each grade is stored twice, as fit with fit_why and again as tier with why. The pairs
        // have to agree after a re-score, so code that changes one must change the other.
        EXPECT_EQ(s["tier"], s["fit"]);
        EXPECT_EQ(s["why"], s["fit_why"]);
        std::vector<std::string> row_keys;
        for (const auto& [key, value] : s.items()) row_keys.push_back(key);
        // With 17 keys, indexes 15 and 16 are the last two: the copies are added behind the
        // existing members of the row. The ASSERT ends the test before a shorter row could be
        // indexed out of range.
        ASSERT_EQ(row_keys.size(), 17u);
        EXPECT_EQ(row_keys[15], "tier");
        EXPECT_EQ(row_keys[16], "why");
    }
    // The two files are the shot list and the report. A third would be a leftover of the writing.
    EXPECT_EQ(snapshot(film.ep / "output").size(), 2u) << "no temporary file is left beside the outputs";

    // The spaces around the 1 are deliberate: the value still counts as strict. The same folder
    // that passed with 0 now ends with 2.
    const kv_test::Ran strict = film.run({"--rescore"}, in_folder(film.ep, " 1 "));
    EXPECT_EQ(strict.code, 2);
    EXPECT_EQ(strict.out, STOPPED);

    // Without --rescore nothing is graded. The answer is the report's first line, and the code is
    // 0 even though one card needs review.
    const kv_test::Ran plain = film.run({}, in_folder(film.ep));
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.out,
              "Shots: 3   Fit: 2   Needs review: 1   footage fit: 68%   (subject shown 50%  place 25%  weak "
              "25%  not "
              "measured 0%  of 20 s; fit 3  judge 8  question 8  tiles on  gate review)\n");
}

// A list from before the header was stored: the header the re-score adds moves the list's members in memory,
// and the report must still be written from the shots themselves.
TEST(Rescore, AListWithoutItsHeaderGetsOne) {
    HeronFilm with_header, without;
    Json doc = with_header.shot_list();
    // An empty object keeps the key at its place in the document, so the re-score fills a member
    // that exists. This copy is the reference for the one without the key.
    doc["matchgrade"] = Json::object();
    kv_test::spit(with_header.ep / "output" / "episode_shots.json", kv::json::dumps(doc, indent_one()));
    // Taken from the same document, so the two lists differ in nothing but the missing key, and
    // any difference in output comes from adding it.
    doc.erase("matchgrade");
    kv_test::spit(without.ep / "output" / "episode_shots.json", kv::json::dumps(doc, indent_one()));

    const kv_test::Ran kept = with_header.run({"--rescore"}, in_folder(with_header.ep));
    const kv_test::Ran added = without.run({"--rescore"}, in_folder(without.ep));
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.err, "");
    EXPECT_EQ(added.out, kept.out);
    const std::string report = kv_test::slurp(without.ep / "output" / "footage_report.txt");
    EXPECT_EQ(report, kv_test::slurp(with_header.ep / "output" / "footage_report.txt"));
    // Two reports that both lost their shots would also be equal. Looking for a card name shows
    // that the rows were really written.
    EXPECT_NE(report.find("c02_marsh"), std::string::npos) << report;
    const Json after = without.shot_list();
    ASSERT_EQ(after["shots"].size(), 3u);
    EXPECT_EQ(after["matchgrade"]["shots"], 3);
    EXPECT_EQ(after["matchgrade"]["rescored"], true);
}

// Covers which folder the program reads and which arguments it obeys. The runs start in a folder
// that holds a misleading report, so reading from the working folder would show up as "Shots: 9".
TEST(Rescore, CommandLine) {
    HeronFilm film;
    kv_test::TempDir elsewhere("kv-mg-cwd");
    // A report in the working folder is not the episode's: the grader reads the folder it lies in.
    kv_test::spit(elsewhere.path / "output" / "footage_report.txt", "Shots: 9   Needs review: 9\n");
    // A second way to reach the same episode: the program is started through a linked folder at
    // the end of the test.
    stdfs::create_directory_symlink(film.ep, elsewhere.path / "linked");
    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* report;  // nullptr: none
        const char* want;
    } cases[] = {
        {"no report", {}, nullptr, "no montage yet\n"},
        {"an empty first line", {}, "\nShots: 3   Needs review: 0\n", "no montage yet\n"},
        {"the first line",
         {"-v", "extra"},
         "Shots: 3   Needs review: 0\r\nmore\n",
         "Shots: 3   Needs review: 0\n"},
        {"bytes that are not UTF-8", {}, "Shots: \xFF 3\n", "Shots: \xEF\xBF\xBD 3\n"},
        {"--RESCORE is not the option", {"--RESCORE"}, nullptr, "no montage yet\n"},
        {"--rescore=1 is not the option", {"--rescore=1"}, nullptr, "no montage yet\n"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left, so a case with a null report really has none.
        // Removing a file that is not there is no error for std::filesystem::remove.
        stdfs::remove(film.ep / "output" / "footage_report.txt");
        if (c.report) kv_test::spit(film.ep / "output" / "footage_report.txt", c.report);
        const kv_test::Ran r = film.run(c.args, in_folder(elsewhere.path));
        // The exit code is 0 with or without a report: "no montage yet" is an answer, not a
        // failure. The output cases also show that a carriage return is dropped from the line end,
        // and that the byte FF is printed as the three bytes of U+FFFD.
        EXPECT_EQ(r.code, 0) << c.label;
        EXPECT_EQ(r.out, c.want) << c.label;
    }
    // The option is found at any position and the words around it are ignored. The prefix of 24
    // characters is enough to tell a re-score from a printed report line.
    const kv_test::Ran among = film.run({"first", "--rescore", "last"}, in_folder(elsewhere.path));
    EXPECT_EQ(among.code, 0);
    EXPECT_EQ(among.out.substr(0, 24), "    footage fit: 68% exp");

    // Needs the re-score just above: the last case in the loop removed the report, and that run
    // wrote it again.
    const kv_test::Ran linked = kv_test::run_program({(elsewhere.path / "linked" / "matchgrade").string()},
                                                     in_folder(elsewhere.path));
    EXPECT_EQ(linked.out.substr(0, 20), "Shots: 3   Fit: 2   ");
}

namespace {

// An episode folder built by hand: clips on disk, a registry, a shot list.
class Built {
  public:
    // The content includes the relative path, so clips with different names have different bytes
    // and different hashes.
    stdfs::path clip(const std::string& rel) const {
        const stdfs::path p = ep / "clips" / rel;
        kv_test::spit(p, "clip " + rel);
        return p;
    }
    void registry(const Json& files) const {
        kv_test::spit(ep / "clips" / "_used_sources.json",
                      kv::json::dumps(Json::object({{"version", 2}, {"files", files}}), indent_one()));
    }
    // A discarded Json stands for "write no version key", which a null could not express because
    // null would be written as a value. The header holds just fit_version, so other header values
    // a test reads were put there by the re-score.
    void shots(const Json& version, const Json& rows) const {
        Json doc = Json::object();
        if (!version.is_discarded()) doc["version"] = version;
        doc["matchgrade"] = Json::object({{"fit_version", 3}});
        doc["shots"] = rows;
        kv_test::spit(ep / "output" / "episode_shots.json", kv::json::dumps(doc, indent_one()));
    }
    // Calls the library function in this process, not the program. Lines arrive without a newline,
    // and one is added to each so that the number of lines is visible in the expected text.
    std::pair<int, std::string> rescore() const {
        std::string said;
        const int code = mg::rescore(ep, [&](const std::string& line) { said += line + "\n"; });
        return {code, said};
    }

  private:
    // Has to come before ep for the same reason as in HeronFilm: ep copies its path during
    // initialisation.
    kv_test::TempDir dir_{"kv-mg-ep"};

  public:
    const stdfs::path ep = dir_.path;
};

// A shot starts ungraded: fit is null and the class is "unmeasured". A different class after the
// re-score therefore proves that the shot was graded again.
Json shot(const std::string& clip, double length = 5.0) {
    return Json::object({{"start", 0.0},
                         {"length", length},
                         {"clip", clip},
                         {"card", "c01"},
                         {"cls", "creature"},
                         {"fit", nullptr},
                         {"fit_why", ""},
                         {"fit_class", "unmeasured"},
                         {"stand_in", nullptr}});
}

}  // namespace

// Every stop prints its one line, answers 3 and leaves every file as it was.
TEST(Rescore, StopsWriteNothing) {
    // Shared start of the stops that ask for a new plan. A missing, empty or damaged shot list
    // gets the "no montage yet" line instead, so these two groups must not be merged.
    const std::string moved = "    footage fit: re-plan needed - ";
    struct Case {
        const char* label;
        std::function<void(const Built&)> make;
        std::string want;
    } cases[] = {
        {"no shot list", [](const Built& b) { b.clip("a/01.mp4"); },
         "    footage fit: no montage yet - nothing to re-score\n"},
        {"no shots", [](const Built& b) { b.shots(2, Json::array()); },
         "    footage fit: no montage yet - nothing to re-score\n"},
        {"a damaged shot list",
         [](const Built& b) { kv_test::spit(b.ep / "output" / "episode_shots.json", "{\"ver"); },
         "    footage fit: no montage yet - nothing to re-score\n"},
        {"version 1", [](const Built& b) { b.shots(1, Json::array({shot("a/01.mp4")})); },
         moved + "the shot list is version 1 (before the grade); press Run\n"},
        {"no version",
         [](const Built& b) { b.shots(Json(Json::value_t::discarded), Json::array({shot("a/01.mp4")})); },
         moved + "the shot list is version None (before the grade); press Run\n"},
        {"a version in words", [](const Built& b) { b.shots("two", Json::array({shot("a/01.mp4")})); },
         moved + "the shot list is version two (before the grade); press Run\n"},
        {"a version as text", [](const Built& b) { b.shots("3", Json::array({shot("a/01.mp4")})); },
         moved + "the shot list is version 3 (before the grade); press Run\n"},
        {"five gone clips",
         [](const Built& b) {
             Json rows = Json::array();
             // Five missing clips are one more than the message names: the count says 5, four
             // paths are listed and " ..." marks the rest. The next case has exactly four and
             // therefore no dots.
             for (int i = 1; i <= 5; ++i) rows.push_back(shot("g" + std::to_string(i) + "/01.mp4"));
             b.shots(2, rows);
         },
         moved +
             "5 clip(s) the film uses moved or are gone (g1/01.mp4, g2/01.mp4, g3/01.mp4, g4/01.mp4 ...); "
             "press Run\n"},
        {"exactly four",
         [](const Built& b) {
             Json rows = Json::array();
             for (int i = 1; i <= 4; ++i) rows.push_back(shot("g" + std::to_string(i) + "/01.mp4"));
             b.shots(2, rows);
         },
         moved + "4 clip(s) the film uses moved or are gone (g1/01.mp4, g2/01.mp4, g3/01.mp4, g4/01.mp4); "
                 "press Run\n"},
        {"one gone clip under three shots",
         [](const Built& b) {
             b.clip("a/01.mp4");
             // The count goes by shots, not by distinct clips: g/01.mp4 is used three times, so
             // the line says 3 and repeats the path. The clip that exists is not listed.
             b.shots(2,
                     Json::array({shot("g/01.mp4"), shot("a/01.mp4"), shot("g/01.mp4"), shot("g/01.mp4")}));
         },
         moved + "3 clip(s) the film uses moved or are gone (g/01.mp4, g/01.mp4, g/01.mp4); press Run\n"},
        {"a clip that changed",
         [](const Built& b) {
             const stdfs::path p = b.clip("a/01.mp4");
             Json row = registry_row(p, 2, "ss");
             // The file is 13 bytes ("clip a/01.mp4") while the row now says 1, and the hash is
             // altered too. The time is left correct, so a matching time alone does not make the
             // clip count as the same.
             row[0] = 1;
             row[2] = std::string(40, 'a');
             b.registry(Json::object({{"a/01.mp4", row}}));
             b.shots(2, Json::array({shot("a/01.mp4")}));
         },
         moved + "1 clip(s) the film uses moved or are gone (a/01.mp4); press Run\n"},
        {"a path out of the clips folder",
         [](const Built& b) {
             kv_test::spit(b.ep / "x.mp4", "outside");
             b.shots(2, Json::array({shot("../x.mp4")}));
         },
         moved + "1 clip(s) the film uses moved or are gone (../x.mp4); press Run\n"},
    };
    for (const auto& c : cases) {
        Built b;
        c.make(b);
        // Taken after the case has built its folder and before the re-score, so the comparison at
        // the end covers just what the re-score did, new and deleted files included.
        const auto before = snapshot(b.ep);
        const auto [code, said] = b.rescore();
        EXPECT_EQ(code, 3) << c.label;
        EXPECT_EQ(said, c.want) << c.label;
        EXPECT_EQ(snapshot(b.ep), before) << c.label;
    }
}

// Shows how a row becomes a grade. Field 9 gives the tier, and a missing, empty or wordy one gives
// null, while the text " 1 " is read as 1. Field 10 gives the reason, which is kept even when the
// tier is unusable. A tier of 0 is a real grade and ends as "weak", so it must not be treated like
// a missing one.
TEST(Rescore, RegradesEachShotFromItsRegistryRow) {
    struct Case {
        const char* label;
        int fields;  // of the registry row; 0: no row
        Json tier;
        Json why;
        Json want_fit;
        Json want_why;
        const char* want_class;
    } cases[] = {
        {"no row", 0, nullptr, "", nullptr, "", "unmeasured"},
        {"nine fields", 9, 2, "ss", nullptr, "", "unmeasured"},
        {"field 9 empty", 11, "", "ss", nullptr, "ss", "unmeasured"},
        {"ten fields", 10, 2, "ss", 2, "", "subject"},
        {"a tier as text", 14, " 1 ", "ps", 1, "ps", "place"},
        {"a tier in words", 14, "abc", "ps", nullptr, "ps", "unmeasured"},
        {"a refused clip", 14, 0, "rf:night", 0, "rf:night", "weak"},
    };
    for (const auto& c : cases) {
        Built b;
        const stdfs::path p = b.clip("a/01.mp4");
        Json files = Json::object();
        if (c.fields > 0) {
            const Json full = registry_row(p, c.tier, c.why);
            // Keeps the first fields of a full row. Nine fields end just before the tier, ten end
            // with the tier and have no reason, and eleven include both.
            files["a/01.mp4"] = Json(std::vector<Json>(full.begin(), full.begin() + c.fields));
        }
        b.registry(files);
        // Version 3 is accepted as well as 2. The second shot has no clip at all: it is not
        // counted as gone, which would stop the re-score with 3, but stays "unmeasured".
        b.shots(3, Json::array({shot("a/01.mp4"), shot("")}));
        const auto [code, said] = b.rescore();
        EXPECT_EQ(code, 0) << c.label << "\n" << said;
        const Json doc = Json::parse(kv_test::slurp(b.ep / "output" / "episode_shots.json"));
        const Json& s = doc["shots"][0];
        EXPECT_EQ(s["fit"], c.want_fit) << c.label;
        EXPECT_EQ(s["fit_why"], c.want_why) << c.label;
        EXPECT_EQ(s["tier"], c.want_fit) << c.label;
        EXPECT_EQ(s["why"], c.want_why) << c.label;
        EXPECT_EQ(s["fit_class"], c.want_class) << c.label;
        EXPECT_EQ(doc["shots"][1]["fit_class"], "unmeasured") << c.label;
        EXPECT_EQ(doc["matchgrade"]["ladder"], Json::object()) << c.label;
    }
}

// A clip without a registry is not an error: the re-score ends with 0 and still writes the header,
// but says a single line and no percentage.
TEST(Rescore, WithoutARegistryEveryClipOnDiskIsUnmeasured) {
    Built b;
    b.clip("a/01.mp4");
    b.shots(2, Json::array({shot("a/01.mp4")}));
    const auto [code, said] = b.rescore();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said,
              "    footage fit: not measured - this pool has no page words and no judge's sentences (footage "
              "placed by "
              "hand); the gate passes it with that note\n");
    const Json h = Json::parse(kv_test::slurp(b.ep / "output" / "episode_shots.json"))["matchgrade"];
    EXPECT_EQ(h["registry_sha"], "");
    // Compared as text because 0 and 0.0 are equal as numbers. The dump shows that a real number
    // is stored even when there is no file to take a time from.
    EXPECT_EQ(kv::json::dumps(h["registry_mtime"]), "0.0");
    EXPECT_EQ(h["judge"], nullptr);
    EXPECT_EQ(h["tiles"], 0);
    EXPECT_EQ(h["unmeasured"], 1.0);
}

// All three shots use one clip with tier 2, so the class depends on stand_in alone: "zone" gives
// "accepted", "extend" gives "no footage", and null leaves "subject".
TEST(Rescore, AStandInCountsAtMostThePlace) {
    Built b;
    const stdfs::path p = b.clip("a/01.mp4");
    b.registry(Json::object({{"a/01.mp4", registry_row(p, 2, "ss")}}));
    Json stand_in = shot("a/01.mp4");
    stand_in["stand_in"] = "zone";
    Json extend = shot("a/01.mp4");
    extend["stand_in"] = "extend";
    b.shots(2, Json::array({stand_in, extend, shot("a/01.mp4")}));
    EXPECT_EQ(b.rescore().first, 0);
    const Json doc = Json::parse(kv_test::slurp(b.ep / "output" / "episode_shots.json"));
    EXPECT_EQ(doc["shots"][0]["fit_class"], "accepted");
    EXPECT_EQ(doc["shots"][1]["fit_class"], "no footage");
    EXPECT_EQ(doc["shots"][2]["fit_class"], "subject");
    EXPECT_EQ(doc["shots"][0]["stand_in"], "zone");
}

// Again one clip with tier 2 for both shots. shows_said set to false lowers the class to
// "accepted"; true leaves it at "subject", as does a shot without the key in the test above.
TEST(Rescore, AShotOfAnotherCreatureThanTheWordsNameIsNotItsSubject) {
    Built b;
    const stdfs::path p = b.clip("a/01.mp4");
    b.registry(Json::object({{"a/01.mp4", registry_row(p, 2, "ss")}}));
    Json other = shot("a/01.mp4");
    other["shows_said"] = false;
    Json shown = shot("a/01.mp4");
    shown["shows_said"] = true;
    b.shots(2, Json::array({other, shown}));
    EXPECT_EQ(b.rescore().first, 0);
    const Json doc = Json::parse(kv_test::slurp(b.ep / "output" / "episode_shots.json"));
    EXPECT_EQ(doc["shots"][0]["fit_class"], "accepted");
    EXPECT_EQ(doc["shots"][0]["shows_said"], false);
    EXPECT_EQ(doc["shots"][1]["fit_class"], "subject");
    // Both shots count under Fit, since a lowered class still has a grade. The subject share does
    // fall: the two shots last 5 s each, so one of them is 50%.
    EXPECT_THAT(kv_test::slurp(b.ep / "output" / "footage_report.txt"),
                ::testing::StartsWith("Shots: 2   Fit: 2   Needs review: 0   footage fit: "));
    EXPECT_THAT(kv_test::slurp(b.ep / "output" / "footage_report.txt"),
                ::testing::HasSubstr("subject shown 50%"));
}

// What the re-score does not catch ends in the toolkit's three-line stop with status 1, the shot list as it was.
TEST(Rescore, UncaughtFailuresStopTheProgram) {
    struct Case {
        const char* label;
        std::function<void(const HeronFilm&)> spoil;
    } cases[] = {
        {"the report cannot be written",
         [](const HeronFilm& f) { stdfs::create_directories(f.ep / "output" / "footage_report.txt" / "held"); }},
        {"a length that is no number",
         [](const HeronFilm& f) {
             Json doc = f.shot_list();
             doc["shots"][1]["length"] = "long";
             kv_test::spit(f.ep / "output" / "episode_shots.json", kv::json::dumps(doc, indent_one()));
         }},
    };
    for (const auto& c : cases) {
        HeronFilm film;
        c.spoil(film);
        // Read after spoiling, because the second case changes the list itself. It has to match at
        // the end: a re-score that fails must not leave a half-updated list.
        const std::string list = kv_test::slurp(film.ep / "output" / "episode_shots.json");
        const kv_test::Ran r = film.run({"--rescore"}, in_folder(film.ep));
        EXPECT_EQ(r.code, 1) << c.label;
        // Empty output means that no fit line was printed before the failure, so a reader cannot
        // mistake a failed run for a finished one.
        EXPECT_EQ(r.out, "") << c.label;
        const auto lines = kv::text::split(r.err, "\n");
        // Three lines that each end in a newline split into four pieces, the last one after the
        // final newline. The ASSERT guards the indexing below.
        ASSERT_EQ(lines.size(), 4u) << c.label << "\n" << r.err;
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u) << c.label;
        EXPECT_EQ(lines[1].rfind("  why : ", 0), 0u) << c.label;
        EXPECT_EQ(lines[2].rfind("  next: ", 0), 0u) << c.label;
        EXPECT_EQ(kv_test::slurp(film.ep / "output" / "episode_shots.json"), list) << c.label;
    }
}
