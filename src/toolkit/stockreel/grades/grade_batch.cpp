/*
 * Grades a batch in list order: for each candidate it gathers page words, tags and any ledger
 * caption, builds a fresh card, has fit_tier grade it and writes tier and reason into the record.
 * The thing of a sentence's own search is tested last and can overrule that grade.
 */
#include "toolkit/stockreel/grades/grade_batch.h"

#include <string>

#include "common/json.h"
#include "toolkit/stockreel/grades/fit.h"
#include "toolkit/stockreel/plan/sentences.h"
#include "toolkit/stockreel/registry/registry.h"
#include "toolkit/stockreel/plan/apart.h"
#include "toolkit/stockreel/rules/judge_words.h"
#include "toolkit/stockreel/rules/made_rules.h"
#include "toolkit/stockreel/rules/night.h"

namespace stockreel {

void _grade_batch(const Candidates& batch, const TextList& own, const TextList& subj, const TextList& must,
                  bool people, Pictured pictured, bool enough, bool night, std::string_view apart) {
    using kv::json::Json;
    const Json& captions = state().CAPTIONS;
    // Must words turn strict off even when own is filled, so such a folder is graded on places
    // like a scene card.
    const bool strict = !own.empty() && must.empty();
    for (const Candidate& res : batch) {
        // An entry written in an earlier run counts: whether a judge answers now does not matter.
        const Json* entry = nullptr;
        if (captions.is_object())
            if (const auto it = captions.find(_candidate_key(res)); it != captions.end()) entry = &*it;
        std::string P = text_of(res, "page");
        if (const std::string tags = text_of(res, "tags"); !tags.empty()) P += " " + tags;
        const std::string q = text_of(res, "q");
        const std::string f = text_of(res, "for");

        FitCard card =
            fit_card(subj, own, people, pictured, night, strict, must, subj,
                     entry != nullptr && _denies_made(*entry), _place_proves(enough, q), std::string(apart));
        card.said = _said_furniture(q);
        // Without a ledger entry all three stay empty and the page words alone are graded.
        const std::string T = entry ? _caption_text(*entry) : "";
        const std::string G = entry ? _caption_guesses(*entry) : "";
        const std::string M = entry ? _caption_things(*entry) : "";
        FitGrade grade = fit_tier(P, T, G, M, card);

        const TextList thing = _sentence_clip_thing(q, f);
        // Replaces whatever fit_tier gave, a refusal or an unmeasured clip included.
        if (!thing.empty() && _thing_proves(P + " " + T, thing)) grade = {2, "ss"};
        (*res)["fit"] = Json::array({grade.tier ? Json(*grade.tier) : Json(nullptr), grade.why});
    }
}

}  // namespace stockreel
