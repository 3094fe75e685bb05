/*
 * Keeps a set of four PEM files under the cache and hands out the paths of three of them, running
 * the openssl command to make the set when a file is missing or a certificate is close to its end.
 * ensure_certificates takes a file lock, checks the set, has make_set build a new one in a fresh
 * folder beside it, and swaps that folder in by renaming. The check must come after the lock and
 * the swap after the last openssl step, or a second start could see or repeat half-done work.
 */
#include "tls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/proc.h"

namespace stock {
namespace {

namespace fs = std::filesystem;

const char* const FILES[] = {"ca.pem", "ca.key", "server.pem", "server.key"};
constexpr const char* SERVER_EXTENSIONS =
    "basicConstraints=CA:FALSE\n"
    "keyUsage=critical,digitalSignature,keyEncipherment\n"
    "extendedKeyUsage=serverAuth\n"
    "subjectAltName=IP:127.0.0.1,DNS:localhost\n";

// Failure comes back as false, with the reason in why when the caller wants one; on success why
// stays untouched.
bool openssl(const std::vector<std::string>& args, std::string* why) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    kv::proc::Options options;
    options.interruptible = false;
    try {
        auto done = kv::proc::run(argv, options, kv::proc::after(60));
        if (done.code == 0) return true;
        if (why) *why = "openssl " + args.front() + " failed: " + done.output;
    } catch (const std::exception& e) {
        if (why) *why = std::string("cannot run openssl: ") + e.what();
    }
    return false;
}

// With -checkend, openssl exits 0 only if the certificate is still valid that many seconds from
// now, so an unreadable file counts as expiring too.
bool lasting(const fs::path& pem) {
    return openssl({"x509", "-noout", "-checkend", std::to_string(CERT_RENEW_SECONDS), "-in", pem.string()},
                   nullptr);
}

bool whole_and_lasting(const fs::path& dir) {
    for (const char* f : FILES)
        if (!kv::fs::is_file(dir / f)) return false;
    return lasting(dir / "ca.pem") && lasting(dir / "server.pem");
}

bool make_set(const fs::path& dir, std::string* why) {
    const std::string days = std::to_string(CERT_DAYS);
    const std::string ec = "ec:";  // EC keys: made in milliseconds
    const fs::path params = dir / "ec.params", csr = dir / "server.csr", ext = dir / "server.ext";
    try {
        kv::fs::atomic_write(ext, SERVER_EXTENSIONS);
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return false;
    }
    // Process id and clock in hex, so that sets made by different starts differ in serial: pid
    // 4660 at second 1700000000 gives 0x12346553f100.
    const auto serial = fmt::format("0x{:x}{:x}", static_cast<unsigned>(::getpid()),
                                    static_cast<unsigned long long>(::time(nullptr)));
    // Each step reads files the earlier ones wrote, and && stops at the first failure, so why
    // names that step. The extensions go in at signing because x509 -req does not copy them from
    // the request by default.
    bool ok =
        openssl({"ecparam", "-name", "prime256v1", "-out", params.string()}, why) &&
        openssl({"req", "-x509", "-newkey", ec + params.string(), "-nodes", "-keyout",
                 (dir / "ca.key").string(), "-out", (dir / "ca.pem").string(), "-days", days, "-subj",
                 "/CN=Korvane stand-in stock library authority", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                why) &&
        openssl({"req", "-newkey", ec + params.string(), "-nodes", "-keyout", (dir / "server.key").string(),
                 "-out", csr.string(), "-subj", "/CN=localhost"},
                why) &&
        openssl({"x509", "-req", "-in", csr.string(), "-CA", (dir / "ca.pem").string(), "-CAkey",
                 (dir / "ca.key").string(), "-set_serial", serial, "-days", days, "-extfile", ext.string(),
                 "-out", (dir / "server.pem").string()},
                why);
    std::error_code ignored;
    for (const auto& p : {params, csr, ext}) fs::remove(p, ignored);
    return ok;
}

// Held while one start looks at the set and, when it must, makes it anew.
class Held {
  public:
    // O_CLOEXEC keeps the openssl children from inheriting the descriptor, through which they
    // would share the lock.
    explicit Held(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~Held() {
        if (fd_ >= 0) ::close(fd_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

  private:
    int fd_;
};

}  // namespace

Certificates ensure_certificates(const fs::path& cache) {
    Certificates out;
    const fs::path dir = cache / "tls";
    try {
        kv::fs::ensure_dir(cache);
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    // The lock file sits beside the tls folder, since that folder is itself renamed. A start that
    // waited here then finds the finished set.
    Held held(cache / "tls.lock");
    if (!whole_and_lasting(dir)) {
        std::error_code ec;
        std::string templ = (cache / ".tls-new-XXXXXX").string();
        if (!::mkdtemp(templ.data())) {
            out.error = "cannot make a folder in " + cache.string();
            return out;
        }
        const fs::path fresh = templ;
        if (!make_set(fresh, &out.error)) {
            fs::remove_all(fresh, ec);
            return out;
        }
        const fs::path old = cache / fmt::format(".tls-old-{}", ::getpid());
        fs::remove_all(old, ec);
        if (fs::exists(dir, ec)) fs::rename(dir, old, ec);
        // If moving the old folder away failed, this rename fails as well, because a folder that
        // is not empty cannot be replaced; checking ec once is enough.
        fs::rename(fresh, dir, ec);
        if (ec) {
            out.error = "cannot put the certificates in place: " + ec.message();
            fs::remove_all(fresh, ec);
            return out;
        }
        fs::remove_all(old, ec);
    }
    out.ca = dir / "ca.pem";
    out.server = dir / "server.pem";
    out.key = dir / "server.key";
    return out;
}

}  // namespace stock
