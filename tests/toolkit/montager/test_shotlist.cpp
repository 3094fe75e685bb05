// The shot list: rows of the cut list with the words said under each shot, the file and its header, and the
// footage verdict taken before the encode.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "support/capture.h"
#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::CutList;
using montager::MaybeCard;
using montager::Segment;
using montager::TagParts;
using Named = std::optional<std::vector<MaybeCard>>;
using Strings = std::vector<std::string>;

const fs::path FIXTURE = fs::path(KV_TEST_DIR) / "fixtures" / "shot_list";

// The last argument says how many of the nine fields the segment really carried. A smaller number
// stands for a plan written with fewer, and the rows must then ignore the later fields even where
// a value is set here.
Segment seg(const std::string& clip, double off, double len, const std::string& tag,
            std::optional<long long> tier, const std::string& why = "", const std::string& cls = "",
            const std::string& word = "", const std::optional<std::string>& pas = std::nullopt,
            int fields = 9) {
    return Segment{clip, off, len, tag, tier, why, cls, word, pas, fields};
}

// The row's members that a case names, as JSON text.
std::string picked(const Json& row, const std::vector<std::string>& keys) {
    // Members go in as the keys are listed and keep that order, so a case's expected text must
    // name them in the same order. A key that the row lacks throws instead of passing as null.
    Json out = Json::object();
    for (const auto& k : keys) out[k] = row.at(k);
    return kv::json::dumps(out);
}

void set_mtime(const fs::path& p, long sec, long nsec) {
    // The first entry is the access time and the second the modification time. Both are set, as
    // utimensat takes the pair.
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    // A failed ASSERT here leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Each test calls film() first, which fills the episode folder. Tests that need other input
// overwrite single files afterwards.
class ShotList : public Episode {
  protected:
    // The hand-worked film: its map, clips, registry, captions, ladder report and versions.
    void film() {
        fs::copy(FIXTURE, ep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The expected answer lies among the fixtures and is taken out of the copy, so the episode
        // folder holds only input.
        fs::remove(ep / "episode_shots.expected.json");
        fs::create_directories(ep / "output");
        // The header records the registry's modification time, and copying would leave it at the
        // time of the run. A quarter of a second has an exact binary form, so it prints as
        // 1700000000.25.
        set_mtime(ep / "clips" / "_used_sources.json", 1700000000, 250000000);
        // Comes after the files are in place, so the run starts on a complete folder.
        start();
    }
    // Segments carry full paths while the rows print them relative to the clips folder, so
    // "c01_heron/01.mp4" in an expected row comes from a path made here.
    std::string clip(const std::string& rel) const { return (ep / "clips" / rel).string(); }

    // The shots start at 0, 10 and 15 s and end at 20 s. By tier that is 10 s at 2, 5 s at 1 and 5
    // s at 0, which the verdict reports as subject 50%, weak 25% and place 25%.
    CutList cut() const {
        return {
            seg(clip("c01_heron/01.mp4"), 0.0, 10.0, "creature:1", 2, "ss", "creature", "pick", "passage"),
            seg(clip("c01_heron/02.mp4"), 2.5, 5.0, "creature:1", 1, "ps", "creature", "", ""),
            seg(clip("c02_marsh/01.mp4"), 0.0, 5.0, "creature:2:weak", 0, "rf:banned", "scene", "")};
    }
    // The second cue runs from 9 to 12 s across the cut at 10 s, and the third begins just after
    // the cut at 15 s.
    const std::vector<montager::Cue> cues{{0.0, 4.0, "A grey heron stands at the edge of a creek."},
                                          {9.0, 12.0, "It has stood like this for many minutes."},
                                          {15.2, 19.0, "The tide is going out across the salt marsh."}};
    // One entry for each cue, in the same order: the card that the cue names, or nothing for a cue
    // that names none.
    const std::vector<MaybeCard> named{1, std::nullopt, 2};
};

TEST_F(ShotList, TheWorkedFilmIsWrittenAsWorkedOutByHand) {
    film();
    kv_test::CapturedStdout captured;
    const auto [header, rows] = montager::write_shot_list(cut(), cues, named);
    const std::string printed = captured.take();
    const fs::path list = ep / "output" / "episode_shots.json";
    // The print is captured and compared whole, so the path's form and the number of shots are
    // part of what is fixed.
    EXPECT_EQ(printed, "  shot list : " + list.generic_string() +
                           "  (3 shots - which clip plays when, under which sentence, graded)\n");
    // Compared byte for byte, so spacing, member order and number format count as well as the
    // values.
    EXPECT_EQ(kv_test::slurp(list), kv_test::slurp(FIXTURE / "episode_shots.expected.json"));
    // What the function returns must be what it wrote, since the verdict below is taken from the
    // returned header and not from the file.
    EXPECT_EQ(kv::json::dumps(Json{{"version", 2}, {"matchgrade", header}, {"shots", rows}}),
              kv::json::dumps(Json::parse(kv_test::slurp(list))));
    // Any second file here would be a working copy that was not renamed or removed.
    for (const auto& entry : fs::directory_iterator(ep / "output")) {
        EXPECT_EQ(entry.path().filename(), "episode_shots.json") << "left behind";
    }

    // The verdict over that header: the marsh card needs review.
    const std::string block =
        "    footage fit: 68% expected by readers (+-8)   subject shown 50%, the place 25%, weak "
        "25%, not measured 0% of 20 s";
    {
        // With the variable unset the verdict names the card but returns 0, so the encode goes on.
        // The braces end this setting before the strict one begins.
        Env strict{"EPISODE_STRICT_FIT", std::nullopt};
        const auto [code, lines] = montager::footage_verdict(header, rows);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], block);
        // Nine characters are the length of "Lowest: -", the ending used when the header lists no
        // low card.
        EXPECT_EQ(lines[2].substr(lines[2].size() - 9), "Lowest: -");
        EXPECT_EQ(lines[3],
                  "    NOTE - 1 card(s) show the place, not their subject (nothing of it on any shelf):");
        EXPECT_EQ(lines[4], "    -     c02_marsh            1 shot(s) on a clip the rules refuse");
        EXPECT_TRUE(fs::is_regular_file(ep / "output" / "footage_report.txt"));
    }
    {
        // The spaces around the 1 are ignored, so this still switches the strict mode on.
        Env strict{"EPISODE_STRICT_FIT", " 1 "};
        const auto [code, lines] = montager::footage_verdict(header, rows);
        // Code 2 stops the build. The text is then the heading, one line for each card and two
        // closing lines, 4 for a single card, and the footage fit line is not among them.
        EXPECT_EQ(code, 2);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "    *** STOPPED - 1 card(s) need review before the video is encoded:");
        EXPECT_EQ(lines[1], "    ***   c02_marsh            1 shot(s) on a clip the rules refuse");
        EXPECT_EQ(lines[2],
                  "    *** No video is built until they pass. Details -> output/footage_report.txt");
    }
}

// The parts are the card's index, the zone's name and how the clip stands in, where "none" is read
// as "extend". A ":weak" or ":filler" ending is dropped from the card and zone forms, but a tag of
// no known form is kept whole as the name, as "tail:filler" shows.
TEST(TagParts, ReadsEveryForm) {
    struct Case {
        std::optional<std::string> tag;
        TagParts want;
    } cases[] = {
        {"creature:3", {3, "", std::nullopt}},
        {"creature:3:weak", {3, "", std::nullopt}},
        {"creature:3:filler", {3, "", std::nullopt}},
        {"zone:reef:for:4", {4, "reef", "zone"}},
        {"zone:reef", {std::nullopt, "reef", std::nullopt}},
        {"zone:reef:weak", {std::nullopt, "reef", std::nullopt}},
        {"any:for:zone:reef", {std::nullopt, "reef", "any"}},
        {"none:for:zone:reef", {std::nullopt, "reef", "extend"}},
        {"any:for:5", {5, "", "any"}},
        {"none:for:5:filler", {5, "", "extend"}},
        {"leadin", {std::nullopt, "leadin", std::nullopt}},
        {"tail:filler", {std::nullopt, "tail:filler", std::nullopt}},
        {"", {std::nullopt, "", std::nullopt}},
        {std::nullopt, {std::nullopt, "", std::nullopt}},
        // A zone name holding ":" is read up to it, and in the card form hides the index.
        {"zone:salt:marsh", {std::nullopt, "salt", std::nullopt}},
        {"zone:salt:marsh:for:4", {std::nullopt, "salt", std::nullopt}},
    };
    // In "zone:salt:marsh:for:4" the part after the name is "marsh" where "for" would have to
    // stand, so the card form is not recognised and the index 4 is lost. Callers then get a zone,
    // not a card.
    for (const Case& c : cases) EXPECT_EQ(montager::_tag_parts(c.tag), c.want) << c.tag.value_or("(none)");
    // These begin like a known form but lack a part or have an index that is not a whole number.
    // They throw, so a damaged tag cannot pass for a zone's name.
    for (const char* bad : {"creature", "creature:x", "zone", "any:for", "none", "zone:reef:for:1.5"}) {
        EXPECT_THROW(montager::_tag_parts(std::string(bad)), std::invalid_argument) << bad;
    }
}

TEST_F(ShotList, RowsOfTheCutList) {
    film();
    // The rows vary on purpose: a chunk written as 2.0 reads as 2, a null chunk as 0, a missing
    // class as "built", and an empty folder lets the name stand as the card. Index 3 comes twice,
    // and the later row, Otter, wins.
    const Json creatures = Json::parse(R"j([
        {"idx": 1, "name": "Grey heron", "chunk": 1, "dir": "c01_heron"},
        {"idx": 2, "name": "Salt marsh at dusk", "chunk": 2.0, "dir": "c02_marsh", "cls": "scene"},
        {"idx": 3, "name": "Old name", "chunk": 5, "dir": "c03_old"},
        {"idx": 3, "name": "Otter", "chunk": null, "dir": "", "cls": "creature"}])j");
    const std::string clips = (ep / "clips").string();
    // Keyed by the clip's path relative to the clips folder. A clip without an entry gets an empty
    // judge's sentence.
    const Json captions = {{"c01_heron/01.mp4", "A heron."}};
    using Keys = std::vector<std::string>;
    const Keys where = {"start", "length", "clip", "offset", "folder"};
    const Keys who = {"subject", "chunk", "zone", "card", "cls", "stand_in", "filler"};
    const Keys grade = {"fit", "fit_why", "fit_class", "belongs", "passage"};
    const Keys talk = {"said", "said_names_card"};
    // Each case runs a small cut list and compares only the members it is about, so a change to
    // one rule fails the cases of that rule and not the whole table.
    struct Case {
        const char* label;
        // Field counts matter here. With 4 the tier and all after it are ignored, so the fit is
        // null and the class comes from the card. With 8 the word is kept but the passage is null.
        // With 7 the word comes from the registry.
        CutList segs;
        // A cue is said under a shot only if enough of it falls there. The one from 10 to 14 s
        // lies 1.8 s in the shot from 12 to 13.8 s and counts, but its last 0.2 s in the next shot
        // do not. In another case an overlap of 0.3 s is also too little.
        std::vector<montager::Cue> cues;
        // No list at all and an empty list differ: without a subject track said_names_card is
        // null, for not known, while with an empty one it is false.
        Named named;
        Keys keys;
        // Times in the rows have two decimals. 1.005 is held in binary as slightly less than that,
        // so the offset rounds to 1.0 and not to 1.01.
        std::vector<const char*> want;  // per row
    } cases[] = {
        {"an empty cut list", {}, cues, named, talk, {}},
        {"no cues, no subject track",
         {seg(clip("c01_heron/01.mp4"), 0.0, 4.0, "creature:1", 2)},
         {},
         std::nullopt,
         talk,
         {R"({"said": "", "said_names_card": null})"}},
        {"no cues, a subject track",
         {seg(clip("c01_heron/01.mp4"), 0.0, 4.0, "creature:1", 2)},
         {},
         std::vector<MaybeCard>{},
         talk,
         {R"({"said": "", "said_names_card": false})"}},
        {"a four-field segment of an older plan",
         {seg(clip("c01_heron/02.mp4"), 1.005, 7.0, "creature:1", 2, "ss", "scene", "pick", "passage", 4)},
         {},
         std::nullopt,
         Keys{"fit", "fit_why", "fit_class", "cls", "belongs", "passage", "offset", "length"},
         {R"({"fit": null, "fit_why": "", "fit_class": "unmeasured", "cls": "built", "belongs": "yes", )"
          R"("passage": null, "offset": 1.0, "length": 7.0})"}},
        {"a zone's clip under a card is never its subject",
         {seg(clip("c02_marsh/01.mp4"), 0.0, 4.0, "zone:c02_marsh:for:1", 2, "ss", "", "", "")},
         {},
         std::nullopt,
         Keys{"zone", "subject", "card", "folder", "stand_in", "fit_class", "chunk", "cls"},
         {R"({"zone": false, "subject": "Grey heron", "card": "c01_heron", "folder": "c02_marsh", )"
          R"("stand_in": "zone", "fit_class": "accepted", "chunk": 1, "cls": "built"})"}},
        {"nothing could serve the card",
         {seg(clip("c01_heron/01.mp4"), 0.0, 4.0, "none:for:2", 2, "ss", "", "", "")},
         {},
         std::nullopt,
         Keys{"stand_in", "fit_class", "cls", "chunk"},
         {R"({"stand_in": "extend", "fit_class": "no footage", "cls": "scene", "chunk": 2})"}},
        {"borrowed under a zone, the legacy tags, no tag",
         {seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "any:for:zone:reef:filler", std::nullopt),
          seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "leadin", std::nullopt),
          seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "tail", std::nullopt),
          seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "", std::nullopt)},
         {},
         std::nullopt,
         who,
         {R"({"subject": "reef", "chunk": 0, "zone": true, "card": "reef", "cls": "scene", "stand_in": "any", )"
          R"("filler": true})",
          R"({"subject": "leadin", "chunk": 0, "zone": true, "card": "leadin", "cls": "scene", "stand_in": null, )"
          R"("filler": false})",
          R"({"subject": "tail", "chunk": 0, "zone": true, "card": "tail", "cls": "scene", "stand_in": null, )"
          R"("filler": false})",
          R"({"subject": "", "chunk": 0, "zone": true, "card": "", "cls": "scene", "stand_in": null, )"
          R"("filler": false})"}},
        {"a zone name with a colon hides the card",
         {seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "zone:salt:marsh:for:1", std::nullopt, "", "built")},
         {},
         std::nullopt,
         who,
         {R"({"subject": "salt", "chunk": 0, "zone": true, "card": "salt", "cls": "built", "stand_in": null, )"
          R"("filler": false})"}},
        {"the later of two rows of one index decides; an index without a row",
         {seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "creature:3", std::nullopt),
          seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "creature:9", std::nullopt)},
         {},
         std::nullopt,
         Keys{"subject", "chunk", "card", "cls"},
         {R"({"subject": "Otter", "chunk": 0, "card": "Otter", "cls": "creature"})",
          R"({"subject": "", "chunk": 0, "card": "", "cls": "built"})"}},
        {"a cue over a cut at 12.0 s is said under both, at 13.8 s only under the first",
         {seg(clip("c01_heron/01.mp4"), 0.0, 12.0, "creature:1", 2),
          seg(clip("c01_heron/01.mp4"), 0.0, 1.8, "creature:1", 2),
          seg(clip("c01_heron/01.mp4"), 0.0, 3.0, "creature:1", 2)},
         {{10.0, 14.0, "  Over the cut. "}},
         std::nullopt,
         Keys{"said", "start"},
         {R"({"said": "Over the cut.", "start": 0.0})", R"({"said": "Over the cut.", "start": 12.0})",
          R"({"said": "", "start": 13.8})"}},
        {"the film's last cue under every later shot it runs into",
         {seg(clip("c01_heron/01.mp4"), 0.0, 2.0, "creature:1", 2),
          seg(clip("c01_heron/01.mp4"), 0.0, 2.0, "creature:1", 2),
          seg(clip("c01_heron/01.mp4"), 0.0, 2.0, "creature:1", 2)},
         {{0.0, 1.0, "First."}, {1.0, 5.9, "Last."}},
         std::nullopt,
         talk,
         {R"({"said": "First. Last.", "said_names_card": null})",
          R"({"said": "Last.", "said_names_card": null})", R"({"said": "Last.", "said_names_card": null})"}},
        {"a cue naming the card counts only where it is said, never under a zone shot",
         {seg(clip("c01_heron/01.mp4"), 0.0, 2.0, "creature:1", 2),
          seg(clip("c01_heron/01.mp4"), 0.0, 2.0, "creature:1", 2),
          seg(clip("c02_marsh/01.mp4"), 0.0, 2.0, "zone:c01_heron", 2),
          seg(clip("c02_marsh/01.mp4"), 0.0, 2.0, "creature:2", 2)},
         {{0.0, 2.3, "Grey heron."}, {4.5, 6.0, "Heron again."}, {6.1, 8.0, "The marsh."}},
         std::vector<MaybeCard>{1, 1, 1},
         Keys{"said_names_card"},
         {R"({"said_names_card": true})", R"({"said_names_card": false})", R"({"said_names_card": false})",
          R"({"said_names_card": false})"}},
        {"the judge's sentence and the registry's word by the clip's path",
         {seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "creature:1", 2, "ss", "", "near", std::nullopt, 8),
          seg(clip("c02_marsh/01.mp4"), 0.0, 1.0, "creature:1", 2, "ss", "", "", std::nullopt, 7),
          seg((ep / "elsewhere" / "x.mp4").string(), 0.0, 1.0, "creature:1", 2)},
         {},
         std::nullopt,
         Keys{"clip", "folder", "judge", "belongs", "passage"},
         {R"({"clip": "c01_heron/01.mp4", "folder": "c01_heron", "judge": "A heron.", "belongs": "near", )"
          R"("passage": null})",
          R"({"clip": "c02_marsh/01.mp4", "folder": "c02_marsh", "judge": "", "belongs": "no", "passage": null})",
          R"({"clip": "../elsewhere/x.mp4", "folder": "..", "judge": "", "belongs": "", "passage": null})"}},
    };
    for (const Case& c : cases) {
        const Json rows = montager::shot_list_rows(c.segs, c.cues, creatures, clips, c.named, captions);
        // Stops the test when the count is wrong, as the loop below indexes the expected rows by
        // the same number.
        ASSERT_EQ(rows.size(), c.want.size()) << c.label;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Every row here has the same 21 members whatever its tag, with null or empty text
            // where nothing is known, so a reader of the list need not test for a missing one.
            EXPECT_EQ(rows[i].size(), 21u) << c.label;
            // Shots are numbered from 0 in the order of the cut list.
            EXPECT_EQ(rows[i]["shot"], i) << c.label;
            EXPECT_EQ(picked(rows[i], c.keys), c.want[i]) << c.label << " row " << i;
        }
    }
    // The planners never write these; the run stops on them.
    const CutList short_seg = {seg(clip("c01_heron/01.mp4"), 0.0, 1.0, "creature:1", 2, "", "", "", "", 3)};
    // Four fields are the fewest a segment may have. With 3 the builder throws.
    EXPECT_THROW(montager::shot_list_rows(short_seg, {}, creatures, clips), std::invalid_argument);
    // A card's row without an index could not be matched to any tag, so it is refused and not
    // skipped.
    EXPECT_THROW(montager::shot_list_rows(cut(), {}, Json::parse(R"([{"name": "x"}])"), clips),
                 std::invalid_argument);
    // 2.0 is accepted as a chunk above, but a word is not a number and throws.
    EXPECT_THROW(montager::shot_list_rows(cut(), {}, Json::parse(R"([{"idx": 1, "chunk": "one"}])"), clips),
                 std::invalid_argument);
}

// A shot whose words are about something its clip does not show never counts as showing its subject; one
// whose clip shows it does, whatever card it stands in under.
TEST_F(ShotList, AShotIsCheckedAgainstWhatTheWordsUnderItAreAbout) {
    film();
    const Json creatures =
        Json::parse(R"j([{"idx": 1, "name": "Grey heron", "chunk": 1, "dir": "c01_heron"}])j");
    // Stands in for the list of things each clip shows. It looks at the end of the name only, so
    // 01.mp4 shows a heron in both folders, and 03.mp4 falls through to the empty list.
    const montager::ShownOf shown = [](const std::string& clip) {
        if (clip.ends_with("01.mp4")) return std::vector<std::string>{"heron"};
        if (clip.ends_with("02.mp4")) return std::vector<std::string>{"otter", "otters"};
        if (clip.ends_with("04.mp4")) return std::vector<std::string>{"crab"};
        if (clip.ends_with("05.mp4")) return std::vector<std::string>{"boat"};
        return std::vector<std::string>{};
    };
    // Each shot has tier 2 and the same reason, so any difference in how the rows are counted
    // comes from the words, the clip and the tag.
    const auto shot = [&](const char* name, const char* tag = "creature:1") {
        return seg(clip(name), 0.0, 2.0, tag, 2, "ss");
    };
    // Ten shots of 2 s start at 0, 2, 4 and so on up to 18 s, which sets the times of the cues
    // below.
    const CutList segs = {shot("c01_heron/01.mp4"), shot("c01_heron/02.mp4"),
                          shot("c01_heron/03.mp4"), shot("c02_marsh/01.mp4", "zone:c02_marsh"),
                          shot("c01_heron/02.mp4"), shot("c01_heron/02.mp4"),
                          shot("c01_heron/01.mp4"), shot("c01_heron/04.mp4"),
                          shot("c01_heron/05.mp4"), shot("c01_heron/02.mp4", "zone:c02_marsh:for:1")};
    // Cue number k runs from 2k + 0.1 to 2k + 1.9 s, inside shot k alone, so each row is judged by
    // one cue.
    const std::vector<montager::Cue> said = {{0.1, 1.9, "A grey heron stands."},
                                             {2.1, 3.9, "Herons wait for the tide."},
                                             {4.1, 5.9, "The creek is still."},
                                             {6.1, 7.9, "An otter swims past."},
                                             {8.1, 9.9, "Herons and otters share the creek."},
                                             {10.1, 11.9, "An egret lands."},
                                             {12.1, 13.9, "It folds its wings."},
                                             {14.1, 15.9, "A crab boat comes"},
                                             {16.1, 17.9, "in on the tide."},
                                             {18.1, 19.9, "An otter dives."}};
    // What each cue is about, as the reading says: "It" is the egret; a crab boat is a boat, and the
    // sentence's second cue is about it too.
    const montager::CueAbout about = {{"heron"}, {"heron"}, {},       {"otter"}, {"heron", "otter"},
                                      {"egret"}, {"egret"}, {"boat"}, {"boat"},  {"otter"}};
    // The topics are passed beside the cues and matched by position, so both lists need the same
    // length and order. One shared name is enough: the fifth cue is about herons and otters, and
    // the clip that shows only the otter passes.
    const Json rows = montager::shot_list_rows(segs, said, creatures, (ep / "clips").string(), std::nullopt,
                                               nullptr, nullptr, &about, shown);
    ASSERT_EQ(rows.size(), 10u);
    // An egret has no clip in the pool: the heron under its words is still not what they are about. The
    // otter standing in under the heron's card from the marsh's span shows what its words are about.
    const char* want[] = {R"({"fit_class": "subject", "shows_said": true})",
                          R"({"fit_class": "accepted", "shows_said": false})",
                          R"({"fit_class": "subject", "shows_said": null})",
                          R"({"fit_class": "accepted", "shows_said": false})",
                          R"({"fit_class": "subject", "shows_said": true})",
                          R"({"fit_class": "accepted", "shows_said": false})",
                          R"({"fit_class": "accepted", "shows_said": false})",
                          R"({"fit_class": "accepted", "shows_said": false})",
                          R"({"fit_class": "subject", "shows_said": true})",
                          R"({"fit_class": "subject", "shows_said": true})"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row whose words are about nothing named has no shows_said member. Reading it with a
        // default turns that into null, so one form of expected text serves all rows.
        Json got = {{"fit_class", rows[i]["fit_class"]}, {"shows_said", rows[i].value("shows_said", Json())}};
        EXPECT_EQ(kv::json::dumps(got), want[i]) << "row " << i;
        // The clip's own grade stays in the row; only the shot's count changes.
        EXPECT_EQ(rows[i]["fit"], 2) << "row " << i;
    }
    // Words about nothing named add no member: such a row keeps its 21.
    EXPECT_EQ(rows[2].size(), 21u);
    // The header is built from the finished rows, so the count changed by the words reaches the
    // film's shares.
    const Json h = montager::shot_list_header(rows, Json::object(), Json::object(), std::nullopt);
    // Rows 0, 2, 4, 8 and 9 count as the subject. All shots are 2 s long, so that is 10 of 20 s,
    // and the other five make up the place's half.
    EXPECT_NEAR(h["subject"].get<double>(), 5.0 / 10.0, 1e-12);
    EXPECT_NEAR(h["place"].get<double>(), 5.0 / 10.0, 1e-12);
}

TEST_F(ShotList, JudgesSentencesOfTheFilesTheyDescribe) {
    film();
    // The heron's second clip was described when another file had its name; the marsh's has no SHA-1
    // recorded; a candidate's key has no registry row.
    kv_test::spit(ep / "clips" / "_captions.json", R"j({"captions": {
        "c01_heron/01.mp4": {"desc": " A grey heron. ", "sha": "449e5798b871d62c46a86ca77f79b76e5cedf7b0"},
        "c01_heron/02.mp4": {"desc": "A heron on a post.", "sha": "b97162fdb66fdd6cc279fdd6daa80825a43df976"},
        "c02_marsh/01.mp4": {"desc": "A fence by a road.", "sha": ""},
        "cand:17": {"desc": "A candidate."}, "c09/x.mp4": "a bare text", "c09/y.mp4": {"desc": ""}}})j");
    // A sentence is dropped when its recorded hash differs from the registry's, and kept when
    // there is no hash or no registry row to compare with. Bare text and an empty description give
    // no entry. The spaces around the first sentence stay, as nothing is trimmed at this step.
    EXPECT_EQ(kv::json::dumps(montager::_judge_sentences()),
              R"({"c01_heron/01.mp4": " A grey heron. ", "c02_marsh/01.mp4": "A fence by a road.", )"
              R"("cand:17": "A candidate."})");
}

TEST_F(ShotList, HeaderAndFileEdgeCases) {
    film();
    const std::string clips = (ep / "clips").string();
    // Folders first seen B then A; rungs s, a, c and a rung of 0 clips; an empty card; a sentence out of
    // ASCII.
    kv_test::spit(
        ep / "clips" / "_ladder_report.json",
        R"({"rungs": {"c02_marsh": {"s": 1, "c": 0, "a": 2}}, "folders": {"c02_marsh": {"ended": 1}}})");
    // The third card has neither a name nor a folder, which leaves its label empty.
    kv_test::spit(ep / "visual_map.json", R"({"episode": 12, "CREATURES": [
        {"idx": 1, "name": "Grey heron", "chunk": 1, "dir": "c01_heron"},
        {"idx": 2, "name": "Salt marsh", "chunk": 2, "dir": "c02_marsh"},
        {"idx": 3, "name": "", "chunk": 3, "dir": ""}]})");
    // film() has already started on the fixture's map, so the state is reset and started again
    // after the new files are written.
    montager::_reset();
    start();
    // The marsh plays first though its card is second in the map, so the order of folders and
    // cards in the header can be told from the map's order.
    const CutList segs = {seg(clip("c02_marsh/01.mp4"), 0.0, 5.0, "creature:2", 0, "rf:banned"),
                          seg(clip("c01_heron/01.mp4"), 0.0, 5.0, "creature:1", 2, "ss"),
                          seg(clip("c01_heron/02.mp4"), 0.0, 5.0, "creature:3", 1, "ps")};
    kv_test::CapturedStdout captured;
    const auto [header, rows] = montager::write_shot_list(segs, {{0.0, 9.0, "Une h\u00e9ronni\u00e8re."}});
    captured.take();
    // Folders come in the order they are first seen in the cut list. The rungs print as "a c"
    // though the report has c before a, and c is listed with its 0 clips. "ended" is false for the
    // number 1, as only a true value counts. The heron has no ladder entry and still gets a full
    // row of defaults.
    EXPECT_EQ(
        kv::json::dumps(header["ladder"]),
        R"({"c02_marsh": {"strong": 0, "floor": null, "ended": false, "rungs": "a c", "target": null}, )"
        R"("c01_heron": {"strong": 1, "floor": null, "ended": false, "rungs": "", "target": null}})");
    EXPECT_EQ(header["cards"][0]["card"], "c02_marsh");
    // The card with the empty label is kept with its 5 s, so the seconds of the cards still add up
    // to the film's.
    EXPECT_EQ(header["cards"][2]["card"], "");
    EXPECT_EQ(header["cards"][2]["seconds"], 5.0);
    const std::string bytes = kv_test::slurp(ep / "output" / "episode_shots.json");
    EXPECT_NE(bytes.find(R"("said": "Une h\u00e9ronni\u00e8re.")"), std::string::npos);
    // The file ends at its last bracket with no newline, which the byte comparison with the
    // fixture depends on.
    EXPECT_NE(bytes.back(), '\n');

    struct Case {
        const char* label;
        // A null ladder and an empty object must give the same empty result.
        Json rows, ladder;
        // No path and a path to a file that is not there are both allowed, and both give an empty
        // hash and a time of 0.0.
        std::optional<std::string> registry;
        // With no shots the total is 0 s, so the shares have nothing to be divided by and come out
        // as null, not as 0.
        const char* want;  // the members that matter
    } cases[] = {
        {"an empty cut list", Json::array(), nullptr, (ep / "clips" / "_used_sources.json").string(),
         R"({"shots": 0, "fit_shots": 0, "seconds": 0.0, "measured": 0.0, "subject": null, "matchgrade": null, )"
         R"("needs_review": 0, "cards": [], "registry_sha": "ff488fad5ce3cf8d96f04e29e6c684856062aca6", )"
         R"("registry_mtime": 1700000000.25, "ladder": {}})"},
        {"no registry path", Json::array(), Json::object(), std::nullopt,
         R"({"shots": 0, "fit_shots": 0, "seconds": 0.0, "measured": 0.0, "subject": null, "matchgrade": null, )"
         R"("needs_review": 0, "cards": [], "registry_sha": "", "registry_mtime": 0.0, "ladder": {}})"},
        {"a registry that is not there", Json::array(), nullptr, (ep / "nothing.json").string(),
         R"({"shots": 0, "fit_shots": 0, "seconds": 0.0, "measured": 0.0, "subject": null, "matchgrade": null, )"
         R"("needs_review": 0, "cards": [], "registry_sha": "", "registry_mtime": 0.0, "ladder": {}})"},
    };
    for (const Case& c : cases) {
        const Json h = montager::shot_list_header(c.rows, c.ladder, nullptr, c.registry);
        Json got = Json::object();
        const Json want = Json::parse(c.want);
        // Walks the expected members and copies each from the header, so the text compared has the
        // expected order and leaves the others out.
        for (const auto& [k, v] : want.items()) got[k] = h.at(k);
        EXPECT_EQ(kv::json::dumps(got), c.want) << c.label;
        // The number of members is the same for an empty film, so a member that is dropped or
        // added is noticed even where its value is not compared.
        EXPECT_EQ(h.size(), 23u) << c.label;
    }
}

TEST_F(ShotList, AListThatCannotBeWrittenLeavesNoEarlierOne) {
    film();
    const fs::path list = ep / "output" / "episode_shots.json";
    const fs::path report = ep / "output" / "footage_report.txt";
    // A list from an earlier film with 99 shots, which must not survive to be read as the result
    // of this one.
    kv_test::spit(list, R"({"version": 2, "matchgrade": {"shots": 99}, "shots": []})");
    kv_test::spit(report, "the last film's report\n");
    // The root user is not held back by permission bits, so the write would succeed and the case
    // would prove nothing.
    if (::geteuid() != 0) {
        // A folder that cannot be written: the line and (none, rows).
        fs::permissions(ep / "output", fs::perms::owner_read | fs::perms::owner_exec);
        kv_test::CapturedStdout captured;
        const auto [header, rows] = montager::write_shot_list(cut(), cues, named);
        const std::string printed = captured.take();
        // Put back before the checks, as the next part needs to write in this folder.
        fs::permissions(ep / "output", fs::perms::owner_all);
        EXPECT_TRUE(header.is_null());
        // The rows are built in memory before the write, so the caller still gets them and only
        // the header is missing.
        EXPECT_EQ(rows.size(), 3u);
        // Only the beginning is compared, since the rest gives the system's reason.
        EXPECT_EQ(printed.rfind("  shot list not written: ", 0), 0u) << printed;
    }
    // A disk that takes no more than a kilobyte a file: the new list fails part-way and the last film's list
    // is gone rather than read as this film's.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so lowering that one would bind the tests that run after this.
    const struct rlimit small = {1024, old.rlim_max};
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, which is the path under test.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    kv_test::CapturedStdout captured;
    const auto [header, rows] = montager::write_shot_list(cut(), cues, named);
    const std::string printed = captured.take();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The old handler returns once the limit is back, so nothing after this point runs with the
    // signal ignored by accident.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(header.is_null());
    EXPECT_EQ(printed.rfind("  shot list not written: ", 0), 0u) << printed;
    // The earlier list was there before the call, so its absence shows that it was removed and not
    // just left unwritten.
    EXPECT_FALSE(fs::exists(list));
    // The report is the only file allowed, so a half-written working copy of the list would fail
    // here.
    for (const auto& entry : fs::directory_iterator(ep / "output")) {
        EXPECT_EQ(entry.path().filename(), "footage_report.txt") << "left behind";
    }

    // No header: one line, nothing printed, and the last film's report is gone too.
    kv_test::CapturedStdout verdict;
    // Takes the null header and the rows from the failed write above, the same pair that a run
    // would pass on.
    const auto [code, lines] = montager::footage_verdict(header, rows);
    EXPECT_EQ(verdict.take(), "");
    // A list that was not written does not stop the film, even though nothing could be graded.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines,
              (matchgrade::Lines{"    footage fit: the shot list was not written, so nothing was graded"}));
    // An old report left here would be taken for this film's, so it goes even when no new one is
    // written.
    EXPECT_FALSE(fs::exists(report));
}

// The verdict through the montager: the grader's decision over the header. These headers hold only what the
// verdict reads, so their reports do not build; the verdict is taken all the same.
TEST_F(ShotList, TheVerdictOfAHeader) {
    film();
    // Builds a header with a gate of 90 and fixed shares, and leaves open what the cases vary: the
    // cards, those to review, the low ones, the fit, the number to review and whether the gate is
    // armed.
    auto header = [](const char* cards, const Json& review, const Json& low, const Json& f, long long n,
                     bool armed = false) {
        return Json{{"needs_review", n}, {"matchgrade", f},  {"armed", armed}, {"gate", 90},
                    {"subject", 0.5},    {"place", 0.25},    {"weak", 0.25},   {"unmeasured", 0.0},
                    {"seconds", 20.0},   {"review", review}, {"low", low},     {"cards", Json::parse(cards)},
                    {"shots", 0},        {"band", 8}};
    };
    // Card c has no fit and no reason. It is then described as under the floor, and its missing
    // fit prints as 0%.
    const char* three =
        R"([{"card": "a", "fit": 0.1, "review": "r"}, {"card": "b", "fit": 0.2, "review": "r"},
                             {"card": "c", "fit": null, "review": ""}])";
    // Given from high to low so that the sorting shows. A null fit sorts as 0, which puts c before
    // a, and g at 70% is the seventh and is left out.
    const char* seven = R"([{"card": "g", "fit": 0.7}, {"card": "f", "fit": 0.6}, {"card": "e", "fit": 0.5},
        {"card": "d", "fit": 0.4}, {"card": "c", "fit": null}, {"card": "b", "fit": 0.2}, {"card": "a", "fit": 0.1}])";
    struct Case {
        const char* label;
        // Only 1 switches the strict mode on. "1.0" and "on" leave it off, so those cases return 0
        // with the same 8 lines as the unset one.
        std::optional<std::string> strict;
        Json h;
        // 2 needs the strict mode together with cards to review or an armed gate that the fit
        // misses. At 0.8 with nothing to review, the same strict setting gives 0 while the gate is
        // not armed.
        int code;
        // Under strict with cards to review the count is the number of cards plus 3, so 6 for
        // three cards and 5 for two. At a fit of 0.895 there are 2 lines and not 3, as it reads as
        // 90% and is not reported under the gate.
        std::size_t lines;
        // Left empty where the code and the number of lines already tell the case apart; the text
        // is then not compared.
        std::string line;  // one line that shows the case
        std::size_t at;
    } cases[] = {
        {"strict off, three cards to review", std::nullopt, header(three, {"a", "b", "c"}, {}, 0.8, 3), 0, 8,
         "    -     c                    under the floor", 6},
        {"strict on, three cards", "1", header(three, {"a", "b", "c"}, {}, 0.8, 3), 2, 6,
         "    ***   c                    footage fit 0% is under the 90% floor", 3},
        {"strict on at 0.80, nothing to review", "1", header("[]", {}, {}, 0.8, 0), 0, 3,
         "    footage fit 80% is under the 90% every film needs - REVIEW MODE: this build prints the number "
         "and "
         "names the cards; the refusal arms in a later build. Lowest: -",
         2},
        {"\"1.0\" is not on", "1.0", header(three, {"a", "b", "c"}, {}, 0.8, 3), 0, 8, "", 0},
        {"\"on\" is not on", "on", header(three, {"a", "b", "c"}, {}, 0.8, 3), 0, 8, "", 0},
        {"nothing measured", std::nullopt, header("[]", {}, {}, nullptr, 0), 0, 1,
         "    footage fit: not measured - this pool has no page words and no judge's sentences (footage "
         "placed by "
         "hand); the gate passes it with that note",
         0},
        {"nothing measured spares no card with reasons", "1", header(three, {"a", "b"}, {}, nullptr, 2), 2, 5,
         "    *** STOPPED - 2 card(s) need review before the video is encoded:", 0},
        {"0.895 prints as 90%", std::nullopt, header("[]", {}, {}, 0.895, 0), 0, 2, "", 0},
        {"0.905 prints as 91%", std::nullopt, header("[]", {}, {}, 0.905, 0), 0, 2, "", 0},
        {"seven low cards name the six lowest", std::nullopt,
         header(seven, {}, {"g", "f", "e", "d", "c", "b", "a"}, 0.5, 0), 0, 3,
         "    footage fit 50% is under the 90% every film needs - REVIEW MODE: this build prints the number "
         "and "
         "names the cards; the refusal arms in a later build. Lowest: c 0%, a 10%, b 20%, d 40%, e 50%, f "
         "60%",
         2},
        {"armed and under the gate stops", "1", header("[]", {}, {}, 0.8, 0, true), 2, 3, "", 0},
    };
    for (const Case& c : cases) {
        Env strict{"EPISODE_STRICT_FIT", c.strict};
        const auto [code, lines] = montager::footage_verdict(c.h, Json::array());
        EXPECT_EQ(code, c.code) << c.label;
        // Has to stop the test, since the line is read by its index just below.
        ASSERT_EQ(lines.size(), c.lines) << c.label;
        if (!c.line.empty()) {
            EXPECT_EQ(lines[c.at], c.line) << c.label;
        }
    }
    // 22 characters reach just past the percentage. 0.895 is 89.5% and prints as 90%, and 0.905
    // below is 90.5% and prints as 91%, so a half goes up in both, where rounding to the even
    // number would give 90 twice.
    EXPECT_EQ(
        montager::footage_verdict(header("[]", {}, {}, 0.895, 0), Json::array()).second[0].substr(0, 22),
        "    footage fit: 90% e");
    EXPECT_EQ(
        montager::footage_verdict(header("[]", {}, {}, 0.905, 0), Json::array()).second[0].substr(0, 22),
        "    footage fit: 91% e");

    // A report that cannot be written: its line, and the verdict all the same.
    const fs::path blocked = ep / "blocked";
    // A plain file stands where a folder is needed, so the folder cannot be made, and unlike
    // permission bits this holds for the root user too.
    kv_test::spit(blocked, "a file where the report's folder would be");
    kv_test::CapturedStdout captured;
    // The third argument sends the report to another path. The fit of 0.95 is above the gate, so
    // no line beyond the usual two is expected.
    const auto [code, lines] = montager::footage_verdict(header("[]", {}, {}, 0.95, 0), Json::array(),
                                                         (blocked / "r" / "x.txt").string());
    const std::string printed = captured.take();
    EXPECT_EQ(printed.rfind("  footage report not written: ", 0), 0u) << printed;
    // The failure is only printed. It changes neither the code nor the lines returned.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace montager_test
