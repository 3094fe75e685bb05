// Check 6 of the QA gate: which mentions count, the term patterns and sentences, the dwell rule, the subject
// vocabulary and the notes, over scripts, card lists and spec files written here.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/json.h"
#include "common/text.h"
#include "toolkit/releasecheck/dwell.h"
#include "toolkit/releasecheck/episode_fixture.h"

namespace {

using namespace releasecheck_test;
using Json = kv::json::Json;
using Strings = std::vector<std::string>;
using ::testing::HasSubstr;

// The reason for the mention in [brackets].
std::optional<std::string> reason(const std::string& marked) {
    // Taking out '[' and ']' shifts the offsets: the mention starts at a, where '[' stood, and
    // ends before b - 1, because one removed bracket lies ahead of its end. For "It [herons]
    // along." a is 3 and b is 10, so the mention is [3, 9) of "It herons along.". The text needs
    // exactly one pair of brackets.
    const std::size_t a = marked.find('['), b = marked.find(']');
    const std::string s = marked.substr(0, a) + marked.substr(a + 1, b - a - 1) + marked.substr(b + 1);
    return releasecheck::_incidental(s, a, b - 1);
}

// Rows that trip a rule stand near rows that just miss it, so a wider or narrower pattern shows up
// as one failing sentence. "beneath the old" still reaches the mention as a setting, while "in the
// very still dark" has too many words between. "It [herons]" is read as a verb, but "It [heron]",
// without the s, counts as a mention.
TEST(Dwell, WhichMentionsAreNotTheSubjectOnScreen) {
    // The reach of the list rule is counted from the comma itself to the start of the mention: the
    // comma, 38 letters and a space make 40 characters here. One more letter in the next string
    // makes 41, and the mention counts again.
    const std::string comma40 = "One," + std::string(38, 'a') + " [heron] waits, still.";
    const std::string comma41 = "One," + std::string(39, 'a') + " [heron] waits, still.";
    const struct {
        std::string marked;
        const char* want;  // "" for a mention that counts
    } cases[] = {
        {"It flies like a [heron] over the water.", "comparison"},
        {"It is taller than the [heron] is.", "comparison"},
        {"Like all the birds here the old [heron] waits.", ""},  // "like" six words back
        {"It is about the size of a [heron] now.", "comparison"},
        {"A [heron]-like shape moved.", "comparison"},
        {"A [heron]-shaped cloud drifted.", "comparison"},
        {"The [heron] likes the reeds.", ""},
        {"The [heron] larvae float.", "comparison"},
        {"The [heron] eggs lie still.", "comparison"},
        {"The [moth] case hangs there.", "comparison"},
        {"The [heron] itself waits.", "verb"},
        {"They began to [heron] along.", "verb"},
        {"A bird which [herons] waits.", "verb"},
        {"A bird who [herons] waits.", "verb"},
        {"The one that [herons] waits.", "verb"},
        {"It [herons] along.", "verb"},
        {"It [heron] waits.", ""},
        {"Then the [heron] the reeds hide waits.", "verb"},
        {"Slowly the [heron] its neck folds.", "verb"},
        {"Slowly the [heron] their young feed.", "verb"},
        {"[Heron] its name is.", ""},  // nothing before the mention
        {"The otter feeds on [heron] chicks.", "prey"},
        {"It spent the morning hunting [herons] quietly.", "prey"},
        {"The otter hunts and then for a long time after that the grey [heron] waits.", ""},
        {"Egrets and storks and [herons] gather.", "list"},
        {"Egrets, storks, [herons] gather.", "list"},
        {"We saw the egret and the [heron] today.", ""},
        {comma40, "list"},
        {comma41, ""},
        {"Food for [herons] and more is here.", "list"},
        {"Birds such as [herons], then frogs.", "list"},
        {"Fish rest in the [heron] pools.", "setting"},
        {"Frogs hide beneath the old [heron] nest.", "setting"},
        {"Fish came out of the [heron] pools.", "setting"},
        {"Fish rest in the very still dark [heron] pools.", ""},
        {"The [heron] waits in the shallows.", ""},
    };
    // No reason at all becomes "", so the rows that count and the rows that don't go through one
    // comparison. The marked sentence is printed on failure, since the rows have no names.
    for (const auto& c : cases) EXPECT_EQ(reason(c.marked).value_or(""), c.want) << c.marked;
}

// A term matches without regard to case, across a line break between its words, and with a plural
// s or es. The match has to end at a word's end, which is why "foxy" is refused, and irregular
// plurals such as "mice" are not derived.
TEST(Dwell, TermPatternsAndSentences) {
    const auto finds = [](const char* term, const char* text) { return releasecheck::_plural(term).search(text).has_value(); };
    EXPECT_TRUE(finds("red fox", "A Red Fox ran."));
    EXPECT_TRUE(finds("red fox", "two red foxes ran"));
    EXPECT_TRUE(finds("red fox", "a red\nfox ran"));
    EXPECT_FALSE(finds("red fox", "a red foxy one"));
    EXPECT_TRUE(finds("moss", "mosses grow"));
    EXPECT_FALSE(finds("mouse", "two mice"));
    EXPECT_TRUE(finds("heron", "HERONS"));
    // The single character "…" stays with its sentence, while three full stops cut the text and
    // are dropped, giving "And then" and "more.". The trailing blanks and line break add no empty
    // sentence.
    EXPECT_EQ(releasecheck::_sents("It waits… Then it strikes. Is it? Yes! And then... more.  \n  "),
              (Strings{"It waits…", "Then it strikes.", "Is it?", "Yes!", "And then", "more."}));
    EXPECT_TRUE(releasecheck::_sents(" \n ").empty());
}

// An episode folder with a card list and blank folders, check 6 run in this process.
struct Dwelling {
    // dir has to be declared before ep: members are initialised in the order of declaration, and
    // ep is built from dir.path.
    kv_test::TempDir dir{"kv-dwell"};
    fs::path ep = dir.path / "Episode1";
    Json creatures = Json::array();
    Strings blank;
    Json figurative = Json::array();

    Dwelling() { fs::create_directories(ep); }
    // idx is the number of rows already held, so the first card gets 0. The chunk is where the
    // card starts to be on screen; it stays in force until a later card starts.
    void card(long long chunk, const std::string& name, const std::string& folder, bool ambient = false,
              Json queries = Json::array()) {
        creatures.push_back(Json{{"idx", creatures.size()}, {"chunk", chunk}, {"name", name}, {"ambient", ambient},
                                 {"queries", queries}, {"dir", folder}});
    }
    // Each call writes the script anew and builds a new gate and clips, so warnings from an
    // earlier call don't add up. The blank folders are handed over as a ready list, so no clip has
    // to exist on disk for a folder to count as having footage.
    Strings run(const std::string& script) {
        spit(ep / "script.txt", script);
        releasecheck::Gate g = releasecheck::paths_for(ep);
        releasecheck::Clips c;
        c.CREATURES = creatures;
        c.FIGURATIVE = figurative;
        c.SCRIPT = ep / "script.txt";
        c._blank = blank;
        releasecheck::check_dwell(g, c);
        return g.warns;
    }
};

// The numbers come from the caller and may skip, which lets a case set the distance between two
// mentions without writing the chunks in between.
std::string chunks(const std::vector<std::pair<int, std::string>>& bodies) {
    std::string s;
    for (const auto& [n, body] : bodies) s += fmt::format("CHUNK {}\n{}\n\n", n, body);
    return s;
}

const std::string HEAD = "NARRATION DWELLS ON 1 subject(s) with NO footage of their own: heron";

// Two mentions are enough when they fall in one chunk or at most two chunk numbers apart: 5 and 7
// report, 5 and 8 don't. The distance goes by the number in the header, not by the count of chunks
// written.
TEST(Dwell, TheDwellRule) {
    const std::string one = "The heron waits.", two = "The heron waits. A heron wades.",
                      three = "The heron waits. A heron wades. The heron strikes.";
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> bodies;
        // All warnings in order: the heading, then one line per mention. Three mentions in the
        // first chunk are reported alone, without the one in chunk 2, whereas one mention followed
        // by three in the next chunk is listed as a run of four. A sentence that names the heron
        // twice is two mentions and gives the same line twice.
        Strings want;
    } cases[] = {
        {"two in one chunk", {{1, two}}, {HEAD, "   \"heron\" chunk 1 [on screen: marsh]: The heron waits.",
                                          "   \"heron\" chunk 1 [on screen: marsh]: A heron wades."}},
        {"chunks 5 and 7", {{1, "Calm."}, {5, one}, {6, "Nothing here."}, {7, one}},
         {HEAD, "   \"heron\" chunk 5 [on screen: marsh]: The heron waits.",
          "   \"heron\" chunk 7 [on screen: marsh]: The heron waits."}},
        {"chunks 5 and 8", {{1, "Calm."}, {5, one}, {8, one}}, {}},
        {"three first: alone", {{1, three}, {2, one}},
         {HEAD, "   \"heron\" chunk 1 [on screen: marsh]: The heron waits.",
          "   \"heron\" chunk 1 [on screen: marsh]: A heron wades.",
          "   \"heron\" chunk 1 [on screen: marsh]: The heron strikes."}},
        {"one, then three in the window: the run", {{1, one}, {2, three}},
         {HEAD, "   \"heron\" chunk 1 [on screen: marsh]: The heron waits.",
          "   \"heron\" chunk 2 [on screen: marsh]: The heron waits.",
          "   \"heron\" chunk 2 [on screen: marsh]: A heron wades.",
          "   \"heron\" chunk 2 [on screen: marsh]: The heron strikes."}},
        {"twice in one sentence", {{1, "The heron watches a heron."}},
         {HEAD, "   \"heron\" chunk 1 [on screen: marsh]: The heron watches a heron.",
          "   \"heron\" chunk 1 [on screen: marsh]: The heron watches a heron."}},
    };
    for (const auto& c : cases) {
        Dwelling d;
        // The marsh is ambient, so it doesn't anchor the chunk to a subject of its own, and the
        // lower limit of two mentions applies.
        d.card(1, "marsh", "marsh", true);
        d.card(90, "Grey heron", "heron");  // its card starts after the script: marsh is on screen throughout
        d.blank = {"heron"};
        EXPECT_EQ(d.run(chunks(c.bodies)), c.want) << c.name;
    }
}

// When the narration also names the subject that is on screen, passing remarks about another one
// are given more room: two mentions stay silent and the third brings the note.
TEST(Dwell, AnAnchoredChunkNeedsThreeMentions) {
    for (int mentions : {2, 3}) {
        Dwelling d;
        // This card is not ambient, and the script's first sentence names it, which is what
        // anchors chunk 1. Compare the ambient marsh above, where two mentions already report.
        d.card(1, "Otter", "otter", false, Json::array({"otter swimming"}));
        d.card(50, "Grey heron", "heron");
        d.blank = {"heron"};
        std::string body = "The otters play.";
        for (int k = 0; k < mentions; ++k) body += " The heron waits.";
        const Strings got = d.run(chunks({{1, body}}));
        // Three mentions give four warnings: the heading and one line for each mention.
        if (mentions == 2)
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got.size(), 4u) << testing::PrintToString(got);
    }
}

// The vocabulary maps a spoken term to the folders that could show it. Names are lowered and cut
// at a bracket or a spaced dash, so both barn owl cards meet under one term with two folders. The
// last word of a name may become a term of its own, as "heron" does.
TEST(Dwell, TheVocabulary) {
    Dwelling d;
    d.card(1, "Reed bed", "reeds", true);         // scenery: never a subject
    d.card(2, "Barn owl (juvenile)", "owl");
    d.card(3, "Barn owl - at night", "owl_night");
    d.card(4, "Red fox", "fox");                  // "fox" is too short to stand alone
    d.card(5, "Grey Heron", "heron");
    d.card(6, "Night heron", "heron2");          // "heron" from two folders, one of them not blank
    d.card(7, "Golden moss", "moss");             // "moss" is a card stop word
    const releasecheck::Vocab v = releasecheck::_subject_vocab(d.ep, d.creatures);
    // The terms come sorted and joined by line breaks, which makes the whole vocabulary comparable
    // as one string.
    EXPECT_EQ(v.SUBJECT_VOCAB, "barn owl\ngolden moss\ngrey heron\nheron\nnight heron\nred fox");
    EXPECT_EQ(v._VOCAB_DIRS.at("barn owl"), (std::set<std::string>{"owl", "owl_night"}));
    EXPECT_EQ(v._VOCAB_DIRS.at("heron"), (std::set<std::string>{"heron", "heron2"}));
    // One folder outside the blank set is enough for a term to have footage. With heron blank,
    // heron2 still covers "heron"; only when both are blank does the term go without.
    EXPECT_TRUE(releasecheck::_has_footage(v._VOCAB_DIRS.at("heron"), {"heron"}));
    EXPECT_FALSE(releasecheck::_has_footage(v._VOCAB_DIRS.at("heron"), {"heron", "heron2"}));

    d.blank = {"owl", "owl_night", "fox", "heron"};
    d.figurative = Json::array({"red fox"});
    // The barn owl dwells; the red fox is figurative, the heron has footage, the golden moss is never said.
    const Strings got = d.run(chunks({{1, "A barn owl hunts. The barn owl waits. A red fox, a red fox. A heron, a heron."}}));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "NARRATION DWELLS ON 1 subject(s) with NO footage of their own: barn owl");
    // spec.json's cards give the vocabulary; an unreadable one leaves the card rows' (silently).
    spit(d.ep / "spec.json", R"([{"name": "Marsh harrier", "dir": "harrier"}])");
    // The spec replaces the card rows instead of adding to them: no owl, fox or heron is left.
    EXPECT_EQ(releasecheck::_subject_vocab(d.ep, d.creatures).SUBJECT_VOCAB, "harrier\nmarsh harrier");
    // The byte order mark in front of the list makes the file unreadable as JSON, so the
    // vocabulary falls back to the card rows. The last escape ends at '[' because that is no hex
    // digit.
    spit(d.ep / "spec.json", "\xEF\xBB\xBF[]");
    EXPECT_EQ(releasecheck::_subject_vocab(d.ep, d.creatures).SUBJECT_VOCAB, v.SUBJECT_VOCAB);
    // This file parses, but holds a number where a card is wanted. That throws and doesn't fall
    // back like the unreadable file above.
    spit(d.ep / "spec.json", "[1]");
    EXPECT_THROW(releasecheck::_subject_vocab(d.ep, d.creatures), std::runtime_error);
}

TEST(Dwell, TheNotes) {
    {
        // Seven dwelling subjects: all on the first line, detail lines for six.
        Dwelling d;
        const Strings names{"egret", "stork", "heron", "crane", "ibis", "otter", "frog"};
        std::string body;
        for (const std::string& n : names) {
            d.card(1, n, n);
            d.blank.push_back(n);
            body += fmt::format("A {0} waits. The {0} wades. ", n);
        }
        // The marsh goes in front, then everything behind it is erased, which drops the seven
        // cards added at chunk 1. Left there, they would be on screen while they are mentioned.
        // This row also has no "queries" key, unlike the rows made by card().
        d.creatures.insert(d.creatures.begin(), Json{{"idx", 99}, {"chunk", 1}, {"name", "marsh"}, {"ambient", true}, {"dir", "marsh"}});
        d.creatures.erase(d.creatures.begin() + 1, d.creatures.end());
        // The subjects come back with a start far past the script's only chunk, so they are in the
        // vocabulary while the marsh stays on screen.
        for (const std::string& n : names) d.card(100, n, n);
        const Strings got = d.run(chunks({{1, body}}));
        // One heading and two mentions for each of six subjects make 13 lines. The subjects go by
        // name, so the one left without detail lines is the stork, and the last line belongs to
        // the otter.
        ASSERT_EQ(got.size(), 1u + 6 * 2);
        EXPECT_EQ(got[0], "NARRATION DWELLS ON 7 subject(s) with NO footage of their own: crane, egret, frog, heron, "
                          "ibis, otter, stork");
        EXPECT_EQ(got[1], "   \"crane\" chunk 1 [on screen: marsh]: A crane waits.");
        EXPECT_THAT(got.back(), HasSubstr("\"otter\""));
    }
    {
        // A long sentence with line breaks and blank runs, on one line cut at 180 characters; no CHUNK header.
        Dwelling d;
        // Text before any header counts as chunk 0. This card starts at 5, so no card is in force
        // there and the note shows "?".
        d.card(5, "Grey heron", "heron");
        d.blank = {"heron"};
        const std::string longer = "The heron   waits\nand waits " + std::string(200, 'z') + ".";
        const Strings got = d.run(longer + " A heron wades.");
        ASSERT_EQ(got.size(), 3u);
        // Blank runs and the line break shrink to single spaces before the cut, not after it: "The
        // heron waits and waits " takes 26 characters, which leaves 154 of the 200 letters.
        const std::string cut = ("The heron waits and waits " + std::string(200, 'z')).substr(0, 180);
        EXPECT_EQ(got[1], "   \"heron\" chunk 0 [on screen: ?]: " + cut);
        EXPECT_EQ(got[2], "   \"heron\" chunk 0 [on screen: ?]: A heron wades.");
    }
    {
        // The card in force between two card starts.
        Dwelling d;
        d.card(1, "Marsh", "marsh", true);
        d.card(4, "Reeds", "reeds", true);
        d.card(9, "Grey heron", "heron");
        d.blank = {"heron"};
        // Chunk 6 has no card of its own. The latest start at or before it is 4, so Reeds is
        // named, not the Marsh of chunk 1 or the heron of chunk 9.
        const Strings got = d.run(chunks({{1, "Calm."}, {4, "Wind."}, {6, "The heron waits. A heron wades."}}));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[1], "   \"heron\" chunk 6 [on screen: Reeds]: The heron waits.");
    }
    {
        Dwelling d;
        d.card(1, "Grey heron", "heron");
        d.blank = {"heron"};
        // run() would write script.txt first, so the gate and the clips are put together by hand
        // here.
        releasecheck::Gate g = releasecheck::paths_for(d.ep);
        releasecheck::Clips c;
        c.CREATURES = d.creatures;
        c.SCRIPT = d.ep / "script.txt";  // not there: nothing
        releasecheck::check_dwell(g, c);
        EXPECT_TRUE(g.warns.empty());
    }
}

// The clip checks run as one block: a card row that can't be read stops what would follow and
// leaves a note, while notes made before it stay.
TEST(Dwell, ACardRowWithoutChunkEndsTheBlock) {
    Episode e;
    spit(e.ep / "visual_map.json",
         R"({"CREATURES": [{"idx": 0, "chunk": 1, "name": "Grey heron", "dir": "heron"}, {"idx": 1, "name": "b", "dir": "b"}]})");
    spit(e.ep / "episode_vars.json", R"({"ASSEMBLE_THEMES": [{"name": "zone", "start": 1}]})");
    spit(e.ep / "script.txt", "CHUNK 1\nThe heron waits. A heron wades.\n");
    releasecheck::Gate g = e.gate();
    releasecheck::clip_checks(g);
    // Two of the three notes are read below, which leaves room for one more at most and so none
    // for a dwell heading with its mention lines, although the script names the heron twice. The
    // rows are counted from 1 in the message, so idx 1 is "card row 2".
    ASSERT_EQ(g.warns.size(), 3u);
    EXPECT_EQ(g.warns[0], "3 card/zone folder(s) the montage references have NO usable clip: heron, b, zone");
    EXPECT_EQ(g.warns[2], "coverage/repetition check could not run: card row 2 has no \"chunk\"");
}

}  // namespace
