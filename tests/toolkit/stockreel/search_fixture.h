#pragma once
// The searches' tests: a downloader run (run_fixture.h) whose libraries are one stand-in stock library with a
// catalogue of the test file's own, both keys set, and the library's request log read back as the targets
// (path and query string) each route was asked, in order.
#include <memory>
#include <string>
#include <vector>

#include "toolkit/stockreel/run_fixture.h"
#include "toolkit/stockreel/search/stock_hosts.h"
#include "toolkit/stockreel/stock_standin.h"

namespace search_test {

inline const std::string PEX = "pexAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1";
inline const std::string PIX = "pixBBBBBBBBBBBBBBBBBBBBBBBBBBBBB2";

inline std::unique_ptr<stock_test::Library>& shared() {
    static std::unique_ptr<stock_test::Library> library;
    return library;
}
inline stock_test::Library& library() {
    return *shared();
}

// Starts the library for the whole test program and points every library address at it, before any
// address is first read.
inline void start_library(const std::string& catalogue) {
    shared() = std::make_unique<stock_test::Library>(catalogue);
    for (const char* name : {stockreel::PEXELS_ENV, stockreel::PIXABAY_ENV, stockreel::COMMONS_ENV})
        ::setenv(name, library().url().c_str(), 1);
}

class Searching : public run_test::Run {
  public:
    void SetUp() override {
        Run::SetUp();
        library().trusted(true);
        library().plan("{}");
        library().forget_requests();
        stockreel::state().PEXELS_KEY = PEX;
        stockreel::state().PIXABAY_KEY = PIX;
    }
    void TearDown() override {
        library().plan("{}");
        Run::TearDown();
    }
    // The targets the library logged for `route` ("pexels", "pixabay", "pexels-photo", "pixabay-photo",
    // "commons"; "" for every search), once it logged at least `least` of them.
    static std::vector<std::string> asked(const std::string& route = "", std::size_t least = 0) {
        std::vector<std::string> out;
        stock_test::eventually(
            [&] {
                out.clear();
                for (const auto& r : library().requests()) {
                    const std::string rt = r.value("route", "");
                    if (rt == route || (route.empty() && rt != "file" && rt != "head" && rt != "thumb"))
                        out.push_back(r.value("target", ""));
                }
                return out.size() >= least;
            },
            least ? 10.0 : 0.3);
        return out;
    }
};

}  // namespace search_test
