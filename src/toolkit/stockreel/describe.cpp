/*
 * Picks a candidate's key, falling back from its own id to the id in its link to the link.
 */
#include "toolkit/stockreel/describe.h"

#include "toolkit/stockreel/registry.h"

namespace stockreel {

std::string _candidate_key(const Candidate& res) {
    if (std::string vid = text_of(res, "vid"); !vid.empty()) return vid;
    const std::string url = text_of(res, "url");
    if (std::string id = _vid_id(url); !id.empty()) return id;
    return url;
}

}  // namespace stockreel
