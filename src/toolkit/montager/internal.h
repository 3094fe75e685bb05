#pragma once
// Small helpers the montager's readers share.

#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "toolkit/montager/montager.h"

namespace montager::detail {

// A stored value as text, the way the planner's words are written out: a text as itself, null, true and
// false by their names, a number as it reads, a list or object as its JSON text.
std::string as_text(const kv::json::Json& v);

// The members of a value walked one by one, each as text: a list's elements, an object's keys, a text's
// characters. Nothing else can be walked (a number, true): std::invalid_argument.
std::vector<std::string> walked(const kv::json::Json& v);

// plan/spans.json as a list: UTF-8 with the byte-order mark skipped; anything else is an empty list.
kv::json::Json spans_list();

// The grade a pool entry carries: none and "" for the older shapes without one.
matchgrade::Grade grade_of(const PoolEntry& e);

// A shot of `clip` with the clip's grade from `fit_of` (none and "" for a clip not in it), of class `cls`.
Segment graded_shot(const std::map<std::string, matchgrade::Grade>& fit_of, const std::string& clip,
                    double off, double length, const std::string& tag, const std::string& cls);

// One console line, flushed.
void say(const std::string& line);

// A path's key under `clips`: made absolute against it, lexically normal, relative to it with "/"; "" when
// there is no relative path between them.
std::string rel_to(const std::string& path, const std::filesystem::path& clips);

}  // namespace montager::detail
