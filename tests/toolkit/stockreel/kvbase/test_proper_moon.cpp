// The downloader reads the Earth's Moon by its proper name with the planner's own rule.
#include <gtest/gtest.h>

#include "kvbase/visual_words.h"
#include "toolkit/stockreel/rules/judge_words.h"

namespace {

TEST(ProperMoon, TheDownloaderAndThePlannerAgree) {
    struct Case {
        const char* text;
        bool proper;
    };
    // Moon counts when it is capitalised and not the first word of a sentence. A comma leaves the
    // sentence running, while a stop or a question mark opens a new one, even across a line break.
    const Case cases[] = {
        {"a panoramic view of the Moon", true},
        {"Stars over the Moon.", true},
        {"the Moon's glow", true},
        {"Ça, Moon", true},
        {"Moon over hills.", false},
        {"Hills. Moon over them!", false},
        {"What?  \n Moon", false},
        {"a moon", false},
        {"a Moonlit sea and MOON", false},
        {"the Moons of Jupiter", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stockreel::_proper_moon(c.text), c.proper) << c.text;
        // Comparing the two rules directly names the text on which they part.
        EXPECT_EQ(stockreel::_proper_moon(c.text), kvbase::visual_words::_proper_moon(c.text)) << c.text;
    }
}

}  // namespace
