#pragma once
// The one refusal of the interface's setup and script modules: a value that cannot be used, carrying one
// sentence for the buyer (lower case, no final full stop). The routes catch exactly this and answer it as a
// problem whose why is the sentence; every other failure is the route's crash path.
#include <stdexcept>
#include <string>
#include <string_view>

namespace ui {

class Refusal : public std::invalid_argument {
  public:
    explicit Refusal(const std::string& sentence) : std::invalid_argument(sentence) {}
};

// The first control character of a text that is to reach the disk or the settings, named as "U+0000"; ""
// when there is none. Tab passes; line ends pass only where `line_ends` allows them (never in a path or a
// name). The text is UTF-8: C1 controls (U+0080 to U+009F) count too.
inline std::string control_character(std::string_view text, bool line_ends) {
    auto name = [](unsigned code) {
        static const char* const HEX = "0123456789ABCDEF";
        std::string out = "U+00";
        out += HEX[(code >> 4) & 0xF];
        out += HEX[code & 0xF];
        return out;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\t') continue;
        if ((c == '\n' || c == '\r') && line_ends) continue;
        if (c < 0x20 || c == 0x7f) return name(c);
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0x80 && d <= 0x9F) return name(d);
        }
    }
    return "";
}

}  // namespace ui
