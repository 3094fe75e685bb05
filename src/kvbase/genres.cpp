/*
 * Turns a genre name or file path into one flat JSON profile with the same base keys wherever it
 * came from. load picks the built-in default or a file, parses it, passes a nested document
 * through project, checks the required keys, and lays the result over a copy of the default.
 * project converts fractions of an episode into numbered chunk ranges with _chunk_span, and
 * gathers scattered texts into single strings with _join. The default object is the only shared
 * state and is never altered. Faults leave as KVError, and those raised during projection gain the
 * file's path on the way out.
 */
#include "kvbase/genres.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"

namespace kvbase::genres {

namespace stdfs = std::filesystem;
using genre_profile::literal;

namespace {

// A nested value the projection cannot read; `load` names the file when it reports it.
[[noreturn]] void unreadable(const std::string& detail) {
    // Helpers deep in the projection know the field but not the file, so the detail here holds
    // only the field. load catches the error and puts the path in front.
    throw errors::KVError("the genre profile is not in the documented format", detail,
                          "rewrite it in the documented format - genres/PROFILE_FORMAT.md, and "
                          "genres/sleep_documentary.json as a worked example");
}

using kv::json::member;
using kv::json::truthy;

// "%s" of a value: a text as it stands, anything else in literal form.
std::string py_str(const Json& v) {
    // literal would put quotes round a text, and these strings go into running prose, so texts
    // bypass it.
    return v.is_string() ? v.get<std::string>() : literal(v);
}

// A text read from the profile: "" when absent or null.
std::string text_of(const Json* v) {
    return v == nullptr || v->is_null() ? std::string() : py_str(*v);
}

// A nested block: an empty object when absent or empty; anything else must be an object.
Json block_of(const Json* v, std::string_view name) {
    // Returns a copy, so a caller can take members of the result without caring whether the block
    // existed. An absent optional block then reads like one with no keys.
    if (!truthy(v)) return Json::object();
    if (!v->is_object()) unreadable(fmt::format("{} is not an object but {}", name, literal(*v)));
    return *v;
}

// A nested list: empty when absent or empty; anything else must be a list.
Json list_of(const Json* v, std::string_view name) {
    if (!truthy(v)) return Json::array();
    if (!v->is_array()) unreadable(fmt::format("{} is not a list but {}", name, literal(*v)));
    return *v;
}

// Null and absent both read as 0.0. Numbers written as text are accepted, so "0.25" and 0.25 give
// the same result.
double fraction_of(const Json* v, const std::string& name) {
    if (v == nullptr || v->is_null()) return 0.0;
    if (v->is_number() && !v->is_boolean()) {
        double d = v->get<double>();
        if (std::isfinite(d)) return d;
    } else if (v->is_string()) {
        auto p = kv::text::parse_float(v->get_ref<const std::string&>());
        if (p.value && std::isfinite(*p.value)) return *p.value;
    }
    // Reached by text that does not parse, by values of other types, and by numbers that are not
    // finite, which fall out of the branches above.
    unreadable(fmt::format("{} is not a fraction but {}", name, literal(*v)));
}

// The built-in default and the projection both make their rows here, which keeps the two arcs in
// one shape. Both ends are chunk numbers counted from one, and both are included.
Json arc_row(long long from, long long to, std::string purpose) {
    Json row = Json::object();
    row["from"] = from;
    row["to"] = to;
    row["purpose"] = std::move(purpose);
    return row;
}

}  // namespace

// A genre folder from the configuration replaces the program's own folder; the two are not
// searched together.
std::filesystem::path GENRE_DIR() {
    const std::string own = config::own_folders().genres;
    return own.empty() ? stdfs::path(config::PROGRAM_DIR()) / "genres" : stdfs::path(own);
}

Loaded load(std::string_view name_or_path) {
    return load(name_or_path, GENRE_DIR());
}

std::vector<std::string> available() {
    return available(GENRE_DIR());
}

// Built on the first call and shared by reference after that. It is already in the flat shape, so
// it never goes through project, and load copies it before laying a file over it.
const Json& BUILTIN_DEFAULT() {
    static const Json value = [] {
        Json d = Json::object();
        d["name"] = "default";
        d["title"] = "Long-form narrated video";
        d["premise"] =
            "A single continuous piece of narration, delivered in one voice, over a montage of stock "
            "footage. "
            "The narration is written in numbered chunks; each chunk is one paragraph and one recording.";
        d["voice"] =
            "NOT CONFIGURED. Describe the narrator here: person, tense, warmth, sentence length, what the "
            "listener is doing while they listen. Until this is filled in the writer has no house style to "
            "hold "
            "to and every episode will sound like a different show.";
        d["cadence"] =
            "NOT CONFIGURED. Describe the signature rhythm of a chunk - how it opens, how it ends, what it "
            "does "
            "with its key fact.";
        // The rows cover chunks 1 to 220 without a gap or overlap, and the last one holds chunk
        // 220 alone. Keep that when changing a boundary: the end of one row and the start of the
        // next move together.
        Json arc = Json::array();
        arc.push_back(arc_row(1, 6, "Open in scene. Establish where the listener is."));
        arc.push_back(arc_row(7, 150, "The body. One subject at a time, a few chunks each."));
        arc.push_back(arc_row(151, 195, "The turn. The piece begins to close."));
        arc.push_back(arc_row(196, 210, "The descent. Chunks shorten, the voice slows."));
        arc.push_back(arc_row(211, 219, "Very short chunks, ten to twenty-five words."));
        arc.push_back(arc_row(220, 220, "The closing line. One or two words."));
        d["arc"] = std::move(arc);
        d["subject_rules"] =
            "A subject is a thing the footage can actually show and the narration actually names. Name "
            "subjects "
            "with the plain words the narration uses, so the montage can find them.";
        d["final_chunk_text"] = "Goodnight.";
        // These lists are empty but present, so a flat file that leaves them out still yields a
        // result with the keys.
        d["forbidden_words"] = Json::array();
        d["style_notes"] = Json::array();
        d["stopwords_extra"] = Json::array();
        return d;
    }();
    return value;
}

// The start is the truncated product plus one and the end is the truncated product, so neighbours
// that share a fraction meet without overlapping. With 220 chunks, 0 to 0.03 gives 1-6, 0.03 to
// 0.25 gives 7-55, and a span from 0.25 starts at 56.
std::pair<long long, long long> _chunk_span(double from_pct, double to_pct, long long chunks) {
    // Truncation makes the boundaries land where the profiles describe them: 0.03 of 220 is chunk 6.
    auto trunc_clamped = [](double x) {
        // Converting a double outside the range of long long is undefined, so the value is bounded
        // first. The limit is well inside that range and leaves room for the plus one. An infinite
        // product takes the limit of its sign, and NaN takes the lower one.
        double t = std::trunc(x);
        if (!std::isfinite(t)) return t > 0 ? 9.0e15 : -9.0e15;
        return std::clamp(t, -9.0e15, 9.0e15);
    };
    long long start = static_cast<long long>(trunc_clamped(from_pct * static_cast<double>(chunks))) + 1;
    long long end = static_cast<long long>(trunc_clamped(to_pct * static_cast<double>(chunks)));
    if (start < 1) start = 1;
    if (end > chunks) end = chunks;
    // This comes after the cap so that the end is never before the start. From 0.5 to 0.5 of 220
    // computes 111 and 110, and comes out as the single chunk 111. With zero chunks the result is
    // 1-1.
    if (end < start) end = start;
    return {start, end};
}

std::string _join(const std::vector<Json>& parts) {
    std::vector<std::string> kept;
    for (const auto& part : parts) {
        // Empty pieces are dropped before joining, and blank ones after stripping, so an optional
        // text that is absent leaves no doubled space.
        if (!truthy(&part)) continue;
        std::string s = kv::text::strip(py_str(part));
        if (!s.empty()) kept.push_back(std::move(s));
    }
    return kv::text::join(" ", kept);
}

std::filesystem::path _profile_path(const std::filesystem::path& genre_dir, std::string_view name) {
    return genre_dir / fmt::format("{}.json", name);
}

// Both keys must be present for a file to count as nested; with only one it is treated as flat.
// Their values are not looked at, so the version number is not checked here.
bool is_nested(const Json& data) {
    return data.is_object() && data.contains("schema_version") && data.contains("structure");
}

// Builds a new flat object and leaves its input unchanged, throwing KVError at the first value it
// cannot read. The blocks are held as local copies because later member lookups point into them.
Json project(const Json& data) {
    const Json structure = block_of(member(&data, "structure"), "structure");
    long long chunks = 0;
    // The count stays 0 when absent, which also suppresses the closing row further down. A text
    // such as "220" is accepted through whole_number.
    if (const Json* cc = member(&structure, "chunk_count"); truthy(cc)) {
        auto n = genre_profile::whole_number(*cc);
        if (!n) unreadable(fmt::format("structure.chunk_count is not a number but {}", literal(*cc)));
        chunks = *n;
    }

    const Json voice = block_of(member(&data, "voice"), "voice");
    const Json arc = block_of(member(&data, "arc"), "arc");
    const Json subject = block_of(member(&data, "subject"), "subject");
    const Json ending = block_of(member(&data, "ending"), "ending");
    const Json final_chunk = block_of(member(&ending, "final_chunk"), "ending.final_chunk");
    const Json opening = block_of(member(&data, "opening"), "opening");

    // Rows are added as phases, then ending stages, then the closing chunk. The closing step
    // adjusts the last row, so this order matters.
    Json rows = Json::array();
    // The entry's name is passed along only for the error text. An entry with neither fraction
    // reads as 0 to 0 and lands on chunk 1.
    auto span_of = [&](const Json& entry, const std::string& name) {
        return _chunk_span(fraction_of(member(&entry, "from_pct"), "from_pct of " + name),
                           fraction_of(member(&entry, "to_pct"), "to_pct of " + name), chunks);
    };

    std::size_t i = 0;
    for (const auto& phase : list_of(member(&arc, "phases"), "arc.phases")) {
        ++i;
        std::string name = fmt::format("arc.phases entry {}", i);
        if (!phase.is_object()) unreadable(fmt::format("{} is not an object but {}", name, literal(phase)));
        auto [from, to] = span_of(phase, name);
        rows.push_back(arc_row(from, to, text_of(member(&phase, "brief"))));
    }

    i = 0;
    for (const auto& stage : list_of(member(&ending, "stages"), "ending.stages")) {
        ++i;
        std::string name = fmt::format("ending.stages entry {}", i);
        if (!stage.is_object()) unreadable(fmt::format("{} is not an object but {}", name, literal(stage)));
        auto [from, to] = span_of(stage, name);
        std::string purpose = text_of(member(&stage, "brief"));
        const Json* words = member(&stage, "words_per_chunk");
        // Only a list of exactly two values adds the sentence; other shapes are ignored without an
        // error. A brief of "Slow down." with [10, 25] becomes "Slow down. Chunks here are 10-25
        // words."
        if (words != nullptr && words->is_array() && words->size() == 2)
            purpose = fmt::format("{} Chunks here are {}-{} words.", purpose, py_str((*words)[0]),
                                  py_str((*words)[1]));
        rows.push_back(arc_row(from, to, std::move(purpose)));
    }

    // The last chunk belongs to the closing row alone.
    if (!rows.empty() && chunks != 0 && !final_chunk.empty()) {
        Json& last = rows.back();
        // With 220 chunks, a last row of 211-220 is cut to 211-219 and the closing row takes 220.
        // A row that already starts at the final chunk is left alone, since cutting it would put
        // its end before its start.
        if (last["to"].get<long long>() >= chunks && last["from"].get<long long>() < chunks)
            last["to"] = chunks - 1;
        const Json* limit = member(&final_chunk, "max_words");
        std::string never = truthy(limit) ? fmt::format("Never more than {} words.", py_str(*limit)) : "";
        // Adding a row can move the array's storage, so the reference to the previous last row
        // must not be used after this. An empty word limit sentence is dropped by _join.
        rows.push_back(
            arc_row(chunks, chunks, _join({Json(text_of(member(&final_chunk, "text_rule"))), Json(never)})));
    }

    std::vector<std::string> kinds;
    i = 0;
    for (const auto& kind : list_of(member(&subject, "kinds"), "subject.kinds")) {
        ++i;
        if (!kind.is_object())
            unreadable(fmt::format("subject.kinds entry {} is not an object but {}", i, literal(kind)));
        const Json* id = member(&kind, "id");
        // Gives entries such as "id = definition", later joined with "; " into the subject rules.
        // A kind without an id shows "?" in its place.
        kinds.push_back(
            fmt::format("{} = {}", id != nullptr ? py_str(*id) : "?", text_of(member(&kind, "definition"))));
    }

    Json notes = Json::array();
    auto add_notes = [&](const Json* list, std::string_view name, std::string_view lead) {
        // The lead keeps the sense of an entry once the separate lists become one: without it, a
        // forbidden item and a permitted one would read alike.
        for (const auto& item : list_of(list, name)) notes.push_back(fmt::format("{}{}", lead, py_str(item)));
    };
    add_notes(member(&voice, "forbidden"), "voice.forbidden", "Never: ");
    add_notes(member(&voice, "permitted"), "voice.permitted", "Allowed: ");
    add_notes(member(&opening, "forbidden"), "opening.forbidden", "Never open with: ");
    // The profile's own notes come last and are kept as they are, with no lead and no conversion
    // to text.
    for (const auto& item : list_of(member(&data, "notes"), "notes")) notes.push_back(item);

    auto text = [](const Json& obj, std::string_view key) { return Json(text_of(member(&obj, key))); };

    // Sets every key the built-in default has, using empty texts or lists where the profile is
    // silent. The default's wording therefore never shows through in a projected profile.
    Json flat = Json::object();
    flat["name"] = text(data, "id");
    flat["title"] = text(data, "display_name");
    flat["premise"] = _join({text(data, "summary"), text(arc, "shape")});
    flat["voice"] = _join({text(voice, "register"), text(voice, "person"), text(voice, "tense"),
                           text(voice, "sentence_shape")});
    flat["cadence"] = text(voice, "signature_cadence");
    flat["arc"] = std::move(rows);
    flat["subject_rules"] =
        _join({text(subject, "definition"), text(subject, "naming_rule"), Json(kv::text::join("; ", kinds))});
    flat["final_chunk_text"] = text(final_chunk, "example");
    flat["forbidden_words"] = list_of(member(&voice, "banned_words"), "voice.banned_words");
    flat["style_notes"] = std::move(notes);
    flat["stopwords_extra"] = list_of(member(&subject, "extra_stopwords"), "subject.extra_stopwords");
    // This key and the next are not in the built-in default, so a result made from it or from a
    // flat file may lack them.
    flat["tunables"] = block_of(member(&data, "tunables"), "tunables");
    // The whole nested document travels along, so details the flat keys leave out can still be
    // reached.
    flat["profile"] = data;
    return flat;
}

std::vector<std::string> available(const std::filesystem::path& genre_dir) {
    std::vector<std::string> names{"default"};
    for (const auto& entry : kv::fs::list_dir(genre_dir))
        if (entry.size() >= 5 && entry.compare(entry.size() - 5, 5, ".json") == 0)
            names.push_back(entry.substr(0, entry.size() - 5));
    // unique removes only neighbouring duplicates, so sorting must come first. A default.json in
    // the folder would otherwise list "default" twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// One line for a listing. A missing name shows as "?", and a missing or blank title as "no title".
std::string describe(const Json& profile) {
    const Json* name = member(&profile, "name");
    const Json* title = member(&profile, "title");
    std::string t = title != nullptr ? kv::text::strip(py_str(*title)) : "";
    return fmt::format("{} - {}", name != nullptr ? py_str(*name) : "?", t.empty() ? "no title" : t);
}

// Returns the finished profile with its source, which is the file's path or the built-in marker.
// The order is fixed: find, read, parse, project if nested, check required keys, then lay over the
// default. Checking after the overlay would let default values hide missing keys.
Loaded load(std::string_view name_or_path, const std::filesystem::path& genre_dir) {
    std::string name = kv::text::strip(name_or_path);
    if (name.empty()) name = "default";
    // The profiles that exist: the built-in "default" stands for the genre in force, so it is no choice.
    auto names = [&] {
        // Runs only when an error message is being built, so a successful load does not list the
        // folder.
        std::vector<std::string> files = available(genre_dir);
        std::erase(files, std::string("default"));
        return kv::text::join(", ", files);
    };

    stdfs::path path;
    // A ".json" ending in any letter case, or a slash anywhere, makes this a path taken from the
    // working folder; other names are looked up in the genre folder. So "default.json" means a
    // file and never the built-in profile.
    if (kv::text::endswith(kv::text::lower(name), ".json") || name.find('/') != std::string::npos) {
        path = stdfs::absolute(stdfs::path(name)).lexically_normal();
        if (!kv::fs::exists(path))
            throw errors::KVError("the genre profile does not exist", path.string(),
                                  "point format.genre at a file that exists, or use a name from: " + names());
    } else {
        // A default.json in the genre folder takes precedence over the built-in profile, which is
        // returned directly without the checks below.
        if (name == "default" && !kv::fs::exists(_profile_path(genre_dir, "default")))
            return {BUILTIN_DEFAULT(), std::string(BUILTIN_SOURCE)};
        path = _profile_path(genre_dir, name);
        if (!kv::fs::exists(path))
            throw errors::KVError(
                fmt::format("there is no genre profile called {}", kv::text::repr(name)),
                "looked for " + path.string(),
                fmt::format("set format.genre in your settings to one of these   (available: {})", names()));
    }
    const std::string source = path.string();

    std::string why;
    // A pipe among the profiles (the working folder is searched too) would hold the read up for ever.
    if (const std::string kind = kv::fs::not_a_plain_file(path); !kind.empty())
        why = "it is " + kind + ", not a file";
    // The reason text is shared: if the check above filled it, the read is skipped and the empty
    // result leads to the same error as a failed read.
    auto bytes = why.empty() ? kv::fs::read_bytes(path, &why) : std::nullopt;
    if (!bytes)
        throw errors::KVError(
            "the genre profile cannot be read", fmt::format("{}: {}", source, why),
            "make it a file you can read, or switch genre: set format.genre in your settings to another one");
    auto parsed = kv::json::try_parse(*bytes, {.bom = kv::json::Bom::allow});
    if (!parsed)
        throw errors::KVError(
            "the genre profile is not valid JSON", fmt::format("{}: {}", source, parsed.error),
            "fix the JSON in that file, or switch genre: set format.genre in your settings to another one");
    Json value = std::move(parsed.value);
    // A list or a bare value is valid JSON too, so it has to be refused separately, before keys
    // are looked up.
    if (!value.is_object()) {
        std::vector<std::string> keys(REQUIRED.begin(), REQUIRED.end());
        throw errors::KVError("the genre profile is not a JSON object", source,
                              "rewrite it as an object with the keys: " + kv::text::join(", ", keys));
    }
    if (is_nested(value)) {
        try {
            value = project(value);
        } catch (const errors::KVError& e) {
            // Keeps the message and the fix and adds the file to the reason, because project never
            // learns where its data came from.
            throw errors::KVError(e.what(), fmt::format("{}: {}", source, e.why()), e.fix());
        }
    }

    std::vector<std::string> missing;
    for (auto key : REQUIRED)
        if (!truthy(member(&value, key))) missing.emplace_back(key);
    if (!missing.empty()) {
        const Json* given = member(&value, "name");
        // Prefers the name written in the file and falls back to the one asked for.
        std::string shown = given != nullptr ? literal(*given) : kv::text::repr(name);
        throw errors::KVError(
            fmt::format("the genre profile {} is incomplete", shown),
            "it has no " + kv::text::join(", ", missing),
            fmt::format("add those keys to {}, or rewrite it in the documented format - "
                        "genres/PROFILE_FORMAT.md, and genres/sleep_documentary.json as a worked example",
                        source));
    }

    // Lay the file over the default: whole values replace, the default's keys keep their order.
    Json result = BUILTIN_DEFAULT();
    // Values are not merged: a file with a three-row arc replaces all six default rows. Keys the
    // default does not know are kept as well.
    for (auto& [key, v] : value.items()) result[key] = v;
    return {std::move(result), source};
}

}  // namespace kvbase::genres
