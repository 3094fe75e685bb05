/*
 * Checks how nested genre profiles are validated, read through the profile object and loaded from
 * disk. The validation tests take the sound profile that valid() builds, change a copy and pass it
 * to validate, which throws on the first fault it meets. The refusal helper catches what was
 * thrown, and its what, why and fix texts are compared literally, so rewording a message in the
 * library means editing the expected text here. The load tests write files into a temporary folder
 * and pass the search folders by hand, while the last test reads the genres folder under
 * KV_SOURCE_DIR.
 */
#include "kvbase/genre_profile.h"

#include <gtest/gtest.h>

#include "kvbase/genre_test_util.h"

namespace gp = kvbase::genre_profile;
using genre_test::refusal;
using genre_test::TempDir;
using gp::Json;

namespace {

// A small valid nested profile of 220 chunks.
Json valid() {
    // Several numbers here depend on each other and must be changed together. The parts run 1-110
    // and 111-220, so they join without a gap and end at chunk_count 220; timestamp_tokens 16
    // equals chapters.count 16; the subject maximum of 100 stays below 220. The second part leaves
    // out its name and target_words on purpose, because a later test reads the values that stand
    // in for them.
    return Json::parse(R"({
      "schema_version": 1, "id": "calm_test", "display_name": "Calm Test", "summary": "A calm series.",
      "status": "draft", "evidence": [], "pacing": {},
      "voice": {"register": "calm", "person": "second", "sentence_shape": "long", "signature_cadence": "slow",
                "forbidden": ["shouting"], "spelling": "British", "numbers": "words"},
      "arc": {"phases": [{"name": "open", "from_pct": 0.0, "to_pct": 0.03, "brief": "Open."}]},
      "structure": {"chunk_count": 220,
                    "word_band": {"min": 19000, "max": 21500, "aim_min": 20000},
                    "parts": [{"name": "one", "from_chunk": 1, "to_chunk": 110, "target_words": 10000},
                              {"from_chunk": 111, "to_chunk": 220}],
                    "chapters": {"count": 16}},
      "opening": {}, "ending": {"starts_at_pct": 0.89},
      "subject": {"definition": "a thing", "naming_rule": "plain", "count": {"min": 85, "max": 100}},
      "footage": {"zones": {"count_min": 16, "count_max": 18}, "queries_per_subject": 2},
      "gates": {"consecutive_prefix_chars": 40},
      "kit": {"fields": {"title": {"type": "string"}, "tags": {"type": "string[]"}}, "timestamp_tokens": 16},
      "notes": []
    })");
}

}  // namespace

// This is the baseline for the table below: if the unchanged profile were refused, the cases there
// would report that fault instead of their own. No file is written at the path given, since
// validate works on the parsed profile.
TEST(GenreProfileValidate, ValidProfilePasses) {
    EXPECT_NO_THROW(gp::validate(valid(), "/x/calm_test.json"));
}

// Every refusal reason, each made from the valid profile by one change, in check order.
TEST(GenreProfileValidate, EveryRefusalReason) {
    // One refusal: change edits a fresh profile in place, and what and why are the full texts
    // expected from it. The label is used just for the trace, so that a failure inside the loop
    // can be told apart from the others.
    struct Case {
        const char* label;
        std::function<void(Json&)> change;
        std::string what, why;
    };
    // A change must leave the profile sound for the checks that run before the one it aims at,
    // because validation stops at the first fault. Where a value is quoted after "got", it is
    // written as a Python literal: text in single quotes, None for null and True for true.
    const std::vector<Case> cases = {
        {"top keys, in list order",
         [](Json& p) {
             // The keys are removed in the opposite order to the one in the message, which shows
             // that the message follows the validator's own list of required keys and not the
             // order of removal.
             p.erase("notes");
             p.erase("pacing");
         },
         "the genre profile is incomplete", "calm_test.json has no pacing, notes"},
        {"schema 2", [](Json& p) { p["schema_version"] = 2; },
         "the genre profile is a version this build does not understand",
         "schema_version 2, this build reads 1"},
        {"schema as text", [](Json& p) { p["schema_version"] = "1"; },
         "the genre profile is a version this build does not understand",
         "schema_version '1', this build reads 1"},
        {"voice null", [](Json& p) { p["voice"] = nullptr; }, "the genre profile's voice block is incomplete",
         "missing register, person, sentence_shape, signature_cadence, forbidden, spelling, numbers"},
        {"voice not an object", [](Json& p) { p["voice"] = "calm"; },
         "the genre profile's voice block is not an object", "got 'calm'"},
        {"structure key", [](Json& p) { p["structure"].erase("chapters"); },
         "the genre profile's structure block is incomplete", "missing chapters"},
        {"subject key",
         [](Json& p) {
             // Again removed back to front: count goes first, yet the message names definition
             // before it.
             p["subject"].erase("count");
             p["subject"].erase("definition");
         },
         "the genre profile's subject block is incomplete", "missing definition, count"},
        {"kit key", [](Json& p) { p["kit"] = Json::object(); }, "the genre profile's kit block is incomplete",
         "missing fields"},
        {"chunk count 1", [](Json& p) { p["structure"]["chunk_count"] = 1; },
         "structure.chunk_count is not a usable number", "got 1"},
        {"chunk count 220.0", [](Json& p) { p["structure"]["chunk_count"] = 220.0; },
         "structure.chunk_count is not a usable number", "got 220.0"},
        {"chunk count text", [](Json& p) { p["structure"]["chunk_count"] = "220"; },
         "structure.chunk_count is not a usable number", "got '220'"},
        {"band without max",
         [](Json& p) {
             // The whole band is replaced, so aim_min disappears as well and the quoted value
             // holds just the min that is left.
             p["structure"]["word_band"] = Json{{"min", 19000}};
         },
         "structure.word_band needs a min and a max", "got {'min': 19000}"},
        {"band not an object",
         [](Json& p) {
             // Two numbers in a list are not taken as a min and a max; the band has to be an
             // object with those names.
             p["structure"]["word_band"] = Json::array({1, 2});
         },
         "structure.word_band needs a min and a max", "got [1, 2]"},
        {"band equal",
         [](Json& p) {
             // The word band must be strictly rising, so equal ends count as inverted. The subject
             // count is looser: there min and max may be the same, as the passing values further
             // down show.
             p["structure"]["word_band"] = Json{{"min", 20000}, {"max", 20000}};
         },
         "structure.word_band is inverted", "min 20000 is not below max 20000"},
        {"parts empty", [](Json& p) { p["structure"]["parts"] = Json::array(); }, "structure.parts is empty",
         "a long script is written in parts so the word count can be measured before the whole thing is "
         "finished"},
        {"parts not a list", [](Json& p) { p["structure"]["parts"] = "all"; },
         "structure.parts is not a list", "got 'all'"},
        {"part is a text", [](Json& p) { p["structure"]["parts"][1] = "rest"; },
         "structure.parts entry 2 has no from_chunk/to_chunk", "got 'rest'"},
        {"part is a number", [](Json& p) { p["structure"]["parts"][0] = 5; },
         "structure.parts entry 1 has no from_chunk/to_chunk", "got 5"},
        {"gap",
         [](Json& p) {
             // Part 1 now ends at 50, so part 2 has to start at 51. It starts at 52, which leaves
             // chunk 51 uncovered, and the message gives both the range found and the start
             // expected.
             p["structure"]["parts"][0]["to_chunk"] = 50;
             p["structure"]["parts"][1]["from_chunk"] = 52;
         },
         "structure.parts is not contiguous", "part 2 runs 52-220, expected it to start at 51"},
        {"reversed part", [](Json& p) { p["structure"]["parts"][1]["to_chunk"] = 100; },
         "structure.parts is not contiguous", "part 2 runs 111-100, expected it to start at 111"},
        {"short cover", [](Json& p) { p["structure"]["parts"][1]["to_chunk"] = 200; },
         "structure.parts does not cover the whole episode",
         "the parts end at chunk 200, chunk_count is 220"},
        {"chapters 0", [](Json& p) { p["structure"]["chapters"]["count"] = 0; },
         "structure.chapters.count is not a usable number", "got 0"},
        {"chapters absent", [](Json& p) { p["structure"]["chapters"] = Json::object(); },
         "structure.chapters.count is not a usable number", "got None"},
        {"chapters not an object", [](Json& p) { p["structure"]["chapters"] = 16; },
         "structure.chapters is not an object", "got 16"},
        {"kit fields empty", [](Json& p) { p["kit"]["fields"] = Json::object(); },
         "the genre profile has no kit fields",
         "kit.fields is empty, so there is nothing to publish the episode with"},
        {"kit fields a list", [](Json& p) { p["kit"]["fields"] = Json::array({"title"}); },
         "kit.fields is not an object", "got ['title']"},
        {"kit type String", [](Json& p) { p["kit"]["fields"]["tags"]["type"] = "String"; },
         "kit field 'tags' has an unusable type",
         "type is 'String', this build understands string, string[], paragraph[]"},
        {"kit rule a text", [](Json& p) { p["kit"]["fields"]["title"] = "string"; },
         "kit field 'title' has an unusable type",
         "type is None, this build understands string, string[], paragraph[]"},
        {"tokens 15", [](Json& p) { p["kit"]["timestamp_tokens"] = 15; },
         "kit.timestamp_tokens does not match the chapter count", "15 timestamp tokens against 16 chapters"},
        {"tokens unreadable", [](Json& p) { p["kit"]["timestamp_tokens"] = "sixteen"; },
         "kit.timestamp_tokens is not a usable number", "got 'sixteen'"},
        {"subject count missing max",
         [](Json& p) {
             // As with the word band, a range with one end missing is refused before the two ends
             // are compared.
             p["subject"]["count"] = Json{{"min", 85}};
         },
         "subject.count needs a min and a max", "got {'min': 85}"},
        {"subject inverted",
         [](Json& p) {
             // Both numbers stay within the 220 chunks, so the inverted order is the sole fault.
             // The case after this one keeps the order right and passes the chunk count by one,
             // 221 against 220.
             p["subject"]["count"] = Json{{"min", 101}, {"max", 100}};
         },
         "subject.count is inverted", "min 101 is above max 100"},
        {"subject past the end", [](Json& p) { p["subject"]["count"]["max"] = 221; },
         "subject.count.max is larger than the episode", "221 subjects across 220 chunks"},
        // Values the readers take as numbers.
        {"prefix chars as text", [](Json& p) { p["gates"]["consecutive_prefix_chars"] = "40"; },
         "gates.consecutive_prefix_chars is not a whole number", "got '40'"},
        {"prefix chars negative", [](Json& p) { p["gates"]["consecutive_prefix_chars"] = -3; },
         "gates.consecutive_prefix_chars is not a whole number", "got -3"},
        {"aim_min a word", [](Json& p) { p["structure"]["word_band"]["aim_min"] = "lots"; },
         "structure.word_band.aim_min is not a number", "got 'lots'"},
        {"part target a list", [](Json& p) { p["structure"]["parts"][0]["target_words"] = Json::array({1}); },
         "target_words of structure.parts entry 1 is not a number", "got [1]"},
        {"first chapter chunk", [](Json& p) { p["structure"]["chapters"]["first_chunk"] = "first"; },
         "structure.chapters.first_chunk is not a number", "got 'first'"},
        {"zones a number", [](Json& p) { p["footage"]["zones"] = 16; }, "footage.zones is not an object",
         "got 16"},
        {"zone count true", [](Json& p) { p["footage"]["zones"]["count_max"] = true; },
         "footage.zones.count_max is not a number", "got True"},
        {"queries a word", [](Json& p) { p["footage"]["queries_per_subject"] = "two"; },
         "footage.queries_per_subject is not a number", "got 'two'"},
        {"phase fraction", [](Json& p) { p["arc"]["phases"][0]["to_pct"] = "early"; },
         "to_pct of arc.phases entry 1 is not a fraction", "got 'early'"},
        {"phase not an object", [](Json& p) { p["arc"]["phases"][0] = "open"; },
         "arc.phases entry 1 is not an object", "got 'open'"},
        {"ending start",
         [](Json& p) {
             // A fraction may be a number or text that reads as one, such as "0.03", but not an
             // object.
             p["ending"]["starts_at_pct"] = Json::object({{"pct", 1}});
         },
         "ending.starts_at_pct is not a fraction", "got {'pct': 1}"},
    };
    // All the cases run even when one fails, because the EXPECT checks record a failure and carry
    // on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new profile is built for each case, so a change made by one case cannot leak into the
        // next.
        Json p = valid();
        c.change(p);
        // The path has folders in front of the file name, while the expected text for missing top
        // keys starts with plain calm_test.json. This pins that validate shortens the path to its
        // last part in that message.
        auto r = refusal([&] { gp::validate(p, "/some/folder/calm_test.json"); });
        EXPECT_EQ(r.what, c.what);
        EXPECT_EQ(r.why, c.why);
        // Here the advice just has to exist; its exact wording is compared for a few cases in the
        // next test.
        EXPECT_FALSE(r.fix.empty());
    }
}

TEST(GenreProfileValidate, FixTextsNameTheNumbers) {
    Json p = valid();
    // Part 1 ends at 110, so a start of 112 skips chunk 111. The range 1..220 in the advice
    // matches the chunk_count of the profile.
    p["structure"]["parts"][1]["from_chunk"] = 112;
    auto r = refusal([&] { gp::validate(p, "x.json"); });
    EXPECT_EQ(r.fix, "make the parts cover 1..220 with no gap and no overlap");
    p = valid();
    // A null block is treated like an empty object: the value is quoted as {} and not as None. The
    // null voice block in the table above behaves the same way, being reported as incomplete and
    // not as the wrong type.
    p["structure"]["word_band"] = nullptr;
    r = refusal([&] { gp::validate(p, "x.json"); });
    EXPECT_EQ(r.why, "got {}");
    EXPECT_EQ(r.fix, R"(write it as {"min": 19000, "max": 21500, "aim_min": ..., "aim_max": ...})");
    p = valid();
    // A type that is not text at all gets the same refusal as an unknown type name, and the advice
    // points to the list that has to grow when a new kit type is added.
    p["kit"]["fields"]["tags"]["type"] = 3;
    r = refusal([&] { gp::validate(p, "x.json"); });
    EXPECT_EQ(r.fix, "change the type, or extend KIT_TYPES in kvbase/genre_profile");
}

// The counterpart of the refusal table: values at the edge of what is allowed, or in a looser
// form, that must still be accepted. Tightening a check in validate should make one of these fail.
TEST(GenreProfileValidate, ValuesThatPass) {
    std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
        {"schema 1.0", [](Json& p) { p["schema_version"] = 1.0; }},
        {"forbidden null", [](Json& p) { p["voice"]["forbidden"] = nullptr; }},
        {"chunk count 2",
         [](Json& p) {
             // Two is the smallest chunk count accepted, as the table above refuses 1. The parts
             // and the subject count have to shrink with it, or the profile would be refused for
             // parts ending at 220 or for 100 subjects across 2 chunks.
             p["structure"]["chunk_count"] = 2;
             p["structure"]["parts"] = Json::parse(R"([{"from_chunk": 1, "to_chunk": 2}])");
             p["subject"]["count"] = Json{{"min", 1}, {"max", 2}};
         }},
        {"band min as text", [](Json& p) { p["structure"]["word_band"]["min"] = " 19000 "; }},
        {"one-chunk last part",
         [](Json& p) {
             // A part may start and end on the same chunk, here 220-220. It still has to begin
             // right after the part before it, which ends at 219.
             p["structure"]["parts"] =
                 Json::parse(R"([{"from_chunk": 1, "to_chunk": 219}, {"from_chunk": 220, "to_chunk": 220}])");
         }},
        {"tokens null", [](Json& p) { p["kit"]["timestamp_tokens"] = nullptr; }},
        {"tokens as text", [](Json& p) { p["kit"]["timestamp_tokens"] = "16"; }},
        {"subject max = n, min = max",
         [](Json& p) {
             // Both limits are inclusive: min may equal max, and max may equal the chunk count of
             // 220.
             p["subject"]["count"] = Json{{"min", 220}, {"max", 220}};
         }},
        {"prefix chars null", [](Json& p) { p["gates"]["consecutive_prefix_chars"] = nullptr; }},
        {"prefix chars 0", [](Json& p) { p["gates"]["consecutive_prefix_chars"] = 0; }},
        {"aim_min 0", [](Json& p) { p["structure"]["word_band"]["aim_min"] = 0; }},
        {"fraction as text", [](Json& p) { p["arc"]["phases"][0]["to_pct"] = "0.03"; }},
        {"zone count null", [](Json& p) { p["footage"]["zones"]["count_min"] = nullptr; }},
    };
    for (const auto& [label, change] : cases) {
        SCOPED_TRACE(label);
        // Each case gets its own copy here too, so the loosened values are tried one at a time.
        Json p = valid();
        change(p);
        EXPECT_NO_THROW(gp::validate(p, "x.json"));
    }
}

TEST(GenreProfileValidate, OnlyTheFirstFaultIsReported) {
    Json p = valid();
    // Two faults are planted. The subject count of 9 to 1 would be refused as inverted if it were
    // reached, but the chunk count is checked earlier and ends the validation.
    p["structure"]["chunk_count"] = "many";
    p["subject"]["count"] = Json{{"min", 9}, {"max", 1}};
    EXPECT_EQ(refusal([&] { gp::validate(p, "x.json"); }).what,
              "structure.chunk_count is not a usable number");
}

TEST(GenreProfileLiteral, PythonLiteralForms) {
    // Covers a nested value in one go: null, true and false become None, True and False, and text
    // that contains an apostrophe is put in double quotes instead of single ones.
    EXPECT_EQ(gp::literal(Json::parse(R"({"a": [1, 2.5, null, true, false], "b": "it's"})")),
              R"({'a': [1, 2.5, None, True, False], 'b': "it's"})");
    // The C++ text holds one backslash, while the raw string expected holds two, so literal
    // escapes it by doubling.
    EXPECT_EQ(gp::literal(Json("back\\slash")), R"('back\\slash')");
    // The exponent keeps two digits, 1e-05 and not 1e-5, to match how Python prints the number.
    EXPECT_EQ(gp::literal(Json(1e-05)), "1e-05");
}

// Gives the whole number held in a value, or nullopt when there is none. The chunk count check is
// stricter than this: it refuses 220.0 and "220", both of which would be readable here.
TEST(GenreProfileWholeNumber, Readings) {
    EXPECT_EQ(gp::whole_number(Json(12)), 12);
    EXPECT_EQ(gp::whole_number(Json(12.9)), 12);
    // The fraction is cut off toward zero. Rounding down would give -13 here, so the negative case
    // tells the two apart.
    EXPECT_EQ(gp::whole_number(Json(-12.9)), -12);
    // Text may have blanks around it but must hold a whole number. "4.5" yields nothing, although
    // the number 4.5 would be cut to 4.
    EXPECT_EQ(gp::whole_number(Json("  40 ")), 40);
    EXPECT_EQ(gp::whole_number(Json("4.5")), std::nullopt);
    EXPECT_EQ(gp::whole_number(Json(nullptr)), std::nullopt);
    // A boolean is not read as 1 or 0, so a stray true cannot pass for a count.
    EXPECT_EQ(gp::whole_number(Json(true)), std::nullopt);
    EXPECT_EQ(gp::whole_number(Json::array()), std::nullopt);
}

TEST(GenreProfileObject, DottedAccessAndDerivedValues) {
    Json d = valid();
    // A key that is present with a null value, needed to tell "present but null" from "absent" in
    // the get calls below.
    d["voice"]["tense"] = nullptr;
    gp::GenreProfile p(d, "/x/calm_test.json");
    EXPECT_EQ(p.get("structure.word_band.min"), 19000);
    // The path goes one step beyond a plain number. That is no error; the fallback is returned, as
    // for a missing key.
    EXPECT_EQ(p.get("structure.word_band.min.deeper", "dflt"), "dflt");
    // The fallback applies only when the key is absent, so the stored null comes back. Callers
    // that pass a default must still be ready for null.
    EXPECT_TRUE(p.get("voice.tense", "dflt").is_null());
    EXPECT_EQ(p.get("voice.nothing", 7), 7);
    EXPECT_EQ(p.get("structure.parts.0", "dflt"), "dflt");  // a list is not walked
    EXPECT_EQ(p.chunk_count(), 220);
    EXPECT_EQ(p.word_band(), std::make_pair(19000LL, 21500LL));
    // The aim starts at the aim_min of 20000. There is no aim_max in the profile, so the upper end
    // falls back to the band's max of 21500.
    EXPECT_EQ(p.word_aim(), std::make_pair(20000LL, 21500LL));
    ASSERT_EQ(p.parts().size(), 2u);
    EXPECT_EQ(p.parts()[0], (gp::Part{"one", 1, 110, 10000}));
    // A part without a name or target_words is read with an empty name and a target of 0.
    EXPECT_EQ(p.parts()[1], (gp::Part{"", 111, 220, 0}));
    EXPECT_EQ(p.summary_line(), "Calm Test (calm_test) - 220 chunks, 19000-21500 words, 2 parts");

    // An aim of 0 counts as not set, so the lower end falls back to the band's min of 19000, while
    // the aim_max of 21000 given below is used as it stands.
    d["structure"]["word_band"]["aim_min"] = 0;
    d["structure"]["word_band"]["aim_max"] = 21000;
    d.erase("display_name");
    // The constructor accepts a profile without display_name and uses the id in its place, which
    // is why the summary line shows calm_test twice.
    gp::GenreProfile q(d, "p");
    EXPECT_EQ(q.word_aim(), std::make_pair(19000LL, 21000LL));
    EXPECT_EQ(q.display_name, "calm_test");
    EXPECT_EQ(q.summary_line(), "calm_test (calm_test) - 220 chunks, 19000-21500 words, 2 parts");
}

TEST(GenreProfileLoad, FindsTheFileBySearchFolderOrPath) {
    // Folder a exists but has no calm_test.json, while b and c both have one. The result must
    // therefore be the file in b, the first match in the order of the list.
    TempDir t;
    t.write("a/.keep", "");
    auto second = t.write("b/calm_test.json", valid().dump());
    auto third = t.write("c/calm_test.json", valid().dump());
    const std::vector<std::string> dirs = {(t.path() / "a").string(), "", (t.path() / "b").string(),
                                           (t.path() / "c").string()};
    EXPECT_EQ(gp::profile_path("calm_test", dirs), second.string());
    EXPECT_EQ(gp::load("calm_test", dirs).path, second.string());

    // Not found: the candidate in the first folder, or in "." with no folders.
    EXPECT_EQ(gp::profile_path("nothing", dirs), (t.path() / "a" / "nothing.json").string());
    // profile_path does not fail when nothing is found. It returns the place where the file was
    // expected, and load turns that into a refusal naming the same path.
    EXPECT_EQ(gp::profile_path("nothing", {}), "./nothing.json");
    auto r = refusal([&] { gp::load("nothing", dirs); });
    EXPECT_EQ(r.what, "no genre profile called 'nothing'");
    EXPECT_EQ(r.why, "looked for " + (t.path() / "a" / "nothing.json").string());
    EXPECT_EQ(r.fix, "list the profiles you have with: ls " + (t.path() / "a").string());
    r = refusal([&] { gp::load("nothing", {}); });
    EXPECT_EQ(r.why, "looked for ./nothing.json");
    EXPECT_EQ(r.fix, "list the profiles you have with: ls .");

    // A name ending in .JSON is a path, made absolute against the working folder.
    t.write("c/Upper.JSON", valid().dump());
    // The working folder has to be c from here on, because the name below carries no folder of its
    // own.
    genre_test::InDir in(t.path() / "c");
    EXPECT_EQ(gp::profile_path("Upper.JSON", dirs), (t.path() / "c" / "Upper.JSON").string());
    // No search folders are passed, so the file can be found only through its path. The id comes
    // from the content and stays calm_test, although the file is called Upper.
    EXPECT_EQ(gp::load("Upper.JSON", {}).id, "calm_test");
}

TEST(GenreProfileLoad, FileFaults) {
    TempDir t;
    const std::vector<std::string> dirs = {t.path().string()};
    // The file starts with a UTF-8 byte order mark, which has to be skipped before parsing because
    // JSON does not allow it there.
    t.write("bom.json", "\xEF\xBB\xBF" + valid().dump());
    EXPECT_EQ(gp::load("bom", dirs).display_name, "Calm Test");

    // Valid JSON of the wrong shape gets its own refusal, apart from broken JSON. The kind found
    // is named in Python terms: list here, str for the text below.
    auto list = t.write("list.json", "[1, 2]");
    auto r = refusal([&] { gp::load("list", dirs); });
    EXPECT_EQ(r.what, "the genre profile is not a JSON object");
    EXPECT_EQ(r.why, list.string() + " holds a list");
    EXPECT_EQ(r.fix, "start from genres/PROFILE_FORMAT.md section 2");
    t.write("text.json", "\"calm\"");
    EXPECT_EQ(refusal([&] { gp::load("text", dirs); }).why,
              (t.path() / "text.json").string() + " holds a str");

    auto broken = t.write("broken.json", "{\"id\": ");
    r = refusal([&] { gp::load("broken", dirs); });
    EXPECT_EQ(r.what, "the genre profile is not valid JSON");
    // Only the start is compared, the path followed by a colon, which leaves the detail after it
    // free to change.
    EXPECT_EQ(r.why.rfind(broken.string() + ": ", 0), 0u) << r.why;
    EXPECT_EQ(r.fix, "open that file and fix the JSON");
    // The byte E9 opens a longer UTF-8 sequence, but a quote follows it, so the text is not valid
    // UTF-8. This is reported as invalid JSON and not as a file that cannot be read.
    t.write("latin.json", "{\"id\": \"caf\xE9\"}");
    EXPECT_EQ(refusal([&] { gp::load("latin", dirs); }).what, "the genre profile is not valid JSON");

    // A folder with the right name is found by the search but cannot be read as a file, so this
    // refusal differs from the one for a missing profile.
    std::filesystem::create_directories(t.path() / "folder.json");
    EXPECT_EQ(refusal([&] { gp::load("folder", dirs); }).what, "the genre profile cannot be read");

    // Shows that load also validates: the file parses without trouble and is refused for its
    // missing block, under its own file name.
    Json incomplete = valid();
    incomplete.erase("kit");
    t.write("incomplete.json", incomplete.dump());
    r = refusal([&] { gp::load("incomplete", dirs); });
    EXPECT_EQ(r.why, "incomplete.json has no kit");
}

// A profile is kept while its file is unchanged; an edit is read at the next load, a broken one refused
// rather than answered from what was kept.
TEST(GenreProfileLoad, AnEditedFileIsReadAgain) {
    TempDir t;
    const std::vector<std::string> dirs = {t.path().string()};
    Json p = valid();
    // The two names differ in length, so the later edit changes the size of the file as well as
    // its content.
    p["display_name"] = "Calm One";
    t.write("calm_test.json", p.dump());
    EXPECT_EQ(gp::load("calm_test", dirs).display_name, "Calm One");
    // The second load with no edit in between must give the same answer as the first.
    EXPECT_EQ(gp::load("calm_test", dirs).display_name, "Calm One");
    p["display_name"] = "Calm Second";  // written in place
    t.write("calm_test.json", p.dump());
    EXPECT_EQ(gp::load("calm_test", dirs).display_name, "Calm Second");
    t.write("calm_test.json", "{\"id\": ");
    EXPECT_EQ(refusal([&] { gp::load("calm_test", dirs); }).what, "the genre profile is not valid JSON");
}

// The shipped profiles are complete and pass every check.
TEST(GenreProfileShipped, BothProfilesLoad) {
    // These checks are tied to the shipped JSON files, so changing the chunk count, word band or
    // parts there means changing the numbers here.
    const std::vector<std::string> dirs = {std::string(KV_SOURCE_DIR) + "/genres"};
    auto sleep = gp::load("sleep_documentary", dirs);
    EXPECT_EQ(sleep.id, "sleep_documentary");
    EXPECT_EQ(sleep.chunk_count(), 220);
    EXPECT_EQ(sleep.word_band(), std::make_pair(19000LL, 21500LL));
    EXPECT_EQ(sleep.parts().size(), 4u);
    EXPECT_EQ(sleep.get("voice.numbers"), "words");

    auto demo = gp::load("demo_short", dirs);
    EXPECT_EQ(demo.chunk_count(), 12);
    EXPECT_EQ(demo.parts().size(), 2u);
    EXPECT_EQ(demo.get("structure.chapters.count"), 3);
    auto [lo, hi] = demo.word_band();
    // The band is held to the range 1200 to 1600 and not to exact values, so the demo profile can
    // be tuned within it.
    EXPECT_GE(lo, 1200);
    EXPECT_LE(hi, 1600);
}
