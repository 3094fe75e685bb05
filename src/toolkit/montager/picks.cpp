// The picture judge's word on the pool: its sentence of each clip and its picks per script sentence; and
// the pool ranks the shot choice sorts by.

#include <exception>

#include "common/episode_files.h"
#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "toolkit/matchgrade/matchgrade.h"
#include "toolkit/montager/internal.h"
#include "toolkit/montager/montager.h"

namespace montager {
namespace fs = std::filesystem;
using kv::json::truthy;

namespace {

// A stored value as the judge's sentence: nothing for a missing or empty value, else its text.
std::string sentence_of(const Json* v) {
    return truthy(v) ? detail::as_text(*v) : std::string();
}

// A picked path may only name a file under the clips folder: the downloader writes "folder/NN.mp4", and a
// damaged file must not hand the encoder a path outside it.
bool plain_parts(const std::vector<std::string>& parts) {
    for (const std::string& p : parts)
        if (p.empty() || p == "." || p == "..") return false;
    return true;
}

Picks read_picks(const std::string& clips) {
    const std::string file = clips.empty() ? "_picks.json" : clips + "/_picks.json";
    const Json data = kv::json::load(file, {kv::json::Bom::refuse});
    Picks out;
    const Json* sentences = kv::json::member(&data, "sentences");
    if (!truthy(sentences)) return out;
    if (!sentences->is_object()) throw std::invalid_argument("\"sentences\" is not an object");
    for (const auto& [key, list] : sentences->items()) {
        std::vector<std::string> kept;
        if (truthy(list))
            for (const std::string& rel : detail::walked(list)) {
                const std::vector<std::string> parts = kv::text::split(rel, "/");
                if (!plain_parts(parts)) continue;
                std::string path = clips;
                for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
                std::error_code ec;
                if (fs::exists(path, ec)) kept.push_back(path);
            }
        out[key] = std::move(kept);
    }
    return out;
}

}  // namespace

std::string _caption_of(const std::string& path) {
    Module& m = mod();
    if (!m.CAPTIONS_MAP) {
        try {
            m.CAPTIONS_MAP =
                m.CLIPS.empty() ? Json::object() : matchgrade::read_captions(m.CLIPS + "/" + kv::episode_files::CAPTIONS);
        } catch (const kv::Interrupted&) {
            throw;
        } catch (const std::exception&) {
            m.CAPTIONS_MAP = Json::object();
        }
    }
    const Json* entry = kv::json::member(&*m.CAPTIONS_MAP, _rel_of(path));
    if (entry && entry->is_object()) return kv::text::strip(sentence_of(kv::json::member(entry, "desc")));
    return kv::text::strip(sentence_of(entry));
}

std::string _norm_path(std::string_view p) {
    if (p.empty()) return ".";
    const bool rooted = p.front() == '/';
    std::vector<std::string> parts;
    for (const std::string& part : kv::text::split(p, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!rooted)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    const std::string joined = kv::text::join("/", parts);
    if (rooted) return "/" + joined;
    return joined.empty() ? "." : joined;
}

const Picks& _picks() {
    Module& m = mod();
    if (m.PICKS) return *m.PICKS;
    try {
        m.PICKS = read_picks(m.CLIPS);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        // Half a map would hand some sentences their picks and silently drop the rest.
        m.PICKS = Picks{};
    }
    return *m.PICKS;
}

int _rank(const PoolEntry& cl) {
    return matchgrade::fit_rank(cl.fields > 2 ? cl.tier : std::nullopt);
}

PoolSplit _split(const Pool& pool) {
    PoolSplit out;
    Pool* lists[] = {&out.clean, &out.unmeasured, &out.refused};
    for (const PoolEntry& e : pool) lists[_rank(e)]->push_back(e);
    return out;
}

}  // namespace montager
