#pragma once
// The upload-kit document: "Episode%d_YouTube_Kit.docx" in the episode folder, a word-processor
// document (Office Open XML, a zip archive) made from the episode's kit and chapters. Its main part
// "word/document.xml" opens with "Episode N - <title> | YouTube Upload Kit", so the episode's topic can be
// read back from it, and carries one "@@TS%d@@" token per chapter (index from 0) where the chapter
// timestamps tool writes the chapter times.
#include <filesystem>
#include <string>

#include "common/json.h"

namespace factory::build_kit {

using Json = kv::json::Json;

std::string kit_file_name(int number);

// The upload page's text as the kit document carries it: the description (its chapter lines the tokens
// "@@TS%d@@  <title>") and the thumbnail prompt, in the words every other reader of the kit gets.
struct UploadPage {
    std::string description;
    std::string prompt;
};
// The episode's topic is what follows "Episode N - " in the kit's label (else none).
UploadPage upload_page(const std::filesystem::path& ep_dir, const Json& kit, const Json& chapters);

// The text of "word/document.xml"; the sections "Upload page" and "Thumbnail prompt" follow the opening line
// when `page` has a description.
std::string document_xml(const Json& kit, const Json& chapters, int number, const UploadPage& page = {});

// Writes a .docx holding `document_xml` as its main part, through a temporary file and a rename.
// Throws std::runtime_error when the archive cannot be written.
void write_docx(const std::filesystem::path& path, const std::string& document_xml);

// Makes the kit document of an installed episode folder from its "kit.json" and "chapters.json" (the
// plan folder's copies when the folder has none) and the episode number of its map. Answers its path.
std::filesystem::path build(const std::filesystem::path& ep_dir, int number = 0);

}  // namespace factory::build_kit
