#pragma once
// The one error type a buyer meets, its console rendering, and the crash log a developer reads later.
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvbase::errors {

// Every failure a buyer can meet: what did not happen (`what()`), why, the next command that fixes it,
// optional extra lines and the status the front end exits with.
class KVError : public std::runtime_error {
  public:
    KVError(const std::string& what, std::string why = "", std::string fix = "",
            std::vector<std::string> detail = {}, int exit_code = 1);

    const std::string& why() const noexcept { return why_; }
    const std::string& fix() const noexcept { return fix_; }
    const std::vector<std::string>& detail() const noexcept { return detail_; }
    int exit_code() const noexcept { return exit_code_; }

    // The console rendering: an empty line, "FAILED  " + what, then the why, detail and next lines.
    // Begins with a line break and has none at the end. Printing is the caller's.
    std::string render() const;

    // Return addresses of the stack where this error was made (empty when the platform gives none).
    const std::vector<void*>& stack() const noexcept { return stack_; }

  private:
    std::string why_;
    std::string fix_;
    std::vector<std::string> detail_;
    int exit_code_;
    std::vector<void*> stack_;
};

// Ctrl+C: not a fault. The run is paused; `fix` says how to resume. Exit code 130.
class KVInterrupted : public KVError {
  public:
    KVInterrupted(const std::string& what, const std::string& fix);
};

inline constexpr const char* INTERRUPTED_WHY = "interrupted with Ctrl+C";
// Names another wording of the interrupt for a program whose interrupt comes from elsewhere (the page's
// Stop); the wording of a terminate or hangup signal stays.
inline constexpr const char* INTERRUPT_WHY_ENV = "KV_INTERRUPT_WHY";
inline constexpr int INTERRUPTED_EXIT_CODE = 130;

// A file or folder the system refused (a folder where a file belongs, a read-only folder, a full disk) is
// no fault of the program: the KVError that says so, naming the file and the system's reason. None for
// any other failure.
std::optional<KVError> os_failure(const std::exception& e);

// Writes "crash-%Y%m%d-%H%M%S.log" in `log_dir` (made when missing) holding the command, the runtime line,
// the time, then the exception's type, message, nested causes and the stack where known.
// Answers the file's path, or "" when even that fails. Never throws.
std::string write_crash_log(const std::string& log_dir, const std::string& command,
                            std::exception_ptr exc) noexcept;

// A label for the kind of a failure, as messages name it ("OSError", "ValueError", ...).
std::string error_kind(const std::exception& e);

}  // namespace kvbase::errors
