// A user's own script pasted whole, made into a film from start to end: `episode new`, the script pasted
// under the header, `episode write`, then `episode run` with the toolkit's real programs on the stand-in
// speech engine, transcriber, stock library and picture judge. Every shot whose words are about a subject
// that has clips in the pool shows one of them, and what the words are about first wherever a clip of it
// can play now (the frogs' call among them), no clip plays from the same point twice in a row, and the
// footage report counts the shots as a viewer would. The QA gate that passed the film refuses its bent
// copies: the picture or the sound cut short of the words, an empty file, the sound alone, a hole in the
// picture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "kvbase/demo_fixture.h"
#include "kvbase/english.h"
#include "standins/standin_helpers.h"
#include "support/wav_bytes.h"

namespace {

using namespace kvtest;
using ::testing::HasSubstr;

const fs::path SCRIPTS = fs::path(KV_SOURCE_DIR) / "tests" / "kvbase" / "fixtures" / "scripts";
const fs::path TOOLKIT = KV_TOOLKIT_DIR;

std::vector<std::string> words_of(const std::string& text) {
    std::string low = text;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::regex word("[a-z]+");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(low.begin(), low.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// What a viewer sees a shot's words are about: every subject, and those the words are about first (of each
// sentence heard, the first thing it is about).
struct Heard {
    std::set<std::string> all, first;
};

// The film's subtitles: each cue's start, end and text.
std::vector<std::tuple<double, double, std::string>> subtitles(const fs::path& srt);

// The sentences of the kept reading each cue says words of: the cues' words walked along the script's, as the
// transcript says the script's words in order.
std::vector<std::vector<std::size_t>> cue_sentences(const kvbase::english::Reading& reading,
                                                    const std::vector<std::tuple<double, double, std::string>>& cues) {
    std::vector<std::pair<std::string, std::size_t>> script_words;
    for (std::size_t i = 0; i < reading.sentences.size(); ++i)
        for (const std::string& w : words_of(reading.sentences[i].text)) script_words.emplace_back(w, i);
    std::vector<std::vector<std::size_t>> out;
    std::size_t at = 0;
    for (const auto& [from, to, text] : cues) {
        std::vector<std::size_t> here;
        for (const std::string& w : words_of(text)) {
            std::size_t k = at;
            while (k < script_words.size() && k < at + 8 && script_words[k].first != w) ++k;
            if (k == script_words.size() || script_words[k].first != w) continue;
            at = k + 1;
            if (std::find(here.begin(), here.end(), script_words[k].second) == here.end())
                here.push_back(script_words[k].second);
        }
        out.push_back(std::move(here));
    }
    return out;
}

// A viewer's reading: the subjects a text names (a word of `subjects`, in its base form). What a sentence is
// about is what the episode's kept reading says it is about, of those subjects: the subject of its main
// clause, a pronoun read as what it goes back to; not a thing it names only as a place or as what a verb acts
// on ("the snow falls over the mill"), nor a word that only says what kind of thing another is ("the beaver
// pond"), nor the owner of what it is about ("Its wheel still turns"). What a sentence about nothing one
// can film names is heard too, not first.
struct Viewer {
    std::set<std::string> subjects;

    std::string subject_of(const std::string& w) const {
        return subjects.count(w) ? kvbase::english::base_form(w) : "";
    }
    std::set<std::string> named(const std::string& text) const {
        std::set<std::string> out;
        for (const std::string& w : words_of(text))
            if (std::string s = subject_of(w); !s.empty()) out.insert(s);
        return out;
    }
    // What each shot's words are about: those of every cue heard under it (running more than the subtitle
    // lead into it from either side), a cue read as the sentences it says words of.
    std::vector<Heard> about(const kvbase::english::Reading& reading,
                             const std::vector<std::tuple<double, double, std::string>>& cues,
                             const Json& shots) const {
        std::set<std::string> known;
        for (const std::string& w : subjects) known.insert(subject_of(w));
        std::vector<Heard> of_cue;
        for (const auto& sentences : cue_sentences(reading, cues)) {
            Heard here;
            for (const std::size_t k : sentences) {
                const kvbase::english::Sentence& said = reading.sentences[k];
                bool first = true;
                for (const std::string& t : said.about)
                    if (known.count(t)) {
                        here.all.insert(t);
                        if (first) here.first.insert(t);
                        first = false;
                    }
                // A sentence about nothing one can film still shows what it names ("the snow falls over the
                // silent mill"), a phrase by its last word ("water mill").
                if (said.about.empty())
                    for (const kvbase::english::Thing& t : said.things) {
                        const std::string last = t.name.substr(t.name.rfind(' ') + 1);
                        if (known.count(t.name)) here.all.insert(t.name);
                        else if (known.count(last)) here.all.insert(last);
                    }
            }
            of_cue.push_back(here);
        }
        std::vector<Heard> out;
        for (const Json& s : shots) {
            const double start = s["start"].get<double>(), end = start + s["length"].get<double>();
            Heard here;
            for (std::size_t k = 0; k < cues.size(); ++k)
                if (std::get<1>(cues[k]) > start + 0.35 && std::get<0>(cues[k]) < end - 0.35) {
                    here.all.insert(of_cue[k].all.begin(), of_cue[k].all.end());
                    here.first.insert(of_cue[k].first.begin(), of_cue[k].first.end());
                }
            out.push_back(here);
        }
        return out;
    }
};

// The film's subtitles: each cue's start, end and text.
std::vector<std::tuple<double, double, std::string>> subtitles(const fs::path& srt) {
    std::vector<std::tuple<double, double, std::string>> out;
    const std::string text = kv::fs::read_text(srt).value_or("");
    static const std::regex cue(
        R"((\d+):(\d+):(\d+)[,.](\d+) --> (\d+):(\d+):(\d+)[,.](\d+)[^\n]*\n([^\n]+(?:\n[^\n]+)*))");
    auto secs = [](const std::smatch& m, int at) {
        return std::stod(m[at]) * 3600 + std::stod(m[at + 1]) * 60 + std::stod(m[at + 2]) +
               std::stod(m[at + 3]) / 1000.0;
    };
    for (auto it = std::sregex_iterator(text.begin(), text.end(), cue); it != std::sregex_iterator(); ++it)
        out.emplace_back(secs(*it, 1), secs(*it, 5), (*it)[9].str());
    return out;
}

struct Film {
    fs::path ep;
    std::string output;
};

// The script made into a film in `tmp` with the real programs on the stand-ins.
Film make_film(const fs::path& tmp, const std::string& title, const fs::path& script) {
    const fs::path ws = tmp / "workspace", templates = tmp / "toolkit", config = tmp / "config.json";
    // The toolkit a new episode inherits: the real programs where they are built, a stop where not.
    fs::create_directories(templates);
    Json names = kvbase::config::DEFAULTS()["tools"]["required_template_files"];
    for (const auto& n : names) {
        const std::string name = n.get<std::string>();
        if (name == "build_kit" || name == "preflight_montage")
            fs::copy_file(BUILD_FACTORY / "make_wrappers", templates / name);
        else if (kv::fs::is_file(TOOLKIT / name))
            fs::copy_file(TOOLKIT / name, templates / name);
        else
            write_script(templates / name,
                         "echo \"ERROR: " + name + " is not part of this build\"\nexit 1\n");
    }
    write_file(tmp / "narrator.wav", kv_test::wav_bytes::short_pcm());

    const int library_port = standin_test::free_port();
    standin_test::Server library({standin_test::program("stock-library/stock-library"), "--port",
                                  std::to_string(library_port), "--cache", (tmp / "stock").string()},
                                 library_port);
    library.use_tls(tmp / "stock" / "tls" / "ca.pem");
    if (!library.wait_up()) {
        ADD_FAILURE() << "the stand-in library never answered";
        return {ws / "Episode1", ""};
    }
    const std::string bin = KV_BINARY_DIR;
    const Json settings{
        {"workspace", ws.string()},
        {"genre_dir", (fs::path(KV_SOURCE_DIR) / "genres").string()},
        {"tools", {{"factory_dir", BUILD_FACTORY.string()}, {"template_dir", templates.string()}}},
        {"voice",
         {{"reference", (tmp / "narrator.wav").string()},
          {"engine_launcher", bin + "/standins/speech-engine/launch_tts.sh"},
          {"server_url", "http://127.0.0.1:" + std::to_string(free_ports(1)) + "/"},
          {"engines", 1}}},
        {"vision",
         {{"launcher", bin + "/standins/picture-judge/launch_vision.sh"},
          {"server_url", "http://127.0.0.1:" + std::to_string(free_ports(1)) + "/"}}},
        {"transcribe", {{"exe", bin + "/standins/transcriber/transcriber"}}}};
    write_file(config, settings.dump(2));
    std::map<std::string, std::optional<std::string>> env = {
        {"PEXELS_API_KEY", "standin-pexels-key-0123456789"},
        {"PIXABAY_API_KEY", "standin-pixabay-key-0123456789"},
        {"EPISODE_CREDENTIALS", (tmp / "none.json").string()},
        {"KV_STOCK_PEXELS_URL", library.url()},
        {"KV_STOCK_PIXABAY_URL", library.url()},
        {"KV_STOCK_COMMONS_URL", library.url()},
        {"EPISODE_CA_FILE", library.ca_file().string()},
        {"HOME", (tmp / "home").string()},
        {"KV_STANDIN_REGISTRY", (tmp / "registry").string()},
        {"KV_JUDGE_LOG", (tmp / "judge.log").string()}};
    for (const char* n :
         {"EPISODE_VISION_SERVER", "EPISODE_VISION_LAUNCHER", "EPISODE_GPU_GATE", "KV_TOOLKIT_WITHOUT",
          "KV_JUDGE_FAULTS", "KV_SPEECH_FAULTS", "KV_TRANSCRIBER_FAULTS", "EPISODE_STRICT_FIT",
          "EPISODE_LANG", "EPISODE_STEP_ASIDE", "EPISODE_MAX_ROUNDS", "EPISODE_ENGINES", "EPISODE_CONFIG"})
        env[n] = std::nullopt;
    const auto episode = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {EPISODE_PROGRAM.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--config", config.string()});
        kv::proc::Options o;
        o.env_changes = env;
        return kv::proc::run(argv, o, kv::proc::after(1500));
    };

    const auto made = episode({"new", title, "--genre", "sleep_documentary"});
    EXPECT_EQ(made.code, 0) << made.output;
    const fs::path ep = ws / "Episode1";
    const auto header = kv::fs::read_text(ep / "NARRATION SCRIPT.txt");
    if (!header) return {ep, made.output};
    write_file(ep / "NARRATION SCRIPT.txt", *header + *kv::fs::read_text(script));
    const auto written = episode({"write", "1"});
    EXPECT_EQ(written.code, 0) << written.output;
    const auto run = episode({"run", "1"});
    EXPECT_EQ(run.code, 0) << run.output;
    return {ep, run.output};
}

// The creature words of the film's footage rules.
std::set<std::string> creature_words(const fs::path& ep) {
    std::set<std::string> out;
    const Json rules = kv::json::load(ep / "plan" / "footage_rules.json");
    for (const Json& w : rules["creature_words"]) out.insert(w.get<std::string>());
    return out;
}

// Checks the film's shots against what their words are about, as `viewer` reads them, and the report's
// "subject shown" against the viewer's count. Answers the subjects the pool has clips of.
std::set<std::string> check_film(const Film& film, const Viewer& viewer) {
    const fs::path& ep = film.ep;
    EXPECT_THAT(film.output, HasSubstr("QA GATE:  PASS"));
    // What each pool clip shows, by the search it was fetched with and the judge's sentence.
    const Json files = kv::json::load(ep / "clips" / "_used_sources.json")["files"];
    const Json captions = kv::json::load(ep / "clips" / "_captions.json")["captions"];
    std::map<std::string, std::set<std::string>> shows, searched;
    std::set<std::string> pooled;
    for (const auto& [clip, row] : files.items()) {
        if (row.size() <= 12 || !row[9].is_number_integer() || row[9].get<int>() < 1) continue;
        std::string seen = row[12].get<std::string>();
        searched[clip] = viewer.named(seen);
        if (captions.contains(clip) && captions[clip].is_object() && captions[clip]["desc"].is_string())
            seen += " " + captions[clip]["desc"].get<std::string>();
        shows[clip] = viewer.named(seen);
        pooled.insert(shows[clip].begin(), shows[clip].end());
    }

    const Json doc = kv::json::load(ep / "output" / "episode_shots.json");
    const Json& shots = doc["shots"];
    const auto cues = subtitles(ep / "output" / "episode_final.srt");
    EXPECT_FALSE(cues.empty());
    const auto reading = kvbase::english::load(ep / "plan");
    EXPECT_TRUE(reading) << "no kept reading in " << ep;
    if (!reading) return pooled;
    const auto about = viewer.about(*reading, cues, shots);
    std::string before;
    double before_offset = -1;
    std::map<std::string, int> plays;
    bool frogs_heard = false;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Json& s = shots[i];
        const std::string clip = s["clip"].get<std::string>();
        const double offset = s["offset"].get<double>();
        EXPECT_FALSE(clip == before && std::abs(offset - before_offset) < 0.05)
            << "shot " << i << " plays " << clip << " from " << offset << " again";
        const std::string previous = before;
        before = clip;
        before_offset = offset;
        std::set<std::string> wanted, seen;
        for (const std::string& c : about[i].all)
            if (pooled.count(c)) wanted.insert(c);
        for (const std::string& c : shows[clip])
            if (about[i].all.count(c)) seen.insert(c);
        EXPECT_TRUE(wanted.empty() || !seen.empty())
            << "shot " << i << " (" << clip << ") under \"" << s["said"].get<std::string>() << "\"";
        // Under words about a subject, it, wherever a clip searched for it can play now: under the repeat cap
        // and not the clip that just played.
        const auto of_first = [&](const std::set<std::string>& in) {
            return std::any_of(in.begin(), in.end(),
                               [&](const std::string& c) { return about[i].first.count(c); });
        };
        const auto could = [&] {
            return std::any_of(searched.begin(), searched.end(), [&](const auto& kv) {
                return plays[kv.first] < 2 && kv.first != previous && of_first(kv.second);
            });
        };
        const bool can = could();
        EXPECT_TRUE(about[i].first.empty() || !can || of_first(shows[clip]))
            << "shot " << i << " (" << clip << ") under \"" << s["said"].get<std::string>()
            << "\" shows something beside what the words are about";
        if (about[i].first == std::set<std::string>{"frog"}) {
            frogs_heard = true;
            EXPECT_TRUE(shows[clip].count("frog"))
                << "shot " << i << " (" << clip << ") under the frogs' words";
        }
        ++plays[clip];
    }
    if (viewer.subjects.count("frog")) {
        EXPECT_TRUE(frogs_heard);
    }
    // The report's "subject shown" is checked against the kept reading's count (check_by_reading).
    const auto report = kv::fs::read_text(ep / "output" / "footage_report.txt");
    EXPECT_TRUE(report);
    static const std::regex shown(R"(\(subject shown (\d+)%)");
    std::smatch m;
    const std::string text = report ? *report : "";
    EXPECT_TRUE(std::regex_search(text, m, shown)) << text;
    if (!m.empty()) {
        EXPECT_NEAR(std::stod(m[1].str()) / 100.0, doc["matchgrade"]["subject"].get<double>(), 0.005);
    }
    return pooled;
}

// The film checked against the episode's kept reading: each cue is about what the sentences it says words
// of are about; a clip shows a thing when the words it was searched with, or the judge's sentence of it,
// name that thing or a kind of it. Under words about a thing the pool has clips of, the shot shows it
// wherever such a clip can play (under the repeat cap, not the clip just played); the report's "subject
// shown" is within 5 points of this count: a shot under words about a thing counts when its clip shows it
// (whatever its card), one under words about nothing by its clip's own grade.
struct Read {
    std::map<std::string, std::set<std::string>> shows;  // clip -> the things it shows
    std::vector<std::set<std::string>> about;            // shot -> what its words are about
};
Read check_by_reading(const fs::path& ep) {
    namespace en = kvbase::english;
    Read out;
    const auto reading = en::load(ep / "plan");
    EXPECT_TRUE(reading) << "no kept reading in " << ep;
    if (!reading) return out;
    std::set<std::string> things;
    for (const auto& s : reading->sentences) things.insert(s.about.begin(), s.about.end());
    const auto names = [&](const std::string& text) {
        std::set<std::string> got;
        const auto ws = words_of(text);
        for (std::size_t i = 0; i < ws.size(); ++i)
            for (const std::string& w : {ws[i], i + 1 < ws.size() ? ws[i] + " " + ws[i + 1] : std::string()})
                for (const std::string& t : things)
                    if (!w.empty() && (en::base_form(w) == t || en::is_a(w, t))) got.insert(t);
        return got;
    };
    const Json files = kv::json::load(ep / "clips" / "_used_sources.json")["files"];
    const Json captions = kv::json::load(ep / "clips" / "_captions.json")["captions"];
    std::set<std::string> clean;
    for (const auto& [clip, row] : files.items()) {
        if (row.size() <= 12 || !row[12].is_string()) continue;
        std::string seen = row[12].get<std::string>();
        if (captions.contains(clip) && captions[clip].is_object() && captions[clip]["desc"].is_string())
            seen += " " + captions[clip]["desc"].get<std::string>();
        out.shows[clip] = names(seen);
        if (row[9].is_number_integer() && row[9].get<int>() >= 1) clean.insert(clip);
    }
    const auto cues = subtitles(ep / "output" / "episode_final.srt");
    std::vector<std::set<std::string>> cue_about;
    for (const auto& sentences : cue_sentences(*reading, cues)) {
        std::set<std::string> here;
        for (const std::size_t k : sentences)
            here.insert(reading->sentences[k].about.begin(), reading->sentences[k].about.end());
        cue_about.push_back(here);
    }
    const Json doc = kv::json::load(ep / "output" / "episode_shots.json");
    const Json& shots = doc["shots"];
    std::map<std::string, int> plays;
    std::string before;
    double subject = 0, measured = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Json& s = shots[i];
        const double start = s["start"].get<double>(), end = start + s["length"].get<double>();
        std::set<std::string> about;
        for (std::size_t k = 0; k < cues.size(); ++k)
            if (std::get<1>(cues[k]) > start + 0.35 && std::get<0>(cues[k]) < end - 0.35)
                about.insert(cue_about[k].begin(), cue_about[k].end());
        out.about.push_back(about);
        const std::string clip = s["clip"].get<std::string>();
        const auto shows_it = [&](const std::string& c) {
            return std::any_of(out.shows[c].begin(), out.shows[c].end(),
                               [&](const std::string& t) { return about.count(t) != 0; });
        };
        const bool could = std::any_of(clean.begin(), clean.end(), [&](const std::string& c) {
            return plays[c] < 2 && c != before && shows_it(c);
        });
        EXPECT_TRUE(!could || shows_it(clip)) << ep.filename() << " shot " << i << " (" << clip << ") under \""
                                              << s["said"].get<std::string>() << "\"";
        ++plays[clip];
        before = clip;
        if (s["fit"].is_null()) continue;
        const double length = s["length"].get<double>();
        measured += length;
        if (about.empty() ? s["fit"] == 2 && s["stand_in"].is_null() : s["fit"] == 2 && shows_it(clip))
            subject += length;
    }
    EXPECT_GT(measured, 0);
    const double counted = measured > 0 ? subject / measured : 0.0;
    EXPECT_NEAR(doc["matchgrade"]["subject"].get<double>(), counted, 0.05) << ep;
    return out;
}

TEST(PastedFilm, EveryNamedCreatureWithFootageIsOnScreenUnderItsWords) {
    TempDir tmp;
    const Film film = make_film(tmp.path, "The Beaver Pond at Nightfall", SCRIPTS / "beaver_pond.txt");
    std::set<std::string> creatures = creature_words(film.ep);
    ASSERT_FALSE(creatures.empty());
    // (And what the beavers build, which sentences are about too: "the lodge is only a low dark shape".)
    for (const char* w : {"lodge", "lodges", "dam", "dams"}) creatures.insert(w);
    const std::set<std::string> pooled = check_film(film, {creatures});
    // Every shot under the frogs' call alone shows a frog (one that goes on under the owl's call may show the
    // owl).
    const Read read = check_by_reading(film.ep);
    const Json shots = kv::json::load(film.ep / "output" / "episode_shots.json")["shots"];
    bool frogs = false;
    for (std::size_t i = 0; i < read.about.size() && i < shots.size(); ++i)
        if (shots[i]["said"].get<std::string>().find("frogs have begun to call") != std::string::npos &&
            read.about[i] == std::set<std::string>{"frog"}) {
            frogs = true;
            EXPECT_TRUE(read.shows.at(shots[i]["clip"].get<std::string>()).count("frog"))
                << "shot " << i << " (" << shots[i]["clip"] << ") under the frogs' call";
        }
    EXPECT_TRUE(frogs);
    for (const char* c : {"beaver", "moose", "trout", "frog", "heron", "bat", "owl"})
        EXPECT_TRUE(pooled.count(c)) << c << " has no clip in the pool";

    // Bent copies of the same film, each fresh: its picture cut 10 s short of the words, nothing in it, its
    // sound alone, its sound stopping 10 s before the words, and a hole in its picture that frames in the
    // words' last quarter second follow. The gate in the episode folder refuses each, where it passed the
    // film as made. A cut of a stream as it stands ends at a packet near the cut, not on it.
    const fs::path video = film.ep / "output" / "episode_video.mkv", whole = film.ep / "output" / "whole.mkv";
    const auto words =
        kv::proc::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                       "default=nw=1:nk=1", (film.ep / "output" / "episode_final_master.wav").string()});
    ASSERT_EQ(words.code, 0) << words.output;
    const double seconds = std::stod(words.output);
    ASSERT_GT(seconds, 20);
    fs::copy_file(video, whole);
    const std::string early = fmt::format("{:.3f}", seconds - 10);
    const std::string ten_before =
        " s, (9[.][5-9]|10[.][0-4])[0-9]+ s before the narration ends at [0-9.]+ s -> re-run the render";
    const struct {
        const char* name;
        std::vector<std::string> ffmpeg;  // the arguments that make the copy from the whole film; none: empty
        std::string line;                 // a pattern of the FAIL line
    } bent[] = {
        {"the picture cut short",
         {"-t", early, "-i", whole.string(), "-i", whole.string(), "-map", "0:v", "-map", "1:a", "-c",
          "copy"},
         "X  video picture stops at [0-9.]+" + ten_before},
        {"0 bytes",
         {},
         "X  episode_video[.]mkv cannot be read as a film \\(it is 0 bytes\\) -> re-run the render"},
        {"the sound alone",
         {"-i", whole.string(), "-map", "0:a", "-c", "copy"},
         "X  episode_video[.]mkv has NO video stream -> re-run the render"},
        {"the sound cut short",
         {"-i", whole.string(), "-t", early, "-i", whole.string(), "-map", "0:v", "-map", "1:a", "-c",
          "copy"},
         "X  film sound stops at [0-9.]+" + ten_before},
        {"a hole hidden by frames in the tail",
         {"-i", whole.string(), "-map", "0", "-c", "copy", "-bsf:v",
          fmt::format("noise=drop='between(pts*tb\\,{:.3f}\\,{:.3f})'", seconds - 10, seconds - 0.2)},
         "X  video picture has 1 hole[(]s[)] - the first after [0-9.]+ s, (9[.][5-9]|10[.][0-4])[0-9]+ s "
         "with no "
         "frame -> re-run the render"},
    };
    kv::proc::Options o;
    o.cwd = film.ep;
    for (const auto& b : bent) {
        SCOPED_TRACE(b.name);
        const fs::path copy = film.ep / "output" / "bent.mkv";
        if (b.ffmpeg.empty()) {
            write_file(copy, "");
        } else {
            std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
            argv.insert(argv.end(), b.ffmpeg.begin(), b.ffmpeg.end());
            argv.push_back(copy.string());
            const auto made = kv::proc::run(argv);
            ASSERT_EQ(made.code, 0) << made.output;
        }
        fs::rename(copy, video);
        const auto gate = kv::proc::run({(film.ep / "releasecheck").string()}, o, kv::proc::after(600));
        EXPECT_EQ(gate.code, 1) << gate.output;
        EXPECT_THAT(gate.output, HasSubstr("QA GATE:  *** FAIL - DO NOT UPLOAD ***"));
        EXPECT_THAT(gate.output, ::testing::ContainsRegex(b.line)) << gate.output;
    }
    // The film itself, put back, passes again.
    fs::copy_file(whole, video, fs::copy_options::overwrite_existing);
    const auto again = kv::proc::run({(film.ep / "releasecheck").string()}, o, kv::proc::after(600));
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_THAT(again.output, HasSubstr("QA GATE:  PASS - ready to upload"));
}

// People at work and built things as well as creatures: the shepherd, the bridge, the bell tower and the
// water mill and its wheel are what their sentences are about.
TEST(PastedFilm, EverySubjectWithFootageIsOnScreenUnderItsWords) {
    TempDir tmp;
    const Film film =
        make_film(tmp.path, "The Mountain Village in Late Autumn", SCRIPTS / "mountain_village.txt");
    std::set<std::string> subjects = creature_words(film.ep);
    ASSERT_FALSE(subjects.empty());
    for (const char* w : {"shepherd", "shepherds", "bridge", "bridges", "tower", "towers", "church",
                          "churches", "women", "mill", "mills", "barn", "barns", "wheel", "wheels"})
        subjects.insert(w);
    const std::set<std::string> pooled = check_film(film, {subjects});
    check_by_reading(film.ep);
    for (const char* c : {"goat", "eagle", "deer"})
        EXPECT_TRUE(pooled.count(c)) << c << " has no clip in the pool";
}

// A farm's fields in the rains, a script the project was not written from: every shot under words about a
// thing the pool has clips of shows it, by the kept reading.
TEST(PastedFilm, ThePaddyFieldsShowWhatEachSentenceIsAbout) {
    TempDir tmp;
    const Film film = make_film(tmp.path, "The Paddy Fields in the Rains",
                                fs::path(KV_SOURCE_DIR) / "fixtures" / "scripts" / "paddy-fields.txt");
    EXPECT_THAT(film.output, HasSubstr("QA GATE:  PASS"));
    check_by_reading(film.ep);
}

}  // namespace
