// The signed message, the padded block and the signature check, with a throwaway key.
#include <gtest/gtest.h>

#include "kvbase/update_sign.h"
#include "update_key.h"

namespace {

using namespace kvbase::update_sign;
using Json = kv::json::Json;

// The message is the text that gets signed, so signer and checker must build it identically from
// loosely typed fields. Blanks are trimmed, the fingerprint is lowercased and the size becomes a
// whole number.
TEST(UpdateSign, TheMessage) {
    struct Case {
        Json version, sha, size, file;
        std::string want;
    };
    // Null fields become empty text and a null or empty size becomes 0. A numeric 12.9 is cut to
    // 12, while a version given as 2.0 keeps its decimal.
    const std::vector<Case> cases = {
        {" 2.0.1 ", " ABCDEF0123 ", 1234, " Korvane_2.0.1.zip ",
         "Korvane update|2.0.1|abcdef0123|1234|Korvane_2.0.1.zip"},
        {nullptr, nullptr, nullptr, nullptr, "Korvane update|||0|"},
        {"2", "ab", " 1234 ", "f", "Korvane update|2|ab|1234|f"},
        {2, "ab", 12.9, "f", "Korvane update|2|ab|12|f"},
        {2.0, "ab", "", "f", "Korvane update|2.0|ab|0|f"},
        {"v", "ab", "+7", "f", "Korvane update|v|ab|7|f"},
    };
    for (const Case& c : cases) EXPECT_EQ(update_message(c.version, c.sha, c.size, c.file), c.want) << c.want;
    // Text is stricter than a number: "12.5" is refused, not cut to 12.
    EXPECT_THROW(update_message("2", "ab", "12.5", "f"), std::invalid_argument);
}

TEST(UpdateSign, TheBlock) {
    const std::string& n = update_test::key().n;
    // 512 hex digits make a 256-byte modulus, and the block must be just as long.
    ASSERT_EQ(n.size(), 512U);
    const std::string block = _encoded("Korvane update|||0|", n);
    ASSERT_EQ(block.size(), 256U);
    // The length is given because the literal begins with a zero byte and would otherwise read as
    // empty.
    EXPECT_EQ(block.substr(0, 2), std::string("\x00\x01", 2));
    EXPECT_EQ(block.substr(2, 221), std::string(221, '\xff'));
    // The zero byte ends the padding: 2 + 221 + 1 = 224, which leaves 32 bytes for the rest.
    EXPECT_EQ(block[223], '\x00');
}

// Signs one message, then varies the signature's spelling and the package's fields separately.
TEST(UpdateSign, OnlyTheMakersSignatureOverThatPackageChecksOut) {
    const update_test::Key& k = update_test::key();
    const std::string message = update_message("2.0.1", "ABCDEF0123", 1234, "Korvane_2.0.1.zip");
    const std::string s = sign(message, k.n, k.d);
    EXPECT_LE(s.size(), 512U);
    // The signature is written without leading zeros, so it may be shorter than the modulus's 512
    // digits.
    EXPECT_NE(s[0], '0');
    std::string upper = s;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The same package written with other capitals and blanks in its fingerprint.
    const std::string same = update_message("2.0.1", " abcdef0123 ", "1234", "Korvane_2.0.1.zip");
    struct Case {
        std::string message, signature;
        bool ok;
    };
    // Capitals, leading zeros and surrounding blanks do not change the number, so they pass.
    // Signs, prefixes and stray letters are refused, as are zero and values not below the modulus.
    // The last three rows each change one signed field: version, size or file name.
    const std::vector<Case> cases = {
        {message, s, true},
        {same, s, true},
        {message, upper, true},
        {message, "000" + s, true},
        {message, "  " + s + "\n", true},
        {message, "", false},
        {message, s + "g", false},
        {message, "0x" + s, false},
        {message, "-" + s, false},
        {message, "0", false},
        {message, k.n, false},
        {message, "1" + k.n, false},
        {update_message("2.0.2", "abcdef0123", 1234, "Korvane_2.0.1.zip"), s, false},
        {update_message("2.0.1", "abcdef0123", 1235, "Korvane_2.0.1.zip"), s, false},
        {update_message("2.0.1", "abcdef0123", 1234, "Other.zip"), s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verify(c.message, c.signature, k.n, 65537), c.ok)
            << c.message << " / " << c.signature.substr(0, 8);
    // A build without a public key accepts nothing.
    EXPECT_FALSE(verify(message, s, "", 65537));
    EXPECT_FALSE(verify(message, s, "0", 65537));
    set_public_key_for_tests("", 65537);
    // The two-argument form uses the key set last, so the same signature fails here and passes
    // once the key is set.
    EXPECT_FALSE(verify(message, s));
    set_public_key_for_tests(k.n, 65537);
    EXPECT_TRUE(verify(message, s));
    // Leaves no test key behind for later tests in the process.
    set_public_key_for_tests("", 65537);
}

}  // namespace
