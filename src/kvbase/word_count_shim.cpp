#include "kvbase/word_count_shim.h"

#include "common/re.h"

namespace kvbase::write_gates {

namespace {

// Runs of ASCII letters, digits and apostrophes, counted in one pass (a script has some 20,000 of them).
long long count_words(std::string_view s) {
    long long n = 0;
    bool in_word = false;
    for (char ch : s) {
        const bool part = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '\'';
        if (part && !in_word) ++n;
        in_word = part;
    }
    return n;
}

}  // namespace

long long script_word_count(std::string_view text) {
    static const kv::re::Pattern header{R"(^\s*CHUNK\s+\d+\s*$)", kv::re::I | kv::re::M};
    const auto heads = header.finditer(text);
    long long n = 0;
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const std::size_t from = static_cast<std::size_t>(heads[i].end());
        const std::size_t to = i + 1 < heads.size() ? static_cast<std::size_t>(heads[i + 1].start()) : text.size();
        n += count_words(text.substr(from, to - from));
    }
    return n;
}

}  // namespace kvbase::write_gates
