/*
 * Holds the one set of step objects in pipeline order, plus the logic the steps share: refusing to
 * start, slicing the order into a chain and finding what holds a step up. The table is built on
 * first use and handed out only as const. In missing_checks, a step's failing preconditions lead
 * back through the steps it depends on, whose stage_evidence shows which is the first unfinished
 * one, and command_for names the way to do it. A step's execute calls require before any work, as
 * VerifyStep::execute does, so failing checks surface as one KVError.
 */
#include "kvbase/steps.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "kvbase/errors.h"

namespace kvbase::steps {

Check::Check(bool ok_, std::string text_, std::string fix_)
    : ok(ok_), text(std::move(text_)), fix(std::move(fix_)) {}

Action::Action(std::string title_, std::optional<std::vector<std::string>> argv_,
               std::optional<std::string> cwd_, EnvVars env_, std::vector<std::string> produces_,
               std::string note_)
    : title(std::move(title_)),
      argv(std::move(argv_)),
      cwd(std::move(cwd_)),
      env(std::move(env_)),
      produces(std::move(produces_)),
      note(std::move(note_)) {}

Step::Step(std::string name_, std::string title_, std::vector<std::string> needs_)
    : name(std::move(name_)), title(std::move(title_)), needs(std::move(needs_)) {}

// A step that does not override this is ready at once: require passes an empty list, and
// missing_checks returns before looking at earlier steps.
std::vector<Check> Step::preconditions(Context&) const {
    return {};
}
std::vector<Action> Step::actions(Context&) const {
    return {};
}

// Order matters in `checks`: the first failing one supplies the reason and the fix, and the next
// three at most become "and:" lines. With five failing checks the fifth is not mentioned.
void Step::require(const Context& ctx, const std::vector<Check>& checks) const {
    std::vector<const Check*> failing;
    for (const Check& c : checks) {
        if (!c.ok) failing.push_back(&c);
    }
    if (failing.empty()) return;
    std::vector<std::string> detail;
    for (std::size_t i = 1; i < failing.size() && i <= 3; ++i)
        detail.push_back(fmt::format("and: {}", failing[i]->text));
    // Each step's name is the verb of what it does, but "clips" is named by what it makes.
    const std::string doing = name == "clips" ? std::string("fetch its clips") : name;
    throw errors::KVError(fmt::format("episode {} is not ready to {}", ctx.number, doing),
                          fmt::format("it still needs: {}", failing[0]->text), failing[0]->fix, detail);
}

// The name is lowered first, so "A.MP4" matches an entry ".mp4"; entries of VIDEO_EXTS must be
// lower case to match. The file itself is not opened.
bool is_video_name(std::string_view name) {
    const std::string lowered = kv::text::lower(name);
    return std::any_of(std::begin(VIDEO_EXTS), std::end(VIDEO_EXTS),
                       [&](std::string_view ext) { return kv::text::endswith(lowered, ext); });
}

// Gives 0 instead of throwing when the size cannot be read, so a caller cannot tell a missing file
// from an empty one.
std::int64_t _size(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return 0;
    return static_cast<std::int64_t>(size);
}

namespace {

// `all` and `by_name` point at the step members of the same object, so a Table must stay where it
// was built; a copy would point into the original.
struct Table {
    WriteStep write;
    BuildStep build;
    VoiceStep voice;
    VerifyStep verify;
    ClipsStep clips;
    RenderStep render;
    std::vector<const Step*> all;
    std::map<std::string, const Step*> by_name;
    std::vector<std::string> order;

    Table() {
        // This list is the pipeline order that ORDER, chain and missing_checks follow. A step has
        // to come after every step it needs.
        all = {&write, &build, &voice, &verify, &clips, &render};
        for (const Step* s : all) by_name.emplace(s->name, s);
        for (const Step* s : all) order.push_back(s->name);
    }
};

const Table& table() {
    static const Table t;
    return t;
}

// An unknown name throws std::invalid_argument, which chain passes on to its caller.
std::size_t position(const std::string& name) {
    const auto& order = table().order;
    const auto it = std::find(order.begin(), order.end(), name);
    if (it == order.end()) throw std::invalid_argument(fmt::format("{} is not a step", kv::text::repr(name)));
    return static_cast<std::size_t>(it - order.begin());
}

}  // namespace

const std::vector<const Step*>& ALL() {
    return table().all;
}
const std::map<std::string, const Step*>& BY_NAME() {
    return table().by_name;
}
const std::vector<std::string>& ORDER() {
    return table().order;
}

// Both ends are included, and an empty name means the first or the last step. From "verify" to ""
// gives the verify, clips and render steps; a start that lies after the end gives an empty list.
std::vector<const Step*> chain(const std::string& from_step, const std::string& to_step) {
    const auto& order = table().order;
    const std::size_t first = from_step.empty() ? 0 : position(from_step);
    const std::size_t last = to_step.empty() ? order.size() - 1 : position(to_step);
    std::vector<const Step*> out;
    for (std::size_t i = first; i <= last && i < order.size(); ++i)
        out.push_back(table().by_name.at(order[i]));
    return out;
}

// In a finished episode, a step that is merely out of date counts as done. The verify step's
// "stale - a chunk is newer than the joined audio" turns true with a "finished" prefix, while "not
// checked yet" stays false.
Evidence stage_evidence(Context& ctx, const Step& step, bool finished) {
    Evidence ev = step.evidence(ctx);
    const auto holds = [&](const char* part) { return ev.second.find(part) != std::string::npos; };
    // The decision rests on the wording of the summary, so rewording a step's evidence text can
    // change whether it counts as done.
    if (finished && !ev.first && (holds("stale") || holds("update"))) {
        ev.first = true;
        ev.second = "finished - a Run would refresh this: " + ev.second;
    }
    return ev;
}

namespace {

// The command that does `step` for this episode, as a person at either front end would give it.
std::string command_for(const Context& ctx, const Step& step) {
    if (step.name != "write") return fmt::format("episode {} {}", step.name, ctx.number);
    if (ctx.topic().empty()) return fmt::format("episode new \"<topic>\" --number {}", ctx.number);
    return fmt::format(
        "paste the script into episode {}'s Script box on the page (episode ui), or write it from a "
        "terminal: episode write {}",
        ctx.number, ctx.number);
}

}  // namespace

// An empty result means the step is ready. Otherwise it holds the step's own failing checks,
// preceded by the missing folder or the earliest unfinished step when there is one.
std::vector<Check> missing_checks(Context& ctx, const Step& step) {
    std::vector<Check> failing;
    for (Check& c : step.preconditions(ctx)) {
        if (!c.ok) failing.push_back(std::move(c));
    }
    if (failing.empty()) return failing;
    std::optional<Check> first;
    if (!kv::fs::is_dir(ctx.ep_dir)) {
        first.emplace(false,
                      fmt::format("episode {} to exist - there is no folder {}", ctx.number, ctx.ep_dir),
                      "episode new \"<topic>\"   - or: episode status, which lists the episodes there are");
    } else {
        // Only the steps this one works from, directly or through another: the footage needs no voice.
        std::set<std::string> from(step.needs.begin(), step.needs.end());
        // Walking backwards collects indirect needs in one pass, because a step's needs stand
        // before it in ALL. For verify the set starts as voice, and reaching voice adds what voice
        // needs.
        for (auto it = ALL().rbegin(); it != ALL().rend(); ++it) {
            if (from.count((*it)->name)) from.insert((*it)->needs.begin(), (*it)->needs.end());
        }
        const bool finished = episode_finished(ctx);
        for (const Step* earlier : ALL()) {
            if (earlier->name == step.name) break;
            if (!from.count(earlier->name)) continue;
            Evidence ev;
            try {
                ev = stage_evidence(ctx, *earlier, finished);
            } catch (const kv::Interrupted&) {
                // An interrupt has to end the whole call, not become a summary like the errors
                // below.
                throw;
            } catch (const std::exception& e) {
                // A step whose evidence throws counts as not done, so it is named as the one to do
                // first, with the error as its state.
                ev = {false, fmt::format("this could not be read ({})", e.what())};
            }
            const auto& [done, summary] = ev;
            if (done) continue;
            first.emplace(
                false,
                fmt::format("the {} step first, to {} (now: {})", earlier->name, earlier->title, summary),
                command_for(ctx, *earlier));
            break;
        }
    }
    // It goes in front because the first failing entry is where require takes its reason and fix.
    if (first) failing.insert(failing.begin(), std::move(*first));
    return failing;
}

std::string group_thousands(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before
        // the 2 and one before the 5. Testing i keeps 123456 from starting with a comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    // The sign is added last so that it is not counted as a digit: -1234 gives -1,234.
    return n < 0 ? "-" + out : out;
}

}  // namespace kvbase::steps
