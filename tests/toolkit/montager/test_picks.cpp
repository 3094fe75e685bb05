// The picture judge's word on the pool as the shot choice reads it: its sentence of each clip, its picks per
// script sentence; and the pool ranks.

#include "toolkit/montager/episode.h"

namespace montager_test {
namespace {

using montager::mod;
using montager::Picks;
using montager::PoolEntry;
using Paths = std::vector<std::string>;

TEST_F(Episode, TheJudgesSentenceOfAClip) {
    write("clips/_captions.json", R"({"captions": {
        "c01_card/01.mp4": {"desc": " \t A heron on its nest.\n ", "sha": "ab"},
        "c01_card/02.mp4": "  an older bare text  ",
        "c01_card/03.mp4": {"desc": null}, "c01_card/04.mp4": {"sha": "ab"}, "c01_card/05.mp4": {"desc": ""},
        "c01_card/06.mp4": {"desc": 7}, "c01_card/07.mp4": ["a", 1], "c01_card/08.mp4": null,
        "c01_card/09.mp4": 0, "c01_card/10.mp4": ""}})");
    start();
    const std::string c = mod().CLIPS;
    const std::pair<std::string, std::string> rows[] = {
        {c + "/c01_card/01.mp4", "A heron on its nest."},
        // The key of a full path and of the path relative to the clips folder is one.
        {"c01_card/01.mp4", "A heron on its nest."},
        {c + "//c01_card/./01.mp4", "A heron on its nest."},
        {c + "/c01_card/02.mp4", "an older bare text"},
        {c + "/c01_card/03.mp4", ""},
        {c + "/c01_card/04.mp4", ""},
        {c + "/c01_card/05.mp4", ""},
        {c + "/c01_card/06.mp4", "7"},
        {c + "/c01_card/07.mp4", "[\"a\", 1]"},
        {c + "/c01_card/08.mp4", ""},
        {c + "/c01_card/09.mp4", ""},
        {c + "/c01_card/10.mp4", ""},
        {c + "/c01_card/99.mp4", ""},
    };
    for (const auto& [path, want] : rows) EXPECT_EQ(montager::_caption_of(path), want) << path;
}

TEST_F(Episode, CaptionsAreReadOnceAndAMissingLedgerIsNotLookedForAgain) {
    start();
    EXPECT_EQ(montager::_caption_of("c01_card/01.mp4"), "");
    write("clips/_captions.json", R"({"captions": {"c01_card/01.mp4": {"desc": "late"}}})");
    EXPECT_EQ(montager::_caption_of("c01_card/01.mp4"), "");
    // A ledger the grader cannot read counts as none.
    for (const char* bad : {"{\"captions\": [1]}", "not json", "[]"}) {
        montager::_reset();
        write("clips/_captions.json", bad);
        start();
        EXPECT_EQ(montager::_caption_of("c01_card/01.mp4"), "") << bad;
    }
}

class PicksFile : public Episode {
  protected:
    PicksFile() {
        for (const char* rel :
             {"clips/c01_card/01.mp4", "clips/c01_card/02.mp4", "clips/c02_card/01.mp4", "x.mp4"})
            write(rel, "clip");
    }
    // The picks of a fresh start over `file` (none: no picks file).
    Picks picks_of(const std::optional<std::string>& file) {
        montager::_reset();
        fs::remove(ep / "clips/_picks.json");
        if (file) write("clips/_picks.json", *file);
        start();
        return montager::_picks();
    }
    std::string clip(const std::string& rel) { return mod().CLIPS + "/" + rel; }
};

TEST_F(PicksFile, TheSentencesPicksThatStillExistBestFirst) {
    start();
    const std::string c = mod().CLIPS;
    const Picks want = {
        // A deleted pick goes; the others keep their order, repeats included.
        {"the heron waits", {c + "/c01_card/02.mp4", c + "/c01_card/01.mp4", c + "/c01_card/02.mp4"}},
        // Every pick deleted: the key stays with nothing.
        {"all gone", {}},
        // Paths out of the clips folder, or with empty, "." or ".." parts, are left out even when they exist.
        {"outside", {c + "/c02_card/01.mp4"}},
        {"none", {}},
        {"empty", {}},
        // A text is walked by its characters, none of them a clip.
        {"a text", {}},
    };
    EXPECT_EQ(picks_of(R"({"version": 3, "sentences": {
        "the heron waits": ["c01_card/02.mp4", "c01_card/gone.mp4", "c01_card/01.mp4", "c01_card/02.mp4"],
        "all gone": ["c01_card/gone.mp4", "c09/01.mp4"],
        "outside": ["../x.mp4", "/etc/passwd", "c01_card//01.mp4", "./c01_card/01.mp4", "c01_card/../x.mp4",
                    "", "c02_card/01.mp4"],
        "none": null, "empty": [], "a text": "ab"}})"),
              want);
}

TEST_F(PicksFile, AFileThatCannotBeUsedWholeGivesNoPicks) {
    const std::optional<std::string> files[] = {
        std::nullopt,
        "not json",
        R"({"sentences": ["c01_card/01.mp4"]})",
        R"({"sentences": {"k": ["c01_card/01.mp4"], "n": 5}})",
        R"({"sentences": {"k": true}})",
        "\xEF\xBB\xBF{\"sentences\": {\"k\": [\"c01_card/01.mp4\"]}}",
        "{\"sentences\": {\"k\": [\"c01_card/01.mp4\"], \"\xff\": []}}",
        R"(["c01_card/01.mp4"])",
        R"({"sentences": {}})",
        R"({"version": 3})",
    };
    for (const auto& file : files) EXPECT_EQ(picks_of(file), Picks{}) << file.value_or("(none)");
}

TEST_F(PicksFile, ThePicksAreReadOnce) {
    EXPECT_EQ(picks_of(std::nullopt), Picks{});
    write("clips/_picks.json", R"({"sentences": {"k": ["c01_card/01.mp4"]}})");
    EXPECT_EQ(montager::_picks(), Picks{});
    EXPECT_EQ(picks_of(R"({"sentences": {"k": ["c01_card/01.mp4"]}})").at("k"),
              Paths{clip("c01_card/01.mp4")});
    fs::remove(ep / "clips/c01_card/01.mp4");
    EXPECT_EQ(&montager::_picks(), &montager::_picks());
    EXPECT_EQ(montager::_picks().at("k"), Paths{clip("c01_card/01.mp4")});
}

TEST(PoolRanks, OneSpellingOfAPath) {
    const std::pair<const char*, const char*> rows[] = {
        {"/ep/clips//c01_card/./01.mp4", "/ep/clips/c01_card/01.mp4"},
        {"/ep/clips/x/../c01_card/01.mp4", "/ep/clips/c01_card/01.mp4"},
        {"/ep/clips/c01_card/", "/ep/clips/c01_card"},
        {"clips/./c01_card/01.mp4", "clips/c01_card/01.mp4"},
        // Names differ by case here.
        {"/ep/Clips/C01.mp4", "/ep/Clips/C01.mp4"},
        {"../a/./b", "../a/b"},
        {"a/../../b", "../b"},
        {"/../a", "/a"},
        {"a/..", "."},
        {"", "."},
        {"//", "/"},
    };
    for (const auto& [p, want] : rows) EXPECT_EQ(montager::_norm_path(p), want) << p;
}

TEST(PoolRanks, RanksAndTheSplit) {
    auto entry = [](const char* clip, std::optional<long long> tier, int fields = 7) {
        PoolEntry e;
        e.clip = clip;
        e.duration = 5.0;
        e.tier = tier;
        e.fields = fields;
        return e;
    };
    const std::pair<PoolEntry, int> ranks[] = {
        {entry("a", 2), 0},
        {entry("a", 1), 0},
        {entry("a", 0), 2},
        {entry("a", std::nullopt), 1},
        // The older shape carries no tier, whatever the record holds.
        {entry("a", 0, 2), 1},
        {entry("a", 0, 4), 2},
    };
    for (const auto& [e, want] : ranks)
        EXPECT_EQ(montager::_rank(e), want) << e.tier.value_or(-1) << e.fields;

    const montager::Pool pool = {entry("first", 0), entry("second", 2), entry("third", std::nullopt),
                                 entry("fourth", 1)};
    const auto split = montager::_split(pool);
    EXPECT_EQ(split.clean, (montager::Pool{pool[1], pool[3]}));
    EXPECT_EQ(split.unmeasured, montager::Pool{pool[2]});
    EXPECT_EQ(split.refused, montager::Pool{pool[0]});
    const auto none = montager::_split({});
    EXPECT_TRUE(none.clean.empty() && none.unmeasured.empty() && none.refused.empty());
}

}  // namespace
}  // namespace montager_test
