/*
 * Checks the RSA SHA-256 signature verification against signatures made on the spot with OpenSSL.
 * One helper turns a key into PEM text in a chosen structure, the other signs a message with a
 * chosen digest. The fixture makes two key pairs once for the whole suite, and the tests read them
 * without changing them. A good signature must pass with either PEM form; the table of refusals
 * changes one input at a time and checks the reason given as well as the result.
 */
#include <gtest/gtest.h>

#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "common/rsa.h"

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string encode_public(EVP_PKEY* key, const char* structure) {
    std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_PUBLIC_KEY, "PEM", structure, nullptr),
        &OSSL_ENCODER_CTX_free);
    unsigned char* data = nullptr;
    size_t size = 0;
    // A failure gives an empty string. The encoder allocates the buffer, so it is copied and then
    // released with OPENSSL_free.
    if (!ctx || OSSL_ENCODER_to_data(ctx.get(), &data, &size) != 1) return {};
    std::string pem(reinterpret_cast<char*>(data), size);
    OPENSSL_free(data);
    return pem;
}

std::string sign(EVP_PKEY* key, const EVP_MD* md, const std::string& message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t size = 0;
    EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key);
    // Called with a null output, this asks only for the largest possible size; the second call
    // writes the signature and sets the real length, to which the string is then cut.
    EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    std::string sig(size, '\0');
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    sig.resize(size);
    return sig;
}

// Static, because generating 2048-bit keys is slow and gtest builds a new fixture object for each
// test.
struct RsaTest : ::testing::Test {
    static inline Key key{nullptr, &EVP_PKEY_free};
    static inline Key other{nullptr, &EVP_PKEY_free};
    static void SetUpTestSuite() {
        key.reset(EVP_RSA_gen(2048));
        other.reset(EVP_RSA_gen(2048));
    }
    static void TearDownTestSuite() {
        key.reset();
        other.reset();
    }
    const std::string message = "package 1.2.3\nsha256 abc\n";
};

TEST_F(RsaTest, AcceptsAGoodSignatureWithEitherPemForm) {
    ASSERT_TRUE(key);
    const std::string sig = sign(key.get(), EVP_sha256(), message);
    const std::string spki = encode_public(key.get(), "SubjectPublicKeyInfo");
    // For an RSA key "type-specific" gives the PKCS#1 form, which has a different PEM header.
    const std::string pkcs1 = encode_public(key.get(), "type-specific");
    ASSERT_NE(spki.find("BEGIN PUBLIC KEY"), std::string::npos);
    ASSERT_NE(pkcs1.find("BEGIN RSA PUBLIC KEY"), std::string::npos);
    for (const auto& pem : {spki, pkcs1}) {
        // Starts non-empty, so that the check for "" shows that success clears the reason.
        std::string why = "unset";
        EXPECT_TRUE(kv::rsa::verify_sha256(pem, message, sig, &why)) << why;
        EXPECT_EQ(why, "");
    }
}

TEST_F(RsaTest, RefusesWhatDoesNotMatch) {
    const std::string pem = encode_public(key.get(), "SubjectPublicKeyInfo");
    const std::string sig = sign(key.get(), EVP_sha256(), message);
    std::string flipped = sig;
    // Flipping one bit keeps the length, so the refusal comes from the contents of the signature.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    Key ec(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    struct Case {
        const char* label;
        std::string pem, message, signature;
        const char* reason_part;
    };
    // The first five rows have a readable RSA key and must fail on the signature; in the last
    // three the key itself is refused. The EC key is well formed but of the wrong type.
    const Case cases[] = {
        {"changed message", pem, message + " ", sig, "does not match"},
        {"changed signature", pem, message, flipped, "does not match"},
        {"empty signature", pem, message, "", "does not match"},
        {"another key", encode_public(other.get(), "SubjectPublicKeyInfo"), message, sig, "does not match"},
        {"sha-1 digest", pem, message, sign(key.get(), EVP_sha1(), message), "does not match"},
        {"not a key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", message, sig,
         "not an RSA"},
        {"empty key", "", message, sig, "not an RSA"},
        {"an EC key", encode_public(ec.get(), "SubjectPublicKeyInfo"), message, sig, "not an RSA"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(kv::rsa::verify_sha256(c.pem, c.message, c.signature, &why)) << c.label;
        EXPECT_NE(why.find(c.reason_part), std::string::npos) << c.label << ": " << why;
    }
}

}  // namespace
