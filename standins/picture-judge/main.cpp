// The stand-in picture judge: an HTTP server on 127.0.0.1 answering the judge's routes deterministically from
// the words of the pictures it is shown (pictures.h says where it finds them) and of the prompts it is given.
//
//   picture-judge --port N [--device cpu] [--faults PLAN.json]
//
// Fault plan (--faults or KV_JUDGE_FAULTS; read again at every request), all keys optional:
//   "llama": true          act as the larger judge: /health says device "llama.cpp" and /look answers
//   "load_seconds": s      /health answers 503 ("loaded": false) this long after start
//   "load_error": "text"   /health answers 500 with that "error"
//   "refuse": [routes]     those routes ("describe", "read", "look"; true for all) answer 503 with an "error"
//   "hang": [routes]       those routes never answer (until shutdown)
//   "question": n          /describe answers this question version (null: none at all) instead of 8
//   "health": {"status": n, "loaded": b, "device": text or null}   /health answers this instead
//   "shutdown_status": n   /shutdown answers n and the judge stays
//   "shutdown_linger": s   /shutdown answers 200, the judge goes on answering for s seconds, then exits
//   "shutdown_delay": s    /shutdown answers 200 only after s seconds, then the judge exits
//   "describe_fail": n     the first n /describe requests answer 503
//   "describe_answer": {word: {"desc": ..., "things": ...}}   an item whose id or seen words hold the word
//                          gets that answer (the first word that matches, in the map's order)
//   "describe_empty": [ids]   those items get an empty "desc"
//   "describe_fail_from": n   every /describe request from the n-th on answers 503
//   "tile_answer": {id part: text or null}   the "tile" answer of the items whose id holds the key (null: none)
//   "describe_reply": shape   /describe answers "list" (a JSON list) or "not_json" (text that is no JSON)
//   "request_log": path    one JSON line per request: route and status, and for /describe the ids, each
//                          item's picture field, the inline image's length and the questions; for /look the
//                          ids, each item's number of images, max_new and grammar
//   "look_404": true       /look answers 404, as a judge without it does
//   "look_status": code    every /look answers that status
//   "look_turns": [turn]   the n-th /look answers as its n-th turn says: {id: text or null (left out)}, other
//                          ids as usual; the turn "empty" answers an empty "answers"
//   "not_place": [words]   a yes-or-no look answers "no" for a picture holding one of them (default: drawing,
//                          render, animation, cartoon, illustration, game)
//   "read_empty": n        the first n /read requests get an empty "answers"
//   "read_drop": [ids]     /read leaves those ids out of its answers
//   "read_reply": shape    /read answers "list" (a JSON list), "no_answers" (an object without them),
//                          "answers_list" (its answers as a list), "not_json" or "bad_utf8"
//   "read_status": code    /read answers with that status
//   "read_answer": {kind: text}   a fixed answer for every /read question of that kind (reading.h,
//                          reading_script.h)
//   "read_nested": {"depth": n, "kinds": [kinds], "ids": [ids]}   the answers to those questions (by kind
//                          or id) are arrays nested n deep, as a model that runs away writes them
//   "read_log": path       one JSON line per /read request: its kinds, ids, max_new, whether a grammar
//                          came, and its prompts
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/proc.h"
#include "common/http_server.h"
#include "common/json.h"
#include "grammar.h"
#include "pictures.h"
#include "reading.h"
#include "serve/serve.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
using standin::serve::answer;

constexpr int QUESTION_VERSION = 8;
constexpr std::size_t READ_WORDS = 8;  // the longest answer /read writes without a grammar, in words

const std::set<std::string> STOP_WORDS = {
    "a",     "an",   "and",  "are",   "as",    "at",      "be",       "by",   "does",   "for",    "from",
    "has",   "have", "in",   "is",    "it",    "its",     "of",       "on",   "or",     "that",   "the",
    "this",  "to",   "was",  "what",  "which", "with",    "you",      "your", "answer", "only",   "one",
    "words", "word", "give", "write", "name",  "picture", "pictures", "shot", "shots",  "number", "numbers",
    "fits",  "best", "show", "shows", "line",  "lines",   "search",   "film", "passage"};

struct Judge {
    std::optional<fs::path> plan_path;
    std::string device = "cpu";
    bool processor = false;
    standin::serve::Stop stop;
    std::atomic<long> reads{0};
    std::atomic<long> describes{0};
    std::atomic<long> looks{0};
    std::mutex log_lock;

    // Appends one line to a request log.
    void log_line(const std::string& path, const std::string& line) {
        std::lock_guard<std::mutex> hold(log_lock);
        if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }

    Json plan() const {
        if (!plan_path) return Json::object();
        auto loaded = kv::json::try_load(*plan_path);
        return loaded.ok() && loaded.value.is_object() ? loaded.value : Json::object();
    }
};

bool listed(const Json& plan, const char* key, const std::string& route) {
    if (!plan.contains(key)) return false;
    const Json& v = plan[key];
    if (v.is_boolean()) return v.get<bool>();
    if (!v.is_array()) return false;
    return std::find(v.begin(), v.end(), Json(route)) != v.end();
}

// The fault a route meets first; true when it answered (or hung) already.
bool faulted(Judge& judge, const Json& plan, const std::string& route, httplib::Response& res) {
    if (listed(plan, "hang", route)) {
        judge.stop.wait();
        answer(res, 503, {{"error", "shutting down"}});
        return true;
    }
    if (listed(plan, "refuse", route)) {
        answer(res, 503, {{"error", "the picture judge refuses to answer"}});
        return true;
    }
    return false;
}

std::vector<std::string> prompt_words(const std::string& prompt) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::string cur;
    for (char c : prompt + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '-') {
            cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        while (!cur.empty() && cur.back() == '-') cur.pop_back();
        while (!cur.empty() && cur.front() == '-') cur.erase(0, 1);
        if (cur.size() > 2 && !STOP_WORDS.count(cur) && seen.insert(cur).second) out.push_back(cur);
        cur.clear();
    }
    return out;
}

std::string joined(const std::vector<std::string>& words, const char* sep) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : sep) + w;
    return out;
}

Json describe_one(const Json& item, const Json& questions, const Json& plan) {
    std::vector<std::string> words;
    std::optional<int> tile;
    if (item.contains("path") && item["path"].is_string()) {
        words = judge::words_of_path(item["path"]);
        tile = judge::tile_of(item["path"]);
    } else if (item.contains("image") && item["image"].is_string()) {
        words = judge::words_of_image(item["image"]);
    }
    std::string desc = words.empty() ? "An ordinary scene with nothing in particular."
                                     : "A shot of " + joined(words, " ") + ".";
    std::string things = words.empty() ? "" : joined(words, ", ");
    std::string tile_text;
    if (words.empty())
        tile_text = "nothing in particular";
    else if (tile)
        tile_text = "part of the frame showing " + words[static_cast<std::size_t>(*tile) % words.size()];
    else
        tile_text = "part of the frame showing " + joined(words, " ");
    const std::string id = item["id"].is_string() ? item["id"].get<std::string>() : item["id"].dump();
    if (plan.contains("describe_answer") && plan["describe_answer"].is_object()) {
        const Json& fixed = plan["describe_answer"];
        for (auto it = fixed.begin(); it != fixed.end(); ++it) {
            bool named = id.find(it.key()) != std::string::npos;
            for (const auto& w : words) named = named || w == it.key();
            if (!named || !it.value().is_object()) continue;
            desc = it.value().value("desc", desc);
            things = it.value().value("things", things);
            break;
        }
    }
    if (listed(plan, "describe_empty", id)) desc = "";
    // A tile answer of the plan's own: a text for the tiles whose id holds the key, null leaves "tile" out.
    bool tile_left_out = false;
    if (plan.contains("tile_answer") && plan["tile_answer"].is_object())
        for (auto it = plan["tile_answer"].begin(); it != plan["tile_answer"].end(); ++it)
            if (id.find(it.key()) != std::string::npos) {
                if (it.value().is_string()) tile_text = it.value().get<std::string>();
                tile_left_out = it.value().is_null();
                break;
            }
    Json out = Json::object();
    if (!questions.is_array() || questions.empty()) {
        out["desc"] = desc;
        out["things"] = things;
        return out;
    }
    for (const auto& q : questions) {
        if (!q.is_string()) continue;
        std::string name = q;
        if (name == "tile" && tile_left_out) continue;
        out[name] = name == "things" ? things : name == "tile" ? tile_text : desc;
    }
    return out;
}

std::string read_one(const std::string& prompt, long max_new, const std::string& grammar) {
    auto words = prompt_words(prompt);
    if (!grammar.empty())
        if (auto written = judge::write_for(grammar, words, prompt)) return *written;
    std::size_t n = std::min<std::size_t>(READ_WORDS, static_cast<std::size_t>(std::max<long>(1, max_new)));
    if (words.size() > n) words.resize(n);
    if (words.empty()) return "A quiet scene.";
    std::string text = joined(words, " ");
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

// The pictures (numbered from 1) whose words the prompt names, best first; "0" when none does.
// A yes-or-no look: "no" when the picture's words hold a word of the plan's "not_place" list.
std::string look_yes_no(const Json& item, const Json& plan) {
    std::set<std::string> not_place = {"drawing", "render", "animation", "cartoon", "illustration", "game"};
    if (plan.contains("not_place") && plan["not_place"].is_array()) {
        not_place.clear();
        for (const auto& w : plan["not_place"])
            if (w.is_string()) not_place.insert(w.get<std::string>());
    }
    if (item.contains("images") && item["images"].is_array())
        for (const auto& img : item["images"])
            if (img.is_string())
                for (const auto& w : judge::words_of_image(img)) {
                    std::string l;
                    for (char c : w) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    if (not_place.count(l)) return "no";
                }
    return "yes";
}

std::string look_one(const Json& item) {
    std::string prompt =
        item.contains("prompt") && item["prompt"].is_string() ? item["prompt"].get<std::string>() : "";
    auto wanted = prompt_words(prompt);
    std::set<std::string> want(wanted.begin(), wanted.end());
    std::vector<std::pair<int, int>> scored;  // (-score, number)
    if (item.contains("images") && item["images"].is_array()) {
        int k = 0;
        for (const auto& img : item["images"]) {
            ++k;
            if (!img.is_string()) continue;
            int score = 0;
            for (const auto& w : judge::words_of_image(img)) {
                std::string l;
                for (char c : w) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                score += want.count(l) ? 1 : 0;
            }
            if (score > 0) scored.emplace_back(-score, k);
        }
    }
    std::stable_sort(scored.begin(), scored.end());
    if (scored.empty()) return "0";
    std::string out;
    for (std::size_t i = 0; i < scored.size() && i < 3; ++i)
        out += (out.empty() ? "" : ", ") + std::to_string(scored[i].second);
    return out;
}

Json parsed_object(const httplib::Request& req) {
    auto parsed = kv::json::try_parse(req.body);
    return parsed.ok() && parsed.value.is_object() ? parsed.value : Json();
}

int usage() {
    std::fprintf(stderr, "usage: picture-judge --port N [--device cpu] [--faults PLAN.json]\n");
    return 2;
}

// /health: loaded or not, on which device, as the plan says.
void serve_health(httplib::Server& http, Judge& judge) {
    http.Get("/health", [&](const httplib::Request&, httplib::Response& res) {
        Json p = judge.plan();
        std::string device = p.value("llama", false) ? "llama.cpp" : judge.device;
        if (p.contains("health") && p["health"].is_object()) {
            const Json& h = p["health"];
            Json body = Json::object();
            if (h.contains("loaded")) body["loaded"] = h["loaded"];
            body["device"] = h.contains("device") ? h["device"] : Json(device);
            answer(res, h.value("status", 200), body);
            return;
        }
        if (p.contains("load_error") && p["load_error"].is_string() &&
            !p["load_error"].get<std::string>().empty())
            answer(res, 500, {{"loaded", false}, {"device", device}, {"error", p["load_error"]}});
        else if (p.contains("load_seconds") && p["load_seconds"].is_number() &&
                 judge.stop.age() < p["load_seconds"].get<double>())
            answer(res, 503, {{"loaded", false}, {"device", device}});
        else
            answer(
                res, 200,
                {{"loaded", true}, {"device", device}, {"processor", judge.processor}, {"pid", ::getpid()}});
    });
}

// /describe: each item's caption, or the plan's failure.
void serve_describe(httplib::Server& http, Judge& judge) {
    http.Post("/describe", [&](const httplib::Request& req, httplib::Response& res) {
        Json p = judge.plan();
        if (faulted(judge, p, "describe", res)) return;
        const long nth = ++judge.describes;
        const bool fail_from = p.contains("describe_fail_from") && p["describe_fail_from"].is_number() &&
                               nth >= p["describe_fail_from"].get<long>();
        if (fail_from ||
            (p.contains("describe_fail") && p["describe_fail"].is_number() && nth <= p["describe_fail"].get<long>())) {
            answer(res, 503, {{"error", "the picture judge failed this request"}});
            return;
        }
        const std::string reply = p.value("describe_reply", "");
        if (reply == "list") {
            answer(res, 200, Json::array({"a", "b"}));
            return;
        }
        if (reply == "not_json") {
            res.set_content("the judge is warming up", "text/plain");
            return;
        }
        Json ask = parsed_object(req);
        if (!ask.is_object() || !ask["items"].is_array()) {
            answer(res, 400, {{"error", "the request needs a JSON object with items"}});
            return;
        }
        Json captions = Json::object();
        for (const auto& item : ask["items"]) {
            if (!item.is_object() || !item.contains("id")) continue;
            std::string id = item["id"].is_string() ? item["id"].get<std::string>() : item["id"].dump();
            captions[id] = describe_one(item, ask.contains("questions") ? ask["questions"] : Json(), p);
        }
        Json body = Json::object();
        if (!p.contains("question"))
            body["question"] = QUESTION_VERSION;
        else if (!p["question"].is_null())
            body["question"] = p["question"];
        body["captions"] = captions;
        answer(res, 200, body);
    });
}

// /read: each question's answer, in the reply shape the plan asks for.
void serve_read(httplib::Server& http, Judge& judge) {
    http.Post("/read", [&](const httplib::Request& req, httplib::Response& res) {
        Json p = judge.plan();
        const long nth = ++judge.reads;
        Json ask = parsed_object(req);
        const bool shaped = ask.is_object() && ask["items"].is_array();
        long max_new =
            shaped && ask.contains("max_new") && ask["max_new"].is_number() ? ask["max_new"].get<long>() : 80;
        std::string grammar = shaped && ask.contains("grammar") && ask["grammar"].is_string()
                                  ? ask["grammar"].get<std::string>()
                                  : "";
        // Each question with its id and kind, in the request's order.
        struct Question {
            std::string id, prompt, kind;
        };
        std::vector<Question> questions;
        if (shaped) {
            for (const auto& item : ask["items"]) {
                if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
                std::string prompt = item.contains("prompt") && item["prompt"].is_string()
                                         ? item["prompt"].get<std::string>()
                                         : "";
                questions.push_back({item["id"].get<std::string>(), prompt, judge::read_kind(prompt)});
            }
        }
        if (p.contains("read_log") && p["read_log"].is_string()) {
            Json line = {{"kinds", Json::array()},
                         {"ids", Json::array()},
                         {"max_new", max_new},
                         {"grammar", shaped && ask.contains("grammar")},
                         {"prompts", Json::array()}};
            for (const auto& q : questions) {
                line["kinds"].push_back(q.kind);
                line["ids"].push_back(q.id);
                line["prompts"].push_back(q.prompt);
            }
            judge.log_line(p["read_log"].get<std::string>(), line.dump());
        }
        if (faulted(judge, p, "read", res)) return;
        if (p.contains("read_status") && p["read_status"].is_number_integer()) {
            answer(res, p["read_status"].get<int>(), {{"error", "the picture judge failed as planned"}});
            return;
        }
        if (!shaped) {
            answer(res, 400, {{"error", "the request needs a JSON object with items"}});
            return;
        }
        const bool empty =
            p.contains("read_empty") && p["read_empty"].is_number() && nth <= p["read_empty"].get<long>();
        const Json fixed =
            p.contains("read_answer") && p["read_answer"].is_object() ? p["read_answer"] : Json();
        Json answers = Json::object();
        for (const auto& q : questions) {
            if (empty || listed(p, "read_drop", q.id)) continue;
            if (fixed.is_object() && fixed.contains(q.kind)) {
                answers[q.id] = fixed[q.kind];
            } else if (auto known = judge::read_answer(q.kind, q.prompt, max_new, grammar)) {
                answers[q.id] = *known;
            } else {
                answers[q.id] = read_one(q.prompt, max_new, grammar);
            }
        }
        const std::string shape =
            p.contains("read_reply") && p["read_reply"].is_string() ? p["read_reply"].get<std::string>() : "";
        if (shape == "list") {
            answer(res, 200, Json::array({answers}));
        } else if (shape == "no_answers") {
            answer(res, 200, {{"read", answers.size()}});
        } else if (shape == "answers_list") {
            Json list = Json::array();
            for (const auto& a : answers) list.push_back(a);
            answer(res, 200, {{"answers", list}});
        } else if (shape == "not_json") {
            res.status = 200;
            res.set_content("the answers are not ready", "application/json");
        } else if (shape == "bad_utf8") {
            res.status = 200;
            res.set_content("{\"answers\": {\"x\": \"\xff\xfe\"}}", "application/json");
        } else if (p.contains("read_nested") && p["read_nested"].is_object()) {
            // Written as text: such an answer is deeper than any JSON value this program could hold.
            const Json& nested = p["read_nested"];
            const std::size_t depth = nested.value("depth", 0);
            const std::string MARK = "\u0001nested\u0001";
            for (const auto& q : questions)
                if (answers.contains(q.id) &&
                    (listed(nested, "kinds", q.kind) || listed(nested, "ids", q.id)))
                    answers[q.id] = MARK;
            std::string body = kv::json::dumps(Json{{"answers", answers}});
            const std::string quoted = kv::json::dumps(Json(MARK));
            const std::string deep = std::string(depth, '[') + std::string(depth, ']');
            for (auto at = body.find(quoted); at != std::string::npos;
                 at = body.find(quoted, at + deep.size()))
                body.replace(at, quoted.size(), deep);
            res.status = 200;
            res.set_content(body, "application/json");
        } else {
            answer(res, 200, {{"answers", answers}});
        }
    });
}

// /look: the pictures each prompt names, or yes or no; only as the larger judge.
void serve_look(httplib::Server& http, Judge& judge) {
    http.Post("/look", [&](const httplib::Request& req, httplib::Response& res) {
        Json p = judge.plan();
        if (!p.value("llama", false) || p.value("look_404", false)) {
            answer(res, 404, {{"error", "this judge cannot look at several pictures at once"}});
            return;
        }
        if (faulted(judge, p, "look", res)) return;
        Json ask = parsed_object(req);
        if (!ask.is_object() || !ask["items"].is_array()) {
            answer(res, 400, {{"error", "the request needs a JSON object with items"}});
            return;
        }
        const long nth = ++judge.looks;
        if (p.contains("look_status") && p["look_status"].is_number_integer()) {
            answer(res, p["look_status"].get<int>(), {{"error", "the picture judge failed this look as planned"}});
            return;
        }
        // The n-th look's planned turn, when the plan has one.
        Json turn;
        if (p.contains("look_turns") && p["look_turns"].is_array() && nth <= static_cast<long>(p["look_turns"].size()))
            turn = p["look_turns"][static_cast<std::size_t>(nth - 1)];
        if (turn.is_string() && turn.get<std::string>() == "empty") {
            answer(res, 200, {{"answers", Json::object()}});
            return;
        }
        const bool yes_no = ask.contains("grammar") && ask["grammar"] == "root ::= \"yes\" | \"no\"";
        Json answers = Json::object();
        for (const auto& item : ask["items"]) {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
            const std::string id = item["id"].get<std::string>();
            if (turn.is_object() && turn.contains(id)) {
                if (!turn[id].is_null()) answers[id] = turn[id];
                continue;
            }
            answers[id] = yes_no ? look_yes_no(item, p) : look_one(item);
        }
        answer(res, 200, {{"answers", answers}});
    });
}

// /shutdown: the judge stops, at once or as the plan delays it.
void serve_shutdown(httplib::Server& http, Judge& judge) {
    http.Post("/shutdown", [&](const httplib::Request&, httplib::Response& res) {
        Json p = judge.plan();
        if (p.contains("shutdown_status") && p["shutdown_status"].is_number()) {
            answer(res, p["shutdown_status"].get<int>(), {{"error", "the picture judge will not close"}});
            return;
        }
        // A slow close: the answer comes late, and the judge still leaves after it.
        if (p.contains("shutdown_delay") && p["shutdown_delay"].is_number() && p["shutdown_delay"].get<double>() > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(p["shutdown_delay"].get<double>()));
        answer(res, 200, {{"ok", true}});
        const double linger = p.contains("shutdown_linger") && p["shutdown_linger"].is_number()
                                  ? p["shutdown_linger"].get<double>()
                                  : 0.0;
        if (linger <= 0) {
            judge.stop.trip();
            return;
        }
        std::thread([&judge, linger] {
            std::this_thread::sleep_for(std::chrono::duration<double>(linger));
            judge.stop.trip();
        }).detach();
    });
}

// The request log the plan asks for, one line a request.
void log_requests(httplib::Server& http, Judge& judge) {
    // Logged before the answer is written, so a client that has its answer finds the line already there.
    http.set_post_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        Json p = judge.plan();
        if (!p.contains("request_log") || !p["request_log"].is_string()) return;
        Json line = {{"route", req.path}, {"status", res.status}};
        if (req.path == "/describe") {
            Json ask = parsed_object(req);
            line["ids"] = Json::array();
            line["pictures"] = Json::array();
            line["image_lengths"] = Json::array();
            if (ask.is_object() && ask["items"].is_array())
                for (const auto& item : ask["items"]) {
                    if (!item.is_object()) continue;
                    line["ids"].push_back(item.contains("id") ? item["id"] : Json());
                    line["pictures"].push_back(item.contains("image") ? "image" : item.contains("path") ? "path" : "");
                    line["image_lengths"].push_back(item.contains("image") && item["image"].is_string()
                                                        ? item["image"].get<std::string>().size()
                                                        : 0);
                }
            line["questions"] = ask.is_object() && ask.contains("questions") ? ask["questions"] : Json();
        }
        if (req.path == "/look") {
            Json ask = parsed_object(req);
            line["ids"] = Json::array();
            line["images"] = Json::array();
            if (ask.is_object() && ask["items"].is_array())
                for (const auto& item : ask["items"]) {
                    if (!item.is_object()) continue;
                    line["ids"].push_back(item.contains("id") ? item["id"] : Json());
                    line["images"].push_back(item.contains("images") && item["images"].is_array() ? item["images"].size()
                                                                                                   : 0);
                }
            line["max_new"] = ask.is_object() && ask.contains("max_new") ? ask["max_new"] : Json();
            line["grammar"] = ask.is_object() && ask.contains("grammar") ? ask["grammar"] : Json();
        }
        judge.log_line(p["request_log"].get<std::string>(), line.dump());
    });
}

}  // namespace

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    int port = -1;
    Judge judge;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        if (a == "--port") {
            auto value = standin::serve::port_value(v);
            if (!value) return usage();
            port = *value;
        } else if (a == "--device") {
            if (v != "cpu") return usage();
            judge.processor = true;
        } else if (a == "--faults") {
            judge.plan_path = v;
        } else {
            return usage();
        }
    }
    if (port < 0 || port > 65535) return usage();
    if (!judge.plan_path)
        if (const char* env = std::getenv("KV_JUDGE_FAULTS"); env && *env) judge.plan_path = env;

    kv::http::LoopbackServer server(port);
    if (!standin::serve::bound_or_said(server, "picture-judge")) return 1;
    auto& http = server.server();
    standin::serve::add_root(http, "picture judge stand-in\n");
    serve_health(http, judge);
    serve_describe(http, judge);
    serve_read(http, judge);
    serve_look(http, judge);
    serve_shutdown(http, judge);
    log_requests(http, judge);
    standin::serve::serve_until_stopped(server, judge.stop);
    return 0;
}
