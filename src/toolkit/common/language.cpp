/*
 * Keeps two process-wide states: the set of left-out library names, filled from the environment
 * under a mutex at the first question, and one language record. language_at_start builds a record
 * from both that set and the linguist but does not store it; set_language does.
 */
#include "toolkit/common/language.h"

#include <cstdlib>
#include <mutex>
#include <set>

#include "common/text.h"
#include "toolkit/linguist/linguist.h"

namespace toolkit {
namespace {

std::mutex& without_lock() {
    static std::mutex m;
    return m;
}

std::set<std::string, std::less<>>& without() {
    static std::set<std::string, std::less<>> names;
    return names;
}

bool& without_read() {
    static bool read = false;
    return read;
}

Language& record() {
    static Language l;
    return l;
}

}  // namespace

void _reread_without() {
    std::lock_guard guard(without_lock());
    without().clear();
    const char* raw = std::getenv(std::string(WITHOUT_VAR).c_str());
    for (const auto& name : kv::text::split(raw ? raw : "", ",")) {
        const std::string n = kv::text::strip(name);
        if (!n.empty()) without().insert(n);
    }
    without_read() = true;
}

// The inner block must release the mutex before _reread_without, which locks it again itself;
// std::mutex is not recursive.
bool left_out(std::string_view library) {
    {
        std::lock_guard guard(without_lock());
        if (without_read()) return without().count(library) > 0;
    }
    _reread_without();
    std::lock_guard guard(without_lock());
    return without().count(library) > 0;
}

std::string left_out_error(std::string_view library) {
    return std::string(library) + " was left out by " + std::string(WITHOUT_VAR);
}

const Language& language() { return record(); }

// No lock guards the record, and references from language() see the change.
void set_language(const Language& language) { record() = language; }

Language language_at_start() {
    Language l;
    l.linguist = !left_out("linguist");
    l.lang = l.linguist ? linguist::current() : "en";
    l.other = l.lang != "en" && l.linguist;
    return l;
}

}  // namespace toolkit
