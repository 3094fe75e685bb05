/*
 * Turns a kit record and the plan folder's JSON records into two texts, the video description and
 * the thumbnail prompt. A caller takes the fields from the kit with fields_from_kit and hands them
 * to full_description or thumbnail_prompt, which fetch the judge's phrases themselves through
 * meaning_phrases. Nothing read is kept between calls, so each call sees the files as they are at
 * that moment. A missing or unreadable file is no error: what it would have given is left out.
 */
#include "kvbase/kit_text.h"

#include <fmt/printf.h>

#include <algorithm>
#include <system_error>

#include "common/json.h"
#include "common/text.h"

namespace kvbase::kit_text {

namespace stdfs = std::filesystem;

namespace {

// A value as text, by this module's own rule (it may not lean on kvbase's): a text as it is, a number as
// Python prints it, true and false as "True" and "False", a list or a mapping as its compact JSON, null as
// nothing.
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get_ref<const std::string&>();
    if (v.is_null()) return "";
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_float()) return kv::text::float_str(v.get<double>());
    kv::json::DumpOptions compact;
    compact.separators = std::make_pair(std::string(","), std::string(":"));
    compact.ensure_ascii = false;
    return kv::json::dumps(v, compact);
}

const Json* member(const Json& object, std::string_view key) {
    return kv::json::member(&object, key);
}

// The value of a mapping read from a plan file; an empty mapping for anything else.
const Json& mapping(const std::optional<Json>& v) {
    // Static, so the reference handed back for a non-mapping stays valid. Otherwise the reference
    // points into `v`, which the caller must keep alive while using it.
    static const Json empty = Json::object();
    return v && v->is_object() ? *v : empty;
}

// Adds to what `out` already holds, so calling it list after list keeps each phrase once, at its
// first place. Anything but a list adds nothing.
void collect(const Json* phrases, std::vector<std::string>& out) {
    if (phrases == nullptr || !phrases->is_array()) return;
    for (const Json& p : *phrases) {
        if (!p.is_string()) continue;
        const std::string& s = p.get_ref<const std::string&>();
        if (s.empty() || std::find(out.begin(), out.end(), s) != out.end()) continue;
        out.push_back(s);
    }
}

// A chunk key's number as a digit string without leading zeros; "0" for a key that is not all ASCII
// digits. Compared by length, then by digits, so a key of any length orders as its number.
std::string chunk_number(const std::string& key) {
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "0";
    // "007" becomes "7"; "000" has no other digit and becomes "0".
    const auto first = key.find_first_not_of('0');
    return first == std::string::npos ? "0" : key.substr(first);
}

// Works only on what chunk_number returns: without leading zeros the shorter string is the smaller
// number, so "9" comes before "10", and equal lengths compare digit by digit.
bool number_less(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string collapsed(std::string_view s) {
    return kv::text::join(" ", kv::text::split(s));
}

}  // namespace

std::optional<Json> read_json(const std::vector<stdfs::path>& paths) {
    for (const stdfs::path& p : paths) {
        std::error_code ec;
        // An error while looking for the file counts as not there, and the next path is tried.
        if (p.empty() || !stdfs::exists(p, ec)) continue;
        kv::json::ParseResult r = kv::json::try_load(p, {kv::json::Bom::allow});
        // A file that exists but cannot be read ends the search; later paths are not a fallback
        // for it.
        if (!r) return std::nullopt;
        return std::move(r.value);
    }
    return std::nullopt;
}

std::vector<std::string> meaning_phrases(const stdfs::path& plan_dir, std::size_t limit) {
    std::vector<std::string> seen;
    const std::optional<Json> meaning = read_json({plan_dir / "meaning.json"});
    if (const Json* cards = member(mapping(meaning), "cards"); cards != nullptr && cards->is_object())
        for (const auto& entry : *cards)
            if (entry.is_object()) collect(member(entry, "phrases"), seen);
    // The reading record is opened only when the meaning record gave no phrase at all; the two are
    // never mixed.
    if (seen.empty()) {
        const std::optional<Json> reading = read_json({plan_dir / "reading.json"});
        if (const Json* phrases = member(mapping(reading), "phrases");
            phrases != nullptr && phrases->is_object()) {
            // The pointers reach into `reading`, which outlives this list.
            std::vector<std::pair<std::string, const Json*>> keyed;
            for (auto it = phrases->begin(); it != phrases->end(); ++it)
                keyed.emplace_back(chunk_number(it.key()), &it.value());
            // Stable, so keys with the same number, such as "01" and "1", or several keys without
            // a number (all "0"), stay in file order.
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return number_less(a.first, b.first); });
            for (const auto& [number, list] : keyed) collect(list, seen);
        }
    }
    if (seen.size() > limit) seen.resize(limit);
    return seen;
}

std::vector<std::string> _lines(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    std::vector<std::string> out;
    if (value->is_array()) {
        for (const Json& item : *value) out.push_back(text_of(item));
    } else {
        out.push_back(text_of(*value));
    }
    return out;
}

UploadFields fields_from_kit(const Json& kit) {
    UploadFields f;
    if (!kit.is_object()) return f;
    // The first key with a non-empty value wins, so an empty "titleRecommended" falls through to
    // "title".
    for (const char* key : {"titleRecommended", "title", "epLabel"})
        if (const Json* v = member(kit, key); kv::json::truthy(v)) {
            f.title = text_of(*v);
            break;
        }
    auto lines = [&](const char* key) { return _lines(member(kit, key)); };
    f.hook = kv::text::join("\n", lines("hook"));
    f.body = lines("body");
    f.descent_line = kv::text::join("\n", lines("descentLine"));
    f.hashtags = kv::text::join("\n", lines("hashtags"));
    // Joined with commas because full_description splits the tags at commas again.
    f.tags = kv::text::join(", ", lines("tags"));
    f.thumb_title = kv::text::join("\n", lines("thumbTitle"));
    f.thumb_subject = kv::text::join("\n", lines("thumbSubject"));
    f.thumb_palette = kv::text::join("\n", lines("thumbPalette"));
    return f;
}

std::string film_name(const UploadFields& fields, std::string_view topic) {
    const std::string& title = fields.title;
    // Without a "|" find gives npos and substr takes the whole title. "Deep Sea | Night 4" gives
    // "Deep Sea", while "| Night 4" gives an empty name and falls to the topic.
    const std::string name = kv::text::strip(std::string_view(title).substr(0, title.find('|')));
    if (!name.empty()) return name;
    if (!topic.empty()) return std::string(topic);
    return std::string(LAST_RESORT_NAME);
}

std::string full_description(const stdfs::path& ep_dir, const stdfs::path& plan_dir, std::string_view topic,
                             const UploadFields& fields, const std::vector<std::string>& chapters) {
    // The plan folder's kit goes first; the episode folder's is read only when the plan has none.
    const std::optional<Json> kit_read = read_json({plan_dir / "kit.json", ep_dir / "kit.json"});
    const Json* runtime_v = member(mapping(kit_read), "runtime");
    const std::string runtime = runtime_v != nullptr ? collapsed(text_of(*runtime_v)) : "";
    const std::string title = !fields.title.empty() ? fields.title : std::string(topic);
    const std::string name = film_name(fields, topic);
    const std::vector<std::string> seen = meaning_phrases(plan_dir);

    std::vector<std::string> keywords;
    auto keep = [&](std::string k) {
        if (!k.empty() && std::find(keywords.begin(), keywords.end(), k) == keywords.end())
            keywords.push_back(std::move(k));
    };
    // Tags go in before phrases, so the cut below takes phrases first: 15 tags and 12 phrases, all
    // different, leave the 15 tags and 5 phrases.
    for (const std::string& piece : kv::text::split(fields.tags, ",")) keep(kv::text::strip(piece));
    for (const std::string& phrase : seen) keep(phrase);
    if (keywords.size() > KEYWORDS_SHOWN) keywords.resize(KEYWORDS_SHOWN);

    std::vector<std::string> chapter_lines;
    for (const std::string& c : chapters)
        if (std::string s = kv::text::strip(c); !s.empty()) chapter_lines.push_back(std::move(s));

    std::vector<std::string> lines;
    // Each section ends in one empty line; that is what separates the parts once the lines are
    // joined.
    auto section = [&](std::initializer_list<std::string> rows) {
        lines.insert(lines.end(), rows);
        lines.emplace_back();
    };
    section({title});
    if (!fields.hook.empty()) section({kv::text::strip(fields.hook)});
    // With a runtime of "8 hours" this is ", 8 hours long", which fits straight after
    // "documentary" in WHAT_IT_IS; without one the sentence closes up.
    const std::string runtime_phrase =
        runtime.empty() ? std::string() : fmt::sprintf(std::string(RUNTIME_PHRASE), runtime);
    section({fmt::sprintf(std::string(WHAT_IT_IS), name, runtime_phrase)});
    for (const std::string& line : fields.body) {
        std::string s = kv::text::strip(line);
        // Tested after stripping, so blanks in front cannot hide a template opening.
        if (s.empty() || std::any_of(OLD_BODY_OPENINGS.begin(), OLD_BODY_OPENINGS.end(),
                                     [&](std::string_view o) { return s.starts_with(o); }))
            continue;
        section({std::move(s)});
    }
    if (!seen.empty()) section({std::string(HEADING_SEE), kv::text::join(", ", seen) + "."});
    if (!chapter_lines.empty()) {
        lines.emplace_back(HEADING_CHAPTERS);
        lines.insert(lines.end(), chapter_lines.begin(), chapter_lines.end());
        lines.emplace_back();
    }
    section({std::string(HEADING_HOW), std::string(HOW_TO_USE)});
    if (!fields.descent_line.empty()) section({kv::text::strip(fields.descent_line)});
    if (!keywords.empty()) section({std::string(HEADING_KEYWORDS), kv::text::join(", ", keywords) + "."});
    if (!fields.hashtags.empty()) section({kv::text::strip(fields.hashtags)});
    lines.emplace_back(LIKE_LINE);
    // Stripping also removes the empty lines that an empty title leaves at the top, and then
    // exactly one line end is added.
    return kv::text::strip(kv::text::join("\n", lines)) + "\n";
}

std::string thumbnail_prompt(const stdfs::path& plan_dir, std::string_view topic,
                             const UploadFields& fields) {
    auto first = [](const std::string& field, std::string_view otherwise) {
        return kv::text::strip(!field.empty() ? std::string_view(field) : otherwise);
    };
    // The kit's subject wins, then the topic, then the fixed words.
    const std::string subject = first(fields.thumb_subject, !topic.empty() ? topic : DEFAULT_SUBJECT);
    const std::string palette = first(fields.thumb_palette, DEFAULT_PALETTE);
    const std::string title = kv::text::upper(first(fields.thumb_title, topic));
    const std::vector<std::string> seen = meaning_phrases(plan_dir, 3);
    const std::string detail =
        seen.empty() ? std::string() : fmt::sprintf(std::string(FAINT_DETAIL), kv::text::join(", ", seen));
    // The arguments must stay in the order of the %s marks in THUMBNAIL. No blank stands before
    // the second mark there, so `detail` brings its own.
    return fmt::sprintf(std::string(THUMBNAIL), subject, detail, palette, title);
}

}  // namespace kvbase::kit_text
