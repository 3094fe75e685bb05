// The demo's whole script read by the stand-in picture judge (started through its launcher, as the clips step
// starts it) and planned from that reading: the tables the gates accept, led by what the judge saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "kvbase/autoplan.h"
#include "kvbase/genre_profile.h"
#include "kvbase/reading.h"
#include "kvbase/step_fixture.h"
#include "kvbase/steps_servers.h"
#include "kvbase/write_gates.h"

namespace {

using namespace kvtest;
namespace G = kvbase::write_gates;
using kvbase::steps::listening;

std::vector<std::string> demo_script() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/samples/demo/script.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return G::parse_chunks(ss.str()).bodies;
}

// The script read by the stand-in judge, started through its launcher and shut down after; none when it
// could not be read.
std::optional<kvbase::reading::Json> judged_reading(const std::string& topic,
                                                    const std::vector<std::string>& bodies) {
    TempDir ws;
    const int port = kv_test::claim_ports(1);
    EnvVar faults{"KV_JUDGE_FAULTS", (ws.path / "judge-faults.json").string()};
    write_file(ws.path / "judge-faults.json", "{}");
    std::optional<kvbase::reading::Json> reading;
    {
        auto ctx = context(ws.path, {{"vision.server_url", "http://127.0.0.1:" + std::to_string(port)},
                                     {"vision.launcher", std::string(KV_JUDGE_LAUNCHER)}});
        reading = kvbase::reading::read_for_plan(ctx, topic, bodies);
    }
    if (listening("127.0.0.1", port, 0.2)) kvbase::steps::shutdown_engine("127.0.0.1", port);
    EXPECT_TRUE(eventually([&] { return !listening("127.0.0.1", port, 0.2); }));
    return reading;
}

}  // namespace

TEST(AutoplanJudged, TheDemoScriptPlansFromTheJudgesReading) {
    const std::vector<std::string> bodies = demo_script();
    ASSERT_EQ(bodies.size(), 12U);
    const std::optional<kvbase::reading::Json> reading = judged_reading("The Salt Marsh at Dusk", bodies);
    ASSERT_TRUE(reading.has_value());
    ASSERT_FALSE((*reading)["place"].get<std::string>().empty());

    auto profile = kvbase::genre_profile::load("demo_short", {std::string(KV_SOURCE_DIR) + "/genres"});
    G::Shape s = G::resolve_shape(&profile, nullptr);
    s.rescale(static_cast<long long>(bodies.size()));
    const kvbase::autoplan::Json t =
        kvbase::autoplan::build_tables(bodies, s, "The Salt Marsh at Dusk", 2, 171.0, &*reading);
    for (const G::GateResult& r :
         {G::gate_anchor_gap(t["spans"], s), G::gate_montage_data(t["spans"], t["zones"], t["chapters"], s),
          G::gate_montage_preflight(bodies, t["spans"], s), G::gate_kit(t["kit"], s)})
        EXPECT_TRUE(r.ok) << r.name << ": " << r.message << " " << r.detail;
    // The reading led: its phrases gave the cards passage searches and its sentences their searches.
    bool passages = false, sentences = false;
    for (const auto& span : t["spans"]) {
        passages = passages || !span["passages"].empty();
        sentences = sentences || !span["sentences"].empty();
    }
    EXPECT_TRUE(passages) << t["spans"].dump(1);
    EXPECT_TRUE(sentences);
    EXPECT_EQ(
        t.dump(),
        kvbase::autoplan::build_tables(bodies, s, "The Salt Marsh at Dusk", 2, 171.0, &*reading).dump());
}

namespace {

// A farm at dusk: birds on a beast's back, a fish named by its kind, a pronoun of each number, and creature
// words that stand as a verb, in a likeness or in an idiom.
const char* FARM_SCRIPT =
    "CHUNK 1\nThe Farm Fields at Dusk.\n\n"
    "CHUNK 2\nTwo egrets land on the cow's back. They are slender white birds. They wait for the cow to "
    "move. "
    "The cow does not sweat as a horse does.\n\n"
    "CHUNK 3\nThe snails creep over the stones of the ditch. Under the bank a pike is resting. It is a long "
    "green fish.\n\n"
    "CHUNK 4\nThe heron waits in the shallows. It waits, and the minnows swim by. They turn as one.\n\n"
    "CHUNK 5\nThe otter ducks under the bank. It runs like a hare along the ditch. A rook that swallows its "
    "catch flies off.\n\n"
    "CHUNK 6\nThe scarecrow leans over the rows, and the rooks take no notice of it. In the autumn the geese "
    "will come back.\n\n"
    "CHUNK 7\nThe cows graze on in the last light. Goodnight.\n";

// What each sentence of the farm script is about, by hand: the words its search may name it by.
const std::map<std::string, std::vector<std::string>> FARM_ABOUT = {
    {"Two egrets land on the cow's back.", {"egret"}},
    {"They are slender white birds.", {"egret"}},
    {"They wait for the cow to move.", {"egret"}},
    {"The cow does not sweat as a horse does.", {"cow"}},
    {"The snails creep over the stones of the ditch.", {"snail"}},
    {"Under the bank a pike is resting.", {"pike"}},
    {"It is a long green fish.", {"pike"}},
    {"The heron waits in the shallows.", {"heron"}},
    {"It waits, and the minnows swim by.", {"heron"}},
    {"They turn as one.", {"minnow"}},
    {"The otter ducks under the bank.", {"otter"}},
    {"It runs like a hare along the ditch.", {"otter"}},
    {"A rook that swallows its catch flies off.", {"rook"}},
    {"The scarecrow leans over the rows, and the rooks take no notice of it.", {"scarecrow"}},
    {"In the autumn the geese will come back.", {"geese", "goose"}},
    {"The cows graze on in the last light.", {"cow"}},
};

}  // namespace

// The page's plan (the judge's reading) and the command line's cards (none) for the farm: every sentence's
// search names what the sentence is about, and no card is made from a word that names nothing to film.
TEST(AutoplanJudged, EverySearchAndCardNamesWhatItsSentenceIsAbout) {
    const std::vector<std::string> bodies = G::parse_chunks(FARM_SCRIPT).bodies;
    ASSERT_EQ(bodies.size(), 7U);
    const std::string topic = "The Farm Fields at Dusk";
    const std::optional<kvbase::reading::Json> reading = judged_reading(topic, bodies);
    ASSERT_TRUE(reading.has_value());

    auto profile = kvbase::genre_profile::load("demo_short", {std::string(KV_SOURCE_DIR) + "/genres"});
    G::Shape s = G::resolve_shape(&profile, nullptr);
    s.rescale(static_cast<long long>(bodies.size()));
    const auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };

    // The page: each sentence's one search.
    const kvbase::autoplan::Json page = kvbase::autoplan::build_tables(bodies, s, topic, 2, 171.0, &*reading);
    std::set<std::string> searched;
    for (const auto& span : page["spans"])
        for (const auto& [search, sentences] : span["sentences"].items())
            for (const auto& sentence : sentences) {
                const std::string text = sentence.get<std::string>();
                const auto about = FARM_ABOUT.find(text);
                if (about == FARM_ABOUT.end()) continue;
                searched.insert(text);
                const std::string q = lower(search);
                EXPECT_TRUE(std::any_of(about->second.begin(), about->second.end(),
                                        [&](const std::string& w) { return q.find(w) != std::string::npos; }))
                    << "\"" << text << "\" is searched as \"" << search << "\"";
            }
    EXPECT_EQ(searched.size(), FARM_ABOUT.size()) << page["spans"].dump(1);

    // The command line: cards made from the script alone.
    const kvbase::autoplan::Json cli = kvbase::autoplan::build_tables(bodies, s, topic, 2, 171.0);
    ASSERT_FALSE(cli["spans"].empty());
    for (const auto& span : cli["spans"]) {
        std::string said = lower(span["name"].get<std::string>());
        for (const auto& q : span["queries"]) said += " " + lower(q.get<std::string>());
        for (const char* idle : {"horse", "hare", "duck", "swallow", "notice", "attention", "autumn"})
            EXPECT_EQ(said.find(idle), std::string::npos) << idle << " in the card " << span.dump();
    }
}
