/*
 * Checks that the runtime line of the build info names g++ as the compiler.
 */
#include <gtest/gtest.h>

#include "common/build_info.h"

TEST(BuildInfo, NamesTheCompiler) { EXPECT_NE(kv::runtime_line().find("g++"), std::string::npos); }
