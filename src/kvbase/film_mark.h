#pragma once
// The film a QA verdict judged: its size, time stamp and SHA-256, written by the gate as one line of the
// verdict file and read back by everything that takes a PASS as proof. A PASS counts only for the film it
// names; a film replaced or changed after the gate is no longer the judged one. A library of its own, so the
// gate and the pipeline's readers share the line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kvbase::film_mark {

// What every reader says of a PASS verdict whose film is no longer the one in the episode.
inline constexpr std::string_view CHANGED = "the film changed after the QA gate: run the render again";

struct FilmMark {
    long long size = 0;
    std::string modified;  // "YYYY-MM-DD HH:MM:SS.nnnnnnnnn UTC"
    std::string sha256;    // lowercase hex
    // Where and when the gate found it: "<device>:<inode>:<change time>"; a file that still stands there
    // unchanged since is the same film without hashing it again (the change time cannot be set back).
    std::string file;
};

// The mark of the file at `film`: its size, modification time and SHA-256, streamed. Nothing when it cannot
// be read (`why` says why). Never throws.
std::optional<FilmMark> mark_of(const std::filesystem::path& film, std::string* why = nullptr);

// The verdict's line: "film: <name>  <size> bytes  modified <time>  sha256 <hex>  file <dev>:<ino>:<ctime>".
std::string mark_line(std::string_view name, const FilmMark& mark);

// The mark in a verdict's text (its "film:" line); nothing when it holds none that reads.
std::optional<FilmMark> read_mark(std::string_view verdict_text);

// Whether the file at `film` is the film `mark` names: its size, then the same file unchanged since the gate
// (device, inode, modification and change times), else its SHA-256. A file's digest is kept for as long as
// the file's identity stays, so a reader asked again and again hashes a film once. Never throws.
bool is_marked(const FilmMark& mark, const std::filesystem::path& film);

}  // namespace kvbase::film_mark
