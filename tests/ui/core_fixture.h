#pragma once
// A machine for the world view's tests: a product folder holding the genre profiles, a home folder, a
// settings file and a workspace, all in one temporary folder removed with the test.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/json.h"
#include "kvbase/config.h"
#include "kvbase/step_fixture.h"
#include "support/env_var.h"
#include "support/temp_dir.h"
#include "ui/core.h"

namespace ui_test {

namespace fs = std::filesystem;
using Json = kv::json::Json;
using kv_test::EnvVar;
using kv_test::spit;

// The product folder: the genre profiles of the repository beside a would-be front end.
inline void lay_product(const fs::path& product) {
    fs::create_directories(product / "genres");
    for (const auto& e : fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "genres"))
        fs::copy_file(e.path(), product / "genres" / e.path().filename(),
                      fs::copy_options::overwrite_existing);
}

struct Machine {
    kv_test::TempDir root{"kv-ui"};
    fs::path product = root.path / "product";
    fs::path home = root.path / "home";
    fs::path ws = root.path / "ws";
    fs::path settings = root.path / "episode.config.json";
    EnvVar home_var{"HOME", home.string()};
    EnvVar config_var{"EPISODE_CONFIG", std::nullopt};

    Machine() {
        lay_product(product);
        fs::create_directories(home);
        kvbase::config::set_program_dir_for_tests(product.string());
    }
    ~Machine() { kvbase::config::set_program_dir_for_tests(""); }

    // Writes the settings file: the workspace (unless `no_workspace`) and the given flat keys.
    void write_settings(const Json& values = Json::object(), bool no_workspace = false) {
        Json s = Json::object();
        if (!no_workspace) s["workspace"] = ws.string();
        for (auto it = values.begin(); it != values.end(); ++it) s[it.key()] = it.value();
        spit(settings, s.dump());
        fs::create_directories(ws);
    }
    ui::core::World world() const { return ui::core::World(settings.string()); }
    fs::path ep(int n) const { return ws / ("Episode" + std::to_string(n)); }
};

// Rows of a summary or of stage_rows by stage name.
inline const Json& row(const Json& rows, const std::string& name) {
    for (const Json& r : rows)
        if (r["name"] == name) return r;
    static const Json none;
    return none;
}

}  // namespace ui_test
