#include "factory/kv_write.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <stdexcept>

#include "common/fs.h"
#include "factory/files.h"
#include "factory/script_text.h"

namespace factory::kv_write {
namespace stdfs = std::filesystem;

const char* const BUILD_LAUNCHER =
    "#!/bin/sh\n"
    "# The package's build program: hands the plan folder it lies in to the build factory's builder.\n"
    "# Every setting reaches the builder through its arguments and environment, never through this file.\n"
    "here=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd) || exit 1\n"
    "exec epbuild build --plan \"$here\" \"$@\"\n";

namespace {

Json read_table(const stdfs::path& path, Json empty) {
    if (!kv::fs::exists(path)) return empty;
    kv::json::ParseResult r = kv::json::try_load(path, {kv::json::Bom::allow});
    if (!r) throw std::runtime_error(fmt::format("{} cannot be read: {}", path.string(), r.error));
    return r.value;
}

std::string json_file_text(const Json& value) {
    kv::json::DumpOptions opts;
    opts.indent = 1;
    opts.ensure_ascii = true;
    return kv::json::dumps(value, opts) + "\n";
}

}  // namespace

std::string part_filename(int number, int index) {
    return fmt::format("ep{}_p{}.txt", number, index + 1);
}

Package read_package(const stdfs::path& plan_dir, int number, int part_count) {
    Package pkg;
    pkg.number = number;
    for (int i = 0; i < part_count; ++i) {
        stdfs::path p = plan_dir / part_filename(number, i);
        if (!kv::fs::exists(p)) break;
        std::string why;
        auto bytes = kv::fs::read_bytes(p, &why);
        if (!bytes) throw std::runtime_error(fmt::format("{} cannot be read: {}", p.string(), why));
        pkg.parts_text.push_back(std::move(*bytes));
    }
    pkg.spans = read_table(plan_dir / SPANS_FILE, Json::array());
    pkg.zones = read_table(plan_dir / ZONES_FILE, Json::array());
    pkg.chapters = read_table(plan_dir / CHAPTERS_FILE, Json::array());
    pkg.kit = read_table(plan_dir / KIT_FILE, Json::object());
    pkg.footage_rules = read_table(plan_dir / FOOTAGE_RULES_FILE, Json::object());
    return pkg;
}

void write_package(const stdfs::path& plan_dir, const Package& pkg, const Json& /*plan*/,
                   const Json& manifest, const stdfs::path& builder_dir) {
    kv::fs::ensure_dir(plan_dir);
    files::write_if_changed(plan_dir / SCRIPT_FILE, script_text::assemble(pkg.parts_text));

    stdfs::path builder = builder_dir.empty() ? stdfs::path() : builder_dir / BUILDER_PROGRAM;
    if (!builder.empty() && kv::fs::is_file(builder)) {
        files::link_or_copy(builder, plan_dir / BUILD_FILE);
    } else {
        // The rename inside replaces an earlier linked builder without touching the builder itself.
        stdfs::path target = plan_dir / BUILD_FILE;
        files::write_if_changed(target, BUILD_LAUNCHER);
        ::chmod(target.c_str(), 0755);
    }
    files::write_if_changed(plan_dir / MANIFEST_FILE, json_file_text(manifest));
}

}  // namespace factory::kv_write
