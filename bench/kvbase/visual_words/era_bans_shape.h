#pragma once
// The era readers and the nature readers of the reject list as the montage table builder calls them, once
// each over one script: the era readers, the deep past and its creatures, vessels, fastenings and emblems,
// then the climate and its bans, the landforms, the rule for every land, the unsaid climate words, the
// creature and made-thing conditionals, the built words and the other lands of the title. Shared by the
// benchmark and by the test that calls them from many threads at once.

#include <string>
#include <vector>

#include "common/text.h"
#include "kvbase/visual_words.h"

namespace kvbench {

// What the builder hands the readers, read once from the script.
struct EraBansInput {
    std::vector<std::string> bodies;
    std::vector<std::string> words;      // every raw token of the script, one per mention
    std::vector<std::string> creatures;  // the creatures said most
    std::vector<std::string> place;      // the settings said most
    std::vector<std::string> extra;      // the place's own names
    std::string title;
};

inline EraBansInput era_bans_input(const std::vector<std::string>& bodies, std::string title) {
    namespace vw = kvbase::visual_words;
    EraBansInput in;
    in.bodies = bodies;
    in.title = std::move(title);
    vw::Counts creatures, settings;
    for (const auto& body : bodies)
        for (auto& t : vw::_raw_tokens(body)) {
            const std::string_view kind = vw::visual_class(t);
            if (kind == "creature") creatures.add(vw::stem(t));
            if (kind == "setting") settings.add(vw::stem(t));
            in.words.push_back(std::move(t));
        }
    for (const auto& [w, n] : creatures.most_common(6)) in.creatures.push_back(w);
    for (const auto& [w, n] : settings.most_common(4)) in.place.push_back(w);
    in.extra = vw::title_lands(in.title);
    return in;
}

// Every answer, one line each, in the builder's order.
inline std::vector<std::string> era_bans_answers(const EraBansInput& in) {
    namespace vw = kvbase::visual_words;
    const auto& v = vw::vocabulary();
    std::vector<std::string> out;
    auto list = [&](const std::vector<std::string>& words) { out.push_back(kv::text::join(" | ", words)); };
    auto set = [&](const vw::WordSet& words) { list(words.sorted()); };
    auto map = [&](const vw::OrderedMap<std::string>& m) {
        std::vector<std::string> lines;
        for (const auto& [k, val] : m) lines.push_back(k + "=" + val);
        list(lines);
    };

    // The builder holds the chunk bodies once.
    const vw::Bodies bodies(in.bodies);
    const std::string era = vw::era_of(bodies);
    out.push_back(era);
    const std::string age = vw::era_tail(bodies, in.title);
    out.push_back(age + "/" + vw::place_demonym(bodies, in.title));
    out.push_back(std::to_string(vw::modern_past(bodies, 1, age)));
    const bool deep = vw::extinct_topic(bodies);
    out.push_back(std::to_string(deep) + "/" + vw::past_tail(bodies));
    const auto [extinct, others] = vw::_extinct_mentions(bodies);
    for (const auto& [w, n] : extinct) out.push_back(w + "=" + std::to_string(n) + "/" + vw::extinct_kind(w));
    map(deep ? vw::qualified_creatures(bodies) : vw::dead_creatures(bodies));
    set(vw::vessel_words(bodies));
    const vw::WordSet gasket = vw::gasket_creatures(bodies);
    set(gasket);
    set(vw::emblem_creatures(bodies));
    for (const auto& [w, tail] : vw::emblem_unreal(bodies)) list(tail);

    list(vw::climate_bans(in.words));
    list(vw::climate_green(in.words));
    const std::vector<std::string> landforms = vw::landform_bans(in.words, 1, &in.words);
    list(landforms);
    list(vw::climate_unless(in.words, in.creatures, in.extra));
    const auto [plain, except] = vw::place_except(in.words, landforms, &in.words, 1, in.place, nullptr, in.extra,
                                                  in.creatures);
    list(plain);
    list(except);
    const auto [unsaid, unsaid_if] = vw::climate_unsaid(in.words, in.creatures, 1, in.extra);
    list(unsaid);
    list(unsaid_if);
    if (gasket.empty()) {
        list(vw::creature_conditionals(in.words, in.creatures));
    } else {
        std::vector<std::string> animal_words;
        for (const auto& w : in.words)
            if (!gasket.contains(vw::stem(w))) animal_words.push_back(w);
        list(vw::creature_conditionals(animal_words, in.creatures));
    }
    const auto made = vw::made_conditionals(v.HUMAN_BAN, in.words, in.creatures, in.extra, 1, &in.words, in.place);
    map(made);
    list(vw::built_words_of(v.HUMAN_BAN));
    list(vw::creature_forms(in.creatures));
    list(vw::other_lands(in.title, in.words));
    set(vw::ridden_way({"train", "bus"}));
    return out;
}

}  // namespace kvbench
