#pragma once
// What the stand-in judge "sees" in a picture: the words the stand-in stock library gave the clip it came
// from. Where they are looked for, in this order:
//   1. a JPEG comment (COM segment) in the picture beginning "words:" (the stock stand-in writes it into its
//      thumbnails);
//   2. the word strip drawn into the picture (seen/strip.h): the stock stand-in draws it into its clips, so
//      frames cut from them carry it too; with 1 the only sources for a picture sent inline as base64;
//   3. for a picture named by path: a text file beside it, the picture's path followed by ".words";
//   4. for a frame or tile cut from a pool clip (named by the clip's path relative to the clips folder with
//      every "/" as "__", then ".jpg" or "__tN.jpg", in a folder inside the clips folder): the clip's own
//      metadata, its "comment" tag beginning "words:" (read with ffprobe), or a file "<clip>.words" beside
//      it;
//   5. the picture's own file name: its runs of letters, without file extensions and tile marks.
// Words are separated by white space or commas; a leading "words:" is not one of them.
#include <optional>
#include <string>
#include <vector>

namespace judge {

// Words from a JPEG comment of the picture bytes, if it has one beginning "words:".
std::optional<std::vector<std::string>> comment_words(const std::string& jpeg);
std::vector<std::string> words_of_path(const std::string& path);
std::vector<std::string> words_of_image(const std::string& base64);
// The tile index of a tile file name ("...__t2.jpg" gives 2).
std::optional<int> tile_of(const std::string& path);
std::string base64_decode(const std::string& text);
std::vector<std::string> split_words(const std::string& text);

}  // namespace judge
