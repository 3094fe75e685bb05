// The script's sentences in the order they are spoken, split and keyed as the planner and the montager do.
#include <set>

#include "common/fs.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/searches/sentences.h"
#include "toolkit/stockreel/seeing.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

namespace {

// A chunk header line; the captured "CHUNK n" stays a piece of its own between the texts around it.
const kv::re::Pattern& CHUNK_CUT() {
    static const kv::re::Pattern p{R"((?im)^[\s\x1c-\x1f]*(CHUNK[\s\x1c-\x1f]+\d+).*$)"};
    return p;
}

const kv::re::Pattern& CHUNK_HEAD() {
    static const kv::re::Pattern p{R"((?i)CHUNK[\s\x1c-\x1f]+(\d+)$)"};
    return p;
}

}  // namespace

std::vector<SentenceInChunk> _script_sentences_in_order() {
    std::vector<SentenceInChunk> out;
    // Bytes that are not UTF-8 read as U+FFFD; a leading mark is dropped.
    const auto text =
        kv::fs::read_text(state().EP_DIR / "script.txt", {.strip_bom = true});
    if (!text) return out;
    std::set<std::string> seen;
    std::int64_t chunk = 0;
    for (const std::string& piece : CHUNK_CUT().split(*text)) {
        const std::string trimmed = kv::text::strip(piece);
        if (const auto head = CHUNK_HEAD().fullmatch(trimmed)) {
            const auto n = kv::text::parse_int(head->group(1));
            if (n) chunk = *n.value;
            continue;
        }
        for (const std::string& sentence : kvbase::searches::split_sentences(trimmed)) {
            const std::string s = kv::text::strip(sentence);
            const std::string key = kvbase::searches::sentence_key(s);
            if (s.empty() || key.empty() || !seen.insert(key).second) continue;
            out.push_back({key, s, chunk});
        }
    }
    return out;
}

}  // namespace stockreel
