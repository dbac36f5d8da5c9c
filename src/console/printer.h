// The printer that reports are sent to: a character device that receives
// report bytes unchanged, or a CUPS destination (console/cups_printer.h).
// Which one is chosen once at start-up; the charts only see Printer.
//
// A failure to open or write the printer is the device fault (code 25): it
// goes to the FaultReporter, and when that returns (Retry) the bytes of the
// failed write are lost and the next write starts afresh.
//
// A report for the printer runs from beginReport() to release(): a printer
// that keeps print jobs makes it one job, opened at the report's first bytes
// and finished at release().
#pragma once

#include <string>
#include <string_view>

#include "console/fault.h"

namespace korvel {

class Printer {
 public:
  virtual ~Printer() = default;
  // A report for the printer begins; `title` names its print job.  Nothing
  // is sent yet.
  virtual void beginReport(std::string_view title) { (void)title; }
  // Sends report text (lines with their line ends, form feeds) to the
  // printer; a failure is reported, not thrown.
  virtual void write(std::string_view bytes) = 0;
  // Sends a printer command (pitch, margins) that only a printer which
  // takes the report's bytes unchanged understands; others drop it.
  virtual void control(std::string_view bytes) { write(bytes); }
  // The report is over (complete, or a chart cut short): the device is let
  // go, a print job is finished and printed.
  virtual void release() {}
  // The run ends in the middle of a report (Abort, a signal, the end of the
  // input): a print job is cancelled, so that nothing half-printed stays
  // queued.  A device has printed its bytes already and is only let go.
  virtual void abandon() { release(); }
};

// The printer device at a path (a KORVEL_PRINTER path, or the build's
// device).  The device is opened on the first write and kept open until
// release().
class DevicePrinter : public Printer {
 public:
  DevicePrinter(FaultReporter& reporter, std::string path);
  ~DevicePrinter() override;
  void write(std::string_view bytes) override;
  void release() override;

 private:
  FaultReporter& reporter_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace korvel
