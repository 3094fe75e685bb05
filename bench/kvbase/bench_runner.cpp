// The runner's cost per output line: a child printing one million short lines, each flushed as a toolkit
// program flushes it, run through `run` with a run log, against the same child writing straight to a file.
//
// The program plays the child itself when started as: bench_runner --child-lines N
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/proc.h"
#include "kvbase/runner.h"

namespace fs = std::filesystem;

namespace {

constexpr int LINES = 1000000;

int child_main(int lines) {
    char buf[64];
    for (int i = 1; i <= lines; ++i) {
        int n = std::snprintf(buf, sizeof buf, "chunk %d of %d done\n", i, lines);
        // One write per line: what a program that flushes every line does.
        if (::write(1, buf, static_cast<size_t>(n)) != n) return 1;
    }
    return 0;
}

std::string self() {
    return fs::read_symlink("/proc/self/exe").string();
}

fs::path scratch() {
    static fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "kv-bench-runner-XXXXXX").string();
        return fs::path(::mkdtemp(tmpl.data()));
    }();
    return dir;
}

std::vector<std::string> child_argv() {
    return {self(), "--child-lines", std::to_string(LINES)};
}

void BM_ChildStraightToFile(benchmark::State& state) {
    fs::path out = scratch() / "floor.txt";
    for (auto _ : state) {
        fs::remove(out);
        kv::proc::Options opts;
        opts.output = kv::proc::Output::File;
        opts.log_file = out;
        auto child = kv::proc::Child::start(child_argv(), opts);
        if (child.wait() != 0) state.SkipWithError("the child failed");
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}

void BM_RunWithLog(benchmark::State& state) {
    fs::path log = scratch() / "run.log";
    for (auto _ : state) {
        auto result = kvbase::runner::run(child_argv(), "", {}, log.string(), false, "bench");
        if (!result.ok()) state.SkipWithError("the child failed");
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}

// With the echo on as well, the screen being /dev/null.
void BM_RunWithLogAndEcho(benchmark::State& state) {
    fs::path log = scratch() / "run-echo.log";
    for (auto _ : state) {
        std::fflush(stdout);
        int saved = ::dup(1);
        int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::close(null_fd);
        auto result = kvbase::runner::run(child_argv(), "", {}, log.string(), true, "bench");
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        if (!result.ok()) state.SkipWithError("the child failed");
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}

BENCHMARK(BM_ChildStraightToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RunWithLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RunWithLogAndEcho)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child-lines") == 0) return child_main(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
