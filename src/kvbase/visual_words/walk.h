#pragma once
// How the world readers walk one chunk body: its raw words as written, their bare lower-case tokens and
// their capitals, position by position.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvbase/visual_words.h"
#include "kvbase/visual_words/readers.h"
#include "kvbase/visual_words/text.h"

namespace kvbase::visual_words::detail {

// The token at `i`, or the empty word past either end.
inline std::string_view tok_at(std::span<const std::string> toks, std::ptrdiff_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= toks.size()) return {};
    return toks[static_cast<std::size_t>(i)];
}

// The lexicon class of a bare lower-case token is "creature".
inline bool creature_token(const Vocabulary& v, std::string_view tok) {
    return v.class_of(without_apostrophes(tok)) == "creature";
}

// What the tables say of one bare lower-case token and of its stem.
struct TokenFacts {
    std::string_view text;             // the token itself
    std::uint64_t word = 0, stem = 0;  // the index's tables of the token and of its stem
    std::string_view stem_text;
    std::string_view cls;  // the token's lexicon class
    bool title = false;    // a creature word that is also a person's title
    bool settled = false;  // a word of the settled cosmos
    std::uint64_t either() const { return word | stem; }
};

// The facts of every distinct token a reader meets, asked of the tables once however often it is said. One
// reader call owns one cache; nothing outlives the call.
class TokenCache {
  public:
    explicit TokenCache(const Vocabulary& v) : v_(v) {}
    TokenCache(const TokenCache&) = delete;
    TokenCache& operator=(const TokenCache&) = delete;

    const TokenFacts& of(std::string_view tok) {
        const std::uint64_t h = WordPlaces::hash(tok);
        if (const std::size_t at = places_.find(tok, h); at != WordPlaces::NONE) return facts_[at];
        // Kept in deques: the key never moves, so the facts may view it, and the facts never move either.
        const std::string& key = keys_.emplace_back(tok);
        places_.add(key, h);
        TokenFacts& f = facts_.emplace_back();
        const std::string_view bare = without_apostrophes(key);
        f.text = key;
        f.stem_text = v_.stem_of(bare);
        f.word = v_.index().tables(key);
        f.stem = f.stem_text == key ? f.word : v_.index().tables(f.stem_text);
        f.cls = v_.class_of(bare);
        f.title = v_.CREATURE_TITLES.contains(key);
        f.settled = v_.COSMOS_SETTLED.contains(key);
        return f;
    }
    const Vocabulary& vocabulary() const { return v_; }

  private:
    const Vocabulary& v_;
    std::deque<std::string> keys_;
    std::deque<TokenFacts> facts_;
    WordPlaces places_;
};

// One body as the marks walks read it: its raw words as written, their bare lower-case tokens, their
// capitals and, when a cache is given, each token's facts.
struct Walk {
    std::vector<std::string> cased, toks;
    std::vector<bool> caps;
    std::vector<const TokenFacts*> facts;

    explicit Walk(std::string_view body, TokenCache* cache = nullptr) {
        // About one word in every six bytes of prose.
        const std::size_t guess = body.size() / 5 + 1;
        cased.reserve(guess);
        toks.reserve(guess);
        caps.reserve(guess);
        if (cache != nullptr) facts.reserve(guess);
        for_raw_tokens(body, true, [&](std::string_view w) {
            cased.emplace_back(w);
            std::string& low = toks.emplace_back(w);
            for (char& c : low) c = to_lower(c);
            low.resize(_bare(low).size());
            caps.push_back(ascii_upper(w.front()));
            if (cache != nullptr) facts.push_back(&cache->of(low));
        });
    }
};

// The walks of a script's bodies, made with one token cache. The world and era readers each walk the same
// bodies: the last few body lists walked on this thread are kept (each with its own copy of the bodies) and
// handed out again to a call with equal bodies. The cache only grows, and only on its own thread.
struct BodyWalks {
    std::vector<std::string> bodies;
    TokenCache cache;
    std::vector<Walk> walks;  // views nothing of `bodies`: each walk owns its words
    // The deep past's mentions of the bodies (extinct, other creatures), once an era reader has counted them.
    std::optional<std::pair<Counts, Counts>> extinct_mentions;

    explicit BodyWalks(const std::vector<std::string>& list) : bodies(list), cache(vocabulary()) {
        walks.reserve(bodies.size());
        for (const auto& body : bodies) walks.emplace_back(body, &cache);
    }
    BodyWalks(const BodyWalks&) = delete;
    BodyWalks& operator=(const BodyWalks&) = delete;
};

std::shared_ptr<BodyWalks> walks_for(const std::vector<std::string>& bodies);

// The lower-case mapping makes ASCII letters of only two characters, the Kelvin sign and the dotted capital
// I: a body without them gives as its raw tokens its raw words, each lower-cased letter by letter.
inline bool lowers_alike(std::string_view body) {
    return body.find("\u212A") == std::string_view::npos && body.find("\u0130") == std::string_view::npos;
}

// Calls `f` with every bare raw token of the bodies, lower-cased, without the full lower-case mapping of a
// whole body where it changes nothing.
template <class F>
void each_bare_token(const std::vector<std::string>& bodies, F&& f) {
    std::string low;
    for (const auto& body : bodies) {
        if (!lowers_alike(body)) {
            for_raw_tokens(body, false, [&](std::string_view t) { f(_bare(t)); });
            continue;
        }
        for_raw_tokens(body, true, [&](std::string_view t) {
            if (std::none_of(t.begin(), t.end(), ascii_upper)) {
                f(_bare(t));
                return;
            }
            low.assign(t);
            for (char& c : low) c = to_lower(c);
            f(_bare(std::string_view(low)));
        });
    }
}

// Calls `f` with the facts of every bare raw token of the bodies, read from their walks (made with the cache)
// where the two cut alike.
template <class F>
void each_token_fact(const std::vector<std::string>& bodies, const std::vector<Walk>& walks,
                     TokenCache& cache, F&& f) {
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        if (b < walks.size() && walks[b].facts.size() == walks[b].toks.size() && lowers_alike(bodies[b])) {
            for (const TokenFacts* facts : walks[b].facts) f(*facts);
            continue;
        }
        for_raw_tokens(bodies[b], false, [&](std::string_view t) { f(cache.of(_bare(t))); });
    }
}

// The emblem reader on walks made already, for the human world decision.
WordSet emblem_creatures_of(const std::vector<std::string>& bodies, const std::vector<Walk>& walks,
                            long min_mentions, TokenCache& cache);

}  // namespace kvbase::visual_words::detail
