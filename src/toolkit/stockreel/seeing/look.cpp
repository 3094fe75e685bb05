// The look exchange, the seeing switch and the links seen and picked for no sentence.
#include <cstdio>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/http.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;

namespace {

constexpr int LOOK_MAX_NEW = 24;

const kv::re::Pattern& DIGITS() {
    static const kv::re::Pattern p{R"(\d+)"};
    return p;
}

}  // namespace

SeeingMemory& seeing_memory() {
    static SeeingMemory m;
    return m;
}

// Replaces the whole memory, so a look switched off by `_look` is on again and the dropped links
// held there are forgotten; the marks `_load_seen_no` put in USED_URLS and USED_IDS stay.
void reset_seeing() { seeing_memory() = SeeingMemory{}; }

SeeingWaits& seeing_waits() {
    static SeeingWaits w;
    return w;
}

// Turns false mid-run once `_look` sets LOOK_OFF, and `_pick_pool` then returns 0 before it makes
// a frame.
bool _seeing() { return _judge_on() && _judge_is_llama() && !seeing_memory().LOOK_OFF; }

// Returns the reply's "answers" object, which `ask_looks` reads by item id. No items, a failed
// request and an unusable reply all give an empty object, on which `ask_looks` ends the pass with
// nothing written.
Json _look(const std::vector<LookItem>& items) {
    if (items.empty() || !_judge_on()) return Json::object();
    Json body = Json::object();
    body["items"] = Json::array();
    for (const LookItem& item : items)
        body["items"].push_back(Json{{"id", item.id}, {"prompt", item.prompt}, {"images", item.images}});
    body["max_new"] = LOOK_MAX_NEW;
    body["grammar"] = std::string(PICK_GRAMMAR);
    judge_question("footage");
    const double t0 = kv::clock::monotonic();
    const auto r =
        kv::http::post_json(state().JUDGE.url + "/look", kv::json::dumps(body), judge_wait(seeing_waits().look));
    if (!r.completed()) return Json::object();
    if (r.status < 200 || r.status > 299) {
        // Only 404 and 501 count as a judge without this route and switch seeing off; a 500, say,
        // loses this one look and the next is still tried.
        if ((r.status == 404 || r.status == 501) && !seeing_memory().LOOK_OFF) {
            seeing_memory().LOOK_OFF = true;
            std::fputs(fmt::sprintf("  picture judge: it cannot look at several pictures at once (%d) - the words "
                                    "decide this Run\n",
                                    r.status)
                           .c_str(),
                       stdout);
            std::fflush(stdout);
        }
        return Json::object();
    }
    auto parsed = kv::json::try_parse(r.body);
    if (!parsed.ok()) return Json::object();
    state().JUDGE.seconds += kv::clock::monotonic() - t0;
    const Json& reply = parsed.value;
    if (reply.is_null() || !reply.is_object()) return Json::object();
    const Json* answers = kv::json::member(&reply, "answers");
    return answers && answers->is_object() ? *answers : Json::object();
}

// Reads the 1-based clip numbers out of an answer, keeping the judge's order and dropping repeats
// and numbers outside 1 to `n`: "3, 1, 3, 9" with `n` 6 gives 3, 1. `ask_looks` subtracts one to
// index its clips, so a 0 must not pass.
std::vector<std::int64_t> _picked(std::string_view answer, std::int64_t n) {
    std::vector<std::int64_t> out;
    for (const std::string& run : DIGITS().findall(answer)) {
        // A run too long for 64 bits is above any `n`.
        const auto k = kv::text::parse_int(run);
        if (!k || *k.value <= 0 || *k.value > n || std::find(out.begin(), out.end(), *k.value) != out.end()) continue;
        out.push_back(*k.value);
    }
    return out;
}

// An answer that is not a string is searched as its JSON text, so the array [2,5] gives 2 and 5.
std::vector<std::int64_t> _picked(const Json* answer, std::int64_t n) {
    if (!answer || answer->is_null()) return {};
    return _picked(answer->is_string() ? answer->get<std::string>() : kv::json::dumps(*answer), n);
}

void _load_seen_no() {
    State& s = state();
    Json& seen = seeing_memory().SEEN_NO;
    {
        // Read strictly: a byte-order mark makes the file unreadable.
        auto parsed = kv::json::try_load(s.CLIPS_DIR / SEEN_NO_NAME, {.bom = kv::json::Bom::refuse});
        if (parsed.ok() && parsed.value.is_object()) {
            const Json* version = kv::json::member(&parsed.value, "version");
            const Json* links = kv::json::member(&parsed.value, "links");
            // A file of another version adds nothing, but links already in memory are still marked
            // as used below.
            if (version && version->is_number_integer() && version->get<std::int64_t>() == SEEN_NO_VERSION && links &&
                links->is_object())
                for (auto it = links->begin(); it != links->end(); ++it) seen[it.key()] = it.value();
        }
    }
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        // `drop_unpicked` stores a clip under its link and, where there is one, its video id; the
        // prefix tells which set a key belongs to.
        if (it.key().rfind("http", 0) == 0)
            s.USED_URLS.insert(it.key());
        else
            s.USED_IDS.insert(it.key());
    }
}

// A failed write is swallowed, so the pass goes on without the file.
void write_route_file(std::string_view name, const Json& doc) {
    try {
        kv::json::DumpOptions o;
        o.indent = 1;
        o.ensure_ascii = true;
        kv::fs::atomic_write(state().CLIPS_DIR / name, kv::json::dumps(doc, o));
    } catch (const std::exception&) {
    }
}

void _save_seen_no() {
    // Writes the whole map over the old file, so `_load_seen_no` has to run first or the links of
    // earlier runs are lost.
    write_route_file(SEEN_NO_NAME, {{"version", SEEN_NO_VERSION}, {"links", seeing_memory().SEEN_NO}});
}

}  // namespace stockreel
