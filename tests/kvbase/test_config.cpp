/*
 * Exercises the settings from finding the file to writing it back, on a small machine layout built
 * in a temporary folder. A search picks the path, load checks the JSON, turns an installer-shaped
 * file into the flat shape and lays the result over the defaults, and Config then answers dotted
 * keys. Saving goes back the other way and spells each key as the file in use does. The fixture
 * changes the working folder, HOME, EPISODE_CONFIG and the program folder, which belong to the
 * whole process, so each is put back or cleared after a test.
 */
#include "kvbase/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::spit;
using kv_test::TempDir;
using namespace kvbase::config;
using kvbase::errors::KVError;

namespace {

// A machine laid out as install root / program folder, with a working folder and a home folder of its own.
class ConfigTest : public ::testing::Test {
  protected:
    TempDir scratch{"kv-config"};
    // Members are initialised in the order declared, so scratch has to stand before root, which
    // copies its path.
    fs::path root = scratch.path, program, work, home;
    fs::path old_cwd;
    std::string old_home;

    void SetUp() override {
        program = root / "program";
        work = root / "work";
        home = root / "home";
        for (auto& d : {program, work, home}) fs::create_directories(d);
        // The search looks beside the program and one level above it, so without this override it
        // would look around the real test binary.
        set_program_dir_for_tests(program.string());
        // Read before the change below, because TearDown has to return to this folder.
        old_cwd = fs::current_path();
        fs::current_path(work);
        const char* h = std::getenv("HOME");
        old_home = h ? h : "";
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("EPISODE_CONFIG");
    }
    void TearDown() override {
        // Leaves the work folder before scratch is destroyed, so the process does not stay in a
        // folder that is about to be removed.
        fs::current_path(old_cwd);
        ::setenv("HOME", old_home.c_str(), 1);
        ::unsetenv("EPISODE_CONFIG");
        set_program_dir_for_tests("");
    }
};

}  // namespace

TEST_F(ConfigTest, DefaultsAreCompleteAndOrdered) {
    const Json& d = DEFAULTS();
    std::vector<std::string> top;
    for (auto it = d.begin(); it != d.end(); ++it) top.push_back(it.key());
    EXPECT_EQ(top, (std::vector<std::string>{"config_version", "workspace", "episode_folder", "python",
                                             "format", "tools", "voice", "vision", "transcribe", "stock",
                                             "render", "disk", "updates"}));
    size_t settings = 0;
    // Counts one level down: a section adds the number of its keys, and a plain value such as
    // config_version adds 1. Adding or removing a setting changes the total, which makes this a
    // reminder to update the count on purpose.
    for (auto it = d.begin(); it != d.end(); ++it) settings += it->is_object() ? it->size() : 1;
    EXPECT_EQ(settings, 60u);
    EXPECT_EQ(d["tools"]["required_template_files"].size(), 28u);
    EXPECT_EQ(d["tools"]["kit_key_map"].size(), 13u);
    // A place in the middle of the list pins its order, which the size alone would not.
    EXPECT_EQ(d["tools"]["required_template_files"][17], "montager.sh");
    // Compared as text because the JSON numbers 171 and 171.0 are equal; only the written form
    // shows that the default is a floating-point number.
    EXPECT_EQ(kv::json::dumps(d["format"]["wpm"]), "171.0");
    // The value does not fit in 32 bits, so it has to be held and compared as a wider integer.
    EXPECT_EQ(d["disk"]["bytes_per_episode"], 59029595597LL);
}

// Places are filled from the weakest to the strongest, so each check shows the new one winning
// over those already there. The full order is: given path, EPISODE_CONFIG, config.json in work,
// program and root, episode.config.json in work and then program, and last the home folder's file.
// With none of them, the flat file beside the program is named although it does not exist.
TEST_F(ConfigTest, SearchOrder) {
    // Nothing anywhere: the flat file beside the program.
    EXPECT_EQ(find_config_path(), (program / "episode.config.json").string());
    // The home folder's .korvane/config.json counts even as a folder.
    fs::create_directories(home / ".korvane" / "config.json");
    EXPECT_EQ(find_config_path(), (home / ".korvane" / "config.json").string());
    spit(program / "episode.config.json", "{}");
    EXPECT_EQ(find_config_path(), (program / "episode.config.json").string());
    spit(work / "episode.config.json", "{}");
    EXPECT_EQ(find_config_path(), (work / "episode.config.json").string());
    // Every "config.json" place comes before every "episode.config.json" place.
    spit(root / "config.json", "{}");
    EXPECT_EQ(find_config_path(), (root / "config.json").string());
    spit(program / "config.json", "{}");
    EXPECT_EQ(find_config_path(), (program / "config.json").string());
    // A folder named config.json in the working folder is passed over.
    fs::create_directories(work / "config.json");
    EXPECT_EQ(find_config_path(), (program / "config.json").string());
    fs::remove(work / "config.json");
    spit(work / "config.json", "{}");
    EXPECT_EQ(find_config_path(), (work / "config.json").string());
    ::setenv("EPISODE_CONFIG", "   ", 1);
    // A value of nothing but spaces counts as not set, so the search goes on as before.
    EXPECT_EQ(find_config_path(), (work / "config.json").string());
    ::setenv("EPISODE_CONFIG", " elsewhere.json ", 1);
    // Spaces around the name are dropped and a relative name is taken from the working folder. The
    // file need not exist: a path chosen by name is returned as it is, with no fall back to the
    // search.
    EXPECT_EQ(find_config_path(), (work / "elsewhere.json").string());
    // A given path wins over EPISODE_CONFIG, which is still set here. The dots are resolved in the
    // text alone, since there is no folder called sub.
    EXPECT_EQ(find_config_path("sub/../given.json"), (work / "given.json").string());
}

TEST_F(ConfigTest, LoadMissing) {
    try {
        load();
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "episode is not set up on this machine");
        EXPECT_EQ(e.why(), "no config file at " + (program / "episode.config.json").string());
        EXPECT_EQ(e.fix(), "write " + (program / "episode.config.json").string() +
                               " holding at least {\"workspace\": \"<the folder for your episodes>\"}");
    }
    // With false as the second argument a missing file is no error: the defaults come back, along
    // with the path where the file would have been.
    Config c = load("", false);
    EXPECT_EQ(c.path, (program / "episode.config.json").string());
    EXPECT_EQ(c.data, DEFAULTS());
    ::setenv("EPISODE_CONFIG", (work / "env.json").c_str(), 1);
    // This file exists, so the failure below shows that a missing file named by the caller is
    // reported and not replaced by the one from the environment.
    spit(work / "env.json", "{}");
    try {
        load("missing.json");
        FAIL();
    } catch (const KVError& e) {
        EXPECT_EQ(e.why(), "no config file at " + (work / "missing.json").string());
    }
    // EPISODE_CONFIG still names env.json, yet a fresh Config carries the flat file beside the
    // program as its path.
    EXPECT_EQ(fresh().path, (program / "episode.config.json").string());
}

TEST_F(ConfigTest, LoadRefusals) {
    struct Case {
        std::string text, what, why_start;
    };
    // Covers empty text, a byte that is not UTF-8, broken syntax, a list at the top, and a version
    // above 1. The last case has the installer's shape, so the version is checked for both shapes.
    const Case cases[] = {
        {"", "the config file is not valid JSON", "x.json: "},
        {"{\"a\": \"\xff\"}", "the config file is not valid JSON", "x.json: "},
        {"{not json", "the config file is not valid JSON", "x.json: "},
        {"[1, 2]", "the config file is not a JSON object", "x.json holds an array"},
        {"{\"config_version\": 2}", "the config file was written by a newer version of episode",
         "config_version 2, this build understands 1"},
        {"{\"tunables\": {}, \"config_version\": 3}",
         "the config file was written by a newer version of episode",
         "config_version 3, this build understands 1"},
    };
    for (const auto& c : cases) {
        spit(work / "x.json", c.text);
        try {
            load("x.json");
            ADD_FAILURE() << c.text;
        } catch (const KVError& e) {
            EXPECT_EQ(e.what(), c.what) << c.text;
            std::string why = e.why();
            std::string expect = c.why_start;
            // Reasons that begin with the file name carry its full path, so the expected start
            // gets the work folder put before it. Only the start is compared, because the parser's
            // own wording follows.
            if (c.why_start.rfind("x.json", 0) == 0) expect = (work / c.why_start).string();
            EXPECT_EQ(why.substr(0, expect.size()), expect) << c.text;
        }
    }
    // An older version, no version at all and a leading byte order mark are all accepted.
    for (const char* ok : {"{\"config_version\": 0}", "{}", "\xEF\xBB\xBF{\"workspace\": \"/w\"}"}) {
        spit(work / "x.json", ok);
        EXPECT_NO_THROW(load("x.json")) << ok;
    }
    // Reads the file left by the last round of the loop, the one with the byte order mark, to show
    // that its content arrives and not just that it loads.
    EXPECT_EQ(load("x.json").get("workspace"), "/w");
    // A folder at the path is refused in words that name it and the system's reason.
    fs::create_directories(work / "dir.json");
    try {
        load("dir.json");
        ADD_FAILURE() << "a folder was read as settings";
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "the config file cannot be read");
        EXPECT_NE(e.why().find("dir.json: Is a directory"), std::string::npos) << e.why();
    }
}

TEST_F(ConfigTest, FlatFileMergesOverDefaults) {
    // Only sections merge key by key. The empty list replaces the 28 default names outright, and
    // the number 5 replaces the whole format section, so format.chunks then reads as null. A key
    // the defaults do not have is kept and added after them.
    spit(work / "episode.config.json",
         R"({"voice": {"server_url": "http://x/"}, "tools": {"required_template_files": []},
             "format": 5, "extra": 1, "config_version": 1})");
    spit(work / "config.json.unused", "");
    Config c = load();
    EXPECT_EQ(c.get("voice.server_url"), "http://x/");
    EXPECT_EQ(c.get("voice.engine"), "indextts25_local");
    EXPECT_EQ(c.get("tools.required_template_files"), Json::array());
    EXPECT_EQ(c.get("format"), 5);
    EXPECT_TRUE(c.get("format.chunks").is_null());
    EXPECT_FALSE(c.from_installer);
    auto last = c.data.end();
    --last;
    EXPECT_EQ(last.key(), "extra");
}

TEST_F(ConfigTest, InstallerShapeMapping) {
    Json raw = Json::parse(R"({
        "install_root": "/opt/k", "output_root": "", "credentials_file": "/c.json",
        "tools": {"python": "/py", "ffmpeg": "/ff", "_note": 1, "template_dir": "/t"},
        "tunables": {"script": {"word_band": [19001, 21500], "chunk_count": "200", "words_per_minute": 160}},
        "genre": {"profile": "nature", "profiles_dir": "/g"},
        "voice": {"reference_clip": "/clip.wav", "server_url": "http://block/", "python": "x"},
        "providers": {"tts": {"server": "", "name": "eng"}, "vision": {"wait_minutes": 0},
                      "stt": {"executable": "/w"}, "footage": {"name": "pexels"}},
        "stock": {"provider": "pixabay"},
        "episode_folder": "Ep{n}", "unknown": 1, "config_version": null})");
    // One marker among the installer's sections is enough to choose the mapping, so this is asked
    // before the file is treated as flat.
    ASSERT_TRUE(_looks_like_installer_config(raw));
    Json r = _from_installer(raw);
    EXPECT_EQ(r["install_root"], "/opt/k");
    // output_root is empty, so the workspace falls back to the install root.
    EXPECT_EQ(r["workspace"], "/opt/k");
    EXPECT_EQ(r["credentials_file"], "/c.json");
    EXPECT_EQ(r["python"], "/py");
    EXPECT_EQ(r["tools"]["ffmpeg"], "/ff");
    EXPECT_EQ(r["tools"]["template_dir"], "/t");
    // Entries starting with an underscore are notes and are dropped. The python entry moves to the
    // top level, so it does not stay under tools.
    EXPECT_FALSE(r["tools"].contains("_note"));
    EXPECT_FALSE(r["tools"].contains("python"));
    EXPECT_EQ(r["format"]["words_min"], 19001);
    EXPECT_EQ(r["format"]["words_max"], 21500);
    // The target is the middle of the band: 19001 and 21500 add up to 40501, half of which is
    // 20250.5, stored as the whole number 20250.
    EXPECT_EQ(r["format"]["words_target"], 20250);
    // The text "200" passes through as text; the mapping renames settings and does not convert
    // their types.
    EXPECT_EQ(r["format"]["chunks"], "200");
    EXPECT_EQ(r["format"]["genre"], "nature");
    EXPECT_EQ(r["genre_dir"], "/g");
    EXPECT_EQ(r["voice"]["reference"], "/clip.wav");
    EXPECT_EQ(r["voice"]["reference_clip"], "/clip.wav");
    // The server under providers is empty and so does not displace the address in the voice
    // section. Emptiness is what counts: the 0 for wait_minutes further down is a real value and
    // is carried over.
    EXPECT_EQ(r["voice"]["server_url"], "http://block/");
    EXPECT_FALSE(r["voice"].contains("python"));
    EXPECT_EQ(r["voice"]["engine"], "eng");
    EXPECT_EQ(r["vision"]["wait_minutes"], 0);
    EXPECT_EQ(r["transcribe"]["exe"], "/w");
    // Both sections name a source here, and the one under providers wins over stock.
    EXPECT_EQ(r["stock"]["provider"], "pexels");
    EXPECT_EQ(r["episode_folder"], "Ep{n}");
    // A known key set to null is still carried over, while an unknown top-level key is left out.
    EXPECT_TRUE(r.contains("config_version") && r["config_version"].is_null());
    EXPECT_FALSE(r.contains("unknown"));
    EXPECT_FALSE(r.contains("providers"));
    EXPECT_FALSE(raw["tools"].contains("ffprobe"));  // the input is untouched

    struct Band {
        const char* band;
        bool set;
        int target;
    };
    // A band has to be a list of exactly two values. With one, three or a string, no target is
    // set, which leaves the default to apply at the merge.
    for (const Band& b : {Band{"[19000, 21500]", true, 20250}, Band{"[19001, 21500]", true, 20250},
                          Band{"[1]", false, 0}, Band{"[1, 2, 3]", false, 0}, Band{"\"1-2\"", false, 0}}) {
        Json one = Json::parse(std::string(R"({"tunables": {"script": {"word_band": )") + b.band + "}}}");
        Json m = _from_installer(one);
        EXPECT_EQ(m.contains("format") && m["format"].contains("words_target"), b.set) << b.band;
        if (b.set) {
            EXPECT_EQ(m["format"]["words_target"], b.target);
        }
    }
    // A providers entry of the wrong type still marks the file as the installer's, and the mapping
    // must pass over it without failing. A profile path also wins over a profile name.
    Json both = Json::parse(R"({"providers": "x", "genre": {"profile_path": "/p.json", "profile": "n"}})");
    EXPECT_TRUE(_looks_like_installer_config(both));
    EXPECT_EQ(_from_installer(both)["format"]["genre"], "/p.json");
    EXPECT_FALSE(_from_installer(Json::parse(R"({"install_root": ""})")).contains("workspace"));
}

TEST_F(ConfigTest, AFlatFileGivenAnInstallerEntryKeepsItsOwnSettings) {
    // A flat file edited by advice in the installer's shape: the entry is read, and so is everything else.
    spit(root / "flat.json", R"({"workspace": "/ws", "episode_folder": "Ep{n}", "install_root": "/opt/k",
        "voice": {"server_url": "http://127.0.0.1:7999/"}, "transcribe": {"exe": "/old"},
        "providers": {"stt": {"executable": "/new"}}})");
    // The workspace key beats install_root, which only serves as a fallback. For the transcriber
    // both spellings are present, and the installer's entry "/new" replaces the flat "/old".
    const Config c = load((root / "flat.json").string());
    EXPECT_TRUE(c.from_installer);
    EXPECT_EQ(c.get_text("workspace"), "/ws");
    EXPECT_EQ(c.get_text("episode_folder"), "Ep{n}");
    EXPECT_EQ(c.get_text("voice.server_url"), "http://127.0.0.1:7999/");
    EXPECT_EQ(c.get_text("transcribe.exe"), "/new");
    // An installer's own names still come first.
    EXPECT_EQ(_from_installer(Json::parse(R"({"output_root": "/out", "workspace": "/ws"})"))["workspace"],
              "/out");
}

TEST_F(ConfigTest, AdviceNamesEachSettingAsTheFileInUseSpellsIt) {
    Config flat = fresh(), shaped = fresh();
    shaped.from_installer = true;
    // Walks the whole name table in both directions: a flat Config gets the key back unchanged, an
    // installer-shaped one gets the installer's name, and a value stored under that name must come
    // back under the flat key. A new row in the table is therefore checked without further code.
    for (const auto& [key, installer] : INSTALLER_NAMES) {
        SCOPED_TRACE(key);
        EXPECT_EQ(key_name(flat, key), key);
        EXPECT_EQ(key_name(shaped, key), installer);
        // The name given is the one the reader maps back to the setting.
        Json raw = Json::object();
        Json* at = &raw;
        // Indexing a null or object value by name creates the missing step, so a name such as
        // providers.tts.server builds its two sections on the way down.
        for (const std::string& part : kv::text::split(installer, ".")) at = &(*at)[part];
        *at = "given";
        if (!raw.contains("providers")) raw["providers"] = Json::object();
        Json mapped = _from_installer(raw);
        const Json* back = &mapped;
        // Uses at and not the index operator, so a setting the mapping lost throws here and is not
        // quietly created.
        for (const std::string& part : kv::text::split(key, ".")) back = &back->at(part);
        EXPECT_EQ(*back, "given");
    }
    // A key the table does not list has the same name in both shapes.
    EXPECT_EQ(key_name(shaped, "tools.ffmpeg"), "tools.ffmpeg");

    // A flat file that took one entry in the installer's shape keeps its flat names for its flat settings.
    spit(root / "mixed.json", R"({"workspace": "/ws", "voice": {"engine_launcher": "/l {port}"},
                                  "providers": {"tts": {"server": "http://127.0.0.1:7860/"}}})");
    const Config mixed = load((root / "mixed.json").string());
    ASSERT_TRUE(mixed.from_installer);
    // For a mixed file the choice is made per setting: the spelling that the file already uses
    // wins, and a setting found under neither name gets the installer's, because the file counts
    // as installer-shaped.
    EXPECT_EQ(key_name(mixed, "workspace"), "workspace");
    EXPECT_EQ(key_name(mixed, "voice.engine_launcher"), "voice.engine_launcher");
    EXPECT_EQ(key_name(mixed, "voice.server_url"), "providers.tts.server");
    EXPECT_EQ(key_name(mixed, "vision.launcher"), "providers.vision.launcher");  // set nowhere
    // In a raw literal the backslash sequence stays as typed, so it is the JSON parser that turns
    // it into the control character.
    spit(root / "mixed.json", R"({"workspace": " films\u202e", "providers": {}})");
    try {
        (void)load((root / "mixed.json").string()).workspace();
        FAIL();
    } catch (const KVError& e) {
        // The 16 characters are the word set, a space, the quoted name of 11 characters and one
        // more space. The advice has to use the flat name, though the empty providers section
        // marks the file as the installer's.
        EXPECT_EQ(e.fix().substr(0, 16), "set \"workspace\" ") << e.fix();
    }
}

TEST_F(ConfigTest, InstallerFileWithOverlay) {
    spit(root / "config.json", R"({"tunables": {}, "install_root": "/opt/k", "tools": {"python": "/py"}})");
    Config c = load();
    EXPECT_TRUE(c.from_installer);
    EXPECT_EQ(c.path, (root / "config.json").string());
    EXPECT_EQ(c.get("workspace"), "/opt/k");
    EXPECT_EQ(c.get("python"), "/py");
    // Once an installer's config.json is in use, an episode.config.json in the same folder is laid
    // over it. The search alone would stop at config.json, so load has to read this second file
    // itself.
    spit(root / "episode.config.json", R"({"workspace": "/mine", "voice": {"engine": "other"}})");
    c = load();
    EXPECT_EQ(c.get("workspace"), "/mine");
    EXPECT_EQ(c.get("voice.engine"), "other");
    EXPECT_EQ(c.get("voice.server_url"), "http://127.0.0.1:7860/");
    // An overlay that does not parse or is not an object is ignored, so the workspace goes back to
    // the install root. The same content in the main file would be an error.
    for (const char* bad : {"{oops", "[1]"}) {
        spit(root / "episode.config.json", bad);
        EXPECT_EQ(load().get("workspace"), "/opt/k") << bad;
    }
    // A flat file gets no overlay.
    spit(work / "config.json", R"({"workspace": "/flat"})");
    spit(work / "episode.config.json", R"({"workspace": "/over"})");
    EXPECT_EQ(load().get("workspace"), "/flat");
    // Only {"tunables": {}} and no overlay: the defaults.
    fs::remove(work / "episode.config.json");
    spit(work / "config.json", R"({"tunables": {}})");
    EXPECT_EQ(load().data, DEFAULTS());
}

TEST_F(ConfigTest, GetAndSet) {
    Config c = fresh();
    EXPECT_EQ(c.get("format.chunks"), 220);
    // The path runs on below a number, so nothing can be found and the caller's fallback is
    // returned. Without a fallback the answer is null.
    EXPECT_EQ(c.get("format.chunks.deeper", 0), 0);
    EXPECT_TRUE(c.get("no.such.key").is_null());
    EXPECT_EQ(c.get("format")["wpm"], 171.0);
    c.set("voice.params", nullptr);
    // A stored null is a value like any other and is returned in place of the fallback.
    EXPECT_TRUE(c.get("voice.params", "fallback").is_null());
    // Missing sections are made on the way. An existing value that is not a section is never
    // turned into one: the next set throws, and format.chunks keeps its 220.
    c.set("a.b.c", 3);
    EXPECT_EQ(c.data["a"]["b"]["c"], 3);
    EXPECT_THROW(c.set("format.chunks.x", 1), std::invalid_argument);
    EXPECT_EQ(c.get("format.chunks"), 220);
    EXPECT_EQ(c.get_text("format.chunks"), "220");
    EXPECT_EQ(c.get_text("missing"), "");
}

TEST_F(ConfigTest, WorkspaceAndEpisodeFolders) {
    Config c = fresh();
    c.set("workspace", "   ");
    EXPECT_THROW(c.workspace(), KVError);
    // episode_dir builds on the workspace, so a blank one is refused there too.
    EXPECT_THROW(c.episode_dir(1), KVError);
    c.set("workspace", "ws/./a/..");
    // A relative workspace is taken from the working folder and its dots are resolved: ws, then
    // the a that is cancelled by the two dots, leaves work/ws.
    EXPECT_EQ(c.workspace(), (work / "ws").string());
    EXPECT_EQ(c.episode_dir(12), (work / "ws" / "Episode12").string());
    struct Case {
        const char* pattern;
        const char* name;
        std::optional<int> n;
    };
    // The number must be plain digits where {n} stands and the rest must match exactly, case
    // included, to the end of the name. Leading zeros are read away, so Episode007 is 7. A pattern
    // without {n} expects the number right after it, and an empty pattern falls back to
    // Episode{n}.
    const Case cases[] = {
        {"Episode{n}", "Episode12", 12},
        {"Episode{n}", "Episode007", 7},
        {"Episode{n}", "Episode", {}},
        {"Episode{n}", "Episode 12", {}},
        {"Episode{n}", "episode12", {}},
        {"Episode{n}", "Episode12x", {}},
        {"Episode{n}", "Episode-3", {}},
        {"Ep{n} done", "Ep4 done", 4},
        {"Ep{n} done", "Ep4", {}},
        {"Show", "Show9", 9},
        {"Show", "Show", {}},
        {"", "Episode3", 3},
    };
    for (const auto& k : cases) {
        c.set("episode_folder", k.pattern);
        EXPECT_EQ(c.episode_number_from_dir(k.name), k.n) << k.pattern << " " << k.name;
    }
    c.set("episode_folder", "Show");
    // Going from number to folder, a pattern without {n} has no place for the number, so every
    // episode gets the same folder. Reading Show9 as 9 above does not mean that such a folder is
    // ever built.
    EXPECT_EQ(c.episode_dir(1), c.episode_dir(2));
}

TEST_F(ConfigTest, ToolsAndPrograms) {
    Config c = fresh();
    // With no template folder set there is nothing to build the path from, so the call throws.
    EXPECT_THROW(c.tool("montager"), KVError);
    c.set("tools.template_dir", " tk ");
    // Spaces are trimmed and the relative folder is taken from the working folder. Only the path
    // is built; no file called montager exists here.
    EXPECT_EQ(c.tool("montager"), (work / "tk" / "montager").string());
    c.set("python", " /usr/bin/python3 ");
    EXPECT_EQ(c.python_exe(), "/usr/bin/python3");
    c.set("python", "");
    EXPECT_FALSE(c.python_exe().empty());

    // Configured path first, then PATH, then the search folders in their order.
    fs::path a = root / "a", b = root / "b";
    spit(a / "fakeprog", "#!/bin/sh\n");
    spit(b / "fakeprog", "#!/bin/sh\n");
    spit(b / "TOOL.EXE", "");
    // Both folders hold fakeprog, so the result shows that the first in the list wins, while
    // TOOL.EXE is reached only by going on to the second.
    c.set("tools.search_dirs", Json::array({a.string(), b.string()}));
    EXPECT_EQ(c.find_binary("fakeprog"), (a / "fakeprog").string());
    EXPECT_EQ(c.find_binary("TOOL.EXE"), (b / "TOOL.EXE").string());
    // A configured path that does not exist is passed over, and the search goes on to PATH.
    c.set("tools.ffmpeg", (root / "missing").string());
    EXPECT_EQ(c.find_binary("sh", "tools.ffmpeg"), kv::proc::which("sh")->string());
    // A configured path that exists is taken as it stands, even though its file name is not the
    // one asked for.
    c.set("tools.ffmpeg", (b / "fakeprog").string());
    EXPECT_EQ(c.find_binary("sh", "tools.ffmpeg"), (b / "fakeprog").string());
    // A program found nowhere gives an empty string, not an exception, so callers have to check
    // for it.
    EXPECT_EQ(c.find_binary("no-such-program-anywhere"), "");
}

TEST_F(ConfigTest, GenreFoldersAndGenreInForce) {
    Config c = fresh();
    std::string genres = (program / "genres").string();
    // The genres folder has not been made yet, so folders are listed whether or not they exist.
    EXPECT_EQ(c.genre_search_dirs(), (std::vector<std::string>{genres, work.string()}));
    c.set("genre_dir", genres);
    // Naming the standard folder in genre_dir adds no second entry. The same holds below, where
    // the working folder is the genres folder and one entry is left.
    EXPECT_EQ(c.genre_search_dirs(), (std::vector<std::string>{genres, work.string()}));
    fs::create_directories(genres);
    fs::current_path(genres);
    c.set("genre_dir", "");
    EXPECT_EQ(c.genre_search_dirs(), (std::vector<std::string>{genres}));

    // The brief decides first, with spaces trimmed. The word default passes the choice on to the
    // config, and default there, or no config at all, ends at sleep_documentary. Only the
    // lower-case word has this meaning, so Default is taken as the name of a genre.
    Json brief = {{"genre", "  nature  "}};
    EXPECT_EQ(effective_genre(&c, &brief), "nature");
    brief["genre"] = "default";
    c.set("format.genre", "default");
    EXPECT_EQ(effective_genre(&c, &brief), "sleep_documentary");
    c.set("format.genre", "ocean");
    EXPECT_EQ(effective_genre(&c, &brief), "ocean");
    brief["genre"] = "Default";
    EXPECT_EQ(effective_genre(&c, &brief), "Default");
    EXPECT_EQ(effective_genre(nullptr, nullptr), "sleep_documentary");
}

TEST_F(ConfigTest, SaveValuesUsesTheInstallerNames) {
    spit(root / "config.json", R"({"install_root": "/opt", "genre": {"profile_path": ""}, "tools": {}})");
    Config c = load();
    // The loaded file has the installer's shape, so the flat keys passed in are translated before
    // writing: workspace becomes output_root, and the reference becomes reference_clip.
    // tools.ffmpeg has no other name and stays.
    std::string written = save_values(c, {{"workspace", "/w"},
                                          {"voice.reference", "/c.wav"},
                                          {"format.genre", "nature"},
                                          {"tools.ffmpeg", "/ff"}});
    EXPECT_EQ(written, (root / "config.json").string());
    Json j = Json::parse(slurp(written));
    EXPECT_EQ(j["output_root"], "/w");
    EXPECT_FALSE(j.contains("workspace"));
    EXPECT_EQ(j["voice"]["reference_clip"], "/c.wav");
    EXPECT_EQ(j["genre"]["profile"], "nature");
    EXPECT_EQ(j["tools"]["ffmpeg"], "/ff");
    // The write goes through a neighbouring .tmp file, which must be gone once the save has
    // succeeded.
    EXPECT_FALSE(fs::exists(written + ".tmp"));
    EXPECT_EQ(c.get("workspace"), "/opt");  // the object itself is not changed
}

TEST_F(ConfigTest, SaveValuesKeepsOrderAndEscapes) {
    spit(work / "episode.config.json", "{\n  \"b\": 1,\n  \"voice\": \"text\",\n  \"a\": {\"x\": 1}\n}");
    Config c = load();
    // Changed keys keep their places and new ones go to the end of their section. The text under
    // voice is replaced by a section so that the reference fits, where Config::set would throw.
    // The accented letter, two bytes in UTF-8, is written as an ASCII escape.
    save_values(c, {{"a.x", 2}, {"a.new", "caf\xC3\xA9"}, {"voice.reference", "/p"}, {"workspace", "/w"}});
    EXPECT_EQ(slurp(work / "episode.config.json"),
              "{\n  \"b\": 1,\n  \"voice\": {\n    \"reference\": \"/p\"\n  },\n  \"a\": {\n    \"x\": 2,\n"
              "    \"new\": \"caf\\u00e9\"\n  },\n  \"workspace\": \"/w\"\n}\n");
    // No file yet: the install root's config.json is made with only the chosen keys.
    Config none = fresh();
    // Nothing from the defaults is written: with no values chosen, the new file is an empty
    // object.
    EXPECT_EQ(save_values(none, {}), (root / "config.json").string());
    EXPECT_EQ(slurp(root / "config.json"), "{}\n");
}

TEST_F(ConfigTest, SaveValuesRefusesAFileItCannotRead) {
    for (const char* bad : {"{broken", "[1, 2]", "\xff\xfe"}) {
        // The file has to be good while it is loaded and bad only afterwards. This shows that
        // saving reads the file again from disk and, when it cannot, leaves its bytes alone where
        // it might have overwritten them.
        spit(work / "episode.config.json", "{}");
        Config c = load();
        spit(work / "episode.config.json", bad);
        EXPECT_THROW(save_values(c, {{"workspace", "/w"}}), KVError) << bad;
        EXPECT_EQ(slurp(work / "episode.config.json"), bad);
        EXPECT_FALSE(fs::exists(work / "episode.config.json.tmp"));
    }
    // Root reads files whatever their permission bits say, so the refusal can only be seen as
    // another user.
    if (::geteuid() != 0) {
        spit(work / "episode.config.json", "{\"keep\": 1}");
        Config c = load();
        ::chmod((work / "episode.config.json").c_str(), 0);
        EXPECT_THROW(save_values(c, {{"workspace", "/w"}}), KVError);
        ::chmod((work / "episode.config.json").c_str(), 0644);
        EXPECT_EQ(slurp(work / "episode.config.json"), "{\"keep\": 1}");
    }
}

// A settings file kept as a link stays one: every write replaces the file the link leads to, beside itself,
// also when that file is not made yet.
TEST_F(ConfigTest, WritesThroughALinkKeepTheLink) {
    const fs::path dotfiles = root / "dotfiles";
    fs::create_directories(dotfiles);
    spit(dotfiles / "settings.json", R"({"keep": 1})");
    fs::create_symlink(dotfiles / "settings.json", work / "episode.config.json");
    // The path returned is the link's, not that of the file behind it, so messages name the path
    // the user knows.
    EXPECT_EQ(save_values_to((work / "episode.config.json").string(), false, {{"workspace", "/w"}}),
              (work / "episode.config.json").string());
    EXPECT_TRUE(fs::is_symlink(work / "episode.config.json"));
    EXPECT_EQ(Json::parse(slurp(dotfiles / "settings.json")), (Json{{"keep", 1}, {"workspace", "/w"}}));

    // A relative link is resolved from the folder that holds it: from work, this leads to
    // later.json in dotfiles. Resolving it from anywhere else would create the file in the wrong
    // place.
    fs::create_symlink("../dotfiles/later.json", work / "later.json");  // relative, and nothing there yet
    Config c(Json{{"workspace", "/x"}}, "", false);
    c.save((work / "later.json").string());
    EXPECT_TRUE(fs::is_symlink(work / "later.json"));
    EXPECT_EQ(Json::parse(slurp(dotfiles / "later.json"))["workspace"], "/x");
    // Listing the work folder shows that only the two links are there, so no temporary file was
    // left beside them. The names are sorted because a directory is read in no set order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"episode.config.json", "later.json"}));
}

// A settings path, or the end of its links, that holds no file is never replaced: every writer refuses it
// with what it is, and a reader never waits on a pipe.
TEST_F(ConfigTest, WritersRefuseASettingsPathThatHoldsNoFile) {
    const fs::path nodes = root / "nodes";
    fs::create_directories(nodes / "folder");
    // Opening a pipe for reading waits until a writer appears, so code that opens before it checks
    // the kind of file would hang here.
    ASSERT_EQ(::mkfifo((nodes / "pipe").c_str(), 0644), 0);
    // The two links point at each other, so following either one never reaches a file.
    fs::create_symlink(nodes / "loop-b", nodes / "loop-a");
    fs::create_symlink(nodes / "loop-a", nodes / "loop-b");
    struct Case {
        fs::path at;
        std::string kind;
    };
    std::vector<Case> cases = {{nodes / "pipe", "a named pipe (FIFO)"},
                               {nodes / "folder", "a folder"},
                               {nodes / "loop-a", "a loop of symbolic links"}};
    // A node of the same device as /dev/null, in this test's own folder: only root can make one.
    const bool root_user = ::geteuid() == 0;
    if (root_user) {
        struct stat null_st {};
        ASSERT_EQ(::stat("/dev/null", &null_st), 0);
        ASSERT_EQ(::mknod((nodes / "null").c_str(), S_IFCHR | 0666, null_st.st_rdev), 0);
        cases.push_back({nodes / "null", "a device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.string());
        const fs::path link = work / ("to-" + c.at.filename().string() + ".json");
        fs::create_symlink(c.at, link);
        struct stat before {};
        ::lstat(c.at.c_str(), &before);
        // Each node is tried directly and through a link in the work folder, with both ways of
        // saving, since either path must stop before it replaces anything.
        for (const fs::path& target : {c.at, link}) {
            try {
                save_values_to(target.string(), false, {{"workspace", "/w"}});
                FAIL() << "saved";
            } catch (const KVError& e) {
                EXPECT_STREQ(e.what(), "the settings were not saved");
                // Through a link the message names both ends, for example to-pipe.json as a
                // symbolic link to the pipe, "which is a named pipe (FIFO)". A loop has no end to
                // name, so the link is itself called the loop.
                const std::string said = target == c.at || c.kind == "a loop of symbolic links"
                                             ? target.string() + " is " + c.kind
                                             : target.string() + " is a symbolic link to " + c.at.string() +
                                                   ", which is " + c.kind;
                EXPECT_EQ(e.why(), said + ", not a settings file; nothing there was changed");
            }
            Config whole(Json{{"workspace", "/x"}}, target.string(), false);
            EXPECT_THROW(whole.save(), KVError);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(c.at.c_str(), &after), 0);
        // A file renamed over the node would bring a new inode, so equal mode, inode and device
        // number show that the node was not replaced.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_TRUE(fs::is_symlink(link));
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(nodes)) left.push_back(e.path().filename().string());
    // The four are the pipe, the folder and the two loop links; root has the device node as a
    // fifth.
    EXPECT_EQ(left.size(), root_user ? 5u : 4u) << "no temporary file is left beside them";
    // The pipe is refused as a settings file to read, at once.
    try {
        (void)load((nodes / "pipe").string());
        FAIL();
    } catch (const KVError& e) {
        EXPECT_STREQ(e.what(), "the config file cannot be read");
        EXPECT_EQ(e.why(), (nodes / "pipe").string() + " is a named pipe (FIFO), not a settings file");
    }
}

TEST_F(ConfigTest, SaveWritesTheWholeObject) {
    spit(root / "config.json", R"({"install_root": "/opt"})");
    Config c = load();
    // Saving an object loaded from the installer's file goes to the flat file beside it, the one
    // load lays on top, and path moves along with it. The installer's own file is not the target.
    EXPECT_EQ(c.save(), (root / "episode.config.json").string());
    EXPECT_EQ(c.path, (root / "episode.config.json").string());
    Json j = Json::parse(slurp(root / "episode.config.json"));
    // Defaults are written as well, unlike save_values, which touches only the keys it is given.
    EXPECT_EQ(j["format"]["chunks"], 220);
    // The folder sub is not there beforehand, so save makes the missing folders of a given path.
    EXPECT_EQ(c.save((work / "sub" / "other.json").string()), (work / "sub" / "other.json").string());
    // With no path in the object and none given, there is nowhere to write, so the call throws.
    Config flat(DEFAULTS(), "", false);
    EXPECT_ANY_THROW(flat.save());
}

TEST_F(ConfigTest, StampBriefGenres) {
    // Each folder is one case: 1 has no genre, 2 says default, 3 names its own, 4 has no brief, 5
    // does not parse, 7 holds null, 8 has a space before default, and Other9 does not fit the
    // folder pattern. Only 1, 2 and 7 are stamped.
    fs::path ws = root / "ws";
    spit(ws / "Episode1" / "brief.json", R"({"topic": "a"})");
    spit(ws / "Episode2" / "brief.json", R"({"genre": "default", "topic": "b"})");
    spit(ws / "Episode3" / "brief.json", R"({"genre": "ocean"})");
    fs::create_directories(ws / "Episode4");
    spit(ws / "Episode5" / "brief.json", "{nope");
    spit(ws / "Episode007" / "brief.json", R"({"genre": null})");
    spit(ws / "Episode8" / "brief.json", R"({"genre": " default"})");
    spit(ws / "Other9" / "brief.json", "{}");
    Config c = fresh();
    c.set("workspace", ws.string());
    // Stamping with default or with nothing would settle no genre, so neither call changes a
    // brief.
    EXPECT_TRUE(stamp_brief_genres(c, "default").empty());
    EXPECT_TRUE(stamp_brief_genres(c, "").empty());
    auto stamped = stamp_brief_genres(c, "nature");
    std::sort(stamped.begin(), stamped.end());
    // Folder Episode007 is reported as the number 7, not as its name.
    EXPECT_EQ(stamped, (std::vector<int>{1, 2, 7}));
    // A genre that was missing is added at the end, while one that was already there, as in
    // Episode2, is replaced in its place.
    EXPECT_EQ(slurp(ws / "Episode1" / "brief.json"), "{\n  \"topic\": \"a\",\n  \"genre\": \"nature\"\n}\n");
    EXPECT_EQ(Json::parse(slurp(ws / "Episode2" / "brief.json")).begin().key(), "genre");
    EXPECT_EQ(Json::parse(slurp(ws / "Episode3" / "brief.json"))["genre"], "ocean");
    // The word is compared as written, so the leading space makes this a genre of its own and it
    // is left alone.
    EXPECT_EQ(Json::parse(slurp(ws / "Episode8" / "brief.json"))["genre"], " default");
    EXPECT_EQ(slurp(ws / "Episode5" / "brief.json"), "{nope");
}
