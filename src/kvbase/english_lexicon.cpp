// What a noun names, from WordNet's database: its base form, its kinds (the hypernyms of its usual sense), the
// phrases WordNet lists whole, and whether one can film what it names. The WordNet library keeps its state in
// globals, so every look-up holds one lock, and every answer is kept for the life of the process.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/re.h"
#include "common/text.h"
#include "kvbase/english.h"
#include "kvbase/english_internal.h"

extern "C" {
#include <wn.h>
}

namespace kvbase::english {
namespace {

// The kinds under which a noun names a thing one can film: living things (people among them), and the made
// things one films: vessels and vehicles, tools and devices (all instrumentalities), appliances (a stove),
// buildings, mills and shelters, facilities (a fire station), doors and gates, flags and other decorations,
// toys, effigies and figures, furnaces (a kiln, a forge), workplaces (a ropewalk, a laundry) other than
// farms. Not every structure: walls, pens and terraces are the place.
const std::set<std::string, std::less<>>& FILMABLE_ROOTS() {
    static const std::set<std::string, std::less<>> roots{
        "animal",  "person",          "instrumentality",  "building",       "housing",
        "shelter", "appliance",       "building complex", "representation", "sculpture",
        "effigy",  "movable barrier", "facility",         "decoration",     "plaything",
        "furnace", "workplace",       "establishment",    "fungus"};
    return roots;
}
// The most general kinds, which say nothing a film can use: a noun's kinds stop before them.
const std::set<std::string, std::less<>>& TOP_KINDS() {
    static const std::set<std::string, std::less<>> tops{"whole",  "object", "physical entity", "entity",
                                                         "living thing", "artifact", "abstraction"};
    return tops;
}

std::mutex& wn_lock() {
    static std::mutex m;
    return m;
}

// The library finds a word by seeking in its files and reading a few bytes at a time, so every look-up cost
// dozens of system calls. Its files are only read: each one it holds open is mapped once and read from memory.
void read_from_memory(FILE*& file) {
    if (!file) return;
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || st.st_size <= 0) return;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    if (at == MAP_FAILED) return;
    // A stream opened "r" never writes to its buffer.
    FILE* in_memory = fmemopen(at, size, "r");
    if (!in_memory) {
        munmap(at, size);
        return;
    }
    // Every look-up seeks many times and reads a line after each seek, and each seek refills the stream's
    // buffer: a small one copies little more than the line.
    static std::vector<std::unique_ptr<char[]>> buffers;
    constexpr std::size_t kBuffer = 256;
    buffers.push_back(std::make_unique<char[]>(kBuffer));
    std::setvbuf(in_memory, buffers.back().get(), _IOFBF, kBuffer);
    std::fclose(file);
    file = in_memory;  // mapped for the life of the process, as the library kept its files open
}

bool wn_ready() {
    static const bool ok = [] {
        std::lock_guard<std::mutex> g(wn_lock());
        if (wninit() != 0) return false;
        for (int part = 1; part <= NUMPARTS; ++part) {
            read_from_memory(indexfps[part]);
            read_from_memory(datafps[part]);
        }
        read_from_memory(cntlistfp);
        return true;
    }();
    return ok;
}

std::string spaced(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}
std::string joined(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// The base forms the lexicon's rules and exception lists give a word ("geese": "goose"), in its order. The
// library searches its files afresh each time it is asked, and the same words are asked of it again and
// again, so each answer is kept. (Asked under the lexicon's lock.)
const std::vector<std::string>& lexicon_bases(const std::string& word, int pos) {
    static std::unordered_map<std::string, std::vector<std::string>> known;
    const std::string key = std::to_string(pos) + " " + word;
    auto it = known.find(key);
    if (it == known.end()) {
        std::vector<std::string> bases;
        std::string asked = word;
        for (const char* m = morphstr(asked.data(), pos); m; m = morphstr(nullptr, pos))
            bases.emplace_back(m);
        // Its rules take off a plural's "s" before its "es", and stop at the first word they find: "bunches"
        // would be of "bunche" (a name), "crosses" of "crosse". After "ch", "sh", "ss", "x" or "z" the
        // plural is made with "es".
        const auto after = [&](std::string_view e) {
            return word.size() > e.size() + 1 && word.ends_with(e);
        };
        if (pos == NOUN &&
            (after("ches") || after("shes") || after("sses") || after("xes") || after("zes")) &&
            !bases.empty() && bases.front() == word.substr(0, word.size() - 1)) {
            std::string plain = word.substr(0, word.size() - 2);
            if (IndexPtr idx = index_lookup(plain.data(), NOUN)) {
                free_index(idx);
                bases.insert(bases.begin(), std::move(plain));
            }
        }
        it = known.emplace(key, std::move(bases)).first;
    }
    return it->second;
}
const char* lexicon_base(const std::string& word, int pos) {
    const std::vector<std::string>& bases = lexicon_bases(word, pos);
    return bases.empty() ? nullptr : bases.front().c_str();
}
// The lexicon's noun entry for `w` (words joined as the lexicon joins them), by its base form where it is
// none itself; `w` becomes the form found. Held under the lexicon's lock; the caller frees it.
IndexPtr noun_index(std::string& w) {
    IndexPtr idx = index_lookup(w.data(), NOUN);
    if (!idx)
        if (const char* base = lexicon_base(w, NOUN)) {
            w = base;
            idx = index_lookup(w.data(), NOUN);
        }
    return idx;
}

// The nearest-first hypernym chain of one synset (its own name not included), through hypernyms and
// instance hypernyms, first parent first.
struct Chain {
    std::vector<std::string> own;  // the words of the sense itself ("father", "male parent")
    bool living = false;
    bool person = false;
    std::vector<std::string> kinds;
    std::vector<std::string> lemmas;
    bool filmable = false;
    bool instance = false;
    bool abstract = false;
    bool made = false;  // a made thing of no kind above that one moves or holds
    bool food = false;  // food someone has made (a loaf, a cheese, a kipper), not what a plant bears
};

Chain chain_walk(unsigned long offset);

// Many nouns share their kinds (every bird's chain runs through "bird"), so each synset's chain is read once.
Chain chain_of(unsigned long offset) {
    static std::unordered_map<unsigned long, Chain> chains;
    auto it = chains.find(offset);
    if (it != chains.end()) return it->second;
    return chains.emplace(offset, chain_walk(offset)).first->second;
}

Chain chain_walk(unsigned long offset) {
    Chain c;
    std::set<long> seen;
    std::vector<long> frontier{static_cast<long>(offset)};
    bool first = true;
    bool physical = false;
    bool artifact = false;  // a made thing of some sort
    bool has_sorts = false;  // the lexicon names sorts of it
    bool farm = false;
    bool grown_of_plants = false;
    while (!frontier.empty()) {
        std::vector<long> next;
        for (long off : frontier) {
            if (!seen.insert(off).second) continue;
            SynsetPtr ss = read_synset(NOUN, off, nullptr);
            if (!ss) continue;
            if (!first && ss->wcount > 0) {
                std::string name = spaced(ss->words[0]);
                for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (FILMABLE_ROOTS().count(name)) c.filmable = true;
                // A farm is its land, which the film shows as the place.
                if (name == "farm") farm = true;
                if (name == "animal") c.living = true;
                if (name == "person") c.person = true;
                // One who works a machine is a person, though the lexicon files "operator" apart ("driver").
                if (name == "operator") c.person = c.filmable = true;
                if (name == "abstraction") c.abstract = true;
                if (name == "artifact") artifact = true;
                if (name == "physical entity") physical = true;
                for (int w = 0; w < ss->wcount; ++w) c.lemmas.push_back(lower_ascii(spaced(ss->words[w])));
                if (!TOP_KINDS().count(name) &&
                    std::find(c.kinds.begin(), c.kinds.end(), name) == c.kinds.end())
                    c.kinds.push_back(name);
            }
            if (first) {
                // A barrier grown of shrubs or trees is plants, as the film shows them ("the hedge").
                static const kv::re::Pattern grown(R"(\bplanted (?:[a-z]+ )?(?:shrubs|bushes|trees)\b)");
                if (ss->defn && grown.search(ss->defn)) grown_of_plants = true;
                for (int w = 0; w < ss->wcount; ++w) c.own.push_back(lower_ascii(spaced(ss->words[w])));
                // "A person", "people" are persons; "the animal", "a creature" name no one sort to film.
                if (!c.own.empty() && c.own.front() == "person") c.filmable = c.person = true;
                // A sort of made thing one films is one itself ("the furnace", "a building").
                static const std::set<std::string, std::less<>> itself{"building",  "furnace", "appliance",
                                                                       "sculpture", "effigy",  "shelter"};
                if (!c.own.empty() && itself.count(c.own.front())) c.filmable = true;
            }
            bool has_hyper = false;
            for (int i = 0; i < ss->ptrcount; ++i) {
                if (first && ss->ptrtyp[i] == HYPOPTR) has_sorts = true;
                if (ss->ptrtyp[i] == HYPERPTR || ss->ptrtyp[i] == INSTANCE) {
                    if (ss->ptrtyp[i] == HYPERPTR) has_hyper = true;
                    next.push_back(ss->ptroff[i]);
                }
            }
            if (first && !has_hyper) c.instance = true;
            free_synset(ss);
        }
        first = false;
        frontier = std::move(next);
    }
    // A picture is one, not what the mind sees: "the view stretches for miles" is of the place.
    if (c.filmable && c.abstract && std::find(c.kinds.begin(), c.kinds.end(), "cognition") != c.kinds.end())
        c.filmable = false;
    // (Nor is what is said, a request or a command, a letter one films: "the bidding goes on".)
    if (c.filmable && c.abstract && std::find(c.kinds.begin(), c.kinds.end(), "speech act") != c.kinds.end())
        c.filmable = false;
    // A structure that stands up on its own ("a tower", "the bridge", "a silo", "the rope bridge") is a thing
    // one films, not what is built into the land ("the walls", "a terrace"); so is anything wound in loops
    // ("the skeins drip", "a hank of yarn").
    if (artifact && !c.filmable && !c.kinds.empty() &&
        (c.kinds.front() == "structure" || c.kinds.front() == "bridge" ||
         std::find(c.kinds.begin(), c.kinds.end(), "tower") != c.kinds.end() ||
         std::find(c.kinds.begin(), c.kinds.end(), "coil") != c.kinds.end()))
        c.filmable = true;
    // A room of a building is a thing one films, as the building is ("the sewing room", "a stall"), and so
    // is a storey of one ("the loft", "a cellar"), a barrier built ("the fence", "a stone wall"), a flue
    // ("the chimney"), a stairway ("the ladder"), a passage indoors ("the hall"), a frame built in ("the
    // window"), a platform ("the scaffold"), an enclosure ("the cage") and a door's way ("the front door");
    // not the ground they stand on, nor a way across it ("the lane").
    const auto of_a_building = [](const std::string& k) {
        return k == "room" || k == "compartment" || k == "floor" || k == "barrier" || k == "flue" ||
               k == "stairway" || k == "passageway" || k == "framework" || k == "platform" ||
               k == "protective covering" || k == "enclosure" || k == "doorway";
    };
    if (artifact && !c.filmable &&
        ((!c.own.empty() && c.own.front() == "room") ||
         std::any_of(c.kinds.begin(), c.kinds.end(), of_a_building)))
        c.filmable = true;
    // A spiritual being is what a painting or a carving shows of it ("the painted saints", "an angel over
    // the door"): a figure one films. (Not one of them by name, "Saturn", which is the planet too.)
    if (!c.filmable && !c.instance &&
        std::find(c.kinds.begin(), c.kinds.end(), "spiritual being") != c.kinds.end()) {
        c.filmable = true;
        c.abstract = false;
    }
    // A record or a document is the book or the sheets it is kept on ("the ledger is as fat as a loaf", "the
    // logbook is a thick blue volume").
    if (!c.filmable && !c.instance && !c.kinds.empty() &&
        (c.kinds.front() == "record" || c.kinds.front() == "document")) {
        c.filmable = true;
        c.abstract = false;
    }
    // A dead creature's body is a thing one films ("the carcasses hang from hooks").
    if (!c.filmable && !c.kinds.empty() && c.kinds.front() == "body") c.filmable = true;
    // A creature's egg cell, a living thing that is no organism, is what a film shows as an egg laid ("the
    // eggs lie in wire trays").
    if (!c.filmable && std::find(c.kinds.begin(), c.kinds.end(), "gamete") != c.kinds.end())
        c.filmable = true;
    // Money one holds, which the lexicon files as a measure of worth ("a handful of coins", "the notes");
    // not money said as a whole ("specie", "cash").
    if (!c.filmable && !c.kinds.empty() && c.kinds.front() != "currency" &&
        std::find(c.kinds.begin(), c.kinds.end(), "currency") != c.kinds.end()) {
        c.filmable = true;
        c.abstract = false;
    }
    if (grown_of_plants) c.filmable = false;
    if (farm || (!c.own.empty() && c.own.front() == "farm"))
        c.filmable = c.filmable && std::find(c.kinds.begin(), c.kinds.end(), "workplace") == c.kinds.end();
    // A substance is matter as well as a "part" of something, which the lexicon files under abstraction: a
    // sense that is a physical thing is no idea ("sap": the liquid, not the club).
    if (physical) c.abstract = false;
    // Any other made thing one holds or moves ("a block", "the planks", "the canvas"); not what is built into
    // the land, which a film shows as the place ("the walls", "the path", "a pool"), nor what someone wears.
    // (A hole dug for something is one, unless another sense of its word is of the land: "the well", not
    // "the pools" of a bog.)
    c.made = artifact && !c.filmable &&
             (std::find(c.kinds.begin(), c.kinds.end(), "excavation") != c.kinds.end() ||
              std::none_of(c.kinds.begin(), c.kinds.end(), [](const std::string& k) {
                  return k == "structure" || k == "way" || k == "surface" || k == "area";
              }));
    // (A barrier that moves is made to be moved, wherever it is built in: "the gate", "a door".)
    if (artifact && !c.filmable &&
        std::find(c.kinds.begin(), c.kinds.end(), "movable barrier") != c.kinds.end())
        c.made = true;
    // (Not what is drunk or poured, a stuff as water is: "the milk runs through the pipes".)
    c.food = std::any_of(c.kinds.begin(), c.kinds.end(),
                         [](const std::string& k) {
                             return k == "baked goods" || k == "dish" || k == "dairy product" ||
                                    k == "seafood" || k == "meat" || k == "sweet";
                         }) &&
             std::none_of(c.kinds.begin(), c.kinds.end(),
                          [](const std::string& k) { return k == "liquid" || k == "beverage"; });
    if (c.food && !c.filmable) c.made = true;
    // A stuff someone works by hand is a thing one films, as any made thing ("the bronze", "the wool"),
    // unlike the ground, water or the weather.
    // (So is metal itself: "the metal pours into the mould".)
    const auto worked_by_hand = [](const std::string& k) {
        return k == "alloy" || k == "metal" || k == "metallic element" || k == "precious metal" ||
               k == "fabric" || k == "animal material";
    };
    if (!c.filmable && (std::any_of(c.kinds.begin(), c.kinds.end(), worked_by_hand) ||
                        std::find(c.own.begin(), c.own.end(), "metallic element") != c.own.end()))
        c.made = true;
    // (So is a solid the lexicon files as one of its own with sorts of it, "the glass", "plastic"; not one of
    // the crystals, "the ice", nor a solid's form, "a cloud of powder".)
    if (!c.filmable && has_sorts && !c.kinds.empty() && c.kinds.front() == "solid") c.made = true;
    // (So is a piece cut or broken from a whole, "a strip of lead", "the slices"; not a part of a body.)
    if (!c.filmable && piece_of_a_whole(c.kinds)) c.made = true;
    // (A tube is a way only to the lexicon: "the pipes", "a barrel".)
    if (artifact && !c.filmable && std::find(c.kinds.begin(), c.kinds.end(), "tube") != c.kinds.end())
        c.made = true;
    // A stuff made or won for use is a thing one films, as a made thing is ("the ink", "the wax", "the
    // coals", "the paper"); not the ground, water, ice, the air, steam, dust or what a plant is made of,
    // which a film shows as the place, nor food, which is most often a plant's or a creature's ("the juice
    // runs", "the honey"). The nearest kind that is either tells which.
    if (!c.filmable && !c.made && physical) {
        static const std::set<std::string, std::less<>> not_made{"soil",
                                                                 "earth",
                                                                 "ground",
                                                                 "rock",
                                                                 "mineral",
                                                                 "crystal",
                                                                 "gas",
                                                                 "binary compound",
                                                                 "compound",
                                                                 "vapor",
                                                                 "particulate",
                                                                 "plant material",
                                                                 "vegetable matter",
                                                                 "plant product",
                                                                 "natural fiber",
                                                                 "solution",
                                                                 "body substance",
                                                                 "water",
                                                                 "food",
                                                                 "foodstuff",
                                                                 "beverage"};
        static const std::set<std::string, std::less<>> for_use{"fuel",
                                                                "fossil fuel",
                                                                "lipid",
                                                                "liquid",
                                                                "material",
                                                                "solid",
                                                                "fiber",
                                                                "coloring material",
                                                                "adhesive material",
                                                                "cleansing agent",
                                                                "explosive"};
        const bool natural_own = !c.own.empty() && not_made.count(c.own.front()) > 0;
        for (const std::string& k : c.kinds) {
            if (natural_own || not_made.count(k)) break;
            if (for_use.count(k)) {
                c.made = true;
                break;
            }
        }
    }
    return c;
}

// A kind that is a place or a natural thing ("bay", "bank").
bool of_the_land(const std::string& k) {
    return k == "location" || k == "natural object" || k == "geological formation" || k == "body of water";
}

// What one index entry of the lexicon says; `plural`: it was reached from a plural form.
Entry entry_of(IndexPtr idx, bool plural) {
    Entry e;
    e.known = true;
    e.base = spaced(idx->wd);
    e.plural = plural;
    // How often the tagged texts used each sense (each count is a search of the library's files).
    std::vector<int> told(static_cast<std::size_t>(std::max(idx->off_cnt, 0)), 0);
    if (idx->tagged_cnt > 0)
        for (int i = 0; i < idx->off_cnt; ++i) told[static_cast<std::size_t>(i)] = GetTagcnt(idx, i + 1);
    for (int i = 0; i < idx->off_cnt; ++i) {
        Chain c = chain_of(idx->offset[i]);
        // A part's sense that tagged texts never use, where they use another, is no part one says
        // ("hammer": the tool, not the ear's bone); nor is such a sense a sort of animal ("hen": a chicken,
        // not the female of an octopus).
        const bool said_so = i == 0 || idx->tagged_cnt == 0 || told[static_cast<std::size_t>(i)] > 0;
        auto animal = std::find(c.kinds.begin(), c.kinds.end(), "animal");
        // ("The animal", "a creature": the sort itself.)
        const bool itself = !c.own.empty() && c.own.front() == "animal";
        if (!c.instance && said_so && ((animal != c.kinds.end() && animal - c.kinds.begin() <= 1) || itself))
            e.wide_animal = true;
        for (const std::string& l : c.lemmas) {
            if (said_so && (l == "body part" || l == "covering" || l == "natural covering")) e.part = true;
            if (l == "group" || l == "measure" || l == "kind" || l == "category" || l == "collection") e.measure = true;
        }
    }
    // The usual sense is the first one that is not a proper name; all senses add to what it is a kind of.
    // Where no sense was counted in tagged texts, the order of the senses says nothing of which is usual,
    // and a creature is the one a film means ("otter": the animal, not its fur); nor is an act or an idea
    // what a creature's name means first to a film ("snipe": the bird, not the shot).
    bool usual = false;
    bool worker_first = false;  // the usual sense is the first the lexicon lists but names, and one who works
    bool substance = false;               // the usual sense is a substance ("builder": what is put in soap)
    bool metal = false;                   // ... or a metal
    bool quality = false, stuff = false;  // the usual sense is a quality (a colour), or a stuff (a metal)
    bool person = false;                  // the usual sense is a person
    bool made_usual = false;              // the usual sense is a made thing of no kind one films by name
    bool shape = false;                   // the usual sense is a shape, and no sense is a place
    bool quantity = false;                // a sense of such a shape's word before this one is an amount
    std::vector<std::string> shape_built;  // the kinds of the first sense of such a word that is built
    bool dug_before = false;               // a sense before this one is a pit dug
    bool food = false;                    // the usual sense is made food
    // A word made to name one who does a thing ("climber", "fireman") names that person, where its senses
    // are not counted, before a plant or a game.
    const std::string word = lower_ascii(spaced(idx->wd));
    const bool agent = word.size() > 4 && agent_ending(word);
    const int first_count = told.empty() ? 0 : told[0];
    // Which senses write the word without a capital: a word written so is not the sense that names a people
    // or a faith ("the moor rolls away": the land, not a Moor), where another sense writes it so. (Not a
    // given name, which is written with its capital: "Frank carries the sacks".)
    // (`said_small`: the sense writes the word itself without a capital; `written_small`: that, or it writes
    // only other words.)
    const std::size_t senses = static_cast<std::size_t>(std::max(idx->off_cnt, 0));
    std::vector<bool> written_small(senses, true), said_small(senses, false);
    // (A sense that writes the word only in capitals, as letters said one by one, is never the word said
    // small: "the ram", the sheep, not RAM.)
    std::vector<bool> letters_only(senses, false);
    for (int i = 0; i < idx->off_cnt; ++i)
        if (SynsetPtr ss = read_synset(NOUN, idx->offset[i], nullptr)) {
            bool said = false, small = false, capitals = false;
            for (int w = 0; w < ss->wcount; ++w)
                if (ss->words[w] && lower_ascii(spaced(ss->words[w])) == word) {
                    said = true;
                    if (!std::isupper(static_cast<unsigned char>(ss->words[w][0])))
                        said_small[static_cast<std::size_t>(i)] = small = true;
                    const std::string as_written = ss->words[w];
                    if (as_written.size() > 1 &&
                        std::all_of(as_written.begin(), as_written.end(),
                                    [](char ch) { return std::isupper(static_cast<unsigned char>(ch)); }))
                        capitals = true;
                }
            letters_only[static_cast<std::size_t>(i)] = capitals && !small;
            written_small[static_cast<std::size_t>(i)] = said_small[static_cast<std::size_t>(i)] || !said;
            free_synset(ss);
        }
    // (Asked only of a word some sense writes with a capital.)
    std::optional<bool> a_given_name;
    const auto small_after = [&](int i) {
        if (!a_given_name) {
            std::string capitalised = word;
            if (!capitalised.empty())
                capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
            a_given_name = grammar_given_name(capitalised);
        }
        // (Unless a sense written small after it is an animal, which is what a film means by the word:
        // "the ram", the sheep, not one born under Aries.)
        for (int j = i + 1; j < idx->off_cnt; ++j)
            if (said_small[static_cast<std::size_t>(j)])
                if (const Chain c = chain_of(idx->offset[j]); c.living && !c.person && !c.instance)
                    return true;
        if (*a_given_name) return false;
        for (int j = i + 1; j < idx->off_cnt; ++j)
            if (written_small[static_cast<std::size_t>(j)]) return true;
        return false;
    };
    // (Whether some sense that is a person has the word as its own first name: "cutter", one whose work is
    // cutting.)
    std::optional<bool> person_named;
    const auto person_by_name = [&] {
        if (!person_named) {
            person_named = false;
            for (int i = 0; i < idx->off_cnt && !*person_named; ++i)
                if (const Chain o = chain_of(idx->offset[i]);
                    o.person && !o.own.empty() && o.own.front() == e.base)
                    person_named = true;
        }
        return *person_named;
    };
    for (int i = 0; i < idx->off_cnt; ++i) {
        Chain c = chain_of(idx->offset[i]);
        // Senses counted alike in tagged texts ("hive": the crowd and the bees' box, once each) are as
        // usual as each other: their order says nothing either.
        // (So are senses the texts counted once or twice at most: "caravan", the procession once.)
        const int count = told[static_cast<std::size_t>(i)];
        const bool untold =
            idx->tagged_cnt == 0 || (i > 0 && count >= first_count) || (i > 0 && first_count <= 2);
        // A made thing counted a third as often as the usual sense, where that is no thing one films, is a
        // sense a film's words mean as often ("the table": the furniture, not the rows of figures).
        const bool counted = i > 0 && count > 0 && 3 * count >= first_count;
        e.lemmas.insert(e.lemmas.end(), c.lemmas.begin(), c.lemmas.end());
        if (c.instance && i + 1 < idx->off_cnt) continue;
        if (!written_small[static_cast<std::size_t>(i)] && small_after(i)) continue;
        if (letters_only[static_cast<std::size_t>(i)] && i + 1 < idx->off_cnt &&
            std::any_of(written_small.begin() + i + 1, written_small.end(), [](bool b) { return b; }))
            continue;
        if (c.instance) e.proper = true;
        if (c.instance && !usual) e.usual_proper = true;
        if (!usual) {
            e.filmable = c.filmable;
            e.abstract = c.abstract;
            e.group = std::find(c.kinds.begin(), c.kinds.end(), "group") != c.kinds.end();
            e.natural = std::any_of(c.kinds.begin(), c.kinds.end(), of_the_land);
            e.creature = c.living || c.person;
            person = c.person;
            for (const std::string& k : c.kinds) {
                if (k == "attribute") quality = true;
                if (k == "matter" || k == "substance") stuff = true;
                // (Not a metal, which is as much a thing one films: "two copper stills", not the policemen.)
                if (k == "substance" && !metal) substance = true;
                if (k == "metallic element" || k == "metal" || k == "alloy") {
                    metal = true;
                    substance = false;
                }
            }
            e.kinds = c.kinds;
            e.synonyms = c.own;
            made_usual = c.made;
            food = c.food;
            shape = std::find(c.kinds.begin(), c.kinds.end(), "shape") != c.kinds.end();
            for (int j = 1; j < idx->off_cnt && shape; ++j)
                for (const std::string& k : chain_of(idx->offset[j]).kinds)
                    if (k == "geographical area" || k == "way") shape = false;
            usual = true;
            // (Senses that are proper names said first do not count: "miller", after the bandleader.)
            worker_first = std::find(c.kinds.begin(), c.kinds.end(), "worker") != c.kinds.end();
        } else if (!e.filmable && !made_usual && !e.synonyms.empty() && e.synonyms.front() != e.base &&
                   std::find(e.kinds.begin(), e.kinds.end(), "body part") != e.kinds.end() &&
                   !c.own.empty() && c.own.front() == e.base && (c.filmable || c.made) && !c.living &&
                   !c.instance) {
            // A part of a body the word names only for short, where the word is the lexicon's own name of a
            // made thing ("the lid": an eyelid to the lexicon first, the lid of a box by its own name).
            e.filmable = c.filmable;
            e.abstract = false;
            made_usual = c.made;
            e.synonyms = c.own;
            e.kinds = c.kinds;
        } else {
            // A person's sense of such a word is mostly a figure of speech ("a flake"), so only creatures
            // win; not over a colour or another quality, which is said in the singular ("the blue": the
            // colour, not the butterfly; "the fawns": the deer). (A word made to name one who does a thing,
            // whose first sense is one who works at it, names the worker: "weaver", not the bird.)
            // (Nor past a sense before it that is a pit dug: "the quarry is quiet now", not the hunted;
            // which is the place, as the land is.)
            if (idx->tagged_cnt == 0 && person && !agent && !dug_before && !c.instance &&
                std::find(c.kinds.begin(), c.kinds.end(), "excavation") != c.kinds.end()) {
                e.creature = e.filmable = person = false;
                e.natural = dug_before = true;
                std::swap(e.kinds, c.kinds);
            } else if (idx->tagged_cnt == 0 && person && !e.synonyms.empty() &&
                       e.synonyms.front() != e.base && !c.own.empty() && c.own.front() == e.base &&
                       c.filmable && !c.living && !c.person && !c.instance && !person_by_name()) {
                // ... nor a person the word names only as another word's like, where the word is the
                // lexicon's own name of a made thing ("the trailer": the one a tractor pulls, not a dawdler;
                // but "the cutters", one whose work is cutting, by that name too).
                std::swap(e.kinds, c.kinds);  // (the person it was stays among its other senses)
                e.synonyms = c.own;
                e.creature = person = false;
                e.abstract = false;
                made_usual = c.made;
            } else if (idx->tagged_cnt == 0 && person && !(agent && worker_first) && c.living && !c.person &&
                       !c.instance && !dug_before) {
                // ... nor a person, where the word names an animal too ("gull": the bird, not the dupe).
                std::swap(e.kinds, c.kinds);  // (the person it was stays among its other senses)
                person = false;
            } else if (!e.creature && c.person && !c.instance &&
                       (((idx->tagged_cnt == 0 || substance ||
                          (e.abstract && !e.filmable && count > 0 && count >= first_count)) &&
                         agent) ||
                        (substance && !e.filmable && !made_usual &&
                         std::find(c.kinds.begin(), c.kinds.end(), "worker") != c.kinds.end()))) {
                // (Also over a substance, however counted: "the builders", not what is put in soap; or one at
                // work over a stuff one cannot film, whatever the word: "the cox", not the enzyme; not "the
                // pages", which are paper.)
                e.filmable = e.creature = person = true;
                e.abstract = false;
                e.natural = false;
                std::swap(e.kinds, c.kinds);
            } else if ((idx->tagged_cnt == 0 || e.abstract) && !e.filmable && c.living && !c.person &&
                       !c.instance && (!quality || plural) && !dug_before) {
                e.filmable = true;
                e.abstract = false;
                e.creature = true;
                std::swap(e.kinds, c.kinds);
            } else if (food && !e.filmable && c.living && !c.person && !c.instance) {
                // A creature is what its meat is named for ("the chickens", "the herring").
                e.filmable = e.creature = true;
                e.abstract = false;
                made_usual = food = false;
                std::swap(e.kinds, c.kinds);
            } else if (shape && !quantity && !e.filmable && c.filmable && !c.living && !c.person &&
                       !c.instance) {
                // A shape's word names a made thing of that shape too ("the wedges ring"), unless it names a
                // place as well ("the square").
                e.filmable = true;
                e.abstract = false;
                std::swap(e.kinds, c.kinds);
            } else if ((untold || counted) && e.abstract && !e.filmable && c.filmable && !c.person &&
                       !c.instance &&
                       // (A fungus only by its usual name: "the lichen" grows over the ground, as moss.)
                       std::find(c.kinds.begin(), c.kinds.end(), "fungus") == c.kinds.end()) {
                // Nor a crowd or an idea when the word names a made thing too ("hive": the bees' box).
                e.filmable = true;
                e.abstract = false;
                std::swap(e.kinds, c.kinds);
            } else if (!e.filmable && !made_usual && !e.creature && !e.kinds.empty() &&
                       ((untold || counted) || (e.kinds.front() == "space" && count > 0)) &&
                       (e.kinds.front() == "position" || e.kinds.front() == "space") && c.filmable &&
                       !c.living && !c.person && !c.instance && !c.kinds.empty() &&
                       c.kinds.front() != "military installation" &&
                       std::find(c.kinds.begin(), c.kinds.end(),
                                 e.kinds.front() == "space" ? "furniture" : "device") != c.kinds.end()) {
                // Nor a place where one stands, before a made thing that stands there: "orange posts mark
                // out the course"; nor a space kept for sitting, before what one sits on, however seldom the
                // texts use that sense: "forty seats".
                e.filmable = true;
                e.natural = false;
                std::swap(e.kinds, c.kinds);
            } else if (counted && e.abstract && e.group && !e.filmable && !made_usual && !c.abstract &&
                       !c.living && !c.person && !c.instance &&
                       std::find(c.kinds.begin(), c.kinds.end(), "plant part") != c.kinds.end()) {
                // Nor a body of people where the word names a part of a plant as often: "the branches
                // bend", of a tree, not of a bank.
                e.abstract = e.group = false;
                e.natural = true;
                std::swap(e.kinds, c.kinds);
            } else if ((((untold || counted) && shape) || idx->tagged_cnt == 0) && e.abstract &&
                       !e.filmable && !made_usual && c.food && !c.person && !c.instance) {
                // So with what is eaten, before a shape of it ("the doughnuts", not rings), or before any
                // idea where no sense was counted ("the stew", not a fret).
                e.abstract = false;
                made_usual = food = true;
                std::swap(e.kinds, c.kinds);
            }
            // (A shape that is also a small amount of a liquid is that, before any made thing: "drops of
            // rain", not the theatre's curtain.)
            if (shape && std::find(c.kinds.begin(), c.kinds.end(), "indefinite quantity") != c.kinds.end())
                quantity = true;
            // (Or, where no sense is a thing one films by its kind, something built: "the dome turns".)
            if (shape && !e.filmable && shape_built.empty() && !c.living && !c.person && !c.instance &&
                std::find(c.kinds.begin(), c.kinds.end(), "structure") != c.kinds.end() &&
                std::find(c.kinds.begin(), c.kinds.end(), "body part") == c.kinds.end())
                shape_built = c.kinds;
            // Not for a word whose usual sense is a place or a natural thing ("bay", not the horse).
            if (!e.creature && !e.natural && c.living && !c.instance && e.animal_kinds.empty()) e.animal_kinds = c.kinds;
            // A made thing another sense names, by a word of its own ("tug": the tugboat).
            if (c.filmable && !c.living && !c.person && !c.instance)
                for (const std::string& o : c.own)
                    if (o != word && o.find(' ') == std::string::npos) {
                        const auto nearest = c.kinds.begin() + std::min<std::ptrdiff_t>(2, std::ssize(c.kinds));
                        e.made_senses.push_back({o, std::vector<std::string>(c.kinds.begin(), nearest)});
                        break;
                    }
            for (std::string& k : c.kinds)
                if (std::find(e.other_kinds.begin(), e.other_kinds.end(), k) == e.other_kinds.end())
                    e.other_kinds.push_back(std::move(k));
        }
    }
    if (shape && !e.filmable && !shape_built.empty()) {
        e.filmable = true;
        e.abstract = false;
        e.kinds = shape_built;
    }
    // A made thing of no kind above is the thing, unless some sense of the word is of the land or a plant
    // ("the pools", "the trunks" of the oaks, "the surface"); a sense that is only an area ("a block" of a
    // town) is no such thing.
    if (!e.filmable && made_usual && !e.natural) {
        bool of_nature = false;
        for (int i = 0; i < idx->off_cnt && !of_nature; ++i) {
            const Chain c = chain_of(idx->offset[i]);
            // (A proper name's sense is some one place, not what the word names: "tyre", not Tyre.)
            if (c.instance || (!c.kinds.empty() && c.kinds.front() == "area")) continue;
            // (Nor a sense the tagged texts never use, where they use the usual one: "the sink", not a
            // sinkhole; but see the spray and the colour below.)
            const bool air_or_look = std::find(c.kinds.begin(), c.kinds.end(), "vapor") != c.kinds.end() ||
                                     (!c.kinds.empty() && c.kinds.front() == "visual property");
            if (i > 0 && first_count > 0 && told[static_cast<std::size_t>(i)] == 0 && !air_or_look) continue;
            // (Nor is a creature's coat of the land: "the wool", "a hide"; nor a likeness of the made thing
            // laid over something, "a blanket of snow".)
            if (std::find(c.kinds.begin(), c.kinds.end(), "body covering") != c.kinds.end() ||
                (i > 0 && !c.kinds.empty() && c.kinds.front() == "covering"))
                continue;
            // (Nor a stone laid as the ground one walks on: "the cobbles", "a flagstone"; nor a stuff that is
            // water in the air too, "the spray" off the waves, or what is a look itself, "the colour" of the
            // sky, however seldom the texts use that sense; not a colour a stuff has, "gold", "charcoal".)
            for (const std::string& k : c.kinds)
                if (of_the_land(k) || k == "plant part" || k == "paving stone" || k == "paving")
                    of_nature = true;
            if (air_or_look) of_nature = true;
        }
        if (!of_nature) e.filmable = e.weakly_made = true;
    }
    e.mass = (stuff || quality) && !plural;
    // The wholes each sense is a part of.
    bool first_sense = true;
    // (And whether every sense writes the word with a capital: "Daniel" is a name, though a sense is a
    // judge. A proper name's sense always does.)
    e.capital_only = idx->off_cnt > 0;
    for (int i = 0; i < idx->off_cnt; ++i) {
        const Chain c = chain_of(idx->offset[i]);
        if (c.instance) continue;
        std::vector<std::string> wholes;
        if (said_small[static_cast<std::size_t>(i)]) e.capital_only = false;
        if (SynsetPtr ss = read_synset(NOUN, idx->offset[i], nullptr)) {
            for (int j = 0; j < ss->ptrcount; ++j)
                if (ss->ptrtyp[j] == ISPARTPTR)
                    if (SynsetPtr whole = read_synset(NOUN, ss->ptroff[j], nullptr)) {
                        for (int w = 0; w < whole->wcount; ++w)
                            wholes.push_back(lower_ascii(spaced(whole->words[w])));
                        free_synset(whole);
                        // A part of a made thing one moves or handles is a thing one films too ("the clock
                        // faces", "the handle"), not one of a building's (a floor, a wall: the place).
                        if (first_sense && !e.filmable && !e.natural && !e.abstract && !e.mass) {
                            const Chain of = chain_of(ss->ptroff[j]);
                            if (of.filmable && !of.living && !of.person &&
                                std::find(of.kinds.begin(), of.kinds.end(), "instrumentality") !=
                                    of.kinds.end())
                                e.filmable = true;
                        }
                    }
            free_synset(ss);
        }
        if (first_sense)
            e.usual_wholes = std::move(wholes);
        else if (!wholes.empty() && (c.filmable || c.made) && !c.living && !c.person)
            e.part_senses.push_back(
                {lower_ascii(spaced(idx->wd)) + "#" + std::to_string(i + 1), std::move(wholes)});
        first_sense = false;
    }
    return e;
}

Entry look_up_locked(const std::string& key);

// A word the lexicon lacks that runs a noun before a creature's or a made thing's name ("postwoman",
// "cheesemakers", "boatbuilder") names one of that kind, by the whole word.
Entry closed_compound(const std::string& w) {
    if (w.size() < 7 || !std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return {};
    for (std::size_t cut = 3; cut + 3 <= w.size(); ++cut) {
        std::string front = w.substr(0, cut);
        IndexPtr f = index_lookup(front.data(), NOUN);
        if (!f) continue;
        free_index(f);
        Entry tail = look_up_locked(w.substr(cut));
        if (!tail.known || tail.proper) continue;
        // (Not a plant's, nor one who does what a plant's name says: "treecreeper" is a bird.)
        const auto of_kind = [&](const char* k) {
            return std::find(tail.kinds.begin(), tail.kinds.end(), k) != tail.kinds.end();
        };
        if (of_kind("plant") || of_kind("vascular plant")) return {};
        // One who does a thing is the tail's sense that is a person, where another is usual.
        const bool agent = w.ends_with("er") || w.ends_with("or") || w.ends_with("man") || w.ends_with("men");
        if (agent && !tail.creature)
            for (int k = 2; k < 12; ++k) {
                Entry one = look_up_locked(tail.base + "#" + std::to_string(k));
                if (!one.known) break;
                if (std::find(one.kinds.begin(), one.kinds.end(), "person") != one.kinds.end()) {
                    one.plural = tail.plural;
                    tail = std::move(one);
                    break;
                }
            }
        // ("showground", "mudflat": a stretch of land where its last word is one; "firecrest", of a word
        // that only marks a place, may be a bird.)
        const bool of_other_kind =
            std::find(tail.other_kinds.begin(), tail.other_kinds.end(), "location") != tail.other_kinds.end();
        const bool unfilmable = !tail.filmable && !tail.creature && !agent && w.size() - cut >= 4 &&
                                (of_kind("land") || of_kind("geographical area") || of_kind("tract") ||
                                 (tail.kinds.empty() && of_other_kind));
        if (!(tail.creature && (of_kind("animal") || of_kind("person"))) &&
            !(tail.filmable && !tail.creature && !tail.natural && !tail.weakly_made) && !unfilmable)
            return {};
        tail.base = front + tail.base;
        tail.synonyms = {tail.base};
        tail.made_senses.clear();
        tail.part_senses.clear();
        return tail;
    }
    return {};
}

Entry look_up_locked(const std::string& key) {
    // One sense alone: "hand#8".
    if (const auto hash = key.find('#'); hash != std::string::npos) {
        std::string w = joined(key.substr(0, hash));
        const int n = std::atoi(key.c_str() + hash + 1);
        IndexPtr idx = index_lookup(w.data(), NOUN);
        if (!idx) return {};
        Entry e;
        if (n >= 1 && n <= idx->off_cnt) {
            Index one = *idx;
            unsigned long off = idx->offset[n - 1];
            one.offset = &off;
            one.off_cnt = 1;
            one.tagged_cnt = 0;
            e = entry_of(&one, false);
            e.part_senses.clear();
        }
        free_index(idx);
        return e;
    }
    // English's plural of "person", which the lexicon files as a word of its own for a nation.
    if (key == "people") {
        Entry e = look_up_locked("person");
        e.plural = true;
        return e;
    }
    std::string w = joined(key);
    IndexPtr exact = index_lookup(w.data(), NOUN);
    // A phrase the lexicon writes as one word or with a hyphen ("salt pan": "saltpan"); not where its last
    // word names a creature, whose sorts the lexicon writes apart ("silver fish" is no "silverfish").
    auto creature_head = [&] {
        std::string last = w.substr(w.rfind('_') + 1);
        IndexPtr h = index_lookup(last.data(), NOUN);
        if (!h)
            if (const char* m = lexicon_base(last, NOUN)) {
                std::string b = m;
                h = index_lookup(b.data(), NOUN);
            }
        if (!h) return false;
        Entry he = entry_of(h, false);
        free_index(h);
        return he.creature;
    };
    // (Nor where the phrase's plural is of a phrase the lexicon has as written: "walking sticks" are walking
    // sticks, not the insect it also writes as one word.)
    const auto plural_of_phrase = [&] {
        for (std::string b : lexicon_bases(w, NOUN))
            if (b != w)
                if (IndexPtr found = index_lookup(b.data(), NOUN)) {
                    free_index(found);
                    return true;
                }
        return false;
    };
    if (!exact && w.find('_') != std::string::npos && !creature_head() && !plural_of_phrase()) {
        for (char sep : {'\0', '-'}) {
            std::string other;
            for (char c : w) {
                if (c != '_') other += c;
                else if (sep) other += sep;
            }
            std::string base_of = other;
            if (const char* m = lexicon_base(other, NOUN)) base_of = m;
            if (IndexPtr found = index_lookup(other.data(), NOUN)) {
                exact = found;
                break;
            }
            if (base_of != other)
                if (IndexPtr found = index_lookup(base_of.data(), NOUN)) {
                    Entry e = entry_of(found, true);
                    free_index(found);
                    return e;
                }
        }
    }
    // The lexicon's own rules and exception lists give the base form ("geese": "goose").
    // (Of two, not one the lexicon has only as a name: "bunches" is of "bunch", not of Ralph Bunche.)
    IndexPtr base = nullptr;
    for (std::string b : lexicon_bases(w, NOUN)) {
        if (b == w) continue;
        IndexPtr found = index_lookup(b.data(), NOUN);
        if (!found) continue;
        bool names_only = true;
        for (int i = 0; i < found->off_cnt && names_only; ++i)
            names_only = chain_of(found->offset[i]).instance;
        if (base && names_only) {
            free_index(found);
            continue;
        }
        if (base) free_index(base);
        base = found;
        if (!names_only) break;
    }
    Entry e;
    if (exact && base) {
        // A plural that is a word of its own too ("crabs" an infestation, "arms" weapons): the plural's
        // reading wins where the word's own is a proper name or nothing one can film.
        Entry own = entry_of(exact, false), of_base = entry_of(base, true);
        // So does a plural whose own sense is a sort its singular is a kind of ("oxen" the cattle, of "ox").
        bool sort_of_base = std::any_of(own.synonyms.begin(), own.synonyms.end(), [&](const std::string& w) {
            return w != own.base && std::find(of_base.kinds.begin(), of_base.kinds.end(), w) != of_base.kinds.end();
        });
        bool plural_wins =
            own.proper || (of_base.filmable && !own.filmable) || sort_of_base ||
            (own.weakly_made && (!of_base.weakly_made || of_base.filmable)) ||
            // (And those who do a thing, over a place where it is done: "the cleaners arrive".)
            (of_base.creature && !own.creature && agent_ending(of_base.base));
        e = plural_wins ? of_base : own;
        e.part = own.part || of_base.part;
        // (Its word is the singular's, whichever sense wins, where they are things of a sort: "the stalls"
        // are stalls; "the bellows" is no bellow.)
        const bool of_a_sort = std::any_of(own.kinds.begin(), own.kinds.end(), [&](const std::string& k) {
            return std::find(of_base.kinds.begin(), of_base.kinds.end(), k) != of_base.kinds.end() ||
                   std::find(of_base.other_kinds.begin(), of_base.other_kinds.end(), k) !=
                       of_base.other_kinds.end();
        });
        // (Or where the plural's own sense is one the tagged texts never use, and the singular's are used:
        // "the bones go into a bin" are bones, not the instrument.)
        const bool own_rare = exact->tagged_cnt == 0 && base->tagged_cnt >= 2;
        if (!plural_wins && !own.proper && own.filmable && (of_a_sort || own_rare)) {
            e.base = of_base.base;
            e.plural = true;
        }
    } else if (exact) {
        e = entry_of(exact, false);
    } else if (base) {
        e = entry_of(base, true);
    }
    if (exact) free_index(exact);
    if (base) free_index(base);
    if (!e.known) e = closed_compound(w);
    return e;
}

}  // namespace

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

const Entry& look_up(std::string_view noun) {
    static std::mutex cache_lock;
    static std::unordered_map<std::string, Entry> cache;
    std::string key = lower_ascii(noun);
    {
        std::lock_guard<std::mutex> g(cache_lock);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    Entry e;
    if (wn_ready() && !key.empty() && key.size() < 200) {
        std::lock_guard<std::mutex> g(wn_lock());
        e = look_up_locked(key);
        // A British spelling whose usual sense the lexicon takes from rarer uses ("mould": soil) means what
        // the American one usually does ("mold": a container), where that is one of its own senses.
        if (const std::size_t ou = key.find("ou"); e.known && !e.filmable && ou != std::string::npos) {
            std::string american = key;
            american.erase(ou + 1, 1);
            Entry a = look_up_locked(american);
            if (a.known && a.filmable && !a.kinds.empty() &&
                std::find(e.other_kinds.begin(), e.other_kinds.end(), a.kinds.front()) !=
                    e.other_kinds.end()) {
                const std::string base = e.base;
                const bool plural = e.plural;
                e = std::move(a);
                e.base = base;
                e.plural = plural;
            }
        }
        // A signal the lexicon defines as a thing one films ("buoy": a float attached by rope to the seabed)
        // is that thing; a film shows the buoy, not what it tells.
        if (e.known && !e.filmable && !e.creature &&
            std::find(e.kinds.begin(), e.kinds.end(), "signal") != e.kinds.end()) {
            std::string w = joined(e.base);
            if (IndexPtr idx = noun_index(w)) {
                std::string gloss;
                if (SynsetPtr ss = read_synset(NOUN, idx->offset[0], nullptr)) {
                    if (ss->defn) gloss = ss->defn;
                    free_synset(ss);
                }
                free_index(idx);
                // (The definition's first thing after its article, past words of what sort: "a float".)
                const std::vector<std::string> ws = kv::re::findall("[a-z-]+|[;,(]", gloss);
                for (std::size_t i = 0; i + 1 < ws.size(); ++i) {
                    if (ws[i] != "a" && ws[i] != "an") continue;
                    for (std::size_t j = i + 1; j < ws.size() && j <= i + 3; ++j) {
                        if (ws[j] == ";" || ws[j] == "," || ws[j] == "(") break;
                        if (ws[j] == e.base) break;
                        const Entry head = look_up_locked(ws[j]);
                        if (!head.known || head.abstract) continue;
                        if (head.filmable && !head.creature && !head.natural) {
                            e.filmable = true;
                            e.abstract = false;
                            e.kinds.insert(e.kinds.begin(), head.kinds.begin(), head.kinds.end());
                            e.kinds.insert(e.kinds.begin(), head.base);
                        }
                        break;
                    }
                    break;
                }
            }
        }
        // "Café", "cafés": a word written with its marks, which the lexicon has without them; it keeps them.
        if (!e.known &&
            std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            if (const std::string plain = kv::text::strip_marks(key); plain != key)
                if (Entry p = look_up_locked(plain); p.known) {
                    // (The base form with the marks of the word as written: "châteaux", "château".)
                    const std::u32string written = kv::text::to_code_points(key),
                                         bare = kv::text::to_code_points(plain),
                                         base = kv::text::to_code_points(p.base);
                    if (written.size() == bare.size() && bare.starts_with(base))
                        p.base =
                            kv::text::from_code_points(std::u32string_view(written).substr(0, base.size()));
                    e = std::move(p);
                }
        // "Great-grandfather", "great-aunts": a generation further off of the kin the rest names.
        if (!e.known && key.starts_with("great-") && key.size() > 6) {
            Entry rest = look_up_locked(key.substr(6));
            if (rest.known &&
                std::find(rest.kinds.begin(), rest.kinds.end(), "relative") != rest.kinds.end()) {
                rest.base = "great-" + rest.base;
                e = std::move(rest);
            }
        }
    }
    std::lock_guard<std::mutex> g(cache_lock);
    return cache.emplace(key, std::move(e)).first->second;
}

bool lexicon_ready() { return wn_ready(); }

std::string stem_of(std::string_view word) {
    // The words every gloss and every sentence is full of, which tell no sense from another.
    static const std::set<std::string, std::less<>> common{
        "the",   "and",    "for",  "that",    "with",  "from",       "this",      "which",   "who",
        "whom",  "whose",  "what", "when",    "where", "while",      "into",      "onto",    "over",
        "under", "than",   "then", "there",   "their", "they",       "them",      "its",     "his",
        "her",   "she",    "him",  "you",     "your",  "are",        "was",       "were",    "been",
        "being", "has",    "have", "had",     "not",   "but",        "all",       "any",     "some",
        "one",   "two",    "each", "other",   "such",  "very",       "more",      "most",    "only",
        "also",  "used",   "use",  "usually", "often", "especially", "something", "someone", "person",
        "thing", "things", "part", "kind",    "form",  "make",       "made",      "having",  "small",
        "large", "can",    "may",  "will",    "would", "could",      "out",       "about",   "like",
        "way",   "time",   "act",  "state"};
    std::string w = lower_ascii(word);
    if (w.size() < 3 || common.count(w)) return "";
    const auto cut = [&](std::string_view end, std::size_t keep) {
        if (w.size() >= end.size() + keep && w.ends_with(end)) {
            w.resize(w.size() - end.size());
            return true;
        }
        return false;
    };
    if (!cut("ing", 4) && !cut("ed", 4) && !cut("es", 4) && !w.ends_with("ss")) cut("s", 3);
    return w;
}

const std::vector<Told>& senses_told(std::string_view noun) {
    static std::mutex cache_lock;
    static std::unordered_map<std::string, std::vector<Told>> cache;
    const std::string key = lower_ascii(noun);
    {
        std::lock_guard<std::mutex> g(cache_lock);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    std::vector<Told> out;
    const auto add_words = [](std::vector<std::string>& to, std::string_view text) {
        std::string w;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const char c = i < text.size() ? text[i] : ' ';
            if (std::isalpha(static_cast<unsigned char>(c))) {
                w += c;
                continue;
            }
            if (std::string st = stem_of(w); !st.empty() && std::find(to.begin(), to.end(), st) == to.end())
                to.push_back(std::move(st));
            w.clear();
        }
    };
    if (wn_ready() && !key.empty() && key.size() < 200) {
        std::lock_guard<std::mutex> g(wn_lock());
        std::string w = joined(key);
        IndexPtr idx = noun_index(w);
        for (int i = 0; idx && i < idx->off_cnt; ++i) {
            Told t;
            t.key = lower_ascii(spaced(idx->wd)) + "#" + std::to_string(i + 1);
            std::vector<unsigned long> level{idx->offset[i]};
            for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
                std::vector<unsigned long> up;
                for (unsigned long off : level) {
                    SynsetPtr ss = read_synset(NOUN, static_cast<long>(off), nullptr);
                    if (!ss) continue;
                    for (int k = 0; k < ss->wcount; ++k) add_words(t.stems, spaced(ss->words[k]));
                    if (depth == 0 && ss->defn) {
                        std::string_view gloss = ss->defn;
                        if (const std::size_t quote = gloss.find('"'); quote != std::string_view::npos)
                            gloss = gloss.substr(0, quote);
                        add_words(t.gloss, gloss);
                    }
                    for (int k = 0; k < ss->ptrcount; ++k)
                        if (ss->ptrtyp[k] == HYPERPTR)
                            up.push_back(static_cast<unsigned long>(ss->ptroff[k]));
                    free_synset(ss);
                }
                level = std::move(up);
            }
            // The word itself tells nothing: every sense has it.
            const std::string self = stem_of(key);
            std::erase(t.stems, self);
            // (The gloss's own words only: those its kinds already tell are counted there.)
            std::erase_if(t.gloss, [&](const std::string& st) {
                return st == self || std::find(t.stems.begin(), t.stems.end(), st) != t.stems.end();
            });
            out.push_back(std::move(t));
        }
        if (idx) free_index(idx);
    }
    std::lock_guard<std::mutex> g(cache_lock);
    return cache.emplace(key, std::move(out)).first->second;
}

namespace {

// One yes-or-no question to the lexicon, asked once per key: `ask` runs under the lexicon's lock.
template <class Value, class Ask>
Value asked_once(std::unordered_map<std::string, Value>& cache, std::mutex& cache_lock,
                 const std::string& key, Ask ask) {
    {
        std::lock_guard<std::mutex> g(cache_lock);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    Value found{};
    if (wn_ready() && !key.empty() && key.size() < 200) {
        std::lock_guard<std::mutex> g(wn_lock());
        found = ask(std::string(key));
    }
    std::lock_guard<std::mutex> g(cache_lock);
    cache.emplace(key, found);
    return found;
}

// The word is in the lexicon's index for `pos`: as it is (`as_is`), or by a base form its morphology finds.
bool indexed(std::string key, int pos, bool as_is, bool by_base) {
    if (as_is)
        if (IndexPtr idx = index_lookup(key.data(), pos)) {
            free_index(idx);
            return true;
        }
    if (by_base)
        if (const char* m = lexicon_base(key, pos)) {
            std::string base = m;
            if (IndexPtr idx = index_lookup(base.data(), pos)) {
                free_index(idx);
                return true;
            }
        }
    return false;
}

}  // namespace

bool verb_form(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) { return indexed(key, VERB, false, true); });
}

bool verb_word(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) { return indexed(key, VERB, true, true); });
}

bool verb_base(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word),
                      [](std::string key) { return indexed(key, VERB, true, false); });
}

namespace {
// The lexicon's files of a verb's senses, in its order ("verb.weather", "verb.body"); "" for a sense it
// cannot read.
std::vector<std::string> verb_files(const std::string& key) {
    std::string base = key;
    if (const char* b = lexicon_base(key, VERB)) base = b;
    std::vector<std::string> files;
    IndexPtr idx = index_lookup(base.data(), VERB);
    if (!idx) return files;
    for (int i = 0; i < idx->off_cnt; ++i) {
        SynsetPtr ss = read_synset(VERB, idx->offset[i], nullptr);
        files.emplace_back(ss && ss->fnum >= 0 ? lexfiles[ss->fnum] : "");
        if (ss) free_synset(ss);
    }
    free_index(idx);
    return files;
}

// The lexicon's file of the verb's usual sense ("verb.weather"); "" for a word it has as no verb.
std::string usual_verb_file(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, std::string> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) {
        const std::vector<std::string> files = verb_files(key);
        return files.empty() ? std::string() : files.front();
    });
}
}  // namespace

bool weather_verb(std::string_view word) {
    return usual_verb_file(word) == "verb.weather";
}

bool motion_verb(std::string_view word) {
    return usual_verb_file(word) == "verb.motion";
}

int sex_in_gloss(std::string_view noun) {
    static std::mutex m;
    static std::unordered_map<std::string, int> cache;
    return asked_once(cache, m, lower_ascii(noun), [](std::string key) {
        std::string w = joined(key);
        IndexPtr idx = noun_index(w);
        if (!idx) return 0;
        std::string gloss;
        // (Of the usual sense: the first that is no proper name, "drake" the bird, not the admiral.)
        int usual = 0;
        while (usual + 1 < idx->off_cnt && chain_of(idx->offset[usual]).instance) ++usual;
        if (idx->off_cnt > 0)
            if (SynsetPtr ss = read_synset(NOUN, static_cast<long>(idx->offset[usual]), nullptr)) {
                if (ss->defn) gloss = ss->defn;
                free_synset(ss);
            }
        free_index(idx);
        // (The definition itself: not its examples, nor what is said after a semicolon.)
        gloss = gloss.substr(0, std::min(gloss.find(';'), gloss.find('"')));
        static const std::set<std::string, std::less<>> male{
            "male", "man", "men", "son", "brother", "husband", "father", "king", "boy", "prince", "lord"};
        static const std::set<std::string, std::less<>> female{"female", "woman", "women",   "daughter",
                                                               "sister", "wife",  "mother",  "queen",
                                                               "girl",   "lady",  "princess"};
        const std::vector<std::string> words = kv::re::findall("[a-z]+", lower_ascii(gloss));
        // (Where it opens the definition, which says what the thing is: not "domesticated by man".)
        for (std::size_t i = 0; i < words.size() && i < 4; ++i) {
            const int sex = male.count(words[i]) ? 1 : female.count(words[i]) ? -1 : 0;
            if (sex == 0) continue;
            // ("A father or mother": either.)
            if (i + 2 < words.size() && words[i + 1] == "or" && (sex > 0 ? female : male).count(words[i + 2]))
                return 0;
            return sex;
        }
        return 0;
    });
}

bool living_verb(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) {
        // (Not one some sense of which the weather does: "the chimney smokes".)
        const std::vector<std::string> files = verb_files(key);
        return !files.empty() && (files.front() == "verb.consumption" || files.front() == "verb.body") &&
               std::find(files.begin(), files.end(), "verb.weather") == files.end();
    });
}

bool telling_verb(std::string_view word) {
    return usual_verb_file(word) == "verb.communication";
}

bool thinking_verb(std::string_view word) {
    return usual_verb_file(word) == "verb.cognition";
}

bool adjective(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) { return indexed(key, ADJ, true, false); });
}

bool adjective_form(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word),
                      [](std::string key) { return indexed(key, ADJ, true, true); });
}

bool adverb(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word),
                      [](std::string key) { return indexed(key, ADV, true, false); });
}

namespace {

// What the adjective's usual sense is a value of ("dark": "light", "cold": "temperature"); empty for none.
std::string usual_attribute(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, std::string> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) -> std::string {
        IndexPtr idx = index_lookup(key.data(), ADJ);
        if (!idx) return "";
        const long usual = idx->off_cnt > 0 ? static_cast<long>(idx->offset[0]) : -1;
        free_index(idx);
        // What the adjective's usual sense says of a thing; a sense the lexicon files beside a head word
        // ("chilly" beside "cold") says it through that word.
        auto attribute = [](long off, long& head) {
            std::string said;
            head = -1;
            SynsetPtr ss = read_synset(ADJ, off, nullptr);
            if (!ss) return said;
            for (int i = 0; i < ss->ptrcount && said.empty(); ++i)
                if (ss->ptrtyp[i] == ATTRIBUTE) {
                    if (SynsetPtr of = read_synset(NOUN, ss->ptroff[i], nullptr)) {
                        if (of->wcount > 0) said = lower_ascii(spaced(of->words[0]));
                        free_synset(of);
                    }
                } else if (ss->ptrtyp[i] == SIMPTR && head < 0) {
                    head = ss->ptroff[i];
                }
            free_synset(ss);
            return said;
        };
        if (usual < 0) return "";
        long head = -1;
        std::string said = attribute(usual, head);
        if (said.empty() && head >= 0) said = attribute(head, head);
        return said;
    });
}

}  // namespace

bool of_the_surroundings(std::string_view word) {
    const std::string said = usual_attribute(word);
    return said == "light" || said == "luminosity" || said == "timing";
}

bool of_the_weather(std::string_view word) {
    const std::string said = usual_attribute(word);
    return said == "temperature" || said == "wetness";
}

bool of_a_measure(std::string_view word) {
    static const std::set<std::string, std::less<>> measures{"length", "size", "height", "stature", "width",
                                                             "weight", "age",  "depth",  "duration"};
    return measures.count(usual_attribute(word)) > 0;
}

namespace {

// How often the lexicon's tagged texts use the word in a part of speech; -1 where it lacks the word. (Asked
// under the lexicon's lock.)
int tagged_uses(const std::string& word, int pos) {
    IndexPtr idx = index_lookup(const_cast<char*>(word.c_str()), pos);
    if (!idx) return -1;
    int n = 0;
    for (int i = 1; i <= idx->tagged_cnt; ++i) n += std::max(0, GetTagcnt(idx, i));
    free_index(idx);
    return n;
}

}  // namespace

bool more_adjective_than_noun(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    // (So an adjective the lexicon has no noun for is one, though neither use was ever counted.)
    return asked_once(cache, m, lower_ascii(word),
                      [](std::string key) { return tagged_uses(key, ADJ) > tagged_uses(key, NOUN); });
}

bool more_modifier_than_verb(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) {
        // (A verb's form is counted by its base: "stretched" as "stretch".)
        int as_verb = tagged_uses(key, VERB);
        if (as_verb < 0)
            if (const char* base = morphstr(key.data(), VERB)) as_verb = tagged_uses(base, VERB);
        return std::max(tagged_uses(key, ADJ), tagged_uses(key, ADV)) > as_verb;
    });
}

bool more_noun_than_verb(std::string_view word) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(word), [](std::string key) {
        // (Each counted by its base: "ears" as "ear".)
        const char* noun = morphstr(key.data(), NOUN);
        const char* verb = morphstr(key.data(), VERB);
        return tagged_uses(noun ? std::string(noun) : key, NOUN) >
               tagged_uses(verb ? std::string(verb) : key, VERB);
    });
}

namespace {

// The frames the lexicon gives each sense of the verb's base that apply to the word itself, in the lexicon's
// order of senses (only the usual one where `usual_only`).
std::vector<std::vector<int>> verb_frames(const std::string& verb, bool usual_only) {
    const char* found = lexicon_base(verb, VERB);
    const std::string base = found ? std::string(found) : verb;
    IndexPtr idx = index_lookup(const_cast<char*>(base.c_str()), VERB);
    if (!idx) return {};
    std::vector<std::vector<int>> out;
    for (int i = 0; i < idx->off_cnt && (!usual_only || i == 0); ++i) {
        std::vector<int>& frames = out.emplace_back();
        if (SynsetPtr ss = read_synset(VERB, idx->offset[i], const_cast<char*>(base.c_str()))) {
            for (int f = 0; f < ss->fcount; ++f)
                if (ss->frmto[f] == 0 || ss->frmto[f] == ss->whichword) frames.push_back(ss->frmid[f]);
            free_synset(ss);
        }
    }
    free_index(idx);
    return out;
}

}  // namespace

bool acts_on_things_only(std::string_view verb) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(verb), [](std::string key) {
        // (Frames of the usual sense: "Somebody ----s something", "Something ----s something", and those
        // with somebody as what it acts on.)
        bool on_something = false, on_somebody = false;
        for (const std::vector<int>& frames : verb_frames(key, true))
            for (const int id : frames) {
                if (id == 8 || id == 11 || id == 15 || id == 16 || id == 19 || id == 21 || id == 31)
                    on_something = true;
                if (id == 9 || id == 10 || id == 14 || id == 17 || id == 18 || id == 20 || id == 24 ||
                    id == 25 || id == 30)
                    on_somebody = true;
            }
        return on_something && !on_somebody;
    });
}

bool said_with_adjective(std::string_view verb) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    return asked_once(cache, m, lower_ascii(verb), [](std::string key) {
        // The lexicon's verb frames "Somebody ----s Adjective" and "Something ----s Adjective/Noun", in any
        // sense of the verb's base.
        for (const std::vector<int>& frames : verb_frames(key, false))
            if (std::find(frames.begin(), frames.end(), 6) != frames.end() ||
                std::find(frames.begin(), frames.end(), 7) != frames.end())
                return true;
        return false;
    });
}

bool verb_phrase(std::string_view words) {
    static std::mutex m;
    static std::unordered_map<std::string, bool> cache;
    // The lexicon's morphology reads a phrase's first word in any form ("keeps_an_eye_on").
    return asked_once(cache, m, joined(lower_ascii(words)),
                      [](std::string key) { return key.find('_') != std::string::npos && indexed(key, VERB, true, true); });
}

std::string base_form(std::string_view noun) {
    const Entry& e = look_up(noun);
    return e.known ? e.base : lower_ascii(noun);
}

std::vector<std::string> kinds(std::string_view noun) { return look_up(noun).kinds; }

bool is_a(std::string_view noun, std::string_view kind) {
    const Entry& e = look_up(noun);
    std::string k = lower_ascii(kind);
    if (!e.known) return lower_ascii(noun) == k;
    const Entry& ke = look_up(k);
    std::string kb = ke.known ? ke.base : k;
    if (e.base == kb) return true;
    return std::find(e.kinds.begin(), e.kinds.end(), kb) != e.kinds.end() ||
           std::find(e.other_kinds.begin(), e.other_kinds.end(), kb) != e.other_kinds.end();
}

bool agent_ending(std::string_view word) {
    return word.ends_with("er") || word.ends_with("or") || word.ends_with("man") || word.ends_with("ist");
}

bool piece_of_a_whole(const std::vector<std::string>& kinds) {
    return kinds.size() == 2 && kinds[0] == "part" && kinds[1] == "thing";
}

bool filmable(std::string_view noun) {
    const Entry& e = look_up(noun);
    return !e.known || e.filmable;
}

bool known_noun(std::string_view noun) { return look_up(noun).known; }

}  // namespace kvbase::english
