#pragma once
// The pipeline's own test episode 7 (verified, its footage fetched) under a settings file the World reads,
// and the same episode rendered with its finished copy made.
#include <fstream>

#include "kvbase/film_fixture.h"
#include "kvbase/finished.h"
#include "ui/core_fixture.h"

namespace ui_test {

struct FilmWorld : kvtest::Film {
    fs::path product = ws.path / "product";
    fs::path settings_file = ws.path / "episode.config.json";
    EnvVar home_var{"HOME", (ws.path / "home").string()};
    EnvVar config_var{"EPISODE_CONFIG", std::nullopt};

    FilmWorld() {
        lay_product(product);
        kvbase::config::set_program_dir_for_tests(product.string());
        const kvbase::config::Config cfg = kvtest::settings(ws.path, settings(rsettings()));
        spit(settings_file, cfg.data.dump());
        spit(ep / "brief.json", R"({"topic": "Moths of the Rock"})");
        write_package();
        state_for_clips();
    }
    ~FilmWorld() { kvbase::config::set_program_dir_for_tests(""); }

    // The clips record the downloader leaves, saved, so the footage counts as fetched for this plan.
    void state_for_clips() {
        auto c = rctx();
        Json& rec = c.state().mark("clips", "done", "fetched", 1.5);
        rec["spec_fingerprint"] = kvbase::steps::ClipsStep::_spec_fingerprint(c);
        rec["coverage"] = 2;
        c.state().save();
    }
    // The written package of the plan folder beside the script the episode was built from.
    void write_package() {
        const fs::path plan = ep / "plan";
        spit(plan / "spans.json", R"([{"chunks": [1, 6], "subject": "moths"}])");
        spit(plan / "zones.json", "[]");
        spit(plan / "chapters.json", R"([{"title": "Opening", "chunk": 1}, {"title": "Night"}, 3])");
        spit(
            plan / "kit.json",
            R"({"epLabel": "EP 7", "titleRecommended": "Moths of the Rock | Sleep", "titleAlts": "Night Moths",)"
            R"( "tags": ["moths", "night"], "runtime": "two hours"})");
        spit(plan / "build", "#!/bin/sh\n");
        spit(plan / "manifest.json", "{}");
    }
    ui::core::World world() const { return ui::core::World(settings_file.string()); }

    // Renders the episode with the test programs and makes its finished copy, as `episode render` does.
    void render() {
        EnvVar report("KV_REPORT", kvtest::FIRST);
        auto c = rctx();
        kvbase::steps::RenderStep().execute(c);
        (void)ran();
        kvbase::finished::make(ep, ws.path, 7, c.topic());
    }
};

}  // namespace ui_test
