/*
 * Checks an RSA signature with PKCS#1 v1.5 padding over the SHA-256 digest of a message, using
 * OpenSSL. The PEM text is decoded into an owned key, a digest context is bound to that key, and
 * one call then hashes the message and tests the signature. Failures return false with a reason in
 * the optional string, which is emptied on success. OpenSSL's per-thread error queue is cleared on
 * entry and before each return.
 */
#include "common/rsa.h"

#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

namespace kv::rsa {
namespace {

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Takes the oldest queued error, usually nearest the cause, and drops the rest; returns an empty
// string if none is queued.
std::string openssl_error() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return {};
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Reads a public key from PEM: SubjectPublicKeyInfo ("PUBLIC KEY") or PKCS#1 ("RSA PUBLIC KEY").
Key read_public_key(std::string_view pem) {
    EVP_PKEY* key = nullptr;
    // The null structure name lets the decoder accept either PEM form, while "RSA" limits the key
    // type.
    std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> ctx(
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr),
        &OSSL_DECODER_CTX_free);
    if (!ctx) return Key();
    auto data = reinterpret_cast<const unsigned char*>(pem.data());
    std::size_t size = pem.size();
    if (OSSL_DECODER_from_data(ctx.get(), &data, &size) != 1) {
        EVP_PKEY_free(key);
        return Key();
    }
    return Key(key);
}

}  // namespace

bool verify_sha256(std::string_view public_key_pem, std::string_view message, std::string_view signature,
                   std::string* why) {
    ERR_clear_error();
    Key key = read_public_key(public_key_pem);
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) {
        say(why, "not an RSA public key in PEM form");
        ERR_clear_error();
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_PKEY_CTX* pctx = nullptr;  // owned by ctx
    // Padding is set second because the init call is what fills pctx.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) {
        say(why, "cannot set up the check: " + openssl_error());
        return false;
    }
    // Only 1 means a valid signature; 0 and negative results are both rejected.
    const int result = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
        reinterpret_cast<const unsigned char*>(message.data()), message.size());
    ERR_clear_error();
    if (result != 1) {
        say(why, "signature does not match");
        return false;
    }
    say(why, "");
    return true;
}

}  // namespace kv::rsa
