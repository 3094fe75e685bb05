// install/install: lays down an install root's settings, launchers, workspace and record.
#include <cstdio>
#include <string>
#include <vector>

#include "common/interrupt.h"
#include "installer/installer.h"

int main(int argc, char** argv) {
    kv::install_stop_handlers();
    auto line = [](std::FILE* f) {
        return [f](const std::string& text) {
            std::fputs((text + "\n").c_str(), f);
            std::fflush(f);
        };
    };
    return installer::install_main(std::vector<std::string>(argv + 1, argv + argc), line(stdout), line(stderr));
}
