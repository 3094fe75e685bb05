#pragma once
// An episode folder for the paste writer's tests: a temporary workspace, settings that find the shipped
// genre profiles, the demo replies from samples/demo, and the build factory's own package module.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "factory/kv_write.h"
#include "kvbase/config.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "kvbase/write_prompts.h"

namespace paste_test {

namespace fs = std::filesystem;
using kvbase::write_gates::Json;
using kvbase::write_gates::Package;
using kvbase::write_gates::Shape;

inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::string sample(const std::string& name) {
    return read_file(fs::path(KV_SOURCE_DIR) / "samples" / "demo" / name);
}

// A fresh episode folder with its settings; removed again at the end.
struct EpisodeFolder {
    fs::path root;
    fs::path ep_dir;
    kvbase::config::Config cfg = kvbase::config::fresh();
    std::string topic = "The Beech Wood at Dusk";
    long long number = 3;

    explicit EpisodeFolder(const std::string& genre = "demo_short") {
        std::random_device rd;
        root = fs::temp_directory_path() / ("kv_paste_test_" + std::to_string(rd()) + std::to_string(rd()));
        ep_dir = root / "Episode 3";
        fs::create_directories(ep_dir);
        cfg.set("genre_dir", (fs::path(KV_SOURCE_DIR) / "genres").string());
        cfg.set("format.genre", genre);
        cfg.set("workspace", root.string());
        kvbase::write_paste::set_package_module(factory::kv_write::package_module());
    }
    ~EpisodeFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    kvbase::write_paste::Episode episode() {
        kvbase::write_paste::Episode e;
        e.ep_dir = ep_dir;
        e.plan_dir = ep_dir / "plan";
        e.number = number;
        e.topic = [this] { return topic; };
        e.cfg = &cfg;
        return e;
    }
    fs::path plan(const std::string& name) const { return ep_dir / "plan" / name; }
    fs::path file(const std::string& name) const { return ep_dir / name; }
    // Pastes text below the reply file's header, as a buyer does.
    void paste(const std::string& text) const {
        fs::path p = ep_dir / kvbase::write_paste::REPLY_FILE;
        write_file(p, read_file(p) + text);
    }
};

}  // namespace paste_test
