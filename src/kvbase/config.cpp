/*
 * Finds, reads, merges and writes the settings, which callers ask for by dotted key. A load picks
 * one file, translates it if it has the installer's nested shape, lays it over the built-in
 * defaults, fills in empty toolkit and factory folders, and for an installer's file lays an
 * overlay on top. Config then answers from that merged tree. Config::save writes the merged tree
 * whole, while save_values and save_values_to read the file again under a lock and change just the
 * named keys, so defaults are not copied into it.
 */
#include "kvbase/config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <pwd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/fs.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/errors.h"

namespace kvbase::config {

namespace fs = std::filesystem;
using errors::KVError;

namespace {

// Guards the override below, which PROGRAM_DIR reads and set_program_dir_for_tests writes. An
// empty override means the real folder is used.
std::mutex g_program_dir_mutex;
std::string g_program_dir_override;

// The folder of the running executable, read from the link Linux keeps at /proc/self/exe. If that
// link cannot be read, the current folder stands in.
std::string real_program_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return abspath(".");
    return abspath(exe.parent_path().string());
}

// Cuts at each dot and keeps empty parts: "a.b" gives two parts, "a..b" three, and "" one empty
// part. The result therefore always has a last element, which put, Config::set and save_values_to
// take with back().
std::vector<std::string> split_dotted(const std::string& dotted) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = dotted.find('.', start);
        parts.push_back(dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// A value read as text the way the settings are read: a string as it stands, nothing for null.
std::string as_text(const Json* v) {
    if (!v || v->is_null()) return "";
    if (v->is_string()) return v->get<std::string>();
    // A list or an object where text is expected counts as not set. A number or boolean goes on to
    // be read as its JSON text, so 8080 gives "8080".
    if (v->is_object() || v->is_array()) return "";
    return kv::json::dumps(*v);
}

using kv::json::truthy;

// Head and tail of a folder pattern around its first "{n}".
std::pair<std::string, std::string> split_pattern(const std::string& pattern) {
    size_t at = pattern.find("{n}");
    if (at == std::string::npos) return {pattern, ""};
    // The 3 is the length of "{n}", so "Show{n}_x" splits into "Show" and "_x".
    return {pattern.substr(0, at), pattern.substr(at + 3)};
}

// Reads the digits that stand between head and tail. With head "Episode" and an empty tail,
// "Episode007" gives 7, while "Episode" and "Episode7b" give nothing.
std::optional<int> number_between(const std::string& name, const std::string& head, const std::string& tail) {
    if (name.size() < head.size() || name.compare(0, head.size(), head) != 0) return std::nullopt;
    if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    size_t end = tail.empty() ? name.size() : name.size() - tail.size();
    // Something must be left between the two, and they must not overlap: with head "ab" and tail
    // "b" the name "ab" passes both checks above, but end is 1 and the head is 2 long.
    if (end <= head.size()) return std::nullopt;
    std::string middle = name.substr(head.size(), end - head.size());
    long long value = 0;
    for (char c : middle) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value is at most 2147483647 when the next one is added and
        // long long cannot overflow, however long the name is.
        if (value > 2147483647LL) return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string folder_pattern(const Config& cfg) {
    std::string pattern = as_text(cfg.find("episode_folder"));
    return pattern.empty() ? "Episode{n}" : pattern;
}

// What stands at `at` when it holds no file ("<at> is a named pipe (FIFO)", "<at> is a symbolic link to
// <end>, which is a device"); "" for a plain file or nothing there. A folder counts only with `folders`.
std::string no_file_at(const std::string& at, bool folders) {
    if (!folders && kv::fs::not_a_plain_file(at) == "a folder") return "";
    return kv::fs::no_file_there(at);
}

// Reads a settings-shaped file: UTF-8 with an optional byte-order mark. Text that is not JSON throws
// kv::json::ParseError; a file that cannot be read at all throws std::system_error.
Json read_settings_file(const std::string& path) {
    // A pipe would hold the read up for ever, a device answer what it likes: only a file is read. A folder
    // is left to the read's own words.
    if (const std::string there = no_file_at(path, false); !there.empty())
        throw KVError("the config file cannot be read", there + ", not a settings file",
                      "make " + path + " a settings file episode may read, or name another with --config");
    std::string why;
    auto bytes = kv::fs::read_bytes(path, &why);
    if (!bytes)
        throw KVError("the config file cannot be read", why,
                      "make " + path + " a settings file episode may read, or name another with --config");
    return kv::json::parse(*bytes, {kv::json::Bom::allow});
}

std::string settings_text(const Json& value) {
    // Used for settings and briefs alike. Characters outside ASCII are written as JSON escapes, so
    // the bytes on disk are plain ASCII and end in one newline.
    kv::json::DumpOptions opts;
    opts.indent = 2;
    opts.ensure_ascii = true;
    return kv::json::dumps(value, opts) + "\n";
}

// Replaces `target` through a temporary name of its own beside it and one rename, its folders made first.
// A settings file kept as a link (to a dotfiles folder, say) stays a link: the file it leads to is the one
// replaced, beside itself.
void write_settings_file(const std::string& target, const Json& value) {
    // This has to come before the write, which makes folders and renames a new file over the
    // target.
    refuse_no_settings_file(target);
    kv::fs::AtomicWriteOptions opts;
    opts.attempts = 1;
    opts.make_parents = true;
    kv::fs::atomic_write(kv::fs::link_leads_to(abspath(target)), settings_text(value), opts);
}

// Builds the tree that load lays a settings file over and that fresh_at starts from.
// _from_installer also uses its top-level names to decide which flat settings of a mixed file are
// kept, so a new plain setting at the top level takes part in that too.
Json make_defaults() {
    Json d = Json::object();
    d["config_version"] = CONFIG_VERSION;
    // Empty text means not set: Config::workspace throws on it, while python_exe falls back to the
    // running program when "python" is empty.
    d["workspace"] = "";
    d["episode_folder"] = "Episode{n}";
    d["python"] = "";

    Json format = Json::object();
    format["genre"] = "default";
    format["chunks"] = 220;
    format["words_min"] = 19000;
    format["words_max"] = 21500;
    format["words_target"] = 20400;
    format["wpm"] = 171.0;
    format["ascii_only"] = true;
    format["digits_in_narration"] = false;
    format["script_parts"] = 4;
    // One entry for each of the four script_parts, and together they make words_target: 5600 +
    // 5700 + 5600 + 3500 = 20400. _deep_merge replaces a list whole, so a file that changes one
    // entry must give them all.
    format["part_targets"] = Json::array({5600, 5700, 5600, 3500});
    format["spans_min"] = 85;
    format["spans_max"] = 100;
    format["zones_min"] = 16;
    format["zones_max"] = 18;
    format["chapters"] = 16;
    format["max_span_chunks"] = 8;
    d["format"] = format;

    Json tools = Json::object();
    // This and factory_dir start empty so that fill_own_folders can put in the folders this copy
    // brings. A path given in the settings file wins over those.
    tools["template_dir"] = "";
    tools["factory_dir"] = "";
    tools["installer_script"] = "make_wrappers";
    // Launchers are shell scripts here (NAME.sh where the Windows build has NAME.bat).
    tools["required_template_files"] = Json::array(
        {"stockreel",      "montager",       "build_kit",     "voicetake",         "submend",
         "splitvoice",     "loudtune",       "chaptermark",   "recheck",           "releasecheck",
         "gapcloser",      "test_cadence",   "hushsubs",      "preflight_montage", "matchgrade",
         "vram",           "test_vram",      "montager.sh",   "stockreel.sh",      "chaptermark.sh",
         "make_video.sh",  "loudtune.sh",    "recheck.sh",    "run_full_auto.sh",  "run_full.sh",
         "run_full_2x.sh", "run_full_3x.sh", "run_full_4x.sh"});
    tools["required_factory_files"] = Json::array({"make_wrappers", "build_kit"});
    tools["ffmpeg"] = "";
    tools["ffprobe"] = "";
    tools["search_dirs"] = Json::array();
    Json kit = Json::object();
    kit["label"] = "epLabel";
    kit["runtime"] = "runtime";
    kit["subjects_line"] = "creatures";
    kit["title"] = "titleRecommended";
    kit["title_alts"] = "titleAlts";
    kit["hook"] = "hook";
    kit["body"] = "body";
    kit["descent_line"] = "descentLine";
    kit["hashtags"] = "hashtags";
    kit["tags"] = "tags";
    kit["thumb_title"] = "thumbTitle";
    kit["thumb_subject"] = "thumbSubject";
    kit["thumb_palette"] = "thumbPalette";
    tools["kit_key_map"] = kit;
    d["tools"] = tools;

    Json voice = Json::object();
    voice["reference"] = "";
    voice["generate_script"] = "voicetake";
    voice["server_url"] = "http://127.0.0.1:7860/";
    voice["engine"] = "indextts25_local";
    voice["client_package"] = "gradio_client";
    voice["engines"] = "auto";
    voice["engine_launcher"] = "";
    voice["studio_dir"] = "";
    voice["wait_minutes"] = 15;
    d["voice"] = voice;

    Json vision = Json::object();
    vision["server_url"] = "http://127.0.0.1:7870/";
    vision["launcher"] = "";
    vision["model_dir"] = "";
    vision["wait_minutes"] = 5;
    vision["beside_voice"] = "auto";
    d["vision"] = vision;

    Json transcribe = Json::object();
    transcribe["exe"] = "";
    transcribe["model"] = "large-v3-turbo";
    transcribe["compute_type"] = "float16";
    transcribe["exe_names"] =
        Json::array({"faster-whisper-xxl", "whisper-faster-xxl", "faster-whisper", "whisper"});
    d["transcribe"] = transcribe;

    Json stock = Json::object();
    stock["fetch_script"] = "stockreel";
    stock["key_files"] = Json::array({"pexels_key.txt", "pixabay_key.txt"});
    stock["download_workers"] = 4;
    d["stock"] = stock;

    Json render = Json::object();
    render["master_script"] = "loudtune";
    render["visual_map_script"] = "visual_map";
    render["assemble_script"] = "montager";
    render["timestamps_script"] = "chaptermark";
    render["qa_script"] = "releasecheck";
    render["preflight_script"] = "preflight_montage";
    d["render"] = render;

    Json disk = Json::object();
    // Larger than a 32-bit int can hold, so a reader of this setting needs a 64-bit type.
    disk["bytes_per_episode"] = 59029595597LL;
    d["disk"] = disk;

    Json updates = Json::object();
    updates["check"] = true;
    updates["url"] = "";
    // Named in the refusal of a package that is not signed; empty, the buyer is sent to the receipt.
    updates["support_email"] = "";
    d["updates"] = updates;
    return d;
}

// Writes `value` under a dotted key of the object being built; null and "" are skipped.
void put(Json& result, const std::string& dotted, const std::optional<Json>& value) {
    // A skipped value leaves its key out of the result, and the default then shows through when
    // load merges that result over DEFAULTS().
    if (!value || value->is_null() || (value->is_string() && value->get_ref<const Json::string_t&>().empty()))
        return;
    auto parts = split_dotted(dotted);
    Json* cur = &result;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Json& next = (*cur)[parts[i]];
        // Indexing adds a missing key as null; that null, or a plain value standing in the way,
        // becomes an object here so the next part can be stored under it.
        if (!next.is_object()) next = Json::object();
        cur = &next;
    }
    (*cur)[parts.back()] = *value;
}

// "A, else B": B when A yields nothing or a value that counts as false.
std::optional<Json> dig_else(const Json& raw, const std::vector<std::string>& a,
                             const std::vector<std::string>& b) {
    auto first = _dig(raw, a);
    if (first && truthy(*first)) return first;
    return _dig(raw, b);
}

// "an array", "a string": the kind as a sentence names it.
std::string with_article(const std::string& kind) {
    const bool vowel = !kind.empty() && std::string_view("aeiou").find(kind[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + kind;
}

std::string json_kind(const Json& v) {
    switch (v.type()) {
        case Json::value_t::array:
            return "array";
        case Json::value_t::string:
            return "string";
        case Json::value_t::boolean:
            return "boolean";
        case Json::value_t::null:
            return "null";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "number";
        // An object would land here, but load and settings_base ask for the kind only once they
        // know the value is not an object.
        default:
            return "value";
    }
}

}  // namespace

// Makes a path absolute and tidies it as text, so it need not exist and no link is followed:
// "/a/b/../c/" gives "/a/c", and "" gives the current folder. Trailing slashes must go, because
// parent_path of "/a/c/" would be "/a/c" again and not "/a".
std::string abspath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
    if (ec) p = fs::path(path);
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// An empty HOME counts as unset. The user's entry in the password database comes next, and the
// root folder is the last resort.
std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string PROGRAM_DIR() {
    std::lock_guard<std::mutex> lock(g_program_dir_mutex);
    if (!g_program_dir_override.empty()) return g_program_dir_override;
    // Worked out once, on the first call made without an override, so a later change of the
    // current folder does not alter the answer.
    static const std::string real = real_program_dir();
    return real;
}

// The parent of the program folder, an override included: "/opt/x/bin" gives "/opt/x".
std::string INSTALL_ROOT() {
    return fs::path(PROGRAM_DIR()).parent_path().string();
}

// The override is stored as an absolute path, so it keeps its meaning if the current folder
// changes later. Empty text takes the override away.
void set_program_dir_for_tests(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_program_dir_mutex);
    g_program_dir_override = dir.empty() ? "" : abspath(dir);
}

// Built on the first call and shared from then on. It is const, so code that wants to change
// settings works on a copy, as fresh_at and _deep_merge do.
const Json& DEFAULTS() {
    static const Json defaults = make_defaults();
    return defaults;
}

namespace {

// The build tree whose <build>/src/episode is `program`, and the source tree its cache names; both "" when
// `program` is no such folder.
std::pair<std::string, std::string> build_and_source(const fs::path& program) {
    if (program.filename() != "episode" || program.parent_path().filename() != "src") return {};
    const fs::path build = program.parent_path().parent_path();
    const fs::path cache_file = build / "CMakeCache.txt";
    // Every settings load asks (the page's state poll among them); the cache is read again only once it has
    // changed.
    static std::mutex lock;
    // From the cache file's path to the stamp it had when it was read and the source folder found
    // in it. The lock above guards this map alone and is not held while the file is read, so two
    // threads may both read it and each store the result.
    static std::map<std::string, std::pair<kv::fs::FileStamp, std::string>> known;
    const std::optional<kv::fs::FileStamp> before = kv::fs::stamp(cache_file);
    if (!before) return {};
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto it = known.find(cache_file.string());
        if (it != known.end() && it->second.first == *before) return {build.string(), it->second.second};
    }
    const auto cache = kv::fs::read_text(cache_file);
    if (!cache) return {};
    std::string source;
    for (const std::string& line : kv::text::splitlines(*cache)) {
        constexpr std::string_view KEY = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        // The last matching line wins: "CMAKE_HOME_DIRECTORY:INTERNAL=/work/tree" gives
        // "/work/tree". Without such a line the source stays empty, but the build folder is still
        // answered.
        if (kv::text::startswith(line, KEY)) source = kv::text::strip(line.substr(KEY.size()));
    }
    const std::lock_guard<std::mutex> hold(lock);
    // The result is kept only if the stamp is the same after the read as before it. If the file
    // changed in between, the text may not belong to the old stamp, so the entry is dropped and
    // the next call reads again.
    if (kv::fs::stamp(cache_file) == before)
        known[cache_file.string()] = {*before, source};
    else
        known.erase(cache_file.string());
    return {build.string(), source};
}

std::string folder_or_empty(const fs::path& path) {
    return kv::fs::is_dir(path) ? path.string() : std::string();
}

// An empty folder setting takes the folder this copy brings.
void fill_own_folders(Json& data) {
    // Runs on settings already merged with the defaults, so it sees what the file really chose and
    // fills only what is still empty.
    const OwnFolders own = own_folders();
    auto tools = data.find("tools");
    if (tools == data.end() || !tools->is_object()) return;
    for (const auto& [key, found] :
         {std::pair{"template_dir", own.toolkit}, std::pair{"factory_dir", own.factory}}) {
        auto it = tools->find(key);
        // Missing, null and blank text count as empty. A value of another kind is left as the file
        // gave it.
        const bool empty = it == tools->end() || it->is_null() ||
                           (it->is_string() && kv::text::strip(it->get_ref<const std::string&>()).empty());
        if (empty && !found.empty()) (*tools)[key] = found;
    }
}

}  // namespace

namespace {

// The defaults with this copy's own folders filled in, read from no file. The flag is false, so a
// later save goes to `path` itself and not to an overlay beside it.
Config fresh_at(const std::string& path) {
    Json data = DEFAULTS();
    fill_own_folders(data);
    return Config(std::move(data), path, false);
}

}  // namespace

// Each answer is a folder that exists or "". Folders beside the program come first and a build
// tree only fills the gaps: toolkit and factory from the build folder, genres from the source
// folder, which may be unknown even when the build folder is not.
OwnFolders own_folders() {
    const fs::path program = PROGRAM_DIR();
    OwnFolders f{folder_or_empty(program / "genres"), folder_or_empty(program / "toolkit"),
                 folder_or_empty(program / "factory")};
    const auto [build, source] = build_and_source(program);
    if (!build.empty()) {
        if (f.toolkit.empty()) f.toolkit = folder_or_empty(fs::path(build) / "toolkit");
        if (f.factory.empty()) f.factory = folder_or_empty(fs::path(build) / "factory");
        if (f.genres.empty() && !source.empty()) f.genres = folder_or_empty(fs::path(source) / "genres");
    }
    return f;
}

// Where the user's own settings belong. A file that find_config_path finds is taken, and so is a
// path named by EPISODE_CONFIG even if nothing is there yet. Otherwise the answer is the file
// under the home folder, and not the program folder that find_config_path ends on.
std::string user_settings_path() {
    const std::string found = find_config_path();
    if (kv::fs::is_file(found)) return found;
    const char* env = std::getenv("EPISODE_CONFIG");
    if (env && !kv::text::strip(env).empty()) return found;
    return (fs::path(home_dir()) / ".korvane" / INSTALLER_CONFIG_NAME).string();
}

// ---------------------------------------------------------------- Config

Config::Config(Json data_, std::string path_, bool from_installer_)
    : data(std::move(data_)), path(std::move(path_)), from_installer(from_installer_) {}

// Walks down one object per part. The answer points into `data`, so a later set may leave it
// dangling. It is nullptr when a part is missing or a value on the way is not an object; a stored
// null is found and gives a pointer to that null.
const Json* Config::find(const std::string& dotted) const {
    const Json* cur = &data;
    for (const auto& part : split_dotted(dotted)) {
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(part);
        if (it == cur->end()) return nullptr;
        cur = &*it;
    }
    return cur;
}

// The fallback is for a key that is missing. A stored null or empty text is returned as it is.
Json Config::get(const std::string& dotted, const Json& fallback) const {
    const Json* v = find(dotted);
    return v ? *v : fallback;
}

std::string Config::get_text(const std::string& dotted) const {
    return as_text(find(dotted));
}

void Config::set(const std::string& dotted, Json value) {
    auto parts = split_dotted(dotted);
    // Check the whole way first, so a refused write changes nothing.
    const Json* probe = &data;
    for (size_t i = 0; i < parts.size() && probe; ++i) {
        if (!probe->is_object())
            throw std::invalid_argument("cannot set " + dotted + ": a value on the way is not an object");
        // The last part is about to be replaced, so its present value does not matter; only its
        // parents must be objects. With "voice" holding text, setting "voice.engine" throws, while
        // setting "voice" itself works.
        if (i + 1 == parts.size()) break;
        auto it = probe->find(parts[i]);
        // A missing part ends the check, since all below it will be made new by the second loop.
        probe = it == probe->end() ? nullptr : &*it;
    }
    Json* cur = &data;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!cur->contains(parts[i])) (*cur)[parts[i]] = Json::object();
        cur = &(*cur)[parts[i]];
    }
    (*cur)[parts.back()] = std::move(value);
}

std::string Config::workspace() const {
    // Kept beside the stripped form because the character check further down reads the text as
    // stored, before stripping could take anything off its ends.
    const std::string stored = as_text(find("workspace"));
    std::string ws = kv::text::strip(stored);
    // The error texts name the key as the user's file spells it, so an installer's file is told
    // about "output_root" and not "workspace".
    const std::string key = "\"" + key_name(*this, "workspace") + "\"";
    if (ws.empty())
        throw KVError("no workspace is configured",
                      "episode does not know where to keep your episode folders",
                      "set " + key + " in " + (path.empty() ? std::string("config.json") : path) +
                          " to the folder for your episode folders");
    // A name the system would cut short at the character, or show as something else: no folder is used
    // under it.
    if (const std::string bad = kv::text::name_character(stored); !bad.empty())
        throw KVError("the workspace cannot be used",
                      "the workspace set in " + (path.empty() ? std::string("the settings") : path) +
                          " holds " + bad + ", which no folder's name holds",
                      "set " + key + " in " + (path.empty() ? std::string("config.json") : path) +
                          " to the folder for your episode folders, or choose it again on the Setup screen");
    // A folder that does not exist yet is accepted; only something else standing at that path is
    // refused.
    std::string full = abspath(ws);
    if (kv::fs::exists(full) && !kv::fs::is_dir(full))
        throw KVError("the workspace is not a folder",
                      full + " is a file, so no episode folder can be kept in it",
                      "set " + key_name(*this, "workspace") + " in " +
                          (path.empty() ? std::string("the settings") : path) +
                          " to a folder, or move that file out of the way");
    return full;
}

// The folder of episode n, which need not exist yet. The plain name wins if it is a folder; only
// then is the workspace searched for another name with the same number. Errors from workspace()
// pass through to the caller.
std::string Config::episode_dir(int n) const {
    std::string pattern = folder_pattern(*this);
    std::string name;
    size_t start = 0;
    while (true) {
        size_t at = pattern.find("{n}", start);
        if (at == std::string::npos) {
            name += pattern.substr(start);
            break;
        }
        name += pattern.substr(start, at - start) + std::to_string(n);
        start = at + 3;
    }
    const fs::path ws = workspace();
    const fs::path plain = ws / name;
    if (kv::fs::is_dir(plain)) return plain.string();
    // An episode is listed by its number whatever its zero padding ("Episode007" is episode 7), so it is
    // read from the folder it was listed from; a number with no folder yet gets the plain name.
    std::vector<std::string> names = kv::fs::list_dir(ws);
    // Sorted so that the choice does not hang on the order the system lists names in: with
    // "Episode07" and "Episode007" both present, episode 7 is "Episode007".
    std::sort(names.begin(), names.end());
    for (const std::string& other : names) {
        if (episode_number_from_dir(other) == n && kv::fs::is_dir(ws / other)) return (ws / other).string();
    }
    return plain.string();
}

// Stricter than the reading of folder names: "12" gives 12, but "0", "012", "+3" and " 3" give
// nothing, where number_between would accept leading zeros.
std::optional<int> episode_number_text(std::string_view text) {
    // Ten characters are enough for 2147483647, and ten digits cannot overflow long long, so the
    // range needs checking only once, after the loop. 2147483648 is refused there.
    if (text.empty() || text.size() > 10 || text[0] < '1' || text[0] > '9') return std::nullopt;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
}

// The brief inside decides, not the folder's name.
bool is_episode_folder(const std::string& dir) {
    return kv::fs::exists(fs::path(dir) / BRIEF_FILE);
}

std::optional<int> Config::episode_number_from_dir(const std::string& name) const {
    auto [head, tail] = split_pattern(folder_pattern(*this));
    return number_between(name, head, tail);
}

// Gives the setting without checking that it exists, else the running program's own path, else ""
// if that cannot be read.
std::string Config::python_exe() const {
    std::string py = kv::text::strip(as_text(find("python")));
    if (!py.empty()) return py;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// Only builds the path; whether the file is there is not checked. It throws when the toolkit
// setting is missing or blank.
std::string Config::tool(const std::string& name) const {
    std::string dir = kv::text::strip(as_text(find("tools.template_dir")));
    if (dir.empty())
        throw KVError("no toolkit folder is configured",
                      "tools.template_dir is empty, so episode cannot find " + name,
                      "set tools.template_dir in config.json to the program's toolkit folder");
    return (fs::path(abspath(dir)) / name).string();
}

// Looks in the configured path, then on PATH, then in tools.search_dirs in their listed order, and
// answers "" if all fail. A configured path that does not exist is passed over without an error,
// so an outdated setting still lets the program be found elsewhere.
std::string Config::find_binary(const std::string& name, const std::string& configured_key) const {
    if (!configured_key.empty()) {
        std::string configured = kv::text::strip(as_text(find(configured_key)));
        if (!configured.empty() && kv::fs::exists(configured)) return configured;
    }
    if (auto on_path = kv::proc::which(name)) return on_path->string();
    // Programs carry no extension here, so the search folders are asked for the name as given.
    const Json* dirs = find("tools.search_dirs");
    if (dirs && dirs->is_array()) {
        for (const auto& d : *dirs) {
            // Asking a value that is not a string for its text would throw, so one wrong entry in
            // the list would end the whole search.
            if (!d.is_string()) continue;
            fs::path candidate = fs::path(d.get<std::string>()) / name;
            if (kv::fs::exists(candidate)) return candidate.string();
        }
    }
    return "";
}

// The order is the order of preference: the folder set by the user, the program's own, the source
// tree's, and last the current folder. The folders are not checked for existence, so a caller must
// expect some to be absent.
std::vector<std::string> Config::genre_search_dirs() const {
    std::vector<std::string> candidates;
    std::string genre_dir = kv::text::strip(as_text(find("genre_dir")));
    if (!genre_dir.empty()) candidates.push_back(abspath(genre_dir));
    candidates.push_back((fs::path(PROGRAM_DIR()) / "genres").string());
    // A build tree's program finds the genres of the source tree it was built from.
    if (const std::string own = own_folders().genres; !own.empty()) candidates.push_back(own);
    candidates.push_back(abspath("."));
    std::vector<std::string> out;
    for (const auto& c : candidates) {
        bool seen = false;
        // own_folders often names the same folder as the program's "genres" entry. A repeat is
        // dropped and the first place kept, so the preference does not change.
        for (const auto& o : out) seen = seen || o == c;
        if (!seen) out.push_back(c);
    }
    return out;
}

// Writes the whole merged tree, defaults included. Without a target, settings that came from an
// installer's file go to the overlay beside it, which leaves that file untouched and which load
// lays on top the next time.
std::string Config::save(const std::string& target_path) {
    std::string target;
    if (!target_path.empty()) {
        target = target_path;
    } else if (from_installer) {
        target = overlay_path_for(path);
    } else {
        target = path;
    }
    if (target.empty()) throw std::runtime_error("no settings file to save to");
    write_settings_file(target, data);
    // Changed only after the write went through, so a failed save leaves the old path. Another
    // save without a target then lands on the same file, since the overlay of an overlay is
    // itself.
    path = target;
    return target;
}

// The brief comes first, then the settings, then GENRE_DEFAULT. The word "default" counts as no
// choice at each step: a brief saying "default" with "ocean" in the settings gives "ocean". Either
// pointer may be null.
std::string effective_genre(const Config* cfg, const Json* brief) {
    std::string genre;
    if (brief && brief->is_object()) {
        auto it = brief->find("genre");
        if (it != brief->end()) genre = kv::text::strip(as_text(&*it));
    }
    if (genre.empty() || genre == "default")
        genre = cfg ? kv::text::strip(cfg->get_text("format.genre")) : "";
    if (genre.empty() || genre == "default") genre = GENRE_DEFAULT;
    return genre;
}

// ---------------------------------------------------------------- the settings file

std::string default_config_path() {
    return (fs::path(PROGRAM_DIR()) / CONFIG_NAME).string();
}

// The overlay is the file called CONFIG_NAME in the same folder as the given one: for "/a/x.json"
// it lies in "/a". With no path it is the default file in the program folder.
std::string overlay_path_for(const std::string& config_path) {
    if (config_path.empty()) return default_config_path();
    return (fs::path(abspath(config_path)).parent_path() / CONFIG_NAME).string();
}

// An explicit path, and after it EPISODE_CONFIG, is taken without checking that it exists. A
// mistyped name then shows up as a missing file in load, where searching on would quietly use
// other settings.
std::string find_config_path(const std::string& explicit_path) {
    if (!explicit_path.empty()) return abspath(explicit_path);
    const char* env = std::getenv("EPISODE_CONFIG");
    if (env) {
        std::string trimmed = kv::text::strip(env);
        if (!trimmed.empty()) return abspath(trimmed);
    }
    fs::path program = PROGRAM_DIR();
    // The installer's name is tried in all its places before CONFIG_NAME is tried in any. So when
    // both files lie in one folder the installer's is loaded, and load can then find the other one
    // beside it as the overlay.
    const fs::path places[] = {
        fs::path(INSTALLER_CONFIG_NAME),
        program / INSTALLER_CONFIG_NAME,
        fs::path(INSTALL_ROOT()) / INSTALLER_CONFIG_NAME,
        fs::path(CONFIG_NAME),
        program / CONFIG_NAME,
    };
    for (const auto& p : places) {
        if (kv::fs::is_file(p)) return abspath(p.string());
    }
    fs::path home_config = fs::path(home_dir()) / ".korvane" / INSTALLER_CONFIG_NAME;
    if (kv::fs::exists(home_config)) return home_config.string();
    // Nothing was found, so this may name a file that does not exist; the caller has to check.
    return default_config_path();
}

// Objects are merged key by key, and anything else in `over` replaces what was there:
// {"a":{"x":1,"y":2}} with {"a":{"y":3}} gives {"a":{"x":1,"y":3}}. Lists are not joined, and a
// null in `over` does replace a value. If `over` is null or no object, the result is a copy of
// `base`.
Json _deep_merge(const Json& base, const Json* over) {
    Json out = base;
    if (!over || !over->is_object()) return out;
    for (auto it = over->begin(); it != over->end(); ++it) {
        auto cur = out.find(it.key());
        if (it->is_object() && cur != out.end() && cur->is_object()) {
            *cur = _deep_merge(*cur, &*it);
        } else {
            out[it.key()] = *it;
        }
    }
    return out;
}

// With `required` false a missing file gives the defaults, but a file that exists and is broken,
// or comes from a newer version, still throws. The path kept in the result is the main file's,
// even when an overlay added values.
Config load(const std::string& explicit_path, bool required) {
    std::string path = find_config_path(explicit_path);
    if (!kv::fs::exists(path)) {
        // Something stands there that is no file (a loop of links): said as what it is.
        if (const std::string there = kv::fs::no_file_there(path); required && !there.empty())
            throw KVError("episode is not set up on this machine", there,
                          "put the settings file itself at " + path +
                              " holding at least {\"workspace\": \"<the folder for your episodes>\"}");
        if (required)
            throw KVError(
                "episode is not set up on this machine", "no config file at " + path,
                "write " + path + " holding at least {\"workspace\": \"<the folder for your episodes>\"}");
        return fresh_at(path);
    }
    Json raw;
    try {
        raw = read_settings_file(path);
    } catch (const kv::json::ParseError& e) {
        throw KVError("the config file is not valid JSON", path + ": " + e.what(),
                      "open that file and fix the JSON");
    }
    if (!raw.is_object())
        throw KVError("the config file is not a JSON object", path + " holds " + with_article(json_kind(raw)),
                      "make that file a JSON object holding at least {\"workspace\": \"<the folder for your episodes>\"}");
    bool installer = _looks_like_installer_config(raw);
    std::vector<std::string> flat_spelled;
    if (installer) {
        // Notes the settings that an installer-shaped file nevertheless spells the flat way, such
        // as "workspace" with no "output_root", so that key_name can name them as the user wrote
        // them. It must run before raw is replaced below, because the translation loses the
        // original spelling.
        for (const auto& [flat, named] : INSTALLER_NAMES)
            if (!_dig(raw, split_dotted(named)) && _dig(raw, split_dotted(flat)))
                flat_spelled.push_back(flat);
        raw = _from_installer(raw);
    }
    auto version = raw.find("config_version");
    // Only a number can be compared; any other value is let through.
    if (version != raw.end() && version->is_number() && version->get<double>() > CONFIG_VERSION)
        throw KVError("the config file was written by a newer version of episode",
                      "config_version " + kv::json::dumps(*version) + ", this build understands " +
                          std::to_string(CONFIG_VERSION),
                      "update episode, or set config_version in that file to " +
                          std::to_string(CONFIG_VERSION));
    // The file goes over the defaults, and the empty folders are filled only afterwards. The other
    // way round, an empty folder setting in the file would wipe out the folder just found.
    Json merged = _deep_merge(DEFAULTS(), &raw);
    fill_own_folders(merged);
    if (installer) {
        std::string overlay = overlay_path_for(path);
        if (kv::fs::is_file(overlay)) {
            try {
                Json over = read_settings_file(overlay);
                // Laid on last, so what Config::save wrote there wins over the installer's file,
                // the defaults and the folders filled in above.
                if (over.is_object()) merged = _deep_merge(merged, &over);
            } catch (...) {
                // A broken overlay is passed over: the installer's file still stands.
            }
        }
    }
    Config cfg(std::move(merged), path, installer);
    cfg.flat_spelled = std::move(flat_spelled);
    return cfg;
}

// Builds the error and returns it; throwing is up to the caller. For format.wpm holding "fast" and
// `must` given as "a number", it says: format.wpm is "fast"; it must be a number.
errors::KVError unusable_setting(const Config& cfg, const std::string& key, const Json& value,
                                 const std::string& must) {
    const std::string where = cfg.path.empty() ? std::string("the settings file") : cfg.path;
    return KVError("the setting " + key + " cannot be used",
                   key + " is " + kv::json::dumps(value) + "; it must be " + must,
                   "set " + key + " in " + where + " to " + must + ", or remove it to use the default");
}

Config fresh() {
    return fresh_at(default_config_path());
}

// ---------------------------------------------------------------- the installer's shape

bool _looks_like_installer_config(const Json& raw) {
    // Any one of the three names is enough. None of them is a top-level name in make_defaults, so
    // a flat file holding only those settings is not taken for an installer's.
    return raw.is_object() &&
           (raw.contains("providers") || raw.contains("install_root") || raw.contains("tunables"));
}

// Unlike Config::find it answers with a copy and treats null and empty text as missing, so the
// caller can move on to another name. A stored false or 0 is still returned.
std::optional<Json> _dig(const Json& raw, const std::vector<std::string>& keys) {
    const Json* cur = &raw;
    for (const auto& k : keys) {
        if (!cur->is_object()) return std::nullopt;
        auto it = cur->find(k);
        if (it == cur->end()) return std::nullopt;
        cur = &*it;
    }
    if (cur->is_null() || (cur->is_string() && cur->get_ref<const Json::string_t&>().empty()))
        return std::nullopt;
    return *cur;
}

// Works in two passes. The known nested entries are first put under their flat names, then blocks
// that carry flat names are copied for keys still unset. So when a file holds both
// providers.tts.server and voice.server_url, the first one wins.
Json _from_installer(const Json& raw) {
    Json r = Json::object();
    put(r, "install_root", _dig(raw, {"install_root"}));
    // A flat "workspace" beside an installer-shaped entry is the folder meant, before the install root.
    if (!_dig(raw, {"output_root"}) && _dig(raw, {"workspace"}) && _dig(raw, {"workspace"})->is_string())
        put(r, "workspace", _dig(raw, {"workspace"}));
    else
        put(r, "workspace", dig_else(raw, {"output_root"}, {"install_root"}));
    put(r, "credentials_file", _dig(raw, {"credentials_file"}));
    put(r, "python", _dig(raw, {"tools", "python"}));
    put(r, "tools.ffmpeg", _dig(raw, {"tools", "ffmpeg"}));
    put(r, "tools.ffprobe", _dig(raw, {"tools", "ffprobe"}));
    // A pair such as [19000, 21500] sets words_min and words_max, and their middle, 20250, becomes
    // words_target. A format.words_target in the same file is then passed over, because the
    // copying loop below skips keys already set.
    auto band = _dig(raw, {"tunables", "script", "word_band"});
    if (band && band->is_array() && band->size() == 2) {
        put(r, "format.words_min", (*band)[0]);
        put(r, "format.words_max", (*band)[1]);
        const Json& a = (*band)[0];
        const Json& b = (*band)[1];
        if (a.is_number() && b.is_number()) {
            Json target;
            // The target is a whole number either way: [19000.5, 21000] has its middle at 20000.25
            // and gives 20000.
            if (a.is_number_float() || b.is_number_float())
                target = static_cast<long long>(std::trunc((a.get<double>() + b.get<double>()) / 2.0));
            else
                target = (a.get<long long>() + b.get<long long>()) / 2;  // integer division cuts toward zero
            put(r, "format.words_target", target);
        }
    }
    put(r, "format.chunks", _dig(raw, {"tunables", "script", "chunk_count"}));
    put(r, "format.wpm", _dig(raw, {"tunables", "script", "words_per_minute"}));
    put(r, "format.genre", dig_else(raw, {"genre", "profile_path"}, {"genre", "profile"}));
    put(r, "genre_dir", _dig(raw, {"genre", "profiles_dir"}));
    put(r, "voice.reference", _dig(raw, {"voice", "reference_clip"}));
    put(r, "voice.server_url", _dig(raw, {"providers", "tts", "server"}));
    put(r, "voice.engine", _dig(raw, {"providers", "tts", "name"}));
    put(r, "voice.engines", _dig(raw, {"providers", "tts", "engines"}));
    put(r, "voice.engine_launcher", _dig(raw, {"providers", "tts", "engine_launcher"}));
    put(r, "voice.studio_dir", _dig(raw, {"providers", "tts", "studio_dir"}));
    put(r, "voice.wait_minutes", _dig(raw, {"providers", "tts", "wait_minutes"}));
    put(r, "vision.server_url", _dig(raw, {"providers", "vision", "server"}));
    put(r, "vision.launcher", _dig(raw, {"providers", "vision", "launcher"}));
    put(r, "vision.model_dir", _dig(raw, {"providers", "vision", "model_dir"}));
    put(r, "vision.wait_minutes", _dig(raw, {"providers", "vision", "wait_minutes"}));
    put(r, "vision.beside_voice", _dig(raw, {"providers", "vision", "beside_voice"}));
    put(r, "transcribe.exe", _dig(raw, {"providers", "stt", "executable"}));
    put(r, "transcribe.model", _dig(raw, {"providers", "stt", "model"}));
    put(r, "transcribe.compute_type", _dig(raw, {"providers", "stt", "compute_type"}));
    put(r, "stock.provider", _dig(raw, {"providers", "footage", "name"}));

    for (const char* block : {"tools", "format", "voice", "vision", "transcribe", "stock", "render", "disk",
                              "credentials", "updates"}) {
        auto src = raw.find(block);
        if (src == raw.end() || !src->is_object()) continue;
        Json& dst = r[block];
        if (!dst.is_object()) dst = Json::object();
        for (auto it = src->begin(); it != src->end(); ++it) {
            const std::string& key = it.key();
            if (!key.empty() && key[0] == '_') continue;
            // The interpreter's path is a top-level setting in the flat shape and was taken from
            // tools.python above, so it is not copied into a block as well.
            if (key == "python") continue;
            // What the first pass stored stays. A nested name without a flat twin here, such as
            // voice.reference_clip, is copied as it stands beside the voice.reference made from
            // it.
            if (dst.contains(key)) continue;
            dst[key] = *it;
        }
    }
    // Both names are the same in the two shapes. load needs config_version carried over, since it
    // checks the version on the translated settings.
    for (const char* key : {"episode_folder", "config_version"}) {
        auto it = raw.find(key);
        if (it != raw.end()) r[key] = *it;
    }
    // A flat file that took an installer-shaped entry (as advice in that shape asks) still holds its own
    // settings: a top-level flat setting the installer's names left unset is kept.
    const Json& defaults = DEFAULTS();
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        // Only plain settings that the defaults know at the top level pass, such as "python" when
        // tools.python gave nothing. Blocks were handled above.
        const auto known = defaults.find(it.key());
        if (known == defaults.end() || known->is_object() || it->is_object() || r.contains(it.key()))
            continue;
        if (it->is_null() || (it->is_string() && it->get_ref<const Json::string_t&>().empty())) continue;
        r[it.key()] = *it;
    }
    return r;
}

// Pairs of flat name and installer name, used by load to note flat spellings and by key_name to
// word messages. They have to agree with the paths _from_installer reads, or a message would send
// the user to a key with no effect.
const std::vector<std::pair<std::string, std::string>> INSTALLER_NAMES = {
    {"workspace", "output_root"},
    {"python", "tools.python"},
    {"format.chunks", "tunables.script.chunk_count"},
    {"format.wpm", "tunables.script.words_per_minute"},
    {"format.genre", "genre.profile"},
    {"genre_dir", "genre.profiles_dir"},
    {"voice.reference", "voice.reference_clip"},
    {"voice.server_url", "providers.tts.server"},
    {"voice.engine", "providers.tts.name"},
    {"voice.engines", "providers.tts.engines"},
    {"voice.engine_launcher", "providers.tts.engine_launcher"},
    {"voice.studio_dir", "providers.tts.studio_dir"},
    {"voice.wait_minutes", "providers.tts.wait_minutes"},
    {"vision.server_url", "providers.vision.server"},
    {"vision.launcher", "providers.vision.launcher"},
    {"vision.model_dir", "providers.vision.model_dir"},
    {"vision.wait_minutes", "providers.vision.wait_minutes"},
    {"vision.beside_voice", "providers.vision.beside_voice"},
    {"transcribe.exe", "providers.stt.executable"},
    {"transcribe.model", "providers.stt.model"},
    {"transcribe.compute_type", "providers.stt.compute_type"},
    {"stock.provider", "providers.footage.name"},
};

// Gives the name to show to a user. For an installer's file "voice.engine" becomes
// "providers.tts.name", unless load noted that the file spells it flat. A key without a pair comes
// back unchanged.
std::string key_name(const Config& cfg, const std::string& key) {
    if (!cfg.from_installer) return key;
    if (std::find(cfg.flat_spelled.begin(), cfg.flat_spelled.end(), key) != cfg.flat_spelled.end())
        return key;
    for (const auto& [flat, installer] : INSTALLER_NAMES)
        if (flat == key) return installer;
    return key;
}

// ---------------------------------------------------------------- writing back

const std::vector<std::pair<std::string, std::string>> INSTALLER_KEY_NAMES = {
    {"workspace", "output_root"},
    {"voice.reference", "voice.reference_clip"},
    {"format.genre", "genre.profile"},
};

// Writes to the file the settings were loaded from. If there is no such file, it starts one under
// the installer's name in the install root. Answers with the path written.
std::string save_values(const Config& cfg, const std::vector<std::pair<std::string, Json>>& pairs) {
    std::string target = (!cfg.path.empty() && kv::fs::is_file(cfg.path))
                             ? cfg.path
                             : (fs::path(INSTALL_ROOT()) / INSTALLER_CONFIG_NAME).string();
    return save_values_to(target, cfg.from_installer, pairs);
}

namespace {

// One settings write at a time on this machine, whichever program makes it (the interface's routes, the
// install job): the read, the merge and the replace happen while the file's folder is locked, so neither
// drops the other's keys. The kernel frees the lock whatever way its holder ends.
class SettingsWriteLock {
  public:
    explicit SettingsWriteLock(const fs::path& folder) {
        // The folder is locked and not the file, because each write renames a new file into place
        // and a lock on the old one would not hold back a program that opens the new one.
        // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor, and with it
        // the lock.
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot lock " + folder.string());
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // Saved first because close may change errno. The close has to be done here, since a
            // constructor that throws gets no destructor call.
            const int err = errno;
            ::close(fd_);
            throw std::system_error(err, std::generic_category(), "cannot lock " + folder.string());
        }
    }
    // Closing the descriptor is what frees the lock, so the object must live until the new file is
    // in place.
    ~SettingsWriteLock() { ::close(fd_); }
    SettingsWriteLock(const SettingsWriteLock&) = delete;
    SettingsWriteLock& operator=(const SettingsWriteLock&) = delete;

  private:
    int fd_ = -1;
};

// The file's record for a write to start from: {} when there is none. Merging into an empty object in
// place of a file that cannot be read would replace every other setting it holds, so that is refused.
Json settings_base(const std::string& target) {
    if (!kv::fs::is_file(target)) return Json::object();
    Json content;
    try {
        content = read_settings_file(target);
    } catch (const kv::json::ParseError& e) {
        throw KVError("the settings were not saved", target + " is not valid JSON: " + e.what(),
                      "open that file and fix the JSON");
    } catch (const KVError& e) {
        throw KVError("the settings were not saved", e.why(), "check that this file can be read: " + target);
    } catch (const std::exception& e) {
        throw KVError("the settings were not saved", target + " could not be read: " + e.what(),
                      "check that this file can be read: " + target);
    }
    if (!content.is_object())
        throw KVError("the settings were not saved", target + " holds " + with_article(json_kind(content)),
                      "make that file a JSON object holding at least {\"workspace\": \"<the folder for your "
                      "episodes>\"}");
    return content;
}

// The member a dotted key names, or nullptr.
const Json* stored_at(const Json& record, const std::vector<std::string>& parts) {
    const Json* cur = &record;
    for (const std::string& part : parts) {
        if (!cur->is_object()) return nullptr;
        const auto it = cur->find(part);
        if (it == cur->end()) return nullptr;
        cur = &*it;
    }
    return cur;
}

}  // namespace

// A settings path that holds no file (a device, a pipe, a folder, a socket, a loop of links), itself or at
// the end of its links, is refused before anything is written: the replacement would put a plain file in
// its place, the system's own /dev/null through a link to it.
void refuse_no_settings_file(const std::string& target) {
    // Unlike read_settings_file, this refuses a folder too, since a write cannot leave that case
    // to the error of a read.
    const std::string at = abspath(target);
    const std::string there = no_file_at(at, true);
    if (there.empty()) return;
    throw KVError("the settings were not saved", there + ", not a settings file; nothing there was changed",
                  "put a plain settings file at " + at + " (or a link to one), or use another settings file");
}

// The file as stored, with no defaults and no translation, which is the form save_values_to
// compares its as_read argument with.
Json stored_settings(const std::string& target) {
    return settings_base(target);
}

// Reads the file, changes the named keys and replaces it, leaving its other keys alone. Pass
// as_read, the record as the caller saw it earlier, to keep newer changes by others; with null
// each pair is written. Answers with the target even if all pairs were skipped.
std::string save_values_to(const std::string& target, bool from_installer,
                           const std::vector<std::pair<std::string, Json>>& pairs, const Json* as_read) {
    static std::mutex writing;  // the threads of one process, before the folder's lock
    std::lock_guard<std::mutex> hold(writing);
    refuse_no_settings_file(target);  // before a folder is made for it
    // The lock is taken where the file is really replaced: a writer through a link and one naming the
    // linked file itself share it.
    const fs::path folder = kv::fs::link_leads_to(abspath(target)).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::system_error(ec, "cannot make " + folder.string());
    SettingsWriteLock locked(folder);
    // Read only once the lock is held. An earlier read could miss keys that another program wrote
    // in between, and the write below would drop them.
    Json content = settings_base(target);
    // The file's own content counts as well as the caller's flag, so an installer-shaped file gets
    // the installer's key names even when the caller passed false.
    bool installer = from_installer || _looks_like_installer_config(content);
    for (const auto& [key, value] : pairs) {
        std::string dotted = key;
        if (installer) {
            for (const auto& [flat, inst] : INSTALLER_KEY_NAMES)
                if (flat == key) dotted = inst;
        }
        auto parts = split_dotted(dotted);
        if (as_read) {
            // Another writer changed this key after the caller read the file: its value is the newer choice.
            const Json* then = stored_at(*as_read, parts);
            const Json* now = stored_at(content, parts);
            // If as_read had voice.engine as "a" and the file now says "b", the pair is skipped,
            // as it is when the key has appeared or gone since. The comparison uses the translated
            // name, because both records are in the file's own shape.
            if ((then == nullptr) != (now == nullptr) || (then && *then != *now)) continue;
        }
        Json* cur = &content;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            Json& next = (*cur)[parts[i]];
            // A plain value on the way is replaced by an object here, where Config::set would
            // throw.
            if (!next.is_object()) next = Json::object();
            cur = &next;
        }
        (*cur)[parts.back()] = value;
    }
    write_settings_file(target, content);
    return target;
}

// Makes the folder if needed and proves it usable by really creating a folder and a file in it, as
// permission bits alone do not tell of a full or read-only disk. Answers "" when it works, else a
// sentence for the user.
std::string make_workspace(const std::string& folder) {
    std::error_code ec;
    // Looks at the name itself without following a link, so a link leading nowhere also counts as
    // having been there and is not removed at the end.
    const bool was_there = fs::exists(fs::symlink_status(folder, ec));
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return "episodes cannot be kept in " + folder + ": it is not a folder";
    fs::create_directories(folder, ec);
    if (ec) return "that folder could not be created: " + std::string(std::strerror(ec.value()));
    std::string problem;
    std::string made = (fs::path(folder) / ".korvane-write-test-XXXXXX").string();
    // mkdtemp writes the final name over the six X's in place, so the rest of the code uses `made`
    // and gets a name no other run holds.
    if (::mkdtemp(made.data()) == nullptr) {
        problem = "no folder could be made in it (" + std::string(std::strerror(errno)) + ")";
    } else {
        const std::string failure = kv::fs::write_probe(fs::path(made) / "write-test.txt");
        ::rmdir(made.c_str());
        if (!failure.empty()) problem = "a file could not be written in it (" + failure + ")";
    }
    if (problem.empty()) return "";
    // Only a folder that was not there before the call is taken away again; one the user already
    // had stays.
    if (!was_there) fs::remove(folder, ec);
    return "episodes cannot be kept in " + folder + ": " + problem;
}

// Gives a genre to the briefs that have none of their own and answers with the numbers of the
// episodes changed. A brief is stamped when its genre is missing, counts as false or is "default".
// An empty or "default" genre changes nothing.
std::vector<int> stamp_brief_genres(const Config& cfg, const std::string& genre) {
    std::vector<int> stamped;
    // Read directly and not through Config::workspace, which would throw when none is set; here
    // that simply means there are no briefs to stamp.
    std::string ws = as_text(cfg.find("workspace"));
    std::error_code ec;
    if (ws.empty() || !fs::is_directory(ws, ec) || genre.empty() || genre == "default") return stamped;
    auto [head, tail] = split_pattern(folder_pattern(cfg));
    for (const auto& name : kv::fs::list_dir(ws)) {
        auto n = number_between(name, head, tail);
        if (!n) continue;
        fs::path brief_path = fs::path(ws) / name / "brief.json";
        Json brief;
        try {
            brief = read_settings_file(brief_path.string());
        } catch (...) {
            // A folder without a brief, or with one that cannot be read, is passed over so the
            // remaining episodes still get their genre.
            continue;
        }
        if (!brief.is_object()) continue;
        auto g = brief.find("genre");
        if (g != brief.end() && truthy(*g) && !(g->is_string() && g->get<std::string>() == "default"))
            continue;
        brief["genre"] = genre;
        // A brief is replaced whole, with "\n" line ends.
        kv::fs::atomic_write(brief_path, settings_text(brief));
        stamped.push_back(*n);
    }
    return stamped;
}

}  // namespace kvbase::config
