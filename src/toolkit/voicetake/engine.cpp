/*
 * Finds, starts, waits for and closes the speech engine behind a URL, and decides whether it
 * should give up the card. server_answers is the one probe that the waits are built on, and
 * engine_port and is_loopback reduce a URL to the port and the question whether it is this
 * machine. The ports started here are kept in one list: start_engine_for_repairs adds to it, and
 * both ways of closing take from it, so an engine already closed is not asked again at exit.
 */
#include "toolkit/voicetake/engine.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/episode_files.h"
#include "common/http.h"
#include "common/interrupt.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/cleanup.h"
#include "toolkit/common/log.h"
#include "toolkit/voicetake/settings.h"

namespace voicetake {
namespace fs = std::filesystem;

namespace {

std::chrono::milliseconds ms(double s) { return std::chrono::milliseconds(static_cast<long>(s * 1000)); }

std::string host_of(const std::string& url) {
    static const kv::re::Pattern HOST{"^(?:[A-Za-z][A-Za-z0-9+.-]*://)?(?:[^@/]*@)?(\\[[^\\]]*\\]|[^:/?#]*)"};
    const auto m = HOST.search(url);
    std::string h = m ? kv::text::lower(m->group(1)) : "";
    if (h.size() >= 2 && h.front() == '[') h = h.substr(1, h.size() - 2);
    return h;
}

// Takes a trailing ".0" off for the log: 15.0 reads "15", 2.5 stays "2.5".
std::string minutes_text(double m) {
    const std::string s = kv::text::float_str(m);
    return s.ends_with(".0") ? s.substr(0, s.size() - 2) : s;
}

bool post_shutdown(int port) {
    kv::http::Options o;
    o.connect_timeout = ms(engine_times().shutdown_timeout_s);
    o.total_timeout = ms(engine_times().shutdown_timeout_s);
    const auto r = kv::http::post_json("http://127.0.0.1:" + std::to_string(port) + "/shutdown", "{}", o);
    return r.completed() && r.status == 200;
}

}  // namespace

EngineTimes& engine_times() {
    static EngineTimes t;
    return t;
}

bool has_console() { return true; }

bool server_answers(const std::string& url, double timeout_s) {
    kv::http::Options o;
    o.connect_timeout = ms(timeout_s);
    o.total_timeout = ms(timeout_s);
    return kv::http::get(url, o).ok();
}

bool wait_for_server(const std::string& url, double minutes) {
    const double deadline = kv::clock::now_seconds() + minutes * 60.0;
    bool said = false;
    // The time is checked before each look, so a wait of 0 minutes returns false without looking
    // once. A look under way may run past the deadline by its own timeout.
    while (kv::clock::now_seconds() < deadline) {
        if (server_answers(url, engine_times().look_timeout_s)) return true;
        if (!said) {
            toolkit::log(fmt::format("Waiting for the speech engine at {} - it is being started, or start it with "
                                     "launch_tts.sh {} (waiting up to {} min)...",
                                     url, engine_port(url), minutes_text(minutes)));
            said = true;
        }
        kv::interruptible_sleep(engine_times().pause_s);
    }
    return false;
}

int engine_port(const std::string& url) {
    static const kv::re::Pattern PORT{":(\\d+)"};
    const auto slashes = url.find("//");
    const std::string rest = slashes == std::string::npos ? url : url.substr(slashes + 2);
    const auto m = PORT.search(rest);
    if (!m) return DEFAULT_PORT;
    const auto v = kv::text::parse_int(m->group(1));
    return v && *v <= 65535 ? static_cast<int>(*v) : DEFAULT_PORT;
}

bool is_loopback(const std::string& url) {
    static const kv::re::Pattern V4{"127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}"};
    const std::string h = host_of(url);
    return h == "localhost" || h == "::1" || V4.fullmatch(h).has_value();
}

std::vector<int>& _STARTED() {
    static std::vector<int> started;
    return started;
}

bool start_engine_for_repairs(const std::string& url) {
    const std::vector<std::string>& launcher = settings().LAUNCHER;
    std::error_code ec;
    if (!launcher_there(launcher) || !is_loopback(url)) return false;
    const int port = engine_port(url);
    const fs::path logs = settings().EP_DIR / ".korvane" / "logs";
    fs::create_directories(logs, ec);
    kv::proc::Options o;
    o.detached = true;
    o.input = kv::proc::Input::Null;
    o.output = kv::proc::Output::File;
    o.log_file = logs / ("launch_tts-" + kv::clock::stamp("%Y%m%d-%H%M%S") + ".log");
    // The engine is entered in the episode's record of what runs started, and carries this run's mark, so a
    // run that dies before its close still has its engine ended by the next run.
    if (const fs::path owned =
            settings().EP_DIR / kv::episode_files::STATE_DIR / kv::episode_files::OWNED_DIR;
        kv::owned::folder() != owned)
        kv::owned::set_folder(owned);
    // Preparing the record, marking the options and starting the child share one handler: a
    // failure in any of them is logged and returned as false, before the port is entered in
    // _STARTED.
    try {
        kv::owned::prepare();
        kv::owned::mark(o);
        auto child = kv::proc::Child::start(launcher_for(launcher, port), o);
        kv::owned::add(child.pid(), "engine", port, "speech engine for the repairs");
        child.release();
    } catch (const std::exception& e) {
        toolkit::log(std::string("the launcher could not be run (") + e.what() + "); waiting for the engine instead");
        return false;
    }
    _STARTED().push_back(port);
    toolkit::cleanup::at_exit("engine " + std::to_string(port), [] { close_engine_for_repairs(); });
    toolkit::log(fmt::format("starting a speech engine on port {} for the repairs - it takes a few minutes to load", port));
    return true;
}

// Takes the engine started last. The port leaves the list before the request is sent, so a failed
// close is not tried again, and the close registered for exit finds nothing to do after an earlier
// one.
bool close_engine_for_repairs() {
    auto& started = _STARTED();
    if (started.empty()) return false;
    const int port = started.back();
    started.pop_back();
    const bool ok = post_shutdown(port);
    toolkit::log(fmt::format("the speech engine on port {}{}", port,
                             ok ? " closed - the repairs are done with it" : " did not answer the close"));
    return ok;
}

bool shutdown_engine_at(const std::string& url) {
    if (!is_loopback(url)) return false;
    const int port = engine_port(url);
    if (!post_shutdown(port)) return false;
    auto& started = _STARTED();
    // Forgets the port if this run started it, which keeps the close at exit from reaching an
    // engine that someone starts there later.
    if (auto it = std::find(started.begin(), started.end(), port); it != started.end()) started.erase(it);
    const EngineTimes& t = engine_times();
    const double until = kv::clock::monotonic() + t.quiet_wait_s;
    // An accepted request does not mean that the engine has ended, so its address is watched for
    // up to quiet_wait_s, and settle_s is added after that.
    while (kv::clock::monotonic() < until && server_answers(url, t.quiet_look_timeout_s))
        kv::interruptible_sleep(t.quiet_look_s);
    kv::interruptible_sleep(t.settle_s);
    return true;
}

// Reads the first line only, so with several cards the first one listed counts. The tool reports
// MiB: 24576 becomes 24.0. A result of 0.0 means the size is not known.
double card_gib() {
    try {
        kv::proc::Options o;
        o.output = kv::proc::Output::Separate;
        const auto r = kv::proc::run({"nvidia-smi", "--query-gpu=memory.total", "--format=csv,noheader,nounits"}, o,
                                     kv::proc::after(engine_times().card_timeout_s));
        if (r.timed_out) return 0.0;
        const auto lines = kv::text::split(kv::text::strip(r.output), "\n");
        if (lines.empty()) return 0.0;
        const auto mib = kv::text::parse_float(lines.front());
        return mib ? *mib / 1024.0 : 0.0;
    } catch (const kv::proc::StartError&) {
        return 0.0;
    }
}

// A recognised value in EPISODE_STEP_ASIDE decides without asking the card. Anything else, unset
// included, falls to the card's size, and an unknown size keeps the engine running.
bool step_aside_wanted() {
    const char* raw = std::getenv("EPISODE_STEP_ASIDE");
    const std::string v = kv::text::lower(kv::text::strip(raw ? raw : ""));
    if (v == "1" || v == "on" || v == "yes" || v == "true") return true;
    if (v == "0" || v == "off" || v == "no" || v == "false") return false;
    const double gib = card_gib();
    return gib > 0.0 && gib < settings().STEP_ASIDE_BELOW_GIB;
}

}  // namespace voicetake
