/*
 * Checks that console_python returns a pythonw path unchanged, run collects a child's output, wait
 * gives its exit code, and popen throws for a missing program.
 */
#include "kvbase/quiet.h"

#include <gtest/gtest.h>

using namespace kvbase::quiet;

TEST(Quiet, NoConsoleQuestionHere) {
    EXPECT_TRUE(has_console());
    EXPECT_EQ(flags(), 0u);
    std::vector<std::string> argv = {"/usr/bin/PYTHONW.EXE", "x"};
    EXPECT_EQ(console_python(argv), argv);
    EXPECT_TRUE(console_python({}).empty());
    EXPECT_EQ(run({"/bin/sh", "-c", "echo hi"}).output, "hi\n");
    auto child = popen({"/bin/sh", "-c", "exit 3"});
    EXPECT_EQ(child.wait(), 3);
    EXPECT_THROW(popen({"/no/such/program"}), kv::proc::StartError);
}
