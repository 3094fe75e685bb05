/*
 * Puts the chapter times in place of the tokens in the kit documents, and has the kit built anew
 * when a pass finds nothing to fill. Each document is read whole, changed in memory, written to a
 * temporary file beside it and renamed over the old one. A fault in one document is printed and
 * counted as not filled, so the others still get their turn. rebuild belongs after a fill_all that
 * returned 0; it runs the builder and then fill_all again with the same times.
 */
#include "toolkit/chaptermark/kitfill.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/zip.h"
#include "toolkit/chaptermark/kitfill_internal.h"

namespace chaptermark {
namespace fs = std::filesystem;

namespace internal {
// This overload of fs::rename throws on failure, which is how a refused rename reaches the catch
// in fill_docx.
std::function<void(const fs::path&, const fs::path&)> rename_over =
    [](const fs::path& from, const fs::path& to) { fs::rename(from, to); };
}  // namespace internal

namespace {

constexpr std::string_view KIT_SUFFIX = "_youtube_kit.docx";
constexpr std::string_view DOCUMENT = "word/document.xml";
constexpr std::string_view REBUILT_VAR = "EPISODE_KIT_REBUILT";
// The fastest level: a kit is rewritten at every render, and should take no time; the file comes out a
// little larger.
constexpr zip_uint32_t DEFLATE_LEVEL = 1;

// Flushing each line keeps it ahead of what the kit builder prints, since the builder inherits
// this output.
void say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Bytes outside A to Z stay as they are, so the length is kept and UTF-8 names are not damaged.
std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every member under its name with its bytes, DEFLATE at zlib's default level, dated now; nothing else.
void write_archive(const fs::path& target, const std::vector<kv::zip::Entry>& members) {
    int error = 0;
    // With ZIP_TRUNCATE a file already there, such as one left by a refused rename, is started
    // empty instead of being added to.
    zip_t* z = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw std::runtime_error("cannot create " + target.filename().string() + ": " + why);
    }
    const std::time_t now = std::time(nullptr);
    for (const auto& m : members) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
        // members must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
        const zip_int64_t i = src ? zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0 ||
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, DEFLATE_LEVEL) != 0 ||
            zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), now, 0) != 0) {
            // A successful zip_file_add hands the source to the archive, which then frees it; only
            // a source that was not taken is freed here.
            if (src && i < 0) zip_source_free(src);
            const std::string why = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error("cannot write " + target.filename().string() + ": " + why);
        }
    }
    // The compressing and writing happen in this call, so a full disk shows up here. After a
    // failure the handle is still open: its message is copied first, then it is discarded.
    if (zip_close(z) != 0) {
        const std::string why = zip_strerror(z);
        zip_discard(z);
        throw std::runtime_error("cannot write " + target.filename().string() + ": " + why);
    }
}

}  // namespace

std::vector<fs::path> kit_documents(const fs::path& ep_dir) {
    std::vector<std::string> names;
    for (const std::string& name : kv::fs::list_dir(ep_dir)) {
        const std::string lower = ascii_lower(name);
        // The length test comes first because the subtraction below would wrap around for a name
        // shorter than the suffix.
        if (lower.size() < KIT_SUFFIX.size() ||
            lower.compare(lower.size() - KIT_SUFFIX.size(), KIT_SUFFIX.size(), KIT_SUFFIX) != 0)
            continue;
        if (name.rfind("~$", 0) == 0 || !kv::fs::is_file(ep_dir / name)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<fs::path> out;
    for (const auto& n : names) out.push_back(ep_dir / n);
    return out;
}

bool fill_docx(const fs::path& path, const std::vector<std::string>& times) {
    const std::string name = path.filename().string();
    try {
        std::string why;
        auto members = kv::zip::read_all(path, MEMBER_CAP, &why);
        if (!members) throw std::runtime_error(why);
        auto doc = std::find_if(members->begin(), members->end(),
                                [](const kv::zip::Entry& e) { return e.name == DOCUMENT; });
        if (doc == members->end()) throw std::runtime_error("there is no word/document.xml in the archive");
        if (!kv::text::is_valid_utf8(doc->data))
            throw std::runtime_error("word/document.xml is not UTF-8 text");
        std::string text = doc->data;
        int n = 0;
        for (std::size_t k = 0; k < times.size(); ++k) {
            // The closing @@ keeps numbers apart: the token for 1 does not match inside the one
            // for 10.
            const std::string token = fmt::format("@@TS{}@@", k);
            if (text.find(token) == std::string::npos) continue;
            // Every occurrence of the token is replaced but n grows by one, so it counts chapters.
            // The texts from ts hold nothing that XML needs escaped.
            text = kv::text::replace(text, token, times[k]);
            ++n;
        }
        // Without a token the document is not rewritten and no line is printed, so running again
        // over a filled kit changes nothing.
        if (n == 0) return false;
        doc->data = std::move(text);
        // The temporary file sits in the same folder, so the rename stays within one file system,
        // and its .tmp ending keeps it out of kit_documents.
        fs::path tmp = path;
        tmp += ".tmp";
        write_archive(tmp, *members);
        internal::rename_over(tmp, path);
        say(fmt::format("  filled {} timestamps into {}", n, name));
        return true;
    } catch (const std::exception& e) {
        say("  could not update " + name + " : " + e.what());
        return false;
    }
}

int fill_all(const fs::path& ep_dir, const std::vector<std::string>& times) {
    int filled = 0;
    for (const auto& doc : kit_documents(ep_dir))
        if (fill_docx(doc, times)) ++filled;
    return filled;
}

void rebuild(const fs::path& ep_dir, const std::vector<std::string>& times) {
    const fs::path builder = ep_dir / "build_kit";
    // A variable that is set but empty counts as not set.
    const char* rebuilt = std::getenv(std::string(REBUILT_VAR).c_str());
    if (!kv::fs::is_file(builder) || (rebuilt && *rebuilt)) {
        say("(No @@TSn@@ tokens found in a kit .docx - the .txt above is ready to paste.)");
        return;
    }
    say("   no tokens left in the kit - regenerating it so the new times can be filled");
    // The builder and whatever it starts inherit the mark: none of them rebuilds again.
    ::setenv(std::string(REBUILT_VAR).c_str(), "1", 1);
    kv::proc::Options o;
    o.cwd = ep_dir;
    o.output = kv::proc::Output::Inherit;
    o.input = kv::proc::Input::Inherit;
    try {
        // The second pass below reads what the builder leaves behind, so the builder must have
        // ended first.
        kv::proc::Child::start({builder.string()}, o).wait();
    } catch (const kv::proc::StartError& e) {
        throw std::runtime_error("the kit builder " + builder.string() +
                                 " could not be started: " + e.what());
    }
    const int filled = fill_all(ep_dir, times);
    say(fmt::format("DONE (after rebuild). Updated {} kit .docx.", filled));
}

}  // namespace chaptermark
