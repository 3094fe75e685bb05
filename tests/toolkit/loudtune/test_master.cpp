// The mastering tool's pure parts: status texts, the failure tail, the loudness report and the filters and
// argument lists handed to ffmpeg.
#include <gtest/gtest.h>

#include <csignal>

#include "common/json.h"
#include "toolkit/loudtune/master.h"

namespace {

using namespace loudtune;

// The same 32-bit status can arrive unsigned or negative: -1073741819 + 4294967296 = 3221225477,
// which is 0xC0000005, so the first two rows share one text. 0xBFFFFFFF lies one below 0xC0000000
// and still reads as a plain exit code, while 0xC0000135 shows a status that is printed without a
// name in brackets.
TEST(Status, ExitCodesAndWindowsStatuses) {
    const std::pair<long long, const char*> rows[] = {
        {3221225477LL, "Windows status 0xC0000005 (access violation)"},
        {-1073741819LL, "Windows status 0xC0000005 (access violation)"},
        {0xC0000374LL, "Windows status 0xC0000374 (heap corruption)"},
        {0xC0000409LL, "Windows status 0xC0000409 (stack buffer overrun)"},
        {0xC000001DLL, "Windows status 0xC000001D (illegal instruction)"},
        {0xC00000FDLL, "Windows status 0xC00000FD (stack overflow)"},
        {0xC0000135LL, "Windows status 0xC0000135"},
        {1, "exit code 1"},
        {0xBFFFFFFFLL, "exit code 3221225471"},
        {-1, "Windows status 0xFFFFFFFF"},
    };
    // The code is streamed into the failure message because several rows expect nearly the same
    // text.
    for (const auto& [code, text] : rows) EXPECT_EQ(_status(code), text) << code;
    // A run ended by a signal says so by the signal's number and name.
    EXPECT_EQ(status_text(-SIGSEGV), "killed by signal 11 (Segmentation fault)");
    // status_text reads a negative code as a signal number, where _status reads it as a Windows
    // status; a small positive code gives the same wording from both.
    EXPECT_EQ(status_text(3), "exit code 3");
}

TEST(Tail, KeepsTheLastLinesThatAreNotProgress) {
    // A carriage return ends a line just as a newline does, so each progress update is judged by
    // itself. With those and the blank lines dropped nothing is left, and the tail is empty rather
    // than an indent alone.
    EXPECT_EQ(_tail("size=     512kB time=00:00:02.97\rsize=    1024kB time=00:00:05.94\r\n"
                    "  frame=  10 fps=0.0\n\n   \r\n"),
              "");
    std::string err;
    for (int i = 1; i <= 20; ++i) err += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\r\n");
    std::string want;
    // Of 20 lines the last 12 are kept, 9 to 20, each indented by four blanks and joined without a
    // closing newline.
    for (int i = 9; i <= 20; ++i) want += (i > 9 ? "\n    line " : "    line ") + std::to_string(i);
    EXPECT_EQ(_tail(err), want);
    // Bad bytes are dropped, leading blanks kept, a short tail is all of it.
    EXPECT_EQ(_tail("\xff  Error opening output\nsize=1kB\n\tlast"),
              "      Error opening output\n    \tlast");
    // The second argument replaces the default limit of 12 lines.
    EXPECT_EQ(_tail("one\ntwo\nthree", 2), "    two\n    three");
}

// measure_span picks the text of the report out of ffmpeg's output and measurement parses it. The
// span is the first brace pair that holds input_i with no further brace inside, so a span can be
// found that still is not JSON.
TEST(Measurement, TheFirstReportSpan) {
    const std::string report =
        "{\n\t\"input_i\" : \"-24.47\",\n\t\"input_tp\" : \"-6.88\",\n\t\"input_lra\" : \"0.90\",\n"
        "\t\"input_thresh\" : \"-34.53\",\n\t\"output_i\" : \"-18.19\",\n\t\"target_offset\" : \"0.19\"\n}";
    const struct {
        std::string err;
        std::optional<std::string> span;
    } rows[] = {
        {"[Parsed_loudnorm_4 @ 0x5]\n" + report + "\nsize=N/A\n", report},
        // A brace pair without the key, or with another brace inside, is passed over.
        {"{no key} {outer {\"input_i\": 1}", "{\"input_i\": 1}"},
        {"{\"input_i\": 1 {", std::nullopt},
        {"input_i}", std::nullopt},
        {"{ input_i }{\"input_i\": 2}", "{ input_i }"},
        {"", std::nullopt},
    };
    for (const auto& r : rows) {
        const auto got = measure_span(r.err);
        // Asserted, not expected, because the span is dereferenced just below.
        ASSERT_EQ(got.has_value(), r.span.has_value()) << r.err;
        if (r.span) {
            EXPECT_EQ(*got, *r.span);
        }
    }
    // One bad byte stands before the span and one inside it. The second would spoil the JSON, so
    // parsing succeeds only if such bytes are dropped.
    const auto meas = measurement("junk \xff{\"input_i\" : \"-24.47\", \xfe\"input_tp\": -6.5}");
    ASSERT_TRUE(meas);
    // A bare number in the report stays a number; ln2 has to cope with both numbers and strings.
    EXPECT_EQ((*meas)["input_tp"], -6.5);
    // measure_span accepts this text, as its fifth row shows, but it does not parse, so there is
    // no measurement.
    EXPECT_FALSE(measurement("{ input_i }"));
    EXPECT_FALSE(measurement("{\"input_i\"}"));
}

TEST(Filters, ChainsAndTheMeasuredPass) {
    EXPECT_EQ(_tempo(), "");
    EXPECT_EQ(CLEAN(), "highpass=f=50,anlmdn=s=0.005");
    EXPECT_EQ(SHAPE(),
              "bass=g=1.5:f=180,equalizer=f=6800:width_type=q:w=2.5:g=-2,treble=g=-2.5:f=9000,"
              "acompressor=threshold=-21dB:ratio=2:attack=25:release=300");
    EXPECT_EQ(ln(), "loudnorm=I=-18.0:TP=-2.0:LRA=11.0");

    // Strings and plain numbers are mixed on purpose. A string goes into the filter as written, so
    // "0.90" keeps its last zero, and the number 0 becomes offset=0. The output_i field is not
    // carried over.
    const auto full = kv::json::parse(
        R"({"input_i": "-24.47", "input_tp": "-6.88", "input_lra": "0.90", "input_thresh": -34.5,
            "target_offset": 0, "output_i": "-18.19"})");
    EXPECT_EQ(ln2(full),
              "loudnorm=I=-18.0:TP=-2.0:LRA=11.0:measured_I=-24.47:measured_TP=-6.88:"
              "measured_LRA=0.90:measured_thresh=-34.5:offset=0:linear=true");
    // The tail of an object whose start, with input_i, is put in front of it in the loop below.
    // These four fields are usable, so a refusal can only come from input_i.
    const char* rest =
        R"("input_tp": "-6.88", "input_lra": "0.90", "input_thresh": "-1", "target_offset": "0"})";
    const std::string bad_i[] = {
        "null",
        R"(["-1"])",
        "true",
        // What loudnorm reports for silence, which the measured pass refuses.
        R"("-inf")",
        R"("nan")",
        R"("loud")",
    };
    for (const auto& i : bad_i) EXPECT_FALSE(ln2(kv::json::parse(R"({"input_i": )" + i + ", " + rest))) << i;
    // Here each value is usable but input_thresh is absent, and one absent field is enough to
    // refuse the measured pass.
    EXPECT_FALSE(ln2(kv::json::parse(
        R"({"input_i": "-24.47", "input_tp": "-6.88", "input_lra": "0.90", "target_offset": "0.19"})")));
}

// The three runs are chained by file name: denoising writes _master_denoised.wav as 32-bit float,
// and both measuring and rendering read it. If one of these names changes, the others must follow.
TEST(Arguments, TheThreeRuns) {
    const Paths p = paths("/ep");
    EXPECT_EQ(p.SRC, "/ep/output/episode_final.wav");
    EXPECT_EQ(
        denoise_args("ff", p),
        (std::vector<std::string>{"ff", "-y", "-hide_banner", "-i", "/ep/output/episode_final.wav", "-af",
                                  CLEAN(), "-c:a", "pcm_f32le", "/ep/output/_master_denoised.wav"}));
    // The json option is added to the plain loudnorm filter to get the report that measurement
    // reads. The shaping filters come first, so the loudness is measured after them, and the null
    // output writes no file.
    EXPECT_EQ(measure_args("ff", p),
              (std::vector<std::string>{"ff", "-hide_banner", "-i", "/ep/output/_master_denoised.wav", "-af",
                                        SHAPE() + "," + ln() + ":print_format=json", "-f", "null", "-"}));
    // The filter text is passed through untouched, so the caller chooses between the measured and
    // the single pass. Rate, channels and sample format are stated outright and do not depend on
    // what the filters put out.
    EXPECT_EQ(render_args("ff", p, "AF"),
              (std::vector<std::string>{"ff", "-y", "-hide_banner", "-i", "/ep/output/_master_denoised.wav",
                                        "-af", "AF", "-ar", "48000", "-ac", "2", "-c:a", "pcm_s16le",
                                        "/ep/output/episode_final_master.wav"}));
}

}  // namespace
