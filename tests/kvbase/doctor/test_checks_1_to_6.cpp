// Checks 1 to 6 on real files, programs and sockets: the running program, the voice client, ffmpeg (Debian's
// and small scripts in its place), the transcriber on a test PATH, the speech engine's port and the clip.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/http_server.h"
#include "common/json.h"
#include "common/proc.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/doctor/doctor_test_util.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::doctor;
using kvbase::config::Config;
using Json = kv::json::Json;
using Lines = std::vector<std::string>;

using doctor_test::expect;
using doctor_test::one;
using doctor_test::with;

// Writes an executable shell script and returns its path. The temporary stream is closed at the
// end of its own statement, so the text is on disk before the mode is set and before anything
// starts the script. An empty body gives a program that succeeds and prints nothing.
fs::path script(const fs::path& dir, const std::string& name, const std::string& body) {
    fs::create_directories(dir);
    const fs::path p = dir / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// PATH for one test, put back after it.
class PathScope {
  public:
    // setenv changes the whole process, so both lookups made in the test and programs started by
    // it see the new PATH until the scope ends. Scopes that overlap must nest, since each one puts
    // back what it found.
    explicit PathScope(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathScope() { ::setenv("PATH", old_.c_str(), 1); }

  private:
    // A copy, not the pointer from getenv, because setenv may invalidate the storage that pointer
    // refers to.
    std::string old_;
};

// A port on which nothing listens: bound once to learn a free one, then let go.
int free_port() {
    // Nothing reserves the port once the socket is closed. The number is only good for a test that
    // expects a refused connection soon afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the kernel to choose a free one;
    // getsockname below then reads back which one it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the room available and writes back the size used, so it must be
    // set before the call.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// ---- check 1 ----

TEST(DoctorCheckPython, TheRunningProgramAndTheToolkitInterpreter) {
    kv_test::TempDir tmp;
    // A made-up release and path for the running program. The file only has to exist, so it is
    // written empty.
    const Running me{12, 2, 0, (tmp.path / "bin" / "episode").string()};
    fs::create_directories(tmp.path / "bin");
    std::ofstream(me.path) << "";
    const Lines head{"running: 12.2.0", "from: " + me.path};
    // An empty setting names the running program itself.
    const Running self{12, 2, 0, fs::read_symlink("/proc/self/exe").string()};
    const Lines self_head{"running: 12.2.0", "from: " + self.path};
    // The two lines expected after the head whenever the setting names something other than the
    // running program.
    auto toolkit = [](const std::string& p) {
        return Lines{"toolkit interpreter: " + p,
                     "  (this is the one that must have the voice client and the GPU libraries)"};
    };
    // Takes the first list by value, so head can be extended for several cases and stays unchanged
    // itself.
    auto joined = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The same path with its folder in capitals, created as a second real file. On a
    // case-sensitive file system it is a different program, so the check has to report it as a
    // separate interpreter. find takes the first "bin" in the whole path, so the temporary
    // folder's own path must not contain one.
    std::string upper = me.path;
    upper.replace(upper.find("bin"), 3, "BIN");
    fs::create_directories(tmp.path / "BIN");
    std::ofstream(upper) << "";
    // Neither the folder nor the file is created, so this path does not exist.
    const std::string missing = (tmp.path / "nowhere" / "episode").string();
    const Lines fix_a{"The configured toolkit interpreter does not exist.",
                      "Set tools.python in your settings to a real Korvane program, or clear it so",
                      "episode uses the one it is running on."};
    struct Case {
        const char* name;
        Json python;
        Running running;
        std::string_view status;
        Lines details, fix;
        std::string short_text;
    };
    // A blank setting, or one equal to the running path, adds no interpreter lines. A different
    // path adds them, and a folder passes too, so what counts is that the path exists. Release
    // 11.4.0 is below the 12.0 minimum and fails on its own, but together with a missing
    // interpreter the advice is about the missing path, and only one finding comes out.
    const std::vector<Case> cases = {
        {"empty", "", self, PASS, self_head, {}, "C++"},
        {"blanks", "   ", self, PASS, self_head, {}, "C++"},
        {"the running path", me.path, me, PASS, head, {}, "C++"},
        {"other case", upper, me, PASS, joined(head, toolkit(upper)), {}, "C++"},
        {"a folder", tmp.path.string(), me, PASS, joined(head, toolkit(tmp.path.string())), {}, "C++"},
        {"a missing file", missing, me, MISSING, joined(head, toolkit(missing)), fix_a,
         "point tools.python at a real interpreter"},
        {"missing beats too old", missing, Running{11, 4, 0, me.path}, MISSING,
         joined({"running: 11.4.0", "from: " + me.path}, toolkit(missing)), fix_a,
         "point tools.python at a real interpreter"},
        {"too old",
         "",
         Running{11, 4, 0, self.path},
         MISSING,
         {"running: 11.4.0", "from: " + self.path},
         {"Install a Korvane build made with g++ 12.0 or newer and run episode with it."},
         "install a Korvane build made with g++ 12.0+"},
    };
    for (const Case& c : cases) {
        const Config cfg = with({{"python", c.python}});
        std::vector<Finding> out;
        // This form takes the running program as an argument, which lets the table pretend to be
        // release 11.4.0. check_python, used after the loop, works with the real one.
        _check_python(cfg, out, c.running);
        // Stops the test here unless there is exactly one finding, because out[0] is read next.
        ASSERT_EQ(out.size(), 1U) << c.name;
        SCOPED_TRACE(c.name);
        expect(out[0], 1, "C++", c.status, c.details, c.fix, c.short_text);
    }
    // The real program: its own compiler release and path, nothing configured.
    const Finding real = one(check_python, kvbase::config::fresh());
    EXPECT_EQ(real.status, PASS);
    // Exactly the two head lines: with nothing configured no interpreter lines follow. The release
    // line is not compared, since it depends on the compiler that built the test.
    ASSERT_EQ(real.details.size(), 2U);
    EXPECT_EQ(real.details[1], "from: " + fs::read_symlink("/proc/self/exe").string());
}

// ---- check 2 ----

TEST(DoctorCheckVoiceClient, AlwaysPassesUnderTheSettingsName) {
    // The details are the same for all three settings; only the title and the short text follow
    // the package name. An empty name gives gradio_client, just as the untouched defaults do.
    const Lines details{"not needed: the speech engine is IndexTTS-2.5, served by the product",
                        "itself and reached over plain HTTP with the standard library"};
    expect(one(check_voice_client, kvbase::config::fresh()), 2, "gradio_client", PASS, details, {},
           "gradio_client");
    expect(one(check_voice_client, with({{"voice.client_package", ""}})), 2, "gradio_client", PASS, details,
           {}, "gradio_client");
    expect(one(check_voice_client, with({{"voice.client_package", "speechpipe"}})), 2, "speechpipe", PASS,
           details, {}, "speechpipe");
}

// ---- check 3 ----

class DoctorCheckFfmpeg : public ::testing::Test {
  protected:
    // The limits are shared by the whole process and tests overwrite them, so they are reset on
    // both sides: before, to start from the defaults, and after, so a shortened time does not
    // reach the next test.
    void SetUp() override { _limits() = Limits{}; }
    void TearDown() override { _limits() = Limits{}; }
    kv_test::TempDir tmp;
};

// Needs ffmpeg and ffprobe installed under /usr/bin. The lines about encoders depend on the build,
// so only the first two lines and the last one are compared.
TEST_F(DoctorCheckFfmpeg, DebiansFfmpegPasses) {
    const Finding f = one(check_ffmpeg, kvbase::config::fresh());
    EXPECT_EQ(f.status, PASS);
    ASSERT_GE(f.details.size(), 4U);
    EXPECT_EQ(f.details[0], "path: /usr/bin/ffmpeg");
    // rfind with start 0 can match only at the beginning, so this is a test for a prefix; the
    // release after it is left open.
    EXPECT_EQ(f.details[1].rfind("runs: ffmpeg version ", 0), 0U) << f.details[1];
    EXPECT_EQ(f.details.back(), "ffprobe: /usr/bin/ffprobe");
}

TEST_F(DoctorCheckFfmpeg, ScriptsInItsPlace) {
    const fs::path bin = tmp.path / "bin";
    // Named in the settings of every case, so a missing ffprobe cannot be what decides a result
    // here.
    const std::string ffprobe = script(bin, "ffprobe", "exit 0").string();
    const std::string listing_tail = "ffprobe: " + ffprobe;
    const Lines no_encoder{"no NVIDIA hardware encoder found - the video step will fall back to",
                           "the CPU, which is far slower and may not satisfy the QA gate's codec check"};
    const std::string as_listed = "  (as ffmpeg lists them; the render tries each one before it uses it)";
    // "-version" answers, then the encoder listing; any other start (an encode) is written down, so the
    // check is seen to start nothing but the two listings.
    const fs::path other = tmp.path / "other-runs";
    auto ffmpeg = [&](const std::string& name, const std::string& version, const std::string& encoders) {
        return script(bin, name,
                      "if [ \"$1\" = -version ]; then " + version +
                          "; exit 0; fi\n"
                          "if [ \"$1 $2\" = '-hide_banner -encoders' ]; then " +
                          encoders +
                          "; exit 0; fi\n"
                          "echo \"$*\" >> '" +
                          other.string() + "'\nexit 0")
            .string();
    };
    struct Case {
        const char* name;
        std::string program;
        std::string_view status;
        Lines details, fix;
        std::string short_text;
    };
    // Fails whatever it is asked. The expected finding stops after the exit status, with no
    // encoder or ffprobe line. It is not built by the lambda above, so it writes nothing to the
    // record of other starts.
    const std::string failing = script(bin, "ffmpeg-broken", "exit 1").string();
    // Succeeds without printing, which tells two things apart: an empty version answer still
    // counts as running and is shown as "runs: yes", and an empty listing means no hardware
    // encoder, not a failed listing.
    const std::string silent = ffmpeg("ffmpeg-silent", "exit 0", "exit 0");
    // The version text has blanks at both ends and the listing puts h264 before hevc. The finding
    // must show the text trimmed and the encoders as hevc_nvenc, h264_nvenc, so the order comes
    // from the check and not from the listing.
    const std::string both = ffmpeg("ffmpeg-nvenc", "echo '  ffmpeg version 9  '",
                                    "echo ' V..... h264_nvenc'; echo ' V..... hevc_nvenc'");
    // All three names on one line without ffmpeg's usual flag column, in the reverse of the order
    // expected in the finding.
    const std::string all3 = ffmpeg("ffmpeg-av1", "echo v", "echo 'av1_nvenc hevc_nvenc h264_nvenc'");
    // exec makes the sleep take the shell's place, so stopping the started process stops the sleep
    // itself and no child is left holding the output open.
    const std::string slow = ffmpeg("ffmpeg-slow", "echo v", "exec /bin/sleep 5");
    const std::vector<Case> cases = {
        {"status 1",
         failing,
         MISSING,
         {"path: " + failing, "would not run: exit 1"},
         {"Reinstall ffmpeg and check:  ffmpeg -version"},
         "repair the ffmpeg install"},
        {"silent -version, no encoder listed",
         silent,
         PASS,
         {"path: " + silent, "runs: yes", no_encoder[0], no_encoder[1], listing_tail},
         {},
         "ffmpeg"},
        {"encoders in the fixed order",
         both,
         PASS,
         {"path: " + both, "runs: ffmpeg version 9", "hardware encoders present: hevc_nvenc, h264_nvenc",
          as_listed, listing_tail},
         {},
         "ffmpeg"},
        {"all three",
         all3,
         PASS,
         {"path: " + all3, "runs: v", "hardware encoders present: av1_nvenc, hevc_nvenc, h264_nvenc",
          as_listed, listing_tail},
         {},
         "ffmpeg"},
        {"a listing past its time",
         slow,
         PASS,
         {"path: " + slow, "runs: v", "could not list the encoders; check with:  ffmpeg -encoders",
          listing_tail},
         {},
         "ffmpeg"},
    };
    // One second against the slow script's five: its listing is cut off, while the other scripts
    // have time to answer. The case still passes, with a hint to list the encoders by hand.
    _limits().ffmpeg_run = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect(one(check_ffmpeg, with({{"tools.ffmpeg", c.program}, {"tools.ffprobe", ffprobe}})), 3,
               "ffmpeg", c.status, c.details, c.fix, c.short_text);
    }
    EXPECT_FALSE(fs::exists(other)) << "the check started ffmpeg for more than its two listings";
}

TEST_F(DoctorCheckFfmpeg, NotLocatedOrWithoutFfprobe) {
    const fs::path bin = tmp.path / "bin";
    const std::string ffmpeg = script(bin, "ffmpeg", "echo 'ffmpeg version 1'").string();
    // This folder is never created, so a PATH search finds nothing. The script above still runs,
    // because its interpreter is given by full path and echo is built into the shell.
    PathScope path((tmp.path / "empty").string());
    expect(one(check_ffmpeg, with({{"tools.ffmpeg", (tmp.path / "none").string()}})), 3, "ffmpeg", MISSING,
           {"not on PATH, not at tools.ffmpeg, and not in tools.search_dirs",
            "the mastering, the montage and the QA gate all call it"},
           {"Install a full ffmpeg build and put its bin folder on PATH,",
            "or set tools.ffmpeg in the config to the executable.", "Check with:  ffmpeg -version"},
           "install ffmpeg and put it on PATH");
    // ffmpeg now comes from the setting and runs, but there is no ffprobe beside it, on PATH or in
    // the settings. That alone turns the finding to MISSING, and the advice is about ffprobe only.
    const Finding f = one(check_ffmpeg, with({{"tools.ffmpeg", ffmpeg}}));
    EXPECT_EQ(f.status, MISSING);
    EXPECT_EQ(f.details.back(), "ffprobe: NOT FOUND - the QA gate needs it to read the video");
    EXPECT_EQ(f.fix, Lines{"Install the full ffmpeg build; ffprobe ships with it."});
    EXPECT_EQ(f.short_, "install ffprobe");
}

// ---- check 4 ----

TEST(DoctorCheckTranscriber, ConfiguredOnPathOrNowhere) {
    kv_test::TempDir tmp;
    // A program under a name of its own, reachable only through the setting because its folder is
    // never put on PATH.
    const std::string exe = script(tmp.path / "stt", "whisper", "exit 0").string();
    const fs::path xxl = tmp.path / "xxl", other = tmp.path / "other";
    script(xxl, "faster-whisper-xxl", "");
    script(other, "whisper-faster-xxl", "");
    // The arguments are inserted as they are, so callers pass the quotes too: "'float16'" for a
    // text value, but a bare "None" for a null.
    auto reasons = [](const std::string& model, const std::string& compute) {
        return Lines{"The verify loop is the whole point of the machine: it transcribes every chunk and",
                     "compares it word for word with the script. Without a transcriber there is no check,",
                     "only hope.",
                     "It must run with model " + model + " and compute type " + compute +
                         ". A wrong compute type is the classic",
                     "silent failure - the GPU writes empty transcripts, every chunk then 'fails', and the",
                     "machine regenerates all of them for hours and ends in the same place."};
    };
    auto joined = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Lines plain = reasons("'large-v3-turbo'", "'float16'");
    {
        // An empty search path, so that a transcriber installed on the test machine cannot change
        // the results in this block.
        PathScope path((tmp.path / "empty").string());
        Lines e = joined({"path: " + exe}, plain);
        e.push_back("(this check does not run it - running it would load the model)");
        // The blanks around the path must be dropped both when the file is looked up and in the
        // line that reports it.
        expect(one(check_transcriber, with({{"transcribe.exe", "  " + exe + "  "}})), 4, "transcriber", PASS,
               e, {}, "transcriber");
        // The advice names the setting as the settings file in use spells it.
        for (const bool installer : {false, true}) {
            Config cfg = with({{"transcribe.exe", ""}});
            cfg.from_installer = installer;
            const std::string key = installer ? "providers.stt.executable" : "transcribe.exe";
            expect(one(check_transcriber, cfg), 4, "transcriber", MISSING,
                   joined({"not at " + key + " ('') and not on PATH"}, plain),
                   {"Put faster-whisper-xxl on PATH (episode setup and kv_install look for it there),",
                    "or set " + key + " in your settings to your transcriber program,",
                    "then run  episode doctor  again."},
                   "install the transcriber and record its path");
        }
        // A null model is shown as None without quotes. One line about the path comes before the
        // reasons, so details[4] is reasons[3], the line that names the model and the compute
        // type.
        const Finding none_model = one(check_transcriber, with({{"transcribe.model", nullptr}}));
        EXPECT_EQ(none_model.details[4], reasons("None", "'float16'")[3]);
    }
    // The first round has both programs on PATH, with the folder of whisper-faster-xxl in front;
    // faster-whisper-xxl is still chosen, so the order of names counts before the order of
    // folders. In the second round the same folder stands twice and only whisper-faster-xxl can be
    // found.
    for (const fs::path& dir : {xxl, other}) {
        PathScope path(other.string() + ":" + dir.string());
        // The first name wins where both are on the PATH.
        const fs::path found = dir == xxl ? xxl / "faster-whisper-xxl" : other / "whisper-faster-xxl";
        // The value itself has single backslashes, C:\tools\whisper.exe, while the note is
        // expected to show them doubled inside quotes, as C:\\tools\\whisper.exe.
        const std::string configured = "C:\\tools\\whisper.exe";
        Config cfg = with({{"transcribe.exe", configured}});
        cfg.from_installer = true;
        // The status is PASS although there is something to fix: a transcriber was found, but not
        // where the settings say, so the advice is to record the found path.
        expect(one(check_transcriber, cfg), 4, "transcriber", PASS,
               joined({"path: " + found.string() + " (found on PATH)",
                       "NOTE: providers.stt.executable in config.json is 'C:\\\\tools\\\\whisper.exe'"},
                      plain),
               {"Set providers.stt.executable in config.json to this path so the config",
                "and the tools agree:  " + found.string()},
               "record the transcriber path in config.json");
    }
}

// ---- check 5 ----

TEST(DoctorSplitUrl, GenericSyntax) {
    const std::vector<std::pair<std::string, std::pair<std::string, int>>> cases = {
        {"http://127.0.0.1:7860/", {"127.0.0.1", 7860}},
        {"127.0.0.1:7860", {"", 0}},
        {"", {"", 0}},
        {"http://", {"", 0}},
        {"http://127.0.0.1:x/", {"", 0}},
        {"http://127.0.0.1:70000/", {"", 0}},
        {"https://engine.local/", {"engine.local", 443}},
        {"http://engine.local", {"engine.local", 80}},
        {"http://engine.local:0/", {"engine.local", 80}},
        {"https://engine.local:/x", {"engine.local", 443}},
        {"HTTPS://ENGINE.Local:8443/", {"engine.local", 8443}},
        {"http://user:pw@host:81/", {"host", 81}},
        {"http://[::1]:7860/", {"::1", 7860}},
        {"//host:90", {"host", 90}},
    };
    for (const auto& [url, want] : cases) EXPECT_EQ(_split_url(url), want) << url;
}

class DoctorCheckVoiceServer : public ::testing::Test {
  protected:
    void SetUp() override {
        _limits() = Limits{};
        // Half a second keeps the test of the silent listener short. The expected text says "5
        // seconds" all the same, because that wording does not follow the limit.
        _limits().engine_get = 0.5;
    }
    void TearDown() override { _limits() = Limits{}; }
    kv_test::TempDir tmp;
};

TEST_F(DoctorCheckVoiceServer, AnsweringOrNot) {
    kv::http::LoopbackServer engine;
    engine.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    // Both routes are in place before the server starts, so no request can arrive ahead of its
    // handler.
    engine.server().Get("/missing",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    engine.start();
    const std::string url = engine.url("/");
    expect(one(check_voice_server, with({{"voice.server_url", url}})), 5, "voice server", PASS,
           {"answering at " + url + " (HTTP 200)"}, {}, "voice server");
    // An HTTP error counts as not ready, not as an answer: the headline is the one used for a
    // silent port, and the second line carries the status that came back.
    const Finding e = one(check_voice_server, with({{"voice.server_url", engine.url("/missing")}}));
    expect(e, 5, "voice server", MISSING,
           {"port " + std::to_string(engine.port()) + " is open but nothing answered HTTP in 5 seconds",
            "(HTTP 404 Not Found)", "it is most likely still loading"},
           {"Wait for it to finish loading, then run doctor again."},
           "wait for the voice server to finish loading");

    // A listener that never answers: an engine still loading.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 again, but this socket stays open through the check, so the port is certain to be
    // held.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Listening without ever calling accept is enough: the kernel completes the connection from
    // its backlog, so the port looks open while no HTTP reply ever comes.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int silent_port = ntohs(a.sin_port);
    const Finding loading =
        one(check_voice_server,
            with({{"voice.server_url", "http://127.0.0.1:" + std::to_string(silent_port) + "/"}}));
    ::close(fd);
    EXPECT_EQ(loading.status, MISSING);
    // The middle line, details[1], is not compared, since it carries the reason for the failed
    // request and that differs from the 404 case.
    EXPECT_EQ(loading.details[0],
              "port " + std::to_string(silent_port) + " is open but nothing answered HTTP in 5 seconds");
    EXPECT_EQ(loading.details[2], "it is most likely still loading");
}

TEST_F(DoctorCheckVoiceServer, NothingListeningInstalledOrNot) {
    const std::string launcher = script(tmp.path / "engine", "launch_tts.sh", "exit 0").string();
    // The first folder gets a runnable serve program, the second stays empty, so a folder that
    // exists without the engine in it can be told from a good one.
    const fs::path studio = tmp.path / "studio", empty_studio = tmp.path / "empty-studio";
    fs::create_directories(empty_studio);
    script(studio, "serve", "exit 0");
    const int port = free_port();
    // The host is in capitals on purpose: the findings below must name it as localhost.
    const std::string url = "http://LOCALHOST:" + std::to_string(port) + "/";
    // Installed: the launcher is there, and so is the engine it starts, in its folder. The voice step
    // starts it, so a stopped engine is no fault.
    expect(one(check_voice_server, with({{"voice.server_url", url},
                                         {"voice.engine_launcher", " \"" + launcher + "\" {port} "},
                                         {"voice.studio_dir", " " + studio.string() + " "}})),
           5, "voice server", PASS,
           {"not running now - it starts by itself when an episode is recorded", "launcher: " + launcher,
            "engine  : " + studio.string()},
           {}, "voice server");

    // The launcher is read as the voice step reads it: {port} anywhere, the install root's launcher when none
    // is set; installed only when it and the engine it starts can be run.
    const fs::path root = tmp.path / "root";
    // The fallback pair: a launcher directly in the install root and its engine under
    // engines/speech, used when neither setting is given.
    const std::string rooted = script(root, "launch_tts.sh", "exit 0").string();
    script(root / "engines" / "speech", "serve", "exit 0");
    // The port is part of this file's name, so it can be found only after {port} has been replaced
    // inside the launcher setting. With port 40123 the setting launch{port}.sh has to lead to
    // launch40123.sh.
    const std::string by_port =
        script(tmp.path / "engine", "launch" + std::to_string(port) + ".sh", "exit 0");
    const std::string gone = (tmp.path / "no-such-launcher").string();
    // A launcher with another file name and no engine folder beside it. With no studio folder set,
    // the check must ask for one instead of assuming a place.
    const std::string own = script(tmp.path / "own", "engine.sh", "exit 0").string();
    const fs::path locked = tmp.path / "locked";
    script(locked, "launch.sh", "exit 0");
    script(locked / "studio", "serve", "exit 0");
    // Read and write only: both files exist but have no execute bit left, so the finding has to
    // speak of the permission and not of a missing file. Each one is then paired with a good
    // partner, so only one fault is present per case.
    fs::permissions(locked / "launch.sh", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(locked / "studio" / "serve", fs::perms::owner_read | fs::perms::owner_write);
    const std::string unrunnable = (locked / "launch.sh").string();
    const std::string stuck_engine = (locked / "studio").string();
    struct Case {
        const char* name;
        std::string launcher;
        std::string studio;
        std::string_view status;
        std::string said;  // PASS: the launcher line; MISSING: the line saying what is not there
        Lines fix;
        std::string short_text;
    };
    const Lines setup_fix{
        "Run  episode setup  once: it writes the speech engine's launcher beside your settings;",
        "then put the speech engine's program at " + studio.string() +
            "/serve, or set voice.engine_launcher and voice.studio_dir",
        "to your own engine's launcher and the folder that holds it."};
    // The first word of the setting, after {port} is filled in, is the program that is looked for;
    // later words are only arguments. So "sh" followed by the launcher reports the sh found on
    // PATH. With port 40123, a launcher setting that ends in "launch_tts.sh{port}" becomes
    // launch_tts.sh40123, which does not exist, and the finding names the missing space. An empty
    // studio folder falls back to engines/speech beside the launcher only for the installer's kind
    // of launcher, not for one of the user's own.
    const std::vector<Case> cases = {
        {"--port={port}",
         launcher + " --port={port}",
         studio.string(),
         PASS,
         "launcher: " + launcher,
         {},
         ""},
        {"{port} then a switch",
         launcher + " {port} --quiet",
         studio.string(),
         PASS,
         "launcher: " + launcher,
         {},
         ""},
        {"{port} inside the file name",
         (tmp.path / "engine" / "launch{port}.sh").string(),
         studio.string(),
         PASS,
         "launcher: " + by_port,
         {},
         ""},
        {"a program on PATH",
         "sh " + launcher,
         studio.string(),
         PASS,
         "launcher: " + kv::proc::which("sh").value_or("").string(),
         {},
         ""},
        {"no launcher, one in the install root with its engine", "", "", PASS, "launcher: " + rooted, {}, ""},
        {"no engine folder named, a launcher of its own",
         own,
         "",
         MISSING,
         "no folder is set for the speech engine (voice.studio_dir)",
         {"Set voice.studio_dir to the speech engine's folder, then run  episode doctor  again.",
          "(or set voice.engine_launcher and voice.studio_dir to your own engine's launcher and its folder)"},
         "install the speech engine"},
        // The installer's launcher starts the engine from the folder beside it.
        {"no engine folder named, the installer's launcher",
         launcher,
         "",
         MISSING,
         "there is no program at " + (tmp.path / "engine" / "engines" / "speech" / "serve").string(),
         {"Put the speech engine's program at " +
              (tmp.path / "engine" / "engines" / "speech" / "serve").string() +
              ", then run  episode doctor  again.",
          "(or set voice.engine_launcher and voice.studio_dir to your own engine's launcher and its folder)"},
         "install the speech engine"},
        {"an engine folder without the engine",
         launcher,
         empty_studio.string(),
         MISSING,
         "there is no program at " + empty_studio.string() + "/serve",
         {"Put the speech engine's program at " + empty_studio.string() +
              "/serve, then run  episode doctor  again.",
          "(or set voice.engine_launcher and voice.studio_dir to your own engine's launcher and its folder)"},
         "install the speech engine"},
        {"a launcher that is not there", gone, studio.string(), MISSING,
         "the launcher " + gone + " is not there", setup_fix, "run episode setup once"},
        // The port run into the program's name, which is there: the missing space is named.
        {"{port} with no space before it",
         launcher + "{port}",
         studio.string(),
         MISSING,
         "the launcher " + launcher + std::to_string(port) +
             " is not there: voice.engine_launcher has no space before {port}",
         {"Put a space before {port} in voice.engine_launcher, then run  episode doctor  again."},
         "fix the speech engine's launcher setting"},
        {"a launcher without its execute bit",
         unrunnable,
         studio.string(),
         MISSING,
         "the launcher " + unrunnable + " cannot be run: it lacks the execute permission",
         {"Make it runnable:  chmod +x " + unrunnable + "  then run  episode doctor  again."},
         "make the speech engine runnable"},
        {"an engine that cannot be run",
         launcher,
         stuck_engine,
         MISSING,
         stuck_engine + "/serve cannot be run: it lacks the execute permission",
         {"Make it runnable:  chmod +x " + stuck_engine + "/serve  then run  episode doctor  again."},
         "make the speech engine runnable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The install root is set in every case, but only the case with an empty launcher setting
        // is expected to use it.
        const Finding f = one(check_voice_server, with({{"voice.server_url", url},
                                                        {"voice.engine_launcher", c.launcher},
                                                        {"voice.studio_dir", c.studio},
                                                        {"install_root", root.string()}}));
        EXPECT_EQ(f.status, c.status);
        // A passing case compares only the launcher line, so the empty advice and short text in
        // its table row are fillers that are not checked.
        if (c.status == PASS) {
            ASSERT_EQ(f.details.size(), 3U);
            EXPECT_EQ(f.details[1], c.said);
            continue;
        }
        ASSERT_EQ(f.details.size(), 4U);
        EXPECT_EQ(f.details[0], "nothing is listening on localhost:" + std::to_string(port));
        // This line holds the reason for the failed connection in brackets. Its wording can vary,
        // so only the opening bracket is compared.
        EXPECT_EQ(f.details[1].front(), '(');
        EXPECT_EQ(f.details[2], "and the launcher or the speech engine it starts is not installed");
        EXPECT_EQ(f.details[3], c.said);
        EXPECT_EQ(f.fix, c.fix);
        EXPECT_EQ(f.short_, c.short_text);
    }
    // Neither a launcher nor a studio folder is set here, so the advice has no real path to show
    // and uses a placeholder. With the installer's settings file it must also name the keys as
    // providers.tts entries.
    Config shaped = with({{"voice.server_url", url}});
    shaped.from_installer = true;
    EXPECT_EQ(one(check_voice_server, shaped).fix.at(1),
              "then put the speech engine's program at <the engine folder>/serve, or set "
              "providers.tts.engine_launcher and providers.tts.studio_dir");

    // An address that cannot be probed: the setting is named as the file in use spells it.
    for (const bool installer : {false, true}) {
        const std::string key = installer ? "providers.tts.server" : "voice.server_url";
        // Three of the addresses that DoctorSplitUrl expects to be refused: no "//", a port that
        // is not a number, and a port out of range. The finding quotes the value exactly as it was
        // set.
        for (const char* bad : {"127.0.0.1:7860", "http://127.0.0.1:x/", "http://127.0.0.1:70000/"}) {
            Config cfg = with({{"voice.server_url", bad}});
            cfg.from_installer = installer;
            expect(one(check_voice_server, cfg), 5, "voice server", MISSING,
                   {"the speech engine's address is '" + std::string(bad) +
                    "', which is not a URL episode can probe"},
                   {"Set " + key + " in config.json to http://127.0.0.1:7860/",
                    "(the address the speech engine serves on), then run  episode doctor  again."},
                   "set " + key + " in config.json");
        }
    }
}

// ---- check 6 ----

TEST(DoctorCheckVoiceReference, SizeOnlyAndAWarning) {
    kv_test::TempDir tmp;
    const Lines reasons{"This is YOUR OWN file and it is the one thing no installer can fetch for you.",
                        "It is a clean recording of the voice the narrator should have. Every chunk of every",
                        "episode is cloned from it. There is no default and no download."};
    // Makes a file of exactly the given size filled with one letter. It is not audio, which is
    // enough here because the check goes by size and does not read the sound.
    auto clip = [&](const std::string& name, std::size_t bytes) {
        const fs::path p = tmp.path / name;
        std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
        return p.string();
    };
    // The two sides of the limit: 100000 bytes is enough, one byte less brings the warning. Both
    // are shown as 0.10 MB, so the size line cannot tell them apart and only the warning does.
    const std::string full = clip("full.wav", 100000), thin = clip("thin.wav", 99999);
    Lines d = {"found: " + full, "size: 0.10 MB"};
    d.insert(d.end(), reasons.begin(), reasons.end());
    // The blanks around the setting must not reach the lookup or the "found" line.
    expect(one(check_voice_reference, with({{"voice.reference", " " + full + " "}})), 6,
           "narrator voice reference", PASS, d, {}, "narrator voice reference");
    d = {"found: " + thin, "size: 0.10 MB"};
    d.insert(d.end(), reasons.begin(), reasons.end());
    // For a thin clip the warning comes after the reasons, and the finding still passes.
    d.push_back("WARNING: that is a very short clip. A thin reference clones badly.");
    expect(one(check_voice_reference, with({{"voice.reference", thin}})), 6, "narrator voice reference", PASS,
           d, {}, "narrator voice reference");
    // A path with no file behind it and an empty setting are treated alike: the clip is not
    // attached yet. That passes with a warning, because it can still be added before the voice
    // stage. An empty setting is quoted as ''.
    for (const std::string& value : {(tmp.path / "gone.wav").string(), std::string()}) {
        d = {"not attached yet (voice.reference is '" + value + "')",
             "WARNING: attach it on the page - Episodes screen, 'Your voice' - before the",
             "voice stage: 10-15 seconds of the narrator, any file name."};
        // Here the reasons follow the warning, the other way round from the thin clip, and the
        // comparison depends on that order.
        d.insert(d.end(), reasons.begin(), reasons.end());
        expect(one(check_voice_reference, with({{"voice.reference", value}})), 6, "narrator voice reference",
               PASS, d, {}, "narrator voice reference");
    }
}

}  // namespace
