// kv_install: checks this machine, installs what it lacks, or stores a stock key read from standard input.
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
    return installer::kv_install_main(std::vector<std::string>(argv + 1, argv + argc), line(stdout), line(stderr));
}
