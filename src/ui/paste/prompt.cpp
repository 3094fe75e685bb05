/*
 * Builds the text a person can hand to an assistant so that the answer comes back in marked
 * blocks. The world supplies the profile and the shape; the shape is copied and, when a script is
 * attached, rescaled to its chunk count before any rule or range is worded, so the numbers in the
 * text agree. The table section is built once and placed in one of two frames: tables only, with
 * the script at the end, or the whole episode, with a script block first.
 */
#include "ui/paste/prompt.h"

#include "common/json.h"
#include "common/text.h"
#include "kvbase/write_prompts.h"
#include "ui/paste/narration.h"
#include "ui/refusal.h"

namespace ui::paste {

namespace {

using kv::json::Json;
using kvbase::write_gates::Shape;

// Parentheses matter: this is 70 equals signs, whereas braces would give just two characters, the
// one with code 70 and '='.
const std::string RULE(70, '=');

std::string fmt_num(long long v) { return std::to_string(v); }

// Decides whether a rule member is worth wording: null, false, 0, "", [] and {} count as not set,
// so a `max_chars` of 0 adds no limit to the line.
bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return !v.empty();
}

std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Returns a reference, to a shared null when the key is absent or the rule is not an object, so
// callers need no copies and no presence checks. A found member lives in the shape, which must
// outlive it.
const Json& member(const Json& rule, const char* key) {
    static const Json none;
    if (!rule.is_object() || !rule.contains(key)) return none;
    return rule.at(key);
}

}  // namespace

std::vector<std::string> _kit_instructions(const Shape& shape) {
    std::vector<std::string> lines;
    if (!shape.kit_fields.is_object()) return lines;
    for (const auto& [name, rule] : shape.kit_fields.items()) {
        const Json& type = member(rule, "type");
        // A field named title with type string, max_chars 60 and rule "short" ends up as: "title"
        // (string, at most 60 characters) - short. A rule without a type is worded as a string.
        std::string paren = truthy(type) ? text_of(type) : "string";
        if (const Json& c = member(rule, "count"); truthy(c)) paren += ", exactly " + text_of(c);
        if (const Json& m = member(rule, "max_chars"); truthy(m)) paren += ", at most " + text_of(m) + " characters";
        if (const Json& e = member(rule, "must_end_with"); truthy(e)) paren += ", must end with " + kv::text::repr(text_of(e));
        const Json& r = member(rule, "rule");
        std::string line = "  \"" + name + "\"  (" + paren + ") - " + (truthy(r) ? text_of(r) : "");
        // Without a rule text the line ends in ") - "; the strip takes that dangling dash off.
        lines.push_back(kv::text::rstrip(line, " -"));
        if (const Json& ex = member(rule, "example"); truthy(ex)) {
            std::string shown;
            // List items are quoted one by one so that their borders show; a single example goes
            // in as it stands.
            if (ex.is_array()) {
                std::vector<std::string> items;
                for (const Json& item : ex) items.push_back(kv::text::repr(text_of(item)));
                shown = "[" + kv::text::join(", ", items) + "]";
            } else {
                shown = text_of(ex);
            }
            lines.push_back("       for example: " + shown);
        }
    }
    return lines;
}

// The ranges come from the shape, so a rescale has to happen before the call. The marker names are
// the ones the paste reader splits an answer on, and the two have to change together.
std::vector<std::string> _table_blocks(const Shape& s) {
    std::vector<std::string> lines = {
        "=== SPANS ===",
        "A JSON array. One entry per subject, in the order they appear. `start` is the chunk the subject is first "
        "spoken about; the span runs until the next one starts. The first must start at chunk 1 and they must "
        "ascend. Between " + fmt_num(s.spans_min) + " and " + fmt_num(s.spans_max) + " entries.",
        R"([{"start": 1, "name": "<subject>", "footage": "<folder name, lower case, underscores>", "queries": ["<specific stock search>", "<broader stock search>"], "ambient": false}])",
        "",
        "=== ZONES ===",
        "A JSON array of scenery pools - places and light, never subjects. The first starts at chunk 1 and they "
        "ascend. Between " + fmt_num(s.zones_min) + " and " + fmt_num(s.zones_max) +
            " entries, each with at least two queries.",
        R"([{"name": "<zone>", "start": 1, "queries": ["<scenery search>", "<scenery search>"]}])",
        "",
        "=== CHAPTERS ===",
        "A JSON array of exactly " + fmt_num(s.chapters_count) + " entries, ascending, the first at chunk " +
            fmt_num(s.chapters_first) + ".",
        R"([{"title": "<chapter title>", "chunk": )" + fmt_num(s.chapters_first) + "}]",
        "",
        "=== KIT ===",
        "A JSON object with exactly these fields:",
    };
    // The kit lines vary with the profile, so they are slotted in between the fixed texts, right
    // under the KIT heading.
    for (std::string& l : _kit_instructions(s)) lines.push_back(std::move(l));
    const char* const rest[] = {
        "",
        "=== FOOTAGE RULES ===",
        "A JSON object with four lists of lowercase words or short phrases that tune the stock-footage search for "
        "this piece. ban_words: words that must never appear in a clip's title or tags for this piece (the wrong "
        "habitat or setting, the wrong medium - illustration, cartoon, animation, text, logo - people or crowds "
        "where the piece has none). scenery_must: words a scenery clip must carry to count as this piece's "
        "scenery. extra_scenery: extra scenery search words beyond the zone queries. habitat_terms: the habitat or "
        "landscape vocabulary a search widens to when a subject's own queries find nothing. An empty list is "
        "allowed for any of the four.",
        R"({"ban_words": ["<word>"], "scenery_must": ["<word>"], "extra_scenery": ["<word>"], "habitat_terms": ["<word>"]})",
        "",
        "All of it in plain ASCII. Do not wrap the blocks in code fences.",
    };
    lines.insert(lines.end(), std::begin(rest), std::end(rest));
    return lines;
}

std::string build_prompt(const core::World& world, int number, std::string_view topic) {
    // Both are checked first because the profile and the shape are dereferenced further down.
    if (!world.profile)
        throw Refusal("no format is chosen yet, so there is nothing to write against. Choose one on the Setup screen.");
    if (!world.shape)
        throw Refusal("the episode shape could not be worked out, so there is nothing to write against. Choose the "
                      "format again on the Setup screen.");
    const auto [script, numbers] = narration_script(world, number);
    Shape shape = *world.shape;  // a copy: the world keeps the format's numbers
    // With 48 chunks attached, the ranges are worked out for 48; without a script the format's own
    // chunk count stands.
    if (!script.empty()) shape.rescale(static_cast<long long>(numbers.size()));
    // Worded after the rescale, as is the count below; earlier they would describe the format's
    // length and not the script's.
    const std::vector<std::string> rules = kvbase::write_gates::describe_rules(shape);
    const std::string n = fmt_num(shape.chunk_count);

    std::vector<std::string> lines = {kvbase::write_prompts::system_brief(*world.profile, shape, rules),
                                      "", RULE, "THIS EPISODE", RULE,
                                      "TOPIC: " + std::string(topic), "EPISODE NUMBER: " + std::to_string(number), ""};
    const std::vector<std::string> tables = _table_blocks(shape);
    if (!script.empty()) {
        lines.push_back("THE SCRIPT IS ALREADY WRITTEN. It is given in full at the end of this message: " + n +
                        " chunks, CHUNK 1 to CHUNK " + n +
                        ". Do not rewrite it and do not send it back. Read it, then answer with the four table "
                        "blocks below and the footage rules, in this order, with the marker lines exactly as they "
                        "are written here. Put nothing before the first marker and nothing after the last block. "
                        "Every chunk number you give must refer to chunk 1 to chunk " + n + " of this script.");
        lines.push_back("");
        lines.insert(lines.end(), tables.begin(), tables.end());
        // The script goes last, after the instructions, as the first sentences of this branch
        // announce.
        lines.insert(lines.end(), {"", RULE, "THE SCRIPT", RULE, kv::text::strip(script)});
    } else {
        // Here the script is asked for as well, so its marker comes first. Pieces sent under
        // repeated SCRIPT markers are joined again, in the order they appear, by split_blocks.
        lines.insert(lines.end(),
                     {"Write the whole episode and answer in the five blocks below, in this order, with the marker "
                      "lines exactly as they are written here. Put nothing before the first marker and nothing "
                      "after the last block.",
                      "",
                      "If you cannot produce all " + n +
                          " chunks in one answer, send the SCRIPT block in pieces - CHUNK 1 to CHUNK 60, then CHUNK "
                          "61 onward - and keep the numbering running. The four table blocks come last, after the "
                          "script is complete.",
                      "", "=== SCRIPT ===", "CHUNK 1", "<the first paragraph of narration>", "", "CHUNK 2",
                      "<the second paragraph>", "", "... through to CHUNK " + n + ".", ""});
        lines.insert(lines.end(), tables.begin(), tables.end());
    }
    return kv::text::join("\n", lines);
}

}  // namespace ui::paste
