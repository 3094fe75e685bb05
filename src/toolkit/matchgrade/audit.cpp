// The readers' audit arithmetic over a set of audited clips: the class table, the readers' base rate, the
// rules' refusals against the readers' majority, the readers among themselves, and the table's expectation
// per kind of episode. Nothing in the running pipeline calls these; they derive the shipped table again.

#include <algorithm>
#include <stdexcept>

#include "toolkit/matchgrade/internal.h"

namespace matchgrade {

using detail::need;

namespace {

// Rounding happens only as results are stored: agreement() works out kappa from the unrounded
// shares, so no rounding error is carried into it.
constexpr int PLACES = 3;
// The pair table and the per-reader loop index verdicts 0 to 2, so readers_agreement() demands at
// least this many in each row before it counts.
constexpr std::size_t READERS = 3;

double round3(double x) {
    return round_places(x, PLACES);
}

// An empty denominator gives 0.0 instead of a NaN, so an empty set of rows, or rules that refused
// nothing, still yields a printable share.
double ratio(long long a, long long b) {
    return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

// Anything that is not a list counts as no rows. The empty list is static because a reference to
// it is returned and must outlive the call.
const Json& rows_of(const Json& rows) {
    static const Json none = Json::array();
    return rows.is_array() ? rows : none;
}

// Every row must say what the readers' majority called it: no partial result.
void check_majority(const Json& rows) {
    for (const Json& r : rows_of(rows)) need(r, "majority_fit");
}

bool majority_fit(const Json& row) {
    return kv::json::truthy(need(row, "majority_fit"));
}

// A missing or null tier means unmeasured. A tier that cannot be read as a whole number makes
// tier_of() throw, which ends the audit.
Tier row_tier(const Json& row) {
    const Json* t = detail::get(row, "tier");
    return t ? tier_of(*t) : std::nullopt;
}

// Only the exact string "UNFIT" is a vote against; any other value counts as a vote for the clip.
// The index is not checked here, so the caller must keep it below the list's size.
bool says_unfit(const Json& verdicts, std::size_t reader) {
    const Json& v = verdicts[reader];
    return v.is_string() && v.get_ref<const std::string&>() == "UNFIT";
}

}  // namespace

// Classes come out in the order they first appear. With three clean clips of one class, two of
// them called fit by the majority, that class gets n 3, fit 2 and p 0.667.
std::vector<ClassStats> class_table(const Json& rows) {
    check_majority(rows);
    std::vector<ClassStats> out;
    for (const Json& r : rows_of(rows)) {
        // The share describes clips the rules accepted, so tier 0 and unmeasured rows are left
        // out.
        if (!is_clean(row_tier(r))) continue;
        const std::string cls = detail::text_of(need(r, "cls"));
        auto it = std::find_if(out.begin(), out.end(), [&](const ClassStats& c) { return c.cls == cls; });
        if (it == out.end()) it = out.insert(out.end(), ClassStats{cls, 0.0, 0, 0});
        it->n += 1;
        if (majority_fit(r)) it->fit += 1;
    }
    for (ClassStats& c : out) c.p = round3(ratio(c.fit, c.n));
    return out;
}

// Unlike class_table(), this counts every row whatever its tier, so it is the share of fit clips
// before any rule is applied.
double base_rate(const Json& rows) {
    check_majority(rows);
    long long fit = 0, n = 0;
    for (const Json& r : rows_of(rows)) {
        n += 1;
        if (majority_fit(r)) fit += 1;
    }
    return round3(ratio(fit, n));
}

Agreement agreement(const Json& rows) {
    check_majority(rows);
    long long tp = 0, fp = 0, fn = 0, tn = 0, n = 0;
    for (const Json& r : rows_of(rows)) {
        n += 1;
        const Tier t = row_tier(r);
        // Only a measured tier below 1 is a refusal. An unmeasured clip counts as passed here,
        // although is_clean() would say no to it.
        const bool says_fit = !t || *t >= 1;
        const bool fit = majority_fit(r);
        if (fit && says_fit) {
            // The positive event is a refusal: tp is a clip refused by the rules and called unfit
            // by the readers, and tn is one that both let through.
            tn += 1;
        } else if (fit) {
            fp += 1;
        } else if (says_fit) {
            fn += 1;
        } else {
            tp += 1;
        }
    }
    const double agree = ratio(tp + tn, n);
    const double px = ratio(fp + tn, n);
    const double py = ratio(fn + tn, n);
    // px is the readers' share of fit clips and py the rules' share, so pe is the agreement
    // expected by chance. With tp 2, fp 1, fn 1, tn 6: agree is 0.8, px and py are 0.7, pe is 0.58
    // and kappa is 0.22 / 0.42, stored as 0.524.
    const double pe = px * py + (1.0 - px) * (1.0 - py);
    // pe is 1 when both sides give one and the same answer for every clip, and also for an empty
    // set; the division would then be by zero.
    const double kappa = pe < 1.0 ? (agree - pe) / (1.0 - pe) : 0.0;
    return Agreement{
        n, round3(agree), round3(kappa), tp, fn, fp, round3(ratio(tp, tp + fp)), round3(ratio(tp, tp + fn))};
}

ReadersAgreement readers_agreement(const Json& rows) {
    check_majority(rows);
    const Json& all = rows_of(rows);
    // All rows are checked before any is counted, because the loop below indexes "verdicts" and
    // its first three entries without checks of its own.
    for (const Json& r : all) {
        const Json& v = need(r, "verdicts");
        if (!v.is_array()) throw std::invalid_argument("verdicts is no list");
        if (v.size() < READERS) throw std::out_of_range("verdicts: a reader is missing");
    }
    const double d = all.empty() ? 1.0 : static_cast<double>(all.size());
    constexpr std::size_t PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    ReadersAgreement out;
    double unanimous = 0.0;
    std::array<double, 3> pairs{}, each{};
    for (const Json& r : all) {
        const Json& v = r["verdicts"];
        for (std::size_t p = 0; p < 3; ++p)
            if (says_unfit(v, PAIRS[p][0]) == says_unfit(v, PAIRS[p][1])) pairs[p] += 1.0;
        const bool fit = majority_fit(r);
        // Reader k sides with the majority when an UNFIT vote meets an unfit majority, or its
        // absence meets a fit one.
        for (std::size_t k = 0; k < READERS; ++k)
            if (says_unfit(v, k) == !fit) each[k] += 1.0;
        std::size_t unfit = 0;
        // Unanimity looks at every verdict in the row, also those past the third, while the pairs
        // and the single readers use the first three.
        for (std::size_t k = 0; k < v.size(); ++k)
            if (says_unfit(v, k)) ++unfit;
        if (unfit == 0 || unfit == v.size()) unanimous += 1.0;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        out.pairwise[i] = round3(pairs[i] / d);
        out.each_vs_majority[i] = round3(each[i] / d);
    }
    out.unanimous = round3(unanimous / d);
    return out;
}

std::vector<KindExpectation> expected_by_class(const Json& rows) {
    check_majority(rows);
    struct Sums {
        std::string kind;
        long long n = 0, fit = 0;
        double e = 0.0;
    };
    std::vector<Sums> sums;
    for (const Json& r : rows_of(rows)) {
        if (!is_clean(row_tier(r))) continue;
        const Json& cls = need(r, "cls");
        // A class that is not text is looked up as an empty string, whereas class_table() groups
        // such a value under its JSON text.
        const double p = p_class(cls.is_string() ? cls.get_ref<const std::string&>() : std::string());
        const std::string kind = detail::text_of(need(r, "kind"));
        auto it = std::find_if(sums.begin(), sums.end(), [&](const Sums& s) { return s.kind == kind; });
        if (it == sums.end()) it = sums.insert(sums.end(), Sums{kind});
        it->n += 1;
        if (majority_fit(r)) it->fit += 1;
        it->e += p;
    }
    std::vector<KindExpectation> out;
    // An entry is created only together with its first counted row, so s.n is at least 1 and the
    // plain division by it holds.
    for (const Sums& s : sums)
        out.push_back(
            KindExpectation{s.kind, s.n, round3(ratio(s.fit, s.n)), round3(s.e / static_cast<double>(s.n))});
    return out;
}

}  // namespace matchgrade
