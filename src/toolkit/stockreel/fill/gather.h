// Gathering: one rung of a folder's ladder made into candidate records. Every (search, source) pair of one
// page is asked together (the page sweep), the answers are merged rank by rank, and each record passes the
// spent-link check and the page rules (the reject list, the holidays the script never says, the demanded
// and the world's words, the family signs of an apart card, the subject and habitat rule, the sentence's
// thing). On the seeing route the judge looks at every clip, so no page rule runs. Gathering downloads
// nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/search/clients.h"
#include "toolkit/stockreel/core/state.h"

namespace stockreel {

// The rungs on which Pexels answers page 1 of every search.
inline constexpr std::array<std::string_view, 3> PEXELS_OPEN_RUNGS = {"a", "sv", "sp"};

// Whether `src` may be asked `q` on `page`: Pexels' hour goes to page 1, and off its open rungs to the
// rung's first search; `full` lets it answer everything.
bool _pexels_allowed(const std::string& src, const std::string& q, int page, const TextList& queries, bool full,
                     const std::string& rung = "");

// One search call of a page: the search, its source and the source's client.
struct SearchCall {
    std::string q;
    std::string src;
    Client client;
};

// The answers of one page's calls, in the calls' order. A call that fails answers nothing and prints
// "   search error: ..."; the answers are collected while the judge's pause points are served.
std::vector<Candidates> _sweep(const std::vector<SearchCall>& calls, int page, bool people = false,
                               const TextList& categories = {}, Pictured pictured = Pictured::no);

// What gather asks for: the rung's searches and the card's flags.
struct GatherRequest {
    TextList queries;
    int need = 0;
    TextList must;  // the folder's demanded words; empty: none
    int pages = 0;
    Candidates taken;                 // records already taken: their links and ids are not taken again
    TextList subj;                    // the card's subject words
    std::optional<TextList> own;      // the words the reject list takes as the folder's own; none: subj
    bool people = false;
    TextList categories;              // the card's own Pixabay categories
    Fetchers fetchers;                // empty: FETCHERS()
    Pictured pictured = Pictured::no;
    bool place_enough = true;         // the place alone may prove a page (the habitat rung)
    bool pexels_full = false;         // Pexels answers every page of every search
    std::string apart;                // the card's family apart from the place, or ""
    std::string rung;                 // the rung tag, for the Pexels budget
};

// At most `need` records in the order taken, each with "q" set to the search that found it. Sets
// state().RATE_LIMITED when every source in use is down and at least one was stood down, and then stops.
Candidates gather(const GatherRequest& request);

// Every candidate the card's whole ladder offers, up to `need`, each with "rung" set.
Candidates gather_ladder(const TextList& queries, int need, const TextList& must = {});

// Sets RATE_LIMITED when every source of `fetchers` is down (stood down, or never asked in this run: no key,
// Commons off) and at least one is stood down; answers the flag.
bool _rate_limited(const Fetchers& fetchers);

}  // namespace stockreel
