#pragma once
// The stand-in library's catalogue: what it holds, on which libraries, and which searches find it.
//
// A catalogue file is {"echo": n, "entries": [...]}; an entry:
//   "id"          a number (with "copies", the first of its run)
//   "libraries"   any of "pexels", "pixabay", "commons" (default the first two)
//   "kind"        "film", "animation" (films) or "photo", "illustration", "vector" (stills)
//   "words"       what it shows; a search finds it by them, and its pictures carry them
//   "tags"        default the words joined by ", "
//   "slug"        default the words joined by "-"
//   "category"    default "nature"
//   "seconds"     a film's length (default 4)
//   "widths"      a film's declared file widths (default 3840, 1920, 1280, 960)
//   "width"       a still's declared width (default 6000)
//   "licence", "terms"   on Commons (default "CC0" and "")
//   "same_as"     another entry's id: this one serves that one's bytes under its own id
//   "tiny"        its files are 4,000 bytes
//   "full"        a Pixabay still that offers its full-size addresses
//   "copies"      n entries with the ids id to id+n-1, each with its number as one more word
//   "size"        the file size its answers declare (default a nominal one from its length and width)
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stock {

inline constexpr double DEFAULT_SECONDS = 4.0;
inline constexpr int DEFAULT_STILL_WIDTH = 6000;
inline constexpr std::int64_t TINY_BYTES = 4000;

struct Entry {
    std::int64_t id = 0;
    std::vector<std::string> libraries;
    std::string kind;
    std::vector<std::string> words;
    std::string tags;
    std::string slug;
    std::string category = "nature";
    double seconds = DEFAULT_SECONDS;
    std::vector<int> widths;
    int width = DEFAULT_STILL_WIDTH;
    std::string licence = "CC0";
    std::string terms;
    std::optional<std::int64_t> same_as;
    bool tiny = false;
    bool full = false;
    std::optional<std::int64_t> size;

    bool still() const { return kind == "photo" || kind == "illustration" || kind == "vector"; }
    bool on(const std::string& library) const;
    // The widest declared width.
    int widest() const;
    // The words as one text ("beech wood").
    std::string said() const;
    // The file size the answers declare.
    std::int64_t declared_size(int file_width) const;
};

struct Catalogue {
    int echo = 0;
    std::vector<Entry> entries;

    const Entry* find(std::int64_t id) const;
};

// Reads a catalogue file; nothing, with the reason in `why`, when it cannot be read or an entry is unsound.
std::optional<Catalogue> load_catalogue(const std::filesystem::path& file, std::string* why);

// The words a search asks for: the lower-cased runs of a to z, less the small words.
std::vector<std::string> query_words(const std::string& query);
// Every asked word is one of the entry's words, tag words or slug pieces, as it is or with a final "s" added
// or taken off.
bool matches(const Entry& entry, const std::vector<std::string>& asked);

// The items a search that found nothing is answered with: `count` entries made of its own words, their ids
// the same for the same library, kind and query whenever asked.
std::vector<Entry> echo_entries(const std::string& library, const std::string& kind, const std::string& query,
                                const std::string& category, int count);

}  // namespace stock
