#include "common/zip.h"

namespace kv::zip {

std::optional<std::vector<Member>> list(const std::filesystem::path&, std::string* why) {
    if (why) *why = "not built yet";
    return std::nullopt;
}
std::optional<std::string> read_member(const std::filesystem::path&, const std::string&, std::uint64_t,
                                       std::string* why) {
    if (why) *why = "not built yet";
    return std::nullopt;
}

}  // namespace kv::zip
