/*
 * Reads subtitle files into timed cues, removes cues spoken faster than a voice could, and
 * rewrites cue texts in the script's own wording. The three file operations share one path: the
 * text is read and normalised, split at blank lines into blocks, and each block is placed by its
 * time line, with blocks lacking a usable one left out. read_cues leaves the file alone, while
 * clean_srt_file and script_srt_file write it back, and do so only when something changed.
 */
#include "toolkit/submend/srt.h"

#include <algorithm>
#include <cmath>

#include "common/fs.h"
#include "common/text.h"
#include "toolkit/common/compare.h"
#include "toolkit/common/language.h"
#include "toolkit/common/matcher.h"
#include "toolkit/linguist/linguist.h"
#include "toolkit/submend/settings.h"

namespace submend {
namespace {

namespace text = kv::text;

const kv::re::Pattern& block_split() {
    static const kv::re::Pattern p{R"(\n\s*\n)"};
    return p;
}

const kv::re::Pattern& script_key_pattern() {
    static const kv::re::Pattern p{"[^a-z0-9]+"};
    return p;
}

// The blocks of a subtitle text, each as its non-blank lines.
std::vector<std::vector<std::string>> blocks_of(const std::string& t) {
    std::vector<std::vector<std::string>> out;
    for (const auto& block : block_split().split(t)) {
        std::vector<std::string> lines;
        for (auto& line : text::split(block, "\n"))
            if (!text::strip(line).empty()) lines.push_back(std::move(line));
        out.push_back(std::move(lines));
    }
    return out;
}

// Digits that parse_int gives no value for go through std::stod, so the result is a double.
double whole(const std::string& digits) {
    const auto v = text::parse_int(digits);
    return v ? static_cast<double>(*v) : std::stod(digits);
}

// Reads four groups in a row from `first`: hours, minutes, seconds, thousandths. "00:01:02,500"
// gives 62.5.
double seconds(const kv::re::Match& m, int first) {
    return whole(m.group(first)) * 3600 + whole(m.group(first + 1)) * 60 + whole(m.group(first + 2)) +
           whole(m.group(first + 3)) / 1000.0;
}

// A block's time line: its index among the lines and the two times; none when the block has no usable one.
struct TimeLine {
    std::size_t index = 0;
    double start_s = 0.0, end_s = 0.0;
};
std::optional<TimeLine> time_line(const std::vector<std::string>& lines) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find("-->") == std::string::npos) continue;
        const auto m = _TS().match(text::strip(lines[k]));
        // The first line with an arrow decides; when it does not parse, the block counts as having
        // no time line and later lines are not tried.
        if (!m) return std::nullopt;
        return TimeLine{k, seconds(*m, 1), seconds(*m, 5)};
    }
    return std::nullopt;
}

std::size_t words_in(std::string_view t) { return toolkit::compare::norm(t).size(); }

void write_text(const std::filesystem::path& path, const std::string& content) {
    kv::fs::AtomicWriteOptions o;
    o.temp_suffix = ".submend.tmp";
    kv::fs::atomic_write(path, content, o);
}

}  // namespace

const kv::re::Pattern& _TS() {
    // Groups 1 to 4 are the start and 5 to 8 the end, which is why time_line passes 1 and 5 to
    // seconds().
    static const kv::re::Pattern p{R"((\d+):(\d+):(\d+)[,.](\d+)\s*-->\s*(\d+):(\d+):(\d+)[,.](\d+))"};
    return p;
}

std::optional<std::string> _read_srt_text(const std::filesystem::path& path, std::string* why) {
    auto bytes = kv::fs::read_bytes(path, why);
    if (!bytes) return std::nullopt;
    return text::strip(kv::fs::universal_newlines(text::drop_invalid_utf8(*bytes)));
}

ReadCues read_cues(const std::filesystem::path& path) {
    ReadCues out;
    std::error_code ec;
    // A missing file means no cues, but one that exists and cannot be read throws below, so the
    // two cases stay distinct for the caller.
    if (!std::filesystem::exists(path, ec)) return out;
    std::string why;
    const auto t = _read_srt_text(path, &why);
    if (!t) throw std::runtime_error(why);
    const double max_wps = settings().MAX_WPS;
    for (const auto& lines : blocks_of(*t)) {
        const auto tl = time_line(lines);
        if (!tl) continue;
        std::vector<std::string> parts;
        for (const auto& line : lines) {
            if (line.find("-->") != std::string::npos) continue;
            const std::string s = text::strip(line);
            // Drops the cue number, along with any other line of digits alone.
            if (text::isdigit(s)) continue;
            parts.push_back(s);
        }
        Cue cue{tl->start_s, tl->end_s, text::strip(text::join(" ", parts))};
        if (cue.text.empty()) continue;
        const auto n = words_in(cue.text);
        // At a limit of 7, eight words in one second are dropped and seven stay. A cue whose end
        // is not after its start has no rate and is kept here, unlike in clean_srt_file.
        if (n > 0 && cue.end_s > cue.start_s && static_cast<double>(n) / (cue.end_s - cue.start_s) > max_wps)
            out.dropped.push_back(std::move(cue));
        else
            out.cues.push_back(std::move(cue));
    }
    // Stable, so cues with the same start keep their order in the file.
    std::stable_sort(out.cues.begin(), out.cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start_s < b.start_s; });
    return out;
}

std::string cue_text(const std::vector<Cue>& cues) {
    std::string out;
    for (std::size_t k = 0; k < cues.size(); ++k) {
        if (k) out += ' ';
        out += cues[k].text;
    }
    return out;
}

// Returns the cues removed. An empty result means that nothing was dropped or the file could not
// be read, and in both cases nothing is written.
std::vector<Cue> clean_srt_file(const std::filesystem::path& path, std::optional<double> max_wps) {
    const double limit = max_wps.value_or(settings().MAX_WPS);
    const auto t = _read_srt_text(path);
    if (!t) return {};
    std::vector<Cue> dropped;
    std::vector<std::pair<std::string, std::vector<std::string>>> kept;
    for (const auto& lines : blocks_of(*t)) {
        const auto tl = time_line(lines);
        if (!tl) continue;
        std::vector<std::string> body, parts;
        for (std::size_t k = tl->index + 1; k < lines.size(); ++k) {
            // The body keeps its line breaks for writing back, while the parts are joined into one
            // line for counting words.
            body.push_back(text::rstrip(lines[k]));
            parts.push_back(text::strip(lines[k]));
        }
        const std::string said = text::strip(text::join(" ", parts));
        const auto n = words_in(said);
        const double span = tl->end_s - tl->start_s;
        // The time test comes first so that a zero span is never divided by. A cue without words
        // is kept whatever its times.
        if (n > 0 && (tl->end_s <= tl->start_s || static_cast<double>(n) / span > limit))
            dropped.push_back({tl->start_s, tl->end_s, said});
        else
            kept.emplace_back(text::strip(lines[tl->index]), std::move(body));
    }
    if (dropped.empty()) return {};
    std::vector<std::string> blocks;
    // Numbers are given afresh, so the removed cues leave no holes in the sequence.
    for (std::size_t k = 0; k < kept.size(); ++k)
        blocks.push_back(std::to_string(k + 1) + "\n" + kept[k].first + "\n" + text::join("\n", kept[k].second) +
                         "\n");
    write_text(path, text::join("\n", blocks));
    return dropped;
}

// "Don't," becomes "dont", and a token of punctuation alone becomes empty, which the callers of
// the key skip.
std::string _script_key(std::string_view tok) { return script_key_pattern().sub("", text::lower(tok)); }

// None means the file was left alone because it was unreadable, had no words to compare or agreed
// too little with the script. An empty list means it already matched; otherwise each pair is a
// cue's old and new text.
std::optional<TextPairs> script_srt_file(const std::filesystem::path& path, std::string_view script_text) {
    const auto t = _read_srt_text(path);
    if (!t) return std::nullopt;
    const toolkit::Language& l = toolkit::language();
    const bool other = l.other;
    const auto tokens = [&](std::string_view s) {
        return other ? linguist::surface_tokens(s, l.lang) : text::split(s);
    };
    const auto key = [&](std::string_view tok) { return other ? linguist::key(tok, l.lang) : _script_key(tok); };
    const std::string sep = other ? linguist::sep(l.lang) : " ";

    std::vector<std::pair<std::string, std::string>> blocks;  // (time line, cue text)
    for (const auto& lines : blocks_of(*t)) {
        const auto tl = time_line(lines);
        if (!tl) continue;
        std::vector<std::string> parts;
        for (std::size_t k = tl->index + 1; k < lines.size(); ++k) parts.push_back(text::strip(lines[k]));
        blocks.emplace_back(text::strip(lines[tl->index]), text::strip(text::join(" ", parts)));
    }

    // ref runs parallel to ref_keys, and owner to hyp_keys. Matching uses the keys, but the tokens
    // in ref are what gets written, so the script's case and punctuation reach the subtitles.
    std::vector<std::string> ref, ref_keys, hyp_keys;
    std::vector<std::size_t> owner;
    for (auto& tok : tokens(script_text)) {
        auto k = key(tok);
        if (k.empty()) continue;
        ref.push_back(std::move(tok));
        ref_keys.push_back(std::move(k));
    }
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (const auto& tok : tokens(blocks[b].second)) {
            auto k = key(tok);
            if (k.empty()) continue;
            hyp_keys.push_back(std::move(k));
            owner.push_back(b);
        }
    if (ref.empty() || hyp_keys.empty()) return std::nullopt;

    const toolkit::matcher::SequenceMatcher sm(ref_keys, hyp_keys, false);
    const auto ops = sm.opcodes();
    std::size_t matched = 0;
    for (const auto& op : ops)
        if (op.tag == toolkit::matcher::Tag::Equal) matched += op.i2 - op.i1;
    // The share is taken of the heard words, not of the script: at 0.6, five matches among ten
    // heard words are too few and seven are enough.
    if (static_cast<double>(matched) < settings().SCRIPT_SRT_FLOOR * static_cast<double>(hyp_keys.size()))
        return std::nullopt;

    // A negative setting would turn into a huge unsigned gap, so it is raised to 0 first.
    const auto gap = static_cast<std::size_t>(std::max(0, settings().SCRIPT_SRT_GAP));
    std::vector<std::vector<std::string>> out(blocks.size());
    for (const auto& op : ops) {
        using toolkit::matcher::Tag;
        // Words heard but absent from the script belong to no script token and so vanish from the
        // cue.
        if (op.tag == Tag::Insert) continue;
        if (op.tag == Tag::Delete) {
            if (op.i2 - op.i1 > gap) continue;
            // A short missed run joins the cue of the heard word just before it, or the first
            // heard word's cue when it opens the script.
            auto& into = out[owner[op.j1 == 0 ? 0 : op.j1 - 1]];
            into.insert(into.end(), ref.begin() + static_cast<std::ptrdiff_t>(op.i1),
                        ref.begin() + static_cast<std::ptrdiff_t>(op.i2));
            continue;
        }
        const std::size_t n = op.i2 - op.i1, m = op.j2 - op.j1;
        // Spreads n script words evenly over m heard ones, in order: four over two take heard
        // words 0, 0, 1, 1, and equal counts pair one to one.
        for (std::size_t k = 0; k < n; ++k)
            out[owner[op.j1 + std::min(k * m / n, m - 1)]].push_back(ref[op.i1 + k]);
    }

    TextPairs changed;
    std::vector<std::string> texts(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        texts[b] = text::join(sep, out[b]);
        // Compared for every cue, so one that lost all its words is reported with an empty new
        // text.
        if (texts[b] != blocks[b].second) changed.emplace_back(blocks[b].second, texts[b]);
    }
    if (changed.empty()) return changed;
    std::vector<std::string> formatted;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // A cue left without words is not written, and the numbering follows the blocks written so
        // far rather than b.
        if (out[b].empty()) continue;
        formatted.push_back(std::to_string(formatted.size() + 1) + "\n" + blocks[b].first + "\n" + texts[b] + "\n");
    }
    write_text(path, text::join("\n", formatted));
    return changed;
}

}  // namespace submend
