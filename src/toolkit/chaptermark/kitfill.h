#pragma once
// The chapter times filled into the upload kit documents (Office Open XML: a ZIP archive whose main part
// word/document.xml carries one "@@TS%d@@" token per chapter), and the kit made again by the kit builder when
// no document has a token left.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace chaptermark {

// Members above this size make a document unreadable here.
inline constexpr std::uint64_t MEMBER_CAP = 64ULL << 20;

// The regular files directly in `ep_dir` whose name ends in "_youtube_kit.docx" in any letter case, less the
// owner files a word processor keeps ("~$..."), in ascending byte order of their names.
std::vector<std::filesystem::path> kit_documents(const std::filesystem::path& ep_dir);

// Fills the tokens of one document and prints its line; true when it was rewritten. Never throws: a fault
// prints its "could not update" line, leaves the document as it was, and gives false.
bool fill_docx(const std::filesystem::path& path, const std::vector<std::string>& times);

// Every kit document of the folder filled; how many were rewritten.
int fill_all(const std::filesystem::path& ep_dir, const std::vector<std::string>& times);

// After a first pass that filled nothing: the kit builder run once (when present and no rebuild happened
// in this process tree) and a second pass, or the line that says the text file is ready. Throws
// std::runtime_error when the builder cannot be started.
void rebuild(const std::filesystem::path& ep_dir, const std::vector<std::string>& times);

}  // namespace chaptermark
