/*
 * Turns loose prose into numbered narration chunks. drop_stage_lines takes out lines that are not
 * spoken, as_chunks makes one chunk of each paragraph, and split_long_chunks recuts an episode's
 * narration file in place. The text functions split on plain newlines after unix_lines, and both
 * chunk writers go through chunks_text, so numbering and layout are the same whichever path a
 * script took.
 */
#include "ui/paste/text.h"

#include <unicode/uchar.h>

#include <system_error>

#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/write_paste.h"
#include "ui/paste/narration.h"

namespace ui::paste {
namespace {

namespace re = kv::re;

// The cue word must open the line and a colon must follow it: "MUSIC: low drone" matches, "Music
// filled the hall." does not.
const re::Pattern& stage_note() {
    static const re::Pattern p(
        R"(^\s*(?:SFX|FX|SOUND(?:\s+EFFECTS?)?|MUSIC|AMBIENCE|AMBIENT|SCENE|VISUALS?|B-?ROLL|ON[- ]SCREEN|)"
        R"(TITLE CARD|CUT TO|FADE (?:IN|OUT)|TRANSITION)\b[^:\n]*:.*$)",
        re::I);
    return p;
}
// Matches only the label and the space after it, so the end of the match is where the speech
// begins: "Narrator (softly): We wait." leaves "We wait."
const re::Pattern& speaker() {
    static const re::Pattern p(
        R"(^\s*(?:NARRATOR|NARRATION|VOICE[- ]?OVER|V\.?O\.?|HOST|PRESENTER)\s*(?:\([^)]*\))?\s*:\s*)",
        re::I);
    return p;
}
// The whole line must be one bracketed remark. "[door slams]" matches, while "[pause] He ran."
// stays as speech.
const re::Pattern& bracketed() {
    static const re::Pattern p(R"(^\s*[\[(](?:[^\])]*)[\])]\s*$)");
    return p;
}
// At most two words may follow the keyword, then one closing mark: "Chapter 2:" matches, "Part of
// the plan was gone" does not.
const re::Pattern& chapter() {
    static const re::Pattern p(R"(^\s*(?:CHAPTER|PART|ACT)\s+[\w-]+(?:\s+[\w-]+)?\s*[:.\-]?\s*$)", re::I);
    return p;
}
const re::Pattern& chunk_line() {
    static const re::Pattern p(R"(^CHUNK\s+\d+$)");
    return p;
}
const re::Pattern& paragraph_break() {
    static const re::Pattern p(R"(\n\s*\n)");
    return p;
}

constexpr std::size_t HEADING_MAX_WORDS = 12;
// A line in capitals with fewer words than this is a heading only if it does not end like a
// sentence: "THE END" is one, "NO!" is speech, and "THE LAST NIGHT." has three words and is one
// again.
constexpr std::size_t HEADING_WORDS = 3;

bool sentence_end(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026' || c == U'"' || c == U'\u201D';
}

std::vector<std::string> lines_of(std::string_view text) {
    return kv::text::split(unix_lines(text), "\n");
}

std::string collapsed(std::string_view text) {
    return kv::text::join(" ", kv::text::split(text));
}

}  // namespace

std::string unix_lines(std::string_view text) {
    // The pair must be replaced first. Replacing the lone return first would turn each "\r\n" into
    // two newlines, which as_chunks would take for a paragraph break.
    return kv::text::replace(kv::text::replace(text, "\r\n", "\n"), "\r", "\n");
}

bool is_heading(std::string_view line) {
    const std::string s = kv::text::strip(line);
    if (s.empty()) return false;
    if (chapter().match(s)) return true;
    const std::u32string cps = kv::text::to_code_points(s);
    bool letters = false;
    for (const char32_t c : cps) {
        if (!kv::text::is_alpha_char(c)) continue;
        // One lowercase letter is enough to make the line speech. Digits and punctuation are
        // skipped, and a line without letters, such as "1984", is no heading.
        if (u_isULowercase(static_cast<UChar32>(c))) return false;
        letters = true;
    }
    if (!letters) return false;
    const std::size_t words = kv::text::split(s).size();
    if (words > HEADING_MAX_WORDS) return false;
    return words >= HEADING_WORDS || !sentence_end(cps.back());
}

// The count covers the lines removed and also those that only lost a speaker label.
std::pair<std::string, int> drop_stage_lines(std::string_view text) {
    std::vector<std::string> kept;
    int count = 0;
    for (auto& line : lines_of(text)) {
        const std::string s = kv::text::strip(line);
        // Tested first because "CHUNK 3" and "=== SCRIPT ===" are all capitals and is_heading
        // would drop them. Blank lines stay so that paragraph breaks survive.
        if (s.empty() || chunk_line().fullmatch(s) || s.starts_with("===")) {
            kept.push_back(std::move(line));
        } else if (stage_note().match(s) || bracketed().match(s) || is_heading(s)) {
            ++count;
        } else if (const auto label = speaker().match(s)) {
            ++count;
            std::string spoken =
                kv::text::strip(std::string_view(s).substr(static_cast<std::size_t>(label->end())));
            // A label alone on its line, such as "Narrator:", is counted but leaves no empty line
            // behind.
            if (!spoken.empty()) kept.push_back(std::move(spoken));
        } else {
            kept.push_back(std::move(line));
        }
    }
    return {kv::text::join("\n", kept), count};
}

// Each body is collapsed to a single line, so nothing inside it can stand as a header line of its
// own. Numbers start at 1 in the order given.
std::string chunks_text(const std::vector<std::string>& bodies) {
    std::string out;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        out += "CHUNK " + std::to_string(i + 1) + "\n" + collapsed(bodies[i]) + "\n\n";
    return out;
}

std::string as_chunks(std::string_view text) {
    const std::string whole = kv::text::strip(unix_lines(text));
    if (whole.empty()) return "";
    std::vector<std::string> paragraphs;
    for (auto& piece : paragraph_break().split(whole))
        if (!kv::text::strip(piece).empty()) paragraphs.push_back(std::move(piece));
    // Text with no blank line at all is cut by line instead: "a\nb" gives two chunks, while
    // "a\nb\n\nc" gives "a b" and "c".
    if (paragraphs.size() == 1 && paragraphs.front().find('\n') != std::string::npos) {
        const std::string one = std::move(paragraphs.front());
        paragraphs.clear();
        for (auto& line : kv::text::split(one, "\n"))
            if (!kv::text::strip(line).empty()) paragraphs.push_back(std::move(line));
    }
    std::vector<std::string> bodies;
    for (const auto& p : paragraphs)
        if (std::string body = collapsed(p); !body.empty()) bodies.push_back(std::move(body));
    return chunks_text(bodies);
}

// A missing output folder means no audio. Only the folder's own entries are looked at, and the
// name is lowered first, so "Take1.WAV" counts as audio.
bool no_audio_yet(const std::filesystem::path& ep_dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(ep_dir / "output", ec);
    if (ec) return true;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return true;
        if (kv::text::lower(it->path().filename().string()).ends_with(".wav")) return false;
    }
    return true;
}

int split_long_chunks(const core::World& world, int number, std::string_view topic) {
    namespace G = kvbase::write_gates;
    const std::filesystem::path ep_dir = world.episode_dir(number);
    const std::string script = narration_script(world, number).first;
    // Recutting renumbers chunks: when chunk 2 is split, the old chunk 3 becomes chunk 4. It is
    // therefore done only while the output folder holds no .wav file.
    if (script.empty() || !no_audio_yet(ep_dir)) return 0;
    const G::Rechunked cut = G::rechunk(G::parse_chunks(script).bodies);
    if (cut.split_count == 0 && cut.merged_count == 0) return 0;
    // The file is rebuilt whole, with a header made from the number and topic and the chunks
    // numbered again from 1. Only the chunk bodies are carried over from the old file.
    const std::string text = kvbase::write_paste::fill_narration_header(number, std::string(topic)) + "\n" +
                             chunks_text(cut.bodies);
    kv::fs::atomic_write(kvbase::write_paste::narration_path(ep_dir), text);
    return cut.split_count + cut.merged_count;
}

}  // namespace ui::paste
