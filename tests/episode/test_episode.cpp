// The front end as a buyer and the interface meet it: commands, printed lines and exit codes.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/proc.h"
#include "support/run_program.h"

namespace {

namespace fsys = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using kv_test::Ran;

// Missing parent folders are made first, so a test can name a file in an episode folder that does
// not exist yet. The temporary stream closes before the function returns, so a program started
// next reads the complete file.
void write_file(const fsys::path& path, const std::string& bytes) {
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Chunks are numbered from 1, each a heading line, one sentence and a blank line. The tests ask
// for 3 to match the format.chunks value that SetUp puts in the settings.
std::string script_text(int chunks) {
    std::string s;
    for (int c = 1; c <= chunks; ++c)
        s += "CHUNK " + std::to_string(c) + "\nThe ice moves slowly tonight.\n\n";
    return s;
}

// Runs the built program as a child process and judges it by its exit code, standard output and
// standard error. Whatever a test needs is prepared as files beforehand, and what the program did
// is read back from the same folders.
class Episode : public ::testing::Test {
  protected:
    // `root` holds everything and doubles as the home folder; `ws` is both the workspace and the
    // working folder. `settings` lies outside `ws`, so a test can empty the workspace and keep its
    // settings.
    fsys::path root, ws, settings;

    void SetUp() override {
        std::random_device rd;
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        root = fsys::temp_directory_path() / ("kv-episode-" + std::to_string(rd()));
        ws = root / "ws";
        settings = root / "episode.config.json";
        fsys::create_directories(ws);
        // The path goes into the JSON without escaping, which is enough for a plain temporary
        // path; a test whose folder name holds quotes has to escape it and write its own settings.
        write_file(settings, "{\"workspace\": \"" + ws.string() + "\", \"format\": {\"chunks\": 3}}\n");
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up instead of throwing out of
        // TearDown.
        std::error_code ec;
        fsys::remove_all(root, ec);
    }

    // Runs the built program in the test's own folder, with a home folder of its own and no settings
    // variable.
    Ran episode(std::vector<std::string> args) {
        // `args` is a copy, so putting the program's path in front leaves the caller's list as it
        // was. The callers therefore pass only what a user would type after the program's name.
        args.insert(args.begin(), std::string(KV_BINARY_DIR) + "/src/episode/episode");
        kv::proc::Options opts;
        opts.cwd = ws;
        opts.env_changes["HOME"] = root.string();
        // An empty optional takes the variable away from the child, so settings exported in the
        // shell that runs the tests cannot change the results.
        opts.env_changes["EPISODE_CONFIG"] = std::nullopt;
        opts.env_changes["EPISODE_CREDENTIALS"] = std::nullopt;
        return kv_test::run_program(args, opts);
    }
    // The option is added at the end, after the command and its number. Tests that need no
    // settings, or a settings path of their own, call episode() directly.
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
    EXPECT_THAT(h.out, HasSubstr("open the web interface, served on this machine only"));
    // The interface's own help, also with the settings named before the word.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ui", "--help"}, {"--config", settings.string(), "ui", "--help"}}) {
        // Both orders must give the same help: the option is accepted before the command word as
        // well as after it.
        Ran ui = episode(args);
        EXPECT_EQ(ui.code, 0) << ui.err;
        EXPECT_THAT(ui.out, HasSubstr("reopen a Korvane window"));
        EXPECT_EQ(ui.out.find("(3."), std::string::npos) << ui.out;
    }
}

TEST_F(Episode, BadCommandLinesExit2) {
    // In order: no command, an unknown one, a missing number, a number in letters and a step name
    // that does not exist.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"dance", "1"}, {"voice"}, {"voice", "one"}, {"run", "1", "--from", "nope"}}) {
        Ran r = episode(args);
        // The first case has no arguments, so args[0] may only be read after the check for empty.
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        // Standard output stays free of the refusal, which is printed on standard error; the table
        // of refusals further down checks its wording for exit status 2.
        EXPECT_EQ(r.out.find("FAILED"), std::string::npos);
    }
}

TEST_F(Episode, NoSettingsFileMeansNotSetUp) {
    // No --config is passed. The file SetUp wrote lies in the home folder, one level above the
    // working folder, and the program must not pick it up from there.
    Ran r = episode({"status"});
    // Status 1 and not 2, because the command line is in order and it is the machine that is not
    // set up.
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("FAILED  episode is not set up on this machine"));
    EXPECT_THAT(r.err, HasSubstr("  next : write "));
    EXPECT_THAT(r.err, HasSubstr(" holding at least {\"workspace\": \"<the folder for your episodes>\"}"));
}

TEST_F(Episode, StatusOfAnEmptyWorkspaceAndOfEpisodes) {
    Ran empty = with_settings({"status"});
    // An empty workspace is an ordinary answer: status 0, with the line on standard output.
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "no episodes in " + ws.string() + " yet\n");

    // A folder without a brief is no episode to list; one whose brief has no topic yet is.
    fsys::create_directories(ws / "Episode10");
    write_file(ws / "Episode11" / "brief.json", "{}");
    write_file(ws / "Episode2" / "brief.json", "{\"topic\": \"Rivers of Ice\"}");
    fsys::create_directories(ws / "Notes");
    Ran all = with_settings({"status"});
    EXPECT_EQ(all.code, 0);
    // Episodes are ordered by number: 2 comes before 11, although "Episode11" sorts before
    // "Episode2" as text.
    EXPECT_THAT(all.out, StartsWith("Episode 2 - Rivers of Ice\n  write  -     nothing written yet\n"));
    EXPECT_THAT(all.out, HasSubstr("\n\nEpisode 11 - no topic yet\n"));
    EXPECT_EQ(all.out.find("Episode 10"), std::string::npos);
    EXPECT_EQ(all.out.find("Notes"), std::string::npos);
    EXPECT_EQ(all.err, "");

    // Episode 10 was left out of the list for want of a brief, yet asking for it by number
    // describes it, since its folder exists.
    Ran one = with_settings({"status", "10"});
    EXPECT_EQ(one.code, 0);
    EXPECT_THAT(one.out, StartsWith("Episode 10 - no topic yet\n"));
    EXPECT_THAT(one.out, HasSubstr("  render -     no episode audio yet"));
    // Looking writes nothing.
    EXPECT_FALSE(fsys::exists(ws / "Episode10" / ".korvane"));
}

TEST_F(Episode, RefusalPrintsTheThreeLinesAndWritesNothing) {
    // The folder exists but has no brief, so the missing topic is the first need and the refusal
    // names it.
    fsys::create_directories(ws / "Episode1");
    Ran r = with_settings({"write", "1"});
    EXPECT_EQ(r.code, 1);
    // The whole of standard error is compared, so an extra warning or a changed space fails the
    // test.
    EXPECT_EQ(r.err,
              "\nFAILED  episode 1 is not ready to write\n"
              "  why  : it still needs: episode 1 has a topic\n"
              "  next : episode new \"<topic>\" --number 1\n");
    // The refusal comes before the step starts, so no state is recorded; the next test covers a
    // step that did start and leaves its failure behind.
    EXPECT_FALSE(fsys::exists(ws / "Episode1" / ".korvane"));
}

TEST_F(Episode, AWriterThatCannotStartRefusesAndIsRecorded) {
    // The brief names a genre no profile answers to, so the writer cannot be made.
    write_file(ws / "Episode1" / "brief.json", "{\"topic\": \"Rivers of Ice\", \"genre\": \"no_such_genre\"}");
    Ran r = with_settings({"write", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, StartsWith("\nFAILED  no genre profile called 'no_such_genre'\n  why  : "));
    std::ifstream state(ws / "Episode1" / ".korvane" / "state.json");
    // The stream iterators keep spaces and line ends. The extra parentheses around the first
    // argument stop the line from being read as a function declaration. If the file is missing,
    // the text is empty and the expectation below fails.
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
    // The program's own genres are found, so the writer's stages are described.
    EXPECT_THAT(r.out, HasSubstr("[NEXT] 1. the running order - which subject appears when"));
    // Even with a topic in place, which would let the real step start, the dry run must not leave
    // a state folder.
    EXPECT_FALSE(fsys::exists(ws / "Episode1" / ".korvane"));
}

// The command a dry run shows runs as shown when pasted into a shell, whatever the folder's name holds.
TEST_F(Episode, ADryRunCommandPastedIntoAShellRunsAsShown) {
    // Unquoted, a shell would split this name at the spaces, expand $HOME, run `id` and match the
    // star against files; the apostrophe would also break a simple single-quoted form.
    const fsys::path odd = root / "say \"hi\" $HOME's `id` *";
    fsys::create_directories(odd);
    std::string escaped;
    // Only the double quotes need escaping for the JSON string: say "hi" becomes say \"hi\". The
    // other characters in the name may stand in JSON as they are.
    for (char c : odd.string()) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    write_file(settings, "{\"workspace\": \"" + escaped + "\", \"format\": {\"chunks\": 3}}\n");
    const fsys::path voicetake = odd / "Episode1" / "voicetake";
    write_file(voicetake, "#!/bin/sh\necho \"ran $0 $#\"\n");
    // Without the execute permission the shell could not start the script, and the pasted command
    // would fail for a reason unrelated to quoting.
    fsys::permissions(voicetake, fsys::perms::owner_all);
    Ran r = with_settings({"verify", "1", "--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string marker = "     run    : ";
    const auto at = r.out.find(marker);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Cuts out the text between the marker and the end of its line: the length is the position of
    // the line end, less the start of the marker and the marker's own length.
    const std::string line = r.out.substr(at + marker.size(), r.out.find('\n', at) - at - marker.size());
    // The line is passed to the shell as a single string, so the shell does the same splitting and
    // expansion as it would for pasted text.
    const auto ran = kv::proc::capture({"/bin/sh", "-c", line});
    EXPECT_EQ(ran.code, 0) << line << "\n" << ran.err;
    // The full path followed by 0 means that the odd name arrived as one word, with nothing
    // expanded and nothing left over as an argument.
    EXPECT_EQ(ran.out, "ran " + voicetake.string() + " 0\n") << line;
}

// A settings path that is a loop of links is named as one, not as no file.
TEST_F(Episode, ASettingsPathThatIsALoopOfLinksIsNamedAsOne) {
    const fsys::path loop = root / "loop.json";
    // The link points at itself, so following it never reaches a file. The program has to tell
    // this apart from a path where nothing exists, since the remedy differs.
    fsys::create_symlink(loop, loop);
    Ran r = episode({"status", "--config", loop.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("\n  why  : " + loop.string() + " is a loop of symbolic links\n")) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("no config file at"))) << r.err;
}

TEST_F(Episode, RunSkipsWhatIsDoneAndStopsAtTheFirstRefusal) {
    // A folder written and built elsewhere: the run starts at the voice.
    const fsys::path ep = ws / "Episode4";
    // These three files stand for finished write and build steps; no brief and no recorded state
    // are needed for them to count as done.
    write_file(ep / "script.txt", script_text(3));
    write_file(ep / "visual_map", "m");
    write_file(ep / "montager", "m");
    Ran r = with_settings({"run", "4"});
    // The run passes over two finished steps and then meets the voice step, which is not ready;
    // that refusal ends it with status 1.
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.out, HasSubstr("episode 4: write - already done: written by hand"));
    EXPECT_THAT(r.out, HasSubstr("episode 4: build - already done: built by hand"));
    EXPECT_THAT(r.err, StartsWith("\nFAILED  episode 4 is not ready to voice\n"));

    // Both step names are valid but their order is reversed, so this is refused with status 1,
    // unlike an unknown step name, which gives 2.
    Ran backwards = with_settings({"run", "4", "--from", "render", "--to", "write"});
    EXPECT_EQ(backwards.code, 1);
    EXPECT_THAT(backwards.err, HasSubstr("FAILED  there are no steps from render to write"));
}

// A step that cannot run yet names the first step really missing for that episode, not the one just before.
TEST_F(Episode, TheNextLineNamesTheFirstMissingStep) {
    write_file(ws / "Episode3" / "brief.json", "{\"topic\": \"Rivers of Ice\"}");
    const fsys::path hand = ws / "Episode4";  // written and built by hand: the voice comes next
    write_file(hand / "script.txt", script_text(3));
    write_file(hand / "visual_map", "m");
    write_file(hand / "montager", "m");
    // Shared by two cases: render and clips both lack the script for episode 3, so both must send
    // the user to the write step.
    const std::string paste =
        "paste the script into episode 3's Script box on the page (episode ui), or write it from a terminal: "
        "episode write 3";
    struct Case {
        std::vector<std::string> args;
        // Both texts are matched from the start of their line but may stop short of its end, so a
        // case can give just the opening words.
        std::string why, next;
    };
    // Episode 3 has only a topic, episode 4 is written and built, and 42 and 5 have no folder.
    // Rendering episode 4 must therefore point to the voice step, the earliest one missing.
    const std::vector<Case> cases = {
        {{"render", "3"},
         "it still needs: the write step first, to write the script and the montage plan (now: nothing "
         "written "
         "yet)",
         paste},
        {{"clips", "3"}, "it still needs: the write step first", paste},
        {{"voice", "42"},
         "it still needs: episode 42 to exist - there is no folder " + (ws / "Episode42").string(),
         "episode new \"<topic>\"   - or: episode status, which lists the episodes there are"},
        {{"render", "4"}, "it still needs: the voice step first, to record the narration", "episode voice 4"},
        {{"build", "5"}, "it still needs: episode 5 to exist", "episode new \"<topic>\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Ran r = with_settings(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_THAT(r.err, HasSubstr("\n  why  : " + c.why)) << r.err;
        EXPECT_THAT(r.err, HasSubstr("\n  next : " + c.next)) << r.err;
        // The dry run lists the same needs, first thing first.
        std::vector<std::string> dry = c.args;
        dry.push_back("--dry-run");
        Ran plan = with_settings(dry);
        // The dry run prints the same need after its own label, so the refusal's opening "it still
        // needs: " is cut off before comparing.
        EXPECT_THAT(plan.out, HasSubstr("  needs  : " + c.why.substr(std::string("it still needs: ").size())))
            << plan.out;
    }
    // Asking about an episode that does not exist must not create its folder.
    EXPECT_FALSE(fsys::exists(ws / "Episode42"));
}

// What a buyer can get wrong on this machine, each said in the three lines (what, why, next) with exit
// status 1, or 2 for a bad command line; none of them is a crash to report.
TEST_F(Episode, EveryRefusalSaysWhatWhyAndNext) {
    const fsys::path ep = ws / "Episode1";
    const std::string genres = (fsys::path(KV_SOURCE_DIR) / "genres").string();
    // `extra` is spliced in inside the "format" object, before the two closing braces. A text such
    // as , "chunks": -5 adds a key there. One that begins with } closes "format" and opens
    // "voice", which the first of the two braces then closes, so the result is still valid JSON.
    auto settings_with = [&](const std::string& extra) {
        write_file(settings, "{\"workspace\": \"" + ws.string() + "\", \"genre_dir\": \"" + genres +
                                 "\", \"format\": {\"genre\": \"demo_short\"" + extra + "}}\n");
    };
    // Gives episode 1 a topic, without which write would be refused for that need before reaching
    // the fault a case is about.
    auto topic = [&] { write_file(ep / "brief.json", "{\"topic\": \"Rivers of Ice\"}"); };
    // Writes the FF FE mark and then each character followed by a zero byte, so "A" becomes 41 00;
    // this holds for ASCII input only.
    auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        // The braces make a string of exactly these two characters; with parentheses, `c` would be
        // taken as a repeat count.
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    const std::string reply = "NEXT STEP - PASTE THE REPLY HERE.txt";
    // `setup` runs inside the loop, after the folders have been reset, and not while the table is
    // built. `what` must match the whole FAILED line, whereas `why` may be any part of the output,
    // so some cases carry it on into the next line.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> args;
        int code;
        std::string what;
        std::string why;  // a part of the why line
    };
    const std::vector<Case> cases = {
        {"settings folder",
         [&] { fsys::create_directories(root / "settings.d"); },
         {"status", "--config", (root / "settings.d").string()},
         1,
         "the config file cannot be read",
         "settings.d: Is a directory"},
        {"workspace file",
         [&] {
             write_file(root / "ws.txt", "x");
             // Replaces the settings that the loop wrote just before, which works because the loop
             // calls setup last.
             write_file(settings, "{\"workspace\": \"" + (root / "ws.txt").string() + "\"}");
         },
         {"status"},
         1,
         "the workspace is not a folder",
         "ws.txt is a file"},
        {"private folder in the way",
         [&] {
             topic();
             // A plain file takes the place of the folder the program needs, so creating anything
             // beneath it fails.
             write_file(ep / ".korvane", "in the way");
         },
         {"write", "1"},
         1,
         "episode could not use a file or folder it needs",
         "cannot create folder " + (ep / ".korvane").string() + ": Not a directory"},
        {"reply file a folder",
         [&] {
             topic();
             // The reply's name exists but is a folder, so reading it gives an error and not an
             // empty reply.
             fsys::create_directories(ep / reply);
         },
         {"write", "1"},
         1,
         "episode could not use a file or folder it needs",
         reply + ": Is a directory"},
        {"narration a folder",
         [&] {
             topic();
             fsys::create_directories(ep / "NARRATION SCRIPT.txt");
         },
         {"write", "1"},
         1,
         "the script in NARRATION SCRIPT.txt cannot be read",
         "Is a directory"},
        {"narration in UTF-16",
         [&] {
             topic();
             write_file(ep / "NARRATION SCRIPT.txt", utf16("CHUNK 1\nThe ice moves.\n"));
         },
         {"write", "1"},
         1,
         "the script in NARRATION SCRIPT.txt cannot be read",
         "saved as UTF-16 text"},
        {"narration not UTF-8",
         [&] {
             topic();
             write_file(ep / "NARRATION SCRIPT.txt", "CHUNK 1\nThe ice moves.\nIt groans \xe0 la nuit.\n");
         },
         {"write", "1"},
         1,
         "the script in NARRATION SCRIPT.txt cannot be read",
         "NARRATION SCRIPT.txt is not UTF-8 text: line 3, column 11\n  next : save it again as UTF-8 text"},
        {"reply in UTF-16",
         [&] {
             topic();
             write_file(ep / reply, utf16("{\"subjects\": [{\"name\": \"ice\"}]}"));
         },
         {"write", "1"},
         1,
         "the reply pasted for step 1 cannot be used yet",
         "saved as UTF-16 text"},
        {"control character in a part",
         [&] {
             topic();
             // A plan that already lists a subject makes step 1 done, so the pasted reply is
             // judged as the answer to step 2.
             write_file(ep / "plan" / "plan.json", "{\"subjects\": [{\"name\": \"beech\"}]}");
             std::ifstream in(fsys::path(KV_SOURCE_DIR) / "samples" / "demo" / "part1.txt");
             std::string part((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             // The 8 is the length of "CHUNK 2\n", which puts the zero byte at the start of that
             // chunk's text. Its length has to be given as 1, or the string would be empty and
             // nothing would be inserted.
             part.insert(part.find("CHUNK 2\n") + 8, std::string("\0", 1));
             write_file(ep / reply, part);
         },
         {"write", "1"},
         1,
         "the reply pasted for step 2 cannot be used yet",
         "control characters, which are not text and cannot be spoken: ['\\x00']"},
        // An address the doctor cannot probe is refused in the doctor's words, never replaced by a default.
        {"server address",
         [&] { settings_with(R"(}, "voice": {"server_url": "not a url")"); },
         {"voice", "1", "--dry-run"},
         1,
         "the speech engine's address cannot be used",
         "the speech engine's address is 'not a url', which is not a URL episode can probe\n"
         "  next : set voice.server_url in config.json to http://127.0.0.1:7860/ (the address the speech "
         "engine serves on), then try again"},
        {"server port",
         [&] { settings_with(R"(}, "voice": {"server_url": "http://127.0.0.1:99999/")"); },
         {"voice", "1", "--dry-run"},
         1,
         "the speech engine's address cannot be used",
         "'http://127.0.0.1:99999/', which is not a URL episode can probe"},
        {"server port of letters",
         [&] { settings_with(R"(}, "voice": {"server_url": "http://127.0.0.1:abc/")"); },
         {"voice", "1", "--dry-run"},
         1,
         "the speech engine's address cannot be used",
         "'http://127.0.0.1:abc/', which is not a URL episode can probe"},
        {"server port 0",
         [&] { settings_with(R"(}, "voice": {"server_url": "http://127.0.0.1:0/")"); },
         {"voice", "1", "--dry-run"},
         1,
         "the setting voice.server_url cannot be used",
         "it must be an http address with a port from 1 to 65535"},
        {"chunk count",
         [&] {
             settings_with(", \"chunks\": -5");
             // With the folder in place, a missing episode cannot be the reason for the refusal;
             // only the setting can.
             fsys::create_directories(ep);
         },
         {"status", "1"},
         1,
         "the setting format.chunks cannot be used",
         "format.chunks is -5; it must be a whole number"},
        {"chunk count not whole",
         [&] {
             // 1.5 is a valid JSON number, so the file parses and the refusal has to come from the
             // check of the value.
             settings_with(", \"chunks\": 1.5");
             fsys::create_directories(ep);
         },
         {"status", "1"},
         1,
         "the setting format.chunks cannot be used",
         "format.chunks is 1.5; it must be a whole number"},
        {"unknown command",
         [] {},
         {"frobnicate"},
         2,
         "episode has no command \"frobnicate\"",
         "the commands are: write, build, voice"},
        {"hexadecimal number",
         [] {},
         {"build", "0x10"},
         2,
         "the episode number cannot be used",
         "\"0x10\" is no episode number"},
        {"negative number", [] {}, {"status", "-1"}, 2, "the episode number cannot be used", "\"-1\""},
        // One reading of a number, the page's: plain digits naming a folder's number.
        // The number suggested is an episode there is: the one meant when it is there, else the last.
        {"leading zero",
         [&] {
             // "007" reads as 7 and Episode7 exists, so 7 is suggested.
             for (const char* name : {"Episode2", "Episode7"}) write_file(ws / name / "brief.json", "{}");
         },
         {"status", "007"},
         2,
         "the episode number cannot be used",
         "\"007\" is no episode number: it must be a whole number of 1 or more, in plain digits with no "
         "leading zero\n  next : episode status 7   - with the number of the episode (episode status lists "
         "them)\n"},
        {"leading zero of an episode not there",
         [&] {
             // "003" reads as 3, which has no folder here, so the suggestion falls back to 5, the
             // last episode there is.
             for (const char* name : {"Episode1", "Episode5"}) write_file(ws / name / "brief.json", "{}");
         },
         {"status", "003"},
         2,
         "the episode number cannot be used",
         "\n  next : episode status 5   - with the number of the episode (episode status lists them)\n"},
        {"leading zero with no episode",
         [] {},
         {"voice", "01"},
         2,
         "the episode number cannot be used",
         "\n  next : episode new \"<topic>\"   - there is no episode yet; this makes the first\n"},
        {"leading zero for a new one",
         [&] { topic(); },
         {"new", "Rivers", "--number", "01"},
         2,
         "the episode number cannot be used",
         "\n  next : episode new \"<topic>\" --number 2   - or leave --number out for the next one\n"},
        {"leading zero on a step",
         [&] { topic(); },
         {"write", "01"},
         2,
         "the episode number cannot be used",
         "\"01\""},
        {"blank before the number",
         [] {},
         {"status", " 1"},
         2,
         "the episode number cannot be used",
         "\" 1\""},
        {"number past any folder",
         [] {},
         {"voice", "99999999999"},
         2,
         "the episode number cannot be used",
         "\"99999999999\""},
        {"no folder for the number",
         [] {},
         {"status", "99"},
         1,
         "there is no episode 99",
         "there is no folder " + (ws / "Episode99").string() +
             "\n  next : episode status   - it lists the episodes there are; or make this one: episode new "
             "\"<topic>\" --number 99\n"},
        {"number 0", [] {}, {"write", "0"}, 2, "the episode number cannot be used", "\"0\""},
        {"missing number", [] {}, {"voice"}, 2, "the command line cannot be used", "N is required"},
    };
    // The order matters: the workspace and the settings folder are cleared, plain settings are
    // written, and only then does the case make its own changes. Nothing an earlier case left in
    // the workspace, such as a brief or a pasted reply, can then decide a later one.
    for (const Case& c : cases) {
        std::error_code ec;
        fsys::remove_all(ws, ec);
        fsys::remove_all(root / "settings.d", ec);
        fsys::create_directories(ws);
        settings_with("");
        c.setup();
        std::vector<std::string> args = c.args;
        // A case that tests the settings path brings its own --config and keeps it; the others get
        // the ordinary file.
        if (std::find(args.begin(), args.end(), "--config") == args.end()) {
            args.push_back("--config");
            args.push_back(settings.string());
        }
        Ran r = episode(args);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out << r.err;
        // The line end straight after `what` means that the FAILED line may hold nothing more, and
        // the why line must follow it directly.
        EXPECT_THAT(r.err, StartsWith("\nFAILED  " + c.what + "\n  why  : ")) << c.name;
        EXPECT_THAT(r.err, HasSubstr(c.why)) << c.name;
        EXPECT_THAT(r.err, HasSubstr("\n  next : ")) << c.name;
        // Four line ends: the blank line at the start, then FAILED, why and next. A reason that
        // ran over two lines, or anything printed besides, would change the count.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << c.name << ": " << r.err;
        EXPECT_THAT(r.err, Not(HasSubstr("report this"))) << c.name;
        // These are mistakes a user can put right, so they must not go down the path for
        // unexpected errors, with its request to report them and its log.
        EXPECT_FALSE(fsys::exists(ws / ".korvane" / "logs")) << c.name << ": a crash log was written";
    }
}

}  // namespace
