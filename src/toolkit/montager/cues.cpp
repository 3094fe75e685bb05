/*
 * Reads subtitle files and the episode's script into timed cues and chunk texts. all_cues first
 * takes the subtitles of the whole film: they are mended on disk, parsed, rid of impossible cues
 * and stretched to the mastered narration. When that leaves nothing, the cues of the single chunks
 * are moved to their starts and merged. Chunk cues and script texts are read on first use and kept
 * in mod(), so a later change to those files is not seen while the cached value stands.
 */
#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/episode_files.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/common/language.h"
#include "toolkit/common/wav_dur.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"
#include "toolkit/submend/diagnosis.h"
#include "toolkit/submend/srt.h"

namespace montager {
namespace fs = std::filesystem;
namespace text = kv::text;

void detail::say(const std::string& line) {
    // The encoder threads print too: each line goes out whole.
    static std::mutex console;
    std::lock_guard hold(console);
    std::cout << line << '\n' << std::flush;
}

namespace {

// The whole file as lines: undecodable bytes dropped, split at every line break. None when it cannot be read.
std::optional<std::vector<std::string>> srt_lines(const fs::path& path) {
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return std::nullopt;
    return text::splitlines(text::drop_invalid_utf8(*bytes));
}

// A cue is found by its "-->" line, so the counter above it needs no parsing. The lines
// "00:00:01,000 --> 00:00:02,500", "Hello", "there" and a blank one give {1.0, 2.5, "Hello
// there"}.
std::vector<Cue> cues_of(const std::vector<std::string>& lines) {
    std::vector<Cue> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (line.find("-->") == std::string::npos) {
            ++i;
            continue;
        }
        const auto halves = text::split(line, "-->");
        const auto start = _srt_time(halves[0]);
        // Anything after the end time that spoils it, such as "00:00:02,500 X1:10" with its fourth
        // field, costs the end and not the cue: it then lasts three seconds from its start.
        const auto end = halves.size() > 1 ? _srt_time(halves[1]) : std::nullopt;
        std::string words;
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            std::string t = text::strip(lines[j]);
            if (t.empty()) break;
            if (!words.empty()) words += ' ';
            words += t;
        }
        // j is at least i + 1 here, so the loop moves on even when a cue has no text.
        i = j;
        // A cue without a start is dropped with its text lines, so they never join the next cue.
        if (start) out.push_back({*start, end ? *end : *start + 3.0, std::move(words)});
    }
    return out;
}

// The script as the planner wrote it: UTF-8, a byte-order mark allowed. Throws for other bytes; nothing when
// it cannot be read.
std::optional<std::string> read_script(const fs::path& path) {
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes) return std::nullopt;
    std::string_view t = *bytes;
    // Left in, the mark would become part of the script's first line.
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    if (!text::is_valid_utf8(t)) throw std::runtime_error(path.string() + " is not UTF-8 text");
    return std::string(t);
}

// Noise out and the script's words in, in place. Any failure ends the mending where it stands.
void mend(const std::string& path) {
    if (toolkit::left_out("submend")) return;
    const Module& m = mod();
    try {
        // The noise goes first, so the script's words are matched against real speech alone.
        // Without a readable script this first step still stands.
        const auto dropped = submend::clean_srt_file(path);
        if (!dropped.empty())
            detail::say(fmt::format("  subtitles: {} cue(s) of transcriber noise removed from {}",
                                    dropped.size(), kv::episode_files::FINAL_SRT));
        const std::string script_path = m.EP_DIR + "/script.txt";
        if (!kv::fs::exists(script_path)) return;
        const auto script = read_script(script_path);
        if (!script) return;
        // The subtitles here run over the whole film, so the chunks are joined into one text to
        // match.
        const auto changed = submend::script_srt_file(path, text::join(" ", submend::split_chunks(*script)));
        if (changed && !changed->empty())
            detail::say(fmt::format("  subtitles: {} cue(s) now say the script's words", changed->size()));
    } catch (const kv::Interrupted&) {
        // Caught ahead of the general handler, so that an interrupt ends the run instead of being
        // swallowed as a failed mending.
        throw;
    } catch (const std::exception&) {
    }
}

// The mastered narration over the joined one; 1.0 without a master or when either cannot be measured.
double stretch() {
    const Module& m = mod();
    const std::string joined = m.OUTPUT + "/" + kv::episode_files::FINAL_WAV;
    if (!kv::fs::exists(joined) || m.AUDIO == joined) return 1.0;
    try {
        const double audio = wav_dur(m.AUDIO);
        const double base = wav_dur(joined);
        // A master of 606 s over a joined track of 600 s gives 1.01, which moves a cue at 100 s to
        // 101 s. The test keeps an empty joined track from dividing by zero.
        if (base > 0) return audio / base;
    } catch (const std::exception&) {
    }
    return 1.0;
}

}  // namespace

double wav_dur(const fs::path& p) {
    return toolkit::wav_dur(p);
}

// "00:01:02,500" gives 62.5. All three fields are required, so "01:02,5" is refused, but their
// ranges are not checked: "00:75:00" is 4500 seconds.
std::optional<double> _srt_time(std::string_view tok) {
    const auto fields = text::split(text::replace(text::strip(tok), ",", "."), ":");
    if (fields.size() != 3) return std::nullopt;
    const auto h = text::parse_int(fields[0]);
    const auto mi = text::parse_int(fields[1]);
    const auto s = text::parse_float(fields[2]);
    // An infinite or undefined second would put a cue at infinity and break every later time order.
    if (!h || !mi || !s || !std::isfinite(*s)) return std::nullopt;
    return static_cast<double>(*h) * 3600 + static_cast<double>(*mi) * 60 + *s;
}

std::vector<Cue> _parse_srt(const fs::path& path) {
    const auto lines = srt_lines(path);
    return lines ? cues_of(*lines) : std::vector<Cue>{};
}

const std::vector<Cue>& _srt_cues(int chunk) {
    Module& m = mod();
    if (auto it = m.CUE_CACHE.find(chunk); it != m.CUE_CACHE.end()) return it->second;
    const std::string path = m.SRT_DIR + "/" + fmt::sprintf("%02d.srt", chunk);
    std::vector<Cue> cues;
    // A missing file is cached as an empty list too, so the disk is not asked again for that
    // chunk.
    if (kv::fs::exists(path)) cues = _parse_srt(path);
    return m.CUE_CACHE.emplace(chunk, std::move(cues)).first->second;
}

const std::vector<std::string>& _chunk_texts() {
    Module& m = mod();
    // An absent script counts as an empty one. One that is not UTF-8 throws from here, unlike in
    // mend, and leaves the cache unset.
    if (!m.TEXTS) m.TEXTS = submend::split_chunks(read_script(m.EP_DIR + "/script.txt").value_or(""));
    return *m.TEXTS;
}

const std::map<long long, std::string>& _chunk_texts_by_number() {
    // The pattern takes in the whole header line, so a title after the number stays out of the
    // text: "CHUNK 3 - intro" followed by "Hello." gives 3 -> "Hello.". Words before the first
    // header belong to no chunk.
    static const kv::re::Pattern HEADER{R"(^\s*CHUNK\s+(\d+).*$)", kv::re::I | kv::re::M};
    Module& m = mod();
    if (!m.TEXTS_BY_NUMBER) {
        const std::string script = read_script(m.EP_DIR + "/script.txt").value_or("");
        std::map<long long, std::string> out;
        const auto headers = HEADER.finditer(script);
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const auto from = static_cast<std::size_t>(headers[i].end());
            const std::size_t to = i + 1 < headers.size() ? static_cast<std::size_t>(headers[i + 1].start()) : script.size();
            // emplace keeps the first text when a number comes twice.
            if (const auto n = text::parse_int(headers[i].group(1)))
                out.emplace(*n, text::strip(std::string_view(script).substr(from, to - from)));
        }
        m.TEXTS_BY_NUMBER = std::move(out);
    }
    return *m.TEXTS_BY_NUMBER;
}

// Counts runs of word characters and apostrophes: "don't stop" is two words, "rock-n-roll" three.
// Both branches must agree, since all_cues judges the speed of speech by this number.
int _cue_words(std::string_view t) {
    static const kv::re::Pattern WORD{R"([\w']+)"};
    // Most cues are ASCII, where a word character is a letter, a digit or "_"; the rest go to the pattern.
    if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        auto word = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '\'';
        };
        int n = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (word(t[i]) && (i == 0 || !word(t[i - 1]))) ++n;
        return n;
    }
    int n = 0;
    std::size_t pos = 0;
    while (pos < t.size()) {
        const auto hit = WORD.search(t, pos);
        if (!hit) break;
        ++n;
        pos = static_cast<std::size_t>(hit->end());
    }
    return n;
}

std::vector<Cue> all_cues(const std::map<int, double>& starts, double scale) {
    const Module& m = mod();
    const std::string whole = m.OUTPUT + "/" + kv::episode_files::FINAL_SRT;
    if (kv::fs::exists(whole)) {
        mend(whole);
        std::vector<Cue> cues = _parse_srt(whole);
        // Drops cues whose words could not be spoken in their time; six words in 1.5 s are 4 a
        // second, held against SPEECH_WPS. The length is tested first, so the division sees a
        // positive one. Cues without words stay.
        std::erase_if(cues, [](const Cue& c) {
            const int words = _cue_words(c.text);
            return words > 0 && (c.end <= c.start || words / (c.end - c.start) > SPEECH_WPS);
        });
        if (!cues.empty()) {
            // These times belong to the joined narration, so they take the measured ratio; starts
            // and scale serve the chunk route below.
            const double s = stretch();
            for (Cue& c : cues) {
                c.start *= s;
                c.end *= s;
            }
            return cues;
        }
    }
    std::vector<Cue> out;
    // Chunk times count from the chunk's own start: base 120, a cue at 3 s and scale 1.01 give
    // 124.23.
    for (const auto& [chunk, base] : starts)
        for (const Cue& c : _srt_cues(chunk))
            out.push_back({(base + c.start) * scale, (base + c.end) * scale, c.text});
    // Neighbouring chunks can overlap in time; a stable sort keeps cues with equal starts in chunk
    // order.
    std::stable_sort(out.begin(), out.end(), [](const Cue& a, const Cue& b) { return a.start < b.start; });
    return out;
}

}  // namespace montager
