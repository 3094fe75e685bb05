/*
 * Builds the settings record from the episode folder and the narration language, and keeps the one
 * copy the program shares. The language is read once, at loading, so it has to be set before the
 * first call of settings().
 */
#include "toolkit/submend/settings.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "common/fs.h"
#include "toolkit/common/language.h"
#include "toolkit/common/settings.h"

namespace submend {
namespace {

struct Holder {
    std::once_flag once;
    Settings s;
};

Holder& holder() {
    static Holder h;
    return h;
}

}  // namespace

Settings load(std::string_view ep_dir) {
    Settings s;
    s.EP_DIR = std::string(ep_dir);
    s.OUTPUT = kv::fs::join(s.EP_DIR, "output");
    s.SRT_DIR = kv::fs::join(s.OUTPUT, "_srt");
    s.BACKUP = kv::fs::join(s.OUTPUT, "_pre_submend");
    s.MANIFEST = kv::fs::join(s.BACKUP, "submend_manifest.json");
    s.REPORT = kv::fs::join(s.OUTPUT, "submend_report.txt");
    s.SCRIPT_TXT = kv::fs::join(s.EP_DIR, "script.txt");

    const toolkit::Language& l = toolkit::language();
    s.LANG = l.linguist ? l.lang : "en";
    s.OTHER_LANG = s.LANG != "en" && l.linguist;
    // Without this branch the word limits keep the defaults of the record, which serve English.
    if (s.OTHER_LANG) {
        s._lim = linguist::limits(s.LANG);
        s.MIN_MISS_RUN = s._lim->miss_run;
        s.MIN_WRONG_RUN = s._lim->wrong_run;
        s.MIN_EXTRA_RUN = s._lim->extra_run;
        s.MAX_WPS = s._lim->max_wps;
        s.SCRIPT_SRT_GAP = linguist::limits(s.LANG).script_gap;
    }
    return s;
}

Settings& settings() {
    Holder& h = holder();
    std::call_once(h.once, [&] { h.s = load(toolkit::settings::program_dir().string()); });
    return h.s;
}

void set_settings(const Settings& s) {
    Holder& h = holder();
    // Spends the flag with an empty call; otherwise a first settings() call made later would load
    // over the values stored here.
    std::call_once(h.once, [] {});
    h.s = s;
}

void log(std::string_view m) {
    std::fwrite(m.data(), 1, m.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace submend
