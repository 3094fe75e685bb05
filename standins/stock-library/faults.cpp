/*
 * Decides whether a request is to be spoiled, either by a rule of the plan or by a family's limit
 * on calls. A caller reads plan() and hands the result to over_limit() and pick(), so both can
 * judge from one reading. The counts live in the object, not in the plan, and one mutex guards
 * them, so they carry on when the plan is read again. header_value() needs no such state: it turns
 * a rule's header into text.
 */
#include "faults.h"

#include <cmath>

namespace stock {
namespace {

constexpr double KEPT_SECONDS = 7200.0;

// Being a key here is what makes a route a search, both for "search" and for rules with a "query".
const std::map<std::string, std::string> SEARCH_ROUTES = {{"pexels", "pexels"},
                                                          {"pexels-photo", "pexels"},
                                                          {"pixabay", "pixabay"},
                                                          {"pixabay-photo", "pixabay"},
                                                          {"commons", "commons"}};

bool route_matches(const std::string& wanted, const std::string& route) {
    if (wanted == "any" || wanted == route) return true;
    return wanted == "search" && SEARCH_ROUTES.count(route);
}

// Lets a rule give an id as 123 or as "123" and match the same request.
std::string id_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return kv::json::dumps(v);
}

bool rule_matches(const Json& rule, const Asked& asked) {
    if (!rule.is_object()) return false;
    const std::string route = rule.value("route", std::string("any"));
    if (!route_matches(route, asked.route)) return false;
    if (rule.contains("query")) {
        // A "query" that is no text, or a request that is no search, fails the rule instead of
        // being passed over.
        if (!rule["query"].is_string() || !SEARCH_ROUTES.count(asked.route)) return false;
        if (asked.search.find(rule["query"].get<std::string>()) == std::string::npos) return false;
    }
    if (rule.contains("id") && id_text(rule["id"]) != asked.id) return false;
    return true;
}

}  // namespace

Json Faults::plan() const {
    // No plan, one that does not parse and one that is no object all read as no rules and no
    // limits.
    if (!plan_) return Json::object();
    auto loaded = kv::json::try_load(*plan_);
    return loaded.ok() && loaded.value.is_object() ? loaded.value : Json::object();
}

std::optional<Json> Faults::pick(const Json& plan, const Asked& asked) {
    auto it = plan.find("rules");
    if (it == plan.end() || !it->is_array()) return std::nullopt;
    std::optional<Json> chosen;
    std::lock_guard hold(lock_);
    for (const auto& rule : *it) {
        if (!rule_matches(rule, asked)) continue;
        // Counts even after a rule is chosen, so later rules' "skip" still advances. Rules with
        // the same text share a count, and an edited rule starts at 0.
        const long n = seen_[kv::json::dumps(rule)]++;
        if (chosen) continue;
        const long skip =
            rule.contains("skip") && rule["skip"].is_number_integer() ? rule["skip"].get<long>() : 0;
        const bool bounded = rule.contains("times") && rule["times"].is_number_integer();
        // With skip 2 and times 3, n = 2, 3 and 4 apply; 0, 1 and 5 onwards do not.
        if (n < skip || (bounded && n >= skip + rule["times"].get<long>())) continue;
        chosen = rule;
    }
    return chosen;
}

std::optional<Refusal> Faults::over_limit(const Json& plan, const std::string& family, double now) {
    const Json* limits = kv::json::member(&plan, "limits");
    const Json* limit = kv::json::member(limits, family);
    std::lock_guard hold(lock_);
    auto& calls = calls_[family];
    if (!limit || !limit->is_object()) {
        // Kept for a limit that a later plan may set, as far back as any window goes.
        while (!calls.empty() && calls.front() <= now - KEPT_SECONDS) calls.pop_front();
        calls.push_back(now);
        return std::nullopt;
    }
    const long allowed = limit->value("calls", 0L);
    const double window = limit->value("window", 60.0);
    while (!calls.empty() && calls.front() <= now - window) calls.pop_front();
    // Refused calls are not recorded, so retrying does not lengthen the wait.
    if (static_cast<long>(calls.size()) < allowed) {
        calls.push_back(now);
        return std::nullopt;
    }
    // Oldest call at 1000, window 60, now 1045.5: Pexels gets 1060, Pixabay ceil(14.5) = 15.
    const double leaves = calls.empty() ? now : calls.front() + window;
    if (family == "pexels") return Refusal{"X-Ratelimit-Reset", static_cast<long long>(std::ceil(leaves))};
    return Refusal{"Retry-After", static_cast<long long>(std::ceil(leaves - now))};
}

std::string header_value(const Json& value, double now) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.size() > 1 && text[0] == '+') {
            try {
                std::size_t used = 0;
                const double n = std::stod(text.substr(1), &used);
                // The whole text must be a number: "+5" at 1000.7 gives 1005, "+5s" stays as it
                // is.
                if (used == text.size() - 1)
                    return std::to_string(static_cast<long long>(std::floor(now + n)));
            } catch (...) {
            }
        }
        return text;
    }
    return id_text(value);
}

}  // namespace stock
