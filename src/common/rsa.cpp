#include "common/rsa.h"

namespace kv::rsa {

bool verify_sha256(std::string_view, std::string_view, std::string_view, std::string* why) {
    if (why) *why = "not built yet";
    return false;
}

}  // namespace kv::rsa
