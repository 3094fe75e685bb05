// The stock-library keys against the stand-in library: rows, checks, saves and their refusals; not one answer,
// refusal or printed line holds a key.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/text.h"
#include "standins/standin_helpers.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace {

namespace fs = std::filesystem;
namespace config = kvbase::config;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::EnvVar;
using kv_test::slurp;
using kv_test::spit;

// With no hyphen in it, this key passes the Pexels shape but is refused in the Pixabay box. Its
// first four and last four characters are what the masked row in the state test shows.
const std::string PEXELS = "PexelsKey0123456789abcdefXYZ";        // 28 characters
const std::string PIXABAY = "12345678-abcdefghijklmnop0123456789ABCDEF";  // 8 digits, a hyphen, 32

// The server is shared by the whole suite, while the temporary folder, environment variables and
// credentials path are made anew for each test. The server's request log and fault plan therefore
// outlive a single test: compare the log before and after a step, and reset the plan.
class MachineKeys : public ::testing::Test {
  protected:
    // Raw pointers, because these objects must exist before the first fixture object and be
    // destroyed after the last one, at moments the suite hooks choose.
    static inline standin_test::TempDir* dir_ = nullptr;
    static inline standin_test::Server* server_ = nullptr;
    static void SetUpTestSuite() {
        dir_ = new standin_test::TempDir("machine_keys");
        const int port = standin_test::free_port();
        // The same port goes to the program's command line and to the Server object, so both speak
        // of one address. The two variables name the files through which a test reads the requests
        // made and sets the answers to come.
        server_ = new standin_test::Server(
            {std::string(KV_BINARY_DIR) + "/standins/stock-library/stock-library", "--port", std::to_string(port), "--cache",
             (dir_->path / "cache").string()},
            port, {{"KV_STOCK_REQUESTS", (dir_->path / "requests.jsonl").string()}, {"KV_STOCK_FAULTS", (dir_->path / "plan.json").string()}});
        // The certificate authority file lies under the folder passed as --cache; the fixture
        // hands the same path to the code under test through EPISODE_CA_FILE.
        server_->use_tls(dir_->path / "cache" / "tls" / "ca.pem");
        ASSERT_TRUE(server_->wait_up());
    }
    static void TearDownTestSuite() {
        // The server goes first, since its cache, log and plan lie inside the folder that dir_
        // owns.
        delete server_;
        delete dir_;
    }
    static std::string url() { return "https://127.0.0.1:" + std::to_string(server_->port()); }
    // The log covers the suite so far, not the current test. Equal text before and after a call
    // shows that the call sent nothing.
    static std::string requests() { return slurp(dir_->path / "requests.jsonl"); }
    // Replaces the whole plan while the server is running, so rules from an earlier call do not
    // add up.
    static void plan(const std::string& text) { spit(dir_->path / "plan.json", text); }

    kv_test::TempDir tmp{"kv-machine-keys"};
    // Leaving both variables without a value keeps a key from the developer's own shell out of the
    // tests, which would otherwise fail where they expect no key.
    EnvVar pexels_env{"PEXELS_API_KEY", std::nullopt}, pixabay_env{"PIXABAY_API_KEY", std::nullopt};
    // Both vendors are pointed at the one local server. url() reads server_, so these members can
    // be built only after SetUpTestSuite has run.
    EnvVar pexels_url{"KV_STOCK_PEXELS_URL", url()}, pixabay_url{"KV_STOCK_PIXABAY_URL", url()};
    EnvVar ca{"EPISODE_CA_FILE", (dir_->path / "cache" / "tls" / "ca.pem").string()};
    std::vector<std::string> seen;  // every answer and refusal, searched for keys at the end

    // SetUp does not make the keys folder. The first save has to create it, which is why its
    // permissions can be checked below.
    fs::path creds() const { return tmp.path / "keys" / "credentials.json"; }
    // The World is first built on a settings path that no test writes, then given its settings in
    // memory. Each call makes a new one, so a state read after a save does not lean on anything an
    // earlier World held.
    ui::core::World cfg() const {
        ui::core::World w((tmp.path / "none.json").string());
        w.cfg = config::Config(Json{{"credentials_file", creds().string()}, {"workspace", ws()}}, "");
        return w;
    }
    std::string ws() const { return (tmp.path / "ws").string(); }
    void SetUp() override {
        fs::create_directories(ws());
        // An empty plan clears faults a previous test may have left in the shared folder, even one
        // that stopped halfway.
        plan("{}");
    }
    // The search is for the key anywhere in the text, so a longer key built from one, such as
    // "Other" + PEXELS, is caught as well. Texts obtained without save or refusal_of must be
    // pushed to seen by hand to be covered.
    void TearDown() override {
        for (const std::string& text : seen)
            for (const std::string& key : {PEXELS, PIXABAY}) EXPECT_EQ(text.find(key), std::string::npos) << text;
    }
    Json save(const std::string& key, const std::string& vendor) {
        const Json r = machine::save_key(cfg(), key, vendor);
        // Reached only when the save returns. If it throws a refusal, refusal_of records that text
        // instead, so both outcomes end up in seen.
        seen.push_back(r.dump());
        return r;
    }
    // Other exception types pass through and fail the test. The fallback text matches none of the
    // expected sentences, so a call that wrongly succeeds shows up in the comparison.
    std::string refusal_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const ui::Refusal& r) {
            seen.push_back(r.what());
            return r.what();
        }
        return "(no refusal)";
    }
};

// The order of the parts matters: the refusals come first, while no credentials file exists, and
// the later parts build on the keys saved before them.
TEST_F(MachineKeys, saves_checks_and_refusals) {
    const std::string shape_px = "one long run of letters and numbers with no spaces in it";
    const std::string shape_pb = "digits, a hyphen, then letters and numbers - the key shown at the top of pixabay.com/api/docs when you are signed in";
    struct Refused {
        std::string name, key, vendor, sentence;
    };
    const std::string log_before = requests();
    // The vendor is trimmed and lower-cased before it is looked up and quoted: " Vimeo " is
    // reported as 'vimeo' and "PEXELS" still means Pexels. The key with a space has 23 characters,
    // so its length is not the reason for the refusal. Nineteen characters is one short of the
    // shortest key accepted below.
    for (const Refused& c : std::vector<Refused>{
             {"unknown library", PEXELS, " Vimeo ", "there is no library called 'vimeo' here - the boxes are for Pexels and Pixabay"},
             {"blank", "   ", "pexels", "the key field was empty"},
             {"a space inside", "abcdefghij klmnopqrstuv", "PEXELS", "that does not look like a Pexels key - it has spaces in it; a Pexels key is " + shape_px},
             {"19 characters", std::string(19, 'a'), "pexels", "that does not look like a Pexels key - a Pexels key is " + shape_px},
             {"the Pexels key in the Pixabay box", PEXELS, "pixabay", "that does not look like a Pixabay key - a Pixabay key is " + shape_pb},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal_of([&] { save(c.key, c.vendor); }), c.sentence);
        // Holds for each row because nothing has been saved yet in this test's own folder; a
        // refusal must not leave even an empty file.
        EXPECT_FALSE(fs::exists(creds()));
    }
    EXPECT_EQ(requests(), log_before);  // a key refused by its shape was never sent

    // Twenty characters pass; the file and its folder are this account's only.
    const Json first = save(std::string(20, 'b'), "");
    // An empty vendor means Pexels. The answer gives the key's length, 20, in place of the key.
    EXPECT_EQ(first, (Json{{"file", creds().string()}, {"vendor", "pexels"}, {"length", 20}, {"locked", true},
                           {"note", "The Pexels key is saved in " + creds().string() + "; only this account can read it."},
                           {"checked", "ok"}, {"check", "Pexels accepted the key"}}));
    struct stat st {};
    ASSERT_EQ(::stat(creds().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: 0600
    // is read and write for the owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(creds().parent_path().c_str(), &st), 0);
    // The folder needs the owner's execute bit too, or the file inside could not be reached, hence
    // 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(save(PEXELS, " PeXeLs ")["checked"], "ok");
    EXPECT_EQ(save(PIXABAY, "pixabay")["checked"], "ok");
    // Saving one vendor's key keeps the other's, and the second Pexels save has replaced the
    // twenty letters b.
    EXPECT_EQ(Json::parse(slurp(creds()))["keys"], (Json{{"pexels", PEXELS}, {"pixabay", PIXABAY}}));
    // A key file in the workspace is another place keys are read from, as the state test shows, so
    // a save must not leave a copy there.
    EXPECT_FALSE(fs::exists(fs::path(ws()) / "pexels_key.txt"));
    EXPECT_TRUE(machine::read_key_state(cfg(), "pixabay"));
    // The Pexels key travelled only in Authorization.
    for (const std::string& line : kv::text::splitlines(requests())) {
        // The log holds one JSON object per line. A line without a route gets the empty default
        // and is passed over.
        const Json e = Json::parse(line);
        if (kv::text::startswith(e.value("route", ""), "pexels")) {
            EXPECT_EQ(e["target"].get<std::string>().find(PEXELS), std::string::npos);
        }
    }

    // The library's answers.
    struct Answer {
        std::string name, rule, vendor, key, checked;  // checked "" : rejected, not saved
    };
    // Every key here has a valid shape, so the library's answer decides. 401, 403 and Pixabay's
    // 400 with this body mean the key is wrong, and it is not saved. 429 and 500 say nothing about
    // the key, so it is saved with the check marked limited or unreachable.
    for (const Answer& a : std::vector<Answer>{
             {"401", R"({"status": 401})", "pexels", "Other" + PEXELS, ""},
             {"403", R"({"status": 403})", "pexels", "Other" + PEXELS, ""},
             {"Pixabay's 400", R"({"status": 400, "body": "[ERROR 400] Invalid or missing API key"})", "pixabay",
              "99999999-abcdefghijklmnopqrstuvwxyz012345", ""},
             {"429", R"({"status": 429})", "pexels", "Limited" + PEXELS, "limited"},
             {"500", R"({"status": 500})", "pexels", "Broken" + PEXELS, "unreachable"},
         }) {
        SCOPED_TRACE(a.name);
        Json rule = Json::parse(a.rule);
        // The row gives just the differing part. For the first one the finished rule is status
        // 401, route "search" and fault "status".
        rule["route"] = "search";
        rule["fault"] = "status";
        plan(Json{{"rules", Json::array({rule})}}.dump());
        // Taken anew for each row, because rows that save change the file for the rows after them.
        const std::string before = slurp(creds());
        if (a.checked.empty()) {
            const std::string sentence = refusal_of([&] { save(a.key, a.vendor); });
            EXPECT_NE(sentence.find("refused this key (HTTP "), std::string::npos) << sentence;
            EXPECT_EQ(slurp(creds()), before);
        } else {
            EXPECT_EQ(save(a.key, a.vendor)["checked"], a.checked);
            // The unchecked key has taken the place of the one saved before it.
            EXPECT_EQ(Json::parse(slurp(creds()))["keys"][a.vendor], a.key);
        }
    }
    plan("{}");
    // A stopped library: saved, and said so.
    EnvVar gone("KV_STOCK_PEXELS_URL", "https://127.0.0.1:" + std::to_string(standin_test::free_port()));
    // Nothing was started on this port, so the failure comes from the connection and not from a
    // planned answer.
    const Json offline = save(PEXELS, "pexels");
    EXPECT_EQ(offline["checked"], "unreachable");
    // The text between the brackets depends on the connection error, so only the fixed words
    // around it are compared.
    EXPECT_TRUE(kv::text::startswith(offline["check"].get<std::string>(), "Pexels did not answer (")) << offline.dump();
    EXPECT_TRUE(kv::text::endswith(offline["check"].get<std::string>(), ") - the key was not checked"));
}

TEST_F(MachineKeys, rows_sources_checks_and_the_problem_sentence) {
    // Nothing anywhere.
    Json rows = machine::key_states(cfg());
    seen.push_back(rows.dump());
    ASSERT_EQ(rows.size(), 2u);
    // The rows follow the order of KEY_VENDORS, Pexels first. A missing key leaves where and
    // masked as empty strings; the fields stay in the row.
    EXPECT_EQ(rows[0], (Json{{"vendor", "pexels"}, {"title", "Pexels"}, {"url", machine::PEXELS_SIGNUP}, {"required", false},
                             {"present", false}, {"shape", machine::KEY_VENDORS()[0].shape}, {"where", ""}, {"masked", ""}}));
    const std::string before = requests();
    const Json missing = machine::check_saved_key(cfg(), " PIXABAY ");
    // With no key to send, the check ends before any request, which is why seconds is exactly 0.0
    // and the log does not grow.
    EXPECT_EQ(missing, (Json{{"vendor", "pixabay"}, {"state", "missing"}, {"message", "no Pixabay key is saved"}, {"where", ""}, {"seconds", 0.0}}));
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(machine::key_problem(cfg()),
              "there is no credentials file at " + creds().string() + " yet - save a key on the Setup screen, or run: kv_install --set-key pexels");
    EXPECT_EQ(refusal_of([&] { machine::check_saved_key(cfg(), "flickr"); }),
              "there is no library called 'flickr' here - the boxes are for Pexels and Pixabay");

    // Both keys in the credentials file.
    spit(creds(), Json{{"keys", {{"pexels", PEXELS}, {"pixabay", PIXABAY}}}}.dump());
    rows = machine::key_states(cfg());
    seen.push_back(rows.dump());
    for (const Json& row : rows) {
        EXPECT_EQ(row["present"], true);
        EXPECT_EQ(row["where"], "the credentials file");
    }
    // The 28 characters shrink to the first four and the last four with dots between.
    EXPECT_EQ(rows[0]["masked"], "Pexe...fXYZ");
    // An empty vendor means Pexels here too, as it does when saving. The answer "ok" relies on the
    // empty plan set in SetUp.
    const Json checked = machine::check_saved_key(cfg(), "");
    seen.push_back(checked.dump());
    EXPECT_EQ(checked["vendor"], "pexels");
    EXPECT_EQ(checked["state"], "ok");
    EXPECT_EQ(checked["where"], "the credentials file");
    // An empty string is the answer for "no problem".
    EXPECT_EQ(machine::key_problem(cfg()), "");

    // The Pixabay key only in its variable, or only in a key file.
    spit(creds(), "{}");
    {
        // The inner block ends the variable's life before the key file is tried, so the two
        // sources are tested apart.
        EnvVar env("PIXABAY_API_KEY", PIXABAY);
        EXPECT_EQ(machine::key_source(cfg(), "pixabay"), "the PIXABAY_API_KEY environment variable");
    }
    const fs::path key_file = fs::path(ws()) / "pixabay_key.txt";
    // This text has no hyphen and would be refused by save_key, yet its file is still named as the
    // source: finding a key does not apply the shape rule.
    spit(key_file, "123456789012345678901234567890abcdef\n");
    EXPECT_EQ(machine::key_source(cfg(), "pixabay"), "a key file: " + key_file.string());

    // An unopenable credentials path (a folder).
    fs::remove(creds());
    // The file had to be removed first, since a folder cannot be made where a file stands. The
    // path now exists but cannot be read as a file, a different case from the missing one above.
    fs::create_directories(creds());
    EXPECT_NE(machine::key_problem(cfg()).find("could not open the file"), std::string::npos);
    // Both calls report the configured path whether or not it can be opened.
    EXPECT_EQ(machine::credentials_file(cfg()), creds().string());
    EXPECT_EQ(machine::key_file_path(cfg()), creds().string());
}

TEST(FootageKeys, masks_and_a_damaged_credentials_file) {
    namespace keys = kvbase::footage_keys;
    // The boundaries on both sides: from 12 characters four are shown at each end, from 6 to 11
    // just the last two, and at 5 none, so that a short key is not mostly given away.
    EXPECT_EQ(keys::mask_key("abcdefghijkl"), "abcd...ijkl");
    EXPECT_EQ(keys::mask_key("abcdefghijk"), "...jk");
    EXPECT_EQ(keys::mask_key("abcdef"), "...ef");
    EXPECT_EQ(keys::mask_key("abcde"), "...");
    kv_test::TempDir tmp("kv-footage-keys");
    const fs::path file = tmp.path / "credentials.json";
    spit(file, "not json");
    // Saving over a file that cannot be parsed succeeds: the old bytes are set aside under a new
    // name and a fresh file is written with this key alone.
    const keys::Stored s = keys::save_credential(file.string(), "pixabay", PIXABAY);
    EXPECT_TRUE(s.locked);
    EXPECT_NE(s.note.find("was not valid JSON and is kept as " + file.string() + ".damaged-"), std::string::npos) << s.note;
    // Compares exact bytes, so the two-space indent and the final line end are part of what is
    // fixed.
    EXPECT_EQ(slurp(file), "{\n  \"keys\": {\n    \"pixabay\": \"" + PIXABAY + "\"\n  }\n}\n");
    int damaged = 0;
    for (const auto& e : fs::directory_iterator(tmp.path))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) ++damaged;
    // The end of the set-aside name is not known here, so the files are counted by the fixed part.
    // The new credentials.json does not contain it and is not counted.
    EXPECT_EQ(damaged, 1);
}

}  // namespace
