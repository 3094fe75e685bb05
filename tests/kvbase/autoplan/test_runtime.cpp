// The narration's measured length and the kit's runtime rewritten to it: which narration file decides, the
// chunk takes that count, and the kit file rewritten in place with its times kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "kvbase/autoplan.h"
#include "support/temp_dir.h"
#include "support/wav_bytes.h"

namespace ap = kvbase::autoplan;
namespace fs = std::filesystem;
namespace wb = kv_test::wav_bytes;
using Json = nlohmann::ordered_json;
using kv_test::slurp;
using kv_test::spit;

namespace {

// A 16-bit mono PCM file of `seconds` at one frame a second (small files for long narrations).
std::string pcm(unsigned seconds, unsigned rate = 1) {
    // One 16-bit mono frame is two bytes, so at the default rate of 1 a second of sound costs two
    // bytes: pcm(6480) holds 12960 bytes of data. At another rate `seconds` is really a count of
    // frames: pcm(240, 8) lasts 240 / 8 = 30 s.
    return wb::pcm_file(1, rate, 16, std::string(2 * seconds, '\0'));
}
// The same length as 24-bit samples in the extensible form.
std::string extensible_24(unsigned seconds) {
    std::string fmt = wb::fmt_body(0xFFFE, 1, 1, 24);
    // The extension's size: 2 bytes of valid bits, 4 of channel mask and 16 of subformat make 22.
    wb::put16(fmt, 22);
    wb::put16(fmt, 24);
    wb::put32(fmt, 4);
    // The length is passed because the bytes contain zeros; without it the string would end at the
    // first one.
    fmt += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    return wb::riff(wb::chunk("fmt ", fmt) + wb::chunk("data", std::string(3 * seconds, '\0')));
}
// Format tag 3 is IEEE float, four bytes a frame. The file is well formed, so a reader that
// ignored the tag could still work out a length.
std::string float_32(unsigned seconds) {
    return wb::riff(wb::chunk("fmt ", wb::fmt_body(3, 1, 1, 32)) +
                    wb::chunk("data", std::string(4 * seconds, '\0')));
}

// Members are initialised in the order they are declared, so `tmp` must stay ahead of the two
// paths built from it.
struct Episode {
    kv_test::TempDir tmp{"restamp"};
    fs::path ep = tmp.path;
    fs::path out = tmp.path / "output";
    void put(const std::string& name, const std::string& bytes) { spit(out / name, bytes); }
};

// The inode tells a replaced file from one left alone or overwritten in place, which equal bytes
// or times could not show.
struct Stat {
    ino_t ino = 0;
    long long mtime_ns = 0, atime_ns = 0;
};
Stat stat_of(const fs::path& p) {
    // The result of the call is not checked: for a missing file the zeroed struct gives inode 0
    // and zero times, so a file absent both before and after compares equal.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec};
}
// An access time ahead of the clock, so that reading the file leaves it be.
void set_times(const fs::path& p) {
    // utimensat takes the access time first, then the modification time. Both have odd
    // nanoseconds, so times carried over in whole seconds only would fail the comparison.
    const struct timespec t[2] = {{::time(nullptr) + 3600, 111}, {1600000000, 222222222}};
    ::utimensat(AT_FDCWD, p.c_str(), t, 0);
}

}  // namespace

TEST(AutoplanRuntime, WhatIsMeasured) {
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, std::string>> files;  // name in output/ -> bytes ("/" : a folder)
        double want;
    };
    // The threshold is a minute: 59 s gives 0, while the 24-bit case adds 30 frames at rate 1 to
    // 240 frames at rate 8, 30 + 30 = 60 s, and is kept. Once a master exists it alone decides,
    // even when it is unreadable or too short.
    const std::vector<Case> cases = {
        {"takes of 40 s in all", {{"01.wav", pcm(25)}, {"02.wav", pcm(15)}}, 0},
        {"takes of 70 s in all", {{"01.wav", pcm(40)}, {"02.wav", pcm(30)}}, 70},
        {"only digits and a lower-case .wav count",
         {{"01.wav", pcm(65)}, {"01_tmp.wav", pcm(100)}, {"01.WAV", pcm(100)}, {"x1.wav", pcm(100)}},
         65},
        {"a folder named like a take is no take", {{"01.wav", pcm(65)}, {"02.wav", "/"}}, 65},
        {"24-bit extensible and plain takes", {{"1.wav", extensible_24(30)}, {"002.wav", pcm(240, 8)}}, 60},
        {"a take of rate 0 counts frames as seconds", {{"01.wav", pcm(61, 0)}}, 61},
        {"one unreadable take spoils the sum", {{"01.wav", pcm(100)}, {"02.wav", "not a wav"}}, 0},
        {"a float take is unreadable", {{"01.wav", pcm(100)}, {"02.wav", float_32(10)}}, 0},
        {"a take cut inside its header", {{"01.wav", pcm(100)}, {"02.wav", pcm(10).substr(0, 30)}}, 0},
        {"the master decides over the joined narration",
         {{"episode_final_master.wav", pcm(6480)}, {"episode_final.wav", pcm(8000)}, {"01.wav", pcm(100)}},
         6480},
        {"the joined narration when there is no master", {{"episode_final.wav", pcm(8000)}}, 8000},
        {"a master that is no WAV measures 0",
         {{"episode_final_master.wav", "text"}, {"episode_final.wav", pcm(8000)}},
         0},
        {"a master that is a folder measures 0",
         {{"episode_final_master.wav", "/"}, {"episode_final.wav", pcm(80)}},
         0},
        {"a master under a minute", {{"episode_final_master.wav", pcm(59)}, {"01.wav", pcm(100)}}, 0},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no narration file carries over into the next.
        Episode e;
        for (const auto& [name, bytes] : c.files) {
            if (bytes == "/")
                fs::create_directories(e.out / name);
            else
                e.put(name, bytes);
        }
        EXPECT_DOUBLE_EQ(ap::measured_seconds(e.ep.string()), c.want) << c.label;
    }
    Episode none;
    EXPECT_EQ(ap::measured_seconds(none.ep.string()), 0.0);  // no output folder
}

// 6480 s is 3600 + 48 * 60, hence one hour forty-eight minutes. The phrase to replace comes from
// the kit's own runtime, less its "about".
TEST(AutoplanRuntime, TheKitSaysTheMeasuredLength) {
    Episode e;
    e.put("episode_final_master.wav", pcm(6480));
    const fs::path kit = e.ep / "plan" / "kit.json";
    // The input starts with a byte order mark and spells one é as a JSON escape and the other as
    // UTF-8. The rewritten file has no mark, writes both as UTF-8, keeps the key order and indents
    // by two.
    spit(kit,
         "\xEF\xBB\xBF"
         R"({"epLabel": "Episode 1 - Caf\u00e9 reef", "runtime": "about two hours five minutes",
        "titleRecommended": "Reef | Two Hours Five Minutes Narrated", "count": 3,
        "hook": "Two hours five minutes of calm.",
        "body": ["two hours five minutes of narration", 7, null, "TWO HOURS FIVE MINUTES stays", "Café"],
        "thumb": {"t": "two hours five minutes"}})");
    // This has to follow the write, which would set the modification time again, and precede the
    // first stat.
    set_times(kit);
    const Stat before = stat_of(kit);
    const auto r = ap::restamp_kit(e.ep.string());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::make_pair(std::string("two hours five minutes"),
                                 std::string("one hour forty-eight minutes")));
    // Lower case, title case and a capital first letter are each matched and kept in the new
    // wording; all capitals are left. Strings directly in a top-level list are rewritten, those in
    // a nested object are not.
    EXPECT_EQ(slurp(kit), R"({
  "epLabel": "Episode 1 - Café reef",
  "runtime": "about one hour forty-eight minutes",
  "titleRecommended": "Reef | One Hour Forty-Eight Minutes Narrated",
  "count": 3,
  "hook": "One hour forty-eight minutes of calm.",
  "body": [
    "one hour forty-eight minutes of narration",
    7,
    null,
    "TWO HOURS FIVE MINUTES stays",
    "Café"
  ],
  "thumb": {
    "t": "two hours five minutes"
  }
}
)");
    const Stat after = stat_of(kit);
    EXPECT_NE(after.ino, before.ino);  // written anew
    EXPECT_EQ(after.mtime_ns, before.mtime_ns);
    EXPECT_EQ(after.atime_ns, before.atime_ns);

    // The same narration again: nothing to say, nothing written.
    EXPECT_EQ(ap::restamp_kit(e.ep.string()), std::nullopt);
    EXPECT_EQ(stat_of(kit).ino, after.ino);
}

// The kit under plan/ is tried first, and the episode's own kit.json is reached when that one does
// not parse or is no object.
TEST(AutoplanRuntime, KitsThatAreNotRewritten) {
    struct Case {
        std::string label;
        std::string plan_kit, ep_kit;  // "" : no file
        bool measured = true;
        bool rewritten_ep = false;
    };
    const std::string good = R"({"runtime": "about two hours", "title": "Two Hours"})";
    const std::vector<Case> cases = {
        {"a broken plan kit beside a good one", "{\"runtime\": ", good, true, true},
        {"a plan kit that is no object", "[\"about two hours\"]", good, true, true},
        {"no runtime", R"({"title": "two hours"})", "", true},
        {"an empty runtime", R"({"runtime": ""})", "", true},
        {"nothing but about", R"({"runtime": "about "})", "", true},
        {"a runtime that is no text", R"({"runtime": 7200})", "", true},
        {"the measured length already", R"({"runtime": "about one hour forty-eight minutes"})", "", true},
        {"nothing measured", good, "", false},
        {"no kit", "", "", true},
    };
    for (const Case& c : cases) {
        Episode e;
        if (c.measured) e.put("episode_final_master.wav", pcm(6480));
        const fs::path plan_kit = e.ep / "plan" / "kit.json", ep_kit = e.ep / "kit.json";
        if (!c.plan_kit.empty()) spit(plan_kit, c.plan_kit);
        if (!c.ep_kit.empty()) spit(ep_kit, c.ep_kit);
        // Taken before the call. A kit that does not exist has inode 0 here, so the later
        // comparisons also catch one being created.
        const Stat p = stat_of(plan_kit), k = stat_of(ep_kit);
        const auto r = ap::restamp_kit(e.ep.string());
        EXPECT_EQ(r.has_value(), c.rewritten_ep) << c.label;
        EXPECT_EQ(stat_of(plan_kit).ino, p.ino) << c.label;
        // With no plan kit this expects slurp to give an empty string for the missing file.
        EXPECT_EQ(slurp(plan_kit), c.plan_kit) << c.label;
        if (c.rewritten_ep) {
            EXPECT_EQ(*r,
                      std::make_pair(std::string("two hours"), std::string("one hour forty-eight minutes")));
            // Compared as parsed JSON, so spacing does not matter here, but ordered_json still
            // compares the order of the keys.
            EXPECT_EQ(Json::parse(slurp(ep_kit)), Json({{"runtime", "about one hour forty-eight minutes"},
                                                        {"title", "One Hour Forty-Eight Minutes"}}))
                << c.label;
        } else {
            EXPECT_EQ(stat_of(ep_kit).ino, k.ino) << c.label;
        }
    }
}
