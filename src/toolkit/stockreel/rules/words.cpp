#include "toolkit/stockreel/rules/words.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "common/hash.h"
#include "common/re.h"
#include "common/text.h"
#include "toolkit/stockreel/rules/ban_rules.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/vocab_rules.h"

namespace stockreel {
namespace {

constexpr std::size_t SHA1_BLOCK = 1 << 20;

bool is_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

bool is_az(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

// Calls each(run) for every maximal run of a to z in an already lowered text.
template <class Each>
void letter_runs(std::string_view s, Each&& each) {
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && !is_az(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t start = i;
        while (i < s.size() && is_az(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) each(s.substr(start, i - start));
    }
}

bool ends(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The endings after which English writes "-es": s, x, z, ch, sh, o.
bool takes_es(std::string_view w) {
    return ends(w, "s") || ends(w, "x") || ends(w, "z") || ends(w, "ch") || ends(w, "sh") || ends(w, "o");
}

// "-\d+$" with its full meaning: any Unicode digit, and "$" also before a final line end.
std::string without_id(std::string slug) {
    if (is_ascii(slug) && slug.find('\n') == std::string::npos) {
        std::size_t i = slug.size();
        while (i > 0 && slug[i - 1] >= '0' && slug[i - 1] <= '9') --i;
        if (i < slug.size() && i > 0 && slug[i - 1] == '-') slug.resize(i - 1);
        return slug;
    }
    static const kv::re::Pattern TRAILING_ID{R"(-\d+$)"};
    return TRAILING_ID.sub("", slug);
}

// "(?<![a-z0-9])Nd(?![a-z0-9])" over the lowered text; the class is ASCII, so a byte scan gives its answers.
bool says_flat(std::string_view text, char digit) {
    const std::string s = kv::text::lower(text);
    auto plain = [](unsigned char c) { return is_az(c) || (c >= '0' && c <= '9'); };
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != digit || s[i + 1] != 'd') continue;
        if (i > 0 && plain(static_cast<unsigned char>(s[i - 1]))) continue;
        if (i + 2 < s.size() && plain(static_cast<unsigned char>(s[i + 2]))) continue;
        return true;
    }
    return false;
}

// The ridden-car pattern of one value of RIDDEN, compiled once for it.
struct RiddenPattern {
    TextList ridden;
    std::shared_ptr<const kv::re::Pattern> pattern;
};

std::shared_ptr<const kv::re::Pattern> ridden_pattern(const TextList& ridden) {
    static std::mutex mu;
    static RiddenPattern last;
    std::lock_guard lock(mu);
    if (last.pattern && last.ridden == ridden) return last.pattern;
    std::string alternation;
    for (const auto& item : ridden) {
        if (item.empty()) continue;
        if (!alternation.empty()) alternation += '|';
        alternation += kv::re::escape(kv::text::lower(item));
    }
    last.ridden = ridden;
    last.pattern = alternation.empty() ? nullptr
                                       : std::make_shared<const kv::re::Pattern>(
                                             R"(\b()" + alternation + R"()([\s\-]+)car(s?)\b)", kv::re::I);
    return last.pattern;
}

// Every entry e whose forms without adjectives could hold `f`: undoing each spelling rule of _forms once.
template <class Each>
void entries_forming(std::string_view f, std::string& buf, Each&& each) {
    auto with = [&](std::string_view stem, std::string_view tail) {
        buf.assign(stem);
        buf.append(tail);
        return each(std::string_view(buf));
    };
    if (each(f)) return;
    if (with(f, "s") || with(f, "es")) return;
    if (ends(f, "s") && with(f.substr(0, f.size() - 1), "")) return;
    if (ends(f, "es") && with(f.substr(0, f.size() - 2), "")) return;
    if (ends(f, "y") && with(f.substr(0, f.size() - 1), "ies")) return;
    if (ends(f, "ies") && with(f.substr(0, f.size() - 3), "y")) return;
}

// Words a grade asks after for every clip (the card's words, the tables' and the plan's entries) keep their
// forms here, one memo per thread so no reader waits; page words never come in. The memo starts over when
// it grows past a bound, so a long run with changing plans cannot swell it.
constexpr std::size_t KEPT_FORMS_MAX = 4096;

template <class Value, class Make>
const Value& kept(std::unordered_map<std::string, Value, WordHash, std::equal_to<>>& memo, std::string_view w,
                  Make&& make) {
    if (auto it = memo.find(w); it != memo.end()) return it->second;
    if (memo.size() >= KEPT_FORMS_MAX) memo.clear();
    return memo.try_emplace(std::string(w), make()).first->second;
}

// The forms of each part of `w` (split at blanks and hyphens), kept.
const std::vector<Words>& part_forms(std::string_view w, bool adjectives) {
    using Memo = std::unordered_map<std::string, std::vector<Words>, WordHash, std::equal_to<>>;
    thread_local Memo with_adjectives, without;
    return kept(adjectives ? with_adjectives : without, w, [&] {
        std::vector<Words> out;
        for (const auto& part : kv::text::split(kv::text::replace(kv::text::lower(w), "-", " ")))
            out.push_back(_forms(part, adjectives));
        return out;
    });
}

// True when every part of `w` (split at blanks and hyphens) has a form among `words`; false for no part.
bool every_part_in(const Words& words, std::string_view w, bool adjectives) {
    const std::vector<Words>& parts = part_forms(w, adjectives);
    if (parts.empty()) return false;
    for (const auto& forms : parts)
        if (std::none_of(forms.begin(), forms.end(), [&](const std::string& f) { return words.contains(f); }))
            return false;
    return true;
}

}  // namespace

std::string _sha1(const std::filesystem::path& path) {
    return kv::hash::sha1_file_hex_blocks(path, SHA1_BLOCK);
}

std::string _ridden_car(std::string_view text) {
    if (text.empty() || state().RIDDEN.empty()) return std::string(text);
    const auto pattern = ridden_pattern(state().RIDDEN);
    if (!pattern) return std::string(text);
    return pattern->sub(R"(\1\2carriage\3)", text);
}

namespace {

template <class Each>
void slug_runs(std::string_view page_url, Each&& each) {
    if (page_url.empty()) return;
    // Lowered straight from the caller's text when no ridden vehicle asks for a rewrite first.
    const std::string text =
        state().RIDDEN.empty() ? kv::text::lower(page_url) : kv::text::lower(_ridden_car(page_url));
    const std::size_t space = text.find(' ');
    std::string_view link = std::string_view(text).substr(0, space);
    const std::string_view rest =
        space == std::string::npos ? std::string_view() : std::string_view(text).substr(space + 1);
    while (!link.empty() && link.back() == '/') link.remove_suffix(1);
    if (const std::size_t slash = link.rfind('/'); slash != std::string_view::npos)
        link.remove_prefix(slash + 1);
    const std::string slug = without_id(std::string(link));
    letter_runs(slug, each);
    letter_runs(rest, each);
}

}  // namespace

void each_slug_word(std::string_view page_url, const std::function<void(std::string_view)>& each) {
    slug_runs(page_url, each);
}

Words _slug_words(std::string_view page_url) {
    Words words;
    // Room for a page's few dozen words at once: no growing on the way.
    words.reserve(32);
    slug_runs(page_url, [&](std::string_view w) { words.emplace(w); });
    if (words.contains(std::string_view("national"))) {
        words.erase(std::string("park"));
        words.erase(std::string("parks"));
    }
    return words;
}

bool _says_3d(std::string_view text) {
    return says_flat(text, '3');
}
bool _says_2d(std::string_view text) {
    return says_flat(text, '2');
}

Words _forms(std::string_view word, bool adjectives) {
    const std::string w = kv::text::lower(word);
    const std::string_view v = w;
    Words out{w, w + "s"};
    if (takes_es(v)) out.insert(w + "es");
    if (ends(v, "ies")) out.insert(w.substr(0, w.size() - 3) + "y");
    if (ends(v, "es") && takes_es(v.substr(0, v.size() - 2))) out.insert(w.substr(0, w.size() - 2));
    if (ends(v, "s")) out.insert(w.substr(0, w.size() - 1));
    if (ends(v, "y")) out.insert(w.substr(0, w.size() - 1) + "ies");
    if (adjectives) {
        const std::vector<std::string> snapshot(out.begin(), out.end());
        for (const auto& f : snapshot) {
            if (kv::text::len(f) < 3 || ends(f, "y")) continue;
            out.insert(f + "y");
            out.insert(f + f.back() + "y");
            if (ends(f, "e")) out.insert(f.substr(0, f.size() - 1) + "y");
        }
    }
    return out;
}

const Words& _kept_forms(std::string_view w, bool adjectives) {
    using Memo = std::unordered_map<std::string, Words, WordHash, std::equal_to<>>;
    thread_local Memo with_adjectives, without;
    return kept(adjectives ? with_adjectives : without, w, [&] { return _forms(w, adjectives); });
}

bool _hit(const Words& words, std::string_view w) {
    return every_part_in(words, w, true);
}

const Words& PlainFormsMemo::get(std::string_view entry, const Words& governed) const {
    {
        std::lock_guard lock(mu_);
        if (auto it = memo_.find(entry); it != memo_.end()) return it->second;
    }
    // Made outside the lock: two threads that make the same entry make the same set, and the first kept wins.
    Words forms{std::string(entry)};
    if (!REJECT_LIST_WORDS.contains(entry))
        for (auto& f : _forms(entry, false))
            if (!governed.contains(f)) forms.insert(std::move(f));
    std::lock_guard lock(mu_);
    return memo_.try_emplace(std::string(entry), std::move(forms)).first->second;
}

std::size_t PlainFormsMemo::size() const {
    std::lock_guard lock(mu_);
    return memo_.size();
}

const Words& _plain_forms(const Rules& rules, std::string_view w) {
    return rules.plain_forms.get(w, rules.governed);
}

Words _plain_forms(std::string_view w) {
    const auto rules = published_rules();
    return _plain_forms(*rules, w);
}

namespace {

// Whether a word of `words` is a plain form of an entry that `keep` keeps.
template <class Keep>
bool plain_hit_where(const Rules& rules, const Words& words, Keep&& keep) {
    std::string buf;
    for (const auto& word : words) {
        bool hit = false;
        entries_forming(word, buf, [&](std::string_view entry) {
            hit = keep(entry) && _plain_forms(rules, entry).contains(word);
            return hit;
        });
        if (hit) return true;
    }
    return false;
}

}  // namespace

bool _plain_hit(const Rules& rules, const Words& words, const Words& plain) {
    if (plain.empty() || words.empty()) return false;
    if (&plain == &rules.plain) return _plain_hit_less(rules, words, {});
    return plain_hit_where(rules, words, [&](std::string_view entry) { return plain.contains(entry); });
}

bool _plain_hit_less(const Rules& rules, const Words& words, const Words& lifted) {
    if (rules.plain.empty() || words.empty()) return false;
    if (lifted.empty()) {
        for (const auto& word : words)
            if (rules.plain_index.contains(word)) return true;
        return false;
    }
    // Only a word in the index can be a plain form of any entry; the lifted entries are then ruled out.
    Words indexed;
    for (const auto& word : words)
        if (rules.plain_index.contains(word)) indexed.insert(word);
    return plain_hit_where(rules, indexed, [&](std::string_view entry) {
        return rules.plain.contains(entry) && !lifted.contains(entry);
    });
}

bool meets(const Words& a, const Words& b) {
    const Words& small = a.size() <= b.size() ? a : b;
    const Words& large = a.size() <= b.size() ? b : a;
    for (const auto& w : small)
        if (large.contains(w)) return true;
    return false;
}

bool junk_entry_hit(const Words& words, std::string_view entry) {
    return every_part_in(words, entry, false);
}

void HitTable::add(std::string_view entry) {
    std::vector<Words> parts;
    for (const auto& part : kv::text::split(kv::text::replace(kv::text::lower(entry), "-", " ")))
        parts.push_back(_forms(part, false));
    if (!parts.empty()) entries_.push_back(std::move(parts));
}

bool HitTable::hit(const Words& words) const {
    for (const auto& parts : entries_) {
        bool all = true;
        for (const auto& forms : parts) {
            all = meets(forms, words);
            if (!all) break;
        }
        if (all) return true;
    }
    return false;
}

std::string flat_text(std::string_view text) {
    std::string flat = " ";
    letter_runs(kv::text::lower(text), [&](std::string_view w) {
        flat.append(w);
        flat += ' ';
    });
    return flat.size() == 1 ? std::string("  ") : flat;
}

std::string flat_phrase(std::string_view phrase) {
    return kv::text::join(" ", kv::text::split(kv::text::lower(phrase)));
}

bool flat_says(std::string_view flat, std::string_view phrase) {
    if (phrase.empty()) return false;
    // One scan for " <phrase>", then the ending: a blank, "s " or "es ".
    for (std::size_t at = flat.find(phrase); at != std::string_view::npos; at = flat.find(phrase, at + 1)) {
        if (at == 0 || flat[at - 1] != ' ') continue;
        const std::string_view rest = flat.substr(at + phrase.size());
        if (rest.starts_with(' ') || rest.starts_with("s ") || rest.starts_with("es ")) return true;
    }
    return false;
}

bool phrase_in_flat(std::string_view flat, std::string_view phrase) {
    return flat_says(flat, flat_phrase(phrase));
}

std::vector<std::string> token_run(std::string_view text) {
    return az_runs(kv::text::lower(text));
}

std::vector<std::string> az_runs(std::string_view lowered) {
    std::vector<std::string> run;
    letter_runs(lowered, [&](std::string_view w) { run.emplace_back(w); });
    return run;
}

}  // namespace stockreel
