#pragma once
// The recorder's run: every chunk of the script recorded when it has no current take, heard by the
// transcriber and judged, cut or recorded again in rounds, accepted on its best take when it never passes,
// then the narration master and its subtitles joined and the verify report written.
//
// One record holds the run: its chunks and takes, the engine connection, and the per-chunk tables the
// rounds fill and the report is written from.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/common/client.h"
#include "toolkit/submend/diagnosis.h"
#include "toolkit/voicetake/main/repair_branch.h"
#include "toolkit/voicetake/settings.h"

namespace voicetake {

// Seconds a take may be newer than the master before the master no longer holds it (file times of copies
// and of coarse file systems differ that much).
inline constexpr double MASTER_MTIME_GRACE = 1.5;

// A stop of the run: its lines, printed as they are, and the exit status.
class Stop : public std::runtime_error {
  public:
    explicit Stop(std::vector<std::string> lines, int code = 1)
        : std::runtime_error(lines.empty() ? "stop" : lines.front()), lines(std::move(lines)), code(code) {}
    std::vector<std::string> lines;
    int code;
};

// A line printed as it is (the banner, the stops, the closing block), flushed at once.
void say(const std::string& line);

// The chunk number of index i with at least three digits, and a take's or SRT's with at least two.
std::string num3(int i);
std::string num2(int i);

// The run's waits; tests shorten them.
struct PassTimes {
    double engine_wait_minutes = 15;  // for an engine to answer, and for its model to load
    double retry_pause_s = 5.0;       // between two attempts of a take
};

struct BestSaid {
    std::string heard, fail_why;
    std::optional<std::string> faults_of;
    std::optional<std::pair<double, double>> scores;
};

class Pass {
  public:
    Pass(const Settings& settings, RepairLoad repair, PassTimes times = {});

    // The whole run; throws Stop at its stops. Returns the exit status of a run that reached its end (0).
    int run();

    // The operations of the run, open for tests.
    toolkit::TTS25Client& ensure_client();
    void step_aside(const std::string& why);
    bool card_point();
    bool stop();
    fs::path srt_of(int i) const;
    std::pair<bool, std::optional<submend::Diagnosis>> evaluate(int i, const std::string& hyp);
    void record_pass();
    void rounds();
    void accept();
    void join_and_finish();
    void write_report();
    std::string report_text() const;

    const Settings& S;
    std::optional<RepairBranch> R;
    std::string import_error;
    PassTimes times;

    std::vector<std::string> chunks;
    int n = 0;
    std::vector<fs::path> paths;
    fs::path whisper_exe;
    std::optional<toolkit::TTS25Client> conn;
    bool STEP_ASIDE = false;
    bool changed = false;
    int made = 0, skipped = 0;

    // The fifteen tables, by chunk index.
    std::map<int, bool> passed;
    std::map<int, std::pair<double, double>> scores;
    std::map<int, std::string> heard;
    std::map<int, int> repairs;
    std::map<int, double> cut_extra, cut_gap;
    std::map<int, int> regens;
    std::map<int, std::string> fail_why, faults_of;
    std::map<int, double> speech_pre, speech_post;
    submend::BestTakes best;
    std::map<int, std::pair<double, std::optional<double>>> restored;
    std::map<int, BestSaid> best_said;
    std::map<int, std::pair<std::uintmax_t, double>> edge_seen;

    std::vector<int> review;
    std::map<int, std::string> accepted;

  private:
    void start();
    void hear_round(std::vector<int>& todo, int rnd, std::vector<int>& still_bad);
    void edge_step(const std::vector<int>& todo, std::vector<int>& still_bad, std::vector<int>& recut);
    void record_again(const std::vector<int>& still_bad, int rnd);
    std::map<std::string, std::string> hear(const std::vector<fs::path>& wavs, const fs::path& out_dir, bool quiet);
    void join_master(const fs::path& master);
    // True when the master on disk reads, is as long as the takes it joins, and is not older than any of them.
    bool master_current(const fs::path& master) const;
    void final_subtitles(const fs::path& master);
    std::int64_t seed();

    std::mt19937_64 rng_;
};

}  // namespace voicetake
