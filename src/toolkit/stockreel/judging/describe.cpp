/*
 * Gets pictures described by the judge over HTTP and stores the sentences in the captions ledger.
 * A thumbnail is fetched and encoded by _thumb_b64, sent in a batch through _describe and
 * _ask_judge, and its answer is filed under the key it was sent with. The judge's state is shared
 * across calls: repeated failures, or an answer to another question version, switch it off for the
 * run, and later calls then return at once. New sentences only mark the ledger as changed; saving
 * is left to the captions code.
 */
#include "toolkit/stockreel/judging/describe.h"

#include <openssl/evp.h>

#include <cstdio>

#include <fmt/printf.h>

#include "common/clock.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "toolkit/stockreel/judging/judge.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/settings.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/transport/transport.h"

namespace stockreel {

using kv::json::Json;

namespace {

constexpr double DESCRIBE_BASE_SECONDS = 120.0;
constexpr double DESCRIBE_ITEM_SECONDS = 30.0;
constexpr int FAIL_TEXT_CHARS = 100;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A value as "%s" shows it: a text as it stands, anything else as JSON writes it.
std::string shown(const Json* v) {
    if (!v) return "none";
    return v->is_string() ? v->get<std::string>() : kv::json::dumps(*v);
}

// A request that failed: counted, and the third of the run leaves the judge alone.
void failed(const std::string& why) {
    Judge& j = state().JUDGE;
    ++j.failed;
    // Nothing here lowers the count after a good answer, so the failures need not follow one
    // another.
    if (j.failed < JUDGE_FAILS) return;
    j.on = false;
    say(fmt::sprintf("  picture judge: stopped answering (%s) - left alone for the rest of this run; footage is "
                     "judged by its page words from here",
                     kv::text::slice(why, 0, FAIL_TEXT_CHARS)));
}

}  // namespace

std::string base64(std::string_view bytes) {
    // Four characters for each begun group of three bytes: 5 bytes give 4 * ((5 + 2) / 3) = 8.
    // EVP_EncodeBlock also writes a closing zero byte, which falls on the string's own terminator.
    // The length is passed as an int, so the input must fit one.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The wait grows with the batch: 4 pictures get 120 + 30 * 4 = 240 seconds.
double _describe_timeout(std::size_t items) {
    return DESCRIBE_BASE_SECONDS + DESCRIBE_ITEM_SECONDS * static_cast<double>(items);
}

// Nullopt means there is no usable answer; an empty object means the judge answered the right
// question but gave no captions.
std::optional<Json> _ask_judge(const std::vector<PictureItem>& items, const std::vector<std::string>& questions) {
    if (items.empty() || !_judge_on()) return std::nullopt;
    Json body = Json::object();
    body["items"] = Json::array();
    // The item's kind becomes the field name, so a thumbnail goes out as "id" and "image".
    for (const PictureItem& item : items) body["items"].push_back(Json{{"id", item.key}, {item.kind, item.value}});
    if (!questions.empty()) body["questions"] = questions;
    judge_question("footage");

    Judge& j = state().JUDGE;
    const auto wait = std::chrono::milliseconds(static_cast<long>(_describe_timeout(items.size()) * 1000));
    kv::http::Options o;
    o.connect_timeout = wait;
    o.stall_timeout = wait;
    o.max_redirects = 0;
    const double started = kv::clock::monotonic();
    const auto r = kv::http::post_json(j.url + "/describe", kv::json::dumps(body), o);
    if (!r.completed()) {
        failed(r.reason);
        return std::nullopt;
    }
    // An error status counts towards the limit just as a broken connection or unreadable JSON
    // does.
    if (r.status >= 400) {
        failed(fmt::sprintf("HTTP Error %d: %s", r.status, r.status_text));
        return std::nullopt;
    }
    auto parsed = kv::json::try_parse(r.body);
    if (!parsed.ok()) {
        failed("the answer is not JSON");
        return std::nullopt;
    }
    // Added only once the reply has parsed, so failed requests do not count as judge time.
    j.seconds += kv::clock::monotonic() - started;
    const Json& answer = parsed.value;
    if (!answer.is_object()) return std::nullopt;
    const Json* question = kv::json::member(&answer, "question");
    // Only a number equal to this build's question counts; the text "8" is another question.
    if (!question || !question->is_number() || question->get<double>() != QUESTION_VERSION) {
        // The flag keeps the message to one a run. This is not counted as a failure: the judge
        // goes off at once, as asking again would bring the same mismatch.
        if (!j.older) {
            j.older = true;
            j.on = false;
            say(fmt::sprintf("  picture judge: an older judge is running (its question %s, this build's %d) - its "
                             "answers are not kept this run and footage is judged by its page words; close that "
                             "judge and press Run again for the one this build installs",
                             shown(question), QUESTION_VERSION));
        }
        return std::nullopt;
    }
    const Json* captions = kv::json::member(&answer, "captions");
    return captions && captions->is_object() ? *captions : Json::object();
}

int _describe(const std::vector<PictureItem>& items) {
    const auto answer = _ask_judge(items);
    if (!answer || answer->empty()) return 0;
    State& s = state();
    int count = 0;
    for (auto it = answer->begin(); it != answer->end(); ++it) {
        const Json& got = it.value();
        if (!got.is_object()) continue;
        const Json* desc = kv::json::member(&got, "desc");
        // An entry without a sentence is not stored, so the picture still counts as undescribed
        // and can be offered again.
        if (!kv::json::truthy(desc)) continue;
        const Json* things = kv::json::member(&got, "things");
        // Replaces the whole entry, so fields such as "sha" or "frame" from an earlier one are
        // gone. Missing things are stored as "".
        s.CAPTIONS[it.key()] = Json{{"desc", *desc}, {"things", things ? *things : Json("")}};
        ++count;
    }
    s.JUDGE.frames += count;
    if (count > 0) s.CAPTIONS_DIRTY = true;
    return count;
}

std::string _thumb_b64(const std::string& url) {
    try {
        Request get;
        get.url = url;
        get.headers = {{"User-Agent", std::string(UA)}};
        // A longer picture would reach the judge cut and broken, failing the whole request: it is not sent.
        get.max_body = THUMB_MAX_BYTES;
        const Reply reply = _open(std::move(get), THUMB_TIMEOUT);
        // "" stands for both an empty body and a failed fetch, and describe() drops such a picture
        // without spoiling its batch.
        return reply.body.empty() ? "" : base64(reply.body);
    } catch (const kv::Interrupted&) {
        // A stop must not look like a missing picture; from a worker thread it is carried back to
        // describe() and thrown there.
        throw;
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace stockreel
