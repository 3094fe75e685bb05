#pragma once
// The package module: how an episode's written package lies in its plan folder. The writer saves each
// narration part under `part_filename`, reads the whole package back with `read_package`, and finishes
// it with `write_package` (the assembled script, the package's build program and the manifest).
// `package_module` binds the three for the writer's gates (kvbase::write_gates::PackageModule).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/episode_files.h"
#include "common/json.h"
#include "kvbase/write_gates.h"

namespace factory::kv_write {

using Json = kv::json::Json;
using Package = kvbase::write_gates::Package;
using Shape = kvbase::write_gates::Shape;

inline constexpr const char* SCRIPT_FILE = "script.txt";
inline constexpr const char* BUILD_FILE = "build";  // the package's build program
inline constexpr const char* MANIFEST_FILE = kv::episode_files::MANIFEST;
inline constexpr const char* BUILDER_PROGRAM = "epbuild";  // the builder's file in the builder folder

inline constexpr const char* SPANS_FILE = "spans.json";
inline constexpr const char* ZONES_FILE = "zones.json";
inline constexpr const char* CHAPTERS_FILE = "chapters.json";
inline constexpr const char* KIT_FILE = "kit.json";
inline constexpr const char* FOOTAGE_RULES_FILE = "footage_rules.json";

// A pasted part made ready for the package: its line ends "\n" and its ends trimmed; nothing else changes.
std::string normalise_part(std::string_view text);

// "ep%d_p%d.txt" with the episode number and the part index counted from 1 (`index` counts from 0).
std::string part_filename(long long number, long long index);

// The package the plan folder holds now: exactly as many parts as the shape has (a missing part file
// reads as ""), so part files left from an earlier, longer split never come back; part texts byte for
// byte. A missing, unreadable or unparsable table reads as its empty value ([] or {}). `number` is set;
// topic, genre and plan are the writer's to fill in.
Package read_package(const std::filesystem::path& plan_dir, long long number, const Shape& shape);
Package read_package(const std::filesystem::path& plan_dir, long long number, std::size_t part_count);

// Finishes the package in the plan folder: "script.txt" (the parts stripped and joined by one line feed,
// one line feed at the end), "build" and "manifest.json" (indent one space, ASCII with \u escapes, key
// order kept, one line feed at the end). "build" is the builder program of `builder_dir` hard-linked (or
// copied) when that folder holds one; otherwise a fixed launcher that runs `epbuild build` from the
// PATH on its own folder. Neither form holds a path. Creates the plan folder. Throws on a write failure.
void write_package(const std::filesystem::path& plan_dir, const Package& pkg, const Shape& shape,
                   const Json& plan, const Json& manifest, const std::string& builder_dir);

// The same, for callers that hold no shape (the shape is not read).
void write_package(const std::filesystem::path& plan_dir, const Package& pkg, const Json& plan,
                   const Json& manifest, const std::string& builder_dir);

// The three operations for the writer.
kvbase::write_gates::PackageModule package_module();

// The launcher written as "build" when no builder program is at hand.
extern const char* const BUILD_LAUNCHER;

}  // namespace factory::kv_write
