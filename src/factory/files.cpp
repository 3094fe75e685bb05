/*
 * Compares bytes before writing and resolves the running program's path, for the package writer
 * and the toolkit installer.
 */
#include "factory/files.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/fs.h"

namespace factory::files {
namespace stdfs = std::filesystem;

bool install_file(const stdfs::path& source, const stdfs::path& target) {
    return kv::fs::install_copy(source, target);
}

bool write_if_changed(const stdfs::path& target, std::string_view bytes, unsigned mode) {
    // An absent target gives no old bytes and falls through to the write; when the bytes match,
    // `mode` is not applied.
    if (auto old = kv::fs::read_bytes(target); old && *old == bytes) return false;
    kv::fs::AtomicWriteOptions opts;
    opts.make_parents = true;
    opts.mode = mode;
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
