// Request handling through the real server: hostile requests, bodies, the route lookup, answers, the page's
// files and the port range.
#include <poll.h>

#include <filesystem>

#include "common/json.h"
#include "kvbase/errors.h"
#include "ui/server_fixture.h"
#include "ui/wait_util.h"
#include "ui/webapp.h"

namespace {

using namespace ui_test;
using Json = kv::json::Json;
namespace fs = std::filesystem;
namespace webapp = ui::webapp;

// The texts of a 403 answer. The what is shared, and the why tells a refusal over the Host or the
// fetch site from one over the origin or the missing page mark.
const char* const REFUSED_WHAT = "this program answers on this machine only";
const char* const HOST_WHY = "the request named a host that is not 127.0.0.1";
const char* const PAGE_WHY = "the request did not come from the page this program serves";

// A body that is not JSON gives a null value, so the comparison in the test fails with a message
// where a parse error would have thrown.
Json problem(const Answer& a) {
    const auto parsed = kv::json::try_parse(a.body);
    return parsed ? parsed.value["error"] : Json();
}

// The figure goes up when the echo route runs and not when it is read. The tests use it to show
// that a refused request did not get as far as its route.
int count(const TestServer& s) {
    return Json::parse(s.ask("GET", "/api/test/count").body)["count"].get<int>();
}

TEST(Requests, HostOriginAndPageChecks) {
    TestServer s({"--test-routes"});
    ASSERT_GT(s.port, 0);
    const std::string p = std::to_string(s.port);
    // No Host at all, over HTTP/1.0.
    Answer a = raw_request(s.port, "GET /api/test/count HTTP/1.0\r\n\r\n");
    EXPECT_EQ(a.status, 200) << a.raw;
    struct Case {
        std::string headers;
        const char* why;  // nullptr: passes
    };
    // Host is compared as a whole name, so "127.0.0.1.evil.example" and "localhost." are refused
    // although they begin like an accepted one, and its port may be left out. Origin is stricter:
    // its port must be the server's own, so port + 1 is refused, while the case of the name does
    // not matter. A cross-site fetch is refused with the Host text even though its Host is
    // accepted.
    const Case cases[] = {
        {"Host: localhost:" + p + "\r\n", nullptr},
        {"Host: 127.0.0.1\r\n", nullptr},
        {"Host: [::1]:" + p + "\r\n", nullptr},
        {"Host: example.com\r\n", HOST_WHY},
        {"Host: 127.0.0.1.evil.example\r\n", HOST_WHY},
        {"Host: localhost.\r\n", HOST_WHY},
        {"Host: rebind.evil.example:" + p + "\r\n", HOST_WHY},
        {"Host: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n", HOST_WHY},
        {"Host: 127.0.0.1\r\nSec-Fetch-Site: same-site\r\n", nullptr},
        {"Host: 127.0.0.1\r\nOrigin: http://example.com\r\n", PAGE_WHY},
        {"Host: 127.0.0.1\r\nOrigin: null\r\n", PAGE_WHY},
        {"Host: 127.0.0.1\r\nOrigin: file://\r\n", PAGE_WHY},
        {"Host: 127.0.0.1\r\nOrigin: http://127.0.0.1:" + std::to_string(s.port + 1) + "\r\n", PAGE_WHY},
        {"Host: 127.0.0.1\r\nOrigin: http://127.0.0.1:" + p + "\r\n", nullptr},
        {"Host: 127.0.0.1\r\nOrigin: http://LOCALHOST:" + p + "\r\n", nullptr},
        {"Host: 127.0.0.1\r\nOrigin: http://[::1]:" + p + "\r\n", nullptr},
    };
    // One target is an API route and the other a page file, since the same checks have to stand in
    // front of both.
    for (const char* target_text : {"/api/test/count", "/index.html"}) {
        const std::string target = target_text;
        for (const Case& c : cases) {
            a = raw_request(s.port,
                            "GET " + target + " HTTP/1.1\r\n" + c.headers + "Connection: close\r\n\r\n");
            if (!c.why) {
                EXPECT_EQ(a.status, 200) << target << " " << c.headers;
                continue;
            }
            EXPECT_EQ(a.status, 403) << target << " " << c.headers;
            EXPECT_EQ(problem(a), Json({{"what", REFUSED_WHAT},
                                        {"why", c.why},
                                        {"fix", "open it at the address printed in the console"}}))
                << c.headers;
        }
    }
    // POSTs: only the page's own calls count.
    EXPECT_EQ(s.ask("POST", "/api/test/echo", "X-KV-Page: 1\r\n", "{\"a\": 1}").status, 200);
    EXPECT_EQ(count(s), 1);
    // A JSON content type does not replace the page mark. A browser asks with OPTIONS before it
    // sends a custom header such as X-KV-Page to another origin, and OPTIONS gets 501 below, so a
    // page from elsewhere cannot add the mark to its POST.
    a = s.ask("POST", "/api/test/echo", "Content-Type: application/json\r\n", "{\"a\": 1}");
    EXPECT_EQ(a.status, 403);
    EXPECT_EQ(problem(a)["why"], PAGE_WHY);
    // The mark does not outweigh an origin that is not the server's: both have to be right.
    a = s.ask("POST", "/api/test/echo",
              "Content-Type: text/plain\r\nOrigin: http://127.0.0.1:9\r\nX-KV-Page: 1\r\n", "{\"a\": 1}");
    EXPECT_EQ(a.status, 403);
    EXPECT_EQ(count(s), 1);
    // Other methods: 501, and never a cross-origin permission.
    for (const char* m : {"PUT", "DELETE", "OPTIONS", "HEAD"}) {
        // The origin sent is the server's own, so the 501 is owed to the method and not to the
        // origin check.
        a = s.ask(m, "/api/test/echo",
                  "Origin: http://127.0.0.1:" + p + "\r\nAccess-Control-Request-Method: POST\r\n");
        EXPECT_EQ(a.status, 501) << m;
        for (const auto& [k, v] : a.headers)
            EXPECT_EQ(k.rfind("access-control", 0), std::string::npos) << m << k;
    }
    // no-store makes the browser ask again each time, and nosniff keeps it from guessing another
    // type than the one declared. The length has to be the body's size in bytes, as a client on a
    // kept connection finds the end of the answer by it.
    a = s.ask("GET", "/api/test/count");
    EXPECT_EQ(a.headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(a.headers["cache-control"], "no-store");
    EXPECT_EQ(a.headers["x-content-type-options"], "nosniff");
    EXPECT_EQ(a.headers["server"], "Korvane");
    EXPECT_EQ(a.headers["content-length"], std::to_string(a.body.size()));
    EXPECT_NE(a.headers["date"].find(" GMT"), std::string::npos);
}

TEST(Requests, Bodies) {
    TestServer s({"--test-routes"});
    const std::string page = "X-KV-Page: 1\r\n";
    // The request is written by hand so that a case can leave out Content-Length altogether.
    const auto echo = [&](const std::string& extra, const std::string& body) {
        std::string req = "POST /api/test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + page + extra +
                          "Connection: close\r\n\r\n" + body;
        return raw_request(s.port, req);
    };
    // A POST without a length and one with length 0 both reach the route with an empty object, so
    // a route can look up keys without asking first whether there was a body.
    Answer a = echo("", "");
    EXPECT_EQ(Json::parse(a.body)["body"], Json::object()) << a.raw;
    a = echo("Content-Length: 0\r\n", "");
    EXPECT_EQ(Json::parse(a.body)["body"], Json::object()) << a.raw;
    // Valid JSON that is not an object, here an array, is also turned into an empty object. In the
    // query %C3%A9 becomes one é, the plus a space, and the empty y is dropped; each name holds a
    // list of its values.
    a = s.ask("POST", "/api/test/echo?x=%C3%A9&y=&z=a+b", page, "[1, 2]");
    EXPECT_EQ(Json::parse(a.body), Json::parse(R"({"body": {}, "query": {"x": ["\u00e9"], "z": ["a b"]}})"));
    // MAX_BODY - 2 letters and two quotes make exactly 8388608 bytes, which is still accepted. The
    // added space makes 8388609, one too many, and the message shows 8.00 MB twice because a
    // single byte is lost in two decimals.
    const std::string exact = "\"" + std::string(webapp::MAX_BODY - 2, 'x') + "\"";
    EXPECT_EQ(s.ask("POST", "/api/test/echo", page, exact).status, 200);
    a = s.ask("POST", "/api/test/echo", page, exact + " ");
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(problem(a), Json({{"what", "that is too much text to send at once"},
                                {"why", "8.00 MB arrived and the limit is 8.00 MB"},
                                {"fix", "paste the script in two halves"}}));
    // The announced length alone is enough for the refusal, as no body is sent here. The foreign
    // host and the missing mark would each have given 403, so the 400 shows which check comes
    // first.
    a = raw_request(s.port,
                    "POST /api/test/echo HTTP/1.1\r\nHost: example.com\r\nContent-Length: "
                    "8388609\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(a.status, 400) << "the body is judged before the origin";
    // Three kinds of unreadable body: text that is not JSON, a byte that cannot occur in UTF-8,
    // and a byte order mark before an otherwise good object. The why is only required to say
    // something, so its wording may change.
    for (const std::string& bad :
         {std::string("not json"), std::string("{\"a\": \"\xff\"}"), std::string("\xef\xbb\xbf{}")}) {
        a = s.ask("POST", "/api/test/echo", page, bad);
        EXPECT_EQ(a.status, 400) << bad;
        EXPECT_EQ(problem(a)["what"], "the interface sent something this program could not read");
        EXPECT_FALSE(problem(a)["why"].get<std::string>().empty());
    }
}

// Heads whose framing is in doubt are refused whole: the route never runs, and the connection ends.
TEST(Requests, FramingInDoubtIsRefused) {
    TestServer s({"--test-routes"});
    // The Host line is kept out of this prefix so that a case can place a second one right behind
    // the first.
    const std::string post = "POST /api/test/echo HTTP/1.1\r\nX-KV-Page: 1\r\n";
    const std::string host = "Host: 127.0.0.1\r\n";
    const char* const UNREADABLE = "the interface sent something this program could not read";
    struct Case {
        std::string bytes;
        const char* what;
        const char* why;  // nullptr: any
    };
    // Header names are compared without regard to case, so "Host" and "host" count as two copies.
    // A length is refused when it is repeated, even if both copies say 2, and when it is anything
    // but digits: "+2" and "2, 2" fail too. Twenty-three digits fit no 64-bit integer, yet they
    // are a plain number, so that case is answered as too much text and not as unreadable.
    const Case cases[] = {
        {post + host + "Host: evil.example\r\nContent-Length: 2\r\n\r\n{}", UNREADABLE,
         "the request named its host more than once"},
        {"GET /api/test/count HTTP/1.1\r\nHost: 127.0.0.1\r\nhost: evil.example\r\n\r\n", UNREADABLE,
         "the request named its host more than once"},
        // A second copy of a header the origin check reads is refused, whichever copy is the honest one.
        {post + host +
             "Origin: http://evil.example\r\nOrigin: http://127.0.0.1\r\nContent-Length: 2\r\n\r\n{}",
         UNREADABLE, "the request named its origin more than once"},
        {"GET /api/test/count HTTP/1.1\r\n" + host +
             "Referer: http://127.0.0.1/\r\nreferer: http://evil.example/\r\n\r\n",
         UNREADABLE, "the request named the page it came from (Referer) more than once"},
        {post + host +
             "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Site: cross-site\r\nContent-Length: 2\r\n\r\n{}",
         UNREADABLE, "the request said more than once which site it came from (Sec-Fetch-Site)"},
        {post + host + "X-KV-Page: 1\r\nContent-Length: 2\r\n\r\n{}", UNREADABLE,
         "the request marked itself as the page's more than once (X-KV-Page)"},
        {post + host + "Content-Length: 12345678901234567890123\r\n\r\n{}",
         "that is too much text to send at once", nullptr},
        {post + host + "Content-Length: many\r\n\r\n{}", UNREADABLE,
         "the length of the body (Content-Length) is not a plain number"},
        {post + host + "Content-Length: -2\r\n\r\n{}", UNREADABLE,
         "the length of the body (Content-Length) is not a plain number"},
        {post + host + "Content-Length: +2\r\n\r\n{}", UNREADABLE,
         "the length of the body (Content-Length) is not a plain number"},
        {post + host + "Content-Length: 2, 2\r\n\r\n{}", UNREADABLE,
         "the length of the body (Content-Length) is not a plain number"},
        {post + host + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", UNREADABLE,
         "the request gave the length of its body more than once"},
        {post + host + "Transfer-Encoding: chunked\r\n\r\n8\r\n{\"a\": 1}\r\n0\r\n\r\n", UNREADABLE,
         "the body came in pieces (Transfer-Encoding), which this program does not read"},
        {post + host + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", UNREADABLE,
         "the body came in pieces (Transfer-Encoding), which this program does not read"},
        {post + host + "X-Long: a\r\n  folded\r\nContent-Length: 2\r\n\r\n{}", UNREADABLE, nullptr},
        {post + host + "No colon here\r\nContent-Length: 2\r\n\r\n{}", UNREADABLE, nullptr},
        {"GARBAGE\r\n\r\n", UNREADABLE, nullptr},
        {"GET /api/test/count HTTP/9.9\r\n\r\n", UNREADABLE, nullptr},
    };
    for (const Case& c : cases) {
        Answer a = raw_request(s.port, c.bytes);
        EXPECT_EQ(a.status, 400) << c.bytes;
        // None of the cases asks for the close, so it is the server's own decision. Without a
        // certain length it cannot tell where the next request would begin, and the rest of the
        // body could be taken for one.
        EXPECT_EQ(a.headers["connection"], "close") << c.bytes;
        const Json p = problem(a);
        EXPECT_EQ(p["what"], c.what) << c.bytes;
        // Where the case gives no why, the wording is left open and only the what and the presence
        // of a fix are checked.
        if (c.why) {
            EXPECT_EQ(p["why"], c.why) << c.bytes;
        }
        EXPECT_EQ(p["fix"].is_string(), true) << c.bytes;
    }
    EXPECT_EQ(count(s), 0) << "no refused request reached its route";
}

// Requests written in one send on one connection are each answered, in order.
TEST(Requests, PipelinedRequestsAreAnsweredInTurn) {
    TestServer s({"--test-routes"});
    const std::string host = "Host: 127.0.0.1\r\n";
    // Each body is 8 bytes long and the next request follows it without a gap, so the server has
    // to take exactly those 8 and keep the rest for the next turn. Only the last request asks for
    // the close; the first two must leave the connection open.
    const std::string bytes = "POST /api/test/echo?n=1 HTTP/1.1\r\n" + host +
                              "X-KV-Page: 1\r\nContent-Length: 8\r\n\r\n{\"a\": 1}" +
                              "GET /api/test/count HTTP/1.1\r\n" + host + "\r\n" +
                              "POST /api/test/echo?n=2 HTTP/1.1\r\n" + host +
                              "X-KV-Page: 1\r\nContent-Length: 8\r\nConnection: close\r\n\r\n{\"b\": 2}";
    const std::string raw = raw_request(s.port, bytes).raw;
    // The answers one after another, each cut by its own length.
    std::vector<Answer> answers;
    std::size_t at = 0;
    // Each turn moves past one head, its blank line of 4 bytes and the body length that head
    // declares. A wrong Content-Length in an answer would therefore put the following one out of
    // step.
    while (at < raw.size()) {
        const std::size_t end = raw.find("\r\n\r\n", at);
        ASSERT_NE(end, std::string::npos) << raw;
        // The head is parsed alone first, because the length needed to cut out the whole answer is
        // in it.
        Answer head = parse_answer(raw.substr(at, end + 4 - at));
        const std::size_t length = std::stoul(head.headers["content-length"]);
        answers.push_back(parse_answer(raw.substr(at, end + 4 + length - at)));
        at = end + 4 + length;
    }
    ASSERT_EQ(answers.size(), 3u) << raw;
    EXPECT_EQ(Json::parse(answers[0].body), Json::parse(R"({"body": {"a": 1}, "query": {"n": ["1"]}})"));
    // A count of 1 shows the order: the first echo had run by then and the second had not. Before
    // the first it would be 0, after the second 2.
    EXPECT_EQ(Json::parse(answers[1].body), Json::parse(R"({"count": 1})"));
    EXPECT_EQ(Json::parse(answers[2].body), Json::parse(R"({"body": {"b": 2}, "query": {"n": ["2"]}})"));
    EXPECT_EQ(answers[2].headers["connection"], "close");
}

TEST(Requests, LookupAndAnswers) {
    TestServer s({"--test-routes"});
    // The episode route gets the number read from the path (no such episode here). A number written
    // otherwise than a folder's (a sign, a leading zero, 0) or beyond the App's numbers names no episode
    // rather than another one.
    const std::pair<std::string, std::string> numbered[] = {
        {"/api/episode/12", "12"},
        {"/api/episode/12/", "12"},
        {"/api//episode/7", "7"},
        {"/api/episode/+7", "+7"},
        {"/api/episode/-3", "-3"},
        {"/api/episode/4294967297", "4294967297"},
        {"/api/episode/0", "0"},
        {"/api/episode/007/script", "007"},
        {"/api/episode/99999999999999999999", "99999999999999999999"},
    };
    // Slashes that are doubled or trailing are ignored, and the message repeats the number as it
    // was written. 4294967297 is 2^32 + 1, which cut down to 32 bits would turn into episode 1, so
    // the range has to be checked before the number is used.
    for (const auto& [target, n] : numbered) {
        Answer a = s.ask("GET", target);
        EXPECT_EQ(a.status, 404) << target;
        EXPECT_EQ(problem(a)["what"], "there is no episode " + n) << target;
    }
    // A read of a number with no folder is the view's 404 too; the episode that has its folder answers.
    EXPECT_EQ(s.ask("GET", "/api/episode/7/script").status, 404);
    // The folder is made while the server runs, and the address that gave 404 a moment ago now
    // answers: the workspace is looked at for each request.
    kv_test::spit(s.dir.path / "ws" / "Episode7" / "brief.json", "{}");
    Answer script = s.ask("GET", "/api/episode/7/script");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(Json::parse(script.body)["number"], 7);
    const std::pair<std::string, std::string> found[] = {
        {"/api/test/count/", R"({"count": 0})"},
        {"/api/test/nothing", R"({"ok": true})"},
    };
    for (const auto& [target, want] : found) {
        Answer a = s.ask("GET", target);
        EXPECT_EQ(a.status, 200) << target;
        EXPECT_EQ(Json::parse(a.body), Json::parse(want)) << target;
    }
    // The number may not be missing, a word or a lone sign, and route names keep their case. The
    // what repeats the path without its query, so "/api/nothing?x=1" is reported as
    // "/api/nothing".
    for (const char* target_c :
         {"/api/episode/x", "/api/episode", "/api/episode/-", "/api/nothing?x=1", "/api/Test/count"}) {
        const std::string target = target_c;
        Answer a = s.ask("GET", target);
        EXPECT_EQ(a.status, 404) << target;
        EXPECT_EQ(problem(a), Json({{"what", "there is nothing at " + target.substr(0, target.find('?'))},
                                    {"why", ""},
                                    {"fix", "reload the page"}}));
    }
    // The page mark is sent so that the 403 check is passed and the 404 comes from the lookup: a
    // GET route does not answer a POST, nor does a page file.
    EXPECT_EQ(s.ask("POST", "/api/test/count", "X-KV-Page: 1\r\n").status, 404);
    EXPECT_EQ(s.ask("POST", "/index.html", "X-KV-Page: 1\r\n").status, 404);
    // Without a slash after it, "/api" is treated as the name of a page file, so the answer is the
    // plain text of those and not a JSON problem.
    Answer a = s.ask("GET", "/api");
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body, "Not found");

    a = s.ask("GET", "/api/test/raw");
    // The NUL and the bytes above ASCII arrive unchanged, so a raw body is sent by its length and
    // without any text conversion.
    EXPECT_EQ(a.body, std::string("RIFF\0\x01\xff", 7));
    EXPECT_EQ(a.headers["content-type"], "audio/wav");
    // Three kinds of failure follow, each with its own status: 409 chosen by the route, 400 for an
    // error of the pipeline, and 500 for an exception with no message made for it.
    a = s.ask("GET", "/api/test/problem");
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(
        problem(a),
        Json({{"what", "the test refused"}, {"why", "because it was asked to"}, {"fix", "nothing to do"}}));
    a = s.ask("GET", "/api/test/kverror");
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(problem(a), Json({{"what", "the pipeline refused"}, {"why", "a test said so"}, {"fix", ""}}));
    a = s.ask("GET", "/api/test/crash?x=1");
    EXPECT_EQ(a.status, 500);
    Json p = problem(a);
    EXPECT_EQ(p["what"], "the interface hit a fault it has no message for");
    EXPECT_EQ(p["why"], "ValueError: index 7 past the end");
    const std::string fix = p["fix"].get<std::string>();
    // The opening words are 22 characters long, and what follows them is the path of the log. This
    // is an ASSERT because the substr below would otherwise cut the path at the wrong place.
    ASSERT_EQ(fix.rfind("the full detail is in ", 0), 0u) << fix;
    const std::string log = kv_test::slurp(fix.substr(22));
    // The log begins with the request's target, query included, then a blank line and the detail.
    EXPECT_EQ(log.rfind("path: /api/test/crash?x=1\n\n", 0), 0u) << log;
    EXPECT_NE(log.find("index 7 past the end"), std::string::npos);
    a = s.ask("GET", "/api/test/bigtext");
    EXPECT_NE(a.body.find("\\u00e9t\\u00e9"), std::string::npos) << "answers are ASCII";

    // An interface folder that cannot be written: the other fix.
    kv_test::TempDir d;
    // A plain file stands where the interface's folder should be, so no log can be written under
    // it. The answer then has no path to name and gives general advice.
    kv_test::spit(d.path / ".korvane-ui", "x");
    TestServer blocked({"--test-routes"}, "{\"workspace\": \"" + d.path.string() + "\"}");
    p = problem(blocked.ask("GET", "/api/test/crash"));
    EXPECT_EQ(p["fix"], "reload the page; if it happens again, restart the interface");
}

TEST(Requests, QueryReaders) {
    // Numbers and texts are trimmed after decoding, so "%2012%20" reads as 12 and "+a+b+" as "a
    // b". What is no number falls back to the default given, or to 0 where none is given.
    const webapp::Query q = webapp::parse_query("n=%2012%20&bad=x&neg=-4&s=+a+b+&e=&dup=1&dup=2&u=%FF");
    EXPECT_EQ(webapp::_int(q, "n", 9), 12);
    EXPECT_EQ(webapp::_int(q, "bad", 9), 9);
    EXPECT_EQ(webapp::_int(q, "neg"), -4);
    EXPECT_EQ(webapp::_int(q, "e", 5), 5) << "an empty value is dropped";
    EXPECT_EQ(webapp::_int(q, "missing"), 0);
    // Of several values under one name, the first is the one read.
    EXPECT_EQ(webapp::_int(q, "dup"), 1);
    EXPECT_EQ(webapp::_str(q, "s"), "a b");
    EXPECT_EQ(webapp::_str(q, "missing", "d"), "d");
    // The byte FF is not valid UTF-8 and is replaced by U+FFFD, whose three bytes are EF BF BD, so
    // the text can still go into a JSON answer.
    EXPECT_EQ(webapp::_str(q, "u"), "\xef\xbf\xbd");
    EXPECT_EQ(q.count("e"), 0u);
}

TEST(Requests, PageFiles) {
    kv_test::TempDir product;
    fs::create_directories(product.path / "static");
    // The real page files are copied so that the test can put its own files beside them without
    // touching the source folder.
    for (const auto& e : fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "src" / "ui" / "static"))
        fs::copy_file(e.path(), product.path / "static" / e.path().filename());
    kv_test::spit(product.path / "static" / "shot.PNG", "png");
    kv_test::spit(product.path / "static" / "Upper.CSS", "p{}");
    kv_test::spit(product.path / "secret.txt", "outside");
    // The link lies inside the served folder but leads out of it. It gets 404 below, so the place
    // a path really leads to is what counts, not only how it is written.
    fs::create_symlink(product.path / "secret.txt", product.path / "static" / "link.txt");
    TestServer s({"--test-routes", "--product-dir", product.path.string()});
    const std::string index = kv_test::slurp(product.path / "static" / "index.html");
    // A file is found with or without the "static" prefix. Upper.CSS gets the CSS type in spite of
    // its capitals, while shot.PNG falls to application/octet-stream.
    const std::pair<std::string, std::string> served[] = {
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {"/static/app.css", "text/css; charset=utf-8"},
        {"/app.css", "text/css; charset=utf-8"},
        {"/static/app.js", "application/javascript; charset=utf-8"},
        {"/app.ico", "image/x-icon"},
        {"/shot.PNG", "application/octet-stream"},
        {"/Upper.CSS", "text/css; charset=utf-8"},
    };
    for (const auto& [target, type] : served) {
        Answer a = s.ask("GET", target);
        EXPECT_EQ(a.status, 200) << target;
        EXPECT_EQ(a.headers["content-type"], type) << target;
        EXPECT_EQ(a.headers["cache-control"], "no-store");
    }
    EXPECT_EQ(s.ask("GET", "/").body, index);
    // Folders, missing files and paths that lead outside all get the same answer. secret.txt does
    // exist, so its 404 does not come from a file that is absent, and the reply gives no hint of
    // that.
    for (const char* target_c : {"/static/", "/static", "/missing.js", "/../../etc/passwd",
                                 "/static/%2e%2e/x", "/static/../secret.txt", "/link.txt", "//etc/passwd"}) {
        const std::string target = target_c;
        Answer a = s.ask("GET", target);
        EXPECT_EQ(a.status, 404) << target;
        EXPECT_EQ(a.body, "Not found") << target;
        EXPECT_EQ(a.headers["content-type"], "text/plain; charset=utf-8");
    }
    TestServer solo({"--uninstall-only", "--product-dir", product.path.string()});
    const std::string body = solo.ask("GET", "/static/index.html").body;
    EXPECT_NE(body.find("<body class=\"solo\">"), std::string::npos);
    // The added text, a space and class="solo", is 13 characters long, so the rest of the page is
    // unchanged.
    EXPECT_EQ(body.size(), index.size() + 13);
    // Only the first exact "<body>" is changed. A tag that already has attributes does not match
    // and is left alone, and without the flag the page comes back as it was.
    EXPECT_EQ(webapp::index_page("<body><body>", true), "<body class=\"solo\"><body>");
    EXPECT_EQ(webapp::index_page("<body id=x>", true), "<body id=x>");
    EXPECT_EQ(webapp::index_page("<body>", false), "<body>");
}

TEST(Requests, PortRange) {
    // Twelve free high ports in a row, held by listeners of the test.
    int base = 0;
    // The run has to be as long as the range make_server tries, base to base + 11. With fewer
    // ports held it would find a free one and the failure below would not occur.
    std::vector<int> held = hold_ports(47000, 12, base);
    ASSERT_EQ(held.size(), 12u);
    try {
        (void)webapp::make_server(base, "");
        ADD_FAILURE() << "every port was held";
    } catch (const kvbase::errors::KVError& e) {
        EXPECT_STREQ(e.what(), "the interface could not open a port");
        EXPECT_EQ(e.why(), "tried " + std::to_string(base) + " to " + std::to_string(base + 11) +
                               " and every one was busy (Address already in use)");
        EXPECT_EQ(e.fix(), "close the other copy of this program, or start it with --port <number>");
    }
    ::close(held.back());
    // The closed descriptor leaves the list at once. Its number may be given to a later socket,
    // which the closing loop at the end would otherwise shut by mistake.
    held.pop_back();
    auto [server, port] = webapp::make_server(base, "");
    // The eleven ports still held are passed over, and the last of the range, just freed, is
    // taken.
    EXPECT_EQ(port, base + 11);
    // Bound to 127.0.0.1 alone: another loopback address finds nothing there.
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_port = htons(static_cast<uint16_t>(port));
    other.sin_addr.s_addr = htonl(0x7f000002);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&other), sizeof other), 0);
    ::close(fd);
    server->close();
    server.reset();
    const int again = hold_port(base + 11);
    EXPECT_GE(again, 0) << "closing frees the port";
    ::close(again);

    // A burst of fresh connections waits in the system's queue while nothing accepts them yet: every one
    // of them is connected, none is refused or left retrying.
    {
        auto [waiting, waiting_port] = webapp::make_server(0, "");
        std::vector<int> fds;
        for (int i = 0; i < 64; ++i) {
            // Non-blocking, so connect returns at once and all 64 attempts are under way before
            // the first is waited for. With a shorter queue in the listener, some of them would be
            // left retrying.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(waiting_port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            fds.push_back(fd);
        }
        for (int fd : fds) {
            pollfd p{fd, POLLOUT, 0};
            // A socket becomes writable when its connection is made and also when it has failed,
            // so the poll alone proves nothing; SO_ERROR, read next, must be 0.
            ASSERT_EQ(::poll(&p, 1, 120000), 1) << "a connection was left waiting for the queue";
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            EXPECT_EQ(err, 0);
        }
        for (int fd : fds) ::close(fd);
        waiting->close();
    }

    // Port 0: the system's choice, and the answer names the port bound, not 0.
    auto [any, chosen] = webapp::make_server(0, "");
    EXPECT_GT(chosen, 0);
    // The port handed back and the one the server reports must agree, since callers build the
    // page's address from such a number.
    EXPECT_EQ(chosen, any->port());
    any->close();
    // Eleven listeners are left here, as the twelfth was closed and taken off the list above.
    for (int h : held) ::close(h);
}

}  // namespace
