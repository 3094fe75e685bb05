// The state answer: the whole program as the page paints it, from the held board and inspection.
#include <atomic>
#include <thread>

#include "common/text.h"
#include "ui/app_fixture.h"

namespace {

using namespace ui_test;
using ui::webapp::App;

TEST(AppState, FirstCallThenAFolderTheBoardHasNotSeen) {
    AppPlace p;
    p.inspect_gate.close();
    for (int n : {2, 1}) kv_test::spit(p.ep(n) / "brief.json", "{}");
    spit(p.ep(1) / "brief.json", "\xEF\xBB\xBF{\"topic\": \"Owls\"}");
    const Json s = p.app->state();
    EXPECT_EQ(keys_of(s), (std::vector<std::string>{
                              "workspace", "workspace_ok", "voice_ok", "voice_path", "config_path",
                              "config_exists", "version", "disk_version", "can_restart", "genre", "genre_title",
                              "shape", "episodes", "episodes_loading", "next_number", "problems", "active_job",
                              "active_episode", "planning_episode", "setup_ready", "setup_checking", "stages",
                              "update"}));
    EXPECT_TRUE(s["episodes_loading"]);
    EXPECT_EQ(s["episodes"], Json::parse(R"([
        {"number": 1, "topic": "Owls", "stages": [], "done": 0, "total": 6, "next": "", "reading": true},
        {"number": 2, "topic": "", "stages": [], "done": 0, "total": 6, "next": "", "reading": true}])"));
    EXPECT_FALSE(s["setup_ready"]);
    EXPECT_TRUE(s["setup_checking"]);
    EXPECT_EQ(s["update"], Json::object());
    EXPECT_EQ(s["workspace"], p.ws.string());
    EXPECT_TRUE(s["workspace_ok"]);
    EXPECT_TRUE(s["can_restart"]);
    EXPECT_EQ(s["next_number"], 3);
    EXPECT_EQ(s["active_job"], "");
    EXPECT_EQ(s["active_episode"], 0);
    EXPECT_EQ(s["planning_episode"], 0);
    EXPECT_EQ(s["stages"].size(), 6u);
    EXPECT_EQ(s["stages"][0], Json({{"name", ui::core::STAGE_TITLES[0].name},
                                    {"title", ui::core::STAGE_TITLES[0].title},
                                    {"blurb", ui::core::STAGE_TITLES[0].blurb}}));
    EXPECT_EQ(s["shape"].size(), 8u);
    ASSERT_TRUE(eventually([&] { return p.inspect_gate.waiting == 1; }));
    EXPECT_EQ(p.inspect_gate.calls.load(), 1);

    // The board's first build ends; the inspection ends.
    ASSERT_TRUE(eventually([&] { return !p.app->state()["episodes_loading"].get<bool>(); }));
    p.inspect_gate.release();
    ASSERT_TRUE(eventually([&] { return p.app->state()["setup_ready"] == true; }));
    Json later = p.app->state();
    EXPECT_FALSE(later["setup_checking"]);
    EXPECT_EQ(later["update"], Json({{"available", false}}));
    EXPECT_EQ(later["episodes"][0]["topic"], "Owls");
    EXPECT_FALSE(later["episodes"][0].contains("reading"));
    EXPECT_EQ(p.inspect_gate.calls.load(), 1);

    // A folder made after the build: a reading row with its topic until a build holds it.
    spit(p.ep(3) / "brief.json", R"({"topic": "Bats"})");
    later = p.app->state();
    ASSERT_EQ(later["episodes"].size(), 3u);
    EXPECT_EQ(later["episodes"][2]["topic"], "Bats");
    EXPECT_TRUE(later["episodes"][2]["reading"]);
    ASSERT_TRUE(eventually([&] {
        const Json e = p.app->state()["episodes"];
        return e.size() == 3 && !e[2].contains("reading");
    }));
    EXPECT_EQ(p.app->state()["episodes"][2]["number"], 3);
}

TEST(AppState, TheRealInspection) {
    EnvVar path("PATH", std::string(KV_BINARY_DIR) + "/standins/nvidia-smi:/usr/bin:/bin");
    Machine m;
    m.write_settings();
    App app(m.settings.string());
    app.state();
    ASSERT_TRUE(eventually([&] { return app.state()["setup_checking"] == false; }));
    const Json s = app.state();
    EXPECT_TRUE(s["setup_ready"].is_boolean());
    EXPECT_TRUE(s["update"].is_object());
    EXPECT_EQ(app.inspector->read()["error"], "") << "the inspection ran to its end";
}

TEST(AppState, NoWorkspace) {
    AppPlace p(Json::object(), true);
    const Json s = p.app->state();
    EXPECT_EQ(s["workspace"], "");
    EXPECT_FALSE(s["workspace_ok"]);
    EXPECT_EQ(s["episodes"], Json::array());
    EXPECT_EQ(s["next_number"], 1);
}

TEST(AppState, VoiceReference) {
    kv_test::TempDir d("kv-voice");
    const fs::path take = d.path / "me.wav";
    spit(take, "RIFF");
    struct Case {
        std::string stored;
        bool ok;
        std::string path;
    };
    for (const Case& c : std::vector<Case>{{"   ", false, ""},
                                           {" /nowhere/me.wav ", false, "/nowhere/me.wav"},
                                           {take.string(), true, take.string()}}) {
        AppPlace p(Json{{"voice", {{"reference", c.stored}}}});
        const Json s = p.app->state();
        EXPECT_EQ(s["voice_ok"], c.ok) << c.stored;
        EXPECT_EQ(s["voice_path"], c.path) << c.stored;
    }
}

TEST(AppState, RunningJobPlanningAndVersions) {
    AppPlace p;
    kv_test::spit(p.ep(4) / "brief.json", "{}");
    p.app->paste.planning_lowest = [] { return 3; };
    const std::string at_start = ui::webapp::CODE_VERSION();
    auto job = p.running_job(4);
    Json s = p.app->state();
    EXPECT_EQ(s["active_job"], job->id);
    EXPECT_EQ(s["active_episode"], 4);
    EXPECT_EQ(s["planning_episode"], 3);
    // The front end's version line changes on disk: only the disk version follows.
    job->stop();
    spit(p.product / "episode", "\nVERSION = \"9.9.9\"\n");
    s = p.app->state();
    EXPECT_EQ(s["version"], at_start);
    EXPECT_EQ(s["disk_version"], "9.9.9");
    EXPECT_EQ(s["active_job"], "");
}

// The poll's text is the state answer itself, made again exactly when something in it changed: its tag
// stays while nothing did, and moves with each change.
TEST(AppState, ThePollsTextIsTheAnswerAndItsTagMovesOnlyWithAChange) {
    AppPlace p;
    for (int n : {1, 2}) kv_test::spit(p.ep(n) / "brief.json", "{}");
    spit(p.ep(1) / "brief.json", R"({"topic": "Owls"})");
    ASSERT_TRUE(eventually([&] { return p.app->state()["setup_ready"] == true; }));
    ASSERT_TRUE(eventually([&] {
        const Json s = p.app->state();
        return !s["episodes_loading"].get<bool>() && s["episodes"].size() == 2 &&
               !s["episodes"][1].contains("reading");
    }));
    std::string tag = p.app->state_text().etag;
    std::string body = *p.app->state_text().text;
    // (The board may bring a row of the change between two looks: the pair is taken again then.)
    auto same_text_as_the_answer = [&](const App::StateText&) {
        EXPECT_TRUE(eventually([&] {
            const App::StateText t = p.app->state_text();
            return *t.text == ui::webapp::answer_text(p.app->state()) && t.etag == p.app->state_text().etag;
        }));
    };
    same_text_as_the_answer(p.app->state_text());

    std::shared_ptr<ui::jobs::Job> job;
    struct Change {
        const char* what;
        std::function<void()> make;
        // The board may have brought its row while the step before was waited for: then the text has not
        // moved, and neither may its tag.
        bool may_be_there_already = false;
    };
    for (const Change& c : std::vector<Change>{
             {"an episode folder the board has not seen",
              [&] { kv_test::spit(p.ep(3) / "brief.json", "{}"); }},
             {"its topic written while it is read",
              [&] { spit(p.ep(3) / "brief.json", R"({"topic": "Bats"})"); }},
             {"the board's row for it",
              [&] {
                  ASSERT_TRUE(eventually([&] { return !p.app->state()["episodes"][2].contains("reading"); }));
              },
              true},
             {"a job started", [&] { job = p.running_job(2); }},
             {"the job ended",
              [&] {
                  job->stop();
                  ASSERT_TRUE(eventually([&] { return p.app->state()["active_job"] == ""; }));
              }},
             {"the planning of an episode", [&] { p.app->paste.planning_lowest = [] { return 1; }; }},
             {"the settings",
              [&] {
                  p.write_settings(Json{{"voice", {{"reference", " /nowhere/me.wav "}}}});
              }},
         }) {
        SCOPED_TRACE(c.what);
        c.make();
        const App::StateText t = p.app->state_text();
        if (c.may_be_there_already)
            EXPECT_EQ(t.etag != tag, *t.text != body);
        else
            EXPECT_NE(t.etag, tag);
        same_text_as_the_answer(t);
        tag = t.etag;
        body = *t.text;
    }
    EXPECT_EQ(Json::parse(*p.app->state_text().text)["voice_path"], "/nowhere/me.wav");
}

// Polls that come while a state answer is being made wait for it and share it: a burst of polls before any
// answer is made makes one answer, not one each.
TEST(AppState, PollsThatComeTogetherShareOneMaking) {
    AppPlace p;
    // What the answer is made from is settled first (the board's first build and the inspection ended), so
    // every poll of the burst finds the same things and only the sharing is under test.
    ASSERT_TRUE(eventually([&] {
        const Json s = p.app->state();
        return !s["episodes_loading"].get<bool>() && !s["setup_checking"].get<bool>();
    }));
    constexpr int POLLS = 50;
    std::atomic<int> makings{0};
    std::atomic<int> asked{0};
    p.app->paste.planning_lowest = [&] {
        // Each poll asks once to know whether anything changed; a poll that makes the answer asks again
        // while it makes it, and that making lasts until every poll has asked.
        thread_local int calls = 0;
        if (++calls == 1) {
            ++asked;
            return 0;
        }
        ++makings;
        EXPECT_TRUE(eventually([&] { return asked.load() == POLLS; }));
        return 0;
    };
    std::vector<std::thread> polls;
    for (int i = 0; i < POLLS; ++i)
        polls.emplace_back([&] { EXPECT_FALSE(p.app->state_text().text->empty()); });
    for (auto& t : polls) t.join();
    EXPECT_EQ(makings.load(), 1);
}

TEST(AppState, TopicAndShape) {
    AppPlace p;
    const auto w = p.world();
    struct Case {
        const char* bytes;  // nullptr: no file
        const char* topic;
    };
    int n = 10;
    for (const Case& c : std::vector<Case>{{R"({"topic": "Moths"})", "Moths"},
                                           {"\xEF\xBB\xBF{\"topic\": \"Moths\"}", "Moths"},
                                           {nullptr, ""},
                                           {R"({"title": "x"})", ""},
                                           {R"(["topic"])", ""},
                                           {"not json", ""}}) {
        fs::create_directories(p.ep(++n));
        if (c.bytes) spit(p.ep(n) / "brief.json", c.bytes);
        EXPECT_EQ(App::_topic(w, n), c.topic) << (c.bytes ? c.bytes : "(no file)");
    }
    EXPECT_EQ(App::_topic(ui::core::World(""), 1), "") << "no workspace";

    const Json shape = App::shape_summary(w);
    EXPECT_EQ(keys_of(shape), (std::vector<std::string>{"chunks", "words_min", "words_max", "chapters",
                                                        "spans_min", "spans_max", "zones_min", "zones_max"}));
    EXPECT_EQ(shape["chunks"], w.shape->chunk_count);
    auto shapeless = w;
    shapeless.shape.reset();
    EXPECT_EQ(App::shape_summary(shapeless), Json::object());
}

}  // namespace
