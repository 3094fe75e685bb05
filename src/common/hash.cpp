/*
 * Computes SHA-1 and SHA-256 digests of byte strings and files with OpenSSL's EVP interface and
 * renders them as lowercase hex. The public functions pick the algorithm and pass it to one of two
 * helpers: one digests data already in memory, the other feeds a file through block by block.
 * Failure travels as an empty string, which no real digest can be, and sha1_file_hex_blocks turns
 * it into an exception.
 */
#include "common/hash.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

namespace kv::hash {
namespace {

constexpr std::size_t READ_CHUNK = 1 << 16;

// Writes the high half of each byte first, so the byte 0xaf becomes "af" and a 20-byte SHA-1 gives
// 40 characters.
std::string to_hex(const unsigned char* digest, unsigned int size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(DIGITS[digest[i] >> 4]);
        out.push_back(DIGITS[digest[i] & 0x0f]);
    }
    return out;
}

std::string digest_hex(const EVP_MD* md, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr) != 1) return {};
    return to_hex(digest, size);
}

std::string file_digest_hex(const EVP_MD* md, const std::filesystem::path& path, std::string* why,
                            std::size_t block = READ_CHUNK) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "cannot open " + path.string();
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
        if (why) *why = "digest unavailable";
        return {};
    }
    // A block of 0 would make every read return nothing, so it falls back to READ_CHUNK.
    std::string buffer(block > 0 ? block : READ_CHUNK, '\0');
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and puts the stream in a failed state, yet gcount
        // still holds the bytes it got, so they are digested before the loop ends.
        const auto got = in.gcount();
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            if (why) *why = "digest failed";
            return {};
        }
    }
    // Reaching the end sets eof and fail but not bad, so this catches real read errors alone.
    if (in.bad()) {
        if (why) *why = "cannot read " + path.string();
        return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        if (why) *why = "digest failed";
        return {};
    }
    return to_hex(digest, size);
}

}  // namespace

std::string sha1_hex(std::string_view data) {
    return digest_hex(EVP_sha1(), data);
}
std::string sha256_hex(std::string_view data) {
    return digest_hex(EVP_sha256(), data);
}
std::string sha1_file_hex(const std::filesystem::path& path, std::string* why, std::size_t block) {
    return file_digest_hex(EVP_sha1(), path, why, block);
}
std::string sha1_file_hex_blocks(const std::filesystem::path& path, std::size_t block) {
    // Cleared so that a value left by an earlier call is not reported as the cause; if nothing
    // sets it, the exception carries EIO.
    errno = 0;
    std::string why;
    std::string hex = sha1_file_hex(path, &why, block);
    if (hex.empty()) throw std::system_error(errno ? errno : EIO, std::generic_category(), why);
    return hex;
}
std::string sha256_file_hex(const std::filesystem::path& path, std::string* why) {
    return file_digest_hex(EVP_sha256(), path, why);
}

}  // namespace kv::hash
