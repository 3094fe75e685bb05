// The installers on an install root laid out by cmake --install in a temporary folder: kv_install's check and
// install, episode setup, storing a key against the stand-in stock library, the full installer through
// INSTALL.sh with its launchers, and the uninstaller. Packages are only ever "installed" by a fake apt-get.
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "installer/installer.h"
#include "standins/standin_helpers.h"
#include "support/env_var.h"
#include "support/ports.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
using kv_test::slurp;
using kv_test::spit;

// The two keys differ in shape, and a test below relies on it: PEXELS_KEY given as a Pixabay key
// must be refused for its form alone.
const std::string PEXELS_KEY = "pexelsKEYabcdefghij0123456789";
const std::string PIXABAY_KEY = "12345678-abcdefghijklmnop0123456789ABCDEF";

// The fake package tools: dpkg-query reports every name installed but those in KV_FAKE_MISSING; apt-get
// records its arguments in KV_FAKE_APT_LOG.
void write_fakes(const fs::path& dir) {
    // The first two arguments are options and are dropped; the rest are package names. The spaces
    // around the list and the name make whole words match: with "xdg-utils libzip4" missing,
    // libzip4 is found but a name such as libzip is not.
    spit(dir / "dpkg-query", R"SH(#!/bin/sh
shift 2
for p in "$@"; do
  case " $KV_FAKE_MISSING " in
    *" $p "*) ;;
    *) printf '%s\tii \n' "$p" ;;
  esac
done
)SH");
    // Each call appends one line, so an update followed by an install leaves two lines in that
    // order. If apt-get was not called, the log file does not exist, and several tests check just
    // that.
    spit(dir / "apt-get", "#!/bin/sh\necho \"$@\" >> \"$KV_FAKE_APT_LOG\"\n");
    // The transcriber is only looked for.
    spit(dir / "faster-whisper-xxl", "#!/bin/sh\n");
    // The programs are looked up on PATH, which passes over a file without the execute permission.
    // Without these three calls the real tools in /usr/bin would be found in place of the fakes.
    fs::permissions(dir / "faster-whisper-xxl", fs::perms::owner_all);
    fs::permissions(dir / "dpkg-query", fs::perms::owner_all);
    fs::permissions(dir / "apt-get", fs::perms::owner_all);
}

// install/install starts the installed interface detached, as it does for the buyer; the tests end every
// process running a program of their install root so that none outlives them.
static void end_processes_of(const fs::path& dir) {
    std::error_code ec;
    // The exe links in /proc give resolved paths, so the folder is resolved too before comparing.
    // The slash at the end keeps a neighbour such as kv-x2 from matching the folder kv-x.
    const std::string prefix = fs::weakly_canonical(dir, ec).string() + "/";
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        // Only the entries whose names are all digits are processes. This test also guarantees
        // that std::stoi below gets a number.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Reading the link fails for a process that has just ended or belongs to another account.
        // That error is kept apart from the iterator's, and the entry is passed over.
        std::error_code none;
        const fs::path exe = fs::read_symlink(e.path() / "exe", none);
        if (!none && exe.string().rfind(prefix, 0) == 0) ::kill(std::stoi(name), SIGKILL);
    }
}

// One install root for the whole file, laid out as cmake --install lays one out.
class Installers : public ::testing::Test {
  protected:
    // Shared by the whole suite because laying out a root is slow work to repeat. Cases that
    // change engines, launchers or settings in a root mostly use a root of their own under tmp;
    // those that use this one must leave it fit for the next case.
    static inline kv_test::TempDir* base_ = nullptr;
    static fs::path base() { return base_->path; }
    static fs::path root() { return base() / "root"; }
    static fs::path fakes() { return base() / "fakes"; }

    static void SetUpTestSuite() {
        base_ = new kv_test::TempDir("kv-installers");
        // The root is made by the project's own install rules, so a program left out of those
        // rules fails here or in the cases below, even if it was built.
        const auto ran = kv::proc::run({"cmake", "--install", KV_BINARY_DIR, "--prefix", root().string()});
        ASSERT_EQ(ran.code, 0) << ran.output;
        write_fakes(fakes());
    }
    static void TearDownTestSuite() {
        // The processes must end before the folder goes: they are recognised by a program path
        // inside it, and a live one could still write there during the removal.
        end_processes_of(base());
        delete base_;
        base_ = nullptr;
    }

    // Made anew for each case, unlike base_, so settings, credentials and the apt log never carry
    // over from one case to the next.
    kv_test::TempDir tmp{"kv-installer-case"};

    // The environment of every run: the fakes first on PATH, the settings and credentials in the case's
    // folder, no key from the test's own environment.
    kv::proc::Options env(std::map<std::string, std::optional<std::string>> more = {}) const {
        kv::proc::Options o;
        // PATH is replaced, not extended: the fakes hide dpkg-query and apt-get, while ffmpeg and
        // the shell tools still come from the system folders.
        o.env_changes["PATH"] = fakes().string() + ":/usr/bin:/bin";
        o.env_changes["EPISODE_CONFIG"] = (tmp.path / "settings.json").string();
        o.env_changes["EPISODE_CREDENTIALS"] = (tmp.path / "keys" / "credentials.json").string();
        o.env_changes["KV_FAKE_APT_LOG"] = (tmp.path / "apt.log").string();
        o.env_changes["KV_FAKE_MISSING"] = "";
        o.env_changes["PEXELS_API_KEY"] = std::nullopt;
        o.env_changes["PIXABAY_API_KEY"] = std::nullopt;
        o.env_changes["KV_PROGRESS_JSON"] = std::nullopt;
        o.env_changes["EPISODE_NO_UPDATE_CHECK"] = "1";
        // The case's own changes go in last, so they can replace a default above, as the run with
        // the bare PATH does, or take out EPISODE_CONFIG to get the installer's own settings file.
        for (auto& [k, v] : more) o.env_changes[k] = v;
        return o;
    }
    static std::string kv_install() { return (root() / "program" / "kv_install").string(); }
    static std::string last_line(const std::string& out) {
        const auto lines = kv::text::splitlines(out);
        // Calling back() on an empty list is undefined, so a program that printed nothing gives an
        // empty string and the comparison fails with a readable message.
        return lines.empty() ? "" : lines.back();
    }
    // A machine with everything: settings with a workspace, a clip, a key, the engines and launchers.
    // (The engines' addresses are ports of this test's own: the usual ones may be answered by a stand-in of
    // another test running beside it.)
    void everything(const fs::path& r) const {
        fs::create_directories(tmp.path / "films");
        // The clip is 200000 bytes of filler and not audio; the check reports ready with it, so it
        // does not look at the sound itself.
        spit(tmp.path / "clip.wav", std::string(200000, 'x'));
        spit(tmp.path / "keys" / "credentials.json", Json{{"keys", {{"pexels", PEXELS_KEY}}}}.dump());
        // Two neighbouring ports are claimed and the first is returned: the speech engine gets
        // port and the picture judge port + 1. Nothing listens on them, hence the "not running
        // now" in the expected lines.
        const int port = kv_test::claim_ports(2);
        const auto at = [](int p) { return "http://127.0.0.1:" + std::to_string(p) + "/"; };
        spit(tmp.path / "settings.json", Json{{"workspace", (tmp.path / "films").string()},
                                              {"voice",
                                               {{"reference", (tmp.path / "clip.wav").string()},
                                                {"engine_launcher", (r / "launch_tts.sh").string()},
                                                {"studio_dir", (r / "engines" / "speech").string()},
                                                {"server_url", at(port)}}},
                                              {"vision",
                                               {{"launcher", (r / "launch_vision.sh").string()},
                                                {"model_dir", (r / "engines" / "vision").string()},
                                                {"server_url", at(port + 1)}}}}
                                             .dump());
        // The engines are empty scripts with the execute permission. They are never started here,
        // but the picture judge's row asks for a serve program that can be run.
        for (const char* e : {"engines/speech/serve", "engines/vision/serve"}) {
            spit(r / e, "#!/bin/sh\n");
            fs::permissions(r / e, fs::perms::owner_all);
        }
        // Writes launch_tts.sh and launch_vision.sh into r, the same paths the settings above name
        // as launchers.
        installer::write_launchers(r.string());
    }
};

TEST_F(Installers, the_check_says_what_is_missing_and_ends_0_whenever_it_could_check) {
    // A root of the case's own, so the engines and launchers of one case are not another's.
    const fs::path r = tmp.path / "r";
    fs::create_directories(r / "install");
    // The package list is read from the install folder of the root given on the command line, so a
    // root made by hand needs its own copy.
    fs::copy_file(root() / "install" / "packages.txt", r / "install" / "packages.txt");
    everything(r);
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        int code;
        std::string last;
        std::vector<std::string> lines;
    };
    const std::string films = (tmp.path / "films").string();
    // In the table an empty list of lines marks a command line that is refused: its last line is
    // then looked for on standard error and no report is expected. The second case counts two
    // packages and one workspace, which gives "3 to do".
    const std::vector<Case> cases{
        {"everything",
         {"--check", "--install-root", r.string()},
         {},
         0,
         "kv_install: ready",
         {"package ffmpeg: ok", "workspace: ok (" + films + ")",
          "speech engine: ok (not running now - it starts by itself when an episode is recorded; launcher: " +
              (r / "launch_tts.sh").string() + "; engine  : " + (r / "engines" / "speech").string() + ")",
          "picture judge: ok (not running now - the clips step starts it; launcher: " +
              (r / "launch_vision.sh").string() + "; model: " + (r / "engines" / "vision").string() + ")",
          "stock key: ok (pexels: the credentials file (" +
              (tmp.path / "keys" / "credentials.json").string() + "))"}},
        {"two packages and no workspace",
         {"--check", "--install-root", r.string(), "--output-root", (tmp.path / "nowhere").string()},
         {{"KV_FAKE_MISSING", "xdg-utils libzip4"}},
         1,
         "kv_install: 3 to do: package xdg-utils; package libzip4; workspace",
         {"package xdg-utils: not installed", "package libzip4: not installed",
          "workspace: there is no folder at " + (tmp.path / "nowhere").string()}},
        {"a bad option",
         {"--check", "--colour"},
         {},
         1,
         "  next: kv_install [--non-interactive] [--check] "
         "[--install-root DIR] [--output-root DIR] [--voice-clip "
         "FILE] [--genre NAME]   or   kv_install --set-key pexels|pixabay",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs the installed program itself, so the exit status, both output streams and
        // the option parsing are tested together.
        std::vector<std::string> argv{kv_install()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto ran = kv_test::run_program(argv, env(c.env));
        EXPECT_EQ(ran.code, c.code) << ran.out << ran.err;
        // A check that ran says its verdict last on standard output, whatever its status; a refused
        // command line says why on standard error.
        EXPECT_EQ(last_line(c.lines.empty() ? ran.err : ran.out), c.last) << ran.out << ran.err;
        // When something is missing, the report still goes to standard output while standard error
        // opens with an error that names the first missing package. A calling program can thus
        // tell "not ready" from "refused" by the text, as both end with 1.
        if (c.code != 0 && !c.lines.empty()) {
            EXPECT_TRUE(kv::text::startswith(ran.err, "ERROR: this machine still lacks package xdg-utils"))
                << ran.err;
        }
        // The newline is part of the text looked for, so a row with anything extra after the
        // expected words fails.
        for (const std::string& line : c.lines)
            EXPECT_NE(ran.out.find(line + "\n"), std::string::npos) << line << "\n" << ran.out;
        // The check says where the key is kept but must not print the key. The missing log on the
        // next line shows that --check never called apt-get, even with packages missing.
        EXPECT_EQ(ran.out.find(PEXELS_KEY), std::string::npos);
        EXPECT_FALSE(fs::exists(tmp.path / "apt.log"));
    }
    // Advice of several lines is the next line whole: here the transcriber's, with none on the PATH.
    fs::create_directories(tmp.path / "bare");
    // Only the two package tools are linked into this folder. The transcriber is left out, so it
    // is the one thing missing, and its advice becomes the end of standard error.
    for (const char* tool : {"dpkg-query", "apt-get"})
        fs::create_symlink(fakes() / tool, tmp.path / "bare" / tool);
    const auto bare = kv_test::run_program({kv_install(), "--check", "--install-root", r.string()},
                                           env({{"PATH", (tmp.path / "bare").string() + ":/usr/bin:/bin"}}));
    EXPECT_EQ(
        last_line(bare.err),
        "  next: Put faster-whisper-xxl on PATH (episode setup and kv_install look for it there), or set "
        "transcribe.exe in your settings to your transcriber program, then run episode doctor again.")
        << bare.out << bare.err;
    // The progress lines are there only when asked for, and each is one JSON object.
    for (const bool asked : {false, true}) {
        // The same check runs twice, first without KV_PROGRESS_JSON and then with it set to 1, to
        // show that ordinary output carries no progress lines.
        const auto ran = kv_test::run_program({kv_install(), "--check", "--install-root", r.string()},
                                              env({{"KV_PROGRESS_JSON", asked ? std::optional<std::string>("1") : std::nullopt}}));
        int events = 0;
        std::string last_event;
        for (const std::string& line : kv::text::splitlines(ran.out)) {
            // The mark "@@KV " is five characters long, so substr(5) leaves the JSON text alone.
            // Other lines are the ordinary report and are skipped.
            if (!kv::text::startswith(line, "@@KV ")) continue;
            ++events;
            const auto parsed = kv::json::try_parse(line.substr(5));
            ASSERT_TRUE(parsed.ok() && parsed.value.is_object()) << line;
            last_event = parsed.value.value("event", "");
        }
        // How many events there are is left open. Fixed are only that they appear exactly when
        // asked for and that install_done is the last one.
        EXPECT_EQ(events > 0, asked);
        if (asked) {
            EXPECT_EQ(last_event, "install_done");
        }
    }
}

// The picture judge's row follows what its launcher would start: the launcher and the serve program in its
// folder must both be there and runnable, whatever lies in the model folder.
TEST_F(Installers, the_picture_judge_is_ready_only_when_what_its_launcher_starts_can_run) {
    const fs::path r = tmp.path / "r";
    fs::create_directories(r / "install");
    fs::copy_file(root() / "install" / "packages.txt", r / "install" / "packages.txt");
    everything(r);
    Json settings = Json::parse(*kv::fs::read_text(tmp.path / "settings.json"));
    // The address is replaced by a newly claimed port with no server on it. If something answered
    // there, the row would not have to look at the launcher and the program at all.
    const std::string url = "http://127.0.0.1:" + std::to_string(kv_test::claim_ports(1)) + "/";
    settings["vision"]["server_url"] = url;
    spit(tmp.path / "settings.json", settings.dump());
    // A model file is present in every case, so a row that only looked for weights would wrongly
    // say ok in the last three.
    spit(r / "engines" / "vision" / "judge.gguf", "weights");
    const fs::path serve = r / "engines" / "vision" / "serve", launcher = r / "launch_vision.sh";
    const auto plain = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string line;
    };
    // The cases build on each other and must stay in this order: the program loses its execute
    // permission, then is removed, then the launcher loses its permission while the program is
    // still gone. The last line therefore also shows that the launcher is reported before the
    // program.
    const std::vector<Case> cases{
        {"all there", [] {},
         "picture judge: ok (not running now - the clips step starts it; launcher: " + launcher.string() +
             "; model: " + (r / "engines" / "vision").string() + ")"},
        {"its program cannot be run", [&] { fs::permissions(serve, plain); },
         "picture judge: nothing answers at " + url + " and " + serve.string() +
             " cannot be run: it lacks the execute permission"},
        {"its program is not there", [&] { fs::remove(serve); },
         "picture judge: nothing answers at " + url + " and there is no program at " + serve.string()},
        {"its launcher cannot be run", [&] { fs::permissions(launcher, plain); },
         "picture judge: nothing answers at " + url + " and the launcher " + launcher.string() +
             " cannot be run: it lacks the execute permission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is made just before its own run. Nothing is put back afterwards, so the next
        // case starts from this state.
        c.arrange();
        const auto ran = kv_test::run_program({kv_install(), "--check", "--install-root", r.string()}, env());
        EXPECT_NE(ran.out.find(c.line + "\n"), std::string::npos) << ran.out;
    }
}

TEST_F(Installers, packages_go_in_through_apt_get_only_as_root_and_unattended) {
    const std::vector<std::string> missing{"xdg-utils", "libzip4"};
    // install_packages is called inside the test process here, so PATH and the log's path are set
    // in this process. The env() helper only affects programs that are started.
    kv_test::EnvVar path("PATH", fakes().string() + ":/usr/bin:/bin");
    kv_test::EnvVar log("KV_FAKE_APT_LOG", (tmp.path / "apt.log").string());
    std::vector<std::string> said;
    const installer::Say say = [&said](const std::string& l) { said.push_back(l); };
    // Machine holds the questions asked of the surroundings as functions. Replacing them lets one
    // ordinary account play root or not root, and a terminal or none.
    installer::Machine m;
    m.at_terminal = [] { return false; };
    // The answer is always yes, so in the cases where nothing is installed the reason is the
    // account, the terminal or the options, not the answer.
    m.ask = [](const std::string&, bool) { return std::string("y"); };
    struct Case {
        std::string name;
        bool root, non_interactive, terminal, may_install;
        std::string apt_log;
    };
    // Packages go in only for root, with may_install set, and either unattended or with a yes
    // given at a terminal. The other three cases each lack one of these, and the empty log text
    // says that apt-get must not run.
    for (const Case& c : std::vector<Case>{
             {"root, unattended", true, true, false, true,
              "update\ninstall -y --no-install-recommends xdg-utils libzip4\n"},
             {"root, no terminal, not unattended", true, false, false, true, ""},
             {"root at a terminal, asked and said yes", true, false, true, true,
              "update\ninstall -y --no-install-recommends xdg-utils libzip4\n"},
             {"not root", false, true, false, true, ""},
             {"episode setup: only named", true, true, false, false, ""},
         }) {
        SCOPED_TRACE(c.name);
        // The fake apt-get appends to its log, so an earlier case's lines would otherwise count
        // for this one.
        fs::remove(tmp.path / "apt.log");
        said.clear();
        // The functions refer to c, which lives for this turn of the loop only. They are set again
        // in every turn before they are used.
        m.is_root = [&c] { return c.root; };
        m.at_terminal = [&c] { return c.terminal; };
        installer::Options o;
        o.non_interactive = c.non_interactive;
        o.may_install = c.may_install;
        const std::string tried = installer::install_packages(missing, o, say, m);
        // Without a call there is no log file, and slurp then has to compare equal to the empty
        // text.
        EXPECT_EQ(slurp(tmp.path / "apt.log"), c.apt_log);
        // An empty result means the installation was carried out; otherwise the result holds text,
        // and the command to run by hand must be among the lines said.
        EXPECT_EQ(tried.empty(), !c.apt_log.empty());
        if (c.apt_log.empty()) {
            EXPECT_NE(kv::text::join("\n", said).find("apt-get install -y --no-install-recommends xdg-utils libzip4"),
                      std::string::npos);
        }
    }
    // Through the program, with no terminal and not unattended: the command is printed, nothing is run.
    const fs::path r = tmp.path / "r";
    fs::create_directories(r / "install");
    fs::copy_file(root() / "install" / "packages.txt", r / "install" / "packages.txt");
    fs::remove(tmp.path / "apt.log");
    // This run holds for any account: with neither a terminal nor --non-interactive, even root
    // only gets the command printed. The status is 1 because xdg-utils is still missing.
    const auto ran = kv_test::run_program({kv_install(), "--install-root", r.string()},
                                          env({{"KV_FAKE_MISSING", "xdg-utils"}}));
    EXPECT_EQ(ran.code, 1);
    EXPECT_NE(ran.out.find("run: sudo apt-get install -y --no-install-recommends xdg-utils\n"), std::string::npos)
        << ran.out;
    EXPECT_NE(ran.err.find("ERROR: this machine still lacks package xdg-utils;"), std::string::npos) << ran.err;
    EXPECT_FALSE(fs::exists(tmp.path / "apt.log"));
}

TEST_F(Installers, the_install_writes_the_installers_names_into_an_installer_file_and_episode_setup_stores_the_workspace) {
    const fs::path r = tmp.path / "r";
    fs::create_directories(r / "install");
    spit(tmp.path / "clip.wav", "RIFF");
    // The names in an existing settings file decide the names written. This one has output_root
    // and providers, so the new values must go in as output_root, voice.reference_clip and
    // genre.profile, and no workspace member may appear beside them.
    spit(tmp.path / "settings.json", R"({"install_root": "/somewhere", "output_root": "", "providers": {"tts": {"server": "http://127.0.0.1:9/"}}})");
    const auto ran = kv_test::run_program(
        {kv_install(), "--non-interactive", "--install-root", r.string(), "--output-root",
         (tmp.path / "films").string(), "--voice-clip", (tmp.path / "clip.wav").string(), "--genre", "demo_short"},
        env());
    const Json written = Json::parse(slurp(tmp.path / "settings.json"));
    EXPECT_EQ(written["output_root"], (tmp.path / "films").string()) << written.dump(1);
    EXPECT_EQ(written["voice"]["reference_clip"], (tmp.path / "clip.wav").string());
    EXPECT_EQ(written["genre"]["profile"], "demo_short");
    // A member the command line did not mention keeps its value, so a server address set by hand
    // survives the install.
    EXPECT_EQ(written["providers"]["tts"]["server"], "http://127.0.0.1:9/");
    EXPECT_FALSE(written.contains("workspace"));
    // The fakes folder has no ffmpeg, so the search along PATH goes on to /usr/bin.
    EXPECT_EQ(written["tools"]["ffmpeg"], "/usr/bin/ffmpeg");
    EXPECT_TRUE(fs::is_directory(tmp.path / "films"));
    EXPECT_TRUE(fs::exists(r / "launch_tts.sh") && fs::exists(r / "launch_vision.sh"));

    // episode setup of the installed copy: the folder made and stored, the check's last line.
    fs::remove(tmp.path / "settings.json");
    // With the settings file gone there are no older names to follow, and setup stores the folder
    // as workspace. It also makes the folder, which did not exist.
    const auto setup = kv_test::run_program(
        {(root() / "program" / "episode").string(), "setup", "--workspace", (tmp.path / "mine").string()},
        env({{"KV_FAKE_MISSING", "xdg-utils"}}));
    EXPECT_TRUE(fs::is_directory(tmp.path / "mine"));
    EXPECT_EQ(Json::parse(slurp(tmp.path / "settings.json"))["workspace"], (tmp.path / "mine").string());
    EXPECT_TRUE(kv::text::startswith(last_line(setup.out), "kv_install: ")) << setup.out;
    EXPECT_NE(setup.out.find("workspace: ok (" + (tmp.path / "mine").string() + ")\n"), std::string::npos);
    // Setup only names the command for the missing package. The absent log below confirms that,
    // and the package still missing is what makes the status 1.
    EXPECT_NE(setup.out.find("run as root: sudo apt-get install -y --no-install-recommends xdg-utils\n"),
              std::string::npos)
        << setup.out;
    EXPECT_FALSE(fs::exists(tmp.path / "apt.log"));
    EXPECT_EQ(setup.code, 1);
}

// kv_install --set-key with the key on standard input.
kv_test::Ran set_key(const kv::proc::Options& base, const std::string& vendor, const std::string& key) {
    // The caller must set cwd to the program folder: the path of kv_install is built from it. The
    // input is a pipe because the key is handed over there, and the outputs are kept apart so each
    // can be searched.
    kv::proc::Options o = base;
    o.input = kv::proc::Input::Pipe;
    o.output = kv::proc::Output::Separate;
    auto child = kv::proc::Child::start({(fs::path(base.cwd) / "kv_install").string(), "--set-key", vendor}, o);
    // The process list while it runs: the key is in no argument.
    std::ifstream cmdline("/proc/" + std::to_string(child.pid()) + "/cmdline");
    // Read before the key is sent, while the program is still waiting for input and so still has
    // its entry in /proc. The arguments are separated by zero bytes there, which is why the whole
    // file is read and not a line.
    const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // An empty key would be found at position 0 of any text, so a byte that occurs in no argument
    // is looked for in that case.
    EXPECT_EQ(args.find(key.empty() ? "\x01" : key), std::string::npos);
    child.write_stdin(key + "\n");
    // Closing the pipe gives the program the end of its input, so it cannot go on waiting for more
    // after the key.
    child.close_stdin();
    kv_test::Ran r;
    for (;;) {
        const auto line = child.read_line(kv::proc::after(kv_test::WAIT_CEILING));
        // Anything but a line ends the reading, be it the end of the output or the time limit.
        // Both streams are drained before wait(), so the child cannot block on a full pipe.
        if (line.status != kv::proc::ReadStatus::Line) break;
        (line.stream == kv::proc::Stream::Out ? r.out : r.err) += line.text + "\n";
    }
    r.code = child.wait();
    return r;
}

TEST_F(Installers, set_key_checks_the_key_with_its_library_and_stores_it_for_this_account_only) {
    using standin_test::Server;
    const int port = standin_test::free_port();
    const fs::path lib = tmp.path / "library";
    fs::create_directories(lib);
    // The library writes each request it gets to requests.jsonl and takes faults from plan.json.
    // The test uses the first to see what was sent and the second to make a key fail.
    Server server({std::string(KV_BINARY_DIR) + "/standins/stock-library/stock-library", "--port", std::to_string(port),
                   "--cache", (lib / "cache").string()},
                  port, {{"KV_STOCK_REQUESTS", (lib / "requests.jsonl").string()}, {"KV_STOCK_FAULTS", (lib / "plan.json").string()}});
    // The certificate lies in the server's own cache folder. The test's requests use it here, and
    // the installer is given the same file through EPISODE_CA_FILE below; otherwise neither would
    // accept the https address.
    server.use_tls(lib / "cache" / "tls" / "ca.pem");
    ASSERT_TRUE(server.wait_up());
    const std::string url = "https://127.0.0.1:" + std::to_string(port);
    // Both libraries are pointed at the one local server; the route in each logged request tells
    // them apart.
    kv::proc::Options o = env({{"KV_STOCK_PEXELS_URL", url}, {"KV_STOCK_PIXABAY_URL", url},
                               {"EPISODE_CA_FILE", (lib / "cache" / "tls" / "ca.pem").string()}});
    o.cwd = root() / "program";
    const fs::path creds = tmp.path / "keys" / "credentials.json";

    kv_test::Ran saved = set_key(o, "pexels", PEXELS_KEY);
    EXPECT_EQ(saved.code, 0) << saved.err;
    EXPECT_EQ(kv::text::splitlines(saved.out).at(0),
              "kv_install: the Pexels key is saved in " + creds.string() + " (readable by this account only)");
    // Both the file (0600) and its folder (0700) must be closed to other accounts. The folder did
    // not exist before this save, so its permissions are those kv_install gave it.
    struct stat st {};
    ASSERT_EQ(::stat(creds.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(creds.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The library's name is accepted with capitals and a space after it, and the key is stored
    // under the plain name pixabay.
    saved = set_key(o, "PixaBay ", PIXABAY_KEY);
    EXPECT_EQ(saved.code, 0) << saved.err;
    const Json keys = Json::parse(slurp(creds))["keys"];
    // The whole object is compared: saving the second key must keep the first and add nothing
    // else.
    EXPECT_EQ(keys, (Json{{"pexels", PEXELS_KEY}, {"pixabay", PIXABAY_KEY}}));
    const std::string log_before = slurp(lib / "requests.jsonl");
    int pexels_calls = 0;
    // The Pexels key travelled in Authorization only; the Pixabay key went in its address, as that library asks.
    for (const std::string& line : kv::text::splitlines(log_before)) {
        const Json entry = Json::parse(line);
        // The log covers both saves, and the Pixabay request legitimately has its key in the
        // address. Only the Pexels entries are held to the rule about the header.
        if (!kv::text::startswith(entry.value("route", ""), "pexels")) continue;
        ++pexels_calls;
        EXPECT_EQ(entry["Authorization"], PEXELS_KEY) << line;
        EXPECT_EQ(entry["target"].get<std::string>().find(PEXELS_KEY), std::string::npos) << line;
    }

    // One call in total: the first save checks the Pexels key once, and saving the Pixabay key
    // afterwards does not check it again.
    EXPECT_EQ(pexels_calls, 1);
    // Refused: the wrong shape (never sent, nothing written), a key the library answers 401 for.
    const std::string before = slurp(creds);
    const kv_test::Ran shape = set_key(o, "pixabay", PEXELS_KEY);
    EXPECT_EQ(shape.code, 1);
    EXPECT_EQ(kv::text::splitlines(shape.err).at(0), "ERROR: that key was not saved");
    EXPECT_TRUE(kv::text::startswith(kv::text::splitlines(shape.err).at(1),
                                     "  why : that does not look like a Pixabay key - a Pixabay key is digits"));
    EXPECT_EQ(kv::text::splitlines(shape.err).at(2),
              "  next: copy the key from your Pixabay account page and run kv_install --set-key pixabay again");
    // The log is the same as before, so a key of the wrong shape was turned down without a
    // request. It never left the machine.
    EXPECT_EQ(slurp(lib / "requests.jsonl"), log_before);
    // The rule is written while the server runs and applies to the next request: searches are now
    // answered with 401, as for a key the library does not know.
    spit(lib / "plan.json", R"({"rules": [{"route": "search", "fault": "status", "status": 401, "body": {"error": "bad"}}]})");
    // This key has a fitting shape but differs from the stored one, so an overwrite would show in
    // the comparison of the credentials file below.
    const kv_test::Ran refused = set_key(o, "pexels", "other" + PEXELS_KEY);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("  why : Pexels refused this key (HTTP 401)"), std::string::npos) << refused.err;
    EXPECT_EQ(slurp(creds), before);

    // An unreachable library: saved, with its sentence.
    kv::proc::Options gone = o;
    // A free port with no server gives a refused connection. That says nothing about the key, so
    // unlike the 401 it must not stop the save, and the status is 0.
    gone.env_changes["KV_STOCK_PEXELS_URL"] = "https://127.0.0.1:" + std::to_string(standin_test::free_port());
    const kv_test::Ran offline = set_key(gone, "pexels", "third" + PEXELS_KEY);
    EXPECT_EQ(offline.code, 0) << offline.err;
    EXPECT_NE(offline.out.find("kv_install: Pexels did not answer ("), std::string::npos) << offline.out;
    EXPECT_EQ(Json::parse(slurp(creds))["keys"]["pexels"], "third" + PEXELS_KEY);
    // The refused and the replacing keys are PEXELS_KEY with letters in front, so searching for
    // PEXELS_KEY finds them as well. One search covers all the Pexels keys used here.
    for (const kv_test::Ran* r : std::vector<const kv_test::Ran*>{&saved, &shape, &refused, &offline})
        for (const std::string& k : {PEXELS_KEY, PIXABAY_KEY}) {
            EXPECT_EQ(r->out.find(k), std::string::npos);
            EXPECT_EQ(r->err.find(k), std::string::npos);
        }
}

// Every writer of the command line keeps the rule of the names a user gives: a folder, a clip, a genre or a
// key holding a character no name holds is refused with that character named, and nothing is stored or made.
TEST_F(Installers, every_writer_refuses_a_name_holding_a_character_no_name_holds_and_stores_nothing) {
    const fs::path settings = tmp.path / "settings.json", creds = tmp.path / "keys" / "credentials.json";
    // Settings and credentials start with real content, so both a changed value and a lost file
    // would show when they are compared after every run.
    spit(settings, Json{{"workspace", (tmp.path / "films").string()}}.dump());
    spit(creds, Json{{"keys", {{"pexels", PEXELS_KEY}}}}.dump());
    spit(tmp.path / "clip.wav", "RIFF");
    const std::string before = slurp(settings), keys_before = slurp(creds);
    kv::proc::Options program = env();
    program.cwd = root() / "program";
    // Apart from the tab these characters take two or three bytes in UTF-8, so the rule has to
    // read whole characters and not bytes. Each case also states the class and code point that the
    // message must give.
    const std::pair<const char*, std::string> characters[] = {
        {"\t", "a control character (U+0009)"},
        {"\u0085", "a control character (U+0085)"},
        {"\u2028", "a line separator (U+2028)"},
        {"\u202e", "an invisible format character (U+202E)"},
        {"\u2066", "an invisible format character (U+2066)"},
        {"\ufeff", "an invisible format character (U+FEFF)"},
        {"\u200b", "an invisible format character (U+200B)"},
    };
    for (const auto& [c, named] : characters) {
        // The character stands at the very end of the name. Trimming the name before checking it
        // would hide the tab or the line separator and accept the folder.
        const std::string folder = (tmp.path / ("new films" + std::string(c))).string();
        struct Writer {
            std::string name;
            std::vector<std::string> argv;
            std::string why;
        };
        // The same character goes through five command lines of three programs. The words differ
        // only in what is named: a folder, a file or a genre.
        const std::vector<Writer> writers{
            {"kv_install --output-root",
             {kv_install(), "--non-interactive", "--output-root", folder},
             "the folder's name holds " + named + ", which no folder's name can hold"},
            {"episode setup --workspace",
             {(root() / "program" / "episode").string(), "setup", "--workspace", folder},
             "the folder's name holds " + named + ", which no folder's name can hold"},
            {"install --output-root",
             {(root() / "install" / "install").string(), "--root", root().string(), "--non-interactive",
              "--output-root", folder},
             "the folder's name holds " + named + ", which no folder's name can hold"},
            {"kv_install --voice-clip",
             {kv_install(), "--non-interactive", "--voice-clip", (tmp.path / "clip.wav").string() + c},
             "the file's name holds " + named + ", which no file's name can hold"},
            {"kv_install --genre",
             {kv_install(), "--non-interactive", "--genre", std::string("demo_short") + c},
             "the genre's name holds " + named + ", which no genre's name can hold"},
        };
        for (const Writer& w : writers) {
            SCOPED_TRACE(w.name + " " + named);
            const auto ran = kv_test::run_program(w.argv, program);
            EXPECT_EQ(ran.code, 1) << ran.out << ran.err;
            const auto lines = kv::text::splitlines(ran.err);
            // A refusal is exactly three lines: the error, the reason and what to do next. Any
            // further line would mean that the program carried on after refusing.
            ASSERT_EQ(lines.size(), 3u) << ran.err;
            EXPECT_TRUE(kv::text::startswith(lines[0], "ERROR: ")) << ran.err;
            EXPECT_EQ(lines[1], "  why : " + w.why);
            EXPECT_EQ(ran.out, "") << "nothing was checked or laid down";
            EXPECT_EQ(slurp(settings), before);
            // The folder must not have been made either, so the name is checked before any
            // directory is created. The empty standard output above says the same for the check
            // and the launchers.
            EXPECT_FALSE(fs::exists(folder));
        }
        SCOPED_TRACE(std::string("kv_install --set-key ") + named);
        // The key is well formed up to the added character, and the reason must be that character.
        // No library address is set in this environment, so the refusal must not depend on an
        // answer from a library.
        const kv_test::Ran key = set_key(program, "pexels", "other" + PEXELS_KEY + c);
        EXPECT_EQ(key.code, 1) << key.out << key.err;
        EXPECT_EQ(kv::text::splitlines(key.err).at(1),
                  "  why : the key holds " + named + "; copy it again from the library's page");
        EXPECT_EQ(slurp(creds), keys_before);
    }
    // The stored folder the name rule refuses is read as the steps read it: named, and not made.
    spit(settings, Json{{"workspace", (tmp.path / "films\u202e").string()}}.dump());
    const auto check = kv_test::run_program({kv_install(), "--non-interactive"}, program);
    EXPECT_NE(check.out.find("workspace: the workspace set in " + settings.string() +
                             " holds an invisible format character (U+202E), which no folder's name holds\n"),
              std::string::npos)
        << check.out;
    EXPECT_FALSE(fs::exists(tmp.path / "films\u202e"));
}

// A settings file that is a link to what holds no file (a device node like /dev/null, a pipe) is never
// replaced: the writers refuse it with what it is, and the node stays as it was.
TEST_F(Installers, the_writers_refuse_settings_that_lead_to_a_device_or_a_pipe) {
    const fs::path settings = tmp.path / "settings.json", nodes = tmp.path / "nodes";
    fs::create_directories(nodes);
    // Opening a pipe to read waits until someone writes to it. The programs therefore have to look
    // at what the path leads to before opening it, or these runs would hang.
    ASSERT_EQ(::mkfifo((nodes / "pipe").c_str(), 0644), 0);
    std::vector<std::pair<fs::path, std::string>> ends{{nodes / "pipe", "a named pipe (FIFO)"}};
    struct stat null_st {};
    ASSERT_EQ(::stat("/dev/null", &null_st), 0);
    // Making a device node needs root, so other accounts test the pipe only. The node gets the
    // numbers of /dev/null but lies in the case's own folder, so the system's own node is not
    // touched if a writer goes wrong.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod((nodes / "null").c_str(), S_IFCHR | 0666, null_st.st_rdev), 0);
        ends.emplace_back(nodes / "null", "a device");
    }
    kv::proc::Options program = env();
    program.cwd = tmp.path;
    for (const auto& [end, kind] : ends) {
        // Removes the link itself, not what it leads to, so the next link can be made at the same
        // path.
        fs::remove(settings);
        fs::create_symlink(end, settings);
        struct stat before {};
        // The state before the runs is recorded, not assumed, as the umask may have taken bits
        // from the mode asked for above.
        ASSERT_EQ(::stat(end.c_str(), &before), 0);
        // Two programs that write settings are tried on the same link. The text must be the same
        // from both, including the path of the link and of what it leads to.
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{kv_install(), "--non-interactive", "--genre", "demo_short"},
              std::vector<std::string>{(root() / "program" / "episode").string(), "setup", "--workspace",
                                       (tmp.path / "films").string()}}) {
            SCOPED_TRACE(argv[1] + " " + kind);
            const auto ran = kv_test::run_program(argv, program);
            EXPECT_EQ(ran.code, 1) << ran.out << ran.err;
            EXPECT_EQ(ran.err,
                      "ERROR: the settings were not saved\n  why : " + settings.string() +
                          " is a symbolic link to " + end.string() + ", which is " + kind +
                          ", not a settings file; nothing there was changed\n  next: put a plain settings "
                          "file at " +
                          settings.string() +
                          " (or a link to one), or use another settings "
                          "file\n");
            // Saving through a temporary file and a rename would put a plain file in place of the
            // link. The link must still be one, and the node behind it must have the same mode,
            // inode and device number.
            EXPECT_TRUE(fs::is_symlink(settings));
            struct stat after {};
            ASSERT_EQ(::stat(end.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            EXPECT_FALSE(fs::exists(tmp.path / "films")) << "nothing is laid down for settings not written";
        }
        // Nor is a credentials file that leads there replaced by the key's save.
        const fs::path creds = tmp.path / "keys" / "credentials.json";
        fs::create_directories(creds.parent_path());
        fs::remove(creds);
        fs::create_symlink(end, creds);
        // The settings path is moved to a plain name, so that the refusal can only come from the
        // credentials file.
        kv::proc::Options in_program = env({{"EPISODE_CONFIG", (tmp.path / "plain.json").string()}});
        in_program.cwd = root() / "program";
        const kv_test::Ran key = set_key(in_program, "pexels", PEXELS_KEY);
        EXPECT_EQ(key.code, 1) << key.out << key.err;
        EXPECT_EQ(kv::text::splitlines(key.err).at(1),
                  "  why : " + creds.string() + " is a symbolic link to " + end.string() + ", which is " +
                      kind + ", not a file a key can be kept in; nothing there was changed");
        EXPECT_TRUE(fs::is_symlink(creds));
        // The check only looks, and says what the settings path holds.
        const auto check = kv_test::run_program({kv_install(), "--check"}, program);
        EXPECT_NE(check.out.find("settings: " + settings.string() + " is a symbolic link to " + end.string() +
                                 ", which is " + kind + ", not a settings file\n"),
                  std::string::npos)
            << check.out;
    }
    // The folder still holds just the nodes made above, so no writer left a temporary file beside
    // them and none was removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(nodes), fs::directory_iterator()),
              static_cast<long>(ends.size()));
}

// The committed settings fixture with this root's paths put in.
std::string expected_config(const fs::path& root, const fs::path& films) {
    std::string text = slurp(fs::path(KV_TEST_DIR) / "installed_config.json");
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@ROOT@", root.string()},
                                      {"@FILMS@", films.string()}}) {
        // The search starts again from the beginning after each replacement and ends when the mark
        // is gone. A value must therefore not contain its own mark, or the loop would never
        // finish.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
    }
    return text;
}

TEST_F(Installers, install_sh_lays_down_settings_launchers_workspace_and_its_record) {
    const fs::path films = tmp.path / "films";
    // The installer's own settings file, and ffmpeg where the fixture says it is (/usr/bin, first on PATH
    // after the fakes).
    auto o = env({{"EPISODE_CONFIG", std::nullopt}});
    const auto first = kv_test::run_program(
        {(root() / "INSTALL.sh").string(), "--non-interactive", "--output-root", films.string()}, o, 120);
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    // The comparison is by text and not by parsed JSON, so the order of the members and the layout
    // of the file are fixed as well.
    EXPECT_EQ(slurp(root() / "config.json"), expected_config(root(), films));
    EXPECT_TRUE(fs::is_directory(films));
    for (const char* l : {"launch_tts.sh", "launch_vision.sh"})
        EXPECT_EQ(::access((root() / l).c_str(), X_OK), 0) << l;
    const Json state = Json::parse(slurp(root() / "install_state.json"));
    // Exactly two members are allowed. Their values depend on the machine and the moment, so only
    // the type of one and the length of the other are checked.
    EXPECT_EQ(state.size(), 2u);
    EXPECT_TRUE(state["doctor_exit"].is_number_integer());
    EXPECT_EQ(state["last_run"].get<std::string>().size(), 19u);
    EXPECT_NE(first.out.find("Korvane is set up. Start it with: " + root().string() + "/program/episode ui"),
              std::string::npos);

    // A second run keeps a member changed since, and a launcher already there.
    Json changed = Json::parse(slurp(root() / "config.json"));
    // The address is changed as a user would change it, and a launcher is replaced by one with
    // other content. A second install that simply wrote its defaults again would lose both.
    changed["providers"]["tts"]["server"] = "http://127.0.0.1:7999/";
    spit(root() / "config.json", changed.dump(2));
    spit(root() / "launch_vision.sh", "#!/bin/sh\n# mine\n");
    const auto second = kv_test::run_program(
        {(root() / "INSTALL.sh").string(), "--non-interactive", "--output-root", films.string()}, o, 120);
    ASSERT_EQ(second.code, 0) << second.out << second.err;
    EXPECT_EQ(Json::parse(slurp(root() / "config.json"))["providers"]["tts"]["server"], "http://127.0.0.1:7999/");
    EXPECT_EQ(slurp(root() / "launch_vision.sh"), "#!/bin/sh\n# mine\n");
    EXPECT_FALSE(fs::exists(tmp.path / "apt.log"));

    // The written launcher starts the engine placed in the root and returns at once.
    const fs::path engine = root() / "engines" / "speech" / "serve";
    fs::create_directories(engine.parent_path());
    fs::create_symlink(std::string(KV_BINARY_DIR) + "/standins/speech-engine/speech-engine", engine);
    const int port = standin_test::free_port();
    // Set up before the launcher runs: the engine is not a child of this test, so something must
    // be there to stop it even if a check below fails.
    standin_test::Detached up(engine.string(), port);
    // The limit of 5 seconds is part of the test, since a launcher that waited for its engine
    // would run into it. Listening on the port is awaited separately, as the engine may need
    // longer than the launcher.
    const auto started = kv_test::run_program({(root() / "launch_tts.sh").string(), std::to_string(port)}, env(), 5);
    EXPECT_EQ(started.code, 0) << started.out << started.err;
    EXPECT_TRUE(standin_test::eventually([&] { return standin_test::listening(port); }));
    up.stop();
    // No engine program: three lines, status 1.
    fs::remove(root() / "launch_vision.sh");
    installer::write_launchers(root().string());
    const auto no_engine = kv_test::run_program({(root() / "launch_vision.sh").string(), "7870"}, env(), 5);
    EXPECT_EQ(no_engine.code, 1);
    EXPECT_EQ(kv::text::splitlines(no_engine.out).size(), 3u) << no_engine.out;
    EXPECT_EQ(kv::text::splitlines(no_engine.out).at(0), "ERROR: the picture judge is not installed");
    // This root is shared with the other cases, so the engines placed here are taken away again.
    fs::remove_all(root() / "engines");
}

TEST_F(Installers, uninstall_plans_counts_and_removes_only_once_the_interface_has_ended) {
    const std::string uninstall = (root() / "install" / "uninstall").string();
    // A root of the case's own: a copy of the installed one with films, settings, engines and an outward link.
    const fs::path r = tmp.path / "r";
    // Links are copied as links; following them would put copies of their targets in the new root
    // and change what there is to remove.
    fs::copy(root(), r, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(r / "episodes" / "Episode1");
    spit(r / "episodes" / "Episode1" / "script.txt", "words");
    spit(r / "config.json", "{}");
    spit(r / "engines" / "speech" / "serve", "x");
    fs::remove(r / "launch_tts.sh");
    spit(r / "install_state.json", "{}");
    fs::create_directories(r / "logs");
    installer::write_launchers(r.string());
    spit(tmp.path / "outside.txt", "keep me");
    // One launcher becomes a link to a file outside the root. Removing it must take the link away
    // and leave the file, which is checked at the end.
    fs::remove(r / "launch_tts.sh");
    fs::create_symlink(tmp.path / "outside.txt", r / "launch_tts.sh");

    // The uninstaller of the shared root is run against the copy, so the program being run is not
    // among the files it removes.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), uninstall);
        return kv_test::run_program(args, env());
    };
    const auto planned = run({"plan", r.string(), "0", "1", "1", "0"});
    ASSERT_EQ(planned.code, 0) << planned.err;
    std::vector<std::string> kinds_and_names;
    // Each entry of the plan is an array that starts with the kind and the path. Only the last
    // part of the path is compared, so the expected list does not depend on the temporary folder.
    for (const Json& e : Json::parse(planned.out))
        kinds_and_names.push_back(e[0].get<std::string>() + " " + fs::path(e[1].get<std::string>()).filename().string());
    // The order counts too. The films in episodes and config.json are not in the plan, and the
    // launcher that is a link counts as a file, whatever it leads to.
    const std::vector<std::string> expected_plan{"dir program", "dir install", "file INSTALL.sh", "file UNINSTALL.sh",
                                                 "file launch_tts.sh", "file launch_vision.sh",
                                                 "file install_state.json", "dir logs", "dir engines"};
    EXPECT_EQ(kinds_and_names, expected_plan);

    // One file lies directly in the folder and one deeper: 1000 + 48 gives 1048, so files in
    // subfolders are counted and the folders themselves add nothing.
    spit(tmp.path / "sized" / "a", std::string(1000, 'a'));
    spit(tmp.path / "sized" / "deep" / "b", std::string(48, 'b'));
    EXPECT_EQ(run({"folder-bytes", (tmp.path / "sized").string()}).out, "1048\n");
    // The units go up in steps of 1024: 1023 is still given in bytes, 1024 becomes 1.0 KB, and
    // 1536 / 1024 gives 1.5 KB. 5368709120 is 5 times 1024 to the third power, hence 5.0 GB.
    for (const auto& [n, words] : std::vector<std::pair<std::string, std::string>>{
             {"0", "0 bytes"}, {"1023", "1023 bytes"}, {"1024", "1.0 KB"}, {"1536", "1.5 KB"},
             {"1048576", "1.0 MB"}, {"5368709120", "5.0 GB"}, {"1099511627776", "1.0 TB"}})
        EXPECT_EQ(run({"human", n}).out, words + "\n") << n;

    // UNINSTALL.sh outside a graphical session asks first; "n" removes nothing.
    {
        // Without DISPLAY and WAYLAND_DISPLAY the script has no graphical session to turn to and
        // asks on its standard streams, where the answer can be piped in.
        kv::proc::Options o = env({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        o.input = kv::proc::Input::Pipe;
        o.output = kv::proc::Output::Separate;
        auto child = kv::proc::Child::start({(r / "UNINSTALL.sh").string()}, o);
        child.write_stdin("n\n");
        child.close_stdin();
        const std::string said = child.read_rest(kv::proc::after(kv_test::WAIT_CEILING));
        EXPECT_EQ(child.wait(), 0);
        // The question ends without a newline, and a piped answer is not echoed, so the reply
        // follows on the same line. Declining counts as success, with status 0.
        EXPECT_EQ(said, "Remove Korvane from " + r.string() + "? Your films stay. [y/N] Nothing was removed.\n");
        EXPECT_TRUE(fs::exists(r / "program" / "episode"));
    }

    // The folder is turned away with its own status, 3, before the wait for process 1, which would
    // never end.
    const auto not_root = run({"launch", tmp.path.string(), "--wait-pid", "1"});
    EXPECT_EQ(not_root.code, 3);
    EXPECT_EQ(not_root.out, "uninstall: that folder is not a Korvane install root\n");

    // The sleeping process takes the place of the running interface. The launch command must
    // return while that process is still alive, and the removal has to wait for it in the
    // background.
    kv::proc::Child sleeper = kv::proc::Child::start({"sleep", "30"});
    const auto launched = run({"launch", r.string(), "--wait-pid", std::to_string(sleeper.pid())});
    ASSERT_EQ(launched.code, 0) << launched.out;
    // The log's path is the last word of the output. The length leaves out the text up to the last
    // space and the newline at the end, so "x /t/log" with its newline gives "/t/log". The path
    // must hold no space.
    const std::string log = launched.out.substr(launched.out.rfind(' ') + 1, launched.out.size() - launched.out.rfind(' ') - 2);
    // A short wait gives a removal that did not wait for the process time to show itself; the next
    // two checks would then find the folders gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(fs::exists(r / "program" / "episode"));
    EXPECT_TRUE(fs::exists(r / "engines"));
    sleeper.kill();
    // The removal runs in another process after the sleeper ends, so it is polled for up to 20
    // seconds instead of being checked once. On failure the uninstaller's log is shown.
    EXPECT_TRUE(standin_test::eventually([&] { return !fs::exists(r / "program") && !fs::exists(r / "engines"); }, 20.0))
        << slurp(log);
    // The file named uninstall beside the log must disappear as well, so nothing that can be run
    // stays behind in that folder.
    EXPECT_TRUE(standin_test::eventually([&] { return !fs::exists(fs::path(log).parent_path() / "uninstall"); }));
    EXPECT_FALSE(fs::exists(r / "install"));
    // symlink_status looks at the link itself. The plain exists would follow it and answer for the
    // file outside the root.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r / "launch_tts.sh")));
    EXPECT_EQ(slurp(tmp.path / "outside.txt"), "keep me");
    EXPECT_EQ(slurp(r / "episodes" / "Episode1" / "script.txt"), "words");
    EXPECT_EQ(slurp(r / "config.json"), "{}");
    std::error_code ec;
    // The log's folder lies outside the case's folder and would otherwise stay. A failure to
    // remove it goes into ec and does not fail the test.
    fs::remove_all(fs::path(log).parent_path(), ec);
}

TEST_F(Installers, the_package_list_names_every_library_the_programs_are_linked_with) {
    // The list comes from the installed root, so it is compared with the programs exactly as they
    // were laid down there.
    const auto listed = installer::package_list(root().string());
    for (const char* program : {"program/episode", "program/kv_install", "install/install"}) {
        const auto ldd = kv::proc::run({"ldd", (root() / program).string()});
        ASSERT_EQ(ldd.code, 0);
        // ldd also lists libraries that other libraries bring in. The NEEDED entries of objdump
        // are those the program itself is linked with, so the names come from here and only the
        // paths from ldd.
        const auto needed = kv::proc::run({"objdump", "-p", (root() / program).string()});
        // The loader the program names for itself: ldd lists it by its path alone, without "=>".
        std::string loader;
        const auto headers = kv::proc::run({"readelf", "-l", (root() / program).string()});
        const std::string asked = "[Requesting program interpreter: ";
        if (const auto at = headers.output.find(asked); at != std::string::npos) {
            const auto from = at + asked.size();
            loader = headers.output.substr(from, headers.output.find(']', from) - from);
        }
        for (const std::string& line : kv::text::splitlines(needed.output)) {
            const auto words = kv::text::split(line);
            // A line of interest has exactly two words, such as "NEEDED libz.so.1"; everything
            // else objdump prints is skipped.
            if (words.size() != 2 || words[0] != "NEEDED") continue;
            // The sanitizers' run-time, in the instrumented test build only: no buyer's program needs it.
            if (words[1].starts_with("libasan.") || words[1].starts_with("libubsan.") ||
                words[1].starts_with("libtsan."))
                continue;
            // Where ldd found it, and the package that owns that file.
            std::string path;
            for (const std::string& l : kv::text::splitlines(ldd.output)) {
                const auto w = kv::text::split(l);
                // An ldd line reads "libz.so.1 => /lib/libz.so.1 (address)", so the third word is
                // the path. A library that was not found gives "not" here, and no package then
                // owns it, which fails below.
                if (w.size() >= 3 && w[0] == words[1] && w[1] == "=>") path = w[2];
            }
            if (path.empty() && !loader.empty() && fs::path(loader).filename() == words[1]) path = loader;
            ASSERT_FALSE(path.empty()) << words[1];
            std::string owner;
            // dpkg knows a file only by the path its package recorded. Where /lib is a link to
            // /usr/lib, that may be the path ldd gave, the resolved one, or the first with /usr in
            // front, so all three are tried in turn.
            for (const std::string& candidate : {path, fs::canonical(path).string(), "/usr" + path}) {
                const auto s = kv::proc::run({"dpkg", "-S", candidate});
                if (s.code == 0) {
                    // dpkg answers with the package before the first colon: "libzip4:amd64:
                    // /usr/lib/..." gives libzip4, without the architecture, which is how the list
                    // names it.
                    owner = s.output.substr(0, s.output.find(':'));
                    break;
                }
            }
            ASSERT_FALSE(owner.empty()) << path;
            EXPECT_NE(std::find(listed.begin(), listed.end(), owner), listed.end()) << words[1] << " from " << owner;
        }
    }
    // Programs that are started, not linked with, leave no trace in the NEEDED entries, so these
    // two names are checked by hand.
    for (const char* tool : {"ffmpeg", "xdg-utils"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), tool), listed.end());
}

}  // namespace
