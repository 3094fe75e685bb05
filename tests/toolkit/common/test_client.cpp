/*
 * Drives the speech engine client against an engine started by the fixture, whose plan decides how
 * it loads and answers, and compares the exact texts that come out: status bodies, printed lines,
 * request lines and error messages. Each engine test starts its own engine and points a client at
 * its address; set_plan changes the engine's behaviour while the same client stays in use. The
 * narration language is shared by the whole process, so a test that sets it puts it back. The
 * watchdog test needs no engine and works with a worker held back by atomics.
 */
#include "toolkit/common/client.h"

#include <stdlib.h>

#include <atomic>

#include "support/capture.h"
#include "toolkit/common/language.h"
#include "toolkit/support/engine_fixture.h"

using toolkit::TTS25Client;
using namespace toolkit_test;

namespace {

toolkit::ClientTimes quick_times() { return {1.0, 0.05}; }

}  // namespace

TEST_F(EngineTest, HealthStatesAndTheWaitForTheModel) {
    // Nothing listens on a port just found free, so a failed connection must come back as status 0
    // with an empty object, not as an exception.
    EXPECT_EQ(TTS25Client("http://127.0.0.1:" + std::to_string(free_port())).health(),
              (std::pair<long, Json>{0, Json::object()}));
    auto s = engine({{"load_seconds", 3.0}});  // still loading at the first looks on a busy machine
    // The three slashes at the end must be dropped, since server() and the messages below are
    // compared with the bare address.
    const TTS25Client client(s->url() + "///", {}, quick_times());
    EXPECT_EQ(client.server(), s->url());
    const auto [status, body] = client.health();
    EXPECT_EQ(status, 503);
    EXPECT_EQ(body["loaded"], false);
    kv_test::CapturedStdout captured;
    EXPECT_TRUE(client.wait_loaded(1));
    const std::string out = captured.take();
    // The whole output is matched, so the waiting line may appear once however many looks the wait
    // takes.
    EXPECT_EQ(out, "  Waiting for the speech engine at " + s->url() +
                       " to finish loading the model (up to 1 min)...\n  IndexTTS-2.5 on " + s->url() +
                       ": loaded (cpu)\n");
    // A load error fails the wait at once, also with status 200.
    set_plan({{"load_error", std::string(400, 'e')}, {"load_error_status", 200}});
    try {
        // The message keeps 300 of the 400 letters. Status 200 shows that the load error in the
        // body decides, not the status.
        client.wait_loaded(1);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the speech engine could not load IndexTTS-2.5: " + std::string(300, 'e'));
    }
    try {
        // The load error is still planned here, yet with a limit of 0 minutes the time-out message
        // is expected.
        client.wait_loaded(0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the speech engine at " + s->url() + " did not report ready within 0 min");
    }
}

TEST_F(EngineTest, TheRequestFieldsInTheirOrder) {
    auto s = engine();
    toolkit::Voice voice;
    voice.voice_ref = "narrator.wav";
    voice.voice_params = Json::parse(R"({"duration_factor": 1.08, "emo_alpha": null, "emo_vector": [0, 0.5], "x": 1})");
    // For 07.wav the chunk's own values win: 0.7 replaces 1.08 and 0.6 replaces the null, while
    // emo_vector still comes from the voice. 08.wav has no entry, so its null emo_alpha is left
    // out of the request altogether. The keys "x" and "other" are not sent in either case.
    voice.chunk_params = Json::parse(R"({"07.wav": {"other": 1, "emo_alpha": 0.6, "duration_factor": 0.7}})");
    const TTS25Client client(s->url(), voice);
    const fs::path out7 = dir_.path / "07.wav", out8 = dir_.path / "08.wav";
    client.generate("Caf\u00e9 \"one\"", out7, "07.wav", {42, true, 0.75});
    // The client was built before this call, so the second request shows that the language is
    // looked up when a request is made, not when the client is constructed.
    toolkit::set_language({"es", true, true});
    client.generate("hola", out8, "08.wav");
    toolkit::set_language({});
    const auto lines = requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"text": "Caf\u00e9 \"one\"", "voice_reference": "narrator.wav", "out_path": ")" +
                            out7.string() +
                            R"(", "lang": "EN", "use_random": true, "temperature": 0.75, "seed": 42, )"
                            R"("duration_factor": 0.7, "emo_vector": [0, 0.5], "emo_alpha": 0.6})");
    EXPECT_EQ(lines[1], R"({"text": "hola", "voice_reference": "narrator.wav", "out_path": ")" + out8.string() +
                            R"(", "lang": "ES", "use_random": false, "temperature": 0.8, )"
                            R"("duration_factor": 1.08, "emo_vector": [0, 0.5]})");
    // With the language rules left out the record is English, and so is the request.
    ::setenv("EPISODE_LANG", "es", 1);
    ::setenv("KV_TOOLKIT_WITHOUT", "linguist", 1);
    // A changed KV_TOOLKIT_WITHOUT takes effect with this call, so it is needed after the variable
    // is set and again after it is removed, or later tests would run without the language rules.
    toolkit::_reread_without();
    toolkit::set_language(toolkit::language_at_start());
    EXPECT_NE(client.request_body("x", out8, "08.wav", {}).find(R"("lang": "EN")"), std::string::npos);
    toolkit::set_language({});
    ::unsetenv("KV_TOOLKIT_WITHOUT");
    ::unsetenv("EPISODE_LANG");
    toolkit::_reread_without();
}

TEST_F(EngineTest, WhatGenerateRefuses) {
    auto s = engine();
    const TTS25Client client(s->url());
    const fs::path out = dir_.path / "01.wav";
    // Sets the plan, makes one request and hands back the error text, or "(no error)" when
    // generate returns normally. An exception that is not a runtime_error is not caught here and
    // fails the test.
    const auto error_of = [&](const Json& plan) {
        set_plan(plan);
        try {
            client.generate("the sea", out, "01.wav");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(error_of({{"takes", {{{"fault", "error"}, {"message", "out of memory"}}}}}),
              "the speech engine answered 500: out of memory");
    // The body "busy" is not JSON and holds no message, so the standard phrase for status 503 is
    // shown instead.
    EXPECT_EQ(error_of({{"takes", {{{"fault", "error"}, {"status", 503}, {"raw", "busy"}}}}}),
              "the speech engine answered 503: Service Unavailable");
    EXPECT_EQ(error_of({{"takes", {{{"fault", "tiny"}}}}}), "the speech engine returned no audio. Raw answer: {\"ok\":true}");
    // The answer is sent as "[1, 2]" but quoted as "[1,2]": the message shows the parsed value
    // written out again, not the bytes received.
    EXPECT_EQ(error_of({{"takes", {{{"fault", "error"}, {"status", 200}, {"raw", "[1, 2]"}}}}}),
              "the speech engine returned no audio. Raw answer: [1,2]");
    // After four failures the same client must still succeed with an empty plan.
    EXPECT_EQ(error_of(Json::object()), "(no error)");
}

TEST(Watchdog, ResultErrorAndHung) {
    toolkit::call_with_timeout([](toolkit::Attempt&) {}, 5);
    // The worker's exception must reach the caller with its own type; a logic_error turned into a
    // runtime_error would fail here.
    EXPECT_THROW(toolkit::call_with_timeout([](toolkit::Attempt&) { throw std::logic_error("bad"); }, 5),
                 std::logic_error);
    // The worker is held until the test lets it go: the watchdog's answer cannot have waited for it.
    struct Late {
        std::atomic<bool> go{false}, done{false}, kept{false};
    };
    // Shared ownership lets the worker outlive this test: if an assertion ends the test early, the
    // worker's copy of the pointer keeps the flags valid.
    auto late = std::make_shared<Late>();
    try {
        toolkit::call_with_timeout(
            [late](toolkit::Attempt& a) {
                kv_test::eventually([&] { return late->go.load(); });
                // The abandoned flag is read under take_lock, and kept is stored before done, so
                // once the test sees done the value of kept is final.
                std::lock_guard take(a.take_lock);
                late->kept.store(!a.abandoned);
                late->done.store(true);
            },
            0.2);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "no answer after 0.2s - the TTS server looks HUNG; restart that server");
    }
    EXPECT_FALSE(late->done.load()) << "the watchdog waited for the worker";
    late->go.store(true);
    ASSERT_TRUE(kv_test::eventually([&] { return late->done.load(); }));
    EXPECT_FALSE(late->kept.load());  // the late worker saw it was abandoned
}
