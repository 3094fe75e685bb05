// The page's files: served from STATIC_DIR only, by their real path.
#include <filesystem>

#include "common/fs.h"
#include "common/text.h"
#include "ui/core.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace fsys = std::filesystem;

const std::array<std::pair<const char*, const char*>, 6> TYPES = {{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "application/javascript; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".json", "application/json; charset=utf-8"},
    {".ico", "image/x-icon"},
}};

std::string STATIC_DIR() {
    return (fsys::path(ui::core::PRODUCT_DIR()) / "static").string();
}

// With `solo` set, only the first bare `<body>` is replaced; a page without that exact tag, such
// as one whose body already has attributes, comes back unchanged.
std::string index_page(const std::string& data, bool solo) {
    if (!solo) return data;
    const std::size_t at = data.find("<body>");
    if (at == std::string::npos) return data;
    std::string out = data;
    out.replace(at, 6, "<body class=\"solo\">");
    return out;
}

Response Handler::_static(const std::string& path) const {
    Response missing;
    missing.status = 404;
    missing.body = "Not found";
    missing.content_type = "text/plain; charset=utf-8";
    std::string name = path;
    if (name.empty() || name == "/") {
        name = "index.html";
    } else {
        // Leading slashes must go, because `root / name` with an absolute name would drop root.
        // "//app.js" becomes "app.js", while "//" becomes empty and ends as a 404.
        name = name.substr(name.find_first_not_of('/') == std::string::npos ? name.size()
                                                                            : name.find_first_not_of('/'));
        if (name.rfind("static/", 0) == 0) name = name.substr(7);
    }
    if (name.empty()) return missing;
    // The real path, links resolved, must lie inside the real page folder: a link in it that leads out of
    // it names nothing, as a ".." does.
    std::error_code ec;
    const fsys::path root = fsys::canonical(STATIC_DIR(), ec);
    if (ec) return missing;
    // The weak form accepts a name that does not exist, so a missing file gets as far as the
    // regular-file test below.
    const fsys::path file = fsys::weakly_canonical(root / name, ec);
    if (ec) return missing;
    const auto rel = file.lexically_relative(root);
    // With root /p/static, the file /p/other gives "../other" and is turned away by its first
    // part.
    if (rel.empty() || *rel.begin() == ".." || !fsys::is_regular_file(file, ec)) return missing;
    const auto bytes = kv::fs::read_bytes(file);
    if (!bytes)
        throw fsys::filesystem_error("the page file could not be read", file,
                                     std::make_error_code(std::errc::io_error));
    Response r;
    r.body = name == "index.html" ? index_page(*bytes, app->uninstall_only.load()) : *bytes;
    r.content_type = "application/octet-stream";
    const std::string ext = kv::text::lower(file.extension().string());
    for (const auto& [e, type] : TYPES)
        if (ext == e) r.content_type = type;
    return r;
}

}  // namespace ui::webapp
