#pragma once
// The reading's own look-ups, shared by its parts.
#include <string>
#include <string_view>
#include <vector>

namespace kvbase::english {

// What the lexicon says of one noun (or a phrase of nouns, spaces between).
struct Entry {
    bool known = false;     // a noun of the lexicon
    std::string base;       // its base form, spaces between words
    bool plural = false;    // the word was a plural form of it
    bool filmable = false;  // its usual sense is a thing one can film
    bool abstract = false;  // its usual sense is no physical thing (a pace, a way, a habit)
    std::vector<std::string> kinds;        // of its usual sense, nearest first
    std::vector<std::string> synonyms;     // the words of its usual sense ("father", "male parent")
    std::vector<std::string> other_kinds;  // of its other senses
    std::vector<std::string> lemmas;       // every word of every kind of every sense
    bool proper = false;                   // only a proper name ("Banks"), or its last sense is one
    bool usual_proper = false;             // its usual sense is a proper name ("Lewis", not "farmer")
    bool capital_only = false;             // every sense writes it with a capital ("Daniel", not "farmer")
    bool creature = false;                 // its usual sense is an animal or a person
    bool part = false;                     // some sense is a part of a body or a covering ("horn", "sleeve")
    bool wide_animal = false;              // some sense is a sort of animal so wide it names none ("male")
    std::vector<std::string> animal_kinds; // of its first sense that is an animal, when its usual one is not
    bool natural = false;                  // its usual sense is a place or a natural thing ("bay", "bank")
    bool group = false;                    // its usual sense is a group ("flock", "shoal", "family")
    bool measure = false;                  // some sense is a group, a measure or a sort ("pair", "flock")
    bool weakly_made = false;              // a thing one films only as some made thing ("a block", "planks")
    bool mass = false;                     // its usual sense is a stuff or a quality, said uncounted ("copper")
    // Made things its other senses name: a word of each sense's own ("tugboat" of "tug") and its nearest kinds.
    std::vector<std::pair<std::string, std::vector<std::string>>> made_senses;
    // The wholes its usual sense is a part of ("hand": an arm), and each other sense that is a made part of a
    // whole ("hand#8": a timepiece's), by the key `look_up` reads that sense alone by.
    std::vector<std::string> usual_wholes;
    std::vector<std::pair<std::string, std::vector<std::string>>> part_senses;
};
// Kept for the life of the process; safe from any thread. "word#N" reads the word's Nth sense alone.
const Entry& look_up(std::string_view noun);
// What tells one sense of a noun from another: the stems of its synonyms and of its kinds up to three levels
// above it, none of the words any text is full of; `key` reads that sense alone ("shower#3").
struct Told {
    std::string key;
    std::vector<std::string> stems;
    // The stems of the sense's own gloss that `stems` lacks, its examples left out.
    std::vector<std::string> gloss;
};
// Every sense of the noun (its base form's), in the lexicon's order; none for a word it lacks.
const std::vector<Told>& senses_told(std::string_view noun);
// A word cut to the stem `senses_told` compares by ("showers", "showered": "shower"); "" for a word any text
// is full of ("the", "which", "usually").
std::string stem_of(std::string_view word);
// The lexicon lists the words (spaces between) as a verb phrase ("keep an eye on"), its first word in any
// form ("keeps an eye on").
bool verb_phrase(std::string_view words);
// The lexicon reads the word as a form of a verb ("snakes", "waits").
bool verb_form(std::string_view word);
// The same, the base form itself too ("can", "stand").
bool verb_word(std::string_view word);
// The lexicon knows the word as an adjective ("cold").
bool adjective(std::string_view word);
// The same, a form of one too ("youngest").
bool adjective_form(std::string_view word);
// The lexicon knows the word as an adverb ("meanwhile").
bool adverb(std::string_view word);
// Its tagged texts use the word more as an adjective than as a noun ("white", not "radio"), or, counted alike,
// the lexicon has it as an adjective and not as a noun.
bool more_adjective_than_noun(std::string_view word);
// Its tagged texts use the word more as an adjective or an adverb than as a verb ("grey", "off", "stretched";
// not "crackle").
bool more_modifier_than_verb(std::string_view word);
// Whether the lexicon's texts use the word more often as a noun than as a verb.
bool more_noun_than_verb(std::string_view word);
// The lexicon has the word itself as a verb, not only as a form of one ("shut", "spread"; not "turned").
bool verb_base(std::string_view word);
// The verb may be said with an adjective after it, of how its subject is ("lies", "stands", "hangs"; not
// "sits", "banks").
bool said_with_adjective(std::string_view verb);
// The lexicon's frames for the verb's usual sense act only on something, never on somebody ("buy": one buys
// something): what is said to be bought is a thing.
bool acts_on_things_only(std::string_view verb);
// The adjective's usual sense tells of the light or the hour ("dark", "late"), not of a thing's size or
// weight, nor of a warmth a creature may feel ("big", "heavy", "cold").
bool of_the_surroundings(std::string_view word);
// The verb's usual sense is the weather's ("rain", "snowing").
bool weather_verb(std::string_view word);
// The verb's usual sense is a going from place to place ("passes", "sweeps").
bool motion_verb(std::string_view word);
// 1 where the noun's first sense is said in the lexicon to be of a male ("a male grandchild", "a son of your
// brother or sister"), -1 of a female, 0 of either or neither ("a father or mother").
int sex_in_gloss(std::string_view noun);
// The verb's usual sense is what a living thing does with its body: eating, drinking, sleeping ("eats",
// "sleeps").
bool living_verb(std::string_view word);
// A word the grammar lists as a given name, as written ("Frank", "Helen").
bool grammar_given_name(std::string_view written);
// A verb whose usual sense is telling or asking ("tells", "warns"), from the lexicon's own files.
bool telling_verb(std::string_view word);
// A verb whose usual sense is thinking ("thinks", "knows"), whose clause after it says what one thinks.
bool thinking_verb(std::string_view word);
// The adjective's usual sense says how hot or wet something is ("cold", "warm", "damp").
bool of_the_weather(std::string_view word);
// The adjective says how big, long, heavy or old a thing is ("long", "tall", "heavy").
bool of_a_measure(std::string_view word);
// The word has the ending of one made to name who does a thing ("climber", "sailor", "fireman", "florist").
bool agent_ending(std::string_view word);
// The kinds are those of a piece cut or broken from a whole ("strip", "slice"), not of a part of a body.
bool piece_of_a_whole(const std::vector<std::string>& kinds);
bool lexicon_ready();
std::string lower_ascii(std::string_view s);

}  // namespace kvbase::english
