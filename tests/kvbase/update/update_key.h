/*
 * Drives the external feed program for the update tests: it makes a key, signs releases and serves
 * them over HTTP from a child process. A test builds a Feed on a folder, then calls release() or
 * publish() to fill that folder, and reads requests() to see what was asked. The releases are
 * signed with the one key that key() makes on first use. The fault plan, request log and release
 * tree live in the parent of the served folder, so feeds whose roots share a parent share those
 * too.
 */
#pragma once
// What the update's tests share: a throwaway 2048-bit signing key made by the stand-in feed's release side,
// and the stand-in feed itself on a free port.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/http.h"
#include "common/json.h"

#include "common/proc.h"
#include "common/text.h"
#include "support/wait.h"

namespace update_test {

inline const std::string FEED = KV_UPDATE_FEED;

// `pem` is the path of the key file, not its text; `n` and `d` are the modulus and private
// exponent in lower-case hex without leading zeros.
struct Key {
    std::string pem, n, d;
};

inline std::string bn_param(EVP_PKEY* key, const char* name) {
    BIGNUM* b = nullptr;
    // With a null pointer passed in, OpenSSL allocates the number, so it is freed here; the hex
    // string is a separate OpenSSL allocation with its own free.
    EVP_PKEY_get_bn_param(key, name, &b);
    char* hex = BN_bn2hex(b);
    std::string s = kv::text::lower(hex);
    OPENSSL_free(hex);
    BN_free(b);
    // BN_bn2hex writes whole bytes, so a value such as a1f comes out as 0A1F and loses its first
    // zero here. An RSA modulus or exponent is never 0, so there is a digit to find.
    return s.substr(s.find_first_not_of('0'));
}

// Made once per test program, in `dir`, and removed as the program ends: a private key, however
// throwaway, is left nowhere.
struct KeyFile {
    Key k;
    ~KeyFile() {
        // The error code overload keeps a file that is already gone from throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove(k.pem, ec);
    }
};
// The first call settles everything: `dir` is read then and ignored afterwards, and the returned
// reference stays good until the program's statics are destroyed.
inline const Key& key(const std::filesystem::path& dir = std::filesystem::temp_directory_path()) {
    // The lambda returns a plain Key and not a KeyFile, so no temporary exists whose destructor
    // could remove the file just made.
    static const KeyFile made{[&dir] {
        Key k;
        // The process id keeps test programs running side by side from writing over each other's
        // key.
        k.pem = (dir / ("kv-update-key-" + std::to_string(::getpid()) + ".pem")).string();
        kv::proc::run({FEED, "keygen", "--out", k.pem}, {});
        // If the key cannot be made or read, `n` and `d` stay empty while `pem` still names the
        // path.
        std::FILE* f = std::fopen(k.pem.c_str(), "rb");
        EVP_PKEY* pkey = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        if (pkey) {
            k.n = bn_param(pkey, OSSL_PKEY_PARAM_RSA_N);
            k.d = bn_param(pkey, OSSL_PKEY_PARAM_RSA_D);
            EVP_PKEY_free(pkey);
        }
        return k;
    }()};
    return made.k;
}

namespace fs = std::filesystem;
using Json = kv::json::Json;

// The stand-in feed on a free port, serving `root`; stopped when it goes away.
class Feed {
  public:
    explicit Feed(const fs::path& root, bool tls = false) : root_(root) {
        fs::create_directories(root);
        // The server reports its address through this file, beside the root and not in it, so it
        // is not served: a root called `feed` gives `feed.url`. Port 0 lets the system pick a free
        // port, which is why the address has to be reported back.
        const fs::path ready = root.parent_path() / (root.filename().string() + ".url");
        std::vector<std::string> argv{FEED,     "serve", "--root",  root.string(),
                                      "--port", "0",     "--ready", ready.string()};
        if (tls) argv.push_back("--tls");
        kv::proc::Options o;
        o.output = kv::proc::Output::Null;
        o.new_process_group = true;
        // The child gets just the path at start, so faults() can write the plan while the server
        // is already running.
        o.env_changes["KV_UPDATE_FAULTS"] = (root.parent_path() / "faults.json").string();
        o.env_changes["KV_UPDATE_REQUESTS"] = requests_log().string();
        child_ = kv::proc::Child::start(argv, o);
        // Waiting also ends when the child exits, so a server that fails to start does not use up
        // the whole wait; the address is then empty.
        kv_test::eventually([&] { return fs::exists(ready) || child_.poll().has_value(); });
        url_ = kv::fs::read_bytes(ready).value_or("");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Feed() {
        kv::http::Options quick;
        quick.total_timeout = std::chrono::milliseconds(2000);
        // Shutdown is asked for first, with a 2 second limit so a stuck server cannot hold the
        // destructor. The child then has up to 30 seconds to leave before it is terminated.
        kv::http::post_json(url_ + "/shutdown", "{}", quick);
        if (!child_.wait_for(kv::proc::after(30))) child_.terminate(1.0, true);
    }
    std::string url(const std::string& path = "/version.json") const { return url_ + path; }
    fs::path requests_log() const { return root_.parent_path() / "requests.jsonl"; }
    int requests() const {
        const std::string log = kv::fs::read_bytes(requests_log()).value_or("");
        // Counts line ends, so a last line still being written is left out until its newline
        // arrives.
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
    // Writes the document exactly as given and signs nothing, so a test can serve a feed that
    // release() would not produce.
    void publish(const Json& feed) const { std::ofstream(root_ / "version.json") << feed.dump(); }
    void faults(const Json& plan) const { std::ofstream(root_.parent_path() / "faults.json") << plan.dump(); }
    // A signed release of `version` for `python` ("" for any platform).
    void release(const std::string& version, const std::string& python = "",
                 const std::string& notes = "") const {
        // The tree is reused from one release to the next: program/episode is overwritten, and
        // whatever else lies in it goes into the next package too.
        const fs::path tree = root_.parent_path() / "tree";
        fs::create_directories(tree / "program");
        std::ofstream(tree / "program" / "episode") << "\nVERSION = \"" << version << "\"\n";
        std::vector<std::string> argv{FEED,     "release",      "--key",     key().pem,
                                      "--tree", tree.string(),  "--version", version,
                                      "--out",  root_.string(), "--base",    url_};
        if (!python.empty()) argv.insert(argv.end(), {"--python", python});
        if (!notes.empty()) argv.insert(argv.end(), {"--notes", notes});
        // A failed ASSERT leaves this method but not the test that called it, so the test goes on
        // with no new release published.
        ASSERT_EQ(kv::proc::run(argv, {}).code, 0);
    }

    // A signed release of a package made elsewhere (a hostile one: only the package is wrong).
    void release_zip(const fs::path& zip, const std::string& version) const {
        ASSERT_EQ(kv::proc::run({FEED, "release", "--key", key().pem, "--zip", zip.string(), "--version", version,
                                 "--out", root_.string(), "--base", url_},
                                {})
                      .code,
                  0);
    }
    // A signed release of the files of `tree` (a whole install tree: program/episode carries the version).
    void release_tree(const fs::path& tree, const std::string& version,
                      const std::vector<std::string>& more = {}) const {
        std::vector<std::string> argv{FEED,     "release",      "--key",     key().pem,
                                      "--tree", tree.string(),  "--version", version,
                                      "--out",  root_.string(), "--base",    url_};
        // Extra arguments go last, after the fixed ones, and reach the tool unchanged.
        argv.insert(argv.end(), more.begin(), more.end());
        ASSERT_EQ(kv::proc::run(argv, {}).code, 0);
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
    std::string url_;
    kv::proc::Child child_;
};

}  // namespace update_test
