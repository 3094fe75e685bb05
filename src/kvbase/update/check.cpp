// The once-a-day question to the update feed and the per-user record that keeps its answer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "common/clock.h"
#include "common/fs.h"
#include "common/http.h"
#include "common/text.h"
#include "kvbase/config.h"
#include "kvbase/update.h"
#include "kvbase/update_sign.h"

#ifndef KV_PLATFORM
// Fallback for a build that passes no platform. check() compares this text with the feed's
// `python` list, so a copy built as "unknown" is offered a newer version only when that list is
// absent, empty or names "unknown".
#define KV_PLATFORM "unknown"
#endif

namespace kvbase::update {

namespace fs = std::filesystem;

namespace {

constexpr const char* NEXT = "nothing to do; the check runs again tomorrow";
constexpr const char* NO_ADDRESS =
    "no update address is pinned in install/pins.json, and neither updates.url nor EPISODE_UPDATE_URL names "
    "one";

// A feed or record field as trimmed text.
std::string field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::string() : kv::text::strip(update_sign::text_form(*it));
}

// Python's truthiness of a JSON value.
bool truthy(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return true;
}

// An unset variable and one holding only blanks both give "", so callers need a single emptiness
// test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? kv::text::strip(v) : std::string();
}

}  // namespace

std::string PLATFORM() {
    return KV_PLATFORM;
}

// The first non-empty source wins: EPISODE_UPDATE_STAMP names the file itself, while the other
// three name only a base folder. With only APPDATA=/a set, the record is
// /a/Korvane/update_check.json.
std::string stamp_path() {
    if (const std::string given = env("EPISODE_UPDATE_STAMP"); !given.empty()) return config::abspath(given);
    std::string base = env("LOCALAPPDATA");
    if (base.empty()) base = env("APPDATA");
    if (base.empty()) base = config::home_dir();
    return (fs::path(base) / "Korvane" / "update_check.json").string();
}

Json read_stamp() {
    const std::optional<std::string> bytes = kv::fs::read_bytes(stamp_path());
    if (!bytes) return Json::object();
    // A damaged record, or one that is not an object, reads like a missing one. It then has no
    // `checked_at_epoch`, so check() asks the feed again instead of failing.
    const auto parsed = kv::json::try_parse(*bytes, {kv::json::Bom::refuse});
    return parsed.ok() && parsed.value.is_object() ? parsed.value : Json::object();
}

void write_stamp(const Json& data) {
    const fs::path path = stamp_path();
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    kv::json::DumpOptions options;
    options.indent = 1;
    options.sort_keys = true;
    const std::string text = kv::json::dumps(data, options);
    // The text goes to a neighbour in the same folder and is renamed over the record at the end,
    // so a failed write leaves the previous record in place.
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
        // seen by the test below and stops the rename.
        out.close();
        if (!out)
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "cannot write " + part.string());
    }
    fs::rename(part, path);
}

void _open(const std::string& url, const Opener& opener, double timeout, const Piece& piece) {
    const Request request{url, UA(), timeout};
    if (opener) {
        opener(request, piece);
        return;
    }
    kv::http::Options options;
    // Seconds become whole milliseconds, 6 giving 6000. The value is set once for connecting and
    // once for stalling, not as a limit on the whole transfer.
    const auto ms = std::chrono::milliseconds(static_cast<long long>(timeout * 1000));
    options.connect_timeout = ms;
    options.stall_timeout = ms;
    options.headers = request.headers;
    const kv::http::Response answer = kv::http::get_stream(url, options, piece);
    // Tested before the status, so an answer that broke off is reported with status 0 and
    // fetch_feed() words it as a transport failure, not as an HTTP error.
    if (!answer.completed()) throw OpenFailure(0, answer.describe());
    if (answer.status < 200 || answer.status >= 300) throw OpenFailure(answer.status, answer.describe());
}

Json fetch_feed(const std::string& url, const Opener& opener) {
    std::string body;
    try {
        _open(url, opener, TIMEOUT, [&body](std::string_view piece) {
            // The body never grows past FEED_LIMIT, so the subtraction cannot wrap. With 199000
            // bytes held, a piece of 4000 adds 1000 and the next line stops the reading.
            body.append(piece.substr(0, FEED_LIMIT - body.size()));
            return body.size() < FEED_LIMIT;
        });
    } catch (const OpenFailure& e) {
        if (e.status > 0)
            throw UpdateError("the version file could not be fetched",
                              fmt::format("{} answered HTTP {}", url, e.status), NEXT);
        throw UpdateError("the version file could not be fetched", fmt::format("{}: {}", url, e.what()),
                          NEXT);
    }
    const auto parsed = kv::json::try_parse(kv::text::decode_utf8(body), {kv::json::Bom::refuse});
    if (!parsed.ok()) throw UpdateError("the version file is not JSON", url, NEXT);
    if (!parsed.value.is_object() || !parsed.value.contains("version") || !truthy(parsed.value["version"]))
        throw UpdateError("the version file names no version", url, NEXT);
    return parsed.value;
}

// Works on check()'s state or a stored record, not on the raw feed: the version must be under
// `latest`.
bool signed_(const Json& state) {
    if (!state.is_object()) return false;
    const std::string signature = field(state, "signature");
    if (signature.empty() || field(state, "sha256").empty()) return false;
    // A missing key becomes null here, since indexing a const object with an absent key is not
    // allowed.
    auto value = [&state](const char* key) { return state.contains(key) ? state[key] : Json(); };
    std::string message;
    try {
        message = update_sign::update_message(value("latest"), value("sha256"), value("size"), value("file"));
    } catch (const std::invalid_argument&) {
        // Fields that cannot form the signed message count as unsigned, so callers get false and
        // no exception.
        return false;
    }
    return update_sign::verify(message, signature);
}

Json check(const config::Config* cfg, bool force, const Opener& opener, std::optional<double> now_given) {
    const double now = now_given ? *now_given : kv::clock::now_seconds();
    const std::string current = current_version();
    Json record = read_stamp();
    const std::string address = feed_url(cfg);

    bool due = force;
    if (!due) {
        const auto at = record.find("checked_at_epoch");
        if (at == record.end() || !at->is_number() || at->get<double>() == 0.0) {
            due = true;
        } else {
            // A record made at 1000000 is due after 1086400, or already after 1021600 when it
            // holds an error.
            const double interval = field(record, "error").empty() ? CHECK_EVERY : RETRY_AFTER_FAILURE;
            due = now - at->get<double>() > interval;
        }
    }
    // A record is reused only for the address it came from, so changing the feed setting asks at
    // once.
    if (!due && field(record, "feed_url") == address) {
        // The program may have been updated since the record was written, so `current` and `newer`
        // are worked out afresh and the signature is verified again. A stored error, such as a
        // platform mismatch, keeps `newer` false.
        record["current"] = current;
        const Json latest = record.contains("latest") ? record["latest"] : Json("0");
        record["newer"] = is_newer(latest, current) && field(record, "error").empty() && signed_(record);
        return record;
    }

    Json state = Json::object();
    state["checked_at"] = kv::clock::stamp("%Y-%m-%d %H:%M:%S", kv::clock::from_seconds(now));
    state["checked_at_epoch"] = now;
    state["current"] = current;
    state["date"] = "";
    state["error"] = "";
    state["feed_url"] = address;
    state["file"] = "";
    state["latest"] = "";
    state["newer"] = false;
    state["notes"] = "";
    state["sha256"] = "";
    state["signature"] = "";
    state["size"] = 0;
    state["url"] = "";
    state["zip"] = "";
    if (address.empty()) {
        state["error"] = NO_ADDRESS;
        // Returns before write_stamp(), so the record on disk stays as it was.
        return state;
    }
    try {
        const Json feed = fetch_feed(address, opener);
        for (const char* key : {"url", "zip", "file", "notes", "date", "signature"})
            state[key] = field(feed, key);
        state["latest"] = field(feed, "version");
        // Lower-cased before signed_() reads it, because the digest is part of the signed message.
        state["sha256"] = kv::text::lower(field(feed, "sha256"));
        const std::optional<long long> size =
            feed.contains("size") ? update_sign::whole_number(feed["size"]) : std::optional<long long>(0);
        // A missing size and one that is not a whole number both become 0, which download() takes
        // as none announced.
        state["size"] = size.value_or(0);
        bool newer = is_newer(state["latest"], current);
        // Only a newer version needs its signature checked here; an older or equal one leaves no
        // error. The error set here also shortens the wait to RETRY_AFTER_FAILURE.
        if (newer && !signed_(state)) {
            newer = false;
            state["error"] = fmt::format(
                "Korvane {} is not signed by Ostrivel, so it is not offered - nothing was changed",
                state["latest"].get<std::string>());
        }
        std::vector<std::string> made_for;
        if (const auto it = feed.find("python"); it != feed.end() && it->is_array())
            for (const Json& entry : *it)
                if (std::string e = kv::text::strip(update_sign::text_form(entry)); !e.empty())
                    made_for.push_back(e);
        // An unsigned version has already cleared `newer`, so its error is not overwritten by this
        // one. Without a usable list, the version counts as made for every platform.
        if (newer && !made_for.empty() &&
            std::find(made_for.begin(), made_for.end(), PLATFORM()) == made_for.end()) {
            newer = false;
            std::string list;
            for (const std::string& p : made_for) list += (list.empty() ? "" : " or ") + p;
            state["error"] = fmt::format(
                "Korvane {} is made for {}, and this copy runs on {} - run INSTALL.sh again (it sets up "
                "the right one), then update",
                state["latest"].get<std::string>(), list, PLATFORM());
        }
        state["newer"] = newer;
    } catch (const UpdateError& e) {
        // fetch_feed() throws before any feed field is copied, so the state keeps its empty
        // defaults and `newer` stays false.
        state["error"] = fmt::format("{}: {}", e.what_text(), e.why());
    }
    try {
        write_stamp(state);
    } catch (const std::exception&) {
        // The next check finds the old record, or none, and asks again.
    }
    return state;
}

std::vector<std::string> notice_lines(const Json& state) {
    if (!state.is_object() || state.empty()) return {};
    const auto newer = state.find("newer");
    // Only a real boolean true gives a notice; a number or text in a hand-edited record gives
    // none.
    if (newer == state.end() || !newer->is_boolean() || !newer->get<bool>()) return {};
    const std::string notes = field(state, "notes");
    return {fmt::format("  A newer version is available: {} (you have {}){}", field(state, "latest"),
                        field(state, "current"), notes.empty() ? "" : " - " + notes),
            "  To update, type:  episode update      (one press; nothing of yours is touched)"};
}

}  // namespace kvbase::update
