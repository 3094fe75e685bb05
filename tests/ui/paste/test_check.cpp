// The live gate check of the script box and its early rows.
#include "ui/paste/check.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "kvbase/autoplan.h"
#include "kvbase/write_gates.h"
#include "ui/core_fixture.h"
#include "ui/paste/read.h"

namespace {

using namespace ui::paste;
using kv::json::Json;
namespace G = kvbase::write_gates;

std::string chunks_of(int from, int to) {
    std::string s;
    for (int n = from; n <= to; ++n)
        s += "CHUNK " + std::to_string(n) + "\nThe tide turns slowly over the quiet marsh at chunk " +
             kvbase::autoplan::number_word(n) + ".\n\n";
    return s;
}

std::string demo_script() {
    return kv_test::slurp(std::filesystem::path(KV_SOURCE_DIR) / "samples/demo/script.txt");
}

class Check : public ::testing::Test {
  protected:
    void SetUp() override { m.write_settings(Json{{"format", {{"genre", "demo_short"}}}}); }
    Json run(const std::string& text) { return check(m.world(), 1, "The Salt Marsh at Dusk", text); }
    ui_test::Machine m;
};

std::vector<std::string> keys(const Json& record) {
    std::vector<std::string> out;
    for (auto it = record.begin(); it != record.end(); ++it) out.push_back(it.key());
    return out;
}

const Json& row(const Json& report, std::string_view name) {
    for (const auto& r : report["gates"])
        if (r["name"] == name) return r;
    throw std::out_of_range(std::string(name));
}

G::Shape format_shape() {
    G::Shape s;
    s.chunk_count = 220;
    s.word_min = 19000;
    s.word_max = 21500;
    s.spans_min = 3;
    s.spans_max = 8;
    s.zones_min = 2;
    s.zones_max = 3;
    s.kit_fields = Json{{"titleRecommended", Json::object()}, {"hook", Json::object()}};
    return s;
}

TEST(EarlyRows, Counts) {
    G::Package pkg;
    pkg.spans = Json::array({1, 2, 3, 4});
    pkg.zones = Json::array({1, 2});
    pkg.kit =
        Json{{"titleRecommended", "The Marsh"}, {"hook", ""}, {"tags", Json::array()}, {"runtime", nullptr}};
    const G::Shape shape = format_shape();
    struct Case {
        const char* name;
        Json count;
    };
    const Case cases[] = {
        {"chunk_structure", Json{{"done", 40}, {"total", 220}, {"unit", "chunks"}}},
        {"word_band", Json{{"done", 18000}, {"total", 21500}, {"unit", "words"}, {"floor", 19000}}},
        {"anchor_gap", Json{{"done", 4}, {"total", 8}, {"unit", "subjects"}, {"floor", 3}}},
        {"montage_preflight", Json{{"done", 4}, {"total", 8}, {"unit", "subjects"}, {"floor", 3}}},
        {"montage_data", Json{{"done", 2}, {"total", 3}, {"unit", "scenery zones"}, {"floor", 2}}},
        {"kit", Json{{"done", 1}, {"total", 2}, {"unit", "upload fields"}}},
        {"charset", nullptr},
        {"footage_rules", nullptr},
        {"no_such_gate", nullptr},
    };
    for (const auto& c : cases) {
        const Json got = _count_for(c.name, pkg, shape, 40, 18000);
        EXPECT_EQ(got, c.count) << c.name;
        if (c.count.is_object()) {
            EXPECT_EQ(keys(got), keys(c.count)) << c.name;
        }
    }
    pkg.kit["extra"] = 0;  // undeclared, and 0 counts as filled
    EXPECT_EQ(_count_for("kit", pkg, shape, 0, 0)["done"], 2);
    EXPECT_EQ(_count_for("kit", pkg, G::Shape{}, 0, 0)["total"], 0);
}

TEST(EarlyRows, ContentGatesOverTheChunksPasted) {
    ui_test::Machine m;
    m.write_settings();
    const G::Shape shape = *m.world().shape;
    G::Package pkg;
    std::string late = chunks_of(61, 80);
    late = kv::text::replace(late, "at chunk seventy.", "at chunk 70.");
    pkg.parts_text = {late};
    const auto early = _partial_results(pkg, shape);
    std::vector<std::string> names;
    for (const auto& [name, verdict] : early) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"charset", "numbers_as_words", "banned_words", "doubled_words",
                                               "repeated_sentence"}));
    const GateResult& numbers = early[1].second;
    EXPECT_NE(std::find(numbers.chunks.begin(), numbers.chunks.end(), 10), numbers.chunks.end())
        << numbers.message;  // the tenth chunk pasted holds the digit

    pkg.parts_text = {"no headers at all"};
    EXPECT_TRUE(_partial_results(pkg, shape).empty());
    pkg.parts_text.clear();
    EXPECT_TRUE(_partial_results(pkg, shape).empty());

    pkg.parts_text = {late};
    auto gates = content_gates();
    gates[2].second = [](std::string_view, const std::vector<std::string>&, const G::Shape&) -> GateResult {
        throw std::runtime_error("broken");
    };
    names.clear();
    for (const auto& [name, verdict] : _partial_results(pkg, shape, gates)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"charset", "numbers_as_words", "doubled_words",
                                               "repeated_sentence"}));
}

TEST_F(Check, RowsAsThePastingGoes) {
    const std::string wait_earlier = "not checked yet - an earlier gate has to pass first";
    const std::string wait_tables =
        "waiting for the tables - copy the prompt on the right into any assistant and paste its answer into "
        "the box";
    const long long format_chunks = m.world().shape->chunk_count;

    const Json empty = run("");
    EXPECT_EQ(empty["chunks"], 0);
    EXPECT_EQ(empty["words"], 0);
    EXPECT_FALSE(empty["ok"]);
    EXPECT_EQ(empty["passed"], 0);
    EXPECT_EQ(empty["total"], 13);
    EXPECT_EQ(empty["chunks_wanted"], format_chunks);
    EXPECT_EQ(row(empty, "chunk_structure")["state"], "fail");
    for (const auto& r : empty["gates"])
        if (r["name"] != "chunk_structure") {
            EXPECT_EQ(r["state"], "waiting") << r["name"];
            EXPECT_EQ(r["message"], wait_earlier) << r["name"];
        }

    EXPECT_EQ(run("CHUNK 1\nThe marsh is quiet tonight under the moon.\n")["chunks_wanted"], 1);
    EXPECT_EQ(m.world().shape->chunk_count, format_chunks);
    EXPECT_EQ(rules_for_display(m.world(), 1), G::describe_rules(*m.world().shape));

    for (const auto& [text, scope] :
         {std::pair<std::string, std::string>{chunks_of(61, 80), "so far, over the 20 chunks pasted"},
          {chunks_of(2, 2), "so far, over the 1 chunk pasted"}}) {
        const Json r = run(text);
        EXPECT_EQ(row(r, "chunk_structure")["state"], "fail");
        int early = 0;
        for (const auto& g : r["gates"]) {
            if (!g.contains("scope")) {
                if (g["name"] != "chunk_structure") {
                    EXPECT_EQ(g["state"], "waiting") << g["name"];
                }
                continue;
            }
            ++early;
            EXPECT_EQ(g["scope"], scope);
            EXPECT_TRUE(g["state"] == "pass" || g["state"] == "fail");
            EXPECT_EQ(keys(g), (std::vector<std::string>{"name", "title", "state", "scope", "message",
                                                         "chunks", "count"}));
        }
        EXPECT_EQ(early, 5) << scope;
        EXPECT_EQ(r["passed"], 0) << scope;
        EXPECT_FALSE(r["ok"]);
    }

    const Json narration = run(demo_script());
    for (const char* gate : {"anchor_gap", "montage_data", "kit", "footage_rules"}) {
        EXPECT_EQ(row(narration, gate)["state"], "waiting") << gate;
        EXPECT_EQ(row(narration, gate)["message"], wait_tables) << gate;
        EXPECT_EQ(keys(row(narration, gate)),
                  (std::vector<std::string>{"name", "title", "state", "message", "count"}));
    }
    EXPECT_EQ(row(narration, "montage_preflight")["message"], wait_earlier);
    EXPECT_EQ(row(narration, "factory_parity")["state"], "skipped");
    EXPECT_EQ(keys(row(narration, "charset")),
              (std::vector<std::string>{"name", "title", "state", "message", "chunks", "count"}));
    EXPECT_EQ(narration["passed"], 8);
    EXPECT_FALSE(narration["ok"]);
    EXPECT_EQ(keys(narration),
              (std::vector<std::string>{"ok", "passed", "total", "chunks", "words", "minutes",
                                        "chunks_wanted", "words_min", "words_max", "spans", "zones",
                                        "chapters", "kit_fields", "notes", "gates", "factory"}));

    // A digit in one chunk: the gate passes with a warning, so its row says "warn" with the gate's
    // sentence naming the chunk, as the build's own gate line does, and it is still counted as passed.
    const Json digit = run(kv::text::replace(demo_script(), "for many minutes", "for 12 minutes"));
    const Json& numbers = row(digit, "numbers_as_words");
    EXPECT_EQ(numbers["state"], "warn");
    EXPECT_NE(numbers["message"].get<std::string>().find("still hold digits (12)"), std::string::npos);
    EXPECT_EQ(numbers["chunks"], Json::array({3}));
    EXPECT_EQ(digit["passed"], narration["passed"]);
}

TEST_F(Check, VerdictRowsFromTheGateRun) {
    // A gate run of our own shows how verdicts become rows.
    const GateRunner run_with = [](const G::Package&, G::Shape& s, const G::Factory*, long long) {
        std::vector<GateResult> out;
        for (const auto& [name, title] : GATE_TITLES) {
            GateResult r;
            r.name = name;
            out.push_back(r);
        }
        out[1].ok = false;  // a failing verdict without a message
        for (long long n = 1; n <= 30; ++n) out[2].chunks.push_back(n);
        out[2].message = "  chunks name digits  ";
        out[3].ok = false;
        out[3].warning = true;
        out[3].message = "a warning";
        out[4].warning = true;  // passed, with a warning
        out[4].message = "passed, but look";
        out[7].skipped = true;
        s.wpm = 0.0;
        return out;
    };
    std::string many;
    for (int n = 1; n <= 190; ++n) {
        many += "CHUNK " + std::to_string(n) + "\n";
        for (int w = 0; w < 100; ++w) many += "word ";
        many += "\n";
    }
    const std::string tables =
        "=== SPANS ===\n[]\n=== ZONES ===\n[]\n=== CHAPTERS ===\n[]\n=== KIT ===\n{}\n"
        "=== FOOTAGE RULES ===\n{}\n";
    const Json r = check(m.world(), 1, "", "=== SCRIPT ===\n" + many + tables, false, run_with);
    EXPECT_EQ(r["words"], 19000);
    EXPECT_EQ(r["minutes"], 111);  // 171 words a minute when the shape gives none
    EXPECT_EQ(row(r, "charset")["state"], "fail");
    EXPECT_EQ(row(r, "charset")["message"], "this does not pass");
    EXPECT_EQ(row(r, "chunk_structure")["message"], "");
    EXPECT_EQ(row(r, "numbers_as_words")["message"], "chunks name digits");
    EXPECT_EQ(row(r, "numbers_as_words")["chunks"].size(), 12u);
    EXPECT_EQ(row(r, "banned_words")["state"], "warn");
    EXPECT_EQ(row(r, "doubled_words")["state"], "warn");
    EXPECT_EQ(row(r, "doubled_words")["message"], "passed, but look");
    EXPECT_EQ(row(r, "factory_parity")["state"], "skipped");
    EXPECT_EQ(row(r, "anchor_gap")["state"], "pass");  // the tables were given
    EXPECT_EQ(r["passed"], 11);                        // the warn row whose gate passed counts
    EXPECT_FALSE(r["ok"]);

    // Warnings alone still let the package be saved.
    const GateRunner only_warnings = [](const G::Package&, G::Shape&, const G::Factory*, long long) {
        std::vector<GateResult> out;
        for (const auto& [name, title] : GATE_TITLES) {
            GateResult r;
            r.name = name;
            out.push_back(r);
        }
        out[2].warning = true;                     // passed with a warning
        out[3].ok = false, out[3].warning = true;  // did not pass, only warned
        return out;
    };
    const Json warned = check(m.world(), 1, "", "=== SCRIPT ===\n" + many + tables, false, only_warnings);
    EXPECT_EQ(row(warned, "numbers_as_words")["state"], "warn");
    EXPECT_EQ(row(warned, "banned_words")["state"], "warn");
    EXPECT_EQ(warned["passed"], 12);
    EXPECT_TRUE(warned["ok"]);

    std::string short_one = "CHUNK 1\n";
    for (int w = 0; w < 170; ++w) short_one += "word ";
    const Json few = check(m.world(), 1, "", short_one, false, run_with);
    EXPECT_EQ(few["words"], 170);
    EXPECT_EQ(few["minutes"], 0);
}

TEST_F(Check, TheShortFormAndTheFactory) {
    const GateRunner broken = [](const G::Package&, G::Shape&, const G::Factory*,
                                 long long) -> std::vector<GateResult> {
        throw std::runtime_error("a gate met what it cannot read");
    };
    const Json failed = check(m.world(), 1, "", demo_script(), false, broken);
    EXPECT_EQ(
        failed,
        (Json{{"ok", false},
              {"chunks", 11},
              {"words", 522},
              {"spans", 0},
              {"zones", 0},
              {"chapters", 0},
              {"kit_fields", 0},
              {"notes",
               Json::array({"1 chunk(s) under 4 words join the chunk beside them, as the episode takes "
                            "the script in: it has 11 chunks, numbered afresh."})},
              {"gates", Json::array()},
              {"error", "the check could not be finished: RuntimeError: a gate met what it cannot read"}}));
    EXPECT_EQ(keys(failed), keys(Json{{"ok", 0},
                                      {"chunks", 0},
                                      {"words", 0},
                                      {"spans", 0},
                                      {"zones", 0},
                                      {"chapters", 0},
                                      {"kit_fields", 0},
                                      {"notes", 0},
                                      {"gates", 0},
                                      {"error", 0}}));

    ui::core::World no_shape = m.world();
    no_shape.shape.reset();
    no_shape.problems = {"the episode shape could not be worked out (no profile)"};
    EXPECT_EQ(check(no_shape, 1, "", demo_script())["error"],
              "the check could not be finished: ValueError: the episode shape could not be worked out (no "
              "profile)");
    no_shape.problems.clear();
    EXPECT_EQ(check(no_shape, 1, "", demo_script())["error"],
              "the check could not be finished: ValueError: the episode shape could not be worked out");
    EXPECT_TRUE(rules_for_display(no_shape, 1).empty());

    // No factory configured, then one that will not load: the check runs without it.
    for (const Json& settings : {Json{{"format", {{"genre", "demo_short"}}}},
                                 Json{{"format", {{"genre", "demo_short"}}},
                                      {"tools", {{"epbuild", (m.root.path / "not-a-program").string()}}}}}) {
        kv_test::spit(m.root.path / "not-a-program", "plain text\n");
        m.write_settings(settings);
        const Json r = check(m.world(), 1, "", demo_script(), true);
        EXPECT_FALSE(r["factory"]) << settings.dump();
        EXPECT_FALSE(r.contains("error")) << settings.dump();
        EXPECT_EQ(row(r, "factory_parity")["state"], "skipped") << settings.dump();
    }
}

}  // namespace
