#pragma once
// A key whose month is spent is not asked again, in this run or a later one on the machine, until the library
// says it renews. library_month.json (beside pace.json) keeps the renewal time with a short mark of the key,
// so a new key is asked at once; the key itself is never stored.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/stockreel/core/search_state.h"

namespace stockreel {

std::filesystem::path _month_file();
// The first 12 hexadecimal digits of the SHA-256 of the family's key; "" without a key.
std::string _key_mark(const std::string& fam);
// At the run's start: every family whose stored month still runs for the key in use is set off.
void _month_load();
// Records a spent month: `fam` (or its source) off with its photo shelf, said once a run, kept in the file.
void _month_out(const std::string& fam, double until, bool save = true);
// The renewal time as shown: "Tue 01 Dec 09:30" in local time, "a later date" when it cannot be.
std::string _month_day(double until);
// A copy of the spent months (the progress file's).
MonthOut month_out_now();

}  // namespace stockreel
