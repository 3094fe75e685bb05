// Stage counts, the footage progress and the live panel, read from the files of one episode folder.
#include "common/clock.h"
#include "ui/core_fixture.h"

namespace {

using namespace ui_test;
namespace core = ui::core;

// Each test writes a few small files into the folder of episode 3 and checks the JSON record or
// sentence that the core functions make of them. The helper count() builds a new context for each
// call, so a test can rewrite a file and count again at once. The members are initialised in the
// order they are declared: ep needs m, and out needs ep.
struct Counts : ::testing::Test {
    Machine m;
    fs::path ep = m.ep(3);
    fs::path out = ep / "output";
    void SetUp() override {
        m.write_settings();
        fs::create_directories(ep);
    }
    kvbase::steps::Context ctx() { return m.world().context(3); }
    Json count(const std::string& name) {
        auto c = ctx();
        return core::stage_counts(c, name);
    }
};

// A figure that is absent from the report does not spoil the ones that are there, but a report
// without any of them gives null, not a record of zeros.
TEST_F(Counts, VerifyReportFirstLine) {
    // The first row takes done from Passed (218), and the one take accepted as its best changes
    // nothing. The second row has its figures in another order and over two lines. With no Passed
    // figure, done is 0 while total is still 220.
    const std::pair<const char*, const char*> cases[] = {
        {"Chunks: 220   Passed: 218   Needs review: 2   Accepted on their best take: 1\n",
         R"({"done": 218, "total": 220, "unit": "chunks passed", "review": 2})"},
        {"Needs review: 3\nChunks: 220\n",
         R"({"done": 0, "total": 220, "unit": "chunks passed", "review": 3})"},
        {"nothing countable", "null"},
    };
    for (const auto& [text, want] : cases) {
        spit(out / "verify_report.txt", text);
        EXPECT_EQ(count("verify"), Json::parse(want)) << text;
    }
    // Only the first 400 characters are read; bad bytes are dropped, not an error.
    spit(out / "verify_report.txt", std::string(385, ' ') + "Needs review: 5");
    // The text "Needs review: 5" is 15 characters long, so after 385 spaces its digit is character
    // 400, the last one read. A change to the label's length must change the 385 too.
    EXPECT_EQ(count("verify")["review"], 5) << "the whole figure lies inside the 400";
    spit(out / "verify_report.txt", std::string(400, ' ') + "Needs review: 5");
    // Here the label starts at character 401, so nothing countable is left and the answer is null.
    EXPECT_TRUE(count("verify").is_null());
    spit(out / "verify_report.txt",
         "\xff\xfe"
         "Chunks: 4 Passed: 3 Needs review: 1");
    EXPECT_EQ(count("verify")["done"], 3);
    fs::remove(out / "verify_report.txt");
    EXPECT_TRUE(count("verify").is_null());
    EXPECT_TRUE(count("build").is_null());
    EXPECT_TRUE(count("status").is_null());
}

TEST_F(Counts, FootageLineAndText) {
    // The placeholders %R and %F are filled in by report(). The percent sign after %F stays, so
    // "91" becomes "91%". Each placeholder may stand in the text only once, because just the first
    // match is replaced.
    const std::string graded =
        "Shots: 852   Fit: 800   Needs review: %R   footage fit: %F%   (subject shown 96%  place 2%  weak 2% "
        " "
        "not measured 0%  of 9,871 s; fit 3  judge 8  question 8  tiles 4  gate review)\n";
    const auto report = [&](const std::string& review, const std::string& fit) {
        std::string s = graded;
        s.replace(s.find("%R"), 2, review);
        s.replace(s.find("%F"), 2, fit);
        spit(out / "footage_report.txt", s);
    };
    report("0", "91");
    auto c = ctx();
    auto fit = core::_footage_counts(c);
    ASSERT_TRUE(fit);
    // Two figures here are easily confused: fit is the number after "Fit:" (800), while matchgrade
    // is the percentage of the footage fit (91).
    EXPECT_EQ(*fit, Json::parse(R"({"shots": 852, "fit": 800, "review": 0, "matchgrade": 91, "subject": 96,
        "unmeasured": 0, "gate": "review", "measured": true})"));
    struct Case {
        const char* review;
        const char* fit;
        const char* text;
    };
    // The floor passed in is 90, and 90 itself meets it while 89 is under it. Cards that need
    // review come before the percentage: with 95% and one card in review, the text speaks of the
    // card alone.
    const Case cases[] = {
        {"0", "90", "footage fit 90% (+-8) - subject shown 96%"},
        {"0", "89", "footage fit 89% - under the 90% floor (review mode)"},
        {"1", "95", "1 card show the place, not their subject - see the footage report"},
        {"2", "95", "2 cards show the place, not their subject - see the footage report"},
    };
    for (const Case& k : cases) {
        report(k.review, k.fit);
        // The context c was made before these reports were written, so this also checks that the
        // report is read from disk at each call.
        EXPECT_EQ(core::_footage_text(core::_footage_counts(c), 90, false), k.text);
    }
    // The report on disk is still the last case, 2 cards in review at 95%, so the armed flag has
    // no bearing on the text.
    EXPECT_EQ(core::_footage_text(core::_footage_counts(c), 90, true).find("armed"), std::string::npos);
    report("0", "80");
    // The word in brackets follows the last argument and not the report, whose own gate still says
    // review.
    EXPECT_EQ(core::_footage_text(core::_footage_counts(c), 90, true),
              "footage fit 80% - under the 90% floor (armed)");
    // A null subject share is shown as 0% and does not suppress the sentence. The review count in
    // this copy is 0, from the report just above, which the percentage text needs.
    Json no_subject = *core::_footage_counts(c);
    no_subject["subject"] = nullptr;
    no_subject["matchgrade"] = 95;
    EXPECT_EQ(core::_footage_text(no_subject, 90, false), "footage fit 95% (+-8) - subject shown 0%");
    EXPECT_EQ(core::_footage_text(std::nullopt, 90, false), "");

    // The picked route: no fit measured, and a gate word that is neither review nor armed.
    spit(out / "footage_report.txt",
         "Shots: 40   Needs review: 0   footage fit: not measured   (sentences with their own pick 30 of 40; "
         "still "
         "photos 12% of 1,200 s; gate soon)");
    fit = core::_footage_counts(c);
    ASSERT_TRUE(fit);
    // This report has no "Fit:" count and no percentage, so both are null rather than 0. The
    // unknown gate word "soon" falls back to review.
    EXPECT_TRUE((*fit)["fit"].is_null());
    EXPECT_TRUE((*fit)["matchgrade"].is_null());
    EXPECT_EQ((*fit)["gate"], "review");
    EXPECT_FALSE((*fit)["measured"].get<bool>());
    EXPECT_EQ(core::_footage_text(fit, 90, false), "footage fit: not measured (footage placed by hand)");
    spit(out / "footage_report.txt", "Shots: 40   footage fit: 91%");
    EXPECT_FALSE(core::_footage_counts(c)) << "no Needs review: not a footage report";

    // The render count: the report's fields when readable; a sentence count replaces the fit.
    report("0", "89");
    Json r = count("render");
    EXPECT_EQ(r["unit"], "render steps");
    EXPECT_EQ(r["total"], 5);
    // In the render record fit is the percentage (89), not the count of 800 that the same key
    // holds in the record from _footage_counts.
    EXPECT_EQ(r["fit"], 89);
    EXPECT_EQ(r["band"], 8);
    EXPECT_EQ(r["low"], Json::array());
    EXPECT_EQ(r["text"], "footage fit 89% - under the 90% floor (review mode)");
    spit(out / "episode_shots.json", R"({"version": 2, "matchgrade": {"low": ["c01", "c07"]}})");
    EXPECT_EQ(count("render")["low"], Json::parse(R"(["c01", "c07"])"));
    // A low value that is not a list is read as an empty list, so a reader of the record can loop
    // over it without a check.
    spit(out / "episode_shots.json", R"({"version": 2, "matchgrade": {"low": "c01"}})");
    EXPECT_EQ(count("render")["low"], Json::array());
    // The footage report is still on disk with its 89%, yet the sentence count takes over the text
    // and the fit key goes away.
    spit(ep / "clips" / "_progress.json", R"({"sentences": 40, "sentences_shot": 31})");
    r = count("render");
    EXPECT_FALSE(r.contains("fit"));
    EXPECT_EQ(r["text"], "31 of 40 sentences have a clip picked for their own words");
    fs::remove(out / "footage_report.txt");
    fs::remove(ep / "clips" / "_progress.json");
    r = count("render");
    // With neither the report nor the sentence count, the record is down to four keys. The five
    // parts match the total of 5 render steps.
    EXPECT_EQ(r.size(), 4u) << r.dump();
    EXPECT_EQ(r["parts"].size(), 5u);
    EXPECT_EQ(r["parts"][0], Json::parse(R"({"name": "master the audio", "done": false})"));
}

// The tables beside the script are read leniently: one with the wrong shape or broken JSON counts
// as 0 and does not stop the count.
TEST_F(Counts, PlanAndVoice) {
    const fs::path plan = ep / "plan";
    spit(plan / "spans.json", R"({"an": "object"})");
    spit(plan / "zones.json", "[1, 2]");
    spit(plan / "chapters.json", "not json");
    spit(plan / "kit.json", "[1]");
    EXPECT_TRUE(count("write").is_null()) << "tables without a chunked script give no count";
    // The byte order mark in front of the first CHUNK line must not hide that chunk, or done would
    // be 1.
    spit(plan / "script.txt",
         "\xef\xbb\xbf"
         "CHUNK 1\nOne two three.\n\nCHUNK 2\nFour five.\n");
    Json w = count("write");
    // The 5 words are three plus two, without the CHUNK lines. Spans is an object where a list is
    // needed, so it counts 0, and so does chapters, which is no JSON. The kit is the reverse: it
    // needs an object and counts its keys, so the list [1] gives 0.
    EXPECT_EQ(w, Json::parse(R"({"done": 2, "total": 2, "unit": "chunks written",
        "extra": {"words": 5, "chunks": 2, "spans": 0, "zones": 2, "chapters": 0, "kit": 0}})"));
    spit(plan / "kit.json", R"({"a": 1, "b": 2})");
    EXPECT_EQ(count("write")["extra"]["kit"], 2);

    spit(out / "01.wav", std::string(20000, 'x'));
    spit(out / "02.wav", std::string(19999, 'x'));
    // A take counts as recorded from 20000 bytes up, so the second file, one byte short, is left
    // out.
    EXPECT_EQ(count("voice"), Json::parse(R"({"done": 1, "total": 2, "unit": "chunks recorded"})"));
}

TEST_F(Counts, ClipsWhileFetchingAndAfter) {
    spit(ep / "spec.json", R"([{"dir": "c01"}, {"dir": "c02"}])");
    spit(ep / "clips" / "c01" / "01.mp4", std::string(20000, 'v'));
    Json c = count("clips");
    EXPECT_EQ(c["unit"], "subjects with footage");
    EXPECT_EQ(c["total"], 2);
    // The record needs a recent time to count as a fetch in progress, so it is stamped with the
    // current clock and not a fixed number.
    const double now = kv::clock::now_seconds();
    spit(ep / "clips" / "_progress.json", Json{{"pass", "depth pass"},
                                               {"folder_index", 1},
                                               {"folders", 2},
                                               {"clips", 14},
                                               {"target", 0},
                                               {"at", now}}
                                              .dump());
    c = count("clips");
    EXPECT_EQ(c["unit"], "clips of the target");
    EXPECT_EQ(c["done"], 14);
    // A target of 0 means that no target is known: total is null, and the text ends at "14 clips"
    // without an "of".
    EXPECT_TRUE(c["total"].is_null());
    EXPECT_EQ(c["text"], "depth pass: folder 1 of 2 - 14 clips");
    EXPECT_EQ(c["subjects_total"], 2);
    // A finished record sends the count back to subjects with footage, although the clips figure
    // is still in it.
    spit(ep / "clips" / "_progress.json", Json{{"done", true}, {"clips", 14}}.dump());
    EXPECT_EQ(count("clips")["unit"], "subjects with footage");
    fs::remove(ep / "spec.json");
    // Without spec.json there is no list of subjects to count against, so the result is null even
    // with a clip on disk.
    EXPECT_TRUE(count("clips").is_null());
}

TEST_F(Counts, ProgressStaleness) {
    const double now = 1.8e9;
    // The clock is pinned because the border under test is one second wide; with a running clock
    // the 3600 case could tip over.
    kv::clock::ScopedFixedClock fixed(kv::clock::from_seconds(now));
    const fs::path file = ep / "clips" / "_progress.json";
    struct Case {
        std::string bytes;
        bool current;
    };
    // A record is current up to and including 3600 seconds of age. One marked done needs no time
    // at all. A missing or non-numeric time, a byte order mark, a list and broken JSON all make it
    // null.
    const Case cases[] = {
        {Json{{"at", now - 3600}}.dump(), true},
        {Json{{"at", now - 3601}}.dump(), false},
        {"{}", false},
        {Json{{"done", true}}.dump(), true},
        {"\xef\xbb\xbf" + Json{{"at", now}}.dump(), false},
        {"[1]", false},
        {Json{{"at", "now"}}.dump(), false},
        {"{", false},
    };
    for (const Case& k : cases) {
        spit(file, k.bytes);
        EXPECT_EQ(core::fetch_progress(ctx()).is_null(), !k.current) << k.bytes;
    }
}

TEST(ProgressText, Clauses) {
    // A done record ignores pass and folders, and the pool pass ignores the judge and the
    // sentences. Kept is looked minus refused but not below zero: 10 looked at and 12 refused
    // gives 0. The older frames wording appears when looked is 0. A number in a string is
    // accepted, 31.7 is cut to 31, and Pexels is named before Pixabay whatever the order in the
    // record.
    const std::pair<const char*, const char*> cases[] = {
        {"null", ""},
        {"{}", ""},
        {R"({"done": true, "clips": 900, "pass": "depth pass", "folders": 3})", "fetched: 900 clips"},
        {R"({"pass": "judging the pool", "folder_index": 40, "folders": 90, "judge": {"on": true, "looked": 3},
            "sentences": 5})",
         "the judge re-reads the pool before fetching: 40 of 90 clips (one real frame each)"},
        {R"({"pass": "depth pass", "folder_index": 29, "folders": 188, "folder": "c29_moths_rock", "clips": 873,
            "target": 950})",
         "depth pass: folder 29 of 188 (c29_moths_rock) - 873 clips of 950"},
        {R"({"folder": "", "clips": 2, "target": 0})", "fetching: folder 0 of 0 - 2 clips"},
        {R"({"clips": 2, "judge": {"on": true, "looked": 10, "refused": 12}})",
         "fetching: folder 0 of 0 - 2 clips - the 9B looked at 10 candidates side by side and kept 0"},
        {R"({"clips": 2, "judge": {"on": true, "looked": 0, "frames": 30, "refused": 4}})",
         "fetching: folder 0 of 0 - 2 clips - judge: 30 frames seen, 4 refused"},
        {R"({"clips": 2, "judge": {"on": false, "looked": 10}})", "fetching: folder 0 of 0 - 2 clips"},
        {R"({"clips": 2, "judge": {"on": null, "looked": 10}})", "fetching: folder 0 of 0 - 2 clips"},
        {R"({"clips": "3", "sentences": 40, "sentences_shot": 31.7})",
         "fetching: folder 0 of 0 - 3 clips - sentences with their shot: 31 of 40"},
        {R"({"clips": 1, "month_out": {"pixabay": "2027-01-01", "pexels": "2027-01-05"}})",
         "fetching: folder 0 of 0 - 1 clips - Pexels: this month's searches are used up until 2027-01-05, so "
         "the "
         "footage comes from the other library alone - Pixabay: this month's searches are used up until "
         "2027-01-01, so the footage comes from the other library alone"},
    };
    for (const auto& [record, text] : cases)
        EXPECT_EQ(core::fetch_progress_text(Json::parse(record)), text) << record;
    // A value of the wrong kind throws instead of being skipped: clips may be the string "3", as
    // above, but not "many".
    for (const char* bad : {R"({"judge": [1]})", R"({"clips": "many"})", R"({"month_out": [1]})"})
        EXPECT_THROW(core::fetch_progress_text(Json::parse(bad)), std::invalid_argument) << bad;
}

TEST_F(Counts, FootageLive) {
    Json live = core::footage_live(ctx());
    EXPECT_EQ(live, Json::parse(R"({"lines": [], "text": "", "progress": null, "log": ""})"));
    const fs::path logs = ep / ".korvane" / "logs";
    // These leading # lines and the blank line after them are the log's header, which the live
    // panel leaves out.
    std::string body = "# clips\n# \"downloader\"\n# in here\n\n";
    for (int i = 1; i <= 40; ++i) body += "line " + std::to_string(i) + (i % 2 ? "\n" : "\r\n");
    // This tail holds three edge cases: a # after spaces is ordinary text, a bad byte becomes the
    // replacement character, and a lone carriage return ends a line.
    body += "  # kept: the mark is not at the start\n\xff bad\rlast, cut short";
    spit(logs / "clips-20261201-100000.log", "older\n");
    spit(logs / "clips-20261202-100000.log", body);
    spit(logs / "Clips-20261203-100000.log", "capital\n");
    spit(logs / "clips-20261204-100000.txt", "not a log\n");
    spit(ep / "clips" / "_progress.json", R"({"done": true, "clips": 9})");
    live = core::footage_live(ctx());
    // The capital C and the .txt ending rule out the two files with later dates, which leaves the
    // later of the two clips logs.
    EXPECT_EQ(live["log"], (logs / "clips-20261202-100000.log").string());
    ASSERT_EQ(live["lines"].size(), 14u);
    EXPECT_EQ(live["lines"][0], "line 30");
    EXPECT_EQ(live["lines"][10], "line 40");
    EXPECT_EQ(live["lines"][11], "  # kept: the mark is not at the start");
    EXPECT_EQ(live["lines"][12], "\xef\xbf\xbd bad");
    EXPECT_EQ(live["lines"][13], "last, cut short");
    EXPECT_EQ(live["text"], "fetched: 9 clips");
    EXPECT_EQ(live["progress"]["clips"], 9);
    EXPECT_EQ(core::footage_live(ctx(), 2)["lines"], Json::parse(R"(["\ufffd bad", "last, cut short"])"));
    spit(logs / "clips-20261205-100000.log", "# header only\n\n");
    // The newest log is used even when it holds only a header; the panel does not fall back to the
    // older one.
    EXPECT_EQ(core::footage_live(ctx())["lines"], Json::array());
}

}  // namespace
