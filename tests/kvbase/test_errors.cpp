/*
 * Pins the rendered text and exit codes of KVError and KVInterrupted, and the crash logs that
 * write_crash_log makes from an exception pointer. The error tests compare whole strings, so any
 * change of spacing or line order shows. The crash log tests write below a TempDir and read the
 * file back, checking prefixes and lengths where the time would vary, or freezing the clock.
 */
#include "kvbase/errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/clock.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using kv_test::slurp;
using kv_test::TempDir;
using kvbase::errors::KVError;
using kvbase::errors::KVInterrupted;
using kvbase::errors::write_crash_log;

namespace {

}  // namespace

TEST(Errors, RendersItsFixedLines) {
    struct Case {
        KVError error;
        std::string rendered;
    };
    // The arguments run what, why, next, detail, yet detail prints between why and next. An empty
    // why or next drops its whole line, and the text ends without a newline.
    const Case cases[] = {
        {KVError("the thing"), "\nFAILED  the thing"},
        {KVError("w", "because", "run this"), "\nFAILED  w\n  why  : because\n  next : run this"},
        {KVError("w", "", "", {"a", "b"}), "\nFAILED  w\n         a\n         b"},
        {KVError("w", "y", "f", {"one", "two"}),
         "\nFAILED  w\n  why  : y\n         one\n         two\n  next : f"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.render(), c.rendered);
}

TEST(Errors, FieldsAndDefaults) {
    std::vector<std::string> lines = {"x"};
    KVError e("what it was", "why", "fix", lines);
    // Growing the caller's vector afterwards must not reach the error, which holds its own copy.
    lines.push_back("later");
    EXPECT_STREQ(e.what(), "what it was");
    EXPECT_EQ(e.detail(), std::vector<std::string>{"x"});
    EXPECT_EQ(e.exit_code(), 1);
    EXPECT_TRUE(KVError("w").detail().empty());
    EXPECT_EQ(KVError("w", "", "", {}, 4).exit_code(), 4);
}

TEST(Errors, InterruptedIsAKVError) {
    try {
        throw KVInterrupted("the voice step stopped", "episode voice 3");
    } catch (const KVError& e) {
        EXPECT_EQ(e.why(), "interrupted with Ctrl+C");
        // 130 is the shell convention for an end by SIGINT: 128 plus signal number 2.
        EXPECT_EQ(e.exit_code(), 130);
        EXPECT_TRUE(e.detail().empty());
        EXPECT_EQ(
            e.render(),
            "\nFAILED  the voice step stopped\n  why  : interrupted with Ctrl+C\n  next : episode voice 3");
        return;
    }
    FAIL() << "not caught as KVError";
}

// A program whose interrupt comes from the page's Stop is told so; a wording that holds a control character
// or is empty is not used.
TEST(Errors, AnInterruptWordedByWhoSentIt) {
    const std::pair<std::optional<std::string>, std::string> rows[] = {
        {"stopped from the page", "stopped from the page"},
        {"", "interrupted with Ctrl+C"},
        {"two\nlines", "interrupted with Ctrl+C"},
        {std::nullopt, "interrupted with Ctrl+C"},
    };
    for (const auto& [given, why] : rows) {
        // Lives to the end of the iteration, so the row's value is in place both when the error is
        // built and when why() is read.
        kv_test::EnvVar wording(kvbase::errors::INTERRUPT_WHY_ENV, given);
        EXPECT_EQ(KVInterrupted("the voice step stopped", "episode voice 3").why(), why)
            << given.value_or("unset");
    }
}

TEST(Errors, CrashLogHoldsCommandRuntimeTimeAndCauses) {
    TempDir tmp;
    // None of these folders exists yet; the writer has to create the whole chain.
    fs::path logs = tmp.path / "ep" / ".korvane" / "logs";
    std::exception_ptr exc;
    try {
        try {
            throw std::runtime_error("disk went away");
        } catch (...) {
            // Thrown inside the handler so that the runtime_error is captured as the nested cause,
            // which the log has to follow.
            std::throw_with_nested(KVError("the build did not finish", "a file vanished"));
        }
    } catch (...) {
        exc = std::current_exception();
    }
    std::string path = write_crash_log(logs.string(), "episode build 3", exc);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), logs);
    std::string name = fs::path(path).filename().string();
    EXPECT_EQ(name.rfind("crash-", 0), 0u);
    // The stamp varies, so the length is checked: 6 for the prefix, 15 for the stamp and 4 for
    // .log make 25.
    EXPECT_EQ(name.size(), std::string("crash-20260101-120000.log").size());
    std::string text = slurp(path);
    std::istringstream in(text);
    std::string l1, l2, l3, l4;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    std::getline(in, l4);
    EXPECT_EQ(l1, "command: episode build 3");
    EXPECT_EQ(l2.rfind("runtime: ", 0), 0u);
    EXPECT_EQ(l3.rfind("time   : ", 0), 0u);
    EXPECT_EQ(l3.size(), std::string("time   : 2026-01-01 12:00:00").size());
    EXPECT_EQ(l4, "");
    EXPECT_NE(text.find("KVError: the build did not finish"), std::string::npos) << text;
    EXPECT_NE(text.find("a file vanished"), std::string::npos);
    EXPECT_NE(text.find("caused by:"), std::string::npos);
    EXPECT_NE(text.find("std::runtime_error: disk went away"), std::string::npos);
    EXPECT_EQ(text.find("\r"), std::string::npos);
}

TEST(Errors, TwoCrashLogsInOneSecondShareTheName) {
    TempDir tmp;
    // Without the frozen clock the two calls could fall on either side of a second and get
    // different names.
    kv::clock::ScopedFixedClock fixed(kv::clock::now());
    auto first = write_crash_log(tmp.path.string(), "one", std::make_exception_ptr(std::runtime_error("a")));
    auto second = write_crash_log(tmp.path.string(), "two", std::make_exception_ptr(std::runtime_error("b")));
    EXPECT_EQ(first, second);
    // The later log replaces the earlier one; an appended file would begin with the first command.
    EXPECT_EQ(slurp(second).rfind("command: two", 0), 0u);
}

TEST(Errors, CrashLogNeverThrows) {
    TempDir tmp;
    // A regular file stands where a parent folder is needed, so logs cannot be created below it;
    // the empty path reports that.
    std::ofstream(tmp.path / "file") << "x";
    EXPECT_EQ(write_crash_log((tmp.path / "file" / "logs").string(), "c",
                              std::make_exception_ptr(std::runtime_error("x"))),
              "");
}
