// The downloader keeps its own copies of the planner's word tables; they must hold the same words.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kvbase/visual_words.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace {

// Keeps the table's own iteration order, so a downloader table that is not in ascending order
// fails the comparison even when it holds the right words.
std::vector<std::string> words_of(const stockreel::WordTable& table) {
    return {table.begin(), table.end()};
}

template <class Range>
std::vector<std::string> sorted_words(const Range& range) {
    // Works on a copy and leaves repeats in, so a word held twice on one side shows as a
    // difference.
    std::vector<std::string> out(range.begin(), range.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SharedVocabulary, TheDownloadersCopiesEqualThePlannersTables) {
    const auto& v = kvbase::visual_words::vocabulary();
    struct Case {
        const char* name;
        const stockreel::WordTable& ours;
        std::vector<std::string> planners;
    };
    // The names do not always match: DOMESTIC_WORDS is held against the planner's LIVESTOCK.
    const Case cases[] = {
        {"SETTING_WORDS", stockreel::SETTING_WORDS, sorted_words(v.SETTING)},
        {"DOMESTIC_WORDS", stockreel::DOMESTIC_WORDS, sorted_words(v.LIVESTOCK)},
        {"ARMS_HOMONYMS", stockreel::ARMS_HOMONYMS, sorted_words(v.ARMS_HOMONYMS)},
        {"CREATURE_HOMONYMS", stockreel::CREATURE_HOMONYMS, sorted_words(v.CREATURE_HOMONYMS)},
        {"NIGHT_SIGNS", stockreel::NIGHT_SIGNS, sorted_words(v.NIGHT_SIGNS)},
        {"NIGHT_SUBJECT_WORDS", stockreel::NIGHT_SUBJECT_WORDS, sorted_words(v.NIGHT_SUBJECT_WORDS)},
        {"PHOTO_JUNK_THINGS", stockreel::PHOTO_JUNK_THINGS, sorted_words(v.PHOTO_JUNK_THINGS)},
        {"REJECT_LIST_WORDS", stockreel::REJECT_LIST_WORDS,
         sorted_words(kvbase::visual_words::reject_list_vocabulary())},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of(c.ours), c.planners) << c.name;
    // The comparison above still passes if both lists gain or lose the same word. The fixed count
    // catches that, so it has to change whenever the lists do.
    EXPECT_EQ(kvbase::visual_words::reject_list_vocabulary().size(), 632u);
}

}  // namespace
