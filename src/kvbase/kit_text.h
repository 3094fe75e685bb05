#pragma once
// The upload page's text: the film's whole description and the prompt for the image generator that makes
// its thumbnail. The interface's result panel, the front end's upload text file and the factory's kit
// document all take their words from here, so they say the same.
//
// The kit document builder runs on its own inside an episode folder, so this module stands alone: it reads
// files and JSON and uses nothing else of kvbase (its library links only kv_common).
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvbase::kit_text {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view LIKE_LINE =
    "If this helped you rest, a like and a subscribe help the channel make the next night. Tell us in the "
    "comments where you would like to go next.";
inline constexpr std::string_view HOW_TO_USE =
    "Play it at a low volume with the screen dimmed or off. If you wake in the night, start it again from "
    "any "
    "chapter. No headphones are needed.";
// The film's name, then the runtime phrase (empty, or ", <runtime> long").
inline constexpr std::string_view WHAT_IT_IS =
    "%s is a narrated sleep documentary%s: one calm voice over real footage, no music and no sudden sounds. "
    "The narration slows as the night goes on, so you can drift off at any point and let it play.";
// The openings of the body lines the planner writes from its own templates; the description leaves them
// out.
inline constexpr std::array<std::string_view, 2> OLD_BODY_OPENINGS = {"A slow night in",
                                                                      "Made to help you rest"};
inline constexpr std::size_t KEYWORDS_SHOWN = 20;
inline constexpr std::size_t PHRASES_SHOWN = 12;

inline constexpr std::string_view HEADING_SEE = "WHAT YOU WILL SEE";
inline constexpr std::string_view HEADING_CHAPTERS = "CHAPTERS";
inline constexpr std::string_view HEADING_HOW = "HOW TO USE THIS VIDEO";
inline constexpr std::string_view HEADING_KEYWORDS = "KEYWORDS";
inline constexpr std::string_view RUNTIME_PHRASE = ", %s long";
inline constexpr std::string_view LAST_RESORT_NAME = "this film";
inline constexpr std::string_view DEFAULT_SUBJECT = "the film's subject";
inline constexpr std::string_view DEFAULT_PALETTE = "deep blue and warm amber";
inline constexpr std::string_view FAINT_DETAIL = " Around it, faintly: %s.";
// Subject, detail (empty or beginning with a blank), palette, title.
inline constexpr std::string_view THUMBNAIL =
    "Cinematic 16:9 YouTube thumbnail for a calm sleep documentary, lit like a film poster. One subject, "
    "filling the left two thirds of the frame, sharp and close, eye-catching from a small screen: %s.%s "
    "Night: "
    "a single warm light source on the subject against deep, dark shadows; palette %s; high contrast, rich "
    "saturated colour, shallow depth of field, photorealistic, ultra-detailed, calm and inviting mood. The "
    "right third darker and simpler, left empty for a title. No people, no faces, no text, no letters, no "
    "logos, no watermark, no borders, no cartoon, no clutter. Then add the title in your editor, not in the "
    "image: \"%s\" - large bold white capitals with a soft dark outline, three to five words, top right.";

// What the upload page is written from, taken from a kit record.
struct UploadFields {
    std::string title;
    std::string hook;
    std::vector<std::string> body;
    std::string descent_line;
    std::string hashtags;
    std::string tags;
    std::string thumb_title;
    std::string thumb_subject;
    std::string thumb_palette;
};

// The JSON value of the first of `paths` that exists (empty paths passed over), or nothing when none
// exists or the first that does cannot be read or parsed (a byte-order mark is skipped).
std::optional<Json> read_json(const std::vector<std::filesystem::path>& paths);

// The picture judge's phrases for the film, each once, in the film's order: the meaning record's, else the
// reading record's by chunk number; at most `limit`.
std::vector<std::string> meaning_phrases(const std::filesystem::path& plan_dir,
                                         std::size_t limit = PHRASES_SHOWN);

// A value as lines: none for an absent value (nullptr or null), each item's text for a list, else the
// value's text alone.
std::vector<std::string> _lines(const Json* value);

// The fields of a kit record; every field empty for a kit that is not a mapping.
UploadFields fields_from_kit(const Json& kit);

// The title before its first "|", else the topic, else "this film".
std::string film_name(const UploadFields& fields, std::string_view topic);

// The whole description, ending in one line end. `chapters`: the chapter lines as the caller has them
// (time, a blank, title), placed as they are.
std::string full_description(const std::filesystem::path& ep_dir, const std::filesystem::path& plan_dir,
                             std::string_view topic, const UploadFields& fields = {},
                             const std::vector<std::string>& chapters = {});

// The thumbnail prompt, one line (the fields filled in may hold line ends of their own).
std::string thumbnail_prompt(const std::filesystem::path& plan_dir, std::string_view topic,
                             const UploadFields& fields = {});

}  // namespace kvbase::kit_text
