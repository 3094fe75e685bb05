// The toolkit programs run by hand in the demo episode, as the build factory installed them (the real
// recorder, repair tool, shard recorder and recheck, the stand-in engine and transcriber): they hold the
// episode as `episode` does, the programs `episode` starts work under its hold, and states the verify step
// could never leave clear on the next run.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/http.h"
#include "common/lock.h"
#include "common/proc.h"
#include "common/wav.h"
#include "kvbase/demo_fixture.h"
#include "support/wav_bytes.h"
#include "support/wait.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path BUILD = KV_BINARY_DIR;
// What the programs installed into an episode may take together (the build's own copies, which keep their
// debug information, take several times as much).
constexpr std::uintmax_t MAX_PROGRAM_BYTES = 12u << 20;
// Each round starts two programs drawn at random from one saved starting state. More rounds try
// more pairs and delays, at the cost of time: each program's output may be waited for up to 180
// seconds.
constexpr int LOOP_ROUNDS = 20;

// The demo episode with the real toolkit programs in its toolkit folder, built, and its narration recorded
// once by `episode voice` on two stand-in engines and checked by `episode verify`. Tests that change the
// takes put them back as they were.
struct HoldDemo : Demo {
    // First of the ports the tests count from. The settings point at base itself, and tests below
    // use base + 3, base + 5 and base + 7, so a new test should pick an offset that does not meet
    // these.
    int base = free_ports(3);
    // Environment changes handed to the programs the tests start. A name paired with nullopt
    // carries no value, which is different from an empty string.
    std::map<std::string, std::optional<std::string>> env;
    fs::path out = ep / "output";

    // The order matters: the programs and the settings must be in place before the first build,
    // because the build installs the former into the episode and stamps the engine address from
    // the latter into them.
    HoldDemo() {
        // The programs as the build's toolkit folder holds them.
        for (const char* name : {"voicetake", "submend", "splitvoice", "recheck", "vram"}) {
            // copy_file without options fails when the target exists, so the old program goes
            // first. Removing it also means that a link there is replaced rather than written
            // through.
            fs::remove(templates / name);
            fs::copy_file(BUILD / "toolkit" / name, templates / name);
        }
        Json settings = kv::json::load(config);
        settings["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        settings["voice"]["server_url"] = "http://127.0.0.1:" + std::to_string(base) + "/";
        settings["voice"]["engine_launcher"] = (BUILD / "standins" / "speech-engine" / "launch_tts.sh").string();
        settings["voice"]["engines"] = 2;
        settings["transcribe"]["exe"] = (BUILD / "standins" / "transcriber" / "transcriber").string();
        write_file(config, settings.dump(2));
        env = {{"PEXELS_API_KEY", std::nullopt},
               {"PIXABAY_API_KEY", std::nullopt},
               {"EPISODE_CREDENTIALS", (tmp.path / "none.json").string()},
               {"KV_STANDIN_REGISTRY", (tmp.path / "registry").string()},
               {"KV_EPISODE_HOLD", std::nullopt}};
        for (const char* n : {"KV_SPEECH_FAULTS", "KV_TRANSCRIBER_FAULTS", "EPISODE_LANG", "KV_TOOLKIT_WITHOUT",
                              "EPISODE_GPU_GATE", "EPISODE_STEP_ASIDE", "EPISODE_MAX_ROUNDS", "KV_SPEECH_LOG"})
            env[n] = std::nullopt;
    }
    kv::proc::Completed run(const std::vector<std::string>& args) const { return episode(args, env); }
    // Returns a fresh copy, so a caller can change its options, as the random-moments test does,
    // without touching env for the tests that follow.
    kv::proc::Options in_episode() const {
        kv::proc::Options o;
        o.cwd = ep;
        o.env_changes = env;
        o.env_changes["EPISODE_CONFIG"] = config.string();
        o.env_changes["EPISODE_TTS_SERVER"] = std::nullopt;
        return o;
    }
    // A toolkit program of the episode, run by hand in its folder.
    kv::proc::Completed tool(const std::vector<std::string>& argv, double seconds = 120) const {
        // The command is copied because its first word becomes a full path into the episode
        // folder. Tests keep the bare name in their own argv and use it again in the messages they
        // expect.
        std::vector<std::string> full = argv;
        full[0] = (ep / argv[0]).string();
        return kv::proc::run(full, in_episode(), kv::proc::after(seconds));
    }
    // Returns at once with the program still running, and with no deadline of its own, unlike
    // tool(). The caller has to wait for the child, and must not assume that it has already
    // reached its lock.
    kv::proc::Child start(const std::vector<std::string>& argv) const {
        std::vector<std::string> full = argv;
        full[0] = (ep / argv[0]).string();
        return kv::proc::Child::start(full, in_episode());
    }
    // Two digits with a leading zero: take(3) is output/03.wav and take(12) is output/12.wav. The
    // path is only formed here; the file need not exist.
    fs::path take(int k) const { return out / fmt::format("{:02d}.wav", k); }
    // The exit code is dropped on purpose of the callers' checks, which look for a phrase in the
    // text; a failed run shows up as a phrase that is not found.
    std::string status() const {
        const auto r = run({"status", "1"});
        return r.output;
    }
};

// The first call builds, records and verifies the episode, in that order since each step needs the
// one before; later calls return the same object. The tests therefore share one workspace, and one
// that leaves it changed affects those after it. EXPECT is used because ASSERT cannot be used in a
// function that returns a value, so a failed set-up is reported and the test goes on.
HoldDemo& recorded() {
    static HoldDemo* d = [] {
        auto* made = new HoldDemo;
        const auto built = made->run({"build", "1"});
        EXPECT_EQ(built.code, 0) << built.output;
        const auto voiced = made->run({"voice", "1"});
        EXPECT_EQ(voiced.code, 0) << voiced.output;
        const auto verified = made->run({"verify", "1"});
        EXPECT_EQ(verified.code, 0) << verified.output;
        return made;
    }();
    return *d;
}

struct Recorded : ::testing::Test {
    // The object is held through a plain static pointer, which would not run its destructor at
    // exit, so it is deleted here once the last test of the suite has ended.
    static void TearDownTestSuite() {
        // The workspace goes with the suite.
        delete &recorded();
    }
};

// What a refused program must leave as it was.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Maps each file's name to its bytes, so comparing two snapshots shows a file added, removed
    // or altered. Subfolders are left out by the is_file check, and modification times are not
    // compared: a file rewritten with the same bytes counts as unchanged.
    std::map<std::string, std::string> files;
    for (const std::string& name : kv::fs::list_dir(dir))
        if (kv::fs::is_file(dir / name)) files[name] = *kv::fs::read_bytes(dir / name);
    return files;
}

TEST_F(Recorded, TheShardsOfTheVoiceStepWorkUnderItsHold) {
    HoldDemo& d = recorded();
    // The voice step's two real shard recorders recorded every chunk: neither was refused as busy.
    for (int k = 1; k <= 12; ++k) EXPECT_TRUE(kv::fs::is_file(d.take(k))) << k;
    EXPECT_THAT(d.status(), HasSubstr("verify done  every chunk passed; episode audio joined"));
}

TEST_F(Recorded, TheEpisodesProgramsTakeAFewMegabytes) {
#ifdef KV_SANITIZED
    // The skip comes before recorded() is called, so this test does not start the set-up when its
    // result would mean nothing.
    GTEST_SKIP() << "the sanitizers' instrumented programs are many times their published size";
#endif
    HoldDemo& d = recorded();
    std::uintmax_t programs = 0;
    // Looks at the top of the episode folder without going into subfolders, and counts regular
    // files their owner may execute. The limit is 12 * 2^20, or 12582912 bytes, for the sum of
    // them and not for each.
    for (const auto& e : fs::directory_iterator(d.ep))
        if (e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none)
            programs += e.file_size();
    EXPECT_LT(programs, MAX_PROGRAM_BYTES);
}

TEST_F(Recorded, ATakeNewerThanTheMasterIsJoinedAgainAndVerifyFinishes) {
    HoldDemo& d = recorded();
    // The master made a while ago, every take touched now (as a chunk recorded again after it is).
    set_mtime(d.out / "episode_final.wav", -10);
    // The takes must be dated after the master, which was set back just above, since the staleness
    // check compares these times.
    for (int k = 1; k <= 12; ++k) set_mtime(d.take(k), 0);
    EXPECT_THAT(d.status(), HasSubstr("stale - a chunk is newer than the joined audio"));
    auto r = d.run({"verify", "1"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Joining into episode_final.wav..."));
    // The second run is the point of the test: the join must leave the master newer than the
    // takes, or verify would find it stale and join again on each run.
    r = d.run({"verify", "1"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Nothing changed and episode_final.wav already exists"));
    EXPECT_THAT(d.status(), Not(HasSubstr("stale")));
}

TEST_F(Recorded, AMasterCutShortOrEmptyIsNotJoined) {
    HoldDemo& d = recorded();
    const fs::path master = d.out / "episode_final.wav";
    const std::string whole = *kv::fs::read_bytes(master);
    // Two kinds of damage: an empty file, and one cut in half, so a master of 1000000 bytes is
    // left with 500000. The file still exists in both cases, so a check for its presence alone
    // would pass it.
    for (const std::size_t keep : {std::size_t{0}, whole.size() / 2}) {
        SCOPED_TRACE(keep);
        fs::resize_file(master, keep);
        EXPECT_THAT(d.status(), HasSubstr("verify -     every chunk passed, but the episode audio has not been joined"));
        const auto r = d.run({"verify", "1"});
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("Joining into episode_final.wav..."));
        // Allows the new master to be up to 4096 bytes shorter than the first one, since takes
        // recorded again need not join to the exact same length. A whole of 1000000 bytes accepts
        // 995904 or more, far above the half that was left.
        EXPECT_GE(fs::file_size(master), whole.size() - 4096);
    }
}

TEST_F(Recorded, ATakeWhoseHeaderLiesIsRecordedAgainWithALineNamingIt) {
    HoldDemo& d = recorded();
    namespace wb = kv_test::wav_bytes;
    // 40000 bytes make 20000 samples of 16-bit mono, so the takes built from it do hold audio data
    // and it is the header that makes them unreadable.
    const std::string data(40000, '\x01');
    // The first three differ from a good header in one field each: the rate, the channel count,
    // then the bits per sample. The fourth has data with no format before it, and the last has
    // only the outer RIFF and WAVE marks right.
    const std::vector<std::pair<std::string, std::string>> lies = {
        {"rate 0", wb::riff(wb::chunk("fmt ", wb::fmt_body(1, 1, 0, 16)) + wb::chunk("data", data))},
        {"no channels", wb::riff(wb::chunk("fmt ", wb::fmt_body(1, 0, 24000, 16)) + wb::chunk("data", data))},
        {"12-bit", wb::riff(wb::chunk("fmt ", wb::fmt_body(1, 1, 24000, 12)) + wb::chunk("data", data))},
        {"no fmt chunk", wb::riff(wb::chunk("data", data))},
        {"random bytes", "RIFF" + std::string(4, '\x7f') + "WAVE" + std::string(30000, '\x5a')},
    };
    // The five bad files replace takes 03 to 07: index 0 goes to 03.wav and index 4 to 07.wav.
    for (std::size_t k = 0; k < lies.size(); ++k) write_file(d.take(static_cast<int>(k) + 3), lies[k].second);
    const auto r = d.run({"verify", "1"});
    EXPECT_EQ(r.code, 0) << r.output;
    for (std::size_t k = 0; k < lies.size(); ++k) {
        const int chunk = static_cast<int>(k) + 3;
        // The chunk number has three digits in the counter and two in the file name, so the first
        // case must print "[003/12] 03.wav cannot be read as 16-bit PCM audio (". The reason after
        // the bracket is left open.
        EXPECT_THAT(r.output, HasSubstr(fmt::format("[{:03d}/12] {:02d}.wav cannot be read as 16-bit PCM audio (",
                                                    chunk, chunk)))
            << lies[k].first;
        // Verify must have put a readable take in place of the bad one, not just reported it.
        EXPECT_TRUE(kv::wav::probe(d.take(chunk))) << lies[k].first;
    }
    EXPECT_THAT(d.status(), HasSubstr("verify done"));
}

TEST_F(Recorded, AStepKilledInsideIsWrittenDoneOnResume) {
    HoldDemo& d = recorded();
    const fs::path state = d.ep / ".korvane" / "state.json";
    Json s = kv::json::load(state);
    // Imitates a kill between starting the step and writing its result: the takes are complete on
    // disk but the state still says running.
    s["steps"]["voice"]["status"] = "running";
    write_file(state, s.dump(2));
    const auto r = d.run({"run", "1", "--to", "verify"});
    EXPECT_EQ(r.code, 0) << r.output;
    // The state is read again from disk, because the exit code alone would not show that the voice
    // step's record was corrected as well as passed over.
    EXPECT_EQ(kv::json::load(state)["steps"]["voice"]["status"], "done");
}

TEST_F(Recorded, OneChangingProgramAtATimeTheOthersRefuseNamingTheHolder) {
    HoldDemo& d = recorded();
    // A shard recorder waiting for an engine nobody started holds the episode (a shard of another stretch
    // could share it: one whose stretch meets its own cannot).
    const int dead = d.base + 5;
    kv::proc::Child holder =
        d.start({"splitvoice", "--port", std::to_string(dead), "--start", "1", "--end", "1"});
    const fs::path lock = d.ep / ".korvane" / "lock";
    const auto deadline = kv::proc::after(kv_test::WAIT_CEILING);
    // start() returns before the child has taken the lock. Without this wait a program from the
    // list below could take it first and do real work, and the expected refusals would not come.
    while (kv::lock::holder_of(lock).pid != holder.pid() && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    // ASSERT stops the test if the holder is not in place, since the programs below would
    // otherwise change the shared takes.
    ASSERT_TRUE(kv::lock::held_by(lock, holder.pid()));
    const auto before = snapshot(d.out);
    const std::string who = fmt::format("splitvoice --port {} --start 1 --end 1 (pid {}) is working on it now",
                                        dead, holder.pid());
    // The last entry is a shard too, but its stretch 1 to 2 overlaps the holder's chunk 1, so it
    // may not share the hold.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"submend", "--apply"},
             {"voicetake"},
             {"recheck"},
             {"splitvoice", "--port", std::to_string(dead), "--start", "1", "--end", "2"}}) {
        const auto r = d.tool(argv);
        EXPECT_EQ(r.code, 1) << argv[0] << r.output;
        EXPECT_THAT(r.output, HasSubstr("ERROR: episode 1 is busy\n  why : " + who)) << argv[0];
    }
    const auto voice = d.run({"voice", "1"});
    EXPECT_EQ(voice.code, 1) << voice.output;
    EXPECT_THAT(voice.output, HasSubstr(who));
    // One comparison after the four tools and the voice step covers them together: a refusal must
    // come before any file in the output folder is changed.
    EXPECT_EQ(snapshot(d.out), before);

    holder.send_signal(SIGTERM);
    // 143 is 128 + 15, the usual shell code for an end by SIGTERM. The wait also makes sure that
    // the holder is gone before the repair tool tries for the lock.
    EXPECT_EQ(holder.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 143);
    // Free again: the repair tool works (and finds nothing to cut).
    const auto r = d.tool({"submend", "--apply"});
    EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(Recorded, ALinkOutOfTheEpisodeIsRefusedBeforeAnyWrite) {
    HoldDemo& d = recorded();
    const fs::path outside = d.tmp.path / "outside";
    // Three folders the programs write into and one single take, so both a linked folder and a
    // linked file are tried.
    for (const fs::path& rel : {fs::path("output") / "_srt", fs::path("output") / "_pre_submend",
                                fs::path(".korvane"), fs::path("output") / "05.wav"}) {
        SCOPED_TRACE(rel);
        const fs::path at = d.ep / rel;
        const fs::path aside = d.tmp.path / "aside";
        // Clears what an earlier round may have left, because a rename onto a folder that is not
        // empty fails.
        fs::remove_all(outside);
        // The real content moves outside and the link then leads to it, so a program that followed
        // the link would find what it expects. Where nothing existed, an empty folder stands in,
        // and it stays in the episode after the move back.
        if (fs::exists(at)) fs::rename(at, outside);
        else fs::create_directories(outside);
        // On POSIX this makes an ordinary symbolic link, so the same call serves for 05.wav, whose
        // target is a file.
        fs::create_directory_symlink(outside, at);
        const auto there = snapshot(outside);
        for (const std::vector<std::string>& argv :
             std::vector<std::vector<std::string>>{{"submend", "--apply"}, {"voicetake"}, {"recheck"}}) {
            const auto r = d.tool(argv);
            EXPECT_EQ(r.code, 1) << argv[0] << r.output;
            EXPECT_THAT(r.output, HasSubstr("ERROR: " + argv[0] + " will not write " + at.string() +
                                            "\n  why : it is a symbolic link that leads out of the episode "
                                            "folder, to " +
                                            fs::weakly_canonical(outside).string()))
                << argv[0];
        }
        EXPECT_EQ(snapshot(outside), there);
        // Removing a symbolic link takes away the link and leaves its target, which the rename
        // then puts back in place. The two have to run in this order, as the link occupies the
        // name.
        fs::remove(at);
        fs::rename(outside, at);
    }
}

TEST_F(Recorded, TheLockIsNeverTakenThroughALink) {
    HoldDemo& d = recorded();
    const fs::path lock = d.ep / ".korvane" / "lock";
    const fs::path elsewhere = d.tmp.path / "someone_elses_file";
    write_file(elsewhere, "theirs\n");
    fs::remove(lock);
    // The lock's name now leads to a file that is not the episode's. Opening it in the usual way
    // would follow the link and could empty that file or write a pid into it.
    fs::create_symlink(elsewhere, lock);
    for (const std::vector<std::string>& argv :
         std::vector<std::vector<std::string>>{{"voicetake"}, {"recheck"}, {"submend", "--apply"}}) {
        const auto r = d.tool(argv);
        EXPECT_EQ(r.code, 1) << argv[0] << r.output;
    }
    const auto r = d.run({"verify", "1"});
    EXPECT_EQ(r.code, 1) << r.output;
    // Shows that the refusals came before any write: the target still holds exactly the bytes it
    // was given.
    EXPECT_EQ(*kv::fs::read_bytes(elsewhere), "theirs\n");
    // The link must go before the next test, or the programs run there would be refused as well.
    fs::remove(lock);
}

TEST_F(Recorded, TheRepairToolEndsOnEveryStoppingSignalThroughItsCleanUp) {
    HoldDemo& d = recorded();
    // A subtitle file that never opens (a pipe nobody writes) keeps the tool inside its work.
    const fs::path srt = d.out / "_srt" / "02.srt";
    const fs::path kept = d.tmp.path / "02.srt";
    fs::copy_file(srt, kept, fs::copy_options::overwrite_existing);
    // Each expected code is 128 plus the signal's number: 130 for SIGINT (2), 143 for SIGTERM (15)
    // and 129 for SIGHUP (1).
    for (const auto& [sig, code] : std::vector<std::pair<int, int>>{{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}}) {
        SCOPED_TRACE(sig);
        fs::remove(srt);
        // Opening a pipe for reading blocks until something opens it for writing, so the tool
        // stops at this file. mkfifo fails if the name exists, which is why the subtitle file is
        // removed first.
        ASSERT_EQ(::mkfifo(srt.c_str(), 0644), 0);
        // What a run killed before left half-written.
        write_file(d.out / "07.wav.submend.tmp", "half a take");
        kv::proc::Child tool = d.start({"submend", "--apply"});
        const auto deadline = kv::proc::after(kv_test::WAIT_CEILING);
        // The half-written file disappearing is the sign that the tool has started and swept up
        // after the earlier run. The short sleep after it gives the tool time to reach the pipe,
        // so the signal arrives during its work.
        while (kv::fs::exists(d.out / "07.wav.submend.tmp") && std::chrono::steady_clock::now() < deadline)
            ::usleep(20000);
        ::usleep(100000);
        tool.send_signal(sig);
        EXPECT_EQ(tool.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), code);
        // The wait above can also end at its deadline, so the removal is checked here in its own
        // right.
        EXPECT_FALSE(kv::fs::exists(d.out / "07.wav.submend.tmp"));
        fs::remove(srt);
    }
    // No overwrite option is needed, since the last round removed the pipe; copying while the pipe
    // was there would not restore a plain file.
    fs::copy_file(kept, srt);
    // The copy has a new modification time, so it is set to one second after take 2, keeping the
    // subtitle file just newer than the take it belongs to.
    fs::last_write_time(srt, fs::last_write_time(d.take(2)) + std::chrono::seconds(1));
}

TEST_F(Recorded, ProgramsThatTakeNoOptionsRefuseAnyArgumentBeforeTouchingAnything) {
    HoldDemo& d = recorded();
    const auto before = snapshot(d.out);
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"voicetake", "--help"}, {"recheck", "--help"}, {"voicetake", "7"}, {"recheck", "-h", "x"}}) {
        const auto r = d.tool(argv);
        EXPECT_EQ(r.code, 2) << argv[0] << r.output;
        // Exactly one newline means a one-line refusal, with no usage text or progress around it.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        // The message names the first argument given, so for "recheck -h x" it must contain "it
        // was given: -h". The closing bracket is left out of the match because more arguments may
        // follow.
        EXPECT_THAT(r.output, HasSubstr(argv[0] + " takes no options or arguments (it was given: " + argv[1]));
    }
    EXPECT_EQ(snapshot(d.out), before);
}

TEST_F(Recorded, AnEngineAddressTheBuildDidNotStampIsRefusedBeforeAnythingStarts) {
    HoldDemo& d = recorded();
    const std::string was = *kv::fs::read_bytes(d.config);
    Json settings = kv::json::parse(was);
    // With base 40000, for example, the programs were stamped with port 40000 while the settings
    // now say 40003. The mismatch has to be found by comparing the two addresses, as no engine is
    // tried.
    const std::string moved = "http://127.0.0.1:" + std::to_string(d.base + 3) + "/";
    settings["voice"]["server_url"] = moved;
    write_file(d.config, settings.dump(2));
    const auto before = snapshot(d.out);
    auto r = d.run({"voice", "1"});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("FAILED  episode 1 was built for the speech engine at another address\n"
                                    "  why  : the build stamped http://127.0.0.1:" +
                                    std::to_string(d.base) + "/ into the episode's programs, and voice.server_url is " +
                                    moved + " now\n  next : episode build 1"));
    // No engine may be launched before the addresses are compared, or it would be left running for
    // an episode that cannot use it.
    EXPECT_THAT(r.output, Not(HasSubstr("starting")));
    EXPECT_EQ(snapshot(d.out), before);
    // The build stamps the settings' address; the voice step then records there.
    ASSERT_EQ(d.run({"build", "1"}).code, 0);
    r = d.run({"voice", "1"});
    EXPECT_EQ(r.code, 0) << r.output;
    write_file(d.config, was);
    // Putting the settings back is not enough: the installed programs still carry the moved
    // address until a build stamps the first one again.
    ASSERT_EQ(d.run({"build", "1"}).code, 0);
}

TEST_F(Recorded, TheRecordersRefuseAScriptHoldingAControlCharacter) {
    HoldDemo& d = recorded();
    const fs::path script = d.ep / "script.txt";
    const std::string was = *kv::fs::read_bytes(script);
    std::string bad = was;
    // "CHUNK 2\n" is 8 characters long, so find + 8 is the start of the line after that heading.
    // The length 1 has to be given, because a string made from the bare literal would end at the
    // NUL and be empty.
    bad.insert(bad.find("CHUNK 2\n") + 8, std::string("\0", 1));
    write_file(script, bad);
    const auto before = snapshot(d.out);
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"voicetake"}, {"splitvoice", "--port", std::to_string(d.base), "--start", "1", "--end", "2"}}) {
        const auto r = d.tool(argv);
        EXPECT_EQ(r.code, 1) << argv[0] << r.output;
        // The brackets are escaped since they would otherwise form a group in the pattern. The
        // line number is left open, so the test does not depend on how long chunk 1 is.
        EXPECT_THAT(r.output, ::testing::ContainsRegex("ERROR: " + script.string() +
                                                       " holds a control character \\(NUL\\) on line [0-9]+\n"))
            << argv[0];
    }
    EXPECT_EQ(snapshot(d.out), before);
    write_file(script, was);
}

TEST_F(Recorded, PortsOutsideOneTo65535AreRefusedAtOnce) {
    HoldDemo& d = recorded();
    struct Case {
        std::vector<std::string> argv;
        std::string said;
    };
    // The values sit at the edges: 65536 is one past the highest port and 0 one below the lowest,
    // while a negative number is refused as a value. In the last case 65535 is itself valid, but a
    // plan for two engines needs the next port too, 65536.
    const std::vector<Case> cases = {
        {{"splitvoice", "--port", "65536", "--start", "1", "--end", "1"},
         "argument --port: 65536 is not a port"},
        {{"splitvoice", "--port", "0", "--start", "1", "--end", "1"}, "argument --port: 0 is not a port"},
        {{"splitvoice", "--port", "-7860", "--start", "1", "--end", "1"},
         "argument --port: invalid int value: '-7860'"},
        {{"vram", "--plan", "--base-port", "65536", "--force", "2"}, "vram: --base-port 65536 is not a port"},
        {{"vram", "--plan", "--base-port", "65535", "--force", "2"}, "on port 65536, past 65535"},
    };
    for (const Case& c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = d.tool(c.argv);
        // A program that checked the port late would first wait for an engine, so the time shows
        // that the refusal comes ahead of any waiting.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON) << c.said;
        EXPECT_EQ(r.code, 2) << c.said << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.said));
    }
}

TEST_F(Recorded, RecheckEndsWithTwoWhenAChunkNeedsARedo) {
    HoldDemo& d = recorded();
    const fs::path take = d.take(7), kept = d.tmp.path / "07.wav";
    fs::copy_file(take, kept, fs::copy_options::overwrite_existing);
    // Chunk 7 recorded again after the master, saying chunk 3's words.
    fs::copy_file(d.take(3), take, fs::copy_options::overwrite_existing);
    set_mtime(d.out / "episode_final.wav", -10);
    // The swapped take is dated after the master, which was set back on the line above, as a real
    // new recording would be.
    set_mtime(take, 0);
    auto r = d.tool({"recheck"});
    // Code 2 sets a needed redo apart from code 1, which the tools give for errors such as a busy
    // episode.
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("1 chunk(s) need a redo: 007\n  To fix ONLY those: episode verify 1 (or "
                                    "./voicetake in this episode folder"));
    fs::copy_file(kept, take, fs::copy_options::overwrite_existing);
    // The restored take is dated now, so it is again newer than the master and the verify at the
    // end joins the audio afresh for the tests that follow.
    set_mtime(take, 0);
    r = d.tool({"recheck"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(d.run({"verify", "1"}).code, 0);
}

// A stand-in engine of the test's own on `port`, with a fault plan, closed when it goes.
struct OwnEngine {
    int port;
    // Adds the fault plan to a copy of the shared environment, which carries no value for that
    // name, so the episode's own engines stay without faults.
    explicit OwnEngine(const HoldDemo& d, int p, const Json& faults) : port(p) {
        const fs::path plan = d.tmp.path / "faults.json";
        write_file(plan, faults.dump());
        kv::proc::Options o;
        o.env_changes = d.env;
        o.env_changes["KV_SPEECH_FAULTS"] = plan.string();
        kv::proc::run({(BUILD / "standins" / "speech-engine" / "launch_tts.sh").string(), std::to_string(port)}, o,
                      kv::proc::after(kv_test::WAIT_CEILING));
        const auto deadline = kv::proc::after(kv_test::WAIT_CEILING);
        // The launcher may return before the engine listens, so a port that is no longer free is
        // taken as the sign that it is up.
        while (kv_test::tcp_port_free(port) && std::chrono::steady_clock::now() < deadline)
            ::usleep(50000);
    }
    // Asks the engine to stop, giving the request two seconds, then waits up to 20 seconds for the
    // port to be free, so the engine does not outlive the test.
    ~OwnEngine() {
        kv::http::Options quick;
        quick.total_timeout = std::chrono::milliseconds(2000);
        kv::http::post_json("http://127.0.0.1:" + std::to_string(port) + "/shutdown", "{}", quick);
        const auto deadline = kv::proc::after(20);
        while (!kv_test::tcp_port_free(port) && std::chrono::steady_clock::now() < deadline) ::usleep(50000);
    }
};

// The repairs the manifest of the cuts records for a take; -1 when the manifest does not parse.
int repairs_of(const HoldDemo& d, const std::string& take) {
    // No manifest and no entry for the take both count as 0 repairs, as a take that was never cut
    // has neither. -1 is kept apart for a file that is there but is not a JSON object, for example
    // one left half-written.
    const fs::path manifest = d.out / "_pre_submend" / "submend_manifest.json";
    if (!kv::fs::exists(manifest)) return 0;
    const auto m = kv::json::try_load(manifest);
    if (!m.ok() || !m.value.is_object()) return -1;
    const auto it = m.value.find(take);
    if (it == m.value.end()) return 0;
    return static_cast<int>((*it)["repairs"].size());
}

TEST_F(Recorded, TwoChangingProgramsStartedAtRandomMomentsNeverWorkAtOnce) {
    HoldDemo& d = recorded();
    // Chunk 1 says its last sentence twice, so every round has one cut to make, heard by recheck first.
    const int port = d.base + 7;
    // Lives until the test ends, so the same engine serves the set-up below and the rounds that
    // are given its port.
    const OwnEngine engine(d, port, Json{{"takes", Json::array({Json{{"file", "01.wav"}, {"times", 1},
                                                                     {"fault", "double"},
                                                                     {"phrase", "The birds that live here are settling, the mud is cooling, and the evening is "
                                                                                "beginning to gather in the low places."}}})}});
    // The old take and its text file are removed so that the recorder has chunk 1 to do and
    // fetches it from the engine with the fault.
    fs::remove(d.take(1));
    fs::remove(d.out / "01.wav.txt");
    ASSERT_EQ(d.tool({"splitvoice", "--port", std::to_string(port), "--start", "1", "--end", "1"}).code, 0);
    set_mtime(d.out / "episode_final.wav", -10);
    // Code 2 confirms that the repeated sentence was heard. It must run before the copy below, so
    // that each round starts with this finding already on record.
    ASSERT_EQ(d.tool({"recheck"}).code, 2);
    const fs::path start = d.tmp.path / "round-start";
    fs::remove_all(start);
    // cp -a keeps modification times, which the programs compare to decide what is stale; a plain
    // copy would date the files anew and change what a round has to do.
    ASSERT_EQ(kv::proc::run({"cp", "-a", d.out.string(), start.string()}).code, 0);

    const std::vector<std::vector<std::string>> programs = {
        {"episode", "voice"},
        {"splitvoice", "--port", std::to_string(port), "--start", "1", "--end", "12"},
        {"voicetake"},
        {"submend", "--apply"}};
    // The seed is printed with any failure. Using that number here repeats the same pairs and
    // delays, though the moment each program takes the lock still depends on the machine.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 pick(seed);
    const fs::path lock = d.ep / ".korvane" / "lock";
    for (int round = 0; round < LOOP_ROUNDS; ++round) {
        fs::remove_all(d.out);
        ASSERT_EQ(kv::proc::run({"cp", "-a", start.string(), d.out.string()}).code, 0);
        // Any two, the same program twice included (two repairs at once).
        const std::size_t a = pick() % programs.size();
        const std::size_t b = pick() % programs.size();
        // From 0 to 399 ms, so the second program may start before the first has the lock, during
        // its work or near its end.
        const auto delay = std::chrono::milliseconds(pick() % 400);
        SCOPED_TRACE(fmt::format("round {}: {} then {} after {} ms", round, programs[a][0], programs[b][0],
                                 delay.count()));
        // The toolkit programs run from the episode folder, while "episode" is the main program
        // and gets its settings through --config instead of the environment. Output is merged so
        // that a refusal is found whichever stream it was written to.
        const auto launch = [&](const std::vector<std::string>& argv) {
            if (argv[0] == "episode") {
                kv::proc::Options o = d.in_episode();
                o.env_changes["EPISODE_ENGINES"] = std::nullopt;
                o.env_changes["EPISODE_CONFIG"] = std::nullopt;
                o.output = kv::proc::Output::Merged;
                return kv::proc::Child::start(
                    {EPISODE_PROGRAM.string(), "voice", "1", "--config", d.config.string()}, o);
            }
            std::vector<std::string> full = argv;
            full[0] = (d.ep / argv[0]).string();
            kv::proc::Options o = d.in_episode();
            o.output = kv::proc::Output::Merged;
            return kv::proc::Child::start(full, o);
        };
        kv::proc::Child first = launch(programs[a]);
        std::this_thread::sleep_for(delay);
        // Has to be read before the second program starts; read later, it could not show that the
        // first was already the holder.
        const bool held_before = kv::lock::held_by(lock, first.pid());
        kv::proc::Child second = launch(programs[b]);
        const std::string said_second = second.read_rest(kv::proc::after(180));
        const auto code_second = second.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
        // A holder keeps the lock to its end: held before the second started and still running after it
        // ended, it held the episode all the while the second ran.
        const bool held_throughout = held_before && !first.poll();
        const std::string said_first = first.read_rest(kv::proc::after(180));
        const auto code_first = first.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_TRUE(code_first && code_second) << said_first << said_second;
        const bool busy_first = said_first.find("episode 1 is busy") != std::string::npos;
        const bool busy_second = said_second.find("episode 1 is busy") != std::string::npos;
        // A refusal needs a holder, so at least one of the two must work. Neither being refused is
        // fine: they may have run one after the other.
        EXPECT_FALSE(busy_first && busy_second) << said_first << said_second;
        // Checked in one direction only. When the first did not hold throughout, the second may be
        // refused or may work, depending on timing.
        if (held_throughout) {
            EXPECT_TRUE(busy_second) << said_second;
        }
        // The one refused names the one working, by its pid; the one working ends as a run on its own does.
        if (busy_second) {
            EXPECT_EQ(*code_second, 1);
            EXPECT_THAT(said_second, HasSubstr(fmt::format("(pid {}) is working on it now", first.pid())));
        }
        if (busy_first) {
            EXPECT_EQ(*code_first, 1);
            EXPECT_THAT(said_first, HasSubstr(fmt::format("(pid {}) is working on it now", second.pid())));
        }
        if (!busy_first) {
            EXPECT_EQ(*code_first, 0) << said_first;
        }
        if (!busy_second) {
            EXPECT_EQ(*code_second, 0) << said_second;
        }
        // No take is cut twice, and the record of the cuts parses and holds the cut made.
        const int cuts = repairs_of(d, "01");
        // Fails on the -1 that repairs_of gives for a manifest that does not parse, which two
        // writers at once could leave behind.
        EXPECT_GE(cuts, 0);
        EXPECT_LE(cuts, 1) << said_first << said_second;
        // The cut can be reported in either of two wordings. A round may also make no cut, and
        // then the count may be 0.
        const bool cut = (said_first + said_second).find("CUT 1 chunk(s)") != std::string::npos ||
                         (said_first + said_second).find("chunk 001 REPAIRED") != std::string::npos;
        if (cut) {
            EXPECT_EQ(cuts, 1);
        }
    }
}

// A small file system over a folder for one test, hiding what the folder holds until it goes; nothing when
// this machine lets no test mount one.
struct SmallDisk {
    fs::path at;
    bool mounted = false;
    SmallDisk(const fs::path& folder, const std::string& size) : at(folder) {
        // Mounting usually needs rights that a test run may lack. A failure leaves mounted false,
        // so the test can skip and the destructor unmounts nothing.
        mounted = kv::proc::run({"mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", at.string()}).code == 0;
    }
    ~SmallDisk() {
        if (mounted) kv::proc::run({"umount", at.string()});
    }
};

TEST_F(Recorded, AFullDiskEndsTheRecordingAtOnceNamingTheFolderAndItsFreeSpace) {
    HoldDemo& d = recorded();
    const fs::path kept = d.tmp.path / "kept";
    fs::remove_all(kept);
    // Without the recursive option this copies the files directly in the folder and not its
    // subfolders, which is enough for the takes and their text files used below.
    fs::copy(d.out, kept);
    for (const char* command : {"voice", "verify"}) {
        SCOPED_TRACE(command);
        // 2 MiB of slack on top of the files' sizes, then rounded up to whole KiB. Files of
        // 10000000 bytes give 12097152 in total, and the disk is made with "11814k".
        std::uintmax_t room = 2 << 20;
        for (const auto& e : fs::recursive_directory_iterator(kept))
            if (e.is_regular_file()) room += e.file_size();
        // Declared inside the loop, so it is unmounted at the end of each round and the second
        // command starts on an empty disk.
        const SmallDisk disk(d.out, std::to_string(room / 1024 + 1) + "k");
        if (!disk.mounted) GTEST_SKIP() << "no small file system can be mounted here";
        // Every take but the last one, and a disk too full for it.
        for (int k = 1; k <= 11; ++k)
            for (const std::string ext : {".wav", ".wav.txt"})
                fs::copy_file(kept / fmt::format("{:02d}{}", k, ext), d.out / fmt::format("{:02d}{}", k, ext));
        // Takes the free space down to about 16 KiB, too little for a take. It has to come after
        // the eleven takes are copied, as they would not fit otherwise.
        write_file(d.out / "filler", std::string(fs::space(d.out).available - 16 * 1024, 'f'));
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = d.run({command, "1"});
        EXPECT_LT(std::chrono::steady_clock::now() - t0, kv_test::SOON);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr("ERROR: the disk is full: a take could not be written in " + d.out.string()));
        EXPECT_THAT(r.output, ::testing::ContainsRegex("why : " + d.out.string() + " has [0-9.]+ MB free \\("));
        EXPECT_THAT(r.output, Not(HasSubstr("server kept failing")));
        // A full disk will not clear by asking the engine again, so neither a second attempt nor
        // blame on the server may appear in the output.
        EXPECT_THAT(r.output, Not(HasSubstr("attempt 2/3")));
    }
}

}  // namespace
