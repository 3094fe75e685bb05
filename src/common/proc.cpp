#include "common/proc.h"

namespace kv::proc {
Deadline after(double) { return FOREVER; }
void LineSplitter::feed(std::string_view, std::vector<std::string>&) {}
std::optional<std::string> LineSplitter::finish() { return {}; }
struct Child::State {};
Child Child::start(const std::vector<std::string>&, const Options&) { return Child(); }
Child::Child() = default;
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;
bool Child::valid() const noexcept { return false; }
pid_t Child::pid() const noexcept { return -1; }
ReadResult Child::read_line(Deadline) { return {}; }
std::string Child::read_rest(Deadline, Stream) { return {}; }
void Child::write_stdin(std::string_view) {}
void Child::close_stdin() noexcept {}
int Child::wait() { return 0; }
std::optional<int> Child::wait_for(Deadline) { return {}; }
std::optional<int> Child::poll() { return {}; }
std::optional<int> Child::returncode() const noexcept { return {}; }
int Child::terminate(double, bool) { return 0; }
int Child::kill(bool) { return 0; }
bool Child::send_signal(int, bool) noexcept { return false; }
void Child::release() noexcept {}
Completed run(const std::vector<std::string>&, const Options&, Deadline) { return {}; }
std::optional<std::filesystem::path> which(const std::string&, const std::optional<std::string>&) { return {}; }
}  // namespace kv::proc
