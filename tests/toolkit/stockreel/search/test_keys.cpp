// The stock keys from the environment, the credentials file and the key files above the episode folder.
#include <functional>

#include "support/capture.h"
#include "toolkit/stockreel/run/start_up.h"
#include "toolkit/stockreel/run_fixture.h"
#include "toolkit/stockreel/search/keys.h"

namespace {

using namespace stockreel;
namespace fs = std::filesystem;

// The three keys differ so that a result tells which place it was read from.
const std::string PEX = "pexAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1";  // 34 characters
const std::string PIX = "pixBBBBBBBBBBBBBBBBBBBBBBBBBBBBB2";
const std::string OTHER = "otherCCCCCCCCCCCCCCCCCCCCCCCCCCCCC3";

// Fixture of the key tests. The cases receive it as a parameter, so each can lay out its own files
// under the home and episode folders before the keys are loaded.
class Keys : public run_test::Run {
  public:
    fs::path per_user() const { return home / "Korvane" / "credentials.json"; }
    // Wraps the given object in the outer "keys" member, under which the credentials file holds
    // its names.
    static std::string creds(const std::string& keys) { return R"({"keys": )" + keys + "}"; }
};

// Each case builds one arrangement of files and variables, loads the keys and compares both. The
// order shown is environment first, then the other places, with blank values giving way to the
// next.
TEST_F(Keys, EachPlaceInTurnAndNothingPrinted) {
    struct Case {
        std::string name;
        std::function<void(Keys&)> make;
        std::string pexels, pixabay;
    } cases[] = {
        {"nowhere", [](Keys&) {}, "", ""},
        {"the per-user file",
         [](Keys& t) {
             t.put(t.per_user(), creds(R"({"pexels": ")" + PEX + R"(", "pixabay": ")" + PIX + "\"}"));
         },
         PEX, PIX},
        {"a named file that is not JSON hides the per-user one",
         [](Keys& t) {
             t.put(t.per_user(), creds(R"({"pexels": ")" + PEX + "\"}"));
             t.put(t.home / "bad.json", "{not json");
             // The named file exists, so it is the one that counts even though it cannot be read
             // as JSON; the good per-user key is not used.
             env("EPISODE_CREDENTIALS", (t.home / "bad.json").string());
         },
         "", ""},
        {"a named file that is missing gives way",
         [](Keys& t) {
             t.put(t.per_user(), creds(R"({"pexels": ")" + PEX + "\"}"));
             // The spaces around the path are trimmed. As the file is missing, the search goes on
             // to the per-user one.
             env("EPISODE_CREDENTIALS", "  " + (t.home / "gone.json").string() + "  ");
         },
         PEX, ""},
        {"LOCALAPPDATA before the home folder",
         [](Keys& t) {
             t.put(t.per_user(), creds(R"({"pexels": ")" + PEX + "\"}"));
             t.put(t.home / "local" / "Korvane" / "credentials.json",
                   creds(R"({"pexels": ")" + OTHER + "\"}"));
             // Both places hold a key here, and the result is the one under LOCALAPPDATA.
             env("LOCALAPPDATA", (t.home / "local").string());
         },
         OTHER, ""},
        {"the settings file names it",
         [](Keys& t) {
             t.put(t.home / "mine.json", creds(R"({"pixabay": ")" + PIX + "\"}"));
             t.put(t.episode / "config.json",
                   R"({"credentials_file": ")" + (t.home / "mine.json").string() + "\"}");
         },
         "", PIX},
        {"spaces trimmed; a number, blanks and a capital name are no keys",
         [](Keys& t) {
             // Key names are matched exactly, so "Pixabay" does not serve for "pixabay", and the
             // number 12345 is not turned into text.
             t.put(t.per_user(), creds(R"({"pexels": "  )" + PEX + R"(  ", "pixabay": 12345, "Pixabay": ")" +
                                       PIX + R"(", "x": "   "})"));
         },
         PEX, ""},
        {"a byte-order mark makes the file unreadable",
         [](Keys& t) { t.put(t.per_user(), "\xEF\xBB\xBF" + creds(R"({"pexels": ")" + PEX + "\"}")); }, "",
         ""},
        {"the environment first; blanks count as unset",
         [](Keys& t) {
             t.put(t.per_user(), creds(R"({"pexels": ")" + PEX + R"(", "pixabay": ")" + PIX + "\"}"));
             // A variable of blanks counts as unset and the file's key is used, while the other
             // variable is trimmed and wins over the file.
             env("PEXELS_API_KEY", "   ");
             env("PIXABAY_API_KEY", " " + OTHER + " ");
         },
         PEX, OTHER},
        {"key files: comments, short runs, quotes, names joined by a hyphen",
         [](Keys& t) {
             // Four things are passed over before the key is found: an empty line, two comments
             // holding a key, and a run of 29 characters, which is too short. Outer spaces, quotes
             // and the carriage return are stripped, and the hyphen keeps "name-" as part of the
             // token.
             t.put(t.episode / "pexels_key.txt", "\n  # " + OTHER + "\n// " + OTHER + "\n" +
                                                     std::string(29, 'z') + "\r\n  \"name-" + PEX + "\"\r\n");
             // The variable's name before the equals sign is not taken for a key, and the first
             // usable line wins over the one after it.
             t.put(t.episode / "pixabay_key.txt", "PIXABAY_API_KEY=\"" + PIX + "\"\n" + OTHER + "\n");
         },
         "name-" + PEX, PIX},
        {"an underscore breaks the token; single quotes stripped",
         [](Keys& t) {
             t.put(t.episode / "pexels_key.txt", "'MY_" + PEX + "'\n");
             // The byte that is not valid UTF-8 is dropped and the text on both sides joins into
             // one token.
             t.put(t.episode / "pixabay_key.txt", "pix\xff" + PIX + "\n");
         },
         PEX, "pix" + PIX},
        {"the fourth folder up is looked at, the fifth is not",
         [](Keys& t) {
             // Counting up from "ep", the folders are d, c, b and a, so "a" is the fourth and the
             // home folder the fifth.
             t.state_dir(t.home / "a" / "b" / "c" / "d" / "ep");
             t.put(t.home / "a" / "pexels_key.txt", PEX + "\n");
             t.put(t.home / "pixabay_key.txt", PIX + "\n");
         },
         PEX, ""},
        {"a folder of the key file's name is passed over",
         [](Keys& t) {
             // A folder cannot be read as a key file, so the search continues one level up instead
             // of ending here.
             fs::create_directories(t.episode / "pixabay_key.txt");
             t.put(t.episode.parent_path() / "pixabay_key.txt", PIX + "\n");
         },
         "", PIX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous arrangement and starts a new one, so no file, variable or key leaks
        // into the next case. The order matters: make() must run after the set-up to find its
        // folders.
        TearDown();
        SetUp();
        c.make(*this);
        kv_test::CapturedStderr captured_err;
        const std::string out = printed([] { load_keys(state()); });
        const std::string err = captured_err.take();
        EXPECT_EQ(state().PEXELS_KEY, c.pexels);
        EXPECT_EQ(state().PIXABAY_KEY, c.pixabay);
        // Bad files are passed over in silence on both output streams.
        EXPECT_EQ(out + err, "");
    }
}

// Takes the keys from two different places in one start, the key file above the episode folder and
// the per-user file, to show that finding one does not end the search for the other.
TEST_F(Keys, TheStartUpReadsBothKeysOfItsEpisodeFolder) {
    put(episode / "visual_map.json",
        R"({"version": 1, "episode": 1, "CREATURES": [{"chunk": 1, "idx": 1, "name": "a fox", "dir": "fox"}]})");
    put(episode.parent_path() / "pexels_key.txt", PEX + "\n");
    put(per_user(), creds(R"({"pixabay": ")" + PIX + "\"}"));
    // Empties the state first, so the keys checked below must come from start_up itself.
    reset_state();
    kv_test::CapturedStderr captured_err;
    const std::string out = printed([&] { start_up(episode); });
    EXPECT_EQ(out + captured_err.take(), "");
    EXPECT_EQ(state().PEXELS_KEY, PEX);
    EXPECT_EQ(state().PIXABAY_KEY, PIX);
}

TEST_F(Keys, TheCredentialsMapKeepsEveryUsableName) {
    // Names differing in case are separate entries. Values are trimmed, and null or an object is
    // left out without spoiling its neighbours.
    put(per_user(),
        creds(R"({"pexels": " )" + PEX + R"( ", "Pexels": ")" + OTHER + R"(", "n": null, "o": {}})"));
    EXPECT_EQ(_credentials_keys(), (std::map<std::string, std::string>{{"Pexels", OTHER}, {"pexels", PEX}}));
    // Here "keys" is a list where an object is needed, which gives an empty map and no error.
    put(per_user(), R"({"keys": ["pexels"]})");
    EXPECT_TRUE(_credentials_keys().empty());
}

}  // namespace
