/*
 * Settles each library's base address from its environment variable or public default;
 * stock_hosts() keeps the first settled set, so later changes to the environment do not reach its
 * callers.
 */
#include "toolkit/stockreel/search/stock_hosts.h"

#include <cstdlib>

namespace stockreel {
namespace {

std::string address(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    if (!set || !*set) return fallback;
    std::string out = set;
    // Takes off one slash only, so "host//" becomes "host/"; the empty test above keeps back()
    // valid.
    if (out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

StockHosts read_stock_hosts() {
    StockHosts hosts;
    hosts.pexels = address(PEXELS_ENV, PEXELS_PUBLIC);
    hosts.pixabay = address(PIXABAY_ENV, PIXABAY_PUBLIC);
    // A library set in the environment serves its previews itself.
    hosts.pixabay_stills = address(PIXABAY_ENV, PIXABAY_STILLS_PUBLIC);
    hosts.commons = address(COMMONS_ENV, COMMONS_PUBLIC);
    return hosts;
}

const StockHosts& stock_hosts() {
    static const StockHosts hosts = read_stock_hosts();
    return hosts;
}

}  // namespace stockreel
