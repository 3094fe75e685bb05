// The front end as a buyer and the interface meet it: commands, printed lines and exit codes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/proc.h"

namespace {

namespace fsys = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct Ran {
    int code;
    std::string out;
    std::string err;
};

void write_file(const fsys::path& path, const std::string& bytes) {
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string script_text(int chunks) {
    std::string s;
    for (int c = 1; c <= chunks; ++c)
        s += "CHUNK " + std::to_string(c) + "\nThe ice moves slowly tonight.\n\n";
    return s;
}

class Episode : public ::testing::Test {
  protected:
    fsys::path root, ws, settings;

    void SetUp() override {
        std::random_device rd;
        root = fsys::temp_directory_path() / ("kv-episode-" + std::to_string(rd()));
        ws = root / "ws";
        settings = root / "episode.config.json";
        fsys::create_directories(ws);
        write_file(settings, "{\"workspace\": \"" + ws.string() + "\", \"format\": {\"chunks\": 3}}\n");
    }
    void TearDown() override {
        std::error_code ec;
        fsys::remove_all(root, ec);
    }

    // Runs the built program in the test's own folder, with a home folder of its own and no settings
    // variable.
    Ran episode(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(KV_BINARY_DIR) + "/src/episode/episode");
        kv::proc::Options opts;
        opts.cwd = ws;
        opts.output = kv::proc::Output::Separate;
        opts.env_changes["HOME"] = root.string();
        opts.env_changes["EPISODE_CONFIG"] = std::nullopt;
        opts.env_changes["EPISODE_CREDENTIALS"] = std::nullopt;
        kv::proc::Child child = kv::proc::Child::start(args, opts);
        const auto deadline = kv::proc::after(60);
        Ran r;
        for (;;) {
            kv::proc::ReadResult line = child.read_line(deadline);
            if (line.status != kv::proc::ReadStatus::Line) break;
            (line.stream == kv::proc::Stream::Out ? r.out : r.err) += line.text + "\n";
        }
        r.code = child.wait();
        return r;
    }
    Ran with_settings(std::vector<std::string> args) {
        args.push_back("--config");
        args.push_back(settings.string());
        return episode(args);
    }
};

TEST_F(Episode, VersionAndHelp) {
    Ran v = episode({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_THAT(v.out, StartsWith("episode "));
    Ran h = episode({"--help"});
    EXPECT_EQ(h.code, 0);
    for (const char* word : {"write", "build", "voice", "verify", "clips", "render", "run", "status"})
        EXPECT_THAT(h.out, HasSubstr(word));
}

TEST_F(Episode, BadCommandLinesExit2) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"dance", "1"}, {"voice"}, {"voice", "one"}, {"run", "1", "--from", "nope"}}) {
        Ran r = episode(args);
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out.find("FAILED"), std::string::npos);
    }
}

TEST_F(Episode, NoSettingsFileMeansNotSetUp) {
    Ran r = episode({"status"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("FAILED  episode is not set up on this machine"));
    EXPECT_THAT(r.err, HasSubstr("  next : episode setup"));
}

TEST_F(Episode, StatusOfAnEmptyWorkspaceAndOfEpisodes) {
    Ran empty = with_settings({"status"});
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "no episodes in " + ws.string() + " yet\n");

    fsys::create_directories(ws / "Episode10");
    write_file(ws / "Episode2" / "brief.json", "{\"topic\": \"Rivers of Ice\"}");
    fsys::create_directories(ws / "Notes");
    Ran all = with_settings({"status"});
    EXPECT_EQ(all.code, 0);
    EXPECT_THAT(all.out, StartsWith("Episode 2 - Rivers of Ice\n  write  -     nothing written yet\n"));
    EXPECT_THAT(all.out, HasSubstr("\n\nEpisode 10 - no topic yet\n"));
    EXPECT_EQ(all.out.find("Notes"), std::string::npos);
    EXPECT_EQ(all.err, "");

    Ran one = with_settings({"status", "10"});
    EXPECT_EQ(one.code, 0);
    EXPECT_THAT(one.out, StartsWith("Episode 10 - no topic yet\n"));
    EXPECT_THAT(one.out, HasSubstr("  render -     no episode audio yet"));
    // Looking writes nothing.
    EXPECT_FALSE(fsys::exists(ws / "Episode10" / ".korvane"));
}

TEST_F(Episode, RefusalPrintsTheThreeLinesAndWritesNothing) {
    fsys::create_directories(ws / "Episode1");
    Ran r = with_settings({"write", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "\nFAILED  episode 1 is not ready to write\n"
              "  why  : it still needs: episode 1 has a topic\n"
              "  next : episode new \"<topic>\" --number 1\n");
    EXPECT_FALSE(fsys::exists(ws / "Episode1" / ".korvane"));
}

TEST_F(Episode, AWriterThatCannotStartRefusesAndIsRecorded) {
    // No genre profile lies beside the program here, so the writer cannot be made.
    write_file(ws / "Episode1" / "brief.json", "{\"topic\": \"Rivers of Ice\"}");
    Ran r = with_settings({"write", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, StartsWith("\nFAILED  no genre profile called 'sleep_documentary'\n  why  : "));
    std::ifstream state(ws / "Episode1" / ".korvane" / "state.json");
    std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("\"failed\""));
}

TEST_F(Episode, DryRunDescribesAndDoesNothing) {
    write_file(ws / "Episode1" / "brief.json", "{\"topic\": \"Rivers of Ice\"}");
    Ran r = with_settings({"write", "1", "--dry-run"});
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.out, StartsWith("episode 1: write - write the script and the montage plan\n"));
    EXPECT_THAT(r.out, HasSubstr("1. write the script by copy and paste - no key, nothing sent"));
    EXPECT_THAT(r.out, HasSubstr("plan/script.txt"));
    EXPECT_THAT(r.out, HasSubstr("the writer cannot start: "));
    EXPECT_FALSE(fsys::exists(ws / "Episode1" / ".korvane"));
}

TEST_F(Episode, RunSkipsWhatIsDoneAndStopsAtTheFirstRefusal) {
    // A folder written and built elsewhere: the run starts at the voice.
    const fsys::path ep = ws / "Episode4";
    write_file(ep / "script.txt", script_text(3));
    write_file(ep / "visual_map", "m");
    write_file(ep / "montager", "m");
    Ran r = with_settings({"run", "4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.out, HasSubstr("episode 4: write - already done: written by hand"));
    EXPECT_THAT(r.out, HasSubstr("episode 4: build - already done: built by hand"));
    EXPECT_THAT(r.err, StartsWith("\nFAILED  episode 4 is not ready to voice\n"));

    Ran backwards = with_settings({"run", "4", "--from", "render", "--to", "write"});
    EXPECT_EQ(backwards.code, 1);
    EXPECT_THAT(backwards.err, HasSubstr("FAILED  there are no steps from render to write"));
}

TEST_F(Episode, AFolderTheSystemRefusesIsNoCrash) {
    // The episode's private folder is a file: the state file cannot be written. That is the machine's
    // state, said in the three lines; no crash log is written.
    write_file(ws / "Episode1" / "brief.json", "{\"topic\": \"Rivers of Ice\"}");
    write_file(ws / "Episode1" / ".korvane", "in the way");
    Ran r = with_settings({"write", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err,
                StartsWith("\nFAILED  episode could not use a file or folder it needs\n  why  : cannot "
                           "create folder " +
                           (ws / "Episode1" / ".korvane").string() + ": Not a directory\n  next : "));
    EXPECT_THAT(r.err, Not(HasSubstr("report this")));
    EXPECT_FALSE(fsys::exists(ws / ".korvane" / "logs"));
}

}  // namespace
