// The picture judge's describe route as the downloader asks it, and the key under which the ledger files a
// candidate's answers.
#pragma once

#include <string>

#include "toolkit/stockreel/candidate.h"

namespace stockreel {

// The first non-empty of the record's "vid", the stock id its "url" shows, and its "url"; "" when none.
std::string _candidate_key(const Candidate& res);

}  // namespace stockreel
