#pragma once
// A built episode of six chunks with small recorders standing in for voicetake and splitvoice: they write
// the takes they are asked for, note how they were run in KV_REC_LOG, and end as KV_REC_CODE (or, for the
// shard of KV_SHARD_FAIL_PORT, with 1) says.
#include "kvbase/step_fixture.h"

namespace kvtest {

constexpr int CHUNKS = 6;

inline std::string six_chunks() {
    std::string s;
    for (int i = 1; i <= CHUNKS; ++i)
        s += "CHUNK " + std::to_string(i) + "\nLine " + std::to_string(i) + ".\n\n";
    return s;
}

struct VoiceEpisode {
    TempDir ws;
    fs::path ep = ws.path / "Episode7";
    fs::path out = ep / "output";
    fs::path log = ws.path / "recorders.log";
    fs::path reference = ws.path / "narrator.wav";
    int base = free_ports(3);
    EnvVar rec_log{"KV_REC_LOG", log.string()};
    EnvVar registry{"KV_STANDIN_REGISTRY", (ws.path / "registry").string()};

    VoiceEpisode() {
        write_file(ep / "plan" / "script.txt", six_chunks());
        for (const std::string& name : kvbase::steps::BuildStep::INSTALLED()) {
            write_file(ep / name, name == "script.txt" ? six_chunks() : "x");
            set_mtime(ep / name, 10);
        }
        write_file(ep / ".korvane" / "built.txt", "built 2026-12-21 10:00:00\ncoverage 100%\n");
        write_file(reference, "RIFF");
        const std::string take =
            "  f=$(printf 'output/%02d.wav' $i); [ -s \"$f\" ] || head -c 20000 /dev/zero > \"$f\"; "
            "i=$((i+1))\n";
        // The recorders' line for a chunk they record (not for one already there).
        const auto said = [](const std::string& indent) {
            return "  [ -s \"$(printf 'output/%02d.wav' $i)\" ] || printf '" + indent + "[%03d/%d] generated (0s)\\n' $i " +
                   std::to_string(CHUNKS) + "\n";
        };
        write_script(ep / "voicetake",
                     "echo \"voicetake $EPISODE_TTS_SERVER\" >> \"$KV_REC_LOG\"\nmkdir -p output\n"
                     "i=1; while [ $i -le " +
                         std::to_string(CHUNKS) + " ]; do\n" + said("") + take +
                         "done\n"
                         "i=1; while [ $i -le ${KV_REC_LINES:-0} ]; do echo \"line $i\"; i=$((i+1)); done\n"
                         "[ -n \"$KV_REC_SLEEP\" ] && exec sleep \"$KV_REC_SLEEP\"\n"
                         "exit ${KV_REC_CODE:-0}\n");
        write_script(ep / "splitvoice",
                     "echo \"shard $2 $4 $6\" >> \"$KV_REC_LOG\"\nmkdir -p output\n"
                     "[ -n \"$KV_SHARD_SLEEP\" ] && exec sleep \"$KV_SHARD_SLEEP\"\n"
                     "i=$4; while [ $i -le $6 ]; do\n" +
                         said("  ") + take +
                         "done\n"
                         "if [ \"$2\" = \"$KV_SHARD_FAIL_PORT\" ]; then echo stopped > "
                         "output/SHARD_$4-$6.fail; exit 1; fi\n"
                         ": > output/SHARD_$4-$6.done\n");
    }
    Json settings(const Json& more = Json::object()) const {
        Json s{{"voice.reference", reference.string()},
               {"voice.server_url", "http://127.0.0.1:" + std::to_string(base) + "/"}};
        for (auto it = more.begin(); it != more.end(); ++it) s[it.key()] = it.value();
        return s;
    }
    kvbase::steps::Context ctx(const Json& more = Json::object(), bool quiet = true) {
        return context(ws.path, settings(more), 7, quiet);
    }
    std::string recorded() const {
        auto text = kv::fs::read_text(log);
        return text ? *text : "";
    }
    // An install root with a space in its path holding the stand-in speech engine's launcher.
    fs::path engine_root() const {
        const fs::path root = ws.path / "Korvane Install";
        fs::create_directories(root);
        fs::copy_file(fs::path(KV_BINARY_DIR) / "standins" / "speech-engine" / "launch_tts.sh",
                      root / "launch_tts.sh", fs::copy_options::overwrite_existing);
        return root;
    }
    // An install root whose launcher starts an engine that is slow to open its port.
    fs::path loading_engine_root() const {
        const fs::path root = ws.path / "Slow Install";
        write_script(root / "launch_tts.sh", std::string("exec \"") + KV_FAKE_ENGINE + "\" \"$1\"\n");
        return root;
    }
};

}  // namespace kvtest
