// Checks 5 and 7 of the QA gate and their block: the usability of a registry row, the card and zone folders
// with no usable clip, the zone list, and the sections whose fitting footage repeats or leaves a hole, over
// clip folders written here (real small MP4s where ffprobe must read them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/json.h"
#include "common/text.h"
#include "toolkit/montager/montager.h"
#include "toolkit/releasecheck/coverage.h"
#include "toolkit/releasecheck/episode_fixture.h"
#include "toolkit/releasecheck/footage_check.h"

namespace {

using namespace releasecheck_test;
using Json = kv::json::Json;
using Strings = std::vector<std::string>;
using ::testing::HasSubstr;

// A hint is a warning of its own, placed after the note it belongs to, so one finding about
// folders adds two entries to the list the tests compare.
const std::string FOLDER_HINT =
    "   -> the scenery of the zone shows there, or the previous shot goes on. The next Run fetches them again "
    "(its ladder ends with the general scene of the sentence)";
const std::string FETCH_HINT =
    "   -> more footage comes by FETCHING: edit those cards' search phrases in spec.json and press Run";

TEST(Coverage, TheUsabilityOfARow) {
    // The tier is the tenth item of a row. A shorter row, an empty text or null gives no tier, and
    // a clip without one stays usable; tier 0 alone refuses it. Whole numbers are read from text
    // with blanks around them, 2.7 is cut to 2, false counts as 0, and the text "1.5" gives no
    // tier.
    const struct {
        const char* row;  // "none" for no row
        std::optional<long long> tier;
        bool usable;
    } cases[] = {
        {"none", std::nullopt, true},
        {"[]", std::nullopt, true},
        {R"(["p", 1, "s", 0, 0, 0])", std::nullopt, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q"])", std::nullopt, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", ""])", std::nullopt, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", null])", std::nullopt, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", 0])", 0, false},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", "0"])", 0, false},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", 1])", 1, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", 2, "why"])", 2, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", " 1 "])", 1, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", 2.7])", 2, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", "1.5"])", std::nullopt, true},
        {R"(["p", 1, "s", 0, 0, 0, 0, "v", "q", false])", 0, false},
    };
    for (const auto& c : cases) {
        const Json row = std::string(c.row) == "none" ? Json() : Json::parse(c.row);
        // A row that is absent is passed as a null pointer, not as a JSON null; the empty value
        // made above is never looked at in that case.
        const auto tier = releasecheck::row_tier(std::string(c.row) == "none" ? nullptr : &row);
        EXPECT_EQ(tier, c.tier) << c.row;
        EXPECT_EQ(releasecheck::usable_clip(tier), c.usable) << c.row;
    }
}

// An episode with a card list, stamped zones and clip folders, judged in this process.
struct Pool : Episode {
    fs::path clips = ep / "clips";
    // Gathered by clip() under keys such as "owl/01.mp4" and written out as the registry when the
    // gate is run, so clips have to be added before judged() or run().
    Json files = Json::object();

    // Cards as (chunk, folder) pairs.
    void cards(const std::vector<std::pair<long long, std::string>>& rows) {
        // This hides the cards() of Episode, which would write clips and a durations cache as
        // well. Here just the card list is written, and each test makes its folders itself.
        Json list = Json::array();
        for (std::size_t i = 0; i < rows.size(); ++i)
            list.push_back(Json{{"idx", i}, {"chunk", rows[i].first}, {"name", "card"}, {"dir", rows[i].second}});
        spit(ep / "visual_map.json", Json{{"CREATURES", list}}.dump());
    }
    // Takes the list as raw JSON so that a test can also stamp an empty one. The whole file is
    // replaced on each call.
    void zones(const std::string& literal) { spit(ep / "episode_vars.json", "{\"ASSEMBLE_THEMES\": " + literal + "}"); }
    // A file of `size` bytes, with its registry row when a tier is given.
    void clip(const std::string& folder, const std::string& name, std::size_t size, std::optional<int> tier = {}) {
        // The bytes are no film, which is enough where size, name and registry row decide. Without
        // a tier no row is added, and the clip counts as not measured.
        fs::create_directories(clips / folder);
        spit(clips / folder / name, std::string(size, 'v'));
        if (tier) files[folder + "/" + name] = Json::array({"p", 1, "s", 0, 0, 0, 0, "video", "q", *tier});
    }
    releasecheck::Gate judged(bool coverage = false) {
        spit(clips / "_used_sources.json", Json{{"version", 2}, {"files", files}}.dump());
        releasecheck::Gate g = gate();
        // The rows are read from the file written just above, so that order has to stay; otherwise
        // the gate would judge without the test's tiers.
        g._REG = releasecheck::read_registry_rows(g.REGISTRY);
        if (coverage)
            releasecheck::clip_checks(g);
        else {
            // With coverage off the two steps are called directly: check 5 runs alone, and an
            // error in them reaches the test as an exception. clip_checks runs the whole block and
            // turns such an error into a note.
            releasecheck::Clips c = releasecheck::load_clips(g);
            releasecheck::check_folders(g, c);
        }
        return g;
    }
};

TEST(CheckFolders, TheFoldersWithNoUsableClip) {
    const auto note = [](int n, const std::string& names, const std::string& extra = "") {
        return fmt::format("{} card/zone folder(s) the montage references have NO usable clip: {}{}", n, names, extra);
    };
    struct Case {
        const char* name;
        std::function<void(Pool&)> make;
        Strings want;
    };
    const std::vector<Case> cases = {
        {"refused clips only",
         [](Pool& p) {
             p.clip("owl", "01.mp4", 20000, 0);
             p.clip("owl", "02.mp4", 20000, 0);
         },
         {note(1, "owl", " (1 of them hold only clips the rules refuse)"), FOLDER_HINT}},
        {"small files and no mp4",
         [](Pool& p) {
             // Exactly 10000 bytes is still too small; the next case shows that 10001 is enough.
             p.clip("owl", "01.mp4", 10000, 2);
             p.clip("owl", "02.mov", 50000, 2);
             // Refused by its tier but too small as well, so it does not count as a refused clip:
             // the expected note lacks the words about clips the rules refuse.
             p.clip("owl", "03.mp4", 10000, 0);
         },
         {note(1, "owl"), FOLDER_HINT}},
        {"10001 bytes count, and .MP4 does", [](Pool& p) { p.clip("owl", "01.MP4", 10001); }, {}},
        {"a missing folder", [](Pool& p) { fs::create_directories(p.clips); }, {note(1, "owl"), FOLDER_HINT}},
        {"an entry that cannot be sized is passed over",
         [](Pool& p) {
             p.clip("owl", "01.mp4", 20000, 0);
             // A link to nothing has a name that fits but no size. The folder is still judged by
             // its other clip, which is refused, so the note is the same as in the first case.
             fs::create_symlink(p.dir.path / "nowhere.mp4", p.clips / "owl" / "02.mp4");
         },
         {note(1, "owl", " (1 of them hold only clips the rules refuse)"), FOLDER_HINT}},
        {"unmeasured and clean clips fill a folder",
         [](Pool& p) {
             p.clip("owl", "01.mp4", 20000, 0);
             // No tier means no registry row, and this one unmeasured clip is enough to fill the
             // folder beside a refused one.
             p.clip("owl", "02.mp4", 20000);
         },
         {}},
    };
    for (const auto& c : cases) {
        Pool p;
        p.cards({{1, "owl"}});
        p.zones("[{\"name\": \"owl\", \"start\": 1}]");  // a zone named like a card: looked at once
        c.make(p);
        EXPECT_EQ(p.judged().warns, c.want) << c.name;
    }
}

TEST(CheckFolders, TwentyBlankFoldersAreNamedAndTheRestCounted) {
    // The two sides of the limit: 20 names are all written out, while 21 folders give the same 20
    // names followed by " ...". The number at the front counts them all.
    for (int n : {20, 21}) {
        Pool p;
        std::vector<std::pair<long long, std::string>> rows;
        Strings names;
        for (int k = 1; k <= n; ++k) {
            rows.emplace_back(k, fmt::format("c{:02d}", k));
            if (k <= 20) names.push_back(rows.back().second);
        }
        p.cards(rows);
        // The zone shares the first card's folder, so the count stays n and not n + 1. A zone list
        // has to be stamped because this episode has no montager file to fall back on.
        p.zones("[{\"name\": \"c01\", \"start\": 1}]");
        const auto warns = p.judged().warns;
        ASSERT_EQ(warns.size(), 2u);
        EXPECT_EQ(warns[0], fmt::format("{} card/zone folder(s) the montage references have NO usable clip: {}{}", n,
                                        kv::text::join(", ", names), n > 20 ? " ..." : ""));
    }
}

TEST(ZoneList, StampedElseTheMontagerFile) {
    // The montager's own list, inside a program file of other bytes.
    static constexpr char HEAD[] = "\x7f" "ELF\x02\x01\xff\xfe junk THEMES junk\0";
    // The length is given so that the zero byte at the end of HEAD is kept and just the literal's
    // own terminator is dropped. The last byte, \xc3, is an unfinished UTF-8 character, so the
    // program cannot be read as valid text.
    const std::string program = std::string(HEAD, sizeof HEAD - 1) + montager::BUILTIN_THEMES + "more\xc3";
    const auto builtin = [&](const Episode& e) { spit(e.ep / "montager", program); };
    // The empty path stands for the file that builtin() writes into the episode folder. Both
    // sources must give the same 16 zones.
    for (const fs::path& file : {fs::path(KV_MONTAGER), fs::path()}) {
        Pool p;
        builtin(p);
        // The built montager itself, then its list among other bytes.
        const auto zones = releasecheck::zones_in_program(file.empty() ? p.ep / "montager" : file);
        ASSERT_EQ(zones.size(), 16u);
        EXPECT_EQ(zones.front().name, "floodplain_dusk");
        EXPECT_EQ(zones.front().start, 1);
        EXPECT_EQ(zones.back().name, "morning_delta");
        EXPECT_EQ(zones.back().start, 191);
    }
    const struct {
        const char* name;
        const char* stamped;  // nullptr: no episode_vars.json
        bool without_stampvars, montager_file;
        std::string want;  // the zones' names, or the block's note
    } cases[] = {
        {"stamped zones", R"([{"name": "reeds", "start": 1}])", false, true, "reeds"},
        {"an empty stamped list", "[]", false, true, "floodplain_dusk"},
        {"stamped zones without stampvars", R"([{"name": "reeds", "start": 1}])", true, true, "floodplain_dusk"},
        {"neither", nullptr, false, false, "the montager file cannot be read"},
        {"a montager file without the list", "[]", false, false, "the montager file holds no THEMES list"},
    };
    for (const auto& c : cases) {
        Pool p;
        p.cards({{1, "owl"}});
        p.clip("owl", "01.mp4", 20000);
        if (c.stamped) p.zones(c.stamped);
        // Three situations: the file with the list, a script that mentions THEMES but holds no
        // list, and, for "neither", no file at all.
        if (c.montager_file)
            builtin(p);
        else if (std::string(c.name) != "neither")
            spit(p.ep / "montager", "#!/bin/sh\nTHEMES=none\n");
        releasecheck::Gate g = p.gate();
        // With this off the stamped zones are ignored even though the file is there, and the
        // montager's list is used.
        g.stampvars = !c.without_stampvars;
        // Either way out is checked against want. If a case that should fail loads after all, its
        // first zone's name differs from the expected note, and the test still fails.
        try {
            const auto zones = releasecheck::load_clips(g)._TH;
            ASSERT_FALSE(zones.empty()) << c.name;
            EXPECT_EQ(zones.front().name, c.want) << c.name;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.want)) << c.name;
        }
    }
}

TEST(ZoneList, TheZoneOfAChunk) {
    const std::vector<releasecheck::ZoneEntry> zones{{"a", 3}, {"b", 10}, {"c", 20}};
    // A chunk belongs to the last zone that starts at or before it: 9 is still in "a", 10 is
    // already in "b". Chunk 1 lies before the first start and gets the first zone, and an empty
    // list throws.
    const struct {
        long long chunk;
        const char* zone;
    } cases[] = {{1, "a"}, {3, "a"}, {9, "a"}, {10, "b"}, {19, "b"}, {20, "c"}, {500, "c"}};
    for (const auto& c : cases) EXPECT_EQ(releasecheck::_zone_for(zones, c.chunk), c.zone) << c.chunk;
    EXPECT_THROW(releasecheck::_zone_for({}, 1), std::runtime_error);
}

// Sections over a master whose chunks start where the test says, with clip lengths from a warm cache.
struct Sections : Pool {
    fs::path calls = dir.path / "ffprobe.log";
    fs::path probe = dir.path / "ffprobe";
    Json cache = Json::object();

    Sections() {
        write_script(probe, "echo \"$*\" >> '" + calls.string() + "'\nexec ffprobe \"$@\"\n");
        zones("[{\"name\": \"zone\", \"start\": 1}]");
        // The zone's clip lasts 0 seconds. It keeps the folder check quiet and adds nothing to the
        // fitting footage, so a section has exactly the seconds of its card's folder.
        folder("zone", 0.0);
    }
    // A card folder whose one clip (a file of its own size) lasts `seconds`.
    void folder(const std::string& name, double seconds) {
        // The cache knows a clip by file name and size, and every clip made here is called 01.mp4.
        // Growing the size by one for each entry keeps the keys apart; with equal sizes a later
        // folder would overwrite an earlier one's length.
        const std::size_t size = releasecheck::CLIP_FLOOR + 1 + cache.size();
        clip(name, "01.mp4", size);
        cache[fmt::format("01.mp4|{}", size)] = seconds;
    }
    // Chunk starts on the raw clock (scale 1) and the master's length.
    releasecheck::Gate run(const std::map<int, double>& starts, double total, bool warm = true) {
        // A total of 0 writes no master. It does not delete one from an earlier run of the same
        // test.
        if (total > 0) write_wav(out / "episode_final_master.wav", audio({{LOUD, static_cast<std::size_t>(total * RATE)}}));
        // With warm off the cache on disk is left as it is, so a test can first remove, spoil or
        // keep it and see what the gate makes of it.
        if (warm) spit(clips / "_durations.json", cache.dump());
        spit(clips / "_used_sources.json", Json{{"version", 2}, {"files", files}}.dump());
        releasecheck::Gate g = gate();
        g.FFPROBE = probe.string();
        g.starts = starts;
        g._REG = releasecheck::read_registry_rows(g.REGISTRY);
        releasecheck::clip_checks(g);
        return g;
    }
    // Each call ends its line, so three calls split into four pieces, the last one empty. With no
    // log the single empty piece gives 0.
    int probes() const { return static_cast<int>(kv::text::split(slurp(calls), "\n").size()) - 1; }
};

TEST(CheckCoverage, SectionsThatRepeatOrLeaveAHole) {
    struct Case {
        const char* name;
        std::vector<std::pair<long long, double>> cards;  // chunk, seconds of its folder
        std::map<int, double> starts;
        double total;
        Strings want;
    };
    const std::string R = "section(s) repeat fitting footage: ";
    // Each row sits on a boundary. A section runs to the next card's chunk, the last one to the
    // master's end. At 1.0 s nothing is reported even with no footage; 4 s for 4 s is enough; 1 s
    // of 4 s is exactly a quarter and still a repeat; 0.9 s is a hole, and the note shows it
    // rounded to 1 s.
    const std::vector<Case> cases = {
        {"a section of exactly 1.0 s", {{1, 0.0}, {2, 0.0}}, {{1, 0.0}, {2, 1.0}}, 1.0, {}},
        {"fitting seconds equal to the length", {{1, 4.0}}, {{1, 0.0}}, 4.0, {}},
        {"a quarter exactly is a repeat", {{1, 1.0}}, {{1, 0.0}}, 4.0, {"1 " + R + "c1 1 s for a 4 s section"}},
        {"under a quarter is a hole",
         {{1, 0.9}},
         {{1, 0.0}},
         4.0,
         {"1 section(s) have under a QUARTER of their length in fitting footage -> a hole, not a repeat. Worst: "
          "c1 1 s for a 4 s section",
          FETCH_HINT}},
        {"a next chunk with no recording has length 0", {{1, 0.0}, {5, 10.0}}, {{1, 3.0}}, 10.0, {}},
        {"no master", {{1, 0.0}}, {{1, 0.0}}, 0.0, {}},
        {"no chunk recording", {{1, 0.0}}, {}, 4.0, {}},
    };
    for (const auto& c : cases) {
        Sections s;
        std::vector<std::pair<long long, std::string>> rows;
        for (std::size_t i = 0; i < c.cards.size(); ++i) {
            rows.emplace_back(c.cards[i].first, "c" + std::to_string(i + 1));
            s.folder(rows.back().second, c.cards[i].second);
        }
        s.cards(rows);
        EXPECT_EQ(s.run(c.starts, c.total).warns, c.want) << c.name;
        // The lengths come from the cache alone. This guards the test itself: a wrong key would
        // have the fake clips measured by ffprobe.
        EXPECT_EQ(s.probes(), 0) << c.name;
        // With no master or no chunk recording nothing is judged and no cache written.
        if (c.total == 0 || c.starts.empty()) {
            // The first run wrote this file itself, so it is removed and the second run goes
            // without it. If it is there afterwards, the gate made it.
            fs::remove(s.clips / "_durations.json");
            EXPECT_TRUE(s.run(c.starts, c.total, false).warns.empty());
            EXPECT_FALSE(fs::exists(s.clips / "_durations.json")) << c.name;
        }
    }
}

TEST(CheckCoverage, SevenRepeatsAreCountedAndSixNamedShortestFirst) {
    Sections s;
    std::vector<std::pair<long long, std::string>> rows;
    std::map<int, double> starts;
    for (int k = 1; k <= 7; ++k) {
        rows.emplace_back(k, "c" + std::to_string(k));
        // Footage falls from 9 s for c1 to 3 s for c7. Even 3 of 10 s is above a quarter, so all
        // seven are repeats and none is a hole.
        s.folder(rows.back().second, 10.0 - k);  // every section 10 s long
        starts[k] = 10.0 * (k - 1);
    }
    // Card rows out of chunk order: sorted by chunk before the sections are made.
    std::swap(rows[0], rows[6]);
    s.cards(rows);
    const auto warns = s.run(starts, 70.0).warns;
    // One entry, as a repeat brings no hint after it, unlike a hole. c1, with the most footage, is
    // the one counted but not named.
    ASSERT_EQ(warns.size(), 1u);
    EXPECT_EQ(warns[0], "7 section(s) repeat fitting footage: c7 3 s for a 10 s section; c6 4 s for a 10 s "
                        "section; c5 5 s for a 10 s section; c4 6 s for a 10 s section; c3 7 s for a 10 s section; "
                        "c2 8 s for a 10 s section");
}

TEST(CheckCoverage, TheDurationsCache) {
    // Real clips for ffprobe: two of one second, padded past the size floor, one unreadable as video.
    Sections s;
    const fs::path made = s.dir.path / "one.mp4";
    ASSERT_EQ(kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x64:r=10:d=1",
                             "-c:v", "libx264", "-preset", "ultrafast", made.string()})
                  .code,
              0);
    // Padded past the size floor of the folder check; ffprobe still reads the length.
    const std::string padded = slurp(made) + std::string(releasecheck::CLIP_FLOOR, '\0');
    // Clears away the zone clip the fixture made of plain letters, which would be measured as well
    // and upset the counts below.
    fs::remove_all(s.clips / "zone");
    spit(s.clips / "owl" / "01.mp4", padded);
    spit(s.clips / "zone" / "02.mp4", padded);
    // Ten bytes, well under the size floor, yet it is measured too: it brings the third ffprobe
    // call and an entry of 0.0 under "03.mp4|10".
    spit(s.clips / "zone" / "03.mp4", "not a film");
    s.cards({{1, "owl"}});
    const std::map<int, double> starts{{1, 0.0}};
    const std::string size = std::to_string(padded.size());
    const Json want{{"01.mp4|" + size, 1.0}, {"02.mp4|" + size, 1.0}, {"03.mp4|10", 0.0}};

    auto warns = s.run(starts, 10.0, false).warns;
    EXPECT_EQ(s.probes(), 3);
    EXPECT_EQ(slurp(s.clips / "_durations.json"), kv::json::dumps(want));
    // The card's own second and the zone's second make 2 s; the unreadable clip adds none. 2 of 10
    // s is under a quarter, hence a hole.
    EXPECT_EQ(warns, (Strings{"1 section(s) have under a QUARTER of their length in fitting footage -> a hole, "
                              "not a repeat. Worst: owl 2 s for a 10 s section",
                              FETCH_HINT}));
    // Unchanged clips: no ffprobe at all.
    fs::remove(s.calls);
    EXPECT_EQ(s.run(starts, 10.0, false).warns, warns);
    EXPECT_EQ(s.probes(), 0);
    // An unreadable cache (a mark before it) is measured afresh.
    spit(s.clips / "_durations.json", "\xEF\xBB\xBF" + want.dump());
    // Nothing was logged by the run before, so the three calls counted next all belong to this
    // one.
    s.run(starts, 10.0, false);
    EXPECT_EQ(s.probes(), 3);
    // ffprobe missing: every clip counts 0, and the 0 is kept.
    fs::remove(s.clips / "_durations.json");
    releasecheck::Gate g = s.gate();
    g.FFPROBE = (s.dir.path / "no-ffprobe").string();
    g.starts = starts;
    g._REG = Json::object();
    releasecheck::clip_checks(g);
    const Json zeros{{"01.mp4|" + size, 0.0}, {"02.mp4|" + size, 0.0}, {"03.mp4|10", 0.0}};
    // The zeros are stored like real lengths and would be taken from the cache next time, so the
    // file has to be removed before the following step.
    EXPECT_EQ(slurp(s.clips / "_durations.json"), kv::json::dumps(zeros));
    // A cache that cannot be written: the notes stand.
    fs::remove(s.clips / "_durations.json");
    // A folder in the cache's place can be neither read nor written as a file. The clips are
    // measured again and the warnings are the same as in the first run.
    fs::create_directories(s.clips / "_durations.json");
    EXPECT_EQ(s.run(starts, 10.0, false).warns, warns);
}

TEST(ClipChecks, TheBlockEndsWithOneNoteAndTheRestStands) {
    const std::string COULD_NOT = "coverage/repetition check could not run: ";
    {
        Pool p;
        // Without a card list not even the folder check can speak, so the block's own note is the
        // single warning.
        EXPECT_EQ(p.judged(true).warns, Strings{COULD_NOT + "visual_map.json is missing"});
    }
    {
        Pool p;
        spit(p.ep / "visual_map.json", "{\"FIGURATIVE\": []}");
        EXPECT_EQ(p.judged(true).warns, Strings{COULD_NOT + "visual_map.json has no \"CREATURES\" list"});
    }
    {
        // A card row without "chunk": check 5's notes stay, then the block's note.
        Sections s;
        spit(s.ep / "visual_map.json",
             R"({"CREATURES": [{"idx": 0, "chunk": 1, "name": "a", "dir": "owl"}, {"idx": 1, "name": "b", "dir": "owl"}]})");
        // A master and a chunk start are supplied so that the block gets past the folder check to
        // the sections, where the missing "chunk" matters. Both rows name the folder owl, yet it
        // is counted once, and the note numbers card rows from 1.
        const auto g = s.run({{1, 0.0}}, 4.0);
        EXPECT_EQ(g.warns, (Strings{"1 card/zone folder(s) the montage references have NO usable clip: owl",
                                    FOLDER_HINT, COULD_NOT + "card row 2 has no \"chunk\""}));
    }
}

}  // namespace
