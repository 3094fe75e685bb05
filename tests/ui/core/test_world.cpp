// The World: settings, genre and shape never fail the interface; the workspace listing; byte counts and
// the lenient count reader.
#include <limits>

#include "ui/core_fixture.h"
#include "ui/jobs.h"

namespace {

using namespace ui_test;
using kvbase::errors::KVError;
using ui::core::World;

// Each case makes a fresh Machine, which points HOME and the program folder at its own temporary
// tree, so the World has to be built while that Machine lives.
TEST(World, SettingsCases) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no settings file
        size_t problems;
        const char* problem_start;
    };
    const Case cases[] = {
        {"no settings file", nullptr, 0, ""},
        {"not JSON", "{oops", 1, "the config file is not valid JSON - "},
        {"no genre", "{}", 0, ""},
        {"genre default", R"({"format": {"genre": "default"}})", 0, ""},
        {"missing profile", R"({"format": {"genre": "x"}})", 1, "the genre profile 'x' could not be read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        if (c.file) spit(m.settings, c.file);
        const World w(c.file ? m.settings.string() : "");
        // Stops the case on a wrong count, because the checks below index the first problem.
        ASSERT_EQ(w.problems.size(), c.problems) << (w.problems.empty() ? "" : w.problems[0]);
        if (c.problems) {
            EXPECT_EQ(w.problems[0].rfind(c.problem_start, 0), 0u) << w.problems[0];
        }
        EXPECT_TRUE(w.shape.has_value());
        const std::string name = c.name;
        // A file that is there but is not valid JSON is treated like a missing one: the World
        // falls back to the default path and says that no config exists. The problem list is what
        // tells the two cases apart.
        if (name == "no settings file" || name == "not JSON") {
            EXPECT_EQ(w.config_path, kvbase::config::default_config_path());
            EXPECT_FALSE(w.config_exists);
        } else {
            EXPECT_EQ(w.config_path, m.settings.string());
            EXPECT_TRUE(w.config_exists);
        }
        // The settings themselves were read, so config_exists holds while the profile is empty.
        // The source then carries the bare name that was asked for, where a loaded profile gives
        // the path of its file.
        if (name == "missing profile") {
            EXPECT_FALSE(w.profile.has_value());
            EXPECT_EQ(w.genre_dict, Json::object());
            EXPECT_EQ(w.genre_source, "x");
            EXPECT_EQ(w.problems[0], "the genre profile 'x' could not be read (no genre profile called 'x')")
                << "the loader's own words, whatever they are, end the sentence";
        } else {
            // No genre, the name "default" and unreadable settings all end at the same profile,
            // loaded from the product folder of this Machine.
            EXPECT_EQ(w.genre_name, "sleep_documentary");
            EXPECT_TRUE(w.profile.has_value());
            EXPECT_FALSE(w.genre_dict.empty());
            EXPECT_EQ(w.genre_source, (m.product / "genres" / "sleep_documentary.json").string());
        }
    }
}

TEST(World, Workspace) {
    Machine m;
    // The blank value must be trimmed to count as no workspace. write_settings still creates the
    // ws folder, so a folder lying there unnamed by the settings must not be picked up.
    m.write_settings({{"workspace", "   "}}, true);
    World w = m.world();
    EXPECT_EQ(w.workspace(), "");
    EXPECT_FALSE(w.has_workspace());
    EXPECT_EQ(w.ui_dir(), (m.home / ".korvane" / "ui").string());
    EXPECT_TRUE(w.episode_numbers().empty());
    EXPECT_EQ(w.next_free_number(), 1);
    for (int n : {0, 3}) {
        // Caught by hand because the message is checked as well as the type. The number makes no
        // difference: 0 and 3 both fail on the workspace.
        try {
            (void)w.context(n);
            ADD_FAILURE() << "a context without a workspace";
        } catch (const KVError& e) {
            EXPECT_STREQ(e.what(), "no workspace is configured");
        }
        EXPECT_THROW((void)w.episode_dir(n), KVError);
    }

    m.write_settings({{"workspace", " " + (m.root.path / "nowhere").string() + " "}}, true);
    w = m.world();
    // The configured path is still reported, without its outer spaces, so has_workspace is what
    // tells whether it can be used.
    EXPECT_EQ(w.workspace(), (m.root.path / "nowhere").string());
    EXPECT_FALSE(w.has_workspace());
    // Nothing is kept inside a workspace that is not there: a runner on this world makes no folder in it.
    EXPECT_EQ(w.ui_dir(), (m.home / ".korvane" / "ui").string());
    { ui::jobs::Runner runner(w.ui_dir()); }
    EXPECT_FALSE(fs::exists(m.root.path / "nowhere"));
    EXPECT_TRUE(w.episode_numbers().empty());

    m.write_settings();
    w = m.world();
    EXPECT_TRUE(w.has_workspace());
    // Nothing here has made Episode4: the path comes from the number, not from a folder found.
    EXPECT_EQ(w.episode_dir(4), (m.ws / "Episode4").string());
    EXPECT_EQ(w.context(4).ep_dir, (m.ws / "Episode4").string());
}

TEST(World, EpisodeListing) {
    Machine m;
    m.write_settings();
    // An episode folder holds its brief; one without (being made, or left by a maker that was ended) is no
    // episode to list.
    const auto episode = [&](const fs::path& dir) { spit(dir / "brief.json", R"({"topic": "The Fen"})"); };
    // Three of these names count. A lower-case first letter, a suffix after the digits, no digits
    // and another word each rule a folder out although it holds a brief.
    for (const char* d :
         {"Episode3", "Episode12", "Episode2", "episode4", "Episode2.bak", "Episode", "other"})
        episode(m.ws / d);
    spit(m.ws / "Episode5", "a file");
    fs::create_directories(m.ws / "Episode20");
    spit(m.ws / "Episode21" / ".brief.json.kvtmp-29517-1", "{");
    fs::create_directories(m.ws / ".making-episode-1-2-3");
    // With a brief inside, this folder can be left out by its name alone.
    episode(m.ws / ".making-episode-1-2-3");
    World w = m.world();
    // The order is by number; as text, 12 would come before 2. The next free number is one past
    // the highest, 13, and does not fill the gaps at 1 and 4. Folders 20 and 21 have no brief and
    // do not push it up.
    EXPECT_EQ(w.episode_numbers(), (std::vector<int>{2, 3, 12}));
    EXPECT_EQ(w.next_free_number(), 13);

    episode(m.ws / "Episode007");
    episode(m.root.path / "elsewhere");
    // A link to a folder outside the workspace is listed like a folder inside it.
    fs::create_directory_symlink(m.root.path / "elsewhere", m.ws / "Episode8");
    // A name that is not valid UTF-8 must neither break the listing nor count as 9. The literal is
    // split because a hex escape takes in every hex digit after it, and the 9 would become part of
    // it.
    episode(m.ws /
            "Episode\xff"
            "9");
    EXPECT_EQ(w.episode_numbers(), (std::vector<int>{2, 3, 7, 8, 12}));
    // The padded folder is the one read: its view, its counts and its context are there.
    EXPECT_EQ(w.episode_dir(7), (m.ws / "Episode007").string());
    EXPECT_EQ(w.context(7).ep_dir, (m.ws / "Episode007").string());
    EXPECT_EQ(w.episode_dir(9), (m.ws / "Episode9").string());

    // Two folders of one number give it twice; episode_dir names the pattern's folder.
    episode(m.ws / "Episode7");
    EXPECT_EQ(w.episode_numbers(), (std::vector<int>{2, 3, 7, 7, 8, 12}));
    // The plain name now wins over the padded one, which was the answer while it stood alone.
    EXPECT_EQ(w.episode_dir(7), (m.ws / "Episode7").string());
}

TEST(World, StageTitlesFollowTheStepTable) {
    // Both tables are indexed with one counter below, so unequal sizes have to end the test here.
    ASSERT_EQ(kvbase::steps::ORDER().size(), ui::core::STAGE_TITLES.size());
    for (size_t i = 0; i < ui::core::STAGE_TITLES.size(); ++i) {
        EXPECT_EQ(kvbase::steps::ORDER()[i], ui::core::STAGE_TITLES[i].name);
        EXPECT_EQ(kvbase::steps::BY_NAME().count(ui::core::STAGE_TITLES[i].name), 1u);
        EXPECT_EQ(ui::core::make_step(ui::core::STAGE_TITLES[i].name)->name, ui::core::STAGE_TITLES[i].name);
    }
    EXPECT_STREQ(ui::core::STAGE_TITLES[3].blurb, "Every chunk transcribed, compared, and repaired.");
}

TEST(HumanBytes, Values) {
    // The unit is chosen before rounding, so one byte short of a megabyte reads "1024.00 KB". TB
    // is the last unit, which is why 1024 of them are not carried further. The LL keeps the 5 GB
    // product from overflowing an int.
    const std::pair<Json, const char*> cases[] = {
        {nullptr, "0 bytes"},
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1024 * 1024 - 1, "1024.00 KB"},
        {5LL * 1024 * 1024 * 1024, "5.00 GB"},
        {1125899906842624LL, "1024.00 TB"},
        {8388608, "8.00 MB"},
        {1536.0, "1.50 KB"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(ui::core::human_bytes(n), text) << n;
}

TEST(AsInt, LenientCounts) {
    // Null, false, an empty string and empty containers count as zero. Fractions are cut toward
    // zero, so -12.9 gives -12 and not -13. Text may have outer spaces, a sign and leading zeros.
    const std::pair<Json, long long> good[] = {
        {nullptr, 0},       {false, 0},          {true, 1}, {0, 0},     {"", 0},
        {Json::array(), 0}, {Json::object(), 0}, {12, 12},  {-3, -3},   {12.9, 12},
        {-12.9, -12},       {" 42 ", 42},        {"+7", 7}, {"-7", -7}, {"007", 7},
    };
    for (const auto& [v, n] : good) EXPECT_EQ(ui::core::as_int(v), n) << v;
    EXPECT_EQ(ui::core::as_int(nullptr), 0);
    // Text is held to whole numbers: "12.5" throws where the number 12.9 is cut. A lone space
    // throws although an empty string is zero, and so do a sign without digits, containers that
    // hold something, and infinity, which has no integer value.
    for (const Json& bad : {Json("12.5"), Json("x"), Json("1_000"), Json::array({1}), Json{{"a", 1}},
                            Json(std::numeric_limits<double>::infinity()), Json(" "), Json("+")})
        EXPECT_THROW(ui::core::as_int(bad), std::invalid_argument) << bad;
}

}  // namespace
