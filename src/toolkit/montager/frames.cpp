// The picture judge's sentence of a clip as words to hold against what the narration says. The run itself
// reads neither; programs that link the montager do.

#include "common/re.h"
#include "common/text.h"
#include "toolkit/montager/montager.h"

namespace montager {

Words _frame_words(const std::string& path) {
    std::string said = kv::text::lower(_caption_of(path));
    Words out;
    if (said.empty()) return out;
    // A ridden vehicle's car is its carriage: "train car" and "train cars" read "train carriage".
    for (const std::string& r : _plan_rules().ridden) {
        const kv::re::Pattern car{"\\b" + kv::re::escape(r) + "(\\s+)cars?\\b"};
        said = car.sub([&](const kv::re::Match& m) { return r + m.group(1) + "carriage"; }, said);
    }
    for (std::string w : _norm_words(said)) {
        if (w.ends_with("'s"))
            w.resize(w.size() - 2);
        else if (w.ends_with('\''))
            w.pop_back();
        if (_word_ok(w) && !STOP.count(w) && !FRAME_STOP.count(w)) out.insert(_sing(w));
    }
    return out;
}

Words _hour_words(const std::string& path) {
    static const kv::re::Pattern RUN{"[a-z]+"};
    const std::string said = kv::text::lower(_caption_of(path));
    Words out;
    for (const std::string& w : RUN.findall(said)) out.insert(w);
    return out;
}

}  // namespace montager
