/*
 * Builds the run's card list from the rows that the toolkit's reader returns. load_card_list
 * passes the path to vm::read_cards, turns the reader's error into a Stop through refuse, and then
 * fills one Card per row in row order. n_chunks_of answers later from that finished list alone.
 */
#include "toolkit/stockreel/plan/map_tool.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "toolkit/common/cleanup.h"
#include "toolkit/common/visual_map.h"

namespace stockreel {
namespace fs = std::filesystem;
using kv::json::member;
namespace vm = toolkit::visual_map;

namespace {

// Takes the finished label instead of the folder, because the callers hold the episode number in
// different states. It always throws.
[[noreturn]] void refuse(const std::string& episode, const std::string& reason) {
    throw toolkit::cleanup::Stop(
        fmt::format("the card list of episode {} cannot be read", episode),
        fmt::format("{} {}", vm::MAP_FILE, reason),
        fmt::format("episode build {}   - the build writes the card list again", episode));
}

std::vector<std::string> texts_of(const Json* value) {
    std::vector<std::string> out;
    // Anything but a list gives no texts; entries of other types are kept in their text form.
    if (value && value->is_array())
        for (const Json& v : *value) out.push_back(text_form(v));
    return out;
}

// A missing key and a value that is no whole number look the same to the caller: both give
// nothing.
std::optional<std::int64_t> number_at(const Json& row, const char* key) {
    const Json* v = member(&row, key);
    return v ? vm::whole_number(*v) : std::nullopt;
}

}  // namespace

const std::string& creature_dir(const Card& card) {
    return card.dir;
}

CardList load_card_list(const fs::path& ep_dir) {
    // Declared outside the try because the catch builds its label from whatever episode number the
    // reader has stored by then.
    std::optional<long long> episode, n_chunks;
    Json rows;
    try {
        rows = vm::read_cards(ep_dir / vm::MAP_FILE, &episode, &n_chunks);
    } catch (const vm::CardListError& e) {
        // This throws a Stop in turn, so the code after the catch runs only with rows that were
        // read.
        refuse(vm::episode_label(ep_dir, episode), e.what());
    }
    CardList list;
    list.episode = vm::episode_label(ep_dir, episode);
    list.N_CHUNKS = n_chunks;
    list.CREATURES.reserve(rows.size());
    std::size_t at = 0;
    for (const Json& row : rows) {
        // Counted before the check, so the first row is reported as row 1.
        ++at;
        Card card;
        card.dir = vm::creature_dir(row);
        // The reader judged every "dir" it met; the downloader cannot do without one.
        if (card.dir.empty()) refuse(list.episode, fmt::format("card row {} has no \"dir\"", at));
        card.chunk = number_at(row, "chunk");
        card.idx = number_at(row, "idx");
        card.queries = texts_of(member(&row, "queries"));
        card.categories = texts_of(member(&row, "categories"));
        card.people = kv::json::truthy(member(&row, "people"));
        card.pictured = kv::json::truthy(member(&row, "pictured"));
        card.ambient = kv::json::truthy(member(&row, "ambient"));
        // A falsy "apart" leaves the field as it was made; a truthy one that is not a text becomes
        // an empty text.
        if (const Json* apart = member(&row, "apart"); kv::json::truthy(apart))
            card.apart = apart->is_string() ? apart->get<std::string>() : std::string();
        if (const Json* foot = member(&row, "footage"); kv::json::truthy(foot))
            card.footage = text_form(*foot);
        card.row = row;
        list.CREATURES.push_back(std::move(card));
    }
    return list;
}

std::int64_t n_chunks_of(const CardList& list) {
    if (list.N_CHUNKS) return *list.N_CHUNKS;
    if (list.CREATURES.empty()) return 1;
    std::int64_t top = std::numeric_limits<std::int64_t>::min();
    // A card without a chunk counts as 1: chunks 3, none and 8 give 8.
    for (const Card& c : list.CREATURES) top = std::max(top, c.chunk.value_or(1));
    return top;
}

}  // namespace stockreel
