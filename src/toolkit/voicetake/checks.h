#pragma once
// The take checks: one take judged against its chunk's script text. Similarity and length come from the
// shared comparison rules (toolkit/common/compare.h); these are the three further checks and the readable
// difference list. They write and print nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace voicetake {

inline constexpr int SIL_DB = -50;
inline constexpr double MAX_SILENCE_FAIL = 0.9;

// "[said '…' instead of '…']", "[dropped '…']", "[added '…']" joined by two spaces, or "(matches)".
std::string word_diffs(std::string_view ref_text, std::string_view hyp_text);
// A heard insert of at least three tokens that looks garbled: (true, the tokens), else (false, "").
std::pair<bool, std::string> gibberish_insert(std::string_view ref_text, std::string_view hyp_text);
// The longest doubled heard phrase the script does not double: (true, the phrase), else (false, "").
std::pair<bool, std::string> dup_phrase(std::string_view ref_text, std::string_view hyp_text);
// The longest quiet stretch inside a 16-bit take (its tail excepted) and whether it reaches `limit`
// (MAX_SILENCE_FAIL when none). (false, 0.0) for a take that cannot be read as 16-bit samples.
std::pair<bool, double> long_silence(const std::filesystem::path& wav_path, std::optional<double> limit = std::nullopt);

}  // namespace voicetake
