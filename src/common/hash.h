#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::hash {

// Lowercase hex digests of a byte string.
std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);

// Lowercase hex digests of a file, read in blocks of `block` bytes. Empty when the file cannot be read
// (`why` says why).
std::string sha1_file_hex(const std::filesystem::path& path, std::string* why = nullptr,
                          std::size_t block = 1 << 16);
std::string sha256_file_hex(const std::filesystem::path& path, std::string* why = nullptr);

}  // namespace kv::hash
