/*
 * Reads and writes WAV files by walking their RIFF chunks to the sample data. The readers share
 * one path: open_file gives the stream and the file's size, and walk turns the chunks into a
 * Chunks record or a reason for refusal. From there probe and read go through parse, which admits
 * 16-bit mono or stereo alone, while probe_header and read_raw take the Chunks directly and accept
 * other widths and channel counts. The file's size matters throughout, because a data chunk may
 * declare more bytes than are there. Failures come back as an empty optional or false, with the
 * reason put into `why` when the caller gave one.
 */
#include "common/wav.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace kv::wav {
namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int BITS = 16;
// Binds parse and write only; probe_header and read_raw let more channels through.
constexpr int MAX_CHANNELS = 2;
// The fixed tail of the PCM subformat GUID (after its first two bytes, the format code 1).
constexpr unsigned char PCM_GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// `why` may be null, so failure paths call this without testing it first.
void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift: a top byte of 0x80 or more shifted by 24 as a plain int
// would run into the sign bit.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// What the chunks of a RIFF/WAVE file say, before any sample format is judged.
struct Chunks {
    std::uint16_t format = 0;  // the format tag, or the subformat's for extensible PCM
    int channels = 0;
    std::uint32_t rate = 0;
    // Only parse compares this with the channel count; probe_header and read_raw work out the
    // frame size from `bits` instead.
    int block_align = 0;
    int bits = 0;
    std::uint64_t data_offset = 0;
    std::uint64_t data_declared = 0;  // the data chunk's size as written
    std::uint64_t data_present = 0;   // of those, the bytes the file really holds
};

// Walks the chunks up to the data chunk, skipping any it does not know. Only plain PCM and the PCM
// subformat of the extensible form pass.
std::optional<Chunks> walk(std::istream& in, std::uint64_t file_size, const std::string& name,
                           std::string* why) {
    // The 12 bytes are "RIFF", a 32-bit size and "WAVE". The size is not looked at; the walk is
    // bounded by the real file size.
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        say(why, name + " is not a WAV file");
        return std::nullopt;
    }
    bool have_format = false;
    Chunks c;
    std::uint64_t pos = 12;
    // A chunk header needs 8 bytes. The test also keeps `body` at or below `file_size`, so the
    // subtraction for data_present below cannot wrap.
    while (pos + 8 <= file_size) {
        unsigned char head[8];
        // Seeks to an absolute offset each round, since reading a format chunk leaves the stream
        // somewhere inside or at the end of that chunk.
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(head), 8)) break;
        const std::uint32_t size = le32(head + 4);
        const std::uint64_t body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16) {
                say(why, name + ": format chunk too short");
                return std::nullopt;
            }
            unsigned char fmt[40] = {0};
            // At most 40 bytes are read, the length of the extensible form. A longer chunk is
            // still stepped over in full, as `pos` advances by `size` and not by `want`.
            const std::size_t want = std::min<std::uint32_t>(size, sizeof fmt);
            if (!in.read(reinterpret_cast<char*>(fmt), static_cast<std::streamsize>(want))) {
                say(why, name + ": format chunk cut short");
                return std::nullopt;
            }
            c.format = le16(fmt);
            c.channels = le16(fmt + 2);
            c.rate = le32(fmt + 4);
            c.block_align = le16(fmt + 12);
            c.bits = le16(fmt + 14);
            if (c.format == FORMAT_EXTENSIBLE) {
                // The extensible form needs all 40 bytes and an extension of at least 22. Its
                // subformat GUID starts at byte 24: two bytes of format code, then the 14 compared
                // here. The code itself is taken over below and judged by the same PCM test as a
                // plain tag.
                if (want < 40 || le16(fmt + 16) < 22 || std::memcmp(fmt + 26, PCM_GUID_TAIL, 14) != 0) {
                    say(why, name + ": extensible format that is not PCM");
                    return std::nullopt;
                }
                c.format = le16(fmt + 24);
            }
            if (c.format != FORMAT_PCM) {
                say(why, name + ": format " + std::to_string(c.format) + " is not PCM");
                return std::nullopt;
            }
            have_format = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The walk ends at the data chunk, so a format chunk after it would never be seen, and
            // without one the bytes cannot be counted as frames.
            if (!have_format) {
                say(why, name + ": data before the format chunk");
                return std::nullopt;
            }
            c.data_offset = body;
            c.data_declared = size;
            // A size past the end (a file still being written, or a streamed header) counts what is there.
            c.data_present = std::min<std::uint64_t>(size, file_size - body);
            return c;
        }
        // With a chunk at 12 that declares 5 bytes, the body starts at 20 and the next chunk at 20
        // + 5 + 1 = 26. `pos` is 64 bits wide, so a size near the 32-bit limit does not wrap it
        // back into the file.
        pos = body + size + (size & 1);  // chunks are padded to an even length
    }
    say(why, have_format ? name + ": no data chunk" : name + ": no format chunk");
    return std::nullopt;
}

struct Layout {
    Info info;
    std::uint64_t data_offset = 0;
    std::uint64_t data_bytes = 0;  // whole frames actually present in the file
};

// Narrows what walk found to the 16-bit mono or stereo form that read can decode, and settles the
// frame count from the bytes present, not from the declared size.
std::optional<Layout> parse(std::istream& in, std::uint64_t file_size, const std::string& name,
                            std::string* why) {
    const auto c = walk(in, file_size, name, why);
    if (!c) return std::nullopt;
    if (c->bits != BITS) {
        say(why, name + ": " + std::to_string(c->bits) + "-bit samples, not 16-bit");
        return std::nullopt;
    }
    if (c->channels < 1 || c->channels > MAX_CHANNELS) {
        say(why, name + ": " + std::to_string(c->channels) + " channels, not mono or stereo");
        return std::nullopt;
    }
    // The rate has to fit the int in Info, and a frame has to be exactly two bytes per channel,
    // because the frame arithmetic below and the decoding in read both assume tightly packed
    // samples.
    if (c->rate == 0 || c->rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        c->block_align != c->channels * 2) {
        say(why, name + ": inconsistent format chunk");
        return std::nullopt;
    }
    Layout layout;
    layout.info.rate = static_cast<int>(c->rate);
    layout.info.channels = c->channels;
    const std::uint64_t frame = static_cast<std::uint64_t>(c->channels) * 2;
    layout.data_offset = c->data_offset;
    // Drops a partial last frame: 10 bytes of stereo make 10 - 10 % 4 = 8 bytes, so 2 frames. read
    // can then rely on an even byte count.
    layout.data_bytes = c->data_present - c->data_present % frame;
    layout.info.frames = layout.data_bytes / frame;
    return layout;
}

// Fills `size` along with opening the stream. Either step failing gives the same message, and
// `size` means nothing when the result is false.
bool open_file(const std::filesystem::path& path, std::ifstream& in, std::uint64_t& size, std::string* why) {
    std::error_code ec;
    size = std::filesystem::file_size(path, ec);
    in.open(path, std::ios::binary);
    if (ec || !in) {
        say(why, "cannot open " + path.string());
        return false;
    }
    return true;
}

std::optional<Layout> open_and_parse(const std::filesystem::path& path, std::ifstream& in, std::string* why) {
    std::uint64_t size = 0;
    if (!open_file(path, in, size, why)) return std::nullopt;
    return parse(in, size, path.string(), why);
}

// Low byte first, as WAV stores numbers, whatever the byte order of the machine.
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::optional<Info> probe(const std::filesystem::path& path, std::string* why) {
    std::ifstream in;
    const auto layout = open_and_parse(path, in, why);
    if (!layout) return std::nullopt;
    return layout->info;
}

std::optional<Info> probe_header(const std::filesystem::path& path, std::string* why) {
    std::ifstream in;
    std::uint64_t size = 0;
    if (!open_file(path, in, size, why)) return std::nullopt;
    const auto c = walk(in, size, path.string(), why);
    if (!c) return std::nullopt;
    // At least one bit and one channel keep `frame` below from being zero, and so the divisions
    // valid. A rate of 0 passes, and Info::duration() then gives 0.0.
    if (c->bits < 1 || c->bits > 32 || c->channels < 1 ||
        c->rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        say(why, path.string() + ": inconsistent format chunk");
        return std::nullopt;
    }
    Info info;
    info.rate = static_cast<int>(c->rate);
    info.channels = c->channels;
    // Bits are rounded up to whole bytes: 12-bit stereo takes 2 × 2 = 4 bytes a frame. For mono
    // 16-bit with 1000 bytes declared and 400 present, `frames` is 200 and `declared_frames` 500.
    const std::uint64_t frame =
        static_cast<std::uint64_t>(c->channels) * static_cast<std::uint64_t>((c->bits + 7) / 8);
    info.frames = c->data_present / frame;
    info.declared_frames = c->data_declared / frame;
    return info;
}

std::optional<Audio> read(const std::filesystem::path& path, std::string* why) {
    std::ifstream in;
    const auto layout = open_and_parse(path, in, why);
    if (!layout) return std::nullopt;
    // Sized by the whole frames present, so a header that declares too much does not make the read
    // below fail. An empty data chunk gives an Audio without samples, not an error.
    std::string raw(layout->data_bytes, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(layout->data_offset));
    if (!in.read(raw.data(), static_cast<std::streamsize>(raw.size()))) {
        say(why, "cannot read " + path.string());
        return std::nullopt;
    }
    Audio audio;
    audio.rate = layout->info.rate;
    audio.channels = layout->info.channels;
    audio.samples.resize(raw.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    for (std::size_t i = 0; i < audio.samples.size(); ++i)
        audio.samples[i] = static_cast<std::int16_t>(le16(p + 2 * i));
    return audio;
}

std::optional<Raw> read_raw(const std::filesystem::path& path, std::string* why) {
    std::ifstream in;
    std::uint64_t size = 0;
    if (!open_file(path, in, size, why)) return std::nullopt;
    const auto c = walk(in, size, path.string(), why);
    if (!c) return std::nullopt;
    // This check and the next keep frame_size() above zero, which the division for `raw.frames`
    // needs.
    if (c->channels < 1) {
        say(why, path.string() + ": no channels");
        return std::nullopt;
    }
    if (c->bits < 1) {
        say(why, path.string() + ": no sample width");
        return std::nullopt;
    }
    Raw raw;
    raw.channels = c->channels;
    raw.sample_width = (c->bits + 7) / 8;
    raw.rate = c->rate;
    raw.frames = c->data_declared / raw.frame_size();
    // Takes the smaller of what is present and what the declared whole frames need. Mono 16-bit
    // with 1001 bytes declared makes 500 frames: a full file yields 1000 bytes, one that ends
    // after 301 yields all 301.
    const std::uint64_t want = std::min<std::uint64_t>(c->data_present, raw.frames * raw.frame_size());
    raw.data.assign(static_cast<std::size_t>(want), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(c->data_offset));
    if (!in.read(raw.data.data(), static_cast<std::streamsize>(raw.data.size()))) {
        say(why, "cannot read " + path.string());
        return std::nullopt;
    }
    return raw;
}

// A readable file with no frames gives 0.0, so the negative value marks only a failed probe.
double duration_seconds(const std::filesystem::path& path) {
    const auto info = probe(path);
    return info ? info->duration() : -1.0;
}

// All checks on the audio come before the file is opened, so refused audio leaves an existing file
// as it was. No samples at all is accepted and gives a bare 44-byte header.
bool write(const std::filesystem::path& path, const Audio& audio, std::string* why) {
    if (audio.channels < 1 || audio.channels > MAX_CHANNELS) {
        say(why, "only mono or stereo can be written");
        return false;
    }
    if (audio.rate <= 0) {
        say(why, "sample rate must be positive");
        return false;
    }
    if (audio.samples.size() % static_cast<std::size_t>(audio.channels) != 0) {
        say(why, "samples do not fill whole frames");
        return false;
    }
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(audio.samples.size()) * 2;
    // The RIFF size field holds 36 + data_bytes in 32 bits: the 44 header bytes less the first 8,
    // which it does not count.
    if (data_bytes > std::numeric_limits<std::uint32_t>::max() - 36) {
        say(why, "too long for a WAV file");
        return false;
    }
    const auto channels = static_cast<std::uint16_t>(audio.channels);
    const auto rate = static_cast<std::uint32_t>(audio.rate);
    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    put32(out, static_cast<std::uint32_t>(36 + data_bytes));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, FORMAT_PCM);
    put16(out, channels);
    put32(out, rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put32(out, rate * channels * 2);
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, BITS);
    out += "data";
    put32(out, static_cast<std::uint32_t>(data_bytes));
    for (std::int16_t s : audio.samples) put16(out, static_cast<std::uint16_t>(s));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    // The flush pushes buffered bytes out now, so that a failure at that point is still reported
    // and not lost when the stream closes.
    if (!f || !f.write(out.data(), static_cast<std::streamsize>(out.size())) || !f.flush()) {
        say(why, "cannot write " + path.string());
        return false;
    }
    return true;
}

bool joins(const std::filesystem::path& whole, const std::vector<std::filesystem::path>& parts,
           double seam_grace) {
    const auto joined = probe(whole);
    if (!joined || joined->frames == 0) return false;
    double total = 0;
    for (const auto& p : parts)
        if (const auto part = probe(p)) total += part->duration();
    // The allowance grows with the number of parts, unreadable ones included: three parts of 2.0 s
    // with 0.02 s each need a whole of at least 5.94 s. There is no upper limit, so a longer whole
    // passes too.
    return joined->duration() + seam_grace * static_cast<double>(parts.size()) >= total;
}

}  // namespace kv::wav
