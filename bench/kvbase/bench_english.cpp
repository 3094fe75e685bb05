// The one reading of a script's English. BM_ReaderAgreement reads every script beside its hand-made table (what
// each sentence is about) and prints the share of rows the reading agrees on: at least 95% on every script,
// and no row read as a thing said only in a likeness, an idiom or as a verb. BM_ReadScript reads scripts of
// 150, 2,000 and 8,000 sentences: 150 take under 5 s, and the cost grows in step with the length.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kvbase/english.h"
#include "kvbase/searches/sentences.h"
#include "kvbase/write_gates.h"

namespace {

namespace en = kvbase::english;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path scripts_dir() { return fs::path(KV_FIXTURES_DIR) / "scripts"; }

struct Table {
    std::string name;
    std::string script;
    std::vector<std::string> about;  // a row a sentence
};

std::vector<Table> tables() {
    std::vector<Table> out;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(scripts_dir()))
        if (e.path().string().ends_with(".about.tsv")) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& tsv : paths) {
        Table t;
        t.name = tsv.filename().string();
        t.name.resize(t.name.size() - std::string(".about.tsv").size());
        t.script = slurp(tsv.parent_path() / (t.name + ".txt"));
        std::istringstream in(slurp(tsv));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::size_t b = line.rfind('\t');
            if (b != std::string::npos && line.find('\t') != b) t.about.push_back(line.substr(b + 1));
        }
        out.push_back(std::move(t));
    }
    return out;
}

void agreement(benchmark::State& state, const Table& t) {
    double share = 0;
    int idle_named = 0;
    for (auto _ : state) {
        en::Reading r = en::read_script(t.script);
        std::size_t agree = 0;
        idle_named = 0;
        for (std::size_t i = 0; i < r.sentences.size() && i < t.about.size(); ++i) {
            if (en::about_text(r.sentences[i]) == t.about[i]) ++agree;
            for (const std::string& a : r.sentences[i].about)
                if (std::find(r.sentences[i].idle.begin(), r.sentences[i].idle.end(), a) != r.sentences[i].idle.end())
                    ++idle_named;
        }
        share = t.about.empty() || r.sentences.size() != t.about.size()
                    ? 0.0
                    : static_cast<double>(agree) / static_cast<double>(t.about.size());
    }
    state.counters["agree_pct"] = 100.0 * share;
    state.counters["rows"] = static_cast<double>(t.about.size());
    state.counters["idle_named"] = idle_named;
    std::printf("agreement %-24s %5.1f%% of %zu rows, %d rows naming an idle thing\n", t.name.c_str(),
                100.0 * share, t.about.size(), idle_named);
    if (share < 0.95 || idle_named > 0) state.SkipWithError("below 95% agreement or an idle thing read as a subject");
}

// A script of `n` sentences from the fixtures' scripts, in chunks of six; cut without reading them, so the
// reading starts with nothing looked up.
std::string script_of(std::size_t n) {
    std::vector<std::string> pool;
    for (const Table& t : tables())
        for (const std::string& body : kvbase::write_gates::parse_chunks(t.script).bodies)
            for (std::string& s : kvbase::searches::split_sentences(body)) pool.push_back(std::move(s));
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 6 == 0) out += "\nCHUNK " + std::to_string(i / 6 + 1) + "\n";
        out += pool[i % pool.size()] + " ";
    }
    return out;
}

void BM_ReadScript(benchmark::State& state) {
    const std::string script = script_of(static_cast<std::size_t>(state.range(0)));
    std::size_t read = 0;
    for (auto _ : state) {
        en::Reading r = en::read_script(script);
        read = r.sentences.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["sentences"] = static_cast<double>(read);
    state.counters["s_per_sentence"] =
        benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadScript)->Arg(150)->Arg(2000)->Arg(8000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

const bool registered = [] {
    for (const Table& t : tables())
        benchmark::RegisterBenchmark(("BM_ReaderAgreement/" + t.name).c_str(),
                                     [t](benchmark::State& s) { agreement(s, t); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
BENCHMARK_MAIN();
