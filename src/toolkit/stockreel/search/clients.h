// The film clients: one query and one page of a stock library's search made into candidate records, and the
// two services every client and conversion shares, the unasked mark and the ffmpeg finder.
//
// A client without its key (or Commons while it is off) asks nothing and says so through _unasked(): the
// search layer then keeps the answer nowhere and counts nothing. An answer that is not a JSON object is an
// error the client raises; a field of the wrong type reads as missing.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "toolkit/stockreel/core/candidate.h"
#include "toolkit/stockreel/transport/convert.h"  // _ffmpeg, which the searches and the judge ask too

namespace stockreel {

// A client's error on an answer it cannot read.
struct ClientError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One call of a client: a category and a kind only when the search has them.
struct Ask {
    std::string q;
    int page = 1;
    std::optional<std::string> category;
    std::optional<std::string> kind;
};
using Client = std::function<Candidates(const Ask&)>;
// A source name with its client.
struct Fetcher {
    std::string name;
    Client client;
};
using Fetchers = std::vector<Fetcher>;

// The film sources in asking order: pexels, pixabay, commons.
const Fetchers& FETCHERS();

Candidates pexels(const std::string& q, int page = 1);
Candidates pixabay(const std::string& q, int page = 1, const std::string& category = "",
                   const std::string& kind = "");
Candidates commons(const std::string& q, int page = 1);

// The records of one answer (the clients' own reading, after the request).
Candidates pexels_records(const kv::json::Json& answer);
Candidates pixabay_records(const kv::json::Json& answer);
// The last page of a Pixabay film search that its answers made known, or none before its first answer.
std::optional<long long> _pixabay_last(const std::string& q, const std::string& category, const std::string& kind);
Candidates commons_records(const kv::json::Json& answer, const std::string& q);

// A new empty answer, with the calling thread's unasked mark set.
Candidates _unasked();
bool _unasked_flag();
void _clear_unasked();

// The parameters as Python's urlencode writes them (UTF-8; letters, digits and "_.-~" as they are, a space
// as "+", every other byte %XX).
std::string _urlencode(const std::vector<std::pair<std::string, std::string>>& params);
// `base` + `path` + "?" + the parameters, urlencoded.
std::string url_of(const std::string& base, const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& params);
// A value as the clients write it into a record: a text as it is, a number in Python's form, True or False,
// anything else "".
std::string _as_text(const kv::json::Json* value);
// Python's int() of an answer's count: an integer, a float cut to its whole part, a truth value, whole-number
// text; none for anything else.
std::optional<long long> _int_value(const kv::json::Json* value);
// The answer as an object; none for no answer or an empty one. Any other value raises ClientError.
const kv::json::Json* _answer_object(const std::optional<kv::json::Json>& answer);
// A member's list; an empty one when it is missing or no list.
const kv::json::Json& _list_of(const kv::json::Json* object, std::string_view key);
// A width or size: a number, 0 when missing or not a number.
double _number_or_zero(const kv::json::Json* value);

}  // namespace stockreel
