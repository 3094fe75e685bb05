/*
 * Calls the splitvoice functions inside the test process, from building a port's address to a
 * whole run, and checks the texts, request bytes and files that come out. The plain tests bring
 * loopback servers of their own, while ShardTakes starts speech engines with a fault plan.
 * Settings and Waits go into client_for and take_setup, whose results make_clip_retry combines
 * into a take; run goes the whole way from Args. Waits are cut short so that failures show within
 * seconds, and a test whose result rests on time lengthens the one it needs.
 */
#include "toolkit/splitvoice/shard.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "common/clock.h"
#include "common/http_server.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/support/engine_fixture.h"

namespace takes = toolkit::takes;
using namespace toolkit_test;
using splitvoice::Waits;

namespace {

// 0.01 minutes is 0.6 s, so a wait that is meant to fail ends quickly. gen_timeout_s stays long,
// because a healthy take must not be cut off on a slow machine. Designated initializers have to
// keep the order in which Waits declares its members.
Waits short_waits() {
    return {.server_minutes = 0.01,
            .server_try_s = 0.5,
            .server_pause_s = 0.1,
            .model_minutes = 0.01,
            .model_poll_s = 0.05,
            .gen_timeout_s = 60,
            .retry_pause_s = 0.05};
}

}  // namespace

TEST(ShardAddress, ThePortPutIntoTheFirstEnginesAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:7860/", "http://127.0.0.1:7861/"},
        {"127.0.0.1:7860/", "http://127.0.0.1:7861/"},
        {"127.0.0.1:7860", "http://127.0.0.1:7861/"},
        {"http://127.0.0.1:7860", "http://127.0.0.1:7861/"},
        {"HTTPS://User:pw@Engine.Local:7860/tts/v2?x=1#top", "https://engine.local:7861/tts/v2"},
        {"http://:7860/", "http://127.0.0.1:7861/"},
        {"http://localhost", "http://localhost:7861/"},
        {"http://[::1]:7860/", "http://[::1]:7861/"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(splitvoice::server_for_port(in, 7861), want) << in;
}

TEST(ShardAddress, WaitingForAnEngineThatOpensLateOrAnswersWithErrors) {
    const int port = free_port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    Waits w = short_waits();
    w.server_minutes = 0.5;
    kv::http::LoopbackServer late(port);
    // Its first answer is an error, so the wait looks at least twice however late this thread's first look
    // is.
    std::atomic<int> asked{0};
    // The handler is set before start() and runs on a thread of the server, hence the atomic
    // counter. Look one gets a 500, the next a 200 that ends the wait.
    late.server().Get("/", [&asked](const httplib::Request&, httplib::Response& res) {
        if (asked++ == 0)
            res.status = 500;
        else
            res.set_content("up", "text/plain");
    });
    kv_test::CapturedStdout out;
    // Taken before the opener thread exists, so its 700 ms of sleep lie wholly inside the measured
    // time.
    const double t0 = kv::clock::monotonic();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        late.start();
    });
    EXPECT_TRUE(splitvoice::wait_for_server(url, 0.5, w));
    const double took = kv::clock::monotonic() - t0;
    // A std::thread that is still joinable when destroyed ends the program, so nothing between its
    // start and this line may leave the test early.
    opener.join();
    // The notice is printed once, however many looks the wait takes.
    EXPECT_EQ(out.take(),
              "  Waiting for the speech engine at " + url +
                  " - it is being started, or start it with launch_tts.sh PORT (up to 0.5 min)...\n");
    // The server opens after 0.7 s at the earliest; 0.6 leaves a little slack.
    EXPECT_GE(took, 0.6);
    EXPECT_LT(took, 20.0) << "when it opened, not at the end of the half minute";

    // A 404 or a 500 at the address is no answer: the wait runs out.
    for (int status : {404, 500}) {
        kv::http::LoopbackServer refusing;
        refusing.server().Get(
            "/", [status](const httplib::Request&, httplib::Response& res) { res.status = status; });
        refusing.start();
        kv_test::CapturedStdout captured;
        // 0.01 min gives 0.6 s, room for more than one look at pauses of 0.1 s, and still one line
        // is printed.
        EXPECT_FALSE(splitvoice::wait_for_server(refusing.url("/"), 0.01, w));
        const std::string said = captured.take();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// Settings are read from the environment of this very process, so both variables are unset at the
// end; otherwise they would reach the tests that run after this one.
TEST(ShardVoice, TheVoiceParamsFromTheEnvironmentOrTheSettingsFile) {
    kv_test::TempDir dir("kv-shard-voice");
    const std::string config = (dir.path / "config.json").string();
    kv_test::spit(config, R"({"voice": {"params": {"emo_alpha": 0.5}}})");
    ::setenv("EPISODE_CONFIG", config.c_str(), 1);
    // An object in the variable wins over the file. A value that is no object, or no JSON, gives
    // an empty object and does not fall back to the file; an unset or blank variable does.
    const std::pair<const char*, const char*> cases[] = {
        {R"( {"duration_factor": 1.08} )", R"({"duration_factor":1.08})"},
        {"[1, 2]", "{}"},
        {"not json", "{}"},
        {nullptr, R"({"emo_alpha":0.5})"},
        {"  ", R"({"emo_alpha":0.5})"},
    };
    for (const auto& [raw, want] : cases) {
        if (raw)
            ::setenv("EPISODE_VOICE_PARAMS", raw, 1);
        else
            ::unsetenv("EPISODE_VOICE_PARAMS");
        EXPECT_EQ(splitvoice::_voice_params(dir.path).dump(), want) << (raw ? raw : "(unset)");
    }
    // Without the member, or with a settings file whose top is no object: empty.
    for (const char* text : {R"({"voice": {"params": [1]}})", "[1, 2]", R"({"voice": 3})"}) {
        // EPISODE_VOICE_PARAMS still holds the two blanks of the last case, which count as unset,
        // so it is the file that is read here. Reordering the cases above would change what this
        // loop tests.
        kv_test::spit(config, text);
        EXPECT_EQ(splitvoice::_voice_params(dir.path).dump(), "{}") << text;
    }
    ::unsetenv("EPISODE_VOICE_PARAMS");
    ::unsetenv("EPISODE_CONFIG");
}

namespace {

// A local engine of the test's own: it keeps each request body, writes `bytes` bytes at out_path and answers
// as told.
struct LocalEngine {
    kv::http::LoopbackServer server;
    // Taken by the handler, which runs on a thread of the server, while it adds to `bodies` and
    // reads the members below. The test changes those between requests, when no handler is at
    // work.
    std::mutex lock;
    std::vector<std::string> bodies;
    std::size_t bytes = 30000;
    int status = 200;
    std::string answer = R"({"ok": true})";

    LocalEngine() {
        // The handler captures `this`, so the object has to stay where it was built; the mutex
        // already rules out copying. It is registered before start() so that no request can come
        // too early.
        server.server().Post("/synthesize", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard guard(lock);
            bodies.push_back(req.body);
            const auto body = kv::json::parse(req.body);
            // With an error status nothing is written, so an older file at out_path stays as it
            // was.
            if (status == 200) kv_test::spit(body["out_path"].get<std::string>(), std::string(bytes, 'w'));
            res.status = status;
            res.set_content(answer, "application/json");
        });
        server.start();
    }
};

}  // namespace

TEST(ShardRequest, TheBodyAndWhatTheAnswerMustHold) {
    kv_test::TempDir dir("kv-shard-request");
    LocalEngine local;
    splitvoice::Settings s;
    s.VOICE_REF = "/voices/narrator.wav";
    // A null and the unknown name "x" must not reach the engine; the other two members must. The
    // expected body below shows both.
    s.VOICE_PARAMS =
        kv::json::parse(R"({"emo_alpha": null, "x": 1, "emo_vector": [0.1], "duration_factor": 1.08})");
    const auto client = splitvoice::client_for(local.server.url("/"), s);
    const fs::path dest = dir.path / "07.wav";
    EXPECT_EQ(client.generate("Caf\u00e9 and tea", dest, "07.wav"), dest);
    ASSERT_EQ(local.bodies.size(), 1u);
    EXPECT_EQ(local.bodies[0], R"({"text": "Caf\u00e9 and tea", "voice_reference": "/voices/narrator.wav", )"
                               R"("out_path": ")" +
                                   dest.string() +
                                   R"(", "lang": "EN", "use_random": false, "temperature": 0.8, )"
                                   R"("duration_factor": 1.08, "emo_vector": [0.1]})");

    // Turns both outcomes into one string, "(a take)" standing for success, so a limit can be
    // tested from either side with the same comparison.
    const auto error_of = [&] {
        try {
            client.generate("the sea", dest, "07.wav");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(a take)");
    };
    // 1023 bytes are refused and 1024 accepted. The raw answer in the message is the parsed JSON
    // written out again, which is why the blank after the colon is gone.
    local.bytes = 1023;
    EXPECT_EQ(error_of(), "the speech engine returned no audio. Raw answer: {\"ok\":true}");
    local.bytes = 1024;
    EXPECT_EQ(error_of(), "(a take)");
    local.status = 500;
    local.answer = R"({"error": "CUDA out of memory"})";
    EXPECT_EQ(error_of(), "the speech engine answered 500: CUDA out of memory");
    // With an empty body, or one that is no JSON as in the 503 case, the message falls back on the
    // standard phrase of the status.
    local.answer = "";
    EXPECT_EQ(error_of(), "the speech engine answered 500: Internal Server Error");
    local.status = 503;
    local.answer = "<html>busy</html>";
    EXPECT_EQ(error_of(), "the speech engine answered 503: Service Unavailable");
}

namespace {

// Fills Settings by hand for one take, 07.wav. Tests change single members before calling in, and
// take_setup is called anew each time so that it sees the change.
class ShardTakes : public EngineTest {
  protected:
    fs::path ep_ = dir_.path / "Episode3";
    fs::path take_ = ep_ / "output" / "07.wav";
    splitvoice::Settings settings_;

    void SetUp() override {
        fs::create_directories(take_.parent_path());
        settings_.EP_DIR = ep_;
        settings_.FFMPEG = "ffmpeg";
        settings_.VOICE_REF = (dir_.path / "narrator.wav").string();
        settings_.SCRIPT_TXT = ep_ / "script.txt";
        settings_.OUTPUT_DIR = ep_ / "output";
    }
    // An ffmpeg that ends well and writes nothing.
    std::string silent_ffmpeg() const {
        const fs::path fake = dir_.path / "ffmpeg";
        // Status 0 without a file is the case that a check of the exit status alone would let
        // through.
        kv_test::spit(fake, "#!/bin/sh\nexit 0\n");
        ::chmod(fake.c_str(), 0755);
        return fake.string();
    }
};

}  // namespace

TEST_F(ShardTakes, ThreeAttemptLinesWithTheirPausesBetween) {
    // The plan names no file and no count, so the fault meets each of the three attempts.
    auto s = engine({{"takes", {{{"fault", "error"}, {"message", "out of memory"}}}}});
    Waits w = short_waits();
    // Pauses long beside an attempt, so a busy machine still shows two of them and not three.
    w.retry_pause_s = 5.0;
    const auto client = splitvoice::client_for(s->url("/"), settings_, w);
    kv_test::CapturedStdout out;
    const double t0 = kv::clock::monotonic();
    EXPECT_FALSE(splitvoice::make_clip_retry(client, "the sea", take_, splitvoice::take_setup(settings_, w)));
    const double took = kv::clock::monotonic() - t0;
    std::string want;
    for (int t = 1; t <= 3; ++t)
        want += "      attempt " + std::to_string(t) +
                "/3 failed: the speech engine answered 500: out of memory\n";
    EXPECT_EQ(out.take(), want);
    // Two pauses, none after the last attempt (a third would bring it to 15 s).
    EXPECT_GE(took, 10.0);
    EXPECT_LT(took, 14.5);
    // Neither a take nor a sidecar is left behind, so a later run cannot take chunk 7 for done.
    EXPECT_FALSE(fs::exists(take_));
    EXPECT_FALSE(fs::exists(takes::sidecar(take_)));
}

TEST_F(ShardTakes, AHungTakeFinishingLateAndAStaleTrimmedCopyChangeNothing) {
    // The first answer (and its write) is held until the test lets it go, after the watchdog gave up on it
    // and the second attempt made the take; the watchdog leaves a healthy take room on a busy machine.
    const fs::path release = dir_.path / "release-the-late-take";
    // "times" limits the fault to the first request, and "until" holds that one back for as long
    // as the test wants. The second attempt is answered normally.
    auto s = engine({{"takes", {{{"fault", "slow"}, {"until", release.string()}, {"times", 1}}}}});
    Waits w = short_waits();
    w.gen_timeout_s = 20;
    const auto client = splitvoice::client_for(s->url("/"), settings_, w);
    {
        kv_test::CapturedStdout out;
        ASSERT_TRUE(splitvoice::make_clip_retry(client, "the late take", take_,
                                                splitvoice::take_setup(settings_, w)));
        EXPECT_EQ(out.take(),
                  "      attempt 1/3 failed: no answer after 20s - the TTS server looks HUNG; restart that "
                  "server\n");
    }
    const std::string take = kv_test::slurp(take_);
    // The engine takes the release file away once it is done with the late request.
    kv_test::spit(release, "");
    // Comparing before the late request has ended would prove nothing, as its write could still
    // come. The vanished file is the sign that it has.
    ASSERT_TRUE(kv_test::eventually([&] { return !fs::exists(release); })) << "the late take never ended";
    EXPECT_EQ(kv_test::slurp(take_), take);
    EXPECT_EQ(takes::read_sidecar(take_), "the late take");
    EXPECT_FALSE(fs::exists(takes::trimmed_copy(take_)));

    // A trimmed copy a killed run left is never renamed over the take, even when ffmpeg writes none.
    kv_test::spit(takes::trimmed_copy(take_), std::string(40000, 's'));
    // The client was built earlier, but ffmpeg is reached through take_setup, which is given the
    // changed settings below.
    settings_.FFMPEG = silent_ffmpeg();
    {
        kv_test::CapturedStdout out;
        EXPECT_FALSE(splitvoice::make_clip_retry(client, "a new text", take_,
                                                 splitvoice::take_setup(settings_, w), 1));
        // ffmpeg reports success, yet the attempt fails because no trimmed copy came out. The
        // leftover must be gone before ffmpeg runs, or its 40000 bytes would pass for the result.
        EXPECT_EQ(out.take(), "      attempt 1/1 failed: ffmpeg failed (status 0): \n");
    }
    // Take and sidecar stay a matching pair: the old sound with the old text, not with "a new
    // text".
    EXPECT_EQ(kv_test::slurp(take_), take);
    EXPECT_EQ(takes::read_sidecar(take_), "the late take");
    EXPECT_FALSE(fs::exists(takes::trimmed_copy(take_)));
}

TEST_F(ShardTakes, StopsBeforeAndWhileWaitingForTheEngine) {
    kv_test::spit(settings_.VOICE_REF, "RIFF");
    kv_test::spit(settings_.SCRIPT_TXT, "CHUNK 1\nOne.\nCHUNK 2\nTwo.\n");
    const splitvoice::Args a{free_port(), 1, 2};
    const fs::path done = splitvoice::marker(settings_.OUTPUT_DIR, a, "done");
    const fs::path fail = splitvoice::marker(settings_.OUTPUT_DIR, a, "fail");
    // run() puts a.port into this address, so the 7860 given here is not the port asked.
    settings_.TTS_SERVER = "http://127.0.0.1:7860/";
    const std::string url = "http://127.0.0.1:" + std::to_string(a.port) + "/";

    // Nothing listens on the port.
    kv_test::spit(done, "2 made, 0 skipped");
    kv_test::CapturedStdout out;
    // An engine that does not answer is an ordinary failure: run() prints the error, writes the
    // fail marker and returns 1, where the model troubles below throw a Stop.
    EXPECT_EQ(splitvoice::run(a, settings_, short_waits()), 1);
    const std::string message =
        "TTS server not responding at " + url +
        "  (is the speech engine started on that port? launch_tts.sh PORT starts one)";
    EXPECT_EQ(
        out.take(),
        "  shard chunks 1..2 of 2   ->   " + url + "\n  Waiting for the speech engine at " + url +
            " - it is being started, or start it with launch_tts.sh PORT (up to 0.01 min)...\n  ERROR: " +
            message + "\n");
    EXPECT_EQ(kv_test::slurp(fail), message);
    EXPECT_FALSE(fs::exists(done));

    // The model fails to load, or is not ready in time: a stop of its own, and no marker at all.
    const std::pair<Json, std::string> models[] = {
        {{{"load_error", "CUDA error"}}, "the speech engine could not load IndexTTS-2.5: CUDA error"},
        {{{"load_seconds", 60}},
         "the speech engine at http://127.0.0.1:" + std::to_string(a.port) +
             " did not report ready within 0.01 min"},
    };
    // The first engine gives up loading. The second would need 60 s, far beyond the 0.6 s that
    // model_minutes allows.
    for (const auto& [plan, what] : models) {
        auto s = engine(plan, static_cast<int>(a.port));
        // Put back each time, since the run before has removed it.
        kv_test::spit(done, "2 made, 0 skipped");
        {
            kv_test::CapturedStdout quiet;
            try {
                splitvoice::run(a, settings_, short_waits());
                ADD_FAILURE() << "no stop";
            } catch (const toolkit::cleanup::Stop& e) {
                EXPECT_EQ(std::string(e.what()), what);
                EXPECT_EQ(e.exit_code, 1);
            }
        }
        EXPECT_FALSE(fs::exists(done));
        // The fail marker from the silent port was still there when the first of these runs began,
        // so its absence shows that run() clears old markers of both kinds before the wait.
        EXPECT_FALSE(fs::exists(fail));
        // No take was requested: the stop comes before the first chunk.
        EXPECT_TRUE(requests().empty());
    }
}

TEST_F(ShardTakes, ErrorsOutsideTheStopsWriteNoMarker) {
    kv_test::spit(settings_.VOICE_REF, "RIFF");
    const splitvoice::Args a{free_port(), 1, 2};
    settings_.TTS_SERVER = "http://127.0.0.1:7860/";
    const auto what_of = [&] {
        try {
            splitvoice::run(a, settings_, short_waits());
        } catch (const toolkit::cleanup::Stop& e) {
            EXPECT_EQ(e.exit_code, 1);
            // Each of these stops carries a message of three lines, the last one closed by a
            // newline.
            EXPECT_EQ(std::count(e.lines.begin(), e.lines.end(), '\n'), 3) << e.lines;
            return std::string(e.what());
        }
        return std::string("(no stop)");
    };
    // A script that is no UTF-8 text, one that cannot be read, and an output folder that cannot be made.
    kv_test::spit(settings_.SCRIPT_TXT, "CHUNK 1\nCaf\xe9.\n");
    // The byte 0xE9 opens a three-byte sequence in UTF-8, and the full stop after it cannot
    // continue one.
    EXPECT_EQ(what_of(), settings_.SCRIPT_TXT.string() + " is not UTF-8 text");
    fs::remove(settings_.SCRIPT_TXT);
    // A folder in place of the script exists but cannot be read as a file, which also works when
    // the tests run as root, where taking permissions away would not.
    fs::create_directories(settings_.SCRIPT_TXT);
    // rfind with position 0 asks whether the text starts this way; the reason after the colon is
    // left open.
    EXPECT_EQ(what_of().rfind("cannot read " + settings_.SCRIPT_TXT.string() + ": ", 0), 0u);
    // The path runs through "x", which is made a plain file, so no folder can be created below it.
    // The script is still unreadable at this point, and yet the output folder is what the error
    // names: it is made before the script is read.
    settings_.OUTPUT_DIR = settings_.SCRIPT_TXT / "x" / "output";
    kv_test::spit(settings_.SCRIPT_TXT / "x", "a file");
    EXPECT_EQ(what_of().rfind("cannot create " + settings_.OUTPUT_DIR.string() + ": ", 0), 0u);
    // The fixture's own output folder, used by the first two cases, has received no marker.
    EXPECT_TRUE(fs::is_empty(ep_ / "output"));
}
