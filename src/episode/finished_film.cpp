/*
 * Builds the upload page's text from an episode's kit and chapter list and, once the episode is
 * finished, saves it and refreshes the finished folder. The text is written first because
 * kvbase::finished::make is handed that file's path. Failures become a KVError naming the command
 * to run again, while an interrupt passes through unchanged.
 */
#include "finished_film.h"

#include <filesystem>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/interrupt.h"
#include "kvbase/errors.h"
#include "kvbase/finished.h"
#include "kvbase/kit_text.h"

namespace episode_finished {

namespace stdfs = std::filesystem;
namespace kit_text = kvbase::kit_text;
using kvbase::errors::KVError;

std::string upload_text(const kvbase::steps::Context& ctx) {
    const stdfs::path ep = ctx.ep_dir, plan = ctx.plan_dir();
    const auto kit = kit_text::read_json({plan / "kit.json", ep / "kit.json"});
    // The empty string tells after_steps that there is no upload text to write.
    if (!kit || !kit->is_object() || kit->empty()) return "";
    std::vector<std::string> chapters;
    if (const auto times = kv::fs::read_text(ep / "chapters_timestamps.txt")) {
        std::size_t start = 0;
        // Blank lines are dropped and the last line needs no newline: "a\n\nb" gives "a" and "b",
        // then start becomes 5, past the size of 4, and the loop ends.
        while (start < times->size()) {
            std::size_t end = times->find('\n', start);
            if (end == std::string::npos) end = times->size();
            if (end > start) chapters.push_back(times->substr(start, end - start));
            start = end + 1;
        }
    }
    const std::string topic = ctx.topic();
    const kit_text::UploadFields fields = kit_text::fields_from_kit(*kit);
    return kit_text::full_description(ep, plan, topic, fields, chapters) + "\nTHUMBNAIL PROMPT\n" +
           kit_text::thumbnail_prompt(plan, topic, fields) + "\n";
}

std::string after_steps(const kvbase::steps::Context& ctx) {
    if (!kvbase::steps::episode_finished(ctx)) return "";
    const stdfs::path upload = stdfs::path(ctx.ep_dir) / UPLOAD_FILE;
    const std::string workspace = ctx.cfg.workspace();
    const std::string again = fmt::format("episode render {}", ctx.number);
    const std::string text = upload_text(ctx);
    // Without a text nothing is written, an upload file already there stays as it is, and make
    // gets an empty path below.
    if (!text.empty()) {
        try {
            kv::fs::atomic_write(upload, text);
        } catch (const kv::Interrupted&) {
            // Caught ahead of the general handler so that a stop is not reported as a failed
            // write.
            throw;
        } catch (const std::exception& e) {
            throw KVError(
                "the upload page text could not be written", e.what(),
                fmt::format("free room or fix the permissions of {}, then run: {}", ctx.ep_dir, again));
        }
    }
    std::optional<kvbase::finished::Finished> made;
    try {
        made = kvbase::finished::make(ctx.ep_dir, workspace, ctx.number, ctx.topic(),
                                      text.empty() ? stdfs::path() : upload, ctx.force);
    } catch (const kv::Interrupted&) {
        throw;
    } catch (const std::exception& e) {
        throw KVError("the finished folder could not be brought up to date", e.what(),
                      fmt::format("free room or fix the permissions of {}, then run: {}",
                                  (stdfs::path(workspace) / kvbase::finished::FOLDER).string(), again));
    }
    // When make answers nothing there is no folder to name, which is not treated as an error.
    if (!made) return "";
    return fmt::format("  finished folder: {} (film: {})\n", made->dir.string(), made->how);
}

}  // namespace episode_finished
