#pragma once
// This copy's version and the once-a-day question to the maker's update address: whether a newer version is
// announced, signed with the maker's key built into this copy and made for this platform. The answer is kept
// in a small per-user record, so every start can show it without asking again.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace kvbase::config {
class Config;
}

namespace kvbase::update {

using Json = kv::json::Json;

inline constexpr double CHECK_EVERY = 86400;          // seconds after a check that ended without an error
inline constexpr double RETRY_AFTER_FAILURE = 21600;  // seconds after one that ended with an error
inline constexpr double TIMEOUT = 6;                  // seconds, one request
inline constexpr const char* TOP_FOLDER = "Korvane";  // the one top folder inside a package
inline constexpr std::size_t FEED_LIMIT = 200000;     // bytes of the feed's answer read at the most
// The platform this copy's programs are built for ("linux-x86_64"): what the feed's `python` list names.
std::string PLATFORM();

// The two request headers of every request of the update.
std::vector<std::pair<std::string, std::string>> UA();
std::string PROGRAM_DIR();
std::string INSTALL_ROOT();
// The installer's pinned record, under the install root.
std::string PINS_PATH();

// The one error of the update: what failed (also the message), why, and the next action.
class UpdateError : public std::runtime_error {
  public:
    UpdateError(std::string what, std::string why, std::string next)
        : std::runtime_error(what), what_(std::move(what)), why_(std::move(why)), next_(std::move(next)) {}
    const std::string& what_text() const noexcept { return what_; }
    const std::string& why() const noexcept { return why_; }
    const std::string& next() const noexcept { return next_; }

  private:
    std::string what_, why_, next_;
};

// The installed version: the version line of the front end program in PROGRAM_DIR ("0" when none).
std::string current_version();
// The version line of the program file at `program`.
std::string current_version(const std::string& program);
std::vector<long long> version_tuple(const Json& v);
bool is_newer(const Json& latest, const Json& current);
// The pinned record; an empty object when it cannot be read.
Json pins(const std::string& path = PINS_PATH());
std::string feed_url(const config::Config* cfg = nullptr);
// What this copy says wherever its version is shown when it was built without the maker's public key: no
// package can pass its signature, so it cannot update itself.
inline constexpr const char* NO_MAKER_KEY =
    "this copy was built without the maker's update key, so it cannot check for updates";
// Where a refused update's next step is written out: the section of the README on copying a newer zip over
// the install by hand.
inline constexpr const char* BY_HAND_SECTION = "README.md, section \"Updating by hand\"";
// A package's signature that does not verify against the maker's key, in one line.
inline constexpr const char* BAD_SIGNATURE = "the package's signature does not match the maker's key";
// This copy carries the maker's public key (the build setting KV_UPDATE_PUBLIC_N).
bool has_maker_key();
bool check_enabled(const config::Config* cfg = nullptr);
std::string install_root(const config::Config* cfg = nullptr);

// --- the daily check and its record ---

std::string stamp_path();
Json read_stamp();
// Throws the platform's error when the record cannot be written.
void write_stamp(const Json& data);

// One prepared request: the address, its headers and its time-out in seconds.
struct Request {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    double timeout = TIMEOUT;
};
// A failure to open or read an answer: `status` is the HTTP error status (0 for any other failure).
struct OpenFailure : std::runtime_error {
    OpenFailure(long status_, const std::string& reason) : std::runtime_error(reason), status(status_) {}
    long status;
};
// Takes the body's pieces as they arrive; false stops reading.
using Piece = std::function<bool(std::string_view)>;
// Opens `request` and hands its body to `piece`; throws OpenFailure. The default is the HTTP client.
using Opener = std::function<void(const Request& request, const Piece& piece)>;

void _open(const std::string& url, const Opener& opener, double timeout, const Piece& piece);
Json fetch_feed(const std::string& url, const Opener& opener = {});
// "signed" is a word of the language: the announcement carries the maker's valid signature.
bool signed_(const Json& state);
Json check(const config::Config* cfg = nullptr, bool force = false, const Opener& opener = {},
           std::optional<double> now = std::nullopt);
std::vector<std::string> notice_lines(const Json& state);

// --- the one-press update ---

// Takes one line of text, without its line end.
using Say = std::function<void(const std::string& line)>;
// Asks the question; true for yes.
using Ask = std::function<bool(const std::string& question)>;
using Apply = std::function<void(const std::string& top, const std::string& root, const Say& say)>;
using Finish = std::function<int(const std::string& root, const Say& say)>;

inline constexpr std::size_t DOWNLOAD_BLOCK = 262144;
inline constexpr long long PROGRESS_STEP = 524288;
inline constexpr double DOWNLOAD_TIMEOUT = 60;

// One "@@KV " progress line through `say`, only while KV_PROGRESS_JSON is not empty.
void _event(const Say& say, const Json& data);

// The package fetched into `dest` (through "<dest>.part"), refused unless its size and SHA-256 are the
// announced ones (0 and "" announce none). Answers `dest`.
std::string download(const std::string& url, const std::string& dest, long long size = 0,
                     const std::string& sha256 = "", const Opener& opener = {}, const Say& say = {});
std::string _sha256(const std::string& path);

// Unpacks the package into "<root>/tools/_update/<version>/" and checks it is the product at that version and
// applies to this copy; answers the staged top folder.
std::string stage(const std::string& zip_path, const std::string& version, const std::string& root);
Json read_update_info(const std::string& top);
bool _safe_rel(const Json& rel);
std::string _version_at(const std::string& root);

// Puts every staged file over `root` (all written beside their places first, then renamed), then removes the
// manifest's deleted files; answers (copied, removed).
std::pair<int, int> apply_staged(const std::string& top, const std::string& root, const Say& say = {});
// The installer's checks, once, their lines through `say`; answers their exit status.
int run_installer(const std::string& root, const Say& say = {});
// The whole update; 0 for each of its normal endings, an UpdateError for every refusal.
int run_update(const config::Config* cfg, const Say& say, bool yes = false, const Ask& ask = {},
               const Opener& opener = {}, const Apply& apply = {}, const Finish& finish = {});

}  // namespace kvbase::update
