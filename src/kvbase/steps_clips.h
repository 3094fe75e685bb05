#pragma once
// What the clips step shares beyond the step table: the plan fingerprint the downloader stamps the same
// way, and the hook through which the passage meaning pass is supplied.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "common/json.h"
#include "kvbase/steps.h"
#include "kvbase/steps_servers.h"

namespace kvbase::steps {

// The canonical text of a montage plan (keys sorted at every level, ", " and ": ", every character outside
// ASCII escaped, Python's float forms) hashed with SHA-256: the first 16 lower-case hex digits.
std::string spec_fingerprint_of(const Json& spec);

// The passages of the episode's narration file alone (none when it is missing or cannot be read): what the
// card pass is handed.
std::map<long long, std::string> narration_passages(const std::filesystem::path& ep_dir);

// The passage meaning pass: (episode folder, topic, judge address, say, the asker for every question).
// It rewrites spec.json; it may throw, and the clips run carries on.
using RefineSpecFn = std::function<void(const std::string& ep_dir, const std::string& topic,
                                        const std::string& url, const gpu_gate::Say& say, const Asker& ask)>;
// Puts another pass and reading call in place of the card pass and the judge's reading route it starts out
// with; with either one null the clips run skips the pass and the plan's own searches stand.
void set_meaning(RefineSpecFn refine, AskReadFn ask_read);
// The card pass the clips run starts out with: the narration's passages put to the judge card by card.
void card_pass(const std::string& ep_dir, const std::string& topic, const std::string& url,
               const gpu_gate::Say& say, const Asker& ask);

// The asker for the judge `step` keeps, made as the clips run makes it: when the step started its judge on
// the card by the gate's grant, the gate gets its pause point before every question.
Asker judge_asker(const ClipsStep& step, Context& ctx, AskReadFn ask_read, const gpu_gate::Say& say = nullptr);

}  // namespace kvbase::steps
