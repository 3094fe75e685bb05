/*
 * Reads an episode's plan folder and file times and reports, without writing anything, what is
 * saved and whether it still fits the attached narration and the running program. The JSON reads
 * here go through one loader that turns a missing or malformed file into none. The verdict file
 * left by the latest attempt is the common source: the summary merges it with the tables and the
 * script comparison, while the smaller checks look at its version stamp or its time. Only the
 * program version is kept between calls.
 */
#include "ui/paste/plan_summary.h"

#include <optional>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/text.h"
#include "kvbase/reading.h"
#include "kvbase/update.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "ui/paste/narration.h"

namespace ui::paste {

namespace {

namespace fs = std::filesystem;
using kv::json::Json;

// A JSON file, with or without a byte-order mark; none when it cannot be read or parsed.
std::optional<Json> load(const fs::path& path) {
    kv::json::ParseResult r = kv::json::try_load(path);
    if (!r) return std::nullopt;
    return std::move(r.value);
}

// A verdict member as text: "" when missing or null.
std::string text_of(const Json& object, const char* key) {
    const Json* v = kv::json::member(&object, key);
    if (!v || v->is_null()) return "";
    // Other JSON types are written out as JSON text, so a version stored as the number 12 reads as
    // "12" and can be compared with a string.
    return v->is_string() ? v->get<std::string>() : v->dump();
}

std::optional<Json> verdict(const fs::path& plan_dir) {
    std::optional<Json> v = load(plan_dir / ATTACH_REPORT);
    if (v && !v->is_object()) return std::nullopt;
    return v;
}

fs::path narration_of(const fs::path& ep_dir) { return kvbase::write_paste::narration_path(ep_dir); }

// Whether the code point of valid UTF-8 beyond ASCII at `i` is white space, and its length in bytes.
bool wide_space_at(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    auto more = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    char32_t cp;
    // The lead byte gives the length and each following byte adds six bits: C2 A0 becomes (2 << 6)
    // | 0x20 = 0xA0, and E3 80 80 becomes 0x3000. The following bytes are read without a bounds
    // check, hence the need for valid UTF-8.
    if (b < 0xE0) {
        length = 2;
        cp = (static_cast<char32_t>(b & 0x1F) << 6) | more(1);
    } else if (b < 0xF0) {
        length = 3;
        cp = (static_cast<char32_t>(b & 0x0F) << 12) | (more(1) << 6) | more(2);
    } else {
        length = 4;
        cp = (static_cast<char32_t>(b & 0x07) << 18) | (more(1) << 12) | (more(2) << 6) | more(3);
    }
    return kv::text::is_space_char(cp);
}

// Moves `i` past the code points of valid UTF-8 that are white space (`spaces`), or past those that are not.
void skip(std::string_view s, std::size_t& i, bool spaces) {
    std::size_t length = 1;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The length must be set back to 1 for ASCII, since an earlier wide character may have
        // left 2 to 4 in it.
        const bool space = c < 0x80 ? (length = 1, kv::text::is_space_char(c)) : wide_space_at(s, i, length);
        if (space != spaces) return;
        i += length;
    }
}

// The next word of valid UTF-8 from `i` on, "" at the end.
std::string_view next_word(std::string_view s, std::size_t& i) {
    skip(s, i, true);
    const std::size_t start = i;
    skip(s, i, false);
    return s.substr(start, i - start);
}

// Equal word for word: runs of white space count as one blank and ends are ignored (the words of
// text::split, compared in place without building them; text that is not valid UTF-8 through split itself).
bool same_words(std::string_view a, std::string_view b) {
    if (!kv::text::is_valid_utf8(a) || !kv::text::is_valid_utf8(b)) return kv::text::split(a) == kv::text::split(b);
    std::size_t i = 0, j = 0;
    for (;;) {
        // A word is empty only at the end of its text, so "a  b" and " a b " both give a, b, ""
        // and match, while "a b" against "a" fails at b against "".
        const std::string_view wa = next_word(a, i), wb = next_word(b, j);
        if (wa != wb) return false;
        if (wa.empty()) return true;
    }
}

}  // namespace

std::string _version_of_this_code() {
    try {
        std::string v = kvbase::update::current_version();
        return v.empty() ? "0" : v;
    } catch (...) {
        return "0";
    }
}

std::string program_version() {
    static const std::string running = _version_of_this_code();
    return running;
}

bool package_matches(const fs::path& plan_dir, std::string_view script) {
    const std::optional<std::string> bytes = kv::fs::read_bytes(plan_dir / "script.txt");
    if (!bytes) return false;
    std::string text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const auto saved = kvbase::write_gates::parse_chunks(kv::text::decode_utf8(text));
    const auto held = kvbase::write_gates::parse_chunks(script);
    // The body counts are compared too, because the loop below indexes both lists by the size of
    // the saved one.
    if (saved.numbers != held.numbers || saved.bodies.size() != held.bodies.size()) return false;
    for (std::size_t i = 0; i < saved.bodies.size(); ++i)
        if (!same_words(saved.bodies[i], held.bodies[i])) return false;
    return true;
}

Json plan_summary(const core::World& world, int number) {
    Json out = Json::object();
    out["saved"] = false;
    out["spans"] = 0;
    out["zones"] = 0;
    out["chapters"] = 0;
    out["kit"] = false;
    out["source"] = "";
    out["note"] = "";
    out["reading"] = "";
    bool stale = false;
    Json failing = Json::array();
    try {
        const fs::path plan = fs::path(world.episode_dir(number)) / "plan";
        for (const char* name : {"spans", "zones", "chapters"})
            if (const std::optional<Json> v = load(plan / (std::string(name) + ".json")); v && v->is_array())
                out[name] = static_cast<long long>(v->size());
        if (const std::optional<Json> kit = load(plan / "kit.json")) out["kit"] = kv::json::truthy(*kit);
        // Only the script, at least one span and a non-empty kit are required here; missing zones
        // or chapters merely leave their counts at 0.
        bool saved = kv::fs::is_file(plan / "script.txt") && out["spans"].get<long long>() > 0 &&
                     out["kit"].get<bool>();
        if (saved) {
            const std::string script = narration_script(world, number).first;
            if (!script.empty() && !package_matches(plan, script)) {
                saved = false;
                stale = true;
            }
        }
        if (const std::optional<Json> manifest = load(plan / kv::episode_files::MANIFEST);
            manifest && manifest->is_object()) {
            std::string source = text_of(*manifest, "source");
            if (source.empty()) source = text_of(*manifest, "writer");
            out["source"] = source;
        }
        if (const std::optional<Json> v = verdict(plan)) {
            out["note"] = text_of(*v, "note");
            out["reading"] = text_of(*v, "reading");
            if (const std::string judge = text_of(*v, "judge"); !judge.empty()) {
                out["judge"] = judge;
                out["judge_next"] = text_of(*v, "judge_next");
            }
            const double script_time = kv::fs::mtime(plan / "script.txt");
            const double verdict_time = kv::fs::mtime(plan / ATTACH_REPORT);
            // A script.txt more than a second newer than the verdict means the folder was written
            // after that attempt, so its failure no longer counts: 102.0 against 100.0 supersedes,
            // 100.6 does not.
            const bool superseded = script_time >= 0.0 && verdict_time >= 0.0 && script_time > verdict_time + 1.0;
            const Json* was_saved = kv::json::member(&*v, "saved");
            // Anything but a boolean true in `saved`, a missing member included, withdraws the
            // saved state even when the tables on disk look complete.
            if (!(was_saved && was_saved->is_boolean() && was_saved->get<bool>()) && !superseded) {
                saved = false;
                const Json* f = kv::json::member(&*v, "failing");
                failing = f && f->is_array() ? *f : Json::array();
            }
        }
        // Stored only here, so an exception on the way leaves the default false rather than a
        // half-checked true.
        out["saved"] = saved;
    } catch (...) {
        // a half-written folder reads as what could be read so far
    }
    if (stale) out["stale"] = true;
    out["failing"] = failing;
    return out;
}

Json plan_judge_note(const fs::path& ep_dir) {
    const std::optional<Json> v = verdict(ep_dir / "plan");
    const std::string judge = v ? text_of(*v, "judge") : "";
    if (judge.empty()) return nullptr;
    return Json{{"judge", judge}, {"judge_next", text_of(*v, "judge_next")}};
}

bool _judged_by_this_version(const fs::path& ep_dir) {
    const double verdict_time = kv::fs::mtime(ep_dir / "plan" / ATTACH_REPORT);
    const double narration_time = kv::fs::mtime(narration_of(ep_dir));
    // Equal times count as judged; a verdict older than the narration does not speak for the text
    // now attached.
    if (verdict_time < 0.0 || narration_time < 0.0 || verdict_time < narration_time) return false;
    const std::optional<Json> v = verdict(ep_dir / "plan");
    return v && text_of(*v, "version") == program_version();
}

std::string _plan_version(const fs::path& plan_dir) {
    const std::optional<Json> v = verdict(plan_dir);
    return v ? text_of(*v, "version") : "";
}

Json _saved_tables(const fs::path& plan_dir) {
    Json out = Json::object();
    for (const char* name : {"spans", "zones", "chapters", "kit"}) {
        std::optional<Json> v = load(plan_dir / (std::string(name) + ".json"));
        // All four or nothing: if spans and zones load but chapters is [], the two already
        // gathered are dropped with it.
        if (!v || !kv::json::truthy(*v)) return Json::object();
        out[name] = std::move(*v);
    }
    return out;
}

bool _plan_made_by_older_program(const fs::path& ep_dir) {
    const fs::path plan = ep_dir / "plan";
    const std::optional<Json> v = verdict(plan);
    if (!v || text_of(*v, "source") != "made from the script") return false;
    // Versions are compared as text for equality, so a different stamp counts, be it higher, lower
    // or missing.
    if (text_of(*v, "version") != program_version()) return true;
    const Json* complete = kv::json::member(&*v, "reading_complete");
    // Within the same version, an incomplete reading is a reason to remake the plan until
    // `reading_asked_again` carries this version; from then on this test no longer answers true.
    if (complete && complete->is_boolean() && !complete->get<bool>() &&
        text_of(*v, "reading_asked_again") != program_version())
        return true;
    const fs::path reading = plan / std::string(kvbase::reading::READING_FILE);
    if (!kv::fs::exists(reading)) return false;
    const std::optional<Json> r = load(reading);
    if (!r || !r->is_object()) return false;
    const Json* version = kv::json::member(&*r, "version");
    // Without a reading file, or with an unreadable one, the plan stands; a readable one whose
    // version is missing, not an integer or different makes the plan outdated.
    return !(version && version->is_number_integer() && version->get<long long>() == kvbase::reading::READING_VERSION);
}

bool _film_finished(const fs::path& ep_dir) {
    const double film = kv::fs::mtime(ep_dir / "output" / kv::episode_files::VIDEO);
    const double narration = kv::fs::mtime(narration_of(ep_dir));
    // Both files must have a time, and a film exactly as old as the narration counts as finished.
    return film >= 0.0 && narration >= 0.0 && film >= narration;
}

}  // namespace ui::paste
