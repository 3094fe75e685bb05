#include "common/fs.h"

namespace kv::fs {
void atomic_write(const std::filesystem::path&, std::string_view, const AtomicWriteOptions&) {}
double mtime(const std::filesystem::path&) noexcept { return -1.0; }
std::optional<std::string> read_text(const std::filesystem::path&, const ReadTextOptions&, std::string*) { return {}; }
std::optional<std::string> read_bytes(const std::filesystem::path&, std::string*) { return {}; }
std::vector<std::string> list_dir(const std::filesystem::path&, std::string*) { return {}; }
bool exists(const std::filesystem::path&) noexcept { return false; }
bool is_dir(const std::filesystem::path&) noexcept { return false; }
bool is_file(const std::filesystem::path&) noexcept { return false; }
std::int64_t file_size(const std::filesystem::path&) noexcept { return -1; }
void ensure_dir(const std::filesystem::path&) {}
std::string decode_utf8(std::string_view bytes) { return std::string(bytes); }
std::string universal_newlines(std::string_view text) { return std::string(text); }
}  // namespace kv::fs
