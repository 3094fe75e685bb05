// The picture judge's words as the downloader's rules read them. The judge answers a frame with a sentence
// ("desc") and a list of things ("things"), and a real frame's four quarters with one short sentence each
// ("tiles"). Only the caption text, the sentence less what it denies, hints at, guesses and names twice, may
// prove a page; the guesses, the machines of the list, the Moon named in the cosmos and the tile sentences
// may refuse a clip and never admit one.
//
// A caption entry is a JSON object; anything else (null for no entry at all) reads as an entry with nothing
// in it. Every reader is pure over its arguments and the run state, and safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "toolkit/stockreel/rules/banned.h"
#include "toolkit/stockreel/core/state.h"
#include "toolkit/stockreel/rules/words.h"

namespace stockreel {

// A JSON value in its text form: a text as it stands, a number or a boolean as Python's str() writes it
// ("5", "2.5", "True"); a false value (null, false, 0, "", [], {}), any other list or object and no value at
// all read "".
std::string json_text(const kv::json::Json* value);

// The kept clauses of the entry's sentence, lower case, joined by ", ": the judge's two-word spellings read
// as the reject list's words, every clause that denies or hints left out with the guesses that follow a hint
// or a made thing, and the short clauses that go on listing what is not there.
std::string _caption_clauses(const kv::json::Json& cap);

// True when the subject of the sentence's first sentence is a sign: a sign noun among the first eight words
// after its first frame verb ("shows", "depicts" ...), or among its first eight words when it has none.
bool _sign_is_frame(std::string_view desc);

// The caption text: the kept clauses less every guess, alternative and second name, a ridden vehicle's car
// read as its carriage, as a-to-z words joined by single blanks, and "text" last for a sign frame.
std::string _caption_text(const kv::json::Json& cap);

// The words of the judge's guesses that stand: a guess one of whose alternatives names this place or one of
// its creatures, and no captive place, is dropped whole.
std::string _caption_guesses(const kv::json::Json& cap);

// Every form of every word that proves the place and of every creature of the episode; worked out afresh on
// every call.
Words _place_signs();

// The distinct machine-age nouns of the judge's list of things, in the list's order, joined by blanks.
std::string _caption_things(const kv::json::Json& cap);

// True when the text names the Moon by one of its phases ("a half-moon", "moonlit").
bool _moon_phase(std::string_view text);

// True when a capitalised whole word "Moon" stands in the text somewhere but as a sentence's first word: the
// Earth's Moon by its proper name. The same rule the planner's world readers apply.
bool _proper_moon(std::string_view text);

// True when the judge answering this run is the larger llama.cpp judge; false before its health was read.
bool _judge_is_llama();

// The place the script reading named for the film (plan/reading.json's "place", white space collapsed), read
// once a run; "" when there is none or the record cannot be read.
std::string _film_place();

// The judge's refusing text, read beside the page by the reject list: its guesses and listed machines (none
// for the llama.cpp judge), then "lunar" in the cosmos when the sentence names the Earth's Moon.
std::string _caption_refusals(const kv::json::Json& cap);

// The tile words the reject list in force bans by a plain entry or as the head of a conditional one, sorted;
// empty when this world is not tiled.
TextList _tile_scope();

// The tile-family words of one tile sentence that the reject list refuses, each judged alone beside the page
// words and the tile's place words: at most three, in the sentence's order.
TextList _tile_words_refusing(std::string_view sentence, std::string_view words = "",
                              const TextList& own = {}, bool people = false,
                              Pictured pictured = Pictured::no);

// The first tile sentence of the entry that refuses the clip, exactly as stored; "" when none does, when the
// entry has no tiles, and for the llama.cpp judge, which sees the frame whole.
std::string _tiles_refuse(const kv::json::Json& cap, std::string_view words = "", const TextList& own = {},
                          bool people = false, Pictured pictured = Pictured::no);

// The word the log names for a clip a tile sentence refused: its refusing words joined by ", ", or "its words
// together" when no single word refuses.
std::string _tile_refusing_word(std::string_view sentence, std::string_view words = "",
                                const TextList& own = {}, bool people = false,
                                Pictured pictured = Pictured::no);

}  // namespace stockreel
