#pragma once
// Carrying out a CUT: the spans taken out of the take frame-exactly, the uncut take kept once beside the
// others, the take measured before and after, and a record of the cut added to the repair manifest.

#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "toolkit/submend/diagnosis.h"
#include "toolkit/submend/repair.h"

namespace submend {

// Cuts `d.cuts` out of the take; none (and nothing touched) when there is no span. `backup_dir` and
// `manifest_path` default to BACKUP and MANIFEST, each on its own. Reading the take, keeping its backup and
// rewriting it throw; the manifest never makes a made cut fail.
std::optional<RepairResult> apply_repair(
    const std::filesystem::path& wav_path, const Diagnosis& d,
    const std::optional<std::filesystem::path>& backup_dir = std::nullopt,
    const std::optional<std::filesystem::path>& manifest_path = std::nullopt,
    const std::optional<std::filesystem::path>& srt_path = std::nullopt);

// The first 16 lower-case hex digits of the file's SHA-1; "" when it cannot be read.
std::string sha(const std::filesystem::path& path);

// The manifest as it is stored: one blank of indent, ASCII only, no final line break.
std::string manifest_text(const kv::json::Json& manifest);

}  // namespace submend

namespace submend {

// `dst` replaced by a copy of `src` through a temporary file beside it and one rename, so whatever lies at
// `dst` is always whole. Throws when it cannot.
void _copy_whole(const std::filesystem::path& src, const std::filesystem::path& dst);

}  // namespace submend
