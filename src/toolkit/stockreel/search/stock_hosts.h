#pragma once
// Where the stock libraries answer: each library's base address, read once when first asked. An address set
// in the environment (and not empty) is used as given, less a final "/"; unset, the library's public one. The
// clients build every request on these, so a local library at another address is reached the same way.
#include <string>

namespace stockreel {

inline constexpr const char* PEXELS_ENV = "KV_STOCK_PEXELS_URL";
inline constexpr const char* PIXABAY_ENV = "KV_STOCK_PIXABAY_URL";
inline constexpr const char* COMMONS_ENV = "KV_STOCK_COMMONS_URL";

inline constexpr const char* PEXELS_PUBLIC = "https://api.pexels.com";
inline constexpr const char* PIXABAY_PUBLIC = "https://pixabay.com";
// Pixabay names its videos' previews by picture id on this host.
inline constexpr const char* PIXABAY_STILLS_PUBLIC = "https://i.vimeocdn.com";
inline constexpr const char* COMMONS_PUBLIC = "https://commons.wikimedia.org";

struct StockHosts {
    std::string pexels;          // the Pexels API (video and photo search)
    std::string pixabay;         // the Pixabay API (video and image search)
    std::string pixabay_stills;  // the host of Pixabay's picture-id previews
    std::string commons;         // the Wikimedia Commons API
};

// The addresses as the environment gives them now.
StockHosts read_stock_hosts();
// The addresses read at the first call, the same for the rest of the run.
const StockHosts& stock_hosts();

}  // namespace stockreel
