// The vocabulary's word tests: people and their things, demonyms, peoples and ages, raw words and figures of
// speech, people, places and furniture, entry forms and mentions, names and proper nouns.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "common/text.h"
#include "kvbase/visual_words.h"
#include "planner/planner_script.h"

namespace vw = kvbase::visual_words;

namespace {

using L = std::vector<std::string>;

// Splits at blanks, so a table row can hold its words in one literal. An empty text has to give an
// empty list, because ProperNouns compares its rows without a name with the split of an empty
// string.
L split(const std::string& text) {
    return kv::text::split(text);
}

// Every word test's answers for one word, as one line of text.
std::string answers(const std::string& w) {
    std::string out =
        vw::stem(w) + "|" + std::string(vw::visual_class(w)) + "|" + std::string(vw::family_of(w));
    // Eighteen yes-or-no answers, one digit each, in the order of this list. is_deep_past_person
    // stands twice, without and with its hunt argument, because the flag changes the answer for
    // words such as hunters and clan.
    for (bool b : {vw::is_visual(w), vw::is_extinct(w), vw::is_human_word(w), vw::_is_demonym_noun(w),
                   vw::_known_noun(w), vw::_names_an_age(w), vw::_land_demonym(w), vw::_a_people(w),
                   vw::is_person_word(w), vw::is_deep_past_person(w), vw::is_deep_past_person(w, true),
                   vw::is_human_place(w), vw::is_furniture(w), vw::known_name(w), vw::kind_name(w),
                   vw::cosmos_far(w), vw::generic_for(w), vw::is_deep_earth(w)})
        out += b ? "1" : "0";
    for (const auto& f : vw::_forms_of(w)) out += "|" + f;
    for (const auto& t : vw::_raw_tokens(w)) out += "|" + t;
    for (const auto& t : vw::_raw_words(w)) out += "|" + t;
    // The word also stands after "and" and after a comma, that is inside a sentence, where a
    // capital counts. The two 1s are the least count and the shortest length, so rare and short
    // names come through too.
    for (const auto& t : vw::proper_nouns(w + " and " + w + ", " + w, 1, 1)) out += "|" + t;
    auto toks = vw::_raw_tokens(w + " of the " + w);
    std::vector<bool> caps(toks.size(), true);
    // The bound is <=, so the last turn asks about the index one past the final token. The three
    // position tests must answer there too and not read beyond the list.
    for (std::size_t i = 0; i <= toks.size(); ++i)
        out += std::to_string(vw::_figure(toks, i, caps)) + std::to_string(vw::_next_is_creature(toks, i)) +
               std::to_string(vw::_titled_name(toks, i, caps));
    return out;
}

// The words every thread asks about: the edge cases of the tables below and awkward texts.
L probe_words() {
    L words = split(
        "Penguins penguins' dodoes solenodons harbours emperors asian japan islandic berries Boxes seals "
        "city "
        "volcano Prince William Sound king penguin Neanderthals hunters clan street cathedral harbour crews "
        "Villagers Roman Vikings Spanish african siberian market square forum sahara tourists nebula "
        "guitar sleeps arches cages deckchair dragons priests monks");
    for (auto w : {"", "   ", "sea stars", "\u00c9clair \u2603", "Rome\u2019s", "\xff\xfe", "K\u212a",
                   "\u0130stanbul", "a\r\nb", "CHUNK 3"})
        words.emplace_back(w);
    return words;
}

}  // namespace

// First: eight threads at once, the vocabulary's first use among them.
TEST(WordTests, EightThreadsAnswerAsOne) {
    const L words = probe_words();
    // Sized before the threads start and not resized afterwards, so each thread can append to its
    // own slot without a lock.
    std::vector<std::vector<std::string>> seen(8);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while earlier threads may still run. seen
    // and words are shared by reference and outlive the threads, which are joined below.
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (const auto& w : words) seen[t].push_back(answers(w));
        });
    // seen may be read only after the joins. A thread object destroyed while still joinable would
    // end the program.
    for (auto& th : threads) th.join();
    std::vector<std::string> one;
    for (const auto& w : words) one.push_back(answers(w));
    for (const auto& s : seen) EXPECT_EQ(s, one);
}

TEST(WordTests, HumanWords) {
    for (auto w : {"baker", "bakers", "tourist", "soldiers", "cathedral", "cathedrals", "harbour", "harbours",
                   " Harbours "})
        EXPECT_TRUE(vw::is_human_word(w)) << w;
    for (auto w : {"emperor", "emperors", "papyrus", "sleeps", "nest", "", "  "})
        EXPECT_FALSE(vw::is_human_word(w)) << w;
}

TEST(WordTests, DemonymsPeoplesAndAges) {
    // One row per word test. The five functions share one signature, so the table can hold them as
    // pointers; the name beside each serves the failure message.
    struct Case {
        bool (*test)(std::string_view);
        const char* name;
        const char* yes;
        const char* no;
    } cases[] = {
        {vw::_is_demonym_noun, "_is_demonym_noun",
         "soldiers roads priests gardens hills longship temples walls seals",
         "sleeps walks rises arches hunters "
         "crews elders"},
        {vw::_known_noun, "_known_noun", "arches hunters cages deckchair dragons soldiers",
         "crews elders sleeps"},
        {vw::_names_an_age, "_names_an_age",
         "Viking Vikings Roman Romans Japanese Inca Incas pharaohs knights Celts samurai venetian greeks "
         "Spanish british Parisian",
         "japan milan sudan rome paris tokyo monks"},
        {vw::_land_demonym, "_land_demonym",
         "African australian siberian european asian american amazonian saharan alaskan patagonian icelandic "
         "greenlandic islandic roman japanese indian",
         "japan milan sudan arctic antarctic alpine andean norwegian moroccan caribbean mediterranean "
         "tibetan "
         "hawaiian gothic tuscan ian an"},
        {vw::_a_people, "_a_people",
         "crews Crews hunters families elders Villagers astronauts robots priests monks fishermen warriors "
         "kings",
         "seals walls islands tribesmen sleeps"},
    };
    for (const auto& c : cases) {
        for (const auto& w : split(c.yes)) EXPECT_TRUE(c.test(w)) << c.name << " " << w;
        for (const auto& w : split(c.no)) EXPECT_FALSE(c.test(w)) << c.name << " " << w;
        EXPECT_FALSE(c.test("")) << c.name;
    }
    // The tokens are not trimmed: a blank around a word is part of it.
    EXPECT_FALSE(vw::_names_an_age(" roman"));
    EXPECT_EQ(vw::vocabulary().A_PEOPLE_WORDS.size(), 279u);
}

TEST(WordTests, PeoplePlacesAndFurniture) {
    // An empty family means that no family holds the word, as for cathedral and penguin. Outer
    // blanks and capitals do not matter, as " Tourists " shows.
    struct Family {
        const char* word;
        const char* family;
    } families[] = {{" Tourists ", "people_modern"},
                    {"man", "persons"},
                    {"nebula", "cosmos"},
                    {"guitar", "music"},
                    {"tornado", "disaster"},
                    {"statue", "art"},
                    {"cgi", "media"},
                    {"cathedral", ""},
                    {"penguin", ""},
                    {"", ""}};
    for (const auto& f : families) EXPECT_EQ(vw::family_of(f.word), f.family) << f.word;

    for (auto w : {"keeper", "Sailors ", "crew"}) EXPECT_TRUE(vw::is_person_word(w)) << w;
    for (auto w : {"prince", "bishop", "emperor", "family", "harbour", ""})
        EXPECT_FALSE(vw::is_person_word(w)) << w;
    const auto& V = vw::vocabulary();
    // A copy, because merge changes its target and the vocabulary is const. A word in both sets is
    // counted once, so the 53 below are distinct words.
    vw::WordSet persons = V.HUMANS;
    persons.merge(V.HUMAN_PERSONS);
    std::size_t passing = 0;
    for (const auto& w : persons) passing += vw::is_person_word(w) ? 1 : 0;
    EXPECT_EQ(passing, 53u);

    // hunt widens the answer: Neanderthals pass either way, while hunters and clan pass only when
    // it is true, which is why hunt itself is the expected value there.
    for (bool hunt : {false, true}) {
        EXPECT_TRUE(vw::is_deep_past_person("Neanderthals", hunt));
        EXPECT_TRUE(vw::is_deep_past_person("cro-magnon", hunt));
        EXPECT_EQ(vw::is_deep_past_person("hunters", hunt), hunt);
        EXPECT_EQ(vw::is_deep_past_person("clan", hunt), hunt);
        EXPECT_FALSE(vw::is_deep_past_person("mammoth", hunt));
        EXPECT_FALSE(vw::is_deep_past_person("", hunt));
    }

    for (auto w : {"cathedral", "Cathedrals", "piazza", "square", "museum", "harbour"})
        EXPECT_TRUE(vw::is_human_place(w)) << w;
    for (auto w : {"street", ""}) EXPECT_FALSE(vw::is_human_place(w)) << w;
    for (auto w : {"street", "wall", "lamp", "man", "children", "city", "hall", "door", "flags"})
        EXPECT_TRUE(vw::is_furniture(w)) << w;
    for (auto w : {"cathedral", "harbour", ""}) EXPECT_FALSE(vw::is_furniture(w)) << w;
}

TEST(WordTests, BodiesAndRawWords) {
    EXPECT_EQ(vw::_as_bodies(nlohmann::ordered_json::parse(R"(["penguins", " ice ", "", 7])")),
              L{"penguins ice"});
    // One entry of several words makes the whole list a list of bodies, so seals stands on its own
    // here instead of being joined to its neighbour as single words are.
    EXPECT_EQ(vw::_as_bodies(nlohmann::ordered_json::parse(R"(["A long body.", "seals", null])")),
              (L{"A long body.", "seals"}));
    // An object gives its keys as words. ordered_json keeps them as written, hence "seal rock";
    // the plain json type would sort them into "rock seal".
    EXPECT_EQ(vw::_as_bodies(nlohmann::ordered_json::parse(R"({"seal": 2, "rock": 1})")), L{"seal rock"});
    EXPECT_EQ(vw::_as_bodies(nlohmann::ordered_json::parse(R"("")")), L{""});
    // These give no body at all, unlike the empty string above, which gives one empty body.
    for (auto j : {"null", "[]", "7", "true"})
        EXPECT_EQ(vw::_as_bodies(nlohmann::ordered_json::parse(j)), L{}) << j;
    EXPECT_EQ(vw::_as_bodies(static_cast<const char*>(nullptr)), L{});
    EXPECT_EQ(vw::_as_bodies(std::string("one")), L{"one"});
    vw::Counts said;
    said.add("penguin", 3);
    said.add("ice");
    EXPECT_EQ(vw::_as_bodies(said), L{"penguin ice"});

    // The trailing apostrophe of seals' goes, the one inside Rome's stays and becomes straight,
    // and the dash and the year yield nothing. _raw_words cuts at the same places but keeps the
    // capitals, so an index into one list fits the other.
    const std::string body = "The seals' rocks - Rome\u2019s harbour, 1912.";
    EXPECT_EQ(vw::_raw_tokens(body), (L{"the", "seals", "rocks", "rome's", "harbour"}));
    EXPECT_EQ(vw::_raw_words(body), (L{"The", "seals", "rocks", "Rome's", "harbour"}));
    EXPECT_EQ(vw::_raw_tokens("a sea-lion caf\u00e9 \u201cDon't\u201d dogs''"),
              (L{"a", "sea", "lion", "caf", "don't", "dogs"}));
    EXPECT_EQ(vw::_raw_tokens("'''"), L{});
    EXPECT_EQ(vw::_bare("rome's"), "rome");
    EXPECT_EQ(vw::_bare("dogs"), "dogs");
    EXPECT_EQ(vw::_bare("'s"), "");
}

// The scanners cut exactly where the vocabulary's compiled patterns do.
TEST(WordTests, ScannersCutAsThePatterns) {
    const auto& V = vw::vocabulary();
    auto plain = [](std::string t) {
        t = kv::text::replace(t, "\u2019", "'");
        t = kv::text::replace(t, "\u201c", "\"");
        return kv::text::replace(t, "\u201d", "\"");
    };
    // The pattern lets a word end in apostrophes, as in dogs', and the scanners drop them, so its
    // matches are trimmed before they are compared.
    auto pattern_raw = [&](const kv::re::Pattern& p, const std::string& text) {
        L out;
        for (const auto& m : p.findall(text)) out.push_back(kv::text::rstrip(m, "'"));
        return out;
    };
    L texts = {"",
               "\u201cRome\u2019s\u201d harbour, Prince William Sound's 1912 seals' rocks",
               "caf\u00e9 na\u00efve \u00c9cole \u00fcber-fast",
               "3d 19th-century ice-age x-ray a-b-c '' 'tis dogs'' -rome-",
               "line one\r\nCHUNK 2\r\nLine two\u2019\u2019s end",
               "K\u212aelvin \u0130stanbul \u1e9e STRASSE \u03a3\u039f\u03a3",
               "tab\tseparated\u00a0no-break\u3000ideographic",
               "\xff\xfeRome\xe2\x80 caf\xc3",
               std::string(100000, 'w'),
               "A'B C'd'E ''x'' y-'z"};
    for (const auto& b : kvbench::planner_script()) texts.push_back(b);
    for (const auto& t : texts) {
        EXPECT_EQ(vw::_raw_tokens(t), pattern_raw(V.RAW, kv::text::lower(plain(t)))) << t.substr(0, 80);
        EXPECT_EQ(vw::_raw_words(t), pattern_raw(V.RAW_CASED, plain(t))) << t.substr(0, 80);
        std::vector<std::pair<std::string, std::size_t>> scanned, matched;
        // each_word is compared on the untouched text, curly quotes included, and by start
        // position as well, so the right letters reported at the wrong place still fail.
        vw::each_word(t, [&](std::string_view w, std::size_t at) { scanned.emplace_back(w, at); });
        for (const auto& m : V.WORD.finditer(t)) matched.emplace_back(m.group(), m.start());
        EXPECT_EQ(scanned, matched) << t.substr(0, 80);
    }
}

TEST(WordTests, PositionTests) {
    // "at" is the index of the token asked about. In the third row "like" stands six tokens before
    // castle and still counts; in the fourth it stands seven before. Saturn's capital marks a
    // name, so that temple is no figure when the capitals are known, yet it is one when the list
    // of capitals is empty.
    struct Case {
        const char* text;
        std::size_t at;
        bool with_caps;
        bool figure;
    } figures[] = {
        {"as big as a castle", 4, true, false},
        {"like a small stone castle", 4, true, true},
        {"like one two three four five castle", 6, true, true},
        {"like one two three four five six castle", 7, true, false},  // the cue is seven tokens back
        {"a pool of light", 1, true, true},
        {"the temple of the sun", 1, true, false},
        {"the temple of Saturn", 1, true, false},
        {"the temple of Saturn", 1, false, true},
        {"a pool of", 1, true, false},  // second-last: no word after "of"
        {"a pool of", 2, true, false},
        {"a pool of light", 4, true, false},  // past the end
    };
    for (const auto& c : figures) {
        auto toks = vw::_raw_tokens(c.text);
        std::vector<bool> caps;
        // The capitals come from _raw_words because _raw_tokens is lower-cased. Both lists run in
        // step, so caps[i] belongs to toks[i].
        for (const auto& w : vw::_raw_words(c.text)) caps.push_back(kv::text::isupper(w.substr(0, 1)));
        EXPECT_EQ(vw::_figure(toks, c.at, c.with_caps ? caps : std::vector<bool>{}), c.figure)
            << c.text << " @" << c.at;
    }
    // A capitals list shorter than the tokens is never read past its end.
    EXPECT_FALSE(vw::_figure(L{"a", "pool", "of", "Light"}, 1, {false, false}));

    // Builds tokens and capitals in one pass, so their lengths agree. _bare also takes off a
    // possessive, which turns king's into king.
    auto walk = [](const std::string& text) {
        L toks;
        std::vector<bool> caps;
        for (const auto& w : vw::_raw_words(text)) {
            toks.emplace_back(vw::_bare(kv::text::lower(w)));
            caps.push_back(w[0] >= 'A' && w[0] <= 'Z');
        }
        return std::make_pair(toks, caps);
    };
    auto [king, king_caps] = walk("the king penguin");
    EXPECT_TRUE(vw::_next_is_creature(king, 1));
    EXPECT_FALSE(vw::_next_is_creature(king, 2));
    EXPECT_FALSE(vw::_next_is_creature(king, 9));
    EXPECT_FALSE(vw::_next_is_creature(walk("the king's court").first, 1));

    // The word asked about needs a capital and a word after it: "prince William" fails on the
    // first and "the Prince" on the second. Walrus Island fails because a walrus is a creature and
    // not a person.
    struct Titled {
        const char* text;
        std::size_t at;
        bool titled;
    } titled[] = {
        {"Prince William Sound", 0, true},   {"King George Island", 0, true}, {"Bishop Rock", 0, true},
        {"Queen Charlotte Strait", 0, true}, {"the Prince", 1, false},        {"prince William", 0, false},
        {"Soldiers Point", 0, true},         {"Walrus Island", 0, false},     {"Prince William", 5, false},
    };
    for (const auto& c : titled) {
        auto [toks, caps] = walk(c.text);
        EXPECT_EQ(vw::_titled_name(toks, c.at, caps), c.titled) << c.text;
        // Without capitals nothing counts as a titled name. _figure goes the other way: there an
        // empty list turns the temple of Saturn into a figure.
        EXPECT_FALSE(vw::_titled_name(toks, c.at, {})) << c.text;
    }
}

TEST(WordTests, MentionsAndNames) {
    vw::Counts said;
    said.add("seal", 5);
    const vw::Forms seals = vw::_forms_of("seals");
    EXPECT_EQ(vw::_mentions(said, seals), 5);
    EXPECT_EQ(vw::_mentions(said, seals, 3), 5);  // a counter gives its counts
    // A set knows only that a word was said, so each form found counts as much as the third
    // argument: one form gives 2, and the two forms of the next line give 4. The counter above
    // keeps its own 5 whatever that argument is.
    EXPECT_EQ(vw::_mentions(vw::SaidSet{"seal"}, seals, 2), 2);
    EXPECT_EQ(vw::_mentions(vw::SaidSet{"seal", "seals"}, seals, 2), 4);
    EXPECT_EQ(vw::_mentions(vw::SaidSet{"seal"}, seals), 1);
    EXPECT_EQ(vw::_mentions(vw::Counts{}, seals), 0);
    EXPECT_EQ(vw::_mentions(vw::SaidSet{}, seals, 2), 0);

    for (auto n : {"", "market square", "forum", "sahara", "atlantic", "harbour"})
        EXPECT_TRUE(vw::known_name(n)) << n;
    for (auto n : {"york", "samarkand", "market york"}) EXPECT_FALSE(vw::known_name(n)) << n;
    for (auto n : {"forum", "market square"}) EXPECT_TRUE(vw::kind_name(n)) << n;
    for (auto n : {"sahara", "atlantic", "york", "samarkand"}) EXPECT_FALSE(vw::kind_name(n)) << n;

    const vw::WordSet& reject = vw::reject_list_vocabulary();
    EXPECT_EQ(reject.size(), 632u);
    for (const auto& w : reject) EXPECT_EQ(w.find(' '), std::string::npos) << w;
    EXPECT_EQ(&reject, &vw::reject_list_vocabulary());  // made once
}

TEST(WordTests, ProperNouns) {
    // A capital counts only inside a sentence. In the first row the third Antarctica follows a
    // full stop and is left out, so two remain and just meet the minimum of 2. Quotation marks,
    // "!" and "?" bar a word in the same way; commas, semicolons and colons do not. Borneo comes
    // before Zanzibar although Zanzibar is said first, because the two counts are equal and the
    // names are in alphabetical order.
    struct Case {
        const char* text;
        int min_count;
        const char* nouns;
    } cases[] = {
        {"We sail to Antarctica today, and Antarctica waits. Antarctica is white.", 2, "antarctica"},
        {"This is Antarctica at the edge of winter", 2, ""},
        {"This is Antarctica at the edge of winter", 1, "antarctica"},
        {"by Zanzibar and Borneo, then Borneo and Zanzibar", 2, "borneo zanzibar"},
        {"to Iceland, Iceland; Iceland: Greenland", 1, "iceland greenland"},
        {"the NASA base and NASA, Rio and Rio", 1, ""},
        {"said \"Venice and \u201cVenice then \u201dVenice. Venice! Venice? Venice", 1, ""},
        {"CHUNK Venice CHUNK\n  Venice", 1, ""},
        {"of 'Venice' and (Venice and\nVenice", 1, "venice"},
        {"see Antarctica's ice and Antarctica\u2019s shelf", 1, "antarctica antarctica's"},
        {"x Nile-Delta and Nile-Delta", 1, "nile-delta"},
        {"", 1, ""},
        {"Alone", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vw::proper_nouns(c.text, c.min_count), split(c.nouns)) << c.text;
    // The third argument is the shortest length allowed. With 3 Rio passes, while the NASA row
    // above shows that the default refuses it.
    EXPECT_EQ(vw::proper_nouns("a Rio and Rio", 2, 3), L{"rio"});
    EXPECT_EQ(vw::proper_nouns("a Venice\u00a0Venice\u3000Venice", 1), L{"venice"});
    // Counts keep the order words were first counted and rank ties in it.
    vw::Counts c;
    for (auto w : {"b", "a", "b", "c", "a"}) c.add(w);
    // Asking for a missing word gives 0 and must not add it, which the next line checks.
    EXPECT_EQ(c["zzz"], 0);
    EXPECT_FALSE(c.contains("zzz"));
    EXPECT_EQ(c.keys(), (L{"b", "a", "c"}));
    // b and a both have 2, and b was counted first, so it leads; a limit of 1 then keeps b alone.
    EXPECT_EQ(c.most_common(), (std::vector<vw::Counts::Entry>{{"b", 2}, {"a", 2}, {"c", 1}}));
    EXPECT_EQ(c.most_common(1), (std::vector<vw::Counts::Entry>{{"b", 2}}));
    EXPECT_EQ(c.total(), 5);
}

// Any text gets an answer from every word test, never an exception.
TEST(WordTests, AnyTextGetsAnAnswer) {
    L texts = {"",
               " ",
               "\t\n",
               "\u00c9clair",
               "\xff\xfe\x80",
               "\xe2\x80",
               std::string(100000, 'a'),
               std::string(100000, 'S') + "s",
               std::string(100000, 'b') + "ies",
               std::string(50000, '\'') + "x",
               "\u212a\u0130\u1e9e"};
    for (const auto& t : texts) {
        EXPECT_NO_THROW(answers(t)) << t.substr(0, 20);
        EXPECT_NO_THROW(vw::_as_bodies(t));
    }
    // The singular is no known word, so the plural comes back whole and uncut.
    EXPECT_EQ(vw::stem(std::string(100000, 'a') + "s"), std::string(100000, 'a') + "s");
}
