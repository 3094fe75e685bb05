/*
 * Builds a Word document from an episode's kit and chapter data and puts it in the episode folder.
 * build reads the JSON, upload_page composes the description and the thumbnail prompt,
 * document_xml lays it all out as bold headings and plain paragraphs, and write_docx packs the XML
 * with the two fixed parts a .docx needs. Chapter lines carry numbered tokens where their times
 * belong.
 */
#include "factory/build_kit.h"

#include <zip.h>

#include <fmt/format.h>

#include <stdexcept>

#include "common/fs.h"
#include "common/re.h"
#include "factory/visual_map.h"
#include "kvbase/kit_text.h"

namespace factory::build_kit {
namespace stdfs = std::filesystem;

namespace {

// The part name here must stay equal to the member name in write_docx (there without the leading
// slash), or the main document has no type of its own.
const char* const CONTENT_TYPES =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// Leads a reader from the package root to the main document; the target must match the member name
// in write_docx as well.
const char* const PACKAGE_RELS =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// Makes raw text fit for XML. Control characters other than tab become a space, newlines included,
// so "a\nb" comes out as "a b"; text that needs several lines has to be split into paragraphs by
// the caller.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Without the cast, where char is signed, the bytes of a multi-byte UTF-8
                // character would be negative and turn into spaces.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                    out.push_back(c);
                else
                    out.push_back(' ');
        }
    }
    return out;
}

// Escapes `text` itself, so callers pass it raw; escaping beforehand would show the entities on
// the page. The preserve attribute keeps leading and trailing spaces.
std::string paragraph(const std::string& text, bool bold = false) {
    std::string run = bold ? "<w:rPr><w:b/></w:rPr>" : "";
    return "<w:p><w:r>" + run + "<w:t xml:space=\"preserve\">" + escape(text) + "</w:t></w:r></w:p>";
}

// A string comes out bare, without the quotes dumps would give it, null as empty text, and other
// values as their JSON text.
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return kv::json::dumps(v);
}

// An array gives one line per element, blank ones included, and another value a single line. Null,
// "" and [] give none, which lets document_xml leave out the heading.
std::vector<std::string> lines_of(const Json& v) {
    std::vector<std::string> out;
    if (v.is_array()) {
        for (const auto& e : v) out.push_back(text_of(e));
    } else if (!v.is_null() && !(v.is_string() && v.get<std::string>().empty())) {
        out.push_back(text_of(v));
    }
    return out;
}

// A chapter's line with the token the chapter times tool replaces by its time.
std::string chapter_token_line(const Json& chapter, std::size_t i) {
    // A chapter that is no object still gets its token, with an empty title, so token numbers
    // follow array positions from 0: "Dusk" at index 2 gives "@@TS2@@  Dusk".
    const std::string title = chapter.is_object() ? text_of(chapter.value("title", Json(""))) : "";
    return fmt::format("@@TS{}@@  {}", i, title);
}

// "Episode N - title": the kit's label when it has that form, else one made from it.
std::string heading_label(const Json& kit, int number) {
    // With number 7, the label "Owls" gives "Episode 7 - Owls", while "Episode 3 - Owls" is kept
    // as it stands. An empty label falls back to the recommended title, then to "untitled".
    std::string label = kit.is_object() ? text_of(kit.value("epLabel", Json(""))) : "";
    if (label.rfind("Episode ", 0) == 0) return label;
    std::string title = label;
    if (title.empty() && kit.is_object()) title = text_of(kit.value("titleRecommended", Json("")));
    if (title.empty()) title = "untitled";
    return fmt::format("Episode {} - {}", number, title);
}

}  // namespace

std::string kit_file_name(int number) {
    return fmt::format("Episode{}_YouTube_Kit.docx", number);
}

UploadPage upload_page(const stdfs::path& ep_dir, const Json& kit, const Json& chapters) {
    std::string topic;
    if (kit.is_object()) {
        static const kv::re::Pattern episode_label{R"(^Episode \d+ - )"};
        const std::string label = text_of(kit.value("epLabel", Json("")));
        // "Episode 12 - Owls" matches up to offset 13 and leaves "Owls"; a label of another form
        // leaves the topic empty.
        if (auto m = episode_label.match(label)) topic = label.substr(static_cast<std::size_t>(m->end()));
    }
    std::vector<std::string> lines;
    if (chapters.is_array())
        for (std::size_t i = 0; i < chapters.size(); ++i) lines.push_back(chapter_token_line(chapters[i], i));
    const stdfs::path plan = ep_dir / "plan";
    const kvbase::kit_text::UploadFields fields = kvbase::kit_text::fields_from_kit(kit);
    return {kvbase::kit_text::full_description(ep_dir, plan, topic, fields, lines),
            kvbase::kit_text::thumbnail_prompt(plan, topic, fields)};
}

std::string document_xml(const Json& kit, const Json& chapters, int number, const UploadPage& page) {
    std::string body;
    body += paragraph(heading_label(kit, number) + " | YouTube Upload Kit", true);
    if (!page.description.empty()) {
        body += paragraph("Upload page", true);
        std::string_view rest = page.description;
        // A closing newline would otherwise add an empty paragraph at the end.
        if (rest.ends_with('\n')) rest.remove_suffix(1);
        for (std::size_t start = 0;;) {
            const std::size_t end = rest.find('\n', start);
            // On the last line `end` is npos, and substr cuts the oversized count at the end of
            // the text. Blank lines stay as empty paragraphs: "a\n\nb" gives three.
            body += paragraph(std::string(rest.substr(start, end - start)));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        body += paragraph("Thumbnail prompt", true);
        body += paragraph(page.prompt);
    }
    // A key that is absent or has no lines adds neither heading nor text. The order of the calls
    // below is the order on the page.
    auto field = [&](const char* title, const char* key) {
        if (!kit.is_object() || !kit.contains(key)) return;
        auto lines = lines_of(kit[key]);
        if (lines.empty()) return;
        body += paragraph(title, true);
        for (const auto& l : lines) body += paragraph(l);
    };
    field("Title", "titleRecommended");
    field("Other titles", "titleAlts");
    field("Runtime", "runtime");
    field("Subjects", "creatures");
    field("Hook", "hook");
    field("Description", "body");
    field("The descent", "descentLine");
    // The upload page carries the chapter lines already; a second set of tokens would be filled twice and
    // pasted twice.
    if (page.description.empty() && chapters.is_array() && !chapters.empty()) {
        body += paragraph("Chapters", true);
        for (std::size_t i = 0; i < chapters.size(); ++i)
            body += paragraph(chapter_token_line(chapters[i], i));
    }
    field("Hashtags", "hashtags");
    field("Tags", "tags");
    field("Thumbnail title", "thumbTitle");
    field("Thumbnail subject", "thumbSubject");
    field("Thumbnail palette", "thumbPalette");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

// Writes the archive under a temporary name beside the target and renames it only when complete,
// so a failure on the way leaves an earlier document as it was.
void write_docx(const stdfs::path& path, const std::string& xml) {
    stdfs::path tmp = path;
    tmp += ".kvtmp";
    std::error_code ec;
    stdfs::remove(tmp, ec);
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        throw std::runtime_error(fmt::format("{} cannot be created (libzip error {})", tmp.string(), err));
    struct Member {
        const char* name;
        const std::string* data;
    };
    // The zip sources below point into these strings and into `xml` without copying them, and
    // libzip reads them only in zip_close, so they must live until then.
    const std::string types = CONTENT_TYPES, rels = PACKAGE_RELS;
    const Member members[] = {
        {"[Content_Types].xml", &types}, {"_rels/.rels", &rels}, {"word/document.xml", &xml}};
    for (const auto& m : members) {
        zip_source_t* src = zip_source_buffer(z, m.data->data(), m.data->size(), 0);
        zip_int64_t i = src ? zip_file_add(z, m.name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            // libzip takes over the source only when the add succeeds, so a failed one is freed
            // here. The error text is copied before the discard, which frees `z`.
            if (src) zip_source_free(src);
            std::string why = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error(fmt::format("{} cannot be written: {}", path.string(), why));
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
    }
    // Compression and writing happen in this call. On failure the archive stays open and has to be
    // discarded.
    if (zip_close(z) != 0) {
        std::string why = zip_strerror(z);
        zip_discard(z);
        stdfs::remove(tmp, ec);
        throw std::runtime_error(fmt::format("{} cannot be written: {}", path.string(), why));
    }
    // Both names are in one folder, so the rename replaces an existing document in one step.
    stdfs::rename(tmp, path);
}

stdfs::path build(const stdfs::path& ep_dir, int number) {
    // Zero or less means the caller does not know the number; the visual map's "episode" is used
    // then, and a map without one still ends in the error below.
    if (number <= 0) {
        auto map = visual_map::load_map(ep_dir);
        if (map) number = map->value("episode", 0);
    }
    if (number <= 0) throw std::runtime_error("the episode number is not known (no visual_map.json)");
    auto read = [&](const char* name, Json empty) {
        // The episode folder comes before its plan folder, and the first copy that loads wins.
        // When neither does, the empty value stands in and the document is made without that data.
        for (const stdfs::path& p : {ep_dir / name, ep_dir / "plan" / name}) {
            auto r = kv::json::try_load(p, {kv::json::Bom::allow});
            if (r) return r.value;
        }
        return empty;
    };
    Json kit = read("kit.json", Json::object());
    Json chapters = read("chapters.json", Json::array());
    stdfs::path target = ep_dir / kit_file_name(number);
    write_docx(target, document_xml(kit, chapters, number, upload_page(ep_dir, kit, chapters)));
    return target;
}

}  // namespace factory::build_kit
