// The folder picker: starting points, one folder's listing by kind, and what is left out.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/machine.h"
#include "ui/refusal.h"

namespace {

namespace fs = std::filesystem;
namespace machine = ui::machine;
using kv::json::Json;
using kv_test::spit;

// Folders get a trailing slash, so one string shows both name and kind; the root folder therefore
// reads as two slashes.
std::vector<std::string> names(const Json& listing) {
    std::vector<std::string> out;
    for (const Json& e : listing["entries"]) out.push_back(e["name"].get<std::string>() + (e["dir"].get<bool>() ? "/" : ""));
    return out;
}

TEST(MachineBrowse, the_pickers_table) {
    kv_test::TempDir tmp("kv-machine-browse");
    const fs::path f = tmp.path / "pick";
    // Four bytes each, which is the size expected for A.mp3 below. The mixed-case endings show
    // that case is ignored when matching a kind.
    for (const char* file : {"b.WAV", "A.mp3", "notes.txt", ".hidden.wav"}) spit(f / file, "1234");
    // Left out of every listing, although the hidden sound file is listed.
    fs::create_directories(f / ".git");
    fs::create_directories(f / "Music");
    ::mkfifo((f / "x.wav").c_str(), 0600);
    // The name is not valid UTF-8, and it must be missing from the audio listing like the pipe
    // above, whose ending alone would fit.
    spit(f / std::string("bad\xff.wav"), "x");

    {
        kv_test::EnvVar home("HOME", f.string());
        // A path of blanks counts as empty, and both give the starting points.
        for (const std::string blank : {"", "   "}) {
            const Json roots = machine::browse(blank);
            EXPECT_EQ(roots, (Json{{"path", ""}, {"up", ""},
                                   {"entries", Json::array({Json{{"name", "Home (pick)"}, {"path", f.string()}, {"dir", true}},
                                                            Json{{"name", "/"}, {"path", "/"}, {"dir", true}}})},
                                   {"roots", true}}));
        }
        // A home folder that does not exist is dropped, leaving only the root.
        kv_test::EnvVar gone("HOME", (tmp.path / "nobody").string());
        EXPECT_EQ(names(machine::browse("")), (std::vector<std::string>{"//"}));
    }
    struct Case {
        std::string kind;
        std::vector<std::string> listed;
    };
    // Folders come first whatever the kind, and an unknown kind such as x lists nothing else.
    for (const Case& c : std::vector<Case>{{"audio", {"Music/", ".hidden.wav", "A.mp3", "b.WAV"}},
                                           {"text", {"Music/", "notes.txt"}},
                                           {"x", {"Music/"}}}) {
        // Blanks around the path are trimmed, so the path handed back is the bare one.
        const Json listing = machine::browse("  " + f.string() + "  ", c.kind);
        EXPECT_EQ(names(listing), c.listed) << c.kind;
        EXPECT_EQ(listing["path"], f.string());
        EXPECT_EQ(listing["up"], tmp.path.string());
        EXPECT_EQ(listing["roots"], false);
    }
    // Without a kind the listing is the audio one: Music is entry 0, .hidden.wav entry 1 and A.mp3
    // entry 2.
    const Json audio = machine::browse(f.string());
    EXPECT_EQ(audio["entries"][2], (Json{{"name", "A.mp3"}, {"path", (f / "A.mp3").string()}, {"dir", false}, {"bytes", 4}}));
    // Relative, against the working folder; "/" itself and a folder under it.
    const fs::path here = fs::current_path();
    // The working folder belongs to the whole process, so it is put back right after the one
    // relative lookup.
    fs::current_path(tmp.path);
    EXPECT_EQ(machine::browse("pick", "x")["path"], f.string());
    fs::current_path(here);
    // The root's parent is the empty path, which leads back to the starting points.
    EXPECT_EQ(machine::browse("/", "x")["up"], "");
    EXPECT_EQ(machine::browse("/tmp", "x")["up"], "/");
    // A file and a missing path are refused with the same words.
    for (const fs::path& nothing : {f / "notes.txt", f / "missing"}) {
        try {
            machine::browse(nothing.string());
            ADD_FAILURE() << nothing;
        } catch (const ui::Refusal& r) {
            EXPECT_EQ(std::string(r.what()), "there is no folder at " + nothing.string());
        }
    }
    EXPECT_EQ(machine::drives(), (std::vector<std::string>{"/"}));
}

}  // namespace
