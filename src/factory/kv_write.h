#pragma once
// The package module: how an episode's written package lies in its plan folder. The writer saves each
// narration part under `part_filename`, reads the whole package back with `read_package`, and finishes
// it with `write_package` (the assembled script, the package's build program and the manifest).
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"

namespace factory::kv_write {

using Json = kv::json::Json;

inline constexpr const char* SCRIPT_FILE = "script.txt";
inline constexpr const char* BUILD_FILE = "build";  // the package's build program
inline constexpr const char* MANIFEST_FILE = "manifest.json";
inline constexpr const char* BUILDER_PROGRAM = "epbuild";  // the builder's file in the builder folder

// What a plan folder holds: the narration parts in part order and the five tables. `topic`, `number`,
// `genre` and `plan` are the writer's to fill in.
struct Package {
    std::vector<std::string> parts_text;
    Json spans = Json::array();
    Json zones = Json::array();
    Json chapters = Json::array();
    Json kit = Json::object();
    Json footage_rules = Json::object();
    std::string topic;
    int number = 0;
    std::string genre;
    Json plan = Json::object();
};

// The table files, in the order of the Package fields.
inline constexpr const char* SPANS_FILE = "spans.json";
inline constexpr const char* ZONES_FILE = "zones.json";
inline constexpr const char* CHAPTERS_FILE = "chapters.json";
inline constexpr const char* KIT_FILE = "kit.json";
inline constexpr const char* FOOTAGE_RULES_FILE = "footage_rules.json";

// "ep%d_p%d.txt" with the episode number and the part index counted from 1 (`index` counts from 0).
std::string part_filename(int number, int index);

// The package the plan folder holds now. Parts are read for the indexes 0 to part_count - 1 and stop at
// the first part file that does not exist, so part files left from an earlier, longer split never come
// back. Part texts are read byte for byte. A missing table reads as empty ([] or {}). Throws
// std::runtime_error naming the file when a part or table exists but cannot be read or parsed.
Package read_package(const std::filesystem::path& plan_dir, int number, int part_count);

// Finishes the package in the plan folder: "script.txt" (the parts stripped and joined by one line feed,
// one line feed at the end), "build" and "manifest.json" (indent one space, ASCII with \u escapes, key
// order kept, one line feed at the end). "build" is the builder program of `builder_dir` hard-linked (or
// copied) when that folder holds one; otherwise a fixed launcher that runs `epbuild build` from the
// PATH on its own folder. Neither form holds a path. Creates the plan folder. Throws on a write failure.
void write_package(const std::filesystem::path& plan_dir, const Package& pkg, const Json& plan,
                   const Json& manifest, const std::filesystem::path& builder_dir);

// The launcher written as "build" when no builder program is at hand.
extern const char* const BUILD_LAUNCHER;

}  // namespace factory::kv_write
