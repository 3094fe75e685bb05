// The libraries' base addresses: the environment's when set, else the public ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "toolkit/stockreel/search/stock_hosts.h"

namespace {

using stockreel::read_stock_hosts;

// An empty optional removes the variable, while "" sets it to an empty text, so the cases can tell
// the two apart. The flag 1 overwrites whatever an earlier case or the calling shell left there.
void set(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

TEST(StockHosts, EachAddressIsTheEnvironmentsWhenSetElseThePublicOne) {
    struct Case {
        std::optional<std::string> pexels, pixabay, commons;
        stockreel::StockHosts want;
    } cases[] = {
        {std::nullopt,
         std::nullopt,
         std::nullopt,
         {"https://api.pexels.com", "https://pixabay.com", "https://i.vimeocdn.com",
          "https://commons.wikimedia.org"}},
        {"",
         "",
         "",
         {"https://api.pexels.com", "https://pixabay.com", "https://i.vimeocdn.com",
          "https://commons.wikimedia.org"}},
        {"https://127.0.0.1:4431/",
         "https://127.0.0.1:4431",
         "https://localhost:9/w/",
         {"https://127.0.0.1:4431", "https://127.0.0.1:4431", "https://127.0.0.1:4431",
          "https://localhost:9/w"}},
        {std::nullopt,
         "https://127.0.0.1:5000//",
         std::nullopt,
         {"https://api.pexels.com", "https://127.0.0.1:5000/", "https://127.0.0.1:5000/",
          "https://commons.wikimedia.org"}},
    };
    // Each case sets or removes all three variables, so nothing carries over from the case before.
    for (const auto& c : cases) {
        set(stockreel::PEXELS_ENV, c.pexels);
        set(stockreel::PIXABAY_ENV, c.pixabay);
        set(stockreel::COMMONS_ENV, c.commons);
        const auto got = read_stock_hosts();
        EXPECT_EQ(got.pexels, c.want.pexels);
        EXPECT_EQ(got.pixabay, c.want.pixabay);
        EXPECT_EQ(got.pixabay_stills, c.want.pixabay_stills);
        EXPECT_EQ(got.commons, c.want.commons);
    }
}

// stock_hosts() keeps its first answer for the whole process, unlike read_stock_hosts() above. The
// last expectation therefore needs this test to be the first caller in the program.
TEST(StockHosts, TheAddressesAreReadOnceForTheRun) {
    set(stockreel::PEXELS_ENV, "https://127.0.0.1:1");
    const std::string first = stockreel::stock_hosts().pexels;
    set(stockreel::PEXELS_ENV, "https://127.0.0.1:2");
    EXPECT_EQ(stockreel::stock_hosts().pexels, first);
    EXPECT_EQ(first, "https://127.0.0.1:1");
}

}  // namespace
