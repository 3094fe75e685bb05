/*
 * Judges whether an episode's written package is present and readable, and hands the writing
 * itself to the paste writer. The evidence is read afresh from disk: the plan folder first, then
 * the names in the package list, then the text of script.txt and spans.json. What the paste writer
 * says of the narration can then overrule a good answer. A package file that cannot be used
 * travels as a local exception and ends as a negative evidence line. A run checks its
 * preconditions, links among them, before the writer starts.
 */
#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/steps.h"
#include "kvbase/steps/spans.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_gates/values.h"
#include "kvbase/write_paste.h"

namespace kvbase::steps {

namespace {

using kv::fs::join;

// The package's own build program, beside the tables (a native program here: no extension).
constexpr const char* PACKAGE_BUILD = "build";

// Has no base class, so a catch of std::exception does not stop it: a new caller of the two
// helpers below must catch it by this type, as _package_evidence does.
struct Unreadable {
    std::string message;
};

// The bytes of a package file as UTF-8 text (a leading byte-order mark dropped); Unreadable otherwise.
std::string package_text(const std::string& path, const char* name) {
    std::string why;
    auto bytes = kv::fs::read_bytes(path, &why);
    if (!bytes) throw Unreadable{fmt::format("{}: {}", name, why)};
    std::string_view text(*bytes);
    const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) text.remove_prefix(3);
    // Plain ASCII is valid UTF-8, and most of a written package is.
    if (!write_gates::values::is_ascii(text) && !kv::text::is_valid_utf8(text))
        throw Unreadable{fmt::format("{}: not valid UTF-8 text", name)};
    // The view points into these bytes, so the erase has to come after its last use.
    if (bom) bytes->erase(0, 3);
    return std::move(*bytes);
}

// Turns the counter's error string into the same exception a failed read throws, so one handler
// serves both.
SpansCount spans_count(const std::string& text) {
    SpansResult r = count_spans(text);
    if (!r.error.empty()) throw Unreadable{fmt::format("spans.json: {}", r.error)};
    return std::move(r.count);
}

}  // namespace

WriteStep::WriteStep() : Step("write", "write the script and the montage plan") {}

// The order shows in messages: missing files are reported in this order and cut to the first
// three.
const std::vector<std::string>& WriteStep::PACKAGE() {
    static const std::vector<std::string> names = {"script.txt",
                                                   "spans.json",
                                                   "zones.json",
                                                   "chapters.json",
                                                   "kit.json",
                                                   PACKAGE_BUILD,
                                                   kv::episode_files::MANIFEST};
    return names;
}

std::vector<std::string> WriteStep::package_paths(const Context& ctx) {
    std::vector<std::string> out;
    for (const std::string& name : PACKAGE()) out.push_back(join(ctx.plan_dir(), name));
    return out;
}

Evidence WriteStep::_package_evidence(const Context& ctx) {
    const std::string plan = ctx.plan_dir();
    if (!kv::fs::is_dir(plan)) {
        if (kv::fs::exists(plan))
            return {false, fmt::format("{} is not a folder, so nothing can be written there", plan)};
        return {false, "nothing written yet"};
    }
    // A plan folder that cannot be listed is not an empty one.
    if (DIR* d = ::opendir(plan.c_str())) {
        ::closedir(d);
    } else {
        // errno is still the one opendir set, as closedir runs only on the other branch.
        return {false, fmt::format("the plan folder {} cannot be read: {}", plan, std::strerror(errno))};
    }
    // Presence is all that is asked here, so an empty file counts as written.
    std::vector<std::string> missing;
    for (const std::string& name : PACKAGE()) {
        if (!kv::fs::exists(join(plan, name))) missing.push_back(name);
    }
    if (!missing.empty()) {
        // A name such as ep12_p3.txt counts as one script part.
        static const kv::re::Pattern part{R"(ep\d+_p\d+\.txt$)"};
        int parts = 0;
        for (const std::string& name : kv::fs::list_dir(plan)) {
            if (part.match(name)) ++parts;
        }
        if (parts == 0) return {false, "nothing written yet"};
        // With only script.txt and spans.json present five names are missing, and the message
        // lists zones.json, chapters.json and kit.json.
        missing.resize(std::min<std::size_t>(missing.size(), 3));
        return {false, fmt::format("part-written: {} script part(s), still missing {}", parts,
                                   kv::text::join(", ", missing))};
    }
    // Only these two files are opened; the other five need only exist. The script is read first,
    // so its error is the one shown when both are bad.
    try {
        const long long words =
            write_gates::script_word_count(package_text(join(plan, "script.txt"), "script.txt"));
        const SpansCount spans = spans_count(package_text(join(plan, "spans.json"), "spans.json"));
        const long long cards = spans.cards;
        const long long sentences = spans.sentences;
        const long long searches = spans.searches;
        std::string tail;
        // Without sentences the tail stays empty: 900 words and one card give "900 words, 1
        // montage subject, ready to build".
        if (sentences > 0) {
            tail = fmt::format(
                ", {} sentences, each with its own search ({} searches - sentences that continue a "
                "scene share one)",
                group_thousands(sentences), group_thousands(searches));
        }
        return {true, fmt::format("{} words, {} montage subject{}{}, ready to build", group_thousands(words),
                                  cards, cards == 1 ? "" : "s", tail)};
    } catch (const Unreadable& u) {
        return {false, fmt::format("the package is unreadable ({})", u.message)};
    }
}

// A hand-built episode is answered before the package or the writer is looked at.
Evidence WriteStep::evidence(Context& ctx) const {
    if (hand_built(ctx))
        return {true, fmt::format("written by hand - script.txt holds the {} chunks", ctx.chunk_count())};
    // Taken before the writer is asked, so there is an answer to fall back on if the writer
    // throws.
    Evidence ev = _package_evidence(ctx);
    try {
        write_paste::PasteWriter& writer = paste_writer(ctx);
        const std::string problem = writer.narration_problem();
        if (!problem.empty()) return {false, problem};
        // A narration problem overrules any package answer, but staleness is asked only of a
        // complete package, so a part-written one keeps its own message.
        if (ev.first && writer.edited_script_pending()) {
            return {false, fmt::format("stale - {} has been edited since the script was written",
                                       write_paste::NARRATION_FILE)};
        }
    } catch (const kv::Interrupted&) {
        // Must stay ahead of the wider handler, which drops what it catches: an interrupt has to
        // leave this method.
        throw;
    } catch (const std::exception&) {
        // A writer that cannot start leaves the package's own answer standing.
    }
    return ev;
}

std::vector<Check> WriteStep::preconditions(Context& ctx) const {
    std::vector<Check> checks = {Check(!ctx.topic().empty(),
                                       fmt::format("episode {} has a topic", ctx.number),
                                       fmt::format("episode new \"<topic>\" --number {}", ctx.number))};
    // The files the writer rewrites: none may take the writing out of the episode folder through a link.
    std::vector<std::string> rewritten = {join(ctx.ep_dir, write_paste::NARRATION_FILE),
                                          join(ctx.ep_dir, write_paste::PROMPT_FILE),
                                          join(ctx.ep_dir, write_paste::REPLY_FILE), ctx.plan_dir()};
    // Whatever lies in the plan folder is checked, not just the package names, so a linked script
    // part is found too.
    for (const std::string& name : kv::fs::list_dir(ctx.plan_dir()))
        rewritten.push_back(join(ctx.plan_dir(), name));
    for (const std::string& path : rewritten) {
        if (auto leads = kv::fs::link_outside(path, ctx.ep_dir)) {
            checks.emplace_back(
                false,
                fmt::format("{} is a file of the episode, not a symbolic link that leads out of "
                            "it (to {})",
                            path, leads->string()),
                fmt::format("put the file itself in place of the link {}, then: episode write {}", path,
                            ctx.number));
            // One failed check is enough to refuse the run, so only the first such link is named.
            break;
        }
    }
    return checks;
}

// A writer that fails to start becomes the note of the action, so the plan can still be shown.
std::vector<Action> WriteStep::actions(Context& ctx) const {
    std::string note;
    try {
        note = kv::text::join("\n          ", paste_writer(ctx).plan_lines());
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const errors::KVError& e) {
        note = fmt::format("the writer cannot start: {}", e.why());
    } catch (const std::exception& e) {
        note = fmt::format("the writer cannot start: {}: {}", error_kind(e), e.what());
    }
    // The narration file carries no plan/ prefix because it lies in the episode folder itself.
    std::vector<std::string> produces = {
        "plan/script.txt",          "plan/spans.json", "plan/zones.json",
        "plan/chapters.json",       "plan/kit.json",   std::string("plan/") + PACKAGE_BUILD,
        write_paste::NARRATION_FILE};
    // No command or folder is given: execute calls the writer directly.
    return {Action("write the script by copy and paste - no key, nothing sent", std::nullopt, std::nullopt,
                   {}, std::move(produces), std::move(note))};
}

std::string WriteStep::execute(Context& ctx) const {
    // Has to come before the writer runs, since the link check covers the files it rewrites.
    require(ctx, preconditions(ctx));
    return paste_writer(ctx).run();
}

}  // namespace kvbase::steps
