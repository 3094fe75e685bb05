// The reading for a plan against the stand-in picture judge, started through its launcher as the clips step
// starts it: the fresh reading and its file, the kept reading used as it stands or asked again part by part,
// every way without a judge, errors, Ctrl+C, two plans at once, and the card gate's pause points.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/reading.h"
#include "kvbase/step_fixture.h"
#include "kvbase/steps_servers.h"
#include "kvbase/write_paste.h"

namespace {

using namespace kvtest;
using namespace kvbase::reading;
using kvbase::steps::listening;
using ::testing::HasSubstr;

const std::string TOPIC = "Black sand";

Strings script() {
    return {
        "V\u00edk Black Sand Beach",
        "The waves roll onto the black sand. Basalt columns rise over the beach. Puffins nest on the cliffs.",
        "Fishing boats rest in the small harbour below the church. The church stands on the hill above the "
        "harbour.",
        "Fog drifts over the sea stacks at night. The waves roll onto the black sand."};
}

// An episode whose settings point at the stand-in judge's launcher on a port of its own, with the judge's
// fault plan and request log.
struct Reader {
    TempDir ws;
    int port = kv_test::claim_ports(1);
    fs::path faults = ws.path / "judge-faults.json";
    fs::path requests = ws.path / "read.log";
    EnvVar plan_var{"KV_JUDGE_FAULTS", faults.string()};
    Json more = Json::object();

    Reader() { faulted(Json::object()); }
    ~Reader() {
        if (listening("127.0.0.1", port, 0.2)) kvbase::steps::shutdown_engine("127.0.0.1", port);
        eventually([&] { return !listening("127.0.0.1", port, 0.2); });
    }
    void faulted(Json plan) {
        plan["read_log"] = requests.string();
        write_file(faults, plan.dump());
    }
    kvbase::steps::Context ctx() {
        Json s{{"vision.server_url", "http://127.0.0.1:" + std::to_string(port)},
               {"vision.launcher", std::string(KV_JUDGE_LAUNCHER)}};
        for (auto it = more.begin(); it != more.end(); ++it) s[it.key()] = it.value();
        return context(ws.path, s);
    }
    fs::path file() { return fs::path(ctx().plan_dir()) / "reading.json"; }
    std::optional<Json> read(const Say& say = nullptr) {
        auto c = ctx();
        return read_for_plan(c, TOPIC, script(), say);
    }
    // The kinds of every /read request since the last look, one text per request.
    Strings asked() {
        Strings out;
        for (const auto& line : kv::text::split(kv::fs::read_text(requests).value_or(""), "\n")) {
            if (line.empty()) continue;
            const Json r = Json::parse(line);
            out.push_back(kv::text::join(" ", r["kinds"].get<Strings>()));
        }
        fs::remove(requests);
        return out;
    }
    Json kept() { return Json::parse(*kv::fs::read_text(file())); }
    void keep(const Json& record) { write_file(file(), record.dump(1)); }
    bool judge_gone() {
        return eventually([&] { return !listening("127.0.0.1", port, 0.2); });
    }
};

Strings keys_of(const Json& o) {
    Strings out;
    for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
    return out;
}

// The kind of every question of one request of `n` questions.
std::string times(const std::string& kind, std::size_t n) {
    return kv::text::join(" ", Strings(n, kind));
}

// The requests of a fresh reading: the script's 7 distinct sentences fit one batch of each sentence pass.
const Strings FRESH() {
    return {"place",
            "things",
            "world when",
            "library",
            "shelves",
            "passage passage passage passage",
            "scene scene scene scene",
            times("sentence", 7),
            times("sentence_search", 7),
            times("shot", 7),
            "kit_titles",
            "kit_hook",
            "kit_journey",
            "kit_arc",
            "kit_descent",
            "kit_tags",
            "kit_thumb"};
}

TEST(ReadingKept, AFreshReadingIsSavedAndTheNextPlanAsksNothing) {
    Reader r;
    write_file(r.file(), "{\"version\": 6, \"torn");
    Strings said;
    auto reading = r.read([&](const std::string& line) { said.push_back(line); });
    ASSERT_TRUE(reading.has_value());
    EXPECT_TRUE(r.judge_gone());

    const Strings asked = r.asked();
    ASSERT_EQ(asked.size(), FRESH().size());
    EXPECT_EQ(asked, FRESH());

    const std::string bytes = *kv::fs::read_bytes(r.file());
    EXPECT_EQ(keys_of(Json::parse(bytes)),
              (Strings{"version", "fingerprint", "title", "place", "things", "phrases", "scenes", "shelves",
                       "world", "when", "library", "sentences", "sentences_v", "sentence_searches",
                       "sentence_searches_v", "shots", "shots_v", "kit"}));
    kv::json::DumpOptions style;
    style.indent = 1;
    EXPECT_EQ(bytes, kv::json::dumps(*reading, style));
    EXPECT_THAT(bytes, ::testing::StartsWith("{\n \"version\": 6,\n \"fingerprint\": \"" +
                                             fingerprint(TOPIC, script())));
    EXPECT_THAT(bytes, HasSubstr("\"title\": \"V\\u00edk Black Sand Beach\",\n"));
    EXPECT_TRUE(
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(bytes.back(), '}');

    // What the stand-in judge read from the script's own words.
    const Json& k = *reading;
    EXPECT_EQ(k["place"], "sand beach");
    EXPECT_EQ(k["world"], "built");  // the harbour and the church, twice each
    EXPECT_EQ(k["when"], "present");
    EXPECT_EQ(k["library"], Json::parse(R"(["black"])"));
    EXPECT_EQ(k["shelves"], Json::parse(R"(["nature", "animals", "travel"])"));
    EXPECT_EQ(k["sentences"]["puffins nest on the cliffs"], "puffins nest");
    EXPECT_EQ(k["sentence_searches"]["puffins nest on the cliffs"], "puffins nest beach");
    EXPECT_EQ(k["shots"]["puffins nest on the cliffs"],
              Json::parse(R"({"shot": "Puffins nest on the cliffs.", "search": "puffins nest"})"));
    EXPECT_EQ(k["kit"]["v"], 4);
    EXPECT_EQ(k["kit"]["titles"].size(), 5u);
    EXPECT_NE(k["kit"]["descent"], "");
    EXPECT_TRUE(complete(k));
    EXPECT_THAT(said,
                ::testing::Contains(HasSubstr("  the judge read the script: the place is 'sand beach'")));

    // The next plan of the same script (other case and spacing in the topic) asks nothing and writes nothing.
    const double before = kv::fs::mtime(r.file());
    auto c = r.ctx();
    auto again = read_for_plan(c, "  BLACK sand ", script());
    EXPECT_EQ(again, reading);
    EXPECT_TRUE(r.asked().empty());
    EXPECT_EQ(kv::fs::mtime(r.file()), before);
    EXPECT_FALSE(listening("127.0.0.1", r.port, 0.2));
}

// The reading holds the script's passages: it is made with the permissions of the script's own file.
TEST(ReadingKept, TheReadingIsAsPrivateAsTheScriptFile) {
    const mode_t mask = ::umask(022);
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        Reader r;
        const fs::path narration = kvbase::write_paste::narration_path(r.ctx().ep_dir);
        write_file(narration, "CHUNK 1\nThe waves roll onto the black sand.\n");
        ASSERT_EQ(::chmod(narration.c_str(), mode), 0);
        ASSERT_TRUE(r.read().has_value());
        struct stat st {};
        ASSERT_EQ(::stat(r.file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << std::oct << mode;
    }
    ::umask(mask);
}

TEST(ReadingKept, OnlyTheStalePartsAreAskedAgain) {
    Reader r;
    ASSERT_TRUE(r.read().has_value());
    r.asked();
    const Json fresh = r.kept();

    Json old = fresh;
    old["shots_v"] = 3;
    old["shots"] = Json::object();
    r.keep(old);
    ASSERT_TRUE(r.read().has_value());
    EXPECT_EQ(r.asked(), Strings{times("shot", 7)});
    EXPECT_EQ(r.kept(), fresh);  // every key with its value, in its place
    EXPECT_TRUE(r.judge_gone());

    old = fresh;
    old["kit"]["v"] = 3;
    old["kit"]["hook"] = "old";
    r.keep(old);
    ASSERT_TRUE(r.read().has_value());
    EXPECT_EQ(r.asked(), (Strings{"kit_titles", "kit_hook", "kit_journey", "kit_arc", "kit_descent",
                                  "kit_tags", "kit_thumb"}));
    EXPECT_EQ(r.kept(), fresh);

    // A reading of an older program: its missing parts are asked and go at its end, in the order asked.
    old = fresh;
    old.erase("library");
    old.erase("shelves");
    old.erase("sentence_searches_v");
    r.keep(old);
    ASSERT_TRUE(r.read().has_value());
    EXPECT_EQ(r.asked(), (Strings{"library", "shelves", times("sentence_search", 7)}));
    const Json updated = r.kept();
    const Strings keys = keys_of(updated);
    EXPECT_EQ(Strings(keys.end() - 3, keys.end()), (Strings{"library", "shelves", "sentence_searches_v"}));
    EXPECT_EQ(updated["library"], fresh["library"]);

    // A title with no proper place word never needs its library: used as it stands.
    old = fresh;
    old.erase("library");
    old["title"] = "A lighthouse keeper's night";
    r.keep(old);
    const double before = kv::fs::mtime(r.file());
    EXPECT_EQ(r.read(), old);
    EXPECT_TRUE(r.asked().empty());
    EXPECT_EQ(kv::fs::mtime(r.file()), before);

    // A foreign reading (another script) is no kept reading: the script is read afresh over it.
    old = fresh;
    old["fingerprint"] = "0000000000000000";
    old["place"] = "elsewhere";
    r.keep(old);
    ASSERT_TRUE(r.read().has_value());
    EXPECT_EQ(r.asked().size(), FRESH().size());
    EXPECT_EQ(r.kept(), fresh);
}

TEST(ReadingKept, WithoutAJudge) {
    Reader r;
    r.more["vision.launcher"] = (r.ws.path / "no-launcher.sh").string();
    EXPECT_FALSE(r.read().has_value());
    EXPECT_FALSE(fs::exists(r.file()));

    // A stale reading that does not need its library comes back unchanged and is not written.
    Json stale = Json{{"version", 6},
                      {"fingerprint", fingerprint(TOPIC, script())},
                      {"title", "Black sand"},
                      {"place", "beach"},
                      {"library", Json::array()},
                      {"shots_v", 3}};
    r.keep(stale);
    const std::string bytes = *kv::fs::read_bytes(r.file());
    EXPECT_EQ(r.read(), stale);
    EXPECT_EQ(*kv::fs::read_bytes(r.file()), bytes);

    // One that needs its library gives no reading.
    stale.erase("library");
    stale["title"] = "Kyoto at night";
    r.keep(stale);
    EXPECT_FALSE(r.read().has_value());

    // Not kept: another version, "6" as text, no place, a list.
    for (const std::string text :
         {R"({"version": 5})", R"({"version": "6"})", R"({"version": true})", "[1]"}) {
        Json record = text[0] == '[' ? Json::parse(text) : stale;
        if (text[0] != '[') record["version"] = Json::parse(text)["version"];
        write_file(r.file(), record.dump());
        EXPECT_FALSE(load(r.ctx().plan_dir(), TOPIC, script()).has_value()) << text;
    }
    stale["version"] = 6.0;
    write_file(r.file(), "\xef\xbb\xbf" + stale.dump());
    EXPECT_TRUE(load(r.ctx().plan_dir(), TOPIC, script()).has_value());
    stale["place"] = "";
    write_file(r.file(), stale.dump());
    EXPECT_FALSE(load(r.ctx().plan_dir(), TOPIC, script()).has_value());
    stale["place"] = "beach";
    write_file(r.file(), stale.dump());
    Strings changed = script();
    changed[2] += " More.";
    EXPECT_FALSE(load(r.ctx().plan_dir(), TOPIC, changed).has_value());

    // Nothing to read: no value at once.
    auto c = r.ctx();
    EXPECT_FALSE(read_for_plan(c, TOPIC, {}).has_value());
}

TEST(ReadingKept, NoPlaceAndAJudgeThatNeverLoads) {
    Reader r;
    r.faulted(Json{{"read_answer", {{"place", "The kind of place is"}}}});
    EXPECT_FALSE(r.read().has_value());
    EXPECT_EQ(r.asked(), Strings{"place"});
    EXPECT_FALSE(fs::exists(r.file()));
    EXPECT_TRUE(r.judge_gone());

    r.faulted(Json{{"load_seconds", 60}});
    r.more["vision.wait_minutes"] = 0.02;
    EXPECT_FALSE(r.read().has_value());
    EXPECT_TRUE(r.asked().empty());
    EXPECT_TRUE(r.judge_gone());
}

TEST(ReadingKept, AnErrorWhileAskingKeepsWhatWasAskedBeforeIt) {
    Reader r;
    ASSERT_TRUE(r.read().has_value());
    r.asked();
    Json old = r.kept();
    const Json fresh = old;
    old.erase("library");
    old["shots_v"] = 3;
    old["shots"] = Json{{"x", Json{{"shot", "kept"}, {"search", "kept shot"}}}};
    r.keep(old);
    auto reading = r.read([](const std::string& line) {
        if (line.find("the shot for each") != std::string::npos)
            throw std::runtime_error("the screen is gone");
    });
    ASSERT_TRUE(reading.has_value());
    const Json saved = r.kept();
    EXPECT_EQ(saved, *reading);
    EXPECT_EQ(saved["library"], fresh["library"]);
    EXPECT_EQ(saved["shots"], old["shots"]);
    EXPECT_EQ(saved["shots_v"], 3);
    EXPECT_TRUE(r.judge_gone());
}

TEST(ReadingKept, AnAnswerNestedTooDeepIsNoAnswerAndTheReadingIsKept) {
    for (const int depth : {6000, 300000}) {
        Reader r;
        r.faulted(Json{{"read_nested", {{"kinds", {"passage"}}, {"depth", depth}}}});
        const auto reading = r.read();
        ASSERT_TRUE(reading.has_value()) << depth;
        EXPECT_EQ(r.kept(), *reading) << depth;
        EXPECT_EQ((*reading)["place"], "sand beach");
        EXPECT_EQ((*reading)["shelves"], Json::parse(R"(["nature", "animals", "travel"])"));
        EXPECT_EQ((*reading)["sentences"]["puffins nest on the cliffs"], "puffins nest");
        EXPECT_TRUE(r.judge_gone());
    }
}

TEST(ReadingKept, APlaceAnswerThatRunsAwayIsNoPlaceAndNothingMoreIsAsked) {
    // The judge's answer is nested `depth` lists deep, two levels below the reply itself.
    for (const int depth : {4999, 6000}) {
        Reader r;
        r.faulted(Json{{"read_nested", {{"kinds", {"place"}}, {"depth", depth}}}});
        EXPECT_FALSE(r.read().has_value()) << depth;
        EXPECT_EQ(r.asked(), Strings{"place"}) << depth;
        EXPECT_FALSE(fs::exists(r.file())) << depth;
        EXPECT_TRUE(r.judge_gone());
    }
}

TEST(ReadingKept, CtrlCClosesTheJudgeAndSavesNothing) {
    kv::install_sigint_handler();
    Reader r;
    r.faulted(Json{{"hang", {"read"}}});
    std::thread press([&] {
        eventually([&] { return fs::exists(r.requests); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kv::simulate_interrupt();
    });
    EXPECT_THROW(r.read(), kv::Interrupted);
    press.join();
    EXPECT_FALSE(fs::exists(r.file()));
    EXPECT_TRUE(r.judge_gone());
}

TEST(ReadingKept, TwoPlansAtOnceStartOneJudge) {
    Reader r;
    std::optional<Json> first, second;
    std::thread a([&] { first = r.read(); });
    std::thread b([&] { second = r.read(); });
    a.join();
    b.join();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first, second);
    const Strings asked = r.asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "place"), 1);
    EXPECT_EQ(asked.size(), FRESH().size());
}

TEST(ReadingKept, TheCardGateGetsItsPausePointBeforeEveryQuestion) {
    Reader r;
    const fs::path gate_log = r.ws.path / "gate.log";
    const fs::path gate_plan = r.ws.path / "gate-plan.json";
    // Looked at every pause point: a pause point within look_s of the last look asks the scheduler nothing.
    write_file(gate_plan, R"({"config": {"look_s": 0}})");
    EnvVar gate("EPISODE_GPU_GATE", KV_TEST_GATE_SO);
    EnvVar gplan("KV_TEST_GATE_PLAN", gate_plan.string());
    EnvVar glog("KV_TEST_GATE_LOG", gate_log.string());
    ASSERT_TRUE(r.read().has_value());
    const std::string calls = kv::fs::read_text(gate_log).value_or("");
    // Counted from the card's claim on: the ask itself looks once before claiming.
    std::size_t pauses = 0;
    bool claimed = false;
    for (const auto& line : kv::text::split(calls, "\n")) {
        if (line.find("\"call\":\"acquire\"") != std::string::npos) claimed = true;
        if (claimed && line.find("\"should_yield\"") != std::string::npos) ++pauses;
    }
    EXPECT_EQ(pauses, r.asked().size()) << calls;
    EXPECT_THAT(calls, HasSubstr(R"("call":"release")"));
    EXPECT_FALSE(kvbase::gpu_gate::holding());
}

}  // namespace
