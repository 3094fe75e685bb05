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

// The SHA-1 of a file read `block` bytes at a time, for callers that must not hold more than a block in
// memory and that treat an unreadable file as an error: throws std::system_error naming the file.
std::string sha1_file_hex_blocks(const std::filesystem::path& path, std::size_t block);

}  // namespace kv::hash
