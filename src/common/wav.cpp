#include "common/wav.h"

namespace kv::wav {

std::optional<Info> probe(const std::filesystem::path&, std::string* why) {
    if (why) *why = "not built yet";
    return std::nullopt;
}
std::optional<Audio> read(const std::filesystem::path&, std::string* why) {
    if (why) *why = "not built yet";
    return std::nullopt;
}
double duration_seconds(const std::filesystem::path&) { return -1.0; }
bool write(const std::filesystem::path&, const Audio&, std::string* why) {
    if (why) *why = "not built yet";
    return false;
}

}  // namespace kv::wav
