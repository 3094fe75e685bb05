// The graphics card's ffmpeg, for a machine without a card. Every call goes to the real ffmpeg except the
// card's (av1_nvenc, h264_nvenc, -hwaccel cuda, scale_cuda), which follow the plan named by
// KV_CARD_FFMPEG_PLAN (read at every call; none: a card that encodes everything). Plan keys, all optional:
//   "encoders": {"av1_nvenc": b, "h264_nvenc": b, "scale_cuda": b}   a probe of that part (output "-")
//                          succeeds or fails (default true)
//   "shots": {"seg_0001.mkv": {"fail": true, "status": 1, "text": "...", "routes": ["card"], "times": n}}
//                          a shot call writing that file fails with that status and error text; "routes"
//                          (default ["card"]) names the routes it fails on ("card": decoded and scaled on the
//                          card; "cpu": the CPU route, whatever its encoder), "times" only its first n calls
//   "card_calls": {"3": {...}}   the 3rd shot call on the card's route fails like a "shots" entry
//   "cpu": "fake"          a shot call that does not fail writes "bytes" (default 2000) bytes at once
//   "bytes": n             the size of a fake segment
//   "sleep_s": s           a fake shot call takes this long
//   "mux_bytes": n         the mux (a call with "-c:a flac") writes n bytes at once
//   "join_bytes": n        the join (a call with "concat") writes n bytes at once
// A card shot call that does not fail runs the real ffmpeg with the card's parts replaced by the CPU chain
// and libx264, so its segment is real and joins with the others. KV_REAL_FFMPEG names the real one
// (default /usr/bin/ffmpeg). Every call is one JSON line in KV_CARD_FFMPEG_LOG: argv, route, outcome, and
// its start and end on the monotonic clock.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

Json read_json(const std::string& path) {
    if (path.empty()) return Json::object();
    std::ifstream in(path);
    if (!in) return Json::object();
    std::stringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str(), nullptr, false);
    return j.is_object() ? j : Json::object();
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool has(const Args& a, const std::string& what) {
    for (const auto& x : a)
        if (x.find(what) != std::string::npos) return true;
    return false;
}

std::string base_name(const std::string& p) {
    const auto cut = p.find_last_of('/');
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::vector<Json> log_lines() {
    std::vector<Json> out;
    std::ifstream in(env("KV_CARD_FFMPEG_LOG"));
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line, nullptr, false);
        if (j.is_object()) out.push_back(j);
    }
    return out;
}

void record(const Args& argv, const std::string& route, const std::string& outcome, double start) {
    const std::string path = env("KV_CARD_FFMPEG_LOG");
    if (path.empty()) return;
    Json line = {{"argv", argv}, {"route", route}, {"outcome", outcome}, {"start", start}, {"end", now()}};
    std::ofstream(path, std::ios::app) << line.dump() << "\n";
}

int run_real(Args argv) {
    std::string real = env("KV_REAL_FFMPEG");
    if (real.empty()) real = "/usr/bin/ffmpeg";
    argv[0] = real;
    std::vector<char*> c;
    for (auto& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(real.c_str(), c.data());
        std::perror("card-ffmpeg: exec");
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The card's parts of a shot command replaced by the processor's.
Args on_the_cpu(const Args& a) {
    Args out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string& x = a[i];
        if (x == "-hwaccel" || x == "-hwaccel_output_format" || x == "-preset" || x == "-cq" || x == "-pix_fmt") {
            ++i;
            continue;
        }
        if (x == "-vf" && i + 1 < a.size() && a[i + 1].rfind("scale_cuda=", 0) == 0) {
            int w = 0, h = 0, fps = 30;
            std::sscanf(a[i + 1].c_str(), "scale_cuda=%d:%d", &w, &h);
            if (const auto at = a[i + 1].find("fps="); at != std::string::npos) fps = std::atoi(a[i + 1].c_str() + at + 4);
            out.push_back("-vf");
            out.push_back("scale=" + std::to_string(w) + ":" + std::to_string(h) +
                          ":force_original_aspect_ratio=increase:flags=lanczos,crop=" + std::to_string(w) + ":" +
                          std::to_string(h) + ",setsar=1,format=yuv420p,fps=" + std::to_string(fps));
            ++i;
            continue;
        }
        if (x == "-c:v" && i + 1 < a.size() && (a[i + 1] == "av1_nvenc" || a[i + 1] == "h264_nvenc")) {
            out.insert(out.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p"});
            ++i;
            continue;
        }
        out.push_back(x);
    }
    return out;
}

bool write_bytes(const std::string& path, std::size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(n, '\x42');
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const double start = now();
    Args a(argv, argv + argc);
    const Json plan = read_json(env("KV_CARD_FFMPEG_PLAN"));
    // The card's route decodes and scales on the card; an NVENC encoder on the CPU route is the card's too.
    const bool card_route = has(a, "scale_cuda") || has(a, "hwupload_cuda") || has(a, "-hwaccel");
    const bool card = card_route || has(a, "av1_nvenc") || has(a, "h264_nvenc");
    const std::string route = card_route ? "card" : "cpu";
    const std::string out = a.size() > 1 ? a.back() : "";
    const bool shot = base_name(out).rfind("seg_", 0) == 0;

    // The mux stand-in: a film of a chosen size.
    if (plan.contains("mux_bytes") && has(a, "flac")) {
        write_bytes(out, plan["mux_bytes"].get<std::size_t>());
        record(a, "cpu", "mux_bytes", start);
        return 0;
    }
    if (plan.contains("join_bytes") && has(a, "concat")) {
        write_bytes(out, plan["join_bytes"].get<std::size_t>());
        record(a, "cpu", "join_bytes", start);
        return 0;
    }
    // A probe of the card's encoders or scaling.
    if (card && out == "-") {
        const Json enc = plan.value("encoders", Json::object());
        bool ok = true;
        for (const char* part : {"av1_nvenc", "h264_nvenc", "scale_cuda"})
            if (has(a, part) && enc.contains(part) && !enc[part].get<bool>()) ok = false;
        record(a, route, ok ? "ok" : "refused", start);
        if (!ok) std::fprintf(stderr, "Cannot load the card's encoder\n");
        return ok ? 0 : 1;
    }
    if (shot) {
        // Does this call fail by the plan?
        Json rule;
        const auto earlier = log_lines();
        if (plan.contains("shots") && plan["shots"].contains(base_name(out))) {
            const Json r = plan["shots"][base_name(out)];
            const Json routes = r.value("routes", Json::array({"card"}));
            bool on_route = false;
            for (const auto& x : routes) on_route = on_route || x == route;
            long before = 0;
            for (const auto& l : earlier)
                if (l.value("route", "") == route && !l["argv"].empty() && base_name(l["argv"].back()) == base_name(out))
                    ++before;
            if (on_route && (!r.contains("times") || before < r["times"].get<long>())) rule = r;
        }
        if (card_route && rule.is_null() && plan.contains("card_calls")) {
            long n = 1;
            for (const auto& l : earlier)
                if (l.value("route", "") == "card" && !l["argv"].empty() && base_name(l["argv"].back()).rfind("seg_", 0) == 0)
                    ++n;
            if (plan["card_calls"].contains(std::to_string(n))) rule = plan["card_calls"][std::to_string(n)];
        }
        if (!rule.is_null() && rule.value("fail", true)) {
            std::fprintf(stderr, "%s", rule.value("text", std::string("Error while encoding on the card\n")).c_str());
            record(a, route, "fail", start);
            return rule.value("status", 1);
        }
        if (plan.value("cpu", "") == "fake") {
            if (plan.contains("sleep_s"))
                std::this_thread::sleep_for(std::chrono::duration<double>(plan["sleep_s"].get<double>()));
            write_bytes(out, plan.value("bytes", 2000));
            record(a, route, "fake", start);
            return 0;
        }
    }
    const int code = run_real(card ? on_the_cpu(a) : a);
    record(a, route, code == 0 ? "ok" : "exit " + std::to_string(code), start);
    return code;
}
