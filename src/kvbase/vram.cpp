#include "kvbase/vram.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"

namespace kvbase::vram {

namespace {

const kv::re::Pattern& mem_pattern() {
    static const kv::re::Pattern p(R"(([0-9]+(?:\.[0-9]+)?)\s*(MiB|GiB|MB|GB)?\s*$)", kv::re::IGNORECASE);
    return p;
}

SmiAnswer run_smi(const std::vector<std::string>& argv, int timeout_s) {
    kv::proc::Options opts;
    opts.output = kv::proc::Output::Separate;
    kv::proc::Child child = kv::proc::Child::start(argv, opts);
    SmiAnswer answer;
    const kv::proc::Deadline deadline = kv::proc::after(timeout_s);
    for (;;) {
        kv::proc::ReadResult r = child.read_line(deadline);
        if (r.status == kv::proc::ReadStatus::Eof) break;
        if (r.status == kv::proc::ReadStatus::Timeout) {
            child.kill(true);
            throw std::runtime_error("timeout");
        }
        (r.stream == kv::proc::Stream::Out ? answer.out : answer.err) += r.text + "\n";
    }
    auto code = child.wait_for(deadline);
    if (!code) {
        child.kill(true);
        throw std::runtime_error("timeout");
    }
    answer.code = *code;
    return answer;
}

}  // namespace

const Card* Probe::biggest() const {
    const Card* best = nullptr;
    for (const Card& c : cards) {
        if (!best || c.mib > best->mib) best = &c;
    }
    return best;
}
std::optional<double> Probe::gib() const {
    const Card* b = biggest();
    return b ? std::optional<double>(b->gib()) : std::nullopt;
}
std::optional<int> Probe::nominal_gb() const {
    const Card* b = biggest();
    return b ? std::optional<int>(b->nominal_gb()) : std::nullopt;
}
std::string Probe::name() const {
    const Card* b = biggest();
    return b ? b->name : "";
}

std::optional<double> _to_mib(const std::string& field) {
    const std::string text = kv::text::strip(field);
    auto m = mem_pattern().match(text);
    if (!m) return std::nullopt;
    auto value = kv::text::parse_float(m->group(1));
    if (!value) return std::nullopt;
    double v = *value;
    const std::string unit = kv::text::lower(m->group(2));
    if (unit == "gib" || unit == "gb") v *= MIB_PER_GIB;
    if (!(v > 0.0)) return std::nullopt;
    return v;
}

std::vector<Card> parse_smi(const std::string& text) {
    std::vector<Card> cards;
    for (const std::string& raw :
         kv::text::split(kv::text::replace(kv::text::replace(text, "\r\n", "\n"), "\r", "\n"), "\n")) {
        const std::string line = kv::text::strip(raw);
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (const std::string& f : kv::text::split(line, ",")) fields.push_back(kv::text::strip(f));
        if (fields.size() < 2) continue;
        auto mib = _to_mib(fields.back());
        if (!mib) continue;
        fields.pop_back();
        std::string name = kv::text::join(", ", fields);
        if (name.empty()) name = "GPU";
        cards.push_back(Card{name, *mib});
    }
    return cards;
}

Probe probe(const SmiRunner& runner, int timeout_s) {
    const std::vector<std::string> argv = {"nvidia-smi", "--query-gpu=name,memory.total",
                                           "--format=csv,noheader"};
    SmiAnswer answer;
    try {
        answer = runner ? runner(argv, timeout_s) : run_smi(argv, timeout_s);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const kv::proc::StartError&) {
        return Probe{false, {}, "nvidia-smi is not on this machine, so no NVIDIA driver was found"};
    } catch (const std::exception& e) {
        if (std::string(e.what()) == "timeout") {
            return Probe{false, {}, fmt::format("the graphics driver did not answer within {}s", timeout_s)};
        }
        return Probe{false, {}, fmt::format("the GPU could not be read (RuntimeError: {})", e.what())};
    }
    std::vector<Card> cards = parse_smi(answer.out);
    if (!cards.empty()) return Probe{true, std::move(cards), ""};
    std::string detail = kv::text::strip(answer.err);
    detail = kv::text::slice(detail.substr(0, detail.find('\n')), 0, 160);
    const std::string suffix = detail.empty() ? "" : ": " + detail;
    if (answer.code != 0) return Probe{false, {}, "the graphics driver returned an error" + suffix};
    return Probe{false, {}, "the graphics driver answered nothing this could read" + suffix};
}

int decide(std::optional<double> gib) {
    if (!gib || std::isnan(*gib) || *gib <= 0.0) return ENGINES_WHEN_UNKNOWN;
    if (*gib >= GIB_FOR_3_ENGINES) return std::min(3, MAX_ENGINES);
    if (*gib >= GIB_FOR_2_ENGINES) return std::min(2, MAX_ENGINES);
    return 1;
}

std::pair<bool, double> judge_room(std::optional<double> gib, int engines) {
    const double needed = engines * ENGINE_PEAK_GIB + TRANSCRIBER_GIB + JUDGE_GIB + ROOM_MARGIN_GIB;
    if (!gib || std::isnan(*gib) || *gib <= 0.0) return {false, needed};
    return {*gib >= needed, needed};
}

std::optional<int> override(const std::map<std::string, std::string>* env) {
    std::string value;
    if (env) {
        auto it = env->find("EPISODE_ENGINES");
        if (it != env->end()) value = it->second;
    } else if (const char* v = std::getenv("EPISODE_ENGINES")) {
        value = v;
    }
    value = kv::text::lower(kv::text::strip(value));
    if (value.empty() || value == "auto") return std::nullopt;
    static const kv::re::Pattern whole(R"([+-]?[0-9]+)");
    if (!whole.fullmatch(value)) return std::nullopt;
    auto n = kv::text::parse_int(value);
    if (!n || *n < 1 || *n > 4) return std::nullopt;
    return static_cast<int>(*n);
}

std::tuple<Probe, int, std::string> resolve(std::optional<int> forced, const SmiRunner& runner) {
    if (!forced) forced = override();
    if (forced && *forced != 0) {
        return {probe(runner), std::max(1, std::min(4, *forced)), "forced"};
    }
    Probe p = probe(runner);
    const int engines = decide(p.gib());
    const std::string source = p.ok ? "detected" : "unknown";
    return {std::move(p), engines, source};
}

std::string line(const Probe& p, int engines, const std::string& source) {
    const std::string plural = engines == 1 ? "engine" : "engines";
    if (source == "forced") {
        return fmt::format("Engine count chosen by hand, not by the card: running {} speech {}.", engines,
                           plural);
    }
    if (source == "unknown" || !p.ok) {
        return fmt::format("GPU VRAM could not be read ({}): running {} speech engine, the safe choice.",
                           p.reason.empty() ? "no reason given" : p.reason, engines);
    }
    const std::string extra =
        p.cards.size() > 1
            ? fmt::format(" {} GPUs found; the largest single card decides, never their total.",
                          p.cards.size())
            : "";
    const std::string what = engines > 1 ? fmt::format("running {} speech {} in parallel.", engines, plural)
                                         : "running 1 speech engine, which runs the whole pipeline.";
    return fmt::format("{} GB card detected ({}): {}{}", p.nominal_gb().value_or(0), p.name(), what, extra);
}

ShardPlan plan(int chunks, int engines, int base_port) {
    ShardPlan out;
    if (chunks < 1) return out;
    engines = std::min(std::max(1, engines), chunks);
    const int base = chunks / engines, rem = chunks % engines;
    int start = 1;
    for (int i = 0; i < engines; ++i) {
        const int size = base + (i < rem ? 1 : 0);
        out.push_back(Shard{base_port + i, start, start + size - 1});
        start += size;
    }
    return out;
}

}  // namespace kvbase::vram
