#include "console/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/ending.h"

namespace korvel {

DevicePrinter::DevicePrinter(FaultReporter& reporter, std::string path)
    : reporter_(reporter), path_(std::move(path)) {}

DevicePrinter::~DevicePrinter() { release(); }

void DevicePrinter::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DevicePrinter::write(std::string_view bytes) {
  checkInterrupt();
  if (fd_ < 0) {
    do {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      reporter_.fault(kDeviceFault);
      return;
    }
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      checkInterrupt();
      continue;
    }
    if (n <= 0) {
      // The device is let go, so that the next write after Retry opens it
      // afresh (the printer may have been switched off and on again).
      release();
      reporter_.fault(kDeviceFault);
      return;
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace korvel
