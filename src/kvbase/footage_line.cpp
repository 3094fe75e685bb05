/*
 * Reads the counts in a footage report's opening line into a FirstLine and turns that into JSON.
 * read_first_line loads and cleans the file, and parse_first_line searches its opening characters
 * with the patterns of FIRST_LINE_RE, which are compiled once. The table and the parser are tied
 * by position: entries 0 to 5 are counts, 6 is the gate and 7 the seconds, so a row moved in one
 * must be moved in the other.
 */
#include "kvbase/footage_line.h"

#include <vector>

#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"

namespace kvbase::footage_line {

namespace {

const std::vector<kv::re::Pattern>& compiled() {
    static const std::vector<kv::re::Pattern> patterns = [] {
        std::vector<kv::re::Pattern> out;
        for (const auto& p : FIRST_LINE_RE()) out.emplace_back(p.source);
        return out;
    }();
    return patterns;
}

}  // namespace

const std::array<FirstLinePattern, 8>& FIRST_LINE_RE() {
    static const std::array<FirstLinePattern, 8> table{{
        {"shots", R"(Shots:\s*(\d+))"},
        {"fit", R"(Fit:\s*(\d+))"},
        {"review", R"(Needs review:\s*(\d+))"},
        {"matchgrade", R"(footage fit:\s*(\d+)%)"},
        {"subject", R"(subject shown\s*(\d+)%)"},
        {"unmeasured", R"(not measured\s*(\d+)%)"},
        {"gate", R"(gate (review|armed))"},
        {"seconds", R"(of\s*([\d,]+)\s*s;)"},
    }};
    return table;
}

std::optional<FirstLine> parse_first_line(std::optional<std::string_view> text) {
    // The cut is made at a character's byte offset, so a multi-byte character is not split. No
    // text gives an empty window, and so no result.
    const std::string window =
        text ? std::string(text->substr(0, kv::text::byte_offset(*text, WINDOW))) : std::string();
    const auto& patterns = compiled();
    std::array<std::optional<long long>, 6> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto m = patterns[i].search(window);
        if (!m) continue;
        const auto n = kv::text::parse_int(m->group(1));
        if (n) numbers[i] = *n.value;
    }
    if (!numbers[0] || !numbers[2]) return std::nullopt;
    FirstLine f;
    f.shots = *numbers[0];
    f.fit = numbers[1];
    f.review = *numbers[2];
    f.matchgrade = numbers[3];
    f.subject = numbers[4];
    f.unmeasured = numbers[5];
    if (const auto m = patterns[6].search(window)) f.gate = m->group(1);
    f.measured = f.matchgrade.has_value();
    // The thousands commas go before parsing: "of 9,871 s;" gives 9871.
    if (const auto m = patterns[7].search(window))
        if (const auto n = kv::text::parse_int(kv::text::replace(m->group(1), ",", ""))) f.seconds = *n.value;
    return f;
}

std::optional<FirstLine> read_first_line(const std::filesystem::path& report) {
    const auto bytes = kv::fs::read_bytes(report);
    if (!bytes) return std::nullopt;
    return parse_first_line(kv::text::drop_invalid_utf8(*bytes));
}

Json to_json(const FirstLine& f) {
    // A count the report did not give becomes null, so it stays distinct from a measured 0.
    auto opt = [](const std::optional<long long>& v) { return v ? Json(*v) : Json(nullptr); };
    Json j = Json::object();
    j["shots"] = f.shots;
    j["fit"] = opt(f.fit);
    j["review"] = f.review;
    j["matchgrade"] = opt(f.matchgrade);
    j["subject"] = opt(f.subject);
    j["unmeasured"] = opt(f.unmeasured);
    j["gate"] = f.gate;
    j["measured"] = f.measured;
    return j;
}

}  // namespace kvbase::footage_line
