// The reject list read into rules, and the judgement of its conditional entries.
//
// An entry of the reject list (BAN_WORDS of the run state) is one of: a plain word; a phrase (every word must
// be there); "<head> unless <sign> ..." (the head refuses a clip unless its words carry a sign, or one of the
// card's own words); "<head> except <sign> ..." (only a sign rescues, and a still picture's word only where
// it shows the head). "@creatures" in an "unless" tail stands for the episode's creature words, "@past" in
// either tail for the persons and things of past eras.
//
// One reading is one immutable Rules object, published whole: a reader holds the snapshot it was given for
// its whole decision, and a new reading never changes an object someone still holds.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// One conditional entry: its head as written, its widened signs and the head's forms without adjectives.
struct Record {
    std::string head;
    Words signs;
    Words forms;
};

// The plain forms of each plain entry asked so far, computed against the governed forms of the one reading
// that owns the memo. Safe to share between threads; an entry, once made, never moves or changes.
class PlainFormsMemo {
  public:
    PlainFormsMemo() = default;
    PlainFormsMemo(const PlainFormsMemo&) = delete;
    PlainFormsMemo& operator=(const PlainFormsMemo&) = delete;

    const Words& get(std::string_view entry, const Words& governed) const;
    std::size_t size() const;

  private:
    mutable std::mutex mu_;
    mutable std::unordered_map<std::string, Words, WordHash, std::equal_to<>> memo_;
};

struct Rules {
    Words plain;                 // plain entries, repeats collapsed
    std::vector<Words> phrases;  // each phrase's words, in list order, repeats kept
    std::vector<Record> unless;  // in list order
    std::vector<Record> except;  // in list order
    Words governed;              // every head form of every conditional record
    Words plain_index;           // every plain form of every plain entry, for a page judged by them all
    Words unless_heads;          // the head of every "unless" record
    // The records whose head has a form, by that form (record indices in list order), so a page's words find
    // the records they meet without a walk over the whole list.
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> unless_at;
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> except_at;
    PlainFormsMemo plain_forms;  // filled on demand by _plain_forms
};

// The rules of the reject list in force (BAN_WORDS and CREATURE_WORDS of the run state): read once per
// distinct pair of lists, then the same object until either list changes.
std::shared_ptr<const Rules> _ban_rules();
// The same for lists the caller holds.
std::shared_ptr<const Rules> _ban_rules(const TextList& ban_words, const TextList& creature_words);
// The rules read last; empty rules before the first reading.
std::shared_ptr<const Rules> published_rules();

// Every non-empty entry of the episode's creature words (CREATURE_WORDS of the run state), lower-cased.
Words creature_words();
// The same set, made once per state of the list and shared: for the rules asked of every clip.
std::shared_ptr<const Words> creature_words_kept();

// The signs of one tail, widened: a sign with a form among the place words counts in all those forms; a
// person's or an era's word, and an "@" token, stays exactly as written.
Words _sign_forms(const std::vector<std::string>& signs);

// The episode creature words among `signs` that stand in `text` only directly before one of the head forms:
// they name another animal ("crab" in "crab spider") and rescue nothing.
Words _qualifier_signs(std::string_view text, const Words& signs, const Words& forms);

// Whether an "except" record's head is rescued in `text`, whose whole words are `words`.
bool _rescued(std::string_view text, const Words& words, const Words& signs, const Words& forms);

// The arguments every conditional judgement reads: the page text, its page words, the seen words (the page
// words with the words of the judge's refusing text) and the whole text (the page text, a blank and that
// refusing text when there is one).
struct Judged {
    std::string_view page_url;
    const Words& words;
    const Words& seen;
    std::string_view text;
};

// Whether one "except" record holds (refuses): its head unrescued where it was found, the page before the
// judge's guesses.
bool _held(const Record& record, const Judged& call);
// Whether any "except" record of the rules refuses the clip; only records whose head is seen are judged.
bool except_refuses(const Rules& rules, const Judged& call);

// The card's own words (its subject words, kept as the rules allow them) that rescue an "unless" record.
// `human` says whether the decision judges by the human world's rules.
Words own_words(const TextList& subj, bool human, const Rules& rules);

// Whether one "unless" record holds (refuses): no sign and no own word among the words looked in,
// qualifiers apart.
bool _unless_held(const Record& record, const Words& own, const Judged& call);
// Whether any "unless" record of the rules refuses the clip: the last step of the reject-list decision.
bool unless_refuses(const Rules& rules, const Words& own, const Judged& call);

}  // namespace stockreel
