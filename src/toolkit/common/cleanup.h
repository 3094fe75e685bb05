#pragma once
// The one clean-up of a toolkit program, run once on every way out: a normal end, a three-line stop, an
// error, Ctrl+C (130), SIGTERM (143) and SIGHUP (129). Its actions run last-registered first (one close per
// engine the run started, then the card's exit claim), then every child process group still listed is
// ended. A second signal does not cut it short, and an abandoned worker thread never holds the exit: the
// program flushes and ends without waiting for it.
//
// This is the place a record of what a run started is to be hooked: each registration names what it undoes.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace toolkit::cleanup {

// A three-line stop ("ERROR: ", "  why : ", "  next: ") on its way to the program's end: whoever catches it
// prints its lines on stderr and ends the program with its code through stop().
struct Stop : std::runtime_error {
    Stop(std::string what, std::string why, std::string next, int code = 1)
        : std::runtime_error(what), lines("ERROR: " + what + "\n  why : " + why + "\n  next: " + next + "\n"),
          exit_code(code) {}
    std::string lines;
    int exit_code;
};
// Prints the stop's lines on stderr and ends the program through exit().
[[noreturn]] void stop(const Stop& s);

// Adds an action; `what` names it (for instance "engine 7861").
void at_exit(std::string what, std::function<void()> action);
// A child process group the program started and ends at exit unless it was removed first. One added once
// the clean-up has begun is ended at once.
void add_group(pid_t group);
void remove_group(pid_t group);

// A program's first act in its episode folder, before it starts anything: what a run that died there left
// running (an engine, a transcriber) is ended, said in one line, and its record removed; this run's own
// record is kept there from now on.
void take_over(const std::filesystem::path& ep_dir);

// True once the clean-up has begun (a signal, or the program's end): what the program was doing meanwhile
// failed because of it, and is not reported.
bool stopping();
// For a thread that finds the clean-up under way: it waits for the clean-up to end the process.
[[noreturn]] void wait_for_end();

// Runs the actions and ends the groups, once; later calls do nothing.
void run();
// run(), flush the console, then end the process with `code` at once.
[[noreturn]] void exit(int code);
// A program's body run to its end: its status, a stop's lines, 130 after Ctrl+C, or any other error as a
// stop with `why` and `next`; always through exit().
[[noreturn]] void run_program(const std::function<int()>& body, const std::string& why, const std::string& next);
// A program that takes no options given any argument: one line saying so on stderr, then status 2, before
// anything else happens.
void refuse_arguments(int argc, char** argv, const std::string& program);
// SIGTERM and SIGHUP run the clean-up and end the program with 143 and 129; with `interrupt_too`, Ctrl+C
// does the same with 130 (for a program that has no waiting points to end at).
void install_signal_handlers(bool interrupt_too = false);

// Tests only: forgets what was registered and that the clean-up ran.
void _reset();

}  // namespace toolkit::cleanup
