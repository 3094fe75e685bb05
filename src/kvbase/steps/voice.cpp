// The voice step: the narration recorded with the episode's own recorders, on as many local speech engines
// as the card holds. Engines already answering are used and left alone; engines this run starts are closed,
// and the card given back, on every way out of the run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/owned.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"

namespace kvbase::steps {

namespace {

namespace fs = std::filesystem;

constexpr const char* RECORDER = "voicetake";
constexpr const char* SHARD_RECORDER = "splitvoice";
// How long a port whose server does not answer (one that is closing) is waited out before an engine of this
// run takes it.
constexpr double CLOSING_WAIT_S = 2.0;

using kv::fs::join;

// How long an engine's launcher is watched for a failure before the recorder's own wait: voice.wait_minutes,
// as the recorder reads it (15 when it is not a whole number of minutes, 1 or more).
double start_wait_seconds(const config::Config& cfg) {
    const Json v = cfg.get("voice.wait_minutes");
    double minutes = v.is_number() ? v.get<double>() : 0.0;
    if (v.is_string()) minutes = kv::text::parse_float(v.get<std::string>()).value.value_or(0.0);
    if (!(minutes >= 1.0 && minutes <= 1e6)) minutes = 15.0;
    return std::floor(minutes) * 60.0;
}

void say(const Context& ctx, const std::string& line) {
    if (!ctx.quiet) std::cout << line << "\n" << std::flush;
}

// A recorder's line for a chunk it has just recorded: its number and the script's chunk count.
const kv::re::Pattern& recorded_line() {
    static const kv::re::Pattern p(R"(^\s*\[(\d+)/(\d+)\]\s*generated\b)");
    return p;
}

// The chunks recorded so far by every engine of one run, those an earlier run kept among them, and when the
// run began.
struct Tally {
    explicit Tally(long long kept_ = 0) : kept(kept_), recorded(kept_) {}
    std::mutex lock;
    const long long kept;
    long long recorded;
    double began = kv::clock::monotonic();
};

// After each chunk a recorder says it recorded: one line with the chunks done of the script's, the engine
// that recorded it and the time left at the pace so far. Engines in parallel each number their own
// stretch, so their lines are counted on from the chunks kept before; a lone recorder goes through the
// script in order, so its own number is the count.
runner::LineHook chunk_lines(const std::shared_ptr<Tally>& tally, int port, bool counted) {
    return [tally, port, counted](const std::string& line) {
        const auto m = recorded_line().search(line);
        if (!m) return;
        const auto number = kv::text::parse_int(m->group(1)), chunks = kv::text::parse_int(m->group(2));
        if (!number || !chunks) return;
        std::lock_guard hold(tally->lock);
        const long long made = ++tally->recorded;
        // A kept take whose text changed since is recorded again: the count stays within the script.
        const long long done = counted ? std::min<long long>(made, *chunks) : *number;
        // The pace is this run's own: the kept chunks took no time of it.
        const double per = (kv::clock::monotonic() - tally->began) /
                           static_cast<double>(std::max<long long>(1, made - tally->kept));
        const std::string text =
            fmt::format("  [{}/{}] narrated on the engine at port {} - {}\n", done, *chunks, port,
                        kv::clock::time_left(per * static_cast<double>(std::max<long long>(0, *chunks - done))));
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
}

void remove_quietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

std::string file_name(const std::string& path) {
    return fs::path(path).filename().string();
}

std::vector<std::string> tail_detail(const runner::Result& res) {
    std::vector<std::string> detail;
    if (res.tail.empty()) return detail;
    detail.push_back("last lines of its output:");
    const std::size_t from =
        res.tail.size() > runner::ERROR_TAIL_LINES ? res.tail.size() - runner::ERROR_TAIL_LINES : 0;
    for (std::size_t i = from; i < res.tail.size(); ++i) detail.push_back("  " + res.tail[i]);
    detail.push_back(fmt::format("full log: {}", res.log_path));
    return detail;
}

// Closes this run's engines and gives the card back when the run leaves, however it leaves.
struct EnginesAndCard {
    const VoiceStep& step;
    const Context& ctx;
    ~EnginesAndCard() {
        // A signal during the closing waits until the engines are closed and the card is back.
        kv::HoldInterrupts hold;
        try {
            step.engines_down(ctx, ctx.quiet);
        } catch (...) {
            step.started_ports.clear();
            step.started_pids.clear();
            step.used_ports.clear();
        }
        gpu_gate::release();
    }
};

}  // namespace

VoiceStep::VoiceStep() : Step("voice", "record the narration", {"build"}) {}

std::string VoiceStep::_script(const Context& ctx) const {
    return ctx.script("voice.generate_script", RECORDER);
}
std::string VoiceStep::_shard_script(const Context& ctx) const {
    return ctx.script("voice.shard_script", SHARD_RECORDER);
}

Evidence VoiceStep::evidence(Context& ctx) const {
    const auto [recorded, n] = ctx.recorded_chunks();
    const bool done = n > 0 && static_cast<int>(recorded.size()) == n;
    return {done, fmt::format("{}/{} chunks recorded", recorded.size(), n)};
}

VoiceStep::Plan VoiceStep::plan(const Context& ctx) const {
    Decision d = engine_decision(ctx);
    const int base = _port_of(voice_url(ctx.cfg));
    bool has_shard = fs::exists(_shard_script(ctx));
    if (!has_shard && !fs::exists(_script(ctx))) {
        // Not built yet: the tools it will get decide.
        has_shard = fs::exists(join(kv::text::strip(ctx.cfg.get_text("tools.template_dir")), SHARD_RECORDER));
    }
    const int count = has_shard ? d.engines : 1;
    return Plan{std::move(d.probe), d.engines, d.source, d.why, vram::plan(ctx.chunk_count(), count, base)};
}

std::string VoiceStep::announce(const Context&, const vram::Probe& probe, int engines,
                                const std::string& source, const std::string& why) const {
    std::string text = vram::line(probe, engines, source);
    if (source == "forced" && !why.empty() && !text.empty()) {
        text = text.substr(0, text.size() - 1) + " (" + why + ").";
    }
    return text;
}

std::vector<Check> VoiceStep::preconditions(Context& ctx) const {
    const bool built = BuildStep().evidence(ctx).first;
    const std::string ref = kv::text::strip(ctx.cfg.get_text("voice.reference"));
    return {
        Check(built, fmt::format("episode {} is built", ctx.number),
              fmt::format("episode build {}", ctx.number)),
        Check(!ref.empty() && fs::exists(ref), "the narrator voice reference exists",
              "this is your own recording and no installer can fetch it - record one and set "
              "voice.reference_clip in "
              "the config"),
        Check(!ctx.cfg.find_binary("ffmpeg", "tools.ffmpeg").empty(), "ffmpeg is available",
              "install ffmpeg and put it on PATH"),
    };
}

void VoiceStep::_refuse_stamped_elsewhere(const Context& ctx) {
    // The episode's programs take the address the build stamped into them over the settings': recording
    // there while the engines start at the settings' address would wait for an engine that never comes.
    const auto vars = kv::json::try_load(fs::path(ctx.ep_dir) / STAMP_FILE);
    if (!vars.ok()) return;
    const Json* stamps = kv::json::member(&vars.value, "STAMP");
    const Json* stamped = kv::json::member(stamps, "EPISODE_TTS_SERVER");
    if (!stamped || !stamped->is_string()) return;
    const std::string was = kv::text::strip(stamped->get<std::string>());
    const std::string now = kv::text::strip(ctx.cfg.get_text("voice.server_url"));
    if (was.empty() || now.empty() || was == now) return;
    throw errors::KVError(
        fmt::format("episode {} was built for the speech engine at another address", ctx.number),
        fmt::format("the build stamped {} into the episode's programs, and voice.server_url is {} now", was, now),
        fmt::format("episode build {}   - it stamps the address the settings name, then: episode voice {}",
                    ctx.number, ctx.number));
}

std::vector<std::string> VoiceStep::_shard_argv(const Context& ctx, int port, int first, int last) const {
    return {_shard_script(ctx),    "--port", std::to_string(port), "--start",
            std::to_string(first), "--end",  std::to_string(last)};
}

std::vector<Action> VoiceStep::actions(Context& ctx) const {
    const auto [recorded, n] = ctx.recorded_chunks();
    const Plan p = plan(ctx);
    const std::string note =
        fmt::format("{} of {} chunks already exist and were made from the same text; those are skipped",
                    recorded.size(), n);
    const int k = static_cast<int>(p.plan.size());
    std::vector<Action> out;
    out.emplace_back(announce(ctx, p.probe, k, p.source, p.why));
    const std::vector<std::string> recorder = {_script(ctx)};
    if (k <= 1) {
        out.emplace_back(
            "record the narration chunk by chunk with the episode's own voicetake (it also checks every "
            "chunk it records)",
            recorder, ctx.ep_dir, toolkit_env(ctx),
            std::vector<std::string>{"output/NN.wav for every chunk", "output/_srt/NN.srt",
                                     kv::episode_files::in_output(kv::episode_files::VERIFY_REPORT)},
            note);
        return out;
    }
    for (const vram::Shard& s : p.plan) {
        out.emplace_back(
            fmt::format("record chunks {}-{} on the engine at port {} with splitvoice", s.first, s.last,
                        s.port),
            _shard_argv(ctx, s.port, s.first, s.last), ctx.ep_dir, toolkit_env(ctx),
            std::vector<std::string>{fmt::format("output/NN.wav for chunks {}-{}", s.first, s.last)},
            fmt::format("{}; all {} engines run at the same time", note, k));
    }
    out.emplace_back("then record anything the engines missed and check every chunk with voicetake", recorder,
                     ctx.ep_dir, toolkit_env(ctx),
                     std::vector<std::string>{"output/_srt/NN.srt", kv::episode_files::in_output(
                                                                        kv::episode_files::VERIFY_REPORT)});
    return out;
}

std::pair<vram::ShardPlan, VoiceStep::Dropped> VoiceStep::engines_up(const Context& ctx,
                                                                     const vram::ShardPlan& plan,
                                                                     bool quiet) const {
    const std::string host = _host_of(voice_url(ctx.cfg));
    vram::ShardPlan usable;
    Dropped dropped;
    started_ports.clear();
    started_pids.clear();
    used_ports.clear();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const vram::Shard& entry = plan[i];
        const bool first = i == 0;
        // A run's name goes on the engine's record before it looks, so nobody closes the engine under it.
        const auto uses = [&] {
            kv::owned::use_server(entry.port);
            used_ports.push_back(entry.port);
        };
        // An engine that answers is used; one that is closing is waited out, not adopted.
        if (listening(host, entry.port) &&
            (answering(host, entry.port) || !wait_port_free(host, entry.port, CLOSING_WAIT_S))) {
            uses();
            usable.push_back(entry);
            continue;
        }
        const std::vector<std::string> argv = launcher_argv(ctx.cfg, entry.port);
        if (argv.empty()) {
            if (first) {
                usable.push_back(entry);  // the recorder waits for its engine and says so itself
            } else {
                dropped.emplace_back(entry.port,
                                     "nothing is listening on it and voice.engine_launcher is not set, so "
                                     "episode cannot start one");
            }
            continue;
        }
        int pid = 0;
        try {
            uses();
            pid = _spawn_detached(argv, ctx.ep_dir, {}, "speech engine", entry.port);
        } catch (const kv::proc::StartError& e) {
            if (first) {
                usable.push_back(entry);
                dropped.emplace_back(
                    entry.port,
                    fmt::format("the launcher could not be run ({}); the recorder will wait for the "
                                "engine",
                                e.what()));
            } else {
                dropped.emplace_back(entry.port,
                                     fmt::format("voice.engine_launcher could not be run ({})", e.what()));
            }
            continue;
        }
        // Another run started one there meanwhile: this run uses it.
        if (pid == 0) {
            usable.push_back(entry);
            continue;
        }
        started_pids[entry.port] = pid;
        if (!quiet) {
            std::cout << fmt::format(
                             "    starting a speech engine on port {} - it takes a few minutes to load; the "
                             "recorder waits for it\n",
                             entry.port)
                      << std::flush;
        }
        started_ports.push_back(entry.port);
        usable.push_back(entry);
    }
    return {usable, dropped};
}

std::vector<int> VoiceStep::engines_down(const Context& ctx, bool quiet) const {
    const std::vector<int> ports = used_ports;
    used_ports.clear();
    if (ports.empty()) {
        started_ports.clear();
        started_pids.clear();
        return {};
    }
    const std::string host = _host_of(voice_url(ctx.cfg));
    std::vector<int> answered;
    for (int port : ports) {
        const auto pid = started_pids.find(port);
        const std::optional<int> ours =
            pid == started_pids.end() ? std::nullopt : std::optional<int>(pid->second);
        // Closed only by the last run that uses it; one started by hand is never closed.
        if (kv::owned::leave_server(port, [&] { return close_started_engine(host, port, ours); }))
            answered.push_back(port);
    }
    if (!answered.empty() && !quiet) {
        const bool many = answered.size() > 1;
        std::vector<std::string> names;
        for (int p : answered) names.push_back(std::to_string(p));
        std::cout << fmt::format(
                         "  the speech engine{} on port{} {} closed - the voice stage is done with {}\n",
                         many ? "s" : "", many ? "s" : "", kv::text::join(", ", names), many ? "them" : "it")
                  << std::flush;
    }
    started_ports.clear();
    started_pids.clear();
    return answered;
}

void VoiceStep::_record_in_parallel(Context& ctx, const vram::ShardPlan& plan) const {
    const std::string out = ctx.out_dir();
    for (const vram::Shard& s : plan) {
        for (const char* suffix : {"done", "fail"}) {
            remove_quietly(join(out, fmt::format("SHARD_{}-{}.{}", s.first, s.last, suffix)));
        }
    }
    const auto tally = std::make_shared<Tally>(static_cast<long long>(ctx.recorded_chunks().first.size()));
    std::vector<runner::Job> jobs;
    for (const vram::Shard& s : plan) {
        jobs.emplace_back(_shard_argv(ctx, s.port, s.first, s.last), fmt::format("port {}", s.port),
                          ctx.ep_dir, as_env(toolkit_env(ctx)),
                          ctx.log_path(fmt::format("voice-{}", s.port)));
        if (!ctx.quiet) jobs.back().on_line = chunk_lines(tally, s.port, true);
    }
    std::vector<runner::Result> results;
    try {
        results = runner::run_parallel(jobs, !ctx.quiet);
    } catch (const kv::Interrupted&) {
        throw errors::KVInterrupted(
            fmt::format("recording episode {} was interrupted", ctx.number),
            fmt::format("episode voice {}   - every chunk that finished is kept and skipped next time",
                        ctx.number));
    }
    // The joined narration and its master were made from the old takes.
    remove_quietly(join(out, kv::episode_files::FINAL_WAV));
    remove_quietly(join(out, kv::episode_files::MASTER_WAV));
    for (const runner::Result& r : results) {
        if (r.ok() || ctx.quiet) continue;
        say(ctx,
            fmt::format("  the engine on {} stopped with code {} - its log: {}; the chunks it missed are "
                        "recorded next",
                        r.label, r.code, r.log_path));
    }
}

void VoiceStep::_record_and_check(Context& ctx, const std::string& script) const {
    runner::Result res;
    try {
        runner::LineHook said;
        if (!ctx.quiet) said = chunk_lines(std::make_shared<Tally>(), _port_of(voice_url(ctx.cfg)), false);
        res = runner::run({script}, ctx.ep_dir, as_env(toolkit_env(ctx)), ctx.log_path("voice"), !ctx.quiet,
                          file_name(script), said);
    } catch (const kv::Interrupted&) {
        throw errors::KVInterrupted(
            fmt::format("the narration for episode {} was interrupted", ctx.number),
            fmt::format("episode voice {}   - finished chunks are skipped", ctx.number));
    }
    if (res.code == 0 || res.code == 2) return;
    throw errors::KVError(
        fmt::format("the narration for episode {} is not finished", ctx.number),
        fmt::format("{} exited with code {}", file_name(script), res.code),
        fmt::format("start the speech engine, then: episode voice {}   (finished chunks are skipped)",
                    ctx.number),
        tail_detail(res));
}

std::string VoiceStep::execute(Context& ctx) const {
    require(ctx, preconditions(ctx));
    const std::string script = _script(ctx);
    if (!fs::exists(script)) {
        throw errors::KVError(fmt::format("episode {} has no narration generator", ctx.number),
                              fmt::format("{} is missing", script),
                              fmt::format("episode build {}", ctx.number));
    }
    _refuse_stamped_elsewhere(ctx);
    const Plan wanted = plan(ctx);
    vram::ShardPlan run_plan;
    {
        // From the card's grant on, every way out closes this run's engines and gives the card back.
        EnginesAndCard cleanup{*this, ctx};
        gpu_gate::acquire("voice", _card_say(ctx), true);
        auto [usable, dropped] = engines_up(ctx, wanted.plan, ctx.quiet);
        run_plan = usable;
        if (usable.size() < wanted.plan.size()) {
            // The stretches go to the engines that will answer, on their own ports.
            const vram::ShardPlan even = vram::plan(
                ctx.chunk_count(), std::max<int>(1, static_cast<int>(usable.size())), vram::BASE_PORT);
            run_plan.clear();
            for (std::size_t i = 0; i < even.size() && i < usable.size(); ++i) {
                run_plan.push_back(vram::Shard{usable[i].port, even[i].first, even[i].last});
            }
            if (run_plan.empty() && !even.empty()) run_plan = even;
        }
        if (!ctx.quiet) {
            say(ctx, "  " + announce(ctx, wanted.probe, static_cast<int>(run_plan.size()), wanted.source,
                                     wanted.why));
            for (const auto& [port, reason] : dropped) say(ctx, fmt::format("  port {}: {}", port, reason));
        }
        // A launcher that gave up before its engine answered ends the run now, with its own lines, instead
        // of the recorder waiting out the loading time for an engine that will not come.
        const std::string host = _host_of(voice_url(ctx.cfg));
        for (const int port : started_ports) {
            const auto pid = started_pids.find(port);
            if (pid == started_pids.end()) continue;
            const std::optional<LauncherEnd> failed =
                launcher_failed(pid->second, host, port, start_wait_seconds(ctx.cfg));
            if (!failed) continue;
            throw launcher_refusal(
                *failed, launcher_argv(ctx.cfg, port), port,
                fmt::format("the speech engine for episode {} could not be started", ctx.number),
                fmt::format("mend what its lines name (or set {} to your own engine's "
                            "command), then: episode voice {}",
                            config::key_name(ctx.cfg, "voice.engine_launcher"), ctx.number));
        }
        if (run_plan.size() > 1) _record_in_parallel(ctx, run_plan);
        gpu_gate::hand_on("voice");
        _record_and_check(ctx, script);
    }
    const auto [done, summary] = evidence(ctx);
    if (!done) {
        throw errors::KVError(
            fmt::format("the narration for episode {} is not finished", ctx.number),
            summary + " after a run that reported no error",
            fmt::format(
                "check that the speech engine was actually running, then: episode voice {}   (finished "
                "chunks are skipped)",
                ctx.number),
            {fmt::format("the log for this run is in {}", state::log_dir(ctx.ep_dir))});
    }
    const int k = static_cast<int>(run_plan.size());
    return fmt::format("{} on {} speech {}", summary, k, k == 1 ? "engine" : "engines");
}

}  // namespace kvbase::steps
