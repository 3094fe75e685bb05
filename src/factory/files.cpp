#include "factory/files.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/fs.h"

namespace factory::files {
namespace stdfs = std::filesystem;

namespace {
stdfs::path temp_beside(const stdfs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".kvinstall");
}
}  // namespace

bool link_or_copy(const stdfs::path& source, const stdfs::path& target) {
    std::error_code ec;
    // Already the same file (an earlier link): renaming a link over itself would leave the temporary name.
    if (stdfs::exists(target, ec) && stdfs::equivalent(source, target, ec)) return true;
    stdfs::path tmp = temp_beside(target);
    stdfs::remove(tmp, ec);
    bool linked = ::link(source.c_str(), tmp.c_str()) == 0;
    if (!linked) {
        stdfs::copy_file(source, tmp, stdfs::copy_options::overwrite_existing);
        stdfs::permissions(tmp, stdfs::status(source).permissions(), stdfs::perm_options::replace);
    }
    stdfs::rename(tmp, target, ec);
    if (ec) {
        stdfs::remove(tmp);
        throw stdfs::filesystem_error("cannot install", source, target, ec);
    }
    return linked;
}

bool write_if_changed(const stdfs::path& target, std::string_view bytes) {
    if (auto old = kv::fs::read_bytes(target); old && *old == bytes) return false;
    kv::fs::AtomicWriteOptions opts;
    opts.temp_suffix = ".kvtmp";
    opts.make_parents = true;
    kv::fs::atomic_write(target, bytes, opts);
    return true;
}

stdfs::path self_exe() {
    std::error_code ec;
    stdfs::path p = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::system_error(ec, "cannot find the factory program's own file");
    return p;
}

}  // namespace factory::files
