/*
 * Drives a speech engine process over HTTP and checks its answers, the audio it writes, the faults
 * a plan file injects, and how it starts and stops. The fixture writes the plan, starts the engine
 * on a free port and posts takes to it; a successful reply names a record file, and the tests
 * compare the words listed there with the text they sent. The plan file is shared state: a test
 * can rewrite it while the engine runs, and the next take follows the new rules. The last test
 * goes through the launcher script instead, so it finds the engine by port and process id.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "common/wav.h"
#include "standin_helpers.h"
#include "support/wait.h"

namespace {

using namespace standin_test;

class SpeechEngine : public ::testing::Test {
  protected:
    // Declared before the two paths below, because members are initialised in declaration order
    // and both paths are built from it.
    TempDir dir_{"engine"};
    fs::path plan_ = dir_.path / "faults.json";
    fs::path registry_ = dir_.path / "registry";

    // The plan is written before the process starts, so that settings about loading are in place
    // from the beginning. Returning means the server is up, not that loading is over: a plan with
    // "load_seconds" still gets 503 from /health afterwards.
    std::unique_ptr<Server> start(const Json& plan = Json::object()) {
        write_file(plan_, plan.dump());
        auto s = Server::on_free_port("speech-engine/speech-engine",
                                      {"--faults", plan_.string(), "--registry", registry_.string()});
        EXPECT_TRUE(s->wait_up());
        return s;
    }
    // Replaces the whole plan, so rules from an earlier call no longer apply.
    void set_plan(const Json& plan) { write_file(plan_, plan.dump()); }

    static Json request(const std::string& text, const fs::path& out) {
        return {{"text", text},
                {"voice_reference", "narrator.wav"},
                {"out_path", out.string()},
                {"lang", "EN"},
                {"use_random", false},
                {"temperature", 0.8}};
    }
    // The timeout is in seconds; the hang test shortens it to 0.8 so that it need not wait out the
    // default.
    kv::http::Response synth(Server& s, const std::string& text, const fs::path& out, double timeout = 30) {
        return kv::http::post_json(s.url("/synthesize"), request(text, out).dump(), quick(timeout));
    }
    // The words the record of a successful take says.
    static std::vector<std::string> said(const kv::http::Response& r) {
        std::vector<std::string> out;
        // The reply carries the path of the record, not its content, so the words are read from
        // disk.
        auto rec = kv::json::load(body_of(r)["record"].get<std::string>());
        for (const auto& w : rec["words"]) out.push_back(w["text"]);
        return out;
    }
    // Splits on whitespace only, so punctuation stays on its word: "field," is one entry, comma
    // included, and a plan rule has to spell it the same way.
    static std::vector<std::string> words(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string w; in >> w;) out.push_back(w);
        return out;
    }
};

// Twelve words. "red", "fox", "field," and the phrase "the old dog" each occur once, so a rule
// that names one of them has a single place to act.
const char* TEXT = "The red fox runs across the field, and the old dog sleeps.";

TEST_F(SpeechEngine, AnswersItsRoutesAndWritesASpokenTakeWithItsRecord) {
    auto s = start();
    EXPECT_EQ(kv::http::get(s->url("/"), quick()).status, 200);
    auto health = kv::http::get(s->url("/health"), quick());
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(body_of(health)["loaded"], true);
    EXPECT_EQ(body_of(health)["device"], "cpu");

    fs::path out = dir_.path / "07.wav";
    auto r = synth(*s, TEXT, out);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(body_of(r)["ok"], true);
    auto info = kv::wav::probe(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels, 1);
    // A lower bound that a bare header could not reach; the "tiny" fault further down is held
    // under 1024 bytes instead.
    EXPECT_GE(fs::file_size(out), 20000u);

    auto rec = kv::json::load(body_of(r)["record"].get<std::string>());
    EXPECT_EQ(said(r), words(TEXT));
    EXPECT_EQ(rec["out_path"], fs::absolute(out).string());
    // Starting from zero, this checks that words come in order, do not overlap and have a positive
    // length: after a word that ends at 0.40, the next may start at 0.40 but not at 0.39.
    double last_end = 0.0;
    for (const auto& w : rec["words"]) {
        EXPECT_GE(w["start"].get<double>(), last_end);
        EXPECT_GT(w["end"].get<double>(), w["start"].get<double>());
        last_end = w["end"];
    }
    EXPECT_LE(last_end, info->duration());

    auto reading =
        kv::http::post_json(s->url("/reading"), R"({"text": "日本のカタカナ", "lang": "ja"})", quick());
    ASSERT_EQ(reading.status, 200);
    Json rd = body_of(reading);
    EXPECT_EQ(rd["ok"], true);
    EXPECT_EQ(rd["reading"], "にほんのかたかな");
    std::string joined;
    // The first element of a token is its written form; joined together, the tokens must give back
    // the input with nothing lost or added.
    for (const auto& t : rd["tokens"]) joined += t[0].get<std::string>();
    EXPECT_EQ(joined, "日本のカタカナ");
    // The first token also lists other readings: the text as a whole was read with "にほん", and
    // "にっぽん" stands second in the list.
    EXPECT_EQ(rd["tokens"][0][1][1], "にっぽん");

    // Shutdown answers 200, then the port goes quiet.
    EXPECT_EQ(kv::http::post_json(s->url("/shutdown"), "{}", quick()).status, 200);
    // The process must be gone before the port is checked, since the 200 is sent while the engine
    // is still running.
    ASSERT_TRUE(s->child().wait_for(kv::proc::after(kv_test::WAIT_CEILING)));
    EXPECT_FALSE(listening(s->port()));
}

TEST_F(SpeechEngine, SaysWhatItsPlanInjectsAndRecordsIt) {
    struct Case {
        const char* name;
        Json rule;
        std::vector<std::string> expected;
    };
    // Expected words are written out in full. In the last case "at" 2 puts the made-up words after
    // the first two, and "count" 3 gives three of them, so twelve words become fifteen.
    const std::vector<Case> cases = {
        {"double",
         {{"fault", "double"}, {"phrase", "the old dog"}},
         words("The red fox runs across the field, and the old dog the old dog sleeps.")},
        {"drop",
         {{"fault", "drop"}, {"word", "red"}},
         words("The fox runs across the field, and the old dog sleeps.")},
        {"swap",
         {{"fault", "swap"}, {"word", "fox"}, {"with", "cat"}},
         words("The red cat runs across the field, and the old dog sleeps.")},
        {"gibberish",
         {{"fault", "gibberish"}, {"at", 2}, {"count", 3}},
         words("The red mi sa lu fox runs across the field, and the old dog sleeps.")},
    };
    auto s = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine keeps running between cases; only the plan file changes. With one rule in it,
        // the record must list exactly one fault.
        set_plan({{"takes", Json::array({c.rule})}});
        auto r = synth(*s, TEXT, dir_.path / (std::string(c.name) + ".wav"));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(said(r), c.expected);
        auto rec = kv::json::load(body_of(r)["record"].get<std::string>());
        EXPECT_EQ(rec["faults"].size(), 1u);
    }

    // Dead air: a long silence inside the take, between two words.
    set_plan({{"takes", Json::array({{{"fault", "dead_air"}, {"word", "field,"}, {"seconds", 2.5}}})}});
    auto r = synth(*s, TEXT, dir_.path / "air.wav");
    auto rec = kv::json::load(body_of(r)["record"].get<std::string>());
    double widest = 0.0;
    // Starts at 1 because each gap is measured back to the previous word. With fewer than two
    // words the loop does nothing, widest stays 0 and the check below fails.
    for (std::size_t i = 1; i < rec["words"].size(); ++i)
        widest = std::max(widest,
                          rec["words"][i]["start"].get<double>() - rec["words"][i - 1]["end"].get<double>());
    EXPECT_GE(widest, 2.5);
    // Silence must not cost or change a word.
    EXPECT_EQ(said(r), words(TEXT));
}

TEST_F(SpeechEngine, FailsTakesAsItsPlanSays) {
    // One plan serves all these takes, because each rule names the file it applies to and so
    // leaves the other requests alone.
    auto s =
        start({{"takes", Json::array({
                             {{"file", "err.wav"}, {"fault", "error"}, {"message", "CUDA out of memory"}},
                             {{"file", "raw.wav"}, {"fault", "error"}, {"status", 502}, {"raw", "<html>"}},
                             {{"file", "tiny.wav"}, {"fault", "tiny"}},
                             {{"file", "once.wav"}, {"fault", "error"}, {"times", 1}},
                             {{"file", "slow.wav"}, {"fault", "slow"}, {"seconds", 0.5}},
                         })}});
    auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(synth(*s, TEXT, dir_.path / "slow.wav").status, 200);
    // Only a lower limit is checked, so a busy machine that takes longer cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    auto err = synth(*s, TEXT, dir_.path / "err.wav");
    // The rule gives no status, so 500 is the default; the next rule overrides both the status and
    // the body, which is then not JSON and is compared as plain text.
    EXPECT_EQ(err.status, 500);
    EXPECT_EQ(body_of(err)["error"], "CUDA out of memory");
    auto raw = synth(*s, TEXT, dir_.path / "raw.wav");
    EXPECT_EQ(raw.status, 502);
    EXPECT_EQ(raw.body, "<html>");
    auto tiny = synth(*s, TEXT, dir_.path / "tiny.wav");
    EXPECT_EQ(tiny.status, 200);
    EXPECT_EQ(body_of(tiny)["ok"], true);
    // The reply says ok although the file is far too small for speech, so a caller cannot judge a
    // take by the reply alone.
    EXPECT_LT(fs::file_size(dir_.path / "tiny.wav"), 1024u);
    // A rule with "times" applies to that many requests only: the retry succeeds.
    EXPECT_EQ(synth(*s, TEXT, dir_.path / "once.wav").status, 500);
    EXPECT_EQ(synth(*s, TEXT, dir_.path / "once.wav").status, 200);
}

TEST_F(SpeechEngine, HangsUntilShutdownAndLoadsSlowlyOrNotAtAll) {
    // Loading lasts long enough that the first question surely comes while it does, on a busy machine too;
    // then health turns 200, and not before the loading time has passed.
    const double load_seconds = 3.0;
    // Taken before the process exists. Loading cannot have begun earlier, so a 200 from /health
    // must come at least load_seconds after this point.
    const auto before = std::chrono::steady_clock::now();
    auto s = start({{"load_seconds", load_seconds}, {"takes", Json::array({{{"fault", "hang"}}})}});
    auto loading = kv::http::get(s->url("/health"), quick());
    EXPECT_EQ(loading.status, 503);
    EXPECT_EQ(body_of(loading)["loaded"], false);
    EXPECT_EQ(kv::http::get(s->url("/"), quick()).status, 200);
    EXPECT_TRUE(eventually([&] { return kv::http::get(s->url("/health"), quick()).status == 200; },
                           load_seconds + 20));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::duration<double>(load_seconds));

    // A hung take never answers; shutdown still ends the engine at once.
    auto hung = synth(*s, TEXT, dir_.path / "hang.wav", 0.8);
    // The client gave up after 0.8 seconds without a complete answer, and no partial file may be
    // left behind.
    EXPECT_FALSE(hung.completed());
    EXPECT_FALSE(fs::exists(dir_.path / "hang.wav"));
    EXPECT_EQ(kv::http::post_json(s->url("/shutdown"), "{}", quick()).status, 200);
    EXPECT_TRUE(s->child().wait_for(kv::proc::after(kv_test::WAIT_CEILING)));

    auto broken = start({{"load_error", "the model file is damaged"}});
    auto h = kv::http::get(broken->url("/health"), quick());
    EXPECT_EQ(h.status, 500);
    EXPECT_EQ(body_of(h)["error"], "the model file is damaged");
}

TEST_F(SpeechEngine, LauncherStartsItDetachedAndShutdownFreesThePort) {
    // The launcher returns at once; the engine answers /health within a second of its own start. That start is
    // the system's record of when the engine's process began, so a slow launcher does not count against it; a
    // take that a busy machine slowed past the second is measured again, up to three times in all.
    const std::string engine = program("speech-engine/speech-engine");
    kv::proc::Options options;
    // The launcher takes only a port, so the registry path has to reach the engine through the
    // environment.
    options.env_changes = {{"KV_STANDIN_REGISTRY", registry_.string()}, {"KV_SPEECH_FAULTS", std::nullopt}};
    std::vector<double> ages;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const int port = free_port();
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        Detached guard(engine, port);  // stopped on every way out of this round
        auto launched =
            kv::proc::run({program("speech-engine/launch_tts.sh"), std::to_string(port)}, options,
                          kv::proc::after(kv_test::WAIT_CEILING));
        ASSERT_EQ(launched.code, 0) << launched.output;
        kv::http::Response health;
        double answered = 0.0;
        ASSERT_TRUE(eventually([&] {
            health = kv::http::get(base + "/health", quick(2));
            // Read right after the answer, inside the polling function, so that time spent leaving
            // the wait is not counted. The value left at the end belongs to the successful try.
            answered = boot_seconds();
            return health.status == 200;
        })) << "the engine never answered /health";
        const int pid = body_of(health)["pid"];
        const auto began = process_started(pid);
        ASSERT_TRUE(began.has_value());
        ages.push_back(answered - *began);
        // A slow first or second round is dropped and its guard stops that engine. The third is
        // always judged: ages of 1.4, 1.2 and 0.7 pass, while 1.4, 1.2 and 1.1 fail and all three
        // are printed.
        if (ages.back() >= 1.0 && attempt < 3) continue;

        std::string seen;
        for (double a : ages) seen += " " + std::to_string(a);
        EXPECT_LT(ages.back(), 1.0) << "seconds from the engine's start to its answer:" << seen;
        // In a session of its own, not this test's.
        EXPECT_NE(::getsid(pid), ::getsid(0));

        EXPECT_EQ(kv::http::post_json(base + "/shutdown", "{}", quick()).status, 200);
        EXPECT_TRUE(eventually([&] { return !listening(port); }));
        break;
    }
    // Without a port the launcher must refuse with exit code 2.
    EXPECT_EQ(kv::proc::run({program("speech-engine/launch_tts.sh")}).code, 2);
}

}  // namespace
