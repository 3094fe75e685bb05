// The daily check as every start of `episode` meets it within its interval: the record read, the installed
// version read from the front end program, and one signature verified.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/fs.h"
#include "common/http.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"

namespace fs = std::filesystem;

// Returns one number of the key as lower-case hex without leading zeros. OpenSSL allocates the
// BIGNUM because b starts as null, so both it and the hex text are freed here. BN_bn2hex writes
// whole bytes, so 0xa1f comes back as "0A1F" and leaves as "a1f". The number must not be zero:
// with no other digit to find, substr would throw.
static std::string bn_param(EVP_PKEY* key, const char* name) {
    BIGNUM* b = nullptr;
    EVP_PKEY_get_bn_param(key, name, &b);
    char* hex = BN_bn2hex(b);
    std::string s = kv::text::lower(hex);
    OPENSSL_free(hex);
    BN_free(b);
    return s.substr(s.find_first_not_of('0'));
}

static void BM_CheckFromRecord(benchmark::State& state) {
    // mkdtemp writes the unique name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kv-bench-update-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const std::string pem = (root / "key.pem").string();
    // The exit code is not looked at: a failed keygen shows up below as a file that cannot be
    // opened or parsed, and either leaves key null.
    kv::proc::run({KV_UPDATE_FEED, "keygen", "--out", pem}, {});
    std::FILE* f = std::fopen(pem.c_str(), "rb");
    EVP_PKEY* key = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    if (!key) {
        state.SkipWithError("no test key");
        return;
    }
    const std::string n = bn_param(key, OSSL_PKEY_PARAM_RSA_N), d = bn_param(key, OSSL_PKEY_PARAM_RSA_D);
    EVP_PKEY_free(key);
    // Verification has to use the public half of the pair whose d signs the record below, so n
    // comes from the same key file.
    kvbase::update_sign::set_public_key_for_tests(n, 65537);
    kvbase::config::set_program_dir_for_tests(std::string(KV_BINARY_DIR) + "/src/episode");
    ::setenv("EPISODE_UPDATE_URL", "https://updates.example/version.json", 1);
    ::setenv("EPISODE_UPDATE_STAMP", (root / "update_check.json").c_str(), 1);
    // A record of a day-old check that found a newer, signed version.
    const std::string sha = "ab12cd34";
    // The signature covers the version, hash, size and file name. The same four values stand in
    // the record, so a change to one of them belongs in both places.
    const std::string sig = kvbase::update_sign::sign(
        kvbase::update_sign::update_message("99.0", sha, 1000, "Korvane_99.0.zip"), n, d);
    // The clock is a fixed number handed to check(), not the real time. The record is therefore
    // 3600 seconds old, at 1799996400, in every iteration and on every day the benchmark runs.
    const double now = 1800000000.0;
    kvbase::update::Json record = {{"checked_at_epoch", now - 3600},
                                   {"error", ""},
                                   {"feed_url", "https://updates.example/version.json"},
                                   {"file", "Korvane_99.0.zip"},
                                   {"latest", "99.0"},
                                   {"sha256", sha},
                                   {"signature", sig},
                                   {"size", 1000}};
    kvbase::update::write_stamp(record);
    for (auto _ : state) {
        const kvbase::update::Json answer = kvbase::update::check(nullptr, false, {}, now);
        // A record that is turned down would time a different path, so an answer without "newer"
        // is reported as an error and not as a result.
        if (!answer.value("newer", false)) state.SkipWithError("the record's version was not offered");
        benchmark::DoNotOptimize(answer);
    }
    ::unsetenv("EPISODE_UPDATE_URL");
    ::unsetenv("EPISODE_UPDATE_STAMP");
    fs::remove_all(root);
}
BENCHMARK(BM_CheckFromRecord)->Unit(benchmark::kMillisecond);

// A 32 MiB package of 300 files fetched from the stand-in feed over loopback, checked and staged.
static void BM_DownloadAndStage(benchmark::State& state) {
    char tmpl[] = "/tmp/kv-bench-stage-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path tree = root / "tree", feed = root / "feed", install = root / "install";
    fs::create_directories(tree / "program");
    // The version inside the tree is the one given to the release command and to stage() below;
    // keep the three the same.
    std::ofstream(tree / "program" / "episode") << "\nVERSION = \"9.9.9\"\n";
    // Bytes that do not compress, so the package is as large as its files.
    unsigned long long x = 88172645463325252ULL;
    // 33554432 / 299 rounds down to 112222 bytes a file, 54 bytes short of 32 MiB in total. The
    // program file written above is the 300th.
    const std::size_t per_file = (32u << 20) / 299;
    for (int i = 0; i < 299; ++i) {
        std::string bytes(per_file, '\0');
        for (char& c : bytes) {
            // A xorshift generator: from a nonzero start it never reaches zero, and the fixed
            // start gives the same bytes on every run.
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x);
        }
        // Ten folders share the files by the last digit of i, 30 in each but the last, which gets
        // 29. Creating a folder that exists does nothing.
        fs::create_directories(tree / "lib" / std::to_string(i % 10));
        // The stream is a temporary, closed at the end of the statement, so each file is complete
        // before the release command reads the tree.
        std::ofstream(tree / "lib" / std::to_string(i % 10) / ("f" + std::to_string(i) + ".bin"),
                      std::ios::binary)
            << bytes;
    }
    const std::string pem = (root / "key.pem").string();
    kv::proc::run({KV_UPDATE_FEED, "keygen", "--out", pem}, {});
    kv::proc::run({KV_UPDATE_FEED, "release", "--key", pem, "--tree", tree.string(), "--version", "9.9.9",
                   "--out", feed.string()},
                  {});
    const kvbase::update::Json announced =
        kvbase::update::Json::parse(kv::fs::read_bytes(feed / "version.json").value_or("{}"));
    kv::proc::Options o;
    o.output = kv::proc::Output::Null;
    // Port 0 lets the system pick a free port, so the address is known only once the server has
    // written it to the ready file.
    kv::proc::Child server = kv::proc::Child::start(
        {KV_UPDATE_FEED, "serve", "--root", feed.string(), "--port", "0", "--ready", (root / "url").string()},
        o);
    // Polls for the ready file up to 500 times, 10 ms apart, so a server that never starts holds
    // the benchmark for about five seconds.
    for (int i = 0; i < 500 && !fs::exists(root / "url"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string url = kv::fs::read_bytes(root / "url").value_or("") + "/Korvane_9.9.9.zip";
    for (auto _ : state) {
        // Each iteration downloads to the same path and stages into the same install folder. The
        // size and hash come from the announcement, not from the zip itself.
        const std::string zip = kvbase::update::download(url, (install / "downloads" / "p.zip").string(),
                                                         announced["size"].get<long long>(),
                                                         announced["sha256"].get<std::string>());
        benchmark::DoNotOptimize(kvbase::update::stage(zip, "9.9.9", install.string()));
    }
    // The server runs from a folder under root, so it is asked to stop and waited for before the
    // tree is removed. The timeout keeps a server that does not answer from holding up the end.
    kv::http::Options quick;
    quick.total_timeout = std::chrono::milliseconds(2000);
    kv::http::post_json(kv::fs::read_bytes(root / "url").value_or("") + "/shutdown", "{}", quick);
    server.wait_for(kv::proc::after(3));
    fs::remove_all(root);
}
BENCHMARK(BM_DownloadAndStage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
