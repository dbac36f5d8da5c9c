// The seam through which the platform layer reports a failed operation.
//
// Files and the printer do not test their own failures: each failure is
// handed, with an error code, to the program's one failure handler.  The
// handler either ends the program (by throwing) or returns, which means that
// the program goes on after the failed operation (Retry after a printer
// fault).  Only the device fault ever returns.
#pragma once

#include <string_view>

namespace korvel {

// Error codes.  Only kDeviceFault changes what the failure handler does; the
// others only tell a developer what went wrong.
enum ErrorCode : int {
  kDeviceFault = 25,       // the printer cannot be opened or written
  kBadFileNumber = 52,     // an operation on a channel that is not open
  kFileNotFound = 53,      // a file to be deleted does not exist
  kDeviceIoError = 57,     // a read or write of a file failed
  kDiskFull = 61,          // no space left, or the file-size limit reached
  kBadRecordNumber = 63,   // a record number below 1 or too large
  kPathFileAccess = 75,    // permission denied and similar
  kPathNotFound = 76,      // a directory of the path does not exist
};

class FaultReporter {
 public:
  virtual ~FaultReporter() = default;
  // Called in place of the failed operation.  Returns only when the program
  // is to continue with the operation after the failed one.
  virtual void fault(int code) = 0;
  // The same for a failure that the system explained with an error number
  // (errno), which a report may name.  Without an override the number is
  // dropped.
  virtual void systemFault(int code, int systemError) {
    static_cast<void>(systemError);
    fault(code);
  }
  // The device fault, for a printer that can say why it failed ("the CUPS
  // server does not answer"), which the printer report names.  Without an
  // override the cause is dropped.
  virtual void deviceFault(std::string_view cause) {
    static_cast<void>(cause);
    fault(kDeviceFault);
  }
};

}  // namespace korvel
