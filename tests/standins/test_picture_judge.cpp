/*
 * Starts a picture-judge server on a free port and checks its HTTP routes: /describe for captions,
 * /look for questions about pictures, /read for text prompts, plus /health and /shutdown. The
 * fixture writes a JSON plan to a file and hands its path to the server, which follows later
 * rewrites of that file, so one running server can be steered through several behaviours. Pictures
 * carry their words in a JPEG comment, in clip metadata, in a file beside them, in their name or
 * in a strip drawn into the image, so the expected answers are fixed text. Request logs named in
 * the plan show what the server received.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <regex>

#include "common/fs.h"
#include "seen/strip.h"
#include "standin_helpers.h"
#include "support/wait.h"

namespace {

using namespace standin_test;

// Packs three bytes into 24 bits and writes them as four 6-bit letters, padding a short tail with
// '='. The bytes FF D8 FF D9 give "/9j/" for the first three and "2Q==" for the last one. Empty
// input gives an empty string.
std::string base64(const std::string& bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte such as 0xFF would otherwise widen to a
        // negative number and set the high bits, and v >> 18 would index far outside the alphabet.
        unsigned v =
            (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], A[v & 63]};
    }
    // The loop leaves zero, one or two bytes. One byte fills two letters and needs two '='; two
    // bytes fill three letters and need one.
    if (i + 1 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += {A[v >> 18], A[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], '='};
    }
    return out;
}

// A JPEG header with a comment, as the stock stand-in marks its thumbnails.
std::string marked_jpeg(const std::string& comment) {
    // Start-of-image marker followed by the marker of a comment segment. There is no picture data
    // at all, so these bytes serve only a reader that looks for the comment.
    std::string s = "\xFF\xD8\xFF\xFE";
    // The segment length counts its own two bytes and is stored high byte first: "words: city" has
    // 11 characters, so 13 is written as 00 0D. Two bytes limit the comment to 65533 characters.
    std::size_t len = comment.size() + 2;
    s += static_cast<char>(len >> 8);
    s += static_cast<char>(len & 0xFF);
    return s + comment + "\xFF\xD9";
}

// Gives each test its own directory and plan file. The servers a test starts share that one file,
// so a second start also changes the plan that a server still running would read.
class PictureJudge : public ::testing::Test {
  protected:
    TempDir dir_{"judge"};
    fs::path plan_ = dir_.path / "faults.json";

    // The plan has to be on disk before the process starts, because the server gets only its path.
    // A server that does not come up marks the test as failed but is still returned, so the test
    // runs on.
    std::unique_ptr<Server> start(const Json& plan = Json::object()) {
        write_file(plan_, plan.dump());
        auto s = Server::on_free_port("picture-judge/picture-judge", {"--faults", plan_.string()});
        EXPECT_TRUE(s->wait_up());
        return s;
    }
    // The timeout is in seconds; tests of a hanging or slow server pass a short one and expect the
    // request not to complete.
    kv::http::Response post(Server& s, const std::string& route, const Json& body, double timeout = 10) {
        return kv::http::post_json(s.url(route), body.dump(), quick(timeout));
    }
};

TEST_F(PictureJudge, DescribesFramesFromTheWordsOfTheirClips) {
    // A pool clip whose metadata holds its words, and a frame and a tile cut from it under the frames' names.
    fs::path clips = dir_.path / "clips";
    // The frame's name leads back to its clip: c02_storks__03.mp4.jpg stands for c02_storks/03.mp4
    // beside the _frames directory, and __t1 before the extension marks a tile of it.
    fs::create_directories(clips / "c02_storks");
    fs::create_directories(clips / "_frames");
    auto made = kv::proc::run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "color=c=blue:s=64x48:d=1", "-metadata", "comment=words: white stork nest",
                               "-pix_fmt", "yuv420p", (clips / "c02_storks" / "03.mp4").string()},
                              {}, kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_EQ(made.code, 0) << made.output;
    // The content is the plain text "jpeg", not an image, so the words can come only from the
    // clip's metadata, the .words file or the file name.
    write_file(clips / "_frames" / "c02_storks__03.mp4.jpg", "jpeg");
    write_file(clips / "_frames" / "c02_storks__03.mp4__t1.jpg", "jpeg");
    write_file(dir_.path / "frame.jpg", "jpeg");
    write_file(dir_.path / "frame.jpg.words", "red fox, snow");
    write_file(dir_.path / "heron-lake_0004.jpg", "jpeg");

    auto s = start();
    EXPECT_EQ(kv::http::get(s->url("/"), quick()).status, 200);
    auto health = kv::http::get(s->url("/health"), quick());
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(body_of(health)["loaded"], true);
    EXPECT_EQ(body_of(health)["device"], "cpu");

    // One item for each source of words, in this order: the clip's metadata, a .words file beside
    // the frame, the file's own name, a comment inside the sent bytes, and no source whatever.
    Json items = Json::array({
        {{"id", "pool"}, {"path", (clips / "_frames" / "c02_storks__03.mp4.jpg").string()}},
        {{"id", "beside"}, {"path", (dir_.path / "frame.jpg").string()}},
        {{"id", "named"}, {"path", (dir_.path / "heron-lake_0004.jpg").string()}},
        {{"id", "pexels:12"}, {"image", base64(marked_jpeg("words: golden eagle"))}},
        {{"id", "plain"}, {"image", base64("\xFF\xD8\xFF\xD9")}},
    });
    auto r = post(*s, "/describe", {{"items", items}});
    ASSERT_EQ(r.status, 200);
    Json got = body_of(r);
    EXPECT_EQ(got["question"], 8);
    const Json& c = got["captions"];
    EXPECT_EQ(c["pool"]["desc"], "A shot of white stork nest.");
    EXPECT_EQ(c["pool"]["things"], "white, stork, nest");
    EXPECT_EQ(c["beside"]["things"], "red, fox, snow");
    // heron-lake_0004 is split at the hyphen and the underscore, and the number is dropped.
    EXPECT_EQ(c["named"]["things"], "heron, lake");
    EXPECT_EQ(c["pexels:12"]["things"], "golden, eagle");
    // With no words to go on, the list of things is empty, yet the description must still hold
    // some text.
    EXPECT_EQ(c["plain"]["things"], "");
    EXPECT_FALSE(c["plain"]["desc"].get<std::string>().empty());

    // Asking for "tile" alone replaces the usual pair: the caption has the key "tile" and neither
    // desc nor things. Its text names just one of the clip's three words.
    auto tile = post(
        *s, "/describe",
        {{"items", Json::array({{{"id", "t"},
                                 {"path", (clips / "_frames" / "c02_storks__03.mp4__t1.jpg").string()}}})},
         {"questions", Json::array({"tile"})}});
    EXPECT_EQ(body_of(tile)["captions"]["t"], Json({{"tile", "part of the frame showing stork"}}));
}

TEST_F(PictureJudge, ReadsTheWordStripOfFramesSentAsBytes) {
    // A clip with the strip drawn in, then a frame cut from it the way the pool cuts frames.
    fs::path clip = dir_.path / "clip.mp4";
    fs::path frame = dir_.path / "seen.jpg";
    auto made = kv::proc::run(
        {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=640x360:d=3", "-vf",
         standin::seen::strip_filter("words: grey heron lake"), "-pix_fmt", "yuv420p", clip.string()},
        {}, kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_EQ(made.code, 0) << made.output;
    // Seeks to second 2.0 of a three-second clip and takes one frame. scale=480:-2 keeps the
    // proportions with an even height, so 640x360 becomes 480x270; the strip must survive both
    // this shrinking and the JPEG compression.
    auto cut =
        kv::proc::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-ss", "2.0", "-i", clip.string(),
                       "-frames:v", "1", "-vf", "scale=480:-2", "-q:v", "5", "-y", frame.string()},
                      {}, kv::proc::after(kv_test::WAIT_CEILING));
    ASSERT_EQ(cut.code, 0) << cut.output;
    // Read here directly, before any server is involved, so a failure in drawing or reading the
    // strip can be told from one in the judge. The reader takes the clip as well as the frame.
    EXPECT_EQ(standin::seen::read_strip(frame.string()), "words: grey heron lake");
    EXPECT_EQ(standin::seen::read_strip(clip.string()), "words: grey heron lake");

    auto s = start({{"llama", true}});
    // The frame goes over as bytes, so the server has neither its name nor its clip to draw on and
    // must find the words in the picture itself.
    std::string bytes = *kv::fs::read_bytes(frame);
    auto described =
        post(*s, "/describe", {{"items", Json::array({{{"id", "f"}, {"image", base64(bytes)}}})}});
    EXPECT_EQ(body_of(described)["captions"]["f"]["things"], "grey, heron, lake");
    Json look = {
        {"items",
         Json::array({{{"id", "a"},
                       {"prompt", "Which shots show a heron?"},
                       {"images", Json::array({base64(marked_jpeg("words: city")), base64(bytes)})}}})},
        {"max_new", 24}};
    // Pictures are numbered from 1 in the order sent: the first shows a city, the second the
    // heron, so the answer is "2".
    EXPECT_EQ(body_of(post(*s, "/look", look))["answers"]["a"], "2");
}

TEST_F(PictureJudge, ReadsPromptsIntoAnswersTheirGrammarsAccept) {
    auto s = start();
    // Two required words and four optional ones make two to six, each with at most one hyphen. The
    // pattern below says the same as one word followed by {1,5} more.
    const std::string search_grammar =
        "root ::= \"SHOT: \" [^\\n]+ \"\\nSEARCH: \" w \" \" w (\" \" w)? (\" \" w)? (\" \" w)? (\" \" w)?\n"
        "w ::= [a-z]+ (\"-\" [a-z]+)?";
    // The plus after the comma group demands at least two phrases, so a single tag would not
    // satisfy this grammar.
    const std::string tags_grammar = "root ::= p (\", \" p)+\np ::= w (\" \" w)*\nw ::= [a-z]+";
    struct Case {
        std::string grammar;
        std::string pattern;
    };
    // The same prompt is sent with each grammar, so only the grammar decides the form: a sentence
    // when there is none, then a shot with its search, a tag list, and a bare "no".
    const std::vector<Case> cases = {
        {"", R"(^[A-Z][a-z -]+\.$)"},
        {search_grammar, R"(^SHOT: [^\n]+\nSEARCH: [a-z]+(-[a-z]+)?( [a-z]+(-[a-z]+)?){1,5}$)"},
        {tags_grammar, R"(^[a-z]+( [a-z]+)*(, [a-z]+( [a-z]+)*)+$)"},
        {"root ::= \"yes\" | \"no\"", "^no$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grammar);
        Json ask = {{"items",
                     Json::array({{{"id", "1"},
                                   {"prompt", "Herons wait by the cold river at dawn. Say no if unsure."}}})},
                    {"max_new", 80}};
        // The field is left out, not sent empty, so the first case is a request with no grammar in
        // it.
        if (!c.grammar.empty()) ask["grammar"] = c.grammar;
        auto r = post(*s, "/read", ask);
        ASSERT_EQ(r.status, 200);
        std::string said = body_of(r)["answers"]["1"];
        EXPECT_TRUE(std::regex_search(said, std::regex(c.pattern))) << said;
        if (c.pattern != "^no$") {
            // Leaving off the first letter accepts both "Herons" in a sentence and "herons" in a
            // lower-case search or tag list.
            EXPECT_NE(said.find("erons"), std::string::npos) << said;  // made from the prompt's own words
        }
    }
    // No items must still give an object, empty but present, and not a null or a missing key.
    auto none = post(*s, "/read", {{"items", Json::array()}, {"max_new", 80}});
    EXPECT_EQ(body_of(none)["answers"], Json::object());
}

TEST_F(PictureJudge, ReadsEachKindOfQuestionFromTheScriptsOwnWords) {
    const fs::path log = dir_.path / "read.log";
    // read_empty 1 uses up one request: it is answered with an empty set, and the next is answered
    // normally. The log is written for both.
    auto s = start({{"read_log", log.string()}, {"read_empty", 1}});
    const std::string passage_question =
        "You pick stock footage for a calm documentary about: Beech forest.\n"
        "Passage: \"Grey trunks rise from fallen leaves. Moss covers the northern bark of old beeches.\"\n"
        "List 2 things a camera could FILM for this passage - objects, materials, places, animals, weather - "
        "each "
        "named in two to four words (the thing and how or where it looks). Only visible things, never "
        "feelings, "
        "ideas or motion words. One per line, nothing else.";
    Json ask = {{"items", Json::array({{{"id", "c01"}, {"prompt", passage_question}},
                                       {{"id", "x"}, {"prompt", "Herons wait by the river."}}})},
                {"max_new", 80}};
    // The first request gets no answers at all, as planned; the next one its answers.
    EXPECT_EQ(body_of(post(*s, "/read", ask))["answers"], Json::object());
    auto r = post(*s, "/read", ask);
    // Both lines come from the passage's first sentence, "Grey trunks rise from fallen leaves",
    // parted at "from"; the question asked for two things. The wording around the passage, such as
    // "stock footage", must not leak in.
    EXPECT_EQ(body_of(r)["answers"]["c01"], "grey trunks rise\nfallen leaves");  // never the template's words
    EXPECT_EQ(body_of(r)["answers"]["x"], "Herons wait river.");                 // an unknown kind as before

    // The server is still running and takes up the new plan with the next request. read_answer is
    // keyed by the kind of question, not by id: c01 counts as "meaning" and gets the text, while x
    // is dropped by its id.
    write_file(plan_, Json({{"read_log", log.string()},
                            {"read_drop", Json::array({"x"})},
                            {"read_answer", {{"meaning", "Snowy owl"}}}})
                          .dump());
    ask["grammar"] = "root ::= [a-z]+";
    // The planned text has a capital and a space, which the grammar just added would not allow; a
    // planned answer is given as it stands.
    EXPECT_EQ(body_of(post(*s, "/read", ask))["answers"], Json({{"c01", "Snowy owl"}}));
    write_file(plan_, Json({{"read_log", log.string()}, {"read_status", 500}}).dump());
    EXPECT_EQ(post(*s, "/read", ask).status, 500);

    std::vector<Json> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    // Each of the four requests leaves a line, including the one answered with nothing and the one
    // refused with 500.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["prompts"], Json::array({passage_question, "Herons wait by the river."}));
    // The prompts were compared above; with them removed the rest of the entry can be matched
    // whole, which also catches an unexpected extra key.
    lines[0].erase("prompts");
    EXPECT_EQ(lines[0], Json::parse(R"({"kinds": ["meaning", "other"], "ids": ["c01", "x"], "max_new": 80,
                                         "grammar": false})"));
    // Entry 2 is the first request sent after the grammar was added. The log keeps only whether
    // there was one, not its text.
    EXPECT_EQ(lines[2]["grammar"], true);
}

// The reading's three questions about one sentence, as the plan's reading words them.
std::string sentence_question(const std::string& kind, const std::string& sentence,
                              const std::string& before) {
    const std::string film =
        "You pick stock footage for a calm documentary about Harbours, filmed in harbour town.\n";
    // `before` matters only to the last form. A kind other than "thing" or "search" falls through
    // to the shot question, so a misspelt kind gives no error.
    if (kind == "thing")
        return film + "Sentence: \"" + sentence +
               "\"\nName the one thing in this sentence that a camera could film, other than harbour town "
               "itself, "
               "in one to three words taken from the sentence. If it names nothing visible, answer: none.";
    if (kind == "search")
        return film + "Sentence: \"" + sentence +
               "\"\nWrite the search of two to four plain words you would type into a stock video library to "
               "find "
               "a clip of what this sentence shows. If it shows nothing, answer: none. Only the search.";
    return "You are the editor of a calm documentary film called \"Harbours\", filmed in harbour town.\n"
           "The narrator has just said: \"" +
           before + "\"\nNow the narrator says: \"" + sentence +
           "\"\nChoose the one stock video shot.\n"
           "SEARCH: the two or three plain words you would type into a stock video library to find it - the "
           "main "
           "subject and the place, nothing else";
}

TEST_F(PictureJudge, NamesWhatEachSentenceIsAboutAsAPictureModelWould) {
    auto s = start();
    struct Case {
        std::string sentence, thing, search, shot;
    };
    // In a script's order: a pronoun reads as the subject named before it, a qualifier stays with its thing,
    // a creature that names a kind of vessel is not the subject, and a sentence of no known subject is read
    // from its first words as before.
    const std::vector<Case> cases = {
        {"The fishing boats come in through the mouth of the harbour.", "fishing boats come",
         "fishing boats come town", "fishing boats come"},
        {"One by one they slip past the harbour wall.", "fishing boats slip", "fishing boats slip town",
         "fishing boats slip"},
        {"Out on the point the lighthouse still turns its light.", "lighthouse turns",
         "lighthouse turns town", "lighthouse turns"},
        {"Its white tower stands above the rocks.", "white lighthouse tower", "white lighthouse tower town",
         "white lighthouse tower"},
        {"Beyond the harbour wall a seal rests in the calm water.", "seal rests", "seal rests town",
         "seal rests"},
        {"It floats on its back with its eyes half closed.", "seal floats", "seal floats town",
         "seal floats"},
        {"Now and then it rolls over and dives.", "seal rolls", "seal rolls town", "seal rolls"},
        {"A crab boat sets out past them.", "crab boat sets", "crab boat sets town", "crab boat sets"},
        {"A fisherman stands on the quay coiling a rope.", "fisherman stands", "fisherman stands town",
         "fisherman stands"},
        {"The water runs clear over the stones beneath it.", "water runs", "water runs town", "water runs"},
    };
    std::map<std::string, Json> answers;
    // One request per kind carries the whole script in order, with ids equal to the row numbers.
    // Each shot prompt quotes the sentence before it, and the first has the film's beginning in
    // that place.
    for (const std::string kind : {"thing", "search", "shot"}) {
        Json items = Json::array();
        for (std::size_t i = 0; i < cases.size(); ++i)
            items.push_back(
                {{"id", std::to_string(i)},
                 {"prompt", sentence_question(kind, cases[i].sentence,
                                              i == 0 ? "(the film begins)" : cases[i - 1].sentence)}});
        Json ask = {{"items", items}, {"max_new", 80}};
        // Only the shot question has an answer of two labelled lines, so only it is sent with a
        // grammar for them.
        if (kind == "shot") ask["grammar"] = "root ::= \"SHOT: \" [^\\n]+ \"\\nSEARCH: \" [a-z ]+";
        auto r = post(*s, "/read", ask);
        ASSERT_EQ(r.status, 200);
        answers[kind] = body_of(r)["answers"];
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.sentence);
        const std::string id = std::to_string(i);
        EXPECT_EQ(answers["thing"][id], c.thing);
        EXPECT_EQ(answers["search"][id], c.search);
        const std::string shot = answers["shot"][id];
        // "\nSEARCH: " is nine characters long, so adding 9 to its position lands on the first
        // word of the search.
        EXPECT_EQ(shot.substr(shot.find("\nSEARCH: ") + 9), c.shot) << shot;
    }

    // The same film read again reads its first pronoun sentence with nothing named before it.
    Json again = {{"items", Json::array({{{"id", "0"},
                                          {"prompt", sentence_question("shot", "It floats on its back.",
                                                                       "(the film begins)")}}})},
                  {"max_new", 80}};
    // With the film's beginning in place of a previous sentence, "It" has no subject to stand for
    // and the words left are "floats back". The seal of the earlier requests must not carry over,
    // though the server is the same.
    const std::string shot = body_of(post(*s, "/read", again))["answers"]["0"];
    EXPECT_EQ(shot.substr(shot.find("\nSEARCH: ") + 9), "floats back") << shot;
}

// The seeing route's search again for a sentence whose shot was `looked`.
std::string again_shot(const std::string& looked) {
    // `looked` stands between two fixed phrases, so the earlier search can be found in the prompt;
    // the narrator's sentence is there as the other source of words.
    return "You are the editor of a calm documentary film called \"Harbours\".\n"
           "The narrator says: \"The old harbour sleeps under fog.\"\n"
           "You looked for this shot: " +
           looked +
           " - and the stock library had nothing that fits.\n"
           "Write a different, simpler search of two or three plain words for a real shot that would fit "
           "this "
           "moment in this film.";
}

// Seven prompts of different kinds go out in one request, so each must be recognised by its own
// text. The kinds differ in their closing instruction, and the expected answers show which part of
// the prompt each draws on.
TEST_F(PictureJudge, AnswersTheDownloadersBelongsAndPlainerSearchQuestions) {
    auto s = start();
    const std::string small_last =
        "Does this picture belong with what the narrator is saying? Answer yes or no.";
    const std::string larger_last =
        "Does this picture show what the narrator is talking about, and would it look natural in this film? "
        "It "
        "need not match every detail. Answer yes or no.";
    const std::string thing_last =
        "Write one different search of two or three plain words that names the storks, which such a library "
        "would answer with a clip of it. Only the search, nothing else.";
    const std::string plain_last =
        "Write one different search of two or three plain words that such a library would answer with a clip "
        "of "
        "what the narrator describes. Only the search, nothing else.";
    // For "yes" the narrator's "owls" has to match "barn owl" across plural and singular; for "no"
    // the picture of the river shares no subject with the sentence. "larger" asks the same with a
    // longer closing question.
    Json ask = {
        {"items", Json::array({
                      {{"id", "yes"},
                       {"prompt",
                        "A calm documentary narrator says: \"The owls hunt at dusk.\"\n"
                        "The picture on screen at that moment shows: shot of barn owl\n" +
                            small_last}},
                      {{"id", "no"},
                       {"prompt",
                        "A calm documentary narrator says: \"The owls hunt at dusk.\"\n"
                        "The picture on screen at that moment shows: shot of the river\n" +
                            small_last}},
                      {{"id", "larger"},
                       {"prompt",
                        "A calm documentary film is called \"Owls\".\nThe narrator says: \"Owls hunt.\"\n"
                        "The picture on screen at that moment shows: an owl\n" +
                            larger_last}},
                      {{"id", "thing"},
                       {"prompt",
                        "A stock footage library found nothing for the search \"storks at dusk\".\n"
                        "The narrator says: \"White storks nest on the rooftops.\"\n" +
                            thing_last}},
                      {{"id", "plain"},
                       {"prompt",
                        "A stock footage library found nothing for the search \"x\".\n"
                        "The narrator says: \"The old harbour sleeps under fog.\"\n" +
                            plain_last}},
                      {{"id", "shot"}, {"prompt", again_shot("misty pine forest at dawn, wide")}},
                      {{"id", "shot_quote"}, {"prompt", again_shot("fog")}},
                  })},
        {"max_new", 12}};
    // "thing" puts the named storks first and adds a word from the sentence, while "plain" takes
    // the sentence's first two content words. "shot" keeps the first three words of the failed
    // search; "shot_quote" had only "fog", too short for two or three words, so it turns to the
    // narrator's sentence instead.
    EXPECT_EQ(body_of(post(*s, "/read", ask))["answers"], Json({{"yes", "yes"},
                                                                {"no", "no"},
                                                                {"larger", "yes"},
                                                                {"thing", "storks white"},
                                                                {"plain", "old harbour"},
                                                                {"shot", "misty pine forest"},
                                                                {"shot_quote", "old harbour sleeps"}}));
}

TEST_F(PictureJudge, TileAnswersAndLaterFailuresAsPlanned) {
    // The keys #1 and #2 pick items by the end of their ids. A blank answer is passed on as it is,
    // while null leaves the item with an empty object; #0 has no entry and gets the ordinary text.
    // describe_fail_from 2 lets one request through.
    auto s = start({{"tile_answer", {{"#1", "   "}, {"#2", nullptr}}}, {"describe_fail_from", 2}});
    Json ask = {
        {"items", Json::array({{{"id", "c/01.mp4#0"}, {"image", base64(marked_jpeg("words: fence post"))}},
                               {{"id", "c/01.mp4#1"}, {"image", base64(marked_jpeg("words: fence post"))}},
                               {{"id", "c/01.mp4#2"}, {"image", base64(marked_jpeg("words: fence post"))}}})},
        {"questions", {"tile"}}};
    auto r = post(*s, "/describe", ask);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(body_of(r)["captions"],
              Json({{"c/01.mp4#0", {{"tile", "part of the frame showing fence post"}}},
                    {"c/01.mp4#1", {{"tile", "   "}}},
                    {"c/01.mp4#2", Json::object()}}));
    // Asked twice, because the failure starts at the second request and must last, not happen
    // once.
    EXPECT_EQ(post(*s, "/describe", ask).status, 503);
    EXPECT_EQ(post(*s, "/describe", ask).status, 503);
}

TEST_F(PictureJudge, LooksAskedYesOrNoTurnsAndTheirLog) {
    const fs::path log = dir_.path / "requests.jsonl";
    // Each entry of look_turns serves one request. The first fixes b and leaves c out, the second
    // gives no answers at all, and from the third on the pictures decide again.
    auto s = start({{"llama", true},
                    {"request_log", log.string()},
                    {"look_turns", Json::array({{{"b", "no"}, {"c", nullptr}}, "empty"})}});
    auto item = [](const std::string& id, const std::string& words) {
        return Json{{"id", id},
                    {"prompt", "Is this the place?"},
                    {"images", Json::array({base64(marked_jpeg("words: " + words))})}};
    };
    const Json ask = {{"items", Json::array({item("a", "owl drawing"), item("b", "owl"), item("c", "owl"),
                                             item("d", "owl")})},
                      {"max_new", 4},
                      {"grammar", "root ::= \"yes\" | \"no\""}};
    // a is "no" by its own words, since "drawing" is the only thing that sets it apart from d,
    // which is "yes". b is overruled by the plan, and c is missing because its entry is null.
    EXPECT_EQ(body_of(post(*s, "/look", ask))["answers"], Json({{"a", "no"}, {"b", "no"}, {"d", "yes"}}));
    EXPECT_EQ(body_of(post(*s, "/look", ask))["answers"], Json::object());
    EXPECT_EQ(body_of(post(*s, "/look", ask))["answers"],
              Json({{"a", "no"}, {"b", "yes"}, {"c", "yes"}, {"d", "yes"}}));
    // The new plan replaces the old one whole, so llama and the log path must be repeated for the
    // server to keep them.
    write_file(plan_, Json({{"llama", true}, {"look_status", 501}, {"request_log", log.string()}}).dump());
    EXPECT_EQ(post(*s, "/look", ask).status, 501);
    std::vector<Json> lines;
    // The log may lag behind the replies, so it is read again from the start until three lines are
    // there. Clearing first keeps earlier attempts from being counted twice; the assertion after
    // it reports a wait that ran out.
    eventually([&] {
        lines.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
        return lines.size() >= 3;
    });
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0]["ids"], Json::array({"a", "b", "c", "d"}));
    EXPECT_EQ(lines[0]["images"], Json::array({1, 1, 1, 1}));
    EXPECT_EQ(lines[0]["max_new"], 4);
    EXPECT_EQ(lines[0]["grammar"], "root ::= \"yes\" | \"no\"");
}

TEST_F(PictureJudge, LooksOnlyAsTheLargerJudgeAndMisbehavesAsPlanned) {
    Json look = {
        {"items", Json::array({{{"id", "a"},
                                {"prompt", "Which shots show a heron by the lake?"},
                                {"images", Json::array({base64(marked_jpeg("words: city street")),
                                                        base64(marked_jpeg("words: grey heron lake")),
                                                        base64(marked_jpeg("words: lake shore"))})}}})},
        {"max_new", 24},
        {"grammar", "root ::= [0-9] [0-9]? (\", \" [0-9] [0-9]?)*"}};
    // The default plan has no llama entry, and without it the /look route answers 404.
    auto small = start();
    EXPECT_EQ(post(*small, "/look", look).status, 404);
    // Dropped before the next start, which rewrites the plan file that both servers would
    // otherwise read.
    small.reset();

    auto s = start({{"llama", true}});
    EXPECT_EQ(body_of(kv::http::get(s->url("/health"), quick()))["device"], "llama.cpp");
    auto r = post(*s, "/look", look);
    ASSERT_EQ(r.status, 200);
    // The question names a heron and a lake. Picture 2 has both words and picture 3 only the lake,
    // which is enough; the city street shares neither.
    EXPECT_EQ(body_of(r)["answers"]["a"], "2, 3");

    // Three separate changes at once: /look disappears although llama is on, the question number
    // in captions becomes 7 instead of the usual 8, and /read alone is refused.
    write_file(plan_,
               Json({{"llama", true}, {"look_404", true}, {"question", 7}, {"refuse", Json::array({"read"})}})
                   .dump());
    EXPECT_EQ(post(*s, "/look", look).status, 404);
    auto older = post(*s, "/describe", {{"items", Json::array({{{"id", "x"}, {"image", ""}}})}});
    EXPECT_EQ(body_of(older)["question"], 7);
    auto refused = post(*s, "/read", {{"items", Json::array()}, {"max_new", 80}});
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(body_of(refused)["error"].is_string());

    // A hanging /describe is seen as a request that does not complete within 0.8 seconds. Health
    // still answers under the same plan, with 500 and the load error, and so does shutdown.
    write_file(plan_, Json({{"hang", true}, {"load_error", "no model"}}).dump());
    EXPECT_FALSE(post(*s, "/describe", {{"items", Json::array()}}, 0.8).completed());
    auto failed = kv::http::get(s->url("/health"), quick());
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(body_of(failed)["error"], "no model");
    EXPECT_EQ(kv::http::post_json(s->url("/shutdown"), "{}", quick()).status, 200);
    // The process itself has to end, not just the reply arrive, even with the hanging request
    // behind it.
    EXPECT_TRUE(s->child().wait_for(kv::proc::after(kv_test::WAIT_CEILING)));
}

TEST_F(PictureJudge, LauncherTakesThePortAndTheProcessorSwitch) {
    int port = free_port();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Detached guard(program("picture-judge/picture-judge"), port);  // stopped on every way out
    kv::proc::Options options;
    options.env_changes = {{"KV_JUDGE_FAULTS", std::nullopt}};
    auto launched = kv::proc::run({program("picture-judge/launch_vision.sh"), std::to_string(port), "cpu"},
                                  options, kv::proc::after(kv_test::WAIT_CEILING));
    // The script's success means only that it has launched the judge, which may not be listening
    // yet; hence the polling of /health that follows.
    ASSERT_EQ(launched.code, 0) << launched.output;
    kv::http::Response health;
    ASSERT_TRUE(eventually([&] {
        // The reply is stored outside the lambda, so the check on "processor" below uses the very
        // answer that ended the wait.
        return (health = kv::http::get(base + "/health", quick(2))).status == 200;
    })) << "the judge never answered /health";
    EXPECT_EQ(body_of(health)["processor"], true);
    EXPECT_EQ(kv::http::post_json(base + "/shutdown", "{}", quick()).status, 200);
    EXPECT_TRUE(eventually([&] { return !listening(port); }));
    // The second argument is checked by the script: "gpu" is turned down with code 2.
    EXPECT_EQ(kv::proc::run({program("picture-judge/launch_vision.sh"), "7870", "gpu"}).code, 2);
}

}  // namespace

TEST_F(PictureJudge, AnswersTheDownloadersClientAsPlanned) {
    // The log sits in the plan from the start, so it also records the health call and the request
    // that fails.
    const fs::path log = dir_.path / "requests.jsonl";
    // Each entry touches a different request or item: health is replaced whole, the first
    // /describe fails, the text under "owl" goes to items that match it, and e1 gets an empty
    // description.
    auto s =
        start({{"health", {{"status", 200}, {"loaded", false}, {"device", nullptr}}},
               {"describe_fail", 1},
               {"describe_answer", {{"owl", {{"desc", "An owl on a branch."}, {"things", "owl, branch"}}}}},
               {"describe_empty", {"e1"}},
               {"request_log", log.string()}});
    EXPECT_EQ(body_of(kv::http::get(s->url("/health"), quick())),
              (Json{{"loaded", false}, {"device", nullptr}}));
    // The second path leads to no file, which does no harm here because the id already contains
    // "owl". The last two items have the same words and differ only by id, so the plan's entry for
    // e1 is the one cause of their different answers.
    const Json items = Json::array({
        {{"id", "pexels:1"}, {"image", base64(marked_jpeg("words: barn owl"))}},
        {{"id", "x-owl-2"}, {"path", "/nowhere/frame.jpg"}},
        {{"id", "e1"}, {"image", base64(marked_jpeg("words: heron"))}},
        {{"id", "plain"}, {"image", base64(marked_jpeg("words: heron"))}},
    });
    EXPECT_EQ(post(*s, "/describe", {{"items", items}}).status, 503);
    auto r = post(*s, "/describe", {{"items", items}, {"questions", {"desc"}}});
    ASSERT_EQ(r.status, 200);
    const Json got = body_of(r)["captions"];
    // This id has no "owl" in it; the match comes from the picture's words, "barn owl". The next
    // one matches by id alone.
    EXPECT_EQ(got["pexels:1"]["desc"], "An owl on a branch.");
    EXPECT_EQ(got["x-owl-2"]["desc"], "An owl on a branch.");
    EXPECT_EQ(got["e1"]["desc"], "");
    EXPECT_EQ(got["plain"]["desc"], "A shot of heron.");

    std::vector<Json> lines;
    // A log that cannot be read becomes an empty text, which gives no lines and stops at the count
    // below.
    std::istringstream in(kv::fs::read_text(log).value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    // One health call and two describe calls make three, so the polling while the server started
    // must not have left lines of its own.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Json{{"route", "/health"}, {"status", 200}}));
    EXPECT_EQ(lines[1]["status"], 503);
    EXPECT_EQ(lines[2]["ids"], Json::array({"pexels:1", "x-owl-2", "e1", "plain"}));
    EXPECT_EQ(lines[2]["pictures"], Json::array({"image", "path", "image", "image"}));
    // Index 1 is the item sent as a path, so it has no image text and its length is 0. Index 0 is
    // measured as the base64 text, not as the decoded bytes.
    EXPECT_EQ(lines[2]["image_lengths"][1], 0);
    EXPECT_EQ(lines[2]["image_lengths"][0], items[0]["image"].get<std::string>().size());
    EXPECT_EQ(lines[2]["questions"], Json::array({"desc"}));
}

TEST_F(PictureJudge, RepliesAndShutdownsAsPlanned) {
    const Json items = Json::array({{{"id", "a"}, {"image", base64(marked_jpeg("words: owl"))}}});
    {
        auto s = start({{"describe_reply", "list"}});
        // The planned list is fixed: it holds "a" and "b" although the request had only the item
        // "a".
        EXPECT_EQ(body_of(post(*s, "/describe", {{"items", items}})), Json::array({"a", "b"}));
        write_file(plan_, R"({"describe_reply": "not_json"})");
        EXPECT_FALSE(kv::json::try_parse(post(*s, "/describe", {{"items", items}}).body).ok());
        // A shutdown answered with 500 must not stop the server, which the following request for
        // "/" proves.
        write_file(plan_, R"({"shutdown_status": 500})");
        EXPECT_EQ(kv::http::post_json(s->url("/shutdown"), "{}", quick()).status, 500);
        EXPECT_EQ(kv::http::get(s->url("/"), quick()).status, 200);
        // Here shutdown is granted at once, but the server stays up for 0.6 seconds more; the next
        // request has to arrive within that time, and after it the port must close.
        write_file(plan_, R"({"shutdown_linger": 0.6})");
        EXPECT_EQ(kv::http::post_json(s->url("/shutdown"), "{}", quick()).status, 200);
        EXPECT_EQ(kv::http::get(s->url("/"), quick()).status, 200);
        EXPECT_TRUE(eventually([&] { return !listening(s->port()); }));
    }
    {
        // A slow close: nothing within the caller's short limit, and the judge still leaves.
        auto s = start({{"shutdown_delay", 1.0}});
        EXPECT_FALSE(kv::http::post_json(s->url("/shutdown"), "{}", quick(0.3)).completed());
        EXPECT_EQ(kv::http::get(s->url("/"), quick()).status, 200);
        EXPECT_TRUE(eventually([&] { return !listening(s->port()); }));
    }
}
