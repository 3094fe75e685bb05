// The two presses that start work: one new episode from one script or topic, and one stage run. Neither does
// pipeline work: each starts the front end's own command as a job and answers from its record.
#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "common/re.h"
#include "common/text.h"
#include "ui/refusal.h"
#include "ui/webapp.h"

namespace ui::webapp {

namespace {

std::string text_field(const Json& failure, const char* key) {
    if (!failure.is_object()) return "";
    const auto it = failure.find(key);
    return it != failure.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The number of the episode folder the creation job itself made, as its front end said ("episode 4: made
// <folder>"); 0 while it has said none. Other interfaces may make episodes in the same moment: only this
// job's own line names this press's episode.
int number_made_by(ui::jobs::Job& job) {
    static const kv::re::Pattern made(R"(^episode ([1-9][0-9]{0,8}): made )", kv::re::ASCII);
    const Json lines = job.snapshot(0)["new_lines"];
    for (const Json& line : lines) {
        if (!line.is_string()) continue;
        if (const auto m = made.match(line.get<std::string>())) return std::stoi(m->group(1));
    }
    return 0;
}

}  // namespace

Json App::new_episode(const std::string& topic, const std::string& text, const std::string& path) {
    std::unique_lock<std::mutex> hold(_creating, std::try_to_lock);
    if (!hold.owns_lock())
        throw Problem("an episode is being created now",
                      "the last press is still making the plan from its script - about a minute for a long one",
                      "wait for it to appear in the library; press once");
    return _new_episode(topic, text, path);
}

Json App::_new_episode(const std::string& topic_in, const std::string& text, const std::string& path_in) {
    std::string topic = kv::text::strip(topic_in);
    const std::string path = kv::text::strip(path_in);
    const bool has_script = !kv::text::strip(text).empty() || !path.empty();

    // Refused before anything is read into an episode or written: a typed topic that no file or argument
    // can carry, and a script the attach would refuse (its file's name, kind, size and text included), so
    // that no episode is made from it and no topic is taken from a file that is no script.
    if (const std::string bad = topic.empty() ? "" : ui::name_character(topic_in); !bad.empty())
        throw Problem("that topic cannot be used", fmt::format("it holds {}", bad),
                      "type the topic as plain words");
    if (has_script && paste.check_script) {
        try {
            paste.check_script(text, path);
        } catch (const ui::Refusal& e) {
            throw Problem("no episode was made from that script", e.what(),
                          "fix that and press Make the episode again");
        }
    }

    const ui::core::World w = world();
    if (has_script) {
        if (const int held = paste.same_script_as(w, text, path); held != 0) {
            board->invalidate();
            Json out = Json::object();
            out["number"] = held;
            out["existing"] = true;
            out["topic"] = _topic(w, held);
            out["next_number"] = w.next_free_number();
            out["narration"] = paste.narration_summary(w, held);
            return out;
        }
    }
    if (topic.empty()) topic = kv::text::strip(paste.topic_from_script(text, path));
    if (topic.empty() && has_script) topic = fmt::format("Episode {}", world().next_free_number());
    if (topic.empty())
        throw Problem("there is no script and no topic to make an episode from",
                      "nothing was pasted or attached, and no topic was typed",
                      "paste the narration into the box, or attach the .txt file");
    if (const std::size_t n = kv::text::len(topic); n > 200)
        throw Problem("that topic is too long", fmt::format("it is {} characters; keep it to a phrase", n),
                      "shorten it to the subject itself");

    const ui::core::World before_world = world();
    if (!before_world.has_workspace())
        throw Problem("there is nowhere to put an episode", "no workspace folder is set",
                      "choose a workspace on the Setup screen");
    const std::vector<int> before = before_world.episode_numbers();

    // "--" first: a topic that begins with "-" is the topic, never an option of the front end.
    auto [job, refusal] = runner->start("pipeline",
                                        ui::jobs::episode_command("new", 0, {"--", topic}, before_world.config_path),
                                        ui::core::PRODUCT_DIR(), 0, "new", "creating the episode", {}, false);
    if (!job) throw Problem("that could not be started", refusal, "wait for it to finish, or stop it");
    Json state = job->field("state");
    for (int look = 0; look < 100 && state == "running"; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state = job->field("state");
    }
    if (state == "failed") {
        const Json failure = job->field("failure");
        std::string what = text_field(failure, "what");
        std::string fix = text_field(failure, "fix");
        if (fix.empty()) fix = text_field(failure, "next");
        throw Problem(what.empty() ? "the episode was not created" : what, text_field(failure, "why"), fix);
    }

    const ui::core::World after_world = world();
    std::vector<int> after = after_world.episode_numbers();
    std::sort(after.begin(), after.end());
    // The folder this job made, when it is there now and was not before.
    int made = number_made_by(*job);
    if (std::find(after.begin(), after.end(), made) == after.end() ||
        std::find(before.begin(), before.end(), made) != before.end())
        made = 0;

    Json out = Json::object();
    out["job"] = job->id;
    out["number"] = made != 0 ? made : (after.empty() ? 0 : after.back());
    out["next_number"] = after_world.next_free_number();
    out["topic"] = topic;
    // Without a number known to be new nothing is attached: the highest episode holds another script.
    if (has_script && made != 0) {
        try {
            out["narration"] = paste.attach_narration(after_world, made, topic, text, path);
        } catch (const ui::Refusal& e) {
            throw Problem("the episode was made but the script was not attached", e.what(),
                          fmt::format("open episode {} and attach it there", made));
        }
        out["plan"] = paste.autoplan_and_save(after_world, made, topic);
        board->invalidate();
    }
    return out;
}

Json App::run_stage(int number, const std::string& step) {
    const ui::core::World w = world();
    std::vector<std::string> names;
    std::string title;
    for (const auto& st : ui::core::STAGE_TITLES) {
        names.emplace_back(st.name);
        if (step == st.name) title = st.title;
    }
    if (step == "run") title = "the whole chain";
    if (title.empty())
        throw Problem(fmt::format("there is no stage called {}", kv::text::repr(step)), "",
                      "choose one of: " + kv::text::join(", ", names));
    if (step == "write")
        throw Problem("the writing stage is not started from here",
                      "nothing writes the narration for you: the script is attached on the episode's page, and "
                      "the plan is made from it",
                      "open the episode, attach the script, then press Run");
    const std::string job_title = fmt::format("{}, episode {}", kv::text::lower(title), number);
    auto [job, refusal] = runner->start("pipeline", ui::jobs::episode_command(step, number, {}, w.config_path),
                                        w.episode_dir(number), number, step, job_title);
    if (!job)
        throw Problem("that could not be started", refusal, "wait for the running stage to finish, or stop it");
    // Only a child that could not be started is a failed start: a stage that ran and ended at once is a
    // job, and its record tells how it ended.
    if (job->start_failed()) {
        const Json failure = job->field("failure");
        const std::string what = text_field(failure, "what");
        throw Problem(what.empty() ? "that could not be started" : what, text_field(failure, "why"),
                      text_field(failure, "next"));
    }
    board->invalidate();
    return Json{{"job", job->id}};
}

}  // namespace ui::webapp
