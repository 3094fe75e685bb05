// The gates that ask the build factory program: finding it, checking it, calling its gate over a staged copy
// of the parts, and its span expansion for the anchor gate.
#include "kvbase/write_gates.h"

#include <stdlib.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "common/proc.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/write_gates/values.h"

namespace kvbase::write_gates {

namespace {

namespace fs = std::filesystem;
namespace text = kv::text;
namespace values = write_gates::values;

// Exit statuses of the factory program with a meaning of their own in call_factory; 0 is
// acceptance, and a status other than these three falls through to RuntimeError there.
constexpr int STATUS_REFUSED = 1;
constexpr int STATUS_ERROR = 3;
constexpr double KILL_GRACE_SECONDS = 2.0;

const char* const IMPORT_FAILED = "the build factory's epbuild could not be imported";
const char* const IMPORT_FIX =
    "check tools.factory_dir in your config, or clear it to run with the writer's own gates only";
const char* const NOT_EXPECTED = "the build factory's epbuild is not the expected one";
const char* const NOT_EXPECTED_FIX = "point tools.factory_dir at the folder holding the Korvane";

[[noreturn]] void throw_factory_error(const std::string& what, const std::string& why,
                                      const std::string& fix) {
    throw kvbase::errors::KVError(what, why, fix);
}

// "what: why" of a refusal, for the one line that says a configured factory cannot be used.
std::string factory_error_text(const kvbase::errors::KVError& e) {
    return e.why().empty() ? std::string(e.what()) : fmt::format("{}: {}", e.what(), e.why());
}

// A fresh private folder (mode 0700) in the run's scratch folder (the episode's own, emptied by the next run,
// when one is set), removed with everything in it when the guard goes away; errors while removing are
// ignored.
class TempFolder {
  public:
    // The folder exists as soon as the guard is built, so an exception thrown later in the owning
    // scope still removes it while the stack unwinds.
    explicit TempFolder(std::string_view prefix) : path_(kv::fs::make_scratch_folder(prefix)) {}
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload is needed here: a filesystem_error leaving a destructor would
        // terminate the process.
        fs::remove_all(path_, ec);
    }
    // A copy would own the same path, and the first of the two to go would delete the folder while
    // the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Replaces the file with exactly these bytes; binary mode keeps line ends untranslated, so the
// factory judges the same text the writer's gates saw. Throws system_error on failure.
void write_exactly(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails late, as on a full disk,
    // is still noticed; EIO stands in when errno was left at 0.
    out.close();
    if (!out)
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot write " + path.string());
}

// An error while looking, such as a parent folder that may not be searched, counts as absent
// instead of throwing. A directory counts as present, since existence is all that is tested.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// A missing key and a value that is not a string both read as "", which find_epbuild takes as
// unset.
std::string setting_text(const Json* settings, const std::string& dotted) {
    const Json* v = values::walk(settings, dotted);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Decides whether the text before ": " in an error line can be a kind: "ValueError" passes,
// "cannot read" fails on its space. The casts matter because the ctype functions are undefined for
// negative char values.
bool is_identifier(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

struct Run {
    // Zero or more is an exit status, a negative value is the negated signal number. Read it only
    // when timed_out is false; after a timeout it is what terminate gave back.
    int code = 0;
    std::vector<std::string> out, err;
    bool timed_out = false;
};

// Starts the program from an argv vector and collects both streams until it ends or the time limit passes.
Run run_program(const std::vector<std::string>& argv, const fs::path& cwd, double timeout) {
    kv::proc::Options options;
    options.cwd = cwd;
    options.output = kv::proc::Output::Separate;
    options.input = kv::proc::Input::Null;
    // With a group of its own, the program can be ended together with the helpers it started,
    // without touching the caller's group.
    options.new_process_group = true;
    auto child = kv::proc::Child::start(argv, options);
    // One deadline covers all reads and the final wait, so a program that keeps printing cannot
    // extend its time: with a limit of 120 it is stopped at 120 seconds even if it wrote a line at
    // 119.
    const auto deadline = kv::proc::after(timeout);
    Run run;
    while (true) {
        // Both streams are drained in the same loop, so a program that fills one pipe does not
        // block while the other is being read.
        auto line = child.read_line(deadline);
        if (line.status == kv::proc::ReadStatus::Eof) break;
        if (line.status == kv::proc::ReadStatus::Timeout) {
            run.timed_out = true;
            run.code = child.terminate(KILL_GRACE_SECONDS, true);
            return run;
        }
        (line.stream == kv::proc::Stream::Err ? run.err : run.out).push_back(std::move(line.text));
    }
    // End of output does not mean the program has ended, as it may close its streams and run on;
    // the wait uses up what is left of the same deadline.
    if (auto code = child.wait_for(deadline)) {
        run.code = *code;
    } else {
        run.timed_out = true;
        run.code = child.terminate(KILL_GRACE_SECONDS, true);
    }
    return run;
}

// Blank lines at the end are passed over, so an error followed by empty lines is still found; no
// lines, or blank ones alone, give "".
std::string last_line(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!text::strip(*it).empty()) return text::strip(*it);
    return "";
}

std::string signal_text(int sig) {
    // Gives the name without its prefix, "KILL" for 9, hence "killed by signal 9 (SIGKILL)"; it is
    // null for a number without a name.
    const char* name = ::sigabbrev_np(sig);
    return name ? fmt::format("killed by signal {} (SIG{})", sig, name)
                : fmt::format("killed by signal {}", sig);
}

}  // namespace

std::string find_epbuild(std::string_view tools_epbuild, std::string_view tools_factory_dir) {
    const std::string program = text::strip(tools_epbuild);
    // A program setting that points at nothing ends the search here; the factory folder is not
    // tried as a fallback.
    if (!program.empty()) return present(program) ? program : std::string();
    const std::string dir = text::strip(tools_factory_dir);
    if (dir.empty()) return "";
    for (const fs::path& candidate : {fs::path(dir) / "builder" / "epbuild", fs::path(dir) / "epbuild"})
        if (present(candidate)) return candidate.string();
    return "";
}

std::string find_epbuild(const Json* settings) {
    if (!settings) return "";
    return find_epbuild(setting_text(settings, "tools.epbuild"), setting_text(settings, "tools.factory_dir"));
}

std::optional<Factory> load_epbuild(const std::string& path) {
    // Nothing at the path means no factory, which is not an error; the exceptions below are for a
    // program that is there but does not work.
    if (path.empty() || !present(path)) return std::nullopt;
    Run run;
    try {
        run = run_program({path, "functions"}, {}, FACTORY_QUERY_TIMEOUT_SECONDS);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        throw_factory_error(IMPORT_FAILED, fmt::format("{}: {}", path, e.what()), IMPORT_FIX);
    }
    std::string failure;
    // The timeout is tested before the code, because a program stopped at the limit would
    // otherwise be reported by the signal that ended it.
    if (run.timed_out)
        failure = fmt::format("no answer to \"functions\" within {} seconds", FACTORY_QUERY_TIMEOUT_SECONDS);
    else if (run.code < 0)
        failure = signal_text(-run.code);
    else if (run.code != 0)
        failure = fmt::format("exited with status {}", run.code) +
                  (last_line(run.err).empty() ? std::string() : ": " + last_line(run.err));
    if (!failure.empty())
        throw_factory_error(IMPORT_FAILED, fmt::format("{}: {}", path, failure), IMPORT_FIX);
    std::set<std::string> offered;
    // Stripping lets a name match despite a trailing carriage return or spaces; additional names
    // are accepted, and the first required one that is absent is the one reported.
    for (const auto& line : run.out) offered.insert(text::strip(line));
    for (auto fn : REQUIRED_FUNCTIONS)
        if (!offered.contains(std::string(fn)))
            throw_factory_error(NOT_EXPECTED, fmt::format("{} has no {}()", path, fn), NOT_EXPECTED_FIX);
    Factory factory;
    factory.program = path;
    return factory;
}

std::string find_epbuild(const config::Config* config) {
    // The conditional has pointer type even when config is null, so this picks the Json overload,
    // which answers "" for null.
    return find_epbuild(config ? &config->data : nullptr);
}

std::optional<Factory> open_factory(const config::Config* config) {
    return open_factory(config ? &config->data : nullptr);
}

std::optional<Factory> open_factory(const Json* settings) {
    const std::string path = find_epbuild(settings);
    if (path.empty()) return std::nullopt;
    // Only KVError becomes an unusable factory; an interrupt during the query passes through. The
    // program path is kept because the parity verdict names it.
    try {
        return load_epbuild(path);
    } catch (const kvbase::errors::KVError& e) {
        Factory factory;
        factory.program = path;
        factory.unusable = factory_error_text(e);
        return factory;
    }
}

// Turns the end of one call into an outcome, testing timeout, success and signal before the
// statuses that carry a message. Failures to start or finish are returned as Error, while an
// interrupt is thrown on.
FactoryOutcome call_factory(const Factory& factory, const std::vector<std::string>& args,
                            const fs::path& cwd) {
    std::vector<std::string> argv{factory.program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    FactoryOutcome outcome;
    Run run;
    try {
        run = run_program(argv, cwd, factory.timeout_seconds);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        // The program could not be started, or its pipes failed.
        return {FactoryOutcome::Kind::Error, e.what(), "OSError"};
    }
    if (run.timed_out)
        return {FactoryOutcome::Kind::Error,
                fmt::format("no answer within {} seconds", factory.timeout_seconds), "TimeoutError"};
    // The outcome is still at its default, Accepted with empty texts; whatever the program wrote
    // to standard error is dropped.
    if (run.code == 0) return outcome;
    if (run.code < 0) return {FactoryOutcome::Kind::Error, signal_text(-run.code), "Crash"};
    const std::string message = text::strip(text::join("\n", run.err));
    if (run.code == STATUS_REFUSED) {
        if (!message.empty()) return {FactoryOutcome::Kind::Refused, message, ""};
        return {FactoryOutcome::Kind::Error, "exited with status 1 without a message", "SystemExit"};
    }
    const std::string last = last_line(run.err);
    if (run.code == STATUS_ERROR) {
        // The split is at the first ": ", so "ValueError: bad start: 3" gives kind ValueError and
        // text "bad start: 3". A line whose front is not an identifier is kept whole under kind
        // Error.
        const auto colon = last.find(": ");
        if (colon != std::string::npos && is_identifier(last.substr(0, colon)))
            return {FactoryOutcome::Kind::Error, last.substr(colon + 2), last.substr(0, colon)};
        return {FactoryOutcome::Kind::Error, last, "Error"};
    }
    return {FactoryOutcome::Kind::Error,
            fmt::format("exited with status {}", run.code) + (last.empty() ? std::string() : ": " + last),
            "RuntimeError"};
}

// The script folder is both an argument and the working folder, which is why the part files can be
// passed as bare names.
FactoryOutcome assemble_script(const Factory& factory, const fs::path& script_dir, long long number,
                               const std::vector<std::string>& part_files) {
    std::vector<std::string> args{"assemble_script", script_dir.string(), std::to_string(number)};
    args.insert(args.end(), part_files.begin(), part_files.end());
    return call_factory(factory, args, script_dir);
}

FactoryOutcome expand_spans(const Factory& factory, const Json& tuples, long long chunk_count) {
    // The guard must outlive the call, as the program reads the file from this folder; the outcome
    // is built before the folder is removed. A failed write throws instead of giving an Error
    // outcome.
    TempFolder folder("kv_spans_");
    const fs::path file = folder.path() / "spans.json";
    write_exactly(file, kv::json::dumps(tuples));
    return call_factory(factory, {"expand_spans", file.string(), std::to_string(chunk_count)}, folder.path());
}

GateResult gate_factory_parity(const std::vector<std::string>& parts_text, long long number,
                               const Shape& shape, const Factory* epb) {
    GateResult r;
    r.name = "factory_parity";
    r.source = "epbuild";
    if (!epb) {
        // Skipped verdicts leave ok at its default of true, so the absence of a factory does not
        // fail the package.
        r.skipped = true;
        r.message = "no build factory is configured, so only the writer's own gates ran";
        return r;
    }
    if (!epb->unusable.empty()) {
        r.skipped = true;
        r.message = fmt::format(
            "the build factory {} is configured but cannot be used ({}), so only the writer's own "
            "gates ran",
            epb->program.string(), epb->unusable);
        return r;
    }
    TempFolder staging(STAGING_PREFIX);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < parts_text.size(); ++i) {
        // Part numbers start at 1: index 0 of episode 7 is written as "ep7_p1.txt". The order of
        // names is the order in which the factory receives the parts.
        names.push_back(fmt::format("ep{}_p{}.txt", number, i + 1));
        write_exactly(staging.path() / names.back(), parts_text[i]);
    }
    const FactoryOutcome outcome = assemble_script(*epb, staging.path(), number, names);
    switch (outcome.kind) {
        case FactoryOutcome::Kind::Accepted:
            r.message = "the factory's own gate accepts this script";
            return r;
        case FactoryOutcome::Kind::Error:
            r.ok = false;
            r.message = fmt::format("the factory's builder raised {}: {}", outcome.error_kind, outcome.text);
            return r;
        case FactoryOutcome::Kind::Refused:
            break;
    }
    // From here on the factory has refused. The refusal counts against the script unless it names
    // a fixed format that differs from this episode's shape.
    static const kv::re::Pattern complaint{SHAPE_COMPLAINT_RE};
    std::string fixed_at, configured;
    if (const auto m = complaint.search(outcome.text)) {
        // Group 1 belongs to the chunk count form, groups 2 and 3 to the word band form, so
        // whether group 1 took part tells which one matched.
        if (m->participated(1)) {
            const auto chunks = text::parse_int(m->group(1));
            // With a refusal of "need exactly 40" and a shape of 30 chunks, the two formats differ
            // and parity is skipped. With a shape of 40 the refusal stands and the gate fails
            // below.
            if (chunks && *chunks != shape.chunk_count) {
                fixed_at = fmt::format("{} chunks", *chunks);
                configured = fmt::format("{} chunks", shape.chunk_count);
            }
        } else {
            const auto lo = text::parse_int(m->group(2));
            const auto hi = text::parse_int(m->group(3));
            // One differing bound is enough: "band is 900-1100" against a shape of 900-1200 is a
            // skip. A number that cannot be parsed leaves fixed_at empty, so the gate fails with
            // the factory's text.
            if (lo && hi && (*lo != shape.word_min || *hi != shape.word_max)) {
                fixed_at = fmt::format("{}-{} words", *lo, *hi);
                configured = fmt::format("{}-{} words", shape.word_min, shape.word_max);
            }
        }
    }
    if (!fixed_at.empty()) {
        r.skipped = true;
        r.message = fmt::format(
            "the factory's own gate is fixed at {} and this episode is configured for {}, so parity "
            "could not be checked. Keep the factory's format, or change the literals in "
            "epbuild.assemble_script to match.",
            fixed_at, configured);
        return r;
    }
    r.ok = false;
    r.message = outcome.text;
    return r;
}

}  // namespace kvbase::write_gates
