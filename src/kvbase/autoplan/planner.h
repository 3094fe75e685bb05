#pragma once
// The table builder's working values and its inner rules: one planner object per plan. The phases fill the
// values in their fixed order and the rules read them as they stand when called, so nothing is shared between
// two plans and each may run on its own thread. Private to the planner and its tests.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kvbase/autoplan.h"
#include "kvbase/planner_text.h"
#include "kvbase/searches.h"
#include "kvbase/visual_words.h"
#include "kvbase/write_gates.h"

namespace kvbase::autoplan::detail {

using Words = std::vector<std::string>;
using StopSet = std::set<std::string, std::less<>>;

using planner_text::add_once;
using planner_text::has;

// The reading's value under `key` (null when absent), and that value as text ("" when absent or empty).
const Json& field(const Json* reading, std::string_view key);
std::string field_text(const Json* reading, std::string_view key);

class Planner {
  public:
    // The reading counts only as a record whose "place" is set; any other reading is none.
    Planner(const std::vector<std::string>& bodies, const write_gates::Shape& shape, std::string_view topic,
            long number, double wpm, const Json* reading, const english::Reading* english = nullptr);

    // ---- the phases, in the order a plan runs them ----
    void read_values();       // the reading's place, things, phrases, scenes and world
    void script_words();      // stopwords, counts, chunk frequencies, stem totals, the mention floor
    void script_character();  // the world, the era, the creature senses, pets and the ranked lists
    void places();            // the place anchor, the second place, the past and the place's signs
    void cards();        // the reading's place, the card windows, each card's subject, searches and record
    // The reading's search and thing of each sentence made to name what the sentence is about.
    void about_searches();
    // The reading of the script's English: the caller's, else the one read from the bodies.
    const english::Reading& english() const { return english_given_ ? *english_given_ : *english_own_; }
    // The reading's sentences of a chunk (1-based), in order; none for a chunk it does not hold.
    std::span<const english::Sentence> english_of(long chunk) const;
    // The things the sentences of chunks [start, end] are about, most sentences first (the first said of
    // equals first), each in the form the window says it; a window about nothing takes the things it names
    // that other sentences are about. `said_only` false: also those only a pronoun of the window stands for.
    Words about_terms(long start, long end, bool said_only = true) const;
    // The planner words of chunks [start, end], in order.
    Words window_words(long start, long end) const;
    // The form a thing's name is said in among `said`: the name itself when a word starts with its last word
    // ("mynas"), else with a word of that base form ("geese"); "" when none says it.
    static std::string said_as(const Words& said, const std::string& name);
    // The card windows moved so that each holds a sentence about a thing where the script allows it: a
    // window about nothing reaches on to the next chunk about something.
    std::vector<Window> about_windows(std::vector<Window> windows) const;
    // The class a thing some sentence is about takes by its name ("human" for a person or a made thing,
    // "creature" for any other), or "".
    std::string about_class(std::string_view w) const;
    void zones_table();  // the scenery zones
    bool rules_apply() const;  // the footage rules are made only for a script with a setting or an anchor
    void habitat_rules();      // the footage rules' words: what proves the place, and its habitat searches
    void ban_lists();   // the reject list's pieces: lands, climate, creatures, the cosmos, people and things
    void merge_bans();  // the reject list merged from its pieces, then cleaned
    void frees_and_hour();  // the film's own names freed, the lands it is not, its people, and its hour
    void rules_record();    // the footage rules record, its keys in their fixed order
    void chapters_table();  // the chapters
    void kit_table();       // the upload kit, proposed, then the reading's, then fitted to the profile
    bool keyword(std::string_view w) const;

    // ---- inner rules ----
    bool said_enough(std::string_view w) const;
    bool said_literally(std::string_view w) const;
    std::string vclass(std::string_view w) const;
    bool made_subject(std::string_view w) const;
    bool cosmos_far(std::string_view w) const;
    bool pet_creature(std::string_view w) const;
    std::string stem_of(std::string_view w) const;
    bool anchorable(std::string_view w) const;
    double rarity(std::string_view w) const;
    Words top_terms(long start, long end, std::size_t how_many) const;
    Words top_visual(long start, long end, std::size_t how_many) const;
    Words window_phrases(long start, long end, std::size_t limit = 4) const;
    bool _past_sign(std::string_view w) const;
    std::string window_person(long start, long end) const;
    std::string window_living_person(long start, long end) const;
    std::string kind_word(std::string_view head) const;
    Words read_terms(long start, long end) const;
    bool seen_by_model(std::string_view w) const;
    // One search: the first two non-empty words, then the tail unless it is one of their words.
    static std::string anchored(const Words& words, std::string_view tail);
    // Every word of the text is, by its stem, a creature of the script or of the lexicon.
    bool _creature_thing(std::string_view text) const;
    // How often the script says the word in any of its forms.
    long said_count(std::string_view w) const;
    // Not proved and said, in all its forms, fewer times than the floor (and the mention floor).
    bool _unnamed(std::string_view w, long floor = 1) const;

    // ---- arguments ----
    const std::vector<std::string>& bodies;
    const write_gates::Shape& shape;
    std::string topic;
    long number;
    double wpm;
    const Json* reading;  // null: no reading
    long n;

    // ---- the reading's values ----
    std::string read_place, read_world, named_place, title_phrase;
    Words read_things;
    searches::PhraseMap read_phrases;
    searches::SceneMap read_scenes_raw, read_scenes;
    WordSet title_words;

    // ---- the script's words ----
    StopSet stop;
    visual_words::OrderedMap<std::string> compound_form;
    std::vector<Counts> per_chunk;
    Words literal_words;
    Counts df, stem_total, extinct_said;
    long long total_words = 0;
    long min_mentions = 1;

    // ---- the script's character ----
    Counts unsaid, whole;
    Words propers;
    WordSet proper_set;
    bool human = false, human_by_lists = false, cosmos_here = false, space = false;
    bool deep_past = false, deep_earth = false, deep_sea = false, compounds = false, hunt = false;
    std::string era;
    visual_words::OrderedMap<std::string> qualified;
    WordSet emblems, gaskets, pet_creatures;
    Words settings_all, creatures_all, human_places;

    // ---- places and the past ----
    Words place_propers, place_signs;
    std::string anchor, anchor2, era_word, proved, demonym, land;
    Counts raw_counts;
    bool settled = false, orbiting = false, modern_past = false;
    std::vector<visual_words::RankedPlace> ranked_places;  // the human world's ranked names

    // ---- the cards ----
    long want = 1;
    Json spans = Json::array();
    bool named = false;
    std::string phenomenon;
    searches::SentenceTexts sentence_things,
        sentence_shots;  // the reading's thing and search of each sentence
    // The script's sentences, read once on first use by the card sentence searches and the one-search pass.
    const searches::ScriptSentences& script_sentences();
    // The film's pets (the script's words the reading also names), read once on first use.
    const WordSet& pets();
    Json zones = Json::array(), chapters = Json::array(), kit = Json::object();

    // ---- the footage rules' words ----
    Words said_words, placey, extra_must, at_named, built_kinds, inside, propers_must, placey_must;
    WordSet never, landforms_own, creature_stems;
    long built_said = 0, land_said = 0;
    bool built_place = false;
    Words proved_words;  // the place-proving words, cleaned, each once
    Words must, habitat, at_place, bare, lib_names, lib;
    std::string head_;
    Words bans, creature_signs, scene_said, landform_bans, unsaid_plain, unsaid_cond, except_plain, excepts;
    Words conditionals, creature_rules, cosmos_rules, human_bans;
    WordSet must_forms;
    bool under = false;
    Counts said_counts, literal_counts;
    Words space_bans, junk_things;
    Words people_words, built_words, ridden;
    std::map<std::string, Words> apart_signs;
    std::string hour;
    Json footage_rules = Json::object();  // empty: the film has no footage rules

  private:
    void card(long start, long end);
    // The steps of `card`, in its order: each reads and fills the card in the making.
    struct CardDraft;
    Words card_terms(long start, long end) const;
    void card_heads(CardDraft& d) const;
    void card_name(CardDraft& d) const;
    void card_queries(CardDraft& d) const;
    void reading_searches(CardDraft& d);
    searches::CreatureMap window_creatures(long start, long end) const;
    void card_flags(CardDraft& d) const;
    void card_sentence_searches(CardDraft& d);
    void add_record(CardDraft& d);
    std::optional<searches::ScriptSentences> script_sentences_;
    const english::Reading* english_given_ = nullptr;
    std::optional<english::Reading> english_own_;
    // chunk - 1 -> [begin, end) of its sentences in the reading, and each thing's name some sentence is
    // about -> its class, made with the reading.
    std::vector<std::pair<std::size_t, std::size_t>> english_chunks_;
    std::unordered_map<std::string, std::string> about_classes_;
    std::optional<WordSet> pets_;
    // The reading's phrase words and their stems, made at the first question once the phrases are final.
    mutable bool phrase_index_made_ = false;
    mutable WordSet phrase_words_, phrase_stems_;
    // The word class of each word asked, once the values it reads are final (from the card phase on).
    mutable std::unordered_map<std::string, std::string> class_memo_;
    // The script's past tail, read at the first card that asks for it.
    mutable std::optional<std::string> past_tail_;
    bool memo_classes_ = false;
    std::string vclass_of(std::string_view w) const;
    // The second place: the first anchorable setting other than the anchor, else any other, else the anchor.
    std::string second_place() const;

    // The words of `whole` passing `keep`, most counted first, equal counts by the word.
    Words ranked(const std::function<bool(const std::string&)>& keep) const;
};

}  // namespace kvbase::autoplan::detail
