// The frame gate of a gathered batch against the stand-in picture judge and a loopback thumbnail server:
// the routes, the slices and `want`, the frame rules, the belongs and film checks and their lines.
#include <set>

#include <gtest/gtest.h>

#include "toolkit/stockreel/judging_fixture.h"
#include "toolkit/stockreel/seeing.h"

namespace {

using namespace judging_test;
using pool_test::said;

// Calls the gate with a card of no own words (so the card's one rule does not apply).
struct Gate {
    // The lists are handed to the gate on each call and stay empty unless a test fills them; here
    // only must is ever set, so one Gate can be reused and changed between calls.
    TextList own, subj, must;
    bool general = false;
    Pictured pictured = Pictured::no;
    // want is the count at which judging may stop, and 0 judges the whole batch. passage is the
    // narrator's sentence that a frame has to belong to; left blank, it gives the belongs check
    // nothing to compare with.
    Candidates operator()(const Candidates& batch, int want, const std::string& passage = "") {
        return _judge_batch(batch, own, subj, must, false, pictured, true, false, want, "", passage, general);
    }
};

// Numbers the candidates upward from first, so their keys run pexels:1, pexels:2 and so on.
// Captions and spent ids are remembered by key, so a test that calls this twice passes a new first
// to get frames the judge has not met.
Candidates seen(Thumbs& thumbs, int n, const std::string& words = "barn owl", int first = 1) {
    Candidates out;
    for (int i = 0; i < n; ++i) out.push_back(candidate(first + i, words, &thumbs));
    return out;
}

TEST(JudgeBatch, TheRoutesThatLeaveEarly) {
    Thumbs thumbs;
    {
        SCOPED_TRACE("an empty batch asks nothing");
        // Each block makes its own JudgedRun, which starts the counters over: further down, asked
        // is 10 after one block and 8 after the next, not 18.
        JudgedRun run;
        Gate gate;
        EXPECT_TRUE(gate({}, 3).empty());
        EXPECT_TRUE(run.judge.requests("/describe", 0).empty());
    }
    {
        SCOPED_TRACE("no judge: the whole batch back in order and graded, longer than want, nothing spent");
        JudgedRun run;
        state().JUDGE.on = false;
        Gate gate;
        const Candidates batch = seen(thumbs, 5);
        const Candidates got = gate(batch, 2, "An owl hunts.");
        // Five come back for a want of 2, because want only limits how much the judge is asked and
        // does not cut the list when there is no judge.
        EXPECT_EQ(ids_of(got), ids_of(batch));
        for (const auto& c : got) EXPECT_TRUE(c->contains("fit"));
        EXPECT_TRUE(state().USED_URLS.empty());
        EXPECT_EQ(state().JUDGE.asked, 0);
    }
    {
        SCOPED_TRACE("seeing on: the side-by-side route's list as it is, nothing described or graded here");
        JudgedRun run(Json{{"llama", true}});
        reset_seeing();
        Gate gate;
        const Candidates batch = {candidate(1, "red fox", &thumbs), candidate(2, "barn owl", &thumbs),
                                  candidate(3, "grey owl", &thumbs)};
        const Candidates got = gate(batch, 1, "An owl hunts.");
        EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:2"}));
        // Candidates are shared pointers, so what the gate writes on one can be read through batch
        // afterwards. The pick is the second of three; returning the first would fail here.
        EXPECT_EQ(batch[1]->value("fit", Json()), Json::array({2, "seen"}));
        EXPECT_FALSE(batch[0]->contains("fit"));
        EXPECT_TRUE(run.judge.requests("/describe", 0).empty());
        EXPECT_EQ(run.judge.requests("/look", 1).size(), 1u);
        // Reset on the way out as well as on the way in, so that nothing seeing remembers reaches
        // the next test.
        reset_seeing();
    }
}

TEST(JudgeBatch, SlicesStopOnceWantIsReached) {
    Thumbs thumbs;
    {
        SCOPED_TRACE("want 0: one describe of the whole batch, every candidate judged");
        JudgedRun run;
        Gate gate;
        // said runs the lambda and returns what it printed. Many calls here use it just to keep
        // the judge's lines out of the test output.
        said([&] { EXPECT_EQ(gate(seen(thumbs, 10), 0).size(), 10u); });
        const auto sent = run.judge.requests("/describe", 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["ids"].size(), 10u);
        EXPECT_EQ(state().JUDGE.asked, 10);
    }
    {
        SCOPED_TRACE("want 3 of 20: the first slice only");
        JudgedRun run;
        Gate gate;
        const Candidates batch = seen(thumbs, 20);
        Candidates got;
        // With a want of 3 the slice is eight long. Three of those eight are kept, so the other
        // twelve candidates are never sent to the judge.
        said([&] { got = gate(batch, 3, "An owl hunts."); });
        EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:1", "pexels:2", "pexels:3"}));
        const auto sent = run.judge.requests("/describe", 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["ids"].size(), 8u);
        EXPECT_EQ(state().JUDGE.asked, 8);
        // Indexes 3 to 7 are pexels:4 to pexels:8. They were described with their slice, but the
        // gate stopped at the third kept frame, so they carry neither a belongs answer nor a
        // grade.
        for (int i = 3; i < 8; ++i) {
            EXPECT_FALSE(batch[i]->contains("belongs")) << i;
            EXPECT_FALSE(batch[i]->contains("fit")) << i;
        }
        // Keeping a frame does not spend it: the gate marks only what it refuses, and the kept
        // ones stay free for the caller to choose from.
        EXPECT_TRUE(state().USED_URLS.empty());
        EXPECT_EQ(got[0]->value("belongs", ""), "yes");
    }
}

TEST(JudgeBatch, UnseenCandidatesAndTheGeneralPass) {
    Thumbs thumbs;
    JudgedRun run;
    Gate gate;
    // Interleaved: seen, unseen (no thumbnail), seen, a thumbnail that fails to arrive.
    Candidates batch = {candidate(1, "barn owl", &thumbs), candidate(2, "", &thumbs), candidate(3, "owl chick", &thumbs),
                        candidate(4, "owl", &thumbs)};
    (*batch[3])["thumb"] = thumbs.missing();
    Candidates got;
    said([&] { got = gate(batch, 0, "An owl hunts."); });
    EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:1", "pexels:2", "pexels:3", "pexels:4"}));
    // The default "?" tells a missing belongs from an empty one. An unseen frame gets the empty
    // string: it passes, but on record as not judged.
    EXPECT_EQ(got[1]->value("belongs", "?"), "");
    EXPECT_EQ(got[3]->value("belongs", "?"), "");
    EXPECT_TRUE(got[1]->contains("fit"));
    // Two of the four had a thumbnail that arrived, and only those two were offered.
    EXPECT_EQ(state().JUDGE.asked, 2);

    // The same batch again as a general pass: now the two unseen frames are left out. They are
    // dropped without being spent or counted as refused, so another pass can still take them.
    gate.general = true;
    said([&] { got = gate(batch, 0, ""); });
    EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:1", "pexels:3"}));
    EXPECT_TRUE(state().USED_URLS.empty());
    EXPECT_EQ(state().JUDGE.refused, 0);
}

TEST(JudgeBatch, AFrameRuleRefusesSilentlyAndSpends) {
    Thumbs thumbs;
    JudgedRun run;
    Gate gate;
    const Candidates batch = {candidate(1, "black and white owl", &thumbs), candidate(2, "barn owl", &thumbs)};
    Candidates got;
    const std::string out = said([&] { got = gate(batch, 0); });
    EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:2"}));
    // One refusal moves two counters, the judge's own and the picture discards, and spends the
    // frame by both its url and its id.
    EXPECT_EQ(state().JUDGE.refused, 1);
    EXPECT_EQ(state().DISCARD.picture, 1);
    EXPECT_TRUE(state().USED_URLS.count(text_of(batch[0], "url")));
    EXPECT_TRUE(state().USED_IDS.count("pexels:1"));
    // Only the belongs and film checks print a "said no" line; a frame rule leaves its trace in
    // the counters alone.
    EXPECT_EQ(out.find("said no"), std::string::npos) << out;

    // A pictured card takes a black-and-white frame.
    gate.pictured = Pictured::yes;
    // The caption filed by the first call is removed so that the frame is described afresh.
    // pexels:1 is still in USED_IDS from its refusal and passes all the same, so the gate itself
    // does not filter on spent ids.
    state().CAPTIONS.erase("pexels:1");
    said([&] { got = gate({candidate(1, "black and white owl", &thumbs)}, 0); });
    EXPECT_EQ(got.size(), 1u);
}

TEST(JudgeBatch, ThePageLinkAndTheFirstTagJoinWithoutASpace) {
    Thumbs thumbs;
    JudgedRun run;
    Gate gate;
    // The word exists only where the page link runs into the first tag: "owl" and "barn" give
    // "owlbarn", while with the tags swapped the text reads "owltree" and the required word is
    // missing.
    gate.must = {"owlbarn"};
    auto joined = candidate(1, "barn owl", &thumbs);
    (*joined)["page"] = "https://www.pexels.com/video/owl";
    (*joined)["tags"] = Json::array({"barn", "tree"});
    auto apart = candidate(2, "barn owl", &thumbs);
    (*apart)["page"] = "https://www.pexels.com/video/owl";
    (*apart)["tags"] = Json::array({"tree", "barn"});
    Candidates got;
    said([&] { got = gate({joined, apart}, 0); });
    EXPECT_EQ(ids_of(got), (std::vector<std::string>{"pexels:1"}));
}

TEST(JudgeBatch, BelongsRefusalsAndTheirLines) {
    Thumbs thumbs;
    JudgedRun run;
    Gate gate;
    // The sentence has no word in common with "barn owl" and the judge answers no, whereas "An owl
    // hunts." gets a yes in the other tests.
    const std::string rivers = "The narrator speaks of rivers.";
    Candidates got;
    std::string out = said([&] { got = gate(seen(thumbs, 5), 0, rivers); });
    EXPECT_TRUE(got.empty());
    const std::string line =
        "          the check said no: 'A shot of barn owl.' for 'The narrator speaks of rivers.' (search 'owl')\n";
    // Five frames are refused but only three lines are printed: the limit is on the telling, and
    // the counters below still reach five.
    EXPECT_EQ(out, line + line + line) << out;
    EXPECT_EQ(state().JUDGE.not_talk, 5);
    EXPECT_EQ(state().JUDGE.refused, 5);
    EXPECT_EQ(state().DISCARD.picture, 5);
    EXPECT_EQ(state().USED_IDS.size(), 5u);
    // The same sentence tells nothing more; another sentence has its own three.
    EXPECT_EQ(said([&] { gate(seen(thumbs, 2, "barn owl", 10), 0, rivers); }), "");
    out = said([&] { gate(seen(thumbs, 4, "barn owl", 20), 0, "Mountains rise."); });
    // Four refusals give three lines again, so the limit is counted per sentence and not once for
    // the run.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    EXPECT_NE(out.find("for 'Mountains rise.'"), std::string::npos);

    // A frame naming every word of its sentence's own thing is not refused by the check.
    state().SEARCH_SENTENCES = std::make_shared<const SentenceMap>(SentenceMap{{"barn owl", {"The barn owl hunts."}}});
    // From here the judge answers no to every belongs question, so a frame that passes does so by
    // its own words.
    run.plan(Json{{"read_answer", {{"belongs", "no"}}}});
    said([&] { got = gate({candidate(30, "barn owl", &thumbs, "barn owl"), candidate(31, "owl", &thumbs, "barn owl")}, 0, rivers); });
    // The search "barn owl" leads to "The barn owl hunts." Candidate 30's description names both
    // barn and owl; candidate 31's names only owl and is refused.
    ASSERT_EQ(ids_of(got), (std::vector<std::string>{"pexels:30"}));
    EXPECT_EQ(got[0]->value("belongs", ""), "yes");
}

TEST(JudgeBatch, TheFilmCheck) {
    Thumbs thumbs;
    JudgedRun run;
    Gate gate;
    state().SEARCH_SENTENCES = std::make_shared<const SentenceMap>(SentenceMap{{"barn owl", {"The barn owl hunts."}}});
    // Each call takes a new first number, because the frames refused by an earlier call are spent
    // and their captions already filed.
    const auto batch = [&](int first) {
        Candidates b;
        for (int i = 0; i < 3; ++i) b.push_back(candidate(first + i, "barn owl", &thumbs, "barn owl"));
        return b;
    };
    {
        SCOPED_TRACE("while the check asks nothing no frame gets a film word");
        Candidates got;
        said([&] { got = gate(batch(1), 0, "An owl hunts."); });
        ASSERT_EQ(got.size(), 3u);
        for (const auto& c : got) EXPECT_FALSE(c->contains("film"));
    }
    // The check switched on: the first of each batch fits, the others do not.
    judging_memory().fits_film = [](const FilmKeyed& keyed) {
        FilmKeyed out;
        // The right side of an assignment is evaluated before the left since C++17, so out is
        // still empty when the first key is answered. Were out[k] made first, every answer would
        // be no.
        for (const auto& [k, text] : keyed) out[k] = out.empty() ? "yes" : "no";
        return out;
    };
    Candidates got;
    std::string out = said([&] { got = gate(batch(10), 0, "An owl hunts."); });
    ASSERT_EQ(ids_of(got), (std::vector<std::string>{"pexels:10"}));
    EXPECT_EQ(got[0]->value("film", ""), "yes:2");
    EXPECT_EQ(state().JUDGE.not_film, 2);
    // Unlike the belongs line, this one quotes the description in lower case without its full
    // stop, and the quotes after "for" are empty although a passage was given.
    EXPECT_NE(out.find("          the film said no: 'a shot of barn owl' for '' (search 'barn owl')\n"), std::string::npos)
        << out;
    out += said([&] { gate(batch(20), 0, "An owl hunts."); });
    // Two batches refuse two frames each, so the fourth refusal goes untold: the limit of three
    // holds across calls, while not_film counts on to 4.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    EXPECT_EQ(state().JUDGE.not_film, 4);
}

TEST(Describe, ThumbnailsOfASliceSixteenARequest) {
    Thumbs thumbs;
    struct Case {
        const char* name;
        int unseen;               // candidates with a fresh key and a thumbnail
        bool one_failed;          // one more whose thumbnail fails
        bool judge_down;
        // The sizes are compared without regard to order, so {16, 4} also matches when the request
        // of four is logged first.
        std::vector<std::size_t> requests;  // pictures per describe request
        int asked;
    };
    const Case cases[] = {
        {"one picture, fetched on the calling thread", 1, false, false, {1}, 1},
        {"twenty pictures as sixteen and four", 20, false, false, {16, 4}, 20},
        {"a failed thumbnail is not offered", 2, true, false, {2}, 2},
        {"a judge that does not answer: nothing filed, the offer still counted", 3, false, true, {3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JudgedRun run(c.judge_down ? Json{{"refuse", {"describe"}}} : Json::object());
        Candidates slice = seen(thumbs, c.unseen);
        if (c.one_failed) {
            slice.push_back(candidate(99, "owl", &thumbs));
            (*slice.back())["thumb"] = thumbs.missing();
        }
        // Already seen, and without a key or a thumbnail: never fetched nor offered.
        state().CAPTIONS["pexels:50"] = Json{{"desc", "An owl."}, {"things", ""}};
        slice.push_back(candidate(50, "owl", &thumbs));
        slice.push_back(candidate(51, "", &thumbs));
        // It has a thumbnail but nothing to make a key from, so an answer could not be filed under
        // any name.
        auto keyless = std::make_shared<Json>(Json{{"thumb", thumbs.url("owl")}});
        slice.push_back(keyless);
        said([&] { describe(slice); });
        const auto sent = run.judge.requests("/describe", c.requests.size());
        ASSERT_EQ(sent.size(), c.requests.size());
        // The judge logs a request once its answer went out, so two requests may be logged in either order.
        std::multiset<std::size_t> sizes, wanted(c.requests.begin(), c.requests.end());
        for (const auto& r : sent) sizes.insert(r["ids"].size());
        EXPECT_EQ(sizes, wanted);
        // asked counts pictures offered, not answers received: with the judge down it still rises
        // by 3 while no caption is filed.
        EXPECT_EQ(state().JUDGE.asked, c.asked);
        EXPECT_EQ(state().CAPTIONS.contains("pexels:1"), !c.judge_down);
        EXPECT_FALSE(state().CAPTIONS.contains("pexels:99"));
    }
    {
        SCOPED_TRACE("two candidates of one key: both fetched, both sent under it");
        JudgedRun run;
        Candidates slice = {candidate(7, "owl", &thumbs), candidate(7, "barn owl", &thumbs)};
        said([&] { describe(slice); });
        const auto sent = run.judge.requests("/describe", 1);
        ASSERT_EQ(sent.size(), 1u);
        // describe does not merge candidates by key, so the key stands twice in the request, once
        // for each picture.
        EXPECT_EQ(sent[0]["ids"], Json::array({"pexels:7", "pexels:7"}));
    }
}

}  // namespace
