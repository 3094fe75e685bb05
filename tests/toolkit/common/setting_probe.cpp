// Looks one setting up the way a toolkit program does at start and prints what it found:
//   toolkit_setting_probe EP_DIR NAME LABEL ON_PATH IS_PATH REQUIRED
// A required setting found nowhere ends it with the three-line stop and status 1.
#include <cstdio>
#include <string>

#include "toolkit/common/settings.h"

int main(int argc, char** argv) {
    if (argc != 7) return 2;
    const std::string name = argv[2];
    const std::string found = toolkit::settings::kv_setting(argv[1], name, "@@" + name + "@@", argv[3], argv[4],
                                                            std::string(argv[5]) == "1", std::string(argv[6]) == "1");
    std::printf("found: %s\n", found.c_str());
    return 0;
}
