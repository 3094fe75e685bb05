/*
 * Checks how the stamped values of an episode folder are read from its episode_vars.json. One call
 * gives the whole document and the other a single text from its STAMP object, and both fall back
 * to an empty result where the file or the value is unusable. The first read of a folder fixes
 * what later reads in the same process see, so each test writes its file before the first call, or
 * writes later on purpose to show that the change goes unseen. Tests of the cache compare
 * addresses as well as values.
 */
#include "toolkit/stampvars/stampvars.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace stdfs = std::filesystem;
using kv::json::Json;

namespace {

// A scratch episode folder, removed when the test ends. Every test uses its own folder, because the cache
// lives as long as the test program.
class EpisodeDir {
  public:
    const stdfs::path& path() const { return dir_.path; }
    void write_vars(const std::string& bytes) const { kv_test::spit(path() / "episode_vars.json", bytes); }

  private:
    kv_test::TempDir dir_{"kv-stamp"};
};

}  // namespace

TEST(Stampvars, ReadsTheStampedValues) {
    EpisodeDir ep;
    ep.write_vars(R"({"STAMP": {"EPISODE_FFMPEG": "  /opt/ff mpeg/bin/ffmpeg\n", "EPISODE_FFPROBE": 5,
                                "EPISODE_VOICE_REF": null, "EPISODE_TTS_SERVER": "http://127.0.0.1:7860"},
                      "ASSEMBLE_THEMES": [], "THEMES": [{"name": "forest", "queries": ["pine forest"]}],
                      "HOUR": "night"})");
    // White space is cut from the ends only: the two leading spaces and the newline go, the space
    // inside "ff mpeg" stays.
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFMPEG"), "/opt/ff mpeg/bin/ffmpeg");
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_TTS_SERVER"), "http://127.0.0.1:7860");
    // A number, a null and a key that is absent all give "", so a caller cannot tell them apart.
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFPROBE"), "");
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_VOICE_REF"), "");
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_WHISPER"), "");
    const Json& vars = stampvars::episode_vars(ep.path());
    EXPECT_EQ(vars["ASSEMBLE_THEMES"], Json::array());
    EXPECT_EQ(vars["THEMES"][0]["name"], "forest");
    EXPECT_EQ(vars["HOUR"], "night");
}

// Each of these reads as an empty object, and every stamp as "".
TEST(Stampvars, FaultyFilesReadEmpty) {
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{\"STAMP\": {\"EPISODE_FFMPEG\": \"/usr/bin/ffmpeg\"}}"},
        {"array top level", "[{\"STAMP\": {\"EPISODE_FFMPEG\": \"/usr/bin/ffmpeg\"}}]"},
        {"not JSON", "{\"STAMP\": "},
        {"bad UTF-8", "{\"STAMP\": {\"EPISODE_FFMPEG\": \"/usr/bin/caf\xE9\"}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case: with a shared one, the first case's cached result would
        // answer for the rest.
        EpisodeDir ep;
        ep.write_vars(c.bytes);
        EXPECT_EQ(stampvars::episode_vars(ep.path()), Json::object());
        EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFMPEG"), "");
    }
    // A directory in the file's place exists but holds no text to parse, and must also read as
    // empty.
    EpisodeDir folder;
    stdfs::create_directory(folder.path() / "episode_vars.json");
    EXPECT_EQ(stampvars::episode_vars(folder.path()), Json::object());
}

TEST(Stampvars, StampThatIsNotAnObject) {
    // The array and the string both contain the key's name, so a lookup that merely searched STAMP
    // for it would be caught here.
    for (const char* text : {R"({"STAMP": null})", R"({"STAMP": {}})", R"({"STAMP": ["EPISODE_FFMPEG"]})",
                             R"({"STAMP": "EPISODE_FFMPEG"})", R"({})"}) {
        SCOPED_TRACE(text);
        EpisodeDir ep;
        ep.write_vars(text);
        EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFMPEG"), "");
    }
}

TEST(Stampvars, MissingFileIsCachedEmptyForTheProcess) {
    EpisodeDir ep;
    // This call stores the empty result that the last check still gets.
    EXPECT_EQ(stampvars::episode_vars(ep.path()), Json::object());
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFMPEG"), "");
    ep.write_vars(R"({"STAMP": {"EPISODE_FFMPEG": "/usr/bin/ffmpeg"}})");
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFMPEG"), "");  // written after the first call: unseen
}

TEST(Stampvars, EverySpellingOfAFolderIsOneEntry) {
    EpisodeDir ep;
    // The subfolder must exist for "sub/.." to resolve through it, and it serves as the working
    // directory below.
    stdfs::create_directory(ep.path() / "sub");
    stdfs::create_directory_symlink(ep.path(), ep.path() / "link");
    ep.write_vars(R"({"STAMP": {"EPISODE_FFMPEG": "/first"}})");
    const Json& first = stampvars::episode_vars(ep.path());
    // The second value tells a cached answer from a fresh read: any spelling treated as a new
    // folder would give "/second".
    ep.write_vars(R"({"STAMP": {"EPISODE_FFMPEG": "/second"}})");
    const std::vector<stdfs::path> spellings = {ep.path().string() + "/", ep.path() / "sub" / "..",
                                                ep.path() / "." / "", ep.path() / "link"};
    for (const auto& p : spellings) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(&stampvars::episode_vars(p), &first);
        EXPECT_EQ(stampvars::stamp(p, "EPISODE_FFMPEG"), "/first");
    }
    // A relative spelling from inside the folder.
    auto old = stdfs::current_path();
    // The working directory belongs to the whole process, so it is put back before the scratch
    // folder is removed.
    stdfs::current_path(ep.path() / "sub");
    EXPECT_EQ(&stampvars::episode_vars(".."), &first);
    stdfs::current_path(old);
}

TEST(Stampvars, FirstReadsFromManyThreadsAgree) {
    EpisodeDir ep;
    ep.write_vars(R"({"STAMP": {"EPISODE_FFMPEG": "/usr/bin/ffmpeg"}})");
    // Sized before the threads start, so each writes its own slot and no lock is needed.
    std::vector<const Json*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &stampvars::episode_vars(ep.path()); });
    // The slots may be read only after every thread has been joined.
    for (auto& t : threads) t.join();
    for (const Json* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(stampvars::stamp(ep.path(), "EPISODE_FFMPEG"), "/usr/bin/ffmpeg");
}
