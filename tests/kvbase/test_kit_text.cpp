// The upload page's text: the fields read off a kit, the judge's phrases, the whole description and the
// thumbnail prompt. This program links the module's own library and kv_common only, as the kit document
// builder does.
#include <gtest/gtest.h>

#include <functional>

#include "kvbase/kit_text.h"
#include "support/temp_dir.h"

namespace kt = kvbase::kit_text;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using L = std::vector<std::string>;
using kv_test::slurp;
using kv_test::spit;

namespace {

const fs::path FIXTURE = fs::path(KV_TEST_DIR) / "fixtures" / "kit_text";

// An episode folder with whatever plan files a case writes.
struct Episode {
    // ep and plan are built from tmp.path, and members are initialised in the order they are
    // declared, so tmp has to stay the first member.
    kv_test::TempDir tmp{"kit-text"};
    fs::path ep = tmp.path;
    fs::path plan = tmp.path / "plan";
    // Files go into the plan folder only; a case that needs a file beside it, in the episode
    // folder, calls spit with ep itself.
    void put(const std::string& name, const Json& v) { spit(plan / name, v.dump()); }
    // The kit passed here reaches the description through its fields alone and is never written to
    // disk. The runtime row is read from a kit.json file instead, so the cases about it pass an
    // empty kit and write the file separately.
    std::string describe(const Json& kit, std::string_view topic = "", const L& chapters = {}) {
        return kt::full_description(ep, plan, topic, kt::fields_from_kit(kit), chapters);
    }
};

bool has(const std::string& text, std::string_view piece) {
    return text.find(piece) != std::string::npos;
}

}  // namespace

TEST(KitText, TheWorkedDescriptionAndPrompt) {
    // The result is an optional that is dereferenced unchecked, so the worked example depends on
    // the fixture being present and parseable.
    const Json kit = *kt::read_json({FIXTURE / "plan" / "kit.json"});
    const kt::UploadFields fields = kt::fields_from_kit(kit);
    // The padded line and the two blank ones are deliberate: the stored description has to come
    // out right although the chapter list is untidy.
    const L chapters = {"00:00:00 The reeds at dusk", "  00:31:10 The heron's watch  ", "", "   ",
                        "01:12:45 Still water"};
    EXPECT_EQ(kt::full_description(FIXTURE, FIXTURE / "plan", "marsh", fields, chapters),
              slurp(FIXTURE / "description.txt"));
    // The prompt is a single line without an ending newline while the stored file has one, so it
    // is added here. The description brings its own final newline and is compared as it is.
    EXPECT_EQ(kt::thumbnail_prompt(FIXTURE / "plan", "marsh", fields) + "\n",
              slurp(FIXTURE / "thumbnail.txt"));
}

TEST(KitText, ValuesAsLinesAndTheFieldsOfAKit) {
    // Scalars become plain text, with 2.0 keeping its decimal and true written as True. A null
    // inside the list still takes up a line, an empty one, and nested lists or mappings become
    // compact JSON.
    const Json list = Json::parse(R"([ "a", 3, 1.5, 2.0, true, null, ["x", 1], {"k": "v"} ])");
    EXPECT_EQ(kt::_lines(&list), L({"a", "3", "1.5", "2.0", "True", "", R"(["x",1])", R"({"k":"v"})"}));
    // null_value is a JSON null. It and a null pointer both give no lines at all, whereas an empty
    // text gives one empty line; a caller can tell a missing value from a blank one.
    const Json null_value, number = 7, empty_text = "";
    EXPECT_EQ(kt::_lines(nullptr), L{});
    EXPECT_EQ(kt::_lines(&null_value), L{});
    EXPECT_EQ(kt::_lines(&number), L{"7"});
    EXPECT_EQ(kt::_lines(&empty_text), L{""});

    // The title is the first of titleRecommended, title and epLabel that holds something. Empty
    // text, 0, false, null and an empty list all count as holding nothing, so the third row falls
    // through to E, while the number 12 is a usable title. A kit that is a list gives empty
    // fields, not an error.
    const std::vector<std::pair<Json, std::string>> titles = {
        {{{"titleRecommended", "T"}, {"title", "t"}, {"epLabel", "E"}}, "T"},
        {{{"titleRecommended", ""}, {"title", "t"}, {"epLabel", "E"}}, "t"},
        {{{"titleRecommended", 0}, {"title", Json::array()}, {"epLabel", "E"}}, "E"},
        {{{"titleRecommended", false}, {"title", nullptr}}, ""},
        {{{"title", 12}}, "12"},
        {Json::array({"not", "a", "kit"}), ""},
    };
    for (const auto& [kit, want] : titles) EXPECT_EQ(kt::fields_from_kit(kit).title, want) << kit.dump();

    // Lists are joined differently by field: hook, hashtags and thumbSubject with newlines, tags
    // with a comma and a space. The body stays a list, with null as an empty line and the padding
    // of p3 untouched, since trimming happens only when the description is put together.
    const kt::UploadFields f = kt::fields_from_kit(Json::parse(R"({
        "hook": ["one", "two"], "body": ["p1", null, "  p3 "], "descentLine": "d",
        "hashtags": ["#a", "#b"], "tags": ["x", "y"], "thumbTitle": "tt", "thumbSubject": ["s1", "s2"],
        "thumbPalette": null})"));
    EXPECT_EQ(f.hook, "one\ntwo");
    EXPECT_EQ(f.body, L({"p1", "", "  p3 "}));
    EXPECT_EQ(f.descent_line, "d");
    EXPECT_EQ(f.hashtags, "#a\n#b");
    EXPECT_EQ(f.tags, "x, y");
    EXPECT_EQ(f.thumb_title, "tt");
    EXPECT_EQ(f.thumb_subject, "s1\ns2");
    EXPECT_EQ(f.thumb_palette, "");

    // The film's name is the title up to the bar, trimmed. When nothing is left, as with "  |
    // rest", the topic stands in, and with no topic either the words "this film".
    const std::vector<std::tuple<std::string, std::string, std::string>> names = {
        {"Reeds at Dusk | A Sleep Documentary", "Marsh", "Reeds at Dusk"},
        {"  | rest", "Marsh", "Marsh"},
        {"", "Marsh", "Marsh"},
        {"", "", "this film"},
        {"No bar here ", "", "No bar here"},
    };
    for (const auto& [title, topic, want] : names) {
        kt::UploadFields t;
        t.title = title;
        EXPECT_EQ(kt::film_name(t, topic), want) << title;
    }
}

TEST(KitText, JsonFilesAndTheJudgesPhrases) {
    Episode e;
    // The three leading bytes are the UTF-8 byte order mark. A reader that handed them to the JSON
    // parser as content would have to know to skip them, and the next check expects the plain
    // object.
    spit(e.plan / "bom.json", "\xEF\xBB\xBF{\"a\": 1}");
    spit(e.plan / "broken.json", "{\"a\": ");
    // An empty path and a missing file are both passed over, so the third candidate is the one
    // that is read.
    EXPECT_EQ(kt::read_json({"", e.plan / "missing.json", e.plan / "bom.json"}), Json({{"a", 1}}));
    // The first file that exists decides, even when it cannot be read.
    EXPECT_EQ(kt::read_json({e.plan / "broken.json", e.plan / "bom.json"}), std::nullopt);
    EXPECT_EQ(kt::read_json({e.plan / "missing.json"}), std::nullopt);
    EXPECT_EQ(kt::read_json({e.plan}), std::nullopt);  // a folder exists and is no JSON

    struct Case {
        std::string label;
        Json meaning, reading;  // null: no file
        std::size_t limit;
        L want;
    };
    // The keys are sorted as numbers, not as text: 2 and 02 are equal and keep their stored order,
    // and 10 follows them. Sorted as text, 02 and 10 would both come before 2. The stored order is
    // known only because ordered_json keeps keys as they were inserted.
    const Json reading = {
        {"phrases", {{"10", {"ten"}}, {"2", {"two", "again"}}, {"x", {"ex"}}, {"02", {"oh-two"}}}}};
    const std::vector<Case> cases = {
        {"no files", nullptr, nullptr, 12, {}},
        {"cards in order, repeats and empties passed over",
         {{"cards", {{"c1", {{"phrases", {"reef", "", "fan"}}}}, {"c2", {{"phrases", {"reef", "eel"}}}}}}},
         nullptr,
         12,
         {"reef", "fan", "eel"}},
        {"the limit",
         {{"cards", {{"c1", {{"phrases", {"a", "b", "c", "d"}}}}}}},
         nullptr,
         3,
         {"a", "b", "c"}},
        {"a meaning with phrases leaves the reading unread",
         {{"cards", {{"c1", {{"phrases", {"reef"}}}}}}},
         reading,
         12,
         {"reef"}},
        {"by chunk number, equal numbers in stored order, other keys first",
         {{"cards", {{"c1", {{"phrases", Json::array()}}}}}},
         reading,
         12,
         {"ex", "two", "again", "oh-two", "ten"}},
        {"other shapes count as empty; phrases that are no text are passed over",
         {{"cards", {{"c1", "not a card"}, {"c2", {{"phrases", {1, nullptr, {"x"}, "kept"}}}}}}},
         nullptr,
         12,
         {"kept"}},
        {"cards that are no mapping", {{"cards", {"c1"}}}, {{"phrases", {"not", "a", "mapping"}}}, 12, {}},
        {"a meaning record that is no mapping",
         Json::array({1}),
         {{"phrases", {{"1", {"one"}}}}},
         12,
         {"one"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so a meaning.json or reading.json from one case cannot
        // answer for the next, where a missing file is part of what is tested.
        Episode x;
        if (!c.meaning.is_null()) x.put("meaning.json", c.meaning);
        if (!c.reading.is_null()) x.put("reading.json", c.reading);
        EXPECT_EQ(kt::meaning_phrases(x.plan, c.limit), c.want) << c.label;
    }
}

TEST(KitText, TheDescriptionsRows) {
    struct Case {
        std::string label;
        Json kit;
        std::string topic;
        L chapters;
        // A nullptr row makes an empty function, which the loop tests before calling, so such a
        // case runs with no plan files at all.
        std::function<void(Episode&)> files;
        L has, lacks;
        // Every text starts with the empty string, so a case with an empty value here makes no
        // claim about the opening.
        std::string begins;
    };
    const std::string what = "is a narrated sleep documentary";
    // k0 to k24 feed the keyword case. The tags take k0 to k14, and the judge's phrases are k2
    // followed by k15 to k24, so exactly one phrase repeats a tag.
    L many;
    for (int i = 0; i < 25; ++i) many.push_back("k" + std::to_string(i));
    std::string tags;
    for (int i = 0; i < 15; ++i) tags += (i ? ", " : "") + many[static_cast<std::size_t>(i)];
    L phrases = {"k2"};
    phrases.insert(phrases.end(), many.begin() + 15, many.end());
    const Json ten_phrases = {{"cards", {{"c1", {{"phrases", phrases}}}}}};
    const std::vector<Case> cases = {
        {"no title: the topic names the film",
         Json::object(),
         "Marsh",
         {},
         nullptr,
         {"Marsh\n\nMarsh " + what + ": one calm voice"},
         {"CHAPTERS", "WHAT YOU WILL SEE", "KEYWORDS"},
         "Marsh\n"},
        {"nothing at all",
         Json::object(),
         "",
         {},
         nullptr,
         {"HOW TO USE THIS VIDEO\nPlay it at"},
         {},
         "this film " + what + ": one calm voice"},
        {"the runtime single-spaced",
         Json::object(),
         "",
         {},
         [](Episode& e) {
             // The two spaces between the words are the point: the description must show them as
             // one.
             e.put("kit.json", {{"runtime", "about  two hours"}});
         },
         {"documentary, about two hours long: one calm voice"},
         {},
         ""},
        {"the plan's kit before the episode's",
         Json::object(),
         "",
         {},
         [](Episode& e) {
             // Both kits exist and name different runtimes, so the text shows which one was read;
             // the episode's two hours must not appear anywhere.
             e.put("kit.json", {{"runtime", "ten minutes"}});
             spit(e.ep / "kit.json", Json({{"runtime", "two hours"}}).dump());
         },
         {", ten minutes long"},
         {"two hours"},
         ""},
        {"the episode's kit when the plan has none",
         Json::object(),
         "",
         {},
         [](Episode& e) {
             spit(e.ep / "kit.json", Json({{"runtime", "two hours"}}).dump());
         },
         {", two hours long"},
         {},
         ""},
        {"a broken plan kit is not replaced",
         Json::object(),
         "",
         {},
         [](Episode& e) {
             // The lone brace is a file that exists but cannot be parsed. It still decides, as in
             // the read_json test, so the runtime is left out and the episode's kit is not
             // consulted.
             spit(e.plan / "kit.json", "{");
             spit(e.ep / "kit.json", Json({{"runtime", "two hours"}}).dump());
         },
         {what + ": one calm"},
         {"two hours"},
         ""},
        {"the planner's template lines are left out, case counts",
         {{"body",
           {"A slow night in the reef.", "Made to help you rest: quiet.", "a slow night in lower case.",
            "   ", "Kept line."}}},
         "",
         {},
         nullptr,
         {"\n\na slow night in lower case.\n\nKept line.\n\n"},
         {"A slow night in the reef", "Made to help you rest"},
         ""},
        {"blank chapter lines make no section",
         Json::object(),
         "",
         {"", "  ", "\t"},
         nullptr,
         {},
         {"CHAPTERS"},
         ""},
        {"twenty keywords, the tags first; a phrase that is a tag is listed once",
         {{"tags", tags + ", k3"}},
         "",
         {},
         [&](Episode& e) { e.put("meaning.json", ten_phrases); },
         {"KEYWORDS\n" +
              [&] {
                  // The expected row is k0 to k19 and a full stop: fifteen tags, then k15 to k19
                  // from the phrases. The second k3 among the tags and the phrase k2 use up no
                  // place, yet k2 still opens the list of things to see.
                  std::string s;
                  for (int i = 0; i < 20; ++i) s += (i ? ", " : "") + many[static_cast<std::size_t>(i)];
                  return s + ".";
              }(),
          "WHAT YOU WILL SEE\nk2, k15, k16"},
         {},
         ""},
        {"hook, descent and hashtags of several lines, trimmed at their ends",
         {{"hook", {"  first", "second  "}}, {"descentLine", "down\n"}, {"hashtags", " #a #b "}},
         "T",
         {},
         nullptr,
         {"T\n\nfirst\nsecond\n\nT " + what, "\n\ndown\n\n", "\n\n#a #b\n\nIf this helped you rest"},
         {},
         "T\n"},
    };
    for (const Case& c : cases) {
        Episode e;
        // The files have to be written before describe runs, because full_description reads the
        // plan folder during that call.
        if (c.files) c.files(e);
        const std::string d = e.describe(c.kit, c.topic, c.chapters);
        for (const std::string& h : c.has)
            EXPECT_TRUE(has(d, h)) << c.label << "\nwants: " << h << "\nin:\n" << d;
        for (const std::string& l : c.lacks)
            EXPECT_FALSE(has(d, l)) << c.label << "\nlacks: " << l << "\nin:\n" << d;
        EXPECT_TRUE(d.starts_with(c.begins)) << c.label << "\n" << d;
        // Whatever sections a case has, the text must finish with the closing line and exactly one
        // newline.
        EXPECT_TRUE(d.ends_with(std::string(kt::LIKE_LINE) + "\n") && !d.ends_with("\n\n")) << c.label;
    }
}

TEST(KitText, ThePromptsDefaultsAndDetail) {
    // The full stop directly before Night shows that the sentence starting "Around it, faintly"
    // was left out altogether, not printed with an empty list.
    const std::string no_detail = ". Night: a single warm light";
    struct Case {
        std::string label;
        kt::UploadFields fields;
        std::string topic;
        bool phrases;
        L has;
    };
    // The values are padded and the title is in lower case, so this one case shows both the
    // trimming and the capitals.
    kt::UploadFields told;
    told.thumb_subject = "  an otter  ";
    told.thumb_palette = " teal ";
    told.thumb_title = " otters at night ";
    const std::vector<Case> cases = {
        {"defaults",
         {},
         "",
         false,
         {"small screen: the film's subject" + no_detail, "palette deep blue and warm amber;",
          "image: \"\" - large"}},
        {"the topic",
         {},
         "Kelp forest",
         false,
         {"small screen: Kelp forest" + no_detail, "image: \"KELP FOREST\" - large"}},
        {"the fields, trimmed, the title in capitals, three phrases",
         told,
         "Kelp",
         true,
         {"small screen: an otter. Around it, faintly: a, b, c. Night:", "palette teal;",
          "\"OTTERS AT NIGHT\""}},
    };
    for (const Case& c : cases) {
        Episode e;
        // Four phrases are stored but the expected text has "a, b, c" followed at once by a full
        // stop, so the prompt stops at three.
        if (c.phrases) e.put("meaning.json", {{"cards", {{"c1", {{"phrases", {"a", "b", "c", "d"}}}}}}});
        const std::string p = kt::thumbnail_prompt(e.plan, c.topic, c.fields);
        for (const std::string& h : c.has)
            EXPECT_TRUE(has(p, h)) << c.label << "\nwants: " << h << "\nin: " << p;
        // No field may bring a line break into the prompt.
        EXPECT_EQ(p.find('\n'), std::string::npos) << c.label;
    }
}
