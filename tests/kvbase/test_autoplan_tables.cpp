// Whole plans from the table builder: the demo's own script, judged by the gates that judge the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"

namespace ap = kvbase::autoplan;
namespace G = kvbase::write_gates;
namespace gp = kvbase::genre_profile;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

// Returns an empty string for a path that cannot be opened, so a missing sample shows up later as
// a script without chunks, not as a read error here.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

G::Shape shape_for(const std::string& genre, long long chunks) {
    const std::vector<std::string> dirs = {std::string(KV_SOURCE_DIR) + "/genres"};
    auto profile = gp::load(genre, dirs);
    G::Shape s = G::resolve_shape(&profile, nullptr);
    // Limits follow the chunk count handed in: planned passes the number of bodies it parsed,
    // while the demo test passes 12 by hand. If the sample script gains or loses chunks, that 12
    // has to move with it.
    s.rescale(chunks);
    return s;
}

// The package of a script's parts with the builder's tables.
G::Package planned(const L& parts, const std::string& genre, Json* tables_out = nullptr) {
    G::Package pkg;
    pkg.parts_text = parts;
    const G::Chunks c = G::parse_chunks(G::assemble(parts));
    G::Shape s = shape_for(genre, static_cast<long long>(c.bodies.size()));
    // A shape whose wpm is 0 is built at 171.0 instead, so the builder gets a usable reading
    // speed.
    Json t = ap::build_tables(c.bodies, s, "a beech wood", 1, s.wpm == 0 ? 171.0 : s.wpm);
    pkg.spans = t["spans"];
    pkg.zones = t["zones"];
    pkg.chapters = t["chapters"];
    pkg.kit = t["kit"];
    if (t.contains("footage_rules")) pkg.footage_rules = t["footage_rules"];
    pkg.topic = "a beech wood";
    pkg.number = 1;
    pkg.genre = genre;
    if (tables_out != nullptr) *tables_out = t;
    return pkg;
}

// Joins one "name: message" line per failed gate. An empty string means that every gate passed,
// and comparing with "" prints the reasons when one did not.
std::string failed(const std::vector<G::GateResult>& results) {
    std::string out;
    for (const auto& r : G::failures(results)) out += r.name + ": " + r.message + "\n";
    return out;
}

}  // namespace

TEST(AutoplanTables, TheDemoScriptPassesEveryGate) {
    const L parts = {read_file(std::string(KV_SOURCE_DIR) + "/samples/demo/part1.txt"),
                     read_file(std::string(KV_SOURCE_DIR) + "/samples/demo/part2.txt")};
    Json t;
    G::Package pkg = planned(parts, "demo_short", &t);
    L keys;
    for (const auto& [k, v] : t.items()) keys.push_back(k);
    // ordered_json keeps insertion order, so these comparisons pin the order of the keys as well
    // as their names.
    EXPECT_EQ(keys, (L{"spans", "zones", "chapters", "kit", "footage_rules"}));
    L rule_keys;
    for (const auto& [k, v] : t["footage_rules"].items()) rule_keys.push_back(k);
    EXPECT_EQ(rule_keys, (L{"ban_words", "scenery_must", "extra_scenery", "habitat_terms", "people_words",
                            "general_scene", "creature_words", "pixabay_categories"}));
    L span_keys;
    for (const auto& [k, v] : t["spans"][0].items()) span_keys.push_back(k);
    EXPECT_EQ(span_keys, (L{"start", "name", "footage", "queries", "ambient", "people", "categories", "pictured",
                            "apart", "passages", "sentences"}));
    G::Shape s = shape_for("demo_short", 12);
    EXPECT_EQ(failed(G::run_all(pkg, s)), "");
    const G::GateResult rules = G::gate_footage_rules(t["footage_rules"], s);
    EXPECT_TRUE(rules.ok) << rules.message;
}

TEST(AutoplanTables, NoChunksIsRefused) {
    G::Shape s;
    // The limit is on the number of chunks, not on their text: an empty list throws, but one empty
    // body is accepted.
    EXPECT_THROW(ap::build_tables({}, s, "t", 1), std::invalid_argument);
    EXPECT_NO_THROW(ap::build_tables({""}, s, "t", 1));
}
