/*
 * Turns failures into text for the console and for a crash log. A KVError takes its call stack as
 * it is constructed and lays out its console block in render(), while write_exception walks an
 * exception and its nested causes for both exception_report and write_crash_log. os_failure turns
 * a file-system or system error into a KVError when its code is one of the listed errno values,
 * and error_kind picks a label from an exception's dynamic type.
 */
#include "kvbase/errors.h"
#include "kvbase/errors_report.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>
#include <typeinfo>

#include "common/build_info.h"
#include "common/clock.h"
#include "common/interrupt.h"
#include "common/json.h"

namespace kvbase::errors {

namespace {

// backtrace fills the array from the innermost frame outwards, so a deeper stack loses its
// outermost callers.
constexpr int MAX_FRAMES = 64;

std::vector<void*> capture_stack() {
    void* frames[MAX_FRAMES];
    int n = ::backtrace(frames, MAX_FRAMES);
    if (n <= 0) return {};
    // Frame 0 is capture_stack itself, frame 1 the error's constructor.
    int skip = n > 2 ? 2 : 0;
    // With 10 frames captured, 2 to 9 are kept. A trace of one or two frames is kept whole, so
    // that skipping does not empty it.
    return std::vector<void*>(frames + skip, frames + n);
}

std::string demangle(const char* name) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, hence std::free as the deleter; a null result is
    // simply not freed.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    // A name that cannot be demangled comes back as given, so there is still something to print.
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// The type name of the exception being handled right now.
std::string current_type_name() {
    // This is null outside a catch block, so the function has to be called from within a handler,
    // as write_exception does.
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (!t) return "unknown exception";
    std::string name = demangle(t->name());
    // An exception thrown with a cause nested inside it is named by its own type.
    const std::string wrapper = "std::_Nested_exception<";
    // std::throw_with_nested throws a library type wrapped around the original:
    // "std::_Nested_exception<std::runtime_error>" is cut down to "std::runtime_error".
    if (name.rfind(wrapper, 0) == 0 && name.back() == '>')
        name = name.substr(wrapper.size(), name.size() - wrapper.size() - 1);
    return name;
}

void write_stack(std::ostream& out, const std::vector<void*>& stack) {
    if (stack.empty()) return;
    out << "stack where it was raised (innermost first):\n";
    // The names and their pointers share one malloc'ed block, so a single free releases them. If
    // it is null, each frame prints "?" and the free does nothing.
    char** names = ::backtrace_symbols(stack.data(), static_cast<int>(stack.size()));
    for (size_t i = 0; i < stack.size(); ++i) {
        out << "  #" << i << " " << (names ? names[i] : "?") << "\n";
    }
    std::free(names);
}

// One exception and, below it, every cause nested inside it.
void write_exception(std::ostream& out, std::exception_ptr exc, int depth) {
    // Rethrowing a null exception_ptr is undefined, so this check must come before the rethrow
    // below.
    if (!exc) {
        out << "no exception was recorded\n";
        return;
    }
    try {
        // An exception_ptr gives no direct access to its object. Rethrowing it lets the handlers
        // pick it by type and makes it the current exception, which current_type_name relies on.
        std::rethrow_exception(exc);
    } catch (const std::exception& e) {
        std::string type = current_type_name();
        if (depth > 0) out << "\ncaused by:\n";
        if (auto* kv = dynamic_cast<const KVError*>(&e)) write_stack(out, kv->stack());
        out << type << ": " << e.what() << "\n";
        if (auto* kv = dynamic_cast<const KVError*>(&e)) {
            if (!kv->why().empty()) out << "  why  : " << kv->why() << "\n";
            for (const auto& line : kv->detail()) out << "         " << line << "\n";
            if (!kv->fix().empty()) out << "  next : " << kv->fix() << "\n";
        }
        try {
            // Throws when e carries a nested exception and otherwise does nothing. The handler
            // then recurses one level deeper, and a depth above 0 is what prints the "caused by:"
            // heading.
            std::rethrow_if_nested(e);
        } catch (...) {
            write_exception(out, std::current_exception(), depth + 1);
        }
    } catch (...) {
        // A thrown value not derived from std::exception has no what(), so its type name is the
        // whole entry: a thrown int gives "int".
        if (depth > 0) out << "\ncaused by:\n";
        out << current_type_name() << "\n";
    }
}

}  // namespace

// The stack is that of the construction, so an error built in one place and thrown in another
// shows where it was built. Copies carry the same stack along.
KVError::KVError(const std::string& what, std::string why, std::string fix, std::vector<std::string> detail,
                 int exit_code)
    : std::runtime_error(what),
      why_(std::move(why)),
      fix_(std::move(fix)),
      detail_(std::move(detail)),
      exit_code_(exit_code),
      stack_(capture_stack()) {}

std::string KVError::render() const {
    std::string out = "\nFAILED  ";
    out += what();
    // Empty parts leave out their line. Detail lines are indented nine spaces to stand under the
    // text that follows "  why  : ".
    if (!why_.empty()) out += "\n  why  : " + why_;
    for (const auto& line : detail_) out += "\n         " + line;
    if (!fix_.empty()) out += "\n  next : " + fix_;
    return out;
}

namespace {

// The stop is worded after the signal that asked for it; Ctrl+C when none came (a test's own).
std::string stop_why() {
    // The signal is looked at first, so the wording from the environment cannot replace that of
    // SIGTERM or SIGHUP.
    switch (kv::stop_signal()) {
        case SIGTERM:
            return "stopped by a request to end (SIGTERM)";
        case SIGHUP:
            return "stopped because its terminal went away (SIGHUP)";
        default:
            break;
    }
    // Shown as one line of the failure: a wording that holds a control character is not used.
    const char* given = std::getenv(INTERRUPT_WHY_ENV);
    const std::size_t n = given ? std::strlen(given) : 0;
    // The limit counts bytes, not characters. Without the cast to unsigned, the bytes of non-ASCII
    // UTF-8 text would be negative where char is signed and would be taken for control characters.
    if (n > 0 && n <= 200 && std::none_of(given, given + n, [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        }))
        return given;
    return INTERRUPTED_WHY;
}

}  // namespace

// The reason is settled here, while the base is built; a signal that arrives later does not change
// it.
KVInterrupted::KVInterrupted(const std::string& what, const std::string& fix)
    : KVError(what, stop_why(), fix, {}, kv::stop_exit_status(INTERRUPTED_EXIT_CODE)) {}

std::optional<KVError> os_failure(const std::exception& e) {
    std::error_code code;
    std::string why;
    // filesystem_error derives from system_error, so it must be tested first or the branch that
    // reads its path would not be reached.
    if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        code = f->code();
        why = f->path1().empty() ? code.message() : f->path1().string() + ": " + code.message();
    } else if (const auto* s = dynamic_cast<const std::system_error*>(&e)) {
        code = s->code();
        why = s->what();  // the step and the path, then the system's reason
    } else {
        return std::nullopt;
    }
    // An error number has its errno meaning only in these two categories. In the iostream
    // category, for example, 1 is a stream error, not EPERM.
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return std::nullopt;
    // The refusals a file or folder on this machine can cause; anything else stays a fault to report.
    static const int FILE_ERRORS[] = {EACCES,  EPERM,   EROFS,  ENOSPC, EDQUOT, EISDIR,
                                      ENOTDIR, ENOENT,  EEXIST, EIO,    EBUSY,  ENAMETOOLONG,
                                      ELOOP,   ETXTBSY, EMFILE, ENFILE, EXDEV,  ENOTEMPTY};
    if (std::find(std::begin(FILE_ERRORS), std::end(FILE_ERRORS), code.value()) == std::end(FILE_ERRORS))
        return std::nullopt;
    // The stack in this error is that of the conversion, not of the place where e was thrown.
    return KVError("episode could not use a file or folder it needs", why,
                   "see that the path above is the kind episode needs there (a file or a folder), that "
                   "episode may write to it and that the disk has room, then run the same command again");
}

std::string exception_report(std::exception_ptr exc) {
    std::ostringstream out;
    write_exception(out, exc, 0);
    return out.str();
}

std::string write_crash_log(const std::string& log_dir, const std::string& command,
                            std::exception_ptr exc) noexcept {
    // The function is noexcept, so an exception that escaped would end the program; failures
    // become an empty path instead.
    try {
        namespace fs = std::filesystem;
        fs::create_directories(log_dir);
        fs::path path = fs::path(log_dir) / ("crash-" + kv::clock::stamp("%Y%m%d-%H%M%S") + ".log");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return "";
        out << "command: " << command << "\n";
        out << "runtime: " << kv::runtime_line() << "\n";
        out << "time   : " << kv::clock::stamp("%Y-%m-%d %H:%M:%S") << "\n";
        out << "\n";
        write_exception(out, exc, 0);
        // Closing flushes what is still buffered, so a full disk may show up only here. The check
        // after it keeps the path of an incomplete log from being returned.
        out.close();
        if (!out) return "";
        return path.string();
    } catch (...) {
        return "";
    }
}

std::string error_kind(const std::exception& e) {
    if (dynamic_cast<const std::system_error*>(&e) ||
        dynamic_cast<const std::filesystem::filesystem_error*>(&e))
        return "OSError";
    // dynamic_cast accepts derived types, so a KVInterrupted is labelled "KVError" too.
    if (dynamic_cast<const KVError*>(&e)) return "KVError";
    if (dynamic_cast<const std::invalid_argument*>(&e) || dynamic_cast<const std::domain_error*>(&e) ||
        dynamic_cast<const std::out_of_range*>(&e) || dynamic_cast<const kv::json::Json::exception*>(&e))
        return "ValueError";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "MemoryError";
    // Whatever matched nothing above ends here, including a plain std::logic_error or
    // std::length_error.
    return "RuntimeError";
}

}  // namespace kvbase::errors
