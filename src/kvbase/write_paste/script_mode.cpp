// The permissions of the files made from an episode's script. A file of its own, so the programs that only
// write such files (the build factory's) take in nothing else of the writer.
#include <sys/stat.h>

#include "kvbase/write_paste.h"

namespace kvbase::write_paste {

unsigned script_file_mode(const std::filesystem::path& ep_dir) {
    struct stat st {};
    if (::stat((ep_dir / NARRATION_FILE).c_str(), &st) != 0) return 0666;
    return static_cast<unsigned>(st.st_mode) & 0666U;
}

}  // namespace kvbase::write_paste
