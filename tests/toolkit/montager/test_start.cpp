// The montager's start-up in an episode folder: the card list, the grader, the stamped zones, the paths, the
// tools and the card-gate values; the zone of a chunk; the fixed tables.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "toolkit/common/cleanup.h"
#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::mod;
using montager::Zone;

// The names come back in list order, so a comparison with them also checks that the zones were not
// sorted.
std::vector<std::string> names(const std::vector<Zone>& zones) {
    std::vector<std::string> out;
    for (const Zone& z : zones) out.push_back(z.name);
    return out;
}

// The stop's lines, or "" when the start-up went through.
std::string stop_of(const std::function<void()>& start) {
    // Only a Stop is turned into text. Another exception passes through and fails the calling
    // test, and the exit code is checked here so that callers can look at the lines alone.
    try {
        start();
    } catch (const toolkit::cleanup::Stop& s) {
        EXPECT_EQ(s.exit_code, 1);
        return s.lines;
    }
    return "";
}

// Adds nothing to Episode; it gives these tests a suite name of their own.
class StartUp : public Episode {};

TEST_F(StartUp, AGoodFolderTakesTheCardsTheBuiltInZonesAndItsPaths) {
    start();
    // Taken after start(), because mod() throws std::logic_error while no start-up has gone
    // through.
    const auto& m = mod();
    EXPECT_EQ(m.CREATURES.size(), 2u);
    EXPECT_EQ(montager::creature_dir(m.CREATURES[1]), "c02_card");
    // A row with neither a name nor a dir gives an empty folder name instead of a stop.
    EXPECT_EQ(montager::creature_dir(Json{{"idx", 1}}), "");
    ASSERT_EQ(m.THEMES.size(), 16u);
    EXPECT_EQ(m.THEMES.front(), (Zone{"floodplain_dusk", 1}));
    EXPECT_EQ(m.THEMES.back(), (Zone{"morning_delta", 191}));
    const std::string e = ep.string();
    EXPECT_EQ(m.EP_DIR, e);
    EXPECT_EQ(m.OUTPUT, e + "/output");
    EXPECT_EQ(m.CLIPS, e + "/clips");
    EXPECT_EQ(m.AUDIO, e + "/output/episode_final.wav");
    EXPECT_EQ(m.TMP, e + "/output/_segments");
    EXPECT_EQ(m.FINAL, e + "/output/episode_video.mkv");
    EXPECT_EQ(m.REGISTRY, e + "/clips/_used_sources.json");
    EXPECT_EQ(m.REPORT, e + "/output/footage_report.txt");
    EXPECT_EQ(m.SRT_DIR, e + "/output/_srt");
    // These three are still unset after a start, unlike FFPROBE, which start-up looks for itself.
    EXPECT_FALSE(m.FFMPEG || m.ENC || m.GPU_SCALE);
    // Nothing is loaded ahead of its first use: a start-up that already read the texts, the rules
    // or the registry would fail here.
    EXPECT_TRUE(m.CUE_CACHE.empty() && !m.TEXTS && !m.RULES && !m.REGISTRY_ROWS && m.DIMS.empty());
}

TEST_F(StartUp, ARelativeFolderIsMadeAbsolute) {
    // The working directory belongs to the whole process, so it is put back before the check.
    // EP_DIR is compared as text, so the trailing slash of "Episode12/" must be gone too.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path);
    montager::start_up("Episode12/");
    fs::current_path(here);
    EXPECT_EQ(mod().EP_DIR, ep.string());
}

TEST_F(StartUp, ACardListThatCannotBeUsedStopsInThreeLines) {
    // Left without its closing brace on purpose: a row below either closes it at once or first
    // appends one more field, as in good + ", \"footage\": 2}".
    const std::string good = R"({"idx": 1, "name": "Eel")";
    struct Row {
        std::optional<std::string> map;  // nullopt: no file
        std::string why;
    };
    // Cards are counted from 1 in the message: the bad "chunk" sits in the second card, hence
    // "card row 2". The idx values true and 1.5 are listed because a JSON library may convert both
    // to an integer without complaint, so the type itself has to be checked.
    const Row rows[] = {
        {std::nullopt, "visual_map.json is missing"},
        {"{\"CREATURES\": [", "visual_map.json is not JSON ("},
        {"[]", "visual_map.json is not an object"},
        {R"({"episode": 7})", "visual_map.json has no \"CREATURES\" list"},
        {R"({"episode": 7, "CREATURES": {}})", "visual_map.json has no \"CREATURES\" list"},
        {R"({"episode": 7, "CREATURES": [1]})", "visual_map.json card row 1 is not an object"},
        {R"({"episode": 7, "CREATURES": [{"name": "Eel"}]})", "visual_map.json card row 1 has no \"idx\""},
        {R"({"episode": 7, "CREATURES": [{"idx": "1", "name": "Eel"}]})",
         "visual_map.json card row 1: \"idx\" is not a whole number"},
        {R"({"episode": 7, "CREATURES": [{"idx": 1.5, "name": "Eel"}]})",
         "visual_map.json card row 1: \"idx\" is not a whole number"},
        {R"({"episode": 7, "CREATURES": [{"idx": true, "name": "Eel"}]})",
         "visual_map.json card row 1: \"idx\" is not a whole number"},
        {R"({"episode": 7, "CREATURES": [{"idx": 1}]})", "visual_map.json card row 1 has no \"name\""},
        {R"({"episode": 7, "CREATURES": [{"idx": 1, "name": 5}]})",
         "visual_map.json card row 1: \"name\" is not a text"},
        {R"({"episode": 7, "CREATURES": [)" + good + R"(}, )" + good + R"(, "chunk": "3"}]})",
         "visual_map.json card row 2: \"chunk\" is not a whole number"},
        {R"({"episode": 7, "CREATURES": [)" + good + R"(, "footage": 2}]})",
         "visual_map.json card row 1: \"footage\" is not a text"},
        {R"({"episode": 7, "CREATURES": [)" + good + R"(, "queries": ["a", 1]}]})",
         "visual_map.json card row 1: \"queries\" is not a list of texts"},
        {R"({"episode": 7, "CREATURES": [)" + good + R"(, "queries": "a"}]})",
         "visual_map.json card row 1: \"queries\" is not a list of texts"},
        {R"({"episode": 7, "CREATURES": [)" + good + R"(, "dir": "../x"}]})",
         "visual_map.json card row 1: \"dir\" \"../x\" cannot be a folder name: it holds a \"/\""},
        {R"({"episode": 7, "CREATURES": [)" + good + R"(, "dir": 3}]})",
         "visual_map.json card row 1: \"dir\" is not a text"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.map.value_or("(none)"));
        montager::_reset();
        // Removed first so that the nullopt row really runs without a file; the other rows then
        // write their own.
        fs::remove(ep / "visual_map.json");
        if (r.map) write("visual_map.json", *r.map);
        const std::string lines = stop_of([&] { start(); });
        // The map's own number when it has one, else the folder's.
        const std::string n = r.map && r.map->find("\"episode\": 7") != std::string::npos ? "7" : "12";
        // The + 1 keeps the line break in the compared text. With no line break at all, npos + 1
        // wraps to 0, the cut is empty and the check fails.
        EXPECT_EQ(lines.substr(0, lines.find('\n') + 1), "ERROR: the card list of episode " + n + " cannot be read\n");
        // The reason is matched as the beginning of its line, so a row can end at "(" and leave
        // the parser's own wording open.
        EXPECT_NE(lines.find("\n  why : " + r.why), std::string::npos) << lines;
        EXPECT_TRUE(lines.ends_with("\n  next: episode build " + n + "   - the build writes the card list again\n"))
            << lines;
        // A stopped start must not leave half-filled values behind: mod() has to throw as if
        // start-up had not been called.
        EXPECT_THROW(mod(), std::logic_error);
    }
}

TEST_F(StartUp, ACardListThatIsAFolderCannotBeRead) {
    // A folder of that name exists but cannot be read as a file, so the reason must differ from
    // "is missing".
    fs::remove(ep / "visual_map.json");
    fs::create_directories(ep / "visual_map.json");
    EXPECT_NE(stop_of([&] { start(); }).find("  why : visual_map.json cannot be read ("), std::string::npos);
}

TEST_F(StartUp, NullsAndEmptyFieldsOfACardRowAreAccepted) {
    // Null counts as left out for chunk, footage and queries, and so does an empty dir. The
    // numbers 4.0 and 2.0 pass as whole, while 1.5 is refused in the table above.
    write_map(Json::parse(R"([{"idx": 3, "name": "Eel", "chunk": null, "footage": null, "queries": null,
                               "dir": ""}, {"idx": 4.0, "name": "Ray", "chunk": 2.0}])"));
    start();
    EXPECT_EQ(mod().CREATURES.size(), 2u);
}

TEST_F(StartUp, ALeftOutGraderStopsAfterTheCardList) {
    // Stays in force to the end of the test, so both starts below run without the grader.
    Env without{"KV_TOOLKIT_WITHOUT", "matchgrade"};
    EXPECT_EQ(stop_of([&] { start(); }),
              "ERROR: matchgrade is not beside this script, so the montage cannot grade its footage.\n"
              "  why : this folder was built before the footage-fit verify (1.3.70) and the tools were not "
              "installed again.\n"
              "  next: press Run (the build step installs the tools again), or copy matchgrade from "
              "program/toolkit into this folder.\n");
    // Now the card list and the grader both fail, and the card list is the one reported: it is
    // checked first. The list has no episode number, so the message takes 12 from the folder.
    write("visual_map.json", "[]");
    EXPECT_EQ(stop_of([&] { start(); }),
              "ERROR: the card list of episode 12 cannot be read\n  why : visual_map.json is not an object\n"
              "  next: episode build 12   - the build writes the card list again\n");
}

TEST_F(StartUp, StampedZonesReplaceTheBuiltInOnesWholeOrStop) {
    struct Row {
        std::string stamped;  // the "ASSEMBLE_THEMES" value, "" for none
        std::vector<std::string> zones;
        std::string why;  // of the stop, "" when none
    };
    // The first row keeps its stamped order although start 5 follows 9. No file and a null value
    // both mean the built-in zones, but an empty list is a stop. One bad zone refuses the whole
    // list, even when the zone before it is good.
    const Row rows[] = {
        {R"([{"name": "reef_noon", "start": 1}, {"name": "kelp", "start": 9}, {"name": "deep", "start": 5}])",
         {"reef_noon", "kelp", "deep"},
         ""},
        {"", {}, ""},
        {"null", {}, ""},
        {"[]", {}, "is an empty list"},
        {R"({"name": "x", "start": 1})", {}, "is not a list"},
        {R"(["reef"])", {}, "zone 1 is not an object"},
        {R"([{"start": 1}])", {}, "zone 1 has no \"name\" text"},
        {R"([{"name": "a", "start": 1}, {"name": "../x", "start": 2}])", {},
         "zone 2: \"name\" \"../x\" cannot be a folder name: it holds a \"/\""},
        {R"([{"name": "a", "start": "7a"}])", {}, "zone 1: \"start\" is not a whole number"},
        {R"([{"name": "a"}])", {}, "zone 1: \"start\" is not a whole number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stamped);
        montager::_reset();
        // stampvars reads a folder once per process: every case has a folder of its own.
        const fs::path here = dir.path / ("Episode" + std::to_string(&r - rows + 20));
        // The reference r points into rows, so &r - rows is the row's index: the first case gets
        // Episode20 and the tenth Episode29.
        fs::create_directories(here);
        // The copied card list carries its own episode number, which is why the stops below say 7
        // and not 20 or more.
        fs::copy_file(ep / "visual_map.json", here / "visual_map.json");
        if (!r.stamped.empty())
            kv_test::spit(here / "episode_vars.json", R"({"ASSEMBLE_THEMES": )" + r.stamped + "}");
        const std::string lines = stop_of([&] { montager::start_up(here); });
        if (!r.why.empty()) {
            EXPECT_EQ(lines, "ERROR: the zones stamped into episode 7 cannot be read\n"
                             "  why : episode_vars.json \"ASSEMBLE_THEMES\" " + r.why + "\n"
                             "  next: episode build 7   - the build stamps the zones again\n");
            // After a stop there are no zones to look at, since mod() would throw.
            continue;
        }
        // An ASSERT, because the lines below call mod() and would throw after an unexpected stop.
        ASSERT_EQ(lines, "");
        if (r.zones.empty()) EXPECT_EQ(mod().THEMES, montager::builtin_themes());
        else EXPECT_EQ(names(mod().THEMES), r.zones);
        if (!r.zones.empty()) {
            // The same folder with the stamped values left out keeps the built-in zones, silently.
            Env without{"KV_TOOLKIT_WITHOUT", "stampvars"};
            montager::_reset();
            montager::start_up(here);
            // Sixteen zones and not the three stamped ones, although episode_vars.json is still in
            // the folder.
            EXPECT_EQ(mod().THEMES.size(), 16u);
        }
    }
}

TEST_F(StartUp, TheNarrationIsTheMasterOnlyWhenItIsThereAtStart) {
    write_wav(ep / "output/episode_final.wav", 1.0);
    start();
    // Written after the start, so AUDIO must not change: the path is chosen once, at start-up.
    // After the reset the master wins although the plain file is still there.
    write_wav(ep / "output/episode_final_master.wav", 1.0);
    EXPECT_EQ(mod().AUDIO, ep.string() + "/output/episode_final.wav");
    montager::_reset();
    start();
    EXPECT_EQ(mod().AUDIO, ep.string() + "/output/episode_final_master.wav");
}

TEST_F(StartUp, TheCardGateAndJudgeValuesAreReadFromTheEnvironment) {
    struct Row {
        std::optional<std::string> gate, name, launcher;
        std::string want_gate, want_name;
        bool want_judge;
    };
    // In the second row the blanks and the quotes around the gate path are stripped, a blank name
    // falls back to "korvane", and a blank launcher counts as none. The third row's name loses its
    // outer blanks.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, "", "korvane", false},
        {R"(  "/x/gate.so" )", "   ", "   ", "/x/gate.so", "korvane", false},
        {"/y/gate.so", " studio ", R"(["/opt/judge.sh"])", "/y/gate.so", "studio", true},
    };
    for (const Row& r : rows) {
        // Set before start(), which stores the values; they last for one round of the loop.
        Env gate{"EPISODE_GPU_GATE", r.gate}, name{"EPISODE_GPU_NAME", r.name},
            launcher{"EPISODE_VISION_LAUNCHER", r.launcher};
        montager::_reset();
        start();
        EXPECT_EQ(mod().GPU_GATE, r.want_gate);
        EXPECT_EQ(mod().GPU_NAME, r.want_name);
        EXPECT_EQ(mod().FILM_JUDGE, r.want_judge);
    }
}

TEST_F(StartUp, FfprobeIsLookedForButNothingIsStarted) {
    // With HOME moved and the two settings cleared, the PATH set below decides whether ffprobe is
    // found.
    Env home{"HOME", dir.path.string()}, config{"EPISODE_CONFIG", std::nullopt},
        probe{"EPISODE_FFPROBE", std::nullopt};
    const fs::path bin = dir.path / "bin", log = dir.path / "ran.log";
    fs::create_directories(bin);
    {
        // The folder is still empty, so no ffprobe can be found; start-up goes through all the
        // same and leaves the path empty.
        Env path{"PATH", bin.string()};
        start();
        EXPECT_EQ(mod().FFPROBE, "");
    }
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        kv_test::spit(bin / tool, "#!/bin/sh\necho \"$0 $*\" >> '" + log.string() + "'\n");
        // Includes the execute bit, without which a search of PATH would pass the files over.
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    Env path{"PATH", bin.string()};
    montager::_reset();
    start();
    EXPECT_EQ(mod().FFPROBE, (bin / "ffprobe").string());
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(StartUp, ZoneOfAChunk) {
    start();
    // Both sides of a border and both ends: 23 is the last chunk of the first zone and 24 the
    // first of the next. Chunk 0 lies before the first start, 1, and still gets the first zone;
    // 400 stays in the last.
    const std::pair<long long, const char*> builtin[] = {
        {0, "floodplain_dusk"}, {23, "floodplain_dusk"}, {24, "papyrus_channels"},
        {191, "morning_delta"}, {400, "morning_delta"},
    };
    for (const auto& [ch, zone] : builtin) EXPECT_EQ(montager::zone_for_chunk(ch), zone) << ch;
    // Out of order the walk stops at the first zone past the chunk.
    mod().THEMES = {{"A", 1}, {"B", 50}, {"C", 20}};
    // A starts at 1 and is taken, then B at 50 is past 30 and ends the walk, so C is not reached
    // although 20 would fit.
    EXPECT_EQ(montager::zone_for_chunk(30), "A");
    // The starts 1, 50 and 20 are all within 60, so the last one walked wins, not the nearest.
    EXPECT_EQ(montager::zone_for_chunk(60), "C");
}

TEST(Tables, HoldTheirCountsEachEntryLowerCaseAndOnce) {
    auto check = [](const char* name, const auto& table, std::size_t count) {
        SCOPED_TRACE(name);
        std::vector<std::string_view> words(table.begin(), table.end());
        EXPECT_EQ(words.size(), count);
        // islower also refuses blanks, digits and hyphens, so an entry has to be a single plain
        // word.
        for (std::string_view w : words)
            EXPECT_TRUE(!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return std::islower(c); }))
                << w;
        // adjacent_find compares neighbours only, so equal words must first be sorted together.
        // The sort works on a copy; the table's own order stays as it is.
        std::sort(words.begin(), words.end());
        EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
    };
    // The counts are exact: adding or dropping a word in a table means changing its number here.
    check("STOP", montager::STOP, 113);
    check("WEAK_SINGLE", montager::WEAK_SINGLE, 96);
    check("ING_THINGS", montager::ING_THINGS, 79);
    check("TAIL", montager::TAIL, 26);
    check("SCENE", montager::SCENE, 179);
    check("FURNITURE", montager::FURNITURE, 179);
    check("SHORT_STOP", montager::SHORT_STOP, 57);
    check("ENDINGS", montager::ENDINGS, 10);
    check("UNDERWATER", montager::UNDERWATER, 8);
    check("FRAME_STOP", montager::FRAME_STOP, 97);
    std::vector<std::string_view> adjectives;
    // Only the adjectives are checked for repeats; two of them may share a noun.
    for (const auto& [adj, noun] : montager::SCENE_ADJ) adjectives.push_back(adj);
    check("SCENE_ADJ", adjectives, 19);
    EXPECT_EQ(montager::SCENE_ADJ.at("shadowy"), "shadow");
    // The order of TAIL is fixed at both ends, which the count alone would not notice.
    EXPECT_EQ(montager::TAIL.front(), "fish");
    EXPECT_EQ(montager::TAIL.back(), "buck");
    std::vector<std::string_view> kin;
    // The families are joined before the check, so 16 is the number of words over all of them, and
    // a word in two families fails as a repeat.
    for (const auto& family : montager::SAY_KIN) kin.insert(kin.end(), family.begin(), family.end());
    check("SAY_KIN", kin, 16);
    EXPECT_EQ(montager::TITLE_HOURS.size(), 3u);
    EXPECT_EQ(montager::TITLE_HOURS[1].first, "dusk");
}

TEST(Tables, TheBuiltInZonesAreOneLineTheReleaseCheckCanFind) {
    const std::string text = montager::BUILTIN_THEMES;
    EXPECT_TRUE(text.starts_with("THEMES = [{\"name\": \"floodplain_dusk\", \"start\": 1}, "));
    EXPECT_TRUE(text.ends_with("{\"name\": \"morning_delta\", \"start\": 191}]\n"));
    // The text ends with a line break, as checked above, so a count of one means there is none
    // inside the list.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(montager::builtin_themes().size(), 16u);
}

}  // namespace
}  // namespace montager_test
