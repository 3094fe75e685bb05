// update-feed serve --root DIR --port N [--ready FILE] [--tls]
// update-feed keygen --out KEY.pem
// update-feed release --key KEY.pem --tree DIR --version V --out DIR [--base URL] [--file NAME]
//                     [--python LIST] [--notes T] [--date D] [--applies-from V] [--deleted a,b]
//                     (or --zip FILE in place of --tree: a package made elsewhere, signed as it is)
// update-feed hostile --kind K --out FILE [--version V]: the packages an update must refuse (dotdot,
// absolute,
//                     backslash, symlink, no_product, other_top, wrong_version, no_version_line, damaged,
//                     applies_from, not_zip)
//
// The feed answers GET and HEAD for the files under its root. A fault plan (a JSON file named by
// KV_UPDATE_FAULTS, read at every request) bends the answers: {"rules": [{"path": "/version.json", "fault":
// "status", "status": 404, "times": 1, "skip": 0}, ...]} with the faults status (and "body"), redirect
// ("location"), bom, bad_utf8, pad ("bytes"), cut ("after"), stall ("after", "seconds"), slow ("seconds") and
// endless. KV_UPDATE_REQUESTS names a file that gets one JSON line per request.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/fs.h"
#include "common/hash.h"
#include "common/http_server.h"
#include "common/json.h"
#include "common/proc.h"
#include "common/text.h"
#include "kvbase/update_sign.h"
#include "serve/serve.h"

namespace fs = std::filesystem;
using kv::json::Json;

namespace {

// Only --tls stands alone; any other option takes the next argument as it is, even one that begins
// with dashes. "--port 0 --tls" gives port "0" and tls "1". An option at the end without its value
// is dropped, so the commands report it as missing. Words outside an option are skipped, and the
// last of a repeated option wins.
std::map<std::string, std::string> options_of(int argc, char** argv, int from) {
    std::map<std::string, std::string> o;
    for (int i = from; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) continue;
        if (a == "--tls") {
            o["tls"] = "1";
        } else if (i + 1 < argc) {
            o[a.substr(2)] = argv[++i];
        }
    }
    return o;
}

kv::json::DumpOptions indented() {
    kv::json::DumpOptions d;
    d.indent = 1;
    return d;
}

// Returns the exit status 2 after printing, so that a command can end with "return fail(...)".
// zip_tree uses it too, and its caller passes the number on.
int fail(const std::string& why) {
    std::cerr << "update-feed: " << why << "\n";
    return 2;
}

// ---- keys ----

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// A key number as lower-case hex without leading zeros, or "" when the key lacks that number.
// BN_bn2hex writes whole bytes in capitals, so 65537 comes as "010001" and leaves as "10001"; zero
// stays "0" rather than becoming empty.
std::string bn_hex(const EVP_PKEY* key, const char* name) {
    BIGNUM* b = nullptr;
    // With b null, OpenSSL allocates the number and leaves it to the caller to free. The hex text
    // is a separate allocation with its own free function.
    if (EVP_PKEY_get_bn_param(key, name, &b) != 1) return "";
    char* hex = BN_bn2hex(b);
    std::string s = kv::text::lower(hex);
    OPENSSL_free(hex);
    BN_free(b);
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? "0" : s.substr(first);
}

// Writes an unencrypted private key and prints its public half for whoever must check signatures.
// The exponent can be printed as a constant because EVP_RSA_gen uses 65537.
int keygen(const std::map<std::string, std::string>& o) {
    if (!o.count("out")) return fail("keygen needs --out KEY.pem");
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(2048));
    if (!key) return fail("no key could be made");
    std::FILE* f = std::fopen(o.at("out").c_str(), "wb");
    if (!f) return fail("cannot write " + o.at("out"));
    PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    std::cout << "n=" << bn_hex(key.get(), OSSL_PKEY_PARAM_RSA_N) << " e=65537\n";
    return 0;
}

// ---- releases ----

// The tree zipped under the top folder, with UPDATE.json when a manifest option is given.
int zip_tree(const std::map<std::string, std::string>& o, const std::string& version,
             const fs::path& zip_path) {
    int err = 0;
    zip_t* z = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return fail("cannot make " + zip_path.string());
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(o.at("tree")))
        if (e.is_regular_file()) files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the order of the members depend on the
    // names alone.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        // Names are relative to the tree with forward slashes, as zip wants: DIR/program/episode
        // becomes program/episode under the top folder.
        const std::string name = "Korvane/" + fs::relative(p, o.at("tree")).generic_string();
        // libzip reads the file only in zip_close, so the tree must stay unchanged until then. The
        // pair 0, -1 means from the start to the end of the file.
        zip_source_t* src = zip_source_file(z, p.c_str(), 0, -1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only once the add has succeeded, so a failed one is freed
            // here. zip_discard then drops the archive without writing it.
            zip_source_free(src);
            zip_discard(z);
            return fail("cannot add " + p.string());
        }
    }
    // Declared outside the block because the source made from it does not copy the text (last
    // argument 0): it must still be alive when zip_close reads it.
    std::string manifest_text;
    if (o.count("applies-from") || o.count("deleted")) {
        Json m = {{"version", version}};
        if (o.count("applies-from")) m["applies_from"] = o.at("applies-from");
        if (o.count("deleted")) {
            Json list = Json::array();
            for (const std::string& d : kv::text::split(o.at("deleted"), ",")) list.push_back(d);
            m["deleted"] = list;
        }
        manifest_text = kv::json::dumps(m, indented());
        zip_source_t* src = zip_source_buffer(z, manifest_text.data(), manifest_text.size(), 0);
        // The overwrite flag lets this manifest replace an UPDATE.json that came with the tree.
        zip_file_add(z, "Korvane/UPDATE.json", src, ZIP_FL_OVERWRITE);
    }
    if (zip_close(z) != 0) return fail("cannot write " + zip_path.string());
    return 0;
}

// Loads the key first, then puts the package in place, measures and signs it, and writes
// version.json last. A failure on the way therefore leaves no new version.json announcing an
// unfinished package.
int release(const std::map<std::string, std::string>& o) {
    for (const char* need : {"key", "version", "out"})
        if (!o.count(need)) return fail(std::string("release needs --") + need);
    if (!o.count("tree") && !o.count("zip")) return fail("release needs --tree DIR or --zip FILE");
    std::FILE* f = std::fopen(o.at("key").c_str(), "rb");
    if (!f) return fail("cannot read " + o.at("key"));
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    if (!key) return fail("no key in " + o.at("key"));
    const std::string version = o.at("version");
    const std::string file = o.count("file") ? o.at("file") : "Korvane_" + version + ".zip";
    const fs::path out = o.at("out"), zip_path = out / file;
    fs::create_directories(out);
    fs::remove(zip_path);
    // When both are given, --zip wins over --tree, and --applies-from and --deleted have no
    // effect, since only zip_tree reads them.
    if (o.count("zip")) {
        fs::copy_file(o.at("zip"), zip_path, fs::copy_options::overwrite_existing);
    } else if (const int made = zip_tree(o, version, zip_path); made != 0) {
        return made;
    }
    // Hash and size are taken from the finished file at its final path, so they describe the very
    // bytes that were put there.
    const std::string sha = kv::hash::sha256_file_hex(zip_path);
    const long long size = static_cast<long long>(fs::file_size(zip_path));
    // The signature covers the version, hash, size and file name. A change to one of these needs a
    // new signature; url, notes, date and the python list are not part of the message.
    const std::string message = kvbase::update_sign::update_message(version, sha, size, file);
    const std::string signature = kvbase::update_sign::sign(message, bn_hex(key.get(), OSSL_PKEY_PARAM_RSA_N),
                                                            bn_hex(key.get(), OSSL_PKEY_PARAM_RSA_D));
    const std::string base = o.count("base") ? o.at("base") : "";
    Json feed = {{"version", version},
                 {"url", base.empty() ? file : base + "/" + file},
                 {"file", file},
                 {"size", size},
                 {"sha256", sha},
                 {"notes", o.count("notes") ? o.at("notes") : ""},
                 {"date", o.count("date") ? o.at("date") : ""}};
    if (o.count("python")) {
        Json list = Json::array();
        for (const std::string& p : kv::text::split(o.at("python"), ",")) list.push_back(p);
        feed["python"] = list;
    }
    feed["signature"] = signature;
    kv::fs::atomic_write(out / "version.json", kv::json::dumps(feed, indented()) + "\n");
    std::cout << zip_path.string() << "\n";
    return 0;
}

// ---- hostile packages ----

// One member added to `z` from `bytes`; a Unix mode when given.
bool add(zip_t* z, const std::string& name, const std::string& bytes, unsigned mode = 0, bool store = false) {
    // libzip frees the copy once the archive is written.
    void* copy = std::malloc(bytes.size() + 1);
    // The allocation is one byte larger than the text, so an empty member does not ask malloc for
    // zero bytes, which may give null.
    std::memcpy(copy, bytes.data(), bytes.size());
    // The last argument 1 hands the copy to libzip, so callers may pass temporaries. Freeing the
    // source after a failed add frees the copy as well.
    zip_source_t* src = zip_source_buffer(z, copy, bytes.size(), 1);
    const zip_int64_t at = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
    if (at < 0) {
        zip_source_free(src);
        return false;
    }
    // Zip keeps the Unix mode in the upper 16 bits of the external attributes: 0100755 is 0x81ED
    // and is stored as 0x81ED0000. The file type bits travel with it, which is how 0120777 makes a
    // member a symlink. Mode 0 leaves libzip's default.
    if (mode)
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(at), 0, ZIP_OPSYS_UNIX, mode << 16);
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    return true;
}

// Makes a package that is wrong in the one way kind names. Most of the work is the chain of names
// below; a new kind needs a branch there and, if it brings or must lack the product file, a place
// in the exclusion after it.
int hostile(const std::map<std::string, std::string>& o) {
    if (!o.count("kind") || !o.count("out")) return fail("hostile needs --kind K --out FILE");
    const std::string kind = o.at("kind"), out = o.at("out");
    const std::string version = o.count("version") ? o.at("version") : "9.9.9";
    const std::string product = "#!/bin/sh\nVERSION = \"" + version + "\"\necho product\n";
    fs::remove(out);
    // Handled before the archive is opened, since the output here is plain text.
    if (kind == "not_zip") {
        kv::fs::atomic_write(out, "this is not a zip archive\n");
        return 0;
    }
    int err = 0;
    zip_t* z = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return fail("cannot make " + out);
    // Stored without compression, so that the same bytes can be searched for in the finished
    // archive.
    const std::string damaged_marker = "DAMAGED-MEMBER-0123456789-0123456789";
    bool ok = true;
    if (kind == "dotdot")
        ok = add(z, "Korvane/../../x", "x");
    else if (kind == "absolute")
        ok = add(z, "/kv-update-escape", "x");
    else if (kind == "backslash")
        ok = add(z, "..\\x", "x");
    else if (kind == "symlink")
        ok = add(z, "Korvane/program/link", "/etc/passwd", 0120777);
    else if (kind == "no_product")
        ok = add(z, "Korvane/readme.txt", "no program here\n");
    else if (kind == "other_top")
        ok = add(z, "Other/program/episode", product, 0100755);
    else if (kind == "wrong_version")
        ok = add(z, "Korvane/program/episode", "\nVERSION = \"0.0.1\"\n", 0100755);
    else if (kind == "no_version_line")
        ok = add(z, "Korvane/program/episode", "#!/bin/sh\necho\n", 0100755);
    else if (kind == "damaged")
        ok = add(z, "Korvane/program/data.bin", damaged_marker, 0100644, true);
    else if (kind == "applies_from")
        ok = add(z, "Korvane/UPDATE.json", R"({"version": "x", "applies_from": "99.0"})");
    else {
        zip_discard(z);
        return fail("no hostile kind \"" + kind + "\"");
    }
    // The other kinds get a proper product, so that only the named trouble is wrong with them.
    // These four must not: the first two are about its absence from its usual place, and the last
    // two have added their own, which the overwrite flag would replace.
    if (kind != "no_product" && kind != "other_top" && kind != "wrong_version" && kind != "no_version_line")
        ok = ok && add(z, "Korvane/program/episode", product, 0100755);
    if (!ok || zip_close(z) != 0) return fail("cannot write " + out);
    if (kind == "damaged") {
        // One byte of the stored member changed after its checksum was written.
        std::string bytes = kv::fs::read_bytes(out).value_or("");
        const std::size_t at = bytes.find(damaged_marker);
        if (at == std::string::npos) return fail("the member to damage was not found");
        // Turns the second A of DAMAGED from 0x41 into 0x61. The length stays the same, so the
        // archive's offsets still hold and only the member's checksum disagrees.
        bytes[at + 3] ^= 0x20;
        std::ofstream(out, std::ios::binary | std::ios::trunc) << bytes;
    }
    return 0;
}

// ---- serving ----

struct Faults {
    // Guards the counts, since the server may run handlers on several threads at once.
    std::mutex mutex;
    // Keyed by the rule's position in the plan. The plan is read anew for each request but the
    // counts live as long as the server, so a rule put in another's place inherits its count.
    std::map<std::size_t, int> seen;  // requests each rule has matched
};

// The rule that applies to this request, counting it; null when none.
std::optional<Json> fault_for(Faults& faults, const std::string& path) {
    const char* plan_path = std::getenv("KV_UPDATE_FAULTS");
    if (!plan_path || !*plan_path) return std::nullopt;
    // A plan file that cannot be read counts as an empty plan, and one that does not parse as no
    // plan: either way the answers are left as they are.
    const auto plan = kv::json::try_parse(kv::fs::read_bytes(plan_path).value_or("{}"));
    if (!plan.ok() || !plan.value.is_object() || !plan.value.contains("rules")) return std::nullopt;
    std::lock_guard<std::mutex> lock(faults.mutex);
    const Json& rules = plan.value["rules"];
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Json& r = rules[i];
        if (r.value("path", "") != path) continue;
        // n is how many requests matched this rule before. With skip 1 and times 2, n = 0 is
        // answered normally, n = 1 and 2 get the fault, and from n = 3 on the later rules are
        // tried.
        const int n = faults.seen[i]++;
        const int skip = r.value("skip", 0);
        // Ends the search, so while a rule is skipping, later rules for the same path neither
        // apply nor count the request.
        if (n < skip) return std::nullopt;
        if (r.contains("times") && n - skip >= r["times"].get<int>()) continue;
        return r;
    }
    return std::nullopt;
}

void log_request(const httplib::Request& req, int status) {
    const char* log = std::getenv("KV_UPDATE_REQUESTS");
    if (!log || !*log) return;
    // One lock for the whole process keeps lines from different threads from mixing. The file is
    // opened and closed for each line, so the line is written out when this returns.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    Json line = {{"method", req.method},
                 {"path", req.path},
                 {"User-Agent", req.get_header_value("User-Agent")},
                 {"Accept", req.get_header_value("Accept")},
                 {"status", status}};
    std::ofstream(log, std::ios::app) << kv::json::dumps(line) << "\n";
}

// Makes a throwaway certificate for 127.0.0.1 (its own authority) in DIR/tls.
bool make_tls(const fs::path& dir) {
    fs::create_directories(dir);
    // A single self-signed certificate, so a client can trust server.pem itself as the authority.
    // It is made anew on each start with --tls.
    const kv::proc::Completed made =
        kv::proc::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                       (dir / "server.key").string(), "-out", (dir / "server.pem").string(), "-days", "30",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
                      {});
    return made.code == 0;
}

int serve(const std::map<std::string, std::string>& o) {
    if (!o.count("root")) return fail("serve needs --root DIR");
    // Made canonical once, so that comparing it with the canonical request paths below is not
    // upset by symlinks or dots in --root.
    const fs::path root = fs::weakly_canonical(o.at("root"));
    // No --port means 0, and text that is not a port becomes -1, which the range check below turns
    // into the error message.
    const int port = o.count("port") ? standin::serve::port_value(o.at("port")).value_or(-1) : 0;
    if (port < 0 || port > 65535) return fail("--port takes a number from 0 to 65535");
    const bool tls = o.count("tls") > 0;
    if (tls && !make_tls(root / "tls")) return fail("no certificate could be made with openssl");
    std::unique_ptr<kv::http::LoopbackServer> server =
        tls ? std::make_unique<kv::http::LoopbackServer>(root / "tls" / "server.pem",
                                                         root / "tls" / "server.key", port)
            : std::make_unique<kv::http::LoopbackServer>(port);
    if (!standin::serve::bound_or_said(*server, "update-feed")) return 1;
    // The handler and the content provider hold stop by reference, and the handler holds faults
    // too, so both must outlive serve_until_stopped.
    standin::serve::Stop stop;
    Faults faults;
    httplib::Server& http = server->server();
    // Added before the catch-all route below, because httplib tries the handlers of a method in
    // the order they were added.
    standin::serve::add_shutdown(http, stop);
    auto handler = [&](const httplib::Request& req, httplib::Response& res) {
        // relative_path drops the leading slash; joined with it, the request path would replace
        // root instead of extending it.
        const fs::path target = fs::weakly_canonical(root / fs::path(req.path).relative_path());
        const std::string rel = fs::relative(target, root).generic_string();
        std::string body;
        // The root itself gives "." and is no regular file, so it is answered 404. A path that
        // leaves the root gives "../..." and is refused; so is a top-level name that merely begins
        // with two dots.
        const bool inside = !rel.empty() && rel.rfind("..", 0) != 0 && fs::is_regular_file(target);
        if (inside) body = kv::fs::read_bytes(target).value_or("");
        // Looked up for missing files too, so these requests count towards skip and times as well.
        const std::optional<Json> rule = fault_for(faults, req.path);
        const std::string fault = rule ? rule->value("fault", "") : "";
        // Only delays: no branch below knows "slow", so the normal answer follows.
        if (fault == "slow") stop.rest(rule->value("seconds", 1.0));
        // Status and redirect come before the check for the file, so a rule can give them for a
        // path that does not exist.
        if (fault == "status") {
            res.status = rule->value("status", 500);
            res.set_content(rule->value("body", ""), "text/plain");
        } else if (fault == "redirect") {
            res.status = 302;
            res.set_header("Location", rule->value("location", "/"));
        } else if (!inside) {
            res.status = 404;
            res.set_content("not found", "text/plain");
        } else {
            if (fault == "bom") body = "\xEF\xBB\xBF" + body;
            if (fault == "bad_utf8") {
                // Looks for the first string value: in {"version": "1.0"} the byte lands between
                // the opening quote and the 1. 0xFF cannot occur in valid UTF-8. A body without
                // this pattern is left unchanged.
                const std::size_t quote = body.find(": \"");
                if (quote != std::string::npos) body.insert(quote + 3, "\xFF");
            }
            // Spaces after a JSON text do not change its meaning, so the answer grows and still
            // parses.
            if (fault == "pad") body.append(rule->value("bytes", 1000), ' ');
            res.status = 200;
            if (fault == "cut" || fault == "stall" || fault == "endless") {
                const std::size_t total = body.size();
                // Half the body by default, and at most all of it: of 1000 bytes, 500 are sent
                // without "after", and 1000 with "after" 5000.
                const std::size_t after = std::min<std::size_t>(rule->value("after", total / 2), total);
                const double seconds = rule->value("seconds", 30.0);
                // httplib calls the provider after the handler has returned, when body is gone;
                // the shared pointer keeps the bytes alive until then.
                auto shared = std::make_shared<std::string>(std::move(body));
                // The first argument is the promised length. Cut and stall promise the whole body
                // and send less, which is what a client sees of a broken download; endless
                // promises more than could ever be sent.
                res.set_content_provider(
                    fault == "endless" ? std::numeric_limits<std::size_t>::max() / 2 : total,
                    "application/octet-stream",
                    [shared, after, fault, seconds, &stop](std::size_t offset, std::size_t,
                                                           httplib::DataSink& sink) {
                        if (fault == "endless") {
                            std::string chunk(65536, ' ');
                            return sink.write(chunk.data(), chunk.size());
                        }
                        // offset is how much has gone out already. The first part is sent while it
                        // is below after; the next call arrives with offset equal to after and
                        // goes on to the fault.
                        if (offset < after) return sink.write(shared->data() + offset, after - offset);
                        if (fault == "stall") stop.rest(seconds);
                        // Returning false makes httplib give up the answer, so the connection ends
                        // short of the promised length. Stall ends the same way, only later.
                        return false;
                    });
            } else {
                res.set_content(body, "application/json");
            }
        }
        // Logs the status chosen here. A cut, stalled or endless answer is logged as 200, because
        // its body is sent only after the handler returns.
        log_request(req, res.status);
    };
    // httplib sends HEAD requests through the Get handlers as well, so this one route serves both.
    http.Get(".*", handler);
    // Written only once the port is bound and the routes are set, and as a whole, so a process
    // waiting for the file does not read half a url.
    if (o.count("ready")) {
        const std::string url = server->url();
        kv::fs::atomic_write(o.at("ready"), url);
    }
    // std::endl flushes, so a reader on a pipe gets the line before the next call blocks.
    std::cout << "update-feed: " << server->url() << " serving " << root.string() << std::endl;
    standin::serve::serve_until_stopped(*server, stop);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A test that started this server, and ended without stopping it, takes it along.
    kv::proc::exit_with_owner("KV_STANDIN_OWNER");
    if (argc < 2) return fail("usage: update-feed serve|keygen|release ...");
    const std::string command = argv[1];
    const auto o = options_of(argc, argv, 2);
    // File system and JSON errors thrown inside a command end up here as a message and status 2,
    // like the errors the commands report themselves.
    try {
        if (command == "serve") return serve(o);
        if (command == "keygen") return keygen(o);
        if (command == "release") return release(o);
        if (command == "hostile") return hostile(o);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return fail("no command \"" + command + "\" (serve, keygen, release)");
}
