/*
 * Looks up, checks and stores the keys of the stock-footage libraries. find_key tries its places
 * in order and stops at the first non-empty key, while credentials_problem says why the
 * credentials file gives none. A pasted key goes through save_key: local tests of library,
 * characters and shape, then one request by check_key, then the write by save_credential unless
 * the library rejected the key. Two tables steer this, vendor_of for the search and VENDORS for
 * checking and saving, so a library has to stand in both to be found as well as saved.
 */
#include "kvbase/footage_keys.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/json.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/runner.h"

namespace kvbase::footage_keys {

namespace {

kv::json::DumpOptions indented() {
    kv::json::DumpOptions o;
    o.indent = 2;
    return o;
}

// One row per library for the search: its name, the environment variable tried first and the key
// file looked for in the folders.
struct KeyPlace {
    const char* name;
    const char* env;
    const char* file;
};

// The match is exact and case-sensitive, so "Pexels" finds no row; normalise_vendor lowers a name
// for the save path, but find_key takes its argument as it stands. The table is static, so the
// returned pointer stays valid.
const KeyPlace* vendor_of(const std::string& name) {
    static const KeyPlace table[] = {{"pexels", "PEXELS_API_KEY", "pexels_key.txt"},
                                     {"pixabay", "PIXABAY_API_KEY", "pixabay_key.txt"}};
    for (const KeyPlace& v : table)
        if (name == v.name) return &v;
    return nullptr;
}

// The first key-shaped token of a key file; "" when no line holds one.
std::string key_in_file(const std::filesystem::path& path) {
    // A token is a letter or digit followed by at least 29 letters, digits or hyphens, so 30
    // characters is the shortest match. The pattern is searched within the line, so a line of the
    // form name=token still gives its token.
    static const kv::re::Pattern token("[A-Za-z0-9][A-Za-z0-9-]{29,}", kv::re::ASCII);
    auto text = kv::fs::read_text(path);
    if (!text) return "";
    for (const std::string& raw : kv::text::split(*text, "\n")) {
        std::string line = kv::text::strip(raw);
        line = kv::text::strip(line, "\"");
        line = kv::text::strip(line, "'");
        // Comment lines are passed over before the search, so a long word inside a note is not
        // taken for the key.
        if (line.empty() || kv::text::startswith(line, "#") || kv::text::startswith(line, "//")) continue;
        if (auto m = token.search(line)) return m->group(0);
    }
    return "";
}

}  // namespace

std::string credentials_path(const std::string& configured) {
    const std::string given = kv::text::strip(configured);
    if (!given.empty()) return runner::expand_path(given);
    return runner::credentials_path();
}

std::pair<std::string, std::string> find_key(const std::string& vendor, const std::string& start_dir,
                                             const std::string& credentials_file) {
    const KeyPlace* v = vendor_of(vendor);
    if (v == nullptr) return {"", ""};
    // A variable that is set but blank counts as not set, and the search goes on to the
    // credentials file.
    if (const char* env = std::getenv(v->env)) {
        const std::string key = kv::text::strip(env);
        if (!key.empty()) return {key, fmt::format("the {} environment variable", v->env)};
    }
    const std::string creds = credentials_path(credentials_file);
    for (const auto& [name, key] : runner::read_keys(creds)) {
        if (name == vendor && !key.empty()) return {key, fmt::format("the credentials file ({})", creds)};
    }
    if (!start_dir.empty()) {
        std::error_code ec;
        // The start folder is made absolute first because a relative path such as "ep1" runs out
        // of parents at once. If that fails, ec stops the loop before its first turn and the
        // answer is the empty pair.
        std::filesystem::path dir = std::filesystem::absolute(start_dir, ec);
        // Five turns cover the start folder and four above it: from /a/b/c/d/e/f the folders f, e,
        // d, c and b are looked in, and a is not.
        for (int i = 0; i < 5 && !ec; ++i) {
            const std::filesystem::path candidate = dir / v->file;
            if (kv::fs::is_file(candidate)) {
                const std::string key = key_in_file(candidate);
                if (!key.empty()) return {key, candidate.string()};
            }
            // The root is its own parent, so the walk ends there instead of testing the same
            // folder again.
            if (dir.parent_path() == dir) break;
            dir = dir.parent_path();
        }
    }
    return {"", ""};
}

std::string credentials_problem(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return fmt::format(
            "there is no credentials file at {} yet - save a key on the Setup screen, or run: kv_install --set-key pexels",
            path);
    if (std::filesystem::is_directory(path, ec))
        return fmt::format("could not open the file {} ({})", path, std::strerror(EISDIR));
    // This stands before the open because opening a pipe for reading can wait for a writer without
    // end.
    if (const std::string there = kv::fs::no_file_there(path); !there.empty())
        return there + ", not a credentials file";
    // A stream need not set errno when it fails to open, so it is cleared first and a zero
    // afterwards is shown as EACCES, not as an older, unrelated error.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fmt::format("could not open the file {} ({})", path, std::strerror(errno ? errno : EACCES));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Strictly without a byte-order mark, as every reader of this file takes it.
    const auto parsed = kv::json::try_parse(bytes.str(), {kv::json::Bom::refuse});
    if (!parsed.ok() || !parsed.value.is_object())
        return fmt::format("the credentials file {} is not valid JSON", path);
    // The Pexels key alone decides here: a file holding just a Pixabay key still gets the sentence
    // below.
    for (const auto& [name, key] : runner::read_keys(path))
        if (name == "pexels" && !key.empty()) return "";
    return fmt::format("the credentials file {} holds no Pexels key", path);
}

// ---------------------------------------------------------------- checking and storing

const std::vector<Vendor>& VENDORS() {
    // Built once and kept for the life of the process, since row_of hands out pointers into it.
    // Its order is also the order of the names in normalise_vendor's refusal.
    static const std::vector<Vendor> table{
        {"pexels", "Pexels", PEXELS_KEY_URL, false, "one long run of letters and numbers with no spaces in it"},
        {"pixabay", "Pixabay", PIXABAY_KEY_URL, false,
         "digits, a hyphen, then letters and numbers - the key shown at the top of pixabay.com/api/docs when "
         "you are signed in"}};
    return table;
}

namespace {

const Vendor* row_of(const std::string& vendor) {
    for (const Vendor& v : VENDORS())
        if (v.vendor == vendor) return &v;
    return nullptr;
}

// The address may be replaced through the environment; an empty variable counts as unset. One
// closing slash is dropped because check_key appends a path that begins with one.
std::string env_base(const char* name, const char* fallback) {
    const char* set = std::getenv(name);
    std::string base = set != nullptr && *set != '\0' ? std::string(set) : std::string(fallback);
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string percent_encoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a signed char, a byte above 127 would be negative, which
    // isalnum does not allow and which would index outside hex. As an example, "+" is 0x2B, so its
    // halves 2 and 11 give "%2B".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Every trace of the key taken out of a sentence: as sent, and as it stands in an address.
std::string scrubbed(std::string text, const std::string& key) {
    for (const std::string& form : {key, percent_encoded(key)}) {
        // An empty form has to be skipped, because find matches an empty string at every position
        // and the loop would not end.
        if (form.empty()) continue;
        for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at))
            text.replace(at, form.size(), "<key>");
    }
    return text;
}

}  // namespace

// Makes one request and sorts the outcome into four states. save_key turns just "rejected" into a
// refusal; "limited" and "unreachable" still lead to a stored key, with the state and sentence
// passed on in the result.
std::pair<std::string, std::string> check_key(const std::string& vendor, const std::string& key,
                                              double timeout, const Opener& opener) {
    const Vendor* row = row_of(vendor);
    if (row == nullptr) return {"unreachable", "there is no library called " + kv::text::repr(vendor)};
    // Whatever is not Pexels takes the Pixabay form of the request below, so a further row in
    // VENDORS also needs its own branch here.
    const bool pexels = row->vendor == "pexels";
    kv::http::Options options;
    // Seconds become whole milliseconds, 10.0 giving 10000. The same limit is set on the
    // connection, on a stall and on the whole exchange, so the total bounds the wait.
    const auto limit = std::chrono::milliseconds(static_cast<long long>(timeout * 1000.0));
    options.connect_timeout = limit;
    options.stall_timeout = limit;
    options.total_timeout = limit;
    // No redirect is followed, so the key goes to the address built here and is not carried on to
    // another one.
    options.max_redirects = 0;
    if (const char* ca = std::getenv("EPISODE_CA_FILE"); ca != nullptr && *ca != '\0') options.ca_file = ca;
    std::string url;
    if (pexels) {
        url = env_base("KV_STOCK_PEXELS_URL", "https://api.pexels.com") + "/v1/search?query=nature&per_page=1";
        options.headers.emplace_back("Authorization", key);
    } else {
        // Pixabay takes the key in the query itself, so it is encoded; a raw "&" in it would
        // otherwise end the parameter early.
        url = env_base("KV_STOCK_PIXABAY_URL", "https://pixabay.com") + "/api/?key=" + percent_encoded(key) +
              "&q=nature&per_page=3";
    }
    const kv::http::Response r = opener ? opener(url, options) : kv::http::get(url, options);
    const std::string& title = row->title;
    std::pair<std::string, std::string> answer;
    if (!r.completed()) {
        answer = {"unreachable",
                  fmt::format("{} did not answer ({}) - the key was not checked", title, r.describe())};
    } else if (r.status == 200) {
        answer = {"ok", fmt::format("{} accepted the key", title)};
    } else if (r.status == 401 || r.status == 403 ||
               (!pexels && r.status == 400 && kv::text::lower(r.body).find("api key") != std::string::npos)) {
        answer = {"rejected", fmt::format("{} refused this key (HTTP {}) - copy it again from your {} account page",
                                          title, r.status, title)};
    } else if (r.status == 429) {
        answer = {"limited", fmt::format("{} says this key made too many requests (HTTP 429) - the key works; "
                                         "the limit lifts within the hour",
                                         title)};
    } else {
        answer = {"unreachable",
                  fmt::format("{} did not answer (HTTP {}) - the key was not checked", title, r.status)};
    }
    // Applied to each outcome at one point, since the transport's own description can quote the
    // address, and with it a Pixabay key.
    answer.second = scrubbed(answer.second, key);
    return answer;
}

// At 12 characters the first four and last four are shown and four stay hidden; from 6 to 11 the
// last two are shown; a shorter key shows nothing of itself.
std::string mask_key(const std::string& key) {
    if (key.size() >= 12) return key.substr(0, 4) + "..." + key.substr(key.size() - 4);
    if (key.size() >= 6) return "..." + key.substr(key.size() - 2);
    return "...";
}

Stored save_credential(const std::string& path, const std::string& vendor, const std::string& key) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::string damaged_note;
    kv::json::Json content = kv::json::Json::object();
    std::error_code ec;
    if (fs::exists(target, ec)) {
        std::string why;
        const auto bytes = kv::fs::read_bytes(target, &why);
        if (!bytes) throw std::runtime_error(fmt::format("could not read the credentials file {} ({})", path, why));
        const auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::refuse});
        if (parsed.ok() && parsed.value.is_object()) {
            content = parsed.value;
        } else {
            // Its keys cannot be read anyway; it is kept aside rather than lost.
            const fs::path aside = target.string() + ".damaged-" + kv::clock::stamp("%Y%m%d-%H%M%S");
            // The rename comes before the new write, so the unreadable content survives under its
            // new name; if the rename throws, nothing has been written.
            fs::rename(target, aside);
            damaged_note = fmt::format(" The file there was not valid JSON and is kept as {}.", aside.string());
        }
    }
    // Each folder made on the way is this account's alone; folders already there are left as they are.
    const fs::path folder = target.parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        // The missing folders are gathered from the innermost outwards and made in reverse, since
        // mkdir makes one level at a time. EEXIST is accepted because another process may make the
        // same folder in between.
        std::vector<fs::path> missing;
        for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
            if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
                throw std::system_error(errno, std::generic_category(), "could not make the folder " + it->string());
    }
    // A missing "keys" comes out as null and is made an object; a value of another kind is
    // replaced. Entries of other libraries in an existing object stay.
    kv::json::Json& keys = content["keys"];
    if (!keys.is_object()) keys = kv::json::Json::object();
    keys[vendor] = key;
    kv::fs::AtomicWriteOptions options;
    options.mode = 0600;
    kv::fs::atomic_write(target, kv::json::dumps(content, indented()) + "\n", options);
    struct stat st {};
    // The file is examined after the write because some file systems do not keep the mode asked
    // for. The note then tells what is on disk: mode exactly 0600 and owned by this account.
    const bool locked = ::stat(target.c_str(), &st) == 0 && (st.st_mode & 07777) == 0600 && st.st_uid == ::geteuid();
    const Vendor* row = row_of(vendor);
    std::string note = fmt::format("The {} key is saved in {}", row ? row->title : vendor, path);
    note += locked ? "; only this account can read it." : "; other accounts on this machine may be able to read it.";
    return {path, locked, note + damaged_note};
}

// On success `refusal` is left untouched, so a caller that tests it must pass it in empty, as
// save_key does.
std::string normalise_vendor(const std::string& vendor, std::string& refusal) {
    std::string name = kv::text::lower(kv::text::strip(vendor));
    if (name.empty()) name = "pexels";
    if (row_of(name) != nullptr) return name;
    std::vector<std::string> titles;
    for (const Vendor& v : VENDORS()) titles.push_back(v.title);
    refusal = fmt::format("there is no library called {} here - the boxes are for {}", kv::text::repr(name),
                          kv::text::join(" and ", titles));
    return "";
}

std::string key_character_problem(const std::string& key) {
    const std::string bad = kv::text::strip(key).empty() ? "" : kv::text::name_character(key);
    return bad.empty() ? "" : "the key holds " + bad + "; copy it again from the library's page";
}

Saved save_key(const std::string& credentials_file, const std::string& vendor, const std::string& key,
               double timeout, const Opener& opener) {
    static const kv::re::Pattern pixabay_shape("^[0-9]{4,}-[A-Za-z0-9]{16,}$", kv::re::ASCII);
    Saved s;
    s.vendor = normalise_vendor(vendor, s.refusal);
    if (!s.refusal.empty()) return s;
    const std::string trimmed = kv::text::strip(key);
    if (trimmed.empty()) {
        s.refusal = "the key field was empty";
        return s;
    }
    // The key goes in untrimmed, so a stray tab at its end refuses the save although `trimmed` no
    // longer holds it.
    s.refusal = key_character_problem(key);
    if (!s.refusal.empty()) return s;
    // The pointer cannot be null here: normalise_vendor returned without a refusal, so the name
    // has a row.
    const Vendor& row = *row_of(s.vendor);
    if (kv::text::split(trimmed).size() > 1) {
        s.refusal = fmt::format("that does not look like a {} key - it has spaces in it; a {} key is {}", row.title,
                                row.title, row.shape);
        return s;
    }
    if (s.vendor == "pexels" && kv::text::len(trimmed) < 20) {
        s.refusal = "that does not look like a Pexels key - a Pexels key is " + row.shape;
        return s;
    }
    // The whole key must fit: at least four digits, one hyphen, then at least 16 letters or
    // digits.
    if (s.vendor == "pixabay" && !pixabay_shape.fullmatch(trimmed)) {
        s.refusal = "that does not look like a Pixabay key - a Pixabay key is " + row.shape;
        return s;
    }
    // A credentials path that holds no file (a pipe, a device, a folder, a loop of links) is never replaced.
    if (const std::string there = kv::fs::no_file_there(credentials_file); !there.empty()) {
        s.refusal = there + ", not a file a key can be kept in; nothing there was changed";
        return s;
    }
    const auto [state, sentence] = check_key(s.vendor, trimmed, timeout, opener);
    if (state == "rejected") {
        s.refusal = sentence;
        return s;
    }
    const Stored stored = save_credential(credentials_file, s.vendor, trimmed);
    s.file = stored.path;
    s.length = static_cast<long long>(kv::text::len(trimmed));
    s.locked = stored.locked;
    s.note = stored.note;
    s.checked = state;
    s.check = sentence;
    return s;
}

}  // namespace kvbase::footage_keys
