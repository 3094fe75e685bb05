#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "toolkit/montager/montager.h"

namespace montager {
namespace fs = std::filesystem;

namespace {

// The clips directly in the folder as the downloader counts them: regular files (links followed) whose name
// ends ".mp4" in any letter case and does not begin with ".", in byte order of their paths.
std::vector<std::string> clips_in(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    const std::string sep = folder.empty() || folder.back() == '/' ? "" : "/";
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || name.size() < 4) continue;
        std::string ext = name.substr(name.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext != ".mp4") continue;
        const std::string path = folder + sep + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

const Pool& probe_pool(const std::string& folder) {
    Module& m = mod();
    if (auto it = m.POOL_CACHE.find(folder); it != m.POOL_CACHE.end()) return it->second;
    Pool pool;
    for (const std::string& clip : clips_in(folder)) {
        const double d = vdur(clip);
        // The floor is this reader's own, not the shortest shot's, though the two are equal.
        if (!(d > 2.0)) continue;
        // A file whose length ffmpeg reads but in which ffprobe finds no picture (sound alone, a damaged
        // head) would fail every shot cut from it: it is left out, and named. Without ffprobe nothing is
        // looked at.
        if (!m.FFPROBE.empty()) {
            const auto [w, h] = clip_dims(clip);
            if (w <= 0 || h <= 0) {
                std::cout << "  pool: " << _rel_of(clip) << " left out - ffprobe finds no picture in it" << std::endl;
                continue;
            }
        }
        const matchgrade::Grade g = _fit_of(clip);
        PoolEntry e;
        e.clip = clip;
        e.duration = d;
        e.tier = g.tier;
        e.why = g.why;
        e.belongs = _belongs_of(clip);
        e.chunks = _chunks_of(clip);
        e.sentences = _sentences_of(clip);
        pool.push_back(std::move(e));
    }
    return m.POOL_CACHE.emplace(folder, std::move(pool)).first->second;
}

Pool borrowable(const Pool& allclips, const std::set<std::string>& scene_dirs) {
    Pool out;
    for (const PoolEntry& e : allclips) {
        const std::string rel = _rel_of(e.clip);
        const std::string folder = rel.substr(0, rel.find('/'));
        if (scene_dirs.count(folder)) {
            out.push_back(e);
            continue;
        }
        // A subject card's own clip may go only when the habitat rung (or no rung) took it.
        const std::string rung = _rung_of(e.clip);
        if (rung == "c" || rung.empty()) out.push_back(e);
    }
    return out;
}

}  // namespace montager
