#pragma once
// QA verdicts for tests that stand in for the gate: the first line, then the line naming the film judged, as
// the gate writes it, so the readers take the PASS for that film and no other.
#include <filesystem>
#include <string>

#include "kvbase/film_mark.h"

namespace kv_test {

// The verdict's text for the film at `film` as it is now (no film line when there is no film).
inline std::string verdict_for(const std::filesystem::path& film, const std::string& word = "PASS") {
    const auto mark = kvbase::film_mark::mark_of(film);
    return word + "\n" + (mark ? kvbase::film_mark::mark_line("episode_video.mkv", *mark) + "\n" : "");
}

// A shell line, run in the episode folder, that writes output/qa_verdict.txt with `word` for the film there.
inline std::string verdict_script(const std::string& word = "PASS") {
    return "v=output/episode_video.mkv\n"
           "{ echo " +
           word +
           "; [ ! -f $v ] || echo \"film: episode_video.mkv  $(stat -c %s $v) bytes  "
           "modified $(date -u -r $v '+%Y-%m-%d %H:%M:%S.%N UTC')  sha256 $(sha256sum $v | cut -c1-64)\"; } "
           "> output/qa_verdict.txt\n";
}

}  // namespace kv_test
