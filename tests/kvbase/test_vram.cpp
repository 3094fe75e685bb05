// The card reader: reading the driver's answer, the probe record, the engine ladder, the judge's room, the
// shard plan, the one plain line, the episode's chunk count and the command line.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <system_error>

#include "common/interrupt.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/step_fixture.h"
#include "kvbase/vram.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

using namespace kvbase::vram;
using kv::json::Json;

// Hands probe a fixed driver answer in place of a started process. The command and the time limit
// are ignored, and the lambda captures by value, so the strings are still there when probe calls
// it after this function has returned.
SmiRunner answering(int code, std::string out, std::string err = "") {
    return [=](const std::vector<std::string>&, int) { return SmiAnswer{code, out, err}; };
}

TEST(Vram, MemoryFields) {
    // A bare number counts as MiB, and GB is read the same as GiB: 12.5 GB gives 12.5 x 1024 =
    // 12800. Case and the blank before the unit don't matter. Zero, a negative, a thousands comma
    // or an unlisted unit such as KiB yields no figure at all, never a partial one.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"24463 MiB", 24463.0},
        {"24463", 24463.0},
        {"24463mib", 24463.0},
        {"24 GB", 24576.0},
        {"24 GiB", 24576.0},
        {"12.5 GB", 12800.0},
        {"2048 MB", 2048.0},
        {"[N/A]", std::nullopt},
        {"0 MiB", std::nullopt},
        {"24463 KiB", std::nullopt},
        {"-1 MiB", std::nullopt},
        {"24,463 MiB", std::nullopt},
        {std::string(400, '9') + " MiB", std::nullopt},  // beyond a floating number: no figure
    };
    // Exact comparison is fine here, since each expected size is a whole number that a double
    // holds exactly.
    for (const auto& [field, mib] : cases) EXPECT_EQ(_to_mib(field), mib) << field;
}

TEST(Vram, ProbeReadsTheLargestCard) {
    // Each row is cut at its last comma, so a name may hold commas itself. A row with an empty
    // name still counts as a card, under the name "GPU", while a row without a size is dropped:
    // four rows, three cards.
    Probe p = probe(answering(0, "Card One, 24564 MiB\nA, B, 8192 MiB\n, 8192 MiB\nbad line\n"));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.cards.size(), 3u);
    EXPECT_EQ(p.cards[1].name, "A, B");
    EXPECT_EQ(p.cards[2].name, "GPU");
    EXPECT_EQ(p.name(), "Card One");
    // 24564 / 1024 is exactly 23.98828125, so the reading is kept unrounded here; only the nominal
    // figure below is rounded to a whole number.
    EXPECT_DOUBLE_EQ(*p.gib(), 23.98828125);
    EXPECT_EQ(*p.nominal_gb(), 24);
    EXPECT_EQ(Card({"x", 24064}).nominal_gb(), 24);  // exactly 23.5 GiB rounds up
    // A driver's nonsense size never wraps round into a negative one.
    EXPECT_EQ(Card({"x", 4.0e12}).nominal_gb(), 3906250000LL);
    // The nominal size is capped at 10^15. Converting 1.0e300 / 1024 straight to a 64-bit integer
    // would be undefined behaviour, so the limit has to apply before the cast.
    EXPECT_EQ(Card({"x", 1.0e300}).nominal_gb(), 1000000000000000LL);
    // The first 16 characters reach just past the number, enough to show that the sentence prints
    // the wide value in full rather than a narrowed int.
    EXPECT_EQ(line(Probe{true, {Card{"Huge", 4.0e12}}, ""}, 3, "card").substr(0, 16), "3906250000 GB ca");

    // Only the first line of the error text that isn't blank goes into the reason, with its outer
    // blanks trimmed, so the reason stays on one line.
    EXPECT_EQ(probe(answering(9, "", "  driver gone\nmore\n")).reason,
              "the graphics driver returned an error: driver gone");
    // Status 0 is not enough for success: with no readable card the probe still fails, with a
    // reason that differs from the one for an error status.
    EXPECT_EQ(probe(answering(0, "[N/A]\n")).reason, "the graphics driver answered nothing this could read");
    // A lone carriage return ends a line too, so "first\rsecond" gives "first", and the blank
    // lines ahead of it are skipped.
    EXPECT_EQ(probe(answering(9, "", "\r\n \r\nfirst\rsecond\n")).reason,
              "the graphics driver returned an error: first");
    // A long error line is cut to 160 characters, which bounds the length of the reason.
    EXPECT_EQ(probe(answering(9, "", std::string(200, 'x') + "\nnext")).reason,
              "the graphics driver returned an error: " + std::string(160, 'x'));
    // Readable cards outweigh the exit status: status 3 with one good row leaves the reason empty,
    // and the warning text is not reported.
    EXPECT_EQ(probe(answering(3, "Card One, 8192 MiB\n", "warning")).reason, "");  // a card and a bad status
}

TEST(Vram, RunnerFailuresBecomeReasons) {
    // Taking the error as auto keeps its exact type through the copy and the throw. A
    // std::exception parameter would slice it, and probe, which picks its reason by type, would
    // then see only the base class.
    auto throwing = [](auto error) {
        return [error](const std::vector<std::string>&, int) -> SmiAnswer { throw error; };
    };
    // Only the time-out's own type says "did not answer": a message that merely reads "timeout" does not.
    EXPECT_EQ(probe(throwing(SmiTimeout("slow")), 7).reason, "the graphics driver did not answer within 7s");
    EXPECT_EQ(probe(throwing(std::runtime_error("timeout"))).reason,
              "the GPU could not be read (RuntimeError: timeout)");
    // The reason joins a type label with what(). For a system_error that text is the given prefix,
    // a colon and the category's message for the code, hence "pipe: Input/output error".
    EXPECT_EQ(probe(throwing(std::system_error(EIO, std::generic_category(), "pipe"))).reason,
              "the GPU could not be read (OSError: pipe: Input/output error)");
    // A start failure with ENOENT means the tool itself is missing, so it gets its own sentence
    // instead of the general "could not be read" form.
    EXPECT_EQ(probe(throwing(kv::proc::StartError("no such file", ENOENT))).reason,
              "nvidia-smi is not on this machine, so no NVIDIA driver was found");
    // An interrupt is the one error here that probe must let through. Turned into a reason, it
    // would be swallowed and the program would carry on after being told to stop.
    EXPECT_THROW(probe(throwing(kv::Interrupted())), kv::Interrupted);
}

TEST(Vram, ADriverThatHangsIsEndedAtTheLimit) {
    kv_test::TempDir dir("kv-vram-slow");
    // exec makes the sleep take over the shell's process, so ending the started process ends the
    // sleep as well. The full path to sleep is needed because PATH is about to hold nothing but
    // this folder.
    kv_test::spit(dir.path / "nvidia-smi", "#!/bin/sh\nexec /bin/sleep 600\n");
    std::filesystem::permissions(dir.path / "nvidia-smi", std::filesystem::perms::owner_all);
    kvtest::EnvVar path("PATH", dir.path.string());
    const auto start = std::chrono::steady_clock::now();
    // A null runner makes probe start the real command, found through PATH, with a limit of one
    // second.
    EXPECT_EQ(probe(nullptr, 1).reason, "the graphics driver did not answer within 1s");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kv_test::SOON) << "the limit, not the driver's end";
}

TEST(Vram, ProbeRecordAndTextForm) {
    // The record rounds GiB to two decimals, the nominal size to a whole number, and cuts MiB down
    // to an integer. So 8192.9 MiB shows as 8192, and its 8.0009 GiB as 8.0.
    const struct {
        double mib;
        double gib;
        int nominal;
        const char* text;
    } cards[] = {
        {24564, 23.99, 24, "Card('Card One', 24564)"}, {24576, 24.0, 24, "Card('Card One', 24576)"},
        {1152, 1.12, 1, "Card('Card One', 1152)"},  // 1.125 exactly: the tie goes to the even digit
        {1408, 1.38, 1, "Card('Card One', 1408)"},  // 1.375 exactly
        {8192.9, 8.0, 8, "Card('Card One', 8192)"},
    };
    for (const auto& c : cards) {
        const Card card{"Card One", c.mib};
        EXPECT_EQ(to_string(card), c.text);
        const Json d = Probe{true, {card}, ""}.as_dict();
        // Compared as doubles without tolerance, so the rounding must land on the very value the
        // literal has, not merely near it.
        EXPECT_EQ(d["gib"].get<double>(), c.gib) << c.mib;
        EXPECT_EQ(d["nominal_gb"], c.nominal) << c.mib;
        EXPECT_EQ(d["cards"][0]["mib"], static_cast<long long>(c.mib));
    }
    // Text holding both kinds of quote is wrapped in single quotes, with only the single quote
    // escaped.
    EXPECT_EQ(to_string(Card{"it's \"x\"", 1}), R"(Card('it\'s "x"', 1))");

    // Two cards of equal size: the first one listed supplies the name. Comparing the dumped string
    // also fixes the order of the keys, not just their values.
    const Json two = Probe{true, {{"A", 12288}, {"B", 12288}}, ""}.as_dict();
    EXPECT_EQ(kv::json::dumps(two),
              R"({"ok": true, "reason": "", "name": "A", "gib": 12.0, "nominal_gb": 12, "card_count": 2, )"
              R"("cards": [{"name": "A", "mib": 12288, "gib": 12.0, "nominal_gb": 12}, )"
              R"({"name": "B", "mib": 12288, "gib": 12.0, "nominal_gb": 12}]})");
    // A failed probe keeps the same keys as a good one. The sizes become null rather than 0, so a
    // reader can tell "not known" from a real figure.
    EXPECT_EQ(
        kv::json::dumps(Probe{false, {}, "why"}.as_dict()),
        R"({"ok": false, "reason": "why", "name": "", "gib": null, "nominal_gb": null, "card_count": 0, )"
        R"("cards": []})");
}

TEST(Vram, LadderRoomAndOverride) {
    EXPECT_EQ(decide(std::nullopt), 1);
    // NaN is treated like a missing reading and gets the lowest rung. It compares false with every
    // threshold, so a ladder tested from the wrong side could otherwise fall through to the top
    // one.
    EXPECT_EQ(decide(std::nan("")), 1);
    EXPECT_EQ(decide(29.9), 1);
    // Each threshold belongs to the rung above it: 29.9 gives one engine, 30.0 gives two, 46.0
    // gives three. However large the card, the ladder stops at three.
    EXPECT_EQ(decide(30.0), 2);
    EXPECT_EQ(decide(46.0), 3);
    EXPECT_EQ(decide(200.0), 3);
    // The pair holds whether the room suffices and how much is needed: 22 with one engine, 34 with
    // two. The need is reported even when the card's size is unknown, and the answer is then no.
    EXPECT_EQ(judge_room(24.0, 1), std::make_pair(true, 22.0));
    EXPECT_EQ(judge_room(31.8, 2), std::make_pair(false, 34.0));
    EXPECT_EQ(judge_room(std::nullopt, 1), std::make_pair(false, 22.0));
    for (const auto& [text, want] :
         std::vector<std::pair<std::string, std::optional<int>>>{{"2", 2},
                                                                 {" 4 ", 4},
                                                                 {"+3", 3},
                                                                 {"AUTO", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"0", std::nullopt},
                                                                 {"5", std::nullopt},
                                                                 {"2.5", std::nullopt},
                                                                 {"two", std::nullopt},
                                                                 {"3x", std::nullopt}}) {
        // The whole value, less outer blanks, must be an integer from 1 to 4. Anything else counts
        // as no override and is not clamped, so "5" does not become 4. Four is allowed here
        // although the ladder itself never goes past three.
        std::map<std::string, std::string> env = {{"EPISODE_ENGINES", text}};
        EXPECT_EQ(override(&env), want) << text;
    }
}

TEST(Vram, ShardPlan) {
    // 220 chunks over 3 engines is 73 each with one left over, and leftovers go to the first
    // engines: 74, 73, 73. Ranges are inclusive and start at 1, and ports count up from 7860.
    EXPECT_EQ(plan(220, 3), (ShardPlan{{7860, 1, 74}, {7861, 75, 147}, {7862, 148, 220}}));
    // No engine gets an empty range: four engines with two chunks make a plan of two entries.
    EXPECT_EQ(plan(2, 4, 9000), (ShardPlan{{9000, 1, 1}, {9001, 2, 2}}));
    // An engine count of 0 is raised to 1, so the chunks are still covered and nothing is divided
    // by zero.
    EXPECT_EQ(plan(10, 0), (ShardPlan{{7860, 1, 10}}));
    EXPECT_TRUE(plan(0, 3).empty());
}

TEST(Vram, PlainLine) {
    Probe one{true, {{"RTX A", 24576}}, ""};
    EXPECT_EQ(line(one, 1, "detected"),
              "24 GB card detected (RTX A): running 1 speech engine, which runs the whole pipeline.");
    // Together the cards hold 60 GB, yet the line names 48 GB and "Big", though that card comes
    // second in the list.
    Probe two{true, {{"Small", 12288}, {"Big", 49152}}, ""};
    EXPECT_EQ(line(two, 3, "detected"),
              "48 GB card detected (Big): running 3 speech engines in parallel. 2 GPUs found; the largest "
              "single card "
              "decides, never their total.");
    // An empty reason is replaced by "no reason given", so the brackets are never left blank.
    EXPECT_EQ(line(Probe{}, 1, "unknown"),
              "GPU VRAM could not be read (no reason given): running 1 speech engine, the safe choice.");
    // With the source "forced" the card's size and name are left out of the sentence, even though
    // the probe succeeded.
    EXPECT_EQ(line(one, 4, "forced"),
              "Engine count chosen by hand, not by the card: running 4 speech engines.");
}

TEST(Vram, ChunkCountFromTheMapDataFile) {
    kv_test::TempDir dir("kv-vram");
    const auto map = dir.path / VISUAL_MAP_FILE;
    // Only a JSON object whose N_CHUNKS is a non-negative integer fitting an int counts; anything
    // else gives the default of 220. A leading byte order mark is tolerated. 0 is returned as it
    // stands, and 4294967296, which is 2^32, must be refused because narrowing to 32 bits would
    // turn it into 0.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {std::nullopt, 220},
        {R"({"version": 1, "episode": 3, "N_CHUNKS": 96, "CREATURES": []})", 96},
        {"\xEF\xBB\xBF{\"N_CHUNKS\": 12}", 12},
        {R"({"N_CHUNKS": 0})", 0},
        {R"({"N_CHUNKS": "96"})", 220},
        {R"({"N_CHUNKS": 9.5})", 220},
        {R"({"N_CHUNKS": true})", 220},
        {R"({"N_CHUNKS": -4})", 220},
        {R"({"N_CHUNKS": 4294967296})", 220},
        {R"({"N_CHUNKS": null})", 220},
        {R"({"chunks": 96})", 220},
        {R"([96])", 220},
        {"N_CHUNKS = 96\n", 220},
        {"{\"N_CHUNKS\": 96", 220},
    };
    for (const auto& [text, want] : cases) {
        // Clears the file of the previous round first, otherwise the case without text would read
        // old content instead of finding no file.
        std::filesystem::remove(map);
        if (text) kv_test::spit(map, *text);
        EXPECT_EQ(chunk_count(dir.path.string()), want) << text.value_or("(no file)");
    }
    kv_test::spit(map, R"({"N_CHUNKS": 96})");
    // The second argument is only a fallback: a valid file wins over it, and it replaces 220 once
    // the file is gone.
    EXPECT_EQ(chunk_count(dir.path.string(), 5), 96);
    std::filesystem::remove(map);
    EXPECT_EQ(chunk_count(dir.path.string(), 5), 5);
    std::filesystem::create_directory(map);  // a folder in the file's place
    EXPECT_EQ(chunk_count(dir.path.string()), 220);
}

TEST(Vram, UsageText) {
    const std::vector<std::string> lines = kv::text::split(USAGE(), "\n");
    ASSERT_EQ(lines.size(), 14u);  // thirteen lines, each ending in a line break
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[8], "      --base-port N       first engine's port (default 7860)");
    EXPECT_EQ(lines[6], R"(  vram --plan             the shard plan: one "PORT START END" line per engine)");
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9}) {
        // The description begins at the 27th character, after at least two blanks.
        EXPECT_EQ(lines[i].substr(24, 2), "  ") << lines[i];
        EXPECT_NE(lines[i][26], ' ') << lines[i];
    }
}

// The command line run in process, against the stand-in driver (or none) and a program folder of its own.
class VramMain : public ::testing::Test {
  protected:
    kv_test::TempDir home{"kv-vram-main"};
    // Clears any engine choice inherited from the shell that runs the tests; it would outrank the
    // card and change the expected counts.
    kvtest::EnvVar engines{"EPISODE_ENGINES", std::nullopt};
    // Optional, so that card() can swap the search path several times within one test.
    std::optional<kvtest::EnvVar> path;

    // The program folder is where the chunk count's file is looked up. Members are built before
    // SetUp runs, so the temporary folder already exists.
    void SetUp() override { kvbase::config::set_program_dir_for_tests(home.path.string()); }
    void TearDown() override { kvbase::config::set_program_dir_for_tests(""); }

    void card(bool present) {
        // The old override must be gone before getenv reads PATH below. The argument of emplace is
        // evaluated before the held value is destroyed, so without this reset a card(true) after
        // card(false) would extend the temporary folder's path instead of the real one.
        path.reset();
        const std::string smi = std::string(KV_BINARY_DIR) + "/standins/nvidia-smi";
        // No driver: a search path without the tool on it.
        path.emplace("PATH", present ? smi + ":" + std::getenv("PATH") : home.path.string());
    }
    struct Ran {
        int code;
        std::string out, err;
    };
    // Runs the command line inside the test process with string streams, so both outputs can be
    // compared exactly. The arguments start at the first option, with no program name.
    Ran run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int code = kvbase::vram::main(args, out, err);
        return {code, out.str(), err.str()};
    }
};

TEST_F(VramMain, ArgumentsModesAndStatuses) {
    const std::string none =
        "GPU VRAM could not be read (nvidia-smi is not on this machine, so no NVIDIA driver was "
        "found): running 1 speech engine, the safe choice.\n";
    const std::string warn = " - ignoring it and letting the card decide\n";
    // The error sentence is followed by a blank line and then the usage text, which already ends
    // in a line break of its own. Help, by contrast, prints the usage with one extra break.
    const std::string usage_error = "\n\n" + USAGE();
    const struct {
        // An option that takes a value consumes the next argument whatever it looks like, so
        // "--force --json" loses the JSON mode. A later bad --force doesn't undo an earlier good
        // one, and --engines-override sets the same choice as --force. With both --json and --line
        // given, the plain line is printed.
        std::vector<std::string> args;
        bool card;
        // A valid --force beats EPISODE_ENGINES, which beats the card. A rejected --force falls to
        // the next in that order: "--force 0" with the variable at 2 runs two engines.
        std::optional<std::string> env;
        // A bad --force only warns and keeps status 0, since there is another way to choose. A bad
        // number for --chunks or --base-port, or an unknown option, ends with status 2 and no
        // normal output. A request for help wins over such errors, even when it comes after them.
        int code;
        // The port check covers the last engine as well as the base: 65534 with two engines just
        // fits, while 65535 would need 65536 and is refused. For --chunks, 0 means the count from
        // the file or the default, whereas -5 gives an empty plan.
        std::string out, err;
    } cases[] = {
        {{"--force", "2", "--engines"}, false, {}, 0, "2\n", ""},
        {{"--force", "2", "--line"},
         true,
         {},
         0,
         "Engine count chosen by hand, not by the card: running 2 speech engines.\n",
         ""},
        {{"--engines"}, true, {}, 0, "1\n", ""},
        {{"--engines"}, false, {}, 0, "1\n", ""},
        {{"--line"}, false, {}, 0, none, ""},
        {{"--force", "3", "--engines"}, true, "1", 0, "3\n", ""},
        {{"--engines"}, true, "2", 0, "2\n", ""},
        {{"--force", "0", "--engines"}, true, "2", 0, "2\n", "vram: --force 0 is outside 1 to 4" + warn},
        {{"--force", "5", "--engines"}, true, {}, 0, "1\n", "vram: --force 5 is outside 1 to 4" + warn},
        {{"--force", " -007 ", "--engines"},
         false,
         {},
         0,
         "1\n",
         "vram: --force -7 is outside 1 to 4" + warn},
        {{"--force", "99999999999999999999", "--engines"},
         false,
         {},
         0,
         "1\n",
         "vram: --force 99999999999999999999 is outside 1 to 4" + warn},
        {{"--engines", "--force"},
         false,
         {},
         0,
         "1\n",
         "vram: --force wants a number from 1 to 4, not ''" + warn},
        {{"--line", "--force", "--json"},
         false,
         {},
         0,
         none,
         "vram: --force wants a number from 1 to 4, not '--json'" + warn},
        {{"--force", "2", "--force", "x", "--engines"},
         false,
         {},
         0,
         "2\n",
         "vram: --force wants a number from 1 to 4, not 'x'" + warn},
        {{"--force", "x", "--engines-override", "2", "--engines"},
         false,
         {},
         0,
         "2\n",
         "vram: --force wants a number from 1 to 4, not 'x'" + warn},
        {{"--force", "2.5", "--engines"},
         false,
         {},
         0,
         "1\n",
         "vram: --force wants a number from 1 to 4, not '2.5'" + warn},
        {{"--plan", "--chunks", "10", "--force", "4"},
         false,
         {},
         0,
         "7860 1 3\n7861 4 6\n7862 7 8\n7863 9 10\n",
         ""},
        {{"--plan", "--chunks", "2", "--force", "3"}, false, {}, 0, "7860 1 1\n7861 2 2\n", ""},
        {{"--plan", "--base-port", "7900", "--chunks", "4", "--force", "2"},
         false,
         {},
         0,
         "7900 1 2\n7901 3 4\n",
         ""},
        {{"--plan", "--base-port", "2147483647", "--chunks", " +2", "--force", "2"},
         false,
         {},
         2,
         "",
         "vram: --base-port 2147483647 is not a port (1 to 65535)\n"},
        {{"--plan", "--base-port", "0", "--force", "2"}, false, {}, 2, "", "vram: --base-port 0 is not a port (1 to 65535)\n"},
        {{"--plan", "--base-port", "65535", "--chunks", "2", "--force", "2"},
         false,
         {},
         2,
         "",
         "vram: --base-port 65535 puts engine 2 on port 65536, past 65535 - give a lower base port\n"},
        {{"--plan", "--base-port", "65534", "--chunks", "2", "--force", "2"}, false, {}, 0, "65534 1 1\n65535 2 2\n", ""},
        {{"--plan", "--chunks", "0", "--force", "2"}, false, {}, 0, "7860 1 110\n7861 111 220\n", ""},
        {{"--plan", "--chunks", "-5"}, false, {}, 0, "", ""},
        {{"--plan", "--chunks", "x"}, false, {}, 2, "", "--chunks needs a number\n"},
        {{"--plan", "--chunks"}, false, {}, 2, "", "--chunks needs a number\n"},
        {{"--chunks", "4294967296"}, false, {}, 2, "", "--chunks needs a number\n"},
        {{"--base-port", "7a"}, false, {}, 2, "", "--base-port needs a number\n"},
        {{"--chunks=5"}, false, {}, 2, "", "unknown option: --chunks=5" + usage_error},
        {{"--line", "3"}, false, {}, 2, "", "unknown option: 3" + usage_error},
        {{"--json", "--line"}, false, {}, 0, none, ""},
        {{"--chunks", "x", "-h"}, false, {}, 0, USAGE() + "\n", ""},
        {{"--bogus", "--help"}, false, {}, 0, USAGE() + "\n", ""},
    };
    for (const auto& c : cases) {
        card(c.card);
        // Set anew for each row and undone at the end of the round, so no row inherits the engine
        // choice of the one before.
        kvtest::EnvVar env("EPISODE_ENGINES", c.env);
        const Ran r = run(c.args);
        const std::string what = kv::text::join(" ", c.args);
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
    }
}

TEST_F(VramMain, ReportListsTheCardsAndThePlan) {
    card(true);
    kv_test::spit(home.path / VISUAL_MAP_FILE, R"({"N_CHUNKS": 12})");
    // Without a mode option the full report is printed. The cards are still probed and listed
    // although the count is forced, and the 12 chunks from the file split into 6 and 6.
    const Ran r = run({"--force", "2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "Engine count chosen by hand, not by the card: running 2 speech engines.\n"
              "  card: NVIDIA GeForce RTX 4090 - 24564 MiB (23.99 GiB)\n"
              "  the ladder: under 30 GiB -> 1 engine | 30 to under 46 -> 2 | 46 and up -> 3 (never more)\n"
              "  override: set EPISODE_ENGINES=1..4 to choose by hand\n"
              "  engine on port 7860 would record chunks 1-6\n"
              "  engine on port 7861 would record chunks 7-12\n");
    // Here 0 leads to the file's 12, not the default 220, and the 23.99 GiB card earns a single
    // engine, hence one range.
    EXPECT_EQ(run({"--plan", "--chunks", "0"}).out, "7860 1 12\n");

    card(false);
    const Ran safe = run({});
    // Finding the text at position 0 of the first line means the report opens with it.
    EXPECT_EQ(safe.out.substr(0, safe.out.find('\n')).find("GPU VRAM could not be read (nvidia-smi"), 0u);
    EXPECT_EQ(safe.out.find("  card:"), std::string::npos);
    // Without a driver the report still shows a plan, with one engine taking all 12 chunks.
    EXPECT_NE(safe.out.find("  engine on port 7860 would record chunks 1-12\n"), std::string::npos);
}

TEST_F(VramMain, JsonWithoutADriver) {
    card(false);
    // Set for the whole test, so the first run also shows that this name doesn't leak into the
    // record when no driver is found.
    kvtest::EnvVar name("KV_FAKE_GPU_NAME", "Kärtchen");
    const Ran r = run({"--json", "--chunks", "3"});
    EXPECT_EQ(r.code, 0);
    // The full text is compared, which fixes the indentation, the key order and the closing line
    // break. The probe's own keys come first, followed by the engine count, its source, the line
    // and the plan.
    EXPECT_EQ(r.out, R"({
  "ok": false,
  "reason": "nvidia-smi is not on this machine, so no NVIDIA driver was found",
  "name": "",
  "gib": null,
  "nominal_gb": null,
  "card_count": 0,
  "cards": [],
  "engines": 1,
  "source": "unknown",
  "line": "GPU VRAM could not be read (nvidia-smi is not on this machine, so no NVIDIA driver was found): running 1 speech engine, the safe choice.",
  "plan": [
    {
      "port": 7860,
      "start": 1,
      "end": 3
    }
  ]
}
)");
    // With a card: its name written in ASCII escapes, the source "detected".
    card(true);
    // Parsing undoes the escapes, so this checks the name's value; the search in the raw output
    // further down checks how it is spelled.
    const Json got = Json::parse(run({"--json"}).out);
    EXPECT_EQ(got["name"], "Kärtchen");
    EXPECT_EQ(got["source"], "detected");
    EXPECT_NE(run({"--json"}).out.find(R"("name": "K\u00e4rtchen")"), std::string::npos);
}

}  // namespace
