#pragma once
// The paste writer's face towards the write step: the writer kept on an episode context, the questions the
// step asks it, and the pause signal that means "waiting for the buyer". The writer itself comes with the
// prompt and paste loop; until then `paste_writer` refuses with a plain error naming what is missing.
#include <exception>
#include <string>
#include <vector>

namespace kvbase::steps {
class Context;
}

namespace kvbase::write_paste {

// The narration file's name in the episode folder.
inline constexpr const char* NARRATION_FILE = "NARRATION SCRIPT.txt";

// The writer has done its part and waits for the buyer: not a failure. The front end prints `lines`.
class Paused : public std::exception {
  public:
    explicit Paused(std::vector<std::string> lines, std::string note = "waiting for you");
    const char* what() const noexcept override { return note.c_str(); }

    std::vector<std::string> lines;
    std::string note;
};

// The writer of one episode.
class PasteWriter {
  public:
    virtual ~PasteWriter() = default;
    // "" or one sentence saying why the narration file holds a whole script that cannot be used.
    virtual std::string narration_problem() = 0;
    // True when the narration file holds a complete script that differs from the written package's.
    virtual bool edited_script_pending() = 0;
    // What a dry run prints for the write step.
    virtual std::vector<std::string> plan_lines() = 0;
    // The done summary once the package is complete; throws Paused while waiting, KVError for a bad reply.
    virtual std::string run() = 0;
};

// The writer of this context, made on first use and kept on it. Throws while it is made.
PasteWriter& paste_writer(steps::Context& ctx);

}  // namespace kvbase::write_paste
