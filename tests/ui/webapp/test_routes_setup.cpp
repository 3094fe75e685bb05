// The Setup screen's routes over HTTP through the test server: the machine check, the clip's consent, the
// sign-up pages and the folder opener (a recording xdg-open), the keys against the stand-in library, the
// picker, and the voice test card with a real job of the stand-in front end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "kvbase/voice_test.h"
#include "standins/standin_helpers.h"
#include "support/temp_dir.h"
#include "ui/machine.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"

namespace {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using kv_test::slurp;
using kv_test::spit;

// The two keys the tests type in. Each test ends by searching every recorded answer for both, so
// they must be long and unusual enough never to turn up in an answer by chance.
const std::string PEXELS = "PexelsKey0123456789abcdefXYZ";
const std::string PIXABAY = "12345678-abcdefghijklmnop0123456789ABCDEF";

// A 16-bit mono WAV of `seconds` at 16 kHz.
std::string wav(double seconds) {
    // The sample count is cut to a whole number before it is doubled, so the data always holds
    // whole 16-bit samples: 12 seconds give 192000 samples and 384000 bytes.
    const uint32_t data = static_cast<uint32_t>(seconds * 16000) * 2;
    std::string out = "RIFF";
    // Both helpers append the bytes in the machine's own order, which matches the WAV format on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows its own field: 4 bytes of WAVE, 24 of the format chunk and
    // 8 of the data chunk's header make 36, then the samples.
    u32(36 + data);
    out += "WAVEfmt ";
    // In order: a format chunk of 16 bytes, plain PCM, one channel, 16000 samples a second, 32000
    // bytes a second (16000 times 2), 2 bytes a frame, 16 bits a sample. The byte rate must change
    // together with the sample rate.
    u32(16), u16(1), u16(1), u32(16000), u32(32000), u16(2), u16(16);
    out += "data";
    u32(data);
    out.append(data, '\x01');
    return out;
}

// A listener that stands for the speech engine's port: the readiness check only connects.
struct Listener {
    // Initialised before the constructor's body runs, so the socket is already open when it is
    // bound there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port stays zero from the braces above, so the kernel picks a free one at bind.
        // getsockname then overwrites the address with the real port, which is why it has to come
        // after the bind. Nothing ever accepts: the kernel completes a connection from the
        // backlog, and that is enough for a check that only connects.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// One answer in two forms: raw holds the bytes as they came, and body stays JSON null unless the
// content type says JSON. Tests print raw on a failure and compare it directly for audio.
struct Reply {
    int status = 0;
    Json body;
    std::string raw;
    std::string type;
};

class SetupRoutes : public ::testing::Test {
  protected:
    static inline standin_test::TempDir* lib_dir_ = nullptr;
    static inline standin_test::Server* library_ = nullptr;
    static void SetUpTestSuite() {
        lib_dir_ = new standin_test::TempDir("setup_routes");
        // The port is chosen before the library starts, because its command line and the helper
        // that waits for it both need the number.
        const int port = standin_test::free_port();
        library_ = new standin_test::Server(
            {std::string(KV_BINARY_DIR) + "/standins/stock-library/stock-library", "--port", std::to_string(port),
             "--cache", (lib_dir_->path / "cache").string()},
            port, {{"KV_STOCK_FAULTS", (lib_dir_->path / "plan.json").string()}});
        library_->use_tls(lib_dir_->path / "cache" / "tls" / "ca.pem");
        ASSERT_TRUE(library_->wait_up());
    }
    // The library goes first, because its cache and its fault plan lie inside the directory
    // deleted after it.
    static void TearDownTestSuite() {
        delete library_;
        delete lib_dir_;
    }
    // Rewrites the file that the running library was pointed at through its environment, so a test
    // can change the library's behaviour between two requests without restarting it.
    static void fault_plan(const std::string& text) { spit(lib_dir_->path / "plan.json", text); }

    // Declared before the engine and the server, so it is destroyed after them: the settings the
    // server runs with name files in this directory.
    kv_test::TempDir tmp{"kv-setup-routes"};
    Listener engine;
    std::unique_ptr<ui_test::TestServer> server;
    std::vector<std::string> answers;  // every answer body of the run, searched for keys at the end

    fs::path bin() const { return tmp.path / "bin"; }
    fs::path opened_file() const { return tmp.path / "opened.txt"; }
    // SetUp does not create the keys folder. Saving the first key has to make both the folder and
    // the file.
    fs::path creds() const { return tmp.path / "keys" / "credentials.json"; }
    fs::path ws() const { return tmp.path / "ws"; }
    fs::path clip() const { return tmp.path / "voice.wav"; }
    fs::path product() const { return tmp.path / "product"; }
    // This file lies in the server's own directory, not in tmp, so the call needs a live server,
    // and the path must be asked for again after start() has replaced it.
    fs::path settings() const { return server->dir.path / "episode.config.json"; }

    void SetUp() override {
        fault_plan("{}");
        fs::create_directories(bin());
        fs::create_directories(ws());
        // The opener records its arguments and ends with the status in opener-status (0 when missing).
        spit(bin() / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened_file().string() +
                                     "'\nexit $(cat '" + (tmp.path / "opener-status").string() +
                                     "' 2>/dev/null || echo 0)\n");
        // A file that was merely written has no execute bit, and a search of PATH would pass it
        // over.
        fs::permissions(bin() / "xdg-open", fs::perms::owner_all);
        // Twelve seconds lies inside the ten to thirty that the refusal of a bad clip asks for.
        spit(clip(), wav(12));
        fs::create_directories(product());
        fs::copy_file(KV_FAKE_EPISODE, product() / "episode");
        start(true);
    }
    void TearDown() override {
        // The server is stopped before the answers are searched.
        server.reset();
        for (const std::string& text : answers)
            for (const std::string& key : {PEXELS, PIXABAY}) EXPECT_EQ(text.find(key), std::string::npos) << text;
    }
    Json settings_json(bool ready) const {
        Json s{{"workspace", ws().string()}, {"credentials_file", creds().string()}};
        // Without the voice section there is neither a clip nor an engine address, which is how a
        // test gets a machine that is not ready for the voice test.
        if (ready)
            s["voice"] = {{"reference", clip().string()},
                          {"server_url", "http://127.0.0.1:" + std::to_string(engine.port) + "/"}};
        return s;
    }
    void start(bool ready) {
        // The old server goes before the new one is made, so a test may call start() again to
        // change the settings and two servers never run side by side.
        server.reset();
        const std::string path = std::string(KV_FAKE_SMI_DIR) + ":" + bin().string() + ":" + std::getenv("PATH");
        server = std::make_unique<ui_test::TestServer>(
            std::vector<std::string>{"--product-dir", product().string()}, settings_json(ready).dump(),
            std::map<std::string, std::optional<std::string>>{
                {"PATH", path},
                {"BROWSER", std::nullopt},
                {"PEXELS_API_KEY", std::nullopt},
                {"PIXABAY_API_KEY", std::nullopt},
                {"KV_STOCK_PEXELS_URL", "https://127.0.0.1:" + std::to_string(library_->port())},
                {"KV_STOCK_PIXABAY_URL", "https://127.0.0.1:" + std::to_string(library_->port())},
                {"EPISODE_CA_FILE", (lib_dir_->path / "cache" / "tls" / "ca.pem").string()},
                {"KV_FAKE_EPISODE_PLAN", (tmp.path / "episode-plan.json").string()}});
        // A fatal check leaves only this function. When SetUp called it, GoogleTest skips the
        // test's body; when a test called it, that test carries on after the failure.
        ASSERT_NE(server->port, 0);
    }
    // Any method other than GET is sent as a POST with the page header and a JSON body. For a GET
    // the body argument is ignored.
    Reply ask(const std::string& method, const std::string& target, const Json& body = Json::object()) {
        const ui_test::Answer a =
            method == "GET" ? server->ask("GET", target)
                            : server->ask("POST", target, "X-KV-Page: 1\r\nContent-Type: application/json\r\n",
                                          body.dump());
        // Recorded before the parsing below, so an answer whose JSON is broken is still searched
        // for keys.
        answers.push_back(a.body);
        Reply r{a.status, nullptr, a.body, a.headers.count("content-type") ? a.headers.at("content-type") : ""};
        // Matches the beginning only, so a type with a charset after it counts as JSON too.
        if (r.type.rfind("application/json", 0) == 0) r.body = Json::parse(a.body);
        return r;
    }
    // An empty why or fix means that the sentence is not compared; what and the status always are.
    // Pass an empty string where the wording depends on the machine or on a library.
    void expect_problem(const Reply& r, const std::string& what, const std::string& why, const std::string& fix,
                        int status = 400) {
        EXPECT_EQ(r.status, status) << r.raw;
        // An answer without an error object becomes an empty one, so the checks below fail with
        // the raw text printed instead of throwing.
        const Json e = r.body.is_object() && r.body.contains("error") ? r.body["error"] : Json::object();
        EXPECT_EQ(e.value("what", ""), what) << r.raw;
        if (!why.empty()) {
            EXPECT_EQ(e.value("why", ""), why) << r.raw;
        }
        if (!fix.empty()) {
            EXPECT_EQ(e.value("fix", ""), fix) << r.raw;
        }
    }
    // Gives an empty string when the opener has never run, so a test can compare the record
    // without looking for the file first.
    std::string opened() const { return fs::exists(opened_file()) ? slurp(opened_file()) : ""; }
};

TEST_F(SetupRoutes, the_machine_check_is_read_at_once_and_refilled_on_its_thread) {
    // Before any check: nothing in hand, one running.
    const Reply first = ask("GET", "/api/setup");
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["setup"], nullptr);
    EXPECT_EQ(first.body["checked_at"], "");
    EXPECT_EQ(first.body["checking"], true);
    Reply done;
    ASSERT_TRUE(ui_test::eventually([&] {
        // With max_age=0 a poll does not start another check once an answer is in hand, so the
        // loop can end. The last answer stays in done for the checks that follow.
        done = ask("GET", "/api/setup?max_age=0");
        return done.body["checking"] == false;
    }));
    ASSERT_TRUE(done.body["setup"].is_object()) << done.raw;
    EXPECT_NE(done.body["checked_at"], "");
    EXPECT_EQ(done.body["setup"]["checks"][0]["label"], "GPU") << done.raw;
    // max_age 0 with an answer in hand, and a max_age that is no number (120): no new check.
    for (const char* target : {"/api/setup?max_age=0", "/api/setup?max_age=abc"}) {
        SCOPED_TRACE(target);
        const Reply r = ask("GET", target);
        EXPECT_EQ(r.body["checking"], false);
        // The same time stamp shows that no newer check has replaced the answer, and checking
        // being false shows that none was started.
        EXPECT_EQ(r.body["checked_at"], done.body["checked_at"]);
    }
    // A recheck answers at once and the check runs.
    const Reply again = ask("POST", "/api/setup/recheck");
    EXPECT_EQ(again.body, (Json{{"checking", true}}));
    // A request with max_age=0 starts no check of its own here, so the true can only come from the
    // recheck just posted.
    EXPECT_EQ(ask("GET", "/api/setup?max_age=0").body["checking"], true);
}

TEST_F(SetupRoutes, the_clip_is_attached_only_with_the_speakers_consent) {
    const std::string before = slurp(settings());
    // Only the JSON value true counts as consent. A 1 or the text "true" would pass a loose truth
    // test, so both are tried along with false and null.
    for (const Json& consent : {Json(1), Json("true"), Json(false), Json(nullptr)}) {
        SCOPED_TRACE(consent.dump());
        expect_problem(ask("POST", "/api/setup/voice", Json{{"consent", consent}, {"path", clip().string()}}),
                       "the voice was not attached",
                       "confirm that it is your own voice, or that you have the speaker's written permission to "
                       "clone it",
                       "tick the box above the button, then choose the clip again");
    }
    expect_problem(ask("POST", "/api/setup/voice", Json{{"path", clip().string()}}), "the voice was not attached", "",
                   "");
    // After five refusals, the last with no consent field at all, the settings file is still the
    // same byte for byte.
    EXPECT_EQ(slurp(settings()), before);
    const Reply none = ask("POST", "/api/setup/voice", Json{{"consent", true}, {"path", (tmp.path / "no.wav").string()}});
    expect_problem(none, "that clip was not accepted", "",
                   "choose a WAV of one voice, ten to thirty seconds, no music and no room echo");
    // The reason must be given, but its wording is left open.
    EXPECT_FALSE(none.body["error"].value("why", "").empty());
    const Reply ok = ask("POST", "/api/setup/voice", Json{{"consent", true}, {"path", clip().string()}});
    ASSERT_EQ(ok.status, 200) << ok.raw;
    // 384000 bytes of data at 32000 bytes a second.
    EXPECT_EQ(ok.body["seconds"], 12.0);
    EXPECT_EQ(ok.body["source"], clip().string());
    EXPECT_EQ(Json::parse(slurp(settings()))["voice"]["reference"], ok.body["path"]);
}

TEST_F(SetupRoutes, only_the_two_sign_up_pages_are_opened) {
    const std::string pexels = ui::machine::PEXELS_SIGNUP;
    const Reply ok = ask("POST", "/api/setup/open", Json{{"url", pexels + " "}});
    ASSERT_EQ(ok.status, 200) << ok.raw;
    // The address was sent with a blank at its end, and the answer and the opener both get it
    // without one.
    EXPECT_EQ(ok.body, (Json{{"opened", pexels}}));
    EXPECT_EQ(opened(), pexels + "\n");
    struct Case {
        Json url;
        std::string why;
    };
    // The first address differs from the real one only in its last character, so comparing a
    // prefix or a length would let it through. An empty why stands for the address itself, which
    // the refusal repeats.
    for (const Case& c : std::vector<Case>{{pexels.substr(0, pexels.size() - 1) + "X", ""},
                                           {"https://example.org/", "https://example.org/"},
                                           {"", "no address was given"},
                                           {nullptr, "no address was given"}}) {
        SCOPED_TRACE(c.url.dump());
        const Reply r = ask("POST", "/api/setup/open", Json{{"url", c.url}});
        expect_problem(r, "that is not one of the libraries' pages", c.why.empty() ? c.url.get<std::string>() : c.why,
                       "use the Get a free key button");
    }
    EXPECT_EQ(opened(), pexels + "\n");  // nothing more was opened
    // The script reads this file on each run, so from here on every opening ends with status 3,
    // and that number has to reach the sentence.
    spit(tmp.path / "opener-status", "3");
    expect_problem(ask("POST", "/api/setup/open", Json{{"url", ui::machine::PIXABAY_SIGNUP}}),
                   "the browser could not be opened", "xdg-open ended with status 3",
                   std::string("open ") + ui::machine::PIXABAY_SIGNUP + " yourself");
}

TEST_F(SetupRoutes, reveal_opens_folders_only) {
    const fs::path folder = tmp.path / "films";
    fs::create_directories(folder);
    const fs::path film = folder / "film.mp4";
    spit(film, "x");
    // The link itself exists but its target was never made, so the path has to be judged by what
    // it leads to.
    fs::create_symlink(tmp.path / "gone", tmp.path / "dangling");
    // A file: its folder is opened, its own path answered.
    const Reply f = ask("POST", "/api/reveal", Json{{"path", "  " + film.string() + " "}});
    ASSERT_EQ(f.status, 200) << f.raw;
    EXPECT_EQ(f.body, (Json{{"opened", film.string()}}));
    const Reply d = ask("POST", "/api/reveal", Json{{"path", folder.string()}});
    ASSERT_EQ(d.status, 200) << d.raw;
    // Two lines, both the folder: the first came from the request that named the film, the second
    // from the one that named the folder itself.
    EXPECT_EQ(opened(), folder.string() + "\n" + folder.string() + "\n");
    for (const auto& [path, why] : std::vector<std::pair<std::string, std::string>>{
             {(tmp.path / "nothing").string(), (tmp.path / "nothing").string()},
             {(tmp.path / "dangling").string(), (tmp.path / "dangling").string()},
             {"", "no path was given"}}) {
        SCOPED_TRACE(path);
        expect_problem(ask("POST", "/api/reveal", Json{{"path", path}}), "that is not on this machine", why,
                       "run the stage that makes it");
    }
    // A path the opener would be handed cut short at a control character: refused, nothing opened.
    for (const auto& [cut, code] : std::vector<std::pair<std::string, std::string>>{
             {folder.string() + std::string("\0/etc", 5), "U+0000"},
             {folder.string() + "\x1b[2J", "U+001B"},
             {folder.string() + "\xc2\x85", "U+0085"},  // white space to a strip, never stripped here
             {folder.string() + "\t", "U+0009"}}) {
        SCOPED_TRACE(code);
        // The NUL case needs its length of 5 spelled out, or the string would end before /etc. The
        // bytes c2 85 are the UTF-8 form of U+0085: 2 times 64 plus 5 is 133, or hex 85. The
        // closing tab is refused and not trimmed, unlike the blanks around the film's path.
        expect_problem(ask("POST", "/api/reveal", Json{{"path", cut}}), "that is not on this machine",
                       "the path holds a control character (" + code + "), which no file's name can hold",
                       "reload the page");
    }
    // The three bytes decode to U+202E: 2 from the first, 0 from the second and hex 2e from the
    // third. It is no control character, so it has a sentence of its own.
    expect_problem(ask("POST", "/api/reveal", Json{{"path", folder.string() + "\xe2\x80\xae"}}),
                   "that is not on this machine",
                   "the path holds an invisible format character (U+202E), which no file's name can hold",
                   "reload the page");
    // Still the two lines from before, so none of the refused paths reached the opener.
    EXPECT_EQ(opened(), folder.string() + "\n" + folder.string() + "\n");
    spit(tmp.path / "opener-status", "3");
    expect_problem(ask("POST", "/api/reveal", Json{{"path", folder.string()}}), "that folder could not be opened",
                   "xdg-open ended with status 3", "open it yourself: " + folder.string());
}

TEST_F(SetupRoutes, the_picker_lists_folders_and_refuses_what_it_cannot_open) {
    fs::create_directories(tmp.path / "pick" / "sub");
    spit(tmp.path / "pick" / "a.wav", "x");
    spit(tmp.path / "pick" / "b.txt", "x");
    const Reply audio = ask("GET", "/api/browse?path=" + (tmp.path / "pick").string());
    ASSERT_EQ(audio.status, 200) << audio.raw;
    ASSERT_EQ(audio.body["entries"].size(), 2u);
    // The folder comes first although a.wav would sort before it by name, and b.txt is left out
    // because a request without a kind lists audio.
    EXPECT_EQ(audio.body["entries"][0]["name"], "sub");
    EXPECT_EQ(audio.body["entries"][1]["name"], "a.wav");
    const Reply text = ask("GET", "/api/browse?kind=text&path=" + (tmp.path / "pick").string());
    EXPECT_EQ(text.body["entries"][1]["name"], "b.txt");
    EXPECT_EQ(ask("GET", "/api/browse").body["roots"], true);
    // A path that does not exist and a path that is a file get the same refusal.
    for (const std::string& p : {(tmp.path / "nothing").string(), (tmp.path / "pick" / "a.wav").string()}) {
        SCOPED_TRACE(p);
        expect_problem(ask("GET", "/api/browse?path=" + p), "that folder could not be opened", "",
                       "go back up a level");
    }
    // A NUL or another control character in the path lists nothing: the folder before it is not listed in
    // its place.
    for (const auto& [cut, code] : std::vector<std::pair<std::string, std::string>>{{"%00/etc", "U+0000"},
                                                                                    {"%1b", "U+001B"},
                                                                                    {"%0a/x", "U+000A"},
                                                                                    {"%c2%85", "U+0085"},
                                                                                    {"%09", "U+0009"}}) {
        SCOPED_TRACE(cut);
        const Reply r = ask("GET", "/api/browse?path=" + (tmp.path / "pick").string() + cut);
        expect_problem(r, "that folder could not be opened",
                       "the path holds a control character (" + code + "), which no folder's name can hold",
                       "go back up a level");
        // Code that stopped at the NUL in pick, NUL, /etc would list pick itself, and a.wav would
        // show up in the answer.
        EXPECT_EQ(r.raw.find("a.wav"), std::string::npos);
    }
}

TEST_F(SetupRoutes, keys_are_checked_and_saved_and_never_come_back) {
    const Reply missing = ask("POST", "/api/setup/key/check", Json{{"vendor", ""}});
    ASSERT_EQ(missing.status, 200) << missing.raw;
    // An empty vendor falls back to pexels. No key is stored yet, so the state is missing and not
    // an error.
    EXPECT_EQ(missing.body["vendor"], "pexels");
    EXPECT_EQ(missing.body["state"], "missing");
    expect_problem(ask("POST", "/api/setup/key/check", Json{{"vendor", "nosuch"}}), "that key could not be checked", "",
                   "choose one of the libraries shown");
    // A Pexels key, then a Pixabay key named in capitals between blanks.
    const Reply px = ask("POST", "/api/setup/key", Json{{"key", PEXELS}});
    // No vendor is named in this request, so the key goes to pexels by the same fallback.
    ASSERT_EQ(px.status, 200) << px.raw;
    EXPECT_EQ(px.body["vendor"], "pexels");
    const Reply pb = ask("POST", "/api/setup/key", Json{{"vendor", " PIXABAY "}, {"key", PIXABAY}});
    ASSERT_EQ(pb.status, 200) << pb.raw;
    EXPECT_EQ(pb.body["vendor"], "pixabay");
    const Json stored = Json::parse(slurp(creds()));
    // Saving the second key must add to the file and not replace it, so both are read back after
    // both saves.
    EXPECT_EQ(stored["keys"]["pexels"], PEXELS);
    EXPECT_EQ(stored["keys"]["pixabay"], PIXABAY);
    struct stat st {};
    ASSERT_EQ(::stat(creds().c_str(), &st), 0);
    // The mask keeps just the permission bits: read and write for the owner, nothing for anybody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The request carries no key, so the one tested is the one just saved.
    const Reply check = ask("POST", "/api/setup/key/check", Json{{"vendor", "pexels"}});
    EXPECT_EQ(check.body["state"], "ok") << check.raw;
    // Refused by the library: the fix names the library, nothing is written.
    fault_plan(R"({"rules": [{"route": "search", "fault": "status", "status": 400,
                              "body": "[ERROR 400] Invalid or missing API key"}]})");
    // Taken once both good keys are stored and compared after both refusals, so a refused key that
    // overwrote a good one would show.
    const std::string before = slurp(creds());
    expect_problem(ask("POST", "/api/setup/key", Json{{"vendor", "pixabay"}, {"key", "99999999-abcdefghijklmnopqrstuvwxyz012345"}}),
                   "that key was not saved", "", "copy the key from your Pixabay account page and paste it again");
    fault_plan(R"({"rules": [{"route": "search", "fault": "status", "status": 401}]})");
    // Saving under an unknown vendor is answered as Pexels, whereas checking one is refused. The
    // key sent contains the whole Pexels key, so an answer that repeated it would be caught by the
    // search in TearDown.
    expect_problem(ask("POST", "/api/setup/key", Json{{"vendor", "other"}, {"key", "Other" + PEXELS}}),
                   "that key was not saved", "", "copy the key from your Pexels account page and paste it again");
    EXPECT_EQ(slurp(creds()), before);
    fault_plan("{}");
    // The key is in no page, no check's answer, no file of the run but its own, nor the server's output.
    answers.push_back(server->ask("GET", "/").body);
    Reply setup;
    // Waits for the machine check to finish, so that its complete answer is among those searched.
    ASSERT_TRUE(ui_test::eventually([&] {
        setup = ask("GET", "/api/setup?max_age=0");
        return setup.body["checking"] == false;
    }));
    // Stopped before the walk, so the files are not changing while they are read.
    server.reset();
    for (const auto& e : fs::recursive_directory_iterator(tmp.path)) {
        // The credentials file is the one place where the keys belong, so it is left out of the
        // search.
        if (!e.is_regular_file() || e.path() == creds()) continue;
        const std::string text = slurp(e.path());
        for (const std::string& key : {PEXELS, PIXABAY})
            EXPECT_EQ(text.find(key), std::string::npos) << e.path();
    }
}

TEST_F(SetupRoutes, the_voice_card_runs_its_test_as_a_job_and_keeps_a_setting) {
    // The stand-in front end takes a moment, so the card can be read while it runs.
    spit(tmp.path / "episode-plan.json",
         Json{{"record", (tmp.path / "run.json").string()},
              {"steps", Json::array({Json{{"print", "speaking"}}, Json{{"sleep", 1.5}}})}}.dump());
    const Reply idle = ask("GET", "/api/voice/test");
    ASSERT_EQ(idle.status, 200) << idle.raw;
    // Ready because start(true) gave the settings a clip and the address of the listening engine
    // port.
    EXPECT_EQ(idle.body["ready"], true) << idle.raw;
    EXPECT_EQ(idle.body["running"], false);
    EXPECT_EQ(idle.body["job"], "");
    const Reply started = ask("POST", "/api/voice/test");
    ASSERT_EQ(started.status, 200) << started.raw;
    const std::string id = started.body["job"];
    const Reply running = ask("GET", "/api/voice/test");
    EXPECT_EQ(running.body["running"], true);
    // The card reports the id that the POST returned, so a page loaded in the middle of a run can
    // find the job.
    EXPECT_EQ(running.body["job"], id);
    // A second test while the first runs: the runner's sentence.
    expect_problem(ask("POST", "/api/voice/test"), "the voice test could not be started",
                   "speaking the test sentence in every voice setting is still running. This machine runs one "
                   "stage at a time on purpose - each one wants the whole GPU.",
                   "wait for the running job to finish, or stop it");
    ASSERT_TRUE(ui_test::eventually([&] { return ask("GET", "/api/voice/test").body["running"] == false; }));
    const Json run = Json::parse(slurp(tmp.path / "run.json"));
    const Json argv = run["argv"];
    ASSERT_GE(argv.size(), 3u) << run.dump();
    // Counted from the end, so the program's name and whatever else comes first may change without
    // breaking the test. The tail must be --config, the settings file, voice-test.
    EXPECT_EQ(argv[argv.size() - 1], "voice-test");
    EXPECT_EQ(argv[argv.size() - 3], "--config");
    EXPECT_EQ(argv[argv.size() - 2], settings().string());

    // Takes: only a made take of a known setting is served, byte for byte.
    ui::core::World world(settings().string());
    // The path is worked out from the same settings file the server uses, so the take written
    // below lands where the route looks for it.
    const std::string take = kvbase::voice_test::take_path(world.cfg, "slower");
    ASSERT_FALSE(take.empty());
    for (const char* q : {"?name=shouty", "?name=../x", "?name=slower", ""}) {
        SCOPED_TRACE(q);
        expect_problem(ask("GET", std::string("/api/voice/take") + q), "that take is not here", "",
                       "press Run under How it sounds first");
    }
    fs::create_directories(fs::path(take).parent_path());
    // 1.25 seconds are 20000 samples, so the answer must hold 40044 bytes: 40000 of sound after a
    // header of 44.
    const std::string bytes = wav(1.25);
    spit(take, bytes);
    const Reply made = ask("GET", "/api/voice/take?name=slower");
    EXPECT_EQ(made.status, 200);
    EXPECT_EQ(made.type, "audio/wav");
    EXPECT_EQ(made.raw, bytes);
    // Keeping a setting: an unknown one leaves the file as it was.
    const std::string before = slurp(settings());
    expect_problem(ask("POST", "/api/voice/keep", Json{{"name", "nothing_like_this"}}), "that setting was not kept", "",
                   "choose one of the settings shown");
    EXPECT_EQ(slurp(settings()), before);
    const Reply kept = ask("POST", "/api/voice/keep", Json{{"name", "slower"}});
    ASSERT_EQ(kept.status, 200) << kept.raw;
    EXPECT_EQ(kept.body["name"], "slower");
    EXPECT_EQ(Json::parse(slurp(settings()))["voice"]["preset"], "slower");
    // The running server reports the new setting without being restarted.
    EXPECT_EQ(ask("GET", "/api/voice/test").body["current"], "slower");
}

TEST_F(SetupRoutes, the_voice_test_is_refused_while_the_machine_is_not_ready) {
    // Replaces the server SetUp started with one whose settings have no voice section.
    start(false);
    const Reply state = ask("GET", "/api/voice/test");
    ASSERT_EQ(state.body["ready"], false);
    // The refusal must give the same reason that the card showed, so it is taken from the card's
    // answer and not written out here.
    expect_problem(ask("POST", "/api/voice/test"), "the test takes cannot be made yet", state.body["reason"],
                   "put that right on this page, then press Run again");
    EXPECT_FALSE(fs::exists(tmp.path / "run.json"));
}

}  // namespace
