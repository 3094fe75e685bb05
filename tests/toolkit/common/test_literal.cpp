// The literal reader: what a program text's lists, maps, texts and whole numbers read as, and what it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "toolkit/common/literal.h"

namespace {

using kv::json::Json;

TEST(Literal, WhatItReads) {
    // Both columns are compared as parsed values, so spacing in the second does not matter. The
    // first column covers what JSON itself refuses: single quotes, a comma before the closing
    // bracket, a plus sign, a blank after the minus. '\101' is octal, 64 + 1 = 65, the letter A;
    // the unknown escape '\q' keeps its backslash.
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {R"([{"name": "a", "start": 1}, {'name': 'b', 'start': 24},])",
         R"([{"name":"a","start":1},{"name":"b","start":24}])"},
        {"[\n  [1, [2, []]],\n\t{'k': {'n': -3}},\n]", R"([[1,[2,[]]],{"k":{"n":-3}}])"},
        {R"(['it\'s', "say \"hi\"", 'a\\b', '\x41\u00e9\U0001F600', '\n\t', '\101', '\q'])",
         "[\"it's\",\"say \\\"hi\\\"\",\"a\\\\b\",\"A\u00e9\U0001F600\",\"\\n\\t\",\"A\",\"\\\\q\"]"},
        {"+7", "7"},
        {"- 2", "-2"},
        {"0", "0"},
        {"{}", "{}"},
        {"  'x'  ", R"("x")"},
    };
    for (const auto& c : cases) EXPECT_EQ(toolkit::literal::parse(c.text), Json::parse(c.json)) << c.text;
}

TEST(Literal, WhatItRefusesNamesThePosition) {
    // Positions count from 0 and point at the offending character: in "[1, True]" the T is at 4. A
    // text left open is reported at the end of the input, 6 for "['open". In the last case x is at
    // 6 by characters but would be at 7 by UTF-8 bytes.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"[1, True]", "position 4"},           // a name
        {"[open('x')]", "position 1"},         // a call
        {"[1.5]", "position 2"},               // a real
        {"[1e3]", "only whole numbers"},
        {"{1: 2}", "a map key must be a quoted text at position 1"},
        {"['open", "a text is left open at position 6"},
        {"[1 2]", "a comma"},
        {"[1,", "ends too soon"},
        {"[1] x", "after the literal"},
        {"[007]", "does not begin with 0"},
        {"('a', 'b')", "position 0"},
        {"['é', x]", "position 6"},            // counted in characters
    };
    for (const auto& c : cases) {
        try {
            toolkit::literal::parse(c.text);
            ADD_FAILURE() << c.text << " was read";
        } catch (const std::runtime_error& e) {
            // A fragment is enough, so the rest of the message may be reworded freely.
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.says)) << c.text;
        }
    }
}

}  // namespace
