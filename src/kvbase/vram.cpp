/*
 * Asks nvidia-smi for each card's name and memory, then works out from the largest card how many
 * speech engines to run and which chunks each one records. Data moves one way: probe gets the
 * driver's text from a runner and has parse_smi turn it into cards, resolve puts a count chosen by
 * hand ahead of decide, line words the result, and plan splits the chunks. A card that cannot be
 * read is an ordinary outcome here: probe returns it as a Probe with ok false and a reason, and
 * the later steps carry on with one engine. Nothing is kept between calls except constant patterns
 * and the usage text. main parses the options, runs this chain once and prints the part that was
 * asked for.
 */
#include "kvbase/vram.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/config.h"

namespace kvbase::vram {

namespace {

// The unit is optional and matched in any case; _to_mib decides what a missing one means. The
// pattern is a function-local static, so it is compiled once, on first use.
const kv::re::Pattern& mem_pattern() {
    static const kv::re::Pattern p(R"(([0-9]+(?:\.[0-9]+)?)\s*(MiB|GiB|MB|GB)?\s*$)", kv::re::IGNORECASE);
    return p;
}

// The default runner behind probe. It returns whatever exit status the tool gave, without judging
// it, and reports a late answer as SmiTimeout.
SmiAnswer run_smi(const std::vector<std::string>& argv, int timeout_s) {
    kv::proc::Options opts;
    opts.output = kv::proc::Output::Separate;
    kv::proc::Child child = kv::proc::Child::start(argv, opts);
    SmiAnswer answer;
    // One deadline covers all the reads and the final wait, so a tool that trickles out lines
    // cannot stretch the timeout by starting it afresh with each line.
    const kv::proc::Deadline deadline = kv::proc::after(timeout_s);
    for (;;) {
        kv::proc::ReadResult r = child.read_line(deadline);
        if (r.status == kv::proc::ReadStatus::Eof) break;
        if (r.status == kv::proc::ReadStatus::Timeout) {
            child.kill(true);
            throw SmiTimeout("the driver query ran out of time");
        }
        (r.stream == kv::proc::Stream::Out ? answer.out : answer.err) += r.text + "\n";
    }
    // The end of the output is not yet the end of the process, so the exit status is waited for
    // separately, within what is left of the same deadline.
    auto code = child.wait_for(deadline);
    if (!code) {
        child.kill(true);
        throw SmiTimeout("the driver query ran out of time");
    }
    answer.code = *code;
    return answer;
}

// A whole number as people type one: blanks around, an optional sign, ASCII digits. `text` is the number as
// a message prints it; `value` is the number when it fits 32 bits.
struct Whole {
    // Without a plus sign or leading zeros: "+007" gives "7" and "-0" gives "0".
    std::string text;
    // Empty for a number beyond 32 bits, so callers can tell "not a number" (no Whole at all) from
    // "a number, but too large".
    std::optional<int> value;
};
std::optional<Whole> read_whole(std::string_view raw) {
    static const kv::re::Pattern shape(R"(([+-]?)([0-9]+))");
    const std::string stripped = kv::text::strip(raw);
    auto m = shape.fullmatch(stripped);
    if (!m) return std::nullopt;
    const bool negative = m->group(1) == "-";
    std::string digits = m->group(2);
    // Drops leading zeros but keeps the last digit. For "000" the search finds nothing, so the
    // minimum is 2 and one "0" stays.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    Whole w{(negative && digits != "0" ? "-" : "") + digits, std::nullopt};
    // With leading zeros gone, more than 10 digits cannot fit 32 bits, and stoll would throw on a
    // very long run. Ten digits may still be too large, such as 9999999999, hence the range test
    // below.
    if (digits.size() <= 10) {
        const long long n = (negative ? -1 : 1) * std::stoll(digits);
        if (n >= INT_MIN && n <= INT_MAX) w.value = static_cast<int>(n);
    }
    return w;
}

// The lines of a text, whatever its line ends (a runner may hand them on as the tool wrote them).
std::vector<std::string> lines_of(const std::string& text) {
    return kv::text::split(kv::text::replace(kv::text::replace(text, "\r\n", "\n"), "\r", "\n"), "\n");
}

// The kind of failure a runner's exception stands for, as the reason names it.
std::string kind_of(const std::exception& e) {
    if (dynamic_cast<const std::system_error*>(&e)) return "OSError";
    return "RuntimeError";
}

kv::json::Json rounded(double gib) {
    return kv::json::Json(kv::text::round_half_even(gib, 2));
}

// A card's memory in whole MiB, a fraction dropped (held within 64 bits).
long long whole_mib(double mib) {
    // The limit lies just under 2^63, because converting a double outside the range of long long
    // is undefined behaviour.
    return mib >= 9.2e18 ? LLONG_MAX : static_cast<long long>(mib);
}

}  // namespace

std::string to_string(const Card& card) {
    return fmt::format("Card({}, {})", kv::text::repr(card.name), whole_mib(card.mib));
}

// The pointer leads into this Probe's own cards, so it is good only while the Probe lives and the
// list is unchanged.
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
long long Card::nominal_gb() const {
    // Adding a half and dropping the fraction rounds to the nearest whole number: 24564 MiB is
    // 23.99 GiB, plus 0.5 is 24.49, which gives 24.
    const double gb = gib() + 0.5;
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // ends up as 0.
    if (!(gb >= 0)) return 0;
    return gb >= MAX_NOMINAL_GB ? static_cast<long long>(MAX_NOMINAL_GB) : static_cast<long long>(gb);
}

std::optional<long long> Probe::nominal_gb() const {
    const Card* b = biggest();
    return b ? std::optional<long long>(b->nominal_gb()) : std::nullopt;
}
std::string Probe::name() const {
    const Card* b = biggest();
    return b ? b->name : "";
}

kv::json::Json Probe::as_dict() const {
    using kv::json::Json;
    Json d = Json::object();
    d["ok"] = ok;
    d["reason"] = reason;
    d["name"] = name();
    const std::optional<double> g = gib();
    // Without cards, gib and nominal_gb are written as null, not 0, so a reader can tell "unknown"
    // from a size; both keys are always present.
    d["gib"] = g ? rounded(*g) : Json(nullptr);
    const std::optional<long long> n = nominal_gb();
    d["nominal_gb"] = n ? Json(*n) : Json(nullptr);
    d["card_count"] = cards.size();
    Json list = Json::array();
    for (const Card& c : cards) {
        Json one = Json::object();
        one["name"] = c.name;
        one["mib"] = whole_mib(c.mib);
        one["gib"] = rounded(c.gib());
        one["nominal_gb"] = c.nominal_gb();
        list.push_back(std::move(one));
    }
    d["cards"] = std::move(list);
    return d;
}

std::optional<double> _to_mib(const std::string& field) {
    const std::string text = kv::text::strip(field);
    auto m = mem_pattern().match(text);
    if (!m) return std::nullopt;
    auto value = kv::text::parse_float(m->group(1));
    if (!value) return std::nullopt;
    double v = *value;
    const std::string unit = kv::text::lower(m->group(2));
    // MB counts as MiB and GB as GiB, and a number without a unit is taken as MiB. "24 GB"
    // therefore gives 24 * 1024 = 24576.
    if (unit == "gib" || unit == "gb") v *= MIB_PER_GIB;
    // A run of digits too long for a floating number is no memory figure either.
    if (!(v > 0.0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Lines that are blank, have fewer than two fields or do not end in a memory figure are skipped,
// so stray text from the tool does not spoil the cards around it.
std::vector<Card> parse_smi(const std::string& text) {
    std::vector<Card> cards;
    for (const std::string& raw : lines_of(text)) {
        const std::string line = kv::text::strip(raw);
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (const std::string& f : kv::text::split(line, ",")) fields.push_back(kv::text::strip(f));
        if (fields.size() < 2) continue;
        auto mib = _to_mib(fields.back());
        if (!mib) continue;
        // Only the last field is the memory; the rest is joined again, so a card name containing a
        // comma survives: "A, B, 24564 MiB" gives the name "A, B".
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
        // The order of the handlers matters: SmiTimeout is itself a std::exception, so it has to
        // be caught before the general case or its own wording would be lost.
        answer = runner ? runner(argv, timeout_s) : run_smi(argv, timeout_s);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const kv::proc::StartError&) {
        return Probe{false, {}, "nvidia-smi is not on this machine, so no NVIDIA driver was found"};
    } catch (const SmiTimeout&) {
        return Probe{false, {}, fmt::format("the graphics driver did not answer within {}s", timeout_s)};
    } catch (const std::exception& e) {
        return Probe{false, {}, fmt::format("the GPU could not be read ({}: {})", kind_of(e), e.what())};
    } catch (...) {
        return Probe{false, {}, "the GPU could not be read (RuntimeError: an unknown failure)"};
    }
    std::vector<Card> cards = parse_smi(answer.out);
    // Readable cards win over the exit status: the status is looked at only when no card was
    // parsed, and then just picks the wording of the reason.
    if (!cards.empty()) return Probe{true, std::move(cards), ""};
    std::string detail = kv::text::strip(answer.err);
    // The reason ends up inside a one-line message, so only the first line of the error output is
    // used, cut to 160.
    detail = kv::text::slice(lines_of(detail).front(), 0, 160);
    const std::string suffix = detail.empty() ? "" : ": " + detail;
    if (answer.code != 0) return Probe{false, {}, "the graphics driver returned an error" + suffix};
    return Probe{false, {}, "the graphics driver answered nothing this could read" + suffix};
}

// Compares the exact GiB, not the rounded size: 45.9 GiB gives 2 engines although its nominal size
// is 46.
int decide(std::optional<double> gib) {
    if (!gib || std::isnan(*gib) || *gib <= 0.0) return ENGINES_WHEN_UNKNOWN;
    if (*gib >= GIB_FOR_3_ENGINES) return std::min(3, MAX_ENGINES);
    if (*gib >= GIB_FOR_2_ENGINES) return std::min(2, MAX_ENGINES);
    return 1;
}

std::pair<bool, double> judge_room(std::optional<double> gib, int engines) {
    // One engine needs 12 + 2 + 7 + 1 = 22 GiB, two need 34 and three need 46. The transcriber,
    // judge and margin count once, whatever the number of engines. The figure is returned even
    // when the card is unknown.
    const double needed = engines * ENGINE_PEAK_GIB + TRANSCRIBER_GIB + JUDGE_GIB + ROOM_MARGIN_GIB;
    if (!gib || std::isnan(*gib) || *gib <= 0.0) return {false, needed};
    return {*gib >= needed, needed};
}

std::optional<int> override(const std::map<std::string, std::string>* env) {
    std::string value;
    // A map that is passed in replaces the process environment completely: when it lacks the
    // entry, the real variable is not consulted.
    if (env) {
        auto it = env->find("EPISODE_ENGINES");
        if (it != env->end()) value = it->second;
    } else if (const char* v = std::getenv("EPISODE_ENGINES")) {
        value = v;
    }
    value = kv::text::lower(kv::text::strip(value));
    if (value.empty() || value == "auto") return std::nullopt;
    const std::optional<Whole> n = read_whole(value);
    // A value that is no number or lies outside 1 to 4 is dropped without a message, so
    // EPISODE_ENGINES=5 acts like "auto". Four can be chosen by hand, although decide stops at
    // MAX_ENGINES, which is 3.
    if (!n || !n->value || *n->value < 1 || *n->value > 4) return std::nullopt;
    return n->value;
}

std::tuple<Probe, int, std::string> resolve(std::optional<int> forced, const SmiRunner& runner) {
    // The argument goes before the environment. A 0 passed in leaves the choice to the card and
    // also keeps EPISODE_ENGINES from being read.
    if (!forced) forced = override();
    if (forced && *forced != 0) {
        // The card is still read for the caller's report, but its outcome does not change the
        // count, which is held to 1 to 4: 9 becomes 4.
        return {probe(runner), std::max(1, std::min(4, *forced)), "forced"};
    }
    Probe p = probe(runner);
    const int engines = decide(p.gib());
    const std::string source = p.ok ? "detected" : "unknown";
    return {std::move(p), engines, source};
}

std::string line(const Probe& p, int engines, const std::string& source) {
    const std::string plural = engines == 1 ? "engine" : "engines";
    // Tested first, because a forced count stands even when the probe failed; the failure then
    // does not appear in the line.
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
    // Never more engines than chunks, so no shard comes out empty: 2 chunks on 3 engines give two
    // shards of one chunk.
    engines = std::min(std::max(1, engines), chunks);
    const int base = chunks / engines, rem = chunks % engines;
    int start = 1;
    for (int i = 0; i < engines; ++i) {
        // The first rem shards take one chunk more. For 220 chunks on 3 engines, base is 73 and
        // rem is 1, giving 1-74, 75-147 and 148-220.
        const int size = base + (i < rem ? 1 : 0);
        out.push_back(Shard{base_port + i, start, start + size - 1});
        start += size;
    }
    return out;
}

int chunk_count(const std::string& ep_dir, int dflt) {
    const std::string dir = ep_dir.empty() ? config::PROGRAM_DIR() : ep_dir;
    const kv::json::ParseResult map = kv::json::try_load(std::filesystem::path(dir) / VISUAL_MAP_FILE);
    if (!map) return dflt;
    const kv::json::Json* n = kv::json::member(&map.value, "N_CHUNKS");
    if (!n) return dflt;
    // Both integer branches check the range before narrowing to int. A stored 0 is returned as 0,
    // while negative numbers, fractions and text give dflt.
    if (n->is_number_unsigned()) {
        const auto v = n->get<unsigned long long>();
        return v <= INT_MAX ? static_cast<int>(v) : dflt;
    }
    if (n->is_number_integer()) {
        const auto v = n->get<long long>();
        return v >= 0 && v <= INT_MAX ? static_cast<int>(v) : dflt;
    }
    return dflt;
}

const std::string& USAGE() {
    static const std::string text = fmt::format(
        "vram - read this machine's GPU and say how many speech engines to run.\n"
        "\n"
        "  vram                    the plain line, plus the detail underneath\n"
        "  vram --engines          just the number, for a script to read\n"
        "  vram --line             just the plain line\n"
        "  vram --json             everything, as JSON\n"
        "  vram --plan             the shard plan: one \"PORT START END\" line per engine\n"
        "      --chunks N          how many chunks to split (default: this episode's own)\n"
        "      --base-port N       first engine's port (default {})\n"
        "  vram --force N          ignore the card and use N engines (same as EPISODE_ENGINES=N)\n"
        "\n"
        "The override: set EPISODE_ENGINES=1..4 in the environment, or pass --force, to choose\n"
        "by hand. EPISODE_ENGINES=auto or unset means the card decides, which is the default.\n",
        BASE_PORT);
    return text;
}

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is looked for before anything is parsed, so it wins over a faulty option elsewhere on
    // the line and the card is not read.
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            out << USAGE() << "\n";
            return 0;
        }
    }
    std::optional<int> forced;
    std::optional<int> chunks;
    long long base_port = BASE_PORT;
    std::string mode = "report";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--engines" || a == "--line" || a == "--json" || a == "--plan") {
            // The mode is the option without its two dashes; when several are given, the last one
            // counts.
            mode = a.substr(2);
        } else if (a == "--force" || a == "--engines-override") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            const std::optional<Whole> n = read_whole(value);
            // A bad --force only warns and leaves the count to resolve, whereas a bad --chunks or
            // --base-port ends with status 2. The warning goes to err, so a script reading the
            // number from out is not disturbed.
            if (!n) {
                err << "vram: --force wants a number from 1 to 4, not " << kv::text::repr(value)
                    << " - ignoring it and letting the card decide\n";
            } else if (!n->value || *n->value < 1 || *n->value > 4) {
                err << "vram: --force " << n->text
                    << " is outside 1 to 4 - ignoring it and letting the card decide\n";
            } else {
                forced = n->value;
            }
        } else if (a == "--chunks" || a == "--base-port") {
            std::optional<Whole> n;
            if (i + 1 < args.size()) n = read_whole(args[++i]);
            if (!n || !n->value) {
                err << a << " needs a number\n";
                return 2;
            }
            if (a == "--chunks")
                chunks = n->value;
            else
                base_port = *n->value;
        } else {
            err << "unknown option: " << a << "\n\n" << USAGE();
            return 2;
        }
    }

    // A port outside what a machine has would be waited for in vain.
    if (base_port < 1 || base_port > MAX_PORT) {
        err << "vram: --base-port " << base_port << " is not a port (1 to " << MAX_PORT << ")\n";
        return 2;
    }
    const auto [p, engines, source] = resolve(forced);
    const std::string plain = line(p, engines, source);
    // These two modes return before the shards are planned, so they neither look up the chunk
    // count nor fail over the last engine's port.
    if (mode == "engines") {
        out << engines << "\n";
        return 0;
    }
    if (mode == "line") {
        out << plain << "\n";
        return 0;
    }
    // The plan's ports are offsets from 0 here, so that any base port the command line takes adds up
    // without overflow.
    const ShardPlan shards = plan(chunks && *chunks != 0 ? *chunks : chunk_count(), engines, 0);
    // The last shard has the highest offset, so checking it covers them all. With base port 65534,
    // two engines end on 65535 and pass; a third would need 65536 and is refused.
    if (!shards.empty() && base_port + shards.back().port > MAX_PORT) {
        err << "vram: --base-port " << base_port << " puts engine " << shards.size() << " on port "
            << base_port + shards.back().port << ", past " << MAX_PORT << " - give a lower base port\n";
        return 2;
    }
    if (mode == "plan") {
        for (const Shard& s : shards) out << base_port + s.port << " " << s.first << " " << s.last << "\n";
        return 0;
    }
    if (mode == "json") {
        kv::json::Json all = p.as_dict();
        all["engines"] = engines;
        all["source"] = source;
        all["line"] = plain;
        kv::json::Json list = kv::json::Json::array();
        for (const Shard& s : shards) {
            kv::json::Json one = kv::json::Json::object();
            one["port"] = base_port + s.port;
            one["start"] = s.first;
            one["end"] = s.last;
            list.push_back(std::move(one));
        }
        all["plan"] = std::move(list);
        kv::json::DumpOptions how;
        how.indent = 2;
        out << kv::json::dumps(all, how) << "\n";
        return 0;
    }
    // The default report: the plain line, then the cards if any were read, the thresholds and the
    // shards. A card that could not be read still ends with status 0.
    out << plain << "\n";
    if (p.ok) {
        for (const Card& c : p.cards)
            out << fmt::sprintf("  card: %s - %d MiB (%.2f GiB)", c.name, whole_mib(c.mib), c.gib()) << "\n";
    }
    out << fmt::sprintf(
               "  the ladder: under %.0f GiB -> 1 engine | %.0f to under %.0f -> 2 | %.0f and up -> 3 "
               "(never more)",
               GIB_FOR_2_ENGINES, GIB_FOR_2_ENGINES, GIB_FOR_3_ENGINES, GIB_FOR_3_ENGINES)
        << "\n";
    out << "  override: set EPISODE_ENGINES=1..4 to choose by hand\n";
    for (const Shard& s : shards)
        out << fmt::sprintf("  engine on port %d would record chunks %d-%d", base_port + s.port, s.first,
                            s.last)
            << "\n";
    return 0;
}

}  // namespace kvbase::vram
