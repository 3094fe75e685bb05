/*
 * Loads a shared library with dlopen, calls it through C function pointers and checks its answers
 * against a plan written as JSON. Each fixture test gets its own directory with plan.json, which
 * the library reads, and calls.jsonl, where it logs calls; two environment variables carry the
 * paths. A test writes a plan, makes calls, then compares the returned JSON and the log with what
 * it expects. A changed plan takes effect on the loaded library, so tests rewrite it between
 * calls.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/gpu_gate_plugin.h"

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Holds the library handle and one pointer per entry point. Construction does not report a
// failure: if dlopen returns null the pointers stay null, so a test must assert the handle before
// it calls through them.
struct Plugin {
    void* handle = nullptr;
    kv_gate_init_fn init = nullptr;
    kv_gate_config_fn config = nullptr;
    kv_gate_status_fn status = nullptr;
    kv_gate_should_yield_fn should_yield = nullptr;
    kv_gate_acquire_fn acquire = nullptr;
    kv_gate_release_fn release = nullptr;
    kv_gate_free_fn free = nullptr;

    template <typename F>
    void find(F& fn, const char* name) {
        // dlsym gives null for a missing name, and that null lands in the pointer; the export test
        // below turns it into a failure.
        fn = reinterpret_cast<F>(dlsym(handle, name));
    }
    Plugin() {
        handle = dlopen(KV_TEST_GATE_SO, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        find(init, "kv_gate_init");
        find(config, "kv_gate_config");
        find(status, "kv_gate_status");
        find(should_yield, "kv_gate_should_yield");
        find(acquire, "kv_gate_acquire");
        find(release, "kv_gate_release");
        find(free, "kv_gate_free");
    }
    // The JSON answer of a call, or null with `error` filled.
    Json take(char* text) {
        if (!text) return nullptr;
        Json value = Json::parse(text);
        // `free` here is the member loaded from kv_gate_free, not the C library's function, so the
        // text goes back to the library that handed it out. Parsing comes first because it reads
        // that text.
        free(text);
        return value;
    }
};

class GpuGatePlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep the directories of tests running side by side apart.
        dir_ = fs::temp_directory_path() / ("kv_gate_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        ::setenv("KV_TEST_GATE_PLAN", (dir_ / "plan.json").c_str(), 1);
        ::setenv("KV_TEST_GATE_LOG", (dir_ / "calls.jsonl").c_str(), 1);
        write_plan(Json::object());
    }
    void TearDown() override {
        ::unsetenv("KV_TEST_GATE_PLAN");
        ::unsetenv("KV_TEST_GATE_LOG");
        fs::remove_all(dir_);
    }
    // The temporary stream closes at the end of the statement, so the plan is complete on disk
    // before the next call into the library.
    void write_plan(const Json& plan) { std::ofstream(dir_ / "plan.json") << plan.dump(); }
    // Reads the log from its start each time; a log that does not exist yet gives an empty list.
    std::vector<Json> calls() {
        std::vector<Json> out;
        std::ifstream in(dir_ / "calls.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    fs::path dir_;
    // Built with the fixture, so the library is loaded before SetUp sets the two environment
    // variables; it cannot rely on seeing them at load time.
    Plugin plugin_;
};

void say_into(void* context, const char* line) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

TEST_F(GpuGatePlugin, ExportsEveryCallOfTheInterface) {
    ASSERT_NE(plugin_.handle, nullptr) << dlerror();
    for (void* fn :
         {(void*)plugin_.init, (void*)plugin_.config, (void*)plugin_.status, (void*)plugin_.should_yield,
          (void*)plugin_.acquire, (void*)plugin_.release, (void*)plugin_.free})
        EXPECT_NE(fn, nullptr);
}

TEST_F(GpuGatePlugin, RecordsAcquireAndReleaseAndReportsTheClaimsItHolds) {
    ASSERT_NE(plugin_.handle, nullptr);
    kv_gate_error err{};
    std::vector<std::string> said;
    write_plan({{"acquire_say", "gantrel: the card is yours"}});
    // The 1 makes the claim hard, and the negative timeout shows up in the log as null.
    Json claim = plugin_.take(plugin_.acquire("korvane", "voice", 1, -1.0, say_into, &said, &err));
    ASSERT_TRUE(claim.is_object());
    EXPECT_EQ(said, std::vector<std::string>{"gantrel: the card is yours"});

    Json status = plugin_.take(plugin_.status(&err));
    ASSERT_EQ(status["holding"].size(), 1u);
    EXPECT_EQ(status["holding"][0]["pipeline"], "korvane");
    EXPECT_EQ(status["holding"][0]["hard"], true);

    // A start cover (timeout 0, not hard), then giving back one claim, then all of them.
    plugin_.take(plugin_.acquire("korvane", "voice", 0, 0.0, nullptr, nullptr, &err));
    // Passing the claim's own JSON gives back that claim alone, so the one left is the cover with
    // hard false; the null claim further down gives back the rest.
    EXPECT_EQ(plugin_.release("korvane", claim.dump().c_str(), &err), 0);
    status = plugin_.take(plugin_.status(&err));
    ASSERT_EQ(status["holding"].size(), 1u);
    EXPECT_EQ(status["holding"][0]["hard"], false);
    EXPECT_EQ(plugin_.release("korvane", nullptr, &err), 0);
    EXPECT_TRUE(plugin_.take(plugin_.status(&err))["holding"].empty());

    auto log = calls();
    // Status calls are logged too: acquire, status, acquire, release, status, release, status make
    // seven, which puts the releases at indexes 3 and 5.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0]["call"], "acquire");
    EXPECT_EQ(log[0]["stage"], "voice");
    EXPECT_EQ(log[0]["hard"], true);
    EXPECT_TRUE(log[0]["timeout"].is_null());
    EXPECT_EQ(log[2]["timeout"], 0.0);
    EXPECT_EQ(log[3]["call"], "release");
    EXPECT_EQ(log[3]["claim"], claim);
    EXPECT_TRUE(log[5]["claim"].is_null());
}

TEST_F(GpuGatePlugin, AsksAHolderToStepAsideAsOftenAsThePlanSays) {
    ASSERT_NE(plugin_.handle, nullptr);
    kv_gate_error err{};
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), false);
    // With yield_times 2, two calls get the reason and the third gets false again. The call made
    // under the empty plan is entry 0 of the log, so the first reason is entry 1.
    write_plan({{"yield", "higher-pipeline"}, {"yield_times", 2}});
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), "higher-pipeline");
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), "higher-pipeline");
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), false);
    auto log = calls();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1]["answer"], "higher-pipeline");
}

TEST_F(GpuGatePlugin, FailsTheCallsThePlanNamesWithAKindAndAText) {
    ASSERT_NE(plugin_.handle, nullptr);
    // A planned failure is split at the colon into kind and text; "oops" has no colon, so its kind
    // falls back to RuntimeError.
    write_plan({{"config", {{"look_s", 0.5}, {"poll_s", "0.1"}}},
                {"fail", {{"should_yield", "ConnectionError: the scheduler is gone"}, {"release", "oops"}}},
                {"init_error", "ImportError: no card"}});
    kv_gate_error err{};
    EXPECT_NE(plugin_.init(&err), 0);
    EXPECT_STREQ(err.kind, "ImportError");
    EXPECT_STREQ(err.text, "no card");
    EXPECT_EQ(plugin_.take(plugin_.config(&err))["look_s"], 0.5);
    err = {};
    EXPECT_EQ(plugin_.should_yield("korvane", &err), nullptr);
    EXPECT_STREQ(err.kind, "ConnectionError");
    EXPECT_STREQ(err.text, "the scheduler is gone");
    EXPECT_NE(plugin_.release("korvane", nullptr, &err), 0);
    EXPECT_STREQ(err.kind, "RuntimeError");
}

TEST_F(GpuGatePlugin, AnswersInTurnTheLastOneRepeatedAndStartsAgainWithANewPlan) {
    ASSERT_NE(plugin_.handle, nullptr);
    kv_gate_error err{};
    const Json on_card = {{"engines", Json::array({{{"pipeline", "korvane"}}})}};
    // The sequence wins over the plain yield value, and each call keeps its own place in its own
    // list: the status calls in between do not move should_yield along.
    write_plan({{"yield", "ignored"},
                {"yield_sequence", Json::array({false, "night-render"})},
                {"status_sequence", Json::array({on_card, Json::object()})}});
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), false);
    EXPECT_EQ(plugin_.take(plugin_.status(&err)), on_card);
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), "night-render");
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), "night-render");
    EXPECT_EQ(plugin_.take(plugin_.status(&err)), Json::object());
    EXPECT_EQ(plugin_.take(plugin_.status(&err)), Json::object());
    write_plan({{"yield_sequence", Json::array({"first", false})}});
    EXPECT_EQ(plugin_.take(plugin_.should_yield("korvane", &err)), "first");
}

TEST_F(GpuGatePlugin, ALongAskAnswersAfterItsWaitAndAStartCoverAtOnce) {
    ASSERT_NE(plugin_.handle, nullptr);
    kv_gate_error err{};
    write_plan({{"acquire_wait_s", 0.3}});
    auto timed = [&](double timeout) {
        const auto start = std::chrono::steady_clock::now();
        Json claim =
            plugin_.take(plugin_.acquire("korvane", "voice", timeout < 0, timeout, nullptr, nullptr, &err));
        EXPECT_TRUE(claim.is_object());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    EXPECT_GE(timed(-1.0), 0.3);
    EXPECT_LT(timed(0.0), 0.3);
    plugin_.release("korvane", nullptr, &err);
}

TEST(GpuGatePluginWithoutStatus, LacksOnlyTheStatusCall) {
    void* handle = dlopen(KV_TEST_GATE_NOSTATUS_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_EQ(dlsym(handle, "kv_gate_status"), nullptr);
    for (const char* call : {"kv_gate_init", "kv_gate_config", "kv_gate_should_yield", "kv_gate_acquire",
                             "kv_gate_release", "kv_gate_free"})
        EXPECT_NE(dlsym(handle, call), nullptr) << call;
    dlclose(handle);
}

}  // namespace
