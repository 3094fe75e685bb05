// The seeing route against the stand-in larger judge: the look exchange and the switch, the shot numbers, the
// links seen and picked for no sentence, the place questions, the candidates side by side and the script's
// sentences in order.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "common/interrupt.h"
#include "toolkit/stockreel/seeing_fixture.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/seeing.h"

namespace {

using namespace judging_test;
using pool_test::said;
using Shots = std::vector<std::pair<std::int64_t, std::string>>;

// Numbers are kept in the order of the answer, each once, and only from 1 to n: "2, 2, 9, 10" of 8
// shots gives {2}. "10, 2" of 12 shows that a number of two digits is read whole, "03" that a
// leading zero does not matter, and the 23-digit number that one too large for an integer is
// passed over while the 1 behind it still counts.
TEST(Picked, ShotNumbersOfAnAnswer) {
    struct Case {
        const char* answer;
        std::int64_t n;
        std::vector<std::int64_t> out;
    };
    const Case cases[] = {{"3, 1", 8, {3, 1}}, {"0", 8, {}},        {"2, 2, 9, 10", 8, {2}},
                          {"", 8, {}},         {"10, 2", 12, {10, 2}}, {"03", 5, {3}},
                          {"99999999999999999999999, 1", 8, {1}}};
    for (const auto& c : cases) EXPECT_EQ(_picked(c.answer, c.n), c.out) << c.answer;
    // A missing answer comes as a null pointer and picks nothing; an answer that is a JSON number
    // instead of text is read as that shot.
    EXPECT_TRUE(_picked(static_cast<const Json*>(nullptr), 8).empty());
    const Json number = 4;
    EXPECT_EQ(_picked(&number, 8), (std::vector<std::int64_t>{4}));
}

// A look that brings no answer returns an empty object, whatever the cause, so callers need no
// second way to learn of a failure. Only a server that lacks the exchange switches the route off;
// a judge that is off, empty or slow does not reach that line of output.
TEST(Look, TheExchangeAndTheSwitch) {
    {
        SCOPED_TRACE("nothing to ask sends nothing");
        SeeingRun run;
        EXPECT_TRUE(_look({}).empty());
        EXPECT_TRUE(run.looks(0).empty());
        EXPECT_TRUE(_seeing());
    }
    {
        SCOPED_TRACE("no judge");
        SeeingRun run;
        state().JUDGE.on = false;
        EXPECT_TRUE(_look({{"g0", "owls", {picture("owl")}}}).empty());
        EXPECT_TRUE(run.looks(0).empty());
    }
    // Both statuses mean that the server does not know the exchange. The first look turns the
    // route off, so _seeing() is false from then on, and the second look returns empty as well.
    for (const Json& faults : {Json{{"look_404", true}}, Json{{"look_status", 501}}}) {
        SCOPED_TRACE(faults.dump());
        SeeingRun run(faults);
        const std::string out = said([&] {
            EXPECT_TRUE(_look({{"g0", "owls", {picture("owl")}}}).empty());
            EXPECT_FALSE(_seeing());
            EXPECT_TRUE(_look({{"g0", "owls", {picture("owl")}}}).empty());
        });
        const std::string line = fmt::format(
            "  picture judge: it cannot look at several pictures at once ({}) - the words decide this Run\n",
            faults.contains("look_404") ? 404 : 501);
        // Compared whole, not searched for: two looks were made, so this also proves that the
        // message comes once and not with each look.
        EXPECT_EQ(out, line);
    }
    {
        SCOPED_TRACE("the body, and an empty answer still counted in seconds");
        // The scripted turn serves the first look only. The later look in this block is answered
        // from the pictures themselves, which is why it can expect a real pick.
        SeeingRun run(Json{{"look_turns", {"empty"}}});
        const double before = state().JUDGE.seconds;
        EXPECT_TRUE(_look({{"g0", "owls", {picture("owl"), picture("fox")}}, {"g1", "fox", {picture("fox")}}}).empty());
        EXPECT_GT(state().JUDGE.seconds, before);
        const auto looks = run.looks(1);
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_EQ(looks[0]["ids"], Json::array({"g0", "g1"}));
        // One request carries both groups, and this is the number of pictures in each: two for g0,
        // one for g1, in the order of the ids.
        EXPECT_EQ(looks[0]["images"], Json::array({2, 1}));
        EXPECT_EQ(looks[0]["max_new"], 24);
        EXPECT_EQ(looks[0]["grammar"], std::string(PICK_GRAMMAR));
        // The answer is the place of the picture within its group, counted from 1: the owl stands
        // second, behind the fox, so it is "2".
        EXPECT_EQ(_look({{"g0", "the owl", {picture("fox"), picture("owl")}}}), (Json{{"g0", "2"}}));
    }
    {
        SCOPED_TRACE("a judge that hangs");
        SeeingRun run(Json{{"hang", {"look"}}});
        seeing_waits().look = 0.5;
        EXPECT_TRUE(_look({{"g0", "owls", {picture("owl")}}}).empty());
    }
}

// Ctrl+C must break a look that is still waiting, as an exception and not as an empty answer, or a
// caller would take it for a judge without an opinion and go on.
TEST(Look, CtrlCEndsALook) {
    SeeingRun run(Json{{"hang", {"look"}}});
    // Installed before the thread starts: without a handler SIGINT would end the whole test
    // program.
    kv::install_sigint_handler();
    std::thread press([] {
        // The pause lets the main thread get into the hanging look, so that the signal arrives
        // during the wait and not before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGINT);
    });
    EXPECT_THROW(_look({{"g0", "owls", {picture("owl")}}}), kv::Interrupted);
    press.join();
}

// The file counts only as version 2 with "links" as an object, and a byte-order mark makes it
// unreadable. Loading marks each key as used: an http link goes to USED_URLS, a stock id such as
// "pexels:9" to USED_IDS.
TEST(SeenNo, LoadedLinksAreSpentAndWrittenBack) {
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"version 1", R"({"version": 1, "links": {"pexels:9": "a/01.mp4"}})", false},
        {"links a list", R"({"version": 2, "links": ["pexels:9"]})", false},
        {"a byte-order mark", "\xEF\xBB\xBF{\"version\": 2, \"links\": {\"pexels:9\": \"a/01.mp4\"}}", false},
        {"no file", "", false},
        {"an http link and a stock id", R"({"version": 2, "links": {"https://x/video-files/9/a.mp4": "a/01.mp4", "pexels:9": "a/01.mp4"}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pool_test::Pool pool;
        reset_seeing();
        fs::create_directories(pool.clips);
        if (!c.text.empty()) kv_test::spit(pool.clips / "_seen_no.json", c.text);
        // A link already in memory is marked as used in every case, also when the file is missing
        // or turned down.
        seeing_memory().SEEN_NO["pixabay:5"] = "b/01.mp4";
        _load_seen_no();
        EXPECT_TRUE(state().USED_IDS.count("pixabay:5"));
        EXPECT_EQ(state().USED_IDS.count("pexels:9") > 0, c.loads);
        EXPECT_EQ(state().USED_URLS.count("https://x/video-files/9/a.mp4") > 0, c.loads);
    }
    pool_test::Pool pool;
    reset_seeing();
    fs::create_directories(pool.clips);
    // Number 9 stands before 8 on purpose: the saved file must keep the order of the loaded one
    // and add new links at its end, which sorted keys would break.
    kv_test::spit(pool.clips / "_seen_no.json", R"({"version": 2, "links": {"pexels:9": "a/01.mp4", "pexels:8": "a/02.mp4"}})");
    _load_seen_no();
    seeing_memory().SEEN_NO["https://x/é"] = "b/03.mp4";
    _save_seen_no();
    EXPECT_EQ(kv_test::slurp(pool.clips / "_seen_no.json"),
              "{\n \"version\": 2,\n \"links\": {\n  \"pexels:9\": \"a/01.mp4\",\n  \"pexels:8\": \"a/02.mp4\",\n  "
              "\"https://x/\\u00e9\": \"b/03.mp4\"\n }\n}");
    // This memory outlives the pool, so it is emptied here, or the next test would start with
    // these links.
    reset_seeing();
}

// A shot is refused only when two exchanges running both say no to it. Shots are named by the
// numbers the caller gave them, and `answered` collects those that got an answer, which is not the
// same as those accepted.
TEST(PlaceRefused, TheTwoQuestions) {
    SeeingRun run;
    {
        SCOPED_TRACE("no place: nothing asked");
        // The 7 is there to show that a call that asks nothing leaves the caller's list as it was,
        // rather than emptying it.
        std::vector<std::int64_t> answered{7};
        EXPECT_TRUE(_place_refused("Owls", {{1, picture("drawing of an owl")}}, &answered).empty());
        EXPECT_EQ(answered, (std::vector<std::int64_t>{7}));
        EXPECT_FALSE(state().JUDGE.t_looks);
        EXPECT_TRUE(run.looks(0).empty());
    }
    state().FILM_PLACE = "the northern forest";
    // With a place but no shots nothing is asked either; the count of one look in the next block
    // would show a request made here.
    EXPECT_TRUE(_place_refused("Owls", {}).empty());
    {
        // The second question goes only to shots that got a no, so two yeses end after one
        // exchange. Each shot is a group of its own, hence the picture counts 1 and 1.
        SCOPED_TRACE("all yes: one exchange");
        std::vector<std::int64_t> answered;
        EXPECT_TRUE(_place_refused("Owls", {{1, picture("owl")}, {2, picture("fox")}}, &answered).empty());
        EXPECT_EQ(answered, (std::vector<std::int64_t>{1, 2}));
        const auto looks = run.looks(1);
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_EQ(looks[0]["images"], Json::array({1, 1}));
        EXPECT_EQ(looks[0]["max_new"], 4);
        EXPECT_EQ(looks[0]["grammar"], std::string(PLACE_CHECK_GRAMMAR));
        EXPECT_TRUE(state().JUDGE.t_looks);
    }
    struct Case {
        const char* name;
        Json turns;
        std::set<std::int64_t> refused;
        std::vector<std::int64_t> answered;
    };
    // In the first case both shots get a no, capitals and blanks aside, and the second exchange
    // clears shot 2 with its yes. In the second, shot 2 has no answer, so it is neither refused
    // nor listed as answered. In the third the second exchange brings nothing: no shot is refused
    // on one no alone, yet both count as answered.
    const Case cases[] = {
        {"No and no/yes", Json::array({{{"1", "No"}, {"2", " no "}}, {{"1", "no"}, {"2", "yes"}}}), {1}, {1, 2}},
        {"only shot 1 answered", Json::array({{{"1", "no"}, {"2", nullptr}}, {{"1", "no"}}}), {1}, {1}},
        {"the second exchange fails", Json::array({{{"1", "no"}, {"2", "no"}}, "empty"}), {}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeeingRun one(Json{{"look_turns", c.turns}});
        state().FILM_PLACE = "the northern forest";
        std::vector<std::int64_t> answered;
        EXPECT_EQ(_place_refused("Owls", {{1, picture("owl")}, {2, picture("fox")}}, &answered), c.refused);
        EXPECT_EQ(answered, c.answered);
        EXPECT_TRUE(state().JUDGE.t_looks);
    }
}

// The sentences come in script order, not by chunk number, and a sentence that returns under the
// same key is left out.
TEST(ScriptSentences, InOrderEachKeyOnce) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::pair<std::string, std::int64_t>> out;  // sentence, chunk
    };
    // Text before the first header belongs to chunk 0, and "CHUNK 07" is chunk 7. A line without
    // an end mark runs on into the next one, line break included. A stop inside a bracket, as in
    // "(at last.) Then", does not end a sentence, while the one of "Dr." does. "OWLS hunt!" has
    // the key of "Owls hunt.", so only the first stays, with its chunk 2.
    const Case cases[] = {
        {"no header", "The sea is dark. Fish swim.", {{"The sea is dark.", 0}, {"Fish swim.", 0}}},
        {"a title before the first chunk", "Owls\n\nCHUNK 1\nOwls hunt.", {{"Owls", 0}, {"Owls hunt.", 1}}},
        {"a header with a title", "chunk 3: The Descent\nWe go down.", {{"We go down.", 3}}},
        {"a line without an end mark", "CHUNK 1\nInto the Deep\nThe sea is dark.", {{"Into the Deep\nThe sea is dark.", 1}}},
        {"closing marks", "CHUNK 1\nThey saw it (at last.) Then it was gone. Dr. Smith arrived.",
         {{"They saw it (at last.) Then it was gone.", 1}, {"Dr.", 1}, {"Smith arrived.", 1}}},
        {"chunks out of order", "CHUNK 5\nFive.\nCHUNK 3\nThree.\nCHUNK 07\nSeven.", {{"Five.", 5}, {"Three.", 3}, {"Seven.", 7}}},
        {"said twice", "CHUNK 2\nOwls hunt.\nCHUNK 9\nOWLS hunt!", {{"Owls hunt.", 2}}},
        {"a lone ellipsis", "CHUNK 1\n... Owls.", {{"Owls.", 1}}},
        {"a mark and CRLF", "\xEF\xBB\xBF" "CHUNK 1\r\nZ\xC3\xBCrich is cold.\r\n", {{"Z\xC3\xBCrich is cold.", 1}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pool_test::Pool pool;
        fs::create_directories(pool.ep);
        kv_test::spit(pool.ep / "script.txt", c.script);
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const auto& s : _script_sentences_in_order()) {
            got.emplace_back(s.text, s.chunk);
            // The key must be the one the searches use, or answers filed under it would not be
            // found again from the plan's side.
            EXPECT_EQ(s.key, kvbase::searches::sentence_key(s.text));
        }
        EXPECT_EQ(got, c.out);
    }
    pool_test::Pool pool;
    kv_test::spit(pool.ep / "script.txt", "CHUNK 1\nZ\xC3\xBCrich is cold.");
    // The ü is no plain letter for the key: it becomes a blank, so "Zürich" turns into two words,
    // "z rich".
    EXPECT_EQ(_script_sentences_in_order().at(0).key, "z rich is cold");
    fs::remove(pool.ep / "script.txt");
    EXPECT_TRUE(_script_sentences_in_order().empty());
}

}  // namespace

namespace {

// A candidate standing beside its own sentence: its search is tied to that sentence in the plan.
Candidate beside(int id, const std::string& words, Thumbs& thumbs, const std::string& q = "owl") {
    return candidate(id, words, &thumbs, q);
}

struct Side {
    SeeingRun& run;
    Thumbs& thumbs;
    // Returns the looks logged since the last call and moves `seen` on to the end of the log. The
    // counter belongs to the caller, so each block of a test can check just its own requests; the
    // minimum keeps the start inside a log shorter than `seen`.
    std::vector<Json> looks_since(std::size_t& seen) {
        auto all = run.looks(seen);
        std::vector<Json> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return out;
    }
};

// Follows one sentence's memory through several calls. The blocks share one run, so their order
// matters: the counts in JUDGE and DISCARD add up, and the ids differ from block to block (101 on,
// then 201 on) to keep the remembered answers apart.
TEST(SeeingBatch, SlicesGroupsAndWhatIsRemembered) {
    Thumbs thumbs;
    SeeingRun run;
    std::size_t seen = 0;
    Side side{run, thumbs};
    {
        SCOPED_TRACE("an empty batch, and one without thumbnails");
        EXPECT_TRUE(_seeing_batch({}, 0, "Owls hunt.").empty());
        EXPECT_TRUE(_seeing_batch({beside(1, "", thumbs)}, 0, "Owls hunt.").empty());
        EXPECT_TRUE(side.looks_since(seen).empty());
        EXPECT_EQ(state().JUDGE.asked, 0);
    }
    {
        SCOPED_TRACE("20 fresh, the third without a thumbnail: slices of 7, 8 and 4; want 0 keeps every pick");
        Candidates batch;
        // Odd numbers are owls, except 3, which has no thumbnail. Slices are cut from the batch by
        // eights before the missing one is left out: 1 to 8 shows 7 pictures, 9 to 16 shows 8, 17
        // to 20 shows 4. The owls are 1, 5, 7, then 9, 11, 13, 15, of which three are taken, then
        // 17 and 19.
        for (int i = 1; i <= 20; ++i) batch.push_back(beside(100 + i, i == 3 ? "" : (i % 2 ? "grey owl" : "red fox"), thumbs));
        const Candidates got = _seeing_batch(batch, 0, "The owl hunts.");
        const auto looks = side.looks_since(seen);
        ASSERT_EQ(looks.size(), 3u);
        EXPECT_EQ(looks[0]["images"], Json::array({7}));
        EXPECT_EQ(looks[1]["images"], Json::array({8}));
        EXPECT_EQ(looks[2]["images"], Json::array({4}));
        // The owls of each slice, at most three a look.
        EXPECT_EQ(got.size(), 3u + 3u + 2u);
        for (const auto& c : got) {
            EXPECT_EQ(c->value("belongs", ""), "yes");
            EXPECT_EQ((*c)["fit"], Json::array({2, "seen"}));
        }
        // Only candidates with a picture count as asked: 20 less the one without a thumbnail. Of
        // these 19, 8 are kept and 11 refused.
        EXPECT_EQ(state().JUDGE.asked, 19);
        EXPECT_EQ(state().JUDGE.refused, 19 - 8);
        EXPECT_EQ(state().DISCARD.picture, 19 - 8);
        // Being passed over beside one sentence does not spend a candidate: it may still fit
        // another one, as the fox below shows.
        EXPECT_TRUE(state().USED_IDS.empty());
        // Remembered: the picks come back at once, the others are never shown beside this sentence again.
        const Candidates again = _seeing_batch(batch, 0, "The owl hunts.");
        EXPECT_EQ(again.size(), 8u);
        EXPECT_TRUE(side.looks_since(seen).empty());
        // Beside another sentence they are shown again.
        _seeing_batch({batch[1]}, 0, "The fox runs.");
        EXPECT_EQ(side.looks_since(seen).size(), 1u);
        // A remembered pick is dropped when want is already full.
        EXPECT_EQ(_seeing_batch({batch[0], batch[4]}, 1, "The owl hunts.").size(), 1u);
    }
    {
        SCOPED_TRACE("want 2 and three picks: the first two, no second slice");
        Candidates batch;
        for (int i = 1; i <= 12; ++i) batch.push_back(beside(200 + i, "grey owl", thumbs));
        // The first slice, 201 to 208, gives three picks. Want is 2, so 201 and 202 are returned,
        // the slice 209 to 212 is never shown, and 203 is kept in PICKED for a later call rather
        // than lost.
        const Candidates got = _seeing_batch(batch, 2, "The grey owl at night.");
        EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:201", "pexels:202"}));
        EXPECT_EQ(side.looks_since(seen).size(), 1u);
        EXPECT_EQ(seeing_memory().PICKED.count({"pexels:203", "The grey owl at night."}), 1u);
    }
}

// The same five candidates meet four kinds of answer. NOT_FOR holds what was passed over beside
// this one sentence, USED_IDS what is spent for the whole film; a candidate goes to one of the
// two, not to both.
TEST(SeeingBatch, AnswersAndTheirCounts) {
    Thumbs thumbs;
    struct Case {
        const char* name;
        Json faults;
        std::string place;
        std::vector<std::string> kept;
        int refused, place_refused, spent;
        std::size_t not_for;
    };
    // No answer must leave every count at 0, as nothing was judged, while an answer of "0" refuses
    // all five. In "9, 2, 2" the 9 lies beyond the five and the 2 counts once, so four are
    // refused. In the last case the judge picks 1 and 2, the place check turns down the drawing,
    // and refused is 3 passed over plus 1 spent.
    const Case cases[] = {
        {"no answer: only the seconds", Json{{"look_turns", {"empty"}}}, "", {}, 0, 0, 0, 0},
        {"0 for five", Json{{"look_turns", {{{"g0", "0"}}}}}, "", {}, 5, 0, 0, 5},
        {"9 and a doubled 2", Json{{"look_turns", {{{"g0", "9, 2, 2"}}}}}, "", {"pexels:2"}, 4, 0, 0, 4},
        {"a place-refused pick is spent", Json::object(), "the northern forest", {"pexels:1"}, 4, 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeeingRun run(c.faults);
        if (!c.place.empty()) state().FILM_PLACE = c.place;
        Candidates batch = {beside(1, "grey owl", thumbs), beside(2, "owl drawing", thumbs),
                            beside(3, "red fox", thumbs), beside(4, "old oak", thumbs),
                            beside(5, "river", thumbs)};
        const Candidates got = _seeing_batch(batch, 0, "The owl hunts.");
        EXPECT_EQ(ids_of(got), c.kept);
        EXPECT_EQ(state().JUDGE.refused, c.refused);
        EXPECT_EQ(state().DISCARD.picture, c.refused);
        EXPECT_EQ(state().JUDGE.place_refused, c.place_refused);
        EXPECT_EQ(static_cast<int>(state().USED_IDS.size()), c.spent);
        EXPECT_EQ(seeing_memory().NOT_FOR.size(), c.not_for);
        // The time marks are set even when the judge gave no answer, since the thumbnails were
        // fetched and the look was made all the same.
        EXPECT_TRUE(state().JUDGE.t_looks);
        EXPECT_TRUE(state().JUDGE.t_thumbs);
        if (c.spent) {
            // The spent candidate needs no entry beside the sentence: its stock id already keeps
            // it out everywhere.
            EXPECT_FALSE(seeing_memory().NOT_FOR.count({"pexels:2", "The owl hunts."}));
        }
    }
}

// With no sentence given, each candidate stands beside the sentence its own search is tied to in
// SEARCH_SENTENCES. Owls 1 and 3 share g0, the fox is g1, and "moss", tied to none, makes g2.
TEST(SeeingBatch, PromptsTitlesAndGroups) {
    Thumbs thumbs;
    SeeingRun run;
    state().SEARCH_SENTENCES = std::make_shared<const SentenceMap>(
        SentenceMap{{"owl", {"The owl hunts."}}, {"fox", {"The fox runs."}}});
    const Candidates got =
        _seeing_batch({beside(1, "grey owl", thumbs, "owl"), beside(2, "red fox", thumbs, "fox"),
                       beside(3, "snowy owl", thumbs, "owl"), beside(4, "moss", thumbs, "moss")},
                      0, "");
    const auto looks = run.looks(1);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0]["ids"], Json::array({"g0", "g1", "g2"}));
    EXPECT_EQ(looks[0]["images"], Json::array({2, 1, 1}));
    // The result is ordered by group and not by batch: 3 comes before 2 because it stands in the
    // owl's group.
    EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:1", "pexels:3", "pexels:2"}));
    // The zone's candidate of no sentence stands beside the film's title, which falls back to its own words.
    EXPECT_EQ(seeing_memory().NOT_FOR.count({"pexels:4", "a calm documentary"}), 1u);
}

// The eight grey owls of the first slice already fill want 2, so the call may return although the
// thumbnails of the second slice are still on their way.
TEST(SeeingBatch, AStalledThumbnailDoesNotHoldTheCall) {
    Thumbs thumbs;
    SeeingRun run;
    // The second slice's thumbnails never come.
    thumbs.url("stalled owl");
    // The rule needs the id that belongs to these words, and ids.at() throws when there is none,
    // hence the url() call before it.
    thumbs.library.plan(fmt::format(R"({{"rules": [{{"route": "thumb", "id": "{}", "fault": "hang"}}]}})",
                                    thumbs.ids.at("stalled owl")));
    Candidates batch;
    for (int i = 1; i <= 8; ++i) batch.push_back(beside(i, "grey owl", thumbs));
    for (int i = 9; i <= 12; ++i) batch.push_back(beside(i, "stalled owl", thumbs));
    const auto t0 = std::chrono::steady_clock::now();
    const Candidates got = _seeing_batch(batch, 2, "The owl hunts.");
    // Not held until the stalled fetches give up (THUMB_TIMEOUT); room for a busy machine below that.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.75 * stockreel::THUMB_TIMEOUT);
    EXPECT_EQ(got.size(), 2u);
}

}  // namespace
