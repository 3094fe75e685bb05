// The verify step: the episode's own recorder hears every chunk, repairs what fails and joins the
// narration; the step judges the outcome from the report and the joined narration it leaves on disk.
#include <filesystem>

#include <fmt/format.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/re.h"
#include "common/text.h"
#include "common/wav.h"
#include "kvbase/errors.h"
#include "kvbase/gpu_gate.h"
#include "kvbase/runner.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"

namespace kvbase::steps {

namespace {

namespace fs = std::filesystem;

using kv::fs::join;

std::string file_name(const std::string& path) {
    return fs::path(path).filename().string();
}

// Gives the card back from its destructor, so the release happens on a normal end and on every
// exception that leaves the scope.
struct CardBack {
    ~CardBack() { gpu_gate::release(); }
};

}  // namespace

// The need for "voice" is what missing_checks follows to find the earlier steps that verify
// depends on.
VerifyStep::VerifyStep()
    : Step("verify", "check every chunk against the script and repair the failures", {"voice"}) {}

std::string VerifyStep::_script(const Context& ctx) const {
    return ctx.script("voice.generate_script", "voicetake");
}

std::string VerifyStep::report_path(const Context& ctx) {
    return join(ctx.out_dir(), kv::episode_files::VERIFY_REPORT);
}

// Reads the number after "Needs review:" in the report. No report, no such text or an unusable
// number gives nullopt, which is not the same as 0: evidence takes nullopt as "not checked yet"
// and 0 as every chunk having passed.
std::optional<int> VerifyStep::review_count(const Context& ctx) {
    auto bytes = kv::fs::read_bytes(report_path(ctx));
    if (!bytes) return std::nullopt;
    // Undecodable bytes are dropped.
    const std::string text = kv::text::drop_invalid_utf8(*bytes);
    static const kv::re::Pattern count(R"(Needs review:\s*(\d+))");
    auto m = count.search(text);
    if (!m) return std::nullopt;
    auto n = kv::text::parse_int(m->group(1));
    // The upper bound keeps the narrowing to int below in range.
    if (!n || *n > 1000000000) return std::nullopt;
    return static_cast<int>(*n);
}

// Judges from the files on disk alone, in a fixed order: the report's count, then whether the
// joined audio matches its takes, then its age. The first test that fails gives the summary, so a
// missing joined file is reported as not joined rather than as stale.
Evidence VerifyStep::evidence(Context& ctx) const {
    const auto review = review_count(ctx);
    if (!review) return {false, "not checked yet"};
    if (*review > 0) return {false, fmt::format("{} chunk(s) still need review", *review)};
    const std::string joined = join(ctx.out_dir(), kv::episode_files::FINAL_WAV);
    std::vector<std::string> takes;
    std::vector<fs::path> parts;
    // The same takes are kept in two forms: strings for newest, paths for joins.
    for (int i : ctx.recorded_chunks().first) {
        takes.push_back(ctx.chunk_wav(i));
        parts.emplace_back(takes.back());
    }
    // A master that does not read, or is shorter than its takes (cut short, zero length), joins nothing.
    if (!kv::fs::exists(joined) || !kv::wav::joins(joined, parts))
        return {false, "every chunk passed, but the episode audio has not been joined"};
    // The word "stale" matters: stage_evidence looks for it and accepts this state in a finished
    // episode. The other failing summaries here hold neither "stale" nor "update", so they stay
    // unfinished.
    if (!fresh_enough(joined, newest(takes)))
        return {false, "stale - a chunk is newer than the joined audio"};
    return {true, "every chunk passed; episode audio joined"};
}

// Some narration is enough, not all of it: 3 of 10 chunks recorded passes the first check, and its
// text still shows 3/10.
std::vector<Check> VerifyStep::preconditions(Context& ctx) const {
    const auto [recorded, n] = ctx.recorded_chunks();
    // Stripped so that a setting of only white space counts as not set.
    const std::string whisper = kv::text::strip(ctx.cfg.get_text("transcribe.exe"));
    return {
        Check(!recorded.empty(),
              fmt::format("there is narration to check ({}/{} chunks)", recorded.size(), n),
              fmt::format("episode voice {}", ctx.number)),
        Check(kv::fs::is_file(_script(ctx)), "the episode folder has its voicetake",
              fmt::format("episode build {}", ctx.number)),
        Check(!whisper.empty() && kv::fs::exists(whisper),
              "the transcriber exists - this is what makes the check real",
              "set transcribe.exe in config.json to the transcriber (faster-whisper-xxl)"),
    };
}

// Only describes the work. Script, folder and environment are given again in execute, so a change
// to one has to be made in the other.
std::vector<Action> VerifyStep::actions(Context& ctx) const {
    return {Action(
        "transcribe every chunk with the episode's own voicetake, align it against the script, cut what "
        "the repair branch can cut, and regenerate only the failures",
        std::vector<std::string>{_script(ctx)}, ctx.ep_dir, toolkit_env(ctx),
        {kv::episode_files::in_output(kv::episode_files::VERIFY_REPORT), "output/_srt/NN.srt",
         kv::episode_files::in_output(kv::episode_files::FINAL_WAV),
         kv::episode_files::in_output(kv::episode_files::FINAL_SRT)},
        "up to five regenerations, each on a fresh seed at a lower temperature; a chunk still failing "
        "keeps its best take, cut where it can be, and is named; chunks that pass are never redone")};
}

// Checks the preconditions, runs the script while holding the card, then judges the result. It
// returns the evidence summary on success and throws for a nonzero exit, an interrupt or evidence
// that does not hold.
std::string VerifyStep::execute(Context& ctx) const {
    require(ctx, preconditions(ctx));
    const std::string script = _script(ctx);
    runner::Result res;
    {
        // Declared before acquire, so the release also runs when acquire throws. The inner block
        // ends the hold before the report is read and any failure message is put together.
        CardBack card;
        gpu_gate::acquire("verify", _card_say(ctx));
        try {
            res = runner::run({script}, ctx.ep_dir, as_env(toolkit_env(ctx)), ctx.log_path("verify"),
                              !ctx.quiet, file_name(script));
        } catch (const kv::Interrupted&) {
            // Rethrown as KVInterrupted so that the message names the episode and the command that
            // picks the check up again.
            throw errors::KVInterrupted(
                fmt::format("the check of episode {} was interrupted", ctx.number),
                fmt::format("episode verify {}   - chunks that already pass are skipped", ctx.number));
        }
    }
    // A nonzero exit has two explanations. If the report counts chunks for review, the error
    // speaks of those chunks; otherwise it gives the script's name and exit code.
    if (res.code != 0) {
        const auto review = review_count(ctx);
        const bool failing = review && *review > 0;
        std::vector<std::string> detail;
        if (failing) {
            detail.push_back(fmt::format("the {} failing chunk(s) are named in {}", *review,
                                         kv::episode_files::in_output(kv::episode_files::VERIFY_REPORT)));
        }
        if (!res.tail.empty()) {
            detail.push_back("last lines of its output:");
            // Only the last ERROR_TAIL_LINES lines are shown. The comparison comes first because
            // the sizes are unsigned, and subtracting from a shorter tail would wrap to a huge
            // index.
            const std::size_t from =
                res.tail.size() > runner::ERROR_TAIL_LINES ? res.tail.size() - runner::ERROR_TAIL_LINES : 0;
            for (std::size_t i = from; i < res.tail.size(); ++i) detail.push_back("  " + res.tail[i]);
        }
        if (!res.log_path.empty()) detail.push_back(fmt::format("full log: {}", res.log_path));
        throw errors::KVError(
            fmt::format("episode {} did not pass verification", ctx.number),
            failing ? fmt::format("{} chunk(s) still fail after every repair round", *review)
                    : fmt::format("{} exited with code {}", file_name(script), res.code),
            fmt::format(
                "episode verify {}   - each round tries a fresh seed at a lower temperature, and chunks that "
                "already pass are skipped",
                ctx.number),
            detail);
    }
    // Exit code 0 alone is not success. If the script ends normally but the joined audio is absent
    // or older than a take, evidence says so and its summary becomes the reason in the error.
    const auto [done, summary] = evidence(ctx);
    if (!done) {
        throw errors::KVError(
            fmt::format("episode {} did not pass verification", ctx.number), summary,
            fmt::format("episode verify {}   - and read {}, which names every "
                        "failing chunk and what the audio actually said",
                        ctx.number, kv::episode_files::in_output(kv::episode_files::VERIFY_REPORT)));
    }
    return summary;
}

}  // namespace kvbase::steps
