// The real terminal: standard input as a byte source, standard output as the
// screen's output, and the terminal session that puts the terminal in raw
// mode for the run and gives it back exactly as it was on every way out.
//
// When standard input is not a terminal (a script, a pipe, a file), nothing
// about the terminal is changed and bytes are read as they come; at the end
// of the input the byte source reports kEnd.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"

namespace korvel {

// Bytes from a file descriptor (standard input by default).  Waiting blocks
// in poll(2); a signal that interrupts the wait is looked at through
// checkInterrupt() (which throws ProgramEnd for a terminating signal and
// suspends the program for Ctrl-Z), other signals resume the wait.  End of
// file, a hung-up terminal (EIO) and any other read error are the end of
// input, and stay so.  Bytes of standard input read but not yet taken are
// thrown away when the terminal is taken back after a suspend, as the
// terminal throws away its own.
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd = 0) : fd_(fd) {}
  int readByte(int timeoutMs) override;

 private:
  static constexpr size_t kBufferSize = 512;

  int fd_;
  unsigned char buffer_[kBufferSize];
  size_t next_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;
  unsigned flushesSeen_ = 0;
};

// Bytes to a file descriptor (standard output by default), each write
// completed in full.  When the terminal has gone away (EIO, EPIPE and other
// errors) the bytes are dropped: the program must still reach its end.
//
// tryWrite() makes the descriptor non-blocking for the length of its write
// only: the open file description is shared with the shell and whoever
// else uses the terminal, who must not find it changed.  The restore of
// TerminalSession puts the flags back too, should the program be stopped
// or ended in between.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd = 1) : fd_(fd) {}
  void write(std::string_view bytes) override;
  size_t tryWrite(std::string_view bytes) override;
  bool waitWritable(int timeoutMs) override;

 private:
  int fd_;
};

// The terminal for the length of a run.  Constructing it (once) installs the
// signal handling: SIGINT, SIGTERM, SIGHUP and SIGQUIT set gPendingSignal
// (without SA_RESTART, so a wait returns EINTR and the program ends through
// ProgramEnd); a second such signal before the program has ended gives the
// terminal back and exits at once, so that a program that does not react
// can still be stopped.  SIGPIPE is ignored.  A signal that was ignored when
// the program started stays ignored.
//
// Job control: SIGTSTP (Ctrl-Z) and SIGCONT only set flags; at the next
// checkInterrupt() (every wait for a key, every screen flush, so within a
// few hundredths of a second in a chart too) the program gives the terminal
// back as it found it and stops itself.  When it is continued in the
// foreground, after its own suspend or a SIGSTOP from outside, it enters raw
// mode again (throwing away what was typed meanwhile) and redraws the
// attached screen from its model; the dialogue goes on where it waited.
//
// When standard input is a terminal, its settings are saved and raw mode is
// entered: no echo, no line editing, no flow control, CR not turned into LF;
// Ctrl-C, Ctrl-\ and Ctrl-Z still raise their signals.  The saved settings
// are put back by restore(), which the destructor, exit(), the terminate
// handler (an uncaught exception) and the second signal all call.
class TerminalSession {
 public:
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether standard input is a terminal (and raw mode is in force).
  bool isTerminal() const;

  // The screen to redraw when the program is continued after a stop.  It
  // must live until restore() has been called.
  void attach(Screen& screen);

  // Puts the saved terminal settings back, and standard output's file
  // flags when a write has left them changed.  Safe to call any number of
  // times, and from a signal handler (it only calls tcsetattr and fcntl).
  static void restore();
};

// Whether standard output is a terminal (else the screen is written as a
// transcript).
bool outputIsTerminal();

// The terminal's height in rows (from standard output, else standard input);
// Screen::kDefaultRows when it is unknown or 0.
int terminalRows();

struct TerminalSize {
  int columns;
  int rows;
};

// The size of the terminal, when standard input and standard output are both
// a terminal and it reports a size; nothing otherwise.
std::optional<TerminalSize> terminalSize();

// Whether the terminal has been resized since the last call (SIGWINCH).
bool terminalResized();

}  // namespace korvel
