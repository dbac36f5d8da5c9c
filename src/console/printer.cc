#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/ending.h"

namespace korvel {
namespace {

// How long a printer may stay busy before it counts as off line.
constexpr int kBusyTimeoutMs = 30000;

}  // namespace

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
      // Non-blocking, so that a device or spool pipe that nobody serves is
      // reported as off line instead of holding the program.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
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
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A busy printer: wait for it, but not for ever.
      pollfd out{fd_, POLLOUT, 0};
      const int ready = ::poll(&out, 1, kBusyTimeoutMs);
      checkInterrupt();
      if (ready > 0 && (out.revents & POLLOUT) != 0) continue;
      if (ready < 0 && errno == EINTR) continue;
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
