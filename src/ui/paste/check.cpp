/*
 * Judges a pasted script against the episode's shape and reports one row for each entry of
 * GATE_TITLES, or an error and no rows when the run throws. check_rows reads the paste into a
 * package, hands it with a local copy of the shape to the gate runner, and looks each verdict up
 * by name. When chunk_structure has not passed, the content gates are run on their own over the
 * chunks there are, so their rows can show an early result that never counts as passed. The
 * passing flags are filled in row order; check is the same call without them.
 */
#include "ui/paste/check.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "common/text.h"
#include "kvbase/steps.h"
#include "ui/paste/read.h"

namespace ui::paste {
namespace {

namespace G = kvbase::write_gates;
using kv::json::Json;

// The most chunk numbers one row lists: with 20 in a verdict the row shows the first 12.
constexpr std::size_t ROW_CHUNKS = 12;
// Stands in when the shape's wpm is zero or less, so the minutes do not divide by zero: 1000 words
// give 5 minutes.
constexpr double DEFAULT_WPM = 171.0;
constexpr const char* WAIT_EARLIER = "not checked yet - an earlier gate has to pass first";
// Used when a table gate has a verdict but the paste brought no tables; WAIT_EARLIER is for a gate
// with no verdict.
constexpr const char* WAIT_TABLES =
    "waiting for the tables - copy the prompt on the right into any assistant and paste its answer into the "
    "box";

Json count(long long done, long long total, const char* unit, std::optional<long long> floor = std::nullopt) {
    Json c = Json::object();
    c["done"] = done;
    c["total"] = total;
    c["unit"] = unit;
    if (floor) c["floor"] = *floor;
    return c;
}

Json first_chunks(const std::vector<long long>& chunks) {
    Json out = Json::array();
    for (std::size_t i = 0; i < chunks.size() && i < ROW_CHUNKS; ++i) out.push_back(chunks[i]);
    return out;
}

// Null, an empty string and an empty array count as not filled in; 0, false and an empty object do
// count.
bool filled(const Json& v) {
    return !(v.is_null() || (v.is_string() && v.get<std::string>().empty()) || (v.is_array() && v.empty()));
}

long long size_of(const Json& v) {
    return v.is_array() || v.is_object() ? static_cast<long long>(v.size()) : 0;
}

}  // namespace

// The figures behind a row's count. A gate with no such figures gets a JSON null, which check_rows
// puts in the row as it is.
Json _count_for(std::string_view name, const Package& pkg, const Shape& shape, long long chunks,
                long long words) {
    if (name == "chunk_structure") return count(chunks, shape.chunk_count, "chunks");
    if (name == "word_band") return count(words, shape.word_max, "words", shape.word_min);
    if (name == "anchor_gap" || name == "montage_preflight")
        return count(size_of(pkg.spans), shape.spans_max, "subjects", shape.spans_min);
    if (name == "montage_data")
        return count(size_of(pkg.zones), shape.zones_max, "scenery zones", shape.zones_min);
    if (name == "kit") {
        // Each filled field adds 1, since a bool adds as 0 or 1; a kit that is not an object
        // leaves done at 0.
        long long done = 0;
        if (pkg.kit.is_object())
            for (const auto& [key, value] : pkg.kit.items()) done += filled(value);
        return count(done, size_of(shape.kit_fields), "upload fields");
    }
    return nullptr;
}

// Gates that need only the text and its chunks, no tables, so they can judge a script that is
// still incomplete. Each name must equal one in GATE_TITLES, or check_rows never finds its early
// result.
const std::vector<std::pair<std::string, ContentGate>>& content_gates() {
    static const std::vector<std::pair<std::string, ContentGate>> gates = {
        {"charset",
         [](std::string_view whole, const auto& b, const Shape& s) { return G::gate_charset(whole, b, s); }},
        {"numbers_as_words",
         [](std::string_view, const auto& b, const Shape& s) { return G::gate_numbers_as_words(b, s); }},
        {"banned_words",
         [](std::string_view, const auto& b, const Shape& s) { return G::gate_banned_words(b, s); }},
        {"doubled_words",
         [](std::string_view, const auto& b, const Shape& s) { return G::gate_doubled_words(b, s); }},
        {"repeated_sentence",
         [](std::string_view, const auto& b, const Shape& s) { return G::gate_repeated_sentence(b, s); }},
    };
    return gates;
}

std::vector<std::pair<std::string, GateResult>> _partial_results(
    const Package& pkg, const Shape& shape, const std::vector<std::pair<std::string, ContentGate>>& gates) {
    std::vector<std::pair<std::string, GateResult>> out;
    const std::string whole = G::assemble(pkg.parts_text);
    const std::vector<std::string> bodies = G::parse_chunks(whole).bodies;
    if (bodies.empty()) return out;
    for (const auto& [name, gate] : gates) {
        // One gate's fault must not hide the others' verdicts from the buyer.
        try {
            // A gate that throws adds no entry, so its row says it is waiting.
            out.emplace_back(name, gate(whole, bodies, shape));
        } catch (const std::exception&) {
        }
    }
    return out;
}

// The shape is passed by non-const reference, so the run may change it; check_rows hands over its
// own copy.
std::vector<GateResult> run_all_gates(const Package& pkg, Shape& shape, const G::Factory* epb,
                                      long long number) {
    return G::run_all(pkg, shape, epb, number);
}

Json check(const core::World& world, int number, std::string_view topic, std::string_view text,
           bool use_factory, const GateRunner& run) {
    std::vector<bool> passing;
    return check_rows(world, number, topic, text, passing, use_factory, run);
}

Json check_rows(const core::World& world, int number, std::string_view topic, std::string_view text,
                std::vector<bool>& passing, bool use_factory, const GateRunner& run) {
    // Cleared first because the caller's vector may hold an earlier check's flags; it stays empty
    // when the check ends in the error answer.
    passing.clear();
    // The episode's own shape, as its build judges it: the genre its brief names may not be the settings'.
    const EpisodeFormat format = episode_format(world, number);
    std::optional<Shape> shape = format.shape;
    const Read read = read_paste(text, world, number, topic);
    const Package& pkg = read.package;
    long long chunks = 0, words = 0;
    if (!pkg.parts_text.empty()) {
        chunks = static_cast<long long>(pkg.chunk_bodies().size());
        words = pkg.word_count();
    }
    std::optional<G::Factory> epb;
    if (use_factory) {
        // A factory that cannot be found or loaded leaves the check as without one.
        try {
            const std::string path = G::find_epbuild(&world.cfg);
            if (!path.empty()) epb = G::load_epbuild(path);
        } catch (const std::exception&) {
            epb.reset();
        }
    }

    std::vector<GateResult> results;
    try {
        // Thrown inside the try so that a missing shape gives the same error answer as a failing
        // run. The reason is passed on only when it already opens with this sentence; otherwise
        // the general sentence stands alone.
        if (!shape)
            throw std::invalid_argument(format.why.starts_with("the episode shape could not be worked out")
                                            ? format.why
                                            : std::string("the episode shape could not be worked out"));
        results = run(pkg, *shape, epb ? &*epb : nullptr, number);
        // A script the write step would not take in fails where the step stops, in the step's words.
        if (!read.problem.empty())
            for (GateResult& r : results)
                if (r.name == "chunk_structure") {
                    // The runner may have passed chunk_structure, so the fields that decide the
                    // row are replaced. Clearing ok also starts the early results below when there
                    // are chunks.
                    r.ok = false;
                    r.skipped = r.warning = false;
                    r.message = read.problem;
                    r.chunks.clear();
                }
    } catch (const std::exception& e) {
        Json failed = Json::object();
        failed["ok"] = false;
        failed["chunks"] = chunks;
        failed["words"] = words;
        failed["spans"] = size_of(pkg.spans);
        failed["zones"] = size_of(pkg.zones);
        failed["chapters"] = size_of(pkg.chapters);
        failed["kit_fields"] = size_of(pkg.kit);
        failed["notes"] = read.notes;
        failed["gates"] = Json::array();
        failed["error"] =
            fmt::format("the check could not be finished: {}: {}", kvbase::steps::error_kind(e), e.what());
        return failed;
    }

    // The pointer leads into results, so results must not change while the rows are built.
    auto verdict = [&](std::string_view name) -> const GateResult* {
        for (const auto& r : results)
            if (r.name == name) return &r;
        return nullptr;
    };
    std::vector<std::pair<std::string, GateResult>> early;
    // A missing chunk_structure verdict counts as not passed. Without chunks nothing is run early.
    if (const GateResult* structure = verdict("chunk_structure");
        chunks > 0 && (!structure || !structure->ok))
        early = _partial_results(pkg, *shape);
    auto early_of = [&](std::string_view name) -> const GateResult* {
        for (const auto& [n, r] : early)
            if (n == name) return &r;
        return nullptr;
    };
    const bool tables = read.tables_given;

    Json gates = Json::array();
    int passed = 0;
    bool ok = true;
    for (const auto& [name, title] : GATE_TITLES) {
        Json row = Json::object();
        row["name"] = name;
        row["title"] = title;
        const GateResult* v = verdict(name);
        const GateResult* e = v ? nullptr : early_of(name);
        const bool table_gate = std::any_of(std::begin(TABLE_GATES), std::end(TABLE_GATES),
                                            [&](const char* t) { return std::string_view(t) == name; });
        std::string state;
        if (e) {
            state = e->ok ? "pass" : "fail";
            row["state"] = state;
            row["scope"] = fmt::format("so far, over the {} chunk{} pasted", chunks, chunks == 1 ? "" : "s");
            row["message"] = kv::text::strip(e->message);
            row["chunks"] = first_chunks(e->chunks);
        } else if (!v || (table_gate && !tables)) {
            // Without tables a table gate's verdict is set aside, pass or fail, and the row waits.
            state = "waiting";
            row["state"] = state;
            row["message"] = v ? WAIT_TABLES : WAIT_EARLIER;
        } else {
            // A gate that passed with a warning reads "warn", as the build's own gate lines say it; it still
            // counts as passed.
            state = v->skipped ? "skipped" : v->warning ? "warn" : v->ok ? "pass" : "fail";
            row["state"] = state;
            std::string message = kv::text::strip(v->message);
            if (message.empty() && !v->ok) message = "this does not pass";
            row["message"] = message;
            row["chunks"] = first_chunks(v->chunks);
        }
        row["count"] = _count_for(name, pkg, *shape, chunks, words);
        // v is read only for a warn state, which is set only where v exists.
        const bool passes = !e && (state == "pass" || state == "skipped" || (state == "warn" && v->ok));
        passing.push_back(passes);
        if (passes) ++passed;
        // One row that is early, waiting or failed is enough to clear ok for the whole report.
        if (e || !(state == "pass" || state == "skipped" || state == "warn")) ok = false;
        gates.push_back(std::move(row));
    }

    const double wpm = shape->wpm > 0.0 ? shape->wpm : DEFAULT_WPM;
    Json report = Json::object();
    report["ok"] = ok;
    report["passed"] = passed;
    report["total"] = static_cast<int>(std::size(GATE_TITLES));
    report["chunks"] = chunks;
    report["words"] = words;
    report["minutes"] = static_cast<long long>(std::floor(static_cast<double>(words) / wpm));
    report["chunks_wanted"] = shape->chunk_count;
    report["words_min"] = shape->word_min;
    report["words_max"] = shape->word_max;
    report["spans"] = size_of(pkg.spans);
    report["zones"] = size_of(pkg.zones);
    report["chapters"] = size_of(pkg.chapters);
    report["kit_fields"] = size_of(pkg.kit);
    report["notes"] = read.notes;
    report["gates"] = std::move(gates);
    report["factory"] = epb.has_value();
    return report;
}

// No shape gives an empty list; a failure while describing the rules gives one line with the
// reason, so the caller has text to show instead of an exception.
std::vector<std::string> rules_for_display(const core::World& world, int number) {
    const EpisodeFormat format = episode_format(world, number);
    if (!format.shape) return {};
    try {
        return G::describe_rules(*format.shape);
    } catch (const std::exception& e) {
        return {fmt::format("the rules could not be read ({})", e.what())};
    }
}

}  // namespace ui::paste
