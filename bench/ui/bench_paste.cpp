// The script box read into a package, and the live check of that box: a 220-chunk, 21,500-word script pasted
// as an assistant's answer (a sentence before and after, markdown markers, fenced tables: 80 spans, 17 zones,
// 16 chapters, a kit and footage rules) against the sleep documentary's shape. The live check reads the box
// on every pause.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/write_paste.h"
#include "planner/planner_script.h"
#include "ui/core.h"
#include "ui/paste/check.h"
#include "ui/paste/identity.h"
#include "ui/paste/plan_summary.h"
#include "ui/paste/read.h"

namespace {

namespace fsys = std::filesystem;
using Json = kv::json::Json;

struct Machine {
    // Named by the process id, so two runs at once keep apart. Within one process each Machine has
    // this same root, so two must not live together: the first to go would remove the other's
    // files.
    fsys::path root = fsys::temp_directory_path() / ("kv-bench-paste-" + std::to_string(::getpid()));
    // Built from root, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fsys::path settings = root / "episode.config.json";

    Machine() {
        fsys::create_directories(root / "product" / "genres");
        fsys::create_directories(root / "ws");
        // The genre files are copied so that the program folder set below lies wholly under root.
        // Overwriting lets the copy succeed over a folder left by an earlier process with the same
        // id.
        for (const auto& e : fsys::directory_iterator(fsys::path(KV_SOURCE_DIR) / "genres"))
            fsys::copy_file(e.path(), root / "product" / "genres" / e.path().filename(),
                            fsys::copy_options::overwrite_existing);
        kvbase::config::set_program_dir_for_tests((root / "product").string());
        std::ofstream(settings) << Json{{"workspace", (root / "ws").string()},
                                        {"format", {{"genre", "sleep_documentary"}}}}
                                       .dump();
    }
    ~Machine() {
        // The program folder is state of the whole process, not of this object, so it is replaced
        // before the folder it names is removed.
        kvbase::config::set_program_dir_for_tests("");
        std::error_code ec;
        // The error code keeps a failed removal from throwing out of the destructor, which would
        // end the program.
        fsys::remove_all(root, ec);
    }
};

// The newline after the closing fence lets the next heading in answer() start on a line of its
// own.
std::string fenced(const Json& value) {
    return "```json\n" + value.dump(2) + "\n```\n";
}

std::string answer() {
    Json spans = Json::array(), zones = Json::array(), chapters = Json::array();
    // Multiplying before dividing spreads the 80 starts over the 220 chunks: i = 1 gives 1 + 220 /
    // 80 = 3, i = 2 gives 6 and i = 79 gives 218. Dividing first would make the step 2 and end the
    // starts at 159.
    for (int i = 0; i < 80; ++i)
        spans.push_back({{"start", 1 + i * 220 / 80},
                         {"name", "subject " + std::to_string(i)},
                         {"queries", {"grey heron reeds", "heron fishing", "heron at dusk"}},
                         {"sentences", Json::object()}});
    for (int i = 0; i < 17; ++i)
        zones.push_back({{"name", "zone " + std::to_string(i)}, {"queries", {"salt marsh", "tidal creek"}}});
    // The same spacing for 16 chapters: starts at 1, 14, 28 and so on up to 207, all within the
    // 220 chunks.
    for (int i = 0; i < 16; ++i)
        chapters.push_back({{"start", 1 + i * 220 / 16}, {"title", "Chapter " + std::to_string(i + 1)}});
    const Json kit = {{"title", "The Salt Marsh at Dusk"}, {"description", "A quiet night on the marsh."}};
    const Json rules = {{"ban_words", {"car", "road", "city"}}, {"scenery_must", {"marsh", "reeds"}}};
    // The script goes in bare under its heading while the five tables are fenced, so the reader
    // meets both forms in one paste, between two pieces of chat that belong to no part.
    return "Of course! Here is the whole package for your film.\n\n## SCRIPT\n\n" +
           kvbench::planner_script_text() + "## SPANS\n" + fenced(spans) + "## ZONES\n" + fenced(zones) +
           "## CHAPTERS\n" + fenced(chapters) + "## KIT\n" + fenced(kit) + "## FOOTAGE RULES\n" +
           fenced(rules) + "\nI hope this helps. Let me know if you want any changes!\n";
}

void BM_ReadPaste(benchmark::State& st) {
    Machine m;
    const ui::core::World world(m.settings.string());
    // Made once outside the loop, so building the paste is not timed.
    const std::string text = answer();
    std::size_t parts = 0;
    for (auto _ : st) {
        const ui::paste::Read r = ui::paste::read_paste(text, world, 1, "The Salt Marsh at Dusk");
        parts += r.package.parts_text.size();
        benchmark::DoNotOptimize(r);
    }
    // The sum over all iterations divided by their number gives the parts found per read, which
    // shows beside the time whether the reader still finds as much.
    st.counters["parts"] = static_cast<double>(parts) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_ReadPaste)->Unit(benchmark::kMillisecond);

// The live check of the same box without the build factory: the reader, every gate and the rows.
void BM_LiveCheck(benchmark::State& st) {
    Machine m;
    const ui::core::World world(m.settings.string());
    const std::string text = answer();
    std::size_t passed = 0;
    for (auto _ : st) {
        const Json report = ui::paste::check(world, 1, "The Salt Marsh at Dusk", text);
        // A report without the key counts as 0 passed, so the counter drops instead of the run
        // stopping.
        passed += report.value("passed", 0);
        benchmark::DoNotOptimize(report);
    }
    st.counters["passed"] = static_cast<double>(passed) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_LiveCheck)->Unit(benchmark::kMillisecond);

// The new-episode press's first question over a season: 40 episodes each holding the 220-chunk script with
// one word changed, the pasted text equal to the last.
void BM_SameScriptAs(benchmark::State& st) {
    Machine m;
    const std::string script = kvbench::planner_script_text();
    // The first space after the line holding CHUNK 2, which is where the variants part.
    const std::size_t cut = script.find(' ', script.find("\n", script.find("CHUNK 2")));
    // Puts an extra word in at the cut and leaves the rest alone, so variant 7 has " changed7"
    // there and no two variants are equal.
    auto variant = [&](int i) { return script.substr(0, cut) + " changed" + std::to_string(i) + script.substr(cut); };
    for (int i = 1; i <= 40; ++i) {
        const fsys::path ep = m.root / "ws" / ("Episode" + std::to_string(i));
        fsys::create_directories(ep);
        // Each file carries its header above the script while the pasted text has none, so the two
        // can match only if the header is left out of the comparison.
        std::ofstream(ep / "NARRATION SCRIPT.txt")
            << kvbase::write_paste::fill_narration_header(i, "") + "\n" + variant(i);
    }
    const ui::core::World world(m.settings.string());
    const std::string pasted = variant(40);
    int found = 0;
    for (auto _ : st) {
        found = ui::paste::same_script_as(world, pasted);
        benchmark::DoNotOptimize(found);
    }
    // Only Episode40 holds the pasted variant, so another number means the timed search did not do
    // the intended work.
    if (found != 40) st.SkipWithError("the last episode was not found");
}
BENCHMARK(BM_SameScriptAs)->Unit(benchmark::kMillisecond);

// What every poll of the page reads: an episode holding the 220-chunk script, its matching package and a
// verdict.
void BM_PlanSummary(benchmark::State& st) {
    Machine m;
    const std::string script = kvbench::planner_script_text();
    const fsys::path ep = m.root / "ws" / "Episode1";
    fsys::create_directories(ep / "plan");
    // The same script is written here under a header and in the plan without one; the two must
    // stay equal for the package to count as matching.
    std::ofstream(ep / "NARRATION SCRIPT.txt") << kvbase::write_paste::fill_narration_header(1, "") + "\n" + script;
    std::ofstream(ep / "plan" / "script.txt") << script;
    Json spans = Json::array();
    for (int i = 0; i < 80; ++i) spans.push_back({{"start", 1 + i * 220 / 80}, {"name", "subject"}});
    std::ofstream(ep / "plan" / "spans.json") << spans.dump(1);
    std::ofstream(ep / "plan" / "zones.json") << R"([{"name": "marsh", "start": 1}])";
    std::ofstream(ep / "plan" / "chapters.json") << R"([{"title": "One", "chunk": 1}])";
    std::ofstream(ep / "plan" / "kit.json") << R"({"title": "The Salt Marsh at Dusk"})";
    std::ofstream(ep / "plan" / "manifest.json") << R"({"source": "made from the script"})";
    std::ofstream(ep / "plan" / "attach_report.json")
        << R"({"saved": true, "failing": [], "source": "made from the script", "version": "1", "note": "",
               "reading": "", "reading_complete": false, "reading_asked_again": "", "when": ""})";
    const ui::core::World world(m.settings.string());
    bool saved = false;
    for (auto _ : st) {
        const Json s = ui::paste::plan_summary(world, 1);
        saved = s["saved"].get<bool>();
        benchmark::DoNotOptimize(s);
    }
    // Checked on the last summary, after the loop, so a package that was not recognised is
    // reported as an error and not as a time.
    if (!saved) st.SkipWithError("the package did not match");
}
BENCHMARK(BM_PlanSummary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
