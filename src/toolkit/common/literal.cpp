/*
 * Parses a literal by recursive descent over one byte cursor that each method moves forward.
 * Blanks are skipped by the callers, so value() must be entered on the first byte of an element,
 * which alone picks the method to run. Lists and maps call value() again for what they hold. The
 * first mismatch throws through fail(), so no partial result comes back.
 */
#include "toolkit/common/literal.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "common/text.h"

namespace toolkit::literal {

namespace {

using kv::json::Json;

class Reader {
  public:
    explicit Reader(std::string_view t) : s_(t) {}

    Json document() {
        skip();
        Json v = value();
        skip();
        if (i_ < s_.size()) fail("unexpected text after the literal");
        return v;
    }

  private:
    std::string_view s_;
    std::size_t i_ = 0;

    // Reports wherever the cursor stands, so a caller that has read past the culprit moves i_ back
    // first. The cursor counts bytes: after a two-byte letter, byte 2 is reported as position 1.
    [[noreturn]] void fail(const std::string& what) const {
        // Positions are counted in characters, as the text reads.
        const std::size_t at = kv::text::len(s_.substr(0, std::min(i_, s_.size())));
        throw std::runtime_error(fmt::format("{} at position {}", what, at));
    }
    void skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r' ||
                                  s_[i_] == '\f' || s_[i_] == '\v'))
            ++i_;
    }
    // The zero byte at the end matches no bracket, comma, quote or digit, so the callers need no
    // bounds check of their own.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

    Json value() {
        if (i_ >= s_.size()) fail("the literal ends too soon");
        const char c = s_[i_];
        if (c == '[') return list();
        if (c == '{') return map();
        if (c == '"' || c == '\'') return text();
        if (c == '-' || c == '+' || (c >= '0' && c <= '9')) return number();
        fail(fmt::format("{} is not part of a literal", kv::text::repr(std::string(1, c))));
    }

    // The loop tests for "]" after each comma, which is what lets "[1,]" through, while "[,]"
    // fails because value() finds no element. An unclosed "[1," ends in value() too, with the
    // cursor at the end.
    Json list() {
        ++i_;
        Json out = Json::array();
        skip();
        while (peek() != ']') {
            out.push_back(value());
            skip();
            if (peek() == ',') {
                ++i_;
                skip();
            } else if (peek() != ']') {
                fail("a list needs a comma or \"]\" here");
            }
        }
        ++i_;
        return out;
    }

    Json map() {
        ++i_;
        Json out = Json::object();
        skip();
        while (peek() != '}') {
            if (peek() != '"' && peek() != '\'') fail("a map key must be a quoted text");
            // text() takes the byte under the cursor as the quote without checking it, so the test
            // above has to come first.
            const std::string key = text().get<std::string>();
            skip();
            if (peek() != ':') fail("a map needs \":\" after its key");
            ++i_;
            skip();
            // A repeated key keeps its last value: {"a": 1, "a": 2} gives 2.
            out[key] = value();
            skip();
            if (peek() == ',') {
                ++i_;
                skip();
            } else if (peek() != '}') {
                fail("a map needs a comma or \"}\" here");
            }
        }
        ++i_;
        return out;
    }

    Json number() {
        const std::size_t from = i_;
        bool negative = false;
        if (s_[i_] == '-' || s_[i_] == '+') {
            negative = s_[i_] == '-';
            ++i_;
            // Blanks may stand between sign and digits, so "- 5" reads as -5; a second sign is
            // refused because no digit follows.
            skip();
        }
        const std::size_t digits = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        if (i_ == digits) fail("a sign must stand before a whole number");
        const std::string_view ds = s_.substr(digits, i_ - digits);
        // A lone 0 passes, but 007 is refused, with the cursor set back so that the message points
        // at the first digit.
        if (ds.size() > 1 && ds[0] == '0') {
            i_ = digits;
            fail("a whole number does not begin with 0");
        }
        if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == 'j' || s_[i_] == 'x' ||
                               s_[i_] == '_'))
            fail("only whole numbers are read");
        // Eighteen digits stay below 10^18, which fits a long long, so neither std::stoll nor the
        // negation below can overflow.
        if (ds.size() > 18) {
            i_ = from;
            fail("the number is too large");
        }
        const long long v = std::stoll(std::string(ds));
        return Json(negative ? -v : v);
    }

    // Reads exactly n digits, so \x41 gives 4 * 16 + 1 = 65, the letter A. Eight digits just fill
    // the 32 bits of cp, which leaves the range check to run once at the end. Surrogates are
    // refused even in pairs; a character above U+FFFF needs the \U form.
    void hex(std::string& out, int n) {
        std::uint32_t cp = 0;
        for (int k = 0; k < n; ++k, ++i_) {
            const char h = peek();
            int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) fail("an escape needs " + std::to_string(n) + " hexadecimal digits");
            cp = cp * 16 + static_cast<std::uint32_t>(d);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("an escape names no character");
        kv::text::append_utf8(out, cp);
    }

    Json text() {
        const char quote = s_[i_++];
        std::string out;
        for (;;) {
            if (i_ >= s_.size() || s_[i_] == '\n') fail("a text is left open");
            const char c = s_[i_++];
            if (c == quote) break;
            // Bytes are copied as they are. In UTF-8 no byte of a multi-byte character equals a
            // quote or a backslash, so such characters pass through whole.
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i_ >= s_.size()) fail("a text is left open");
            const char e = s_[i_++];
            switch (e) {
                case '\n': break;  // a line continued
                case '\\': out.push_back('\\'); break;
                case '\'': out.push_back('\''); break;
                case '"': out.push_back('"'); break;
                case 'a': out.push_back('\a'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'v': out.push_back('\v'); break;
                case 'x': hex(out, 2); break;
                case 'u': hex(out, 4); break;
                case 'U': hex(out, 8); break;
                default:
                    if (e >= '0' && e <= '7') {
                        std::uint32_t cp = static_cast<std::uint32_t>(e - '0');
                        // Takes at most two more octal digits: \101 goes 1, 8, 65 and gives A, and
                        // a fourth digit would be plain text. The largest, \777, is 511, so no
                        // range check is needed.
                        for (int k = 0; k < 2 && peek() >= '0' && peek() <= '7'; ++k, ++i_)
                            cp = cp * 8 + static_cast<std::uint32_t>(peek() - '0');
                        kv::text::append_utf8(out, cp);
                    } else {
                        // An escape Python does not know stays as written.
                        out.push_back('\\');
                        // If e opens a multi-byte character, the next rounds of the loop copy its
                        // remaining bytes.
                        out.push_back(e);
                    }
            }
        }
        return Json(out);
    }
};

}  // namespace

kv::json::Json parse(std::string_view text) {
    return Reader(text).document();
}

}  // namespace toolkit::literal
