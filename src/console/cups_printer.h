// Printing through CUPS, and the choice of the run's printer.
//
// A CupsPrinter makes each report one print job on a CUPS destination,
// opened at the report's first bytes and finished at its end.  What the job
// gets depends on the queue:
//   - a raw queue (a printer that CUPS passes the bytes to unchanged, such as
//     a dot-matrix printer) gets exactly what the device would get: the
//     printer commands, the lines, the form feeds;
//   - any other queue (a printer with a driver, IPP Everywhere, a PDF
//     printer) would print the commands as garbage: it gets the report as
//     plain UTF-8 text, without the printer commands and with the form feeds
//     kept as page breaks, for CUPS's own text filter.
// A text queue's job carries the text filter's options (characters and
// lines per inch, page margins) that fit each chart page on one sheet of A4
// or Letter, its widest line unbroken.
//
// A destination that does not exist, a server that does not answer, a
// stopped queue or a refused job is the device fault, as an off-line
// printer is; after Retry the next write tries again, in a new job that
// starts with the report's printer set-up as the first job did.  No CUPS
// call waits longer than a few seconds: a server that does not answer (at
// the connection, the job's creation or any write) is the device fault with
// the cause "the CUPS server does not answer", and one that asks for a
// password (never prompted for) the device fault with the cause "the CUPS
// server asks for a password".  A terminating signal ends every such wait
// at once.
//
// Each open job has a watcher: a small process of its own that cancels the
// job when the program ends without finishing or cancelling it itself (a
// second signal, a kill, a crash) or hands the cancel over to it (a signal,
// a server that stopped answering), so that nothing half-printed stays
// queued, and the program need not wait for the server on its way out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/fault.h"
#include "console/printer.h"

namespace korvel {

class CupsPrinter : public Printer {
 public:
  // `destination` is "NAME" or "NAME/INSTANCE"; empty means CUPS's default
  // destination, looked up afresh for every job.
  CupsPrinter(FaultReporter& reporter, std::string destination);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void beginReport(std::string_view title) override;
  void write(std::string_view bytes) override;
  void control(std::string_view bytes) override;
  void release() override;
  void abandon() override;

  struct Job;

 private:
  // Opens the job when none is open; false when that failed (the fault has
  // been reported then).  A new job on a raw queue gets the report's
  // printer set-up first.
  bool haveJob();
  // Queues bytes for the job; full buffers go to the server.  False when
  // the job failed (it is cancelled and the fault reported).
  bool send(std::string_view bytes);
  bool flush();
  // After a pause (the program stopped, a wait at a prompt): false, with
  // the fault reported, when the server has ended the open job meanwhile
  // (cancelled by someone); it is let go, and the next write after Retry
  // starts a new one.
  bool jobStillOpen();
  // The open job failed in a call on another connection (for `cause`;
  // `noAnswer`: that call timed out): it is cancelled and the fault
  // reported; false.
  bool jobFailed(std::string_view cause, bool noAnswer);
  // Cancels the open job and lets it go: here, with a time limit, when the
  // server answers and no signal is waiting; else left to the job's
  // watcher.
  void cancelJob();
  // The fault of a failed CUPS call: a signal that ended its wait ends the
  // program; else the device fault, with `cause` when there is one.
  void reportFault(std::string_view cause);

  FaultReporter& reporter_;
  std::string name_;
  std::string instance_;
  std::string title_;
  // The report's printer commands before its first line: every job of the
  // report starts with them.
  std::string setup_;
  bool textSent_ = false;
  std::unique_ptr<Job> job_;
};

// The KORVEL_PRINTER setting: a path is a printer device, "cups:" CUPS's
// default destination, "cups:NAME" the CUPS queue NAME.  Unset or empty
// leaves the choice to choosePrinter.
struct PrinterSetting {
  enum class Kind { Unset, Device, Cups };
  Kind kind = Kind::Unset;
  // The device path, or the CUPS destination (empty: the default one).
  std::string name;
};
PrinterSetting readPrinterSetting(const char* value);

// True when a CUPS server answers within a second and names a default
// destination (its own or the user's choice made with lpoptions -d).  A
// server that takes longer, or a terminating signal meanwhile, counts as
// none.
bool cupsHasDefaultDestination();

// The printer of the run: as `setting` (KORVEL_PRINTER) says; without it,
// CUPS's default destination when there is one, else the device
// `buildDevice`.
std::unique_ptr<Printer> choosePrinter(FaultReporter& reporter, const char* setting,
                                       const std::string& buildDevice);

}  // namespace korvel
