/*
 * Reads an episode's package out of its plan folder and writes the finished script, build program
 * and manifest back into it. An absent part or table reads as an empty value, so a caller cannot
 * tell absent from empty. Writes compare bytes first, so a second run with the same package leaves
 * the files' dates alone. The tables are only read here; finishing a package does not write them.
 */
#include "factory/kv_write.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/text.h"
#include "factory/files.h"
#include "factory/script_text.h"
#include "kvbase/write_paste.h"

namespace factory::kv_write {
namespace stdfs = std::filesystem;

// CDPATH is cleared because `cd` may otherwise print the folder it chose, and that text would land
// in `here`. `--plan` stands before the caller's arguments and the option parser keeps the last
// value, so `./build --plan X` builds X.
const char* const BUILD_LAUNCHER =
    "#!/bin/sh\n"
    "# The package's build program: hands the plan folder it lies in to the build factory's builder.\n"
    "# Every setting reaches the builder through its arguments and environment, never through this file.\n"
    "here=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd) || exit 1\n"
    "exec epbuild build --plan \"$here\" \"$@\"\n";

namespace {

// Only a failed load gives `empty`; valid JSON of another type comes back as it is, so users of a
// table still check its type.
Json read_table(const stdfs::path& path, Json empty) {
    kv::json::ParseResult r = kv::json::try_load(path, {kv::json::Bom::allow});
    return r ? r.value : empty;
}

std::string json_file_text(const Json& value) {
    kv::json::DumpOptions opts;
    opts.indent = 1;
    opts.ensure_ascii = true;
    return kv::json::dumps(value, opts) + "\n";
}

}  // namespace

// The pair must go first: "a\r\nb" becomes "a\nb", while replacing "\r" first would give "a\n\nb".
std::string normalise_part(std::string_view text) {
    return kv::text::strip(kv::text::replace(kv::text::replace(text, "\r\n", "\n"), "\r", "\n"));
}

std::string part_filename(long long number, long long index) {
    return fmt::format("ep{}_p{}.txt", number, index + 1);
}

Package read_package(const stdfs::path& plan_dir, long long number, const Shape& shape) {
    return read_package(plan_dir, number, shape.parts.size());
}

Package read_package(const stdfs::path& plan_dir, long long number, std::size_t part_count) {
    Package pkg;
    pkg.number = number;
    for (std::size_t i = 0; i < part_count; ++i) {
        stdfs::path p = plan_dir / part_filename(number, static_cast<long long>(i));
        // An absent part keeps its slot, so parts_text[i] is always part i + 1: with part 2 of 3
        // absent the list is text, "", text.
        pkg.parts_text.push_back(kv::fs::read_bytes(p).value_or(""));
    }
    pkg.spans = read_table(plan_dir / SPANS_FILE, Json::array());
    pkg.zones = read_table(plan_dir / ZONES_FILE, Json::array());
    pkg.chapters = read_table(plan_dir / CHAPTERS_FILE, Json::array());
    pkg.kit = read_table(plan_dir / KIT_FILE, Json::object());
    pkg.footage_rules = read_table(plan_dir / FOOTAGE_RULES_FILE, Json::object());
    return pkg;
}

void write_package(const stdfs::path& plan_dir, const Package& pkg, const Shape& /*shape*/,
                   const Json& /*plan*/, const Json& manifest, const std::string& builder_dir) {
    kv::fs::ensure_dir(plan_dir);
    // The package holds the script: it is as private as the episode's script file.
    const unsigned mode = kvbase::write_paste::script_file_mode(plan_dir.parent_path());
    files::write_if_changed(plan_dir / SCRIPT_FILE, script_text::assemble(pkg.parts_text), mode);

    stdfs::path builder = builder_dir.empty() ? stdfs::path() : stdfs::path(builder_dir) / BUILDER_PROGRAM;
    stdfs::path target = plan_dir / BUILD_FILE;
    // The launcher branch sets 0755 apart from the write, so a launcher whose bytes were already
    // right gets its execute bits back too.
    if (!builder.empty() && kv::fs::is_file(builder)) {
        files::install_file(builder, target);
    } else {
        // The rename inside replaces an earlier linked builder without touching the builder itself.
        files::write_if_changed(target, BUILD_LAUNCHER);
        ::chmod(target.c_str(), 0755);
    }
    // Comes last: a throw in an earlier step leaves the previous manifest as it was.
    files::write_if_changed(plan_dir / MANIFEST_FILE, json_file_text(manifest), mode);
}

void write_package(const stdfs::path& plan_dir, const Package& pkg, const Json& plan, const Json& manifest,
                   const std::string& builder_dir) {
    write_package(plan_dir, pkg, Shape{}, plan, manifest, builder_dir);
}

kvbase::write_gates::PackageModule package_module() {
    kvbase::write_gates::PackageModule m;
    // Bound to the Shape overload, so the number of part files read is shape.parts.size().
    m.read_package = [](const stdfs::path& plan_dir, long long number, const Shape& shape) {
        return read_package(plan_dir, number, shape);
    };
    m.part_filename = [](long long number, long long index) { return part_filename(number, index); };
    m.write_package = [](const stdfs::path& plan_dir, const Package& pkg, const Shape& shape,
                         const Json& plan, const Json& manifest, const std::string& builder_dir) {
        write_package(plan_dir, pkg, shape, plan, manifest, builder_dir);
    };
    return m;
}

}  // namespace factory::kv_write
