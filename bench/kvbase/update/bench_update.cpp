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

#include "common/proc.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"

namespace fs = std::filesystem;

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
    char tmpl[] = "/tmp/kv-bench-update-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const std::string pem = (root / "key.pem").string();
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
    kvbase::update_sign::set_public_key_for_tests(n, 65537);
    kvbase::config::set_program_dir_for_tests(std::string(KV_BINARY_DIR) + "/src/episode");
    ::setenv("EPISODE_UPDATE_URL", "https://updates.example/version.json", 1);
    ::setenv("EPISODE_UPDATE_STAMP", (root / "update_check.json").c_str(), 1);
    // A record of a day-old check that found a newer, signed version.
    const std::string sha = "ab12cd34";
    const std::string sig = kvbase::update_sign::sign(
        kvbase::update_sign::update_message("99.0", sha, 1000, "Korvane_99.0.zip"), n, d);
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
        if (!answer.value("newer", false)) state.SkipWithError("the record's version was not offered");
        benchmark::DoNotOptimize(answer);
    }
    ::unsetenv("EPISODE_UPDATE_URL");
    ::unsetenv("EPISODE_UPDATE_STAMP");
    fs::remove_all(root);
}
BENCHMARK(BM_CheckFromRecord)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
