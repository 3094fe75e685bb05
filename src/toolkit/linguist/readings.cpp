/*
 * Looks up the kana reading of Japanese runs from an HTTP reading engine and folds Chinese
 * characters of like sound to one form, so that two texts can be compared by sound. ja_reading
 * asks the engine and fills two caches, and _ja_by_reading must call it before it looks up the
 * same run's word division. judging sets the pair under comparison, and _toward gives the other
 * side's reading to steer ambiguous words. One mutex guards this shared state and is not held
 * during a request.
 */
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "common/clock.h"
#include "common/http.h"
#include "common/json.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/linguist/internal.h"
#include "toolkit/linguist/linguist.h"

namespace linguist {
namespace {

using kv::json::Json;

// One word of a run as the engine divided it: its surface and its readings, the engine's choice first.
struct Word {
    std::string surface;
    std::vector<std::string> readings;
};

// A run may be in read_cache and not in tokens_cache, since a division is stored just when it is
// usable. reader_down is the clock time before which the engine is left alone; 0 means ask at
// once.
struct State {
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> read_cache;
    std::map<std::string, std::vector<Word>, std::less<>> tokens_cache;
    double reader_down = 0.0;
    std::optional<std::string> pair_script, pair_heard;
};

State& state() {
    static State s;
    return s;
}

// A character maps to the first of its group, so 她 and 它 both become 他. One that stands in two
// groups keeps the later entry, so such groups have to begin with the same character, as the two
// with 里 do.
const std::unordered_map<char32_t, char32_t>& zh_same_table() {
    static const auto table = [] {
        static constexpr const char* GROUPS[] = {
            "他她它祂牠", "的地得", "在再", "那哪", "吗嘛", "做作", "像象", "里裡裏", "份分",     "坐座",
            "带帶",       "们們",   "么麼", "后後", "着著", "于於", "为為", "时時",   "这這",     "个個",
            "说說",       "来來",   "会會", "过過", "还還", "对對", "里裏", "发發髮", "台臺颱檯", "面麵",
            "云雲",       "干乾幹", "历歷曆", "钟鐘鍾", "只隻祇", "复復複覆", "游遊", "余餘", "范範", "系係繫"};
        std::unordered_map<char32_t, char32_t> t;
        for (const char* g : GROUPS) {
            const std::u32string cps = kv::text::to_code_points(g);
            for (char32_t c : cps) t[c] = cps.front();
        }
        return t;
    }();
    return table;
}

std::string reader_address() {
    const char* env = std::getenv("EPISODE_TTS_SERVER");
    std::string base = env && *env ? env : std::string(DEFAULT_READER);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/reading";
}

// A JSON scalar as text, as the engine's answer is read: strings as they are, other scalars as written.
std::optional<std::string> as_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number() || v.is_boolean()) return kv::json::dumps(v);
    return std::nullopt;
}

struct Answer {
    std::string reading;
    std::optional<std::vector<Word>> division;
};

// The engine's answer for `run`, or nothing when it gave no usable one.
std::optional<Answer> ask(std::string_view run) {
    const std::string body = kv::json::dumps(Json{{"text", std::string(run)}, {"lang", "ja"}});
    kv::http::Options options;
    // Multiplied before the cast, so a fraction of a second survives: 1.5 becomes 1500 ms.
    const auto limit = std::chrono::milliseconds(static_cast<long>(READING_TIMEOUT_S * 1000));
    options.connect_timeout = limit;
    options.total_timeout = limit;
    const auto response = kv::http::post_json(reader_address(), body, options);
    if (!response.ok() || !kv::text::is_valid_utf8(response.body)) return std::nullopt;
    Json parsed = Json::object();
    if (!response.body.empty()) {
        auto result = kv::json::try_parse(response.body, {kv::json::Bom::refuse});
        if (!result) return std::nullopt;
        parsed = std::move(result.value);
    }
    if (!parsed.is_object() || !kv::json::truthy(kv::json::member(&parsed, "ok"))) return std::nullopt;
    Answer answer;
    if (const Json* reading = kv::json::member(&parsed, "reading"); reading && kv::json::truthy(reading)) {
        if (!reading->is_string()) return std::nullopt;
        answer.reading = _hira(reading->get<std::string>());
    }
    if (const Json* tokens = kv::json::member(&parsed, "tokens"); tokens && tokens->is_array()) {
        std::vector<Word> words;
        std::string joined;
        for (const Json& entry : *tokens) {
            if (!kv::json::truthy(entry)) continue;
            // One malformed entry throws out the whole answer, the reading included, and
            // ja_reading then treats it like a failed request.
            if (!entry.is_array() || entry.size() < 2) return std::nullopt;
            const auto surface = as_text(entry[0]);
            if (!surface) return std::nullopt;
            Word w{*surface, {}};
            if (kv::json::truthy(entry[1])) {
                if (!entry[1].is_array()) return std::nullopt;
                for (const Json& r : entry[1]) {
                    const auto text = as_text(r);
                    if (!text) return std::nullopt;
                    w.readings.push_back(_hira(*text));
                }
            }
            joined += w.surface;
            words.push_back(std::move(w));
        }
        // _ja_by_reading rebuilds the run from these words, so their surfaces put end to end must
        // give the run byte for byte; otherwise text would be lost or doubled.
        if (joined == run) answer.division = std::move(words);
    }
    return answer;
}

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

bool has_kanji(std::string_view run) {
    for (char32_t c : kv::text::to_code_points(run))
        if (c == 0x3005 || c == 0x3006 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xF900 && c <= 0xFAFF))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> _zh_same(const std::vector<std::string>& tokens) {
    const auto& table = zh_same_table();
    std::vector<std::string> out;
    out.reserve(tokens.size());
    for (const auto& t : tokens) {
        const std::u32string cps = kv::text::to_code_points(t);
        const auto it = cps.size() == 1 ? table.find(cps[0]) : table.end();
        out.push_back(it == table.end() ? t : kv::text::from_code_point(it->second));
    }
    return out;
}

// Katakana U+30A1 to U+30F6 lie 96 places above their hiragana: カ U+30AB becomes か U+304B. Other
// characters stay, the long mark ー (U+30FC) too.
std::string _hira(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char32_t c : kv::text::to_code_points(t)) kv::text::append_utf8(out, c >= 0x30A1 && c <= 0x30F6 ? c - 96 : c);
    return out;
}

std::string ja_reading(std::string_view run) {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (const auto it = s.read_cache.find(run); it != s.read_cache.end()) return it->second;
        // During the backoff the run comes back with its katakana turned and its kanji unread.
        // That makeshift is not cached, so the engine is asked for the run again later.
        if (kv::clock::now_seconds() < s.reader_down) return _hira(run);
    }
    // Asked without the lock: a Ctrl+C during the request goes on up to the caller.
    const auto answer = ask(run);
    std::lock_guard guard(s.lock);
    if (!answer) {
        s.reader_down = std::max(s.reader_down, kv::clock::now_seconds() + READER_BACKOFF_S);
        return _hira(run);
    }
    if (answer->division) s.tokens_cache[std::string(run)] = *answer->division;
    s.read_cache[std::string(run)] = answer->reading;
    return answer->reading;
}

void judging(std::string_view script, std::string_view heard) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.pair_script = std::string(script);
    s.pair_heard = std::string(heard);
}

std::optional<std::string> _toward(std::string_view text) {
    std::string other;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        if (!s.pair_script) return std::nullopt;
        // A text that differs from the script is taken for the heard side, so callers must pass
        // the same raw string that judging was given.
        other = text == *s.pair_script ? s.pair_heard.value_or("") : *s.pair_script;
    }
    if (other.empty()) return std::nullopt;
    // The lock is released by now because ja_reading takes the same mutex, which a thread may not
    // lock twice. The other side is read without a target, so the two sides do not steer each
    // other in a loop.
    return _ja_by_reading(_cjk_ready(other, "ja"));
}

// With a target, a run whose engine reading is not found in it is rebuilt word by word, taking for
// a word its first reading that occurs in the target. If 日本 has にっぽん and にほん and the target holds
// にほん, that one is picked; if it holds neither, the engine's first choice stays.
std::string _ja_by_reading(std::string_view t, const std::optional<std::string>& toward) {
    static const kv::re::Pattern JA_RUN{"[" + std::string(detail::JA_RUN_CLASS) + "]+"};
    return JA_RUN.sub(
        [&](const kv::re::Match& m) {
            const std::string run = m.group();
            const std::string whole = ja_reading(run);
            std::vector<Word> division;
            {
                State& s = state();
                std::lock_guard guard(s.lock);
                if (const auto it = s.tokens_cache.find(run); it != s.tokens_cache.end()) division = it->second;
            }
            if (!toward || toward->empty() || division.empty() || !has_kanji(run) || contains(*toward, whole))
                return whole;
            std::string built;
            for (const Word& w : division) {
                if (w.readings.empty()) {
                    built += _hira(w.surface);
                    continue;
                }
                std::string pick = w.readings.front();
                if (!contains(*toward, pick)) {
                    // Index 0 has just failed. Empty readings are skipped because an empty string
                    // is found in every target.
                    for (std::size_t k = 1; k < w.readings.size(); ++k)
                        if (!w.readings[k].empty() && contains(*toward, w.readings[k])) {
                            pick = w.readings[k];
                            break;
                        }
                }
                built += pick;
            }
            return built;
        },
        t);
}

void _reset_state() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.read_cache.clear();
    s.tokens_cache.clear();
    s.reader_down = 0.0;
    s.pair_script.reset();
    s.pair_heard.reset();
}

}  // namespace linguist
