/*
 * Checks the SHA-1 and SHA-256 helpers against fixed digests, then uses the in-memory functions as
 * the reference for the file versions.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "common/hash.h"

namespace fs = std::filesystem;

TEST(Hash, KnownDigestsOfBytes) {
    struct Case {
        std::string data, sha1, sha256;
    };
    // The third input has a NUL in the middle and a given length of 3, so a helper that stopped
    // there would hash just "a".
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string("a\0b", 3), "4a3dec2d1f8245280855c42db0ee4239f917fdb8",
         "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::hash::sha1_hex(c.data), c.sha1);
        EXPECT_EQ(kv::hash::sha256_hex(c.data), c.sha256);
    }
}

TEST(Hash, FileDigestMatchesTheBytesAndMissingFilesSayWhy) {
    // The process id keeps runs at the same time from sharing the file.
    const fs::path path = fs::temp_directory_path() / ("kv_hash_" + std::to_string(::getpid()));
    std::string data;
    // As 7 is odd, i * 7 passes through all 256 byte values, NUL and line breaks included.
    for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(i * 7));  // spans several read chunks
    std::ofstream(path, std::ios::binary) << data;
    EXPECT_EQ(kv::hash::sha256_file_hex(path), kv::hash::sha256_hex(data));
    EXPECT_EQ(kv::hash::sha1_file_hex(path), kv::hash::sha1_hex(data));
    fs::remove(path);

    std::string why;
    // The file was removed above. An empty string means failure and can't be mistaken for a
    // digest, which has 64 digits.
    EXPECT_EQ(kv::hash::sha256_file_hex(path, &why), "");
    EXPECT_NE(why.find(path.string()), std::string::npos);
}
