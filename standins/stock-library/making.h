#pragma once
// The stand-in library's files, made with ffmpeg the first time they are asked for and kept in its cache:
// films as H.264 clips (Commons files as WebM), stills and thumbnails as JPEGs, each showing its entry's
// words in the word strip (seen/strip.h) and saying them in its metadata ("words: ..."), so the picture
// judge stand-in sees what the clip was found for. The same entry gives the same bytes on every start.
#include <filesystem>
#include <string>

#include "catalogue.h"

namespace stock {

inline constexpr int CLIP_WIDTH = 480;
inline constexpr int CLIP_HEIGHT = 270;
inline constexpr int CLIP_FPS = 24;
inline constexpr int STILL_WIDTH = 960;
inline constexpr int STILL_HEIGHT = 540;
inline constexpr int THUMB_WIDTH = 320;
inline constexpr int THUMB_HEIGHT = 180;

enum class Form { Clip, Webm, Still, Thumb };

struct Made {
    std::filesystem::path path;  // empty when the making failed
    std::string error;
    bool made = false;  // this call made it (it was not in the cache)
};

// The file of `entry` in `form` under `cache`, made when missing. One maker per file: a second asker waits
// for the first, and a file appears under its name only when whole.
Made make_file(const std::filesystem::path& cache, const Entry& entry, Form form);

// A film of a few seconds as small as a film can be (about 3 kB), made once under `cache`: the head of the
// padded films that stand for clips of an exact size. Empty when ffmpeg cannot make it.
std::string small_film(const std::filesystem::path& cache, std::string* error = nullptr);

// The picture source a file is drawn from: one of ffmpeg's test patterns or a colour, chosen by the id.
std::string lavfi_source(std::int64_t id, int width, int height, double seconds);

// A JPEG with a comment segment holding `text` near its start.
std::string with_comment(const std::string& jpeg, const std::string& text);

}  // namespace stock
