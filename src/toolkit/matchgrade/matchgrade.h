#pragma once
// The footage-fit grader: how well a film's footage fits its narration, worked out from the fit grades the
// clips stage wrote into the pool registry. The grade primitives and the grader's constants, the pool
// readers and the registry's trust rule, the shot list header, the footage report's first line and its
// reader, the pool projection and the readers' audit arithmetic. Everything here is a plain function of its
// arguments (the readers read the disk again on every call); nothing keeps state between calls.
//
// The montager, the QA gate and the footage downloader link this library; the paths below are those of the
// episode folder the running program lies in.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/episode_files.h"
#include "common/json.h"
#include "kvbase/footage_line.h"

namespace matchgrade {

using Json = kv::json::Json;

// ---- the episode folder and its paths (computed once)
// ------------------------------------------------------

// The real folder of the running program (links resolved), never the working folder.
const std::filesystem::path& EP_DIR();
const std::filesystem::path& CLIPS_DIR();      // EP_DIR/clips
const std::filesystem::path& OUTPUT();         // EP_DIR/output
const std::filesystem::path& REPORT();         // OUTPUT/footage_report.txt
const std::filesystem::path& SHOT_LIST();      // OUTPUT/episode_shots.json
const std::filesystem::path& REGISTRY();       // CLIPS_DIR/_used_sources.json
const std::filesystem::path& RULES_APPLIED();  // CLIPS_DIR/_rules_applied.json
const std::filesystem::path& CAPTIONS();       // CLIPS_DIR/_captions.json

// ---- constants
// ------------------------------------------------------------------------------------------------

inline constexpr long long FIT_VERSION = 3;
// The footage-fit per cent every film needs; cards under it are the low cards.
inline constexpr long long FIT_GATE = 90;
// Whether falling under the gate stops a film; off, the number is printed and the low cards named.
inline constexpr bool FIT_ARMED = false;
// The points, plus or minus, the footage-fit number is honest to.
inline constexpr long long BAND = 8;
// The QA gate's warning threshold for a film's unmeasured per cent.
inline constexpr long long UNMEASURED_WARN = 10;

// One row of a readers' table: of n audited clean clips of a class, fit were called fit by the readers'
// majority; p is fit / n to three places.
struct ClassRow {
    std::string_view cls;
    double p;
    long long fit;
    long long n;
};
inline constexpr std::array<ClassRow, 3> READERS_TABLE{{
    {"creature", 0.905, 124, 137},
    {"built", 0.75, 63, 84},
    {"scene", 0.941, 16, 17},
}};
inline constexpr std::string_view READERS_SET = "set B, judge 5, rules 1.3.69, measured 14 Sep 2026";
inline constexpr std::array<ClassRow, 3> SET_A_TABLE{{
    {"creature", 1.0, 53, 53},
    {"built", 1.0, 7, 7},
    {"scene", 1.0, 10, 10},
}};
inline constexpr double BASE_RATE_B = 0.846;
inline constexpr double ARMING_FLOOR = 0.93;
inline constexpr std::array<std::string_view, 3> CLASSES{"creature", "built", "scene"};

// Strict mode: true when EPISODE_STRICT_FIT, stripped of white space, is "1" as the program starts.
inline constexpr std::string_view STRICT_VAR = "EPISODE_STRICT_FIT";
bool strict_from(std::string_view value);
extern const bool STRICT_FIT;

// The report's plain words for a grade's why ("rf:X" reads "refused: X").
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> WHY_WORDS{{
    {"ss", "subject in the sentence"},
    {"sp", "subject on the page"},
    {"ps", "the place in the sentence"},
    {"pp", "the place on the page"},
    {"ok", "nothing readable; accepted"},
    {"unmeasured", "not measured"},
}};

// ---- the fit grade
// --------------------------------------------------------------------------------------------

// A clip's fit tier: 0 refused, 1 the place (or nothing readable, accepted), 2 the subject shown; absent
// when unmeasured.
using Tier = std::optional<long long>;

struct Grade {
    Tier tier;
    std::string why;
    bool operator==(const Grade&) const = default;
};

// A tier as a shot row or a caller holds it: null is absent; a number (a fraction dropped toward zero), true
// or false, or text holding a whole number. Anything else throws std::invalid_argument.
Tier tier_of(const Json& value);

// The readers' expectation of a card class; a class the table does not hold reads as "built".
double p_class(std::string_view cls);

// The montager's rank of a clip within a folder: 0 clean, 1 unmeasured, 2 refused.
int fit_rank(Tier tier);
int fit_rank(const Json& tier);
// The grade of a registry row (fields 9 and 10); unmeasured for anything it cannot read. Never throws.
Grade row_fit(const Json& row);
// "yes", "no" or "" from field 11 of a registry row. Never throws.
std::string row_belongs(const Json& row);
// The order inside a rank: "yes" 0, "no" 2, anything else 1.
int belongs_rank(std::string_view word);
bool is_clean(Tier tier);
bool is_clean(const Json& tier);
bool is_strong(Tier tier);
bool is_strong(const Json& tier);
// The tier a shot counts with: a clip under a card it was not fetched for (a non-empty `stand_in`) counts at
// most 1.
Tier shot_tier(Tier tier, const Json& stand_in = nullptr);
Tier shot_tier(const Json& tier, const Json& stand_in = nullptr);
// The shot's word in the report: "subject", "place", "accepted", "weak", "unmeasured" or "no footage".
std::string fit_class(Tier tier, const Json& why = "", const Json& stand_in = nullptr);
std::string fit_class(const Json& tier, const Json& why = "", const Json& stand_in = nullptr);
// "creature", "built" or "scene".
std::string card_class(const std::vector<std::string>& own_subject,
                       const std::vector<std::string>& creature_words = {}, bool scene = false);
// How many clips of its own subject a folder needs. A target of text that is no number throws
// std::invalid_argument.
long long floor_strong(const Json& target, std::string_view cls = "creature");
// A shot row's tier: its "tier" when the row has that key, else its "fit" (null when neither).
Json shot_fit(const Json& s);
// A shot row's why: its "why" when present and not null, else its "fit_why", else "".
Json shot_why(const Json& s);
// The tier a shot row counts with. Where the row says whether its clip shows what the words said under it
// are about ("shows_said"), its own grade when it does (whatever card it stands in under, unless it only
// goes on past its end) and at most 1 when it does not; else `shot_tier` of its grade and `stand_in`.
Tier counted_tier(const Json& s);
// The shot row's word in the report, from the tier it counts with.
std::string shot_class(const Json& s);

// ---- pool readers and the registry's trust rule
// -------------------------------------------------------------

// The file parsed as one JSON value (strict UTF-8, a byte-order mark refused), or `default_` when it cannot
// be opened, decoded or parsed. Never throws.
Json _load_json(const std::filesystem::path& path, const Json& default_ = nullptr);
Json read_json(const std::filesystem::path& path, const Json& default_ = nullptr);
// A new object {relative clip path: registry row} ({} when nothing is usable).
Json read_registry(const std::filesystem::path& path = REGISTRY());
// A new object {key: caption entry} ({} when nothing is usable).
Json read_captions(const std::filesystem::path& path = CAPTIONS());
// The SHA-1 of the registry file's bytes as stored, or "" when the file cannot be read.
std::string registry_sha(const std::filesystem::path& path = REGISTRY());
// The SHA-1 of a file's content; throws std::system_error when it cannot be read.
std::string _file_sha1(const std::filesystem::path& path);
// Whether the clip on disk is still the file its registry row describes. A path that is absolute or holds an
// empty, "." or ".." part is never there.
bool clip_still_there(std::string_view rel, const Json& row,
                      const std::filesystem::path& clips_dir = CLIPS_DIR());
// The clip's file under the clips folder, or nothing for a path that could lead out of it.
std::optional<std::filesystem::path> clip_path(std::string_view rel, const std::filesystem::path& clips_dir);
// The fit versions record: {"judge", "fit", "question", "tiles"}.
Json versions_on_disk(const std::filesystem::path& clips_dir = CLIPS_DIR());

// ---- the shot list header
// -----------------------------------------------------------------------------------

// A film's footage numbers from its shot rows. `cards` maps a card name to its ladder card entry, `versions`
// is the fit versions record; an absent `gate` is FIT_GATE and an absent `armed` FIT_ARMED. A length that is
// no number, or a tier that cannot be read, throws std::invalid_argument.
Json shot_report(const Json& shots, const Json& cards = nullptr, std::optional<long long> gate = std::nullopt,
                 std::optional<bool> armed = std::nullopt, const Json& versions = nullptr);

// ---- the footage report's first line
// ------------------------------------------------------------------------

// floor(100 x + 0.5) in double precision: halves go up.
std::optional<long long> pct(std::optional<double> x);
// The first line of the footage report, without a line end. Never throws.
std::string first_line(const Json& h);

// Its reader, the one every reader of the report uses.
using kvbase::footage_line::FIRST_LINE_RE;
using kvbase::footage_line::FirstLine;
using kvbase::footage_line::FirstLinePattern;
using kvbase::footage_line::parse_first_line;
using kvbase::footage_line::to_json;
// A film time "%02d:%02d:%05.2f"; absent reads 0.
std::string _hms(std::optional<double> t);

// ---- the footage report
// ------------------------------------------------------------------------------------

// The counted numbers of the picked route (the picture judge picked every shot beside its sentence).
struct SeeingFacts {
    long long shot = 0;    // sentences with a clip picked for their own words
    long long total = 0;   // sentences counted
    double still = 0.0;    // seconds of shots whose clip is a still photograph
    double seconds = 0.0;  // seconds of all shots
    bool operator==(const SeeingFacts&) const = default;
};
// The picked route's facts of an episode folder ("" reads the clips folder of the working folder), or
// nothing off that route. Never fails because of the files it reads.
std::optional<SeeingFacts> seeing_facts(const std::filesystem::path& ep_dir, const Json& shots);
std::string seeing_first_line(const Json& h, const SeeingFacts& facts);
std::string _seeing_report_text(const Json& h, const Json& shots, const SeeingFacts& facts);

// The printed words of a grade word ("rf:banned" reads "refused: banned"; an unknown word as it stands).
std::string _why_words(const Json& why);
std::vector<std::string> explain_lines();
std::vector<std::string> cannot_see_lines();
// The whole footage report: the picked route's text when `facts` are given, else the readers' route text.
std::string report_text(const Json& h, const Json& shots,
                        const std::optional<SeeingFacts>& facts = std::nullopt);
// Writes the report of an episode's film to `path` (the episode's output/footage_report.txt) and returns its
// text. A folder or file that cannot be made or written throws.
std::string write_report(const std::filesystem::path& path, const Json& h, const Json& shots);

// ---- the console block and the verdict
// ---------------------------------------------------------------------

// The report path the console names when none is given.
inline const std::string DEFAULT_REPORT = kv::episode_files::in_output(kv::episode_files::FOOTAGE_REPORT);
using Lines = std::vector<std::string>;

// The montage's console block: the film's footage fit, the report's path and, in review mode, the lowest
// cards. A header whose rows lack the keys it names throws std::out_of_range.
Lines console_lines(const Json& h, std::string_view report_path = "");
Lines stopped_lines(const Json& h, std::string_view report_path = "");
Lines noted_lines(const Json& h, std::string_view report_path = "");
// Whether the film may be encoded (0) or is stopped (2, strict mode only), and the lines to print. Strict
// mode is STRICT_FIT, or EPISODE_STRICT_FIT as it stands at the call.
std::pair<int, Lines> verdict(const Json& h);

// ---- the re-score and the command line
// ---------------------------------------------------------------------

// The shot list file's text: one blank of indent, ASCII escapes, no line end after the brace. The montager
// and the re-score write the same bytes.
std::string shot_list_text(const Json& doc);

// A writer of one console line.
using LineOut = std::function<void(const std::string&)>;
// Re-grades a finished film against the current pool without a new cut: 0 or 2 as the verdict says, 3 when
// there is nothing to re-score or the film must be cut again. An empty `ep_dir` is EP_DIR; no `out` prints to
// standard output.
int rescore(const std::filesystem::path& ep_dir = {}, const LineOut& out = nullptr);
// The footage report's first line without its line end, or "".
std::string current_first_line(const std::filesystem::path& ep_dir = {});
// The command line: `--rescore` re-scores EP_DIR's film; anything else prints the report's first line (or "no
// montage yet") and answers 0.
int main(const std::vector<std::string>& args);

// ---- the pool projection
// ------------------------------------------------------------------------------------

// The planned screen seconds of each card folder, in the plan's order.
using FolderSeconds = std::vector<std::pair<std::string, double>>;

// The footage fit a film would get from its pool alone: `files` is the registry's "files" object (null
// reads as no clips), `classes` the class of each folder's card (missing or empty reads as "scene").
Json pool_projection(const Json& files, const FolderSeconds& seconds,
                     const std::map<std::string, std::string>& classes);
std::string projection_line(const Json& proj);
// What the sentences are about, by the script's one reading, set against the pool: `about` is the screen
// seconds of sentences about a thing, `shown` those of them about a thing some clean clip of the pool shows,
// `seconds` every sentence's. The projection's "subject" then counts as the shot list does: words about a
// thing show it only where the pool holds a clip of it; the rest keep the folders' share. A projection
// without a subject share, or no seconds, stays as it is.
void count_by_reading(Json& proj, double about, double shown, double seconds);

// ---- what a clip shows
// ----------------------------------------------------------------------------------------

// The word (a noun or a phrase, any form) names `thing` or a kind of it ("barn owls" name the owl), by the
// lexicon; a word of what the thing is a kind of ("bird" for the myna, "beetle" for the firefly) does not.
bool names_thing(std::string_view word, const std::string& thing);
// Which of `things` a text's words name, in the order of `things`.
std::vector<std::string> things_named(std::string_view text, const std::set<std::string>& things);
// Which of `things` a clip shows, from the judge's sentence of it (`seen`) and the words it was searched
// with (`sought`): the judge saw it, the search only hoped for it.
std::vector<std::string> things_shown(std::string_view seen, std::string_view sought,
                                      const std::set<std::string>& things);

// ---- the readers' audit arithmetic
// ---------------------------------------------------------------------------- Rows are objects with "cls",
// "tier", "majority_fit", "verdicts" and "kind"; a key an operation needs that a row lacks throws
// std::out_of_range naming it.

struct ClassStats {
    std::string cls;
    double p;
    long long fit;
    long long n;
    bool operator==(const ClassStats&) const = default;
};
std::vector<ClassStats> class_table(const Json& rows);
double base_rate(const Json& rows);

struct Agreement {
    long long n = 0;
    double agree = 0.0;
    double kappa = 0.0;
    long long caught = 0;
    long long missed = 0;
    long long wrong = 0;
    double precision = 0.0;
    double recall = 0.0;
    bool operator==(const Agreement&) const = default;
};
// The rules' refusals against the readers' majority (a refusal is the positive call).
Agreement agreement(const Json& rows);

struct ReadersAgreement {
    std::array<double, 3> pairwise{};
    std::array<double, 3> each_vs_majority{};
    double unanimous = 0.0;
    bool operator==(const ReadersAgreement&) const = default;
};
ReadersAgreement readers_agreement(const Json& rows);

struct KindExpectation {
    std::string kind;
    long long n;
    double readers;
    double expected;
    bool operator==(const KindExpectation&) const = default;
};
std::vector<KindExpectation> expected_by_class(const Json& rows);

// ---- number and text forms (one place for every line the grader writes)
// -------------------------------------

// Whole seconds with a comma between groups of three digits, halves to even ("{:,.0f}").
std::string whole_seconds(double x);
// Rounded to `places` decimal places, halves to even on the binary value.
double round_places(double x, int places);
// `text` padded on the right with blanks to `width` code points; never cut.
std::string pad_right(std::string_view text, std::size_t width);
// The first `n` code points of `text`.
std::string cut(std::string_view text, std::size_t n);
// A value as plain text: text as it stands, None, True, False, 2, 2.0, else its JSON text.
std::string plain_text(const Json& value);

}  // namespace matchgrade
