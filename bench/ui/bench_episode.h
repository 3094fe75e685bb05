#pragma once
// The files of an episode written and planned, as the interface's benchmarks lay them out.
#include <filesystem>
#include <fstream>
#include <string>

namespace kv_bench {

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The script of `chunks` chunks, in the plan and installed, and the plan's spans, zones, chapters and kit.
inline void write_planned(const std::filesystem::path& ep, int chunks) {
    std::string script;
    for (int c = 1; c <= chunks; ++c)
        script += "CHUNK " + std::to_string(c) + "\nThe glacier moves slowly under a pale winter sky.\n\n";
    write_file(ep / "plan" / "script.txt", script);
    write_file(ep / "script.txt", script);
    write_file(ep / "plan" / "spans.json", R"([{"start": 1, "name": "glacier"}])");
    write_file(ep / "plan" / "zones.json", "[]");
    write_file(ep / "plan" / "chapters.json", R"([{"title": "Opening", "chunk": 1}])");
    write_file(ep / "plan" / "kit.json", R"({"titleRecommended": "The Glacier"})");
}

}  // namespace kv_bench
