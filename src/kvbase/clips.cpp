/*
 * Turns an audio file into a mono WAV by running ffmpeg as a child process, and answers with text:
 * empty for success, a sentence for failure. The child's error lines are gathered as they come, so
 * that the last of them can explain a failure. A second form takes the length as text, parses it
 * and hands the number to the first.
 */
#include "kvbase/clips.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/quiet.h"
#include "kvbase/runner.h"

namespace kvbase::clips {

namespace {

// 120 reads "120", 0.5 reads "0.5".
std::string seconds_text(double s) {
    if (s == static_cast<double>(static_cast<long long>(s))) return std::to_string(static_cast<long long>(s));
    return kv::text::float_str(s);
}

}  // namespace

std::string convert_to_wav(const std::string& ffmpeg, const std::string& src, const std::string& dst,
                           double keep_seconds, double timeout) {
    std::vector<std::string> argv = {
        ffmpeg, "-y", "-loglevel", "error",     "-i", src, "-t", kv::text::float_str(keep_seconds),
        "-ac",  "1",  "-c:a",      "pcm_s16le", dst};
    kv::proc::Options opts;
    opts.output = kv::proc::Output::Separate;
    opts.input = kv::proc::Input::Null;
    // Set before the child starts, so reading and waiting share one allowance: 100 of 120 seconds
    // spent reading leave 20 for the exit.
    kv::proc::Deadline deadline = kv::proc::after(timeout);
    std::string errors;
    std::optional<int> code;
    try {
        kv::proc::Child child = quiet::popen(argv, opts);
        while (true) {
            kv::proc::ReadResult r = child.read_line(deadline);
            if (r.status == kv::proc::ReadStatus::Timeout) break;
            // The end of the output is not yet the exit, so the wait below still has to fetch the
            // code.
            if (r.status == kv::proc::ReadStatus::Eof) break;
            if (r.stream == kv::proc::Stream::Err) {
                errors += r.text;
                errors += '\n';
            }
        }
        code = child.wait_for(deadline);
        if (!code) {
            child.kill();
            return "ffmpeg could not be run: Command '" + runner::quote(argv) + "' timed out after " +
                   seconds_text(timeout) + " seconds";
        }
    } catch (const kv::proc::StartError& e) {
        return std::string("ffmpeg could not be run: ") + std::strerror(e.error_number());
    }
    // Exit code 0 alone is not enough: the file must also be there, or the caller would be told of
    // a clip that does not exist.
    if (*code == 0 && kv::fs::is_file(dst)) return "";
    std::string tail = kv::text::strip(errors);
    if (kv::text::len(tail) > ERROR_TAIL_CHARS)
        tail = kv::text::slice(tail, -static_cast<std::int64_t>(ERROR_TAIL_CHARS));
    return "ffmpeg could not read that file: " + (tail.empty() ? std::string("no output") : tail);
}

std::string convert_to_wav(const std::string& ffmpeg, const std::string& src, const std::string& dst,
                           const std::string& keep_seconds, double timeout) {
    auto parsed = kv::text::parse_float(keep_seconds);
    if (!parsed) throw std::invalid_argument(parsed.error);
    return convert_to_wav(ffmpeg, src, dst, *parsed, timeout);
}

}  // namespace kvbase::clips
