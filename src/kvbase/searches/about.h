#pragma once
// What a sentence is about, read with word lists: the montage's subjects and clip choice still read it
// here; the plan reads the kept reading of the script's English (kvbase/english.h) instead, and this
// reader goes once nothing reads it. A sentence is about the thing that does or is what it says: not the
// owner in "the cow's back", not a thing named after "on" or "under", not what it acts on. A pronoun goes
// on about a thing of its number before it; a creature's word used as a verb, in a likeness or in a phrase
// that names nothing to film names nothing.
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kvbase::searches {

// One word of a sentence: lower-case letters, or "," for a mark that ends a clause. `owner`: the word was
// said with "'s" (or a bare "'") after it.
struct SaidWord {
    std::string word;
    bool owner = false;
};
// The sentence's words in order, each clause mark as ",".
std::vector<SaidWord> sentence_words(std::string_view sentence);

// What a word names where it stands: the thing's one name, how many words of the sentence it takes, and
// its number (1 one, 2 more than one, 0 either: "fish", "deer"). An empty key names nothing; `place` says
// such a word is one of the place's own.
struct Naming {
    std::string key;
    std::size_t span = 1;
    int number = 1;
    bool place = false;
};
// Reads the word at `i` of `words` (the sentence's words without their marks) in the caller's own words.
using Namer = std::function<Naming(const std::vector<std::string>& words, std::size_t i)>;

// What one sentence is about: every thing it names or a pronoun of it stands for (`subjects`, in the order
// said), and what it is about (`first`): the one that does or is what it says, with those joined to it by
// "and". `first` is empty when what does it is nothing named.
struct Topic {
    std::vector<std::string> subjects;
    std::vector<std::string> first;
    bool operator==(const Topic&) const = default;
};

// What each of the sentences (said in this order) is about. `starts` (empty: one passage) marks the
// sentences that begin a new passage: a pronoun reaches no further back than its passage's first sentence.
// `kind_of` (null: the reader's own short table) tells the kinds a thing's key is of ("pike": "fish").
std::vector<Topic> sentences_topics(
    const std::vector<std::string>& sentences, const Namer& name, const std::vector<bool>& starts = {},
    const std::function<std::set<std::string>(const std::string&)>& kind_of = nullptr);

// For each of the words, whether it names nothing to film where it stands: a word that stands as a verb
// ("the otter ducks under"), one in a likeness ("runs like a hare", "as a horse does", "the way a heron
// does"), a word of a phrase that names nothing ("takes no notice", "pays no attention") and a season or
// hour still to come ("in the spring" of a sentence that says what will be). Clause marks are ",".
std::vector<bool> idle_words(const std::vector<std::string>& words);
// The same for a sentence's words.
std::vector<bool> idle_words(const std::vector<SaidWord>& words);

// 2 for a word said as more than one ("geese", "owls" when "owl" is its key), 0 for one said alike either
// way ("fish", "deer"), else 1.
int word_number(std::string_view word, std::string_view key);

// The subject words of the vocabulary beside its creatures: people at work, vessels, buildings and made
// things (words of one piece only), less the fabric of a settlement and the things of a home, `place` and
// `creatures`. `fabric` holds the caller's own words for a home's things.
std::set<std::string> thing_words(const std::set<std::string>& place, const std::set<std::string>& creatures,
                                  const std::set<std::string>& fabric = {});

}  // namespace kvbase::searches
