// The interface's standing rules on the operations that make and start things, over the server in this
// process: a request from anywhere but this server's own page is refused before any route runs, so it
// creates no episode and starts no job; the page's own requests are answered.
#include <thread>

#include "ui/app_fixture.h"
#include "ui/server_fixture.h"

namespace {

using namespace ui_test;

// Every file and folder under `dir`, with the files' bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? kv_test::slurp(e.path()) : "/";
    return out;
}

struct Served : AppPlace {
    // The quick steps go to the real front end, so a creation the page asks for makes its folder.
    EnvVar real{"KV_FAKE_EPISODE_REAL", std::string(KV_EPISODE)};
    ui::webapp::Server server{0, app};
    std::thread loop{[this] { server.serve_forever(); }};
    Served() : AppPlace(Json{{"genre_dir", std::string(KV_SOURCE_DIR) + "/genres"}}) {}
    ~Served() {
        server.shutdown();
        loop.join();
    }
    // One request with exactly the header lines given (Host included).
    Answer send(const std::string& method, const std::string& target, const std::string& headers,
                const std::string& body) const {
        std::string req = method + " " + target + " HTTP/1.1\r\n" + headers;
        if (method == "POST") req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return raw_request(server.port(), req + "Connection: close\r\n\r\n" + body);
    }
};

TEST(StandingRules, HostileRequestsMakeNothingAndThePagesOwnWork) {
    Served s;
    kv_test::spit(s.ep(1) / "brief.json", "{}");
    s.plan({{"steps", {{{"sleep", 30}}}}});
    const std::string port = std::to_string(s.server.port());
    const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
    const std::string page = "X-KV-Page: 1\r\nContent-Type: application/json\r\n";

    struct Call {
        std::string method, target, body;
    };
    const Call calls[] = {
        {"GET", "/api/state", ""},
        {"POST", "/api/episodes/new", R"({"topic": "Owls"})"},
        {"POST", "/api/episode/1/run", R"({"step": "voice"})"},
    };
    struct Hostile {
        const char* name;
        std::string headers;
    };
    const std::string other_port = std::to_string(s.server.port() == 65535 ? 1 : s.server.port() + 1);
    const Hostile hostile[] = {
        {"another host", "Host: example.com:" + port + "\r\n" + page},
        {"a name that only begins like this machine", "Host: 127.0.0.1.example.com:" + port + "\r\n" + page},
        {"another local port's page", host + "Origin: http://127.0.0.1:" + other_port + "\r\n" + page},
        {"an origin of null", host + "Origin: null\r\n" + page},
        {"a cross-site fetch", host + "Sec-Fetch-Site: cross-site\r\n" + page},
        {"a POST without the page's header", host + "Content-Type: application/json\r\n"},
    };
    const auto ws_before = tree(s.ws);
    for (const Hostile& h : hostile)
        for (const Call& c : calls) {
            if (c.method == "GET" && h.headers.find("X-KV-Page") == std::string::npos) continue;
            SCOPED_TRACE(std::string(h.name) + ": " + c.target);
            const Answer a = s.send(c.method, c.target, h.headers, c.body);
            EXPECT_EQ(a.status, 403) << a.body;
            EXPECT_EQ(Json::parse(a.body)["error"]["what"], "this program answers on this machine only");
        }
    EXPECT_EQ(tree(s.ws), ws_before) << "no episode, no job record, no log";
    EXPECT_FALSE(s.app->runner->active());

    // The same calls as the page sends them.
    const std::string own = host + "Origin: http://127.0.0.1:" + port + "\r\nSec-Fetch-Site: same-origin\r\n" + page;
    for (const Call& c : calls) {
        SCOPED_TRACE(c.target);
        const Answer a = s.send(c.method, c.target, own, c.body);
        EXPECT_EQ(a.status, 200) << a.body;
    }
    EXPECT_TRUE(fs::is_directory(s.ep(2))) << "the creation made its episode";
    ASSERT_TRUE(s.app->runner->active());
    EXPECT_EQ(s.app->runner->active()->title, "voice, episode 1");
}

}  // namespace
