// `episode new` and the write step through the real front end: the folder, its brief, the first prompt,
// and the demo's replies pasted one stage at a time up to the written package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "common/json.h"
#include "common/proc.h"
#include "kvbase/english.h"
#include "support/about_table.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void append(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::app);
    f << text;
}

struct Workspace {
    fs::path root;
    fs::path cfg;
    Workspace() {
        root = fs::temp_directory_path() / ("kv_episode_new_" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "episodes");
        cfg = root / "episode.config.json";
        kv::json::Json c = kv::json::Json::object();
        c["workspace"] = (root / "episodes").string();
        c["genre_dir"] = (fs::path(KV_SOURCE_DIR) / "genres").string();
        std::ofstream(cfg) << c.dump();
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    kv::proc::Completed episode(std::vector<std::string> args) const {
        args.insert(args.begin(), KV_EPISODE);
        args.push_back("--config");
        args.push_back(cfg.string());
        return kv::proc::run(args, {}, kv::proc::after(kv_test::WAIT_CEILING));
    }
};

}  // namespace

TEST(EpisodeNew, MakesTheNextFolderAndPrintsTheFirstPrompt) {
    Workspace ws;
    auto r = ws.episode({"new", "The Beech Wood at Dusk", "--genre", "demo_short"});
    ASSERT_EQ(r.code, 0) << r.output;
    const fs::path ep = ws.root / "episodes" / "Episode1";
    EXPECT_THAT(r.output, HasSubstr("episode 1: made " + ep.string() + "\n"));
    EXPECT_THAT(r.output, HasSubstr("YOUR TURN - EPISODE 1, STEP 1 OF 5\n"));
    auto brief = kv::json::parse(read_file(ep / "brief.json"));
    EXPECT_EQ(brief["topic"], "The Beech Wood at Dusk");
    EXPECT_EQ(brief["genre"], "demo_short");
    EXPECT_THAT(read_file(ep / "NARRATION SCRIPT.txt"), HasSubstr("  EPISODE 1 - THE NARRATION SCRIPT\n"));
    EXPECT_THAT(read_file(ep / "NEXT STEP - COPY THIS PROMPT.txt"), HasSubstr("THE GENRE: Demo Short"));
    // Before it has a script, the episode counts the chunks of its own genre, not the settings' 220.
    r = ws.episode({"status", "1"});
    EXPECT_THAT(r.output, HasSubstr("  voice  -     0/12 chunks recorded\n"));
    EXPECT_THAT(r.output, testing::Not(HasSubstr("/220")));

    // The next one gets the next number; a number already taken and an unknown genre are refused.
    r = ws.episode({"new", "A Second Evening", "--genre", "demo_short"});
    EXPECT_THAT(r.output, HasSubstr("episode 2: made "));
    r = ws.episode({"new", "Again", "--number", "1"});
    EXPECT_NE(r.code, 0);
    EXPECT_THAT(r.output, HasSubstr("episode 1 already exists"));
    r = ws.episode({"new", "Lost", "--genre", "no_such_genre"});
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(fs::exists(ws.root / "episodes" / "Episode3"));
    r = ws.episode({"new", "   "});
    EXPECT_NE(r.code, 0);
}

TEST(EpisodeNew, TheDemoRepliesWriteThePackage) {
    Workspace ws;
    ASSERT_EQ(ws.episode({"new", "The Beech Wood at Dusk", "--genre", "demo_short"}).code, 0);
    const fs::path ep = ws.root / "episodes" / "Episode1";
    kv::proc::Completed r;
    for (const std::string stage : {"plan", "part1", "part2", "spans", "tables"}) {
        std::string reply = read_file(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / (stage + ".txt"));
        if (stage == "spans") {
            // A footage field is a sentence describing the footage: dots and slashes are its own business.
            for (const auto& [was, now] :
                 {std::pair<std::string, std::string>{"old beech trees in low golden evening light",
                                                      "old beech trees... in low golden light / dusk"},
                  {"a tawny owl in a hollow tree at dusk", "../a tawny owl in a hollow tree at dusk"}}) {
                ASSERT_NE(reply.find(was), std::string::npos) << was;
                reply.replace(reply.find(was), was.size(), now);
            }
        }
        append(ep / "NEXT STEP - PASTE THE REPLY HERE.txt", reply);
        r = ws.episode({"write", "1"});
        ASSERT_EQ(r.code, 0) << stage << "\n" << r.output;
    }
    EXPECT_THAT(r.output, HasSubstr("  done: 1,311 words, 7 montage subject(s), ready to build\n"));
    for (const char* f :
         {"script.txt", "spans.json", "zones.json", "chapters.json", "kit.json", "build", "manifest.json"})
        EXPECT_TRUE(fs::exists(ep / "plan" / f)) << f;
    r = ws.episode({"status", "1"});
    EXPECT_THAT(r.output, HasSubstr("write  done  1,311 words, 7 montage subjects, ready to build"));
}

// A whole script of the user's own pasted below the header and written: the reading of its English is made
// as it is taken in and kept with the plan, every card is of a thing some sentence is about, none of a thing
// said only in a likeness, an idiom or as a verb, and the sentences about a thing are searched for it.
TEST(EpisodeNew, AWholeScriptsCardsAreOfWhatItsSentencesAreAbout) {
    struct Case {
        const char* script;
        const char* topic;
        std::vector<std::string> idle;  // things its sentences name only in a likeness, an idiom or as a verb
    };
    const std::vector<Case> cases = {
        {"paddy-fields", "The Paddy Fields in the Rains", {"horse", "mirror", "chair", "map", "handle"}},
        {"pine-loggers", "The Pine Loggers", {"mule", "crow", "chisel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Workspace ws;
        ASSERT_EQ(ws.episode({"new", c.topic, "--genre", "demo_short"}).code, 0);
        const fs::path ep = ws.root / "episodes" / "Episode1";
        append(ep / "NARRATION SCRIPT.txt", read_file(kv_test::scripts_dir() / (std::string(c.script) + ".txt")));
        const kv::proc::Completed r = ws.episode({"write", "1"});
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_THAT(r.output, HasSubstr("ready to build"));

        const auto kept = kvbase::english::load(ep / "plan");
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(*kept, kvbase::english::load_or_make(ep / "plan"));  // kept for the script as written
        const kv::json::Json spans = kv::json::parse(read_file(ep / "plan" / "spans.json"));
        ASSERT_FALSE(spans.empty());
        EXPECT_THAT(kv_test::cards_of_no_subject(spans, kv_test::about_rows(c.script), *kept), testing::IsEmpty())
            << spans.dump(1);
        for (const auto& span : spans)
            for (const std::string& w : kv_test::base_words(span.value("name", std::string())))
                EXPECT_THAT(c.idle, testing::Not(testing::Contains(w))) << span.dump();
        // The searches of the card a sentence falls in name what it is about.
        const kv_test::Searched got = kv_test::carded(spans, kv_test::about_rows(c.script), *kept);
        EXPECT_GE(got.share(), 0.9) << testing::PrintToString(got.misses);
    }
}

// A topic is shown on pages and terminals and stored as JSON text: one that none of them carries as it is,
// is refused before anything is made.
TEST(EpisodeNew, ATopicNoTerminalOrFileCarriesIsRefusedAndLeavesNoFolder) {
    Workspace ws;
    const std::pair<std::string, std::string> refused[] = {
        {"esc\x1b[2Jx", "it holds a control character (U+001B)"},
        {"a\x01z", "it holds a control character (U+0001)"},
        {"two\nlines", "it holds a control character (U+000A)"},
        {"del\x7f", "it holds a control character (U+007F)"},
        {"nel\xc2\x85z", "it holds a control character (U+0085)"},
        {"a\tb", "it holds a control character (U+0009)"},
        {"right\xe2\x80\xaetxt.exe", "it holds an invisible format character (U+202E)"},
        {"line\xe2\x80\xa8sep", "it holds a line separator (U+2028)"},
        {"\xef\xbb\xbftopic", "it holds an invisible format character (U+FEFF)"},
        {"trailing tab\t", "it holds a control character (U+0009)"},
        {"bad\xffutf8", "it is not UTF-8 text"},
    };
    for (const auto& [topic, why] : refused) {
        SCOPED_TRACE(why);
        const auto r = ws.episode({"new", topic, "--genre", "demo_short"});
        EXPECT_NE(r.code, 0);
        EXPECT_THAT(r.output, HasSubstr("that topic cannot be used"));
        EXPECT_THAT(r.output, HasSubstr(why));
        EXPECT_TRUE(fs::is_empty(ws.root / "episodes")) << "no folder is left";
    }
    // Letters past ASCII are a topic.
    const auto r = ws.episode({"new", "Caf\xc3\xa9 at dusk \xe2\x80\x94 2", "--genre", "demo_short"});
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(kv::json::parse(read_file(ws.root / "episodes" / "Episode1" / "brief.json"))["topic"],
              "Caf\xc3\xa9 at dusk \xe2\x80\x94 2");
}

// `episode new` killed outright the moment anything of it appears in the workspace, a few hundred times: no
// listing shows a folder without a topic, nothing half made stays, and the next `episode new` takes the
// number after the episodes that were made whole.
TEST(EpisodeNew, KilledAsItsFolderAppearsLeavesNoHalfEpisode) {
    Workspace ws;
    const fs::path eps = ws.root / "episodes";
    constexpr int TRIES = 300;
    for (int i = 0; i < TRIES; ++i) {
        const std::size_t before = std::distance(fs::directory_iterator(eps), fs::directory_iterator());
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        kv::proc::Child c = kv::proc::Child::start(
            {KV_EPISODE, "new", "The Fen at Night", "--genre", "demo_short", "--config", ws.cfg.string()}, o);
        while (!c.poll() && static_cast<std::size_t>(std::distance(fs::directory_iterator(eps),
                                                                   fs::directory_iterator())) == before) {
        }
        c.kill();
    }
    int whole = 0;
    for (const auto& e : fs::directory_iterator(eps)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("Episode", 0) != 0) continue;
        ASSERT_TRUE(fs::exists(e.path() / "brief.json")) << name << " holds no brief";
        EXPECT_EQ(kv::json::load(e.path() / "brief.json")["topic"], "The Fen at Night") << name;
        ++whole;
    }
    const auto status = ws.episode({"status"});
    EXPECT_EQ(status.code, 0);
    EXPECT_THAT(status.output, testing::Not(HasSubstr("no topic yet")));

    const auto next = ws.episode({"new", "The Reed Beds", "--genre", "demo_short"});
    ASSERT_EQ(next.code, 0) << next.output;
    EXPECT_THAT(next.output, HasSubstr("episode " + std::to_string(whole + 1) + ": made "));
    for (const auto& e : fs::directory_iterator(eps))
        EXPECT_EQ(e.path().filename().string().rfind(".making-", 0), std::string::npos)
            << "left by a killed maker: " << e.path();
}

// Numbered folders without a brief: leftovers of a killed write, older than the grace, are taken back and
// their numbers made again; a fresh one, or one holding a file of somebody's, keeps its number; none is
// listed.
TEST(EpisodeNew, NumbersHeldByFoldersWithoutABrief) {
    Workspace ws;
    const fs::path eps = ws.root / "episodes";
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const auto folder = [&](const char* name, const char* file, bool aged) {
        fs::create_directories(eps / name);
        if (*file) std::ofstream(eps / name / file) << "x";
        if (aged) fs::last_write_time(eps / name, old);
    };
    folder("Episode1", "", true);
    folder("Episode2", ".brief.json.kvtmp-29517-1", true);
    EXPECT_THAT(ws.episode({"status"}).output, HasSubstr("no episodes in "));
    auto made = ws.episode({"new", "The Reed Beds", "--genre", "demo_short"});
    ASSERT_EQ(made.code, 0) << made.output;
    EXPECT_THAT(made.output, HasSubstr("episode 1: made "));
    EXPECT_FALSE(fs::exists(eps / "Episode2"));

    folder("Episode3", "", false);
    folder("Episode4", "notes.txt", true);
    made = ws.episode({"new", "The Dykes in Winter", "--genre", "demo_short"});
    ASSERT_EQ(made.code, 0) << made.output;
    EXPECT_THAT(made.output, HasSubstr("episode 5: made "));
    EXPECT_TRUE(fs::is_directory(eps / "Episode3"));
    EXPECT_TRUE(fs::exists(eps / "Episode4" / "notes.txt"));
    const auto listed = ws.episode({"status"});
    EXPECT_THAT(listed.output, HasSubstr("Episode 1 - The Reed Beds"));
    EXPECT_THAT(listed.output, HasSubstr("Episode 5 - The Dykes in Winter"));
    EXPECT_THAT(listed.output, testing::Not(HasSubstr("no topic yet")));
}
