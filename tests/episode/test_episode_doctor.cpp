// `episode doctor` itself: the findings in order, the closing line and the exit status.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/http_server.h"
#include "common/json.h"
#include "kvbase/config.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One long scenario whose order matters: the runs share the same folders, and each run differs
// from the one before by one change. The engine answers, then is stopped, then gains a launcher,
// then a program that cannot be run, then the execute permission. Moving a block changes what the
// later runs find.
TEST(EpisodeDoctor, PrintsTheQueueAndSaysWhetherTheMachineIsReady) {
    kv_test::TempDir tmp;
    // The transcriber is only looked for, so an empty program on the PATH stands for it.
    const fs::path bin = tmp.path / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "faster-whisper-xxl") << "";
    // A file made by ofstream has no execute bit, so it is set here for the lookup on the PATH.
    fs::permissions(bin / "faster-whisper-xxl", fs::perms::owner_all);
    kv::http::LoopbackServer engine;
    engine.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    engine.start();

    // Folders, a genre, a key and a workspace as the demo has them.
    const fs::path kit = tmp.path / "toolkit", factory = tmp.path / "factory", ws = tmp.path / "ws";
    for (const fs::path& p : {kit, factory, ws}) fs::create_directories(p);
    // The names come from the program's own configuration, so a template file added to that list
    // is created here too and the toolkit check keeps passing.
    for (const auto& name : kvbase::config::fresh().get("tools.required_template_files"))
        std::ofstream(kit / name.get<std::string>()) << "";
    for (const char* name : {"make_wrappers", "build_kit"}) std::ofstream(factory / name) << "";
    const std::string key = "doctor-test-key-0123456789abcdefghijklmn";

    // A launcher named and not there: nothing could start a stopped engine.
    const std::string no_launcher = (tmp.path / "no-launcher").string();
    const fs::path studio = tmp.path / "studio";
    fs::create_directories(studio);
    // Writes the settings afresh and runs the real program, so each call sees the folders as they
    // stand at that moment. Only the server address and the launcher vary between calls. One byte
    // per episode keeps the disk check from depending on how full the test machine is.
    auto doctor = [&](const std::string& server_url, const std::string& launcher) {
        const fs::path settings = tmp.path / "config.json";
        kv::json::Json cfg = {
            {"workspace", ws.string()},
            {"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"},
            {"credentials_file", (tmp.path / "credentials.json").string()},
            {"disk", {{"bytes_per_episode", 1}}},
            {"tools", {{"template_dir", kit.string()}, {"factory_dir", factory.string()}}},
            {"voice",
             {{"server_url", server_url}, {"engine_launcher", launcher}, {"studio_dir", studio.string()}}}};
        // The unnamed stream is closed at the end of this statement, so the settings are fully on
        // disk before the program reads them.
        std::ofstream(settings) << cfg.dump();
        kv::proc::Options options;
        options.env_changes["PATH"] = bin.string() + ":/usr/bin:/bin";
        options.env_changes["PEXELS_API_KEY"] = key;
        // Clears any key in the tester's own environment, leaving Pexels as the one source set
        // here.
        options.env_changes["PIXABAY_API_KEY"] = std::nullopt;
        return kv_test::run_program({KV_EPISODE, "doctor", "--config", settings.string()}, options, 120);
    };

    const kv_test::Ran ready = doctor(engine.url("/"), no_launcher);
    EXPECT_EQ(ready.code, 0) << ready.out << ready.err;
    std::vector<std::string> titles;
    for (const char* title :
         {"C++", "gradio_client", "ffmpeg", "transcriber", "voice server", "narrator voice reference",
          "toolkit", "genre profile", "writer", "stock footage key", "free disk space", "write permission"})
        titles.push_back(title);
    std::size_t at = 0;
    for (const std::string& t : titles) {
        // Searching from the previous match is what proves the order: a title printed earlier than
        // its predecessor is not found. Other lines may stand between two titles, and the newline
        // in the pattern makes the title match to its end.
        const std::size_t found = ready.out.find("  PASS     " + t + "\n", at);
        ASSERT_NE(found, std::string::npos) << t << "\n" << ready.out;
        at = found;
    }
    EXPECT_NE(ready.out.find("           answering at " + engine.url("/") + " (HTTP 200)\n"),
              std::string::npos);
    // The expected ending is 28 characters long, counting both newlines. The leading newline
    // matters: in "NOT READY" a space comes before READY, so that verdict cannot match.
    EXPECT_EQ(ready.out.substr(ready.out.size() - 28), "\nREADY - every check passed\n");
    EXPECT_NE(ready.out.find("           pexels: the PEXELS_API_KEY environment variable\n"), std::string::npos);
    // The report may name the variable that holds the key, but not its value.
    EXPECT_EQ(ready.out.find(key), std::string::npos);

    // From here on nothing answers at the engine's address, so the verdict rests on the launcher
    // and the studio folder.
    engine.stop();
    const kv_test::Ran missing = doctor(engine.url("/"), no_launcher);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.out.find("  MISSING  voice server\n"), std::string::npos) << missing.out;
    EXPECT_NE(
        missing.out.find("           and the launcher or the speech engine it starts is not installed\n"
                         "           the launcher " +
                         no_launcher +
                         " is not there\n"
                         "           fix: Run  episode setup  once: it writes the speech engine's launcher "
                         "beside your settings;\n"),
        std::string::npos)
        << missing.out;
    // The newline straight after the fix shows it is the only one listed, so stopping the engine
    // spoiled no other check.
    EXPECT_NE(missing.out.find("\n\nNOT READY - fix, in this order: run episode setup once\n"),
              std::string::npos);
    // A stopped engine is no fault once its launcher and the engine it starts are there: the voice step
    // starts it by itself. The launcher alone is not enough.
    const fs::path launcher = bin / "launch_tts.sh";
    std::ofstream(launcher) << "#!/bin/sh\nexit 0\n";
    fs::permissions(launcher, fs::perms::owner_all);
    // The studio folder exists but is still empty. With the launcher in place, the advice moves on
    // from running setup to installing the engine.
    const kv_test::Ran no_engine = doctor(engine.url("/"), launcher.string());
    EXPECT_EQ(no_engine.code, 1) << no_engine.out;
    EXPECT_NE(no_engine.out.find("\n\nNOT READY - fix, in this order: install the speech engine\n"),
              std::string::npos)
        << no_engine.out;
    // An engine that is there but cannot be run is not installed either.
    std::ofstream(studio / "serve") << "#!/bin/sh\n";
    // The serve file was just created without an execute bit, so it is present but still counts
    // against the machine.
    const kv_test::Ran stuck = doctor(engine.url("/"), launcher.string());
    EXPECT_EQ(stuck.code, 1) << stuck.out;
    EXPECT_NE(stuck.out.find("           " + (studio / "serve").string() +
                             " cannot be run: it lacks the execute permission\n"
                             "           fix: Make it runnable:  chmod +x " +
                             (studio / "serve").string() + "  then run  episode doctor  again.\n"),
              std::string::npos)
        << stuck.out;
    // This permission is the only difference from the failing run before it, and it turns exit
    // status 1 into 0 although the engine is still stopped.
    fs::permissions(studio / "serve", fs::perms::owner_all);
    const kv_test::Ran startable = doctor(engine.url("/"), launcher.string());
    EXPECT_EQ(startable.code, 0) << startable.out;
    EXPECT_NE(
        startable.out.find("  PASS     voice server\n"
                           "           not running now - it starts by itself when an episode is recorded\n"
                           "           launcher: " +
                           launcher.string() + "\n           engine  : " + studio.string() + "\n"),
        std::string::npos)
        << startable.out;
    // The machine check speaks of this platform: no box below, nothing to double-click.
    for (const kv_test::Ran* ran : {&ready, &missing, &no_engine, &startable}) {
        // Leaving off the first letter lets "ouble-click" catch both "Double-click" and
        // "double-click".
        for (const char* alien : {"box below", "ouble-click", "From a console"})
            EXPECT_EQ(ran->out.find(alien), std::string::npos) << alien << "\n" << ran->out;
    }

    // A settings file named and not there is the usual refusal.
    const kv_test::Ran none =
        kv_test::run_program({KV_EPISODE, "doctor", "--config", (tmp.path / "nothing.json").string()}, {});
    // A machine that is not ready also exits with 1, so the message on the error stream is what
    // tells this refusal apart.
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no config file at"), std::string::npos) << none.err;
}

}  // namespace
