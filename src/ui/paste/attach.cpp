#include "ui/paste/attach.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/numbers_words.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "ui/paste/read.h"
#include "ui/paste/save.h"
#include "ui/paste/text.h"
#include "ui/refusal.h"

namespace ui::paste {

namespace {

namespace fs = std::filesystem;
namespace G = kvbase::write_gates;
using kv::json::Json;

const char* const REFUSE_EXT =
    "that is not a plain text file - the script must be a .txt (or .md) file; save it as text from your editor "
    "and choose that";
const char* const RESAVE_AS_UTF8 =
    "save it again as UTF-8 text (in most editors: Save As, Encoding UTF-8) and choose it again";
const std::string REFUSE_UTF16 =
    std::string("it is saved as UTF-16 text, which is not read here - ") + RESAVE_AS_UTF8;
const char* const REFUSE_SIZE = "that file is over 8 MB, which is not a script";
const char* const REFUSE_NO_WORDS =
    "no words were found in it. Paste the narration itself - as paragraphs, or as CHUNK 1, CHUNK 2 ... blocks "
    "of a few sentences each";

// Capitals only, unlike parse_chunks: "Chunk 1" is narration of a paragraph script.
const kv::re::Pattern& first_header() {
    static const kv::re::Pattern p(R"(^\s*CHUNK\s+\d+\s*$)", kv::re::MULTILINE);
    return p;
}

std::string py_list(const std::vector<long long>& items) {
    std::vector<std::string> parts;
    for (long long v : items) parts.push_back(std::to_string(v));
    return "[" + kv::text::join(", ", parts) + "]";
}

// One writer per episode from the file's write to the draft's drop, so two attaches never interleave.
std::mutex& episode_lock(int number) {
    static std::mutex guard;
    static std::map<int, std::unique_ptr<std::mutex>> locks;
    std::lock_guard hold(guard);
    auto& slot = locks[number];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

}  // namespace

namespace {

// What the one open of a page-named file found: the file it reached (after every link) and its mode.
struct Opened {
    std::string real;
    mode_t mode = 0;
};

// A descriptor closed on every way out.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<std::string> read_regular(const std::string& path, std::uintmax_t limit, std::string* why,
                                        bool* over, bool head_only, Opened* opened = nullptr) {
    auto fail = [&](const std::string& text) -> std::optional<std::string> {
        if (why) *why = text;
        return std::nullopt;
    };
    // A quick look first, so a device or a FIFO named by the page is never opened at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
    // Every check that counts is made on the descriptor the bytes are read from: a link swapped between a
    // look and the open cannot hand over another file than the one checked.
    const Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (fd.fd < 0) return fail(std::strerror(errno));
    if (::fstat(fd.fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
    if (opened) {
        opened->mode = st.st_mode;
        std::error_code ec;
        const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd.fd), ec);
        if (ec) return fail(ec.message());
        opened->real = real.string();
    }
    auto too_big = [&]() -> std::optional<std::string> {
        if (over) *over = true;
        return fail("it is over the size limit");
    };
    if (!head_only && static_cast<std::uintmax_t>(st.st_size) > limit) return too_big();
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::strerror(errno));
        if (got == 0) break;
        bytes.append(buf, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            if (head_only) return bytes.substr(0, limit);
            return too_big();
        }
    }
    return bytes;
}

bool script_name(const std::string& name) {
    const std::string lowered = kv::text::lower(name);
    bool ok = false;
    for (std::string_view ext : ATTACH_EXTS) ok = ok || lowered.ends_with(ext);
    return ok;
}

// The chosen file's text, refused in the buyer's words when it is not a script file: by the name chosen and
// by the name of the file it reaches, so a link named .txt is taken for what it leads to. `opened` gets the
// file read.
std::string read_chosen(const std::string& path, Opened& opened) {
    if (!script_name(path)) throw Refusal(REFUSE_EXT);
    // What the links lead to, looked at before anything is opened (a device behind a .txt link is never
    // opened); the open below checks the file it really reached again.
    std::error_code ec;
    if (const fs::path leads = fs::canonical(path, ec); !ec && !script_name(leads.string()))
        throw Refusal(REFUSE_EXT);
    std::string why;
    bool over = false;
    std::optional<std::string> bytes = read_regular(path, ATTACH_MAX_BYTES, &why, &over, false, &opened);
    if (over) throw Refusal(REFUSE_SIZE);
    if (!bytes) throw Refusal("that file could not be read: " + why);
    if (!script_name(opened.real)) throw Refusal(REFUSE_EXT);
    // Read as UTF-8, a UTF-16 file holds zero bytes and a file in another encoding U+FFFD in place of its
    // letters: each is named, never made into an episode's narration.
    if (kv::text::looks_utf16(std::string_view(*bytes).substr(0, 512))) throw Refusal(REFUSE_UTF16);
    if (const auto bad = kv::text::first_bad_utf8(*bytes))
        throw Refusal(fmt::format("it is not UTF-8 text: line {}, column {} - {}", bad->line, bad->column,
                                  RESAVE_AS_UTF8));
    if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    return *bytes;
}

std::optional<std::string> as_text(std::optional<std::string> bytes) {
    if (!bytes) return std::nullopt;
    if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
    return kv::text::decode_utf8(*bytes);
}

}  // namespace

std::optional<std::string> read_page_file(const std::string& path, std::uintmax_t limit, std::string* why,
                                          bool* over) {
    return read_regular(path, limit, why, over, false);
}

std::optional<std::string> read_page_text(const std::string& path, std::uintmax_t limit) {
    return as_text(read_regular(path, limit, nullptr, nullptr, false));
}

std::optional<std::string> read_page_head(const std::string& path, std::uintmax_t bytes) {
    return as_text(read_regular(path, bytes, nullptr, nullptr, true));
}

std::string script_of_answer(std::string_view text) {
    std::string script = kvbase::write_paste::strip_fences(std::string(text));
    const Blocks blocks = split_blocks(script);
    if (const std::string* body = blocks.find("SCRIPT"); body && !body->empty()) return *body;
    return script;
}

std::optional<std::string> from_first_header(std::string_view text) {
    std::string chunked(text);
    std::optional<kv::re::Match> head = first_header().search(chunked);
    if (!head) {
        chunked = as_chunks(chunked);
        head = first_header().search(chunked);
    }
    if (!head) return std::nullopt;
    return kv::text::strip(std::string_view(chunked).substr(static_cast<std::size_t>(head->start()))) + "\n";
}

double speaking_rate(const core::World& world) {
    const double wpm = world.shape ? world.shape->wpm : 0.0;
    return wpm > 0.0 ? wpm : 171.0;
}

namespace {

// A script made ready for its file: every refusal of the attach is here, before anything is written.
struct Prepared {
    std::string kept;
    long long chunks_in_file = 0;
    G::Rechunked re;
    bool written_out = false;
    // The script came from a file not everyone may read: its copy in the episode is kept as private.
    bool private_copy = false;
};

Prepared prepare(std::string_view text, std::string_view path) {
    // 1. A chosen file replaces the pasted text.
    std::string script(text);
    bool private_copy = false;
    const std::string chosen = kv::text::strip(path);
    if (!chosen.empty()) {
        // The rule of every path the page takes, checked as sent: the system would cut such a name short,
        // or show it as another, and read another file than the one named.
        if (const std::string bad = name_character(path); !bad.empty())
            throw Refusal(fmt::format("the file's name holds {}, which no file's name can hold", bad));
        Opened opened;
        script = read_chosen(chosen, opened);
        private_copy = (opened.mode & (S_IRGRP | S_IROTH)) != (S_IRGRP | S_IROTH);
    }
    if (const std::string bad = control_character(script, true); !bad.empty())
        throw Refusal(fmt::format("the script holds a control character ({}); save it as plain text and choose "
                                  "it again",
                                  bad));

    // 2-6. The answer's script without its stage lines, from the first CHUNK line on.
    auto [cleaned, dropped] = drop_stage_lines(script_of_answer(script));
    std::optional<std::string> from_header = from_first_header(cleaned);
    if (!from_header) throw Refusal(REFUSE_NO_WORDS);
    std::string kept = std::move(*from_header);
    G::Chunks parsed = G::parse_chunks(kept);

    // 7. A chunk emptied by a dropped cue line goes, and the rest move up.
    auto blank = [](const std::string& b) { return kv::text::strip(b).empty(); };
    if (dropped > 0 && std::any_of(parsed.bodies.begin(), parsed.bodies.end(), blank)) {
        std::vector<std::string> bodies;
        for (const std::string& b : parsed.bodies)
            if (!blank(b)) bodies.push_back(b);
        kept = chunks_text(bodies);
        parsed = G::parse_chunks(kept);
    }

    // 8-10. The numbering, the count and the empty chunks.
    std::vector<long long> wrong;
    for (std::size_t i = 0; i < parsed.numbers.size() && wrong.size() < 3; ++i)
        if (parsed.numbers[i] != static_cast<long long>(i + 1)) wrong.push_back(static_cast<long long>(i + 1));
    if (!wrong.empty())
        throw Refusal("the CHUNK numbers must run 1, 2, 3 ... with none missing and none repeated; the first "
                      "wrong header is at position " + py_list(wrong));
    if (parsed.numbers.size() < static_cast<std::size_t>(G::MIN_CHUNKS))
        throw Refusal(std::to_string(parsed.numbers.size()) + " chunks; at least " + std::to_string(G::MIN_CHUNKS) +
                      " are needed for a piece with a montage. Split the narration into more CHUNK blocks of a "
                      "few sentences each");
    std::vector<long long> empty;
    for (std::size_t i = 0; i < parsed.bodies.size() && empty.size() < 8; ++i)
        if (blank(parsed.bodies[i])) empty.push_back(parsed.numbers[i]);
    if (!empty.empty()) throw Refusal("chunk(s) " + py_list(empty) + " have a header and no narration under it");

    // 11-14. Numbers in words, then the cut and the join.
    bool written_out = false;
    std::vector<std::string> bodies;
    for (const std::string& b : parsed.bodies) {
        std::string w = kvbase::numbers_words::digits_to_words(b);
        written_out = written_out || w != b;
        bodies.push_back(std::move(w));
    }
    Prepared out;
    out.chunks_in_file = static_cast<long long>(bodies.size());
    out.re = G::rechunk(bodies, G::MAX_WORDS_PER_CHUNK, G::MIN_WORDS_PER_CHUNK);
    if (out.re.split_count > 0 || out.re.merged_count > 0 || written_out) kept = chunks_text(out.re.bodies);
    out.kept = std::move(kept);
    out.written_out = written_out;
    out.private_copy = private_copy;
    return out;
}

}  // namespace

void check_script(std::string_view text, std::string_view path) {
    (void)prepare(text, path);
}

Json attach_narration(const core::World& world, int number, std::string_view topic, std::string_view text,
                      std::string_view path) {
    Prepared p = prepare(text, path);
    const std::string& kept = p.kept;
    const G::Rechunked& re = p.re;
    const long long chunks_in_file = p.chunks_in_file;
    const bool written_out = p.written_out;

    // 15-17. The folder, the file whole, and the box's draft.
    const fs::path ep_dir = world.episode_dir(number);
    const fs::path target = kvbase::write_paste::narration_path(ep_dir);
    {
        std::lock_guard hold(episode_lock(number));
        fs::create_directories(ep_dir);
        kv::fs::AtomicWriteOptions mode;
        if (p.private_copy) mode.mode = 0600;
        kv::fs::atomic_write(
            target, kvbase::write_paste::fill_narration_header(number, std::string(topic)) + "\n" + kept,
            mode);
        drop_draft(world, number);
    }

    // 18. The answer.
    const long long words = G::script_word_count(kept);
    Json out = Json::object();
    out["chunks"] = static_cast<long long>(re.bodies.size());
    out["chunks_in_file"] = chunks_in_file;
    out["split"] = re.split_count;
    out["merged"] = re.merged_count;
    out["numbers_written_out"] = written_out;
    out["max_words"] = G::MAX_WORDS_PER_CHUNK;
    out["min_words"] = G::MIN_WORDS_PER_CHUNK;
    out["words"] = words;
    out["minutes"] = static_cast<long long>(static_cast<double>(words) / speaking_rate(world));
    out["path"] = target.string();
    return out;
}

}  // namespace ui::paste
