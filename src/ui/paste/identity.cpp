/*
 * Draws two things from a pasted script: a short topic for a new episode, and a flat word list
 * that shows whether an episode already holds it. A topic comes from the first source that yields
 * one: the title line, the cleaned file name, then the opening words. For the comparison,
 * script_bodies reads the paste and an episode's narration through the same steps, so both sides
 * split into words alike. Failures in reading or parsing come back as empty results, not as
 * exceptions.
 */
#include "ui/paste/identity.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/numbers_words.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "ui/paste/attach.h"
#include "ui/paste/narration.h"

namespace ui::paste {

namespace {

namespace G = kvbase::write_gates;

// An apostrophe belongs to the word, so "don't" counts once, while a hyphen parts words and
// "well-known" counts twice.
const kv::re::Pattern& title_word() {
    static const kv::re::Pattern p("[A-Za-z0-9'][A-Za-z0-9']*");
    return p;
}

std::vector<std::string> lines_of(std::string_view text) {
    return kv::text::split(kv::text::replace(text, "\r", ""), "\n");
}

// The first `n` title words of the text joined by single blanks.
std::string first_words(std::string_view text, std::size_t n) {
    std::vector<std::string> words = title_word().findall(text);
    if (words.size() > n) words.resize(n);
    return kv::text::join(" ", words);
}

std::string cut80(std::string_view text) { return kv::text::slice(text, 0, 80); }

}  // namespace

bool generic_name(std::string_view name) {
    static const kv::re::Pattern word("[a-z]+|\\d+");
    const std::vector<std::string> words = word.findall(kv::text::lower(name));
    // Needed because all_of is true for an empty list, which would make a name without letters or
    // digits count as generic.
    if (words.empty()) return false;
    return std::all_of(words.begin(), words.end(), [](const std::string& w) {
        return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
               std::find(GENERIC_WORDS.begin(), GENERIC_WORDS.end(), w) != GENERIC_WORDS.end();
    });
}

std::string title_line(std::string_view text) {
    static const kv::re::Pattern chunk_line("(?i)^CHUNK\\s*\\d");
    static const kv::re::Pattern sentence_end("[.!?]\\s+\\S");
    for (const std::string& raw : lines_of(text)) {
        const std::string line = kv::text::strip(raw);
        // Blank and CHUNK lines are passed over; the first other line decides alone, and a refusal
        // returns "" without trying later lines.
        if (line.empty() || chunk_line.match(line)) continue;
        const std::size_t count = title_word().findall(line).size();
        // "Why Rome Fell" passes with three words; a line of eleven words, one ending in a full
        // stop, or "It fell. Nobody knew" is taken for narration.
        if (count < 1 || count > 10 || sentence_end.search(line) || line.ends_with('.')) return "";
        // The second strip removes a blank left before the mark: "Who built it ?" becomes "Who
        // built it".
        return kv::text::strip(kv::text::rstrip(line, "!?:"));
    }
    return "";
}

std::string topic_from_script(std::string_view text_in, std::string_view path_in) {
    try {
        std::string text(text_in);
        const std::string path = kv::text::strip(path_in);
        // Given text wins over the file here. A file that cannot be read leaves the text empty,
        // and its name can still supply the topic.
        if (!path.empty() && text.empty()) {
            // The title and the first chunk stand near the start; 4 bytes a code point at most.
            if (std::optional<std::string> head = read_page_head(path, 20000 * 4))
                text = kv::text::slice(*head, 0, 20000);
        }
        const std::string unfenced = kvbase::write_paste::strip_fences(text);
        if (std::string title = title_line(unfenced); !title.empty()) return cut80(title);

        if (!path.empty()) {
            std::string name = std::filesystem::path(path).stem().string();
            name = kv::text::strip(kv::re::sub("[_-]+", " ", name));
            // The blank required before each word keeps a name's first word: "rome_fell-final_v2"
            // becomes "rome fell", but "script final" shrinks only to "script", which the generic
            // test below then refuses.
            name = kv::text::strip(kv::re::sub("(\\s+" + std::string(FILE_WORDS) + ")+$", "", name, 0,
                                               kv::re::IGNORECASE));
            name = kv::re::sub("\\s{2,}", " ", name);
            const std::string lowered = kv::text::lower(name);
            const bool listed =
                std::find(GENERIC_NAMES.begin(), GENERIC_NAMES.end(), lowered) != GENERIC_NAMES.end();
            if (!name.empty() && !listed && !generic_name(name)) return cut80(name);
        }

        const G::Chunks chunks = G::parse_chunks(unfenced);
        std::string source;
        if (!chunks.bodies.empty()) {
            source = kv::text::strip(chunks.bodies.front());
        } else {
            // Without chunks, the first line that is not blank stands in for the first body.
            for (const std::string& line : lines_of(unfenced))
                if (!kv::text::strip(line).empty()) {
                    source = kv::text::strip(line);
                    break;
                }
        }
        return first_words(source, 8);
    } catch (...) {
        return "";
    }
}

namespace {

// The chunk bodies of a script read as the attach reads it; none when it holds no chunked script.
std::optional<std::vector<std::string>> script_bodies(std::string_view text_in, std::string_view path_in) {
    std::string text(text_in);
    const std::string path = kv::text::strip(path_in);
    // Here the path wins over the text, the reverse of topic_from_script, and an unreadable file
    // gives none instead of falling back to the text.
    if (!path.empty()) {
        std::optional<std::string> read = read_page_text(path);
        if (!read) return std::nullopt;
        text = std::move(*read);
    }
    const std::optional<std::string> from_header = from_first_header(script_of_answer(text));
    if (!from_header) return std::nullopt;
    return G::parse_chunks(*from_header).bodies;
}

// Writing digits out lets a copy with "7" match one with "seven".
std::vector<std::string> body_words(const std::string& body) {
    return kv::text::split(kvbase::numbers_words::digits_to_words(body));
}

}  // namespace

std::vector<std::string> script_words(std::string_view text, std::string_view path) {
    try {
        const std::optional<std::vector<std::string>> bodies = script_bodies(text, path);
        if (!bodies) return {};
        std::vector<std::string> words;
        // One flat list, so the same words cut into chunks at other places still compare equal.
        for (const std::string& body : *bodies)
            for (std::string& w : body_words(body)) words.push_back(std::move(w));
        return words;
    } catch (...) {
        return {};
    }
}

int same_script_as(const core::World& world, std::string_view text, std::string_view path) {
    const std::vector<std::string> wanted = script_words(text, path);
    // Without this, a paste with no words would match an episode whose bodies hold none, both
    // ending at position 0.
    if (wanted.empty()) return 0;
    for (int number : world.episode_numbers()) {
        const std::string held = narration_script(world, number).first;
        if (held.empty()) continue;
        // Compared chunk by chunk, so a season of near-copies is told apart at its first differing chunk.
        std::optional<std::vector<std::string>> bodies;
        try {
            // The empty path makes script_bodies use the held text; an episode whose script fails
            // to parse is skipped and the search goes on.
            bodies = script_bodies(held, "");
        } catch (...) {
            continue;
        }
        if (!bodies) continue;
        // Position in the wanted list, carried across the chunks and not reset for each body.
        std::size_t at = 0;
        bool same = true;
        for (const std::string& body : *bodies) {
            for (const std::string& w : body_words(body)) {
                if (at >= wanted.size() || wanted[at] != w) {
                    same = false;
                    break;
                }
                ++at;
            }
            if (!same) break;
        }
        // The length test refuses a held script that is only the beginning of the pasted one:
        // three matching words out of five leave the position at 3.
        if (same && at == wanted.size()) return number;
    }
    return 0;
}

}  // namespace ui::paste
