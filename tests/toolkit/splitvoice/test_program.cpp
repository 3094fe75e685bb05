// The real splitvoice, installed in a temporary episode folder, against stand-in speech engines.
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/lock.h"
#include "common/owned.h"
#include "common/proc.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "toolkit/common/takes.h"
#include "toolkit/support/engine_fixture.h"

namespace takes = toolkit::takes;
using namespace toolkit_test;
using ::testing::HasSubstr;

namespace {

// Chunk k of the script is CHUNKS[k - 1]. The punctuation gives soften_for_tts something to work
// on: the first text loses its comma before "and", as the first test spells out.
const std::string CHUNKS[] = {
    "The tide comes in, and the marsh fills.",
    "Herons wait at the edge, but the fish are quick.",
    "Mud flats shine... then the light goes.",
    "Night falls over the salt marsh.",
};

// Numbers the chunks from 1 in vector order and closes each with a blank line. An empty vector
// gives an empty script.
std::string script_of(const std::vector<std::string>& chunks) {
    std::string s;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        s += "CHUNK " + std::to_string(i + 1) + "\n" + chunks[i] + "\n\n";
    return s;
}

// Each test gets a fresh episode folder with its own copy of the program and starts the engines it
// needs with engine(). Runs go through shard() when a finished run will do, through streams() when
// stdout and stderr must be told apart, and through Child::start with argv() when several must
// overlap in time. Members are destroyed in reverse order, so the engines go before dir_, which
// holds their logs and fault files.
class Shard : public ::testing::Test {
  protected:
    TempDir dir_{"splitvoice"};
    // The space in the folder name runs through the paths used here, and the 4 comes back in
    // messages such as "episode 4 is busy".
    fs::path ep_ = dir_.path / "Episode 4";
    fs::path out_ = ep_ / "output";
    // Working directory of the children, apart from the episode: the program has to find its files
    // without it, and the first test checks that nothing is left here.
    fs::path elsewhere_ = dir_.path / "elsewhere";
    // Two ports, base_ and base_ + 1. A test that starts an engine on the first alone can use the
    // second as a port where nothing listens.
    int base_ = kv_test::claim_ports(2);
    std::vector<std::unique_ptr<Server>> engines_;

    void SetUp() override {
        fs::create_directories(elsewhere_);
        fs::create_directories(ep_);
        fs::copy_file(KV_SPLITVOICE, ep_ / "splitvoice");
        kv_test::spit(dir_.path / "narrator.wav", "RIFF");
        // This script starts with the three bytes of a UTF-8 byte order mark, so chunk 1 is found
        // only if the reader gets past them. The scripts that tests write later have none.
        kv_test::spit(ep_ / "script.txt", "\xEF\xBB\xBF" + script_of({std::begin(CHUNKS), std::end(CHUNKS)}));
    }
    fs::path requests(int port) const { return dir_.path / ("requests-" + std::to_string(port) + ".jsonl"); }
    // A stand-in engine on the port with a fault plan and a request log of its own.
    void engine(int port, const Json& plan = Json::object()) {
        // The port in the file name keeps the plans of two engines apart, as it does for the
        // request logs; the registry folder below is shared. With no plan given the file holds an
        // empty object.
        const fs::path faults = dir_.path / ("faults-" + std::to_string(port) + ".json");
        write_file(faults, plan.dump());
        engines_.push_back(std::make_unique<Server>(
            std::vector<std::string>{program("speech-engine/speech-engine"), "--port", std::to_string(port),
                                     "--faults", faults.string(), "--registry",
                                     (dir_.path / "registry").string()},
            port,
            std::map<std::string, std::optional<std::string>>{
                {"KV_SPEECH_REQUESTS", requests(port).string()}}));
        // A failed ASSERT_TRUE returns from this helper alone; the test that called it still runs
        // on, marked as failed.
        ASSERT_TRUE(engines_.back()->wait_up());
    }
    // The take files each engine was asked for, in order.
    std::vector<std::string> asked(int port) const {
        // If there is no log, the stream fails to open, the loop does not run and the result is
        // empty. Order and repeats are kept, so a take asked for twice is listed twice.
        std::ifstream in(requests(port));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(fs::path(Json::parse(line)["out_path"].get<std::string>()).filename().string());
        return out;
    }
    // nullopt marks a variable that must be absent in the child, so that a setting in the
    // developer's shell cannot change a result. EPISODE_TTS_SERVER names the first port for all
    // shards; --port is what sends a shard to another.
    std::map<std::string, std::optional<std::string>> env() const {
        return {{"EPISODE_VOICE_REF", (dir_.path / "narrator.wav").string()},
                {"EPISODE_TTS_SERVER", "http://127.0.0.1:" + std::to_string(base_) + "/"},
                {"EPISODE_FFMPEG", std::nullopt},
                {"EPISODE_VOICE_PARAMS", std::nullopt},
                {"EPISODE_CONFIG", std::nullopt},
                {"EPISODE_LANG", std::nullopt},
                {"KV_TOOLKIT_WITHOUT", std::nullopt},
                {"HOME", dir_.path.string()}};
    }
    kv::proc::Options options(const std::map<std::string, std::optional<std::string>>& more = {}) const {
        kv::proc::Options o;
        o.cwd = elsewhere_;
        o.env_changes = env();
        // Assignment by key lets an entry of `more` replace the one from env(): EPISODE_VOICE_REF
        // with nullopt takes the clip's path away again.
        for (const auto& [k, v] : more) o.env_changes[k] = v;
        return o;
    }
    std::vector<std::string> argv(const std::vector<std::string>& args) const {
        std::vector<std::string> a = {(ep_ / "splitvoice").string()};
        a.insert(a.end(), args.begin(), args.end());
        return a;
    }
    std::vector<std::string> argv(int port, long long start, long long end) const {
        return argv(
            {"--port", std::to_string(port), "--start", std::to_string(start), "--end", std::to_string(end)});
    }
    kv::proc::Completed shard(int port, long long start, long long end,
                              const std::map<std::string, std::optional<std::string>>& more = {}) const {
        kv::proc::Completed r = kv::proc::run(argv(port, start, end), options(more), kv::proc::after(120));
        // Filtered before it is returned, since some tests compare the output as a whole.
        r.output = kv_test::without_sweeps(r.output);
        return r;
    }
    // stdout and stderr apart.
    std::pair<std::string, std::string> streams(
        const std::vector<std::string>& args,
        const std::map<std::string, std::optional<std::string>>& more = {}) {
        auto o = options(more);
        o.output = kv::proc::Output::Separate;
        auto child = kv::proc::Child::start(argv(args), o);
        std::string out, err;
        // Each read gets a fresh WAIT_CEILING, so the limit is on the silence before a line and
        // not on the whole run. Any status other than Line ends the loop, and the exit code is
        // collected after that.
        for (auto r = child.read_line(kv::proc::after(kv_test::WAIT_CEILING));
             r.status == kv::proc::ReadStatus::Line;
             r = child.read_line(kv::proc::after(kv_test::WAIT_CEILING)))
            (r.stream == kv::proc::Stream::Out ? out : err) += r.text + "\n";
        last_code_ = child.wait();
        return {out, err};
    }
    std::string marker(const std::string& name) const { return kv_test::slurp(out_ / name); }
    std::string url(int port) const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    // Set by streams() alone; -1 until then, which no test expects as an exit code.
    int last_code_ = -1;
};

// Takes the chunk number as the script counts it, from 1 to 4: softened(1) reads CHUNKS[0]. With 0
// or 5 the index would leave the array.
std::string softened(int k) {
    return takes::soften_for_tts(CHUNKS[k - 1]);
}

}  // namespace

// One episode goes through four rounds, each building on the files the one before left: two shards
// at once, the same stretch again, one changed chunk, and takes or sidecars spoiled in different
// ways. The request log grows across the rounds, so asked() lists what was requested since the
// start.
TEST_F(Shard, TwoShardsSideBySideThenResumes) {
    engine(base_);
    engine(base_ + 1);
    // A shard that succeeds has to take the failure marker of its own stretch away, which is
    // checked below.
    kv_test::spit(out_ / "SHARD_1-2.fail", "an earlier failure");
    // Started as the voice step starts them: under its hold, which both share.
    auto hold = kv::lock::try_acquire(ep_ / ".korvane" / "lock", "episode voice 4");
    // `hold` lives until the end of the test, so the later rounds also run while this process has
    // the episode.
    ASSERT_TRUE(hold);
    // Comes before either start, since what a child inherits is settled at the moment it is
    // started.
    kv::lock::hand_to_children();
    kv::proc::Options o = options();
    o.output = kv::proc::Output::Merged;
    auto first = kv::proc::Child::start(argv(base_, 1, 2), o);
    // Both are started before the output of either is read; reading the first to its end before
    // this line would run them one after the other.
    auto second = kv::proc::Child::start(argv(base_ + 1, 3, 4), o);
    const std::string out1 = first.read_rest(kv::proc::after(120));
    const std::string out2 = second.read_rest(kv::proc::after(120));
    EXPECT_EQ(first.wait(), 0) << out1;
    EXPECT_EQ(second.wait(), 0) << out2;
    // The pattern leaves the port and the seconds open; the right port is checked just after. Dots
    // and brackets are escaped so that they match themselves.
    EXPECT_THAT(
        out1, ::testing::MatchesRegex("  shard chunks 1\\.\\.2 of 4   ->   http://127\\.0\\.0\\.1:[0-9]+/\n"
                                      "  Connecting to the speech engine\\.\\.\\.\n"
                                      "  IndexTTS-2\\.5 on http://127\\.0\\.0\\.1:[0-9]+: loaded \\(cpu\\)\n"
                                      "  \\[001/4\\] generated \\([0-9]+s\\)\n"
                                      "  \\[002/4\\] generated \\([0-9]+s\\)\n"
                                      "  shard 1\\.\\.2 DONE: 2 made, 0 already correct \\(skipped\\)\\.\n"));
    EXPECT_THAT(out1, HasSubstr(url(base_)));
    EXPECT_THAT(out2, HasSubstr("  shard chunks 3..4 of 4   ->   " + url(base_ + 1) + "\n"));
    // Each engine got its own shard's chunks, though both shards had the same EPISODE_TTS_SERVER.
    EXPECT_EQ(asked(base_), (std::vector<std::string>{"01.wav", "02.wav"}));
    EXPECT_EQ(asked(base_ + 1), (std::vector<std::string>{"03.wav", "04.wav"}));
    EXPECT_EQ(marker("SHARD_1-2.done"), "2 made, 0 skipped");
    EXPECT_EQ(marker("SHARD_3-4.done"), "2 made, 0 skipped");
    EXPECT_FALSE(fs::exists(out_ / "SHARD_1-2.fail"));
    for (int k = 1; k <= 4; ++k) {
        const fs::path take = out_ / ("0" + std::to_string(k) + ".wav");
        EXPECT_TRUE(takes::wav_ok(take)) << k;
        // The sidecar keeps the softened text, which lets a later run tell whether the take still
        // fits the script.
        EXPECT_EQ(takes::read_sidecar(take), softened(k)) << k;
    }
    // The loop above has soften_for_tts on the expected side, so it would pass whatever softening
    // did; this literal pins one result.
    EXPECT_EQ(softened(1), "The tide comes in and the marsh fills.");
    EXPECT_TRUE(fs::is_empty(elsewhere_));

    // Again: everything is current and nothing is asked.
    auto again = shard(base_, 1, 2);
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_THAT(again.output, HasSubstr("  shard 1..2 DONE: 0 made, 2 already correct (skipped).\n"));
    EXPECT_EQ(marker("SHARD_1-2.done"), "0 made, 2 skipped");
    EXPECT_EQ(asked(base_).size(), 2u);

    // A changed chunk text is recorded again alone; a take without a sidecar and one whose sidecar cannot be
    // decoded are adopted; a take under 20000 bytes and one whose sidecar holds the unsoftened text are not.
    std::vector<std::string> changed(std::begin(CHUNKS), std::end(CHUNKS));
    // Chunk 2 now differs from its sidecar while chunk 1 still agrees, hence "1 made, 1 skipped"
    // and a second "02.wav" at the end of the log.
    changed[1] = "Herons wait at the edge.";
    kv_test::spit(ep_ / "script.txt", script_of(changed));
    auto third = shard(base_, 1, 2);
    EXPECT_EQ(third.code, 0) << third.output;
    EXPECT_EQ(marker("SHARD_1-2.done"), "1 made, 1 skipped");
    EXPECT_EQ(asked(base_), (std::vector<std::string>{"01.wav", "02.wav", "02.wav"}));
    EXPECT_EQ(takes::read_sidecar(out_ / "02.wav"), "Herons wait at the edge.");

    fs::remove(takes::sidecar(out_ / "01.wav"));
    // The byte 0xFF occurs in no valid UTF-8 text, which is what makes this sidecar undecodable.
    kv_test::spit(takes::sidecar(out_ / "02.wav"), "Herons wait \xff");
    // One byte below the limit of 20000, the largest size that is still refused.
    fs::resize_file(out_ / "03.wav", 19999);
    kv_test::spit(takes::sidecar(out_ / "04.wav"), CHUNKS[3] + std::string(" "));
    kv_test::spit(ep_ / "script.txt", script_of(changed));
    auto fourth = shard(base_, 1, 4);
    EXPECT_EQ(fourth.code, 0) << fourth.output;
    // Takes 1 and 2 are adopted, 3 and 4 made, so the log gains just the last two names.
    EXPECT_EQ(marker("SHARD_1-4.done"), "2 made, 2 skipped");
    EXPECT_EQ(asked(base_), (std::vector<std::string>{"01.wav", "02.wav", "02.wav", "03.wav", "04.wav"}));
    // Adopting a take writes its sidecar anew, so the next run has a text to compare again.
    EXPECT_EQ(takes::read_sidecar(out_ / "01.wav"), softened(1));
    EXPECT_EQ(takes::read_sidecar(out_ / "02.wav"), "Herons wait at the edge.");
    EXPECT_TRUE(takes::wav_ok(out_ / "03.wav"));
}

// Shards started by hand share the episode lock as long as their stretches do not meet, with one
// line per shard in the lock file. The shard waiting on chunk 1 stays through both rounds, is then
// the holder that three kinds of comers run into, and last shows that its end frees the lock.
TEST_F(Shard, ShardsStartedByHandOnDisjointStretchesRecordTogetherAndShutOutTheRest) {
    fs::copy_file(KV_VOICETAKE, ep_ / "voicetake");
    const int third = kv_test::claim_ports(2);
    const int dead = third + 1;  // nothing ever answers there
    engine(base_);
    engine(base_ + 1);
    engine(third);
    const fs::path lock = ep_ / ".korvane" / "lock";
    kv::proc::Options o = options();
    o.output = kv::proc::Output::Merged;
    // A shard waiting for an engine that never comes holds chunk 1 all the while.
    auto waiting = kv::proc::Child::start(argv(dead, 1, 1), o);
    const auto deadline = kv::proc::after(120);
    // Starting the others earlier would race with this shard for the lock and upset the counts
    // below. The loop looks every 20 ms for at most 120 s; the assertion after it tells success
    // from running out of time.
    while (!kv::lock::held_by(lock, waiting.pid()) && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    ASSERT_TRUE(kv::lock::held_by(lock, waiting.pid()));

    // Two, then three shards more on the other stretches, started together by hand: all record.
    struct Stretch {
        int port;
        long long a, b;
    };
    // Both rounds cover chunks 2 to 4 without overlap and leave chunk 1 to the waiting shard. The
    // engine on `third` gets work in the second round alone, so its log ends up with the single
    // 04.wav.
    for (const std::vector<Stretch>& round :
         {std::vector<Stretch>{{base_, 2, 3}, {base_ + 1, 4, 4}},
          std::vector<Stretch>{{base_, 2, 2}, {base_ + 1, 3, 3}, {third, 4, 4}}}) {
        SCOPED_TRACE(round.size());
        // Without the removal the second round would find correct takes and skip them. Where there
        // is nothing to remove, fs::remove just returns false.
        for (int k = 2; k <= 4; ++k) fs::remove(out_ / ("0" + std::to_string(k) + ".wav"));
        std::vector<kv::proc::Child> shards;
        // All shards of a round are started before the first output is read, so that they can run
        // at the same time.
        for (const Stretch& s : round) shards.push_back(kv::proc::Child::start(argv(s.port, s.a, s.b), o));
        for (std::size_t i = 0; i < shards.size(); ++i) {
            const std::string said = shards[i].read_rest(kv::proc::after(120));
            EXPECT_EQ(shards[i].wait(), 0) << said;
            const std::string name = std::to_string(round[i].a) + "-" + std::to_string(round[i].b);
            // Both ends count: stretch 2-3 is 3 - 2 + 1 = 2 takes.
            EXPECT_EQ(marker("SHARD_" + name + ".done"),
                      std::to_string(round[i].b - round[i].a + 1) + " made, 0 skipped");
        }
        for (int k = 2; k <= 4; ++k)
            EXPECT_TRUE(takes::wav_ok(out_ / ("0" + std::to_string(k) + ".wav"))) << k;
        // Each shard that ended took its line out: only the waiting one is listed.
        EXPECT_EQ(kv::lock::shared_starts(lock).size(), 1u);
        EXPECT_TRUE(kv::lock::shared_starts(lock).contains(waiting.pid()));
    }
    EXPECT_EQ(asked(third), std::vector<std::string>{"04.wav"});

    // A shard whose stretch meets the waiting one's, voicetake and the voice step's hold are refused, naming
    // it.
    const std::string busy = "ERROR: episode 4 is busy\n  why : splitvoice --port " + std::to_string(dead) +
                             " --start 1 --end 1 (pid " + std::to_string(waiting.pid()) +
                             ") is working on it now\n";
    // 1..2 and 1..1 meet in chunk 1, and one shared chunk is enough for a refusal.
    auto overlapping = shard(base_, 1, 2);
    EXPECT_EQ(overlapping.code, 1);
    EXPECT_THAT(overlapping.output, HasSubstr(busy));
    // The refusal comes without a failure marker, so a marker still tells of a run that had its
    // stretch.
    EXPECT_FALSE(fs::exists(out_ / "SHARD_1-2.fail"));
    auto voicetake = kv::proc::run({(ep_ / "voicetake").string()}, options(), kv::proc::after(120));
    EXPECT_EQ(voicetake.code, 1);
    EXPECT_THAT(voicetake.output, HasSubstr(busy));
    kv::lock::Holder who;
    // This asks for the whole episode, so a single chunk held elsewhere keeps it out; `who` is
    // then filled with the holder.
    EXPECT_FALSE(kv::lock::try_acquire(lock, "episode voice 4", &who));
    EXPECT_EQ(who.pid, waiting.pid());

    waiting.send_signal(SIGTERM);
    // 143 is 128 plus 15, the number of SIGTERM. The shard must have ended before the lock is
    // looked at, as its line may stand there until then.
    EXPECT_EQ(waiting.wait_for(kv::proc::after(30)), 143);
    EXPECT_TRUE(kv::lock::shared_starts(lock).empty());
    EXPECT_TRUE(kv::lock::try_acquire(lock, "episode voice 4"));
}

// The pid in a scratch folder's name decides whether the folder may go. It stays if that process
// runs and, where the lock file lists the pid, has the start time recorded there. The four folders
// cover an ended process, a reused pid, one running as recorded and one running but not listed.
TEST_F(Shard, TheNextTakerSweepsTheTakesOfShardsThatAreGone) {
    fs::copy_file(KV_VOICETAKE, ep_ / "voicetake");
    engine(base_);
    const fs::path scratch = ep_ / ".korvane" / "scratch";
    const fs::path lock = ep_ / ".korvane" / "lock";
    // A process that has ended, one that runs under a pid the lock recorded for a shard started earlier (the
    // pid used again), and one that runs as recorded.
    auto ended = kv::proc::Child::start({"true"});
    // Read before wait(), which reaps the process and frees the number.
    const pid_t gone = ended.pid();
    ended.wait();
    auto reused = kv::proc::Child::start({"sleep", "600"});
    auto live = kv::proc::Child::start({"sleep", "600"});
    const auto folder = [&](pid_t pid) { return scratch / ("take-" + std::to_string(pid) + "-1"); };
    // A shard that records, and voicetake, which sweeps as it takes the episode (here it stops just after, at
    // the settings this folder lacks).
    const std::pair<std::vector<std::string>, bool> takers[] = {{argv(base_, 1, 1), true},
                                                                {{(ep_ / "voicetake").string()}, false}};
    for (const auto& [taker, records] : takers) {
        SCOPED_TRACE(taker.front());
        for (pid_t pid : {gone, reused.pid(), live.pid(), ::getpid()}) {
            // Made again for each taker, since the first one has already swept two of them away.
            fs::create_directories(folder(pid));
            kv_test::spit(folder(pid) / "07.wav", std::string(40000, 'w'));
        }
        // After the word "shared", each line holds a pid, its start time, the first and last chunk
        // and the command. The first start time is off by 1, so the running process is not the one
        // recorded; the second is exact. Chunks 9 and 8 stay clear of chunk 1, which the first
        // taker records.
        kv_test::spit(lock, "shared\n" + std::to_string(reused.pid()) + " " +
                                std::to_string(kv::proc::start_time(reused.pid()) + 1) +
                                " 9 9 splitvoice --port 1 --start 9 --end 9\n" + std::to_string(live.pid()) +
                                " " + std::to_string(kv::proc::start_time(live.pid())) +
                                " 8 8 splitvoice --port 1 --start 8 --end 8\n");
        const auto r = kv::proc::run(taker, options(), kv::proc::after(kv_test::WAIT_CEILING));
        EXPECT_EQ(r.code, records ? 0 : 1) << r.output;
        EXPECT_FALSE(fs::exists(folder(gone)));
        EXPECT_FALSE(fs::exists(folder(reused.pid())));
        EXPECT_TRUE(fs::exists(folder(live.pid()) / "07.wav"));
        // This test's own process is not in the lock file, but it is running, and that is enough
        // to keep its folder.
        EXPECT_TRUE(fs::exists(folder(::getpid()) / "07.wav"));
    }
    // Left alone, the sleepers would go on for up to ten minutes.
    for (auto* c : {&reused, &live}) {
        c->kill();
        c->wait();
    }
}

TEST_F(Shard, ClampedStretchesAndEmptyOnes) {
    engine(base_);
    // An end past the script is its last chunk (a start before 1 is refused with the usage).
    auto wide = shard(base_, 1, 9999);
    EXPECT_EQ(wide.code, 0) << wide.output;
    EXPECT_THAT(wide.output, HasSubstr("  shard chunks 1..4 of 4   ->   "));
    EXPECT_THAT(wide.output, HasSubstr("  shard 1..4 DONE: 4 made, 0 already correct (skipped).\n"));
    // The marker is named after the end as given, 9999, while the printed lines show the clamped
    // 4. Whoever looks for a marker needs the numbers from the command line.
    EXPECT_EQ(marker("SHARD_1-9999.done"), "4 made, 0 skipped");

    // Nothing of the stretch lies in the script: stopped before the engine (nothing listens on that port).
    const int silent = base_ + 1;
    // 5 lies past chunk 4, 3..2 runs backwards, and a script without chunks has nothing for 1..3.
    // The last case overwrites the script, so it has to stay last.
    for (const auto& [start, end, chunks, message] :
         {std::tuple{5, 9, 4, "empty range 5..9 for a 4-chunk script"},
          std::tuple{3, 2, 4, "empty range 3..2 for a 4-chunk script"},
          std::tuple{1, 3, 0, "empty range 1..3 for a 0-chunk script"}}) {
        if (chunks == 0) kv_test::spit(ep_ / "script.txt", "  \n");
        auto r = shard(silent, start, end);
        EXPECT_EQ(r.code, 1) << r.output;
        // Compared whole: no "shard chunks" line and no word of connecting comes before the error.
        EXPECT_EQ(r.output, std::string("  ERROR: ") + message + "\n");
        EXPECT_EQ(marker("SHARD_" + std::to_string(start) + "-" + std::to_string(end) + ".fail"), message);
    }
    EXPECT_EQ(asked(base_).size(), 4u);
}

TEST_F(Shard, AChunkFailingEveryAttemptIsNamedAndTheRestRecorded) {
    // The plan names one file, so 02 and 04 are made while each attempt at 03 gets a 500. The
    // shard goes on past the failure and reports it at the end with exit code 1.
    engine(base_, {{"takes", {{{"file", "03.wav"}, {"fault", "error"}, {"message", "out of memory"}}}}});
    auto r = shard(base_, 2, 4);
    EXPECT_EQ(r.code, 1) << r.output;
    // The same sentence goes into the output behind "  ERROR: " and into the marker without it.
    const std::string message =
        "shard 2..4: 2 made, 0 skipped, but chunk(s) 003 FAILED after retries. Check the server window on "
        "this port, "
        "then re-run - finished chunks are skipped.";
    for (int t = 1; t <= 3; ++t)
        EXPECT_THAT(r.output, HasSubstr("      attempt " + std::to_string(t) +
                                        "/3 failed: the speech engine answered 500: out of memory\n"));
    // One string spans both lines, so chunk 4 has to follow directly on the failure of chunk 3.
    EXPECT_THAT(
        r.output,
        HasSubstr("  [003/4] FAILED after retries - continuing with the rest\n  [004/4] generated ("));
    EXPECT_THAT(r.output, ::testing::EndsWith("  ERROR: " + message + "\n"));
    EXPECT_EQ(marker("SHARD_2-4.fail"), message);
    EXPECT_FALSE(fs::exists(out_ / "SHARD_2-4.done"));
    EXPECT_TRUE(takes::wav_ok(out_ / "02.wav"));
    EXPECT_FALSE(fs::exists(out_ / "03.wav"));
    EXPECT_TRUE(takes::wav_ok(out_ / "04.wav"));
}

TEST_F(Shard, BadCommandLinesAndMissingSettingsTouchNoMarker) {
    // A run that got as far as recording chunks 1 to 2 would replace this marker; finding it
    // unchanged at the end shows that these calls stop before that.
    kv_test::spit(out_ / "SHARD_1-2.done", "2 made, 0 skipped");
    const std::string usage = "usage: splitvoice [-h] --port PORT --start START --end END\n";
    // Each pair is a command line and the error expected after the usage. An option is not taken
    // as the value of --start, --por does not pass for --port, and 99999999999, which is beyond 32
    // bits, is refused and not cut down. A zero does parse as a number and so gets a message of
    // its own.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--port", "7861", "--start", "1"}, "the following arguments are required: --end"},
        {{}, "the following arguments are required: --port, --start, --end"},
        {{"--port", "x", "--start", "1", "--end", "2"}, "argument --port: invalid int value: 'x'"},
        {{"--port", "7861", "--start", "1.5", "--end", "2"}, "argument --start: invalid int value: '1.5'"},
        // Out of range or not plain digits: refused, never read as chunk 1.
        {{"--port", "7861", "--start", "-1", "--end", "2"}, "argument --start: invalid int value: '-1'"},
        {{"--port", "7861", "--start", "0", "--end", "2"},
         "argument --start: 0 is not a chunk number (chunks count from 1)"},
        {{"--port", "7861", "--start", "1", "--end=0"},
         "argument --end: 0 is not a chunk number (chunks count from 1)"},
        {{"--port", "7861", "--start", " 1", "--end", "2"}, "argument --start: invalid int value: ' 1'"},
        {{"--port", "7861", "--start", "+1", "--end", "2"}, "argument --start: invalid int value: '+1'"},
        {{"--port", "7861", "--start", "1", "--end", "99999999999"},
         "argument --end: invalid int value: '99999999999'"},
        {{"--port", "7861", "--start", "--end", "2"}, "argument --start: expected one argument"},
        {{"--por", "7861", "--start", "1", "--end", "2"}, "the following arguments are required: --port"},
        {{"--port", "7861", "--start", "1", "--end", "2", "extra"}, "unrecognized arguments: extra"},
    };
    for (const auto& [args, error] : bad) {
        const auto [out, err] = streams(args);
        // 2 stands for a bad command line, 1 for the missing settings further down.
        EXPECT_EQ(last_code_, 2) << error;
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, usage + "splitvoice: error: " + error + "\n");
    }
    // -h is answered although --start and --end are missing, on stdout and with code 0.
    const auto [help, none] = streams({"--port", "1", "-h"});
    EXPECT_EQ(last_code_, 0);
    EXPECT_EQ(help, usage +
                        "\noptions:\n"
                        "  -h, --help     show this help message and exit\n"
                        "  --port PORT\n"
                        "  --start START  first chunk (1-indexed, inclusive)\n"
                        "  --end END      last chunk (1-indexed, inclusive)\n");
    EXPECT_EQ(none, "");

    // The first setting found nowhere is the one named, before the command line is read.
    const auto [out, err] =
        streams({"--port", "7861", "--start", "1", "--end", "2"},
                {{"EPISODE_VOICE_REF", std::nullopt}, {"EPISODE_TTS_SERVER", std::nullopt}});
    EXPECT_EQ(last_code_, 1);
    EXPECT_EQ(out, "");
    EXPECT_THAT(
        err, ::testing::StartsWith("ERROR: EPISODE_VOICE_REF is not set, so this script does not know where "
                                   "your narrator reference clip is.\n  why : "));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    // On its own --bad would be a usage error with code 2; the 1 shows that the settings are
    // looked at first.
    const auto [out2, err2] = streams({"--bad"}, {{"EPISODE_TTS_SERVER", std::nullopt}});
    EXPECT_EQ(last_code_, 1);
    EXPECT_THAT(err2, HasSubstr("ERROR: EPISODE_TTS_SERVER is not set"));
    EXPECT_EQ(marker("SHARD_1-2.done"), "2 made, 0 skipped");
    // A single entry in the folder: none of the calls added a marker or anything else.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}
