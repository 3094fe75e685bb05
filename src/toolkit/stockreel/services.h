// The services a layer of the downloader calls before the unit that provides them is part of the program:
// one member per service, named as its function without the leading underscore. An empty member means the
// service is not there, and its caller takes the fallback it states. The start-up sets a member once the
// unit that provides the service is built.
#pragma once

#include <functional>

namespace stockreel {

struct Services {
    // Whether the seeing route is on for this run; absent: off.
    std::function<bool()> seeing;
};

// The one set of services of the run.
Services& services();

}  // namespace stockreel
