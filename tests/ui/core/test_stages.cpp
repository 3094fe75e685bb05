// Stage rows and the episode summary: the status rule, the rows of real episode folders, and agreement with
// what `episode status` says of the same folder.
#include <thread>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/state.h"
#include "support/run_program.h"
#include "support/wav_bytes.h"
#include "ui/film_world.h"

namespace {

using namespace ui_test;
using ui::core::stage_rows;
using ui::core::stage_status;
namespace steps = kvbase::steps;

// The order of the rules is what matters. The step that runs now is running whatever its evidence
// says. A step recorded as running while another one runs is running beside it. After that come
// evidence of done, a recorded failure or interruption, and last ready or waiting.
TEST(StageStatus, FirstRuleThatHoldsDecides) {
    struct Case {
        const char* running;
        const char* name;
        bool done;
        const char* recorded;
        // Whether the step before is done. It matters once no earlier rule has held, and then it
        // alone parts ready from waiting.
        bool previous;
        const char* status;
        bool beside;
    };
    // A record of done or running is not believed by itself. With done false and no process
    // running, a recorded "done" gives "ready" when the previous step is done and "waiting" when
    // it is not. The last row shows that another step's run does not lift a step whose own record
    // is "pending": it stays "ready" and is not beside.
    const Case cases[] = {
        {"voice", "voice", true, "done", true, "running", false},
        {"voice", "clips", false, "running", false, "running", true},
        {"", "clips", true, "running", true, "done", false},
        {"", "clips", false, "running", true, "ready", false},
        {"", "build", false, "running", false, "waiting", false},
        {"", "voice", true, "failed", true, "done", false},
        {"", "voice", false, "failed", true, "failed", false},
        {"", "voice", false, "interrupted", false, "stopped", false},
        {"", "voice", false, "done", true, "ready", false},
        {"", "voice", false, "done", false, "waiting", false},
        {"render", "clips", false, "pending", true, "ready", false},
    };
    for (const Case& c : cases) {
        const auto st = stage_status(c.running, c.name, c.done, c.recorded, c.previous);
        EXPECT_EQ(st.status, c.status) << c.running << "/" << c.name << "/" << c.recorded;
        EXPECT_EQ(st.beside, c.beside) << c.running << "/" << c.name << "/" << c.recorded;
    }
}

// A step object whose evidence or preconditions throw, for the rows' own catch.
struct Throwing : steps::VoiceStep {
    bool evidence_throws = true;
    steps::Evidence evidence(steps::Context&) const override {
        if (evidence_throws) throw std::runtime_error("boom");
        return {false, "not recorded"};
    }
    // Throws apart from evidence, so a row has to survive both calls failing and report each in
    // its own field, summary for the one and needs for the other.
    std::vector<steps::Check> preconditions(steps::Context&) const override {
        throw std::runtime_error("no checks");
    }
};

// A build step whose evidence says not done for a reason that lies outside the episode's files.
// Its preconditions stay those of the ordinary BuildStep.
struct StaleBuild : steps::BuildStep {
    steps::Evidence evidence(steps::Context&) const override {
        return {false, "an update added montager - the next run installs it and carries on from here"};
    }
};

// Holds a replacement step maker for one scope. The maker is shared by the whole test program, so
// the destructor has to clear it or later tests would get these fake steps. It resets to nullptr
// and does not restore an earlier maker, so two Seams must not be nested. A maker that returns
// nullptr for a name leaves that step as it ordinarily is.
struct Seam {
    explicit Seam(ui::core::StepMaker m) { ui::core::set_step_maker_for_tests(std::move(m)); }
    ~Seam() { ui::core::set_step_maker_for_tests(nullptr); }
};

// Joins the rows into one string so that a single comparison covers all stages in order. Each
// status is followed by "+" if the step runs beside another, then by a space, so expected strings
// end in a space: a ready row after one running beside gives "running+ ready ".
std::string statuses(const Json& rows) {
    std::string s;
    for (const Json& r : rows)
        s += r["status"].get<std::string>() + (r["beside"].get<bool>() ? "+" : "") + " ";
    return s;
}

// Changes the record of one step of episode 7 and leaves its files alone, which lets a test set
// record and evidence against each other. The object is local, so the callers count on the new
// record being on disk when this returns. The message comes back as the row's note.
void mark(const FilmWorld& f, const std::string& step, const std::string& status) {
    auto st = kvbase::state::load(f.ep.string(), 7);
    st.mark(step, status, "marked by the test", 2.5);
}

// The blocks build on each other: every mark stays in the state file for the later ones, so moving
// a block changes what the next expects. The same World serves throughout, because stage_rows
// reads the folder anew at each call.
TEST(StageRows, FilmEpisodeCases) {
    FilmWorld f;
    const auto w = f.world();
    Json rows = stage_rows(w, 7);
    EXPECT_EQ(statuses(rows), "done done done done done ready ");
    EXPECT_EQ(ui::core::first_unfinished(rows), "render");
    ASSERT_EQ(rows[0].size(), 12u);
    std::string keys;
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it) keys += it.key() + " ";
    // The order of the keys is checked too, not just their presence, so a field added or moved in
    // a row has to be changed here as well.
    EXPECT_EQ(keys, "name title blurb status beside beside_what summary count needs note at seconds ");
    EXPECT_EQ(row(rows, "clips")["note"], "fetched");
    EXPECT_EQ(row(rows, "clips")["seconds"], 1.5);
    EXPECT_NE(row(rows, "clips")["at"], "");

    // The footage fetched beside the voice: both rows move.
    mark(f, "clips", "running");
    // The third argument names the step whose process runs. Voice is that step and gets no "+".
    // Clips is running through its record, although its evidence is complete, and names voice in
    // beside_what.
    rows = stage_rows(w, 7, "voice");
    EXPECT_EQ(statuses(rows), "done done running done running+ ready ");
    EXPECT_EQ(row(rows, "clips")["beside_what"], "voice");
    EXPECT_EQ(row(rows, "voice")["beside_what"], "");
    EXPECT_TRUE(row(rows, "voice")["needs"].empty());
    rows = stage_rows(w, 7);
    EXPECT_EQ(statuses(rows), "done done done done done ready ") << "no process runs: the evidence decides";

    // A record of done with the files gone; a failure recorded on complete files; an interrupted render.
    mark(f, "render", "done");
    // The files of the voice step are still complete, so this failure does not show yet. It stays
    // in the record and surfaces below, once the evidence can no longer be read.
    mark(f, "voice", "failed");
    rows = stage_rows(w, 7);
    EXPECT_EQ(statuses(rows), "done done done done done ready ");
    mark(f, "render", "interrupted");
    rows = stage_rows(w, 7);
    // The step before is done, so without the recorded interruption this row would be ready.
    EXPECT_EQ(row(rows, "render")["status"], "stopped");
    EXPECT_EQ(row(rows, "render")["needs"], Json::array()) << "its preconditions all hold";
    EXPECT_EQ(row(rows, "render")["note"], "marked by the test");

    // A step whose evidence throws: its row is not done, and its record still shows.
    {
        // Replaces voice alone. The other five names get nullptr and keep their real evidence, so
        // the test also shows that one throwing step does not spoil its neighbours' rows.
        Seam seam([](const std::string& name) -> std::unique_ptr<steps::Step> {
            if (name == "voice") return std::make_unique<Throwing>();
            return nullptr;
        });
        rows = stage_rows(w, 7);
        // Voice is failed and not ready because of the failure marked earlier: with no evidence of
        // done, the record is next in line. Render is still stopped from its own mark.
        EXPECT_EQ(statuses(rows), "done done failed done done stopped ");
        EXPECT_EQ(row(rows, "voice")["summary"], "this could not be read (boom)");
        EXPECT_EQ(
            row(rows, "voice")["needs"],
            Json::parse(R"J([{"text": "the preconditions could not be read (no checks)", "fix": ""}])J"));
        const Json summary = ui::core::episode_summary(w, 7);
        // The next step is the first one not done in step order, even though verify and clips
        // after it are done. The four done are write, build, verify and clips.
        EXPECT_EQ(summary["next"], "voice");
        EXPECT_TRUE(summary["failed"].get<bool>());
        EXPECT_FALSE(summary["finished"].get<bool>());
        EXPECT_EQ(summary["done"], 4);
    }

    // A state file that cannot be read at all: the rows come from the evidence alone.
    fs::remove_all(f.ep / ".korvane" / "state.json");
    // A folder in the file's place cannot be read as a file whatever rights the test runs with,
    // which taking away permissions would not ensure. The file has to be removed first, as
    // create_directories cannot make a folder over it.
    fs::create_directories(f.ep / ".korvane" / "state.json");
    rows = stage_rows(w, 7, "render");
    // The footage counts as fetched for this plan only through its record, so it is ready again.
    EXPECT_EQ(statuses(rows), "done done done done ready running ");
    EXPECT_EQ(row(rows, "clips")["note"], "");
    // Reading the rows must leave the unreadable state as it is, neither replacing nor removing
    // it.
    EXPECT_TRUE(fs::is_directory(f.ep / ".korvane" / "state.json"));
}

TEST(StageRows, NewAndFinishedEpisodes) {
    Machine m;
    m.write_settings();
    spit(m.ep(5) / "brief.json", R"({"topic": "Owls"})");
    auto w = m.world();
    Json summary = ui::core::episode_summary(w, 5);
    // The first step has none before it and is ready at once. The other five wait, each behind a
    // step that is not done.
    EXPECT_EQ(statuses(summary["stages"]), "ready waiting waiting waiting waiting waiting ");
    EXPECT_EQ(summary["topic"], "Owls");
    EXPECT_EQ(summary["next"], "write");
    {
        auto st = kvbase::state::load(m.ep(5).string(), 5);
        st.mark("build", "interrupted", "stopped by the test");
    }
    const Json rows5 = stage_rows(w, 5);
    // The recorded interruption wins over waiting, although the write step before it is not done.
    // The row still lists what it needs.
    EXPECT_EQ(row(rows5, "build")["status"], "stopped");
    ASSERT_FALSE(row(rows5, "build")["needs"].empty());
    // A need has two fields, text for what is missing and fix for what to do about it.
    EXPECT_EQ(row(rows5, "build")["needs"][0].size(), 2u);
    EXPECT_TRUE(row(rows5, "build")["needs"][0]["text"].is_string());
    // Every waiting row names the first step really missing - the script - with the same words as the
    // command line's refusal, not the step just before it.
    for (const char* name : {"build", "voice", "verify", "clips", "render"}) {
        SCOPED_TRACE(name);
        const Json& first = row(rows5, name)["needs"][0];
        EXPECT_EQ(
            first["text"],
            "the write step first, to write the script and the montage plan (now: nothing written yet)");
        EXPECT_EQ(first["fix"],
                  "paste the script into episode 5's Script box on the page (episode ui), or write it from a "
                  "terminal: episode write 5");
    }
    std::string keys;
    for (auto it = summary.begin(); it != summary.end(); ++it) keys += it.key() + " ";
    EXPECT_EQ(keys, "number topic folder stages done total next finished failed footage ");

    FilmWorld f;
    f.render();
    const auto fw = f.world();
    summary = ui::core::episode_summary(fw, 7);
    EXPECT_EQ(statuses(summary["stages"]), "done done done done done done ");
    EXPECT_TRUE(summary["finished"].get<bool>());
    // With nothing left to do the next step is an empty string, while the footage field is null.
    EXPECT_EQ(summary["next"], "");
    EXPECT_EQ(summary["done"], 6);
    EXPECT_EQ(summary["total"], 6);
    EXPECT_TRUE(summary["footage"].is_null());
    // A writer's pause recorded before the script was saved from the page: the done row keeps no stale note.
    mark(f, "write", "pending");
    EXPECT_EQ(row(stage_rows(fw, 7), "write")["status"], "done");
    EXPECT_EQ(row(stage_rows(fw, 7), "write")["note"], "");

    // An update annotates a finished episode but never undoes it.
    Seam seam([](const std::string& name) -> std::unique_ptr<steps::Step> {
        if (name == "build") return std::make_unique<StaleBuild>();
        return nullptr;
    });
    const Json rows = stage_rows(fw, 7);
    // The replaced build step reports that it is not done, yet its row stays done because the
    // episode is finished. The step's own reason is kept behind a prefix in the summary.
    EXPECT_EQ(statuses(rows), "done done done done done done ");
    EXPECT_EQ(row(rows, "build")["summary"],
              "finished - a Run would refresh this: an update added montager - the next run installs it and "
              "carries on from here");
}

// What `episode status N` prints for each step: (done mark, summary) by name.
std::map<std::string, std::pair<bool, std::string>> front_end_status(const fs::path& settings, int n) {
    kv::proc::Options o;
    const auto ran =
        kv_test::run_program({KV_EPISODE, "status", std::to_string(n), "--config", settings.string()}, o);
    EXPECT_EQ(ran.code, 0) << ran.err;
    std::map<std::string, std::pair<bool, std::string>> out;
    for (const std::string& line : kv::text::splitlines(ran.out)) {
        // Lines without the two-space indent are not step rows and are passed over.
        if (line.rfind("  ", 0) != 0) continue;
        const std::string name = kv::text::strip(line.substr(2, 7));
        out[name] = {kv::text::strip(line.substr(9, 6)) == "done", line.substr(15)};
    }
    return out;
}

TEST(StageRows, AgreeWithTheFrontEndsStatus) {
    FilmWorld f;
    Machine m;
    m.write_settings();
    spit(m.ep(2) / "brief.json", R"({"topic": "Owls"})");
    // Compares the two programs' answers for one folder. The size check comes first and leaves
    // just this lambda when it fails. A stage name the front end did not print makes at() throw,
    // which fails the test.
    const auto check = [](const ui::core::World& w, const fs::path& settings, int n) {
        const auto said = front_end_status(settings, n);
        const Json rows = stage_rows(w, n);
        ASSERT_EQ(said.size(), 6u);
        for (const Json& r : rows) {
            const auto& [done, summary] = said.at(r["name"].get<std::string>());
            EXPECT_EQ(r["status"] == "done", done) << r["name"];
            EXPECT_EQ(r["summary"], summary) << r["name"];
        }
    };
    check(m.world(), m.settings, 2);
    check(f.world(), f.settings_file, 7);
    f.render();
    check(f.world(), f.settings_file, 7);
    EXPECT_EQ(row(stage_rows(f.world(), 7), "render")["status"], "done");

    // Another film put in the passed one's place after the gate, as long and dated a minute back: neither
    // the page nor the front end says it passed.
    const fs::path film = f.out / "episode_video.mkv";
    const std::string was = kv_test::slurp(film);
    spit(film, std::string(was.size(), 'x'));
    // Has to come after the write, which sets a fresh time. With equal length and an older date,
    // neither the size nor a search for something newer than the gate gives the swap away.
    kvtest::set_mtime(film, -60);
    check(f.world(), f.settings_file, 7);
    const Json render = row(stage_rows(f.world(), 7), "render");
    EXPECT_NE(render["status"], "done");
    EXPECT_EQ(render["summary"], "the film changed after the QA gate: run the render again");
    EXPECT_FALSE(ui::core::episode_summary(f.world(), 7)["finished"].get<bool>());
}

// The single-threaded answers are taken first and serve as the reference for 8 threads of 5 rounds
// each. The workers make no test assertions; they leave a flag that is checked after all have been
// joined.
TEST(EpisodeSummary, EightThreadsAgreeWithOne) {
    FilmWorld f;
    f.render();
    const auto w = f.world();
    const Json summary = ui::core::episode_summary(w, 7);
    const Json package = ui::core::finished_package(w, 7);
    std::vector<std::thread> threads;
    // Ints and not bools: each thread writes its own element without a lock, and the packed bits
    // of a vector<bool> would make neighbouring writes a data race.
    std::vector<int> same(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread builds its own World from the shared fixture, so what runs in parallel
            // is the reading of one episode folder and the making of the worlds.
            const auto mine = f.world();
            bool ok = true;
            for (int i = 0; i < 5; ++i)
                ok = ok && ui::core::episode_summary(mine, 7) == summary &&
                     ui::core::finished_package(mine, 7) == package;
            same[t] = ok;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(same, std::vector<int>(8, 1));
}

TEST(Durations, WavHmsAndPlainLength) {
    using kv_test::wav_bytes::chunk;
    using kv_test::wav_bytes::fmt_body;
    using kv_test::wav_bytes::pcm_file;
    using kv_test::wav_bytes::riff;
    kv_test::TempDir dir;
    // The length is data bytes divided by bytes per second: 441000 / (22050 * 2) = 10.0 for mono
    // 16-bit. What cannot be measured gives 0.0 and no error: a rate of zero, which would be a
    // division by zero, a header cut short, float samples (format 3), data ahead of its format
    // chunk, and bytes that are no WAV.
    const std::pair<std::string, double> wavs[] = {
        {pcm_file(1, 22050, 16, std::string(441000, '\0')), 10.0},
        {pcm_file(1, 0, 16, std::string(100, '\0')), 0.0},
        {pcm_file(1, 22050, 16, std::string(441000, '\0')).substr(0, 30), 0.0},
        {riff(chunk("fmt ", fmt_body(3, 1, 22050, 32)) + chunk("data", std::string(800, '\0'))), 0.0},
        {riff(chunk("data", std::string(800, '\0')) + chunk("fmt ", fmt_body(1, 1, 8000, 16))), 0.0},
        {"not a wav at all", 0.0},
    };
    int i = 0;
    for (const auto& [bytes, seconds] : wavs) {
        const fs::path p = dir.path / (std::to_string(i++) + ".wav");
        spit(p, bytes);
        EXPECT_DOUBLE_EQ(ui::core::wav_seconds(p.string()), seconds) << i;
    }
    // The declared length counts, not the bytes present.
    std::string cut = pcm_file(2, 8000, 16, std::string(64000, '\0'));
    // The header still declares 64000 bytes of stereo 16-bit sound at 8000 Hz, so 64000 / (8000 *
    // 4) = 2.0 although 1000 bytes of the file are left.
    spit(dir.path / "cut.wav", cut.substr(0, 1000));
    EXPECT_DOUBLE_EQ(ui::core::wav_seconds((dir.path / "cut.wav").string()), 2.0);
    EXPECT_DOUBLE_EQ(ui::core::wav_seconds((dir.path / "missing.wav").string()), 0.0);

    // Seconds are rounded before they are split, with halves going to the even number: 59.5
    // becomes 60 and carries to "1:00", while 58.5 becomes 58. The hour appears once there is one,
    // and the minutes then take two digits.
    const std::pair<double, const char*> clocks[] = {{59.5, "1:00"}, {58.5, "0:58"}, {3599.5, "1:00:00"},
                                                     {0, "0:00"},    {245, "4:05"},  {8640, "2:24:00"}};
    for (const auto& [s, text] : clocks) EXPECT_EQ(ui::core::hms(s), text) << s;
    // Unlike the clock form this cuts down to whole minutes: 7199.9 seconds are 119 full minutes,
    // "1 hour 59 minutes". A zero minute part is dropped after hours but kept when it stands
    // alone, and a count of one takes the singular.
    const std::pair<double, const char*> words[] = {{59, "0 minutes"},
                                                    {61, "1 minute"},
                                                    {7260, "2 hours 1 minute"},
                                                    {7200, "2 hours"},
                                                    {8640, "2 hours 24 minutes"},
                                                    {3600, "1 hour"},
                                                    {3660, "1 hour 1 minute"},
                                                    {7199.9, "1 hour 59 minutes"}};
    for (const auto& [s, text] : words) EXPECT_EQ(ui::core::plain_length(s), text) << s;
}

}  // namespace
