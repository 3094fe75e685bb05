// The describe route through the stand-in picture judge: thumbnails sent inline, sentences filed in the
// ledger, a failing or older judge left alone; and thumbnails fetched from the stand-in stock library.
#include <gtest/gtest.h>

#include "common/http_server.h"
#include "toolkit/stockreel/judge_standin.h"
#include "toolkit/stockreel/pool_fixture.h"
#include "toolkit/stockreel/judging/describe.h"
#include "toolkit/stockreel/stock_standin.h"

namespace {

using namespace stockreel;
using namespace judge_test;
using pool_test::Pool;
using pool_test::said;
using kv::json::Json;

// A JPEG holding nothing but a comment, which the stand-in judge reads as the picture's words.
std::string marked_jpeg(const std::string& comment) {
    // Start-of-image marker, then the marker that opens a comment segment.
    std::string s = "\xFF\xD8\xFF\xFE";
    // A segment's length counts its own two bytes and is stored high byte first: the 22 characters
    // of "words: barn owl branch" give 24, stored as 0x00 0x18. Two bytes limit the comment to
    // 65533 characters.
    const std::size_t len = comment.size() + 2;
    s += static_cast<char>(len >> 8);
    s += static_cast<char>(len & 0xFF);
    return s + comment + "\xFF\xD9";
}

// Plain base64 with padding. Three bytes become four letters, so a thumbnail of 30 bytes gives 40
// characters and needs no "="; a lone last byte gives two letters and "==", as "M" gives "TQ==".
std::string b64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Reading past the end yields zero bits, which fill up the last group. The cast through
    // unsigned char keeps bytes from 0x80 up from turning into negative numbers that would spoil
    // the other bits of the group.
    auto u = [&](std::size_t i) { return i < in.size() ? static_cast<unsigned>(static_cast<unsigned char>(in[i])) : 0u; };
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const unsigned v = u(i) << 16 | u(i + 1) << 8 | u(i + 2);
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += i + 1 < in.size() ? abc[v >> 6 & 63] : '=';
        out += i + 2 < in.size() ? abc[v & 63] : '=';
    }
    return out;
}

// The ids run from pexels:0 to pexels:n-1 and the pictures are all the same, so the rows below can
// tell items apart by id alone.
std::vector<PictureItem> thumbnails(int n) {
    std::vector<PictureItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back({"pexels:" + std::to_string(i), "image", b64(marked_jpeg("words: barn owl branch"))});
    return items;
}

TEST(Describe, SixteenThumbnailsFiledInTheLedger) {
    StandinJudge judge;
    Pool p;
    Env server("EPISODE_VISION_SERVER", judge.url());
    // An older entry with more fields than a thumbnail's answer has. The new answer must replace
    // it whole: a merge would leave "sha", "tiles" and "frame" beside a sentence they do not
    // belong to.
    state().CAPTIONS["pexels:0"] = Json{{"desc", "old"}, {"things", ""}, {"sha", "s"}, {"tiles", {"a"}}, {"frame", 0.4}};
    int filed = 0;
    said([&] { filed = _describe(thumbnails(16)); });
    EXPECT_EQ(filed, 16);
    EXPECT_EQ(state().JUDGE.frames, 16);
    EXPECT_TRUE(state().CAPTIONS_DIRTY);
    const Json& entry = state().CAPTIONS["pexels:0"];
    std::vector<std::string> fields;
    for (auto it = entry.begin(); it != entry.end(); ++it) fields.push_back(it.key());
    EXPECT_EQ(fields, (std::vector<std::string>{"desc", "things"}));
    EXPECT_NE(entry["desc"].get<std::string>().find("owl"), std::string::npos) << entry.dump();
    EXPECT_EQ(_describe({}), 0);
    // The time allowed grows with the batch; both values fit 120 plus 30 a picture (120 + 30 =
    // 150, 120 + 480 = 600).
    EXPECT_EQ(_describe_timeout(1), 150.0);
    EXPECT_EQ(_describe_timeout(16), 600.0);
}

// Failures add up over the run and are not reset by a success: two failed requests, one answer and
// one refusal make three, and the judge is switched off.
TEST(Describe, AFailingJudgeIsLeftAloneAfterThreeFailedRequests) {
    StandinJudge judge(Json{{"describe_fail", 2}});
    Pool p;
    Env server("EPISODE_VISION_SERVER", judge.url());
    const std::string out = said([&] {
        EXPECT_FALSE(_ask_judge(thumbnails(1)));
        EXPECT_FALSE(_ask_judge(thumbnails(1)));
        // An answer between the failures does not start the count again.
        EXPECT_TRUE(_ask_judge(thumbnails(1)));
        judge.plan(Json{{"refuse", {"describe"}}});
        EXPECT_FALSE(_ask_judge(thumbnails(1)));
    });
    EXPECT_EQ(state().JUDGE.failed, 3);
    EXPECT_EQ(state().JUDGE.on, false);
    EXPECT_NE(out.find("  picture judge: stopped answering (HTTP Error 503: Service Unavailable) - left alone for "
                       "the rest of this run; footage is judged by its page words from here\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(said([&] { EXPECT_FALSE(_ask_judge(thumbnails(1))); }), "");
    EXPECT_EQ(state().JUDGE.failed, 3);
    EXPECT_EQ(judge.requests("/describe", 4).size(), 4u);
}

// Two thumbnails go out in each row. Only an answer that cannot be read counts against the judge;
// a well-formed one of the wrong shape just files nothing. In the last row pexels:0 gets an empty
// sentence and pexels:1 a real one, so one is filed.
TEST(Describe, AnswersThatGiveNothing) {
    struct Case {
        const char* name;
        Json faults;
        int failed;
        int filed;
    };
    const Case cases[] = {
        {"an answer that is not JSON is a failed request", {{"describe_reply", "not_json"}}, 1, 0},
        {"a JSON list is no failure and gives nothing", {{"describe_reply", "list"}}, 0, 0},
        {"an empty sentence files nothing", {{"describe_empty", {"pexels:0"}}}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandinJudge judge(c.faults);
        Pool p;
        Env server("EPISODE_VISION_SERVER", judge.url());
        int filed = -1;
        said([&] { filed = _describe(thumbnails(2)); });
        EXPECT_EQ(filed, c.filed);
        EXPECT_EQ(state().JUDGE.failed, c.failed);
        // The ledger is marked for saving only if a sentence went into it.
        EXPECT_EQ(state().CAPTIONS_DIRTY, c.filed > 0);
        EXPECT_FALSE(state().CAPTIONS.contains("pexels:0"));
    }
}

// Sixteen pictures must travel in one request, with ids and picture kinds side by side. The
// thumbnails carry no questions of their own.
TEST(Describe, OneRequestCarriesABatchInline) {
    StandinJudge judge;
    Pool p;
    Env server("EPISODE_VISION_SERVER", judge.url());
    said([] { _describe(thumbnails(16)); });
    const auto sent = judge.requests("/describe", 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["ids"].size(), 16u);
    EXPECT_EQ(sent[0]["pictures"], Json(std::vector<std::string>(16, "image")));
    EXPECT_TRUE(sent[0]["questions"].is_null());
}

// Only a number counts as the question, so the text "8" is turned away like 7, though the line
// shows it as 8; a null question is shown as "none".
TEST(Describe, AnOlderJudgesAnswersAreNotKept) {
    struct Case {
        Json question;
        const char* shown;
    };
    const Case cases[] = {{7, "7"}, {"8", "8"}, {nullptr, "none"}};
    for (const auto& c : cases) {
        StandinJudge judge(Json{{"question", c.question}});
        Pool p;
        Env server("EPISODE_VISION_SERVER", judge.url());
        // Asked twice so that the search from both ends further down can prove the line is printed
        // once: the first and the last place found must be the same.
        std::string out = said([&] {
            EXPECT_EQ(_describe(thumbnails(2)), 0);
            EXPECT_EQ(_describe(thumbnails(2)), 0);
        });
        const std::string line = std::string("  picture judge: an older judge is running (its question ") + c.shown +
                                 ", this build's 8) - its answers are not kept this run and footage is judged by its "
                                 "page words; close that judge and press Run again for the one this build installs\n";
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(out.find(line), out.rfind(line)) << out;
        EXPECT_TRUE(state().CAPTIONS.empty());
        EXPECT_FALSE(state().CAPTIONS_DIRTY);
        // An answer turned away for its question is no failed request, so it does not bring the
        // judge closer to being switched off.
        EXPECT_EQ(state().JUDGE.failed, 0);
    }
}

// Answers of exactly the given shape, from a loopback judge of the test's own.
TEST(Describe, TheAnswersQuestionAndCaptions) {
    struct Case {
        const char* answer;
        int filed;
    };
    // An answer without captions is no failure. 8.0 equals 8 and is accepted. The sentence is
    // filed under the key the answer uses, "k", although pexels:0 was asked about, and a missing
    // "things" becomes an empty text.
    const Case cases[] = {
        {R"({"question": 8})", 0},
        {R"({"question": 8, "captions": {}})", 0},
        {R"({"question": 8.0, "captions": {"k": {"desc": "An owl."}}})", 1},
    };
    for (const auto& c : cases) {
        kv::http::LoopbackServer judge;
        // The health has to say the model is loaded, or the judge would count as absent and no
        // describe request would be sent.
        judge.server().Get("/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"loaded": true})", "application/json");
        });
        judge.server().Post("/describe", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(c.answer, "application/json");
        });
        judge.start();
        Pool p;
        Env server("EPISODE_VISION_SERVER", judge.url());
        int filed = -1;
        said([&] { filed = _describe(thumbnails(1)); });
        EXPECT_EQ(filed, c.filed) << c.answer;
        EXPECT_EQ(state().CAPTIONS_DIRTY, c.filed > 0) << c.answer;
        EXPECT_EQ(state().JUDGE.failed, 0) << c.answer;
        if (c.filed) {
            EXPECT_EQ(state().CAPTIONS["k"], (Json{{"desc", "An owl."}, {"things", ""}}));
        }
    }
}

// A thumbnail may have 3 MiB at most: 3145728 bytes give 3145728 / 3 * 4 = 4194304 characters, and
// one byte more gives an empty text, as does a picture that is not found.
TEST(Describe, ThumbnailsFromTheStockLibrary) {
    stock_test::Library library;
    library.trusted(true);
    struct Case {
        std::string path;
        std::size_t chars;  // of the base64 text
    };
    const Case cases[] = {
        {"/blob/3145728", 4194304},
        {"/blob/3145729", 0},
        {"/blob/3", 4},
        {"/no/such/thumbnail.jpg", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(_thumb_b64(library.url(c.path)).size(), c.chars) << c.path;
    library.trusted(false);
}

}  // namespace
