/*
 * Builds prompt text and JSON reply schemas from a genre profile, a Shape holding the numeric
 * limits, and earlier replies such as the plan. The prompt functions collect lines in a vector and
 * join them at the end, so an empty string is a blank line and a multi-line entry goes in whole.
 * Profile and record values pass through py_str, while truthy decides whether an optional section
 * appears at all. The plan described by PLAN_SCHEMA feeds part_message, which can also carry the
 * tail of the preceding part; the span and table prompts work from the finished script, and the
 * repair prompts from a GateResult.
 */
#include "kvbase/write_prompts.h"

#include <cmath>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"

namespace kvbase::write_prompts {

namespace {

std::string join_lines(const std::vector<std::string>& lines) {
    return kv::text::join("\n", lines);
}

// profile.get(path, default) printed as text.
std::string pget(const GenreProfile& profile, const char* path, const Json& dflt = "") {
    // The default goes through py_str as well, so a default of false would print as False and the
    // usual "" prints as nothing.
    return py_str(profile.get(path, dflt));
}

// A record's key printed as text, `dflt` when the key is absent (a present null prints None).
std::string rget(const Json& record, const char* key, const Json& dflt = "") {
    // A record that is not an object falls through to the default, so callers can pass list
    // entries straight from a profile or plan without checking their shape first.
    if (record.is_object()) {
        auto it = record.find(key);
        if (it != record.end()) return py_str(*it);
    }
    return py_str(dflt);
}

// Returns a copy of the value, with null standing for an absent key, a present null and a
// non-object record alike. Use it where the three mean the same, usually before truthy or a type
// test; use rget when the value is to be printed. Since it is a copy, no pointer into the result
// may outlive it.
Json rval(const Json& record, const char* key) {
    if (record.is_object()) {
        auto it = record.find(key);
        if (it != record.end()) return *it;
    }
    return nullptr;
}

// A fraction that _chunk_at could not read shows up in the prompt as the word None, for example
// "chunks None-30", rather than dropping the line.
std::string opt_str(const std::optional<long long>& v) {
    return v ? std::to_string(*v) : "None";
}

Json leaf(const char* type) {
    return Json{{"type", type}};
}

Json array_of(Json items) {
    Json node = Json::object();
    node["type"] = "array";
    node["items"] = std::move(items);
    return node;
}

// An object node whose "required" names every property in the order given.
Json object_of(std::vector<std::pair<std::string, Json>> props) {
    // Closing the object to extra keys and requiring each listed one means a matching reply has
    // exactly these fields. Optional fields cannot be expressed through this helper.
    Json node = Json::object();
    node["type"] = "object";
    node["additionalProperties"] = false;
    // Starting from an explicit array and object keeps an empty props list as [] and {} instead of
    // null, which is what tables_schema gets for the kit when no kit fields are declared.
    Json required = Json::array();
    Json properties = Json::object();
    for (auto& [name, child] : props) {
        required.push_back(name);
        // Only the child is moved out; the name is still needed for both lists. props was taken by
        // value, so the move empties nothing the caller still holds.
        properties[name] = std::move(child);
    }
    node["required"] = std::move(required);
    node["properties"] = std::move(properties);
    return node;
}

Json strings() {
    return array_of(leaf("string"));
}

// The chunk list of both chunk repairs: header with its whitespace word count, the text, an empty line.
void chunk_list(std::vector<std::string>& lines, const ChunkList& chunks) {
    // Every entry adds exactly three lines, the last one empty, so a message that finishes with
    // this list ends in a newline. The printed word count is what gives the "within five words"
    // rule of the replacement prompt a number to hold on to.
    for (const auto& [number, text] : chunks) {
        lines.push_back("CHUNK " + std::to_string(number) + " (" +
                        std::to_string(kv::text::split(text).size()) + " words)");
        lines.push_back(text);
        lines.push_back("");
    }
}

// Opens the repair prompts. A null target words the rejection as being about the script; otherwise
// the pointed-to name is used, as repair_table_message does with the gate's target. The pointer is
// only read during the call.
void repair_head(std::vector<std::string>& lines, const GateResult& gate, const std::string& topic,
                 const std::string* target) {
    lines.push_back("TOPIC: " + topic);
    lines.push_back("");
    if (target)
        lines.push_back("The build gate " + kv::text::repr(gate.name) + " rejected the " + *target +
                        ". This is the gate's own message:");
    else
        lines.push_back("The build gate " + kv::text::repr(gate.name) +
                        " rejected the script. This is the gate's own message:");
    lines.push_back("");
    lines.push_back("    " + gate.message);
}

void detail_block(std::vector<std::string>& lines, const GateResult& gate) {
    // Leaving before the blank line is pushed keeps a gate without detail from adding an empty gap
    // to the prompt.
    if (gate.detail.empty()) return;
    lines.push_back("");
    // Carriage returns are folded first so that none is left at the end of an indented line. Then
    // a single closing newline is dropped, because the loop would otherwise turn it into one more
    // line of four spaces.
    std::string d = kv::text::replace(gate.detail, "\r\n", "\n");
    if (!d.empty() && d.back() == '\n') d.pop_back();
    std::size_t pos = 0;
    // Cuts the text at each newline and indents every piece, the last one being the piece with no
    // newline after it. "a\n\nb" gives three lines: indented a, four spaces alone, indented b. The
    // exit test stands after the push so that this last piece is not lost.
    while (true) {
        std::size_t nl = d.find('\n', pos);
        lines.push_back("    " + d.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
}

}  // namespace

// ---- helpers ----

std::string py_str(const Json& v) {
    // Strings return without quotes and the scalar kinds are settled one by one, so lists and
    // records are what remains for literal(). Inside those the printing follows literal(), not the
    // rules here.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "None";
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_number_integer()) return v.dump();
    if (v.is_number_float()) return kv::text::float_str(v.get<double>());
    return genre_profile::literal(v);
}

// Parts from py_str in two places: null becomes empty text instead of None, and lists and records
// become JSON instead of literal form. A boolean still prints as True or False, not in JSON
// spelling.
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get_ref<const std::string&>();  // most values are texts already
    if (v.is_null()) return "";
    if (v.is_array() || v.is_object()) return kv::json::dumps(v);
    return py_str(v);
}

// Looks at the kind of value, not its meaning: the texts "0" and "false" count as set, and so does
// a list holding only an empty string. The last line handles lists and records, which are unset
// when they have no entries.
bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<long long>() != 0;
    if (v.is_number_unsigned()) return v.get<unsigned long long>() != 0;
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return !v.empty();
}

std::string ljust(const std::string& s, std::size_t width) {
    // The comparison has to come before the subtraction: both numbers are unsigned, so width - n
    // would wrap to a huge padding length for a text longer than the column.
    std::size_t n = kv::text::len(s);
    return n >= width ? s : s + std::string(width - n, ' ');
}

// Works from the last digit to the first and reverses at the end, because groups of three are
// counted from the right. For -1200 the buffer grows to "002,1", then takes the sign as "002,1-",
// and reversed reads "-1,200".
std::string thousands(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // The check for a nonzero count skips the units digit, where count % 3 is also 0; without
        // it 1200 would come out as "1,200,".
        if (count && count % 3 == 0) out.push_back(',');
        out.push_back(*it);
        ++count;
    }
    if (n < 0) out.push_back('-');
    return {out.rbegin(), out.rend()};
}

std::string json_text(const Json& value) {
    kv::json::DumpOptions o;
    o.indent = 1;
    o.ensure_ascii = true;
    return kv::json::dumps(value, o);
}

// ---- the system brief ----

std::optional<long long> _chunk_at(const Json& pct, long long n) {
    // Accepts numbers, booleans and numeric text. True counts as 1.0 and so lands on the last
    // chunk, false as 0.0 and so, after clamping, on chunk 1. Null, lists and records give no
    // result.
    double f = 0.0;
    if (pct.is_number() || pct.is_boolean()) {
        f = pct.is_boolean() ? (pct.get<bool>() ? 1.0 : 0.0) : pct.get<double>();
    } else if (pct.is_string()) {
        auto parsed = kv::text::parse_float(pct.get<std::string>());
        if (!parsed) return std::nullopt;
        f = *parsed;
    } else {
        return std::nullopt;
    }
    // In the default rounding mode a half goes to the even neighbour: with n = 20, 0.125 gives 2.5
    // and so chunk 2, while 0.375 gives 7.5 and so chunk 8. std::round would give 3 for the first.
    double x = std::nearbyint(f * static_cast<double>(n));
    // Must stay ahead of the cast, since converting an infinity or a NaN to an integer is
    // undefined behaviour.
    if (!std::isfinite(x)) return std::nullopt;
    long long c = static_cast<long long>(x);
    // The upper bound is applied before the lower one, so the result is at least 1 even for n = 0.
    // With n = 20, a fraction of 0 gives 1 and a fraction of 1.2 gives 24, cut back to 20.
    if (c > n) c = n;
    if (c < 1) c = 1;
    return c;
}

std::string _bullets(const Json& items, const std::string& indent) {
    // Anything but a list yields empty text. Unset items are skipped without leaving a bare dash,
    // so the number of bullets may be smaller than the number of items.
    if (!items.is_array()) return "";
    std::vector<std::string> lines;
    for (const auto& it : items)
        if (truthy(it)) lines.push_back(indent + "- " + py_str(it));
    return join_lines(lines);
}

std::string system_brief(const GenreProfile& profile, const Shape& shape,
                         const std::vector<std::string>& gate_rules) {
    // Positions in the profile are fractions, and this count turns them into chunk numbers, so one
    // profile serves episodes of different lengths. Apart from the profile, only the shape and the
    // gate rules influence the brief.
    const long long n = shape.chunk_count;
    std::vector<std::string> L;
    L.push_back(
        "You write complete long-form narration scripts for a production pipeline. Your output is generated "
        "as "
        "speech and cut to footage by machine, so it must satisfy the build gates below exactly. A script "
        "that "
        "fails one gate is not partially useful; it does not build.");
    L.push_back("");
    L.push_back(BRIEF_RULE);
    L.push_back("THE GENRE: " + profile.display_name);
    L.push_back(BRIEF_RULE);
    L.push_back(pget(profile, "summary"));

    L.push_back("");
    L.push_back("VOICE");
    L.push_back("  register        : " + pget(profile, "voice.register"));
    L.push_back("  person          : " + pget(profile, "voice.person"));
    // Rows printed through pget keep their label even when the value is blank; this one and the
    // other truthy-guarded rows vanish completely when unset. Choose between the two patterns when
    // adding a row.
    if (Json tense = profile.get("voice.tense"); truthy(tense))
        L.push_back("  tense           : " + py_str(tense));
    L.push_back("  sentence shape  : " + pget(profile, "voice.sentence_shape"));
    L.push_back("  signature cadence: " + pget(profile, "voice.signature_cadence"));
    L.push_back("  spelling        : " + pget(profile, "voice.spelling"));
    if (Json p = profile.get("voice.permitted"); truthy(p)) {
        L.push_back("  permitted:");
        L.push_back(_bullets(p, "    "));
    }
    if (Json f = profile.get("voice.forbidden"); truthy(f)) {
        L.push_back("  forbidden:");
        L.push_back(_bullets(f, "    "));
    }

    L.push_back("");
    L.push_back("THE ARC");
    L.push_back("  shape     : " + pget(profile, "arc.shape"));
    L.push_back("  direction : " + pget(profile, "arc.direction"));
    // The list test is needed on top of truthy because the entries are iterated as phases; a text
    // or a record under this key drops the whole block. With n = 60, a phase from 0.25 to 0.5
    // prints as "chunks 15-30".
    if (Json phases = profile.get("arc.phases"); truthy(phases) && phases.is_array()) {
        L.push_back("  phases (chunk numbers worked out for this " + std::to_string(n) + " chunk format):");
        for (const auto& ph : phases)
            L.push_back("    chunks " + opt_str(_chunk_at(rval(ph, "from_pct"), n)) + "-" +
                        opt_str(_chunk_at(rval(ph, "to_pct"), n)) + "  " + rget(ph, "name") + ": " +
                        rget(ph, "brief"));
    }
    if (Json tl = profile.get("arc.through_lines"); truthy(tl) && tl.is_object()) {
        std::string kinds;
        // The kinds carry their own leading space and brackets, so the sentence reads correctly
        // with or without them.
        if (Json k = rval(tl, "kinds"); truthy(k) && k.is_array()) {
            std::vector<std::string> names;
            for (const auto& x : k) names.push_back(py_str(x));
            kinds = " (" + kv::text::join(", ", names) + ")";
        }
        L.push_back("  through lines: " + rget(tl, "min", "?") + " to " + rget(tl, "max", "?") +
                    " quiet recurring threads" + kinds + ". " + rget(tl, "note"));
    }

    L.push_back("");
    L.push_back("THE OPENING");
    L.push_back("  " + pget(profile, "opening.rule"));
    if (Json fi = profile.get("opening.first_image"); truthy(fi))
        L.push_back("  on screen while you say it: " + py_str(fi));
    if (Json of = profile.get("opening.forbidden"); truthy(of)) {
        L.push_back("  never open with:");
        L.push_back(_bullets(of, "    "));
    }
    if (Json we = profile.get("opening.worked_example"); truthy(we))
        L.push_back("  a real opening from this genre: " + py_str(we));

    L.push_back("");
    L.push_back("THE ENDING (mode: " + pget(profile, "ending.mode") + ")");
    // No truthy test is needed, because an empty list simply adds no lines and there is no heading
    // here that would be left standing alone.
    if (Json stages = profile.get("ending.stages"); stages.is_array()) {
        for (const auto& st : stages)
            L.push_back("  chunks " + opt_str(_chunk_at(rval(st, "from_pct"), n)) + "-" +
                        opt_str(_chunk_at(rval(st, "to_pct"), n)) + "  " + rget(st, "words_per_chunk") +
                        " words each: " + rget(st, "brief"));
    }
    // The final chunk is identified by the episode's chunk count, not by a fraction, so it cannot
    // drift through rounding. Without a max_words entry the limit shown is 2.
    if (Json fc = profile.get("ending.final_chunk"); truthy(fc) && fc.is_object()) {
        std::string example;
        if (Json ex = rval(fc, "example"); truthy(ex)) example = " Example: " + py_str(ex);
        L.push_back("  the last chunk (CHUNK " + std::to_string(n) + "): " + rget(fc, "text_rule") +
                    ". At most " + rget(fc, "max_words", "2") + " words." + example);
    }
    if (Json nv = profile.get("ending.never"); truthy(nv)) {
        L.push_back("  the ending must never:");
        L.push_back(_bullets(nv, "    "));
    }

    L.push_back("");
    L.push_back("SUBJECTS AND FOOTAGE");
    L.push_back("  a subject is: " + pget(profile, "subject.definition"));
    L.push_back("  THE NAMING RULE: " + pget(profile, "subject.naming_rule"));
    // The ambient flag is printed by py_str as True or False and then lowercased to match JSON
    // spelling; the width of 5 fits "false", so the definitions line up after either value. A kind
    // without the key is shown as false.
    if (Json kinds = profile.get("subject.kinds"); kinds.is_array()) {
        for (const auto& k : kinds)
            L.push_back("    " + ljust(rget(k, "id"), 10) +
                        " ambient=" + ljust(kv::text::lower(rget(k, "ambient", false)), 5) + " " +
                        rget(k, "definition") + " (typically " + rget(k, "typical_span_chunks", "?") +
                        " chunks, about " + rget(k, "share", "?") + " of subjects)");
    }
    if (shape.one_new_subject_per_chunk) L.push_back("  Introduce at most one new subject per chunk.");
    if (Json notes = profile.get("subject.notes"); truthy(notes)) L.push_back(_bullets(notes, "    "));
    L.push_back("  stock-footage queries: " + pget(profile, "footage.query_style"));
    L.push_back("  " + std::to_string(shape.queries_per_subject) +
                " queries per subject: one specific, one broader, so a rare subject still fills a pool.");
    if (Json z = profile.get("footage.zones"); truthy(z) && z.is_object())
        L.push_back("  zones: " + rget(z, "brief") + " Queries are places and light, never subjects. " +
                    rget(z, "query_style"));
    if (Json nf = profile.get("footage.no_footage_policy"); truthy(nf))
        L.push_back("  when a subject has no usable footage: " + py_str(nf));

    L.push_back("");
    L.push_back(BRIEF_RULE);
    L.push_back("THE BUILD GATES - your output is checked against every one of these");
    L.push_back(BRIEF_RULE);
    // Rule lines go in exactly as received, with no bullet or indent added, so the caller must
    // supply them already formatted like the fixed "- " line that follows.
    for (const auto& r : gate_rules) L.push_back(r);
    L.push_back(
        "- Everything you state as fact must be true. Use real, named things that belong in this subject. If "
        "you "
        "are not certain of a figure, write it soft (\"something like\", \"the better part of\") rather than "
        "inventing precision. Never invent a species, a person or a place.");

    if (Json notes = profile.get("notes"); truthy(notes)) {
        L.push_back("");
        L.push_back("TRAPS THIS GENRE HAS ACTUALLY HIT");
        L.push_back(_bullets(notes));
    }
    // Only the reason under "why" reaches the brief; other keys of the calibration record are not
    // printed here.
    if (Json cal = profile.get("voice.calibration"); cal.is_object()) {
        if (Json why = rval(cal, "why"); truthy(why)) {
            L.push_back("");
            L.push_back("HOW THIS VOICE IS CALIBRATED: " + py_str(why));
        }
    }
    return join_lines(L);
}

// ---- plan and part prompts ----

std::string plan_message(const std::string& topic, const Shape& shape, const GenreProfile&) {
    // The profile parameter is unnamed because no genre text enters this message; the genre
    // reaches the writer through the system brief. The first_chunk rules matter later, since
    // part_message hands out subjects by that number.
    return join_lines({
        "TOPIC: " + topic,
        "",
        "Plan the episode before writing a word of it. Return the running order of subjects: the thing on "
        "screen, "
        "and the chunk at which the narration first names it.",
        "",
        "Rules for the running order:",
        "- Between " + std::to_string(shape.spans_min) + " and " + std::to_string(shape.spans_max) +
            " subjects, covering chunks 1 to " + std::to_string(shape.chunk_count) + ".",
        "- The first subject starts at chunk 1.",
        "- first_chunk values ascend and no two subjects share one.",
        "- A named subject (ambient false) is placed at the chunk where the narration will first say its "
        "name out "
        "loud.",
        "- Scenery, sky and mood are ambient true and may run longer.",
        "- Name each subject in the plain words the narration will actually use, because the montage matches "
        "on "
        "those words.",
        "",
        "Also give two to four quiet through-lines: threads you will return to across the whole piece so it "
        "is a "
        "journey and not a list.",
        "",
        "Everything you name must be real and must genuinely belong to this topic.",
    });
}

std::string part_message(long long index, const Shape& shape, const GenreProfile& profile, const Json& plan,
                         const std::string& topic, const std::string& previous_tail, bool is_last) {
    // index counts from 0 and is printed plus one. at() checks the bound, and a negative index
    // becomes a huge unsigned value, so it is rejected by the same check.
    const auto& part = shape.parts.at(static_cast<std::size_t>(index));
    const long long first = part.first, last = part.last, target = part.target, n = shape.chunk_count;

    // These pointers refer to entries inside plan itself, which outlives the call. Fetching the
    // list through rval here would leave them dangling, because that helper returns a temporary
    // copy.
    std::vector<const Json*> subjects;
    if (Json::const_iterator s;
        plan.is_object() && (s = plan.find("subjects")) != plan.end() && s->is_array()) {
        for (const auto& subj : *s) {
            // A subject that is not a record, or whose first_chunk is missing or unreadable, keeps
            // 0 and so falls outside a part that starts at chunk 1 or later. For a part covering
            // 13 to 24, a subject at 13 or 24 is listed and one at 25 is left to the next part.
            long long fc = 0;
            if (subj.is_object()) {
                if (auto it = subj.find("first_chunk"); it != subj.end())
                    fc = genre_profile::whole_number(*it).value_or(0);
            }
            if (fc >= first && fc <= last) subjects.push_back(&subj);
        }
    }
    Json body = profile.get("structure.body_chunk_words", Json::object());

    std::vector<std::string> L;
    L.push_back("TOPIC: " + topic);
    L.push_back("WORKING TITLE: " + rget(plan, "working_title"));
    L.push_back("");
    L.push_back("Write part " + std::to_string(index + 1) + " of " + std::to_string(shape.parts.size()) +
                ": CHUNK " + std::to_string(first) + " through CHUNK " + std::to_string(last) +
                " inclusive. That is " + std::to_string(last - first + 1) + " chunks and about " +
                std::to_string(target) + " words.");
    // The length paragraph depends on a set minimum; without one, the ending note nested inside it
    // is left out too.
    if (truthy(rval(body, "min"))) {
        std::string line =
            "Ordinary body chunks run " + rget(body, "min") + " to " + rget(body, "max", nullptr) +
            " words each. Count as you go: under-running the word band is the single most common "
            "failure, and it is always caused by writing shorter chunks than this.";
        // Keeps the body minimum from being applied to the deliberately shorter ending chunks. If
        // the part covers 49 to 60 and the ending starts at 53, the text limits the body lengths
        // to chunks 49 to 52.
        if (last >= shape.ending_start)
            line +=
                " That applies to chunks " + std::to_string(first) + " to " +
                std::to_string(shape.ending_start - 1) + " only. From chunk " +
                std::to_string(shape.ending_start) +
                " the ending takes over and the chunk lengths in the brief's ending stages are the ones that "
                "count.";
        L.push_back(line);
    }
    std::vector<std::string> threads;
    if (Json tl = rval(plan, "through_lines"); tl.is_array())
        for (const auto& t : tl) threads.push_back(py_str(t));
    // Testing the joined text rather than the list means a missing plan entry, an empty list and a
    // list with one empty text all print "(none yet)".
    std::string joined = kv::text::join("; ", threads);
    L.push_back("");
    L.push_back("THROUGH LINES you are carrying: " + (joined.empty() ? std::string("(none yet)") : joined));
    if (!subjects.empty()) {
        L.push_back("");
        L.push_back(
            "SUBJECTS FIRST NAMED IN THIS PART - name each one in the chunk given, early in the chunk, in "
            "these "
            "exact plain words:");
        // The columns are padded, never cut: a name longer than 34 characters stays whole, as the
        // heading asks for these exact words, and merely pushes the reason to the right.
        for (const Json* s : subjects)
            L.push_back("  CHUNK " + ljust(rget(*s, "first_chunk"), 4) + " " + ljust(rget(*s, "name"), 34) +
                        " " + rget(*s, "why"));
    }
    if (!previous_tail.empty()) {
        L.push_back("");
        L.push_back(
            "THE END OF THE PREVIOUS PART, so you continue rather than restart. Do not repeat any of it:");
        L.push_back(previous_tail);
    }
    // The flag comes from the caller and is not checked against the index or the start of the
    // ending, so it has to be passed correctly for the closing instructions to appear.
    if (is_last) {
        L.push_back("");
        L.push_back(
            "This part carries the ending. Follow the ending stages in the brief exactly: the chunks "
            "shorten, the "
            "voice slows, and CHUNK " +
            std::to_string(n) + " is the final chunk.");
    }
    L.push_back("");
    // The header lines asked for here are what lets the reply be cut into chunks again; tail_of,
    // for one, finds its cut position by matching chunk headers.
    L.push_back("OUTPUT FORMAT - nothing else at all, no preamble, no commentary:");
    L.push_back("CHUNK " + std::to_string(first));
    L.push_back("<one paragraph>");
    L.push_back("");
    L.push_back("CHUNK " + std::to_string(first + 1));
    L.push_back("<one paragraph>");
    L.push_back("");
    L.push_back("... through CHUNK " + std::to_string(last) + ".");
    return join_lines(L);
}

std::string tail_of(const std::string& text, int chunks) {
    // Static, so the pattern is compiled on the first call and reused afterwards.
    static const kv::re::Pattern header{write_gates::CHUNK_HEADER_RE};
    auto matches = header.finditer(text);
    if (matches.empty()) return kv::text::slice(text, -1200);
    std::size_t k = static_cast<std::size_t>(chunks < 0 ? 0 : chunks);
    // With 12 headers and k = 2 the index is 10, the eleventh header, which leaves the last two
    // chunks. Fewer headers than asked for, or a count of zero or below, start at the first
    // header; the k > 0 test also prevents an index one past the end. Text ahead of the chosen
    // header is dropped.
    std::size_t from = matches.size() >= k && k > 0 ? matches.size() - k : 0;
    return text.substr(static_cast<std::size_t>(matches[from].start()));
}

// ---- schemas ----

const Json& PLAN_SCHEMA() {
    // part_message reads working_title, through_lines and each subject's first_chunk, name and why
    // by these exact names. It treats absent keys as blank or unset instead of failing, so a
    // rename made only here would silently empty parts of its prompt.
    static const Json schema = object_of({
        {"working_title", leaf("string")},
        {"one_line", leaf("string")},
        {"through_lines", strings()},
        {"subjects", array_of(object_of({{"name", leaf("string")},
                                         {"first_chunk", leaf("integer")},
                                         {"ambient", leaf("boolean")},
                                         {"why", leaf("string")}}))},
    });
    return schema;
}

const Json& REPLACEMENTS_SCHEMA() {
    // The number ties each returned text to its CHUNK heading in the request, so the reply does
    // not depend on order.
    static const Json schema =
        object_of({{"chunks", array_of(object_of({{"number", leaf("integer")}, {"text", leaf("string")}}))}});
    return schema;
}

const Json& ADDITIONS_SCHEMA() {
    // The shape is shared but the meaning of text is not: a replacement holds the whole chunk, an
    // addition only the sentences to add. Whoever reads the reply must know which request it
    // answers.
    return REPLACEMENTS_SCHEMA();
}

Json spans_schema() {
    // Fields stand in the order in which spans_message describes a span. The schema fixes names
    // and types only; the number of spans, the queries per span and the ascending starts are asked
    // for in the prompt text.
    return object_of({{"spans", array_of(object_of({{"start", leaf("integer")},
                                                    {"name", leaf("string")},
                                                    {"footage", leaf("string")},
                                                    {"queries", strings()},
                                                    {"ambient", leaf("boolean")}}))}});
}

Json tables_schema(const Shape& shape) {
    std::vector<std::pair<std::string, Json>> rules;
    // The keys come from the gates, whereas tables_message explains the lists in fixed wording, so
    // a change to the keys needs a matching change there.
    for (const auto& key : write_gates::FOOTAGE_RULE_ASKED()) rules.emplace_back(key, strings());
    std::vector<std::pair<std::string, Json>> kit;
    if (shape.kit_fields.is_object()) {
        for (const auto& [name, decl] : shape.kit_fields.items()) {
            Json type = rval(decl, "type");
            // Only a declared type of exactly "string" gives a text field; any other type, or
            // none, gives a list of texts.
            kit.emplace_back(
                name, type.is_string() && type.get<std::string>() == "string" ? leaf("string") : strings());
        }
    }
    Json node = Json::object();
    node["type"] = "object";
    node["additionalProperties"] = false;
    // Assembled by hand because object_of would put the required names and the properties in one
    // order, while here footage_rules comes last among the required names and first among the
    // properties.
    node["required"] = Json::array({"zones", "chapters", "kit", "footage_rules"});
    Json props = Json::object();
    props["footage_rules"] = object_of(std::move(rules));
    props["zones"] =
        array_of(object_of({{"name", leaf("string")}, {"start", leaf("integer")}, {"queries", strings()}}));
    props["chapters"] = array_of(object_of({{"title", leaf("string")}, {"chunk", leaf("integer")}}));
    props["kit"] = object_of(std::move(kit));
    node["properties"] = std::move(props);
    return node;
}

std::string spans_message(const std::string& script_text, const Shape& shape, const GenreProfile&,
                          const std::string& topic) {
    // The span ends are never asked for, only derived from the starts: with 20 chunks, starts 1, 6
    // and 11 cover 1-5, 6-10 and 11-20. That is why the first must start at 1, as earlier chunks
    // would belong to no span.
    return join_lines({
        "TOPIC: " + topic,
        "",
        "Below is the finished script. Build the montage plan from it - from what the script actually says, "
        "not "
        "from what was planned.",
        "",
        "Return " + std::to_string(shape.spans_min) + " to " + std::to_string(shape.spans_max) +
            " spans. Each span is (start chunk, subject name, one sentence describing the footage, " +
            std::to_string(shape.queries_per_subject) + " search queries, ambient true or false).",
        "- A span runs from its start chunk to the next span's start minus one; the last runs to chunk " +
            std::to_string(shape.chunk_count) + ". The first must start at chunk 1.",
        "- Start a named subject at the chunk where the script FIRST says its name.",
        "- THE RULE THAT FAILS BUILDS: at least one content word of the span's name must appear in the "
        "chunks that "
        "span covers. Read those chunks and name the span in the words they use.",
        "- Identify a subject by what it is, never only by colour, size or pose.",
        "",
        "THE SCRIPT:",
        script_text,
    });
}

std::string tables_message(const std::string& script_text, const Shape& shape, const GenreProfile&,
                           const std::string& topic, const std::string& chapter_style) {
    std::vector<std::string> entries;
    // Walks the same kit_fields as tables_schema, so the fields explained in the prompt and those
    // required in the reply stay in step.
    if (shape.kit_fields.is_object()) {
        for (const auto& [name, decl] : shape.kit_fields.items()) {
            std::string entry =
                "  " + ljust(name, 20) + " " + ljust(rget(decl, "type"), 12) + " " + rget(decl, "rule");
            // Count and example are added to the same entry as further indented lines, which keeps
            // them under their field when the entries are joined. A count of 0 is treated as not
            // given.
            if (Json c = rval(decl, "count"); truthy(c)) entry += "\n      exactly " + py_str(c) + " entries";
            if (Json e = rval(decl, "example"); truthy(e)) entry += "\n      example: " + py_str(e);
            entries.push_back(entry);
        }
    }
    return join_lines({
        "TOPIC: " + topic,
        "",
        "Below is the finished script. Return four things from it.",
        "",
        "1. ZONES - " + std::to_string(shape.zones_min) + " to " + std::to_string(shape.zones_max) +
            " of them. A zone is a contiguous stretch of the arc with a pool of scenery queries used when "
            "nothing is "
            "named. Boundaries go at the real scene and mood transitions. The first starts at chunk 1, "
            "starts "
            "ascend, and the queries are habitat, place and light - never subjects. Give five queries each.",
        "",
        "2. CHAPTERS - exactly " + std::to_string(shape.chapters_count) + ", ascending, the first at chunk " +
            std::to_string(shape.chapters_first) + ". " + chapter_style,
        "",
        "3. THE PUBLISHING KIT - every field below:",
        join_lines(entries),
        "",
        "4. FOOTAGE RULES - four lists of lowercase words or short phrases that tune the stock-footage "
        "search for "
        "this piece. Read each clip the way a stock library tags it:",
        "  ban_words      words that must never appear in a clip's title or tags for this piece - the wrong "
        "habitat "
        "or setting, the wrong medium (illustration, cartoon, animation, text, logo), people or crowds where "
        "the "
        "piece has none, anything that would break the picture the narration paints",
        "  scenery_must   words a scenery clip must carry to count as this piece's scenery (its landscape, "
        "water, "
        "light, weather)",
        "  extra_scenery  extra scenery search words beyond the zones' own queries",
        "  habitat_terms  the habitat or landscape vocabulary of this piece - the words a search is widened "
        "to when "
        "a subject's own queries find nothing",
        "An empty list is allowed for any of the four; give the words you are sure of.",
        "",
        "THE SCRIPT:",
        script_text,
    });
}

// ---- repair prompts ----

std::string repair_replacements_message(const GateResult& gate, const ChunkList& chunks, const Shape&,
                                        const std::string& topic) {
    std::vector<std::string> L;
    // The null target selects the wording about the script. Here the gate's detail follows, as the
    // rewrite has to address exactly what the gate objected to.
    repair_head(L, gate, topic, nullptr);
    detail_block(L, gate);
    L.push_back("");
    L.push_back(
        "Rewrite ONLY the chunks listed below, and return each one whole. Keep every chunk within five words "
        "of the "
        "length it is now, keep the same facts, keep the voice, and keep every rule in the brief. Change "
        "what the "
        "gate objected to and nothing else.");
    L.push_back("");
    chunk_list(L, chunks);
    return join_lines(L);
}

std::string repair_additions_message(const GateResult& gate, const ChunkList& chunks, const Shape& shape,
                                     const std::string& topic, long long per_chunk_words) {
    std::vector<std::string> L;
    repair_head(L, gate, topic, nullptr);
    L.push_back("");
    L.push_back(
        "Add about " + std::to_string(per_chunk_words) +
        " words to EACH of the chunks below - two or three more sentences of the same subject, in the same "
        "voice, carrying real facts rather than filler. Return only the sentences to add, not the chunk. "
        "Each addition must begin with a leading space, must not repeat anything already in the chunk, and "
        "must not open with the same first words as the sentence it follows.");
    L.push_back("");
    // The range is only stated, not enforced: the chunks passed in are listed without filtering,
    // so the caller should select them from within the paddable range.
    L.push_back("Only chunks " + std::to_string(shape.paddable.first) + " to " +
                std::to_string(shape.paddable.second) +
                " may be lengthened. The ending shortens on purpose and is never padded.");
    L.push_back("");
    chunk_list(L, chunks);
    return join_lines(L);
}

std::string repair_table_message(const GateResult& gate, const Json& current, const Shape&,
                                 const std::string& topic, const std::string& script_text) {
    std::vector<std::string> L;
    // The gate's target names the rejected table in the opening sentence; taking its address is
    // fine because the gate outlives the call.
    repair_head(L, gate, topic, &gate.target);
    detail_block(L, gate);
    L.push_back("");
    L.push_back("Return the whole table again, corrected. Keep everything the gate did not object to.");
    L.push_back("");
    L.push_back("WHAT YOU RETURNED LAST TIME:");
    // The earlier reply is shown through json_text, so characters outside ASCII appear as escapes
    // here, while the script below is inserted as it is.
    L.push_back(json_text(current));
    if (!script_text.empty()) {
        L.push_back("");
        L.push_back("THE SCRIPT:");
        L.push_back(script_text);
    }
    return join_lines(L);
}

}  // namespace kvbase::write_prompts
