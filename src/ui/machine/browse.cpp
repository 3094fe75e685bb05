// The folder picker: one folder at a time, its sub-folders and the files a pick may answer.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace ui::machine {

namespace fs = std::filesystem;

namespace {

bool shown(const std::string& name, const std::string& kind) {
    const std::string lower = kv::text::lower(name);
    auto ends = [&lower](const std::vector<std::string>& exts) {
        return std::any_of(exts.begin(), exts.end(), [&lower](const std::string& e) { return kv::text::endswith(lower, e); });
    };
    if (kind == "audio") return ends(AUDIO_EXTS);
    if (kind == "text") return ends({".txt", ".md"});
    return false;
}

// Valid UTF-8: a name that is not could not be sent back by the page.
bool utf8(const std::string& s) {
    return kv::text::is_valid_utf8(s);
}

}  // namespace

std::vector<std::string> drives() {
    return {"/"};
}

Json browse(const std::string& path, const std::string& kind) {
    const std::string given = kv::text::strip(path);
    // The system would cut such a path short at the character, or show it as another, and list another
    // folder than the one asked: checked as sent, so nothing is stripped away unseen.
    if (const std::string bad = given.empty() ? "" : name_character(path); !bad.empty())
        throw Refusal(fmt::format("the path holds {}, which no folder's name can hold", bad));
    if (given.empty()) {
        Json entries = Json::array();
        const std::string home = kvbase::config::home_dir();
        if (!home.empty() && kv::fs::is_dir(home))
            entries.push_back(Json{{"name", fmt::format("Home ({})", fs::path(home).filename().string())},
                                   {"path", home},
                                   {"dir", true}});
        for (const std::string& root : drives()) entries.push_back(Json{{"name", root}, {"path", root}, {"dir", true}});
        return Json{{"path", ""}, {"up", ""}, {"entries", entries}, {"roots", true}};
    }
    const std::string folder = kvbase::config::abspath(given);
    if (!kv::fs::is_dir(folder)) throw Refusal(fmt::format("there is no folder at {}", folder));
    std::string stripped = folder;
    while (!stripped.empty() && stripped.back() == '/') stripped.pop_back();
    std::string up;
    if (!stripped.empty()) {
        const std::string parent = fs::path(stripped).parent_path().string();
        if (!parent.empty() && parent != stripped) up = parent;
    }
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) throw Refusal(fmt::format("that folder could not be opened: {}", std::strerror(ec.value())));
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const std::string& n : names)
        if (utf8(n)) keyed.emplace_back(kv::text::lower(n), n);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json dirs = Json::array(), files = Json::array();
    for (const auto& [lower, name] : keyed) {
        const std::string full = (fs::path(folder) / name).string();
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) continue;  // links are followed, as a folder or file test does
        if (S_ISDIR(st.st_mode)) {
            if (name[0] == '.') continue;
            dirs.push_back(Json{{"name", name}, {"path", full}, {"dir", true}});
        } else if (S_ISREG(st.st_mode) && shown(name, kind)) {
            files.push_back(Json{{"name", name}, {"path", full}, {"dir", false}, {"bytes", static_cast<long long>(st.st_size)}});
        }
    }
    for (auto& f : files) dirs.push_back(std::move(f));
    return Json{{"path", folder}, {"up", up}, {"entries", dirs}, {"roots", false}};
}

}  // namespace ui::machine
