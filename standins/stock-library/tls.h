#pragma once
// The stand-in library's own certificates: a throwaway authority and a certificate it signed for 127.0.0.1
// and localhost, kept in <cache>/tls (ca.pem, ca.key, server.pem, server.key). Clients trust the authority
// through EPISODE_CA_FILE, as a buyer behind a proxy that re-signs HTTPS would.
#include <filesystem>
#include <string>

namespace stock {

inline constexpr int CERT_DAYS = 30;
inline constexpr int CERT_RENEW_SECONDS = 86400;  // a set expiring within a day is made anew

struct Certificates {
    std::filesystem::path ca, server, key;
    std::string error;  // why they could not be made; the paths are empty then
};

// The set in `cache`/tls, made with the openssl command when missing or expiring. Two starts at once wait for
// each other, and a set appears only whole.
Certificates ensure_certificates(const std::filesystem::path& cache);

}  // namespace stock
