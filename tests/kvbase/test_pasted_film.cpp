// A user's own script pasted whole, made into a film from start to end: `episode new`, the script pasted
// under the header, `episode write`, then `episode run` with the toolkit's real programs on the stand-in
// speech engine, transcriber, stock library and picture judge. Every shot whose words name a creature that
// has clips in the pool shows one of them, and the footage report counts the shots as a viewer would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "kvbase/demo_fixture.h"
#include "standins/standin_helpers.h"
#include "support/wav_bytes.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

const fs::path SCRIPT =
    fs::path(KV_SOURCE_DIR) / "tests" / "kvbase" / "fixtures" / "scripts" / "beaver_pond.txt";
const fs::path TOOLKIT = KV_TOOLKIT_DIR;

// A creature word in its singular, "" when the word names none of the episode's creatures.
std::string creature_of(const std::string& word, const std::set<std::string>& creatures) {
    if (!creatures.count(word)) return "";
    if (word.size() > 3 && word.back() == 's' && creatures.count(word.substr(0, word.size() - 1)))
        return word.substr(0, word.size() - 1);
    return word;
}

std::set<std::string> creatures_in(const std::string& text, const std::set<std::string>& creatures) {
    std::set<std::string> out;
    std::string low = text;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::regex word("[a-z]+");
    for (auto it = std::sregex_iterator(low.begin(), low.end(), word); it != std::sregex_iterator(); ++it)
        if (std::string c = creature_of(it->str(), creatures); !c.empty()) out.insert(c);
    return out;
}

TEST(PastedFilm, EveryNamedCreatureWithFootageIsOnScreenUnderItsWords) {
    TempDir tmp;
    const fs::path ws = tmp.path / "workspace", templates = tmp.path / "toolkit",
                   config = tmp.path / "config.json";
    // The toolkit a new episode inherits: the real programs where they are built, a stop where not.
    fs::create_directories(templates);
    Json names = kvbase::config::DEFAULTS()["tools"]["required_template_files"];
    for (const auto& n : names) {
        const std::string name = n.get<std::string>();
        if (name == "build_kit" || name == "preflight_montage")
            fs::copy_file(BUILD_FACTORY / "make_wrappers", templates / name);
        else if (kv::fs::is_file(TOOLKIT / name))
            fs::copy_file(TOOLKIT / name, templates / name);
        else
            write_script(templates / name,
                         "echo \"ERROR: " + name + " is not part of this build\"\nexit 1\n");
    }
    write_file(tmp.path / "narrator.wav", kv_test::wav_bytes::short_pcm());

    const int library_port = standin_test::free_port();
    standin_test::Server library({standin_test::program("stock-library/stock-library"), "--port",
                                  std::to_string(library_port), "--cache", (tmp.path / "stock").string()},
                                 library_port);
    library.use_tls(tmp.path / "stock" / "tls" / "ca.pem");
    ASSERT_TRUE(library.wait_up());
    const std::string bin = KV_BINARY_DIR;
    const Json settings{
        {"workspace", ws.string()},
        {"genre_dir", (fs::path(KV_SOURCE_DIR) / "genres").string()},
        {"tools", {{"factory_dir", BUILD_FACTORY.string()}, {"template_dir", templates.string()}}},
        {"voice",
         {{"reference", (tmp.path / "narrator.wav").string()},
          {"engine_launcher", bin + "/standins/speech-engine/launch_tts.sh"},
          {"server_url", "http://127.0.0.1:" + std::to_string(free_ports(1)) + "/"},
          {"engines", 1}}},
        {"vision",
         {{"launcher", bin + "/standins/picture-judge/launch_vision.sh"},
          {"server_url", "http://127.0.0.1:" + std::to_string(free_ports(1)) + "/"}}},
        {"transcribe", {{"exe", bin + "/standins/transcriber/transcriber"}}}};
    write_file(config, settings.dump(2));
    std::map<std::string, std::optional<std::string>> env = {
        {"PEXELS_API_KEY", "standin-pexels-key-0123456789"},
        {"PIXABAY_API_KEY", "standin-pixabay-key-0123456789"},
        {"EPISODE_CREDENTIALS", (tmp.path / "none.json").string()},
        {"KV_STOCK_PEXELS_URL", library.url()},
        {"KV_STOCK_PIXABAY_URL", library.url()},
        {"KV_STOCK_COMMONS_URL", library.url()},
        {"EPISODE_CA_FILE", library.ca_file().string()},
        {"HOME", (tmp.path / "home").string()},
        {"KV_STANDIN_REGISTRY", (tmp.path / "registry").string()},
        {"KV_JUDGE_LOG", (tmp.path / "judge.log").string()}};
    for (const char* n :
         {"EPISODE_VISION_SERVER", "EPISODE_VISION_LAUNCHER", "EPISODE_GPU_GATE", "KV_TOOLKIT_WITHOUT",
          "KV_JUDGE_FAULTS", "KV_SPEECH_FAULTS", "KV_TRANSCRIBER_FAULTS", "EPISODE_STRICT_FIT",
          "EPISODE_LANG", "EPISODE_STEP_ASIDE", "EPISODE_MAX_ROUNDS", "EPISODE_ENGINES", "EPISODE_CONFIG"})
        env[n] = std::nullopt;
    const auto episode = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {EPISODE_PROGRAM.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--config", config.string()});
        kv::proc::Options o;
        o.env_changes = env;
        return kv::proc::run(argv, o, kv::proc::after(1500));
    };

    const auto made = episode({"new", "The Beaver Pond at Nightfall", "--genre", "sleep_documentary"});
    ASSERT_EQ(made.code, 0) << made.output;
    const fs::path ep = ws / "Episode1";
    const auto header = kv::fs::read_text(ep / "NARRATION SCRIPT.txt");
    ASSERT_TRUE(header);
    write_file(ep / "NARRATION SCRIPT.txt", *header + *kv::fs::read_text(SCRIPT));
    const auto written = episode({"write", "1"});
    ASSERT_EQ(written.code, 0) << written.output;
    const auto run = episode({"run", "1"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("QA GATE:  PASS"));

    std::set<std::string> creatures;
    const Json rules = kv::json::load(ep / "plan" / "footage_rules.json");
    for (const Json& w : rules["creature_words"]) creatures.insert(w.get<std::string>());
    ASSERT_FALSE(creatures.empty());
    // What each pool clip shows, by the search it was fetched with, and which creatures the pool holds.
    const Json files = kv::json::load(ep / "clips" / "_used_sources.json")["files"];
    std::map<std::string, std::set<std::string>> shows;
    std::set<std::string> pooled;
    for (const auto& [clip, row] : files.items()) {
        if (row.size() <= 12 || !row[9].is_number_integer() || row[9].get<int>() < 1) continue;
        shows[clip] = creatures_in(row[12].get<std::string>(), creatures);
        pooled.insert(shows[clip].begin(), shows[clip].end());
    }
    for (const char* c : {"beaver", "moose", "trout", "frog", "heron", "bat", "owl"})
        EXPECT_TRUE(pooled.count(c)) << c << " has no clip in the pool";

    const Json doc = kv::json::load(ep / "output" / "episode_shots.json");
    double subject = 0, measured = 0;
    for (const Json& s : doc["shots"]) {
        const std::string clip = s["clip"].get<std::string>();
        const std::set<std::string> said = creatures_in(s["said"].get<std::string>(), creatures);
        std::set<std::string> wanted, seen;
        for (const std::string& c : said)
            if (pooled.count(c)) wanted.insert(c);
        for (const std::string& c : shows[clip])
            if (wanted.count(c)) seen.insert(c);
        EXPECT_TRUE(wanted.empty() || !seen.empty())
            << "shot " << s["shot"] << " (" << clip << ") under \"" << s["said"].get<std::string>() << "\"";
        // A viewer's count: a clip of its card's subject, under words that name no creature the film could
        // show, or one it shows.
        const double length = s["length"].get<double>();
        if (s["fit"].is_null()) continue;
        measured += length;
        if (s["fit"] == 2 && s["stand_in"].is_null() && (wanted.empty() || !seen.empty())) subject += length;
    }
    ASSERT_GT(measured, 0);
    const Json& h = doc["matchgrade"];
    EXPECT_NEAR(h["subject"].get<double>(), subject / measured, 1e-9);
    const auto report = kv::fs::read_text(ep / "output" / "footage_report.txt");
    ASSERT_TRUE(report);
    EXPECT_THAT(
        *report,
        HasSubstr("(subject shown " +
                  std::to_string(static_cast<int>(std::floor(100 * subject / measured + 0.5))) + "%"));
}

}  // namespace
