// install/uninstall: the plan of an install root, its sizes, and its removal once the interface has ended.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/installer.h"

int main(int argc, char** argv) {
    auto line = [](std::FILE* f) {
        return [f](const std::string& text) {
            std::fputs((text + "\n").c_str(), f);
            std::fflush(f);
        };
    };
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    return installer::uninstall_main(std::vector<std::string>(argv + 1, argv + argc), self, line(stdout), line(stderr));
}
