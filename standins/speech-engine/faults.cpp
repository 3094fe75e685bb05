/*
 * Picks the fault rules that fit a request and bends its token list accordingly. rules_for reads
 * the plan afresh, filters its rules and counts their use; the caller then passes the word faults
 * one at a time to apply_word_fault, which edits the tokens in place before they are spoken. Later
 * rules therefore see the words and positions that earlier ones left behind. The use counts are
 * the state kept between requests, and a mutex guards them.
 */
#include "faults.h"

#include <algorithm>
#include <cctype>

namespace speech {
namespace {

std::string lowered(const std::string& s) {
    std::string out;
    // The cast matters because tolower is undefined for negative char values.
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string text_of(const Json& rule, const char* key, const std::string& fallback) {
    return rule.contains(key) && rule[key].is_string() ? rule[key].get<std::string>() : fallback;
}

double number_of(const Json& rule, const char* key, double fallback) {
    return rule.contains(key) && rule[key].is_number() ? rule[key].get<double>() : fallback;
}

// The index a rule names by "word" (first match of its spoken form) or "at"; nothing when out of range.
std::optional<std::size_t> index_of(const std::vector<Token>& tokens, const Json& rule,
                                    std::size_t fallback) {
    // "word" outranks "at": when the word is not found, the result is nothing, even if the rule
    // also has an "at".
    if (rule.contains("word") && rule["word"].is_string()) {
        std::string want = lowered(spoken_form(rule["word"].get<std::string>()));
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (lowered(tokens[i].spoken) == want) return i;
        return std::nullopt;
    }
    double at = number_of(rule, "at", static_cast<double>(fallback));
    // Checked as a double before the cast, so a negative index cannot wrap round. The fallback is
    // checked too: with one token, the default index 1 gives nothing.
    if (at < 0 || at >= static_cast<double>(tokens.size())) return std::nullopt;
    return static_cast<std::size_t>(at);
}

const char* SYLLABLES[] = {"ba", "ko", "mi", "tu", "ne", "sa", "di", "po", "lu", "ge"};

}  // namespace

Json Faults::plan() const {
    if (!path_) return Json::object();
    auto loaded = kv::json::try_load(*path_);
    return loaded.ok() && loaded.value.is_object() ? loaded.value : Json::object();
}

// Filters are tested before the count, so a request that fails "file" or "contains" does not use
// up a "times".
std::vector<Json> Faults::rules_for(const std::string& file_name, const std::string& text) {
    Json p = plan();
    std::vector<Json> out;
    if (!p.contains("takes") || !p["takes"].is_array()) return out;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < p["takes"].size(); ++i) {
        const Json& rule = p["takes"][i];
        if (!rule.is_object()) continue;
        if (rule.contains("file") && rule["file"] != file_name) continue;
        if (rule.contains("contains") && rule["contains"].is_string() &&
            text.find(rule["contains"].get<std::string>()) == std::string::npos)
            continue;
        // Counts belong to a rule's position in the array, not its content, and last as long as
        // this object. Reordering the plan while the engine runs hands the counts to other rules.
        long& used = used_[i];
        if (rule.contains("times") && rule["times"].is_number() && used >= rule["times"].get<long>())
            continue;
        // Counted on matching, before anyone knows whether the fault can be applied. With "times"
        // 1, the first match finds 0 and passes, and the next finds 1 and is skipped.
        ++used;
        out.push_back(rule);
    }
    return out;
}

std::string apply_word_fault(std::vector<Token>& tokens, const Json& rule) {
    std::string kind = text_of(rule, "fault", "");
    if (kind == "double") {
        std::vector<std::string> phrase;
        if (rule.contains("phrase") && rule["phrase"].is_string()) {
            for (const auto& t : tokens_of(rule["phrase"].get<std::string>()))
                phrase.push_back(lowered(t.spoken));
        } else {
            // A text shorter than three words is doubled whole.
            for (std::size_t i = 0; i < std::min<std::size_t>(3, tokens.size()); ++i)
                phrase.push_back(lowered(tokens[i].spoken));
        }
        if (phrase.empty() || phrase.size() > tokens.size()) return "";
        // Only the first place where the phrase occurs is doubled; the return below ends the
        // search.
        for (std::size_t at = 0; at + phrase.size() <= tokens.size(); ++at) {
            bool same = true;
            for (std::size_t k = 0; k < phrase.size() && same; ++k)
                same = lowered(tokens[at + k].spoken) == phrase[k];
            if (!same) continue;
            // Copied before the insert, which may move the tokens and leave the reference to the
            // joint dangling. The original pause goes to the end of the second saying, so what
            // follows keeps its distance.
            std::vector<Token> copy(tokens.begin() + at, tokens.begin() + at + phrase.size());
            // The first saying runs straight on into the second, as a stumbling voice does.
            Token& joint = tokens[at + phrase.size() - 1];
            double after = joint.pause_after;
            joint.pause_after = std::min(joint.pause_after, CLAUSE_GAP_S);
            copy.back().pause_after = after;
            tokens.insert(tokens.begin() + at + phrase.size(), copy.begin(), copy.end());
            std::string said;
            for (const auto& t : copy) said += (said.empty() ? "" : " ") + t.text;
            return "double '" + said + "'";
        }
        return "";
    }
    if (kind == "drop") {
        auto i = index_of(tokens, rule, 1);
        if (!i) return "";
        std::string gone = tokens[*i].text;
        // The word before inherits the longer of the two pauses, so dropping the last word of a
        // sentence keeps the sentence's pause. A dropped first word takes its pause with it.
        if (*i > 0) tokens[*i - 1].pause_after = std::max(tokens[*i - 1].pause_after, tokens[*i].pause_after);
        tokens.erase(tokens.begin() + *i);
        return "drop '" + gone + "'";
    }
    if (kind == "swap") {
        auto i = index_of(tokens, rule, 1);
        if (!i) return "";
        std::string with = text_of(rule, "with", "banana");
        std::string was = tokens[*i].text;
        tokens[*i].text = with;
        // Text with no spoken form is used as it stands, so the token's spoken field is not
        // emptied.
        tokens[*i].spoken = spoken_form(with).empty() ? with : spoken_form(with);
        return "swap '" + was + "' for '" + with + "'";
    }
    if (kind == "gibberish") {
        auto i = index_of(tokens, rule, tokens.size() / 2);
        // An index out of range, or a word not found, puts the syllables at the end instead of
        // giving up as the other kinds do.
        std::size_t at = i ? *i : tokens.size();
        int count = static_cast<int>(number_of(rule, "count", 4));
        std::vector<Token> noise;
        std::string said;
        for (int k = 0; k < count; ++k) {
            // Steps by 3 through ten syllables, so the choice is repeatable and ten in a row
            // differ. Starting at 2 with a count of 4, the indices are 2, 5, 8 and 1: "mi sa lu
            // ko".
            std::string s = SYLLABLES[(at + static_cast<std::size_t>(k) * 3) % std::size(SYLLABLES)];
            noise.push_back({s, s, WORD_GAP_S});
            said += (said.empty() ? "" : " ") + s;
        }
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), noise.begin(), noise.end());
        return "gibberish '" + said + "'";
    }
    if (kind == "dead_air") {
        // Without this, size() - 1 would wrap round on an empty list.
        if (tokens.empty()) return "";
        auto i = index_of(tokens, rule, (tokens.size() - 1) / 2);
        if (!i) return "";
        double seconds = number_of(rule, "seconds", 2.5);
        // Added to the word's own pause, while the noise fault below sets its length outright.
        tokens[*i].pause_after += seconds;
        return "dead air after '" + tokens[*i].text + "'";
    }
    if (kind == "noise") {
        if (tokens.empty()) return "";
        auto i = index_of(tokens, rule, (tokens.size() - 1) / 2);
        if (!i) return "";
        tokens[*i].noise_after = number_of(rule, "seconds", 0.3);
        return "noise after '" + tokens[*i].text + "'";
    }
    return "";
}

}  // namespace speech
