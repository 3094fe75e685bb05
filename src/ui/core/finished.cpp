// The finished package: the film, its length, the finished copy, the footage fit and the upload kit. A
// chapter time is shown only when the finished audio gave it; titles without times are shown as pending.
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/finished.h"
#include "kvbase/kit_text.h"
#include "kvbase/write_prompts.h"
#include "ui/core/internal.h"

namespace ui::core {

namespace fsys = std::filesystem;
namespace steps = kvbase::steps;
using kv::json::member;
using kv::json::truthy;

namespace {

// A kit field shown as text: a list reads as its items joined by ", ", as the upload page's boxes take it.
std::string kit_text_field(const Json& kit, const char* key) {
    const Json* v = member(&kit, key);
    // truthy accepts the null pointer of an absent key, so this return also guards the
    // dereferences below.
    if (!truthy(v)) return "";
    if (v->is_array()) {
        std::vector<std::string> items;
        for (const Json& item : *v) items.push_back(kvbase::write_prompts::text_of(item));
        return kv::text::join(", ", items);
    }
    return kvbase::write_prompts::text_of(*v);
}

// The first of the two places that holds JSON of the wanted kind; `want` says which.
template <class Want>
std::optional<Json> first_json(const std::string& ep_dir, const char* name, Want want) {
    // The plan folder wins over the episode folder. A file of the wrong kind does not end the
    // search: a plan/kit.json that holds a list is passed over and the episode folder's kit.json
    // is tried.
    for (const fsys::path& p : {fsys::path(ep_dir) / "plan" / name, fsys::path(ep_dir) / name}) {
        const auto read = kv::json::try_load(p);
        if (read && want(read.value)) return read.value;
    }
    return std::nullopt;
}

// Counts audio files by extension in lower case, so "A.MP3" counts; other names in the folder are
// ignored.
int spotcheck_count(const fsys::path& dir) {
    std::string why;
    const auto names = kv::fs::list_dir(dir, &why);
    int n = 0;
    for (const std::string& name : names) {
        const std::string lowered = kv::text::lower(name);
        if (kv::text::endswith(lowered, ".mp3") || kv::text::endswith(lowered, ".wav")) ++n;
    }
    return n;
}

}  // namespace

// Gives a list of {at, title} in file order, and an empty list when the file cannot be read. Lines
// that do not fit the pattern are skipped without a word.
Json read_chapters(const std::string& ep_dir) {
    // Takes minutes and seconds with an optional third part, so both "12:05 Harbour" and "1:02:03
    // Harbour" match. Lines are right-trimmed first, so a time with no title has no space left
    // after it and does not match.
    static const kv::re::Pattern line_re(R"(^\s*(\d+:\d{2}(?::\d{2})?)\s+(.*)$)");
    Json out = Json::array();
    const auto bytes = kv::fs::read_bytes(fsys::path(ep_dir) / "chapters_timestamps.txt");
    if (!bytes) return out;
    for (const std::string& raw : kv::text::splitlines(kv::text::decode_utf8(*bytes))) {
        const std::string line = kv::text::rstrip(raw);
        if (line.empty()) continue;
        if (const auto m = line_re.match(line))
            out.push_back(Json{{"at", m->group(1)}, {"title", kv::text::strip(m->group(2))}});
    }
    return out;
}

// Expects the text fields that read_chapters writes. Two spaces part the time from the title here,
// while the lines handed to the description in finished_package have one.
std::string chapters_block(const Json& chapters) {
    std::vector<std::string> lines;
    for (const Json& c : chapters) lines.push_back(c.value("at", "") + "  " + c.value("title", ""));
    return kv::text::join("\n", lines);
}

// Reads the planned chapters, which carry a chunk and no time. Items that are not objects are
// dropped, a missing title becomes empty text, and the chunk is passed on as stored or as null.
Json pending_chapters(const std::string& ep_dir) {
    Json out = Json::array();
    const auto list = first_json(ep_dir, "chapters.json", [](const Json& v) { return v.is_array(); });
    if (!list) return out;
    for (const Json& item : *list) {
        if (!item.is_object()) continue;
        const Json* title = member(&item, "title");
        const Json* chunk = member(&item, "chunk");
        out.push_back(Json{{"title", title ? kvbase::write_prompts::text_of(*title) : std::string()},
                           {"chunk", chunk ? *chunk : Json(nullptr)}});
    }
    return out;
}

// Answers with an empty object when no kit is found, so callers can look up fields without a test.
// An empty object in the plan folder is also accepted and ends the search there.
Json read_kit(const std::string& ep_dir) {
    return first_json(ep_dir, "kit.json", [](const Json& v) { return v.is_object(); })
        .value_or(Json::object());
}

// Gathers the package from the disk piece by piece; most missing pieces leave an empty, zero or
// null value, so an episode can be shown before it is finished.
Json finished_package(const World& world, int number) {
    steps::Context ctx = world.context(number);
    const fsys::path out = ctx.out_dir();
    const fsys::path film = out / kv::episode_files::VIDEO;
    double seconds = wav_seconds((out / kv::episode_files::MASTER_WAV).string());
    // wav_seconds gives 0.0 when the header cannot be used or declares no frames, and then the
    // second sound file is asked.
    if (seconds == 0.0) seconds = wav_seconds((out / kv::episode_files::FINAL_WAV).string());
    const std::string topic = ctx.topic();

    Json pkg = Json::object();
    pkg["has_video"] = kv::fs::exists(film);
    pkg["video"] = film.string();
    pkg["seconds"] = seconds;
    // With no known length this is empty, while spoken_length still reads "0 minutes".
    pkg["length"] = seconds != 0.0 ? hms(seconds) : "";
    pkg["spoken_length"] = plain_length(seconds);
    pkg["bytes"] = 0;
    pkg["spotcheck"] = (out / "_spotcheck").string();
    pkg["spotcheck_files"] = 0;
    {
        std::error_code ec;
        // The error_code form does not throw for a film that is not there, so bytes keeps its 0.
        const auto size = fsys::file_size(film, ec);
        if (!ec) pkg["bytes"] = static_cast<long long>(size);
    }
    // finished_dir and finished_film are set only when the copy exists. They are absent, not
    // empty, when there is no copy or when working out its name throws, so a reader must test for
    // the keys.
    try {
        const fsys::path dir = kvbase::finished::folder_for(ctx.cfg.workspace(), number, topic);
        const fsys::path copy =
            dir / (kvbase::finished::safe_name(topic, fmt::format("Episode {}", number)) + ".mkv");
        if (kv::fs::is_file(copy)) {
            pkg["finished_dir"] = dir.string();
            pkg["finished_film"] = copy.string();
        }
    } catch (const std::exception&) {
    }
    pkg["spotcheck_files"] = spotcheck_count(out / "_spotcheck");

    const std::string report = (out / kv::episode_files::FOOTAGE_REPORT).string();
    // Stays null when the episode has neither a footage line nor a sentence record.
    Json matchgrade = nullptr;
    if (const auto fit = _footage_counts(ctx)) {
        matchgrade = Json::object();
        matchgrade["pct"] = (*fit)["matchgrade"];
        matchgrade["band"] = FOOTAGE_BAND;
        matchgrade["subject_pct"] = (*fit)["subject"];
        matchgrade["review"] = (*fit)["review"];
        matchgrade["low"] = _shot_low(ctx);
        matchgrade["armed"] = steps::RenderStep::FIT_ARMED;
        matchgrade["gate"] = steps::RenderStep::FIT_GATE;
        matchgrade["measured"] = (*fit)["measured"];
        matchgrade["report"] = report;
        matchgrade["text"] = _footage_text(fit, steps::RenderStep::FIT_GATE, steps::RenderStep::FIT_ARMED);
    }
    if (const auto shots = sentence_shots(ctx)) {
        // Without a footage line the record starts with only review and report, so a reader that
        // finds "sentences" cannot count on pct, gate or text being there.
        Json copy = matchgrade.is_null() ? Json{{"review", 0}, {"report", report}} : matchgrade;
        copy["sentences"] = *shots;
        static const kv::re::Pattern stills(R"(still photos (\d+)% of)");
        if (const auto head = _report_head(report, STILLS_HEAD)) {
            // "still photos 12% of" in the report's head gives stills_pct 12 and also sets review
            // to 0, replacing the figure from the footage line. Without that phrase the earlier
            // review figure stays.
            if (const auto m = stills.search(*head)) {
                copy["stills_pct"] = std::stoll(m->group(1));
                copy["review"] = 0;
            }
        }
        matchgrade = std::move(copy);
    }
    pkg["matchgrade"] = std::move(matchgrade);

    const Json kit = read_kit(ctx.ep_dir);
    Json chapters = read_chapters(ctx.ep_dir);
    Json alts = Json::array();
    // A single value is wrapped as a one-item list, so title_alts is a list whatever the kit
    // holds.
    if (const Json* a = member(&kit, "titleAlts"); truthy(a)) {
        if (a->is_array()) {
            for (const Json& item : *a) alts.push_back(kvbase::write_prompts::text_of(item));
        } else {
            alts.push_back(kvbase::write_prompts::text_of(*a));
        }
    }
    const kvbase::kit_text::UploadFields fields = kvbase::kit_text::fields_from_kit(kit);
    std::vector<std::string> chapter_lines;
    for (const Json& c : chapters) chapter_lines.push_back(c.value("at", "") + " " + c.value("title", ""));
    // An empty kit counts as absent. The description and the thumbnail prompt are then left empty
    // and their builders are not called.
    const bool present = !kit.empty();
    std::string description;
    std::string thumbnail;
    if (present) {
        description =
            kvbase::kit_text::full_description(ctx.ep_dir, ctx.plan_dir(), topic, fields, chapter_lines);
        thumbnail = kvbase::kit_text::thumbnail_prompt(ctx.plan_dir(), topic, fields);
    }
    Json k = Json::object();
    k["label"] = kit_text_field(kit, "epLabel");
    k["title"] = kit_text_field(kit, "titleRecommended");
    k["title_alts"] = std::move(alts);
    k["description"] = description;
    // The text and the pending list must be worked out before chapters is moved into the record
    // below; after the move, chapters.empty() could no longer be relied on.
    const std::string chapters_text = chapters_block(chapters);
    // Planned titles are looked up only when there are no timed chapters, so the two lists are not
    // both filled.
    Json pending = chapters.empty() ? pending_chapters(ctx.ep_dir) : Json::array();
    k["chapters"] = std::move(chapters);
    k["chapters_text"] = chapters_text;
    k["chapters_pending"] = std::move(pending);
    k["tags"] = kit_text_field(kit, "tags");
    k["thumbnail_prompt"] = thumbnail;
    k["runtime_claim"] = kit_text_field(kit, "runtime");
    k["present"] = present;
    pkg["kit"] = std::move(k);
    return pkg;
}

}  // namespace ui::core
