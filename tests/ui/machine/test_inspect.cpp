// The setup inspection: the card row through the fake driver tool, the doctor's checks by name (the real
// table once, tables of doubles for the failure paths), and the answer's shape.
#include <filesystem>

#include <gtest/gtest.h>
#include <httplib.h>

#include "common/http_server.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/machine.h"

namespace {

namespace fs = std::filesystem;
namespace config = kvbase::config;
namespace doctor = kvbase::doctor;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::EnvVar;
using kv_test::spit;

// PATH entries are folders, so the double sits in a folder that bears the tool's name. It comes
// first so that it is found before a real nvidia-smi in /usr/bin.
const std::string SMI_PATH = std::string(KV_BINARY_DIR) + "/standins/nvidia-smi:/usr/bin:/bin";

// Returns the keys in the order they were added, so the tests can pin the order of an answer's
// fields too.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(MachineInspect, the_card_row_as_a_table) {
    // `status`, `short_` and `details` are held against the finding of check_gpu, `engines` and
    // `chosen_by` against the answer of gpu_state. Both read the same environment and settings.
    struct Case {
        std::string name;
        std::map<std::string, std::optional<std::string>> env;
        Json settings;
        std::string status, short_;
        std::vector<std::string> details;  // empty: not compared
        int engines;
        std::string chosen_by;
    };
    const std::string ladder_line = "this check reads the driver only; it puts nothing on the card";
    const std::string unknown_engine = "this machine's speech engine is not answering now, so where it runs is not "
                                       "known; episode voice-test starts it and says";
    const std::string unknown_short = "see where the speech engine runs (episode voice-test)";
    // Speech engines that say where they run; every other case names an address where nothing answers.
    auto engine_on = [](const std::string& device) {
        auto e = std::make_unique<kv::http::LoopbackServer>();
        e->server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        // `device` is captured by value, because the handler runs long after engine_on has
        // returned and its parameter is gone.
        e->server().Get("/health", [device](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json{{"loaded", true}, {"device", device}}.dump(), "application/json");
        });
        e->start();
        return e;
    };
    // Held until the end of the test: the cases contain only the addresses, and the servers must
    // still answer when the loop asks them.
    const auto cpu = engine_on("cpu"), cuda = engine_on("cuda");
    const Json on_cpu{{"voice", {{"server_url", cpu->url("/")}}}}, on_cuda{{"voice", {{"server_url", cuda->url("/")}}}};
    // A missing or failing driver is a NOTE while the engine's place is unknown, a PASS when the
    // engine runs on the processor, and MISSING when it runs on the card. For the count,
    // EPISODE_ENGINES comes first if it holds a usable number. "auto" and "many" fall through to
    // voice.engines, which gives 2, and 7 is not accepted, so the card decides. 24564 MiB is shown
    // as 24 GB and gives 1 engine; 49152 MiB is 48 GB and gives 3.
    const std::vector<Case> cases{
        // Where the engine runs is not known: a note, never a refusal to record.
        {"no driver tool", {{"PATH", "/usr/bin:/bin"}}, Json::object(), "NOTE", unknown_short, {}, 1, "unknown"},
        {"a driver that fails", {{"PATH", SMI_PATH}, {"KV_FAKE_GPU_FAIL", "NVML: driver not loaded"}}, Json::object(),
         "NOTE", unknown_short, {}, 1, "unknown"},
        // An engine on the processor needs no card at all.
        {"no driver tool, the engine on the processor", {{"PATH", "/usr/bin:/bin"}}, on_cpu, "PASS", "GPU",
         {"nvidia-smi is not on this machine, so no NVIDIA driver was found",
          "a card is needed by a speech engine, transcriber or picture model that runs on it; narration needs none "
          "where the engine runs on the processor",
          "this machine's speech engine runs on the processor (cpu): it needs no card", ladder_line},
         1, "unknown"},
        // An engine on the card, and no card that answers.
        {"no driver tool, the engine on the card", {{"PATH", "/usr/bin:/bin"}}, on_cuda, "MISSING",
         "install the graphics driver", {}, 1, "unknown"},
        {"a driver that fails, the engine on the card", {{"PATH", SMI_PATH}, {"KV_FAKE_GPU_FAIL", "NVML: driver not loaded"}},
         on_cuda, "MISSING", "the GPU driver did not answer", {}, 1, "unknown"},
        {"EPISODE_ENGINES=2, one 24 GB card", {{"PATH", SMI_PATH}, {"EPISODE_ENGINES", "2"}, {"KV_FAKE_GPU_MIB", "24564"}},
         Json::object(), "PASS", "GPU",
         {"NVIDIA GeForce RTX 4090 - 24 GB", "Engine count chosen by hand, not by the card: running 2 speech engines.",
          "that count was set by hand (the EPISODE_ENGINES environment variable), not read from the card",
          unknown_engine, ladder_line},
         2, "forced"},
        {"voice.engines 2", {{"PATH", SMI_PATH}, {"KV_FAKE_GPU_MIB", "24564"}}, Json{{"voice", {{"engines", 2}}}}, "PASS", "GPU",
         {"NVIDIA GeForce RTX 4090 - 24 GB", "Engine count chosen by hand, not by the card: running 2 speech engines.",
          "that count was set by hand (voice.engines in your config), not read from the card", unknown_engine,
          ladder_line},
         2, "forced"},
        {"EPISODE_ENGINES auto", {{"PATH", SMI_PATH}, {"EPISODE_ENGINES", "auto"}}, Json{{"voice", {{"engines", 2}}}}, "PASS", "GPU", {}, 2, "forced"},
        {"EPISODE_ENGINES 7", {{"PATH", SMI_PATH}, {"EPISODE_ENGINES", "7"}}, Json::object(), "PASS", "GPU", {}, 1, "detected"},
        {"EPISODE_ENGINES text", {{"PATH", SMI_PATH}, {"EPISODE_ENGINES", "many"}}, Json{{"voice", {{"engines", 2}}}}, "PASS", "GPU", {}, 2, "forced"},
        {"two cards", {{"PATH", SMI_PATH}, {"KV_FAKE_GPU_MIB", "8192,24576"}}, Json::object(), "PASS", "GPU", {}, 1, "detected"},
        {"a 48 GB card", {{"PATH", SMI_PATH}, {"KV_FAKE_GPU_MIB", "49152"}}, Json::object(), "PASS", "GPU", {}, 3, "detected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<EnvVar>> env;
        // Comes before the case's own variables, so a count set in the outer environment cannot
        // reach a case that names none, while a case that sets one still overrides this.
        env.push_back(std::make_unique<EnvVar>("EPISODE_ENGINES", std::nullopt));
        for (const auto& [k, v] : c.env) env.push_back(std::make_unique<EnvVar>(k, v));
        Json settings = c.settings;
        // The record is added only where it is missing, so a case's voice.engines stays in place
        // beside the address filled in below.
        if (!settings.contains("voice")) settings["voice"] = Json::object();
        // Without this a case would fall back on the default address, where an engine on the
        // developer's machine might answer and change the status.
        if (!settings["voice"].contains("server_url")) settings["voice"]["server_url"] = "http://127.0.0.1:9/";
        const config::Config cfg(settings, "");
        std::vector<doctor::Finding> out;
        machine::check_gpu(cfg, out);
        ASSERT_EQ(out.size(), 1u);
        // Order 0 puts the card ahead of the numbered checks when the findings are sorted.
        EXPECT_EQ(out[0].order, 0);
        EXPECT_EQ(out[0].title, "GPU");
        EXPECT_EQ(out[0].status, c.status);
        EXPECT_EQ(out[0].short_, c.short_);
        if (!c.details.empty()) {
            EXPECT_EQ(out[0].details, c.details);
        }
        const Json gpu = machine::gpu_state(&cfg);
        EXPECT_EQ(keys_of(gpu), (std::vector<std::string>{"ok", "name", "nominal_gb", "gib", "cards", "reason", "engines",
                                                          "chosen_by", "chosen_why", "line", "ladder"}));
        EXPECT_EQ(gpu["engines"], c.engines);
        EXPECT_EQ(gpu["chosen_by"], c.chosen_by);
        EXPECT_EQ(gpu["ladder"].size(), 3u);
        // The middle of three steps. A 24 GB card stays below it and a 48 GB card goes beyond it,
        // which is why the cases above expect 1 and 3.
        EXPECT_EQ(gpu["ladder"][1], Json::array({"32 GB and up", "2 speech engines at once"}));
        // Tied to the case by its name, so renaming the case would drop these checks without a
        // failure. The larger card counts although it is listed second: 24576 / 1024 = 24.
        if (c.name == "two cards") {
            EXPECT_EQ(gpu["cards"].size(), 2u);
            EXPECT_EQ(gpu["nominal_gb"], 24);
            EXPECT_EQ(out[0].details.at(1), "NVIDIA GeForce RTX 4090 - 24 GB");
        }
        // Matches the full name, so the later case with the engine on the card is not included.
        if (c.name == "a driver that fails") {
            EXPECT_EQ(out[0].details.at(3), "a render would still go ahead on 1 speech engine, which is the safe answer "
                                            "when the card is unreadable");
        }
        // Runs for each case, the MISSING ones too: advice about the card must not claim that
        // narration is impossible.
        for (const std::string& line : out[0].fix) EXPECT_EQ(line.find("cannot record"), std::string::npos) << line;
    }
}

// Numbers its finding by how many are already there, so the findings of several calls keep
// distinct, rising orders. The title is the same whichever check it stands in for.
void pass_one(const config::Config&, std::vector<doctor::Finding>& out) {
    out.emplace_back(static_cast<int>(out.size()), "ffmpeg", doctor::PASS);
}
// Throws before adding a finding, so whatever row appears for this check has to be made by inspect
// itself.
void raising(const config::Config&, std::vector<doctor::Finding>&) {
    throw std::runtime_error("the disk is gone");
}

// The members are set up in the order written, and `creds` reads `tmp.path`, so `tmp` must stay
// first. The variables keep a test away from the user's own keys, from the update check and from
// an engine count in the outer environment.
class Inspect : public ::testing::Test {
  protected:
    kv_test::TempDir tmp{"kv-machine-inspect"};
    EnvVar path{"PATH", SMI_PATH};
    EnvVar no_update{"EPISODE_NO_UPDATE_CHECK", "1"};
    EnvVar creds{"EPISODE_CREDENTIALS", (tmp.path / "credentials.json").string()};
    EnvVar engines{"EPISODE_ENGINES", std::nullopt};
    ui::core::World world() const {
        // The settings are written again on each call, although the method is const. The clip is
        // two blanks, which inspect must report as no clip at all.
        spit(tmp.path / "settings.json", Json{{"workspace", (tmp.path / "ws").string()}, {"voice", {{"reference", "  "}}}}.dump());
        fs::create_directories(tmp.path / "ws");
        return ui::core::World((tmp.path / "settings.json").string());
    }
};

TEST_F(Inspect, tables_of_checks_give_rows_in_fix_order_and_one_queue) {
    // All passing: ready, whatever the rows say.
    std::vector<doctor::Check> passing;
    // Takes the names from the product's own route list, so this table stays complete when a check
    // is added there; the expected 13 rows would then need to change.
    for (const std::string& n : machine::ROUTE_CHECK_NAMES) passing.push_back({n, pass_one});
    Json answer = machine::inspect(world(), passing);
    EXPECT_EQ(answer["checks"].size(), 13u);
    EXPECT_EQ(answer["checks"][0]["key"], "GPU");
    EXPECT_EQ(answer["ready"], true);
    EXPECT_EQ(answer["todo"], Json::array());
    EXPECT_EQ(answer["voice_clip"], "");

    // Without check_writer, with check_disk raising and the writer's double missing.
    std::vector<doctor::Check> table;
    // Starts from the real table, so the remaining checks do run and their results vary with the
    // machine. What is asserted below therefore concerns the card, the failed check and the shape
    // of the rows.
    for (const doctor::Check& c : doctor::CHECKS()) {
        if (c.name == "check_writer") continue;
        table.push_back(c.name == "check_disk" ? doctor::Check{c.name, raising} : c);
    }
    // The route does not know this name, so the check must add no row even though it would pass.
    table.push_back({"check_nothing_known", pass_one});
    answer = machine::inspect(world(), table);
    const Json& rows = answer["checks"];
    ASSERT_EQ(rows.size(), 12u);  // the card, ten numbered rows, the failed check
    EXPECT_EQ(rows[0]["key"], "GPU");
    EXPECT_EQ(keys_of(rows[0]), (std::vector<std::string>{"key", "label", "why", "status", "details", "fix", "short"}));
    // A check that throws does not end the inspection. It becomes a MISSING row after the numbered
    // ones, with the key taken from its name (check_disk gives "disk") and the exception's text in
    // the details.
    const Json& last = rows[11];
    EXPECT_EQ(last["key"], "disk");
    EXPECT_EQ(last["label"], "disk");
    EXPECT_EQ(last["why"], "");
    EXPECT_EQ(last["status"], "MISSING");
    EXPECT_EQ(last["details"], Json::array({"this check could not be run: RuntimeError: the disk is gone"}));
    EXPECT_EQ(last["short"], "the disk check itself failed");
    // One failed check is enough to make the machine not ready, and its short text goes to the end
    // of the queue.
    EXPECT_EQ(answer["ready"], false);
    EXPECT_EQ(answer["todo"].back(), (Json{{"label", "disk"}, {"short", "the disk check itself failed"}}));
    // A check missing from the table leaves no row behind, not even an empty or failed one.
    for (const Json& row : rows) EXPECT_NE(row["key"], "writer");
    EXPECT_EQ(rows[1]["label"], "C++");
    EXPECT_EQ(rows[1]["why"], "Runs everything.");

    // The route list keeps the screen's order and leaves unknown names out.
    std::vector<doctor::Check> shuffled{{"check_write", pass_one}, {"check_python", pass_one}, {"check_other", pass_one}};
    const auto routed = machine::route_checks(shuffled);
    // Three checks go in and two come out: check_other is dropped, and check_python moves ahead of
    // check_write although it was given second.
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0].name, "check_python");
    EXPECT_EQ(routed[1].name, "check_write");
}

TEST_F(Inspect, one_whole_inspection_of_a_set_up_machine) {
    // Without a table inspect uses the product's own checks. Their statuses depend on the machine,
    // so the test looks at the fields, the number of rows and the values the fixture fixes.
    const Json answer = machine::inspect(world());
    EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"checks", "ready", "todo", "config_path", "config_exists", "workspace",
                                                         "voice_clip", "gpu", "genre", "key_file", "key_present", "key_problem",
                                                         "signup_url", "keys", "problems", "update"}));
    EXPECT_EQ(answer["checks"][0]["key"], "GPU");
    EXPECT_EQ(answer["checks"].size(), 13u);
    EXPECT_EQ(answer["config_path"], (tmp.path / "settings.json").string());
    EXPECT_EQ(answer["config_exists"], true);
    EXPECT_EQ(answer["signup_url"], "https://www.pexels.com/api/");
    EXPECT_EQ(answer["key_file"], (tmp.path / "credentials.json").string());
    // The credentials path leads into the temporary folder, where no key file was written.
    EXPECT_EQ(answer["key_present"], false);
    // Follows from EPISODE_NO_UPDATE_CHECK in the fixture, which also keeps the test from
    // depending on the network here.
    EXPECT_EQ(answer["update"]["enabled"], false);
    EXPECT_EQ(answer["keys"].size(), 2u);
}

}  // namespace
