// Whole footage rules worked out by hand for small scripts, compared entry by entry with what the table
// builder answers: every key in its order, every list in its order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kvbase/autoplan.h"
#include "kvbase/write_gates.h"

namespace ap = kvbase::autoplan;
namespace G = kvbase::write_gates;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;

namespace {

Json read_fixture(const std::string& name) {
    std::ifstream in(std::string(KV_FIXTURES_DIR) + "/autoplan/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

// The first place where two values part, as a path and both sides ("" when they are equal). Objects are
// compared key by key in their order, lists index by index.
std::string first_difference(const Json& want, const Json& got, const std::string& at) {
    if (want.is_object() && got.is_object()) {
        auto w = want.begin();
        auto g = got.begin();
        for (; w != want.end() && g != got.end(); ++w, ++g) {
            if (w.key() != g.key())
                return at + ": key " + std::to_string(std::distance(want.begin(), w)) + " is \"" + g.key() +
                       "\", expected \"" + w.key() + "\"";
            std::string d = first_difference(w.value(), g.value(), at + "." + w.key());
            if (!d.empty()) return d;
        }
        if (w != want.end()) return at + ": missing key \"" + w.key() + "\"";
        if (g != got.end()) return at + ": unexpected key \"" + g.key() + "\"";
        return "";
    }
    if (want.is_array() && got.is_array()) {
        const std::size_t n = std::min(want.size(), got.size());
        for (std::size_t i = 0; i < n; ++i) {
            std::string d = first_difference(want[i], got[i], at + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        if (want.size() != got.size())
            return at + ": " + std::to_string(got.size()) + " items, expected " + std::to_string(want.size()) +
                   "; first extra: " + (want.size() > n ? "expected " + want[n].dump() : "got " + got[n].dump());
        return "";
    }
    if (want != got) return at + ": got " + got.dump() + ", expected " + want.dump();
    return "";
}

}  // namespace

// The inputs stand in the fixture beside the record; the Shape is one whose fields are all left unset.
TEST(AutoplanWorkedRules, TheDesertScriptsRulesAreTheWorkedRecord) {
    const Json fx = read_fixture("footage_rules_desert.json");
    const L bodies = fx["script"].get<L>();
    ASSERT_EQ(bodies.size(), 2U);
    ASSERT_TRUE(fx["reading"].is_null());
    const G::Shape shape;
    const Json tables = ap::build_tables(bodies, shape, fx["topic"].get<std::string>(),
                                        fx["number"].get<long>(), fx["wpm"].get<double>());
    ASSERT_TRUE(tables.contains("footage_rules"));
    const Json& want = fx["footage_rules"];
    const Json& got = tables["footage_rules"];
    EXPECT_EQ(first_difference(want, got, "footage_rules"), "");
}

// "Kyoto at night" planned the same way: the whole record in order, then the zone's and the card's searches
// after the hour rule (each zone and card at night).
TEST(AutoplanWorkedRules, KyotoAtNightHasTheWorkedFootageRules) {
    const Json fx = read_fixture("footage_rules_kyoto.json");
    ASSERT_EQ(fx["shape"], "default");
    ASSERT_TRUE(fx["reading"].is_null());
    const G::Shape shape;
    const Json t = ap::build_tables(fx["script"].get<L>(), shape, fx["topic"].get<std::string>(),
                                    fx["number"].get<long>(), fx["wpm"].get<double>());
    ASSERT_TRUE(t.contains("footage_rules"));
    EXPECT_EQ(first_difference(fx["footage_rules"], t["footage_rules"], "footage_rules"), "");
    Json zones = Json::array(), cards = Json::array();
    for (const Json& z : t["zones"]) zones.push_back(z["queries"]);
    for (const Json& sp : t["spans"]) cards.push_back(sp["queries"]);
    EXPECT_EQ(first_difference(fx["zone_queries"], zones, "zones"), "");
    EXPECT_EQ(first_difference(fx["card_queries"], cards, "cards"), "");
}
