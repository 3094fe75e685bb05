#pragma once
// The paste writer: the write step's copy-a-prompt, paste-a-reply loop in the episode folder.
//
// The writer asks any AI chat, stage by stage, for the running order, the narration part by part, the
// montage subjects and the closing tables; it checks every reply before keeping it, keeps the narration file
// honest, adopts a whole script pasted or edited there, and finally runs every gate and has the package
// written into the plan folder. It talks to the buyer only through fixed files and console lines; it sends
// nothing anywhere. Progress lives on disk: what the episode folder and its plan folder hold decides which
// stage comes next, so the command can be run any number of times.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/english.h"
#include "kvbase/genre_profile.h"
#include "kvbase/write_gates.h"

namespace kvbase::config {
class Config;
}

namespace kvbase::write_paste {

using Json = kv::json::Json;
using write_gates::Package;
using write_gates::PackageModule;
using write_gates::Shape;

// ---- the writer's files ----

inline constexpr const char* NARRATION_FILE = "NARRATION SCRIPT.txt";
inline constexpr const char* PROMPT_FILE = "NEXT STEP - COPY THIS PROMPT.txt";
inline constexpr const char* REPLY_FILE = "NEXT STEP - PASTE THE REPLY HERE.txt";
// The rule row that frames every file the buyer reads or pastes into: 78 "=".
inline constexpr const char* PASTE_MARK =
    "==============================================================================";
// The narration file's placeholder, with the named placeholders %(rule)s, %(number)d and %(topic)s.
extern const char* const NARRATION_HEADER;
// NARRATION_HEADER filled with PASTE_MARK, the number and the topic.
std::string fill_narration_header(long long number, const std::string& topic);

// One line to standard output, flushed at once.
void say(const std::string& text = "");

// The writer has done its part and waits for the buyer: not a failure, and not a KVError.
class Paused : public std::exception {
  public:
    explicit Paused(std::vector<std::string> lines, std::string note = "");
    const char* what() const noexcept override { return note.c_str(); }

    std::vector<std::string> lines;
    std::string note;  // "waiting for you" when none was given
};

// ---- readers of pasted text ----

// The content of the longest fenced code block of a chat answer (the first on a tie), else the text; trimmed.
std::string strip_fences(const std::string& text);
// The first JSON value in a chat answer: the object from the first "{" to the last "}", else the list from
// the first "[" to the last "]"; none when neither parses.
std::optional<Json> first_json(const std::string& text);
// What the buyer pasted into the file: the text below the last row of 20 or more "=", trimmed; "" when
// nothing stands there; none when there is no file or it cannot be read.
std::optional<std::string> reply_from(const std::filesystem::path& path);
// The same reading of a text already read: its line ends made "\n", lines broken where Python breaks them
// (VT, FF, the separators, NEL among them), the text below the last row of "=" kept, trimmed.
std::string reply_text(const std::string& text);
// A text as the step reads it back from below the narration file's header.
std::string reply_below_header(const std::string& text);

// ---- the narration file ----

std::filesystem::path narration_path(const std::filesystem::path& ep_dir);
// The permissions every file made from the episode's script is created with (its plan files, the reading,
// the prompts, the narration file written again): the narration file's own read and write bits, so a
// script only its owner may read gives files only its owner may read. 0666 (less the umask) when there is
// no narration file.
unsigned script_file_mode(const std::filesystem::path& ep_dir);
// Lays the placeholder when nothing exists at the path yet; returns the path either way.
std::filesystem::path write_narration_placeholder(const std::filesystem::path& ep_dir, long long number,
                                                  const std::string& topic, long long chunks = 0);

// ---- the package module ----

// The build factory's package module. The front end registers it at start-up; the writer asks for it when it
// reads or writes the package, and refuses with a KVError while none is registered.
void set_package_module(PackageModule module);
const PackageModule& package_module();

// ---- the writer ----

// What the writer reads of its episode (the episode context gives all of it).
struct Episode {
    std::filesystem::path ep_dir;
    std::filesystem::path plan_dir;
    long long number = 0;
    std::function<std::string()> topic;  // read afresh at every use
    Json brief = Json::object();
    const config::Config* cfg = nullptr;  // must outlive the writer
};

struct ScriptChunks {
    std::vector<long long> numbers;
    std::vector<std::string> bodies;
};

// ---- a whole script taken in ----

// Where a whole script's CHUNK numbers fail to run CHUNK 1, CHUNK 2, CHUNK 3 ... with at least MIN_CHUNKS
// of them, in the write step's words; "" when they run so (or there are none).
std::string whole_script_problem(const std::vector<long long>& numbers);
// A chunk's narration as the write step keeps it: its words joined by single spaces, whitespace of every
// kind taken as a space.
std::string normalise_body(const std::string& body);

// A whole script (the text below the narration file's header) as the write step takes it in: `found` when
// it holds a CHUNK line; `problem` the step's words when its chunks do not run in order; else the chunks,
// their bodies normalised and, with `recut`, long chunks cut at sentence ends and short ones joined,
// numbered afresh (`split` and `merged` say how many).
struct TakenScript {
    bool found = false;
    std::string problem;
    ScriptChunks chunks;
    int split = 0;
    int merged = 0;
};
TakenScript take_whole_script(const std::string& text, bool recut = true);
// The script's part texts as the write step saves them: one a part of the shape, "CHUNK n\n<body>\n" a
// chunk of that part joined by an empty line, "" for a part with none.
std::vector<std::string> parts_of(const ScriptChunks& script, const Shape& shape);
// The chunks as one text in the order they stand, each "CHUNK n\n<body>\n", joined by an empty line.
std::string assemble_chunks(const ScriptChunks& script);

class PasteWriter {
  public:
    explicit PasteWriter(Episode episode);
    virtual ~PasteWriter();
    PasteWriter(const PasteWriter&) = delete;
    PasteWriter& operator=(const PasteWriter&) = delete;

    Episode ep;
    std::filesystem::path ep_dir;
    std::filesystem::path out;
    std::unique_ptr<genre_profile::GenreProfile> profile;
    Shape shape;
    int last_split = 0;
    int last_merged = 0;

    // The build factory's builder, looked for on first use and kept (none: no factory here).
    const write_gates::Factory* epb();
    std::filesystem::path prompt_path() const;
    std::filesystem::path reply_path() const;
    std::filesystem::path narration_path() const;

    Package package();
    std::optional<ScriptChunks> _complete_script_in(const std::filesystem::path& path) const;
    void fit_shape(long long n);
    // Makes the montage tables, the chapters and the kit from the script's bodies, saves them and says so.
    void plan_from_script(Package& pkg, const std::vector<std::string>& bodies);
    // The reading of the script's English the plan was made with, kept with the package once it is written.
    std::optional<english::Reading> english_read;
    std::vector<std::string> _split_into_parts(const ScriptChunks& script) const;
    bool adopt_pasted_script(Package& pkg);
    std::optional<ScriptChunks> edited_script(const Package& pkg);
    // The write step's four questions are virtual only so that the step's tests can stand a double in.
    virtual bool edited_script_pending();
    virtual std::string narration_problem() { return narration_problem(nullptr); }
    std::string narration_problem(const Package* pkg);
    void _save_parts(const Package& pkg);
    void _save_json(const std::string& name, const Json& obj);

    std::vector<std::string> stage_keys() const;
    std::string stage_title(const std::string& key) const;
    bool satisfied(const std::string& key, const Package& pkg) const;
    std::pair<int, std::string> next_stage(const Package& pkg) const;
    std::pair<std::string, std::optional<Json>> message_for(const std::string& key, const Package& pkg) const;
    void write_pair(int index, const std::string& key, const Package& pkg) const;
    void clear_pair() const;
    std::vector<std::string> waiting_lines(int index, const std::string& key) const;

    std::vector<std::string> _part_problems(const std::string& text, long long index) const;
    std::string accept(const std::string& key, const std::string& reply, Package& pkg);
    void refresh_narration(const Package& pkg);
    std::string finish(Package& pkg);
    std::string _repair_hint(const write_gates::GateResult& result);

    virtual std::string run();
    virtual std::vector<std::string> plan_lines();

  protected:
    // For a test double of the write step's questions: no episode, no profile.
    PasteWriter() = default;

  private:
    std::string topic() const;
    std::string display(const std::filesystem::path& p) const;
    bool epb_looked_for_ = false;
    std::optional<write_gates::Factory> epb_;
};

}  // namespace kvbase::write_paste
