#include "common/json.h"

namespace kv::json {

ParseResult try_parse(std::string_view, const ParseOptions&) { return {Json(), "not implemented"}; }
Json parse(std::string_view text, const ParseOptions& options) {
    auto r = try_parse(text, options);
    if (!r) throw ParseError(r.error);
    return std::move(r.value);
}
ParseResult try_load(const std::filesystem::path&, const ParseOptions&) { return {Json(), "not implemented"}; }
Json load(const std::filesystem::path& path, const ParseOptions& options) {
    auto r = try_load(path, options);
    if (!r) throw ParseError(r.error);
    return std::move(r.value);
}
void dump_to(std::string& out, const Json& value, const DumpOptions&) { out += value.dump(); }
std::string dumps(const Json& value, const DumpOptions& options) {
    std::string out;
    dump_to(out, value, options);
    return out;
}

}  // namespace kv::json
