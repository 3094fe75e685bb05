// The Updates card's routes, the end of the interface, the uninstall card and the installer routes over
// HTTP through the test server: the update against the stand-in feed with the stand-in front end as the
// product's `episode` (and `kv_install`), the build's own uninstaller and kv_install, a fake full installer
// and a fake uninstaller for the odd cases, and the stand-in stock library for the keys.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update/update_key.h"
#include "standins/standin_helpers.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using kv_test::slurp;
using kv_test::spit;
using Env = std::map<std::string, std::optional<std::string>>;

const std::string PEXELS = "PexelsKey0123456789abcdefXYZ";
const std::string PIXABAY = "12345678-abcdefghijklmnop0123456789ABCDEF";
const std::string WAIT_FIX = "wait for the running job to finish, or stop it";
const std::string SESSION_OFF = "the check is switched off for this session (EPISODE_NO_UPDATE_CHECK)";

struct Reply {
    int status = 0;
    Json body;
};

void expect_problem(const Reply& r, const std::string& what, const std::string& why, const std::string& fix) {
    EXPECT_EQ(r.status, 400) << r.body.dump();
    const Json e = r.body.is_object() && r.body.contains("error") ? r.body["error"] : Json::object();
    EXPECT_EQ(e.value("what", ""), what) << r.body.dump();
    EXPECT_EQ(e.value("why", ""), why) << r.body.dump();
    EXPECT_EQ(e.value("fix", ""), fix) << r.body.dump();
}

void make_program(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    spit(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

// One case's folder: the product folder the server runs, fake package tools first on PATH, an install root,
// and the stand-in stock library for the whole suite.
class AppRoutes : public ::testing::Test {
  protected:
    static inline standin_test::TempDir* lib_dir_ = nullptr;
    static inline standin_test::Server* library_ = nullptr;
    static void SetUpTestSuite() {
        lib_dir_ = new standin_test::TempDir("app_routes");
        const int port = standin_test::free_port();
        library_ = new standin_test::Server(
            {std::string(KV_BINARY_DIR) + "/standins/stock-library/stock-library", "--port", std::to_string(port),
             "--cache", (lib_dir_->path / "cache").string()},
            port, {{"KV_STOCK_FAULTS", (lib_dir_->path / "plan.json").string()}});
        library_->use_tls(lib_dir_->path / "cache" / "tls" / "ca.pem");
        ASSERT_TRUE(library_->wait_up());
    }
    static void TearDownTestSuite() {
        delete library_;
        delete lib_dir_;
    }
    static void library_faults(const Json& plan) { spit(lib_dir_->path / "plan.json", plan.dump()); }

    kv_test::TempDir tmp{"kv-app-routes"};
    std::unique_ptr<ui_test::TestServer> server;
    fs::path product() const { return tmp.path / "product"; }
    fs::path ws() const { return tmp.path / "ws"; }
    fs::path root() const { return tmp.path / "root"; }
    fs::path creds() const { return tmp.path / "keys" / "credentials.json"; }
    fs::path plan() const { return tmp.path / "plan.json"; }
    fs::path ran() const { return tmp.path / "ran.json"; }
    fs::path settings() const { return server->dir.path / "episode.config.json"; }

    void SetUp() override {
        library_faults(Json::object());
        fs::create_directories(ws());
        fs::create_directories(root());
        front_end("1.0");
        fs::copy_file(KV_FAKE_EPISODE, product() / "kv_install");
        // dpkg-query reports every package installed; apt-get only records.
        make_program(tmp.path / "bin" / "dpkg-query", "#!/bin/sh\nshift 2\nfor p in \"$@\"; do printf '%s\\tii \\n' \"$p\"; done\n");
        make_program(tmp.path / "bin" / "apt-get", "#!/bin/sh\necho \"$@\" >> '" + (tmp.path / "apt.log").string() + "'\n");
        steps(Json::array());
    }
    void TearDown() override {
        // No job of the case outlives it.
        if (server) ui_test::eventually([&] { return !running_job(); });
        server.reset();
    }
    // The stand-in front end as the product's `episode`, carrying `version` as its version line.
    void front_end(const std::string& version) {
        fs::create_directories(product());
        fs::remove(product() / "episode");
        fs::copy_file(KV_FAKE_EPISODE, product() / "episode");
        spit(product() / "episode", slurp(product() / "episode") + "\nVERSION = \"" + version + "\"\n");
        fs::permissions(product() / "episode", fs::perms::owner_all);
    }
    // What the stand-in front end does next: it records its command line and environment, then the steps.
    void steps(const Json& list) const { spit(plan(), Json{{"record", ran().string()}, {"steps", list}}.dump()); }
    Json settings_json() const {
        return Json{{"workspace", ws().string()}, {"install_root", root().string()},
                    {"credentials_file", creds().string()}};
    }
    void start(const std::string& settings_text = "", std::vector<std::string> extra = {}, Env env = {}) {
        server.reset();
        extra.insert(extra.begin(), {"--product-dir", product().string(), "--update-key", update_test::key().n});
        Env all{{"PATH", (tmp.path / "bin").string() + ":/usr/bin:/bin"},
                {"KV_FAKE_EPISODE_PLAN", plan().string()},
                {"EPISODE_UPDATE_URL", std::nullopt},
                {"EPISODE_UPDATE_STAMP", (tmp.path / "update_check.json").string()},
                {"EPISODE_NO_UPDATE_CHECK", std::nullopt},
                {"EPISODE_CONFIG", std::nullopt},
                {"EPISODE_CREDENTIALS", std::nullopt},
                {"PEXELS_API_KEY", std::nullopt},
                {"PIXABAY_API_KEY", std::nullopt},
                {"KV_STOCK_PEXELS_URL", "https://127.0.0.1:" + std::to_string(library_->port())},
                {"KV_STOCK_PIXABAY_URL", "https://127.0.0.1:" + std::to_string(library_->port())},
                {"EPISODE_CA_FILE", (lib_dir_->path / "cache" / "tls" / "ca.pem").string()},
                {"KV_FAKE_INSTALL_LOG", (tmp.path / "installer.txt").string()}};
        for (auto& [k, v] : env) all[k] = v;
        server = std::make_unique<ui_test::TestServer>(
            extra, settings_text.empty() ? settings_json().dump() : settings_text, all);
        ASSERT_NE(server->port, 0);
    }
    Reply ask(const std::string& method, const std::string& target, const Json& body = Json::object()) const {
        const auto a = method == "GET" ? server->ask("GET", target)
                                       : server->ask("POST", target, "X-KV-Page: 1\r\nContent-Type: application/json\r\n",
                                                     body.dump());
        return {a.status, a.body.empty() ? Json(nullptr) : Json::parse(a.body)};
    }
    Reply post(const std::string& target, const Json& body = Json::object()) const { return ask("POST", target, body); }
    // The jobs folder of a workspace.
    static fs::path jobs_of(const fs::path& workspace) { return workspace / ".korvane-ui" / "jobs"; }
    // The record of job `id` once it has ended.
    Json ended(const std::string& id, const fs::path& jobs) const {
        Json r;
        EXPECT_TRUE(ui_test::eventually([&] {
            const auto parsed = kv::json::try_parse(kv::fs::read_bytes(jobs / (id + ".json")).value_or(""));
            if (!parsed.ok()) return false;
            r = parsed.value;
            return r.value("state", "") != "running";
        })) << id;
        return r;
    }
    Json ended(const std::string& id) const { return ended(id, jobs_of(ws())); }
    // Episode 1's voice stage started through its route, its front end taking two seconds: the job's id.
    std::string run_a_stage() const {
        kv_test::spit(ws() / "Episode1" / "brief.json", "{}");
        steps(Json::array({Json{{"sleep", 2.0}}}));
        const Reply r = post("/api/episode/1/run", Json{{"step", "voice"}});
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.body.value("job", "");
    }
    // The runner's refusal beside that stage.
    std::string busy_with(const std::string& stage) const {
        const Json record = Json::parse(slurp(jobs_of(ws()) / (stage + ".json")));
        const std::string title = record["title"].get<std::string>();
        // A title that names the episode is not followed by it again.
        return title + (title.find("episode 1") == std::string::npos ? " for episode 1" : "") +
               " is still running. This machine runs one stage at a time on purpose - each one wants "
               "the whole GPU.";
    }
    bool running_job() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(jobs_of(ws()), ec))
            if (e.path().extension() == ".json" && slurp(e.path()).find("\"running\"") != std::string::npos) return true;
        return false;
    }
};

// ---- the update, Check now, the switch, quit and restart ----

TEST_F(AppRoutes, the_update_and_check_now_follow_the_update_card) {
    struct Case {
        std::string name;
        Env env;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"no update address", {}, "this copy has no update address, so it cannot look for a newer version"},
             // The session switch stops even a forced check.
             {"the session switch", {{"EPISODE_UPDATE_URL", "http://127.0.0.1:9/feed.json"}, {"EPISODE_NO_UPDATE_CHECK", "1"}},
              SESSION_OFF}}) {
        SCOPED_TRACE(c.name);
        start("", {}, c.env);
        expect_problem(
            post("/api/setup/update"), "this copy cannot check for updates", c.reason,
            std::string("download the newest zip from your receipt link and copy it over the folder (") +
                kvbase::update::BY_HAND_SECTION + ")");
        // Check now is never a problem: the card shows the reason.
        const Reply check = post("/api/setup/update/check");
        ASSERT_EQ(check.status, 200) << check.body.dump();
        EXPECT_EQ(check.body["enabled"], false);
        EXPECT_EQ(check.body["newer"], false);
        EXPECT_EQ(check.body["reason"], c.reason);
    }
    EXPECT_FALSE(fs::exists(ran())) << "no front end was started";
}

TEST_F(AppRoutes, a_newer_version_is_installed_by_the_front_ends_update_job) {
    const update_test::Feed feed(tmp.path / "feed");
    feed.release("9.0", "", "quieter footage");
    // The daily check is off: Check now and Update ask the feed all the same.
    Json s = settings_json();
    s["updates"] = {{"check", false}};
    start(s.dump(), {}, {{"EPISODE_UPDATE_URL", feed.url()}});
    const Reply check = post("/api/setup/update/check");
    EXPECT_EQ(check.body["newer"], true) << check.body.dump();
    EXPECT_EQ(check.body["latest"], "9.0");
    EXPECT_GE(feed.requests(), 1);

    steps(Json::array({Json{{"print", "@@KV {\"event\": \"download\", \"label\": \"the update\", \"done\": 5, \"total\": 10}"}},
                       Json{{"print", "@@KV {\"event\": \"update_done\", \"version\": \"9.0\"}"}}}));
    const Reply r = post("/api/setup/update");
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["latest"], "9.0");
    const std::string id = r.body["job"];
    const Json record = ended(id);
    EXPECT_EQ(record["id"], id);
    EXPECT_EQ(record["kind"], "update");
    EXPECT_EQ(record["title"], "updating to 9.0");
    EXPECT_EQ(record["state"], "done") << record.dump();
    EXPECT_EQ(record["episode"], 0);
    const Json child = Json::parse(slurp(ran()));
    EXPECT_EQ(child["env"]["KV_PROGRESS_JSON"], "1");
    EXPECT_EQ(child["argv"], (Json{(product() / "episode").string(), "--config", settings().string(), "update", "--yes"}));
    EXPECT_NE(slurp(ws() / ".korvane-ui" / "jobs" / (id + ".log")).find("@@KV {\"event\": \"update_done\""),
              std::string::npos);

    // A stage running: the runner's sentence names it.
    const std::string stage = run_a_stage();
    expect_problem(post("/api/setup/update"), "the update could not be started", busy_with(stage), WAIT_FIX);
    ended(stage);

    // The front end cannot be started: the job's own failure.
    spit(product() / "episode", "\nVERSION = \"1.0\"\n");
    fs::permissions(product() / "episode", fs::perms::owner_read | fs::perms::owner_write);
    expect_problem(post("/api/setup/update"), "that could not be started", "Permission denied",
                   "check that this exists and can be run: " + (product() / "episode").string());

    // Nothing newer than the version on disk.
    feed.release("0.5");
    expect_problem(post("/api/setup/update"), "you have the newest version", "this is version 1.0", "nothing to do");
}

TEST_F(AppRoutes, the_daily_switch_takes_only_true_or_false) {
    start();
    const std::string before = slurp(settings());
    for (const Json& body : {Json{{"on", "on"}}, Json{{"on", 1}}, Json::object(), Json{{"on", nullptr}}}) {
        SCOPED_TRACE(body.dump());
        expect_problem(post("/api/setup/update/auto", body), "the switch was not understood",
                       "say on or off (true or false), nothing else", "press the button on the card");
    }
    EXPECT_EQ(slurp(settings()), before);
    const Reply off = post("/api/setup/update/auto", Json{{"on", false}});
    ASSERT_EQ(off.status, 200) << off.body.dump();
    EXPECT_EQ(off.body["auto"], false);
    EXPECT_EQ(off.body["config"], settings().string());
    EXPECT_EQ(Json::parse(slurp(settings()))["updates"]["check"], false);
}

TEST_F(AppRoutes, quit_and_restart_answer_and_end_the_server) {
    start();
    // Twice before the watcher's look: the same answer, the flag still set.
    EXPECT_EQ(post("/api/setup/quit").body, (Json{{"closing", true}}));
    EXPECT_EQ(post("/api/setup/quit").body, (Json{{"closing", true}}));
    auto code = server->child.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);

    front_end("2.5");
    start();
    EXPECT_EQ(post("/api/setup/restart").body, (Json{{"restarting", true}, {"version", "2.5"}}));
    ASSERT_TRUE(server->child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).has_value());

    // No readable front end: the update part's own answer for a version it cannot read.
    fs::remove(product() / "episode");
    start();
    EXPECT_EQ(post("/api/setup/restart").body, (Json{{"restarting", true}, {"version", "0"}}));
    ASSERT_TRUE(server->child.wait_for(kv::proc::after(kv_test::WAIT_CEILING)).has_value());
}

// ---- the uninstall card ----

// A small install root with the build's own uninstaller: the program folder, launchers, the films.
void real_root(const fs::path& r) {
    fs::create_directories(r / "install");
    fs::copy_file(std::string(KV_BINARY_DIR) + "/src/install/uninstall", r / "install" / "uninstall");
    make_program(r / "program" / "episode", std::string(3000, 'e'));
    spit(r / "program" / "genres" / "default.json", std::string(1000, 'g'));
    make_program(r / "UNINSTALL.sh", std::string(24, 'u'));
    spit(r / "config.json", "{}");
}

TEST_F(AppRoutes, the_uninstall_card_says_what_goes_and_the_dialog_removes_it) {
    // No uninstaller: both routes refuse alike, and the folder to delete by hand is only the program's: the
    // films' folders are named as the buyer's.
    start();
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        expect_problem(ask(method, "/api/setup/uninstall"), "this copy cannot uninstall itself",
                       "install/uninstall is missing",
                       "delete the folder " + root().string() +
                           " by hand - it holds only the program; your films are in " + ws().string() +
                           " and " + (ws() / "FINISHED FILMS").string() +
                           ", which are not part of the program: keep those");
    }
    {
        // Films kept inside the program's folder: moved out first, or deleting it deletes them.
        Json cfg = Json::parse(slurp(settings()));
        const Json was = cfg;
        cfg["workspace"] = (root() / "films").string();
        spit(settings(), cfg.dump());
        expect_problem(
            ask("GET", "/api/setup/uninstall"), "this copy cannot uninstall itself",
            "install/uninstall is missing",
            "your films are in " + (root() / "films").string() + " and " +
                (root() / "films" / "FINISHED FILMS").string() +
                ", inside the program's folder - they are yours, not part of the program: move them "
                "out first, then delete the folder " +
                root().string() + " by hand");
        spit(settings(), was.dump());
    }

    // The odd entries of a plan: gone, of another kind, a folder counted by the uninstaller, a file by size.
    make_program(root() / "install" / "uninstall", R"SH(#!/bin/sh
case "$1" in
plan) printf '[["dir", "%s/gone", "a"], ["file", "%s/gone.txt", "b"], ["link", "%s/here.txt", "c"], ["dir", "%s/here", "d"], ["file", "%s/here.txt", "e"], ["file", "%s/here", "f"]]\n' "$2" "$2" "$2" "$2" "$2" "$2" ;;
folder-bytes) echo 1000 ;;
human) echo "$2 in words" ;;
launch) echo "uninstall: the removal could not be started: no temporary folder"; exit 3 ;;
esac
)SH");
    fs::create_directories(root() / "here");
    spit(root() / "here.txt", "12345");
    const Reply info = ask("GET", "/api/setup/uninstall");
    ASSERT_EQ(info.status, 200) << info.body.dump();
    EXPECT_EQ(info.body, (Json{{"root", root().string()}, {"films", ws().string()}, {"films_here", true},
                               {"bytes", 1005}, {"size", "1005 in words"}, {"only", false}}));
    // The removal refused: the interface stays as it was.
    expect_problem(post("/api/setup/uninstall"), "the uninstall could not be started",
                   "uninstall: the removal could not be started: no temporary folder",
                   "double-click UNINSTALL.sh in " + root().string());
    EXPECT_EQ(ask("GET", "/api/setup/uninstall").status, 200);
    EXPECT_FALSE(server->child.poll().has_value());
    // An uninstaller that fails otherwise is a fault of the request.
    make_program(root() / "install" / "uninstall", "#!/bin/sh\necho broken\nexit 1\n");
    EXPECT_EQ(ask("GET", "/api/setup/uninstall").status, 500);
    EXPECT_EQ(post("/api/setup/uninstall").status, 500);
    EXPECT_FALSE(server->child.poll().has_value());

    // The uninstall dialog of a real root whose settings name no workspace: the films would lie in its
    // episodes. The root is the settings' own folder; the uninstaller is asked anew at every call.
    start("{}", {"--uninstall-only"});
    const fs::path r = server->dir.path;
    real_root(r);
    const Reply dialog = ask("GET", "/api/setup/uninstall");
    ASSERT_EQ(dialog.status, 200) << dialog.body.dump();
    EXPECT_EQ(dialog.body["root"], r.string());
    EXPECT_EQ(dialog.body["films"], (r / "episodes").string());
    EXPECT_EQ(dialog.body["films_here"], false);
    EXPECT_EQ(dialog.body["bytes"], 3000 + 1000 + 24 + fs::file_size(r / "install" / "uninstall"));
    EXPECT_NE(dialog.body["size"], "");
    EXPECT_EQ(dialog.body["only"], true);
    spit(r / "episodes" / "Episode1" / "film.mp4", "film");
    const Reply started = post("/api/setup/uninstall");
    EXPECT_EQ(started.body, (Json{{"started", true}}));
    const auto code = server->child.wait_for(kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_TRUE(code.has_value()) << "waited for the interface to end";
    // The removal waited for it, then took the program away and left the films and the settings.
    EXPECT_TRUE(ui_test::eventually([&] {
        return !fs::exists(r / "program") && !fs::exists(r / "install") && !fs::exists(r / "UNINSTALL.sh");
    }));
    EXPECT_TRUE(fs::exists(r / "episodes" / "Episode1" / "film.mp4"));
    EXPECT_TRUE(fs::exists(r / "config.json"));
    EXPECT_TRUE(fs::exists(r / "episode.config.json"));
}

// ---- the setup window and the installer jobs ----

// The full installer of the root: it records its command line, folder and progress switch, then reports.
void fake_installer(const fs::path& r) {
    make_program(r / "install" / "install", R"SH(#!/bin/sh
{ for a in "$@"; do echo "arg $a"; done; echo "cwd $(pwd)"; echo "progress $KV_PROGRESS_JSON"; } > "$KV_FAKE_INSTALL_LOG"
echo '@@KV {"event": "rule", "title": "installing what this machine needs"}'
echo '@@KV {"event": "step", "label": "packages", "done": 1, "total": 2}'
echo '@@KV {"event": "step", "label": "settings", "done": 2, "total": 2}'
echo '@@KV {"event": "install_done", "ready": true}'
)SH");
}

TEST_F(AppRoutes, the_setup_window_saves_then_runs_the_full_installer) {
    fake_installer(root());
    start();
    const Reply state = ask("GET", "/api/setup/wizard");
    ASSERT_EQ(state.status, 200) << state.body.dump();
    EXPECT_EQ(state.body["root"], root().string());
    EXPECT_EQ(state.body["installer"], true);
    EXPECT_EQ(state.body["installed"], "");
    const std::string installer = (root() / "install" / "install").string();
    auto installer_saw = [&] { return slurp(tmp.path / "installer.txt"); };
    const std::string plain = "arg --root\narg " + root().string() + "\narg --non-interactive\ncwd " + root().string() +
                              "\nprogress 1\n";

    // Nothing given, or only blanks: no key, no workspace, no --output-root.
    for (const Json& body : {Json::object(), Json{{"pexels", "   "}, {"pixabay", nullptr}, {"workspace", " \t"}}}) {
        SCOPED_TRACE(body.dump());
        const Reply r = post("/api/setup/wizard", body);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        EXPECT_EQ(r.body["saved"], Json::object());
        const Json record = ended(r.body["job"]);
        EXPECT_EQ(record["state"], "done") << record.dump();
        EXPECT_EQ(record["title"], "setting up this machine");
        EXPECT_EQ(record["kind"], "install");
        EXPECT_EQ(installer_saw(), plain);
    }
    EXPECT_FALSE(fs::exists(creds()));

    // A Pixabay key the library rejects after a Pexels key it takes: the Pexels key stays, nothing else happens.
    library_faults(Json{{"rules", Json::array({Json{{"route", "pixabay-photo"}, {"fault", "status"}, {"status", 400},
                                                    {"body", "[ERROR 400] Invalid or missing API key"}}})}});
    fs::remove(tmp.path / "installer.txt");
    const Reply refused = post("/api/setup/wizard", Json{{"pexels", " " + PEXELS + " "}, {"pixabay", PIXABAY},
                                                         {"workspace", (tmp.path / "films").string()}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body["error"]["what"], "that key was not saved");
    EXPECT_EQ(refused.body["error"]["fix"], "copy the key from your Pixabay account page and paste it again");
    EXPECT_EQ(Json::parse(slurp(creds()))["keys"], (Json{{"pexels", PEXELS}}));
    EXPECT_FALSE(fs::exists(tmp.path / "films"));
    EXPECT_FALSE(fs::exists(tmp.path / "installer.txt"));
    library_faults(Json::object());

    // A workspace or key no file can carry whole: refused before either key is written.
    const std::string settings_before = slurp(settings());
    for (const Json& body :
         {Json{{"pexels", PEXELS}, {"workspace", std::string("\0", 1)}},
          Json{{"pexels", PEXELS}, {"workspace", (tmp.path / "films").string() + std::string("\0x", 2)}},
          Json{{"pexels", PEXELS}, {"pixabay", PIXABAY + std::string("\x01", 1)}},
          Json{{"pexels", PEXELS}, {"pixabay", PIXABAY + "\t"}},
          Json{{"pexels", PEXELS}, {"pixabay", "\u202e" + PIXABAY}},
          Json{{"pexels", PEXELS}, {"workspace", (tmp.path / "films").string() + "\u2028"}},
          Json{{"pexels", PEXELS}, {"workspace", (tmp.path / "films").string() + "\u0085"}}}) {
        SCOPED_TRACE(body.dump());
        const Reply r = post("/api/setup/wizard", body);
        EXPECT_EQ(r.status, 400);
        const std::string why = r.body["error"]["why"].get<std::string>();
        EXPECT_TRUE(why.find(" holds a control character (U+00") != std::string::npos ||
                    why.find(" holds a line separator (U+2028)") != std::string::npos ||
                    why.find(" holds an invisible format character (U+202E)") != std::string::npos)
            << r.body.dump();
        EXPECT_EQ(Json::parse(slurp(creds()))["keys"], (Json{{"pexels", PEXELS}}));
        EXPECT_EQ(slurp(settings()), settings_before);
        EXPECT_FALSE(fs::exists(tmp.path / "films"));
        EXPECT_FALSE(fs::exists(tmp.path / "installer.txt"));
    }

    // A folder that cannot be made.
    spit(tmp.path / "a-file", "x");
    expect_problem(post("/api/setup/wizard", Json{{"workspace", (tmp.path / "a-file" / "films").string()}}),
                   "that folder cannot hold the episodes", "that folder could not be created: Not a directory",
                   "choose another folder");
    EXPECT_FALSE(fs::exists(tmp.path / "installer.txt"));

    // A relative folder would be the interface's own working folder's: refused with what to give instead.
    expect_problem(
        post("/api/setup/wizard", Json{{"workspace", "films"}}), "that folder cannot hold the episodes",
        "films is not a whole path; give the folder's whole path, starting with /", "choose another folder");
    EXPECT_FALSE(fs::exists(kvbase::config::abspath("films")));
    EXPECT_FALSE(fs::exists(tmp.path / "installer.txt"));

    // A workspace typed in quotes: the installer is given the folder that was made.
    const std::string films = (tmp.path / "films").string();
    const Reply made =
        post("/api/setup/wizard", Json{{"pixabay", PIXABAY}, {"workspace", "  \"" + films + "\"  "}});
    ASSERT_EQ(made.status, 200) << made.body.dump();
    EXPECT_EQ(made.body["saved"]["pixabay"]["vendor"], "pixabay");
    EXPECT_FALSE(made.body["saved"].contains("pexels"));
    ended(made.body["job"]);
    EXPECT_TRUE(fs::is_directory(films));
    EXPECT_EQ(Json::parse(slurp(settings()))["output_root"], films) << "the installer's name in its file";
    EXPECT_EQ(installer_saw(), "arg --root\narg " + root().string() + "\narg --non-interactive\narg --output-root\narg " +
                                   films + "\ncwd " + root().string() + "\nprogress 1\n");
    fs::remove_all(films);
    EXPECT_EQ(made.body.dump().find(PIXABAY), std::string::npos);
}

TEST_F(AppRoutes, the_installer_jobs_are_refused_while_a_stage_runs_and_keep_what_they_saved) {
    fake_installer(root());
    start();
    const std::string stage = run_a_stage();
    const std::string busy = busy_with(stage);
    expect_problem(post("/api/setup/wizard", Json{{"pexels", PEXELS}, {"workspace", (tmp.path / "films").string()}}),
                   "the setup could not be started", busy, WAIT_FIX);
    EXPECT_EQ(Json::parse(slurp(creds()))["keys"]["pexels"], PEXELS);
    EXPECT_TRUE(fs::is_directory(tmp.path / "films"));
    EXPECT_EQ(Json::parse(slurp(settings()))["output_root"], (tmp.path / "films").string());
    expect_problem(post("/api/setup/install", Json{{"check", "yes"}}), "the installer could not be started", busy,
                   WAIT_FIX);
    ended(stage);
}

TEST_F(AppRoutes, the_setup_card_checks_or_installs_with_the_real_kv_install) {
    fs::copy_file(std::string(KV_BINARY_DIR) + "/src/episode/kv_install", product() / "kv_install",
                  fs::copy_options::overwrite_existing);
    start();
    struct Case {
        Json body;
        std::string title;
        bool check;
    };
    for (const Case& c : std::vector<Case>{{Json{{"check", true}}, "checking what is installed", true},
                                           {Json{{"check", 1}}, "checking what is installed", true},
                                           {Json{{"check", Json::array({0})}}, "checking what is installed", true},
                                           {Json::object(), "installing what is missing", false},
                                           {Json{{"check", ""}}, "installing what is missing", false},
                                           {Json{{"check", Json::object()}}, "installing what is missing", false}}) {
        SCOPED_TRACE(c.body.dump());
        const Reply r = post("/api/setup/install", c.body);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        const Json record = ended(r.body["job"]);
        EXPECT_EQ(record["title"], c.title);
        EXPECT_EQ(record["kind"], "install");
        const Json argv = record["argv"];
        EXPECT_EQ(argv[0], (product() / "kv_install").string());
        EXPECT_EQ(std::find(argv.begin(), argv.end(), Json("--check")) != argv.end(), c.check) << argv.dump();
        const std::string log = slurp(jobs_of(ws()) / (r.body["job"].get<std::string>() + ".log"));
        EXPECT_NE(log.find("kv_install: "), std::string::npos) << log;
    }
}

// The install job reads the settings at its start and writes them at its end; a workspace chosen on the
// Setup screen in between is the buyer's newer choice and stays.
TEST_F(AppRoutes, a_workspace_chosen_while_the_install_job_runs_is_kept) {
    fs::copy_file(std::string(KV_BINARY_DIR) + "/src/episode/kv_install", product() / "kv_install",
                  fs::copy_options::overwrite_existing);
    fs::create_directories(root() / "install");
    spit(root() / "install" / "packages.txt", "ffmpeg\n");
    // The package check holds the job until the test lets it go (with a ceiling of its own).
    const fs::path asked = tmp.path / "dpkg-asked";
    const fs::path go = tmp.path / "dpkg-go";
    make_program(tmp.path / "bin" / "dpkg-query",
                 "#!/bin/sh\ntouch '" + asked.string() + "'\ni=0\nwhile [ ! -e '" + go.string() +
                     "' ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done\nshift 2\n"
                     "for p in \"$@\"; do printf '%s\\tii \\n' \"$p\"; done\n");
    // An installer-shaped file, as the install root's own.
    start(Json{{"output_root", ws().string()},
               {"install_root", root().string()},
               {"credentials_file", creds().string()}}
              .dump());
    const Reply job = post("/api/setup/install");
    ASSERT_EQ(job.status, 200) << job.body.dump();
    ASSERT_TRUE(ui_test::eventually([&] { return fs::exists(asked); }));
    const std::string chosen = (tmp.path / "chosen").string();
    const Reply moved = post("/api/setup/workspace", Json{{"path", chosen}});
    ASSERT_EQ(moved.status, 200) << moved.body.dump();
    spit(go, "");
    const Json record = ended(job.body["job"]);
    EXPECT_NE(record.value("state", ""), "running");
    EXPECT_NE(
        slurp(jobs_of(ws()) / (job.body["job"].get<std::string>() + ".log")).find("the settings are in"),
        std::string::npos)
        << "the installer wrote its own settings";
    EXPECT_EQ(ask("GET", "/api/setup/wizard").body["workspace"], chosen) << slurp(settings());
    EXPECT_EQ(Json::parse(slurp(settings()))["install_root"], root().string())
        << "the rest of the file stays";
}

// While the launched settings file cannot be read, a write has nowhere to go that would be read: it is
// refused with the file's own reason and fix, and nothing is made or written anywhere.
TEST_F(AppRoutes, settings_writes_are_refused_while_the_launched_file_is_broken) {
    start("{\"workspace\": ");
    const std::string broken = slurp(settings());
    struct Case {
        const char* route;
        Json body;
    };
    for (const Case& c : {Case{"/api/setup/workspace", Json{{"path", (tmp.path / "films").string()}}},
                          Case{"/api/setup/update/auto", Json{{"on", false}}},
                          Case{"/api/voice/keep", Json{{"name", "slower"}}},
                          Case{"/api/setup/wizard", Json{{"workspace", (tmp.path / "films").string()}}}}) {
        SCOPED_TRACE(c.route);
        const Reply r = post(c.route, c.body);
        EXPECT_EQ(r.status, 400) << r.body.dump();
        const Json e = r.body["error"];
        EXPECT_EQ(e["what"], "the settings were not saved") << r.body.dump();
        EXPECT_NE(e["why"].get<std::string>().find(settings().string()), std::string::npos) << r.body.dump();
        EXPECT_EQ(e["fix"].get<std::string>().rfind("open that file and fix the JSON", 0), 0u)
            << r.body.dump();
    }
    EXPECT_EQ(slurp(settings()), broken);
    // The install root (the folder above the program's) and the launched file's folder get no new file.
    EXPECT_FALSE(fs::exists(tmp.path / "config.json"));
    EXPECT_FALSE(fs::exists(server->dir.path / "config.json"));
    EXPECT_FALSE(fs::exists(tmp.path / "films"));
}

TEST_F(AppRoutes, the_workspace_route_makes_and_names_the_folder) {
    start();
    expect_problem(post("/api/setup/workspace"), "that folder was not accepted", "no folder was chosen",
                   "choose another folder");
    const std::string before = fs::exists(settings()) ? slurp(settings()) : "";
    for (const std::string& bad : {(tmp.path / "ws").string() + std::string("\0x", 2), (tmp.path / "a\nb").string()}) {
        const Reply refused = post("/api/setup/workspace", Json{{"path", bad}});
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.body["error"]["what"], "that folder was not accepted");
        EXPECT_EQ(refused.body["error"]["fix"], "choose another folder");
        EXPECT_EQ(fs::exists(settings()) ? slurp(settings()) : "", before) << "nothing was stored";
    }
    EXPECT_FALSE(fs::exists(tmp.path / "a\nb"));
    // A name that reads as another, and a place that takes no episode folder: refused with the reason.
    const std::pair<std::string, std::string> refused[] = {
        {(tmp.path / "a\tb").string(),
         "the folder's name holds a control character (U+0009), which no folder's name can hold"},
        {(tmp.path / "a\u2028b").string(),
         "the folder's name holds a line separator (U+2028), which no folder's name can hold"},
        {(tmp.path / "films\u202e").string(),
         "the folder's name holds an invisible format character (U+202E), which no folder's name can hold"},
        {"/dev/null", "episodes cannot be kept in /dev/null: it is not a folder"},
        {"/proc/self", "episodes cannot be kept in /proc/self: no folder could be made in it ("},
        {"/proc/self/fd", "episodes cannot be kept in /proc/self/fd: no folder could be made in it ("},
    };
    for (const auto& [path, why] : refused) {
        SCOPED_TRACE(path);
        const Reply r = post("/api/setup/workspace", Json{{"path", path}});
        EXPECT_EQ(r.status, 400) << r.body.dump();
        EXPECT_EQ(r.body["error"]["what"], "that folder was not accepted");
        EXPECT_EQ(r.body["error"]["why"].get<std::string>().substr(0, why.size()), why) << r.body.dump();
        EXPECT_EQ(fs::exists(settings()) ? slurp(settings()) : "", before) << "nothing was stored";
    }
    for (const auto& e : fs::directory_iterator(tmp.path))
        EXPECT_EQ(e.path().filename().string().find("films"), std::string::npos) << e.path();
    expect_problem(post("/api/setup/workspace", Json{{"path", "relative/ws"}}),
                   "that folder was not accepted",
                   "relative/ws is not a whole path; give the folder's whole path, starting with /",
                   "choose another folder");
    EXPECT_FALSE(fs::exists(kvbase::config::abspath("relative")));
    EXPECT_EQ(fs::exists(settings()) ? slurp(settings()) : "", before);
    const Reply r = post("/api/setup/workspace", Json{{"path", (tmp.path / "new" / "films").string()}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body, (Json{{"path", (tmp.path / "new" / "films").string()}, {"config", settings().string()}}));
    EXPECT_TRUE(fs::is_directory(tmp.path / "new" / "films"));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path / "new" / "films"), fs::directory_iterator()), 0)
        << "the write test leaves nothing behind";
}

// A settings file kept as a link (in a dotfiles folder) stays a link through the page's saves: the file it
// leads to takes the new value, its folder the temporary file, and nothing is left beside the link.
TEST_F(AppRoutes, a_linked_settings_file_stays_a_link) {
    start();
    const fs::path dotfiles = tmp.path / "dotfiles";
    fs::create_directories(dotfiles / "korvane");
    fs::rename(settings(), dotfiles / "korvane" / "settings.json");
    fs::create_symlink("dotfiles/korvane/settings.json", tmp.path / "link.json");
    fs::create_symlink(tmp.path / "link.json", settings());  // a link to a relative link
    const Reply r = post("/api/setup/workspace", Json{{"path", (tmp.path / "films").string()}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_TRUE(fs::is_symlink(tmp.path / "link.json"));
    // These settings have the installer's shape: the workspace is stored under its installer name.
    const Json linked = Json::parse(slurp(dotfiles / "korvane" / "settings.json"));
    EXPECT_EQ(linked.value("output_root", ""), (tmp.path / "films").string()) << linked.dump();
    EXPECT_EQ(linked.value("install_root", ""), root().string()) << linked.dump();
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(settings().parent_path()))
        beside.push_back(e.path().filename().string());
    for (const std::string& name : beside) EXPECT_EQ(name.find("kvtmp"), std::string::npos) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles / "korvane"), fs::directory_iterator()), 1);
}

// A settings link to what holds no file (a pipe, a loop of links, a device node like /dev/null) is refused by
// the page's save with what it is, and left as it was.
TEST_F(AppRoutes, a_settings_link_to_what_holds_no_file_is_refused_and_left) {
    start();
    const fs::path nodes = tmp.path / "nodes";
    fs::create_directories(nodes);
    ASSERT_EQ(::mkfifo((nodes / "pipe").c_str(), 0644), 0);
    fs::create_symlink(nodes / "loop-b", nodes / "loop-a");
    fs::create_symlink(nodes / "loop-a", nodes / "loop-b");
    std::vector<std::pair<fs::path, std::string>> ends{
        {nodes / "pipe",
         "is a symbolic link to " + (nodes / "pipe").string() + ", which is a named pipe (FIFO)"},
        {nodes / "loop-a", "is a loop of symbolic links"}};
    if (::geteuid() == 0) {
        struct stat null_st {};
        ASSERT_EQ(::stat("/dev/null", &null_st), 0);
        ASSERT_EQ(::mknod((nodes / "null").c_str(), S_IFCHR | 0666, null_st.st_rdev), 0);
        ends.emplace_back(nodes / "null",
                          "is a symbolic link to " + (nodes / "null").string() + ", which is a device");
    }
    for (const auto& [end, said] : ends) {
        SCOPED_TRACE(end.string());
        fs::remove(settings());
        fs::create_symlink(end, settings());
        struct stat before {};
        ::lstat(end.c_str(), &before);
        const Reply r = post("/api/setup/workspace", Json{{"path", (tmp.path / "films").string()}});
        EXPECT_EQ(r.status, 400) << r.body.dump();
        EXPECT_EQ(r.body["error"].value("what", ""), "the settings were not saved") << r.body.dump();
        EXPECT_NE(r.body["error"].value("why", "").find(said), std::string::npos) << r.body.dump();
        EXPECT_TRUE(fs::is_symlink(settings()));
        struct stat after {};
        ASSERT_EQ(::lstat(end.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

}  // namespace
