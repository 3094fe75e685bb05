#include "toolkit/stockreel/registry/credits.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <set>

#include <fmt/printf.h>

#include "common/interrupt.h"
#include "common/json.h"
#include "common/text.h"
#include "toolkit/stockreel/core/lines.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/core/values.h"

namespace stockreel {

using kv::json::Json;

namespace {
kv::json::DumpOptions indented() {
    kv::json::DumpOptions o;
    o.indent = 1;
    return o;
}
}  // namespace

namespace {

constexpr std::string_view NO_PROVENANCE = "recorded before provenance was kept";

struct LedgerRow {
    std::string clip, source, page, licence;
};

std::string field(const Json& row, std::size_t i) {
    if (!row.is_array() || i >= row.size() || row[i].is_null()) return {};
    return text_form(row[i]);
}

const Licence* licence_of(std::span<const Licence> sources, std::string_view name) {
    for (const Licence& l : sources)
        if (l.source == name) return &l;
    return nullptr;
}

}  // namespace

std::vector<std::string> _write_credits() {
    return _write_credits(SOURCES);
}

std::vector<std::string> _write_credits(std::span<const Licence> sources) {
    const State& s = state();
    std::vector<LedgerRow> rows;
    rows.reserve(s.FILEINFO.size());
    for (const auto& [rel, row] : s.FILEINFO) {
        LedgerRow r{rel, field(row, 4), field(row, 5), {}};
        if (r.source.empty()) r.source = "unknown";
        const Licence* l = licence_of(sources, r.source);
        r.licence = l ? std::string(l->licence) : std::string(NO_PROVENANCE);
        rows.push_back(std::move(r));
    }
    std::sort(rows.begin(), rows.end(),
              [](const LedgerRow& a, const LedgerRow& b) { return a.clip < b.clip; });

    try {
        Json clips = Json::array();
        for (const LedgerRow& r : rows)
            clips.push_back(
                {{"clip", r.clip}, {"source", r.source}, {"page", r.page}, {"licence", r.licence}});
        const Json doc = {{"version", 1}, {"clips", std::move(clips)}};
        _write_replace(s.CREDITS, kv::json::dumps(doc, indented()));

        std::set<std::string> attrib;
        std::map<std::string_view, int> per_library;
        int older = 0;
        for (const LedgerRow& r : rows) {
            const Licence* l = licence_of(sources, r.source);
            if (!l) {
                ++older;
                continue;
            }
            ++per_library[l->source];
            if (l->attrib) attrib.insert(r.source);
        }
        std::vector<const Licence*> libraries;
        for (const Licence& l : sources) libraries.push_back(&l);
        std::sort(libraries.begin(), libraries.end(), [](auto* a, auto* b) { return a->source < b->source; });

        std::filesystem::path ep = s.EP_DIR.lexically_normal();
        if (ep.filename().empty()) ep = ep.parent_path();  // written with a final "/"
        std::string text = "FOOTAGE PROVENANCE - " + ep.filename().string() + "\n";
        text += "Every clip in this episode, and the library it came from.\n\n";
        for (const Licence* l : libraries) {
            const auto it = per_library.find(l->source);
            if (it == per_library.end()) continue;
            text += ljust(std::string(l->source), 10) + fmt::sprintf(" %4d clip(s)   ", it->second) +
                    std::string(l->licence) + "\n";
        }
        if (older)
            text += ljust("(older)", 10) +
                    fmt::sprintf(" %4d clip(s)   fetched before provenance was recorded\n", older);
        std::string named;
        for (const auto& a : attrib) named += (named.empty() ? "" : ", ") + a;
        text += "\nATTRIBUTION REQUIRED: " +
                (named.empty() ? "none - no source used here asks for a credit" : named) + "\n\n";
        for (const LedgerRow& r : rows)
            text += ljust(r.clip, 34) + " " + ljust(r.source, 9) + " " + r.page + "\n";
        _write_replace(s.CREDITS_TXT, text);
        return {attrib.begin(), attrib.end()};
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        std::cout << "   credits file not written: " << e.what() << std::endl;
        return {};
    }
}

}  // namespace stockreel
