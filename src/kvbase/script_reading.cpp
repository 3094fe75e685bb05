/*
 * Numbers chunk bodies from one to make a reading, and settles which reading stands beside a plan.
 * A stored reading whose fingerprint equals the script's SHA-256 wins; failing that, the caller's
 * reading is taken if its sentences and chunks match the script, and only then is the script
 * handed to load_or_make.
 */
#include "kvbase/script_reading.h"

#include "common/fs.h"
#include "common/hash.h"
#include "kvbase/searches/sentences.h"
#include "kvbase/write_gates.h"

namespace kvbase::script_reading {

english::Reading of_bodies(const std::vector<std::string>& bodies) {
    std::vector<long> numbers;
    for (std::size_t i = 0; i < bodies.size(); ++i) numbers.push_back(static_cast<long>(i + 1));
    return english::read_chunks(numbers, bodies);
}

namespace {

// The script says the reading's sentences, each in the chunk the reading has it in.
bool same_sentences(const english::Reading& reading, const std::string& script) {
    const write_gates::Chunks chunks = write_gates::parse_chunks(script);
    std::size_t at = 0;
    for (std::size_t c = 0; c < chunks.bodies.size(); ++c)
        for (const std::string& s : searches::split_sentences(chunks.bodies[c])) {
            // Too few sentences in the reading is a mismatch here; the count after the loops
            // catches a reading with some left over.
            if (at >= reading.sentences.size()) return false;
            const english::Sentence& r = reading.sentences[at++];
            if (r.chunk != chunks.numbers[c] || r.text != s) return false;
        }
    return at == reading.sentences.size();
}

}  // namespace

english::Reading keep(const std::filesystem::path& plan_dir, english::Reading reading) {
    const std::optional<std::string> script = kv::fs::read_bytes(plan_dir / english::SCRIPT_FILE);
    if (!script) return reading;
    const std::string print = kv::hash::sha256_hex(*script);
    if (auto kept = english::load(plan_dir); kept && kept->fingerprint == print) return *kept;
    if (!same_sentences(reading, *script)) return english::load_or_make(plan_dir, *script);
    // Set before saving, so a later call can match the stored reading against the script's hash.
    reading.fingerprint = print;
    try {
        english::save(plan_dir, reading);
    } catch (const std::exception&) {
        // Not kept: the next stage reads the script again.
    }
    return reading;
}

}  // namespace kvbase::script_reading
