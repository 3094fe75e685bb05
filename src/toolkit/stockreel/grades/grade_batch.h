// The footage-fit grade stamped on every candidate of a judged batch that the rules kept, before the batch is
// downloaded: the registry files it with the clip, and the later stages read it there. Grading refuses
// nothing and asks the judge nothing: it reads the page words and the captions ledger already in memory.
#pragma once

#include <string_view>

#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// Sets each record's "fit" to [tier, why] (tier 0, 1, 2 or null), one record after another in list order, on
// the folder's card: `own` its subject words (empty for a zone), `subj` its query words, `must` the place's
// must words when the folder takes them, `enough` the rung's word on whether the place alone proves a page.
// A clip of a sentence's own search whose page or frame sentence proves the sentence's thing is (2, "ss").
// Nothing is caught: records graded before an error keep their grades.
void _grade_batch(const Candidates& batch, const TextList& own, const TextList& subj, const TextList& must,
                  bool people, Pictured pictured, bool enough, bool night, std::string_view apart = "");

}  // namespace stockreel
