// The reading of a script: each sentence parsed once by Link Grammar, its nouns read by the lexicon, its
// pronouns followed back, and the whole kept beside the plan.
#include "kvbase/english.h"

#include <link-grammar/dict-api.h>
#include <link-grammar/link-includes.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "common/fs.h"
#include "common/hash.h"
#include "common/re.h"
#include "common/text.h"
#include "kvbase/english_internal.h"
#include "kvbase/searches/sentences.h"

namespace kvbase::english {
bool plain_person(const std::string& w);
namespace {

// Parse limits: a sentence gets this long before the parser hands on the best linkage found so far, and only
// this many linkages are looked at for one whose clauses have subjects.
inline constexpr int PARSE_SECONDS = 2;
inline constexpr int LINKAGE_LIMIT = 60;
inline constexpr int LINKAGES_TRIED = 60;
inline constexpr int WIDER_LINKAGE_LIMIT = 400;
// An owner the grammar reads in the place of one it does not know (never where the sentence says it).
inline constexpr std::string_view OWNER_STAND_IN = "cousin";
// How far back a pronoun looks for the thing it stands for, in sentences.
inline constexpr int PRONOUN_REACH = 4;
// The longest phrase of the lexicon a noun is read in, in words.
inline constexpr int LONGEST_PHRASE = 3;
inline constexpr int LONGEST_VERB_PHRASE = 5;
inline constexpr std::string_view CHUNK_RE = R"((?im)^\s*CHUNK\s+(\d+)\s*$)";

// ---- the grammar's closed sets --------------------------------------------------------------------------

bool is_subordinator(std::string_view w) {
    static const std::set<std::string, std::less<>> s{
        "where", "when",     "while",    "as",      "if",       "because", "that",
        "which", "who",      "whom",     "whose",   "although", "though",  "unless",
        "until", "whenever", "wherever", "whereas", "since",    "before",  "after",
        "till",  "once",     "whether",  "whilst",  "whatever", "whoever", "everywhere"};
    return s.count(w) > 0;
}
// Prepositions of place, which may open a sentence whose verb comes before its subject.
bool is_place_preposition(std::string_view w) {
    static const std::set<std::string, std::less<>> s{
        "up",     "down",   "along",   "across",     "over",    "through",   "into",     "onto",
        "past",   "around", "round",   "beside",     "behind",  "under",     "among",    "between",
        "beyond", "below",  "above",   "beneath",    "inside",  "outside",   "out",      "off",
        "near",   "by",     "from",    "back",       "against", "alongside", "opposite", "towards",
        "toward", "amid",   "amongst", "underneath", "upon"};
    return s.count(w) > 0;
}
// A word that may open a place said first ("On the edge of the wood stand ...").
bool opens_a_place(std::string_view w) { return is_place_preposition(w) || w == "on" || w == "at" || w == "in"; }
// A word of where said after "way", which leads nothing: "On the way out the lorry stops".
bool way_and_where(std::string_view way, std::string_view w) {
    return way == "way" &&
           (w == "out" || w == "in" || w == "back" || w == "home" || w == "up" || w == "down" || w == "over");
}
// A word of how far or how high that may come before a place said first: "High in the rafters", "All round
// the walls".
bool says_how_far(std::string_view w) {
    static const std::set<std::string, std::less<>> s{"high",   "low",   "deep",      "far",      "halfway",
                                                      "all",    "just",  "right",     "further",  "farther",
                                                      "higher", "lower", "somewhere", "straight", "away"};
    return s.count(w) > 0;
}
bool is_clause_joiner(std::string_view w) { return w == "and" || w == "but" || w == "or" || w == "so" || w == "yet"; }
bool is_boundary_mark(std::string_view w) {
    return w == "," || w == ";" || w == ":" || w == "--" || w == "\xe2\x80\x94" || w == "\xe2\x80\x93" ||
           w == "LEFT-WALL";
}
// A subject pronoun and its number (0: not one).
int pronoun_number(std::string_view w) {
    if (w == "it" || w == "he" || w == "she") return 1;
    if (w == "they") return 2;
    return 0;
}
// A pronoun for a person or a thing, as subject or object ("they", "them").
bool personal_pronoun(std::string_view w) {
    return pronoun_number(w) != 0 || w == "them" || w == "him" || w == "us" || w == "me";
}
// 1 for "he" and "his", -1 for "she" and "her", 0 for the others.
int sex_said(std::string_view w) {
    if (w == "he" || w == "his" || w == "him") return 1;
    if (w == "she" || w == "her") return -1;
    return 0;
}
int possessive_number(std::string_view w) {
    if (w == "its" || w == "his" || w == "her") return 1;
    if (w == "their") return 2;
    return 0;
}
// Words that stand for some of a group said before ("some of them", "each one").
bool is_quantifier(std::string_view w) {
    static const std::set<std::string, std::less<>> q{
        "one", "ones",    "each", "some",   "many",   "most",    "all", "both",
        "few", "several", "none", "others", "either", "neither", "any", "other"};
    return q.count(w) > 0;
}
// A number said as a word ("thirty", "a hundred", "dozens"), which may stand alone for that many things.
bool number_word(std::string_view w) {
    static const std::set<std::string, std::less<>> n{
        "two",      "three",    "four",    "five",     "six",      "seven",     "eight",   "nine",
        "ten",      "eleven",   "twelve",  "thirteen", "fourteen", "fifteen",   "sixteen", "seventeen",
        "eighteen", "nineteen", "twenty",  "thirty",   "forty",    "fifty",     "sixty",   "seventy",
        "eighty",   "ninety",   "hundred", "hundreds", "thousand", "thousands", "dozen",   "dozens"};
    return n.count(w) > 0 ||
           (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }));
}
// What is smelt, heard, seen or felt of a thing rather than the thing: its smell, its shadow, its heat.
bool sensed_of_a_thing(const Entry& e) {
    return std::any_of(e.kinds.begin(), e.kinds.end(), [](const std::string& k) {
        // (A sound a thing makes too: "the noise of the market", "the roar of the furnace".)
        return k == "perception" || k == "illumination" || k == "energy" || k == "sound" ||
               k == "sound property";
    });
}
// A power a body has, the lexicon's "physical ability" ("voice"): what it gives is its owner at work.
bool a_power_of_the_body(const Entry& e) {
    return std::find(e.other_kinds.begin(), e.other_kinds.end(), "physical ability") != e.other_kinds.end();
}
// Or, where its usual sense is nothing one films, some other sense is: "the glow of the screen", "the hum of
// the machines".
bool sensed_in_some_sense(const Entry& e) {
    if (sensed_of_a_thing(e)) return true;
    if (e.filmable || e.creature) return false;
    return std::any_of(e.other_kinds.begin(), e.other_kinds.end(), [](const std::string& k) {
        return k == "light" || k == "radiance" || k == "sound" || k == "noise" || k == "smell" || k == "odor";
    });
}
// (One who works a machine is a person, though the lexicon files "operator" apart: "the driver", "racer".)
bool kinds_of_a_person(const std::vector<std::string>& k) {
    return std::find(k.begin(), k.end(), "person") != k.end() ||
           std::find(k.begin(), k.end(), "operator") != k.end();
}
// A word whose usual sense is a proper name of no one, though the grammar lists it as a given name too:
// "Saturn looks small".
bool proper_of_no_one(std::string_view w) {
    const Entry& e = look_up(w);
    return e.usual_proper && !kinds_of_a_person(e.kinds);
}
bool is_person_word(const std::string& w) {
    return kinds_of_a_person(look_up(w).kinds);
}
// The tie a word of a family names, one to its inverse: a parent (1) and a child (-1), a grandparent (2) and
// a grandchild (-2), a spouse (3) or a sibling (4), which are their own; 0 for no such word.
int kin_tie(const std::string& w) {
    const Entry& e = look_up(w);
    if (!e.known) return 0;
    const auto said = [&](std::string_view k) {
        return e.base == k || std::find(e.kinds.begin(), e.kinds.end(), k) != e.kinds.end();
    };
    if (said("grandparent")) return 2;
    if (said("grandchild")) return -2;
    if (said("parent")) return 1;
    if (said("offspring")) return -1;
    if (said("spouse")) return 3;
    if (said("sibling") || said("male sibling") || said("female sibling")) return 4;
    return 0;
}
int kin_inverse(int tie) {
    return tie == 3 || tie == 4 ? tie : -tie;
}
// A measure a thing may be said by ("the size of a walnut", "the length of a bus"): a property, no thing.
bool a_measure(const std::string& w) {
    const Entry& e = look_up(w);
    return e.known && !e.filmable && std::find(e.kinds.begin(), e.kinds.end(), "property") != e.kinds.end();
}
// Someone's kin ("father", "sister"): said of a name, what they are to another, not their work.
bool kin(const Entry& e) {
    return std::find(e.kinds.begin(), e.kinds.end(), "relative") != e.kinds.end();
}
// 1 for a word that names a male ("father", "ram"), -1 a female ("ewe", "queen"), 0 either or neither:
// what "he" and "she" may not mean.
int sex_of(const std::string& w) {
    std::vector<std::string> words = look_up(w).synonyms;
    words.insert(words.end(), look_up(w).kinds.begin(), look_up(w).kinds.end());
    for (const std::string& k : words) {
        if (k == "man" || k == "male" || k.rfind("male ", 0) == 0) return 1;
        if (k == "woman" || k == "female" || k.rfind("female ", 0) == 0) return -1;
    }
    // (Or where only its definition says so: "grandson", "niece", "ewe"; not work a woman does too, "she is
    // the best ploughman".)
    const std::vector<std::string>& kinds = look_up(w).kinds;
    const bool person = std::find(kinds.begin(), kinds.end(), "person") != kinds.end();
    return look_up(w).creature && (!person || kin(look_up(w))) ? sex_in_gloss(w) : 0;
}
// A group of animals or people ("flock", "shoal", "family"), not of plants or things ("forest").
bool gathers_creatures(const Entry& e) {
    for (const std::string& k : e.kinds)
        if (k == "animal group" || k == "social group" || k == "biological group" || k == "people") return true;
    return false;
}
// A word said before a noun that makes it a made thing: a toy ("a toy rabbit") or a stuff things are made
// of ("brass", "china", "wooden").
bool said_as_made(std::string_view w) {
    if (is_a(w, "toy")) return true;
    const auto stuff = [](std::string_view x) {
        const Entry& e = look_up(x);
        if (!e.known || e.creature) return false;
        const auto of_stuff = [](const std::vector<std::string>& ks) {
            return std::any_of(ks.begin(), ks.end(), [](const std::string& k) {
                return k == "material" || k == "alloy" || k == "metal" || k == "ceramic ware" ||
                       k == "ceramic" || k == "fabric" || k == "building material";
            });
        };
        return of_stuff(e.kinds) || (e.mass && of_stuff(e.other_kinds));
    };
    if (stuff(w)) return true;
    // (Its adjective: "wooden", "woollen".)
    return w.size() > 4 && w.ends_with("en") && stuff(w.substr(0, w.size() - 2));
}

// Some of the kinds is a group of animals ("animal group": a herd, a family of grouse).
bool of_animal_groups(const std::vector<std::string>& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [](const std::string& k) {
        return k == "animal group" || k == "biological group" || k == "taxonomic group";
    });
}
// The lexicon says the word's usual sense, a social group of its own, is of people: "the congregation",
// "a clan" (not "society", which it says is a group of another sort).
bool said_of_people(const std::string& word) {
    const Entry& e = look_up(word);
    if (e.kinds.empty() || (e.kinds.front() != "social group" && e.kinds.front() != "kin group"))
        return false;
    const std::vector<Told>& told = senses_told(word);
    static const std::string people = stem_of("people");
    return !told.empty() && std::find(told.front().gloss.begin(), told.front().gloss.end(), people) !=
                                told.front().gloss.end();
}
// The word's usual sense is a group of people ("crew", "couple", "family").
bool social_group(const Entry& e) {
    return e.group && !e.creature &&
           std::find(e.kinds.begin(), e.kinds.end(), "social group") != e.kinds.end();
}
// A verb's "-s" form ("snakes", "walks"), which the grammar may read as a plural noun.
bool s_form(std::string_view w) {
    return w.size() > 2 && w.back() == 's' && verb_form(w);
}
bool is_definite(std::string_view w) {
    return w == "the" || w == "this" || w == "that" || w == "these" || w == "those";
}
// A pronoun said as an object ("them", "her").
bool is_object_pronoun(std::string_view w) {
    return w == "them" || w == "him" || w == "her" || w == "us" || w == "me";
}
// An article or a possessive: what opens a noun's phrase.
bool is_determiner(std::string_view w) { return w == "a" || w == "an" || is_definite(w) || possessive_number(w); }
// A determiner, or "every" or "each", which open a noun phrase as one does ("every farmer").
bool opens_a_noun(std::string_view w) {
    return is_determiner(w) || w == "every" || w == "each";
}
// "Have" in its forms, which the grammar may link as a noun ("the crew have seen").
bool is_have(std::string_view w) {
    return w == "have" || w == "has" || w == "had";
}
bool is_helping_verb(std::string_view w) { return is_have(w) || w == "do" || w == "does" || w == "did"; }
// A verb that says what may or must be ("will", "must"), before another verb.
bool is_modal(std::string_view w) {
    return w == "will" || w == "would" || w == "can" || w == "could" || w == "should" || w == "must" ||
           w == "may" || w == "might" || w == "shall";
}

bool is_copula(std::string_view w) {
    return w == "is" || w == "are" || w == "was" || w == "were" || w == "be" || w == "been" || w == "being" ||
           w == "am" || w == "'s" || w == "'re";
}

// ---- the parse ------------------------------------------------------------------------------------------

struct Word {
    std::string low;  // the word, lower case, without the grammar's tag
    std::string tag;  // "n", "v", "s", "p", "j-n", ...; empty for a word of no tag
    bool guessed = false;
};
struct Link {
    int l = 0, r = 0;
    std::string label;
};
struct Parse {
    std::vector<Word> words;
    std::vector<Link> links;
    int odd = 0;  // readings English rarely means, in the linkage kept
    int verb_as_noun = 0;  // a word read as a compound's noun right before a determiner: the verb, inverted
    int s_verb_as_noun = 0;  // "the truck rattles": a verb's "-s" form read as a compound's noun
};

void quiet_handler(lg_errinfo*, void*) {}

Dictionary dictionary() {
    static Dictionary d = [] {
        lg_error_set_handler(quiet_handler, nullptr);
        Parse_Options o = parse_options_create();
        parse_options_set_verbosity(o, 0);
        parse_options_delete(o);
        return dictionary_create_lang("en");
    }();
    return d;
}

// The subscripts of a word's entries in the grammar's dictionary ("m", "f", "v-d", "n"), read once.
const std::set<std::string>& grammar_subscripts(const std::string& w) {
    static std::mutex m;
    static std::map<std::string, std::set<std::string>, std::less<>> known;
    std::lock_guard<std::mutex> hold(m);
    auto it = known.find(w);
    if (it == known.end()) {
        std::set<std::string> marks;
        if (Dictionary d = dictionary()) {
            Dict_node* list = dictionary_lookup_list(d, w.c_str());
            for (Dict_node* x = list; x; x = x->right) {
                const std::string_view e = x->string ? x->string : "";
                // (An entry with none, "with", is kept as an empty one: the word is known.)
                const std::size_t mark = e.rfind('\3');
                marks.emplace(mark != std::string_view::npos ? e.substr(mark + 1) : std::string_view());
            }
            free_lookup_list(d, list);
        }
        it = known.emplace(w, std::move(marks)).first;
    }
    return it->second;
}

// A word the grammar lists as a given name ("Tom", "Helen", "Stan"), whatever else it may be: its entries
// of that list carry the subscript "m", "f" or "b".
// `given_sex`: 1 a man's ("m"), -1 a woman's ("f"), 0 either ("b") or none.
bool given_name(const std::string& w, int* given_sex = nullptr) {
    const std::set<std::string>& marks = grammar_subscripts(w);
    const bool m = marks.count("m") > 0, f = marks.count("f") > 0, b = marks.count("b") > 0;
    if (given_sex) *given_sex = m && !f && !b ? 1 : f && !m && !b ? -1 : 0;
    return m || f || b;
}

// A word the grammar lists as a verb's past form ("set", "cut", "shed"), whatever else it may be.
bool grammar_past_form(const std::string& w) {
    const std::set<std::string>& marks = grammar_subscripts(w);
    return std::any_of(marks.begin(), marks.end(), [](const std::string& x) { return x.starts_with("v-d"); });
}

// A word of the grammar's closed sets ("with", "toward", "despite"): one its dictionary knows that the
// lexicon has in no part of speech and that is no given name.
bool function_word(const std::string& low) {
    return !grammar_subscripts(low).empty() && !look_up(low).known && !verb_word(low) && !adjective(low) &&
           !adverb(low) && !given_name(low) &&
           !given_name(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(low[0])))) +
                       low.substr(1));
}

// Some sense of the word, read alone, is as `pred` says.
template <class Pred>
bool some_sense(const std::string& w, Pred pred) {
    for (const Told& t : senses_told(w))
        if (const Entry& one = look_up(t.key); one.known && pred(one)) return true;
    return false;
}
// Some sense is a shape ("ring", "circle"), which things may be set out in.
bool some_sense_a_shape(const std::string& w) {
    return some_sense(w, [](const Entry& e) { return std::ranges::find(e.kinds, "shape") != e.kinds.end(); });
}
// Some sense is a group or a series of things ("flight": of birds, of stairs).
bool some_sense_a_group(const std::string& w) {
    return some_sense(w, [](const Entry& e) {
        return std::ranges::any_of(e.kinds, [](const std::string& k) {
            return k == "animal group" || k == "collection" || k == "arrangement" || k == "series";
        });
    });
}
// Some sense is a made thing one films ("trailer": a vehicle, though its usual sense is an idler).
bool some_sense_made(const std::string& w) {
    return some_sense(w, [](const Entry& e) { return e.filmable && !e.creature; });
}

Word split_word(const char* raw) {
    Word w;
    std::string s = raw ? raw : "";
    std::size_t br = s.find('[');
    if (br != std::string::npos && br > 0) {
        w.guessed = true;
        std::size_t close = s.find(']', br);
        std::string rest = close == std::string::npos ? "" : s.substr(close + 1);
        s = s.substr(0, br) + rest;
    }
    std::size_t dot = s.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < s.size()) {
        bool tagish = true;
        for (std::size_t i = dot + 1; i < s.size(); ++i) {
            char c = s[i];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '*' || c == '#')) tagish = false;
        }
        if (tagish) {
            w.tag = s.substr(dot + 1);
            s = s.substr(0, dot);
        }
    }
    w.low = s == "LEFT-WALL" || s == "RIGHT-WALL" ? s : lower_ascii(s);
    if (w.low.size() > 2 && w.low.front() == '[' && w.low.back() == ']') {
        // A word the parse could not link.
        w.low = w.low.substr(1, w.low.size() - 2);
        w.tag = "null";
    }
    return w;
}

bool subject_label(std::string_view l) { return l.size() >= 1 && l[0] == 'S' && !(l.size() >= 2 && l[1] == 'J'); }
bool inverted_label(std::string_view l) { return l.rfind("SI", 0) == 0 || l.rfind("SFI", 0) == 0; }

// English's regular plurals undone: "pluckers", "ferries", "latches".
std::string singular_by_rule(const std::string& w) {
    const auto ends = [&](std::string_view e) { return w.size() > e.size() + 2 && w.ends_with(e); };
    if (ends("ies")) return w.substr(0, w.size() - 3) + "y";
    for (std::string_view e : {"ches", "shes", "sses", "xes", "zes"})
        if (ends(e)) return w.substr(0, w.size() - 2);
    if (ends("s") && !ends("ss") && !ends("us") && !ends("is")) return w.substr(0, w.size() - 1);
    return w;
}

// A word one of whose senses the lexicon tells as a layer or a thickness of something ("a layer", "a coat",
// "a film").
bool a_layer(std::string_view word) {
    static const std::string layer = stem_of("layer"), thickness = stem_of("thickness");
    const std::vector<Told>& told = senses_told(word);
    return std::any_of(told.begin(), told.end(), [](const Told& t) {
        return std::any_of(t.gloss.begin(), t.gloss.end(),
                           [](const std::string& st) { return st == layer || st == thickness; });
    });
}

// A stuff one works or a fire's, which a film shows where the sentence is about it: a substance that is
// not earth, a liquid, a gas, a plant, the weather or made of water ("lime", "quicklime", the stone
// quarried), said as a stuff and not `many`, or what burning is ("fire", "flames").
bool worked_stuff(const std::string& base, bool many) {
    static const std::string water = stem_of("water");
    const std::vector<Told>& told = senses_told(base);
    if (std::ranges::any_of(told, [](const Told& t) {
            const Entry& one = look_up(t.key);
            return std::ranges::find(one.kinds, "combustion") != one.kinds.end();
        }))
        return true;
    if (many) return false;
    const Entry& e = look_up(base);
    const auto has = [&](std::string_view k) { return std::ranges::find(e.kinds, k) != e.kinds.end(); };
    if ((!e.kinds.empty() && e.kinds.front() == "natural object" && is_a(base, "stone")) || base == "stone")
        return true;
    const bool stuff = has("substance") || has("matter") || has("material");
    // (Nor what is eaten, nor a solid said as a stuff, "the frost", "the apples", nor what a body gives off;
    // nor a word some sense makes a sort or a measure, "the colour drains", "spray rises".)
    if (!stuff || e.measure || has("body substance") || has("soil") || has("earth") || has("liquid") ||
        has("fluid") || has("gas") || has("plant") || has("plant material") || has("plant part") ||
        has("food") || has("solid") || has("weather") || has("atmospheric phenomenon") ||
        has("body of water") || has("particulate"))
        return false;
    // (Nor water in another state or of a plant: "the steam", "the sap", a watery solution.)
    return told.empty() || std::ranges::none_of(told.front().gloss,
                                                [](const std::string& st) { return st.starts_with(water); });
}

// The last noun of a word the lexicon lacks that is written as two of its nouns, of three letters or more
// each ("boatshed": "shed"); empty where it is none.
std::string compound_head(const std::string& word) {
    for (std::size_t k = 3; k + 3 <= word.size(); ++k) {
        const Entry& head = look_up(std::string_view(word).substr(k));
        const Entry& first = look_up(std::string_view(word).substr(0, k));
        if (head.known && first.known && !first.plural && !head.abstract && !first.abstract)
            return word.substr(k);
    }
    return "";
}

// `w`, read as a past form, is a noun that is one too, between a noun and a verb of the present ("the long
// brick shed is dark").
bool shed_as_verb(const Word& before, const Word& w, const Word& next) {
    if (!w.tag.starts_with("v-d")) return false;
    if (!before.tag.starts_with("n") && !before.tag.starts_with("s")) return false;
    if (!next.tag.starts_with("v") || next.tag.starts_with("v-d") || next.tag.starts_with("v-g"))
        return false;
    const Entry& e = look_up(w.low);
    return e.known && !e.plural && e.base == w.low && !more_adjective_than_noun(w.low);
}

Parse parse(const std::string& text) {
    Parse p;
    Dictionary d = dictionary();
    if (!d) return p;
    // The grammar's messages go to a handler of each thread's own: none of them is the reader's business.
    lg_error_set_handler(quiet_handler, nullptr);
    Parse_Options o = parse_options_create();
    parse_options_set_verbosity(o, 0);
    parse_options_set_max_parse_time(o, PARSE_SECONDS);
    parse_options_set_linkage_limit(o, LINKAGE_LIMIT);
    parse_options_set_repeatable_rand(o, 1);
    parse_options_set_spell_guess(o, 0);
    parse_options_set_min_null_count(o, 0);
    parse_options_set_max_null_count(o, 0);
    // A sentence's first word is capitalised for being first: read as a name, "Down by the river" would be
    // a person called Down.
    std::string said = text;
    auto first = std::find_if(said.begin(), said.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    // (Not an owner's: "Dylan's old spaniel" is a name's, which the grammar reads as one with its capital.)
    const bool owner_first = [&] {
        auto end = std::find_if(first, said.end(),
                                [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); });
        return std::string_view(said).substr(static_cast<std::size_t>(end - said.begin())).starts_with("'s ");
    }();
    // (Nor a given name the grammar lists: "Tom" is no tomcat.)
    const bool name_first = [&] {
        auto end = std::find_if(first, said.end(), [](char c) {
            return !std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80;
        });
        return given_name(std::string(first, end));
    }();
    // (Nor a word no lexicon has, set off by a comma after it: "Oskar, who has watched the screens for
    // years, keeps an eye on them".)
    const bool unknown_set_off = [&] {
        auto end = std::find_if(first, said.end(),
                                [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); });
        if (end == said.end() || *end != ',' || end - first < 3) return false;
        const std::string w = lower_ascii(std::string(first, end));
        return !look_up(w).known && !verb_word(w) && !adjective(w) && !adverb(w) && !is_subordinator(w) &&
               !opens_a_place(w);
    }();
    // (Nor a word the lexicon lacks, nor its plural, which is a name the grammar reads as one only with its
    // capital: "Noor has found a list".)
    const bool unknown_word_first = [&] {
        auto end = std::find_if(first, said.end(),
                                [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); });
        if (end - first < 3 || (end != said.end() && (*end == '-' || *end == '\''))) return false;
        const std::string w = lower_ascii(std::string(first, end));
        return !look_up(w).known && !look_up(singular_by_rule(w)).known && !verb_word(w) && !adjective(w) &&
               !adverb(w);
    }();
    if (first != said.end() && !owner_first && !name_first && !unknown_set_off && !unknown_word_first &&
        (first + 1 == said.end() || !std::isupper(static_cast<unsigned char>(*(first + 1)))))
        *first = static_cast<char>(std::tolower(static_cast<unsigned char>(*first)));
    // A group said with a plural verb ("the crew have hauled", "the family are") is one to the grammar, which
    // would drop the verb: it is read with the singular, one word for one.
    {
        // (Said after what it belongs to: "On board are two men" is no board's.)
        static const kv::re::Pattern group_verb(
            R"(\b(?:the|an?|his|her|their|our|its|this|that|[A-Z][a-z]+) (?:[a-z]+ )??([a-z]+) (have|are|were)\b)");
        said = group_verb.sub(
            [&](const kv::re::Match& m) {
                // (Not a word that opens a clause: "the lambs, who were kept".)
                if (is_subordinator(m.group(1)) || pronoun_number(m.group(1)) || is_determiner(m.group(1)))
                    return m.group(0);
                // (Nor the last of things joined, which the verb is said of together: "a poker and a brush
                // are".)
                if (std::string_view(said).substr(0, static_cast<std::size_t>(m.start(0))).ends_with("and "))
                    return m.group(0);
                const Entry& e = look_up(m.group(1));
                if (!e.known || !e.group || e.plural || e.creature) return m.group(0);
                const std::string& v = m.group(2);
                return m.group(0).substr(0, static_cast<std::size_t>(m.start(2) - m.start(0))) +
                       (v == "have"  ? "has"
                        : v == "are" ? "is"
                                     : "was");
            },
            said);
    }
    // "The herring are hung", "the herring come up": an animal said with a plural verb, where the grammar
    // knows its word only as one or as a food, would lose the verb; its plural by rule says the same.
    {
        static const kv::re::Pattern many_verb(
            R"(\b((?:[Tt]he|[Tt]hese|[Tt]hose|[Tt]heir|[Ss]ome|[Mm]any|[Aa]ll) (?:[a-z]+ )??)([a-z]+) ([a-z]+)\b( [a-z])?)");
        said = many_verb.sub(
            [&](const kv::re::Match& m) {
                const std::string& noun = m.group(2);
                const std::string& verb = m.group(3);
                const Entry& e = look_up(noun);
                if (!e.known || !e.creature || e.plural || noun.ends_with("s") || is_person_word(e.base) ||
                    grammar_subscripts(noun).count("p"))
                    return m.group(0);
                // (Nor the last of things joined: "the man and the dog sit".)
                if (std::string_view(said).substr(0, static_cast<std::size_t>(m.start(0))).ends_with("and "))
                    return m.group(0);
                // (Nor a word of a thing after it: "the horse box rattling", "the cattle ring, where"; nor a
                // helping verb of either number, "the fox will rest".)
                const bool plural_verb =
                    verb == "are" || verb == "were" || verb == "have" ||
                    (verb_word(verb) && !verb_form(verb) && !adjective(verb) && !look_up(verb).filmable &&
                     !is_modal(verb) && !look_up(noun + " " + verb).known && m.participated(4));
                return plural_verb ? m.group(1) + noun + "s " + verb + (m.participated(4) ? m.group(4) : "")
                                   : m.group(0);
            },
            said);
    }
    // "Walkers cross for nothing, as they always have": a clause of likeness that says its verb only by its
    // helper, which the grammar reads only by dropping a word, says nothing of the subject.
    {
        static const kv::re::Pattern as_they_do(
            R"(, as (?:they|he|she|it|we|you) (?:(?:always|often|usually|still|ever|once) )?(?:have|has|had|do|does|did|will|would|can|could)(?: (?:done|been|before))?(?=[.!?]$))");
        said = as_they_do.sub([](const kv::re::Match&) { return std::string(); }, said);
    }
    // "Every few minutes the bell rings": the grammar counts a time with "every" only by a number; said so,
    // it says as much of the bell.
    {
        static const kv::re::Pattern every_few(R"(\b([Ee]very) few ([a-z]+s)\b)");
        said = every_few.sub(
            [](const kv::re::Match& m) {
                const std::string one = singular_by_rule(m.group(2));
                return is_a(one, "time unit") || is_a(one, "time period") ? m.group(1) + " ten " + m.group(2)
                                                                          : m.group(0);
            },
            said);
    }
    // "The boat slides through at walking pace": how fast, which the grammar reads with "pace" a verb; said
    // as one word of how, it says as much of the boat.
    {
        static const kv::re::Pattern at_a_pace(
            R"(\bat (?:an? )?(?:[a-z]+ing|steady|slow|gentle|brisk|fast|easy|even|good) pace\b)");
        said = at_a_pace.sub([](const kv::re::Match&) { return std::string("slowly"); }, said);
    }
    // "The horses stamp and snort, as eager as children at a fair": a likeness set off at the end says
    // nothing of the subject, and may leave the grammar no verb; read without it.
    {
        static const kv::re::Pattern likeness_at_end(R"(, as [a-z]+ as [^,;]+(?=[.!?]$))");
        said = likeness_at_end.sub([](const kv::re::Match&) { return std::string(); }, said);
    }
    // "There are forty or fifty of them": about how many, which the grammar reads as two things "or" joins;
    // said as one number, it says as much.
    {
        static const kv::re::Pattern or_number(R"(\b([a-z]+) or ([a-z]+)\b)");
        said = or_number.sub(
            [](const kv::re::Match& m) {
                return number_word(m.group(1)) && number_word(m.group(2)) ? m.group(1) : m.group(0);
            },
            said);
    }
    // "The cat lives in the engine room all year round": how long, which the grammar reads with "round" a
    // verb; said without it, it says as much.
    {
        static const kv::re::Pattern year_round(R"(\b(all (?:the )?year) round\b)");
        said = year_round.sub([](const kv::re::Match& m) { return m.group(1); }, said);
    }
    // "Round and round the rink the skaters go": a word of where said twice before its place, which the
    // grammar reads as a noun joined to another; said once, it says where they go.
    {
        static const kv::re::Pattern twice_where(
            R"(\b([Rr]ound|[Aa]round|[Uu]p|[Dd]own|[Oo]ver) and ([a-z]+) (?=(?:the|an?|his|her|its|their)\b))");
        said = twice_where.sub(
            [](const kv::re::Match& m) {
                const std::string first = lower_ascii(m.group(1));
                if (first != m.group(2)) return m.group(0);
                const bool capital = std::isupper(static_cast<unsigned char>(m.group(1)[0]));
                const std::string once = first == "round" ? "around" : first;
                return (capital ? std::string(1, static_cast<char>(
                                                     std::toupper(static_cast<unsigned char>(once[0])))) +
                                      once.substr(1)
                                : once) +
                       " ";
            },
            said);
    }
    // "with a white and hissing flame": a word of what sort and a verb's "-ing" that "and" joins before a
    // noun, which the grammar reads as things listed; with a comma between, they say the same of the noun.
    {
        static const kv::re::Pattern sort_and_doing(
            R"(\b((?:[Aa]n?|[Tt]he) ([a-z]+)) and ([a-z]+ing) ([a-z]+)\b)");
        said = sort_and_doing.sub(
            [](const kv::re::Match& m) {
                if (!adjective(m.group(2)) || !more_adjective_than_noun(m.group(2)) ||
                    !verb_word(m.group(3)) || !known_noun(m.group(4)) || verb_form(m.group(4)))
                    return m.group(0);
                return m.group(1) + ", " + m.group(3) + " " + m.group(4);
            },
            said);
    }
    // "A row of vats stands sunk into the floor": the grammar has no verb of how a thing stands or lies that
    // a participle completes, and reads the verb as a noun to find one; said after a comma, the participle
    // tells how it stands all the same.
    {
        static const kv::re::Pattern stands_done(
            R"(\b([a-z]+ )(stands?|stood|lies|lie|lay|sits?|sat|hangs?|hung|rests?) ((?:half |partly |still )?)([a-z]+)(?= (?:in|into|on|onto|under|with|by|against|beside|behind|among|along|across|over|below|above|at)\b|[,.;!?]|$))");
        said = stands_done.sub(
            [](const kv::re::Match& m) {
                const std::string& done = m.group(4);
                // (Not where the verb is a noun: "the market stands painted red".)
                // (Nor a verb of its own: "where the puppeteers stand is behind it".)
                if (is_determiner(m.group(1).substr(0, m.group(1).size() - 1)) || !verb_form(done) ||
                    s_form(done) || done.ends_with("ing") || is_copula(done) || is_helping_verb(done) ||
                    !verb_word(m.group(2)))
                    return m.group(0);
                return m.group(1) + m.group(2) + ", " + m.group(3) + done;
            },
            said);
    }
    // "comes racing down the hill and over the bridge": the grammar joins no two phrases of where a verb goes
    // by "and", and reads the sentence otherwise (its place said first as one with the subject); said one
    // after the other, they say the same.
    {
        static const std::string WHERE =
            "(?:down|up|over|across|through|into|past|along|under|around|round|onto|towards|toward|beyond|"
            "off|"
            "from|to|behind|below|above|inside|outside|out of|in|on|at|by) "
            "(?:the|an?|his|her|its|their|our|this|"
            "that) ";
        static const kv::re::Pattern where_and_where("\\b(" + WHERE +
                                                     "(?:[a-z-]+ ){0,2}?[a-z]+) and (?=" + WHERE + ")");
        said = where_and_where.sub([](const kv::re::Match& m) { return m.group(1) + " "; }, said);
    }
    // "Wrap their fingers round them", "walks round his plough": the grammar knows "round" before a noun
    // only as a verb or an adjective; "around" says the same.
    {
        static const kv::re::Pattern round_of(
            R"(\b([A-Za-z]+) round(?: (?=(?:the|an?|his|her|its|their|our|my|them|him|it|us|each|every|this|that|these|those|to)\b)|( (?=(?:again|and|once|together|behind|into|onto|towards?|toward|past|back|after|in|on|off|with|[a-z]+ly)\b)|(?=[,.;!?]))))");
        said = round_of.sub(
            [&](const kv::re::Match& m) {
                const std::string before = lower_ascii(m.group(1));
                if (is_determiner(before) || before == "first" || before == "last" || before == "next" ||
                    before == "another" || number_word(before))
                    return m.group(0);
                // ("The heifer swings round again", "they gather round.", "the telescope swings round
                // slowly": so at a clause's end, after a verb, or before a word of how; not the round a noun
                // before it names, "the milk round.")
                if (m.participated(2)) {
                    const auto prior =
                        kv::re::search("([A-Za-z]+) $", said.substr(0, static_cast<std::size_t>(m.start(1))));
                    if (!verb_form(before) || (prior && (is_determiner(lower_ascii(prior->group(1))) ||
                                                         possessive_number(lower_ascii(prior->group(1))) ||
                                                         adjective(lower_ascii(prior->group(1))))))
                        return m.group(0);
                }
                return m.group(1) + " around" + m.group(0).substr(m.group(1).size() + 6);
            },
            said);
    }
    // "A pair of swans glides past with four cygnets": "past" after a verb, with nothing it is past, is read
    // as leading what "with" leads; "by" says the same.
    {
        static const kv::re::Pattern past_with(R"(\b([a-z]+) past (?=with\b))");
        said = past_with.sub(
            [](const kv::re::Match& m) { return verb_form(m.group(1)) ? m.group(1) + " by " : m.group(0); },
            said);
    }
    // "The old boat lies half buried in the sand", "a heron waits, half asleep": the grammar knows "half"
    // before a word of how a thing is only as a noun's; "nearly" says as much.
    {
        static const kv::re::Pattern half_how(R"(\b([A-Za-z]+ )?([Hh])alf ([a-z]+)\b)");
        said = half_how.sub(
            [](const kv::re::Match& m) {
                const std::string how = m.group(3);
                if (m.participated(1) &&
                    is_determiner(lower_ascii(m.group(1).substr(0, m.group(1).size() - 1))))
                    return m.group(0);
                if (is_determiner(how) || number_word(how) || how == "past" || how == "way" ||
                    !(adjective(how) || (verb_form(how) && (how.ends_with("ed") || how.ends_with("en")))) ||
                    (known_noun(how) && !more_adjective_than_noun(how) && !verb_form(how)))
                    return m.group(0);
                return (m.participated(1) ? m.group(1) : std::string()) +
                       (m.group(2) == "H" ? "Nearly " : "nearly ") + how;
            },
            said);
    }
    // "The farmer and both his dogs": the grammar reads "both" after "and" as opening a pair of its own and
    // loses the first; "all" says as much here.
    if (said.find("and both ") != std::string::npos) {
        static const kv::re::Pattern and_both(R"(\band both (?=(?:his|her|their|its|our|my|the) ))");
        said = and_both.sub("and all ", said);
    }
    // "Inside are eight young bullocks": a word of where alone, then the copula and how many, which the
    // grammar reads as the place being that many; the many are read as the ones there.
    {
        static const kv::re::Pattern where_are_many(R"(^([A-Za-z]+) (is|are|was|were) ([a-z]+)\b)");
        if (auto m = where_are_many.search(said);
            m && opens_a_place(lower_ascii(m->group(1))) && number_word(m->group(3)))
            said = m->group(1) + " " + m->group(2) + " the " +
                   said.substr(static_cast<std::size_t>(m->start(3)));
    }
    // "The dog has stayed in the car all this while": the grammar lacks "while" as a time after "all this"
    // and lists it with what follows; "time" says the same.
    if (said.find(" while") != std::string::npos) {
        static const kv::re::Pattern all_this_while(R"(\b([Aa]ll (?:this|that|the)) while\b)");
        said = all_this_while.sub("\\1 time", said);
    }
    // "Next door is the forge": a place said first that the grammar lacks as one, read as "nearby".
    if (said.starts_with("next door ") || said.starts_with("Next door ")) said = "nearby " + said.substr(10);
    // "Round and round go the shirts": a word of where said twice over is said once, which the grammar reads
    // as the adverb it is, not two verbs.
    if (said.find(" and ") != std::string::npos) {
        static const kv::re::Pattern twice(
            R"(\b((?i:round|on|over|up|down|in|out|back|again|around))(?: and (?i:\1))+\b)");
        said = twice.sub("\\1", said);
    }
    // "The ones nearest the fire", "the boat closest to the quay": the grammar has no superlative of where
    // after its noun, and loses the subject; it is read as what it says of the place.
    {
        static const kv::re::Pattern nearest(
            R"((?<=[a-z] )(?:nearest|closest)(?= (?:to|the|an?|his|her|its|their)\b))");
        static const kv::re::Pattern furthest(R"((?<=[a-z] )(?:furthest|farthest)(?= from\b))");
        if (said.find("est ") != std::string::npos) {
            said = nearest.sub("near", said);
            said = furthest.sub("far", said);
        }
    }
    // The grammar splits "'s" off only a word it knows: "the ferryman's grandfather" would be one unknown
    // word and two subjects. Such an owner is read as a plain one and its word put back.
    std::vector<std::string> owners_said;
    {
        static const kv::re::Pattern owner(R"(\b([A-Za-z]+)'s\b)");
        static const kv::re::Pattern stand_in_said("(?i)\\b" + std::string(OWNER_STAND_IN) + "\\b");
        std::string again;
        std::size_t from = 0;
        for (const auto& m :
             stand_in_said.search(said) ? std::vector<kv::re::Match>{} : owner.finditer(said)) {
            const std::string word = lower_ascii(m.group(1));
            // (A capital's owner the grammar takes as a name, known or not: "Penhale's van".)
            // (A noun's owner it may take for "is": "the mill's cat lies" as the mill being cat lies.)
            static const std::set<std::string, std::less<>> is_or_has{
                "it",       "that",    "there",  "here", "he",       "she",       "what",
                "who",      "where",   "let",    "one",  "everyone", "everybody", "nobody",
                "somebody", "someone", "anyone", "this", "how",      "when",      "why"};
            // (Only a thing's: not a time's, "last year's cider", "tomorrow's market".)
            const bool a_noun = look_up(word).filmable && !is_or_has.count(word);
            if (((dictionary_word_is_known(d, word.c_str()) ||
                  dictionary_word_is_known(d, m.group(1).c_str())) &&
                 !a_noun) ||
                std::isupper(static_cast<unsigned char>(m.group(1)[0])))
                continue;
            again +=
                said.substr(from, static_cast<std::size_t>(m.start(1)) - from) + std::string(OWNER_STAND_IN);
            from = static_cast<std::size_t>(m.end(1));
            owners_said.push_back(word);
        }
        if (from > 0) said = again + said.substr(from);
    }
    // A noun the lexicon has that the grammar lacks is guessed by its ending, often as an adjective or a
    // verb ("the ferryman steers" as a ferryman sort of steers): it is read as a plain noun of its number.
    std::vector<std::string> nouns_said;
    // (A creature's stand-in is a creature, as the readings below are scored by what a noun names.)
    // (And it sounds as the word does after "a" or "an".)
    static const std::set<std::string, std::less<>> noun_stand_ins{
        "thing", "things", "object", "objects", "animal", "animals", "creature", "creatures"};
    static const kv::re::Pattern stand_ins_said(R"((?i)\b(?:things?|objects?|animals?|creatures?)\b)");
    if (!stand_ins_said.search(said)) {
        static const kv::re::Pattern lower_word(R"(\b([a-z]{4,})\b(?!'))");
        static const kv::re::Pattern next_word(R"(^\s+([a-z]+))");
        std::string again;
        std::size_t from = 0;
        for (const auto& m : lower_word.finditer(said)) {
            const std::string word = m.group(1);
            if (dictionary_word_is_known(d, word.c_str())) continue;
            const Entry& e = look_up(word);
            if (!e.known || verb_word(word) || adjective(word)) continue;
            // (Nor the first word of a phrase the lexicon lists whole: "the oast houses".)
            if (const auto next =
                    next_word.search(std::string_view(said).substr(static_cast<std::size_t>(m.end(1))));
                next && look_up(word + " " + next->group(1)).known)
                continue;
            again += said.substr(from, static_cast<std::size_t>(m.start(1)) - from) + [&] {
                const bool vowel = std::string_view("aeiou").find(word[0]) != std::string_view::npos;
                const std::string stand_in =
                    e.creature ? (vowel ? "animal" : "creature") : (vowel ? "object" : "thing");
                return e.plural ? stand_in + "s" : stand_in;
            }();
            from = static_cast<std::size_t>(m.end(1));
            nouns_said.push_back(word);
        }
        if (from > 0) said = again + said.substr(from);
    }
    // The grammar tells the hour by "o'clock" after any number but one, which it splits into "o'" and
    // "clock" and reads as something called one ("At one o'clock, Helen brings ..."): another hour is read
    // in its place.
    static const kv::re::Pattern one_o_clock(R"(\bone o'clock\b)"), one_o_clock_first(R"(\bOne o'clock\b)");
    const bool one_hour = one_o_clock.search(said) || one_o_clock_first.search(said);
    if (one_hour) said = one_o_clock_first.sub("Two o'clock", one_o_clock.sub("two o'clock", said));
    // (Nor "one after another" set off as a phrase of how, which it reads only after a verb: "one by one"
    // says it.)
    static const kv::re::Pattern one_after_another(
        R"((?:^|(?<=, ))([Oo])ne after (?:another|the other)(?=,))");
    said = one_after_another.sub("\\g<1>ne by one", said);
    // (Nor a noun said twice about a preposition as a phrase of how, "shoulder to shoulder", "hand over
    // hand": it knows "side by side", which is read in its place and put back after.)
    static const kv::re::Pattern twice_said(R"(\b([a-z]+) (to|over|in|upon) \1\b(?! of\b))");
    std::vector<std::array<std::string, 3>> twice;
    if (said.find("side by side") == std::string::npos) {
        std::string again;
        std::size_t from = 0;
        for (const auto& m : twice_said.finditer(said)) {
            if (!known_noun(m.group(1)) || look_up(m.group(1)).plural) continue;
            again += said.substr(from, static_cast<std::size_t>(m.start(0)) - from) + "side by side";
            from = static_cast<std::size_t>(m.end(0));
            twice.push_back({m.group(1), m.group(2), m.group(1)});
        }
        if (from > 0) said = again + said.substr(from);
    }
    // A place said first with no comma after it ("In the sorting room the forewoman, a small quick woman,
    // checks ...") is read as if with one, which the grammar needs where the subject has more set beside it.
    // (Not a verb said first: "Beside her walks Luis, the new sweeper,".)
    {
        static const kv::re::Pattern place_then_subject(
            R"(^([A-Z][a-z]+) (?:the|an?|his|her|their|its) ((?:[a-z-]+ ){0,2})([a-z]+) (?=(?:the|an?|his|her|their) [a-z]+,))");
        if (auto m = place_then_subject.match(said); m && opens_a_place(lower_ascii(m->group(1))) &&
                                                     known_noun(m->group(3)) && !adjective(m->group(3)) &&
                                                     !(s_form(m->group(3)) && verb_word(m->group(3)))) {
            bool plain = true;
            for (const std::string& w : kv::re::findall("[a-z-]+", m->group(2)))
                plain = plain && !(opens_a_place(w) && !known_noun(w)) && w != "of" && !is_determiner(w);
            if (plain)
                said = said.substr(0, static_cast<std::size_t>(m->end(3))) + "," +
                       said.substr(static_cast<std::size_t>(m->end(3)));
        }
    }
    // "They are mallards, the drakes with green heads and the females a speckled brown": the creatures'
    // sorts set after the copula's noun with no verb of their own, which the grammar cannot link, say only
    // what each looks like; the sentence is read without them.
    {
        static const kv::re::Pattern sorts_after(
            R"(^((?:They|These|Those) (?:are|were) [^,]+), the ([a-z]+s) [^,]*? and the ([a-z]+s) [^,]*?([.!?])$)");
        if (auto m = sorts_after.match(said);
            m && look_up(m->group(2)).creature && look_up(m->group(3)).creature)
            said = m->group(1) + m->group(4);
    }
    // Two colours "and" joins before a noun ("big grey and white birds", "a red and green buoy") are one
    // word of what the noun is like; the grammar, reading the "and" as joining more, loses the clause.
    {
        static const kv::re::Pattern two_colours(R"(\b([a-z]+) and ([a-z]+)(?= [a-z]+\b))");
        std::string again;
        std::size_t from = 0;
        for (const auto& m : two_colours.finditer(said)) {
            if (!adjective(m.group(1)) || !adjective(m.group(2)) || !is_a(m.group(1), "color") ||
                !is_a(m.group(2), "color"))
                continue;
            const auto next = kv::re::match(R"( ([a-z]+))", std::string_view(said).substr(m.end(0)));
            // (Right before the noun: "black and white wading birds" reads as said.)
            if (!next || !known_noun(next->group(1)) || adjective(next->group(1)) ||
                next->group(1).ends_with("ing"))
                continue;
            again += said.substr(from, static_cast<std::size_t>(m.start(0)) - from) + m.group(1) + "-and-" +
                     m.group(2);
            from = static_cast<std::size_t>(m.end(0));
        }
        if (from > 0) said = again + said.substr(from);
    }
    ::Sentence s = sentence_create(said.c_str(), d);
    if (!s) {
        parse_options_delete(o);
        return p;
    }
    int n = 0;
    if (sentence_split(s, o) == 0) {
        n = sentence_parse(s, o);
        if (n <= 0) {
            parse_options_set_min_null_count(o, 1);
            parse_options_set_max_null_count(o, sentence_length(s));
            n = sentence_parse(s, o);
        }
    }
    int best = 1 << 30;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            // Of a sentence with more linkages than it keeps, the grammar keeps a pick at random: where none
            // of those read cleanly ("the old bull stays where he is, as proud as a king, ..." read only with
            // "bull" a verb), a wider pick is read.
            if (best == 0 || sentence_num_linkages_found(s) <= LINKAGE_LIMIT) break;
            parse_options_set_linkage_limit(o, WIDER_LINKAGE_LIMIT);
            n = sentence_parse(s, o);
            if (n <= 0) break;
        }
        int valid = n > 0 ? std::min(sentence_num_valid_linkages(s),
                                     attempt == 0 ? LINKAGES_TRIED : WIDER_LINKAGE_LIMIT)
                          : 0;
        // The grammar ranks linkages by its own costs; among its best few, the one read here is the first
        // whose clauses have subjects, with fewest of two readings English rarely means: a plural noun as
        // another noun's modifier ("mynas land" as one noun) and a pronoun joined to a noun by ", and"
        // ("birds, and they" as one subject).
        Linkage chosen = nullptr;
        for (int i = 0; i < valid; ++i) {
            Linkage lk = linkage_create(i, s, o);
            if (!lk) continue;
            int links = static_cast<int>(linkage_get_num_links(lk));
            bool has_subject = false, declared = false, list_ends = false;
            int verb_as_noun = 0, s_verb_as_noun = 0;
            int odd = 0;
            for (int j = 0; j < static_cast<int>(linkage_get_num_words(lk)); ++j) {
                Word w = split_word(linkage_get_word(lk, static_cast<std::size_t>(j)));
                if ((w.low == "and" || w.low == "or") && w.tag.rfind("j-n", 0) == 0) list_ends = true;
                // A narration's "'s" after a noun is its owner's, rarely "is" ("Sally's welding machine
                // stands").
                if (w.low == "'s" && w.tag == "v") ++odd;
                // Nor is a noun after an article and a word of what sort a verb whose subject is the many of
                // that sort, where a verb's "-s" form after it is read as a noun ("the old boat lies", not
                // the old who boat lies).
                // (Nor after a word of what sort and a noun said of it: "a great iron shed stands", not the
                // great iron that shed the stands.)
                if (j >= 3 && (w.tag == "v" || w.tag == "v-d") &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word what = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    Word det = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    const bool after_sort = w.tag == "v" && what.tag.rfind("a", 0) == 0;
                    const bool said_of =
                        j >= 4 && w.tag == "v-d" && what.tag.rfind("a", 0) != 0 && det.tag.rfind("a", 0) == 0;
                    if (said_of) det = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 3)));
                    if ((after_sort || said_of) && is_determiner(det.low) && next.tag.rfind("n", 0) == 0 &&
                        s_form(next.low) && verb_word(next.low) && known_noun(w.low)) {
                        odd += 2;
                        if (!s_verb_as_noun) s_verb_as_noun = j + 1;
                    }
                }
                // Nor is a thing one films, said after a noun of what it is, a verb whose object is a verb's
                // "-s" form said of where it is ("a boat shed stands among the birches", not the boat that
                // shed the stands).
                if (j >= 2 && (w.tag == "v" || w.tag == "v-d") && known_noun(w.low) &&
                    look_up(w.low).filmable && j + 2 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word what = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    const std::string after =
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 2))).low;
                    if ((what.tag.rfind("n", 0) == 0 || what.tag.rfind("s", 0) == 0) && !s_form(what.low) &&
                        known_noun(what.low) && !look_up(what.low).plural && next.tag.rfind("n", 0) == 0 &&
                        s_form(next.low) && verb_word(next.low) &&
                        (is_place_preposition(after) || after == "in" || after == "on" || after == "at"))
                        odd += 2;
                }
                // Nor are two verbs "and" joins of two tenses ("forty men worked in this pit, with picks and
                // shovels": not men who worked and shovels).
                if (j >= 2 && w.tag == "v" && s_form(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.low == "and" && before.tag == "j-v")
                        for (int k = 0; k < links; ++k)
                            if (std::string_view(linkage_get_link_label(lk, k)).starts_with("VJl") &&
                                static_cast<int>(linkage_get_link_rword(lk, k)) == j - 1 &&
                                split_word(linkage_get_word(lk, linkage_get_link_lword(lk, k))).tag == "v-d")
                                odd += 2;
                }
                // Nor is a thing one films that ends in "-ing", after a word of what it is like, a verb's
                // "-ing" ("a tall grey building", not the grey's building).
                if (j >= 2 && w.tag == "g" && known_noun(w.low) && look_up(w.low).filmable) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.tag.rfind("a", 0) == 0) odd += 2;
                }
                // Nor is the verb of a clause a word of time opens, said before its comma, a noun of the
                // thing before it ("While the kettle boils, Brenda reads": not a clause of kettle boils).
                if (j >= 4 && w.tag.rfind("n", 0) == 0 && s_form(w.low) && verb_word(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word det = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2)));
                    const Word opener = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 3)));
                    if (next.low == "," && before.tag.rfind("n", 0) == 0 && is_determiner(det.low) &&
                        is_subordinator(opener.low))
                        odd += 2;
                }
                // Nor is the second word of a name of two words the lexicon lists whole a verb whose subject
                // is the first ("they are herring gulls, big grey and white birds": not herring that gulls).
                if (j >= 2 && w.tag == "v" && s_form(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    // (One that names a thing one films: not "his dog trots" as the dog trot, a gait.)
                    // (Nor one whose first word is a colour or the like: "with white faces".)
                    if (before.tag.rfind("n", 0) == 0 && known_noun(w.low) && !adjective(before.low) &&
                        look_up(before.low + " " + look_up(w.low).base).filmable)
                        odd += 2;
                }
                // Nor is a verb's "-s" form after a noun a noun said of it, before a word of how things are
                // read as a verb ("the shutter slides open", not the shutter slides that open).
                if (j >= 3 && w.tag.rfind("n", 0) == 0 && s_form(w.low) && verb_word(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    const std::string after =
                        j + 2 < static_cast<int>(linkage_get_num_words(lk))
                            ? split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 2))).low
                            : "";
                    if (before.tag.rfind("n", 0) == 0 && !s_form(before.low) && next.tag.rfind("v", 0) == 0 &&
                        adjective(next.low) && !s_form(next.low) &&
                        (is_boundary_mark(after) || after == "and" || after == "with" ||
                         is_place_preposition(after)))
                        odd += 2;
                }
                // Nor is a verb's "-s" form after a word for a creature a noun said of it ("his daughter
                // walks close behind him", not daughter walks that close), unless the lexicon has the two as
                // one.
                if (j >= 2 && w.tag.rfind("n", 0) == 0 && s_form(w.low) && verb_word(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    // (Of a noun, or one the grammar lists as a man's or a woman's: "daughter.f".)
                    const bool noun = before.tag.rfind("n", 0) == 0 || before.tag == "m" ||
                                      before.tag == "f" || before.tag == "b";
                    if (noun && known_noun(before.low) && look_up(before.low).creature &&
                        !look_up(before.low + " " + look_up(w.low).base).known)
                        odd += 2;
                }
                // Nor is a plural noun after a stuff it is made of a verb whose object is a verb that agrees
                // with it ("Oak staves stand drying": not the oak that staves a stand).
                if (j >= 2 && w.tag == "v" && s_form(w.low) && known_noun(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    if (before.tag == "n-u" && next.tag.rfind("n", 0) == 0 && verb_word(next.low) &&
                        !s_form(next.low) && !known_noun(before.low + " " + look_up(w.low).base))
                        odd += 2;
                }
                // Nor is a word right after a determiner the grammar read as one a verb ("along both sides",
                // not both that side).
                if (j >= 2 && w.tag.rfind("v", 0) == 0 && s_form(w.low) && known_noun(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.tag == "d") odd += 2;
                }
                // Nor is the word after an owner's "'s" a verb ("Tom's father watches", not the one who
                // fathers watches).
                if (j >= 2 && w.tag == "v") {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.low == "'s" && before.tag == "p") odd += 2;
                }
                // Nor is a word of where said after a noun that noun's head ("the cat inside is asleep" as
                // the inside of a cat).
                if (j >= 2 && w.tag.rfind("n", 0) == 0 && is_place_preposition(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.tag.rfind("n", 0) == 0) ++odd;
                }
                // Nor is a verb's "-s" form right after "and" that joins clauses a noun that opens the next,
                // a word of where after it ("she hangs a pot over the flames and drops in the wax": not
                // drops that fall in).
                if (j >= 2 && w.tag.rfind("n", 0) == 0 && s_form(w.low) && verb_word(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    // (Or a likeness: "floats free and bobs like a cork", not bobs that like a cork.)
                    if (before.low == "and" && before.tag == "ij" &&
                        (next.tag == "r" || (next.low == "like" && next.tag.rfind("v", 0) == 0)))
                        ++odd;
                }
                // Nor are nouns "and" joins, the last with its own article, one word said of the noun after
                // them ("the shopkeepers and the restaurant cooks", not cooks of both).
                if (w.low == "and" && w.tag == "j-n" && j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    is_determiner(split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1))).low))
                    for (int k = 0; k < links; ++k)
                        if (std::string_view(linkage_get_link_label(lk, k)).starts_with("AN") &&
                            static_cast<int>(linkage_get_link_lword(lk, k)) == j)
                            ++odd;
                // Nor is a word that says what sort a verb after a word of how many, its noun right after it
                // ("but a few pale ribs": not a few that pale ribs).
                if (j > 1 && w.tag.rfind("v", 0) == 0 && adjective(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    // (Or after another such word: "fat grey youngsters".)
                    const Word said_before =
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const std::string& before = said_before.low;
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    // (Or after a number: "with two thin lines".)
                    if ((before == "few" || before == "many" || before == "several" || number_word(before) ||
                         is_determiner(before) || said_before.tag.rfind("a", 0) == 0) &&
                        next.tag.rfind("n", 0) == 0)
                        ++odd;
                }
                // Nor is "up" a verb ("forty rungs up": not rungs that up something), nor "off" ("he fishes
                // for crabs off the point": not crabs that off it), nor "down" ("up it goes, and down
                // again").
                if ((w.low == "up" || w.low == "off" || w.low == "down") && w.tag.rfind("v", 0) == 0) ++odd;
                // Nor are words of how a thing looks verbs "and" joins ("a cart painted blue and yellow":
                // not one that blues and yellows).
                if (w.tag.rfind("v", 0) == 0 && adjective(w.low) && more_modifier_than_verb(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    if (before.tag == "j-v" || next.tag == "j-v") ++odd;
                }
                // Nor is a verb's "-s" form a noun listed after a comma, before a word of where ("the fish
                // seller, a tall man, works at a cart": not a list of sellers, men and works).
                if (j >= 2 && w.tag.rfind("n", 0) == 0 && s_form(w.low) && verb_word(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk))) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    if (before.low == "," && (is_place_preposition(next.low) || next.low == "at" ||
                                              next.low == "on" || next.low == "in"))
                        ++odd;
                }
                // Nor is a stuff a thing is made of a verb before the plural of that thing ("steel pipes
                // run": not a command to steel them).
                if (w.tag.rfind("v", 0) == 0 && w.tag != "v-d" && !s_form(w.low) &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk)) && known_noun(w.low) &&
                    look_up(w.low).mass) {
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (next.tag.rfind("n", 0) == 0 && look_up(next.low).known && look_up(next.low).plural &&
                        look_up(next.low).filmable && !adjective(before.low) && !is_determiner(before.low))
                        odd += 2;
                }
                if (w.tag.rfind("v", 0) == 0 && j >= 2 && known_noun(w.low)) {
                    const std::string before =
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1))).low;
                    // Nor is a noun after a number its verb, the number read as ones that do it ("with one
                    // ear up and one ear down").
                    if (number_word(before) && more_noun_than_verb(w.low)) odd += 2;
                    // Nor is a word right after "of" a verb said of anything ("a cloud of gulls and rooks
                    // follows": not ones that gull and rook).
                    if (before == "of" && w.tag != "v-d") odd += 2;
                }
                // Nor is "evening" one that evens ("tomorrow evening the vans roll in"; "by evening the man
                // has gone").
                if (w.low == "evening" && (w.tag == "g" || w.tag == "v")) {
                    const std::string before =
                        j >= 1 ? split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1))).low : "";
                    if (w.tag == "g" || before == "by" || before == "until" || before == "till" ||
                        before == "towards" || before == "toward")
                        odd += 2;
                }
                // Nor is "near" a verb right after a noun ("a red spot near the tip": not a spot that nears
                // it).
                if (w.low == "near" && w.tag.rfind("v", 0) == 0 && j > 1 &&
                    split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1))).tag.rfind("n", 0) == 0)
                    ++odd;
                // Nor is "still" a verb before a word in "-ing" ("their wipers still ticking": not wipers
                // that still the ticking).
                if (w.low == "still" && w.tag.rfind("v", 0) == 0 &&
                    j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1))).low.ends_with("ing"))
                    ++odd;
                // Nor is "in" a measure of inches ("four divers in faded wetsuits", not four of some inches).
                if (w.low == "in" && w.tag == "u") ++odd;
                // Nor is a verb that reports words one whose usual sense says nothing, said of a verb whose
                // subject is across a comma ("inside the first vat, a dozen hides lie folded": not the vat
                // folded, as the hides lie).
                if (w.tag.rfind("q", 0) == 0 && !w.low.empty() &&
                    std::isalpha(static_cast<unsigned char>(w.low[0])) && !telling_verb(w.low))
                    for (int k = 0; k < links; ++k) {
                        if (std::string_view(linkage_get_link_label(lk, k))[0] != 'E' ||
                            static_cast<int>(linkage_get_link_lword(lk, k)) != j)
                            continue;
                        const auto said_of = linkage_get_link_rword(lk, k);
                        for (int q = 0; q < links; ++q) {
                            if (std::string_view(linkage_get_link_label(lk, q))[0] != 'S' ||
                                linkage_get_link_rword(lk, q) != said_of)
                                continue;
                            for (auto c = linkage_get_link_lword(lk, q) + 1; c < static_cast<std::size_t>(j);
                                 ++c)
                                if (split_word(linkage_get_word(lk, c)).low == ",") {
                                    ++odd;
                                    break;
                                }
                        }
                    }
                // Nor is a word said more as an adjective a noun after another adjective, its own noun read
                // as that noun's verb ("a long low shed stands" as the low that shed).
                if (j > 2 && j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    w.tag.rfind("n", 0) == 0 && more_adjective_than_noun(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    if (before.tag.rfind("a", 0) == 0 && next.tag.rfind("v", 0) == 0 && known_noun(next.low))
                        for (int k = 0; k < links; ++k)
                            if (std::string_view(linkage_get_link_label(lk, k))[0] == 'S' &&
                                static_cast<int>(linkage_get_link_lword(lk, k)) == j &&
                                static_cast<int>(linkage_get_link_rword(lk, k)) == j + 1)
                                ++odd;
                }
                // Nor is "like" a verb after a verb's "-s" form read as a noun "and" joins to a verb ("every
                // joint creaks and cracks like a ship", not the cracks that like a ship).
                if (w.low == "like" && w.tag.rfind("v", 0) == 0 && j > 3) {
                    const Word s_verb = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word joiner = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2)));
                    const Word first = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 3)));
                    if (s_verb.tag.rfind("n", 0) == 0 && s_form(s_verb.low) && verb_word(s_verb.low) &&
                        (joiner.low == "and" || joiner.low == "or") && first.tag.rfind("v", 0) == 0)
                        ++odd;
                }
                // Creatures said as many are no verb before another verb ("the old farm dogs lie stretched
                // out" as the farm dogging).
                if (j > 1 && j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    w.tag.rfind("v", 0) == 0 && s_form(w.low))
                    if (const Entry& e = look_up(w.low); e.known && e.plural && e.creature) {
                        const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                        if (next.tag.rfind("v", 0) == 0 || next.tag.rfind("q", 0) == 0) ++odd;
                    }
                // "A stack of pine logs reaches almost to the rafters" read as pine that logs reaches: a noun
                // said of many read as a verb after a noun a preposition leads, which acts on a verb's
                // "-s" form.
                if (j > 2 && j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    w.tag.rfind("v", 0) == 0 && s_form(w.low) && !s_verb_as_noun)
                    if (const Entry& e = look_up(w.low); e.known && e.plural) {
                        const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                        bool led_subject = false, acts_on_next = false;
                        for (int k = 0; k < links; ++k) {
                            const std::string_view l = linkage_get_link_label(lk, k);
                            const auto lw = static_cast<int>(linkage_get_link_lword(lk, k));
                            const auto rw = static_cast<int>(linkage_get_link_rword(lk, k));
                            if (l[0] == 'O' && lw == j && rw == j + 1) acts_on_next = true;
                            // (Or the noun right before it: "a stack of pine" as what logs.)
                            if (l[0] == 'S' && rw == j)
                                for (int q = 0; q < links; ++q)
                                    if (const auto qr = static_cast<int>(linkage_get_link_rword(lk, q));
                                        linkage_get_link_label(lk, q)[0] == 'J' && (qr == lw || qr == j - 1))
                                        led_subject = true;
                        }
                        if (led_subject && acts_on_next && next.tag.rfind("n", 0) == 0 && s_form(next.low) &&
                            verb_word(next.low)) {
                            ++odd;
                            s_verb_as_noun = j + 1;
                        }
                    }
                // A word of where that opens a narration's sentence is no bidding ("Down the lane rolls a
                // cart").
                if (j == 1 && w.tag.rfind("v", 0) == 0 && is_place_preposition(w.low)) ++odd;
                // (Nor one after a noun said of many and a noun that is a verb's base: "the older boys race
                // off" as the boys' race offing.)
                if (j > 2 && w.tag.rfind("v", 0) == 0 && is_place_preposition(w.low)) {
                    const Word verb = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word many = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2)));
                    if ((verb.tag.rfind("s", 0) == 0 || verb.tag.rfind("n", 0) == 0) && verb_word(verb.low) &&
                        !s_form(verb.low) && look_up(many.low).plural && many.tag.rfind("n", 0) == 0)
                        ++odd;
                }
                // (Nor one after a first word of how far: "Higher up the slope a coyote trots".)
                if (j == 2 && w.tag.rfind("v", 0) == 0 && is_place_preposition(w.low)) {
                    const Word first = split_word(linkage_get_word(lk, 1));
                    if (first.tag == "null" || first.tag.starts_with("e") || first.tag.starts_with("r") ||
                        more_adjective_than_noun(first.low))
                        ++odd;
                }
                // Nor is a past form that is a noun's word too the noun of a compound, where a word of how or
                // of where follows it ("a heavy door set straight into the rock", not a set of doors).
                if (j > 2 && j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    (w.tag.starts_with("n") || w.tag.starts_with("s")) && grammar_past_form(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word next = split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)));
                    if ((before.tag.starts_with("n") || before.tag.starts_with("s")) &&
                        (next.tag.starts_with("e") || is_place_preposition(next.low) || adverb(next.low)))
                        ++odd;
                }
                // Nor is a determiner and an adjective ("the old bank stands", not the old banking stands).
                if (j > 2 && w.tag.rfind("v", 0) == 0) {
                    const Word adj = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word det = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2)));
                    if (adj.tag.rfind("a", 0) == 0 && (det.low == "the" || det.low == "a" || det.low == "an"))
                        ++odd;
                }
                // A number, or "more" after one, is followed by the things counted, never by a verb ("three
                // more boats have come in").
                if (j > 1 && w.tag.rfind("v", 0) == 0 && s_form(w.low)) {
                    const std::string before =
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1))).low;
                    if ((number_word(before) && before != "hundreds" && before != "thousands" &&
                         before != "dozens") ||
                        (before == "more" && j > 2 &&
                         number_word(split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2))).low)))
                        if (const Entry& e = look_up(w.low); e.known && e.plural) ++odd;
                }
                // Nor is a word said mostly of what something is like a verb after a plural that is a verb
                // too ("the funnel puffs grey smoke", "the cat lies stretched out", "Harry switches off the
                // machine": not the funnel's puffs greying the smoke).
                if (j > 1 && w.tag.rfind("v", 0) == 0 && !s_form(w.low) && more_modifier_than_verb(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.tag.rfind("n", 0) == 0 && s_form(before.low) && verb_word(before.low)) ++odd;
                }
                // Nor is a verb's past form the verb after a noun that is a verb said with how its subject is
                // ("the old cart stands abandoned", "the farm dogs lie stretched out": not the cart's stands
                // abandoning).
                if (j > 2 && w.tag.rfind("v-d", 0) == 0) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const Word first = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2)));
                    if (before.tag.rfind("n", 0) == 0 && said_with_adjective(before.low) &&
                        (first.tag.rfind("n", 0) == 0 || first.tag.rfind("a", 0) == 0 ||
                         known_noun(first.low)))
                        ++odd;
                }
                // Nor is a noun that is a verb's past form too a verb between a noun and the clause's verb
                // ("the long brick shed is dark", not the brick that was shed).
                if (j > 1 && j + 1 < static_cast<int>(linkage_get_num_words(lk)) &&
                    shed_as_verb(split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1))), w,
                                 split_word(linkage_get_word(lk, static_cast<std::size_t>(j + 1)))))
                    ++odd;
                // Nor is a plural the verb after a word said mostly of what something is like, read as a noun
                // ("small green crabs hide", not the small green crabbing).
                if (j > 1 && w.tag.rfind("v", 0) == 0 && s_form(w.low)) {
                    const Word before = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    if (before.tag.rfind("n", 0) == 0 && more_adjective_than_noun(before.low))
                        if (const Entry& e = look_up(w.low); e.known && e.plural) ++odd;
                }
                // Nor is a plural a verb after the stuff it is made of, which a preposition or an article
                // leads ("sipping coffee from tin mugs", not the tin's mugging). (After "of" such a plural is
                // stood in for below.)
                if (j > 2 && w.tag.rfind("v", 0) == 0 && s_form(w.low)) {
                    const Word stuff = split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1)));
                    const std::string leads =
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 2))).low;
                    const Entry& e = look_up(w.low);
                    const Entry& se = look_up(stuff.low);
                    // (Not a phrase the lexicon has whole, read as such apart: "the salt pans".)
                    if (e.known && e.plural && e.filmable && stuff.tag.rfind("n", 0) == 0 && se.known &&
                        se.mass && !se.plural && !se.creature && !look_up(stuff.low + " " + w.low).known &&
                        (is_place_preposition(leads) || is_determiner(leads) || leads == "from" ||
                         leads == "with" || leads == "in" || leads == "on" || leads == "at" ||
                         leads == "for"))
                        ++odd;
                }
                // A possessive is followed by what it owns, never by a verb ("his hammer rings").
                if (j > 1 && w.tag.rfind("v", 0) == 0) {
                    const std::string before =
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(j - 1))).low;
                    if (before == "his" || before == "its" || before == "their" || before == "my" ||
                        before == "our" || before == "your")
                        ++odd;
                }
            }
            auto acted_on = [&](std::size_t w) {
                for (int j = 0; j < links; ++j) {
                    std::string_view label = linkage_get_link_label(lk, j);
                    if (linkage_get_link_rword(lk, j) == w && label.rfind("O", 0) == 0) return true;
                }
                return false;
            };
            // "Of" leads the word, and the verb at `at` has for its subject the noun "of" is said of, one no
            // verb acts on ("has fixed a row of oak frames like the ribs" is no row that likes).
            auto of_the_subject = [&](std::size_t w, std::size_t at) {
                for (int j = 0; j < links; ++j) {
                    const std::size_t of = linkage_get_link_lword(lk, j);
                    if (linkage_get_link_rword(lk, j) != w || linkage_get_link_label(lk, j)[0] != 'J' ||
                        split_word(linkage_get_word(lk, of)).low != "of")
                        continue;
                    for (int k = 0; k < links; ++k) {
                        const std::string_view l = linkage_get_link_label(lk, k);
                        // (Said right before "of".)
                        const std::size_t head = linkage_get_link_lword(lk, k);
                        if (linkage_get_link_rword(lk, k) != of || head + 1 != of ||
                            (l[0] != 'M' && l.rfind("OF", 0) != 0))
                            continue;
                        bool subject = false, acted_on_head = false;
                        for (int q = 0; q < links; ++q) {
                            const std::string_view ql = linkage_get_link_label(lk, q);
                            if (linkage_get_link_lword(lk, q) == head &&
                                linkage_get_link_rword(lk, q) == at && subject_label(ql))
                                subject = true;
                            if (linkage_get_link_rword(lk, q) == head && ql[0] == 'O') acted_on_head = true;
                        }
                        // (Nor a clause a verb before it says: "has fixed a row of oak frames like the
                        // ribs".)
                        bool verb_before = false;
                        for (std::size_t b = 1; b < head; ++b)
                            if (split_word(linkage_get_word(lk, b)).tag.rfind("v", 0) == 0)
                                verb_before = true;
                        if (subject && !acted_on_head && !verb_before) return true;
                    }
                }
                return false;
            };
            // The verb the word is the subject of, or 0.
            auto verb_of = [&](std::size_t w) -> std::size_t {
                for (int j = 0; j < links; ++j)
                    if (linkage_get_link_lword(lk, j) == w && subject_label(linkage_get_link_label(lk, j)))
                        return linkage_get_link_rword(lk, j);
                return 0;
            };
            for (int j = 0; j < links; ++j) {
                std::string_view label = linkage_get_link_label(lk, j);
                has_subject = has_subject || subject_label(label);
                if (label.rfind("Wd", 0) == 0 && linkage_get_link_lword(lk, j) == 0) declared = true;
                if (label.rfind("SJ", 0) == 0) {
                    // Adjectives joined as if they were nouns ("quick and birds").
                    Word l = split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j)));
                    Word r = split_word(linkage_get_word(lk, linkage_get_link_rword(lk, j)));
                    if (l.tag.rfind("a", 0) == 0 || r.tag.rfind("a", 0) == 0) ++odd;
                    // A verb's "-s" form joined to a noun as the subject of a word after it ("hangs the key
                    // by the door and walks slowly back" read as the door and the walks backing).
                    if (label.rfind("SJr", 0) == 0 && s_form(r.low) && verb_word(r.low) &&
                        verb_of(linkage_get_link_lword(lk, j)) > linkage_get_link_rword(lk, j) + 1)
                        ++odd;
                    // A bare noun "and" joins to a noun before the one a preposition after that noun leads
                    // ("the children in their coats and woolly hats tumble out" as the children and the
                    // hats).
                    if (label.rfind("SJl", 0) == 0) {
                        const std::size_t left = linkage_get_link_lword(lk, j),
                                          conj = linkage_get_link_rword(lk, j);
                        std::size_t right = 0;
                        bool right_determined = false, led_between = false;
                        for (int k = 0; k < links; ++k) {
                            const std::string_view kl = linkage_get_link_label(lk, k);
                            if (linkage_get_link_lword(lk, k) == conj && kl.rfind("SJr", 0) == 0)
                                right = linkage_get_link_rword(lk, k);
                            if (linkage_get_link_lword(lk, k) > left &&
                                linkage_get_link_lword(lk, k) < conj &&
                                linkage_get_link_rword(lk, k) < conj && kl.rfind("J", 0) == 0)
                                led_between = true;
                        }
                        for (int k = 0; k < links && right; ++k)
                            if (linkage_get_link_rword(lk, k) == right &&
                                linkage_get_link_label(lk, k)[0] == 'D')
                                right_determined = true;
                        if (right && led_between && !right_determined) ++odd;
                    }
                }
                if (label.rfind("Rn", 0) == 0) {
                    // "their van snakes down the road" read as "the van that the snakes ...".
                    const std::size_t r = linkage_get_link_rword(lk, j);
                    Word right = split_word(linkage_get_word(lk, r));
                    if (s_form(right.low) && look_up(right.low).creature && !s_verb_as_noun) {
                        ++odd;
                        s_verb_as_noun = static_cast<int>(r);
                    }
                    // "The wool sack is sewn shut" read as the wool that sack is: a clause right after its
                    // noun whose subject is a bare noun of one ("the food children eat" is of many) is a
                    // compound's second noun.
                    // (Of many too, where they are no creatures to do it and the first noun is the subject of
                    // a verb after: "the eel traps are long ..., with a funnel that lets ..." is no eel that
                    // traps are.)
                    if (r == linkage_get_link_lword(lk, j) + 1 && (right.tag == "n" || right.tag == "n-u")) {
                        const std::size_t left = linkage_get_link_lword(lk, j);
                        bool subject = false, determined = false, many = false, left_subject = false;
                        const Entry& re = look_up(right.low);
                        for (int k = 0; k < links; ++k) {
                            const std::string_view l = linkage_get_link_label(lk, k);
                            if (linkage_get_link_lword(lk, k) == r && l.rfind("Ss", 0) == 0) subject = true;
                            if (linkage_get_link_lword(lk, k) == r && l.rfind("Sp", 0) == 0) many = true;
                            if (linkage_get_link_lword(lk, k) == left && l[0] == 'S' && l.rfind("SJ", 0) != 0)
                                left_subject = true;
                            if (linkage_get_link_rword(lk, k) == r && l.rfind("D", 0) == 0) determined = true;
                        }
                        if (many && left_subject && re.known && re.plural && !re.creature) subject = true;
                        if (subject && !determined) odd += 2;
                    }
                }
                if (label.rfind("A", 0) == 0 && label.rfind("AN", 0) != 0 && label.rfind("AJ", 0) != 0 &&
                    !s_verb_as_noun) {
                    // "The man drives slowly", "the cleaner works fast" read as drives of a sort: a person's
                    // word read as a modifier of a verb's "-s" form.
                    Word left = split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j)));
                    Word right = split_word(linkage_get_word(lk, linkage_get_link_rword(lk, j)));
                    if (is_person_word(left.low) && !more_adjective_than_noun(left.low) &&
                        s_form(right.low) && verb_word(right.low)) {
                        ++odd;
                        s_verb_as_noun = static_cast<int>(linkage_get_link_rword(lk, j));
                    }
                }
                if (label.rfind("AN", 0) == 0) {
                    Word left = split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j)));
                    Word right = split_word(linkage_get_word(lk, linkage_get_link_rword(lk, j)));
                    const Entry& e = look_up(left.low);
                    // "the crew have seen", "the chamois have come out": a helping verb is never a noun's
                    // head.
                    // (Nouns joined by "and" as one modifier: of the last of them, "the gate, and the boys
                    // walk" as a walk of the gate and the boys.)
                    const Entry& joined_last = [&]() -> const Entry& {
                        static const Entry none;
                        if (left.low != "and" && left.low != "or") return none;
                        for (int k = 0; k < links; ++k)
                            if (std::string_view(linkage_get_link_label(lk, k)).rfind("SJr", 0) == 0 &&
                                linkage_get_link_lword(lk, k) == linkage_get_link_lword(lk, j))
                                return look_up(
                                    split_word(linkage_get_word(lk, linkage_get_link_rword(lk, k))).low);
                        return none;
                    }();
                    if (is_helping_verb(right.low))
                        odd += 2;
                    else if ((e.known && e.plural) || (joined_last.known && joined_last.plural)) {
                        ++odd;
                        // ("A flock of gulls lifts from the sand": a verb read as a noun that plural ones
                        // name.)
                        if (s_form(right.low) && verb_word(right.low) && !s_verb_as_noun)
                            s_verb_as_noun = static_cast<int>(linkage_get_link_rword(lk, j));
                    }
                    // "the tractor waits", "the boy ducks": a verb read as the second noun of a compound.
                    else if (const Entry& phrase = look_up(left.low + " " + right.low);
                             phrase.known &&
                             (phrase.filmable || !verb_form(right.low) || !look_up(left.low).creature)) {
                        // A phrase of the lexicon ("proboscis monkeys", "fruit bats") is the compound it
                        // reads; a creature before a verb's "-s" form is a creature at work, not a phrase
                        // that names no thing ("a fox trots", not the dance).
                    } else if (const std::size_t lw = linkage_get_link_lword(lk, j);
                               s_form(right.low) &&
                               !(acted_on(linkage_get_link_rword(lk, j)) && left.tag.rfind("j", 0) != 0) &&
                               // (Nor one a number of many leads, "two copper stills stand"; nor a plural
                               // that is the subject of a verb after it, "a row of steel sinks runs".)
                               !(lw > 1 && number_word(split_word(linkage_get_word(lk, lw - 1)).low) &&
                                 look_up(right.low).plural) &&
                               !(look_up(right.low).plural && [&] {
                                   const std::size_t r = linkage_get_link_rword(lk, j);
                                   // (A word of how may come between: "metal buckets still hang".)
                                   std::size_t at = r + 1;
                                   if (verb_of(r) == r + 2 &&
                                       split_word(linkage_get_word(lk, r + 1)).tag == "e")
                                       at = r + 2;
                                   // (Or a thing of many "of" leads, the subject said before it: "a stack
                                   // of pine logs goes".)
                                   if (verb_of(r) != at && !of_the_subject(r, at)) return false;
                                   const Word v = split_word(linkage_get_word(lk, at));
                                   // (A helping verb too: "oak boards must dry slowly".)
                                   // (Nor "like", which after a verb is a likeness: "the drum booms like
                                   // thunder".)
                                   return v.tag == "v" && (verb_word(v.low) || is_modal(v.low)) &&
                                          !is_place_preposition(v.low) && !adverb(v.low) && v.low != "like";
                               }())) {
                        // (What a verb acts on is a noun: "they eat the sheep nuts".)
                        ++odd;
                        if (!s_verb_as_noun) s_verb_as_noun = static_cast<int>(linkage_get_link_rword(lk, j));
                    } else if (verb_word(right.low) &&
                               !(s_form(right.low) && look_up(right.low).plural &&
                                 (of_the_subject(linkage_get_link_rword(lk, j),
                                                 linkage_get_link_rword(lk, j) + 1) ||
                                  // (Nor many, the subject of the verb right after, with an article or a
                                  // number of their own: "the village dogs run", not "Leo swings open the
                                  // door" nor "the apprentice swings"; nor in a clause said of a noun before,
                                  // "watches [that] the iron walls slide".)
                                  (verb_of(linkage_get_link_rword(lk, j)) ==
                                       linkage_get_link_rword(lk, j) + 1 &&
                                   !look_up(left.low).creature && [&] {
                                       bool determined = false;
                                       for (int k = 0; k < links; ++k) {
                                           const std::string_view kl = linkage_get_link_label(lk, k);
                                           const std::size_t kr = linkage_get_link_rword(lk, k);
                                           if (kl.rfind("Rn", 0) == 0 &&
                                               kr <= linkage_get_link_rword(lk, j) &&
                                               kr + 3 >= linkage_get_link_rword(lk, j))
                                               return false;
                                           if (kl[0] == 'D' && kr == linkage_get_link_rword(lk, j))
                                               determined = true;
                                       }
                                       return determined;
                                   }())))) {
                        // "a cork oak can be stripped": a verb before another one read as a noun. (A noun
                        // said of many that "of" leads is judged above: "a stack of pine logs goes".)
                        auto next = static_cast<std::size_t>(linkage_get_link_rword(lk, j)) + 1;
                        if (next < linkage_get_num_words(lk)) {
                            Word after = split_word(linkage_get_word(lk, next));
                            // ... or before a determiner ("the meadow stand a dozen hives").
                            if (after.tag.rfind("v", 0) == 0 || after.low == "a" || after.low == "an" ||
                                after.low == "the") {
                                ++odd;
                                if (after.tag.rfind("v", 0) != 0 && !verb_as_noun)
                                    verb_as_noun = static_cast<int>(linkage_get_link_rword(lk, j));
                            } else if (const Entry& l = look_up(left.low);
                                       l.creature && !look_up(right.low).filmable &&
                                       (after.tag.empty() || after.tag[0] == 'a' || after.tag[0] == 'e' ||
                                        after.tag[0] == 'r' || after.low == "," || after.low == ".")) {
                                // "the ibex rest in the starlight", "the seals haul out", "he and the
                                // daughter row out": a creature and a verb that names no thing read as one
                                // noun ("ibex rest"), where a place, an adverb or the end follows.
                                ++odd;
                            }
                        }
                    }
                }
                // A thing's word read as an adjective said after the noun before it ("an old stone stable
                // with a slate roof" as a stone that is stable).
                if (label.rfind("Ma", 0) == 0) {
                    const std::size_t l = linkage_get_link_lword(lk, j), r = linkage_get_link_rword(lk, j);
                    if (r == l + 1)
                        if (const Entry& e = look_up(split_word(linkage_get_word(lk, r)).low);
                            e.known && e.filmable && !e.creature)
                            ++odd;
                }
                // A verb's "-s" form read as a noun's "-ing" modifier ("one ewe breaks away and makes a
                // run").
                if (label.rfind("Mg", 0) == 0) {
                    const Word right = split_word(linkage_get_word(lk, linkage_get_link_rword(lk, j)));
                    if (!right.low.ends_with("ing")) ++odd;
                }
                // A thing's word right after the word that says what it is like, read as that word's
                // participle ("a small white building with a red door" as a white one building; "a low tin
                // shed stands").
                if (label.rfind("Mg", 0) == 0 || label.rfind("Mv", 0) == 0) {
                    const std::size_t r = linkage_get_link_rword(lk, j);
                    if (r == linkage_get_link_lword(lk, j) + 1) {
                        const Word right = split_word(linkage_get_word(lk, r));
                        if (const Entry& e = look_up(right.low); e.known && e.filmable && !e.creature)
                            odd += 2;
                    }
                }
                if (label.rfind("SJl", 0) == 0) {
                    // A bare comma joining nouns where no "and" or "or" ends the list: an opening phrase read
                    // as one subject with the real one ("all over the mud, mudskippers").
                    const std::size_t c = linkage_get_link_rword(lk, j);
                    Word conj = split_word(linkage_get_word(lk, c));
                    if (conj.low == "," && !list_ends) ++odd;
                    // "eight of them, young men and women": a pronoun said again after a comma, not the first
                    // of a list.
                    if (conj.low == "," &&
                        is_object_pronoun(
                            split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j))).low))
                        ++odd;
                    // "stands the field station, a long wooden hut with a tin roof and a mast": a thing said
                    // again after a comma, read as a list with a verb said of one.
                    if (conj.low == "," && c + 1 < linkage_get_num_words(lk)) {
                        const std::string after = split_word(linkage_get_word(lk, c + 1)).low;
                        bool of_one = false;
                        for (int k = 0; k < links; ++k) {
                            const std::string_view l = linkage_get_link_label(lk, k);
                            if (!(subject_label(l) || inverted_label(l))) continue;
                            const std::size_t a = linkage_get_link_lword(lk, k),
                                              b = linkage_get_link_rword(lk, k);
                            for (int m = 0; m < links; ++m)
                                if (std::string_view(linkage_get_link_label(lk, m)).rfind("SJl", 0) == 0 &&
                                    linkage_get_link_lword(lk, m) == c &&
                                    (linkage_get_link_rword(lk, m) == a ||
                                     linkage_get_link_rword(lk, m) == b)) {
                                    const std::string verb =
                                        split_word(
                                            linkage_get_word(lk, linkage_get_link_rword(lk, m) == a ? b : a))
                                            .low;
                                    of_one = of_one || verb == "is" || verb == "was" || s_form(verb);
                                }
                        }
                        if (of_one && (after == "a" || after == "an")) ++odd;
                    }
                }
                if (label.rfind("SJr", 0) == 0) {
                    int conj = static_cast<int>(linkage_get_link_lword(lk, j));
                    Word right = split_word(linkage_get_word(lk, linkage_get_link_rword(lk, j)));
                    if (conj > 0 && pronoun_number(right.low) &&
                        split_word(linkage_get_word(lk, static_cast<std::size_t>(conj - 1))).low == ",")
                        odd += 2;
                }
            }
            // A preposition before a noun phrase that is not its object: "On a low rise above the marsh
            // stands the station" read as the marsh standing the station, "of the valley" losing its valley
            // to a verb. (Not a verb's particle: "she switches on the light".)
            for (std::size_t w = 1; w + 1 < linkage_get_num_words(lk); ++w) {
                const Word at = split_word(linkage_get_word(lk, w));
                if (!at.tag.empty() || !(at.low == "of" || opens_a_place(at.low))) continue;
                const Word next = split_word(linkage_get_word(lk, w + 1));
                if (!is_determiner(next.low)) continue;
                bool object = false, particle = false;
                for (int j = 0; j < links; ++j) {
                    const std::string_view label = linkage_get_link_label(lk, j);
                    if (linkage_get_link_lword(lk, j) == w) object = object || label.rfind("J", 0) == 0;
                    if (linkage_get_link_rword(lk, j) == w) particle = particle || label.rfind("K", 0) == 0;
                }
                if (!object && !particle) ++odd;
            }
            // A number read as a noun of its own, what follows it a clause said of it with a subject of its
            // own: "two shire horses led by a carter come" as two that shire horses led.
            for (int j = 0; j < links; ++j)
                if (std::string_view(linkage_get_link_label(lk, j)).rfind("Rn", 0) == 0 &&
                    number_word(split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j))).low))
                    odd += 2;
            // "It is" with nothing after it that says what it is, only where ("it is the middle of January,
            // and frost lies white" read as "it is along the gutters", the middle lying white).
            for (int j = 0; j < links; ++j) {
                if (!subject_label(linkage_get_link_label(lk, j)) ||
                    split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j))).low != "it")
                    continue;
                const std::size_t v = linkage_get_link_rword(lk, j);
                const std::string verb = split_word(linkage_get_word(lk, v)).low;
                if (verb != "is" && verb != "was") continue;
                bool said = false, where = false;
                for (int k = 0; k < links; ++k) {
                    if (linkage_get_link_lword(lk, k) != v) continue;
                    const std::string_view l = linkage_get_link_label(lk, k);
                    if (l.rfind("MV", 0) == 0)
                        where = true;
                    else if (l.rfind("X", 0) != 0 && l.rfind("RW", 0) != 0)
                        said = true;
                }
                if (where && !said) odd += 2;
            }
            // The verb of "a reel that turns" given a subject besides its "that": the noun before it read as
            // a doer of its own ("a set of belts and a reel that turns", "a shell or a starfish that has
            // crept in").
            std::set<std::size_t> relative_verbs;
            for (int j = 0; j < links; ++j)
                if (std::string_view(linkage_get_link_label(lk, j)).rfind("RS", 0) == 0)
                    relative_verbs.insert(linkage_get_link_rword(lk, j));
            // ", and the logs swing" read as one subject "the levers, and the logs".
            for (int j = 0; j < links; ++j) {
                std::string_view label = linkage_get_link_label(lk, j);
                if (!subject_label(label) || inverted_label(label)) continue;
                if (relative_verbs.count(linkage_get_link_rword(lk, j))) odd += 2;
                // "The old bull stays", "the young seal shuffles out" read as the old ones bulling their
                // stays: an adjective the subject of a verb that is a thing's name.
                if (split_word(linkage_get_word(lk, linkage_get_link_lword(lk, j))).tag.rfind("a", 0) == 0)
                    if (const Entry& v =
                            look_up(split_word(linkage_get_word(lk, linkage_get_link_rword(lk, j))).low);
                        v.known && v.filmable)
                        odd += 2;
                auto l = static_cast<std::size_t>(linkage_get_link_lword(lk, j));
                Word conj = split_word(linkage_get_word(lk, l));
                if (l > 0 && conj.low == "and" && conj.tag.rfind("j-n", 0) == 0 &&
                    split_word(linkage_get_word(lk, l - 1)).low == ",")
                    ++odd;
            }
            // A verb of saying with its subject after it ("..., says Tom") follows a comma or a quote;
            // elsewhere that reading takes what the verb acts on for its speaker ("she had never held a
            // plane").
            const auto after_comma_or_quote = [&](std::size_t w) {
                const std::string before = split_word(linkage_get_word(lk, w - 1)).low;
                return before == "," || before == "\"" || before == "'" || before == "\xe2\x80\x9d" ||
                       before == "\xe2\x80\x99";
            };
            for (int j = 0; j < links; ++j) {
                if (!inverted_label(linkage_get_link_label(lk, j))) continue;
                const std::size_t v = linkage_get_link_lword(lk, j);
                if (v < 2 || split_word(linkage_get_word(lk, v)).tag.rfind("q", 0) != 0) continue;
                if (!after_comma_or_quote(v)) odd += 2;
            }
            // So with a verb of saying whose subject comes first, what is said before it: that follows a
            // comma or a quote too ("..., the grower says"), not a noun a clause is said of ("in a language
            // the grower has never learned" as what she has not learned).
            for (int j = 0; j < links; ++j) {
                if (std::string_view(linkage_get_link_label(lk, j)).rfind("CP", 0) != 0) continue;
                const std::size_t v = linkage_get_link_rword(lk, j);
                if (split_word(linkage_get_word(lk, v)).tag.rfind("q", 0) != 0) continue;
                // (The subject may be its helping verb's: "the grower has never learned".)
                std::set<std::size_t> verbs{v};
                for (int k = 0; k < links; ++k)
                    if (linkage_get_link_rword(lk, k) == v &&
                        (std::string_view(linkage_get_link_label(lk, k)).rfind("PP", 0) == 0 ||
                         std::string_view(linkage_get_link_label(lk, k)).rfind("I", 0) == 0))
                        verbs.insert(linkage_get_link_lword(lk, k));
                for (int k = 0; k < links; ++k) {
                    if (!verbs.count(linkage_get_link_rword(lk, k)) ||
                        !subject_label(linkage_get_link_label(lk, k)))
                        continue;
                    std::size_t first = linkage_get_link_lword(lk, k);
                    for (int d = 0; d < links; ++d)
                        if (linkage_get_link_rword(lk, d) == linkage_get_link_lword(lk, k) &&
                            std::string_view(linkage_get_link_label(lk, d)).rfind("D", 0) == 0)
                            first = std::min(first, linkage_get_link_lword(lk, d));
                    if (first >= 2 && !after_comma_or_quote(first)) odd += 2;
                }
            }
            // "For" joins a clause of why after a comma; elsewhere it leads a noun ("drills the holes for
            // the copper nails" is no clause of the nails nailing).
            for (std::size_t w = 2; w < linkage_get_num_words(lk); ++w)
                if (const Word x = split_word(linkage_get_word(lk, w));
                    x.low == "for" && x.tag == "r" && !after_comma_or_quote(w))
                    odd += 2;
            int score = (has_subject ? 0 : 1000) + odd + (declared ? 0 : 1);
            if (score < best) {
                p.odd = odd;
                p.verb_as_noun = verb_as_noun;
                p.s_verb_as_noun = s_verb_as_noun;
                if (chosen) linkage_delete(chosen);
                chosen = lk;
                best = score;
                if (score == 0) break;
            } else {
                linkage_delete(lk);
            }
        }
        if (chosen) {
            p.words.clear();
            p.links.clear();
            std::size_t owner_back = 0, noun_back = 0, twice_back = 0;
            for (int i = 0; i < static_cast<int>(linkage_get_num_words(chosen)); ++i) {
                p.words.push_back(split_word(linkage_get_word(chosen, i)));
                if (owner_back < owners_said.size() && p.words.back().low == OWNER_STAND_IN &&
                    i + 1 < static_cast<int>(linkage_get_num_words(chosen)) &&
                    split_word(linkage_get_word(chosen, static_cast<std::size_t>(i) + 1)).low == "'s")
                    p.words.back().low = owners_said[owner_back++];
                else if (noun_back < nouns_said.size() && noun_stand_ins.count(p.words.back().low))
                    p.words.back().low = nouns_said[noun_back++];
                else if (twice_back < twice.size() && i >= 3 && p.words[p.words.size() - 3].low == "side" &&
                         p.words[p.words.size() - 2].low == "by" && p.words.back().low == "side" &&
                         p.words.back().tag.empty()) {
                    for (std::size_t k = 0; k < 3; ++k)
                        p.words[p.words.size() - 3 + k].low = twice[twice_back][k];
                    ++twice_back;
                } else if (one_hour && p.words.back().low == "two" &&
                           i + 1 < static_cast<int>(linkage_get_num_words(chosen)) &&
                           split_word(linkage_get_word(chosen, static_cast<std::size_t>(i) + 1)).low ==
                               "o'clock")
                    p.words.back().low = "one";
            }
            for (int j = 0; j < static_cast<int>(linkage_get_num_links(chosen)); ++j)
                p.links.push_back({static_cast<int>(linkage_get_link_lword(chosen, j)),
                                   static_cast<int>(linkage_get_link_rword(chosen, j)),
                                   linkage_get_link_label(chosen, j)});
            linkage_delete(chosen);
        }
    }
    sentence_delete(s);
    parse_options_delete(o);
    return p;
}

// ---- one sentence's facts -------------------------------------------------------------------------------

bool noun_tag(const Word& w) {
    if (w.tag.empty()) return false;
    char c = w.tag[0];
    return c == 'n' || c == 's' || c == 'p' || c == 'm' || c == 'f' || c == 'b' || c == 'l';
}
bool verb_tag(const Word& w) { return !w.tag.empty() && w.tag[0] == 'v'; }
// The grammar read the word as a given name of its list (a man's, a woman's or either's).
bool given_name_tag(const Word& w) {
    return w.tag == "m" || w.tag == "f" || w.tag == "b";
}
// From `at`, right after an "it": a form of "take" (a helping word or two before it), whom it costs, how long
// or how much ("an hour", "as long", "three hundred turns"), then "to" and a verb: "it will take him a week
// to mend", "it takes an hour for the top to travel".
bool takes_to_do(const std::vector<Word>& ws, std::size_t at) {
    static const std::set<std::string, std::less<>> take{"take", "takes", "took", "taken", "taking"};
    static const std::set<std::string, std::less<>> how_much{
        "almost",  "nearly", "about", "around", "over",    "under", "just", "only",
        "at",      "more",   "less",  "as",     "so",      "too",   "ages", "time",
        "forever", "longer", "much",  "many",   "several", "half"};
    static const std::set<std::string, std::less<>> a_while{
        "few", "long", "while", "lot", "good", "whole", "full", "little", "couple", "great", "moment"};
    std::size_t t = at;
    while (t < ws.size() && t < at + 3 && !take.count(ws[t].low) && !is_boundary_mark(ws[t].low)) ++t;
    if (t >= ws.size() || !take.count(ws[t].low)) return false;
    ++t;
    if (t < ws.size() && (is_object_pronoun(ws[t].low) || ws[t].low == "you")) ++t;
    if (t >= ws.size()) return false;
    const std::string& m = ws[t].low;
    const std::string next = t + 1 < ws.size() ? ws[t + 1].low : "";
    if (!number_word(m) && !how_much.count(m) &&
        !((m == "a" || m == "an" || m == "the") &&
          (a_while.count(next) || (known_noun(next) && is_a(next, "time period")))))
        return false;
    for (std::size_t to = t + 1; to + 1 < ws.size(); ++to) {
        if (ws[to].low == ";" || ws[to].low == ":") return false;
        const std::string& v = ws[to + 1].low;
        if (ws[to].low == "to" && !is_determiner(v) && !number_word(v) && verb_word(v)) return true;
    }
    // ("It takes them half an hour, but the boat comes through": the time alone, then the clause ends.)
    for (std::size_t w = t; w < ws.size(); ++w) {
        const std::string& x = ws[w].low;
        if (is_boundary_mark(x) || x == "." || x == "RIGHT-WALL") return w > t;
        if (!number_word(x) && !how_much.count(x) && !a_while.count(x) && x != "a" && x != "an" &&
            x != "of" && !(known_noun(x) && is_a(x, "time period")))
            return false;
    }
    return false;
}
bool letters(std::string_view w) {
    if (w.empty()) return false;
    // (A letter with its mark is one: "café"; the text is decoded only where it holds one.)
    const auto letter = [](char32_t c) {
        return c < 0x80 ? std::isalpha(static_cast<int>(c)) || c == '-' || c == '\''
                        : kv::text::is_alpha_char(c);
    };
    if (std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::all_of(w.begin(), w.end(), [&](char c) { return letter(static_cast<unsigned char>(c)); });
    const std::u32string cps = kv::text::to_code_points(w);
    return std::all_of(cps.begin(), cps.end(), letter);
}

// A noun of the sentence as the lexicon reads it.
struct Noun {
    int head = 0;             // its word
    int first = 0;            // the first word of the phrase it is read in
    std::string name;         // base form of the phrase
    std::string word;         // base form of the head word alone
    int number = 1;
    bool known = false;
    bool film = false;
    bool idle = false;        // in a likeness or an idiom
    bool owner = false;       // said with "'s"
    bool figurative = false;  // a phrase of the lexicon that is no kind of its head word ("early bird")
    bool absorbed = false;    // a word of a longer phrase read whole ("paddy" of "paddy fields")
    bool modifier = false;    // says what sort another noun is ("fence" of "fence post")
    bool creature = false;    // an animal or a person
    std::vector<std::string> kinds;
};

// What a main clause's subject came to.
struct Subject {
    int word = 0;
    int pronoun = 0;        // number of a pronoun (or a pronoun's possessive) standing for it; 0 none
    bool person = false;    // "he" or "she"
    int noun = -1;          // index into the nouns, or -1
    bool kind_word = false; // a definite noun that may stand for a thing said before ("the bird")
    bool superlative = false;  // "the oldest": one or some of the ones said before, whatever it is said to be
    int head_number = 0;    // "its front teeth": the number of what the owner has (a later "they" of the same
                            // sentence may mean them)
    bool subordinate = false;  // of a clause led by "where", "when", ...: never the answer
    std::string pron;          // the pronoun or possessive said ("she", "her"), when one stands for it
    int joined = -1;           // the subjects "and" joins share this number ("the farmer and his son")
    bool expletive = false;    // "it is high summer": an "it" that stands for nothing
    bool group = false;        // "the whole flock", "the males": a group or a sort of creatures said before
};

struct Facts {
    Parse p;
    std::vector<Noun> nouns;
    std::vector<int> noun_at;  // word -> noun index, -1
    std::vector<Subject> subjects;
    std::vector<std::string> idle;
    // Complements of a copula after a subject: (subject word, noun index) - "it is a slim black bird".
    std::vector<std::pair<int, int>> complements;
    // Possessives outside the main subjects ("from its muzzle"), in the order said: (word, the possessive).
    std::vector<std::pair<int, std::string>> possessives;
    bool title = false;
};

std::vector<int> links_of(const Parse& p, int w, std::string_view prefix, bool from_left) {
    std::vector<int> out;
    for (const Link& k : p.links)
        if (k.label.rfind(prefix, 0) == 0) {
            if (from_left && k.r == w) out.push_back(k.l);
            if (!from_left && k.l == w) out.push_back(k.r);
        }
    return out;
}

// Walks left from `from` to the start of its clause; returns the first closed-set word met that says the
// clause is no main one: a subordinator, "like", or "the way".
std::string clause_opener(const Parse& p, int from) {
    // "where the boats ride at their moorings and the gulls wheel": a clause "and" joins with no comma
    // before it goes on the clause before, however the grammar links it.
    bool joined = false;
    // (A way somewhere opens no clause: "On the way out the lorry stops", "all the way down the hill".)
    const auto somewhere = [&](std::size_t k) {
        const std::string& n = k < p.words.size() ? p.words[k].low : "";
        return opens_a_place(n) || n == "home" || n == "back" || n == "there" || n == "here";
    };
    for (int i = from - 1; i >= 0; --i) {
        const Word& w = p.words[static_cast<std::size_t>(i)];
        if (is_boundary_mark(w.low)) return "";
        // ("Whether or not the story is true": a clause of whether, its "or" no joiner.)
        if (w.low == "or" && i >= 1 && p.words[static_cast<std::size_t>(i - 1)].low == "whether" &&
            static_cast<std::size_t>(i) + 1 < p.words.size() &&
            p.words[static_cast<std::size_t>(i) + 1].low == "not")
            return "whether";
        if (w.tag == "ij" || (w.tag.empty() && is_clause_joiner(w.low) && i + 1 < from)) {
            if (w.low != "and" || i == 0 || p.words[static_cast<std::size_t>(i - 1)].low == ",") return "";
            joined = true;
            continue;
        }
        if (joined && !is_subordinator(w.low)) continue;
        // ("After that the cask stays dry": a "that" a word of when leads is a thing, and the phrase opens no
        // clause.)
        if (w.low == "that" && i > 0 && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return k.l == i - 1 && k.r == i && k.label.rfind("J", 0) == 0;
            }))
            return "";
        // (Not a likeness of a thing said before the subject's own words: "with a crack like a whip the old
        // bridge falls away".)
        if (w.low == "like" && !verb_tag(w) &&
            std::none_of(p.links.begin(), p.links.end(),
                         [&](const Link& k) { return k.l == i && k.label.rfind("J", 0) == 0 && k.r < from; }))
            return "like";
        // ("Pressing each hide to feel how dry it is", "to tell her how hot it is", "knows exactly how much a
        // driver can eat": a clause of how, after the verb it is said of, its object or a word of how.)
        if (w.low == "how" && i >= 2 && !is_boundary_mark(p.words[static_cast<std::size_t>(i - 1)].low) &&
            !is_clause_joiner(p.words[static_cast<std::size_t>(i - 1)].low))
            return "how";
        // ("Ellen tells them how the mill ground corn, and how the miller's men speared salmon": a second
        // clause of how or why, "and" before it, goes on what the first was said of.)
        if ((w.low == "how" || w.low == "why") && i >= 2 &&
            (p.words[static_cast<std::size_t>(i - 1)].low == "and" ||
             p.words[static_cast<std::size_t>(i - 1)].low == "or"))
            for (int j = 2; j + 1 < i; ++j)
                if (p.words[static_cast<std::size_t>(j)].low == w.low) return w.low;
        // ("The strap leaves her hands free, which is how a picker can fill a basket": the way it is said
        // of, no main clause.)
        if (w.low == "how" && i >= 2 && is_copula(p.words[static_cast<std::size_t>(i - 1)].low) &&
            (p.words[static_cast<std::size_t>(i - 2)].low == "which" ||
             p.words[static_cast<std::size_t>(i - 2)].low == "that"))
            return "how";
        if (w.low == "way" && i > 0 && p.words[static_cast<std::size_t>(i - 1)].low == "the" &&
            !somewhere(static_cast<std::size_t>(i) + 1))
            return "the way";
        // "By the time the bus turns", "the moment it lands", "every time it rains": a time with a clause of
        // its own right after it, which is no main clause.
        if (i == from - 1 && i > 0 &&
            (w.low == "time" || w.low == "moment" || w.low == "minute" || w.low == "instant")) {
            const std::string& d = p.words[static_cast<std::size_t>(i - 1)].low;
            if (d == "the" || d == "every" || d == "each" || d == "next" || d == "first" || d == "last")
                return "the time";
        }
        // ("At once every marmot dives", "for once Henrik says nothing", "Once a week a truck comes": a time,
        // not "once the rain stops".)
        if (w.low == "once") {
            const std::string& before = i > 0 ? p.words[static_cast<std::size_t>(i - 1)].low : "";
            const std::string& next = static_cast<std::size_t>(i) + 1 < p.words.size()
                                          ? p.words[static_cast<std::size_t>(i) + 1].low
                                          : "";
            if (before == "at" || before == "for" || before == "than" || next == "a" || next == "an" ||
                next == "every" || next == "more" || next == "again" || next == "upon")
                continue;
            // ("Once forty men worked in this pit": a time long ago, where its clause is the main one,
            // with no clause after a comma.)
            if (i == 1) {
                std::size_t comma = 2;
                while (comma < p.words.size() && p.words[comma].low != ",") ++comma;
                if (std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                        return k.l == 0 && k.label.rfind("WV", 0) == 0 &&
                               static_cast<std::size_t>(k.r) < comma;
                    }))
                    continue;
            }
        }
        // ("Since then she has planted lettuce", "until then the boats wait": a time, not a clause.)
        if ((w.low == "since" || w.low == "until" || w.low == "till" || w.low == "before") &&
            static_cast<std::size_t>(i) + 1 < p.words.size() &&
            p.words[static_cast<std::size_t>(i) + 1].low == "then")
            continue;
        // ("Which beans will he grow next year?", "where will the potatoes go?": a question's word, the
        // helping verb right after it or after its noun, opens no clause of its own.)
        if ((w.low == "which" || w.low == "where" || w.low == "when" || w.low == "what" ||
             w.low == "whose") &&
            p.words.size() > 3 && p.words[p.words.size() - 2].low == "?" &&
            (i == 1 || p.words[static_cast<std::size_t>(i - 1)].low == "and" ||
             p.words[static_cast<std::size_t>(i - 1)].low == "but")) {
            bool question = false;
            for (std::size_t a = static_cast<std::size_t>(i) + 1;
                 a < p.words.size() && a <= static_cast<std::size_t>(i) + 3; ++a) {
                const std::string& x = p.words[a].low;
                if (is_helping_verb(x) || is_copula(x) || x == "will" || x == "would" || x == "can" ||
                    x == "could" || x == "should" || x == "must" || x == "may" || x == "might" ||
                    x == "shall") {
                    question = true;
                    break;
                }
                if (verb_tag(p.words[a]) || pronoun_number(x)) break;
            }
            if (question) continue;
        }
        // ("For that reason the man never makes one": "that" the grammar read as a noun's determiner.)
        if (w.low == "that" && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return k.l == i && k.label.rfind("D", 0) == 0 && k.r < from;
            }))
            continue;
        // ("After a while it turns": a noun after an article.)
        if (is_subordinator(w.low) && i > 0 &&
            (p.words[static_cast<std::size_t>(i - 1)].low == "a" ||
             p.words[static_cast<std::size_t>(i - 1)].low == "the"))
            continue;
        // ("Before dawn the warden walks out": a preposition there, its object before the subject.)
        if (is_subordinator(w.low) && !noun_tag(w) &&
            !((w.low == "before" || w.low == "after" || w.low == "until" || w.low == "till" ||
               w.low == "since") &&
              (std::any_of(p.links.begin(), p.links.end(),
                           [&](const Link& k) {
                               // (Or a number, the hour: "just after seven the players drift in"; or a
                               // day by its name, "since Christmas the stove has smoked"; or the hour by the
                               // clock, "before six o'clock the lad has fed them".) (Or one said by a
                               // pronoun: "after him comes Rosa".)
                               return k.l == i && k.label.rfind("J", 0) == 0 && k.r < from &&
                                      (noun_tag(p.words[static_cast<std::size_t>(k.r)]) ||
                                       is_object_pronoun(p.words[static_cast<std::size_t>(k.r)].low) ||
                                       number_word(p.words[static_cast<std::size_t>(k.r)].low) ||
                                       p.words[static_cast<std::size_t>(k.r)].low == "o'clock" ||
                                       is_a(p.words[static_cast<std::size_t>(k.r)].low, "time period") ||
                                       is_a(p.words[static_cast<std::size_t>(k.r)].low, "time unit"));
                           }) ||
               // (However the grammar linked it: "after a moment it trots on", nouns and no verb between.)
               [&] {
                   bool noun = false;
                   for (int b = i + 1; b < from; ++b) {
                       const Word& x = p.words[static_cast<std::size_t>(b)];
                       if (verb_tag(x) || pronoun_number(x.low) || is_boundary_mark(x.low)) return false;
                       noun = noun || noun_tag(x) ||
                              (b > i + 1 && is_determiner(p.words[static_cast<std::size_t>(b - 1)].low));
                   }
                   return noun;
               }())))
            return w.low;
        // ("Her father stands beside her, in case she slips": a clause of why, led by two words.)
        if (w.low == "case" && i > 1 && p.words[static_cast<std::size_t>(i - 1)].low == "in" && i < from &&
            (pronoun_number(p.words[static_cast<std::size_t>(i) + 1].low) ||
             is_determiner(p.words[static_cast<std::size_t>(i) + 1].low)))
            return "in case";
        // "older than he is"; not "in less than two minutes the ewe stands up".
        if (w.low == "than" && i == from - 1) return w.low;
    }
    return "";
}

// Every word of four letters or more begins with a capital, and there are two of them at least.
bool is_title(const std::string& text) {
    int long_words = 0;
    for (const std::string& w : kv::re::findall("[A-Za-z']+", text)) {
        if (w.size() < 4) continue;
        if (!std::isupper(static_cast<unsigned char>(w[0]))) return false;
        ++long_words;
    }
    return long_words >= 2;
}

bool has_subject(const Parse& p) {
    for (const Link& k : p.links)
        if (subject_label(k.label)) return true;
    return false;
}

int nulls(const Parse& p) {
    return static_cast<int>(std::count_if(p.words.begin(), p.words.end(), [](const Word& w) { return w.tag == "null"; }));
}

// Unlinked words, and commas read as verbs (a reading the grammar falls back on where it has no other).
int flaws(const Parse& p) {
    return nulls(p) + static_cast<int>(std::count_if(p.words.begin(), p.words.end(), [](const Word& w) {
               return w.low == "," && w.tag == "v";
           }));
}

// The grammar joins nothing of the sentence with "and" or "or": any list it made is by commas alone.
bool no_and_or(const Parse& p) {
    return std::none_of(p.words.begin(), p.words.end(), [](const Word& w) {
        return (w.low == "and" || w.low == "or") && w.tag.rfind("j", 0) == 0;
    });
}

// The sentence's first comma, or the number of its words where it has none.
std::size_t first_comma(const Parse& p) {
    std::size_t comma = 1;
    while (comma < p.words.size() && p.words[comma].low != ",") ++comma;
    return comma;
}

// A verb before word `comma`, or a verb's "-s" form the grammar read as a noun.
bool verb_said_before(const Parse& p, std::size_t comma) {
    return std::any_of(p.words.begin() + 1, p.words.begin() + static_cast<std::ptrdiff_t>(comma),
                       [](const Word& w) { return verb_tag(w) || (s_form(w.low) && verb_word(w.low)); });
}

// "Then come the builders from the new houses", "Next comes a cart": the grammar inverts a subject after
// "here" or a place, but not always after an adverb of time, and leaves the verb without one. The noun
// phrase after the verb is its subject.
void subject_after_adverb(Parse& p) {
    std::vector<Word>& ws = p.words;
    if (ws.size() < 5 || !adverb(ws[1].low) || !(verb_word(ws[2].low) || verb_form(ws[2].low)) ||
        !is_determiner(ws[3].low) || !(verb_tag(ws[2]) || ws[2].tag == "null"))
        return;
    // ("There is a door set into the rock": "there" and a copula say the thing is, which is read as such.)
    if (ws[1].low == "there" && is_copula(ws[2].low)) return;
    // (The grammar may make the adverb the subject, a noun of no article: "out pops the little king".)
    const bool adverb_as_subject = links_of(p, 1, "D", true).empty() && !look_up(ws[1].low).plural;
    for (const Link& k : p.links)
        if (subject_label(k.label) && (inverted_label(k.label) ? k.l : k.r) == 2 &&
            !(adverb_as_subject && !inverted_label(k.label) && k.l == 1))
            return;
    // (Its words by the lexicon, not by the grammar, which read them in some other way: "soon come the first
    // swallows" as the first one swallowing.)
    int head = -1;
    for (std::size_t i = 4; i < ws.size(); ++i) {
        const Word& w = ws[i];
        // (The phrase ends at a preposition, which the lexicon may know as a noun: "in", an inch.)
        if (is_helping_verb(w.low) || is_copula(w.low) || opens_a_place(w.low) || w.low == "of" ||
            w.low == "for" || w.low == "with" || w.low == "to")
            break;
        if (letters(w.low) && look_up(w.low).known)
            head = static_cast<int>(i);
        else if (w.tag.rfind("a", 0) == 0 || w.tag == "g" || adjective(w.low))
            continue;
        else if ((w.low == "and" || w.low == "or") && i + 1 < ws.size() && adjective(ws[i + 1].low))
            continue;
        else
            break;
    }
    if (head < 0) return;
    // (Nor where the grammar found the phrase a verb after it: "by evening the last boats have tied up".)
    for (const Link& k : p.links)
        if (subject_label(k.label) && !inverted_label(k.label) && k.l >= 4 && k.l <= head && k.r > head)
            return;
    std::erase_if(p.links, [&](const Link& k) { return k.r == head && k.label.rfind("O", 0) == 0; });
    std::erase_if(p.links, [&](const Link& k) { return subject_label(k.label) && k.l == 1 && k.r == 2; });
    if (Word& h = ws[static_cast<std::size_t>(head)]; !noun_tag(h)) {
        // (The grammar's verb of it is none.)
        std::erase_if(p.links, [&](const Link& k) {
            return (k.r == head && subject_label(k.label)) ||
                   (k.l == head && (k.label.rfind("O", 0) == 0 || k.label.rfind("MV", 0) == 0));
        });
        h.tag = "n";
    }
    if (ws[2].tag.empty() || ws[2].tag == "null") ws[2].tag = "v";
    p.links.push_back({2, head, look_up(ws[static_cast<std::size_t>(head)].low).plural ? "SIp" : "SIs"});
}

// The grammar's dictionary knows some words in too few forms, and leaves words unlinked round them: a
// verb it knows only with an object ("the snowplough noses out", read as the snowplough's noses), a
// noun it knows in one number only ("the chamois have come out", "the crew warm their hands"). Read
// again with a plain word of the same form in its place, and put the word back.
// A noun the grammar does not know and guesses to be another word ("Ptarmigan sleep in hollows" as an
// adjective before a noun) is read again the same way.
// The words as said with the one the parse has at `i` put in place of `instead` (the same word said earlier
// in the sentence passed over: it is the one at `i` that changes); none where they lack it.
std::optional<std::string> said_instead(const std::string& said, const std::vector<Word>& ws, std::size_t i,
                                        const std::string& instead) {
    const auto earlier = std::count_if(ws.begin() + 1, ws.begin() + static_cast<std::ptrdiff_t>(i),
                                       [&](const Word& x) { return x.low == ws[i].low; });
    const auto at = kv::re::Pattern("(?i)\\b" + kv::re::escape(ws[i].low) + "\\b").finditer(said);
    if (static_cast<std::size_t>(earlier) >= at.size()) return std::nullopt;
    const auto& m = at[static_cast<std::size_t>(earlier)];
    return said.substr(0, static_cast<std::size_t>(m.start(0))) + instead +
           said.substr(static_cast<std::size_t>(m.end(0)));
}

Parse nouns_stood_in(const std::string& said, Parse p);
bool led_by_preposition(const Parse& p, std::size_t i);

Parse with_stand_ins(const std::string& text, Parse p) {
    // Several words may want it ("a dun pony trots past"): one at a time, the best first.
    std::string said_now = text;
    std::vector<std::pair<std::size_t, std::string>> put_back;
    for (int round = 0; round < 3; ++round) {
        const std::vector<Word>& ws = p.words;
        // The first word at or before `d` that is no word of what sort ("the old bellows": "the").
        const auto past_what_sort = [&ws](std::size_t d) {
            while (d > 1 && (ws[d].tag.rfind("a", 0) == 0 || more_adjective_than_noun(ws[d].low))) --d;
            return d;
        };
        // (A noun the grammar guessed as one, where the sentence then has no subject: "the herder and the
        // daughter run to pull the curds" read as a noun alone, "that run to ...".)
        const bool subject = has_subject(p);
        // (Or one written as two nouns of the lexicon, the last its head: "boatshed", a sort of shed.)
        auto guessed_noun = [&](std::size_t i) {
            const Word& w = ws[i];
            return w.guessed && (!noun_tag(w) || !subject) && letters(w.low) &&
                   (look_up(w.low).known || !compound_head(w.low).empty()) && !adjective(w.low) &&
                   !verb_word(w.low);
        };
        bool guessed = false;
        for (std::size_t i = 1; i + 1 < ws.size(); ++i) guessed = guessed || guessed_noun(i);
        // A verb the grammar read as a participle said of the noun before it, where nothing then has a
        // subject ("the farmer and the daughter run to pull the curds" as the two "run" there). (Where
        // nothing has a subject, only such a verb is tried again.)
        auto participle_at = [&](std::size_t i) {
            return !subject && verb_tag(ws[i]) &&
                   std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                       return k.r == static_cast<int>(i) && k.label.rfind("Mv", 0) == 0;
                   });
        };
        bool participle = false;
        for (std::size_t i = 1; i + 1 < ws.size(); ++i) participle = participle || participle_at(i);
        // A plural noun after the stuff it is made of, after "of" or before a verb said of many, read as a
        // verb: "a row of steel sinks", "a row of paper sacks", "three old leather chairs run" (not "a flock
        // of starlings gathers", "the boy of the family rides", "the old leather creaks").
        // (Or read as a noun the stuff's clause opens with, "the old iron [that] nails have".)
        auto of_a_noun = [&](std::size_t i) {
            // (Never a helping verb the lexicon knows as a plural too: "the printing press has stood", no
            // hectares.)
            // (Or a made thing the lexicon has as a word of its own too: "stone steps", not "ink falls".)
            const std::string& pl = ws[i].low;
            const Entry& pe = look_up(pl);
            const bool plural = pe.plural || (pl.size() > 3 && pe.filmable && !pe.natural &&
                                              look_up(pl.substr(0, pl.size() - 1)).known);
            if (i < 2 || !s_form(pl) || !plural || !noun_tag(ws[i - 1]) || is_helping_verb(pl) ||
                is_copula(pl))
                return false;
            const bool clause_of_stuff =
                noun_tag(ws[i]) && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.label.rfind("Rn", 0) == 0 && k.l == static_cast<int>(i) - 1 &&
                           k.r == static_cast<int>(i);
                });
            if (!verb_tag(ws[i]) && !clause_of_stuff) return false;
            // (Or after a number of them: "six straw targets".)
            const bool counted = number_word(ws[i - 2].low) && ws[i - 2].low != "one";
            // (Words of what sort may come between: "a row of long stone sheds".)
            const std::size_t o = past_what_sort(i - 2);
            if (!clause_of_stuff && ws[o].low != "of" && !counted &&
                !(i + 2 < ws.size() && verb_tag(ws[i + 1]) && !s_form(ws[i + 1].low)))
                return false;
            // (Read so right after it, the noun before is what sort, whatever it is: "the hinge pins have".)
            const Entry& stuff = look_up(ws[i - 1].low);
            // (Or a stuff one builds with, whatever its usual sense: "stone sheds".)
            const auto material = [](const std::vector<std::string>& k) {
                return std::find(k.begin(), k.end(), "building material") != k.end();
            };
            const bool built_with = material(stuff.kinds) || material(stuff.other_kinds);
            return stuff.known && (stuff.mass || clause_of_stuff || built_with) && !stuff.plural &&
                   !stuff.creature;
        };
        bool after_of = false;
        for (std::size_t i = 1; i + 1 < ws.size(); ++i) after_of = after_of || of_a_noun(i);
        if (flaws(p) == 0 && !guessed && !participle && !after_of && p.odd == 0) break;
        // (A reading whose only fault is an odd one is tried only with a verb stood in for the noun read
        // after its subject.)
        const bool only_odd = flaws(p) == 0 && !guessed && !participle && !after_of;
        std::vector<std::pair<std::size_t, std::string>> tries;
        // A noun: "things", and "thing" too unless it was said as a plural.
        const auto as_noun = [&](std::size_t i) {
            tries.push_back({i, "things"});
            if (!look_up(ws[i].low).plural) tries.push_back({i, "thing"});
        };
        // A group said as many after "a", its article left unread ("a young couple come in", "a family
        // arrive"): its verb said of one, first.
        for (std::size_t i = 3; i + 1 < ws.size(); ++i) {
            const Word& w = ws[i];
            if (!verb_tag(w) || s_form(w.low) || !verb_word(w.low) || is_copula(w.low) ||
                is_helping_verb(w.low))
                continue;
            const Entry& g = look_up(ws[i - 1].low);
            const std::size_t d = past_what_sort(i - 2);
            if (g.known && g.group && !g.plural && ws[d].tag == "null" &&
                (ws[d].low == "a" || ws[d].low == "an"))
                tries.push_back({i, "moves"});
        }
        for (std::size_t i = 1; i + 1 < ws.size() && tries.size() < 6; ++i) {
            const Word& w = ws[i];
            if (std::any_of(tries.begin(), tries.end(), [&](const auto& t) { return t.first == i; }))
                continue;
            // (A pronoun is never a noun's stand-in: "..., and he carries" read as one noun "valley and he".)
            if (!letters(w.low) || !std::islower(static_cast<unsigned char>(w.low[0])) ||
                pronoun_number(w.low))
                continue;
            if (std::any_of(put_back.begin(), put_back.end(), [&](const auto& b) { return b.first == i; }))
                continue;
            // A creature whose word is the same said of many, which the grammar knows said of one only, read
            // with the verb after it as one long noun where nothing then has a subject ("the chamois turn and
            // climb away").
            if (!subject && i + 2 < ws.size() && noun_tag(w) && look_up(w.low).creature &&
                !look_up(w.low).plural && noun_tag(ws[i + 1]) && verb_word(ws[i + 1].low) &&
                !s_form(ws[i + 1].low)) {
                tries.push_back({i, "animals"});
                continue;
            }
            // A verb the grammar knows only without an object, its object left unlinked ("a jay screeches a
            // warning"), stands in as one that takes one.
            if (i >= 2 && verb_tag(w) && !is_copula(w.low) && !is_helping_verb(w.low) && i + 2 < ws.size() &&
                (noun_tag(ws[i - 1]) || pronoun_number(ws[i - 1].low)) && ws[i + 1].tag == "null" &&
                (ws[i + 1].low == "a" || ws[i + 1].low == "an" || ws[i + 1].low == "the" ||
                 possessive_number(ws[i + 1].low) ||
                 (known_noun(ws[i + 1].low) && !more_adjective_than_noun(ws[i + 1].low))) &&
                (s_form(w.low) || !verb_form(w.low))) {
                tries.push_back({i, s_form(w.low) ? "moves" : "move"});
                continue;
            }
            // (Or its object read, and the "and" after it left unlinked: "he rests the pole and lets the punt
            // drift".)
            if (i >= 2 && verb_tag(w) && !is_copula(w.low) && !is_helping_verb(w.low) && i + 3 < ws.size() &&
                pronoun_number(ws[i - 1].low) && s_form(w.low) && is_determiner(ws[i + 1].low)) {
                bool and_unread = false;
                for (std::size_t k = i + 2; k < ws.size() && k <= i + 5; ++k)
                    and_unread = and_unread || (ws[k].low == "and" && ws[k].tag == "null");
                if (and_unread) {
                    tries.push_back({i, "moves"});
                    continue;
                }
            }
            // Such a noun read as a past form between a noun and a verb ("the long brick shed is dark")
            // stands in as "thing".
            if (i >= 2 && i + 2 < ws.size() && shed_as_verb(ws[i - 1], w, ws[i + 1])) {
                tries.push_back({i, "thing"});
                continue;
            }
            // So does a verb the grammar reads so whose word of how the subject is it leaves unlinked after
            // it
            // ("the ribbons lie still", "the clock faces glow pale").
            if (i >= 2 && verb_tag(w) && !is_copula(w.low) && !is_helping_verb(w.low) && i + 2 < ws.size() &&
                ws[i + 1].tag == "null" && more_adjective_than_noun(ws[i + 1].low) &&
                (s_form(w.low) || !verb_form(w.low))) {
                tries.push_back({i, s_form(w.low) ? "is" : "are"});
                continue;
            }
            // (Or a verb read as a noun of the compound before it, where nothing then has a subject and a
            // word of how follows: "the clock faces glow pale" as one long noun.)
            // (Or where the long noun is only set beside another: "..., the clock faces glow pale against
            // the sky" read as what the place's sides are.)
            const auto set_beside_only = [&] {
                std::size_t head = i;
                while (head + 1 < ws.size() && noun_tag(ws[head + 1])) ++head;
                return std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.r == static_cast<int>(head) && k.label.rfind("MX", 0) == 0;
                });
            };
            if ((!subject || set_beside_only()) && i >= 2 && noun_tag(w) && noun_tag(ws[i - 1]) &&
                verb_word(w.low) && i + 2 < ws.size() && more_adjective_than_noun(ws[i + 1].low) &&
                look_up(ws[i - 1].low).known && look_up(ws[i - 1].low).plural != s_form(w.low)) {
                tries.push_back({i, s_form(w.low) ? "is" : "are"});
                continue;
            }
            // A verb said with how its subject is, read as a noun before a past form, stands in as "is" ("the
            // old cart is abandoned", "the farm dogs are stretched out"), first.
            if (i >= 2 && noun_tag(w) && i + 2 < ws.size() && ws[i + 1].tag.rfind("v-d", 0) == 0 &&
                said_with_adjective(w.low) &&
                (noun_tag(ws[i - 1]) || ws[i - 1].tag.rfind("a", 0) == 0 || known_noun(ws[i - 1].low))) {
                tries.push_back({i, s_form(w.low) ? "is" : "are"});
                continue;
            }
            if (guessed_noun(i)) {
                as_noun(i);
                continue;
            }
            // A noun the grammar knows only as a stuff, said as one of them ("every cheese in the cave", "a
            // sound cheese gives back a note"), leaves it or its article unread: "thing".
            if (i >= 2 && !look_up(w.low).plural && look_up(w.low).known &&
                (noun_tag(w) || w.tag == "null") && !more_adjective_than_noun(w.low)) {
                std::size_t j = i - 1;
                if (j > 1 && ws[j].tag != "null" && !is_determiner(ws[j].low) &&
                    (!noun_tag(ws[j]) || w.tag == "null"))
                    --j;
                const std::string& one = ws[j].low;
                if ((one == "a" || one == "an" || one == "every" || one == "each" || one == "another") &&
                    (ws[j].tag == "null" || w.tag == "null")) {
                    tries.push_back({i, "thing"});
                    continue;
                }
            }
            if (of_a_noun(i)) {
                tries.push_back({i, "things"});
                continue;
            }
            // (Such a participle: "go".)
            if (participle_at(i)) {
                tries.push_back({i, "go"});
                continue;
            }
            if (i < 2) {
                // A sentence's first word, unlinked before its verb ("Wildebeest graze").
                if (w.tag == "null" && look_up(w.low).known && !verb_word(w.low) && verb_tag(ws[i + 1]) &&
                    !is_determiner(w.low))
                    as_noun(i);
                continue;
            }
            const Entry& before = look_up(ws[i - 1].low);
            // An adjective the grammar lacks, or knows only as a verb, between an article and its noun ("a
            // dun pony", "a curly little dog").
            const std::string& art = ws[i - 1].low;
            if ((w.tag == "null" || verb_tag(w)) &&
                (art == "a" || art == "an" || art == "the" || ws[i - 1].tag == "null") && adjective(w.low) &&
                i + 1 < ws.size() && (noun_tag(ws[i + 1]) || adjective(ws[i + 1].low))) {
                tries.push_back({i, "small"});
                continue;
            }
            // (Or one read as a noun after another adjective, its noun then read as a verb: "a long low shed
            // stands" as the low that shed.)
            if (noun_tag(w) && more_adjective_than_noun(w.low) && ws[i - 1].tag.rfind("a", 0) == 0 &&
                i >= 3 && is_determiner(ws[i - 2].low) && i + 1 < ws.size() && verb_tag(ws[i + 1]) &&
                known_noun(ws[i + 1].low)) {
                tries.push_back({i, "small"});
                continue;
            }
            // (Not after a preposition, which the grammar tags as it may a plural: "shaped like bottles".)
            const bool after_noun = noun_tag(ws[i - 1]) && ws[i - 1].tag != "p" && before.known;
            if (after_noun && (noun_tag(w) || w.tag == "null") && s_form(w.low) && !before.plural)
                tries.push_back({i, "moves"});
            else if ((after_noun && w.tag == "null" && verb_word(w.low)) ||
                     (after_noun && before.plural && noun_tag(w) && !s_form(w.low) && verb_word(w.low) &&
                      i + 2 < ws.size() && verb_tag(ws[i + 1]) && is_place_preposition(ws[i + 1].low)))
                tries.push_back({i, w.low.ends_with("ed")    ? "moved"
                                    : w.low.ends_with("ing") ? "moving"
                                                             : "move"});
            const bool by_unlinked = w.tag == "null" || ws[i - 1].tag == "null" || ws[i + 1].tag == "null";
            const Entry& e = look_up(w.low);
            // An unlinked word is a noun where the lexicon knows it as one and not as a verb ("wildebeest"),
            // or where a determiner says so ("the team").
            // (Adjectives between them too: "the old bellows".)
            const std::string& b = ws[past_what_sort(i - 1)].low;
            const bool determined = b == "a" || b == "an" || b == "the" || possessive_number(b);
            // (Nor is a group after an article a verb: "the crew go home" read as "the" unlinked and "crew
            // go".)
            const bool noun_like =
                w.tag == "null" ? e.known && (!verb_word(w.low) || determined)
                                : noun_tag(w) || (determined && verb_tag(w) && (e.group || by_unlinked));
            // (A group said as many, "the crew stop work", leaves its verb unlinked however far off the gap
            // is.)
            // (A plural said is no singular's stand-in; a singular may be said of many: "the crew warm".)
            // (Nor an article the lexicon has as a letter, before a creature's word: "On the hill, a snipe
            // calls", "a" left unlinked.)
            const bool before_a_creature = is_determiner(w.low) && i + 1 < ws.size() &&
                                           look_up(ws[i + 1].low).known && look_up(ws[i + 1].low).creature &&
                                           !more_adjective_than_noun(ws[i + 1].low);
            if ((by_unlinked || (e.group && !e.plural)) && noun_like && e.known && !is_have(w.low) &&
                !is_subordinator(w.low) && !before_a_creature)
                as_noun(i);
        }
        Parse best;
        bool found = false;
        std::string best_said;
        std::size_t best_at = 0;
        for (const auto& [i, stand_in] : tries) {
            if (only_odd && stand_in != "moves" && stand_in != "move" && stand_in != "is" &&
                stand_in != "are" && stand_in != "thing" && stand_in != "small")
                continue;
            std::optional<std::string> again = said_instead(said_now, ws, i, stand_in);
            if (!again) continue;
            Parse p2 = parse(*again);
            // (A noun the grammar lacks may still be unread there: "the blankets are folded on the shelves".)
            if ((stand_in == "is" || stand_in == "are") && nulls(p2) > 0)
                p2 = nouns_stood_in(*again, std::move(p2));
            if (i >= p2.words.size() || p2.words[i].low != stand_in || !has_subject(p2)) continue;
            // (A verb stood in for a verb is read as one: not "the ginger cat moves" as one long noun.)
            if ((stand_in == "moves" || stand_in == "move" || stand_in == "goes" || stand_in == "go") &&
                verb_tag(ws[i]) && !verb_tag(p2.words[i]))
                continue;
            const Parse& than = found ? best : p;
            // (A noun a preposition leads, alone or joined, is no subject of a verb stood in for it: "into
            // tin bowls", "beside the cradle and the eel traps".)
            if (only_odd && (stand_in == "moves" || stand_in == "move") && led_by_preposition(p, i)) continue;
            // (A reading with a subject is better than one without, whatever it leaves unlinked.)
            const bool better = (!subject && !found) || flaws(p2) < flaws(than) ||
                                (!found && of_a_noun(i) && flaws(p2) <= flaws(than)) ||
                                (found && flaws(p2) == flaws(than) && p2.odd < than.odd) ||
                                // (A verb the grammar knows only without an object, read as a noun after
                                // its subject: "the chimney puffs grey smoke".)
                                (stand_in == "moves" && !look_up(ws[i].low).creature &&
                                 flaws(p2) <= flaws(than) && p2.odd < than.odd) ||
                                (only_odd && (stand_in == "thing" || stand_in == "move") &&
                                 flaws(p2) <= flaws(than) && p2.odd < than.odd) ||
                                ((stand_in == "is" || stand_in == "are") && flaws(p2) <= flaws(than) &&
                                 (p2.odd < than.odd || (!found && p2.odd == than.odd))) ||
                                (!found && guessed_noun(i) && flaws(p2) <= flaws(than) && p2.odd <= than.odd);
            if (better) {
                best = std::move(p2);
                best_said = std::move(*again);
                best_at = i;
                found = true;
            }
        }
        if (!found) break;
        put_back.push_back({best_at, ws[best_at].low});
        said_now = std::move(best_said);
        p = std::move(best);
    }
    for (const auto& [i, word] : put_back)
        if (i < p.words.size()) p.words[i].low = word;
    return p;
}

// The word is what a preposition acts on, alone or joined to others by "and" ("beside the cradle and the
// eel traps").
bool led_by_preposition(const Parse& p, std::size_t i) {
    const auto led = [&](int w) {
        return std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
            return k.r == w && k.label.rfind("J", 0) == 0 &&
                   is_place_preposition(p.words[static_cast<std::size_t>(k.l)].low);
        });
    };
    if (led(static_cast<int>(i))) return true;
    return std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
        return k.r == static_cast<int>(i) && k.label.rfind("SJr", 0) == 0 && led(k.l);
    });
}

// The subject of some verb in the parse is the word `word`, or, with `after`, the first noun after it.
bool subject_at(const Parse& p, const std::string& word, bool after) {
    for (std::size_t i = 1; i < p.words.size(); ++i) {
        if (p.words[i].low != word) continue;
        std::size_t at = i;
        if (after) {
            at = 0;
            for (std::size_t j = i + 1; j < p.words.size() && j <= i + 4; ++j)
                if (noun_tag(p.words[j])) {
                    at = j;
                    break;
                }
            // (The compound's head: "two house martins".)
            const auto compound_to = [&](std::size_t w) {
                return std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.l == static_cast<int>(w) && k.r == static_cast<int>(w) + 1 &&
                           k.label.rfind("AN", 0) == 0;
                });
            };
            while (at > 0 && at + 1 < p.words.size() && noun_tag(p.words[at + 1]) && compound_to(at)) ++at;
        }
        for (const Link& k : p.links)
            if (at > 0 && subject_label(k.label) && !inverted_label(k.label) && k.l == static_cast<int>(at))
                return true;
    }
    return false;
}

// `whole` ends in a comma (or the word that joins a clause); the words read after it, and their links,
// follow it.
void put_after_comma(Parse& whole, const Parse& rest) {
    const int c = static_cast<int>(whole.words.size()) - 1;
    whole.words.insert(whole.words.end(), rest.words.begin() + 1, rest.words.end());
    for (Link k : rest.links) {
        if (k.l > 0) k.l += c;
        if (k.r > 0) k.r += c;
        whole.links.push_back(k);
    }
}

// The first `keep` words of `left` and their links, a comma, then `right` after it.
Parse joined_by_comma(const Parse& left, std::size_t keep, const Parse& right) {
    Parse whole;
    whole.words.assign(left.words.begin(), left.words.begin() + static_cast<std::ptrdiff_t>(keep));
    for (const Link& k : left.links)
        if (k.l < static_cast<int>(keep) && k.r < static_cast<int>(keep)) whole.links.push_back(k);
    Word comma;
    comma.low = ",";
    whole.words.push_back(comma);
    put_after_comma(whole, right);
    return whole;
}

// A joiner said at `at` joins the last of things listed after a colon: "piled with work: log baskets, a
// cradle, and a set of eel traps".
bool listed_after_colon(const std::string& text, std::size_t at) {
    const std::size_t colon = text.find(": ");
    return colon != std::string::npos && colon < at;
}

// Where in `text` the joiner of clauses at word `j` (after a comma) is said; the same joiner said earlier
// in the sentence is passed over.
std::optional<kv::re::Match> joiner_said(const std::string& text, const std::vector<Word>& ws,
                                         std::size_t j) {
    std::size_t earlier = 0;
    for (std::size_t k = 2; k < j; ++k) earlier += ws[k].low == ws[j].low && ws[k - 1].low == ",";
    const auto said = kv::re::Pattern(", " + ws[j].low + " ").finditer(text);
    if (earlier >= said.size()) return std::nullopt;
    return said[earlier];
}

// Words read alone after a joiner that are a list going on ("a rake over one shoulder, and a basket in the
// other hand"): the grammar reads its last noun as a verb.
bool list_goes_on(const Parse& rest) {
    for (std::size_t k = 2; k < rest.words.size(); ++k) {
        const std::string& b = rest.words[k - 1].low;
        if (verb_tag(rest.words[k]) &&
            (b == "a" || b == "an" || b == "the" || b == "other" || possessive_number(b)))
            return true;
    }
    return false;
}

// A noun the grammar's dictionary lacks ("snipe", "mudskippers") leaves words unlinked: read the sentence
// again with a plain noun of its number in its place, and put the word back.
Parse nouns_stood_in(const std::string& said, Parse p) {
    std::string again = said;
    std::vector<std::pair<std::string, std::string>> swapped;
    const auto stand_in_for = [&](const std::string& word, const std::string& stand_in) {
        const auto m = kv::re::search("(?i)\\b" + kv::re::escape(word) + "\\b", again);
        if (!m) return false;
        again = again.substr(0, static_cast<std::size_t>(m->start(0))) + stand_in +
                again.substr(static_cast<std::size_t>(m->end(0)));
        swapped.push_back({stand_in, word});
        return true;
    };
    for (std::size_t i = 1; i < p.words.size(); ++i) {
        const Word& w = p.words[i];
        // (Or a plural after "of" the grammar read as a verb, the words round it left unlinked: "Hundreds of
        // cheeses lie".)
        if (i > 1 && verb_tag(w) && p.words[i - 1].tag == "null" && p.words[i - 1].low == "of" &&
            look_up(w.low).known && look_up(w.low).plural && look_up(w.low).filmable) {
            stand_in_for(w.low, "things");
            continue;
        }
        // (A noun said of a stuff after "of", which the grammar has only as one to count, leaves the "of"
        // unlinked: "the smell of burnt horn fills the forge".)
        if (w.low == "of" && w.tag == "null") {
            std::size_t n = i + 1;
            while (n < p.words.size() && n < i + 3 && !noun_tag(p.words[n])) ++n;
            if (n < p.words.size() && noun_tag(p.words[n]) && letters(p.words[n].low))
                if (const Entry& ne = look_up(p.words[n].low); ne.known && !ne.plural) {
                    stand_in_for(p.words[n].low, "things");
                    continue;
                }
        }
        if (w.tag != "null" || !letters(w.low)) continue;
        if (personal_pronoun(w.low)) continue;
        // (An article left unlinked before a noun the grammar read as a word of what sort stands for the
        // noun's being unknown to it: "a wheatear flits"; else, as before, for itself.)
        if ((w.low == "a" || w.low == "an") && i + 1 < p.words.size()) {
            const Word& n = p.words[i + 1];
            if (const Entry& ne = look_up(n.low); letters(n.low) && ne.known && !ne.plural && n.tag == "a" &&
                                                  !adjective(n.low) && stand_in_for(n.low, "thing"))
                continue;
        }
        // (So does "the" left unlinked before a word the lexicon has no noun for, which the grammar read as
        // a verb: "the moulder" of one who moulds.)
        if (w.low == "the" && i + 1 < p.words.size()) {
            const Word& n = p.words[i + 1];
            if (letters(n.low) && n.low.size() > 3 && verb_tag(n) && !verb_form(n.low) &&
                !look_up(n.low).known && stand_in_for(n.low, "thing"))
                continue;
        }
        // (Nor is an article or a possessive itself: the noun after it is the one the grammar lacks, "its
        // shelves", "while a cheese with a crack answers".)
        if (is_determiner(w.low)) continue;
        const Entry& e = look_up(w.low);
        const std::string& b = p.words[i - 1].low;
        // (So does a word the lexicon has no noun for, left unlinked after an article or "of": "the
        // moulders", spelt the British way, which the grammar knows only as a verb; and a noun that is a verb
        // too after its article or a number of it, "its shelves", "a dozen gouges".)
        const bool after_article = b == "the" || b == "a" || b == "an" || b == "of" || possessive_number(b);
        const bool unknown_after_article = !e.known && w.low.size() > 3 && after_article;
        // (Or one of things listed: "rakes, forks and an old wheelbarrow".)
        const std::string& a = i + 1 < p.words.size() ? p.words[i + 1].low : b;
        const bool listed = b == "," && (a == "and" || a == "," || a == "or");
        // (Or after many of them said, "dozens of cheeses".)
        const bool many_of = b == "of" && i >= 3 &&
                             (number_word(p.words[i - 2].low) || is_quantifier(p.words[i - 2].low) ||
                              (look_up(p.words[i - 2].low).known && look_up(p.words[i - 2].low).plural));
        // (Or after a word of what sort: "on wooden shelves".)
        const bool said_as_noun = e.known && e.plural &&
                                  (number_word(b) || (after_article && b != "of") || listed || many_of ||
                                   (letters(b) && more_adjective_than_noun(b)));
        if (!unknown_after_article && !said_as_noun && (!e.known || verb_form(w.low))) continue;
        stand_in_for(w.low,
                     e.known ? (e.plural ? "things" : "thing") : (w.low.back() == 's' ? "things" : "thing"));
    }
    if (!swapped.empty()) {
        Parse p2 = parse(again);
        if (nulls(p2) < nulls(p)) {
            std::size_t next = 0;
            for (Word& w : p2.words)
                if (next < swapped.size() && w.low == swapped[next].first) w.low = swapped[next++].second;
            p = std::move(p2);
        }
    }
    return p;
}

// "In a fold of the hills, at the end of a lane, stand three barns", "Where the river meets the sea, in a
// creek of reeds, stands a mill": phrases of the place said first, set off by commas or not, then a verb and
// the thing it is said of. With no subject said before the verb, what follows it is the subject; read with
// it first ("three barns stand in a fold of the hills, ..."), the words so turned in `out_said`.
bool place_said_first(const std::string& text, const Parse& p, Parse& out, std::string& out_said) {
    // (The words as written, each mark a word of its own.)
    const std::vector<std::string> t = kv::re::findall("[^ ,.!?;]+|[,.!?;]", text);
    if (t.size() < 6) return false;
    std::vector<std::string> l;
    for (const std::string& w : t) l.push_back(lower_ascii(w));
    // ("After the bread come the rolls": what comes after another, in order.)
    static const std::set<std::string, std::less<>> more_places{"against", "alongside", "opposite", "upon",
                                                                "within",  "amid",      "amongst",  "atop",
                                                                "towards", "toward",    "with",     "after"};
    // (A word of how far or how high may come first.)
    const auto leads = [&](std::size_t i) {
        if (i >= l.size()) return false;
        if (opens_a_place(l[i]) || more_places.count(l[i])) return true;
        return says_how_far(l[i]) && i + 1 < l.size() &&
               (opens_a_place(l[i + 1]) || more_places.count(l[i + 1]));
    };
    const auto led_by = [&](const std::string& w) {
        return opens_a_place(w) || more_places.count(w) || w == "of" || w == "to" || w == "with" ||
               w == "for" || w == "and" || w == "like";
    };
    // What opens the thing after the verb.
    // (`right_after_verb`: the first word after the verb, where a word of what sort the lexicon says far more
    // often than as a verb opens the thing, "stand long wooden shelves"; in a list it may be what is said of
    // one, "a pot as wide as a wheel and full of water".)
    const auto thing_opens = [&](std::size_t i, bool plural_verb, bool right_after_verb = false) {
        if (i >= l.size()) return false;
        const std::string& w = l[i];
        if (w == "a" || w == "an" || is_definite(w) || possessive_number(w) || number_word(w) ||
            w == "more" || w == "several" || w == "many" || w == "some" || w == "dozens" || w == "rows")
            return true;
        // (Not a verb itself: "Against the yard wall lean ..." is no wall of lean things.)
        if (adjective(w) && more_adjective_than_noun(w) &&
            (!verb_word(w) || (right_after_verb && more_modifier_than_verb(w))))
            return true;
        // (Or someone's, by their name: "by the stove sits Esther's father, Walter".)
        if (std::isupper(static_cast<unsigned char>(t[i][0])) && w.ends_with("'s") && w.size() > 3 &&
            (given_name(t[i].substr(0, t[i].size() - 2)) || !look_up(w.substr(0, w.size() - 2)).known))
            return true;
        // (Or someone's name: "Out of the cab climbs Gwen, who farms sheep".)
        if (std::isupper(static_cast<unsigned char>(t[i][0])) && (given_name(t[i]) || !look_up(w).known) &&
            i + 1 < l.size() && (l[i + 1] == "," || l[i + 1] == "." || l[i + 1] == "and"))
            return true;
        // (A plural noun alone, after a verb said of many: "hang costumes in every colour"; or one whose
        // plural is the same, listed, "live starfish, crabs and a lobster"; or a plural phrase, "hermit
        // crabs".)
        const Entry& e = look_up(w);
        if (!plural_verb || !e.known) return false;
        // (Or a plural after the stuff it is made of: "stand glass jars".)
        const auto plural_at = [&](std::size_t k) {
            return k < l.size() && look_up(l[k]).known && look_up(l[k]).plural;
        };
        return e.plural || (i + 1 < l.size() && (l[i + 1] == "," || l[i + 1] == "and") && e.filmable) ||
               (i + 1 < l.size() && look_up(w + " " + l[i + 1]).plural) ||
               (e.mass && !e.plural && plural_at(i + 1));
    };
    const bool clause_first = l[0] == "where";
    const bool when_first = (l[0] == "then" || l[0] == "now" || l[0] == "soon") && leads(1);
    // ("Moored at the town quay is the dredger", "tangled in the ooze is an old bicycle": where the thing
    // lies, said by how it came to be there.)
    const bool participle_first =
        (l[0].ends_with("ed") || l[0] == "hidden" || l[0] == "hung") && verb_form(l[0]) &&
        (leads(1) || ((l[1] == "up" || l[1] == "out" || l[1] == "away" || l[1] == "down") && leads(2)));
    if (!leads(0) && !clause_first && !when_first && !participle_first) return false;
    std::size_t verb = 0;
    bool in_clause = clause_first;
    for (std::size_t i = 1; i + 2 < l.size() && verb == 0; ++i) {
        const std::string& w = l[i];
        if (w == ",") {
            in_clause = l[i + 1] == "where";
            // ("Along the path, every few yards, stand racks", "out of the dark, half an hour later, comes
            // the truck": a phrase of how far or how long set off by commas is passed over.)
            // (Of no verb: not "..., runs a long, low building".)
            std::size_t next = i + 1;
            while (next < l.size() && next <= i + 6 && l[next] != "," && l[next] != ".") ++next;
            const auto measure = [](const std::string& x) {
                return is_a(x, "time unit") || is_a(x, "time period") || is_a(x, "linear unit");
            };
            const auto from = l.begin() + static_cast<long>(i) + 1, to = l.begin() + static_cast<long>(next);
            if (next < l.size() && l[next] == "," && next > i + 1 && std::any_of(from, to, measure) &&
                std::none_of(from, to, [&](const std::string& x) { return verb_word(x) && !measure(x); })) {
                i = next - 1;
                continue;
            }
            // After a comma another phrase of the place ("where the road ends" too), or the verb.
            if (!leads(i + 1) && !in_clause && !verb_word(l[i + 1]) && !verb_form(l[i + 1]) &&
                !is_copula(l[i + 1]))
                return false;
            continue;
        }
        if (in_clause) continue;
        const std::string& before = l[i - 1];
        const bool first_after_comma = before == ",";
        // (A clause of that or which said of the place goes on to the sentence's own verb: "Up the lane that
        // leads to the farm comes a tractor".)
        if ((w == "that" || w == "which") && !first_after_comma &&
            (look_up(before).known || adjective(before))) {
            std::string main_verb;
            for (const Link& k : p.links)
                if (k.l == 0 && k.label.rfind("WV", 0) == 0 && static_cast<std::size_t>(k.r) < p.words.size())
                    main_verb = p.words[static_cast<std::size_t>(k.r)].low;
            std::size_t j = i + 1;
            while (!main_verb.empty() && j + 1 < l.size() && l[j] != main_verb && l[j] != ",") ++j;
            if (!main_verb.empty() && j > i + 2 && j + 1 < l.size() && l[j] == main_verb) {
                i = j - 1;
                continue;
            }
        }
        // (A pronoun a preposition leads is no subject: "On it turns a brass ring".)
        // (Nor "there is" after the place, where the grammar read it so: "Above the lathe there is a rack".)
        const bool there_is =
            w == "there" && is_copula(l[i + 1]) &&
            std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return k.label.rfind("SF", 0) == 0 && p.words[static_cast<std::size_t>(k.l)].low == "there";
            });
        if (w == "." || w == "!" || w == "?" || w == ";" || w == "we" || w == "i" || is_subordinator(w) ||
            w == "but" || w == "or" || (pronoun_number(w) > 0 && !led_by(before)) || there_is)
            return false;
        // (So are some of many after the place, "At nine o'clock three of the riggers climb the ratlines";
        // not some a preposition leads, "In one of the pens lies a sow".)
        if ((number_word(w) || is_quantifier(w)) && l[i + 1] == "of" && !led_by(before) &&
            !is_determiner(before) && !first_after_comma)
            return false;
        // (A name after the place is its subject, "At noon Angus walks"; not one a preposition or another
        // name leads, "At the bottom of Harrow Lane".)
        if (!first_after_comma && std::isupper(static_cast<unsigned char>(t[i][0])) && !led_by(before) &&
            !is_determiner(before) && !std::isupper(static_cast<unsigned char>(t[i - 1][0])))
            return false;
        const bool plural_verb = !s_form(w) && w != "is" && w != "was";
        // (A word its determiner leads, or the determiner and a word of what sort, is a noun of the place:
        // "At the far end stands a shed" is not the far end standing sheds; "at the front walks the lead
        // horse" is the front.)
        // (So is one after a number, "down three stone steps".)
        // (But a verb said of one, and a thing opened after it, follows a noun that is a word of what sort
        // too: "Under the cut hangs a leather apron", "over the stern flies a gull".)
        const bool verb_then_thing =
            s_form(w) && verb_word(w) && i + 1 < l.size() &&
            (l[i + 1] == "a" || l[i + 1] == "an" || is_definite(l[i + 1]) || possessive_number(l[i + 1]));
        const bool after_determiner =
            is_determiner(before) || number_word(before) ||
            (i >= 2 && adjective(before) && more_adjective_than_noun(before) && is_determiner(l[i - 2]) &&
             !(verb_then_thing && look_up(before).known));
        // (Nor one a verb said of one follows, and then its thing: "behind the market square stands a
        // theatre".)
        const bool verb_next = i + 2 < l.size() && s_form(l[i + 1]) && verb_word(l[i + 1]) && !verb_form(w) &&
                               (l[i + 2] == "a" || l[i + 2] == "an" || l[i + 2] == "the" ||
                                possessive_number(l[i + 2]) || number_word(l[i + 2]));
        const bool a_verb = (is_copula(w) || verb_form(w) || verb_word(w)) && !after_determiner && !verb_next;
        // The place ends in a noun or a pronoun ("Below her"), or a comma sets it off.
        // (Or a word of where alone, after a comma or a word of when: "At eleven, in comes her nephew",
        // "Then out climbs the driver".)
        const bool where_alone =
            opens_a_place(before) && i >= 2 &&
            (l[i - 2] == "," || l[i - 2] == "then" || l[i - 2] == "now" || l[i - 2] == "soon");
        const bool place_ends = first_after_comma || is_object_pronoun(before) || before == "it" ||
                                (look_up(before).known && !is_determiner(before) && !led_by(before)) ||
                                (where_alone && verb_form(w));
        if (a_verb && !led_by(w) && !is_determiner(w) && place_ends &&
            thing_opens(i + 1, plural_verb, true)) {
            verb = i;
            break;
        }
        // (A time said after the place is no subject: "With her this morning is Owen".)
        if ((w == "this" || w == "every" || w == "each" || w == "last") && i + 2 < l.size() &&
            (is_a(l[i + 1], "time period") || is_a(l[i + 1], "time unit")) && !led_by(before) &&
            (is_copula(l[i + 2]) || verb_form(l[i + 2]))) {
            ++i;
            continue;
        }
        // A phrase of the place leads each of its nouns: a determiner after a noun opens a subject ("In the
        // morning the baker stands", "At half past five the bookseller turns").
        // (Not after a word of how many, "all the walls"; a noun that is an adjective too ends the place,
        // "In the square the bell tower strikes".)
        // ("In those days every farmer in the valley needed a cart".)
        // ("On the way out the lorry stops": a word of where after "way" leads nothing.)
        const bool way_out = i >= 2 && way_and_where(l[i - 2], before);
        // ("At first the dog chases the cat": a word of what sort alone after the preposition is no place.)
        const bool sort_alone = i >= 2 && adjective(before) && !led_by(before) && opens_a_place(l[i - 2]);
        if (opens_a_noun(w) &&
            (way_out || sort_alone ||
             (!led_by(before) && before != "," &&
              (!adjective(before) || !more_adjective_than_noun(before) || number_word(before)))))
            return false;
    }
    if (verb == 0) return false;
    // (Not a place said by a pronoun, "Beside her works Joe": said after the thing, it would be taken for
    // the thing's own.)
    // (One of many said before one thing is no risk: "Behind them rolls a tractor".)
    const bool one_after = verb + 1 < l.size() && (l[verb + 1] == "a" || l[verb + 1] == "an");
    // (Someone after the verb is never the "it" said before it: "Out of it climbs a quiet man called
    // Declan".)
    bool person_after = false;
    for (std::size_t i = verb + 1; i < l.size() && l[i] != "," && l[i] != "."; ++i)
        if (const Entry& e = look_up(l[i]); e.known && is_person_word(e.base)) {
            person_after = true;
            break;
        }
    // (Nor is a made thing after the verb, the one the pronoun could be taken for: "On the shelves around
    // him stand hundreds of wooden blocks", "on them sit the cheeses"; nor many of them after "it", "On it
    // sit three jars".)
    bool made_after = false, many_after = false;
    for (std::size_t i = verb + 1; i < l.size() && l[i] != "," && l[i] != "."; ++i)
        if (const Entry& e = look_up(l[i]); e.known && !is_determiner(l[i]) && !number_word(l[i])) {
            if (e.filmable && !e.creature && !std::isupper(static_cast<unsigned char>(t[i][0])))
                made_after = true;
            if (e.creature || std::isupper(static_cast<unsigned char>(t[i][0]))) made_after = false;
            if (e.plural) many_after = true;
        }
    const auto said_apart = [&](const std::string& pronoun) {
        if (!made_after) return false;
        if (pronoun == "him" || pronoun == "her") return true;
        return pronoun == "them" || (many_after && pronoun == "it");
    };
    for (std::size_t i = 0; i < verb; ++i)
        // (Nor with a copula, which says only who is there: "With him today is Ruth, his apprentice".)
        // (A "her" of hers is no such pronoun: "Out of her box drifts the barn owl".)
        // (Nor a place said by a pronoun and then again by a noun: "Above it, on a long rack, hang the
        // tools".)
        if (!person_after && !said_apart(l[i]) &&
            ((is_object_pronoun(l[i]) && !(l[i] == "them" && one_after) &&
              !(l[i] == "her" && i + 1 < verb && l[i + 1] != ",")) ||
             l[i] == "it") &&
            !is_copula(l[verb]) && !(i + 2 < verb && l[i + 1] == "," && leads(i + 2)))
            return false;
    std::size_t end = verb + 1;
    // (A comma between two words of what sort is inside the thing: "stands a long, narrow shed".)
    const auto between_sorts = [&](std::size_t i) {
        // (Not a participle after it: "an old stable, turned long ago into a workshop".)
        return i > verb + 1 && i + 1 < l.size() && adjective(l[i - 1]) &&
               more_adjective_than_noun(l[i - 1]) && adjective(l[i + 1]) &&
               more_adjective_than_noun(l[i + 1]) && !verb_form(l[i + 1]);
    };
    while (end < l.size() && (l[end] != "," || between_sorts(end)) && l[end] != "." && l[end] != "!" &&
           l[end] != "?" && l[end] != ";")
        ++end;
    if (end == verb + 1) return false;
    // "... hangs a steel grab, a pair of heavy jaws", "hang nets of every kind, brown and green": what is
    // said of the thing at the end may go with it, where the grammar reads it no other way.
    const std::size_t last = l.size() - 1;
    const bool beside_at_end = end < last && l[end] == ",";
    // "On the table are a jug, a bowl and a cup": things listed to the end, each after a comma, the last
    // after "and"; all of them are the subject.
    bool listed = beside_at_end;
    bool joined = false;
    for (std::size_t i = end; listed && i < last; ++i) {
        // (An "and" before a thing: not "a wooden tub as big as a bath and full of pulp".)
        if (l[i] == "and" && thing_opens(i + 1, true)) joined = true;
        if (l[i] == ",") listed = thing_opens(i + 1, true) || (l[i + 1] == "and" && thing_opens(i + 2, true));
    }
    listed = listed && joined;
    // (Nor what is said of the thing's own parts, each doing something: "come the cows, their bells clanking
    // and their breath smoking".)
    for (std::size_t i = end; listed && i + 2 < l.size(); ++i)
        if ((l[i] == "," || l[i] == "and") && possessive_number(l[i + 1]))
            for (std::size_t j = i + 2; j < l.size() && j <= i + 4 && l[j] != "," && l[j] != "and"; ++j)
                if (l[j].ends_with("ing") && verb_form(l[j])) listed = false;
    // Not one thing said again ("stands the oldest glasshouse, a tall frame of wood and glass") or its kinds
    // ("live his birds, a peregrine, two hawks and a merlin"): a list's "and" is between its things, not in
    // a phrase of what one is made of or has, and no thing after the first is a sort of the first.
    if (listed) {
        std::vector<std::string> heads;
        std::size_t from = verb + 1;
        bool in_phrase = false;
        for (std::size_t i = verb + 1; i <= last && listed; ++i) {
            const bool ends = i == last || l[i] == "," || l[i] == "and";
            if (l[i] == "and" && in_phrase) listed = false;
            if (!ends && !in_phrase && led_by(l[i]) && i > from) {
                heads.push_back(l[i - 1]);
                in_phrase = true;
            }
            if (!ends) continue;
            if (!in_phrase && i > from) heads.push_back(l[i - 1]);
            from = i + 1;
            in_phrase = false;
        }
        for (std::size_t h = 1; h < heads.size() && listed; ++h)
            if (is_a(heads[h], heads.front())) listed = false;
    }
    // (Said after the list, the verb is said of all of them: "sits a jug, a bowl and a cup".)
    std::string verb_said_of_many = t[verb];
    if (listed) {
        const std::string& v = l[verb];
        static const std::map<std::string, std::string, std::less<>> irregular{
            {"is", "are"}, {"was", "were"}, {"has", "have"}, {"does", "do"}};
        if (const auto it = irregular.find(v); it != irregular.end()) {
            verb_said_of_many = it->second;
        } else if (s_form(v)) {
            std::string base = v.substr(0, v.size() - 1);
            if (v.ends_with("ies"))
                base = v.substr(0, v.size() - 3) + "y";
            else if (!verb_word(base) && v.ends_with("es"))
                base = v.substr(0, v.size() - 2);
            if (verb_word(base)) verb_said_of_many = base;
        }
    }
    enum class Turn { alone, beside, listed };
    const auto turned = [&](Turn how) {
        std::string again;
        auto add = [&](std::size_t a, std::size_t b, bool low_first) {
            for (std::size_t i = a; i < b; ++i)
                again += (again.empty() ? "" : " ") + (low_first && i == a ? l[i] : t[i]);
        };
        add(verb + 1, how == Turn::alone ? end : last, false);
        if (how == Turn::beside) again += " ,";
        again += " " + (how == Turn::listed ? verb_said_of_many : t[verb]);
        add(0, verb - (l[verb - 1] == "," ? 1 : 0), true);
        // ("Above their heads hang the bells, and on a ledge sits a pair of kestrels": a clause "and" joins
        // that says its place first too is turned as well.)
        bool tail_turned = false;
        if (how == Turn::alone && end + 2 < t.size() && l[end] == "," && l[end + 1] == "and") {
            std::string tail;
            for (std::size_t i = end + 2; i < t.size(); ++i) tail += (tail.empty() ? "" : " ") + t[i];
            tail[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(tail[0])));
            Parse tail_out;
            std::string tail_said;
            if (place_said_first(tail, parse(tail), tail_out, tail_said)) {
                tail_said[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(tail_said[0])));
                again += " , and " + tail_said;
                tail_turned = true;
            }
        }
        if (!tail_turned) add(how == Turn::alone ? end : last, t.size(), false);
        // (A noun the grammar lacks, "shelves", may leave the words turned round unlinked: read with its
        // stand-in.)
        Parse x = parse(again);
        if (nulls(x) > nulls(p)) x = nouns_stood_in(again, std::move(x));
        if (nulls(x) > nulls(p))
            if (Parse stood = with_stand_ins(again, x); nulls(stood) < nulls(x)) x = std::move(stood);
        return std::make_pair(std::move(x), again);
    };
    // The thing after the verb is now the subject, and the reading no worse.
    // (The grammar reads an owner's "'s" as a word of its own: "the miller's son" is four.)
    const auto words_between = [&](std::size_t a, std::size_t b) {
        std::size_t n = b - a;
        for (std::size_t i = a; i < b; ++i)
            if (l[i].ends_with("'s")) ++n;
        return n;
    };
    std::size_t thing_words = words_between(verb + 1, end);
    const auto subject_is_thing = [&](const Parse& x) {
        bool thing = false;
        for (const Link& k : x.links) {
            if (!subject_label(k.label) || inverted_label(k.label)) continue;
            const auto at = static_cast<std::size_t>(k.l);
            if (at >= 1 && at <= thing_words) {
                // (Of the verb itself: "a white weatherboarded mill stands" is not the white
                // weatherboarding.)
                if (const std::string& v = x.words[static_cast<std::size_t>(k.r)].low;
                    v == l[verb] || v == verb_said_of_many)
                    thing = true;
                // (Or of the verbs "and" joins, the verb the first: "the bees go up and down the rows",
                // with "down" read as a verb.)
                for (const int first : links_of(x, k.r, "VJl", true))
                    if (const std::string& v = x.words[static_cast<std::size_t>(first)].low;
                        v == l[verb] || v == verb_said_of_many)
                        thing = true;
                continue;
            }
            // (Never another subject of the verb turned: "... with tall windows facing stands".)
            if (const std::string& v = x.words[static_cast<std::size_t>(k.r)].low;
                v == l[verb] || v == verb_said_of_many)
                return false;
            // No other subject, but in a clause of its own ("where the river meets the sea"): the place's
            // words read as a clause ("the stacks of lobster creels") are the misreading.
            // (Or of a clause said of a noun: "the same slate that was cut from the hill".)
            bool own_clause = at < x.words.size() && (x.words[at].low == "that" ||
                                                      x.words[at].low == "which" || x.words[at].low == "who");
            // (Or of a clause "and" joins after the place: its own subject.)
            for (std::size_t i = thing_words + 2; i + 1 < at && i + 1 < x.words.size(); ++i)
                if (x.words[i].low == "," && x.words[i + 1].low == "and") own_clause = true;
            for (std::size_t i = thing_words + 1; i <= at && i < x.words.size(); ++i)
                if (is_subordinator(x.words[i].low)) own_clause = true;
            // (Or of a participle in words the grammar sets apart after a comma: "..., each one led by the
            // antlers".)
            const std::string& of_verb = x.words[static_cast<std::size_t>(k.r)].tag;
            for (const Link& c : x.links)
                if (c.l == 0 && c.label.rfind("Xx", 0) == 0 && static_cast<std::size_t>(c.r) > thing_words &&
                    c.r < k.l && x.words[static_cast<std::size_t>(c.r)].low == "," &&
                    (of_verb == "v-d" || of_verb == "g"))
                    own_clause = true;
            // (Or one "with" leads, what is said of it after: "with its back doors tied shut".)
            std::size_t b = at;
            while (b > 1 && b < x.words.size() &&
                   (is_determiner(x.words[b - 1].low) || possessive_number(x.words[b - 1].low) ||
                    x.words[b - 1].tag.starts_with("a") || noun_tag(x.words[b - 1])))
                --b;
            if (b > 1 && b < x.words.size() &&
                (x.words[b - 1].low == "with" || x.words[b - 1].low == "without"))
                own_clause = true;
            if (!own_clause) return false;
        }
        return thing;
    };
    if (listed) {
        const std::size_t alone_words = thing_words;
        thing_words = words_between(verb + 1, last);
        // (The list itself the subject, from its first thing: not its last thing, nor things joined inside
        // it.)
        const auto list_is_subject = [&](const Parse& x) {
            return std::any_of(x.links.begin(), x.links.end(), [&](const Link& k) {
                const auto at = static_cast<std::size_t>(k.l);
                if (!subject_label(k.label) || inverted_label(k.label) || at < 1 || at > thing_words ||
                    (x.words[at].low != "and" && x.words[at].low != "or") ||
                    !x.words[at].tag.starts_with("j-n"))
                    return false;
                int first = static_cast<int>(at);
                for (auto left = links_of(x, first, "SJl", true); !left.empty();
                     left = links_of(x, first, "SJl", true))
                    first = left.front();
                return static_cast<std::size_t>(first) <= alone_words;
            });
        };
        if (auto [p3, said3] = turned(Turn::listed);
            subject_is_thing(p3) && list_is_subject(p3) && nulls(p3) <= nulls(p)) {
            if (Parse again = with_stand_ins(said3, p3); subject_is_thing(again)) p3 = std::move(again);
            out = std::move(p3);
            out_said = std::move(said3);
            return true;
        }
        thing_words = alone_words;
    }
    auto [p2, said] = turned(Turn::alone);
    if (beside_at_end && (nulls(p2) > 0 || !subject_is_thing(p2)))
        if (auto [p3, said3] = turned(Turn::beside); nulls(p3) <= nulls(p2)) {
            // (Misread as the sentence was: "a row of long stone sheds, ..., stands" with "sheds" the verb.)
            if (!subject_is_thing(p3))
                if (Parse again = with_stand_ins(said3, p3); subject_is_thing(again)) p3 = std::move(again);
            if (subject_is_thing(p3)) {
                p2 = std::move(p3);
                said = std::move(said3);
            }
        }
    // ("stands a small stone hut with a slate roof and a single low door": what the thing has may tangle
    // with the verb; said after the place, as a writer might.)
    if (!subject_is_thing(p2) && !beside_at_end)
        for (std::size_t w = verb + 3; w + 2 < end; ++w) {
            if (l[w] != "with") continue;
            std::string again;
            const auto add = [&](std::size_t a, std::size_t b, bool low_first) {
                for (std::size_t i = a; i < b; ++i)
                    again += (again.empty() ? "" : " ") + (low_first && i == a ? l[i] : t[i]);
            };
            add(verb + 1, w, false);
            again += " " + t[verb];
            add(0, verb - (l[verb - 1] == "," ? 1 : 0), true);
            again += " ,";
            add(w, t.size(), false);
            const std::size_t all_words = thing_words;
            thing_words = words_between(verb + 1, w);
            if (Parse x = parse(again); subject_is_thing(x) && nulls(x) <= nulls(p)) {
                p2 = std::move(x);
                said = std::move(again);
            } else {
                thing_words = all_words;
            }
            break;
        }
    // (The words turned round may be misread as the sentence was: "three old leather chairs run", "the
    // vault lies down a flight of stone steps".)
    if (!subject_is_thing(p2))
        if (Parse again = with_stand_ins(said, p2); subject_is_thing(again)) p2 = std::move(again);
    if (!subject_is_thing(p2) || nulls(p2) > nulls(p)) return false;
    if (Parse again = with_stand_ins(said, p2); subject_is_thing(again)) p2 = std::move(again);
    out = std::move(p2);
    out_said = std::move(said);
    return true;
}

// "Then up the trunk he goes", "Out of the yard they go": where a thing goes, said first, then a pronoun
// and its verb, which the grammar may read as "up" the verb and "goes" a noun. Read with the place after the
// verb, where that gives the pronoun its verb.
bool pronoun_after_place(const std::string& text, const Parse& p, Parse& out, std::string& out_said) {
    const std::vector<std::string> t = kv::re::findall("[^ ,.!?;]+|[,.!?;]", text);
    std::vector<std::string> l;
    for (const std::string& w : t) l.push_back(lower_ascii(w));
    std::size_t from = 0;
    if (!l.empty() && (l[0] == "then" || l[0] == "and" || l[0] == "so" || l[0] == "now")) from = 1;
    if (from + 3 >= l.size()) return false;
    if (!is_place_preposition(l[from]) && l[from] != "in" && l[from] != "on" && l[from] != "away" &&
        l[from] != "home")
        return false;
    std::size_t at = from + 1;
    while (at < l.size() && at <= from + 7 && personal_pronoun(l[at]) == false && l[at] != "," &&
           l[at] != ".")
        ++at;
    if (at + 1 >= l.size() || !personal_pronoun(l[at]) || pronoun_number(l[at]) == 0) return false;
    // (Not the pronoun the place is said of: "Beyond it lies the harbour", "Inside it lies a rabbit"; a word
    // of where alone before it may be: "Off it goes down the street", where no thing follows the verb.)
    const std::string& before = l[at - 1];
    const bool alone_before = at == from + 1 && at + 2 < l.size() &&
                              (l[at + 2] == "." || l[at + 2] == "," || l[at + 2] == "!" ||
                               opens_a_place(l[at + 2]) || l[at + 2] == "again" || l[at + 2] == "too");
    if (!alone_before && (at < from + 2 || opens_a_place(before) || before == "of" || before == "with" ||
                          before == "to" || before == "for"))
        return false;
    // (The words between say only where: no verb of their own, nor a clause.)
    for (std::size_t i = from + 1; i < at; ++i)
        if (is_subordinator(l[i]) || is_copula(l[i]) || l[i] == "and" || l[i] == "but") return false;
    const std::string& verb = l[at + 1];
    if (is_copula(verb) || is_modal(verb) || !(verb_form(verb) || verb_word(verb))) return false;
    std::string again;
    const auto add = [&](std::size_t i) {
        again +=
            (again.empty() || t[i] == "," || t[i] == "." || t[i] == "!" || t[i] == "?" ? "" : " ") + t[i];
    };
    for (std::size_t i = 0; i < from; ++i) add(i);
    again += (again.empty() ? "" : " ") + (from == 0 ? kv::text::capitalize(l[at]) : t[at]) + " " + t[at + 1];
    for (std::size_t i = from; i < at; ++i) again += " " + (i == 0 ? l[i] : t[i]);
    for (std::size_t i = at + 2; i < t.size(); ++i) add(i);
    Parse x = parse(again);
    const bool own_verb = std::any_of(x.links.begin(), x.links.end(), [&](const Link& k) {
        return subject_label(k.label) && static_cast<std::size_t>(k.l) < x.words.size() &&
               x.words[static_cast<std::size_t>(k.l)].low == l[at];
    });
    if (!own_verb || nulls(x) > nulls(p)) return false;
    out = std::move(x);
    out_said = std::move(again);
    return true;
}

// `left` (a clause read alone, ending in `mark`), a comma, then `words` read with no subject of their own.
Parse with_words_after(const Parse& left, const std::string& words, const std::string& mark) {
    Parse right = parse(words + " " + mark);
    std::erase_if(right.links, [](const Link& k) { return subject_label(k.label); });
    std::size_t keep = left.words.size();
    while (keep > 0 && (left.words[keep - 1].low == "RIGHT-WALL" || left.words[keep - 1].low == mark)) --keep;
    Parse whole = joined_by_comma(left, keep, right);
    whole.odd = left.odd;
    return whole;
}

// `words` read with no subject of their own, a comma, then `right` (a clause read alone).
Parse with_words_before(const std::string& words, const Parse& right) {
    Parse left = parse(words);
    std::erase_if(left.links, [](const Link& k) { return subject_label(k.label); });
    std::size_t keep = left.words.size();
    while (keep > 0 && left.words[keep - 1].low == "RIGHT-WALL") --keep;
    Parse whole = joined_by_comma(left, keep, right);
    whole.odd = right.odd;
    return whole;
}

// The sentence's best reading by the grammar, read again where the grammar is known to go wrong.
Parse read_parse(const std::string& text) {
    // "This time there are billies on the ridge", "this morning there are dozens of shoppers": a time said
    // first before "there is", which the grammar takes for the subject ("time there"), is read set off by a
    // comma.
    {
        static const kv::re::Pattern time_there(
            R"(^((?:This|That|Next|Last|Each|Every|One) ([a-z]+)) (there (?:is|are|was|were)\b.*)$)");
        if (const auto m = time_there.match(text);
            m && (m->group(2) == "time" || (known_noun(m->group(2)) && (is_a(m->group(2), "time period") ||
                                                                        is_a(m->group(2), "time unit")))))
            return read_parse(m->group(1) + ", " + m->group(3));
    }
    // "Along the walls hang boards of every size, some bare and white, some glowing with gold": a sentence
    // ending in what some of its things are like, which the grammar tangles with the clause ("some empty" as
    // a clause of its own). The clause is read alone, and the words after it with no subject of their own.
    {
        static const kv::re::Pattern some_are(
            R"(^(.*[a-z]), ((?:some|others|many|most) ([a-z]+)[^,]*(?:, (?:and )?(?:some|others|many|most) [a-z][^,]*)*) ?([.!?])$)");
        if (auto m = some_are.match(text)) {
            const std::string like = m->group(3);
            // (What they are like, not what they are: "some of them", "some boats" lead a clause.)
            if (like != "of" && !is_determiner(like) &&
                (!known_noun(like) || more_adjective_than_noun(like) || adverb(like) || verb_form(like))) {
                Parse left = read_parse(m->group(1) + " " + m->group(4));
                if (has_subject(left) && flaws(left) == 0)
                    return with_words_after(left, m->group(2), m->group(4));
            }
        }
    }
    Parse p = parse(text);
    // (The verb's "-s" form the first reading took for a noun, by its place and its word.)
    const std::pair<int, std::string> first_s_verb_as_noun{
        p.s_verb_as_noun,
        p.s_verb_as_noun > 0 ? p.words[static_cast<std::size_t>(p.s_verb_as_noun)].low : std::string()};
    // "Under its new coat of reed, the old cottage will stay warm all winter": a place said first and set off
    // by a comma, which the grammar lists with the clause's subject as one thing ("coat ..., the cottage"),
    // leaving no subject; so is a clause said first whose last word the grammar lists across its comma with
    // the main clause's subject, as more of the ones who lift ("When the iron is hot enough, Owen and Beth
    // lift the tyre": "enough, Owen and Beth"). The clause after the comma is read alone, and the words
    // before it with no subject of their own.
    static const kv::re::Pattern first_then(R"(^([A-Z][a-z]+ [^,]*), ([A-Za-z].*[a-z][.!?])$)");
    if (const auto m = first_then.match(text)) {
        const std::string first = lower_ascii(m->group(1).substr(0, m->group(1).find(' ')));
        const std::size_t comma = first_comma(p);
        if (opens_a_place(first) && std::islower(static_cast<unsigned char>(m->group(2)[0]))) {
            // (No verb before the comma, nor a verb's "-s" form the grammar read as a noun: "Behind her trots
            // her pony, a fat little grey".)
            const bool verb_first = verb_said_before(p, comma);
            const bool listed_across = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return k.label.rfind("SJ", 0) == 0 &&
                       (k.l == static_cast<int>(comma) || k.r == static_cast<int>(comma));
            });
            // (Or where its subject is the place's own noun: "Inside the first vat, a dozen hides lie
            // folded" read as the vat folded; not "At eight o'clock Kofi, the newsreader, slips in".)
            // (The noun right after the preposition and its determiner and words of what sort.)
            std::size_t place_noun = 2;
            while (place_noun < comma && !noun_tag(p.words[place_noun]) &&
                   (is_determiner(p.words[place_noun].low) || p.words[place_noun].tag.rfind("a", 0) == 0))
                ++place_noun;
            const bool subject_in_place = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return subject_label(k.label) && !inverted_label(k.label) &&
                       k.l == static_cast<int>(place_noun) && noun_tag(p.words[place_noun]) &&
                       k.r > static_cast<int>(comma);
            });
            // (Only where the whole then has no subject: "a line of men ... stand" is read well as it is.)
            // (Or where the list has no "and" or "or", only the comma: "On the fence, the ginger cat sits".)
            if (comma < p.words.size() && !verb_first &&
                ((listed_across && (!has_subject(p) || no_and_or(p))) || subject_in_place)) {
                Parse right = read_parse(m->group(2));
                // (The listing across the comma is wrong whatever else the clause alone leaves unread.)
                // (Its subject a noun as the grammar reads it alone, not "the old" of "in the old roof sit".)
                const bool noun_subject =
                    std::any_of(right.links.begin(), right.links.end(), [&](const Link& k) {
                        if (!subject_label(k.label) || inverted_label(k.label)) return false;
                        const Word& w = right.words[static_cast<std::size_t>(k.l)];
                        // (The clause's first phrase: not "a family of sparrows that nested in the old
                        // things".)
                        for (int b = 1; b < k.l; ++b)
                            if (verb_tag(right.words[static_cast<std::size_t>(b)]) ||
                                right.words[static_cast<std::size_t>(b)].low == "of" ||
                                is_subordinator(right.words[static_cast<std::size_t>(b)].low))
                                return false;
                        return w.tag.rfind("n", 0) == 0 || pronoun_number(w.low);
                    });
                if (noun_subject) return with_words_before(m->group(1), right);
            }
        }
        if (is_subordinator(first)) {
            const bool verb_before =
                std::any_of(p.words.begin() + 1, p.words.begin() + static_cast<std::ptrdiff_t>(comma),
                            [](const Word& w) { return verb_tag(w); });
            // (A word after the clause's verb, listed with what comes after the comma: not "when the nets,
            // the ropes and the floats are in".)
            const bool listed_across = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return k.label.rfind("SJl", 0) == 0 && k.r == static_cast<int>(comma) && k.l < k.r &&
                       std::any_of(p.words.begin() + 1, p.words.begin() + k.l,
                                   [](const Word& w) { return verb_tag(w); });
            });
            // (Or the clause read as the main one, its first word as a word of when alone: "Before he has
            // switched off the engine, a woman is waiting".)
            // (Of when or why only: not "That night there is a long table", nor a question, "Which beans
            // will he grow, and where ...".)
            static const std::set<std::string, std::less<>> of_when{"when",  "before", "after",   "while",
                                                                    "until", "once",   "because", "if",
                                                                    "since", "though", "although"};
            // (Not a word of when that leads a time alone: "Since yesterday a mechanic has been staying
            // ..., because ...".)
            const bool leads_a_time = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                if (k.l != 1 || k.r != 2 || k.label.rfind("J", 0) != 0 || p.words.size() < 3) return false;
                const std::string& t = p.words[2].low;
                return is_a(t, "time period") || is_a(t, "time unit") || number_word(t);
            });
            const bool main_first =
                of_when.count(first) && !leads_a_time &&
                std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.l == 0 && k.label.rfind("WV", 0) == 0 && k.r < static_cast<int>(comma);
                });
            if (comma < p.words.size() && verb_before && (listed_across || main_first)) {
                Parse right = read_parse(m->group(2));
                if (has_subject(right) && flaws(right) <= flaws(p))
                    return with_words_before(m->group(1), right);
            }
        }
    }
    // "A little before midnight, Elsa lifts the lid": a phrase of when, said first with no verb, that the
    // grammar lists with the subject by the bare comma alone ("midnight, Elsa"), no "and" or "or" ending the
    // list. The clause after the comma is read alone where it has a noun, a name or a pronoun for its
    // subject.
    {
        static const kv::re::Pattern opening(R"(^([A-Z][^,]*), ([A-Za-z][^,]*[a-z][.!?])$)");
        if (const auto m = opening.match(text)) {
            const std::size_t comma = first_comma(p);
            const bool bare_list =
                no_and_or(p) && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.label.rfind("SJl", 0) == 0 && k.r == static_cast<int>(comma);
                });
            // (Not a place said first, which the reading of places said first reads: "All along the jetty,
            // the boats are tied up".)
            const std::string first = lower_ascii(m->group(1).substr(0, m->group(1).find(' ')));
            if (comma < p.words.size() && !verb_said_before(p, comma) && bare_list && !opens_a_place(first) &&
                !says_how_far(first)) {
                Parse right = read_parse(m->group(2));
                const bool subject = std::any_of(right.links.begin(), right.links.end(), [&](const Link& k) {
                    if (!subject_label(k.label) || inverted_label(k.label)) return false;
                    const Word& w = right.words[static_cast<std::size_t>(k.l)];
                    return w.tag.rfind("n", 0) == 0 || pronoun_number(w.low) || w.tag == "f" ||
                           w.tag == "m" || w.tag == "b";
                });
                if (subject && flaws(right) <= flaws(p)) return with_words_before(m->group(1), right);
            }
        }
    }
    // "Each time the wicks go in, the cat watches", "The moment the gate opens, the sheep run out": a time
    // with a clause of its own said first, which the grammar may read as the main clause's subject, its
    // comma unread. The clause after the comma is read alone.
    {
        static const kv::re::Pattern time_clause(
            R"(^((?:By |At |From )?(?:[Tt]he|Each|Every|Next|The next|The first|The last) (?:time|moment|minute|instant) (?:the|an?|his|her|its|their|it|he|she|they|[A-Z][a-z]+) [^,]*[a-z]), ([A-Za-z][^,]*[a-z][.!?])$)");
        if (const auto m = time_clause.match(text)) {
            Parse right = read_parse(m->group(2));
            if (has_subject(right) && flaws(right) <= flaws(p)) return with_words_before(m->group(1), right);
        }
    }
    // "On the hooks hang the tools of his trade: fine saws, files and a little hammer": things listed after
    // a colon say what the words before it are, with no verb of their own. The clause is read alone, and the
    // list after it with no subject of its own. (Not a clause after the colon: "it is simple: the men pull".)
    {
        static const kv::re::Pattern listed_after(
            R"(^(.*[a-z]): ((?:an?|one|two|three|four|five|six|[a-z]+)\b.*?) ?([.!?])$)");
        if (auto m = listed_after.match(text)) {
            const std::string first = lower_ascii(m->group(2).substr(0, m->group(2).find(' ')));
            if (!is_definite(first) && !pronoun_number(first) && !possessive_number(first) &&
                first != "there" && !std::isupper(static_cast<unsigned char>(m->group(2)[0]))) {
                // (The clause alone read no worse than the whole: "Above it, on a row of hooks, hang the
                // tools" is read turned round.)
                Parse left = read_parse(m->group(1) + " " + m->group(3));
                if (has_subject(left) && flaws(left) <= flaws(p))
                    return with_words_after(left, m->group(2), m->group(3));
            }
        }
    }
    // The words the parse was read from, where a plainer wording read better ("two" for "a pair of").
    std::string said = text;
    // A reading of other words no worse than the one kept.
    const auto no_worse = [&p](const Parse& q) { return nulls(q) + q.odd <= nulls(p) + p.odd; };
    // Reads `again` in place of the words said, kept where it has a subject and reads no worse.
    const auto read_instead = [&](const std::string& again) {
        if (Parse p2 = parse(again); has_subject(p2) && no_worse(p2)) {
            p = std::move(p2);
            said = again;
        }
    };
    // "There are vans from the building trade, a taxi and a white car": things listed after "there is", the
    // first with a phrase of where it is from or what it has, which the grammar reads as the list's; read
    // without the phrase, the things stand apart.
    {
        static const kv::re::Pattern there_listed(
            R"(^(There (?:is|are|was|were) (?:an?|the|some|two|three|four|five|six|[a-z]+s)\b[^,]*?)( (?:from|with|in|on|of|for|at|by) [^,]+)(?=, (?:an?|the|some|two|three|four|five|six|[a-z]+s)\b))");
        const auto list_after_first = [&] {
            for (const Link& k : p.links)
                if (k.label.rfind("SJl", 0) == 0) {
                    // (The first thing listed the verb acts on is the list's first: read so already.)
                    for (const Link& o : p.links)
                        if (o.label.rfind("O", 0) == 0 && o.r == k.l &&
                            is_copula(p.words[static_cast<std::size_t>(o.l)].low))
                            return false;
                }
            return true;
        };
        if (auto m = there_listed.match(said); m && list_after_first()) {
            const std::string again = m->group(1) + said.substr(static_cast<std::size_t>(m->end(2)));
            if (Parse apart = parse(again);
                no_worse(apart) && std::any_of(apart.links.begin(), apart.links.end(), [&](const Link& k) {
                    return k.label.rfind("O", 0) == 0 &&
                           apart.words[static_cast<std::size_t>(k.r)].tag.rfind("j", 0) == 0;
                })) {
                p = std::move(apart);
                said = again;
            }
        }
    }
    // "That winter, she says, a pair of deer walked across it", "The wives, so the story goes, used them":
    // who says it, set off by commas, is no subject of the sentence; read without it.
    {
        static const kv::re::Pattern aside_said(
            R"(, (?:(?:so|as) the story goes|(?:so|as) they say|(?:he|she|they|we|people|[A-Z][a-z]+) )"
            R"((?:says|say|said|recalls|remembers|reckons|believes|swears|insists)),)");
        if (auto m = aside_said.search(said))
            for (const char* instead : {",", ""}) {
                const std::string again = said.substr(0, static_cast<std::size_t>(m->start(0))) + instead +
                                          said.substr(static_cast<std::size_t>(m->end(0)));
                if (Parse without = parse(again); has_subject(without) && no_worse(without)) {
                    p = std::move(without);
                    said = again;
                    break;
                }
            }
    }
    // "Every hour or so he draws it off": "or so" says about how much, which the grammar may read as a noun
    // ("or") and its clause; read without it.
    if (std::any_of(p.words.begin(), p.words.end(),
                    [](const Word& w) { return w.low == "or" && (noun_tag(w) || w.tag == "null"); })) {
        static const kv::re::Pattern or_so(R"(\b or so\b)");
        if (auto m = or_so.search(said)) {
            const std::string again = said.substr(0, static_cast<std::size_t>(m->start(0))) +
                                      said.substr(static_cast<std::size_t>(m->end(0)));
            if (Parse without = parse(again); no_worse(without)) {
                p = std::move(without);
                said = again;
            }
        }
    }
    // "Every morning at six Bronwen unlocks the door": a time said first, which the grammar may read as the
    // subject where a name it does not know follows; read with the comma a writer might have put there.
    {
        static const kv::re::Pattern time_first(
            "^(?:Every|Each|This|That|Next|Last|One|Early|Late) (?:[a-z]+ )?([a-z]+)"
            "(?: (?:at|in|on|after|before) [a-z]+)?(?= [A-Z][a-z]+ [a-z]| "
            "(?:it|he|she|they|the|an?|his|her|its|"
            "their) [a-z])");
        // ("Every few steps it stops": or how often, where the grammar left words unlinked.)
        if (auto m = time_first.search(said);
            m && !opens_a_place(m->group(1)) &&
            (is_a(m->group(1), "time period") ||
             (nulls(p) > 0 && (said.starts_with("Every ") || said.starts_with("Each "))))) {
            const bool time_subject = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return subject_label(k.label) && k.l > 0 && k.l < 4 &&
                       p.words[static_cast<std::size_t>(k.l)].low == m->group(1);
            });
            const auto at = static_cast<std::size_t>(m->end(0));
            if (const std::string again_said = said.substr(0, at) + "," + said.substr(at);
                time_subject || nulls(p) > 0) {
                if (Parse again = parse(again_said); no_worse(again)) {
                    p = std::move(again);
                    said = again_said;
                } else if (time_subject && is_a(m->group(1), "time unit")) {
                    // ("Every hour he draws it off": a unit the grammar does not take as a time said first,
                    // read as the day it takes so.)
                    const std::string as_day = said.substr(0, static_cast<std::size_t>(m->start(1))) + "day" +
                                               said.substr(static_cast<std::size_t>(m->end(1)));
                    if (Parse day = parse(as_day); no_worse(day)) {
                        p = std::move(day);
                        said = as_day;
                    }
                }
            }
        }
    }
    // "Higher up the slope a coyote trots": how far, then a place, said first with no comma, where the
    // grammar reads the place's word as a verb; read with the comma a writer might have put there.
    if (p.words.size() > 3 && verb_tag(p.words[2]) && is_place_preposition(p.words[2].low)) {
        static const kv::re::Pattern far_place(
            "^[A-Za-z][a-z]+ [a-z]+ (?:the|a|an|his|her|their|its) (?:[a-z]+ )?[a-z]+"
            "(?= (?:a|an|the|two|three|four|some|several|his|her|their|its|[A-Z][a-z]+) [a-z])");
        // (The place's words with their comma are read alone below.)
        if (auto m = far_place.search(said)) {
            const auto at = static_cast<std::size_t>(m->end(0));
            read_instead(said.substr(0, at) + "," + said.substr(at));
        }
    }
    // "The old dog trots along the banks, stopping now and then to lick the salt": "now and then" says how
    // often, where the grammar may read its "and" as joining two verbs; read as the one word it stands for.
    {
        static const kv::re::Pattern now_and_then(R"(\b(?:every )?now and (?:then|again)\b)");
        const bool joins_verbs = std::any_of(p.words.begin(), p.words.end(),
                                             [](const Word& w) { return w.low == "and" && w.tag == "j-v"; });
        if (auto m = now_and_then.search(said); m && joins_verbs)
            read_instead(said.substr(0, static_cast<std::size_t>(m->start(0))) + "sometimes" +
                         said.substr(static_cast<std::size_t>(m->end(0))));
    }
    // "Hana has been cutting and drying this wood": two verbs in "-ing" "and" joins, which the grammar leaves
    // unjoined; read with the first alone, the other doing the same to the same thing.
    for (std::size_t i = 2; i + 1 < p.words.size(); ++i) {
        const Word& before = p.words[i - 1];
        const Word& after = p.words[i + 1];
        if (p.words[i].low != "and" || p.words[i].tag != "null" || !before.low.ends_with("ing") ||
            !after.low.ends_with("ing") || !verb_form(before.low) || !verb_form(after.low))
            continue;
        static const kv::re::Pattern two_doings(R"(\b([a-z]+ing) and ([a-z]+ing)\b)");
        for (const auto& m : two_doings.finditer(said))
            if (m.group(1) == before.low && m.group(2) == after.low) {
                read_instead(said.substr(0, static_cast<std::size_t>(m.end(1))) +
                             said.substr(static_cast<std::size_t>(m.end(0))));
                break;
            }
        break;
    }
    // "A salmon lies still, facing into the current": "still" after a verb of how a thing stays, which the
    // grammar reads as a verb with the verb before it as a noun or a verb of saying; read as the word of how
    // it stands for.
    for (std::size_t i = 2; i + 1 < p.words.size(); ++i) {
        const Word& w = p.words[i];
        const Word& v = p.words[i - 1];
        if (w.low != "still" || !verb_tag(w) || verb_tag(v) || !verb_word(v.low) ||
            !said_with_adjective(v.low))
            continue;
        static const kv::re::Pattern still_after(R"(\b([a-z]+) still\b)");
        for (const auto& m : still_after.finditer(said))
            if (m.group(1) == v.low) {
                read_instead(said.substr(0, static_cast<std::size_t>(m.start(0))) + v.low + " quietly" +
                             said.substr(static_cast<std::size_t>(m.end(0))));
                break;
            }
        break;
    }
    // "Higher up sit dozens of cups", "Far out swims a seal": how far and where, said first with no comma
    // before the verb, which the grammar reads with no subject; read with the comma.
    if (p.words.size() > 4 && !has_subject(p) && says_how_far(p.words[1].low) &&
        is_place_preposition(p.words[2].low) && verb_word(p.words[3].low) && !is_determiner(p.words[3].low)) {
        static const kv::re::Pattern far_where("^[A-Za-z][a-z]+ [a-z]+(?= [a-z])");
        if (auto m = far_where.search(said)) {
            const auto at = static_cast<std::size_t>(m->end(0));
            read_instead(said.substr(0, at) + "," + said.substr(at));
        }
    }
    // "Piece by piece the window grows": a noun said twice with "by" says how, which the grammar may read as
    // a verb and its object; read as the one word of how it stands for.
    {
        // ("Row after row of wooden benches stretch": so is one said twice with "after" before "of", which
        // says many of them.)
        static const kv::re::Pattern by_itself(R"((?i)\b([a-z]+) (by|after) \1\b( of\b|,? ))");
        if (auto m = by_itself.search(said);
            m && (lower_ascii(m->group(2)) == "by" || m->group(3) == " of")) {
            const auto at = static_cast<std::size_t>(m->start(0));
            const std::string how = m->group(2) == "after" || m->group(2) == "After"
                                        ? m->group(1) + "s of"
                                        : std::string(at == 0 ? "Slowly " : "slowly ");
            const std::string again =
                said.substr(0, at) + how + said.substr(static_cast<std::size_t>(m->end(0)));
            const bool as_verb = std::any_of(p.words.begin(), p.words.end(), [&](const Word& w) {
                return w.low == lower_ascii(m->group(1)) && (verb_tag(w) || w.tag == "null");
            });
            if (Parse slowly = parse(again); as_verb && no_worse(slowly)) {
                p = std::move(slowly);
                said = again;
            }
        }
    }
    // "The crew step back", "as the crew pull it flat": a group said as many with a plain verb, which the
    // grammar lacks as a subject and a verb; read with the verb said of one, and kept where the group is
    // then the subject. (Not one said with "a", which is one: "and a league match on Thursdays".)
    {
        // (After a word of what sort too: "the night crew come in".)
        static const kv::re::Pattern group_plain(
            R"(\b(?:[Tt]he|[Hh]is|[Hh]er|[Tt]heir|[Oo]ur|[Ii]ts|[Tt]his|[Tt]hat) (?:[a-z]+ )??([a-z]+) ([a-z]+)\b)");
        static const kv::re::Pattern group_of_a_sort(
            R"(\b(?:[Tt]he|[Hh]is|[Hh]er|[Tt]heir|[Oo]ur|[Ii]ts|[Tt]his|[Tt]hat) (?!the\b)[a-z]+ ([a-z]+) ([a-z]+)\b)");
        std::vector<kv::re::Match> found = group_plain.finditer(said);
        for (auto& m : group_of_a_sort.finditer(said)) found.push_back(std::move(m));
        for (const auto& m : found) {
            const std::string g = m.group(1), v = m.group(2);
            const Entry& e = look_up(g);
            // (A plain verb that is also a form of another: "come".)
            if (!e.known || !e.group || e.plural || e.creature || !verb_word(v) || s_form(v) ||
                is_helping_verb(v) || is_copula(v) || (verb_form(v) && !verb_base(v)) ||
                subject_at(p, g, false))
                continue;
            // (Only where a clause opens, not "watches the van pull up" or "two of the crew steer"; nor
            // before another verb, "the church clock strikes".)
            const std::vector<std::string> said_before =
                kv::re::findall("[A-Za-z]+|[,;]", said.substr(0, static_cast<std::size_t>(m.start(0))));
            const std::string before = said_before.empty() ? std::string() : lower_ascii(said_before.back());
            // (Or after a time or a place the sentence opens with: "At eight o'clock the day crew arrive".)
            // (Not what that word of place leads: "Behind the railway line".)
            const bool after_opener =
                said_before.size() > 1 && opens_a_place(lower_ascii(said_before.front())) &&
                !opens_a_place(before) &&
                std::none_of(said_before.begin(), said_before.end(), [](const std::string& w) {
                    return w == "," || w == ";" || verb_form(lower_ascii(w));
                });
            if (!before.empty() && before != "," && before != ";" && before != "and" && before != "but" &&
                before != "then" && !is_subordinator(before) && !after_opener)
                continue;
            const auto next =
                kv::re::search(R"(^ ([a-z]+))", said.substr(static_cast<std::size_t>(m.end(2))));
            if (next &&
                (s_form(next->group(1)) || is_copula(next->group(1)) || is_helping_verb(next->group(1))))
                continue;
            const bool es = v.ends_with("s") || v.ends_with("sh") || v.ends_with("ch") || v.ends_with("x") ||
                            v.ends_with("z") || v.ends_with("o");
            const bool ies = v.size() > 2 && v.back() == 'y' &&
                             std::string_view("aeiou").find(v[v.size() - 2]) == std::string_view::npos;
            const std::string one = ies ? v.substr(0, v.size() - 1) + "ies" : v + (es ? "es" : "s");
            const std::string again = said.substr(0, static_cast<std::size_t>(m.start(2))) + one +
                                      said.substr(static_cast<std::size_t>(m.end(2)));
            if (Parse as_one = parse(again); subject_at(as_one, g, false) && no_worse(as_one)) {
                for (Word& w : as_one.words)
                    if (w.low == one) {
                        w.low = v;
                        break;
                    }
                p = std::move(as_one);
                said = again;
            }
            break;
        }
    }
    // "A tapestry the size of a door can keep her busy": a measure said after a noun by a thing of that
    // measure, which the grammar reads as the subject. Read without it.
    {
        static const kv::re::Pattern measured(
            R"(\b([A-Za-z]+) the (?:size|length|height|width|colou?r|shape|weight|thickness) of (?>(?:an?|the|my|his|her|their|its|our) )?(?:[a-z]+ )??[a-z]+(?=[ ,;]))");
        if (auto m = measured.search(said)) {
            const std::string thing = lower_ascii(m->group(1));
            const Entry& e = look_up(thing);
            // (Only where the measure is read as the subject, or nothing is: not "they unpack a kite the size
            // of a barn".)
            const bool measure_subject =
                !has_subject(p) || std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return subject_label(k.label) && !inverted_label(k.label) && k.l > 1 &&
                           p.words[static_cast<std::size_t>(k.l) - 1].low == "the" &&
                           static_cast<std::size_t>(k.l) + 1 < p.words.size() &&
                           p.words[static_cast<std::size_t>(k.l) + 1].low == "of";
                });
            if (e.known && !is_determiner(thing) && !is_quantifier(thing) && !adverb(thing) &&
                !subject_at(p, thing, false) && measure_subject) {
                const std::string again = said.substr(0, static_cast<std::size_t>(m->end(1))) +
                                          said.substr(static_cast<std::size_t>(m->end(0)));
                // (Or one the grammar reads better, whose verb it lacks: "a crab scuttles", mended below.)
                if (Parse without = parse(again);
                    nulls(without) <= nulls(p) &&
                    (subject_at(without, thing, false) || nulls(without) < nulls(p))) {
                    p = std::move(without);
                    said = again;
                }
            }
        }
    }
    // "Out comes the basket first, ...": "first" or "last" after a noun, which the grammar reads as the noun
    // the other says what sort of. Read without it.
    for (std::size_t i = 2; i + 1 < p.words.size(); ++i) {
        const Word& w = p.words[i];
        if ((w.low != "first" && w.low != "last") || !noun_tag(w) || !noun_tag(p.words[i - 1]) ||
            links_of(p, static_cast<int>(i), "AN", true) != std::vector<int>{static_cast<int>(i) - 1})
            continue;
        const auto m =
            kv::re::search("(?i)\\b" + kv::re::escape(p.words[i - 1].low) + " (" + w.low + ")\\b", said);
        if (!m) break;
        const std::string again = said.substr(0, static_cast<std::size_t>(m->start(1)) - 1) +
                                  said.substr(static_cast<std::size_t>(m->end(1)));
        if (Parse without = parse(again); nulls(without) <= nulls(p)) {
            p = std::move(without);
            said = again;
        }
        break;
    }
    // "The older of the two is Fly": one of a number said, which the grammar reads as "of them".
    if (nulls(p) > 0) {
        static const kv::re::Pattern of_a_number(
            R"(\b([Tt]he [a-z]+(?:er|est)) of the (?:two|three|four|five|six|pair)\b)");
        if (auto m = of_a_number.search(said)) {
            std::string again = said;
            const auto at = static_cast<std::size_t>(m->end(1));
            again.replace(at, static_cast<std::size_t>(m->end(0)) - at, " of them");
            // (No worse: the steps after mend what "of them" leaves.)
            if (Parse them = parse(again); nulls(them) <= nulls(p)) {
                p = std::move(them);
                said = again;
            }
        }
    }
    static const kv::re::Pattern joint(
        R"(, (?:and|but) (?=(?:he|she|it|they|the|a|an|his|her|its|their|there)\b))");
    // (The joint's comma in the parse's words; 0: none.)
    std::size_t joint_comma = 0;
    for (std::size_t i = 1; i + 1 < p.words.size() && !joint_comma; ++i)
        if (p.words[i].low == "," && (p.words[i + 1].low == "and" || p.words[i + 1].low == "but"))
            joint_comma = i;
    // (Or where the words before the joint hold no subject and its verb: "The radio crackles with the news,
    // and the old man listens", its verb read as a noun.)
    const auto subject_before_joint = [&] {
        return joint_comma == 0 || std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                   return subject_label(k.label) && !inverted_label(k.label) && k.l > 0 &&
                          k.r < static_cast<int>(joint_comma);
               });
    };
    // (Or where the words after it hold no subject, whatever opens them: ", and above them the lamp
    // turns", its verb read as a noun.)
    const auto subject_after_joint = [&] {
        // (Its own clause's: up to the next comma, "as it has every night" is another's.)
        std::size_t to = joint_comma + 2;
        while (to + 1 < p.words.size() && p.words[to].low != ",") ++to;
        return joint_comma == 0 || std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                   const int at = inverted_label(k.label) ? k.r : k.l;
                   // (Not a word of place the grammar read as a noun: ", and in trot the ponies".)
                   return subject_label(k.label) && at > static_cast<int>(joint_comma) &&
                          at < static_cast<int>(to) &&
                          !opens_a_place(p.words[static_cast<std::size_t>(at)].low);
               });
    };
    static const kv::re::Pattern any_joint(R"(, (?:and|but) ([A-Za-z]+))");
    auto joined_at = joint.search(text);
    const bool no_subject_after = !subject_after_joint();
    // (Or where a place said after it is left unlinked: ", and on the ropes grow the mussels".)
    const bool place_unlinked = joint_comma > 0 && joint_comma + 2 < p.words.size() &&
                                p.words[joint_comma + 2].tag == "null" &&
                                opens_a_place(p.words[joint_comma + 2].low);
    // (Or where the grammar joined the nouns on either side of it, the verb after read as a plural noun:
    // "..., and the billet spins fast".)
    const bool nouns_joined = joint_comma > 0 && p.words[joint_comma + 1].tag.starts_with("j-");
    if ((no_subject_after || place_unlinked) && !joined_at)
        if (auto m = any_joint.search(text); m && (opens_a_place(m->group(1)) || adverb(m->group(1))))
            joined_at = m;
    // (Or a subject said bare, a name or things said as many, where the grammar found none after it or
    // took it for one more noun of a list: ", and bats sleep in the cracks", ", and Ben stacks the wood",
    // ", and children sit along the pews".)
    if ((no_subject_after || nouns_joined) && !joined_at)
        if (auto m = any_joint.search(text); m) {
            const std::string first = m->group(1), low = kv::text::lower(first);
            const bool name = joint_comma + 2 < p.words.size() &&
                              std::isupper(static_cast<unsigned char>(first[0])) &&
                              p.words[joint_comma + 2].low == low;
            const Entry& e = look_up(first);
            // (A plural the grammar read as a verb is one where the word after it is the verb, read as a
            // noun: "..., and bats sleep", not "..., and flies out", "..., and swallows it".)
            const Word* after = joint_comma + 3 < p.words.size() ? &p.words[joint_comma + 3] : nullptr;
            const bool many = e.known && e.plural &&
                              (!verb_tag(p.words[joint_comma + 2]) ||
                               (after && noun_tag(*after) && verb_word(after->low) && !s_form(after->low)));
            if (name || many || is_quantifier(low) || low == "every") joined_at = m;
        }
    const bool no_subject_before = joined_at && !subject_before_joint();
    if (nulls(p) + p.odd > 0 || no_subject_before || (joined_at && (no_subject_after || nouns_joined))) {
        // "The ranger is a young man from the valley, and he carries the jugs": main clauses ", and" or ",
        // but" join, which the grammar tangles in one reading of a long sentence, read each alone where
        // that reads better, and put side by side.
        if (joined_at) {
            const auto at = static_cast<std::size_t>(joined_at->start(0));
            // (Each read plainly: only where both read cleanly so, which is cheap to learn; the first with
            // its verb mended where it reads no clause so.)
            Parse left = parse(text.substr(0, at) + ".");
            Parse right = parse(text.substr(at + 2));
            const auto ends = [](const Parse& x) {
                // The words before the closing mark and the wall.
                std::size_t n = x.words.size();
                if (n > 0 && x.words[n - 1].low == "RIGHT-WALL") --n;
                if (n > 0 && (x.words[n - 1].low == "." || is_boundary_mark(x.words[n - 1].low))) --n;
                return n;
            };
            // (Each a clause of its own: a noun or a pronoun the subject of a verb.)
            // (And no article read as a noun: "a light rain" as the letter "a" lighting the rain.)
            const auto clause = [](const Parse& x) {
                // (An owner's word the grammar tags as it tags a plural is none: "their best coats".)
                for (const Word& w : x.words)
                    if (noun_tag(w) && is_determiner(w.low) && !possessive_number(w.low)) return false;
                return std::any_of(x.links.begin(), x.links.end(), [&](const Link& k) {
                    // (Its subject may follow the verb: "out steps a tall man".)
                    const bool after = inverted_label(k.label);
                    const auto& subject = x.words[static_cast<std::size_t>(after ? k.r : k.l)];
                    // (Or of verbs "and" joins: "children play hide and seek".)
                    const Word& verb = x.words[static_cast<std::size_t>(after ? k.l : k.r)];
                    return subject_label(k.label) && k.l > 0 && (verb_tag(verb) || verb.tag == "j-v") &&
                           !opens_a_place(subject.low) &&
                           (noun_tag(subject) || pronoun_number(subject.low) || subject.low == "there");
                });
            };
            if (!clause(left) && no_subject_before)
                if (Parse again = read_parse(text.substr(0, at) + "."); clause(again))
                    left = std::move(again);
            // (So with the second, where the grammar joined nouns across the joint.)
            if (!clause(right) && nouns_joined)
                if (Parse again = read_parse(text.substr(at + 2)); clause(again)) right = std::move(again);
            // (And either, where its plain reading is one English rarely means: "Soon the funnel puffs grey
            // smoke", which the grammar knows only as the funnel's puffs greying it.)
            const auto mended = [&](Parse& x, const std::string& said) {
                if (x.odd == 0) return;
                if (Parse again = read_parse(said);
                    clause(again) && nulls(again) + again.odd < nulls(x) + x.odd)
                    x = std::move(again);
            };
            mended(left, text.substr(0, at) + ".");
            mended(right, text.substr(at + 2));
            // (And a place said first after it as a sentence's own: ", and on the ropes grow the mussels",
            // ", and out steps a man", where the grammar left the place unlinked or the clause no subject.)
            const bool place_after =
                place_unlinked || (no_subject_after && joint_comma + 2 < p.words.size() &&
                                   opens_a_place(p.words[joint_comma + 2].low));
            if (place_after)
                if (const std::size_t space = text.find(' ', at + 2);
                    space != std::string::npos && space + 1 < text.size()) {
                    // (Written as a sentence opens.)
                    std::string own = text.substr(space + 1);
                    own[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(own[0])));
                    Parse again = read_parse(own);
                    subject_after_adverb(again);
                    if (clause(again)) {
                        Word joiner;
                        joiner.low = text.substr(at + 2, space - at - 2);
                        right = Parse{};
                        right.words = {again.words.front(), joiner};
                        put_after_comma(right, again);
                    }
                }
            const int apart = nulls(left) + left.odd + nulls(right) + right.odd;
            // (Where the whole reads no clause before the joint, a word the first clause leaves unread is
            // the lesser fault: "A tractor rumbles past with a trailer of straw, and the driver lifts" is no
            // tractor's rumbles past.)
            // (So is a list the grammar made across it of nouns, where a verb after it has for its subject
            // that list or a noun before it: "in their best coats, and children sit".)
            const bool list_subject =
                nouns_joined && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    const int c = static_cast<int>(joint_comma);
                    return subject_label(k.label) && !inverted_label(k.label) && k.r > c + 1 &&
                           (k.l == c + 1 || (k.l > 0 && k.l < c));
                });
            const int whole_faults = nulls(p) + p.odd + (no_subject_before ? 2 : 0);
            // (Where the list is the whole's only fault, one word left unread apart is the lesser.)
            if (clause(left) && clause(right) &&
                (apart == 0 || apart < whole_faults || (list_subject && whole_faults == 0 && apart == 1))) {
                return joined_by_comma(left, ends(left), right);
            }
        }
    }
    {
        // "There is a stall, a gallery and a van": the verb agrees with the first of the things listed, as
        // English allows, where the grammar takes it for that one alone; read with the verb of many.
        static const kv::re::Pattern there_is(R"(\b[Tt]here (is|was) (?=[a-z]))");
        static const kv::re::Pattern listed_after(
            R"(, (?:and )?(?:an?|the|one|two|three|four|five|six|some|several|his|her|their|its|[a-z]+'s) [^,]*\band\b)");
        const auto list_said_of = [](const Parse& x) {
            return std::any_of(x.links.begin(), x.links.end(), [&](const Link& k) {
                return k.label.starts_with("O") && k.l >= 2 &&
                       x.words[static_cast<std::size_t>(k.l) - 1].low == "there" &&
                       x.words[static_cast<std::size_t>(k.r)].tag.starts_with("j-n");
            });
        };
        if (auto m = there_is.search(said);
            m && listed_after.search(said, static_cast<std::size_t>(m->end(0))) && !list_said_of(p)) {
            std::string again = said;
            again.replace(static_cast<std::size_t>(m->start(1)), m->group(1).size(),
                          m->group(1) == "is" ? "are" : "were");
            if (Parse many = parse(again); list_said_of(many) && nulls(many) <= nulls(p)) {
                p = std::move(many);
                said = std::move(again);
            }
        }
    }
    // (Also where the grammar, for want of a verb that agrees with "pair", finds the pair no verb: "a pair
    // of red kites circle slowly".)
    const bool pair_unlinked = kv::re::search(R"(\b[Aa] (?:pair|couple) of\b)", text) &&
                               !subject_at(p, "pair", false) && !subject_at(p, "couple", false);
    if (nulls(p) > 0 || pair_unlinked) {
        // "A pair of martins begin": two of them, as the verb says, where the grammar drops the "a" for it.
        static const kv::re::Pattern pair_of(R"(\b([Aa]) (pair|couple) of\b)");
        std::string again = text;
        for (std::size_t from = 0;;) {
            const auto m = pair_of.search(again, from);
            if (!m) break;
            const auto at = static_cast<std::size_t>(m->start(0));
            // ("A pair of them sit": two of them.)
            const bool of_them = again.compare(static_cast<std::size_t>(m->end(0)), 5, " them") == 0;
            const std::string two = std::string(m->group(1) == "A" ? "Two" : "two") + (of_them ? " of" : "");
            again.replace(at, static_cast<std::size_t>(m->end(0)) - at, two);
            from = at + 3;
        }
        if (again != text)
            // (Not where "two" and a verb said of the pair leave no subject: "two swans glides past".)
            if (Parse two = parse(again);
                (nulls(two) < nulls(p) && (has_subject(two) || !has_subject(p))) ||
                (pair_unlinked && nulls(two) <= nulls(p) && subject_at(two, "two", true))) {
                p = std::move(two);
                said = again;
            }
    }
    if (nulls(p) > 0) {
        // "A truffle the size of a walnut": a measure said by a thing of a sort is set beside the noun it
        // measures, which the grammar would read as the measure's modifier.
        static const kv::re::Pattern measure_of(R"(\b([a-z]+) (the ([a-z]+) of an?)\b)");
        std::string again = said;
        for (std::size_t from = 0;;) {
            const auto m = measure_of.search(again, from);
            if (!m) break;
            from = static_cast<std::size_t>(m->end(0));
            if (!a_measure(m->group(3)) || !known_noun(m->group(1))) continue;
            again.insert(static_cast<std::size_t>(m->end(1)), ",");
            from += 1;
        }
        if (again != said)
            if (Parse beside = parse(again); nulls(beside) < nulls(p)) {
                p = std::move(beside);
                said = again;
            }
    }
    if (nulls(p) > 0) {
        // The grammar picks "a" or "an" by the next word's first letter, where English goes by its sound
        // ("a ewe", "a unicorn"): read again with the article its letter asks for.
        std::string again;
        std::size_t from = 0;
        static const kv::re::Pattern article(R"((?i)\b(an?)(\s+)([a-z]))");
        for (const auto& m : article.finditer(said)) {
            bool vowel = std::string_view("aeiouAEIOU").find(m.group(3)[0]) != std::string_view::npos;
            std::string article_said = m.group(1), asked = vowel ? "an" : "a";
            if (lower_ascii(article_said) == asked) continue;
            again += said.substr(from, static_cast<std::size_t>(m.start(1)) - from) + asked;
            from = static_cast<std::size_t>(m.end(1));
        }
        if (from > 0) {
            Parse p2 = parse(again + said.substr(from));
            if (nulls(p2) < nulls(p)) p = std::move(p2);
        }
    }
    p = nouns_stood_in(said, std::move(p));
    p = with_stand_ins(said, std::move(p));
    {
        // A noun the grammar knows only as a verb ("onto the open fell") read as one after its article: read
        // again with a plain noun in its place, and put the word back.
        const std::vector<Word>& ws = p.words;
        for (std::size_t i = 2; i + 1 < ws.size(); ++i) {
            // (Never a helping verb after a noun the lexicon also knows as an adjective: "the tender has".)
            if (!verb_tag(ws[i]) || !look_up(ws[i].low).known || is_helping_verb(ws[i].low) ||
                is_copula(ws[i].low))
                continue;
            std::size_t d = i - 1;
            // (A word of what sort between: "the open fell"; not a noun the lexicon also has as an adjective,
            // "under the shed run".)
            if (d > 1 && adjective(ws[d].low) && more_adjective_than_noun(ws[d].low) &&
                !is_definite(ws[d].low))
                --d;
            if (!(ws[d].low == "the" || ws[d].low == "a" || ws[d].low == "an")) continue;
            // (Not a verb the grammar gives its subject: "the radio crackles".)
            if (std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return subject_label(k.label) && !inverted_label(k.label) && k.r == static_cast<int>(i) &&
                           k.l > static_cast<int>(d);
                }))
                continue;
            std::vector<std::string> t;
            for (std::size_t k = 1; k + 1 < ws.size(); ++k) t.push_back(k == i ? std::string("thing") : ws[k].low);
            std::string again;
            for (const std::string& w : t) again += (again.empty() ? "" : " ") + w;
            Parse p2 = parse(again);
            if (has_subject(p2) && p2.odd <= p.odd && nulls(p2) <= nulls(p) && i < p2.words.size() &&
                p2.words[i].low == "thing") {
                p2.words[i].low = ws[i].low;
                p = std::move(p2);
            }
            break;
        }
    }
    // (A reading with words in others' places may have lost it, and the subject with it: "a flock of gulls
    // lifts into the air".)
    if (p.s_verb_as_noun == 0 && first_s_verb_as_noun.first > 0 && (!has_subject(p) || nulls(p) > 0) &&
        static_cast<std::size_t>(first_s_verb_as_noun.first) < p.words.size() &&
        p.words[static_cast<std::size_t>(first_s_verb_as_noun.first)].low == first_s_verb_as_noun.second)
        p.s_verb_as_noun = first_s_verb_as_noun.first;
    // (Not a noun a preposition leads: "into tin bowls".)
    if (p.s_verb_as_noun > 0 && !led_by_preposition(p, static_cast<std::size_t>(p.s_verb_as_noun))) {
        // "The truck rattles off": read with a verb that is no noun in its place, and put the word back.
        std::vector<std::string> t;
        for (std::size_t i = 1; i + 1 < p.words.size(); ++i) t.push_back(p.words[i].low);
        std::size_t v = static_cast<std::size_t>(p.s_verb_as_noun) - 1;
        std::string said = t[v];
        // (One that acts on a thing where a thing follows: "the clockmaker sweeps the brass curls".)
        const std::string stand_in = v + 1 < t.size() && is_determiner(t[v + 1]) ? "takes" : "goes";
        t[v] = stand_in;
        std::string again;
        for (const std::string& w : t) again += (again.empty() ? "" : " ") + w;
        Parse p2 = parse(again);
        // (Not one read with the verb after it as what it goes to do: "the hotel goes wait" of "the hotel
        // cooks wait".)
        const bool verb_after = v + 2 < p2.words.size() && verb_tag(p2.words[v + 2]);
        if (has_subject(p2) && (p2.odd < p.odd || (p2.odd == p.odd && nulls(p2) < nulls(p))) &&
            nulls(p2) <= nulls(p) && !verb_after) {
            if (v + 1 < p2.words.size() && p2.words[v + 1].low == stand_in) p2.words[v + 1].low = said;
            p = std::move(p2);
        }
    }
    // (What follows reads the words turned round.)
    if (Parse turned; place_said_first(text, p, turned, said)) p = std::move(turned);
    else if (pronoun_after_place(said, p, turned, said))
        p = std::move(turned);
    {
        // "The milking shed stands", "four drying racks": a word of what a thing is for, in "-ing", between
        // a determiner or a number and its noun, which the grammar reads as a verb or the subject itself.
        // Read again with a plain adjective in its place; kept where the noun is then the subject.
        const std::vector<Word>& ws = p.words;
        for (std::size_t i = 2; i + 2 < ws.size(); ++i) {
            const Word& w = ws[i];
            if (!(verb_tag(w) || w.tag == "g") || w.low.size() < 6 || !w.low.ends_with("ing")) continue;
            std::size_t d = i - 1;
            if (d > 1 && adjective(ws[d].low) && !is_determiner(ws[d].low)) --d;
            // ("A line of fishing boats waits": or after "of", the noun then what "of" leads.)
            const bool after_of = ws[d].low == "of" && d == i - 1;
            if (!is_determiner(ws[d].low) && !number_word(ws[d].low) && !after_of) continue;
            const Word& n = ws[i + 1];
            const Entry& e = look_up(n.low);
            if (!letters(n.low) || !e.known || !e.filmable || is_helping_verb(n.low) || is_copula(n.low))
                continue;
            // (Its verb there must be a word that can be one, not "like" of "the booming rolls like thunder"
            // read as the verb.)
            const auto subject_of = [&ws](const Parse& q, int at) {
                return std::any_of(q.links.begin(), q.links.end(), [&](const Link& k) {
                    if (!subject_label(k.label) || (inverted_label(k.label) ? k.r : k.l) != at) return false;
                    const int v = inverted_label(k.label) ? k.l : k.r;
                    return v < static_cast<int>(ws.size()) && !ws[static_cast<std::size_t>(v)].tag.empty() &&
                           ws[static_cast<std::size_t>(v)].tag != "p";
                });
            };
            if (subject_of(p, static_cast<int>(i) + 1)) break;
            // (In the words as said.)
            const std::optional<std::string> again = said_instead(said, ws, i, "small");
            if (!again) break;
            Parse p2 = parse(*again);
            const auto led_by_of = [&](const Parse& q) {
                return std::any_of(q.links.begin(), q.links.end(), [&](const Link& k) {
                    return k.label[0] == 'J' && k.l == static_cast<int>(d) && k.r == static_cast<int>(i) + 1;
                });
            };
            if (i + 1 < p2.words.size() && p2.words[i].low == "small" &&
                (after_of ? led_by_of(p2) && has_subject(p2) : subject_of(p2, static_cast<int>(i) + 1)) &&
                nulls(p2) <= nulls(p)) {
                p2.words[i].low = w.low;
                p = std::move(p2);
            }
            break;
        }
    }
    // "Up the forest track grinds an old green truck": a place word opening the sentence read with no place
    // after it, so that the place is the verb's subject and the real subject what the verb acts on.
    int place_first = 0;
    // Not a place set off by a comma before its clause ("Down at the farm, the farmer tips ...").
    auto set_off_before = [&](int v) {
        for (int i = 2; i < v; ++i)
            if (is_boundary_mark(p.words[static_cast<std::size_t>(i)].low)) return true;
        return false;
    };
    // A plural noun of the place with the thing's own verb after the thing is no verb itself: "On the cliff
    // tops the puffins stand".
    auto verb_after = [&](std::size_t v) {
        if (!look_up(p.words[v].low).plural) return false;
        for (std::size_t k = v + 2; k < p.words.size() && k <= v + 5; ++k) {
            if (is_boundary_mark(p.words[k].low)) return false;
            // (Nor a noun after "of" the grammar read as a verb: "stands a row of paper sacks".)
            if (p.words[k - 1].low == "of" ||
                (k >= 2 && p.words[k - 2].low == "of" && verb_tag(p.words[k]) && s_form(p.words[k].low)))
                return false;
            // (A participle said as an adjective is no verb: "rides the hired hand"; nor a noun after its
            // determiner, read as a verb: "trots his dog".)
            if (verb_tag(p.words[k]) && p.words[k].tag != "v-d" && !is_determiner(p.words[k - 1].low))
                return true;
        }
        return false;
    };
    if (p.words.size() > 3 && is_place_preposition(p.words[1].low) && links_of(p, 1, "J", false).empty())
        for (const Link& k : p.links)
            if (subject_label(k.label) && !inverted_label(k.label) && k.l > 1 && verb_tag(p.words[static_cast<std::size_t>(k.r)]) &&
                !links_of(p, k.r, "O", false).empty()) {
                // (Not a subject with a determiner of its own after the place's noun: "Down at the quay a
                // fisherman mends his net".)
                const std::vector<int> ds = links_of(p, k.l, "D", true);
                const bool own_phrase = std::any_of(ds.begin(), ds.end(), [&](int d) {
                    return d > 1 && noun_tag(p.words[static_cast<std::size_t>(d) - 1]);
                });
                if (!set_off_before(k.r) && !own_phrase) place_first = k.r;
                break;
            }
    // "Beside the wall stand three old hives", "In its window sit clocks" read as a command to stand them
    // there. ("Higher up sit dozens of little cups": so is a word of how far before a word of where.)
    if (p.words.size() > 3 &&
        (opens_a_place(p.words[1].low) ||
         (says_how_far(p.words[1].low) && is_place_preposition(p.words[2].low))) &&
        !has_subject(p))
        for (int v : links_of(p, 0, "Wi", false))
            if (!links_of(p, v, "O", false).empty() && !links_of(p, v, "CO", true).empty() && !set_off_before(v))
                place_first = v;
    // ("High above the yard turns a weathervane": a word that says how far or how high may come first.)
    const bool opens_with_place =
        p.words.size() > 3 &&
        (opens_a_place(p.words[1].low) || (adverb(p.words[1].low) && !is_place_preposition(p.words[1].low) &&
                                           is_place_preposition(p.words[2].low)));
    // "On the edge of the wood stand three tents", "At the top of the locks stands a cottage": a place said
    // first with no comma, then a verb and the thing it is said of, which the grammar may read as a noun of
    // the place ("wood stand") or give the place as subject.
    if (place_first == 0 && p.verb_as_noun == 0 && p.words.size() > 5 && opens_with_place) {
        // (A name said after the place is the subject: "In the end Tom makes a saddle".)
        std::set<std::string> names_inside;
        static const kv::re::Pattern name_inside("(?<=[a-z] )([A-Z][a-z]+)\\b");
        for (const auto& m : name_inside.finditer(text)) names_inside.insert(lower_ascii(m.group(1)));
        for (std::size_t v = 3; v + 2 < p.words.size(); ++v) {
            const std::string& w = p.words[v].low;
            if (is_boundary_mark(w) || is_subordinator(w) || is_clause_joiner(w) || pronoun_number(w)) break;
            if (names_inside.count(p.words[v - 1].low)) break;
            // Every phrase of the place is led by a preposition: "in the afternoon the beekeeper takes" has
            // its subject before the verb.
            const std::string& before = p.words[v - 1].low;
            // (Not a word of where after "way": "On the way out the lorry stops".)
            const bool led =
                !way_and_where(p.words[v - 2].low, before) &&
                (is_place_preposition(before) || before == "on" || before == "at" || before == "in" ||
                 before == "of" || before == "to" || before == "with" || before == "for");
            // ("In those days every farmer in the valley needed a cart"; "At nine o'clock three of the
            // riggers climb".)
            if ((opens_a_noun(w) || ((number_word(w) || is_quantifier(w)) && p.words[v + 1].low == "of")) &&
                !led)
                break;
            // (A preposition of place leads another phrase of the place, though the grammar read it as a
            // verb: "among the rubble near the sheds", "among the old sacks round the barrels".)
            if (is_place_preposition(w)) continue;
            const std::string& next = p.words[v + 1].low;
            // (Or a word of what sort: "Under the bridge sit small green boats".)
            const bool thing_follows = next == "a" || next == "an" || next == "the" || is_quantifier(next) ||
                                       possessive_number(next) || next == "two" || next == "three" ||
                                       next == "four" || next == "five" ||
                                       (adjective(next) && more_adjective_than_noun(next) && !is_copula(w));
            // The place ends in a noun, or in a pronoun ("Beside him trots his dog").
            const bool place_ends = look_up(before).known || before == "him" || before == "her" ||
                                    before == "them" || before == "it";
            // (Not a noun an adjective says what sort it is: "At first light the husband heads out".)
            if (thing_follows && verb_word(w) && place_ends && !more_adjective_than_noun(before) &&
                !verb_after(v)) {
                place_first = static_cast<int>(v);
                break;
            }
        }
    }
    // "Next comes a large bowl": a word of order said first, then the verb and the thing it is said of, which
    // the grammar reads with no subject.
    if (place_first == 0 && p.verb_as_noun == 0 && p.words.size() > 5 &&
        (p.words[1].low == "next" || p.words[1].low == "then" || p.words[1].low == "now") &&
        verb_word(p.words[2].low)) {
        const std::string& next = p.words[3].low;
        if (next == "a" || next == "an" || next == "the" || possessive_number(next)) place_first = 2;
    }
    // (Only after a place said first: "Back at the station, the crew wash the soot" has its subject first.)
    if ((p.verb_as_noun > 0 && opens_with_place && !set_off_before(p.verb_as_noun) &&
         !verb_after(static_cast<std::size_t>(p.verb_as_noun))) ||
        place_first > 0) {
        // "Along the hedge stand a dozen hives": a place said first and the verb before its subject. Read
        // with the subject first ("a dozen hives stand along the hedge").
        std::vector<std::string> t;
        for (std::size_t i = 1; i + 1 < p.words.size(); ++i) t.push_back(p.words[i].low);
        std::size_t v = static_cast<std::size_t>(p.verb_as_noun > 0 ? p.verb_as_noun : place_first) - 1, end = v + 1;
        while (end < t.size() && t[end] != "," && t[end] != ".") ++end;
        // (The verb of the sentence's first clause: "... walks round his bus before he starts it" is not
        // turned round at "starts".)
        const bool in_first_clause =
            std::none_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min(v, t.size())),
                         [](const std::string& w) { return is_subordinator(w); });
        if (v > 0 && end > v + 1 && in_first_clause) {
            // "Beside the gate stands the trough, a long stone basin": what is set beside the subject at the
            // end may go with it ("the trough, a long stone basin, stands beside the gate"), where the
            // grammar reads it no other way.
            std::size_t last = end + 1;
            while (last < t.size() && t[last] != "," && t[last] != ".") ++last;
            const bool beside_at_end = end + 1 < t.size() &&
                                       (t[end + 1] == "a" || t[end + 1] == "an" || t[end + 1] == "the") &&
                                       last + 1 == t.size();
            const auto turned = [&](bool beside) {
                std::string again;
                auto add = [&](std::size_t a, std::size_t b) {
                    for (std::size_t i = a; i < b; ++i) again += (again.empty() ? "" : " ") + t[i];
                };
                add(v + 1, end);
                if (beside) {
                    add(end, last);
                    again += " ,";
                }
                add(v, v + 1);
                add(0, v);
                add(beside ? last : end, t.size());
                return parse(again);
            };
            Parse p2 = turned(false);
            if (beside_at_end && nulls(p2) > 0)
                if (Parse p3 = turned(true); nulls(p3) < nulls(p2)) p2 = std::move(p3);
            if (has_subject(p2) && (p.verb_as_noun > 0 ? p2.odd < p.odd : p2.odd <= p.odd && nulls(p2) <= nulls(p)))
                p = std::move(p2);
        }
    }
    if (!has_subject(p) || p.odd > 0 || nulls(p) > 0) {
        // "A pair of mynas land": the grammar wants the verb to agree with "pair"; a measure, group or sort
        // of creatures is read as the creatures.
        if (auto m = kv::re::search(R"((?i)\b(?:a|an|the|one|each)\s+([a-z]+)\s+of\s+(?=(?:(?:the|a|an|its|their|his|her|these|those)\s+)?([a-z]+)))", text)) {
            const Entry& e = look_up(m->group(1));
            // (Past words of what sort: "a pair of white ducks paddle past".)
            std::string head = m->group(2);
            {
                const std::vector<std::string> after = kv::re::findall(
                    "[a-z-]+", lower_ascii(text.substr(static_cast<std::size_t>(m->start(2)))));
                for (std::size_t k = 0; k + 1 < after.size() && k < 3; ++k) {
                    if (!(adjective(after[k]) && more_adjective_than_noun(after[k]))) break;
                    head = after[k + 1];
                }
            }
            const Entry& of = look_up(head);
            // (Not "of" how many: "the crew of five arrive".)
            if (e.known && !e.filmable && e.measure && (!of.known || of.creature) &&
                !number_word(lower_ascii(m->group(2)))) {
                std::string again = text.substr(0, static_cast<std::size_t>(m->start(0))) +
                                    text.substr(static_cast<std::size_t>(m->end(0)));
                again.insert(static_cast<std::size_t>(m->start(0)), "the ");
                Parse p2 = parse(again);
                if (has_subject(p2) && p2.odd <= p.odd && nulls(p2) <= nulls(p)) p = std::move(p2);
            }
        }
    }
    // "A crew of twenty climbs down": the grammar reads the number and the verb as one noun; the group is
    // read without how many it holds.
    // (Or a plain verb, said of the many: "the crew of five arrive", which the grammar reads as the number's;
    // read so, the number is no subject however the rest then reads.)
    if (auto m =
            kv::re::search(R"((?i)\b(?:a|an|the)\s+([a-z]+)(\s+of\s+([a-z]+|[0-9]+))\s+([a-z]+)\b)", text);
        m && number_word(lower_ascii(m->group(3))) &&
        (s_form(lower_ascii(m->group(4))) || verb_base(lower_ascii(m->group(4)))) && [&] {
            const Entry& after = look_up(m->group(4));
            return !(after.known && (after.creature || after.filmable));
        }()) {
        const std::string again = text.substr(0, static_cast<std::size_t>(m->start(2))) +
                                  text.substr(static_cast<std::size_t>(m->end(2)));
        // (Read then with all the mends above, which the words without the number may want.)
        const bool number_read_as_subject = subject_at(p, lower_ascii(m->group(3)), false);
        Parse p2 = number_read_as_subject ? read_parse(again) : parse(again);
        if (has_subject(p2) && ((p2.odd <= p.odd && nulls(p2) <= nulls(p)) || number_read_as_subject))
            p = std::move(p2);
    }
    {
        // An opening phrase set off by a comma holds no main clause's subject ("High on the hill, the ewes
        // and lambs are spread out", "In the corner by the wall, a ewe has gone off on her own"): where the
        // grammar reads the rest better alone, or joins the phrase's words to its subject, the rest is read
        // alone and the phrase's own words kept before it.
        std::size_t comma = 0;
        for (std::size_t i = 2; i + 1 < p.words.size() && i <= 12; ++i)
            if (p.words[i].low == ",") {
                comma = i;
                break;
            }
        const Word& opens = p.words[1];
        // ("A little way off, a heron stands": a distance said first, its last word the place.)
        // ("Three stalls down, Rahim fans the coals": a number of things' lengths.)
        const bool distance =
            comma > 2 && (opens.low == "a" || opens.low == "an" || !links_of(p, 1, "Dmcn", false).empty()) &&
            (is_place_preposition(p.words[comma - 1].low) || p.words[comma - 1].tag == "e");
        // ("Further downstream, an otter slides in": an adverb the grammar read as a command.)
        // (A number that opens the sentence opens a distance or a time, "Two miles to the east,", "Ten
        // minutes later,", or else the things it counts: "forty golden blocks, each stamped with a cow,
        // sit".)
        const bool of_where_or_when = std::any_of(
            p.words.begin() + 2,
            p.words.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(comma, 2)),
            [](const Word& w) {
                return is_place_preposition(w.low) || opens_a_place(w.low) || w.tag == "e" || w.tag == "r";
            });
        bool plain = comma > 0 && !possessive_number(opens.low) && !is_definite(opens.low) &&
                     (!number_word(opens.low) || distance || of_where_or_when) &&
                     (is_place_preposition(opens.low) || adjective(opens.low) || opens.tag == "r" ||
                      distance || adverb(opens.low));
        // A place word read as a verb ("Round the corner," as a command) is the misreading itself.
        // (So is one after the opening word: "Further off," as a command to be off.)
        bool opens_as_verb = false;
        for (std::size_t i = 1; plain && i < comma; ++i) {
            const Word& w = p.words[i];
            // (A thing no preposition leads is the subject said first, not a place: "Then the turtle, the
            // green one, comes"; unless it is a time, "Later that evening,".)
            if (const std::string& b = p.words[i - 1].low;
                i > 1 && !distance && is_determiner(w.low) && !opens_a_place(b) && b != "of" && b != "with" &&
                b != "to" && b != "for" && b != "after" && b != "before" && b != "beyond" && b != "towards") {
                std::size_t n = i + 1;
                while (n < comma && !noun_tag(p.words[n])) ++n;
                if (n < comma && !is_a(p.words[n].low, "time period")) plain = false;
            }
            if (verb_tag(w) && (is_place_preposition(w.low) || (i == 1 && adverb(w.low))) &&
                (i <= 2 || (distance && i + 1 == comma)))
                opens_as_verb = true;
            else if (verb_tag(w) || pronoun_number(w.low))
                plain = false;
        }
        // (Or reads the comma itself as "and", a list of the place's noun and the subject: "In the farmhouse
        // kitchen, Harriet and the boys drink".)
        bool crosses = comma > 0 && p.words[comma].tag.starts_with("j");
        for (const Link& k : p.links)
            if ((k.label.rfind("SJ", 0) == 0 || subject_label(k.label)) && k.l > 0 &&
                k.l < static_cast<int>(comma) && k.r > static_cast<int>(comma))
                crosses = true;
        // (The comma of the words the parse was read from: "Every few weeks, the bags must be turned, so
        // that" has one put in.)
        const std::size_t cut = said.find(',');
        if (plain && cut != std::string::npos &&
            (nulls(p) > 0 || p.odd > 0 || !has_subject(p) || crosses || opens_as_verb)) {
            Parse rest = with_stand_ins(said.substr(cut + 1), parse(said.substr(cut + 1)));
            // (Another opening phrase may follow: "Further off, near a ridge of ice, a woman is fishing".)
            // (Or the grammar's odd reading of it mended: "where a bank slopes into the water, an otter
            // slides in", the otter's slides.)
            if (flaws(rest) > 0 || !has_subject(rest) || rest.odd > 0)
                if (Parse again = read_parse(said.substr(cut + 1));
                    flaws(again) < flaws(rest) || (flaws(again) == flaws(rest) && again.odd < rest.odd))
                    rest = std::move(again);
            if (has_subject(rest) && (nulls(rest) < nulls(p) || (nulls(rest) == nulls(p) && rest.odd < p.odd) ||
                                      ((crosses || opens_as_verb) && nulls(rest) <= nulls(p) &&
                                       rest.odd <= p.odd))) {
                Parse whole;
                whole.words.assign(p.words.begin(), p.words.begin() + static_cast<std::ptrdiff_t>(comma) + 1);
                const int c = static_cast<int>(comma);
                for (const Link& k : p.links)
                    if (k.l > 0 && k.l < c && k.r > 0 && k.r < c) whole.links.push_back(k);
                put_after_comma(whole, rest);
                whole.odd = rest.odd;
                p = std::move(whole);
            }
        }
    }
    {
        // "When the tide goes out again, the oysters shut tight and wait": a clause of when, why or how long
        // said first, which the grammar may tangle with the main clause; where the whole reads oddly and the
        // main clause reads better alone, it is read so, the first clause's own words kept before it.
        const std::vector<Word>& ws = p.words;
        std::size_t comma = 0;
        for (std::size_t i = 3; i + 2 < ws.size() && i <= 16; ++i)
            if (ws[i].low == ",") {
                comma = i;
                break;
            }
        const std::string& opens = ws.size() > 1 ? ws[1].low : std::string();
        const std::size_t cut = said.find(',');
        if (comma > 0 && cut != std::string::npos && (p.odd > 0 || nulls(p) > 0) && is_subordinator(opens) &&
            opens != "that" && opens != "which" && opens != "who" && opens != "whom" && opens != "whose" &&
            opens != "where" && opens != "whether") {
            bool once = true;  // the comma closes the first clause: no other said before it
            for (std::size_t i = 2; i < comma; ++i)
                if (is_subordinator(ws[i].low) || ws[i].low == "and" || ws[i].low == ";") once = false;
            Parse rest = read_parse(said.substr(cut + 1));
            if (once && has_subject(rest) && flaws(rest) + rest.odd < flaws(p) + p.odd) {
                Parse whole;
                whole.words.assign(ws.begin(), ws.begin() + static_cast<std::ptrdiff_t>(comma) + 1);
                const int c = static_cast<int>(comma);
                for (const Link& k : p.links)
                    if (k.l >= 0 && k.l < c && k.r > 0 && k.r < c) whole.links.push_back(k);
                put_after_comma(whole, rest);
                whole.odd = rest.odd;
                p = std::move(whole);
            }
        }
    }
    {
        // "Out drops a brick", "Down the walk, with their backs to the wheel, go the spinners": a place said
        // first, in as many phrases as it takes, then a verb and the thing it is said of, where the grammar
        // finds the verb no subject. Read with the thing first ("the spinners go down the walk, ...").
        const std::vector<Word>& ws = p.words;
        const bool opens = ws.size() > 4 && (flaws(p) > 0 || !has_subject(p)) &&
                           (opens_a_place(ws[1].low) || ws[1].tag == "e");
        std::size_t v = 0;
        for (std::size_t i = 2; opens && i + 2 < ws.size(); ++i) {
            const std::string& w = ws[i].low;
            if (is_subordinator(w) || pronoun_number(w) || is_clause_joiner(w)) break;
            const std::string& next = ws[i + 1].low;
            const bool thing_follows =
                is_determiner(next) || is_quantifier(next) || next == "two" || next == "three";
            const bool place_ends = ws[i - 1].low == "," || look_up(ws[i - 1].low).known ||
                                    ws[i - 1].low == "out" || ws[i - 1].low == "it" ||
                                    ws[i - 1].low == "them";
            if (!thing_follows || !place_ends || !verb_word(w) || is_copula(w) || is_helping_verb(w) ||
                verb_after(i))
                continue;
            // Every phrase before it is the place's: none of its words is a subject, and the last one opens
            // with a preposition or follows a comma ("Between the stilts, a green turtle lifts its head").
            const bool subject_before = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return subject_label(k.label) && k.l >= 1 && k.l < static_cast<int>(i);
            });
            std::size_t phrase = i;
            while (phrase > 1 && ws[phrase - 1].low != ",") --phrase;
            const std::string& leads = ws[phrase].low;
            const bool of_place =
                phrase == i || opens_a_place(leads) || leads == "with" || ws[phrase].tag == "e";
            if (!subject_before && of_place) v = i;
            break;
        }
        if (v > 0) {
            std::vector<std::string> t;
            for (std::size_t i = 1; i + 1 < ws.size(); ++i) t.push_back(ws[i].low);
            const std::size_t at = v - 1;
            std::size_t end = at + 1;
            while (end < t.size() && t[end] != "," && t[end] != ".") ++end;
            std::string again;
            auto add = [&](std::size_t a, std::size_t b) {
                for (std::size_t i = a; i < b; ++i) again += (again.empty() ? "" : " ") + t[i];
            };
            add(at + 1, end);
            add(at, at + 1);
            std::size_t place_end = at;
            while (place_end > 0 && t[place_end - 1] == ",") --place_end;
            add(0, place_end);
            add(end, t.size());
            Parse p2 = with_stand_ins(again, parse(again));
            const int thing = static_cast<int>(end - at);  // the thing's words now come first
            const bool leads = std::any_of(p2.links.begin(), p2.links.end(), [&](const Link& k) {
                return subject_label(k.label) && !inverted_label(k.label) && k.l >= 1 && k.l < thing;
            });
            if (leads && nulls(p2) <= nulls(p) && p2.odd <= p.odd) p = std::move(p2);
        }
    }
    if (nulls(p) > 0) {
        // "The old trams stand at the back of the shed, on the three tracks nearest the wall": a phrase set
        // off at the end, with a word the grammar lacks, tangles the clause before it. Where the clause reads
        // cleanly alone, it is read so, and the phrase after it alone, no subject of its own.
        const std::vector<Word>& ws = p.words;
        std::size_t first_null = 0;
        while (first_null < ws.size() && ws[first_null].tag != "null") ++first_null;
        for (std::size_t c = first_null; c > 2; --c) {
            if (ws[c - 1].low != ",") continue;
            const std::size_t comma = c - 1;
            bool joins = false;
            std::string head, tail;
            for (std::size_t i = 1; i < comma; ++i) head += (head.empty() ? "" : " ") + ws[i].low;
            for (std::size_t i = comma + 1; i + 1 < ws.size(); ++i) {
                if (is_clause_joiner(ws[i].low) || is_subordinator(ws[i].low) || pronoun_number(ws[i].low))
                    joins = true;
                tail += (tail.empty() ? "" : " ") + ws[i].low;
            }
            if (joins) break;
            Parse left = parse(head + " .");
            if (nulls(left) > 0 || left.odd > 0 || !has_subject(left)) break;
            Parse right = parse(tail);
            std::erase_if(right.links, [](const Link& k) { return subject_label(k.label); });
            std::size_t keep = left.words.size();
            while (keep > 0 && (left.words[keep - 1].low == "RIGHT-WALL" || left.words[keep - 1].low == "."))
                --keep;
            p = joined_by_comma(left, keep, right);
            break;
        }
    }
    return p;
}

// `creatures`: the script is about creatures, so a word with an animal's sense means the animal ("the ram"
// of a sheep farm, not a computer's memory). `people`: words the script says are people ("the fireman, a
// young man"), whatever the lexicon's usual sense of them (a game). `set_beside`: words the script sets a
// thing one can film beside ("his float, a small electric cart"), with that thing.
// A solid stuff things are made of ("iron", "leather", "brass"), not a liquid.
// A covering made to lie over a thing, not worn: "her blankets", "the rug" (not "her boots").
bool laid_over(const Entry& e) {
    const auto has = [&](const char* k) {
        return std::find(e.kinds.begin(), e.kinds.end(), k) != e.kinds.end();
    };
    return e.filmable && !e.creature && has("covering") && !has("body part") && !has("body covering") &&
           !has("natural covering") && !has("clothing") && !has("garment") && !has("footwear") &&
           !has("headdress") && !has("apparel") && !has("handwear") && !has("neckwear");
}

// A pair of lenses one wears ("glasses", "spectacles", "goggles").
bool eyeglasses(const Entry& e) {
    const auto says = [](const std::vector<std::string>& words) {
        return std::ranges::find(words, "spectacles") != words.end() ||
               std::ranges::find(words, "eyeglasses") != words.end();
    };
    return e.known && (e.base == "spectacles" || says(e.synonyms) || says(e.kinds));
}

bool solid_stuff(const Entry& stuff) {
    return stuff.known && !stuff.creature &&
           std::any_of(stuff.kinds.begin(), stuff.kinds.end(),
                       [](const std::string& x) {
                           return x == "material" || x == "fabric" || x == "alloy" ||
                                  x == "metallic element" || x == "chemical element" || x == "solid";
                       }) &&
           std::none_of(stuff.kinds.begin(), stuff.kinds.end(),
                        [](const std::string& x) { return x == "liquid" || x == "fluid"; });
}
// The key of the first sense of a word that is a made thing one films ("nail": the spike, not a finger's);
// empty where none is.
std::string made_sense(const std::string& word) {
    for (const Told& t : senses_told(word))
        if (const Entry& one = look_up(t.key);
            one.known && one.filmable && !one.creature && !kinds_of_a_person(one.kinds))
            return t.key;
    return {};
}

Facts read_facts(const std::string& text, bool creatures, const std::map<std::string, std::string>& compounds,
                 const std::set<std::string>& people, const std::map<std::string, std::string>& set_beside,
                 const std::map<std::string, std::string>& senses) {
    Facts f;
    f.p = read_parse(text);
    // A word whose usual sense is a part of a body, which the sentences around it speak of as a made thing:
    // "its organ" of a church is the instrument, its own, not a body's part.
    // (Or of a plant, said as someone's: "her needle goes in and out" of a net mender's, the tool.)
    const auto made_of_a_part = [&](const std::string& word, bool someones = false) {
        const auto b = senses.find(word);
        if (b == senses.end()) return false;
        const Entry& usual = look_up(word);
        const Entry& e = look_up(b->second);
        const auto usually = [&](const char* k) {
            return std::find(usual.kinds.begin(), usual.kinds.end(), k) != usual.kinds.end();
        };
        return (usually("body part") || (someones && usually("plant part"))) && e.filmable && !e.creature &&
               !e.part;
    };
    // "The first to arrive, as always, is Ravi": an aside set off by commas, which the grammar may take for
    // the clause's subject. Read without it where that reads no worse.
    {
        // ("His two deckhands swing the catch ashore, box after box, while ...", "Sam strips it course by
        // course, and ...", "Here comes her truck, last of all, a small pickup": a way of saying how or in
        // what order, which the grammar does not know.)
        static const kv::re::Pattern aside(
            "(, (?:as (?:always|usual|ever|before|often)|of course|in fact|it seems|as a rule|for once|"
            "(?:last|first) of all|(?:just )?(?:back|home|fresh) from (?:[a-z]+ ){0,3}?[a-z]+|"
            "(?:hundreds|thousands|dozens|scores|a dozen|a hundred|a few|several|many) of them|"
            "([a-z]+) (?:after|by|upon) \\2),)|( ([a-z]+) (?:after|by) "
            "\\4(?=[,.;!?]))");
        if (auto m = aside.search(text)) {
            const std::string keep = m->participated(1) && text.compare(m->end(0), 2, " a") == 0 ? "," : "";
            // (One said last, after a comma, goes with it: "the seats fill up, row by row".)
            std::size_t cut = static_cast<std::size_t>(m->start(0));
            if (!m->participated(1) && cut > 0 && text[cut - 1] == ',' &&
                static_cast<std::size_t>(m->end(0)) + 1 >= text.size())
                --cut;
            Parse p2 =
                read_parse(text.substr(0, cut) + keep + text.substr(static_cast<std::size_t>(m->end(0))));
            if (has_subject(p2) && flaws(p2) <= flaws(f.p)) f.p = std::move(p2);
        }
        // ("Thread by thread, the new cloth creeps": so is one said first, the sentence's own first word.)
        static const kv::re::Pattern first_by_first(
            "^([A-Z][a-z]+) (?:after|by|upon) ([a-z]+),? (?=[A-Za-z])");
        if (auto m = first_by_first.search(text); m && lower_ascii(m->group(1)) == m->group(2)) {
            Parse p2 = read_parse(kv::text::capitalize(text.substr(static_cast<std::size_t>(m->end(0)))));
            if (has_subject(p2) && flaws(p2) <= flaws(f.p)) f.p = std::move(p2);
        }
    }
    // "From the bridge windows the river mouth looks narrow": a place said first with no comma, its last noun
    // read as the subject of a clause said of it. Read with the comma, where the subject is then after it.
    {
        // ("All along the slope the crew are at work": a word of how far may come first, which the grammar
        // may read as the subject.)
        static const kv::re::Pattern place_no_comma(
            "^((?:[A-Z][a-z]+ )?[A-Za-z][a-z]+ (?:the|a|an|his|her|its|their) (?:[a-z-]+ ){0,2}[a-z]+s?) "
            "(?=(?:the|a|an|his|her|its|their) [a-z])");
        const auto first_subject = [](const Parse& x) {
            int at = 1 << 20;
            for (const Link& k : x.links)
                if (subject_label(k.label) && !inverted_label(k.label)) at = std::min(at, k.l);
            return at;
        };
        const auto m = place_no_comma.match(text);
        const std::vector<std::string> said_first =
            m ? kv::re::findall("[A-Za-z'-]+", m->group(1)) : std::vector<std::string>{};
        // (Or how late: "Late in the day a second tractor comes bumping along the track".)
        const std::string first_said = said_first.empty() ? "" : lower_ascii(said_first[0]);
        const bool how_late =
            first_said == "late" || first_said == "early" || first_said == "later" || first_said == "earlier";
        const bool how_far_first =
            said_first.size() > 1 && (says_how_far(first_said) || how_late) && opens_a_place(said_first[1]);
        if (m && (how_far_first || opens_a_place(lower_ascii(said_first[0])))) {
            const int opener_words = static_cast<int>(said_first.size());
            // (Only where the grammar made the place's noun one a clause is said of: "windows [that] the
            // river mouth looks ...", or the word of how far the subject.)
            const int sf = first_subject(f.p);
            // (... or no subject but one said after its verb.)
            const bool none_before = how_far_first && sf == 1 << 20;
            const bool clause_of_it =
                (how_far_first && sf == 1) || none_before ||
                std::any_of(f.p.links.begin(), f.p.links.end(), [&](const Link& k) {
                    return k.l == sf && (k.label.rfind("B", 0) == 0 || k.label.rfind("Rn", 0) == 0);
                });
            // (Nor a verb's "-s" form said after the place: "On her desk lies a telescope".)
            const bool verb_said =
                std::any_of(said_first.begin() + (how_far_first ? 2 : 1), said_first.end(),
                            [](const std::string& w) { return s_form(w) && verb_word(w); });
            if ((sf <= opener_words || none_before) && clause_of_it && !verb_said) {
                Parse p2 = read_parse(m->group(1) + "," + text.substr(static_cast<std::size_t>(m->end(1))));
                if (has_subject(p2) && flaws(p2) <= flaws(f.p) && first_subject(p2) > opener_words + 1)
                    f.p = std::move(p2);
            }
        }
    }
    // ("Last of all comes Jonas": or opening the sentence before its verb.)
    if (auto m = kv::re::match("(First|Last) of all (?=[a-z])", text)) {
        Parse p2 = read_parse(m->group(1) + " " + text.substr(static_cast<std::size_t>(m->end(0))));
        if (has_subject(p2) && flaws(p2) <= flaws(f.p)) f.p = std::move(p2);
    }
    // "Esther, whose house is nearest, brings the diggers tea": a clause of who or whose set off by commas
    // after the subject, which the grammar may leave the subject unlinked over. Read without it where the
    // subject is then the main verb's and the reading no worse.
    {
        static const kv::re::Pattern set_off_who(
            "^((?:[A-Z][a-z]+ ){0,2}[A-Z][a-z]+|(?:The|A|An|His|Her|Their|Its|Old|Young) (?:[a-z-]+ "
            "){0,3}[a-z]+)"
            "(, (?:who|whose) [^,;]+,) (?=[a-z])");
        if (auto m = set_off_who.search(text)) {
            const int said_first = static_cast<int>(kv::re::findall("[A-Za-z'-]+", m->group(1)).size());
            const auto subject_first = [&](const Parse& x, int after) {
                return std::any_of(x.links.begin(), x.links.end(), [&](const Link& k) {
                    return subject_label(k.label) && !inverted_label(k.label) && k.l >= 1 &&
                           k.l <= said_first && k.r > after;
                });
            };
            const int relative_ends =
                said_first + static_cast<int>(kv::re::findall("[A-Za-z'-]+|,", m->group(2)).size());
            if (!subject_first(f.p, relative_ends)) {
                Parse p2 = read_parse(m->group(1) + text.substr(static_cast<std::size_t>(m->end(2))));
                if (subject_first(p2, said_first) && flaws(p2) <= flaws(f.p)) f.p = std::move(p2);
            }
        }
    }
    subject_after_adverb(f.p);
    {
        // "Two young deckhands, brothers from the town, look after the ropes": a thing set off between the
        // subject and its verb, which the grammar may take for the subject. Read without it.
        const std::vector<Word>& ws = f.p.words;
        std::size_t c1 = 0, c2 = 0;
        for (std::size_t i = 2; i + 1 < ws.size(); ++i)
            if (ws[i].low == ",") {
                if (!c1)
                    c1 = i;
                else {
                    c2 = i;
                    break;
                }
            }
        const std::string& opens = ws.size() > 1 ? ws[1].low : "";
        const bool noun_first =
            is_determiner(opens) || is_quantifier(opens) || opens == "two" || opens == "three" || opens == "four";
        // (The verb after it may be read as a noun: "Its owner, a tall man, walks round".)
        bool plain = noun_first && c1 > 2 && c2 > c1 + 1 && c2 + 1 < ws.size() &&
                     (verb_tag(ws[c2 + 1]) || s_form(ws[c2 + 1].low));
        for (std::size_t i = 1; plain && i < c2; ++i)
            if (verb_tag(ws[i]) || is_subordinator(ws[i].low) || pronoun_number(ws[i].low)) plain = false;
        // (Or where the thing before it is no one's subject: "The dog, his old dog, lies curled", its verb
        // read as a noun.)
        bool set_off_subject = false, subject_first = false;
        for (const Link& k : f.p.links)
            if (subject_label(k.label) && !inverted_label(k.label)) {
                if (k.l > static_cast<int>(c1) && k.l < static_cast<int>(c2)) set_off_subject = true;
                if (k.l > 0 && k.l < static_cast<int>(c1)) subject_first = true;
            }
        if (plain && (set_off_subject || !subject_first)) {
            const std::size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
            if (b != std::string::npos) {
                Parse p2 = read_parse(text.substr(0, a) + text.substr(b + 1));
                bool first_subject = false;
                for (const Link& k : p2.links)
                    if (subject_label(k.label) && !inverted_label(k.label) && k.l > 0 && k.l < static_cast<int>(c1))
                        first_subject = true;
                if (first_subject && flaws(p2) <= flaws(f.p)) f.p = std::move(p2);
            }
        }
    }
    {
        // "The keeper, a tall woman, and her son live here": a man or a woman set off after someone, before
        // the "and" that joins another to them, is that someone, not a third. Read without it.
        static const kv::re::Pattern set_off_before_and(
            "\\b([a-z]+), (?:an? (?:[a-z-]+,? ){0,3}([a-z]+)(?: (?:called|named) [A-Z][a-z]+)?), and ");
        if (auto m = set_off_before_and.search(text);
            m && is_person_word(look_up(m->group(1)).base) && !look_up(m->group(1)).plural &&
            plain_person(look_up(m->group(2)).base) && !look_up(m->group(2)).plural) {
            const std::string again = text.substr(0, static_cast<std::size_t>(m->end(1))) + " and " +
                                      text.substr(static_cast<std::size_t>(m->end(0)));
            if (Parse p2 = read_parse(again); has_subject(p2) && flaws(p2) <= flaws(f.p)) f.p = std::move(p2);
        }
    }
    {
        // "Sam strips it course by course, and Martha sorts the stones", "Moira hands out mugs of tea, and
        // the drivers wrap their fingers round them": two main clauses the grammar reads as one wrong whole,
        // with no subject before the joiner. Each is read alone.
        const std::vector<Word>& ws = f.p.words;
        for (std::size_t j = 2; j + 2 < ws.size(); ++j) {
            if (ws[j - 1].low != "," || !(ws[j].low == "and" || ws[j].low == "but")) continue;
            bool first_subject = false;
            for (const Link& k : f.p.links)
                if (subject_label(k.label) && !inverted_label(k.label) && k.l > 0 &&
                    k.l < static_cast<int>(j) - 1 && k.r < static_cast<int>(j) - 1)
                    first_subject = true;
            // (Or a word before the joiner tied to one after it, past the joiner: "it is calm and quiet, and
            // the air smells of canvas" read as the calm and the air.)
            bool across = false;
            for (const Link& k : f.p.links)
                if (k.l > 0 && k.l < static_cast<int>(j) - 1 && k.r >= static_cast<int>(j) &&
                    k.r + 2 < static_cast<int>(ws.size()))
                    across = true;
            if (first_subject && !across) break;
            const auto at = joiner_said(text, ws, j);
            if (!at || listed_after_colon(text, static_cast<std::size_t>(at->start(0)))) break;
            const std::string after = text.substr(static_cast<std::size_t>(at->end(0)));
            // (A clause after it that opens with its subject: a thing, a name or a pronoun.)
            if (!(is_determiner(ws[j + 1].low) || pronoun_number(ws[j + 1].low) ||
                  std::isupper(static_cast<unsigned char>(after[0]))))
                break;
            Parse a = read_parse(text.substr(0, static_cast<std::size_t>(at->start(0))) + ".");
            Parse b = read_parse(after);
            const std::size_t k = j - 2;  // words of the first clause
            // (Nor a list that goes on.)
            if (a.words.size() != k + 3 || !has_subject(a) || !has_subject(b) || nulls(a) > 0 ||
                nulls(b) > nulls(f.p) || list_goes_on(b))
                break;
            bool same = true;
            for (std::size_t w = 1; w <= k; ++w) same = same && a.words[w].low == ws[w].low;
            if (!same) break;
            Parse whole;
            whole.words.assign(a.words.begin(), a.words.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            whole.words.push_back(ws[j - 1]);
            whole.words.push_back(ws[j]);
            whole.words.back().tag.clear();  // a joiner of clauses now, not of things
            for (const Link& l : a.links)
                if (l.l <= static_cast<int>(k) && l.r <= static_cast<int>(k)) whole.links.push_back(l);
            put_after_comma(whole, b);
            whole.odd = a.odd + b.odd;
            f.p = std::move(whole);
            break;
        }
    }
    {
        // ", and a small boy runs beside her", ", and the onlookers scatter": a main clause after ", and" that
        // the grammar reads as more things of a list, its verb a noun. Where no subject is read after the
        // joiner, the clause after it is read alone.
        const std::vector<Word>& ws = f.p.words;
        for (std::size_t j = 2; j + 2 < ws.size(); ++j) {
            if (ws[j - 1].low != "," || !(ws[j].low == "and" || ws[j].low == "but")) continue;
            const std::string& next = ws[j + 1].low;
            // (A number the grammar reads as one: ", and two ravens tumble"; or many said bare, ", and
            // children wave", or a name, ", and Josie rasps".)
            const Entry& bare = look_up(next);
            // (Not a verb's "-s" form going on with the one before, ", and switches off the machines",
            // unless a verb follows it, ", and cows wander".)
            const bool verb_goes_on =
                s_form(next) && verb_word(next) &&
                !(j + 2 < ws.size() && verb_word(ws[j + 2].low) && !is_place_preposition(ws[j + 2].low) &&
                  !is_determiner(ws[j + 2].low) && !adverb(ws[j + 2].low));
            const bool many_bare = bare.known && bare.plural && noun_tag(ws[j + 1]) && !verb_goes_on;
            if (!is_determiner(next) && links_of(f.p, static_cast<int>(j) + 1, "Dmcn", false).empty() &&
                !many_bare && !given_name_tag(ws[j + 1]))
                continue;
            bool subject_after = false;
            for (const Link& k : f.p.links)
                if (subject_label(k.label) && (inverted_label(k.label) ? k.r : k.l) > static_cast<int>(j))
                    subject_after = true;
            if (subject_after) break;
            const auto at = joiner_said(text, ws, j);
            if (!at) break;
            // (Nor the last of things listed after a colon.)
            if (listed_after_colon(text, static_cast<std::size_t>(at->start(0)))) break;
            Parse rest = read_parse(text.substr(static_cast<std::size_t>(at->end(0))));
            // Nor a list that goes on.
            const bool verb_after_article = list_goes_on(rest);
            // Only a doer: "and the lodge is only a low dark shape" says what a thing is like, not what it does.
            bool described = false;
            for (const Link& k : rest.links)
                if (subject_label(k.label) && !inverted_label(k.label) && k.r < static_cast<int>(rest.words.size()) &&
                    is_copula(rest.words[static_cast<std::size_t>(k.r)].low))
                    described = true;
            if (!has_subject(rest) || nulls(rest) + rest.odd > nulls(f.p) + f.p.odd || verb_after_article ||
                described)
                break;
            Parse whole;
            whole.words.assign(ws.begin(), ws.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            whole.words.back().tag.clear();  // a joiner of clauses now, not of things
            for (const Link& k : f.p.links)
                if (k.l < static_cast<int>(j) && k.r < static_cast<int>(j)) whole.links.push_back(k);
            for (auto w = rest.words.begin() + 1; w != rest.words.end(); ++w) whole.words.push_back(*w);
            for (Link k : rest.links) {
                if (k.l > 0) k.l += static_cast<int>(j);
                if (k.r > 0) k.r += static_cast<int>(j);
                whole.links.push_back(k);
            }
            whole.odd = f.p.odd + rest.odd;
            f.p = std::move(whole);
            break;
        }
    }
    const Parse& p = f.p;
    const std::size_t nw = p.words.size();
    f.noun_at.assign(nw, -1);
    std::vector<bool> used(nw, false);

    std::set<int> s_subjects;  // words that are subjects of a finite verb
    for (const Link& k : p.links)
        if (subject_label(k.label)) s_subjects.insert(inverted_label(k.label) ? k.r : k.l);
    // Words "and" joins where the joined whole is a subject ("Tom and Ellis check").
    std::set<int> joined_subjects;
    for (const Link& k : p.links)
        if (k.label.rfind("SJl", 0) == 0 && s_subjects.count(k.r))
            joined_subjects.insert(k.l);
        else if (k.label.rfind("SJr", 0) == 0 && s_subjects.count(k.l))
            joined_subjects.insert(k.r);
    std::set<int> owners;
    for (const Link& k : p.links)
        if (k.label.rfind("YS", 0) == 0 || k.label.rfind("YP", 0) == 0) owners.insert(k.l);

    // Verb phrases the lexicon lists whole ("keep an eye on"): the nouns inside them name nothing.
    for (std::size_t i = 1; i < nw; ++i) {
        if (!verb_tag(p.words[i])) continue;
        std::string phrase = p.words[i].low;
        for (std::size_t j = i + 1; j < nw && j < i + LONGEST_VERB_PHRASE; ++j) {
            if (!letters(p.words[j].low)) break;
            phrase += " " + p.words[j].low;
            if (verb_phrase(phrase))
                for (std::size_t k = i + 1; k <= j; ++k) used[k] = true;
        }
    }

    // "p" tags both plural nouns ("children.p") and prepositions ("for.p"): a preposition leads a phrase.
    for (std::size_t i = 1; i < nw; ++i)
        if (f.p.words[i].tag == "p")
            for (const Link& k : p.links)
                if (k.l == static_cast<int>(i) && (k.label.rfind("J", 0) == 0 || k.label.rfind("Mg", 0) == 0))
                    f.p.words[i].tag = "prep";
    // A word in "-ing" a determiner leads is a noun where the lexicon's usual sense of it is a thing one can
    // film: "the old stone building on the corner is".
    for (std::size_t i = 1; i < nw; ++i)
        if (f.p.words[i].tag == "g" && !links_of(p, static_cast<int>(i), "D", true).empty() &&
            look_up(f.p.words[i].low).known && look_up(f.p.words[i].low).filmable)
            f.p.words[i].tag = "s";
    for (std::size_t i = 1; i < nw; ++i) {
        const Word& w = p.words[i];
        // (A capitalised word the grammar takes as it is, a verb's subject, is a name: "Oskar, who ...,
        // keeps an eye on the screens".)
        // (Not a pronoun of no one thing, which opens a sentence with its capital: "Everything here is
        // blue", "What makes them worth it?")
        static const std::set<std::string, std::less<>> of_no_one{
            "everything", "something", "nothing",  "anything", "everyone", "someone",
            "anyone",     "everybody", "somebody", "anybody",  "nobody",   "what",
            "whatever",   "who",       "whoever",  "which",    "whichever"};
        const bool named_subject =
            w.tag.empty() && letters(w.low) && w.low.size() > 2 && !look_up(w.low).known &&
            !is_subordinator(w.low) && !pronoun_number(w.low) && !is_determiner(w.low) &&
            !is_quantifier(w.low) && !of_no_one.count(w.low) &&
            text.find(static_cast<char>(std::toupper(static_cast<unsigned char>(w.low[0]))) +
                      w.low.substr(1)) != std::string::npos &&
            (joined_subjects.count(static_cast<int>(i)) ||
             std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                 return k.l == static_cast<int>(i) && subject_label(k.label) && !inverted_label(k.label);
             }));
        if (!noun_tag(w) && !(w.guessed && w.tag.empty()) && !named_subject) {
            // A thing's word used as a verb ("the mist snakes along") names nothing.
            if (verb_tag(w) && letters(w.low)) {
                const Entry& e = look_up(w.low);
                if (e.known && e.filmable && look_up(e.base).kinds.size() > 0) {
                    const std::string& nm = e.base;
                    if (std::find(f.idle.begin(), f.idle.end(), nm) == f.idle.end()) f.idle.push_back(nm);
                }
            }
            continue;
        }
        if (!letters(w.low) || !std::isalpha(static_cast<unsigned char>(w.low[0]))) continue;
        // A helping verb is no thing, however the grammar links it ("the chamois have come out").
        if (is_have(w.low)) continue;
        // Nor is a pronoun, though the grammar tags it as a noun ("the older of them is"), nor an article
        // a stand-in put back left as one ("a hard rain").
        if (personal_pronoun(w.low) || w.low == "a" || w.low == "an" || w.low == "the") continue;
        // (Nor a word of who or which the grammar left unlinked: "his two collies, Jess and Moss, who
        // know".)
        if (w.low == "who" || w.low == "which" || w.low == "whom" || w.low == "whose") continue;
        // Nor a word that says what a thing is like, set after another by a comma: "a long, patient face",
        // which the grammar may read as a noun and its verb.
        if (i >= 3 && i + 1 < nw && adjective(w.low) && p.words[i - 1].low == "," &&
            adjective(p.words[i - 2].low) && is_determiner(p.words[i - 3].low) &&
            known_noun(p.words[i + 1].low) && !look_up(w.low).plural)
            continue;
        // A word of the grammar's own that the lexicon has no noun for is a pronoun or a determiner ("this",
        // "their"), not a thing.
        // A word the grammar knows that the lexicon has no noun for is a pronoun, a determiner or another
        // word of the grammar's own ("this", "their", "after" of "mile after mile"), not a thing; a noun
        // neither knows ("drongo") is a thing of no known kind.
        // (One the grammar itself tags and links as a noun, though, is a noun: "the evaporator stands", not
        // the "Goodnight." said alone.)
        if (!look_up(w.low).known && dictionary_word_is_known(dictionary(), w.low.c_str())) {
            // (Or as a given name of its list: "Dennis leans over the table".)
            const bool tagged =
                w.tag == "n" || w.tag.rfind("n-", 0) == 0 || w.tag == "s" || given_name_tag(w);
            const bool linked = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                const int at = static_cast<int>(i);
                // (Or the last of things "and" joins: "Anna and Lukas drive".)
                return (k.r == at && (k.label[0] == 'D' || k.label[0] == 'O' || k.label[0] == 'J' ||
                                      k.label.rfind("SJr", 0) == 0)) ||
                       (k.l == at && k.label[0] == 'S');
            });
            if (!(tagged && linked) && !named_subject) continue;
        }
        // A colour or another adjective right before a noun says what the noun is like ("a few white
        // clouds"), whatever the grammar took it for.
        // (Not before a helping verb, which the lexicon may know as a plural: "the tender has brought".)
        // (Nor a given name the grammar knows, written with its capital inside the sentence: "At ten Frank
        // opens the door".)
        const bool capital_given_name =
            given_name_tag(w) && w.low.size() > 2 &&
            kv::re::search(
                "(?<=[a-z,;] )" +
                    std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(w.low[0])))) +
                    w.low.substr(1) + "\\b",
                text)
                .has_value();
        if (i + 1 < nw && adjective(w.low) && !capital_given_name && p.words[i + 1].low != "'s" &&
            !look_up(w.low + " " + p.words[i + 1].low).known &&
            !(verb_tag(p.words[i + 1]) && is_helping_verb(p.words[i + 1].low)) &&
            (noun_tag(p.words[i + 1]) ||
             // ... not a creature's name before a verb's "-s" form ("the peregrine folds her wings").
             ((!verb_tag(p.words[i + 1]) || !look_up(w.low).creature || is_person_word(w.low)) &&
              // ... nor a noun the grammar makes the subject of the verb after it ("the radio crackles"),
              // though the word is more often said of how a thing is, where a determiner or another noun
              // leads it ("the still ticks", "a copper still takes"), or a word of what sort ("a wooden cross
              // stands", "an old stable stands").
              !(verb_tag(p.words[i + 1]) && s_subjects.count(static_cast<int>(i)) && noun_tag(w) &&
                (!more_adjective_than_noun(w.low) || is_determiner(p.words[i - 1].low) ||
                 noun_tag(p.words[i - 1]) || p.words[i - 1].tag.rfind("a", 0) == 0)) &&
              look_up(p.words[i + 1].low).known && look_up(p.words[i + 1].low).plural)))
            continue;
        // (Nor an adjective the grammar read as a noun, listed with adjectives after it: "the shop cat, fat
        // and grey and idle".)
        if (i + 2 < nw && adjective(w.low) && !is_determiner(p.words[i - 1].low) &&
            (p.words[i + 1].low == "and" || p.words[i + 1].low == "or") &&
            p.words[i + 2].tag.rfind("a", 0) == 0 && !noun_tag(p.words[i + 3 < nw ? i + 3 : i + 2]))
            continue;
        Noun n;
        n.head = n.first = static_cast<int>(i);
        const Entry& head = look_up(w.low);
        // The longest phrase of the lexicon that ends at this word.
        const Entry* best = &head;
        for (int len = LONGEST_PHRASE; len >= 2; --len) {
            int start = static_cast<int>(i) - len + 1;
            if (start < 1) continue;
            std::string phrase;
            bool ok = true, joined = false;
            for (int k = start; k <= static_cast<int>(i); ++k) {
                // (A past participle said before the noun as its adjective may open one: "her hired hand".)
                const bool participle = p.words[static_cast<std::size_t>(k)].tag == "v-d" &&
                                        std::any_of(p.links.begin(), p.links.end(), [&](const Link& l) {
                                            return l.l == k && l.r == k + 1 && l.label.rfind("A", 0) == 0;
                                        });
                if (!letters(p.words[static_cast<std::size_t>(k)].low) ||
                    (verb_tag(p.words[static_cast<std::size_t>(k)]) && !participle) ||
                    is_definite(p.words[static_cast<std::size_t>(k)].low) ||
                    p.words[static_cast<std::size_t>(k)].low == "a" ||
                    p.words[static_cast<std::size_t>(k)].low == "an") {
                    ok = false;
                    break;
                }
                if (!phrase.empty()) phrase += " ";
                phrase += p.words[static_cast<std::size_t>(k)].low;
                joined = joined || p.words[static_cast<std::size_t>(k)].low == "and" ||
                         p.words[static_cast<std::size_t>(k)].low == "or";
            }
            if (!ok) continue;
            // (Not words the lexicon lists whole only as a name: "a little dog" is no constellation.)
            const Entry& e = look_up(phrase);
            // (Nor things joined by "and" that the lexicon found run together as one word: "a hazel rod and
            // iron hooks" has no andiron.)
            const bool run_together = joined && e.base.find(' ') == std::string::npos;
            // (Nor words said apart that the lexicon has only as one word of another sort, or after a word of
            // what sort: "three heavy weights" are no heavyweights, "a fruit cake" no eccentric.)
            const bool one_word_of_another_sort =
                e.base.find(' ') == std::string::npos &&
                (more_adjective_than_noun(p.words[static_cast<std::size_t>(start)].low) ||
                 e.filmable != head.filmable || e.creature != head.creature ||
                 kinds_of_a_person(e.kinds) != kinds_of_a_person(head.kinds));
            // (Nor a saying the lexicon has whole, of a solid stuff and a word some sense makes a thing of
            // it: "the brass ring" is no chance, "an iron will" no resolve.)
            const bool saying_of_stuff = e.abstract && len == 2 &&
                                         solid_stuff(look_up(p.words[static_cast<std::size_t>(start)].low)) &&
                                         !made_sense(w.low).empty();
            // (Nor a person the lexicon makes of an animal said with "a" and a word of how it is: "a fresh
            // fish" is no recruit, "a lone wolf" no loner; "the early bird catches the worm" is the
            // saying's.)
            const std::string& article = p.words[static_cast<std::size_t>(start) - 1].low;
            const bool person_of_an_animal = len == 2 && kinds_of_a_person(e.kinds) && head.creature &&
                                             !kinds_of_a_person(head.kinds) &&
                                             (article == "a" || article == "an") &&
                                             adjective(p.words[static_cast<std::size_t>(start)].low);
            if (e.known && !e.proper && !run_together && !one_word_of_another_sort && !saying_of_stuff &&
                !person_of_an_animal) {
                best = &e;
                n.first = start;
                break;
            }
        }
        bool modifies = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
            return k.label.rfind("AN", 0) == 0 && k.l == static_cast<int>(i);
        });
        // (Not a plant's part where the sentence names the plant: after "the gold leaf", "the leaves fall
        // from the apple trees".)
        const auto plant_part_of_plant_said = [&] {
            return std::find(best->kinds.begin(), best->kinds.end(), "plant part") != best->kinds.end() &&
                   std::any_of(p.words.begin(), p.words.end(), [](const Word& x) {
                       return noun_tag(x) && known_noun(x.low) && is_a(look_up(x.low).base, "plant");
                   });
        };
        if (n.first == n.head && !modifies)
            if (auto c = compounds.find(best->base); c != compounds.end() && !plant_part_of_plant_said())
                best = &look_up(c->second);
        n.word = head.known ? head.base : w.low;
        n.known = best->known;
        n.name = best->known ? best->base : w.low;
        n.film = !best->known || best->filmable;
        n.kinds = best->kinds;
        n.creature = best->creature;
        // ("The wool hangs in loose skeins, creamy white,": a colour the grammar reads uncounted, with no
        // article, is no one, whatever the lexicon's usual sense of the word.)
        if (n.creature && w.tag == "n-u" && more_adjective_than_noun(w.low) &&
            links_of(p, static_cast<int>(i), "D", true).empty())
            n.film = n.creature = false;
        // ("The public library has been closed": a phrase the lexicon has whole as a sort of its last word in
        // a sense that is no thing, where that word's usual sense is one, is that thing: the building.)
        if (n.first != n.head && best->known && !best->filmable && !best->creature && head.known &&
            head.filmable && !head.creature &&
            std::find(best->kinds.begin(), best->kinds.end(), head.base) != best->kinds.end()) {
            n.film = true;
            n.kinds = head.kinds;
        }
        // ... unless the usual sense is a stuff or a quality, said uncounted ("the colour of copper", "against
        // the blue"): "a fawn" is the deer, "the blue" the colour.
        const std::string& before = p.words[static_cast<std::size_t>(n.first) - 1].low;
        // ("her fawn", "the doe's fawn": one a creature has.)
        const bool counted = before == "a" || before == "an" || before == "one" || before == "another" ||
                             before == "each" || before == "every" || possessive_number(before) ||
                             before == "'s";
        // ("A pile of split logs", "a log": wood counted, as many or as one, is pieces of it, each a thing;
        // not a tree's name, "tall alders", which the wood is named after.)
        // (Counted by its determiner as the grammar reads it too: "the log lies by the saw", "a huge log".)
        const bool counted_one = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
            return k.r == static_cast<int>(i) && k.label.rfind("Ds", 0) == 0 && w.tag != "n-u";
        });
        // (So is another solid stuff counted: "a row of wet peats", "a dry peat is light", "the flakes are
        // dried"; not the ground's, "the clays", nor what is drunk or eaten, nor what is left, "the ashes".)
        const auto has_kind = [&](const char* k) {
            return std::find(best->kinds.begin(), best->kinds.end(), k) != best->kinds.end();
        };
        const bool solid_stuff_counted =
            !best->kinds.empty() && best->kinds.front() != "wood" && has_kind("matter") && !best->natural &&
            !has_kind("soil") && !has_kind("earth") && !has_kind("liquid") && !has_kind("fluid") &&
            !has_kind("gas") && !has_kind("food") && !has_kind("foodstuff") && !has_kind("residue") &&
            !has_kind("particulate") && !has_kind("plant") && !has_kind("plant material") &&
            // (Nor one some sense makes the weather, "the worst frosts come", nor pieces said of another
            // stuff, "flakes of snow".)
            std::find(best->other_kinds.begin(), best->other_kinds.end(), "weather") ==
                best->other_kinds.end() &&
            (i + 1 >= p.words.size() || p.words[i + 1].low != "of") &&
            ((best->plural && w.tag != "n-u") || counted ||
             // (Counted by "a" before a word of what sort: "a dry peat".)
             std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                 const std::string& d = p.words[static_cast<std::size_t>(k.l)].low;
                 return k.r == static_cast<int>(i) && k.label[0] == 'D' && (d == "a" || d == "an");
             }));
        if (!n.film && best->known && !best->abstract && !best->kinds.empty() &&
            (best->kinds.front() == "wood" || solid_stuff_counted) &&
            std::find(best->other_kinds.begin(), best->other_kinds.end(), "tree") ==
                best->other_kinds.end() &&
            ((best->plural && w.tag != "n-u") || counted || counted_one))
            n.film = true;
        // ("The lime at the bottom is the best", "the fire catches the coal", "the flames roar": a stuff that
        // is the subject of a verb, said uncounted, is a thing the sentence shows, as the stuff worked or the
        // fire burning; not the ground, water or the weather, nor what grows.) (Said as many, only the
        // fire's: "the flames roar", not "the downs are white". Nor one a preposition leads, which the
        // grammar read as a subject: "built of yellow stone rises", "to the stone anchors".)
        const auto led = [&] {
            int k = n.first - 1;
            while (k > 1 && (is_determiner(p.words[static_cast<std::size_t>(k)].low) ||
                             p.words[static_cast<std::size_t>(k)].tag.starts_with("a")))
                --k;
            const std::string& b = p.words[static_cast<std::size_t>(k)].low;
            return opens_a_place(b) || b == "of" || b == "to" || b == "with" || b == "for" || b == "from" ||
                   b == "by";
        };
        // (Nor one said to be there only later: "by morning the fire will be lit again".)
        const bool later = std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
            const std::string& v = p.words[static_cast<std::size_t>(k.r)].low;
            return subject_label(k.label) && k.l == static_cast<int>(i) && (v == "will" || v == "would");
        });
        if (!n.film && best->known && !best->creature &&
            (s_subjects.count(static_cast<int>(i)) || joined_subjects.count(static_cast<int>(i))) &&
            links_of(p, static_cast<int>(i), "J", true).empty() && !led() && !later &&
            // (Nor the first word of a phrase the lexicon lists whole, which the grammar split: "the salt
            // pans stretch away".)
            (i + 1 >= p.words.size() ||
             (p.words[i + 1].low != "of" && !look_up(w.low + " " + p.words[i + 1].low).known)) &&
            worked_stuff(best->base, best->plural))
            n.film = true;
        // ("The hoof hisses", "a hoof grows all the time": a part of a body said with an article and no owner
        // is that part.)
        // (Not a measure said by it, "a hand's width", nor a word some other sense makes a plant: "the palms
        // stand black".)
        if (!n.film && best->known && best->part && (before == "the" || before == "a" || before == "an") &&
            std::find(best->kinds.begin(), best->kinds.end(), "body part") != best->kinds.end() &&
            std::find(best->other_kinds.begin(), best->other_kinds.end(), "plant") ==
                best->other_kinds.end() &&
            (i + 1 >= p.words.size() || (p.words[i + 1].low != "of" && p.words[i + 1].low != "'s")) &&
            // (Only one the sentence says of itself, not one a preposition leads, "would sink to the knees",
            // nor one a verb acts on: "the surgeon lifts out the organ".)
            links_of(p, static_cast<int>(i), "J", true).empty() &&
            links_of(p, static_cast<int>(i), "O", true).empty())
            n.film = true;
        // (So is stone counted: "the stones were carted in", "a stone rocks under her boot", as the pieces
        // one lifts; not rock, the land's, nor what a way is made of: "a path of flat stepping stones".)
        if (!n.film && best->known && !best->kinds.empty() && best->kinds.front() == "natural object" &&
            (best->base == "stone" || is_a(best->base, "stone")) && (best->plural || counted)) {
            // (The words of what sort before it passed over, up to its article or "of".)
            int o = n.first - 1;
            while (o > 1 && o > n.first - 4 && p.words[static_cast<std::size_t>(o)].low != "of" &&
                   !is_determiner(p.words[static_cast<std::size_t>(o)].low))
                --o;
            if (p.words[static_cast<std::size_t>(o)].low != "of") n.film = true;
        }
        // (Not one a thing has, said by "its", which is a part of it: "its great drum turns".)
        const std::vector<int> dets = links_of(p, n.head, "D", true);
        const bool its = std::any_of(dets.begin(), dets.end(), [&](int d) {
            return p.words[static_cast<std::size_t>(d)].low == "its";
        });
        if (creatures && !n.creature && !best->animal_kinds.empty() && (!best->mass || counted) && !its) {
            n.film = true;
            n.creature = true;
            n.kinds = best->animal_kinds;
        }
        // (A given name the grammar knows, written with its capital inside the sentence as a verb's subject,
        // is a person's, whatever the lexicon's sense of the word: "At dawn Ruth opens the gate"; not
        // "Heather covers the hill", nor the way a place's name ends in, "Mill Lane is quiet", nor a
        // planet's, "Saturn". So is one the lexicon lacks, wherever it is said: "Jules looks at it".)
        // (Or one the lexicon has only as a name, or as the plural of one, "Ellis nods"; or one of a pair
        // the subject is, "Tom and Ellis check".)
        const Entry& as_given = look_up(w.low);
        const bool names_plural = as_given.plural && as_given.capital_only;
        // (Or one that opens the sentence, which goes on to say "she" or "he" as the name says: "Grace has
        // worked the churn since she left school", not the grace of a thing.)
        const bool called_after = given_name_tag(w) && i == 1 &&
                                  std::any_of(p.words.begin() + 2, p.words.end(), [&](const Word& x) {
                                      const int sex = sex_said(x.low);
                                      return sex != 0 && (w.tag == "b" || (sex > 0) == (w.tag == "m"));
                                  });
        // (A river's name said bare is someone's: a river is "the Lena".)
        const bool river_name =
            p.words[i - 1].low != "the" &&
            std::find(as_given.kinds.begin(), as_given.kinds.end(), "body of water") != as_given.kinds.end();
        // (Or one that opens the sentence whose sense in the lexicon is an idea, not a time: "Anna pulls the
        // rope, and the branch falls", not the coin; not "Dawn breaks".)
        const bool idea =
            as_given.known && as_given.abstract && !as_given.filmable && !is_a(w.low, "time period");
        const bool idea_first = given_name_tag(w) && i == 1 && idea;
        const bool given_subject =
            (capital_given_name || called_after || idea_first ||
             (given_name_tag(w) && (!as_given.known || as_given.proper || names_plural))) &&
            (s_subjects.count(static_cast<int>(i)) || joined_subjects.count(static_cast<int>(i))) &&
            !is_a(w.low, "way") &&
            // (Nor a day or a month that opens the sentence: "Sunday dawns clear and cold".)
            !(i == 1 && !called_after && as_given.capital_only && is_a(w.low, "time period")) &&
            // (Or one whose usual sense is a book or a figure of a tale, no thing: "Ezra kneels", "Hector
            // eats"; not a planet.)
            (!proper_of_no_one(w.low) || names_plural || river_name ||
             (idea && std::ranges::none_of(senses_told(w.low), [](const Told& t) {
                  const Entry& one = look_up(t.key);
                  return one.natural || (one.filmable && !one.creature);
              })));
        if (n.first == n.head && (people.count(n.word) || given_subject)) {
            n.film = n.creature = true;
            // (As a name the lexicon lacks: no goddess's plural, whom a "he" may be.)
            if (given_subject && names_plural) {
                n.word = n.name = w.low;
                n.number = 1;
                n.known = false;
            }
            if (std::find(n.kinds.begin(), n.kinds.end(), "person") == n.kinds.end())
                n.kinds.insert(n.kinds.begin(), "person");
        }
        // "A thick ruff of fur around his neck": no creature is made of a stuff.
        if (n.creature && i + 2 < p.words.size() && p.words[i + 1].low == "of")
            if (const Entry& of = look_up(p.words[i + 2].low);
                of.known && of.mass && !of.creature && !of.filmable)
                n.film = n.creature = false;
        // "Soaked in tar": a word for someone that is a stuff too, said bare after a preposition, is the
        // stuff, not a sailor.
        if (n.creature && head.mass && !head.plural && n.first == n.head &&
            links_of(p, n.head, "D", true).empty() &&
            std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return k.r == n.head && k.label.rfind("J", 0) == 0 &&
                       p.words[static_cast<std::size_t>(k.l)].low != "of";  // (not "a herd of chamois")
            }))
            n.film = n.creature = false;
        // "A toy dinosaur", "the stone lions", "a wooden horse": a creature said as made, as a toy or of a
        // stuff, is a thing one holds, which "it" stands for. (Not a creature the lexicon names whole with
        // such a word, "a sand eel"; nor people, "the salt workers".)
        if (n.creature && n.first == n.head && !kinds_of_a_person(n.kinds))
            for (const Link& k : p.links)
                if (k.r == static_cast<int>(i) && k.l > 0 &&
                    (k.label.rfind("AN", 0) == 0 || k.label.rfind("A", 0) == 0) &&
                    said_as_made(p.words[static_cast<std::size_t>(k.l)].low)) {
                    n.creature = false;
                    n.film = true;
                }
        // "A painted moon hangs over the stage", "a carved tree": a thing of nature said as made in its
        // likeness is that made thing.
        if (!n.film && !n.creature && head.known && !head.abstract && n.first == n.head)
            for (const Link& k : p.links)
                if (const std::string& a = p.words[static_cast<std::size_t>(k.l)].low;
                    k.r == static_cast<int>(i) && k.l > 0 && k.label.rfind("A", 0) == 0 &&
                    (a == "painted" || a == "carved" || a == "printed" || a == "embroidered" ||
                     is_a(a, "toy")))
                    n.film = true;
        n.number = best->plural || head.plural || w.tag == "p" ? 2 : 1;
        // ("His hands move": a plural the lexicon has as a word of its own too, a guardianship, said as many
        // by the grammar's links.)
        if (n.number == 1 && n.first == n.head && head.known && head.base == w.low && w.low.ends_with("s") &&
            look_up(singular_by_rule(w.low)).known &&
            std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                return (k.l == static_cast<int>(i) && k.label.rfind("Sp", 0) == 0) ||
                       (k.r == static_cast<int>(i) &&
                        (k.label.rfind("Dmc", 0) == 0 || k.label.rfind("SIp", 0) == 0));
            }))
            n.number = 2;
        // A word the lexicon lacks, said as many, is named by its singular as a known word is ("the
        // pluckers"). (The grammar guesses its number from its links: "the pluckers come".) (Not a name the
        // grammar knows as one: "Elias".)
        const bool a_name = given_name_tag(w) || w.tag == "l";
        if (!head.known && n.first == n.head && w.low.ends_with("s") && !a_name) {
            const bool many =
                n.number == 2 || std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    const bool on = k.l == static_cast<int>(i) || k.r == static_cast<int>(i);
                    // (Or one of many "and" joins: "ceps and chanterelles".)
                    return on && (k.label.rfind("Dmc", 0) == 0 || k.label.rfind("Sp", 0) == 0 ||
                                  k.label.rfind("SIp", 0) == 0 || k.label.rfind("SJlp", 0) == 0 ||
                                  k.label.rfind("SJrp", 0) == 0 ||
                                  (k.r == static_cast<int>(i) &&
                                   (k.label.rfind("Jp", 0) == 0 || k.label.rfind("Op", 0) == 0)));
                });
            if (many) {
                n.word = n.name = singular_by_rule(w.low);
                n.number = 2;
            }
        }
        // "His arms", "her hands": a word with a sense that is a part of a body, said as someone's, is that
        // part. So is a made thing one films only as some made thing ("its sail", of a canoe). (Not one said
        // as his or hers, which is a thing of its own: "her notebook"; not an art, "her dance", nor the stuff
        // of a noun after it, "his iron shoes".)
        if (const std::string& own = p.words[i - 1].low;
            n.first == n.head && possessive_number(own) &&
            // (Not a word whose usual sense is a creature: "her calf stays close to her side".)
            ((head.part && !laid_over(head) && !head.creature) ||
             (head.weakly_made &&
              (own == "its" || own == "their" ||
               std::find(head.kinds.begin(), head.kinds.end(), "art") != head.kinds.end() ||
               (i + 1 < p.words.size() && look_up(p.words[i + 1].low).known &&
                look_up(p.words[i + 1].low).filmable)))))
            n.film = false;
        // (So is anything a thing has, said as its: "its bell rings" of a buoy, "its first pages".)
        if (!n.creature && head.known) {
            int d = n.head - 1;
            while (d > 0 && p.words[static_cast<std::size_t>(d)].tag.rfind("a", 0) == 0) --d;
            if (d > 0 && p.words[static_cast<std::size_t>(d)].low == "its") n.film = false;
        }
        if (auto b = set_beside.find(n.word); b != set_beside.end() && n.first == n.head && !n.creature) {
            n.film = true;
            n.kinds = look_up(b->second).kinds;
        }
        // The sense the sentences around it speak of ("the hands have stood still" under a clock).
        if (auto b = senses.find(n.word);
            b != senses.end() && n.first == n.head && !n.creature &&
            (!possessive_number(p.words[i - 1].low) || made_of_a_part(n.word, p.words[i - 1].low != "its")))
            if (const Entry& e = look_up(b->second); e.filmable) {
                n.film = true;
                n.kinds = e.kinds;
                n.word = n.name = e.base;
            } else if (e.known) {
                n.film = false;
            }
        // "The old iron nails", "a row of brass nails": a noun said to be of a solid stuff is the made thing
        // another sense of its word is, whatever its usual sense ("nail" of a finger). (Not a stuff itself:
        // "an oak wood" is the trees; nor a word of the land, "the peat bank".)
        if (n.known && !n.film && !n.creature && n.first == n.head && !look_up(n.word).mass &&
            !look_up(n.word).natural)
            for (const Link& k : p.links) {
                if (k.label.rfind("AN", 0) != 0 || k.r != static_cast<int>(i)) continue;
                if (!solid_stuff(look_up(p.words[static_cast<std::size_t>(k.l)].low))) continue;
                if (const std::string key = made_sense(n.word); !key.empty()) {
                    n.film = true;
                    n.kinds = look_up(key).kinds;
                }
                break;
            }
        // "Long bars of light slant between the trunks": a shape said of light is the light, the place's.
        if (n.film && !n.creature && n.first == n.head && i + 2 < p.words.size() &&
            p.words[i + 1].low == "of")
            if (const Entry& of = look_up(p.words[i + 2].low);
                of.known && !of.filmable &&
                (of.base == "light" ||
                 std::find(of.kinds.begin(), of.kinds.end(), "light") != of.kinds.end()))
                n.film = false;
        n.owner = owners.count(static_cast<int>(i)) > 0;
        for (const Link& k : p.links)
            if (k.label.rfind("AN", 0) == 0 && k.l == static_cast<int>(i)) n.modifier = true;
        if (n.first != n.head && head.known) {
            // A phrase that names another sort of thing than its last word does is a figure of speech ("early
            // bird": a person, not a bird); a sort of the same ("barn owl", "fishing boat") is the thing.
            auto sort_of = [](const Entry& e) {
                if (!e.filmable) return 0;
                if (std::find(e.kinds.begin(), e.kinds.end(), "person") != e.kinds.end()) return 1;
                return e.creature ? 2 : 3;
            };
            bool kind_of_head =
                std::find(best->lemmas.begin(), best->lemmas.end(), head.base) != best->lemmas.end() ||
                !head.filmable || sort_of(*best) == sort_of(head) ||
                // (A person named by a word made for one who does a thing, whatever the word's usual sense:
                // "a charcoal burner" burns charcoal, though a burner is a stove's.)
                (sort_of(*best) == 1 && head.base.find(' ') == std::string::npos && agent_ending(head.base));
            if (!kind_of_head) {
                n.figurative = true;
                n.film = false;
            }
        }
        // (The phrase's last word, or the head's own where the lexicon writes it as one: "cart wheels".)
        if (n.first != n.head) {
            if (n.name.find(' ') != std::string::npos) n.word = n.name.substr(n.name.rfind(' ') + 1);
            for (int k = n.first; k < n.head; ++k)
                if (int at = f.noun_at[static_cast<std::size_t>(k)]; at >= 0) f.nouns[static_cast<std::size_t>(at)].absorbed = true;
        }
        // Likenesses: "like a cat", "as quiet as a mouse", "the way a horse does".
        std::string opener = clause_opener(p, n.first);
        bool subj = s_subjects.count(static_cast<int>(i)) > 0;
        if (opener == "like" || (opener == "as" && !subj) || (opener == "the way" && subj)) n.idle = true;
        // ... and a measure said by one thing of a sort: "a truffle the size of a walnut" (not "the weight of
        // the bell", which is that bell's).
        if (int k = n.first - 1; k >= 2 && (p.words[static_cast<std::size_t>(k)].low == "a" ||
                                            p.words[static_cast<std::size_t>(k)].low == "an")) {
            if (p.words[static_cast<std::size_t>(k - 1)].low == "of" &&
                a_measure(p.words[static_cast<std::size_t>(k - 2)].low))
                n.idle = true;
        }
        if (used[i]) n.idle = true;
        // ("The vet is called Priya": the name said of the subject, no other one a pronoun after may mean.)
        if (!n.known && n.first == n.head && n.first >= 2 &&
            (p.words[static_cast<std::size_t>(n.first) - 1].low == "called" ||
             p.words[static_cast<std::size_t>(n.first) - 1].low == "named"))
            n.idle = true;
        // An owner of no physical thing is a figure of speech ("at a snail's pace").
        if (n.owner)
            for (const Link& k : p.links)
                if ((k.label.rfind("YS", 0) == 0 || k.label.rfind("YP", 0) == 0) && k.l == static_cast<int>(i))
                    for (int d : links_of(p, k.r, "D", false)) {
                        const Word& owned = p.words[static_cast<std::size_t>(d)];
                        // ("The farmer's hands": of "hand", not the plural's own word, a guardianship.)
                        const Entry& oe = look_up(owned.low);
                        const Entry& one = owned.low.size() > 3 && owned.low.back() == 's'
                                               ? look_up(singular_by_rule(owned.low))
                                               : oe;
                        // (Not one's own power, which is the owner speaking: "the farmer's voice is loud".)
                        if (oe.known && oe.abstract && !oe.filmable &&
                            (!one.known || (one.abstract && !one.filmable)) && !a_power_of_the_body(oe))
                            n.idle = true;
                    }
        f.noun_at[i] = static_cast<int>(f.nouns.size());
        f.nouns.push_back(std::move(n));
    }

    // Main clauses' subjects, in the order said.
    std::vector<std::pair<int, int>> pairs;  // (subject word, verb word)
    for (const Link& k : p.links)
        if (subject_label(k.label)) {
            bool inv = inverted_label(k.label);
            pairs.push_back({inv ? k.r : k.l, inv ? k.l : k.r});
        }
    // "The apprentice and two of the older men scrape the hull": the first of the doers "and" joins, which
    // the grammar reads as a phrase alone before the clause of the rest, is a subject of that clause's verb.
    for (const Link& k : p.links)
        if (k.l == 0 && k.label.rfind("Wa", 0) == 0 && static_cast<std::size_t>(k.r) + 2 < p.words.size() &&
            noun_tag(p.words[static_cast<std::size_t>(k.r)]) &&
            p.words[static_cast<std::size_t>(k.r) + 1].low == "and" &&
            p.words[static_cast<std::size_t>(k.r) + 1].tag == "ij") {
            const auto after = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) {
                return pair.first > k.r + 1 && pair.first <= k.r + 6 && pair.second > pair.first;
            });
            if (after != pairs.end()) pairs.push_back({k.r, after->second});
            break;
        }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                pairs.end());
    // "..., her baskets empty and light": what a thing of the subject's is like, set beside the clause after
    // a comma with no verb of its own, which the grammar read as a clause of words said more as adjectives
    // than as verbs, said of many with nothing they act on.
    std::erase_if(pairs, [&](const std::pair<int, int>& pair) {
        const auto [subject, linked] = pair;
        // (The grammar may link the subject to the "and" that joins them.)
        const int verb = subject + 1;
        if (subject < 3 || static_cast<std::size_t>(verb) + 1 >= p.words.size() ||
            (linked != verb &&
             !(linked == verb + 1 && p.words[static_cast<std::size_t>(linked)].low == "and")))
            return false;
        const Word& v = p.words[static_cast<std::size_t>(verb)];
        const Word& owner = p.words[static_cast<std::size_t>(subject) - 1];
        if (!verb_tag(v) || s_form(v.low) || !more_adjective_than_noun(v.low) || !adjective(v.low) ||
            !possessive_number(owner.low) || p.words[static_cast<std::size_t>(subject) - 2].low != "," ||
            !links_of(p, verb, "O", false).empty())
            return false;
        // (Said as what they are like to the end, or with more of it after "and": "and light".)
        const std::size_t next = static_cast<std::size_t>(verb) + 1;
        const std::string& after = p.words[next].low;
        return after == "," || after == "." || after == "!" || after == "?" || after == ";" ||
               (after == "and" && next + 1 < p.words.size() && adjective(p.words[next + 1].low));
    });
    // ", in white overalls and orange helmets, with harnesses buckled on": a phrase of what they wear, which
    // the grammar read as a clause, the word of what sort as the phrase's noun and the things as a subject.
    std::erase_if(pairs, [&](const std::pair<int, int>& pair) {
        for (int c : links_of(p, pair.first, "CO", true))
            for (int j : links_of(p, c, "J", false))
                // (Not an hour: "Tomorrow, at seven, the drum will turn".)
                if (c > 1 && p.words[static_cast<std::size_t>(c) - 1].low == "," && j == c + 1 &&
                    j < pair.first && more_adjective_than_noun(p.words[static_cast<std::size_t>(j)].low) &&
                    !number_word(p.words[static_cast<std::size_t>(j)].low))
                    return true;
        // (", tiny brown pests that cling to the leaves like drops of wax", ", four friends who give up
        // their weekends": things set beside what was said before them, with a clause of their own, that the
        // grammar read as the subject of a word of where or of a likeness.)
        if (const Word& v = p.words[static_cast<std::size_t>(pair.second)];
            verb_tag(v) && (v.low == "like" || is_place_preposition(v.low)) &&
            !links_of(p, pair.first, "R", false).empty())
            return true;
        // ("..., with their rakes and baskets hung on the walls": what is with a thing, and how.)
        for (int i = pair.first - 1; i > 0; --i) {
            const Word& w = p.words[static_cast<std::size_t>(i)];
            // (Not a phrase of how that opens the sentence: "With a fine syringe he fills each hole".)
            if (w.low == "with" || w.low == "without") return i > 1;
            // (Not past an "and" the grammar read as joining clauses, the verb right after its subject
            // acting on something: "Ida ties its neck with twine and Henrik hooks it"; not "with a hazel rod
            // and iron hooks", "with her nets piled on the stern".)
            if (w.low == "and" && w.tag == "ij" && pair.second == pair.first + 1 &&
                verb_tag(p.words[static_cast<std::size_t>(pair.second)]) &&
                !links_of(p, pair.second, "O", false).empty())
                break;
            // (Past how the thing before "and" was left: "with her deck scrubbed and her nets piled".)
            const bool left_so = w.low.ends_with("ed") && verb_form(w.low) &&
                                 p.words[static_cast<std::size_t>(i) + 1].low == "and";
            if (!(is_determiner(w.low) || w.low == "and" || noun_tag(w) || left_so ||
                  (!w.tag.empty() && w.tag[0] == 'a')))
                break;
            // (A thing the phrase has ended on before the subject's own article: ", and with a word the team
            // is off".)
            if (noun_tag(w) && is_determiner(p.words[static_cast<std::size_t>(i) + 1].low)) break;
        }
        return false;
    });

    auto conjuncts = [&](int w) {
        std::vector<int> out;
        std::vector<int> todo{w};
        std::set<int> seen;
        while (!todo.empty()) {
            int x = todo.back();
            todo.pop_back();
            if (!seen.insert(x).second) continue;
            const Word& wx = p.words[static_cast<std::size_t>(x)];
            if (wx.tag.rfind("j", 0) == 0) {
                for (int l : links_of(p, x, "SJl", true)) todo.push_back(l);
                for (int r : links_of(p, x, "SJr", false)) todo.push_back(r);
            } else {
                out.push_back(x);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // The start of a noun's phrase: its determiners, owners and modifiers to its left.
    // (Never across a comma: "where the water is deep and slow, two otters" has no "slow otters".)
    std::function<int(int)> phrase_start = [&](int w) {
        int start = w;
        const auto comma_between = [&](int a, int b) {
            for (int i = a + 1; i < b; ++i)
                if (p.words[static_cast<std::size_t>(i)].low == ",") return true;
            return false;
        };
        for (const Link& k : p.links)
            if (k.r == w && k.l < w && k.l > 0 && !comma_between(k.l, w) &&
                (k.label.rfind("D", 0) == 0 || k.label.rfind("A", 0) == 0 || k.label.rfind("YS", 0) == 0 ||
                 k.label.rfind("YP", 0) == 0 || k.label.rfind("GN", 0) == 0 || k.label.rfind("NM", 0) == 0 ||
                 k.label.rfind("E", 0) == 0))
                start = std::min(start, phrase_start(k.l));
        return start;
    };
    // What "of" after a noun says it is of ("a pair of boots": the boots); "of" said after the last of things
    // listed may be the list's to the grammar ("a torch and a bag of wedges").
    const auto of_what = [&](int w) {
        std::vector<int> after = links_of(p, w, "M", false);
        for (int c : links_of(p, w, "SJr", true))
            for (int m : links_of(p, c, "M", false))
                if (m > w) after.push_back(m);
        std::vector<int> out;
        for (int m : after)
            if (p.words[static_cast<std::size_t>(m)].low == "of")
                for (int j : links_of(p, m, "J", false)) out.push_back(j);
        return out;
    };
    // "The village of Thornby": a word with a sense that is a place, said of a name the lexicon lacks, is
    // that place by its name.
    const auto place_by_name = [&](int w) {
        const Entry& head = look_up(p.words[static_cast<std::size_t>(w)].low);
        const auto of_a_place = [](const std::vector<std::string>& k) {
            return std::any_of(k.begin(), k.end(), [](const std::string& x) {
                return x == "settlement" || x == "geographical area" || x == "region" || x == "district" ||
                       x == "location";
            });
        };
        if (!of_a_place(head.kinds) && !of_a_place(head.other_kinds)) return false;
        static const kv::re::Pattern named_place(R"(\b[Oo]f (?:the )?([A-Za-z]+)\b)");
        for (int j : of_what(w)) {
            const std::string& low = p.words[static_cast<std::size_t>(j)].low;
            for (const auto& m : named_place.finditer(text))
                if (lower_ascii(m.group(1)) == low &&
                    std::isupper(static_cast<unsigned char>(m.group(1)[0])) &&
                    (!known_noun(low) || look_up(low).proper))
                    return true;
        }
        return false;
    };
    // Follows "a pair of", "a line of", "each kind of" to the thing, when the word itself is none.
    std::function<int(int, int)> through_of = [&](int w, int depth) {
        int ni = f.noun_at[static_cast<std::size_t>(w)];
        if (ni >= 0 && f.nouns[static_cast<std::size_t>(ni)].film && look_up(p.words[static_cast<std::size_t>(w)].low).creature)
            return w;
        // Only a measure, a group or a sort leads on ("a pair of", "a flock of", "each kind of"), not a
        // thing of its own ("the lights of the houses").
        const Entry& head = look_up(p.words[static_cast<std::size_t>(w)].low);
        // A number or another word of the grammar's own said with "of" ("two of the collies") leads on too.
        // (Not a thing of its own that some rarer sense makes a measure: "the windows of the caravans".)
        const bool holds = std::any_of(head.kinds.begin(), head.kinds.end(), [](const std::string& k) {
            return k == "container" || k == "vessel" || k == "receptacle";
        });
        // (A word whose usual sense is no thing, which the script says in a sense that is one, is that thing:
        // "a painted sign of a plough hangs".)
        const bool made_here = ni >= 0 && head.abstract && f.nouns[static_cast<std::size_t>(ni)].film;
        bool leads = ni < 0 || (head.abstract && !made_here) || (head.measure && (!head.filmable || holds));
        // (Nor a place said by its name: "the village of Thornby lies in a valley".)
        if (leads && ni >= 0 && place_by_name(w)) return w;
        // Nor what is smelt or heard of a thing ("the smell of bread drifts", "the sound of hammers").
        // ... nor the shadows a thing casts ("the shadows of the horses stretch").
        if (sensed_in_some_sense(head)) leads = false;
        // (Not a vehicle, which is its people's: "the cars of the visitors".)
        if (ni >= 0 && std::find(head.kinds.begin(), head.kinds.end(), "conveyance") != head.kinds.end())
            return w;
        if (ni >= 0 && !leads && !head.creature && !sensed_of_a_thing(head))
            // "The last pen of ewes": a holder of creatures said for them.
            // (Not what belongs to the ones said: "the sheds of the fishermen", "the workshop of a
            // stonemason".)
            for (int j : of_what(w)) {
                const std::vector<int> ds = links_of(p, j, "D", true);
                const bool owners = std::any_of(ds.begin(), ds.end(), [&](int d) {
                    const std::string& det = p.words[static_cast<std::size_t>(d)].low;
                    return is_definite(det) || det == "a" || det == "an";
                });
                // (Not one by name: "the church of Saint Anne", "the statue of Saint George".)
                const std::string& jt = p.words[static_cast<std::size_t>(j)].tag;
                const bool by_name =
                    jt == "b" || jt == "f" || jt == "m" || !links_of(p, j, "GN", true).empty();
                if (int gi = f.noun_at[static_cast<std::size_t>(j)];
                    gi >= 0 && !owners && !by_name &&
                    look_up(p.words[static_cast<std::size_t>(j)].low).creature)
                    leads = true;
            }
        // ("A ring of painted mirrors", "a circle of stones": a word some sense of which is a shape, said
        // with "a", of many said bare, is the shape they make; "a flight of three locks": so is one some
        // sense of which is a group or a series, the many said with a number too.)
        if (const bool shape = !leads && ni >= 0 && some_sense_a_shape(head.base);
            shape || (!leads && ni >= 0 && some_sense_a_group(head.base))) {
            const std::vector<int> ds = links_of(p, w, "D", true);
            // (Of a made stuff said bare, in one of it or many, it is the stuff in that shape: "bolts of
            // velvet", "a coil of rope".)
            if (shape)
                for (int j : of_what(w))
                    if (const Entry& of = look_up(p.words[static_cast<std::size_t>(j)].low);
                        of.known && of.filmable && !of.creature && !of.plural &&
                        links_of(p, j, "D", true).empty())
                        leads = true;
            if (std::any_of(ds.begin(), ds.end(), [&](int d) {
                    const std::string& det = p.words[static_cast<std::size_t>(d)].low;
                    return det == "a" || det == "an";
                }))
                for (int j : of_what(w)) {
                    const std::vector<int> of_ds = links_of(p, j, "D", true);
                    const bool numbered = std::ranges::all_of(
                        of_ds, [&](int d) { return number_word(p.words[static_cast<std::size_t>(d)].low); });
                    if (const Entry& of = look_up(p.words[static_cast<std::size_t>(j)].low);
                        of.known && of.plural && of.filmable &&
                        ((shape && of_ds.empty()) || (some_sense_a_group(head.base) && numbered)))
                        leads = true;
                }
        }
        // ("A tray of cinnamon twists", "two tins of biscuits": a holder with no measure of its own, said
        // with "a" or a number, of many or of a stuff said bare, is what it holds.)
        if (!leads && holds && ni >= 0) {
            const std::vector<int> ds = links_of(p, w, "D", true);
            if (std::any_of(ds.begin(), ds.end(), [&](int d) {
                    const std::string& det = p.words[static_cast<std::size_t>(d)].low;
                    return det == "a" || det == "an" || number_word(det);
                }))
                for (int j : of_what(w))
                    if (const Entry& of = look_up(p.words[static_cast<std::size_t>(j)].low);
                        (of.plural || of.mass) && links_of(p, j, "D", true).empty())
                        leads = true;
        }
        // ("A thin layer of flakes forms", "five coats of varnish": a layer of what is said bare, many or a
        // stuff, is what it is made of.)
        const bool layer = ni >= 0 && a_layer(p.words[static_cast<std::size_t>(w)].low);
        if (!leads && layer)
            for (int j : of_what(w))
                if (links_of(p, j, "D", true).empty()) leads = true;
        // ("A stack of hatboxes waits": a word whose usual sense here is a made thing, said as a heap of
        // many things said bare.)
        if (!leads && head.measure &&
            std::find(head.other_kinds.begin(), head.other_kinds.end(), "collection") !=
                head.other_kinds.end())
            for (int j : of_what(w))
                if (look_up(p.words[static_cast<std::size_t>(j)].low).plural &&
                    links_of(p, j, "D", true).empty())
                    leads = true;
        // ("A blanket of snow", "a carpet of leaves": a covering said of a stuff of nature is that stuff; so
        // is a piece of it, "a strip of night sky", and a measure of it, "patches of blue sky", that is no
        // holder.)
        // (Not a made thing of its own said of what it is built of, whatever group some sense of it names:
        // "a church of grey flint", "a house of stone".)
        const auto built_of = [&](const Entry& of) {
            const auto has = [](const std::vector<std::string>& k, const char* x) {
                return std::find(k.begin(), k.end(), x) != k.end();
            };
            // (Not a heap some sense of it is: "the great mound of salt".)
            return head.filmable && !head.natural && !head.part && !piece_of_a_whole(head.kinds) && !layer &&
                   !holds && !has(head.other_kinds, "collection") && !of.plural && !has(of.kinds, "liquid") &&
                   !has(of.kinds, "fluid") &&
                   (has(of.kinds, "material") || has(of.kinds, "alloy") ||
                    has(of.kinds, "metallic element") || has(of.other_kinds, "building material"));
        };
        if (ni >= 0 && (head.part || piece_of_a_whole(head.kinds) || (head.measure && !holds) || layer))
            for (int j : of_what(w))
                if (const Entry& of = look_up(p.words[static_cast<std::size_t>(j)].low);
                    of.known && !of.filmable && !of.creature && (!head.measure || !of.abstract) &&
                    !built_of(of) && links_of(p, j, "D", true).empty() &&
                    (f.noun_at[static_cast<std::size_t>(j)] < 0 ||
                     !f.nouns[static_cast<std::size_t>(f.noun_at[static_cast<std::size_t>(j)])].creature))
                    return j;
        if (!leads) return w;
        if (depth > 3) return w;
        for (int j : of_what(w)) {
            int got = through_of(j, depth + 1);
            int gi = f.noun_at[static_cast<std::size_t>(got)];
            if (gi >= 0 && f.nouns[static_cast<std::size_t>(gi)].film) return got;
            // ("The first of the audience come in": some of a group, which is the group's to film.)
            if (gi >= 0 && ni < 0 && social_group(look_up(p.words[static_cast<std::size_t>(got)].low)))
                return got;
        }
        return w;
    };

    // A noun after a subject and its verb ("it ran in the year [that] the bridge was opened"), not one of a
    // time said first ("in the old days bells were cast").
    const auto said_after_a_clause = [&](int at) {
        return std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
            return subject_label(k.label) && !inverted_label(k.label) && k.l > 0 && k.r < at &&
                   std::none_of(p.words.begin() + k.r, p.words.begin() + at,
                                [](const Word& x) { return x.low == "," || x.low == ";"; });
        });
    };
    int idiom_clause = -1;  // where a saying's subject starts
    std::set<int> subject_owners;  // heads whose possessive a main subject took
    for (auto [sw, verb] : pairs) {
        // The subject of a clause that is what another verb says or acts on ("they say a turtle ... is",
        // "they watch it go by") is no main clause's.
        bool inner = false;
        for (const Link& k : p.links)
            // (Or a time the grammar reads as leading the clause: "it first ran in the year the bridge was
            // opened".)
            if (k.r == sw && ((k.label.rfind("O", 0) == 0) ||
                              (k.label.rfind("C", 0) == 0 && k.label.rfind("CO", 0) != 0 &&
                               (verb_tag(p.words[static_cast<std::size_t>(k.l)]) ||
                                p.words[static_cast<std::size_t>(k.l)].tag == "i" ||
                                (k.label.rfind("Ce", 0) == 0 &&
                                 p.words[static_cast<std::size_t>(k.l)].tag.rfind("n", 0) == 0 &&
                                 said_after_a_clause(k.l))))))
                inner = true;
        // (Nor one "whichever" leads, which says of another thing: "she sleeps on the covers of whichever
        // tram has come in".)
        for (int d : links_of(p, sw, "D", true))
            if (const std::string& det = p.words[static_cast<std::size_t>(d)].low;
                det == "whichever" || det == "whatever")
                inner = true;
        // Nor is a verb's "-s" form read as the subject of a clause said of a noun without "that": "the son
        // packs the fleeces" as "the son [that] the packs ...".
        const std::string& sw_low = p.words[static_cast<std::size_t>(sw)].low;
        for (const Link& k : p.links)
            if (k.r == sw && k.label.rfind("Rn", 0) == 0 &&
                // (Not a noun with an article of its own: "down in the harbour the fishing boats are".)
                ((s_form(sw_low) && links_of(p, sw, "D", true).empty()) ||
                 // ("The weed they want is the tangle": the clause said of a subject.)
                 // (Not a time the grammar made the subject: "every morning [she walks ...] is".)
                 (pronoun_number(sw_low) && !look_up(p.words[static_cast<std::size_t>(k.l)].low).abstract &&
                  std::any_of(p.links.begin(), p.links.end(), [&](const Link& o) {
                      return o.l == k.l && subject_label(o.label) && !inverted_label(o.label);
                  }))))
                inner = true;
        // (Not a cry's "what": "What a noise the geese make!" is the geese's; "what a view it is!" is of the
        // view.)
        const bool cry = p.words.size() > 3 && p.words[1].low == "what" &&
                         p.words[p.words.size() - 2].low == "!" &&
                         !is_copula(p.words[static_cast<std::size_t>(verb)].low);
        // Nor the subject of a clause said without "that" of what a verb acts on ("she is the first
        // apprentice the walk has taken on", "she knows what every reader wants"). (Not after "and": ", and
        // this time the retriever finds it" is a clause of its own.)
        for (const Link& k : p.links)
            if (k.r == sw && k.label.rfind("Rn", 0) == 0 &&
                !is_clause_joiner(p.words[static_cast<std::size_t>(k.l)].low) &&
                std::any_of(p.links.begin(), p.links.end(), [&](const Link& o) {
                    return o.r == k.l && (o.label.rfind("O", 0) == 0 || o.label.rfind("QN", 0) == 0) &&
                           !(cry && o.l == 1);
                }))
                inner = true;
        // (So with what a preposition acts on, after a subject of the sentence's own: "the chickens scratch
        // for any grains the fan has missed".)
        for (const Link& k : p.links)
            if ((k.r == sw || k.r == phrase_start(sw)) && k.label.rfind("Rn", 0) == 0 &&
                std::any_of(p.links.begin(), p.links.end(),
                            [&](const Link& o) { return o.r == k.l && o.label.rfind("J", 0) == 0; }) &&
                std::any_of(pairs.begin(), pairs.end(), [&](const auto& other) {
                    // (In that subject's own clause: not ", and at the top the tank was filled". A comma
                    // before where it went goes on the clause: "travelled south, to markets in cities the
                    // fishermen would never see"; so does one before what the subject does as it goes:
                    // "takes the clock apart, laying each part in the order it came out".)
                    if (other.first >= k.l) return false;
                    for (int j = other.first + 1; j < k.l; ++j) {
                        const std::string& x = p.words[static_cast<std::size_t>(j)].low;
                        const Word& after = p.words[static_cast<std::size_t>(j) + 1];
                        const std::string& next = after.low;
                        if ((x == "," && !opens_a_place(next) && next != "to" && after.tag != "g") ||
                            x == ";" || x == "and" || x == "but" || x == "or")
                            return false;
                    }
                    return true;
                }))
                inner = true;
        // Nor a noun right after an adjective the grammar made a preposition's object ("among the old sacks
        // round the barrels" read as "among the old, sacks round the barrels"); not one with an article of
        // its own ("somewhere in the dark the deer are moving").
        if (const int before = phrase_start(sw) - 1;
            before > 0 && !is_determiner(p.words[static_cast<std::size_t>(before) + 1].low))
            for (const Link& k : p.links)
                if (k.r == before && k.label.rfind("J", 0) == 0 && !links_of(p, before, "D", true).empty() &&
                    more_adjective_than_noun(p.words[static_cast<std::size_t>(before)].low))
                    inner = true;
        // Nor the subject of a question a verb tells or asks ("tells them what the barometer says"), which
        // the grammar may read as a saying set beside the sentence.
        for (const Link& k : p.links)
            if (k.label.rfind("QI", 0) == 0 && k.r < sw && phrase_start(sw) == k.r + 1) inner = true;
        // Nor a clause said of a noun without "that" ("everything he does"), its verb linked from the noun.
        for (const Link& k : p.links)
            if (k.r == verb && k.l > 0 && k.label.rfind("CX", 0) == 0) inner = true;
        // Nor a subject of a noun the grammar took for a verb after "of" or a determiner ("small quick ducks
        // ... like a shoal of fish", "the males with chestnut heads and a band behind each eye").
        if (const int before_verb = verb - 1; before_verb > 0) {
            const std::string& b = p.words[static_cast<std::size_t>(before_verb)].low;
            // (Not "each" said of the subject, the verb's: "the ewes each carry a mark".)
            const bool of_the_subject =
                b == "each" && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.l == before_verb && k.r == verb && k.label.rfind("E", 0) == 0;
                });
            // (Nor an "of" a clause's verb leaves at its end: "the clouds that she warned of begin".)
            const bool left_by_a_verb =
                b == "of" && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                    return k.r == before_verb && k.label.rfind("OF", 0) == 0 &&
                           verb_tag(p.words[static_cast<std::size_t>(k.l)]);
                });
            if ((b == "of" || b == "each" || b == "every" || b == "a" || b == "an" || b == "the") &&
                !of_the_subject && !left_by_a_verb)
                inner = true;
        }
        // Nor what a participle after a comma says of a part, once the sentence has its own verb ("holds it
        // gently, its wings folded against her palm"; "turns for home, the gulls screaming behind her").
        if (const int before = phrase_start(sw) - 1;
            before > 1 && p.words[static_cast<std::size_t>(before)].low == "," &&
            (p.words[static_cast<std::size_t>(verb)].tag == "v-g" ||
             // (Or a participle said of the part, the grammar's verb another word: "his wipers beating like
             // wings", "like" its verb.)
             std::any_of(p.links.begin(), p.links.end(),
                         [&](const Link& k) {
                             return k.l == sw && (k.label.rfind("Mg", 0) == 0 || k.label.rfind("Mv", 0) == 0);
                         }) ||
             // (A past form only beside a verb said in the present: "before the motor came, a mule turned".)
             // (Also a past form the grammar reads as one that says words: "a soft note repeated again".)
             // (Not one said of many that is the present too: "when the tide goes out, the oysters shut".)
             ((p.words[static_cast<std::size_t>(verb)].tag == "v-d" ||
               p.words[static_cast<std::size_t>(verb)].tag == "q-d") &&
              !(verb_base(p.words[static_cast<std::size_t>(verb)].low) &&
                (look_up(p.words[static_cast<std::size_t>(sw)].low).plural ||
                 p.words[static_cast<std::size_t>(sw)].low == "they" ||
                 p.words[static_cast<std::size_t>(sw)].low == "we")) &&
              std::any_of(pairs.begin(), pairs.end(),
                          [&](const auto& other) {
                              const std::string& t = p.words[static_cast<std::size_t>(other.second)].tag;
                              return other.second < before && (t == "v" || t == "j-v");
                          }))) &&
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& other) { return other.second < before; }))
            inner = true;
        // Nor a noun the grammar gives a past form it reads as one that says words, after the sentence's own
        // verb ("trots beside his mother with his trunk held up": the trunk is held, the mother says
        // nothing).
        if (p.words[static_cast<std::size_t>(verb)].tag == "q-d" &&
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& other) {
                return other.second < sw && p.words[static_cast<std::size_t>(other.second)].tag == "v";
            }))
            inner = true;
        // Nor what one is told, after the one told: "tells them they will find new lodgings".
        if (sw > 2 && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                // (One who tells said before: not "by counting them she has worked out".)
                return k.label[0] == 'O' && k.r == sw - 1 && k.l < k.r &&
                       telling_verb(p.words[static_cast<std::size_t>(k.l)].low) &&
                       pronoun_number(p.words[static_cast<std::size_t>(sw)].low) &&
                       std::any_of(pairs.begin(), pairs.end(), [&](const auto& other) {
                           if (other.first >= k.l) return false;
                           if (other.second == k.l) return true;
                           // (Or one of the verbs "and" joins: "ducks under the ladder and tells them".)
                           for (int j : links_of(p, k.l, "VJr", true))
                               if (j == other.second) return true;
                           return false;
                       });
            }))
            inner = true;
        // Nor what someone is said to say, after the one who says it ("She says the cottage looks just as it
        // did": the grammar's verb of saying with its words after it). (Not a clause of its own after a comma
        // or a joiner: "tells the same story, and the men laugh".)
        if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& other) {
                // (Or thinks it: "he thinks it has a nest in the bank".)
                const Word& v = p.words[static_cast<std::size_t>(other.second)];
                if (other.first >= other.second || other.second >= sw ||
                    (v.tag.rfind("q", 0) != 0 && !(verb_tag(v) && thinking_verb(v.low))))
                    return false;
                for (int w = other.second + 1; w < sw; ++w)
                    if (is_boundary_mark(p.words[static_cast<std::size_t>(w)].low) ||
                        is_clause_joiner(p.words[static_cast<std::size_t>(w)].low))
                        return false;
                return true;
            }))
            inner = true;
        // (Nor "all" or "both" after a pronoun a verb acts on, which is its own: "taps it all round".)
        if ((sw_low == "all" || sw_low == "both") && sw > 1 &&
            (p.words[static_cast<std::size_t>(sw) - 1].low == "it" ||
             p.words[static_cast<std::size_t>(sw) - 1].low == "them"))
            inner = true;
        if (inner) continue;
        std::vector<int> parts = conjuncts(sw);
        if (parts.empty()) continue;
        int start = phrase_start(parts.front());
        // "a ewe whose own lamb died": the clause's word may be the subject's own determiner.
        const std::string& first_word = p.words[static_cast<std::size_t>(start)].low;
        std::string opener =
            start < parts.front() && is_subordinator(first_word) ? first_word : clause_opener(p, start);
        // ("worn smooth where feet have rested": a subordinator the grammar left unlinked, inside what it
        // took for the subject's phrase, still opens its clause.)
        // (Or right before that phrase: "[when] the truck roars, the chamois turn".)
        for (int w = parts.front() - 1; opener.empty() && w >= start - 1 && w > 0; --w)
            if (p.words[static_cast<std::size_t>(w)].tag == "null" &&
                is_subordinator(p.words[static_cast<std::size_t>(w)].low))
                opener = p.words[static_cast<std::size_t>(w)].low;
        if (opener == "like" || opener == "the way") continue;
        // ("listening to the sound it makes", "in the same neat hand her father taught her": a clause said of
        // a noun with no word to open it is as one "that" opens.)
        // (Past a verb of the sentence's own, of a noun that is no time: not "Just before noon a lookout
        // blows a horn".)
        if (opener.empty() && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                if (k.label.rfind("Rn", 0) != 0 || k.r != parts.front() || k.l < 2) return false;
                const Word& noun = p.words[static_cast<std::size_t>(k.l)];
                return noun_tag(noun) && !is_a(noun.low, "time period") && !is_a(noun.low, "time unit") &&
                       std::any_of(p.words.begin() + 1, p.words.begin() + k.l,
                                   [](const Word& w) { return verb_tag(w); });
            }))
            opener = "that";
        if (!opener.empty()) {
            // A subordinate clause's subject is no answer, but a pronoun after it may mean it ("when a bee
            // finds a patch of flowers, she dances").
            for (int part : parts) {
                const std::string& said = p.words[static_cast<std::size_t>(part)].low;
                Subject s;
                s.word = part;
                s.subordinate = true;
                if (int pn = pronoun_number(said)) {
                    s.pronoun = pn;
                    s.pron = said;
                } else if (is_quantifier(said) && links_of(p, part, "M", false).empty()) {
                    s.pronoun = 2;
                    s.head_number = said == "one" || said == "each" ? 1 : 2;
                } else if (int ni = f.noun_at[static_cast<std::size_t>(part)]; ni >= 0) {
                    s.noun = ni;
                } else {
                    continue;
                }
                f.subjects.push_back(s);
            }
            continue;
        }
        // "There are jugs and bowls": each of the things "and" joins after the verb.
        int joined_at = sw;
        // "Inside are a hammer, a fork and a torch": a subject after its verb, linked to the first of the
        // things listed, not to the list.
        if (parts.size() == 1 && sw > verb) {
            int list = sw;
            for (bool up = true; up;) {
                up = false;
                for (int c : links_of(p, list, "SJl", false))
                    if (p.words[static_cast<std::size_t>(c)].tag.rfind("j", 0) == 0) {
                        list = c;
                        up = true;
                        break;
                    }
            }
            if (list != sw) {
                parts = conjuncts(list);
                joined_at = list;
            }
        }
        // (So where the grammar took a noun of the place said first for the subject, and "there" for a
        // word of where: "Down a lane ..., where the street bends, there is a small shop".)
        const auto there_after_place = [&](int part) {
            return part < verb - 1 && verb >= 3 &&
                   p.words[static_cast<std::size_t>(verb) - 1].low == "there" &&
                   p.words[static_cast<std::size_t>(verb) - 2].low == "," &&
                   is_copula(p.words[static_cast<std::size_t>(verb)].low);
        };
        if (parts.size() == 1 && (p.words[static_cast<std::size_t>(parts.front())].low == "there" ||
                                  there_after_place(parts.front())))
            for (int o : links_of(p, verb, "O", false)) {
                if (p.words[static_cast<std::size_t>(o)].tag.rfind("j", 0) == 0) {
                    parts = conjuncts(o);
                    joined_at = o;
                    // (Not those "with" leads, which the first has: "a small shop with a green door and a
                    // window full of clocks".)
                    for (std::size_t k = 1; k < parts.size(); ++k)
                        if (const auto with =
                                std::find_if(p.words.begin() + parts[k - 1] + 1, p.words.begin() + parts[k],
                                             [](const Word& x) { return x.low == "with" || x.low == ","; });
                            with != p.words.begin() + parts[k] && with->low == "with") {
                            parts.resize(k);
                            break;
                        }
                }
                break;
            }
        int shared_possessive = 0;
        for (int part : parts) {
            Subject s;
            s.word = part;
            if (parts.size() > 1) s.joined = joined_at;
            const Word& w = p.words[static_cast<std::size_t>(part)];
            // ", and inside it sits the harbour master": a pronoun right after a word of place is what the
            // place is said of, and the thing after the verb the subject.
            const bool place_of_it = part > 1 && (w.low == "it" || w.low == "them") &&
                                     is_place_preposition(p.words[static_cast<std::size_t>(part) - 1].low) &&
                                     !links_of(p, verb, "O", false).empty();
            // "The first to arrive is Ravi, a retired driver": the one the copula names after it.
            // (Or with no "the", where the grammar takes "to" for the subject: "First to arrive is Albert".)
            const bool first_to = part >= 1 && is_copula(p.words[static_cast<std::size_t>(verb)].low) &&
                                  !links_of(p, verb, "O", false).empty() &&
                                  ((part > 1 && (w.low == "first" || w.low == "last") &&
                                    p.words[static_cast<std::size_t>(part) - 1].low == "the" &&
                                    static_cast<std::size_t>(part) + 1 < nw &&
                                    p.words[static_cast<std::size_t>(part) + 1].low == "to") ||
                                   (w.low == "to" && part >= 2 &&
                                    (p.words[static_cast<std::size_t>(part) - 1].low == "first" ||
                                     p.words[static_cast<std::size_t>(part) - 1].low == "last")));
            // "Machine number five will not start": the thing its number is said of.
            if (w.low == "number" && part > 1 && !links_of(p, part, "NM", false).empty())
                for (int m : links_of(p, part, "AN", true))
                    if (const int mi = f.noun_at[static_cast<std::size_t>(m)];
                        mi >= 0 && f.nouns[static_cast<std::size_t>(mi)].film) {
                        s.word = m;
                        f.nouns[static_cast<std::size_t>(mi)].modifier = false;
                    }
            // "Number nine is the oldest tram": a number said alone is what the copula names.
            const bool number_named = w.low == "number" && s.word == part &&
                                      !links_of(p, part, "NM", false).empty() &&
                                      is_copula(p.words[static_cast<std::size_t>(verb)].low) &&
                                      !links_of(p, verb, "O", false).empty();
            const bool there = w.low == "there" || there_after_place(part);
            if (there || place_of_it || first_to || number_named) {
                // "There is a heron on the bank": the thing after the verb.
                // (After its helping verbs: "there has been a mill here", "there used to be a forge".)
                int said = verb;
                for (int step = 0; step < 3 && links_of(p, said, "O", false).empty(); ++step) {
                    int next = -1;
                    for (const char* l : {"PP", "I", "TO"})
                        for (int v : links_of(p, said, l, false))
                            if (v > said) next = v;
                    if (next < 0) break;
                    said = next;
                }
                for (int o : links_of(p, said, "O", false)) {
                    s.word = o;
                    break;
                }
                if (s.word == part) continue;
                // ("There is no shade anywhere": none of it, nothing to film.)
                if (there && std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                        return k.r == s.word && k.label.rfind("D", 0) == 0 &&
                               p.words[static_cast<std::size_t>(k.l)].low == "no";
                    }))
                    continue;
            } else if (w.tag == "g" && is_copula(p.words[static_cast<std::size_t>(verb)].low)) {
                // "Guarding the camp is a great black mastiff": the thing the copula names, where it is one
                // to film ("walking is good exercise" names none).
                for (int o : links_of(p, verb, "O", false))
                    if (const int oi = f.noun_at[static_cast<std::size_t>(o)];
                        oi >= 0 && f.nouns[static_cast<std::size_t>(oi)].film) {
                        s.word = o;
                        break;
                    }
                if (s.word == part) continue;
            } else if (int pn = pronoun_number(w.low == "them" ? "they" : w.low)) {
                // ("Most of them are collies": the grammar's subject is "them".)
                s.pronoun = pn;
                s.pron = w.low;
                // "Is it not strange that ...", "it is a wonder that ...": the "it" the grammar reads as
                // holding the place of a clause after.
                // (With that clause: "it seems to like the sun" is said of a thing.)
                const auto linked = [&](const char* label, bool on_it) {
                    return std::any_of(p.links.begin(), p.links.end(), [&](const Link& k) {
                        return k.label.rfind(label, 0) == 0 &&
                               (on_it ? k.l == part || k.r == part : k.l > part);
                    });
                };
                // (Not a likeness the grammar read as such a clause: "it is as thick as a wrist and as long
                // as two pitches laid end to end".)
                const bool likeness_after = static_cast<std::size_t>(part) + 3 < nw &&
                                            p.words[static_cast<std::size_t>(part) + 2].low == "as" &&
                                            adjective(p.words[static_cast<std::size_t>(part) + 3].low);
                // (Nor one of how big a thing is, which the clause after says: "it is so long that a man at
                // one end cannot see the other".)
                const bool how_big = static_cast<std::size_t>(part) + 4 < nw &&
                                     is_copula(p.words[static_cast<std::size_t>(part) + 1].low) &&
                                     (p.words[static_cast<std::size_t>(part) + 2].low == "so" ||
                                      p.words[static_cast<std::size_t>(part) + 2].low == "too") &&
                                     of_a_measure(p.words[static_cast<std::size_t>(part) + 3].low);
                if (w.low == "it" && linked("SF", true) && linked("TH", false) && !likeness_after && !how_big)
                    s.expletive = true;
                // "What a day it has been!": the "it" of an exclamation is what it names first, where that is
                // nothing one films.
                if (w.low == "it" && part >= 3 && p.words[1].low == "what" &&
                    (p.words[2].low == "a" || p.words[2].low == "an"))
                    for (int named = 3; named < part; ++named)
                        if (noun_tag(p.words[static_cast<std::size_t>(named)])) {
                            s.expletive = !look_up(p.words[static_cast<std::size_t>(named)].low).filmable;
                            break;
                        }
                // "Tomorrow it all begins again", "it will all begin again": everything, nothing one films.
                if (w.low == "it" && static_cast<std::size_t>(part) + 2 < nw) {
                    std::size_t all = static_cast<std::size_t>(part) + 1;
                    if ((is_helping_verb(p.words[all].low) || is_modal(p.words[all].low)) && all + 2 < nw)
                        ++all;
                    if (p.words[all].low == "all" && verb_tag(p.words[all + 1])) s.expletive = true;
                }
                // "It is raining", "it has been snowing since noon": the weather's own verb.
                for (std::size_t c = static_cast<std::size_t>(part) + 1;
                     w.low == "it" && c < nw && c <= static_cast<std::size_t>(part) + 4; ++c) {
                    if (is_boundary_mark(p.words[c].low)) break;
                    if (verb_tag(p.words[c]) && weather_verb(p.words[c].low)) s.expletive = true;
                }
                // "It takes an hour to climb", "it took him three tries to start it": how long or how much a
                // deed costs, the "it" standing for the deed. ("It takes the crust away to hide it" is a
                // thing's.)
                if (w.low == "it" && !s.expletive)
                    s.expletive = takes_to_do(p.words, static_cast<std::size_t>(part) + 1);
                // "It is cold up here", "inside, it is calm and quiet": how a place is, said of the
                // place.
                auto a_place_word = [&](std::size_t at) {
                    if (at >= nw) return false;
                    const std::string& h = p.words[at].low;
                    const std::string next = at + 1 < nw ? p.words[at + 1].low : "";
                    return h == "here" || h == "outside" || h == "inside" || h == "indoors" ||
                           h == "outdoors" ||
                           ((h == "up" || h == "down" || h == "in" || h == "out" || h == "over") &&
                            (next == "here" || next == "there"));
                };
                // (Or a phrase of where that the "it" follows straight: "In the basket it is very quiet".)
                const bool place_phrase_first =
                    part >= 3 && opens_a_place(p.words[1].low) &&
                    std::none_of(p.words.begin() + 2, p.words.begin() + part,
                                 [](const Word& x) { return verb_tag(x) || is_subordinator(x.low); });
                const bool place_first =
                    part > 0 && ((a_place_word(1) && (p.words[2].low == "," || p.words[3].low == ",")) ||
                                 place_phrase_first);
                auto of_the_place = [&](int a) {
                    const std::string& adj = p.words[static_cast<std::size_t>(a)].low;
                    std::size_t after = static_cast<std::size_t>(a) + 1;
                    // ("It is cool and grey": the weather's word and another, of the day.)
                    bool two_of_the_day = false;
                    if (after + 1 < nw && p.words[after].low == "and" && adjective(p.words[after + 1].low)) {
                        const std::string& other = p.words[after + 1].low;
                        two_of_the_day = (of_the_weather(adj) || of_the_surroundings(adj)) &&
                                         (of_the_weather(other) || of_the_surroundings(other) ||
                                          other == "grey" || other == "gray");
                        after += 2;
                    }
                    const std::string then = after < nw ? p.words[after].low : "";
                    return of_the_surroundings(adj) || place_first || a_place_word(after) || two_of_the_day ||
                           (of_the_weather(adj) && (then == "now" || then == "today" || then == "tonight"));
                };
                if (w.low == "it")
                    // "It is high summer", "it has been a long dry summer": a copula and a noun of nothing
                    // one can film.
                    for (std::size_t c = static_cast<std::size_t>(part) + 1; c < nw && c <= static_cast<std::size_t>(part) + 4; ++c) {
                        if (is_boundary_mark(p.words[c].low)) break;
                        if (!is_copula(p.words[c].low)) continue;
                        // ("It is slow work, and hard on the back": the first of words joined.)
                        std::vector<int> objects;
                        for (int o : links_of(p, static_cast<int>(c), "O", false))
                            if (p.words[static_cast<std::size_t>(o)].tag.rfind("j", 0) == 0) {
                                const std::vector<int> joined = conjuncts(o);
                                if (!joined.empty()) objects.push_back(joined.front());
                            } else {
                                objects.push_back(o);
                            }
                        for (int o : objects)
                            if (int oi = f.noun_at[static_cast<std::size_t>(o)]; oi >= 0) {
                                const Noun& on = f.nouns[static_cast<std::size_t>(oi)];
                                // A bare word that is an adjective too is said as one ("it has been cold").
                                bool bare = links_of(p, o, "D", true).empty() && links_of(p, o, "A", true).empty();
                                // (Not a thing's part the lexicon files apart: "it is a long black hull".)
                                const Entry& oe = look_up(on.word);
                                // (Nor a word that says only that it is some thing: "it is a greedy old
                                // thing".)
                                // (Nor what it has been doing, read as a noun: "it has been fishing here",
                                // unlike the weather's "it has been raining".)
                                const std::string& ow = p.words[static_cast<std::size_t>(o)].low;
                                const bool doing = bare && ow.ends_with("ing") && verb_form(ow) &&
                                                   !weather_verb(ow) && !is_a(on.word, "time period");
                                if (on.known && !on.film && !(bare && adjective(on.word)) &&
                                    (oe.abstract || oe.natural) && on.word != "thing" &&
                                    on.word != "creature" && !doing)
                                    s.expletive = true;
                                // ("It is dark now": the grammar's noun is the light's adjective.)
                                if (bare && adjective(on.word) && of_the_place(o)) s.expletive = true;
                            }
                        // "It is the first Monday of March", "it is nearly midnight": a time, whatever the
                        // grammar made of the words before it.
                        for (std::size_t t = c + 1; t < nw && t <= c + 4; ++t) {
                            const std::string& tw = p.words[t].low;
                            // (Not a thing's own passive: "it was built a hundred years ago".)
                            if (t == c + 1 && p.words[t].tag == "v-d") break;
                            // (A word of what sort before its noun; "it has been cold all night" says how the
                            // thing is.)
                            // ("It is a little after five", "it is just gone six": how near the hour.)
                            if ((tw == "after" || tw == "past" || tw == "gone" || tw == "before") &&
                                t + 1 < nw && number_word(p.words[t + 1].low)) {
                                s.expletive = true;
                                break;
                            }
                            if (is_determiner(tw) || (adverb(tw) && !known_noun(tw)) || tw == "first" ||
                                tw == "last" || tw == "little" ||
                                (adjective(tw) && more_adjective_than_noun(tw) && t + 1 < nw &&
                                 !(number_word(tw) &&
                                   (p.words[t + 1].low == "in" || p.words[t + 1].low == "at")) &&
                                 known_noun(p.words[t + 1].low)))
                                continue;
                            // (Not a word said more as an adjective, some rare sense of it a time: "it is
                            // full of water" is no full moon.)
                            // (Nor an age: "it is only a few hours old" is the pup's.)
                            if (known_noun(tw) && !more_adjective_than_noun(tw) &&
                                (is_a(tw, "time period") || is_a(tw, "clock time")) &&
                                !(t + 1 < nw && p.words[t + 1].low == "old"))
                                s.expletive = true;
                            // (Or the clock's: "It is five o'clock", "it is half past six".)
                            const std::string next = t + 1 < nw ? p.words[t + 1].low : "";
                            // ("It is six in the evening", "it is ten at night".)
                            const auto time_after = [&] {
                                for (std::size_t a = t + 2; a < nw && a <= t + 3; ++a)
                                    if (known_noun(p.words[a].low) && is_a(p.words[a].low, "time period"))
                                        return true;
                                return false;
                            };
                            if ((number_word(tw) && next == "o'clock") ||
                                (number_word(tw) && (next == "in" || next == "at") && time_after()) ||
                                ((tw == "half" || tw == "quarter" || number_word(tw)) &&
                                 (next == "past" || next == "to") && t + 2 < nw &&
                                 number_word(p.words[t + 2].low)))
                                s.expletive = true;
                            break;
                        }
                        // "It is dark outside", "it was late": the place's light or hour, not a thing's.
                        // (Not a likeness: "it is as bright as a jewel" is said of a thing.)
                        // (The grammar may read such a word as one of how: "it is cold up here", "calm and
                        // quiet".)
                        std::vector<int> how = links_of(p, static_cast<int>(c), "Pa", false);
                        // (Two of them joined: "it is cool and grey", the first.)
                        for (int& a : how)
                            for (int l : links_of(p, a, "AJla", true)) a = l;
                        std::vector<int> how_links = links_of(p, static_cast<int>(c), "MVa", false);
                        // ("it is calm and quiet" read as a verb, "calm", and another.)
                        for (int a : links_of(p, static_cast<int>(c), "I", false)) how_links.push_back(a);
                        for (int a : how_links) {
                            for (int l : links_of(p, a, "VJl", true)) a = l;
                            for (int l : links_of(p, a, "AJla", true)) a = l;
                            // (An adverb too right after the copula: "it is early on a grey morning".)
                            if (adjective(p.words[static_cast<std::size_t>(a)].low) &&
                                (!adverb(p.words[static_cast<std::size_t>(a)].low) ||
                                 a == static_cast<int>(c) + 1))
                                how.push_back(a);
                        }
                        // ("It is getting cold now", "it is growing dark": the grammar's "getting" a noun.)
                        if (c + 2 < nw &&
                            (p.words[c + 1].low == "getting" || p.words[c + 1].low == "growing" ||
                             p.words[c + 1].low == "turning"))
                            how.push_back(static_cast<int>(c) + 2);
                        for (int a : how)
                            if (p.words[static_cast<std::size_t>(a) - 1].low != "as" &&
                                adjective(p.words[static_cast<std::size_t>(a)].low) && of_the_place(a))
                                s.expletive = true;
                    }
                f.subjects.push_back(s);
                continue;
            }
            int target = s.word;
            int of_them = -1;
            // "the youngest of them" (a noun's "of"), "most of them" (a quantifier's).
            std::vector<int> ofs = links_of(p, target, "M", false);
            for (int of : links_of(p, target, "OF", false)) ofs.push_back(of);
            for (int of : ofs)
                if (p.words[static_cast<std::size_t>(of)].low == "of")
                    for (int j : links_of(p, of, "J", false))
                        if (p.words[static_cast<std::size_t>(j)].low == "them" || p.words[static_cast<std::size_t>(j)].low == "us")
                            of_them = j;
            // ("There are more than sixty of them": how many, said against a number.)
            if (const auto t = static_cast<std::size_t>(target);
                of_them < 0 && t + 4 < p.words.size() &&
                (p.words[t].low == "more" || p.words[t].low == "fewer" || p.words[t].low == "less") &&
                p.words[t + 1].low == "than" && number_word(p.words[t + 2].low) &&
                p.words[t + 3].low == "of" && (p.words[t + 4].low == "them" || p.words[t + 4].low == "us"))
                of_them = static_cast<int>(t + 4);
            if (of_them >= 0) {
                // "The youngest of them", "the two of them": some of the ones said before.
                s.pronoun = 2;
                s.head_number = f.noun_at[static_cast<std::size_t>(target)] >= 0
                                    ? f.nouns[static_cast<std::size_t>(f.noun_at[static_cast<std::size_t>(target)])].number
                                    : 1;
                f.subjects.push_back(s);
                continue;
            }
            // "The oldest is a little carved king", "the biggest are as tall as a lamp post": one or some of
            // the ones said before.
            if (w.tag.rfind("a-s", 0) == 0 && part >= 2 &&
                is_definite(p.words[static_cast<std::size_t>(part) - 1].low)) {
                s.pronoun = 2;
                s.superlative = true;
                s.head_number =
                    std::any_of(p.links.begin(), p.links.end(),
                                [&](const Link& k) { return k.l == part && k.label.rfind("Ss", 0) == 0; })
                        ? 1
                        : 2;
                f.subjects.push_back(s);
                continue;
            }
            // ("Thirty are missing": a number alone is that many of the ones said before.)
            const bool number_alone = number_word(w.low) && static_cast<std::size_t>(part) + 1 < nw && [&] {
                const Word& next = p.words[static_cast<std::size_t>(part) + 1];
                return next.low == "of" || is_copula(next.low) || is_helping_verb(next.low) ||
                       (verb_tag(next) && !look_up(next.low).known);
            }();
            // ("Behind it come eleven more": that many more of the ones said before.)
            const bool more_of_them = w.low == "more" && part > 1 &&
                                      number_word(p.words[static_cast<std::size_t>(part) - 1].low) &&
                                      (static_cast<std::size_t>(part) + 1 >= nw ||
                                       p.words[static_cast<std::size_t>(part) + 1].low != "than");
            // (Some of a thing's own: "some of his trees" are trees, not him.)
            bool some_of = false;
            if (is_quantifier(w.low) || number_alone || more_of_them) {
                // "Some of them", "the youngest of them": what follows "of"; "each one" alone: the ones
                // said before.
                int of_what = -1;
                for (int of : ofs)
                    if (p.words[static_cast<std::size_t>(of)].low == "of")
                        for (int j : links_of(p, of, "J", false)) of_what = j;
                if (of_what < 0 || pronoun_number(p.words[static_cast<std::size_t>(of_what)].low) ||
                    p.words[static_cast<std::size_t>(of_what)].low == "them") {
                    // (More of the one said before, said as many: "the first lorry turns in ... eleven
                    // more".)
                    s.pronoun = more_of_them ? 1 : 2;
                    // ("The other watches it": the one of the two not said.)
                    s.head_number =
                        of_what < 0 && (w.low == "one" || w.low == "each" || w.low == "other") ? 1 : 2;
                    f.subjects.push_back(s);
                    continue;
                }
                target = of_what;
                some_of = true;
            }
            // "Its shell", "her eyes", "her dance": the owner the possessive stands for; "her granddaughter",
            // "their van" are things of their own.
            int held = f.noun_at[static_cast<std::size_t>(target)];
            // A sort so wide it only says how it stands to its owner ("its mate") is the owner's kind again.
            // (A word the script set a thing beside is that thing: "his float, a small electric cart".)
            // (So is a part's word read in a longer phrase that names someone: "her hired hand".)
            // (So is a group of people: "its crew, two sisters from the north, wave".)
            const Entry& held_entry = look_up(p.words[static_cast<std::size_t>(target)].low);
            // (Said with a possessive, and no sense of it a group of animals: not "their flock". A sort of
            // the biologists' is no such group: "his family".)
            const std::vector<int> owners_of = links_of(p, target, "D", true);
            const bool people_group =
                held >= 0 && social_group(held_entry) && !of_animal_groups(held_entry.kinds) &&
                std::find(held_entry.other_kinds.begin(), held_entry.other_kinds.end(), "animal group") ==
                    held_entry.other_kinds.end() &&
                std::any_of(owners_of.begin(), owners_of.end(), [&](int d) {
                    return possessive_number(p.words[static_cast<std::size_t>(d)].low) != 0;
                });
            if (people_group) {
                f.nouns[static_cast<std::size_t>(held)].film = true;
                f.nouns[static_cast<std::size_t>(held)].creature = true;
            }
            bool own_thing =
                people_group || (some_of && held >= 0) ||
                held >= 0 && f.nouns[static_cast<std::size_t>(held)].film &&
                    // (Nor one whose usual sense is a creature, some other a part: "Lucy's calf".)
                    // (Spectacles are worn as clothes are, though the lexicon files them as an instrument:
                    // "her glasses hang on a cord".)
                    ((!held_entry.part && !eyeglasses(held_entry)) || held_entry.creature ||
                     laid_over(held_entry) || made_of_a_part(f.nouns[static_cast<std::size_t>(held)].word) ||
                     set_beside.count(f.nouns[static_cast<std::size_t>(held)].word) ||
                     (f.nouns[static_cast<std::size_t>(held)].creature &&
                      f.nouns[static_cast<std::size_t>(held)].first <
                          f.nouns[static_cast<std::size_t>(held)].head)) &&
                    !held_entry.wide_animal;
            // "Her flock of Welsh ewes": a group or a measure of creatures is those creatures, read below,
            // not the owner.
            if (!own_thing && held >= 0 && !f.nouns[static_cast<std::size_t>(held)].film &&
                (held_entry.group || held_entry.measure) && static_cast<std::size_t>(target) + 2 < nw &&
                p.words[static_cast<std::size_t>(target) + 1].low == "of")
                for (std::size_t k = static_cast<std::size_t>(target) + 2;
                     k < nw && k <= static_cast<std::size_t>(target) + 5; ++k)
                    if (const int ni = f.noun_at[k]; ni >= 0) {
                        own_thing = f.nouns[static_cast<std::size_t>(ni)].film &&
                                    f.nouns[static_cast<std::size_t>(ni)].creature;
                        break;
                    }
            if (const std::vector<int> det = links_of(p, target, "D", true);
                held >= 0 && !own_thing && !det.empty() &&
                possessive_number(p.words[static_cast<std::size_t>(det.front())].low)) {
                // "Their scent drifts", "their long shadows stretch": what is sensed of them is none of them.
                // (But a sound that is the owner's own power, "her voice", is the owner speaking.)
                if (sensed_of_a_thing(held_entry) && !a_power_of_the_body(held_entry)) continue;
                // "His pumpkin is huge", "her apples are ripe": a plant someone grows, or what it gives, is
                // the place, as any plant is, not its grower.
                if (!held_entry.filmable && !held_entry.creature &&
                    std::ranges::any_of(held_entry.kinds, [](const std::string& k) {
                        return k == "plant" || k == "produce" || k == "plant part" || k == "fodder";
                    }))
                    continue;
            }
            bool by_possessive = false;
            for (int d : links_of(p, target, "D", true))
                if (int pn = possessive_number(p.words[static_cast<std::size_t>(d)].low); pn && !own_thing) {
                    s.pronoun = pn;
                    s.pron = p.words[static_cast<std::size_t>(d)].low;
                    by_possessive = true;
                }
            // "their children and grandchildren": the first one's owner is the others' too.
            if (!by_possessive && shared_possessive && !own_thing && links_of(p, target, "D", true).empty()) {
                s.pronoun = shared_possessive;
                by_possessive = true;
            }
            if (by_possessive) {
                shared_possessive = s.pronoun;
                if (int at = f.noun_at[static_cast<std::size_t>(target)]; at >= 0)
                    s.head_number = f.nouns[static_cast<std::size_t>(at)].number;
                subject_owners.insert(target);
                f.subjects.push_back(s);
                continue;
            }
            // "The buffalo's horns": the owner; "the farmer's son": the son.
            const int owned_word = target;
            if (!own_thing) {
                for (int d : links_of(p, target, "D", true))
                    for (int o : links_of(p, d, "YS", true)) target = o;
                for (int d : links_of(p, target, "D", true))
                    for (int o : links_of(p, d, "YP", true)) target = o;
            }
            // (The verb's number is that of what the owner has.)
            const bool owners_things = target != owned_word;
            int said_as = target;
            target = through_of(target, 0);
            // "A pile of boots, coats and hats lies by the door": a heap of things listed is each of them.
            std::vector<int> listed;
            // (Not a thing of its own said of them: "old drawings of saints, ships and lions"; nor what is
            // smelt or heard of them, "the smell of sheep and wet wool".)
            if (target == said_as && f.noun_at[static_cast<std::size_t>(target)] >= 0 &&
                !f.nouns[static_cast<std::size_t>(f.noun_at[static_cast<std::size_t>(target)])].film &&
                !look_up(p.words[static_cast<std::size_t>(target)].low).filmable &&
                !sensed_in_some_sense(look_up(p.words[static_cast<std::size_t>(target)].low)))
                for (int j : of_what(target))
                    if (p.words[static_cast<std::size_t>(j)].tag.rfind("j", 0) == 0)
                        for (int c : conjuncts(j))
                            // (Things, not stuffs: "pieces of leather, metal and wool".)
                            if (const int ci = f.noun_at[static_cast<std::size_t>(c)];
                                ci >= 0 && f.nouns[static_cast<std::size_t>(ci)].film &&
                                !look_up(p.words[static_cast<std::size_t>(c)].low).mass)
                                listed.push_back(c);
            if (listed.size() > 1) {
                target = listed.front();
                s.joined = said_as;
            } else {
                listed.clear();
            }
            // "A dozen wooden houses stand": a number the grammar made the subject, its thing after it.
            if (f.noun_at[static_cast<std::size_t>(target)] < 0 &&
                p.words[static_cast<std::size_t>(target)].tag.empty() &&
                !pronoun_number(p.words[static_cast<std::size_t>(target)].low))
                for (std::size_t k = static_cast<std::size_t>(target) + 1;
                     k < p.words.size() && k <= static_cast<std::size_t>(target) + 3; ++k) {
                    if (f.noun_at[k] >= 0) {
                        target = static_cast<int>(k);
                        break;
                    }
                    if (p.words[k].tag.rfind("a", 0) != 0) break;
                }
            // "First in the queue is a narrowboat": an order said first as the subject, the thing after the
            // verb.
            // (Or after the first of the verbs "and" or a comma joins: "is a narrowboat, painted green".)
            if (f.noun_at[static_cast<std::size_t>(target)] < 0 &&
                p.words[static_cast<std::size_t>(target)].tag == "ord") {
                std::vector<int> verbs = links_of(p, verb, "VJl", true);
                verbs.insert(verbs.begin(), verb);
                for (std::size_t v = 0; v < verbs.size() && f.noun_at[static_cast<std::size_t>(target)] < 0;
                     ++v)
                    for (int o : links_of(p, verbs[v], "O", false))
                        if (f.noun_at[static_cast<std::size_t>(o)] >= 0) {
                            target = o;
                            break;
                        }
            }
            // "A shoal of archerfish": many of them, whatever the word's own form.
            if (target != said_as)
                if (int ti = f.noun_at[static_cast<std::size_t>(target)]; ti >= 0) f.nouns[static_cast<std::size_t>(ti)].number = 2;
            s.word = target;
            s.noun = f.noun_at[static_cast<std::size_t>(target)];
            // "A handful of people cross", "a small herd of chamois picks its way": a measure or a group of
            // things one can film is those things.
            if (s.noun >= 0) {
                const Noun& head = f.nouns[static_cast<std::size_t>(s.noun)];
                const Entry& he = look_up(p.words[static_cast<std::size_t>(head.head)].low);
                if (!head.film && (he.measure || he.group) &&
                    static_cast<std::size_t>(head.head) + 2 < p.words.size() &&
                    p.words[static_cast<std::size_t>(head.head) + 1].low == "of" && !place_by_name(head.head))
                    for (std::size_t k = static_cast<std::size_t>(head.head) + 2;
                         k < p.words.size() && k <= static_cast<std::size_t>(head.head) + 5; ++k) {
                        const int ni = f.noun_at[k];
                        if (ni < 0) continue;
                        const Noun& of = f.nouns[static_cast<std::size_t>(ni)];
                        if (of.film && !of.idle && (of.creature || !of.known)) {
                            s.noun = ni;
                            s.word = of.head;
                        }
                        break;
                    }
            }
            if (s.noun >= 0) {
                Noun& n = f.nouns[static_cast<std::size_t>(s.noun)];
                if (n.figurative) idiom_clause = phrase_start(n.first);
                for (int d : links_of(p, n.first, "D", true))
                    if (is_definite(p.words[static_cast<std::size_t>(d)].low)) s.kind_word = n.known;
                if (n.first == n.head)
                    for (int d : links_of(p, n.head, "D", true))
                        if (is_definite(p.words[static_cast<std::size_t>(d)].low)) s.kind_word = n.known;
                // "The children of the village": ones the words say apart, not those said before.
                // (Not "of" how many they are: "the crew of five".)
                const auto of_how_many = [&](int of) {
                    const std::size_t at = static_cast<std::size_t>(of) + 1;
                    return at < nw && number_word(p.words[at].low) && (at + 1 >= nw || f.noun_at[at + 1] < 0);
                };
                for (int of : links_of(p, n.head, "M", false))
                    if (p.words[static_cast<std::size_t>(of)].low == "of" && !of_how_many(of))
                        s.kind_word = false;
                if (s.kind_word) {
                    // "The males", "the young": a sort of animal so wide it means the creatures said before;
                    // "the whole flock": a group of them.
                    const Entry& e = look_up(p.words[static_cast<std::size_t>(n.head)].low);
                    // (Not a word whose usual sense is a person: "the mate" of a boat is her officer.)
                    const bool person_first = std::find(e.kinds.begin(), e.kinds.end(), "person") != e.kinds.end();
                    if ((e.wide_animal && !person_first) ||
                        (e.group && !e.creature && !n.film && gathers_creatures(e)))
                        s.group = true;
                } else if (const std::vector<int> said_after = links_of(p, n.head, "M", false);
                           p.words[static_cast<std::size_t>(n.head)].low == "pair" &&
                           std::none_of(said_after.begin(), said_after.end(), [&](int o) {
                               return p.words[static_cast<std::size_t>(o)].low == "of";
                           })) {
                    // "Each pair digs its own tunnel": a pair of the creatures said before.
                    s.group = true;
                } else if (!n.film && social_group(look_up(p.words[static_cast<std::size_t>(n.head)].low))) {
                    // "A young couple from a farm are buying": a group of people said anew, not "of" whom.
                    const std::vector<int> ofs = links_of(p, n.head, "M", false);
                    if (std::none_of(ofs.begin(), ofs.end(), [&](int o) {
                            return p.words[static_cast<std::size_t>(o)].low == "of" && !of_how_many(o);
                        }))
                        s.group = true;
                }
                if (n.number == 1 && p.words[static_cast<std::size_t>(verb)].low.size() > 0) {
                    // "The herring are silver": a word the same in both numbers, said with a plural verb
                    // (the grammar may read it uncounted).
                    // (Not an owner, whose things the verb's number counts: "Dylan's hands are cold".)
                    const std::string& vw = p.words[static_cast<std::size_t>(verb)].low;
                    if ((vw == "are" || vw == "were") && !owners_things) n.number = 2;
                    for (const Link& k : p.links)
                        if ((k.l == target && k.r == verb) || (k.r == target && k.l == verb))
                            if (k.label.rfind("Sp", 0) == 0 || k.label.rfind("SIp", 0) == 0) n.number = 2;
                }
            }
            // A copula's complement names the same thing: "it is a slim black bird".
            if (is_copula(p.words[static_cast<std::size_t>(verb)].low))
                for (int o : links_of(p, verb, "O", false)) {
                    int oi = f.noun_at[static_cast<std::size_t>(o)];
                    if (oi >= 0) f.complements.push_back({static_cast<int>(f.subjects.size()), oi});
                }
            f.subjects.push_back(s);
            for (std::size_t l = 1; l < listed.size(); ++l) {
                Subject also = s;
                also.word = listed[l];
                also.noun = f.noun_at[static_cast<std::size_t>(listed[l])];
                f.subjects.push_back(also);
            }
        }
        // Complements after pronoun subjects too.
        if (!f.subjects.empty() && f.subjects.back().pronoun && is_copula(p.words[static_cast<std::size_t>(verb)].low))
            for (int o : links_of(p, verb, "O", false)) {
                int oi = f.noun_at[static_cast<std::size_t>(o)];
                if (oi >= 0) f.complements.push_back({static_cast<int>(f.subjects.size()) - 1, oi});
            }
    }
    if (idiom_clause >= 0) {
        // A saying names nothing of the film: every noun of its clause is idle.
        std::size_t end = static_cast<std::size_t>(idiom_clause);
        while (end < nw && !is_boundary_mark(p.words[end].low) && p.words[end].tag != "ij") ++end;
        for (Noun& n : f.nouns)
            if (n.head >= idiom_clause && static_cast<std::size_t>(n.head) < end) n.idle = true;
        std::vector<Subject> kept;
        std::map<int, int> moved;
        for (std::size_t k = 0; k < f.subjects.size(); ++k) {
            const Subject& s = f.subjects[k];
            if (s.noun >= 0 && f.nouns[static_cast<std::size_t>(s.noun)].idle) continue;
            if (s.pronoun && s.word >= idiom_clause && static_cast<std::size_t>(s.word) < end) continue;
            moved[static_cast<int>(k)] = static_cast<int>(kept.size());
            kept.push_back(s);
        }
        std::vector<std::pair<int, int>> complements;
        for (auto [sk, ni] : f.complements)
            if (moved.count(sk)) complements.push_back({moved[sk], ni});
        f.subjects = std::move(kept);
        f.complements = std::move(complements);
    }
    for (const Noun& n : f.nouns)
        if (n.idle && n.film && n.known && std::find(f.idle.begin(), f.idle.end(), n.word) == f.idle.end())
            f.idle.push_back(n.word);
    // A sentence the grammar could not link around its first word still has that word's pronoun as the
    // subject when it opens the sentence ("They work bent over, ...").
    if (nw > 1 && pronoun_number(p.words[1].low) &&
        std::none_of(f.subjects.begin(), f.subjects.end(), [](const Subject& s) { return !s.subordinate; })) {
        Subject s;
        s.word = 1;
        s.pronoun = pronoun_number(p.words[1].low);
        s.pron = p.words[1].low;
        f.subjects.insert(f.subjects.begin(), s);
        for (auto& c : f.complements) ++c.first;
    }
    if (is_title(text)) {
        // A title names the film's place or theme: it is about no thing, and no pronoun goes back to it.
        f.subjects.clear();
        f.complements.clear();
        f.title = true;
    }
    for (std::size_t i = 1; i < nw; ++i)
        if (possessive_number(p.words[i].low)) {
            bool taken = false;
            for (int h : links_of(p, static_cast<int>(i), "D", false)) taken = taken || subject_owners.count(h);
            if (!taken && clause_opener(p, static_cast<int>(i)) != "like")
                f.possessives.push_back({static_cast<int>(i), p.words[i].low});
        }
    return f;
}

// A figure of one ("the puppet", "a scarecrow"): what English may call "he" or "she" as it would the one.
bool figure_of_one(const std::string& w) {
    const std::vector<std::string>& k = look_up(w).kinds;
    return std::any_of(k.begin(), k.end(), [](const std::string& x) {
        // (Or of a spiritual being, which a figure shows: "the saint ... his face".)
        return x == "figure" || x == "effigy" || x == "sculpture" || x == "spiritual being";
    });
}

// A vessel or a vehicle: what English may call "she".
// ("the engine": a locomotive in some sense of it.)
bool ridden(const std::string& w) {
    const auto carries = [](const std::vector<std::string>& k) {
        return std::find_if(k.begin(), k.end(), [](const std::string& x) {
                   return x == "vehicle" || x == "craft";  // (not "vessel", which is a bowl too)
               }) != k.end();
    };
    return carries(look_up(w).kinds) || carries(look_up(w).other_kinds);
}

// ---- the script ---------------------------------------------------------------------------------------

// A thing a sentence mentions, as a later pronoun may find it.
struct Mention {
    std::string word;
    int number = 1;
    bool film = false;
    bool person = false;
    bool about = false;  // what the sentence is about
    bool main = false;   // the main subject, filmable or not
    bool focus = false;  // a possessive said of it ("from its muzzle"): still the thing spoken of
    bool sub = false;    // the subject of a clause led by "when", "where", ...
    bool object = false; // named, but not as a subject
    bool creature = false;  // an animal or a person: what "he" and "she" may mean
    std::vector<std::string> members;  // a group of things "and" joined: what a later "they" means
    int pos = 0;         // its word in the sentence
    int head_number = 0;
};

struct Resolved {
    std::string word;  // empty: nothing one can film
    long from = -1;
    std::vector<std::string> members;  // the things "they" means, when it means things "and" joined
};

}  // namespace

bool grammar_given_name(std::string_view written) {
    return given_name(std::string(written));
}

std::string about_text(const Sentence& sentence) {
    if (sentence.about.empty()) return std::string(NOTHING);
    std::string out;
    for (const std::string& a : sentence.about) {
        if (!out.empty()) out += JOIN;
        out += a;
    }
    return out;
}

// A word for a person that says nothing of what they do: a man, a girl, a neighbour.
bool plain_person(const std::string& w) {
    const std::vector<std::string>& k = look_up(w).kinds;
    static const std::set<std::string, std::less<>> plain_kinds{
        "male", "female", "adult", "juvenile", "child", "male child", "female child", "man", "woman"};
    // (A man or woman of a work the lexicon knows only by its last word is that work: "the decoyman".)
    const std::vector<std::string>& own = look_up(w).lemmas;
    const bool made_of_man = w.size() > 5 && (w.ends_with("man") || w.ends_with("men")) &&
                             std::find(own.begin(), own.end(), w) == own.end();
    if (!k.empty() && plain_kinds.count(k.front()) > 0) return !made_of_man;
    // ("his old friend Mikkel", "a neighbour": someone to someone, not what they do.)
    const bool agent = agent_ending(w) || w.ends_with("ess") || w.ends_with("ant") || w.ends_with("ent");
    return !k.empty() && k.front() == "person" && !agent;
}
// A word for someone by their work: a person, neither a plain man or woman nor kin ("cook", not "nephew").
bool work_word(const Entry& e) {
    return e.known && is_person_word(e.base) && !plain_person(e.base) && !kin(e);
}

// A sense of the word is a person ("fireman", though its usual one is a game); "lounge" has none.
bool some_sense_a_person(const std::string& w) {
    return is_person_word(w) || kinds_of_a_person(look_up(w).other_kinds);
}

// ---- names ----------------------------------------------------------------------------------------------

// The words a sentence writes with a capital after its first ("Martin", "Rob", "Nils"), as written.
std::vector<std::string> capitals_inside(const std::string& text) {
    static const kv::re::Pattern inside("(?<=[a-z,;] )([A-Z][a-z]+)\\b");
    std::vector<std::string> out;
    for (const auto& m : inside.finditer(text)) out.push_back(m.group(1));
    return out;
}

// A person, an animal or a made thing a script gives a name to ("the old farmer, Tom,", "his granddaughter
// Ellie", "an old collie called Meg", "the fireman, a young man called Dai,", "Luc, the young guide who ...")
// goes on being that thing wherever the name is said; the lexicon knows no names, or knows them as something
// else ("tom": a male cat). Each sentence is read with the names it binds left out and the ones bound before
// said as their thing ("Tom hitches his horses": "The farmer hitches his horses"). A name given to what a
// pronoun means ("He is a short man called Arthur") is said as that pronoun, or as the thing `settled` says
// the pronoun meant; `by_pronoun` gets the sentence that gave each such name, `people` the words for a
// person the script gave a name to, whatever the lexicon calls them ("the driver, an old man called Emrys").
// `ahead`: what each name is bound to by the end of the script, which a name said before the sentence that
// binds it is already ("Kofi rides on the trailer", three sentences before "he has been Nell's deckhand");
// `bound_out` gets that.
// A word of more or most of what sort ("steadier", "taller", "bigger", "smallest"): an adjective's
// comparative or superlative, no one's work.
bool more_of_a_sort(const std::string& w) {
    const std::size_t ending = w.ends_with("est") ? 3 : w.ends_with("er") ? 2 : 0;
    if (ending == 0 || w.size() < ending + 3) return false;
    const std::string stem = w.substr(0, w.size() - ending);
    if (adjective(stem) || adjective(stem + "e")) return true;
    if (stem.ends_with("i") && adjective(stem.substr(0, stem.size() - 1) + "y")) return true;
    return stem.size() > 2 && stem.back() == stem[stem.size() - 2] &&
           adjective(stem.substr(0, stem.size() - 1));
}

// A word made of a verb's for one who does its deed ("raker", "burner").
bool of_a_verb(const std::string& one) {
    return one.size() > 4 && one.ends_with("er") &&
           (verb_word(one.substr(0, one.size() - 1)) || verb_word(one.substr(0, one.size() - 2)));
}

std::vector<std::string> said_without_names_once(const std::vector<std::string>& sentences,
                                                 const std::map<std::string, std::string>& settled,
                                                 std::map<std::string, std::size_t>* by_pronoun,
                                                 std::set<std::string>* people,
                                                 const std::map<std::string, std::string>& ahead,
                                                 std::map<std::string, std::string>* bound_out) {
    // (A word the lexicon lacks in every part of speech is a noun of no known kind: "the cheesemaker,
    // Anna,".) (Nor is a word whose usual sense is no one, where another sense is a person: "the operator,
    // Owen,".)
    const auto nameable = [](const std::string& w) {
        const Entry& e = look_up(w);
        // (Nor a word that says where or how: "Two plots along, Dylan,".)
        // (A verb's word for one who does it may be the lexicon's verb alone: "Tom, the moulder,".)
        if (!e.known)
            return w.size() > 3 && letters(w) && (!verb_word(w) || (w.size() > 5 && w.ends_with("er"))) &&
                   !adjective(w) && !adverb(w) && !opens_a_place(w);
        // (Nor a time whose rarer sense is someone: "Late in the day, Tom Ashby, the farmer,".)
        if (is_a(w, "time period") || is_a(w, "time unit")) return false;
        return e.creature || e.filmable || some_sense_a_person(w);
    };
    // A word is a name where the lexicon has it as none, or only as one, or where the script writes it with a
    // capital inside a sentence ("Martin", "Rob", "Nils"), unless it is a time or a place ("December").
    std::set<std::string> capitalised;
    for (const std::string& s : sentences)
        if (!is_title(s))
            for (std::string& w : capitals_inside(s)) capitalised.insert(std::move(w));
    const std::set<std::string> written_inside = capitalised;
    for (const std::string& s : sentences) {
        if (is_title(s)) continue;
        // ("Jean Pollard pulls on her boots": a family name after the first.)
        // (And the first name before it, though the lexicon has it as a word: "Mei Lin has run the stall";
        // not a word of how or when before a name the script writes inside a sentence, "So Alastair".)
        if (auto m = kv::re::search("^([A-Z][a-z]+) ([A-Z][a-z]+(?:[A-Z][a-z]+)?) [a-z]", s)) {
            capitalised.insert(m->group(2));
            if (!kv::re::match("(?:Mrs|Mr|Miss|Ms|Dr|St)$", m->group(1)) &&
                !(adverb(lower_ascii(m->group(1))) && written_inside.count(m->group(2)) &&
                  !written_inside.count(m->group(1))))
                capitalised.insert(m->group(1));
        }
        // ("Pat and Malcolm climb": a given name that opens a sentence, joined to another name.)
        if (auto m = kv::re::search("^([A-Z][a-z]+) and ([A-Z][a-z]+) [a-z]", s);
            m && given_name(m->group(1)))
            capitalised.insert(m->group(1));
    }
    // The words the script writes in small letters ("the lock"), which a capitalised word after a name may be
    // the thing of: "Hollin Lock" is a lock.
    std::set<std::string> said_small;
    for (const std::string& s : sentences)
        for (std::string& w : kv::re::findall("\\b[a-z]+\\b", s)) said_small.insert(std::move(w));
    // "Dennis and June, a retired nurse,": a given name that is a month too, set beside a person's word, is
    // that person's wherever the script writes it.
    std::set<std::string> set_beside_a_person;
    {
        static const kv::re::Pattern beside(
            "\\b([A-Z][a-z]+), (?:an?|the|his|her|their|our) (?:[a-z-]+ ){0,3}?([a-z]+)[,.;]");
        for (const std::string& s : sentences)
            for (const auto& m : beside.finditer(s))
                if (given_name(m.group(1)) && is_a(lower_ascii(m.group(1)), "time period") &&
                    is_person_word(base_form(m.group(2))))
                    set_beside_a_person.insert(m.group(1));
    }
    // "Two plots down, Iris and her granddaughter": a given name the lexicon has as a plant or a thing,
    // written with a capital inside a sentence, is a person's wherever it is said ("Iris goes round at
    // dusk").
    if (people) {
        static const kv::re::Pattern after_the(R"(\b[Tt]he ([A-Z][a-z]+)\b)");
        std::set<std::string> of_things;
        for (const std::string& s : sentences)
            for (const auto& m : after_the.finditer(s)) of_things.insert(m.group(1));
        for (const std::string& w : capitalised) {
            const std::string low = lower_ascii(w);
            if (!given_name(w) || of_things.count(w) || !known_noun(low)) continue;
            const Entry& e = look_up(low);
            // (Nor a way, which a place's name ends in: "Mill Lane".)
            if (e.creature || (e.proper && (e.usual_proper || !e.abstract)) || is_a(low, "time period") ||
                is_a(low, "time unit") || is_a(low, "location") || is_a(low, "way"))
                continue;
            people->insert(e.base);
        }
    }
    const auto a_name = [&](const std::string& w) {
        const std::string low = lower_ascii(w);
        // (A day or a month, which the lexicon writes with a capital, is no one: "a grey Tuesday"; unless it
        // is a given name too, "April".)
        if (known_noun(low) && look_up(low).capital_only && is_a(low, "time period") && !given_name(w))
            return false;
        if (!known_noun(low) || look_up(low).proper) return true;
        // (A given name the lexicon has as a region is a name: "Maria".)
        return capitalised.count(w) > 0 && (!is_a(low, "time period") || set_beside_a_person.count(w)) &&
               (!is_a(low, "location") || given_name(w));
    };
    // A word said before a name as the work of whoever has it ("Farmer Giles", "Sergeant Lewis"), not a word
    // the lexicon writes only as a name ("Daniel Okafor"), nor one of a people ("Frank Dobbs").
    const auto work_title = [](const std::string& w) {
        const Entry& e = look_up(lower_ascii(w));
        return e.known && !e.usual_proper && !e.capital_only &&
               std::find(e.kinds.begin(), e.kinds.end(), "inhabitant") == e.kinds.end() &&
               is_person_word(e.base) && !plain_person(e.base) && !kin_tie(e.base);
    };
    // A word of where or when that may come before a name and is no given name ("Today", "Here",
    // "Meanwhile").
    // (A word of when that the grammar knows as a name too is that word before another name: "Soon Daniel";
    // or before one the script writes as a name inside a sentence where it never writes the word so: "So
    // Alastair and Iain take turns".)
    const auto when_before_a_name = [&capitalised](const std::string& w, const std::string& then) {
        const std::string low = lower_ascii(w);
        return (!given_name(w) && (adverb(low) || is_a(low, "time period"))) ||
               (adverb(low) && (given_name(then) || (capitalised.count(then) && !capitalised.count(w))));
    };
    // A word that may be a person's name ("They are the same few families": no name).
    const auto a_person_name = [&](const std::string& w) {
        const std::string low = lower_ascii(w);
        // (Nor a title: "Mrs Owen" is a woman of the name Owen.)
        // (Nor a helping verb that opens a question: "Does Elena slip again?", "Is Tom ready?")
        return !pronoun_number(low) && !is_determiner(low) && !is_subordinator(low) && !opens_a_place(low) &&
               !((is_helping_verb(low) || is_copula(low)) && !given_name(w)) &&
               (!adverb(low) || (given_name(w) && capitalised.count(w))) && !is_quantifier(low) &&
               !kv::re::match("(?:mrs|mr|miss|ms|dr)$", low) && !function_word(low) && a_name(w);
    };
    // A noun that names neither a creature nor a person ("biscuit"), which no word of its own sort is.
    // (Nor a word that opens a place or a clause, which the lexicon may have as a rare noun: "At his feet
    // lies Biscuit, an old brown dog".)
    const auto thing_word = [](const std::string& low) {
        // ("There is cod and haddock, a few big hake": the word of where is no thing's name.)
        return known_noun(low) && !pronoun_number(low) && !is_determiner(low) && !is_quantifier(low) &&
               !number_word(low) && !opens_a_place(low) && !is_subordinator(low) && !look_up(low).creature &&
               !some_sense_a_person(low) && low != "there" && low != "here";
    };
    // A thing given a name that only another sense makes a person is that person wherever it is said.
    // (Or one a made thing's word for a doer of a verb's deed names: "Ezra is the lime burner".)
    const auto as_person = [&](const std::string& w) {
        const Entry& e = look_up(w);
        if (people && e.known && !e.creature &&
            (some_sense_a_person(w) || (e.filmable && of_a_verb(e.base) && agent_ending(e.base))))
            people->insert(e.base);
        // (So is a word the lexicon lacks made for one who does a verb's deed: "the leggers".)
        else if (people && !e.known && w.size() > 5 && agent_ending(w) && nameable(w) && !more_of_a_sort(w))
            people->insert(w);
    };
    // "... works the skate sharpener. He is called Ferdie": "he" or "she" said next of one who does a verb's
    // deed, where that sentence names no one else, is a person, whatever the lexicon's senses say.
    for (std::size_t at = 1; people && at < sentences.size(); ++at) {
        if (!kv::re::search("^(?:He|She) [a-z]", sentences[at])) continue;
        const std::vector<std::string> before = kv::re::findall("[a-z]+", sentences[at - 1]);
        if (!capitals_inside(sentences[at - 1]).empty() ||
            std::any_of(before.begin(), before.end(), [](const std::string& w) {
                return look_up(w).known && is_person_word(look_up(w).base);
            }))
            continue;
        for (const std::string& w : before)
            if (const Entry& e = look_up(w); e.known && !e.creature && e.filmable && nameable(w) &&
                                             of_a_verb(e.base) && agent_ending(e.base))
                as_person(w);
    }
    struct Bound {
        std::string as;  // "the farmer", or "he" / "she"
        bool pronoun = false;
    };
    std::map<std::string, Bound> bound;
    std::map<std::string, std::string> full_names;  // "Mary Dunn" -> "Mary"
    std::vector<std::string> out;
    static const std::string NAME = "([A-Z][a-z]+)";
    // A family name may have a capital inside it ("MacLeod").
    static const std::string SURNAME = "[A-Z][a-z]+(?:[A-Z][a-z]+)?";
    // Where someone is from, said between them and their name: the place ("from the next valley").
    static const std::string FROM_WHERE =
        "(?:from|up|down|across|along|at|near|beyond|over|on|in) (?:the |his |her |their |an? )?(?:[a-z-]+ "
        "){0,2}?[A-Za-z]+(?:'s)?";
    // A sentence that opens with its subject and a copula ("Tom's deckhand is", "The collie was", "The
    // warden of the hut is", "The cook tonight is").
    // (A word of where or when may come first: "Here the farmer is a young woman called Bethan".)
    // (Or a clause of who it is after it: "The engineer who drives it is a woman called Nia"; or where it is:
    // "The oldest donkey at the sanctuary is".)
    static const std::string SUBJECT_IS =
        "^(?:(?:Here|There|Today|Tonight|Now),? )?(?:[Tt]he|[Hh]is|[Hh]er|[Tt]heir|[Ii]ts|[Oo]ur|(?:[Tt]he "
        ")?[A-Za-z]+'s) "
        "(?:[a-z-]+ )?(?!(?:here|there|today|tonight)\\b)([a-z]+) "
        "(?:of (?:the|this|that) (?:[a-z-]+ )?[a-z]+ (?:out |in )?|on [a-z]+ |(?:at|in|on) the [a-z]+ |here "
        "|there )?(?:who [a-z]+(?: "
        "(?!is\\b|was\\b)[a-z]+){0,3} )?"
        "(?:today |tonight |this [a-z]+ )?(?:is|was) ";
    // (The patterns that name no name found before are made once.)
    // (Or in a clause "and" joins: "There are five of them, and the master rigger is a small wiry woman
    // called Hannah".)
    static const kv::re::Pattern named_as("(?:^|, (?:and|but) )" + SUBJECT_IS.substr(1) +
                                          "(?:an?|the) (?:[a-z-]+,? )*?([a-z]+)(?: of [a-z]+)? "
                                          "(?:called|named) " +
                                          NAME + "\\b");
    static const kv::re::Pattern is_set_off(
        SUBJECT_IS + "(?:(?:an?|the|his|her|their) (?:[a-z]+'s )?|[A-Z][a-z]+'s )(?:[a-z-]+ )?([a-z]+)(,? " +
        NAME + ")(?:,|[.!?]$)");
    // (Or in a clause "and" joins: "..., and the boy is her nephew, Sion".)
    static const kv::re::Pattern and_is_set_off(
        ", and (?:the|his|her|their) (?:[a-z-]+ )?([a-z]+) (?:is|was) (?:(?:an?|the|his|her|their) "
        "(?:[a-z]+'s "
        ")?|[A-Z][a-z]+'s )(?:[a-z-]+ )?([a-z]+)(, " +
        NAME + ")(?:,|[.!?]$)");
    // ("The men are brothers, Huw and Gareth": many, and the names of each.)
    static const kv::re::Pattern are_set_off(
        "^(?:[Tt]he|[Hh]is|[Hh]er|[Tt]heir) (?:[a-z-]+ )?([a-z]+) (?:are|were) "
        "(?:(?:both|all) )?(?:[a-z-]+ )?([a-z]+)(, " +
        NAME + " and " + NAME + ")(?:,|[.!?]$)");
    // A clause that opens with its thing, its own or someone's ("The farm's old pony", "..., and the mule").
    static const std::string THE_THING =
        "(?:^|, and )(?:[Tt]he|[Hh]is|[Hh]er|[Ii]ts|[Tt]heir|[Oo]ur|(?:[Tt]he )?[A-Za-z]+'s) ";
    // ("The farm's old pony is called Biscuit": an owner's thing.)
    // ("..., and the mule is called Grigio": or a clause "and" joins.)
    // ("The man who runs the rink is called Oskar": or a clause of who it is after it.)
    static const kv::re::Pattern is_called(
        THE_THING +
        "(?:[a-z-]+ ){0,2}?([a-z]+) "
        "(?:here |there |(?:on|in|at) the [a-z]+ |who [a-z]+(?: (?!is\\b|was\\b)[a-z]+){0,3} )?(?:is|was) "
        "(?:called|named) " +
        NAME + "\\b");
    // ("The boy is Luca, from the farm": the name said for what it is.)
    static const kv::re::Pattern is_name(THE_THING + "(?:[a-z-]+ )?([a-z]+) (?:is|was) " + NAME +
                                         "(?:,| and |[.!?]$)");
    static const kv::re::Pattern two_words("\\b([a-z]+)(, " + NAME + " (" + SURNAME + ")),");
    // ("She is a guard dog, and her name is Bella": the one the sentence speaks of.)
    static const kv::re::Pattern names_are(
        "(?:^(?:His|Her|Its|Their)|, and (?:his|her|its|their)) names? "
        "(?:is|are|was|were) " +
        NAME + "(?: and " + NAME + ")?\\b");
    static const std::string BEFORE =
        "\\b(?:[Tt]he|[Aa]n?|[Hh]is|[Hh]er|[Tt]heir|[Oo]ur|[Mm]y|[Ii]ts|old|young|little|[a-z]+'s) ";
    const auto the = [](const std::string& w) {
        const Entry& e = look_up(w);
        return "the " + (e.known ? e.base : lower_ascii(w));
    };
    // The text ends with a word that opens a place ("At the foot of the hill, ...": "At ").
    // (Not a word of where that goes with the verb before it: "Lucia picks out the first alpaca, a young
    // white one called Snow".)
    const auto after_place_word = [](const std::string& text) {
        const auto m = kv::re::search("(?:([a-z]+) )?([A-Za-z]+) $", text);
        if (!m || !opens_a_place(lower_ascii(m->group(2)))) return false;
        static const std::set<std::string, std::less<>> with_verb{"out", "off", "back", "away"};
        return !(m->participated(1) && with_verb.count(m->group(2)) && s_form(m->group(1)) &&
                 verb_word(m->group(1)));
    };
    // The sentence with a name said as what it was bound to.
    const auto as_bound = [](std::string said, const std::string& name, const Bound& b) {
        const std::string object = b.as == "he" ? "him" : b.as == "she" ? "her" : b.as;
        const std::string owner = b.pronoun ? (b.as == "he"   ? "his"
                                               : b.as == "it" ? "its"
                                                              : "her")
                                            : b.as + "'s";
        const auto sentence_case = [](std::string w) {
            w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
            return w;
        };
        // ("the MacLeods": a family's name said with its article.)
        said = kv::re::sub("(^|\\s)[Tt]he " + name + "\\b", "\\g<1>" + name, said);
        said = kv::re::sub("^" + name + "'s\\b", sentence_case(owner), said);
        said = kv::re::sub("\\b" + name + "'s\\b", owner, said);
        said = kv::re::sub("^" + name + "\\b", sentence_case(b.as), said);
        said = kv::re::sub("(, and |, but | and | but |; )" + name + "\\b", "\\g<1>" + b.as, said);
        return kv::re::sub("\\b" + name + "\\b", object, said);
    };
    // What the script says a name is, anywhere in it ("Fiona is the auctioneer", "Walter has been a
    // lighthouse keeper", "Nils and Mikkel are both herders", "Sara is Nils's daughter", or "She is the
    // coxswain" after a sentence whose one name does something): the name is that one from its first word on,
    // over a plain man or woman ("a woman called Fiona") another sentence makes of it.
    std::map<std::string, std::string> said_to_be;
    // The names `said_to_be` has only as someone to someone ("Bryn's neighbour").
    std::set<std::string> only_weakly;
    {
        static const std::string IS =
            // (Or what someone calls themself, or works or trained as: "she calls herself a grower".)
            " (?:is|was|are|were|has been|have been|had been|became|has become|calls? "
            "(?:herself|himself|themselves)|"
            "(?:works?|worked|has worked|have worked|trained|began|started) as)(?: now| both| still| also)? "
            "(?:(?:an?|the|his|her|their|[A-Z][a-z]+'s?) )?([a-z ,'-]+)";
        // ("She owns the school and is its chief instructor": said after another verb of hers.)
        static const std::string AND = "(?: [a-z]+s\\b[^,;.!?]*? and)?";
        static const kv::re::Pattern name_is("^" + NAME + "(?: (" + SURNAME + "))?" + AND + IS);
        // "Her brother, Tomos, is a fisherman": the name set off after the subject is what it is said to be.
        static const kv::re::Pattern set_off_is(
            "^(?:[Tt]he |[Hh]is |[Hh]er |[Tt]heir |(?:[Tt]he )?[A-Za-z]+'s )(?:[a-z-]+ )?[a-z]+, " + NAME +
            "(?: (" + SURNAME + "))?," + IS);
        static const kv::re::Pattern names_are("^" + NAME + " and (?:(?:his|her|their) (?:[a-z]+ ){0,2})?" +
                                               NAME + IS);
        // ("Owen is her apprentice, and Frank is a carpenter who mends the timbers": a name that opens a
        // clause "and" or "but" joins.)
        static const kv::re::Pattern and_name_is("(?:, and|, but|;) " + NAME + "(?: (" + SURNAME + "))?" +
                                                 IS);
        // ("Robbie, who is eighteen, has just started as an apprentice": past a clause set off after the
        // name.)
        // ("Ada, a small sharp woman in a green scarf, is a buyer", "Sam, her brother, is a painter too": or
        // past what is set off after it.)
        static const kv::re::Pattern who_then_is(
            "^" + NAME + "(?: (" + SURNAME +
            "))?, (?:who|whose|an?|the|his|her|their) [^,]+,(?: has| have)?(?: just| now| also)?" + IS);
        // "A young woman named Nia is the station mechanic": the name given, then what that one is.
        static const kv::re::Pattern called_is(
            "^(?:[Aa]n?|[Tt]he) (?:[a-z-]+,? ){0,3}?[a-z]+ (?:called|named) " + NAME + "(?: (" + SURNAME +
            "))?,?" + IS);
        // ("Across the bench, her brother Alun works as a dresser": kin, then the name, then what that one
        // is; past what is set off after the name, "her nephew Euan, a tall lad of twenty, is her deckhand".)
        // ("She is the horse trainer, and her husband Luca is the clown": or in a clause "and" joins.)
        // ("Abel's daughter Kate is the moulder": or said as another name's.)
        static const kv::re::Pattern kin_name_is(
            "(?:^|, (?:and |but )?)(?:[Hh]is|[Hh]er|[Tt]heir|[A-Z][a-z]+'s) (?:[a-z-]+ )?([a-z]+) " + NAME +
            "(?: (" + SURNAME + "))?(?:, (?:an?|the) [^,]+,)?" + AND + IS);
        // ("Now he is a dealer himself": a word that says when or how may come first.)
        // ("At twenty-nine she is the youngest diver": or a phrase of when.)
        static const kv::re::Pattern pronoun_is(
            "^(?:([A-Z][a-z]+),? |(?:At|By|In|After) [a-z-]+(?: [a-z-]+)?,? )?(?:[Hh]e|[Ss]he)" + AND + IS);
        // "A farrier has set up his forge. He is Gareth Evans": the name of the one the sentence before
        // spoke of.
        static const kv::re::Pattern they_are("^(?:(?:At|By|In|After) [a-z-]+(?: [a-z-]+)?,? )?They" + AND +
                                              IS);
        static const kv::re::Pattern pronoun_is_name("^(?:He|She) is " + NAME + "(?: (" + SURNAME +
                                                     "))?(?:,|[.!?]$)");
        static const kv::re::Pattern then_pronoun_is(
            "^" + NAME + "(?: (" + SURNAME +
            "))? [a-z]+s? [^;]*?, (?:and|but) (?:(?:on|in|at|by|for|every|each|most|some) [A-Za-z ]+ "
            ")?(?:he|she)" +
            IS);
        static const kv::re::Pattern one_of_set_off("(?:^|(?<=[a-z,;] ))" + NAME + "(?: (" + SURNAME +
                                                    "))?, one of (?:the|his|her|their|our) (?:[a-z-]+ )?"
                                                    "([a-z]+)(?=,|[.!?]$| who\\b)");
        // "Here works Gareth, who has been a currier for forty years": what the clause set off after the
        // name says it is.
        static const kv::re::Pattern who_is("(?:^|(?<=[a-z,;] ))" + NAME + "(?: (" + SURNAME + "))?, who" +
                                            IS);
        // (Not after a helping verb, where what is set off goes with the thing the verb acts on: "Finn is
        // planning the next kite, a dragon with a long tail".)
        static const kv::re::Pattern does_set_off(
            "^" + NAME + "(?: (" + SURNAME +
            "))? (?!is\\b|was\\b|has\\b|does\\b)[a-z]+s\\b[^,;]*, an? ((?:[a-z-]+,? ){0,3}?([a-z]+))"
            "(?= with\\b| who\\b| that\\b| from\\b| in\\b| of\\b| on\\b|[.!?]$)");
        static const kv::re::Pattern names_then_many(
            "(?:^|(?<=[a-z,;] ))" + NAME + " and " + NAME +
            ", (?:two|three|four|both|a pair of) (?:[a-z-]+,? ){0,5}?([a-z]+s)(?= with\\b| who\\b| that\\b| "
            "from\\b|,|[.!?]$)");
        static const kv::re::Pattern one_of_is(
            "^(?:One|Another) of (?:the|these|his|her|their) ([a-z]+s)\\b[a-z ]*? (?:is|was) (?:[a-z-]+ )*?"
            "(?:called |named )?" +
            NAME + "(?: (" + SURNAME + "))?\\b");
        // A name that does something: "At midday Jean comes down the path", "Kofi rides", "Sian hardly
        // moves".
        static const kv::re::Pattern name_does("(?:^|(?<=[a-z,] ))" + NAME + "(?: (" + SURNAME +
                                               "))? (?:[a-z]+ly )?[a-z]+(?:s|ed)\\b");
        // The first word of what follows the copula that names someone's work or place among people; a plural
        // for two names ("are both herders"), "the eldest of the gatherers".
        // (A word the lexicon lacks, made to name one who does a thing: "he has been the decoyman", "they are
        // volunteer watchkeepers".)
        // (Or one the lexicon has only as someone's name, written here without its capital: "he has been a
        // waller for forty years".)
        // (A short one too, of a verb the lexicon has: "the youngest raker", of one who rakes.)
        // (Not a word of more of what sort, said as one of some: "June is the steadier of the two".)
        const auto made_agent = [&](const std::string& x) {
            const Entry& e = look_up(x);
            const std::string one = singular_by_rule(x);
            return (!e.known || e.capital_only) && (x.size() > 5 || of_a_verb(one)) && agent_ending(one) &&
                   nameable(x) && !more_of_a_sort(one);
        };
        const auto role_in = [&](const std::string& said_after) {
            int words = 0;
            const std::vector<std::string> ws = kv::re::findall("[a-z'-]+|,", said_after);
            // No noun yet: "a tall, slow-spoken farmer", "eighty-six now, the ...".
            bool named_nothing = true;
            for (std::size_t i = 0; i < ws.size(); ++i) {
                const std::string& w = ws[i];
                // (A comma after words that name nothing goes on to what does: "He is eighty-six now, the
                // oldest gardener on the site"; not to another clause: "She is tired, and she ...".)
                // (Nor to the clause the name opens: "Robbie, who is eighteen, has just started".)
                if (w == "," && named_nothing && words > 0 && i + 1 < ws.size() && ws[i + 1] != "," &&
                    ws[i + 1] != "and" && ws[i + 1] != "but" && !pronoun_number(ws[i + 1]) &&
                    !is_subordinator(ws[i + 1]) && !is_helping_verb(ws[i + 1]) &&
                    !(verb_form(ws[i + 1]) && !known_noun(ws[i + 1])))
                    continue;
                if (w == "," || ++words > 6) break;
                // (A word for someone the lexicon has as an adjective too names one: "her assistant, and".)
                named_nothing =
                    named_nothing &&
                    (!known_noun(w) || ((adjective(w) || adverb(w)) &&
                                        !(is_person_word(look_up(w).base) && !more_adjective_than_noun(w))));
                // ("Mia, who is ten and helps him": the next clause says no more of what she is; but "he is
                // seventeen and her apprentice" goes on to what he is.)
                // (Nor a noun a preposition leads: "she has been put in charge of the tin", "he is at work".)
                if (w == "and" && named_nothing && i + 1 < ws.size() &&
                    (is_determiner(ws[i + 1]) || possessive_number(ws[i + 1])))
                    continue;
                // (Nor past a clause's opener: "Sam is asleep before the stars come out".)
                if (w == "who" || w == "that" || w == "like" || w == "than" || w == "to" || w == "and" ||
                    w == "but" || opens_a_place(w) || w == "with" || w == "for" || is_subordinator(w))
                    break;
                // ("the youngest racer the town has ever seen": what follows the noun is another clause.)
                if (words > 1 && is_determiner(w) && known_noun(ws[i - 1])) break;
                // (A word that says how good or what sort the next is: "the best cook in the market".)
                // (Not before a word that says where or when: "the mechanic here".)
                // (Not before a word of where the lexicon has as a rare noun too: "a mechanic at a garage".)
                if (adjective(w) && i + 1 < ws.size() &&
                    ((ws[i + 1] != "," && look_up(ws[i + 1]).known && !adverb(ws[i + 1]) &&
                      !opens_a_place(ws[i + 1]) && !function_word(ws[i + 1])) ||
                     (ws[i + 1] == "," && named_nothing)))
                    continue;
                const Entry& e = look_up(w);
                const std::string base = e.known ? e.base : made_agent(w) ? singular_by_rule(w) : w;
                // (After the copula a word with a sense that is a person names one, whatever its usual
                // sense: "she is the bell founder"; or one who does a thing, where its usual sense is an
                // animal: "a barrel racer".)
                // (Not a word the lexicon has as someone only by a name: "he was born here".)
                // (Or a made thing's word that says one who does a verb's deed, said of a name: "Ezra is the
                // lime burner", not the apparatus.)
                if ((nameable(base) && some_sense_a_person(base) && !(e.known && e.usual_proper) &&
                     (is_person_word(base) || !look_up(base).filmable ||
                      (look_up(base).creature && agent_ending(base)))) ||
                    made_agent(w) ||
                    (e.known && !e.creature && e.filmable && nameable(base) && of_a_verb(base) &&
                     agent_ending(base) &&
                     (i + 1 >= ws.size() || adverb(ws[i + 1]) || !known_noun(ws[i + 1])))) {
                    // (A compound's head is its last word: "the head gardener", "a master carpenter".)
                    if (i + 1 < ws.size() && ws[i + 1] != ",")
                        if (const Entry& next = look_up(ws[i + 1]);
                            (next.known && is_person_word(next.base) && !plain_person(next.base)) ||
                            made_agent(ws[i + 1]))
                            continue;
                    // ("the eldest of the gatherers", "one of the pickers": the many it is one of.)
                    if (auto of = kv::re::search("\\b" + w + " of (?:the |his |her |their )?([a-z]+s)\\b",
                                                 said_after))
                        if (const Entry& many = look_up(of->group(1));
                            many.known && many.plural && is_person_word(many.base))
                            return plain_person(many.base) ? std::string() : many.base;
                    // ("Lulu is the elder": the older of them, which says no more of what she is.)
                    if (w == "elder" || w == "eldest" || w == "older" || w == "oldest" || w == "younger" ||
                        w == "youngest")
                        return std::string();
                    // ("He is Marta's neighbour": someone to someone, where the script says no more of him.)
                    if (plain_person(base))
                        return !look_up(base).kinds.empty() && look_up(base).kinds.front() == "person"
                                   ? "~" + base
                                   : std::string();
                    return base;
                }
            }
            return std::string();
        };
        std::map<std::string, std::string> said_weakly;
        const auto say = [&](const std::string& said_name, const std::string& said_surname,
                             const std::string& w) {
            // ("Meanwhile Biscuit is ...": a word of when before a name is no first name of it.)
            const bool when_first = !said_surname.empty() && when_before_a_name(said_name, said_surname);
            const std::string& name = when_first ? said_surname : said_name;
            const std::string surname = when_first ? std::string() : said_surname;
            // (A given name the grammar knows, said to be someone's work, is a name though the lexicon has
            // it as a thing and the script writes it only first: "Rosa is the most skilled cutter".)
            if (w.empty() || !(a_person_name(name) || (!surname.empty() && a_person_name(surname)) ||
                               (surname.empty() && given_name(name))))
                return;
            // ("Goats are climbers": many of a sort said first, not a name, where the script never writes the
            // word with a capital inside a sentence.)
            if (surname.empty() && look_up(lower_ascii(name)).known && look_up(lower_ascii(name)).plural &&
                !written_inside.count(name))
                return;

            auto& to = w.front() == '~' ? said_weakly : said_to_be;
            const std::string word = w.front() == '~' ? w.substr(1) : w;
            // (Work said after a plain word or kin is what the name is: "He is Greta's nephew ... Luca is the
            // hut's cook".)
            for (const std::string& n : {name, surname})
                if (!n.empty())
                    if (auto was = to.find(n);
                        was != to.end() && work_word(look_up(word)) && !work_word(look_up(was->second)))
                        was->second = word;
            to.emplace(name, word);
            if (!surname.empty()) to.emplace(surname, word);
        };
        // "... and this is his second year as Margaret's apprentice": what the one the sentence speaks of
        // works as.
        static const kv::re::Pattern works_as(
            "\\bas (?:an?|the|his|her|[A-Z][a-z]+'s) ((?:[a-z-]+ ){0,2}[a-z-]+)(?=[,.;!?]|$| "
            "(?:for|since|at|in)\\b| [a-z]+ (?:years?|months?|weeks?|days?) ago\\b)");
        static const kv::re::Pattern opens_with_pronoun("^(?:[A-Z][a-z]+,? )?(?:He|he|She|she)\\b");
        // The one name that does something in a sentence, where it names one only.
        const auto one_doer = [&](std::size_t at) -> std::optional<kv::re::Match> {
            std::set<std::string> names;
            std::optional<kv::re::Match> who;
            for (const auto& m : name_does.finditer(sentences[at]))
                if (a_person_name(m.group(1)) || (m.participated(2) && a_person_name(m.group(2)))) {
                    names.insert(m.group(1));
                    who = m;
                }
            if (names.size() != 1) return std::nullopt;
            return who;
        };
        // The names of people a text says: inside it, or first where the script writes that word as a name
        // elsewhere ("Petra Lind and her old horse, Max, ...").
        static const kv::re::Pattern name_said("(?:^|(?<=[a-z,] ))" + NAME + "(?: (" + SURNAME + "))?\\b");
        const auto names_in = [&](const std::string& text) {
            std::vector<std::pair<std::string, std::string>> names;
            for (const auto& m : name_said.finditer(text)) {
                if (m.start(0) == 0 && !capitalised.count(m.group(1)) && !name_does.match(text)) continue;
                const std::string surname = m.participated(2) ? m.group(2) : "";
                if (!(a_person_name(m.group(1)) || (!surname.empty() && a_person_name(surname)))) continue;
                if (std::none_of(names.begin(), names.end(),
                                 [&](const auto& n) { return n.first == m.group(1); }))
                    names.emplace_back(m.group(1), surname);
            }
            return names;
        };
        // Whom "he" or "she" in a sentence goes back to: the one name the sentence before says, or the one
        // there that does something, or the one it opens with.
        const auto one_named = [&](std::size_t at) -> std::optional<std::pair<std::string, std::string>> {
            const auto names = names_in(sentences[at]);
            if (names.size() == 1) return names.front();
            // (Not one said only as another's owner: "Brenda's husband, Len, comes out. He is a fisherman".)
            std::vector<std::pair<std::string, std::string>> not_owners;
            for (const auto& n : names)
                if (kv::re::search("\\b" + n.first + "\\b(?!'s\\b)", sentences[at])) not_owners.push_back(n);
            if (not_owners.size() == 1 && names.size() == 2) return not_owners.front();
            if (auto who = one_doer(at))
                return std::make_pair(who->group(1), who->participated(2) ? who->group(2) : "");
            if (!names.empty() && kv::re::match(names.front().first + "\\b", sentences[at]))
                return names.front();
            // ("A young man called Tom, who helps Priya, ...": the one the sentence gives a name to.)
            std::optional<std::pair<std::string, std::string>> given;
            for (const auto& n : names)
                if (kv::re::search("\\b(?:called|named) " + n.first + "\\b", sentences[at])) {
                    if (given) return std::nullopt;
                    given = n;
                }
            return given;
        };
        // "..., and she is the best handler in the valley": a later clause says what the pronoun is.
        // (With its article: "..., and she is painted white" says no one's work.)
        static const kv::re::Pattern clause_pronoun_is(
            "(?:, and |, but |; )(?:he|she) (?:is|was|has been|had been|became|has become|becomes)(?: now| "
            "still| also)? "
            "(?:an?|the|his|her|its|their|[A-Z][a-z]+'s?) ([a-z ,'-]+)");
        static const kv::re::Pattern many_are(
            "^(?:The|These|Our|Their|His|Her) ((?:[a-z-]+ ){0,2}[a-z]+s)(?: here| now| today)? (?:are|were) "
            "([a-z ,'-]+)");
        // "The first handler to go out is Ifor Pugh": the name the subject is.
        static const kv::re::Pattern subject_is_name(
            "^(?:The|This year's|Today's|Their|His|Her|Our) (?!names? )([a-z ,'-]+?) (?:is|was) " + NAME +
            "(?: (" + SURNAME + "))?(?=,|[.!?]$| (?:from|on|with|of|at|in|and)\\b)");
        // "a bull rider from Oklahoma, Luis Ortega,": one from somewhere, set off by the name.
        static const kv::re::Pattern from_somewhere_name(
            "\\b(?:an?|the) ((?:[a-z-]+ ){0,2}[a-z-]+) (?:from|of) (?:the )?(?:[A-Z][a-z]+ ?){1,3}, " + NAME +
            "(?: (" + SURNAME + "))?(?=,|[.!?]$)");
        // The names sentence `at` says, two or more, each one of the many the sentence before it says by a
        // word for those who do a deed ("the charcoal burners").
        const auto names_of_many_before = [&](std::size_t at) {
            const auto here = names_in(sentences[at]);
            if (here.size() < 2) return;
            std::string many;
            // (The first many there are, though they are only "women": not the seeds they pack after.)
            for (const std::string& x : kv::re::findall("[a-z]+", sentences[at - 1]))
                if (const Entry& e = look_up(x); e.known && e.plural) {
                    if (plain_person(e.base)) break;
                    if (const std::string w = role_in(x); !w.empty() && w.front() != '~') {
                        if (!plain_person(w)) many = w;
                        break;
                    }
                }
            if (!many.empty())
                for (const auto& [name, surname] : here) say(name, surname, many);
        };
        static const kv::re::Pattern there_of_them("^There (?:are|were) [a-z]+ of them\\b");
        // ("The sorters arrive, a dozen women. Two of them are sisters, Lena and Marta": or some of them.)
        static const kv::re::Pattern some_of_them("^[A-Z][a-z]+ of them (?:are|were)\\b");
        // ("Two wardens come out. They are Ailsa and Tom".)
        // ("They are three friends from the same street, Rosa, Ali and Jean": or said after what they are
        // to each other.)
        static const kv::re::Pattern they_are_names("^They (?:are|were) (?:(?:[a-z-]+ ){1,8}?[a-z]+, )?" +
                                                    NAME + "\\b");
        for (std::size_t at = 0; at < sentences.size(); ++at) {
            const std::string& s = sentences[at];
            if (auto n = pronoun_is_name.search(s); n && at > 0 && a_person_name(n->group(1))) {
                // ("He is Arthur, the shepherd from the top farm": what he is, said after the name.)
                const auto after = kv::re::match("^, (?:an?|the|his|her|their) ([a-z ,'-]+)",
                                                 s.substr(static_cast<std::size_t>(n->end(0)) - 1));
                if (const std::string w = after ? role_in(after->group(1)) : std::string(); !w.empty())
                    say(n->group(1), n->participated(2) ? n->group(2) : "", w);
                // (One, not many: "a terrace of miners' cottages ... a woman. She is Elsie" is no miner.)
                for (const std::string& w : kv::re::findall("[a-z]+", sentences[at - 1]))
                    if (const Entry& e = look_up(w);
                        e.known && !e.plural && nameable(e.base) && is_person_word(e.base)) {
                        if (!plain_person(e.base))
                            say(n->group(1), n->participated(2) ? n->group(2) : "", e.base);
                        break;
                    }
            } else if (auto n = pronoun_is.search(s);
                       n && at > 0 && (!n->participated(1) || adverb(lower_ascii(n->group(1))))) {
                // (Past a sentence of no one, nor any one person: "..., a young woman called Priya is
                // digging. The children hunt for the potatoes. She is a nurse".)
                const auto no_one = [&](std::size_t k) {
                    if (!names_in(sentences[k]).empty()) return false;
                    for (const std::string& w : kv::re::findall("[a-z]+", sentences[k]))
                        if (const Entry& e = look_up(w); e.known && !e.plural && is_person_word(e.base))
                            return false;
                    return true;
                };
                // (Nor past one named whose given name is of the other sex, with "her" or "him" said of
                // another: "... lives an old woman called Gwen. Owen carries her books to the door. She
                // was the teacher".)
                const bool she = kv::re::search("\\b[Ss]he\\b", n->group(0)).has_value();
                // (Unless that sentence says one of this sex: "a young woman called Jess comes up with a
                // rucksack on her back".)
                const auto other_sex = [&](std::size_t k) {
                    const auto who = one_named(k);
                    int given = 0;
                    const std::vector<std::string> ws = kv::re::findall("[a-z]+", sentences[k]);
                    const bool one_so = std::any_of(ws.begin(), ws.end(), [&](const std::string& w) {
                        return look_up(w).known && is_person_word(look_up(w).base) &&
                               sex_of(look_up(w).base) == (she ? -1 : 1);
                    });
                    return who && !one_so && given_name(who->first, &given) && given == (she ? 1 : -1) &&
                           kv::re::search(she ? "\\bher\\b" : "\\b(?:him|his)\\b", sentences[k]);
                };
                // (Nor past a creature of that sex, which the pronoun may mean: "The cob comes at them with
                // his wings raised. He is the father".)
                const auto creature_so = [&](std::size_t k) {
                    const bool pronoun_so =
                        kv::re::search(she ? "\\b(?:[Ss]he|her)\\b" : "\\b(?:[Hh]e|him|his)\\b", sentences[k])
                            .has_value();
                    for (const std::string& w : kv::re::findall("[a-z]+", sentences[k]))
                        if (const Entry& e = look_up(w); e.known && e.creature && !is_person_word(e.base) &&
                                                         (pronoun_so || sex_of(e.base) == (she ? -1 : 1)))
                            return true;
                    return false;
                };
                std::size_t back = at - 1;
                bool past_creature = false;
                while (back > 0 && back + 4 >= at &&
                       ((!one_named(back) && no_one(back)) || other_sex(back))) {
                    past_creature = past_creature || (no_one(back) && creature_so(back));
                    --back;
                }
                const std::string role = role_in(n->group(2));
                if (auto who = one_named(back);
                    who && !other_sex(back) &&
                    (!past_creature || (!role.empty() && role.front() != '~' && work_word(look_up(role)))))
                    say(who->first, who->second, role);
            }
            if (auto t = they_are.search(s); t && at > 0) {
                const std::string said_to_be = role_in(t->group(1));
                // "Pat and Malcolm climb to the lookout. They are volunteer watchkeepers": the names the
                // sentences before say, two or more, are each one of them.
                auto names = names_in(sentences[at - 1]);
                if (names.size() < 2 && at > 1)
                    for (const auto& n : names_in(sentences[at - 2]))
                        if (std::none_of(names.begin(), names.end(),
                                         [&](const auto& o) { return o.first == n.first; }))
                            names.push_back(n);
                if (names.size() >= 2 && !said_to_be.empty())
                    for (const auto& [name, surname] : names) say(name, surname, said_to_be);
                // "Every autumn the charcoal burners come back. They are one family, Jakob and Hanna and
                // their children": the names this sentence says the many before it are, two or more, are each
                // one of them, where it says they are one group of them or nothing more (not "They are both
                // shepherds, ...").
                if (said_to_be.empty() || gathers_creatures(look_up(said_to_be))) names_of_many_before(at);
            }
            // ("Her pupils come in. There are four of them, three girls called Nell, Rosa and Kate, and a boy
            // called Owen": so are the names of how many they are.)
            if ((there_of_them.search(s) || they_are_names.search(s) || some_of_them.search(s)) && at > 0)
                names_of_many_before(at);
            // "The well diggers are a father and daughter, Amos and Rosa": the names the many of the
            // subject are said to be, two or more, are each one of them.
            // (Not what is done to them, and by whom: "The decoys are gathered up by Maud and Jack".)
            const auto done_to = [](const std::string& said) {
                const std::string first = said.substr(0, said.find(' '));
                // (What they are called is no deed: "The volunteers are called Ben and Sally".)
                return (verb_form(first) && !known_noun(first) && first != "called" && first != "named") ||
                       kv::re::search("\\bby [A-Z]", said);
            };
            if (auto m = many_are.search(s); m && !done_to(m->group(2))) {
                const auto here = names_in(s);
                const std::string rest = role_in(m->group(2));
                if (const std::string many = role_in(m->group(1));
                    here.size() >= 2 && !many.empty() && many.front() != '~' && !plain_person(many) &&
                    (rest.empty() || rest.front() == '~' || gathers_creatures(look_up(rest)) ||
                     kin(look_up(rest))))
                    for (const auto& [name, surname] : here) say(name, surname, many);
            }
            if (auto c = clause_pronoun_is.search(s)) {
                const auto before = names_in(s.substr(0, static_cast<std::size_t>(c->start(0))));
                if (before.size() == 1)
                    say(before.front().first, before.front().second, role_in(c->group(1)));
                else if (auto who = before.empty() && at > 0 ? one_named(at - 1) : std::nullopt)
                    say(who->first, who->second, role_in(c->group(1)));
            }
            if (auto m = subject_is_name.search(s))
                say(m->group(2), m->participated(3) ? m->group(3) : "", role_in(m->group(1)));
            if (auto m = from_somewhere_name.search(s))
                say(m->group(2), m->participated(3) ? m->group(3) : "", role_in(m->group(1)));
            if (auto two = names_are.search(s)) {
                const std::string w = role_in(two->group(3));
                // ("Hanna and Jonas are sister and brother": each the one said in its place.)
                const auto each = kv::re::match("^([a-z]+) and ([a-z]+)\\b", two->group(3));
                const std::string first = each ? role_in(each->group(1)) : "",
                                  second = each ? role_in(each->group(2)) : "";
                const bool respectively = !first.empty() && !second.empty() && first != second;
                say(two->group(1), "", respectively ? first : w);
                say(two->group(2), "", respectively ? second : w);
            }
            if (auto m = set_off_is.search(s))
                say(m->group(1), m->participated(2) ? m->group(2) : "", role_in(m->group(3)));
            if (auto m = called_is.search(s))
                say(m->group(1), m->participated(2) ? m->group(2) : "", role_in(m->group(3)));
            if (auto m = who_then_is.search(s))
                say(m->group(1), m->participated(2) ? m->group(2) : "", role_in(m->group(3)));
            if (auto m = kin_name_is.search(s); m && kin(look_up(m->group(1))) && a_person_name(m->group(2)))
                say(m->group(2), m->participated(3) ? m->group(3) : "", role_in(m->group(4)));
            if (auto m = and_name_is.search(s); m && a_person_name(m->group(1)))
                say(m->group(1), m->participated(2) ? m->group(2) : "", role_in(m->group(3)));
            if (auto m = name_is.search(s)) {
                std::string w = role_in(m->group(3));
                // "The verger comes over. Mr Dacre is a small, neat man": a name first said as a plain man
                // or woman, after a sentence of one who has no name, is that one's.
                const auto first_said_here = [&] {
                    const kv::re::Pattern said_of("\\b" + (m->participated(2) ? m->group(2) : m->group(1)) +
                                                  "\\b");
                    return std::none_of(sentences.begin(),
                                        sentences.begin() + static_cast<std::ptrdiff_t>(at),
                                        [&](const std::string& t) { return said_of.search(t).has_value(); });
                };
                // (Only where the sentence says so: "Stan Webb is always the first to arrive" says no man.)
                std::string plain_said;
                const auto says_plain = [&] {
                    for (const std::string& x : kv::re::findall("[a-z]+", m->group(3))) {
                        if (x == "who" || x == "that" || x == "and" || x == "but") break;
                        // (Not a word said of what sort a thing is: "is stitching the white hem".)
                        if (more_adjective_than_noun(x)) continue;
                        if (const Entry& e = look_up(x);
                            e.known && is_person_word(e.base) && plain_person(e.base)) {
                            plain_said = e.base;
                            return true;
                        }
                    }
                    return false;
                };
                if ((w.empty() || w.front() == '~') && at > 0 && names_in(sentences[at - 1]).empty() &&
                    says_plain() && first_said_here())
                    for (const std::string& x : kv::re::findall("[a-z]+", sentences[at - 1]))
                        if (const Entry& e = look_up(x);
                            e.known && nameable(e.base) && is_person_word(e.base)) {
                            if (!plain_person(e.base)) w = e.base;
                            break;
                        }
                // ("Aled is a young man from the village": a plain man, where nothing says more of him.)
                if (w.empty() && says_plain()) w = "~" + plain_said;
                // ("Moss is the workshop dog, a rough-coated lurcher": a name said to be one creature is that
                // creature's, whatever else the lexicon has the word as.)
                if (w.empty() && !m->participated(2)) {
                    std::string head;
                    for (const std::string& x : kv::re::findall("[a-z'-]+|,", m->group(3))) {
                        // (Nor a likeness: "Biscuit is as stubborn as a mule".)
                        if (x == "," || x == "who" || x == "that" || x == "which" || x == "and" ||
                            x == "with" || opens_a_place(x) || x == "of" || x == "as" || x == "like")
                            break;
                        if (known_noun(x) && !more_adjective_than_noun(x)) head = x;
                    }
                    const std::string low = lower_ascii(m->group(1));
                    if (const Entry& e = look_up(head);
                        !head.empty() && e.known && e.creature && !e.plural && !is_person_word(e.base) &&
                        !pronoun_number(low) && !is_determiner(low) && !function_word(low) &&
                        !opens_a_place(low) && !is_quantifier(low) && !number_word(low) && !adverb(low) &&
                        low != "there" && low != "here" &&
                        // (Not a creature's own word, a kind of the one it is said to be: "Ptarmigan are
                        // plump grouse".)
                        !(known_noun(low) && look_up(low).creature && is_a(low, e.base)))
                        said_to_be.emplace(m->group(1), e.base);
                }
                say(m->group(1), m->group(2), w);
            }
            // "One of the mushers this year is a woman called Kaisa Lind": one of them.
            if (auto m = one_of_is.search(s))
                if (const Entry& many = look_up(m->group(1));
                    many.known && many.plural && !plain_person(many.base) && is_person_word(many.base))
                    say(m->group(2), m->participated(3) ? m->group(3) : "", many.base);
            // ("the biggest cock on the farm, a bird the workers call Captain": what those who call it so
            // say it is.)
            {
                static const kv::re::Pattern they_call(
                    "\\b(?:the|an?) (?:[a-z-]+ ){0,3}?([a-z]+),? (?:that |whom |which )?(?:the "
                    "[a-z]+|they|people|"
                    "everyone) (?:call|calls|named|name) " +
                    NAME + "\\b");
                if (auto m = they_call.search(s)) {
                    // (Set off after a word of its own, that word: "the biggest cock on the farm, a bird".)
                    std::string kind = m->group(1);
                    const std::string before = s.substr(0, static_cast<std::size_t>(m->start(0)));
                    if (before.ends_with(", "))
                        for (const std::string& x : kv::re::findall("[a-z]+", before))
                            if (const Entry& o = look_up(x); o.known && !o.plural && o.creature &&
                                                             nameable(o.base) &&
                                                             is_a(o.base, look_up(kind).base))
                                kind = x;
                    if (const Entry& e = look_up(kind); e.known && !e.plural && nameable(e.base)) {
                        if (is_person_word(e.base) && !plain_person(e.base))
                            say(m->group(2), "", e.base);
                        else if (e.creature && !is_person_word(e.base))
                            said_to_be.emplace(m->group(2), e.base);
                    }
                }
            }
            // ("The umpires walk out. One of them is old Reg": one of the many the sentence before says.)
            {
                static const kv::re::Pattern one_of_them_is(
                    "^(?:One|Another) of them (?:is|was) "
                    "(?:(?:old|young|little) )?" +
                    NAME + "(?: (" + SURNAME + "))?\\b");
                if (auto m = one_of_them_is.search(s); m && at > 0)
                    for (const std::string& x : kv::re::findall("[a-z]+", sentences[at - 1]))
                        if (const Entry& e = look_up(x); e.known && e.plural && is_person_word(e.base)) {
                            if (!plain_person(e.base))
                                say(m->group(1), m->participated(2) ? m->group(2) : "", e.base);
                            break;
                        }
            }
            // "Dai, one of the boatmen, rows out": one of the many set off after the name; where those are
            // plain ("one of the dinner ladies"), only where nothing says more.
            if (auto m = one_of_set_off.search(s))
                if (const Entry& many = look_up(m->group(3));
                    many.known && many.plural && is_person_word(many.base))
                    say(m->group(1), m->participated(2) ? m->group(2) : "",
                        plain_person(many.base) ? "~" + many.base : many.base);
            // "They are Pepper and Lulu, two scruffy brown and white dogs": two names, and the many they are
            // set off after them.
            if (auto m = names_then_many.search(s))
                if (const Entry& many = look_up(m->group(3));
                    many.known && many.plural && nameable(many.base) &&
                    (many.creature || is_person_word(many.base)) && !plain_person(many.base))
                    for (const std::string& name : {m->group(1), m->group(2)})
                        if (!is_determiner(lower_ascii(name)) && !opens_a_place(lower_ascii(name)))
                            said_to_be.emplace(name, many.base);
            // "Jasper stands beside her, a young brown donkey with a white nose": what is set off at the end
            // of what the name does.
            if (auto m = does_set_off.search(s)) {
                std::string w = role_in(m->group(3));
                const Entry& e = look_up(m->group(4));
                if (w.empty() && e.known && e.creature && !e.plural && nameable(e.base)) {
                    // (An animal's name may be a word for a thing: "Pickle sleeps by the stove, a fat tabby
                    // cat".)
                    if (!m->participated(2) && !a_person_name(m->group(1)) &&
                        thing_word(lower_ascii(m->group(1))))
                        said_to_be.emplace(m->group(1), e.base);
                    w = e.base;
                }
                say(m->group(1), m->participated(2) ? m->group(2) : "", w);
            }
            // "Len, the fair's electrician, unrolls a cable": work set off after the name, over kin or a
            // plain word another sentence gives it ("Her husband, Len,"); "Marcus, an older driver with a
            // silver beard," too.
            {
                // ("Len, Ruth's husband, a thatcher from the village": past kin set off first.)
                static const kv::re::Pattern name_set_off_work(
                    "(?:^|(?<=[a-z;] )|(?<=, and ))" + NAME +
                    ", (?:(?:his|her|their|[A-Z][a-z]+'s) [a-z]+, )?(?:the|an?|his|her|their|[A-Z][a-z]+'s) "
                    "(?:[a-z]+'s )?((?:[a-z-]+ ){0,2}?[a-z]+)"
                    "(?:, (?!or\\b)[a-z]|[.!?]$| (?:with|who|from|of)\\b)");
                for (const auto& m : name_set_off_work.finditer(s))
                    if (const std::string w = role_in(m.group(2));
                        !w.empty() && w.front() != '~' && work_word(look_up(w)))
                        say(m.group(1), "", w);
            }
            if (auto m = who_is.search(s))
                say(m->group(1), m->participated(2) ? m->group(2) : "", role_in(m->group(3)));
            if (auto t = then_pronoun_is.search(s)) say(t->group(1), t->group(2), role_in(t->group(3)));
            // (One of many is no one's work: "as the founders here have always done".)
            // (Nor the second "as" of a likeness: "she works as fast as a card dealer".)
            static const kv::re::Pattern as_much("\\bas (?:[a-z]+ ){1,2}$");
            // (Nor a clause of likeness, its verb after its subject: "as a spinner twists wool", "as her
            // grandfather did".)
            const auto a_clause = [](const std::string& said) {
                const std::vector<std::string> ws = kv::re::findall("[a-z-]+", said);
                for (std::size_t i = 1; i < ws.size(); ++i)
                    if ((i + 1 < ws.size() && s_form(ws[i]) && verb_word(ws[i])) || is_helping_verb(ws[i]) ||
                        (verb_form(ws[i]) && !known_noun(ws[i])))
                        return true;
                return false;
            };
            if (auto a = works_as.search(s);
                a && !look_up(a->group(1).substr(a->group(1).rfind(' ') + 1)).plural &&
                !as_much.search(s.substr(0, static_cast<std::size_t>(a->start(0)))) &&
                !a_clause(a->group(1))) {
                const std::string w = role_in(a->group(1));
                // (Past what is said of the name between commas: "Amy Shaw, a girl of nineteen, ... works as
                // the groom".)
                if (auto m = kv::re::search("^" + NAME + "(?: (" + SURNAME + "))?(?:, [^,]+,)? [a-z]", s);
                    m && !opens_with_pronoun.search(s)) {
                    say(m->group(1), m->participated(2) ? m->group(2) : "", w);
                } else if (at > 0 && opens_with_pronoun.search(s)) {
                    // ("At the next bench sits Tomas ... He came to the museum as an apprentice": or the one
                    // name it says.)
                    // (Past a sentence that names no one: "... sits Tomas. The woodworm have been at its
                    // legs. He came to the museum as an apprentice".)
                    std::size_t back = at - 1;
                    if (back > 0 && names_in(sentences[back]).empty() && !one_doer(back)) --back;
                    if (auto who = one_doer(back))
                        say(who->group(1), who->group(2), w);
                    else if (auto one = one_named(back))
                        say(one->first, one->second, w);
                }
            }
        }
        for (const auto& [name, w] : said_weakly)
            if (said_to_be.emplace(name, w).second) only_weakly.insert(name);
    }
    for (std::size_t at = 0; at < sentences.size(); ++at) {
        std::string said = sentences[at];
        // "Meg Ransome and a young man": a first name and a family name, said after as the first alone.
        {
            static const kv::re::Pattern first_and_family("\\b" + NAME + " (" + SURNAME + ")\\b");
            for (const auto& m : first_and_family.finditer(said))
                // (Not a thing's or a place's name: "Black Rock", "River Wye"; a first name may be a word
                // too, "Martin Ashby", but not both: "Morning Star", unless it is a given name: "Tom Hart".)
                // (After a given name, a family name that is also a place's word: "Helen Ward".)
                // (Nor a saint's, which names a church: "Saint Anne's".)
                if (const Entry& e = look_up(lower_ascii(m.group(1)));
                    a_person_name(m.group(1)) &&
                    (!adjective(lower_ascii(m.group(1))) || given_name(m.group(1))) &&
                    m.group(1) != "Saint" && m.group(1) != "St" &&
                    (a_name(m.group(2)) || (given_name(m.group(1)) && capitalised.count(m.group(2)))) &&
                    !(e.known && e.natural) &&
                    !(e.known && e.filmable && !given_name(m.group(1)) &&
                      known_noun(lower_ascii(m.group(2)))) &&
                    // (Nor a thing's name ending in the word of a thing the script speaks of: "Hollin Lock".)
                    !(said_small.count(lower_ascii(m.group(2))) && known_noun(lower_ascii(m.group(2))) &&
                      !look_up(lower_ascii(m.group(2))).abstract &&
                      !some_sense_a_person(lower_ascii(m.group(2)))) &&
                    // (Nor a work said as a title: "Farmer Giles"; nor a word of when before a name, "So
                    // Alastair".)
                    !work_title(m.group(1)) && !when_before_a_name(m.group(1), m.group(2)))
                    full_names.emplace(m.group(0), m.group(1));
        }
        for (const auto& [full, first] : full_names) said = kv::re::sub("\\b" + full + "\\b", first, said);
        const std::map<std::string, Bound> bound_before = bound;
        // "Sergeant Lewis", "Farmer Giles": a work said as a title before a name is what that one is, unless
        // the script says more.
        {
            static const kv::re::Pattern work_titled("\\b([A-Z][a-z]+) " + NAME + "(?: (" + SURNAME +
                                                     "))?\\b");
            std::string untitled = said;
            for (const auto& m : work_titled.finditer(said)) {
                const std::string title = lower_ascii(m.group(1));
                // (A title is one worker's, never many: "Tanners Lane" is a street.)
                if (!work_title(m.group(1)) || look_up(title).plural || !a_person_name(m.group(2)) ||
                    bound.count(m.group(2)) || said_to_be.count(m.group(2)))
                    continue;
                bound[m.group(2)] = {the(title), false};
                if (m.participated(3) && !bound.count(m.group(3))) bound[m.group(3)] = {the(title), false};
                untitled = kv::re::sub("\\b" + m.group(1) + " (?=" + m.group(2) + "\\b)", "", untitled);
            }
            said = std::move(untitled);
        }
        // "Mrs Pryce": a woman of that name, unless the script says what she is; the title said no more.
        static const kv::re::Pattern titled("\\b(Mrs|Miss|Ms|Mr)\\.? (" + SURNAME + ")\\b");
        for (const auto& m : titled.finditer(said))
            if (!bound.count(m.group(2)) && !ahead.count(m.group(2)) && !said_to_be.count(m.group(2)))
                bound[m.group(2)] = {m.group(1) == "Mr" ? "the man" : "the woman", false};
        said = kv::re::sub("\\b(?:Mrs|Miss|Ms|Mr|Madame)\\.? (?=[A-Z])", "", said);
        // "Bruna is a curly brown dog", "Lupo is older and slower, a grey mongrel": a name said to be an
        // animal is that animal.
        // ("Biscuit is a fat Shetland pony": a made thing's word said to be an animal is a name, and a breed
        // may have a capital.)
        if (auto m = kv::re::search("^" + NAME + " (?:is|was) (?:[a-z ]+, )?an? ([A-Za-z ,-]+)", said);
            m && !bound.count(m->group(1)) &&
            (a_person_name(m->group(1)) || thing_word(lower_ascii(m->group(1))))) {
            const std::vector<std::string> ws = kv::re::findall("[A-Za-z-]+|,", m->group(2));
            for (std::size_t i = 0; i < ws.size(); ++i) {
                const std::string w = lower_ascii(ws[i]);
                if (w == "," || w == "with" || w == "who" || w == "that" || w == "and") break;
                // (A word that says what sort the next one is: "a grey mongrel".)
                if (adjective(w) && i + 1 < ws.size() && ws[i + 1] != "," && ws[i + 1] != "with") continue;
                // (Nor a breed's name before its animal: "a Shetland pony".)
                if (std::isupper(static_cast<unsigned char>(ws[i][0])) && i + 1 < ws.size() &&
                    ws[i + 1] != "," && ws[i + 1] != "with")
                    continue;
                if (const Entry& e = look_up(w); e.known && e.creature && !is_person_word(e.base)) {
                    bound[m->group(1)] = {the(w), false};
                    break;
                }
            }
        }
        // "the swan marker, a tall man in a scarlet jacket": a word that names one who does a thing, set
        // beside a man or a woman, is that person, whatever the lexicon's senses of it.
        static const kv::re::Pattern beside_a_person(
            "\\b(?:[Tt]he|[Aa]n?) (?:[a-z-]+ )?([a-z]+), an? (?:[a-z-]+ ){0,2}(?:man|woman|boy|girl)\\b");
        if (people)
            for (const auto& m : beside_a_person.finditer(said))
                if (const Entry& e = look_up(m.group(1));
                    e.known && !e.creature && (some_sense_a_person(e.base) || agent_ending(e.base)))
                    people->insert(e.base);
        // "Two greyhounds wait in the van. The bigger one, Rex, is six", "... come the sweepers. The eldest
        // is Marguerite", "the smallest of them is called Acorn": one of the many said just before.
        static const kv::re::Pattern one_of_those(
            "^(?:(?:The|His|Her|Their) (?:[a-z]+ )?one, " + NAME +
            ",|The ([a-z]+(?:er|est))(?: one)?(?: of (?:them|the [a-z]+))? "
            "(?:is|was) (?:called |named )?" +
            NAME + "\\b)");
        // (Of more or most of a sort, as the lexicon says: not "the sawyer is called Owen".)
        if (auto m = one_of_those.search(said);
            m && (!m->participated(2) || adjective(m->group(2)) || more_of_a_sort(m->group(2)))) {
            const std::string name = m->participated(1) ? m->group(1) : m->group(3);
            // (What it says of the one is no work: "the eldest", which the lexicon has as a person.)
            if (auto t = said_to_be.find(name);
                t != said_to_be.end() && m->participated(2) && t->second == m->group(2))
                said_to_be.erase(t);
            if (!bound.count(name) && !said_to_be.count(name) && a_person_name(name))
                // ("Of them" says the many were said before, maybe a sentence further back.)
                for (std::size_t back = 1, reach = kv::re::search(" of them ", said) ? 3 : 2;
                     back <= reach && back <= at && !bound.count(name); ++back)
                    for (const std::string& w : kv::re::findall("[a-z]+", sentences[at - back]))
                        if (const Entry& e = look_up(w); e.known && e.plural && e.creature) {
                            bound[name] = {the(e.base), false};
                            break;
                        }
        }
        // ("The Lowrie family have farmed here": the family, whatever its name, before any name is said as
        // what it is bound to.)
        // (Or the kin it names: "the Larsen twins".)
        said = kv::re::sub(
            "\\b([Tt]he) [A-Z][a-z]+ "
            "(famil(?:y|ies)|twins|brothers|sisters|sons|daughters|boys|girls|children)\\b",
            "\\g<1> \\g<2>", said);
        // Names said before this sentence, as their things.
        for (const auto& [name, b] : bound) said = as_bound(said, name, b);
        // Names this sentence gives.
        // "What will the boat be called? Tom has named her Kittiwake": a name given to what an object
        // pronoun means, which the sentence before spoke of.
        if (static const kv::re::Pattern named_pronoun(
                "\\b(?:named|called|christened|calls|call|names|name) (her|him|it) (?:the )?" + NAME + "\\b");
            at > 0)
            if (auto m = named_pronoun.search(said);
                m && !bound.count(m->group(2)) && a_person_name(m->group(2))) {
                // (Or what the pronoun that opens the sentence means, where another clause's doer names it:
                // "It has fished here all winter, and Tom calls it the Colonel".)
                const auto opens = kv::re::search("^(He|She|It|They) ", said);
                const std::string same = m->group(1) == "him" ? "He" : m->group(1) == "her" ? "She" : "It";
                const auto joint = said.find(", and ");
                const bool own = opens && opens->group(1) == same && joint != std::string::npos &&
                                 joint < static_cast<std::size_t>(m->start(0));
                if (!opens || own) {
                    const std::string name = m->group(2);
                    if (auto s = settled.find(name); s != settled.end())
                        bound[name] = {s->second, false};
                    else
                        bound[name] = {m->group(1) == "him"   ? "he"
                                       : m->group(1) == "her" ? "she"
                                                              : "it",
                                       true};
                    if (by_pronoun) (*by_pronoun)[name] = own ? at : at - 1;
                    said = said.substr(0, static_cast<std::size_t>(m->end(1))) +
                           said.substr(static_cast<std::size_t>(m->end(0)));
                }
            }
        // ("She is called Chiyo": the name alone; "she is called the Kaiyo Maru": a boat's, of two words,
        // said after by its first.)
        // ("He is a lean man of sixty called Samuel": the man; not one a participle set off after a comma
        // says, "It is an old cart, pulled by a grey donkey called Moss".)
        if (auto m = kv::re::search("^(He|She|It) (?:is|was) (?:(?:(?!, [a-z]+ed\\b|, "
                                    "and\\b).)*?\\b([a-z]+)(?: of [a-z]+)? )?(?:called|named) (?:the )?" +
                                        NAME + "( " + SURNAME + ")?\\b",
                                    said);
            m && (!m->participated(2) || nameable(m->group(2))) && !bound.count(m->group(3))) {
            const std::string name = m->group(3);
            // (Work said there is the name's, whoever the pronoun meant: "He is a retired bricklayer called
            // Harold".)
            if (m->participated(2) && m->group(1) != "It" && is_person_word(look_up(m->group(2)).base) &&
                work_word(look_up(m->group(2))) && !plain_person(look_up(m->group(2)).base))
                bound[name] = {the(m->group(2)), false};
            else if (auto s = settled.find(name); s != settled.end())
                bound[name] = {s->second, false};
            else
                bound[name] = {lower_ascii(m->group(1)), true};
            if (by_pronoun) (*by_pronoun)[name] = at;
            if (m->participated(4)) full_names[name + m->group(4)] = name;
            // (Said of a man or a woman, "he" or "she" means someone: where the sentence before names no one,
            // its word for one who does a verb's deed is a person, whatever the lexicon's senses say: "a
            // knife grinder comes to the town. He is a lean man called Samuel".)
            if (at > 0 && m->group(1) != "It" && m->participated(2) &&
                plain_person(look_up(m->group(2)).base)) {
                const std::vector<std::string> before = kv::re::findall("[a-z]+", sentences[at - 1]);
                if (std::none_of(before.begin(), before.end(), [](const std::string& w) {
                        return look_up(w).known && is_person_word(look_up(w).base);
                    }))
                    for (const std::string& w : before)
                        if (const Entry& e = look_up(w); e.known && !e.creature && e.filmable &&
                                                         nameable(w) && of_a_verb(e.base) &&
                                                         agent_ending(e.base))
                            as_person(w);
            }
            said = kv::re::sub(
                " (?:called|named) (?:the )?" + name + (m->participated(4) ? m->group(4) : "") + "\\b", "",
                said, 1);
        } else if (auto n = named_as.search(said);
                   n && nameable(n->group(1)) && nameable(n->group(2)) &&
                   (look_up(n->group(1)).creature == look_up(n->group(2)).creature ||
                    // (A word the lexicon lacks, made to name one who does a thing: "the head shucker is a
                    // small woman called Maggie".)
                    (!look_up(n->group(1)).known && agent_ending(n->group(1)) &&
                     is_person_word(look_up(n->group(2)).base)) ||
                    // (Or a colour said for the creature: "the oldest donkey is a grey called Mabel".)
                    (look_up(n->group(1)).creature && adjective(n->group(2))))) {
            // "Her mate is a quiet man called Idris": the name is the subject's, not the plain man's.
            bound[n->group(3)] = {the(n->group(1)), false};
            if (people && is_person_word(n->group(2))) people->insert(look_up(n->group(1)).base);
            said = kv::re::sub(" (?:called|named) " + n->group(3) + "\\b", "", said, 1);
        }
        // "Tom's deckhand is his niece, Kate,": the name is the subject's, which the sentence says the other
        // is (with its comma or without: "The climber is his nephew Ravi").
        for (const kv::re::Pattern* set_off : {&is_set_off, &and_is_set_off})
            if (auto n = set_off->search(said);
                n && !bound.count(n->group(4)) && nameable(n->group(1)) && nameable(n->group(2)) &&
                look_up(n->group(1)).creature == look_up(n->group(2)).creature) {
                // (Kin leaves the name the word it was said by; work is the name's: "The boy is her
                // apprentice, Sion".)
                const std::string& as = work_word(look_up(n->group(2))) && !work_word(look_up(n->group(1)))
                                            ? n->group(2)
                                            : n->group(1);
                bound[n->group(4)] = {the(as), false};
                if (people && is_person_word(n->group(2))) people->insert(look_up(as).base);
                said = said.substr(0, static_cast<std::size_t>(n->start(3))) +
                       said.substr(static_cast<std::size_t>(n->end(3)));
            }
        // (Kin said of many leaves them the word they were said by; their work is theirs.)
        if (auto n = are_set_off.search(said); n && !bound.count(n->group(4)) && !bound.count(n->group(5)) &&
                                               is_person_word(look_up(n->group(1)).base) &&
                                               is_person_word(look_up(n->group(2)).base) &&
                                               look_up(n->group(1)).plural) {
            const std::string& as = work_word(look_up(n->group(2))) ? n->group(2) : n->group(1);
            if (nameable(as)) {
                bound[n->group(4)] = bound[n->group(5)] = {the(as), false};
                if (people) people->insert(look_up(as).base);
                said = said.substr(0, static_cast<std::size_t>(n->start(3))) +
                       said.substr(static_cast<std::size_t>(n->end(3)));
            }
        }
        // "The collie is called Moss": the subject's name; each clause's ("The girl is called Megan, and her
        // pony is called Biscuit").
        for (const auto& n : is_called.finditer(said))
            if (!bound.count(n.group(2)) && nameable(n.group(1))) {
                bound[n.group(2)] = {the(n.group(1)), false};
                as_person(n.group(1));
            }
        // "Harriet the globe maker has her workshop": what the name is, said after it with no comma.
        static const kv::re::Pattern name_the("\\b" + NAME + " the ((?:[a-z-]+ ){0,2}[a-z]+)\\b");
        for (const auto& n : name_the.finditer(said)) {
            if (bound.count(n.group(1)) || !a_person_name(n.group(1))) continue;
            const std::vector<std::string> ws = kv::re::findall("[a-z-]+", n.group(2));
            std::string role;
            for (std::size_t k = 0; k < ws.size() && role.empty(); ++k)
                if (is_person_word(base_form(ws[k])) &&
                    (k + 1 == ws.size() || !known_noun(ws[k + 1]) || verb_word(ws[k + 1])))
                    role = ws[k];
            if (role.empty() || !nameable(role)) continue;
            bound[n.group(1)] = {the(role), false};
            as_person(role);
            // The sentence says the thing without its name.
            std::string rest = said.substr(static_cast<std::size_t>(n.end(1)) + 1);
            if (n.start(1) == 0) rest[0] = 'T';
            said = said.substr(0, static_cast<std::size_t>(n.start(1))) + rest;
            break;
        }
        // (Its usual sense a thing one can film: "Her name is Ffion" is no name's name.)
        if (auto n = is_name.search(said);
            n && !bound.count(n->group(2)) && nameable(n->group(1)) &&
            (look_up(n->group(1)).creature || look_up(n->group(1)).filmable) &&
            // (A given name the lexicon has as a word too: "her brother is Sam".)
            (!known_noun(lower_ascii(n->group(2))) ||
             (look_up(n->group(1)).creature && a_person_name(n->group(2))))) {
            bound[n->group(2)] = {the(n->group(1)), false};
            as_person(n->group(1));
        }
        // "The head gardener, Mary Dunn,": a name of two words set off after its thing, said after as either
        // the whole name or its first word.
        if (auto n = two_words.search(said); n && !bound.count(n->group(3)) && nameable(n->group(1))) {
            bound[n->group(3)] = {the(n->group(1)), false};
            full_names[n->group(3) + " " + n->group(4)] = n->group(3);
            as_person(n->group(1));
            const std::string after = said.substr(static_cast<std::size_t>(n->end(2)) + 1);
            const bool beside = kv::re::match("^ (?:an?|the) ", after).has_value();
            said = said.substr(0, static_cast<std::size_t>(n->start(2))) + (beside ? "," : "") + after;
        }
        // "Their names are Duke and Darling": names given to what the possessive means, a name each.
        if (auto n = names_are.search(said); n && !bound.count(n->group(1))) {
            for (int g = 1; g <= 2; ++g) {
                if (!n->participated(g)) continue;
                const std::string name = n->group(g);
                if (auto st = settled.find(name); st != settled.end())
                    bound[name] = {st->second, false};
                else
                    bound[name] = {"it", true};
                if (by_pronoun) (*by_pronoun)[name] = at;
            }
        }
        // Every other name the sentence gives ("A mare called Willow ..., and her owner, a girl called
        // Megan, ...").
        // ("a girl of seventeen named Hana": the girl's.)
        // ("two acrobats called Marco and Lena": a name each.)
        // ("a narrowboat called the Dorothy May": a name of two words, said after by its first.)
        // ("a fisherwoman up the coast called Dilys", "a farmer from the next valley called Tom": the one
        // said before where they are from.)
        while (auto c = kv::re::search("\\b([a-z]+|[A-Z][a-z]+)(?: of (?:about |around |nearly |almost |the "
                                       "|his |her )?[A-Za-z]+(?:'s)?| " +
                                           FROM_WHERE +
                                           ")? (?:called|named) (?:the )?([A-Z][a-z]+(?:[A-Z][a-z]+)?)((?: " +
                                           SURNAME + ")?)(?: and " + NAME + ")?\\b",
                                       said)) {
            // "The fireman, a young man called Dai,", "the driver arrives, an old man called Emrys": the
            // name set off after a thing said before it is that thing's, not the plain man's or woman's.
            std::string role = lower_ascii(c->group(1));
            std::string before = said.substr(0, static_cast<std::size_t>(c->start(1)));
            // ("three girls from the town called Nell": the one from somewhere, where it is someone; not "a
            // boat from the port called ...", the port's.)
            if (auto from = kv::re::match("^[A-Za-z]+ " + FROM_WHERE + " (?:called|named)", c->group(0));
                from && !look_up(role).creature)
                if (auto place = kv::re::search("([A-Za-z]+)(?:'s)? (?:called|named)", c->group(0))) {
                    role = lower_ascii(place->group(1));
                    // (What is set beside it is what comes before that word: "Maggie starts on a tall white
                    // poodle called Duchess" is no thing said before "starts".)
                    before = said.substr(0, static_cast<std::size_t>(c->start(0) + place->start(1)));
                }
            // ("a stocky woman in a fleece hat called Bernadette", "a small man in black called Pavel": the
            // one who wears or holds the made thing.)
            if (!look_up(role).creature)
                if (auto w = kv::re::search(
                        "\\b([a-z]+) (?:in|with) (?:(?:an?|the|his|her|their) )?(?:[a-z-]+ ){0,3}$", before);
                    w && look_up(w->group(1)).known && look_up(w->group(1)).creature &&
                    nameable(w->group(1))) {
                    role = w->group(1);
                    before = before.substr(0, static_cast<std::size_t>(w->start(1)));
                }
            // ("a huge ginger Tamworth called Duchess": a breed said with a capital.)
            // ("the first alpaca, a young white one called Snow": "one" is the thing set beside it.)
            const bool one = role == "one";
            if (!nameable(role) && !one) break;
            // ("The burner, an old man called Walter,": a thing that opens the sentence, set beside what the
            // name is given to, is that one, whatever else the lexicon calls it; "the conductor comes in, a
            // small man ...", "the watchman stays on board, a retired sailor named Bill": or after its verb;
            // "the farmer who drives it, a broad woman called Anneke,": or a clause of who it is.)
            static const kv::re::Pattern set_beside_first(
                "(?:^|" + BEFORE +
                "(?:[a-z]+'s )?(?:[a-z]+ )??|(?:^|\\s)(?:[A-Z][a-z]+'s|[Tt]he [a-z]+s') (?:[a-z]+ "
                ")??)"
                "(?!(?:two|three|four|five|six|both|all)\\b)([a-z]+)(?: of the (?:[a-z-]+ "
                ")?[a-z]+| " +
                FROM_WHERE +
                ")?(?: (?:who|that) [a-z]+s(?: it| them| (?:the|an?) [a-z]+)?)?(?: "
                "[a-z]+s(?: in| "
                "out| up| down| over| back| along| "
                "past| on board| aboard| behind| ashore| home)?(?: first| last| again| too| now| "
                "[a-z]+ly)?)?, "
                "(?:(?:an?|the|two|three|four) (?:(?!the |an? )[a-z-]+,? )*)?$");
            // (Not a verb read as the thing: "A farmer walks in with her son, a boy called Pip" is the
            // son's.)
            std::optional<kv::re::Match> said_first = set_beside_first.search(before);
            // (Nor after a creature, its subject: "A cat lives in the depot, a ... tom called Admiral".)
            const auto after_creature = [&](const kv::re::Match& r) {
                const auto w =
                    kv::re::search("([a-z]+) $", before.substr(0, static_cast<std::size_t>(r.start(1))));
                return w && look_up(w->group(1)).known && look_up(w->group(1)).creature;
            };
            while (said_first && s_form(said_first->group(1)) && verb_word(said_first->group(1)) &&
                   (!some_sense_a_person(said_first->group(1)) || after_creature(*said_first)))
                said_first = set_beside_first.search(before, static_cast<std::size_t>(said_first->end(1)));
            if (auto& r = said_first;
                // (Not the object of a place said first: "At the foot of the hill, a long green narrowboat
                // called ...".)
                r && !after_place_word(before.substr(0, static_cast<std::size_t>(r->start(0)))) &&
                (known_noun(r->group(1)) || nameable(r->group(1))) &&
                (r->start(0) == 0 || (one && nameable(r->group(1))) ||
                 (is_person_word(role) ? some_sense_a_person(r->group(1)) || !known_noun(r->group(1))
                                       : nameable(r->group(1)) && look_up(r->group(1)).creature ==
                                                                      look_up(lower_ascii(role)).creature))) {
                // (Unless that is someone to someone and the name's own word is work: "Their neighbour, an
                // old shepherd called Tom," is the shepherd.)
                const std::string first = r->group(1);
                if ((plain_person(first) || kin(look_up(first))) && is_person_word(role) &&
                    !plain_person(role) && !kin(look_up(role))) {
                    said = said.substr(0, static_cast<std::size_t>(r->start(1))) + role +
                           said.substr(static_cast<std::size_t>(r->end(1)));
                    continue;
                }
                role = first;
                if (people && is_person_word(c->group(1))) people->insert(look_up(role).base);
            }
            if (!nameable(role)) break;
            // ("A cat lives in the depot, a one-eyed old tom called Admiral": a sort of a creature said
            // before it, set beside it, is that creature.)
            if (const Entry& as = look_up(role);
                as.creature && kv::re::search(", (?:an?|the) (?:[a-z-]+ ){0,3}$", before))
                for (const std::string& w : kv::re::findall("[a-z]+", before))
                    if (const Entry& e = look_up(w); e.known && e.creature && !e.plural &&
                                                     e.base != as.base && !is_person_word(e.base) &&
                                                     is_a(as.base, e.base)) {
                        role = w;
                        break;
                    }
            // ("A man named Ade, a fisherman from the village,": work set off after the name is a plain
            // one's.)
            if (plain_person(look_up(role).base))
                if (auto work = kv::re::match("^, (?:an?|the) (?:[a-z-]+ ){0,2}?([a-z]+)(?=,| who\\b| "
                                              "from\\b| of\\b| at\\b| in\\b)",
                                              said.substr(static_cast<std::size_t>(c->end(0))));
                    work && nameable(work->group(1)) && is_person_word(look_up(work->group(1)).base) &&
                    work_word(look_up(work->group(1))) && !plain_person(look_up(work->group(1)).base)) {
                    role = work->group(1);
                    // (So is the sentence's own word for them.)
                    said = said.substr(0, static_cast<std::size_t>(c->start(1))) + role +
                           said.substr(static_cast<std::size_t>(c->end(1)));
                    continue;
                }
            bound[c->group(2)] = {the(role), false};
            if (!c->group(3).empty()) full_names[c->group(2) + c->group(3)] = c->group(2);
            if (c->participated(4)) bound[c->group(4)] = {the(role), false};
            as_person(role);
            said = kv::re::sub(" (?:called|named) (?:the )?" + c->group(2) + c->group(3) +
                                   (c->participated(4) ? " and " + c->group(4) : std::string()) + "\\b",
                               "", said, 1);
        }
        // "The old woman who lives there, Effie, comes out": the name set off by commas after its thing's
        // clause.
        while (auto a = kv::re::search("\\b([a-z]+) (?:who|that) [a-z ]+?(, " + NAME + "),", said)) {
            if (!nameable(a->group(1)) || bound.count(a->group(3))) break;
            bound[a->group(3)] = {the(a->group(1)), false};
            as_person(a->group(1));
            said = said.substr(0, static_cast<std::size_t>(a->start(2))) +
                   said.substr(static_cast<std::size_t>(a->end(2)));
        }
        // "Two foresters get out, Meg and a young man": the names of the many the sentence opens with, set
        // off after its verb.
        // ("Two divers climb into the boat, a tall woman called Kerry and ...": the first of them given a
        // name.)
        // ("By eight, two more cooks have come in, Lily and her aunt Rose": after a time or a place, and the
        // kin of the first.)
        static const std::string MANY_SET_OFF =
            "^(?:[A-Z][a-z]+(?: [a-z]+){0,3}, )?(?:[Tt]wo|[Tt]hree|[Bb]oth|[Tt]he two|[Tt]he three) "
            "(?:[a-z]+ )?"
            "([a-z]+s) [a-z ]+, ";
        static const kv::re::Pattern many_then_names(
            MANY_SET_OFF + NAME + " and (?:(?:his|her|their) [a-z]+ )?(?:" + NAME + "\\b)?");
        static const kv::re::Pattern many_then_called(
            MANY_SET_OFF + "an? (?:[a-z-]+ ){0,3}?(?:called|named) " + NAME + "\\b");
        auto m = many_then_names.search(said);
        const bool names_set_off = m.has_value();
        if (!m) m = many_then_called.search(sentences[at]);
        // (A plain man or woman among them makes them people: "Two divers ..., a tall woman called Kerry".)
        if (m && (is_person_word(look_up(m->group(1)).base) ||
                  (!names_set_off && some_sense_a_person(look_up(m->group(1)).base)))) {
            for (int g : {2, 3})
                if (names_set_off && m->participated(g) && !bound.count(m->group(g)) && a_name(m->group(g)))
                    bound[m->group(g)] = {the(m->group(1)), false};
            // (And the ones this sentence named as a plain man, woman or girl: "and a young man called
            // Tariq".)
            for (auto& [name, b] : bound)
                if (!bound_before.count(name) && !b.pronoun && b.as.rfind("the ", 0) == 0 &&
                    plain_person(b.as.substr(4)))
                    b = {the(m->group(1)), false};
        }
        // "At seven the manager comes across the yard, a tall woman called Bridget": a plain man or woman
        // named after the verb and set off by a comma is the one the sentence opens with.
        static const kv::re::Pattern one_then_called(
            "^(?:[A-Z][a-z]+(?: [a-z]+){0,3},? )?(?:[Tt]he|[Hh]is|[Hh]er|[Tt]heir|[Oo]ur) (?:[a-z-]+ "
            "){0,1}?([a-z]+) "
            "[a-z]+s\\b[a-z ]*, an? (?:[a-z-]+,? ){0,3}?([a-z]+) (?:called|named) " +
            NAME + "\\b");
        if (auto one = one_then_called.search(sentences[at]);
            one && !m && nameable(one->group(1)) && is_person_word(look_up(one->group(1)).base) &&
            !plain_person(look_up(one->group(1)).base) && plain_person(look_up(one->group(2)).base))
            if (auto b = bound.find(one->group(3));
                b != bound.end() && !bound_before.count(one->group(3)) && !b->second.pronoun &&
                b->second.as.rfind("the ", 0) == 0 && plain_person(b->second.as.substr(4)))
                b->second = {the(one->group(1)), false};
        // "the old farmer, Tom, has ...": the name set off by commas after its thing.
        // ("her two growers, Sam and Nell,": a name each.)
        // ("The boy with the net, Sam,": the boy's; "two sisters from the end cottage, Rosie and May,": the
        // sisters'.)
        // ("... with his dog, Gwen.": the sentence's end closes it.)
        // ("... to the post with his dog, Gwen": the dog's, not the post's.)
        // ("At nine o'clock, Nell,": a time, not a clock.)
        // ("the miller, her husband Tom,": kin said before the name set off leaves it the thing's.)
        static const kv::re::Pattern set_off(
            "(?<!')\\b([a-z]+)(?: (?:with|in|from) (?:the|an?|his|her|their) (?:[a-z-]+ )?[a-z]+)?, "
            "(?:(?:his|her|their) (?:husband|wife|son|daughter|brother|sister|father|mother|nephew|niece|"
            "cousin|uncle|aunt|grandson|granddaughter|grandfather|grandmother) )?" +
            NAME + "(?: and (?:(?:his|her|their) [a-z]+ )?" + NAME + ")?(?:,|(?=[.!?;]\"?$))");
        for (std::size_t from = 0; auto a = set_off.search(said, from);) {
            // (Not the place said first, where the name has a thing of its own set beside it: "Beside the
            // shop, Joy, the postwoman,", "Out in the paddock, Hector, a lurcher,", "At the bench, Ruth, his
            // apprentice,".)
            const std::string before = said.substr(0, static_cast<std::size_t>(a->start(1)));
            const auto place = kv::re::search(
                "^([A-Za-z]+)(?: ([a-z]+))? (?:the|an?|his|her|its|their)(?: [a-z-]+)*? $", before);
            const bool place_first = place && opens_a_place(lower_ascii(place->group(1))) &&
                                     (!place->participated(2) || opens_a_place(place->group(2))) &&
                                     kv::re::match("^ (?:an?|the|his|her|their) ",
                                                   said.substr(static_cast<std::size_t>(a->end(0))));
            // "The oldest of them, Juno,": one of the many the sentences before spoke of, which only the
            // reading of this one says; the name goes on meaning what it reads as.
            static const kv::re::Pattern of_them("\\bof (?:them|these|those)$");
            const std::string them = a->group(1);
            if ((them == "them" || them == "these" || them == "those") && !a->participated(3) &&
                of_them.search(said.substr(0, static_cast<std::size_t>(a->end(1)))) &&
                !bound.count(a->group(2)) && a_person_name(a->group(2))) {
                const std::string name = a->group(2);
                if (auto st = settled.find(name); st != settled.end())
                    bound[name] = {st->second, false};
                else
                    bound[name] = {"it", true};
                if (by_pronoun) (*by_pronoun)[name] = at;
                said = said.substr(0, static_cast<std::size_t>(a->end(1))) +
                       said.substr(static_cast<std::size_t>(a->end(0)));
                continue;
            }
            // (Nor a thing the name sets a creature of its own beside: "While Hanna dresses the puppet, Rosa,
            // the puppeteer, arrives" names the puppeteer; "At the other bench, Ruth, his apprentice,".)
            const auto own = kv::re::search(
                "^, (?:an?|the|his|her|their) (?:[a-z-]+ ){0,3}?([a-z]+)(?=,| who\\b| that\\b|[.!?])",
                said.substr(static_cast<std::size_t>(a->end(2))));
            const bool own_creature =
                own && !look_up(a->group(1)).creature && look_up(own->group(1)).creature;
            // "A boy comes racing down the hill. He is Brenda's grandson, Alfie": kin said of what the
            // pronoun means names it no more than the word the script first called it, which only the reading
            // says.
            if (static const kv::re::Pattern pronoun_kin(
                    "^(?:He|She|They) (?:is|are|was|were) "
                    "(?:(?:his|her|their|(?:the )?[A-Za-z]+'s) )?(?:[a-z-]+ )?$");
                a_person_name(a->group(2)) && kin(look_up(them)) &&
                pronoun_kin.match(said.substr(0, static_cast<std::size_t>(a->start(1))))) {
                const std::string pronoun = lower_ascii(said.substr(0, said.find(' ')));
                for (int g : {2, 3})
                    if (a->participated(g) && !bound.count(a->group(g))) {
                        if (auto st = settled.find(a->group(g)); st != settled.end())
                            bound[a->group(g)] = {st->second, false};
                        else
                            bound[a->group(g)] = {pronoun, true};
                        if (by_pronoun) (*by_pronoun)[a->group(g)] = at;
                    }
                said =
                    said.substr(0, static_cast<std::size_t>(a->end(1))) +
                    said.substr(static_cast<std::size_t>(a->end(0)) - (said[a->end(0) - 1] == ',' ? 1 : 0));
                from = static_cast<std::size_t>(a->end(1));
                continue;
            }
            // (No other word for some of those said before names anything itself.)
            if (!nameable(a->group(1)) || place_first || own_creature || them == "them" || them == "these" ||
                them == "those") {
                from = static_cast<std::size_t>(a->end(1));
                continue;
            }
            // (Two names are each one of the many said before them, a word the lexicon lacks by its
            // singular: "the two leggers, Walter and his brother Ned,".)
            std::string many = a->group(1);
            // (The creature "with" leads, where one does: "to the post with his dog, Gwen".)
            if (auto with = kv::re::search("^[a-z]+ (?:with|in|from) (?:the|an?|his|her|their) ([a-z]+),",
                                           a->group(0));
                with && look_up(with->group(1)).creature)
                many = with->group(1);
            if (a->participated(3) && !look_up(many).known && many.ends_with("s") && !many.ends_with("ss"))
                many = singular_by_rule(many);
            // (Kin said in a clause of one whose work it says is that work: "the coucher, who is Gareth's
            // wife, Nell".)
            if (static const kv::re::Pattern work_who_is(
                    "\\b(?:[Tt]he|an?|An?) (?:[a-z-]+ ){0,2}?([a-z]+), who (?:is|was) [^,]*$");
                !a->participated(3) && kin(look_up(many)))
                if (auto w = work_who_is.search(said.substr(0, static_cast<std::size_t>(a->start(1))));
                    w && nameable(w->group(1))) {
                    // (A word the lexicon lacks, made to name one who does a thing: "the coucher".)
                    const Entry& work = look_up(w->group(1));
                    if (work.known ? work_word(work) : agent_ending(w->group(1)))
                        many = work.known ? work.base : w->group(1);
                }
            bound[a->group(2)] = {the(many), false};
            if (a->participated(3)) bound[a->group(3)] = {the(many), false};
            as_person(many);
            // "his dog, Lola, a curly little dog": what is set beside the thing keeps its comma; so do words
            // of how it is ("the shop cat, Bruno, fat and grey").
            const std::string after = said.substr(static_cast<std::size_t>(a->end(0)));
            const auto how_it_is = kv::re::match("^ ([a-z]+)(?:,| and\\b| or\\b|[.!?])", after);
            // (So do a clause of who and a participle's phrase said of it: "her deckhand, Emeka, who is
            // nineteen", "his granddaughter, Ellie, dragging a sledge".)
            const auto doing = kv::re::match("^ ([a-z]+ing) ", after);
            const bool beside =
                kv::re::match("^ (?:an?|the|who|whose|which) ", after).has_value() ||
                (doing && verb_form(doing->group(1))) ||
                (how_it_is && adjective(how_it_is->group(1)) && more_modifier_than_verb(how_it_is->group(1)));
            said = said.substr(0, static_cast<std::size_t>(a->end(1))) + (beside ? "," : "") + after;
        }
        // "His wife Maria and their daughter Leah open the doors", "Her younger brother Owen": a name
        // right after a word for someone, with no comma between, is that one's.
        // (Or someone's by their name: "Dev, the loader, and Dev's nephew Sam".)
        static const kv::re::Pattern kind_then_name(
            "\\b(?:[Tt]he|[Hh]is|[Hh]er|[Tt]heir|[Oo]ur|[Mm]y|[A-Z][a-z]+'s) (?:[a-z-]+ ){0,2}?([a-z]+) " +
            NAME + "\\b");
        for (std::size_t from = 0; auto k = kind_then_name.search(said, from);) {
            from = static_cast<std::size_t>(k->end(1));
            const std::string kind = k->group(1), name = k->group(2);
            const Entry& e = look_up(kind);
            // (Its usual sense someone: not "In the end Tom makes a saddle".)
            // (Or the land's or the water's: "the river Lowan".)
            // (Not one set beside a thing before it, which that thing names: "the ferryman, Ruth's son
            // Ben,".)
            if (kv::re::match("^[A-Z][a-z]+'s ", k->group(0)) &&
                said.substr(0, static_cast<std::size_t>(k->start(0))).ends_with(", "))
                continue;
            if (bound.count(name) || !a_person_name(name) || !known_noun(kind) || adjective(kind) ||
                s_form(kind) ||
                !(e.creature || is_person_word(e.base) || is_a(kind, "body of water") ||
                  is_a(kind, "geological formation")))
                continue;
            bound[name] = {the(kind), false};
            as_person(kind);
            said = said.substr(0, from) + said.substr(static_cast<std::size_t>(k->end(2)));
        }
        // "Luc, the young guide who helps her, is ...": the thing set off by commas after the name.
        // ("With her this winter is Owen, a young volunteer from the city", "Here lives Marta, a small
        // grey-haired woman who ...": the name said after any word; "Rob Haines, a hurdle maker who": a name
        // of two words, said after by its first.)
        // ("Kham, the oldest of the keepers,": one of the things said after "of"; "Megan, the Stowford
        // bowler,": a name among the words before the thing; "Morag MacLeod, the crofter,", "Iain, Morag's
        // brother,", "Irene, its driver,", "Erik, a fisherman like his father,": not the one of the
        // likeness.)
        // ("Fly, his old black and white collie,": two words of what sort "and" joins.)
        static const kv::re::Pattern name_set_beside(
            "(?:^|(?<=[a-z,;] ))((?:[Oo]ld |[Yy]oung |[Ll]ittle )?)" + NAME + "((?: " + SURNAME +
            ")?), (?:the|an?|his|her|its|their|our|[A-Z][a-z]+'s) (?:\\p{Ll}+'s )?(?:[A-Za-z-]+ (?:and "
            "[a-z-]+ )?"
            "){0,3}?([a-z]+)"
            "(?: of (?:the|his|her|their) (?:[a-z]+ )??([a-z]+))?(?: who\\b| that\\b|,| "
            "(?:from|of|with|in|at|on|like)\\b|[.!?]$)");
        // ("Nell, a broad, sunburnt clam digger who": words of what sort, one after another, before the
        // thing.)
        static const kv::re::Pattern name_set_beside_listed(
            "(?:^|(?<=[a-z,;] ))((?:[Oo]ld |[Yy]oung |[Ll]ittle )?)" + NAME + "((?: " + SURNAME +
            ")?), (?:the|an?|his|her|its|their|our) (?:[a-z-]+, )+(?:[A-Za-z-]+ ){0,3}?([a-z]+)"
            "(?: of (?:the|his|her|their) (?:[a-z]+ )??([a-z]+))?(?: who\\b| that\\b|,| "
            "(?:from|of|with|in|at|on|like)\\b|[.!?]$)");
        // (Each such name the sentence sets off: "Jonas, the electrician, and Priya, the rope technician,".)
        for (std::size_t look_from = 0, round = 0; round < 4; ++round) {
            auto l = name_set_beside.search(said, look_from);
            if (!l) break;
            look_from = static_cast<std::size_t>(l->end(0));
            // (Not where a verb follows the comma: "Sofia, the attendant, is waiting" is no list.)
            const auto after_kind =
                kv::re::search("^, ([a-z]+)", said.substr(static_cast<std::size_t>(l->end(4))));
            const std::string next = after_kind ? after_kind->group(1) : "";
            if (said.compare(static_cast<std::size_t>(l->end(4)), 1, ",") == 0 &&
                adjective(lower_ascii(l->group(4))) && !is_copula(next) && !is_helping_verb(next) &&
                !(verb_form(next) && !adjective(next) && !known_noun(next)))
                if (auto listed = name_set_beside_listed.search(said, static_cast<std::size_t>(l->start(0)));
                    listed && listed->start(2) == l->start(2))
                    l = listed;
            // (Not where a verb comes before the word: "In the village of Kamisi, the old well went dry" says
            // what the well did.)
            bool clause_after = false;
            for (const std::string& w :
                 kv::re::findall("[a-z]+", said.substr(static_cast<std::size_t>(l->end(3)),
                                                       static_cast<std::size_t>(l->start(4) - l->end(3)))))
                if (verb_form(w) && !known_noun(w) && !adjective(w)) clause_after = true;
            // ("Here Rosa, the costume maker,", "Today Tom, the farmer,": a word of where or when before
            // the name is no first name of it.)
            std::string given = l->group(2), family = l->group(3);
            auto given_at = static_cast<std::size_t>(l->start(2)),
                 first_at = static_cast<std::size_t>(l->start(1));
            bool after_when = false;
            if (!family.empty() && when_before_a_name(given, family.substr(1))) {
                given = family.substr(1);
                family.clear();
                given_at = first_at = static_cast<std::size_t>(l->start(3)) + 1;
                after_when = true;
            }
            if (!bound.count(given) && !clause_after) {
                std::string kind = l->group(4);
                // ("Paolo, the only farmer left in the family,": the one among the words before a word that
                // names no one.)
                if (!is_person_word(look_up(kind).known ? look_up(kind).base : kind) &&
                    !look_up(kind).creature)
                    for (const std::string& w : kv::re::findall(
                             "[a-z]+", said.substr(static_cast<std::size_t>(l->end(3)),
                                                   static_cast<std::size_t>(l->start(4) - l->end(3)))))
                        if (look_up(w).known && nameable(w) && is_person_word(look_up(w).base)) kind = w;
                if (l->participated(5) && !look_up(kind).creature && look_up(l->group(5)).creature)
                    kind = l->group(5);
                // (A person or an animal set beside a word that opens the sentence makes it a name, unless
                // the word says where, when or how: "Pip, the smallest of the terriers,", not "Below, a
                // heron,".)
                const std::string low = lower_ascii(given);
                // (A name of two words with an article, whatever the first word is: "the Morning Star, a blue
                // trawler".)
                const bool boat_name = !family.empty() && given_at >= 4 &&
                                       lower_ascii(said.substr(given_at - 4, 4)) == "the " &&
                                       capitalised.count(given);
                // ("Frank Doyle, the night foreman,": a given name before a family name the lexicon lacks,
                // though the given name is a word too.)
                const bool with_family_name =
                    !family.empty() && given_name(given) && !known_noun(lower_ascii(family.substr(1)));
                const bool named = a_name(given) || boat_name || with_family_name ||
                                   ((given_at == 0 || after_when) &&
                                    (look_up(kind).creature || !look_up(kind).animal_kinds.empty()) &&
                                    !opens_a_place(low) && !is_subordinator(low) &&
                                    (!adjective(low) || !more_adjective_than_noun(low)) && !adverb(low));
                // (A word the lexicon lacks is a thing only beside a word it lacks too, or a name written
                // with a capital inside a sentence: "Tom, the youngest of the team," says no thing; "Ruth,
                // the postwoman," does.)
                if (named && nameable(kind) &&
                    (known_noun(kind) || !known_noun(low) ||
                     (capitalised.count(given) && !adjective_form(kind)))) {
                    // ("Old Walter, the foreman,": the name with what is said of it before, which the thing
                    // says.)
                    std::string as = the(kind);
                    bound[given] = {as, false};
                    if (!family.empty()) full_names[given + family] = given;
                    as_person(kind);
                    const auto at_name = first_at;
                    if (at_name == 0) as[0] = 'T';
                    // (Said after its own article, the thing takes that one: "the Sea Lark" is "the
                    // trawler".)
                    if (at_name >= 4 && lower_ascii(said.substr(at_name - 4, 4)) == "the " && as.size() > 4 &&
                        lower_ascii(as.substr(0, 4)) == "the ")
                        as = as.substr(4);
                    // (Of two names "and" joins, each is said as its thing alone: "the electrician and the
                    // technician carry".)
                    const auto end = static_cast<std::size_t>(l->end(0));
                    // (The thing's comma, after a phrase of where it is from or what it has: "Marco, a
                    // student from the city, and Teodor".)
                    std::size_t close = end - 1;
                    if (said[close] != ',')
                        if (const std::size_t c = said.find(',', end); c != std::string::npos &&
                                                                       said.compare(c, 6, ", and ") == 0 &&
                                                                       said.find_first_of(".;!?", end) > c)
                            close = c;
                    const bool pair =
                        said[close] == ',' && (said.compare(close + 1, 5, " and ") == 0 ||
                                               (at_name >= 4 && said.compare(at_name - 4, 4, "and ") == 0));
                    // ("Sam, the café's cook, fires up the urn": said again after the thing, a thing's own
                    // is read as a verb, "the cook, the café's cook, fires"; the thing alone says it.)
                    const bool of_a_thing =
                        !pair && said[end - 1] == ',' &&
                        kv::re::search(R"(^, (?:the|an?) \p{Ll}+'s )",
                                       said.substr(static_cast<std::size_t>(l->end(3)),
                                                   end - static_cast<std::size_t>(l->end(3))))
                            .has_value();
                    said = said.substr(0, at_name) + as +
                           said.substr(pair         ? close
                                       : of_a_thing ? end - 1
                                                    : static_cast<std::size_t>(l->end(3)));
                    if (pair || of_a_thing) said.erase(at_name + as.size(), 1);
                    look_from = at_name + as.size();
                }
            }
        }
        // ("Inside, by the door, Ines, the archivist, is": the thing said for the name and again as set
        // beside it is said once.)
        {
            // (Only as a subject, where a clause opens: not "a crew of six, led by Duncan, the foreman,". A
            // word of when may open it: "Today the baker, the baker, lights"; the second may be someone's:
            // "the apprentice, his apprentice, is", or said with words of what sort: "the keeper, the lift
            // keeper, unlocks".)
            static const kv::re::Pattern said_twice(
                R"((?:^([A-Z][a-z]+ )?|(?<=, ))([Tt]he [a-z]+), (?:the|his|her|their) (?:[a-z-]+ ){0,2}?([a-z]+), (?=[a-z]))");
            std::string once;
            std::size_t from = 0;
            for (const auto& m : said_twice.finditer(said)) {
                if (lower_ascii(m.group(2)).substr(4) != m.group(3)) continue;
                once += said.substr(from, static_cast<std::size_t>(m.start(0)) - from) +
                        (m.participated(1) ? m.group(1) : std::string()) + m.group(2) + " ";
                from = static_cast<std::size_t>(m.end(0));
            }
            if (from > 0) said = once + said.substr(from);
        }
        // "Callum and Ruaridh, two boys from the farm, race": two names set off before the many they are.
        static const kv::re::Pattern two_set_beside("(?:^|(?<=[a-z,;] ))" + NAME + " and " + NAME +
                                                    ", (?:two|three|both|the two|the three) (?:[a-z-]+ )*?"
                                                    "([a-z]+)(?: (?:from|of|at|in|on) [^,.;]*)?, ");
        if (auto t = two_set_beside.search(said); t && !bound.count(t->group(1)) &&
                                                  !bound.count(t->group(2)) && a_name(t->group(1)) &&
                                                  a_name(t->group(2))) {
            if (const Entry& many = look_up(t->group(3)); many.known && many.plural && nameable(many.base) &&
                                                          (is_person_word(many.base) || many.creature)) {
                bound[t->group(1)] = bound[t->group(2)] = {the(many.base), false};
                as_person(many.base);
                const auto at = static_cast<std::size_t>(t->start(0));
                said = said.substr(0, at) + (at == 0 ? "The " : "the ") + t->group(3) + " " +
                       said.substr(static_cast<std::size_t>(t->end(0)));
            }
        }
        // "his granddaughter Ellie follows him": the name right after its thing.
        // ("Paolo's son Matteo": whoever's it is; "Ollie's twin sister Priya": with a word of what sort.)
        while (auto d = kv::re::search(
                   "(?:" + BEFORE + "|\\b[A-Z][a-z]+'s )(?:[a-z-]+ )??([a-z]+) " + NAME + "\\b", said)) {
            // (Of what sort, that word, before a word for someone: not "a bird the workers call Captain", "a
            // net with Bill".)
            if (const std::vector<std::string> lead = kv::re::findall(
                    "[A-Za-z'-]+", said.substr(static_cast<std::size_t>(d->start(0)),
                                               static_cast<std::size_t>(d->start(1) - d->start(0))));
                lead.size() > 1 &&
                (!adjective(lead.back()) || !known_noun(d->group(1)) ||
                 !(look_up(d->group(1)).creature || is_person_word(look_up(d->group(1)).base))))
                break;
            // (Nor a day or a month said after what sort it is: "a grey Tuesday"; nor a made thing written
            // with a capital after a word for no one creature or person: "a family Bible".)
            if (!nameable(d->group(1)) || !a_name(d->group(2))) break;
            if (const Entry& kind = look_up(d->group(1)), &thing = look_up(lower_ascii(d->group(2)));
                !kind.creature && !is_person_word(kind.base) && thing_word(lower_ascii(d->group(2))) &&
                thing.filmable && !given_name(d->group(2)))
                break;
            // (Not a place or a time whose rarer sense is someone: "In the end Arthur makes a saddle".)
            if (const Entry& e = look_up(d->group(1));
                e.known && !e.filmable && !e.creature &&
                std::any_of(e.kinds.begin(), e.kinds.end(), [](const std::string& k) {
                    return k == "location" || k == "time period" || k == "time unit";
                }))
                break;
            // ("the warehouseman, Margaret's son David,": set off after the one he is, he is that one
            // first.)
            std::string kind = d->group(1);
            if (auto first = kv::re::search("\\b(?:[Tt]he|an?|An?) (?:[a-z-]+ ){0,2}?([a-z]+), ?(?:the )?$",
                                            said.substr(0, static_cast<std::size_t>(d->start(0))));
                first && kin(look_up(kind)) && nameable(first->group(1)) &&
                is_person_word(look_up(first->group(1)).base) && !plain_person(look_up(first->group(1)).base))
                kind = look_up(first->group(1)).base;
            // (Not one this sentence named among many already: "two more cooks have come in, Lily and her
            // aunt Rose" are both cooks.)
            if (!bound.count(d->group(2)) || bound_before.count(d->group(2))) {
                bound[d->group(2)] = {the(kind), false};
                as_person(kind);
            }
            said = said.substr(0, static_cast<std::size_t>(d->end(1))) +
                   said.substr(static_cast<std::size_t>(d->end(2)));
        }
        // A name said before what it is, which a later sentence says, is that already ("Nils Somby": with
        // the family name, which then says the same).
        const auto bind_ahead = [&](const std::string& name, const std::string& as) {
            if (bound.count(name) || said.find(name) == std::string::npos ||
                !kv::re::search("\\b" + name + "\\b", said))
                return;
            const auto same = [&](const std::string& other) {
                auto a = ahead.find(other);
                auto t = said_to_be.find(other);
                return (a == ahead.end() || a->second == as) &&
                       (t == said_to_be.end() || the(t->second) == as);
            };
            if (auto f = kv::re::search("\\b" + name + " (" + SURNAME + ")\\b", said);
                f && same(f->group(1))) {
                full_names[name + " " + f->group(1)] = name;
                said = kv::re::sub("\\b" + name + " " + f->group(1) + "\\b", name, said);
                if (!bound.count(f->group(1))) bound[f->group(1)] = {as, false};
            }
            bound[name] = {as, false};
            said = as_bound(said, name, bound[name]);
        };
        // (A first name before its family name, so that the whole name is said as one: "Martin Brennan".)
        for (const bool first_names : {true, false})
            for (const auto& [name, w] : said_to_be)
                if ((said.find(name) != std::string::npos &&
                     kv::re::search("\\b" + name + " [A-Z]", said).has_value()) == first_names) {
                    bind_ahead(name, the(w));
                    // (Whatever the word's usual sense: "the founder" said of someone is a person.)
                    if (bound.count(name)) as_person(w);
                }
        for (const auto& [name, as] : ahead) bind_ahead(name, as);
        // A name this sentence makes a plain man or woman is what the script says it is elsewhere, here too.
        for (auto& [name, b] : bound) {
            auto to_be = said_to_be.find(name);
            if (to_be == said_to_be.end() || bound_before.count(name) || b.pronoun) continue;
            const std::string was = b.as.substr(4);
            // (Kin is no more than plain where the script says their work: "Her brother, Tomos, is a
            // fisherman".)
            if (!plain_person(was) && !kin_tie(was) && !kin(look_up(was))) continue;
            // (Kin said of a plain one is no more than what the script first called them: "a girl called
            // Rosie ... Rosie is his granddaughter".)
            if (plain_person(was) && (kin_tie(to_be->second) != 0 || kin(look_up(to_be->second)))) continue;
            // (So is someone to someone: "a woman called Hana ... He and Hana are old friends".)
            if (plain_person(was) && only_weakly.count(name)) continue;
            b.as = the(to_be->second);
            if (auto m = kv::re::search("\\b" + was + "\\b", said))
                said = said.substr(0, static_cast<std::size_t>(m->start(0))) + to_be->second +
                       said.substr(static_cast<std::size_t>(m->end(0)));
        }
        out.push_back(said);
    }
    if (bound_out)
        for (const auto& [name, b] : bound)
            if (!b.pronoun) (*bound_out)[name] = b.as;
    return out;
}

// The sex a person's given names say, and those names.
struct GivenSex {
    int sex = 0;
    std::vector<std::string> names;
};
// Each person's word with the sex of its given names.
using NamedSex = std::map<std::string, GivenSex>;

std::vector<std::string> said_without_names(const std::vector<std::string>& sentences,
                                            const std::map<std::string, std::string>& settled,
                                            std::map<std::string, std::size_t>* by_pronoun,
                                            std::set<std::string>* people, std::map<std::string, int>* named,
                                            NamedSex* named_sex = nullptr) {
    // "Will Nell stay awake?", "Will Daniel, his nephew, take over?": a question's "will" or "may" before a
    // name is no first name of it.
    std::vector<std::string> asked = sentences;
    static const kv::re::Pattern aux_name(R"(^(?:Will|May) [A-Z][a-z]+,? [a-z].*\?\W*$)");
    for (std::string& s : asked)
        if (aux_name.match(s)) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    std::map<std::string, std::string> ahead;
    said_without_names_once(asked, settled, nullptr, nullptr, {}, &ahead);
    for (const auto& [name, as] : ahead)
        if (named && as.starts_with("the ")) ++(*named)[as.substr(4)];
    // The sex the given names of a person's word say, where they all say one and the word none ("a gardener
    // named Ivy": a woman).
    if (named_sex) {
        std::map<std::string, std::pair<std::set<int>, std::vector<std::string>>> given;
        // (What the script calls them says it first: "a young woman called Jess", "Jess, a tall girl".)
        const auto said_so = [&](const std::string& name) {
            if (letters(name)) {
                const kv::re::Pattern before("\\b([a-z]+) (?:called|named) " + name + "\\b");
                const kv::re::Pattern beside("\\b" + name + ", (?:an?|the) ((?:[a-z-]+,? ){0,4})");
                for (const std::string& s : sentences)
                    for (const kv::re::Pattern* said : {&before, &beside})
                        if (auto m = said->search(s))
                            for (const std::string& w : kv::re::findall("[a-z]+", m->group(1)))
                                if (const int sex = sex_of(w); sex != 0 && plain_person(w) && !adjective(w))
                                    return sex;
            }
            int sex = 0;
            return given_name(name, &sex) ? sex : 0;
        };
        for (const auto& [name, as] : ahead)
            if (as.starts_with("the ")) {
                auto& [sexes, names] = given[as.substr(4)];
                sexes.insert(said_so(name));
                names.push_back(name);
            }
        for (const auto& [word, g] : given)
            if (g.first.size() == 1 && *g.first.begin() != 0 && is_person_word(word) && sex_of(word) == 0)
                (*named_sex)[word] = GivenSex{*g.first.begin(), g.second};
    }
    return said_without_names_once(asked, settled, by_pronoun, people, ahead, nullptr);
}

namespace {

struct Item {
    long chunk;
    std::string text;
};

// Every sentence parsed once, on as many threads as the machine has: parsing is the cost. A sentence said as
// in `said_before` keeps the facts read of it there.
std::vector<Facts> read_all(const std::vector<std::string>& said, bool creatures,
                            const std::map<std::string, std::string>& compounds,
                            const std::set<std::string>& people,
                            const std::map<std::string, std::string>& set_beside,
                            const std::vector<std::map<std::string, std::string>>& senses,
                            const std::vector<std::string>& said_before = {},
                            std::vector<Facts>* before = nullptr) {
    static const std::map<std::string, std::string> none;
    std::vector<Facts> facts(said.size());
    std::atomic<std::size_t> next{0};
    unsigned n_threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    n_threads = std::min<unsigned>(n_threads, static_cast<unsigned>(std::max<std::size_t>(1, said.size())));
    dictionary();
    lexicon_ready();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n_threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < said.size();) {
                if (before && i < said_before.size() && i < before->size() && said_before[i] == said[i])
                    facts[i] = std::move((*before)[i]);
                else
                    facts[i] = read_facts(said[i], creatures, compounds, people, set_beside,
                                          i < senses.size() ? senses[i] : none);
            }
        });
    for (std::thread& t : pool) t.join();
    return facts;
}

// What each sentence is about, its pronouns followed back through the script.
// `named_words`: the words of the things the script gave names to, each with how many names it was given;
// `named_sex`: the sex their given names say, where they say one.
void resolve_all(const std::vector<Item>& items, std::vector<Facts>& facts,
                 const std::map<std::string, int>& named_words, const NamedSex& named_sex, Reading& r) {
    r.sentences.clear();
    std::vector<std::vector<Mention>> mentions(items.size());
    std::map<std::string, std::vector<std::string>> learned;  // kinds a kind word gave a thing of no kind
    // What the script has called a thing: 1 "he", -1 "she", 0 "it". A thing called "he" is not a later "she"
    // ("he takes the peregrine out, and she steps up"); one called "it" is a later "he" or "she" only where
    // nothing else fits ("it lies still. She clears its mouth": the one who was "she" before).
    std::map<std::string, int> called;
    // Who is whose kin, as the script said it ("his daughter Kate": the daughter is the founder's), so that
    // the inverse tie said later names that one ("Kate and her father": the founder).
    // Kin said as someone's: the owner's word, the kin's word, and the word the kin is known by where a name
    // and its work made it another ("Dan's daughter Kate is the deckhand").
    struct KinSaid {
        std::string owner, kin, as;
    };
    // The kin word written before a name after `owner` ("'s", "his", "her"), where the words read no longer
    // say it: "Dan's daughter Kate" read as the skipper's deckhand.
    const auto kin_written = [&](std::size_t at, const std::string& owner) {
        const auto m = kv::re::search(
            "(?i:" + kv::re::escape(owner) + ") (?:[a-z-]+ )?([a-z]+),? [A-Z][a-z]+\\b", items[at].text);
        return m && kin_tie(look_up(m->group(1)).base) != 0 ? look_up(m->group(1)).base : std::string();
    };
    std::vector<KinSaid> kin_of;
    // A plain word for someone the reading took for the one person of that sex just spoken of ("the boy" for
    // the grandson), what it is taken for again, until the script brings in another by it ("a boy").
    std::map<std::string, std::string> plain_as;
    std::map<std::string, std::string> figures;               // a creature's word -> the made thing it is
    std::map<std::string, std::string> many_said_as;  // what many people were said to be -> their own word
    bool it_may_be_he_she = false;
    auto call = [&](const std::string& word, const std::string& said) {
        if (word.empty()) return;
        if (int sex = sex_said(said)) called[word] = sex;
        else if (said == "it" || said == "its") called.emplace(word, 0);
    };
    auto kinds_of = [&](const std::string& w) {
        auto it = learned.find(w);
        std::vector<std::string> k = kinds(w);
        if (it != learned.end()) k.insert(k.end(), it->second.begin(), it->second.end());
        return k;
    };

    for (std::size_t si = 0; si < items.size(); ++si) {
        Facts& f = facts[si];
        Sentence out;
        out.chunk = items[si].chunk;
        out.text = items[si].text;
        std::vector<Mention>& mine = mentions[si];
        int said_again_as_people = -1;  // where a plain word for someone set off after many people ends
        // "the sorters, two sisters called Lena and Olga": those many said again by the word set beside
        // them ("The sisters feed the ironer") are the many they were set beside.
        {
            static const kv::re::Pattern many_set_beside(
                "\\b[Tt]he (?:[a-z-]+ )?([a-z]+), (?:two|three|four|five|six) (?:[a-z-]+ )?([a-z]+) "
                "(?:called|named) [A-Z]");
            if (const auto b = many_set_beside.search(items[si].text)) {
                const Entry& many = look_up(b->group(1));
                const Entry& as = look_up(b->group(2));
                if (many.known && as.known && many.plural && as.plural && is_person_word(many.base) &&
                    is_person_word(as.base) && !plain_person(many.base) && !kin(many) &&
                    (plain_person(as.base) || kin(as)))
                    many_said_as[as.base] = many.base;
            }
        }

        // What a copula's complement names is the subject itself ("it is a slim black bird").
        std::set<int> complement_nouns;
        for (auto [sk, ni] : f.complements) complement_nouns.insert(ni);
        // (Or one the lexicon files only as an agent of a deed: "driver", an operator.)
        auto is_person = [](const std::vector<std::string>& kinds) {
            return std::find(kinds.begin(), kinds.end(), "person") != kinds.end() ||
                   std::find(kinds.begin(), kinds.end(), "causal agent") != kinds.end();
        };
        // A person given a name of one sex is of that sex from the sentence that names them, where no pronoun
        // has said otherwise (not an animal: a dog's name is often a person's of the other sex).
        if (!named_sex.empty()) {
            const std::vector<std::string> written = kv::re::findall("[A-Za-z]+", items[si].text);
            for (const Noun& n : f.nouns)
                if (const auto given = named_sex.find(n.word);
                    given != named_sex.end() && is_person(n.kinds) && !called.count(n.word) &&
                    std::find_first_of(written.begin(), written.end(), given->second.names.begin(),
                                       given->second.names.end()) != written.end())
                    called[n.word] = given->second.sex;
        }
        // The things the sentence names besides its subjects, where a pronoun after them may find them.
        std::vector<Mention> named;
        for (std::size_t ni = 0; ni < f.nouns.size() && !f.title; ++ni) {
            const Noun& n = f.nouns[ni];
            if (!n.film || n.idle || n.absorbed || n.modifier || complement_nouns.count(static_cast<int>(ni))) continue;
            Mention m;
            m.word = n.word;
            m.number = n.number;
            m.film = true;
            m.object = true;
            m.pos = n.head;
            m.person = is_person(n.kinds);
            m.creature = !n.known || n.creature;
            // "one of the grey horses": one of them, which a later "it" may mean.
            for (int k = n.first - 1, back = 0; k >= 2 && back < 3; --k, ++back) {
                const std::string& w = f.p.words[static_cast<std::size_t>(k)].low;
                if (w == "of") {
                    const std::string& one = f.p.words[static_cast<std::size_t>(k) - 1].low;
                    if (one == "one" || one == "each" || one == "another") m.number = 1;
                    break;
                }
                if (!is_determiner(w) && !adjective(w)) break;
            }
            // "Owen, her apprentice, a tall young man with a soft voice": a plain man or woman set beside
            // someone just said is that one, whom it says a "he" or "she" may mean.
            if (m.person && plain_person(n.word)) {
                int k = n.head - 1;
                while (k > 1 && (is_determiner(f.p.words[static_cast<std::size_t>(k)].low) ||
                                 adjective(f.p.words[static_cast<std::size_t>(k)].low)))
                    --k;
                // (Or set off after what that one does: "The brakesman comes up the steps at half past six,
                // a broad woman called Maureen".)
                int before = k - 1;
                const bool set_off = k > 1 && f.p.words[static_cast<std::size_t>(k)].low == ",";
                if (set_off &&
                    (f.noun_at[static_cast<std::size_t>(before)] < 0 ||
                     !is_person(f.nouns[static_cast<std::size_t>(f.noun_at[static_cast<std::size_t>(before)])]
                                    .kinds)))
                    for (int b = before - 1; b >= 1; --b) {
                        const std::string& w = f.p.words[static_cast<std::size_t>(b)].low;
                        if (w == "," || w == "and" || w == "but" || is_subordinator(w)) break;
                        if (const int bi = f.noun_at[static_cast<std::size_t>(b)];
                            bi >= 0 && is_person(f.nouns[static_cast<std::size_t>(bi)].kinds)) {
                            before = b;
                            break;
                        }
                    }
                if (set_off && f.noun_at[static_cast<std::size_t>(before)] >= 0)
                    if (const Noun& one =
                            f.nouns[static_cast<std::size_t>(f.noun_at[static_cast<std::size_t>(before)])];
                        is_person(one.kinds) && one.word != n.word) {
                        if (const int sex = sex_of(n.word); sex != 0) called[one.word] = sex;
                        continue;
                    }
            }
            named.push_back(m);
        }

        // What a pronoun (its number; "it" never a person) said at word `pos` stands for.
        // The words a possessive being resolved is said of: "his" in "his apprentice" is not the apprentice.
        std::vector<int> owned;
        // "Her" said as an object ("the coxswain walks around her") is never the subject of its own verb.
        int not_subject = -1;
        // A possessive said of a part of a body ("their hooves") is a creature's.
        bool of_a_body = false;
        // ... and one only animals have ("their hooves", "its wings") is no person's.
        bool of_an_animal = false;
        // A "his" or "her" said of a made thing.
        bool of_a_tool = false;
        bool subject_it = false;  // resolving the subject "it", not "its"
        bool number_strict = false;  // resolving "them" of "some of them"
        bool things_only = false;    // resolving a subject said to be what a verb does to things only
        bool each_one = false;       // resolving "each one" said alone, one of many
        // Resolving "her" said as an object ("stare at her"), which never means a subject said after it.
        bool object_pronoun = false;
        // ("She is named Pebble": a new name is given to one who has none; not the one the script named
        // before.)
        bool names_anew = false;
        if (const auto n =
                kv::re::search("^(?:He|She) (?:is|was) (?:called|named) ([A-Z][a-z]+)\\b", items[si].text))
            names_anew =
                std::none_of(items.begin(), items.begin() + static_cast<long>(si), [&](const Item& it) {
                    return kv::re::search("\\b" + n->group(1) + "\\b", it.text).has_value();
                });
        auto resolve_as = [&](int number, bool it, int pos, const std::string& kind, bool he_she,
                              int sex) -> Resolved {
            // The sentence says "it" after the pronoun, or "its" anywhere ("Its eyes are dull, and its spines
            // come away in her fingers").
            bool it_after = false;
            const auto at = static_cast<std::size_t>(std::max(pos, 0));
            // (Not what the sentence is about or of, "he is not happy about it", "proud of it": a matter,
            // not a creature.)
            for (std::size_t w = 1; w < f.p.words.size(); ++w)
                if ((f.p.words[w].low == "it" && w > at && f.p.words[w - 1].low != "about" &&
                     f.p.words[w - 1].low != "of") ||
                    (f.p.words[w].low == "its" && w != at))
                    it_after = true;
            // ("He lifts the cloth from Matti's basket": a subject "he" or "she" is no one its own sentence
            // says has a thing after it, where that one's word was given to one name only.)
            // (Not a sort of thing said by whoever makes it: "a weaver's knot".)
            std::set<std::string> named_after;
            if (at < f.p.words.size() && (f.p.words[at].low == "he" || f.p.words[at].low == "she"))
                for (const Noun& n : f.nouns)
                    if (const auto named = named_words.find(n.word);
                        n.head > pos && static_cast<std::size_t>(n.head) + 1 < f.p.words.size() &&
                        f.p.words[static_cast<std::size_t>(n.first) - 1].low != "a" &&
                        f.p.words[static_cast<std::size_t>(n.first) - 1].low != "an" &&
                        f.p.words[static_cast<std::size_t>(n.head) + 1].low == "'s" &&
                        named != named_words.end() && named->second == 1)
                        named_after.insert(n.word);
            // `here`: said in this sentence, where a thing called "it" before may yet be "she".
            // ("Out of the yard they go, pushing their carts": a subject pronoun is not what its own
            // possessive says it has.)
            std::set<std::string> its_own;
            if (at < f.p.words.size() && pronoun_number(f.p.words[at].low) > 0) {
                const std::string& said = f.p.words[at].low;
                const std::string own = said == "they"  ? "their"
                                        : said == "he"  ? "his"
                                        : said == "she" ? "her"
                                                        : "its";
                // (Of things only: a name may be said as the one it is bound to, "their son Joost".)
                for (const Noun& n : f.nouns)
                    if (!n.creature && n.first > pos &&
                        static_cast<std::size_t>(n.first) < f.p.words.size() &&
                        f.p.words[static_cast<std::size_t>(n.first) - 1].low == own)
                        its_own.insert(n.word);
            }
            const bool new_name = at <= 1 && he_she && names_anew;
            auto fits = [&](const Mention& m, bool here = false) {
                if (named_after.count(m.word)) return false;
                if (new_name && m.person && named_words.count(m.word)) return false;
                if (its_own.count(m.word)) return false;
                if (here && std::find(owned.begin(), owned.end(), m.pos) != owned.end()) return false;
                // (Nor a thing of the owned one's own word: "Tomasz, her apprentice," is not the
                // apprentice's.)
                if (here && std::any_of(owned.begin(), owned.end(), [&](int o) {
                        const int ni = static_cast<std::size_t>(o) < f.noun_at.size()
                                           ? f.noun_at[static_cast<std::size_t>(o)]
                                           : -1;
                        return ni >= 0 && f.nouns[static_cast<std::size_t>(ni)].word == m.word;
                    }))
                    return false;
                if (here && m.pos == not_subject) return false;
                // ("It will not bother her if she leaves it alone": what this sentence calls "it" is not
                // its "she".)
                // (Unless the copula after it says it is one of that sex: "It is a young vixen ..., and she
                // comes most nights".)
                if (here && he_she && static_cast<std::size_t>(m.pos) < f.p.words.size() &&
                    f.p.words[static_cast<std::size_t>(m.pos)].low == "it" &&
                    !(sex != 0 && static_cast<std::size_t>(m.pos) + 1 < f.p.words.size() &&
                      is_copula(f.p.words[static_cast<std::size_t>(m.pos) + 1].low) &&
                      std::any_of(f.nouns.begin(), f.nouns.end(),
                                  [&](const Noun& n) { return n.creature && sex_of(n.word) == sex; })))
                    return false;
                // ("One lamb is shivering, and she wraps it in a sack": a creature the sentence goes on to
                // call "it" is not its "she", unless it was "she" before or its word says so: "the mare".)
                if (here && he_she && !m.person && it_after) {
                    const auto c = called.find(m.word);
                    if ((c == called.end() || c->second != sex) && (sex == 0 || sex_of(m.word) != sex))
                        return false;
                }
                if (of_a_body && !m.creature && known_noun(m.word)) return false;
                if (of_an_animal && m.person) return false;
                if (things_only && m.person) return false;
                // ("A robin follows the old man, waiting for the worms that his spade turns up": a tool said
                // by "his" or "her" is a person's, where the sentence names one, not an animal's; or where
                // the sentence before spoke of one of that sex: "Ivy weeds her onions. A robin watches from
                // the handle of her fork".)
                const auto one_so = [&](const Mention& o) {
                    const auto c = called.find(o.word);
                    return o.person && c != called.end() && c->second == sex;
                };
                if (of_a_tool && m.creature && !m.person && known_noun(m.word) &&
                    (std::any_of(named.begin(), named.end(), [&](const Mention& o) { return o.person; }) ||
                     (si > 0 && std::any_of(mentions[si - 1].begin(), mentions[si - 1].end(), one_so))))
                    if (const auto c = called.find(m.word); c == called.end() || c->second != sex)
                        return false;
                if (it && m.person) return false;
                // (Nor a name the script has called "he" or "she": "Ewan drives it down onto the sand. He
                // farms a few fields. Its wide wheels ...".)
                if (it && !m.word.empty() && !known_noun(m.word))
                    if (const auto c = called.find(m.word); c != called.end() && c->second != 0) return false;
                // ... and what was "he" or "she" is a later "it" only where nothing else fits ("the ewe licks
                // it all over. It shakes its head": the lamb).
                if (it && subject_it && !it_may_be_he_she)
                    if (auto c = called.find(m.word); c != called.end() && c->second != 0) return false;
                // A group of people is never "he" or "she" ("she is working on a new board. The board is
                // primed. First she draws": not the board as a committee).
                if (he_she && known_noun(m.word) && social_group(look_up(m.word)) && !is_person_word(m.word))
                    return false;
                // A vessel or a vehicle may be "she" ("brings her alongside"), never "he".
                // (A figure of one may be "he" or "she": "the little king ... his crown" of a puppet.)
                if (he_she && !m.creature && known_noun(m.word) && !(sex < 0 && ridden(m.word)) &&
                    !figure_of_one(m.word))
                    return false;
                // (Nor one the script never called "she" where a woman was said a sentence or two before:
                // "Mair brings the lettuce in a wheelbarrow. The wheelbarrow is so full ... She lays ...".)
                if (he_she && sex < 0 && !m.creature && !figure_of_one(m.word))
                    if (auto c = called.find(m.word); c == called.end() || c->second != sex)
                        // (Of this paragraph: one that opens with the vessel leaves the last one's woman.)
                        for (std::size_t back = 1;
                             back <= 2 && back <= si && items[si - back].chunk == items[si].chunk; ++back)
                            for (const Mention& o : mentions[si - back])
                                // (Of a word two names were given, either: "Owen and Mair".)
                                if (const auto c = called.find(o.word);
                                    // (Or whose word says a man, where the script called that one a
                                    // woman: "The brakesman ..., a broad woman called Maureen".)
                                    o.person && o.number == 1 &&
                                    (sex_of(o.word) <= 0 || (c != called.end() && c->second == sex)) &&
                                    (c == called.end() || c->second == sex ||
                                     (named_words.count(o.word) && named_words.at(o.word) > 1)))
                                    return false;
                // (Said in this sentence, such a thing is "she" only where the script called it so before:
                // "the spinning wheel turns, and the thread runs out between her fingers" are the spinner's.)
                if (here && he_she && !m.creature && !m.person && known_noun(m.word) &&
                    !figure_of_one(m.word))
                    if (auto c = called.find(m.word); c == called.end() || c->second != sex) return false;
                // (Unless the script called that one so: "The brakesman ..., a broad woman called Maureen".)
                if (const auto c = called.find(m.word);
                    sex != 0 && sex_of(m.word) == -sex && (c == called.end() || c->second != sex))
                    return false;
                // (Nor one whose given name the grammar lists as of the other sex only: "Marco borrows a
                // mule. She is a patient grey animal"; though the lexicon has the name as something else:
                // "Tom whistles, and she comes", not a tomcat.)
                if (int given = 0;
                    sex != 0 && !m.word.empty() &&
                    (!known_noun(m.word) || ((m.person || m.creature) && !is_person_word(m.word))) &&
                    given_name(kv::text::capitalize(m.word), &given) && given == -sex)
                    return false;
                // (A word two names were given may be either: "Beatriz, the younger of the two assistants",
                // "Karim, her other assistant".)
                const auto two_named = [&] {
                    const auto n = named_words.find(m.word);
                    return n != named_words.end() && n->second > 1;
                };
                if (he_she)
                    if (auto c = called.find(m.word); c != called.end() && c->second != sex &&
                                                      (c->second != 0 || !(it_may_be_he_she || here)) &&
                                                      !(c->second != 0 && two_named()))
                        return false;
                if (kind.empty() || m.word.empty()) return true;
                // (An animal read as one where its word's usual sense is not: "a grey seal ... It rolls onto
                // its back".)
                // (Or a sort so wide it says only the sex or the age: "it is a young male".)
                if ((kind == "animal" || look_up(kind).wide_animal) && m.creature && !m.person) return true;
                if (kind == "living") return m.creature;
                std::vector<std::string> k = kinds_of(m.word);
                if (m.word == kind || std::find(k.begin(), k.end(), kind) != k.end() || !known_noun(m.word))
                    return true;
                // (Or of the animal it was read as, where its word's usual sense is no animal: "a flock of
                // rooks", not chessmen, "they are big black birds".)
                if (const std::vector<std::string>& animal = look_up(m.word).animal_kinds;
                    m.creature && std::find(animal.begin(), animal.end(), kind) != animal.end())
                    return true;
                // (Or a narrower kind of it: "a scruffy dog trots over. He is a mongrel".)
                const std::vector<std::string> narrower = kinds_of(kind);
                if (std::find(narrower.begin(), narrower.end(), m.word) != narrower.end()) return true;
                // (Or another sort of the same animal, by the nearest kinds of each: "a puppy for his first
                // bath. He is a golden retriever", both dogs.)
                if (!m.creature || m.person || !look_up(kind).creature) return false;
                for (std::size_t a = 0; a < narrower.size() && a < 3; ++a)
                    for (std::size_t b = 0; b < k.size() && b < 3; ++b)
                        if (narrower[a] == k[b]) return true;
                return false;
            };
            // The sentence's own main subjects before it first ("the farmer walks ..., and he guides them"),
            // then the subject of a clause before it, then what it named before it.
            // (Not an animal the script has not called so, where a person it has is said before the pronoun:
            // "A robin follows Maria as she weeds, waiting for her to turn up a worm".)
            const auto called_so = [&](const std::string& w) {
                const auto c = called.find(w);
                return c != called.end() && c->second == sex;
            };
            const bool person_so_before =
                he_she && sex != 0 && std::any_of(mine.begin(), mine.end(), [&](const Mention& o) {
                    return o.person && o.pos < pos && o.number == number && called_so(o.word);
                });
            // (Nor one of two people the sentence's subject joins, where neither is said to be one of that
            // sex: "Dougie and Tariq fix a rope to her bumper" is another's.)
            int pair_unsaid = 0;
            for (const Mention& o : mine)
                if (o.main && (o.person || o.creature) && o.number == 1 && o.pos < pos)
                    pair_unsaid += called_so(o.word) || sex_of(o.word) == sex ? -10 : 1;
            const bool skip_pair = he_she && sex != 0 && pair_unsaid >= 2;
            // (Nor the subject of a clause "and" or "but" joins after it: "Owen is her apprentice, and Frank
            // is a carpenter" says whose apprentice before Frank.)
            const auto in_a_later_clause = [&](int at) {
                for (int w = pos + 1; w + 1 < at; ++w)
                    if (f.p.words[static_cast<std::size_t>(w)].low == "," &&
                        (f.p.words[static_cast<std::size_t>(w) + 1].low == "and" ||
                         f.p.words[static_cast<std::size_t>(w) + 1].low == "but"))
                        return true;
                return false;
            };
            // (Nor an animal said as someone's by "his" or "her", for a later "he" or "she": "His dog goes
            // everywhere he goes" is the owner.)
            const auto owned_by_such = [&](const Mention& m) {
                if (!he_she || sex == 0 || !m.creature || m.person || m.pos <= 0 || m.pos >= pos)
                    return false;
                for (int d : links_of(f.p, m.pos, "D", true))
                    if (sex_said(f.p.words[static_cast<std::size_t>(d)].low) == sex &&
                        possessive_number(f.p.words[static_cast<std::size_t>(d)].low))
                        return true;
                return false;
            };
            for (const Mention& m : mine)
                if (!skip_pair && m.main && (m.number == number || m.head_number == number) &&
                    fits(m, true) && !(object_pronoun && m.pos > pos) &&
                    !(person_so_before && !m.person && !called_so(m.word)) && !in_a_later_clause(m.pos) &&
                    !owned_by_such(m))
                    return {m.film ? m.word : "", static_cast<long>(si), {}};
            for (const Mention& m : mine)
                if (m.sub && m.pos < pos && (m.number == number || m.head_number == number) && fits(m, true))
                    return {m.word, static_cast<long>(si), {}};
            // The nearest thing named before it ("takes a ewe by the legs and tips her back"); a made thing
            // only when no creature of its number was spoken of just before ("the girl feeds them from
            // bottles, while they butt": the lambs).
            bool creature_before = false;
            for (int back = 1; back <= 2 && back <= static_cast<int>(si); ++back)
                for (const Mention& m : mentions[si - static_cast<std::size_t>(back)])
                    if (m.about && m.creature && m.number == number && fits(m)) creature_before = true;
            // (What the verb before it acts on is that made thing all the same: "he dips the shoe in the
            // trough, and it spits".)
            // (So is what the grammar read after a verb's particle as a preposition's: "she switches off the
            // urn, and it ticks".)
            const auto object_of_verb = [&](int w) {
                return std::any_of(f.p.links.begin(), f.p.links.end(),
                                   [&](const Link& k) { return k.r == w && k.label.rfind("O", 0) == 0; });
            };
            const auto acted_on = [&](int w) {
                return object_of_verb(w) ||
                       std::any_of(f.p.links.begin(), f.p.links.end(), [&](const Link& k) {
                           if (k.r != w || k.label.rfind("J", 0) != 0 || k.l < 2) return false;
                           const std::string& particle = f.p.words[static_cast<std::size_t>(k.l)].low;
                           return (particle == "off" || particle == "on" || particle == "up" ||
                                   particle == "out" || particle == "down") &&
                                  verb_tag(f.p.words[static_cast<std::size_t>(k.l) - 1]);
                       });
            };
            // (Not what a phrase the sentence opens with names, the pronoun after its comma: "With care and a
            // little mending, it should last thirty years", "with a coat of paint, it will float again".)
            int opener_ends = 0;
            if (f.p.words.size() > 2) {
                static const std::set<std::string, std::less<>> opening{
                    "with", "without", "after",  "before",  "for",     "in",     "on",
                    "at",   "by",      "from",   "under",   "over",    "beside", "behind",
                    "near", "among",   "across", "through", "despite", "during"};
                // (Or a participle's phrase: "Laid out across the table, it is as wide as a bed".)
                if (opening.count(f.p.words[1].low) || verb_tag(f.p.words[1]))
                    for (std::size_t c = 2; c < f.p.words.size() && c < static_cast<std::size_t>(pos); ++c)
                        if (f.p.words[c].low == ",") {
                            opener_ends = static_cast<int>(c);
                            break;
                        }
                // (Nor, with no comma, where the pronoun is the subject right after the phrase: "With each
                // swing it lets one tooth slip past".)
                if (opener_ends == 0 && opening.count(f.p.words[1].low) && pos > 2 &&
                    std::any_of(f.p.links.begin(), f.p.links.end(), [&](const Link& k) {
                        return k.l == pos && subject_label(k.label) && !inverted_label(k.label);
                    }))
                    opener_ends = pos - 1;
            }
            // ("Sunna saves it the heads of the herring, and it eats them": the "it" the sentence said first
            // means what the later one does, which nothing named after the first is.)
            int it_before = pos;
            if (it && number == 1)
                for (int w = 1; w < pos; ++w)
                    if (f.p.words[static_cast<std::size_t>(w)].low == "it") {
                        it_before = w;
                        break;
                    }
            // (Nor a made thing the verb gives a creature it also acts on: "Sarah pays the leggers a few
            // coins, and they carry their boards down" are the leggers.)
            const bool creature_given = std::any_of(named.begin(), named.end(), [&](const Mention& o) {
                return o.creature && o.pos < it_before && o.pos > opener_ends && o.number == number &&
                       acted_on(o.pos) && fits(o, true);
            });
            // (Nor where a thing is taken from, put or done: "she takes a felt cone from a drawer, and it
            // stands up", "he unrolls the wing on the grass, and it spreads out": what the verb acts on
            // before the phrase.)
            // (Of the one verb: not "the cook feeds a gull that nests on the chimney, and it smokes".)
            const auto taken_from = [&](const Mention& m) {
                // (The phrase's verb, or the noun it is said of: "a small pot from the shelf".)
                std::set<int> verbs, of_nouns;
                for (const Link& k : f.p.links)
                    if (k.r == m.pos && k.label.rfind("J", 0) == 0)
                        for (const Link& v : f.p.links)
                            if (v.r == k.l && v.label.rfind("MV", 0) == 0)
                                verbs.insert(v.l);
                            else if (v.r == k.l && v.label.rfind("M", 0) == 0)
                                of_nouns.insert(v.l);
                return std::any_of(named.begin(), named.end(), [&](const Mention& o) {
                    return o.pos < m.pos && o.pos > opener_ends && o.number == number && fits(o, true) &&
                           std::any_of(f.p.links.begin(), f.p.links.end(), [&](const Link& k) {
                               return k.r == o.pos && k.label.rfind("O", 0) == 0 &&
                                      (verbs.count(k.l) || of_nouns.count(o.pos));
                           });
                });
            };
            for (auto m = named.rbegin(); m != named.rend(); ++m)
                if (m->pos < it_before && m->number == number && fits(*m, true) && m->pos > opener_ends &&
                    (m->creature || !creature_given || !object_of_verb(m->pos)) && !taken_from(*m) &&
                    !(skip_pair &&
                      std::any_of(mine.begin(), mine.end(),
                                  [&](const Mention& o) { return o.main && o.word == m->word; })) &&
                    (m->creature || !creature_before || acted_on(m->pos) || each_one) && !owned_by_such(*m))
                    return {m->word, static_cast<long>(si), {}};
            for (int back = 1; back <= PRONOUN_REACH && back <= static_cast<int>(si); ++back) {
                std::size_t k = si - static_cast<std::size_t>(back);
                // "An eel watches her from a crack. She kicks up": the one the last sentence called "her",
                // before a creature it spoke of that was never "she".
                if (back == 1 && he_she && sex != 0) {
                    const auto as_this = [&](const Mention& m) {
                        const auto c = called.find(m.word);
                        return c != called.end() && c->second == sex;
                    };
                    const Mention* said_so = nullptr;
                    for (const Mention& m : mentions[k])
                        if (m.focus && as_this(m) && m.number == number && fits(m)) said_so = &m;
                    const bool other =
                        said_so && std::any_of(mentions[k].begin(), mentions[k].end(), [&](const Mention& m) {
                            return m.about && as_this(m) && m.word != said_so->word;
                        });
                    if (said_so && !other) return {said_so->word, static_cast<long>(k), {}};
                }
                // "... the visitors puff and blow, but the llamas climb on. They come from the mountains": of
                // many said as the doers of main clauses one after another, "they" is the last.
                // (So is "it", of one thing each: "the clock strikes, and a long blue lorry turns into the
                // square. It is painted all over with stars".)
                if (back == 1 && (number == 2 || it) && !he_she) {
                    const Mention* last = nullptr;
                    std::set<std::string> doers;
                    for (const Mention& m : mentions[k])
                        if (m.main && !m.sub && m.film && m.number == number && m.members.empty() &&
                            fits(m)) {
                            last = &m;
                            doers.insert(m.word);
                        }
                    if (doers.size() >= 2) return {last->word, static_cast<long>(k), {}};
                }
                // ("One of them ... It follows the girl": the one of them.)
                for (const Mention& m : mentions[k])
                    if (m.about && (m.number == number || m.head_number == number) && fits(m)) {
                        // (Not one the script never called "he" or "she", where one it called so was said
                        // just before: "Inside is Priya, a nurse on her way home. Dougie and Tariq tow her
                        // car out. She thanks them".)
                        // (Nor a vessel or a vehicle, where a person called so was said with it: "Here comes
                        // Moira's own truck. She will drive up and down the routes".)
                        // (Nor an animal no word or name has made "he" or "she", beside such a person:
                        // "... stands the stitching clam, which holds the leather while Arthur sews. He
                        // sits".)
                        // (A person it spoke of first is "he" or "she" as any other: "A dealer climbs into
                        // Huw's pen. His hands are quick".)
                        const bool plain_creature = m.creature && !m.person && !called.count(m.word) &&
                                                    !named_words.count(m.word) && sex_of(m.word) == 0;
                        // (Or any person said with a vessel the script has not called so: "a boat comes
                        // across, with the vet sitting in the bow. She visits the island".)
                        const bool vessel_unsaid = !m.creature && known_noun(m.word) && ridden(m.word);
                        // (Nor an animal the script has called "it", beside a person not called otherwise: "a
                        // sheepdog comes racing down the yard, and behind it walks an old shepherd. He has
                        // borrowed books".)
                        static const kv::re::Pattern it_said("\\b[Ii]t\\b");
                        if (const auto c = called.find(m.word);
                            he_she && sex != 0 && m.creature && !m.person && !is_person_word(m.word) &&
                            (c == called.end() || c->second == 0) && it_said.search(items[k].text) &&
                            !named_words.count(m.word) && sex_of(m.word) == 0)
                            for (const Mention& o : mentions[k])
                                if (const auto oc = called.find(o.word);
                                    o.person && o.main && o.word != m.word && is_person_word(o.word) &&
                                    o.number == number && fits(o) &&
                                    (oc == called.end() || oc->second == sex))
                                    return {o.word, static_cast<long>(k), {}};
                        if (he_she && sex != 0 && !called_so(m.word) && (!m.creature || plain_creature))
                            for (const Mention& o : mentions[k])
                                if (o.person && o.number == number && fits(o) &&
                                    (called_so(o.word) || (vessel_unsaid && !called.count(o.word))))
                                    return {o.word, static_cast<long>(k), {}};
                        // (One whose given name says so is: "Margaret Hale steps in. She is eighty-one".)
                        const auto named_so = [&](const std::string& w) {
                            if (w.empty()) return false;
                            std::string cap = w;
                            cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
                            int given = 0;
                            return given_name(cap, &given) && given == sex;
                        };
                        // (Nor such an animal past a sentence or two, where its sentence speaks of one of
                        // that sex: "He dives. A green turtle slides past him. He reaches the bottom".)
                        const auto speaks_of_one = [&] {
                            static const kv::re::Pattern his("\\b(?:he|him|his)\\b", kv::re::IGNORECASE);
                            static const kv::re::Pattern hers("\\b(?:she|her|hers)\\b", kv::re::IGNORECASE);
                            return (sex > 0 ? his : hers).search(items[k].text).has_value();
                        };
                        if (he_she && sex != 0 && !called_so(m.word) &&
                            ((!known_noun(m.word) && !named_so(m.word)) ||
                             (plain_creature && speaks_of_one())))
                            for (int older = back + 1; older <= back + 2 && older <= static_cast<int>(si);
                                 ++older)
                                for (const Mention& o : mentions[si - static_cast<std::size_t>(older)])
                                    if (o.about && o.person && o.number == number && called_so(o.word) &&
                                        fits(o))
                                        return {o.word,
                                                static_cast<long>(si - static_cast<std::size_t>(older)),
                                                {}};
                        return {m.word, static_cast<long>(k), m.members};
                    }
                if (back == 1) {
                    for (const Mention& m : mentions[k])
                        if (m.focus && m.number == number && fits(m))
                            return {m.word, static_cast<long>(k), {}};
                    // (Then what it was about, past a clause after it: "A robin follows him, waiting for the
                    // worms that his spade turns up. It is a small brown bird".)
                    for (const Mention& m : mentions[k])
                        if (m.main && m.about && !m.sub && m.number == number && fits(m))
                            return {m.word, static_cast<long>(k), m.members};
                    // A person the last sentence spoke of is "he" or "she" before one meant longer ago ("the
                    // dogs belong to a clown, who trains them. He ...").
                    const auto a_clause_subject = [&](const Mention& m) {
                        return std::any_of(mentions[k].begin(), mentions[k].end(),
                                           [&](const Mention& o) { return o.sub && o.pos == m.pos; });
                    };
                    // (One the script called so before any other: "A young couple with a baby ask Margaret
                    // ... She sells them".)
                    for (const bool so_called : {true, false})
                        for (const Mention& m : mentions[k])
                            if (he_she && m.person && m.object && !a_clause_subject(m) &&
                                m.number == number && (!so_called || called_so(m.word)) && fits(m))
                                return {m.word, static_cast<long>(k), {}};
                    // "He" or "she" goes on meaning the one it meant a sentence or two ago rather than a thing
                    // the last sentence only named ("he stops to watch an owl. It drops after a vole. He ...").
                    for (int more = 2; he_she && more <= PRONOUN_REACH && more <= static_cast<int>(si); ++more)
                        for (const Mention& m : mentions[si - static_cast<std::size_t>(more)])
                            if (auto c = called.find(m.word); m.about && m.number == number && c != called.end() &&
                                                               c->second == sex && fits(m))
                                return {m.word, static_cast<long>(si - static_cast<std::size_t>(more)), m.members};
                    // (One who only does something in a clause of when, where or why is "he" or "she" after
                    // the one it meant before: "... where its owner sat on it. He stitches the straw".)
                    if (he_she && std::any_of(mentions[k].begin(), mentions[k].end(), [&](const Mention& m) {
                            return m.person && m.sub && m.number == number && fits(m);
                        }))
                        if (si >= 2)
                            for (const Mention& m : mentions[si - 2])
                                if (m.about && m.main && m.person && m.number == number && fits(m))
                                    return {m.word, static_cast<long>(si - 2), m.members};
                    for (const Mention& m : mentions[k])
                        if (he_she && m.person && m.sub && m.number == number && fits(m))
                            return {m.word, static_cast<long>(k), {}};
                    for (const Mention& m : mentions[k])
                        if (m.main && !m.film && m.number == number) {
                            // ("The moose lowers its head. Water runs from its muzzle ... It drinks": past a
                            // stuff said of "its", the creature it was said of.)
                            static const kv::re::Pattern its("\\b[Ii]ts\\b");
                            if (it && k >= 1 && its.search(items[k].text))
                                for (const Mention& o : mentions[k - 1])
                                    if (o.about && o.creature && !o.person && o.number == 1 && fits(o))
                                        return {o.word, static_cast<long>(k - 1), {}};
                            return {"", static_cast<long>(k), {}};
                        }
                    for (const Mention& m : mentions[k])
                        if ((m.object || m.sub) && m.number == number && fits(m))
                            return {m.word, static_cast<long>(k), {}};
                }
            }
            // "His granddaughter walks beside him. They start at the bottom of the hill": the one the
            // sentence before was about and the one it said beside, where it spoke of no many.
            if (number == 2 && !it && !he_she && !number_strict && kind.empty() && si > 0) {
                const std::vector<Mention>& before = mentions[si - 1];
                const bool many = std::any_of(before.begin(), before.end(), [](const Mention& m) {
                    return m.film && (m.number != 1 || !m.members.empty());
                });
                const Mention* doer = nullptr;
                const Mention* beside = nullptr;
                for (const Mention& m : before)
                    if (!doer && m.main && m.about && m.person && m.film && m.number == 1) doer = &m;
                static const kv::re::Pattern beside_one(
                    R"(\b(?:beside|with|behind|alongside|after) (?:him|her)\b)");
                if (doer && beside_one.search(items[si - 1].text))
                    for (const Mention& m : before)
                        if (!beside && !m.main && m.person && m.film && m.number == 1 &&
                            m.word != doer->word && is_person_word(m.word))
                            beside = &m;
                if (!many && doer && beside) {
                    // (In the order the script first spoke of them.)
                    const auto first_said = [&](const std::string& w) {
                        for (std::size_t k = 0; k < si; ++k)
                            for (const Mention& m : mentions[k])
                                if (m.word == w) return k;
                        return si;
                    };
                    std::vector<std::string> two{doer->word, beside->word};
                    if (first_said(beside->word) < first_said(doer->word)) std::swap(two[0], two[1]);
                    return {two.front(), static_cast<long>(si) - 1, two};
                }
            }
            // "Jess feeds the cloth in. Tom walks it back. They work together": two people the sentences just
            // before spoke of, one at a time, where no many were.
            if (number == 2 && !it && !he_she && !number_strict && kind.empty()) {
                std::vector<std::string> two;
                long from = -1;
                bool many = false;
                for (int back = std::min<int>(3, static_cast<int>(si)); back >= 1; --back)
                    for (const Mention& m : mentions[si - static_cast<std::size_t>(back)]) {
                        if (m.film && (m.number != 1 || !m.members.empty())) many = true;
                        // (Each one the script has called "he" or "she", or whose word says which.)
                        const auto c = called.find(m.word);
                        if (m.main && m.about && m.person && m.film && m.number == 1 &&
                            is_person_word(m.word) &&
                            ((c != called.end() && c->second != 0) || sex_of(m.word) != 0) &&
                            std::find(two.begin(), two.end(), m.word) == two.end()) {
                            two.push_back(m.word);
                            if (from < 0) from = static_cast<long>(si) - back;
                        }
                    }
                if (two.size() == 2 && !many) return {two.front(), from, two};
            }
            // A pronoun of the other number still goes on about what was spoken of ("the snail has laid a
            // cluster of eggs ... they will hatch").
            if (si > 0 && !number_strict)
                for (const Mention& m : mentions[si - 1])
                    if (m.about && fits(m)) return {m.word, static_cast<long>(si - 1), {}};
            return {};
        };
        // "She is a working horse": a pronoun whose copula names a kind means a thing of that kind.
        auto resolve = [&](int number, bool it, int pos, const std::string& kind = "", bool he_she = false,
                           int sex = 0) -> Resolved {
            // (A kind the copula says is tried first, however the thing was called before: "Out comes an
            // enormous tortoise, its shell ... He is the oldest tortoise".)
            // (Not kin, said of the creature just called "he" or "she": "The cob comes at them ... He is the
            // father, a huge white bird" is the cob, not the boy in the boat.)
            if (!kind.empty() && he_she && sex != 0 && kin_tie(kind) != 0) {
                it_may_be_he_she = false;
                Resolved plain = resolve_as(number, it, pos, "", he_she, sex);
                if (const auto c = called.find(plain.word);
                    !plain.word.empty() && plain.members.empty() && known_noun(plain.word) &&
                    look_up(plain.word).creature && !is_person_word(plain.word) && c != called.end() &&
                    c->second == sex)
                    return plain;
            }
            for (bool loose : {false, true}) {
                if (kind.empty() || (loose && !he_she && !it)) break;
                it_may_be_he_she = loose;
                Resolved got = resolve_as(number, it, pos, kind, he_she, sex);
                if (!got.word.empty()) return got;
            }
            for (bool loose : {false, true}) {
                if (loose && !he_she && !it) break;
                it_may_be_he_she = loose;
                Resolved got = resolve_as(number, it, pos, "", he_she, sex);
                if (!got.word.empty() || loose) return got;
            }
            return {};
        };
        // The creatures a group word or a wide sort ("the whole flock", "the males") stands for.
        // `collective`: a group word ("the herd"), not a wide sort ("the males": of the creatures just said).
        // `one`: one of them, of either number ("the male"), never the things "and" joined.
        auto group_of = [&](int number, bool collective, bool one = false,
                            const std::string& group_word = "") -> std::string {
            // The sentence's own creature first ("the grouse calls, and the whole family vanishes").
            for (const Mention& m : mine)
                if (m.main && m.about && !m.person && m.creature) return m.word;
            // Then the creatures the script said the group was of, the nearest ("a herd of reindeer", then
            // "the dogs run with the herd" and "the herd begins to move": of reindeer).
            for (std::size_t back = 1; collective && !group_word.empty() && back <= si; ++back) {
                const Parse& q = facts[si - back].p;
                for (std::size_t i = 1; i + 2 < q.words.size(); ++i) {
                    if (q.words[i + 1].low != "of" || look_up(q.words[i].low).base != group_word) continue;
                    for (int j : links_of(q, static_cast<int>(i) + 1, "J", false))
                        for (const Mention& m : mentions[si - back])
                            if (m.creature && !m.person &&
                                m.word == look_up(q.words[static_cast<std::size_t>(j)].low).base)
                                return m.word;
                }
            }
            // A group is many: of the creatures the script has said before, the one most often said as many
            // ("the reindeer", then "a cow leads the herd", "a wolverine follows the herd": the herd is of
            // reindeer), the nearest of those said as often.
            std::map<std::string, int> times;
            std::string most;
            for (std::size_t back = 1; back <= si; ++back)
                for (const Mention& m : mentions[si - back])
                    if (m.about && !m.person && m.creature && m.number == 2 && m.members.empty() &&
                        ++times[m.word] > (most.empty() ? 0 : times[most]))
                        most = m.word;
            if (!most.empty() && collective) return most;
            for (bool many : {true, false})
                for (int back = 1; back <= PRONOUN_REACH && back <= static_cast<int>(si); ++back)
                    for (const Mention& m : mentions[si - static_cast<std::size_t>(back)])
                        // (Only a creature: "the animal" after a cottage is no cottage.)
                        if (m.about && !m.person && m.creature && (number == 0 || m.number == number) &&
                            (!many || m.number == 2) && (!one || m.members.empty()))
                            return m.word;
            return "";
        };

        std::vector<std::string> subject_words(f.subjects.size());
        std::map<int, std::vector<std::string>> joined;  // what "and" joined as subjects, by their link
        for (std::size_t k = 0; k < f.subjects.size(); ++k) {
            const Subject& s = f.subjects[k];
            Mention m;
            m.main = true;
            m.pos = s.word;
            if (s.subordinate) {
                m.main = false;
                m.sub = true;
                if (s.pronoun) {
                    const std::string& said = s.pron;
                    Resolved got = resolve(s.pronoun, said == "it", s.word, "", sex_said(said) != 0, sex_said(said));
                    m.word = got.word;
                    m.number = s.pronoun;
                    m.head_number = s.head_number;
                    // ("..., while she holds the halter": someone, for a "her" said after.)
                    if (!got.word.empty() && got.members.empty()) {
                        m.person = is_person(kinds_of(got.word));
                        m.creature = !known_noun(got.word) || look_up(got.word).creature;
                    }
                } else {
                    const Noun& n = f.nouns[static_cast<std::size_t>(s.noun)];
                    m.word = n.word;
                    m.number = n.number;
                    m.person = is_person(n.kinds);
            m.creature = !n.known || n.creature;
                    if (!(n.film && !n.idle && !n.absorbed)) m.word.clear();
                }
                m.film = !m.word.empty();
                if (m.film) mine.push_back(m);
                continue;
            }
            if (s.pronoun) {
                const std::string& said = s.pron;
                std::string kind;
                // (Or the wide word itself: "she is a patient grey animal".)
                // (Or what the same "he" or "she" is said to be later in the sentence: "He is called Hector,
                // and he is the oldest tortoise".)
                const auto same_one = [&](int sk) {
                    if (sk == static_cast<int>(k)) return true;
                    const Subject& o = f.subjects[static_cast<std::size_t>(sk)];
                    return sk > static_cast<int>(k) && sex_said(said) != 0 && o.pronoun && o.pron == said;
                };
                // (Or a made thing "it" is said to be, by its word said just before: "She switches on the big
                // oven. It is an old brick oven" is the oven, not the apron she tied on.)
                const auto said_just_before = [&](const std::string& w) {
                    for (std::size_t back = 1; back <= 2 && back <= si; ++back)
                        for (const Mention& m : mentions[si - back])
                            if (m.word == w) return true;
                    return false;
                };
                for (auto [sk, ni] : f.complements)
                    if (const std::string& cw = f.nouns[static_cast<std::size_t>(ni)].word;
                        same_one(sk) && f.nouns[static_cast<std::size_t>(ni)].known &&
                        (look_up(cw).creature || cw == "animal" ||
                         (said == "it" && f.nouns[static_cast<std::size_t>(ni)].film &&
                          !look_up(cw).natural && said_just_before(cw))) &&
                        kind.empty())
                        kind = cw;
                // (What "the oldest" of the puppets is said to be is what it is a figure of.)
                const std::string figure = kind;
                if (s.superlative) kind.clear();
                const bool kind_said = !kind.empty();
                // "It buries its nose in the hay": what has a body, not the stable it was led into.
                for (std::size_t w = static_cast<std::size_t>(s.word) + 1;
                     kind.empty() && said == "it" && w < f.p.words.size(); ++w)
                    if (f.p.words[w].low == "its")
                        for (int h : links_of(f.p, static_cast<int>(w), "D", false)) {
                            const std::vector<std::string>& hk =
                                look_up(f.p.words[static_cast<std::size_t>(h)].low).kinds;
                            if (std::find(hk.begin(), hk.end(), "body part") != hk.end()) kind = "animal";
                        }
                // ", and it eats the crusts": what eats, drinks or sleeps is a creature the sentence has
                // said, not the woodshed it lives in.
                const bool creature_before = std::any_of(f.nouns.begin(), f.nouns.end(), [&](const Noun& n) {
                    return n.head < s.word && n.creature && n.film && !n.idle;
                });
                if (kind.empty() && (said == "it" || said == "they") && creature_before)
                    for (const Link& k : f.p.links)
                        if (k.l == s.word && subject_label(k.label) && !inverted_label(k.label) &&
                            k.r < static_cast<int>(f.p.words.size()) &&
                            verb_tag(f.p.words[static_cast<std::size_t>(k.r)]) &&
                            living_verb(f.p.words[static_cast<std::size_t>(k.r)].low))
                            kind = "living";
                // "She has seen this before, but it still makes her day": "it" goes back to what "this" said
                // before it in the sentence, which is no thing.
                bool said_of_this = false;
                for (int w = 1; said == "it" && w < s.word; ++w)
                    if (f.p.words[static_cast<std::size_t>(w)].low == "this") {
                        said_of_this = true;
                        for (const Link& k : f.p.links)
                            if (k.l == w && k.label.rfind("D", 0) == 0 && k.label.rfind("DD", 0) != 0)
                                said_of_this = false;  // "this lamb"
                    }
                // "When the rain comes, it will run down the thatch": "it" goes back to the subject of the
                // clause said before it in the sentence, where that is nothing one films and no thing is said
                // between.
                bool said_of_the_clause = false;
                for (const Subject& o : f.subjects) {
                    if (said != "it" || !o.subordinate || o.pronoun || o.noun < 0 || o.word >= s.word)
                        continue;
                    const Noun& on = f.nouns[static_cast<std::size_t>(o.noun)];
                    const bool thing_between =
                        std::any_of(f.nouns.begin(), f.nouns.end(), [&](const Noun& n) {
                            return n.head > o.word && n.head < s.word && n.film && !n.idle;
                        });
                    // (Nor where the clause speaks of an "it" itself: "when the tide covers it, it opens".)
                    bool it_between = false;
                    for (int w = o.word + 1; w < s.word; ++w)
                        if (f.p.words[static_cast<std::size_t>(w)].low == "it" ||
                            f.p.words[static_cast<std::size_t>(w)].low == "its")
                            it_between = true;
                    if (on.known && !on.film && !on.creature && on.number == 1 && !thing_between &&
                        !it_between)
                        said_of_the_clause = true;
                }
                subject_it = said == "it";
                // "They lift their heads": a pronoun whose own part of a body the sentence goes on to say is
                // a creature's.
                static const std::map<std::string, std::string, std::less<>> owner_of{
                    {"they", "their"}, {"it", "its"}, {"he", "his"}, {"she", "her"}};
                // (Not past another subject said between: "They rise and fall, and the children cover their
                // ears".)
                const auto subject_between = [&](int at) {
                    return std::any_of(f.subjects.begin(), f.subjects.end(), [&](const Subject& o) {
                        return !o.pronoun && o.word > s.word && o.word < at;
                    });
                };
                if (const auto own = owner_of.find(said); own != owner_of.end())
                    for (const auto& [at, pos] : f.possessives)
                        if (pos == own->second && at > s.word && !subject_between(at))
                            for (int o : links_of(f.p, at, "D", false)) {
                                const std::vector<std::string>& k =
                                    look_up(f.p.words[static_cast<std::size_t>(o)].low).kinds;
                                if (std::find(k.begin(), k.end(), "body part") != k.end()) of_a_body = true;
                            }
                // ("Their hooves knock": the subject's own part, one only animals have, is no person's.)
                {
                    std::vector<int> parts = links_of(f.p, s.word, "D", false);
                    if (parts.empty() && f.noun_at[static_cast<std::size_t>(s.word)] >= 0)
                        parts.push_back(s.word);
                    if (said == "their" || said == "its")
                        for (int o : parts) {
                            const Entry& part = look_up(f.p.words[static_cast<std::size_t>(o)].low);
                            const auto animal = [&](const std::string& w) {
                                return look_up(w).known && look_up(w).creature && !is_person(kinds_of(w));
                            };
                            if (std::find(part.kinds.begin(), part.kinds.end(), "body part") !=
                                    part.kinds.end() &&
                                std::any_of(part.usual_wholes.begin(), part.usual_wholes.end(), animal) &&
                                std::none_of(part.usual_wholes.begin(), part.usual_wholes.end(),
                                             [&](const std::string& w) { return is_person(kinds_of(w)); }))
                                of_an_animal = true;
                        }
                }
                // "Some of them": some of the many said before, never of one.
                number_strict = said == "them";
                // ("A dozen of the children have brought kites. Most of them were bought in the town": what
                // is bought is a thing, never one of the children.) (Of the pronoun itself, not an owner's:
                // "her hands are scarred" are still hers.)
                for (const Link& k : f.p.links)
                    if ((pronoun_number(said) > 0 || said == "them") && k.l == s.word &&
                        subject_label(k.label) && is_copula(f.p.words[static_cast<std::size_t>(k.r)].low))
                        for (int v : links_of(f.p, k.r, "Pv", false))
                            if (acts_on_things_only(f.p.words[static_cast<std::size_t>(v)].low))
                                things_only = true;
                // ("A rack for the chisels, and each one hangs in its own slot": one of the many this
                // sentence has just named, whatever creatures were said before.)
                each_one = s.pronoun == 2 && s.head_number == 1;
                Resolved got = s.expletive || said_of_this || said_of_the_clause
                                   ? Resolved{}
                                   : resolve(s.pronoun, said == "it" || said == "its", s.word, kind,
                                             sex_said(said) != 0, sex_said(said));
                subject_it = false;
                number_strict = false;
                things_only = false;
                of_a_body = false;
                of_an_animal = false;
                each_one = false;
                // "The other four are the rockers": many said by how many are who the copula says they are,
                // by their work (not "the two are sisters").
                if (const std::string& w = f.p.words[static_cast<std::size_t>(s.word)].low;
                    !s.expletive && number_word(w) && w != "one" && kind_said && is_person(kinds_of(kind)) &&
                    !plain_person(kind) && !kin(look_up(kind)))
                    got = {kind, static_cast<long>(si), {}};
                // "In a few weeks they will hatch into small snails": what eggs hatch into, grow into or turn
                // into is what the sentence is about.
                if (!s.expletive && !got.word.empty() && !look_up(got.word).creature)
                    for (std::size_t w = static_cast<std::size_t>(s.word) + 1; w + 1 < f.p.words.size();
                         ++w) {
                        const std::string& v = f.p.words[w].low;
                        if (f.p.words[w + 1].low != "into" ||
                            !(v == "hatch" || v == "hatches" || v == "grow" || v == "grows" || v == "turn" ||
                              v == "turns" || v == "change" || v == "changes"))
                            continue;
                        for (std::size_t n = w + 2; n < f.p.words.size() && n < w + 7; ++n)
                            if (const Entry& e = look_up(f.p.words[n].low);
                                e.known && e.creature && noun_tag(f.p.words[n])) {
                                got = {e.base, static_cast<long>(si), {}};
                                break;
                            }
                        break;
                    }
                // "A wren ducks in and out. Will finds something in the reeds. It is a harvest mouse": an
                // animal the copula names that nothing said before is a kind of is what the pronoun is.
                // (Of any sense of the word before: "It is the largest fish" after the pike.)
                if (kind_said && !s.expletive && (said == "it" || said == "he" || said == "she") &&
                    !is_person(kinds_of(kind)) && !look_up(kind).wide_animal) {
                    const Entry& before = look_up(got.word);
                    const auto has = [&](const std::vector<std::string>& k) {
                        return std::ranges::find(k, kind) != k.end();
                    };
                    // (Not one the last sentence spoke of: "It is an old bull" of the seal just said.)
                    if (got.word.empty() ||
                        (known_noun(got.word) && got.word != kind && !has(kinds_of(got.word)) &&
                         !has(before.other_kinds) && !has(before.animal_kinds) &&
                         got.from + 1 < static_cast<long>(si)))
                        got = {kind, static_cast<long>(si), {}};
                }
                // "Ruth and Owen hurry out, and they lift the birds": the doers "and" joined before it in the
                // sentence. (So are "neither of them", "the two of them" after them.)
                const bool of_them = s.pronoun == 2 && s.word + 2 < static_cast<int>(f.p.words.size()) &&
                                     f.p.words[static_cast<std::size_t>(s.word) + 1].low == "of" &&
                                     f.p.words[static_cast<std::size_t>(s.word) + 2].low == "them";
                if ((said == "they" || of_them) && !s.expletive)
                    for (const auto& [link, words] : joined)
                        if (words.size() >= 2 && link >= 0) {
                            got.word = words.front();
                            got.members = words;
                        }
                // (Or the one doer each of the main clauses before it: "Sam switches off the lights, Nell
                // locks the door, and the two of them walk down".)
                if (of_them && (got.members.empty() || got.from < static_cast<long>(si))) {
                    std::vector<std::string> ones;
                    for (const Mention& m : mine)
                        if (m.main && !m.sub && m.film && m.number == 1 && m.pos < s.word &&
                            (m.person || m.creature) &&
                            std::find(ones.begin(), ones.end(), m.word) == ones.end())
                            ones.push_back(m.word);
                    if (ones.size() >= 2) {
                        got.word = ones.front();
                        got.members = ones;
                        got.from = static_cast<long>(si);
                    }
                }
                // "Then the two of them turn the screw", "both of them": two, so the two people the sentences
                // before spoke of one at a time, or the pair "and" joined, rather than some many things.
                if (of_them && got.members.size() != 2 &&
                    (f.p.words[static_cast<std::size_t>(s.word)].low == "two" ||
                     f.p.words[static_cast<std::size_t>(s.word)].low == "both")) {
                    std::vector<std::string> two;
                    long from = -1;
                    for (int back = 1; back <= 3 && back <= static_cast<int>(si) && two.size() < 2; ++back) {
                        // (In the order said: the sentence further back first.)
                        std::vector<std::string> here;
                        for (const Mention& m : mentions[si - static_cast<std::size_t>(back)]) {
                            if (m.about && m.film && m.members.size() == 2 && two.empty() && here.empty()) {
                                here = m.members;
                                break;
                            }
                            if (m.about && m.film && m.person && m.number == 1 &&
                                std::find(two.begin(), two.end(), m.word) == two.end() &&
                                std::find(here.begin(), here.end(), m.word) == here.end())
                                here.push_back(m.word);
                        }
                        if (!here.empty()) from = static_cast<long>(si) - back;
                        two.insert(two.begin(), here.begin(), here.end());
                    }
                    if (two.size() == 2) got = {two.front(), from, two};
                }
                if (out.refers_to < 0) out.refers_to = got.from;
                if (s.pronoun == 1) call(got.word, said);
                m.word = got.word;
                m.members = got.members;
                m.number = s.pronoun;
                m.head_number = s.head_number;
                m.film = !got.word.empty();
                // What the lexicon says of it, and what was said of it before.
                if (m.film) {
                    m.creature = !known_noun(got.word) || look_up(got.word).creature;
                    m.person = is_person(kinds_of(got.word));
                }
                for (int back = 0; back <= PRONOUN_REACH && back <= static_cast<int>(si) && m.film; ++back)
                    for (const Mention& prev : mentions[si - static_cast<std::size_t>(back)])
                        if (prev.word == got.word) {
                            m.person = m.person || prev.person;
                            m.creature = m.creature || prev.creature;
                        }
                // "It is a whale, forty metres long" of the kite: a made thing said to be a creature is a
                // figure of one, which "the whale" says after.
                // (Not one the script made a person, whatever the lexicon's senses: "a knife grinder comes.
                // He is a lean man".)
                // (Nor one the script has called "he" or "she" that another sense makes an animal, a creature
                // whatever the lexicon's first sense: "Bruno, the billy, ... and he stinks. He is a big
                // shaggy goat"; a boat is "she" all the same.)
                const auto called_he_she = [&](const std::string& w) {
                    const auto c = called.find(w);
                    return c != called.end() && c->second != 0 && !look_up(w).animal_kinds.empty();
                };
                if (!figure.empty() && !got.word.empty() && got.members.empty() && known_noun(got.word) &&
                    look_up(got.word).filmable && !look_up(got.word).creature && figure != got.word &&
                    !m.person && !called_he_she(got.word))
                    figures[figure] = got.word;
                // "The pickers arrive. They are three sisters from the village": "the sisters" said after
                // are the pickers.
                // (Not some of them: "Most of them are porters".)
                if (s.pronoun > 1 && s.pron == "they" && m.person && got.members.empty() &&
                    known_noun(got.word))
                    for (auto [sk, ni] : f.complements)
                        if (const Noun& cn = f.nouns[static_cast<std::size_t>(ni)];
                            sk == static_cast<int>(k) && cn.known && cn.number > 1 && is_person(cn.kinds) &&
                            cn.word != got.word && !plain_person(got.word))
                            many_said_as[cn.word] = got.word;
            } else if (s.noun >= 0) {
                const Noun& n = f.nouns[static_cast<std::size_t>(s.noun)];
                m.word = n.word;
                m.number = n.number;
                // ("One of the buyers is Fenna ... She sits in the third row": one of many is one.)
                if (const int at = n.first; n.number > 1 && at >= 3 &&
                                            f.p.words[static_cast<std::size_t>(at) - 2].low == "of" &&
                                            f.p.words[static_cast<std::size_t>(at) - 3].low == "one" &&
                                            is_determiner(f.p.words[static_cast<std::size_t>(at) - 1].low))
                    m.number = 1;
                m.film = n.film && !n.idle && !n.absorbed;
                m.person = is_person(n.kinds);
                m.creature = !n.known || n.creature;
                // "The crew have been awake all night, yet they are cheerful": a group of people is "they"
                // as well.
                if (const Entry& e = look_up(n.word);
                    n.number == 1 && !e.creature &&
                    std::find(e.kinds.begin(), e.kinds.end(), "social group") != e.kinds.end())
                    m.head_number = 2;
                // ("Each turbine is taller than the spire, yet from the beach they look thin": each of many.)
                if (n.number == 1)
                    for (int d : links_of(f.p, n.head, "D", true))
                        if (f.p.words[static_cast<std::size_t>(d)].low == "each" ||
                            f.p.words[static_cast<std::size_t>(d)].low == "every")
                            m.head_number = 2;
                if (const auto again = many_said_as.find(n.word);
                    again != many_said_as.end() && m.film && s.kind_word && n.number > 1)
                    m.word = again->second;
                if (const auto fig = figures.find(n.word); fig != figures.end() && m.film && s.kind_word) {
                    m.word = fig->second;
                    m.creature = m.person = false;
                }
                // "The truck's ramp comes down": a made thing said as a made thing's is a part of that one.
                if (m.film && !m.creature)
                    for (int k = n.first - 1; k >= 2 && k >= n.first - 2; --k)
                        if (f.p.words[static_cast<std::size_t>(k)].low == "'s") {
                            const int oi = f.noun_at[static_cast<std::size_t>(k - 1)];
                            if (oi < 0) break;
                            const Noun& o = f.nouns[static_cast<std::size_t>(oi)];
                            if (o.film && o.known && !o.creature && !o.idle) {
                                m.word = o.word;
                                m.number = o.number;
                            }
                            break;
                        }
                // "The tractor coughs, and then its engine catches": a made thing of a made thing the
                // sentence is about already is a part of that one, not another thing it is about.
                const std::vector<int> det = links_of(f.p, n.head, "D", true);
                // (The owner said before the noun's phrase: "its iron screw", the grammar's "iron" a noun.)
                const std::string& owner_said =
                    !det.empty()  ? f.p.words[static_cast<std::size_t>(det.front())].low
                    : n.first > 0 ? f.p.words[static_cast<std::size_t>(n.first - 1)].low
                                  : std::string();
                // (Not someone's, said with "his" or "her": "the hall was opened by a boxer, and his
                // photograph hangs above the bar"; a boat's "her" is hers.)
                if (m.film && !m.creature && possessive_number(owner_said) &&
                    std::any_of(mine.begin(), mine.end(), [&](const Mention& o) {
                        return o.main && o.about && !o.creature && owner_said != "his" &&
                               (owner_said != "her" || ridden(o.word));
                    }))
                    m.film = false;
                // "Its iron door shuts", "its bricks are glowing" after the oven: a made thing said as the
                // one a made thing's "its" goes back to is a part of that one; "its bag" of a teal is its
                // own.
                else if (m.film && !m.creature && (owner_said == "its" || owner_said == "their")) {
                    const Resolved got =
                        resolve(possessive_number(owner_said), owner_said == "its", s.word, "", false, 0);
                    if (!got.word.empty() && got.members.empty() && known_noun(got.word) &&
                        look_up(got.word).filmable && !look_up(got.word).creature && got.word != m.word) {
                        m.word = got.word;
                        m.number = possessive_number(owner_said);
                    }
                } else if (const int tie = kin_tie(n.word);
                           m.film && m.person && tie != 0 && (owner_said == "his" || owner_said == "her")) {
                    // "Kate and her father": the one Kate was said to be the daughter of, by that one's word.
                    const Resolved got = resolve(1, false, s.word, "", true, sex_said(owner_said));
                    // (Or by the word the kin is known by: "His daughter Kate is the deckhand".)
                    // (Of the sex the word says: "Jonas's daughter, Ilse ... Her mother, Greta," is not
                    // Jonas.)
                    const auto sex_known = [&](const std::string& w) {
                        const auto c = called.find(w);
                        return c != called.end() && c->second != 0 ? c->second : sex_of(w);
                    };
                    for (auto it = kin_of.rbegin(); it != kin_of.rend() && !got.word.empty(); ++it)
                        if ((it->kin == got.word || it->as == got.word) &&
                            kin_tie(it->kin) == kin_inverse(tie) && it->owner != got.word &&
                            (sex_of(n.word) == 0 || sex_known(it->owner) == 0 ||
                             sex_of(n.word) == sex_known(it->owner))) {
                            m.word = it->owner;
                            break;
                        }
                }
                if (s.group) {
                    // A group of people ("the crew", "the family") is itself the thing one films, unless the
                    // sentence, or the one before, is of animals ("the grouse calls, and the whole family
                    // vanishes").
                    const std::vector<std::string>& gk = look_up(n.word).kinds;
                    // (A unit of people, not a community: "the village" is the place.)
                    // (Or a group that another sense of the word says is an organisation: "the band".)
                    const std::vector<std::string>& ok = look_up(n.word).other_kinds;
                    bool of_people = std::find(gk.begin(), gk.end(), "social group") != gk.end() &&
                                     std::find(gk.begin(), gk.end(), "community") == gk.end() &&
                                     (std::find(gk.begin(), gk.end(), "unit") != gk.end() ||
                                      std::find(gk.begin(), gk.end(), "organization") != gk.end() ||
                                      std::find(gk.begin(), gk.end(), "gathering") != gk.end() ||
                                      std::find(ok.begin(), ok.end(), "organization") != ok.end() ||
                                      said_of_people(n.word));
                    // (Only a word that some sense says may gather animals: a family, not a crew.)
                    const bool may_be_animals = of_animal_groups(ok);
                    // (Nor where the script has said the word before of people: "the Hallam family", then
                    // "the family meets a boat" after a kingfisher.)
                    bool said_of_people = false;
                    // (Or said as his or hers: "Aslak and his family", then "the family moves the herd".)
                    for (std::size_t back = 1; back <= si && !said_of_people; ++back) {
                        for (const Mention& m : mentions[si - back])
                            if (m.word == n.word && m.person) said_of_people = true;
                        const std::vector<Word>& ws = facts[si - back].p.words;
                        for (std::size_t i = 1; i < ws.size(); ++i)
                            if ((ws[i - 1].low == "his" || ws[i - 1].low == "her") &&
                                look_up(ws[i].low).base == n.word)
                                said_of_people = true;
                    }
                    const bool people_unit = of_people;
                    std::set<std::string> animals_near;
                    for (std::size_t back = 0;
                         of_people && may_be_animals && !said_of_people && back <= 1 && back <= si; ++back)
                        for (const Mention& m : back == 0 ? mine : mentions[si - back])
                            // (A name the grammar lists as a person's given one is no animal: "Mara calls,
                            // and the team runs".)
                            if (m.about && m.creature && !m.person &&
                                !given_name(kv::text::capitalize(m.word))) {
                                of_people = false;
                                animals_near.insert(m.word);
                            }
                    // ("The male is the larger": one of the swans said before, of either number.)
                    const bool one_of = !look_up(n.word).group && n.number == 1;
                    std::string g = of_people ? ""
                                              : group_of(look_up(n.word).measure || one_of ? 0 : n.number,
                                                         look_up(n.word).group, one_of, n.word);
                    // (Only the family of an animal said there: a cuckoo calling before "the family sits
                    // round the stove" leaves the family the herders, not the reindeer said long before.)
                    if (people_unit && !of_people && !animals_near.count(g)) {
                        of_people = true;
                        g.clear();
                    }
                    if (of_people) {
                        m.film = m.person = m.creature = true;
                    } else if (!g.empty()) {
                        m.word = g;
                        m.film = true;
                        m.person = false;
                        m.creature = true;
                    } else if (look_up(n.word).wide_animal && !look_up(n.word).group) {
                        // "The animal turns" where no creature said before is one it may mean: the animal.
                        m.film = m.creature = true;
                        m.person = false;
                    }
                } else if (s.kind_word && m.film && m.person && is_a(n.word, "parent")) {
                    // "The mother dives" after the otters, where no one is said near: the animal, a parent.
                    // (Not the young said with it: "her cubs"; nor where someone is said near, or the script
                    // has said the word as someone who does a thing.)
                    std::string animal;
                    bool person_near = false;
                    for (std::size_t back = 1; back <= si && !person_near; ++back)
                        for (const Mention& prev : mentions[si - back])
                            if (prev.word == n.word && prev.person && prev.about) person_near = true;
                    const auto young = [&](const std::string& w) {
                        for (const std::string& k : kinds_of(w))
                            if (k.rfind("young", 0) == 0 || k == "offspring") return true;
                        return false;
                    };
                    for (std::size_t back = 0; back <= static_cast<std::size_t>(PRONOUN_REACH) &&
                                               back <= si && animal.empty() && !person_near;
                         ++back)
                        for (const Mention& prev : back == 0 ? mine : mentions[si - back]) {
                            if (!prev.about || (back == 0 && prev.pos > m.pos)) continue;
                            if (prev.person)
                                person_near = true;
                            else if (prev.creature && animal.empty() && !young(prev.word))
                                animal = prev.word;
                        }
                    if (!person_near && !animal.empty()) {
                        m.word = animal;
                        m.person = false;
                    }
                } else if (s.kind_word && m.film) {
                    // "The bird" after a drongo or a myna: the thing of its number said before that it is a
                    // kind of.
                    // (Two of its kind said there leave it the kind: "a few mallards follow, and a pair of
                    // wigeon arrive. The ducks funnel in".)
                    // (This sentence's own doers first: "two crows land on the fence, and the birds call".)
                    // (Not people the script said by this word before: "the night workers have begun ... the
                    // sorters, two sisters ... the night workers sit down to eat" are all of them still.)
                    const bool people_said_so =
                        m.person &&
                        std::any_of(mentions.begin(), mentions.begin() + static_cast<std::ptrdiff_t>(si),
                                    [&](const std::vector<Mention>& ms) {
                                        return std::any_of(ms.begin(), ms.end(), [&](const Mention& o) {
                                            return o.about && o.word == n.word && o.number == n.number;
                                        });
                                    });
                    for (int back = 0;
                         !people_said_so && back <= PRONOUN_REACH && back <= static_cast<int>(si); ++back) {
                        std::set<std::string> found;
                        for (const Mention& prev :
                             back == 0 ? mine : mentions[si - static_cast<std::size_t>(back)]) {
                            if (back == 0 && (!prev.main || prev.pos > m.pos)) continue;
                            // (Nor, in its own sentence, one of a sex its wider word is not said to be: "the
                            // drake is green, and the duck is brown" is the female.)
                            if (back == 0 && sex_of(prev.word) != 0 && sex_of(n.word) == 0) continue;
                            if (!prev.about || prev.word == n.word || prev.number != n.number) continue;
                            // (Not one named thing for another: "Bruna is a dog, Lupo a mongrel. The dog
                            // digs"; nor another for a named one: "the attendant, Gwen," is not the lifeguard
                            // said since.)
                            if (named_words.count(n.word)) continue;
                            std::vector<std::string> pk = kinds_of(prev.word);
                            if (std::find(pk.begin(), pk.end(), n.word) != pk.end()) found.insert(prev.word);
                        }
                        if (found.size() == 1) m.word = *found.begin();
                        if (!found.empty()) break;
                    }
                    // "Her grandson Pau ... The boy ducks": a plain word for a man, a woman, a boy or a girl,
                    // said by none before, is the one person of that sex the sentences just before spoke of.
                    const int sex = sex_of(n.word);
                    const auto said_before = [&](const std::string& w) {
                        for (const Mention& prev : mine)
                            if (prev.word == w) return true;
                        for (std::size_t back = 1; back <= si; ++back)
                            for (const Mention& prev : mentions[si - back])
                                if (prev.word == w) return true;
                        return false;
                    };
                    if (m.word == n.word && m.person && plain_person(n.word) && sex != 0 &&
                        !named_words.count(n.word) && !said_before(n.word)) {
                        std::set<std::string> found;
                        for (std::size_t back = 1;
                             back <= static_cast<std::size_t>(PRONOUN_REACH) && back <= si; ++back)
                            for (const Mention& prev : mentions[si - back]) {
                                const auto c = called.find(prev.word);
                                if (prev.about && prev.person && prev.members.empty() &&
                                    prev.number == n.number &&
                                    (sex_of(prev.word) == sex || (c != called.end() && c->second == sex)))
                                    found.insert(prev.word);
                            }
                        // (Of two, the one of its age: "the boy" is the son, not his father.)
                        const auto young = [](const std::string& w) {
                            const auto child = [](const std::string& x) {
                                return x == "child" || x == "juvenile" || x == "male child" ||
                                       x == "female child";
                            };
                            return kin_tie(w) < 0 || std::ranges::any_of(look_up(w).kinds, child) ||
                                   std::ranges::any_of(look_up(w).synonyms, child);
                        };
                        if (found.size() > 1) {
                            std::set<std::string> of_age;
                            for (const std::string& w : found)
                                if (young(w) == young(n.word)) of_age.insert(w);
                            if (of_age.size() == 1) found = of_age;
                        }
                        if (found.size() == 1 && !plain_person(*found.begin())) {
                            m.word = *found.begin();
                            plain_as[n.word] = m.word;
                        }
                    }
                    // ("The boy ducks ... The boy is dog-tired": the same one, said by its word again.)
                    const std::vector<int> det = links_of(f.p, n.head, "D", true);
                    const bool definite =
                        !det.empty() && is_definite(f.p.words[static_cast<std::size_t>(det.front())].low);
                    if (const auto as = plain_as.find(n.word);
                        as != plain_as.end() && m.word == n.word && m.person && definite && n.number == 1)
                        m.word = as->second;
                    else if (as != plain_as.end() && !definite)
                        plain_as.erase(as);
                }
            } else if (const auto c =
                           std::find_if(f.complements.begin(), f.complements.end(),
                                        [&](const auto& sc) { return sc.first == static_cast<int>(k); });
                       c != f.complements.end() &&
                       // (Or by how many: "the other four are the rockers".)
                       (adjective(f.p.words[static_cast<std::size_t>(s.word)].low) ||
                        number_word(f.p.words[static_cast<std::size_t>(s.word)].low)) &&
                       f.nouns[static_cast<std::size_t>(c->second)].known &&
                       f.nouns[static_cast<std::size_t>(c->second)].creature) {
                // "The first to arrive is the coach": one said by a word of order or age is who it is said to
                // be.
                const Noun& n = f.nouns[static_cast<std::size_t>(c->second)];
                m.word = n.word;
                m.number = n.number;
                m.film = n.film && !n.idle && !n.absorbed;
                m.person = is_person(n.kinds);
                m.creature = true;
            } else {
                continue;
            }
            if (m.film) m.about = true;
            // "Out of the mist come the first teal, small quick ducks that fly ...": a kind of a doer set
            // beside it after a comma is that doer again, however the grammar linked it.
            // (So are many people said again as the men and women they are, "come the grower's helpers, four
            // young men and a woman", each of those "and" joins.)
            if (m.about && !s.pronoun && m.pos > 1) {
                int k = m.pos - 1;
                while (k > 1 && (adjective(f.p.words[static_cast<std::size_t>(k)].low) ||
                                 is_determiner(f.p.words[static_cast<std::size_t>(k)].low) ||
                                 number_word(f.p.words[static_cast<std::size_t>(k)].low)))
                    --k;
                const std::string& before = f.p.words[static_cast<std::size_t>(k)].low;
                const bool plain = m.person && known_noun(m.word) && plain_person(m.word);
                if (before == "," && std::any_of(mine.begin(), mine.end(), [&](const Mention& o) {
                        const std::vector<std::string> ok = kinds_of(o.word);
                        return o.main && o.about && o.pos < m.pos && o.word != m.word &&
                               std::find(ok.begin(), ok.end(), m.word) != ok.end();
                    }))
                    m.about = false;
                // (The many's own word then: "they" after it is the helpers.)
                const auto many = std::find_if(mine.begin(), mine.end(), [&](const Mention& o) {
                    return o.main && o.about && o.pos < m.pos && o.person && o.number > 1 &&
                           known_noun(o.word) && !plain_person(o.word);
                });
                if (m.about && plain && many != mine.end() &&
                    (before == "," || (before == "and" && said_again_as_people == k - 1))) {
                    m.word = many->word;
                    said_again_as_people = m.pos;
                }
            }
            // "Gwen knows ..., but Mrs Owen is nearly eighty": only "and" joins doers, so a clause after ",
            // but" adds none to one said before it.
            // (Nor ", so": "The wind howls all night, so the boats stay in": the first clause's, here the
            // weather's; not "so light that ...", which says how.)
            bool after_but = false;
            // ("There is no other traffic, but Hamid switches off": after a clause of nothing, "but" goes on
            // to the one it says.)
            // The word after a comma that opens a clause "and" does not join: "but", or "so" before a
            // subject.
            const auto joined_apart_by = [&](std::size_t j) -> std::string_view {
                const std::string& w = f.p.words[j].low;
                if (f.p.words[j - 1].low != ",") return {};
                if (w == "but") return w;
                if (w != "so" || j + 1 >= f.p.words.size()) return {};
                const std::string& next = f.p.words[j + 1].low;
                return next != "that" && (is_determiner(next) || pronoun_number(next) != 0)
                           ? w
                           : std::string_view{};
            };
            if (m.about)
                for (int j = 2; j < m.pos; ++j)
                    if (const std::string_view by = joined_apart_by(static_cast<std::size_t>(j));
                        !by.empty() && std::any_of(mine.begin(), mine.end(), [&](const Mention& o) {
                            return o.main && !o.sub && o.pos < j &&
                                   ((o.about && !out.about.empty()) || (by == "so" && !o.film));
                        }))
                        after_but = true;
            subject_words[k] = m.word;
            mine.push_back(m);
            for (const std::string& a : m.members.empty() ? std::vector<std::string>{m.word} : m.members)
                if (m.about && !after_but &&
                    std::find(out.about.begin(), out.about.end(), a) == out.about.end())
                    out.about.push_back(a);
            if (s.joined >= 0 && m.about) joined[s.joined].push_back(m.word);
        }
        // Things "and" joins are many together: a later "they" may mean them all; so are the single doers of
        // main clauses "and" joins ("a blackbird starts to sing, and then a robin joins in. They ...").
        // Only doers of one sort: people, or animals ("the son throws it a crust, and it takes the crust" is
        // no pair a later "they" means).
        if (joined.empty()) {
            std::vector<std::string> ones;
            bool many = false;
            std::set<int> sorts;
            for (const Mention& m : mine)
                if (m.main && m.about && !m.sub) {
                    if (m.number != 1 || !m.members.empty())
                        many = true;
                    else if (std::find(ones.begin(), ones.end(), m.word) == ones.end())
                        ones.push_back(m.word);
                    sorts.insert(m.person ? 0 : m.creature ? 1 : 2);
                }
            if (!many && ones.size() >= 2 && sorts.size() == 1) joined[-1] = ones;
        }
        for (const auto& [link, words] : joined) {
            if (words.size() < 2) continue;
            Mention together;
            together.main = together.about = together.film = together.creature = true;
            together.number = 2;
            together.word = words.front();
            together.members = words;
            // (People together are people: "Harry and Nell cut it free. The team comes" is no herd of them.)
            together.person = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                return std::any_of(mine.begin(), mine.end(),
                                   [&](const Mention& o) { return o.word == w && o.person; });
            });
            mine.push_back(together);
        }
        // ("The farmer's grandson", "Sara is Nils's daughter".)
        for (std::size_t k = 1; k + 1 < f.p.words.size() && !f.title; ++k) {
            if (f.p.words[k].low != "'s" || f.noun_at[k - 1] < 0) continue;
            const Noun& owner = f.nouns[static_cast<std::size_t>(f.noun_at[k - 1])];
            for (std::size_t j = k + 1; j < f.p.words.size() && j <= k + 3; ++j)
                if (const int ni = f.noun_at[j]; ni >= 0) {
                    const Noun& kin = f.nouns[static_cast<std::size_t>(ni)];
                    if (kin.head != static_cast<int>(j)) continue;
                    if (owner.word != kin.word && some_sense_a_person(owner.word)) {
                        // (Or the kin word as written: "Dan's daughter Kate" read as the skipper's deckhand.)
                        if (kin_tie(kin.word) != 0)
                            kin_of.push_back({owner.word, kin.word, kin.word});
                        else if (const std::string said_kin = kin_written(si, "'s");
                                 !said_kin.empty() && some_sense_a_person(kin.word))
                            kin_of.push_back({owner.word, said_kin, kin.word});
                    }
                    break;
                }
        }
        // What a possessive or a verb's pronoun meant, still the thing spoken of for a later pronoun.
        const auto still_spoken_of = [&](const std::string& word, int number, bool object) {
            Mention m;
            m.word = word;
            m.number = number;
            m.film = true;
            m.focus = true;
            m.object = object;
            m.creature = !known_noun(word) || look_up(word).creature;
            m.person = is_person(kinds_of(word));
            mine.push_back(m);
        };
        for (const auto& [at, said] : f.possessives) {
            const int pn = possessive_number(said);
            owned = links_of(f.p, at, "D", false);
            // (Not where a word of a thing follows that the grammar left unowned: "keeps her cool"; a word
            // it reads as one of where, "brushes her down", is none.)
            const auto next = static_cast<std::size_t>(at) + 1;
            const auto where_word = [](const Word& w) {
                return w.tag == "e" || w.tag == "r" || w.tag == "k";
            };
            if (owned.empty() && next < f.p.words.size() && !noun_tag(f.p.words[next]) &&
                (!adjective(f.p.words[next].low) || where_word(f.p.words[next]))) {
                int verb = -1, preposition = -1;
                for (const Link& k : f.p.links)
                    if (k.r == at && k.label.rfind("O", 0) == 0)
                        verb = k.l;
                    else if (k.r == at && k.label.rfind("J", 0) == 0)
                        preposition = k.l;
                // (A place right after a thing is that thing's, however the grammar links it: "a box on the
                // seat beside her" may be hers.)
                if (preposition > 0 &&
                    is_place_preposition(f.p.words[static_cast<std::size_t>(preposition)].low) &&
                    noun_tag(f.p.words[static_cast<std::size_t>(preposition) - 1]))
                    preposition = -1;
                for (const Link& k : f.p.links)
                    if (verb < 0 && preposition >= 0 && k.r == preposition && k.label.rfind("MV", 0) == 0)
                        verb = k.l;
                // ("The ewes lift their heads and stare at her": the subject of the verbs "and" joins.)
                std::vector<int> verbs{verb};
                for (const Link& k : f.p.links)
                    if (verb >= 0 && k.r == verb && k.label.rfind("VJ", 0) == 0) verbs.push_back(k.l);
                for (const Link& k : f.p.links)
                    if (verb >= 0 && std::find(verbs.begin(), verbs.end(), k.r) != verbs.end() &&
                        subject_label(k.label))
                        not_subject = k.l;
            }
            of_a_body = std::any_of(owned.begin(), owned.end(), [&](int o) {
                const std::vector<std::string>& k = look_up(f.p.words[static_cast<std::size_t>(o)].low).kinds;
                return std::find(k.begin(), k.end(), "body part") != k.end();
            });
            of_an_animal = of_a_body && std::any_of(owned.begin(), owned.end(), [&](int o) {
                               const std::vector<std::string>& wholes =
                                   look_up(f.p.words[static_cast<std::size_t>(o)].low).usual_wholes;
                               const auto animal = [&](const std::string& w) {
                                   return look_up(w).known && look_up(w).creature && !is_person(kinds_of(w));
                               };
                               return std::any_of(wholes.begin(), wholes.end(), animal) &&
                                      std::none_of(wholes.begin(), wholes.end(), [&](const std::string& w) {
                                          return is_person(kinds_of(w));
                                      });
                           });
            of_a_tool = sex_said(said) != 0 && std::any_of(owned.begin(), owned.end(), [&](int o) {
                            const Entry& e = look_up(f.p.words[static_cast<std::size_t>(o)].low);
                            return e.known && e.filmable && !e.creature && !e.part;
                        });
            // "She knows its fish the way a shepherd knows his flock": a possessive in a likeness, after the
            // one the likeness names, is that one's, no thing the script speaks of.
            const std::string in_likeness = clause_opener(f.p, at);
            const bool likeness_own =
                (in_likeness == "like" || in_likeness == "the way" || in_likeness == "as") &&
                std::any_of(f.nouns.begin(), f.nouns.end(), [&](const Noun& n) {
                    return n.idle && n.head < at && n.head > at - 6 && n.number == pn &&
                           (n.creature || some_sense_a_person(n.word));
                });
            object_pronoun = owned.empty();
            Resolved got = likeness_own
                               ? Resolved{}
                               : resolve(pn, said == "its", at, "", sex_said(said) != 0, sex_said(said));
            object_pronoun = false;
            // (The kin word may be said before the name the grammar makes the head: "his daughter Kate".)
            const bool owner_a_person =
                !got.word.empty() && got.members.empty() && some_sense_a_person(got.word);
            for (int o : owned)
                for (int j = at + 1; j <= o && owner_a_person; ++j)
                    if (const int ni = f.noun_at[static_cast<std::size_t>(j)]; ni >= 0) {
                        const Noun& kin = f.nouns[static_cast<std::size_t>(ni)];
                        if (kin_tie(kin.word) != 0) {
                            kin_of.push_back({got.word, kin.word, kin.word});
                            break;
                        }
                        // (Or the kin word as written, before the name's word: "His daughter Kate" read as
                        // his deckhand.)
                        if (const std::string said_kin = kin_written(si, said);
                            !said_kin.empty() && some_sense_a_person(kin.word)) {
                            kin_of.push_back({got.word, said_kin, kin.word});
                            break;
                        }
                    }
            owned.clear();
            not_subject = -1;
            of_a_body = false;
            of_an_animal = false;
            of_a_tool = false;
            if (got.word.empty()) continue;
            if (pn == 1) call(got.word, said);
            still_spoken_of(got.word, pn, false);
        }
        // "Ruth lifts it onto a towel. It is a young male": what a verb's "it" or "them" means is still the
        // thing spoken of, for a later pronoun, as a possessive's is; never the subject of its own verb.
        for (std::size_t at = 1; at < f.p.words.size() && !f.title; ++at) {
            const std::string& said = f.p.words[at].low;
            if (said != "it" && said != "them") continue;
            const auto w = static_cast<int>(at);
            int verb = -1;
            bool subject = false;
            for (const Link& k : f.p.links) {
                if (k.l == w && subject_label(k.label)) subject = true;
                if (k.r == w && k.label.rfind("O", 0) == 0) verb = k.l;
            }
            if (subject || verb < 0) continue;
            for (const Link& k : f.p.links)
                if (k.r == verb && subject_label(k.label)) not_subject = k.l;
            const int number = said == "them" ? 2 : 1;
            object_pronoun = true;
            const Resolved got = resolve(number, said == "it", w);
            object_pronoun = false;
            not_subject = -1;
            if (got.word.empty() || !got.members.empty()) continue;
            if (number == 1) call(got.word, said);
            still_spoken_of(got.word, number, true);
        }
        // A kind word after a thing of no known kind says what kind it is: "It is a slim black bird".
        for (auto [sk, ni] : f.complements) {
            const std::string& who = subject_words[static_cast<std::size_t>(sk)];
            const Noun& n = f.nouns[static_cast<std::size_t>(ni)];
            if (who.empty() || !n.known || who == n.word || known_noun(who)) continue;
            std::vector<std::string>& k = learned[who];
            if (std::find(k.begin(), k.end(), n.word) == k.end()) {
                k.push_back(n.word);
                for (const std::string& more : n.kinds)
                    if (std::find(k.begin(), k.end(), more) == k.end()) k.push_back(more);
            }
        }
        for (const Mention& m : named)
            if (std::find(out.about.begin(), out.about.end(), m.word) == out.about.end()) mine.push_back(m);
        for (std::size_t ni = 0; ni < f.nouns.size(); ++ni) {
            const Noun& n = f.nouns[ni];
            if (!n.film || n.idle || n.absorbed || n.modifier || complement_nouns.count(static_cast<int>(ni))) continue;
            auto same = [&](const Thing& t) { return t.name == n.name; };
            if (std::find_if(out.things.begin(), out.things.end(), same) != out.things.end()) continue;
            Thing t;
            t.name = n.name;
            t.kinds = n.kinds;
            t.number = n.number;
            t.known = n.known;
            t.subject = std::find(out.about.begin(), out.about.end(), n.word) != out.about.end();
            out.things.push_back(std::move(t));
        }
        // A thing a pronoun stood for is named by the sentence too.
        for (const std::string& a : out.about) {
            auto named = [&](const Thing& t) { return t.name == a || t.name.ends_with(" " + a); };
            if (std::find_if(out.things.begin(), out.things.end(), named) == out.things.end()) {
                Thing t;
                t.name = a;
                t.kinds = kinds(a);
                t.known = known_noun(a);
                t.subject = true;
                for (const Mention& m : mine)
                    if (m.word == a) t.number = m.number;
                out.things.push_back(std::move(t));
            }
        }
        out.idle = f.idle;
        // What the sentence is about is not said only in a likeness, though a name in one became its thing
        // ("until the stack is as tall as Kit himself", said of the boys).
        std::erase_if(out.idle, [&](const std::string& w) {
            return std::find(out.about.begin(), out.about.end(), w) != out.about.end();
        });
        r.sentences.push_back(std::move(out));
    }
    // What kind words taught about things of no known kind.
    for (Sentence& s : r.sentences)
        for (Thing& t : s.things)
            if (!t.known) {
                auto it = learned.find(t.name);
                if (it != learned.end()) t.kinds = it->second;
            }
}

// The sentence's plain word for someone (`was`) said as their work, in what it is about and in its things.
void said_as_work(Sentence& s, const std::string& was, const std::string& role) {
    for (std::string& a : s.about)
        if (a == was) a = role;
    for (Thing& th : s.things)
        if (th.name == was) {
            th.name = role;
            th.kinds = kinds(role);
        }
}

}  // namespace

Reading read_chunks(const std::vector<long>& chunks, const std::vector<std::string>& bodies) {
    Reading r;
    std::string whole;
    std::vector<Item> items;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        whole += "CHUNK " + std::to_string(i < chunks.size() ? chunks[i] : static_cast<long>(i + 1)) + "\n" +
                 bodies[i] + "\n";
        for (std::string& s : searches::split_sentences(bodies[i]))
            items.push_back({i < chunks.size() ? chunks[i] : static_cast<long>(i + 1), std::move(s)});
    }
    r.fingerprint = kv::hash::sha256_hex(whole);

    // A script that names three creatures or more by their usual sense is about creatures.
    bool creatures = false;
    {
        std::set<std::string> seen;
        for (const Item& it : items)
            for (const std::string& w : kv::re::findall("[a-z]+", it.text))
                if (w.size() > 2 && look_up(w).creature && !is_person_word(w)) seen.insert(look_up(w).base);
        creatures = seen.size() >= 3;
    }
    // A phrase of the lexicon said once and then by its last word alone ("the salt pans" ... "the pans")
    // goes on meaning the phrase.
    std::map<std::string, std::string> compounds;
    for (const Item& it : items) {
        std::vector<std::string> words = kv::re::findall("[A-Za-z]+", it.text);
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            std::string phrase = lower_ascii(words[i] + " " + words[i + 1]);
            const Entry& e = look_up(phrase);
            const Entry& head = look_up(words[i + 1]);
            // (Not a name, nor an adjective's phrase: "a little dog" is no constellation, nor "black and
            // white horses" waves.)
            // (Nor an article and its noun that the lexicon runs together: "a gate" is no agate.)
            if (e.known && head.known && e.base.ends_with(head.base) &&
                !is_determiner(lower_ascii(words[i])) && !compounds.count(head.base) &&
                (e.filmable != head.filmable || (e.creature && !head.creature)) && !e.proper &&
                !more_adjective_than_noun(words[i]) && known_noun(lower_ascii(words[i])) &&
                // (Nor a sort of the thing its last word names, which that word alone may be too: "the front
                // doors", an exterior door, and then "the door".)
                std::none_of(e.kinds.begin(), e.kinds.end(), [&](const std::string& k) {
                    return k == head.base || k.ends_with(" " + head.base);
                }))
                compounds[head.base] = e.base;
        }
    }
    std::vector<std::string> texts;
    for (const Item& it : items) texts.push_back(it.text);
    std::map<std::string, std::size_t> by_pronoun;
    std::set<std::string> people;
    std::map<std::string, int> named;
    NamedSex named_sex;
    const std::vector<std::string> said =
        said_without_names(texts, {}, &by_pronoun, &people, &named, &named_sex);
    // "His float, a small electric cart with an open back": a thing one can film set beside a word that the
    // lexicon reads otherwise (a fish's air bladder) says what the word is.
    static const kv::re::Pattern beside(
        "\\b(?:[Tt]he|[Aa]n?|[Hh]is|[Hh]er|[Ii]ts|[Tt]heir|[Oo]ur) (?:[a-z]+ )?([a-z]+), an? "
        "(?:[a-z]+,? ){0,3}?([a-z]+)(?= with\\b| of\\b| that\\b| which\\b|,|\\.)");
    std::map<std::string, std::string> set_beside;
    for (const std::string& t : texts)
        for (const std::vector<std::string>& m : beside.findall_tuples(t)) {
            const Entry& x = look_up(m[0]);
            const Entry& y = look_up(m[1]);
            // (Not the land: "one tractor on the island, a little grey machine" sets the machine beside the
            // tractor, not the island.)
            const bool land = x.natural || std::find(x.kinds.begin(), x.kinds.end(), "land") != x.kinds.end();
            if (x.known && !x.creature && !land && y.known && y.filmable && !y.creature && x.base != y.base)
                set_beside.emplace(x.base, y.base);
        }
    {
        // A word whose usual sense is an act or an idea, said among made things that another of its senses is
        // a sort of ("the tug" among barges and boats: the tugboat, not a pull), names that thing.
        std::set<std::string> words;
        for (const std::string& t : texts)
            for (const std::string& w : kv::re::findall("[a-z]+", t)) words.insert(w);
        std::map<std::string, std::set<std::string>> of_kind;
        for (const std::string& w : words)
            if (const Entry& e = look_up(w); e.known && e.filmable && !e.creature)
                for (std::size_t k = 0; k < e.kinds.size() && k < 2; ++k) of_kind[e.kinds[k]].insert(e.base);
        for (const std::string& w : words) {
            const Entry& e = look_up(w);
            // (Not a part of a body, nor a measure or a group: "their bills", "a line of water".)
            if (!e.known || e.filmable || !e.abstract || e.natural || e.part || e.measure || set_beside.count(e.base))
                continue;
            for (const auto& [lemma, kinds] : e.made_senses)
                if (std::any_of(kinds.begin(), kinds.end(), [&](const std::string& k) {
                        auto it = of_kind.find(k);
                        // Two other made things of the kind at least, so that one chance word decides nothing.
                        return it != of_kind.end() && it->second.size() - it->second.count(e.base) >= 2;
                    })) {
                    set_beside.emplace(e.base, lemma);
                    break;
                }
        }
    }
    // A word whose usual sense is a part of a body or of a plant and another a part of a made whole ("hand":
    // a timepiece's; "blade": a propeller's) means that part where the sentence or the two before it speak of
    // such a whole and of no creature to have the body ("the clock tower ... the hands have stood still").
    std::vector<std::map<std::string, std::string>> senses(texts.size());
    // Each sentence's words in lower case, which both steps that choose a sense read.
    std::vector<std::vector<std::string>> words(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        words[i] = kv::re::findall("[a-z]+", lower_ascii(texts[i]));
    // Each word of the map's bases means the sense it keys wherever the script says it, unless a sentence has
    // chosen another.
    const auto through_the_script = [&](const std::map<std::string, std::string>& chosen) {
        for (std::size_t i = 0; i < texts.size() && !chosen.empty(); ++i)
            for (const std::string& w : words[i])
                if (const Entry& e = look_up(w); e.known)
                    if (const auto m = chosen.find(e.base); m != chosen.end())
                        senses[i].emplace(m->first, m->second);
    };
    {
        std::vector<std::set<std::string>> said_of(texts.size());
        std::vector<bool> creature_in(texts.size(), false), plant_in(texts.size(), false);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            for (const std::string& w : words[i]) {
                const Entry& e = look_up(w);
                if (!e.known) continue;
                said_of[i].insert(e.base);
                for (std::size_t k = 0; k < e.kinds.size() && k < 6; ++k) said_of[i].insert(e.kinds[k]);
                if (e.creature && !verb_form(w) && !adjective(w) && !is_helping_verb(w))
                    creature_in[i] = true;
                if (is_a(e.base, "plant") && !verb_form(w) && !adjective(w)) plant_in[i] = true;
            }
        }
        const auto any_of_in = [](const std::vector<std::string>& ws, const std::set<std::string>& in) {
            return std::any_of(ws.begin(), ws.end(), [&](const std::string& w) { return in.count(w) > 0; });
        };
        std::map<std::string, std::string, std::less<>> switched;  // a word's base: the part it means
        std::vector<std::pair<std::size_t, std::string>> untold;   // said where nothing near tells which
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::set<std::string> near;
            bool creature_near = false;
            // (Nor where the sentences about it name a plant: "the mulberry trees grow in rows. ... the
            // leaves are broad and shiny".)
            bool plant_near = false;
            for (std::size_t j = i >= 2 ? i - 2 : 0; j <= i; ++j) {
                near.insert(said_of[j].begin(), said_of[j].end());
                creature_near = creature_near || creature_in[j];
                plant_near = plant_near || plant_in[j];
            }
            if (i + 1 < texts.size()) plant_near = plant_near || plant_in[i + 1];
            for (const std::string& w : words[i]) {
                if (more_adjective_than_noun(w)) continue;
                const Entry& said = look_up(w);
                // ("The hands": of "hand", not the plural's own word, a guardianship.)
                const Entry& e = said.part_senses.empty() && w.size() > 3 && w.back() == 's'
                                     ? look_up(singular_by_rule(w))
                                     : said;
                if (!said.known || said.filmable || said.group || !e.known || e.filmable || e.group ||
                    e.part_senses.empty() || any_of_in(e.usual_wholes, near))
                    continue;
                const bool of_a_body =
                    std::find(e.kinds.begin(), e.kinds.end(), "body part") != e.kinds.end();
                // (Or of a plant, or some other natural thing that is no place, where the sentence itself
                // names no plant: "the blades begin to turn" after a propeller, "the hull grows higher" after
                // a boat.)
                const bool of_a_plant =
                    (std::find(e.kinds.begin(), e.kinds.end(), "plant part") != e.kinds.end() ||
                     (!e.kinds.empty() && e.kinds.back() == "natural object" &&
                      std::none_of(e.kinds.begin(), e.kinds.end(),
                                   [](const std::string& k) {
                                       return k == "location" || k == "geological formation" ||
                                              k == "body of water";
                                   }))) &&
                    !plant_near;
                if (!(of_a_body && !creature_near) && !of_a_plant) continue;
                bool told = false;
                for (const auto& [key, wholes] : e.part_senses)
                    if (any_of_in(wholes, near)) {
                        senses[i].emplace(said.base, key);
                        switched.emplace(said.base, key);
                        told = true;
                        break;
                    }
                if (!told) untold.push_back({i, said.base});
            }
        }
        // (A script means one sense of the word throughout: "the hull is white" where no sentence near says
        // "boat" is the boat's hull still.)
        for (const auto& [i, base] : untold)
            if (const auto to = switched.find(base); to != switched.end())
                senses[i].emplace(base, to->second);
        // ("The needle flashes up and down" in a cobbler's shop: a part of a plant, where no plant is said
        // near and no whole tells another part, is the tool another sense makes it.)
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // (Any word whose usual sense is a plant, though a verb's form too, "under the pines", or growing
            // plants, "the forest".)
            bool plant_near = false;
            for (std::size_t j = i >= 2 ? i - 2 : 0; j < texts.size() && j <= i + 2; ++j)
                for (const std::string& w : words[j])
                    if (const Entry& x = look_up(w); x.known)
                        plant_near = plant_near ||
                                     std::find_if(x.kinds.begin(), x.kinds.end(), [](const std::string& k) {
                                         return k == "plant" || k == "vegetation";
                                     }) != x.kinds.end();
            if (plant_near || is_title(texts[i])) continue;
            for (const std::string& w : words[i]) {
                const Entry& e = look_up(w);
                if (!e.known || e.filmable || senses[i].count(e.base) ||
                    std::find(e.kinds.begin(), e.kinds.end(), "plant part") == e.kinds.end())
                    continue;
                for (const Told& t : senses_told(w))
                    if (const Entry& one = look_up(t.key);
                        one.filmable &&
                        std::find(one.kinds.begin(), one.kinds.end(), "implement") != one.kinds.end()) {
                        senses[i].emplace(e.base, t.key);
                        break;
                    }
            }
        }
    }
    // A word said once as made of a solid stuff ("a worn leather case") is that made thing wherever the
    // script says it after ("The case holds everything she needs"), though its usual sense is no thing one
    // films.
    {
        std::map<std::string, std::string> made;  // base -> the made sense's key
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            for (std::size_t k = 0; k + 1 < words[i].size(); ++k) {
                const Entry& e = look_up(words[i][k + 1]);
                // (Or after a made thing one films, where the word's usual sense is a place: "the
                // gate posts", "a lamp post".)
                const Entry& before = look_up(words[i][k]);
                const bool after_a_made_thing =
                    before.known && before.filmable && !before.creature && !before.natural &&
                    !before.abstract && !before.weakly_made && !before.plural && e.natural && !e.abstract &&
                    !more_adjective_than_noun(words[i][k]) &&
                    kv::re::search("\\b" + kv::re::escape(words[i][k] + " " + words[i][k + 1]) + "\\b",
                                   lower_ascii(texts[i]))
                        .has_value();
                if (!e.known || e.filmable || e.creature || (e.mass && !e.abstract) || made.count(e.base) ||
                    !((solid_stuff(before) && !e.natural) || after_a_made_thing) ||
                    adjective(words[i][k + 1]))
                    continue;
                // (A thing one holds, not a place one builds: "a wood fire" is no fireplace.)
                const std::string key = made_sense(words[i][k + 1]);
                if (key.empty()) continue;
                const std::vector<std::string>& mk = look_up(key).kinds;
                if (std::find(mk.begin(), mk.end(), "area") == mk.end() &&
                    std::find(mk.begin(), mk.end(), "structure") == mk.end())
                    made.emplace(e.base, key);
            }
        }
        through_the_script(made);
    }
    // "The trough is an old cast-iron bath": a word whose usual sense is no thing one films, said to be a
    // made thing, means its first sense that is one, through the script (the basin, not the land's hollow).
    {
        static const std::set<std::string, std::less<>> ends_the_noun{
            "of", "with", "and", "or", "that", "which", "who", "for", "from", "to", "in", "on", "at", "by"};
        std::map<std::string, std::string> made;  // base -> the made sense's key
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            const std::vector<std::string> t = kv::re::findall("[a-z]+|[,.;:!?]", lower_ascii(texts[i]));
            for (std::size_t k = 0; k + 3 < t.size(); ++k) {
                if (!is_copula(t[k + 1]) || (t[k + 2] != "a" && t[k + 2] != "an")) continue;
                const Entry& e = look_up(t[k]);
                if (!e.known || e.filmable || e.creature || e.proper || made.count(e.base) || adjective(t[k]))
                    continue;
                // (The noun is the last word before a mark or a word that ends its phrase.)
                // ("A great wooden cabinet full of pipes": nor a word of how it is after the noun.)
                std::string head;
                std::size_t h = k + 3;
                for (; h < t.size() && h < k + 8; ++h) {
                    if (!letters(t[h]) || ends_the_noun.count(t[h])) break;
                    if (!head.empty() && more_adjective_than_noun(t[h]) && !more_adjective_than_noun(head))
                        break;
                    head = t[h];
                }
                const Entry& y = look_up(head);
                if (head.empty() || !y.known || !(y.filmable || y.weakly_made) || y.natural || y.creature ||
                    more_adjective_than_noun(head))
                    continue;
                // (Not a shape said of what fills it, the land's own: "a deep basin of cold water".)
                if (h + 1 < t.size() && t[h] == "of") {
                    std::size_t n = h + 1;
                    while (n + 1 < t.size() && more_adjective_than_noun(t[n])) ++n;
                    if (const Entry& in = look_up(t[n]); in.known && !in.filmable && !in.weakly_made)
                        continue;
                }
                if (const std::string key = made_sense(t[k]); !key.empty()) made.emplace(e.base, key);
            }
        }
        through_the_script(made);
    }
    // A word the sentences around it speak of in another of its senses, by the words the lexicon tells that
    // sense by ("a shower of rain rattles on the roof": the weather, not the bathroom's; "granite millstones
    // grind": the stones, not a burden), means that sense where the usual one differs from it in whether a
    // film can show it. The sentence's own words count twice those of the sentences either side.
    {
        std::vector<std::set<std::string>> stems(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (const std::string& w : words[i])
                if (std::string st = stem_of(w); !st.empty()) stems[i].insert(std::move(st));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            for (const std::string& w : words[i]) {
                if (more_adjective_than_noun(w)) continue;
                const Entry& e = look_up(w);
                if (!e.known || e.creature || e.proper || senses[i].count(e.base)) continue;
                const std::vector<Told>& told = senses_told(w);
                if (told.size() < 2) continue;
                const std::string self = stem_of(w);
                // What is said of the word right after it ("a shower of rain").
                std::string of_what;
                for (std::size_t k = 0; k + 2 < words[i].size(); ++k)
                    if (words[i][k] == w && words[i][k + 1] == "of") {
                        std::size_t at = k + 2;
                        if (at + 1 < words[i].size() && is_determiner(words[i][at])) ++at;
                        of_what = stem_of(words[i][at]);
                        break;
                    }
                std::size_t best = told.size();
                int best_score = 0, usual_score = 0;
                for (std::size_t k = 0; k < told.size(); ++k) {
                    int here = 0, beside = 0;
                    bool of_it = false;
                    for (const std::string& st : told[k].stems) {
                        if (st == self) continue;
                        if (stems[i].count(st))
                            ++here;
                        else if ((i > 0 && stems[i - 1].count(st)) ||
                                 (i + 1 < texts.size() && stems[i + 1].count(st)))
                            ++beside;
                        of_it = of_it || (!of_what.empty() && st == of_what);
                    }
                    // One word shared tells little ("long", "open"): two, one of them in the sentence itself,
                    // or the one the word is said "of".
                    const int score = here > 0 && (here + beside >= 2 || of_it) ? 2 * here + beside : 0;
                    const Entry& one = look_up(told[k].key);
                    if (!one.known) continue;
                    // (A measure is said with "of" after it: "the great raft ... a little" is no great deal.)
                    const bool measure_unsaid =
                        of_what.empty() &&
                        std::find(one.kinds.begin(), one.kinds.end(), "measure") != one.kinds.end();
                    if (one.filmable == e.filmable)
                        usual_score = std::max(usual_score, 2 * here + beside);
                    else if (score > best_score && !measure_unsaid) {
                        best = k;
                        best_score = score;
                    }
                }
                // ("The shower passes", "a shower sweeps across the field": a fixture said to go from place
                // to place is the weather its other sense is.) (On its way past: "sweeps across", "passes
                // on", "passes, and", "passes as quickly as it came"; not "the shower drips in the corner".)
                // (Or gone by: "the shower has passed", "by four the shower had cleared".)
                static const std::set<std::string, std::less<>> on_its_way{
                    "across", "over",  "through", "past", "away", "on",
                    "off",    "along", "by",      "as",   "and",  "down"};
                static const std::set<std::string, std::less<>> gone_by{"passed", "gone", "cleared", "moved",
                                                                        "blown"};
                // (Or said beside the weather: "a grey cloud comes over, and a sharp shower rattles on the
                // roofs".)
                const auto weather_said = [&] {
                    return std::any_of(words[i].begin(), words[i].end(), [&](const std::string& x) {
                        return x != w && look_up(x).known &&
                               some_sense(look_up(x).base, [](const Entry& one) {
                                   return std::ranges::find(one.kinds, "weather") != one.kinds.end() ||
                                          std::ranges::find(one.kinds, "atmospheric phenomenon") !=
                                              one.kinds.end();
                               });
                    });
                };
                if (best == told.size() && e.filmable &&
                    std::find(e.kinds.begin(), e.kinds.end(), "fixture") != e.kinds.end())
                    for (std::size_t k = 0; k + 1 < words[i].size(); ++k)
                        if (words[i][k] == w &&
                            (((e.plural ? !s_form(words[i][k + 1]) : s_form(words[i][k + 1])) &&
                              motion_verb(words[i][k + 1]) &&
                              (k + 2 == words[i].size() || on_its_way.count(words[i][k + 2]))) ||
                             ((words[i][k + 1] == "has" || words[i][k + 1] == "had" ||
                               words[i][k + 1] == "have") &&
                              k + 2 < words[i].size() && gone_by.count(words[i][k + 2])) ||
                             weather_said()))
                            for (std::size_t t = 0; t < told.size() && best == told.size(); ++t)
                                if (const Entry& one = look_up(told[t].key);
                                    std::find(one.kinds.begin(), one.kinds.end(), "weather") !=
                                    one.kinds.end())
                                    best = t, best_score = usual_score + 1;
                if (best < told.size() && best_score > usual_score) {
                    senses[i].emplace(e.base, told[best].key);
                }
            }
        }
    }
    // A word the script names living kinds of in another of its senses means that one where a film can show
    // the usual one and not that: "these plants" among orchids are the living things, not works.
    {
        std::map<std::string, std::string, std::less<>> kind_after;  // a kind: the kind next above it
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            for (const std::string& w : words[i]) {
                if (more_adjective_than_noun(w) || verb_form(w)) continue;
                // (Living things only, which the script names in their usual sense: not "the square" as a
                // shape nor "minutes" as a record.)
                const Entry& x = look_up(w);
                if (!x.known || std::find(x.kinds.begin(), x.kinds.end(), "organism") == x.kinds.end())
                    continue;
                for (std::size_t k = 0; k + 1 < x.kinds.size(); ++k)
                    kind_after.emplace(x.kinds[k], x.kinds[k + 1]);
            }
        }
        std::map<std::string, std::string, std::less<>> switched;  // a word's base: the sense it means
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            for (const std::string& w : words[i]) {
                const Entry& e = look_up(w);
                if (!e.known || !e.filmable || e.creature || e.proper || senses[i].count(e.base)) continue;
                if (const auto to = switched.find(e.base); to != switched.end()) {
                    senses[i].emplace(e.base, to->second);
                    continue;
                }
                const auto above = kind_after.find(e.base);
                if (above == kind_after.end() || e.kinds.empty() || e.kinds.front() == above->second)
                    continue;
                for (const Told& t : senses_told(w))
                    if (const Entry& one = look_up(t.key); one.known && !one.filmable && !one.kinds.empty() &&
                                                           one.kinds.front() == above->second) {
                        switched.emplace(e.base, t.key);
                        senses[i].emplace(e.base, t.key);
                        break;
                    }
            }
        }
    }
    // A word whose usual sense is a place or a way, and another a building ("refuge": a shelter; "hall"),
    // means the building where the sentence says what it is built of or has ("a stone refuge with a red
    // door", "a hall with tall windows") or that it stands somewhere.
    {
        static const std::set<std::string, std::less<>> built_of{
            "stone", "brick", "wooden",   "timber", "tin",         "concrete", "iron",
            "steel", "glass", "thatched", "slate",  "whitewashed", "log",      "corrugated"};
        static const std::set<std::string, std::less<>> has{
            "door", "doors", "roof", "roofs", "chimney", "chimneys", "window", "windows", "porch", "walls"};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            const std::vector<std::string>& ws = words[i];
            for (std::size_t k = 0; k < ws.size(); ++k) {
                const Entry& e = look_up(ws[k]);
                if (!e.known || e.filmable || e.creature || e.proper || senses[i].count(e.base)) continue;
                if (more_adjective_than_noun(ws[k])) continue;
                const bool material = k > 0 && built_of.count(ws[k - 1]);
                bool with_part = false;
                for (std::size_t j = k + 1; j + 2 < ws.size() && j < k + 3; ++j)
                    if ((ws[j] == "with" && (is_determiner(ws[j + 1]) || possessive_number(ws[j + 1]))) ||
                        (j == k + 1 && (ws[j] == "has" || ws[j] == "had")))
                        for (std::size_t h = j + 1; h < ws.size() && h < j + 5; ++h)
                            with_part = with_part || has.count(ws[h]) > 0;
                const bool stands = (k + 1 < ws.size() && (ws[k + 1] == "stands" || ws[k + 1] == "stand")) ||
                                    (k >= 2 && (ws[k - 2] == "stands" || ws[k - 2] == "stand"));
                if (!material && !with_part && !stands) continue;
                // (What it is made of says only that it is made: "a wooden chest" is the box, not the
                // body's.)
                const auto built = [&](const std::string& x) {
                    return x == "building" || x == "shelter" || x == "housing" ||
                           (material && x == "instrumentality");
                };
                for (const Told& t : senses_told(ws[k])) {
                    const Entry& one = look_up(t.key);
                    if (one.known && one.filmable && !one.creature &&
                        std::any_of(one.kinds.begin(), one.kinds.end(), built)) {
                        senses[i].emplace(e.base, t.key);
                        break;
                    }
                }
            }
        }
    }
    // "A sign hangs by the door", "beside the door hangs a painted sign": a word whose usual sense is no
    // thing, said to hang, stand, sit, lie or lean, or to be worked by hand, means its first sense that is a
    // made thing.
    {
        static const std::set<std::string, std::less<>> rests{
            "hangs", "hang", "hung", "stands", "stand", "sits", "sit", "lies", "lie", "leans", "lean",
            // (Or to make the noise only a made thing that hangs makes: "the old sign creaks".)
            "creaks", "creak", "creaked"};
        static const std::set<std::string, std::less<>> worked_by_hand{
            "painted", "carved",   "polished",  "stacked",  "nailed",   "bolted", "sewn",     "stitched",
            "woven",   "forged",   "welded",    "glued",    "screwed",  "folded", "wrapped",  "tied",
            "packed",  "oiled",    "sharpened", "mended",   "repaired", "dyed",   "printed",  "drawn",
            "stamped", "engraved", "varnished", "hammered", "riveted",  "swept",  "scrubbed", "labelled",
            "inked",   "sanded",   "whittled",  "glazed"};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            const std::vector<std::string>& ws = words[i];
            for (std::size_t k = 0; k < ws.size(); ++k) {
                const Entry& e = look_up(ws[k]);
                // (Not one another sense makes a piece of land: "the yard lies white".)
                if (!e.known || !e.abstract || e.creature || e.proper || senses[i].count(e.base) ||
                    more_adjective_than_noun(ws[k]) ||
                    std::any_of(e.other_kinds.begin(), e.other_kinds.end(), [](const std::string& x) {
                        return x == "tract" || x == "geographical area";
                    }))
                    continue;
                bool rests_there = k + 1 < ws.size() && rests.count(ws[k + 1]);
                // (Its own words of where or what shape may come between: "a small sign in the shape of a
                // clock face hangs".)
                if (!rests_there && k + 2 < ws.size() && opens_a_place(ws[k + 1]))
                    for (std::size_t j = k + 2; j < ws.size() && j < k + 10; ++j) {
                        if (rests.count(ws[j])) {
                            rests_there = true;
                            break;
                        }
                        if (!(is_determiner(ws[j]) || ws[j] == "of" || adjective(ws[j]) || known_noun(ws[j])))
                            break;
                    }
                // (Or said after the verb, with its article and what sort: "hangs a painted sign".)
                for (std::size_t j = k; !rests_there && j > 0 && j + 3 >= k; --j) {
                    if (rests.count(ws[j - 1])) {
                        rests_there = j < k;
                        break;
                    }
                    if (opens_a_place(ws[j - 1]) || (!is_determiner(ws[j - 1]) && !adjective(ws[j - 1])))
                        break;
                }
                // (Or said to be worked by hand, as only a made thing is: "each spring is tied to the
                // frame".)
                if (!rests_there && k + 2 < ws.size() && is_copula(ws[k + 1])) {
                    std::size_t v = k + 2;
                    if (v + 1 < ws.size() && ws[v] == "been") ++v;
                    if (v + 1 < ws.size() && adverb(ws[v]) && !verb_form(ws[v])) ++v;
                    rests_there = v < ws.size() && worked_by_hand.count(ws[v]);
                }
                if (!rests_there) continue;
                for (const Told& t : senses_told(ws[k]))
                    if (const Entry& one = look_up(t.key);
                        one.known && one.filmable && !one.creature && !one.natural) {
                        senses[i].emplace(e.base, t.key);
                        break;
                    }
            }
        }
    }
    // One sense a script: a word whose other sense the script as a whole speaks of, by three words at least
    // that the lexicon tells it by and two more than any sense like the usual one ("the organ" among pipes,
    // bellows and air), means that sense wherever it is said.
    {
        std::set<std::string> script_stems;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!is_title(texts[i]))
                for (const std::string& w : words[i])
                    if (std::string st = stem_of(w); !st.empty()) script_stems.insert(std::move(st));
        // (Said as a noun somewhere, after an article or an owner: "the organ", not "can" or "watch".)
        std::set<std::string> as_noun;
        for (const std::vector<std::string>& ws : words)
            for (std::size_t k = 1; k < ws.size(); ++k)
                if (is_determiner(ws[k - 1]) || possessive_number(ws[k - 1])) as_noun.insert(ws[k]);
        std::set<std::string> done;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (is_title(texts[i])) continue;
            for (const std::string& w : words[i]) {
                if (more_adjective_than_noun(w)) continue;
                const Entry& e = look_up(w);
                if (!e.known || e.creature || e.proper || e.filmable || !done.insert(e.base).second) continue;
                if (!as_noun.count(w)) continue;
                // (Nor a stuff, which the script about it speaks of as a stuff, "the ice" of a rink; nor is
                // the other sense one, "puddle" of the builders' clay.)
                const auto a_stuff = [](const std::vector<std::string>& k) {
                    return std::find(k.begin(), k.end(), "matter") != k.end();
                };
                if (a_stuff(e.kinds)) continue;
                const std::vector<Told>& told = senses_told(w);
                if (told.size() < 2) continue;
                const std::string self = stem_of(w);
                int usual = 0, best_score = 0;
                std::size_t best = told.size();
                for (std::size_t k = 0; k < told.size(); ++k) {
                    const Entry& one = look_up(told[k].key);
                    if (!one.known || one.creature) continue;
                    int score = 0;
                    for (const std::string& st : told[k].stems) score += st != self && script_stems.count(st);
                    // (And by the words of its gloss: "a projectile ... shot from a bow" of an archery
                    // field's arrows, not the mark on a sign.)
                    for (const std::string& st : told[k].gloss) score += st != self && script_stems.count(st);
                    if (one.filmable == e.filmable)
                        usual = std::max(usual, score);
                    // (A metal, though, is a stuff worked by hand: "the lead" of a glazier's strips.)
                    else if (score > best_score &&
                             (!a_stuff(one.kinds) || std::find(one.kinds.begin(), one.kinds.end(),
                                                               "metallic element") != one.kinds.end()) &&
                             (one.kinds.empty() || !one.kinds.front().ends_with("material"))) {
                        best = k;
                        best_score = score;
                    }
                }
                if (best == told.size() || best_score < 3 || best_score < usual + 2) continue;
                for (std::size_t j = 0; j < texts.size(); ++j)
                    if (std::any_of(words[j].begin(), words[j].end(),
                                    [&](const std::string& x) { return look_up(x).base == e.base; }))
                        senses[j].emplace(e.base, told[best].key);
            }
        }
    }
    std::vector<Facts> facts = read_all(said, creatures, compounds, people, set_beside, senses);
    resolve_all(items, facts, named, named_sex, r);
    // A name given to what a pronoun meant ("He is a short man called Arthur") goes on meaning that thing,
    // which only the reading of the sentence that gave it says: the sentences are read again with it.
    std::map<std::string, std::string> settled;
    for (const auto& [name, at] : by_pronoun)
        if (at < r.sentences.size() && !r.sentences[at].about.empty())
            settled[name] = "the " + r.sentences[at].about.front();
    if (!settled.empty()) {
        const std::vector<std::string> again = said_without_names(texts, settled, nullptr, nullptr, nullptr);
        if (again != said) {
            facts = read_all(again, creatures, compounds, people, set_beside, senses, said, &facts);
            resolve_all(items, facts, named, named_sex, r);
        }
    }
    // A person's name the script says nothing more of is a man or a woman, as the pronouns said after it,
    // where it is the one such name of its sentence, all say ("Greta Lund walks down the lane. She stops at
    // the gate.").
    {
        static const kv::re::Pattern name_here(
            "(?:^|(?<=[a-z,;] ))([A-Z][a-z]+)(?: ([A-Z][a-z]+(?:[A-Z][a-z]+)?))?\\b");
        static const kv::re::Pattern pronoun_after("\\b(he|his|him|she|her)\\b", kv::re::IGNORECASE);
        std::map<std::string, std::pair<int, int>> said_of;  // he's, she's
        std::map<std::string, std::string> seen;             // every such name, as written
        std::map<std::string, int> settled_sex;              // what the sentence after says it is
        // (Not a name said with an article: "the Marjorie Kay" is a boat's.)
        static const kv::re::Pattern with_article(R"(\b[Tt]he ([A-Z][a-z]+)\b)");
        std::set<std::string> a_things;
        for (const Sentence& s : r.sentences)
            for (const auto& m : with_article.finditer(s.text)) a_things.insert(lower_ascii(m.group(1)));
        std::set<std::string> capitalised_inside;
        for (const Sentence& s : r.sentences)
            if (!is_title(s.text))
                for (std::string& w : capitals_inside(s.text)) capitalised_inside.insert(std::move(w));
        for (std::size_t at = 0; at < r.sentences.size(); ++at) {
            const Sentence& s = r.sentences[at];
            // (A title writes every word with its capital: "The Basket Weaver by the River" names no one.)
            if (is_title(s.text)) continue;
            std::map<std::string, std::size_t> here;
            // ("Today Nell works": a word of when that opens the sentence is no first name.)
            std::string text = s.text;
            if (auto first = kv::re::match("^([A-Z][a-z]+) [A-Z]", text)) {
                const std::string low = lower_ascii(first->group(1));
                if (!given_name(first->group(1)) && (adverb(low) || is_a(low, "time period")))
                    text.replace(0, low.size(), low);
            }
            // ("Long strips of light fall": nor a word of what sort that opens the sentence, which the
            // script never writes as a name inside one.)
            // ("Old Sam, who sweeps": nor before a name.)
            if (auto first = kv::re::match("^([A-Z][a-z]+) ([A-Za-z])", text)) {
                const std::string low = lower_ascii(first->group(1));
                if (more_adjective_than_noun(low) && !capitalised_inside.count(first->group(1)) &&
                    (std::islower(static_cast<unsigned char>(first->group(2)[0])) ||
                     !given_name(first->group(1))))
                    text.replace(0, low.size(), low);
            }
            for (const auto& m : name_here.finditer(text)) {
                const std::string low = lower_ascii(m.group(1));
                if (a_things.count(low)) continue;
                // ("Old Jean Baird, who": the family name, where the reading made it a thing of no known
                // kind.)
                if (const std::string family = m.participated(2) ? lower_ascii(m.group(2)) : "";
                    !family.empty() && std::any_of(s.things.begin(), s.things.end(), [&](const Thing& t) {
                        return t.name == family && !t.known;
                    })) {
                    here.emplace(family, static_cast<std::size_t>(m.end(0)));
                    seen.emplace(family, m.group(2));
                } else if (std::any_of(s.things.begin(), s.things.end(),
                                       [&](const Thing& t) { return t.name == low && !t.known; })) {
                    here.emplace(low, static_cast<std::size_t>(m.end(0)));
                    seen.emplace(low, m.group(1));
                }
                // (A given name the lexicon has as a word: "Tom feeds the hens" is no tomcat.)
                // (Not one the script bound to a thing, which the sentence was read without.)
                // (Nor a time, a place, a plant or a stuff, which a sentence may open with bare: "May brings
                // the first swallows", "Heather covers the hill", "Grace" of no one.)
                // (Unless the reading made it a person: "Iris and her granddaughter".)
                else if (given_name(m.group(1)) && at < said.size() &&
                         (std::any_of(
                              s.things.begin(), s.things.end(),
                              [&](const Thing& t) { return t.name == low && kinds_of_a_person(t.kinds); }) ||
                          (!is_a(low, "time period") && !is_a(low, "time unit") && !is_a(low, "location") &&
                           !is_a(low, "plant") &&
                           (!look_up(low).mass || capitalised_inside.count(m.group(1))) &&
                           !proper_of_no_one(low))) &&
                         kv::re::search("\\b" + m.group(1) + "\\b", said[at])) {
                    here.emplace(low, static_cast<std::size_t>(m.end(0)));
                    seen.emplace(low, m.group(1));
                }
            }
            if (here.size() != 1) continue;
            const auto& [name, end] = *here.begin();
            // ("... and Walter keeps an eye on every stitch. He is a small, quiet man": the sentence after
            // says what the pronoun that opens it is, a word of one sex that agrees with it, which settles
            // the name's whatever other pronouns near it say.)
            if (at + 1 < r.sentences.size()) {
                static const kv::re::Pattern is_one(
                    "^(He|She) (?:is|was) (?:an?|the) ([a-z, -]*?[a-z]+)(?=,? "
                    "(?:with|who|and|from|of)\\b|[.;!?])");
                // (Not where this sentence says another of that sex by a pronoun, whom it may be.)
                if (const auto m = is_one.match(r.sentences[at + 1].text)) {
                    const std::string said_to_be = m->group(2);
                    const int sex = sex_of(base_form(said_to_be.substr(said_to_be.find_last_of(" ,-") + 1)));
                    const auto words = kv::re::findall("\\b[a-z]+\\b", lower_ascii(s.text));
                    if (sex != 0 && sex == sex_said(lower_ascii(m->group(1))) &&
                        std::none_of(words.begin(), words.end(),
                                     [&](const std::string& w) { return sex_said(w) == sex; }))
                        settled_sex[name] = sex;
                }
            }
            const std::string after =
                s.text.substr(end) + " " + (at + 1 < r.sentences.size() ? r.sentences[at + 1].text : "");
            // (Not one said beside another with "and", whom a "he" or "she" after is of neither: "Dougie and
            // Tariq fix a rope to her bumper"; nor a pronoun past another person said between: "Dougie tells
            // the story of the nurse and her toffees".)
            static const kv::re::Pattern and_after("^(?:, [^,]+,)? and [A-Z]");
            static const kv::re::Pattern and_before("\\b(?:[A-Z][a-z]+|[a-z]+(?:er|or|man|men|ist)) and $");
            const std::string before = s.text.substr(0, s.text.rfind(seen.at(name), end));
            if (and_after.search(s.text.substr(end)) || and_before.search(before)) continue;
            // (Past one that is someone else's, the "he" or "she" of a clause "and" joins after it: "Ellis
            // has worked beside him for years, and he still laughs".)
            bool passed_other = false;
            for (const auto& found : pronoun_after.finditer(after)) {
                const std::string pronoun = lower_ascii(found.group(1));
                if (passed_other && !((pronoun == "he" || pronoun == "she") &&
                                      std::string_view(after)
                                          .substr(0, static_cast<std::size_t>(found.start(0)))
                                          .ends_with("and ")))
                    break;
                // (Nor a pronoun of the next sentence where another name is said before this one: "June needs
                // two, and Dennis needs one. She walks round the table".)
                const std::vector<std::string> capitals_before = kv::re::findall("[A-Z][a-z]+", before);
                bool other =
                    static_cast<std::size_t>(found.start(0)) > s.text.size() - end &&
                    std::any_of(capitals_before.begin(), capitals_before.end(),
                                [&](const std::string& w) { return w != seen.at(name) && given_name(w); });
                for (const auto& w : kv::re::findall("[A-Za-z]+", after.substr(0, found.start(0)))) {
                    const std::string low = lower_ascii(w);
                    if ((std::isupper(static_cast<unsigned char>(w[0])) && given_name(w)) ||
                        // (Not one another sense of which is a made thing one films: "towing a flat
                        // trailer".)
                        (std::islower(static_cast<unsigned char>(w[0])) && is_person_word(base_form(low)) &&
                         !some_sense_made(base_form(low)) && !more_adjective_than_noun(low) &&
                         // (Nor a word of how near said more: "wants to go closer".)
                         !(low.ends_with("er") && (adjective(low.substr(0, low.size() - 1)) ||
                                                   adjective(low.substr(0, low.size() - 2)))) &&
                         // (Not many, whom no "he" or "she" is: "shares a flask with the pickers. He has".)
                         !(look_up(low).known && look_up(low).plural)))
                        other = true;
                }
                if (other) break;
                // (Nor one a preposition leads, which is someone else: "Sid, who has fished beside her".)
                static const kv::re::Pattern led(
                    "\\b(?:beside|with|behind|for|to|at|from|near|after|by|towards|under|over|without) $",
                    kv::re::IGNORECASE);
                // (A "her" of hers is one's own: "with her hands in her pockets".)
                static const kv::re::Pattern object(
                    "^(?:\\s*[,.;:!?]|\\s*$| [A-Z]| "
                    "(?:and|but|or|for|to|at|in|on|with|as|while|when|until|because|up|"
                    "down|out|away|back|again|now|then)\\b)");
                const bool as_object =
                    pronoun == "him" ||
                    (pronoun == "her" && object.search(after.substr(static_cast<std::size_t>(found.end(0)))));
                if (as_object && led.search(after.substr(0, static_cast<std::size_t>(found.start(0))))) {
                    passed_other = true;
                    continue;
                }
                // (Nor what the name's own verb acts on: "Tom has named her Kittiwake".)
                static const kv::re::Pattern own_verb("^ (?:[a-z]+ ){1,2}$");
                if (as_object && own_verb.match(after.substr(0, static_cast<std::size_t>(found.start(0))))) {
                    passed_other = true;
                    continue;
                }
                auto& [his, hers] = said_of[name];
                (sex_said(pronoun) > 0 ? his : hers) += 1;
                break;
            }
        }
        // (Where the grammar's own list of given names has the name of one sex only, the list says which,
        // whether a pronoun says or not: "Tom feeds the hens"; a pronoun of the other sex near it is
        // another's, "Marco borrows a mule. She is a patient grey animal".)
        for (const auto& [low, name] : seen) {
            if (int sex = 0; given_name(name, &sex) && sex != 0)
                said_of[low] = sex > 0 ? std::make_pair(1, 0) : std::make_pair(0, 1);
        }
        for (const auto& [low, sex] : settled_sex)
            if (int given = 0; !given_name(seen.at(low), &given) || given == 0 || given == sex)
                said_of[low] = sex > 0 ? std::make_pair(1, 0) : std::make_pair(0, 1);
        for (const auto& [name, c] : said_of) {
            // (Most of them, by far: a "her" of another said near the name, "Dennis shakes her hand".)
            const auto by_far = [](int these, int those) { return these > 0 && these >= 2 * those; };
            const bool his = by_far(c.first, c.second), hers = by_far(c.second, c.first);
            if (his == hers) continue;
            const std::string& written = seen.at(name);
            // ("Grace is six", "Kirsty, who is nine,": a child's age said of the name.)
            static const std::vector<std::string> young{"one",    "two",    "three",    "four",    "five",
                                                        "six",    "seven",  "eight",    "nine",    "ten",
                                                        "eleven", "twelve", "thirteen", "fourteen"};
            const kv::re::Pattern age(
                "\\b" + written + ",? (?:who |now )?(?:is|was) ([a-z]+)(?= years old\\b|[,.;!?]| and\\b)");
            bool child = false;
            for (const Sentence& s : r.sentences)
                if (const auto m = age.search(s.text))
                    child = child || std::find(young.begin(), young.end(), m->group(1)) != young.end();
            const std::string as = his ? (child ? "boy" : "man") : (child ? "girl" : "woman");
            const bool given = given_name(written);
            std::optional<kv::re::Pattern> opens;
            // (Or with a clause of who or whose set off after it: "Esther, whose house is nearest, brings".)
            if (given)
                opens.emplace(
                    "^" + written +
                    "(?: [A-Z][a-z]+)?(?:, (?:who|whose) [^,;]+,)? (?:[a-z]+ly )?[a-z]+(?:s|ed)\\b");
            for (Sentence& s : r.sentences) {
                for (Thing& t : s.things)
                    if (t.name == name && (!t.known || given)) {
                        t.name = as;
                        t.kinds = kinds(as);
                        t.known = true;
                    }
                for (std::string& a : s.about)
                    if (a == name) a = as;
                // (One the lexicon read as no thing at all: "Anna opens the gate".)
                if (opens && s.about.empty() && opens->search(s.text)) s.about.push_back(as);
                std::vector<std::string> once;
                for (const std::string& a : s.about)
                    if (std::find(once.begin(), once.end(), a) == once.end()) once.push_back(a);
                s.about = std::move(once);
            }
        }
    }
    // A plain man or woman whom a later sentence says is someone ("A man comes in from the cold. He is the
    // shepherd from the top farm") is that one in every sentence that speaks of them.
    // ("His name is Owen, and he is the arborist": or said after the name.)
    // (Of the one said after an owner: "She is the miller's granddaughter" is no miller.)
    {
        static const kv::re::Pattern is_someone(
            "^(?:He|She|(?:(?:His|Her) name is|(?:He|She) is (?:called|named)) [A-Z][a-z]+(?: [A-Z][a-z]+)?, "
            "and (?:he|she)) "
            "(?:is|was|has been)(?: now| also| still)? (?:[A-Z][a-z]+(?: [A-Z][a-z]+)?, )?"
            "(?:(?:an?|the) [a-z]+'s|an?|the|[a-z]+'s) ([a-z -]+)");
        for (std::size_t at = 1; at < r.sentences.size(); ++at) {
            const Sentence& s = r.sentences[at];
            const long back = s.refers_to;
            if (s.about.size() != 1 || back < 0 || static_cast<std::size_t>(back) >= at) continue;
            const std::string was = s.about.front();
            if (!is_person_word(was) || !plain_person(was)) continue;
            const auto m = is_someone.search(s.text);
            if (!m) continue;
            const std::vector<std::string> ws = kv::re::findall("[a-z-]+", m->group(1));
            std::string role;
            for (std::size_t i = 0; i < ws.size() && i < 5; ++i) {
                if (adjective(ws[i]) && !known_noun(ws[i])) continue;
                // (Nor a word that is an adjective too, before another word of what sort: "a patient grey
                // animal".)
                if (adjective(ws[i]) && i + 1 < ws.size() && adjective(ws[i + 1])) continue;
                // ("the village barber": a noun before its head.)
                // (Not before "who": "the arborist who looks after the trees".)
                if (i + 1 < ws.size() && known_noun(ws[i + 1]) && !adjective(ws[i + 1]) &&
                    !is_place_preposition(ws[i + 1]) && ws[i + 1] != "who" && ws[i + 1] != "that" &&
                    known_noun(ws[i]))
                    continue;
                // (Not one's kin: "He is the son of a family from the village" says no work.)
                // (A word one sense of which is someone is that one, said of someone: "He is the starter",
                // "the last knife grinder".)
                if (const Entry& e = look_up(ws[i]);
                    e.known &&
                    (some_sense_a_person(e.base) ||
                     (agent_ending(e.base) && of_a_verb(e.base) && !e.creature)) &&
                    !plain_person(e.base) && !kin_tie(e.base) && !kin(e))
                    role = e.base;
                break;
            }
            if (role.empty()) continue;
            const auto& first = r.sentences[static_cast<std::size_t>(back)].about;
            if (std::find(first.begin(), first.end(), was) == first.end()) continue;
            std::set<long> chain{back};
            // (Or said again by its plain word, "the old man", where no other one was said to come: "a man
            // pushing a barrow ... he is the last knife grinder ... The old man's back aches".)
            const kv::re::Pattern again("\\b[Tt]he (?:[a-z-]+ )?" + was + "\\b");
            const kv::re::Pattern another("\\b(?:[Aa]n?|[Aa]nother) (?:[a-z-]+ ){0,2}" + was + "\\b");
            bool other_come = false;
            for (std::size_t k = static_cast<std::size_t>(back); k < r.sentences.size(); ++k) {
                Sentence& t = r.sentences[k];
                if (static_cast<long>(k) != back && another.search(t.text)) other_come = true;
                const bool said_again = k > at && !other_come && again.search(t.text);
                if (static_cast<long>(k) != back && !chain.count(t.refers_to) && !said_again) continue;
                if (std::find(t.about.begin(), t.about.end(), was) == t.about.end()) continue;
                chain.insert(static_cast<long>(k));
                said_as_work(t, was, role);
            }
        }
    }
    // "Out of the door steps a woman in a red jacket. Ines is the weather observer": a name said first as
    // what someone's work is, after a sentence that brought in one plain man or woman and named no one, is
    // theirs; so is a plain word said of them again with the name ("The man is Dan, the skipper of the
    // boat").
    {
        static const kv::re::Pattern name_is_work("^([A-Z][a-z]+) (?:is|was) (?:the|an?) [a-z]");
        static const kv::re::Pattern plain_is_name(
            "^The (?:[a-z-]+ )?([a-z]+) (?:is|was) ([A-Z][a-z]+), (?:the|an?) [a-z]");
        for (std::size_t at = 2; at < r.sentences.size(); ++at) {
            const Sentence& s = r.sentences[at];
            if (s.about.size() != 1) continue;
            const std::string role = s.about.front();
            if (!is_person_word(role) || plain_person(role) || kin_tie(role) != 0) continue;
            std::string name, plain;
            if (const auto m = name_is_work.search(s.text)) {
                name = m->group(1);
            } else if (const auto p = plain_is_name.search(s.text);
                       p && plain_person(look_up(p->group(1)).base)) {
                name = p->group(2);
                plain = look_up(p->group(1)).base;
            }
            if (name.empty() || !given_name(name)) continue;
            const kv::re::Pattern said_name("\\b" + name + "\\b");
            if (std::any_of(r.sentences.begin(), r.sentences.begin() + static_cast<std::ptrdiff_t>(at),
                            [&](const Sentence& t) { return said_name.search(t.text).has_value(); }))
                continue;
            Sentence& before = r.sentences[at - 1];
            if (!capitals_inside(before.text).empty()) continue;
            std::vector<std::string> plains;
            for (const std::string& a : before.about)
                if (plain_person(a)) plains.push_back(a);
            if (plains.size() != 1 || (!plain.empty() && plains.front() != plain)) continue;
            const std::string was = plains.front();
            if (!kv::re::search("\\b(?:[Aa]n?|[Tt]he) (?:[a-z-]+ ){0,2}" + was + "\\b", before.text))
                continue;
            said_as_work(before, was, role);
        }
    }
    return r;
}

Reading read_script(std::string_view script) {
    std::vector<long> chunks;
    std::vector<std::string> bodies;
    std::vector<std::pair<long, std::size_t>> heads;  // (number, where its body starts)
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t pos = 0;
    std::string text(script);
    while (auto m = kv::re::search(CHUNK_RE, std::string_view(text).substr(pos))) {
        std::size_t start = pos + m->start(0), end = pos + m->end(0);
        if (!heads.empty()) spans.push_back({heads.back().second, start});
        else if (start > 0) {
            std::string before = searches::strip_text(std::string_view(text).substr(0, start));
            if (!before.empty()) {
                chunks.push_back(1);
                bodies.push_back(before);
            }
        }
        heads.push_back({std::stol(m->group(1)), end});
        pos = end;
        if (end == start) ++pos;
    }
    if (heads.empty()) return read_chunks({1}, {searches::strip_text(text)});
    spans.push_back({heads.back().second, text.size()});
    for (std::size_t i = 0; i < heads.size(); ++i) {
        chunks.push_back(heads[i].first);
        bodies.push_back(searches::strip_text(std::string_view(text).substr(spans[i].first, spans[i].second - spans[i].first)));
    }
    Reading r = read_chunks(chunks, bodies);
    r.fingerprint = kv::hash::sha256_hex(script);
    return r;
}

// ---- keeping -------------------------------------------------------------------------------------------

Json to_json(const Reading& reading) {
    Json sentences = Json::array();
    for (const Sentence& s : reading.sentences) {
        Json things = Json::array();
        for (const Thing& t : s.things)
            things.push_back({{"name", t.name}, {"kinds", t.kinds}, {"number", t.number}, {"known", t.known},
                              {"subject", t.subject}});
        sentences.push_back({{"chunk", s.chunk},
                             {"text", s.text},
                             {"about", s.about},
                             {"things", things},
                             {"refers_to", s.refers_to},
                             {"idle", s.idle}});
    }
    return {{"version", reading.version}, {"fingerprint", reading.fingerprint}, {"sentences", sentences}};
}

std::optional<Reading> from_json(const Json& value) {
    try {
        if (!value.is_object() || value.value("version", 0) != ENGLISH_VERSION) return std::nullopt;
        Reading r;
        r.version = ENGLISH_VERSION;
        r.fingerprint = value.at("fingerprint").get<std::string>();
        for (const Json& s : value.at("sentences")) {
            Sentence out;
            out.chunk = s.at("chunk").get<long>();
            out.text = s.at("text").get<std::string>();
            out.about = s.at("about").get<std::vector<std::string>>();
            for (const Json& t : s.at("things")) {
                Thing th;
                th.name = t.at("name").get<std::string>();
                th.kinds = t.at("kinds").get<std::vector<std::string>>();
                th.number = t.at("number").get<int>();
                th.known = t.at("known").get<bool>();
                th.subject = t.at("subject").get<bool>();
                out.things.push_back(std::move(th));
            }
            out.refers_to = s.at("refers_to").get<long>();
            out.idle = s.at("idle").get<std::vector<std::string>>();
            r.sentences.push_back(std::move(out));
        }
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path reading_path(const std::filesystem::path& plan_dir) { return plan_dir / ENGLISH_FILE; }

void save(const std::filesystem::path& plan_dir, const Reading& reading) {
    kv::fs::AtomicWriteOptions o;
    o.attempts = 20;
    o.retry_delay = 0.1;
    o.make_parents = true;
    // As private as the script it is read from: its sentences are the script's own words.
    std::error_code ec;
    const auto script = std::filesystem::status(plan_dir / SCRIPT_FILE, ec);
    if (!ec && std::filesystem::is_regular_file(script))
        o.mode = static_cast<unsigned>(script.permissions() & (std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_write |
                                                                std::filesystem::perms::group_read |
                                                                std::filesystem::perms::group_write |
                                                                std::filesystem::perms::others_read |
                                                                std::filesystem::perms::others_write));
    kv::json::DumpOptions d;
    d.indent = 2;
    d.ensure_ascii = false;
    kv::fs::atomic_write(reading_path(plan_dir), kv::json::dumps(to_json(reading), d) + "\n", o);
}

std::optional<Reading> load(const std::filesystem::path& plan_dir) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(reading_path(plan_dir), ec)) return std::nullopt;
    try {
        return from_json(kv::json::load(reading_path(plan_dir)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Reading load_or_make(const std::filesystem::path& plan_dir, std::string_view script) {
    std::string print = kv::hash::sha256_hex(script);
    if (auto kept = load(plan_dir); kept && kept->fingerprint == print) return *kept;
    Reading r = read_script(script);
    try {
        save(plan_dir, r);
    } catch (const std::exception&) {
        // A folder that cannot be written still gets its reading; the next stage makes it again.
    }
    return r;
}

Reading load_or_make(const std::filesystem::path& plan_dir) {
    std::ifstream in(plan_dir / SCRIPT_FILE, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return load_or_make(plan_dir, ss.str());
}

bool available(std::string* why) {
    if (!dictionary()) {
        if (why) *why = "the English dictionary of Link Grammar (link-grammar-dictionaries-en) is not installed";
        return false;
    }
    if (!lexicon_ready()) {
        if (why) *why = "the WordNet database (wordnet-base) is not installed";
        return false;
    }
    return true;
}

}  // namespace kvbase::english
