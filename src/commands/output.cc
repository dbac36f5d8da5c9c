#include "commands/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "console/cp437.h"

namespace korvel::commands {
namespace {

constexpr size_t kBlock = 1 << 16;

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool parseEncoding(std::string_view text, OutputEncoding& encoding) {
  const std::string lower = lowerAscii(text);
  if (lower == "utf-8" || lower == "utf8") {
    encoding = OutputEncoding::kUtf8;
    return true;
  }
  if (lower == "cp437" || lower == "ibm437" || lower == "437") {
    encoding = OutputEncoding::kCp437;
    return true;
  }
  return false;
}

ChartOutput::ChartOutput(std::ostream& out, OutputEncoding encoding)
    : out_(&out), encoding_(encoding) {
  buffer_.reserve(kBlock + 1024);
  if (&out == &std::cout) {
    std::cout.flush();
    fd_ = 1;
  }
}

ChartOutput::~ChartOutput() {
  if (ownFd_ && fd_ >= 0) ::close(fd_);
}

bool ChartOutput::openFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  fd_ = fd;
  ownFd_ = true;
  return true;
}

void ChartOutput::line(std::string_view cp437) {
  if (encoding_ == OutputEncoding::kCp437) {
    buffer_.append(cp437);
    buffer_.append("\r\n");
  } else {
    // As a UTF-8 report file has it (cp437TextToUtf8), with LF.
    for (const char c : cp437) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte < 0x7f) {
        buffer_.push_back(c);
      } else {
        appendGlyphUtf8(buffer_, byte);
      }
    }
    buffer_.push_back('\n');
  }
  if (buffer_.size() >= kBlock) writeOut();
}

void ChartOutput::failWith(int error) {
  failed_ = true;
  error_ = error != 0 ? std::strerror(error) : "the write failed";
}

void ChartOutput::writeOut() {
  if (!failed_ && !buffer_.empty()) {
    if (fd_ >= 0) {
      size_t done = 0;
      while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          failWith(n < 0 ? errno : ENOSPC);
          break;
        }
        done += static_cast<size_t>(n);
      }
    } else {
      out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
      if (!*out_) failWith(0);
    }
  }
  buffer_.clear();
}

bool ChartOutput::finish() {
  writeOut();
  if (!failed_ && fd_ < 0) {
    out_->flush();
    if (!*out_) failWith(0);
  }
  if (ownFd_) {
    // Only the regular file this command made is removed: FILE may name a
    // device (/dev/full, a terminal), a FIFO or a link to one of them, and
    // those are the user's, not a chart cut short.
    struct stat opened {};
    const bool ownFile = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
    if (::close(fd_) != 0 && !failed_) failWith(errno);
    fd_ = -1;
    ownFd_ = false;
    struct stat named {};
    if (failed_ && ownFile && ::lstat(path_.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlink(path_.c_str());
    }
  }
  return !failed_;
}

}  // namespace korvel::commands
