/*
 * Turns an update package's JSON fields into one fixed line of text and signs or checks that line
 * with RSA, using OpenSSL's big numbers. update_message builds the line through text_form and
 * whole_number; _encoded hashes it and pads the digest to the modulus's length. sign raises the
 * padded block to the private exponent, and verify raises the signature to the public one and
 * compares the result with a block it builds afresh. Signer and checker must therefore agree on
 * both steps to the byte. The short verify uses the stored key, which a mutex guards.
 */
#include "kvbase/update_sign.h"

#include <openssl/bn.h>
#include <openssl/sha.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "common/text.h"

#ifndef KV_UPDATE_PUBLIC_N
#define KV_UPDATE_PUBLIC_N ""
#endif
#ifndef KV_UPDATE_PUBLIC_E
#define KV_UPDATE_PUBLIC_E 65537
#endif

namespace kvbase::update_sign {

namespace {

struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Guards g_n and g_e together; the getters return copies, so no reference to the key leaves the
// lock.
std::mutex g_key_mutex;
std::string g_n = KV_UPDATE_PUBLIC_N;
unsigned long g_e = KV_UPDATE_PUBLIC_E;

// Plain hexadecimal digits only: no sign, prefix or separators.
Bn from_hex(std::string_view hex) {
    if (hex.empty() || hex.size() > 4096) return nullptr;
    // BN_hex2bn would read a leading '-' as a sign and stop quietly at the first other character,
    // so every character is tested first.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return nullptr;
    // Must start as null: BN_hex2bn then allocates the number, and this function owns it until Bn
    // takes it over.
    BIGNUM* b = nullptr;
    const std::string s(hex);
    // The call returns how many digits it read; fewer than the whole text counts as a failure, and
    // a number already allocated is freed.
    if (BN_hex2bn(&b, s.c_str()) != static_cast<int>(s.size())) {
        BN_free(b);
        return nullptr;
    }
    return Bn(b);
}

// BN_bn2hex writes upper-case digits in whole bytes, so 0xabc comes as "0ABC" and leaves here as
// "abc"; zero becomes "0".
std::string to_hex(const BIGNUM* b) {
    char* raw = BN_bn2hex(b);
    std::string s = kv::text::lower(raw ? raw : "");
    OPENSSL_free(raw);
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? "0" : s.substr(first);
}

}  // namespace

std::string PUBLIC_N() {
    std::lock_guard<std::mutex> lock(g_key_mutex);
    return g_n;
}

unsigned long PUBLIC_E() {
    std::lock_guard<std::mutex> lock(g_key_mutex);
    return g_e;
}

void set_public_key_for_tests(const std::string& n_hex, unsigned long e) {
    std::lock_guard<std::mutex> lock(g_key_mutex);
    g_n = n_hex;
    g_e = e;
}

// Booleans, null, arrays and objects give "", so such a field is signed as an empty one.
std::string text_form(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    if (v.is_number_float()) return kv::json::dumps(v);
    return "";
}

std::optional<long long> whole_number(const Json& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return 0;
        // A fraction is cut toward zero (12.9 gives 12, -12.9 gives -12). An integer is read
        // directly, since a double cannot hold every integer above 2^53.
        return v.is_number_float() ? static_cast<long long>(std::trunc(d)) : v.get<long long>();
    }
    if (v.is_string()) {
        const std::string t = kv::text::strip(v.get<std::string>());
        if (t.empty()) return 0;
        std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
        if (i == t.size()) return std::nullopt;
        // std::stoll alone would read "12kB" as 12; with this loop "12kB", "1e3" and "12.0" are
        // refused, while " +42 " gives 42.
        for (std::size_t j = i; j < t.size(); ++j)
            if (t[j] < '0' || t[j] > '9') return std::nullopt;
        // The text is known to be digits here, so what remains to catch is a number too large for
        // long long.
        try {
            return std::stoll(t);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return 0;
}

// Version "1.4 ", fingerprint "AB12", size "2048" and file "pkg.zip" end the line with
// "|1.4|ab12|2048|pkg.zip". Changing the format invalidates every signature made over the old one.
std::string update_message(const Json& version, const Json& sha256, const Json& size, const Json& file) {
    const std::optional<long long> n = whole_number(size);
    if (!n)
        throw std::invalid_argument(fmt::format("the size {} is not a whole number", kv::json::dumps(size)));
    return fmt::format("Korvane update|{}|{}|{}|{}", kv::text::strip(text_form(version)),
                       kv::text::lower(kv::text::strip(text_form(sha256))), *n,
                       kv::text::strip(text_form(file)));
}

std::string _encoded(std::string_view message, const std::string& n_hex) {
    const Bn n = from_hex(n_hex);
    const std::size_t k = n ? static_cast<std::size_t>(BN_num_bytes(n.get())) : 0;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest);
    std::string block;
    block.push_back('\x00');
    block.push_back('\x01');
    // The fixed parts take 35 bytes: 00 01 before the filler, 00 after it and 32 of digest. A
    // 256-byte modulus gets 221 bytes of FF. The leading 00 keeps the block, read as a number,
    // below the modulus. With k of 35 or less there is no filler.
    if (k > 35) block.append(k - 35, '\xff');
    block.push_back('\x00');
    block.append(reinterpret_cast<const char*>(digest), sizeof digest);
    return block;
}

// Computes block^d mod n with the caller's key pair, never the stored one. An unreadable key
// throws std::invalid_argument, a failed computation std::runtime_error.
std::string sign(std::string_view message, const std::string& n_hex, const std::string& d_hex) {
    const Bn n = from_hex(n_hex), d = from_hex(d_hex);
    if (!n || !d) throw std::invalid_argument("the signing key is not a pair of hexadecimal numbers");
    const std::string block = _encoded(message, n_hex);
    Bn m(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()),
                   nullptr));
    Bn s(BN_new());
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!m || !s || !ctx || BN_mod_exp(s.get(), m.get(), d.get(), n.get(), ctx.get()) != 1)
        throw std::runtime_error("the signature could not be computed");
    return to_hex(s.get());
}

bool verify(std::string_view message, std::string_view signature_hex) {
    return verify(message, signature_hex, PUBLIC_N(), PUBLIC_E());
}

bool verify(std::string_view message, std::string_view signature_hex, const std::string& n_hex,
            unsigned long e) {
    const Bn n = from_hex(n_hex);
    if (!n || BN_is_zero(n.get())) return false;
    const Bn s = from_hex(kv::text::strip(signature_hex));
    // Only 1 to n-1 is accepted: s + n would give the same remainder, so without the upper bound
    // one signature could be written as several numbers.
    if (!s || BN_is_zero(s.get()) || BN_cmp(s.get(), n.get()) >= 0) return false;
    Bn exponent(BN_new()), m(BN_new());
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!exponent || !m || !ctx || BN_set_word(exponent.get(), e) != 1) return false;
    if (BN_mod_exp(m.get(), s.get(), exponent.get(), n.get(), ctx.get()) != 1) return false;
    const std::string block = _encoded(message, n_hex);
    Bn want(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()),
                      nullptr));
    // The whole block is compared, padding included, and as numbers, so its leading zero byte
    // plays no part.
    return want && BN_cmp(m.get(), want.get()) == 0;
}

}  // namespace kvbase::update_sign
