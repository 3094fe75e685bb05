// vram: reads this machine's graphics card and says how many speech engines to run (see kvbase/vram.h).
#include <iostream>
#include <string>
#include <vector>

#include "common/interrupt.h"
#include "kvbase/vram.h"

int main(int argc, char** argv) {
    // Ctrl+C while the driver is asked ends the driver's tool too, not only this program.
    kv::install_sigint_handler();
    try {
        return kvbase::vram::main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const kv::Interrupted&) {
        std::cout.flush();
        return 130;
    }
}
