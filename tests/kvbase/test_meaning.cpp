// Passage meaning: the answer readers and the merge from their edge cases, the read client against the
// stand-in judge (and a capturing server for the exact request), and the card pass end to end on small
// episodes, with the stand-in judge and with scripted askers for the judge's faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/http_server.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/meaning.h"
#include "kvbase/steps_clips.h"
#include "standins/standin_helpers.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using namespace kvbase::meaning;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

// The folders above the file are created first, so a case can write into plan before anything else
// has. Binary mode keeps the bytes as given on each platform, which the byte order mark and the
// exact comparisons of files need.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as a fixed marker instead of failing. Comparing before and after a call
// therefore also covers a file that did not exist and must not have been created.
std::string read(const fs::path& path) {
    return kv::fs::read_bytes(path).value_or("<missing>");
}

// ---- the answer readers --------------------------------------------------------------------------------

TEST(MeaningAnswers, SearchWordsOfOneLine) {
    // An empty list means the line was refused as a search. In the first line the number and
    // everything after the spaced dash are dropped, leaving iron and core, while a colon cuts
    // nothing off. A hyphen inside a word only parts it, so sun-dried gives two words, and the
    // accented letter ends a word, which leaves caf.
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"1. Iron core - solid, hot, dense", {"iron", "core"}},
        {"Earth's inner core", {"earth", "inner", "core"}},
        {"a) \u201cOcean waves at dusk\u201d", {}},
        {"Magma (molten rock)", {}},
        {"Iron core: solid", {"iron", "core", "solid"}},
        {"2000 year old rocks", {"year", "old", "rocks"}},
        {"the video of a volcano", {}},
        {"old wooden fishing boats resting", {}},
        {"Planets in orbit", {}},
        {"lunar surface", {}},
        {"Caf\u00e9 tables", {"caf", "tables"}},
        {"\u2022 sun-dried mud bricks", {"sun", "dried", "mud", "bricks"}},
        {"  (3) fallen leaves \u2014 brown", {"fallen", "leaves"}},
        {"B) Moss carpet", {"moss", "carpet"}},  // an upper-case marker is no marker, and one letter no word
        {"Deep silence", {}},
        {"glowing embers", {"glowing", "embers"}},
        {"", {}},
    };
    for (const auto& [line, words] : cases) EXPECT_EQ(phrase_words(line), words) << line;
}

TEST(MeaningAnswers, PhrasesOfAnAnswer) {
    struct Case {
        std::string answer;
        std::size_t limit;
        bool people;
        Strings phrases;
    };
    // Phrases may stand on lines of their own or be parted by commas and semicolons. Repeats are
    // found after the words are normalised, so "Iron core" and "iron core!" count once. The hikers
    // are dropped unless people are allowed, and refused lines such as "Deep silence" give
    // nothing.
    const std::vector<Case> cases = {
        {"Iron core - solid\nMolten lava\n\nGlowing embers\nDeep silence",
         3,
         false,
         {"iron core", "molten lava", "glowing embers"}},
        {"iron core, molten lava; glowing embers", 3, false, {"iron core", "molten lava", "glowing embers"}},
        {"Iron core\r\niron core!", 3, false, {"iron core"}},
        {"Hikers on a mountain trail\nPine cones", 3, false, {"pine cones"}},
        {"Hikers on a mountain trail\nPine cones", 3, true, {"hikers mountain trail", "pine cones"}},
        {"Iron core\nMolten lava", 1, false, {"iron core"}},
        {"", 3, false, {}},
        {"Deep silence\nCalm feeling", 3, false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(phrases_from(c.answer, c.limit, c.people), c.phrases) << c.answer;
}

TEST(MeaningAnswers, TheQuestionAndTheNarrationByChunk) {
    // Runs of blanks, tabs and newlines in the passage become single spaces. The braces around
    // topic must come through untouched: a passage that happens to hold such a word is text and
    // not a place to fill in.
    const std::string q = prompt_for("  Iron core  ", "Deep\n below  the {topic}\tcrust ");
    EXPECT_EQ(
        q,
        "You pick stock footage for a calm documentary about: Iron core.\n"
        "Passage: \"Deep below the {topic} crust\"\n"
        "List 6 things a camera could FILM for this passage - objects, materials, places, animals, weather "
        "- each named in two to four words (the thing and how or where it looks). Only visible things, "
        "never feelings, ideas or motion words. One per line, nothing else.");
    // An empty topic is replaced by "the film", and the third argument sets how many things are
    // asked for, which is 6 when it is not given.
    EXPECT_THAT(prompt_for("", "x", 3),
                ::testing::StartsWith("You pick stock footage for a calm documentary about: the film.\n"));
    EXPECT_THAT(prompt_for("", "x", 3), HasSubstr("\nList 3 things"));

    standin_test::TempDir dir("meaning_chunks");
    EXPECT_TRUE(kvbase::steps::narration_passages(dir.path).empty());
    // The rule line is there but no CHUNK heading follows it, so there are still no passages.
    put(dir.path / "NARRATION SCRIPT.txt", "Paste below.\n" + std::string(24, '=') + "\n\n");
    EXPECT_TRUE(kvbase::steps::narration_passages(dir.path).empty());
    // Chunk 9 stands above the rule and is ignored. Chunk 1 comes twice below it, and the later
    // text replaces the earlier one instead of being added to it.
    put(dir.path / "NARRATION SCRIPT.txt",
        "CHUNK 9\nabove the rule\n" + std::string(24, '=') +
            "\nCHUNK 1\n  Grey trunks.  \n\nCHUNK 2\nFallen leaves.\nCHUNK 1\nLater.\n");
    const auto chunks = kvbase::steps::narration_passages(dir.path);
    EXPECT_EQ(chunks, (std::map<long long, std::string>{{1, "Later."}, {2, "Fallen leaves."}}));
    // Only the narration file is read.
    fs::remove(dir.path / "NARRATION SCRIPT.txt");
    put(dir.path / "plan" / "script.txt", "CHUNK 1\nplan text\n");
    EXPECT_TRUE(kvbase::steps::narration_passages(dir.path).empty());
}

TEST(MeaningCards, FingerprintsAndCards) {
    // The key depends on the topic and on the passage with its blanks evened out, so rewrapping a
    // narration keeps its key while another topic changes it. Kept readings are found by this key,
    // so a change in how it is made would cause every card to be asked again.
    EXPECT_EQ(fingerprint("Beech forest", "Grey trunks rise from fallen leaves."), "abbf8fa2a30c20a5");
    EXPECT_EQ(fingerprint("Beech forest", "  Grey trunks  rise\nfrom fallen leaves. "), "abbf8fa2a30c20a5");
    EXPECT_EQ(fingerprint("", "Grey trunks rise from fallen leaves."), "f52d781e2ef06649");
    EXPECT_EQ(fingerprint("For\u00eat", "Grey trunks rise from fallen leaves."), "5782802dea6ee1f1");

    // A card is a folder name with the indexes of all entries that carry it, listed where the name
    // first appears: b holds entries 0 and 5 and comes before a. Entries whose dir is absent,
    // empty or null belong to no card.
    const Json spec =
        Json::parse(R"([{"dir": "b"}, {"dir": "a"}, {}, {"dir": ""}, {"dir": null}, {"dir": "b"}])");
    const auto cards = cards_of(spec);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0], (std::pair<std::string, std::vector<std::size_t>>{"b", {0, 5}}));
    EXPECT_EQ(cards[1], (std::pair<std::string, std::vector<std::size_t>>{"a", {1}}));
    // An entry that is no object is an error and is not skipped like an entry without a folder.
    EXPECT_THROW(cards_of(Json::parse(R"([{"dir": "a"}, 5])")), std::invalid_argument);
}

// ---- merging -------------------------------------------------------------------------------------------

TEST(MeaningMerge, PlaceWordsFromTheFootageRules) {
    standin_test::TempDir dir("meaning_rules");
    EXPECT_TRUE(place_words(dir.path).empty());
    // Terms are split into single lower-case words, and wolves is stored along with its singular.
    // Only the two lists of places are read, so x from the other key must not turn up.
    put(dir.path / "plan" / "footage_rules.json",
        R"({"scenery_must": ["Desert", "sand dunes"], "habitat_terms": ["wolves den"], "other": ["x"]})");
    const WordSet places = place_words(dir.path);
    for (const char* w : {"desert", "dunes", "sand", "wolves", "wolf", "den"})
        EXPECT_EQ(places.count(w), 1u) << w;
    EXPECT_EQ(places.count("x"), 0u);
    // An empty record in the episode folder is passed over; a non-empty one is read first.
    put(dir.path / "footage_rules.json", "{}");
    EXPECT_EQ(place_words(dir.path).count("dunes"), 1u);
    // The episode's record replaces the plan's and is not added to it: the result is cave alone,
    // without desert or dunes. The byte order mark in front must not make the file unreadable.
    put(dir.path / "footage_rules.json", "\xEF\xBB\xBF{\"scenery_must\": [\"cave\"], \"habitat_terms\": []}");
    EXPECT_EQ(place_words(dir.path), (WordSet{"cave"}));
    // Text that is no JSON is passed over and the plan's rules are used again. Valid JSON of the
    // wrong shape, as in the next write, raises an error instead.
    put(dir.path / "footage_rules.json", "not json");
    EXPECT_EQ(place_words(dir.path).count("dunes"), 1u);
    put(dir.path / "footage_rules.json", "[1]");
    EXPECT_THROW(place_words(dir.path), std::invalid_argument);
}

TEST(MeaningMerge, MergedQueries) {
    const WordSet desert = {"desert", "dunes"};
    const WordSet cave = {"cave"};
    const Strings three = {"glowing threads", "wet rock walls", "dripping water"};
    struct Case {
        Strings own, phrases;
        WordSet places;
        bool apart;
        Strings want;
    };
    // The result holds at most four searches. "glowworm cave" keeps its place ahead of the
    // phrases, while "desert dunes", made of place words only, moves behind them. With apart set,
    // two of the plan's own searches come first and two phrases fill the rest. Blank and repeated
    // searches are dropped, but heron and Heron differ by case and both stay.
    const std::vector<Case> cases = {
        {{"desert dunes", "dune field"},
         {"camel caravan", "wind ripples on sand"},
         desert,
         false,
         {"camel caravan", "wind ripples on sand", "desert dunes", "dune field"}},
        {{"dunes of the desert"}, {"camel caravan"}, desert, false, {"dunes of the desert", "camel caravan"}},
        {{"glowworm cave", "cave ceiling", "dark cave"},
         three,
         cave,
         false,
         {"glowworm cave", "glowing threads", "wet rock walls", "dripping water"}},
        {{"glowworm cave", "cave ceiling", "dark cave"},
         three,
         cave,
         true,
         {"glowworm cave", "cave ceiling", "glowing threads", "wet rock walls"}},
        {{"sand rocks", "dune crest"},
         {"camel caravan"},
         {},
         false,
         {"camel caravan", "sand rocks", "dune crest"}},
        {{}, three, {}, false, three},
        {{"", "Desert sand", "camel caravan"},
         {"camel caravan", "oasis palms"},
         {"desert"},
         false,
         {"camel caravan", "oasis palms", "Desert sand"}},
        {{"heron", "heron", "Heron"}, {}, {}, false, {"heron", "Heron"}},
        {{}, {}, {}, false, {}},
    };
    for (const auto& c : cases) {
        // These copies are compared with the case after the call, so merged_queries may not
        // reorder or empty the lists it is given.
        const Strings own = c.own, phrases = c.phrases;
        EXPECT_EQ(merged_queries(c.own, c.phrases, c.places, c.apart), c.want)
            << (c.own.empty() ? "" : c.own.front());
        EXPECT_EQ(own, c.own);
        EXPECT_EQ(phrases, c.phrases);
    }
}

// ---- the read client -----------------------------------------------------------------------------------

struct Judge {
    // plan and log are paths inside dir, so dir must be declared before them.
    standin_test::TempDir dir{"meaning_judge"};
    fs::path plan = dir.path / "faults.json";
    fs::path log = dir.path / "read.log";
    std::unique_ptr<standin_test::Server> server;
    // The fault plan has to be on disk before the server starts, since its path is handed over on
    // the command line. Waiting until the server is up keeps the first question from meeting a
    // closed port.
    explicit Judge(const Json& faults = Json::object()) {
        faulted(faults);
        server =
            standin_test::Server::on_free_port("picture-judge/picture-judge", {"--faults", plan.string()});
        EXPECT_TRUE(server->wait_up());
    }
    // The tests call this while the server is running, and the next request follows the new plan.
    // The log path is put in again each time; without it a change of faults would also stop the
    // recording of requests.
    void faulted(Json faults) {
        faults["read_log"] = log.string();
        put(plan, faults.dump());
    }
    std::string url() const { return server->url(); }
    // The request log's lines, read and then emptied.
    std::vector<Json> requests() {
        // A log that does not exist reads as empty, so no requests and no file look the same.
        // Removing the file afterwards means each call returns only what was asked since the
        // previous one, and a bare call simply discards it.
        std::vector<Json> out;
        for (const auto& line : kv::text::split(kv::fs::read_text(log).value_or(""), "\n"))
            if (!line.empty()) out.push_back(Json::parse(line));
        fs::remove(log);
        return out;
    }
};

TEST(MeaningReadClient, SendsTheBatchAsOneRequest) {
    kv::http::LoopbackServer capture;
    std::vector<std::pair<std::string, std::string>> seen;  // path, body
    // The handler runs on the server's own thread while the test owns the list, so additions are
    // made under this lock.
    std::mutex lock;
    // The pattern accepts any path, so a request to a wrong address is recorded and then fails the
    // path check below, instead of being refused by the server.
    capture.server().Post(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> hold(lock);
        seen.emplace_back(req.path, req.body);
        EXPECT_EQ(req.get_header_value("Content-Type"), "application/json");
        // The answer's id is none of those asked, and there is a second key beside the answers.
        // The client has to return the answers mapping as it came, without matching ids, and drop
        // the rest.
        res.set_content(R"({"answers": {"c01": "x"}, "other": 1})", "application/json");
    });
    capture.start();
    Json prompts = Json::object();
    // c02 is put in before 1, and the request must keep that order. The accented letter must
    // travel as an ASCII escape, which the raw strings below spell out literally.
    prompts["c02"] = "Caf\u00e9 tables?";
    prompts["1"] = "second";
    AskOptions shaped;
    shaped.max_new = 12;
    shaped.grammar = "root ::= \"yes\"";
    // A base address with one slash, two slashes or none has to lead to the same /read path.
    EXPECT_EQ(ask_read(capture.url("/"), prompts), Json::parse(R"({"c01": "x"})"));
    EXPECT_EQ(ask_read(capture.url("//"), prompts, shaped), Json::parse(R"({"c01": "x"})"));
    EXPECT_EQ(ask_read(capture.url(), Json::object()), Json::parse(R"({"c01": "x"})"));
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [path, body] : seen) EXPECT_EQ(path, "/read");
    // The body is compared byte for byte, spaces included. max_new is 80 unless the caller sets
    // it, and grammar is left out entirely when it is empty. A mapping without questions is still
    // sent, with an empty list of items.
    EXPECT_EQ(seen[0].second,
              R"({"items": [{"id": "c02", "prompt": "Caf\u00e9 tables?"}, {"id": "1", "prompt": "second"}], )"
              R"("max_new": 80})");
    EXPECT_EQ(seen[1].second,
              R"({"items": [{"id": "c02", "prompt": "Caf\u00e9 tables?"}, {"id": "1", "prompt": "second"}], )"
              R"("max_new": 12, "grammar": "root ::= \"yes\""})");
    EXPECT_EQ(seen[2].second, R"({"items": [], "max_new": 80})");
    // Prompts must be a mapping from id to question. Any other shape is a mistake of the caller
    // and throws, unlike a failing judge, which yields no value.
    EXPECT_THROW(ask_read(capture.url(), Json::array({"a prompt"})), std::invalid_argument);
    EXPECT_THROW(ask_read(capture.url(), Json("a prompt")), std::invalid_argument);
}

TEST(MeaningReadClient, TheStandInJudgeReadsThePassageAndMisbehavesAsPlanned) {
    Judge judge;
    Json prompts = Json::object();
    // The first question is a real passage prompt and the second is not, which shows up as the
    // kinds meaning and other in the judge's log.
    prompts["a"] = prompt_for("Beech forest", "Grey trunks rise from fallen leaves, and the wind turns.");
    prompts["b"] = "What is this?";
    auto got = ask_read(judge.url(), prompts);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((*got)["a"], "grey trunks rise\nfallen leaves\nwind turns");
    EXPECT_TRUE((*got)["b"].is_string());
    auto asked = judge.requests();
    ASSERT_EQ(asked.size(), 1u);
    Json expected = Json::parse(R"({"kinds": ["meaning", "other"], "ids": ["a", "b"], "max_new": 80,
                                     "grammar": false})");
    expected["prompts"] = {prompts["a"], prompts["b"]};
    EXPECT_EQ(asked[0], expected);

    // A partial reply is passed on as it came.
    judge.faulted(Json{{"read_drop", {"b"}}, {"read_answer", {{"meaning", ""}}}});
    EXPECT_EQ(ask_read(judge.url(), prompts), Json::parse(R"({"a": ""})"));

    // Every failure is nothing.
    const std::vector<Json> failures = {
        {{"read_status", 500}},           {{"refuse", {"read"}}},   {{"read_reply", "not_json"}},
        {{"read_reply", "bad_utf8"}},     {{"read_reply", "list"}}, {{"read_reply", "no_answers"}},
        {{"read_reply", "answers_list"}},
    };
    for (const auto& f : failures) {
        judge.faulted(f);
        EXPECT_FALSE(ask_read(judge.url(), prompts).has_value()) << f.dump();
    }
    judge.faulted(Json{{"hang", {"read"}}});
    AskOptions quick;
    // The judge never answers here, so only this limit of 0.3 seconds ends the call. The clock
    // check shows that the limit is applied and that a longer default is not waited out.
    quick.timeout = 0.3;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ask_read(judge.url(), prompts, quick).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kv_test::SOON);
}

TEST(MeaningReadClient, AnAnswerPastTheDeepestLevelIsLeftOutAndNamed) {
    // The reply and its answers are two levels; the judge nests the answer `depth` lists below them.
    Judge judge;
    const Json prompts = {{"a", prompt_for("Beech forest", "Grey trunks rise from fallen leaves, and the wind turns.")},
                          {"b", "Which way is north?"},
                          {"c", prompt_for("Beech forest", "Moss covers the northern bark.")}};
    struct Case {
        int levels;
        std::vector<std::string> kept, lost;
    };
    // The first two cases stand on either side of the limit: at 5000 levels the answer is kept and
    // at 5001 it is lost. The third is far beyond it, where reading level by level through
    // recursion could exhaust the stack.
    for (const Case& c : {Case{5000, {"a", "b", "c"}, {}}, Case{5001, {"a", "c"}, {"b"}},
                          Case{300000, {"a", "c"}, {"b"}}}) {
        // Two levels are already taken by the reply and its answers mapping, so 5000 levels in all
        // means an answer of 4998 nested lists.
        judge.faulted(Json{{"read_nested", {{"ids", {"b"}}, {"depth", c.levels - 2}}}});
        std::vector<std::string> lost;
        AskOptions options;
        // The options hold only a pointer to this list, so it has to live until ask_read returns.
        // The ids of answers that were left out are added to it.
        options.unreadable = &lost;
        const auto got = ask_read(judge.url(), prompts, options);
        ASSERT_TRUE(got.has_value()) << c.levels;
        std::vector<std::string> kept;
        for (auto it = got->begin(); it != got->end(); ++it) {
            kept.push_back(it.key());
            // An answer that was cut away must be gone from the mapping. A discarded placeholder
            // left under its key would look like an answer to code that only checks whether the id
            // is there.
            EXPECT_FALSE(it.value().is_discarded()) << c.levels << " " << it.key();
        }
        EXPECT_EQ(kept, c.kept) << c.levels;
        EXPECT_EQ(lost, c.lost) << c.levels;
        EXPECT_EQ((*got)["a"], "grey trunks rise\nfallen leaves\nwind turns") << c.levels;
    }
}

TEST(MeaningReadClient, AClosedPortIsNothingAtOnce) {
    const int port = standin_test::free_port();
    const auto start = std::chrono::steady_clock::now();
    // Nothing listens on the port, so the connection is refused, and the call must return then and
    // not wait for its timeout.
    EXPECT_FALSE(ask_read("http://127.0.0.1:" + std::to_string(port), Json::object()).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kv_test::SOON);
}

TEST(MeaningReadClient, CtrlCDuringTheWaitReachesTheCaller) {
    kv::install_sigint_handler();
    Judge judge(Json{{"hang", {"read"}}});
    // The pause lets the request reach the hanging judge first, so the interrupt arrives during
    // the wait and not before it.
    std::thread press([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        kv::simulate_interrupt();
    });
    // This is an EXPECT so that the test goes on to the join even when it fails; destroying a
    // thread that is still joinable ends the whole program.
    EXPECT_THROW(ask_read(judge.url(), Json::object()), kv::Interrupted);
    press.join();
    // Cleared only after the join, when the interrupt has certainly been raised. Otherwise it
    // could stay pending and reach a later test in the same process.
    kv::acknowledge_interrupts();
}

// ---- the card pass -------------------------------------------------------------------------------------

// An episode folder with its narration (below a rule line) and its installed plan.
struct Episode {
    // The paths below are built from dir and from ep, so these four members have to keep their
    // order.
    standin_test::TempDir dir{"meaning_ep"};
    fs::path ep = dir.path / "Episode1";
    fs::path spec = ep / "spec.json";
    fs::path record = ep / "plan" / "meaning.json";

    // Chunks are numbered from 1, so the first text becomes CHUNK 1 and matches an entry whose
    // chunk is 1. The whole file is rewritten on each call, which is how the tests change a
    // passage between runs.
    void narration(const std::vector<std::string>& chunks) {
        std::string text = "Paste the narration below the line.\n" + std::string(30, '=') + "\n";
        for (std::size_t i = 0; i < chunks.size(); ++i)
            text += "CHUNK " + std::to_string(i + 1) + "\n" + chunks[i] + "\n\n";
        put(ep / "NARRATION SCRIPT.txt", text);
    }
    // Writing the plan again puts back entries without any merged searches, as a fresh build would
    // leave them.
    void plan(const Json& entries) { put(spec, entries.dump(2)); }
    // The passages as the clips step reads them for the pass.
    Passages passages() const { return kvbase::steps::narration_passages(ep); }
};

// Nine cards, one chunk each, the last passage 3000 characters long.
std::vector<std::string> nine_passages() {
    std::vector<std::string> out = {
        "Grey trunks rise from fallen leaves.", "A woodpecker drums on a dead branch.",
        "Moss covers the northern bark.",       "Red deer graze the clearing at first light.",
        "Hikers cross the mountain trail.",     "Beech nuts lie scattered in the leaf litter.",
        "Frost silvers the bracken fronds.",    "A stream cuts through mossy boulders.",
    };
    std::string long_one;
    while (long_one.size() < 3000) long_one += "Tall beech columns hold green canopy light. ";
    // The text is plain ASCII, so cutting 3000 bytes gives 3000 characters, well beyond the part
    // of a passage that is used.
    out.push_back(long_one.substr(0, 3000));
    return out;
}

Json nine_cards() {
    Json spec = Json::array();
    for (int i = 1; i <= 9; ++i) {
        Json e = Json::object();
        e["dir"] = fmt::format("c{:02d}_card", i);
        e["chunk"] = i;
        e["queries"] = Json::array({fmt::format("beech forest {}", i), "forest floor"});
        // Only the fifth card allows people, and its passage is the one about hikers, so its
        // phrases depend on this flag being passed along.
        if (i == 5) e["people"] = true;
        spec.push_back(e);
    }
    return spec;
}

TEST(MeaningPass, WritesBothFilesAsSpecified) {
    Judge judge(Json{{"read_answer", {{"meaning", "Caf\u00e9 tables\nGrey trunks\nFallen leaves"}}}});
    Episode e;
    e.narration({"Grey trunks rise from fallen leaves.", "A woodpecker drums on a dead branch."});
    // The entry with an empty dir belongs to no card and must be written back unchanged in its
    // place. The last one gives its chunk as text, which finds passage 2 and is also written back
    // as text.
    e.plan(Json::parse(R"([
        {"dir": "c01_beech", "chunk": 1, "title": "For\u00eat", "queries": ["beech forest", "forest floor"]},
        {"dir": "", "chunk": 2},
        {"dir": "c02_woodpecker", "chunk": "2", "people": false, "queries": ["woodpecker"],
         "lexicon_queries": ["woodpecker", "dead tree"]}])"));
    Strings said;
    // The topic is the argument given here; together with the first passage it gives the same key
    // as in the fingerprint test, which is the one expected in the record below.
    const auto summary = refine_spec(e.ep, e.passages(), "For\u00eat", judge.url(),
                                     [&](const std::string& line) { said.push_back(line); });
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(*summary, Json::parse(R"({"cards": 2, "asked": 2, "kept": 0, "changed": 2, "phrases": {
        "c01_beech": ["caf tables", "grey trunks", "fallen leaves"],
        "c02_woodpecker": ["caf tables", "grey trunks", "fallen leaves"]}})"));
    EXPECT_EQ(said, (Strings{"  reading the meaning of 2 passages through the picture judge ...",
                             "    c01_beech                  caf tables | grey trunks | fallen leaves",
                             "    c02_woodpecker             caf tables | grey trunks | fallen leaves"}));
    const std::string phrases = "[\n    \"caf tables\",\n    \"grey trunks\",\n    \"fallen leaves\"\n   ]";
    // The record is compared byte for byte: one space of indentation, the answer in full with its
    // accent escaped, and no newline at the end. The phrases stand beside the answer they were
    // taken from.
    EXPECT_EQ(read(e.record),
              "{\n \"version\": 1,\n \"cards\": {\n  \"c01_beech\": {\n   \"key\": \"5782802dea6ee1f1\",\n"
              "   \"phrases\": " +
                  phrases +
                  ",\n   \"answer\": \"Caf\\u00e9 tables\\nGrey trunks\\nFallen leaves\"\n"
                  "  },\n  \"c02_woodpecker\": {\n   \"key\": \"df93fa9a761d2e3a\",\n   \"phrases\": " +
                  phrases +
                  ",\n   \"answer\": \"Caf\\u00e9 tables\\nGrey trunks\\nFallen leaves\"\n  }\n }\n}");
    // With three phrases there is room for only one of the plan's searches, so "forest floor"
    // drops out of queries. It survives in lexicon_queries, which is filled with the plan's own
    // searches where an entry has none and left alone where it is already there, as with "dead
    // tree".
    EXPECT_EQ(read(e.spec), R"([
  {
    "dir": "c01_beech",
    "chunk": 1,
    "title": "For\u00eat",
    "queries": [
      "beech forest",
      "caf tables",
      "grey trunks",
      "fallen leaves"
    ],
    "lexicon_queries": [
      "beech forest",
      "forest floor"
    ],
    "meaning": [
      "caf tables",
      "grey trunks",
      "fallen leaves"
    ]
  },
  {
    "dir": "",
    "chunk": 2
  },
  {
    "dir": "c02_woodpecker",
    "chunk": "2",
    "people": false,
    "queries": [
      "woodpecker",
      "caf tables",
      "grey trunks",
      "fallen leaves"
    ],
    "lexicon_queries": [
      "woodpecker",
      "dead tree"
    ],
    "meaning": [
      "caf tables",
      "grey trunks",
      "fallen leaves"
    ]
  }
])");
}

TEST(MeaningPass, AsksInSlicesOnceAndAgainOnlyForWhatChanged) {
    Judge judge;
    Episode e;
    auto passages_now = nine_passages();
    e.narration(passages_now);
    e.plan(nine_cards());
    Strings said;
    const Say say = [&](const std::string& line) { said.push_back(line); };

    auto first = refine_spec(e.ep, e.passages(), "Beech forest", judge.url(), say);
    ASSERT_TRUE(first.has_value());
    auto asked = judge.requests();
    // Nine cards go out as a slice of eight and a slice of one.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0]["ids"].size(), 8u);
    EXPECT_EQ(asked[1]["ids"], Json::array({"c09_card"}));
    EXPECT_EQ(asked[0]["max_new"], 80);
    EXPECT_EQ(asked[0]["grammar"], false);
    EXPECT_EQ((*first)["asked"], 9);
    EXPECT_EQ(said.front(), "  reading the meaning of 9 passages through the picture judge ...");
    // One heading and one line for each of the nine cards.
    EXPECT_EQ(said.size(), 10u);
    // The judge's own words reach the searches; the people phrase only the people card.
    const Json spec = Json::parse(read(e.spec));
    EXPECT_EQ(spec[0]["meaning"], Json::parse(R"(["grey trunks rise", "fallen leaves"])"));
    // Two phrases leave room for both of the plan's searches: the first one leads, the phrases
    // follow and the other comes last, which makes four.
    EXPECT_EQ(spec[0]["queries"], Json::parse(R"(["beech forest 1", "grey trunks rise", "fallen leaves",
                                                   "forest floor"])"));
    EXPECT_EQ(spec[4]["meaning"], Json::parse(R"(["hikers cross", "mountain trail"])"));
    const std::string spec_bytes = read(e.spec), record_bytes = read(e.record);

    // A second run asks nothing, says nothing, writes nothing.
    const auto spec_time = fs::last_write_time(e.spec), record_time = fs::last_write_time(e.record);
    said.clear();
    auto second = refine_spec(e.ep, e.passages(), "Beech forest", judge.url(), say);
    EXPECT_TRUE(judge.requests().empty());
    EXPECT_TRUE(said.empty());
    EXPECT_EQ((*second)["asked"], 0);
    EXPECT_EQ((*second)["kept"], 9);
    EXPECT_EQ((*second)["changed"], 0);
    // Equal contents would not show a needless rewrite, so the times of the files are compared
    // instead.
    EXPECT_EQ(fs::last_write_time(e.spec), spec_time);
    EXPECT_EQ(fs::last_write_time(e.record), record_time);

    // A change after character 1400 asks nothing; one changed passage asks that card alone.
    passages_now[8][2000] = '#';
    // Only this card's key changes. The edit of the ninth passage lies beyond the part the key is
    // made from, so its kept reading still holds.
    passages_now[2] = "Moss covers the southern bark.";
    e.narration(passages_now);
    said.clear();
    auto third = refine_spec(e.ep, e.passages(), "Beech forest", judge.url(), say);
    asked = judge.requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["ids"], Json::array({"c03_card"}));
    EXPECT_EQ(said.front(),
              "  reading the meaning of 1 passage through the picture judge (8 read before) ...");
    EXPECT_EQ((*third)["kept"], 8);

    // A spec.json the build wrote afresh is merged again from the kept readings, without a question.
    passages_now[2] = "Moss covers the northern bark.";
    e.narration(passages_now);
    // The record now holds a reading of the southern bark, so putting the passage back asks that
    // card once more. This run brings the record back to its first state, and the request it
    // causes is discarded on the next line.
    refine_spec(e.ep, e.passages(), "Beech forest", judge.url());
    judge.requests();
    e.plan(nine_cards());
    said.clear();
    auto rebuilt = refine_spec(e.ep, e.passages(), "Beech forest", judge.url(), say);
    EXPECT_TRUE(judge.requests().empty());
    EXPECT_TRUE(said.empty());
    // All nine entries change although nothing is asked, because the fresh plan lacks the merged
    // searches. The result must equal the first run's file to the byte, so merging the same
    // readings has to give the same outcome each time.
    EXPECT_EQ((*rebuilt)["changed"], 9);
    EXPECT_EQ(read(e.spec), spec_bytes);
    EXPECT_EQ(read(e.record), record_bytes);

    // A record of another version asks every card again.
    put(e.record, R"({"version": 2, "cards": {}})");
    refine_spec(e.ep, e.passages(), "Beech forest", judge.url());
    // Nine cards asked again make two slices, and the rebuilt record is the same as before.
    EXPECT_EQ(judge.requests().size(), 2u);
    EXPECT_EQ(read(e.record), record_bytes);
}

// A scripted asker: answers every question with `answer` except the slices and ids it is told to fail.
struct Scripted {
    std::vector<Json> asked;
    // Slices are counted from 1, because the prompts are stored in asked before its size is looked
    // up here.
    std::set<std::size_t> silent_slices;
    // Ids in this set get no answer at all. The word null is a switch and not an id: it makes the
    // answer for c01_card a JSON null.
    std::set<std::string> left_out;
    std::string answer = "Grey trunks\nFallen leaves";
    Asker asker() {
        // The function keeps a pointer to this object, so the Scripted must outlive the call that
        // uses it.
        return [this](const std::string&, const Json& prompts, const AskOptions& o) -> std::optional<Json> {
            // The pass has to ask with these settings each time: 80 for the length, 600 seconds of
            // patience and no grammar.
            EXPECT_EQ(o.max_new, 80);
            EXPECT_EQ(o.timeout, 600.0);
            EXPECT_TRUE(o.grammar.empty());
            asked.push_back(prompts);
            // A silent slice with an odd number returns no value and one with an even number
            // returns an empty mapping, so {1, 2} covers both ways of not answering.
            if (silent_slices.count(asked.size()))
                return asked.size() % 2 ? std::nullopt : std::optional(Json::object());
            Json out = Json::object();
            for (auto it = prompts.begin(); it != prompts.end(); ++it)
                if (!left_out.count(it.key())) out[it.key()] = answer;
            if (left_out.count("null")) out["c01_card"] = nullptr;
            return out;
        };
    }
};

TEST(MeaningPass, SlicesTheJudgeDidNotAnswerAreAskedOnTheNextRun) {
    Episode e;
    e.narration(nine_passages());
    e.plan(nine_cards());
    Strings said;
    const Say say = [&](const std::string& line) { said.push_back(line); };
    {
        Scripted s;
        s.silent_slices = {1, 2};  // no value, then an empty mapping
        auto summary = refine_spec(e.ep, e.passages(), "Beech forest", "http://judge", say, s.asker());
        EXPECT_EQ(
            said,
            (Strings{"  reading the meaning of 9 passages through the picture judge ...",
                     "  the picture judge did not answer for 8 passages - their plan's own searches stand",
                     "  the picture judge did not answer for 1 passage - their plan's own searches stand"}));
        EXPECT_EQ((*summary)["asked"], 0);
        // With no reading to keep, the record is not even created, and the next run starts from
        // all nine cards.
        EXPECT_FALSE(fs::exists(e.record));
    }
    {
        Scripted s;
        s.silent_slices = {2};
        s.left_out = {"c02_card", "null"};
        said.clear();
        auto summary = refine_spec(e.ep, e.passages(), "Beech forest", "http://judge", say, s.asker());
        // The line about the silent second slice comes before the cards of the first, so the lines
        // for the cards are written only after the asking is done.
        EXPECT_EQ(said[1],
                  "  the picture judge did not answer for 1 passage - their plan's own searches stand");
        EXPECT_EQ(said[2], "    c03_card                   grey trunks | fallen leaves");
        // The heading, the one notice and six cards. The null answer and the missing one get no
        // line of their own.
        EXPECT_EQ(said.size(), 8u);
        EXPECT_EQ((*summary)["asked"], 6);  // c01 answered null, c02 left out, c09 in the silent slice
        const Json record = Json::parse(read(e.record));
        EXPECT_FALSE(record["cards"].contains("c01_card"));
        EXPECT_FALSE(record["cards"].contains("c02_card"));
        EXPECT_TRUE(record["cards"].contains("c03_card"));
    }
    {
        Scripted s;
        // The judge answers, but no phrase can be taken from it. That still counts as a reading,
        // unlike a missing answer, and it is stored so that the card is not asked about again.
        s.answer = "Deep silence";
        said.clear();
        auto summary = refine_spec(e.ep, e.passages(), "Beech forest", "http://judge", say, s.asker());
        // Only the three cards without a reading are left, c01, c02 and c09, and they fit into one
        // slice.
        ASSERT_EQ(s.asked.size(), 1u);
        EXPECT_EQ(s.asked[0].size(), 3u);
        EXPECT_EQ(said[0],
                  "  reading the meaning of 3 passages through the picture judge (6 read before) ...");
        EXPECT_EQ(said[1],
                  "    c01_card                   (nothing a camera can film - its own searches stand)");
        const Json spec = Json::parse(read(e.spec));
        // An empty list is written to mark the card as read, while its searches stay those of the
        // plan.
        EXPECT_EQ(spec[0]["meaning"], Json::array());
        EXPECT_EQ(spec[0]["queries"], Json::parse(R"(["beech forest 1", "forest floor"])"));
        EXPECT_EQ((*summary)["phrases"]["c01_card"], Json::array());
        EXPECT_EQ(Json::parse(read(e.record))["cards"]["c01_card"]["answer"], "Deep silence");
    }
}

TEST(MeaningPass, AnAnswerNestedTooDeepCostsItsOwnCardAlone) {
    // One answer runs away into nested lists beside good ones in the first slice; the last card is asked in a
    // slice of its own and its answer runs away too.
    for (const int depth : {4999, 6000, 300000}) {
        Judge judge(Json{{"read_nested", {{"ids", {"c02_card", "c09_card"}}, {"depth", depth}}}});
        Episode e;
        e.narration(nine_passages());
        e.plan(nine_cards());
        Strings said;
        const auto summary = refine_spec(e.ep, e.passages(), "Beech forest", judge.url(),
                                         [&](const std::string& line) { said.push_back(line); });
        ASSERT_TRUE(summary.has_value()) << depth;
        // The two unreadable answers are included in this count, whereas cards the judge was
        // silent about are not.
        EXPECT_EQ((*summary)["asked"], 9) << depth;
        const std::string lost = "(its answer could not be read - its own searches stand)";
        EXPECT_THAT(said, ::testing::Contains("    c02_card                   " + lost)) << depth;
        EXPECT_THAT(said, ::testing::Contains("    c09_card                   " + lost)) << depth;
        // The second slice holds nothing but an unreadable answer, and it must still not be
        // reported as a judge that did not answer.
        EXPECT_THAT(said, ::testing::Not(::testing::Contains(::testing::HasSubstr("did not answer"))))
            << depth;
        const Json cards = Json::parse(read(e.record))["cards"];
        for (const char* kept : {"c01_card", "c03_card", "c08_card"})
            EXPECT_TRUE(cards.contains(kept)) << depth;
        EXPECT_FALSE(cards.contains("c02_card")) << depth;
        EXPECT_FALSE(cards.contains("c09_card")) << depth;
        // The lines stand in the order the cards were asked.
        const auto at = [&](const std::string& card) {
            // This gives the position of the first line that starts with the card's name. A card
            // without a line gives the size of the list, which would sort it after all the others.
            return std::find_if(said.begin(), said.end(),
                                [&](const std::string& l) { return l.rfind("    " + card, 0) == 0; }) -
                   said.begin();
        };
        EXPECT_LT(at("c01_card"), at("c02_card"));
        EXPECT_LT(at("c02_card"), at("c03_card"));
        EXPECT_LT(at("c08_card"), at("c09_card"));

        // Not kept, so the next run asks the two again and nothing else.
        judge.faulted(Json::object());
        // A nullptr in place of the reporting function is allowed and makes the run silent.
        const auto again = refine_spec(e.ep, e.passages(), "Beech forest", judge.url(), nullptr);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ((*again)["asked"], 2) << depth;
        EXPECT_EQ((*again)["kept"], 7) << depth;
    }
}

TEST(MeaningPass, NothingToRefine) {
    Episode e;
    Scripted s;
    EXPECT_FALSE(refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker()).has_value());  // no spec.json
    // An empty list, an empty object and unreadable text all mean there is no plan to work on, so
    // the result is no value and not an exception.
    for (const std::string bad : {"[]", "{}", "not json"}) {
        put(e.spec, bad);
        e.narration({"Grey trunks."});
        EXPECT_FALSE(refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker()).has_value()) << bad;
    }
    e.plan(nine_cards());
    fs::remove(e.ep / "NARRATION SCRIPT.txt");
    EXPECT_FALSE(refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker()).has_value());
    // No entry has a card: every count 0, nothing written.
    e.narration({"Grey trunks."});
    // There is a plan here, but no entry names a folder. The result is therefore a summary of
    // zeros, which a caller can tell from the missing value above.
    e.plan(Json::parse(R"([{"chunk": 1}, {"dir": ""}])"));
    const std::string before = read(e.spec);
    auto summary = refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker());
    EXPECT_EQ(*summary, Json::parse(R"({"cards": 0, "asked": 0, "kept": 0, "changed": 0, "phrases": {}})"));
    EXPECT_EQ(read(e.spec), before);
    EXPECT_FALSE(fs::exists(e.record));
    EXPECT_TRUE(s.asked.empty());
}

TEST(MeaningPass, ChunksReadAsWholeNumbersAndPassagesJoined) {
    Episode e;
    e.narration({"One.", "Two.", "Three."});
    // Text is trimmed and may carry a plus sign, 2.9 is cut down to 2 and true counts as 1. "1_0"
    // finds no passage here but raises no error either, and null or empty text simply means no
    // chunk.
    const std::vector<std::pair<Json, std::string>> cases = {{" 2 ", "Two."}, {"+3", "Three."}, {2.9, "Two."},
                                                             {true, "One."},  {"1_0", ""},      {nullptr, ""},
                                                             {"", ""}};
    for (const auto& [chunk, text] : cases) {
        Json entry = {{"dir", "c01"}, {"chunk", chunk}};
        e.plan(Json::array({entry}));
        // Two of the cases lead to the same passage for the same card. With the record left in
        // place, the second would find its key there and ask nothing.
        fs::remove(e.record);
        Scripted s;
        refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker());
        if (text.empty()) {
            EXPECT_TRUE(s.asked.empty()) << chunk.dump();
        } else {
            ASSERT_EQ(s.asked.size(), 1u) << chunk.dump();
            EXPECT_THAT(s.asked[0]["c01"].get<std::string>(), HasSubstr("Passage: \"" + text + "\""))
                << chunk.dump();
        }
    }
    // Two entries of one card apart from each other join their chunks in order; a chunk without text
    // leaves two blanks, asked and keyed as one.
    e.plan(Json::parse(R"([{"dir": "a", "chunk": 3}, {"dir": "b", "chunk": 1}, {"dir": "a", "chunk": 9},
                           {"dir": "a", "chunk": 1}])"));
    fs::remove(e.record);
    Scripted s;
    refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker());
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_THAT(s.asked[0]["a"].get<std::string>(), HasSubstr("Passage: \"Three. One.\""));
    EXPECT_EQ(Json::parse(read(e.record))["cards"]["a"]["key"], fingerprint("t", "Three.  One."));
}

TEST(MeaningPass, PassagesAndAnswersAreCutByCharacters) {
    Episode e;
    std::string passage;
    // Each of these letters takes two bytes, so the passage has 1500 characters in 3000 bytes, and
    // a cut by bytes would come out at half the intended length.
    for (int i = 0; i < 1500; ++i) passage += "\u00e9";
    e.narration({passage});
    e.plan(Json::parse(R"([{"dir": "c01", "chunk": 1}])"));
    Scripted s;
    // The stored answer is limited to 400 characters: 399 of x and a single accented letter, 401
    // bytes in all. A cut after 400 bytes would split that letter and leave invalid UTF-8.
    s.answer = std::string(399, 'x');
    for (int i = 0; i < 200; ++i) s.answer += "\u00e8";
    refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker());
    ASSERT_EQ(s.asked.size(), 1u);
    // PASSAGE_CHARS counts characters, so the expected text is twice as many bytes. The same
    // shortened text is used for the question and for the key.
    const std::string cut = passage.substr(0, 2 * PASSAGE_CHARS);
    EXPECT_THAT(s.asked[0]["c01"].get<std::string>(), HasSubstr("Passage: \"" + cut + "\"\n"));
    const Json record = Json::parse(read(e.record));
    EXPECT_EQ(record["cards"]["c01"]["key"], fingerprint("t", cut));
    EXPECT_EQ(record["cards"]["c01"]["answer"], std::string(399, 'x') + "\u00e8");
}

TEST(MeaningPass, ContentOfTheWrongShapeStopsThePassAndChangesNothing) {
    struct Case {
        std::string file, text, names;
    };
    // Entries are counted from 1 in these messages, so the stray 5 at index 1 is called entry 2.
    // Where two files share a name, the message has to say which of them it was.
    const std::vector<Case> cases = {
        {"spec.json", R"([{"dir": "c01_card", "chunk": 1}, 5])", "entry 2 is not an object"},
        {"spec.json", R"([{"dir": "c01_card", "chunk": "one"}])",
         "entry 1 has a chunk that is not a whole number"},
        {"spec.json", R"([{"dir": "c01_card", "chunk": [1]}])", "entry 1 has a chunk"},
        {"plan/meaning.json", "[1]", "meaning.json: the meaning record is neither an object nor empty"},
        {"plan/meaning.json", "5", "meaning.json"},
        {"footage_rules.json", R"(["desert"])", "footage_rules.json: the footage rules are neither"},
        {"plan/footage_rules.json", "\"desert\"", "plan/footage_rules.json"},
    };
    for (const auto& c : cases) {
        Episode e;
        e.narration(nine_passages());
        e.plan(nine_cards());
        // This comes after plan, so in the cases that name spec.json it replaces the good plan
        // just written.
        put(e.ep / c.file, c.text);
        // Taken after the faulty file is in place, so the checks below mean that the pass leaves
        // even that file as it found it.
        const std::string spec = read(e.spec), record = read(e.record);
        Scripted s;
        // The exception is caught by hand because its message is checked too, and a call that
        // returns normally has to be reported as a failure.
        try {
            refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker());
            ADD_FAILURE() << c.text;
        } catch (const std::invalid_argument& err) {
            EXPECT_THAT(err.what(), HasSubstr(c.names)) << c.text;
        }
        // The faults must be found before the first question goes out, also when they sit in a
        // later entry or in the footage rules, so that no work of the judge is thrown away.
        EXPECT_TRUE(s.asked.empty()) << c.text;
        EXPECT_EQ(read(e.spec), spec) << c.text;
        EXPECT_EQ(read(e.record), record) << c.text;
    }
    // An empty record counts as none; a record without a card mapping is started afresh.
    for (const std::string empty : {"{}", "[]", "0", "\"\"", R"({"version": 1, "cards": []})"}) {
        Episode e;
        e.narration({"Grey trunks."});
        e.plan(Json::parse(R"([{"dir": "c01", "chunk": 1}])"));
        put(e.record, empty);
        Scripted s;
        // In each of these cases the single card is asked about, so the empty or unusable record
        // neither stops the pass nor passes for a reading.
        EXPECT_EQ((*refine_spec(e.ep, e.passages(), "t", "u", nullptr, s.asker()))["asked"], 1) << empty;
    }
}

}  // namespace
