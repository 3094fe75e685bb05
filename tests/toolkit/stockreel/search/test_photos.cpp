// The photo clients against the stand-in stock library, their reading of answers, and the two conversions:
// their exact command lines, the size rule through a fake ffmpeg, and real clips checked with ffprobe.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/proc.h"
#include "toolkit/stockreel/transport/convert.h"
#include "toolkit/stockreel/transport/download.h"
#include "toolkit/stockreel/search/photos.h"
#include "toolkit/stockreel/search_fixture.h"

namespace {

using namespace stockreel;
using namespace search_test;
using kv::json::Json;
namespace fs = std::filesystem;

// The entries sit on both sides of the rules tested below: 1920 is the narrowest width kept and
// 1919 is one short, and 204 is a vector, which the Pixabay client has to drop. Only 203 has
// "full", and its link ends in _1920 where that of 205 ends in _1280. It also brings its own tags,
// while 205 is tagged with its words.
const char* CATALOGUE = R"({"echo": 0, "entries": [
  {"id": 201, "kind": "photo", "words": ["alpine", "meadow"], "width": 1920},
  {"id": 202, "kind": "photo", "words": ["alpine", "meadow", "flowers"], "width": 1919},
  {"id": 203, "kind": "illustration", "libraries": ["pixabay"], "words": ["woolly", "mammoth"], "tags": "mammoth, ice age", "full": true},
  {"id": 204, "kind": "vector", "libraries": ["pixabay"], "words": ["woolly", "mammoth"]},
  {"id": 205, "kind": "photo", "libraries": ["pixabay"], "words": ["woolly", "mammoth"]}
]})";

class Photos : public Searching {
  public:
    // Runs once before the first Photos test, so the suite shares one library; it is released
    // after the last test.
    static void SetUpTestSuite() { start_library(CATALOGUE); }
    static void TearDownTestSuite() { shared().reset(); }
};

TEST_F(Photos, PexelsPhotosKeepsTheWideOnesWithTheOriginalFile) {
    const Candidates got = pexels_photos("alpine meadow", 1);
    ASSERT_EQ(got.size(), 1u);  // 1919 wide is skipped, 1920 kept
    const std::string base = library().url();
    // Json keeps fields in insertion order, so comparing the dumped text checks the order of the
    // fields as well as their values.
    EXPECT_EQ(kv::json::dumps(*got[0]), kv::json::dumps(Json{{"src", "pexels"},
                                                             {"kind", "photo"},
                                                             {"url", base + "/photos/201/alpine-meadow-original.jpeg"},
                                                             {"page", base + "/photo/alpine-meadow-201/"},
                                                             {"vid", "pexels-photo:201"},
                                                             {"thumb", base + "/photos/201/alpine-meadow-medium.jpeg"},
                                                             {"tags", "alpine meadow"},
                                                             {"transcode", "photo"}}));
    // The request names no least width, so the 1920 floor has to be applied to the answer, unlike
    // Pixabay's, which travels as min_width.
    EXPECT_EQ(asked("pexels-photo", 1),
              std::vector<std::string>{"/v1/search?query=alpine+meadow&per_page=80&page=1&orientation=landscape"});
}

TEST_F(Photos, PexelsPhotoLinksAndThumbs) {
    const Json answer = Json::parse(R"({"photos": [
        {"id": 1, "width": 4000, "src": {"original": "", "large2x": "L2", "small": "S"}},
        {"id": 2, "width": 4000, "src": {"original": "", "large2x": ""}},
        {"id": 3, "width": 4000, "src": {"original": "O"}},
        {"id": 4, "src": {"original": "O"}}
    ]})");
    // Record 1 has an empty original and falls back to large2x, with small as its thumb. Record 2
    // has no usable link and record 4 no width, so both are dropped. Record 3 stays, with an empty
    // thumb.
    const Candidates got = pexels_photo_records(answer);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(text_of(got[0], "url"), "L2");
    EXPECT_EQ(text_of(got[0], "thumb"), "S");
    EXPECT_EQ(text_of(got[1], "url"), "O");
    EXPECT_EQ(text_of(got[1], "thumb"), "");
}

TEST_F(Photos, PixabayPhotosSkipsVectorsAndNamesAnotherKindInItsTags) {
    const std::string base = library().url();
    const Candidates all = pixabay_photos("woolly mammoth", 1, "", "all");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text_of(all[0], "url"), base + "/pixabay/photo/203_1920.jpg");  // full HD first
    // The kind is added to the tags only when it is not a plain photo: 203 gains "illustration",
    // 205 below gains nothing.
    EXPECT_EQ(text_of(all[0], "tags"), "mammoth, ice age, illustration");
    EXPECT_EQ(text_of(all[1], "url"), base + "/pixabay/photo/205_1280.jpg");  // the large image alone
    EXPECT_EQ(text_of(all[1], "tags"), "woolly, mammoth");
    EXPECT_EQ(text_of(all[1], "vid"), "pixabay-photo:205");
    EXPECT_EQ(text_of(all[1], "thumb"), base + "/thumbs/pixabay-205.jpg");
    // Called for its request alone: page 2, a category and an empty kind.
    pixabay_photos("woolly mammoth", 2, "animals", "");
    // An empty kind is sent as image_type=photo, and an empty category leaves its parameter out
    // instead of sending it blank.
    EXPECT_EQ(asked("pixabay-photo", 2),
              (std::vector<std::string>{"/api/?key=" + PIX +
                                            "&q=woolly+mammoth&image_type=all&orientation=horizontal&per_page=50&"
                                            "page=1&safesearch=true&min_width=1920",
                                        "/api/?key=" + PIX +
                                            "&q=woolly+mammoth&image_type=photo&orientation=horizontal&per_page=50&"
                                            "page=2&safesearch=true&min_width=1920&category=animals"}));
    // With no tags to join, the lowercased type must stand alone, without a leading comma. The hit
    // also has no width and is still kept.
    const Json bare = Json::parse(R"({"hits": [{"id": 1, "type": "Illustration", "imageURL": "I"}]})");
    EXPECT_EQ(text_of(pixabay_photo_records(bare)[0], "tags"), "illustration");
    state().PIXABAY_KEY.clear();
    EXPECT_TRUE(pixabay_photos("woolly mammoth", 1).empty());
}

TEST(Convert, ThePhotoClipCommandLine) {
    const auto argv = _photo_clip_argv("ffmpeg", "a.jpg", "03.mp4");
    // The checks below go by position: 9 leading arguments, the still at 9, the length at 11, the
    // filter at 14 and 11 trailing ones from 15, which makes 26. An argument added in between
    // moves them all.
    ASSERT_EQ(argv.size(), 26u);
    EXPECT_EQ(argv[9], "a.jpg");
    EXPECT_EQ(argv[11], "10.0");
    // The still is scaled to cover 3840x2160 and cropped, then zoomed over 300 frames, which at 30
    // a second gives the 10.0 seconds above. At frame 150 the zoom is 1 + 0.12*150/300 = 1.06, and
    // x and y keep the view centred. Even near 1.12 the view is over 3400 pixels wide, so the 1920
    // output is never enlarged from it.
    EXPECT_EQ(argv[14],
              "scale=3840:2160:force_original_aspect_ratio=increase:flags=lanczos,crop=3840:2160,"
              "zoompan=z='1+0.1200*on/300':d=300:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':s=1920x1080:fps=30,"
              "format=yuv420p");
    const std::vector<std::string> head(argv.begin(), argv.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"ffmpeg", "-y", "-v", "error", "-loop", "1", "-framerate", "30", "-i"}));
    const std::vector<std::string> tail(argv.begin() + 15, argv.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"-c:v", "libx264", "-crf", "20", "-preset", "veryfast", "-pix_fmt",
                                              "yuv420p", "-movflags", "+faststart", "03.mp4"}));
    // The quotes keep the comma inside min() from ending the filter. A height of -2 follows the
    // aspect ratio rounded to an even number, which yuv420p needs. As -t stands after the input,
    // it limits the output.
    EXPECT_EQ(_transcode_argv("ff", "s.webm", "d.mp4"),
              (std::vector<std::string>{"ff", "-y", "-v", "error", "-i", "s.webm", "-t", "30", "-an", "-vf",
                                        "scale='min(1920,iw)':-2", "-c:v", "libx264", "-crf", "23", "-preset",
                                        "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", "d.mp4"}));
}

// width, height, seconds and whether it has sound, as ffprobe reads the file.
std::string probe(const fs::path& f) {
    // Without wrappers ffprobe prints bare key=value lines, width directly before height, and the
    // tests search for such neighbouring lines as one string.
    const auto done = kv::proc::run({"ffprobe", "-v", "error", "-show_entries",
                                     "stream=codec_type,width,height,r_frame_rate:format=duration", "-of",
                                     "default=noprint_wrappers=1", f.string()});
    return done.output;
}
void make_webm(const fs::path& f, int width, int seconds) {
    // The height is 9/16 of the width, so 2560 gives 1440 and 1280 gives 720. One frame a second
    // keeps the encoding short, and the sine tone gives the clip a sound track for the conversion
    // to remove.
    const auto done = kv::proc::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(width * 9 / 16) +
                                         ":r=1:d=" + std::to_string(seconds),
                                     "-f", "lavfi", "-i", "sine=d=" + std::to_string(seconds), "-c:v", "libvpx",
                                     "-deadline", "realtime", "-cpu-used", "16", "-threads", "4", "-c:a", "libvorbis",
                                     f.string()});
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(done.code, 0) << done.output;
}


class Conversions : public run_test::Run {
  public:
    // A fake ffmpeg that writes `bytes` bytes to its last argument and exits with `code`.
    std::string fake(int bytes, int code = 0) {
        // The counter gives each fake its own file, so a test can make several.
        const fs::path f = dir_.path / ("ffmpeg" + std::to_string(++n_));
        // The empty loop leaves the last argument in $last. This works because both command lines
        // end with the output path.
        put(f, "#!/bin/sh\nfor last; do :; done\nhead -c " + std::to_string(bytes) + " /dev/zero > \"$last\"\nexit " +
                   std::to_string(code) + "\n");
        ::chmod(f.c_str(), 0755);
        return f.string();
    }
  private:
    int n_ = 0;
};

TEST_F(Conversions, AClipMustBeLargerThanTenThousandBytes) {
    // The limit is strict: exactly 10000 bytes is refused and 10001 accepted.
    state().FFMPEG = fake(10000);
    EXPECT_FALSE(_photo_clip(dir_.path / "a.jpg", dir_.path / "01.mp4"));
    state().FFMPEG = fake(10001);
    EXPECT_TRUE(_photo_clip(dir_.path / "a.jpg", dir_.path / "02.mp4"));
    // The file is large enough here, so the exit code alone makes it fail, and nothing is printed
    // because the fake gave no output.
    state().FFMPEG = fake(20000, 1);
    EXPECT_FALSE(printed([&] { EXPECT_FALSE(_transcode(dir_.path / "a.webm", dir_.path / "03.mp4")); }).size());
    // With no ffmpeg set the conversion returns false.
    state().FFMPEG = "";
    EXPECT_FALSE(_transcode(dir_.path / "a.webm", dir_.path / "04.mp4"));
}

TEST_F(Conversions, AnFfmpegThatCannotStartSaysSo) {
    state().FFMPEG = (dir_.path / "gone").string();
    // rfind with position 0 gives 0 only when the text starts with the prefix. The system's reason
    // follows the colon and is left uncompared.
    EXPECT_EQ(printed([&] { EXPECT_FALSE(_photo_clip(dir_.path / "a.jpg", dir_.path / "01.mp4")); }).rfind(
                  "   photo clip failed: cannot start " + (dir_.path / "gone").string() + ": ", 0),
              0u);
    EXPECT_EQ(printed([&] { EXPECT_FALSE(_transcode(dir_.path / "a.webm", dir_.path / "01.mp4")); }).rfind(
                  "   transcode failed: cannot start ", 0),
              0u);
}

TEST_F(Photos, AStillOfTheLibraryBecomesATenSecondClipAtTheFilmsWidth) {
    const Candidates got = pexels_photos("alpine meadow", 1);
    ASSERT_EQ(got.size(), 1u);
    const fs::path still = dir_.path / "still.src";
    // The still comes through the real download from the link the client returned, so search,
    // download and conversion are tested as one chain.
    download(text_of(got[0], "url"), still);
    ASSERT_TRUE(_photo_clip(still, dir_.path / "01.mp4"));
    const std::string info = probe(dir_.path / "01.mp4");
    EXPECT_NE(info.find("width=1920\nheight=1080\n"), std::string::npos) << info;
    EXPECT_NE(info.find("r_frame_rate=30/1"), std::string::npos) << info;
    // A prefix is enough, since ffprobe prints more decimals, as in 10.000000.
    EXPECT_NE(info.find("duration=10.0"), std::string::npos) << info;
}

TEST_F(Conversions, AWebmBecomesItsFirstHalfMinuteSilentAndNoWiderThanTheFilms) {
    // Both limits are exceeded: 2560 is wider than 1920 and 40 seconds longer than 30.
    make_webm(dir_.path / "wide.webm", 2560, 40);
    ASSERT_TRUE(_transcode(dir_.path / "wide.webm", dir_.path / "01.mp4"));
    const std::string wide = probe(dir_.path / "01.mp4");
    EXPECT_NE(wide.find("codec_type=video\nwidth=1920\nheight=1080\n"), std::string::npos) << wide;
    EXPECT_EQ(wide.find("codec_type=audio"), std::string::npos) << wide;
    EXPECT_NE(wide.find("duration=30.0"), std::string::npos) << wide;
    // Below both limits the size must stay: min(1920, 1280) is 1280, so a narrow clip is never
    // scaled up.
    make_webm(dir_.path / "narrow.webm", 1280, 3);
    ASSERT_TRUE(_transcode(dir_.path / "narrow.webm", dir_.path / "02.mp4"));
    EXPECT_NE(probe(dir_.path / "02.mp4").find("width=1280\nheight=720\n"), std::string::npos);
}

}  // namespace
