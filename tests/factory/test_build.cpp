// The factory program end to end: a plan folder of the demo's shape installs into its episode folder
// with the toolkit and the stamped values, the builder's gate refuses through its exit status, and a
// rebuild after a template changed installs the new template.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/fs.h"
#include "common/proc.h"
#include "common/wav.h"
#include "common/zip.h"
#include "factory/kv_write.h"
#include "factory/make_wrappers.h"
#include "kvbase/config.h"
#include "kvbase/steps.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace stdfs = std::filesystem;
namespace kw = factory::kv_write;
using kw::Json;

namespace {
// KV_TEST_DIR and KV_BINARY_DIR are paths fixed when the tests are compiled, so these constants do
// not depend on the folder the tests are started from.
const stdfs::path FIXTURE = stdfs::path(KV_TEST_DIR) / "fixtures" / "demo_plan";
const stdfs::path PROGRAM = stdfs::path(KV_BINARY_DIR) / "src" / "factory" / "kvfactory";
const stdfs::path BUILDER_DIR = stdfs::path(KV_BINARY_DIR) / "factory" / "builder";

// The build step's list of what a built episode folder holds.
const std::vector<std::string> INSTALLED = {
    "script.txt",  "spec.json",  "zones.json", "chapters.json", "visual_map",      "montager",
    "stockreel",   "voicetake",  "splitvoice", "submend",       "loudtune",        "releasecheck",
    "chaptermark", "matchgrade", "vram",       "test_vram",     "run_full_auto.sh"};

using kv_test::TempDir;

void write(const stdfs::path& p, const std::string& text, unsigned mode = 0644) {
    kv::fs::AtomicWriteOptions o;
    o.make_parents = true;
    o.mode = mode;
    kv::fs::atomic_write(p, text, o);
}

// A file that cannot be read gives the text "<missing>" in place of an empty optional, so a
// comparison with the expected text fails with a readable message.
std::string read(const stdfs::path& p) {
    return kv::fs::read_bytes(p).value_or("<missing>");
}

// Moves the file's date relative to the one it has, so a positive value puts it later. The
// fraction is cut off: a file dated 1000.7 and aged by 10 ends at 1010. Access and modification
// time get the same value.
void age(const stdfs::path& p, double seconds) {
    double t = kv::fs::mtime(p) + seconds;
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(t);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

// A workspace with Episode1/plan written the way the writer finishes a package, and a templates
// folder holding the toolkit programs built so far plus stand-ins for three of them.
struct Workspace {
    TempDir tmp;
    // The plan lies inside the episode folder (ws/Episode1/plan), while the templates lie beside
    // the workspace, so an install has to carry the tools from one tree to the other.
    stdfs::path ws, plan, ep, templates;
    std::vector<std::string> templated;  // the TOOLS entries that have a template

    // The order matters: the loose plan files are copied first, then write_package completes the
    // folder. The build program that build() starts is not among the copied names, so it has to
    // come from that call.
    Workspace() {
        ws = tmp.path / "ws";
        ep = ws / "Episode1";
        plan = ep / "plan";
        templates = tmp.path / "templates";
        kw::Package pkg = kw::read_package(FIXTURE, 1, std::size_t{2});
        for (const char* name : {"ep1_p1.txt", "ep1_p2.txt", "spans.json", "zones.json", "chapters.json",
                                 "kit.json", "footage_rules.json"})
            write(plan / name, read(FIXTURE / name));
        Json manifest =
            Json::parse(R"({"topic": "The Salt Marsh at Dusk", "episode_number": 1, "writer": "paste"})");
        // The builder folder is handed over here because the package's build program is later
        // started without arguments and gets nothing but the environment that run() sets.
        kw::write_package(plan, pkg, kw::Shape{}, Json::object(), manifest, BUILDER_DIR.string());
        kv::fs::ensure_dir(templates);
        for (const auto& name : factory::make_wrappers::TOOLS) {
            stdfs::path built = stdfs::path(KV_BINARY_DIR) / "src" / "toolkit" / name / name;
            if (name == "montager" || name == "stockreel" || name == "run_full_auto.sh")
                write(templates / name, "#!/bin/sh\necho " + name + "\n", 0755);
            else if (kv::fs::is_file(built))
                stdfs::copy_file(built, templates / name);
            else
                continue;
            // Reached only when a template was put in place, since the last branch continues the
            // loop. The tests use this list to work out which tools must be installed and which
            // must be reported as not installed yet.
            templated.push_back(name);
        }
    }

    // Starts a program with the workspace described by its environment. Subcommand options can
    // then be tested against these values: --root, for instance, has to win over EPISODE_ROOT.
    kv::proc::Completed run(std::vector<std::string> argv, const stdfs::path& cwd,
                            bool stdout_only = false) const {
        kv::proc::Options o;
        o.cwd = cwd;
        // Merged output lets a test look for error text in the same string as the normal output.
        // Separate output is needed where the exact text of standard output is compared.
        o.output = stdout_only ? kv::proc::Output::Separate : kv::proc::Output::Merged;
        o.env_changes["EPISODE_ROOT"] = ws.string();
        o.env_changes["EPISODE_TMPL"] = templates.string();
        o.env_changes["EPISODE_FFMPEG"] = "/usr/bin/ffmpeg";
        o.env_changes["EPISODE_TTS_SERVER"] = "http://127.0.0.1:7860";
        // An empty optional stands here instead of a text. The install test relies on it: it
        // expects the stamped values to have no EPISODE_WHISPER key at all.
        o.env_changes["EPISODE_WHISPER"] = std::nullopt;
        return kv::proc::run(argv, o, kv::proc::after(kv_test::WAIT_CEILING));
    }
    // The package's own build program, run in the plan folder with the environment alone.
    kv::proc::Completed build() const { return run({(plan / kw::BUILD_FILE).string()}, plan); }
};

// Trailing newlines are dropped first, otherwise the text after the last newline would be empty.
// "a\nb\n\n" gives "b", a text without a newline comes back whole, and an empty text stays empty.
std::string last_line(const std::string& out) {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    auto nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}
}  // namespace

TEST(Build, DemoPlanInstallsIntoItsEpisodeFolder) {
    Workspace w;
    auto r = w.build();
    ASSERT_EQ(r.code, 0) << r.output;
    for (const auto& name : INSTALLED) {
        bool expected = name.find('.') != std::string::npos || name == "visual_map" ||
                        std::find(w.templated.begin(), w.templated.end(), name) != w.templated.end();
        EXPECT_EQ(kv::fs::exists(w.ep / name), expected) << name;
    }
    // The summary line the build step keeps: the preflight's figures and what is not installed yet.
    std::string line = last_line(r.output);
    // rfind with position 0 can match at the very start only, so this is a prefix test. The rest
    // of the line varies with the tools that have been built and is checked in the loop below.
    EXPECT_EQ(
        line.rfind("montage preflight passed: coverage 6/6 subjects named in their own chunks, anchors 12/12 "
                   "chunks",
                   0),
        0u)
        << line;
    for (const auto& name : factory::make_wrappers::TOOLS) {
        bool templated = std::find(w.templated.begin(), w.templated.end(), name) != w.templated.end();
        if (name != "stampvars") {
            // The summary names a tool exactly when it had no template, so "not found" has to
            // equal "templated". The blank before the name keeps a search for " vram" from
            // matching inside " test_vram".
            EXPECT_EQ(line.find(" " + name) == std::string::npos, templated) << name;
        }
    }

    // The stamped values, as the toolkit programs read them: plain UTF-8 JSON, no byte-order mark.
    std::string vars_text = read(w.ep / "episode_vars.json");
    ASSERT_NE(vars_text.substr(0, 3), "\xef\xbb\xbf");
    Json vars = Json::parse(vars_text);
    // These are the values run() put into the environment of the build, which shows that they
    // travel from there into the stamped file.
    EXPECT_EQ(vars["STAMP"]["EPISODE_FFMPEG"], "/usr/bin/ffmpeg");
    EXPECT_EQ(vars["STAMP"]["EPISODE_TTS_SERVER"], "http://127.0.0.1:7860");
    EXPECT_EQ(vars["STAMP"]["EPISODE_TMPL"], w.templates.string());
    // A variable that is not set leaves no key behind, rather than a key with an empty value.
    EXPECT_FALSE(vars["STAMP"].contains("EPISODE_WHISPER"));
    // Both sides are parsed JSON, so the line breaks and indentation of the literal do not matter,
    // but the order of the array does.
    EXPECT_EQ(vars["ASSEMBLE_THEMES"], Json::parse(R"([{"name": "marsh scenery", "start": 1},
                                                        {"name": "tidal creeks", "start": 5},
                                                        {"name": "night marsh", "start": 9}])"));
    EXPECT_EQ(vars["THEMES"][1]["queries"], Json::parse(R"(["tidal creek aerial", "mudflats water"])"));
    EXPECT_EQ(vars["BAN_WORDS"], Json::parse(R"(["city", "traffic", "beach party"])"));
    EXPECT_EQ(vars["HOUR"], "dusk");
    EXPECT_EQ(vars["PIXABAY_CATEGORIES"], Json::parse(R"(["nature", "animals"])"));
    EXPECT_FALSE(vars.contains("WORLD"));

    // The plan's data files, and the map the toolkit reads.
    EXPECT_EQ(read(w.ep / "script.txt"), read(w.plan / "script.txt"));
    Json spec = kv::json::load(w.ep / "spec.json");
    // One row per chunk of the twelve-chunk fixture. The index counts from 0, so spec[4] below is
    // the row of chunk 5. The assertion stops the test before a shorter array is indexed.
    ASSERT_EQ(spec.size(), 12u);
    EXPECT_EQ(spec[4]["dir"], "c03_rising_tide");
    Json map = kv::json::load(w.ep / "visual_map.json");
    EXPECT_EQ(map["N_CHUNKS"], 12);
    EXPECT_EQ(map["episode"], 1);
    // The map repeats the rows of spec.json, so the two files must agree after a build.
    EXPECT_EQ(map["CREATURES"], spec);
    // Compared as JSON, so a different layout is accepted, whereas script.txt above has to match
    // byte for byte.
    EXPECT_EQ(kv::json::load(w.ep / "zones.json"), kv::json::load(w.plan / "zones.json"));
    EXPECT_TRUE(kv::fs::is_file(w.ep / "Episode1_YouTube_Kit.docx"));
    EXPECT_EQ(read(w.ep / "montager"), "#!/bin/sh\necho montager\n");
}

// The paragraphs of a kit document's main part, as text.
std::vector<std::string> paragraphs(const std::string& xml) {
    std::vector<std::string> out;
    // The search includes the closing bracket, so "<w:pPr>" is not taken for the start of a
    // paragraph.
    for (std::size_t p = xml.find("<w:p>"); p != std::string::npos; p = xml.find("<w:p>", p + 1)) {
        // If the closing tag is absent, end is npos and the length below exceeds what is left, so
        // substr clips it to the end of the text.
        const std::size_t end = xml.find("</w:p>", p);
        std::string text;
        bool in_tag = false;
        // The order of the three tests keeps both brackets out of the result: '<' switches copying
        // off before the character is looked at, '>' switches it on again afterwards.
        // "<w:t>Hook</w:t>" becomes "Hook".
        for (char c : xml.substr(p, end - p)) {
            if (c == '<') in_tag = true;
            if (!in_tag) text.push_back(c);
            if (c == '>') in_tag = false;
        }
        // The ampersand has to come last. The escaped text "&amp;lt;" must become "&lt;"; with the
        // ampersand first, the next pass would turn it into "<". Moving on by to.size() keeps a
        // replaced character from being looked at again, so "&amp;amp;" is decoded once, to
        // "&amp;".
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                       {"&gt;", ">"},
                                       {"&quot;", "\""},
                                       {"&amp;", "&"}})
            for (std::size_t i = text.find(from); i != std::string::npos; i = text.find(from, i + to.size()))
                text.replace(i, from.size(), to);
        // Empty paragraphs are kept as well, so an index in the result is the position in the
        // document. The kit test depends on that when it looks at the paragraph before or after a
        // heading.
        out.push_back(text);
    }
    return out;
}

TEST(Build, TheKitDocumentCarriesTheUploadPageAndTheThumbnailPrompt) {
    Workspace w;
    // Written before the build, because the document is made from the plan. The phrase is expected
    // in two places: under WHAT YOU WILL SEE and in the thumbnail prompt.
    write(w.plan / "meaning.json",
          R"({"version": 1, "cards": {"c01_heron": {"phrases": ["a grey heron"]}}})");
    auto r = w.build();
    ASSERT_EQ(r.code, 0) << r.output;
    auto xml = kv::zip::read_member(w.ep / "Episode1_YouTube_Kit.docx", "word/document.xml", 1 << 20);
    ASSERT_TRUE(xml);
    const std::vector<std::string> p = paragraphs(*xml);
    // Guards the three fixed positions read next.
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], "Episode 1 - The Salt Marsh at Dusk | YouTube Upload Kit");
    EXPECT_EQ(p[1], "Upload page");
    EXPECT_EQ(p[2], "The Salt Marsh at Dusk | Ten Minutes of Calm Narration");
    // Gives the index of the first paragraph that equals the text exactly, or p.size() when there
    // is none. The checks below use p.size() to mean absent. Case counts: "CHAPTERS" and
    // "Chapters" are different paragraphs.
    auto at = [&](const std::string& text) { return std::find(p.begin(), p.end(), text) - p.begin(); };
    const auto what =
        at("The Salt Marsh at Dusk is a narrated sleep documentary: one calm voice over real "
           "footage, no music and no sudden sounds. The narration slows as the night goes on, so "
           "you can drift off at any point and let it play.");
    const auto see = at("WHAT YOU WILL SEE"), chapters = at("CHAPTERS"), how = at("HOW TO USE THIS VIDEO");
    const auto prompt = at("Thumbnail prompt");
    // Covers two conditions at once: the heading exists, and a paragraph follows it. Were the
    // heading absent, prompt would be p.size() and the test would stop here, before p[prompt + 1]
    // is read.
    ASSERT_LT(prompt + 1, static_cast<long>(p.size()));
    // The order check also proves presence: an absent paragraph has the index p.size(), which is
    // not less than another index.
    EXPECT_LT(what, see);
    EXPECT_EQ(p[static_cast<std::size_t>(see + 1)], "a grey heron.");
    EXPECT_LT(see, chapters);
    // The chapter lines follow their heading one to a paragraph, so the tokens 0 and 2 stand at
    // distances 1 and 3.
    EXPECT_EQ(p[static_cast<std::size_t>(chapters + 1)], "@@TS0@@  The Salt Marsh");
    EXPECT_EQ(p[static_cast<std::size_t>(chapters + 3)], "@@TS2@@  Samphire and Stars");
    EXPECT_LT(chapters, how);
    EXPECT_EQ(p[static_cast<std::size_t>(how + 1)],
              "Play it at a low volume with the screen dimmed or off. If you "
              "wake in the night, start it again from any chapter. No "
              "headphones are needed.");
    // The closing words stand directly before the prompt heading, so nothing comes between the end
    // of the upload page and the prompt.
    EXPECT_EQ(p[static_cast<std::size_t>(prompt - 1)],
              "If this helped you rest, a like and a subscribe help the channel make the next night. Tell us "
              "in the "
              "comments where you would like to go next.");
    const std::string& thumb = p[static_cast<std::size_t>(prompt + 1)];
    EXPECT_TRUE(thumb.starts_with("Cinematic 16:9 YouTube thumbnail")) << thumb;
    EXPECT_NE(thumb.find("Around it, faintly: a grey heron. Night:"), std::string::npos) << thumb;
    EXPECT_NE(thumb.find("\"SALT MARSH NIGHT\""), std::string::npos) << thumb;
    // Every section the document had stays, but the chapter lines: the upload page holds them, once.
    for (const char* section : {"Title", "Other titles", "Hook", "Description", "Tags", "Thumbnail title"})
        EXPECT_LT(at(section), static_cast<long>(p.size())) << section;
    // The index p.size() means that no paragraph reads "Chapters". The upload page's own heading
    // is in capitals and does not match.
    EXPECT_EQ(at("Chapters"), static_cast<long>(p.size()));
    // Here a paragraph counts if the token occurs anywhere in it, since chapter lines hold a title
    // after the token. A second list of chapters would raise the count to 2.
    for (const char* token : {"@@TS0@@", "@@TS1@@", "@@TS2@@"})
        EXPECT_EQ(std::count_if(p.begin(), p.end(),
                                [&](const std::string& para) { return para.find(token) != std::string::npos; }),
                  1)
            << token;
}

TEST(Build, RebuildAfterATemplateChangedInstallsIt) {
    Workspace w;
    ASSERT_EQ(w.build().code, 0);
    // Taken between the two builds, so that the comparison at the end shows whether the second one
    // touched the file.
    double spec_time = kv::fs::mtime(w.ep / "spec.json");
    // An update replaces the template with a newer file.
    write(w.templates / "montager", "#!/bin/sh\necho montager 2\n", 0755);
    // Dates the template ten seconds ahead, so it is clearly later than the installed copy without
    // the test having to wait. The two builds may run so close together that their own dates would
    // not separate them.
    age(w.templates / "montager", 10);
    auto r = w.build();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(read(w.ep / "montager"), "#!/bin/sh\necho montager 2\n");
    // The text alone would not show whether the installed tool can be started, so the owner's
    // execute bit is checked as well.
    struct stat st {};
    ASSERT_EQ(::stat((w.ep / "montager").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(kv::fs::mtime(w.ep / "spec.json"), spec_time);  // unchanged data keeps its date
    for (const auto& name : kv::fs::list_dir(w.ep)) EXPECT_NE(name[0], '.') << name;  // no temporary left
}

TEST(Build, InstalledMapToolWritesTheSyncedSourceMap) {
    Workspace w;
    ASSERT_EQ(w.build().code, 0);
    kv::wav::Audio a;
    // 8000 samples at 8000 samples a second in one channel make exactly one second, which keeps
    // the expected times in the map easy to work out.
    a.rate = 8000;
    a.channels = 1;
    a.samples.assign(8000, 0);  // one second per chunk
    kv::fs::ensure_dir(w.ep / "output");
    // The recordings are named 01.wav to 12.wav; the zero is added below 10 to keep two digits.
    for (int i = 1; i <= 12; ++i)
        kv::wav::write(w.ep / "output" / (std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav"), a);
    // The final narration is as long as the twelve recordings together: 12 seconds.
    a.samples.assign(8000 * 12, 0);
    kv::wav::write(w.ep / "output" / "episode_final.wav", a);
    auto r = w.run({(w.ep / "visual_map").string()}, w.ep);
    ASSERT_EQ(r.code, 0) << r.output;
    std::string map = read(w.ep / "Episode1_VISUAL_SOURCE_MAP_SYNCED.txt");
    // Chunks 1 and 2 last one second each, so chunk 3 begins at 2.0 seconds. It is also the first
    // chunk of the second card, hence c02.
    EXPECT_NE(map.find("0:00:02.0  c02  chunk   3  Grey heron"), std::string::npos) << map;
    EXPECT_NE(map.find("clips/c06_night_sky"), std::string::npos);
    EXPECT_NE(map.find("clips/tidal creeks"), std::string::npos);

    // The kit builder and the preflight installed beside it work in the folder with no arguments: the
    // chapter timestamps tool asks the kit builder for a fresh document with its tokens.
    std::string filled = "filled";
    // The document is overwritten with plain text first. Finding a token in it afterwards proves
    // that build_kit wrote it anew and did not leave the old file in place.
    write(w.ep / "Episode1_YouTube_Kit.docx", filled);
    r = w.run({(w.ep / "build_kit").string()}, w.ep);
    ASSERT_EQ(r.code, 0) << r.output;
    auto xml = kv::zip::read_member(w.ep / "Episode1_YouTube_Kit.docx", "word/document.xml", 1 << 20);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("@@TS2@@"), std::string::npos);
    r = w.run({(w.ep / "preflight_montage").string()}, w.ep);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.rfind("montage preflight passed: coverage 6/6", 0), 0u) << r.output;

    // Without recordings the map tool stops with the three-line message.
    stdfs::remove_all(w.ep / "output");
    r = w.run({(w.ep / "visual_map").string()}, w.ep);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("ERROR: the synced source map was not written"), std::string::npos);
}

TEST(Build, RefusesAPlanTheBuilderCannotInstall) {
    struct Case {
        const char* file;
        std::string text;
        const char* says;
        bool installs = false;  // the preflight judges the installed folder, so it runs after the install
    };
    // Each case replaces one file of an otherwise valid plan. In the first, the last span has no
    // successor and so runs to the end of the script: a start at chunk 3 of 12 is reported as
    // chunks 3-12. The 300-byte zone name goes past the limit of 200 that its message states.
    const Case cases[] = {
        {"spans.json",
         R"([{"start": 1, "name": "Salt marsh", "queries": ["a"]}, {"start": 3, "name": "Golden eagles", "queries": ["b"]}])",
         "ERROR: episode 1 did not pass the montage preflight\n  why : Golden eagles is never named in "
         "chunks 3-12",
         true},
        {"spans.json", R"([{"start": 2, "name": "Salt marsh"}])", "  why : the first span starts at chunk 2"},
        {"zones.json", R"([{"name": "../../outside", "start": 1}])", "cannot be a folder under clips/"},
        {"zones.json", "[{\"name\": \"" + std::string(300, 'z') + "\", \"start\": 1}]",
         "cannot be a folder under clips/: it is 300 bytes long; a folder name holds at most 200"},
        {"footage_rules.json", R"({"extra_scenery": ["/tmp/x"]})",
         "the extra scenery \"/tmp/x\" cannot be a folder under clips/"},
        {"chapters.json", R"([{"title": "x", "chunk": 99}])",
         "chapter 1 does not begin at a chunk inside chunks 1-12"},
        {"script.txt", "CHUNK 1\nOne.\n\nCHUNK 3\nThree.\n", "chunk numbering breaks at CHUNK 3"},
    };
    for (const auto& c : cases) {
        // A new workspace for each case, so that neither the replaced file nor an installed tool
        // carries over. Otherwise the check for montager could see the result of an earlier case.
        Workspace w;
        write(w.plan / c.file, c.text);
        auto r = w.build();
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // Besides the reason, every refusal in the table has to carry a line that says what to do
        // next.
        EXPECT_NE(r.output.find("  next: "), std::string::npos);
        EXPECT_EQ(kv::fs::exists(w.ep / "montager"), c.installs)
            << "a plan refused by a gate installs no tool";
    }
}

TEST(Build, SubcommandFormTakesTheFoldersAsArguments) {
    Workspace w;
    // This differs from the EPISODE_ROOT that run() sets, so the two checks after the build show
    // that the option wins and that nothing is installed in the workspace.
    stdfs::path other = w.tmp.path / "elsewhere";
    auto r = w.run({PROGRAM.string(), "build", "--plan", w.plan.string(), "--root", other.string(),
                    "--templates", w.templates.string()},
                   w.tmp.path);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(kv::fs::is_file(other / "Episode1" / "spec.json"));
    EXPECT_FALSE(kv::fs::exists(w.ep / "spec.json"));

    // An installer named by the step runs as a child in place of the built-in one.
    stdfs::path installer = stdfs::path(KV_BINARY_DIR) / "factory" / "make_wrappers";
    // --root and --templates are left out this time, so the folders are not named by arguments,
    // and the install is expected in the episode folder of the workspace.
    r = w.run({PROGRAM.string(), "build", "--plan", w.plan.string(), "--installer", installer.string()},
              w.tmp.path);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(read(w.ep / "montager"), "#!/bin/sh\necho montager\n");
    EXPECT_EQ(kv::json::load(w.ep / "episode_vars.json")["HOUR"], "dusk");
    // A child that cannot be started ends in the same kind of report as other failures: status 1
    // and an ERROR text, not a crash.
    r = w.run({PROGRAM.string(), "build", "--plan", w.plan.string(), "--installer", "/nonexistent/installer"},
              w.tmp.path);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("ERROR: episode 1 could not be installed"), std::string::npos) << r.output;
}

// The contract the writer's parity and anchor gates rely on: status 0 accepted, 1 refused with the text
// alone on standard error, 3 an error whose last standard error line is "<Kind>: <text>".
TEST(FactoryProgram, BuilderFunctionsAnswerByExitStatus) {
    Workspace w;
    stdfs::path builder = BUILDER_DIR / "epbuild";
    stdfs::path stage = w.tmp.path / "kv_parity_x";
    // The fixture's parts are stored under the names of episode 7, to match the episode number
    // passed to the builder.
    write(stage / "ep7_p1.txt", read(FIXTURE / "ep1_p1.txt"));
    write(stage / "ep7_p2.txt", read(FIXTURE / "ep1_p2.txt"));
    // Returns the exit status and the text of standard error alone. The stream is read to its end
    // before wait(): a child that fills the pipe would block, and waiting for it first could hang.
    auto err = [&](std::vector<std::string> argv, const stdfs::path& cwd) {
        kv::proc::Options o;
        o.cwd = cwd;
        o.output = kv::proc::Output::Separate;
        kv::proc::Child c = kv::proc::Child::start(argv, o);
        std::string text = c.read_rest(kv::proc::after(kv_test::WAIT_CEILING), kv::proc::Stream::Err);
        return std::make_pair(c.wait(), text);
    };
    auto r =
        err({builder.string(), "assemble_script", stage.string(), "7", "ep7_p1.txt", "ep7_p2.txt"}, stage);
    // The two fixture parts hold 12 chunks together, so the count is refused before the length
    // matters.
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.second, "need exactly 220 chunks, the script has 12\n");

    std::string chunks;
    // Each body has six words, and the headers are not counted: 220 x 6 = 1320. The number of
    // chunks is now right, so the check of the word band is reached.
    for (int k = 1; k <= 220; ++k)
        chunks += "CHUNK " + std::to_string(k) + "\nThe wave number " + std::to_string(k) + " rolls in.\n\n";
    write(stage / "ep7_p1.txt", chunks);
    r = err({builder.string(), "assemble_script", stage.string(), "7", "ep7_p1.txt"}, stage);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.second, "the script has 1320 words, but the band is 19000-21500\n");

    // The same part would be refused for its length, so status 3 shows that the episode number is
    // examined first.
    r = err({builder.string(), "assemble_script", stage.string(), "seven", "ep7_p1.txt"}, stage);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.second, "ValueError: the episode number must be a whole number, not \"seven\"\n");

    // Standard output alone is captured because the list is compared exactly; a message on
    // standard error would spoil it.
    auto q = w.run({builder.string(), "functions"}, w.tmp.path, true);
    EXPECT_EQ(q.code, 0);
    EXPECT_EQ(q.output, "assemble_script\nexpand_spans\nappend_to_chunks\nbuild\n");

    // Two spans in tuple form: the first field is the chunk where the span starts, the second its
    // name. The same file is used with 12 chunks and then with 6, so the start at 9 is once inside
    // and once past the end.
    write(stage / "tuples.json", R"([[1, "a", "", "", "", false, false, [], false, "", []],
                                     [9, "b", "", "", "", false, false, [], false, "", []]])");
    r = err({builder.string(), "expand_spans", (stage / "tuples.json").string(), "12"}, stage);
    EXPECT_EQ(r.first, 0);  // chunk 9 lies inside 12 chunks: accepted
    EXPECT_EQ(r.second, "");
    r = err({builder.string(), "expand_spans", (stage / "tuples.json").string(), "6"}, stage);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.second, "span 2 starts at chunk 9, past the episode's last chunk 6\n");
    // none.json has not been created, so this is an error with status 3 and not a refusal with
    // status 1. Only the kind at the start of the line is compared.
    r = err({builder.string(), "expand_spans", (stage / "none.json").string(), "6"}, stage);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.second.rfind("OSError: ", 0), 0u);

    // The factory program itself answers a wrong call with status 1, unlike the builder, whose
    // errors give 3.
    q = w.run({PROGRAM.string(), "build", "--bogus", "x"}, w.tmp.path);
    EXPECT_EQ(q.code, 1);
    EXPECT_NE(q.output.find("ERROR: the factory was called wrongly"), std::string::npos);
}

// What the build step and the episode context read back of a built folder.
TEST(Build, TheStepsReadTheBuiltFolder) {
    Workspace w;
    ASSERT_EQ(w.build().code, 0);
    Json data = kvbase::config::DEFAULTS();
    // The defaults are pointed at the temporary workspace and its templates, so the context looks
    // at the folder that was just built.
    data["workspace"] = w.ws.string();
    data["tools"]["template_dir"] = w.templates.string();
    kvbase::steps::Context ctx(kvbase::config::Config(data, ""), 1, Json::object(), "");
    ASSERT_EQ(ctx.ep_dir, w.ep.string());
    // The lists are compared as a whole, order included. A tool added to the build step has to be
    // added to the list at the top of these tests too, and the factory's TOOLS must stay equal to
    // the step's.
    EXPECT_EQ(kvbase::steps::BuildStep::INSTALLED(), INSTALLED);
    EXPECT_EQ(kvbase::steps::BuildStep::TOOLS(), factory::make_wrappers::TOOLS);
    EXPECT_TRUE(kvbase::steps::BuildStep::newer_tools(ctx).empty());

    // The topic from the kit document when the folder has no kit.json.
    stdfs::remove(w.ep / "kit.json");
    EXPECT_EQ(ctx._topic_from_kit(), "The Salt Marsh at Dusk");

    // A newer template is seen as stale, and the next build makes it current.
    write(w.templates / "montager", "#!/bin/sh\necho montager 2\n", 0755);
    age(w.templates / "montager", 10);
    // The other templates were not touched, so montager has to be the sole entry.
    EXPECT_EQ(kvbase::steps::BuildStep::newer_tools(ctx), std::vector<std::string>{"montager"});
    ASSERT_EQ(w.build().code, 0);
    EXPECT_TRUE(kvbase::steps::BuildStep::newer_tools(ctx).empty());
}
