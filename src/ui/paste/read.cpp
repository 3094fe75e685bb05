/*
 * Turns the text of the paste box into one package of script parts and tables, with notes on what
 * was assumed or unreadable. Code fences are removed, the text is cut at its marker lines, and the
 * script is taken from the box or, failing that, from the attached narration, then fitted to the
 * episode's format. Tables come from the box if it has any table block, otherwise from the plan
 * folder; the two sources are not mixed. Unreadable tables in the box become notes instead of
 * exceptions.
 */
#include "ui/paste/read.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/genre_profile.h"
#include "kvbase/steps.h"
#include "kvbase/write_paste.h"
#include "ui/paste/narration.h"

namespace ui::paste {
namespace {

namespace re = kv::re;
namespace G = kvbase::write_gates;
namespace W = kvbase::write_paste;
using kv::json::Json;

// A marker has to fill its line: "=== SPANS ===", "## Zones", "[KIT]" and a bare "script" match in
// any letter case, while "SPANS: 12" does not. Group 1 holds the bare name. The pattern is
// compiled once, at the first call.
const re::Pattern& marker() {
    static const re::Pattern p(
        R"(^[ \t]*(?:#{1,6}[ \t]*|\[|=+[ \t]*|-+[ \t]*)?(SCRIPT|SPANS|ZONES|CHAPTERS|KIT|FOOTAGE[ _]RULES)[ \t]*)"
        R"((?:\]|=+|-+)?[ \t]*$)",
        re::I | re::M);
    return p;
}
// Only the fence line's own characters match, not its line break, so removing it leaves an empty
// line and the neighbours stay apart.
const re::Pattern& fence() {
    static const re::Pattern p(R"(^[ \t]*```[a-zA-Z]*[ \t]*$)", re::M);
    return p;
}
const re::Pattern& header_line() {
    static const re::Pattern p(R"(^\s*CHUNK\s+\d+\s*$)", re::I | re::M);
    return p;
}

const char* kind_name(const Json& v) {
    if (v.is_array()) return "list";
    if (v.is_object()) return "dict";
    if (v.is_string()) return "string";
    if (v.is_boolean()) return "boolean";
    if (v.is_number()) return "number";
    return "null";
}

bool of_kind(const Json& v, Kind k) {
    return k == Kind::list ? v.is_array() : v.is_object();
}

// A copy of the shape fitted to the script's chunk header count.
std::optional<Shape> fitted(const std::optional<Shape>& shape, std::string_view script) {
    if (!shape) return std::nullopt;
    Shape copy = *shape;
    const auto count = static_cast<long long>(G::parse_chunks(script).numbers.size());
    // A script under MIN_CHUNKS keeps the format's own numbers, so a fragment does not shrink the
    // ranges it is measured against.
    if (count >= G::MIN_CHUNKS && count != copy.chunk_count) copy.rescale(count);
    return copy;
}

}  // namespace

std::string _strip_fences(std::string_view text) {
    return fence().sub("", text);
}

// Null means the block was absent; a pointer to "" means its marker stood there with nothing under
// it. The pointer goes into `blocks` and holds only until that list changes.
const std::string* Blocks::find(std::string_view name) const {
    for (const auto& [n, body] : blocks)
        if (n == name) return &body;
    return nullptr;
}

Blocks split_blocks(std::string_view text) {
    const std::string plain = _strip_fences(text);
    const std::vector<re::Match> found = marker().finditer(plain);
    Blocks out;
    if (found.empty()) {
        // Without any marker, a text that mentions CHUNK 1 in any letter case is taken whole as
        // the script; `order` stays empty, since no marker was seen.
        if (kv::text::upper(plain).find("CHUNK 1") != std::string::npos)
            out.blocks.emplace_back("SCRIPT", plain);
        return out;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::string name = kv::text::replace(kv::text::upper(found[i].group(1)), " ", "_");
        const auto from = static_cast<std::size_t>(found[i].end());
        const std::size_t to =
            i + 1 < found.size() ? static_cast<std::size_t>(found[i + 1].start()) : plain.size();
        std::string body = kv::text::strip(std::string_view(plain).substr(from, to - from));
        out.order.push_back(name);
        auto it = std::find_if(out.blocks.begin(), out.blocks.end(),
                               [&](const auto& b) { return b.first == name; });
        // A repeated marker extends its block: a SCRIPT with chunks 1 to 60 and a later one from
        // 61 on become a single script. `order` still lists both.
        if (it == out.blocks.end())
            out.blocks.emplace_back(std::move(name), std::move(body));
        else if (!body.empty())
            it->second = kv::text::strip(it->second + "\n" + body);
    }
    return out;
}

std::pair<std::optional<Json>, std::string> _load_json(std::string_view raw, Kind expect) {
    const std::string block = kv::text::strip(raw);
    if (block.empty()) return {std::nullopt, "it is empty"};
    // The block is first tried whole; if that fails, the stretch from the first opening to the
    // last closing bracket is tried, so "Here it is: [1, 2] done" still gives [1, 2]. A block that
    // parses but has the wrong kind is not cut again.
    kv::json::ParseResult parsed = kv::json::try_parse(block);
    if (!parsed) {
        const char open = expect == Kind::list ? '[' : '{';
        const char close = expect == Kind::list ? ']' : '}';
        const std::size_t first = block.find(open);
        const std::size_t last = block.rfind(close);
        // A closing bracket ahead of the opening one would make the unsigned length below wrap
        // around.
        if (first == std::string::npos || last == std::string::npos || last < first)
            return {std::nullopt, "it is not JSON"};
        parsed = kv::json::try_parse(std::string_view(block).substr(first, last - first + 1));
        if (!parsed) return {std::nullopt, fmt::format("it is not valid JSON ({})", parsed.error)};
    }
    if (!of_kind(parsed.value, expect))
        return {std::nullopt,
                fmt::format("it is a {}, and it should be a{} {}", kind_name(parsed.value),
                            expect == Kind::object ? "n" : "", expect == Kind::object ? "object" : "list")};
    return {std::move(parsed.value), ""};
}

Read read_paste(std::string_view text, const core::World& world, int number, std::string_view topic) {
    Read out;
    const Blocks blocks = split_blocks(text);
    const bool own_tables =
        std::any_of(std::begin(TABLE_ROWS), std::end(TABLE_ROWS),
                    [&](const TableRow& row) { return blocks.find(row.block) != nullptr; });
    std::string script;
    if (const std::string* s = blocks.find("SCRIPT")) script = *s;
    // Catches what the split leaves without a script, for example a box with only CHUNK 2 to CHUNK
    // 9 and no marker, which lacks the text CHUNK 1.
    if (script.empty() && !kv::text::strip(text).empty() && header_line().search(text)) {
        script = std::string(text);
        out.notes.push_back("no === SCRIPT === marker was found, so the whole box was read as the script.");
    }
    // Noted before the attached narration can fill `script`, so that one is not mistaken for
    // pasted text.
    const bool from_box = !script.empty();
    if (script.empty()) {
        std::string attached = narration_script(world, number).first;
        if (!attached.empty()) {
            script = std::move(attached);
            out.notes.push_back(fmt::format("the script came from {}.", kvbase::write_paste::NARRATION_FILE));
        }
    }
    // The script is taken in exactly as the write step takes a whole script in: its order rule, its
    // whitespace, its cut and join (not when the box pastes its own tables beside it, since those number
    // the chunks as they stand), and its parts.
    Package& pkg = out.package;
    const EpisodeFormat format = episode_format(world, number);
    // Read as the step reads it back from below the narration file's header: its lines broken where the
    // step breaks them.
    const std::string trimmed = W::reply_below_header(script);
    const W::TakenScript taken = W::take_whole_script(trimmed, !(from_box && own_tables));
    out.problem = taken.problem;
    if (taken.found && taken.problem.empty()) {
        if (taken.split > 0 || taken.merged > 0) {
            std::vector<std::string> done;
            if (taken.split > 0)
                done.push_back(fmt::format("{} chunk(s) over {} words are split at sentence ends",
                                           taken.split, G::MAX_WORDS_PER_CHUNK));
            if (taken.merged > 0)
                done.push_back(fmt::format("{} chunk(s) under {} words join the chunk beside them",
                                           taken.merged, G::MIN_WORDS_PER_CHUNK));
            out.notes.push_back(
                fmt::format("{}, as the episode takes the script in: it has {} chunks, numbered afresh.",
                            kv::text::join(" and ", done), taken.chunks.numbers.size()));
        }
        if (format.shape) {
            // A copy is rescaled to the chunks as taken in, after cuts and joins, so the parts
            // follow the final count.
            Shape shape = *format.shape;
            const auto n = static_cast<long long>(taken.chunks.numbers.size());
            if (n != shape.chunk_count) shape.rescale(n);
            pkg.parts_text = W::parts_of(taken.chunks, shape);
        } else {
            pkg.parts_text = {W::assemble_chunks(taken.chunks)};
        }
    } else if (taken.found) {
        // Not taken in: the chunks as they stand, for the gates to say what else they see so far.
        const G::Chunks c = G::parse_chunks(trimmed);
        pkg.parts_text = {W::assemble_chunks({c.numbers, c.bodies})};
    } else if (!trimmed.empty()) {
        pkg.parts_text = {trimmed};
    }
    pkg.topic = std::string(topic);
    pkg.number = number;
    pkg.genre = format.genre;
    auto field = [&](const TableRow& row) -> Json& {
        const std::string_view f = row.field;
        if (f == "spans") return pkg.spans;
        if (f == "zones") return pkg.zones;
        if (f == "chapters") return pkg.chapters;
        if (f == "kit") return pkg.kit;
        return pkg.footage_rules;
    };

    bool given = false;
    for (const TableRow& row : TABLE_ROWS) {
        const std::string* body = blocks.find(row.block);
        if (body == nullptr) continue;
        // Set before the block is parsed, so a broken pasted table gives a note and still rules
        // out the fallback to plan/ below.
        given = true;
        auto [value, problem] = _load_json(*body, row.kind);
        if (!value)
            out.notes.push_back(
                fmt::format("the {} block could not be read: {}.", kv::text::lower(row.block), problem));
        else
            field(row) = std::move(*value);
    }
    out.tables_given = given;
    if (!given) {
        const std::filesystem::path plan = std::filesystem::path(world.episode_dir(number)) / "plan";
        for (const TableRow& row : TABLE_ROWS) {
            const std::filesystem::path file = plan / row.plan_file;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            const kv::json::ParseResult read = kv::json::try_load(file);
            // Each file is judged alone: an unreadable, wrong-kind or empty one is passed over and
            // the others are still used.
            if (!read || !of_kind(read.value, row.kind) || read.value.empty()) continue;
            field(row) = read.value;
            out.tables_given = true;
        }
        if (out.tables_given) out.notes.push_back("the montage tables came from the files in plan/.");
    }
    return out;
}

EpisodeFormat episode_format(const core::World& world, int number) {
    EpisodeFormat out;
    out.genre = world.genre_name;
    try {
        const Json brief = world.context(number).brief();
        out.genre = kvbase::config::effective_genre(&world.cfg, &brief);
    } catch (const std::exception&) {
        // No workspace or no episode folder yet: the settings' genre is the one it will be made with.
    }
    // The world already holds this genre's profile and shape, so nothing is loaded again; `why` is
    // filled only when the shape is missing.
    if (out.genre == world.genre_name) {
        out.profile_path = world.profile ? world.profile->path : std::string();
        if (world.shape) out.shape.emplace(*world.shape);
        if (!out.shape) out.why = world.problems.empty() ? std::string() : world.problems.front();
        return out;
    }
    // A different genre needs its own profile. If loading or resolving throws, the shape stays
    // empty and `why` says so; the path is kept when only the resolving failed.
    try {
        const kvbase::genre_profile::GenreProfile profile =
            kvbase::genre_profile::load(out.genre, world.cfg.genre_search_dirs());
        out.profile_path = profile.path;
        out.shape.emplace(G::resolve_shape(&profile, &world.cfg));
    } catch (const std::exception& e) {
        out.why = fmt::format(
            "the episode shape could not be worked out (the genre profile {} of episode {} "
            "could not be read: {})",
            kv::text::repr(out.genre), number, e.what());
    }
    return out;
}

// Goes by the episode's own genre, which may differ from the settings', and gives none when that
// format has no shape.
std::optional<Shape> shape_for_script(const core::World& world, int number, std::string_view script) {
    return fitted(episode_format(world, number).shape, script);
}

}  // namespace ui::paste
