/*
 * Gives Python's regular expression behaviour on top of PCRE2. Building a Pattern folds the
 * leading inline flags, rewrites the rest into PCRE2's spelling, compiles it and keeps the result
 * in a shared Impl. One-shot calls go through once() and the repeated ones (finditer, findall,
 * subn, split) through scan(); both end in run() and hand their offsets to made(). A Match holds
 * its own share of the Impl and of a copy of the subject, so it outlives the Pattern and the text
 * it came from. Offsets are bytes from the start of the subject, and bad patterns, templates and
 * group names throw Error.
 */
#include "common/re.h"

// Has to come before the include: pcre2.h uses it to map the generic names (pcre2_compile,
// PCRE2_SPTR, …) to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/text.h"

namespace kv::re {
namespace {

// Python's \s for str patterns: its white-space set, which PCRE2's Unicode \s lacks U+001C..U+001F from.
constexpr std::string_view PY_SPACE =
    R"(\t\n\x{0b}\f\r\x{1c}-\x{20}\x{85}\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000})";

// Plain range tests rather than <cctype>, so the locale plays no part and bytes of a multi-byte
// character, negative where char is signed, are simply not digits.
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Python's global inline flags at the start of a pattern, "(?aiLmsux)": folds 'a', 'x' and the other
// letters into flags and drops 'u' (always on here), which PCRE2 does not know. Returns the length used.
std::size_t leading_flags(std::string_view p, unsigned& flags) {
    if (p.substr(0, 2) != "(?") return 0;
    std::size_t i = 2;
    // Gathered apart from `flags`, so that a group which turns out not to be a global flag group
    // leaves the caller's flags as they were.
    unsigned found = 0;
    while (i < p.size() && std::string_view("aiLmsux").find(p[i]) != std::string_view::npos) {
        switch (p[i]) {
            case 'a':
                found |= ASCII;
                break;
            case 'i':
                found |= IGNORECASE;
                break;
            case 'm':
                found |= MULTILINE;
                break;
            case 's':
                found |= DOTALL;
                break;
            case 'x':
                found |= VERBOSE;
                break;
            default:
                break;
        }
        ++i;
    }
    // Only letters followed directly by ")" count. "(?im)ab" returns 5 and adds two flags;
    // "(?i:x)" stops at the ":" and returns 0, so that group stays in the pattern for PCRE2 to
    // read.
    if (i == 2 || i >= p.size() || p[i] != ')') return 0;
    flags |= found;
    return i + 1;
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// "\x{..}" for an octal escape's value; Python refuses values above 0o377.
std::string octal_char(std::string_view whole, std::string_view digits, std::size_t at) {
    // Callers pass at most three digits, so the value stays at or below 0777 and fits both the int
    // and the buffer. "101" gives 65, written "\x{41}"; "400" gives 256 and is refused.
    int v = 0;
    for (char d : digits) v = v * 8 + (d - '0');
    if (v > 0377)
        throw Error("invalid regular expression " + text::repr(whole) + ": octal escape value \\" +
                    std::string(digits) + " outside of range 0-0o377 at position " + std::to_string(at));
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\x{%x}", v);
    return buf;
}

// Rewrites the few Python spellings PCRE2 reads differently. `whole` is the pattern as given and `base`
// where `p` starts in it, for the positions of Python's own refusals.
std::string translate(std::string_view p, unsigned flags, std::string_view whole, std::size_t base) {
    // With ASCII set, \s and \S are passed on untouched: without PCRE2_UCP they already cover the
    // same six characters as Python's.
    const bool unicode = (flags & ASCII) == 0;
    const bool verbose = (flags & VERBOSE) != 0;
    const std::string space(PY_SPACE);
    std::string out;
    out.reserve(p.size() + 16);
    // A character class is gathered apart: a \S inside it cannot be written as class members, so such a
    // class becomes an alternation when it ends.
    bool in_class = false, negated = false, has_non_space = false;
    std::string body;
    // Where escapes are written: `out` outside a class, `body` inside one. The escape code below
    // can thus serve both places.
    std::string* dst = &out;
    // Capturing groups opened so far, and the groups still open (0 for a group that captures nothing): a
    // numeric escape names a group only when it exists and is closed, as Python reads it.
    int opened = 0;
    std::vector<int> open;
    // `at` counts within `p`, and adding `base` makes it a position in the pattern the caller
    // wrote. In "(?i)(a)\2" the bad digit is at 4 in `p` and is reported at 8.
    auto refuse = [&](const std::string& what, std::size_t at) {
        throw Error("invalid regular expression " + text::repr(whole) + ": " + what + " at position " +
                    std::to_string(base + at));
    };
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        // Outside a class: "\12" is group 12, "\123" is the character 83 ("S"), and "\128" is
        // group 12 followed by a plain "8", because its third digit is not octal.
        if (c == '\\' && i + 1 < p.size() && is_digit(p[i + 1])) {
            // Python: a leading 0, or three octal digits, is a character; else one or two digits name a
            // group. In a class the digits are always octal, and 8 or 9 are refused.
            const std::size_t d = i + 1;
            std::size_t e = d + 1;
            bool octal = false;
            if (in_class || p[d] == '0') {
                if (!is_octal(p[d])) refuse(std::string("bad escape \\") + p[d], i);
                while (e < p.size() && e < d + 3 && is_octal(p[e])) ++e;
                octal = true;
            } else if (e < p.size() && is_digit(p[e])) {
                ++e;
                if (e < p.size() && is_octal(p[d]) && is_octal(p[d + 1]) && is_octal(p[e])) {
                    ++e;
                    octal = true;
                }
            }
            if (octal) {
                *dst += octal_char(whole, p.substr(d, e - d), base + i);
            } else {
                // At most two digits reach this point, so stoi cannot overflow. Group 0 cannot
                // arrive here either, as a leading 0 was taken as octal above.
                const int group = std::stoi(std::string(p.substr(d, e - d)));
                if (group > opened) refuse("invalid group reference " + std::to_string(group), d);
                // Catches a reference from inside the group itself, as in "(a\1)": group 1 is
                // counted in `opened` but still on the stack.
                if (std::find(open.begin(), open.end(), group) != open.end())
                    refuse("cannot refer to an open group", i);
                // The braces end the number, so a digit that follows in the pattern is not drawn
                // into it: "\128" becomes "\g{12}8".
                out += "\\g{" + std::to_string(group) + "}";
            }
            i = e;
            continue;
        }
        // An escape is consumed together with the character after it, so an escaped bracket,
        // parenthesis, "#" or "{" never reaches the structural tests further down. A lone
        // backslash at the very end does fall through, and PCRE2 reports it.
        if (c == '\\' && i + 1 < p.size()) {
            const char n = p[i + 1];
            // Python's \Z holds only at the very end of the text. PCRE2's \Z would also hold
            // before a final newline, while its \z is exact.
            if (n == 'Z' && !in_class) {
                out += "\\z";
                i += 2;
            } else if (n == 'B' && !in_class) {
                out += "(?:(?!\\A\\z)\\B)";  // Python's \B never matches in an empty text
                i += 2;
            } else if (n == 's' && unicode) {
                *dst += in_class ? space : "[" + space + "]";
                i += 2;
            } else if (n == 'S' && unicode) {
                // Inside a class \S is only noted here; the closing "]" decides how to combine it
                // with the other members.
                if (in_class)
                    has_non_space = true;
                else
                    out += "[^" + space + "]";
                i += 2;
            } else if ((n == 'u' || n == 'U') && i + 2 + (n == 'u' ? 4 : 8) <= p.size() &&
                       std::all_of(p.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                   p.begin() + static_cast<std::ptrdiff_t>(i + 2 + (n == 'u' ? 4 : 8)),
                                   is_hex)) {
                const std::size_t w = n == 'u' ? 4 : 8;
                *dst += "\\x{";
                *dst += p.substr(i + 2, w);
                *dst += "}";
                i += 2 + w;
            } else {
                *dst += c;
                *dst += n;
                i += 2;
            }
            continue;
        }
        // Tested before the branches for "[", "#", "(" and "{", since those characters are
        // ordinary members inside a class and must not open groups or comments.
        if (in_class) {
            ++i;
            if (c == '[') {
                body += "\\[";  // literal in Python; PCRE2 would read "[:" as a POSIX class
                continue;
            }
            if (c != ']') {
                body += c;
                continue;
            }
            in_class = false;
            dst = &out;
            // No \S was seen, so the class can be put back together from its sign and its gathered
            // members.
            if (!has_non_space) {
                out += negated ? "[^" : "[";
                out += body;
                out += "]";
            } else {
                // The negating "^" was stripped when the class opened, so a "^" at the front here
                // is a real member, moved there because the \S before it was left out. In "[\S^]"
                // the body is "^", and "[^]" would be read as a negation.
                if (!body.empty() && body[0] == '^') body.insert(0, "\\");
                // With no other members the class is plain \S, or white space when negated: "[\S]"
                // becomes a negated white-space class and "[^\S]" the white-space class itself.
                // Otherwise a non-capturing group is used, which keeps the group numbers unchanged
                // and lets a following quantifier apply to the whole.
                if (body.empty())
                    out += (negated ? "[" : "[^") + space + "]";
                else if (negated)  // white space that is not one of the other members
                    out += "(?:(?![" + body + "])[" + space + "])";
                else
                    out += "(?:[" + body + "]|[^" + space + "])";
            }
            continue;
        }
        // Starts gathering. `body` is emptied here because it still holds the members of the
        // previous class.
        if (c == '[') {
            in_class = true;
            negated = has_non_space = false;
            body.clear();
            dst = &body;
            ++i;
            if (i < p.size() && p[i] == '^') {
                negated = true;
                ++i;
            }
            if (i < p.size() && p[i] == ']') body += p[i++];  // a leading ] is a member
            continue;
        }
        // Copied without being read, so brackets and parentheses in the comment change neither the
        // class state nor the group count. The newline that ends it is copied by the next turn.
        if (c == '#' && verbose) {
            while (i < p.size() && p[i] != '\n') out += p[i++];
            continue;
        }
        if (c == '(') {
            const std::string_view rest = p.substr(i);
            if (rest.substr(0, 3) == "(?#") {  // a comment: its text is no pattern
                // The first ")" ends the comment. When there is none, the rest of the pattern is
                // copied and PCRE2 reports the missing one.
                const std::size_t close = p.find(')', i);
                const std::size_t stop = close == std::string_view::npos ? p.size() : close + 1;
                out += p.substr(i, stop - i);
                i = stop;
                continue;
            }
            if (rest.substr(0, 3) == "(?(") {  // a condition names a group; it opens none
                const std::size_t close = p.find(')', i + 3);
                const std::size_t stop = close == std::string_view::npos ? p.size() : close + 1;
                out += p.substr(i, stop - i);
                i = stop;
                // The ")" of the condition was copied along with it, so this entry stands for the
                // outer group and is popped by that group's own ")". In "(a)?(?(1)b|c)" only one
                // group is counted.
                open.push_back(0);
                continue;
            }
            // A "(" captures when no "?" follows, or when it is named as (?P<n> or (?<n>. The
            // lookbehinds (?<= and (?<! begin like a name and are told apart by the fourth
            // character.
            bool capturing = rest.size() < 2 || rest[1] != '?';
            if (!capturing && rest.size() > 3) {
                capturing = rest.substr(0, 4) == "(?P<" ||
                            (rest[2] == '<' && rest[3] != '=' && rest[3] != '!');
            }
            // Groups are numbered by their opening parenthesis, so the number is given out here,
            // and the stack keeps it until the matching ")". Groups that capture nothing push 0 to
            // keep pushes and pops paired.
            open.push_back(capturing ? ++opened : 0);
        } else if (c == ')' && !open.empty()) {
            open.pop_back();
        }
        if (c == '{' && i + 1 < p.size() && p[i + 1] == ',') {
            // Python's {,n} is {0,n}.
            std::size_t j = i + 2;
            while (j < p.size() && is_digit(p[j])) ++j;
            // "a{,3}" becomes "a{0,3}": "{0" is written, `i` moves to the comma, and the later
            // turns copy the rest.
            if (j > i + 2 && j < p.size() && p[j] == '}') {
                out += "{0";
                ++i;
                continue;
            }
        }
        out += c;
        ++i;
    }
    if (in_class) {
        // Unterminated: hand it on as it stands so PCRE2 reports the error.
        out += negated ? "[^" : "[";
        out += body;
    }
    return out;
}

// PCRE2 objects must go back through PCRE2's own free functions, not delete.
struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct DataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;
using DataPtr = std::unique_ptr<pcre2_match_data, DataDeleter>;

// A negative result means that PCRE2 does not know the code or that the text did not fit the
// buffer; the bare number is given then.
std::string pcre_message(int code) {
    PCRE2_UCHAR buf[256];
    if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buf);
}

// The values index Impl::code and Impl::once. The enum is unscoped so that a Mode passes as the
// plain int which Pattern::once() takes.
enum Mode { SEARCH = 0, MATCH = 1, FULLMATCH = 2 };

// The compiled state behind a Pattern, shared with every Match it makes. The Pattern constructor
// fills it; afterwards it changes only in get(), which compiles the anchored forms on demand. The
// once flags make that lazy step work from several threads at once.
struct Impl {
    // The text as the caller gave it, inline flags included; used for pattern() and in messages.
    // `translated` is what PCRE2 compiles.
    std::string pattern;
    std::string translated;
    unsigned flags = 0;
    uint32_t options = 0;
    // Capturing groups, without group 0 (the whole match).
    int groups = 0;
    std::vector<std::pair<std::string, int>> names;  // in group order
    mutable CodePtr code[3];  // search, match, fullmatch; the last two compiled on first use
    mutable std::once_flag once[3];

    // Compiles `translated` with the common options plus `extra`, the anchoring of the mode. Both
    // fields must be set before the first call.
    CodePtr compile(uint32_t extra) const {
        int err = 0;
        PCRE2_SIZE off = 0;
        pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
        // Set explicitly because PCRE2's default newline depends on how the library was built.
        // With LF only "\n" ends a line for ".", "^" and "$", as in Python.
        pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                      options | extra, &err, &off, ctx);
        pcre2_compile_context_free(ctx);
        // `off` counts in the translated text, so a position is given only when the translation
        // changed nothing. Otherwise it could point to the wrong place in the pattern the caller
        // sees.
        if (c == nullptr)
            throw Error("invalid regular expression " + text::repr(pattern) + ": " + pcre_message(err) +
                        (translated == pattern ? " at position " + std::to_string(off) : std::string()));
        pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs the same pattern
        return CodePtr(c);
    }

    // The SEARCH form was compiled by the constructor, so its flag has no work to do. FULLMATCH
    // needs the end anchor inside the pattern, not a length check afterwards: "a|ab" on "ab" first
    // tries "a", is turned back at the anchor and then finds "ab". If compile() throws, call_once
    // leaves the flag unset and the next call tries again.
    const pcre2_code* get(Mode m) const {
        std::call_once(once[m], [&] {
            if (m != SEARCH)
                code[m] = compile(m == MATCH ? PCRE2_ANCHORED : PCRE2_ANCHORED | PCRE2_ENDANCHORED);
        });
        return code[m].get();
    }

    // Returns -1 for an unknown name; callers that need the group turn that into an Error of their
    // own.
    int index_of(std::string_view name) const {
        for (const auto& [n, idx] : names)
            if (n == name) return idx;
        return -1;
    }
};

// The cast holds because the Pattern constructor stores an Impl behind the untyped pointer. The
// reference is good only while some Pattern or Match still shares it.
const Impl& impl_of(const std::shared_ptr<const void>& p) {
    return *static_cast<const Impl*>(p.get());
}

// One run of a compiled pattern; returns false when nothing matched.
bool run(const pcre2_code* code, std::string_view subject, std::size_t end, std::size_t start, uint32_t opts,
         pcre2_match_data* md) {
    // `end` is passed as the subject's length, so "$" and \z see it as the end of the text.
    // `start` is an offset, not a new beginning: lookbehinds still see the bytes before it, and
    // "^" does not hold there merely because the search starts there.
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), end, start, opts, md, nullptr);
    // Running out of JIT stack says nothing about whether the text matches, so the same call is
    // repeated with the interpreter, which does not use that stack.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), end, start, opts | PCRE2_NO_JIT,
                         md, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw Error("regular expression matching failed: " + pcre_message(rc));
    return true;
}

// A parsed replacement template: literal parts and group references.
struct TemplatePart {
    std::string literal;
    int group = -1;
};

[[noreturn]] void template_error(const std::string& what, std::size_t pos) {
    throw Error("bad replacement template: " + what + " at position " + std::to_string(pos));
}

// Neighbouring literal characters and escapes are joined into one part. An empty template
// therefore gives no parts and one without references gives exactly one, which subn() relies on
// for its short cuts.
std::vector<TemplatePart> parse_template(std::string_view t, const Impl& im) {
    std::vector<TemplatePart> out;
    std::string lit;
    auto flush = [&] {
        if (!lit.empty()) out.push_back({std::move(lit), -1});
        // Needed after the move, which leaves the string valid but with unspecified contents.
        lit.clear();
    };
    // The literal gathered so far is flushed before the group is added, so the parts keep the
    // template's order.
    auto add_group = [&](int g, std::size_t pos) {
        if (g < 0 || g > im.groups) template_error("invalid group reference " + std::to_string(g), pos);
        flush();
        out.push_back({{}, g});
    };
    auto is_oct = [](char c) { return c >= '0' && c <= '7'; };
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c != '\\') {
            lit += c;
            ++i;
            continue;
        }
        const std::size_t at = i;
        if (i + 1 >= t.size()) template_error("bad escape (end of pattern)", at);
        const char n = t[i + 1];
        i += 2;
        if (n == 'g') {
            if (i >= t.size() || t[i] != '<') template_error("missing <", i);
            const std::size_t close = t.find('>', i + 1);
            if (close == std::string_view::npos) template_error("missing >, unterminated name", i + 1);
            const std::string_view name = t.substr(i + 1, close - i - 1);
            if (name.empty()) template_error("missing group name", i + 1);
            if (std::all_of(name.begin(), name.end(), is_digit)) {
                // Nine digits still fit an int; a longer number is refused here before stoi could
                // overflow.
                if (name.size() > 9) template_error("invalid group reference " + std::string(name), i + 1);
                add_group(std::stoi(std::string(name)), i + 1);
            } else {
                const int g = im.index_of(name);
                if (g < 0) throw Error("unknown group name " + text::repr(name) + " in replacement template");
                add_group(g, i + 1);
            }
            i = close + 1;
        } else if (n == '0') {
            // After "\0" at most two more octal digits belong to the escape: "\012" is 10, a
            // newline, and "\0" followed by anything else is the character 0.
            int v = 0, k = 0;
            while (k < 2 && i < t.size() && is_oct(t[i])) v = v * 8 + (t[i++] - '0'), ++k;
            lit += text::from_code_point(static_cast<char32_t>(v));
        } else if (is_digit(n)) {
            // Two digits always mean a two-digit group, even when only fewer groups exist: with
            // one group "\10" is refused, and "\g<1>0" writes group 1 followed by "0". Three octal
            // digits are a character instead, so "\101" is 65, "A".
            if (i < t.size() && is_digit(t[i])) {
                if (is_oct(n) && is_oct(t[i]) && i + 1 < t.size() && is_oct(t[i + 1])) {
                    const int v = (n - '0') * 64 + (t[i] - '0') * 8 + (t[i + 1] - '0');
                    if (v > 0377) template_error("octal escape value outside of range 0-0o377", at);
                    lit += text::from_code_point(static_cast<char32_t>(v));
                    i += 2;
                } else {
                    add_group((n - '0') * 10 + (t[i] - '0'), at + 1);
                    ++i;
                }
            } else {
                add_group(n - '0', at + 1);
            }
        } else {
            switch (n) {
                case 'a':
                    lit += '\a';
                    break;
                case 'b':
                    lit += '\b';
                    break;
                case 'f':
                    lit += '\f';
                    break;
                case 'n':
                    lit += '\n';
                    break;
                case 'r':
                    lit += '\r';
                    break;
                case 't':
                    lit += '\t';
                    break;
                case 'v':
                    lit += '\v';
                    break;
                case '\\':
                    lit += '\\';
                    break;
                default:
                    // Unknown ASCII letters are refused; any other character keeps its backslash,
                    // so "\." is inserted as those two characters.
                    if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))
                        template_error(std::string("bad escape \\") + n, at);
                    lit += '\\';
                    lit += n;
            }
        }
    }
    flush();
    return out;
}

// A group that took no part in the match contributes nothing.
std::string fill(const std::vector<TemplatePart>& parts, const Match& m) {
    std::string out;
    for (const auto& p : parts) {
        if (p.group < 0)
            out += p.literal;
        else
            out += m.group(p.group);
    }
    return out;
}

std::size_t clamp_end(std::string_view s, std::size_t endpos) {
    return std::min(endpos, s.size());
}

}  // namespace

// --- Match ---

int Match::index_of(std::string_view name) const {
    return impl_of(pattern_).index_of(name);
}

int Match::group_count() const {
    // Each group, the whole match included, has two offsets, hence the minus one. Without any
    // offsets the result is -1, and participated() then refuses every number.
    return static_cast<int>(offsets_.size() / 2) - 1;
}

// Also the range check for the other accessors: it throws before `offsets_` is indexed.
bool Match::participated(int n) const {
    if (n < 0 || n > group_count()) throw Error("no such group: " + std::to_string(n));
    return offsets_[2 * static_cast<std::size_t>(n)] >= 0;
}

bool Match::participated(std::string_view name) const {
    const int n = index_of(name);
    if (n < 0) throw Error("no such group: " + text::repr(name));
    return participated(n);
}

// nullopt says that the group took no part, which differs from an empty string for a group that
// matched nothing. group() drops that difference.
std::optional<std::string> Match::get(int n) const {
    if (!participated(n)) return std::nullopt;
    const auto b = offsets_[2 * static_cast<std::size_t>(n)],
               e = offsets_[2 * static_cast<std::size_t>(n) + 1];
    return subject_->substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b));
}

std::optional<std::string> Match::get(std::string_view name) const {
    const int n = index_of(name);
    if (n < 0) throw Error("no such group: " + text::repr(name));
    return get(n);
}

std::string Match::group(int n) const {
    return get(n).value_or(std::string());
}
std::string Match::group(std::string_view name) const {
    return get(name).value_or(std::string());
}

std::vector<std::optional<std::string>> Match::groups() const {
    std::vector<std::optional<std::string>> out;
    for (int g = 1; g <= group_count(); ++g) out.push_back(get(g));
    return out;
}

std::vector<std::pair<std::string, std::optional<std::string>>> Match::groupdict() const {
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    for (const auto& [name, idx] : impl_of(pattern_).names) out.emplace_back(name, get(idx));
    return out;
}

std::ptrdiff_t Match::start(int n) const {
    // Called only for its range check. A group that took no part is no error here and gives -1.
    participated(n);
    return offsets_[2 * static_cast<std::size_t>(n)];
}
std::ptrdiff_t Match::end(int n) const {
    participated(n);
    return offsets_[2 * static_cast<std::size_t>(n) + 1];
}
std::pair<std::ptrdiff_t, std::ptrdiff_t> Match::span(int n) const {
    return {start(n), end(n)};
}
std::ptrdiff_t Match::start(std::string_view name) const {
    const int n = index_of(name);
    if (n < 0) throw Error("no such group: " + text::repr(name));
    return start(n);
}
std::ptrdiff_t Match::end(std::string_view name) const {
    const int n = index_of(name);
    if (n < 0) throw Error("no such group: " + text::repr(name));
    return end(n);
}
// Applies text::len() to the subject's bytes before the group, turning the byte offset into a
// length in that function's units; -1 stays -1.
std::ptrdiff_t Match::cp_start(int n) const {
    const auto b = start(n);
    return b < 0 ? -1
                 : static_cast<std::ptrdiff_t>(
                       text::len(std::string_view(*subject_).substr(0, static_cast<std::size_t>(b))));
}
std::ptrdiff_t Match::cp_end(int n) const {
    const auto e = end(n);
    return e < 0 ? -1
                 : static_cast<std::ptrdiff_t>(
                       text::len(std::string_view(*subject_).substr(0, static_cast<std::size_t>(e))));
}

// Parses the template at each call, while Pattern::subn() parses it once for all its matches.
std::string Match::expand(std::string_view templ) const {
    return fill(parse_template(templ, impl_of(pattern_)), *this);
}

// --- Pattern ---

Pattern::Pattern(std::string_view pattern, unsigned flags) {
    auto im = std::make_shared<Impl>();
    im->pattern = std::string(pattern);
    // Must run before translate(), which depends on the final flags. The flag group itself is cut
    // off, so PCRE2 gets these settings only as options.
    const std::size_t skip = leading_flags(pattern, flags);
    im->flags = flags;
    im->translated = translate(pattern.substr(skip), flags, pattern, skip);
    // PCRE2_MATCH_INVALID_UTF lets a subject with malformed UTF-8 be searched instead of failing
    // with an error; no match includes the bad bytes.
    im->options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_CIRCUMFLEX;  // ^ after a final \n too
    // Makes \w, \d and \b follow Unicode properties, as Python does for text unless ASCII is asked
    // for.
    if ((flags & ASCII) == 0) im->options |= PCRE2_UCP;
    if (flags & IGNORECASE) im->options |= PCRE2_CASELESS;
    if (flags & MULTILINE) im->options |= PCRE2_MULTILINE;
    if (flags & DOTALL) im->options |= PCRE2_DOTALL;
    if (flags & VERBOSE) im->options |= PCRE2_EXTENDED;
    // Compiled at once, so a bad pattern throws from the constructor, and the group count and
    // names can be read from the result.
    im->code[SEARCH] = im->compile(0);
    const pcre2_code* c = im->code[SEARCH].get();
    uint32_t count = 0;
    pcre2_pattern_info(c, PCRE2_INFO_CAPTURECOUNT, &count);
    im->groups = static_cast<int>(count);
    uint32_t name_count = 0, entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(c, PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(c, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(c, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t k = 0; k < name_count; ++k) {
        // Each table entry is `entry_size` bytes long: the group number in two bytes, high byte
        // first, then the zero-terminated name. The bytes 1 and 2 would give 1 * 256 + 2 = 258.
        const PCRE2_SPTR e = table + static_cast<std::size_t>(k) * entry_size;
        const int idx = (e[0] << 8) | e[1];
        im->names.emplace_back(reinterpret_cast<const char*>(e + 2), idx);
    }
    // PCRE2 lists the names alphabetically; groupdict() returns them in the order kept here.
    std::sort(im->names.begin(), im->names.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    impl_ = std::move(im);
}

const std::string& Pattern::pattern() const {
    return impl_of(impl_).pattern;
}
unsigned Pattern::flags() const {
    return impl_of(impl_).flags;
}
int Pattern::group_count() const {
    return impl_of(impl_).groups;
}
int Pattern::group_index(std::string_view name) const {
    return impl_of(impl_).index_of(name);
}

// `offsets` must hold groups + 1 pairs, and they are copied, so the match data may be reused or
// freed afterwards. A group that took no part gets -1 for both ends.
Match Pattern::made(std::shared_ptr<const std::string> subject, std::size_t pos, std::size_t endpos,
                    const std::size_t* offsets, int groups) const {
    // run()'s offset vector is handed over as std::size_t pointers, which needs the two types to
    // be the same.
    static_assert(std::is_same_v<PCRE2_SIZE, std::size_t>);
    Match m;
    m.subject_ = std::move(subject);
    m.pattern_ = impl_;
    m.pos_ = pos;
    m.endpos_ = endpos;
    for (int g = 0; g <= groups; ++g) {
        const bool set = offsets[2 * g] != PCRE2_UNSET;
        m.offsets_.push_back(set ? static_cast<std::ptrdiff_t>(offsets[2 * g]) : -1);
        m.offsets_.push_back(set ? static_cast<std::ptrdiff_t>(offsets[2 * g + 1]) : -1);
    }
    return m;
}

// Runs the pattern one time. Match data is created per call, so calls on one Pattern do not share
// it.
std::optional<Match> Pattern::once(int mode, std::string_view s, std::size_t pos, std::size_t endpos) const {
    const auto& im = impl_of(impl_);
    const std::size_t end = clamp_end(s, endpos);
    // `pos` equal to `end` goes on, since an empty match is still possible there.
    if (pos > end) return std::nullopt;
    const pcre2_code* code = im.get(static_cast<Mode>(mode));
    DataPtr md(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!run(code, s, end, pos, 0, md.get())) return std::nullopt;
    // The subject is copied only once there is a match, so a failed attempt costs no copy. Offsets
    // found in `s` hold for the copy as well.
    return made(std::make_shared<const std::string>(s), pos, end, pcre2_get_ovector_pointer(md.get()),
                im.groups);
}

// Calls `each` for the matches from left to right, without overlap; a `limit` of 0 means no limit.
// All matches share one copy of the subject.
void Pattern::scan(std::string_view s, std::size_t pos, std::size_t endpos, std::size_t limit,
                   const std::function<void(const Match&)>& each) const {
    const auto& im = impl_of(impl_);
    const std::size_t end = clamp_end(s, endpos);
    if (pos > end) return;
    const pcre2_code* code = im.get(SEARCH);
    DataPtr md(pcre2_match_data_create_from_pattern(code, nullptr));
    auto subject = std::make_shared<const std::string>(s);
    std::size_t at = pos, found = 0;
    bool must_advance = false;
    // "<=" gives the end of the text its own try. "x*" on "ab" matches empty at 0, 1 and 2: after
    // each one the search starts at the same place with PCRE2_NOTEMPTY_ATSTART and so moves on,
    // until nothing is left at 2.
    while (at <= end && (limit == 0 || found < limit)) {
        // After an empty match the next one may start at the same place only if it is not empty.
        if (!run(code, *subject, end, at, must_advance ? PCRE2_NOTEMPTY_ATSTART : 0, md.get())) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        const Match m = made(subject, pos, end, ov, im.groups);
        ++found;
        must_advance = ov[0] == ov[1];
        at = ov[1];
        each(m);
    }
}

std::optional<Match> Pattern::search(std::string_view s, std::size_t pos, std::size_t endpos) const {
    return once(SEARCH, s, pos, endpos);
}
std::optional<Match> Pattern::match(std::string_view s, std::size_t pos, std::size_t endpos) const {
    return once(MATCH, s, pos, endpos);
}
std::optional<Match> Pattern::fullmatch(std::string_view s, std::size_t pos, std::size_t endpos) const {
    return once(FULLMATCH, s, pos, endpos);
}

std::vector<Match> Pattern::finditer(std::string_view s, std::size_t pos, std::size_t endpos) const {
    std::vector<Match> out;
    scan(s, pos, endpos, 0, [&](const Match& m) { out.push_back(m); });
    return out;
}

std::vector<std::string> Pattern::findall(std::string_view s, std::size_t pos, std::size_t endpos) const {
    const int groups = group_count();
    if (groups > 1) throw Error("findall of a pattern with several groups: use findall_tuples");
    std::vector<std::string> out;
    // With no groups this is group 0, the whole match; with one it is group 1. Either way the
    // group count is the number wanted.
    scan(s, pos, endpos, 0, [&](const Match& m) { out.push_back(m.group(groups)); });
    return out;
}

std::vector<std::vector<std::string>> Pattern::findall_tuples(std::string_view s, std::size_t pos,
                                                              std::size_t endpos) const {
    const int groups = group_count();
    std::vector<std::vector<std::string>> out;
    scan(s, pos, endpos, 0, [&](const Match& m) {
        std::vector<std::string> row;
        // A pattern without groups still gives one entry per row, the whole match.
        if (groups == 0) row.push_back(m.group(0));
        for (int g = 1; g <= groups; ++g) row.push_back(m.group(g));
        out.push_back(std::move(row));
    });
    return out;
}

std::pair<std::string, std::size_t> Pattern::subn(const Replacer& repl, std::string_view s,
                                                  std::size_t count) const {
    std::string out;
    std::size_t last = 0, n = 0;
    // Text between matches is copied from `last`, the end of the previous match. For "\d" replaced
    // by "#" in "a1b2" the pieces are "a", "#", "b", "#", giving "a#b#" and a count of 2. A count
    // of 0 replaces all.
    scan(s, 0, npos, count, [&](const Match& m) {
        const auto b = static_cast<std::size_t>(m.start()), e = static_cast<std::size_t>(m.end());
        out.append(s.substr(last, b - last));
        out += repl(m);
        last = e;
        ++n;
    });
    out.append(s.substr(last));
    return {out, n};
}

std::pair<std::string, std::size_t> Pattern::subn(std::string_view templ, std::string_view s,
                                                  std::size_t count) const {
    // Parsed before any matching, so a bad template throws even when the text has no match.
    const auto parts = parse_template(templ, impl_of(impl_));
    if (parts.empty()) return subn([](const Match&) { return std::string(); }, s, count);
    // A template that is one literal needs no group lookups, so fill() is skipped.
    if (parts.size() == 1 && parts[0].group < 0) {
        const std::string lit = parts[0].literal;
        return subn([&](const Match&) { return lit; }, s, count);
    }
    return subn([&](const Match& m) { return fill(parts, m); }, s, count);
}

std::string Pattern::sub(std::string_view templ, std::string_view s, std::size_t count) const {
    return subn(templ, s, count).first;
}
std::string Pattern::sub(const Replacer& repl, std::string_view s, std::size_t count) const {
    return subn(repl, s, count).first;
}

// Captured groups go between the pieces, so "(,)" on "a,b" gives "a", ",", "b"; one that took no
// part adds an empty string. Empty matches split too: "x*" on "ab" gives "", "a", "b", "". The
// text after the last match is added even when empty.
std::vector<std::string> Pattern::split(std::string_view s, std::size_t maxsplit) const {
    const int groups = group_count();
    std::vector<std::string> out;
    std::size_t last = 0;
    scan(s, 0, npos, maxsplit, [&](const Match& m) {
        const auto b = static_cast<std::size_t>(m.start()), e = static_cast<std::size_t>(m.end());
        out.emplace_back(s.substr(last, b - last));
        for (int g = 1; g <= groups; ++g) out.push_back(m.group(g));
        last = e;
    });
    out.emplace_back(s.substr(last));
    return out;
}

std::string escape(std::string_view literal) {
    // White space and "#" are included because they lose their literal meaning under VERBOSE.
    // Bytes above 0x7F are not, so multi-byte characters stay whole.
    static constexpr std::string_view SPECIAL = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
    std::string out;
    out.reserve(literal.size() * 2);
    for (char c : literal) {
        if (SPECIAL.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// This and the functions below compile the pattern anew at each call; repeated use is cheaper with
// one Pattern kept. The returned Match stays usable after the temporary Pattern is gone, since it
// shares the Impl.
std::optional<Match> search(std::string_view pattern, std::string_view s, unsigned flags) {
    return Pattern(pattern, flags).search(s);
}
std::optional<Match> match(std::string_view pattern, std::string_view s, unsigned flags) {
    return Pattern(pattern, flags).match(s);
}
std::optional<Match> fullmatch(std::string_view pattern, std::string_view s, unsigned flags) {
    return Pattern(pattern, flags).fullmatch(s);
}
std::string sub(std::string_view pattern, std::string_view templ, std::string_view s, std::size_t count,
                unsigned flags) {
    return Pattern(pattern, flags).sub(templ, s, count);
}
std::vector<std::string> split(std::string_view pattern, std::string_view s, std::size_t maxsplit,
                               unsigned flags) {
    return Pattern(pattern, flags).split(s, maxsplit);
}
std::vector<std::string> findall(std::string_view pattern, std::string_view s, unsigned flags) {
    return Pattern(pattern, flags).findall(s);
}

}  // namespace kv::re
