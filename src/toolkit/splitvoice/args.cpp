// The command line, parsed the way the voice step and a person at the console expect of it: three required
// whole-number options, exact names only, "--name value" or "--name=value", the last of a repeated option
// winning; a bad line gives the usage and the error on stderr and status 2, -h/--help the help and status 0.
#include <array>

#include "common/re.h"
#include "common/text.h"
#include "toolkit/splitvoice/shard.h"

namespace splitvoice {

namespace {

// More digits than any chunk count or port has.
constexpr std::size_t MAX_DIGITS = 9;

struct Option {
    const char* name;
    const char* metavar;
    const char* help;
    long long Args::*field;
};
constexpr std::array<Option, 3> OPTIONS{{
    {"--port", "PORT", "", &Args::port},
    {"--start", "START", "first chunk (1-indexed, inclusive)", &Args::start},
    {"--end", "END", "last chunk (1-indexed, inclusive)", &Args::end},
}};

std::string usage(std::string_view prog) {
    std::string u = "usage: " + std::string(prog) + " [-h]";
    for (const Option& o : OPTIONS) u += std::string(" ") + o.name + " " + o.metavar;
    return u + "\n";
}

std::string help(std::string_view prog) {
    std::string h = usage(prog) + "\noptions:\n  -h, --help     show this help message and exit\n";
    for (const Option& o : OPTIONS) {
        std::string left = std::string("  ") + o.name + " " + o.metavar;
        if (*o.help) left += std::string(17 - left.size(), ' ') + o.help;
        h += left + "\n";
    }
    return h;
}

// A word that reads as an option rather than a value: a dash first, unless it is a negative number.
bool option_like(const std::string& s) {
    static const kv::re::Pattern NEGATIVE{R"(^-\d+$|^-\d*\.\d+$)"};
    return s.size() > 1 && s[0] == '-' && !NEGATIVE.search(s);
}

}  // namespace

Parsed parse_args(const std::vector<std::string>& argv, std::string_view prog) {
    const auto error = [&](const std::string& message) {
        return Parsed{std::nullopt, 2, "", usage(prog) + std::string(prog) + ": error: " + message + "\n"};
    };
    Args args;
    std::array<bool, OPTIONS.size()> seen{};
    std::vector<std::string> unknown;
    bool rest_positional = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        if (rest_positional || !option_like(word)) {
            unknown.push_back(word);
            continue;
        }
        if (word == "--") {
            rest_positional = true;
            continue;
        }
        const auto eq = word.find('=');
        const std::string name = word.substr(0, word.rfind("--", 0) == 0 ? eq : std::string::npos);
        if (name == "-h" || name == "--help") {
            if (eq != std::string::npos && name == "--help")
                return error("argument -h/--help: ignored explicit argument '" + word.substr(eq + 1) + "'");
            return Parsed{std::nullopt, 0, help(prog), ""};
        }
        std::size_t which = OPTIONS.size();
        for (std::size_t o = 0; o < OPTIONS.size(); ++o)
            if (name == OPTIONS[o].name) which = o;
        if (which == OPTIONS.size()) {
            unknown.push_back(word);
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = word.substr(eq + 1);
        } else if (i + 1 < argv.size() && !option_like(argv[i + 1]) && !rest_positional) {
            value = argv[++i];
        } else {
            return error(std::string("argument ") + OPTIONS[which].name + ": expected one argument");
        }
        // Plain digits only: a sign, a blank or a dot is no chunk or port, never a number read loosely
        // (a start of -1 would record from chunk 1 as if asked).
        const bool digits = !value.empty() && value.size() <= MAX_DIGITS &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const auto n = digits ? kv::text::parse_int(value) : kv::text::Parsed<std::int64_t>{};
        if (!n) return error(std::string("argument ") + OPTIONS[which].name + ": invalid int value: " + kv::text::repr(value));
        if (*n < 1 && OPTIONS[which].field != &Args::port)
            return error(std::string("argument ") + OPTIONS[which].name + ": " + value +
                         " is not a chunk number (chunks count from 1)");
        args.*(OPTIONS[which].field) = *n;
        seen[which] = true;
    }
    std::vector<std::string> missing;
    for (std::size_t o = 0; o < OPTIONS.size(); ++o)
        if (!seen[o]) missing.emplace_back(OPTIONS[o].name);
    if (!missing.empty()) return error("the following arguments are required: " + kv::text::join(", ", missing));
    if (!unknown.empty()) return error("unrecognized arguments: " + kv::text::join(" ", unknown));
    // No engine listens outside the ports a machine has: waiting for one there would never end.
    if (args.port < 1 || args.port > MAX_PORT)
        return error("argument --port: " + std::to_string(args.port) + " is not a port (1 to " +
                     std::to_string(MAX_PORT) + ")");
    return Parsed{args, 0, "", ""};
}

}  // namespace splitvoice
