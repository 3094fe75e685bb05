/*
 * Word patterns are pinned that tell made things and dead remains from living creatures in a short
 * text. A text is first flattened to lowercase words, and the rules then look at which words stand
 * next to each other, so that "straw coloured fruit bats" is an animal's name and "lion sleeping
 * on straw" is not. The creature words of a plan are passed in as arguments, and some rules also
 * want the set of whole words of the same text. No run state is involved, so the tests need no
 * fixture.
 */
#include "toolkit/stockreel/rules/made.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/rules/words.h"

using namespace stockreel;

namespace {

Words set(std::initializer_list<const char*> words) {
    Words out;
    for (const char* w : words) out.emplace(w);
    return out;
}

// The whole words of a text, as the decision hands them over as `seen`.
Words seen_of(const std::string& text) {
    return _slug_words(" " + text);
}

struct Case {
    const char* text;
    Words creatures;
    bool expected;
};

TEST(Made, FlatTextCutsAtEveryOtherCharacter) {
    // Letters are lowercased and each run of other characters becomes one space, digits included:
    // "3D" leaves only "d". The result is padded with a space on both sides, so a word at either
    // end can be searched for like one in the middle; an empty text is just the two pads.
    EXPECT_EQ(flat_text("Paper-Bats, 3D!"), " paper bats d ");
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // unsplit, the "c" of "ch" would become part of the escape.
    EXPECT_EQ(flat_text("papier-m\xc3\xa2"
                        "ch\xc3\xa9 owl"),
              " papier m ch owl ");
    EXPECT_EQ(flat_text(""), "  ");
}

TEST(Made, MadeCreature) {
    // The material may be followed by one more word before the creature: "plastic pink flamingo"
    // counts, "plastic and pink flamingo" with two words between does not. Plurals count, and so
    // does a creature followed by a word such as "cutout" or "ornaments". "papier mache" must be
    // spelled without accents, since flattening turns the accented form into "papier m ch".
    const Case cases[] = {
        {"papier-m\xc3\xa2"
         "ch\xc3\xa9 owl",
         set({"owl"}), false},
        {"papier mache owl", set({"owl"}), true},
        {"paper bats hanging", set({"bat"}), true},
        {"a plastic pink flamingo", set({"flamingo"}), true},
        {"a plastic and pink flamingo", set({"flamingo"}), false},
        {"wooden duck decoys", set({"duck"}), true},
        {"stuffed big fruit bats", set({"fruit bat"}), true},
        {"fake flamingoes", set({"flamingo"}), true},
        {"balloon foxes", set({"fox"}), true},
        {"bat cutout on a door", set({"bat"}), true},
        {"owl ornaments and owls", set({"owl"}), true},
        {"owl shaped figurine", set({"owl"}), false},
        {"a figurine of an owl", set({"owl"}), false},
        {"Plastic-Flamingo", set({"flamingo"}), true},
        {"plasticflamingo", set({"flamingo"}), false},
        {"paper wasp nest", set({"wasp"}), true},
        {"toy poodle", set({"poodle"}), true},
        {"paper bats", {}, false},
        {"", set({"bat"}), false},
        // Plan words that are no plain words name nothing and break no pattern.
        {"paper owls", set({"owl.+"}), false},
        {"paper (bat", set({"(bat"}), false},
        {"paper bats", set({"", "(bat"}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(_made_creature(c.text, c.creatures), c.expected) << c.text;
    // Over the flat text the reject list already read, and asked again of sets already met: the same.
    for (const auto& c : cases)
        EXPECT_EQ(_made_creature_flat(flat_text(c.text), c.creatures), c.expected) << c.text;
}

TEST(Made, NamePlaces) {
    const Words none = _name_places({});
    // This pins the size of the built-in list, so adding or removing a word there means changing
    // the number here too.
    EXPECT_EQ(none.size(), 214U);
    for (const char* w : {"mountain", "island", "reef", "coral", "cave"}) EXPECT_TRUE(none.contains(w)) << w;
    for (const char* w : {"sea", "pine"}) EXPECT_FALSE(none.contains(w)) << w;
    // Passing a word in does not guarantee it a place in the result: of these two, "jellyfish" is
    // there and "oak" is not.
    const Words oak = _name_places(set({"oak", "jellyfish"}));
    EXPECT_FALSE(oak.contains("oak"));
    EXPECT_TRUE(oak.contains("jellyfish"));
}

TEST(Made, NamedBefore) {
    struct NCase {
        const char* text;
        const char* word;
        Words names;
        bool expected;
    };
    const Words places = _name_places({});
    // Up to two words may stand between the word and the name: "straw coloured fruit bats" passes
    // with two, "straw big coloured fruit bats" fails with three. Joining words such as "on",
    // "with", "inside" or "a" break the link however close the name is, but only as whole words,
    // so "antarctic" does no harm. The name may be plural; the word before it must match exactly,
    // so "boxes" fails.
    const NCase cases[] = {
        {"box jellyfish swimming", "box", set({"jellyfish"}), true},
        {"box jellyfishes", "box", set({"jellyfish"}), true},
        {"straw coloured fruit bats", "straw", set({"bat"}), true},
        {"straw big coloured fruit bats", "straw", set({"bat"}), false},
        {"box on the jellyfish", "box", set({"jellyfish"}), false},
        {"box with jellyfish", "box", set({"jellyfish"}), false},
        {"box inside jellyfish", "box", set({"jellyfish"}), false},
        {"box a jellyfish", "box", set({"jellyfish"}), false},
        {"box antarctic jellyfish", "box", set({"jellyfish"}), true},
        {"boxes jellyfish", "box", set({"jellyfish"}), false},
        {"jellyfish box", "box", set({"jellyfish"}), false},
        {"table mountain", "table", places, true},
        {"christmas island", "christmas", places, true},
        {"box jellyfish", "box", {}, false},
        {"", "box", set({"jellyfish"}), false},
        {"box (jelly", "box", set({"(jelly"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_named_before(c.text, c.word, c.names), c.expected) << c.text << " / " << c.word;
}

TEST(Made, MadeThings) {
    // A word used in a name is excused throughout the text: in "box turtle next to a box" the
    // second box doesn't count either, and it takes "cardboard" to turn the answer. "wooden" is
    // excused by the log or tree trunk it describes, not by a stump elsewhere in the text.
    const Case cases[] = {
        {"lion sleeping on straw", set({"lion"}), true},
        {"straw coloured fruit bats", set({"fruit bat"}), false},
        {"table mountain at dawn", set({"baboon"}), false},
        {"box turtle", set({"turtle"}), false},
        {"box turtle next to a box", set({"turtle"}), false},
        {"box turtle next to a cardboard box", set({"turtle"}), true},
        {"wooden log in a stream", {}, false},
        {"old wooden tree trunk", {}, false},
        {"wooden fence", {}, true},
        {"wooden bridge over a stump", {}, true},
        {"turtle crossing wire", set({"turtle"}), true},
        {"fairy tern on a post", set({"fairy tern"}), true},
        {"hay bales", {}, true},
        {"haybales", {}, false},
        {"a lion on the grass", set({"lion"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_made_things(c.text, seen_of(c.text), c.creatures), c.expected) << c.text;
}

TEST(Made, BonesOfTheDead) {
    // Remains directly after the creature's name are its own, as in "lion skull", while a bone it
    // chews or a skull it sits on leaves it alive. One word between, as in "lion big bones",
    // already breaks the link. Without a listed creature in the text, bones count by themselves,
    // and "dinosaur", "prehistoric" or a bone "collection" count even beside a lion.
    const Case cases[] = {
        {"dinosaur skeleton", set({"lion"}), true},
        {"taxidermy fox", set({"fox"}), true},
        {"lion chewing a bone", set({"lion"}), false},
        {"vulture on a skull", set({"vulture"}), false},
        {"lion skull on the ground", set({"lion"}), true},
        {"lions bones", set({"lion"}), true},
        {"fox skulls", set({"fox"}), true},
        {"lion big bones", set({"lion"}), false},
        {"lion near a bone collection", set({"lion"}), true},
        {"old bones in the desert", set({"camel"}), true},
        {"a skull", {}, true},
        {"dinosaur bones next to a lion", set({"lion"}), true},
        {"prehistoric bones and a lion", set({"lion"}), true},
        {"lion resting", set({"lion"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_bones_of_the_dead(c.text, seen_of(c.text), c.creatures), c.expected) << c.text;
    // The word steps pass an empty text on to the pattern, which finds nothing.
    EXPECT_FALSE(_bones_of_the_dead("", set({"bones", "lion"}), set({"lion"})));
}

}  // namespace
