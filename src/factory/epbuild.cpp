/*
 * Turns a written plan folder into an installed episode folder, or stops with a reason and the
 * command to run next. build() reads the script and tables into memory and puts them through the
 * gates before it writes anything to the episode folder, so a refused plan leaves that folder as
 * it was. The chunk count from the first gate bounds the span, zone and chapter gates, and the
 * card rows made by the span gate feed both spec.json and the map. Plan files, toolkit, kit
 * document and preflight then follow in that order, each step relying on what the earlier ones put
 * in the folder. The script and span functions throw Refusal, which the span gate turns into the
 * Stop that build() reports.
 */
#include "factory/epbuild.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/proc.h"
#include "factory/build_kit.h"
#include "factory/files.h"
#include "factory/kv_write.h"
#include "factory/make_wrappers.h"
#include "factory/script_text.h"
#include "factory/visual_map.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"

namespace factory::epbuild {
namespace stdfs = std::filesystem;
namespace st = factory::script_text;

namespace {

constexpr double KIT_GRACE = 2.0;  // seconds of slack between file dates, as every freshness test has

// Null, zero in either number form, and an empty list or object count as false, so flags in the
// tables need not be real booleans.
bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return true;
}

// A string comes back bare, without JSON quotes, and null as empty text. Anything else is its JSON
// form, so the number 7 gives "7" and true gives "true".
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return kv::json::dumps(v);
}

// A whole number from a number or a text of digits; nothing otherwise.
std::optional<long> whole(const Json& v) {
    if (v.is_number_integer()) return v.get<long>();
    // The cast drops the fraction toward zero, so 3.9 becomes 3 rather than being refused.
    if (v.is_number_float()) return static_cast<long>(v.get<double>());
    if (v.is_string()) {
        std::string s = st::strip(v.get<std::string>());
        // Nine characters, sign included, is the limit: the largest value, 999999999, fits a
        // 32-bit long, so the std::stol below cannot overflow.
        if (s.empty() || s.size() > 9) return std::nullopt;
        std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        // A lone sign has no digits, and std::stol would throw on it.
        if (i == s.size()) return std::nullopt;
        for (std::size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return std::nullopt;
        return std::stol(s);
    }
    return std::nullopt;
}

// Puts a span record into the positional form that expand_spans reads by index: 0 start, 1 name, 2
// footage, 3 and 4 the first two queries, 5 ambient, 6 people, 7 categories, 8 pictured, 9 apart,
// 10 further queries. A change of order here must be made there too. `pos` counts from 0, the
// messages from 1.
Json tuple_of(const Json& span, std::size_t pos) {
    if (!span.is_object()) throw Refusal(fmt::format("span {} is not a record", pos + 1));
    auto start = span.contains("start") ? whole(span["start"]) : std::nullopt;
    if (!start) throw Refusal(fmt::format("span {} has no whole-number start", pos + 1));
    Json queries = Json::array();
    if (span.contains("queries") && span["queries"].is_array()) queries = span["queries"];
    // Positions 3 and 4 must both be filled, so a single query is doubled: ["fog"] becomes ["fog",
    // "fog"], and an empty list becomes two empty texts. expand_spans later drops the repeat and
    // the blanks.
    Json padded = queries;
    while (padded.size() < 2) padded.push_back(padded.empty() ? Json("") : padded[0]);
    Json categories = Json::array();
    if (span.contains("categories") && span["categories"].is_array())
        for (const auto& c : span["categories"]) categories.push_back(text_of(c));
    Json further = Json::array();
    for (std::size_t i = 2; i < padded.size(); ++i) further.push_back(text_of(padded[i]));
    auto flag = [&](const char* key) { return span.contains(key) && truthy(span[key]); };
    // A false or null value becomes empty text, while a plain true becomes the text "true".
    std::string apart = span.contains("apart") && truthy(span["apart"]) ? text_of(span["apart"]) : "";
    return Json::array({*start, span.value("name", Json(nullptr)),
                        span.contains("footage") ? span["footage"] : Json(""), padded[0], padded[1],
                        flag("ambient"), flag("people"), categories, flag("pictured"), apart, further});
}


std::string json_text(const Json& value, int indent, bool final_newline) {
    kv::json::DumpOptions opts;
    opts.indent = indent;
    opts.ensure_ascii = true;
    return kv::json::dumps(value, opts) + (final_newline ? "\n" : "");
}

std::string join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
}

}  // namespace

// Joins the named part files into one script and answers it only if it passes the checks below.
// They run from structure to wording, and the first failure throws Refusal, so a caller hears of
// one problem at a time.
std::string assemble_script(const stdfs::path& script_dir, int number,
                            const std::vector<std::string>& names) {
    std::vector<std::string> parts;
    for (const auto& name : names) {
        // The name is joined to script_dir as a path, so this must come before the read: "../x"
        // would otherwise climb out of the folder.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            throw Refusal(fmt::format("{} is not the name of a part file", name));
        auto bytes = kv::fs::read_bytes(script_dir / name);
        if (!bytes) throw Refusal(fmt::format("part file {} of episode {} is missing", name, number));
        parts.push_back(kv::fs::universal_newlines(*bytes));
    }
    std::string text = st::assemble(parts);
    st::Chunks chunks = st::parse_chunks(text);
    if (chunks.numbers.empty()) throw Refusal(fmt::format("episode {} has no CHUNK headers at all", number));
    // Numbers must run 1, 2, 3 without gap or repeat. With 1, 2, 4 the loop stops at index 2 and
    // reports CHUNK 4 where CHUNK 3 was expected. After it, index + 1 is the chunk's number, which
    // the later messages rely on.
    for (std::size_t i = 0; i < chunks.numbers.size(); ++i) {
        if (chunks.numbers[i] != static_cast<int>(i) + 1)
            throw Refusal(fmt::format("chunk numbering breaks at CHUNK {}: CHUNK {} was expected there",
                                      chunks.numbers[i], i + 1));
    }
    int n = static_cast<int>(chunks.numbers.size());
    if (n != FIXED_CHUNKS)
        throw Refusal(fmt::format("need exactly {} chunks, the script has {}", FIXED_CHUNKS, n));
    for (int k = 0; k < n; ++k) {
        const std::string& body = chunks.bodies[static_cast<std::size_t>(k)];
        if (body.empty()) throw Refusal(fmt::format("CHUNK {} is empty", k + 1));
        // Plain char may be signed, in which case bytes from 0x80 up are negative and would slip
        // past the comparison without the cast. Every byte of a multi-byte UTF-8 character is in
        // that range.
        for (char c : body)
            if (static_cast<unsigned char>(c) >= 0x80)
                throw Refusal(fmt::format("CHUNK {} holds a character outside plain ASCII", k + 1));
    }
    // The total is taken over the chunk bodies together, not per chunk, and both ends of the band
    // are allowed.
    int words = 0;
    for (const auto& body : chunks.bodies) words += st::count_words(body);
    if (words < FIXED_WORDS_MIN || words > FIXED_WORDS_MAX)
        throw Refusal(fmt::format("the script has {} words, but the band is {}-{}", words, FIXED_WORDS_MIN,
                                  FIXED_WORDS_MAX));
    // Kept outside the chunk loop so that the last sentence of one chunk is also compared with the
    // first of the next; the message then names the later chunk. Only neighbours are compared,
    // ignoring ASCII case, so a sentence may return after a different one.
    std::string previous;
    for (int k = 0; k < n; ++k) {
        for (const auto& sentence : st::split_sentences(chunks.bodies[static_cast<std::size_t>(k)])) {
            std::string key = st::ascii_lower(sentence);
            if (!previous.empty() && key == previous)
                throw Refusal(
                    fmt::format("CHUNK {} repeats a sentence back to back: \"{}\"", k + 1, sentence));
            previous = key;
        }
    }
    return text;
}

// Spans may come as records or as lists already in positional form, even mixed. Lists pass through
// unchecked, which is why expand_spans tests size, start and name again.
Json spans_to_tuples(const Json& spans) {
    Json out = Json::array();
    if (!spans.is_array()) throw Refusal("the spans are not a list");
    for (std::size_t i = 0; i < spans.size(); ++i)
        out.push_back(spans[i].is_array() ? spans[i] : tuple_of(spans[i], i));
    return out;
}

// Gives one row per chunk: a span holds from its start up to the chunk before the next span's
// start, and the last one holds to the end. With starts 1, 4, 6 and 7 chunks, the spans cover 1-3,
// 4-5 and 6-7.
Json expand_spans(const Json& spans, int chunk_count) {
    Json tuples = spans_to_tuples(spans);
    if (tuples.empty()) throw Refusal("there are no spans, so no chunk has a card");
    std::vector<long> starts;
    for (std::size_t i = 0; i < tuples.size(); ++i) {
        const Json& t = tuples[i];
        if (!t.is_array() || t.size() < 2) throw Refusal(fmt::format("span {} is not a span", i + 1));
        auto start = whole(t[0]);
        if (!start) throw Refusal(fmt::format("span {} has no whole-number start", i + 1));
        if (!t[1].is_string() || st::strip(t[1].get<std::string>()).empty())
            throw Refusal(fmt::format("span {} (chunk {}) has no name", i + 1, *start));
        starts.push_back(*start);
    }
    // This check and the two after it together ensure that each chunk falls to exactly one span:
    // the first begins at 1, the starts strictly rise, and the last lies inside the episode.
    if (starts[0] != 1)
        throw Refusal(fmt::format("the first span starts at chunk {}, not at chunk 1", starts[0]));
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // An equal start is refused as well, since the earlier span would then cover no chunk and
        // leave its card without a row.
        if (starts[i] <= starts[i - 1])
            throw Refusal(
                fmt::format("span {} starts at chunk {}, which is not after the start of the span before it "
                            "(chunk {})",
                            i + 1, starts[i], starts[i - 1]));
    }
    // Testing the last start is enough, because the starts are known to rise by now.
    if (starts.back() > chunk_count)
        throw Refusal(fmt::format("span {} starts at chunk {}, past the episode's last chunk {}",
                                  starts.size(), starts.back(), chunk_count));
    Json rows = Json::array();
    for (std::size_t i = 0; i < tuples.size(); ++i) {
        const Json& t = tuples[i];
        // A list span may be shorter than eleven entries. A missing position reads as null, which
        // the uses below turn into empty text, false or an empty list.
        auto at = [&](std::size_t k) { return k < t.size() ? t[k] : Json(nullptr); };
        std::string name = t[1].get<std::string>();
        std::string footage = text_of(at(2));
        Json queries = Json::array();
        std::set<std::string> seen;
        // Keeps the first appearance of each query in order, after stripping: "fog", "fog ", "",
        // "harbour" leaves "fog" and "harbour".
        auto add = [&](const Json& q) {
            std::string s = st::strip(text_of(q));
            if (!s.empty() && seen.insert(s).second) queries.push_back(s);
        };
        add(at(3));
        add(at(4));
        // `at` answers by value; the range-for binds that temporary directly, so it lives until
        // the loop ends.
        if (at(10).is_array())
            for (const auto& q : at(10)) add(q);
        Json categories = at(7).is_array() ? at(7) : Json::array();
        // Counts spans, not chunks, so all rows of one span share the same idx and card folder.
        int idx = static_cast<int>(i) + 1;
        long first = starts[i];
        // With starts 1 and 4, the first span ends at 4 - 1 = 3; the last span has no successor
        // and ends at chunk_count.
        long last = i + 1 < starts.size() ? starts[i + 1] - 1 : chunk_count;
        for (long c = first; c <= last; ++c) {
            Json row = Json::object();
            row["chunk"] = c;
            row["idx"] = idx;
            row["name"] = name;
            row["dir"] = visual_map::card_dir(idx, footage, name);
            row["footage"] = footage;
            row["queries"] = queries;
            row["ambient"] = truthy(at(5));
            row["people"] = truthy(at(6));
            row["pictured"] = truthy(at(8));
            row["categories"] = categories;
            row["apart"] = text_of(at(9));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Takes the script apart and writes it anew, adding each text to the end of its chunk after one
// space. Blank additions change nothing, and additions for a number the script does not have are
// ignored without an error.
std::string append_to_chunks(const std::string& script, const std::map<int, std::string>& additions) {
    st::Chunks chunks = st::parse_chunks(script);
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < chunks.numbers.size(); ++i) {
        std::string body = chunks.bodies[i];
        auto it = additions.find(chunks.numbers[i]);
        if (it != additions.end() && !st::strip(it->second).empty())
            body += (body.empty() ? "" : " ") + st::strip(it->second);
        parts.push_back(fmt::format("CHUNK {}\n{}\n", chunks.numbers[i], body));
    }
    // Each part already ends in a newline, so the separator makes an empty line between chunks
    // before the whole goes to assemble as a single part.
    return st::assemble({join(parts, "\n")});
}

namespace {

// One build as its steps see it: the options, the package's folder and the episode's number.
struct Build {
    // Held by reference: the options must outlive the Build, as they do within one build() call.
    const BuildOptions& options;
    stdfs::path plan;
    int number = 0;

    void say(const std::string& line) const {
        if (options.say) options.say(line);
    }
    std::string again() const {
        return number > 0 ? fmt::format("episode build {}", number) : std::string("episode build N");
    }
    // A gate's refusal: its FAILED line said, the stop to throw returned.
    Stop refuse(const std::string& gate, const std::string& why, const std::string& file) const {
        // The line is said here but the Stop is only returned, so the call must stand behind
        // `throw`; without it the build would say FAILED and carry on.
        say(fmt::format("  gate {:<16} FAILED", gate));
        return Stop(fmt::format("episode {} did not pass the builder's gates", number), why,
                    fmt::format("fix it in plan/{}, then: {}", file, again()));
    }
};

// The tables of the package, each refused by name when it is there but cannot be read.
struct Tables {
    Json spans, zones, chapters, kit, footage_rules;
};

// The package's folder, its number (the option, else the manifest's) and its script, each refused when
// missing.
std::string package_script(Build& b) {
    b.plan = stdfs::absolute(b.options.plan_dir).lexically_normal();
    // A path with a trailing slash has an empty last component after normalising. Dropping it
    // matters because build() takes the episode folder's name from the plan's parent.
    if (b.plan.filename().empty()) b.plan = b.plan.parent_path();
    b.number = b.options.number.value_or(0);
    if (!kv::fs::is_dir(b.plan))
        throw Stop("the written package is missing", b.plan.string() + " is not a folder",
                   "write the episode first");

    // A manifest that cannot be read or is not an object counts as empty. That stops the build
    // only when the options give no number.
    Json manifest = Json::object();
    if (auto m = kv::json::try_load(b.plan / kv_write::MANIFEST_FILE); m && m.value.is_object())
        manifest = m.value;
    // The manifest is asked only when the option is absent. An option of 0 does not fall back to
    // it and is refused below.
    if (!b.options.number && manifest.contains("episode_number"))
        b.number = static_cast<int>(whole(manifest["episode_number"]).value_or(0));
    if (b.number <= 0)
        throw Stop("the episode number is not known",
                   b.plan.string() + " has no " + std::string(kv::episode_files::MANIFEST) + " naming it",
                   "pass --episode N to the builder");

    auto script = kv::fs::read_bytes(b.plan / kv_write::SCRIPT_FILE);
    if (!script)
        throw Stop(fmt::format("episode {} has no written script", b.number),
                   (b.plan / kv_write::SCRIPT_FILE).string() + " is missing",
                   fmt::format("episode write {}", b.number));
    return *script;
}

Tables package_tables(const Build& b) {
    // An absent file yields the empty value, while an unreadable one stops the build. So a plan
    // without zones or chapters passes those gates with a count of 0, but one without spans is
    // refused by expand_spans.
    auto table = [&](const char* name, Json empty) {
        stdfs::path p = b.plan / name;
        if (!kv::fs::exists(p)) return empty;
        auto r = kv::json::try_load(p, {kv::json::Bom::allow});
        if (!r)
            throw Stop(fmt::format("episode {} did not pass the builder's gates", b.number),
                       fmt::format("{} cannot be read: {}", name, r.error),
                       fmt::format("fix it in plan/{}, then: {}", name, b.again()));
        return r.value;
    };
    Tables pkg;
    pkg.spans = table(kv_write::SPANS_FILE, Json::array());
    pkg.zones = table(kv_write::ZONES_FILE, Json::array());
    pkg.chapters = table(kv_write::CHAPTERS_FILE, Json::array());
    pkg.kit = table(kv_write::KIT_FILE, Json::object());
    pkg.footage_rules = table(kv_write::FOOTAGE_RULES_FILE, Json::object());
    return pkg;
}

// Gate 1, chunk structure, against the package's own chunk count: the number of chunks.
int gate_chunks(const Build& b, const std::string& script) {
    // The decoded text with unified newlines serves this gate only; install_plan writes the
    // script's bytes as they were read.
    std::string script_text = kv::fs::universal_newlines(kv::fs::decode_utf8(script));
    st::Chunks chunks = st::parse_chunks(script_text);
    if (chunks.numbers.empty())
        throw b.refuse("chunk_structure", "the script has no CHUNK headers", "script.txt");
    for (std::size_t i = 0; i < chunks.numbers.size(); ++i) {
        if (chunks.numbers[i] != static_cast<int>(i) + 1)
            throw b.refuse("chunk_structure",
                           fmt::format("chunk numbering breaks at CHUNK {}: CHUNK {} was expected there",
                                       chunks.numbers[i], i + 1),
                           "script.txt");
        if (chunks.bodies[i].empty())
            throw b.refuse("chunk_structure", fmt::format("CHUNK {} is empty", i + 1), "script.txt");
    }
    // Any count from 1 up is accepted here, unlike the fixed count and word band of
    // assemble_script, and it becomes the upper bound for the gates that follow.
    int n = static_cast<int>(chunks.numbers.size());
    b.say(fmt::format("  gate {:<16} ok: {} chunks", "chunk_structure", n));
    return n;
}

// Gate 2, spans: every chunk carries a card; the card rows.
Json gate_spans(const Build& b, const Tables& pkg, int n) {
    Json rows;
    try {
        // Only Refusal is translated, giving the user the gate's name and the file to mend; other
        // exceptions pass through as they are.
        rows = expand_spans(pkg.spans, n);
    } catch (const Refusal& r) {
        throw b.refuse("spans", r.what(), kv_write::SPANS_FILE);
    }
    b.say(fmt::format("  gate {:<16} ok: {} cards over {} chunks", "spans", pkg.spans.size(), n));
    return rows;
}

// Gate 3, zones: plain folder names, ascending starts inside the episode.
void gate_zones(const Build& b, const Tables& pkg, int n) {
    if (!pkg.zones.is_array()) throw b.refuse("zones", "zones.json is not a list", kv_write::ZONES_FILE);
    long last_start = 0;
    for (std::size_t i = 0; i < pkg.zones.size(); ++i) {
        const Json& z = pkg.zones[i];
        std::string name = z.is_object() && z.contains("name") ? text_of(z["name"]) : "";
        // An entry that is no record, or has no usable start, gets -1 and so fails the range test
        // below.
        long start = (z.is_object() && z.contains("start") ? whole(z["start"]) : std::nullopt).value_or(-1);
        // The writer judges zone names by the same rule, so a name it accepts is one this builds.
        if (auto why = kvbase::write_gates::folder_name_problem(name); !why.empty())
            throw b.refuse(
                "zones",
                fmt::format("zone {} has the name \"{}\", which cannot be a folder under clips/: {}", i + 1,
                            name, why),
                kv_write::ZONES_FILE);
        // Starts must strictly rise but, unlike spans, need not begin at 1: in 10 chunks, 3 and 8
        // pass, while 3 and 3 do not.
        if (start < 1 || start > n || start <= last_start)
            throw b.refuse("zones",
                           fmt::format("zone {} ({}) does not start at a chunk after the zone before it, "
                                       "inside chunks 1-{}",
                                       i + 1, name, n),
                           kv_write::ZONES_FILE);
        last_start = start;
    }
    b.say(fmt::format("  gate {:<16} ok: {} zones", "zones", pkg.zones.size()));
}

// Gate 4, chapters.
void gate_chapters(const Build& b, const Tables& pkg, int n) {
    if (!pkg.chapters.is_array())
        throw b.refuse("chapters", "chapters.json is not a list", kv_write::CHAPTERS_FILE);
    long last_chunk = 0;
    for (std::size_t i = 0; i < pkg.chapters.size(); ++i) {
        const Json& c = pkg.chapters[i];
        long chunk = (c.is_object() && c.contains("chunk") ? whole(c["chunk"]) : std::nullopt).value_or(-1);
        if (!c.is_object() || !c.contains("title") || !c["title"].is_string())
            throw b.refuse("chapters", fmt::format("chapter {} has no title", i + 1),
                           kv_write::CHAPTERS_FILE);
        // Equal chunks are allowed here, so several chapters may begin in one chunk: 1, 4, 4, 9
        // passes and 1, 4, 3 does not.
        if (chunk < 1 || chunk > n || chunk < last_chunk)
            throw b.refuse(
                "chapters",
                fmt::format("chapter {} does not begin at a chunk inside chunks 1-{} in chapter order", i + 1,
                            n),
                kv_write::CHAPTERS_FILE);
        last_chunk = chunk;
    }
    b.say(fmt::format("  gate {:<16} ok: {} chapters", "chapters", pkg.chapters.size()));
}

// Gates 5 and 6, the kit and the footage rules.
void gate_kit_and_rules(const Build& b, const Tables& pkg) {
    if (!pkg.kit.is_object()) throw b.refuse("kit", "kit.json is not an object", kv_write::KIT_FILE);
    b.say(fmt::format("  gate {:<16} ok", "kit"));
    if (!pkg.footage_rules.is_object())
        throw b.refuse("footage_rules", "footage_rules.json is not an object", kv_write::FOOTAGE_RULES_FILE);
    // The extra scenery entries are folder names under clips/ to the downloader, as zone names are.
    if (pkg.footage_rules.contains("extra_scenery") && pkg.footage_rules["extra_scenery"].is_array()) {
        // Entries that are not strings are judged by their JSON text. One bad name refuses the
        // whole table, before anything is installed.
        for (const auto& entry : pkg.footage_rules["extra_scenery"]) {
            std::string name = text_of(entry);
            if (auto why = kvbase::write_gates::folder_name_problem(name); !why.empty())
                throw b.refuse(
                    "footage_rules",
                    fmt::format("the extra scenery \"{}\" cannot be a folder under clips/: {}", name, why),
                    kv_write::FOOTAGE_RULES_FILE);
        }
    }
    b.say(fmt::format("  gate {:<16} ok", "footage_rules"));
}

// The plan's files and the map data written into the episode folder.
void install_plan(const Build& b, BuildResult& result, const std::string& script, const Tables& pkg,
                  const Json& rows, int n) {
    try {
        // The folder comes first, because the file mode is asked for it and the writes below go
        // into it. Nothing is rolled back on failure: files already written stay, and the next
        // build goes over them again.
        kv::fs::ensure_dir(result.ep_dir);
        // What the build keeps of the script is as private as the script's file.
        const unsigned mode = kvbase::write_paste::script_file_mode(result.ep_dir);
        files::write_if_changed(result.ep_dir / kv_write::SCRIPT_FILE, script, mode);
        // The expanded rows, one per chunk, are stored rather than the spans themselves; the map
        // is made from the same rows, so the two agree.
        files::write_if_changed(result.ep_dir / "spec.json", json_text(rows, 2, false), mode);
        files::write_if_changed(result.ep_dir / kv_write::ZONES_FILE, json_text(pkg.zones, 1, true), mode);
        files::write_if_changed(result.ep_dir / kv_write::CHAPTERS_FILE, json_text(pkg.chapters, 1, true),
                                mode);
        files::write_if_changed(result.ep_dir / kv_write::KIT_FILE, json_text(pkg.kit, 1, true), mode);
        visual_map::write_map(result.ep_dir, visual_map::map_document(b.number, n, rows));
    } catch (const std::exception& e) {
        throw Stop(fmt::format("episode {} could not be installed", b.number), e.what(),
                   "check that the workspace folder can be written, then: " + b.again());
    }
    b.say(fmt::format("  installed the plan of episode {} into {}", b.number, result.ep_dir.string()));
}

// The toolkit, by the installer program the options name or by the built-in install.
void install_toolkit(const Build& b, BuildResult& result, const Tables& pkg) {
    const BuildOptions& options = b.options;
    const stdfs::path& ep_dir = result.ep_dir;
    Json vars = make_wrappers::episode_vars(options.env, pkg.zones, pkg.footage_rules);
    if (!options.installer.empty()) {
        kv::proc::Options popts;
        // The program's output goes straight to the builder's own, which is what lets the message
        // for a non-zero exit point to the text above it.
        popts.output = kv::proc::Output::Inherit;
        std::vector<std::string> argv = {options.installer.string(), "--episode-dir", ep_dir.string(),
                                         "--plan", b.plan.string()};
        if (!options.templates.empty()) {
            argv.push_back("--templates");
            argv.push_back(options.templates.string());
        }
        int code = 0;
        try {
            // StartError covers a program that could not be started; one that ran and failed is
            // told apart by its exit code below.
            code = kv::proc::Child::start(argv, popts).wait();
        } catch (const kv::proc::StartError& e) {
            throw Stop(fmt::format("episode {} could not be installed", b.number), e.what(),
                       "check the installer in the config (tools.installer_script), then: " + b.again());
        }
        if (code != 0)
            throw Stop(fmt::format("episode {} could not be installed", b.number),
                       fmt::format("{} exited with code {}", options.installer.filename().string(), code),
                       "read what the installer says above, then: " + b.again());
        // The program reports only an exit code, so what was installed is found by looking in the
        // folder. An absent LINKED_IN goes on neither list, and absent tools do not stop the
        // build; the preflight line names them.
        for (const auto& t : make_wrappers::TOOLS) {
            if (kv::fs::exists(ep_dir / t))
                result.installed.push_back(t);
            else if (t != make_wrappers::LINKED_IN)
                result.missing.push_back(t);
        }
    } else {
        try {
            auto inst = make_wrappers::install(ep_dir, options.templates, files::self_exe(), vars);
            result.installed = inst.installed;
            result.missing = inst.missing;
        } catch (const std::exception& e) {
            throw Stop(
                fmt::format("episode {} could not be installed", b.number), e.what(),
                "check the templates folder (tools.template_dir) and the episode folder, then: " + b.again());
        }
    }
    // The installer program says its own line; only an install made here says it.
    if (options.installer.empty())
        b.say(fmt::format("  installed {} toolkit file(s) and stamped {}", result.installed.size(),
                          make_wrappers::VARS_FILE));
}

// The kit document is made again only when the kit or the chapters moved: the chapter times filled into it
// since the last build stay otherwise.
void remake_kit_document(const Build& b, const stdfs::path& ep_dir) {
    // Must run after install_plan, since the document is made from the kit and chapters in the
    // episode folder. A failure here is said but does not stop the build.
    stdfs::path kit_doc = ep_dir / build_kit::kit_file_name(b.number);
    double kit_sources =
        std::max(kv::fs::mtime(b.plan / kv_write::KIT_FILE), kv::fs::mtime(b.plan / kv_write::CHAPTERS_FILE));
    // The later of the two source dates decides, taken from the plan's files and not their
    // installed copies. For a document dated 100.0, a source at 101.5 is within the grace and
    // keeps it, while one at 102.5 has it made again.
    if (!kv::fs::exists(kit_doc) || kit_sources > kv::fs::mtime(kit_doc) + KIT_GRACE) {
        try {
            build_kit::build(ep_dir, b.number);
            b.say("  kit document: " + kit_doc.filename().string());
        } catch (const std::exception& e) {
            b.say(std::string("  kit document not written: ") + e.what());
        }
    }
}

// The montage preflight, its problems said and a failed one refused.
void preflight(const Build& b, BuildResult& result) {
    // The outcome is stored before it is judged. A failed preflight throws after the installation,
    // so the files stay in the episode folder.
    result.preflight = preflight_montage::run(result.ep_dir);
    for (const auto& p : result.preflight.problems) b.say("    " + p);
    std::string line = result.preflight.line;
    // Missing tools only lengthen the line; whether the build goes on depends on `ok` alone.
    if (!result.missing.empty()) line += "; not installed yet (no template): " + join(result.missing, ", ");
    if (!result.preflight.ok) {
        b.say(line);
        throw Stop(
            fmt::format("episode {} did not pass the montage preflight", b.number),
            result.preflight.problems.empty() ? line : result.preflight.problems.front(),
            fmt::format("rename the span in plan/spans.json to the words the narration uses there, then: {}",
                        b.again()));
    }
    b.say(line);
}

}  // namespace

BuildResult build(const BuildOptions& options) {
    Build b{options, {}, 0};
    // Comes first because it fills in the plan folder and the number, which reading the tables and
    // every refusal message use.
    const std::string script = package_script(b);
    const Tables pkg = package_tables(b);

    const int n = gate_chunks(b, script);
    const Json rows = gate_spans(b, pkg, n);
    gate_zones(b, pkg, n);
    gate_chapters(b, pkg, n);
    gate_kit_and_rules(b, pkg);

    // Without a root the episode folder is the plan's own parent: /w/drafts/ep7/plan gives the
    // root /w/drafts and the folder /w/drafts/ep7. With the root /out the same plan goes to
    // /out/ep7.
    stdfs::path root = options.root.empty() ? b.plan.parent_path().parent_path() : stdfs::absolute(options.root);
    BuildResult result;
    result.ep_dir = (root / b.plan.parent_path().filename()).lexically_normal();
    result.number = b.number;
    install_plan(b, result, script, pkg, rows, n);
    install_toolkit(b, result, pkg);
    remake_kit_document(b, result.ep_dir);
    preflight(b, result);
    return result;
}

}  // namespace factory::epbuild
