/*
 * Supplies the settings that need code: a lookup in the world table, a licence pattern built once
 * and shared, and two default search lists. The lists are returned by value, so a caller may
 * change its own without touching the next caller's, while the lookup and the pattern give access
 * to shared constants.
 */
#include "toolkit/stockreel/core/settings.h"

namespace stockreel {

// The name must match exactly, case included: "deep sea" gives its twenty words, "Deep Sea" an
// empty span. The span views a constant array, so it stays valid for the whole run.
std::span<const std::string_view> world_look(std::string_view world) {
    for (const auto& look : WORLD_LOOK)
        if (look.world == world) return look.words;
    return {};
}

// The pattern is anchored at the start, so "CC0 1.0" and "PD-old" match while "CC BY-SA 4.0" does
// not. A bare "pd" must end the name or be followed by a hyphen or space, which keeps out words
// that merely begin with it.
const kv::re::Pattern& COMMONS_FREE() {
    static const kv::re::Pattern p{
        R"(^(public domain|pd[- ]|pd$|cc0|cc-zero|no restrictions|copyrighted free use))", kv::re::I};
    return p;
}

// Zones may share a search: "moonlight water" stands under both open_flood_night and
// moonlit_plain. The name is also the clips folder, so renaming a zone changes where its clips
// belong.
std::vector<Theme> default_themes() {
    return {
        {"floodplain_dusk",
         {"okavango sunset", "flooded plain africa", "african sunset water", "wetland dusk", "delta sunset"}},
        {"papyrus_channels",
         {"papyrus reeds", "reed channel water", "swamp channel", "reeds water green", "river reeds"}},
        {"open_flood_night",
         {"night sky stars water", "moonlight water", "wetland night", "dark water reeds",
          "stars reflection water"}},
        {"frog_lagoon", {"reed frog", "frog night water", "lagoon night", "marsh night", "wetland frogs"}},
        {"night_channel",
         {"river night reeds", "dark water channel", "crocodile river bank", "still water night",
          "swamp night"}},
        {"sandbank_island",
         {"sandbank river", "palm trees night", "african island trees", "sand beach river night",
          "riverbank night"}},
        {"moonlit_plain",
         {"moonrise", "moonlight water", "moonlit landscape night", "buffalo water", "zebra water"}},
        {"night_hunters",
         {"leopard night", "hyena night", "african wild dog", "predator night africa", "big cat night"}},
        {"reed_shallows",
         {"heron water", "jacana lily", "egret water", "monitor lizard water", "wading bird shallow"}},
        {"deep_channel",
         {"catfish underwater", "freshwater fish underwater", "dark river underwater", "river current",
          "deep water river"}},
        {"milky_way",
         {"milky way", "milky way night sky", "stars night landscape", "galaxy night sky", "star trails"}},
        {"mist_and_deep_night",
         {"mist water night", "fog river surface", "thick fog water", "mist swamp morning", "fog wetland"}},
        {"burrow_night",
         {"aardvark night", "pangolin", "porcupine night", "honey badger", "nocturnal animal africa"}},
        {"first_light",
         {"dawn mist water", "pre dawn light landscape", "pink mist sunrise", "dawn fog wetland",
          "early morning water"}},
        {"delta_sunrise",
         {"african sunrise water", "sunrise wetland", "clear blue river", "aerial river delta",
          "aerial wetland africa"}},
        {"morning_delta",
         {"morning river light", "sunlit water reeds", "calm water still", "peaceful river landscape",
          "reeds wind morning"}},
    };
}

// These name no place or animal, unlike many of the zone searches above.
std::vector<std::string> general_sentence() {
    return {"landscape at dusk", "night landscape",    "night sky",        "clouds at dusk",
            "misty landscape",   "calm water at dusk", "horizon at sunset"};
}

}  // namespace stockreel
