// Script reading: the answer parsers, samples and cleaners from their edge cases, the sentence split and key,
// the fingerprint, and the passes and the driver against a scripted asker that records every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "common/hash.h"
#include "common/json.h"
#include "common/text.h"
#include "kvbase/reading.h"
#include "kvbase/searches/sentences.h"

namespace {

using namespace kvbase::reading;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- the answer parsers ---------------------------------------------------------------------------------

TEST(ReadingParsers, FoldPlaceWorldAndWhen) {
    // Folding keeps the case of plain letters and takes off accents, so "Vík" becomes "Vik".
    // Letters with no base letter to fall back on show two outcomes: ß, æ, ø and Þ are spelt out
    // as "ss", "ae", "o" and "th", while Ł disappears, which turns "Łódź" into "odz".
    const std::vector<std::pair<std::string, std::string>> folds = {{"V\u00edk", "Vik"},
                                                                    {"Dyrh\u00f3laey", "Dyrholaey"},
                                                                    {"\u00deingvellir", "thingvellir"},
                                                                    {"Stra\u00dfe", "Strasse"},
                                                                    {"F\u00e6r\u00f8erne", "Faeroerne"},
                                                                    {"\u0141\u00f3d\u017a", "odz"},
                                                                    {"", ""}};
    for (const auto& [in, want] : folds) EXPECT_EQ(fold(in), want) << in;

    // The answer is cut to its first line with text, lower-cased, then stripped of lead-ins and
    // articles. "The camera is in a cave" leaves "cave", but "marketplace" keeps its "place"
    // because that is part of a longer word. A long answer is shortened: "In the deep ocean trench
    // of the pacific" keeps the three words after "In the". "None" is an ordinary place here,
    // unlike in sentence_thing, where it means nothing.
    const std::vector<std::pair<std::string, std::string>> places = {
        {"Answer: a coral reef.", "coral reef"},
        {"The camera is in a cave", "cave"},
        {"Kind of place: Moroccan medina", "moroccan medina"},
        {"place of worship", "worship"},
        {"marketplace", "marketplace"},
        {"In the deep ocean trench of the pacific", "deep ocean trench"},
        {"medina\nbazaar", "medina"},
        {"\n  \n  harbour town\n", "harbour town"},
        {"Caf\u00e9 terrace", "cafe terrace"},
        {"", ""},
        {"None", "none"},
        {"Answering", "ing"},
    };
    for (const auto& [in, want] : places) EXPECT_EQ(place_of(in), want) << in;

    // The deciding word has to come early in the answer. "nature" as the fourth word of "A place
    // of nature" counts, while as the sixth word of "It is a place of nature" it gives an empty
    // result. When both kinds appear, as in "Built by nature", the earlier one wins.
    const std::vector<std::pair<std::string, std::string>> worlds = {
        {"Built.", "built"},
        {"man-made", "built"},
        {"Wild", "nature"},
        {"A place of nature", "nature"},
        {"It is a place of nature", ""},
        {"Built by nature", "built"},
        {"Neither", ""},
    };
    for (const auto& [in, want] : worlds) EXPECT_EQ(world_of(in), want) << in;
    // The same early-word rule holds for the period: "Medieval" maps to "past" as the first word,
    // but "today" at the end of a sentence yields nothing, so a chatty answer leaves the field
    // empty instead of deciding it.
    EXPECT_EQ(when_of("Medieval times"), "past");
    EXPECT_EQ(when_of("Now"), "present");
    EXPECT_EQ(when_of("The film is set today"), "");
}

TEST(ReadingParsers, TitleWordsLibraryThingsAndTheirWords) {
    // Names are told from ordinary words by their capital letter, so "A lighthouse keeper's night"
    // gives none although it has nouns. Words such as "Night" and "Bronze Age" are taken out even
    // when capitalised, an all-capitals title still works, and "Rome and rome" counts as one name.
    const std::vector<std::pair<std::string, Strings>> titles = {
        {"The London Underground at Night", {"london", "underground"}},
        {"THE LONDON UNDERGROUND", {"london", "underground"}},
        {"Rome and rome", {"rome"}},
        {"The Bronze Age of Crete", {"crete"}},
        {"Reykjav\u00edk in Winter", {"reykjav"}},
        {"A Moroccan medina at dusk", {"moroccan"}},
        {"A lighthouse keeper's night", {}},
        {"", {}},
    };
    for (const auto& [in, want] : titles) EXPECT_EQ(title_proper_words(in), want) << in;

    struct Lib {
        std::string answer, place;
        Strings want;
    };
    // Commas, semicolons, slashes, line breaks and a lower-case "and" part the names. A capital
    // "And" does not, so "Lake Tahoe And Yosemite" stays one name of four words and is dropped
    // like "Grand Canyon National Park", while the three words of "New York City" pass. A bare
    // repeat of the place is left out, and the list stops at three, which cuts "Florence".
    const std::vector<Lib> libs = {
        {"Fez, Marrakech, Chefchaouen", "medina", {"fez", "marrakech", "chefchaouen"}},
        {"1. V\u00edk\n2. Dyrh\u00f3laey\n3. Reynisfjara", "beach", {"vik", "dyrholaey", "reynisfjara"}},
        {"London, Paris and New York City", "city", {"london", "paris", "new york city"}},
        {"Paris; Rome / Venice, Florence", "city", {"paris", "rome", "venice"}},
        {"Marrakech medina, Medina", "medina", {"marrakech medina"}},
        {"the Sahara Desert, desert, Atlas Mountains", "desert", {"sahara desert", "atlas mountains"}},
        {"Grand Canyon National Park, Zion", "canyon", {"zion"}},
        {"Lake Tahoe And Yosemite", "lake", {}},
        {"", "lake", {}},
    };
    for (const auto& c : libs) EXPECT_EQ(library_of(c.answer, c.place), c.want) << c.answer;

    // Generic things go before the limit of eight is applied. Of the ten items in the first answer
    // "wildlife" is dropped, nine remain, and only "cups" falls past the limit. A capital "And"
    // does not split an item but is removed from inside it, giving "cumin saffron".
    const std::vector<std::pair<std::string, Strings>> things = {
        {"lanterns, mint tea, wildlife, carpets, tiles, doors, lamps, rugs, pots, cups",
         {"lanterns", "mint tea", "carpets", "tiles", "doors", "lamps", "rugs", "pots"}},
        {"The old lanterns and the brass teapots; some carpets / dark alleys",
         {"old lanterns", "brass teapots", "carpets", "alleys"}},
        {"Cumin And Saffron", {"cumin saffron"}},
        {"Old wooden doors", {}},
        {"ancient history", {}},
    };
    for (const auto& [in, want] : things) EXPECT_EQ(things_of(in), want) << in;

    // Things are broken into single words in their order. Three letters are enough ("tea", "sea",
    // "ice") and two are not, so "ox cart" leaves only "cart".
    EXPECT_EQ(thing_words({"lanterns", "mint tea", "copper pots", "sea ice", "ox cart"}),
              (Strings{"lanterns", "mint", "tea", "copper", "pots", "sea", "ice", "cart"}));
    EXPECT_EQ(thing_words({"wildlife tracks"}), Strings{"tracks"});
    EXPECT_TRUE(thing_words({}).empty());
    // The sizes guard the word tables against an entry lost or added by accident. Whoever edits a
    // table on purpose has to change its count here too.
    EXPECT_EQ(GENERIC_THINGS().size(), 108u);
    EXPECT_EQ(GENERIC_PLACES().size(), 21u);
    EXPECT_EQ(_NOT_PROPER().size(), 40u);
    EXPECT_EQ(WEAK_HEADS().size(), 17u);
    EXPECT_EQ(FILLER().size(), 68u);
    EXPECT_EQ(FUNCTION_WORDS().size(), 21u);
}

TEST(ReadingParsers, PassagePhrases) {
    // Each line gives at most one phrase, and the list stops at three after repeats are removed:
    // "Lanterns" falls away as a repeat, so "spice sacks" still fits and "mint tea" does not. A
    // number or label in front and an explanation after " - " are cut. The words are counted after
    // articles go, so "Lanterns hanging from the wall" passes with four. Non-ASCII letters break a
    // word here instead of being folded, hence "caf tables" against the "cafe terrace" of
    // place_of.
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"", {}},
        {"1. Lanterns hanging from the wall", {"lanterns hanging from wall"}},
        {"Objects: cumin", {"cumin"}},
        {"2) Materials: copper pots", {"copper pots"}},
        {"Buildings - old mosques", {"old mosques"}},
        {"people walking", {"walking"}},
        {"weather vane", {"vane"}},
        {"Spice stall: cumin - piled in sacks", {"cumin"}},
        {"http://example.test/a: b - c", {"http example test b"}},
        {"old wooden fishing boats resting on sand", {}},
        {"wildlife", {}},
        {"wildlife tracks", {"wildlife tracks"}},
        {"dark water", {"water"}},
        {"Its narrow alleys", {"narrow alleys"}},
        {"sun-dried tomatoes", {"sun dried tomatoes"}},
        {"caf\u00e9 tables", {"caf tables"}},
        {"lanterns\nLanterns\ncopper pots\nspice sacks\nmint tea",
         {"lanterns", "copper pots", "spice sacks"}},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(passage_phrases(in), want) << in;
}

// ---- the narration samples ------------------------------------------------------------------------------

Strings numbered_words(std::size_t n, std::size_t from = 0) {
    // Each word carries its own position, so the text of a sample shows exactly which part of the
    // narration it was taken from. `from` shifts the numbering, so a window starting at word 37
    // can be written as numbered_words(25, 37).
    Strings out;
    for (std::size_t i = from; i < from + n; ++i) out.push_back("w" + std::to_string(i));
    return out;
}

TEST(ReadingSamples, TitleOpeningAndFilmSample) {
    // The first chunk serves as the title only if it looks like one: a single sentence of few
    // enough words, nine being too many. Otherwise the topic is used. Closing punctuation is
    // trimmed, including a run of dots.
    EXPECT_EQ(title_of({}, "Beech wood"), "Beech wood");
    EXPECT_EQ(title_of({"The  Old Harbour."}, "topic"), "The Old Harbour");
    EXPECT_EQ(title_of({"Waiting for the tide..."}, "topic"), "Waiting for the tide");
    EXPECT_EQ(title_of({"Night falls!"}, "topic"), "Night falls");
    EXPECT_EQ(title_of({"one two three four five six seven eight nine"}, "topic"), "topic");
    EXPECT_EQ(title_of({"It rains. It stops."}, "topic"), "topic");
    // With an empty topic there is nothing to fall back on, so the first chunk is taken as it
    // stands, with its two sentences and its final full stop.
    EXPECT_EQ(title_of({"It rains. It stops."}, ""), "It rains. It stops.");

    // The title line is narration too, so opening_of takes it off the front, whatever its case,
    // before counting words. Otherwise the questions would quote the title twice. An empty title
    // removes nothing.
    const Strings bodies = {"The Old Harbour.", "Boats rock  at the quay.", "Gulls call."};
    EXPECT_EQ(opening_of(bodies, "The Old Harbour"), "Boats rock at the quay. Gulls call.");
    EXPECT_EQ(opening_of(bodies, "the old harbour"), "Boats rock at the quay. Gulls call.");
    EXPECT_EQ(opening_of({"Night falls!", "The lamps glow."}, "Night falls"), "! The lamps glow.");
    EXPECT_EQ(opening_of({"Harbour: boats."}, "Harbour"), "boats.");
    EXPECT_EQ(opening_of(bodies, ""), "The Old Harbour. Boats rock at the quay. Gulls call.");
    // The last argument is a limit in words, counted after the title is gone: two words give
    // "Boats rock", not "The Old". A text shorter than its limit, such as 40 words against 90,
    // comes back whole.
    EXPECT_EQ(opening_of(bodies, "The Old Harbour", 2), "Boats rock");
    EXPECT_EQ(opening_of({}, "x"), "");
    EXPECT_EQ(opening_of({kv::text::join(" ", numbered_words(40))}, "", 90),
              kv::text::join(" ", numbered_words(40)));

    // The lambda puts a title chunk in front of n numbered words. Since the title is removed from
    // the sample, w0 is the first word counted and n is the exact length that film_sample decides
    // on.
    auto sample = [](std::size_t n) {
        return film_sample({"Title", kv::text::join(" ", numbered_words(n))}, "Title");
    };
    // 125 words is the last length treated as short, and it yields just the first 90. The number
    // equals what the long form takes, 50 + 3 × 25, so from 126 words on the sample can be spread
    // over the whole film.
    EXPECT_EQ(sample(125), kv::text::join(" ", numbered_words(90)));
    // The three later windows start at 30, 55 and 80 percent of the length, rounded down. For 126
    // words that is 37.8, 69.3 and 100.8, so w37, w69 and w100. The last window ends at w124,
    // inside the text.
    EXPECT_EQ(sample(126), kv::text::join(" ... ", {kv::text::join(" ", numbered_words(50)),
                                                    kv::text::join(" ", numbered_words(25, 37)),
                                                    kv::text::join(" ", numbered_words(25, 69)),
                                                    kv::text::join(" ", numbered_words(25, 100))}));
    // With 200 words the same fractions fall on whole numbers: 60, 110 and 160.
    EXPECT_EQ(sample(200), kv::text::join(" ... ", {kv::text::join(" ", numbered_words(50)),
                                                    kv::text::join(" ", numbered_words(25, 60)),
                                                    kv::text::join(" ", numbered_words(25, 110)),
                                                    kv::text::join(" ", numbered_words(25, 160))}));
    // Windows may overlap in a film only just long enough. At 150 words the second one starts at
    // 0.30 × 150 = 45, before the first fifty end at w49, so w45 to w49 appear twice.
    EXPECT_THAT(sample(150), HasSubstr("w49 ... w45 "));
    EXPECT_EQ(film_sample({}, "x"), "");
}

// ---- sentences, searches and shots ----------------------------------------------------------------------

TEST(ReadingSentences, SplitAndKey) {
    using kvbase::searches::sentence_key;
    using kvbase::searches::split_sentences;
    // A sentence ends at a full stop, exclamation or question mark followed by white space, and
    // the separator character \x1c counts as such. The C++ escape stops before the "Y" because
    // that is no hex digit; a letter from a to f there would be swallowed into it.
    EXPECT_EQ(split_sentences("  He left.  She stayed!\nDid he?\x1cYes "),
              (Strings{"He left.", "She stayed!", "Did he?", "Yes"}));
    // The point in "3.5" has no white space after it, so it ends nothing.
    EXPECT_EQ(split_sentences("It is 3.5 metres long."), (Strings{"It is 3.5 metres long."}));
    EXPECT_TRUE(split_sentences(" \n ").empty());
    // The key is what makes two sentences the same: lower case, digits kept, every run of other
    // characters turned into one space, and no space at the ends. Sentences that differ only in
    // case or punctuation therefore share one key and one answer.
    EXPECT_EQ(sentence_key("The Keeper's  LAMP, lit at 9!"), "the keeper s lamp lit at 9");
    EXPECT_EQ(sentence_key("..."), "");
    // Keys are cut at 80 characters, so two long sentences alike in their first 80 share a key.
    EXPECT_EQ(sentence_key(std::string(100, 'a')), std::string(80, 'a'));
    // Lower-casing İ gives a plain i followed by a combining dot. The dot is no letter, so it
    // becomes a space and splits the word into "i stanbul"; é likewise ends "caf".
    EXPECT_EQ(sentence_key("caf\u00e9 \u0130stanbul"), "caf i stanbul");
}

TEST(ReadingSentences, ThingAndSearchAnswers) {
    // One thing is taken from the first line with text, at most three words of it. Four words, as
    // in "old wooden fishing boat", give an empty answer instead of a shortened one. "None", "no"
    // and "Nothing visible" mean no thing when they open the answer, but a later "none" stays an
    // ordinary word. A label is cut only when its colon is followed by a space.
    const std::vector<std::pair<std::string, std::string>> things = {
        {"1. A lighthouse - white and tall", "lighthouse"},
        {"Objects: cumin", "cumin"},
        {"Objects:cumin", "objects cumin"},
        {"people dancing", "dancing"},
        {"their nets drying", "nets drying"},
        {"Caf\u00e9 terrace", "caf terrace"},
        {"None.", ""},
        {"Nothing visible", ""},
        {"no", ""},
        {"old wooden fishing boat", ""},
        {"\n\nThe lantern", "lantern"},
        {"lantern\nboat", "lantern"},
        {"a lantern, none", "lantern none"},
        {"\"Places: harbour\"", "places harbour"},
        {"", ""},
    };
    for (const auto& [in, want] : things) EXPECT_EQ(sentence_thing(in), want) << in;
    // A search may be longer than a thing: the four words of "black sand beach waves" pass, while
    // the six of "gulls on a cliff at dawn" are refused whole. What follows " - " is cut before
    // the words are counted, so "fishing boats - at dawn in fog" survives.
    const std::vector<std::pair<std::string, std::string>> searches = {
        {"Black-sand beach, waves", "black sand beach waves"},
        {"lighthouse", "lighthouse"},
        {"gulls on a cliff at dawn", ""},
        {"fishing boats - at dawn in fog", "fishing boats"},
        {"\"Places: harbour\"", "harbour"},
    };
    for (const auto& [in, want] : searches) EXPECT_EQ(sentence_search(in), want) << in;
}

TEST(ReadingShots, TermsEntriesAndSearches) {
    // The default limit is three terms, and a hyphenated pair counts as one of them. "black-sand
    // beach waves iceland" thus fills up with "black sand", "beach" and "waves", and "iceland" is
    // left out. Small words such as "toward" and "at" are skipped without using a place.
    const std::vector<std::pair<std::string, Strings>> terms = {
        {"people running toward crashed-airplane fuselage", {"people", "running", "crashed airplane"}},
        {"black-sand beach waves iceland", {"black sand", "beach", "waves"}},
        {"lighthouse-keeper climbing at dusk", {"lighthouse keeper", "climbing", "dusk"}},
        {"1920s trams", {"s", "trams"}},
        {"FJORDS at Dawn", {"fjords", "dawn"}},
        {"", {}},
    };
    for (const auto& [in, want] : terms) EXPECT_EQ(search_terms(in), want) << in;
    // The second argument is the limit. "a" is dropped as a function word, so five words give four
    // terms although there was room for five.
    EXPECT_EQ(search_terms("a b c d e", 5), (Strings{"b", "c", "d", "e"}));

    // SHOT is free text with its spaces evened out, while SEARCH is run through the term rules:
    // "lighthouse-keeper climbing at dusk" loses its hyphen and its "at".
    EXPECT_EQ(
        shot_of("SHOT: A keeper climbs the  spiral stairs\nSEARCH: lighthouse-keeper climbing at dusk"),
        Json::parse(
            R"({"shot": "A keeper climbs the spiral stairs", "search": "lighthouse keeper climbing dusk"})"));
    // A search that comes down to a single term is emptied, whether it is one word or a hyphenated
    // chain. The shot text is judged apart from it, so "x" is kept beside an empty search.
    EXPECT_EQ(shot_of("SEARCH: fjords"), Json::parse(R"({"shot": "", "search": ""})"));
    EXPECT_EQ(shot_of("SHOT: x\nSEARCH: black-sand-beach"), Json::parse(R"({"shot": "x", "search": ""})"));
    // Three terms of three words each make nine words, and the search comes back empty. The limit
    // on terms alone would have let it through.
    EXPECT_EQ(shot_of("SEARCH: one-two-three four-five-six seven-eight-nine")["search"], "");
    // The sentence may start on the line after its label, and a missing SEARCH line does not cost
    // the shot.
    EXPECT_EQ(shot_of("SHOT:\n  gulls over water\nno search")["shot"], "gulls over water");
    EXPECT_EQ(shot_of(""), Json::parse(R"({"shot": "", "search": ""})"));

    // Four shapes of entry: complete, plain text instead of an object, an empty search, and a
    // search with no shot. Only the search matters, so "a" and "d" are returned, and "b" is passed
    // over without an error.
    Json reading = Json::parse(R"({"shots": {"a": {"shot": "x", "search": "gulls cliff"}, "b": "text",
                                             "c": {"shot": "y", "search": ""}, "d": {"search": "boats quay"}}})");
    EXPECT_EQ(shot_searches(reading), Json::parse(R"({"a": "gulls cliff", "d": "boats quay"})"));
    EXPECT_EQ(shot_searches(Json()), Json::object());
    EXPECT_EQ(shot_searches(Json::parse(R"({"shots": {}})")), Json::object());
}

TEST(ReadingLibrary, NamesForTheTitleShelvesAndTheGrammar) {
    // A name in the title narrows the list: "london" is both a title word and a listed place, so
    // Paris and New York City go. When no listed name is in the title, as with "Moroccan", the
    // whole list stays.
    EXPECT_EQ(library_for(Json::parse(R"(["London", "Paris", "New York City"])"),
                          "The London Underground at night"),
              Strings{"london"});
    EXPECT_EQ(library_for(Json::parse(R"(["Fez", "Marrakech"])"), "A Moroccan medina at dusk"),
              (Strings{"fez", "marrakech"}));
    // The title only filters. With a null or empty list nothing comes back, even though "Kyoto" is
    // itself a proper word.
    EXPECT_TRUE(library_for(Json(), "Kyoto").empty());
    EXPECT_TRUE(library_for(Json::array(), "Kyoto").empty());
    // Entries are reduced to lower-case letters and spaces, so "123" and "..." become empty and
    // are dropped. Repeats are not merged here: "St. Ives" and "st ives" both stay, as the same
    // text.
    EXPECT_EQ(
        library_for(Json::parse(R"(["St. Ives", "123", "st ives", "..."])"), "A lighthouse keeper's night"),
        (Strings{"st ives", "st ives"}));
    // Cleaning a list that is already clean changes nothing, so a list taken from a stored record
    // can be passed through again.
    const Strings once = library_for(Json::parse(R"(["London", "Paris"])"), "London at night");
    EXPECT_EQ(library_for(Json(once), "London at night"), once);

    // Shelves are matched as whole words of the fixed list, at most three and without repeats. The
    // singular "animal" and "building" match nothing, while the hyphen in "science-fiction" sets
    // "science" free as a word of its own.
    EXPECT_EQ(shelves_of("Nature, Travel, Places"), (Strings{"nature", "travel", "places"}));
    EXPECT_EQ(shelves_of("travel, travel, nature"), (Strings{"travel", "nature"}));
    EXPECT_EQ(shelves_of("animals, people, food, music"), (Strings{"animals", "people", "food"}));
    EXPECT_EQ(shelves_of("science-fiction"), Strings{"science"});
    EXPECT_TRUE(shelves_of("none").empty());
    EXPECT_TRUE(shelves_of("building, animal").empty());

    const auto lines = kv::text::split(SHELVES_GRAMMAR(), "\n");
    // The check on the count has to stop the test, because reading lines[1] from a shorter list
    // would be undefined behaviour.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "root ::= c (\", \" c)? (\", \" c)?");
    EXPECT_THAT(lines[1], StartsWith("c ::= \"nature\" | \"animals\" | "));
    EXPECT_TRUE(kv::text::endswith(lines[1], "| \"religion\" | \"fashion\""));
    // Splitting on the bars gives one piece per category, the first with "c ::= " still attached,
    // so 18 pieces mean 18 categories. The root rule above allows one to three of them, the same
    // limit that shelves_of applies.
    EXPECT_EQ(kv::text::split(lines[1], " | ").size(), 18u);
}

// ---- the kit's cleaners ---------------------------------------------------------------------------------

TEST(ReadingKit, ProseTitlesTagsAndThumb) {
    // Two words are too little to count as prose, so the answer is dropped instead of being stored
    // as a stub.
    EXPECT_EQ(_prose("Rest now", 2), "");
    const std::string quoted = "\"Settle in for the night. The harbour sleeps. Boats rock.\"";
    // The number is how many sentences to keep, so the third one goes, and the closing quote mark
    // with it. Text with no final stop gets one, and line breaks inside it become single spaces.
    EXPECT_EQ(_prose(quoted, 2), "Settle in for the night. The harbour sleeps.");
    EXPECT_EQ(_prose(quoted, 1), "Settle in for the night.");
    EXPECT_EQ(_prose("  \u201cthe boats rest in\n the quiet harbour", 2),
              "the boats rest in the quiet harbour.");
    EXPECT_EQ(_prose("", 2), "");

    // Numbers, bullets and outer quote marks are peeled off each line before it is judged. The
    // second line is exactly 19 characters long and falls below the minimum, the third repeats the
    // first in another case, and the fourth has quote marks inside it. Three of the six lines
    // remain.
    EXPECT_EQ(titles_of("1. Lanterns Over The Old Harbour | Narrated Sleep Documentary\n"
                        "Nineteen characters\n"
                        "lanterns over the old harbour | narrated sleep documentary\n"
                        "A \"Quoted\" Harbour At Night For Sleep\n"
                        "- The Keeper's Lighthouse at Night\n"
                        "\"Fog Over The Quiet Sea At Night\""),
              (Strings{"Lanterns Over The Old Harbour | Narrated Sleep Documentary",
                       "The Keeper's Lighthouse at Night", "Fog Over The Quiet Sea At Night"}));

    EXPECT_EQ(tags_of("black-sand beach, Volcano crater\nnorthern lights"),
              (Strings{"black sand beach", "volcano crater", "northern lights"}));
    EXPECT_EQ(tags_of("one two three four five six, lava, lava"), Strings{"lava"});
    // Twenty different tags, "tag a" to "tag t", are built so that only the limit can shorten the
    // list. Fifteen are kept, and the fifteenth letter is "o".
    std::string answer;
    for (int i = 0; i < 20; ++i)
        answer += std::string(i ? ", " : "") + "tag " + std::string(1, static_cast<char>('a' + i));
    EXPECT_EQ(tags_of(answer).size(), 15u);
    EXPECT_EQ(tags_of(answer).back(), "tag o");

    // The two labelled lines become a pair, subject first, and the final full stop is trimmed.
    // Both spellings of the colour label are accepted, but a label in lower case is not
    // recognised.
    EXPECT_EQ(
        thumb_of("SUBJECT: a lighthouse on a cliff at night\nCOLOURS: deep blue and amber."),
        (std::pair<std::string, std::string>{"a lighthouse on a cliff at night", "deep blue and amber"}));
    EXPECT_EQ(thumb_of("SUBJECT: a lighthouse on a cliff\nCOLORS: amber").second, "amber");
    EXPECT_EQ(thumb_of("subject: a lighthouse on a cliff\nCOLOURS: amber").first, "");
    // The answer stands or falls as a whole here: with nine words of colours both halves come back
    // empty, not just the second.
    EXPECT_EQ(thumb_of("SUBJECT: a lighthouse\nCOLOURS: a b c d e f g h i").first, "");
    EXPECT_EQ(thumb_of("SUBJECT: a lighthouse\nCOLOURS: a b c d e f g h i").second, "");
}

TEST(ReadingKit, SpreadAndWhatTheFilmShows) {
    // The items are their own positions, so the joined result shows directly which ones were
    // picked.
    auto positions = [](std::size_t n, long long limit) {
        Strings items;
        for (std::size_t i = 0; i < n; ++i) items.push_back(std::to_string(i));
        return kv::text::join(" ", spread(items, limit));
    };
    // Pick i lies at i × (n − 1) / (limit − 1), rounded, so the first and last items are always
    // among two or more picks. For 30 items and 12 picks the step is 29 / 11, about 2.64, giving
    // 0, 2.64, 5.27 and so 0, 3, 5.
    EXPECT_EQ(positions(30, 12), "0 3 5 8 11 13 16 18 21 24 26 29");
    // The middle pick lies at 2.5 and goes to 2, not 3. Changing how halves are rounded would
    // change which item is chosen.
    EXPECT_EQ(positions(6, 3), "0 2 5");
    EXPECT_EQ(positions(8, 4), "0 2 5 7");
    // A limit of one needs its own case, since the step would divide by limit − 1, which is zero.
    // A limit of zero picks nothing, and a list no longer than the limit is returned whole.
    EXPECT_EQ(positions(5, 1), "0");
    EXPECT_EQ(positions(5, 0), "");
    EXPECT_EQ(positions(12, 12), "0 1 2 3 4 5 6 7 8 9 10 11");
    EXPECT_EQ(positions(3, 12), "0 1 2");

    // Chunk ids are text but are ordered as numbers, so "10" comes after "5" and not before "2";
    // an id that is no number sorts first. Walking x, 1, 2, 5, 10 and skipping repeats and blanks
    // gives fog, gulls, quay, boats, nets. The scene is ignored because there are phrases.
    const Json reading = Json::parse(R"({"phrases": {"10": ["nets"], "2": ["boats", "gulls"], "x": ["fog"],
                                                    "1": ["gulls", "quay"], "5": ["boats", ""]},
                                        "scenes": {"1": "harbour"}})");
    EXPECT_EQ(kit_seen(reading), (Strings{"fog", "gulls", "quay", "boats", "nets"}));
    // Only when no chunk has a phrase do the scenes stand in, again in numeric order and without
    // repeats.
    EXPECT_EQ(
        kit_seen(Json::parse(
            R"({"phrases": {"2": [], "1": []}, "scenes": {"2": "quay", "1": "harbour", "3": "quay"}})")),
        (Strings{"harbour", "quay"}));
    EXPECT_TRUE(kit_seen(Json()).empty());
}

// ---- the fingerprint ------------------------------------------------------------------------------------

TEST(ReadingRecord, Fingerprint) {
    // The print is the first 16 hex digits of a SHA-1 over the trimmed, lower-cased topic and then
    // each chunk on its own line, with white space evened out. Changes of spacing in the script
    // therefore do not make a stored reading look out of date.
    const std::string print = fingerprint("  The Lighthouse ", {"It  stands\non the rock.", ""});
    EXPECT_EQ(print, kv::hash::sha1_hex("the lighthouse\nIt stands on the rock.\n").substr(0, 16));
    EXPECT_EQ(print, fingerprint("the lighthouse", {"It stands on the rock.", ""}));
    // An empty chunk still adds its line break, so removing it changes the print. That matters
    // because phrases and scenes are stored under chunk numbers.
    EXPECT_NE(print, fingerprint("the lighthouse", {"It stands on the rock."}));
    EXPECT_NE(print, fingerprint("the lighthouse", {"It stands on a rock.", ""}));
    EXPECT_EQ(print.size(), 16u);
}

// ---- the passes against a scripted asker ----------------------------------------------------------------

struct Call {
    Json prompts;
    AskOptions options;
};

// An asker that records every call and answers each prompt by the kind of its question.
struct Scripted {
    // A call is added here before it is answered, so the size of the list during a call is that
    // call's number, counted from 1. The tests index the list from 0.
    std::vector<Call> calls;
    // Set to make a call (counted from 1) come back with no value, or an empty object.
    std::set<std::size_t> silent, empty;
    // Each cue is a piece of text found in one kind of question. If two cues matched the same
    // prompt, the later one in map order would overwrite the earlier, so a new cue must not occur
    // in any other question. Many answers are untidy on purpose, such as "Answer: a harbour
    // town.", so the passes are tested together with their parsers.
    std::map<std::string, std::string> answers = {
        {"What kind of place is on screen", "Answer: a harbour town."},
        {"Name eight things", "boats, gulls, fishing nets"},
        {"built or nature", "Built."},
        {"past or present", "Present"},
        {"Stock video libraries", "St Ives, Mousehole, Harbour"},
        {"these categories:", "travel, places"},
        {"things a camera could FILM", "boats at rest\ngulls"},
        {"Where is the camera", "stone quay"},
        {"Name the one thing in this sentence", "the boat"},
        {"Write the search of two", "fishing boats"},
        {"SHOT: one short sentence", "SHOT: boats rest at the quay\nSEARCH: boats harbour"},
    };
    // The returned function holds a pointer to this object, so the Scripted must outlive it and
    // must not be moved while it is in use. Answers changed later still take effect, since they
    // are looked up at each call.
    Asker asker() {
        return
            [this](const std::string& url, const Json& prompts, const AskOptions& o) -> std::optional<Json> {
                EXPECT_EQ(url, "http://judge");
                calls.push_back({prompts, o});
                if (silent.count(calls.size())) return std::nullopt;
                if (empty.count(calls.size())) return Json::object();
                Json out = Json::object();
                // A prompt that matches no cue gets no key in the reply, just like a judge that
                // skipped a question.
                for (auto it = prompts.begin(); it != prompts.end(); ++it)
                    for (const auto& [cue, answer] : answers)
                        if (it.value().get<std::string>().find(cue) != std::string::npos)
                            out[it.key()] = answer;
                return out;
            };
    }
    // The ids come in the order in which the pass added them. Json keeps that order, which is why
    // the driver test can expect "world" before "when".
    Strings ids(std::size_t i) const {
        Strings out;
        for (auto it = calls[i].prompts.begin(); it != calls[i].prompts.end(); ++it) out.push_back(it.key());
        return out;
    }
    // The index into the calls is not checked, so a test has to make sure that call i took place
    // before it reads the prompt.
    std::string prompt(std::size_t i, const std::string& id) const {
        return calls[i].prompts[id].get<std::string>();
    }
};

// The end is not included: range_ids(16, 18) is "16" and "17".
Strings range_ids(std::size_t from, std::size_t to) {
    Strings out;
    for (std::size_t i = from; i < to; ++i) out.push_back(std::to_string(i));
    return out;
}

// A script of a title line and `n` distinct sentences over three chunks, with one repeat in the middle.
Strings sentence_script(std::size_t n) {
    // With n = 17 the halves split at 8: boats 0 to 7 go into the second chunk and 8 to 16 into
    // the third. The repeat of boat 0 comes right after boat 8, in another case and punctuation
    // but with the same key, so it must not be asked again.
    Strings bodies = {"The Old Harbour", "", ""};
    for (std::size_t i = 0; i < n; ++i) {
        bodies[i < n / 2 ? 1 : 2] += "Boat " + std::to_string(i) + " rests at the quay in the fog. ";
        if (i == n / 2) bodies[2] += "BOAT 0 rests, at the quay in the FOG! ";
    }
    return bodies;
}

TEST(ReadingPasses, NoPlaceMeansOneRequestAndNoReading) {
    // The place is needed by the questions that follow, so without one the driver stops. The three
    // variants are no reply, an answer that shrinks to nothing once lead-ins and the article are
    // gone, and an empty answer. In each case a single call also shows that the place is not asked
    // twice.
    for (int variant = 0; variant < 3; ++variant) {
        Scripted s;
        if (variant == 0) s.silent = {1};
        if (variant == 1) s.answers["What kind of place is on screen"] = "The kind of place is: the.";
        if (variant == 2) s.answers["What kind of place is on screen"] = "";
        EXPECT_FALSE(read_script("Harbour", {"Boats rest."}, s.asker(), "http://judge").has_value());
        ASSERT_EQ(s.calls.size(), 1u);
        EXPECT_EQ(s.ids(0), Strings{"place"});
        EXPECT_EQ(s.calls[0].options.max_new, PLACE_MAX_NEW);
    }
}

TEST(ReadingPasses, TheDriverAsksInOrderAndBuildsTheRecord) {
    // The pause before a repeated question is shared by the whole program. A test that sets it to
    // zero puts 3.0 back at the end, because another test expects to find that value.
    set_shaped_wait(0);
    Scripted s;
    const Strings bodies = sentence_script(17);  // the title line and 17 more: 18 distinct sentences
    Strings said;
    auto record = read_script(" Harbour ", bodies, s.asker(), "http://judge",
                              [&](const std::string& line) { said.push_back(line); });
    ASSERT_TRUE(record.has_value());

    struct Want {
        Strings ids;
        int max_new;
        std::string grammar;
    };
    // One row per request, in order. Sentences go out sixteen at a time, so 18 make a batch of 16
    // and one of 2, and each sentence pass finishes both before the next pass begins. World and
    // when share one request. A grammar goes with the shelves, passages, scenes and shots only.
    const std::vector<Want> want = {
        {{"place"}, 16, ""},
        {{"things"}, 48, ""},
        {{"world", "when"}, 6, ""},
        {{"library"}, 24, ""},
        {{"shelves"}, 24, SHELVES_GRAMMAR()},
        {{"1", "2", "3"}, 80, std::string(PASSAGE_GRAMMAR)},
        {{"1", "2", "3"}, 12, std::string(SCENE_GRAMMAR)},
        {range_ids(0, 16), 12, ""},
        {range_ids(16, 18), 12, ""},
        {range_ids(0, 16), 16, ""},
        {range_ids(16, 18), 16, ""},
        {range_ids(0, 16), 80, std::string(SHOT_GRAMMAR)},
        {range_ids(16, 18), 80, std::string(SHOT_GRAMMAR)},
    };
    // This has to stop the test on a mismatch, since the loop and the prompt checks below index
    // the calls directly.
    ASSERT_EQ(s.calls.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(s.ids(i), want[i].ids) << i;
        EXPECT_EQ(s.calls[i].options.max_new, want[i].max_new) << i;
        EXPECT_EQ(s.calls[i].options.grammar, want[i].grammar) << i;
        EXPECT_EQ(s.calls[i].options.timeout, 600.0) << i;
    }
    // The title fills the questions; the place question carries the narration words under {opening}.
    EXPECT_EQ(s.prompt(0, "place"),
              "A documentary film is titled: \"The Old Harbour\"\nWords from its narration, from the start "
              "to the end: \"" +
                  film_sample(bodies, "The Old Harbour") +
                  "\"\nWhat kind of place is on screen for most of this film? Answer with the kind of place "
                  "in one or "
                  "two words - not a country, not a city name - nothing else.");
    // Makes sure that the script is long enough for the spread sample: after the title there are
    // 18 sentences of 9 words, 162 in all and so above 125. The place question is thereby tested
    // with the sample that has gaps.
    EXPECT_THAT(film_sample(bodies, "The Old Harbour"), HasSubstr(" ... "));
    EXPECT_EQ(s.prompt(2, "when"),
              "A documentary film titled \"The Old Harbour\" is filmed in harbour town.\nIts narration "
              "begins: \"" +
                  opening_of(bodies, "The Old Harbour") +
                  "\"\nIs this film set in the past - before living memory - or in the present "
                  "day? Answer with one word: past or present.");
    EXPECT_EQ(
        s.prompt(3, "library"),
        "A calm documentary film is titled: \"The Old Harbour\". It is filmed in a harbour town.\nStock "
        "video "
        "libraries file footage of such places under the names of real cities, regions or landmarks. Name up "
        "to "
        "three real places whose stock footage shows a harbour town like this one. Names only, separated by "
        "commas, nothing else.");
    EXPECT_THAT(s.prompt(4, "shelves"),
                HasSubstr("one of these categories: nature, animals, people, "
                          "transportation, travel, places, buildings, industry, science, "
                          "health, education, business, computer, food, sports, music, "
                          "religion, fashion.\n"));
    // Shots: the first with the film's beginning, each after the last kept sentence, ids running on.
    EXPECT_THAT(s.prompt(11, "0"), HasSubstr("The narrator has just said: \"(the film begins)\"\n"
                                             "Now the narrator says: \"The Old Harbour\"\n"));
    // Id 0 is the title, so id k is boat k − 1, and id 10 is boat 9. In the script the repeat of
    // boat 0 stands between boats 8 and 9, yet the sentence before is given as boat 8, because
    // dropped repeats do not count as context.
    EXPECT_THAT(s.prompt(11, "10"),
                HasSubstr("just said: \"Boat 8 rests at the quay in the fog.\"\nNow the narrator says: "
                          "\"Boat 9 rests at the quay in the fog.\""));
    // Id 16 opens the second batch, and its context is boat 14, the last sentence of the first
    // batch. The sentence before has to be carried over from one batch to the next.
    EXPECT_THAT(s.prompt(12, "16"),
                HasSubstr("just said: \"Boat 14 rests at the quay in the fog.\"\nNow the narrator says: "
                          "\"Boat 15 rests at the quay in the fog.\""));
    EXPECT_EQ(
        s.prompt(7, "1"),
        "You pick stock footage for a calm documentary about The Old Harbour, filmed in harbour town.\n"
        "Sentence: \"Boat 0 rests at the quay in the fog.\"\nName the one thing in this sentence that a "
        "camera could "
        "film, other than harbour town itself, in one to three words taken from the sentence. If it names "
        "nothing visible, answer: none.");

    std::vector<std::string> keys;
    for (auto it = record->begin(); it != record->end(); ++it) keys.push_back(it.key());
    // The order of the keys is part of the expectation, not just their presence. Each sentence
    // table is followed by a version number of its own, apart from the version of the whole
    // record.
    EXPECT_EQ(keys, (Strings{"version", "fingerprint", "title", "place", "things", "phrases", "scenes",
                             "shelves", "world", "when", "library", "sentences", "sentences_v",
                             "sentence_searches", "sentence_searches_v", "shots", "shots_v"}));
    const Json& r = *record;
    EXPECT_EQ(r["version"], 6);
    // The topic was passed with spaces and a capital letter, and the print still equals that of
    // "harbour". It is taken from the topic, not from the title found in the script.
    EXPECT_EQ(r["fingerprint"], fingerprint("harbour", bodies));
    EXPECT_EQ(r["title"], "The Old Harbour");
    EXPECT_EQ(r["place"], "harbour town");
    EXPECT_EQ(r["things"], Json::parse(R"(["boats", "gulls", "fishing nets"])"));
    EXPECT_EQ(r["phrases"]["2"], Json::parse(R"(["boats rest", "gulls"])"));
    EXPECT_EQ(r["scenes"]["3"], "stone quay");
    EXPECT_EQ(r["shelves"], Json::parse(R"(["travel", "places"])"));
    EXPECT_EQ(r["world"], "built");
    EXPECT_EQ(r["when"], "present");
    EXPECT_EQ(r["library"], Json::parse(R"(["st ives", "mousehole"])"));
    // The title line and 17 boats make 18 entries; a nineteenth would mean that the repeat was not
    // recognised.
    EXPECT_EQ(r["sentences"].size(), 18u);
    EXPECT_EQ(r["sentences"]["boat 0 rests at the quay in the fog"], "boat");
    EXPECT_EQ(r["sentence_searches"]["the old harbour"], "fishing boats");
    EXPECT_EQ(r["shots"]["boat 16 rests at the quay in the fog"],
              Json::parse(R"({"shot": "boats rest at the quay", "search": "boats harbour"})"));
    EXPECT_EQ(r["sentences_v"], 4);
    EXPECT_EQ(r["sentence_searches_v"], 1);
    EXPECT_EQ(r["shots_v"], 4);

    // Progress is reported after each batch as a running total: 16, then 18 of 18. The summary
    // comes last, and its "0 s" relies on a run that takes less than a second.
    EXPECT_EQ(said, (Strings{"  reading the passages: 3 of 3",
                             "  reading the sentences - what each shows: 16 of 18",
                             "  reading the sentences - what each shows: 18 of 18",
                             "  reading the sentences - the search for each: 16 of 18",
                             "  reading the sentences - the search for each: 18 of 18",
                             "  reading the sentences - the shot for each: 16 of 18",
                             "  reading the sentences - the shot for each: 18 of 18",
                             "  the judge read the script: the place is 'harbour town', 3 things seen there, "
                             "3 passages in 0 s"}));
    set_shaped_wait(3.0);
}

TEST(ReadingPasses, NoChunksAndAQuietJudgeAfterThePlace) {
    set_shaped_wait(0);
    Scripted s;
    Strings said;
    // Everything after the place comes back with nothing.
    for (std::size_t i = 2; i < 40; ++i) s.silent.insert(i);
    // The first chunk would give the title, so with no chunks the topic serves instead. It
    // contains a proper word, "Kyoto", and that is why the library question is still asked and
    // counted below.
    auto record = read_script("Kyoto at night", {}, s.asker(), "http://judge",
                              [&](const std::string& l) { said.push_back(l); });
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["title"], "Kyoto at night");
    EXPECT_EQ((*record)["things"], Json::array());
    EXPECT_EQ((*record)["world"], "");
    EXPECT_EQ((*record)["library"], Json::array());
    EXPECT_EQ((*record)["shelves"], Json::array());
    EXPECT_EQ((*record)["phrases"], Json::object());
    EXPECT_EQ((*record)["shots"], Json::object());
    // place, things, world and when, library, shelves twice (its retry after the pause).
    EXPECT_EQ(s.calls.size(), 6u);
    EXPECT_EQ(said, Strings{"  the judge read the script: the place is 'harbour town', 0 things seen there, "
                            "0 passages in 0 s"});
    set_shaped_wait(3.0);
}

TEST(ReadingPasses, TheShapedAskAsksAgainOnlyWhenTheWholeReplyIsEmpty) {
    const Json two = Json::parse(R"({"1": "a", "2": "b"})");
    struct Case {
        std::vector<std::optional<Json>> replies;
        Json prompts;
        std::size_t calls;
        Json want;
    };
    // A second attempt is made only if the reply is missing, an empty object or no object at all,
    // and there is never a third: the "late" answer is not reached. An empty string under a key is
    // a reply, and so is an answer to just one of two prompts, so neither is asked again. With no
    // prompts at all there is no second attempt either.
    const std::vector<Case> cases = {
        {{std::nullopt, Json::parse(R"({"1": "x"})")}, two, 2, Json::parse(R"({"1": "x"})")},
        {{Json::object(), Json::object(), Json::parse(R"({"1": "late"})")}, two, 2, Json::object()},
        {{Json::parse(R"({"1": ""})")}, two, 1, Json::parse(R"({"1": ""})")},
        {{Json::parse(R"({"2": "b"})")}, two, 1, Json::parse(R"({"2": "b"})")},
        {{Json("not an object"), std::nullopt}, two, 2, Json::object()},
        {{std::nullopt}, Json::object(), 1, Json::object()},
    };
    for (const auto& c : cases) {
        std::size_t n = 0;
        std::vector<std::string> grammars;
        const Asker ask = [&](const std::string&, const Json&, const AskOptions& o) {
            grammars.push_back(o.grammar);
            EXPECT_EQ(o.max_new, 7);
            // The call counter picks the reply and then goes up. When there are more calls than
            // replies the last one is repeated, so an unexpected extra call shows up in the count
            // and does not read past the end.
            return c.replies[std::min(n++, c.replies.size() - 1)];
        };
        EXPECT_EQ(_ask_shaped(ask, "u", c.prompts, 7, "root ::= w", 0.0), c.want);
        EXPECT_EQ(n, c.calls);
        for (const auto& g : grammars) EXPECT_EQ(g, "root ::= w");
    }
    // The pause lies between the two attempts.
    std::size_t n = 0;
    // Only the lower bound is checked, on a clock that cannot run backwards. A slow machine can
    // make the wait longer but never shorter, so the test does not depend on load.
    const auto start = std::chrono::steady_clock::now();
    _ask_shaped(
        [&](const std::string&, const Json&, const AskOptions&) {
            ++n;
            return std::optional<Json>();
        },
        "u", two, 7, "", 0.2);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
    EXPECT_EQ(n, 2u);
    // The waits above were passed as arguments and leave the shared setting alone. This also
    // relies on earlier tests having put it back to 3.0.
    EXPECT_EQ(shaped_wait(), 3.0);
}

TEST(ReadingPasses, PassagesInBatchesOfSixteen) {
    set_shaped_wait(0);
    Scripted s;
    // Seventeen chunks are one more than a batch holds. Chunk ids start at 1, so bodies[0], the
    // empty one, is "1" and the long bodies[9] is "10".
    Strings bodies(17, "Boats rest.");
    bodies[0] = "";
    bodies[9] = std::string(1000, 'a') + " \n " + std::string(1000, 'b');
    s.silent = {3, 4};  // the second batch's phrases come back with nothing, twice
    Strings said;
    auto [phrases, scenes] = ask_passages(s.asker(), "http://judge", "The Old Harbour", "harbour town",
                                          bodies, [&](const std::string& l) { said.push_back(l); });
    EXPECT_EQ(said, (Strings{"  reading the passages: 16 of 17", "  reading the passages: 17 of 17"}));
    // Each batch asks for phrases and then scenes. Call 3 fails, call 4 repeats it and fails too,
    // and call 5 still asks for the scenes of chunk 17, so lost phrases do not cost the scene.
    ASSERT_EQ(s.calls.size(), 5u);  // phrases, scenes; phrases twice, scenes
    EXPECT_EQ(s.ids(0), range_ids(1, 17));
    EXPECT_EQ(s.ids(2), Strings{"17"});
    EXPECT_THAT(s.prompt(0, "1"), HasSubstr("\nPassage: \"\"\n"));
    // White space is evened out first and the passage then cut at 1400 characters: 1000 a's, one
    // space and 399 b's.
    EXPECT_THAT(s.prompt(0, "10"),
                HasSubstr("Passage: \"" + std::string(1000, 'a') + " " + std::string(399, 'b') + "\"\n"));
    EXPECT_EQ(
        s.prompt(0, "2"),
        "You pick stock footage for a calm documentary about The Old Harbour, filmed in harbour town.\n"
        "Passage: \"Boats rest.\"\nList 6 things a camera could FILM for this passage, each named in one to "
        "four words - the thing and how or where it looks. Only visible things, never feelings, ideas or "
        "motion words. One per line, nothing else.");
    EXPECT_EQ(s.prompt(1, "2"),
              "A calm documentary titled \"The Old Harbour\" is filmed in harbour town.\nPassage: "
              "\"Boats rest.\"\nWhere is the camera during this passage? Answer with the kind of "
              "place in two or three words - not a name - nothing else.");
    EXPECT_EQ(phrases.size(), 17u);
    EXPECT_EQ(phrases["16"], Json::parse(R"(["boats rest", "gulls"])"));
    // A chunk whose phrases never came is still stored, with an empty list. Its key keeps the
    // count right, so the share of filled chunks can be worked out later.
    EXPECT_EQ(phrases["17"], Json::array());
    EXPECT_EQ(scenes["17"], "stone quay");

    // With no chunks there is no request and no progress line; the callback fails the test if it
    // is called.
    Scripted none;
    EXPECT_EQ(
        ask_passages(none.asker(), "http://judge", "t", "p", {}, [&](const std::string&) { ADD_FAILURE(); }),
        (std::pair<Json, Json>{Json::object(), Json::object()}));
    EXPECT_TRUE(none.calls.empty());
    set_shaped_wait(3.0);
}

TEST(ReadingPasses, SentencePassesAskEachSentenceOnceAndNeverAgain) {
    Scripted s;
    // The line break inside "Boat 2\nrests." belongs to the sentence, since no end mark comes
    // before it, and is sent as a space. "boat 1 RESTS!" repeats the first sentence. Boats 1 to 17
    // and the long run of x's make 18 different sentences.
    Strings bodies = {"Boat 1 rests.  Boat 2\nrests.", "boat 1 RESTS!"};
    for (int i = 3; i <= 17; ++i) bodies[1] += " Boat " + std::to_string(i) + " rests.";
    bodies[1] += " " + std::string(450, 'x') + ".";
    s.silent = {1};  // the first batch fails; the second is asked all the same
    Strings said;
    const Json things = ask_sentences(s.asker(), "http://judge", "Harbour", "harbour town", bodies,
                                      [&](const std::string& l) { said.push_back(l); });
    // Two calls for two batches: this pass does not repeat a failed request, unlike the ones that
    // send a grammar.
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.ids(1), (Strings{"16", "17"}));
    EXPECT_THAT(s.prompt(0, "1"), HasSubstr("Sentence: \"Boat 2 rests.\""));
    // A sentence is cut at 400 characters in the prompt, which here also takes off its full stop.
    EXPECT_THAT(s.prompt(1, "17"), HasSubstr("Sentence: \"" + std::string(400, 'x') + "\""));
    EXPECT_EQ(s.calls[0].options.max_new, 12);
    EXPECT_TRUE(s.calls[0].options.grammar.empty());
    // The sentences of the failed batch are in the table too, with an empty thing. An empty value
    // thus means "asked, no answer", and fill_gaps can see how much is lacking.
    EXPECT_EQ(things.size(), 18u);
    EXPECT_EQ(things["boat 1 rests"], "");
    EXPECT_EQ(things["boat 17 rests"], "boat");
    EXPECT_EQ(said, (Strings{"  reading the sentences - what each shows: 16 of 18",
                             "  reading the sentences - what each shows: 18 of 18"}));

    Scripted t;
    const Json searches = ask_sentence_searches(t.asker(), "http://judge", "Harbour", "harbour town", bodies);
    EXPECT_EQ(t.calls[0].options.max_new, 16);
    EXPECT_EQ(searches["boat 1 rests"], "fishing boats");
    EXPECT_THAT(t.prompt(0, "0"), HasSubstr("\nWrite the search of two to four plain words"));

    Scripted u;
    EXPECT_EQ(ask_sentences(u.asker(), "http://judge", "t", "p", {"", " \n "},
                            [](const std::string&) { ADD_FAILURE(); }),
              Json::object());
    EXPECT_TRUE(u.calls.empty());

    Strings progress;
    // The batch end may run past the number of sentences, so 20 of 17 is reported as 17 of 17. A
    // null callback is allowed and prints nothing.
    _say_sentences([&](const std::string& l) { progress.push_back(l); }, "x", 20, 17);
    _say_sentences(nullptr, "x", 1, 2);
    EXPECT_EQ(progress, Strings{"  reading the sentences - x: 17 of 17"});
}

TEST(ReadingPasses, LibraryAndShelvesAskOnlyWhenThereIsSomethingToAsk) {
    Scripted s;
    // The library needs a proper word in the title as well as a place, and the shelves need a
    // place. If one is lacking, the result is empty and no request is made, which the single
    // shared call list shows for all three.
    EXPECT_TRUE(ask_library(s.asker(), "http://judge", "A lighthouse keeper's night", "lighthouse").empty());
    EXPECT_TRUE(ask_library(s.asker(), "http://judge", "Kyoto at night", "").empty());
    EXPECT_TRUE(ask_shelves(s.asker(), "http://judge", "Kyoto at night", "").empty());
    EXPECT_TRUE(s.calls.empty());
    s.answers["Stock video libraries"] = "Kyoto, Nara, Uji";
    // The answer names three places, but the title already says Kyoto, so Nara and Uji are
    // filtered out.
    EXPECT_EQ(ask_library(s.asker(), "http://judge", "Kyoto at night", "temple garden"), Strings{"kyoto"});
    ASSERT_EQ(s.calls.size(), 1u);
    const std::string prompt = s.prompt(0, "library");
    // Three pieces after splitting mean that the place stands in the prompt exactly twice, so both
    // of its slots were filled.
    EXPECT_EQ(kv::text::split(prompt, "temple garden").size(), 3u);
    EXPECT_EQ(s.calls[0].options.max_new, 24);
    EXPECT_TRUE(s.calls[0].options.grammar.empty());
}

// ---- completeness and gap filling -----------------------------------------------------------------------

Json filled_shots(std::size_t n, std::size_t with_search) {
    // Builds n shots, of which the first with_search have a search. The others keep their shot
    // text, so a test sees that only the search makes a shot count.
    Json out = Json::object();
    for (std::size_t i = 0; i < n; ++i)
        out["s" + std::to_string(i)] = Json{{"shot", "x"}, {"search", i < with_search ? "boats quay" : ""}};
    return out;
}

Json filled_phrases(std::size_t n, std::size_t filled) {
    Json out = Json::object();
    for (std::size_t i = 0; i < n; ++i)
        out[std::to_string(i + 1)] = i < filled ? Json::array({"boats"}) : Json::array();
    return out;
}

TEST(ReadingGaps, CompleteAndShare) {
    EXPECT_FALSE(complete(Json()));
    EXPECT_FALSE(complete(Json::array()));
    EXPECT_FALSE(
        complete(Json{{"place", ""}, {"shots", filled_shots(2, 2)}, {"phrases", filled_phrases(2, 2)}}));
    // Half is enough, in both parts: 5 of 10 shots and 4 of 8 passages. With 5 of 11 shots the
    // reading is incomplete even though every passage is filled.
    EXPECT_TRUE(
        complete(Json{{"place", "quay"}, {"shots", filled_shots(10, 5)}, {"phrases", filled_phrases(8, 4)}}));
    EXPECT_FALSE(
        complete(Json{{"place", "quay"}, {"shots", filled_shots(11, 5)}, {"phrases", filled_phrases(8, 8)}}));
    // A shot stored as plain text has no search and counts as unfilled; a missing table makes the
    // reading incomplete as well.
    EXPECT_FALSE(complete(
        Json{{"place", "quay"}, {"shots", Json{{"a", "boats quay"}}}, {"phrases", filled_phrases(1, 1)}}));
    EXPECT_FALSE(complete(Json{{"place", "quay"}, {"phrases", filled_phrases(1, 1)}}));
    EXPECT_EQ(_share(Json::array()), 0.0);
    // The filled values are "a", ["x"] and {"k": 1}. Null, zero and the empty text, list and
    // object are not, which leaves 3 of 8. An empty table gives 0 instead of dividing by zero.
    // Both results are exact in binary, so comparing doubles for equality is sound.
    EXPECT_EQ(_share(Json::parse(R"(["", "a", [], {}, null, ["x"], {"k": 1}, 0])")), 3.0 / 8.0);
}

TEST(ReadingGaps, FillGapsAsksEachWeakPartOnceInItsOrder) {
    set_shaped_wait(0);
    const Strings bodies = {"Boats rest at the quay.", "Gulls call.", "Nets dry.", "Fog comes."};
    Json empty_sentences = Json{{"boats rest at the quay", ""}, {"gulls call", ""}};
    struct Case {
        Json reading;
        Strings asked;
    };
    // The parts are asked in the order passages, sentences, searches, shots, and only if less than
    // half filled: 3 of 8 passages are asked again, 1 of 2 searches is not. Missing passages and
    // shots are asked for, but missing sentence tables are left out; those two are repaired only
    // if they exist.
    const std::vector<Case> cases = {
        {Json{{"title", "Quay"},
              {"place", "quay"},
              {"phrases", filled_phrases(4, 4)},
              {"shots", Json::object()},
              {"sentences", Json{{"a", "boat"}}},
              {"sentence_searches", Json{{"a", "boats"}}}},
         {"shots"}},
        {Json{{"place", "quay"}, {"phrases", filled_phrases(8, 3)}, {"shots", filled_shots(4, 4)}},
         {"passages"}},
        {Json{{"place", "quay"},
              {"phrases", filled_phrases(4, 4)},
              {"shots", filled_shots(4, 4)},
              {"sentences", empty_sentences},
              {"sentence_searches", Json{{"a", ""}, {"b", "boats"}}}},
         {"sentences"}},
        {Json{{"place", "quay"}, {"sentences", empty_sentences}, {"sentence_searches", empty_sentences}},
         {"passages", "sentences", "searches", "shots"}},
        {Json{{"place", "quay"}}, {"passages", "shots"}},
        {Json{{"place", "quay"}, {"phrases", filled_phrases(4, 4)}, {"shots", filled_shots(4, 4)}}, {}},
    };
    for (const auto& c : cases) {
        Scripted s;
        // fill_gaps changes the reading it is given, so it works on a copy. The untouched case
        // then serves to show that a reading with no gaps stays exactly as it was.
        Json reading = c.reading;
        EXPECT_EQ(fill_gaps(reading, s.asker(), "http://judge", "Topic", bodies), c.asked)
            << c.reading.dump();
        if (c.asked.empty()) {
            EXPECT_TRUE(s.calls.empty());
            EXPECT_EQ(reading, c.reading);
        }
        for (const auto& part : c.asked)
            if (part == "passages") {
                EXPECT_EQ(reading["phrases"].size(), 4u);
                EXPECT_EQ(reading["scenes"]["4"], "stone quay");
            }
    }
    // No title: the topic fills the questions; every filled part is replaced whole.
    Scripted s;
    Json reading =
        Json{{"place", "quay"}, {"phrases", filled_phrases(8, 3)}, {"shots", filled_shots(4, 4)}, {"kit", 1}};
    fill_gaps(reading, s.asker(), "http://judge", "Topic Title", bodies);
    EXPECT_THAT(
        s.prompt(0, "1"),
        StartsWith("You pick stock footage for a calm documentary about Topic Title, filmed in quay."));
    // The old table had eight passages and the script has four chunks. Key "8" would survive if
    // the new phrases were merged in, so its absence proves that the table was replaced, while the
    // unrelated "kit" entry is left alone.
    EXPECT_FALSE(reading["phrases"].contains("8"));
    EXPECT_EQ(reading["kit"], 1);
    set_shaped_wait(3.0);
}

// ---- the kit --------------------------------------------------------------------------------------------

TEST(ReadingKit, SevenQuestionsAndEveryKeyWhenNothingComes) {
    set_shaped_wait(0);
    Scripted s;
    // Seven questions with two attempts each make fourteen calls, all of them silent.
    for (std::size_t i = 1; i <= 14; ++i) s.silent.insert(i);
    const Json kit = ask_kit(s.asker(), "http://judge", Json(), "The Quay", {"The Quay", "Boats rest."});
    // Every field is present even if no answer came, with an empty list or text, so a reader of
    // the kit need not test for missing keys.
    EXPECT_EQ(kit, Json::parse(R"({"v": 4, "titles": [], "hook": "", "journey": "", "arc": "", "descent": "",
                                   "tags": [], "thumb_subject": "", "thumb_colours": ""})"));
    ASSERT_EQ(s.calls.size(), 14u);  // each question twice: the retry after the pause
    std::vector<int> limits;
    // Even positions are the first attempts and odd ones their repeats, so steps of two visit each
    // question once. Position 10 is therefore the sixth question, the tags, and position 12 the
    // seventh, the thumbnail.
    for (std::size_t i = 0; i < 14; i += 2) {
        limits.push_back(s.calls[i].options.max_new);
        EXPECT_EQ(s.ids(i), Strings{"1"});
    }
    EXPECT_EQ(limits, (std::vector<int>{140, 90, 90, 90, 150, 120, 60}));
    EXPECT_EQ(s.calls[0].options.grammar, "");
    EXPECT_EQ(s.calls[10].options.grammar, "root ::= p (\", \" p)+\np ::= w (\" \" w)*\nw ::= [a-z]+");
    EXPECT_EQ(s.calls[12].options.grammar, "root ::= \"SUBJECT: \" [^\\n]+ \"\\nCOLOURS: \" [^\\n]+");
    // No reading: the topic is the title and the place, and what the film shows.
    EXPECT_EQ(
        s.prompt(2, "1"),
        "A calm narrated sleep documentary is called \"The Quay\". It is filmed in The Quay.\nWhat it shows, "
        "in "
        "order: The Quay.\nIts narration begins: \"Boats rest.\"\nWrite the first two sentences of its "
        "YouTube "
        "description: invite the viewer to settle in for the night and say what the film will show. Calm, "
        "plain words, no questions, no hype, no quotes.");
    EXPECT_EQ(s.prompt(10, "1"),
              "A calm documentary film is called \"The Quay\". It is about The Quay.\nWrite twelve search "
              "phrases that "
              "real people type into YouTube or Google about this film's subject itself - the place, the "
              "science, the "
              "history - as a curious viewer would search it. Never about sleep or relaxing. Two to four "
              "words each, "
              "lower case, separated by commas. One line.");
    set_shaped_wait(3.0);
}

TEST(ReadingKit, AnswersAreCleanedIntoTheirFields) {
    Scripted s;
    // The whole table is replaced, so only the kit's questions have answers. The cues are longer
    // than "YouTube" because that word occurs in several of the prompts, the one for the tags
    // included.
    s.answers = {
        {"YouTube titles", "1. The Quiet Harbour At Night | Narrated Sleep Documentary\nshort"},
        {"YouTube description", "Settle in for the night. The harbour sleeps. Boats rock."},
        {"what this film is", "The film walks the quay. It shows boats and gulls."},
        {"how the film moves", "It starts at dusk"},
        {"one long calm sentence", "Boats, gulls, nets, ropes, lamps, gulls and fog, all of them real."},
        {"twelve search phrases", "harbour boats, fishing nets, harbour boats"},
        {"SUBJECT:", "SUBJECT: a harbour lamp glowing at night\nCOLOURS: amber and deep blue"},
    };
    // The phrase tables are stored with "2" before "1", so the order "boats, gulls, nets" in the
    // prompt below can only come from sorting the chunks.
    const Json reading = Json::parse(R"({"title": "The Quiet Harbour", "place": "harbour",
                                        "phrases": {"2": ["nets"], "1": ["boats", "gulls"]}})");
    const Json kit =
        ask_kit(s.asker(), "http://judge", reading, "Topic", {"The Quiet Harbour", "Boats rest."});
    EXPECT_EQ(kit["titles"], Json::parse(R"(["The Quiet Harbour At Night | Narrated Sleep Documentary"])"));
    // The hook keeps two of its three sentences, the arc below gains the full stop it lacked, and
    // the tags lose their repeat.
    EXPECT_EQ(kit["hook"], "Settle in for the night. The harbour sleeps.");
    EXPECT_EQ(kit["journey"], "The film walks the quay. It shows boats and gulls.");
    EXPECT_EQ(kit["arc"], "It starts at dusk.");
    EXPECT_EQ(kit["descent"], "Boats, gulls, nets, ropes, lamps, gulls and fog, all of them real.");
    EXPECT_EQ(kit["tags"], Json::parse(R"(["harbour boats", "fishing nets"])"));
    EXPECT_EQ(kit["thumb_subject"], "a harbour lamp glowing at night");
    EXPECT_EQ(kit["thumb_colours"], "amber and deep blue");
    // Seven calls mean that no question was repeated. That is also why this test can leave the
    // pause at its normal length up to here.
    EXPECT_EQ(s.calls.size(), 7u);
    EXPECT_THAT(s.prompt(0, "1"), HasSubstr("\nWhat it shows, in order: boats, gulls, nets.\n"));
    // A descent of nine words is no descent.
    Scripted t;
    t.answers = {{"one long calm sentence", "Boats and gulls and nets, all of them real."}};
    // From here on six of the seven questions match no cue and get an empty object back, so each
    // is asked twice. Without a zero pause the test would wait at every repeat.
    set_shaped_wait(0);
    EXPECT_EQ(ask_kit(t.asker(), "http://judge", reading, "Topic", {})["descent"], "");
    set_shaped_wait(3.0);
}

}  // namespace
