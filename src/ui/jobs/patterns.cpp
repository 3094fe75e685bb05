// The progress rows: a child's printed line becomes a count only through this fixed table.
#include <cmath>
#include <string>

#include <fmt/printf.h>

#include "common/text.h"
#include "ui/jobs.h"

namespace ui::jobs {

namespace {

// Throws when the digits overflow long long or the group is empty; read_progress catches that, so
// a row may call it without a check of its own.
long long num(const kv::re::Match& m, int g) {
    return std::stoll(m.group(g));
}

std::string trimmed(const kv::re::Match& m, int g) {
    return kv::text::strip(m.group(g));
}

// " - " and the optional group `g` (a time left), or nothing when it did not take part.
std::string tail(const kv::re::Match& m, int g) {
    const std::string t = m.group(g);
    return t.empty() ? std::string() : " - " + t;
}

// Leaves phase, done and total unset, so read_progress changes only the text and the count already
// shown stays in place.
Reading text_only(std::string text) {
    Reading r;
    r.text = std::move(text);
    return r;
}

// std::nullopt means "keep what progress already holds", while 0 is a real value that gets
// written. done and total share a type, so swapping them would still compile.
Reading counts(std::optional<std::string> phase, std::optional<long long> done,
               std::optional<long long> total, std::string text) {
    return Reading{std::move(phase), done, total, std::move(text)};
}

// The ASCII flag matters to num as well: std::stoll reads only the plain digits 0-9, so the digit
// groups must hold nothing else.
Row row(const char* pattern, std::function<Reading(const kv::re::Match&)> read) {
    return Row{kv::re::Pattern(pattern, kv::re::ASCII), std::move(read)};
}

}  // namespace

// The table is built once, on the first call, and the reference stays good afterwards. Order is
// part of its meaning: read_progress takes the first row that matches, so a narrow pattern has to
// stand before a broader one that would also accept its lines.
const std::vector<Row>& PATTERNS() {
    static const std::vector<Row> rows = [] {
        // This row must precede the next one, whose pattern also matches "[3/40] narrated on the
        // engine at port 9" but would drop the engine and the time left.
        std::vector<Row> t;
        // The voice step's count over its engines: chunks recorded so far, the engine, the time left.
        t.push_back(row(R"(^\s*\[(\d+)/(\d+)\]\s*narrated on the engine at port (\d+)(?:\s+-\s+(.*\S))?\s*$)",
                        [](const kv::re::Match& m) {
                            return counts("recording", num(m, 1), num(m, 2),
                                          fmt::sprintf("chunk %d of %d recorded (engine at port %s)%s", num(m, 1),
                                                       num(m, 2), m.group(3), tail(m, 4)));
                        }));
        t.push_back(row(R"(^\s*\[(\d+)/(\d+)\]\s*(generated|narrated))", [](const kv::re::Match& m) {
            return counts("recording", num(m, 1), num(m, 2),
                          fmt::sprintf("chunk %d of %d recorded", num(m, 1), num(m, 2)));
        }));
        // Opens a pass at zero: "--- verify pass 2: checking 40" gives phase "verify pass 2", 0 of
        // 40. The rows for checked and passed chunks name no phase, so they move the count on
        // under this one.
        t.push_back(row(
            R"(---\s*verify pass (\d+):\s*(?:checking|listening to)\s*(\d+))", [](const kv::re::Match& m) {
                return counts(
                    fmt::sprintf("verify pass %s", m.group(1)), 0, num(m, 2),
                    fmt::sprintf("verify pass %s, listening to %s chunk(s)", m.group(1), m.group(2)));
            }));
        t.push_back(row(R"(^\s*checked (\d+) of (\d+) chunk)", [](const kv::re::Match& m) {
            return counts(std::nullopt, num(m, 1), num(m, 2),
                          fmt::sprintf("%s of %s chunks listened to", m.group(1), m.group(2)));
        }));
        // The "repaired by cutting" part may be absent and is not captured, so the weak count is
        // group 3 either way.
        t.push_back(
            row(R"(^\s*passed\s+(\d+)/(\d+),(?:\s*repaired by cutting:\s*\d+,)?\s*still weak:\s*(\d+))",
                [](const kv::re::Match& m) {
                    return counts(
                        std::nullopt, num(m, 1), num(m, 2),
                        fmt::sprintf("%s of %s passed, %s still weak", m.group(1), m.group(2), m.group(3)));
                }));
        t.push_back(row(R"(^\s*regenerating chunk (\d+))", [](const kv::re::Match& m) {
            return text_only(fmt::sprintf("regenerating chunk %s", m.group(1)));
        }));
        // The whole part becomes the count and the text keeps the decimal: "45.7% model.bin" gives
        // 45 of 100 and "downloading, 45.7% (model.bin)".
        t.push_back(row(R"(^\s*(\d{1,3}\.\d)%\s+(.*)$)", [](const kv::re::Match& m) {
            const std::string pct = m.group(1);
            return counts("downloading", std::stoll(pct.substr(0, pct.find('.'))), 100,
                          fmt::sprintf("downloading, %s%% (%s)", pct, trimmed(m, 2)));
        }));
        // Writes zeros rather than nullopt, so a new step does not inherit the count of the one
        // before.
        t.push_back(row(R"(^\[(\d{1,2})\]\s+(.+)$)", [](const kv::re::Match& m) {
            return counts(fmt::sprintf("step %s", m.group(1)), 0, 0, trimmed(m, 2));
        }));
        // Stands after the recording rows because "[1/2] generated" fits this pattern too and
        // would otherwise be shown as fetching.
        t.push_back(row(R"(^\s*\[(\d)/2\]\s*(.+)$)", [](const kv::re::Match& m) {
            return counts("fetching", num(m, 1), 2, trimmed(m, 2));
        }));
        // The number may contain commas, as in "1,204", and std::stoll would stop at the first one
        // and read 1. It is therefore kept as text, and the earlier done and total remain.
        t.push_back(row(R"(^\s*---\s*footage grade:\s*([\d,]+) clip)", [](const kv::re::Match& m) {
            return counts(
                "grading", std::nullopt, std::nullopt,
                fmt::sprintf("grading %s clips against the judge's account and their pages", m.group(1)));
        }));
        t.push_back(row(R"(^\s*(footage of the pool:.*)$)",
                        [](const kv::re::Match& m) { return text_only(trimmed(m, 1)); }));
        t.push_back(row(R"(^\s*(footage fit of the pool \(projected.*)$)",
                        [](const kv::re::Match& m) { return text_only(trimmed(m, 1)); }));
        t.push_back(row(R"(^\s*footage fit:\s*(\d+)%)", [](const kv::re::Match& m) {
            return text_only(fmt::sprintf("footage fit %s%%", m.group(1)));
        }));
        // The total is the clip count in group 2, not the tiles: 4 tiles of 30 clips starts at 0
        // of 30, and the "tiled" row below then advances it.
        t.push_back(row(R"(^\s*picture judge: reading (\d+) tile\(s\) of a real frame of (\d+) clip)",
                        [](const kv::re::Match& m) {
                            return counts("reading tiles", 0, num(m, 2),
                                          fmt::sprintf("reading %s tiles of a real frame of %s clips",
                                                       m.group(1), m.group(2)));
                        }));
        t.push_back(row(R"(^\s*(\d+) of (\d+) tiled\b)", [](const kv::re::Match& m) {
            return counts(std::nullopt, num(m, 1), num(m, 2),
                          fmt::sprintf("%s of %s clips tiled", m.group(1), m.group(2)));
        }));
        t.push_back(row(R"(^\s*by tile: (\d+) clip\(s\) refused)", [](const kv::re::Match& m) {
            return text_only(fmt::sprintf("%s clip(s) refused by a tile of a real frame", m.group(1)));
        }));
        t.push_back(row(R"(^\s*\*\*\* STOPPED - (\d+) card)", [](const kv::re::Match& m) {
            return text_only(
                fmt::sprintf("stopped: %s card(s) need review before the video is encoded", m.group(1)));
        }));
        t.push_back(row(R"(^\s*(\d+)/(\d+)\s*$)", [](const kv::re::Match& m) {
            return counts(std::nullopt, num(m, 1), num(m, 2),
                          fmt::sprintf("%s of %s encoded", m.group(1), m.group(2)));
        }));
        // The montage's line at each finished shot, and while shots run.
        t.push_back(row(R"(^\s*shot (\d+) of (\d+) encoded(?:\s+-\s+(.*\S))?\s*$)", [](const kv::re::Match& m) {
            return counts("encoding", num(m, 1), num(m, 2),
                          fmt::sprintf("%d of %d shots encoded%s", num(m, 1), num(m, 2), tail(m, 3)));
        }));
        // The mastering tool's three stages.
        t.push_back(row(R"(^\s*(Denoising|Measuring loudness|Rendering the master) \(stage ([123]) of 3\))",
                        [](const kv::re::Match& m) {
                            return counts("mastering", num(m, 2) - 1, 3,
                                          fmt::sprintf("mastering the audio, stage %s of 3: %s", m.group(2),
                                                       kv::text::lower(m.group(1))));
                        }));
        t.push_back(row(R"(^\s*gpu (?:gantrel \[[^\]]*\]|gate):\s*(\S.*)$)",
                        [](const kv::re::Match& m) { return text_only(trimmed(m, 1)); }));
        return t;
    }();
    return rows;
}

// Returns true only when a row matched and was read. Nothing is written to progress until the
// row's reader has returned, so a false result leaves it exactly as it was.
bool read_progress(const std::string& line, Json& progress) {
    for (const Row& r : PATTERNS()) {
        const auto m = r.pattern.search(line);
        if (!m) continue;
        Reading got;
        try {
            got = r.read(*m);
        } catch (const std::exception&) {
            // Returning here also means no later row is tried for this line.
            return false;  // a count too long for a number reads as no count
        }
        if (got.phase) progress["phase"] = *got.phase;
        // Tests whether a value is present, not whether it is nonzero, so a 0 from a row does
        // reset the count.
        if (got.done) progress["done"] = *got.done;
        if (got.total) progress["total"] = *got.total;
        progress["text"] = got.text;
        return true;
    }
    return false;
}

// Group 1 is "run " with its trailing space, since the bracketed word is padded to four
// characters; a comparison with "run" would fail. Group 2 takes word characters only, so a name
// with a hyphen does not match. Group 3 may be empty.
const kv::re::Pattern& STEP_LINE() {
    static const kv::re::Pattern p(R"(^\[(run |done|skip|wait)\]\s+(\w+)\s+(.*)$)", kv::re::ASCII);
    return p;
}
// Must begin at the first column, unlike the why and next lines, which may be indented.
const kv::re::Pattern& FAIL_LINE() {
    static const kv::re::Pattern p(R"(^FAILED\s+(.*)$)", kv::re::ASCII);
    return p;
}
const kv::re::Pattern& WHY_LINE() {
    static const kv::re::Pattern p(R"(^\s*why\s*:\s*(.*)$)", kv::re::ASCII);
    return p;
}
const kv::re::Pattern& NEXT_LINE() {
    static const kv::re::Pattern p(R"(^\s*next\s*:\s*(.*)$)", kv::re::ASCII);
    return p;
}

// Supplies the four keys read_progress updates, so a first line that sets only the text still
// leaves a complete object.
Json starting_progress() {
    return Json{{"phase", ""}, {"done", 0}, {"total", 0}, {"text", "starting"}};
}

}  // namespace ui::jobs
