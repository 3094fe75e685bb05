// The searches the plan ties to the script's sentences, and the script and film they come from: the script's
// chunks, the film's title and the word kinds a search, a sentence or a page is read into. A word is a
// maximal run of the letters a to z in the lower-cased text.
#pragma once

#include <map>
#include <string>

#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// The sentence map of the plan (plan/spans.json under the episode folder): read on the first call and kept in
// the run state for the run; an empty map when the file is missing, unreadable, not UTF-8, not JSON or no
// list. Safe to call from several threads.
const SentenceMap& _search_sentences();

// The script beside the downloader (script.txt in the episode folder) by chunk number: the text after each
// "CHUNK <n>" header line up to the next, white space folded; a later chunk of one number replaces the
// earlier. Read on the first call and kept for the run; empty when there is no script.
const ScriptChunks& _script_chunks();

// The film's title: chunk 1 when it is a title line (at most ten words, no sentence break), else the
// reading's "title" (plan/reading.json), trimmed of white space and trailing ".", "!" and "?". Read once a
// run.
std::string _film_title();

// Frame sentences by key, and the film-fit answers by key.
using FilmKeyed = std::map<std::string, std::string, std::less<>>;
// The film-fit check, switched off in this build (FILM_ASKED): no frame is asked about and every answer is
// missing, so nothing is ever refused as not fitting the film.
FilmKeyed _fits_film_many(const FilmKeyed& keyed);

// The words of the plan's place values (SCENERY_MUST, HABITAT_VOCAB and LIBRARY), made afresh each call.
Words _place_words();

// Every word of the episode's script ("script.txt", else "NARRATION SCRIPT.txt", in the episode folder), read
// once a run; empty when neither can be read.
const Words& _script_words();

// The things of a search: its words of three letters or more that are no place, small or hour words, in
// order, repeats kept.
TextList _search_things(std::string_view q);

// The forms a sentence may say a word in: the word with "s" and "es" added, and less a final "ies" (for "y"),
// "es" or "s". No "-ies" is made from a "-y": a search's "berry" never finds "berries".
Words _word_forms_of(std::string_view w);

// The first script sentence that names every thing of the search in one of its forms, when one or two
// sentences do; "" when the search has no things, or none or three or more sentences name them.
std::string _sentence_naming(std::string_view q);

// The text put beside a candidate's frame: the sentences its search was written for (or, for a plainer
// search, those of the search it stands for), else the script sentence naming its things, each cut to
// PASSAGE_CHARS characters; else the card's `passage`, as it is.
std::string _passage_for(const Candidate& res, std::string_view passage);

// The folder walk records that a plainer search stands in for a sentence search; a later record replaces
// the earlier one. Safe from any thread.
void _note_plainer(std::string_view plainer, std::string_view sentence_search);

// The thing of a sentence search, or of a plainer search standing in for one: the search's own things; empty
// for any other search.
TextList _sentence_subject(std::string_view q);

// True when one word of the thing, of three letters or more, is among the text's page words in one of its
// forms.
bool _thing_proves(std::string_view text, const TextList& thing);

// True when the text names a holiday or its trappings that the script never says (a run without a script
// says none).
bool _holiday_unsaid(std::string_view text);

// The thing of a sentence's own clip: that of its search, or, when the clip's record ties it to a sentence
// search `q_for`, the search's own things.
TextList _sentence_clip_thing(std::string_view q, std::string_view q_for = "");

// True when search `a` is a plain form of `b`: only b's words, none of them an hour, and not the same text.
bool _plain_of(std::string_view a, std::string_view b);

// The system's sentence key of a text: its lower-cased runs of a to z and 0 to 9, single-spaced, cut to 80
// characters (untrimmed).
std::string _sentence_key_of(std::string_view text);

// The picture model's own library search for each sentence, by sentence key as the reading stores it, in the
// reading's order: its a-to-z words, one to four of them. Read once a run; empty without a reading.
using ModelSearches = std::vector<std::pair<std::string, std::string>>;
const ModelSearches& _model_sentence_searches();

// The card's sentence searches still to be served in `folder`: those of `queries`, in their order and each
// once, that the plan ties to a sentence and that no registry row under "<folder>/" names as the search that
// found its clip (field 12) or the sentence search that search was asked again for (field 13). Exact text.
TextList _sentence_photo_searches(std::string_view folder, const TextList& queries);

// The searches of the rung of a sentence's own film, each with the plan's sentence search it serves, in the
// order they are asked: for every search still to be served, its thing alone (room parts left out, at most
// three words), then the picture model's search of its first sentence when that names a thing word.
using FilmSearches = std::vector<std::pair<std::string, std::string>>;
FilmSearches _sentence_film_searches(std::string_view folder, const TextList& queries);

// True when the judge's sentence of the candidate's frame (its caption entry's raw "desc", guesses and
// denials included) names every word of the thing of the candidate's search, each in one of its forms.
bool _frame_names_thing(const Candidate& res);

// The passage of a card's folder: the narration of the first two chunks of the cards filed there, cut to
// PASSAGE_CHARS characters; "" for a zone's folder and for a folder no card names. Made once per folder.
std::string _passage_of(std::string_view folder);

}  // namespace stockreel
