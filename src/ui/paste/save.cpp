/*
 * Writes a checked script and its tables into an episode's plan folder, reads that folder back as
 * pasted text, and keeps the box's unsaved text as a draft file. A save goes ahead only once
 * check_rows reports ok, does its writes under a lock for that episode and clears the draft after
 * them. Draft writes come from callers and from timer threads, so each text takes a rising ticket
 * under the table lock, and one writer per episode refuses a ticket no higher than the last one
 * settled. The table lock and a writer's lock are never held together, so a slow disk write does
 * not block the tables.
 */
#include "ui/paste/save.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "common/clock.h"
#include "common/fs.h"
#include "common/text.h"
#include "factory/kv_write.h"
#include "kvbase/state.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"
#include "kvbase/write_prompts.h"
#include "ui/paste/check.h"
#include "ui/paste/read.h"

namespace ui::paste {
namespace {

namespace fs = std::filesystem;
namespace G = kvbase::write_gates;
using kv::json::Json;

constexpr const char* PASTED = "pasted into the interface";

// Two saves of one episode (the save route and the plan maker) write its plan folder one after the other.
std::mutex& save_lock(int number) {
    // The guard covers only the lookup. The caller locks the returned mutex itself, so a long save
    // of one episode does not hold up another. No entry is ever removed, which keeps the returned
    // reference valid.
    static std::mutex guard;
    static std::map<int, std::unique_ptr<std::mutex>> locks;
    std::lock_guard lock(guard);
    auto& m = locks[number];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

// Answers nothing both for a file that cannot be read and for one that is not valid UTF-8, so
// callers treat the two alike. A leading byte order mark is cut off, or it would end up in front
// of the first word of the text.
std::optional<std::string> read_utf8(const fs::path& path) {
    const auto bytes = kv::fs::read_bytes(path);
    if (!bytes || !kv::text::is_valid_utf8(*bytes)) return std::nullopt;
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return std::string(text);
}

// The console writer's prompt-and-reply pair has no use once the package is saved from the page: the
// prompt goes, as the console writer removes it, and so does the reply file unless something was pasted
// into it (that stays for the buyer to see).
void drop_paste_pair(const core::World& world, int number) {
    const fs::path ep = world.episode_dir(number);
    std::error_code ec;
    fs::remove(ep / kvbase::write_paste::PROMPT_FILE, ec);
    const fs::path reply = ep / kvbase::write_paste::REPLY_FILE;
    const std::optional<std::string> pasted = kvbase::write_paste::reply_from(reply);
    // Only a reply that was read and came back empty is deleted; when reply_from gives no value
    // the file stays. The error code form of remove keeps a failed deletion from throwing out of a
    // save whose package is already written.
    if (pasted && pasted->empty()) fs::remove(reply, ec);
}

fs::path plan_dir(const core::World& world, int number) {
    return fs::path(world.episode_dir(number)) / "plan";
}

// ---- the drafts' tables ----

struct Timer {
    // Guards cancelled. The flag is set under it and tested by the wait's predicate, so a cancel
    // that comes before the thread starts waiting is still seen.
    std::mutex m;
    std::condition_variable cv;
    bool cancelled = false;
    void cancel() {
        {
            std::lock_guard lock(m);
            cancelled = true;
        }
        cv.notify_all();
    }
};

// The latest text waiting for the timer, with the ticket it took when it arrived and not when it
// is written.
struct Held {
    std::string text;
    std::uint64_t ticket = 0;
};

// One writer an episode: writes reach the disk one at a time, and one holding an older text than the last
// written, or than a drop, writes nothing.
struct Writer {
    std::mutex m;
    // The highest ticket written or dropped so far, guarded by m. It starts at 0 and the first
    // ticket is 1, so an episode's first write passes.
    std::uint64_t written = 0;
};

// The draft state of all episodes, keyed by episode number. Every field is read and changed under
// lock, and no disk work is done while it is held.
struct Drafts {
    std::mutex lock;  // _DRAFT_LOCK: the tables only
    std::map<int, double> last;
    std::map<int, Held> pending;
    std::map<int, std::shared_ptr<Timer>> timer;
    // Episodes whose draft was dropped and that have had no save_draft since; _flush_draft throws
    // away held text for them.
    std::set<int> stop;
    std::map<int, std::uint64_t> tickets;
    std::map<int, std::shared_ptr<Writer>> writers;
    double interval = DRAFT_INTERVAL;
    double least = DRAFT_LEAST_DELAY;
    std::function<void(int, const std::string&)> hook;
};

Drafts& drafts() {
    static Drafts d;
    return d;
}

// The caller must hold d.lock, so that tickets follow the order in which texts arrived.
std::uint64_t take_ticket(Drafts& d, int number) {
    return ++d.tickets[number];
}

// The caller must hold d.lock. An episode keeps the same writer for good, because its written
// number is what turns late writes away.
std::shared_ptr<Writer> writer_of(Drafts& d, int number) {
    auto& w = d.writers[number];
    if (!w) w = std::make_shared<Writer>();
    return w;
}

// The one place where a draft reaches the disk. It answers "" when the ticket is out of date or
// the write fails, and the path otherwise.
std::string write_draft(const core::World& world, int number, std::string_view text, std::uint64_t ticket) {
    Drafts& d = drafts();
    const fs::path path = draft_path(world, number);
    std::shared_ptr<Writer> writer;
    std::function<void(int, const std::string&)> hook;
    {
        std::lock_guard lock(d.lock);
        writer = writer_of(d, number);
        hook = d.hook;
    }
    // Runs with no lock held, so a hook may itself call drop_draft. That drop takes a higher
    // ticket, and this write is then refused below.
    if (hook) hook(number, std::string(text));
    {
        std::lock_guard write(writer->m);
        // Suppose texts with tickets 4 and 5 race and 5 gets the writer first: written becomes 5,
        // and 4 stops here instead of putting the older text back.
        if (ticket <= writer->written) return "";
        try {
            kv::fs::AtomicWriteOptions opts;
            opts.make_parents = true;
            kv::fs::atomic_write(path, text, opts);
        } catch (const std::exception&) {
            // Neither written nor last has moved, so a failed write does not start a new interval.
            return "";
        }
        writer->written = ticket;
    }
    std::lock_guard lock(d.lock);
    // Set only after a successful write, and under the table lock, which is taken after the
    // writer's lock has been released.
    d.last[number] = kv::clock::now_seconds();
    return path.string();
}

}  // namespace

// ---- the package ----

std::pair<Json, std::string> save(const core::World& world, int number, std::string_view topic,
                                  std::string_view text, std::string_view source, const GateRunner& run) {
    std::vector<bool> passing;
    Json report = check_rows(world, number, topic, text, passing, true, run);
    // A report without an ok field counts as failed, and nothing has been written at this point.
    if (!report.value("ok", false)) return {report, ""};
    const Package pkg = read_paste(text, world, number, topic).package;
    const EpisodeFormat format = episode_format(world, number);
    // The shape is fitted to the assembled parts that are about to be written, not to the raw box
    // text, so its chunk count matches the files.
    const std::optional<Shape> shape = shape_for_script(world, number, G::assemble(pkg.parts_text));
    const fs::path outdir = plan_dir(world, number);
    std::string builder;
    // The builder's folder is optional: when the lookup finds nothing or throws, the name stays
    // empty and the package is still written.
    try {
        const std::string found = G::find_epbuild(&world.cfg);
        if (!found.empty()) builder = fs::path(found).parent_path().string();
    } catch (const std::exception&) {
        builder.clear();
    }

    Json manifest = Json::object();
    manifest["topic"] = std::string(topic);
    manifest["episode_number"] = number;
    manifest["genre"] = format.genre;
    manifest["genre_profile"] = format.profile_path;
    manifest["source"] = source.empty() ? std::string(PASTED) : std::string(source);
    manifest["written"] = kv::clock::stamp("%Y-%m-%d %H:%M:%S");
    manifest["words"] = pkg.word_count();
    manifest["chunks"] = static_cast<long long>(pkg.chunk_bodies().size());
    manifest["spans"] = pkg.spans.size();
    manifest["zones"] = pkg.zones.size();
    manifest["chapters"] = pkg.chapters.size();
    Json gates = Json::array();
    for (std::size_t i = 0; i < report["gates"].size(); ++i) {
        const Json& row = report["gates"][i];
        // The verdict comes from the flags check_rows filled, matched to the rows by position. A
        // row with no flag is recorded as not ok.
        gates.push_back(
            {{"name", row["name"]}, {"ok", i < passing.size() && passing[i]}, {"message", row["message"]}});
    }
    manifest["gates"] = std::move(gates);

    {
        // Checking, reading and building the manifest happen before this lock, so a second save of
        // the same episode waits only for the file writes.
        std::lock_guard lock(save_lock(number));
        fs::create_directories(outdir);
        // The package module finishes the package; the part files and the tables are laid first, as the
        // console writer lays them, so plan/ holds everything the reload reads back, as private as the
        // episode's script file.
        kv::fs::AtomicWriteOptions mode;
        mode.mode = kvbase::write_paste::script_file_mode(world.episode_dir(number));
        for (std::size_t i = 0; i < pkg.parts_text.size(); ++i)
            kv::fs::atomic_write(outdir / factory::kv_write::part_filename(number, static_cast<long long>(i)),
                                 pkg.parts_text[i], mode);
        const std::pair<const char*, const Json*> tables[] = {{"spans.json", &pkg.spans},
                                                              {"zones.json", &pkg.zones},
                                                              {"chapters.json", &pkg.chapters},
                                                              {"kit.json", &pkg.kit},
                                                              {"footage_rules.json", &pkg.footage_rules}};
        for (const auto& [file, value] : tables)
            kv::fs::atomic_write(outdir / file, kvbase::write_prompts::json_text(*value) + "\n", mode);
        factory::kv_write::write_package(outdir, pkg, shape ? *shape : Shape{},
                                         pkg.plan.is_object() ? pkg.plan : Json::object(), manifest, builder);
        // Comes after every package write: if one of them throws, control leaves before this line
        // and the draft is still there.
        drop_draft(world, number);
        drop_paste_pair(world, number);
    }
    return {report, outdir.string()};
}

// The script is required and the tables are not: a table file that is missing, unreadable or blank
// is left out together with its marker. The empty piece before each marker puts a blank line
// between blocks.
std::string package_text(const core::World& world, int number) {
    const fs::path outdir = plan_dir(world, number);
    const std::optional<std::string> script = read_utf8(outdir / "script.txt");
    if (!script) return "";
    std::vector<std::string> pieces = {"=== SCRIPT ===", kv::text::strip(*script)};
    const std::pair<const char*, const char*> tables[] = {{"=== SPANS ===", "spans.json"},
                                                          {"=== ZONES ===", "zones.json"},
                                                          {"=== CHAPTERS ===", "chapters.json"},
                                                          {"=== KIT ===", "kit.json"},
                                                          {"=== FOOTAGE RULES ===", "footage_rules.json"}};
    for (const auto& [marker, file] : tables) {
        const std::optional<std::string> text = read_utf8(outdir / file);
        if (!text) continue;
        std::string trimmed = kv::text::strip(*text);
        if (trimmed.empty()) continue;
        pieces.insert(pieces.end(), {"", marker, std::move(trimmed)});
    }
    return kv::text::join("\n", pieces) + "\n";
}

std::pair<std::string, std::string> load_saved(const core::World& world, int number) {
    const std::string package = package_text(world, number);
    const fs::path dpath = draft_path(world, number);
    const std::string draft = read_utf8(dpath).value_or("");
    // A draft of nothing but whitespace counts as no draft, so it cannot hide a saved package.
    if (kv::text::strip(draft).empty()) {
        if (!package.empty()) return {package, "package"};
        return {"", ""};
    }
    if (package.empty()) return {draft, "draft"};
    const double draft_time = kv::fs::mtime(dpath);
    const double package_time = kv::fs::mtime(plan_dir(world, number) / "script.txt");
    // With equal times the package wins, since the draft must be strictly newer. A negative time
    // on either side gives the draft.
    const bool newer = draft_time < 0.0 || package_time < 0.0 || draft_time > package_time;
    return newer ? std::pair<std::string, std::string>{draft, "draft"}
                 : std::pair<std::string, std::string>{package, "package"};
}

// ---- drafts ----

std::string draft_path(const core::World& world, int number) {
    return (fs::path(kvbase::state::state_dir(world.episode_dir(number))) / DRAFT_NAME).string();
}

std::string save_draft(const core::World& world, int number, std::string_view text, bool force) {
    Drafts& d = drafts();
    const double now = kv::clock::now_seconds();
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(d.lock);
        // New text from the box ends the stop that drop_draft set.
        d.stop.erase(number);
        const auto it = d.last.find(number);
        // An episode with no recorded write counts as last written at time 0, so its first text is
        // normally due at once.
        const double last = it == d.last.end() ? 0.0 : it->second;
        ticket = take_ticket(d, number);
        const bool due = force || now - last >= d.interval;
        if (due) {
            // This text replaces whatever was held. A timer already running is left alone and
            // finds nothing to write unless newer text is held by then.
            d.pending.erase(number);
        } else {
            d.pending[number] = Held{std::string(text), ticket};
            // One timer serves all texts held in the interval: each replaces the one before, and
            // the timer writes the last.
            if (d.timer.contains(number)) return "";
            // With the default timing, a write 1 second ago gives a delay of 2 seconds; one 2.95
            // seconds ago would give 0.05, which is raised to 0.1.
            const double delay = std::max(d.least, d.interval - (now - last));
            auto timer = std::make_shared<Timer>();
            d.timer[number] = timer;
            // A detached thread, so no timer keeps the interface alive; a text still held at exit is lost.
            std::thread([timer, world, number, delay] {
                {
                    // The thread works on its own copies of world and the timer pointer, because
                    // it outlives this call and drop_draft may remove the table's entry.
                    std::unique_lock lock(timer->m);
                    // wait_for answers the predicate: true means cancelled and the thread ends,
                    // false means the delay ran out and the held text is flushed.
                    if (timer->cv.wait_for(lock, std::chrono::duration<double>(delay),
                                           [&] { return timer->cancelled; }))
                        return;
                }
                try {
                    _flush_draft(world, number);
                } catch (...) {
                    // The world could not name the episode folder: this write ends here.
                }
            }).detach();
            return "";
        }
    }
    return write_draft(world, number, text, ticket);
}

// Skips the interval and leaves held text in place. Once this write succeeds, a text held earlier
// has a lower ticket and is refused when its timer fires.
std::string _write_draft(const core::World& world, int number, std::string_view text) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(drafts().lock);
        ticket = take_ticket(drafts(), number);
    }
    return write_draft(world, number, text, ticket);
}

void _flush_draft(const core::World& world, int number) {
    Drafts& d = drafts();
    std::optional<Held> held;
    {
        std::lock_guard lock(d.lock);
        // The entry goes first, so that text held from now on starts a timer of its own.
        d.timer.erase(number);
        if (const auto it = d.pending.find(number); it != d.pending.end()) {
            held = std::move(it->second);
            d.pending.erase(it);
        }
        // Checked after the held text is taken out, so a stopped episode loses that text instead
        // of keeping it for a later flush.
        if (d.stop.contains(number)) return;
    }
    if (held) write_draft(world, number, held->text, held->ticket);
}

void drop_draft(const core::World& world, int number) {
    Drafts& d = drafts();
    const fs::path path = draft_path(world, number);
    std::shared_ptr<Timer> timer;
    std::shared_ptr<Writer> writer;
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(d.lock);
        d.stop.insert(number);
        if (const auto it = d.timer.find(number); it != d.timer.end()) {
            timer = it->second;
            d.timer.erase(it);
        }
        d.pending.erase(number);
        d.last.erase(number);
        // Higher than the ticket of every text taken before the drop, so a write still on its way
        // to the disk is refused once this number is settled.
        ticket = take_ticket(d, number);
        writer = writer_of(d, number);
    }
    if (timer) timer->cancel();
    // Under the episode's writer, so a write that took its text before the drop leaves nothing after it.
    std::lock_guard write(writer->m);
    writer->written = std::max(writer->written, ticket);
    std::error_code ec;
    fs::remove(path, ec);
}

// A timer that is already waiting keeps the delay it was started with.
void set_draft_timing(double interval, double least_delay) {
    std::lock_guard lock(drafts().lock);
    drafts().interval = interval;
    drafts().least = least_delay;
}

void set_draft_write_hook(std::function<void(int, const std::string&)> hook) {
    std::lock_guard lock(drafts().lock);
    drafts().hook = std::move(hook);
}

}  // namespace ui::paste
