#pragma once
// What the installer's parts share: a line said when anyone listens, and the three-line refusal.
#include <string>

#include "installer/installer.h"

namespace installer {

inline void say_to(const Say& say, const std::string& line) {
    if (say) say(line);
}

inline std::string three_lines(const std::string& what, const std::string& why, const std::string& next) {
    return "ERROR: " + what + "\n  why : " + why + "\n  next: " + next;
}

}  // namespace installer
