// The dead-air fixer's pieces: the worst-list line, the repair's filter and arguments, the temporary name and
// the refusal of a take that is not 16-bit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/wav_bytes.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/gapcloser/gapcloser.h"

namespace {

namespace fs = std::filesystem;
using namespace gapcloser;

TEST(Gapcloser, TheWorstListLine) {
    // Counted out blank by blank: five, the name, two filling it to eight, one, one filling 12.3 to five.
    const Entry e{"/ep/output/07.wav", 12.34, {{1.0, 0.9}, {5.678, 1.234}, {9.0, 1.234}}};
    EXPECT_EQ(worst_line(e), "     07.wav    12.3s long, worst hole  1.23s at 5.7s in");
    const Entry longer{"/ep/output/123456789.wav", 100.0, {{0.0, 10.5}}};
    EXPECT_EQ(worst_line(longer), "     123456789.wav 100.0s long, worst hole 10.50s at 0.0s in");
}

TEST(Gapcloser, TheRepairRun) {
    EXPECT_EQ(filter(), "silenceremove=stop_periods=-1:stop_duration=0.45:stop_silence=0.45:stop_threshold=-50dB:detection=peak");
    EXPECT_EQ(temp_of("/ep/a.wav.d/output/07.wav"), fs::path("/ep/a.wav.d/output/07_da.wav"));
    EXPECT_EQ(repair_args("ff", "/o/07.wav", "/o/07_da.wav"),
              (std::vector<std::string>{"ff", "-y", "-hide_banner", "-loglevel", "error", "-i", "/o/07.wav", "-af",
                                        filter(), "-c:a", "pcm_s16le", "-ar", "22050", "-ac", "1", "/o/07_da.wav"}));
}

TEST(Gapcloser, ATakeThatIsNot16BitIsRefused) {
    kv_test::TempDir dir{"kv-gapcloser"};
    namespace wb = kv_test::wav_bytes;
    kv_test::spit(dir.path / "03.wav", wb::pcm_file(1, 22050, 24, std::string(22050 * 3, '\0')));
    kv_test::spit(dir.path / "04.wav", "no wav at all");
    try {
        holes(dir.path / "03.wav", REPORT_AT);
        FAIL();
    } catch (const toolkit::cleanup::Stop& s) {
        EXPECT_EQ(s.lines,
                  "ERROR: 03.wav is 24-bit; gapcloser reads 16-bit takes only\n"
                  "  why : the recorder writes 16-bit PCM takes, so this take was made by something else\n"
                  "  next: convert it to 16-bit PCM (or record the chunk again), then run gapcloser again\n");
    }
    try {
        holes(dir.path / "04.wav", REPORT_AT);
        FAIL();
    } catch (const toolkit::cleanup::Stop& s) {
        EXPECT_THAT(s.lines, ::testing::StartsWith("ERROR: "));
        EXPECT_THAT(s.lines, ::testing::HasSubstr("04.wav"));
    }
}

}  // namespace
