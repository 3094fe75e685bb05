// What a sentence is about: the thing that does or is what it says, a pronoun's thing by its number and the
// kind its sentence names, and the creature words that name nothing where they stand.
#include <gtest/gtest.h>

#include "kvbase/searches.h"

namespace sr = kvbase::searches;
using Strings = std::vector<std::string>;

namespace {

// The place's own words: a pronoun after one of them speaks of the place.
const std::set<std::string> PLACE = {"water", "weir", "stones", "bank", "shallows", "ditch"};

// A namer over a few creatures and things, each listed in the singular; a plural is "s" or "es" more, or
// "ies" for a "y".
sr::Namer namer(const std::set<std::string>& listed) {
    // The set is captured by copy, so the namer stays usable after the caller's own set is gone.
    // It looks at one word and none of its neighbours, so the verb in "The otter ducks" is named
    // as a duck here too; setting such words aside is left to the code under test.
    return [listed](const Strings& words, std::size_t i) {
        const std::string& w = words[i];
        // Needs its own branch, since cutting "s" or "es" from "fireflies" leaves "fireflie" or
        // "firefli", neither of them listed. Here "firefl" plus "y" gives "firefly", and the 2
        // marks many, as word_number does for "owls".
        if (w.ends_with("ies") && listed.count(w.substr(0, w.size() - 3) + "y"))
            return sr::Naming{w.substr(0, w.size() - 3) + "y", 1, 2};
        // Cut 0 comes first, so a word listed as it stands is taken whole. The size test leaves at
        // least three letters and also keeps the unsigned subtraction from wrapping: "cows" with
        // cut 1 leaves "cow".
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}})
            if (w.size() > cut + 2 && listed.count(w.substr(0, w.size() - cut)) &&
                (cut == 0 || w.ends_with(cut == 1 ? "s" : "es")))
                return sr::Naming{w.substr(0, w.size() - cut), 1,
                                  sr::word_number(w, w.substr(0, w.size() - cut))};
        // An unlisted word can still speak of the place: "water" comes back naming no thing but
        // with place set, which the weir row needs for its "it".
        sr::Naming none;
        none.place = PLACE.count(w) != 0;
        return none;
    };
}

// "ducks", "swallows" and "flies" stand as verbs in the rows, yet the namer finds "duck",
// "swallow" and "fly" for them. Without those entries the rows would pass with no verb having been
// set aside.
const std::set<std::string> FARM = {"egret",     "cow",     "pike",  "snail",   "heron", "minnow",    "otter",
                                    "duck",      "hare",    "horse", "swallow", "fish",  "cormorant", "rook",
                                    "scarecrow", "firefly", "fly",   "bat",     "trout", "moth"};

TEST(SentenceAbout, WhatEachSentenceIsAbout) {
    struct Row {
        const char* what;
        Strings sentences;
        // Empty where a sentence is about nothing named, and two entries, in the order said, where
        // things are joined: {"trout", "pike"}.
        std::vector<Strings> first;     // what each sentence is about
        // The order counts, since whole lists are compared. In "They wait for the cow to move."
        // the pronoun's egret comes before the cow.
        std::vector<Strings> subjects;  // every thing each names or a pronoun stands for
    };
    // A row is read as one passage, so the order of its sentences matters. "It dives." passes over
    // the plural cormorants to the one fish, and "It does not sweat" reaches back past the cows to
    // the otter.
    const Row rows[] = {
        {"the birds on the cow's back, and the kind their pronoun names",
         {"Two egrets land on the cow's back.", "They are slender white birds.",
          "They wait for the cow to move."},
         {{"egret"}, {"egret"}, {"egret"}},
         {{"egret", "cow"}, {"egret"}, {"egret", "cow"}}},
        {"a fish under the bank after a passage about snails",
         {"The snails creep over the stones.", "Under the bank a pike is resting.",
          "It is a long green fish."},
         {{"snail"}, {"pike"}, {"pike"}},
         {{"snail"}, {"pike"}, {"pike"}}},
        {"It the one, They the many",
         {"The heron waits in the shallows.", "It waits, and the minnows swim by.", "They turn as one."},
         {{"heron"}, {"heron"}, {"minnow"}},
         {{"heron"}, {"heron", "minnow"}, {"minnow"}}},
        {"a creature's word as a verb, in a likeness and in an idiom",
         {"The otter ducks under the bank.", "It runs like a hare.", "The cows take no notice.",
          "It does not sweat as a horse does.", "A rook that swallows its catch flies off."},
         {{"otter"}, {"otter"}, {"cow"}, {"otter"}, {"rook"}},
         {{"otter"}, {"otter"}, {"cow"}, {"otter"}, {"rook"}}},
        {"the scarecrow the rooks ignore, and the thing the fireflies drift over",
         {"The scarecrow leans over the rows, and the rooks take no notice of it.",
          "The fireflies drift over the cow in the dusk."},
         {{"scarecrow"}, {"firefly"}},
         {{"scarecrow", "rook"}, {"firefly", "cow"}}},
        {"the cormorants, then the fish one dives for",
         {"The cormorants sit on the end of the breakwater with their wings held open to dry.",
          "They are black and still, like old iron, and they watch the water for the flash of a fish.",
          "It dives."},
         {{"cormorant"}, {"cormorant"}, {"fish"}},
         {{"cormorant"}, {"cormorant", "fish"}, {"fish"}}},
        {"two joined by \"and\", and a pronoun with nothing before it",
         {"They hang in the current.", "A trout and a pike share the pool.", "One turns."},
         {{}, {"trout", "pike"}, {"trout"}},
         {{}, {"trout", "pike"}, {"trout"}}},
        {"a pronoun after the place's own words speaks of nothing named; one leading a clause does",
         {"A heron stands by the weir.", "The water runs over the stones beneath it, and its sound carries.",
          "Now, as the light goes, it turns.", "Only its head shows above the water."},
         {{"heron"}, {}, {"heron"}, {"heron"}},
         {{"heron"}, {}, {"heron"}, {"heron"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<sr::Topic> got = sr::sentences_topics(r.sentences, namer(FARM));
        // Stops here on a wrong count, because the loop uses a topic's position to index the row's
        // lists. A new row needs one entry in each list for every sentence.
        ASSERT_EQ(got.size(), r.sentences.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, r.first[i]) << r.sentences[i];
            EXPECT_EQ(got[i].subjects, r.subjects[i]) << r.sentences[i];
        }
    }
}

TEST(SentenceAbout, APronounStaysInItsPassage) {
    const Strings said = {"A heron waits.", "It strikes."};
    // With no flags given, both sentences share a passage and "It" reaches back to the heron.
    EXPECT_EQ(sr::sentences_topics(said, namer(FARM))[1].first, Strings{"heron"});
    // The flags go one to a sentence. With them set, "It strikes." no longer reaches the heron and
    // is about nothing.
    EXPECT_EQ(sr::sentences_topics(said, namer(FARM), {true, true})[1].first, Strings{});
}

// Some words appear in both roles, so the sentence has to decide: "autumn" is idle before "will
// come back" but not before "came back". No namer takes part, so the answer rests on the sentence
// alone.
TEST(SentenceAbout, WordsThatNameNothingWhereTheyStand) {
    // Each sentence, a word of it, and whether that word names nothing where it stands.
    const std::tuple<const char*, const char*, bool> rows[] = {
        {"The otter ducks under the bank.", "ducks", true},
        {"They duck under the bank.", "duck", true},
        {"It runs like a hare.", "hare", true},
        {"It holds the stem like a long thin pipe.", "pipe", true},
        {"It is faster than a hare.", "hare", true},
        {"It does not sweat as a horse does.", "horse", true},
        {"It stands the way a heron does.", "heron", true},
        {"A bird that swallows its catch.", "swallows", true},
        {"The cows take no notice.", "notice", true},
        {"The rooks pay no attention to it.", "attention", true},
        {"In the autumn the geese will come back.", "autumn", true},
        // Said as they stand, they name what they say.
        {"The ducks swim under the bank.", "ducks", false},
        {"Swallows dart over the water.", "swallows", false},
        {"In the autumn the geese came back.", "autumn", false},
        {"The old heron under the bank.", "heron", false},
        {"The heron swallows a fish.", "fish", false},
        {"More than a hundred geese land.", "geese", false},
        {"A seal and a crab share the rocks.", "crab", false},
    };
    for (const auto& [sentence, word, want] : rows) {
        // The words come back in lower case, which is why the table can look for "swallows" in
        // "Swallows dart over the water."
        const std::vector<sr::SaidWord> words = sr::sentence_words(sentence);
        const std::vector<bool> idle = sr::idle_words(words);
        const auto at =
            std::find_if(words.begin(), words.end(), [&](const sr::SaidWord& w) { return w.word == word; });
        // Must hold before the next check, which uses the distance from the first word as an index
        // into idle, a list that runs parallel to words.
        ASSERT_NE(at, words.end()) << sentence;
        EXPECT_EQ(idle[at - words.begin()], want) << sentence << ": " << word;
    }
}

TEST(SentenceAbout, TheWordsOfASentence) {
    // The dash and the semicolon each become a ",", while the closing stop leaves nothing. "it's"
    // opens into "it" and "is", but "Ted's", with its curly apostrophe, gives one word marked as
    // an owner.
    const std::vector<sr::SaidWord> words =
        sr::sentence_words("The cow's back \u2014 the owls' tree; it's Ted\u2019s.");
    Strings plain;
    std::vector<bool> owners;
    for (const sr::SaidWord& w : words) {
        plain.push_back(w.word);
        owners.push_back(w.owner);
    }
    EXPECT_EQ(plain, (Strings{"the", "cow", "back", ",", "the", "owls", "tree", ",", "it", "is", "ted"}));
    EXPECT_EQ(owners,
              (std::vector<bool>{false, true, false, false, false, true, false, false, false, false, true}));
    // The number is 2 for many, 1 for one and 0 where the word does not show it, as with "fish",
    // which is the same for one and for many.
    EXPECT_EQ(sr::word_number("geese", "goose"), 2);
    EXPECT_EQ(sr::word_number("fish", "fish"), 0);
    EXPECT_EQ(sr::word_number("owls", "owl"), 2);
    EXPECT_EQ(sr::word_number("owl", "owl"), 1);
}

}  // namespace
