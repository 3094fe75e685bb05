/*
 * Loads a catalogue of media entries from JSON, decides which entries fit a search, and makes up
 * entries from a query. load_catalogue has read_entry check each item, multiplies those with
 * copies, and gives up on the whole file at the first error. Queries and entry texts are cut into
 * words by the same function, so matches compares like with like. Loaded and made-up entries both
 * pass through fill_defaults, which derives tags and slug from the words.
 */
#include "catalogue.h"

#include <algorithm>
#include <set>

#include "common/json.h"

namespace stock {
namespace {

using kv::json::Json;

const std::set<std::string> SMALL_WORDS = {"the", "a",   "an",   "of", "in",   "at",   "on",    "and", "with",
                                           "by",  "for", "from", "to", "into", "over", "under", "near"};
const std::set<std::string> KINDS = {"film", "animation", "photo", "illustration", "vector"};
const std::set<std::string> LIBRARIES = {"pexels", "pixabay", "commons"};
const std::vector<int> DEFAULT_WIDTHS = {3840, 1920, 1280, 960};
// Echo ids stay clear of any catalogue's own.
constexpr std::uint64_t ECHO_BASE = 900000000;
constexpr std::uint64_t ECHO_SPAN = 90000000;

// Any byte other than an ASCII letter ends a run, digits and accented letters included:
// "Beech-wood 2" gives "beech" and "wood".
std::vector<std::string> runs(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (l >= 'a' && l <= 'z') {
            cur += l;
        } else if (!cur.empty()) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string joined(const std::vector<std::string>& words, const std::string& glue) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : glue) + w;
    return out;
}

// Written out here because the value of std::hash is left to each implementation, while the echo
// ids built on this must stay the same from run to run.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Needs e.words to be set, since tags and slug are made from them. Empty counts as not given, so
// an entry with "tags": "" gets the default too.
void fill_defaults(Entry& e) {
    if (e.libraries.empty()) e.libraries = {"pexels", "pixabay"};
    if (e.tags.empty()) e.tags = joined(e.words, ", ");
    if (e.slug.empty()) e.slug = joined(e.words, "-");
    if (e.widths.empty()) e.widths = DEFAULT_WIDTHS;
}

// A member of the wrong type is treated like an absent one. Passing a field's present value as the
// fallback keeps its default.
std::string text_member(const Json& j, const char* key, const std::string& fallback = "") {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// On failure `e` may be half filled, so the caller must drop it. The id is read first because the
// later messages name it.
bool read_entry(const Json& j, Entry& e, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!j.is_object()) return fail("an entry is not an object");
    if (!j.contains("id") || !j["id"].is_number_integer()) return fail("an entry has no numeric \"id\"");
    e.id = j["id"].get<std::int64_t>();
    const std::string at = " (entry " + std::to_string(e.id) + ")";
    e.kind = text_member(j, "kind");
    if (!KINDS.count(e.kind)) return fail("unknown \"kind\"" + at);
    if (!j.contains("words") || !j["words"].is_array() || j["words"].empty())
        return fail("no \"words\"" + at);
    for (const auto& w : j["words"]) {
        if (!w.is_string()) return fail("a word is not a text" + at);
        e.words.push_back(w.get<std::string>());
    }
    if (j.contains("libraries")) {
        if (!j["libraries"].is_array()) return fail("\"libraries\" is not a list" + at);
        for (const auto& l : j["libraries"]) {
            if (!l.is_string() || !LIBRARIES.count(l.get<std::string>())) return fail("unknown library" + at);
            e.libraries.push_back(l.get<std::string>());
        }
    }
    e.tags = text_member(j, "tags");
    e.slug = text_member(j, "slug");
    e.category = text_member(j, "category", e.category);
    e.licence = text_member(j, "licence", e.licence);
    e.terms = text_member(j, "terms");
    if (j.contains("seconds") && j["seconds"].is_number()) e.seconds = j["seconds"].get<double>();
    // This also holds for stills, which pass with the default of 4 unless the file sets a value
    // out of range.
    if (e.seconds <= 0 || e.seconds > 60) return fail("\"seconds\" out of range" + at);
    // Widths that are not positive whole numbers are skipped; if none remain, fill_defaults puts
    // in the standard list.
    if (j.contains("widths") && j["widths"].is_array())
        for (const auto& w : j["widths"])
            if (w.is_number_integer() && w.get<int>() > 0) e.widths.push_back(w.get<int>());
    if (j.contains("width") && j["width"].is_number_integer()) e.width = j["width"].get<int>();
    if (j.contains("same_as") && j["same_as"].is_number_integer())
        e.same_as = j["same_as"].get<std::int64_t>();
    if (j.contains("size") && j["size"].is_number_integer()) e.size = j["size"].get<std::int64_t>();
    e.tiny = kv::json::truthy(kv::json::member(&j, "tiny"));
    e.full = kv::json::truthy(kv::json::member(&j, "full"));
    fill_defaults(e);
    return true;
}

}  // namespace

bool Entry::on(const std::string& library) const {
    return std::find(libraries.begin(), libraries.end(), library) != libraries.end();
}

int Entry::widest() const {
    if (still()) return width;
    return widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
}

std::string Entry::said() const {
    return joined(words, " ");
}

// A size given in the catalogue wins even over `tiny`. Otherwise a 16:9 picture is assumed: a film
// 1920 wide and 4 seconds long gives 1920 * 1080 * 4 / 8 = 1,036,800 bytes, and a still counts as
// one second.
std::int64_t Entry::declared_size(int file_width) const {
    if (size) return *size;
    if (tiny) return TINY_BYTES;
    // About what a library's file of that width and length weighs.
    const double height = file_width * 9.0 / 16.0;
    const double seconds_ = still() ? 1.0 : seconds;
    return static_cast<std::int64_t>(file_width * height * seconds_ / 8.0);
}

// The pointer leads into `entries` and is no longer valid once that vector grows or the catalogue
// goes away.
const Entry* Catalogue::find(std::int64_t id) const {
    for (const auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

std::optional<Catalogue> load_catalogue(const std::filesystem::path& file, std::string* why) {
    auto loaded = kv::json::try_load(file);
    if (!loaded.ok()) {
        if (why) *why = "cannot read " + file.string() + ": " + loaded.error;
        return std::nullopt;
    }
    const Json& j = loaded.value;
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
        if (why) *why = file.string() + " has no \"entries\" list";
        return std::nullopt;
    }
    Catalogue c;
    if (j.contains("echo") && j["echo"].is_number_integer()) c.echo = std::max(0, j["echo"].get<int>());
    // Holds the ids of copies as well: an entry with id 100 and 3 copies takes 100 to 102, so
    // another entry with id 102 makes the load fail.
    std::set<std::int64_t> ids;
    for (const auto& item : j["entries"]) {
        Entry e;
        if (!read_entry(item, e, why)) return std::nullopt;
        int copies = 1;
        if (item.contains("copies") && item["copies"].is_number_integer()) copies = item["copies"].get<int>();
        // A count of zero or less still gives one entry, without a number added.
        for (int k = 0; k < std::max(1, copies); ++k) {
            Entry copy = e;
            if (copies > 1) {
                copy.id = e.id + k;
                copy.words.push_back(std::to_string(k + 1));
                // read_entry has already filled tags and slug from the words without the number,
                // so they are made again unless the file gives its own. The second copy of
                // "beech", "wood" gets the slug "beech-wood-2".
                if (!item.contains("tags")) copy.tags = joined(copy.words, ", ");
                if (!item.contains("slug")) copy.slug = joined(copy.words, "-");
            }
            if (!ids.insert(copy.id).second) {
                if (why) *why = "the id " + std::to_string(copy.id) + " is used twice";
                return std::nullopt;
            }
            c.entries.push_back(std::move(copy));
        }
    }
    // Checked only after all entries are in, so an entry may name one that stands later in the
    // file.
    for (const auto& e : c.entries)
        if (e.same_as && !c.find(*e.same_as)) {
            if (why) *why = "entry " + std::to_string(e.id) + " is the same as an entry not in the catalogue";
            return std::nullopt;
        }
    return c;
}

std::vector<std::string> query_words(const std::string& query) {
    std::vector<std::string> out;
    for (auto& w : runs(query))
        if (!SMALL_WORDS.count(w)) out.push_back(w);
    return out;
}

// With no asked words every entry matches, since no word can fail. Numbers added to copies are not
// searchable, as runs drops digits, so copies with the same words are found together.
bool matches(const Entry& entry, const std::vector<std::string>& asked) {
    std::set<std::string> known;
    for (const auto& text : entry.words)
        for (auto& w : runs(text)) known.insert(w);
    for (auto& w : runs(entry.tags)) known.insert(w);
    for (auto& w : runs(entry.slug)) known.insert(w);
    for (const auto& w : asked) {
        bool found = known.count(w) || known.count(w + "s");
        // "trees" finds "tree" here, and "tree" finds "trees" above. Other plurals are not tried:
        // "leaves" does not find "leaf".
        if (!found && w.size() > 1 && w.back() == 's') found = known.count(w.substr(0, w.size() - 1)) > 0;
        if (!found) return false;
    }
    return true;
}

std::vector<Entry> echo_entries(const std::string& library, const std::string& kind, const std::string& query,
                                const std::string& category, int count) {
    std::vector<Entry> out;
    std::vector<std::string> words = query_words(query);
    // A query of small words alone, such as "of the", keeps them here; one without any ASCII
    // letters ends up as "footage". So an entry always has words for its tags and slug.
    if (words.empty()) words = runs(query);
    if (words.empty()) words = {"footage"};
    // The query goes in as typed, so "Tree" and "tree" get different ids, while category plays no
    // part. The base lies between 900,000,000 and 989,999,999, and the entries count up from it.
    const std::uint64_t base = ECHO_BASE + fnv1a(library + "|" + kind + "|" + query) % ECHO_SPAN;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.id = static_cast<std::int64_t>(base) + i;
        e.libraries = {library};
        e.kind = kind;
        e.words = words;
        if (!category.empty()) e.category = category;
        fill_defaults(e);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace stock
