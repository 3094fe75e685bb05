/*
 * Reads an episode's attached narration from disk on each call and accepts it only when its chunks
 * are complete and in order. narration_summary builds its totals on narration_script, whose empty
 * text is the one sign that no usable script is there.
 */
#include "ui/paste/narration.h"

#include "common/fs.h"
#include "common/text.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "ui/paste/attach.h"

namespace ui::paste {

std::pair<std::string, std::vector<long long>> narration_script(const core::World& world, int number) {
    namespace G = kvbase::write_gates;
    // The panel asks this of every page poll: whatever is wrong with the file reads as no script yet.
    try {
        const std::filesystem::path path = kvbase::write_paste::narration_path(world.episode_dir(number));
        const auto bytes = kv::fs::read_bytes(path);
        // The raw bytes are tested first, so a missing or undecodable file ends here before
        // reply_from reads the path.
        if (!bytes || !kv::text::is_valid_utf8(*bytes)) return {};
        const std::optional<std::string> text = kvbase::write_paste::reply_from(path);
        if (!text || text->empty()) return {};
        std::vector<long long> numbers = G::parse_chunks(*text).numbers;
        // Too few chunks fail even when their numbering is right.
        bool in_order = numbers.size() >= static_cast<std::size_t>(G::MIN_CHUNKS);
        for (std::size_t i = 0; in_order && i < numbers.size(); ++i)
            in_order = numbers[i] == static_cast<long long>(i + 1);
        // Numbers 1, 2, 4 fail at the third place; the text is withheld, but the numbers found
        // still go back to the caller.
        if (!in_order) return {"", std::move(numbers)};
        return {*text, std::move(numbers)};
    } catch (...) {
        return {};
    }
}

kv::json::Json narration_summary(const core::World& world, int number) {
    const auto [text, numbers] = narration_script(world, number);
    if (text.empty()) return nullptr;
    try {
        const long long words = kvbase::write_gates::script_word_count(text);
        kv::json::Json out = kv::json::Json::object();
        out["chunks"] = static_cast<long long>(numbers.size());
        out["words"] = words;
        // The cast drops the fraction: 1000 words at 150 a minute show as 6.
        out["minutes"] = static_cast<long long>(static_cast<double>(words) / speaking_rate(world));
        out["path"] = kvbase::write_paste::narration_path(world.episode_dir(number)).string();
        return out;
    } catch (...) {
        // A failing count or rate gives null, not a half-filled object.
        return nullptr;
    }
}

}  // namespace ui::paste
