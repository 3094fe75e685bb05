// Checks 1 to 4: the running program and the toolkit's interpreter, the voice client, ffmpeg and the
// transcriber. ffmpeg is started twice, bounded in time; the transcriber is only looked for, never started,
// since starting it would load its model onto the card.
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"
#include "kvbase/quiet.h"

namespace kvbase::doctor {

namespace fs = std::filesystem;
using Json = kv::json::Json;

namespace {

// Errors from the file system go into ec, which is not read, so a path that cannot be examined
// counts as absent and nothing is thrown. The empty test comes first because an unset setting
// arrives here as "".
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::path(path), ec);
}

// "%r" of a setting's value: a text quoted, an unset value None, anything else as Python would show it.
std::string quoted(const Json& v) {
    // Null comes out as the bare word None, while the text "None" comes out with quotes, so a
    // report tells an unset value from a text that spells the same word.
    if (v.is_null()) return "None";
    if (v.is_string()) return kv::text::repr(v.get_ref<const std::string&>());
    // Booleans need their own branch: dump would write them in lower case, as JSON does.
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    return v.dump();
}

// One bounded, hidden run of ffmpeg with its standard output kept: the output's lines, or why it failed.
struct Listing {
    // True only when the program started and ended within the limit. The exit code may still be
    // nonzero, so callers that need success test code as well; error has text only while this is
    // false.
    bool ran = false;
    int code = 0;
    std::vector<std::string> lines;
    std::string error;
};

// Failing to start and running out of time both come back as a Listing with error filled, so
// check_ffmpeg can word its own finding. Any other exception passes through to run().
Listing list(const std::string& program, const std::vector<std::string>& args) {
    Listing l;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::proc::Options options;
    options.output = kv::proc::Output::Separate;
    kv::proc::Completed done;
    // Read once, so that the deadline and the message about it quote the same number.
    const double limit = _limits().ffmpeg_run;
    try {
        done = quiet::run(argv, options, kv::proc::after(limit));
    } catch (const kv::proc::StartError& e) {
        l.error = fmt::format("could not start ({})", e.what());
        return l;
    }
    // Tested before the exit code is taken: a run that was cut off has no result worth reading, so
    // its partial output is dropped and ran stays false.
    if (done.timed_out) {
        l.error = fmt::format("no answer in {:g} s", limit);
        return l;
    }
    l.ran = true;
    l.code = done.code;
    // Splits at newlines without adding an empty line at the end. For "a\nb\n" the first pass
    // stores "a" and moves start to 2, the second stores "b" and moves start to 4, which is the
    // size, so the loop ends. Blank lines in the middle are kept, and empty output gives no lines.
    std::size_t start = 0;
    while (start < done.output.size()) {
        const std::size_t end = done.output.find('\n', start);
        l.lines.push_back(
            done.output.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // The last line may lack a newline. Without this break, npos + 1 would wrap start round to
        // 0 and the loop would never end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return l;
}

}  // namespace

// The version numbers are fixed when this source is compiled: they tell which g++ built the
// program, not which one the machine has now. The path is looked up at run time and is left empty
// when the link cannot be read.
Running _running() {
    Running r{__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__, ""};
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    // Linux adds this suffix to the link's target once the running file has been removed or
    // replaced on disk. Cutting its 10 characters turns "/opt/x (deleted)" back into "/opt/x",
    // which _check_python can then compare with the configured path.
    constexpr std::string_view DELETED = " (deleted)";
    // The length test must come first, since for a shorter or empty path the unsigned subtraction
    // would wrap round.
    if (exe.size() >= DELETED.size() &&
        exe.compare(exe.size() - DELETED.size(), DELETED.size(), DELETED) == 0)
        exe.resize(exe.size() - DELETED.size());
    r.path = exe;
    return r;
}

// Has the signature the check table needs and supplies the real process; the judging is in
// _check_python, which accepts whatever version and path it is handed.
void check_python(const config::Config& cfg, std::vector<Finding>& out) {
    _check_python(cfg, out, _running());
}

// Adds one finding whichever way it ends. A configured interpreter that does not exist is reported
// ahead of a version that is too old, and the version judged is the one in running, not that of
// the toolkit interpreter.
void _check_python(const config::Config& cfg, std::vector<Finding>& out, const Running& running) {
    const std::string title = "C++";
    std::vector<std::string> details{
        fmt::format("running: {}.{}.{}", running.major, running.minor, running.patch),
        fmt::sprintf("from: %s", running.path)};
    const std::string toolkit = cfg.python_exe();
    // Compared as plain text, so two spellings of one file count as different. A difference alone
    // only adds detail lines; the check fails here only if the configured path does not exist.
    if (toolkit != running.path) {
        details.push_back(fmt::sprintf("toolkit interpreter: %s", toolkit));
        details.push_back("  (this is the one that must have the voice client and the GPU libraries)");
        if (!exists(toolkit)) {
            out.emplace_back(
                1, title, MISSING, std::move(details),
                std::vector<std::string>{
                    "The configured toolkit interpreter does not exist.",
                    "Set tools.python in your settings to a real Korvane program, or clear it so",
                    "episode uses the one it is running on."},
                "point tools.python at a real interpreter");
            return;
        }
    }
    // Pairs compare the major number first and the minor only on a tie. Against a minimum of 11.2,
    // for example, 12.0 passes and 11.1 does not; the patch number plays no part.
    if (std::pair(running.major, running.minor) < MIN_PYTHON) {
        out.emplace_back(1, title, MISSING, std::move(details),
                         std::vector<std::string>{
                             fmt::sprintf("Install a Korvane build made with g++ %d.%d or newer and run "
                                          "episode with it.",
                                          MIN_PYTHON.first, MIN_PYTHON.second)},
                         fmt::sprintf("install a Korvane build made with g++ %d.%d+", MIN_PYTHON.first,
                                      MIN_PYTHON.second));
        return;
    }
    out.emplace_back(1, title, PASS, std::move(details));
}

// Passes in every case and probes nothing. The setting only chooses the title the finding is shown
// under.
void check_voice_client(const config::Config& cfg, std::vector<Finding>& out) {
    std::string title = cfg.get_text("voice.client_package");
    if (title.empty()) title = "gradio_client";
    out.emplace_back(
        2, title, PASS,
        std::vector<std::string>{"not needed: the speech engine is IndexTTS-2.5, served by the product",
                                 "itself and reached over plain HTTP with the standard library"});
}

// Goes from finding ffmpeg to running it, listing its encoders and finding ffprobe, and collects
// details on the way. An absent or failing ffmpeg ends the check early, and so does an absent
// ffprobe; what the encoder list holds never changes the status.
void check_ffmpeg(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "ffmpeg";
    const std::string ffmpeg = cfg.find_binary("ffmpeg", "tools.ffmpeg");
    if (ffmpeg.empty()) {
        out.emplace_back(
            3, title, MISSING,
            std::vector<std::string>{"not on PATH, not at tools.ffmpeg, and not in tools.search_dirs",
                                     "the mastering, the montage and the QA gate all call it"},
            std::vector<std::string>{"Install a full ffmpeg build and put its bin folder on PATH,",
                                     "or set tools.ffmpeg in the config to the executable.",
                                     "Check with:  ffmpeg -version"},
            "install ffmpeg and put it on PATH");
        return;
    }
    std::vector<std::string> details{fmt::sprintf("path: %s", ffmpeg)};
    // Finding the file does not prove that it starts, so it is run once; the first line of the
    // answer also goes into the report.
    const Listing version = list(ffmpeg, {"-version"});
    if (!version.ran || version.code != 0) {
        // A program that ran and failed is shown by its exit code, as "exit 1"; otherwise the text
        // is the reason that list gave.
        details.push_back(fmt::sprintf("would not run: %s",
                                       version.ran ? fmt::sprintf("exit %d", version.code) : version.error));
        out.emplace_back(3, title, MISSING, std::move(details),
                         std::vector<std::string>{"Reinstall ffmpeg and check:  ffmpeg -version"},
                         "repair the ffmpeg install");
        return;
    }
    // Success with no output still counts as running and is shown as "yes"; front() on an empty
    // list would be undefined.
    details.push_back(fmt::sprintf(
        "runs: %s", version.lines.empty() ? std::string("yes") : kv::text::strip(version.lines.front())));
    // Only what ffmpeg lists: a check puts no work on the card, and the render tries each encoder itself.
    const Listing encoders = list(ffmpeg, {"-hide_banner", "-encoders"});
    if (encoders.ran) {
        std::string text;
        // The newline put back after each line keeps a name from matching across the end of one
        // line and the start of the next.
        for (const std::string& line : encoders.lines) text += line + "\n";
        std::string present;
        // The order here is the order in the report. With only the first and the last listed, the
        // text becomes "av1_nvenc, h264_nvenc".
        for (const char* name : {"av1_nvenc", "hevc_nvenc", "h264_nvenc"})
            if (text.find(name) != std::string::npos)
                present += (present.empty() ? "" : ", ") + std::string(name);
        if (!present.empty()) {
            details.push_back(fmt::sprintf("hardware encoders present: %s", present));
            details.push_back("  (as ffmpeg lists them; the render tries each one before it uses it)");
        } else {
            details.push_back("no NVIDIA hardware encoder found - the video step will fall back to");
            details.push_back("the CPU, which is far slower and may not satisfy the QA gate's codec check");
        }
    } else {
        details.push_back("could not list the encoders; check with:  ffmpeg -encoders");
    }
    // Looked up on its own, with its own setting, so a working ffmpeg does not imply that this one
    // is found.
    const std::string ffprobe = cfg.find_binary("ffprobe", "tools.ffprobe");
    details.push_back(fmt::sprintf(
        "ffprobe: %s",
        ffprobe.empty() ? std::string("NOT FOUND - the QA gate needs it to read the video") : ffprobe));
    if (ffprobe.empty()) {
        out.emplace_back(3, title, MISSING, std::move(details),
                         std::vector<std::string>{"Install the full ffmpeg build; ffprobe ships with it."},
                         "install ffprobe");
        return;
    }
    out.emplace_back(3, title, PASS, std::move(details));
}

// A configured path that exists wins and PATH is not searched. Failing that, a program on PATH
// still passes but carries advice, and only when both fail is the transcriber reported missing.
void check_transcriber(const config::Config& cfg, std::vector<Finding>& out) {
    const std::string title = "transcriber";
    // Trimmed, so a setting of blanks acts like an unset one and the search moves on to PATH.
    const std::string configured = kv::text::strip(cfg.get_text("transcribe.exe"));
    // Advice names the setting as the settings file in use spells it.
    const std::string key = config::key_name(cfg, "transcribe.exe");
    // Built before the outcome is known because these lines go into the details of a pass as well
    // as of a failure.
    const std::vector<std::string> reasons{
        "The verify loop is the whole point of the machine: it transcribes every chunk and",
        "compares it word for word with the script. Without a transcriber there is no check,",
        "only hope.",
        fmt::sprintf("It must run with model %s and compute type %s. A wrong compute type is the classic",
                     quoted(cfg.get("transcribe.model")), quoted(cfg.get("transcribe.compute_type"))),
        "silent failure - the GPU writes empty transcripts, every chunk then 'fails', and the",
        "machine regenerates all of them for hours and ends in the same place."};
    // Takes its own copy of the opening lines and adds the reasons after them. It holds reasons by
    // reference, so it must not outlive this function.
    auto with_reasons = [&reasons](std::vector<std::string> lines) {
        lines.insert(lines.end(), reasons.begin(), reasons.end());
        return lines;
    };
    if (exists(configured)) {
        std::vector<std::string> details = with_reasons({fmt::sprintf("path: %s", configured)});
        details.push_back("(this check does not run it - running it would load the model)");
        out.emplace_back(4, title, PASS, std::move(details));
        return;
    }
    // Two names are tried in turn; the second is asked for only when the first is not on PATH.
    std::optional<fs::path> found = kv::proc::which("faster-whisper-xxl");
    if (!found) found = kv::proc::which("whisper-faster-xxl");
    if (found) {
        // A pass with a fix attached: run() looks only at the status, so this advice does not keep
        // the machine from being ready.
        out.emplace_back(
            4, title, PASS,
            with_reasons({fmt::sprintf("path: %s (found on PATH)", found->string()),
                          fmt::sprintf("NOTE: %s in config.json is %s", key, kv::text::repr(configured))}),
            std::vector<std::string>{fmt::sprintf("Set %s in config.json to this path so the config", key),
                                     fmt::sprintf("and the tools agree:  %s", found->string())},
            "record the transcriber path in config.json");
        return;
    }
    out.emplace_back(
        4, title, MISSING,
        with_reasons({fmt::sprintf("not at %s (%s) and not on PATH", key, kv::text::repr(configured))}),
        std::vector<std::string>{
            "Put faster-whisper-xxl on PATH (episode setup and kv_install look for it there),",
            fmt::sprintf("or set %s in your settings to your transcriber program,", key),
            "then run  episode doctor  again."},
        "install the transcriber and record its path");
}

}  // namespace kvbase::doctor
