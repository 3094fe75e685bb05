// A pasted script's title, the topic it gives a new episode, and whether an episode already holds it.
#include "ui/paste/identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core_fixture.h"
#include "ui/paste/attach.h"

namespace {

using namespace ui::paste;
namespace fs = std::filesystem;

TEST(Identity, GenericNames) {
    const std::pair<std::string, bool> cases[] = {
        {"", false}, {"---", false}, {"\xCE\xB8\xCE\xAC\xCE\xBB\xCE\xB1\xCF\x83\xCF\x83\xCE\xB1", false},
        {"notes 2024-01-05", true}, {"untitled document 3", true}, {"Coral Reef Nights", false},
        {"script_v2", false}, {"My Script", true},
    };
    for (const auto& [name, generic] : cases) EXPECT_EQ(generic_name(name), generic) << name;
}

TEST(Identity, TitleLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"What Lies Below?\n\nCHUNK 1\nThe sea.", "What Lies Below"},
        {"  The Deep Sea:  \r\n", "The Deep Sea"},
        {"A quiet night.\nThe Real Title", ""},
        {"one two three four five six seven eight nine ten eleven\nShort Title", ""},
        {"Dr. Livingstone Goes North", ""},
        {"Wait...", ""},
        {"=== SCRIPT ===\nCHUNK 1\nThe sea.", "=== SCRIPT ==="},
        {"\n  \nchunk 1\nThe Open Sea\n", "The Open Sea"},
        {"CHUNK 1\nThe sea wakes. It glows.", ""},
        {"", ""},
        {"!!!", ""},
    };
    for (const auto& [text, title] : cases) EXPECT_EQ(title_line(text), title) << text;
}

TEST(Identity, Topics) {
    kv_test::TempDir dir("kv-topic");
    const std::string untitled = "CHUNK 1\nThe reef wakes at night when the tide turns slowly and the fish come.\n";
    const std::string first8 = "The reef wakes at night when the tide";
    auto file = [&](const std::string& name, const std::string& body) {
        kv_test::spit(dir.path / name, body);
        return (dir.path / name).string();
    };
    EXPECT_EQ(topic_from_script("", file("Coral_Reef_Nights - final draft 2.txt", untitled)), "Coral Reef Nights");
    for (const char* name : {"script.txt", "narration 3.txt", "Script 12.md", "script12.txt", "untitled document 3.txt"})
        EXPECT_EQ(topic_from_script("", file(name, untitled)), first8) << name;
    // The text wins over the file for the title and first words; the file's name still names it.
    EXPECT_EQ(topic_from_script("Deep Water\nCHUNK 1\nThe sea.", file("Other Name.txt", untitled)), "Deep Water");
    EXPECT_EQ(topic_from_script(untitled, file("Kelp Forests.txt", "Not This\n")), "Kelp Forests");
    const std::string long_title = std::string(45, 'a') + " " + std::string(45, 'b');
    EXPECT_EQ(topic_from_script(long_title + "\nCHUNK 1\nThe sea."), long_title.substr(0, 80));
    EXPECT_EQ(topic_from_script("", file(long_title + " x.txt", "")), long_title.substr(0, 80));
    EXPECT_EQ(topic_from_script(untitled), first8);
    EXPECT_EQ(topic_from_script("No chunks here at all, just a long first line of words.\nMore."),
              "No chunks here at all just a long");
    EXPECT_EQ(topic_from_script("... --- !!!"), "");
    const std::string greek = "CHUNK 1\n\xCE\xB8\xCE\xAC\xCE\xBB\xCE\xB1\xCF\x83\xCF\x83\xCE\xB1. \xCE\xBD\xCF\x8D\xCF\x87\xCF\x84\xCE\xB1.\n";
    EXPECT_EQ(topic_from_script(greek), "");
    EXPECT_EQ(topic_from_script("", file("Night Sea.txt", greek)), "Night Sea");
    EXPECT_EQ(topic_from_script("", (dir.path / "missing reef.txt").string()), "missing reef");
    // A FIFO is never opened: the name alone gives the topic.
    ASSERT_EQ(::mkfifo((dir.path / "Pipe Dream.txt").c_str(), 0600), 0);
    EXPECT_EQ(topic_from_script("", (dir.path / "Pipe Dream.txt").string()), "Pipe Dream");
}

TEST(Identity, ScriptWords) {
    const std::string base = "Title\nCHUNK 1\nIn 1914 the ship sailed. It was cold.\n\nCHUNK 2\nThe night came.";
    const std::vector<std::string> w = script_words(base);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front(), "In");
    EXPECT_EQ(script_words("CHUNK 1\nIn 1914 the ship sailed.\n\nCHUNK 2\nIt was cold.\n\nCHUNK 3\nThe night came."), w);
    EXPECT_EQ(script_words("CHUNK 1\nIn nineteen fourteen the ship sailed. It was cold.\nCHUNK 2\nThe night came."), w);
    EXPECT_EQ(script_words("```\n=== SCRIPT ===\n" + base + "\n=== SPANS ===\n[]\n```"), w);
    EXPECT_NE(script_words("CHUNK 1\nIn 1914 the ship sailed. It was Cold.\n\nCHUNK 2\nThe night came."), w);
    EXPECT_NE(script_words("CHUNK 1\nIn 1914, the ship sailed. It was cold.\n\nCHUNK 2\nThe night came."), w);
    EXPECT_EQ(script_words("Chunk 1\nThe sea.\n\nChunk 2\nThe sky."),
              (std::vector<std::string>{"Chunk", "one", "The", "sea.", "Chunk", "two", "The", "sky."}));
    EXPECT_TRUE(script_words("\n \n").empty());
    EXPECT_TRUE(script_words("", "/nonexistent/x.txt").empty());
    kv_test::TempDir dir("kv-words");
    kv_test::spit(dir.path / "big.txt", base + std::string(ATTACH_MAX_BYTES, ' '));
    EXPECT_TRUE(script_words("", (dir.path / "big.txt").string()).empty());
    kv_test::spit(dir.path / "s.md", "\xEF\xBB\xBF" + base);
    EXPECT_EQ(script_words("ignored", (dir.path / "s.md").string()), w);
}

TEST(Identity, SameScriptAs) {
    ui_test::Machine m;
    m.write_settings();
    const std::string script = "CHUNK 1\nThe reef wakes slowly at night.\n\nCHUNK 2\nThe tide turns in 1914.\n";
    for (int n : {1, 2, 3, 7}) kv_test::spit(m.ep(n) / "brief.json", "{}");
    attach_narration(m.world(), 7, "", script);
    attach_narration(m.world(), 3, "", script);
    attach_narration(m.world(), 2, "", "CHUNK 1\nSomething else entirely here.");
    fs::create_directories(m.ep(1));  // no narration at all
    EXPECT_EQ(same_script_as(m.world(), script), 3);
    EXPECT_EQ(same_script_as(m.world(), "The reef wakes slowly at night.\n\nThe tide turns in nineteen fourteen."), 3);
    EXPECT_EQ(same_script_as(m.world(), "CHUNK 1\nThe reef wakes slowly at night!"), 0);
    EXPECT_EQ(same_script_as(m.world(), "\n\n  \n"), 0);
}

}  // namespace
