// `episode status` over a workspace of 50 built episodes: the whole answer comes from the disk (evidence
// of every step of every episode), and must stay well inside 100 ms of processor time.
//
// Two measures: the step layer's work in this process (contexts, topics and every step's evidence), and the
// real program started as a child, timed by the processor time the child used.
#include <sys/resource.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "common/proc.h"
#include "kvbase/config.h"
#include "kvbase/steps.h"

namespace {

namespace fsys = std::filesystem;
namespace steps = kvbase::steps;
using steps::Json;

constexpr int EPISODES = 50;
constexpr int CHUNKS = 220;
constexpr int WORDS_PER_CHUNK = 92;  // about 20,000 words, the format's target
constexpr int CARDS = 50;            // with some 1,600 sentences between them, as a written script has

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read as soon as this returns.
void write_file(const fsys::path& path, const std::string& bytes) {
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string script() {
    static const char* words[] = {"the",    "glacier", "moves",   "slowly", "under", "a",
                                  "pale",   "winter",  "sky",     "and",    "its",   "ice",
                                  "groans", "softly",  "tonight", "while",  "snow",  "falls"};
    std::string s;
    for (int c = 1; c <= CHUNKS; ++c) {
        s += "CHUNK " + std::to_string(c) + "\n";
        for (int w = 0; w < WORDS_PER_CHUNK; ++w) {
            // Each chunk starts seven words further round the list of 18: chunk 1 opens with
            // "winter" (index 7), and chunk 19 is the first to repeat it.
            s += words[(c * 7 + w) % 18];
            // A full stop follows every twelfth word, so the 92 words of a chunk make seven
            // sentences and a tail of eight words with no stop.
            s += (w % 12 == 11) ? ". " : " ";
        }
        s += "\n\n";
    }
    return s;
}

std::string spans() {
    Json cards = Json::array();
    for (int i = 0; i < CARDS; ++i) {
        Json card = {{"start", i * 5 + 1}, {"name", "glacier " + std::to_string(i)}};
        Json queries = Json::array(), sentences = Json::object();
        card["footage"] = "glacier ice field";
        card["passages"] =
            Json::array({"The glacier moves slowly under a pale winter sky and its ice groans softly.",
                         "Snow falls while the ice moves slowly under a pale winter sky tonight."});
        // The card and query numbers make every query a distinct key of the sentences object; a
        // repeated key would overwrite its list. Eight queries of four sentences on 50 cards give
        // 1,600 sentences, each with its own number, such as 3.7.2.
        for (int q = 0; q < 8; ++q) {
            const std::string query = "ice field " + std::to_string(i) + " " + std::to_string(q);
            queries.push_back(query);
            Json list = Json::array();
            for (int s = 0; s < 4; ++s)
                list.push_back("The glacier moves slowly under a pale winter sky, sentence " +
                               std::to_string(i) + "." + std::to_string(q) + "." + std::to_string(s) + ".");
            sentences[query] = list;
        }
        card["queries"] = queries;
        card["sentences"] = sentences;
        cards.push_back(card);
    }
    kv::json::DumpOptions opts;
    opts.indent = 2;
    return kv::json::dumps(cards, opts);
}

// Owns a scratch tree for as long as it lives: the constructor writes the settings file and all
// the episode folders, and the destructor deletes them. The random suffix keeps runs at the same
// time out of each other's folders.
struct Workspace {
    fsys::path root;
    fsys::path settings;

    Workspace() {
        std::random_device rd;
        root = fsys::temp_directory_path() / ("kv-bench-status-" + std::to_string(rd()));
        const fsys::path ws = root / "ws";
        settings = root / "episode.config.json";
        write_file(settings, "{\"workspace\": \"" + ws.string() + "\"}\n");
        // Both texts are made once and written to every episode, so the episodes differ only in
        // number and topic.
        const std::string text = script(), cards = spans();
        // The folders are numbered from 1, the same range the in-process benchmark passes to its
        // contexts.
        for (int n = 1; n <= EPISODES; ++n) {
            const fsys::path ep = ws / ("Episode" + std::to_string(n));
            write_file(ep / "brief.json", "{\"topic\": \"Rivers of Ice " + std::to_string(n) + "\"}\n");
            write_file(ep / "plan" / "script.txt", text);
            write_file(ep / "plan" / "spans.json", cards);
            for (const char* name :
                 {"zones.json", "chapters.json", "kit.json", "manifest.json", "footage_rules.json"})
                write_file(ep / "plan" / name, "[]\n");
            write_file(ep / "plan" / "build", "#!/bin/sh\n");
            write_file(ep / "NARRATION SCRIPT.txt", text);
            // The script keeps its real text here; any other installed file just holds its own
            // name, so it exists and is not empty.
            for (const std::string& name : steps::BuildStep::INSTALLED())
                write_file(ep / name, name == "script.txt" ? text : name);
            write_file(ep / ".korvane" / "built.txt",
                       "built 2026-12-21 10:00:00\ninstalled, preflight passed\n");
        }
    }
    ~Workspace() {
        // The overload taking an error code reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        fsys::remove_all(root, ec);
    }
};

// Built on the first call and shared by both benchmarks, so the tree is written once per run and
// removed at normal exit. Both ask for it before their loops, so writing it is not timed.
Workspace& workspace() {
    static Workspace w;
    return w;
}

void BM_StatusInProcess(benchmark::State& state) {
    const kvbase::config::Config cfg = kvbase::config::load(workspace().settings.string());
    std::size_t done = 0;
    for (auto _ : state) {
        for (int n = 1; n <= EPISODES; ++n) {
            // A new context is made for each episode in each pass, so nothing held in one carries
            // over to the next; only the settings are loaded once, outside the timing.
            steps::Context ctx(cfg, n, Json::object(), "");
            benchmark::DoNotOptimize(ctx.topic());
            for (const steps::Step* step : steps::ALL()) done += step->evidence(ctx).first;
        }
    }
    benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_StatusInProcess)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Adds user and system time, in seconds, for children that have ended and been waited for; a
// running child counts for nothing yet. The total covers the whole life of this process, so
// callers need the difference of two readings.
double children_cpu_seconds() {
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The real program: the time reported is the processor time the child used.
void BM_EpisodeStatusProgram(benchmark::State& state) {
    const std::string program = std::string(KV_BINARY_DIR) + "/src/episode/episode";
    const std::string settings = workspace().settings.string();
    for (auto _ : state) {
        const double before = children_cpu_seconds();
        kv::proc::Options opts;
        opts.output = kv::proc::Output::Null;
        kv::proc::Child child = kv::proc::Child::start({program, "status", "--config", settings}, opts);
        // The wait must come before the second reading, because the child's time joins the total
        // only once it has been reaped.
        if (child.wait() != 0) state.SkipWithError("episode status failed");
        state.SetIterationTime(children_cpu_seconds() - before);
    }
}
// Manual time makes the library report the values set in the loop instead of its own clock, so
// every iteration has to set one. The fixed count means 20 child processes per run.
BENCHMARK(BM_EpisodeStatusProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
