/*
 * Holds the judge's answers about pictures in the run state and carries them to and from one JSON
 * file. Loading replaces the ledger and clears its dirty flag, so it has to run before anything is
 * added. Old answers are then dropped if they belong to another question. Later changes set the
 * flag, and a flush writes the whole ledger when it is set; a failed write leaves the flag as it
 * was.
 */
#include "toolkit/stockreel/judging/captions.h"

#include <array>
#include <cstdio>
#include <stdexcept>

#include <fmt/printf.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/core/values.h"

namespace stockreel {

using kv::json::Json;

namespace {

// Written as the file's "version"; loading does not check it.
constexpr int CAPTIONS_FORMAT = 2;
// An entry's fields in the order the file keeps them.
constexpr std::array<const char*, 5> ENTRY_ORDER = {"desc", "things", "sha", "tiles", "frame"};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A header number: missing or empty is 0, a number by its whole part, a text of digits as its number.
std::int64_t header_number(const Json& doc, const char* key) {
    const Json* v = kv::json::member(&doc, key);
    if (!kv::json::truthy(v)) return 0;
    const auto n = python_int(*v);
    // The throw ends in _load_captions, so one bad header number costs the whole ledger, not just
    // that field.
    if (!n) throw std::runtime_error(fmt::sprintf("its \"%s\" is no whole number: %s", key, kv::json::dumps(*v)));
    return *n;
}

}  // namespace

void _load_captions() {
    State& s = state();
    // Cleared first, so that each early return and each failure below leaves an empty ledger.
    s.CAPTIONS = Json::object();
    s.CAPTIONS_JUDGE = 0;
    s.CAPTIONS_TILES = 0;
    s.CAPTIONS_DIRTY = false;
    if (!kv::fs::exists(s.CAPTIONS_FILE)) return;
    try {
        // A byte-order mark is read past: refusing it would start the ledger afresh and the next save would
        // throw every answer away.
        auto parsed = kv::json::try_load(s.CAPTIONS_FILE);
        if (!parsed.ok()) throw std::runtime_error(parsed.error);
        const Json& doc = parsed.value;
        // Valid JSON that is no object gives an empty ledger without a message.
        if (!doc.is_object()) return;
        // Built aside and moved in after both header numbers are read, so a throw in between
        // cannot leave captions without their question number. Entries that are no objects are
        // dropped.
        Json captions = Json::object();
        if (const Json* all = kv::json::member(&doc, "captions"); all && all->is_object())
            for (auto it = all->begin(); it != all->end(); ++it)
                if (it.value().is_object()) captions[it.key()] = it.value();
        const std::int64_t judge = header_number(doc, "judge");
        const std::int64_t tiles = header_number(doc, "tiles");
        s.CAPTIONS = std::move(captions);
        s.CAPTIONS_JUDGE = judge;
        s.CAPTIONS_TILES = tiles;
    } catch (const std::exception& e) {
        say(fmt::sprintf("   captions file not read (starting afresh): %s", e.what()));
    }
}

std::int64_t _forget_old_captions(const std::function<bool()>& judge_on) {
    State& s = state();
    if (s.CAPTIONS.empty()) {
        // With nothing to forget, the ledger simply takes the current question; otherwise
        // sentences added later would be saved under the old number and forgotten by the next run.
        s.CAPTIONS_JUDGE = QUESTION_VERSION;
        return 0;
    }
    if (s.CAPTIONS_JUDGE == QUESTION_VERSION) return 0;
    // Without a judge nothing could replace the old sentences: they stay until a run has one.
    if (!judge_on || !judge_on()) return 0;
    const auto n = static_cast<std::int64_t>(s.CAPTIONS.size());
    say(fmt::sprintf("  picture judge: its question changed with this update (question %d -> %d) - the %d "
                     "sentence(s) it wrote before are forgotten; every clip of the pool is described again and "
                     "judged by the rules now in force (judge %d: %s)",
                     s.CAPTIONS_JUDGE, QUESTION_VERSION, n, JUDGE_VERSION, JUDGE_WHY));
    s.CAPTIONS = Json::object();
    // Set before the save, because captions_text writes this number into the file.
    s.CAPTIONS_JUDGE = QUESTION_VERSION;
    _save_captions();
    return n;
}

void _flush_captions() {
    if (state().CAPTIONS_DIRTY) _save_captions();
}

std::string captions_text() {
    const State& s = state();
    // The head is laid out by hand to fix the field order, and doubled braces print as single
    // ones. With question 8 and tiles 1 it begins {"version": 2, "judge": 8, "tiles": 1,
    // "captions": and the ledger follows.
    std::string out = fmt::format("{{\"version\": {}, \"judge\": {}, \"tiles\": {}, \"captions\": ",
                                  CAPTIONS_FORMAT, s.CAPTIONS_JUDGE, s.CAPTIONS_TILES);
    kv::json::dump_to(out, s.CAPTIONS);
    out += "}";
    return out;
}

void _save_captions() {
    State& s = state();
    try {
        _write_replace(s.CAPTIONS_FILE, captions_text());
        // Only now: a failed save stays due and is written at the next flush.
        s.CAPTIONS_DIRTY = false;
    } catch (const kv::Interrupted&) {
        // A stop of the run is passed on to the caller; it stands ahead of the broader handler,
        // which would print it as a write error and carry on.
        throw;
    } catch (const std::exception& e) {
        say(fmt::sprintf("   captions file not written: %s", e.what()));
    }
}

void copy_caption(const Candidate& candidate, const std::string& rel, const std::string& sha) {
    State& s = state();
    const std::string key = _candidate_key(candidate);
    if (key.empty()) return;
    const auto it = s.CAPTIONS.find(key);
    if (it == s.CAPTIONS.end() || !it->is_object()) return;
    Json entry = Json::object();
    for (const char* field : ENTRY_ORDER) {
        // The hash comes from the argument even when the entry has one, as it must describe the
        // new clip file.
        if (std::string_view(field) == "sha")
            entry["sha"] = sha;
        else if (it->contains(field))
            entry[field] = (*it)[field];
    }
    // Fields outside the fixed order are kept and follow the known ones.
    for (auto f = it->begin(); f != it->end(); ++f)
        if (!entry.contains(f.key())) entry[f.key()] = f.value();
    // The entry is a finished copy by now: adding a key may invalidate the iterator, so it must
    // not be used after this.
    s.CAPTIONS[rel] = std::move(entry);
    s.CAPTIONS_DIRTY = true;
}

}  // namespace stockreel
