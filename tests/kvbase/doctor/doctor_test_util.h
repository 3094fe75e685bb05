/*
 * Gives the check tests a short path from settings to verdict: with() builds a Config, one() runs
 * a check on it and takes its finding, and expect() compares that finding field by field.
 */
#pragma once
// What the checks' tests share: settings made from the defaults, one check's one finding, and a finding
// compared whole.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/doctor.h"

namespace doctor_test {

using kvbase::config::Config;
using kvbase::doctor::CheckFn;
using kvbase::doctor::Finding;
using Json = kv::json::Json;
using Lines = std::vector<std::string>;

inline Config with(std::initializer_list<std::pair<const char*, Json>> settings) {
    Config cfg = kvbase::config::fresh();
    for (const auto& [key, value] : settings) cfg.set(key, value);
    return cfg;
}

// EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
// With no finding a blank one is returned, so front() is never called on an empty vector.
inline Finding one(CheckFn check, const Config& cfg) {
    std::vector<Finding> out;
    check(cfg, out);
    EXPECT_EQ(out.size(), 1U);
    return out.empty() ? Finding(0, "", "") : out.front();
}

inline void expect(const Finding& f, int order, const std::string& title, std::string_view status,
                   const Lines& details, const Lines& fix, const std::string& short_text) {
    EXPECT_EQ(f.order, order);
    EXPECT_EQ(f.title, title);
    EXPECT_EQ(f.status, status);
    EXPECT_EQ(f.details, details);
    EXPECT_EQ(f.fix, fix);
    EXPECT_EQ(f.short_, short_text);
}

}  // namespace doctor_test
