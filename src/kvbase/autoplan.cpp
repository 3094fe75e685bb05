/*
 * Answers each request to refresh an episode's footage rules with false and a fixed note, writing
 * nothing.
 */
#include "kvbase/autoplan.h"

namespace kvbase::autoplan {

std::pair<bool, std::string> refresh_footage_rules(const std::string&, const config::Config&, int,
                                                   const Say&) {
    return {false, "not remade - the footage planner is not part of this build yet"};
}

}  // namespace kvbase::autoplan
