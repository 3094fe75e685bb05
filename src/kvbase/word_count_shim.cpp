/*
 * Adds up the word matches lying between each header's end and the next header's start, or the end
 * of the text for the last one; a text without a header therefore counts as 0.
 */
#include "kvbase/word_count_shim.h"

#include "common/re.h"

namespace kvbase::write_gates {

long long script_word_count(std::string_view text) {
    static const kv::re::Pattern header{R"(^\s*CHUNK\s+\d+\s*$)", kv::re::I | kv::re::M};
    static const kv::re::Pattern word{"[A-Za-z0-9']+"};
    const auto heads = header.finditer(text);
    long long n = 0;
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const std::size_t from = static_cast<std::size_t>(heads[i].end());
        const std::size_t to = i + 1 < heads.size() ? static_cast<std::size_t>(heads[i + 1].start()) : text.size();
        n += static_cast<long long>(word.finditer(text, from, to).size());
    }
    return n;
}

}  // namespace kvbase::write_gates
