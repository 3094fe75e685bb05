// The voice test: its files and readiness, the engine client against the fake engine, and the run with an
// engine already answering, one it starts itself, and the ways a run fails.
#include <gtest/gtest.h>

#include <cstring>

#include "common/clock.h"
#include "common/http_server.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/wav.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/step_fixture.h"
#include "kvbase/steps_servers.h"
#include "kvbase/voice_presets.h"
#include "kvbase/voice_test.h"

namespace {

using namespace kvtest;
namespace vt = kvbase::voice_test;
using kvbase::errors::KVError;
using kvbase::steps::listening;

// Builds a mono PCM WAV file: a header of 44 bytes, then silence. For 60000 frames of 16 bits the
// data takes 120000 bytes and the RIFF size is 120036.
std::string wav_bytes(std::uint32_t rate, std::uint32_t frames, std::uint16_t bits = 16) {
    std::string out = "RIFF";
    // WAV numbers are little-endian, so the lowest byte goes out first whatever the machine's own
    // order is.
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto put16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    const std::uint32_t data = frames * (bits / 8);
    // The RIFF size leaves out its own first 8 bytes: the header of 44 less 8 is 36, plus the
    // samples.
    put32(36 + data);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    // Bytes per second and, next, bytes per frame follow from the width: at 8000 Hz and 24 bits
    // they are 24000 and 3.
    put32(rate * (bits / 8));
    put16(static_cast<std::uint16_t>(bits / 8));
    put16(bits);
    out += "data";
    put32(data);
    out += std::string(data, '\0');
    return out;
}

// A workspace with the narrator's clip in place.
struct Machine {
    // Has to stay the first member, since the paths below are built from it in the order they are
    // declared.
    TempDir tmp;
    fs::path ws = tmp.path / "ws";
    fs::path clip = tmp.path / "narrator.wav";
    // Only a path here; the folder is not made by this struct, so a test can see whether it
    // appears.
    fs::path folder = ws / "_voice_test";
    // Four bytes are no playable clip, but the checks made here only need a file at that path.
    Machine() { write_file(clip, "RIFF"); }
    // The extra settings are put in last, so a case can replace the clip or the workspace as well
    // as add keys.
    kvbase::config::Config cfg(const Json& more = Json::object()) const {
        auto c = settings(ws, Json{{"voice.reference", clip.string()}});
        for (auto it = more.begin(); it != more.end(); ++it) c.set(it.key(), it.value());
        return c;
    }
};

// The fake engine of the step tests on a port of its own, answering from a plan the test rewrites.
struct FakeEngine {
    int port = free_ports(1);
    fs::path plan;
    kv::proc::Child child;
    explicit FakeEngine(const fs::path& dir) : plan(dir / "engine_plan.json") {
        // The plan has to be on disk before the engine starts, since the engine is told its path
        // through the environment.
        write_file(plan, "{}");
        kv::proc::Options o;
        o.env_changes["KV_FAKE_ENGINE_PLAN"] = plan.string();
        o.output = kv::proc::Output::Null;
        child = kv::proc::Child::start({KV_FAKE_ENGINE, std::to_string(port)}, o);
        // Waits until the port is open, so a test's first request does not race the engine's
        // start.
        EXPECT_TRUE(eventually([&] { return listening("127.0.0.1", port, 0.2); }));
    }
    ~FakeEngine() {
        // The engine is first asked to shut down; terminate then deals with one that is still
        // running, so no process outlives the test.
        kvbase::steps::shutdown_engine("127.0.0.1", port);
        child.terminate(2.0);
    }
    void answer(const Json& p) const { write_file(plan, p.dump()); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Runs f and gives the why of the KVError it throws, with the message in what if asked for. When
// nothing is thrown, what keeps its earlier text and the answer is a string no test expects. Other
// exceptions pass through.
std::string why_of(const std::function<void()>& f, std::string* what = nullptr) {
    try {
        f();
    } catch (const KVError& e) {
        if (what) *what = e.what();
        return e.why();
    }
    return "<no error>";
}

// ---- files and readiness ---------------------------------------------------------------------------------

TEST(VoiceTestFiles, PathsOnlyForPresetNamesUnderTheTrimmedWorkspace) {
    Machine m;
    // A workspace that is empty or only spaces counts as not set, so every path is empty and the
    // manifest reads as an empty object instead of failing.
    for (const char* ws : {"", "   "}) {
        const auto cfg = m.cfg(Json{{"workspace", ws}});
        EXPECT_EQ(vt::out_dir(cfg), "");
        EXPECT_EQ(vt::manifest_path(cfg), "");
        EXPECT_EQ(vt::take_path(cfg, "slower"), "");
        EXPECT_EQ(vt::read_manifest(cfg), Json::object());
        EXPECT_EQ(vt::readiness(cfg).reason,
                  "no workspace folder is set, so there is nowhere to put the takes");
    }
    // The spaces around the workspace are trimmed before any path is built from it.
    const auto cfg = m.cfg(Json{{"workspace", "  " + m.ws.string() + " "}});
    EXPECT_EQ(vt::out_dir(cfg), m.folder.string());
    EXPECT_EQ(vt::manifest_path(cfg), (m.folder / "takes.json").string());
    EXPECT_EQ(vt::take_path(cfg, "slower"), (m.folder / "slower.wav").string());
    // Only the exact name of a preset gives a path. There is no trimming here, unlike in
    // params_for, and names with dots or slashes get an empty answer instead of a path outside the
    // folder.
    for (const char* name :
         {"Slower", "slower ", " slower", "../slower", "a/slower", "..", "", "/etc/passwd"})
        EXPECT_EQ(vt::take_path(cfg, name), "") << name;
}

TEST(VoiceTestFiles, ManifestIsAnObjectOrNothing) {
    Machine m;
    const auto cfg = m.cfg();
    const fs::path manifest = m.folder / "takes.json";
    EXPECT_EQ(vt::read_manifest(cfg), Json::object());  // none yet
    // Valid JSON that is no object, JSON cut short, and an object behind a byte order mark all
    // read as nothing. The state file's loader does accept that mark, so the two readers differ
    // here.
    for (const char* text : {"[1, 2]", "null", "\"text\"", "{\"seed\": ", "\xEF\xBB\xBF{\"seed\": 4242}"}) {
        write_file(manifest, text);
        EXPECT_EQ(vt::read_manifest(cfg), Json::object()) << text;
    }
    write_file(manifest, R"({"seed": 4242, "takes": [], "mine": "kept"})");
    EXPECT_EQ(vt::read_manifest(cfg), Json::parse(R"({"seed": 4242, "takes": [], "mine": "kept"})"));
    fs::remove(manifest);
    // A directory where the manifest should be must also read as nothing rather than throw.
    fs::create_directories(manifest);
    EXPECT_EQ(vt::read_manifest(cfg), Json::object());
}

TEST(VoiceTestFiles, WavSecondsReadsTheHeaderOnly) {
    Machine m;
    const fs::path dir = m.tmp.path;
    // 60000 frames at 24000 a second make 2.5 seconds.
    write_file(dir / "a.wav", wav_bytes(24000, 60000));
    // A rate of 0 must not be divided by: it is treated as 1, so 300 frames give 300.0 seconds.
    write_file(dir / "zero.wav", wav_bytes(0, 300));
    // The sample width has to count: 12000 bytes at 3 bytes a frame are 4000 frames, and at 8000 a
    // second that is 0.5.
    write_file(dir / "wide.wav", wav_bytes(8000, 4000, 24));
    // Thirty bytes end inside the format chunk, before the rate and width can all be read; like
    // text and a missing file, this gives 0.0.
    write_file(dir / "cut.wav", wav_bytes(24000, 600).substr(0, 30));
    write_file(dir / "text.wav", "just some words, not audio at all");
    EXPECT_EQ(vt::wav_seconds((dir / "a.wav").string()), 2.5);
    EXPECT_EQ(vt::wav_seconds((dir / "zero.wav").string()), 300.0);
    EXPECT_EQ(vt::wav_seconds((dir / "wide.wav").string()), 0.5);
    for (const char* bad : {"cut.wav", "text.wav", "missing.wav"})
        EXPECT_EQ(vt::wav_seconds((dir / bad).string()), 0.0) << bad;
}

TEST(VoiceTestFiles, WhereTheEngineIs) {
    Machine m;
    // The host is made lower case, and a URL without a port gets 7860.
    const struct {
        const char* url;
        const char* host;
        int port;
    } cases[] = {
        {"http://127.0.0.1:7861/", "127.0.0.1", 7861},
        {"http://Engine.LAN", "engine.lan", 7860},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vt::_where(m.cfg(Json{{"voice.server_url", c.url}})),
                  std::make_pair(std::string(c.host), c.port))
            << c.url;
    }
    // An address the doctor cannot probe is refused in its words; no other port is tried in its place.
    // The address to set keeps the port the setting was meant to have.
    const std::pair<const char*, const char*> bads[] = {
        {"127.0.0.1:9000", "9000"}, {"127.0.0.1:7861", "7861"}, {"http://engine:70000", "7860"},
        {"http://127.0.0.1:abc/", "7860"}, {"not a url", "7860"}, {"", "7860"}};
    for (const auto& [bad, port] : bads) {
        try {
            vt::_where(m.cfg(Json{{"voice.server_url", bad}}));
            // Reached only when _where accepts the address, which would otherwise let the case
            // pass without a check.
            ADD_FAILURE() << bad;
        } catch (const kvbase::errors::KVError& e) {
            EXPECT_EQ(e.why(), "the speech engine's address is '" + std::string(bad) +
                                   "', which is not a URL episode can probe");
            EXPECT_EQ(e.fix(), "set voice.server_url in config.json to http://127.0.0.1:" + std::string(port) +
                                   "/ (the address the speech engine serves on), then try again");
        }
    }
    // One the doctor probes that a step cannot start an engine on is refused too.
    EXPECT_THROW(vt::_where(m.cfg(Json{{"voice.server_url", "http://Engine.LAN:0"}})),
                 kvbase::errors::KVError);
}

TEST(VoiceTestFiles, ReadinessAnswersInCheckOrder) {
    Machine m;
    // Nothing listens on this port, so the cases with quiet_url turn on the launcher alone.
    const int silent = free_ports(1);
    const std::string quiet_url = "http://127.0.0.1:" + std::to_string(silent);
    const std::string launcher = (m.tmp.path / "launch_tts.sh").string();
    const std::string not_where = "the narrator clip is not where the config says: ";
    const std::string no_engine = "no speech engine is answering on port " + std::to_string(silent) +
                                  " and nothing here can start one - set voice.engine_launcher in config.json to "
                                  "the speech engine's launch_tts.sh, then try again";
    // Several cases break two things at once to fix which is named first. With both the clip and
    // the workspace missing, the clip is named. A folder in the clip's place counts as no clip,
    // and the message shows its path without the spaces around it.
    const struct {
        Json settings;
        std::string reason;
    } cases[] = {
        {Json{{"voice.reference", " "}, {"workspace", ""}},
         "no narrator clip is chosen yet - choose it in the card above first"},
        {Json{{"voice.reference", " " + m.tmp.path.string() + " "}}, not_where + m.tmp.path.string()},
        {Json{{"voice.reference", (m.tmp.path / "gone.wav").string()}, {"workspace", ""}},
         not_where + (m.tmp.path / "gone.wav").string()},
        {Json{{"voice.server_url", quiet_url}}, no_engine},
        // A launcher that cannot be read as a command is no launcher.
        {Json{{"voice.server_url", quiet_url}, {"voice.engine_launcher", "\"" + launcher + " {port}"}},
         no_engine},
        // An engine elsewhere is never started from here.
        {Json{{"voice.server_url", "http://engine.invalid:" + std::to_string(silent)},
              {"voice.engine_launcher", launcher}},
         no_engine},
        {Json{{"voice.server_url", quiet_url}, {"voice.engine_launcher", launcher}}, ""},
        // An address the doctor cannot probe is said in its words, whatever launcher would start an engine.
        {Json{{"voice.server_url", "http://127.0.0.1:abc/"}, {"voice.engine_launcher", launcher}},
         "the speech engine's address is 'http://127.0.0.1:abc/', which is not a URL episode can probe - set "
         "voice.server_url in config.json to http://127.0.0.1:7860/ (the address the speech engine serves "
         "on), "
         "then try again"},
    };
    for (const auto& c : cases) {
        const vt::Readiness r = vt::readiness(m.cfg(c.settings));
        // ok and the reason go together: the reason is empty exactly when the run may start.
        EXPECT_EQ(r.ok, c.reason.empty()) << c.settings.dump();
        EXPECT_EQ(r.reason, c.reason) << c.settings.dump();
    }
    // An engine already answering is enough, with no launcher anywhere.
    kv::http::LoopbackServer engine(free_ports(1));
    engine.start();
    const vt::Readiness r = vt::readiness(m.cfg(Json{{"voice.server_url", engine.url("/")}}));
    EXPECT_TRUE(r.ok) << r.reason;
}

// ---- the engine client -----------------------------------------------------------------------------------

TEST(VoiceTestEngine, TakesAreCheckedForAFileOfRealSize) {
    Machine m;
    FakeEngine fake(m.tmp.path);
    const vt::Engine engine("127.0.0.1", fake.port);
    EXPECT_EQ(engine.server, fake.url());
    // An IPv6 host needs brackets in a URL, or its colons would run into the port.
    EXPECT_EQ(vt::Engine("::1", 7861).server, "http://[::1]:7861");
    const std::string dest = (m.tmp.path / "take.wav").string();
    const Json request{{"text", "x"}, {"out_path", dest}};
    std::string what;

    // 1024 bytes is the smallest take that is accepted. One byte less is refused even though the
    // engine said ok, and the why then carries the engine's own answer.
    fake.answer(Json{{"synthesize", {{"bytes", 1024}}}});
    EXPECT_EQ(engine.synthesize(request), dest);
    fake.answer(Json{{"synthesize", {{"bytes", 1023}}}});
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }, &what), R"({"ok":true})");
    EXPECT_EQ(what, "the speech engine returned no audio");
    // An empty body reads as an empty object. It has no ok in it, so the take is refused whatever
    // size was planned.
    fake.answer(Json{{"synthesize", {{"bytes", 4096}, {"body", ""}}}});
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }, &what), "{}");
    EXPECT_EQ(what, "the speech engine returned no audio");
    fake.answer(
        Json{{"synthesize", {{"body", R"({"ok": false, "note": ")" + std::string(400, 'n') + "\"}"}}}});
    // A long answer is cut to 300 characters before it becomes the why.
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }).size(), 300u);

    // A list is valid JSON but holds no ok, so it counts as no audio rather than as a failed
    // request.
    fake.answer(Json{{"synthesize", {{"bytes", 4096}, {"body", "[true]"}}}});
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }, &what), "[true]");
    EXPECT_EQ(what, "the speech engine returned no audio");

    // The body is not JSON, so the standard phrase for the status stands in for the reason; with
    // an error field in the body, as in the next case, the engine's own words are used.
    fake.answer(Json{{"synthesize", {{"status", 500}, {"body", "<html>oops</html>"}}}});
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }, &what), "it answered 500: Internal Server Error");
    EXPECT_EQ(what, "the speech engine refused a take");
    fake.answer(Json{{"synthesize", {{"status", 400}, {"body", R"({"error": "no text"})"}}}});
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }), "it answered 400: no text");
    // Here the request itself went through. A reply that can't be parsed is still reported as no
    // answer, with the parse error as the why.
    fake.answer(Json{{"synthesize", {{"body", "not json"}}}});
    EXPECT_EQ(why_of([&] { engine.synthesize(request); }, &what).rfind("ValueError: ", 0), 0u);
    EXPECT_EQ(what, "the speech engine did not answer");

    // Nothing listens on this port, so the connection fails and the why starts with the kind of
    // error.
    const vt::Engine nobody("127.0.0.1", free_ports(1));
    EXPECT_EQ(why_of([&] { nobody.synthesize(request); }, &what).rfind("ConnectionError: ", 0), 0u);
    EXPECT_EQ(what, "the speech engine did not answer");
}

TEST(VoiceTestEngine, HealthAndTheWaitForTheModel) {
    Machine m;
    FakeEngine fake(m.tmp.path);
    vt::Engine engine("127.0.0.1", fake.port);
    // No pause between looks, so the waits below take no real time.
    engine.poll_s = 0.0;
    std::vector<std::string> lines;
    const vt::Say say = [&lines](const std::string& l) { lines.push_back(l); };

    EXPECT_EQ(engine.health(), std::make_pair(200L, Json::parse(R"({"loaded": true, "device": "cpu"})")));
    // With 503, a body that is not JSON keeps its status and gives an empty object. The same body
    // with 200 becomes status 0, the same as nobody answering, so it can't pass for a healthy
    // engine.
    fake.answer(Json{{"health", {{"status", 503}, {"body", "busy"}}}});
    EXPECT_EQ(engine.health(), std::make_pair(503L, Json::object()));
    fake.answer(Json{{"health", {{"status", 200}, {"body", "busy"}}}});
    EXPECT_EQ(engine.health(), std::make_pair(0L, Json::object()));
    // Valid JSON that is no object keeps the 200 but loses its content, so "loaded" inside a list
    // does not count.
    fake.answer(Json{{"health", {{"status", 200}, {"body", "[\"loaded\"]"}}}});
    EXPECT_EQ(engine.health(), std::make_pair(200L, Json::object()));
    EXPECT_EQ(vt::Engine("127.0.0.1", free_ports(1)).health(), std::make_pair(0L, Json::object()));

    // Loaded with an error beside it counts as loaded.
    fake.answer(Json{{"health", {{"status", 200}, {"body", R"({"loaded": true, "error": "old"})"}}}});
    // wait_loaded returns the health answer it accepted, which is how the old error can be read
    // here.
    EXPECT_EQ(engine.wait_loaded(1, say)["error"], "old");
    // An error while loading ends the wait at once, cut to 300 characters.
    fake.answer(
        Json{{"health", {{"status", 503}, {"body", R"({"error": ")" + std::string(350, 'e') + "\"}"}}}});
    std::string what;
    EXPECT_EQ(why_of([&] { engine.wait_loaded(15, say); }, &what), std::string(300, 'e'));
    EXPECT_EQ(what, "the speech engine could not load its model");
    // Neither wait had to go on past its first look, so no waiting line was said.
    EXPECT_TRUE(lines.empty());

    // Never loaded: the waiting line once, then the deadline on the wall clock.
    fake.answer(Json{{"health", {{"status", 503}, {"body", R"({"loaded": false})"}}}});
    // Each reading of the clock moves it on by 20 seconds, so the limit of 2 minutes is passed
    // after a few readings. The source refers to t, so the clock is put back before t goes out of
    // scope.
    double t = 1.7e9;
    kv::clock::set_source([&t] { return kv::clock::from_seconds(t += 20.0); });
    EXPECT_EQ(why_of([&] { engine.wait_loaded(2, say); }, &what),
              "nothing loaded at " + fake.url() + " within 2 minutes");
    kv::clock::restore();
    EXPECT_EQ(what, "the speech engine did not become ready");
    // However many looks the wait took, it is announced once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "  waiting for the speech engine at " + fake.url() + " to finish loading (up to 2 min)");
}

// ---- the run ---------------------------------------------------------------------------------------------

struct Said {
    std::vector<std::string> lines;
    std::string error_what, error_why;
    // Stays at -1 when the run throws, so a failed run can't be taken for one that returned 0.
    int code = -1;
    std::string said() const { return kv::text::join("\n", lines); }
};

Said run_test(const kvbase::config::Config& cfg,
              const std::function<void(const std::string&)>& seen = nullptr) {
    Said r;
    try {
        r.code = vt::run(cfg, [&](const std::string& line) {
            // seen is called from inside the run, before the line is kept. A test can look at the
            // gate's log at that very moment, or interrupt the run there.
            if (seen) seen(line);
            r.lines.push_back(line);
        });
    } catch (const KVError& e) {
        r.error_what = e.what();
        r.error_why = e.why();
    } catch (const kv::Interrupted&) {
        // An interrupt is no KVError, so it gets a text of its own and leaves error_why empty.
        r.error_what = "Ctrl+C";
    }
    return r;
}

TEST(VoiceTestRun, AnEngineAlreadyAnsweringIsUsedAndLeftRunning) {
    Machine m;
    FakeEngine fake(m.tmp.path);
    const fs::path gate_log = m.tmp.path / "gate.log";
    // The gate is set up although this run must not call it: the missing log at the end only
    // proves something if a call would have been written there.
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    // The health answer names no device, so the run says gpu further down. The planned 2048 bytes
    // are above the 1024 a take needs.
    fake.answer(Json{{"health", {{"status", 200}, {"body", R"({"loaded": true})"}}},
                     {"synthesize", {{"bytes", 2048}}}});
    const auto cfg = m.cfg(Json{{"voice.server_url", fake.url() + "/"}});
    Said r = run_test(cfg);
    ASSERT_EQ(r.code, 0) << r.error_what << ": " << r.error_why << "\n" << r.said();
    // A shared server that another program on this machine left with no run using it is ended first, and
    // said: other tests run beside this one.
    std::erase_if(r.lines, [](const std::string& l) {
        return l.rfind("  ended what an earlier voice test left running: a server on port ", 0) == 0;
    });
    // One line about the engine, one that it is loaded, the sentence, six takes, an empty line and
    // three closing lines make 13.
    ASSERT_EQ(r.lines.size(), 13u) << r.said();
    EXPECT_EQ(r.lines[0], "  a speech engine is already answering on port " + std::to_string(fake.port) +
                              " - using it, and leaving it running");
    EXPECT_EQ(r.lines[1],
              "  the engine is loaded (gpu). One sentence, 6 settings, the same seed for every take:");
    EXPECT_EQ(r.lines[2], std::string("  \"") + kvbase::voice_presets::SENTENCE + "\"");
    // Only the start of the line is compared, since the time a take needed differs from run to
    // run.
    EXPECT_EQ(r.lines[3].rfind("  take 1/6  As shipped           0.0 s of speech, made in ", 0), 0u)
        << r.lines[3];
    EXPECT_EQ(r.lines[8].rfind("  take 6/6  Slower and calmer    0.0 s of speech, made in ", 0), 0u)
        << r.lines[8];
    EXPECT_EQ(r.lines[9], "");
    EXPECT_EQ(r.lines[10], "  6 takes are in " + m.folder.string());
    EXPECT_EQ(r.lines[11],
              "  On the Setup page, under How it sounds: play each one and keep the one you like.");
    EXPECT_EQ(r.lines[12], "  As shipped stays in force unless you keep another.");
    // An engine the run did not start must not be closed by it, so no line may say so and the port
    // must still answer.
    EXPECT_EQ(r.said().find("closed"), std::string::npos);
    EXPECT_TRUE(listening("127.0.0.1", fake.port, 0.5));
    EXPECT_FALSE(fs::exists(gate_log));  // the card was not asked for

    const std::string manifest = *kv::fs::read_text(m.folder / "takes.json");
    // Unlike state.json, the manifest ends without a line break.
    EXPECT_NE(manifest.back(), '\n');
    const Json parsed = Json::parse(manifest);
    // Parsing keeps the order of the keys, so their order in the file can be checked too.
    std::vector<std::string> keys;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"sentence", "made_at", "engine", "seed", "takes"}));
    EXPECT_EQ(parsed["engine"], fake.url());
    // The file is given by name alone, relative to the folder the manifest is in.
    EXPECT_EQ(
        parsed["takes"][5].dump(),
        R"({"name":"slower_calmer","title":"Slower and calmer","line":"both: more time on every sentence, and the delivery shaded towards calm","file":"slower_calmer.wav","seconds":0.0})");
    EXPECT_NE(manifest.find("\n  \"seed\": 4242,\n"), std::string::npos) << manifest;
    EXPECT_EQ(vt::read_manifest(cfg), parsed);
}

// An install root whose launcher starts the fake engine, which notes how it was started and every take asked.
fs::path fake_engine_root(const fs::path& dir) {
    // The space in the folder's name is there to check that the launcher's path survives being
    // turned into a command.
    const fs::path root = dir / "Korvane Install";
    // exec replaces the shell with the fake engine, so no shell is left standing between the run
    // and the engine it has to close. The script's first argument is handed on as the port.
    write_script(root / "launch_tts.sh", std::string("exec \"") + KV_FAKE_ENGINE + "\" \"$1\"\n");
    return root;
}

struct StartedRun {
    Machine m;
    // Nothing answers on this port yet, which is what makes the run start an engine of its own.
    int port = free_ports(1);
    fs::path gate_log = m.tmp.path / "gate.log";
    fs::path engine_log = m.tmp.path / "engine.log";
    fs::path plan = m.tmp.path / "engine_plan.json";
    // The variables are set while the struct is built, before a run can start an engine that takes
    // them over. Each path they carry comes from a member declared earlier.
    EnvVar gate{"EPISODE_GPU_GATE", KV_TEST_GATE_SO};
    EnvVar glog{"KV_TEST_GATE_LOG", gate_log.string()};
    EnvVar gplan{"KV_TEST_GATE_PLAN", (m.tmp.path / "gate_plan.json").string()};
    EnvVar elog{"KV_FAKE_ENGINE_LOG", engine_log.string()};
    EnvVar eplan{"KV_FAKE_ENGINE_PLAN", plan.string()};
    StartedRun() {
        write_file(m.tmp.path / "gate_plan.json", R"({"acquire_say": "the card is yours"})");
        write_file(plan, R"({"synthesize": {"bytes": 2048}})");
        // Not even JSON, so it can't be mistaken for something a run wrote. A run that fails must
        // leave exactly this text.
        write_file(m.folder / "takes.json", "the earlier manifest");
    }
    kvbase::config::Config cfg(const Json& more = Json::object()) const {
        auto c = m.cfg(Json{{"voice.server_url", "http://127.0.0.1:" + std::to_string(port)},
                            {"install_root", fake_engine_root(m.tmp.path).string()}});
        // Put in last, so a test can blank the install root or name another launcher.
        for (auto it = more.begin(); it != more.end(); ++it) c.set(it.key(), it.value());
        return c;
    }
    std::string gate_calls() const {
        auto t = kv::fs::read_text(gate_log);
        // A missing log reads as no calls at all, which is what a run refused early should show.
        return t ? *t : "";
    }
    void expect_closed_and_given_back() const {
        // Closing takes a moment, so the port is looked at until it falls silent instead of once.
        EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", port, 0.2); }));
        EXPECT_NE(gate_calls().find(R"("call":"release")"), std::string::npos) << gate_calls();
        EXPECT_FALSE(kvbase::gpu_gate::holding());
    }
};

TEST(VoiceTestRun, AnEngineItStartsIsAskedForClosedAndTheCardGivenBack) {
    StartedRun s;
    // Both flags are set while the run is talking. Afterwards the log would still hold the calls,
    // but not whether they came before or after a given line.
    bool asked_before_start = false, held_at_closing = false;
    const Said r = run_test(s.cfg(), [&](const std::string& line) {
        const std::string calls = s.gate_calls();
        // By the time the start is announced, the request for the card must already be in the log;
        // the engine may not start before it is granted.
        if (line.rfind("  starting the speech engine on port ", 0) == 0)
            asked_before_start = calls.find(R"("stage":"voice test","hard":true)") != std::string::npos;
        // The engine has to be closed before the card is given back, so no release may be in the
        // log yet at this line.
        if (line.find("closed - the takes are made") != std::string::npos)
            held_at_closing = calls.find(R"("call":"release")") == std::string::npos;
    });
    ASSERT_EQ(r.code, 0) << r.error_what << ": " << r.error_why << "\n" << r.said();
    const std::string p = std::to_string(s.port);
    // An engine just started is usually still binding its port at the first look.
    std::vector<std::string> lines = r.lines;
    std::erase_if(lines,
                  [](const std::string& l) { return l.rfind("  waiting for the speech engine", 0) == 0; });
    // Two lines come before the usual ones, the gate's and the start, and the closing line follows
    // the six takes: 15 in all.
    ASSERT_EQ(lines.size(), 15u) << r.said();
    EXPECT_EQ(lines[0], "  the card is yours");
    EXPECT_EQ(lines[1], "  starting the speech engine on port " + p + " - it takes a few minutes to load");
    EXPECT_EQ(lines[2],
              "  the engine is loaded (cpu). One sentence, 6 settings, the same seed for every take:");
    EXPECT_EQ(lines[10], "  the speech engine on port " + p + " closed - the takes are made");
    EXPECT_EQ(lines[12], "  6 takes are in " + s.m.folder.string());
    EXPECT_TRUE(asked_before_start) << s.gate_calls();
    EXPECT_TRUE(held_at_closing) << s.gate_calls();
    s.expect_closed_and_given_back();
    EXPECT_NE(*kv::fs::read_text(s.m.folder / "takes.json"), "the earlier manifest");

    // Every take asked with the same seed and temperature, the preset's own fields after the fixed ones.
    const std::string asked = *kv::fs::read_text(s.engine_log);
    const std::string dest = (s.m.folder / "slower_calmer.wav").string();
    // Seven fixed fields come first, then the three that the preset adds. This is the request
    // expected for the slowest and calmest setting.
    const std::string want = "synthesize " + Json{{"text", kvbase::voice_presets::SENTENCE},
                                                  {"voice_reference", s.m.clip.string()},
                                                  {"out_path", dest},
                                                  {"lang", "EN"},
                                                  {"use_random", false},
                                                  {"temperature", 0.8},
                                                  {"seed", 4242},
                                                  {"duration_factor", 1.08},
                                                  {"emo_vector", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.6}},
                                                  {"emo_alpha", 1.0}}
                                                 .dump();
    // Finds the log line that holds the path of one take and cuts it out between its two line
    // breaks. On the first line rfind finds nothing, and npos + 1 wraps to 0, so the cut still
    // starts at the beginning.
    const auto line_of = [&](const std::string& name) {
        const auto at = asked.find("_voice_test/" + name + ".wav");
        return at == std::string::npos ? std::string()
                                       : asked.substr(asked.rfind('\n', at) + 1,
                                                      asked.find('\n', at) - asked.rfind('\n', at) - 1);
    };
    // The word in front is cut off and both sides are parsed, so spacing does not matter, only
    // fields and values.
    const Json last = Json::parse(line_of("slower_calmer").substr(std::strlen("synthesize ")));
    EXPECT_EQ(last, Json::parse(want.substr(std::strlen("synthesize "))));
    // as_shipped adds nothing of its own, which leaves the seven fixed fields.
    EXPECT_EQ(Json::parse(line_of("as_shipped").substr(std::strlen("synthesize "))).size(), 7u);
}

TEST(VoiceTestRun, ALoadErrorOrARefusedTakeClosesTheEngineAndKeepsTheManifest) {
    // The first plan fails while the model loads, the second only once the engine is loaded and a
    // take is asked for. Both must end with the engine closed and the card released.
    const struct {
        const char* plan;
        const char* what;
    } cases[] = {
        {R"({"health": {"status": 500, "body": "{\"loaded\": false, \"error\": \"CUDA out of memory\"}"}})",
         "the speech engine could not load its model"},
        {R"({"synthesize": {"status": 500, "body": "{\"error\": \"the model failed\"}"}})",
         "the speech engine refused a take"},
    };
    for (const auto& c : cases) {
        StartedRun s;
        // Replaces the working plan the constructor wrote. It has to happen before the run, which
        // starts the engine that reads it.
        write_file(s.plan, c.plan);
        const Said r = run_test(s.cfg());
        EXPECT_EQ(r.error_what, c.what);
        // After a failure the closing line is the last one and ends at "closed", without the words
        // about finished takes.
        EXPECT_EQ(r.lines.back(), "  the speech engine on port " + std::to_string(s.port) + " closed")
            << r.said();
        EXPECT_EQ(r.said().find("takes are made"), std::string::npos);
        s.expect_closed_and_given_back();
        EXPECT_EQ(*kv::fs::read_text(s.m.folder / "takes.json"), "the earlier manifest");
    }
}

TEST(VoiceTestRun, CtrlCClosesTheEngineAndKeepsTheManifest) {
    // Installed before the run starts, so the handler is in place when the interrupt comes.
    kv::install_sigint_handler();
    StartedRun s;
    const Said r = run_test(s.cfg(), [](const std::string& line) {
        // By the time the line for take 2 is said, slower.wav is already on disk. The manifest is
        // written only after the last take, so the earlier one stays as it was.
        if (line.rfind("  take 2/6", 0) == 0) kv::simulate_interrupt();
    });
    EXPECT_EQ(r.error_what, "Ctrl+C");
    EXPECT_EQ(r.lines.back(), "  the speech engine on port " + std::to_string(s.port) + " closed")
        << r.said();
    s.expect_closed_and_given_back();
    EXPECT_EQ(*kv::fs::read_text(s.m.folder / "takes.json"), "the earlier manifest");
    EXPECT_TRUE(fs::exists(s.m.folder / "slower.wav"));  // the takes made so far are kept
}

TEST(VoiceTestRun, WaitMinutesAreWholeAndFifteenForNothing) {
    Machine m;
    // A fraction is cut off, not rounded: 2.9 gives 2, and so does the text "2.5". Zero, a
    // negative number, null and text that is no number all give 15.
    const struct {
        Json value;
        int minutes;
    } cases[] = {{"2.5", 2}, {2.9, 2}, {3, 3}, {0, 15}, {"", 15}, {"soon", 15}, {nullptr, 15}, {-4, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(vt::_wait_minutes(m.cfg(Json{{"voice.wait_minutes", c.value}})), c.minutes)
            << c.value.dump();
}

TEST(VoiceTestRun, AStartUpErrorGivesTheCardBack) {
    StartedRun s;
    // A launcher is named, so readiness lets the run go on, but the file does not exist. The start
    // therefore fails after the card was asked for, which is when giving it back matters.
    const Said r = run_test(
        s.cfg(Json{{"voice.engine_launcher", (s.m.tmp.path / "nowhere" / "launch_tts.sh").string()}}));
    EXPECT_EQ(r.error_what, "the speech engine could not be started");
    EXPECT_EQ(r.error_why.rfind("FileNotFoundError: ", 0), 0u) << r.error_why;
    EXPECT_NE(s.gate_calls().find(R"("call":"release")"), std::string::npos);
    EXPECT_FALSE(kvbase::gpu_gate::holding());
    EXPECT_EQ(*kv::fs::read_text(s.m.folder / "takes.json"), "the earlier manifest");

    // Readiness refuses before anything is asked or made.
    StartedRun none;
    // Without an install root there is no launcher, and nothing answers on the port, so readiness
    // says no. The gate's log stays empty because the card is asked for only after that check.
    const Said refused = run_test(none.cfg(Json{{"install_root", ""}}));
    EXPECT_EQ(refused.error_what, "the test takes could not be made");
    EXPECT_EQ(none.gate_calls(), "");
}

}  // namespace
