#pragma once
// The build gates: a script read as numbered chunks, the one word counter, the episode's shape (how many
// chunks and words, the parts, the gate switches, the montage limits) resolved from the genre profile, the
// settings and built-in defaults, and the thirteen gates that judge a package before a second of audio is
// made. The rule lines of the writer's prompt are generated from the same Shape the gates read, so the
// instruction and the check cannot drift apart.
//
// A gate never raises: every finding, a value of the wrong type in a profile or table included, is a
// verdict. Only `resolve_shape` (a profile or setting that cannot be read as the number it must be) and an
// error outside every finding (a staging folder that cannot be written, Ctrl+C) reach the caller.
//
// The gates that ask the build factory program, and that program's contract, close this header.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/names.h"

namespace kvbase::genre_profile {
class GenreProfile;
}
namespace kvbase::config {
class Config;
}

namespace kvbase::write_gates {

using Json = kv::json::Json;

// ---- script text ------------------------------------------------------------------------------------------

// A header line: the word CHUNK in any case, white space, digits, nothing else. White space includes line
// breaks, so blank lines around a header are taken into it.
inline constexpr std::string_view CHUNK_HEADER_RE = R"((?im)^\s*CHUNK\s+(\d+)\s*$)";
inline constexpr std::string_view CHUNK_SPLIT_RE = R"((?im)^\s*CHUNK\s+\d+\s*$)";
// A word: a run of ASCII letters, digits and apostrophes.
inline constexpr std::string_view WORD_RE = "[A-Za-z0-9']+";
inline constexpr std::string_view SENTENCE_END_RE =
    "(?<=[.!?\u2026])\\s+|(?<=[.!?\u2026][\"\u201d\u2019)\\]])\\s+";
inline constexpr std::string_view SENTENCE_SPLIT_RE = R"((?<=[.!?])\s+)";
inline constexpr std::string_view DOUBLED_WORD_RE = R"((?i)\b([a-z']+)\s+\1\b)";
inline constexpr std::string_view DIGIT_TOKEN_RE = R"(\S*\d\S*)";

inline constexpr int MIN_CHUNKS = 1;
inline constexpr int MAX_WORDS_PER_CHUNK = 60;
inline constexpr int MIN_WORDS_PER_CHUNK = 4;

using WordSet = std::set<std::string, std::less<>>;
// Words that never count as a subject's content word (function words plus night, dawn, dusk, first, great,
// little, small, young, old, one, two, three).
const WordSet& BASE_STOPWORDS();
// Number words, which may stand twice in a row.
const WordSet& NUMBER_WORDS();

struct Chunks {
    std::vector<long long> numbers;   // header numbers in line order, as written
    std::vector<std::string> bodies;  // the narration under each header, stripped
};
// Text before the first header belongs to no chunk; no header gives two empty lists.
Chunks parse_chunks(std::string_view text);
// The parts stripped, joined with "\n", one final "\n" (the factory joins part files the same way).
std::string assemble(const std::vector<std::string>& parts_text);
// The one word counter: count_words summed over the chunk bodies.
long long script_word_count(std::string_view text);
long long count_words(std::string_view s);
// The name's lower-cased runs of [a-z][a-z']+ of three characters or more that are not stopwords.
std::vector<std::string> content_words(std::string_view name, const WordSet& stopwords);
// Whole sentences, cut at the white space after . ! ? … (or one of them and one closing mark).
std::vector<std::string> split_sentences(std::string_view text);

struct Rechunked {
    std::vector<std::string> bodies;
    int split_count = 0;
    int merged_count = 0;
};
// Cuts bodies over max_words whitespace tokens at sentence ends, then joins chunks under min_words to a
// neighbour when the pair fits. max_words <= 0 returns the bodies unchanged.
Rechunked rechunk(const std::vector<std::string>& bodies, int max_words = MAX_WORDS_PER_CHUNK,
                  int min_words = MIN_WORDS_PER_CHUNK);

// ---- the episode shape
// --------------------------------------------------------------------------------------

struct Part {
    std::string name;
    long long first = 0;
    long long last = 0;
    long long target = 0;
    bool operator==(const Part&) const = default;
};

struct Shape {
    // Which layer answered each question: "profile", "config" or "default"; after a rescale "length".
    nlohmann::ordered_map<std::string, std::string> sources;
    long long chunk_count = 0;
    long long word_min = 0, word_max = 0;
    long long aim_min = 0, aim_max = 0;
    double wpm = 0.0;
    std::vector<Part> parts;
    bool ascii_only = true;
    bool digits_allowed = false;
    std::vector<std::string> banned_words;
    std::vector<std::string> allowed_doubled;
    bool repeated_sentence_gate = true;
    // As the profile gives it (null: the prefix comparison is off); the repeated-sentence gate reads it.
    Json prefix_chars = 40;
    std::vector<std::string> allowed_refrains;
    bool zero_anchor_gap = true;
    long long spans_min = 0, spans_max = 0;
    long long zones_min = 0, zones_max = 0;
    long long chapters_count = 0;
    long long chapters_first = 0;
    long long queries_per_subject = 0;
    std::optional<long long> max_span_chunks;  // none: no limit
    std::vector<std::string> extra_stopwords;
    WordSet stopwords;
    Json kit_fields = Json::object();
    bool one_new_subject_per_chunk = true;
    long long ending_start = 0;
    std::pair<long long, long long> paddable{0, 0};

    // Fits the shape to a script of n chunks in place (n < 1 or n == chunk_count: unchanged).
    Shape& rescale(long long n);
};

// Precedence: the genre profile, then the settings (the merged settings object: the buyer's file over the
// defaults; read with dotted keys such as "format.chunks"), then built-in defaults. Either may be absent.
// Throws KVError when a value that must be a number, a map or a list of words cannot be read as one.
Shape resolve_shape(const genre_profile::GenreProfile* profile, const Json* settings);
Shape resolve_shape(const genre_profile::GenreProfile* profile, const config::Config* config);
inline Shape resolve_shape(const genre_profile::GenreProfile* profile, std::nullptr_t) {
    return resolve_shape(profile, static_cast<const Json*>(nullptr));
}
// The same from a flat genre profile (genres::load): one projected from a nested file carries that file
// under "profile" and answers from it; a profile written flat answers none of the shape's questions.
Shape resolve_shape_flat(const Json& flat_profile, const Json* settings);

// ---- verdicts
// -----------------------------------------------------------------------------------------------

struct GateResult {
    std::string name;
    bool ok = true;
    std::string message;
    std::vector<long long> chunks;
    std::string target = "parts";
    std::string source = "native";
    bool skipped = false;
    bool warning = false;
    std::string detail;

    // "<gate NAME skip|warn|pass|FAIL>"
    std::string str() const;
};

inline constexpr std::string_view GATE_ORDER[] = {
    "chunk_structure",   "charset",   "numbers_as_words", "banned_words", "doubled_words",
    "repeated_sentence", "word_band", "factory_parity",   "anchor_gap",   "montage_data",
    "montage_preflight", "kit",       "footage_rules"};

// "[3, 7, 12]"
std::string bracket_list(const std::vector<long long>& numbers);

GateResult gate_chunk_structure(const std::vector<long long>& numbers, const std::vector<std::string>& bodies,
                                const Shape& shape);
GateResult gate_charset(std::string_view whole, const std::vector<std::string>& bodies, const Shape& shape);
GateResult gate_numbers_as_words(const std::vector<std::string>& bodies, const Shape& shape);
GateResult gate_banned_words(const std::vector<std::string>& bodies, const Shape& shape);
GateResult gate_doubled_words(const std::vector<std::string>& bodies, const Shape& shape);
GateResult gate_repeated_sentence(const std::vector<std::string>& bodies, const Shape& shape);
GateResult gate_word_band(const std::vector<std::string>& bodies, const Shape& shape);

// ---- montage tables
// -----------------------------------------------------------------------------------------

// One span in the form the factory's expand_spans takes: a JSON array of eleven values (start, name,
// footage, first query, second query, ambient, people, categories, pictured, apart, further queries).
// Spans are expected to be objects with a start that reads as a whole number (the gates check first).
Json spans_to_tuples(const Json& spans);
struct Coverage {
    long long index = 0, first = 0, last = 0;
};
std::vector<Coverage> span_coverage(const Json& spans, long long chunk_count);

struct Factory;  // below, with the gates that ask the build factory

GateResult gate_anchor_gap(const Json& spans, const Shape& shape, const Factory* epb = nullptr);
GateResult gate_montage_preflight(const std::vector<std::string>& bodies, const Json& spans,
                                  const Shape& shape);
// Counts and order of the three tables; zone names must each be one plain folder name, since they become
// folders under clips/. A span's footage field is a sentence: the card folders made from it are made safe
// where they are made.
GateResult gate_montage_data(const Json& spans, const Json& zones, const Json& chapters, const Shape& shape);

// The writer and the build factory judge zone names by the one folder-name rule.
using kvbase::names::FOLDER_NAME_MAX_BYTES;
using kvbase::names::folder_name_problem;

// ---- kit and footage rules
// ----------------------------------------------------------------------------------

inline constexpr std::string_view FOOTAGE_RULE_KEYS[] = {
    "ban_words",          "scenery_must",   "extra_scenery", "habitat_terms", "people_words",
    "pixabay_categories", "creature_words", "apart_signs",   "built_words",   "world",
    "general_scene",      "ridden",         "library",       "hour"};
inline constexpr std::string_view FOOTAGE_RULE_OPTIONAL[] = {
    "people_words", "pixabay_categories", "creature_words", "apart_signs", "built_words",
    "world",        "general_scene",      "ridden",         "library",     "hour"};
inline constexpr std::string_view FOOTAGE_RULE_TEXTS[] = {"world", "hour"};
inline constexpr std::string_view FOOTAGE_RULE_DICTS[] = {"apart_signs"};
// The keys the writer's chat is asked for: FOOTAGE_RULE_KEYS without FOOTAGE_RULE_OPTIONAL, in order.
const std::vector<std::string>& FOOTAGE_RULE_ASKED();

// Whether the rules carry at least one word (world and hour alone do not count).
bool footage_rules_present(const Json& rules);
// `rules` may be any JSON value; null, {} and [] are a skip.
GateResult gate_footage_rules(const Json& rules, const Shape& shape);
// Every publishing field the profile declares, present when required and of the right shape.
GateResult gate_kit(const Json& kit, const Shape& shape);

// ---- the package and the runner
// -----------------------------------------------------------------------------

struct Package {
    std::vector<std::string> parts_text;
    Json spans = Json::array();
    Json zones = Json::array();
    Json chapters = Json::array();
    Json kit = Json::object();
    Json footage_rules = Json::object();  // empty: the episode has no footage rules
    std::string topic;
    long long number = 0;
    std::string genre;
    Json plan = Json::object();  // the running order, set after construction

    struct File {
        std::string_view field, file;
    };
    // The plan file of each montage and kit table, in this order.
    static constexpr File FILES[] = {{"spans", "spans.json"},
                                     {"zones", "zones.json"},
                                     {"chapters", "chapters.json"},
                                     {"kit", "kit.json"},
                                     {"footage_rules", "footage_rules.json"}};

    long long word_count() const;
    std::vector<std::string> chunk_bodies() const;
};

// Every gate in GATE_ORDER, with the shape fitted in place to the script's chunk count first. A failing
// chunk structure stops the run; parity runs only when gates 1-7 are ok; the preflight only when the anchor
// and montage-data verdicts are ok.
std::vector<GateResult> run_all(const Package& package, Shape& shape, const Factory* epb = nullptr,
                                long long number = 1);
std::vector<GateResult> failures(const std::vector<GateResult>& results);

// The gates' rules as prose lines ("- ...") for the writer's prompt, from the same shape.
std::vector<std::string> describe_rules(const Shape& shape);

}  // namespace kvbase::write_gates

// ==== The gates that ask the build factory =================================================================
// The bridge to the build factory's own gate, and the contract of the factory's two pieces the write step
// relies on.
//
// Where the buyer has the build factory installed, its own gate is the authority on a script. The factory
// is a separate program; the bridge only ever starts it from an argv vector (never a shell) and reads its
// exit status and output. No code from a file is ever run inside this process.
//
// ==== The `epbuild` program: command lines and output contract ============================================
//
// Found by find_epbuild: the setting "tools.epbuild" (the program itself), else "<tools.factory_dir>/builder/
// epbuild", else "<tools.factory_dir>/epbuild". It must be an executable file. Every call below is
//     argv[0] = the program path, argv[1] = the function name, further arguments as listed;
// standard input is /dev/null; the working folder is as listed; the environment is the caller's.
// Standard output is ignored (the factory may print progress there); standard error carries the message.
//
//   epbuild functions
//       Working folder: the caller's. Prints the names of the functions it provides on standard output, one
//       per line, and exits 0. The bridge requires, in this order: assemble_script, expand_spans,
//       append_to_chunks (the last is never called; `build` is never called from here). A program that
//       cannot be started, exits non-zero, crashes or gives no answer within FACTORY_QUERY_TIMEOUT_SECONDS
//       is refused as "could not be imported"; one that lacks a name as "not the expected one".
//
//   epbuild assemble_script <script_dir> <episode_number> <part_file>...
//       Working folder: <script_dir>. <script_dir> is a fresh private folder (mode 0700) holding only the
//       part files, named "ep<N>_p<K>.txt" (K from 1, in part order), each the part's text exactly, UTF-8,
//       "\n" line ends; the part file names are given in part order, without folders. The factory applies its
//       own gate with its own fixed chunk count and word band; anything it writes must go under <script_dir>,
//       which is removed afterwards.
//
//   epbuild expand_spans <tuples_file> <chunk_count>
//       Working folder: the folder holding <tuples_file>, a fresh private folder removed afterwards.
//       <tuples_file> is a JSON array (UTF-8, ASCII-escaped) with one array of eleven values per span, as
//       spans_to_tuples gives them: [start (integer), name, footage (text), first query, second query,
//       ambient (bool), people (bool), categories (array of texts), pictured (bool), apart (text), further
//       queries (array of texts)]. Its result is not read.
//
// Outcome of assemble_script and expand_spans, by exit status:
//   0                  accepted.
//   1                  refused: the refusal text is the whole of standard error, surrounding white space
//                      removed, and must not be empty. A refusal naming the factory's fixed chunk count holds
//                      "need exactly <n>"; one naming its fixed word band holds "band is <lo>-<hi>"
//                      (SHAPE_COMPLAINT_RE below finds them).
//   3                  an internal error: the last line of standard error reads "<Kind>: <text>" (Kind a name
//                      such as ValueError); a line without ": " is taken whole as the text, kind "Error".
//   anything else      an error too: status 1 with an empty message is "SystemExit", another status
//                      "RuntimeError", a signal "Crash", no end within the time limit "TimeoutError" (the
//                      program and its process group are killed after FACTORY_TIMEOUT_SECONDS), a program
//                      that cannot be started "OSError".
// An error of assemble_script fails the parity gate with "the factory's builder raised <Kind>: <text>"; an
// error of expand_spans fails the anchor gate the same way (target "spans", source "epbuild").
//
// ==== The `kv_write` package module ========================================================================
//
// The paste writer's package module (in-tree, the build factory's C++) provides three operations; their
// signatures are fixed in PackageModule below:
//   read_package(plan_dir, number, shape) -> Package: reads exactly as many part files as shape.parts has
//       (part_filename(number, i) for i in 0..parts-1, a missing file read as "") and the five table files
//       of Package::FILES (a missing or unreadable one gives its empty value).
//   part_filename(number, index) -> "ep<number>_p<index + 1>.txt", the part's file inside the plan folder.
//   write_package(plan_dir, package, shape, plan, manifest, builder_dir): writes "script.txt" (assemble of
//       the parts), the package's build program "build" and "manifest.json" (indent 1, ASCII-escaped, "\n")
//       into the plan folder. builder_dir is the folder of the factory program, or "" without a factory.
// Errors of all three reach the writer unchanged.

namespace kvbase::write_gates {

// The two refusal forms that name the factory's fixed format: its chunk count, or its word band.
inline constexpr std::string_view SHAPE_COMPLAINT_RE = R"(need exactly (\d+)|band is (\d+)-(\d+))";
// The three functions the factory program must provide, in the order they are looked for.
inline constexpr std::string_view REQUIRED_FUNCTIONS[] = {"assemble_script", "expand_spans",
                                                          "append_to_chunks"};
// How long one factory call may take before it is killed and reported as an error.
inline constexpr double FACTORY_TIMEOUT_SECONDS = 120.0;
// How long the functions query may take.
inline constexpr double FACTORY_QUERY_TIMEOUT_SECONDS = 20.0;
// The staging folder's name begins with this, in the system's temporary folder.
inline constexpr std::string_view STAGING_PREFIX = "kv_parity_";

// A located build factory program. `unusable` is set when a factory is configured but cannot be run (it
// cannot be started, answers wrongly, or lacks a function): the gates then run as without a factory and the
// parity verdict says why, once.
struct Factory {
    std::filesystem::path program;
    std::string unusable;
    double timeout_seconds = FACTORY_TIMEOUT_SECONDS;
};

// The factory program from the two settings (each trimmed; "" when unset), or "" when there is none here.
// "tools.epbuild" wins when set (and is "" when nothing exists there); else the factory folder's
// "builder/epbuild", then its "epbuild".
std::string find_epbuild(std::string_view tools_epbuild, std::string_view tools_factory_dir);
// The same, reading "tools.epbuild" and "tools.factory_dir" from the merged settings object (may be null).
std::string find_epbuild(const Json* settings);
std::string find_epbuild(const config::Config* config);
inline std::string find_epbuild(std::nullptr_t) {
    return "";
}

// Checks the program: nothing at `path` (or "") gives none; a program that cannot be run or answers the
// functions query wrongly throws KVError "the build factory's epbuild could not be imported"; one that lacks
// a required function throws KVError "the build factory's epbuild is not the expected one".
std::optional<Factory> load_epbuild(const std::string& path);
// find_epbuild + load_epbuild that never throws: a configured factory that cannot be used comes back with
// `unusable` holding the reason (what: why), so the writer's own gates still run.
std::optional<Factory> open_factory(const Json* settings);
std::optional<Factory> open_factory(const config::Config* config);
inline std::optional<Factory> open_factory(std::nullptr_t) {
    return std::nullopt;
}

// The factory's own gate over a staged copy of the parts (name "factory_parity", source "epbuild").
GateResult gate_factory_parity(const std::vector<std::string>& parts_text, long long number,
                               const Shape& shape, const Factory* epb);

// Outcome of one factory call (see the contract above).
struct FactoryOutcome {
    enum class Kind { Accepted, Refused, Error } kind = Kind::Accepted;
    std::string text;        // the refusal text, or the error's text
    std::string error_kind;  // for an error: "Crash", "OSError", "ValueError", ...
};
FactoryOutcome call_factory(const Factory& factory, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd);

// The two factory functions the gates call (see the contract above).
FactoryOutcome assemble_script(const Factory& factory, const std::filesystem::path& script_dir,
                               long long number, const std::vector<std::string>& part_files);
// Writes the tuples into a fresh private folder, calls the factory, removes the folder.
FactoryOutcome expand_spans(const Factory& factory, const Json& tuples, long long chunk_count);

// ---- kv_write, the package module (see the contract above) ----
struct PackageModule {
    std::function<Package(const std::filesystem::path& plan_dir, long long number, const Shape& shape)>
        read_package;
    std::function<std::string(long long number, long long index)> part_filename;
    std::function<void(const std::filesystem::path& plan_dir, const Package& package, const Shape& shape,
                       const Json& plan, const Json& manifest, const std::string& builder_dir)>
        write_package;
};

}  // namespace kvbase::write_gates
