// The helper servers end with the process that owns them, however detached they were started.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standins/standin_helpers.h"

using namespace standin_test;

namespace {

// Started as the launchers start them: through setsid -f, so no child of the owner nor of this test.
void start_detached(const std::string& program, int port, const std::vector<std::string>& args,
                    const std::string& owner, const fs::path& dir) {
    // setsid -f forks and returns, so the run ends while the server goes on in its own session.
    // Code 0 tells only that it was launched; the caller still has to wait for the port.
    std::vector<std::string> argv{"setsid", "-f", program};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--port", std::to_string(port)});
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    o.env_changes = {{"KV_STANDIN_OWNER", owner}, {"KV_STANDIN_REGISTRY", (dir / "registry").string()}};
    ASSERT_EQ(kv::proc::run(argv, o).code, 0);
}

struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> args;
};

std::vector<Case> servers(const fs::path& dir) {
    return {
        {"speech engine", program("speech-engine/speech-engine"), {}},
        {"picture judge", program("picture-judge/picture-judge"), {}},
        {"stock library", program("stock-library/stock-library"), {"--cache", (dir / "cache").string()}},
        {"update feed", program("update-feed/update-feed"), {"serve", "--root", dir.string()}},
    };
}

}  // namespace

TEST(Owner, EachServerEndsWithItsOwner) {
    TempDir d("owner");
    for (const Case& c : servers(d.path)) {
        const int port = free_port();
        kv::proc::Child owner = kv::proc::Child::start({"sleep", "600"});
        start_detached(c.program, port, c.args, std::to_string(owner.pid()), d.path);
        // Declared before the first assertion that can end the test, so a server that outlives its
        // owner is still stopped when the scope is left.
        Detached guard(c.program, port);
        ASSERT_TRUE(eventually([&] { return listening(port); })) << c.label << ": waited for it to serve";
        // One process must be found before the owner is killed; otherwise the empty result below
        // could come from a search that never matched.
        ASSERT_EQ(serving(c.program, port).size(), 1u) << c.label;
        owner.kill();
        EXPECT_TRUE(eventually([&] { return serving(c.program, port).empty(); }))
            << c.label << ": waited for it to end with its owner";
    }
}

TEST(Owner, AnOwnerAlreadyGoneEndsItAtOnce) {
    TempDir d("owner-gone");
    kv::proc::Child gone = kv::proc::Child::start({"true"});
    const pid_t was = gone.pid();
    // Waiting reaps the child. Until then its pid would still belong to a zombie process, and the
    // server would be given an owner that exists.
    gone.wait();
    for (const Case& c : servers(d.path)) {
        const int port = free_port();
        std::vector<std::string> argv{c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"--port", std::to_string(port)});
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.env_changes = {{"KV_STANDIN_OWNER", std::to_string(was)}};
        kv::proc::Child server = kv::proc::Child::start(argv, o);
        // Started directly, not through setsid, so its exit code can be read: finding no owner is
        // an orderly end with 0, not a failure.
        EXPECT_EQ(server.wait_for(kv::proc::after(kv_test::WAIT_CEILING)), 0)
            << c.label << ": waited for it to leave";
        EXPECT_FALSE(listening(port)) << c.label;
    }
}
