// The factory bridge against a stand-in factory program: finding, checking, the parity gate's accepting,
// refusing (both phrases), crashing and failing runs, and the anchor gate's span expansion.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/interrupt.h"
#include "kvbase/errors.h"
#include "kvbase/write_gates.h"
#include "support/temp_dir.h"
#include "support/wait.h"

using namespace kvbase::write_gates;
namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::TempDir;

namespace {

// Writes the single byte "x" after making the missing parent folders. A file created this way has
// no execute bit, so find_epbuild returns it while load_epbuild on it throws; the tests below use
// both.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// The tests steer the fake builder through environment variables: KV_FAKE_EPBUILD_MODE picks how
// it behaves, KV_FAKE_EPBUILD_LOG names the file that log() reads back, and TMPDIR decides where
// staging folders go. The environment belongs to the whole process, so two of these tests must not
// run at once in one process.
class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // TMPDIR points at a folder of this test's own that starts empty, which lets TearDown take
        // any entry found in it as something the bridge left behind.
        tmp_ = root_ / "tmp";
        fs::create_directories(tmp_);
        // The value is copied into a string before setenv runs, because the pointer getenv returns
        // may not survive a change to the variable. An unset TMPDIR is kept as an empty string.
        old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        ::setenv("KV_FAKE_EPBUILD_LOG", (root_ / "log.txt").c_str(), 1);
        mode("accept");
        // The program is set directly, without load_epbuild, so the gate tests do not depend on
        // the checks made while loading.
        factory_.program = KV_FAKE_EPBUILD;
    }
    void TearDown() override {
        // Nothing the bridge staged is left behind.
        EXPECT_TRUE(fs::is_empty(tmp_));
        // Unset and empty were saved alike, so both end up unset here.
        if (old_tmpdir_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        ::unsetenv("KV_FAKE_EPBUILD_LOG");
        ::unsetenv("KV_FAKE_EPBUILD_MODE");
    }
    // A child process gets its environment when it starts, so a new mode counts for runs started
    // after this call and holds until the next one.
    static void mode(const char* m) { ::setenv("KV_FAKE_EPBUILD_MODE", m, 1); }
    // Reads the file again on each call, which lets a test poll it while the builder is still
    // running.
    std::string log() const { return slurp(root_ / "log.txt"); }

    // Starts from the built-in defaults and overwrites three numbers without calling rescale, so
    // the other fields, such as the parts, keep what the defaults gave them.
    static Shape shape(long long chunks, long long lo = 19000, long long hi = 21500) {
        Shape s = resolve_shape(nullptr, nullptr);
        s.chunk_count = chunks;
        s.word_min = lo;
        s.word_max = hi;
        return s;
    }

    // Must stay above root_: members are initialised in the order they are declared, and root_ is
    // copied from this one's path.
    TempDir scratch_{"kv_gates_test"};
    const fs::path root_ = scratch_.path;
    fs::path tmp_;
    std::string old_tmpdir_;
    Factory factory_;
};

}  // namespace

TEST_F(FactoryTest, FindsTheProgram) {
    const fs::path dir = root_ / "factory";
    EXPECT_EQ(find_epbuild("", ""), "");
    // The folder has not been made yet, and a missing folder gives an empty answer, not an error.
    EXPECT_EQ(find_epbuild("", dir.string()), "");
    touch(dir / "epbuild");
    // Spaces around the configured folder are trimmed, and a program lying directly in the folder
    // is accepted while there is no builder/epbuild.
    EXPECT_EQ(find_epbuild("", "  " + dir.string() + " "), (dir / "epbuild").string());
    touch(dir / "builder" / "epbuild");
    // Both files exist now, and the one under builder/ is preferred.
    EXPECT_EQ(find_epbuild("", dir.string()), (dir / "builder" / "epbuild").string());
    // tools.epbuild wins, even when it names nothing.
    EXPECT_EQ(find_epbuild((root_ / "nowhere").string(), dir.string()), "");
    EXPECT_EQ(find_epbuild("  " + std::string(KV_FAKE_EPBUILD) + "  ", dir.string()), KV_FAKE_EPBUILD);
    const Json settings = {{"tools", {{"epbuild", ""}, {"factory_dir", dir.string()}}}};
    // An empty tools.epbuild counts as not given, so the folder answers. A path that is given but
    // missing, as above, does not fall back to the folder.
    EXPECT_EQ(find_epbuild(&settings), (dir / "builder" / "epbuild").string());
    EXPECT_EQ(find_epbuild(nullptr), "");
}

TEST_F(FactoryTest, LoadsAndChecksTheProgram) {
    // No path and a path to nothing both give an empty result. Exceptions are kept for a file that
    // exists but fails the check.
    EXPECT_FALSE(load_epbuild(""));
    EXPECT_FALSE(load_epbuild((root_ / "nowhere").string()));
    const auto f = load_epbuild(KV_FAKE_EPBUILD);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->program, KV_FAKE_EPBUILD);
    EXPECT_TRUE(f->unusable.empty());

    mode("lacks_append");
    try {
        load_epbuild(KV_FAKE_EPBUILD);
        // FAIL returns from the test function, so a load that wrongly succeeds also ends the
        // checks that follow.
        FAIL() << "no error";
    } catch (const kvbase::errors::KVError& e) {
        EXPECT_STREQ(e.what(), "the build factory's epbuild is not the expected one");
        EXPECT_EQ(e.why(), std::string(KV_FAKE_EPBUILD) + " has no append_to_chunks()");
        EXPECT_EQ(e.fix(), "point tools.factory_dir at the folder holding the Korvane");
    }
    mode("query_fails");
    try {
        load_epbuild(KV_FAKE_EPBUILD);
        FAIL() << "no error";
    } catch (const kvbase::errors::KVError& e) {
        EXPECT_STREQ(e.what(), "the build factory's epbuild could not be imported");
        // Only this stretch of the reason is compared, so text may stand before and after it.
        EXPECT_NE(e.why().find("exited with status 2: cannot start: broken install"), std::string::npos)
            << e.why();
    }
    // A file that is not a program cannot be run.
    const fs::path text_file = root_ / "epbuild";
    touch(text_file);
    EXPECT_THROW(load_epbuild(text_file.string()), kvbase::errors::KVError);
}

TEST_F(FactoryTest, ConfiguredButUnusableSaysSoOnceAndTheOwnGatesRun) {
    const fs::path text_file = root_ / "epbuild";
    touch(text_file);
    const Json settings = {{"tools", {{"epbuild", text_file.string()}}}};
    // The same text file makes load_epbuild throw; open_factory catches that and returns a factory
    // whose unusable text holds the error, so a bad setting does not stop the run.
    const auto f = open_factory(&settings);
    ASSERT_TRUE(f);
    EXPECT_NE(f->unusable.find("the build factory's epbuild could not be imported: "), std::string::npos)
        << f->unusable;
    const Json none = Json::object();
    EXPECT_FALSE(open_factory(&none));

    Package p;
    p.parts_text = {"CHUNK 1\nThe river runs on."};
    p.spans = Json::parse(R"([{"start": 1, "name": "River", "queries": ["a", "b"]}])");
    Shape s = shape(1);
    const auto results = run_all(p, s, &*f);
    // The results are read by position: 7 is the parity gate and 8 the anchor gate. Adding or
    // moving a gate in run_all shifts these numbers, and the name checks then show it.
    const auto& parity = results[7];
    EXPECT_EQ(parity.name, "factory_parity");
    EXPECT_TRUE(parity.ok);
    EXPECT_TRUE(parity.skipped);
    EXPECT_NE(parity.message.find(
                  "is configured but cannot be used (the build factory's epbuild could not be imported"),
              std::string::npos)
        << parity.message;
    EXPECT_EQ(results[8].name, "anchor_gap");
    // With the factory unusable, the anchor gate answers from its own check and does not repeat
    // the notice.
    EXPECT_EQ(results[8].source, "native");
    int mentions = 0;
    for (const auto& r : results) mentions += r.message.find("cannot be used") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

TEST_F(FactoryTest, ParityWithoutAFactoryIsASkip) {
    const auto r = gate_factory_parity({"CHUNK 1\nx"}, 1, shape(220), nullptr);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.skipped);
    EXPECT_EQ(r.source, "epbuild");
    EXPECT_EQ(r.message, "no build factory is configured, so only the writer's own gates ran");
}

TEST_F(FactoryTest, ParityStagesThePartsAndAccepts) {
    const auto r = gate_factory_parity({"CHUNK 1\nOne.\r\n", "CHUNK 2\nTwo.", "CHUNK 3\nThr\u00e9e."}, 7,
                                       shape(220), &factory_);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.skipped);
    EXPECT_EQ(r.source, "epbuild");
    EXPECT_EQ(r.message, "the factory's own gate accepts this script");
    const std::string seen = log();
    // The episode number 7 is passed as an argument and also used in the staged names, where parts
    // count from 1.
    EXPECT_NE(seen.find(" 7 ep7_p1.txt ep7_p2.txt ep7_p3.txt\n"), std::string::npos) << seen;
    // One newline is added to each part as it stands: "One.\r\n" becomes "One.\r\n\n", with the
    // carriage return kept, while the third part, which had no line end, gets its only one.
    EXPECT_NE(seen.find("file ep7_p1.txt: CHUNK 1\nOne.\r\n\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("file ep7_p3.txt: CHUNK 3\nThr\u00e9e.\n"), std::string::npos) << seen;
    // It ran inside the staging folder, which is gone now.
    const auto cwd_at = seen.find("cwd: ");
    // The path starts after the five characters of "cwd: " and runs to the end of that line.
    const std::string cwd = seen.substr(cwd_at + 5, seen.find('\n', cwd_at) - cwd_at - 5);
    EXPECT_NE(cwd.find("/kv_parity_"), std::string::npos);
    EXPECT_NE(seen.find("private: yes\n"), std::string::npos);  // mode 0700
    EXPECT_FALSE(fs::exists(cwd));
}

TEST_F(FactoryTest, ParityReadsRefusals) {
    struct Case {
        const char* mode;
        Shape shape;
        bool ok, skipped;
        std::string message;
    };
    // "chunks" and "band" each appear twice. A refusal over a fixed number is a skip when the
    // episode's shape differs from the factory's (90 against 220 chunks, 15000-17000 against
    // 19000-21500 words) and a failure when the shape is the factory's own.
    const Case cases[] = {
        {"chunks", shape(90), true, true,
         "the factory's own gate is fixed at 220 chunks and this episode is configured for 90 chunks, so "
         "parity could "
         "not be checked. Keep the factory's format, or change the literals in epbuild.assemble_script to "
         "match."},
        {"chunks", shape(220), false, false, "script has 150 chunks, need exactly 220"},
        {"band", shape(220, 15000, 17000), true, true,
         "the factory's own gate is fixed at 19000-21500 words and this episode is configured for "
         "15000-17000 words, so "
         "parity could not be checked."},
        {"band", shape(220), false, false, "word count 12000 is outside the band: band is 19000-21500"},
        {"refuse", shape(220), false, false, "CHUNK 3 is empty"},
        {"crash", shape(220), false, false,
         "the factory's builder raised Crash: killed by signal 6 (SIGABRT)"},
        {"error", shape(220), false, false, "the factory's builder raised ValueError: part 2 is not UTF-8"},
        {"silent_exit", shape(220), false, false, "the factory's builder raised SystemExit: "},
        {"status", shape(220), false, false,
         "the factory's builder raised RuntimeError: exited with status 7: odd"},
    };
    for (const auto& c : cases) {
        mode(c.mode);
        const auto r = gate_factory_parity({"CHUNK 1\nx"}, 3, c.shape, &factory_);
        EXPECT_EQ(r.ok, c.ok) << c.mode << ": " << r.message;
        EXPECT_EQ(r.skipped, c.skipped) << c.mode;
        EXPECT_EQ(r.source, "epbuild");
        // rfind from position 0 tests for a prefix, so a message may go on after the text in the
        // table.
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << c.mode << ": " << r.message;
    }
    mode("hang");
    // The short limit goes on a copy, so the fixture's factory keeps its own. A run that exceeds
    // it is a failed verdict, unlike a mismatch of format.
    Factory slow = factory_;
    slow.timeout_seconds = 0.3;
    const auto r = gate_factory_parity({"CHUNK 1\nx"}, 3, shape(220), &slow);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("the factory's builder raised TimeoutError", 0), 0u) << r.message;
}

TEST_F(FactoryTest, RunnerFitsTheShapeBeforeParity) {
    // A factory fixed at 220 chunks refuses a six-chunk script; the runner's shape is fitted to six, so the
    // verdict is a difference of format, not a failure.
    mode("chunks");
    Package p;
    p.parts_text = {"CHUNK 1\nA snow leopard waits.\nCHUNK 2\nThe leopard climbs.",
                    "CHUNK 3\nThe river runs on."};
    p.spans = Json::parse(R"([{"start": 1, "name": "Snow leopard", "queries": ["a", "b"]}])");
    // Starts at the default 220 chunks. The two parts hold three chunks between them, and run_all
    // writes that 3 into s itself, which is why s is not const and is read after the call.
    Shape s = resolve_shape(nullptr, nullptr);
    const auto results = run_all(p, s, &factory_, 4);
    EXPECT_EQ(s.chunk_count, 3);
    EXPECT_TRUE(results[7].skipped) << results[7].message;
    EXPECT_NE(results[7].message.find("this episode is configured for 3 chunks"), std::string::npos);
}

TEST_F(FactoryTest, AnchorGateAsksTheFactory) {
    const Json spans = Json::parse(R"([{"start": 1, "name": "Owl", "footage": "owls", "queries": ["owl"]},
                                        {"start": 3, "name": "Fox", "queries": ["fox", "den", "cub"]}])");
    const Shape s = shape(6);
    // Once the native checks pass, the factory gives the verdict, and the source says so.
    auto r = gate_anchor_gap(spans, s, &factory_);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.source, "epbuild");
    const std::string seen = log();
    // The expected line is built with spans_to_tuples, so this shows that the table reaches the
    // program in that function's form.
    EXPECT_NE(seen.find("tuples: " + kv::json::dumps(spans_to_tuples(spans)) + "\n"), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("spans.json 6\n"), std::string::npos) << seen;

    mode("span_refuse");
    r = gate_anchor_gap(spans, s, &factory_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "span 3 overlaps");
    EXPECT_EQ(r.target, "spans");
    EXPECT_EQ(r.source, "epbuild");

    mode("crash");
    r = gate_anchor_gap(spans, s, &factory_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("the factory's builder raised Crash", 0), 0u);

    // The native checks come first: the factory is not asked about a table that fails them.
    mode("accept");
    Json late = spans;
    // Moving the first span from chunk 1 to chunk 2 leaves chunk 1 without an anchor. The fake
    // would accept, so a refusal marked native can only come from the check made before it.
    late[0]["start"] = 2;
    r = gate_anchor_gap(late, s, &factory_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.source, "native");
}

TEST_F(FactoryTest, CtrlCDuringTheFactoryIsNotAVerdict) {
    // Without a handler, SIGINT would by default end the whole test process.
    kv::install_sigint_handler();
    kv::acknowledge_interrupts();
    // The builder has to be still running when the signal arrives, and this mode gives the second
    // thread time to send it.
    mode("hang");
    // Pressed once the builder is running (it notes its arguments in the log first).
    const std::size_t seen = log().size();
    // The gate call blocks this thread, so another one has to send the signal. It searches the log
    // from the size noted above, so an older line cannot set it off early.
    std::thread presser([&] {
        kv_test::eventually([&] { return log().find("argv: assemble_script", seen) != std::string::npos; });
        ::kill(::getpid(), SIGINT);
    });
    // An interrupt has to leave the gate as an exception; a result with ok set to false would read
    // as the factory refusing the script.
    EXPECT_THROW(gate_factory_parity({"CHUNK 1\nx"}, 1, shape(220), &factory_), kv::Interrupted);
    // The expectation above does not end the test when it fails, so this join is still reached.
    // Destroying a thread that has not been joined would terminate the program.
    presser.join();
    // TearDown checks that the staging folder went with it.
}
