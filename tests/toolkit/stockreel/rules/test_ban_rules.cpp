/*
 * Checks how a ban list is read into plain words, phrases and "unless" or "except" records, and
 * how those records refuse a page or let a sign rescue it. Most tests go through two helpers that
 * read a list, build one decision's texts and ask for the verdict. The creature, people and
 * scenery words come from the shared run state, so they must be set before the rules are read. The
 * last tests cover the reuse of a list already read and its use by several threads.
 */
#include "toolkit/stockreel/rules/ban_rules.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

using namespace stockreel;

namespace {

// Copies into an ordered set, so results can be compared with a written list and printed in a
// fixed order when a check fails.
std::set<std::string> sorted(const Words& w) {
    return {w.begin(), w.end()};
}

class BanRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_state(); }
    void TearDown() override { reset_state(); }
};

// One decision's texts: the page text and, optionally, the judge's refusing text.
struct Call {
    std::string page_url;
    std::string text;
    Words words;
    Words seen;
    // Page words and page-plus-guess words are kept apart, because a rule has to know whether a
    // head or a sign stands on the page or was only guessed. With no guesses both sets are the
    // same.
    explicit Call(std::string page, std::string guesses = "") : page_url(std::move(page)) {
        words = _slug_words(page_url);
        seen = words;
        const Words guessed = _slug_words(" " + guesses);
        seen.insert(guessed.begin(), guessed.end());
        text = guesses.empty() ? page_url : page_url + " " + guesses;
    }
    Judged judged() const { return {page_url, words, seen, text}; }
};

bool except_refused(const std::vector<std::string>& ban, const std::string& page,
                    const std::string& guesses = "") {
    // The creature words are read from the run state at this moment, so a test sets them before
    // calling.
    const auto rules = _ban_rules(ban, state().CREATURE_WORDS);
    const Call call(page, guesses);
    return except_refuses(*rules, call.judged());
}

bool unless_refused(const std::vector<std::string>& ban, const std::string& page, const TextList& subj = {},
                    bool human = false) {
    const auto rules = _ban_rules(ban, state().CREATURE_WORDS);
    const Call call(page);
    // The card's own words are worked out against the same rules, since a head of those rules may
    // not serve as its own rescue.
    return unless_refuses(*rules, own_words(subj, human, *rules), call.judged());
}

TEST_F(BanRulesTest, EntriesReadByTheirSecondToken) {
    // Only the second token is looked at. "beach unless" has no tail and "sea lion unless penguin"
    // has its keyword third, so both are phrases. A later "except" is just one more sign. Case and
    // extra spaces do not matter, and blank entries vanish.
    const auto rules =
        _ban_rules({"Beach Unless Penguin Seal", "  sea   lion ", "   ", "", "car", "car", "sea lion",
                    "beach unless", "sea lion unless penguin", "unless beach penguin",
                    "beach unless penguin except seal", "reef except Seal"},
                   {});
    EXPECT_EQ(sorted(rules->plain), (std::set<std::string>{"car"}));
    // Phrases keep the order of the list and their repeats, unlike the plain words, where the
    // second "car" disappears.
    const std::vector<std::set<std::string>> phrases = {{"sea", "lion"},
                                                        {"sea", "lion"},
                                                        {"beach", "unless"},
                                                        {"sea", "lion", "unless", "penguin"},
                                                        {"unless", "beach", "penguin"}};
    ASSERT_EQ(rules->phrases.size(), phrases.size());
    for (std::size_t i = 0; i < phrases.size(); ++i) EXPECT_EQ(sorted(rules->phrases[i]), phrases[i]);
    ASSERT_EQ(rules->unless.size(), 2u);
    EXPECT_EQ(rules->unless[0].head, "beach");
    EXPECT_EQ(sorted(rules->unless[0].signs), (std::set<std::string>{"penguin", "seal"}));
    EXPECT_EQ(sorted(rules->unless[0].forms), (std::set<std::string>{"beach", "beachs", "beaches"}));
    EXPECT_EQ(sorted(rules->unless[1].signs), (std::set<std::string>{"penguin", "except", "seal"}));
    ASSERT_EQ(rules->except.size(), 1u);
    EXPECT_EQ(rules->except[0].head, "reef");
    // Holds the forms of the heads of both kinds of record, and none from plain words or phrases.
    EXPECT_EQ(sorted(rules->governed),
              (std::set<std::string>{"beach", "beachs", "beaches", "reef", "reefs"}));
}

TEST_F(BanRulesTest, TheTwoSetTokensInEachKindOfTail) {
    const TextList creatures{"Octopus", "coral", ""};
    const auto rules = _ban_rules({"reef unless @creatures", "forest except @creatures fern",
                                   "person except @past roman", "arena unless @past", "dune unless @nothing"},
                                  creatures);
    ASSERT_EQ(rules->unless.size(), 3u);
    ASSERT_EQ(rules->except.size(), 2u);
    // The creatures join an "unless" tail, widened only where a form is a place word (coral is).
    EXPECT_EQ(sorted(rules->unless[0].signs), (std::set<std::string>{"octopus", "coral", "corals"}));
    // They never join an "except" tail; fern, a place word, comes in all its forms.
    EXPECT_EQ(sorted(rules->except[0].signs), (std::set<std::string>{"@creatures", "fern", "ferns"}));
    // @past is replaced by the whole rescue list in an "except" tail as well, and the size check
    // shows that only "roman" is added to it.
    const Words& person = rules->except[1].signs;
    for (std::string_view w : PAST_RESCUE) EXPECT_TRUE(person.contains(w)) << w;
    EXPECT_TRUE(person.contains("roman"));
    EXPECT_EQ(person.size(), PAST_RESCUE.size() + 1);
    for (std::string_view w : PAST_RESCUE) EXPECT_TRUE(rules->unless[1].signs.contains(w)) << w;
    // An unknown token with an @ is kept as written, so it stays in the tail as a sign.
    EXPECT_EQ(sorted(rules->unless[2].signs), (std::set<std::string>{"@nothing"}));
    // With no creatures the record still exists, but its tail is empty.
    EXPECT_TRUE(sorted(_ban_rules({"reef unless @creatures"}, {})->unless[0].signs).empty());
}

TEST_F(BanRulesTest, PlaceSignsWidenAndEraSignsStayExact) {
    // "Pines" is widened both ways, to its singular and to added endings, though some forms are
    // not real words. The blank sign is dropped, and the token and the people word stay exact.
    EXPECT_TRUE(sorted(_sign_forms({"Pines", "", "@x", "romans"})) ==
                (std::set<std::string>{"pine", "pines", "piness", "pineses", "@x", "romans"}));
    // A word listed among the people words is kept exact even when it is also a place word, so
    // "reef" loses its plural.
    state().PEOPLE_WORDS = {"reef"};
    EXPECT_EQ(sorted(_sign_forms({"reef"})), (std::set<std::string>{"reef"}));
    state().PEOPLE_WORDS.clear();
    EXPECT_FALSE(unless_refused({"forest unless pines"}, "https://e.org/v/forest-path-3 pine trees"));
    // "roman" on the page does not meet the sign "romans", while in the check before, "pine" does
    // meet "pines".
    EXPECT_TRUE(except_refused({"arena except romans"}, "https://e.org/v/roman-arena-3"));
    EXPECT_FALSE(except_refused({"arena except romans"}, "https://e.org/v/arena-of-the-romans-3"));
}

TEST_F(BanRulesTest, EveryRecordOfAHeadMustBeRescued) {
    // The two entries make two records for one head. A penguin satisfies the first and leaves the
    // second unmet, so the page is refused until a seal appears as well. Without a beach on the
    // page, neither record applies.
    const std::vector<std::string> ban{"beach unless penguin", "beach unless seal"};
    EXPECT_TRUE(unless_refused(ban, "https://e.org/v/penguin-on-a-beach-1"));
    EXPECT_FALSE(unless_refused(ban, "https://e.org/v/penguin-and-seal-on-a-beach-1"));
    EXPECT_FALSE(unless_refused(ban, "https://e.org/v/penguin-on-the-ice-1"));
}

// A still picture's word rescues an "except" head only where it shows it: before the head, within eight
// tokens, tied by a showing word, with no "and" between. An "unless" head it rescues wherever it stands.
TEST_F(BanRulesTest, StillPicturesRescueOnlyTheirOwnSubject) {
    struct Case {
        const char* tags;
        bool except_refuses;
    };
    // In the third case the head is the eighth token after "painting" and is rescued; one more
    // word makes it the ninth and the page is refused. With "people and people" the first head is
    // tied to the picture, and that is enough.
    const Case cases[] = {
        {"a painting of people at a feast", false},
        {"people in front of a painting", true},
        {"a painting of one two three four five six people", false},
        {"a painting of one two three four five six seven people", true},
        {"a painting of a forest and people", true},
        {"a painting showing people and people", false},
        {"a painting depicting a crowd of people", false},
        {"a painting and people", true},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("https://e.org/v/scene-1 ") + c.tags;
        EXPECT_EQ(except_refused({"people except painting"}, page), c.except_refuses) << c.tags;
        EXPECT_FALSE(unless_refused({"people unless painting"}, page)) << c.tags;
    }
    // A sign that is no picture rescues wherever it stands; with no head in the text's own run, a picture
    // does.
    EXPECT_FALSE(except_refused({"people except market"}, "https://e.org/v/x-1 people and then a market"));
    // The text names no head, so the order rule has nothing to measure and the sign's presence
    // among the seen words decides.
    EXPECT_TRUE(_rescued("a painting", Words{"painting", "people"}, Words{"painting"}, Words{"people"}));
    EXPECT_FALSE(_rescued("people", Words{"people"}, Words{"painting"}, Words{"people"}));
}

TEST_F(BanRulesTest, ACreatureSignBeforeTheHeadNamesAnotherAnimal) {
    state().CREATURE_WORDS = {"crab"};
    for (const char* ban : {"spider unless crab", "spider except crab"}) {
        // Each entry makes only one kind of record, so one of the two calls has nothing to judge,
        // and the pair together gives the verdict for both spellings.
        EXPECT_TRUE(unless_refused({ban}, "https://e.org/v/x-1 white crab spider on a leaf") ||
                    except_refused({ban}, "https://e.org/v/x-1 white crab spider on a leaf"))
            << ban;
        // The second crab does not stand before the spider, so it counts as an animal of its own
        // and rescues the page.
        EXPECT_FALSE(unless_refused({ban}, "https://e.org/v/x-1 a crab spider beside a crab") ||
                     except_refused({ban}, "https://e.org/v/x-1 a crab spider beside a crab"))
            << ban;
    }
    // Only a creature word directly before the head is taken as part of its name; "leaf" is a sign
    // too, but does not stand there.
    EXPECT_EQ(sorted(_qualifier_signs("white crab spider", Words{"crab", "leaf"}, Words{"spider"})),
              (std::set<std::string>{"crab"}));
    EXPECT_TRUE(_qualifier_signs("a spider crab", Words{"crab"}, Words{"spider"}).empty());
    state().CREATURE_WORDS.clear();
    EXPECT_TRUE(_qualifier_signs("white crab spider", Words{"crab"}, Words{"spider"}).empty());
}

TEST_F(BanRulesTest, TheCardsOwnWordsRescueAnUnlessRecord) {
    state().CREATURE_WORDS = {"octopus", "seal"};
    const std::vector<std::string> ocean{"ocean unless seal"};
    // The octopus is no sign of the entry; it rescues because the card asks for it and the page
    // shows it. The next page lacks it and is refused.
    EXPECT_FALSE(unless_refused(ocean, "https://e.org/v/octopus-on-the-ocean-floor-1", {"octopus"}));
    EXPECT_TRUE(unless_refused(ocean, "https://e.org/v/ocean-view-with-a-distant-island-1", {"octopus"}));
    EXPECT_TRUE(unless_refused(ocean, "https://e.org/v/octopus-on-the-ocean-floor-1", {}));
    // With creature words, only an own word that is a creature counts.
    EXPECT_TRUE(unless_refused(ocean, "https://e.org/v/kelp-in-the-ocean-1", {"kelp"}));

    state().CREATURE_WORDS.clear();
    // With no creature words, an own word can rescue unless it is scenery. The list is matched
    // without regard to case and number: "Tundra" covers tundra and "dunes" covers dune. The head
    // itself gives no rescue, and "Mooses" still finds moose.
    state().SCENERY_MUST = {"Tundra", "dunes"};
    struct Case {
        TextList subj;
        const char* page;
        bool refused;
    };
    const Case cases[] = {
        {{"moose"}, "https://e.org/v/moose-in-a-forest-1", false},
        {{"elk"}, "https://e.org/v/elk-in-a-forest-1", true},
        {{"cloud"}, "https://e.org/v/cloud-over-a-forest-1", true},
        {{"tundra"}, "https://e.org/v/tundra-forest-1", true},
        {{"dune"}, "https://e.org/v/dune-forest-1", true},
        {{"forest"}, "https://e.org/v/forest-1", true},
        {{"Mooses"}, "https://e.org/v/moose-in-a-forest-1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unless_refused({"forest unless torch"}, c.page, c.subj), c.refused) << c.subj[0];
    // The head as written rescues nothing; its plural still does.
    EXPECT_TRUE(unless_refused({"cave unless torch"}, "https://e.org/v/cave-mouth-1", {"cave"}));
    EXPECT_FALSE(unless_refused({"cave unless torch"}, "https://e.org/v/caves-in-a-cliff-1", {"caves"}));
}

TEST_F(BanRulesTest, AHumanWorldCardCountsItsHeadWord) {
    state().CREATURE_WORDS = {"seal"};
    const std::vector<std::string> sea{"sea unless seal"};
    const char* page = "https://e.org/v/longship-on-the-sea-1";
    // For a human world "Longships" counts although it is no creature, and its singular matches
    // the page. With the flag off, the creature list applies again and the same page is refused.
    EXPECT_FALSE(unless_refused(sea, page, {"Longships", "sea"}, true));
    EXPECT_TRUE(unless_refused(sea, page, {"longship", "sea"}, false));
    const auto rules = _ban_rules(sea, state().CREATURE_WORDS);
    // The word is lowered and kept beside its singular. The three checks below give nothing: one
    // word that does not qualify, the head itself, and no subject.
    EXPECT_EQ(sorted(own_words({"longships"}, true, *rules)),
              (std::set<std::string>{"longships", "longship"}));
    EXPECT_TRUE(own_words({"bench"}, true, *rules).empty());
    EXPECT_TRUE(own_words({"sea"}, true, *rules).empty());
    EXPECT_TRUE(own_words({}, true, *rules).empty());
}

TEST_F(BanRulesTest, APageNamingTheHeadIsRescuedOnlyByThePage) {
    for (const char* ban : {"beach except penguin", "beach unless penguin"}) {
        const auto rules = _ban_rules({ban}, {});
        // No own words are passed, so only the signs of the record can rescue, and either kind of
        // refusal counts.
        auto refused = [&](const char* page, const char* guesses) {
            const Call call(page, guesses);
            return except_refuses(*rules, call.judged()) || unless_refuses(*rules, Words{}, call.judged());
        };
        // The beach is only guessed here, so a guessed penguin can answer it. Once the page itself
        // says beach, the guess no longer helps, whereas a penguin on the page answers a guessed
        // beach.
        EXPECT_FALSE(refused("https://e.org/v/rocky-shore-1", "a beach with a penguin")) << ban;
        EXPECT_TRUE(refused("https://e.org/v/rocky-shore-1", "a beach")) << ban;
        EXPECT_FALSE(refused("https://e.org/v/rocky-shore-1 penguin", "a beach")) << ban;
        EXPECT_TRUE(refused("https://e.org/v/beach-1", "penguin")) << ban;
        EXPECT_FALSE(refused("https://e.org/v/rocky-shore-1", "penguin")) << ban;
    }
}

TEST_F(BanRulesTest, TheListIsReadOnceWhileItAndTheCreaturesStay) {
    state().BAN_WORDS = {"waves", "wave unless @creatures"};
    state().CREATURE_WORDS = {"seal"};
    const auto first = _ban_rules();
    // Compares the pointers, so it shows that the same rules object comes back and the list was
    // not read again.
    EXPECT_EQ(_ban_rules(), first);
    EXPECT_EQ(published_rules(), first);
    // "wave" is the head of an "unless" record, so the plain entry "waves" may not reach it; the
    // record alone judges that word. The answer is remembered in the rules object, which the next
    // line counts.
    EXPECT_FALSE(_plain_forms(*first, "waves").contains("wave"));
    EXPECT_EQ(first->plain_forms.size(), 1u);

    state().CREATURE_WORDS = {"otter"};
    const auto second = _ban_rules();
    EXPECT_NE(second, first);
    // The remembered forms belong to one rules object, so a new reading starts with none.
    EXPECT_EQ(second->plain_forms.size(), 0u);
    EXPECT_EQ(sorted(second->unless[0].signs), (std::set<std::string>{"otter"}));
    // The older object keeps its own signs, so whoever still holds it goes on judging by the list
    // it was read from.
    EXPECT_EQ(sorted(first->unless[0].signs), (std::set<std::string>{"seal"}));

    state().BAN_WORDS = {"waves"};
    const auto third = _ban_rules();
    EXPECT_TRUE(third->governed.empty());
    // No record governs "wave" any more, so "waves" covers it, while the second rules object still
    // gives its earlier answer.
    EXPECT_TRUE(_plain_forms("waves").contains("wave"));
    EXPECT_FALSE(_plain_forms(*second, "waves").contains("wave"));
}

// The run state's lists are known unchanged by their stamps; every change, and a reading of other lists in
// between, is seen at the next ask.
TEST_F(BanRulesTest, EveryChangeOfTheStateListsIsSeen) {
    state().BAN_WORDS = {"car"};
    const auto first = _ban_rules();
    EXPECT_TRUE(first->plain.contains("car"));
    // Reading other lists in between must not be taken for the state's own list at the next ask.
    const auto other = _ban_rules(TextList{"bus"}, TextList{});
    EXPECT_NE(other, first);
    EXPECT_TRUE(_ban_rules()->plain.contains("car"));
    EXPECT_FALSE(_ban_rules()->plain.contains("bus"));

    state().BAN_WORDS.push_back("fence");
    EXPECT_TRUE(_ban_rules()->plain.contains("fence"));
    // The list held two entries and holds two again, so comparing lengths would miss this change.
    state().BAN_WORDS.assign(2, "zoo");
    EXPECT_EQ(_ban_rules()->plain, Words{"zoo"});
    const TextList kept = state().BAN_WORDS;
    // Moving out of the list empties it and has to count as a change too, or the old rules would
    // still be in force.
    TrackedList moved = std::move(state().BAN_WORDS);
    EXPECT_EQ(moved, kept);
    EXPECT_TRUE(_ban_rules()->plain.empty());
    state().BAN_WORDS = moved;
    EXPECT_EQ(_ban_rules()->plain, Words{"zoo"});
    // The creature words are watched as well: changing or clearing them alters the tail even when
    // the ban list stays the same.
    state().CREATURE_WORDS = {"seal"};
    state().BAN_WORDS = {"wave unless @creatures"};
    EXPECT_EQ(sorted(_ban_rules()->unless[0].signs), (std::set<std::string>{"seal"}));
    state().CREATURE_WORDS.clear();
    EXPECT_TRUE(_ban_rules()->unless[0].signs.empty());
    reset_state();
    EXPECT_TRUE(_ban_rules()->unless.empty());
}

// Judging threads hold their own snapshot while the main thread keeps replacing the list in force.
TEST_F(BanRulesTest, ThreadsJudgeByTheRulesTheyHold) {
    const std::vector<TextList> lists = {
        {"waves", "wave unless beach", "car"}, {"waves", "spruce"}, {"wave", "cars"}};
    const std::vector<Words> pages = {_slug_words(" a wave"), _slug_words(" spruces and cars"),
                                      _slug_words(" waves"), _slug_words(" a car")};
    // Worked out on one thread before the others start and only read afterwards, so it needs no
    // lock.
    std::vector<std::vector<bool>> expected(lists.size());
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const auto rules = _ban_rules(lists[l], {});
        for (const auto& page : pages) expected[l].push_back(_plain_hit(*rules, page, rules->plain));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread makes at least 200 rounds even if the main thread finishes early, and
            // the break further down bounds the count.
            for (std::size_t n = 0; !stop.load() || n < 200; ++n) {
                // The thread's number shifts the start, so at the same round neighbouring threads
                // ask for different lists.
                const std::size_t l = (n + t) % lists.size();
                const auto rules = _ban_rules(lists[l], {});
                // A copy of the plain entries goes through the shared memo of plain forms.
                const Words plain = rules->plain;
                for (std::size_t p = 0; p < pages.size(); ++p) {
                    // Judges once with the object's own plain set and once with the copy; both
                    // ways must give the answer worked out beforehand.
                    if (_plain_hit(*rules, pages[p], rules->plain) != expected[l][p]) ++wrong;
                    if (_plain_hit(*rules, pages[p], plain) != expected[l][p]) ++wrong;
                }
                if (n > 100000) break;
            }
        });
    for (int n = 0; n < 2000; ++n) {
        state().BAN_WORDS = lists[n % lists.size()];
        // The numbered entry makes each list new, so each pass has to read it and replace the
        // rules in force. The workers pass their lists in and do not read this one.
        state().BAN_WORDS.push_back("entry" + std::to_string(n));
        _ban_rules();
    }
    stop = true;
    // Joining before the count is read makes sure that no thread can still add to it.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
