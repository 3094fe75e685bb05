// The shot list header: a film's footage numbers from its shot rows, in two passes - the seconds on screen by
// grade, film-wide and per card, then each card's fit, its reasons for review and its status.

#include <stdexcept>
#include <unordered_map>

#include <fmt/printf.h>

#include "common/text.h"
#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

using detail::get;
using detail::text_of;
using detail::truthy_member;

namespace {

// One card's running numbers, made when its first shot is met.
struct CardSums {
    std::string name;
    std::string cls;
    // Each shot's seconds go to exactly one of S (tier 2 and up), Pl (tier 1), W (below 1) or U
    // (no tier), so the four together make up `seconds`. `num` holds the tier 1 and higher seconds
    // weighted by class.
    double seconds = 0.0, S = 0.0, Pl = 0.0, W = 0.0, U = 0.0, num = 0.0;
    long long shots = 0, stand_in = 0;
    double stand_in_seconds = 0.0;
    long long weak_shots = 0, no_footage = 0, own_clean = 0;
};

// A missing or empty length reads as 0, so the shot still counts as a shot but adds no time. A
// value that is present but holds no number throws, which ends the whole report rather than
// skewing its totals.
double length_of(const Json& s) {
    const Json* v = get(s, "length");
    if (!kv::json::truthy(v)) return 0.0;
    const auto r = detail::real_of(*v);
    if (!r) throw std::invalid_argument("a shot length is no number: " + kv::json::dumps(*v));
    return *r;
}

// "card" wins over "subject". Rows with neither share the empty name and are summed as one card.
std::string card_name(const Json& s) {
    for (const char* key : {"card", "subject"}) {
        const Json* v = get(s, key);
        if (kv::json::truthy(v)) return text_of(*v);
    }
    return "";
}

std::string class_of(const Json& s) {
    const Json* v = get(s, "cls");
    return kv::json::truthy(v) ? text_of(*v) : "built";
}

Json or_null(const Json* v) {
    return v ? *v : Json(nullptr);
}

// A share of the measured seconds, or null when nothing was measured.
Json share(double part, double whole) {
    if (whole > 0.0) return part / whole;
    return nullptr;
}

// True only for a number that equals zero: a card without a ladder entry never gets a ladder reason.
bool is_zero(const Json& v) {
    return v.is_number() && v.get<double>() == 0.0;
}

}  // namespace

Json shot_report(const Json& shots, const Json& cards, std::optional<long long> gate,
                 std::optional<bool> armed, const Json& versions) {
    const long long g = gate.value_or(FIT_GATE);
    const bool a = armed.value_or(FIT_ARMED);
    // A named object rather than a temporary, because `ladder`, `vers` and each card's `entry` may
    // refer to it until the function returns.
    const Json empty = Json::object();
    const Json& ladder = (cards.is_object()) ? cards : empty;
    const Json& vers = (versions.is_object()) ? versions : empty;

    double T = 0.0, U = 0.0, S = 0.0, Pl = 0.0, W = 0.0, num = 0.0;
    long long fit_shots = 0, count = 0;
    std::vector<CardSums> order;
    std::unordered_map<std::string, std::size_t> index;

    // Anything but an array reads as no shots: the counts come out 0 and the shares null.
    const Json no_rows = Json::array();
    const Json& rows = shots.is_array() ? shots : no_rows;
    for (const Json& s : rows) {
        ++count;
        const double L = length_of(s);
        const std::string name = card_name(s);
        const std::string cls = class_of(s);
        const Json* stand = get(s, "stand_in");
        const Json stand_in = or_null(stand);
        const Tier t = counted_tier(s);

        // `order.size()` is the position the new card is about to take, so the map's index and the
        // vector stay in step and cards keep the order they were first met. The card's class is
        // that of its first shot.
        auto [it, fresh] = index.try_emplace(name, order.size());
        if (fresh) order.push_back(CardSums{name, cls});
        // Taken after the push, since growing the vector may move its elements.
        CardSums& c = order[it->second];

        c.seconds += L;
        T += L;
        c.shots += 1;
        if (kv::json::truthy(stand_in)) {
            c.stand_in += 1;
            c.stand_in_seconds += L;
            if (stand_in.is_string() && stand_in.get_ref<const std::string&>() == "extend") c.no_footage += 1;
        } else if (is_clean(t)) {
            c.own_clean += 1;
        }
        // Unmeasured shots leave here, before the tier is dereferenced. Their seconds stay in the
        // totals but are later taken out of the fit's divisor.
        if (!t) {
            U += L;
            c.U += L;
            continue;
        }
        if (*t >= 2) {
            S += L;
            c.S += L;
        } else if (*t == 1) {
            Pl += L;
            c.Pl += L;
        } else {
            W += L;
            c.W += L;
            c.weak_shots += 1;
        }
        if (*t >= 1) {
            // The weight uses this shot's own class, not the card's. A refused shot adds nothing
            // here, yet its seconds remain in the divisor and pull the fit down.
            const double weighted = L * p_class(cls);
            num += weighted;
            c.num += weighted;
            fit_shots += 1;
        }
    }

    // When every shot is unmeasured, T and U come from the same additions, so this is exactly 0
    // and the shares over it become null.
    const double Mz = T - U;
    Json review = Json::array();
    Json low = Json::array();
    Json card_rows = Json::array();
    for (const CardSums& c : order) {
        const double mz = c.seconds - c.U;
        // With 8 s of clean "built" shots weighted 0.75 and 2 s unmeasured, this is 6 / 8 = 0.75.
        // A card with nothing measured gets null and so can't be low.
        const Json fit = mz > 0.0 ? Json(c.num / mz) : Json(nullptr);
        const Json* found = get(ladder, c.name);
        const Json& entry = (found && found->is_object()) ? *found : empty;
        const Json strong = or_null(get(entry, "strong"));
        const Json floor = or_null(get(entry, "floor"));
        const bool ended = truthy_member(entry, "ended");
        const Json* rungs = get(entry, "rungs");
        const std::string floor_text = floor.is_null() ? "?" : plain_text(floor);

        std::vector<std::string> reasons;
        if (c.own_clean == 0 && c.stand_in > 0) {
            if (c.no_footage == c.shots) {
                reasons.push_back(
                    fmt::sprintf("no footage of its own or of its zone (%d shot(s) extended)", c.no_footage));
            } else if (is_zero(strong) && ended) {
                reasons.push_back(fmt::sprintf(
                    "nothing of its subject after every rung (0 of %s wanted); the zone stands in for %.1f s",
                    floor_text, c.stand_in_seconds));
            } else {
                reasons.push_back(fmt::sprintf("no clean clip of its own; the zone stands in for %.1f s",
                                               c.stand_in_seconds));
            }
        }
        if (c.weak_shots > 0)
            reasons.push_back(fmt::sprintf("%d shot(s) on a clip the rules refuse", c.weak_shots));
        if (is_zero(strong) && ended && c.cls != "scene" && reasons.empty())
            reasons.push_back(
                fmt::sprintf("nothing of its subject after every rung (0 of %s wanted)", floor_text));

        std::string status = "OK";
        if (!reasons.empty()) {
            review.push_back(c.name);
            status = "REVIEW";
        } else if (!fit.is_null() && fit.get<double>() * 100.0 < static_cast<double>(g)) {
            low.push_back(c.name);
            // A fit of 0.75 against a gate of 90 lands here. The card is listed as low either way;
            // only when armed does it also join the review list and its count.
            status = a ? "REVIEW" : "LOW";
            if (a) review.push_back(c.name);
        }

        Json row = Json::object();
        row["card"] = c.name;
        row["cls"] = c.cls;
        row["seconds"] = c.seconds;
        row["S"] = c.S;
        row["Pl"] = c.Pl;
        row["W"] = c.W;
        row["U"] = c.U;
        row["num"] = c.num;
        row["shots"] = c.shots;
        row["stand_in"] = c.stand_in;
        row["stand_in_seconds"] = c.stand_in_seconds;
        row["weak_shots"] = c.weak_shots;
        row["no_footage"] = c.no_footage;
        row["own_clean"] = c.own_clean;
        row["fit"] = fit;
        row["strong"] = strong;
        row["floor"] = floor;
        row["ended"] = ended;
        row["rungs"] = kv::json::truthy(rungs) ? text_of(*rungs) : "";
        row["review"] = kv::text::join("; ", reasons);
        row["status"] = status;
        card_rows.push_back(std::move(row));
    }

    Json h = Json::object();
    h["fit_version"] = FIT_VERSION;
    h["judge"] = or_null(get(vers, "judge"));
    h["question"] = or_null(get(vers, "question"));
    const Json* tiles = get(vers, "tiles");
    h["tiles"] = tiles ? *tiles : Json(0);
    h["armed"] = a;
    h["gate"] = g;
    h["shots"] = count;
    h["fit_shots"] = fit_shots;
    // Only the printed totals are rounded; the shares below divide the unrounded sums.
    h["seconds"] = round_places(T, 2);
    h["measured"] = round_places(Mz, 2);
    h["subject"] = share(S, Mz);
    h["place"] = share(Pl, Mz);
    h["weak"] = share(W, Mz);
    // Divided by all seconds, unlike its neighbours, so it isn't part of the sum that subject,
    // place and weak bring to 1. Of 100 s with 20 unmeasured and 40 on the subject, this is 0.2
    // and subject is 0.5.
    h["unmeasured"] = share(U, T);
    h["matchgrade"] = share(num, Mz);
    // Counted before the list is moved into the header on the next line, which would leave it
    // empty.
    h["needs_review"] = static_cast<long long>(review.size());
    h["review"] = std::move(review);
    h["low"] = std::move(low);
    h["band"] = BAND;
    h["cards"] = std::move(card_rows);
    return h;
}

}  // namespace matchgrade
