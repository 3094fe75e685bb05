// A new user on this build tree: `episode setup` and the steps it names, then `episode doctor`, with a home
// of their own and no settings written by hand; the genre choices kv_install offers; the doctor and the Setup
// screen saying the same of the speech engine and the card.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/statvfs.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/printf.h>

#include "common/fs.h"
#include "common/http.h"
#include "common/http_server.h"
#include "common/json.h"
#include "common/text.h"
#include "support/ports.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// What a program folder of the build tree holds, by name.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The lines of `text` that begin with `lead`, with it taken off.
std::vector<std::string> lines_after(const std::string& text, const std::string& lead) {
    std::vector<std::string> out;
    for (const std::string& line : kv::text::splitlines(text))
        if (kv::text::startswith(line, lead)) out.push_back(line.substr(lead.size()));
    return out;
}

// The titles the doctor marks MISSING.
std::set<std::string> missing_titles(const std::string& out) {
    std::set<std::string> titles;
    for (const std::string& t : lines_after(out, "  MISSING  ")) titles.insert(t);
    return titles;
}

class NewUser : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-new-user"};
    fs::path home = tmp.path / "home", here = tmp.path / "here", bin = tmp.path / "bin";

    void SetUp() override {
        for (const fs::path& p : {home, here, bin}) fs::create_directories(p);
        // The transcriber is only looked for, so an empty program on the PATH stands for it.
        std::ofstream(bin / "faster-whisper-xxl") << "#!/bin/sh\n";
        fs::permissions(bin / "faster-whisper-xxl", fs::perms::owner_all);
    }

    // A machine with nothing set up: a home of its own, no settings named, no key, no card tool.
    kv::proc::Options env() const {
        kv::proc::Options o;
        o.cwd = here;
        o.env_changes["HOME"] = home.string();
        o.env_changes["PATH"] = bin.string() + ":/usr/bin:/bin";
        for (const char* name : {"EPISODE_CONFIG", "EPISODE_CREDENTIALS", "PEXELS_API_KEY", "PIXABAY_API_KEY",
                                 "EPISODE_ENGINES", "LOCALAPPDATA", "APPDATA", "KV_PROGRESS_JSON"})
            o.env_changes[name] = std::nullopt;
        o.env_changes["EPISODE_NO_UPDATE_CHECK"] = "1";
        return o;
    }
    kv_test::Ran run(std::vector<std::string> argv) const { return kv_test::run_program(argv, env(), 180); }
};

TEST_F(NewUser, SetupAndTheStepsItNamesLeaveOnlyTheStockKeyToDo) {
    const fs::path program = fs::path(KV_EPISODE).parent_path(), install_root = program.parent_path();
    const auto program_before = names_in(program), root_before = names_in(install_root);
    const fs::path films = tmp.path / "films", clip = tmp.path / "narrator.wav";
    std::ofstream(clip) << std::string(300000, 'x');

    kv_test::Ran step = run({KV_EPISODE, "setup", "--workspace", films.string()});
    const fs::path settings = home / ".korvane" / "config.json";
    EXPECT_NE(step.out.find("kv_install: the settings are in " + settings.string() + "\n"), std::string::npos)
        << step.out;
    EXPECT_NE(step.out.find("kv_install: wrote " + (home / ".korvane" / "launch_tts.sh").string() + "\n"),
              std::string::npos)
        << step.out;
    // The launchers setup wrote start servers that are not there yet: neither is called ready.
    const fs::path engine = home / ".korvane" / "engines" / "speech" / "serve";
    const fs::path model = home / ".korvane" / "engines" / "vision";
    EXPECT_NE(step.out.find("speech engine: nothing is listening on 127.0.0.1:7860; "), std::string::npos)
        << step.out;
    EXPECT_NE(
        step.out.find("picture judge: nothing answers at http://127.0.0.1:7870/ and its model is not there"),
        std::string::npos)
        << step.out;
    const kv_test::Ran before = run({KV_EPISODE, "doctor"});
    EXPECT_TRUE(missing_titles(before.out).count("voice server")) << before.out;
    EXPECT_NE(
        before.out.find("           and the launcher or the speech engine it starts is not installed\n"),
        std::string::npos)
        << before.out;
    // Each refusal names one next step; the user does it as named: the clip filled in, the engine and the
    // judge's model put where they are named.
    std::vector<std::string> done;
    for (int steps = 0; step.code != 0 && steps < 8; ++steps) {
        const std::vector<std::string> next = lines_after(step.err, "  next: ");
        ASSERT_EQ(next.size(), 1U) << step.out << step.err;
        done.push_back(next[0]);
        if (next[0] == "kv_install --set-key pexels") break;
        if (next[0] == "kv_install --voice-clip <a WAV of your voice>") {
            step = run({KV_INSTALL, "--voice-clip", clip.string()});
            continue;
        }
        if (next[0] == "put the speech engine's program at " + engine.string()) {
            fs::create_directories(engine.parent_path());
            std::ofstream(engine) << "#!/bin/sh\n";
            fs::permissions(engine, fs::perms::owner_all);
        } else if (next[0] == "put the picture judge's program at " + (model / "serve").string()) {
            // A model folder filled as told is not yet a judge: the program the launcher starts is not there.
            EXPECT_NE(
                step.out.find("picture judge: nothing answers at http://127.0.0.1:7870/ and there is no "
                              "program at " +
                              (model / "serve").string() + "\n"),
                std::string::npos)
                << step.out;
            std::ofstream(model / "serve") << "#!/bin/sh\n";
            fs::permissions(model / "serve", fs::perms::owner_all);
        } else {
            ASSERT_EQ(next[0], "put the picture judge's model in " + model.string()) << step.out << step.err;
            fs::create_directories(model);
            std::ofstream(model / "judge.gguf") << "weights";
        }
        step = run({KV_INSTALL, "--check"});
    }
    EXPECT_EQ(done,
              (std::vector<std::string>{"kv_install --voice-clip <a WAV of your voice>",
                                        "put the speech engine's program at " + engine.string(),
                                        "put the picture judge's model in " + model.string(),
                                        "put the picture judge's program at " + (model / "serve").string(),
                                        "kv_install --set-key pexels"}))
        << step.out << step.err;
    EXPECT_NE(step.err.find("ERROR: this machine still lacks stock key\n"), std::string::npos) << step.err;
    EXPECT_NE(
        step.out.find("picture judge: ok (not running now - the clips step starts it; launcher: " +
                      (home / ".korvane" / "launch_vision.sh").string() + "; model: " + model.string() + ")"),
        std::string::npos)
        << step.out;

    const kv_test::Ran doctor = run({KV_EPISODE, "doctor"});
    EXPECT_NE(doctor.out.find("  PASS     voice server\n"
                              "           not running now - it starts by itself when an episode is recorded\n"
                              "           launcher: " +
                              (home / ".korvane" / "launch_tts.sh").string() +
                              "\n"
                              "           engine  : " +
                              engine.parent_path().string() + "\n"),
              std::string::npos)
        << doctor.out;
    EXPECT_EQ(doctor.code, 1) << doctor.out << doctor.err;
    std::set<std::string> allowed{"stock footage key"};
    // A machine short of room for a film is told so as well; that is the disk, not the set-up.
    struct statvfs st {};
    if (::statvfs(films.c_str(), &st) == 0 &&
        static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize) < 59029595597.0)
        allowed.insert("free disk space");
    const std::set<std::string> missing = missing_titles(doctor.out);
    EXPECT_TRUE(missing.count("stock footage key")) << doctor.out;
    for (const std::string& t : missing) EXPECT_TRUE(allowed.count(t)) << t << "\n" << doctor.out;
    EXPECT_NE(doctor.out.find("           profile: sleep_documentary - "), std::string::npos) << doctor.out;

    // Nothing was written into the build tree's program folder or its install root.
    EXPECT_EQ(names_in(program), program_before);
    EXPECT_EQ(names_in(install_root), root_before);
    const Json written = Json::parse(*kv::fs::read_text(settings));
    EXPECT_EQ(written["workspace"], films.string());
    EXPECT_EQ(written["voice"]["reference"], clip.string());
}

TEST_F(NewUser, AGenreNoProfileAnswersToListsTheGenresAndWhereItLooked) {
    const std::string genres = (fs::path(KV_SOURCE_DIR) / "genres").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--genre", "nosuch"}, std::vector<std::string>{"--genre"}}) {
        std::vector<std::string> argv{KV_INSTALL};
        argv.insert(argv.end(), args.begin(), args.end());
        const kv_test::Ran r = run(argv);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("demo_short, sleep_documentary"), std::string::npos);
        EXPECT_NE(r.err.find(genres), std::string::npos);
        EXPECT_FALSE(fs::exists(home / ".korvane")) << "nothing is written for a genre that is not there";
    }
    const kv_test::Ran help = run({KV_INSTALL, "--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_TRUE(kv::text::startswith(help.out, "usage: kv_install ")) << help.out;

    // The doctor names the key that is read, and the genres there are; a key nothing reads is called so.
    struct Case {
        Json settings;
        std::string said;
    };
    const std::vector<Case> cases{
        {Json{{"genre", "demo_short"}},
         "           the setting \"genre\" ('demo_short') is ignored: nothing reads a top-level \"genre\"\n"},
        {Json{{"format", {{"genre", "nosuch"}}}}, "           fix: set format.genre in " +
                                                      (tmp.path / "s.json").string() +
                                                      " to one of: demo_short, sleep_documentary"},
    };
    for (const Case& c : cases) {
        std::ofstream(tmp.path / "s.json") << c.settings.dump();
        const kv_test::Ran r = run({KV_EPISODE, "doctor", "--config", (tmp.path / "s.json").string()});
        EXPECT_NE(r.out.find("  MISSING  genre profile\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
}

TEST_F(NewUser, TheDoctorAndTheSetupScreenSayTheSameOfTheSpeechEngineAndTheCard) {
    // A speech engine that answers and says it runs on the processor, on a machine with no card tool.
    kv::http::LoopbackServer engine;
    engine.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    engine.server().Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"loaded": true, "device": "cpu"})", "application/json");
    });
    engine.start();
    const fs::path settings = tmp.path / "s.json";
    std::ofstream(settings) << Json{{"workspace", (tmp.path / "films").string()},
                                    {"voice", {{"server_url", engine.url("/")}}}}
                                   .dump();
    // ffmpeg writes down how it is started: the checks only ask for its version and its encoder list.
    const fs::path starts = tmp.path / "ffmpeg-starts";
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho \"$*\" >> '" << starts.string()
                                  << "'\nexec /usr/bin/ffmpeg \"$@\"\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    const kv_test::Ran doctor = run({KV_EPISODE, "doctor", "--config", settings.string()});
    EXPECT_EQ(*kv::fs::read_text(starts), "-version\n-hide_banner -encoders\n");
    fs::remove(starts);

    kv::proc::Options o = env();
    o.output = kv::proc::Output::Separate;
    const int port = kv_test::claim_ports(1);
    kv::proc::Child ui = kv::proc::Child::start(
        {KV_EPISODE, "ui", "--no-browser", "--port", std::to_string(port), "--config", settings.string()}, o);
    // Told to open no window, it says where the page is on its standard output, a pipe here.
    std::string url;
    const auto deadline = kv::proc::after(kv_test::WAIT_CEILING);
    while (url.empty()) {
        const kv::proc::ReadResult line = ui.read_line(deadline);
        if (line.status != kv::proc::ReadStatus::Line) break;
        if (kv::text::startswith(line.text, "Open this in a browser:  ")) url = line.text.substr(25);
    }
    ASSERT_EQ(url, fmt::sprintf("http://127.0.0.1:%d/", port));
    Json setup;
    EXPECT_TRUE(kv_test::eventually(
        [&] {
            const kv::http::Response r = kv::http::get(url + "api/setup");
            if (!r.ok()) return false;
            const auto parsed = kv::json::try_parse(r.body);
            if (!parsed || !parsed.value.is_object()) return false;
            const auto it = parsed.value.find("setup");
            if (it == parsed.value.end() || !it->is_object()) return false;
            setup = *it;
            return true;
        },
        kv_test::WAIT_CEILING, std::chrono::milliseconds(200)));
    ui.send_signal(SIGINT);
    ui.wait();
    // The Setup screen's inspection starts ffmpeg the same two ways (once per inspection), and puts nothing
    // on the card.
    const std::vector<std::string> ui_starts = kv::text::splitlines(kv::fs::read_text(starts).value_or(""));
    EXPECT_FALSE(ui_starts.empty());
    for (const std::string& line : ui_starts)
        EXPECT_TRUE(line == "-version" || line == "-hide_banner -encoders") << line;

    int compared = 0;
    for (const Json& row : setup["checks"]) {
        const std::string key = row["key"].get<std::string>();
        if (key != "voice server" && key != "GPU") continue;
        ++compared;
        std::string block = fmt::sprintf("  %-8s %s\n", row["status"].get<std::string>(), key);
        for (const Json& d : row["details"]) block += "           " + d.get<std::string>() + "\n";
        EXPECT_NE(doctor.out.find(block), std::string::npos) << block << "\n" << doctor.out;
        EXPECT_EQ(row["status"], "PASS") << block;
    }
    EXPECT_EQ(compared, 2) << setup.dump(1);
    EXPECT_NE(doctor.out.find("this machine's speech engine runs on the processor (cpu): it needs no card"),
              std::string::npos)
        << doctor.out;
    EXPECT_EQ(doctor.out.find("cannot record"), std::string::npos) << doctor.out;
}

}  // namespace

namespace {

// `episode setup` for a new user, its settings pointed at a port of the test's own so no other engine on
// this machine answers there.
class SetUpUser : public NewUser {
  protected:
    fs::path settings = home / ".korvane" / "config.json";
    fs::path films = tmp.path / "films", clip = tmp.path / "narrator.wav";
    Json written;

    void SetUp() override {
        NewUser::SetUp();
        std::ofstream(clip) << std::string(300000, 'x');
        ASSERT_EQ(run({KV_EPISODE, "setup", "--workspace", films.string()}).code, 1);
        ASSERT_EQ(run({KV_INSTALL, "--voice-clip", clip.string()}).code, 1);
        written = Json::parse(*kv::fs::read_text(settings));
        written["voice"]["server_url"] = fmt::sprintf("http://127.0.0.1:%d/", kv_test::claim_ports(1));
        write(written);
    }
    void write(const Json& j) const { std::ofstream(settings) << j.dump(2); }
};

TEST_F(SetUpUser, TheVoiceTestEndsAtOnceWithTheLinesOfALauncherWhoseEngineIsNotThere) {
    const kv_test::Ran r = run({KV_EPISODE, "voice-test"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find("the speech engine could not be started"), std::string::npos) << said;
    EXPECT_NE(
        said.find((home / ".korvane" / "launch_tts.sh").string() + " ended with status 1 before anything "
                                                                   "answered on port"),
        std::string::npos)
        << said;
    EXPECT_NE(said.find("  ERROR: the speech engine is not installed"), std::string::npos) << said;
    EXPECT_NE(said.find("  why : there is no program at " +
                        (home / ".korvane" / "engines" / "speech" / "serve").string()),
              std::string::npos)
        << said;
}

TEST_F(SetUpUser, TheTranscriberAdviceFollowedInEitherShapeKeepsTheWorkspace) {
    fs::remove(bin / "faster-whisper-xxl");
    const kv_test::Ran before = run({KV_EPISODE, "doctor"});
    EXPECT_TRUE(missing_titles(before.out).count("transcriber")) << before.out;
    // The flat file is told its own key.
    EXPECT_NE(before.out.find("or set transcribe.exe in your settings to your transcriber program,"),
              std::string::npos)
        << before.out;
    EXPECT_EQ(before.out.find("providers.stt.executable"), std::string::npos) << before.out;

    const fs::path transcriber = tmp.path / "tools" / "faster-whisper-xxl";
    fs::create_directories(transcriber.parent_path());
    std::ofstream(transcriber) << "#!/bin/sh\n";
    fs::permissions(transcriber, fs::perms::owner_all);
    struct Case {
        const char* name;
        Json added;
    };
    const std::vector<Case> cases{
        {"as the advice names it", Json{{"transcribe", {{"exe", transcriber.string()}}}}},
        {"in the installer's shape", Json{{"providers", {{"stt", {{"executable", transcriber.string()}}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json edited = written;
        edited.update(c.added);
        write(edited);
        const kv_test::Ran after = run({KV_EPISODE, "doctor"});
        const std::set<std::string> missing = missing_titles(after.out);
        EXPECT_FALSE(missing.count("transcriber")) << after.out;
        EXPECT_FALSE(missing.count("write permission")) << after.out;
        EXPECT_EQ(after.out.find("no workspace configured"), std::string::npos) << after.out;
        EXPECT_NE(after.out.find("           path: " + transcriber.string() + "\n"), std::string::npos)
            << after.out;
    }
}

}  // namespace
