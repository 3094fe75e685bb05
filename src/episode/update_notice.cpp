#include "update_notice.h"

#include "common/interrupt.h"
#include "kvbase/config.h"
#include "kvbase/update.h"

namespace episode_update_notice {

std::vector<std::string> start_check(const std::string& config_path) {
    std::optional<kvbase::config::Config> cfg;
    try {
        cfg = kvbase::config::load(config_path, false);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
    if (!kvbase::update::check_enabled(&*cfg)) return {};
    return kvbase::update::notice_lines(kvbase::update::check(&*cfg));
}

}  // namespace episode_update_notice
