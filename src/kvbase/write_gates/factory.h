#pragma once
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

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace kvbase::config {
class Config;
}

namespace kvbase::write_gates {

using Json = kv::json::Json;

struct Shape;
struct Package;
struct GateResult;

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
