// The silence map's pieces: the command line, the subtitle times, the chunk lookup, the detector's report
// and the texts of a row.
#include <gtest/gtest.h>

#include "toolkit/hushsubs/hushsubs.h"

namespace {

using namespace hushsubs;

TEST(Hushsubs, TheCommandLine) {
    const struct {
        std::vector<std::string> args;
        double thr;
        bool raw;
    } cases[] = {
        {{}, 0.5 + 0.18, false},
        {{"RAW"}, 0.5 + 0.18, true},
        {{"--Raw"}, 0.5 + 0.18, true},
        {{"raw", "1.5"}, 1.5, true},
        {{"1.5", "2"}, 2.0, false},
        {{" .5 "}, 0.5, false},
        {{"+1e0"}, 1.0, false},
        {{"-0.3"}, -0.3, false},
        {{"hello", "inf", "nan", "Infinity", "1.50s"}, 0.5 + 0.18, false},
    };
    for (const auto& c : cases) {
        const Args a = read_args(c.args);
        EXPECT_EQ(a.thr, c.thr) << testing::PrintToString(c.args);
        EXPECT_EQ(a.raw, c.raw) << testing::PrintToString(c.args);
    }
    EXPECT_EQ(detect_args("ff", "/e/output/x.wav", read_args({}).thr)[6], "silencedetect=noise=-50dB:d=0.680");
}

TEST(Hushsubs, SubtitleTimes) {
    const struct {
        double sec;
        const char* want;
    } cases[] = {
        {0, "00:00:00,000"},         {-3.2, "00:00:00,000"},         {59.9996, "00:01:00,000"},
        {3599.9996, "01:00:00,000"}, {3723.4567, "01:02:03,457"},    {2.0625, "00:00:02,062"},
        {100 * 3600 + 1.5, "100:00:01,500"},
    };
    for (const auto& c : cases) EXPECT_EQ(ts(c.sec), c.want) << c.sec;
}

TEST(Hushsubs, TheChunkOfATime) {
    const Starts starts{{1, 0.0}, {2, 4.0}, {3, 4.0}, {4, 9.5}};
    const struct {
        double t;
        int ch;
        double into;
    } cases[] = {{0.0, 1, 0.0}, {3.9, 1, 3.9}, {4.0, 3, 0.0}, {9.5, 4, 0.0}, {20.0, 4, 10.5}, {-1.0, 0, 0.0}};
    for (const auto& c : cases) {
        const auto [ch, into] = locate(starts, c.t);
        EXPECT_EQ(ch, c.ch) << c.t;
        EXPECT_DOUBLE_EQ(into, c.into) << c.t;
    }
    EXPECT_EQ(locate({}, 3.0), (std::pair<int, double>{0, 0.0}));
}

TEST(Hushsubs, TheDetectorsReport) {
    // Three starts and two lengths (a silence still open at the end): two gaps. A bad byte is dropped.
    const std::string err =
        "[silencedetect @ 0x1] silence_start: 1.5\n"
        "[silencedetect @ 0x1] silence_end: 3 | silence_duration: 1.5\n"
        "\xff[silencedetect @ 0x1] silence_start: 7.25\n"
        "[silencedetect @ 0x1] silence_end: 8 | silence_duration:0.75\n"
        "[silencedetect @ 0x1] silence_start: 9\n";
    const auto gaps = gaps_of(err);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_DOUBLE_EQ(gaps[0].start, 1.5);
    EXPECT_DOUBLE_EQ(gaps[0].length, 1.5);
    EXPECT_DOUBLE_EQ(gaps[1].start, 7.25);
    EXPECT_DOUBLE_EQ(gaps[1].length, 0.75);
    EXPECT_TRUE(gaps_of("Error opening input file\n").empty());
    EXPECT_THROW(gaps_of("silence_start: 1.2.3\nsilence_duration: 1\n"), std::runtime_error);
}

TEST(Hushsubs, TheTextsOfARow) {
    EXPECT_EQ(mark_of(2.5), "###");
    EXPECT_EQ(mark_of(1.2), "##");
    EXPECT_EQ(mark_of(1.19), "#");
    // A gap of 1.4321 s at 12.3456 s lying 7.31 s into chunk 3.
    const Starts starts{{1, 0.0}, {2, 2.0}, {3, 5.0356}};
    const auto rows = rows_of({{12.3456, 1.4321}}, starts, 1.0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(srt_text(rows), "1\n00:00:12,346 --> 00:00:13,778\n##  1.43s GAP  |  chunk 003  +7.3s\n\n");
    // The scale carries the scanned time over to the chunk timeline; a gap on a take's start is +0.0s.
    const auto scaled = rows_of({{4.0, 0.7}}, starts, 0.5);
    EXPECT_EQ(scaled[0].ch, 2);
    EXPECT_EQ(srt_text(scaled), "1\n00:00:04,000 --> 00:00:04,700\n#  0.70s GAP  |  chunk 002  +0.0s\n\n");
    EXPECT_EQ(rows_of({{4.0, 0.7}}, {}, 1.0)[0].ch, 0);
}

}  // namespace
