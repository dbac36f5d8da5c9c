// The printer: a character device that receives report bytes unchanged.
//
// A failure to open or write the device is the device fault (code 25): it
// goes to the FaultReporter, and when that returns (Retry) the bytes of the
// failed write are lost and the next write starts afresh.
#pragma once

#include <string>
#include <string_view>

#include "console/fault.h"

namespace korvel {

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends bytes to the printer; a failure is reported, not thrown.
  virtual void write(std::string_view bytes) = 0;
  // Lets the device go at the end of a report.
  virtual void release() {}
};

// The printer device at a path (the build's KORVEL_PRINTER by default).  The
// device is opened on the first write and kept open until release().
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
