// A stand-in build factory program for the bridge tests. Its behaviour comes from KV_FAKE_EPBUILD_MODE;
// it appends what it was given to the file named by KV_FAKE_EPBUILD_LOG.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// An unset variable and an empty one give the same result, an empty string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Opens and closes the file on each call, so text logged earlier is already written out when the
// crash mode ends the process with abort.
void log(const std::string& text) {
    const std::string path = env("KV_FAKE_EPBUILD_LOG");
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << text;
}

// A file that cannot be opened gives an empty string, so the log shows it just like an empty file.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = env("KV_FAKE_EPBUILD_MODE");
    const std::string fn = argc > 1 ? argv[1] : "";
    // Answered before the first log call, so asking for the function list leaves no trace in the
    // log.
    if (fn == "functions") {
        if (mode == "query_fails") {
            std::cerr << "cannot start: broken install\n";
            return 2;
        }
        std::cout << "assemble_script\nexpand_spans\n";
        if (mode != "lacks_append") std::cout << "append_to_chunks\n";
        std::cout << "build\n";
        return 0;
    }
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? " " : "") + argv[i];
    log("argv: " + args + "\n");
    log("cwd: " + std::filesystem::current_path().string() + "\n");
    // The match is exact: a working folder with mode 0700 logs "yes", while 0755 or 0600 logs
    // "no".
    const auto perms = std::filesystem::status(std::filesystem::current_path()).permissions();
    log("private: " + std::string(perms == std::filesystem::perms::owner_all ? "yes" : "no") + "\n");
    // argv[2] is the folder that the names from argv[4] on are looked up in; with argc 4 no file
    // is logged. The files are logged before the mode is looked at, so a refused call has its
    // input in the log too.
    if (fn == "assemble_script" && argc >= 4) {
        for (int i = 4; i < argc; ++i)
            log("file " + std::string(argv[i]) + ": " + slurp(std::filesystem::path(argv[2]) / argv[i]) +
                "\n");
        std::cout << "assembling episode " << argv[3] << "\n";
        if (mode == "chunks") {
            std::cerr << "script has 150 chunks, need exactly 220\n";
            return 1;
        }
        if (mode == "band") {
            std::cerr << "word count 12000 is outside the band: band is 19000-21500\n";
            return 1;
        }
        if (mode == "refuse") {
            std::cerr << "CHUNK 3 is empty\n";
            return 1;
        }
        if (mode == "crash") std::abort();
        if (mode == "error") {
            std::cerr << "reading parts\nValueError: part 2 is not UTF-8\n";
            return 3;
        }
        // Same status as the refusals above, but with nothing on stderr.
        if (mode == "silent_exit") return 1;
        if (mode == "status") {
            std::cerr << "odd\n";
            return 7;
        }
        // Ends with status 0 after the sleep, as does a mode that has no branch here.
        if (mode == "hang") std::this_thread::sleep_for(std::chrono::seconds(30));
        return 0;
    }
    if (fn == "expand_spans" && argc == 4) {
        log("tuples: " + slurp(argv[2]) + "\n");
        if (mode == "span_refuse") {
            std::cerr << "span 3 overlaps\n";
            return 1;
        }
        if (mode == "crash") std::abort();
        return 0;
    }
    // A known name with the wrong number of arguments ends here too, such as expand_spans with one
    // file.
    std::cerr << "unknown function " << fn << "\n";
    return 2;
}
