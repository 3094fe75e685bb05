// The judge's text route as the downloader asks it, and the belongs check over it.
#include <chrono>

#include <fmt/printf.h>

#include "common/http.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/judging.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

using kv::json::Json;

namespace {

// Fills the title's place in the llama prompt when the film has none.
constexpr std::string_view UNTITLED = "a calm documentary";

}  // namespace

// One wait serves both timeouts, cut to whole milliseconds: 1.5 seconds becomes 1500. Redirects
// are not followed.
kv::http::Options judge_wait(double seconds) {
    kv::http::Options o;
    const auto wait = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    o.connect_timeout = wait;
    o.stall_timeout = wait;
    o.max_redirects = 0;
    return o;
}

// One shared, changeable set of waits; callers read it at each request, so a change takes effect
// from the next one.
ReadWaits& read_waits() {
    static ReadWaits w;
    return w;
}

// Sends the prompts in one request and hands back the "answers" object, which callers search by
// id, so ids must differ within a call. A request that does not complete, a status outside 200 to
// 299, or a reply without that object gives nullopt. Unlike _ask_judge, it leaves the judge's
// failure count alone.
std::optional<Json> _judge_read(const std::vector<std::pair<std::string, std::string>>& items, int max_new,
                                std::string_view grammar, double timeout) {
    Json body = Json::object();
    body["items"] = Json::array();
    for (const auto& [id, prompt] : items) body["items"].push_back(Json{{"id", id}, {"prompt", prompt}});
    body["max_new"] = max_new;
    if (!grammar.empty()) body["grammar"] = std::string(grammar);
    const auto r = kv::http::post_json(state().JUDGE.url + "/read", kv::json::dumps(body), judge_wait(timeout));
    if (!r.completed() || r.status < 200 || r.status > 299) return std::nullopt;
    auto parsed = kv::json::try_parse(r.body);
    if (!parsed.ok()) return std::nullopt;
    const Json& reply = parsed.value;
    if (reply.is_null()) return std::nullopt;
    if (!reply.is_object()) return std::nullopt;
    const Json* answers = kv::json::member(&reply, "answers");
    if (!answers || !answers->is_object()) return std::nullopt;
    return *answers;
}

// Answers "yes" or "no" per key, with remembered verdicts first and new ones after them. The
// result can be shorter than the input and in another order: a key with no caption or no clear
// answer is left out, so callers must match by key, not by position.
std::vector<std::pair<std::string, std::string>> _belongs_many(
    const std::string& passage, const std::vector<std::pair<std::string, std::string>>& keyed) {
    std::vector<std::pair<std::string, std::string>> result;
    if (passage.empty() || keyed.empty() || !_judge_on()) return result;
    auto& memo = judging_memory().BELONGS;
    std::vector<std::pair<std::string, std::string>> prompts;
    for (const auto& [key, caption] : keyed) {
        // Looked up by passage and key together, since the same clip may suit one passage and not
        // another. This comes before the caption test, so a known verdict holds even when the
        // caption is now empty.
        if (auto it = memo.find({passage, key}); it != memo.end()) {
            result.emplace_back(key, it->second);
            continue;
        }
        if (caption.empty()) continue;
        if (_judge_is_llama()) {
            std::string title = _film_title();
            if (title.empty()) title = UNTITLED;
            prompts.emplace_back(key, fmt::sprintf(std::string(BELONGS_PROMPT_LLAMA), title, passage, caption));
        } else {
            prompts.emplace_back(key, fmt::sprintf(std::string(BELONGS_PROMPT), passage, caption));
        }
    }
    for (std::size_t at = 0; at < prompts.size(); at += BELONGS_BATCH) {
        const std::vector<std::pair<std::string, std::string>> batch(
            prompts.begin() + static_cast<std::ptrdiff_t>(at),
            prompts.begin() + static_cast<std::ptrdiff_t>(std::min(prompts.size(), at + BELONGS_BATCH)));
        judge_question("footage");
        const auto answers = _judge_read(batch, BELONGS_MAX_NEW, "", read_waits().belongs);
        for (const auto& [key, prompt] : batch) {
            const Json* a = answers ? kv::json::member(&*answers, key) : nullptr;
            std::string text;
            if (a && !a->is_null()) text = a->is_string() ? a->get<std::string>() : kv::json::dumps(*a);
            // Only the start of the reply counts: " Yes, it does" becomes "yes", and "maybe" gives
            // no word.
            text = kv::text::lower(kv::text::strip(text));
            std::string word;
            if (text.rfind("yes", 0) == 0)
                word = "yes";
            else if (text.rfind("no", 0) == 0)
                word = "no";
            // An unclear or absent answer is not remembered, so the next call with this passage
            // asks again.
            if (word.empty()) continue;
            memo[{passage, key}] = word;
            result.emplace_back(key, word);
        }
    }
    return result;
}

}  // namespace stockreel
