#pragma once
// The reader of the footage report's first line. The grader writes that line (matchgrade::first_line); the
// render step, the interface's counts and the QA gate read it here alone, so the fields every reader sees
// are the same. A library of its own, so the grader links its reader without the pipeline package.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kvbase::footage_line {

using Json = kv::json::Json;

// The characters of a report the reader looks at.
inline constexpr std::size_t WINDOW = 400;

struct FirstLinePattern {
    std::string_view key;
    const char* source;
};
// The readers of the first line, in the order the fields are read.
const std::array<FirstLinePattern, 8>& FIRST_LINE_RE();

// What parse_first_line reads off the first WINDOW characters of a footage report.
struct FirstLine {
    long long shots = 0;
    std::optional<long long> fit;
    long long review = 0;
    std::optional<long long> matchgrade;
    std::optional<long long> subject;
    std::optional<long long> unmeasured;
    std::string gate = "review";
    bool measured = false;
    long long seconds = 0;  // the film's whole seconds ("of 9,871 s;"), 0 when not said
    bool operator==(const FirstLine&) const = default;
};
// The fields as one object in their order (shots, fit, review, matchgrade, subject, unmeasured, gate,
// measured).
Json to_json(const FirstLine& f);
// Nothing when the text is not a footage report (no "Shots:" or no "Needs review:" count).
std::optional<FirstLine> parse_first_line(std::optional<std::string_view> text);
// The report file's first line read: its bytes that are not UTF-8 left out; nothing when the file cannot be
// read or is no footage report.
std::optional<FirstLine> read_first_line(const std::filesystem::path& report);

}  // namespace kvbase::footage_line
