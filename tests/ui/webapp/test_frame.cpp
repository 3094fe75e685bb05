// The server's frame: the failure shape, the raw answer, the route table and the product version.
#include "kvbase/config.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/webapp.h"

#include <gtest/gtest.h>

namespace {

using namespace ui::webapp;

TEST(Frame, ProblemAndRaw) {
    // Only the what is required: the why and the fix default to empty and the status to 400.
    const Problem p("that could not be done");
    EXPECT_STREQ(p.what(), "that could not be done");
    EXPECT_EQ(p.why, "");
    EXPECT_EQ(p.fix, "");
    EXPECT_EQ(p.status, 400);
    const Problem q("gone", "no record", "reload the page", 404);
    EXPECT_EQ(q.status, 404);
    EXPECT_EQ(q.fix, "reload the page");
    // The length is given because a std::string made from the bare literal would end at the NUL,
    // after four bytes.
    const Raw r{std::string("RIFF\0\xff", 6), "audio/wav", ""};
    EXPECT_EQ(r.body.size(), 6u);
    EXPECT_EQ(r.content_type, "audio/wav");
    EXPECT_EQ(MAX_BODY, 8 * 1024 * 1024);
}

TEST(Frame, RouteTable) {
    int get = 0, post = 0;
    for (const auto& [method, key] : ROUTE_TABLE) (std::string(method) == "GET" ? get : post)++;
    // These totals are fixed numbers, so a route added to or taken from the table has to be
    // counted here too.
    EXPECT_EQ(get, 10);
    EXPECT_EQ(post, 23);
    // Every entry a unit enters is one of the table's pairs under its own method.
    EXPECT_THROW(add_route("POST", "state", {}), std::invalid_argument);
    EXPECT_THROW(add_route("GET", "episodes/new", {}), std::invalid_argument);
    // The key "state" is accepted under GET just below, so it is the method that is refused here:
    // the pair is matched, not the key alone.
    EXPECT_THROW(add_route("PUT", "state", {}), std::invalid_argument);
    add_route("GET", "state",
              Route{[](Handler&, const Query&, const Json&) -> Answer {
                        return Json{{"a", 1}};
                    },
                    {}});
    for (const auto& [method, routes] : ROUTES()) {
        for (const auto& [key, route] : routes) {
            bool known = false;
            for (const auto& [m, k] : ROUTE_TABLE) known = known || (method == m && key == k);
            EXPECT_TRUE(known) << method << " " << key;
        }
    }
    // The refused PUT must not leave an empty entry of its own behind.
    EXPECT_EQ(ROUTES().size(), 2u);
    EXPECT_EQ(ROUTES()["GET"].count("state"), 1u);
}

TEST(Frame, ProductVersionAndTheVersionAtStart) {
    kv_test::TempDir product("kv-product");
    kvbase::config::set_program_dir_for_tests(product.path.string());
    EXPECT_EQ(product_version(), "0") << "no front end in the folder: the update part's own answer";
    // The version line is found in the middle of binary content. The literal is split after \x7f
    // because a hex escape would also swallow the E of ELF. The 30 bytes are the 29 characters
    // written and the closing NUL.
    kv_test::spit(product.path / "episode", std::string("\x7f"
                                                        "ELF...\nVERSION = \"1.4.2\"\n...",
                                                        30));
    EXPECT_EQ(product_version(), "1.4.2");
    // The value is taken at the first call and then kept, so this holds only if nothing in the
    // process has asked for it earlier.
    const std::string at_start = CODE_VERSION();
    EXPECT_EQ(at_start, "1.4.2");
    kv_test::spit(product.path / "episode", "\nVERSION = \"1.5.0\"\n");
    EXPECT_EQ(product_version(), "1.5.0");
    EXPECT_EQ(CODE_VERSION(), at_start) << "never refreshed";
    // The folder is state of the whole process, so the setting is taken back before other tests
    // run.
    kvbase::config::set_program_dir_for_tests("");
}

TEST(Frame, EventsOfTheApp) {
    kv_test::TempDir home("kv-home");
    kv_test::EnvVar home_var("HOME", home.path.string());  // the App's job runner makes its folder there
    App app("");
    // Both events are absent until they are set, and setting quit does not bring restart into
    // being.
    EXPECT_FALSE(app.quit_event());
    EXPECT_FALSE(app.restart_event());
    EXPECT_EQ(app.page_asked.load(), 0.0);
    EXPECT_FALSE(app.uninstall_only.load());
    app.set_quit();
    ASSERT_TRUE(app.quit_event());
    EXPECT_TRUE(app.quit_event()->wait(0));
    EXPECT_FALSE(app.restart_event());
    app.set_restart();
    EXPECT_TRUE(app.restart_event()->is_set());
    Event e;
    // An event that is not set lets the wait run out and answers false.
    EXPECT_FALSE(e.wait(0.01));
}

}  // namespace
