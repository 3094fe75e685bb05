#include <gtest/gtest.h>

#include <string>

#include "common/proc.h"
#include "support/wait.h"

namespace {

std::string fake() {
    return std::string(KV_BINARY_DIR) + "/standins/nvidia-smi/nvidia-smi";
}

kv::proc::Completed ask(const std::vector<std::string>& args,
                        std::map<std::string, std::optional<std::string>> env) {
    std::vector<std::string> argv{fake()};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::proc::Options options;
    options.env_changes = std::move(env);
    // Both output streams land in one string, so the failure text is matched whichever stream
    // carries it.
    options.output = kv::proc::Output::Merged;
    return kv::proc::run(argv, options, kv::proc::after(kv_test::WAIT_CEILING));
}

const std::vector<std::string> NAME_QUERY{"--query-gpu=name,memory.total", "--format=csv,noheader"};
const std::vector<std::string> MEMORY_QUERY{"--query-gpu=memory.total", "--format=csv,noheader,nounits"};

TEST(FakeNvidiaSmi, AnswersBothQueriesOfTheCardReaderForTheChosenCards) {
    auto named = ask(NAME_QUERY, {{"KV_FAKE_GPU_NAME", "Card One"}, {"KV_FAKE_GPU_MIB", "24564"}});
    EXPECT_EQ(named.code, 0);
    EXPECT_EQ(named.output, "Card One, 24564 MiB\n");
    // The comma separates cards: "8192, 24576" gives two lines, and nounits leaves out the MiB.
    auto two = ask(MEMORY_QUERY, {{"KV_FAKE_GPU_MIB", "8192, 24576"}});
    EXPECT_EQ(two.code, 0);
    EXPECT_EQ(two.output, "8192\n24576\n");
}

TEST(FakeNvidiaSmi, FailsOrAnswersGarbageWhenTold) {
    auto failed = ask(MEMORY_QUERY, {{"KV_FAKE_GPU_FAIL", "NVIDIA-SMI has failed"}});
    EXPECT_EQ(failed.code, 9);
    EXPECT_EQ(failed.output, "NVIDIA-SMI has failed\n");
    auto garbage = ask(NAME_QUERY, {{"KV_FAKE_GPU_OUTPUT", "Card, [N/A]"}});
    EXPECT_EQ(garbage.code, 0);
    EXPECT_EQ(garbage.output, "Card, [N/A]\n");
    // A planned exit code does not silence the answer; with no size given, the card has 24564 MiB.
    auto late = ask(NAME_QUERY, {{"KV_FAKE_GPU_NAME", "Card One"}, {"KV_FAKE_GPU_EXIT", "4"}});
    EXPECT_EQ(late.code, 4);
    EXPECT_EQ(late.output, "Card One, 24564 MiB\n");
    EXPECT_EQ(ask({"--query-gpu=bogus", "--format=csv"}, {}).code, 2);
}

}  // namespace
