// The reading of English: what each sentence is about, by the grammar and the lexicon, against tables a
// careful reader wrote by hand, and the reading kept beside the plan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvbase/english.h"

namespace en = kvbase::english;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Row {
    long chunk = 0;
    std::string text, about;
};

std::vector<Row> rows_of(const fs::path& tsv) {
    std::vector<Row> rows;
    std::istringstream in(slurp(tsv));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t a = line.find('\t'), b = line.rfind('\t');
        if (a == std::string::npos || a == b) continue;
        rows.push_back({std::stol(line.substr(0, a)), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rows;
}

fs::path scripts_dir() { return fs::path(KV_SOURCE_DIR) / "tests" / "fixtures" / "scripts"; }

std::vector<fs::path> tables() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(scripts_dir()))
        if (e.path().string().ends_with(".about.tsv")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// What a sentence is about, as one text, the same way the hand-made tables write it.
std::string about_of(const en::Sentence& s) { return en::about_text(s); }

}  // namespace

TEST(English, EveryTableRowThroughTheOneReading) {
    ASSERT_TRUE(en::available());
    auto all = tables();
    ASSERT_FALSE(all.empty());
    for (const fs::path& tsv : all) {
        std::string stem = tsv.filename().string();
        stem = stem.substr(0, stem.size() - std::string(".about.tsv").size());
        fs::path script = tsv.parent_path() / (stem + ".txt");
        ASSERT_TRUE(fs::exists(script)) << script;
        std::vector<Row> rows = rows_of(tsv);
        en::Reading r = en::read_script(slurp(script));
        ASSERT_EQ(r.sentences.size(), rows.size()) << stem;
        std::size_t agree = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const en::Sentence& s = r.sentences[i];
            EXPECT_EQ(s.chunk, rows[i].chunk) << stem << ": " << s.text;
            EXPECT_EQ(s.text, rows[i].text) << stem;
            std::string got = about_of(s);
            if (got == rows[i].about) ++agree;
            else
                ADD_FAILURE() << stem << " row " << i + 1 << ": " << s.text << "\n  table: " << rows[i].about
                              << "\n  read:  " << got;
            // A thing said only in a likeness, an idiom or as a verb is never what a sentence is about.
            for (const std::string& a : s.about)
                EXPECT_EQ(std::find(s.idle.begin(), s.idle.end(), a), s.idle.end()) << stem << ": " << s.text;
        }
        double share = static_cast<double>(agree) / static_cast<double>(rows.size());
        std::printf("%s: %zu of %zu rows (%.1f%%)\n", stem.c_str(), agree, rows.size(), 100.0 * share);
    }
}
