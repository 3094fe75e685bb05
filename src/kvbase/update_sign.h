#pragma once
// The maker's signature over an update package: a short message naming the package's version, fingerprint,
// size and file, padded (block type 1 around the bare SHA-256 digest, no DigestInfo) and raised to the
// maker's private exponent. This copy carries only the public half, fixed when it is built; a build without
// one accepts no signature, so it never offers an update.
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace kvbase::update_sign {

using Json = kv::json::Json;

// The public key as lower-case hexadecimal digits ("" for none) and its exponent, fixed at build time.
std::string PUBLIC_N();
unsigned long PUBLIC_E();
// Tests sign with a throwaway key of their own and make this copy trust it.
void set_public_key_for_tests(const std::string& n_hex, unsigned long e);

// "Korvane update|<version>|<sha256>|<size>|<file>" as UTF-8 bytes, each field in its text form and trimmed,
// the fingerprint lower-cased, the size a whole number. Throws std::invalid_argument for a size that is text
// but no whole number.
std::string update_message(const Json& version, const Json& sha256, const Json& size, const Json& file);

// The padded block of `message` for the modulus `n_hex`, as big-endian bytes of the modulus's length.
std::string _encoded(std::string_view message, const std::string& n_hex);

// The signature (lower-case hex, no leading zeros) of `message` with the private exponent `d_hex`.
std::string sign(std::string_view message, const std::string& n_hex, const std::string& d_hex);

// Whether `signature_hex` is the maker's signature over `message`. Never throws: anything unreadable is
// false.
bool verify(std::string_view message, std::string_view signature_hex);
bool verify(std::string_view message, std::string_view signature_hex, const std::string& n_hex,
            unsigned long e);

// A value's text form as the feed and the signed message take it: a text as it is, a number as Python
// writes it, anything else "".
std::string text_form(const Json& v);
// A size as a whole number: a number's whole part, a text of digits (blanks, a sign) that number, absent,
// empty or 0 as 0. nullopt for a text that is no whole number.
std::optional<long long> whole_number(const Json& v);

}  // namespace kvbase::update_sign
