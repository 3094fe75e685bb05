/*
 * Checks the flat profiles that genres::load returns together with the source they came from. A
 * profile starts as the built-in default, as a flat JSON file laid over that default, or as a
 * nested one that project first turns flat; load then refuses it if a required key is missing or
 * empty. Names are looked up in the genres folder, while paths are resolved against the working
 * folder, so the tests set up both with temporary folders. The last test replaces the program
 * folder, which is shared state, and puts it back when done.
 */
#include "kvbase/genres.h"

#include <gtest/gtest.h>

#include "kvbase/config.h"
#include "kvbase/genre_profile.h"
#include "kvbase/genre_test_util.h"

namespace genres = kvbase::genres;
using genre_test::InDir;
using genre_test::refusal;
using genre_test::TempDir;
using genres::Json;

namespace {

// Holds the seven required keys and nothing more, so whatever else shows up after a load must come
// from the default. The name is crime whichever file it is written to, which lets tests tell the
// name in the content from the file name.
Json flat_minimal() {
    return Json::parse(R"({"name": "crime", "premise": "p", "voice": "v", "cadence": "c",
                           "arc": [{"from": 1, "to": 10, "purpose": "all"}], "subject_rules": "s",
                           "final_chunk_text": "The end."})");
}

// Reduces each arc row to a plain [from, to, purpose] list, so rows can be compared with short
// literals whatever other keys they may hold.
Json arc_rows(const Json& flat) {
    Json rows = Json::array();
    for (const auto& r : flat["arc"]) rows.push_back(Json::array({r["from"], r["to"], r["purpose"]}));
    return rows;
}

}  // namespace

TEST(GenresDefault, BuiltInDefaultWhenNoFile) {
    TempDir t;
    // A blank name, the word default and the same word with blanks around it must all lead to the
    // same profile, so the name is trimmed before it is looked at.
    for (const char* name : {"", "default", "  default  "}) {
        SCOPED_TRACE(name);
        auto [profile, source] = genres::load(name, t.path());
        EXPECT_EQ(source, "built-in default");
        EXPECT_EQ(profile, genres::BUILTIN_DEFAULT());
    }
    // The loaded profile must be a copy of its own. Emptying its arc and renaming it here would
    // otherwise damage the shared default for every later load, which the next two checks would
    // show.
    auto first = genres::load("default", t.path());
    first.profile["arc"].clear();
    first.profile["name"] = "changed";
    EXPECT_EQ(genres::load("default", t.path()).profile["name"], "default");
    EXPECT_EQ(genres::BUILTIN_DEFAULT()["arc"].size(), 6u);

    const Json& d = genres::BUILTIN_DEFAULT();
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items()) keys.push_back(k);
    // The order of the keys is compared too, so adding or moving a key in the default needs a
    // change here.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "title", "premise", "voice", "cadence", "arc",
                                              "subject_rules", "final_chunk_text", "forbidden_words",
                                              "style_notes", "stopwords_extra"}));
    // Searching from position 0 and getting 0 means the text starts with these words. The shipped
    // profiles are checked further down for not containing them.
    EXPECT_EQ(d["voice"].get<std::string>().rfind("NOT CONFIGURED.", 0), 0u);
    EXPECT_EQ(d["cadence"].get<std::string>().rfind("NOT CONFIGURED.", 0), 0u);
    EXPECT_EQ(arc_rows(d), Json::parse(R"([[1, 6, "Open in scene. Establish where the listener is."],
        [7, 150, "The body. One subject at a time, a few chunks each."],
        [151, 195, "The turn. The piece begins to close."],
        [196, 210, "The descent. Chunks shorten, the voice slows."],
        [211, 219, "Very short chunks, ten to twenty-five words."],
        [220, 220, "The closing line. One or two words."]])"));
    EXPECT_EQ(genres::describe(d), "default - Long-form narrated video");

    // A default.json in the genres folder is read like any other profile.
    auto file = t.write("default.json", flat_minimal().dump());
    // A file takes the place of the built-in default under the same name. The name inside it stays
    // crime, since the content is not adjusted to the file name.
    auto [profile, source] = genres::load("default", t.path());
    EXPECT_EQ(source, file.string());
    EXPECT_EQ(profile["name"], "crime");
}

TEST(GenresLoad, FlatFileLaidOverTheDefault) {
    TempDir t;
    Json flat = flat_minimal();
    // The default has no such key. It must be carried over unchanged and placed after the
    // default's own keys, which the checks on the first and last key confirm.
    flat["tunables"] = Json{{"pace", 1}};
    auto file = t.write("crime.json", flat.dump());
    auto [profile, source] = genres::load("crime", t.path());
    EXPECT_EQ(source, file.string());
    EXPECT_EQ(profile["title"], "Long-form narrated video");
    EXPECT_EQ(profile["forbidden_words"], Json::array());
    EXPECT_EQ(profile["style_notes"], Json::array());
    EXPECT_EQ(profile["stopwords_extra"], Json::array());
    EXPECT_EQ(profile["tunables"], Json({{"pace", 1}}));
    EXPECT_EQ(profile["arc"].size(), 1u);  // replaced whole, never merged
    EXPECT_EQ(profile.items().begin().key(), "name");
    EXPECT_EQ((--profile.end()).key(), "tunables");
}

TEST(GenresLoad, Refusals) {
    TempDir t;
    t.write("a.json", flat_minimal().dump());
    t.write("list.json", "[]");
    t.write("bad.json", "{nope");
    // An empty list and an empty text count as missing, so this profile is refused for voice and
    // arc although both keys are present.
    Json empty_arc = flat_minimal();
    empty_arc["arc"] = Json::array();
    empty_arc["voice"] = "";
    t.write("thin.json", empty_arc.dump());
    Json nameless = flat_minimal();
    nameless.erase("name");
    t.write("nameless.json", nameless.dump());

    // The list in the advice is made from file names alone: bad and list appear in it although
    // neither can be loaded. The built-in default is not offered there, unlike in the result of
    // available().
    auto r = refusal([&] { genres::load("crime", t.path()); });
    EXPECT_EQ(r.what, "there is no genre profile called 'crime'");
    EXPECT_EQ(r.why, "looked for " + (t.path() / "crime.json").string());
    EXPECT_EQ(r.fix,
              "set format.genre in your settings to one of these   (available: a, bad, list, nameless, thin)");

    r = refusal([&] { genres::load("list", t.path()); });
    EXPECT_EQ(r.what, "the genre profile is not a JSON object");
    EXPECT_EQ(r.why, (t.path() / "list.json").string());
    EXPECT_EQ(r.fix,
              "rewrite it as an object with the keys: name, premise, voice, cadence, arc, subject_rules, "
              "final_chunk_text");

    r = refusal([&] { genres::load("bad", t.path()); });
    EXPECT_EQ(r.what, "the genre profile is not valid JSON");
    EXPECT_EQ(r.fix, "fix the JSON in that file, or switch genre: set format.genre in your settings to another one");

    r = refusal([&] { genres::load("thin", t.path()); });
    // The message quotes the name from the content, crime, while the advice gives the path of the
    // file, thin.json.
    EXPECT_EQ(r.what, "the genre profile 'crime' is incomplete");
    EXPECT_EQ(r.why, "it has no voice, arc");
    EXPECT_EQ(r.fix, "add those keys to " + (t.path() / "thin.json").string() +
                         ", or rewrite it in the documented format - genres/PROFILE_FORMAT.md, and "
                         "genres/sleep_documentary.json as a worked example");
    // With no name in the content, the message falls back to the name that was asked for.
    EXPECT_EQ(refusal([&] { genres::load("nameless", t.path()); }).what,
              "the genre profile 'nameless' is incomplete");

    std::filesystem::create_directories(t.path() / "folder.json");
    EXPECT_EQ(refusal([&] { genres::load("folder", t.path()); }).what, "the genre profile cannot be read");
}

TEST(GenresLoad, PathsResolveAgainstTheWorkingFolder) {
    TempDir genres_dir, work;
    // The two files here cover the two ways a name counts as a path: the .json ending, in upper or
    // lower case, and a slash. The second has no ending, and none is added to it.
    work.write("Crime.JSON", flat_minimal().dump());
    work.write("shows/crime", flat_minimal().dump());
    // Broken on purpose. When the bare name crime is refused for not being an object, that proves
    // this file was read.
    genres_dir.write("crime.json", "[]");
    InDir in(work.path());
    EXPECT_EQ(genres::load("Crime.JSON", genres_dir.path()).source, (work.path() / "Crime.JSON").string());
    EXPECT_EQ(genres::load("shows/crime", genres_dir.path()).source, (work.path() / "shows/crime").string());
    // A bare name looks only in the genres folder.
    EXPECT_EQ(refusal([&] { genres::load("crime", genres_dir.path()); }).what,
              "the genre profile is not a JSON object");
    // A missing path gets a different refusal from a missing name, and the advice lists the names
    // found in the genres folder.
    auto r = refusal([&] { genres::load("shows/none.json", genres_dir.path()); });
    EXPECT_EQ(r.what, "the genre profile does not exist");
    EXPECT_EQ(r.why, (work.path() / "shows/none.json").string());
    EXPECT_EQ(r.fix, "point format.genre at a file that exists, or use a name from: crime");
}

TEST(GenresProject, RowsFromPhasesStagesAndTheClosingChunk) {
    // A nested profile with something in each part that is carried over, and a few loose forms:
    // blanks around the summary, a fraction given as text and a subject kind without an id.
    Json nested = Json::parse(R"({
      "schema_version": 1, "id": "calm", "display_name": "Calm", "summary": " A calm series. ",
      "voice": {"register": "quiet", "person": "second person", "tense": "present", "sentence_shape": "long",
                "signature_cadence": "slow", "forbidden": ["shouting"], "permitted": ["humour"],
                "banned_words": ["suddenly"]},
      "arc": {"shape": "a descent", "phases": [{"from_pct": 0.0, "to_pct": 0.03, "brief": "Open."},
                                            {"from_pct": 0.03, "to_pct": 0.68, "brief": "Body."}]},
      "structure": {"chunk_count": 220},
      "opening": {"forbidden": ["a question"]},
      "ending": {"stages": [{"from_pct": "0.95", "to_pct": 1.0, "brief": "Very short chunks.",
                             "words_per_chunk": [10, 25]}],
                 "final_chunk": {"text_rule": "One or two words.", "max_words": 2, "example": "Sleep well."}},
      "subject": {"definition": "a thing", "naming_rule": "plain names",
                  "kinds": [{"id": "creature", "definition": "a living animal"}, {"definition": "a place"}],
                  "extra_stopwords": ["tonight"]},
      "notes": ["note one"], "tunables": {"x": 1}
    })");
    ASSERT_TRUE(genres::is_nested(nested));
    Json flat = genres::project(nested);
    std::vector<std::string> keys;
    for (const auto& [k, v] : flat.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "title", "premise", "voice", "cadence", "arc",
                                              "subject_rules", "final_chunk_text", "forbidden_words",
                                              "style_notes", "stopwords_extra", "tunables", "profile"}));
    // Traced with 220 chunks: 0.03 gives 6.6, cut to 6, so the first row ends at 6 and the second
    // starts at 7; 0.68 gives 149.6, cut to 149. The stage runs 210-220 but is pulled back to 219,
    // because the closing chunk gets a row of its own. Chunks 150-209 have no phase and stay
    // without a row.
    EXPECT_EQ(arc_rows(flat), Json::parse(R"([[1, 6, "Open."], [7, 149, "Body."],
        [210, 219, "Very short chunks. Chunks here are 10-25 words."],
        [220, 220, "One or two words. Never more than 2 words."]])"));
    EXPECT_EQ(flat["premise"], "A calm series. a descent");
    EXPECT_EQ(flat["voice"], "quiet second person present long");
    // Empty pieces are left out and the rest joined with blanks. A kind without an id is shown
    // with a question mark, so its definition is not lost.
    EXPECT_EQ(flat["subject_rules"], "a thing plain names creature = a living animal; ? = a place");
    EXPECT_EQ(flat["final_chunk_text"], "Sleep well.");
    EXPECT_EQ(flat["forbidden_words"], Json::array({"suddenly"}));
    // The notes are built in a fixed order: what is forbidden, what is allowed, what may not open
    // the piece, then the profile's own notes.
    EXPECT_EQ(flat["style_notes"],
              Json::array({"Never: shouting", "Allowed: humour", "Never open with: a question", "note one"}));
    EXPECT_EQ(flat["stopwords_extra"], Json::array({"tonight"}));
    EXPECT_EQ(flat["tunables"], Json({{"x", 1}}));
    // The nested original is kept whole under this key, so code that holds the flat form can still
    // reach values such as the chunk count.
    EXPECT_EQ(flat["profile"], nested);

    // The closing purpose with and without a word limit; a stage with three values keeps its brief alone.
    nested["ending"]["final_chunk"]["max_words"] = 0;
    nested["ending"]["stages"][0]["words_per_chunk"] = Json::array({1, 2, 3});
    flat = genres::project(nested);
    EXPECT_EQ(flat["arc"][2]["purpose"], "Very short chunks.");
    EXPECT_EQ(flat["arc"][3]["purpose"], "One or two words.");
    // Without a text_rule the closing row still exists, but with an empty purpose; the example is
    // not used in its place.
    nested["ending"]["final_chunk"] = Json{{"example", "x"}};
    EXPECT_EQ(genres::project(nested)["arc"][3]["purpose"], "");

    // No chunk count: every row is (1, 1) and there is no closing row.
    nested["structure"] = Json::object();
    flat = genres::project(nested);
    // Two phases and one stage make three rows. With a chunk count of 0 a span would start at 1
    // and end at 0, and the end is raised to the start.
    EXPECT_EQ(flat["arc"].size(), 3u);
    for (const auto& row : flat["arc"])
        EXPECT_EQ(std::make_pair(row["from"], row["to"]), std::make_pair(Json(1), Json(1)));

    // A last row that is exactly the last chunk stays, and the closing row follows it.
    Json tail = Json::parse(R"({"schema_version": 1, "structure": {"chunk_count": 10},
        "arc": {"phases": [{"from_pct": 0.9, "to_pct": 1.0, "brief": "end"}]}, "ending": {"final_chunk": {"text_rule": "Bye."}}})");
    // 0.9 of 10 chunks is 9, so the row starts and ends at 10. Pulling its end back to 9 would
    // leave it ending before it starts, so here the two rows may share the chunk.
    EXPECT_EQ(arc_rows(genres::project(tail)), Json::parse(R"([[10, 10, "end"], [10, 10, "Bye."]])"));
}

TEST(GenresProject, ThroughLoadAndItsRefusals) {
    TempDir t;
    // Has neither an id nor a summary or arc shape, so name and premise come out empty while the
    // other required keys are filled. A phase without from_pct is accepted.
    Json nested = Json::parse(R"({"schema_version": 1, "structure": {"chunk_count": 220},
        "voice": {"register": "quiet", "signature_cadence": "slow"},
        "arc": {"phases": [{"to_pct": 1.0, "brief": "all"}]}, "subject": {"definition": "d"},
        "ending": {"final_chunk": {"example": "Goodnight."}}})");
    t.write("nameless.json", nested.dump());
    auto r = refusal([&] { genres::load("nameless", t.path()); });
    // A nested profile without an id is reported with an empty name, unlike the flat one above,
    // where the file name stood in.
    EXPECT_EQ(r.what, "the genre profile '' is incomplete");
    EXPECT_EQ(r.why, "it has no name, premise");

    // A value that project cannot convert must reach the caller as a refusal that names the file,
    // the entry and the value found.
    nested["arc"]["phases"][0]["to_pct"] = "most";
    auto file = t.write("odd.json", nested.dump());
    r = refusal([&] { genres::load("odd", t.path()); });
    EXPECT_EQ(r.what, "the genre profile is not in the documented format");
    EXPECT_EQ(r.why, file.string() + ": to_pct of arc.phases entry 1 is not a fraction but 'most'");
}

// The start is the cut-off product plus one, and not below 1; the end is the cut-off product, held
// to the chunk count and then raised to the start if it is lower. For 0.5 to 0.2 of 220 that gives
// 111 and 44, so the end becomes 111. For -0.5 to 2.0 the products are -110 and 440, which become
// 1 and 220.
TEST(GenresChunkSpan, Truncates) {
    struct Case {
        double from, to;
        long long chunks, start, end;
    } cases[] = {
        {0.0, 0.03, 220, 1, 6},    {0.03, 0.68, 220, 7, 149}, {0.95, 1.0, 220, 210, 220},
        {0.5, 0.2, 220, 111, 111}, {1.0, 1.0, 220, 221, 221}, {-0.5, 2.0, 220, 1, 220},
    };
    for (const auto& c : cases)
        EXPECT_EQ(genres::_chunk_span(c.from, c.to, c.chunks), std::make_pair(c.start, c.end))
            << c.from << " " << c.to;
}

TEST(GenresHelpers, JoinDescribeAvailable) {
    // Null, 0 and blank text are dropped and the rest is trimmed, so no double blanks appear.
    // Other numbers are kept and written as text, as the 3 shows.
    EXPECT_EQ(genres::_join({Json(" a "), Json(""), Json(nullptr), Json(0), Json("  "), Json(3), Json("b")}),
              "a 3 b");
    EXPECT_EQ(genres::_join({}), "");
    EXPECT_EQ(genres::describe(Json{{"title", "  "}}), "? - no title");
    EXPECT_EQ(genres::describe(Json{{"name", "x"}, {"title", " Calm "}}), "x - Calm");

    TempDir t;
    // A missing folder is no error, and the built-in default is still offered.
    EXPECT_EQ(genres::available(t.path() / "missing"), std::vector<std::string>{"default"});
    for (const char* n : {"b.json", "a.json", "default.json", "PROFILE_FORMAT.md", "c.JSON"})
        t.write(n, "{}");
    // Sorted, without the ending, and with default listed once although a file of that name
    // exists. The upper-case ending of c.JSON keeps it out of the list, even though such an ending
    // is accepted in a path.
    EXPECT_EQ(genres::available(t.path()), (std::vector<std::string>{"a", "b", "default"}));
    EXPECT_EQ(genres::_profile_path(t.path(), "a"), t.path() / "a.json");
}

// The shipped profiles project to complete flat profiles.
TEST(GenresShipped, BothProfilesLoadFlat) {
    const std::filesystem::path dir = std::filesystem::path(KV_SOURCE_DIR) / "genres";
    for (const char* name : {"sleep_documentary", "demo_short"}) {
        SCOPED_TRACE(name);
        auto [profile, source] = genres::load(name, dir);
        EXPECT_EQ(profile["name"], name);
        EXPECT_EQ(source, (dir / (std::string(name) + ".json")).string());
        // Proves that the voice came from the file and not from the default underneath it.
        EXPECT_EQ(profile["voice"].get<std::string>().find("NOT CONFIGURED"), std::string::npos);
        const Json& arc = profile["arc"];
        ASSERT_FALSE(arc.empty());
        EXPECT_EQ(arc.front()["from"], 1);
        // Read from the nested copy kept in the flat profile, so the check on the closing row
        // holds for both shipped files, whatever their length. The last row must cover exactly
        // that one chunk.
        const long long n = profile["profile"]["structure"]["chunk_count"].get<long long>();
        EXPECT_EQ(arc.back()["from"], n);
        EXPECT_EQ(arc.back()["to"], n);
        for (const auto& row : arc) EXPECT_LE(row["from"].get<long long>(), row["to"].get<long long>());
    }
    auto names = genres::available(dir);
    EXPECT_NE(std::find(names.begin(), names.end(), "sleep_documentary"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "demo_short"), names.end());
}

TEST(GenresDir, TheProgramFoldersGenres) {
    TempDir program;
    program.write("genres/crime.json", flat_minimal().dump());
    // The program folder is shared by the whole process, so it has to be put back at the end, or
    // later tests would look in this test's temporary folder. The checks in between are EXPECT and
    // not ASSERT, so a failed one does not skip that last line.
    kvbase::config::set_program_dir_for_tests(program.path().string());
    EXPECT_EQ(genres::GENRE_DIR(), program.path() / "genres");
    // With no folder given, the genres folder of the program is used. The default is listed
    // although the folder holds only crime.json.
    EXPECT_EQ(genres::available(), (std::vector<std::string>{"crime", "default"}));
    EXPECT_EQ(genres::load("crime").source, (program.path() / "genres" / "crime.json").string());
    EXPECT_EQ(genres::load().source, "built-in default");
    kvbase::config::set_program_dir_for_tests("");
}
