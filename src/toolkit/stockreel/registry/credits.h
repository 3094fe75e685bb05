// The credits ledger: which library every clip of the pool came from, its page there and the library's
// licence, in clips/_credits.json and clips/_CREDITS.txt, and which libraries used ask for a credit. No
// library the downloader uses asks for one; a library that does can never be added without the episode
// being able to print its credits. Main thread only.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "toolkit/stockreel/core/settings.h"

namespace stockreel {

// Writes both files from the registry in memory and answers the libraries used that ask for a credit, in
// name order. A file it cannot write prints "   credits file not written: ..." and answers none; a file
// written before the failure stays.
std::vector<std::string> _write_credits();
// The same against another set of libraries (tests).
std::vector<std::string> _write_credits(std::span<const Licence> sources);

}  // namespace stockreel
