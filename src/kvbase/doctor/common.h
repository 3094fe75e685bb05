#pragma once
// What several checks share.
#include <string>

namespace kvbase::doctor::detail {

// A whole number with a comma between every group of three digits ("59,029,595,597").
std::string grouped(long long n);

}  // namespace kvbase::doctor::detail
