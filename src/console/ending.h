// Ways the program ends from deep inside a dialogue or a chart.
//
// Every way out of the program (the close-down, Abort, the end of scripted
// input, a signal) throws ProgramEnd; main() catches it, closes every file,
// restores the terminal and exits with its status.  Nothing else catches it.
#pragma once

#include <csignal>

namespace korvel {

// Exit statuses of the program.
constexpr int kExitNormal = 0;      // the close-down of the restart dialogue or the menu
constexpr int kExitAborted = 1;     // Abort at the failure prompt
constexpr int kExitEndOfInput = 2;  // standard input ended while the program waited for it

struct ProgramEnd {
  int status;
};

// Set by the signal handlers of the real terminal (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT); 0 while no signal has arrived.  Only ever written with a signal
// number, so reading it anywhere is safe.
extern volatile std::sig_atomic_t gPendingSignal;

// Set (to 1) by the job-control handlers of the real terminal: a suspend
// has been asked for (SIGTSTP, Ctrl-Z) or the program has been continued
// after a stop (SIGCONT); 0 while neither has happened.
extern volatile std::sig_atomic_t gPendingJobControl;

// What the program does about gPendingJobControl: installed once by the
// terminal session (it suspends the program, or takes the terminal back and
// redraws the screen); without a session it only clears the flag.  Never
// called from inside an Output::write, so the screen may be flushed from it.
using JobControlHandler = void (*)();
void setJobControlHandler(JobControlHandler handler);
void handleJobControl();

// Acts on a pending suspend or continue, then throws ProgramEnd{128 + signal}
// when a terminating signal has arrived.  Called wherever the program may run
// for long without waiting for a key: screen flushes, record reads and
// writes, and the wait for a key.
inline void checkInterrupt() {
  if (gPendingJobControl != 0) handleJobControl();
  if (gPendingSignal != 0) throw ProgramEnd{128 + static_cast<int>(gPendingSignal)};
}

}  // namespace korvel
