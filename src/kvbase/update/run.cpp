// The one-press update: the download, the staging, the copy into place, the installer's checks, and the run
// that strings them together. Every refusal is an UpdateError; nothing of the install root changes before
// the package has been proven to be the signed one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/fs.h"
#include "common/hash.h"
#include "common/proc.h"
#include "common/text.h"
#include "common/zip.h"
#include "kvbase/config.h"
#include "kvbase/quiet.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"

namespace kvbase::update {

namespace fs = std::filesystem;

namespace {

// Stands in for an empty Say, so the functions here can report a line without testing for a
// listener first.
const Say DROP = [](const std::string&) {};

// Returns a reference to the caller's own Say or to DROP and copies neither. The argument must
// therefore outlive the result, as a parameter kept by the calling function does.
const Say& or_drop(const Say& say) {
    return say ? say : DROP;
}

// Advice shared by the size and the digest refusal in download.
constexpr const char* RESEND =
    "run  episode update  again; if it repeats, wait for the seller to fix the announcement";
// Headline shared by the refusals in stage that concern what the package names: its version, its
// paths and its links.
constexpr const char* UNSAFE = "the update zip is not safe to unpack";
constexpr const char* SELLER = "do not use it; write to the seller";

// Copies the text at once, because a later strerror call may overwrite the buffer it came from.
std::string strerror_text(int e) {
    return std::strerror(e);
}

// A version that can name one folder: not empty, not "." or "..", no separator, NUL or control character.
bool plain_folder_name(const std::string& v) {
    // stage empties the folder this name leads to. An empty name or "." would make that the whole
    // _update folder, and ".." would make it tools.
    if (v.empty() || v == "." || v == "..") return false;
    // Read as unsigned, so the bytes of a UTF-8 letter count as 0x80 and above; as signed values
    // they would be negative and fail the test for control characters.
    for (unsigned char c : v)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// Sets the staged file's permission bits and times on `path`.
void copy_mode_and_times(const fs::path& from, const fs::path& path) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), from.string());
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100755 becomes 0755.
    if (::chmod(path.c_str(), st.st_mode & 07777) != 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::system_error(errno, std::generic_category(), path.string());
}

}  // namespace

// Sends one machine-readable line through the same Say as the readable text, and only when
// KV_PROGRESS_JSON is set and not empty. The "@@KV " prefix is what tells the two kinds of line
// apart.
void _event(const Say& say, const Json& data) {
    const char* listening = std::getenv("KV_PROGRESS_JSON");
    if (!listening || !*listening) return;
    or_drop(say)("@@KV " + kv::json::dumps(data));
}

// Turns the empty result that marks a failure into an exception. The code is EIO whatever the
// cause was; the real reason is in the text.
std::string _sha256(const std::string& path) {
    std::string why;
    const std::string hex = kv::hash::sha256_file_hex(path, &why);
    if (hex.empty()) throw std::system_error(EIO, std::generic_category(), why);
    return hex;
}

// Streams the body into dest + ".part", measures and hashes that file, and only then renames it to
// dest. A size of 0 means none was announced: reading is then unbounded, no progress events are
// sent and the size is not compared.
std::string download(const std::string& url, const std::string& dest, long long size,
                     const std::string& sha256, const Opener& opener, const Say& say_given) {
    // Binds to the parameter or to DROP, and both outlive this call.
    const Say& say = or_drop(say_given);
    const fs::path target = dest;
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    const fs::path part = dest + ".part";
    const std::string label = target.filename().string();
    std::ofstream out;
    long long got = 0, told = 0;
    std::string block;
    std::string write_failure;
    // Writes out the collected block and empties it. On failure it leaves the reason in
    // write_failure and returns false, which the reading callback passes on to stop the transfer.
    // An empty block counts as success.
    auto flush = [&]() {
        if (block.empty()) return true;
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        if (!out) {
            write_failure =
                fmt::format("cannot write {}: {}", part.string(), strerror_text(errno ? errno : EIO));
            return false;
        }
        got += static_cast<long long>(block.size());
        block.clear();
        // An event goes out only after at least PROGRESS_STEP more bytes than the last one
        // reported, so small blocks do not flood the listener. Without a size there is no total to
        // report against.
        if (size != 0 && got - told >= PROGRESS_STEP) {
            told = got;
            _event(say, Json{{"event", "download"}, {"label", label}, {"done", got}, {"total", size}});
        }
        return true;
    };
    bool opened = false;
    try {
        _open(url, opener, DOWNLOAD_TIMEOUT, [&](std::string_view piece) {
            // The part file is created when the first piece arrives, so a connection that fails
            // before that creates no file and leaves an earlier part untouched.
            if (!opened) {
                opened = true;
                out.open(part, std::ios::binary | std::ios::trunc);
                if (!out) {
                    write_failure = fmt::format("cannot create {}: {}", part.string(),
                                                strerror_text(errno ? errno : EACCES));
                    return false;
                }
            }
            while (!piece.empty()) {
                // The block is flushed as soon as it is full, so there is room for at least one
                // byte here and the loop always advances.
                std::size_t take = std::min(piece.size(), DOWNLOAD_BLOCK - block.size());
                // An announced size bounds the reading: one byte past it proves the body is not the package.
                if (size != 0) {
                    // With size 10 and 8 bytes in the block, room is 3: a 5-byte piece is cut to
                    // 3, the block reaches 11, and that one extra byte marks the body as too long.
                    const long long room = size + 1 - got - static_cast<long long>(block.size());
                    take =
                        std::min<std::size_t>(take, static_cast<std::size_t>(std::max<long long>(room, 0)));
                }
                block.append(piece.substr(0, take));
                piece.remove_prefix(take);
                const bool past = size != 0 && got + static_cast<long long>(block.size()) > size;
                // The overlong block is written as well, so the file on disk ends up longer than
                // announced and the size comparison further down refuses it.
                if ((block.size() == DOWNLOAD_BLOCK || past) && !flush()) return false;
                if (past) return false;
            }
            return true;
        });
        if (write_failure.empty()) {
            // A body with no bytes never reached the callback's open. The file is created here so
            // that the measuring below finds one, of size 0.
            if (!opened) {
                out.open(part, std::ios::binary | std::ios::trunc);
                if (!out)
                    write_failure = fmt::format("cannot create {}: {}", part.string(),
                                                strerror_text(errno ? errno : EACCES));
            }
            // Writes the last, partly filled block. A failure is picked up through write_failure
            // after the try block.
            if (write_failure.empty()) flush();
        }
    } catch (const OpenFailure& e) {
        // What had arrived is still written, and the part file stays; the next attempt truncates
        // it on opening.
        if (out.is_open()) {
            flush();
            out.close();
        }
        // A positive status means the server answered with an error; otherwise there was no HTTP
        // answer to quote and the failure's own text is shown.
        if (e.status > 0)
            throw UpdateError(
                "the update could not be downloaded", fmt::format("{} answered HTTP {}", url, e.status),
                fmt::format("try again later; if it keeps failing, download the zip from your receipt link "
                            "and copy it over the folder ({})",
                            BY_HAND_SECTION));
        throw UpdateError("the update could not be downloaded", fmt::format("{}: {}", url, e.what()),
                          "check the internet connection and run  episode update  again");
    }
    // Closing pushes the stream's buffered bytes to the file. Measured or hashed before that, the
    // file could look shorter than it is.
    if (out.is_open()) out.close();
    if (!write_failure.empty())
        throw UpdateError("the update could not be downloaded", fmt::format("{}: {}", url, write_failure),
                          "check the internet connection and run  episode update  again");
    const long long measured = static_cast<long long>(fs::file_size(part));
    if (size != 0 && measured != size) {
        fs::remove(part);
        throw UpdateError("the downloaded file is not the one announced",
                          fmt::format("size {}, expected {}", measured, size), RESEND);
    }
    // The digest is taken from the finished file rather than from the pieces as they came, so it
    // also covers what the disk really holds. The announced digest is lowercased first, so its
    // letter case does not matter.
    const std::string digest = _sha256(part.string());
    if (!sha256.empty() && digest != kv::text::lower(sha256)) {
        fs::remove(part);
        throw UpdateError(
            "the downloaded file is not the one announced",
            fmt::format("sha256 {}..., expected {}...", digest.substr(0, 12), kv::text::slice(sha256, 0, 12)),
            RESEND);
    }
    // The final name appears only after the checks above, and replaces a file of that name from an
    // earlier download.
    fs::rename(part, target);
    say(fmt::format("  downloaded {} ({} bytes, sha256 verified)", label, measured));
    return dest;
}

// Tells whether an entry of the "deleted" list stays below the install root. Both slashes count as
// separators, and an empty text, a leading separator, a drive letter or a ".." part is refused:
// "docs/../../x" fails, while "docs/a..b" passes because only a whole part equal to ".." counts.
bool _safe_rel(const Json& rel) {
    // An entry that is not a string is judged by the same text form that apply_staged later turns
    // into a path.
    std::string text = rel.is_string() ? rel.get<std::string>() : update_sign::text_form(rel);
    for (char& c : text)
        if (c == '/') c = '\\';
    text = kv::text::strip(text);
    if (text.empty() || text[0] == '\\') return false;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') return false;
    for (const std::string& part : kv::text::split(text, "\\"))
        if (part == "..") return false;
    return true;
}

// A file that is absent, not UTF-8, not valid JSON or not an object gives an empty object, so
// stage and apply_staged can look up a key without handling those cases.
Json read_update_info(const std::string& top) {
    const std::optional<std::string> bytes = kv::fs::read_bytes(fs::path(top) / "UPDATE.json");
    if (!bytes || !kv::text::is_valid_utf8(*bytes)) return Json::object();
    const auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::refuse});
    return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
}

// Reads the version out of the program file below root. A missing program and one without a
// version line both give "?", where current_version would say "0" for the latter.
std::string _version_at(const std::string& root) {
    const fs::path program = fs::path(root) / "program" / "episode";
    std::error_code ec;
    if (!fs::is_regular_file(program, ec)) return "?";
    const std::string v = current_version(program.string());
    return v == "0" ? "?" : v;
}

// Unpacks into tools/_update/<version> below root and returns the product folder inside it, which
// apply_staged takes as its source. The installed files are not touched here; a refusal leaves at
// most a staging folder, which the next call for that version clears.
std::string stage(const std::string& zip_path, const std::string& version, const std::string& root) {
    if (!plain_folder_name(version))
        throw UpdateError(UNSAFE, fmt::format("its version {} cannot name a folder", kv::text::repr(version)),
                          SELLER);
    const fs::path staging = fs::path(root) / "tools" / "_update" / version;
    std::error_code ec;
    // Leftovers of an earlier attempt must go, because apply_staged copies every file it finds
    // below the product folder, whether or not this package brought it.
    fs::remove_all(staging, ec);
    fs::create_directories(staging);
    std::string why;
    const std::optional<std::vector<kv::zip::Member>> members = kv::zip::list(zip_path, &why);
    if (!members) throw UpdateError("the update is not a zip file", why, "run  episode update  again");
    // Every name is judged before the first member is written, so a bad name at the end of the
    // list stops the unpacking as surely as one at the start. Backslashes become slashes first,
    // which makes "a\..\b" show its ".." part.
    for (const kv::zip::Member& m : *members) {
        std::string name = m.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        bool bad = !name.empty() && name[0] == '/';
        for (const std::string& part : kv::text::split(name, "/")) bad = bad || part == "..";
        if (bad)
            throw UpdateError(UNSAFE, fmt::sprintf("it names paths outside its folder: %s", m.name), SELLER);
    }
    // A link would let a later member land elsewhere: with "x" linked to another folder, "x/file"
    // would be written there. O_NOFOLLOW below guards only the last part of a path, not the
    // folders before it.
    for (const kv::zip::Member& m : *members)
        if (m.is_symlink)
            throw UpdateError(UNSAFE, fmt::sprintf("it holds a symbolic link: %s", m.name), SELLER);
    for (std::size_t i = 0; i < members->size(); ++i) {
        const kv::zip::Member& m = (*members)[i];
        std::string name = m.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        // A drive prefix is cut off and the rest is kept: "C:/a/b" becomes "/a/b", and the loop
        // below drops the empty first part, leaving a/b under staging.
        if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
            name.erase(0, 2);
        fs::path inside;
        for (const std::string& part : kv::text::split(name, "/"))
            if (!part.empty() && part != ".") inside /= part;
        // A name such as "./" leaves no part at all and would mean the staging folder itself.
        if (inside.empty()) continue;
        const fs::path path = staging / inside;
        if (m.is_dir) {
            fs::create_directories(path);
            continue;
        }
        // A zip need not list a folder before the files in it, or list it at all.
        fs::create_directories(path.parent_path());
        // The mask takes away setuid, setgid, sticky and write access for group and others: 04777
        // becomes 0755 and 0664 becomes 0644. open still filters this through the umask, so fchmod
        // sets it exactly once the content is written.
        const unsigned mode = m.mode ? (*m.mode & 0755) : 0644;
        // A regular file only, never through a link.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
        std::string write_error;
        const bool ok = kv::zip::stream_member(
            zip_path, i,
            [&](std::string_view bytes) {
                // write may accept fewer bytes than it was given, so the loop goes on with the
                // remainder.
                while (!bytes.empty()) {
                    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
                    if (n < 0) {
                        write_error = strerror_text(errno);
                        return false;
                    }
                    bytes.remove_prefix(static_cast<std::size_t>(n));
                }
                return true;
            },
            &why);
        ::fchmod(fd, mode);
        ::close(fd);
        // Asked before ok, because a failed write also makes the callback stop the stream. A full
        // disk is thus reported as such and not as a broken zip.
        if (!write_error.empty())
            throw std::system_error(EIO, std::generic_category(),
                                    "cannot write " + path.string() + ": " + write_error);
        if (!ok) throw UpdateError("the update is not a zip file", why, "run  episode update  again");
    }
    const fs::path top = staging / TOP_FOLDER;
    if (!fs::is_regular_file(top / "program" / "episode", ec))
        throw UpdateError("the update package does not hold the product",
                          fmt::sprintf("no %s/program/episode inside it", TOP_FOLDER), SELLER);
    // The texts must match exactly: a program that says "1.2.0" does not satisfy an announced
    // "1.2".
    const std::string found = _version_at(top.string());
    if (found != version)
        throw UpdateError("the update package carries a different version than announced",
                          fmt::sprintf("the package says %s, the version file says %s", found, version),
                          "wait for the seller to fix the announcement, then run  episode update");
    const Json info = read_update_info(top.string());
    std::string base;
    if (const auto it = info.find("applies_from"); it != info.end()) {
        const Json& v = *it;
        // null, false, 0 and an empty string all mean that the package sets no lowest version.
        const bool empty = v.is_null() || (v.is_boolean() && !v.get<bool>()) ||
                           (v.is_number() && v.get<double>() == 0) ||
                           (v.is_string() && v.get_ref<const std::string&>().empty());
        if (!empty) base = kv::text::strip(update_sign::text_form(v));
    }
    // An equal version is enough. With base "2.10" and an installed "2.9" the parts compare as
    // numbers, 10 above 9, so the update is refused; with base "2.9" it goes on.
    if (!base.empty() && is_newer(base, current_version()))
        throw UpdateError(
            "this update needs a newer full install than this one",
            fmt::sprintf("it applies from version %s and this copy is %s", base, current_version()),
            fmt::format("download the newest full zip from your receipt link and copy it over the folder "
                        "({}); after that, updates apply again",
                        BY_HAND_SECTION));
    return top.string();
}

// Copies the staged tree over root in two passes, then removes the files the package lists as
// deleted. Returns the number of files copied and the number removed.
std::pair<int, int> apply_staged(const std::string& top_text, const std::string& root_text,
                                 const Say& say_given) {
    const Say& say = or_drop(say_given);
    const fs::path top = top_text, root = root_text;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), top));
    // Directory iteration has no fixed order; sorting makes each run handle the files in the same
    // one.
    std::sort(files.begin(), files.end());
    auto copy_error = [&](const fs::path& dest, const std::string& reason) {
        return UpdateError(
            "the new files could not be copied into place",
            fmt::format("{}: {} (a file may be open in another program)", dest.string(), reason),
            fmt::format("close every Korvane window and press Update again, or copy the contents of {} "
                        "over {} yourself and double-click INSTALL.sh",
                        top.string(), root.string()));
    };
    // First every new file beside its place; a failure there leaves what is installed as it was.
    std::vector<std::pair<fs::path, fs::path>> written;  // (part, destination)
    // Errors are ignored so that the first failure is the one reported. A part already renamed is
    // gone under its old name, and removing it again does nothing.
    auto discard = [&written] {
        std::error_code ec;
        for (const auto& [part, dest] : written) fs::remove(part, ec);
    };
    for (const fs::path& rel : files) {
        // This file describes the package and is not installed; it is read from the staged folder
        // further down.
        if (rel == "UPDATE.json") continue;
        const fs::path dest = root / rel;
        // The part lies in the same folder as its destination, so the later rename normally stays
        // within one filesystem and swaps the file in a single step.
        const fs::path part = dest.string() + ".part";
        try {
            fs::create_directories(dest.parent_path());
            // A file cannot be renamed over a directory. Finding that here stops the run while the
            // installed files are still the old ones.
            if (fs::is_directory(dest)) throw std::system_error(EISDIR, std::generic_category());
            // copy_file refuses an existing target, so a part left by an interrupted run would
            // otherwise block each later try.
            fs::remove(part);
            fs::copy_file(top / rel, part);
            // Recorded before the mode and times are set, so that a failure there still has this
            // part cleaned up.
            written.emplace_back(part, dest);
            copy_mode_and_times(top / rel, part);
        } catch (const std::system_error& e) {
            discard();
            throw copy_error(dest, e.code().message());
        }
    }
    // Then each renamed over its place: a running program keeps its old file until it ends.
    int copied = 0;
    for (const auto& [part, dest] : written) {
        std::error_code ec;
        fs::rename(part, dest, ec);
        // Files renamed before this one stay at their new content; discard clears the parts that
        // were still waiting.
        if (ec) {
            discard();
            throw copy_error(dest, ec.message());
        }
        ++copied;
    }
    int removed = 0;
    // Removal waits until all renames have succeeded, so a failed copy deletes no old file. A
    // missing "deleted" key, or one that is not a list, removes nothing.
    const Json info = read_update_info(top.string());
    if (const auto it = info.find("deleted"); it != info.end() && it->is_array()) {
        for (const Json& entry : *it) {
            if (!_safe_rel(entry)) continue;
            // Built the same way as in _safe_rel, so the text that was judged is the text that is
            // used; "docs\old.txt" then becomes docs/old.txt below root.
            std::string rel =
                kv::text::strip(entry.is_string() ? entry.get<std::string>() : update_sign::text_form(entry));
            std::replace(rel.begin(), rel.end(), '\\', '/');
            const fs::path path = root / rel;
            std::error_code ec;
            // symlink_status looks at the entry itself, so a link is skipped along with folders
            // and files that are already gone.
            if (!fs::is_regular_file(fs::symlink_status(path, ec))) continue;
            // A failure here is reported and passed over, since the new files are in place by now.
            if (::unlink(path.c_str()) != 0) {
                say(fmt::format("  could not remove {} ({}) - an old file stays, harmless", path.string(),
                                strerror_text(errno)));
                continue;
            }
            ++removed;
        }
    }
    say(fmt::format("  {} file(s) copied into place, {} old file(s) removed", copied, removed));
    return {copied, removed};
}

// Runs the installer below root without questions, passes each line on as it comes and returns its
// exit status.
int run_installer(const std::string& root, const Say& say_given) {
    const Say& say = or_drop(say_given);
    const std::vector<std::string> argv{(fs::path(root) / "install" / "install").string(), "--root", root,
                                        "--non-interactive"};
    kv::proc::Options options;
    options.cwd = root;
    // Errors and normal output share one stream, so each message reaches the listener among the
    // lines it belongs to.
    options.output = kv::proc::Output::Merged;
    kv::proc::Child child = quiet::popen(argv, options);
    // The output is read to its end before waiting. Waiting first could hang both sides once the
    // child had filled the pipe.
    for (;;) {
        kv::proc::ReadResult line = child.read_line();
        if (line.status != kv::proc::ReadStatus::Line) break;
        say(line.text);
    }
    return child.wait();
}

// Returns 0 when there is nothing to do, when the user declines and when the update is complete;
// refusals and a failed installer are thrown. A given Apply or Finish takes the place of
// apply_staged or run_installer.
int run_update(const config::Config* cfg, const Say& say_given, bool yes, const Ask& ask,
               const Opener& opener, const Apply& apply_given, const Finish& finish_given) {
    // Flushed after each line, so progress shows at once even when stdout is a pipe or a file.
    const Say say = say_given ? say_given : Say([](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    // Without the maker's key no package can be verified: saying "newest" here would be a guess.
    if (!has_maker_key())
        throw UpdateError("this copy cannot check for updates", NO_MAKER_KEY,
                          fmt::format("download the newest zip from your receipt link and copy it over the "
                                      "folder ({})",
                                      BY_HAND_SECTION));
    // The download, the staging, the copy and the installer all work below this one root.
    const std::string root = install_root(cfg);
    const Json state = check(cfg, true, opener);
    // A missing key reads as empty text, so the tests below need not tell absent from empty.
    auto text = [&state](const char* key) {
        const auto it = state.find(key);
        return it == state.end() ? std::string() : update_sign::text_form(*it);
    };
    const std::string latest = text("latest"), current = text("current");
    // An error that comes with a version does not stop here; the branch for "not newer" below
    // deals with it, where the message can name that version.
    if (!text("error").empty() && latest.empty())
        throw UpdateError("the newest version could not be looked up", text("error"),
                          "check the internet connection and run  episode update  again");
    const std::string email = cfg ? kv::text::strip(cfg->get_text("updates.support_email")) : std::string();
    const std::string write_to = email.empty()
                                     ? "nothing was changed - write to the seller (the address on your receipt)"
                                     : "nothing was changed - write to the seller at " + email;
    const auto newer = state.find("newer");
    // Only a real boolean true counts as newer; a missing key or a value of another type goes the
    // careful way.
    if (newer == state.end() || !newer->is_boolean() || !newer->get<bool>()) {
        // A newer version the feed offers but this copy refused is a refusal, never "the newest".
        if (state.contains("latest") && is_newer(state["latest"], state.value("current", Json("0")))) {
            if (!signed_(state))
                throw UpdateError(fmt::format("Korvane {} was not installed", latest), BAD_SIGNATURE, write_to);
            if (!text("error").empty())
                throw UpdateError(fmt::format("Korvane {} was not installed", latest), text("error"),
                                  "nothing was changed");
        }
        say(fmt::format("  You have the newest version ({}). Nothing to do.", current));
        return 0;
    }
    say(fmt::format("  Newest version: {}   (you have {})", latest, current));
    _event(say, Json{{"event", "rule"},
                     {"title", fmt::format("UPDATE TO {}  (downloading and checking)", latest)}});
    if (!text("notes").empty()) say("  What changed: " + text("notes"));
    say("  The update touches only the product's own files. Your settings, the");
    say("  installed tools, your voice clip and your episodes stay as they are.");
    // Without yes and without anyone to ask, the answer is taken as no.
    if (!yes && (!ask || !ask("  Update now?"))) {
        say("  Nothing changed. Run  episode update  whenever you like.");
        return 0;
    }
    const std::string url = text("url");
    if (url.empty())
        throw UpdateError(
            "the version file names no download address", text("feed_url"),
            fmt::format("download the zip from your receipt link and copy it over the folder ({})",
                        BY_HAND_SECTION));
    // Tested before the download, so an unsigned announcement costs no transfer and writes no
    // file.
    if (!signed_(state)) throw UpdateError("this update is not signed by Ostrivel", BAD_SIGNATURE, write_to);
    std::string name = text("file");
    if (name.empty()) name = text("zip");
    if (name.empty()) name = fmt::format("Korvane_{}.zip", latest);
    // Only the last part of the announced name is kept, so the file lands directly in downloads:
    // "a\b\pkg.zip" gives "pkg.zip", and so does "C:pkg.zip". A name ending in a slash leaves
    // nothing and falls back to the one built from the version.
    std::replace(name.begin(), name.end(), '\\', '/');
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        name.erase(0, 2);
    if (name.empty() || name == "." || name == "..") name = fmt::format("Korvane_{}.zip", latest);
    const std::string path = (fs::path(root) / "downloads" / name).string();
    say(fmt::format("  downloading {} ...", url));
    // An absent size, or one that is not a whole number, becomes 0, which download treats as not
    // announced.
    const std::optional<long long> size = update_sign::whole_number(state.value("size", Json(0)));
    download(url, path, size.value_or(0), kv::text::strip(text("sha256")), opener, say);
    // The announced version is handed in so that stage can hold it against the one in the unpacked
    // program.
    const std::string top = stage(path, latest, root);
    say(fmt::format("  unpacked and checked: version {}", latest));
    _event(say, Json{{"event", "rule"},
                     {"title", fmt::format("UPDATE TO {}  (copying the new files into place)", latest)}});
    say(fmt::format("  copying the new files over {} ...", root));
    if (apply_given) {
        apply_given(top, root, say);
    } else {
        apply_staged(top, root, say);
    }
    say("  files in place. The installer's checks run once now, so every check runs again ...");
    const int status = finish_given ? finish_given(root, say) : run_installer(root, say);
    // The files are already replaced at this point and are not rolled back, which is why the
    // message separates the update from its checks.
    if (status != 0)
        throw UpdateError("the new files are in place, but the checks after them did not end READY",
                          fmt::format("the installer exited {} - its lines above say what it found", status),
                          "open the Setup screen and press Run the setup again; the update itself is done");
    say("");
    say(fmt::format("  Update to {} finished. Korvane opens again by itself at the new version.", latest));
    // Sent last and only after the installer exited 0, so a listener can take it as the end of a
    // complete update.
    _event(say, Json{{"event", "update_done"}, {"version", latest}});
    return 0;
}

}  // namespace kvbase::update
