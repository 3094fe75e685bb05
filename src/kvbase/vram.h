#pragma once
// The card reader: what the graphics driver says about the machine's cards, how many speech engines the
// largest single card holds, whether the picture judge fits beside them, and which stretch of the script
// each engine records on which port. The steps ask it in-process; installed in an episode folder it is also
// the program `vram` (main below).
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/json.h"

namespace kvbase::vram {

inline constexpr double MIB_PER_GIB = 1024.0;
inline constexpr int PROBE_TIMEOUT_S = 25;

inline constexpr double GIB_FOR_2_ENGINES = 30.0;
inline constexpr double GIB_FOR_3_ENGINES = 46.0;
inline constexpr int MAX_ENGINES = 3;
inline constexpr int ENGINES_WHEN_UNKNOWN = 1;
inline constexpr int BASE_PORT = 7860;
inline constexpr long long MAX_PORT = 65535;
inline constexpr double MAX_NOMINAL_GB = 1e15;
inline constexpr double ENGINE_PEAK_GIB = 12.0;
inline constexpr double TRANSCRIBER_GIB = 2.0;
inline constexpr double JUDGE_GIB = 7.0;
inline constexpr double ROOM_MARGIN_GIB = 1.0;

struct Card {
    std::string name;
    double mib = 0.0;
    double gib() const { return mib / MIB_PER_GIB; }
    // Whole gigabytes as a card is sold; a size no card has (a driver's nonsense) stops at the largest whole
    // number rather than wrapping round.
    long long nominal_gb() const;
};
// "Card('name', 24564)", for logs.
std::string to_string(const Card& card);

// One reading of the cards, or exactly why none could be read.
struct Probe {
    bool ok = false;
    std::vector<Card> cards;
    std::string reason;

    // The card with the most memory (the first of equals); nothing without cards.
    const Card* biggest() const;
    std::optional<double> gib() const;
    std::optional<long long> nominal_gb() const;
    std::string name() const;
    // The probe record, ready to be written as JSON: ok, reason, name, gib (2 places), nominal_gb,
    // card_count and one object per card.
    kv::json::Json as_dict() const;
};

// What the driver query answered: exit status, standard output, standard error.
struct SmiAnswer {
    int code = 0;
    std::string out;
    std::string err;
};
// A runner throws this when the driver did not answer in time (after ending the child); kv::proc::StartError
// when the tool could not be started; anything else is a failure to read the card.
class SmiTimeout : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// Stands in for the driver query in tests.
using SmiRunner = std::function<SmiAnswer(const std::vector<std::string>& argv, int timeout_s)>;

// A memory field in MiB, or nothing ("24463 MiB", "24 GB", "2048 MB"...).
std::optional<double> _to_mib(const std::string& field);
// The cards of nvidia-smi's "name, memory" lines, in the driver's order.
std::vector<Card> parse_smi(const std::string& text);
// Reads the cards. Never throws (Ctrl+C passes).
Probe probe(const SmiRunner& runner = nullptr, int timeout_s = PROBE_TIMEOUT_S);

// Engines the card holds: 1 below 30 GiB (or unknown), 2 below 46 GiB, else 3.
int decide(std::optional<double> gib);
// (fits, needed GiB) for the picture judge beside `engines` speech engines.
std::pair<bool, double> judge_room(std::optional<double> gib, int engines);
// EPISODE_ENGINES read as 1..4, else nothing. `env` null: the process environment.
std::optional<int> override(const std::map<std::string, std::string>* env = nullptr);
// (probe, engines, source): "forced", "detected" or "unknown". Always reads the card.
std::tuple<Probe, int, std::string> resolve(std::optional<int> forced = std::nullopt,
                                            const SmiRunner& runner = nullptr);
// The one plain line about the engine count.
std::string line(const Probe& p, int engines, const std::string& source);

// One engine's share of the script: its port and its first and last chunk (1-based, inclusive).
struct Shard {
    int port = 0;
    int first = 0;
    int last = 0;
    bool operator==(const Shard&) const = default;
};
using ShardPlan = std::vector<Shard>;
// The chunks 1..chunks split into as even contiguous stretches as the engines, on consecutive ports.
ShardPlan plan(int chunks, int engines, int base_port = BASE_PORT);

// The map data file of an episode folder, whose "N_CHUNKS" member is the episode's chunk count.
inline constexpr const char* VISUAL_MAP_FILE = "visual_map.json";
inline constexpr int DEFAULT_CHUNKS = 220;
// The episode's chunk count from its map data file; `dflt` when it cannot be read. `ep_dir` empty: the folder
// of the running program (the episode folder for the copy installed there).
int chunk_count(const std::string& ep_dir = "", int dflt = DEFAULT_CHUNKS);

// The card reader's usage text.
const std::string& USAGE();
// The card reader's command line: `args` after the program's name; answers the exit status (0, or 2 for a
// usage error). Reads the card once, in every mode.
int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kvbase::vram
