// The stand-in stock library: one HTTPS server on 127.0.0.1 answering the Pexels, Pixabay and Commons
// searches and serving their files (Range and HEAD), from a catalogue, with files it makes with ffmpeg and a
// fault plan (faults.h) that makes it refuse, stall, cut or lie the way a real library or a bad line does.
//
//   stock-library --port N [--cache DIR] [--catalogue FILE] [--faults FILE] [--ready FILE]
//
// --port 0 takes a free port; --ready FILE gets "https://127.0.0.1:PORT" once it accepts. The cache is
// --cache, else KV_STOCK_CACHE, else ~/.cache/korvane-standins/stock; the catalogue --catalogue, else
// KV_STOCK_CATALOGUE, else catalogue.json beside the program; the plan --faults, else KV_STOCK_FAULTS.
// KV_STOCK_REQUESTS names a file that gets one JSON line per request. Any key that is not empty is taken.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "catalogue.h"
#include "common/fs.h"
#include "common/http_server.h"
#include "common/json.h"
#include "common/proc.h"
#include "faults.h"
#include "making.h"
#include "serve/serve.h"
#include "tls.h"

namespace {

namespace fs = std::filesystem;
using kv::json::Json;
using stock::Entry;
using stock::Form;

constexpr int WORKERS = 64;  // held answers (stalls, hangs) must starve no other request
// The most a provider reads and writes in one call. A smaller piece is sent when the answer ends
// sooner or a rule's "after" falls inside it.
constexpr std::size_t CHUNK = 64 * 1024;
constexpr int PEXELS_PER_PAGE = 15, PEXELS_PER_PAGE_MAX = 80;
constexpr int PIXABAY_PER_PAGE = 20, PIXABAY_PER_PAGE_MIN = 3, PIXABAY_PER_PAGE_MAX = 200;
constexpr int PIXABAY_HITS_MAX = 500;
constexpr int COMMONS_LIMIT = 10, COMMONS_LIMIT_MAX = 50;
constexpr const char* PIXABAY_NO_KEY = "[ERROR 400] Invalid or missing API key";
constexpr const char* PIXABAY_PAGE_OUT = "[ERROR 400] \"page\" is out of valid range.";
// Position i is paired with the entry's i-th width in pixabay_videos, and the names end up in the
// links. The route for /pixabay/video spells out the same four names, so a new one has to be added
// there too.
const char* const PIXABAY_SIZES[] = {"large", "medium", "small", "tiny"};
// These names end the links that pexels_photos hands out. The /photos route lists them again and
// decides from the name whether the full picture or the thumbnail is served.
const char* const PEXELS_PHOTO_SIZES[] = {"original", "large2x", "large", "medium", "small"};

kv::fs::AtomicWriteOptions parents() {
    kv::fs::AtomicWriteOptions o;
    o.make_parents = true;
    return o;
}

// Wall clock time, not a steady clock, since the reset header and "+N" header values are Unix
// times that the client compares with its own clock.
double unix_now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The bytes an answer carries: a text, a file, or the generated blob.
class Source {
  public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to `n` bytes from `at`; the count copied (0 at the end or on a failure).
    virtual std::size_t read(std::uint64_t at, char* out, std::size_t n) = 0;
};

class TextSource : public Source {
  public:
    // Owns its text, because a content provider may read it after the handler that built it has
    // returned.
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    std::uint64_t size() const override { return text_.size(); }
    std::size_t read(std::uint64_t at, char* out, std::size_t n) override {
        if (at >= text_.size()) return 0;
        const std::size_t k = std::min<std::size_t>(n, text_.size() - at);
        std::copy_n(text_.data() + at, k, out);
        return k;
    }

  private:
    std::string text_;
};

class FileSource : public Source {
  public:
    // The object owns the open file and closes it when the last shared_ptr to it goes, which can
    // be after the handler returns. Callers check open() before using it.
    explicit FileSource(const fs::path& path) : f_(std::fopen(path.c_str(), "rb")) {
        // The size is taken once, here, and becomes the announced length. A negative result from
        // file_size counts as 0.
        if (f_) size_ = static_cast<std::uint64_t>(std::max<std::int64_t>(0, kv::fs::file_size(path)));
    }
    ~FileSource() override {
        if (f_) std::fclose(f_);
    }
    bool open() const { return f_ != nullptr; }
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t at, char* out, std::size_t n) override {
        // Seeks on every read, so a read depends on its own `at` and not on where the previous one
        // stopped. A failed seek reads as the end.
        if (!f_ || ::fseeko(f_, static_cast<off_t>(at), SEEK_SET) != 0) return 0;
        return std::fread(out, 1, n, f_);
    }

  private:
    std::FILE* f_;
    std::uint64_t size_ = 0;
};

// n bytes, byte i = (31 i + 7) mod 251.
class BlobSource : public Source {
  public:
    explicit BlobSource(std::uint64_t n) : n_(n) {}
    std::uint64_t size() const override { return n_; }
    std::size_t read(std::uint64_t at, char* out, std::size_t n) override {
        if (at >= n_) return 0;
        const std::size_t k = std::min<std::uint64_t>(n, n_ - at);
        // Computed from the position alone, so a range holds the same bytes as that stretch of the
        // whole. For at = 10 it is 317 mod 251 = 66, and again 66 at 261, since the pattern
        // repeats every 251 bytes. Taking at % 251 first keeps the product small however large
        // `at` is.
        unsigned v = static_cast<unsigned>((31 * (at % 251) + 7) % 251);
        for (std::size_t i = 0; i < k; ++i) {
            out[i] = static_cast<char>(v);
            v += 31;
            // v is below 251 before the step, so at most 281 after it, and one subtraction brings
            // it back into range.
            if (v >= 251) v -= 251;
        }
        return k;
    }

  private:
    std::uint64_t n_;
};

// A film of exactly `n` bytes: the small film, then the blob's bytes after it (players and probes read the
// film and pass over what follows). Shorter than the film: its first `n` bytes, no film at all.
class FilmSource : public Source {
  public:
    // The tail is as long as the whole film, not just the remainder, because it is read at
    // positions counted from the start of the film.
    FilmSource(std::string head, std::uint64_t n) : head_(std::move(head)), tail_(n), n_(n) {}
    std::uint64_t size() const override { return n_; }
    std::size_t read(std::uint64_t at, char* out, std::size_t n) override {
        if (at >= n_) return 0;
        const std::size_t k = std::min<std::uint64_t>(n, n_ - at);
        std::size_t done = 0;
        while (done < k && at + done < head_.size()) {
            out[done] = head_[static_cast<std::size_t>(at + done)];
            ++done;
        }
        // Asks the blob for the absolute position. With a head of 1000 bytes, read(990, 20) copies
        // 10 bytes of the head and then bytes 1000 to 1009 of the blob pattern.
        if (done < k) done += tail_.read(at + done, out + done, k - done);
        return done;
    }

  private:
    std::string head_;
    BlobSource tail_;
    std::uint64_t n_;
};

// The state that all requests share. Handlers run on many threads: the log file and the echoes
// each have their own lock, Faults locks its own counts, and the catalogue is only read once the
// server runs. Routes and content providers hold references to this object, so it must outlive the
// server.
struct Library {
    stock::Catalogue catalogue;
    fs::path cache;
    stock::Faults faults;
    standin::serve::Stop stop;
    // When unset, log() does nothing.
    std::optional<fs::path> request_log;
    std::mutex log_lock;
    std::mutex echo_lock;
    std::map<std::string, Entry> echoes;  // "library-id"
    // Filled in by main once the socket is bound; base_of needs it when a request carries no Host
    // header.
    int port = 0;

    Library(stock::Catalogue c, fs::path cache_dir, std::optional<fs::path> plan)
        : catalogue(std::move(c)), cache(std::move(cache_dir)), faults(std::move(plan)) {}

    // Opens the file anew for each record, so a reader may move or remove it between requests. The
    // lock keeps two threads' lines from mixing, and a file that cannot be opened costs the
    // record, not the answer.
    void log(const Json& record) {
        if (!request_log) return;
        std::lock_guard hold(log_lock);
        if (std::FILE* f = std::fopen(request_log->c_str(), "ab")) {
            const std::string line = kv::json::dumps(record) + "\n";
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    }

    void remember_echo(const std::string& library, const Entry& e) {
        const std::string key = library + "-" + std::to_string(e.id);
        {
            std::lock_guard hold(echo_lock);
            // The first sight of an echo entry goes on to write its file; later ones stop here, so
            // repeated searches do not write it again during this run.
            if (!echoes.emplace(key, e).second) return;
        }
        // Kept in the cache too, so its files are served after a restart.
        const Json record = {{"kind", e.kind}, {"words", e.words}, {"category", e.category}};
        try {
            // Done after the lock is released, so a slow disk does not hold up other requests. If
            // the write fails, the entry is still served from memory until the program ends.
            kv::fs::atomic_write(cache / "echo" / (key + ".json"), kv::json::dumps(record), parents());
        } catch (const std::exception&) {
        }
    }

    // The entry of `id` that `library` holds (an echo item too), or nothing.
    std::optional<Entry> entry(const std::string& library, std::int64_t id) {
        // Looks in the catalogue first, then in the echoes of this run, then in the cache
        // directory. A catalogue entry that this library does not hold is passed over, and the
        // search for an echo goes on.
        if (const Entry* e = catalogue.find(id); e && e->on(library)) return *e;
        const std::string key = library + "-" + std::to_string(id);
        {
            std::lock_guard hold(echo_lock);
            if (auto it = echoes.find(key); it != echoes.end()) return it->second;
        }
        auto kept = kv::json::try_load(cache / "echo" / (key + ".json"));
        // A missing file, broken JSON and JSON that is no object all mean that the entry is
        // unknown, which serve_made turns into a 404.
        if (!kept.ok() || !kept.value.is_object()) return std::nullopt;
        Entry e;
        e.id = id;
        e.libraries = {library};
        e.kind = kept.value.value("kind", std::string("film"));
        for (const auto& w : kept.value.value("words", Json::array()))
            if (w.is_string()) e.words.push_back(w.get<std::string>());
        // Without words there would be neither slug nor tags to rebuild, so such a record counts
        // as no entry.
        if (e.words.empty()) return std::nullopt;
        e.category = kept.value.value("category", std::string("nature"));
        for (const auto& w : e.words) {
            // Tags and slug are not stored, since the words give them: "beech" and "wood" become
            // "beech, wood" and "beech-wood".
            e.tags += (e.tags.empty() ? "" : ", ") + w;
            e.slug += (e.slug.empty() ? "" : "-") + w;
        }
        return e;
    }

    // The entry whose bytes `e` serves.
    const Entry& bytes_of(const Entry& e) const {
        // Follows same_as one step, not a chain, and falls back to the entry itself when the named
        // one is not in the catalogue. The result refers either to the catalogue or to `e`, so `e`
        // must live as long as it is used.
        if (e.same_as)
            if (const Entry* original = catalogue.find(*e.same_as)) return *original;
        return e;
    }
};

// One request as it goes: what the log gets, and the rule that applies to it.
struct Call {
    Json record;
    stock::Asked asked;
    // Empty until pick() has run, and afterwards too when no rule applies. The three readers below
    // then give their fallbacks.
    std::optional<Json> rule;
    bool head = false;

    // An empty text stands for no rule as well as for a rule whose "fault" is missing or no text,
    // so callers can compare names without checking the rule first.
    std::string fault() const {
        if (!rule) return "";
        const Json* f = kv::json::member(&*rule, "fault");
        return f && f->is_string() ? f->get<std::string>() : "";
    }
    // A value of another type counts as missing: "seconds": "5" gives the fallback, "seconds": 5
    // gives 5.
    double number(const char* key, double fallback) const {
        const Json* v = rule ? kv::json::member(&*rule, key) : nullptr;
        return v && v->is_number() ? v->get<double>() : fallback;
    }
    std::string text(const char* key) const {
        const Json* v = rule ? kv::json::member(&*rule, key) : nullptr;
        return v && v->is_string() ? v->get<std::string>() : "";
    }
};

// Holds a stalled or slow answer for `seconds`, or, with a release file, until that file exists (at most
// `seconds`). True when the library stops first.
bool hold(Library& lib, double seconds, const std::string& until) {
    if (until.empty()) return lib.stop.rest(seconds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::error_code ec;
    // Looks for the file every 0.05 seconds. An error while looking reads as not there yet, and
    // the steady clock keeps a change of the system time from stretching or cutting the hold.
    while (!std::filesystem::exists(until, ec) && std::chrono::steady_clock::now() < end)
        if (lib.stop.rest(0.05)) return true;
    return false;
}

// Puts null in the log for a header that was not sent, which keeps it apart from one sent with an
// empty value.
std::string header_or_null(const httplib::Request& req, const char* name, Json& out) {
    if (!req.has_header(name)) {
        out = nullptr;
        return "";
    }
    std::string v = req.get_header_value(name);
    out = v;
    return v;
}

// Records the request but neither picks a rule nor counts anything. The handler adds the search
// text or the id to `asked` before it calls pick(), and a handler that skips pick(), such as
// /health, cannot be spoiled by the plan.
Call begin(const httplib::Request& req, const std::string& route) {
    Call call;
    call.head = req.method == "HEAD";
    call.asked.route = route;
    call.record["method"] = req.method;
    call.record["target"] = req.target;
    call.record["route"] = route;
    for (const char* h : {"Authorization", "User-Agent", "Range"}) {
        Json v;
        header_or_null(req, h, v);
        call.record[h] = v;
    }
    return call;
}

// Links in an answer lead back to the host and port that the client itself used, so they also work
// when it reached the server under another name.
std::string base_of(const Library& lib, const httplib::Request& req) {
    const std::string host = req.get_header_value("Host");
    return "https://" + (host.empty() ? "127.0.0.1:" + std::to_string(lib.port) : host);
}

int int_param(const httplib::Request& req, const char* name, int fallback) {
    if (!req.has_param(name)) return fallback;
    try {
        // stoi reads leading digits and ignores what follows, so "12abc" gives 12. A text without
        // a number, or one too large for an int, throws and gives the fallback.
        return std::stoi(req.get_param_value(name));
    } catch (...) {
        return fallback;
    }
}

int pexels_per_page(const httplib::Request& req) {
    // Out of range values are pulled in, not refused: 500 becomes 80 and 0 becomes 1.
    return std::clamp(int_param(req, "per_page", PEXELS_PER_PAGE), 1, PEXELS_PER_PAGE_MAX);
}

int pixabay_per_page(const httplib::Request& req) {
    // The lower bound matters here as well: a request for 1 gets pages of 3.
    return std::clamp(int_param(req, "per_page", PIXABAY_PER_PAGE), PIXABAY_PER_PAGE_MIN,
                      PIXABAY_PER_PAGE_MAX);
}

// Sends `source` (from `offset`, `length` bytes) with the rule's stall or cut, and logs the call once the
// answer is done.
void send(Library& lib, Call& call, httplib::Response& res, int status, const std::string& type,
          std::shared_ptr<Source> source, std::uint64_t offset, std::uint64_t length) {
    res.status = status;
    call.record["status"] = status;
    // Null in the log means that no rule applied; a rule without a usable "fault" shows as an
    // empty text.
    call.record["fault"] = call.rule ? Json(call.fault()) : Json(nullptr);
    const std::string fault = call.fault();
    // No byte of the source is read on this path, so `length` need not fit it. The head_size fault
    // relies on that to announce a length of its own.
    if (call.head || length == 0) {
        // A HEAD says the length it would send and sends nothing.
        if (length > 0)
            res.set_content_provider(static_cast<std::size_t>(length), type,
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        else
            res.set_content("", type);
        call.record["bytes"] = 0;
        lib.log(call.record);
        return;
    }
    // Counts from the start of the answer, not of the file: with a range starting at 1000 and
    // "after" 10, the break comes at file byte 1010. The default rounds down, so 1001 bytes give
    // 500, and a negative value counts as 0.
    const std::uint64_t after =
        static_cast<std::uint64_t>(std::max(0.0, call.number("after", static_cast<double>(length / 2))));
    const std::string until = call.text("until");
    const double seconds = call.number("seconds", until.empty() ? 30.0 : 600.0);
    // Both live on the heap because the handler is gone by the time the bytes flow. `sent` is
    // written by the provider and read by the closing callback, and `stalled` has to last from one
    // provider call to the next.
    auto sent = std::make_shared<std::uint64_t>(0);
    auto stalled = std::make_shared<bool>(false);
    res.set_content_provider(
        static_cast<std::size_t>(length), type,
        [&lib, source, offset, length, fault, after, seconds, until, sent, stalled](
            std::size_t at, std::size_t, httplib::DataSink& sink) {
            if (at >= length) return true;
            // Returning false ends the connection short of the announced length, which is how the
            // client sees a cut. An "after" at or beyond the length has no effect, since the check
            // above comes first.
            if (fault == "cut" && at >= after) return false;
            // The flag lets the hold happen once; the calls after it send the rest at full speed.
            if (fault == "stall" && at >= after && !*stalled) {
                *stalled = true;
                // When the library stops during the hold, the answer is broken off so that its
                // thread comes free.
                if (hold(lib, seconds, until)) return false;
            }
            std::uint64_t want = std::min<std::uint64_t>(CHUNK, length - at);
            // Ends a piece exactly at `after`, so the checks above fire on the right byte. With
            // 200000 bytes and "after" 100000 the pieces are 65536 and 34464, and the next call
            // finds at = 100000.
            if ((fault == "cut" || (fault == "stall" && !*stalled)) && at < after)
                want = std::min<std::uint64_t>(want, after - at);
            std::string buf(static_cast<std::size_t>(want), '\0');
            const std::size_t got = source->read(offset + at, buf.data(), buf.size());
            // Nothing read before the end means that the file shrank or failed, and the announced
            // length can no longer be met. A failed write means that the client has gone. Either
            // way the transfer ends.
            if (got == 0 || !sink.write(buf.data(), got)) return false;
            *sent += got;
            return true;
        },
        [&lib, record = call.record, sent](bool) mutable {
            // Runs when the answer is finished, whether it succeeded or was broken off, so the log
            // gets the bytes actually written and not the length announced.
            record["bytes"] = *sent;
            lib.log(record);
        });
}

void send_text(Library& lib, Call& call, httplib::Response& res, int status, std::string text,
               const std::string& type) {
    auto source = std::make_shared<TextSource>(std::move(text));
    const auto n = source->size();
    // These need send(), which handles the announced length and the break in the middle. Other
    // texts are set whole below and logged at once with their full size.
    if (call.head || call.fault() == "stall" || call.fault() == "cut") {
        send(lib, call, res, status, type, source, 0, n);
        return;
    }
    res.status = status;
    std::string body(n, '\0');
    source->read(0, body.data(), body.size());
    res.set_content(body, type);
    call.record["status"] = status;
    call.record["bytes"] = n;
    call.record["fault"] = call.rule ? Json(call.fault()) : Json(nullptr);
    lib.log(call.record);
}

void send_json(Library& lib, Call& call, httplib::Response& res, int status, const Json& body) {
    send_text(lib, call, res, status, kv::json::dumps(body), "application/json");
}

// The faults that answer before anything is looked up. True when the answer is made.
bool answered_early(Library& lib, Call& call, httplib::Response& res) {
    // Runs after pick(), before the handler does its real work. Faults not handled here, such as
    // cut, stall or not_json, give false and take effect later, while the answer is built or sent.
    const std::string fault = call.fault();
    if (fault == "hang") {
        // Waits for as long as the library runs, which keeps one worker thread busy. The 503 after
        // it merely lets that thread finish at shutdown.
        lib.stop.rest(-1);
        send_json(lib, call, res, 503, {{"error", "shutting down"}});
        return true;
    }
    // A hold that runs its course makes the condition false, and the request goes on to its
    // ordinary answer, logged with the fault "slow". The 503 is for a library that stops during
    // the wait.
    if (fault == "slow" &&
        hold(lib, call.number("seconds", call.text("until").empty() ? 2.0 : 600.0), call.text("until"))) {
        send_json(lib, call, res, 503, {{"error", "shutting down"}});
        return true;
    }
    if (fault == "status") {
        // The rule is known to exist here, because fault() gives "status" from nowhere else.
        const Json& rule = *call.rule;
        // Read once, so that several "+N" headers of one answer count from the same moment.
        const double now = unix_now();
        if (const Json* headers = kv::json::member(&rule, "headers"); headers && headers->is_object())
            for (const auto& [name, value] : headers->items())
                res.set_header(name, stock::header_value(value, now));
        std::string body;
        if (const Json* b = kv::json::member(&rule, "body"))
            body = b->is_string() ? b->get<std::string>() : kv::json::dumps(*b);
        // The type follows the first character: a body that begins with { or [ goes out as JSON,
        // even when the rule gave it as a text. A rule without "status" answers 500.
        send_text(lib, call, res, rule.value("status", 500), body,
                  body.starts_with("{") || body.starts_with("[") ? "application/json" : "text/plain");
        return true;
    }
    // A HEAD has no body to keep sending, so it falls through and gets its ordinary answer.
    if (fault == "endless" && !call.head) {
        // 200 with no length, and bytes for as long as the client reads (or until shutdown).
        res.status = 200;
        call.record["status"] = 200;
        call.record["fault"] = "endless";
        auto sent = std::make_shared<std::uint64_t>(0);
        res.set_chunked_content_provider(
            "video/mp4",
            [&lib, sent](std::size_t, httplib::DataSink& sink) {
                // rest(0) asks whether the library is stopping without waiting. As the provider
                // never calls sink.done(), the answer ends here or at a failed write.
                if (lib.stop.rest(0)) return false;
                const std::string buf(CHUNK, '\x5a');
                if (!sink.write(buf.data(), buf.size())) return false;
                *sent += buf.size();
                return true;
            },
            [&lib, record = call.record, sent](bool) mutable {
                record["bytes"] = *sent;
                lib.log(record);
            });
        return true;
    }
    if (fault == "redirect") {
        res.set_header("Location", call.rule->value("location", std::string("/")));
        send_text(lib, call, res, 302, "", "text/plain");
        return true;
    }
    return false;
}

// ---- searches ---------------------------------------------------------------------------

struct Found {
    // All matches in the order of the catalogue, not one page of them. The callers cut out the
    // page and report the full count.
    std::vector<Entry> entries;
    // Tells the callers to pass the entries they show to remember_echo(), without which the links
    // in the answer would lead to a 404.
    bool echoed = false;
};

template <class Keep>
Found search(Library& lib, const std::string& library, const std::string& query, const std::string& echo_kind,
             const std::string& echo_category, Keep keep) {
    Found found;
    const auto asked = stock::query_words(query);
    for (const auto& e : lib.catalogue.entries)
        if (e.on(library) && keep(e) && stock::matches(e, asked)) found.entries.push_back(e);
    // Made-up entries step in when nothing passes, also when words match but the filter rejects
    // them, as with a min_width above every width. They are not run through `keep`; their kind and
    // category come from the arguments instead.
    if (found.entries.empty()) {
        found.entries = stock::echo_entries(library, echo_kind, query, echo_category, lib.catalogue.echo);
        found.echoed = true;
    }
    return found;
}

template <class T>
std::vector<T> page_of(const std::vector<T>& all, int page, int per_page) {
    std::vector<T> out;
    // Pages count from 1: page 2 of 20 entries at 15 a page starts at index 15 and gives 5
    // entries. Computed as long, so that a huge page number does not overflow an int; a page past
    // the end is empty.
    const long start = static_cast<long>(page - 1) * per_page;
    for (long i = start; i < static_cast<long>(all.size()) && i < start + per_page; ++i)
        if (i >= 0) out.push_back(all[static_cast<std::size_t>(i)]);
    return out;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The answer text, with a fault that spoils it.
std::string spoiled(const Call& call, const Json& body) {
    const std::string text = kv::json::dumps(body);
    if (call.fault() == "not_json") return "<html><body>Service temporarily unavailable</body></html>";
    // Joins a spoiled member to the front of the real answer: substr(1) drops its opening brace.
    // This needs a body that is an object with at least one member, as the search answers are. The
    // bytes ff and fe cannot occur in UTF-8.
    if (call.fault() == "bad_utf8") return "{\"note\": \"\xff\xfe\", " + text.substr(1);
    return text;
}

// Refused for no key or for too many calls; true when the answer is made.
bool refused(Library& lib, Call& call, httplib::Response& res, const std::string& family, bool keyed,
             const Json& plan) {
    // Comes before the limit, so a request without a key does not use up a call of the family.
    if (!keyed) {
        if (family == "pexels")
            send_json(lib, call, res, 401, {{"error", "Authorization field missing"}});
        else
            send_text(lib, call, res, 400, PIXABAY_NO_KEY, "text/plain");
        return true;
    }
    // over_limit also records the call when it lets it through, so it must run once per search.
    if (auto over = lib.faults.over_limit(plan, family, unix_now())) {
        res.set_header(over->header, std::to_string(over->value));
        if (family == "pexels")
            send_json(lib, call, res, 429, {{"status", 429}, {"code", "Too Many Requests"}});
        else
            send_text(lib, call, res, 429, "You have exceeded your rate limit.", "text/plain");
        return true;
    }
    return false;
}

void finish_search(Library& lib, Call& call, httplib::Response& res, const Json& body) {
    // A spoiled answer still has status 200, and the page that is not JSON is also labelled as
    // HTML. Going through send_text lets cut and stall work on searches too.
    send_text(lib, call, res, 200, spoiled(call, body),
              call.fault() == "not_json" ? "text/html" : "application/json");
}

// What every search does first: its log record, the key and limit refusals of its family (Commons has
// none), and the faults that answer before anything is looked up. Nothing when the answer is made.
std::optional<Call> open_search(Library& lib, const httplib::Request& req, httplib::Response& res,
                                const std::string& route, const std::string& search_text,
                                const std::string& family, bool keyed) {
    Call call = begin(req, route);
    call.asked.search = search_text;
    // One reading serves both the limits and the rules, so a plan rewritten in between cannot give
    // this request half of each.
    const Json plan = lib.faults.plan();
    // A search refused here never reaches pick(), so it does not count towards the "skip" or
    // "times" of a rule.
    if (!family.empty() && refused(lib, call, res, family, keyed, plan)) return std::nullopt;
    // Must run before answered_early, which looks at call.rule, and just once, since each pick
    // advances the counts of the rules that match.
    call.rule = lib.faults.pick(plan, call.asked);
    if (answered_early(lib, call, res)) return std::nullopt;
    return call;
}

void finish_pexels(Library& lib, Call& call, httplib::Response& res, int page, int per_page,
                   const Found& found, const char* list, Json items) {
    // total_results is the number of all matches, whatever the page holds. `list` names the member
    // for the items, "videos" or "photos".
    finish_search(lib, call, res,
                  {{"page", page},
                   {"per_page", per_page},
                   {"total_results", found.entries.size()},
                   {list, std::move(items)}});
}

// A Pexels or Pixabay search opened: its words, its page, and the call, or nothing when it is answered.
struct Search {
    // The handlers unpack this struct by position, so the order of the four fields matters.
    // per_page and page are both int, and swapping them would still compile.
    Call call;
    std::string query;
    int per_page = 0;
    int page = 1;
};

std::optional<Search> open_family(Library& lib, const httplib::Request& req, httplib::Response& res,
                                  const std::string& route, const std::string& family) {
    const bool pexels = family == "pexels";
    Search s;
    s.query = req.get_param_value(pexels ? "query" : "q");
    // Any text that is not empty passes as a key: Pexels sends it in a header, Pixabay as a
    // parameter.
    const bool keyed =
        pexels ? !req.get_header_value("Authorization").empty() : !req.get_param_value("key").empty();
    auto call = open_search(lib, req, res, route, s.query, family, keyed);
    if (!call) return std::nullopt;
    s.call = std::move(*call);
    s.per_page = pexels ? pexels_per_page(req) : pixabay_per_page(req);
    // Zero and negative pages read as page 1, so page_of gets no start below 0.
    s.page = std::max(1, int_param(req, "page", 1));
    return s;
}

void pexels_videos(Library& lib, const httplib::Request& req, httplib::Response& res) {
    auto opened = open_family(lib, req, res, "pexels", "pexels");
    if (!opened) return;
    auto& [call, query, per_page, page] = *opened;
    Found found = search(lib, "pexels", query, "film", "", [](const Entry& e) { return !e.still(); });
    const std::string base = base_of(lib, req);
    Json videos = Json::array();
    for (const auto& e : page_of(found.entries, page, per_page)) {
        // Remembers just the entries on this page, since these are the ones whose links the client
        // gets. The file and thumbnail routes later look them up by id.
        if (found.echoed) lib.remember_echo("pexels", e);
        Json files = Json::array();
        std::size_t widest = 0;
        // Finds the first index with the greatest width, so the widths need not be sorted. It is
        // used for drop_link alone.
        for (std::size_t i = 0; i < e.widths.size(); ++i)
            if (e.widths[i] > e.widths[widest]) widest = i;
        // Stops at 10 because the place takes up the last digit of the file id: entry 123 at place
        // 2 becomes 1232. An eleventh file would get the first id of entry 124.
        for (std::size_t i = 0; i < e.widths.size() && i < 10; ++i) {
            const int w = e.widths[i];
            const std::int64_t file_id = e.id * 10 + static_cast<std::int64_t>(i);
            // A width of 3840 or more is "uhd", 1920 is "hd" and 960 is "sd". Heights assume 16:9
            // in whole numbers, so 1920 gives 1080.
            Json f = {{"id", file_id},
                      {"quality", w >= 3840   ? "uhd"
                                  : w >= 1280 ? "hd"
                                              : "sd"},
                      {"file_type", "video/mp4"},
                      {"width", w},
                      {"height", w * 9 / 16},
                      {"link", fmt::format("{}/video-files/{}/{}-{}.mp4", base, file_id, e.slug, w)}};
            if (call.fault() == "drop_link" && i == widest) f.erase("link");
            files.push_back(std::move(f));
        }
        videos.push_back({{"id", e.id},
                          {"width", e.widest()},
                          {"height", e.widest() * 9 / 16},
                          {"url", fmt::format("{}/video/{}-{}/", base, e.slug, e.id)},
                          {"image", fmt::format("{}/thumbs/pexels-{}.jpg", base, e.id)},
                          {"duration", static_cast<int>(std::lround(e.seconds))},
                          {"video_files", std::move(files)}});
    }
    finish_pexels(lib, call, res, page, per_page, found, "videos", std::move(videos));
}

void pexels_photos(Library& lib, const httplib::Request& req, httplib::Response& res) {
    auto opened = open_family(lib, req, res, "pexels-photo", "pexels");
    if (!opened) return;
    auto& [call, query, per_page, page] = *opened;
    // Every kind of still counts, not just photos; "photo" is the kind given to the made-up
    // entries when nothing matches.
    Found found = search(lib, "pexels", query, "photo", "", [](const Entry& e) { return e.still(); });
    const std::string base = base_of(lib, req);
    Json photos = Json::array();
    for (const auto& e : page_of(found.entries, page, per_page)) {
        if (found.echoed) lib.remember_echo("pexels", e);
        Json src = Json::object();
        // The links differ by the size name at their end, which the /photos route reads to choose
        // between the full picture and the thumbnail.
        for (const char* size : PEXELS_PHOTO_SIZES)
            src[size] = fmt::format("{}/photos/{}/{}-{}.jpeg", base, e.id, e.slug, size);
        photos.push_back({{"id", e.id},
                          {"width", e.width},
                          {"height", e.width * 9 / 16},
                          {"url", fmt::format("{}/photo/{}-{}/", base, e.slug, e.id)},
                          {"alt", e.said()},
                          {"src", std::move(src)}});
    }
    finish_pexels(lib, call, res, page, per_page, found, "photos", std::move(photos));
}

// Pixabay's paging: the hits it will page through, or the refusal of a page past the last.
void finish_pixabay(Library& lib, Call& call, httplib::Response& res, const Found& found, Json hits) {
    // For 700 matches, total says 700 and totalHits 500, the number that can be paged through.
    finish_search(lib, call, res,
                  {{"total", found.entries.size()},
                   {"totalHits", std::min<std::size_t>(found.entries.size(), PIXABAY_HITS_MAX)},
                   {"hits", std::move(hits)}});
}

bool pixabay_page(Library& lib, Call& call, httplib::Response& res, const Found& found, int page,
                  int per_page, std::vector<Entry>& out) {
    const int hits = std::min<int>(static_cast<int>(found.entries.size()), PIXABAY_HITS_MAX);
    // Rounds up: 45 hits at 20 a page give (45 + 19) / 20 = 3, so page 4 is refused. Without hits
    // the last page is still 1, and page 1 answers with an empty list instead of an error.
    const int last = std::max(1, (hits + per_page - 1) / per_page);
    if (page > last) {
        // The answer is complete here, so a caller that gets false must return without adding to
        // it.
        send_text(lib, call, res, 400, PIXABAY_PAGE_OUT, "text/plain");
        return false;
    }
    // Cuts the list before paging, so the last page may be short: at 200 a page, page 3 holds
    // entries 400 to 499 even if there are 700 matches.
    std::vector<Entry> served(found.entries.begin(), found.entries.begin() + hits);
    out = page_of(served, page, per_page);
    return true;
}

void pixabay_videos(Library& lib, const httplib::Request& req, httplib::Response& res) {
    auto opened = open_family(lib, req, res, "pixabay", "pixabay");
    if (!opened) return;
    auto& [call, query, per_page, page] = *opened;
    const std::string type = lower(req.get_param_value("video_type"));
    const std::string category = lower(req.get_param_value("category"));
    const int min_width = int_param(req, "min_width", 0);
    // The made-up entries take the kind and category asked for, so that the answer fits the
    // request: animations when those were asked for, otherwise films.
    Found found = search(lib, "pixabay", query, type == "animation" ? "animation" : "film", category,
                         [&](const Entry& e) {
                             if (e.still()) return false;
                             // Two types filter; any other value, or none, lets both films and
                             // animations through.
                             if ((type == "film" || type == "animation") && e.kind != type) return false;
                             if (!category.empty() && lower(e.category) != category) return false;
                             return e.widest() >= min_width;
                         });
    std::vector<Entry> shown;
    if (!pixabay_page(lib, call, res, found, page, per_page, shown)) return;
    const std::string base = base_of(lib, req);
    Json hits = Json::array();
    for (const auto& e : shown) {
        if (found.echoed) lib.remember_echo("pixabay", e);
        Json videos = Json::object();
        for (std::size_t i = 0; i < std::size(PIXABAY_SIZES); ++i) {
            // Repeats the last width when an entry has fewer widths than there are names: with
            // 1920 and 1280, large is 1920 and the other three are 1280. Each entry needs at least
            // one width here, or size() - 1 would wrap around.
            const int w = e.widths[std::min(i, e.widths.size() - 1)];
            videos[PIXABAY_SIZES[i]] = {
                {"url", fmt::format("{}/pixabay/video/{}_{}.mp4", base, e.id, PIXABAY_SIZES[i])},
                {"width", w},
                {"height", w * 9 / 16},
                {"size", e.declared_size(w)},
                {"thumbnail", fmt::format("{}/thumbs/pixabay-{}.jpg", base, e.id)}};
        }
        hits.push_back({{"id", e.id},
                        {"pageURL", fmt::format("{}/videos/{}-{}/", base, e.slug, e.id)},
                        {"type", e.kind},
                        {"tags", e.tags},
                        {"duration", static_cast<int>(std::lround(e.seconds))},
                        {"picture_id", std::to_string(e.id)},
                        {"videos", std::move(videos)}});
    }
    finish_pixabay(lib, call, res, found, std::move(hits));
}

void pixabay_images(Library& lib, const httplib::Request& req, httplib::Response& res) {
    auto opened = open_family(lib, req, res, "pixabay-photo", "pixabay");
    if (!opened) return;
    auto& [call, query, per_page, page] = *opened;
    std::string type = lower(req.get_param_value("image_type"));
    // A missing image_type means "all". Any other value has to equal the kind of the entry, and it
    // is also the kind given to made-up entries.
    if (type.empty()) type = "all";
    const std::string category = lower(req.get_param_value("category"));
    const int min_width = int_param(req, "min_width", 0);
    Found found =
        search(lib, "pixabay", query, type == "all" ? "photo" : type, category, [&](const Entry& e) {
            if (!e.still()) return false;
            if (type != "all" && e.kind != type) return false;
            if (!category.empty() && lower(e.category) != category) return false;
            return e.width >= min_width;
        });
    std::vector<Entry> shown;
    if (!pixabay_page(lib, call, res, found, page, per_page, shown)) return;
    const std::string base = base_of(lib, req);
    Json hits = Json::array();
    for (const auto& e : shown) {
        if (found.echoed) lib.remember_echo("pixabay", e);
        // The kind "vector" is shown as "vector/svg", while the filter above and the catalogue
        // keep the short name.
        Json hit = {{"id", e.id},
                    {"pageURL", fmt::format("{}/photos/{}-{}/", base, e.slug, e.id)},
                    {"type", e.kind == "vector" ? "vector/svg" : e.kind},
                    {"tags", e.tags},
                    {"imageWidth", e.width},
                    {"imageHeight", e.width * 9 / 16},
                    {"webformatURL", fmt::format("{}/thumbs/pixabay-{}.jpg", base, e.id)},
                    {"largeImageURL", fmt::format("{}/pixabay/photo/{}_1280.jpg", base, e.id)}};
        // An entry without `full` offers no link above 1280. The route for these files tests the
        // same flag, so guessing the address does not help.
        if (e.full) {
            hit["fullHDURL"] = fmt::format("{}/pixabay/photo/{}_1920.jpg", base, e.id);
            hit["imageURL"] = fmt::format("{}/pixabay/photo/{}_original.jpg", base, e.id);
        }
        hits.push_back(std::move(hit));
    }
    finish_pixabay(lib, call, res, found, std::move(hits));
}

// "File:Beech wood.webm" and its address form.
std::string title_words(const Entry& e) {
    std::string t = e.said();
    // The test guards t[0] against an entry that has no text. Just the first letter changes:
    // "beech wood" becomes "Beech wood".
    if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

std::string underscored(std::string s) {
    // The title keeps its spaces; this form goes into the addresses, where a space cannot stand.
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

void commons_search(Library& lib, const httplib::Request& req, httplib::Response& res) {
    std::string query;
    // "filetype:video <q>": the file type is the search's filter, not one of its words.
    std::istringstream pieces(req.get_param_value("gsrsearch"));
    // "filetype:video beech wood" searches for "beech wood". Splitting at white space also reduces
    // runs of spaces to one.
    for (std::string piece; pieces >> piece;)
        if (!piece.starts_with("filetype:")) query += (query.empty() ? "" : " ") + piece;
    // A rule's "query" is compared with the text as the client sent it, filetype: included. The
    // empty family skips the key and the limits.
    auto opened = open_search(lib, req, res, "commons", req.get_param_value("gsrsearch"), "", true);
    if (!opened) return;
    Call& call = *opened;
    const int limit = std::clamp(int_param(req, "gsrlimit", COMMONS_LIMIT), 1, COMMONS_LIMIT_MAX);
    const int offset = std::max(0, int_param(req, "gsroffset", 0));
    Found found = search(lib, "commons", query, "film", "", [](const Entry& e) { return !e.still(); });
    const std::string base = base_of(lib, req);
    Json pages = Json::array();
    // Commons pages by offset, not by page number. With 25 matches, offset 10 and limit 10, the
    // entries at 10 to 19 are shown with "index" 11 to 20.
    for (int i = offset; i < offset + limit && i < static_cast<int>(found.entries.size()); ++i) {
        const Entry& e = found.entries[static_cast<std::size_t>(i)];
        if (found.echoed) lib.remember_echo("commons", e);
        const std::string file = underscored(title_words(e)) + ".webm";
        pages.push_back({{"pageid", e.id},
                         {"ns", 6},
                         {"title", "File:" + title_words(e) + ".webm"},
                         {"index", i + 1},
                         {"imageinfo",
                          {{{"size", e.declared_size(stock::CLIP_WIDTH)},
                            {"width", stock::CLIP_WIDTH},
                            {"height", stock::CLIP_HEIGHT},
                            {"url", fmt::format("{}/commons/{}/{}", base, e.id, file)},
                            {"descriptionurl", fmt::format("{}/wiki/File:{}", base, file)},
                            {"mime", "video/webm"},
                            {"extmetadata",
                             {{"LicenseShortName", {{"value", e.licence}}},
                              {"UsageTerms", {{"value", e.terms}}},
                              {"Restrictions", {{"value", ""}}}}}}}}});
    }
    Json body = {{"batchcomplete", true}};
    // "continue" is present while entries remain, and its absence tells the client to stop. In the
    // example above it carries gsroffset 20.
    if (offset + limit < static_cast<int>(found.entries.size()))
        body["continue"] = {{"gsroffset", offset + limit}, {"continue", "gsroffset||"}};
    // Without entries, "query" is left out altogether instead of holding an empty list.
    if (!pages.empty()) body["query"] = {{"pages", std::move(pages)}};
    finish_search(lib, call, res, body);
}

// ---- files ------------------------------------------------------------------------------

struct Range {
    std::uint64_t start = 0, end = 0;  // end exclusive
    bool partial = false;
    bool unsatisfiable = false;
};

// "bytes=N-", "bytes=N-M" and "bytes=-N" over `total` bytes; anything else reads as the whole file.
Range range_of(const std::string& header, std::uint64_t total) {
    Range r{0, total, false, false};
    // A list of several ranges is not split up: like a header in another unit, it gets the whole
    // file with status 200.
    if (!header.starts_with("bytes=") || header.find(',') != std::string::npos) return r;
    const std::string spec = header.substr(6);
    const auto dash = spec.find('-');
    if (dash == std::string::npos) return r;
    try {
        const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
        if (a.empty()) {
            if (b.empty()) return r;
            const std::uint64_t n = std::stoull(b);
            // The last n bytes: "bytes=-200" of 1000 starts at 800. More than there are gives the
            // whole file, still as a partial answer, and "bytes=-0" starts at the end and so
            // cannot be satisfied.
            r.start = n >= total ? 0 : total - n;
        } else {
            r.start = std::stoull(a);
            // The header names the last byte itself, while `end` is one past it: "0-99" gives 0 to
            // 100. An end beyond the file is pulled back to its size.
            if (!b.empty()) r.end = std::min<std::uint64_t>(total, std::stoull(b) + 1);
            // A range that ends before it starts is malformed, so it is ignored and not refused.
            if (!b.empty() && std::stoull(b) < r.start) return Range{0, total, false, false};
        }
    } catch (...) {
        return Range{0, total, false, false};
    }
    r.partial = true;
    // True for a start at or past the end, and for any range of an empty file. serve_bytes answers
    // it with 416.
    r.unsatisfiable = r.start >= total;
    return r;
}

// The rule's "pad": the first "keep" bytes of the file (64 KiB by default) over and over with no length, up
// to "bytes" in all (none: until the client stops reading) - a head that reads as a real clip, padded.
void serve_padded(Library& lib, Call& call, httplib::Response& res, Source& source, const std::string& type) {
    // Keeps at least 1 byte and no more than the file has. The piece is copied out, so the source
    // is not needed once the handler returns.
    auto head = std::make_shared<std::string>(
        static_cast<std::size_t>(std::min<double>(std::max(1.0, call.number("keep", 65536)),
                                                  static_cast<double>(source.size()))),
        '\0');
    // Shrinks to what was really read, so that zero bytes from a short read do not go out as
    // content.
    head->resize(source.read(0, head->data(), head->size()));
    if (head->empty()) {
        send_json(lib, call, res, 500, {{"error", "the file could not be read"}});
        return;
    }
    // 0, given or by default, stands for no limit.
    const auto limit = static_cast<std::uint64_t>(std::max(0.0, call.number("bytes", 0)));
    res.status = 200;
    call.record["status"] = 200;
    call.record["fault"] = "pad";
    auto sent = std::make_shared<std::uint64_t>(0);
    res.set_chunked_content_provider(
        type,
        [&lib, head, sent, limit](std::size_t, httplib::DataSink& sink) {
            if (lib.stop.rest(0)) return false;
            std::size_t n = head->size();
            // Shortens the last piece so that the total comes out exactly: for 100000 bytes and a
            // head of 65536, the pieces are 65536 and 34464.
            if (limit > 0) n = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - *sent));
            if (!sink.write(head->data(), n)) return false;
            *sent += n;
            // done() closes the chunked answer properly, so the client sees a complete file and
            // not a broken connection.
            if (limit > 0 && *sent >= limit) sink.done();
            return true;
        },
        [&lib, record = call.record, sent](bool) mutable {
            record["bytes"] = *sent;
            lib.log(record);
        });
}

void serve_bytes(Library& lib, Call& call, const httplib::Request& req, httplib::Response& res,
                 std::shared_ptr<Source> source, const std::string& type) {
    // A HEAD for a padded file goes on below and gets the real length of the file.
    if (call.fault() == "pad" && !call.head) return serve_padded(lib, call, res, *source, type);
    // The range is answered here, not by the server library, so that the faults can bend it.
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_header("Accept-Ranges", "bytes");
    const std::uint64_t total = source->size();
    // Comes before the range is read, so this HEAD answers 200 with the rule's length whatever
    // Range it carries.
    if (call.head && call.fault() == "head_size") {
        send(lib, call, res, 200, type, source, 0,
             static_cast<std::uint64_t>(std::max(0.0, call.number("bytes", 0))));
        return;
    }
    Range r = call.fault() == "ignore_range" ? Range{0, total, false, false}
                                             : range_of(req.get_header_value("Range"), total);
    if (r.unsatisfiable) {
        // The form with * tells the client the real size, from which it can ask again for a range
        // that exists.
        res.set_header("Content-Range", fmt::format("bytes */{}", total));
        send_text(lib, call, res, 416, "", "text/plain");
        return;
    }
    if (r.partial) {
        // `end` is exclusive and the header wants the last byte: 0 to 100 of 1000 is written
        // "bytes 0-99/1000". r.end - 1 cannot fall below the start, as empty ranges have left
        // above.
        res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", r.start, r.end - 1, total));
        send(lib, call, res, 206, type, source, r.start, r.end - r.start);
        return;
    }
    send(lib, call, res, 200, type, source, 0, total);
}

void not_found(Library& lib, Call& call, httplib::Response& res) {
    send_json(lib, call, res, 404, {{"error", "not found"}});
}

std::optional<std::int64_t> number_of(const std::string& text) {
    // At most 18 digits always fit into 64 bits, so stoll cannot throw. Signs, spaces and letters
    // are turned away as well.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// The rule's "serve_file": the bytes of its own file in place of the one asked for (a file that is not the
// film it claims). True when the answer is made.
bool served_file(Library& lib, Call& call, const httplib::Request& req, httplib::Response& res,
                 const std::string& type) {
    // The answer keeps the type of the file that was asked for, while length, ranges and bytes
    // come from the rule's file. One that cannot be opened answers 500, so a mistake in the plan
    // shows.
    if (call.fault() != "serve_file") return false;
    auto file = std::make_shared<FileSource>(call.rule->value("path", std::string()));
    if (!file->open())
        send_json(lib, call, res, 500, {{"error", "the rule's file could not be read"}});
    else
        serve_bytes(lib, call, req, res, file, type);
    return true;
}

// A file or thumbnail of `library`'s entry `id` in `form`.
void serve_made(Library& lib, const httplib::Request& req, httplib::Response& res, const std::string& route,
                const std::string& library, const std::string& id_text, Form form, const std::string& type) {
    // A HEAD of a file is matched as "head", so a rule can hit it without touching the GET. A HEAD
    // of a thumbnail stays "thumb".
    Call call = begin(req, req.method == "HEAD" && route == "file" ? "head" : route);
    call.asked.id = id_text;
    // Routes pass an empty id to say that the file does not exist; number_of gives nothing for it,
    // and the 404 follows.
    auto id = number_of(id_text);
    auto entry = id ? lib.entry(library, *id) : std::nullopt;
    // A film's file is a clip, a still's a picture; either has a thumbnail.
    if (!entry || (form != Form::Thumb && entry->still() != (form == Form::Still)))
        return not_found(lib, call, res);
    // After the lookup, so a request that ends in 404 does not advance any rule's count.
    call.rule = lib.faults.pick(lib.faults.plan(), call.asked);
    if (answered_early(lib, call, res)) return;
    if (served_file(lib, call, req, res, type)) return;
    const Entry& source_entry = lib.bytes_of(*entry);
    // A copy, since the tiny flag is changed on it and the catalogue must stay as it is. The file
    // is made from the entry that same_as points to, and is tiny when either of the two is marked
    // so.
    Entry made_as = source_entry;
    made_as.tiny = entry->tiny || source_entry.tiny;
    auto made = stock::make_file(lib.cache, made_as, form);
    // An empty path means that the making failed. The reason goes to the client, where a failing
    // test can show it.
    if (made.path.empty()) {
        send_json(lib, call, res, 500, {{"error", "the file could not be made: " + made.error}});
        return;
    }
    auto file = std::make_shared<FileSource>(made.path);
    if (!file->open()) {
        send_json(lib, call, res, 500, {{"error", "the file could not be read"}});
        return;
    }
    serve_bytes(lib, call, req, res, file, type);
}

}  // namespace

namespace {

// The server tries the patterns in the order they are added, so the one that matches everything
// must stay last among the GET routes. HEAD requests arrive at the GET handlers too, which is why
// these look at req.method.
void add_routes(Library& lib, httplib::Server& http) {
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    http.Get("/health", [&](Req req, Res res) {
        Call call = begin(req, "health");
        send_json(lib, call, res, 200, {{"ok", true}, {"entries", lib.catalogue.entries.size()}});
    });
    http.Get("/videos/search", [&](Req req, Res res) { pexels_videos(lib, req, res); });
    http.Get("/v1/search", [&](Req req, Res res) { pexels_photos(lib, req, res); });
    http.Get("/api/videos/", [&](Req req, Res res) { pixabay_videos(lib, req, res); });
    http.Get("/api/", [&](Req req, Res res) { pixabay_images(lib, req, res); });
    http.Get("/w/api.php", [&](Req req, Res res) { commons_search(lib, req, res); });
    // The name and width after the id are not checked; the id alone decides what is served.
    http.Get(R"(/video-files/(\d+)/[^/]+\.mp4)", [&](Req req, Res res) {
        // A Pexels file id is its video's id and the file's place among the video's widths.
        std::string id;
        // Undoes the numbering of pexels_videos: 1232 is entry 123, place 2. A place beyond the
        // entry's widths leaves the id empty and ends in a 404.
        if (auto fid = number_of(req.matches[1]))
            if (auto e = lib.entry("pexels", *fid / 10);
                e && static_cast<std::size_t>(*fid % 10) < e->widths.size())
                id = std::to_string(*fid / 10);
        serve_made(lib, req, res, "file", "pexels", id, Form::Clip, "video/mp4");
    });
    // The size name must be one of the four but does not change the answer: all of them give the
    // same clip of the entry.
    http.Get(R"(/pixabay/video/(\d+)_(large|medium|small|tiny)\.mp4)", [&](Req req, Res res) {
        serve_made(lib, req, res, "file", "pixabay", req.matches[1], Form::Clip, "video/mp4");
    });
    http.Get(R"(/photos/(\d+)/[^/]*-(original|large2x|large|medium|small)\.jpeg)", [&](Req req, Res res) {
        const std::string size = req.matches[2];
        // The two largest names get the still itself, the other three its thumbnail.
        const bool whole = size == "original" || size == "large2x";
        serve_made(lib, req, res, "file", "pexels", req.matches[1], whole ? Form::Still : Form::Thumb,
                   "image/jpeg");
    });
    http.Get(R"(/pixabay/photo/(\d+)_(1280|1920|original)\.jpg)", [&](Req req, Res res) {
        // The full sizes only of an entry that offers them.
        std::string id = req.matches[1];
        // The 1280 size is open to every still. For the other two, clearing the id makes
        // serve_made answer 404.
        if (req.matches[2] != "1280") {
            auto n = number_of(id);
            auto e = n ? lib.entry("pixabay", *n) : std::nullopt;
            if (!e || !e->full) id.clear();
        }
        serve_made(lib, req, res, "file", "pixabay", id, Form::Still, "image/jpeg");
    });
    http.Get(R"(/commons/(\d+)/[^/]+\.webm)", [&](Req req, Res res) {
        serve_made(lib, req, res, "file", "commons", req.matches[1], Form::Webm, "video/webm");
    });
    // The first group of the pattern is the library itself, so an id is looked up among the
    // entries of the library named in the address.
    http.Get(R"(/thumbs/(pexels|pixabay|commons)-(\d+)\.jpg)", [&](Req req, Res res) {
        serve_made(lib, req, res, "thumb", req.matches[1], req.matches[2], Form::Thumb, "image/jpeg");
    });
    // The still host's preview of a Pixabay video, by its picture id.
    http.Get(R"(/video/(\d+)_640x360\.jpg)", [&](Req req, Res res) {
        serve_made(lib, req, res, "thumb", "pixabay", req.matches[1], Form::Thumb, "image/jpeg");
    });
    // The number in the address is the length: /blob/1000000 is a million bytes, computed while
    // they are sent, so big files take no disk space. It also serves as the id that rules are
    // matched with.
    http.Get(R"(/blob/(\d+))", [&](Req req, Res res) {
        Call call = begin(req, req.method == "HEAD" ? "head" : "file");
        call.asked.id = req.matches[1];
        auto n = number_of(req.matches[1]);
        if (!n) return not_found(lib, call, res);
        call.rule = lib.faults.pick(lib.faults.plan(), call.asked);
        if (answered_early(lib, call, res) || served_file(lib, call, req, res, "application/octet-stream"))
            return;
        serve_bytes(lib, call, req, res, std::make_shared<BlobSource>(static_cast<std::uint64_t>(*n)),
                    "application/octet-stream");
    });
    http.Get(R"(/film/(\d+))", [&](Req req, Res res) {
        Call call = begin(req, req.method == "HEAD" ? "head" : "file");
        call.asked.id = req.matches[1];
        auto n = number_of(req.matches[1]);
        if (!n) return not_found(lib, call, res);
        call.rule = lib.faults.pick(lib.faults.plan(), call.asked);
        if (answered_early(lib, call, res) || served_file(lib, call, req, res, "video/mp4")) return;
        std::string why;
        // The small film comes from the cache directory's maker, and an empty result means
        // failure, with the reason in `why`. The faults have been dealt with by now, so a hang or
        // a status does not need the film.
        std::string head = stock::small_film(lib.cache, &why);
        if (head.empty())
            return send_json(lib, call, res, 500, {{"error", "the film could not be made: " + why}});
        serve_bytes(lib, call, req, res,
                    std::make_shared<FilmSource>(std::move(head), static_cast<std::uint64_t>(*n)),
                    "video/mp4");
    });
    http.Get("/", [&](Req req, Res res) {
        Call call = begin(req, "root");
        send_text(lib, call, res, 200, "stock library stand-in\n", "text/plain");
    });
    http.Get(R"(/.*)", [&](Req req, Res res) {
        Call call = begin(req, "unknown");
        not_found(lib, call, res);
    });
    http.Post("/shutdown", [&](Req req, Res res) {
        Call call = begin(req, "shutdown");
        // The answer is set and logged before the stop is tripped. The trip also wakes the answers
        // that are being held.
        send_json(lib, call, res, 200, {{"ok", true}});
        lib.stop.trip();
    });
}

fs::path beside_program(const char* name) {
    std::error_code ec;
    // The link leads to the program's real place, whatever the working directory or the name it
    // was started by. If it cannot be read, the path is empty and the name is looked for in the
    // working directory.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path() / name;
}

fs::path default_cache() {
    // A variable that is set but empty counts as not set, here and in from_env.
    if (const char* set = std::getenv("KV_STOCK_CACHE"); set && *set) return set;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".cache" / "korvane-standins" / "stock";
}

std::optional<fs::path> from_env(const char* name) {
    const char* set = std::getenv(name);
    if (set && *set) return fs::path(set);
    return std::nullopt;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: stock-library --port N [--cache DIR] [--catalogue FILE] [--faults FILE] [--ready FILE]\n");
    // 2 marks a wrong command line, while failures during the start return 1.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    // Stays -1 when --port is not given, which the range check after the loop turns into the usage
    // text.
    int port = -1;
    std::optional<fs::path> cache, catalogue_file, plan, ready;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so a name at the very end is an error. An option given twice
        // keeps its last value.
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--port") {
            auto value = standin::serve::port_value(v);
            if (!value) return usage();
            port = *value;
        } else if (a == "--cache") {
            cache = v;
        } else if (a == "--catalogue") {
            catalogue_file = v;
        } else if (a == "--faults") {
            plan = v;
        } else if (a == "--ready") {
            ready = v;
        } else {
            return usage();
        }
    }
    if (port < 0 || port > 65535) return usage();
    // The order of these lines is the order of precedence: the command line, then the environment,
    // then the default.
    if (!cache) cache = default_cache();
    if (!catalogue_file) catalogue_file = from_env("KV_STOCK_CATALOGUE");
    if (!catalogue_file) catalogue_file = beside_program("catalogue.json");
    if (!plan) plan = from_env("KV_STOCK_FAULTS");

    std::string why;
    auto catalogue = stock::load_catalogue(*catalogue_file, &why);
    if (!catalogue) {
        std::fprintf(stderr, "stock-library: %s\n", why.c_str());
        return 1;
    }
    auto certs = stock::ensure_certificates(*cache);
    if (!certs.error.empty()) {
        std::fprintf(stderr, "stock-library: cannot make its certificates: %s\n", certs.error.c_str());
        return 1;
    }

    // SIGTERM and SIGINT stop it as /shutdown does: every thread leaves them to one that waits for them.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Must come before any thread starts, since new threads inherit the mask. A thread without it
    // could receive the signal, and its default action would end the process at once.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // Declared before the server, so it is destroyed after it and the handlers' references stay
    // valid.
    Library lib(std::move(*catalogue), *cache, plan);
    lib.request_log = from_env("KV_STOCK_REQUESTS");
    std::thread([&lib, stopping] {
        int got = 0;
        // The signal is received in an ordinary thread and not in a signal handler, so trip() may
        // take locks. The thread is detached because it would wait for ever when the stop comes
        // through /shutdown.
        sigwait(&stopping, &got);
        lib.stop.trip();
    }).detach();

    kv::http::LoopbackServer server(certs.server, certs.key, port);
    if (!standin::serve::bound_or_said(server, "stock-library")) return 1;
    // With --port 0 the system picks the port while binding, so it is known from here on.
    lib.port = server.port();
    // The HTTP library takes ownership of the pool. It asks for one when it begins to listen, so
    // this has to be set before start().
    server.server().new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
    add_routes(lib, server.server());
    server.start();
    const std::string address = "https://127.0.0.1:" + std::to_string(server.port());
    std::printf("stock-library: %s - %zu catalogue entries\n", address.c_str(), lib.catalogue.entries.size());
    // Output to a pipe or a file is buffered, and without the flush a program waiting for this
    // line would not see it while the server runs.
    std::fflush(stdout);
    // Written after start(), so whoever sees the file can connect. The atomic write keeps a reader
    // from finding half an address, and a failure is reported without stopping the server.
    if (ready) {
        try {
            kv::fs::atomic_write(*ready, address, parents());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "stock-library: cannot write %s: %s\n", ready->c_str(), e.what());
        }
    }
    // Blocks until /shutdown or a signal trips the stop, which keeps `lib` and `server` alive in
    // this frame meanwhile.
    standin::serve::serve_until_stopped(server, lib.stop);
    return 0;
}
