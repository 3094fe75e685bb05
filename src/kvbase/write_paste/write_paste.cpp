/*
 * Drives the paste loop of the write step from what lies on disk. run() reads the package, first
 * takes over a complete script found in the narration file, then asks next_stage() what is open: a
 * waiting reply goes through accept(), which checks and saves it, and without one write_pair()
 * lays the prompt and reply files and Paused ends the run. With no stage open, finish() runs the
 * gates and has the package written. The Package passed along and the member shape are the shared
 * state; shape has to fit the script's chunk count before parts are split or gates run.
 */
#include "kvbase/write_paste.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <system_error>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/interrupt.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/autoplan.h"
#include "kvbase/config.h"
#include "kvbase/errors.h"
#include "kvbase/genre_profile.h"
#include "kvbase/script_reading.h"
#include "kvbase/write_prompts.h"

namespace kvbase::write_paste {

namespace fs = std::filesystem;
namespace G = kvbase::write_gates;
namespace PR = kvbase::write_prompts;
using errors::KVError;
using PR::thousands;
using PR::truthy;

// Both outer rule rows matter to reply_text(). It keeps what stands below the last row, so the
// closing one keeps this help text from being read as the script; when nothing stands below, it
// falls back to the lines above the first row, and here there are none, so an untouched
// placeholder reads as empty.
const char* const NARRATION_HEADER =
    "%(rule)s\n"
    "  EPISODE %(number)d - THE NARRATION SCRIPT\n"
    "  %(topic)s\n"
    "%(rule)s\n"
    "\n"
    "  THIS FILE IS WHERE THE SCRIPT LIVES. Right now it is empty.\n"
    "\n"
    "  To fill it, run:\n"
    "\n"
    "      episode write %(number)d\n"
    "\n"
    "  That prints a prompt for you to copy into any AI chat, and tells you exactly\n"
    "  where to paste the reply back. Each part you paste in is checked and then\n"
    "  added to this file, so you can watch the script grow here.\n"
    "\n"
    "  If you already have a finished script, you can paste the WHOLE thing in here\n"
    "  yourself - below this block - and run  episode write %(number)d  again. It can be\n"
    "  any length, from one chunk up. Split it into chunks of a few sentences each,\n"
    "  every chunk starting with a line reading  CHUNK 1, CHUNK 2 and so on.\n"
    "  Everything after this follows the script.\n"
    "\n"
    "%(rule)s\n";

namespace {

// How a narration of words without any CHUNK line is described.
constexpr const char* NO_CHUNK_LINE = "but no CHUNK line";

// Where a pasted narration without any CHUNK line is kept before the file is rewritten.
constexpr const char* NARRATION_BACKUP_SUFFIX = ".bak";

const std::string INDENT = "       ";  // progress lines stand seven spaces in

std::string str(long long n) {
    return std::to_string(n);
}

// Writes the whole file through a temporary file and a rename, so a run stopped halfway leaves the old file
// whole (an editor holding it open keeps its own copy here, and reloads).
void write_in_place(const fs::path& path, const std::string& bytes, unsigned mode) {
    kv::fs::AtomicWriteOptions o;
    o.mode = mode;
    kv::fs::atomic_write(path, bytes, o);
}

// A name beside `path` for a copy kept at this moment: the stamp goes before `suffix` (or before the
// extension when `suffix` is empty), and an earlier copy of the same second is never overwritten.
fs::path stamped_beside(const fs::path& path, const std::string& suffix) {
    const std::string stamp = kv::clock::stamp("%Y%m%d-%H%M%S");
    // A taken name moves on to the next number: a.txt with suffix .bak gives a.txt.STAMP.bak, then
    // a.txt.STAMP-2.bak. With an empty suffix the extension stays last, as in a (kept STAMP).txt,
    // so the copy still opens as the same kind of file.
    for (int n = 1;; ++n) {
        const std::string tag = n == 1 ? stamp : stamp + "-" + std::to_string(n);
        fs::path p = suffix.empty() ? path.parent_path() / (path.stem().string() + " (kept " + tag + ")" +
                                                            path.extension().string())
                                    : fs::path(path.string() + "." + tag + suffix);
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
        if (!fs::exists(fs::symlink_status(p, ec))) return p;
    }
}

// True when `old` has a line with words on it that `fresh` does not have: something the buyer wrote.
bool holds_more_than(const std::string& old, const std::string& fresh) {
    // Lines are compared whole and exactly, and their order does not matter. An old file holding
    // A, B against a fresh A gives true; one holding just A, or A and blank lines, gives false. A
    // reply header laid for another step also counts as more, because its step line differs.
    const std::vector<std::string> mine = kv::text::split(fresh, "\n");
    for (const std::string& line : kv::text::split(old, "\n")) {
        if (kv::text::strip(line).empty()) continue;
        if (std::find(mine.begin(), mine.end(), line) == mine.end()) return true;
    }
    return false;
}

// Throws when the source cannot be read. refresh_narration(), write_pair() and plan_from_script()
// copy before they overwrite, so such a failure stops them with the original still in place.
void keep_copy(const fs::path& from, const fs::path& to) {
    auto bytes = kv::fs::read_bytes(from);
    if (!bytes)
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "cannot keep a copy of " + from.string());
    // A copy is readable by whoever may read what it copies, and no one else.
    struct stat st {};
    kv::fs::AtomicWriteOptions o;
    // The mask drops execute and special bits: a source of 0640 asks for 0640, one of 0755 asks
    // for 0644. When stat fails, the default mode of the options stands.
    if (::stat(from.c_str(), &st) == 0) o.mode = static_cast<unsigned>(st.st_mode) & 0666U;
    kv::fs::atomic_write(to, *bytes, o);
}

// Blanks around the row are ignored and 20 signs are enough, so a row that was indented or
// shortened on its way through an editor still counts. A row of 19, or one with another character
// among the signs, does not.
bool is_mark_line(const std::string& line) {
    std::string t = kv::text::strip(line);
    return t.size() >= 20 && t.find_first_not_of('=') == std::string::npos;
}

// Python's str.splitlines boundaries, on text whose CR and CR LF are already LF.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    // Valid UTF-8 decodes and encodes back to itself, so its lines are the bytes' own (no CR is left here).
    if (kv::text::is_valid_utf8(text)) return kv::text::splitlines(text);
    std::string cur;
    // Tells whether characters came after the last break, so a closing break adds no empty line:
    // a, LF gives one line, and a, LF, LF gives two.
    bool open = false;
    for (char32_t cp : kv::text::to_code_points(text)) {
        switch (cp) {
            case U'\n':
            case 0x0B:
            case 0x0C:
            case 0x1C:
            case 0x1D:
            case 0x1E:
            case 0x85:
            case 0x2028:
            case 0x2029:
                lines.push_back(cur);
                cur.clear();
                open = false;
                break;
            default:
                cur += kv::text::from_code_point(cp);
                open = true;
        }
    }
    if (open) lines.push_back(cur);
    return lines;
}

// Takes the widest stretch, from the first opener to the last closer, so nested brackets need no
// counting and words around the value fall away. Two separate objects with words between them make
// one stretch that does not parse, and the result is none.
std::optional<Json> parse_between(const std::string& t, char opener, char closer) {
    auto a = t.find(opener);
    auto b = t.rfind(closer);
    if (a == std::string::npos || b == std::string::npos || b <= a) return std::nullopt;
    auto r = kv::json::try_parse(std::string_view(t).substr(a, b - a + 1));
    if (!r) return std::nullopt;
    return r.value;
}

// part3 gives 3, and a tail that is no number gives 0, which satisfied() turns away with its k >=
// 1 test. substr(4) throws on a key shorter than four characters, so is_part_key() has to be asked
// first.
long long part_number(const std::string& key) {
    auto parsed = kv::text::parse_int(key.substr(4));
    return parsed ? static_cast<long long>(*parsed) : 0;
}

bool is_part_key(const std::string& key) {
    return key.rfind("part", 0) == 0;
}

// The package module gives one entry per part of the shape, "" for a part not written yet: the package
// holds part texts once any of them holds words.
bool holds_parts(const Package& pkg) {
    return std::any_of(pkg.parts_text.begin(), pkg.parts_text.end(),
                       [](const std::string& p) { return !kv::text::strip(p).empty(); });
}

// Where CHUNK numbers that should run first, first + 1 ... last first go wrong, naming the header
// ("CHUNK 3 comes twice" and the like) between `lead` and `end`; "" when they never do.
std::string numbering_fault(const std::vector<long long>& numbers, long long first, long long last,
                            const std::string& lead, const std::string& end) {
    // Walks the numbers beside the run that is due and reports the first disagreement. With 1 to 4
    // due, 1, 2, 4 gives "CHUNK 3 is missing", and 1, 3, 2, 4 gives "CHUNK 3 comes before CHUNK
    // 2", because the 2 that was due turns up further on.
    const std::size_t count = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
    auto chunk = [&](long long n) { return "CHUNK " + std::to_string(n); };
    for (std::size_t i = 0;; ++i) {
        const long long w = first + static_cast<long long>(i);
        // The way out of the loop: when the list ends before the run is complete, the next number
        // due is the missing one; otherwise everything matched.
        if (i >= numbers.size()) return i < count ? lead + chunk(w) + " is missing" + end : "";
        const long long n = numbers[i];
        const auto before = numbers.begin() + static_cast<std::ptrdiff_t>(i);
        // Repeats are tested before the other faults. In 1, 2, 2, 4 the second 2 is therefore
        // called a repeat rather than a missing 3, and a number past the end of the run is called
        // foreign only when it has not come before.
        if (std::find(numbers.begin(), before, n) != before) return lead + chunk(n) + " comes twice" + end;
        if (i >= count) return lead + chunk(n) + " does not belong" + end;
        if (n == w) continue;
        if (std::find(before + 1, numbers.end(), w) != numbers.end())
            return lead + chunk(n) + " comes before " + chunk(w) + end;
        return lead + chunk(w) + " is missing" + end;
    }
}

// A file some editors save as "Unicode": UTF-16, with its byte-order mark or with a zero byte beside
// every plain letter. Read as UTF-8 it holds no CHUNK line and no JSON, so it must be named as it is.
bool saved_as_utf16(const fs::path& path) {
    // A short file fills just the front of head, and one that cannot be opened fills none of it,
    // so the view must end at gcount() and not at the buffer's size.
    std::ifstream f(path, std::ios::binary);
    char head[512];
    f.read(head, sizeof head);
    return kv::text::looks_utf16(std::string_view(head, static_cast<std::size_t>(f.gcount())));
}

const char* const RESAVE_AS_UTF8 = "save it again as UTF-8 text (in most editors: Save As, Encoding UTF-8)";

// The buyer's script as `reply_from` reads it. A narration file that is there but cannot be read is no
// empty script: the writer stops and says why rather than write over it later.
std::optional<std::string> read_script(const fs::path& path, long long number) {
    // Tested before the UTF-8 check below, so a file saved this way is named by its encoding and
    // not by the line and column of its first odd byte.
    if (saved_as_utf16(path))
        throw KVError(std::string("the script in ") + NARRATION_FILE + " cannot be read",
                      path.string() + " is saved as UTF-16 text; episode reads UTF-8",
                      std::string(RESAVE_AS_UTF8) + ", then run: episode write " + std::to_string(number));
    // A byte that is not UTF-8 would reach the narration as U+FFFD, and be spoken as nothing: its place is
    // named instead.
    if (const auto bytes = kv::fs::read_bytes(path))
        if (const auto bad = kv::text::first_bad_utf8(*bytes))
            throw KVError(
                std::string("the script in ") + NARRATION_FILE + " cannot be read",
                fmt::format("{} is not UTF-8 text: line {}, column {}", path.string(), bad->line,
                            bad->column),
                std::string(RESAVE_AS_UTF8) + ", then run: episode write " + std::to_string(number));
    auto text = reply_from(path);
    std::string why;
    // reply_from() gives none both for an absent file and for one it cannot read. The second case
    // is told apart here by reading once more, which also fetches the reason; an absent file goes
    // back to the caller as none.
    if (!text && kv::fs::exists(path) && !kv::fs::read_bytes(path, &why))
        throw KVError(std::string("the script in ") + NARRATION_FILE + " cannot be read", why,
                      "make " + path.string() +
                          " a text file episode may read and write, then run: episode write " +
                          std::to_string(number));
    return text;
}

// A function-local static is built at first use, so registering a module does not depend on the
// order in which globals are set up. Until then its functions are unset, which is what
// package_module() tests.
PackageModule& registry() {
    static PackageModule module;
    return module;
}

// Gates whose failure _repair_hint() puts down to the narration text. Failures under other names
// send the buyer to spans.json or kit.json, so a new gate on the text has to be listed here,
// spelled exactly as GateResult::name gives it.
const std::vector<std::string> PART_GATES = {"word_band",         "chunk_structure", "charset",
                                             "numbers_as_words",  "banned_words",    "doubled_words",
                                             "repeated_sentence", "factory_parity"};

}  // namespace

// The topic goes in last, so a topic that happens to contain %(rule)s or %(number)d is laid down
// as it stands and not filled in again.
std::string fill_narration_header(long long number, const std::string& topic) {
    std::string t = NARRATION_HEADER;
    t = kv::text::replace(t, "%(rule)s", PASTE_MARK);
    t = kv::text::replace(t, "%(number)d", str(number));
    t = kv::text::replace(t, "%(topic)s", topic);
    return t;
}

void say(const std::string& text) {
    std::cout << text << '\n' << std::flush;
}

Paused::Paused(std::vector<std::string> lines_, std::string note_)
    : lines(std::move(lines_)), note(note_.empty() ? "waiting for you" : std::move(note_)) {}

// ---- readers ----

std::string strip_fences(const std::string& text) {
    std::string t = kv::text::strip(text);
    if (t.find("```") == std::string::npos) return t;
    // The S flag lets a block run over line ends, and the lazy group stops it at the nearest
    // closing fence. An opening fence needs a line end right after its language word. When nothing
    // matches, as with a fence that is never closed, the text is returned whole.
    static const kv::re::Pattern fence{R"(```(?:[a-zA-Z0-9_-]*)\n(.*?)```)", kv::re::S};
    auto blocks = fence.finditer(t);
    if (blocks.empty()) return t;
    std::string best;
    std::size_t best_len = 0;
    bool have = false;
    for (const auto& m : blocks) {
        std::string body = m.group(1);
        std::size_t n = kv::text::len(body);
        if (!have || n > best_len) {
            best = body;
            best_len = n;
            have = true;
        }
    }
    return kv::text::strip(best);
}

std::optional<Json> first_json(const std::string& text) {
    std::string t = strip_fences(text);
    // Braces go before brackets, which has a side effect for lists. A list of two objects gives
    // the stretch from the first object to the second, which does not parse, so the brackets are
    // tried and the list is found; a list of one object comes back as that object, and accept()
    // allows for this with the spans.
    if (auto v = parse_between(t, '{', '}')) return v;
    if (auto v = parse_between(t, '[', ']')) return v;
    return std::nullopt;
}

std::optional<std::string> reply_from(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    kv::fs::ReadTextOptions o;
    // A byte-order mark left in place would become part of the first line, where it could hide a
    // row of = or a CHUNK header.
    o.strip_bom = true;
    auto text = kv::fs::read_text(path, o);
    if (!text) return std::nullopt;
    return reply_text(*text);
}

std::string reply_below_header(const std::string& text) {
    // Plain lines (no line break but LF, no row of "=") read back as they stand: a long script is not
    // copied line by line to learn that.
    bool plain = text.find_first_of("\r\v\f\x1c\x1d\x1e") == std::string::npos &&
                 text.find("\xc2\x85") == std::string::npos && text.find("\xe2\x80\xa8") == std::string::npos &&
                 text.find("\xe2\x80\xa9") == std::string::npos;
    // eq always points at the next = not yet passed. Lines without one are skipped with no copy
    // made, and is_mark_line() is asked only about lines of at least 20 bytes that hold one.
    std::size_t eq = text.find('=');
    for (std::size_t at = 0; plain && eq != std::string::npos && at < text.size();) {
        // The last line may have no line end: find then gives npos, min brings it back to the
        // text's size, and at = size + 1 ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (eq < at) eq = text.find('=', at);
        if (end - at >= 20 && eq < end) plain = !is_mark_line(text.substr(at, end - at));
        at = end + 1;
    }
    if (plain) return kv::text::strip(text);
    // A row put in front makes the text look like a file with its header, so reading starts right
    // below it. A later row of = inside the text still wins, just as it would in the file.
    return reply_text(std::string(PASTE_MARK) + "\n" + text);
}

std::string reply_text(const std::string& read) {
    // CR LF has to go first. Were single CRs replaced first, each pair would become two line ends
    // and an empty line would appear between the buyer's lines.
    std::string unified = kv::text::replace(read, "\r\n", "\n");
    unified = kv::text::replace(unified, "\r", "\n");
    const std::string* text = &unified;
    auto lines = split_lines(*text);
    std::optional<std::size_t> mark, first_mark;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!is_mark_line(lines[i])) continue;
        mark = i;
        if (!first_mark) first_mark = i;
    }
    std::string body;
    if (mark) {
        for (std::size_t i = *mark + 1; i < lines.size(); ++i) {
            if (i > *mark + 1) body += '\n';
            body += lines[i];
        }
        // Nothing below the header, but words above it: a reply pasted at the top of the file is the reply.
        if (kv::text::strip(body).empty()) {
            std::vector<std::string> above(lines.begin(),
                                           lines.begin() + static_cast<std::ptrdiff_t>(*first_mark));
            body = kv::text::join("\n", above);
        }
    } else {
        // No row at all: the header was wiped or the file replaced, and the whole text counts as
        // the reply.
        body = *text;
    }
    return kv::text::strip(body);
}

// ---- narration file ----

fs::path narration_path(const fs::path& ep_dir) {
    return ep_dir / NARRATION_FILE;
}

fs::path write_narration_placeholder(const fs::path& ep_dir, long long number, const std::string& topic,
                                     long long) {
    fs::path p = narration_path(ep_dir);
    std::error_code ec;
    // Anything at the path stops the write, a link with no target included, so a script already
    // there is never replaced by the placeholder. The mode below is a plain 0666 because there is
    // no earlier narration file to take one from.
    if (fs::exists(fs::symlink_status(p, ec))) return p;
    write_in_place(p, fill_narration_header(number, topic), 0666);
    return p;
}

// ---- package module ----

void set_package_module(PackageModule module) {
    // The module is stored in one shared object, so a reference obtained earlier from
    // package_module() sees the new module as well.
    registry() = std::move(module);
}

const PackageModule& package_module() {
    const auto& m = registry();
    // The three functions this writer calls are tested together, so no caller has to test the one
    // it needs, and a module registered with a function left out is refused before any work
    // starts.
    if (!m.read_package || !m.part_filename || !m.write_package)
        throw KVError("the build factory's package module kv_write could not be loaded",
                      "this program was started without the build factory's package module",
                      "reinstall the program, then run the same command again");
    return m;
}

// ---- a whole script taken in ----

std::string whole_script_problem(const std::vector<long long>& numbers) {
    // An empty list also gives "", so "" alone does not prove there is a script.
    // take_whole_script() reports that separately in found, and run() looks at the numbers
    // themselves.
    if (numbers.empty()) return "";
    const long long n = static_cast<long long>(numbers.size());
    bool in_order = true;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != static_cast<long long>(i + 1)) in_order = false;
    if (in_order && n >= G::MIN_CHUNKS) return "";
    // The numbering is right here and the script is merely too short, so the advice is to cut it
    // into more chunks, not to renumber.
    if (in_order)
        return std::string(NARRATION_FILE) + " holds " + str(n) + " chunks; at least " + str(G::MIN_CHUNKS) +
               " are needed for a piece with a montage. Split the narration into more CHUNK blocks of a few "
               "sentences each";
    // The run that is due goes from 1 to the count found. For 1, 2, 4 that is 1 to 3, so 3 is due
    // where 4 stands and the message ends in "Here CHUNK 3 is missing".
    return std::string(NARRATION_FILE) + " holds " + str(n) + " chunks (CHUNK " + str(numbers.front()) +
           " to CHUNK " + str(numbers.back()) +
           "); they must run CHUNK 1, CHUNK 2, CHUNK 3 ... with none missing and none repeated - any length, "
           "at "
           "least " +
           str(G::MIN_CHUNKS) + numbering_fault(numbers, 1, n, ". Here ", "");
}

std::string normalise_body(const std::string& body) {
    return kv::text::join(" ", kv::text::split(body));
}

TakenScript take_whole_script(const std::string& text, bool recut) {
    TakenScript out;
    const G::Chunks c = G::parse_chunks(text);
    out.found = !c.numbers.empty();
    out.problem = whole_script_problem(c.numbers);
    // chunks stays empty on both of these ways out, so callers have to look at found and problem
    // before they use it.
    if (!out.found || !out.problem.empty()) return out;
    std::vector<std::string> bodies;
    for (const auto& b : c.bodies) bodies.push_back(normalise_body(b));
    // Without recut the buyer's own cuts and numbers survive. edited_script() depends on that when
    // it compares the file with the saved parts.
    if (!recut) {
        out.chunks.numbers = c.numbers;
        out.chunks.bodies = std::move(bodies);
        return out;
    }
    G::Rechunked r = G::rechunk(bodies);
    out.split = r.split_count;
    out.merged = r.merged_count;
    out.chunks.bodies = std::move(r.bodies);
    // Cutting and joining change the count, so the old numbers no longer fit: ten bodies with one
    // of them cut in two are numbered 1 to 11.
    for (std::size_t i = 0; i < out.chunks.bodies.size(); ++i)
        out.chunks.numbers.push_back(static_cast<long long>(i + 1));
    return out;
}

namespace {
// The entry ends in a line end and the callers join entries with one more, which makes the empty
// line between two chunks.
std::string chunk_entry(long long n, const std::string& body) {
    return "CHUNK " + str(n) + "\n" + body + "\n";
}
}  // namespace

// Chunks go to a part by their number, not by their place in the list, and a number outside the
// ranges of all parts is left out. The shape must therefore be fitted first: with parts ending at
// 20, chunks 21 and up would vanish from the saved script. numbers and bodies must be equally
// long.
std::vector<std::string> parts_of(const ScriptChunks& script, const Shape& shape) {
    std::vector<std::string> parts;
    for (const auto& part : shape.parts) {
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < script.numbers.size(); ++i) {
            long long n = script.numbers[i];
            if (n >= part.first && n <= part.last) entries.push_back(chunk_entry(n, script.bodies[i]));
        }
        parts.push_back(kv::text::join("\n", entries));
    }
    return parts;
}

std::string assemble_chunks(const ScriptChunks& script) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < script.numbers.size() && i < script.bodies.size(); ++i)
        entries.push_back(chunk_entry(script.numbers[i], script.bodies[i]));
    return kv::text::join("\n", entries);
}

// ---- set-up ----

PasteWriter::PasteWriter(Episode episode) : ep(std::move(episode)) {
    ep_dir = ep.ep_dir;
    out = ep.plan_dir;
    // The order is fixed: the config and the brief decide the genre, the genre picks the profile,
    // and the shape is worked out from that profile. A null cfg is accepted and means no genre
    // folders and no config data.
    std::string genre = config::effective_genre(ep.cfg, &ep.brief);
    std::vector<std::string> dirs = ep.cfg ? ep.cfg->genre_search_dirs() : std::vector<std::string>{};
    profile = std::make_unique<genre_profile::GenreProfile>(genre_profile::load(genre, dirs));
    shape = G::resolve_shape(profile.get(), ep.cfg ? &ep.cfg->data : nullptr);
}

PasteWriter::~PasteWriter() = default;

// Calling an empty std::function would throw, so an episode set up without a topic source gets an
// empty topic instead.
std::string PasteWriter::topic() const {
    return ep.topic ? ep.topic() : std::string();
}

std::string PasteWriter::display(const fs::path& p) const {
    return p.string();
}

const G::Factory* PasteWriter::epb() {
    if (!epb_looked_for_) {
        // Set before the attempt, so a factory that fails to open is tried once and counts as
        // absent for the rest of this writer's life.
        epb_looked_for_ = true;
        try {
            epb_ = G::open_factory(ep.cfg ? &ep.cfg->data : nullptr);
        } catch (const kv::Interrupted&) {
            // An interrupt is the user stopping the program, not a missing factory, so it must get
            // past the catch-all below, which turns other failures into none.
            throw;
        } catch (...) {
            epb_.reset();
        }
    }
    return epb_ ? &*epb_ : nullptr;
}

fs::path PasteWriter::prompt_path() const {
    return ep_dir / PROMPT_FILE;
}
fs::path PasteWriter::reply_path() const {
    return ep_dir / REPLY_FILE;
}
fs::path PasteWriter::narration_path() const {
    return write_paste::narration_path(ep_dir);
}

// ---- the package on disk ----

Package PasteWriter::package() {
    const auto& mod = package_module();
    // This also happens on calls that merely ask, such as plan_lines() and
    // edited_script_pending(): the plan folder exists after any of them.
    fs::create_directories(out);
    Package pkg = mod.read_package(out, ep.number, shape);
    // The episode's own topic, number and genre replace whatever the module read for them.
    pkg.topic = topic();
    pkg.number = ep.number;
    pkg.genre = profile->id;
    fs::path plan = out / "plan.json";
    if (fs::exists(plan)) {
        std::string why;
        auto bytes = kv::fs::read_bytes(plan, &why);
        if (!bytes) throw std::runtime_error("cannot read " + plan.string() + ": " + why);
        std::string_view b = *bytes;
        if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
        // A plan.json that cannot be read stops the run above, whereas one that is not UTF-8 or
        // not JSON counts as an empty plan. satisfied() treats that as not done, so the plan stage
        // opens again.
        Json parsed = Json::object();
        if (kv::text::is_valid_utf8(b)) {
            auto r = kv::json::try_parse(b);
            if (r) parsed = r.value;
        }
        pkg.plan = parsed;
    }
    return pkg;
}

void PasteWriter::_save_parts(const Package& pkg) {
    const auto& mod = package_module();
    fs::create_directories(out);
    // part_filename() counts parts from 0, while stage keys count from 1: the stage part1 is saved
    // under index 0. Blank parts are written too, so the files mirror parts_text entry for entry.
    for (std::size_t i = 0; i < pkg.parts_text.size(); ++i)
        write_in_place(out / mod.part_filename(pkg.number, static_cast<long long>(i)), pkg.parts_text[i],
                       script_file_mode(ep_dir));
}

void PasteWriter::_save_json(const std::string& name, const Json& obj) {
    fs::create_directories(out);
    // plan_from_script() compares an old file with exactly this text, the JSON and one line end.
    // If the form changes here, it has to change there too, or unchanged tables will be taken for
    // the buyer's own.
    write_in_place(out / name, PR::json_text(obj) + "\n", script_file_mode(ep_dir));
}

// ---- the narration file ----

std::optional<ScriptChunks> PasteWriter::_complete_script_in(const fs::path& path) const {
    auto text = read_script(path, ep.number);
    if (!text || text->empty()) return std::nullopt;
    TakenScript taken = take_whole_script(*text, false);
    // Faulty numbering gives none here without a word; reporting it is the task of
    // narration_problem(), which run() calls first.
    if (!taken.found || !taken.problem.empty()) return std::nullopt;
    return std::move(taken.chunks);
}

void PasteWriter::fit_shape(long long n) {
    // An n of 0 leaves the shape alone. Otherwise this has to run before _split_into_parts(),
    // stage_keys() or the gates, since they all go by the shape.
    if (n == 0 || n == shape.chunk_count) return;
    shape.rescale(n);
}

std::vector<std::string> PasteWriter::_split_into_parts(const ScriptChunks& script) const {
    return parts_of(script, shape);
}

bool PasteWriter::adopt_pasted_script(Package& pkg) {
    // This way in is for a package that holds no part text yet. Once it does, changes in the
    // narration file come in through edited_script(), which keeps the buyer's own cuts.
    if (holds_parts(pkg)) return false;
    auto text = read_script(narration_path(), ep.number);
    if (!text || text->empty()) return false;
    TakenScript taken = take_whole_script(*text);
    if (!taken.found || !taken.problem.empty()) return false;
    last_split = taken.split;
    last_merged = taken.merged;
    // Fit, split, save, in that order: parts_of() leaves out chunks that lie beyond the shape's
    // last part, and _save_parts() would then store a shortened script.
    fit_shape(static_cast<long long>(taken.chunks.numbers.size()));
    pkg.parts_text = _split_into_parts(taken.chunks);
    _save_parts(pkg);
    // After a recut the narration file still holds the old chunks. Left like that, it would differ
    // from the saved parts, and at the next run edited_script() would take the uncut script back
    // in as an edit.
    if (last_split || last_merged) refresh_narration(pkg);
    return true;
}

std::optional<ScriptChunks> PasteWriter::edited_script(const Package& pkg) {
    if (!holds_parts(pkg)) return std::nullopt;
    auto script = _complete_script_in(narration_path());
    if (!script) return std::nullopt;
    // The saved parts and the file are compared by number list first, then body by body with
    // whitespace evened out on both sides. Lines wrapped differently are therefore no edit, while
    // one changed word, or one chunk more, is.
    G::Chunks mine = G::parse_chunks(G::assemble(pkg.parts_text));
    if (mine.numbers == script->numbers) {
        bool same = true;
        for (std::size_t i = 0; i < mine.bodies.size() && same; ++i)
            same = normalise_body(mine.bodies[i]) == script->bodies[i];
        if (same) return std::nullopt;
    }
    // Finding an edit also refits the writer's shape, because run() splits the returned script by
    // it straight away. edited_script_pending() has the same effect.
    fit_shape(static_cast<long long>(script->numbers.size()));
    return script;
}

bool PasteWriter::edited_script_pending() {
    Package pkg = package();
    return edited_script(pkg).has_value();
}

std::string PasteWriter::narration_problem(const Package* given) {
    auto text = read_script(narration_path(), ep.number);
    if (!text || text->empty()) return "";
    G::Chunks c = G::parse_chunks(*text);
    std::string problem = whole_script_problem(c.numbers);
    if (problem.empty()) return "";
    std::optional<Package> read;
    // The plan folder is read only once a numbering problem has turned up. The optional lives to
    // the end of the function and owns the package that given points to from here on.
    if (!given) {
        read = package();
        given = &*read;
    }
    // A script written part by part is unfinished for a while, and the narration file may then
    // hold too few chunks for a whole script. When its numbers equal those of the accepted parts,
    // that is the normal state and not a problem to report.
    if (holds_parts(*given)) {
        G::Chunks mine = G::parse_chunks(G::assemble(given->parts_text));
        if (mine.numbers == c.numbers) return "";
    }
    return problem;
}

void PasteWriter::refresh_narration(const Package& pkg) {
    fs::path path = narration_path();
    // Words pasted below the header without any CHUNK line are no script, but they are the buyer's: keep a
    // copy before the file is rewritten from the package.
    if (auto text = reply_from(path); text && !text->empty() && G::parse_chunks(*text).numbers.empty()) {
        const fs::path backup = stamped_beside(path, NARRATION_BACKUP_SUFFIX);
        keep_copy(path, backup);
        say(INDENT + "the text in " + NARRATION_FILE + " had no CHUNK lines, so it was kept aside in " +
            display(backup));
    }
    long long written = 0;
    // Blank parts are not counted: with two of three parts filled, the head says 2 of 3.
    for (const auto& p : pkg.parts_text)
        if (!kv::text::strip(p).empty()) ++written;
    std::vector<std::string> head = {
        PASTE_MARK,
        "  EPISODE " + str(ep.number) + " - THE NARRATION SCRIPT",
        "  " + topic(),
        "",
        "  " + str(written) + " of " + str(static_cast<long long>(shape.parts.size())) + " parts written, " +
            thousands(pkg.word_count()) + " words so far.",
        "",
        "  READ IT, AND CHANGE IT IF YOU WANT TO. Edit the words below, keep the",
        "  CHUNK lines exactly as they are, save the file, and run:",
        "      episode run " + str(ep.number),
        "  episode notices the change, puts the new words through every gate, and",
        "  carries it through the rest of the episode.",
        PASTE_MARK,
    };
    // The last row of the head is the border for the next reading: reply_from() drops everything
    // down to it, and the parts assembled below it come back as the script.
    std::string text;
    for (const auto& l : head) text += l + "\n";
    text += G::assemble(pkg.parts_text);
    // The mode is read from the old file before the new one takes its place, so a script private
    // to its owner stays private.
    write_in_place(path, text, script_file_mode(ep_dir));
}

// ---- stages and the pair ----

std::vector<std::string> PasteWriter::stage_keys() const {
    // The order is the order of work: a part's prompt carries the plan, and the prompts for spans
    // and tables carry the script. A shape of three parts gives plan, part1, part2, part3, spans,
    // tables, six stages in all.
    std::vector<std::string> keys = {"plan"};
    for (std::size_t i = 0; i < shape.parts.size(); ++i) keys.push_back("part" + std::to_string(i + 1));
    keys.push_back("spans");
    keys.push_back("tables");
    return keys;
}

std::string PasteWriter::stage_title(const std::string& key) const {
    if (key == "plan") return "the running order - which subject appears when";
    if (is_part_key(key))
        return "the narration, part " + str(part_number(key)) + " of " +
               str(static_cast<long long>(shape.parts.size()));
    if (key == "spans") return "the montage subjects - what the picture shows, chunk by chunk";
    return "the chapters, the scenery zones and the publishing kit";
}

bool PasteWriter::satisfied(const std::string& key, const Package& pkg) const {
    if (key == "plan") return pkg.plan.is_object() && !pkg.plan.empty();
    if (is_part_key(key)) {
        long long k = part_number(key);
        // k is 0 for a key without a readable number, so the lower bound protects the k - 1 index.
        // A part made of blanks counts as not written.
        return k >= 1 && static_cast<long long>(pkg.parts_text.size()) >= k &&
               !kv::text::strip(pkg.parts_text[static_cast<std::size_t>(k - 1)]).empty();
    }
    if (key == "spans") return truthy(pkg.spans);
    return truthy(pkg.zones) && truthy(pkg.chapters) && truthy(pkg.kit);
}

// Searches from the front at every call, so a gap is filled before later work: with part 2 blank
// and part 3 written, part 2 is next. When nothing is open, the key is empty and the index equals
// the number of stages.
std::pair<int, std::string> PasteWriter::next_stage(const Package& pkg) const {
    auto keys = stage_keys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!satisfied(keys[i], pkg)) return {static_cast<int>(i), keys[i]};
    return {static_cast<int>(keys.size()), ""};
}

std::pair<std::string, std::optional<Json>> PasteWriter::message_for(const std::string& key,
                                                                     const Package& pkg) const {
    const std::string t = topic();
    if (key == "plan") return {PR::plan_message(t, shape, *profile), PR::PLAN_SCHEMA()};
    if (is_part_key(key)) {
        long long i = part_number(key) - 1;
        // The end of the part before goes into the prompt, so the chat can carry on from it. For
        // part 3, i is 2 and the tail comes from parts_text[1]; part 1 has none.
        std::string tail;
        if (i > 0 && static_cast<long long>(pkg.parts_text.size()) >= i)
            tail = PR::tail_of(pkg.parts_text[static_cast<std::size_t>(i - 1)]);
        Json plan = pkg.plan.is_object() ? pkg.plan : Json::object();
        bool is_last = i == static_cast<long long>(shape.parts.size()) - 1;
        // A part is answered in plain narration, so there is no schema, and write_pair() then
        // leaves out its demand for JSON.
        return {PR::part_message(i, shape, *profile, plan, t, tail, is_last), std::nullopt};
    }
    std::string script = G::assemble(pkg.parts_text);
    if (key == "spans") return {PR::spans_message(script, shape, *profile, t), PR::spans_schema()};
    std::string style;
    // A profile without this setting, or with null there, leaves style empty.
    if (Json ch = profile->get("structure.chapters"); ch.is_object()) {
        if (auto it = ch.find("title_style"); it != ch.end() && !it->is_null()) style = PR::py_str(*it);
    }
    return {PR::tables_message(script, shape, *profile, t, style), PR::tables_schema(shape)};
}

void PasteWriter::write_pair(int index, const std::string& key, const Package& pkg) const {
    const std::string total = str(static_cast<long long>(stage_keys().size()));
    // index counts from 0 and the buyer's steps from 1, so index 0 is shown as step 1.
    const std::string step = str(index + 1);
    const std::string number = str(ep.number);
    auto [body, schema] = message_for(key, pkg);
    std::string brief = PR::system_brief(*profile, shape, G::describe_rules(shape));
    std::vector<std::string> lines = {
        PASTE_MARK,
        "  EPISODE " + number + " - STEP " + step + " OF " + total,
        "  " + stage_title(key),
        PASTE_MARK,
        "",
        "  WHAT TO DO WITH THIS FILE",
        "    1. Select everything below the COPY EVERYTHING BELOW THIS LINE line,",
        "       all the way to the end of the file, and copy it.",
        "    2. Paste it into any AI chat - the free tier of any of them is enough.",
        "    3. Copy the whole reply it gives you.",
        "    4. Paste that reply into the OTHER file, under its row of equals signs,",
        "       and save it:",
        "         " + display(reply_path()),
        "    5. Run:  episode write " + number,
        "",
        "  Nothing is sent anywhere by episode. It has no key and makes no network call.",
        "",
        "---------------------- COPY EVERYTHING BELOW THIS LINE ----------------------",
        "",
        brief,
        "",
        body,
    };
    if (schema) {
        lines.push_back("");
        lines.push_back(
            "ANSWER WITH JSON AND NOTHING ELSE. No commentary before it, no commentary after it. It must "
            "match this "
            "shape exactly:");
        lines.push_back(PR::json_text(*schema));
    }
    std::string prompt = kv::text::rstrip(kv::text::join("\n", lines)) + "\n";
    write_in_place(prompt_path(), prompt, script_file_mode(ep_dir));
    std::vector<std::string> reply = {
        PASTE_MARK,
        "  EPISODE " + number + " - STEP " + step + " OF " + total + " - " + stage_title(key),
        "",
        "  PASTE THE REPLY BELOW THIS BLOCK, SAVE THE FILE, THEN RUN:",
        "      episode write " + number,
        "",
        "  The prompt to copy is in the file beside this one:",
        "      " + display(prompt_path()),
        PASTE_MARK,
    };
    // The extra line end leaves an empty line to paste on. reply_text() trims it away, so a file
    // the buyer has not touched reads as empty and run() pauses again instead of checking the
    // header as a reply.
    const std::string fresh = kv::text::join("\n", reply) + "\n\n";
    // Whatever the buyer put in the file that this stage did not take stays, beside it.
    if (auto old = kv::fs::read_text(reply_path()); old && holds_more_than(*old, fresh)) {
        const fs::path kept = stamped_beside(reply_path(), "");
        keep_copy(reply_path(), kept);
        say(INDENT + "what was in " + display(reply_path()) + " is kept in " + display(kept));
    }
    write_in_place(reply_path(), fresh, script_file_mode(ep_dir));
}

// Call this after the reply has been taken in and saved: until then the reply file can hold the
// only copy of what the buyer pasted. A failed removal raises no error.
void PasteWriter::clear_pair() const {
    for (const fs::path& p : {prompt_path(), reply_path()}) {
        std::error_code ec;
        if (fs::exists(p, ec)) fs::remove(p, ec);
    }
}

std::vector<std::string> PasteWriter::waiting_lines(int index, const std::string& key) const {
    const std::string number = str(ep.number);
    return {
        "YOUR TURN - EPISODE " + number + ", STEP " + str(index + 1) + " OF " +
            str(static_cast<long long>(stage_keys().size())),
        stage_title(key),
        "",
        "  1. COPY the prompt out of this file, into any AI chat:",
        "       " + display(prompt_path()),
        "",
        "  2. PASTE the whole reply into this file, under the equals signs, and save:",
        "       " + display(reply_path()),
        "",
        "  3. RUN this again - it checks what you pasted and gives you the next step:",
        "       episode write " + number,
        "       (or: episode run " + number + " - it goes straight on to the build once the script is done)",
        "",
        "  The narration collects here as you go, so you can read it at any time:",
        "       " + display(narration_path()),
    };
}

// ---- accepting a reply ----

std::vector<std::string> PasteWriter::_part_problems(const std::string& text, long long index) const {
    // at() throws for an index outside the shape's parts. The checks then go from headers to
    // numbering to blank bodies, and each returns at once, because the gates further down need
    // complete and rightly numbered chunks.
    const auto& part = shape.parts.at(static_cast<std::size_t>(index));
    const long long first = part.first, last = part.last;
    G::Chunks c = G::parse_chunks(text);
    if (c.numbers.empty())
        return {
            "there are no CHUNK headers in what you pasted. Every chunk starts on its own line reading  "
            "CHUNK " +
            str(first) + ", then CHUNK " + str(first + 1) + ", and so on."};
    // The list has to match exactly. For a part from 11 to 20, the numbers 11 to 19 are refused
    // with "CHUNK 20 is missing", and so is a reply that starts again at 1.
    std::vector<long long> want;
    for (long long k = first; k <= last; ++k) want.push_back(k);
    if (c.numbers != want)
        return {"the reply holds CHUNK " + str(c.numbers.front()) + " to CHUNK " + str(c.numbers.back()) +
                " (" + str(static_cast<long long>(c.numbers.size())) +
                " chunks). This part must hold CHUNK " + str(first) + " to CHUNK " + str(last) + " (" +
                str(last - first + 1) + " chunks), numbered in order with none missing and none repeated." +
                numbering_fault(c.numbers, first, last, " Here ", ".")};
    std::vector<long long> empty;
    // At most eight numbers are collected, which keeps the message short when a reply holds
    // nothing but headers.
    for (std::size_t i = 0; i < c.bodies.size(); ++i)
        if (kv::text::strip(c.bodies[i]).empty() && empty.size() < 8) empty.push_back(c.numbers[i]);
    if (!empty.empty())
        return {"chunk(s) " + G::bracket_list(empty) + " have a header and no narration under it"};
    // Blank bodies stand in for the chunks of earlier parts, so that a body's place matches its
    // number: with first = 11, ten blanks put CHUNK 11 at index 10. A gate that counts by place
    // would otherwise report chunk 1. For the first part no blanks are added.
    std::vector<std::string> padded(static_cast<std::size_t>(first > 1 ? first - 1 : 0));
    padded.insert(padded.end(), c.bodies.begin(), c.bodies.end());
    // These gates can judge a part by itself. word_band, chunk_structure and factory_parity are
    // not run here; the script as a whole is judged by run_all() in finish().
    std::vector<G::GateResult> results = {
        G::gate_charset(text, padded, shape),     G::gate_numbers_as_words(padded, shape),
        G::gate_banned_words(padded, shape),      G::gate_doubled_words(padded, shape),
        G::gate_repeated_sentence(padded, shape),
    };
    std::vector<std::string> problems;
    for (const auto& r : results)
        if (!r.ok) problems.push_back(r.message);
    return problems;
}

// Refusals throw before pkg or any plan file is changed, so a refused reply leaves the earlier
// state as it was, and the reply stays in its file to be corrected. The string returned is the
// progress note that run() prints.
std::string PasteWriter::accept(const std::string& key, const std::string& reply, Package& pkg) {
    auto keys = stage_keys();
    long long step = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) step = static_cast<long long>(i + 1);
    // `cure` names what to change when the reply itself cannot cure the fault; default: the reply file.
    auto refuse = [&](const std::vector<std::string>& problems, const std::string& cure = "") {
        std::vector<std::string> detail;
        // The first problem is shown as the cause and at most three more as detail: of six
        // problems, indexes 1 to 3 are listed. problems must not be empty, since front() is used
        // below.
        for (std::size_t i = 1; i < problems.size() && i < 4; ++i) detail.push_back("also: " + problems[i]);
        std::string fix = cure.empty()
                              ? "fix it in " + display(reply_path()) +
                                    " - or ask the chat to fix it and paste the new reply over the old one "
                                    "- then run: episode write " +
                                    str(ep.number)
                              : cure;
        // Every path through refuse() ends in this throw. The code after a call relies on it: v
        // and it are dereferenced further down without another test.
        throw KVError("the reply pasted for step " + str(step) + " cannot be used yet", problems.front(), fix,
                      detail);
    };
    const std::string not_json =
        "that reply is not JSON. Ask the chat again and tell it to answer with JSON only, no words around "
        "it.";

    if (key == "plan") {
        auto v = first_json(reply);
        if (!v || !v->is_object()) refuse({not_json});
        auto it = v->find("subjects");
        if (it == v->end() || !it->is_array() || it->empty())
            refuse(
                {"the JSON has no \"subjects\" list. It needs one entry per subject, each with name, "
                 "first_chunk, "
                 "ambient and why."});
        long long count = static_cast<long long>(it->size());
        // The whole object is kept, not just its subjects, because message_for() hands the full
        // plan to the prompt of each part.
        pkg.plan = *v;
        _save_json("plan.json", pkg.plan);
        return str(count) + " subjects planned";
    }

    if (is_part_key(key)) {
        long long i = part_number(key) - 1;
        std::string cleaned = strip_fences(reply);
        // Cut at the first header line in any letter case, as the chunk reader reads headers: a greeting
        // above it must never become spoken narration.
        static const kv::re::Pattern header{R"(^\s*CHUNK\s+\d+\s*$)", kv::re::I};
        // pos is the start of the line being tested, so the cut keeps the header itself: in "Sure,
        // here it is" followed by "CHUNK 4", the greeting goes and CHUNK 4 becomes the first line.
        // Without any header nothing is cut, and _part_problems() reports that.
        std::size_t pos = 0;
        while (pos <= cleaned.size()) {
            std::size_t nl = cleaned.find('\n', pos);
            std::string line = cleaned.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (header.search(line)) {
                cleaned = cleaned.substr(pos);
                break;
            }
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        cleaned = kv::text::strip(cleaned) + "\n";
        auto problems = _part_problems(cleaned, i);
        if (!problems.empty()) refuse(problems);
        // Index i needs i + 1 entries. Entries added in between are blank, which satisfied() reads
        // as parts still to be written.
        if (static_cast<long long>(pkg.parts_text.size()) <= i)
            pkg.parts_text.resize(static_cast<std::size_t>(i + 1));
        pkg.parts_text[static_cast<std::size_t>(i)] = cleaned;
        // The part files and the narration file are written one after the other so that they
        // agree. If the narration file kept older words, edited_script() could later take them for
        // an edit.
        _save_parts(pkg);
        refresh_narration(pkg);
        return "part " + str(i + 1) + " accepted (" + str(G::count_words(cleaned)) + " words)";
    }

    if (key == "spans") {
        const std::string no_spans =
            "the JSON has no \"spans\" list. It needs one entry per subject, each with start, name, footage, "
            "queries "
            "and ambient.";
        auto v = first_json(reply);
        Json spans;
        if (v && v->is_object()) {
            if (auto it = v->find("spans"); it != v->end()) {
                spans = *it;
            } else if (auto list = parse_between(strip_fences(reply), '[', ']'); list && list->is_array()) {
                // A bare list of one span reads first as that span's object; the list is what was meant.
                bool all_objects = !list->empty();
                // The brackets found may belong to a list inside a single span. Its queries, for
                // instance, parse as a list of strings, so a list is taken for the spans only when
                // all its entries are objects.
                for (const auto& s : *list) all_objects = all_objects && s.is_object();
                if (all_objects) spans = *list;
            }
        } else if (v) {
            spans = *v;
        }
        // spans keeps its default value when none of the accepted forms matched, so one test
        // covers a list that is absent, of another type or empty.
        if (!spans.is_array() || spans.empty()) refuse({no_spans});
        long long n = static_cast<long long>(spans.size());
        if (n < shape.spans_min || n > shape.spans_max)
            refuse({"the montage tables do not fit the format: there are " + str(n) +
                    " spans; this genre wants " + str(shape.spans_min) + " to " + str(shape.spans_max)});
        G::GateResult anchor = G::gate_anchor_gap(spans, shape, epb());
        if (!anchor.ok) refuse({anchor.message});
        pkg.spans = spans;
        _save_json("spans.json", pkg.spans);
        return str(n) + " montage subjects accepted";
    }

    auto v = first_json(reply);
    if (!v || !v->is_object()) refuse({not_json});
    // An absent member becomes null, so the truthy() tests below can go through all three names
    // and report what is missing in one message.
    auto member = [&](const char* name) {
        auto it = v->find(name);
        return it == v->end() ? Json(nullptr) : *it;
    };
    Json zones = member("zones"), chapters = member("chapters"), kit = member("kit");
    std::vector<std::string> missing;
    if (!truthy(zones)) missing.push_back("zones");
    if (!truthy(chapters)) missing.push_back("chapters");
    if (!truthy(kit)) missing.push_back("kit");
    if (!missing.empty())
        refuse({"the JSON is missing " + kv::text::join(" and ", missing) +
                ". One reply has to carry all three."});
    Json rules = member("footage_rules");
    // Zones and chapters are checked against the spans accepted in the stage before, which is why
    // a fault found here can lie in the spans and not in this reply.
    G::GateResult data = G::gate_montage_data(pkg.spans, zones, chapters, shape);
    G::GateResult kit_result = G::gate_kit(kit, shape);
    G::GateResult rules_result = G::gate_footage_rules(rules, shape);
    if (!data.ok) {
        // A span fault cannot be cured by another tables reply: send the buyer to the spans.
        if (data.target == "spans")
            refuse({data.message}, "delete " + display(out / "spans.json") + " and run: episode write " +
                                       str(ep.number) + "   - that asks for the montage subjects again");
        refuse({data.message});
    }
    if (!kit_result.ok) refuse({kit_result.message});
    if (!rules_result.ok) refuse({rules_result.message});
    // All gates have passed by this point. Saving sooner could leave new zones on disk beside an
    // older kit when a later check refused the reply.
    pkg.zones = zones;
    pkg.chapters = chapters;
    pkg.kit = kit;
    _save_json("zones.json", pkg.zones);
    _save_json("chapters.json", pkg.chapters);
    _save_json("kit.json", pkg.kit);
    bool kept = rules.is_object() && G::footage_rules_present(rules);
    pkg.footage_rules = kept ? rules : Json::object();
    if (kept) {
        _save_json("footage_rules.json", pkg.footage_rules);
    } else {
        // Emptied rules must not come back from an older file on the next read.
        std::error_code ec;
        fs::remove(out / "footage_rules.json", ec);
    }
    return str(static_cast<long long>(zones.size())) + " zones, " +
           str(static_cast<long long>(chapters.size())) + " chapters and the publishing kit accepted" +
           (kept ? ", with footage rules" : "");
}

// ---- finishing ----

std::string PasteWriter::_repair_hint(const G::GateResult& result) {
    const std::string number = str(ep.number);
    const auto& name = result.name;
    bool part_gate = std::find(PART_GATES.begin(), PART_GATES.end(), name) != PART_GATES.end();
    if (part_gate) {
        // While the narration file holds the complete script it wins over the part files, so an edit of a
        // part file would be overwritten: the fix belongs in the narration file then.
        if (_complete_script_in(narration_path()))
            return "edit " + display(narration_path()) + " and fix it there, then run: episode write " +
                   number;
        // The first part is named when the gate gave no chunk number or one that no part covers.
        // With parts 1 to 10 and 11 to 20, chunk 14 gives which = 1, the second part. Only the
        // first chunk the gate lists is looked at.
        std::size_t which = 0;
        if (!result.chunks.empty()) {
            for (std::size_t i = 0; i < shape.parts.size(); ++i) {
                if (shape.parts[i].first <= result.chunks[0] && shape.parts[i].last >= result.chunks[0]) {
                    which = i;
                    break;
                }
            }
        }
        fs::path file = out / package_module().part_filename(ep.number, static_cast<long long>(which));
        return "edit " + display(file) + " and fix it there, then run: episode write " + number +
               ". To have the chat rewrite that part instead, delete that file and run the same command.";
    }
    if (name == "anchor_gap" || name == "montage_preflight" ||
        (name == "montage_data" && result.target == "spans"))
        return "delete " + display(out / "spans.json") + " and run: episode write " + number +
               "   - that asks for the montage subjects again";
    // Removing the kit alone is enough to have the whole stage asked again, because satisfied()
    // wants zones, chapters and kit together.
    return "delete " + display(out / "kit.json") + " and run: episode write " + number +
           "   - that asks for the chapters, zones and kit again";
}

std::string PasteWriter::finish(Package& pkg) {
    const auto& mod = package_module();
    auto results = G::run_all(pkg, shape, epb(), ep.number);
    auto bad = G::failures(results);
    // A failing gate ends the step before write_package() is called, and the narration file and
    // the pair are not touched. The repair hint is made for the first failure alone; up to three
    // others are listed by name.
    if (!bad.empty()) {
        std::vector<std::string> detail;
        for (std::size_t i = 1; i < bad.size() && i < 4; ++i)
            detail.push_back("also failing: " + bad[i].name);
        throw KVError("episode " + str(ep.number) + " is complete but does not pass the gates yet",
                      bad[0].message, _repair_hint(bad[0]), detail);
    }
    // This point is reached only when nothing failed. The skipped flag is recorded beside ok, so
    // the manifest shows which gates did not really run.
    Json gates = Json::array();
    for (const auto& r : results) {
        Json g = Json::object();
        g["name"] = r.name;
        g["ok"] = r.ok;
        g["skipped"] = r.skipped;
        g["source"] = r.source;
        g["message"] = r.message;
        gates.push_back(std::move(g));
    }
    Json manifest = Json::object();
    manifest["topic"] = topic();
    manifest["episode_number"] = ep.number;
    manifest["genre"] = profile->id;
    manifest["genre_profile"] = profile->path;
    manifest["writer"] = "paste";
    manifest["written"] = kv::clock::stamp("%Y-%m-%d %H:%M:%S");
    manifest["words"] = pkg.word_count();
    manifest["chunks"] = static_cast<long long>(pkg.chunk_bodies().size());
    manifest["spans"] = static_cast<long long>(pkg.spans.size());
    manifest["zones"] = static_cast<long long>(pkg.zones.size());
    manifest["chapters"] = static_cast<long long>(pkg.chapters.size());
    manifest["repair_passes"] = 0;
    manifest["gates"] = std::move(gates);
    std::string builder_dir;
    {
        // builder_dir stays empty when no builder is found, and the package is written all the
        // same.
        std::string found = G::find_epbuild(ep.cfg ? &ep.cfg->data : nullptr);
        if (!found.empty()) builder_dir = fs::path(found).parent_path().string();
    }
    // The package goes first. If it throws, the reading has not been stored, the narration file
    // has not been rewritten and the pair is still there, so the command can simply be run again.
    mod.write_package(out, pkg, shape, pkg.plan, manifest, builder_dir);
    // The script is taken in: its reading is kept with it, read now when the plan was kept as it was.
    script_reading::keep(out, english_read ? std::move(*english_read) : english::Reading{});
    // The value was moved out above. Emptying the optional keeps a later finish() on the same
    // writer from storing the moved-from remains as a reading.
    english_read.reset();
    refresh_narration(pkg);
    clear_pair();
    return thousands(pkg.word_count()) + " words, " + str(static_cast<long long>(pkg.spans.size())) +
           " montage subject(s), ready to build";
}

// ---- the run loop ----

void PasteWriter::plan_from_script(Package& pkg, const std::vector<std::string>& bodies) {
    const double wpm = shape.wpm == 0.0 ? autoplan::DEFAULT_WPM : shape.wpm;
    // Kept in the member because it is needed twice: build_tables() works from it now, and
    // finish() stores it with the package, so the script need not be read again.
    english_read = script_reading::of_bodies(bodies);
    Json tables = autoplan::build_tables(bodies, shape, topic(), ep.number, wpm, nullptr, &*english_read);
    const bool rules = tables.contains("footage_rules") && truthy(tables["footage_rules"]);
    // The tables replaced may be the buyer's own (pasted from a chat, or edited): a file that holds something
    // else than what replaces it is kept once as <name>.bak. The build reads only the plain names.
    std::vector<std::string> kept;
    for (const auto& f : Package::FILES) {
        const std::string field(f.field);
        // A table that is not about to be replaced needs no copy. Footage rules count as replaced
        // only when the new tables bring some.
        if (!tables.contains(field) || (field == "footage_rules" && !rules)) continue;
        const fs::path path = out / std::string(f.file);
        if (!kv::fs::is_file(path)) continue;
        const auto old = kv::fs::read_bytes(path);
        // Equal bytes mean that saving would change nothing. A file that cannot be read fails this
        // test and goes on to keep_copy(), which throws; the saves come after the loop, so no
        // table has been overwritten by then.
        if (old && *old == PR::json_text(tables[field]) + "\n") continue;
        keep_copy(path, fs::path(path.string() + ".bak"));
        kept.push_back(std::string(f.file));
    }
    if (!kept.empty())
        say(INDENT + "the plan files it replaces are kept as .bak: " + kv::text::join(", ", kept));
    pkg.spans = tables["spans"];
    _save_json("spans.json", pkg.spans);
    pkg.zones = tables["zones"];
    _save_json("zones.json", pkg.zones);
    pkg.chapters = tables["chapters"];
    _save_json("chapters.json", pkg.chapters);
    pkg.kit = tables["kit"];
    _save_json("kit.json", pkg.kit);
    if (rules) {
        pkg.footage_rules = tables["footage_rules"];
        _save_json("footage_rules.json", pkg.footage_rules);
    }
    const auto counted = [](std::size_t n, const std::string& one) {
        return str(static_cast<long long>(n)) + " " + one + (n == 1 ? "" : "s");
    };
    say(INDENT + "the montage plan, the chapters and the upload kit were made from the script: " +
        counted(pkg.spans.size(), "subject") + ", " + counted(pkg.zones.size(), "scenery zone") + ", " +
        counted(pkg.chapters.size(), "chapter"));
}

std::string PasteWriter::run() {
    Package pkg = package();
    // This has to come before adoption. adopt_pasted_script() and edited_script() both pass over a
    // badly numbered script in silence, and the loop would then go on asking for parts although
    // the buyer has supplied a script.
    if (std::string problem = narration_problem(&pkg); !problem.empty())
        throw KVError(std::string("the script in ") + NARRATION_FILE + " cannot be used yet", problem,
                      "fix the CHUNK numbering, or split the narration into more chunks (at least " +
                          str(G::MIN_CHUNKS) + "), and run: episode write " + str(ep.number) +
                          "   - or clear everything below its header to write the script step by step");
    // Words pasted below the header with no CHUNK line are not read as a script: say so, and what a whole
    // script looks like (the words themselves are kept).
    if (auto text = read_script(narration_path(), ep.number);
        text && G::parse_chunks(*text).numbers.empty() && !kv::text::split(*text).empty())
        say(INDENT + NARRATION_FILE + " holds " +
            thousands(static_cast<long long>(kv::text::split(*text).size())) + " words below its header " +
            NO_CHUNK_LINE +
            ", so they are not read as a whole script: a whole script is its chunks in order, each starting "
            "on "
            "a line of its own that reads CHUNK 1, CHUNK 2, CHUNK 3 ... - the words are kept");
    bool adopted = false;
    // At most one of the two branches applies: adoption wants a package without part text, and
    // edited_script() wants one that has some. Both end with the parts saved and the shape fitted
    // to the script.
    if (adopt_pasted_script(pkg)) {
        adopted = true;
        say(INDENT + "your own script was found in " + NARRATION_FILE + " and adopted whole (" +
            thousands(pkg.word_count()) + " words)");
        if (last_split || last_merged) {
            G::Chunks c = G::parse_chunks(G::assemble(pkg.parts_text));
            say(INDENT + str(last_split) + " chunk(s) over " + str(G::MAX_WORDS_PER_CHUNK) +
                " words were split at sentence ends and " + str(last_merged) + " under " +
                str(G::MIN_WORDS_PER_CHUNK) +
                " words joined a neighbour: " + str(static_cast<long long>(c.numbers.size())) +
                " chunks now, renumbered in " + NARRATION_FILE);
        }
    } else if (auto edited = edited_script(pkg)) {
        adopted = true;
        // edited_script() has already refitted the shape, so the script can be split at once. An
        // edited script is not recut, and its chunks keep the numbers the buyer sees.
        pkg.parts_text = _split_into_parts(*edited);
        _save_parts(pkg);
        say(INDENT + NARRATION_FILE +
            " has been edited, so the script is taken from it and put through every gate again");
    }
    if (adopted) {
        // A script that is already written needs no running order, but satisfied() wants a plan
        // that is not empty. The seeded one closes that stage with an empty subject list; a plan
        // already there is kept.
        if (!(pkg.plan.is_object() && !pkg.plan.empty())) {
            Json seeded = Json::object();
            seeded["working_title"] = topic();
            seeded["one_line"] = "";
            seeded["through_lines"] = Json::array();
            seeded["subjects"] = Json::array();
            pkg.plan = seeded;
        }
        _save_json("plan.json", pkg.plan);
        if (holds_parts(pkg)) {
            G::Chunks c = G::parse_chunks(G::assemble(pkg.parts_text));
            // Joining short chunks can take an adopted script below the minimum. No tables are
            // made then, and the loop below goes on with whichever stage is open.
            if (static_cast<long long>(c.bodies.size()) >= G::MIN_CHUNKS) {
                fit_shape(static_cast<long long>(c.bodies.size()));
                // The old tables stay only if all four are there and the package passes every gate
                // with the new script. Otherwise the tables are made afresh together, since they
                // refer to the script's chunks.
                if (truthy(pkg.spans) && truthy(pkg.zones) && truthy(pkg.chapters) && truthy(pkg.kit) &&
                    G::failures(G::run_all(pkg, shape, epb(), ep.number)).empty()) {
                    say(INDENT + "the plan files already in the episode fit this script and are kept");
                } else {
                    plan_from_script(pkg, c.bodies);
                }
            }
        }
    }
    // Each pass finishes, pauses, throws or closes the open stage. A reply that accept() lets
    // through fills its stage, so next_stage() moves on and the loop cannot keep turning on the
    // same one.
    while (true) {
        auto [index, key] = next_stage(pkg);
        const std::string total = str(static_cast<long long>(stage_keys().size()));
        if (key.empty()) return finish(pkg);
        if (saved_as_utf16(reply_path()))
            throw KVError("the reply pasted for step " + str(index + 1) + " cannot be used yet",
                          display(reply_path()) + " is saved as UTF-16 text; episode reads UTF-8",
                          std::string(RESAVE_AS_UTF8) + ", then run: episode write " + str(ep.number));
        auto reply = reply_from(reply_path());
        if (reply && !reply->empty()) {
            std::string note = accept(key, *reply, pkg);
            say(INDENT + "[" + str(index + 1) + "/" + total + "] " + note);
            // The reply has to be gone before the next pass, which would otherwise read it as the
            // answer to the next stage.
            clear_pair();
            continue;
        }
        // The pair is written anew at every pause, so the prompt follows the present plan and
        // script. Throwing Paused is the ordinary end of a run that waits for the buyer.
        write_pair(index, key, pkg);
        throw Paused(waiting_lines(index, key),
                     "waiting for step " + str(index + 1) + " of " + total + " - " + stage_title(key));
    }
}

std::vector<std::string> PasteWriter::plan_lines() {
    Package pkg = package();
    auto [next_index, next_key] = next_stage(pkg);
    auto keys = stage_keys();
    std::vector<std::string> lines = {
        "it is your words: episode writes a prompt, you paste it into any AI chat, you paste the reply back, "
        "episode "
        "checks it. No key, nothing sent.",
        str(static_cast<long long>(keys.size())) + " step(s) in all:",
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Each stage is judged by itself, so a later one can read done while an earlier one is
        // still NEXT. Open stages behind the next one get the dash.
        std::string mark = satisfied(keys[i], pkg) ? "done" : (keys[i] == next_key ? "NEXT" : "  - ");
        lines.push_back("   [" + mark + "] " + str(static_cast<long long>(i + 1)) + ". " +
                        stage_title(keys[i]));
    }
    (void)next_index;
    lines.push_back("copy from : " + display(prompt_path()));
    lines.push_back("paste into: " + display(reply_path()));
    lines.push_back("script    : " + display(narration_path()));
    return lines;
}

}  // namespace kvbase::write_paste
