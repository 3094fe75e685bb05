#pragma once
#include <string>
#include <string_view>

namespace kv::rsa {

// True when `signature` is a valid RSA PKCS#1 v1.5 signature over the SHA-256 digest of `message` by the key
// in `public_key_pem` (a "PUBLIC KEY" or "RSA PUBLIC KEY" PEM block). False otherwise, `why` saying why.
bool verify_sha256(std::string_view public_key_pem, std::string_view message, std::string_view signature,
                   std::string* why = nullptr);

}  // namespace kv::rsa
