// The two place questions on each picked shot: refused only when both say no.
#include <fmt/printf.h>

#include "common/clock.h"
#include "common/http.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;

namespace {

constexpr int PLACE_MAX_NEW = 4;

// One place exchange: one picture an item, all shots at once; an empty object on any failure, silently.
Json ask(const std::string& prompt, const std::vector<std::pair<std::int64_t, std::string>>& which) {
    // Each id is the shot's index as decimal text, the same form answer_of looks up, so shot 12 is
    // found under "12".
    Json body = Json::object();
    body["items"] = Json::array();
    for (const auto& [index, picture] : which)
        body["items"].push_back(
            Json{{"id", std::to_string(index)}, {"prompt", prompt}, {"images", Json::array({picture})}});
    body["max_new"] = PLACE_MAX_NEW;
    body["grammar"] = std::string(PLACE_CHECK_GRAMMAR);
    judge_question("footage");
    const auto r =
        kv::http::post_json(state().JUDGE.url + "/look", kv::json::dumps(body), judge_wait(seeing_waits().place));
    // A failed exchange becomes an empty object, which reads as no answer for each shot, so a
    // failure refuses nothing.
    if (!r.completed() || r.status < 200 || r.status > 299) return Json::object();
    auto parsed = kv::json::try_parse(r.body);
    if (!parsed.ok() || !parsed.value.is_object()) return Json::object();
    const Json* answers = kv::json::member(&parsed.value, "answers");
    return answers && answers->is_object() ? *answers : Json::object();
}

// The answer under the shot's index, trimmed ("" when there is none).
std::string answer_of(const Json& answers, std::int64_t index) {
    const Json* a = kv::json::member(&answers, std::to_string(index));
    if (!a || a->is_null()) return "";
    // An answer that is not a string is judged by its JSON text: false becomes "false", which does
    // not count as a no.
    return kv::text::strip(a->is_string() ? a->get<std::string>() : kv::json::dumps(*a));
}

// Tests only the first two letters after trimming and lowering, so "No." and " NO, a desert" both
// count; a missing answer is "" and does not.
bool says_no(const Json& answers, std::int64_t index) {
    return kv::text::lower(answer_of(answers, index)).rfind("no", 0) == 0;
}

}  // namespace

// With shots 3, 5 and 8, a first no for 3 and 5 puts those two in doubted; a second no for 5 alone
// returns {5}.
std::set<std::int64_t> _place_refused(const std::string& title,
                                      const std::vector<std::pair<std::int64_t, std::string>>& shots,
                                      std::vector<std::int64_t>* answered) {
    std::set<std::int64_t> refused;
    const std::string place = _film_place();
    if (shots.empty() || place.empty()) return refused;
    const double t0 = kv::clock::monotonic();
    const Json first = ask(fmt::sprintf(std::string(PLACE_CHECK_A), title, place), shots);
    std::vector<std::pair<std::int64_t, std::string>> doubted;
    for (const auto& shot : shots) {
        // Indexes are appended without clearing the list, and only from the first question, so a
        // shot left out got no usable reply there.
        if (answered && !answer_of(first, shot.first).empty()) answered->push_back(shot.first);
        if (says_no(first, shot.first)) doubted.push_back(shot);
    }
    const Json second =
        doubted.empty() ? Json::object() : ask(fmt::sprintf(std::string(PLACE_CHECK_B), title, place), doubted);
    Judge& j = state().JUDGE;
    // Adds the time of both exchanges to the running total, which starts from 0 when unset; the
    // early return adds nothing.
    j.t_looks = j.t_looks.value_or(0.0) + (kv::clock::monotonic() - t0);
    for (const auto& shot : doubted)
        if (says_no(second, shot.first)) refused.insert(shot.first);
    return refused;
}

}  // namespace stockreel
