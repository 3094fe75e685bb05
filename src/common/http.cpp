#include "common/http.h"

namespace kv::http {
namespace {
Response stub() {
    Response r;
    r.error = Error::Protocol;
    r.reason = "not built yet";
    return r;
}
}  // namespace

void Headers::add(std::string name, std::string value) { items_.emplace_back(std::move(name), std::move(value)); }
std::optional<std::string> Headers::get(std::string_view) const { return std::nullopt; }
std::vector<std::string> Headers::get_all(std::string_view) const { return {}; }
std::string Response::describe() const { return reason; }
void set_default_ca_file(const std::filesystem::path&) {}
std::filesystem::path default_ca_file() { return {}; }
Response get(const std::string&, const Options&) { return stub(); }
Response head(const std::string&, const Options&) { return stub(); }
Response post(const std::string&, std::string_view, std::string_view, const Options&) {
    return stub();
}
Response post_json(const std::string&, std::string_view, const Options&) { return stub(); }
DownloadResult download(const std::string&, const std::filesystem::path&, const Options&, const DownloadOptions&) {
    return {};
}

}  // namespace kv::http
