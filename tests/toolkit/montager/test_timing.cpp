// Which script sentence is spoken when: the cue words aligned with the script's words.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::Cue;
using Keys = std::vector<std::string>;

class Timing : public Episode {
  protected:
    std::optional<montager::SentenceTiming> of(const std::optional<std::string>& script, const std::vector<Cue>& cues) {
        montager::_reset();
        fs::remove(ep / "script.txt");
        if (script) write("script.txt", *script);
        start();
        return montager::_sentence_at_of(cues);
    }
};

TEST_F(Timing, NothingWithoutAScriptWordsOnBothSidesOrAMatch) {
    const std::pair<std::optional<std::string>, std::vector<Cue>> rows[] = {
        {std::nullopt, {{0.0, 2.0, "the eel"}}},
        {"CHUNK 1\nThe eel.\n", {}},
        {"CHUNK 1\n...\n", {{0.0, 2.0, "the eel"}}},
        {"CHUNK 1\nThe eel.\n", {{0.0, 2.0, "?!"}}},
        {"CHUNK 1\nThe eel.\n", {{0.0, 2.0, "a ray"}}},
        {"CHUNK 1\nThe \xff eel.\n", {{0.0, 2.0, "the eel"}}},
    };
    for (const auto& [script, cues] : rows) EXPECT_FALSE(of(script, cues)) << script.value_or("(none)");
}

TEST_F(Timing, TheSentenceSpokenAtATime) {
    struct Row {
        std::string script;
        std::vector<Cue> cues;
        std::vector<std::pair<double, std::string>> at;  // time, key
        Keys order;
    };
    const Row rows[] = {
        // Words spread over a cue by their letters: 3 and 5 letters from 10 s to 18 s lie at 10 and 13 s.
        {"Cat. Horse.", {{10.0, 18.0, "cat horse"}},
         {{0.0, "cat"}, {10.0, "cat"}, {12.99, "cat"}, {13.0, "horse"}, {99.0, "horse"}}, {"cat", "horse"}},
        // Two sentences in one cue; capitals and commas; a misheard word between keeps its neighbours'.
        {"CHUNK 1\nThe Nile, at dawn. Crocodiles wait!\nCHUNK 2\nThen night.",
         {{0.0, 4.0, "the nile at dawn crocodiles wait"}, {4.0, 5.0, "..."}, {5.0, 7.0, "then blight"}},
         {{1.9, "the nile at dawn"}, {2.0, "crocodiles wait"}, {4.5, "crocodiles wait"}, {5.0, "then night"},
          {6.5, "then night"}},
         {"the nile at dawn", "crocodiles wait", "then night"}},
        // A sentence said twice: one key, listed twice in order around the other.
        {"The eel. A ray. The eel.", {{0.0, 3.0, "the eel a ray the eel"}}, {{0.0, "the eel"}, {1.0, "the eel"}, {1.2, "a ray"}, {2.0, "the eel"}},
         {"the eel", "a ray", "the eel"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.script);
        const auto t = of(r.script, r.cues);
        ASSERT_TRUE(t);
        for (const auto& [tt, key] : r.at) EXPECT_EQ(t->at(tt), key) << tt;
        EXPECT_EQ(t->order, r.order);
    }
    const auto t = of("The eel. The  eel! ...", {{0.0, 1.0, "eel"}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text_of, (std::map<std::string, std::string>{{"the eel", "The eel."}, {"", "..."}}));
}

// Heard from a time to another: a sentence whose cue has ended before them is not, however recently its last
// word began; one whose cue runs on into them is, and one that begins in them.
TEST_F(Timing, TheSentencesHeardOverATime) {
    const auto t = of("The goats rest. The snow falls.", {{0.0, 10.0, "the goats rest"}, {11.0, 15.0, "the snow falls"}});
    ASSERT_TRUE(t);
    const std::pair<std::pair<double, double>, Keys> rows[] = {
        {{10.35, 14.0}, {"the snow falls"}},
        {{9.5, 14.0}, {"the goats rest", "the snow falls"}},
        {{10.1, 10.9}, {}},
        {{2.0, 3.0}, {"the goats rest"}},
    };
    for (const auto& [span, keys] : rows) EXPECT_EQ(t->keys_heard(span.first, span.second), keys) << span.first;
    // At a time after the goats' cue, the last word said is still theirs.
    EXPECT_EQ(t->at(10.5), "the goats rest");
}

TEST_F(Timing, ACommonWordBetweenTwoMisheardOnesStillFindsItsSentence) {
    // 30 sentences of 10 words, each opening with "the": a tenth of the words. The cues mishear the word
    // before and the word after the 18th sentence's "the".
    std::string script = "CHUNK 1\n";
    std::vector<Cue> cues;
    for (int i = 0; i < 30; ++i) {
        std::string sentence = "The", heard = "the";
        for (int j = 1; j < 10; ++j) {
            const std::string w = "w" + std::to_string(i) + "x" + std::to_string(j);
            sentence += " " + w;
            heard += " " + ((i == 17 && j == 1) || (i == 16 && j == 9) ? "zz" + std::to_string(j) : w);
        }
        script += sentence + ". ";
        cues.push_back({i * 3.0, i * 3.0 + 2.9, heard});
    }
    const auto t = of(script, cues);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at(51.0), "the w17x1 w17x2 w17x3 w17x4 w17x5 w17x6 w17x7 w17x8 w17x9");
    EXPECT_EQ(t->at(50.99), "the w16x1 w16x2 w16x3 w16x4 w16x5 w16x6 w16x7 w16x8 w16x9");
    EXPECT_EQ(t->order.size(), 30u);
}

}  // namespace
}  // namespace montager_test
