#pragma once
// The montage assembler: it cuts the film to the mastered narration inside one episode folder. This header
// holds what the start-up fixes (constants, paths, the card and zone lists, the word tables, the run-wide
// caches and locks), the narration cues, the word rules and the plan's word sets.
//
// The module state is one object made by `start_up` and reached through `mod()`. Its caches start unread
// (not read is not empty), are filled on first use and never refreshed; only DIMS and SHOTS are touched by
// the encoder threads, under their own locks. Everything else runs on the main thread.

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <functional>
#include <tuple>

#include "common/json.h"
#include "common/re.h"
#include "kvbase/english.h"
#include "toolkit/matchgrade/matchgrade.h"

namespace montager {

using Json = kv::json::Json;

// ---- constants ---------------------------------------------------------------------------------------

// Frame of every shot and of the film.
inline constexpr int WIDTH = 3840, HEIGHT = 2160, FPS = 30;

// Shot timing of the cut planners (seconds), shortest first.
inline constexpr double MIN_SHOT_SWITCH = 2.0;
inline constexpr double MIN_SHOT = 4.0;
inline constexpr double TARGET_SHOT = 7.0;
inline constexpr double MAX_SHOT = 12.0;
inline constexpr int REPEAT_CAP = 2;
inline constexpr int PICK_REACH = 6;
inline constexpr int CREATURE_REUSE = 2;
inline constexpr int GAP = 6;

// Subject-track timing (seconds) and the commonness limit of a single naming word.
inline constexpr double SUBJECT_HOLD = 40.0;
inline constexpr double MAX_PULL = 900.0;
inline constexpr double SUBJECT_STICK = 12.0;
inline constexpr double SCENE_STICK = 14.0;
inline constexpr double LONG_CUE = 8.0;
inline constexpr double EARLY_IN_CUE = 0.25;
inline constexpr double SRT_LEAD = 0.35;  // a cut at a cue's start comes this much before the words
inline constexpr double GENERIC_DF = 0.006;

// The card gate rests this long (seconds) after a failure.
inline constexpr int GATE_REST_S = 600;

// The chunks around a card's own chunk, in the order they are tried.
inline constexpr std::array<int, 5> SEARCH_CHUNKS = {0, -1, 1, -2, 2};

// Cues faster than this many words a second are the transcriber's inventions over silence.
inline constexpr double SPEECH_WPS = 7.0;

// The built-in zones, one text in the program. The release check finds this very text in the program file
// and reads the list from it, so both read one list: keep it one line, "THEMES = " and a line feed.
extern const char BUILTIN_THEMES[];

// ---- word tables -------------------------------------------------------------------------------------

using WordSet = std::unordered_set<std::string_view>;

extern const WordSet STOP;         // words that never name a subject
extern const WordSet WEAK_SINGLE;  // words that do not name a creature on their own
extern const WordSet ING_THINGS;   // "-ing" words that name things, not actions
extern const std::vector<std::string_view> TAIL;  // last words of two-word creature names, in order
extern const WordSet SCENE;                       // scene vocabulary
extern const std::unordered_map<std::string_view, std::string_view> SCENE_ADJ;  // adjective -> noun
extern const WordSet FURNITURE;  // people, their homes, streets and household things
extern const WordSet SHORT_STOP;  // three-letter words not read
extern const WordSet ENDINGS;     // endings that make a form of a word, not a compound
extern const std::vector<WordSet> SAY_KIN;  // word families, in order
// Hours the film's title can set, in order, each with its sign words.
extern const std::vector<std::pair<std::string_view, WordSet>> TITLE_HOURS;
extern const WordSet UNDERWATER;  // words that put a film under water
extern const WordSet FRAME_STOP;  // how the picture judge describes a picture rather than its content
// For each hour a title can set, the words by which a picture shows it (for importers; the run reads none).
extern const std::vector<std::pair<std::string_view, WordSet>> HOUR_FRAME;

// ---- records -----------------------------------------------------------------------------------------

struct Zone {
    std::string name;  // also the name of its clips folder under clips/
    long long start = 1;  // its first chunk
    bool operator==(const Zone&) const = default;
};

// One subtitle cue: seconds, and its text lines trimmed and joined by single spaces.
struct Cue {
    double start = 0.0;
    double end = 0.0;
    std::string text;
    bool operator==(const Cue&) const = default;
};

// The plan's word sets: lower-case single words with their singulars.
using Words = std::set<std::string>;
struct PlanRules {
    Words creature_words;
    Words scenery_must;
    Words ridden;
};
// The things each sentence is about, by the one reading of the script kept beside the plan (made the same
// way when the episode was made without it): sentence key -> the names, in the order said; a sentence about
// the place, the light or nothing one can film is absent.
struct Subjects {
    std::map<std::string, std::vector<std::string>> about;
    std::set<std::string> all;  // every thing some sentence is about
    // What a sentence about nothing one can film names (the cards search it: "the snow falls over the silent
    // mill"), keyed the same way; a clip of it plays under it before another thing's.
    std::map<std::string, std::vector<std::string>> named;
    std::set<std::string> seen;  // `all` and every thing of `named`: what a clip is read as showing
};
// One usable clip of a folder's pool. Entries of the older shapes the planners still accept have 2 or 4
// fields: every reader of "field N when present" asks `fields`.
struct PoolEntry {
    std::string clip;     // the folder as the caller spelled it, "/", the file name
    double duration = 0.0;
    std::optional<long long> tier;  // none: unmeasured
    std::string why;
    std::string belongs;  // the picture judge's word on its passage: "yes", "no" or ""
    std::vector<long long> chunks;        // the passages its search serves
    std::vector<std::string> sentences;   // the sentence keys its search serves
    int fields = 7;
    bool operator==(const PoolEntry&) const = default;
};
using Pool = std::vector<PoolEntry>;

// The picture judge's picks: sentence key -> picked clips (full paths), best first.
using Picks = std::map<std::string, std::vector<std::string>>;

// The encoder threads' record.
struct Shots {
    int running = 0;
    std::mutex count;
    std::mutex turn;
};

// ---- the module state --------------------------------------------------------------------------------

struct Module {
    // The card list and its folder rule.
    Json CREATURES = Json::array();

    // Paths, with "/" between parts.
    std::string EP_DIR, OUTPUT, CLIPS, AUDIO, TMP, FINAL, REGISTRY, REPORT, SRT_DIR;

    std::vector<Zone> THEMES;

    // Tools: FFPROBE found at start-up ("" when nowhere); the rest set by the encoder set-up.
    std::string FFPROBE;
    std::optional<std::string> FFMPEG, ENC;
    std::optional<bool> GPU_SCALE;

    // Card gate values, read once.
    std::string GPU_GATE, GPU_NAME;
    bool FILM_JUDGE = false;
    // Whether the stamped values were bound (stampvars not left out).
    bool stampvars = true;

    // Run-wide caches.
    std::map<std::string, std::pair<int, int>> DIMS;  // clip path -> width, height (under DIMS_LOCK)
    std::mutex DIMS_LOCK;
    std::map<int, std::vector<Cue>> CUE_CACHE;  // chunk -> its cues on its own timeline
    std::optional<std::vector<std::string>> TEXTS;  // the script's chunk texts
    std::optional<std::map<long long, std::string>> TEXTS_BY_NUMBER;  // the same under their header numbers
    std::optional<Json> REGISTRY_ROWS;              // the pool registry's rows
    std::optional<PlanRules> RULES;                 // the plan's word sets
    std::optional<Subjects> SUBJECTS;               // what the sentences are about, by the kept reading
    std::map<std::string, std::vector<std::string>> SHOWN;  // clip -> the film's subjects it shows
    std::optional<std::pair<std::vector<Cue>, std::vector<std::vector<std::string>>>> CUE_ABOUT;  // the cues read, and what each is about
    std::optional<Json> PASSAGES;                   // slug -> search -> chunk numbers
    std::optional<Json> SENTENCES;                  // slug -> search -> sentence keys
    std::map<std::string, Pool> POOL_CACHE;         // folder as spelled -> its pool (entries never move)
    std::optional<std::string> HOUR;                // the title's hour
    std::optional<Json> LADDER;                     // the downloader's ladder report
    std::optional<Json> CAPTIONS_MAP;               // the picture judge's captions
    std::optional<Picks> PICKS;                     // the picture judge's picks
    std::map<std::pair<std::string, bool>, std::vector<std::string>> SEARCH_SUBJECT;  // (clip, scene_too) -> words

    Shots SHOTS;
};

// Starts the montager in `ep_dir` (made absolute): the card list, the grader, the stamped values, paths,
// zones, ffprobe and the card-gate values, in that order. Throws toolkit::cleanup::Stop (status 1) for a card
// list or stamped zones it cannot use, or a left-out grader. Starts no program.
void start_up(const std::filesystem::path& ep_dir);
// The state start_up made (std::logic_error before it).
Module& mod();
// Tests only: drops the state.
void _reset();

// A card row's clips folder under clips/: its "dir", "" when absent.
std::string creature_dir(const Json& row);
// The zone chunk `ch` falls in: the last zone of the walk whose start is at or below it.
std::string zone_for_chunk(long long ch);
// The built-in zones read from BUILTIN_THEMES.
std::vector<Zone> builtin_themes();

// ---- narration cues ----------------------------------------------------------------------------------

// Length of a WAV file in seconds; throws std::runtime_error naming the file and the reason.
double wav_dur(const std::filesystem::path& p);
// One half of a timing line as seconds, or nothing when it is not a timestamp.
std::optional<double> _srt_time(std::string_view tok);
// The cues of an SRT file in file order; nothing for a missing or unreadable file.
std::vector<Cue> _parse_srt(const std::filesystem::path& path);
// One chunk's cues on the chunk's own timeline, read once (an absent transcript too).
const std::vector<Cue>& _srt_cues(int chunk);
// The script's chunk texts, read once. Throws std::runtime_error for a script that is not UTF-8.
const std::vector<std::string>& _chunk_texts();
// The script's chunk texts under their "CHUNK n" numbers (text above the first header belongs to none).
const std::map<long long, std::string>& _chunk_texts_by_number();
// Runs of word characters and apostrophes.
int _cue_words(std::string_view text);
// The whole episode's cues on the mastered timeline: the whole-episode transcript mended by the repair
// branch, else the per-chunk transcripts laid at `starts` (chunk -> second on the joined narration) and
// scaled by `scale`. Empty when no transcript yields a cue.
std::vector<Cue> all_cues(const std::map<int, double>& starts, double scale);

// ---- word rules --------------------------------------------------------------------------------------

// The runs of [a-z][a-z']+ in the lower-cased text, in order, repeats kept.
std::vector<std::string> _norm_words(std::string_view txt);
// The crude singular.
std::string _sing(std::string_view w);
// A word worth reading: four characters or more, or three not in SHORT_STOP.
bool _word_ok(std::string_view w);
// A final -our(s) of a word of six characters or more as -or(s).
std::string _us(std::string_view w);
// `b` read inside `a` as the first part of a compound.
bool _inside(std::string_view a, std::string_view b);
// The words with their families.
Words _kin_words(const Words& words);
// The frame's words name one of the heard words.
bool _names_any(const Words& frame_words, const Words& heard);
// Creature words said right before a different creature word, as singulars.
Words _name_heads(const std::optional<std::string>& text);
// How many of the text's two-word creature names the frame's words hold whole.
int _names_heads(const std::optional<std::string>& text, const Words& frame_words);

// ---- plan rules and title hour -----------------------------------------------------------------------

// The plan's footage-rule word sets, read once.
const PlanRules& _plan_rules();
// Its creature words (the cached set itself).
const Words& _creature_words();
// ---- what the sentences are about -------------------------------------------------------------------

// The reading's subjects of the sentences, keyed as the plan keys them (a sentence said twice keeps its first
// reading).
Subjects subjects_of(const kvbase::english::Reading& reading);
// The episode's, read once (empty without a script).
const Subjects& _subjects();
// The film's subjects a clip (its full path) shows (`matchgrade::things_shown` of the judge's sentence and
// its search, or its card's name for a clip filed without a search). Asked once per clip.
const std::vector<std::string>& _clip_shows(const std::string& path);
// "night", "dusk", "dawn" or "" from the film's title, "" under water; read once.
const std::string& _title_hour();

// ---- registry and plan readers ----------------------------------------------------------------------

// The pool registry's rows (its "files" object), read once.
const Json& _registry();
// A clip's registry key: its path relative to the clips folder with "/" (a relative path is taken against
// the clips folder; one outside it gets "..").
std::string _rel_of(const std::string& path);
matchgrade::Grade _fit_of(const std::string& path);
std::string _belongs_of(const std::string& path);
std::string _rung_of(const std::string& path);    // field 8
std::string _search_of(const std::string& path);  // field 12
std::string _for_of(const std::string& path);     // field 13
// The plan's passages: slug -> search -> chunk numbers, read once.
const Json& _passages();
std::vector<long long> _chunks_of(const std::string& path);
// The key under which the plan holds a folder's searches: "c<digits>_" cut off a card folder's name.
std::string _folder_slug(std::string_view folder);

// The one sentence split and key of the planner, the downloader and the montager.
std::vector<std::string> _split_sentences(std::string_view text);
std::string _sentence_key(std::string_view text);
// The plan's sentences: slug -> search -> sentence keys, read once.
const Json& _sentences();
std::vector<std::string> _sentences_of(const std::string& path);

// ---- sentence timing ---------------------------------------------------------------------------------

// Which script sentence is spoken when: the timed words sorted by time, the sentences in script order and
// the first text of every key.
class SentenceTiming {
  public:
    // `ends` (one per timed word, or none) says when each word's cue stops being heard; without it a word is
    // heard until the next one starts.
    SentenceTiming(std::vector<double> times, std::vector<std::string> keys, std::vector<std::string> order,
                   std::map<std::string, std::string> text_of, std::vector<double> ends = {});
    // The key of the last timed word at or before `tt`, else of the first.
    const std::string& at(double tt) const;
    // The keys of the timed words from `from` up to (not at) `to`, in the order said, each once.
    std::vector<std::string> keys_in(double from, double to) const;
    // The keys of the words heard at some time from `from` up to `to` (one said before and heard on
    // included), in the order said, each once.
    std::vector<std::string> keys_heard(double from, double to) const;
    std::vector<std::string> order;
    std::map<std::string, std::string> text_of;

  private:
    std::vector<double> times_;
    std::vector<std::string> keys_;
    std::vector<double> ends_;
};
// The timing of the cues against script.txt; nothing without a script, words on both sides or a match.
std::optional<SentenceTiming> _sentence_at_of(const std::vector<Cue>& cues);

// ---- pool probe and borrowing ------------------------------------------------------------------------

// The folder's clips longer than 2.0 s, graded and tied to their passages and sentences; probed once per
// path text, the cached pool itself handed out.
const Pool& probe_pool(const std::string& folder);
// The entries a card may borrow: those of the scene folders, and those taken on rung "c" or none.
Pool borrowable(const Pool& allclips, const std::set<std::string>& scene_dirs);

// ---- the picture judge's sentences and picks, pool ranks ---------------------------------------------

// The picture judge's sentence of a clip (full or relative path), trimmed; "" when it has none. The
// captions are read once.
std::string _caption_of(const std::string& path);
// One spelling of a path: doubled "/" collapsed, "." dropped, "name/.." folded. Case is kept: names that
// differ by case are different files here.
std::string _norm_path(std::string_view p);
// The picks, read once; the empty map when the file cannot be used whole.
const Picks& _picks();
// 0 clean, 1 unmeasured, 2 refused.
int _rank(const PoolEntry& cl);
struct PoolSplit {
    Pool clean, unmeasured, refused;
};
PoolSplit _split(const Pool& pool);

// ---- card class and search subjects ------------------------------------------------------------------

// The downloader's ladder report, read once; an empty object when there is none.
const Json& _ladder_report();
// The downloader's class of a card folder; "" when it gave none.
std::string _fetched_class(const std::string& folder);
// The card's search words beyond the place, scenery, stop and furniture words, as singulars, in order.
std::vector<std::string> _own_words(const Json& c);
// "creature", "built" or "scene".
std::string card_class_of(const Json& c);
// The subject words of the search that found a clip, with their other forms; asked once per clip and flag.
const std::vector<std::string>& _search_subject(const std::string& path, bool scene_too = true);
// The subject words (scenery left out) of the searches that put a clean clip into the card's own folder;
// empty until the card's folder has been probed.
std::vector<std::string> _search_terms(const Json& c);

// ---- frame and hour words ----------------------------------------------------------------------------

// The content words of the judge's sentence of a clip, as singulars.
Words _frame_words(const std::string& path);
// Every run of a-z in the judge's sentence of a clip.
Words _hour_words(const std::string& path);

// ---- card naming terms -------------------------------------------------------------------------------

// Singular word -> how many cues hold it.
using DocFreq = std::unordered_map<std::string, long long>;
DocFreq _doc_freq(const std::vector<Cue>& cues);
// A card whose name holds no word that identifies a creature (or flagged ambient).
bool _scene_card(const Json& c);
// The scene words of the card's name, else of its footage line, else of its searches: phrases first.
std::vector<std::string> _scene_terms(const Json& c);
// The words and phrases that name the card; `ncues` is the cue count the commonness test divides by.
std::vector<std::string> _terms_for(const Json& c, const DocFreq& df, long long ncues);
// How common a term is: the count of its rarest word.
long long _term_df(std::string_view t, const DocFreq& df);
// A pattern fragment for the word and its ordinary plural.
std::string _plural(std::string_view w);
// One case-insensitive matcher of the terms, longest first; none for no terms.
std::optional<kv::re::Pattern> _matcher(const std::vector<std::string>& terms);
// The script's title line (a short first chunk), "" when it opens without one.
std::string _title_line();

// ---- subject track -----------------------------------------------------------------------------------

using CardIndex = long long;
using MaybeCard = std::optional<CardIndex>;

// From `time` on, `card` is on screen; the picture changes `lead` seconds before it.
struct TrackPoint {
    double time = 0.0;
    MaybeCard card;
    double lead = 0.0;
    bool operator==(const TrackPoint&) const = default;
};

struct SubjectTrack {
    std::vector<TrackPoint> track;             // in time order
    std::vector<MaybeCard> subj;               // the card on screen at each cue's start
    std::vector<MaybeCard> named;              // the card each cue names outright
    std::map<CardIndex, std::vector<std::string>> terms_of;  // every card's naming terms
};

// The card the plan shows at a time when no name holds; a function of the time alone.
using Baseline = std::function<MaybeCard(double)>;

// Whose footage belongs on screen through the whole narration. `slot` holds each card's planned time;
// `ncues` (the cue count when not given) is the commonness test's divisor.
SubjectTrack subject_track(const std::vector<Cue>& cues, const Baseline& baseline,
                           const std::map<CardIndex, double>& slot, std::optional<long long> ncues = std::nullopt);

// ---- the shot plan -----------------------------------------------------------------------------------

// One shot of the cut list; the film is its shots played back to back. Older lists carry 4 fields (up to
// the tag) and the chunk planner's 7 (up to cls): readers of marks ask `fields`.
struct Segment {
    std::string clip;
    double offset = 0.0, length = 0.0;
    std::string tag;
    std::optional<long long> tier;  // none: unmeasured
    std::string why;
    std::string cls;
    std::string word;                // "pick", "near" or ""
    std::optional<std::string> pas;  // "passage", "" or none when appended without marks
    int fields = 9;
    bool operator==(const Segment&) const = default;
};
using CutList = std::vector<Segment>;

// Zone name -> its pool, in zone-list order.
using ZonePools = std::vector<std::pair<std::string, Pool>>;

struct PlanOptions {
    const Pool* anyclips = nullptr;                      // none: every clip
    std::function<std::string(CardIndex)> cls_of = nullptr;  // none: card spans carry no class
    std::function<long long(double)> chunk_at = nullptr;     // none: chunk 0 everywhere
    const SentenceTiming* sentence_at = nullptr;         // none: no sentence is known
    const Picks* picks = nullptr;                        // none: the judge's picks on disk
    // What the sentences are about, and the subjects a clip shows: under a sentence about a subject, its
    // clips play before the place's, and those before another subject's. None: no preference.
    const Subjects* subjects = nullptr;
    std::function<std::vector<std::string>(const std::string&)> shown_of = nullptr;
};

// A clip, where the shot starts inside it and how long it plays.
struct Take {
    std::string clip;
    double offset = 0.0, length = 0.0;
    bool operator==(const Take&) const = default;
};

// The working state of one shot plan. Nothing outlives it; two plans may run at once.
class Plan {
  public:
    Plan(const std::map<CardIndex, Pool>& cpool, const ZonePools& tpool, const Pool& allclips,
         std::function<std::string(double)> zone_at, PlanOptions options = {});

    // The pool that serves a span of card `s` (none: a zone span) starting in `zone`, and its shot tag.
    std::pair<Pool, std::string> span_pool(MaybeCard s, const std::string& zone) const;
    Segment row(const std::string& clip, double off, double length, const std::string& tag, MaybeCard s,
                const std::string& word = "", const std::optional<std::string>& pas = std::nullopt) const;
    // Which clip of `pool` plays for `want` seconds under sentence `sent`; sets the marks.
    std::optional<Take> take(const Pool& pool, double want, long long here, const std::optional<std::string>& sent,
                             const std::optional<std::string>& prev);
    // How a clip relates to the sentence under the span: 0 picked for it ... 5 picked for nothing.
    double group(const PoolEntry& cl, const std::optional<std::string>& sent, const std::optional<std::string>& prev,
                 long long here);
    // The clips picked for the nearest sentences with picks (2 to PICK_REACH away).
    const Pool& reach_of(const std::optional<std::string>& sent);
    // The cut list of a film of `total` seconds along `track`.
    CutList run(const std::vector<TrackPoint>& track, double total);

    // The state the plan keeps up to date between takes.
    std::map<std::string, int> used;
    std::optional<std::string> last;
    bool carry_ok = false;
    // The sentences heard in the shot's first moments: what they name counts when its own names nothing.
    std::vector<std::string> heard;
    std::string chosen_word;
    std::optional<std::string> chosen_pas, chosen_own;

  private:
    bool fits(const std::string& clip, double end) const;
    const Pool& indexed(const std::optional<std::string>& key) const;
    bool has_picks(const std::string& key) const;
    // What the sentence (else the sentences heard) is about, first named first; none without the words.
    std::vector<std::string> named_in(const std::optional<std::string>& sent) const;
    // What the sentence names when it is about nothing one can film; none without the words.
    std::set<std::string> named_by(const std::optional<std::string>& sent) const;
    // Whether a clip of a subject other than `named` is kept for that subject's own sentences still to come:
    // playing it now would leave fewer plays of its subject's clips than those sentences.
    bool kept_back(const std::string& clip, const std::set<std::string>& named,
                   const std::optional<std::string>& sent) const;
    // Whether a clip shows one of `named` (1), another subject (0) or none known (-1).
    int shows(const std::string& clip, const std::set<std::string>& named) const;
    // Whether `e` shows one of `named` and can play now in a shot of `want` seconds: under the repeat cap,
    // and, when it is the clip just played, long enough to start from another point.
    bool ready_of(const PoolEntry& e, const std::set<std::string>& named, double want) const;
    // Whether `e` shows one of `named` under the repeat cap (the clip just played too).
    bool fresh_of(const PoolEntry& e, const std::set<std::string>& named) const;
    // Adds to `extra` the clean clips of `named` from any folder that are `ready_of` them for a shot of
    // `want` seconds when neither `pool` nor `extra` holds one, else (none anywhere, and `place`) the clean
    // clips of `zone` that show no other subject.
    void widen(Pool& extra, const Pool& pool, const std::set<std::string>& named, const std::string& zone,
               double want, bool place = true) const;
    // Adds to `extra` the clean clips of `zone` under the repeat cap that show none of `named` (the place,
    // or nothing a sentence is about, before another subject).
    void join_place(Pool& extra, const Pool& pool, const std::set<std::string>& named,
                    const std::string& zone) const;

    // A stretch of one subject, at most MAX_SHOT long.
    struct Span {
        double start, length;
        MaybeCard subject;
    };
    // The shots that fill the spans, and the sentence each shot picked for it plays under (by place).
    struct Filled {
        CutList segs;
        std::map<std::size_t, std::string> own_of;
    };
    using Bounds = std::vector<std::pair<double, MaybeCard>>;
    // The steps of run, in their order.
    static Bounds cut_points(const std::vector<TrackPoint>& track, double total);
    static std::vector<Span> subject_spans(const Bounds& bounds, double total);
    Filled fill_spans(const std::vector<Span>& spans);
    void serve_rest(CutList& segs, double rem, const Pool& pool, const std::string& tag, MaybeCard s);
    void join_sentence_shots(CutList& segs, std::map<std::size_t, std::string>& own_of) const;
    void lend_to_short_shots(CutList& segs, const std::map<std::size_t, std::string>& own_of) const;
    CutList absorb_short_shots(const CutList& segs) const;

    const std::map<CardIndex, Pool>& cpool_;
    const ZonePools& tpool_;
    const Pool& allclips_;
    std::function<std::string(double)> zone_at_;
    PlanOptions opt_;
    const Pool& anyclips_;
    std::map<std::string, double> dur_of_;
    std::map<std::string, matchgrade::Grade> fit_of_;
    std::vector<PoolEntry> all_;                   // one entry per clip, first met first
    std::map<std::string, std::size_t> all_at_;    // its one spelling -> its place in all_
    std::map<std::string, Pool> by_sentence_;
    std::map<std::string, std::map<std::string, int>> pick_rank_;
    std::vector<std::string> order_;
    std::map<std::string, std::string> prev_of_, next_of_;
    std::map<std::string, std::size_t> at_;
    std::set<std::string> picked_any_;
    std::map<std::string, Pool> reach_;
    std::map<std::string, std::map<std::string, int>> left_;  // sentence key -> subject -> sentences still to come
    std::map<std::string, double> last_off_;                 // clip -> where its last play started
    std::set<std::string> pooled_;                           // the subjects clean clips of the pool show
    std::map<std::string, std::vector<std::string>> clips_of_;  // subject -> the clean clips that show it
};

CutList plan_from_cues(const std::vector<TrackPoint>& track, double total, const std::map<CardIndex, Pool>& cpool,
                       const ZonePools& tpool, const Pool& allclips, std::function<std::string(double)> zone_at,
                       PlanOptions options = {});

// ---- the chunk planner, for a narration without subtitles --------------------------------------------

// The words by which a card is found in a transcript: its name's and its searches' last words.
std::vector<std::string> _keys(const Json& c);
// When the card is first said on the joined narration, and where: "srt", "txt" (with the chunk offset,
// "srt-1"), "no-keyword" or "not-found".
std::pair<std::optional<double>, std::string> spoken_at(const Json& c, const std::map<int, double>& starts,
                                                        const std::function<double(int)>& chunk_dur);
// The film card by card from each card's anchor: a lead-in, the cards' own clips then their zone, a tail.
CutList plan_segments(const std::function<double(const Json&)>& atime, double total,
                      const std::map<CardIndex, Pool>& cpool, const ZonePools& tpool, const Pool& allclips,
                      const std::function<std::string(CardIndex)>& cls_of = nullptr);

// ---- ffmpeg, encoder and clip probes -----------------------------------------------------------------

bool _ff_ok(const std::string& c);
bool _enc_ok(const std::string& c, const std::string& encoder, const std::vector<std::string>& extra);
// The ffmpeg to use and its encoder: the first NVENC one answering, else the first working one with libx264.
std::pair<std::string, std::string> find_ffmpeg();
bool _gpu_path_ok(const std::string& c);
// Sets FFMPEG, ENC and GPU_SCALE once per module.
void _init_encoder();
std::vector<std::string> venc(const std::string& enc);
bool is_wide(long long w, long long h, double tol = 0.02);
// A clip's width and height through ffprobe, asked once per path; (0, 0) without an answer. Thread-safe.
std::pair<int, int> clip_dims(const std::string& path);
// A clip's length from ffmpeg's own "Duration:" line; 0.0 when there is none.
double vdur(const std::string& p);

// ---- the shot list and the footage verdict -----------------------------------------------------------

// A shot tag read back: the card it serves (none: a zone shot), the zone's name, and how another folder's
// clip came to stand in under the card ("zone", "any", "extend"; none for the card's own).
struct TagParts {
    MaybeCard card;
    std::string zone;
    std::optional<std::string> stand_in;
    bool operator==(const TagParts&) const = default;
};
// Throws std::invalid_argument for a form that lacks a part or a card index that is no whole number.
TagParts _tag_parts(const std::optional<std::string>& tag);
// The picture judge's sentence of every pool clip (relative path -> sentence), less those recorded of
// another file that once had the clip's name.
Json _judge_sentences();

// A card row's clips folder.
using DirOf = std::function<std::string(const Json&)>;
// The subjects a clip (its full path) shows.
using ShownOf = std::function<std::vector<std::string>(const std::string&)>;
// What each cue is about: the things the sentences it says words of are about, in the order said.
using CueAbout = std::vector<std::vector<std::string>>;
CueAbout cues_about(const std::vector<Cue>& cues, const SentenceTiming& timing, const Subjects& subjects);
// The same for the episode's cues, read once per cue list.
const CueAbout& _cues_about(const std::vector<Cue>& cues);
// One row per shot: which clip plays when and from where, under which card, graded, and the words said
// under it. `named` none: no subject track; `captions` null: none; `dir_of` none: "dir", else "name";
// `about` (one entry per cue) or `shown_of` none: no shot is checked against what the words under it are
// about. Throws std::invalid_argument for a segment or card row the planners never write.
Json shot_list_rows(const CutList& segs, const std::vector<Cue>& cues, const Json& creatures,
                    const std::string& clips_dir,
                    const std::optional<std::vector<MaybeCard>>& named = std::nullopt,
                    const Json& captions = nullptr, const DirOf& dir_of = nullptr, const CueAbout* about = nullptr,
                    const ShownOf& shown_of = nullptr);
// The ladder's word of every card folder of the rows, in order of first row.
Json _ladder_cards(const Json& rows);
// The grader's header over the rows, then the registry's SHA-1 and time and the ladder map.
Json shot_list_header(const Json& rows, const Json& ladder = nullptr, const Json& versions = nullptr,
                      const std::optional<std::string>& registry_path = std::nullopt);
// Writes output/episode_shots.json whole and prints its line: (header, rows), or (null, rows) when it could
// not be written (then no earlier list is left to be read as this film's).
std::pair<Json, Json> write_shot_list(const CutList& segs, const std::vector<Cue>& cues,
                                      const std::optional<std::vector<MaybeCard>>& named = std::nullopt);
// Writes the footage report and answers the grader's verdict: 0 (encode) or 2 (stopped), and the lines to
// print. A null header answers one line and leaves no earlier report behind.
std::pair<int, matchgrade::Lines> footage_verdict(const Json& header, const Json& rows,
                                                  const std::string& report_path = "");

}  // namespace montager

// ---- one shot's ffmpeg command, its failure reason and its second chance -----------------------------

namespace montager {

// The command of one shot without its output path (the caller appends it): the card's route (`gpu`) or
// the CPU route with `vf_cpu`. Offset and length with three decimals. With `frames` the shot is exactly that
// many frames: a length rounded to three decimals alone gives a frame more or less, by where the clip's own
// frames fall, so "-t" then reaches half a frame past the last one and "-frames:v" ends it there.
std::vector<std::string> shot_cmd(const std::string& ffmpeg, const std::string& clip, double off, double length,
                                  bool gpu, const std::string& vf_cpu, const std::string& enc, int width, int height,
                                  int fps, std::optional<long long> frames = std::nullopt);
// The one line that says why an ffmpeg run failed, from its captured standard error (raw bytes, or none).
std::string ffmpeg_reason(const std::optional<std::string>& stderr_bytes);
// Why a shot's encoder failed: its end by a signal said as such (a kill is most often the kernel's, for
// want of memory), else ffmpeg_reason of its error output.
std::string shot_failure(int code, const std::optional<std::string>& stderr_bytes);

// Each shot's frames on the film's frame grid: its first and last frame come from its start and end on the
// film's timeline (the lengths before it summed), rounded to `fps`, so no cut is ever more than half a frame
// from its planned time however long the film. A shot shorter than a frame still gets one.
std::vector<long long> frame_grid(const CutList& segs, int fps);

// A run of one command: its exit status and its standard error. Throws kv::proc::StartError when the
// program cannot be started.
using ShotRun = std::function<std::pair<int, std::string>(const std::vector<std::string>&)>;
// The default: the toolkit's ffmpeg runner, output captured, no time limit.
std::pair<int, std::string> run_shot(const std::vector<std::string>& argv);
// A shot's other clips for a retry, best first, each with its length.
using PoolOf = std::function<Pool(const std::string& tag, const std::string& clip)>;
struct RetryResult {
    bool ok = false;
    std::string how;  // the try that worked, or the last try's reason
};
// Shot k made again alone into `seg_path`: the card's route (when `gpu_ok` of its clip), the CPU route, then
// the first other clip of its pool long enough for the shot, from its start. A success on another clip
// rewrites segs[k].
RetryResult retry_shot(std::size_t k, CutList& segs, const std::string& seg_path, const std::string& ffmpeg,
                       const std::string& vf, const std::string& enc, const std::function<bool(const std::string&)>& gpu_ok,
                       const PoolOf& pool_of, int width, int height, int fps, const ShotRun& run = nullptr);
// The other entries of the pool the shot tag names, best first: pool rank, plays in `segs`, pool order.
Pool pool_of(const std::optional<std::string>& tag, const std::string& clip, const std::map<CardIndex, Pool>& cpool,
             const ZonePools& tpool, const Pool& anyclips, const CutList& segs);

// ---- the montage's turn at the card ------------------------------------------------------------------

// The waits of closing the picture judge (seconds); tests lower them.
struct JudgeCloseTimes {
    double probe_s = 2.0, close_s = 10.0, wait_s = 60.0, step_s = 0.5, after_s = 2.0;
    double leaves_step_s = 0.2;  // between two looks at the running shots
};
JudgeCloseTimes& judge_close_times();

// The pause point at the start of the run (the film's first claim of the card).
bool film_turn();
// Around each shot's encode: the pause point and the count of shots on the card.
void shot_begins();
void shot_ends();
// The stop action of a turn: the running shots end, then the picture judge goes.
bool _film_leaves();
// Closes the picture judge this run started on this machine and waits until it has left.
bool _film_judge_closes();
// The end point: the judge closed, the card given back, no pause point asks again.
bool film_done();

}  // namespace montager
