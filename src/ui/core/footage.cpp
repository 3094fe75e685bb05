// The footage stage's live progress: the downloader's own progress file and the newest footage log.
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/clock.h"
#include "common/fs.h"
#include "common/text.h"
#include "kvbase/state.h"
#include "kvbase/write_prompts.h"
#include "ui/core.h"

namespace ui::core {

namespace fsys = std::filesystem;
namespace steps = kvbase::steps;
using kv::json::member;
using kv::json::truthy;

// Decides whether a progress record is still worth showing, words it as one line of text, and
// pairs it with the tail of the newest footage log. fetch_progress returns null for a record that
// is unusable or too old, and fetch_progress_text turns that null into empty text, so footage_live
// can pass one to the other untested. A record whose inner parts have the wrong type makes
// fetch_progress_text throw, and footage_live lets that reach its caller.
Json fetch_progress(const steps::Context& ctx) {
    const auto read = kv::json::try_load(fsys::path(ctx.clips_dir()) / kv::episode_files::PROGRESS,
                                         kv::json::ParseOptions{kv::json::Bom::refuse});
    if (!read || !read.value.is_object()) return nullptr;
    const Json& prog = read.value;
    // Age matters only while the download is unfinished; a record marked done is returned however
    // old it is.
    if (!truthy(member(&prog, "done"))) {
        const Json* at = member(&prog, "at");
        // A record without a time counts as written at 0, which makes it as old as the clock
        // itself. A time that is present but not a number is refused below.
        double when = 0.0;
        if (at && at->is_number())
            when = at->get<double>();
        else if (truthy(at))
            return nullptr;
        if (kv::clock::now_seconds() - when > PROGRESS_STALE_SECONDS) return nullptr;
    }
    return prog;
}

namespace {

// A field printed as "%s": a text as stored, anything else as its text form.
std::string text_field(const Json* value) {
    return value ? kvbase::write_prompts::text_of(*value) : std::string();
}

}  // namespace

// Builds the line from left to right and leaves out parts whose figure is 0 or absent. The done
// form and the pool form return early, so judge and sentence figures appear only during a fetch.
std::string fetch_progress_text(const Json& prog) {
    if (!truthy(prog)) return "";
    if (!prog.is_object()) throw std::invalid_argument("a progress record that is not an object");
    const auto count = [&](const char* key) { return as_int(member(&prog, key)); };
    if (truthy(member(&prog, "done"))) return fmt::sprintf("fetched: %d clips", count("clips"));
    const Json* pass = member(&prog, "pass");
    // The pass is compared with this exact text; any other wording falls through to the folder
    // line and is printed as its label.
    if (pass && pass->is_string() && pass->get<std::string>() == "judging the pool")
        return fmt::sprintf(
            "the judge re-reads the pool before fetching: %d of %d clips (one real frame each)",
            count("folder_index"), count("folders"));
    // With pass "night", folder 3 of 12 named "harbour", 40 clips and a target of 90, the line so
    // far reads "night: folder 3 of 12 (harbour) - 40 clips of 90".
    std::string line = fmt::sprintf("%s: folder %d of %d", truthy(pass) ? text_field(pass) : "fetching",
                                    count("folder_index"), count("folders"));
    const Json* folder = member(&prog, "folder");
    if (truthy(folder)) line += fmt::sprintf(" (%s)", text_field(folder));
    line += fmt::sprintf(" - %d clips", count("clips"));
    if (const long long target = count("target")) line += fmt::sprintf(" of %d", target);
    // An absent judge stays an empty object, so the lookups below need no test of their own.
    Json judge = Json::object();
    if (const Json* j = member(&prog, "judge"); truthy(j)) {
        if (!j->is_object()) throw std::invalid_argument("a judge record that is not an object");
        judge = *j;
    }
    const Json* on = member(&judge, "on");
    // Only a real true switches the judge on; a 1 or a text does not.
    const bool judge_on = on && on->is_boolean() && on->get<bool>();
    if (judge_on) {
        const long long looked = as_int(member(&judge, "looked"));
        const long long refused = as_int(member(&judge, "refused"));
        // Kept is looked minus refused, held at 0: 30 looked at and 12 refused gives 18, while 5
        // and 7 gives 0 and not -2.
        if (looked != 0)
            line += fmt::sprintf(" - the 9B looked at %d candidates side by side and kept %d", looked,
                                 std::max(0LL, looked - refused));
        else
            line += fmt::sprintf(" - judge: %d frames seen, %d refused", as_int(member(&judge, "frames")),
                                 refused);
    }
    if (const long long sentences = count("sentences"))
        line += fmt::sprintf(" - sentences with their shot: %d of %d", count("sentences_shot"), sentences);
    if (const Json* month = member(&prog, "month_out"); truthy(month)) {
        if (!month->is_object()) throw std::invalid_argument("a month record that is not an object");
        std::vector<std::string> families;
        for (auto it = month->begin(); it != month->end(); ++it) families.push_back(it.key());
        std::sort(families.begin(), families.end());  // UTF-8 byte order is code-point order
        // The families are the object's own keys, so the const lookup below cannot meet a missing
        // one.
        for (const std::string& family : families) {
            line += fmt::sprintf(
                " - %s: this month's searches are used up until %s, so the footage comes from the other "
                "library "
                "alone",
                kv::text::capitalize(family), text_field(&(*month)[family]));
        }
    }
    return line;
}

Json footage_live(const steps::Context& ctx, int lines) {
    const fsys::path dir = kvbase::state::log_dir(ctx.ep_dir);
    std::vector<std::string> logs;
    for (const std::string& name : kv::fs::list_dir(dir)) {
        if (kv::text::startswith(name, "clips-") && kv::text::endswith(name, ".log")) logs.push_back(name);
    }
    // The first name in descending order is taken as the newest log, which holds only while the
    // part after "clips-" sorts by time.
    std::sort(logs.begin(), logs.end(), std::greater<>());
    Json kept = Json::array();
    std::string log;
    if (!logs.empty()) {
        // The path is reported even when the log cannot be read; only the lines stay empty then.
        log = (dir / logs.front()).string();
        if (const auto bytes = kv::fs::read_bytes(log)) {
            const std::string text = kv::text::decode_utf8(*bytes);
            std::vector<std::string> all;
            std::size_t start = 0;
            // Runs one step past the end so that a last line without a line break is kept. A lone
            // \r also ends a line, and \r\n counts as one break: "a\r\nb" gives "a" and "b".
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
                    // Text that ends in a line break leaves nothing after it, and no empty last
                    // line is added.
                    if (i == text.size() && start == i) break;
                    all.push_back(text.substr(start, i - start));
                    if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                    start = i + 1;
                }
            }
            std::vector<std::string> good;
            for (std::string& line : all) {
                // Blank lines and lines starting with "#" go before the tail is cut, so they take
                // no place among the lines asked for.
                if (kv::text::strip(line).empty() || kv::text::startswith(line, "#")) continue;
                good.push_back(std::move(line));
            }
            const std::size_t want = lines > 0 ? static_cast<std::size_t>(lines) : 0;
            // The comparison keeps the unsigned subtraction from wrapping. With 50 good lines and
            // 12 wanted the copy starts at index 38; a limit of 0 or less keeps none.
            const std::size_t from = good.size() > want ? good.size() - want : 0;
            for (std::size_t i = from; i < good.size(); ++i) kept.push_back(good[i]);
        }
    }
    const Json prog = fetch_progress(ctx);
    Json r = Json::object();
    r["lines"] = std::move(kept);
    r["text"] = fetch_progress_text(prog);
    r["progress"] = prog;
    r["log"] = log;
    return r;
}

}  // namespace ui::core
