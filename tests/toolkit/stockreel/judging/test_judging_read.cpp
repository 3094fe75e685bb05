// The judge's text route as the downloader asks it: the belongs check, plainer searches and the hour dropped.
#include <gtest/gtest.h>

#include "toolkit/stockreel/judging_fixture.h"
#include "toolkit/stockreel/judging/asked_again.h"
#include "toolkit/stockreel/rules/judge_words.h"

namespace {

using namespace judging_test;
using pool_test::said;
using Keyed = std::vector<std::pair<std::string, std::string>>;

// Makes n pairs whose ids count up from `first` and which share one caption: keyed(3) gives
// pexels:0, pexels:1 and pexels:2. The ids are the same from call to call, so a later call with a
// smaller n asks about keys that an earlier one already used.
Keyed keyed(int n, const std::string& caption = "shot of barn owl", int first = 0) {
    Keyed out;
    for (int i = first; i < first + n; ++i) out.emplace_back("pexels:" + std::to_string(i), caption);
    return out;
}

TEST(WithoutHour, TheHourPhraseDropped) {
    const TextList medina = {"moroccan", "medina"};
    struct Case {
        const char* q;
        TextList anchor;
        const char* out;
    };
    // An empty result means there is no plainer search to try: no hour at the end, nothing before
    // it, or an hour not typed in small letters. Words of the anchor shrink to its last one when
    // another word stands beside them, so "storks moroccan medina at dusk" becomes "storks
    // medina", while "moroccan medina at dusk" keeps both. Only the last hour goes: "storks at
    // dusk at night" still ends in "at dusk".
    const Case cases[] = {
        {"storks moroccan medina at dusk", medina, "storks medina"},
        {"medina at night", medina, "medina"},
        {"moroccan medina at dusk", medina, "moroccan medina"},
        {"storks at dusk", {"medina"}, "storks"},
        {"storks rooftop medina", medina, ""},
        {"at night", medina, ""},
        {"storks at nights", medina, ""},
        {"Storks At Dusk", medina, ""},
        {"storks at dusk at night", medina, "storks at dusk"},
        {"storks old moroccan medina at dawn", {"old", "moroccan", "medina"}, "storks medina"},
        {"  owls at midnight  ", {}, "owls"},
    };
    for (const auto& c : cases) EXPECT_EQ(_without_hour(c.q, c.anchor), c.out) << c.q;
}

TEST(BelongsMany, BatchesMemoryAndTheAnswersFirstLetters) {
    JudgedRun run;
    {
        // An empty sentence or an empty list of keys returns before a request is made, which the
        // untouched read log shows.
        SCOPED_TRACE("nothing to ask");
        EXPECT_TRUE(_belongs_many("", keyed(2)).empty());
        EXPECT_TRUE(_belongs_many("Owls hunt.", {}).empty());
        EXPECT_TRUE(run.reads().empty());
    }
    {
        // Eighteen pairs go in and 17 answers come out. The blank key gets no entry at all, not
        // even an empty one, and the request ids show the split falling between pexels:15 and
        // pexels:16.
        SCOPED_TRACE("17 keys as 16 and 1; a key of empty caption is not asked");
        Keyed k = keyed(17);
        k.emplace_back("pexels:blank", "");
        const auto got = _belongs_many("Owls hunt.", k);
        EXPECT_EQ(got.size(), 17u);
        EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"pexels:0", "yes"}));
        const auto reads = run.reads();
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0]["ids"].size(), 16u);
        EXPECT_EQ(reads[1]["ids"], Json::array({"pexels:16"}));
        // The request carries no grammar, so the judge may answer in free words. That is why the
        // cases further down check how loose answers are read.
        EXPECT_EQ(reads[0]["max_new"], 8);
        EXPECT_EQ(reads[0]["grammar"], false);
        EXPECT_EQ(reads[0]["kinds"][0], "belongs");
        EXPECT_EQ(reads[0]["prompts"][0],
                  "A calm documentary narrator says: \"Owls hunt.\"\nThe picture on screen at that moment shows: shot "
                  "of barn owl\nDoes this picture belong with what the narrator is saying? Answer yes or no.");
    }
    {
        // The three keys are among the 17 answered above, so the count of requests stays at 2. The
        // new sentence asks about pexels:0 again and raises it to 3: an answer is remembered for
        // the sentence and the key together, not for the key alone.
        SCOPED_TRACE("all stored: no request; another sentence is asked");
        EXPECT_EQ(_belongs_many("Owls hunt.", keyed(3)).size(), 3u);
        EXPECT_EQ(run.reads().size(), 2u);
        const auto other = _belongs_many("Rivers run.", keyed(1));
        EXPECT_EQ(other, (Keyed{{"pexels:0", "no"}}));
        EXPECT_EQ(run.reads().size(), 3u);
    }
    struct Case {
        const char* answer;
        const char* word;
    };
    // Case and whatever follows the opening letters are ignored, so "not really" and "None of it"
    // both read as no. An empty `word` marks an answer that is neither, for which the key must be
    // missing from the result.
    const Case cases[] = {{"Yes.", "yes"},      {"YES, it belongs", "yes"}, {"No", "no"}, {"not really", "no"},
                          {"None of it", "no"}, {"Maybe", ""},              {"", ""}};
    // The number makes a new sentence for each case. With one fixed sentence, the answer stored
    // for pexels:0 in the first case would be given back in the later ones and the planned answer
    // would not be asked for.
    int n = 0;
    for (const auto& c : cases) {
        run.plan(Json{{"read_answer", {{"belongs", c.answer}}}});
        const auto got = _belongs_many("Answer " + std::to_string(n++), keyed(1));
        if (*c.word)
            EXPECT_EQ(got, (Keyed{{"pexels:0", c.word}})) << c.answer;
        else
            EXPECT_TRUE(got.empty()) << c.answer;
    }
    {
        SCOPED_TRACE("a time-out leaves its keys out, and they are asked again later");
        run.plan(Json{{"hang", {"read"}}});
        // Shortens the wait so the hanging read gives up quickly. The fixture puts the default
        // waits back when it is destroyed.
        read_waits().belongs = 0.3;
        EXPECT_TRUE(_belongs_many("Late owls.", keyed(2)).empty());
        run.plan(Json::object());
        // Same sentence and same keys as the call that timed out: two answers now show that the
        // failure was not stored as an answer.
        EXPECT_EQ(_belongs_many("Late owls.", keyed(2)).size(), 2u);
    }
}

TEST(BelongsMany, TheLargerJudgesUntitledFirstLine) {
    // The fault plan goes in through the constructor because the fixture already asks for the
    // judge's status there; a plan set afterwards would come too late for that first look.
    JudgedRun run(Json{{"llama", true}});
    ASSERT_TRUE(_judge_is_llama());
    _belongs_many("Owls hunt.", keyed(1));
    const auto reads = run.reads();
    ASSERT_EQ(reads.size(), 1u);
    const std::string prompt = reads[0]["prompts"][0];
    EXPECT_EQ(prompt.substr(0, prompt.find('\n')), "A calm documentary film is called \"a calm documentary\".");
    EXPECT_EQ(reads[0]["kinds"][0], "belongs");
}

// `file` is built from `run.pool`, so `run` has to be declared before it. The clips folder is made
// up front because tests put a cache file there before the first call.
struct Again {
    JudgedRun run;
    fs::path file = run.pool.clips / "_asked_again_2.json";
    Again() { fs::create_directories(run.pool.clips); }
};

TEST(AskedAgain, NothingToAskReadsNothing) {
    Again a;
    // The file holds an answer for the very search asked below, so an early return that still
    // consulted it would show up in the result or in AGAIN_LOADED.
    kv_test::spit(a.file, R"({"owls at dusk": "owl dusk"})");
    EXPECT_TRUE(_asked_again("c01_owls", {}, "Owls hunt.").empty());
    EXPECT_TRUE(_asked_again("c01_owls", {"owls at dusk"}, "").empty());
    state().JUDGE.on = false;
    EXPECT_TRUE(_asked_again("c01_owls", {"owls at dusk"}, "Owls hunt.").empty());
    EXPECT_FALSE(state().AGAIN_LOADED);
    EXPECT_TRUE(a.run.reads().empty());
}

TEST(AskedAgain, ThreeOfFiveAskedInOneRequestAndCached) {
    Again a;
    const std::string passage = "White storks nest on the rooftops.";
    std::vector<std::pair<std::string, std::string>> got;
    const std::string out = said([&] {
        // The first three searches are taken before repeats are dropped: the repeated storks
        // search uses up a place, two ids remain, and "fourth" is not moved up to fill the gap.
        got = _asked_again("c02_storks", {"storks medina at dusk", "storks medina at dusk", "roof nests", "fourth", "fifth"},
                           passage);
    });
    const auto reads = a.run.reads();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]["ids"], Json::array({"storks medina at dusk", "roof nests"}));
    EXPECT_EQ(reads[0]["max_new"], 12);
    EXPECT_EQ(reads[0]["kinds"], Json::array({"again", "again"}));
    EXPECT_EQ(reads[0]["prompts"][0],
              "A stock footage library found nothing for the search \"storks medina at dusk\".\nThe narrator says: "
              "\"White storks nest on the rooftops.\"\nWrite one different search of two or three plain words that "
              "names the storks, which such a library would answer with a clip of it. Only the search, nothing else.");
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"storks medina at dusk", "storks white"},
                                                                      {"roof nests", "roof white"}}));
    EXPECT_EQ(out, "      asked again for c02_storks: 'storks medina at dusk' -> 'storks white'; 'roof nests' -> "
                   "'roof white'\n");
    // The file is written in key order, not in the order asked, so "roof nests" comes first.
    EXPECT_EQ(kv_test::slurp(a.file),
              "{\n \"roof nests\": \"roof white\",\n \"storks medina at dusk\": \"storks white\"\n}");

    // Cached: no request, still listed.
    const std::string again = said([&] { got = _asked_again("c02_storks", {"roof nests"}, passage); });
    EXPECT_EQ(a.run.reads().size(), 1u);
    EXPECT_EQ(again, "      asked again for c02_storks: 'roof nests' -> 'roof white'\n");
}

TEST(AskedAgain, EmptyAnswersAndTimeOutsAreCachedEmptyForTheRun) {
    Again a;
    const std::string passage = "White storks nest on the rooftops.";
    // One search is answered from the file, so only "storks at dusk" is left for the hanging
    // judge. The known answer must still come back and be printed although the request fails.
    kv_test::spit(a.file, R"({"roof nests": "roof white"})");
    a.run.plan(Json{{"hang", {"read"}}});
    read_waits().again = 0.3;
    std::vector<std::pair<std::string, std::string>> got;
    const std::string out = said([&] { got = _asked_again("c02_storks", {"roof nests", "storks at dusk"}, passage); });
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"roof nests", "roof white"}}));
    EXPECT_EQ(out, "      asked again for c02_storks: 'roof nests' -> 'roof white'\n");
    EXPECT_EQ(state().AGAIN.at("storks at dusk"), "");
    // Cached empty this run: neither asked nor listed.
    a.run.plan(Json::object());
    // Counted after the new plan is set and compared with the count after the call, so the check
    // doesn't depend on whether the hanging request was logged.
    const std::size_t asked = a.run.reads().size();
    EXPECT_EQ(said([&] { got = _asked_again("c02_storks", {"storks at dusk"}, passage); }), "");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(a.run.reads().size(), asked);
    EXPECT_EQ(kv_test::slurp(a.file), "{\n \"roof nests\": \"roof white\",\n \"storks at dusk\": \"\"\n}");
}

}  // namespace
