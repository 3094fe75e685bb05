// The stage board asks for the write step's evidence often, and a written plan holds thousands of
// sentences: building the whole document for three numbers costs more than the rest of `episode status`,
// so spans.json is validated and counted in one pass instead.
#include "kvbase/steps/spans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/text.h"

namespace kvbase::steps {

namespace {

constexpr int MAX_DEPTH = 1000;  // deeper nesting is refused rather than followed

// top: the document; card: an entry of the top list; sentences: a card's "sentences" mapping;
// sentence_list: one list of that mapping; sentence: a direct entry of such a list; queries: a card's
// "queries".
enum class Role { top, card, sentences, sentence_list, sentence, queries, other };

class Scanner {
  public:
    explicit Scanner(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    SpansResult run() {
        SpansResult r;
        try {
            skip_ws();
            if (p_ == end_) fail("Expecting value");
            const char first = *p_;
            value(Role::top, 0);
            skip_ws();
            if (p_ != end_) fail("Extra data");
            if (first != '[' && first != '{') r.error = "not a list of montage cards";
        } catch (const Fault& f) {
            r.error = f.message;
        }
        count_.sentences = distinct_said();
        r.count = count_;
        return r;
    }

  private:
    struct Fault {
        std::string message;
    };
    // What a card contributes, kept until the card ends (a later member of the same name replaces it).
    struct Card {
        std::optional<long long> searches;
        std::optional<std::vector<std::string_view>> said;
    };

    const char* begin_;
    const char* p_;
    const char* end_;
    SpansCount count_;
    Card* card_ = nullptr;
    // Sentence texts are views: into the document where a string has no escapes, else into `decoded_`
    // (a deque, so the texts kept there never move).
    std::vector<std::pair<std::size_t, std::string_view>> said_;
    std::deque<std::string> decoded_;

    // The distinct texts among the sentences: sorted by hash, only texts of one hash are compared.
    long long distinct_said() {
        std::sort(said_.begin(), said_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        long long n = 0;
        for (std::size_t i = 0; i < said_.size();) {
            std::size_t j = i + 1;
            while (j < said_.size() && said_[j].first == said_[i].first) ++j;
            for (std::size_t k = i; k < j; ++k) {
                bool seen = false;
                for (std::size_t m = i; m < k && !seen; ++m) seen = said_[m].second == said_[k].second;
                if (!seen) ++n;
            }
            i = j;
        }
        return n;
    }

    [[noreturn]] void fail(const char* what) {
        int line = 1;
        const char* line_start = begin_;
        for (const char* q = begin_; q < p_; ++q) {
            if (*q == '\n') {
                ++line;
                line_start = q + 1;
            }
        }
        throw Fault{
            fmt::format("{}: line {} column {} (char {})", what, line, p_ - line_start + 1, p_ - begin_)};
    }

    void skip_ws() {
        // On a local pointer, and eight spaces at a time: an indented document is mostly indentation.
        const char* p = p_;
        constexpr std::uint64_t spaces = 0x2020202020202020ull;
        for (;;) {
            while (end_ - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if (w != spaces) break;
                p += 8;
            }
            if (p == end_ || !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) break;
            ++p;
        }
        p_ = p;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) >= word.size() && std::string_view(p_, word.size()) == word) {
            p_ += word.size();
            return true;
        }
        return false;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    unsigned read_hex4() {
        if (end_ - p_ < 4) fail("Invalid \\uXXXX escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(p_[i]);
            if (h < 0) fail("Invalid \\uXXXX escape");
            v = v * 16 + static_cast<unsigned>(h);
        }
        p_ += 4;
        return v;
    }

    // The first byte at or after p_ that ends a run of plain string bytes: a quote, a backslash or a control
    // character (eight bytes at a time while none is there).
    void skip_plain() {
        constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        while (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, 8);
            const std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
            // A zero byte in `quote` or `slash`, or a byte below 0x20 in `w`, has its high bit set here
            // (bytes of 0x80 and above never flag a control character: they are cleared by ~w).
            const std::uint64_t hit =
                ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | ((w - ones * 0x20) & ~w);
            if (hit & highs) break;
            p_ += 8;
        }
        while (p_ != end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20) return;
            ++p_;
        }
    }

    // A string at p_ (the opening quote); its decoded text when `keep` (a view into the document, or into
    // `decoded_` when it holds escapes), else an empty view.
    std::string_view string(bool keep) {
        ++p_;
        const char* start = p_;
        std::string* out = nullptr;
        const char* run = p_;
        for (;;) {
            skip_plain();
            if (p_ == end_) fail("Unterminated string starting at");
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) fail("Invalid control character at");
            // A backslash.
            if (keep) {
                if (!out) out = &decoded_.emplace_back();
                out->append(run, p_);
            }
            ++p_;
            if (p_ == end_) fail("Unterminated string starting at");
            const char e = *p_++;
            char plain = 0;
            switch (e) {
                case '"':
                    plain = '"';
                    break;
                case '\\':
                    plain = '\\';
                    break;
                case '/':
                    plain = '/';
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = read_hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                        const char* save = p_;
                        p_ += 2;
                        const unsigned low = read_hex4();
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            p_ = save;
                        }
                    }
                    // A lone surrogate is kept as its three-byte form so that equal texts still compare
                    // equal.
                    if (keep) kv::text::append_utf8(*out, cp);
                    break;
                }
                default:
                    --p_;
                    fail("Invalid \\escape");
            }
            if (plain && keep) *out += plain;
            run = p_;
        }
        std::string_view text;
        if (keep) {
            if (out) {
                out->append(run, p_);
                text = *out;
            } else {
                text = std::string_view(start, static_cast<std::size_t>(p_ - start));
            }
        }
        ++p_;
        return text;
    }

    // A number, or NaN / Infinity / -Infinity as Python's reader takes them; its text.
    std::string_view number() {
        const char* start = p_;
        if (literal("NaN") || literal("Infinity") || literal("-Infinity"))
            return {start, std::size_t(p_ - start)};
        if (p_ != end_ && *p_ == '-') ++p_;
        auto digits = [&] {
            const char* d = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ - d;
        };
        if (p_ != end_ && *p_ == '0') {
            ++p_;
        } else if (digits() == 0) {
            p_ = start;
            fail("Expecting value");
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0) fail("Expecting digits after the point");
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (digits() == 0) fail("Expecting digits in the exponent");
        }
        return {start, std::size_t(p_ - start)};
    }

    // One value at p_ (white space skipped); `role` is what it stands for in the plan.
    void value(Role role, int depth) {
        if (depth > MAX_DEPTH) fail("Nested too deeply");
        skip_ws();
        if (p_ == end_) fail("Expecting value");
        const char c = *p_;
        if (c == '{') {
            object(role, depth);
        } else if (c == '[') {
            array(role, depth);
        } else if (c == '"') {
            const std::string_view text = string(role == Role::sentence);
            if (role == Role::sentence) card_->said->push_back(text);
        } else {
            std::string_view text;
            for (std::string_view word : {"true", "false", "null"}) {
                if (literal(word)) {
                    text = word;
                    break;
                }
            }
            if (text.empty()) text = number();
            if (role == Role::sentence) card_->said->push_back(text);
        }
    }

    void object(Role role, int depth) {
        ++p_;
        Card card;
        Card* outer = card_;
        if (role == Role::card) card_ = &card;
        skip_ws();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                skip_ws();
                if (p_ == end_ || *p_ != '"') fail("Expecting property name enclosed in double quotes");
                const std::string_view key = string(role == Role::card);
                skip_ws();
                if (p_ == end_ || *p_ != ':') fail("Expecting ':' delimiter");
                ++p_;
                Role inner = Role::other;
                if (role == Role::top) {
                    ++count_.cards;
                } else if (role == Role::card) {
                    if (key == "sentences") {
                        inner = Role::sentences;
                        card.said.reset();
                    } else if (key == "queries") {
                        inner = Role::queries;
                        card.searches = 0;
                    }
                } else if (role == Role::sentences) {
                    skip_ws();
                    if (p_ != end_ && *p_ == '[') inner = Role::sentence_list;
                } else if (role == Role::queries) {
                    ++*card_->searches;
                }
                if (inner == Role::sentences) {
                    skip_ws();
                    if (p_ != end_ && *p_ == '{') card.said.emplace();
                }
                value(inner, depth + 1);
                skip_ws();
                if (p_ != end_ && *p_ == ',') {
                    ++p_;
                    continue;
                }
                if (p_ != end_ && *p_ == '}') {
                    ++p_;
                    break;
                }
                fail("Expecting ',' delimiter");
            }
        }
        if (role == Role::card) {
            if (card.searches) count_.searches += *card.searches;
            if (card.said) {
                for (std::string_view text : *card.said)
                    said_.emplace_back(std::hash<std::string_view>{}(text), text);
            }
            card_ = outer;
        }
    }

    void array(Role role, int depth) {
        ++p_;
        skip_ws();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return;
        }
        for (;;) {
            Role inner = Role::other;
            if (role == Role::top) {
                ++count_.cards;
                inner = Role::card;
            } else if (role == Role::queries) {
                ++*card_->searches;
            } else if (role == Role::sentence_list) {
                // Only the direct entries of a sentence list are sentences; containers inside one are
                // skipped.
                skip_ws();
                inner = (p_ != end_ && (*p_ == '{' || *p_ == '[')) ? Role::other : Role::sentence;
            }
            value(inner, depth + 1);
            skip_ws();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                return;
            }
            fail("Expecting ',' delimiter");
        }
    }
};

}  // namespace

SpansResult count_spans(std::string_view text) {
    return Scanner(text).run();
}

}  // namespace kvbase::steps
